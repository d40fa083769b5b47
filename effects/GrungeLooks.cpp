#include "effects/GrungeLooks.h"
#include "effects/EffectRegistry.h"
#include "effects/LayerCallback.h"
#include "effects/MedianFilter.h"
#include "effects/PaletteQuantizer.h"
#include "imagecore/SxImage.h"
#include "imagecore/SxPixelOps.h"
#include "imagecore/SxPropertySet.h"
#include "imagecore/SxResourcePack.h"
#include "imagecore/UnsharpMask.h"

using namespace sxpixel;

namespace
{
constexpr juce::uint32 opaqueBlack = 0xffu;

bool isListOf (juce::Component* list, juce::Component* row)
{
    return row != nullptr && list != nullptr && (list == row || row->isParentOf (list));
}

juce::String itemAt (const char* entry, int index)
{
    const auto names = Grunge::textureNames (entry);
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}
}

//==============================================================================
void GrungePaperSettings::randomPaper()
{
    const auto names = Grunge::textureNames (Grunge::backgroundsEntry);
    const int n = SxResourcePack::getItemCount (Grunge::backgroundsEntry);
    const int index = (int) (randomFloat() * (float) n);
    if (juce::isPositiveAndBelow (index, names.size()))
        papersFileName = names[index];
}

void GrungePaperSettings::randomPaperColour (bool setAlpha)
{
    for (int i = 1; i <= 3; ++i)
        agedPaperColor = Grunge::withByte (agedPaperColor, i, (juce::uint8) (int) (randomFloat() * 125.0f));
    if (setAlpha)
        agedPaperColor = Grunge::withByte (agedPaperColor, 0, 255);
}

void GrungePaperSettings::writePaperName (SxPropertySet& set) const
{
    if (papersFileName.isNotEmpty())
        set.setString ("papersFileName", papersFileName);
}

void GrungePaperSettings::writePaperColour (SxPropertySet& set) const
{
    Grunge::writeColour (set, "agedPaperColor", agedPaperColor);
}

void GrungePaperSettings::readPaperName (const SxPropertySet& set)
{
    papersFileName = Grunge::reduceTextureName (set.getValue ("papersFileName", {}));
}

//==============================================================================
// Pop
PopArtGrunge::PopArtGrunge()
{
    toneLightColor = 0;
    resetPopDefaults();
}

Layer* PopArtGrunge::createInstance() { return new PopArtGrunge(); }

void PopArtGrunge::releaseUserInterface()
{
    Grunge::releaseUserInterface();
    twoColorSlider = nullptr;
}

void PopArtGrunge::resetPopDefaults()
{
    resetGrungeDefaults();
    toneLightColor = makeWord (255, 170, 130, 100);
    posterizeColors = 0.5f;
}

void PopArtGrunge::resetToDefaults() { resetPopDefaults(); }

void PopArtGrunge::randomize()
{
    posterizeColors = randomFloat() * 0.75f + 0.25f;
    for (int i = 1; i <= 3; ++i)
        toneLightColor = withByte (toneLightColor, i, (juce::uint8) (int) (randomFloat() * 155.0f + 50.0f));
    colourDetail = randomFloat() * 0.55f + 0.125f;
    Grunge::randomize();
}

void PopArtGrunge::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    writeFloat (set, "posterizeColors", posterizeColors);
    writeFloat (set, "textureStrength", 1.0f - colourDetail);
    writeColour (set, "toneLightColor", toneLightColor);
    Grunge::saveState (set, options);
}

void PopArtGrunge::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    posterizeColors = (float) readNumber (set, "posterizeColors", 0.0);
    colourDetail = (float) (1.0 - readNumber (set, "textureStrength", 0.0));
    toneLightColor = readColour (set, "toneLightColor");
    Grunge::loadState (set, options);
}

