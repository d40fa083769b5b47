/*
 * Checks a turned rectangle, SxTransform, against positions worked out separately from its centre,
 * size and orientation. The shared shapes go through make, which builds the transform and
 * refreshes its corners, while along supplies the expected image point for an offset in the
 * rectangle's own axes. The tests cover corners, mapping, bounds, coverage and handles, then the
 * operations that change a transform: dragging, remapping and rescaling. After a drag, the tests
 * call updateCorners before they read handle points again. Loops over the shapes use tolerances
 * for float rounding, and small cases with round numbers pin exact results.
 */
#include "tools/geometry/SxTransform.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace transformtest
{
constexpr double pi = 3.14159265358979323846;

// Plain numbers rather than an SxTransform, so that expected values can be computed without the
// class under test.
struct Shape
{
    // Centre, then full width and height in pixels; the formulas below halve the sizes where they
    // need distances from the centre.
    float cx, cy, w, h;
    // Radians. A positive angle carries the width axis towards negative y: at pi / 2 it points
    // along (0, -1).
    double orientation;
};

// Centres, sizes and orientations the transform tests share (turned both ways, past a quarter
// and a half turn, tall and wide).
const Shape shapes[] = {
    { 0, 0, 100, 100, 0.0 },        { 200, 150, 120, 40, 0.3 }, { -30, 75, 30, 90, -0.7 },
    { 640, 480, 300, 200, pi / 2 }, { 50, 50, 64, 16, 2.5 },    { 1000, 20, 17, 33, -pi / 4 },
};

// Returns a transform that is ready for reading. A test that constructs SxTransform directly and
// then looks at corners or mapping has to call updateCorners itself.
SxTransform make (const Shape& s)
{
    SxTransform t (SxPoint (s.cx, s.cy), s.orientation, SxPoint (s.w, s.h));
    t.updateCorners();
    return t;
}

// Labels failure messages, since one expectation runs for many shapes and its line alone would not
// tell which one failed.
std::string describe (const Shape& s)
{
    return std::to_string (s.cx) + "," + std::to_string (s.cy) + " " + std::to_string (s.w) + "x" +
           std::to_string (s.h) + " @" + std::to_string (s.orientation);
}

// The point at (a, b) in the rectangle's own axes, measured from its centre in pixels.
SxPoint along (const Shape& s, double a, double b)
{
    // The width axis is (c, -n) and the height axis (n, c), which are perpendicular unit vectors,
    // so a and b stay true pixel distances. At pi / 2, a = 10 moves the point by (0, -10) and b =
    // 10 moves it by (10, 0).
    const double c = std::cos (s.orientation), n = std::sin (s.orientation);
    // The sum is formed in double and narrowed once, which keeps the expected value closer than
    // the tolerances used on it.
    return { (float) (s.cx + a * c + b * n), (float) (s.cy - a * n + b * c) };
}
} // namespace transformtest

using namespace transformtest;

// Fixes the corner numbering that the other tests build on, as well as the direction of turning.
TEST (Transform, CornersLieHalfASizeAlongEachAxis)
{
    for (const auto& s : shapes)
    {
        const SxTransform t = make (s);
        // The order is (-u, -v), (-u, +v), (+u, -v), (+u, +v). It is not a walk round the outline,
        // which would be 0, 1, 3, 2; opposite corners have numbers that add up to 3.
        const SxPoint expected[] = { along (s, -s.w / 2, -s.h / 2), along (s, -s.w / 2, s.h / 2),
                                     along (s, s.w / 2, -s.h / 2), along (s, s.w / 2, s.h / 2) };
        const SxPoint* corners[] = { &t.corner0, &t.corner1, &t.corner2, &t.corner3 };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR (corners[i]->x, expected[i].x, 1e-3) << describe (s) << " corner " << i;
            EXPECT_NEAR (corners[i]->y, expected[i].y, 1e-3) << describe (s) << " corner " << i;
        }
    }
    // Worked by hand, without along, so a sign error shared by both would still show. Corner 0 is
    // a = -50, b = -25; with cosine 0 and sine 1 that gives x = -25 and y = 50.
    SxTransform turned (SxPoint (0, 0), pi / 2, SxPoint (100, 50));
    turned.updateCorners();
    EXPECT_NEAR (turned.corner0.x, -25.0f, 1e-4);
    EXPECT_NEAR (turned.corner0.y, 50.0f, 1e-4);
    EXPECT_NEAR (turned.corner2.x, -25.0f, 1e-4);
    EXPECT_NEAR (turned.corner2.y, -50.0f, 1e-4);
}

