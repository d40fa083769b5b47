/*
 * Checks segments: where two of them cross, how far they are from points and from each other,
 * which edge of a box they cross, and how they are stored. Crossings are compared with
 * exactCrossing, which solves the same problem in double precision from end points truncated in
 * the same way. The direction and length held in a segment are filled by updateDirection, which
 * may also move the second end point. Saving and loading cover the x and y of the two ends, and
 * loading leaves the other fields checked here as they were.
 */
#include "geometry/SxSegment.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>

namespace segmenttest
{
SxSegment seg (float x1, float y1, float x2, float y2)
{
    return { SxPoint (x1, y1), SxPoint (x2, y2) };
}

// The crossing of the two lines through the truncated end points, in double precision.
bool exactCrossing (const SxSegment& a, const SxSegment& b, double& x, double& y)
{
    // Truncation goes towards zero: 10.9 becomes 10 and -0.25 becomes 0.
    const double x1 = std::trunc (a.mPt1.x), y1 = std::trunc (a.mPt1.y), x2 = std::trunc (a.mPt2.x),
                 y2 = std::trunc (a.mPt2.y);
    const double x3 = std::trunc (b.mPt1.x), y3 = std::trunc (b.mPt1.y), x4 = std::trunc (b.mPt2.x),
                 y4 = std::trunc (b.mPt2.y);
    // This is the cross product of the two directions. It is 0 for parallel lines, for collinear
    // ones and for a segment of no length; x and y are then left unwritten.
    const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0)
        return false;
    // t is the position along a, 0 at its first end and 1 at its second. For (0, 0)-(3, 1) and (0,
    // 1)-(3, 0), d is -6 and t = -3 / -6 = 0.5, which gives (1.5, 0.5). Nothing checks that t lies
    // within the segment, so this alone does not tell whether the segments meet.
    const double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d;
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
    return true;
}

// The side test as the low 32 bits of the line values would answer it.
bool lowBitsSameSide (int64_t r1, int64_t r2)
{
    // Going through the unsigned types keeps just the low 32 bits: -3000000000 becomes 1294967296,
    // a positive number.
    const int32_t l1 = (int32_t) (uint32_t) (uint64_t) r1, l2 = (int32_t) (uint32_t) (uint64_t) r2;
    // A value of 0 means that the point lies on the line, which counts as neither side.
    return l1 != 0 && l2 != 0 && ((l1 < 0) == (l2 < 0));
}
} // namespace segmenttest

using namespace segmenttest;

TEST (Segment, IntersectsAtTheRoundedCrossingOfTheTruncatedEnds)
{
    struct Case
    {
        SxSegment a, b;
        bool crosses;
    };
    const Case cases[] = {
        { seg (0, 0, 10, 10), seg (0, 10, 10, 0), true },
        { seg (0, 0, 10, 0), seg (5, 0, 15, 0), false },   // collinear overlap: parallel
        { seg (0, 0, 10, 0), seg (0, 5, 10, 5), false },   // parallel
        { seg (0, 0, 10, 0), seg (10, 0, 10, 10), true },  // a shared end point
        { seg (0, 0, 10, 0), seg (5, 0, 5, 10), true },    // an end on the other's inside
        { seg (0, 0, 10, 0), seg (5, 1, 5, 10), false },   // stops short
        { seg (0, 0, 10, 0), seg (11, -5, 11, 5), false }, // passes beyond the end
        { seg (0, 0, 3, 1), seg (0, 1, 3, 0), true },      // crossing (1.5, 0.5): rounds to (2, 1)
        { seg (0, 0, -3, -1), seg (0, -1, -3, 0), true },  // (-1.5, -0.5): rounds to (-2, -1)
        { seg (0, 0, 7, 2), seg (0, 3, 6, -1), true },
        // truncated, not rounded: tested as (0, 0)-(10, 0) against x = 10, touching at its end
        { seg (0.9f, 0, 10.9f, 0), seg (10.5f, -5, 10.5f, 5), true },
        { seg (0.9f, 0.9f, 10.9f, 0.9f), seg (0.5f, -5, 0.5f, 5), true },
    };
    for (const auto& c : cases)
    {
        // The weight is set beforehand to show that intersects writes no more than the
        // coordinates, whether or not the segments cross.
        SxPoint out (-99, -99);
        out.weight = 3.0f;
        const bool crosses = c.a.intersects (c.b, out);
        ASSERT_EQ (crosses, c.crosses) << c.a.mPt1.x << "," << c.a.mPt1.y << " " << c.b.mPt1.x << "," << c.b.mPt1.y;
        EXPECT_EQ (out.weight, 3.0f);
        if (! crosses)
            continue;
        double x = 0, y = 0;
        ASSERT_TRUE (exactCrossing (c.a, c.b, x, y));
        EXPECT_EQ (out.x, (float) std::round (x)) << x; // std::round: halves away from zero
        EXPECT_EQ (out.y, (float) std::round (y)) << y;
    }
    // Here the number is written out rather than taken from the helper. The ends 10.5 truncate to
    // 10; rounding them would have put the crossing at 11.
    SxPoint out;
    EXPECT_TRUE (seg (0.9f, 0, 10.9f, 0).intersects (seg (10.5f, -5, 10.5f, 5), out));
    EXPECT_EQ (out.x, 10.0f);
}

