/*
 * Checks the point geometry helpers, the bounding box rules, and the point list operations that
 * thin, resample, smooth, fill and compare outlines. Most tests run a table of inputs and
 * hand-computed results; the curve and the polygon fill are instead compared with independent
 * reference versions written here from their definitions. Operations that work in place run on a
 * copy of the table row, while resampling and subdividing return a new list. Extra point fields
 * are given marker values to show that moving a point changes only its coordinates.
 */
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "imagecore/pixels/SxPointList.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace pointlisttest
{
SxPointList line (std::initializer_list<std::pair<float, float>> xy)
{
    SxPointList list;
    for (const auto& p : xy)
        list.emplace_back (p.first, p.second);
    return list;
}

std::string str (const SxPointList& list)
{
    std::string s;
    for (const auto& p : list)
        s += "(" + std::to_string (p.x) + ", " + std::to_string (p.y) + ") ";
    return s;
}

// The default tolerance of 0 demands exact equality. The size assertion leaves this helper at once
// on a mismatch, which keeps the loop from indexing past the shorter list, but the calling test
// goes on.
void expectPoints (const SxPointList& actual, const SxPointList& expected, float tolerance = 0.0f)
{
    ASSERT_EQ (actual.size(), expected.size()) << str (actual);
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].x, expected[i].x, tolerance) << "point " << i << ": " << str (actual);
        EXPECT_NEAR (actual[i].y, expected[i].y, tolerance) << "point " << i << ": " << str (actual);
    }
}

// The curve written out from its definition, in double precision.
double curve (double t, double b, double c, double d, double e)
{
    // s rises smoothly from 0 to 1 and blends the first part into the second. At t = 0 the first
    // part reduces to c, and at t = 1 the second reduces to d, so the curve runs between the two
    // inner points and b and e only shape it.
    const double s = t * t * (3.0 - 2.0 * t);
    const double first = (c - (b + d) / 2.0) * (1.0 - t * t * t) + (d - b) * (t + 1.0) / 2.0 + b;
    const double second = (1.0 - std::pow (1.0 - t, 3.0)) * (d - (c + e) / 2.0) + (e - c) * t / 2.0 + c;
    return first * (1.0 - s) + second * s;
}

// x of an integer edge from (x0, y0) to (x1, y1) on row y0 + k: x0 + k dx / dy rounded to the
// nearest integer, a half rounded toward zero (the error term steps only past a half).
long edgeXAt (long x0, long y0, long x1, long y1, long k)
{
    // Needs y1 > y0, which the caller ensures by skipping level edges and swapping ends. With dx =
    // 1, dy = 2 and k = 1, v is 0.5 and rounds to 0; with dx = 3 it is 1.5 and rounds to 1; -0.5
    // rounds to 0 as well.
    const double v = (double) k * (double) (x1 - x0) / (double) (y1 - y0);
    return x0 + (long) (v > 0 ? std::ceil (v - 0.5) : std::floor (v + 0.5));
}

// Even-odd fill of a simple outline (no crossing edges: the fill keeps the active edges in the
// order they entered, so a self-crossing outline pairs them differently) by its edges' row crossings: each edge covers rows yMin .. yMax - 1,
// the crossings of a row are sorted and the pixels strictly between the 1st and 2nd, 3rd and
// 4th, ... are set.
std::vector<std::vector<int>> referenceFill (const SxPointList& outline, int width, int height)
{
    std::vector<std::vector<int>> image ((size_t) height, std::vector<int> ((size_t) width, 0));
    const size_t n = outline.size();
    for (int y = 0; y < height; ++y)
    {
        std::vector<long> xs;
        for (size_t i = 0; i < n; ++i)
        {
            const auto& a = outline[i];
            // The modulo joins the last point to the first, so an open outline is treated as
            // closed. If the outline already repeats its first point, the extra edge has no height
            // and is skipped.
            const auto& b = outline[(i + 1) % n];
            // Coordinates are truncated, not rounded: 29.99 becomes 29.
            long ax = (long) a.x, ay = (long) a.y, bx = (long) b.x, by = (long) b.y;
            if (ay == by)
                continue;
            // Turn each edge to run downward, as the row test and edgeXAt() need yMin first.
            if (ay > by)
            {
                std::swap (ax, bx);
                std::swap (ay, by);
            }
            // The lower end is left out so that a corner where the outline continues downward
            // counts once, not twice. A top corner counts twice and a bottom corner not at all,
            // which keeps the number of crossings on a row even.
            if (y >= ay && y < by)
                xs.push_back (edgeXAt (ax, ay, bx, by, y - ay));
        }
        std::sort (xs.begin(), xs.end());
        // Crossings at 0 and 10 set pixels 1 to 9: both crossing columns stay clear. Clipping
        // happens per pixel, so crossings outside the image still pair up correctly.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (long x = xs[k] + 1; x < xs[k + 1]; ++x)
                if (x >= 0 && x < width)
                    image[(size_t) y][(size_t) x] = 1;
    }
    return image;
}
} // namespace pointlisttest

