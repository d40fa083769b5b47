/*
 * Drives a placement tool through its framework mouse handlers with real JUCE events, to check
 * that positions, modifier keys and the number of pointers down reach its behaviour. A small
 * document class supplies fixed zoom, pan and pointer count, and converts between view and image
 * coordinates. A test sets this document on the tool, adds placements through the rig's owner,
 * sends press, drag and release events, and reads the results from the placements and the tool.
 */
#include "PlacementToolFixtures.h"
#include <gtest/gtest.h>

// The framework pointer handlers only translate: view point, image point through the view's
// zoom and pan, Shift and Ctrl, and the number of pointers down.
namespace
{
// The setters for zoom and pan do nothing, so the mapping given to the constructor holds for the
// whole test, whatever the tool asks for.
class MappedView : public SxToolDocument
{
public:
    MappedView (float zoomValue, SxPoint panOffset)
        : zoom (zoomValue)
        , offset (panOffset)
    {
        component.setSize (800, 600);
    }

    juce::Component& getViewComponent() override { return component; }
    // The number of entries is what carries meaning here; the events share one position and no
    // modifiers.
    std::vector<juce::MouseEvent> getTouchPoints() const override
    {
        std::vector<juce::MouseEvent> down;
        for (int i = 0; i < fingers; ++i)
            down.push_back (eventAt (component, SxPoint(), {}));
        return down;
    }
    float getZoom() const override { return zoom; }
    SxPoint getImageSize() override { return SxPoint (800.0f, 600.0f); }
    void setZoom (float, bool) override {}
    void setZoomAnimated (float, const SxPoint&, bool) override {}
    void fitInWindow (bool) override {}
    void clampPan (SxPoint&) override {}
    SxViewTool* getCurrentTool() const override { return nullptr; }
    void setCurrentTool (SxViewTool*) override {}

    // The exact inverse of imagePointToView. With zoom 2 and offset (30, 40), image point (200,
    // 150) appears at view point (430, 340) and maps back from there.
    SxPoint viewPointToImage (SxPoint p) const override
    {
        return SxPoint (p.x / zoom - offset.x / zoom, p.y / zoom - offset.y / zoom);
    }
    SxPoint imagePointToView (const SxPoint& p) const override
    {
        return SxPoint (p.x * zoom + offset.x, p.y * zoom + offset.y);
    }
    FloatBox imageRectToView (FloatBox r) const override
    {
        return { r.left * zoom + offset.x, r.top * zoom + offset.y, r.right * zoom + offset.x,
                 r.bottom * zoom + offset.y };
    }
    // Inclusive edges: an image 800 pixels wide ends at 799 and one 600 high at 599.
    FloatBox getImageBounds() override { return { 0.0f, 0.0f, 799.0f, 599.0f }; }
    FloatBox getVisibleImageArea() override { return imageRectToView (getImageBounds()); }
    float getPreviewScale() override { return 800.0f / 1024.0f; }

    // The event's own position is also passed as the mouse-down position, so JUCE reports no drag
    // distance. A tool under test has to remember its press point itself.
    static juce::MouseEvent eventAt (juce::Component& c, SxPoint p, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { p.x, p.y }, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 { p.x, p.y }, now, 1, false);
    }
    juce::MouseEvent at (SxPoint p, juce::ModifierKeys mods = {}) { return eventAt (component, p, mods); }

    // Mutable because getTouchPoints is const, while a mouse event needs a pointer to a component
    // that is not const.
    mutable juce::Component component;
    float zoom;
    SxPoint offset;
    // Starts at one, as for a plain press. Tests set it to zero before a release, when the pointer
    // has already left the surface.
    int fingers = 1;
};
} // namespace

// A distance in view pixels must be divided by the zoom to become an image distance. The drag of
// 40 moves the placement by 80 image pixels at zoom 0.5 and by 20 at zoom 2.
TEST (PlacementToolEvents, PointerHandlersMapThroughTheViewsZoomAndPan)
{
    for (float zoom : { 0.5f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        PlacementRig<SxPlacementTool> rig;
        MappedView view (zoom, SxPoint (30.0f, 40.0f));
        rig.tool.setDocument (&view);
        auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (160, 100), 0.0, true);
        // The placement's centre in view coordinates plus (20, 10) view pixels. Even at zoom 0.5
        // this is 40 by 20 image pixels from the centre, inside the half size of 80 by 50.
        const SxPoint inside (200.0f * zoom + 30.0f + 20.0f, 150.0f * zoom + 40.0f + 10.0f);

        rig.tool.toolMouseDown (view.at (inside));
        EXPECT_EQ (rig.tool.mode, SxPlacementTool::modeMove);
        EXPECT_NEAR (rig.tool.pressPoint.x, 200.0f + 20.0f / zoom, 1e-3);
        rig.tool.toolMouseDrag (view.at (SxPoint (inside.x + 40.0f, inside.y)));
        view.fingers = 0;
        rig.tool.toolMouseUp (view.at (SxPoint (inside.x + 40.0f, inside.y)));
        EXPECT_NEAR (p.centre.x, 200.0f + 40.0f / zoom, 1e-3);
        // The whole press, drag and release must end in a single final change.
        EXPECT_EQ (rig.owner.finalChanges(), 1);
        EXPECT_EQ (rig.tool.view.zoom, zoom);
    }
}

TEST (PlacementToolEvents, ModifiersAndFingersReachTheBehaviour)
{
    PlacementRig<SxPlacementTool> rig;
    // With zoom 1 and no offset, view and image coordinates are equal, so the numbers below can be
    // read directly as image points.
    MappedView view (1.0f, SxPoint (0.0f, 0.0f));
    rig.tool.setDocument (&view);
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (60, 60), 0.0, true);
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (60, 60));

    // Ctrl adds to the selection.
    rig.tool.toolMouseDown (view.at (SxPoint (300, 100), juce::ModifierKeys::ctrlModifier));
    view.fingers = 0;
    rig.tool.toolMouseUp (view.at (SxPoint (300, 100), juce::ModifierKeys::ctrlModifier));
    // The first placement was selected from the start, so the click on the second must add to the
    // selection and not replace it.
    EXPECT_TRUE (a.isSelected && b.isSelected);

    // Two fingers down make a gesture, not a move.
    view.fingers = 2;
    rig.tool.toolMouseDown (view.at (SxPoint (100, 100)));
    EXPECT_TRUE (rig.tool.gestureActive);
    rig.tool.toolMouseDrag (view.at (SxPoint (150, 100)));
    view.fingers = 0;
    rig.tool.toolMouseUp (view.at (SxPoint (150, 100)));
    // Compared exactly: the drag of 50 pixels began on this placement and would have moved it if
    // it had counted as a move.
    EXPECT_EQ (a.centre.x, 100.0f);

    // Hovering maps too.
    rig.tool.toolMouseMove (view.at (SxPoint (310, 95)));
    // The second placement covers 270 to 330 across and 70 to 130 down, so (310, 95) lies inside
    // it and clear of its centre.
    EXPECT_EQ (rig.tool.hoveredPlacement, &b);
}
