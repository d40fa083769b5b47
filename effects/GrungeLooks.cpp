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

// The lists of the worn looks: the paper, then either grain texture.
void chooseWornTexture (Grunge& look, GrungePaperSettings& paper, juce::Component* grunge1Row,
                        juce::Component* grunge2Row, juce::Component* list, int index)
{
    if (! paper.choosePaper (list, index) &&
        ! Grunge::chooseTexture (list, grunge1Row, Grunge::overlaysEntry, index, look.grungeFileName))
        Grunge::chooseTexture (list, grunge2Row, Grunge::overlaysEntry, index, look.grunge2FileName);
}

// Distressed and Gritty: soft-light grain, the paper by overlay, the edge.
void grainPaperAndEdge (Grunge& look, const GrungePaperSettings& paper)
{
    if (look.outputImage == nullptr)
        return;
    look.softLightPaperAndEdge (*look.outputImage, paper.agedPaperColor, paper.paperTintAmount(),
                                paper.agedPaperStrength);
}
} // namespace

//==============================================================================
void GrungePaperSettings::randomPaper()
{
    const auto names = Grunge::textureNames (Grunge::backgroundsEntry);
    const int n = SxResourcePack::getItemCount (Grunge::backgroundsEntry);
    const int index = (int) (randomFloat() * (float) n);
    if (juce::isPositiveAndBelow (index, names.size()))
        papersFileName = names[index];
}

void GrungePaperSettings::randomPaperTintAndColour (bool setAlpha)
{
    agedTintPaperStrength = randomFloat() * 0.35f + 0.1f;
    agedPaperColor = Grunge::withRandomRgb (agedPaperColor, 125.0f, 0.0f);
    if (setAlpha)
        agedPaperColor = Grunge::withByte (agedPaperColor, 0, 255);
}

void GrungePaperSettings::writePaperSettings (SxPropertySet& set, bool withPaperStrength) const
{
    if (withPaperStrength)
        Grunge::writeFloat (set, "agedPaperStrength", agedPaperStrength);
    Grunge::writeFloat (set, "agedTintPaperStrength", agedTintPaperStrength);
    if (papersFileName.isNotEmpty())
        set.setString ("papersFileName", papersFileName);
    Grunge::writeColour (set, "agedPaperColor", agedPaperColor);
}

void GrungePaperSettings::readPaperSettings (const SxPropertySet& set, bool withPaperStrength)
{
    if (withPaperStrength)
        agedPaperStrength = (float) Grunge::readNumber (set, "agedPaperStrength", 0.0);
    agedTintPaperStrength = (float) Grunge::readNumber (set, "agedTintPaperStrength", 0.0);
    papersFileName = Grunge::reduceTextureName (set.getValue ("papersFileName", {}));
    agedPaperColor = Grunge::readColour (set, "agedPaperColor");
}

bool GrungePaperSettings::choosePaper (juce::Component* list, int index)
{
    return Grunge::chooseTexture (list, paperRow, Grunge::backgroundsEntry, index, papersFileName);
}

//==============================================================================
// Pop
PopArtGrunge::PopArtGrunge()
{
    resetPopDefaults();
}

Layer* PopArtGrunge::createInstance()
{
    return new PopArtGrunge();
}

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

void PopArtGrunge::resetToDefaults()
{
    resetPopDefaults();
}

void PopArtGrunge::randomize()
{
    posterizeColors = randomFloat() * 0.75f + 0.25f;
    toneLightColor = withRandomRgb (toneLightColor, 155.0f, 50.0f);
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
    loadLegacyTextures (lines, 5, 30);
    colourDetail = legacyFloat (lines, 1);
    imageFadeOut = legacyFloat (lines, 2);
    posterizeColors = legacyFloat (lines, 4);
    toneColorStrength = legacyFloat (lines, 20);
    toneColor = legacyColour (lines, 21);
    toneLightColor = legacyColour (lines, 25);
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
    renderLook (context,
                [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
                {
                    output.copyFrom (input);
                    const auto shadows = shadowMask (output);
                    posterize (output, s);
                    output.fillColourThroughMask (opaqueBlack, *shadows, nullptr);
                    output.twoColourTone (toneColor, toneAmount(), toneLightColor);
                    extraRenderStep();
                    compositeTextures (context);
                });
}

//==============================================================================
// Bleached
Bleach::Bleach()
{
    resetGrungeDefaults();
}

Layer* Bleach::createInstance()
{
    return new Bleach();
}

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
    loadLegacyTextures (lines, 6, 27);
    imageFadeOut = legacyFloat (lines, 2);
    bleach = legacyFloat (lines, 5);
    toneColorStrength = legacyFloat (lines, 21);
    toneColor = legacyColour (lines, 22);
}

