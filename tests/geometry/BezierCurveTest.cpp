#include "geometry/paths/SxBezierCurve.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace beziercurvetest
{
SxBezierPoint straightPoint (float x, float y)
{
    SxBezierPoint p;
    p.mAnchor = SxPoint (x, y);
    p.mHandle1 = p.mAnchor;
    p.mHandle2 = p.mAnchor;
    return p;
}

SxBezierPoint pointWithHandles (float x, float y, float h1x, float h1y, float h2x, float h2y)
{
    SxBezierPoint p;
    p.mAnchor = SxPoint (x, y);
    p.mHandle1 = SxPoint (h1x, h1y);
    p.mHandle2 = SxPoint (h2x, h2y);
    return p;
}

// A straight open curve from (0, 0) to (length, 0) with its handles at the thirds, so that samples at
// equal steps of t lie equally far apart.
SxBezierCurve evenLine (float length)
{
    SxBezierCurve curve;
    curve.mPoints.push_back (pointWithHandles (0, 0, 0, 0, length / 3.0f, 0));
    curve.mPoints.push_back (pointWithHandles (length, 0, length * 2.0f / 3.0f, 0, length, 0));
    return curve;
}

SxBezierCurve curveThrough (const std::vector<SxPoint>& anchors, bool closed = false)
{
    SxBezierCurve curve;
    for (const auto& a : anchors)
        curve.mPoints.push_back (straightPoint (a.x, a.y));
    curve.mClosed = closed;
    return curve;
}

bool allInside (const SxPointList& list, float left, float top, float right, float bottom)
{
    for (const auto& p : list)
        if (! (p.x >= left && p.x <= right && p.y >= top && p.y <= bottom))
            return false;
    return true;
}

//==============================================================================
TEST (BezierCurve, SegmentPowerFormMatchesTheBernsteinForm)
{
    SxBezierSegment s;
    s.set (SxPoint (1, 2), SxPoint (5, -3), SxPoint (9, 7), SxPoint (4, 11));
    for (double t : { 0.0, 0.25, 0.5, 0.8, 1.0 })
    {
        const double u = 1.0 - t;
        const double x = u * u * u * 1 + 3 * u * u * t * 5 + 3 * u * t * t * 9 + t * t * t * 4;
        const double y = u * u * u * 2 + 3 * u * u * t * -3 + 3 * u * t * t * 7 + t * t * t * 11;
        const SxPoint p = s.pointAt (t);
        EXPECT_NEAR (p.x, x, 1e-5) << t;
        EXPECT_NEAR (p.y, y, 1e-5) << t;
        EXPECT_EQ (p.weight, 1.0f);
    }
}

TEST (BezierCurve, FlattenSampleCounts)
{
    struct Case
    {
        const char* name;
        std::vector<SxPoint> anchors;
        bool closed;
        float steps;
        size_t expected;
    };
    const std::vector<Case> cases = {
        // t = 0 .. 1 in tenths; the margin keeps the last despite the accumulated error of t.
        { "open two points", { { 0, 0 }, { 10, 0 } }, false, 10.0f, 11 },
        // A hundred hundredths add up to just above 1: only the margin keeps the last sample.
        { "open two points, 100 steps", { { 0, 0 }, { 10, 0 } }, false, 100.0f, 101 },
        { "open three points", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, false, 10.0f, 22 },
        // Three segments end where they start: no point is added.
        { "closed triangle", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, true, 4.0f, 15 },
        // The degenerate loop of one point ends where it starts too.
        { "closed one point", { { 3, 4 } }, true, 4.0f, 5 },
        { "steps not positive", { { 0, 0 }, { 10, 0 } }, false, 0.0f, 0 },
        { "steps negative", { { 0, 0 }, { 10, 0 } }, false, -3.0f, 0 },
        { "empty", {}, false, 10.0f, 0 },
        { "empty closed", {}, true, 10.0f, 0 },
    };
    for (const auto& c : cases)
    {
        const SxBezierCurve curve = curveThrough (c.anchors, c.closed);
        SxPointList out;
        curve.flatten (out, c.steps);
        EXPECT_EQ (out.size(), c.expected) << c.name;
    }
}

TEST (BezierCurve, FlattenOfOpenTwoPointCurveRunsFromAnchorToAnchor)
{
    const SxBezierCurve curve = curveThrough ({ { 2, 3 }, { 12, 8 } });
    SxPointList out;
    curve.flatten (out, 10.0f);
    ASSERT_EQ (out.size(), 11u);
    EXPECT_EQ (out.front().x, 2.0f);
    EXPECT_EQ (out.front().y, 3.0f);
    EXPECT_NEAR (out.back().x, 12.0f, 1e-4);
    EXPECT_NEAR (out.back().y, 8.0f, 1e-4);
    EXPECT_NEAR (out[5].x, 7.0f, 1e-4);
}

TEST (BezierCurve, ClosedCurveGetsItsFirstPointOnlyWhenTheSamplesDoNotEndThere)
{
    // Two segments of a closed curve end at point 0 again: nothing to add.
    SxBezierCurve ends = curveThrough ({ { 0, 0 }, { 10, 0 } }, true);
    SxPointList a;
    ends.flatten (a, 2.0f);
    ASSERT_EQ (a.size(), 6u);
    EXPECT_EQ (a.back().x, 0.0f);

    // With steps = 0.75 the step (4/3) passes the limit at once: each segment gives only its
    // start, the samples end at point 1, and point 0 is appended once.
    SxBezierCurve off = curveThrough ({ { 0, 0 }, { 10, 0 } }, true);
    SxPointList b;
    off.flatten (b, 0.75f);
    ASSERT_EQ (b.size(), 3u);
    EXPECT_EQ (b[1].x, 10.0f);
    EXPECT_EQ (b[2].x, 0.0f);
    EXPECT_EQ (b[2].y, 0.0f);

    // The same curve open (one segment) gets nothing appended.
    off.mClosed = false;
    SxPointList c;
    off.flatten (c, 0.75f);
    EXPECT_EQ (c.size(), 1u);
}

TEST (BezierCurve, OnePointCurveSamplesItsDegenerateLoopThroughTheOutgoingHandle)
{
    SxBezierCurve curve;
    curve.mPoints.push_back (pointWithHandles (0, 0, -50, -50, 8, 0));
    SxPointList out;
    curve.flatten (out, 4.0f);
    ASSERT_EQ (out.size(), 5u);
    EXPECT_EQ (out.front().x, 0.0f);
    EXPECT_NEAR (out.back().x, 0.0f, 1e-5);
    // Controls (0,0), (8,0), (0,0), (0,0): x(t) = 24 t (1 - t)^2, away from the anchor in between
    // and never towards the incoming handle.
    EXPECT_NEAR (out[1].x, 24.0f * 0.25f * 0.75f * 0.75f, 1e-4);
    EXPECT_TRUE (allInside (out, 0.0f, 0.0f, 8.0f, 0.0f));

    std::vector<SxPointList> pieces;
    curve.flattenIntoPieces (pieces, 0.1f, 4.0f);
    EXPECT_TRUE (pieces.empty());
}

TEST (BezierCurve, FlattenIntoPieces)
{
    struct Case
    {
        const char* name;
        float length; // of the straight open curve from (0, 0) to (length, 0)
        float pieceLength;
        size_t expectedPieces;
    };
    // Eleven samples a pixel apart: pieces close when their length passes pieceLength.
    const std::vector<Case> cases = {
        { "shorter than a piece", 10.0f, 20.0f, 0 },
        { "one piece of the whole", 10.0f, 9.5f, 1 },
        { "two pieces and a dropped rest", 10.0f, 3.5f, 2 },
        { "every span a piece", 10.0f, 0.5f, 10 },
    };
    for (const auto& c : cases)
    {
        const SxBezierCurve curve = evenLine (c.length);
        std::vector<SxPointList> pieces;
        curve.flattenIntoPieces (pieces, c.pieceLength, 10.0f);
        EXPECT_EQ (pieces.size(), c.expectedPieces) << c.name;
    }

    const SxBezierCurve curve = evenLine (10.0f);
    std::vector<SxPointList> pieces;
    curve.flattenIntoPieces (pieces, 3.5f, 10.0f);
    ASSERT_EQ (pieces.size(), 2u);
    // The first piece starts at the first anchor; consecutive pieces share the joining sample.
    ASSERT_EQ (pieces[0].size(), 5u);
    EXPECT_EQ (pieces[0].front().x, 0.0f);
    EXPECT_EQ (pieces[1].front().x, pieces[0].back().x);
    EXPECT_NEAR (pieces[0].back().x, 4.0f, 1e-4);

    // Empty curves (open or closed) give nothing.
    SxBezierCurve empty;
    empty.flattenIntoPieces (pieces, 1.0f, 10.0f);
    empty.mClosed = true;
    empty.flattenIntoPieces (pieces, 1.0f, 10.0f);
    EXPECT_EQ (pieces.size(), 2u);
}

TEST (BezierCurve, FlattenThroughAnchorsPassesTheAnchors)
{
    const SxBezierCurve curve = curveThrough ({ { 0, 0 }, { 10, 5 }, { 20, 0 }, { 30, 5 } });
    SxPointList five;
    curve.flattenThroughAnchors (five, 5.0f);
    ASSERT_EQ (five.size(), 3u * 6u);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR (five[(size_t) j * 6].x, curve.mPoints[(size_t) j].mAnchor.x, 1e-4);
        EXPECT_NEAR (five[(size_t) j * 6 + 5].x, curve.mPoints[(size_t) j + 1].mAnchor.x, 1e-4);
        EXPECT_NEAR (five[(size_t) j * 6 + 5].y, curve.mPoints[(size_t) j + 1].mAnchor.y, 1e-4);
    }

    // The float accumulation of hundredths passes 1 once more before the limit.
    SxPointList hundred;
    curve.flattenThroughAnchors (hundred, 100.0f);
    EXPECT_EQ (hundred.size(), 3u * 102u);
}

