#include "effects/GrungeLooks.h"
#include "effects/EffectRegistry.h"
#include "effects/KeptPicture.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/MedianFilter.h"
#include "effects/PaletteQuantizer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/resources/SxResourcePack.h"
#include "imagecore/pixels/SxRowOps.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/UnsharpMask.h"
#include <atomic>
#include <cstring>
#include <new>

using namespace sxpixel;

namespace
{
// Distressed and Gritty: soft-light grain, the paper by overlay, the edge over output; with
// toneFirst the look's tone before them in the same row pass, as their renders take it.
void grainPaperAndEdge (Grunge& look, const GrungePaperSettings& paper, SxImageRgbaBytes& output, bool toneFirst)
{
    look.softLightPaperAndEdge (output, paper.agedPaperColor, paper.paperTintAmount(), paper.agedPaperStrength,
                                toneFirst);
}

void grainPaperAndEdge (Grunge& look, const GrungePaperSettings& paper)
{
    if (look.outputImage != nullptr)
        grainPaperAndEdge (look, paper, *look.outputImage, false);
}
} // namespace

//==============================================================================
// Pop
PopArtGrunge::PopArtGrunge()
    : keptPoster (std::make_shared<KeptPicture>())
{
    resetToDefaults();
}

bool PopArtGrunge::followKeptPoster (PaletteLearning& palette, const SxImageRgbaBytes& input, SxImageRgbaBytes& output,
                                     int radius, const MedianPlaneRowsDone& rowSteps)
{
    if (! KeptPicture::keepable (input, output))
        return false;
    const uint64_t number = palette.paletteNumber();
    const auto poster = number != 0 ? keptPoster->find ({ number, (uint64_t) radius }, input) : nullptr;
    if (poster == nullptr)
        return false;
    const size_t rowBytes = (size_t) output.width * 4;
    sxparallel::forRowBands (output.height, output.width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow; ++y)
                                     std::memcpy (output.getLinePointer (y), poster->getLinePointer (y), rowBytes);
                                 rowSteps (firstRow, endRow, nullptr, 0);
                             });
    return true;
}

MedianPlaneRowsDone PopArtGrunge::keepingPosterRows (PaletteLearning& palette, const SxImageRgbaBytes& input,
                                                     SxImageRgbaBytes& output, int radius,
                                                     const MedianPlaneRowsDone& rowSteps)
{
    const uint64_t number = KeptPicture::keepable (input, output) ? palette.paletteNumber() : 0;
    if (number == 0)
        return rowSteps;
    std::shared_ptr<SxImageRgbaBytes> rows (SxImageRgbaBytes::createUninitialised (output.width, output.height));
    if (rows == nullptr)
        return rowSteps;
    auto rowsIn = std::make_shared<std::atomic<int>> (0);
    return [=, kept = keptPoster, &input, &output] (int firstRow, int endRow, const uint8_t* planeRow, size_t planeStep)
    {
        for (int y = firstRow; y < endRow; ++y)
            std::memcpy (rows->getLinePointer (y), output.getLinePointer (y), (size_t) output.width * 4);
        rowSteps (firstRow, endRow, planeRow, planeStep);
        if (rowsIn->fetch_add (endRow - firstRow) + (endRow - firstRow) == output.height)
            kept->keep ({ number, (uint64_t) radius }, input, rows);
    };
}

Layer* PopArtGrunge::createInstance()
{
    return new PopArtGrunge();
}

std::unique_ptr<PaletteLearning> PopArtGrunge::startPalette (const SxImageRgbaBytes& input,
                                                             const SxImageRgbaBytes& output)
{
    // The owner's source image, or else the picture itself (input holds the bytes output will).
    const SxImageRgbaBytes* paletteSource = owner != nullptr ? owner->getSourceImage() : nullptr;
    if (paletteSource == nullptr || paletteSource == &output || paletteSource == inputMovedFrom)
        paletteSource = &input;
    return std::make_unique<PaletteLearning> (paletteSource, output.width, output.height, getPaletteColourCount());
}