using namespace pointlisttest;

TEST (PointFunctions, SmallGeometryFollowsItsFormulas)
{
    // The points differ by (3, 4), which gives the distance 5 and the square 25.
    const SxPoint a (1, 2), b (4, 6);
    EXPECT_FLOAT_EQ (pointDistance (a, b), 5.0f);
    EXPECT_FLOAT_EQ (pointDistanceSquared (a, b), 25.0f);
    EXPECT_FLOAT_EQ (midPoint (a, b).x, 2.5f);
    EXPECT_FLOAT_EQ (midPoint (a, b).y, 4.0f);
    EXPECT_FLOAT_EQ (pointLength (SxPoint (3, 4)), 5.0f);
    EXPECT_FLOAT_EQ (square (-3.0f), 9.0f);
    EXPECT_TRUE (pointIsZero (SxPoint (0, 0)));
    EXPECT_FALSE (pointIsZero (SxPoint (0, 0.001f)));
    // (5, 3) lies 3 from the line y = 0, whatever the points that span it.
    EXPECT_FLOAT_EQ (pointLineDistance (SxPoint (5, 3), SxPoint (0, 0), SxPoint (2, 0)), 3.0f);
    // The line through (0, 2) and (2, 0) is x + y = 2, which passes the origin at 2 / sqrt (2) =
    // sqrt (2).
    EXPECT_FLOAT_EQ (pointLineDistance (SxPoint (0, 0), SxPoint (0, 2), SxPoint (2, 0)), std::sqrt (2.0f));

    // In the y-down image frame the set flag turns right into up.
    EXPECT_EQ (perpendicular (SxPoint (1, 0), true).y, -1.0f);
    EXPECT_EQ (perpendicular (SxPoint (1, 0), false).y, 1.0f);

    SxPoint p (1, 0);
    p.weight = 0.5f;
    p.extra2 = 7.0f;
    rotatePoint (p, juce::MathConstants<float>::halfPi); // x' = x cos + y sin, y' = y cos - x sin
    // (1, 0) turned by a quarter gives x = 0 and y = 0 - 1 * 1 = -1.
    EXPECT_NEAR (p.x, 0.0f, 1e-6f);
    EXPECT_NEAR (p.y, -1.0f, 1e-6f);
    EXPECT_EQ (p.weight, 0.5f);
    EXPECT_EQ (p.extra2, 7.0f);
    SxPoint q (11, 10);
    // Relative to the centre the point is (1, 0); half a turn makes it (-1, 0), and adding the
    // centre back gives (9, 10).
    rotatePointAbout (q, juce::MathConstants<float>::pi, SxPoint (10, 10));
    EXPECT_NEAR (q.x, 9.0f, 1e-5f);
    EXPECT_NEAR (q.y, 10.0f, 1e-5f);

    SxPoint c (-5, 20);
    // The point is clamped in place and its new y is returned: y drops from 20 to 15 and x rises
    // from -5 to 0.
    EXPECT_EQ (clampPointToBox (c, FloatBox (0, 0, 10, 15)), 15.0f);
    EXPECT_EQ (c.x, 0.0f);

    float v[3] = { 2, 3, 6 };
    // The vector is scaled in place and its former length returned: sqrt (4 + 9 + 36) = 7.
    EXPECT_FLOAT_EQ (normalizeVector3 (v), 7.0f);
    EXPECT_FLOAT_EQ (v[2], 6.0f / 7.0f);
    float zero[3] = { 0, 0, 0 };
    // A zero vector has no direction: the length 0 comes back and the components stay 0, where a
    // division would have produced NaN.
    EXPECT_EQ (normalizeVector3 (zero), 0.0f);
    EXPECT_EQ (zero[0], 0.0f);
}

