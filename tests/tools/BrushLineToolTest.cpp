/*
 * Drives a recording brush tool with pointer, pen, mouse and scripted strokes and checks the
 * points it hands to its owner. The tool asks the owner for the dab spacing, sends evenly spaced
 * points one at a time through lineStrokePoint, and delivers the whole list through
 * lineStrokeFinished. StrokeOwner stores these calls, and LineBrush joins it to a tool and a
 * harness.
 */
#include "support/ToolHarness.h"
#include "tools/brushes/SxBrushLineTool.h"
#include <gtest/gtest.h>
#include <vector>

using tw::test::ToolHarness;

namespace
{
// Records what a recording brush hands its owner, with the implementers' spacing, diameter / 5.
struct StrokeOwner : SxBrushLineToolCallback
{
    float getDabSpacing (float width) override { return width / 5.0f; }
    void lineStrokePoint (SxTool*, SxPoint p, SxPoint previous, SxBrush*, bool eraseFlag) override
    {
        emitted.push_back (p);
        previousOf.push_back (previous);
        erase = eraseFlag;
    }
    // Stores a copy of the list, so the test can read it after the call has returned.
    void lineStrokeFinished (SxTool*, const SxPointList& list) override { finished.push_back (list); }
    bool rendersStrokeArea() override { return renders; }

    std::vector<SxPoint> emitted, previousOf;
    std::vector<SxPointList> finished;
    bool renders = true;
    bool erase = false;
};

struct LineBrush
{
    LineBrush()
        : tool ("line", {}, {}, {}, true)
    {
        // The tool keeps a plain pointer to the owner. The owner is declared before the tool and
        // so is destroyed after it.
        tool.lineCallback = &owner;
    }

    ToolHarness h { 400, 300 };
    StrokeOwner owner;
    SxBrushLineTool tool;
};

// The last four arguments are pressure, orientation, tilt x and tilt y, in the order the point
// stores them.
void expectPoint (const SxPoint& p, float x, float y, float weight, float o, float tx, float ty)
{
    EXPECT_FLOAT_EQ (p.x, x);
    EXPECT_FLOAT_EQ (p.y, y);
    EXPECT_FLOAT_EQ (p.weight, weight);
    EXPECT_FLOAT_EQ (p.extra1, o);
    EXPECT_FLOAT_EQ (p.extra2, tx);
    EXPECT_FLOAT_EQ (p.extra3, ty);
}
} // namespace

// The start point at 50 keeps the pen data of the press, while the filled points at 58 and 66 take
// those of the later event. The next would be 74, past the pointer at 70, so the last 4 pixels
// yield no point, not even at the release.
TEST (BrushLineTool, ADragOfTwoAndAHalfSpacingsEmitsTheStartThenFillsFromItWithPenData)
{
    LineBrush b;
    b.h.activate (&b.tool);
    ToolHarness::Pointer pen;
    pen.pressure = 0.4f;
    pen.orientation = 1.5f;
    pen.tiltX = 0.25f;
    pen.tiltY = -0.5f;

    // Spacing 40 / 5 = 8; 20 pixels are 2.5 spacings.
    b.h.press ({ 50.0f, 60.0f }, pen);
    EXPECT_TRUE (b.owner.emitted.empty()); // nothing at the press
    ToolHarness::Pointer later = pen;
    later.pressure = 0.8f;
    later.orientation = 0.5f;
    b.h.drag ({ 70.0f, 60.0f }, later);
    ASSERT_EQ (b.owner.emitted.size(), 1u);
    expectPoint (b.owner.emitted[0], 50.0f, 60.0f, 0.4f, 1.5f, 0.25f, -0.5f);
    expectPoint (b.owner.previousOf[0], 50.0f, 60.0f, 0.4f, 1.5f, 0.25f, -0.5f);

    // The first drag event only emits the start. A second event is needed to fill the line, even
    // at the same position.
    b.h.drag ({ 70.0f, 60.0f }, later);
    ASSERT_EQ (b.owner.emitted.size(), 3u);
    expectPoint (b.owner.emitted[1], 58.0f, 60.0f, 0.8f, 0.5f, 0.25f, -0.5f);
    expectPoint (b.owner.emitted[2], 66.0f, 60.0f, 0.8f, 0.5f, 0.25f, -0.5f);
    EXPECT_FLOAT_EQ (b.owner.previousOf[1].x, 50.0f);
    EXPECT_FLOAT_EQ (b.owner.previousOf[2].x, 58.0f);
    EXPECT_TRUE (b.owner.erase);

    b.h.release ({ 70.0f, 60.0f }, later);
    EXPECT_EQ (b.owner.emitted.size(), 3u);
    ASSERT_EQ (b.owner.finished.size(), 1u);
    ASSERT_EQ (b.owner.finished[0].size(), 3u);
    EXPECT_FLOAT_EQ (b.owner.finished[0][2].x, 66.0f);
}

