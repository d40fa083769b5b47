/*
 * Drives the ellipse tool with simulated presses, strokes and clicks, then checks the drag mode it
 * chose, the ellipses it left behind and the number of changes it reported. Positions are written
 * in image pixels and the harness turns them into view points, so zoom and pan can vary under the
 * same numbers. The tool edits the vector its callback lends it, and the tests read the results
 * from that vector. A finished stroke is expected to give one change report if it altered an
 * ellipse and none otherwise.
 */
#include "support/ToolHarness.h"
#include "tools/edit/SxEllipseTool.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using tw::test::ToolHarness;

namespace ellipsetooltest
{
// The vector is lent by reference, so the tool's edits land in list itself and a test can alter an
// ellipse directly between two calls. changes tells a reported edit from a silent one.
struct Owner : SxEllipseToolCallback
{
    std::vector<SxEllipse> list;
    int changes = 0;
    std::vector<SxEllipse>& getEllipses() override { return list; }
    void ellipseChanged() override { ++changes; }
};

// turn is in radians. The ellipse is selected by default because a press inside an unselected one
// selects it instead of starting a drag.
SxEllipse ellipseAt (float cx, float cy, float rx, float ry, double turn = 0.0, bool selected = true)
{
    SxEllipse e (SxPoint (cx, cy), SxPoint (rx, ry), turn);
    e.isSelected = selected;
    return e;
}

struct Rig
{
    explicit Rig (std::vector<SxEllipse> start, float zoom = 1.0f, float panX = 0.0f, float panY = 0.0f)
    {
        // The list and the callback are in place before activate, so the tool can already reach
        // its ellipses when the harness first calls it.
        owner.list = std::move (start);
        tool.callback = &owner;
        h.setZoomAndPan (zoom, panX, panY);
        h.activate (&tool);
    }
    juce::Point<float> at (float x, float y) const { return h.toView (x, y); }

