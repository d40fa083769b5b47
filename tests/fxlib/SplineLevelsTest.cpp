/*
 * Checks the natural spline solver against systems worked by hand, then posterizing from the
 * outside in. Whole pictures go through posterizeLevels first, and the steps in fxlevels are then
 * called directly on small level sets and histograms. Those steps share one convention: entry v of
 * a LevelSet holds v when v is a level and -1 when it is not. The helpers build the point lists,
 * pixel words and ramp that the tests feed in.
 */
#include "fxlib/FxSplineLevels.h"
#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// Keeps the points in the order given and does not sort them, which lets a test pass x values that
// repeat or go back.
SxPointList splinePoints (std::initializer_list<std::pair<float, float>> xy)
{
    SxPointList points;
    for (const auto& p : xy)
        points.push_back (SxPoint (p.first, p.second));
    return points;
}

// Alpha sits in the lowest byte and blue in the highest, so the tests read alpha as p & 0xff and
// blue as p >> 24. Nothing is masked: an argument outside 0..255 would spill into the other
// channels.
juce::uint32 argbWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// A horizontal ramp 0..255 in every channel, opaque; rows alike.
SxImageRgbaBytes levelsRamp (int width, int height)
{
    SxImageRgbaBytes image (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Needs a width of at least 2, or this divides by zero. At width 256 v equals x, so
            // each row holds every value from 0 to 255 once.
            const int v = x * 255 / (width - 1);
            image.pixels[y * width + x] = argbWord (255, v, v, v);
        }
    return image;
}
} // namespace