void Bleach::render (RenderContext* context)
{
    renderLook (context,
                [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float)
                {
                    extraRenderStep();
                    output.copyFrom (input);
                    output.bleach (input, output, bleach * 0.45f + 0.35f);
                    crushShadows (output);
                    output.tintByLuminance (toneColor, toneAmount(), nullptr);
                    compositeTextures (context);
                });
}

//==============================================================================
// Distressed
GrungeDistressed::GrungeDistressed()
{
    resetToDefaults();
}

Layer* GrungeDistressed::createInstance()
{
    return new GrungeDistressed();
}

juce::String* GrungeDistressed::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeDistressed::imageChosen (juce::Component* list, int index)
{
    choosePaper (list, index);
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
    randomPaperTintAndColour (true);
    fade = randomFloat() * 0.65f + 0.25f;
    Grunge::randomize();
}

void GrungeDistressed::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    Grunge::saveState (set, options);
    writeFloat (set, "imageFadeOut", fade);
    writePaperSettings (set, true);
}

void GrungeDistressed::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    fade = (float) readNumber (set, "imageFadeOut", 0.0);
    readPaperSettings (set, true);
    Grunge::loadState (set, options);
}

void GrungeDistressed::loadLegacyValues (juce::StringArray& lines)
{
    loadLegacyTextures (lines, 6, 27);
    imageFadeOut = legacyFloat (lines, 2);
    fade = legacyFloat (lines, 5);
    toneColorStrength = legacyFloat (lines, 21);
    toneColor = legacyColour (lines, 22);
}

void GrungeDistressed::render (RenderContext* context)
{
    renderLook (context,
                [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float)
                {
                    extraRenderStep();
                    output.copyFrom (input);
                    output.bleach (input, output, fade * 0.75f + 0.25f);
                    output.tintByLuminance (toneColor, toneAmount(), nullptr);
                    compositeTextures (context);
                });
}

void GrungeDistressed::compositeTextures (RenderContext*)
{
    grainPaperAndEdge (*this, *this);
}

//==============================================================================
// Gritty
GrungeGritty::GrungeGritty()
{
    resetToDefaults();
}

Layer* GrungeGritty::createInstance()
{
    return new GrungeGritty();
}

juce::String* GrungeGritty::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeGritty::imageChosen (juce::Component* list, int index)
{
    choosePaper (list, index);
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
    randomPaperTintAndColour (true);
    softenSharpen = randomFloat() * 0.75f + 0.25f;
    aceStrength = randomFloat() * 0.75f + 0.25f;
    Grunge::randomize();
}

void GrungeGritty::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    writeFloat (set, "aceStrength", aceStrength);
    writeFloat (set, "softenSharpen", softenSharpen);
    writePaperSettings (set, true);
    Grunge::saveState (set, options);
}

void GrungeGritty::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    aceStrength = (float) readNumber (set, "aceStrength", 0.0);
    softenSharpen = juce::jmax (0.0f, (float) readNumber (set, "softenSharpen", 0.0));
    readPaperSettings (set, true);
    Grunge::loadState (set, options);
}

void GrungeGritty::loadLegacyValues (juce::StringArray& lines)
{
    loadLegacyTextures (lines, 5, 27);
    softenSharpen = legacyFloat (lines, 2);
    aceStrength = legacyFloat (lines, 3);
    agedPaperStrength = legacyFloat (lines, 20);
    agedTintPaperStrength = legacyFloat (lines, 21);
    toneColor = legacyColour (lines, 22);
}

void GrungeGritty::render (RenderContext* context)
{
    renderLook (context,
                [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
                {
                    extraRenderStep();
                    output.copyFrom (input);
                    {
                        // The working copy is made when a step needs one: the first sharpening reads the input
                        // itself, which holds the same pixels as a copy of the output taken here.
                        std::unique_ptr<SxImageRgbaBytes> work;
                        if (aceStrength > 0.0f)
                            UnsharpMask::apply (output, input, (double) (s * 80.0f), (double) (aceStrength * 0.95f));
                        if (softenSharpen < 0.0f)
                        {
                            work.reset (input.clone());
                            blurWithFractionalRadius (output, *work, s * 18.0f);
                            output.mixWith (*work, softenSharpen * -0.35f, nullptr);
                        }
                        else if (softenSharpen > 0.0f)
                        {
                            work.reset (output.clone());
                            UnsharpMask::apply (output, *work, (double) (s * 4.0f), (double) (softenSharpen * 0.7f));
                        }
                        output.tintByLuminance (toneColor, toneAmount(), nullptr);
                    }
                    compositeTextures (context);
                });
}

void GrungeGritty::compositeTextures (RenderContext*)
{
    grainPaperAndEdge (*this, *this);
}

//==============================================================================
// Worn
GrungeWorn::GrungeWorn()
{
    resetToDefaults();
}

Layer* GrungeWorn::createInstance()
{
    return new GrungeWorn();
}

juce::String* GrungeWorn::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeWorn::imageChosen (juce::Component* list, int index)
{
    chooseWornTexture (*this, *this, grunge1Row, grunge2Row, list, index);
    Grunge::imageChosen (list, index);
}

void GrungeWorn::releaseUserInterface()
{
    Grunge::releaseUserInterface();
    paperRow = grunge1Row = grunge2Row = nullptr;
}

void GrungeWorn::refreshControls()
{
    Grunge::refreshControls();
}

void GrungeWorn::resetToDefaults()
{
    resetGrungeDefaults();
    papersFileName = defaultPaper;
}

void GrungeWorn::randomize()
{
    randomPaper();
    randomPaperTintAndColour (true);
    Grunge::randomize();
}

void GrungeWorn::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    Grunge::saveState (set, options);
    writePaperSettings (set, false);
}