    // Members are destroyed in reverse order, so the tool and then the owner go while the harness
    // in which the tool was activated still exists.
    ToolHarness h { 400, 300 };
    Owner owner;
    SxEllipseTool tool { "ellipse", {}, {}, {} };
};

// Handles count from 0: top, right, bottom, left. With both radii 20 and a press at (210, 140),
// the top handle (200, 130), the right handle (220, 150) and the centre are each about 14.1 away;
// the top wins as the first handle, and the centre loses a tie against a handle. A press out of
// reach of the handles is a move inside the ellipse and nothing outside it. The pan of (30, 20)
// makes the test fail if view points are taken for image points.
TEST (EllipseTool, APressGrabsTheNearestHandleWithTiesInHandleOrder)
{
    struct Case
    {
        const char* what;
        SxEllipse e;
        float x, y; // image point of the press
        int mode;
    };
    const Case cases[] = {
        { "10 from the top handle, 25 from the centre", ellipseAt (200, 150, 60, 35), 200, 125,
          SxEllipseTool::dragTop },
        { "near the right handle", ellipseAt (200, 150, 60, 35), 255, 152, SxEllipseTool::dragRight },
        { "near the left handle", ellipseAt (200, 150, 60, 35), 150, 150, SxEllipseTool::dragLeft },
        { "top, right and centre equally far", ellipseAt (200, 150, 20, 20), 210, 140, SxEllipseTool::dragTop },
        { "right, bottom and centre equally far", ellipseAt (200, 150, 20, 20), 210, 160, SxEllipseTool::dragRight },
        { "at the centre of a large one", ellipseAt (200, 150, 80, 60), 202, 151, SxEllipseTool::dragMove },
        { "inside, away from every handle", ellipseAt (200, 150, 120, 90), 150, 110, SxEllipseTool::dragMove },
        { "outside", ellipseAt (200, 150, 60, 35), 20, 20, SxEllipseTool::dragNothing },
        // Turned a quarter, handle 1 (the ellipse's own x axis) points down the image.
        { "turned: right handle below", ellipseAt (200, 150, 60, 35, 3.14159265 / 2), 200, 208,
          SxEllipseTool::dragRight },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r ({ c.e }, 1.0f, 30.0f, 20.0f);
        r.h.press (r.at (c.x, c.y));
        // The mode is read while the pointer is still down, before the release can have any effect
        // on it.
        EXPECT_EQ (r.tool.dragMode, c.mode);
        r.h.release (r.at (c.x, c.y));
    }
}

TEST (EllipseTool, GrabDistancesAreViewPixels)
{
    // 20 image pixels inside the right handle: a grab at zoom 1, 40 view pixels (a move) at zoom 2.
    for (float zoom : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        Rig r ({ ellipseAt (200, 150, 100, 60) }, zoom, 0.0f, 0.0f);
        // The right handle lies at x = 300, so the reach of a handle must be somewhere from 20 up
        // to less than 40 view pixels. A reach measured in image pixels would give the same mode
        // at both zooms.
        r.h.press (r.at (280, 150));
        EXPECT_EQ (r.tool.dragMode, zoom == 1.0f ? SxEllipseTool::dragRight : SxEllipseTool::dragMove);
        r.h.release (r.at (280, 150));
    }
}

// The dragged radius becomes the distance from the centre to the pointer: from (100, 100) to (130,
// 140) is 50. Shift scales the other radius by the same factor, so 40 x 20 with the right handle
// pulled out to 60 becomes 60 x 30, and with the top handle pulled to 60 it becomes 120 x 60.
// After a top or bottom drag it is the opposite handle, 2 or 0, that is expected under the
// pointer, while a side handle stays under it itself.
TEST (EllipseTool, HandleDragsTurnTowardsThePointerAndRefuseShortRadii)
{
    struct Case
    {
        const char* what;
        int handle;
        float toX, toY;
        bool shift;
        float rx, ry;        // expected radii
        int handleAtPointer; // the handle that ends under the pointer
    };
    const Case cases[] = {
        { "right handle straight out", 1, 160, 100, false, 60, 20, 1 },
        { "right handle with shift keeps the aspect", 1, 160, 100, true, 60, 30, 1 },
        { "right handle to a slant", 1, 130, 140, false, 50, 20, 1 },
        { "left handle", 3, 40, 100, false, 60, 20, 3 },
        { "top handle upwards", 0, 100, 40, false, 40, 60, 2 },
        { "top handle with shift", 0, 100, 40, true, 120, 60, 2 },
        { "bottom handle to a slant", 2, 70, 140, false, 40, 50, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r ({ ellipseAt (100, 100, 40, 20) });
        // Both handle points in this loop are read after updateCache on the same object, here on
        // the owner's ellipse and below on the copy.
        r.tool.callback->getEllipses()[0].updateCache();
        const SxPoint start = r.owner.list[0].getHandlePoint (c.handle);
        ToolHarness::Pointer p;
        if (c.shift)
            p.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        // The stroke passes through the halfway point, so the ellipse changes more than once on
        // the way, yet the owner must hear of one change.
        r.h.stroke (
            { r.at (start.x, start.y), r.at ((start.x + c.toX) / 2, (start.y + c.toY) / 2), r.at (c.toX, c.toY) }, p);
        const SxEllipse& e = r.owner.list[0];
        EXPECT_NEAR (e.radius.x, c.rx, 1e-3f);
        EXPECT_NEAR (e.radius.y, c.ry, 1e-3f);
        // Refreshing a copy leaves the owner's ellipse exactly as the tool left it.
        SxEllipse check = e;
        check.updateCache();
        const SxPoint h = check.getHandlePoint (c.handleAtPointer);
        EXPECT_NEAR (h.x, c.toX, 1e-3f);
        EXPECT_NEAR (h.y, c.toY, 1e-3f);
        EXPECT_EQ (r.owner.changes, 1);
    }

    // 15 image pixels from the centre: both radii stay, only the turn follows the pointer.
    for (bool shift : { false, true })
    {
        SCOPED_TRACE (shift);
        Rig r ({ ellipseAt (100, 100, 40, 20) });
        ToolHarness::Pointer p;
        if (shift)
            p.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        // The middle point (112, 108) is about 14.4 from the centre, so it must not shorten a
        // radius either. The last point lies straight below the centre, and since y grows
        // downwards that is a turn of plus a quarter.
        r.h.stroke ({ r.at (140, 100), r.at (112, 108), r.at (100, 115) }, p);
        // Exact comparison: a refused radius is left untouched, not recomputed.
        EXPECT_EQ (r.owner.list[0].radius.x, 40.0f);
        EXPECT_EQ (r.owner.list[0].radius.y, 20.0f);
        EXPECT_NEAR (r.owner.list[0].orientation, 3.14159265 / 2, 1e-6);
    }
}

TEST (EllipseTool, MovesReportOnlyRealChanges)
{
    Rig r ({ ellipseAt (100, 100, 50, 30) }, 2.0f, 5.0f, 7.0f);
    // The pointer travels from (120, 110) to (150, 130), so the centre moves by (30, 20) to (130,
    // 120). It keeps its offset from the pointer and does not jump to it. At zoom 2 the same path
    // is (60, 40) in the view, which a missing conversion would show.
    r.h.stroke ({ r.at (120, 110), r.at (140, 115), r.at (150, 130) });
    EXPECT_FLOAT_EQ (r.owner.list[0].centre.x, 130.0f);
    EXPECT_FLOAT_EQ (r.owner.list[0].centre.y, 120.0f);
    EXPECT_EQ (r.owner.changes, 1);

    // There and back again: the release finds the start position and reports nothing.
    r.h.stroke ({ r.at (130, 120), r.at (170, 150), r.at (130, 120) });
    EXPECT_FLOAT_EQ (r.owner.list[0].centre.x, 130.0f);
    EXPECT_EQ (r.owner.changes, 1);
    EXPECT_FALSE (r.tool.pressed);
}

// The press that changes the selection is used up by it: the rest of that stroke moves nothing and
// reports nothing, and the outlines stay visible. The mode can still be read after the release.
TEST (EllipseTool, APressInAnotherEllipseOnlySelectsIt)
{
    Rig r ({ ellipseAt (100, 100, 40, 30, 0.0, true), ellipseAt (300, 200, 40, 30, 0.0, false) });
    r.h.stroke ({ r.at (310, 210), r.at (330, 230), r.at (350, 250) });
    EXPECT_EQ (r.tool.dragMode, SxEllipseTool::dragSelectionChanged);
    EXPECT_FALSE (r.owner.list[0].isSelected);
    EXPECT_TRUE (r.owner.list[1].isSelected);
    EXPECT_FLOAT_EQ (r.owner.list[1].centre.x, 300.0f);
    EXPECT_EQ (r.owner.changes, 0);
    EXPECT_FALSE (r.tool.overlayHidden);

    // The second press drags it.
    r.h.stroke ({ r.at (310, 210), r.at (320, 210) });
    // The drag is 10 to the right, and the first ellipse stays because it lost its selection in
    // the stroke before.
    EXPECT_FLOAT_EQ (r.owner.list[1].centre.x, 310.0f);
    EXPECT_FLOAT_EQ (r.owner.list[0].centre.x, 100.0f);
}

// Paints the view and looks at one pixel. A nearly white pixel counts as the handle, which works
// only while the picture beneath is darker.
bool overlayShows (ToolHarness& h, float x, float y)
{
    const juce::Image shot = h.snapshot();
    const auto p = h.toView (x, y);
    return shot.getPixelAt ((int) p.x, (int) p.y).getBrightness() > 0.95f;
}

TEST (EllipseTool, AClickOnEmptyImageHidesTheOutlinesAndTheNextShowsThem)
{
    Rig r ({ ellipseAt (100, 100, 40, 30) });
    // The right handle: centre x 100 plus radius 40.
    const SxPoint handle (140, 100);
    EXPECT_TRUE (overlayShows (r.h, handle.x, handle.y));
    r.h.click (r.at (300, 250));
    EXPECT_TRUE (r.tool.overlayHidden);
    EXPECT_FALSE (overlayShows (r.h, handle.x, handle.y));
    r.h.click (r.at (300, 250));
    EXPECT_FALSE (r.tool.overlayHidden);
    EXPECT_TRUE (overlayShows (r.h, handle.x, handle.y));

    // A drag on empty image is no click: it shows the outlines rather than toggling them.
    r.h.click (r.at (300, 250));
    // The click just before has hidden the outlines, so the check fails if the drag leaves them as
    // they were.
    r.h.stroke ({ r.at (300, 250), r.at (340, 280) });
    EXPECT_FALSE (r.tool.overlayHidden);

    // Switching the tool off and on shows hidden outlines again.
    r.h.click (r.at (300, 250));
    // Here too the outlines are hidden first, so it must be the reactivation that shows them.
    r.h.activate (nullptr);
    r.h.activate (&r.tool);
    EXPECT_FALSE (r.tool.overlayHidden);
}

// The limit is four: the fifth ellipse is dropped without a report. An added ellipse becomes the
// one selected, even though it is passed in unselected.
TEST (EllipseTool, AddStopsAtTheLimitAndRemoveKeepsTheLastUnlessForced)
{
    Rig r ({});
    for (int i = 0; i < 5; ++i)
        r.tool.addEllipse (ellipseAt (50.0f + 60.0f * (float) i, 100, 20, 20, 0.0, false));
    ASSERT_EQ (r.owner.list.size(), 4u);
    EXPECT_EQ (r.owner.changes, 4);
    EXPECT_TRUE (r.owner.list[3].isSelected);
    EXPECT_FALSE (r.owner.list[2].isSelected);

    // Now 1 and 3 are selected, at x = 110 and 230. Removing them leaves 50 and 170, and the first
    // of the rest takes over the selection so that a further removal has a target.
    r.owner.list[1].isSelected = true;
    r.tool.removeSelectedEllipses (false);
    ASSERT_EQ (r.owner.list.size(), 2u);
    EXPECT_EQ (r.owner.list[0].centre.x, 50.0f);
    EXPECT_EQ (r.owner.list[1].centre.x, 170.0f);
    EXPECT_TRUE (r.owner.list[0].isSelected);

    r.tool.removeSelectedEllipses (false);
    ASSERT_EQ (r.owner.list.size(), 1u);
    r.tool.removeSelectedEllipses (false);
    EXPECT_EQ (r.owner.list.size(), 1u);
    // Taken after the refused removal. Emptying the list by force then counts as one change, and
    // forcing it on an empty list as none.
    const int before = r.owner.changes;
    r.tool.removeSelectedEllipses (true);
    EXPECT_TRUE (r.owner.list.empty());
    EXPECT_EQ (r.owner.changes, before + 1);
    r.tool.removeSelectedEllipses (true);
    EXPECT_EQ (r.owner.changes, before + 1);

    // An empty list: a press leaves the tool idle and a drag changes nothing.
    r.h.stroke ({ r.at (100, 100), r.at (150, 150) });
    EXPECT_EQ (r.tool.dragMode, SxEllipseTool::dragNothing);
}

// callback is never assigned here. The snapshot is thrown away because the point is that painting
// gets through without an owner.
TEST (EllipseTool, WithoutACallbackEventsAndPaintingDoNothing)
{
    ToolHarness h { 400, 300 };
    SxEllipseTool tool { "ellipse", {}, {}, {} };
    h.activate (&tool);
    h.stroke ({ h.toView (100, 100), h.toView (150, 150) });
    h.click (h.toView (10, 10));
    (void) h.snapshot();
    tool.addEllipse (ellipseAt (10, 10, 30, 30));
    tool.removeSelectedEllipses (true);
    EXPECT_FALSE (tool.pressed);
    EXPECT_FALSE (tool.overlayHidden);
}

TEST (EllipseTool, TwoFingersPanAndZoomWithoutEditing)
{
    Rig r ({ ellipseAt (100, 100, 50, 30) });
    r.h.photoLibraryHost = true;
    ToolHarness::Pointer second;
    second.finger = 1;
    // The first finger lands on the centre of the selected ellipse, where alone it would begin a
    // move. The second finger must turn this into a pinch that leaves the ellipse where it was.
    // The fingers then spread apart, so the zoom must grow; its exact value is left open.
    r.h.press (r.at (100, 100));
    r.h.press (r.at (200, 100), second);
    r.h.drag (r.at (60, 100));
    r.h.drag (r.at (260, 100), second);
    r.h.release (r.at (260, 100), second);
    r.h.release (r.at (60, 100));
    EXPECT_FLOAT_EQ (r.owner.list[0].centre.x, 100.0f);
    EXPECT_EQ (r.owner.changes, 0);
    EXPECT_FALSE (r.tool.gestureActive);
    EXPECT_GT (r.h.view().getZoom(), 1.0f);
}
} // namespace ellipsetooltest