void PopArtGrunge::loadLegacyValues (juce::StringArray& lines)
{
    strength = legacyFloat (lines, 0);
    colourDetail = legacyFloat (lines, 1);
    imageFadeOut = legacyFloat (lines, 2);
    posterizeColors = legacyFloat (lines, 4);
    legacyTexture (lines, 5, "a-none", grungeFileName, strength);
    agedColor = legacyColour (lines, 7);
    paperColor = legacyColour (lines, 11);
    grunge2Strength = legacyFloat (lines, 15);
    legacyTexture (lines, 6, "a-none", grunge2FileName, grunge2Strength);
    grunge2Color = legacyColour (lines, 16);
    toneColorStrength = legacyFloat (lines, 20);
    toneColor = legacyColour (lines, 21);
    toneLightColor = legacyColour (lines, 25);
    legacyTexture (lines, 30, "0a-none", borderFileName, borderStrength);
}

void PopArtGrunge::posterize (SxImageRgbaBytes& image, float scale)
{
    SxImageRgbaBytes* paletteSource = owner != nullptr ? owner->getSourceImage() : nullptr;
    if (paletteSource == &image)
        paletteSource = nullptr;
    std::vector<uint32_t> palette;
    quantizeColors (palette, &image, getPaletteColourCount(), false, paletteSource);
    medianFilterRgba (image, image, getMedianRadius (scale));
}

void PopArtGrunge::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();

    auto& input = *context->input;
    auto& output = *outputImage;
    output.copyFrom (input);

    SxImageAlphaByte mask (output);
    mask.applyBlackThreshold (0, (int) (imageFadeOut * 100.0f), 255);

    posterize (output, context->scale);
    output.fillColourThroughMask (opaqueBlack, mask, nullptr);
    output.twoColourTone (toneColor, toneColorStrength * 0.875f + 0.125f, toneLightColor);
    extraRenderStep();
    compositeTextures (context);
    output.multiplyAlphaByImageAlpha (input, nullptr);

    endTextureRender();
}

//==============================================================================
// Bleached
Bleach::Bleach() { resetGrungeDefaults(); }

Layer* Bleach::createInstance() { return new Bleach(); }

void Bleach::randomize()
{
    bleach = randomFloat() * 0.35f + 0.65f;
    Grunge::randomize();
}

void Bleach::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    writeFloat (set, "bleach", bleach);
    Grunge::saveState (set, options);
}

void Bleach::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    bleach = (float) readNumber (set, "bleach", 0.0);
    Grunge::loadState (set, options);
}

void Bleach::loadLegacyValues (juce::StringArray& lines)
{
    strength = legacyFloat (lines, 0);
    imageFadeOut = legacyFloat (lines, 2);
    bleach = legacyFloat (lines, 5);
    legacyTexture (lines, 6, "a-none", grungeFileName, strength);
    agedColor = legacyColour (lines, 8);
    paperColor = legacyColour (lines, 12);
    grunge2Strength = legacyFloat (lines, 16);
    legacyTexture (lines, 7, "a-none", grunge2FileName, grunge2Strength);
    grunge2Color = legacyColour (lines, 17);
    toneColorStrength = legacyFloat (lines, 21);
    toneColor = legacyColour (lines, 22);
    legacyTexture (lines, 27, "0a-none", borderFileName, borderStrength);
}

void Bleach::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();

    auto& input = *context->input;
    auto& output = *outputImage;
    extraRenderStep();
    output.copyFrom (input);
    output.bleach (input, output, bleach * 0.45f + 0.35f);

    SxImageAlphaByte mask (output);
    mask.applyBlackThreshold (0, (int) (imageFadeOut * 100.0f), 255);
    output.fillColourThroughMask (opaqueBlack, mask, nullptr);

    output.tintByLuminance (toneColor, toneColorStrength * 0.875f + 0.125f, nullptr);
    compositeTextures (context);
    output.multiplyAlphaByImageAlpha (input, nullptr);

    endTextureRender();
}

//==============================================================================
// Distressed
GrungeDistressed::GrungeDistressed()
{
    agedPaperColor = 0;
    papersFileName = {};
    resetToDefaults();
}

