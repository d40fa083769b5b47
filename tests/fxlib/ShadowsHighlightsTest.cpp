// Shadows and highlights: the pixel forms' weights and values, the neutral settings that give the
// source back, black kept black, and the levelled and sharpened looks' wiring.
#include "BlurReference.h"
#include "fxlib/FxShadowsHighlights.h"
#include "fxlib/FxTone.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/UnsharpMask.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
juce::uint32 greyWord (int v, int alpha = 255)
{
    return sxpixel::makeWord (alpha, v, v, v);
}

int colourByte (juce::uint32 word, int i)
{
    return sxpixel::byteOf (word, i);
}

SxImageRgbaBytes opaque (SxImageRgbaBytes picture)
{
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels[i] |= 0xffu;
    return picture;
}
} // namespace

TEST (ShadowsHighlights, NeutralSettingsReturnTheSourceExactly)
{
    // Every step is still computed and then mixed back completely: bytes, alpha included, come
    // back as they were, also when this image is the source.
    const SxImageRgbaBytes source = blurref::randomPicture (71, 43, 17, true);
    SxImageRgbaBytes out (71, 43);
    out.shadowsHighlights (source, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE (out.hasSamePixels (source));
    SxImageRgbaBytes inPlace (source);
    inPlace.shadowsHighlights (inPlace, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE (inPlace.hasSamePixels (source));

    // The same holds when the picture is first levelled: the levelled look is levels and nothing else.
    SxImageRgbaBytes levelled (source), look (71, 43);
    levelled.levels (0, 255, 0.4f, 1.0f, nullptr);
    shadowsHighlightsLevelled (look, source, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE (look.hasSamePixels (levelled));

    // A destination of another size is left alone.
    SxImageRgbaBytes other (70, 43);
    other.shadowsHighlights (source, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ (other.getPixel (3, 3), 0u);
}

TEST (ShadowsHighlights, BlackStaysBlackAndCarriesNoHighlightWeight)
{
    const juce::uint32 black = greyWord (0);
    juce::uint32 out = 1;
    // Darkest surroundings and the strongest overlay: an overlay of lightness 0 stays 0.
    EXPECT_EQ (liftShadowsPixel (out, black, 255, 0, 1.0f, 1.5f), black);
    EXPECT_EQ (out, black);
    // Brightest surroundings: black has brightness 0, so no highlight weight.
    EXPECT_EQ (recoverHighlightsPixel (out, black, 0, 255, 1.0f, 1.5f), black);

    SxImageRgbaBytes picture (40, 30), result (40, 30);
    picture.fill (black);
    result.shadowsHighlights (picture, 1.0f, 1.0f, 1.5f);
    EXPECT_TRUE (result.hasSamePixels (picture));
}

TEST (ShadowsHighlights, PixelFormsFollowTheirWeights)
{
    // Grey pixels keep saturation 0, so the lightness overlay can be followed by hand.
    // Lift of 60 in dark surroundings (weight 1), overlay 255: 60 -> 119 -> 237, mixed halfway back
    // to 60 gives 148.
    juce::uint32 out = 0;
    EXPECT_EQ (liftShadowsPixel (out, greyWord (60), 255, 0, 1.0f, 1.0f), greyWord (148));
    // Half the amount mixes halfway back again: trunc(60 * 0.5 + 148 * 0.5) = 104.
    EXPECT_EQ (liftShadowsPixel (out, greyWord (60), 255, 0, 0.5f, 1.0f), greyWord (104));
    // Highlight recovery of 230 with lightness 230 in white surroundings: weight 690 / 765, overlay
    // by 25 twice: 230 -> 210 -> 211 mixed, -> 175 -> 180 mixed.
    EXPECT_EQ (recoverHighlightsPixel (out, greyWord (230), 230, 255, 1.0f, 1.0f), greyWord (180));

    // Where the weights are 0 the pixel comes back unchanged however strong the settings: bright
    // surroundings (0.6 of white and up) for the lifts, surroundings at or below mid-grey for the
    // recovery.
    const juce::uint32 colours[] = { sxpixel::makeWord (255, 40, 90, 200), sxpixel::makeWord (128, 250, 240, 10),
                                     greyWord (30) };
    for (const juce::uint32 c : colours)
    {
        for (const int v2 : { 153, 200, 255 })
        {
            EXPECT_EQ (liftShadowsPixel (out, c, 255, (juce::uint8) v2, 1.0f, 1.8f), c) << v2;
            EXPECT_EQ (liftShadowsHardLightPixel (out, c, 255, (juce::uint8) v2, 1.0f), c) << v2;
        }
        for (const int q : { 0, 100, 127 })
            EXPECT_EQ (recoverHighlightsPixel (out, c, 250, (juce::uint8) q, 1.0f, 0.2f), c) << q;
    }
    // In dark surroundings the hard-light lift brightens a dark pixel under a light inverted lightness.
    EXPECT_GT (colourByte (liftShadowsHardLightPixel (out, greyWord (50), 205, 0, 1.0f), 1), 50);
}

TEST (ShadowsHighlights, MidtoneDistanceWeightsTheToneByTheMask)
{
    const juce::uint32 colours[] = { sxpixel::makeWord (255, 40, 90, 200), sxpixel::makeWord (90, 250, 128, 10),
                                     greyWord (180) };
    for (const juce::uint32 c : colours)
    {
        juce::uint8 toned[4];
        for (int i = 0; i < 4; ++i)
            toned[i] = (juce::uint8) colourByte (c, i);
        brightnessContrastPixel (toned, -0.05f, 0.55f);
        const juce::uint32 full = sxpixel::makeWord (toned[0], toned[1], toned[2], toned[3]);
        ASSERT_NE (full, c);
        juce::uint32 out = 0;
        // Black and white masks take the full tone.
        EXPECT_EQ (toneByMidtoneDistancePixel (out, c, 0, 1.0f), full);
        EXPECT_EQ (toneByMidtoneDistancePixel (out, c, 255, 1.0f), full);
        // Near mid-grey the weight is close to 0; the truncating mix may still move a channel by one.
        toneByMidtoneDistancePixel (out, c, 128, 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_LE (std::abs (colourByte (out, i) - colourByte (c, i)), 1) << i;
    }
}

TEST (ShadowsHighlights, SharpenedLookWithNeutralSettingsIsTheLevelledPicture)
{
    // Full saturation kept, no adjustment and no sharpening: what is left is the levelled picture.
    const SxImageRgbaBytes source = opaque (blurref::randomPicture (64, 48, 23, false));
    SxImageRgbaBytes levelled (source), look (64, 48);
    levelled.levels (0, 255, 0.4f, 1.0f, nullptr);
    look.shadowsHighlightsSharpened (source, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE (look.hasSamePixels (levelled));

    // With sharpening, the levelled picture's unsharp mask (radius 50 in a 1024-pixel picture)
    // shows through the levelled picture's mask of the not-dark tones. The left half of the
    // fixture is dark, so that the mask's lower edge matters.
    SxImageRgbaBytes mixed (source);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const juce::uint32 w = mixed.getPixel (x, y);
            mixed.setPixel (
                sxpixel::makeWord (255, colourByte (w, 1) / 12, colourByte (w, 2) / 12, colourByte (w, 3) / 12), x, y);
        }
    SxImageRgbaBytes expected (mixed), sharpened (64, 48), sharp (64, 48);
    expected.levels (0, 255, 0.4f, 1.0f, nullptr);
    UnsharpMask::applyFast (sharpened, expected, 50.0 * 64.0 / 1024.0, 2.0);
    SxImageAlphaByte notDark (64, 48);
    expected.lumaRangeMask (notDark, 25, 255, 25);
    expected.compositeOverThroughMask (sharpened, notDark, nullptr);
    sharp.shadowsHighlightsSharpened (mixed, 0.0f, 0.0f, 2.0f, 1.0f);
    EXPECT_TRUE (sharp.hasSamePixels (expected));
}