TEST (PointFunctions, FourPointCurveRunsFromTheInnerPointsAndMatchesItsDefinition)
{
    const SxPoint b (0, 10), c (10, 0), d (20, 5), e (40, 40);
    // A step of 0.125 is exact in binary, so t reaches exactly 1 and the end of the curve is
    // tested too.
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
    {
        SxPoint out;
        out.extra1 = 3.0f;
        // The y value is both returned and stored in the point; the marker in extra1 must survive
        // the call.
        const float y = interpolateFourPointXY (out, b, c, d, e, t);
        EXPECT_EQ (y, out.y);
        EXPECT_NEAR (out.x, curve (t, b.x, c.x, d.x, e.x), 1e-4) << t;
        EXPECT_NEAR (out.y, curve (t, b.y, c.y, d.y, e.y), 1e-4) << t;
        EXPECT_EQ (out.extra1, 3.0f);
    }
    // At t = 0 the result is exactly the second value and at t = 1 exactly the third, whatever the
    // outer two are.
    EXPECT_EQ (interpolateFourPoint (0.0f, 1, 2, 3, 4), 2.0f);
    EXPECT_EQ (interpolateFourPoint (1.0f, 1, 7, 3, 4), 3.0f);
}

TEST (PointFunctions, ScaleSizeIntoBoxInEachMode)
{
    struct Case
    {
        SxPoint p, to, from;
        // Modes 1 to 4 scale as described below; any other value, shown by 0 and 5, leaves the
        // point as it was. In the row with to = (200, 100) the ratios are 2 and 1, so mode 4
        // scales by 1 and adds (200 - 100) / 2 = 50, moving x from 50 to 100.
        int mode;
        SxPoint expected;
    };
    // to / from = (3, 1): stretch scales by each ratio, fill by 3, fit by 1, fit-and-centre by 1
    // plus half the spare width (300 - 100 * 1) / 2 = 100.
    const Case cases[] = {
        { { 10, 20 }, { 300, 100 }, { 100, 100 }, 1, { 30, 20 } },
        { { 10, 20 }, { 300, 100 }, { 100, 100 }, 2, { 30, 60 } },
        { { 10, 20 }, { 300, 100 }, { 100, 100 }, 3, { 10, 20 } },
        { { 10, 20 }, { 300, 100 }, { 100, 100 }, 4, { 110, 20 } },
        { { 10, 20 }, { 300, 100 }, { 100, 100 }, 0, { 10, 20 } },
        { { 10, 20 }, { 300, 100 }, { 100, 100 }, 5, { 10, 20 } },
        { { 50, 50 }, { 200, 100 }, { 100, 100 }, 4, { 100, 50 } },
        // to / from = (0.5, 0.25): fit takes 0.25 and centres x by (500 - 1000 * 0.25) / 2 = 125.
        { { 400, 400 }, { 500, 250 }, { 1000, 1000 }, 4, { 225, 100 } },
        { { 400, 400 }, { 500, 250 }, { 1000, 1000 }, 2, { 200, 200 } },
    };
    for (const auto& c : cases)
    {
        SxPoint p = c.p;
        p.extra3 = 9.0f;
        scaleSizeIntoBox (p, c.to, c.from, c.mode);
        EXPECT_FLOAT_EQ (p.x, c.expected.x) << "mode " << c.mode;
        EXPECT_FLOAT_EQ (p.y, c.expected.y) << "mode " << c.mode;
        EXPECT_EQ (p.extra3, 9.0f);
    }
}