PopArtGrunge::PosterRemap PopArtGrunge::remapForMedian (PaletteLearning& palette, const SxImageRgbaBytes& input,
                                                        SxImageRgbaBytes& output, int radius, int planeRowStep,
                                                        const PaletteLearning::PlaneRowTaken& alsoTake)
{
    PosterRemap remap;
    std::vector<uint32_t> colours;
    if (radius > kMedianDirectMaxRadius)
    {
        // The median reads the indices as the colours they stand for: no full-size picture of the
        // colours is written first, nor (where the remap can keep them in the output's own
        // pixels) a plane of indices.
        remap.indicesInOutput = palette.remapIndicesIntoTail (remap.colours, input, output, planeRowStep, alsoTake);
        if (remap.indicesInOutput)
        {
            remap.planeRowStep = planeRowStep > 0 ? planeRowStep : output.width;
            return remap;
        }
        remap.indices.reset (SxImageAlphaByte::createUninitialised (output.width, output.height));
        if (remap.indices != nullptr && palette.remapIndicesInto (remap.colours, input, *remap.indices))
            return remap;
        remap.indices.reset();
        // Otherwise (a translucent picture): beyond the direct path the median reads a copy of an
        // image it filters in place, so the remap writes that copy itself.
        remap.apart.reset (SxImageRgbaBytes::createUninitialised (output.width, output.height));
        if (remap.apart != nullptr && palette.remapInto (colours, input, *remap.apart, false))
            remap.picture = remap.apart.get();
        else
            remap.apart.reset();
    }
    else if (palette.remapInto (colours, input, output, false))
        remap.picture = &output;
    // If the remap failed, the median takes the picture as it came.
    if (remap.picture == nullptr)
        remap.picture = &input;
    return remap;
}

void PopArtGrunge::filterPoster (const PosterRemap& remap, SxImageRgbaBytes& output, int radius,
                                 const MedianPlaneRowsDone& rowsDone)
{
    const int width = output.width, height = output.height;
    // Where no plane is read, finished rows are handed on without one.
    const MedianRowsDone rowsOnly = [&] (int firstRow, int endRow) { rowsDone (firstRow, endRow, nullptr, 0); };
    const MedianRowsDone* const handOn = rowsDone ? &rowsOnly : nullptr;
    // The picture of the colours the indices stand for (rows of indices step bytes apart), for
    // the median of a palette the posterised path does not take.
    const auto paintColours = [&] (const uint8_t* indices, size_t step)
    {
        sxparallel::forRowBands (height, width,
                                 [&] (int firstRow, int endRow)
                                 {
                                     for (int y = firstRow; y < endRow; ++y)
                                     {
                                         const uint8_t* index = indices + (size_t) y * step;
                                         juce::uint32* row = output.getLinePointer (y);
                                         for (int x = 0; x < width; ++x)
                                             row[x] = remap.colours[index[x]];
                                     }
                                 });
    };
    if (remap.indicesInOutput)
    {
        const int step = remap.planeRowStep;
        if (medianFilterIndexedOverTail (reinterpret_cast<uint8_t*> (output.pixels), width, height, step,
                                         remap.colours.data(), (int) remap.colours.size(), radius,
                                         rowsDone ? &rowsDone : nullptr))
            return;
        // Colours the posterised path does not take (rare): the plane is set apart, and the median
        // of the picture of its colours taken over the output.
        const size_t planeBytes = (size_t) step * (size_t) height;
        std::vector<uint8_t> plane (planeBytes);
        std::memcpy (plane.data(),
                     reinterpret_cast<const uint8_t*> (output.pixels) + 4 * (size_t) width * height - planeBytes,
                     planeBytes);
        paintColours (plane.data(), (size_t) step);
        const MedianRowsDone withPlane = [&] (int firstRow, int endRow)
        { rowsDone (firstRow, endRow, plane.data() + (size_t) firstRow * (size_t) step, (size_t) step); };
        medianFilterRgba (output, output, radius, rowsDone ? withPlane : MedianRowsDone());
        return;
    }
    if (remap.indices != nullptr)
    {
        const auto& indices = *remap.indices;
        if (medianFilterIndexed (indices.pixels, indices.width, remap.colours.data(), (int) remap.colours.size(),
                                 reinterpret_cast<uint8_t*> (output.pixels), width, height, width * 4, radius, handOn))
            return;
        // Colours with more values than the posterised path takes: the median of their picture.
        paintColours (indices.pixels, (size_t) indices.width);
        medianFilterRgba (output, output, radius, rowsDone ? rowsOnly : MedianRowsDone());
        return;
    }
    medianFilterRgba (*remap.picture, output, radius, rowsDone ? rowsOnly : MedianRowsDone());
}

