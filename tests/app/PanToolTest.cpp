#include "ToolFixtures.h"
#include "panels/SxPanTool.h"
#include <gtest/gtest.h>
#include <cmath>

using tw::test::Fingers;
using tw::test::pointerEvent;
using tw::test::ViewWithImage;

namespace
{
using P = juce::Point<float>;

// An 800 x 600 photo in a 400 x 300 view: the fitted zoom is 0.475, the 85 % fit 0.425.
struct PanFixture : ViewWithImage
{
    PanFixture()
        : ViewWithImage (400, 300, 800, 600)
    {
        view.zoom = 1.0f;
        view.offsetX = -200.0f;
        view.offsetY = -150.0f;
        tool.setActive (true);
        view.currentTool = &tool;
    }

    void press (int finger, P at) { view.mouseDown (pointerEvent (view, finger, at, at)); }
    void drag (int finger, P to, P pressedAt) { view.mouseDrag (pointerEvent (view, finger, to, pressedAt)); }
    void release (int finger, P at, P pressedAt, int clicks = 1)
    {
        view.mouseUp (pointerEvent (view, finger, at, pressedAt, clicks));
    }
    P offsets() const { return { view.offsetX, view.offsetY }; }

    Fingers fingers;
    SxPanTool tool { "panTool", {}, {}, {} };
};
} // namespace

