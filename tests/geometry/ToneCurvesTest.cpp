#include "geometry/ToneCurves.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace
{
SxPointList tonePoints (std::initializer_list<std::pair<float, float>> xy)
{
    SxPointList points;
    for (const auto& p : xy)
        points.push_back (SxPoint (p.first, p.second));
    return points;
}
} // namespace

TEST (ToneCurves, OneControlPointGivesAFlatTableAndClosesTheList)
{
    auto points = tonePoints ({ { 0.5f, 0.7f } });
    const auto table = buildToneCurveTable (points);
    ASSERT_EQ (table.size(), 256u);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ (table[(size_t) j], 178) << j;
    ASSERT_EQ (points.size(), 3u);
    EXPECT_EQ (points[0].x, 0.0f);
    EXPECT_EQ (points[0].y, 0.7f);
    EXPECT_EQ (points[2].x, 1.0f);
    EXPECT_EQ (points[2].y, 0.7f);
    EXPECT_EQ (points[0].weight, 1.0f);
}

TEST (ToneCurves, TheDiagonalLosesAtMostOneLevel)
{
    auto points = tonePoints ({ { 0, 0 }, { 1.0f / 3, 1.0f / 3 }, { 2.0f / 3, 2.0f / 3 }, { 1, 1 } });
    const auto table = buildToneCurveTable (points);
    for (int j = 0; j < 256; ++j)
        EXPECT_TRUE (table[(size_t) j] == j || table[(size_t) j] == j - 1) << j << ": " << table[(size_t) j];
    EXPECT_EQ (table[6], 5);
    EXPECT_EQ (table[255], 255);
    EXPECT_EQ (points.size(), 4u) << "already closed: nothing added";
}

TEST (ToneCurves, XIsClampedAndTheCurveIsClampedBetweenThePoints)
{
    // A steep bump overshoots above 1 between the points; the table stays within 0..255, and the
    // control points outside the square are pulled onto its edges.
    auto points = tonePoints ({ { -0.5f, 0.0f }, { 0.45f, 1.0f }, { 0.55f, 1.0f }, { 1.5f, 0.0f } });
    const auto table = buildToneCurveTable (points);
    EXPECT_EQ (points.front().x, 0.0f);
    EXPECT_EQ (points.back().x, 1.0f);
    int peak = 0;
    for (const auto v : table)
    {
        EXPECT_GE (v, 0);
        EXPECT_LE (v, 255);
        peak = std::max (peak, (int) v);
    }
    EXPECT_EQ (peak, 255) << "the overshoot is clamped, not wrapped";
    EXPECT_EQ (table[0], 0);
}

TEST (ToneCurves, OutsideThePointsTheLastYIsReturnedUnclamped)
{
    const SxPoint p0 (0.0f, 0.1f), p1 (0.3f, 0.4f), p2 (0.6f, 0.5f), p3 (1.0f, 1.7f);
    struct Case
    {
        float x;
        float expected;
    };
    for (const auto c : { Case { 1.5f, 1.7f }, Case { -0.5f, 1.7f }, Case { 1.0f, 1.7f } })
        EXPECT_EQ (evaluateFourPointCurve (c.x, p0, p1, p2, p3), c.expected) << c.x;
    // Inside, the value is clamped and equals the tone curve's reading on the same grid.
    auto points = tonePoints ({ { 0.0f, 0.1f }, { 0.3f, 0.4f }, { 0.6f, 0.5f }, { 1.0f, 1.7f } });
    EXPECT_EQ (evaluateFourPointCurve (0.3f, p0, p1, p2, p3), 0.4f);
    EXPECT_FLOAT_EQ (evaluateFourPointCurve (0.45f, p0, p1, p2, p3), evaluateToneCurve (0.45f, points));
    EXPECT_LE (evaluateFourPointCurve (0.99f, p0, p1, p2, p3), 1.0f);
    // The tone curve includes the upper end of its last span; outside 0..1 it gives the last y.
    EXPECT_EQ (evaluateToneCurve (1.0f, points), 1.0f);
    EXPECT_EQ (evaluateToneCurve (2.0f, points), 1.7f);
}

TEST (ToneCurves, ReadsTheSplineOnTheGridFromTheSpanStart)
{
    // Through (0, 0), (0.5, 1), (1, 0) the spline has M = (0, -12, 0); at x = 0.25 the reading is
    // taken at the first 1/255 grid point from 0 that is not below 0.25, which is 64/255.
    auto points = tonePoints ({ { 0, 0 }, { 0.5f, 1 }, { 1, 0 } });
    float h = 0.0f;
    while (h < 0.25f)
        h += 0.003921569f;
    const float t = h / 0.5f, u = 1.0f - t;
    const float expected = ((t * t * t - t) * -12.0f + (u * u * u - u) * 0.0f) * 0.25f / 6.0f + t;
    EXPECT_FLOAT_EQ (evaluateToneCurve (0.25f, points), expected);
    EXPECT_GT (expected, 0.25f * 2.0f) << "the spline bulges above the straight line";
}
