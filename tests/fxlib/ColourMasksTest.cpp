// Colour-selection masks, brightness weights and ramps, the glow and the band-pass mask.
#include "fxlib/FxColourMasks.h"
#include "fxlib/FxColourModels.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Pixel i holds the value i, so after an operation on the ramp, pixels[v] is the result for input
// v.
SxImageAlphaByte byteRamp()
{
    SxImageAlphaByte ramp (256, 1);
    for (int i = 0; i < 256; ++i)
        ramp.pixels[i] = (juce::uint8) i;
    return ramp;
}
} // namespace

// Values with low <= v < high become the given value and the others 255 minus it: for 10..20 and
// 200, input 15 gives 200 and input 30 gives 55. Including 255 therefore takes a high edge of 256,
// and equal or reversed edges select nothing.
TEST (ColourMasks, ThresholdBandKeepsTheLowEdgeAndDropsTheHighOne)
{
    struct Case
    {
        int low, high, value, in, out;
    };
    const Case cases[] = {
        { 10, 20, 255, 9, 0 },    { 10, 20, 255, 10, 255 }, { 10, 20, 255, 19, 255 }, { 10, 20, 255, 20, 0 },
        { 10, 20, 200, 15, 200 }, { 10, 20, 200, 30, 55 },  { 0, 256, 7, 255, 7 },    { 0, 0, 255, 0, 0 },
        { 40, 40, 255, 40, 0 },   { 40, 40, 0, 40, 255 },   { 50, 10, 255, 30, 0 },
    };
    for (const auto& c : cases)
    {
        auto ramp = byteRamp();
        ramp.thresholdBand (c.low, c.high, (juce::uint8) c.value);
        EXPECT_EQ (ramp.pixels[c.in], c.out) << c.low << ".." << c.high << " value " << c.value << " at " << c.in;
    }
    // A default-made mask has null pixels, and the call must return without allocating any.
    SxImageAlphaByte empty;
    empty.thresholdBand (0, 10, 255);
    EXPECT_EQ (empty.pixels, nullptr);
}

// Each colour channel must differ by less than the tolerance. The second pixel is off by 10, 5 and
// 0, so 10 rejects it and 11 accepts it; the third is off by at most 155, so 156 is the first to
// pass. Tolerance 0 rejects even an equal colour. Alpha plays no part: the reference has 0 and the
// first pixel 255.
TEST (ColourMasks, ToleranceMaskAtItsLimits)
{
    SxImageRgbaBytes image (3, 1);
    image.pixels[0] = sxpixel::makeWord (255, 100, 100, 100);
    image.pixels[1] = sxpixel::makeWord (0, 110, 95, 100);
    image.pixels[2] = sxpixel::makeWord (255, 0, 255, 0);
    const juce::uint32 colour = sxpixel::makeWord (0, 100, 100, 100);
    struct Case
    {
        int tolerance;
        int expected[3];
    };
    const Case cases[] = {
        { 0, { 55, 55, 55 } },    { 1, { 200, 55, 55 } },     { 10, { 200, 55, 55 } },
        { 11, { 200, 200, 55 } }, { 156, { 200, 200, 200 } }, { 256, { 200, 200, 200 } },
    };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (3, 1);
        colourToleranceMask (image, mask, colour, c.tolerance, 200);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (mask.pixels[i], c.expected[i]) << "tolerance " << c.tolerance << " pixel " << i;
    }
}