TEST (PanTool, OneFingerDragPansOnlyBeyondEightPixels)
{
    struct Case
    {
        const char* what;
        P press;
        std::vector<P> moves;
        P expectedShift;
    };
    const Case cases[] = {
        { "8 px straight is inside the circle", { 100, 100 }, { { 108, 100 } }, { 0, 0 } },
        { "8.49 px truncates to 8", { 100, 100 }, { { 106, 106 } }, { 0, 0 } },
        { "9.9 px starts the pan", { 100, 100 }, { { 107, 107 } }, { 7, 7 } },
        { "9 px straight starts the pan", { 100, 100 }, { { 109, 100 } }, { 9, 0 } },
        { "small moves before the start are not lost", { 100, 100 }, { { 104, 100 }, { 120, 100 } }, { 20, 0 } },
        { "once panning, moves back inside the circle still pan",
          { 100, 100 },
          { { 120, 100 }, { 103, 100 } },
          { 3, 0 } },
        { "a press on column 0 starts nothing", { 0, 100 }, { { 50, 100 } }, { 0, 0 } },
        { "a press on row 0 starts nothing", { 100, 0 }, { { 100, 50 } }, { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        PanFixture f;
        const P before = f.offsets();
        f.press (0, c.press);
        for (auto m : c.moves)
            f.drag (0, m, c.press);
        EXPECT_EQ (f.offsets() - before, c.expectedShift) << c.what;
        f.release (0, c.moves.back(), c.press);
        EXPECT_EQ (f.view.zoom, 1.0f) << c.what;
        EXPECT_FALSE (f.tool.panning) << c.what;
        EXPECT_EQ (f.tool.panAnchor, juce::Point<int>()) << c.what;
    }
}

TEST (PanTool, PanningStopsAtTheViewsLimitAndCanBeSwitchedOff)
{
    PanFixture f;
    // Dragging far right: the image's left edge stops 45 pixels inside the right border.
    f.press (0, { 100, 100 });
    f.drag (0, { 700, 100 }, { 100, 100 });
    EXPECT_EQ (f.view.offsetX, 400.0f - 45.0f);
    f.release (0, { 700, 100 }, { 100, 100 });

    PanFixture g;
    g.tool.setPanEnabled (false);
    g.press (0, { 100, 100 });
    g.drag (0, { 150, 150 }, { 100, 100 });
    EXPECT_EQ (g.offsets(), P (-200, -150));
    g.release (0, { 150, 150 }, { 100, 100 });
}

TEST (PanTool, PlainClickChangesNothing)
{
    PanFixture f;
    f.press (0, { 120, 80 });
    f.release (0, { 120, 80 }, { 120, 80 });
    EXPECT_EQ (f.view.zoom, 1.0f);
    EXPECT_EQ (f.offsets(), P (-200, -150));
    EXPECT_FALSE (f.view.isTimerRunning (GenericAppDocument::zoomTimerId));
}

TEST (PanTool, PinchZoomIsClampedBeforeTheViewPicksItsStep)
{
    // Finger 0 starts at (100, 150), finger 1 at (200, 150): 100 px apart. Finger 0 then moves
    // along the line. setZoom takes the step above its argument, so an unclamped 10 would land
    // on 8 and an unclamped 0.01 on 0.125.
    struct Case
    {
        const char* what;
        float startZoom;
        P finger0To;
        float expectedZoom;
    };
    const Case cases[] = {
        { "spread 1.5 times", 1.0f, { 50, 150 }, 2.0f },
        { "spread 10 times: clamped to 3", 1.0f, { -800, 150 }, 4.0f },
        { "pinched to a hundredth: clamped to 0.125", 1.0f, { 199, 150 }, 0.25f },
        { "from zoom 2, spread 1.4 times: 2.8", 2.0f, { 60, 150 }, 4.0f },
    };
    for (const auto& c : cases)
    {
        PanFixture f;
        f.view.zoom = c.startZoom;
        f.press (0, { 100, 150 });
        f.press (1, { 200, 150 });
        ASSERT_EQ (f.view.getTouchPoints().size(), 2u);
        EXPECT_EQ (f.tool.fingerDistance, 100.0f) << c.what;
        f.drag (0, c.finger0To, { 100, 150 });
        EXPECT_EQ (f.view.zoom, c.expectedZoom) << c.what;
        EXPECT_TRUE (std::isfinite (f.view.offsetX) && std::isfinite (f.view.offsetY)) << c.what;
    }
}

TEST (PanTool, OnlyTheFirstFingerDrivesThePinch)
{
    PanFixture f;
    f.press (0, { 100, 150 });
    f.press (1, { 200, 150 });
    f.drag (1, { 400, 150 }, { 200, 150 });
    EXPECT_EQ (f.view.zoom, 1.0f);
    EXPECT_EQ (f.offsets(), P (-200, -150));
    // The view still recorded where the second finger went: the first finger's next move zooms
    // by the spread measured then (300 / 100 = 3, the view's step above is 4).
    f.drag (0, { 100, 150 }, { 100, 150 });
    EXPECT_EQ (f.view.zoom, 4.0f);
}

TEST (PanTool, FingersPressedOnOnePointDoNotDivideByZero)
{
    PanFixture f;
    f.press (0, { 150, 150 });
    f.press (1, { 150, 150 });
    EXPECT_EQ (f.tool.fingerDistance, 0.0f);
    f.drag (0, { 100, 150 }, { 150, 150 });
    EXPECT_EQ (f.view.zoom, 1.0f); // no ratio: the zoom stays
    EXPECT_TRUE (std::isfinite (f.view.offsetX) && std::isfinite (f.view.offsetY));
    EXPECT_EQ (f.tool.fingerDistance, 50.0f);
    // The next step zooms from the recorded spread: 100 / 50 = 2, whose step above is 4.
    f.drag (0, { 50, 150 }, { 150, 150 });
    EXPECT_EQ (f.view.zoom, 4.0f);
}

TEST (PanTool, LiftingOneOfTwoFingersFitsOnlyWhenZoomedFarOut)
{
    struct Case
    {
        P finger0To;
        float zoomAfterPinch, zoomAfterLift;
    };
    // Pinched in to 0.25 (at or below the 85 % fit 0.425): the lift fits (0.475). Spread out to
    // 2: the lift keeps it.
    const Case cases[] = { { { 190, 150 }, 0.25f, 0.475f }, { { 50, 150 }, 2.0f, 2.0f } };
    for (const auto& c : cases)
    {
        PanFixture f;
        f.press (0, { 100, 150 });
        f.press (1, { 200, 150 });
        f.drag (0, c.finger0To, { 100, 150 });
        ASSERT_FLOAT_EQ (f.view.zoom, c.zoomAfterPinch);
        f.release (1, { 200, 150 }, { 200, 150 });
        EXPECT_EQ (f.view.getTouchPoints().size(), 1u);
        f.finishAnimation();
        EXPECT_FLOAT_EQ (f.view.zoom, c.zoomAfterLift);
        f.release (0, c.finger0To, { 100, 150 });
    }
}

TEST (PanTool, DoubleClickTogglesBetweenFitAndCloseUp)
{
    // The 85 % fit is 0.425: within 0.1 of it a double-click zooms to 0.85 about the point,
    // elsewhere it fits (0.475).
    struct Case
    {
        float startZoom, expectedZoom;
    };
    const Case cases[] = { { 0.475f, 0.85f }, { 0.425f, 0.85f }, { 0.5f, 0.85f },
                           { 0.85f, 0.475f }, { 0.3f, 0.475f },  { 2.0f, 0.475f } };
    for (const auto& c : cases)
    {
        PanFixture f;
        f.view.zoom = c.startZoom;
        f.view.offsetX = 10.0f;
        f.view.offsetY = 10.0f;
        f.press (0, { 150, 120 });
        f.release (0, { 150, 120 }, { 150, 120 }, 2);
        f.finishAnimation();
        EXPECT_FLOAT_EQ (f.view.zoom, c.expectedZoom) << c.startZoom;
    }

    // Two double-clicks in a row come back to the fitted view; the close-up follows the click:
    // a click left of the centre leaves the image further right than a click right of it.
    PanFixture left, right;
    for (auto* f : { &left, &right })
    {
        f->view.fitInWindow (false);
        const P at = f == &left ? P (60, 150) : P (340, 150);
        f->press (0, at);
        f->release (0, at, at, 2);
        f->finishAnimation();
    }
    EXPECT_GT (left.view.offsetX, right.view.offsetX);
    left.press (0, { 60, 150 });
    left.release (0, { 60, 150 }, { 60, 150 }, 2);
    left.finishAnimation();
    EXPECT_FLOAT_EQ (left.view.zoom, 0.475f);
    EXPECT_NEAR (left.view.offsetX, (400.0f - 800.0f * 0.475f) * 0.5f, 1.0f);
}
