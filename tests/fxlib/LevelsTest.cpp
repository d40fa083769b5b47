// Levels on both image kinds, automatic levels, the luminance masks and the mask threshold.
#include "fxlib/FxLevels.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
// One pixel per level, grey, with the given alpha.
SxImageRgbaBytes levelRamp (int alpha)
{
    // The pixel index equals its grey level, so a test can look up the result for level n at
    // pixels[n].
    SxImageRgbaBytes ramp (256, 1);
    for (int i = 0; i < 256; ++i)
        ramp.pixels[i] = sxpixel::makeWord (alpha, i, i, i);
    return ramp;
}

int redOfLevel (juce::uint32 w)
{
    // The ramps are grey, so one colour byte stands for all three.
    return sxpixel::byteOf (w, 1);
}
} // namespace

TEST (Levels, IdentityThresholdAndMixTables)
{
    struct Case
    {
        int black, white;
        float gamma, mix;
        int in, out;
    };
    // Equal or crossed black and white points act as a hard threshold. Otherwise the range is
    // stretched and truncated: with 50 to 150, level 100 gives 50 * 255 / 100 = 127.5, so 127.
    // Gamma 0.5 is neutral, and at gamma 0 level 64 gives 127, which fits a square root: sqrt (64
    // * 255) is about 127.7. A mix of 0.5 lands halfway between 100 and the levelled value, at
    // 113.
    const Case cases[] = {
        { 100, 100, 0.5f, 1.0f, 99, 0 },    { 100, 100, 0.5f, 1.0f, 100, 255 }, { 100, 100, 0.5f, 1.0f, 0, 0 },
        { 100, 100, 0.5f, 1.0f, 255, 255 }, { 120, 80, 0.5f, 1.0f, 79, 0 },     { 120, 80, 0.5f, 1.0f, 100, 255 },
        { 50, 150, 0.5f, 1.0f, 100, 127 },  { 50, 150, 0.5f, 1.0f, 50, 0 },     { 50, 150, 0.5f, 1.0f, 150, 255 },
        { 50, 150, 0.5f, 0.0f, 100, 100 },  { 50, 150, 0.5f, 0.5f, 100, 113 },  { 0, 255, 0.0f, 1.0f, 64, 127 },
        { 0, 255, 1.0f, 1.0f, 128, 0 },
    };
    for (const auto& c : cases)
    {
        auto ramp = levelRamp (255);
        ramp.levels (c.black, c.white, c.gamma, c.mix, nullptr);
        EXPECT_EQ (redOfLevel (ramp.pixels[c.in]), c.out)
            << c.black << " " << c.white << " " << c.gamma << " " << c.mix << " at " << c.in;
    }

    auto ramp = levelRamp (255);
    // The full range with neutral gamma must change no level, for colour pixels here and for
    // single bytes below.
    ramp.levels (0, 255, 0.5f, 1.0f, nullptr);
    EXPECT_TRUE (ramp.hasSamePixels (levelRamp (255)));
    SxImageAlphaByte grey (256, 1);
    for (int i = 0; i < 256; ++i)
        grey.pixels[i] = (juce::uint8) i;
    grey.levels (0, 255, 0.5f, 1.0f, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (grey.pixels[i], i);
}

TEST (Levels, TransparentPixelsAndZeroBytesStayAsTheyAre)
{
    auto clear = levelRamp (0);
    // The pixels keep their colours under alpha 0, so these settings would visibly move them if
    // transparent pixels were not skipped.
    clear.levels (40, 90, 0.3f, 1.0f, nullptr);
    EXPECT_TRUE (clear.hasSamePixels (levelRamp (0)));

    // Only the box changes; alpha never does.
    auto boxed = levelRamp (7);
    // Both edges are inclusive: pixels 10 to 19 change, and equal top and bottom still cover one
    // row.
    const FloatBox box { 10.0f, 0.0f, 19.0f, 0.0f };
    // Levels 10 to 19 lie below the threshold of 100, so inside the box they all become 0.
    boxed.levels (100, 100, 0.5f, 1.0f, &box);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (redOfLevel (boxed.pixels[i]), i >= 10 && i <= 19 ? 0 : i) << i;
        EXPECT_EQ (sxpixel::alphaOf (boxed.pixels[i]), 7);
    }

    SxImageAlphaByte grey (3, 1);
    grey.pixels[1] = 1;
    grey.pixels[2] = 9;
    grey.levels (-50, 5, 0.5f, 1.0f, nullptr);
    // A zero byte is skipped; the formula alone would have lifted it to 50 * 255 / 55, about 231.
    EXPECT_EQ (grey.pixels[0], 0);
    EXPECT_EQ (grey.pixels[1], 236); // (1 + 50) / (55 / 255)
    // (9 + 50) * 255 / 55 is about 273, so the result is clamped.
    EXPECT_EQ (grey.pixels[2], 255);
}

