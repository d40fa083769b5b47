// The four-level blend of images steered by a mask.
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

namespace
{
juce::uint32 fourWayRgb (int r, int g, int b)
{
    return sxpixel::makeWord (255, r, g, b);
}

int largestChannelDifference (juce::uint32 a, juce::uint32 b)
{
    int d = 0;
    for (int c = 0; c < 4; ++c)
        d = std::max (d, std::abs (sxpixel::byteOf (a, c) - sxpixel::byteOf (b, c)));
    return d;
}
} // namespace

TEST (MaskBlends, FourByMaskFollowsTheMaskLevels)
{
    const juce::uint32 base = fourWayRgb (10, 20, 30), low = fourWayRgb (200, 0, 0), middle = fourWayRgb (0, 200, 0),
                       high = fourWayRgb (0, 0, 200);
    struct Case
    {
        int mask;
        juce::uint32 near;
        int within;
    };
    const Case cases[] = {
        { 0, base, 0 },     // this image kept
        { 64, low, 1 },     // x = 0.251: all but a trace of low
        { 128, middle, 1 }, // x = 0.502: all but a trace of middle
        { 255, high, 0 },   // high over middle at full coverage
        { 63, low, 5 },     // x just below 0.25: low over this image, nearly full
        { 191, middle, 200 },
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (2, 1), highs (2, 1), middles (2, 1), lows (2, 1);
        image.fill (base);
        highs.fill (high);
        middles.fill (middle);
        lows.fill (low);
        SxImageAlphaByte mask (2, 1);
        mask.pixels[0] = mask.pixels[1] = (juce::uint8) c.mask;
        image.blendFourByMask (highs, middles, lows, mask);
        EXPECT_LE (largestChannelDifference (image.pixels[1], c.near), c.within) << "mask " << c.mask;
    }
    // Mask 191 (x = 0.749) is half way from middle to high.
    SxImageRgbaBytes image (1, 1), highs (1, 1), middles (1, 1), lows (1, 1);
    highs.fill (high);
    middles.fill (middle);
    lows.fill (low);
    SxImageAlphaByte mask (1, 1);
    mask.pixels[0] = 191;
    image.blendFourByMask (highs, middles, lows, mask);
    EXPECT_NEAR (sxpixel::byteOf (image.pixels[0], 2), 100, 2);
    EXPECT_NEAR (sxpixel::byteOf (image.pixels[0], 3), 100, 2);
}