TEST (PointFunctions, RectContainsPointHasInclusiveEdgesAndNothingInAnEmptyBox)
{
    struct Case
    {
        FloatBox box;
        SxPoint p;
        bool inside;
    };
    // Points on each of the four edges count as inside, and points 0.001 beyond an edge do not. An
    // all-zero box contains nothing, not even its own corner at (0, 0).
    const Case cases[] = {
        { FloatBox (0, 0, 0, 0), { 0, 0 }, false },          { FloatBox::empty(), { 0, 0 }, false },
        { FloatBox::empty(), { 50000, 50000 }, false },      { FloatBox (2, 3, 10, 20), { 2, 10 }, true },
        { FloatBox (2, 3, 10, 20), { 10, 10 }, true },       { FloatBox (2, 3, 10, 20), { 5, 3 }, true },
        { FloatBox (2, 3, 10, 20), { 5, 20 }, true },        { FloatBox (2, 3, 10, 20), { 1.999f, 10 }, false },
        { FloatBox (2, 3, 10, 20), { 10.001f, 10 }, false }, { FloatBox (2, 3, 10, 20), { 5, 2.999f }, false },
        { FloatBox (2, 3, 10, 20), { 5, 20.001f }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rectContainsPoint (c.box, c.p), c.inside) << c.p.x << ", " << c.p.y;
}

TEST (PointFunctions, IncludePointStartsFromTheSentinelButGrowsAnAllZeroBox)
{
    // From the sentinel, the first point becomes both corners; after that the box only grows to
    // take in each new point.
    FloatBox box = FloatBox::empty();
    box.includePoint (SxPoint (3, 4));
    EXPECT_EQ (box, FloatBox (3, 4, 3, 4));
    box.includePoint (SxPoint (-1, 9));
    EXPECT_EQ (box, FloatBox (-1, 4, 3, 9));
    // A default box is all zeros and is grown as a real box at the origin, so the result reaches
    // from (0, 0) to (3, 4). Start from FloatBox::empty() to get the bounds of the points alone.
    FloatBox zero;
    zero.includePoint (SxPoint (3, 4));
    EXPECT_EQ (zero, FloatBox (0, 0, 3, 4));
}

TEST (PointFunctions, RandomBorderPointsLieOnAllFourSidesOfTheBoxSize)
{
    // A fixed seed makes the 400 draws, and so the counts below, repeatable.
    seedGlobalRandom (7);
    // The far edges are inclusive here, so the width is 139 - 100 + 1 = 40 and the height 219 -
    // 200 + 1 = 20.
    const FloatBox box (100, 200, 139, 219); // 40 x 20, relative to its top-left corner
    int sides[4] = {};
    for (int i = 0; i < 400; ++i)
    {
        SxPoint p;
        p.weight = 5.0f;
        randomPointOnBoxBorder (box, p);
        EXPECT_EQ (p.weight, 5.0f);
        // Exact comparison is intended: one coordinate has to sit precisely on a border line, not
        // merely near it.
        const bool onX = p.x == 0.0f || p.x == 40.0f, onY = p.y == 0.0f || p.y == 20.0f;
        ASSERT_TRUE (onX || onY) << p.x << ", " << p.y;
        ASSERT_TRUE (p.x >= 0.0f && p.x <= 40.0f && p.y >= 0.0f && p.y <= 20.0f);
        // A corner lies on two sides but is counted once, for the first side that matches, in the
        // order top, right, bottom, left.
        sides[p.y == 0.0f ? 0 : p.x == 40.0f ? 1 : p.y == 20.0f ? 2 : 3]++;
    }
    // The floor of 50 is loose: it shows that no side is neglected without fixing how the draws
    // are shared among them.
    for (int s : sides)
        EXPECT_GT (s, 50);
}

TEST (PointList, ThinKeepsFirstFarEnoughAndLastPoints)
{
    struct Case
    {
        SxPointList in;
        float minDistance;
        SxPointList expected;
    };
    // In the first row 3 and 6 lie within 10 of the start and go, and 12 is kept. 13 is only 1
    // further but stays because it is the last point.
    const Case cases[] = {
        { line ({ { 0, 0 }, { 3, 0 }, { 6, 0 }, { 12, 0 }, { 13, 0 } }), 10,
          line ({ { 0, 0 }, { 12, 0 }, { 13, 0 } }) },
        { line ({ { 0, 0 }, { 1, 0 }, { 2, 0 } }), 10, line ({ { 0, 0 }, { 2, 0 } }) },
        // distance is measured from the last kept point, not the previous input point
        { line ({ { 0, 0 }, { 6, 0 }, { 12, 0 }, { 30, 0 } }), 10, line ({ { 0, 0 }, { 12, 0 }, { 30, 0 } }) },
        // exactly minDistance is kept
        { line ({ { 0, 0 }, { 6, 8 }, { 7, 8 } }), 10, line ({ { 0, 0 }, { 6, 8 }, { 7, 8 } }) },
        { line ({ { 4, 4 } }), 10, line ({ { 4, 4 } }) },
        { SxPointList(), 10, SxPointList() },
    };
    for (const auto& c : cases)
    {
        // The list is thinned in place and the table is const, so each case works on a copy.
        SxPointList list = c.in;
        list.thinPointList (c.minDistance);
        expectPoints (list, c.expected);
    }
}

TEST (PointList, ResampleSpacesPointsEvenlyAndEndsOnTheLastPoint)
{
    struct Case
    {
        SxPointList in;
        SxPointList expected;
    };
    // The spacing is 10 in each case. A length of 25 ends with a short step onto the last point; a
    // length of 30 lands on it exactly, and the point must not appear twice.
    const Case cases[] = {
        { line ({ { 0, 0 }, { 25, 0 } }), line ({ { 0, 0 }, { 10, 0 }, { 20, 0 }, { 25, 0 } }) },
        { line ({ { 0, 0 }, { 30, 0 } }), line ({ { 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 } }) },
        // the 3 left before (13, 0) are dropped: the next chord runs from (10, 0) to (10, 40)
        { line ({ { 0, 0 }, { 13, 0 }, { 10, 40 } }),
          line ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 10, 20 }, { 10, 30 }, { 10, 40 } }) },
        { SxPointList(), SxPointList() },
    };
    for (const auto& c : cases)
    {
        SxPointList list = c.in;
        expectPoints (list.resamplePointList (10.0f), c.expected, 1e-5f);
    }

    // A bent path: every emitted point (but the final append) lies exactly one spacing after the
    // one before it, on the chord towards the next input point.
    SxPointList bent = line ({ { 0, 0 }, { 25, 0 }, { 25, 25 }, { 60, 40 } });
    bent.front().extra1 = 4.0f;
    const SxPointList out = bent.resamplePointList (10.0f);
    // Stops the test before out[3] is read from a list that is too short.
    ASSERT_GE (out.size(), 7u);
    EXPECT_EQ (out.front().extra1, 4.0f);
    // The last step is left out because the final point is appended at whatever distance remains.
    for (size_t i = 1; i + 1 < out.size(); ++i)
        EXPECT_NEAR (pointDistance (out[i - 1], out[i]), 10.0f, 1e-4f) << i;
    EXPECT_EQ (out.back().x, 60.0f);
    EXPECT_EQ (out.back().y, 40.0f);
    // (20, 0) is emitted on the first chord; the second runs from there to (25, 25).
    const float len = std::hypot (5.0f, 25.0f);
    // Points 0 to 2 lie on the first chord, so out[3] is the first on the second. That chord is
    // about 25.5 long, and a step of 10 along it gives roughly (21.96, 9.81).
    EXPECT_NEAR (out[3].x, 20.0f + 5.0f * 10.0f / len, 1e-4f);
    EXPECT_NEAR (out[3].y, 25.0f * 10.0f / len, 1e-4f);
}