TEST (Segment, CrossingOfSegmentsLongerThan32767PixelsIsFound)
{
    // The line through (0, 0)-(60000, 0) gives (30000, 50000) the value -60000 * 50000 = -3e9 and
    // (30000, -20000) 1.2e9: opposite sides, but in their low 32 bits both are positive.
    const SxSegment a = seg (0, 0, 60000, 0), b = seg (30000, 50000, 30000, -20000);
    // Confirms that these numbers really do mislead a 32-bit test. With smaller coordinates the
    // checks below would pass without showing anything about long segments.
    ASSERT_TRUE (lowBitsSameSide (-60000LL * 50000, -60000LL * -20000));
    SxPoint out;
    ASSERT_TRUE (a.intersects (b, out));
    EXPECT_EQ (out.x, 30000.0f);
    EXPECT_EQ (out.y, 0.0f);
    ASSERT_TRUE (b.intersects (a, out));
    EXPECT_EQ (out.x, 30000.0f);

    // And a far diagonal pair rounds its crossing like a short one.
    const SxSegment c = seg (-40001, -40000, 40000, 40001), d = seg (-40000, 40000, 40000, -40000);
    ASSERT_TRUE (c.intersects (d, out));
    double x = 0, y = 0;
    ASSERT_TRUE (exactCrossing (c, d, x, y));
    EXPECT_EQ (out.x, (float) std::round (x));
    EXPECT_EQ (out.y, (float) std::round (y));
}

TEST (Segment, UpdateDirectionNudgesSharedCoordinatesAndCachesTheDirection)
{
    struct Case
    {
        SxSegment s;
        SxPoint expectedEnd;
    };
    // A coordinate shared by both ends is moved by 0.01 on the second end. Neither difference can
    // then be 0 in these cases, and even the zero-length segment gets a length to divide by.
    const Case cases[] = {
        { seg (5, 5, 5, 20), { 5.0f + 0.01f, 20 } },
        { seg (0, 2, 10, 2), { 10, 2.0f + 0.01f } },
        { seg (3, 3, 3, 3), { 3.0f + 0.01f, 3.0f + 0.01f } }, // zero length: nudged diagonally
        { seg (1, 2, 4, 6), { 4, 6 } },
    };
    // Each case is copied because updateDirection changes the segment's second end.
    for (auto c : cases)
    {
        const double length = c.s.updateDirection();
        EXPECT_EQ (c.s.mPt2.x, c.expectedEnd.x);
        EXPECT_EQ (c.s.mPt2.y, c.expectedEnd.y);
        // The difference is taken from the stored floats, as 5.01 has no exact float value.
        // Starting from the decimal 0.01 would miss the exact comparison below.
        const double dx = (double) c.expectedEnd.x - c.s.mPt1.x, dy = (double) c.expectedEnd.y - c.s.mPt1.y;
        const double expectedLength = std::sqrt (dx * dx + dy * dy);
        EXPECT_EQ (length, expectedLength);
        EXPECT_EQ (c.s.length, expectedLength);
        EXPECT_DOUBLE_EQ (c.s.unitX, dx / expectedLength);
        EXPECT_DOUBLE_EQ (c.s.unitY, dy / expectedLength);
        EXPECT_DOUBLE_EQ (c.s.inverseLength, 1.0 / expectedLength);
    }
    SxSegment vertical = seg (5, 5, 5, 20);
    // sqrt (15 * 15 + 0.01 * 0.01) is 15.0000033: the nudge lengthens the segment slightly.
    EXPECT_NEAR (vertical.updateDirection(), 15.0000033, 1e-6);
}

