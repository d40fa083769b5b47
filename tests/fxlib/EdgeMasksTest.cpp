// Edge and sketch masks: Sobel on constant pictures, a vertical step and the border, alpha left
// alone; thresholds at both offset ends; divide-by-blur of constant masks; the fade; and the
// edge-sketch mask of a drawn picture (lines bright, flat areas dark, the invert flag immaterial,
// dark areas added).
#include "fxlib/sketch/EdgeMasks.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

namespace
{
SxImageAlphaByte edgeStepMask (int w, int h, int stepAt)
{
    SxImageAlphaByte m (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.getLinePointer (y)[x] = (juce::uint8) (x >= stepAt ? 255 : 0);
    return m;
}

// White paper with a black square (20..60) and a broad black diagonal stroke, broad enough to
// survive the median that comes first.
SxImageAlphaByte edgeDrawing (int size)
{
    SxImageAlphaByte m (size, size);
    std::memset (m.pixels, 255, (size_t) (size * size));
    FloatBox square (20.0f, 20.0f, 60.0f, 60.0f);
    m.fillRect (square, 0);
    m.drawSmoothLine (SxPoint (70.0f, 10.0f), SxPoint ((float) size - 10.0f, (float) size - 40.0f), 0, 12.0f);
    return m;
}

// The largest byte within r pixels of (x, y): lines are bright somewhere across their edge.
int edgeBrightestNear (const SxImageAlphaByte& m, int x, int y, int r)
{
    int best = 0;
    for (int v = std::max (0, y - r); v <= std::min (m.height - 1, y + r); ++v)
        for (int u = std::max (0, x - r); u <= std::min (m.width - 1, x + r); ++u)
            best = std::max (best, (int) m.getLinePointer (v)[u]);
    return best;
}
} // namespace

TEST (EdgeMasks, SobelOfAConstantPictureIsZero)
{
    SxImageAlphaByte mask (12, 9);
    std::memset (mask.pixels, 173, 12 * 9);
    sobelEdgesAlpha (mask, mask);
    for (int i = 0; i < 12 * 9; ++i)
        ASSERT_EQ (mask.pixels[i], 0) << i;
}

TEST (EdgeMasks, SobelOfAVerticalStepIsFullBesideTheStepAndZeroOnTheBorder)
{
    const auto step = edgeStepMask (10, 7, 5);
    for (bool inPlace : { false, true })
    {
        SxImageAlphaByte out (step);
        if (inPlace)
            sobelEdgesAlpha (out, out);
        else
            sobelEdgesAlpha (step, out);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const bool border = x == 0 || y == 0 || x == 9 || y == 6;
                const int want = ! border && (x == 4 || x == 5) ? 255 : 0;
                ASSERT_EQ (out.getLinePointer (y)[x], want) << x << "," << y << (inPlace ? " in place" : "");
            }
    }
}

TEST (EdgeMasks, ColourSobelWorksPerChannelAndLeavesAlpha)
{
    SxImageRgbaBytes picture (8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel (sxpixel::makeWord (x * 30 + y, x >= 4 ? 100 : 0, 50, 0), x, y);
    SxImageRgbaBytes out (8, 6);
    out.fill (sxpixel::makeWord (77, 1, 2, 3));
    sobelEdges (picture, out);
    SxImageRgbaBytes same (picture);
    sobelEdges (same, same);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 7 || y == 5;
            const int red = ! border && (x == 3 || x == 4) ? 255 : 0; // 4 * 100 clamped
            EXPECT_EQ (out.getPixel (x, y), sxpixel::makeWord (77, red, 0, 0)) << x << "," << y;
            EXPECT_EQ (same.getPixel (x, y), sxpixel::makeWord (x * 30 + y, red, 0, 0)) << x << "," << y;
        }
}

TEST (EdgeMasks, AdaptiveThresholdAtBothOffsetEnds)
{
    // Flat 100 with a pixel 5 darker and one 20 darker, far apart: the local mean stays close to 100.
    SxImageAlphaByte mask (41, 41);
    std::memset (mask.pixels, 100, 41 * 41);
    mask.getLinePointer (10)[10] = 95;
    mask.getLinePointer (30)[30] = 80;
    struct Case
    {
        float offset;
        int at95, at80;
    };
    // Offset 1: darker than the mean at all is enough. Offset 0: more than 12.75 darker is needed.
    for (const Case& c : { Case { 1.0f, 0, 0 }, Case { 0.0f, 255, 0 }, Case { 7.0f, 0, 0 }, Case { -3.0f, 255, 0 } })
    {
        SxImageAlphaByte out (41, 41);
        adaptiveThresholdAlpha (mask, out, 6.0f, c.offset);
        EXPECT_EQ (out.getLinePointer (10)[10], c.at95) << c.offset;
        EXPECT_EQ (out.getLinePointer (30)[30], c.at80) << c.offset;
        EXPECT_EQ (out.getLinePointer (20)[3], 255) << c.offset;

        SxImageRgbaBytes picture (41, 41);
        for (int i = 0; i < 41 * 41; ++i)
            picture.pixels[i] = sxpixel::makeWord (i % 256, mask.pixels[i], mask.pixels[i], mask.pixels[i]);
        SxImageRgbaBytes grey (41, 41);
        adaptiveThreshold (picture, grey, 6.0f, c.offset);
        EXPECT_EQ (grey.getPixel (10, 10), sxpixel::makeWord ((10 * 41 + 10) % 256, c.at95, c.at95, c.at95));
        EXPECT_EQ (grey.getPixel (30, 30), sxpixel::makeWord ((30 * 41 + 30) % 256, c.at80, c.at80, c.at80));
    }
}