Layer* GrungeDistressed::createInstance() { return new GrungeDistressed(); }

juce::String* GrungeDistressed::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeDistressed::imageChosen (juce::Component* list, int index)
{
    if (isListOf (list, paperRow))
        if (auto n = itemAt (backgroundsEntry, index); n.isNotEmpty())
            papersFileName = n;
    Grunge::imageChosen (list, index);
}

void GrungeDistressed::releaseUserInterface()
{
    Grunge::releaseUserInterface();
    paperRow = nullptr;
}

void GrungeDistressed::resetToDefaults()
{
    resetGrungeDefaults();
    papersFileName = defaultPaper;
}

void GrungeDistressed::randomize()
{
    randomPaper();
    agedPaperStrength = randomFloat() * 0.35f + 0.25f;
    agedTintPaperStrength = randomFloat() * 0.35f + 0.1f;
    randomPaperColour (true);
    fade = randomFloat() * 0.65f + 0.25f;
    Grunge::randomize();
}

void GrungeDistressed::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    Grunge::saveState (set, options);
    writeFloat (set, "imageFadeOut", fade);
    writeFloat (set, "agedPaperStrength", agedPaperStrength);
    writeFloat (set, "agedTintPaperStrength", agedTintPaperStrength);
    writePaperName (set);
    writePaperColour (set);
}

void GrungeDistressed::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    fade = (float) readNumber (set, "imageFadeOut", 0.0);
    agedPaperStrength = (float) readNumber (set, "agedPaperStrength", 0.0);
    agedTintPaperStrength = (float) readNumber (set, "agedTintPaperStrength", 0.0);
    readPaperName (set);
    agedPaperColor = readColour (set, "agedPaperColor");
    Grunge::loadState (set, options);
}

void GrungeDistressed::loadLegacyValues (juce::StringArray& lines)
{
    strength = legacyFloat (lines, 0);
    imageFadeOut = legacyFloat (lines, 2);
    fade = legacyFloat (lines, 5);
    legacyTexture (lines, 6, "a-none", grungeFileName, strength);
    agedColor = legacyColour (lines, 8);
    paperColor = legacyColour (lines, 12);
    grunge2Strength = legacyFloat (lines, 16);
    legacyTexture (lines, 7, "a-none", grunge2FileName, grunge2Strength);
    grunge2Color = legacyColour (lines, 17);
    toneColorStrength = legacyFloat (lines, 21);
    toneColor = legacyColour (lines, 22);
    legacyTexture (lines, 27, "0a-none", borderFileName, borderStrength);
}

void GrungeDistressed::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();

    auto& input = *context->input;
    auto& output = *outputImage;
    extraRenderStep();
    output.copyFrom (input);
    output.bleach (input, output, fade * 0.75f + 0.25f);
    output.tintByLuminance (toneColor, toneColorStrength * 0.875f + 0.125f, nullptr);
    compositeTextures (context);
    output.multiplyAlphaByImageAlpha (input, nullptr);

    endTextureRender();
}

void GrungeDistressed::compositeTextures (RenderContext*)
{
    if (outputImage == nullptr)
        return;
    softLightGrungeTextures (*outputImage);
    overlayPaper (*outputImage, agedPaperColor, agedTintPaperStrength, agedPaperStrength);
    applyEdge (*outputImage);
}

//==============================================================================
// Gritty
GrungeGritty::GrungeGritty()
{
    agedPaperColor = 0;
    papersFileName = {};
    resetToDefaults();
}

Layer* GrungeGritty::createInstance() { return new GrungeGritty(); }

juce::String* GrungeGritty::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeGritty::imageChosen (juce::Component* list, int index)
{
    if (isListOf (list, paperRow))
        if (auto n = itemAt (backgroundsEntry, index); n.isNotEmpty())
            papersFileName = n;
    Grunge::imageChosen (list, index);
}

void GrungeGritty::releaseUserInterface()
{
    Grunge::releaseUserInterface();
    paperRow = nullptr;
}