TEST (Segment, DistancesClampToTheEnds)
{
    struct Case
    {
        SxSegment s;
        SxPoint p;
        float expected;
    };
    // Beyond an end the distance is measured to that end: (15, 3) is 5 and 3 away from (10, 0),
    // which gives sqrt (34). A segment of no length is treated as a point. For the diagonal the
    // nearest point is (5, 5).
    const Case cases[] = {
        { seg (0, 0, 10, 0), { 15, 3 }, std::sqrt (34.0f) },
        { seg (0, 0, 10, 0), { 5, 3 }, 3.0f },
        { seg (0, 0, 10, 0), { -3, -4 }, 5.0f },
        { seg (0, 0, 0, 0), { 3, 4 }, 5.0f },
        { seg (0, 0, 10, 10), { 0, 10 }, std::sqrt (50.0f) },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.s.distanceToPoint (c.p), c.expected) << c.p.x << ", " << c.p.y;

    EXPECT_EQ (segmentDistance (seg (0, 0, 10, 10), seg (0, 10, 10, 0)), 0.0f);
    EXPECT_FLOAT_EQ (segmentDistance (seg (0, 0, 10, 0), seg (0, 5, 10, 5)), 5.0f);
    EXPECT_EQ (segmentDistance (seg (0, 0, 10, 0), seg (5, 0, 15, 0)), 0.0f); // an end on the other
    // The nearest points are the ends (10, 0) and (13, -4), 3 and 4 apart, so the distance is 5.
    EXPECT_FLOAT_EQ (segmentDistance (seg (0, 0, 10, 0), seg (13, -4, 20, -4)), 5.0f);
    // The true distance is about 141421, but the result stops at 65535. Callers cannot tell
    // distances beyond that apart.
    EXPECT_EQ (segmentDistance (seg (0, 0, 1, 0), seg (100000, 100000, 100001, 100000)), 65535.0f);
}

TEST (Segment, RectIntersectsSegmentReportsTheFirstEdgeCrossedInOrder)
{
    const FloatBox box (0, 0, 10, 10);
    struct Case
    {
        SxSegment s;
        bool crosses;
        SxPoint at;
    };
    // The answer tells whether an edge is crossed, not whether the segment touches the box, so one
    // lying wholly inside gives false. Where two edges are crossed, the order in which they are
    // tested decides which point is reported.
    const Case cases[] = {
        { seg (5, -5, 5, 5), true, { 5, 0 } },   // top
        { seg (-5, 5, 15, 5), true, { 10, 5 } }, // right is tested before left
        { seg (5, 5, 5, 15), true, { 5, 10 } },  // bottom
        { seg (-5, 5, 5, 5), true, { 0, 5 } },   // left
        { seg (5, -5, 5, 15), true, { 5, 0 } },  // top before bottom
        { seg (2, 2, 8, 8), false, {} },         // inside
        { seg (20, 20, 30, 30), false, {} },     // outside
    };
    for (const auto& c : cases)
    {
        SxPoint out;
        ASSERT_EQ (rectIntersectsSegment (box, c.s, out), c.crosses) << c.s.mPt1.x << "," << c.s.mPt1.y;
        if (c.crosses)
        {
            EXPECT_EQ (out.x, c.at.x);
            EXPECT_EQ (out.y, c.at.y);
        }
    }
}