void PopArtGrunge::posterize (PaletteLearning& palette, const SxImageRgbaBytes& input, SxImageRgbaBytes& output,
                              float scale, const MedianRowsDone& rowsDone)
{
    const int radius = getMedianRadius (scale);
    MedianPlaneRowsDone withoutPlane;
    if (rowsDone)
        withoutPlane = [&] (int firstRow, int endRow, const uint8_t*, size_t) { rowsDone (firstRow, endRow); };
    filterPoster (remapForMedian (palette, input, output, radius), output, radius, withoutPlane);
}

void PopArtGrunge::inkShadowsAndTone (SxImageRgbaBytes& output, const SxImageAlphaByte& shadows) const
{
    output.fillColourThroughMask (shadowInk, shadows, nullptr);
    output.twoColourTone (toneColor, toneAmount(), toneLightColor);
}

void PopArtGrunge::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
        {
            // The palette is learnt on a thread of its own meanwhile.
            const auto palette = startPalette (input, output);
            const int width = output.width;
            if (! stepsFollowMedianRows || output.pixels == nullptr || input.width != width ||
                input.height != output.height)
            {
                const auto shadows = shadowMask (input);
                posterize (*palette, input, output, s);
                inkShadowsAndTone (output, *shadows);
                extraRenderStep();
                compositeTextures (context);
                return;
            }

            // The shadows of the picture as it came, their draws taken here as shadowMask
            // would; the mask is made a row at a time as the ink needs it. Over the picture
            // itself a row is posterised before the ink reaches it, so its shadows are taken
            // first: with the indices, into the rest of their plane rows in the picture's own
            // pixels, or else all at once into a mask of their own.
            const ShadowRows shadows (*this, width, output.height);
            extraRenderStep();
            const int radius = getMedianRadius (s);
            const bool overInput = &input == &output;
            PosterRemap remapped;
            if (overInput && radius > kMedianDirectMaxRadius)
            {
                remapped.indicesInOutput = palette->remapIndicesIntoTail (
                    remapped.colours, input, output, 2 * width,
                    [&] (int y, const uint32_t* pictureRow, uint8_t* rest) { shadows.row (pictureRow, y, rest); });
                remapped.planeRowStep = 2 * width;
            }
            const bool shadowsInPlane = remapped.indicesInOutput;
            std::unique_ptr<SxImageAlphaByte> shadowsTaken;
            const auto textures = prepareTextureSteps (output, {}, true, false);
            // The shadow ink, the tone and the textures follow the median row by row: the
            // bytes of the whole-image steps one after the other.
            const sxrows::ColourThroughMask ink (shadowInk);
            const sxrows::TwoColourTone tone (toneColor, toneAmount(), toneLightColor);
            const MedianPlaneRowsDone rowSteps =
                [&] (int firstRow, int endRow, const uint8_t* planeRow, size_t planeStep)
            {
                std::vector<juce::uint8> mask ((size_t) width);
                std::vector<juce::uint32> scratch ((size_t) width);
                for (int y = firstRow; y < endRow; ++y, planeRow += planeStep)
                {
                    juce::uint32* row = output.getLinePointer (y);
                    const juce::uint8* shadowRow = mask.data();
                    if (shadowsInPlane)
                        shadowRow = planeRow + width;
                    else if (shadowsTaken != nullptr)
                        shadowRow = shadowsTaken->getLinePointer (y);
                    else
                        shadows.row (input.getLinePointer (y), y, mask.data());
                    ink.apply (shadowRow, row, scratch.data(), width);
                    tone.apply (row, width);
                }
                runTextureRows (*textures, firstRow, endRow);
            };
            if (followKeptPoster (*palette, input, output, radius, rowSteps))
                return;
            if (! shadowsInPlane)
            {
                if (overInput)
                {
                    shadowsTaken.reset (SxImageAlphaByte::createUninitialised (width, output.height));
                    if (shadowsTaken == nullptr)
                        throw std::bad_alloc();
                    sxparallel::forRowBands (output.height, width,
                                             [&] (int firstRow, int endRow)
                                             {
                                                 for (int y = firstRow; y < endRow; ++y)
                                                     shadows.row (input.getLinePointer (y), y,
                                                                  shadowsTaken->getLinePointer (y));
                                             });
                }
                remapped = remapForMedian (*palette, input, output, radius);
            }
            filterPoster (remapped, output, radius, keepingPosterRows (*palette, input, output, radius, rowSteps));
        },
        StepsOverInput::yes);
}