void GrungeGritty::resetToDefaults()
{
    resetGrungeDefaults();
    papersFileName = defaultPaper;
}

void GrungeGritty::randomize()
{
    randomPaper();
    agedPaperStrength = randomFloat() * 0.35f + 0.15f;
    agedTintPaperStrength = randomFloat() * 0.35f + 0.1f;
    randomPaperColour (true);
    softenSharpen = randomFloat() * 0.75f + 0.25f;
    aceStrength = randomFloat() * 0.75f + 0.25f;
    Grunge::randomize();
}

void GrungeGritty::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    writeFloat (set, "aceStrength", aceStrength);
    writeFloat (set, "softenSharpen", softenSharpen);
    writeFloat (set, "agedPaperStrength", agedPaperStrength);
    writeFloat (set, "agedTintPaperStrength", agedTintPaperStrength);
    writePaperName (set);
    writePaperColour (set);
    Grunge::saveState (set, options);
}

void GrungeGritty::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    aceStrength = (float) readNumber (set, "aceStrength", 0.0);
    softenSharpen = juce::jmax (0.0f, (float) readNumber (set, "softenSharpen", 0.0));
    agedPaperStrength = (float) readNumber (set, "agedPaperStrength", 0.0);
    agedTintPaperStrength = (float) readNumber (set, "agedTintPaperStrength", 0.0);
    readPaperName (set);
    agedPaperColor = readColour (set, "agedPaperColor");
    Grunge::loadState (set, options);
}

void GrungeGritty::loadLegacyValues (juce::StringArray& lines)
{
    strength = legacyFloat (lines, 0);
    softenSharpen = legacyFloat (lines, 2);
    aceStrength = legacyFloat (lines, 3);
    legacyTexture (lines, 5, "a-none", grungeFileName, strength);
    agedColor = legacyColour (lines, 7);
    paperColor = legacyColour (lines, 11);
    grunge2Strength = legacyFloat (lines, 15);
    legacyTexture (lines, 6, "a-none", grunge2FileName, grunge2Strength);
    grunge2Color = legacyColour (lines, 16);
    agedPaperStrength = legacyFloat (lines, 20);
    agedTintPaperStrength = legacyFloat (lines, 21);
    toneColor = legacyColour (lines, 22);
    legacyTexture (lines, 27, "0a-none", borderFileName, borderStrength);
}

void GrungeGritty::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();

    auto& input = *context->input;
    auto& output = *outputImage;
    const float s = context->scale;
    extraRenderStep();
    output.copyFrom (input);
    {
        std::unique_ptr<SxImageRgbaBytes> work (output.clone());
        if (aceStrength > 0.0f)
            UnsharpMask::apply (output, *work, (double) (s * 80.0f), (double) (aceStrength * 0.95f));
        if (softenSharpen < 0.0f)
        {
            blurWithFractionalRadius (output, *work, s * 18.0f);
            output.mixWith (*work, softenSharpen * -0.35f, nullptr);
        }
        else if (softenSharpen > 0.0f)
        {
            work->copyFrom (output);
            UnsharpMask::apply (output, *work, (double) (s * 4.0f), (double) (softenSharpen * 0.7f));
        }
        output.tintByLuminance (toneColor, toneColorStrength * 0.875f + 0.125f, nullptr);
    }
    compositeTextures (context);
    output.multiplyAlphaByImageAlpha (input, nullptr);

    endTextureRender();
}

void GrungeGritty::compositeTextures (RenderContext*)
{
    if (outputImage == nullptr)
        return;
    softLightGrungeTextures (*outputImage);
    overlayPaper (*outputImage, agedPaperColor, agedTintPaperStrength, agedPaperStrength);
    applyEdge (*outputImage);
}

//==============================================================================
// Worn
GrungeWorn::GrungeWorn()
{
    agedPaperColor = 0;
    papersFileName = {};
    resetToDefaults();
}

Layer* GrungeWorn::createInstance() { return new GrungeWorn(); }

