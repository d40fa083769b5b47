// The warp brush's dabs on small fields, the resampling of a picture along a field, and the
// jittered point grid.
#include "fxlib/sketch/WarpBrush.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float warpPi = 3.14159265358979f;

// A field whose every offset differs, so that a change anywhere shows.
DisplacementField ramped (int w, int h)
{
    DisplacementField field (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            field.at (x, y).x = 0.25f * (float) (x + 1);
            field.at (x, y).y = -0.5f * (float) (y + 1);
        }
    return field;
}

bool sameOffsets (const DisplacementField& a, const DisplacementField& b)
{
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y)
            return false;
    return true;
}

WarpStroke strokeOf (std::vector<SxPoint> points, float diameter, int style, float strength)
{
    WarpStroke stroke;
    stroke.points.assign (points.begin(), points.end());
    stroke.diameter = diameter;
    stroke.style = style;
    stroke.strength = strength;
    return stroke;
}

std::unique_ptr<SxImageRgbaBytes> noisePicture (int w, int h, unsigned seed)
{
    auto picture = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 random (seed);
    for (int i = 0; i < w * h; ++i)
        picture->pixels[i] = (juce::uint32) random();
    return picture;
}

// A w x h field of offsets drawn evenly from -reach .. reach, x then y for each cell.
DisplacementField randomField (int w, int h, unsigned seed, float reach)
{
    DisplacementField field (w, h);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> offset (-reach, reach);
    for (auto& p : field.points)
    {
        p.x = offset (random);
        p.y = offset (random);
    }
    return field;
}

int largestByteDifference (juce::uint32 a, juce::uint32 b)
{
    int most = 0;
    for (int k = 0; k < 4; ++k)
        most = std::max (most, std::abs ((int) ((a >> (8 * k)) & 255u) - (int) ((b >> (8 * k)) & 255u)));
    return most;
}
} // namespace

TEST (WarpBrush, OnePointStrokeInPushStyleHasNoMotionAndChangesNothing)
{
    auto field = ramped (40, 30);
    const auto before = field;
    stampStroke (field, strokeOf ({ SxPoint (20.0f, 15.0f) }, 16.0f, 1, 1.0f));
    EXPECT_TRUE (sameOffsets (field, before));
}

TEST (WarpBrush, OnePointStrokeInRelaxStyleHalvesUnderTheFullDabAndFadesToTheRim)
{
    // An even diameter puts the dab's full byte exactly on the centre cell.
    auto field = ramped (40, 30);
    const auto before = field;
    stampStroke (field, strokeOf ({ SxPoint (20.0f, 15.0f) }, 20.0f, 0, 1.0f));

    EXPECT_FLOAT_EQ (field.at (20, 15).x, before.at (20, 15).x * 0.5f);
    EXPECT_FLOAT_EQ (field.at (20, 15).y, before.at (20, 15).y * 0.5f);
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x)
        {
            const float scale = field.at (x, y).x / before.at (x, y).x;
            EXPECT_FLOAT_EQ (field.at (x, y).y / before.at (x, y).y, scale) << x << "," << y;
            EXPECT_GE (scale, 0.5f - 1e-6f) << x << "," << y;
            EXPECT_LE (scale, 1.0f) << x << "," << y;
            // Cells beyond the dab's radius are not touched.
            if (std::hypot ((float) x - 20.0f, (float) y - 15.0f) > 10.5f)
            {
                EXPECT_EQ (scale, 1.0f) << x << "," << y;
            }
        }
    EXPECT_LT (field.at (25, 15).x / before.at (25, 15).x, 1.0f);
}

TEST (WarpBrush, ZeroStrengthAndUndefinedStylesChangeNoCell)
{
    struct Case
    {
        int style;
        float strength;
    };
    for (const Case c : { Case { 0, 0.0f }, Case { 1, 0.0f }, Case { 2, 0.0f }, Case { 3, 0.0f }, Case { 4, 0.0f },
                          Case { 5, 0.0f }, Case { -1, 1.0f }, Case { 6, 1.0f }, Case { 99, 1.0f } })
    {
        auto field = ramped (40, 30);
        const auto before = field;
        stampStroke (field, strokeOf ({ SxPoint (10.0f, 10.0f), SxPoint (30.0f, 20.0f) }, 12.0f, c.style, c.strength));
        EXPECT_TRUE (sameOffsets (field, before)) << "style " << c.style << " strength " << c.strength;
    }
}