// The three readings are merged differently: pressure keeps its maximum of 0.9, while the position
// and the tilt of 0.125 come from the release. The move of one image pixel is below the spacing of
// 8, so it still counts as a click.
TEST (BrushLineTool, AClickEmitsTheReleasePointWithTheStrongestPressureSeen)
{
    LineBrush b;
    b.h.setZoomAndPan (2.0f, 20.0f, 10.0f);
    b.h.activate (&b.tool);
    ToolHarness::Pointer pen;
    pen.pressure = 0.3f;
    b.h.press (b.h.toView (40.0f, 30.0f), pen);
    pen.pressure = 0.9f;
    pen.tiltX = 0.75f;
    b.h.drag (b.h.toView (41.0f, 30.0f), pen); // closer than the spacing: resting at the start
    pen.pressure = 0.5f;
    pen.tiltX = 0.125f;
    b.h.drag (b.h.toView (41.0f, 30.0f), pen);
    b.h.release (b.h.toView (41.0f, 30.0f), pen);

    ASSERT_EQ (b.owner.emitted.size(), 1u);
    expectPoint (b.owner.emitted[0], 41.0f, 30.0f, 0.9f, 0.0f, 0.125f, 0.0f);
    expectPoint (b.owner.previousOf[0], 41.0f, 30.0f, 0.9f, 0.0f, 0.125f, 0.0f);
    ASSERT_EQ (b.owner.finished.size(), 1u);
    EXPECT_EQ (b.owner.finished[0].size(), 1u);
}

TEST (BrushLineTool, AMouseClickCarriesFullPressure)
{
    LineBrush b;
    b.h.activate (&b.tool);
    b.h.click ({ 20.0f, 20.0f }); // the framework reports 0 for a mouse
    ASSERT_EQ (b.owner.emitted.size(), 1u);
    EXPECT_FLOAT_EQ (b.owner.emitted[0].weight, 1.0f);
}

TEST (BrushLineTool, AScriptedStrokeEmitsItsFirstPointAtOnceAndNothingAtItsEnd)
{
    LineBrush b;
    b.h.activate (&b.tool);
    struct Case
    {
        float zoom;
        int fromX, toX;
    };
    // Spacing 8 image pixels; at zoom 2 the same image points come from doubled view points.
    for (const Case c : { Case { 1.0f, 10, 30 }, Case { 2.0f, 20, 60 } })
    {
        SCOPED_TRACE (c.zoom);
        // Assigning in place empties the records but keeps the owner's address, so the tool's
        // pointer stays valid.
        b.owner = StrokeOwner();
        b.h.setZoomAndPan (c.zoom, 0.0f, 0.0f);
        b.tool.beginStrokeAt (c.fromX, 20);
        b.tool.continueStrokeTo (c.toX, 20);
        b.tool.endStrokeAt (c.toX, 20);
        ASSERT_EQ (b.owner.emitted.size(), 3u);
        expectPoint (b.owner.emitted[0], 10.0f, 10.0f * 2.0f / c.zoom, 1.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ (b.owner.emitted[1].x, 18.0f);
        EXPECT_FLOAT_EQ (b.owner.emitted[2].x, 26.0f);
        EXPECT_FLOAT_EQ (b.owner.emitted[2].weight, 1.0f);
        ASSERT_EQ (b.owner.finished.size(), 1u);
        EXPECT_EQ (b.owner.finished[0].size(), 3u);
    }
}

TEST (BrushLineTool, RequestsRendersOnlyWhenItsOwnerWantsThem)
{
    for (const bool wanted : { true, false })
    {
        SCOPED_TRACE (wanted);
        LineBrush b;
        b.owner.renders = wanted;
        b.h.activate (&b.tool);
        b.h.stroke ({ { 50.0f, 50.0f }, { 80.0f, 50.0f }, { 120.0f, 70.0f } });
        b.tool.beginStrokeAt (10, 10);
        b.tool.continueStrokeTo (60, 10);
        b.tool.endStrokeAt (60, 10);
        // One pointer stroke and one scripted stroke are both finished, whether or not the owner
        // wants renders.
        EXPECT_EQ (b.owner.finished.size(), 2u);
        if (wanted)
        {
            ASSERT_FALSE (b.h.renders.empty());
            EXPECT_FALSE (b.h.renders.back().flag); // the end of a stroke
        }
        else
        {
            EXPECT_TRUE (b.h.renders.empty());
        }
    }
}

// The press alone emits nothing, and the second finger lands before any move, so no point has gone
// out when the stroke is given up. Neither release may deliver a list.
TEST (BrushLineTool, ASecondFingerTurnsTheStrokeIntoAGestureThatFinishesNothing)
{
    LineBrush b;
    b.h.activate (&b.tool);
    ToolHarness::Pointer second;
    second.finger = 1;
    b.h.press ({ 50.0f, 50.0f });
    b.h.press ({ 150.0f, 50.0f }, second);
    b.h.drag ({ 100.0f, 50.0f });
    b.h.drag ({ 200.0f, 50.0f }, second);
    b.h.release ({ 200.0f, 50.0f }, second);
    b.h.release ({ 100.0f, 50.0f });
    EXPECT_TRUE (b.owner.emitted.empty());
    EXPECT_TRUE (b.owner.finished.empty());
}