TEST (PointList, SubdivideCutsEverySpanIntoEqualSteps)
{
    const SxPointList source = line ({ { 0, 0 }, { 10, 0 }, { 20, 0 } });
    // Each span yields its steps without its start: two spans cut in two give four points, and the
    // first source point is not among them.
    expectPoints (source.subdividePointList (2), line ({ { 5, 0 }, { 10, 0 }, { 15, 0 }, { 20, 0 } }));
    // With a count of 1 or 0 there is nothing to cut and the source comes back whole, this time
    // including its first point.
    expectPoints (source.subdividePointList (1), source);
    expectPoints (source.subdividePointList (0), source);
    const SxPointList diagonal = line ({ { 0, 0 }, { 3, 6 } });
    // Thirds are not exact in binary, hence the small tolerance.
    expectPoints (diagonal.subdividePointList (3), line ({ { 1, 2 }, { 2, 4 }, { 3, 6 } }), 1e-6f);
}

TEST (PointList, SplineSmoothSamplesEveryInnerSpanTwentyTimes)
{
    const SxPointList source = line ({ { 0, 0 }, { 10, 20 }, { 30, 20 }, { 50, -10 } });
    SxPointList list = source;
    list.splineSmoothPointList();
    // The first point plus 20 samples for each of two spans makes 41. The spans run from point 1
    // to 2 and from 2 to 3; the one from point 0 to 1 is not sampled.
    ASSERT_EQ (list.size(), 41u);
    EXPECT_EQ (list[0].x, 0.0f);
    for (int s = 1; s <= 2; ++s)
        for (int k = 0; k < 20; ++k)
        {
            // The neighbour after the last inner span wraps round to the first point.
            const SxPoint& e = source[(size_t) (s + 2) % 4];
            // t runs from 0 to 0.95. A span therefore starts on its own source point but stops
            // short of the next, and the final source point is not in the result.
            const double t = 0.05 * k;
            // Index 0 is the copied first point, so span s starts at 1 + (s - 1) * 20: entry 21 is
            // source point 2.
            const SxPoint& p = list[(size_t) (1 + (s - 1) * 20 + k)];
            EXPECT_NEAR (p.x, curve (t, source[(size_t) s - 1].x, source[(size_t) s].x, source[(size_t) s + 1].x, e.x),
                         2e-4)
                << s << " " << k;
            EXPECT_NEAR (p.y, curve (t, source[(size_t) s - 1].y, source[(size_t) s].y, source[(size_t) s + 1].y, e.y),
                         2e-4)
                << s << " " << k;
        }

    // Two points give no span to sample, so the list stays as it is.
    SxPointList two = line ({ { 0, 0 }, { 5, 5 } });
    two.splineSmoothPointList();
    EXPECT_EQ (two.size(), 2u);
}