// Samples a grid that reaches a quarter of the size beyond the rectangle, because the mapping has
// to hold outside the unit square too. The step 0.125 is exact in binary, so both loops do reach
// 1.25.
TEST (Transform, MapsImageToUnitAndBack)
{
    for (const auto& s : shapes)
    {
        const SxTransform t = make (s);
        for (float u = -0.25f; u <= 1.25f; u += 0.125f)
            for (float v = -0.25f; v <= 1.25f; v += 0.125f)
            {
                const SxPoint p = along (s, (u - 0.5) * s.w, (v - 0.5) * s.h);
                // imageToUnit overwrites its arguments, so it works on copies and p stays
                // available for the way back.
                float x = p.x, y = p.y;
                t.imageToUnit (x, y);
                EXPECT_NEAR (x, u, 1e-4) << describe (s);
                EXPECT_NEAR (y, v, 1e-4) << describe (s);
                // Starts again from the exact u and v instead of the mapped x and y, so errors of
                // the two directions are not added or cancelled.
                float bx = u, by = v;
                t.unitToImage (bx, by);
                EXPECT_NEAR (bx, p.x, 2e-3) << describe (s);
                EXPECT_NEAR (by, p.y, 2e-3) << describe (s);
            }
    }
    // A default transform must have its middle at the image origin and a size the mapping can use:
    // (0, 0) has to land on exactly (0.5, 0.5).
    SxTransform d;
    d.updateCorners();
    float x = 0, y = 0;
    d.imageToUnit (x, y);
    EXPECT_EQ (x, 0.5f);
    EXPECT_EQ (y, 0.5f);
}

TEST (Transform, BoundsTruncateTheCornerExtremes)
{
    for (const auto& s : shapes)
    {
        const SxTransform t = make (s);
        // The start values are part of the expected result. Because r and b begin at 0, a
        // rectangle wholly at negative coordinates gets right or bottom -1 instead of its own
        // extreme.
        float l = 50000, top = 50000, r = 0, b = 0;
        for (const SxPoint* c : { &t.corner0, &t.corner1, &t.corner2, &t.corner3 })
        {
            l = std::min (l, c->x);
            top = std::min (top, c->y);
            r = std::max (r, c->x);
            b = std::max (b, c->y);
        }
        // Truncation goes towards zero, so -50.5 becomes -50, not -51. The far sides then lose
        // one: corners at -50 and 50 give -50 and 49.
        EXPECT_EQ (t.getBounds(), FloatBox (std::trunc (l), std::trunc (top), std::trunc (r) - 1, std::trunc (b) - 1))
            << describe (s);
    }
    EXPECT_EQ (make ({ 0, 0, 100, 100, 0 }).getBounds(), FloatBox (-50, -50, 49, 49));
    // The right corners lie at x = -150, but the maximum stays at its start value 0, and 0 - 1 is
    // -1.
    EXPECT_EQ (make ({ -200, 50, 100, 20, 0 }).getBounds().right, -1.0f); // wholly left of x = 0
}