TEST (BezierCurve, FlattenThroughAnchorsOfClosedCurveWrapsAndShortCurvesGiveNothing)
{
    // A closed square: four spans, the last back to the first anchor, each with its neighbours
    // taken round the list. Every span then bulges outwards alike: turning the square a quarter
    // about its centre, (x, y) to (y, 10 - x), takes span j onto span j - 1 sample for sample.
    // Clamped neighbours would make the first and the last span differ from the inner ones.
    const SxBezierCurve square = curveThrough ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    SxPointList out;
    square.flattenThroughAnchors (out, 5.0f);
    ASSERT_EQ (out.size(), 4u * 6u);
    EXPECT_NEAR (out.back().x, 0.0f, 1e-4);
    EXPECT_NEAR (out.back().y, 0.0f, 1e-4);
    EXPECT_LT (out[3].y, -1.0f);
    for (size_t j = 0; j < 4; ++j)
        for (size_t k = 0; k < 6; ++k)
        {
            const SxPoint& p = out[j * 6 + k];
            const SxPoint& turned = out[((j + 3) % 4) * 6 + k];
            EXPECT_NEAR (turned.x, p.y, 1e-4) << j << " " << k;
            EXPECT_NEAR (turned.y, 10.0f - p.x, 1e-4) << j << " " << k;
        }

    // Closed curves of two points (the smallest that spans) read only their own anchors.
    const SxBezierCurve two = curveThrough ({ { 0, 0 }, { 10, 0 } }, true);
    SxPointList twoOut;
    two.flattenThroughAnchors (twoOut, 5.0f);
    EXPECT_EQ (twoOut.size(), 12u);
    EXPECT_TRUE (allInside (twoOut, -1.0f, 0.0f, 11.0f, 0.0f));

    for (bool closed : { false, true })
    {
        SxPointList none;
        curveThrough ({}, closed).flattenThroughAnchors (none, 5.0f);
        curveThrough ({ { 4, 4 } }, closed).flattenThroughAnchors (none, 5.0f);
        EXPECT_TRUE (none.empty());
    }
}

