/*
 * Checks the shadows that SxShading throws from a shape onto the picture around it. The tests
 * build a block on a transparent picture and a light with known settings, render, and compare with
 * a copy taken before. Some rebuild the expected shadow or render it a second way; others check
 * rules, such as that opaque pixels of the shape stay as they were and that writing stays inside
 * an area. projectedShadowBounds() predicts the touched box without a picture, so it is held
 * against what a render really changes.
 */
#include "fxlib/blur/FxBoxBlurs.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

namespace projectedshadowstest
{
const juce::uint32 dropBlack = sxpixel::makeWord (255, 0, 0, 0);

// An opaque block of random colours on a transparent picture, with a soft left edge (alpha 128).
std::unique_ptr<SxImageRgbaBytes> floatingBlock (int width, int height, int left, int top, int right, int bottom,
                                                 int seed)
{
    juce::Random random (seed);
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    // Right and bottom are part of the block. The low byte of a word is alpha: the mask keeps
    // three random colour bytes and the last term sets alpha to 128 in the left column and 255
    // elsewhere.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            picture->setPixel (((juce::uint32) random.nextInt() & 0xffffff00u) | (x == left ? 128u : 255u), x, y);
    return picture;
}

// One light throwing straight along +x with t = 10 (the cap: elevation 1 with the upper
// modifier at 0), an opaque dropBlack shadow at the given strength.
SxShading throwingLight (float shadowHeight, float shadowRadius, float strength)
{
    SxShading shading;
    // A new SxShading already holds one light, so it is changed in place. Tests that need a second
    // one add a copy of it.
    SxLight& light = *shading.lights[0];
    light.azimuth = 0.0f;
    light.elevation = 1.0f;
    light.lightElevationUpperModifier = 0.0f;
    light.shadowHeight = shadowHeight;
    light.shadowRadius = shadowRadius;
    light.shadowColor = dropBlack;
    light.shadowStrength = strength;
    return shading;
}

FloatPlane dropHeights (int width, int height, int seed, float top)
{
    juce::Random random (seed);
    FloatPlane plane (width, height);
    for (int i = 0; i < width * height; ++i)
        plane.data[i] = random.nextFloat() * top;
    return plane;
}
} // namespace projectedshadowstest

using namespace projectedshadowstest;

TEST (ProjectedShadows, FlatShapeThrowsItselfMovedAwayFromTheLightAndBlurred)
{
    // t * scale * shadowHeight = 10 * 1 * 0.5: the shape falls 5 pixels towards -x.
    const int W = 60, H = 40;
    auto picture = floatingBlock (W, H, 20, 10, 34, 25, 1);
    const SxImageRgbaBytes before (*picture);
    const FloatPlane flat (W, H);
    const auto shading = throwingLight (0.5f, 10.0f, 0.8f);
    shading.renderProjectedShadows (*picture, nullptr, flat, nullptr, 1.0f, 1.0f, false);

    // Builds the fallen shape by hand: each pixel takes the alpha found 5 columns to its right, so
    // a block over columns 20 to 34 lands on 15 to 29. The loop stops 5 columns early to stay
    // inside the row.
    SxImageAlphaByte moved (W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x + 5 < W; ++x)
            moved.getLinePointer (y)[x] = (juce::uint8) sxpixel::alphaOf (before.getPixel (x + 5, y));
    SxImageAlphaByte blurred (W, H);
    // The blur grows with the shadow radius but never falls below 3 at scale 1: 10 * 0.85 + 3 =
    // 11.5.
    blurAlpha (moved, blurred, (10.0f * 0.85f + 3.0f) * 1.0f);
    // The strength becomes a whole number out of 255, here 204, so a blurred alpha of 255 gives a
    // shadow of alpha 204.
    const int a = (int) (0.8f * 255.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const juce::uint32 p = before.getPixel (x, y);
            if (sxpixel::alphaOf (p) == 255)
            {
                ASSERT_EQ (picture->getPixel (x, y), p) << "opaque shape pixel changed at " << x << "," << y;
                continue;
            }
            // The shadow lies beneath the shape: it is made first, with black as its colour, and
            // the old pixel is then laid over it. On clear ground the shadow remains, and the soft
            // left edge lets part of it through.
            juce::uint32 expected =
                (dropBlack & 0xffffff00u) | (juce::uint32) sxpixel::round255 (blurred.getLinePointer (y)[x] * a);
            blendColourOver (expected, p);
            ASSERT_EQ (picture->getPixel (x, y), expected) << x << "," << y;
        }
}