TEST (ColourMasks, HueRangeWrapsRoundRedAndNeverSelectsGrey)
{
    // Pixels: hue 5, hue 340, hue 320, a grey, and a pale hue 5 of saturation 50.
    const juce::uint32 pixels[] = { sxpixel::makeWord (255, 255, 21, 0), sxpixel::makeWord (255, 255, 0, 85),
                                    sxpixel::makeWord (255, 255, 0, 170), sxpixel::makeWord (255, 128, 128, 128),
                                    sxpixel::makeWord (255, 255, 209, 205) };
    // The -1 marks the grey, whose hue is not checked.
    const int hues[] = { 5, 340, 320, -1, 5 };
    SxImageRgbaBytes image (5, 1);
    for (int i = 0; i < 5; ++i)
    {
        image.pixels[i] = pixels[i];
        // rgbToHsvInt overwrites its arguments, leaving the hue in r. Checking it first ties the
        // mask results below to known hues.
        int r = sxpixel::byteOf (pixels[i], 1), g = sxpixel::byteOf (pixels[i], 2), b = sxpixel::byteOf (pixels[i], 3);
        rgbToHsvInt (&r, &g, &b);
        if (hues[i] >= 0)
        {
            ASSERT_EQ (r, hues[i]) << "pixel " << i;
        }
    }
    SxImageAlphaByte mask (5, 1);
    // The 9 shows which pixels were written: those not selected must keep their old value, not be
    // cleared.
    std::memset (mask.pixels, 9, 5);
    // 350 acts as a centre and 20 as the reach on either side. Hue 5 is 15 away across the wrap
    // and hue 340 is 10 away, so both are taken; hue 320 is 30 away and is not. The pale pixel has
    // hue 5 too, but its saturation of 50 is too low.
    hueRangeMask (image, mask, 350, 20, 0, 255);
    const int expected[] = { 255, 255, 9, 9, 9 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (mask.pixels[i], expected[i]) << "pixel " << i;
}

TEST (ColourMasks, HueListMaskByHueAndBrightnessLimit)
{
    SxImageRgbaBytes image (3, 1);
    image.pixels[0] = sxpixel::makeWord (255, 255, 21, 0);    // hue 5
    image.pixels[1] = sxpixel::makeWord (255, 0, 0, 255);     // hue 240
    image.pixels[2] = sxpixel::makeWord (255, 255, 255, 255); // white
    const std::vector<juce::uint32> reds { sxpixel::makeWord (255, 255, 0, 0) };
    struct Case
    {
        int limit;
        int expected[3];
    };
    // White (mean fraction 1) passes only a limit above 1, and its hue of 0 is red's.
    const Case cases[] = { { 0, { 0, 0, 0 } }, { 1, { 255, 0, 0 } }, { 5, { 255, 0, 255 } } };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (3, 1);
        hueListMask (image, mask, reds, 10, c.limit, 255);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (mask.pixels[i], c.expected[i]) << "limit " << c.limit << " pixel " << i;
    }
    SxImageAlphaByte untouched (3, 1);
    // An empty list of hues selects nothing, so the mask stays at 0.
    hueListMask (image, untouched, {}, 10, 1, 255);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (untouched.pixels[i], 0);
}