juce::String* GrungeWorn::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeWorn::imageChosen (juce::Component* list, int index)
{
    if (isListOf (list, paperRow))
    {
        if (auto n = itemAt (backgroundsEntry, index); n.isNotEmpty())
            papersFileName = n;
    }
    else if (isListOf (list, grunge1Row))
    {
        if (auto n = itemAt (overlaysEntry, index); n.isNotEmpty())
            grungeFileName = n;
    }
    else if (isListOf (list, grunge2Row))
    {
        if (auto n = itemAt (overlaysEntry, index); n.isNotEmpty())
            grunge2FileName = n;
    }
    Grunge::imageChosen (list, index);
}

void GrungeWorn::releaseUserInterface()
{
    Grunge::releaseUserInterface();
    paperRow = grunge1Row = grunge2Row = nullptr;
}

void GrungeWorn::refreshControls() { Grunge::refreshControls(); }

void GrungeWorn::resetToDefaults()
{
    resetGrungeDefaults();
    papersFileName = defaultPaper;
}

void GrungeWorn::randomize()
{
    randomPaper();
    agedTintPaperStrength = randomFloat() * 0.35f + 0.1f;
    randomPaperColour (true);
    Grunge::randomize();
}

void GrungeWorn::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    Grunge::saveState (set, options);
    writeFloat (set, "agedTintPaperStrength", agedTintPaperStrength);
    writePaperName (set);
    writePaperColour (set);
}

void GrungeWorn::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    agedTintPaperStrength = (float) readNumber (set, "agedTintPaperStrength", 0.0);
    readPaperName (set);
    agedPaperColor = readColour (set, "agedPaperColor");
    Grunge::loadState (set, options);
}

void GrungeWorn::loadLegacyValues (juce::StringArray& lines)
{
    strength = legacyFloat (lines, 0);
    imageFadeOut = legacyFloat (lines, 2);
    legacyTexture (lines, 5, "a-none", grungeFileName, strength);
    agedColor = legacyColour (lines, 7);
    paperColor = legacyColour (lines, 11);
    grunge2Strength = legacyFloat (lines, 15);
    legacyTexture (lines, 6, "a-none", grunge2FileName, grunge2Strength);
    grunge2Color = legacyColour (lines, 16);
    agedTintPaperStrength = legacyFloat (lines, 21);
    agedPaperColor = legacyColour (lines, 22);
    legacyTexture (lines, 27, "0a-none", borderFileName, borderStrength);
}

void GrungeWorn::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();

    auto& input = *context->input;
    auto& output = *outputImage;
    extraRenderStep();
    output.copyFrom (input);

    if (auto paper = stretchedPaper (output.width, output.height))
    {
        paper->tintByLuminance (agedPaperColor, agedTintPaperStrength * 0.75f + 0.25f, nullptr);
        output.compositeOver (*paper, nullptr);
    }

    {
        std::unique_ptr<SxImageRgbaBytes> holed (input.clone());
        cutWornHoles (*holed);
        holed->tintByLuminance (toneColor, toneColorStrength * 0.875f + 0.125f, nullptr);
        output.compositeOver (*holed, nullptr);
    }

    applyEdge (output);
    output.multiplyAlphaByImageAlpha (input, nullptr);

    endTextureRender();
}

//==============================================================================
// Worn Pop
GrungeWornPop::GrungeWornPop()
{
    agedPaperColor = 0;
    papersFileName = {};
    resetToDefaults();
}

Layer* GrungeWornPop::createInstance() { return new GrungeWornPop(); }

juce::String* GrungeWornPop::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeWornPop::imageChosen (juce::Component* list, int index)
{
    if (isListOf (list, paperRow))
    {
        if (auto n = itemAt (backgroundsEntry, index); n.isNotEmpty())
            papersFileName = n;
    }
    else if (isListOf (list, grunge1Row))
    {
        if (auto n = itemAt (overlaysEntry, index); n.isNotEmpty())
            grungeFileName = n;
    }
    else if (isListOf (list, grunge2Row))
    {
        if (auto n = itemAt (overlaysEntry, index); n.isNotEmpty())
            grunge2FileName = n;
    }
    Grunge::imageChosen (list, index);
}

