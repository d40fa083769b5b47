/*
 * Tests the base tool: its button images, the order of its callbacks, its link to a view and its
 * two-finger zoom. SpyDocument plays the view, holding the fingers that are down and recording
 * each zoom, pan and fit the tool asks for. Gesture tests press both fingers in the view first and
 * then call the tool's mouse methods directly, because the tool reads the finger positions from
 * the view. Where the tool needs the application, a FakeToolHost registers itself as the service.
 */
#include "ToolFakes.h"
#include <gtest/gtest.h>
#include <cmath>
#include <list>

using namespace tw::test;

namespace
{
// An image view stand-in that records what a tool asks of it.
struct SpyDocument : SxToolDocument
{
    SpyDocument()
    {
        component.setSize (400, 300);
        // All made-up events share the main mouse source, so the finger number travels in the
        // orientation field that finger() fills in. The indexer is global, and the destructor sets
        // it back.
        sxtouch::setIndexer ([] (const juce::MouseEvent& e) { return (int) e.orientation; });
    }
    ~SpyDocument() { sxtouch::setIndexer ({}); }

    juce::Component& getViewComponent() override { return component; }
    std::vector<juce::MouseEvent> getTouchPoints() const override { return { touches.begin(), touches.end() }; }
    float getZoom() const override { return zoom; }
    SxPoint getImageSize() override { return SxPoint (800.0f, 600.0f); }
    void setZoom (float z, bool animated) override
    {
        // Records the value and also applies it, so that the tool reads the new zoom on its next
        // step.
        zooms.push_back (z);
        zoom = z;
        EXPECT_FALSE (animated);
    }
    // None of these tests should lead to an animated zoom, so a call counts as a failure.
    void setZoomAnimated (float, const SxPoint&, bool) override { ADD_FAILURE(); }
    // Stores the animated flag; the number of entries is the number of fits.
    void fitInWindow (bool animated) override { fits.push_back (animated); }
    // Records the requested shift and leaves it unchanged.
    void clampPan (SxPoint& delta) override { pans.push_back ({ delta.x, delta.y }); }
    SxViewTool* getCurrentTool() const override { return current; }
    void setCurrentTool (SxViewTool* tool) override { current = tool; }
    // View and image coordinates are the same here, whatever the zoom, so expected values can be
    // worked out from the finger positions alone.
    SxPoint viewPointToImage (SxPoint p) const override { return p; }
    SxPoint imagePointToView (const SxPoint& p) const override { return p; }
    FloatBox imageRectToView (FloatBox r) const override { return r; }
    FloatBox getImageBounds() override { return FloatBox (0.0f, 0.0f, 799.0f, 599.0f); }
    FloatBox getVisibleImageArea() override { return getImageBounds(); }
    float getPreviewScale() override { return 800.0f / 1024.0f; }

    juce::MouseEvent finger (int index, juce::Point<float> at, juce::Point<float> pressedAt)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, {}, 1.0f, (float) index, 0.0f, 0.0f, 0.0f, &component, &component, now,
                                 pressedAt, now, 1, false);
    }

    // Pointer events cannot be assigned: fingers are replaced by erase and insert.
    void press (juce::MouseEvent e) { touches.push_back (e); }
    // The index is the place in the list and must exist. Inserting where the old event was keeps
    // the other fingers at their places, but references to the replaced event become invalid.
    void moveFinger (int index, juce::MouseEvent e)
    {
        auto it = touches.erase (std::next (touches.begin(), index));
        touches.insert (it, e);
    }
    const juce::MouseEvent& touch (int index) const { return *std::next (touches.begin(), index); }

    juce::Component component;
    // A list, because erasing from the middle of a vector would assign events to each other.
    std::list<juce::MouseEvent> touches;
    float zoom = 1.0f;
    std::vector<float> zooms;
    std::vector<bool> fits;
    std::vector<juce::Point<float>> pans;
    SxViewTool* current = nullptr;
};

struct Images
{
    juce::Image normal = swatch (juce::Colours::red), over = swatch (juce::Colours::green),
                down = swatch (juce::Colours::blue);
};
} // namespace