// The third argument of coverageAt switches the soft band outside the edges on; without it the
// result is 1 inside and 0 outside.
TEST (Transform, CoverageFallsLinearlyOverOnePixelOutsideEachEdge)
{
    for (const auto& s : shapes)
    {
        const SxTransform t = make (s);
        // Starting at 0.05 keeps the samples well off the edges, where rounding could put a point
        // on either side.
        for (float u = 0.05f; u < 1.0f; u += 0.1f)
            for (float v = 0.05f; v < 1.0f; v += 0.1f)
            {
                const SxPoint p = along (s, (u - 0.5) * s.w, (v - 0.5) * s.h);
                ASSERT_EQ (t.coverageAt (p.x, p.y, true), 1.0f) << describe (s);
                ASSERT_EQ (t.coverageAt (p.x, p.y, false), 1.0f) << describe (s);
            }
        // Outward from the middle of each edge: 1 - distance up to one pixel, then nothing.
        const double outward[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (const auto& o : outward)
            for (double d : { 0.125, 0.25, 0.5, 0.75, 0.9, 1.0, 1.5, 3.0 })
            {
                // One factor of o is zero, so the point lies straight out from an edge's middle
                // and only that edge affects the coverage.
                const SxPoint p = along (s, o[0] * (s.w / 2 + d), o[1] * (s.h / 2 + d));
                EXPECT_NEAR (t.coverageAt (p.x, p.y, true), std::max (0.0, 1.0 - d), 2e-3)
                    << describe (s) << " d " << d;
                EXPECT_EQ (t.coverageAt (p.x, p.y, false), 0.0f) << describe (s);
            }
        // Outside a corner both edges count: (1 - a)(1 - b).
        const SxPoint p = along (s, s.w / 2 + 0.5, s.h / 2 + 0.25);
        // Half a pixel past one edge and a quarter past the other gives 0.5 * 0.75 = 0.375.
        EXPECT_NEAR (t.coverageAt (p.x, p.y, true), 0.5 * 0.75, 2e-3) << describe (s);
    }
    // On the edges of an upright square: the near edges are inside, the far ones are not (the
    // unit square is half-open), and their outer band starts at full coverage.
    const SxTransform d = make ({ 0, 0, 100, 100, 0 });
    EXPECT_EQ (d.coverageAt (-50, 0, false), 1.0f);
    EXPECT_EQ (d.coverageAt (50, 0, false), 0.0f);
    // Exactly at v = 1 the expected value is 0 even with the band on, whereas half a pixel further
    // out, as at x = 50.5 below, it is 0.5.
    EXPECT_EQ (d.coverageAt (0, 50, true), 0.0f);
    EXPECT_EQ (d.coverageAt (49.9f, 0, false), 1.0f);
    EXPECT_NEAR (d.coverageAt (50.5f, 0, true), 0.5f, 1e-5);
    EXPECT_EQ (d.coverageAt (52, 0, true), 0.0f);
    // containsPoint accepts the one-pixel band as well: 0.5 outside the edge still counts, 1.5
    // does not.
    EXPECT_TRUE (d.containsPoint (SxPoint (50.5f, 0)));
    EXPECT_FALSE (d.containsPoint (SxPoint (51.5f, 0)));
}

TEST (Transform, HandlesAreCornersAndEdgeMiddles)
{
    for (const auto& s : shapes)
    {
        const SxTransform t = make (s);
        // Handles 0 to 3 are the corners under the same numbers; 4 and 5 are the middles of the -v
        // and +v edges, 6 and 7 those of the -u and +u edges.
        const SxPoint expected[] = { t.corner0,
                                     t.corner1,
                                     t.corner2,
                                     t.corner3,
                                     along (s, 0, -s.h / 2),
                                     along (s, 0, s.h / 2),
                                     along (s, -s.w / 2, 0),
                                     along (s, s.w / 2, 0) };
        for (int h = 0; h < 8; ++h)
        {
            EXPECT_NEAR (t.getHandlePoint (h).x, expected[h].x, 1e-3) << describe (s) << " handle " << h;
            EXPECT_NEAR (t.getHandlePoint (h).y, expected[h].y, 1e-3) << describe (s) << " handle " << h;
        }
    }
}

TEST (Transform, CornerDragsKeepTheOppositeCorner)
{
    const SxPoint minSize (15, 15);
    // Outward signs of handles 0 to 3 along u and v, in the corner numbering.
    const double su[] = { -1, -1, 1, 1 }, sv[] = { -1, 1, -1, 1 };
    const int opposite[] = { 3, 2, 1, 0 };
    for (const auto& s : shapes)
        for (int h = 0; h < 4; ++h)
            for (bool modifier : { false, true })
                for (double stretch : { 1.5, 0.5, -0.3 }) // grow, shrink, and past the opposite corner
                {
                    // A fresh transform for each combination, since dragHandle changes it in
                    // place.
                    SxTransform t = make (s);
                    const SxPoint q = t.getHandlePoint (opposite[h]);
                    // Target: from the opposite corner, the width times stretch along u and 0.8 times
                    // the height along v, towards the dragged corner.
                    const double a = stretch * s.w, b = 0.8 * s.h;
                    const double c = std::cos (s.orientation), n = std::sin (s.orientation);
                    const SxPoint target ((float) (q.x + su[h] * a * c + sv[h] * b * n),
                                          (float) (q.y - su[h] * a * n + sv[h] * b * c));
                    t.dragHandle (h, target, modifier, false, minSize);
                    // Each dimension is held at the minimum separately. Past the opposite corner a
                    // is negative, so the width stops at 15 and the rectangle does not flip.
                    double w = std::max (a, 15.0), hh = std::max (b, 15.0);
                    if (modifier)
                    {
                        // The modifier keeps the proportions by enlarging the dimension that falls
                        // short, so neither drops below its minimum again. For 120 x 40 shrunk by
                        // 0.5, w = 60 and hh = 32; 32 * 3 = 96 exceeds 60, so the size becomes 96
                        // x 32.
                        const double k = (double) s.w / s.h;
                        if (w > hh * k)
                            hh = w / k;
                        else
                            w = hh * k;
                    }
                    EXPECT_NEAR (t.size.x, w, 1e-2) << describe (s) << " handle " << h << " " << stretch;
                    EXPECT_NEAR (t.size.y, hh, 1e-2) << describe (s) << " handle " << h << " " << stretch;
                    t.updateCorners();
                    EXPECT_NEAR (t.getHandlePoint (opposite[h]).x, q.x, 2e-2) << describe (s) << " handle " << h;
                    EXPECT_NEAR (t.getHandlePoint (opposite[h]).y, q.y, 2e-2) << describe (s) << " handle " << h;
                }

    SxTransform d = make ({ 0, 0, 100, 100, 0 });
    // The corner at (-50, -50) stays, so the size is 80 + 50 = 130 and the centre (80 - 50) / 2 =
    // 15.
    d.dragHandle (3, SxPoint (80, 80), false, false, minSize);
    EXPECT_EQ (d.size.x, 130.0f);
    EXPECT_EQ (d.size.y, 130.0f);
    EXPECT_EQ (d.centre.x, 15.0f);
    EXPECT_EQ (d.centre.y, 15.0f);
    SxTransform m = make ({ 0, 0, 100, 100, 0 });
    // The pointer alone would give 130 x 110; the square's proportions raise the height to 130.
    m.dragHandle (3, SxPoint (80, 60), true, false, minSize);
    EXPECT_EQ (m.size.x, 130.0f);
    EXPECT_EQ (m.size.y, 130.0f);
    SxTransform kept = make ({ 0, 0, 100, 100, 0 });
    // With the fourth argument set the centre stays put, yet the size is still measured from the
    // opposite corner: 130, not 2 * 80 = 160.
    kept.dragHandle (3, SxPoint (80, 80), false, true, minSize);
    EXPECT_EQ (kept.centre.x, 0.0f);
    EXPECT_EQ (kept.size.x, 130.0f);
    SxTransform none = make ({ 0, 0, 100, 100, 0 });
    // Handles end at 7, and a number beyond them must leave the size alone.
    none.dragHandle (8, SxPoint (80, 80), false, false, minSize);
    EXPECT_EQ (none.size.x, 100.0f);
}

TEST (Transform, EdgeDragsMoveOneEdgeOrBothSymmetrically)
{
    // The two minimums differ, so using the wrong one for an axis makes the shrinking cases fail.
    const SxPoint minSize (15, 12);
    // handle, axis (0 along u, 1 along v), outward sign
    const int edges[4][3] = { { 4, 1, -1 }, { 5, 1, 1 }, { 6, 0, -1 }, { 7, 0, 1 } };
    for (const auto& s : shapes)
        for (const auto& e : edges)
            for (double reach : { 1.4, 0.6, -0.5 }) // from the opposite edge, in sizes of the dragged dimension
                for (bool modifier : { false, true })
                {
                    SxTransform t = make (s);
                    const double old = e[1] == 0 ? s.w : s.h, other = e[1] == 0 ? s.h : s.w;
                    const double minimum = e[1] == 0 ? minSize.x : minSize.y;
                    // The opposite edge's middle, then reach * old outwards, and a sideways slip
                    // that must be ignored.
                    const double from = -e[2] * old / 2, to = from + e[2] * reach * old;
                    const SxPoint target = e[1] == 0 ? along (s, to, 0.3 * other) : along (s, 0.3 * other, to);
                    const SxPoint oppositeMiddle = e[1] == 0 ? along (s, from, 0) : along (s, 0, from);
                    t.dragHandle (e[0], target, modifier, false, minSize);
                    const double d = std::max (reach * old, minimum);
                    // The modifier moves both edges by d - old, so the size becomes old + 2 * (d -
                    // old) = 2 * d - old. With old = 100, reach 1.4 gives 180 and reach 0.6 gives
                    // 20. The minimum applies again afterwards, because doubling a shrink can go
                    // below it.
                    const double expected = modifier ? std::max (2 * d - old, minimum) : d;
                    EXPECT_NEAR (e[1] == 0 ? t.size.x : t.size.y, expected, 1e-2)
                        << describe (s) << " handle " << e[0] << " reach " << reach << " mod " << modifier;
                    // Compared exactly: the other dimension must not be recomputed, whatever the
                    // sideways slip.
                    EXPECT_EQ (e[1] == 0 ? t.size.y : t.size.x, (float) other);
                    t.updateCorners();
                    if (modifier)
                    {
                        EXPECT_EQ (t.centre.x, s.cx);
                        EXPECT_EQ (t.centre.y, s.cy);
                    }
                    else
                    {
                        const int oppositeHandle = e[0] ^ 1; // 4 <-> 5, 6 <-> 7
                        EXPECT_NEAR (t.getHandlePoint (oppositeHandle).x, oppositeMiddle.x, 2e-2) << describe (s);
                        EXPECT_NEAR (t.getHandlePoint (oppositeHandle).y, oppositeMiddle.y, 2e-2) << describe (s);
                    }
                }

    SxTransform d = make ({ 0, 0, 100, 100, 0 });
    // The right edge goes from 50 to 80 and the left one from -50 to -80, hence 160.
    d.dragHandle (7, SxPoint (80, 0), true, false, SxPoint (15, 15));
    EXPECT_EQ (d.size.x, 160.0f);
    EXPECT_EQ (d.centre.x, 0.0f);
    // Symmetric, past the opposite edge: stops at the minimum instead of 2 * 15 - 100 = -70.
    SxTransform past = make ({ 0, 0, 100, 100, 0 });
    past.dragHandle (7, SxPoint (-80, 0), true, false, SxPoint (15, 15));
    EXPECT_EQ (past.size.x, 15.0f);
}

TEST (Transform, RemapCornersCarriesARectangleBetweenFrames)
{
    for (const auto& s : shapes)
    {
        const SxTransform from = make (s);
        // A frame twice as wide and half as tall again, elsewhere and turned further. (The sizes
        // are measured between edges whose ends are truncated to whole pixels, so the edges are
        // kept several pixels apart.)
        const Shape toShape { s.cx + 300, s.cy - 100, s.w * 2, s.h * 1.5f, s.orientation + 0.4 };
        const SxTransform to = make (toShape);
        // A rectangle inside "from", along its axes, a quarter of its size, off centre.
        const SxPoint c = along (s, 0.1 * s.w, -0.2 * s.h);
        SxTransform item (c, s.orientation, SxPoint (s.w / 4, s.h / 4));
        item.updateCorners();
        // The destination frame comes first, the source frame second. The item keeps its relative
        // place: 0.1 of the width and -0.2 of the height from the frame's centre, before and
        // after.
        item.remapCorners (to, from);

        const double w = s.w / 4 * 2, h = s.h / 4 * 1.5;
        EXPECT_NEAR (item.size.x, w, 0.02) << describe (s);
        EXPECT_NEAR (item.size.y, h, 0.02) << describe (s);
        const SxPoint centre = along (toShape, 0.1 * toShape.w, -0.2 * toShape.h);
        EXPECT_NEAR (item.centre.x, centre.x, 0.02) << describe (s);
        EXPECT_NEAR (item.centre.y, centre.y, 0.02) << describe (s);
        // Angles that differ by whole turns are the same orientation, so the difference is reduced
        // to the range -pi to pi before comparing.
        const double turn = std::remainder (item.orientation - toShape.orientation, 2 * pi);
        EXPECT_NEAR (turn, 0.0, 1e-3) << describe (s);
        // Read without calling updateCorners, so remapCorners itself has to leave the corners
        // matching the new centre and size.
        EXPECT_NEAR (item.corner0.x, along (toShape, 0.1 * toShape.w - w / 2, -0.2 * toShape.h - h / 2).x, 0.05);

        // Between a frame and itself nothing changes.
        SxTransform same (c, s.orientation, SxPoint (s.w / 4, s.h / 4));
        same.updateCorners();
        same.remapCorners (from, from);
        EXPECT_NEAR (same.size.x, s.w / 4, 0.01);
        EXPECT_NEAR (same.centre.x, c.x, 0.01);
    }
}

TEST (Transform, RescaleScalesTheSizeWithoutTheCentringOffset)
{
    struct Case
    {
        int mode;
        SxPoint centre, size;
    };
    // From (100, 100) to (200, 100): stretch (2, 1), fill 2, fit 1, fit and centre 1 + offset 50.
    const Case cases[] = {
        { 1, { 20, 20 }, { 20, 10 } }, { 2, { 20, 40 }, { 20, 20 } }, { 3, { 10, 20 }, { 10, 10 } },
        { 4, { 60, 20 }, { 10, 10 } }, { 0, { 10, 20 }, { 10, 10 } },
    };
    for (const auto& c : cases)
    {
        SxTransform t (SxPoint (10, 20), 0.0, SxPoint (10, 10));
        // The arguments are the new extent, the old extent and the mode. For mode 4 the spare
        // width is 200 - 100, half of it goes on the centre, and 10 becomes 60; mode 0 changes
        // nothing.
        t.rescale (SxPoint (200, 100), SxPoint (100, 100), c.mode);
        EXPECT_EQ (t.centre.x, c.centre.x) << c.mode;
        EXPECT_EQ (t.centre.y, c.centre.y) << c.mode;
        EXPECT_EQ (t.size.x, c.size.x) << c.mode;
        EXPECT_EQ (t.size.y, c.size.y) << c.mode;
    }
    SxTransform origin (SxPoint (0, 0), 0.0, SxPoint (100, 100));
    // With the centre at the origin, only the offset shows in it: x becomes 50, while the width
    // stays 100 and does not take up the 50.
    origin.rescale (SxPoint (200, 100), SxPoint (100, 100), 4);
    EXPECT_EQ (origin.centre.x, 50.0f);
    EXPECT_EQ (origin.size.x, 100.0f);
}