void GrungeWornPop::releaseUserInterface()
{
    PopArtGrunge::releaseUserInterface();
    paperRow = grunge1Row = grunge2Row = nullptr;
}

void GrungeWornPop::resetToDefaults()
{
    resetPopDefaults();
    papersFileName = defaultPaper;
}

void GrungeWornPop::randomize()
{
    randomPaper();
    agedPaperStrength = randomFloat() * 0.5f + 0.4f;
    agedTintPaperStrength = randomFloat() * 0.35f + 0.1f;
    randomPaperColour (false);
    PopArtGrunge::randomize();
}

void GrungeWornPop::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    PopArtGrunge::saveState (set, options);
    writeFloat (set, "agedPaperStrength", agedPaperStrength);
    writeFloat (set, "agedTintPaperStrength", agedTintPaperStrength);
    writePaperName (set);
    writePaperColour (set);
}

void GrungeWornPop::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    agedPaperStrength = (float) readNumber (set, "agedPaperStrength", 0.0);
    agedTintPaperStrength = (float) readNumber (set, "agedTintPaperStrength", 0.0);
    readPaperName (set);
    agedPaperColor = readColour (set, "agedPaperColor");
    PopArtGrunge::loadState (set, options);
}

void GrungeWornPop::loadLegacyValues (juce::StringArray& lines)
{
    strength = legacyFloat (lines, 0);
    colourDetail = legacyFloat (lines, 1);
    imageFadeOut = legacyFloat (lines, 2);
    posterizeColors = legacyFloat (lines, 4);
    legacyTexture (lines, 5, "a-none", grungeFileName, strength);
    agedColor = legacyColour (lines, 7);
    paperColor = legacyColour (lines, 11);
    grunge2Strength = legacyFloat (lines, 15);
    legacyTexture (lines, 6, "a-none", grunge2FileName, grunge2Strength);
    grunge2Color = legacyColour (lines, 16);
    agedPaperStrength = legacyFloat (lines, 20);
    agedTintPaperStrength = legacyFloat (lines, 21);
    agedPaperColor = legacyColour (lines, 22);
    toneLightColor = legacyColour (lines, 26);
    legacyTexture (lines, 31, "0a-none", borderFileName, borderStrength);
}

void GrungeWornPop::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();

    auto& input = *context->input;
    auto& output = *outputImage;
    extraRenderStep();
    output.copyFrom (input);
    posterize (output, context->scale);
    output.twoColourTone (toneColor, toneColorStrength * 0.875f + 0.125f, toneLightColor);

    std::unique_ptr<SxImageRgbaBytes> holed (output.clone());
    if (auto paper = acquireImage (paperSlot, backgroundsEntry))
    {
        output.resampleFrom (*paper, paper->getBounds(), output.getBounds(), 1);
        paper.reset();
        output.tintByLuminance (agedPaperColor, agedTintPaperStrength * 0.75f + 0.25f, nullptr);
    }
    cutWornHoles (*holed);
    output.compositeOver (*holed, nullptr);
    holed.reset();

    applyEdge (output);
    output.multiplyAlphaByImageAlpha (input, nullptr);

    endTextureRender();
}

//==============================================================================
std::vector<Layer*> createGrungeLookPrototypes()
{
    return { new PopArtGrunge(), new Bleach(), new Grunge(), new GrungeDistressed(), new GrungeGritty(),
             new GrungeWorn(), new GrungeWornPop() };
}

void registerGrungeLooks (const std::function<void (Layer*)>& addToGroup)
{
    for (auto* prototype : createGrungeLookPrototypes())
    {
        EffectRegistry::registerPrototype (prototype);
        if (addToGroup)
            addToGroup (prototype);
    }
}