TEST (PointList, SmoothRelaxesForwardInPlace)
{
    struct Case
    {
        SxPointList in;
        // The weight moves an inner point toward the middle of its neighbours: 0 changes nothing
        // and 1 puts it right there, which evenly spaced points on a line do not show. The end
        // points stay put.
        float w;
        SxPointList expected;
    };
    const Case cases[] = {
        { line ({ { 0, 0 }, { 10, 10 }, { 20, 0 } }), 0.0f, line ({ { 0, 0 }, { 10, 10 }, { 20, 0 } }) },
        { line ({ { 0, 0 }, { 5, 5 }, { 10, 10 } }), 1.0f, line ({ { 0, 0 }, { 5, 5 }, { 10, 10 } }) },
        // point 1: x = (0 + 20) / 2 * 0.5 + 0.5 * 10 = 10, y = 0 * 0.5 + 0.5 * 10 = 5;
        // point 2 uses the moved point 1: y = (5 + 10) / 2 * 0.5 + 0 = 3.75 (2.5 from the originals).
        { line ({ { 0, 0 }, { 10, 10 }, { 20, 0 }, { 30, 10 } }), 0.5f,
          line ({ { 0, 0 }, { 10, 5 }, { 20, 3.75f }, { 30, 10 } }) },
        { line ({ { 0, 0 }, { 10, 10 } }), 1.0f, line ({ { 0, 0 }, { 10, 10 } }) },
    };
    for (const auto& c : cases)
    {
        SxPointList list = c.in;
        // Works in place from front to back, so each point sees the already moved neighbour before
        // it. Computing from a copy of the originals would give other numbers.
        list.smoothPointList (c.w);
        expectPoints (list, c.expected, 1e-6f);
    }
}