//==============================================================================
// Bleached
Bleach::Bleach()
{
    resetToDefaults();
}

Layer* Bleach::createInstance()
{
    return new Bleach();
}

void Bleach::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float)
        {
            extraRenderStep();
            // The grey source is the input itself (what a copy of it would hold), so the
            // bleach writes the output in its one pass.
            const float amount = bleach * 0.45f + 0.35f;
            // The shadows, the tone and the textures follow the bleach row by row, in its pass:
            // the bytes of the whole-image steps one after the other. The shadows' draws are
            // taken here as crushShadowsAndTone takes them (the bleach takes none).
            const ShadowRows shadows (*this, output.width, output.height);
            const CrushRows crush (*this, shadows);
            const auto textures = prepareTextureSteps (output, {}, true, false);
            output.bleach (input, input, amount,
                           [&] (int firstRow, int endRow)
                           {
                               crush.rows (output, firstRow, endRow);
                               runTextureRows (*textures, firstRow, endRow);
                           });
        },
        StepsOverInput::yes);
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

void GrungeDistressed::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float)
        {
            extraRenderStep();
            const float amount = fade * 0.75f + 0.25f;
            // The tone and the texture steps follow the bleach row by row, in its pass.
            const auto steps =
                prepareSoftLightPaperAndEdge (output, agedPaperColor, paperTintAmount(), agedPaperStrength, true);
            output.bleach (input, input, amount,
                           [&] (int firstRow, int endRow) { runTextureRows (*steps, firstRow, endRow); });
        },
        StepsOverInput::yes);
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

void GrungeGritty::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
        {
            extraRenderStep();
            const KeptPicture::Key key { KeptPicture::word (aceStrength), KeptPicture::word (softenSharpen),
                                         KeptPicture::word (s) };
            const bool keepable = KeptPicture::keepable (input, output);
            if (const auto sharpened = keepable ? keptSharpened->find (key, input) : nullptr)
                output.copyFrom (*sharpened);
            else
            {
                sharpenAndSoften (input, output, s, context);
                if (keepable)
                    keptSharpened->keepCopy (key, input, output);
            }
            // The tone goes with the texture steps' row pass.
            grainPaperAndEdge (*this, *this, output, true);
        },
        StepsOverInput::yes);
}

void GrungeGritty::sharpenAndSoften (const SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s,
                                     RenderContext* context)
{
    const bool sharpen = aceStrength > 0.0f;
    const double sharpenRadius = (double) (s * 80.0f), sharpenAmount = (double) (aceStrength * 0.95f);
    if (softenSharpen > 0.0f)
    {
        // The fine sharpening reads the picture as the first sharpening leaves it. Beside
        // the input the first one writes a working image and the fine one the output.
        // Over the picture itself (the unattended run, where memory counts most) both
        // write over it, the box passes streaming down its rows: no second picture is
        // held, at some cost in time.
        const double fineRadius = (double) (s * 4.0f);
        const SxImageRgbaBytes* sharpened = &input;
        if (sharpen)
        {
            SxImageRgbaBytes* first = &output;
            if (&input != &output)
                first = &keptWorkImage (context);
            UnsharpMask::apply (*first, input, sharpenRadius, sharpenAmount);
            sharpened = first;
        }
        UnsharpMask::apply (output, *sharpened, fineRadius, (double) (softenSharpen * 0.7f));
    }
    else
    {
        // The sharpening writes every pixel of the output.
        if (sharpen)
            UnsharpMask::apply (output, input, sharpenRadius, sharpenAmount);
        else
            output.copyFrom (input);
        if (softenSharpen < 0.0f)
        {
            // The blur writes every pixel of the work image.
            auto& work = keptWorkImage (context);
            blurWithFractionalRadius (output, work, s * 18.0f);
            output.mixWith (work, softenSharpen * -0.35f, nullptr);
        }
    }
}