TEST (BezierCurve, CentreAndLength)
{
    SxBezierCurve curve;
    // The first incoming and the last outgoing handle lie outside and are not counted.
    curve.mPoints.push_back (pointWithHandles (0, 0, -100, -100, 2, 4));
    curve.mPoints.push_back (pointWithHandles (10, 0, 12, -6, 100, 100));
    const SxPoint c = curve.getCentre();
    EXPECT_EQ (c.x, 6.0f);
    EXPECT_EQ (c.y, -1.0f);
    EXPECT_EQ (c.weight, 1.0f);

    EXPECT_TRUE (curve.isNoLongerThan (10.0f));
    EXPECT_FALSE (curve.isNoLongerThan (9.99f));
    // A closed curve has no closing span in its length.
    curve.mClosed = true;
    EXPECT_TRUE (curve.isNoLongerThan (10.0f));

    SxBezierCurve one;
    one.mPoints.push_back (straightPoint (5, 5));
    EXPECT_TRUE (one.isNoLongerThan (0.0f));
    const SxPoint empty = SxBezierCurve().getCentre();
    EXPECT_EQ (empty.x, 0.0f);
    EXPECT_EQ (empty.y, 0.0f);
}

TEST (BezierCurve, TranslateAndRotateByAQuarterTurn)
{
    SxBezierCurve curve;
    curve.mPoints.push_back (pointWithHandles (12, 10, 10, 10, 14, 10));
    curve.mPoints[0].mAnchor.weight = 0.5f;
    curve.mPoints[0].mAnchor.extra2 = 7.0f;
    curve.translate (SxPoint (1, 2));
    EXPECT_EQ (curve.mPoints[0].mAnchor.x, 13.0f);
    EXPECT_EQ (curve.mPoints[0].mHandle2.y, 12.0f);
    EXPECT_EQ (curve.mPoints[0].mAnchor.weight, 0.5f);

    // A quarter turn about (11, 12), doubling distances: (+2, 0) becomes (0, +4), y down.
    curve.rotateAndScale (juce::MathConstants<double>::halfPi, SxPoint (11, 12), 2.0f);
    const SxBezierPoint& p = curve.mPoints[0];
    EXPECT_NEAR (p.mAnchor.x, 11.0f, 1e-5);
    EXPECT_NEAR (p.mAnchor.y, 16.0f, 1e-5);
    // The incoming handle sat on the centre and stays there.
    EXPECT_NEAR (p.mHandle1.x, 11.0f, 1e-5);
    EXPECT_NEAR (p.mHandle1.y, 12.0f, 1e-5);
    EXPECT_NEAR (p.mHandle2.x, 11.0f, 1e-5);
    EXPECT_NEAR (p.mHandle2.y, 20.0f, 1e-5);
    EXPECT_EQ (p.mAnchor.weight, 1.0f);
    EXPECT_EQ (p.mAnchor.extra2, 0.0f);
}