// A pixel is marked when it is near enough to at least one list entry: the first two match the red
// and the last matches the grey. Blue is far from both and keeps the 7 the mask was filled with.
TEST (ColourMasks, LabDistanceMarksNearColoursOnlyAndBothFormsAgree)
{
    SxImageRgbaBytes image (4, 1);
    image.pixels[0] = sxpixel::makeWord (255, 200, 30, 30);
    image.pixels[1] = sxpixel::makeWord (255, 205, 32, 28);
    image.pixels[2] = sxpixel::makeWord (255, 30, 30, 200);
    image.pixels[3] = sxpixel::makeWord (255, 128, 128, 128);
    const std::vector<juce::uint32> list { sxpixel::makeWord (255, 200, 30, 30),
                                           sxpixel::makeWord (255, 128, 128, 128) };
    SxImageAlphaByte mask (4, 1);
    std::memset (mask.pixels, 7, 4);
    labDistanceMask (image, mask, list, 5.0f);
    const int expected[] = { 255, 255, 7, 255 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (mask.pixels[i], expected[i]) << "pixel " << i;

    SxImageRgbaFloat lab (4, 1);
    // The second form starts from a picture already converted to Lab, and must mark the same
    // pixels as the form that converts for itself.
    image.toLabFloat (lab);
    SxImageAlphaByte fromLab (4, 1);
    std::memset (fromLab.pixels, 7, 4);
    labDistanceMaskFromLab (lab, fromLab, list, 5.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (fromLab.pixels[i], mask.pixels[i]) << "pixel " << i;

    SxImageAlphaByte none (4, 1);
    std::memset (none.pixels, 7, 4);
    // Even a very wide distance marks nothing when there is no colour to measure from.
    labDistanceMask (image, none, {}, 500.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (none.pixels[i], 7);
}

TEST (ColourMasks, BrightnessWeights)
{
    const auto grey = [] (int v) { return sxpixel::makeWord (255, v, v, v); };
    struct Case
    {
        int level;
        float low, high, band;
    };
    // Band 0.2..0.6: centre 0.4 (level 102) gives 1, the ends 0, a quarter in 0.5.
    const Case cases[] = {
        { 102, 0.2f, 0.6f, 1.0f }, { 51, 0.2f, 0.6f, 0.0f },  { 153, 0.2f, 0.6f, 0.0f },
        { 0, 0.2f, 0.6f, 0.0f },   { 255, 0.2f, 0.6f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (luminanceBandWeight (grey (c.level), c.low, c.high), c.band, 1e-6f) << c.level;
    // Level 76 is 0.298 and 127 is 0.498, each about halfway between an end and the centre. No
    // byte level falls exactly on 0.3 or 0.5, hence the wide tolerance.
    EXPECT_NEAR (luminanceBandWeight (grey (76), 0.2f, 0.6f), 0.5f, 0.02f);
    EXPECT_NEAR (luminanceBandWeight (grey (127), 0.2f, 0.6f), 0.5f, 0.02f);

    // The weight reaches 1 at the threshold, 204 / 255 = 0.8, and 0 one width lower, 153 / 255 =
    // 0.6. Level 178 is 0.698, close to the middle.
    EXPECT_EQ (highlightWeight (grey (204), 0.8f, 0.2f), 1.0f);
    EXPECT_EQ (highlightWeight (grey (153), 0.8f, 0.2f), 0.0f);
    EXPECT_NEAR (highlightWeight (grey (178), 0.8f, 0.2f), 0.5f, 0.02f);
    // A plain average of red, green and blue: pure red gives 85 of 255, with no extra weight for
    // any channel, and the alpha of 0 does not matter.
    EXPECT_FLOAT_EQ (meanLuminance (sxpixel::makeWord (0, 255, 0, 0)), 85.0f / 255.0f);
}

// The dither makes exact values unpredictable, so each result gets a range: 1.5 levels either side
// of the ideal and one more for rounding. For v = 50 the ideal is 0.75 * 255 = 191.25, which
// allows 188 to 193. From v = 100 on the ideal is 0, and up to 2 is accepted.
TEST (ColourMasks, DitheredFalloffStaysWithinItsDither)
{
    auto ramp = byteRamp();
    ramp.ditheredFalloff (0, 100);
    for (int v = 0; v < 256; ++v)
    {
        const float x = juce::jlimit (0.0f, 1.0f, 1.0f - (float) v / 100.0f);
        const float ideal = (1.0f - (1.0f - x) * (1.0f - x)) * 255.0f;
        EXPECT_GE ((int) ramp.pixels[v], juce::jlimit (0, 255, (int) (ideal - 1.5f) - 1)) << v;
        EXPECT_LE ((int) ramp.pixels[v], juce::jlimit (0, 255, (int) (ideal + 1.5f) + 1)) << v;
    }
}

TEST (ColourMasks, BandPassOfAFlatMaskIsZeroAndOfADotPeaksAt255)
{
    SxImageAlphaByte flat (40, 30);
    std::memset (flat.pixels, 170, 40 * 30);
    SxImageAlphaByte out (40, 30);
    // The 9s prove that the zeros are really written, not left over from a fresh mask.
    std::memset (out.pixels, 9, 40 * 30);
    bandPassMask (flat, out, 3.0f);
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ (out.pixels[i], 0) << i;

    SxImageAlphaByte dot (40, 30);
    dot.pixels[15 * 40 + 20] = 255;
    // Reuses out, now holding zeros. The largest result must be exactly 255 and lie on the dot
    // itself, while the far corner stays 0.
    bandPassMask (dot, out, 2.0f);
    int largest = 0;
    for (int i = 0; i < 40 * 30; ++i)
        largest = std::max (largest, (int) out.pixels[i]);
    EXPECT_EQ (largest, 255);
    EXPECT_EQ (out.pixels[15 * 40 + 20], 255);
    EXPECT_EQ (out.pixels[0], 0);
}

TEST (ColourMasks, LuminanceGlowLightsOnlyAroundTheBrightParts)
{
    SxImageRgbaBytes image (60, 20);
    image.fill (sxpixel::makeWord (255, 20, 20, 20));
    FloatBox bright { 25.0f, 5.0f, 34.0f, 14.0f };
    image.fillRect (bright, sxpixel::makeWord (255, 250, 250, 250));
    // The glow below is drawn in place, so the untouched picture has to be copied first.
    SxImageRgbaBytes original (image);
    luminanceGlow (image, image, sxpixel::makeWord (255, 255, 0, 0), 0.1f, 4.0f, 1.0f);
    // Next to the bright square the dark ground turns red; far from it nothing changes.
    const juce::uint32 near = image.getPixel (23, 10);
    // Column 23 is two columns left of the bright box. Red must rise there, while green may fall
    // but not rise, as the glow colour has none.
    EXPECT_GT (sxpixel::byteOf (near, 1), 20);
    EXPECT_LE (sxpixel::byteOf (near, 2), 20);
    EXPECT_EQ (image.getPixel (2, 10), original.getPixel (2, 10));
    EXPECT_EQ (image.getPixel (58, 2), original.getPixel (58, 2));

    SxImageRgbaBytes zero (original);
    // A last argument of 0 must leave the picture exactly as it was, also in place.
    luminanceGlow (zero, zero, sxpixel::makeWord (255, 255, 0, 0), 0.1f, 4.0f, 0.0f);
    EXPECT_TRUE (zero.hasSamePixels (original));
}