SxImageRgbaBytes& GrungeGritty::keptWorkImage (RenderContext* context)
{
    // Kept from render to render (a slider's renders are all of one size): a fresh picture-sized
    // buffer each time costs its page faults, which take the kernel's time on every core.
    ensureAuxImage (context);
    if (auxImage == nullptr)
        throw std::bad_alloc();
    return *auxImage;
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

void GrungeWorn::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float)
        {
            extraRenderStep();
            // The edge follows the laying row by row.
            const auto edge = prepareTextureSteps (output, {}, false, false);
            layPaperAndWornPicture (input, output, agedPaperColor, paperTintAmount(), edge.get());
        },
        StepsOverInput::yes);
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

void GrungeWornPop::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
        {
            extraRenderStep();
            const auto palette = startPalette (input, output);
            if (! stepsFollowMedianRows || output.pixels == nullptr)
            {
                posterize (*palette, input, output, s);
                output.twoColourTone (toneColor, toneAmount(), toneLightColor);
                layPaperUnderWornPicture (output, agedPaperColor, paperTintAmount());
                applyEdge (output);
                return;
            }

            const int radius = getMedianRadius (s);
            // The tone, the paper under the holed picture and the edge follow the median
            // row by row: the bytes of the whole-image steps one after the other.
            const sxrows::TwoColourTone tone (toneColor, toneAmount(), toneLightColor);
            const auto paperRows = wornPaperRows (output, agedPaperColor, paperTintAmount());
            const auto edge = prepareTextureSteps (output, {}, false, false);
            const int width = output.width;
            const MedianPlaneRowsDone rowSteps = [&] (int firstRow, int endRow, const uint8_t*, size_t)
            {
                for (int y = firstRow; y < endRow; ++y)
                    tone.apply (output.getLinePointer (y), width);
                paperRows (firstRow, endRow);
                runTextureRows (*edge, firstRow, endRow);
            };
            if (followKeptPoster (*palette, input, output, radius, rowSteps))
                return;
            const auto remapped = remapForMedian (*palette, input, output, radius);
            filterPoster (remapped, output, radius, keepingPosterRows (*palette, input, output, radius, rowSteps));
        },
        StepsOverInput::yes);
}

//==============================================================================
// Settings tables. Own settings are drawn before the family's (lower draw ranks); legacy
// positions are each look's own.
namespace
{
using D = LookSetting::Draw;

PopArtGrunge& popOf (Grunge& look)
{
    return static_cast<PopArtGrunge&> (look);
}

// The rows of Pop and Worn Pop: the two tone colours, the colour count and the colour detail.
LookRow popColourRow()
{
    return LookRow::slider ("toneColorStrength", "toneStrengthSlider", "Color",
                            "Choose two colors to create a pop color scheme. Use slider to adjust color strength.")
        .chips ("toneColor", "toneLightColor");
}

LookRow totalColoursRow()
{
    return LookRow::slider ("posterizeColors", "imageFadeSlider", "Total Colors",
                            "Controls how many colors are in your image.");
}

LookRow colourDetailRow (const char* tip)
{
    return LookRow::slider ("textureStrength", "textureStrengthSlider", "Color Detail", tip);
}

// The tone row as most looks show it.
LookRow commonToneRow()
{
    return toneRow ("Move slider right to increase tone strength.", "Choose a color to tone the image.");
}
} // namespace

LookSettingTable PopArtGrunge::popSettings (int legacyLightTone)
{
    return {
        numberSetting ("posterizeColors", [] (Grunge& g) -> float& { return popOf (g).posterizeColors; })
            .within (0.0, 1.0)
            .resetTo (0.5f)
            .resetAfterRandomize()
            .drawn (D::scaled, 20, 0.75, 0.25)
            .legacy (4),
        complementSetting ("textureStrength", [] (Grunge& g) -> float& { return popOf (g).colourDetail; })
            .within (0.0, 1.0)
            .drawn (D::scaled, 22, 0.55, 0.125)
            .legacy (1),
        colourSetting ("toneLightColor", [] (Grunge& g) -> juce::uint32& { return popOf (g).toneLightColor; })
            .resetTo (makeWord (255, 170, 130, 100))
            .resetAfterRandomize()
            .drawn (D::rgb, 21, 155, 50)
            .legacy (legacyLightTone),
    };
}

const LookSettingTable& PopArtGrunge::settingTable() const
{
    static const LookSettingTable table =
        withRows (joinSettings ({ popSettings (25), grungeSettings ({ 2, 5, 30, 20, 21 }) }),
                  { { popColourRow(), blackThresholdRow ("Move slider right to darken color in shadow areas."),
                      totalColoursRow(), colourDetailRow ("Move slider right to increase detail in color areas.") },
                    grainAndEdgeRows (true) });
    return table;
}