TEST (BezierCurve, SmoothHandlesLaysHandlesOnTheTangent)
{
    SxBezierCurve curve = curveThrough ({ { 0, 0 }, { 4, 3 }, { 8, 0 } });
    curve.mPoints[1].mAnchor.weight = 0.25f;
    curve.mPoints[1].mAnchor.extra3 = 9.0f;
    curve.smoothHandles (1.0f);
    const SxBezierPoint& p = curve.mPoints[1];
    // Tangent (1, 0), neighbours 5 away: handles 2.5 either side.
    EXPECT_FLOAT_EQ (p.mHandle1.x, 1.5f);
    EXPECT_FLOAT_EQ (p.mHandle1.y, 3.0f);
    EXPECT_FLOAT_EQ (p.mHandle2.x, 6.5f);
    EXPECT_FLOAT_EQ (p.mHandle2.y, 3.0f);
    EXPECT_EQ (p.mHandle1.weight, 0.25f);
    EXPECT_EQ (p.mHandle1.extra3, 0.0f);
    EXPECT_EQ (p.mHandle2.extra3, 9.0f);
    // End points keep theirs.
    EXPECT_EQ (curve.mPoints[0].mHandle2.x, 0.0f);

    // Half the amount: halfway between the old handles (at the anchor) and the tangent ones.
    SxBezierCurve half = curveThrough ({ { 0, 0 }, { 4, 3 }, { 8, 0 } });
    half.smoothHandles (0.5f);
    EXPECT_FLOAT_EQ (half.mPoints[1].mHandle1.x, 2.75f);

    // Neighbours that coincide leave no tangent: the handles stay as they were, finite.
    SxBezierCurve back;
    back.mPoints.push_back (straightPoint (0, 0));
    back.mPoints.push_back (pointWithHandles (5, 5, 4, 4, 6, 6));
    back.mPoints.push_back (straightPoint (0, 0));
    back.smoothHandles (1.0f);
    EXPECT_EQ (back.mPoints[1].mHandle1.x, 4.0f);
    EXPECT_EQ (back.mPoints[1].mHandle2.y, 6.0f);
}

