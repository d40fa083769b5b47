#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <array>
#include <memory>

namespace
{
using Bytes = std::array<juce::uint8, 4>; // alpha, red, green, blue

Bytes blended (Bytes pixel, juce::uint32 colour, float coverage)
{
    blendColorOverPixel (pixel.data(), colour, coverage);
    return pixel;
}
} // namespace

TEST (BlendColorOverPixel, CoverageCases)
{
    const juce::uint32 red = sxpixel::makeWord (255, 255, 0, 0);
    const Bytes blue { 255, 0, 0, 255 };
    const Bytes clear { 0, 0, 0, 0 };
    struct Case
    {
        const char* name;
        Bytes pixel;
        juce::uint32 colour;
        float coverage;
        Bytes expected;
    };
    const Case cases[] = {
        { "coverage 0 leaves", blue, red, 0.0f, blue },
        { "transparent colour leaves", blue, sxpixel::makeWord (0, 255, 0, 0), 1.0f, blue },
        { "coverage 1 replaces", blue, red, 1.0f, { 255, 255, 0, 0 } },
        // b = 127, k = 128: red 255 * 127 / 255, blue 255 * 128 / 255.
        { "half red over blue", blue, red, 0.5f, { 255, 127, 0, 128 } },
        // Over transparent black the colour comes back with alpha b, its channels
        // trunc(c * b * float(1 / b)): exact for b = 127, one lower for b = 41.
        { "half red over transparent", clear, red, 0.5f, { 127, 255, 0, 0 } },
        { "faint red over transparent", clear, red, 0.163f, { 41, 254, 0, 0 } },
        { "full red over transparent", clear, red, 1.0f, { 255, 255, 0, 0 } },
        // A half-transparent colour at full coverage: b = 128, k = round(127 * 255 / 255) = 127.
        { "half alpha green over blue", blue, sxpixel::makeWord (128, 0, 255, 0), 1.0f, { 255, 0, 128, 127 } },
        // Over a half-transparent pixel: k = round(127 * 100 / 255) = 50, alpha 178.
        { "half alpha green over faint blue",
          { 100, 0, 0, 255 },
          sxpixel::makeWord (128, 0, 255, 0),
          1.0f,
          { 178, 0, 183, 71 } },
        // Below one step of alpha: nothing.
        { "tiny coverage", blue, red, 0.003f, blue },
    };
    for (const auto& c : cases)
        EXPECT_EQ (blended (c.pixel, c.colour, c.coverage), c.expected) << c.name;
}

TEST (CopyAlphaFrom, TakesSizeAndAlphaRowByRow)
{
    SxImageRgbaBytes source (3, 2);
    for (int i = 0; i < 6; ++i)
        source.pixels[i] = sxpixel::makeWord (10 * (i + 1), 200, 100, 50);
    SxImageAlphaByte mask (7, 9);
    mask.copyAlphaFrom (source);
    ASSERT_EQ (mask.width, 3);
    ASSERT_EQ (mask.height, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (mask.pixels[i], 10 * (i + 1)) << i;
}

TEST (FillTiledTexture, RepeatsTheTextureAtScaleOne)
{
    SxImageAlphaByte texture (5, 3);
    for (int i = 0; i < 15; ++i)
        texture.pixels[i] = (juce::uint8) (i * 17);
    SxImageAlphaByte out (12, 7);
    const float origin[2] = { 0.0f, 0.0f };
    fillTiledTexture (out, texture, 1.0f, origin);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (out.pixels[y * 12 + x], texture.pixels[(y % 3) * 5 + x % 5]) << x << ", " << y;

    // A shifted origin shifts the pattern.
    const float shifted[2] = { 2.0f, 1.0f };
    fillTiledTexture (out, texture, 1.0f, shifted);
    EXPECT_EQ (out.pixels[0], texture.pixels[1 * 5 + 2]);

    // Shrunk below half: every byte comes from the small copy, which repeats with its own period.
    SxImageAlphaByte big (40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            big.pixels[y * 40 + x] = (juce::uint8) (x < 20 ? 0 : 255);
    SxImageAlphaByte tiled (30, 4);
    fillTiledTexture (tiled, big, 0.25f, origin);
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ (tiled.pixels[x], tiled.pixels[x % 10]) << x;
    EXPECT_LT (tiled.pixels[1], 128);
    EXPECT_GT (tiled.pixels[8], 128);
}
