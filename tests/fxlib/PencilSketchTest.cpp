// The pencil sketch: the recursive Gaussian against a sampled one, the reaches of both blurs, the
// cut-offs of the ratio histograms worked out by hand, the output rule's edge cases, the flat
// pictures that follow from them, and one image as source and destination.
#include "fxlib/sketch/PencilSketch.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace pencilinternal;

TEST (PencilSketch, DericheBlurOfAnImpulseMatchesASampledGaussian)
{
    for (double sigma : { 1.5, 3.0, 8.0, 20.0 })
    {
        const int count = 401, centre = 200;
        std::vector<double> in ((size_t) count, 0.0), causal ((size_t) count), anti ((size_t) count);
        in[(size_t) centre] = 1000.0;
        DericheGaussian (sigma).run (in.data(), causal.data(), anti.data(), count);
        const double peak = 1000.0 / (sigma * std::sqrt (2.0 * juce::MathConstants<double>::pi));
        for (int i = 0; i < count; ++i)
        {
            const double x = i - centre;
            const double want = peak * std::exp (-x * x / (2.0 * sigma * sigma));
            ASSERT_NEAR (causal[(size_t) i] + anti[(size_t) i], want, 0.01 * peak) << "sigma " << sigma << " at " << x;
        }
    }
}