void GrungeWorn::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    readPaperSettings (set, false);
    Grunge::loadState (set, options);
}

void GrungeWorn::loadLegacyValues (juce::StringArray& lines)
{
    loadLegacyTextures (lines, 5, 27);
    imageFadeOut = legacyFloat (lines, 2);
    agedTintPaperStrength = legacyFloat (lines, 21);
    agedPaperColor = legacyColour (lines, 22);
}

void GrungeWorn::render (RenderContext* context)
{
    renderLook (context,
                [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float)
                {
                    extraRenderStep();
                    output.copyFrom (input);

                    if (auto paper = stretchedPaper (output.width, output.height))
                    {
                        paper->tintByLuminance (agedPaperColor, paperTintAmount(), nullptr);
                        output.compositeOver (*paper, nullptr);
                    }

                    std::unique_ptr<SxImageRgbaBytes> holed (input.clone());
                    cutWornHoles (*holed);
                    holed->tintByLuminance (toneColor, toneAmount(), nullptr);
                    output.compositeOver (*holed, nullptr);
                    holed.reset();

                    applyEdge (output);
                });
}

//==============================================================================
// Worn Pop
GrungeWornPop::GrungeWornPop()
{
    resetToDefaults();
}

Layer* GrungeWornPop::createInstance()
{
    return new GrungeWornPop();
}

juce::String* GrungeWornPop::settingName (int slot)
{
    return slot == paperSlot ? &papersFileName : Grunge::settingName (slot);
}

void GrungeWornPop::imageChosen (juce::Component* list, int index)
{
    chooseWornTexture (*this, *this, grunge1Row, grunge2Row, list, index);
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
    randomPaperTintAndColour (false);
    PopArtGrunge::randomize();
}

void GrungeWornPop::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    PopArtGrunge::saveState (set, options);
    writePaperSettings (set, true);
}

void GrungeWornPop::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    readPaperSettings (set, true);
    PopArtGrunge::loadState (set, options);
}

void GrungeWornPop::loadLegacyValues (juce::StringArray& lines)
{
    loadLegacyTextures (lines, 5, 31);
    colourDetail = legacyFloat (lines, 1);
    imageFadeOut = legacyFloat (lines, 2);
    posterizeColors = legacyFloat (lines, 4);
    agedPaperStrength = legacyFloat (lines, 20);
    agedTintPaperStrength = legacyFloat (lines, 21);
    agedPaperColor = legacyColour (lines, 22);
    toneLightColor = legacyColour (lines, 26);
}

void GrungeWornPop::render (RenderContext* context)
{
    renderLook (context,
                [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
                {
                    extraRenderStep();
                    output.copyFrom (input);
                    posterize (output, s);
                    output.twoColourTone (toneColor, toneAmount(), toneLightColor);

                    std::unique_ptr<SxImageRgbaBytes> holed (output.clone());
                    if (auto paper = acquireImage (paperSlot, backgroundsEntry))
                    {
                        output.resampleFrom (*paper, paper->getBounds(), output.getBounds(), 1);
                        paper.reset();
                        output.tintByLuminance (agedPaperColor, paperTintAmount(), nullptr);
                    }
                    cutWornHoles (*holed);
                    output.compositeOver (*holed, nullptr);
                    holed.reset();

                    applyEdge (output);
                });
}

//==============================================================================
std::vector<Layer*> createGrungeLookPrototypes()
{
    return { new PopArtGrunge(), new Bleach(),     new Grunge(),       new GrungeDistressed(),
             new GrungeGritty(), new GrungeWorn(), new GrungeWornPop() };
}

std::unique_ptr<Layer> createGrungeLook (const juce::String& name)
{
    std::unique_ptr<Layer> result;
    for (auto* prototype : createGrungeLookPrototypes())
    {
        if (result == nullptr && (prototype->getClassName() == name || prototype->getTypeName() == name))
            result.reset (prototype);
        else
            delete prototype;
    }
    return result;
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