TEST (BezierCurve, SmoothPullsAnchorsWithTheOneBeforeAlreadyMoved)
{
    SxBezierCurve curve = curveThrough ({ { 0, 0 }, { 2, 8 }, { 4, 0 }, { 6, 0 } });
    curve.mPoints[0].mAnchor.extra1 = 3.0f;
    curve.smooth (0.5f);
    // Point 1: ((4 + 0) / 2, 0) half way from (2, 8): (2, 4); point 2 then reads the moved (2, 4).
    EXPECT_FLOAT_EQ (curve.mPoints[1].mAnchor.x, 2.0f);
    EXPECT_FLOAT_EQ (curve.mPoints[1].mAnchor.y, 4.0f);
    EXPECT_FLOAT_EQ (curve.mPoints[2].mAnchor.x, 4.0f);
    EXPECT_FLOAT_EQ (curve.mPoints[2].mAnchor.y, 1.0f);
    // Point 1 takes the extras of point 0.
    EXPECT_EQ (curve.mPoints[1].mAnchor.extra1, 3.0f);
    // The handles follow.
    EXPECT_NE (curve.mPoints[1].mHandle1.x, 2.0f);
}

TEST (BezierCurve, RemoveClosePoints)
{
    struct Case
    {
        const char* name;
        std::vector<SxPoint> anchors;
        float minDistance;
        std::vector<float> keptX;
    };
    const std::vector<Case> cases = {
        { "large distance keeps first and last", { { 0, 0 }, { 5, 0 }, { 9, 0 }, { 10, 0 } }, 100.0f, { 0, 10 } },
        { "last kept though close", { { 0, 0 }, { 5, 0 }, { 5.5f, 0 } }, 2.0f, { 0, 5, 5.5f } },
        { "measured from the last kept", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } }, 1.5f, { 0, 2, 4 } },
        { "distance equal to min is kept", { { 0, 0 }, { 2, 0 }, { 4, 0 } }, 2.0f, { 0, 2, 4 } },
        { "one point", { { 7, 0 } }, 100.0f, { 7 } },
        { "empty", {}, 1.0f, {} },
    };
    for (const auto& c : cases)
    {
        SxBezierCurve curve = curveThrough (c.anchors, true);
        curve.mPositivePath = false;
        curve.removeClosePoints (c.minDistance);
        std::vector<float> xs;
        for (const auto& p : curve.mPoints)
            xs.push_back (p.mAnchor.x);
        EXPECT_EQ (xs, c.keptX) << c.name;
        EXPECT_TRUE (curve.mClosed);
        EXPECT_FALSE (curve.mPositivePath);
    }
}