TEST (Tool, ConstructionLeavesAPassiveButtonWithAnOptionPanel)
{
    Images im;
    SxTool tool ("brushTool", im.normal, im.over, im.down);
    EXPECT_EQ (tool.getName(), "brushTool");
    EXPECT_FALSE (tool.isActive());
    EXPECT_EQ (tool.stripCallback, nullptr);
    EXPECT_EQ (tool.ownerCallback, nullptr);
    EXPECT_EQ (tool.document, nullptr);
    ASSERT_NE (tool.optionPanel, nullptr);
    EXPECT_EQ (tool.optionPanel->getName(), "toolUIComponent");
    EXPECT_EQ (tool.optionPanel->getParentComponent(), nullptr);
    EXPECT_EQ (tool.getNormalImage(), im.normal);
    EXPECT_EQ (tool.getOverImage(), im.over);
    EXPECT_EQ (tool.getDownImage(), im.down);
    // Both flags start as true, so the checks show that the call really set them to false.
    bool self = true, children = true;
    tool.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // The option panel fills whatever container shows it.
    juce::Component holder;
    holder.setSize (180, 27);
    holder.addChildComponent (tool.optionPanel);
    EXPECT_EQ (tool.optionPanel->getBounds(), juce::Rectangle<int> (0, 0, 180, 27));
    holder.removeChildComponent (tool.optionPanel);
}

TEST (Tool, SwitchingTellsStripThenOwnerAndShowsTheDownImageWhileActive)
{
    Images im;
    std::vector<std::string> log;
    // Both write to the same log, which makes the order between strip and owner visible.
    ToolChangeLog strip ("strip", log), owner ("owner", log);
    SxTool tool ("brushTool", im.normal, im.over, im.down);
    tool.stripCallback = &strip;
    tool.ownerCallback = &owner;

    tool.setActive (true);
    EXPECT_TRUE (tool.isActive());
    EXPECT_EQ (tool.getNormalImage(), im.down);
    EXPECT_EQ (tool.getOverImage(), im.down);
    EXPECT_EQ (tool.getDownImage(), im.down);

    tool.setActive (false);
    EXPECT_EQ (tool.getNormalImage(), im.normal);
    EXPECT_EQ (tool.getOverImage(), im.over);
    EXPECT_EQ (tool.getDownImage(), im.down);
    EXPECT_EQ (log, (std::vector<std::string> { "strip: brushTool on", "owner: brushTool on", "strip: brushTool off",
                                                "owner: brushTool off" }));
}