TEST (SplineSecondDerivatives, SolvesTheNaturalSpline)
{
    struct Case
    {
        SxPointList points;
        std::vector<float> expected;
    };
    // The end values are 0 by the natural condition. For the first case the slope goes from 1 to
    // -1, so 2/3 M1 = -2 and M1 = -3.
    const Case cases[] = {
        { splinePoints ({ { 0, 0 }, { 1, 1 }, { 2, 0 } }), { 0.0f, -3.0f, 0.0f } },
        { splinePoints ({ { 0, 0.2f }, { 1, 0.9f } }), { 0.0f, 0.0f } },
        { splinePoints ({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }),
          { 0.0f, 0.0f, 0.0f, 0.0f } }, // a line bends nowhere
        // Four points by hand: 2/3 M1 + 1/6 M2 = 2, 1/6 M1 + 2/3 M2 = -4 give M1 = 4.8, M2 = -7.2.
        { splinePoints ({ { 0, 0 }, { 1, 0 }, { 2, 2 }, { 3, 0 } }), { 0.0f, 4.8f, -7.2f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        const auto m = splineSecondDerivatives (c.points);
        // Has to stop the test on a mismatch, because the loop below indexes expected by the size
        // of m.
        ASSERT_EQ (m.size(), c.expected.size());
        for (size_t i = 0; i < m.size(); ++i)
            EXPECT_NEAR (m[i], c.expected[i], 1e-5f) << "M" << i;
    }
}

TEST (SplineSecondDerivatives, PointsThatDoNotIncreaseGiveNothing)
{
    for (const auto& points :
         { splinePoints ({}), splinePoints ({ { 0.5f, 0.5f } }), splinePoints ({ { 0, 0 }, { 1, 1 }, { 1, 0 } }),
           splinePoints ({ { 0, 0 }, { 2, 1 }, { 1, 0 } }) })
        EXPECT_TRUE (splineSecondDerivatives (points).empty()) << points.size() << " points";
}

TEST (PosterizeLevels, ATransparentPictureBecomesAllZeros)
{
    SxImageRgbaBytes image (6, 5);
    for (int i = 0; i < 30; ++i)
        image.pixels[i] = argbWord (0, 30 + i, 200, 90); // colour behind zero alpha
    for (const bool dither : { false, true })
    {
        // posterizeLevels works in place, so each dither setting gets a fresh copy.
        SxImageRgbaBytes copy (image);
        posterizeLevels (copy, 4, dither);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ (copy.pixels[i], 0u) << i;
    }
}

TEST (PosterizeLevels, GradientKeepsFewLevelsAndDitherMakesACheckerboard)
{
    for (const bool dither : { false, true })
    {
        SCOPED_TRACE (dither);
        auto image = levelsRamp (256, 4);
        posterizeLevels (image, 3, dither);
        std::set<int> values;
        for (int i = 0; i < image.width * image.height; ++i)
        {
            const auto p = image.pixels[i];
            EXPECT_EQ (p & 0xffu, 255u) << "opaque stays opaque";
            values.insert ((int) ((p >> 8) & 0xffu));
            EXPECT_EQ ((p >> 8) & 0xffu, (p >> 16) & 0xffu);
            EXPECT_EQ ((p >> 8) & 0xffu, p >> 24);
        }
        // Three inner levels plus black and white give the limit of 5.
        EXPECT_LE (values.size(), 5u);
        EXPECT_GE (values.size(), 3u) << "at least one inner level besides black and white";
        EXPECT_EQ (values.count (0), 1u);
        EXPECT_EQ (values.count (255), 1u);
        // Monotone along the ramp in each row of one parity.
        bool rowsAlike = true, neighboursDiffer = false;
        for (int x = 0; x < image.width; ++x)
        {
            // All rows of the ramp start out alike, so a difference between rows 0 and 1 can come
            // only from the dither. Rows 0 and 2 have the same parity and must match in both
            // modes.
            rowsAlike = rowsAlike && image.getPixel (x, 0) == image.getPixel (x, 2);
            neighboursDiffer = neighboursDiffer || image.getPixel (x, 0) != image.getPixel (x, 1);
        }
        EXPECT_TRUE (rowsAlike) << "the pattern repeats every second row";
        EXPECT_EQ (neighboursDiffer, dither) << "equal values differ between neighbours only with dither";
    }
}

TEST (PosterizeLevels, LevelMapsLeanAsTheirNamesSay)
{
    fxlevels::LevelSet set;
    set.fill (-1);
    for (int v : { 0, 128, 255 })
        set[(size_t) v] = v;
    fxlevels::LevelMap nearest, lower, upper;
    fxlevels::mapToNearestLevel (set, nearest, false);
    fxlevels::mapToNearestLevel (set, lower, true);
    fxlevels::mapToNearestLevelFromTop (set, upper);
    for (int v = 0; v < 256; ++v)
    {
        for (const auto* map : { &nearest, &lower, &upper })
        {
            const int m = (*map)[(size_t) v];
            EXPECT_TRUE (m == 0 || m == 128 || m == 255) << v;
        }
        EXPECT_LE (lower[(size_t) v], nearest[(size_t) v]) << v;
        EXPECT_GE (upper[(size_t) v], nearest[(size_t) v]) << v;
        // In linear light the nearer level wins.
        const double d = fxlevels::linearLight (v);
        // The two levels around v: 0 and 128 below 128, otherwise 128 and 255. Distances are
        // compared as linearLight values, so the switch need not fall at the byte midpoint 64.
        const int lo = v < 128 ? 0 : 128, hi = v < 128 ? 128 : 255;
        const int want = fxlevels::linearLight (hi) - d > d - fxlevels::linearLight (lo) ? lo : hi;
        EXPECT_EQ (nearest[(size_t) v], v == 128 ? 128 : want) << v;
    }
}

TEST (PosterizeLevels, RefinementMovesLevelsToTheMeansAndStopsWhenSettled)
{
    // All weight at 120 and 220: the inner levels settle on them and black and white remain.
    fxlevels::Histogram h {};
    h[120] = 10.0;
    h[220] = 10.0;
    int passes = 0;
    // Three inner levels are asked for, but only two values carry weight, so two inner levels
    // remain. The limit of 100 passes is not reached.
    const auto set = fxlevels::chooseLevels (h, 3, 100, &passes);
    std::vector<int> levels;
    for (int v = 0; v < 256; ++v)
        if (set[(size_t) v] == v)
            levels.push_back (v);
    EXPECT_EQ (levels, (std::vector<int> { 0, 120, 220, 255 }));
    EXPECT_EQ (passes, 2) << "settled by the first pass; the second finds the same error";

    // One pass: each level's share of the histogram pulls it to the share's mean.
    fxlevels::LevelSet start;
    start.fill (-1);
    for (int v : { 0, 128, 255 })
        start[(size_t) v] = v;
    fxlevels::Histogram flat {};
    for (int v = 100; v <= 110; ++v)
        flat[(size_t) v] = 1.0;
    // The values 100..110 average 1155 / 11 = 105, so the level at 128 moves there and entry 128
    // no longer holds itself. The ends 0 and 255 stay fixed.
    fxlevels::refineLevels (flat, start);
    EXPECT_EQ (start[105], 105);
    EXPECT_NE (start[128], 128);
    EXPECT_EQ (start[0], 0);
    EXPECT_EQ (start[255], 255);
}