TEST (ProjectedShadows, SupersampledShadowsKeepOpaqueShapePixels)
{
    auto picture = floatingBlock (50, 40, 10, 8, 30, 28, 2);
    const SxImageRgbaBytes before (*picture);
    const auto heights = dropHeights (50, 40, 3, 1.0f);
    const auto shading = throwingLight (0.3f, 0.5f, 1.0f); // blur 3.4: supersampled
    shading.renderImageShadows (*picture, heights, nullptr, 1.0f, 0.2f);
    int shaded = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
        {
            if (sxpixel::alphaOf (before.getPixel (x, y)) == 255)
            {
                ASSERT_EQ (picture->getPixel (x, y), before.getPixel (x, y)) << x << "," << y;
            }
            shaded += picture->getPixel (x, y) != before.getPixel (x, y) ? 1 : 0;
        }
    // Makes sure that a shadow was drawn at all, since an untouched picture would meet the check
    // in the loop.
    EXPECT_GT (shaded, 0);
}

TEST (ProjectedShadows, OneLightDirectlyMatchesTwoLightsWithTheSecondAtStrengthZero)
{
    for (const bool withMask : { false, true })
    {
        SCOPED_TRACE (withMask);
        auto direct = floatingBlock (64, 48, 16, 12, 40, 33, 4);
        // Copied before anything is rendered, so both ways start from the same pixels.
        SxImageRgbaBytes accumulated (*direct);
        SxImageAlphaByte shape (64, 48);
        // The mask differs from the block on purpose: it covers columns 18 to 43 against 16 to 40,
        // and is partly transparent left of column 24. Using the picture's alpha in its place
        // would show.
        for (int y = 14; y < 30; ++y)
            for (int x = 18; x < 44; ++x)
                shape.getLinePointer (y)[x] = (juce::uint8) (x < 24 ? 120 : 255);
        const auto heights = dropHeights (64, 48, 5, 2.0f);
        auto one = throwingLight (0.4f, 1.0f, 0.7f);
        one.lights[0]->azimuth = 0.3f;
        one.lights[0]->elevation = 0.4f;
        one.lights[0]->lightElevationUpperModifier = 1.0f;
        auto two = one;
        // A light of strength 0 adds no shadow but makes the list two long, so both calls describe
        // the same scene with a different number of lights.
        two.addLight (*one.lights[0]).shadowStrength = 0.0f;
        SxImageAlphaByte* mask = withMask ? &shape : nullptr;
        const SxImageRgbaBytes before (*direct);
        one.renderProjectedShadows (*direct, mask, heights, nullptr, 1.0f, 0.5f, true);
        two.renderProjectedShadows (accumulated, mask, heights, nullptr, 1.0f, 0.5f, true);
        ASSERT_FALSE (direct->hasSamePixels (before));
        // The two ways may round differently, so each channel may be off by 1 but not more.
        for (int i = 0; i < 64 * 48; ++i)
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_LE (
                    std::abs (sxpixel::byteOf (direct->pixels[i], ch) - sxpixel::byteOf (accumulated.pixels[i], ch)), 1)
                    << "pixel " << i << " channel " << ch;
    }
}