TEST (EdgeMasks, DivideByBlurOfAConstantMask)
{
    struct Case
    {
        int level, value;
    };
    // A constant non-zero mask divided by its own mean is 1 (255), which the levels keep at 255;
    // a zero mean with a zero byte gives 0.
    for (const Case& c : { Case { 200, 255 }, Case { 1, 255 }, Case { 0, 0 } })
    {
        SxImageAlphaByte mask (20, 15), out (20, 15);
        std::memset (mask.pixels, c.level, 20 * 15);
        mask.divideByBlur (out, 4.0f, 1.0f);
        for (int i = 0; i < 20 * 15; ++i)
            ASSERT_EQ (out.pixels[i], c.value) << c.level;
        SxImageAlphaByte weighted (20, 15);
        mask.divideByBlurWithWeight (weighted, 4.0f, 0.3f, 9.0f, 1.0f);
        EXPECT_EQ (std::memcmp (weighted.pixels, out.pixels, 20 * 15), 0);
    }
    // Dark lines on a light ground stay dark and the ground goes white.
    SxImageAlphaByte lines (30, 30), out (30, 30);
    std::memset (lines.pixels, 200, 30 * 30);
    for (int y = 0; y < 30; ++y)
        lines.getLinePointer (y)[15] = 40;
    lines.divideByBlur (out, 3.0f, 1.0f);
    EXPECT_EQ (out.getLinePointer (10)[15], 0);
    EXPECT_EQ (out.getLinePointer (10)[2], 255);
}

TEST (EdgeMasks, FadeByScalesAndClamps)
{
    struct Case
    {
        float amount;
        int from, to;
    };
    for (const Case& c : { Case { 0.5f, 201, 100 }, Case { 0.0f, 201, 201 }, Case { 1.0f, 201, 0 },
                           Case { -1.0f, 201, 255 }, Case { 2.0f, 201, 0 } })
    {
        SxImageAlphaByte mask (5, 3);
        std::memset (mask.pixels, c.from, 15);
        mask.fadeBy (c.amount);
        for (int i = 0; i < 15; ++i)
            ASSERT_EQ (mask.pixels[i], c.to) << c.amount;
    }
}

TEST (EdgeMasks, WorkingSize)
{
    // (0, 0, 1999, 999) fitted into (0, 0, 499, 499) is 500 wide, so k = 0.25.
    EXPECT_EQ (edgemaskinternal::workingSizeFor (2000, 1000, 500), juce::Point<int> (500, 250));
    EXPECT_EQ (edgemaskinternal::workingSizeFor (100, 400, 200), juce::Point<int> (50, 200));
}

TEST (EdgeMasks, EdgeSketchOfADrawingHasBrightLinesOnDarkAndIgnoresTheInvertFlag)
{
    const int size = 160;
    const auto drawing = edgeDrawing (size);
    SxImageAlphaByte results[2] = { SxImageAlphaByte (size, size), SxImageAlphaByte (size, size) };
    for (int flag = 0; flag < 2; ++flag)
    {
        SxImageAlphaByte source (drawing);
        edgeSketchMask (source, results[flag], 1.0f, 0.0f, 0.0f, flag == 1, 1.0f);
    }
    EXPECT_EQ (std::memcmp (results[0].pixels, results[1].pixels, (size_t) (size * size)), 0);
    const auto& out = results[0];
    // On the square's edges and along the diagonal: bright. Inside the square, and away from both:
    // dark.
    EXPECT_GT (edgeBrightestNear (out, 20, 40, 3), 90);
    EXPECT_GT (edgeBrightestNear (out, 40, 60, 3), 90);
    EXPECT_GT (edgeBrightestNear (out, 110, 65, 8), 90);
    EXPECT_LT (out.getLinePointer (40)[40], 10);
    EXPECT_LT (out.getLinePointer (140)[20], 10);
    EXPECT_LT (out.getLinePointer (5)[150], 10);

    // With a dark amount, a large dark area (without edges inside) becomes a soft bright region.
    SxImageAlphaByte dark (size, size);
    std::memset (dark.pixels, 255, (size_t) (size * size));
    FloatBox square (20.0f, 20.0f, 100.0f, 100.0f);
    dark.fillRect (square, 10);
    for (const float amount : { 0.0f, 1.0f })
    {
        SxImageAlphaByte source (dark), sketch (size, size);
        edgeSketchMask (source, sketch, 1.0f, 0.0f, amount, true, 1.0f);
        if (amount > 0.0f)
            EXPECT_GT (sketch.getLinePointer (60)[60], 200);
        else
            EXPECT_LT (sketch.getLinePointer (60)[60], 10);
        EXPECT_LT (sketch.getLinePointer (140)[140], 10) << amount;
    }
}

TEST (EdgeMasks, WorkingSizeMasksKeepTheirSizeAndFindTheLines)
{
    auto drawing = edgeDrawing (240);
    edgeSketchMaskAtScale (drawing, 1.0f, 0.5f, 120.0f);
    ASSERT_EQ (drawing.width, 240);
    EXPECT_GT (edgeBrightestNear (drawing, 40, 60, 6), 100);
    EXPECT_LT (drawing.getLinePointer (80)[80], 20);
    EXPECT_LT (drawing.getLinePointer (220)[30], 20);

    const auto step = edgeStepMask (200, 100, 100);
    SxImageAlphaByte soft (200, 100);
    softEdgeMaskAtSize (step, soft, 1.0f, 50.0f);
    EXPECT_GT (soft.getLinePointer (50)[100], 100);
    EXPECT_EQ (soft.getLinePointer (50)[20], 0);
    EXPECT_EQ (soft.getLinePointer (50)[180], 0);
}