TEST (PencilSketch, ConstantLinesStayConstantUpToTheirEnds)
{
    // The border terms start both passes in their steady state: no dip at either end.
    const int count = 50;
    std::vector<double> in ((size_t) count, 200.0), causal ((size_t) count), anti ((size_t) count);
    DericheGaussian (4.0).run (in.data(), causal.data(), anti.data(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR (causal[(size_t) i] + anti[(size_t) i], 200.0, 0.2) << i;
}

TEST (PencilSketch, ReachesOfTheTwoBlurs)
{
    struct Case
    {
        float b;
        double fine;
    };
    // b = 1 gives the finest reach, b = 0 the widest; (1 - b) * 10 below 1 counts as 1.
    for (const Case& c : { Case { 1.0f, 2.0 }, Case { 0.0f, 11.0 }, Case { 0.95f, 2.0 }, Case { 0.5f, 6.0 } })
        EXPECT_DOUBLE_EQ (fineBlurReach (c.b), c.fine) << c.b;
    EXPECT_DOUBLE_EQ (wideBlurReach (-4.0f), 5.0);
    EXPECT_DOUBLE_EQ (wideBlurReach (0.0f), 1.0);

    // At its reach the Gaussian has fallen to 1/255 of its peak.
    for (double reach : { 2.0, 11.0 })
    {
        const double sigma = sigmaForReach (reach);
        EXPECT_NEAR (std::exp (-reach * reach / (2.0 * sigma * sigma)), 1.0 / 255.0, 1e-12) << reach;
    }
}

TEST (PencilSketch, CutOffsFromTheRatioHistograms)
{
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> fine, wide;
        double d;
        double dark, light;
    };
    const Case cases[] = {
        // Ratios 0.1 .. 0.4: the cumulative fraction passes 0.25 at bin 200 (0.5 > 0.25).
        { "dark quarter", { 20, 40, 60, 80 }, { 200, 200, 200, 200 }, 0.5, 0.55, 0.0 },
        // Ratios 0.8, 0.9, 1.0, 1.5 with d = 0.5: 1 - d < 0.75 first at bin 1000.
        { "light quantile", { 160, 180, 200, 150 }, { 200, 200, 200, 100 }, 0.5, 1.0, 0.25 },
        // d = 0: no cumulative fraction exceeds 1, so the light cut-off stays 1.
        { "d = 0", { 160, 180, 200, 150 }, { 200, 200, 200, 100 }, 0.0, 1.0, 1.0 },
        // d = 1: nothing of the light side is kept.
        { "d = 1", { 160, 180, 200, 150 }, { 200, 200, 200, 100 }, 1.0, 1.0, 0.0 },
        // A wide blur of 0 gives no ratio; ratios of 2 and more are in neither histogram.
        { "no ratios", { 5, 250 }, { 0, 100 }, 0.5, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto cut = cutOffsFromBlurs (c.fine.data(), c.wide.data(), c.fine.size(), c.d);
        EXPECT_NEAR (cut.dark, c.dark, 1e-12) << c.name;
        EXPECT_NEAR (cut.light, c.light, 1e-12) << c.name;
    }
}

TEST (PencilSketch, OutputRule)
{
    struct Case
    {
        int f, z;
        CutOffs cut;
        int value;
    };
    const Case cases[] = {
        { 2, 2, { 0.5, 0.5 }, 0 },       // wide blur below 3: black whatever the ratio
        { 250, 0, { 0.5, 0.5 }, 0 },     // no ratio at all
        { 50, 100, { 0.5, 0.5 }, 25 },   // q 0.5: halfway from 0.75 to 0.75 - Tdark, half of 50
        { 20, 100, { 0.5, 0.5 }, 0 },    // q 0.2 lies beyond 0.75 - Tdark: black
        { 60, 100, { 0.0, 0.5 }, 0 },    // no dark cut-off: dark side black
        { 75, 100, { 0.5, 0.5 }, 75 },   // q 0.75: the fine blur's own value
        { 100, 100, { 0.5, 0.0 }, 255 }, // no light cut-off: light side white
        { 100, 100, { 0.5, 1.0 }, 138 }, // q 1: a quarter of the way to white, 255 - 155 * 0.75
        { 200, 100, { 0.5, 1.0 }, 255 }, // q 2: all the way
    };
    for (const auto& c : cases)
        EXPECT_EQ (sketchValue (c.f, c.z, c.cut), c.value) << c.f << " / " << c.z;
}

TEST (PencilSketch, FlatPicturesFollowTheLightSideRule)
{
    // A flat picture has ratio 1 everywhere and no dark side: d = 1 turns it white, d = 0 moves it a
    // quarter of the way, and a picture darker than 3 becomes black.
    struct Case
    {
        int level;
        float d;
        int value;
    };
    for (const Case& c : { Case { 100, 1.0f, 255 }, Case { 100, 0.0f, 138 }, Case { 2, 1.0f, 0 } })
    {
        SxImageAlphaByte mask (40, 30);
        std::memset (mask.pixels, c.level, 40 * 30);
        pencilSketchAlpha (mask, mask, 3.0f, 0.5f, c.d);
        for (int i = 0; i < 40 * 30; ++i)
            ASSERT_EQ (mask.pixels[i], c.value) << c.level << " d " << c.d << " at " << i;
    }
}

TEST (PencilSketch, SameImageAsSourceAndDestinationAndTheThreeFormsAgree)
{
    SxImageRgbaBytes picture (64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const int v = ((x / 8 + y / 6) % 2) * 150 + (x * 3) % 60;
            picture.setPixel (sxpixel::makeWord ((x * 4) % 256, v, v, std::min (255, v + 12)), x, y);
        }
    SxImageRgbaBytes separate (64, 48);
    pencilSketch (picture, separate, 6.0f, 0.8f, 0.3f);
    SxImageRgbaBytes same (picture);
    pencilSketch (same, same, 6.0f, 0.8f, 0.3f);
    EXPECT_TRUE (same.hasSamePixels (separate));

    SxImageAlphaByte toAlpha (64, 48), lightness (64, 48);
    pencilSketchToAlpha (picture, toAlpha, 6.0f, 0.8f, 0.3f);
    for (int i = 0; i < 64 * 48; ++i)
    {
        const juce::uint32 p = picture.pixels[i], s = separate.pixels[i];
        ASSERT_EQ (sxpixel::alphaOf (s), sxpixel::alphaOf (p)) << i;
        ASSERT_EQ (sxpixel::byteOf (s, 1), toAlpha.pixels[i]) << i;
        ASSERT_EQ (sxpixel::byteOf (s, 2), toAlpha.pixels[i]) << i;
        ASSERT_EQ (sxpixel::byteOf (s, 3), toAlpha.pixels[i]) << i;
        const int r = sxpixel::byteOf (p, 1), g = sxpixel::byteOf (p, 2), b = sxpixel::byteOf (p, 3);
        lightness.pixels[i] = (juce::uint8) std::lround ((std::max ({ r, g, b }) + std::min ({ r, g, b })) / 2.0);
    }
    SxImageAlphaByte fromMask (64, 48);
    pencilSketchAlpha (lightness, fromMask, 6.0f, 0.8f, 0.3f);
    EXPECT_EQ (std::memcmp (fromMask.pixels, toAlpha.pixels, 64 * 48), 0);
    // The pattern has lines: some pixels are drawn dark, some white.
    int dark = 0, white = 0;
    for (int i = 0; i < 64 * 48; ++i)
    {
        dark += toAlpha.pixels[i] < 60;
        white += toAlpha.pixels[i] == 255;
    }
    EXPECT_GT (dark, 0);
    EXPECT_GT (white, 0);
}