TEST (WarpBrush, DabsReachingPastTheFieldOnlyChangeCellsInside)
{
    // Dabs centred on each corner and beyond an edge: no write lands outside (the sanitizer build
    // would catch one), and the cells inside near the corner do change.
    for (const SxPoint centre :
         { SxPoint (0.0f, 0.0f), SxPoint (39.0f, 29.0f), SxPoint (-3.0f, 15.0f), SxPoint (42.0f, -2.0f) })
    {
        DisplacementField field (40, 30);
        stampStroke (field, strokeOf ({ centre }, 20.0f, 4, 1.0f));
        if (centre.x >= 0.0f && centre.y >= 0.0f && centre.x < 40.0f)
        {
            EXPECT_FALSE (field.isZero()) << centre.x << "," << centre.y;
        }
    }
}

TEST (WarpBrush, PushStrokeDragsThePictureAlongItsPath)
{
    // A stroke from left to right in the push style: cells in its middle now sample from behind
    // the stroke (negative x), so a mark left of the path shows up further right.
    DisplacementField field (80, 40);
    stampStroke (field, strokeOf ({ SxPoint (20.0f, 20.0f), SxPoint (60.0f, 20.0f) }, 24.0f, 1, 1.0f));
    EXPECT_LT (field.at (40, 20).x, -1.0f);
    EXPECT_NEAR (field.at (40, 20).y, 0.0f, 1e-3f);
    EXPECT_EQ (field.at (40, 2).x, 0.0f); // beyond the brush
}

TEST (WarpBrush, PinchPullsAndBloatPushesTheSamplingPointAboutTheCentre)
{
    struct Case
    {
        int style;
        bool towardsCentre;
    };
    for (const Case c : { Case { 2, true }, Case { 3, false } })
    {
        DisplacementField field (60, 60);
        stampStroke (field, strokeOf ({ SxPoint (30.0f, 30.0f) }, 30.0f, c.style, 1.0f));
        // A cell right of the centre samples from nearer the centre (pinch) or further out (bloat).
        const float dx = field.at (36, 30).x, dy = field.at (30, 24).y;
        EXPECT_EQ (dx < 0.0f, c.towardsCentre) << c.style;
        EXPECT_EQ (dy > 0.0f, c.towardsCentre) << c.style;
        EXPECT_NE (dx, 0.0f);
    }
}

TEST (WarpBrush, TwirlMovesAMarkedPixelAlongTheArcAboutTheDabCentre)
{
    // A hard dab (every byte 255 inside) turns each cell's sampling point about the centre by
    // (r + 1)^2 / 10 radians: clockwise on the picture for style 4, the other way for style 5.
    // A single marked source pixel S therefore shows at the cell that turns onto S, which lies on
    // the same circle, turned back by that angle.
    const float cx = 64.0f, cy = 64.0f, diameter = 60.0f, half = 30.0f;
    struct Case
    {
        int style;
        float radius, degrees;
    };
    for (const Case c : { Case { 4, 16.0f, 0.0f }, Case { 4, 20.0f, 135.0f }, Case { 5, 16.0f, 90.0f },
                          Case { 5, 24.0f, 250.0f }, Case { 4, 26.0f, 300.0f } })
    {
        SxBrush hard (diameter, 0.0f, 1.0f);
        hard.buildDab();
        DisplacementField field (128, 128);
        stampDabSegment (field, SxPoint (cx, cy), SxPoint (cx, cy), 1.0f, hard, c.style);

        const float phi = c.degrees * warpPi / 180.0f;
        const int sx = (int) std::lround (cx + c.radius * std::cos (phi));
        const int sy = (int) std::lround (cy + c.radius * std::sin (phi));
        SxImageRgbaBytes source (128, 128), out (128, 128);
        source.fill (0x000000ffu);
        source.setPixel (0xffffffffu, sx, sy);
        ASSERT_TRUE (out.applyDisplacement (source, field, 1.0f, nullptr));

        // The brightest cell of the result.
        int bestX = -1, bestY = -1, best = -1;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if ((int) ((out.getPixel (x, y) >> 8) & 255u) > best)
                {
                    best = (int) ((out.getPixel (x, y) >> 8) & 255u);
                    bestX = x;
                    bestY = y;
                }
        ASSERT_GT (best, 100) << "style " << c.style;

        const float r = std::hypot ((float) sx - cx, (float) sy - cy);
        const float turn = std::pow (r / half + 1.0f, 2.0f) * 0.1f;
        const float back = c.style == 4 ? -turn : turn; // the cell lies turned back from the mark
        const float angle = std::atan2 ((float) sy - cy, (float) sx - cx) + back;
        const float ex = cx + r * std::cos (angle), ey = cy + r * std::sin (angle);
        EXPECT_LE (std::hypot ((float) bestX - ex, (float) bestY - ey), 1.0f)
            << "style " << c.style << " radius " << c.radius << " at " << c.degrees << " deg: found " << bestX << ","
            << bestY << " expected " << ex << "," << ey;
        EXPECT_NEAR (std::hypot ((float) bestX - cx, (float) bestY - cy), r, 1.0f);
        // The turn is large enough that staying in place would fail the check above.
        EXPECT_GT (std::hypot ((float) sx - ex, (float) sy - ey), 3.0f);
    }
}

