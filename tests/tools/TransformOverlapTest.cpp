#include "tools/geometry/SxTransform.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace overlaptest
{
constexpr double quarterPi = 0.78539816339744830962;

SxTransform square (float cx, float cy, float side, double orientation = 0.0)
{
    SxTransform t (SxPoint (cx, cy), orientation, SxPoint (side, side));
    t.updateCorners();
    return t;
}

// Inside the closed quad c0, c1, c3, c2 by half-planes in double precision, with a little slack
// for points sampled on its edges.
bool insideQuad (const SxTransform& t, double x, double y)
{
    const SxPoint* ring[] = { &t.corner0, &t.corner1, &t.corner3, &t.corner2 };
    int sign = 0;
    for (int i = 0; i < 4; ++i)
    {
        const SxPoint& a = *ring[i];
        const SxPoint& b = *ring[(i + 1) % 4];
        const double ex = (double) b.x - a.x, ey = (double) b.y - a.y;
        const double cross = (ex * (y - a.y) - ey * (x - a.x)) / std::sqrt (ex * ex + ey * ey);
        if (std::abs (cross) < 1e-4)
            continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

// The bounds of the intersection by sampling: every point of either outline (1/2000 of an edge
// apart) that lies in the other quad. The intersection of two convex quads is bounded by such
// points, so their box is its box; empty when the areas do not overlap.
FloatBox sampledIntersectionBounds (const SxTransform& a, const SxTransform& b, bool& touching)
{
    FloatBox box = FloatBox::empty();
    std::vector<SxPoint> found;
    for (const auto* pair : { &a, &b })
    {
        const SxTransform& t = *pair;
        const SxTransform& other = pair == &a ? b : a;
        const SxPoint* ring[] = { &t.corner0, &t.corner1, &t.corner3, &t.corner2 };
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k <= 2000; ++k)
            {
                const double f = k / 2000.0;
                const double x = ring[i]->x + (ring[(i + 1) % 4]->x - ring[i]->x) * f;
                const double y = ring[i]->y + (ring[(i + 1) % 4]->y - ring[i]->y) * f;
                if (insideQuad (other, x, y))
                    box.includePoint (SxPoint ((float) x, (float) y));
            }
    }
    // Quads that only touch share a line or a point, not an area.
    touching = box != FloatBox::empty() && (box.right - box.left < 1e-3f || box.bottom - box.top < 1e-3f);
    return box;
}
} // namespace overlaptest

using namespace overlaptest;

TEST (TransformOverlap, IntersectionBoundsAgreeWithSampling)
{
    struct Case
    {
        SxTransform a, b;
        bool overlap;
    };
    const Case cases[] = {
        { square (0, 0, 20), square (10, 5, 20), true },                        // overlapping
        { square (0, 0, 20), square (20, 0, 20), false },                       // touching edges
        { square (0, 0, 20), square (20, 20, 20), false },                      // touching corners
        { square (0, 0, 40), square (3, -4, 10), true },                        // nested
        { square (0, 0, 20), square (50, 0, 20), false },                       // disjoint
        { square (0, 0, 20), square (10, 10, 20, quarterPi), true },            // turned, overlapping
        { square (100, 100, 30), square (100, 100, 30, quarterPi), true },      // the eight-point star
        { square (0, 0, 40, quarterPi), square (2, 1, 8), true },               // nested in a diamond
        { square (0, 0, 20, quarterPi), square (24, 0, 12, quarterPi), false }, // disjoint diamonds
        { square (0, 0, 20, quarterPi), square (15, 15, 10), false },           // past the diamond's side
        { square (0.3f, 0.7f, 15.5f, 0.3), square (9.1f, 4.2f, 11.25f, -0.9), true },
    };
    for (const auto& c : cases)
    {
        bool touching = false;
        const FloatBox sampled = sampledIntersectionBounds (c.a, c.b, touching);
        const FloatBox clipped = c.a.intersectionBounds (c.b);
        if (! c.overlap)
        {
            EXPECT_TRUE (sampled == FloatBox::empty() || touching);
            EXPECT_EQ (clipped, FloatBox::empty());
            EXPECT_FALSE (c.a.intersects (c.b));
            continue;
        }
        ASSERT_NE (clipped, FloatBox::empty());
        EXPECT_NEAR (clipped.left, sampled.left, 0.01);
        EXPECT_NEAR (clipped.top, sampled.top, 0.01);
        EXPECT_NEAR (clipped.right, sampled.right, 0.01);
        EXPECT_NEAR (clipped.bottom, sampled.bottom, 0.01);
        const FloatBox reverse = c.b.intersectionBounds (c.a);
        EXPECT_NEAR (reverse.left, clipped.left, 0.01);
        EXPECT_NEAR (reverse.bottom, clipped.bottom, 0.01);
        EXPECT_TRUE (c.a.intersects (c.b));
        EXPECT_TRUE (c.b.intersects (c.a));
    }
}

TEST (TransformOverlap, IntersectsBoxByCornersContainmentOrCrossings)
{
    const SxTransform diamond = square (100, 100, 40, quarterPi); // corners 28.28 from the centre
    struct Case
    {
        FloatBox box;
        bool hit;
    };
    const Case cases[] = {
        { FloatBox (60, 60, 140, 140), true },    // holds every corner
        { FloatBox (120, 95, 140, 105), true },   // holds the right corner only
        { FloatBox (95, 95, 105, 105), true },    // inside the diamond: no corner, no crossing
        { FloatBox (110, 70, 150, 90), true },    // crosses an edge, holds no corner
        { FloatBox (120, 120, 150, 150), false }, // in the bounds, past the diamond's side
        { FloatBox (200, 200, 220, 220), false },
        { FloatBox (60, 99, 140, 101), true }, // a thin band across the middle
    };
    for (const auto& c : cases)
        EXPECT_EQ (diamond.intersectsBox (c.box), c.hit) << c.box.left << "," << c.box.top;

    // The empty constant holds no corner, so only containment and crossings decide: its edges run
    // along x and y = +-50000, which a rectangle there crosses and a rectangle anywhere else does
    // not.
    EXPECT_FALSE (diamond.intersectsBox (FloatBox::empty()));
    EXPECT_TRUE (square (50000, 0, 100).intersectsBox (FloatBox::empty()));
    EXPECT_TRUE (square (0, 0, 200000).intersectsBox (FloatBox::empty()));
    // An all-zero box is empty as well; a rectangle round the origin holds it.
    EXPECT_TRUE (square (0, 0, 10).intersectsBox (FloatBox (0, 0, 0, 0)));
    EXPECT_FALSE (square (100, 100, 10).intersectsBox (FloatBox (0, 0, 0, 0)));
}

TEST (TransformOverlap, IntersectsWhenEitherHoldsTheOtherOrTheyOverlap)
{
    EXPECT_TRUE (square (0, 0, 100).intersects (square (5, 5, 10)));
    EXPECT_TRUE (square (5, 5, 10).intersects (square (0, 0, 100)));
    EXPECT_TRUE (square (0, 0, 20).intersects (square (15, 15, 20, quarterPi)));
    EXPECT_FALSE (square (0, 0, 20).intersects (square (40, 0, 20, quarterPi)));
}