TEST (Segment, EdgesWalkRoundTheRectangle)
{
    // The corners are not numbered round the rectangle: c2 lies diagonally opposite c1. The walk
    // must therefore go c0, c1, c3, c2; following the numbers would run along the diagonals.
    const SxPoint c0 (0, 0), c1 (0, 10), c2 (20, 0), c3 (20, 10);
    const SxPoint expected[4][2] = { { c0, c1 }, { c1, c3 }, { c3, c2 }, { c2, c0 } };
    for (int e = 0; e < 4; ++e)
    {
        const SxSegment s = SxSegment::fromTransformEdge (c0, c1, c2, c3, e);
        EXPECT_EQ (s.mPt1.x, expected[e][0].x);
        EXPECT_EQ (s.mPt1.y, expected[e][0].y);
        EXPECT_EQ (s.mPt2.x, expected[e][1].x);
        EXPECT_EQ (s.mPt2.y, expected[e][1].y);
        // The edge comes back without its direction worked out, so its length stays 0 until
        // updateDirection is called.
        EXPECT_EQ (s.length, 0.0);
    }
    // Edges are numbered 0 to 3; any caller that passes 4 gets a segment whose second end is at x
    // = 0.
    const SxSegment none = SxSegment::fromTransformEdge (c0, c1, c2, c3, 4);
    EXPECT_EQ (none.mPt2.x, 0.0f);
}

TEST (Segment, SavesAndLoadsItsEndPointsOnly)
{
    SxPropertySet set;
    seg (1, 2, 3, 4).saveToPropertySet (set, "seg");
    seg (-0.25f, 1000.5f, 1234.75f, -7).saveToPropertySet (set, "other");

    SxSegment loaded = seg (9, 9, 9, 9);
    // These values are not stored, so they must still be there after the load.
    loaded.mPt1.weight = 0.5f;
    loaded.mPt2.extra1 = 2.0f;
    loaded.dx = 42.0;
    loaded.loadFromPropertySet (set, "seg");
    EXPECT_EQ (loaded.mPt1.x, 1.0f);
    EXPECT_EQ (loaded.mPt1.y, 2.0f);
    EXPECT_EQ (loaded.mPt2.x, 3.0f);
    EXPECT_EQ (loaded.mPt2.y, 4.0f);
    EXPECT_EQ (loaded.mPt1.weight, 0.5f);
    EXPECT_EQ (loaded.mPt2.extra1, 2.0f);
    EXPECT_EQ (loaded.dx, 42.0);

    loaded.loadFromPropertySet (set, "other");
    EXPECT_EQ (loaded.mPt1.x, -0.25f);
    EXPECT_EQ (loaded.mPt1.y, 1000.5f);
    EXPECT_EQ (loaded.mPt2.x, 1234.75f);
    EXPECT_EQ (loaded.mPt2.y, -7.0f);

    // A name that is not in the set leaves the segment as it was, unlike a nested set that is
    // there but lacks keys.
    loaded.loadFromPropertySet (set, "missing");
    EXPECT_EQ (loaded.mPt2.x, 1234.75f);

    // A nested set that lacks a key reads it as 0.
    SxPropertySet partial;
    partial.setFloat ("mPt1.x", 5.0f);
    set.setValue ("partial", partial.createPlistXml().get());
    loaded.loadFromPropertySet (set, "partial");
    EXPECT_EQ (loaded.mPt1.x, 5.0f);
    EXPECT_EQ (loaded.mPt2.y, 0.0f);
}

// A saved segment may come from a damaged or hostile file: its ends are held as every record's
// points are, to within maxRecordCoordinate, and what is no finite number reads as 0.
TEST (Segment, LoadedEndsAreHeldToTheRecordCoordinateRange)
{
    struct Case
    {
        const char* stored;
        float expected;
    };
    // 1e40 is too large for a float but is still a finite number, so it goes to the limit, while a
    // written infinity reads as 0. The value 999999.5 lies within the range and must come through
    // unrounded.
    const Case cases[] = {
        { "-20000000", -maxRecordCoordinate },
        { "20000000", maxRecordCoordinate },
        { "1e40", maxRecordCoordinate },
        { "-inf", 0.0f },
        { "inf", 0.0f },
        { "nan", 0.0f },
        { "-10", -10.0f },
        { "999999.5", 999999.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        SxPropertySet nested;
        // All four coordinates get the same text, so one expected value serves for each of them.
        for (auto* key : { "mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y" })
            nested.setValue (key, c.stored);
        SxPropertySet set;
        set.setValue ("seg", nested.createPlistXml().get());
        SxSegment loaded;
        loaded.loadFromPropertySet (set, "seg");
        for (float v : { loaded.mPt1.x, loaded.mPt1.y, loaded.mPt2.x, loaded.mPt2.y })
            EXPECT_EQ (v, c.expected);
    }
}