TEST (BezierCurve, SplitByLength)
{
    struct Case
    {
        const char* name;
        std::vector<SxPoint> anchors;
        float length;
        std::vector<std::vector<float>> piecesX;
    };
    const std::vector<Case> cases = {
        { "span longer than length", { { 0, 0 }, { 10, 0 } }, 5.0f, { { 0, 10 } } },
        { "span shorter: last point doubled", { { 0, 0 }, { 10, 0 } }, 50.0f, { { 0, 10, 10 } } },
        { "two pieces sharing a point",
          { { 0, 0 }, { 4, 0 }, { 8, 0 }, { 9, 0 } },
          6.0f,
          { { 0, 4, 8 }, { 8, 9, 9 } } },
        { "rest of zero length dropped", { { 0, 0 }, { 4, 0 }, { 8, 0 } }, 6.0f, { { 0, 4, 8 } } },
        { "one point", { { 3, 0 } }, 1.0f, {} },
        { "empty", {}, 1.0f, {} },
    };
    for (const auto& c : cases)
    {
        SxBezierCurve curve = curveThrough (c.anchors, true);
        curve.mPositivePath = false;
        const SxBezierCurveList pieces = curve.splitByLength (c.length);
        std::vector<std::vector<float>> got;
        for (const auto& piece : pieces)
        {
            EXPECT_FALSE (piece->mClosed) << c.name;
            EXPECT_TRUE (piece->mPositivePath) << c.name;
            got.emplace_back();
            for (const auto& p : piece->mPoints)
                got.back().push_back (p.mAnchor.x);
        }
        EXPECT_EQ (got, c.piecesX) << c.name;
    }
}

TEST (BezierCurve, CloneIsAlwaysPositive)
{
    SxBezierCurve curve = curveThrough ({ { 1, 2 }, { 3, 4 } }, true);
    curve.mPositivePath = false;
    const auto copy = curve.clone();
    EXPECT_TRUE (copy->mClosed);
    EXPECT_TRUE (copy->mPositivePath);
    ASSERT_EQ (copy->mPoints.size(), 2u);
    EXPECT_EQ (copy->mPoints[1].mAnchor.y, 4.0f);
}

TEST (BezierCurve, OperationsOnAnEmptyCurveProduceNothing)
{
    SxBezierCurve empty;
    EXPECT_EQ (empty.getNumPasses(), 0);
    const SxBezierSegment s = empty.getSegment (0);
    EXPECT_EQ (s.ax, 0.0);
    EXPECT_EQ (s.p3.x, 0.0f);
    empty.removeClosePoints (1.0f);
    empty.smooth (1.0f);
    empty.rotateAndScale (1.0, SxPoint (1, 1), 2.0f);
    EXPECT_TRUE (empty.mPoints.empty());
    EXPECT_TRUE (empty.splitByLength (1.0f).empty());
    // Out-of-range segments of a real curve are zero too, never a read past the points.
    const SxBezierCurve open = curveThrough ({ { 1, 1 }, { 2, 2 } });
    EXPECT_EQ (open.getSegment (1).p0.x, 0.0f);
    EXPECT_EQ (open.getSegment (-1).p0.x, 0.0f);
}

