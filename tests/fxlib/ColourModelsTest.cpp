/*
 * Checks integer colour conversions and table-driven hue, lightness and saturation changes against
 * exact expected bytes. The conversion tests run lists of cases through one helper that hands a
 * copy of the colour to functions rewriting it in place. The record tests keep an order: set
 * parameters, call computeTransfers, then read the tables or map a pixel, with reset between
 * settings that must not mix. The last test holds the image and single-pixel forms of the
 * saturation change against each other.
 */
#include "fxlib/FxColourModels.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
using Triple = std::array<int, 3>;

// The colour is taken by value because fn overwrites its three arguments, and the failure messages
// still need the untouched input.
template <typename Fn>
Triple convert (Triple in, Fn fn)
{
    fn (&in[0], &in[1], &in[2]);
    return in;
}

struct TripleCase
{
    Triple in, expected;
};

// Bytes go in as alpha, red, green, blue, so index 2 of the result is green.
std::array<juce::uint8, 4> mapped (const HueSaturation& record, int r, int g, int b, int a = 255)
{
    std::array<juce::uint8, 4> p { (juce::uint8) a, (juce::uint8) r, (juce::uint8) g, (juce::uint8) b };
    record.applyToPixel (p.data());
    return p;
}
} // namespace

TEST (ColourModels, RgbToHsv)
{
    // Hue is in degrees, saturation and value run to 255. For (100, 200, 50) the spread is 150, so
    // saturation is 150 * 255 / 200 = 191.25, stored as 191, and hue is 60 * (2 - 50 / 150) = 100.
    const TripleCase cases[] = {
        { { 255, 0, 0 }, { 0, 255, 255 } },      { { 0, 0, 0 }, { 0, 0, 0 } },
        { { 255, 0, 1 }, { 0, 255, 255 } }, // hue 359.76 rounds to 360, stored as 0
        { { 0, 255, 0 }, { 120, 255, 255 } },    { { 0, 0, 255 }, { 240, 255, 255 } },
        { { 128, 64, 64 }, { 0, 128, 128 } }, // saturation 127.5 rounds up
        { { 100, 200, 50 }, { 100, 191, 200 } }, { { 77, 77, 77 }, { 0, 0, 77 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (convert (c.in, rgbToHsvInt), c.expected) << c.in[0] << "," << c.in[1] << "," << c.in[2];
}

TEST (ColourModels, HsvToRgb)
{
    // Saturation 0 takes precedence over the hue range: the value goes to all three channels even
    // for hue 400 or -10. Hue 360 is still accepted as red.
    const TripleCase cases[] = {
        { { 0, 255, 255 }, { 255, 0, 0 } },       { { 360, 255, 255 }, { 255, 0, 0 } },
        { { 120, 255, 255 }, { 0, 255, 0 } },     { { 100, 191, 200 }, { 100, 200, 50 } },
        { { 400, 255, 255 }, { 400, 255, 255 } }, // outside the circle: nothing written
        { { -10, 255, 255 }, { -10, 255, 255 } }, { { 400, 0, 77 }, { 77, 77, 77 } },
        { { -10, 0, 9 }, { 9, 9, 9 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (convert (c.in, hsvToRgbInt), c.expected) << c.in[0] << "," << c.in[1] << "," << c.in[2];
}

TEST (ColourModels, RgbToHlsAndBack)
{
    // Outputs are hue, saturation, lightness in that order.
    const TripleCase toHls[] = {
        { { 255, 0, 0 }, { 0, 255, 128 } },   { { 90, 90, 90 }, { 0, 0, 90 } },
        { { 0, 0, 255 }, { 240, 255, 128 } }, { { 255, 255, 254 }, { 60, 128, 255 } }, // 511 in the divisor
        { { 255, 0, 1 }, { 360, 255, 128 } }, { { 100, 50, 200 }, { 260, 153, 125 } },
    };
    // (255, 255, 254) has spread 1 and sum 509, so saturation is 255 / (511 - 509) = 127.5,
    // rounded to 128. A hue that rounds to 360 stays 360 here, where rgbToHsvInt stores 0.
    for (const auto& c : toHls)
        EXPECT_EQ (convert (c.in, rgbToHlsInt), c.expected) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    // The way back is not exact at lightness 128: the top channel reaches 255 and the bottom one
    // is 2 * 128 - 255 = 1, so pure red returns as (255, 1, 1).
    const TripleCase toRgb[] = {
        { { 0, 255, 128 }, { 255, 1, 1 } },     { { 360, 255, 128 }, { 255, 1, 1 } },
        { { 240, 255, 128 }, { 1, 1, 255 } },   { { 260, 153, 125 }, { 100, 50, 200 } },
        { { 100, 128, 100 }, { 83, 150, 50 } }, { { 33, 0, 60 }, { 60, 60, 60 } },
    };
    for (const auto& c : toRgb)
        EXPECT_EQ (convert (c.in, hlsToRgbInt), c.expected) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    const TripleCase to255[] = {
        { { 255, 0, 0 }, { 0, 255, 128 } },
        { { 255, 0, 1 }, { 255, 255, 128 } }, // just under the full circle
        { { 255, 128, 0 }, { 21, 255, 128 } },
        { { 255, 0, 37 }, { 249, 255, 128 } },
    };
    for (const auto& c : to255)
        EXPECT_EQ (convert (c.in, rgbToHls255), c.expected) << c.in[0] << "," << c.in[1] << "," << c.in[2];
}

TEST (ColourModels, LightnessAndCmyk)
{
    EXPECT_EQ (hslLightness (0, 0, 255), 128);
    EXPECT_EQ (hslLightness (0, 0, 0), 0);
    EXPECT_EQ (hslLightness (10, 200, 30), 105);
    EXPECT_EQ (hslLightness (1, 2, 3), 2);

    struct Case
    {
        Triple rgb;
        int pullout;
        Triple cmy;
        int k;
    };
    // The complement of (10, 20, 30) is (245, 235, 225), and its smallest part, 225, bounds the
    // black. At pullout 50 black is 112, and the first ink is (245 - 112) * 256 / (256 - 112) =
    // 236.4, cut to 236.
    const Case cases[] = {
        { { 10, 20, 30 }, 0, { 245, 235, 225 }, 0 },
        { { 10, 20, 30 }, 100, { 165, 82, 0 }, 225 },
        { { 10, 20, 30 }, 150, { 165, 82, 0 }, 225 }, // above 100 acts as 100
        { { 10, 20, 30 }, 50, { 236, 218, 200 }, 112 },
        { { 10, 20, 30 }, -5, { 245, 235, 225 }, 0 }, // below 0 acts as 0
    };
    for (const auto& c : cases)
    {
        Triple v = c.rgb;
        int k = c.pullout;
        // k carries the pullout percentage in and the black out, so it is loaded afresh for each
        // case.
        rgbToCmykInt (&v[0], &v[1], &v[2], &k);
        EXPECT_EQ (v, c.cmy) << "pullout " << c.pullout;
        EXPECT_EQ (k, c.k) << "pullout " << c.pullout;
    }
    Triple cmy { 165, 82, 0 };
    const int k = 225;
    // Truncation on the way back costs a step: 165 * 31 / 256 gives 19, plus 225 is 244, and 255 -
    // 244 = 11 instead of 10.
    cmykToRgbInt (&cmy[0], &cmy[1], &cmy[2], &k);
    EXPECT_EQ (cmy, (Triple { 11, 21, 30 }));
    Triple plain { 245, 235, 225 };
    const int none = 0;
    cmykToRgbInt (&plain[0], &plain[1], &plain[2], &none);
    EXPECT_EQ (plain, (Triple { 10, 20, 30 }));
}

TEST (HueSaturation, ZeroParametersGiveIdentityTables)
{
    auto record = std::make_unique<HueSaturation>();
    // A leftover shift gives reset something to clear; without it the identity check could pass
    // even if reset did nothing.
    record->hue[2] = 50.0;
    record->reset();
    record->computeTransfers();
    for (int r = 0; r < 6; ++r)
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (record->hueTransfer[r][i], i) << r;
            ASSERT_EQ (record->lightnessTransfer[r][i], i) << r;
            ASSERT_EQ (record->saturationTransfer[r][i], i) << r;
        }
}

TEST (HueSaturation, RangesShiftsAndOverlap)
{
    auto record = std::make_unique<HueSaturation>();
    // 120 degrees for every range: d = 85, red becomes green.
    record->hue[0] = 120.0;
    record->computeTransfers();
    EXPECT_EQ (mapped (*record, 255, 0, 0, 77), (std::array<juce::uint8, 4> { 77, 1, 255, 1 }));

    // Only the red range shifts: hue 255 (overlap 0) and the seventh range (249) count as red,
    // yellow (hue 42) is left alone apart from the round trip.
    record->reset();
    record->hue[1] = 120.0;
    record->computeTransfers();
    EXPECT_EQ (mapped (*record, 255, 0, 1), (std::array<juce::uint8, 4> { 255, 1, 255, 1 }));
    EXPECT_EQ (mapped (*record, 255, 0, 37)[2], 255);
    EXPECT_EQ (mapped (*record, 255, 255, 0), (std::array<juce::uint8, 4> { 255, 252, 255, 1 }));

    // Overlap 50 % (10.5 steps): hue 21 lies halfway between red (shifted by 42) and yellow.
    record->reset();
    record->hue[1] = 60.0;
    record->overlap = 50.0;
    record->computeTransfers();
    // Half of 42 is 21, so hue 21 ends at 42, the same not quite full yellow with green 252 as
    // above.
    EXPECT_EQ (mapped (*record, 255, 128, 0), (std::array<juce::uint8, 4> { 255, 255, 252, 1 }));

    // Lightness +100 % and -100 % in every range.
    record->reset();
    record->lightness[0] = 100.0;
    record->computeTransfers();
    EXPECT_EQ (record->lightnessTransfer[3][0], 127);
    EXPECT_EQ (record->lightnessTransfer[3][255], 255);
    record->lightness[0] = -100.0;
    record->computeTransfers();
    EXPECT_EQ (record->lightnessTransfer[0][200], 200 * 128 / 255);
}

TEST (HueSaturation, SaturationMinusOneGivesGreyKeepingAlpha)
{
    SxImageRgbaBytes source (7, 5);
    for (int i = 0; i < 35; ++i)
        source.pixels[i] = sxpixel::makeWord (i * 7, (i * 37) & 255, (i * 91) & 255, (i * 53) & 255);
    SxImageRgbaBytes grey (7, 5);
    adjustSaturation (source, grey, -1.0f);
    for (int i = 0; i < 35; ++i)
    {
        const juce::uint32 p = grey.pixels[i];
        EXPECT_EQ (sxpixel::byteOf (p, 0), i * 7);
        EXPECT_EQ (sxpixel::byteOf (p, 1), sxpixel::byteOf (p, 2)) << i;
        EXPECT_EQ (sxpixel::byteOf (p, 2), sxpixel::byteOf (p, 3)) << i;
    }

    // Amount 0 leaves a grey pixel exactly as it was.
    SxImageRgbaBytes greyIn (1, 1), greyOut (1, 1);
    greyIn.pixels[0] = sxpixel::makeWord (200, 77, 77, 77);
    adjustSaturation (greyIn, greyOut, 0.0f);
    EXPECT_EQ (greyOut.pixels[0], greyIn.pixels[0]);

    // The single-pixel form gives the image form's bytes, on any thread, whatever amount the
    // other thread's cache holds.
    for (int i = 0; i < 35; ++i)
    {
        juce::uint8 bytes[4];
        std::memcpy (bytes, &source.pixels[i], 4);
        std::thread other (
            [&]
            {
                juce::uint8 scratch[4] = { 255, 10, 200, 30 };
                adjustPixelSaturation (scratch, 0.7f);
            });
        // Runs while the other thread may be working with 0.7, so state shared between them could
        // show up as wrong bytes. The join must come before the thread object leaves scope, as
        // destroying a joinable one ends the program.
        adjustPixelSaturation (bytes, -1.0f);
        other.join();
        juce::uint32 word;
        std::memcpy (&word, bytes, 4);
        EXPECT_EQ (word, grey.pixels[i]) << i;
    }
}