const LookSettingTable& Bleach::settingTable() const
{
    static const LookSettingTable table =
        withRows (joinSettings ({
                      { numberSetting ("bleach", [] (Grunge& g) -> float& { return static_cast<Bleach&> (g).bleach; })
                            .within (0.0, 1.0)
                            .drawn (D::scaled, 10, 0.35, 0.65)
                            .legacy (5) },
                      grungeSettings ({ 2, 6, 27, 21, 22 }),
                  }),
                  { { commonToneRow(), blackThresholdRow ("Darken the shadows in the image."),
                      LookRow::slider ("bleach", "bleachSlider", "Bleach", "Wash the color out of the image.") },
                    grainAndEdgeRows (true) });
    return table;
}

const LookSettingTable& GrungeDistressed::settingTable() const
{
    // The fade is saved under the black threshold's key, after it, and so is the setting its row shows.
    static const LookSettingTable table = withRows (
        joinSettings ({
            grungeSettings ({ 2, 6, 27, 21, 22 }),
            { numberSetting ("imageFadeOut",
                             [] (Grunge& g) -> float& { return static_cast<GrungeDistressed&> (g).fade; })
                  .within (0.0, 1.0)
                  .drawn (D::scaled, 10, 0.65, 0.25)
                  .legacy (5) },
            paperSettings ({ D::scaled, 0.35, 0.25, true, -1, -1, -1 }),
        }),
        { { toneRow ("Choose a color to tone the image. Move slider right to increase tone strength.",
                     "Choose a color to tone the image. Move slider right to increase tone strength."),
            LookRow::slider ("imageFadeOut", "bleachSlider", "Fade", "Move slider right to fade color from image.") },
          grainAndEdgeRows (true),
          paperTintAndStrengthRows ("Tint paper by choosing a color.") });
    return table;
}

const LookSettingTable& GrungeGritty::settingTable() const
{
    static const LookSettingTable table = withRows (
        joinSettings ({
            { numberSetting ("aceStrength",
                             [] (Grunge& g) -> float& { return static_cast<GrungeGritty&> (g).aceStrength; })
                  .within (0.0, 1.0)
                  .drawn (D::scaled, 11, 0.75, 0.25)
                  .legacy (3),
              numberSetting ("softenSharpen",
                             [] (Grunge& g) -> float& { return static_cast<GrungeGritty&> (g).softenSharpen; })
                  .within (0.0, 1.0)
                  .drawn (D::scaled, 10, 0.75, 0.25)
                  .legacy (2) },
            paperSettings ({ D::scaled, 0.35, 0.15, true, 20, 21, -1 }),
            grungeSettings ({ -1, 5, 27, -1, 22 }),
        }),
        { { commonToneRow(),
            LookRow::slider ("aceStrength", "imageFadeOutSlider", "Contrast",
                             "Increase the ambient light and brightness in the image. Move slider right to increase "
                             "contrast strength."),
            LookRow::slider ("softenSharpen", "softSharpenSlider", "Grit",
                             "Move slider right to sharpen detail in the image.") },
          grainAndEdgeRows (true),
          paperTintAndStrengthRows ("int paper by choosing a color.") });
    return table;
}

const LookSettingTable& GrungeWorn::settingTable() const
{
    static const LookSettingTable table =
        withRows (joinSettings ({ grungeSettings ({ 2, 5, 27, -1, -1 }),
                                  paperSettings ({ D::none, 0.0, 0.0, true, -1, 21, 22 }) }),
                  { { commonToneRow() }, grainAndEdgeRows (false), { wornTintRow() } });
    return table;
}

const LookSettingTable& GrungeWornPop::settingTable() const
{
    static const LookSettingTable table =
        withRows (joinSettings ({ popSettings (26), grungeSettings ({ 2, 5, 31, -1, -1 }),
                                  paperSettings ({ D::scaled, 0.5, 0.4, false, 20, 21, 22 }) }),
                  { { popColourRow(), totalColoursRow(),
                      colourDetailRow ("Move slider right to increase detail in the color areas.") },
                    grainAndEdgeRows (false),
                    { wornTintRow() } });
    return table;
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
