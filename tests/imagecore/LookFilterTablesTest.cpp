// The looks' hot filters work through tables; these check them against the per-pixel definitions
// on random images, so a table that drifts from the definition shows up at once.
#include "imagecore/SxImage.h"
#include "imagecore/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>

namespace
{
juce::uint32 tintReference (juce::uint32 p, juce::uint32 colour, float amount)
{
    const float l = (float) (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 765.0f;
    juce::uint32 tone;
    float t;
    if (l <= 0.5f)
    {
        tone = 0x000000ffu;
        t = 2.0f * l;
    }
    else
    {
        tone = 0xffffffffu;
        t = (float) (1.0 - 2.0 * (double) (l - 0.5f));
    }
    lerpColour (tone, colour, t);
    tone = (tone & 0xffffff00u) | (p & 0xffu);
    juce::uint32 out = p;
    lerpColour (out, tone, amount);
    return (out & 0xffffff00u) | (p & 0xffu);
}
}

TEST (LookFilterTables, TintByLuminanceEqualsThePerPixelDefinition)
{
    std::mt19937 random (5);
    SxImageRgbaBytes image (97, 41);
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = random();
    for (float amount : { 0.0f, 0.125f, 0.4837f, 1.0f })
    {
        const juce::uint32 colour = random();
        std::unique_ptr<SxImageRgbaBytes> tinted (image.clone());
        tinted->tintByLuminance (colour, amount, nullptr);
        for (int i = 0; i < image.width * image.height; ++i)
            ASSERT_EQ (tinted->pixels[i], tintReference (image.pixels[i], colour, amount)) << i << " " << amount;
    }
}

TEST (LookFilterTables, BilinearMaskStretchEqualsSamplingEveryPixel)
{
    std::mt19937 random (9);
    SxImageAlphaByte source (203, 137);
    for (int i = 0; i < source.width * source.height; ++i)
        source.pixels[i] = (juce::uint8) random();
    for (auto [w, h] : { std::pair<int, int> { 61, 45 }, { 500, 311 }, { 203, 300 } })
    {
        SxImageAlphaByte out (w, h);
        FloatBox from (0.0f, 0.0f, (float) source.width, (float) source.height);
        FloatBox to (0.0f, 0.0f, (float) w, (float) h);
        out.resampleFrom (source, from, to, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                juce::uint8 expected = 0;
                source.sample (expected, (float) x * (float) source.width / (float) w,
                               (float) y * (float) source.height / (float) h, 1);
                ASSERT_EQ (out.getLinePointer (y)[x], expected) << x << "," << y;
            }
    }
}

TEST (LookFilterTables, BleachEqualsThePerPixelDefinition)
{
    auto overlay = [] (int g, int c) { return (float) c / 255.0f < 0.5f ? std::min (255, (g * c) / 128)
                                                                         : std::max (0, 255 - ((255 - g) * (255 - c)) / 128); };
    std::mt19937 random (13);
    SxImageRgbaBytes image (53, 29);
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = random();
    for (float t : { 0.0f, 0.35f, 0.6234f, 1.0f })
    {
        std::unique_ptr<SxImageRgbaBytes> out (image.clone());
        out->bleach (image, *out, t);
        for (int i = 0; i < image.width * image.height; ++i)
        {
            const juce::uint32 p = image.pixels[i];
            const int g = (int) ((float) (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 3.0f);
            const int o = overlay (g, sxpixel::byteOf (p, 1)) + overlay (g, sxpixel::byteOf (p, 2)) + overlay (g, sxpixel::byteOf (p, 3));
            const float v = (float) (int) ((float) o / 3.0f);
            const float keep = 1.0f - t, take = 1.0f - (1.0f - t);
            auto ch = [&] (int c) { return sxpixel::truncToByte ((float) c * keep + v * take); };
            const int a = sxpixel::alphaOf (p);
            const juce::uint32 expected = sxpixel::makeWord (sxpixel::truncToByte ((float) a * keep + (float) a * take),
                                                             ch (sxpixel::byteOf (p, 1)), ch (sxpixel::byteOf (p, 2)),
                                                             ch (sxpixel::byteOf (p, 3)));
            ASSERT_EQ (out->pixels[i], expected) << i << " " << t;
        }
    }
    // A smaller grey source reads as 0 outside.
    SxImageRgbaBytes small (10, 10), target (53, 29);
    target.bleach (image, small, 1.0f);
    EXPECT_EQ (sxpixel::alphaOf (target.getPixel (20, 20)), sxpixel::alphaOf (image.getPixel (20, 20)));
}

TEST (LookFilterTables, TwoColourToneEqualsThePerPixelDefinition)
{
    std::mt19937 random (17);
    SxImageRgbaBytes image (61, 23);
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = random();
    for (float amount : { 0.125f, 0.5391f, 1.0f })
    {
        const juce::uint32 dark = random(), light = random();
        std::unique_ptr<SxImageRgbaBytes> out (image.clone());
        out->twoColourTone (dark, amount, light);
        for (int i = 0; i < image.width * image.height; ++i)
        {
            const juce::uint32 p = image.pixels[i];
            const float l = (float) (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 765.0f;
            juce::uint32 tone = l < 0.5f ? 0x000000ffu : 0xffffffffu;
            lerpColour (tone, l < 0.5f ? dark : light, l < 0.5f ? 2.0f * l : 1.0f - 2.0f * (l - 0.5f));
            tone = (tone & ~0xffu) | (p & 0xffu);
            juce::uint32 expected = p;
            lerpColour (expected, tone, amount);
            ASSERT_EQ (out->pixels[i], expected) << i;
        }
    }
}