TEST (PointList, CleanDropsReversalsAndCrowdedPoints)
{
    struct Case
    {
        SxPointList in;
        SxPointList expected;
    };
    // The end point has no special protection here, unlike in thinPointList(): the right-angle row
    // loses its last point. The gentle bend in the last row passes untouched.
    const Case cases[] = {
        // (5, 0) turns back: dropped, and the neighbourhood of point 1 relaxes to the middle of
        // its neighbours, (0 + 20) / 2 and (0 + 0) / 2.
        { line ({ { 0, 0 }, { 10, 4 }, { 5, 0 }, { 20, 0 } }), line ({ { 0, 0 }, { 10, 0 }, { 20, 0 } }) },
        // point 1 is 2 from point 0: the point after it goes.
        { line ({ { 0, 0 }, { 2, 0 }, { 4, 0 }, { 20, 0 } }), line ({ { 0, 0 }, { 2, 0 }, { 20, 0 } }) },
        // a right angle has a dot product of 0 < 0.1
        { line ({ { 0, 0 }, { 10, 0 }, { 10, 10 } }), line ({ { 0, 0 }, { 10, 0 } }) },
        { line ({ { 0, 0 }, { 10, 0 }, { 20, 1 }, { 30, 3 } }), line ({ { 0, 0 }, { 10, 0 }, { 20, 1 }, { 30, 3 } }) },
    };
    for (const auto& c : cases)
    {
        SxPointList list = c.in;
        list.cleanPointList();
        expectPoints (list, c.expected, 1e-6f);
    }
}

TEST (PointList, FillPolygonFillsTheSquareInteriorExcludingTheRightEdgeColumnStart)
{
    SxImageAlphaByte image (20, 20);
    SxPointList square = line ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    // The list itself is changed, as the fill appends the first point to close the outline.
    square.fillPolygon (image, 200);
    EXPECT_EQ (square.size(), 5u); // closed in place
    // The square spans 0 to 10 both ways, but only rows 0 to 9 and columns 1 to 9 are set: the
    // bottom row and both edge columns stay clear.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ (image.getLinePointer (y)[x], (y <= 9 && x >= 1 && x <= 9) ? 200 : 0) << x << ", " << y;

    // The last point already equals the first, so nothing is appended and the size stays 4.
    SxPointList closed = line ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } });
    closed.fillPolygon (image, 1);
    EXPECT_EQ (closed.size(), 4u);
}