TEST (ProjectedShadows, BoundsHoldEveryChangedPixelAndMatchTheRenderAtDepthScaleTimes035)
{
    struct Case
    {
        float scale, heightScale, top, radius;
        bool flatHeights;
    };
    const Case cases[] = { { 1.0f, 0.5f, 2.0f, 10.0f, false },
                           { 1.0f, 1.0f, 3.0f, 1.0f, false },
                           { 1.5f, 0.3f, 3.0f, 12.0f, true },
                           { 1.0f, 0.8f, 0.0f, 4.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << c.scale << " radius " << c.radius);
        auto picture = floatingBlock (90, 70, 35, 25, 55, 45, 6);
        // Fills in the soft left edge, so that the shape is exactly the rectangle handed to
        // projectedShadowBounds() below.
        for (int y = 25; y <= 45; ++y)
            picture->setPixel (picture->getPixel (35, y) | 0xffu, 35, y); // a wholly opaque rectangle
        const SxImageRgbaBytes before (*picture);
        FloatPlane heights = dropHeights (90, 70, 7, c.top);
        if (c.flatHeights)
            std::fill (heights.data, heights.data + 90 * 70, c.top);
        auto shading = throwingLight (0.6f, c.radius, 1.0f);
        shading.lights[0]->azimuth = 0.6f;
        shading.lights[0]->elevation = 0.3f;
        shading.lights[0]->lightElevationUpperModifier = 1.0f;
        shading.addLight (*shading.lights[0]).azimuth = 0.1f;
        // The bounds are tied to this depth, so it follows the scale: 0.525 at scale 1.5. It is
        // set before both calls so that they see the same shading.
        shading.depth = 0.35f * c.scale;
        const FloatBox rendered =
            shading.renderProjectedShadows (*picture, nullptr, heights, nullptr, c.scale, c.heightScale, true);
        // The area is the shape's own rectangle with its last column and row included; the result
        // goes into bounds, the first argument.
        FloatBox area (35.0f, 25.0f, 55.0f, 45.0f), bounds;
        shading.projectedShadowBounds (bounds, area, heights, c.scale, c.heightScale);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x)
                if (picture->getPixel (x, y) != before.getPixel (x, y))
                {
                    ASSERT_TRUE (x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom)
                        << "changed pixel " << x << "," << y << " outside the bounds";
                }
        // With uneven heights the bounds need only be wide enough, which the loop above has
        // checked. With one height everywhere they must match a render exactly.
        if (c.flatHeights)
        {
            // The supersampled footprint is drawn at a finer grid; the bounds match it unsampled.
            SxImageRgbaBytes unsampled (before);
            FloatBox expected =
                shading.renderProjectedShadows (unsampled, nullptr, heights, nullptr, c.scale, c.heightScale, false);
            // A render reports just its shadow, while the bounds also hold the shape, so the area
            // is added before comparing.
            expected.growToInclude (area);
            EXPECT_EQ (bounds, expected);
        }
        EXPECT_FALSE (rendered.isEmpty());
    }
}

TEST (ProjectedShadows, NoLightsChangeNothing)
{
    auto picture = floatingBlock (40, 30, 10, 10, 25, 20, 8);
    const SxImageRgbaBytes before (*picture);
    const auto heights = dropHeights (40, 30, 9, 2.0f);
    SxShading dark;
    // A new shading has a light of its own, so it has to be emptied first. With none left, the
    // render reports an empty box and the bounds shrink to the area itself.
    dark.removeAllLights();
    const FloatBox changed = dark.renderImageShadows (*picture, heights, nullptr, 1.0f, 1.0f);
    EXPECT_TRUE (picture->hasSamePixels (before));
    EXPECT_TRUE (changed.isEmpty());
    FloatBox area (10.0f, 10.0f, 25.0f, 20.0f), bounds;
    dark.projectedShadowBounds (bounds, area, heights, 1.0f, 1.0f);
    EXPECT_EQ (bounds, area);
}

TEST (ProjectedShadows, AreaLimitsWhatIsWritten)
{
    auto picture = floatingBlock (60, 40, 20, 10, 40, 30, 10);
    const SxImageRgbaBytes before (*picture);
    const FloatPlane flat (60, 40);
    const auto shading = throwingLight (0.5f, 4.0f, 1.0f);
    // The last row that may be written is 19, while the block runs from row 10 to 30. Its shadow
    // therefore crosses the limit and would reach row 20 and below if the area were ignored.
    const FloatBox area (0.0f, 0.0f, 59.0f, 19.0f);
    shading.renderImageShadows (*picture, flat, &area, 1.0f, 1.0f);
    int changedTop = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (y > 19)
            {
                ASSERT_EQ (picture->getPixel (x, y), before.getPixel (x, y)) << x << "," << y;
            }
            else
                changedTop += picture->getPixel (x, y) != before.getPixel (x, y) ? 1 : 0;
    // Shows that the area cuts the shadow and does not suppress it altogether.
    EXPECT_GT (changedTop, 0);
}