TEST (Levels, AutoLevelsLeavesAFullRangeRampNearlyAsItIs)
{
    // An opaque ramp over every level, as wide as a photograph.
    SxImageRgbaBytes ramp (1024, 64);
    // Each level fills four columns of 64 rows, so the histogram is flat and automatic levels find
    // little to stretch.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 1024; ++x)
            ramp.setPixel (sxpixel::makeWord (255, x / 4, x / 4, x / 4), x, y);
    // Levels work in place, so a copy is changed and the ramp stays intact for the
    // half-transparent case below.
    SxImageRgbaBytes levelled (ramp);
    autoLevels (levelled, 1.0f, nullptr);
    for (int x = 0; x < 1024; ++x)
        EXPECT_LE (std::abs (redOfLevel (levelled.getPixel (x, 30)) - x / 4), 3) << x;

    // A ramp over the middle half is stretched toward the ends.
    SxImageRgbaBytes narrow (1024, 64);
    // x / 8 runs from 0 to 127, so the levels span 64 to 191.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 1024; ++x)
            narrow.setPixel (sxpixel::makeWord (255, 64 + x / 8, 64 + x / 8, 64 + x / 8), x, y);
    autoLevels (narrow, 1.0f, nullptr);
    EXPECT_LE (redOfLevel (narrow.getPixel (0, 0)), 5);
    EXPECT_GE (redOfLevel (narrow.getPixel (1023, 0)), 250);

    // Transparent samples do not count: half transparent, the opaque half's histogram is the ramp's.
    SxImageRgbaBytes half (ramp);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 1024; ++x)
            half.setPixel (0, x, y);
    const auto h = lightnessHistogram (half);
    int total = 0;
    for (const int n : h)
        total += n;
    // 32 * 1024 = 32768 opaque pixels remain but the counts sum to 5000, so the histogram does not
    // count each opaque pixel once.
    EXPECT_EQ (total, 5000);
}

TEST (Levels, LumaMasksAtTheExampleBrightnesses)
{
    struct Case
    {
        bool band;
        int brightness, expected;
    };
    // Inside 125 to 175 both masks give 255. Outside, the range mask falls off linearly over 55
    // levels on either side: 200 and 100 are both 25 away, giving 255 * (1 - 25 / 55) = 139, and
    // 230 and 70 are 55 away, giving 0. The band mask falls the same way above, but drops steeply
    // below: 124 is already down to 18 and 119 is 0.
    const Case cases[] = { { false, 150, 255 }, { false, 175, 255 }, { false, 125, 255 }, { false, 200, 139 },
                           { false, 230, 0 },   { false, 255, 0 },   { false, 100, 139 }, { false, 70, 0 },
                           { true, 150, 255 },  { true, 125, 255 },  { true, 175, 255 },  { true, 174, 255 },
                           { true, 200, 139 },  { true, 230, 0 },    { true, 124, 18 },   { true, 121, 4 },
                           { true, 119, 0 } };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (1, 1);
        image.pixels[0] = sxpixel::makeWord (255, c.brightness, c.brightness, c.brightness);
        SxImageAlphaByte mask (1, 1);
        if (c.band)
            image.lumaBandMask (mask, 125, 175, 55);
        else
            image.lumaRangeMask (mask, 125, 175, 55);
        EXPECT_EQ (mask.pixels[0], c.expected) << (c.band ? "band " : "range ") << c.brightness;
    }
}

TEST (Levels, ThresholdByMask)
{
    SxImageRgbaBytes source (4, 1), out (4, 1);
    source.pixels[0] = sxpixel::makeWord (200, 0, 1, 255);
    source.pixels[1] = sxpixel::makeWord (0, 128, 127, 129);
    source.pixels[2] = sxpixel::makeWord (9, 0, 0, 0);
    source.pixels[3] = sxpixel::makeWord (255, 50, 60, 70);
    SxImageAlphaByte zero (4, 1);
    thresholdByMask (source, out, zero);
    // Each colour channel is compared on its own and must be strictly above the mask byte to
    // become 255, so 0 against 0 stays 0 while 1 rises. Alpha is copied, and a pixel with alpha 0
    // is still thresholded.
    EXPECT_EQ (out.pixels[0], sxpixel::makeWord (200, 0, 255, 255));
    EXPECT_EQ (out.pixels[1], sxpixel::makeWord (0, 255, 255, 255));
    EXPECT_EQ (out.pixels[2], sxpixel::makeWord (9, 0, 0, 0));

    SxImageAlphaByte mid (4, 1);
    for (int i = 0; i < 4; ++i)
        mid.pixels[i] = 128;
    mid.pixels[3] = 60;
    thresholdByMask (source, out, mid);
    // Against 128, the channels 128 and 127 fall to 0 and only 129 passes.
    EXPECT_EQ (out.pixels[1], sxpixel::makeWord (0, 0, 0, 255));
    EXPECT_EQ (out.pixels[3], sxpixel::makeWord (255, 0, 0, 255));

    // A mask smaller than the destination is read clamped to its last byte.
    SxImageAlphaByte one (1, 1);
    one.pixels[0] = 128;
    thresholdByMask (source, out, one);
    // Pixel 3 now meets 128 instead of 60, so its blue of 70 no longer passes.
    EXPECT_EQ (out.pixels[3], sxpixel::makeWord (255, 0, 0, 0));
}