TEST (PointList, FillPolygonMatchesTheEdgeCrossingsOfEachRowAndClipsToTheImage)
{
    // The outlines reach past the image on each side in turn, to test that clipping does not
    // disturb the pairing of crossings. The last one has to leave the image blank.
    const SxPointList outlines[] = {
        line ({ { 2, 1 }, { 27, 6 }, { 9, 23 } }),                              // triangle
        line ({ { 1, 1 }, { 28, 2 }, { 14, 12 }, { 27, 27 }, { 3, 25 } }),      // concave
        line ({ { -8, -5 }, { 12, -3 }, { 40, 14 }, { 20, 45 }, { -10, 20 } }), // past every edge
        line ({ { 5.9f, 2.7f }, { 25.2f, 3.9f }, { 15.5f, 29.99f } }),          // truncated ends
        line ({ { 3, -20 }, { 20, -4 }, { 10, -1 } }),                          // wholly above the image
    };
    for (const auto& outline : outlines)
    {
        SxImageAlphaByte image (30, 30);
        SxPointList list = outline;
        list.fillPolygon (image, 255);
        // The reference is built from the untouched outline, not from the list that the fill has
        // just closed.
        const auto expected = referenceFill (outline, 30, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ (image.getLinePointer (y)[x] != 0, expected[(size_t) y][(size_t) x] != 0)
                    << "at " << x << ", " << y << " of " << str (outline);
    }
}

TEST (PointList, DrawingSkipsTheFirstSpan)
{
    // The first span runs along row 5 to (9, 5), and the second goes down column 9 to (9, 9); only
    // the second is expected to be drawn.
    const SxPointList path = line ({ { 0, 5 }, { 9, 5 }, { 9, 9 } });
    SxImageAlphaByte mask (10, 10);
    path.drawPointListAlpha (mask);
    SxImageRgbaBytes rgba (10, 10);
    path.drawPointListRgba (rgba);
    for (int y = 5; y <= 9; ++y)
    {
        EXPECT_EQ (mask.getLinePointer (y)[9], 255) << y;
        EXPECT_EQ (rgba.getPixel (9, y), 0xffffffffu) << y;
    }
    // Column 9 is left out because pixel (9, 5) is also the start of the second span and is
    // therefore set.
    for (int x = 0; x < 9; ++x)
    {
        EXPECT_EQ (mask.getLinePointer (5)[x], 0) << x;
        EXPECT_EQ (rgba.getPixel (x, 5), 0u) << x;
    }
}

TEST (PointList, OverlapOfConvexPolygons)
{
    // The first corner is repeated at the end so that consecutive points supply all four edges,
    // the closing one included.
    auto box = [] (float x, float y, float w, float h) {
        return line ({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h }, { x, y } });
    };
    struct Case
    {
        SxPointList a, b;
        bool overlap;
    };
    // Touching counts as overlapping. The separated diamond has an edge on x + y = 22, while the
    // square's nearest corner only reaches 10 + 10 = 20; both orders are listed because the
    // normals of either polygon may hold the gap. In the last row that edge lies on x + y = 17, so
    // the shapes meet.
    const Case cases[] = {
        { box (0, 0, 1, 1), box (1.5f, 0, 1, 1), false }, // a gap of 0.5
        { box (0, 0, 1, 1), box (1, 0, 1, 1), true },     // a shared edge
        { box (0, 0, 10, 10), box (3, 3, 2, 2), true },   // nested
        { box (0, 0, 10, 10), box (5, 5, 10, 10), true },
        // a diamond whose bounding box overlaps the square but whose edge separates them: only
        // the diamond's own edge normal finds the gap
        { box (0, 0, 10, 10), line ({ { 14, 8 }, { 20, 14 }, { 14, 20 }, { 8, 14 }, { 14, 8 } }), false },
        { line ({ { 14, 8 }, { 20, 14 }, { 14, 20 }, { 8, 14 }, { 14, 8 } }), box (0, 0, 10, 10), false },
        { box (0, 0, 10, 10), line ({ { 14, 3 }, { 20, 9 }, { 14, 15 }, { 8, 9 }, { 14, 3 } }), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.a.pointListsOverlap (c.b), c.overlap) << str (c.a) << " / " << str (c.b);
}

TEST (PointList, TranslateAndAssign)
{
    SxPointList list = line ({ { 1, 2 }, { 3, 4 } });
    list[1].extra1 = 6.0f;
    // The offset is added to the coordinates alone; the marker in extra1 must stay with its point.
    list.translatePointList (SxPoint (10, -1));
    expectPoints (list, line ({ { 11, 1 }, { 13, 3 } }));
    EXPECT_EQ (list[1].extra1, 6.0f);
    const SxPoint more[] = { { 7, 7 }, { 8, 8 }, { 9, 9 } };
    // The range is half-open and replaces the old contents: starting one past the beginning skips
    // (7, 7), and nothing of the translated points remains.
    list.assignPointList (std::begin (more) + 1, std::end (more));
    expectPoints (list, line ({ { 8, 8 }, { 9, 9 } }));
}