TEST (Tool, SwitchingOffLeavesTheViewWithItsNormalCursor)
{
    Images im;
    SpyDocument view;
    SxTool tool ("a", im.normal, im.over, im.down), other ("b", im.normal, im.over, im.down);
    tool.document = &view;
    tool.setActive (true);
    view.current = &tool;
    // Any cursor but the normal one will do, so that the reset can be seen.
    view.component.setMouseCursor (juce::MouseCursor::CrosshairCursor);

    tool.setActive (false);
    EXPECT_EQ (view.current, nullptr);
    EXPECT_EQ (view.component.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // A tool that is not the view's current tool leaves the view's tool alone.
    view.current = &other;
    tool.setActive (true);
    tool.setActive (false);
    EXPECT_EQ (view.current, &other);
}

TEST (Tool, ItsButtonAsksTheApplicationToSwitchItOnOrOff)
{
    Images im;
    FakeToolHost host;
    SxTool tool ("a", im.normal, im.over, im.down);
    // The button does not switch the tool itself: it asks the host, which calls setActive. When
    // the tool is already on, it asks for a null tool, and the host then switches it off.
    tool.buttonClicked (&tool);
    ASSERT_EQ (host.requests.size(), 1u);
    EXPECT_EQ (host.requests.front(), &tool);
    EXPECT_TRUE (tool.isActive());
    tool.buttonClicked (&tool);
    EXPECT_EQ (host.requests.back(), nullptr);
    EXPECT_FALSE (tool.isActive());
}

TEST (Tool, RefreshReReadsEveryBoundOptionControl)
{
    struct Bound : SxComponent
    {
        void updateFromModel() override { ++reads; }
        int reads = 0;
    };
    Images im;
    SxTool tool ("a", im.normal, im.over, im.down);
    auto* first = new Bound();
    auto* second = new Bound();
    tool.optionPanel->addAndMakeVisible (first);
    // A plain JUCE control has no updateFromModel; the refresh has to pass over it and still reach
    // the one behind.
    tool.optionPanel->addChildComponent (new juce::Label());
    tool.optionPanel->addAndMakeVisible (second);
    tool.refreshToolUI();
    EXPECT_EQ (first->reads, 1);
    EXPECT_EQ (second->reads, 1);
}

TEST (Tool, BaseTwoFingerGestureActsOnlyUnderAPhotoLibraryHost)
{
    // Fingers pressed at (100, 150) and (200, 150); finger 0 then moves to the given point.
    // The fit zoom is 0.5, so the lower clamp is 0.25.
    struct Case
    {
        const char* what;
        bool hostMode;
        juce::Point<float> pressA;
        juce::Point<float> moveA;
        std::vector<float> zooms;
    };
    // The fingers start 100 apart at zoom 1. Moving to x 50 makes 150, so the zoom is 1.5; x -800
    // makes 1000, a factor of 10 held to 3; x 199 makes 1, a factor of 0.01 raised to 0.25. In the
    // last case the start midpoint is (-200 + 200) / 2 = 0, which the tool takes as no gesture.
    const Case cases[] = {
        { "stand-alone: nothing", false, { 100, 150 }, { 50, 150 }, {} },
        { "host: spread 1.5 times", true, { 100, 150 }, { 50, 150 }, { 1.5f } },
        { "host: above 3 sets exactly 3", true, { 100, 150 }, { -800, 150 }, { 3.0f } },
        { "host: below half the fit sets half the fit", true, { 100, 150 }, { 199, 150 }, { 0.25f } },
        { "host: a midpoint on column 0 starts no gesture", true, { -200, 150 }, { -300, 150 }, {} },
    };
    for (const auto& c : cases)
    {
        Images im;
        FakeToolHost host;
        host.photoLibraryHost = c.hostMode;
        SpyDocument view;
        SxTool tool ("a", im.normal, im.over, im.down);
        tool.document = &view;
        view.press (view.finger (0, c.pressA, c.pressA));
        view.press (view.finger (1, { 200, 150 }, { 200, 150 }));
        // Called when both fingers are already in the view, since the gesture's start distance and
        // midpoint need the two of them.
        tool.toolMouseDown (view.touch (1));
        view.moveFinger (0, view.finger (0, c.moveA, c.pressA));
        tool.toolMouseDrag (view.touch (0));
        EXPECT_EQ (view.zooms, c.zooms) << c.what;
        if (! c.zooms.empty())
        {
            ASSERT_EQ (view.pans.size(), 1u) << c.what;
            const auto mid = (c.moveA + juce::Point<float> (200, 150)) / 2.0f;
            const auto start = (c.pressA + juce::Point<float> (200, 150)) / 2.0f;
            // The pan is the shift of the midpoint in whole pixels. For the move to x 50 it is 125
            // - 150 = -25; for x 199 the midpoint 199.5 is cut to 199, which gives 49.
            EXPECT_EQ (view.pans[0].x, std::trunc ((float) (int) mid.x - start.x)) << c.what;
        }
        // Lifting finger 1 fits (animated) when zoomed to 85 % of the fit (0.425) or less.
        view.touches.pop_back();
        tool.toolMouseUp (view.finger (1, { 200, 150 }, { 200, 150 }));
        // The fit zoom is the 400 x 300 view over the 800 x 600 image, 0.5, and 85 % of it is
        // 0.425. Only the case that ends at 0.25 is below that, so only it expects a fit.
        const bool expectFit = ! c.zooms.empty() && c.zooms.back() <= 0.425f;
        EXPECT_EQ (view.fits, expectFit ? std::vector<bool> { true } : std::vector<bool> {}) << c.what;
        // Both values return to 0 when the finger lifts, so the next gesture does not go on from
        // old ones.
        EXPECT_EQ (tool.pinchMidpoint.x, 0.0f);
        EXPECT_EQ (tool.pinchDistance, 0.0f);
    }
}

TEST (Tool, BasePinchFromOnePointDoesNotDivideByZero)
{
    Images im;
    FakeToolHost host;
    host.photoLibraryHost = true;
    SpyDocument view;
    SxTool tool ("a", im.normal, im.over, im.down);
    tool.document = &view;
    // Both fingers press on the same point, so the start distance is 0 and a zoom factor cannot be
    // computed from it.
    view.press (view.finger (0, { 150, 150 }, { 150, 150 }));
    view.press (view.finger (1, { 150, 150 }, { 150, 150 }));
    tool.toolMouseDown (view.touch (1));
    view.moveFinger (0, view.finger (0, { 100, 150 }, { 150, 150 }));
    tool.toolMouseDrag (view.touch (0));
    // The first move sets no zoom but makes its distance of 50 the new base. The second move gives
    // 100, and 100 / 50 = 2 is the zoom expected below.
    EXPECT_TRUE (view.zooms.empty());
    EXPECT_EQ (tool.pinchDistance, 50.0f);
    view.moveFinger (0, view.finger (0, { 50, 150 }, { 150, 150 }));
    tool.toolMouseDrag (view.touch (0));
    EXPECT_EQ (view.zooms, std::vector<float> { 2.0f });
}
