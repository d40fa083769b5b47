/*
 * Checks the ToolHarness that other tool tests are built on, using a tool that records what
 * reaches it. Pointer calls on the harness go through its view to the active tool; the tool's
 * answers, render requests made through EffectHost and repaints of the view component, come back
 * as the harness's records. Points are given in view coordinates, which are image coordinates
 * times the zoom plus the pan. A tool hears pointer events only while it is activated.
 */
#include "support/ToolHarness.h"
#include "toolkit/SxTool.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using tw::test::ToolHarness;

namespace
{
// A tool that keeps every event the view hands it and, on a press, maps the point into the
// image, asks for a render of a box around it and repaints a view rectangle, as drawing tools do.
struct RecordingTool : SxTool
{
    RecordingTool()
        : SxTool ("recorder", {}, {}, {})
    {
    }

    void toolMouseDown (const juce::MouseEvent& e) override
    {
        log.push_back ("down");
        events.push_back (e);
        // Read during the press itself, so the count shows whether the new finger is already
        // listed when the tool is called.
        touchesAtDown = (int) document->getTouchPoints().size();
        const SxPoint p = document->viewPointToImage (SxPoint (e.position.x, e.position.y));
        imagePoints.push_back (p);
        // Two image pixels to each side, so a press at image point (50, 40) asks for the box (48,
        // 38, 52, 42).
        EffectHost::getInstance().renderArea (FloatBox (p.x - 2.0f, p.y - 2.0f, p.x + 2.0f, p.y + 2.0f), true);
        document->getViewComponent().repaint (10, 20, 30, 40);
    }
    void toolMouseDrag (const juce::MouseEvent& e) override
    {
        log.push_back ("drag");
        events.push_back (e);
    }
    void toolMouseUp (const juce::MouseEvent& e) override
    {
        log.push_back ("up");
        events.push_back (e);
    }
    void toolMouseMove (const juce::MouseEvent&) override { log.push_back ("move"); }
    bool toolKeyPressed (const juce::KeyPress& k) override { return k.getKeyCode() == 'X'; }
    void updateCursor() override { ++cursorUpdates; }

    std::vector<std::string> log;
    std::vector<juce::MouseEvent> events;
    std::vector<SxPoint> imagePoints;
    int touchesAtDown = 0;
    int cursorUpdates = 0;
};
} // namespace

// Works through the mapping x * 2 + 30 and y * 2 - 12 in both directions: image point (399, 299)
// lands at view point (828, 586). The weight is carried along unscaled.
TEST (ToolHarness, MapsThroughTheToolInterfaceAtAChosenZoomAndPan)
{
    ToolHarness h (400, 300);
    h.setZoomAndPan (2.0f, 30.0f, -12.0f);
    SxToolDocument& doc = h.view();

    struct Case
    {
        float x, y;
    };
    for (const Case c : { Case { 0.0f, 0.0f }, Case { 10.5f, 7.25f }, Case { 399.0f, 299.0f } })
    {
        SxPoint p (c.x, c.y);
        p.weight = 0.75f;
        const SxPoint v = doc.imagePointToView (p);
        EXPECT_FLOAT_EQ (v.x, c.x * 2.0f + 30.0f);
        EXPECT_FLOAT_EQ (v.y, c.y * 2.0f - 12.0f);
        EXPECT_FLOAT_EQ (v.weight, 0.75f);
        const SxPoint back = doc.viewPointToImage (v);
        EXPECT_FLOAT_EQ (back.x, c.x);
        EXPECT_FLOAT_EQ (back.y, c.y);
    }
    const FloatBox r = doc.imageRectToView (FloatBox (1.0f, 2.0f, 11.0f, 22.0f));
    EXPECT_EQ (r, FloatBox (32.0f, -8.0f, 52.0f, 32.0f));
    // The bounds end at the last pixel's index, 399 and 299, not at the picture's size.
    EXPECT_EQ (doc.getImageBounds(), FloatBox (0.0f, 0.0f, 399.0f, 299.0f));
    // The view fits the picture's shape in whole pixels, so the far edges may fall one short.
    const FloatBox shown = doc.getVisibleImageArea();
    // This area is in view coordinates. Its right edge is 30 + 400 * 2 - 1 = 829 and its bottom
    // -12 + 300 * 2 - 1 = 587.
    EXPECT_EQ (shown.left, 30.0f);
    EXPECT_EQ (shown.top, -12.0f);
    EXPECT_NEAR (shown.right, 829.0f, 1.0f);
    EXPECT_NEAR (shown.bottom, 587.0f, 1.0f);
    EXPECT_FLOAT_EQ (doc.getPreviewScale(), 400.0f / 1024.0f);
}