TEST (ApplyDisplacement, ZeroFieldOrZeroAmountGivesTheSourceBackExactly)
{
    const auto source = noisePicture (37, 23, 5);
    DisplacementField zero (37, 23);
    auto moved = ramped (37, 23);
    SxImageRgbaBytes a (37, 23), b (37, 23);
    ASSERT_TRUE (a.applyDisplacement (*source, zero, 1.0f, nullptr));
    ASSERT_TRUE (b.applyDisplacement (*source, moved, 0.0f, nullptr));
    EXPECT_TRUE (a.hasSamePixels (*source));
    EXPECT_TRUE (b.hasSamePixels (*source));
}

TEST (ApplyDisplacement, MatchesTheBilinearSampleWithinThreeStepsOnNoise)
{
    // Random offsets, some reaching into the last column and row (whose right and bottom
    // neighbours are the pixel itself) and some outside the picture.
    const int w = 53, h = 41;
    const auto source = noisePicture (w, h, 11);
    auto field = randomField (w, h, 3, 8.0f);
    field.at (w - 3, 7).x = 2.6f;  // into the last column
    field.at (9, h - 2).y = 0.75f; // into the last row
    SxImageRgbaBytes out (w, h);
    ASSERT_TRUE (out.applyDisplacement (*source, field, 0.9f, nullptr));
    int outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float X = (float) x + field.at (x, y).x * 0.9f, Y = (float) y + field.at (x, y).y * 0.9f;
            const bool inside = X >= 0.0f && X < (float) w && Y >= 0.0f && Y < (float) h;
            outside += inside ? 0 : 1;
            const juce::uint32 expected = inside ? source->sample (X, Y, 1) : source->getPixel (x, y);
            ASSERT_LE (largestByteDifference (out.getPixel (x, y), expected), 3) << x << "," << y;
        }
    EXPECT_GT (outside, 0);
}

TEST (ApplyDisplacement, AColumnAtATimeGivesTheBytesOfTheWholePictureAtOnce)
{
    // Whole rows go four pixels at a time, a one-column area one by one: both must agree exactly,
    // at the last column and row too.
    const int w = 23, h = 9;
    const auto source = noisePicture (w, h, 21);
    auto field = randomField (w, h, 8, 3.0f);
    for (int y = 0; y < h; ++y)
        field.at (w - 5, y).x = 4.0f + 0.1f * (float) y; // lands in the last column
    for (int x = 0; x < w; ++x)
        field.at (x, h - 3).y = 2.0f + 0.05f * (float) x; // lands in the last row
    SxImageRgbaBytes whole (w, h), byColumns (w, h);
    ASSERT_TRUE (whole.applyDisplacement (*source, field, 1.0f, nullptr));
    for (int x = 0; x < w; ++x)
    {
        const FloatBox column ((float) x, 0.0f, (float) x, (float) (h - 1));
        ASSERT_TRUE (byColumns.applyDisplacement (*source, field, 1.0f, &column));
    }
    EXPECT_TRUE (whole.hasSamePixels (byColumns));
}