//==============================================================================
TEST (BezierCurve, StoredKeysOfThirteenPoints)
{
    SxBezierCurve curve;
    for (int j = 0; j < 13; ++j)
        curve.mPoints.push_back (
            pointWithHandles ((float) j + 0.5f, (float) j * 2.25f, -0.375f, (float) j, 4000.0f + (float) j, -0.125f));
    curve.mPoints[4].mAnchor.weight = 0.5f;
    curve.mPoints[4].mHandle2.extra1 = 2.0f;
    curve.mClosed = true;
    curve.mPositivePath = false;

    SxPropertySet parent;
    curve.saveToPropertySet (parent, "curve");
    const auto xml = parent.getXmlValue ("curve");
    ASSERT_NE (xml, nullptr);
    SxPropertySet nested;
    nested.loadFromPlist (*xml);
    EXPECT_EQ (nested.getIntValue ("Closed", -1), 1);
    EXPECT_EQ (nested.getIntValue ("PositivePath", -1), 0);
    EXPECT_EQ (nested.getIntValue ("PointCount", -1), 13);
    for (const char* key : { "0mAnchor.x", "0mHandle2.y", "12mAnchor.x", "12mAnchor.y", "12mHandle1.x", "12mHandle1.y",
                             "12mHandle2.x", "12mHandle2.y" })
        EXPECT_TRUE (nested.containsKey (key)) << key;
    EXPECT_FALSE (nested.containsKey ("13mAnchor.x"));
    // Three flags and six floats a point: weights and extras are not stored.
    EXPECT_EQ (nested.getAllProperties().size(), 3 + 13 * 6);
    EXPECT_EQ (nested.getDoubleValue ("12mHandle2.x", 0.0), 4012.0);

    SxBezierCurve loaded;
    loaded.loadFromPropertySet (parent, "curve");
    EXPECT_TRUE (loaded.mClosed);
    EXPECT_FALSE (loaded.mPositivePath);
    ASSERT_EQ (loaded.mPoints.size(), 13u);
    for (size_t j = 0; j < 13; ++j)
    {
        const SxBezierPoint& a = curve.mPoints[j];
        const SxBezierPoint& b = loaded.mPoints[j];
        EXPECT_EQ (b.mAnchor.x, a.mAnchor.x);
        EXPECT_EQ (b.mAnchor.y, a.mAnchor.y);
        EXPECT_EQ (b.mHandle1.x, a.mHandle1.x);
        EXPECT_EQ (b.mHandle1.y, a.mHandle1.y);
        EXPECT_EQ (b.mHandle2.x, a.mHandle2.x);
        EXPECT_EQ (b.mHandle2.y, a.mHandle2.y);
    }
    EXPECT_EQ (loaded.mPoints[4].mAnchor.weight, 1.0f);
    EXPECT_EQ (loaded.mPoints[4].mHandle2.extra1, 0.0f);
}