TEST (ToolHarness, DeliversPointerTrafficToTheActiveToolAndRecordsWhatItAsks)
{
    ToolHarness h (400, 300);
    h.setZoomAndPan (2.0f, 30.0f, -12.0f);
    RecordingTool tool;
    h.activate (&tool);
    ASSERT_TRUE (tool.isActive());
    // Activation alone does not call updateCursor(); setting the zoom does, even with the values
    // already in force.
    EXPECT_EQ (tool.cursorUpdates, 0);
    h.setZoomAndPan (2.0f, 30.0f, -12.0f);
    EXPECT_EQ (tool.cursorUpdates, 1);
    // Empties the records, since the exact render and repaint counts below must come from the
    // pointer events alone.
    h.clearRecords();

    ToolHarness::Pointer pen;
    pen.pressure = 0.4f;
    // Only shift is given here. The press adds the left button itself, which is why the tool sees
    // both held down.
    pen.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    pen.clicks = 2;
    pen.orientation = 0.5f;
    pen.tiltX = 0.25f;
    h.press (h.toView (50.0f, 40.0f), pen);
    h.drag (h.toView (60.0f, 40.0f), pen);
    h.release (h.toView (60.0f, 40.0f), pen);
    h.hover (h.toView (70.0f, 40.0f));
    EXPECT_EQ (tool.log, (std::vector<std::string> { "down", "drag", "up", "move" }));

    ASSERT_EQ (tool.events.size(), 3u);
    const auto& down = tool.events[0];
    EXPECT_FLOAT_EQ (down.pressure, 0.4f);
    EXPECT_TRUE (down.mods.isShiftDown());
    EXPECT_TRUE (down.mods.isLeftButtonDown());
    EXPECT_EQ (down.getNumberOfClicks(), 2);
    EXPECT_FLOAT_EQ (down.orientation, 0.5f);
    EXPECT_FLOAT_EQ (down.tiltX, 0.25f);
    EXPECT_EQ (down.eventComponent, &h.view());
    // The press has not moved yet. The drag goes 10 image pixels, 20 in the view, and does count
    // as movement.
    EXPECT_FALSE (down.mouseWasDraggedSinceMouseDown());
    // The drag carries its finger's press point, as the framework's events do.
    EXPECT_EQ (tool.events[1].mouseDownPosition, down.position);
    EXPECT_TRUE (tool.events[1].mouseWasDraggedSinceMouseDown());

    ASSERT_EQ (tool.imagePoints.size(), 1u);
    EXPECT_FLOAT_EQ (tool.imagePoints[0].x, 50.0f);
    EXPECT_FLOAT_EQ (tool.imagePoints[0].y, 40.0f);
    ASSERT_EQ (h.renders.size(), 1u);
    EXPECT_EQ (h.renders[0].area, FloatBox (48.0f, 38.0f, 52.0f, 42.0f));
    EXPECT_TRUE (h.renders[0].flag);
    EXPECT_EQ (h.renderedUnion(), h.renders[0].area);
    ASSERT_EQ (h.repaintCount(), 1);
    EXPECT_EQ (h.repaints[0], juce::Rectangle<int> (10, 20, 30, 40));

    EXPECT_TRUE (h.key (juce::KeyPress ('X')));
    EXPECT_FALSE (h.key (juce::KeyPress ('Y')));
}

// A Pointer is finger 0 unless told otherwise. Touch points are listed in the order of pressing,
// follow their finger's drags and go away on release, so after finger 1 lifts the one entry left
// is finger 0.
TEST (ToolHarness, PlaysSeveralFingersAndCountsThemAsTheViewDoes)
{
    ToolHarness h;
    RecordingTool tool;
    h.activate (&tool);
    ToolHarness::Pointer second;
    second.finger = 1;

    h.press ({ 100.0f, 100.0f });
    EXPECT_EQ (tool.touchesAtDown, 1);
    h.press ({ 200.0f, 100.0f }, second);
    EXPECT_EQ (tool.touchesAtDown, 2);
    EXPECT_EQ (h.touchCount(), 2);
    h.drag ({ 220.0f, 110.0f }, second);
    EXPECT_EQ (h.view().getTouchPoints()[1].position, juce::Point<float> (220.0f, 110.0f));
    h.release ({ 220.0f, 110.0f }, second);
    EXPECT_EQ (h.touchCount(), 1);
    EXPECT_EQ (sxtouch::sourceIndex (h.view().getTouchPoints()[0]), 0);
    h.release ({ 100.0f, 100.0f });
    EXPECT_EQ (h.touchCount(), 0);

    // Switched off, the tool hears nothing more.
    h.activate (nullptr);
    EXPECT_FALSE (tool.isActive());
    const auto before = tool.log.size();
    h.click ({ 10.0f, 10.0f });
    EXPECT_EQ (tool.log.size(), before);
}