TEST (ApplyDisplacement, OffsetsPointingOutsideTakeTheSourcesOwnPixel)
{
    const auto source = noisePicture (20, 10, 9);
    DisplacementField field (20, 10);
    for (auto& p : field.points)
        p.x = 25.0f; // every sampling point lies right of the picture
    field.at (3, 4).x = -4.0f;
    field.at (3, 4).y = std::nanf ("");
    SxImageRgbaBytes out (20, 10);
    out.fill (0x12345678u);
    ASSERT_TRUE (out.applyDisplacement (*source, field, 1.0f, nullptr));
    EXPECT_TRUE (out.hasSamePixels (*source));
}

TEST (ApplyDisplacement, WritesOnlyTheAreaAndRefusesAFieldSmallerThanIt)
{
    const auto source = noisePicture (30, 20, 2);
    auto field = ramped (30, 20);
    SxImageRgbaBytes out (30, 20);
    out.fill (0xff00ff00u);
    const FloatBox area (5.0f, 4.0f, 12.0f, 9.0f);
    ASSERT_TRUE (out.applyDisplacement (*source, field, 1.0f, &area));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            const bool inArea = x >= 5 && x <= 12 && y >= 4 && y <= 9;
            EXPECT_EQ (out.getPixel (x, y) != 0xff00ff00u, inArea) << x << "," << y;
        }

    // A field one column short of the area, and one row short of the whole picture.
    SxImageRgbaBytes untouched (30, 20);
    untouched.fill (0xff00ff00u);
    const auto narrow = ramped (12, 20);
    const auto low = ramped (30, 19);
    EXPECT_FALSE (untouched.applyDisplacement (*source, narrow, 1.0f, &area));
    EXPECT_FALSE (untouched.applyDisplacement (*source, low, 1.0f, nullptr));
    for (int i = 0; i < 30 * 20; ++i)
        ASSERT_EQ (untouched.pixels[i], 0xff00ff00u);
}

TEST (ApplyDisplacement, TheSourceMayBeTheImageItself)
{
    auto picture = noisePicture (25, 15, 4);
    const std::unique_ptr<SxImageRgbaBytes> copy (picture->clone());
    auto field = ramped (25, 15);
    SxImageRgbaBytes expected (25, 15);
    ASSERT_TRUE (expected.applyDisplacement (*copy, field, 0.7f, nullptr));
    ASSERT_TRUE (picture->applyDisplacement (*picture, field, 0.7f, nullptr));
    EXPECT_TRUE (picture->hasSamePixels (expected));
}

TEST (JitteredPointGrid, CountsNodesPastTheEdgesAndRepeatsForASeed)
{
    const auto grid = jitteredPointGrid (100, 50, 10, 7);
    ASSERT_EQ (grid.size(), 84u); // 12 columns x 7 rows
    for (size_t i = 0; i < grid.size(); ++i)
    {
        const float nodeX = (float) (i % 12) * 10.0f, nodeY = (float) (i / 12) * 10.0f;
        EXPECT_LE (std::abs (grid[i].x - nodeX), 5.0f) << i;
        EXPECT_LE (std::abs (grid[i].y - nodeY), 5.0f) << i;
        EXPECT_EQ (grid[i].x, std::trunc (grid[i].x));
        EXPECT_EQ (grid[i].weight, 1.0f);
    }
    seedGlobalRandom (12345); // whatever ran in between
    nextGlobalRandomFloat();
    const auto again = jitteredPointGrid (100, 50, 10, 7);
    const auto other = jitteredPointGrid (100, 50, 10, 8);
    ASSERT_EQ (again.size(), grid.size());
    bool differs = false;
    for (size_t i = 0; i < grid.size(); ++i)
    {
        EXPECT_EQ (again[i].x, grid[i].x);
        EXPECT_EQ (again[i].y, grid[i].y);
        differs = differs || other[i].x != grid[i].x || other[i].y != grid[i].y;
    }
    EXPECT_TRUE (differs);
    // The jitter draws R1 for x before R2 for y.
    seedGlobalRandom (7);
    const float r1 = nextGlobalRandomFloat(), r2 = nextGlobalRandomFloat();
    EXPECT_EQ (grid[0].x, std::trunc (r1 * 10.0f - 5.0f));
    EXPECT_EQ (grid[0].y, std::trunc (r2 * 10.0f - 5.0f));
}

TEST (JitteredPointGrid, ASpacingOfZeroOrLessGivesNoPoints)
{
    for (int spacing : { 0, -1, -10 })
        EXPECT_TRUE (jitteredPointGrid (100, 50, spacing, 7).empty()) << spacing;
}