TEST (BezierCurve, LoadingMissingAndDamagedSets)
{
    // No nested set: the curve is left as it was.
    SxBezierCurve curve = curveThrough ({ { 1, 1 }, { 2, 2 } });
    SxPropertySet parent;
    curve.loadFromPropertySet (parent, "absent");
    EXPECT_EQ (curve.mPoints.size(), 2u);
    EXPECT_TRUE (curve.mPositivePath);

    // Written by another writer without "PositivePath": a hole.
    SxPropertySet other;
    other.setInt ("Closed", 1);
    other.setInt ("PointCount", 1);
    other.setFloat ("0mAnchor.x", 3.0f);
    parent.setValue ("other", other.createPlistXml().get());
    curve.loadFromPropertySet (parent, "other");
    EXPECT_FALSE (curve.mPositivePath);
    EXPECT_TRUE (curve.mClosed);
    ASSERT_EQ (curve.mPoints.size(), 1u);
    EXPECT_EQ (curve.mPoints[0].mAnchor.x, 3.0f);
    // Its missing coordinates read as 0.
    EXPECT_EQ (curve.mPoints[0].mHandle2.y, 0.0f);

    // A count far beyond the stored points stops at the points stored.
    SxPropertySet damaged;
    damaged.setInt ("PositivePath", 1);
    damaged.setInt ("PointCount", 2000000000);
    damaged.setFloat ("0mAnchor.x", 1.0f);
    damaged.setFloat ("1mHandle2.y", 2.0f);
    damaged.setFloat ("5mAnchor.x", 9.0f);
    parent.setValue ("damaged", damaged.createPlistXml().get());
    curve.loadFromPropertySet (parent, "damaged");
    ASSERT_EQ (curve.mPoints.size(), 2u);
    EXPECT_EQ (curve.mPoints[1].mHandle2.y, 2.0f);

    // A negative count is no points.
    SxPropertySet negative;
    negative.setInt ("PointCount", -4);
    negative.setFloat ("0mAnchor.x", 1.0f);
    parent.setValue ("negative", negative.createPlistXml().get());
    curve.loadFromPropertySet (parent, "negative");
    EXPECT_TRUE (curve.mPoints.empty());
}
// Keys are matched as they are written: the point's number without a sign or leading zero, then
// one of the six names exactly. Coordinates that are no finite number, or lie beyond any picture,
// are held to the record range.
TEST (BezierCurve, LoadingMatchesKeysAsWrittenAndHoldsCoordinates)
{
    SxPropertySet nested;
    nested.setInt ("PointCount", 3);
    nested.setString ("0mAnchor.x", "inf");
    nested.setString ("0mAnchor.y", "nan");
    nested.setString ("0mHandle1.x", "3e38");
    nested.setString ("0mHandle1.y", "-1e300");
    nested.setFloat ("0mHandle2.x", 7.5f);
    nested.setFloat ("01mAnchor.x", 99.0f); // a leading zero: not point 1
    nested.setFloat ("+1mAnchor.y", 99.0f); // a sign: not point 1
    nested.setFloat ("1mAnchor.xx", 99.0f); // not one of the names
    nested.setFloat ("1mAnchor", 99.0f);    // nor this
    nested.setFloat ("1mhandle1.x", 99.0f); // names match case and all
    nested.setFloat ("2mAnchor.x", 4.0f);   // after the gap at point 1: never read
    SxPropertySet parent;
    parent.setValue ("curve", nested.createPlistXml().get());

    SxBezierCurve curve;
    curve.loadFromPropertySet (parent, "curve");
    ASSERT_EQ (curve.mPoints.size(), 1u);
    const SxBezierPoint& p = curve.mPoints[0];
    EXPECT_EQ (p.mAnchor.x, 0.0f);
    EXPECT_EQ (p.mAnchor.y, 0.0f);
    EXPECT_EQ (p.mHandle1.x, maxRecordCoordinate);
    EXPECT_EQ (p.mHandle1.y, -maxRecordCoordinate);
    EXPECT_EQ (p.mHandle2.x, 7.5f);
    EXPECT_EQ (p.mHandle2.y, 0.0f);
}

// A long curve (its keys in any order) reads back point for point; the keys are read in one pass,
// so tens of thousands of points load in a moment (bench/geo_curve_load.cpp times it).
TEST (BezierCurve, ALongCurveLoadsPointForPoint)
{
    SxBezierCurve curve;
    for (int j = 0; j < 20000; ++j)
        curve.mPoints.push_back (pointWithHandles ((float) j, (float) (j % 97), (float) j + 0.5f, -(float) j, 1.25f,
                                                   (float) (j * 3 % 1000)));
    SxPropertySet parent;
    curve.saveToPropertySet (parent, "curve");
    SxBezierCurve loaded;
    loaded.loadFromPropertySet (parent, "curve");
    ASSERT_EQ (loaded.mPoints.size(), curve.mPoints.size());
    for (size_t j = 0; j < curve.mPoints.size(); ++j)
    {
        ASSERT_EQ (loaded.mPoints[j].mAnchor.x, curve.mPoints[j].mAnchor.x) << j;
        ASSERT_EQ (loaded.mPoints[j].mHandle1.y, curve.mPoints[j].mHandle1.y) << j;
        ASSERT_EQ (loaded.mPoints[j].mHandle2.y, curve.mPoints[j].mHandle2.y) << j;
    }
}
} // namespace beziercurvetest
