/*
 * Drives a scroller through presses, drags, releases and timer ticks and checks where its view
 * ends up. A fixture builds the mouse events by hand and calls the scroller's handlers directly,
 * so gesture times are plain numbers. Momentum and animated scrolling move only when a test calls
 * timerCallback itself; isTimerRunning then tells whether the motion is still alive. Animated
 * scrolling also reads a manual clock that the tests advance between steps. The last tests cover
 * the move callback, the bar thickness and the pixels of a drawn scroll bar.
 */
#include "toolkit/SxClock.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A scroller 100 x 100 over content 2000 px long on the drag axis, with one control inside the
// content; the scroller listens to the content's mouse events as the layout container makes it.
struct ScrollerFixture
{
    // Builds the same scene for either axis. Only the drag axis has room to scroll, from 0 to 2000
    // - 100 = 1900; a test that needs travel on both axes enlarges the content itself.
    explicit ScrollerFixture (bool horizontal)
        : scroller ("testScroller")
    {
        scroller.horizontalDrag = horizontal;
        // With the bars hidden the view keeps its full 100 px, which the end position of 1900 and
        // the 100 x 100 visible area checked below depend on.
        scroller.setScrollBarsShown (false, false);
        scroller.setSize (100, 100);
        content = new SxComponent ("content");
        content->setSize (horizontal ? 2000 : 100, horizontal ? 100 : 2000);
        control = new SxComponent ("control");
        content->addAndMakeVisible (control);
        control->setBounds (0, 0, 2000, 2000);
        // Passing true hands the content over to the scroller, which deletes it; the fixture keeps
        // the raw pointer just to reach it.
        scroller.setViewedComponent (content, true);
        // As the layout container does: the scroller takes clicks for itself and its children,
        // and hears every mouse event of the content.
        scroller.setInterceptsMouseClicks (true, true);
        // The true extends the listening to nested children, so a press that lands on the control
        // is heard by the scroller too.
        content->addMouseListener (&scroller, true);
    }

    // An event as the framework would deliver it to the scroller as a listener of target: the
    // pointer at p and the press at pressPoint, both given in the scroller's coordinates.
    juce::MouseEvent event (juce::Component& target, juce::Point<int> p, juce::Point<int> press, juce::int64 timeMs,
                            juce::int64 pressTimeMs)
    {
        // The target moves with the content, so one scroller point maps to different local points
        // as the view scrolls. Converting both points at the current view position keeps their
        // difference equal to the pointer's real travel.
        const auto local = target.getLocalPoint (&scroller, p).toFloat();
        const auto localPress = target.getLocalPoint (&scroller, press).toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &target, &target, juce::Time (timeMs), localPress, juce::Time (pressTimeMs), 1,
                                 p != press);
    }

    void press (juce::Point<int> p, juce::int64 t)
    {
        // Remembered because later drag and release events must carry the same press point and
        // time. Without a press() they report (0, 0) and time 0.
        pressPoint = p;
        pressTime = t;
        scroller.mouseDown (event (*control, p, p, t, t));
    }
    void drag (juce::Point<int> p, juce::int64 t)
    {
        scroller.mouseDrag (event (*control, p, pressPoint, t, pressTime));
    }
    void release (juce::Point<int> p, juce::int64 t)
    {
        scroller.mouseUp (event (*control, p, pressPoint, t, pressTime));
    }

    // View position on whichever axis the fixture drags, which lets one expectation serve both
    // orientations.
    int along() const { return scroller.horizontalDrag ? scroller.getViewPositionX() : scroller.getViewPositionY(); }
    // A point on the drag axis at offset v from (50, 50).
    juce::Point<int> at (int v) const
    {
        return scroller.horizontalDrag ? juce::Point<int> (50 + v, 50) : juce::Point<int> (50, 50 + v);
    }

    SxScroller scroller;
    SxComponent* content = nullptr;
    SxComponent* control = nullptr;
    juce::Point<int> pressPoint;
    juce::int64 pressTime = 0;
};

// One gesture made of a press at offset 0 and a list of drags, with the view position and drag
// state expected after the last one. Past the threshold the expected view is startView minus the
// last offset, held at the content's start: 500 - (-9) = 509, so the 8 px of slack are not
// subtracted.
struct ThresholdCase
{
    const char* what;
    std::vector<int> pointer; // pointer offsets along the axis after the press, one drag each
    int startView;
    int expectedView;
    bool expectedStarted;
};

// The pointer moving towards smaller coordinates pushes the view forward.
const ThresholdCase thresholdCases[] = {
    { "5 px stays under the threshold", { -5 }, 500, 500, false },
    { "8 px is still under it", { -8 }, 500, 500, false },
    { "9 px scrolls by the whole travel", { -9 }, 500, 509, true },
    { "20 px scrolls by the pointer's movement", { -20 }, 500, 520, true },
    { "creeping up in small steps scrolls once past 8", { -3, -6, -12, -15 }, 500, 515, true },
    { "back within 8 px of the press keeps scrolling", { -20, -5 }, 500, 505, true },
    { "back past the press scrolls the other way", { -20, 10 }, 500, 490, true },
    { "the view stops at the content's start", { 30 }, 10, 0, true },
};

// Runs each case on a fresh fixture, so neither the view position nor dragStarted carries over.
// The gesture has no release, because dragStarted is read while the button is still down.
void runThresholdCases (bool horizontal)
{
    for (const auto& c : thresholdCases)
    {
        SCOPED_TRACE (c.what);
        ScrollerFixture f (horizontal);
        f.scroller.setViewPosition (horizontal ? c.startView : 0, horizontal ? 0 : c.startView);
        f.press (f.at (0), 1000);
        juce::int64 t = 1000;
        // Offsets are measured from the press, not from the previous drag. For { -3, -6, -12, -15
        // } the first two leave the view at 500, the third takes it to 512 and the last to 515.
        for (int v : c.pointer)
            f.drag (f.at (v), t += 16);
        EXPECT_EQ (f.along(), c.expectedView);
        EXPECT_EQ (f.scroller.dragStarted, c.expectedStarted);
    }
}
} // namespace

TEST (SxScroller, VerticalDragStartsAfterEightPixelsAndThenFollowsThePointer)
{
    runThresholdCases (false);
}

TEST (SxScroller, HorizontalDragStartsAfterEightPixelsAndThenFollowsThePointer)
{
    runThresholdCases (true);
}

TEST (SxScroller, MovementAcrossTheDragAxisDoesNotScroll)
{
    ScrollerFixture f (false);
    // Widened so that x could scroll as well; at the fixture's width of 100 the view could not
    // move sideways whatever the drag did.
    f.content->setSize (2000, 2000);
    f.press ({ 50, 50 }, 1000);
    f.drag ({ 10, 50 }, 1016);
    EXPECT_EQ (f.scroller.getViewPosition(), juce::Point<int> (0, 0));
    EXPECT_FALSE (f.scroller.dragStarted);
}

TEST (SxScroller, DisabledDraggingAndADragWithoutAPressMoveNothing)
{
    {
        ScrollerFixture f (false);
        f.scroller.dragEnabled = false;
        f.press (f.at (0), 1000);
        // 40 px in 10 ms is far past the drag threshold and fast enough for momentum, so the
        // disabled flag is what must hold back both the view and the timer.
        f.drag (f.at (-40), 1010);
        f.release (f.at (-40), 1010);
        EXPECT_EQ (f.along(), 0);
        EXPECT_FALSE (f.scroller.isTimerRunning (SxScroller::momentumTimer));
    }
    {
        ScrollerFixture f (false);
        // The fixture's press point is still (0, 0) here, and the pointer at (50, 10) is 10 px
        // from it along y. That exceeds 8 px, so dragStarted staying false shows that distance
        // alone does not begin a drag.
        f.drag (f.at (-40), 1010);
        EXPECT_EQ (f.along(), 0);
        EXPECT_FALSE (f.scroller.dragStarted);
    }
}

// Follows the click flags through a gesture: unchanged at 4 px, both off once the drag scrolls at
// 30 px, and back on after release as the fixture had set them.
TEST (SxScroller, ADragThatScrolledTakesClicksAwayFromTheControlUntilRelease)
{
    ScrollerFixture f (false);
    f.press (f.at (0), 1000);
    f.drag (f.at (-4), 1010);
    bool self = false, children = false;
    f.scroller.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self) << "no scrolling yet: the control may still be clicked";
    f.drag (f.at (-30), 1020);
    f.scroller.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    f.release (f.at (-30), 1200);
    f.scroller.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_TRUE (children);
}

TEST (SxScroller, MomentumKeepsTheLastStepsSpeedAndDecaysSevenPercentATick)
{
    for (bool horizontal : { false, true })
    {
        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        ScrollerFixture f (horizontal);
        f.press (f.at (0), 1000);
        f.drag (f.at (-15), 1010);
        f.drag (f.at (-25), 1020); // last step: 10 px in 10 ms, velocity 1.0
        // Released at the last drag's point and time, so the speed left over is that of the last
        // drag step.
        f.release (f.at (-25), 1020);
        ASSERT_EQ (f.along(), 25);
        ASSERT_FLOAT_EQ (f.scroller.velocity, 1.0f);
        ASSERT_TRUE (f.scroller.isTimerRunning (SxScroller::momentumTimer));

        // The decay comes before the move: velocity drops from 1.0 to 0.93, and 0.93 x 30 gives
        // the 27.9 px. The next tick starts from the truncated 52, not 52.9, so fractions are lost
        // at each tick.
        f.scroller.timerCallback (SxScroller::momentumTimer);
        EXPECT_EQ (f.along(), 52); // 25 + 27.9, truncated
        f.scroller.timerCallback (SxScroller::momentumTimer);
        EXPECT_EQ (f.along(), 77); // 52 + 25.947

        // It slows to a stop: never backwards, and the timer ends once the speed is 0.
        int ticks = 2, previous = f.along();
        // The two ticks above are already counted, and the limit of 1000 keeps a timer that never
        // ends from hanging the test.
        while (f.scroller.isTimerRunning (SxScroller::momentumTimer) && ticks < 1000)
        {
            f.scroller.timerCallback (SxScroller::momentumTimer);
            // Equality is allowed because near the end a tick moves less than a pixel: at 0.03
            // px/ms it is 0.9 px, which truncation drops.
            EXPECT_GE (f.along(), previous);
            previous = f.along();
            ++ticks;
        }
        EXPECT_FLOAT_EQ (f.scroller.velocity, 0.0f);
        EXPECT_LT (ticks, 1000);
        // 7 % a tick down to 0.0714 px/ms, then 0.005 px/ms a tick: about 50 ticks in all.
        EXPECT_GT (ticks, 40);
        EXPECT_LT (ticks, 70);
        EXPECT_GT (f.along(), 300);
        EXPECT_LT (f.along(), 450);
    }
}

TEST (SxScroller, MomentumRunsTheOtherWayAfterADragTheOtherWay)
{
    ScrollerFixture f (false);
    f.scroller.setViewPosition (0, 1000);
    f.press (f.at (0), 1000);
    f.drag (f.at (15), 1010);
    f.drag (f.at (25), 1020);
    f.release (f.at (25), 1020);
    ASSERT_EQ (f.along(), 975);
    EXPECT_EQ (f.scroller.direction, -1);
    f.scroller.timerCallback (SxScroller::momentumTimer);
    // Truncation favours this direction by a pixel: the first tick covers 28 px here, against 27
    // (25 to 52) when running forward.
    EXPECT_EQ (f.along(), 947); // trunc (975 - 27.9)
}

TEST (SxScroller, OnlyAReleaseFasterThanTheThresholdLeavesMomentum)
{
    struct Case
    {
        int lastStepPx, lastStepMs;
        // Speeds are 0.07, 0.02, 0.08 and 1 px/ms, so the limit lies between 0.07 and 0.08. The 20
        // px case fails despite its longer distance, since speed decides. The last case has no
        // elapsed time at all and must still count as fast.
        bool momentum;
    } cases[] = { { 7, 100, false }, { 20, 1000, false }, { 8, 100, true }, { 10, 10, true }, { 10, 0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lastStepPx) + " px in " + juce::String (c.lastStepMs) + " ms");
        ScrollerFixture f (false);
        f.press (f.at (0), 1000);
        // Passes the drag threshold first, at a quick 2 px/ms. The slow cases still expect no
        // momentum, so the last step alone must set the speed, not an average over the gesture.
        f.drag (f.at (-20), 1010);
        f.drag (f.at (-20 - c.lastStepPx), 1010 + c.lastStepMs);
        f.release (f.at (-20 - c.lastStepPx), 1010 + c.lastStepMs);
        EXPECT_EQ (f.scroller.isTimerRunning (SxScroller::momentumTimer), c.momentum);
    }
}

TEST (SxScroller, APressDuringMomentumStopsTheViewWhereItIs)
{
    ScrollerFixture f (false);
    f.press (f.at (0), 1000);
    f.drag (f.at (-15), 1010);
    f.drag (f.at (-25), 1020);
    f.release (f.at (-25), 1020);
    f.scroller.timerCallback (SxScroller::momentumTimer);
    const int stoppedAt = f.along();
    f.press (f.at (0), 2000);
    EXPECT_FALSE (f.scroller.isTimerRunning (SxScroller::momentumTimer));
    EXPECT_EQ (f.along(), stoppedAt);
    // No drag came between this press and release, so the speed of the earlier fling must not
    // start the timer again.
    f.release (f.at (0), 2010);
    EXPECT_FALSE (f.scroller.isTimerRunning (SxScroller::momentumTimer)) << "a press without a drag leaves no motion";
}

TEST (SxScroller, AnimatedScrollEasesToExactlyTheTargetOnTheInjectedClock)
{
    // Nothing passes the clock to the scroller; constructing it is enough to put it in effect.
    // Declared before the fixture, it also outlives the scroller.
    SxManualClock clock;
    ScrollerFixture f (false);
    EXPECT_FALSE (f.scroller.scrollToAnimated ({ 0, 0 }, false, false)) << "already there";
    EXPECT_FALSE (f.scroller.isTimerRunning (SxScroller::animationTimer));

    ASSERT_TRUE (f.scroller.scrollToAnimated ({ 0, 600 }, false, false));
    EXPECT_EQ (f.scroller.animDuration, 400);

    // Animation time grows by the time since the first step at every step: 0, 30, 90, 180, 300,
    // then clamped to 400, where the glide ends.
    const int expectedElapsed[] = { 0, 30, 90, 180, 300, 400 };
    std::vector<int> positions;
    // The clock stands at 0, 30, 60, 90, 120 and 150 ms at the six steps, and each reading is
    // added to the total, so the last sum of 450 is cut to 400. The timer must still run at the
    // start of each step and stop during the sixth.
    for (int step = 0; step < 6; ++step)
    {
        ASSERT_TRUE (f.scroller.isTimerRunning (SxScroller::animationTimer)) << "step " << step;
        f.scroller.timerCallback (SxScroller::animationTimer);
        EXPECT_EQ (f.scroller.animElapsed, expectedElapsed[step]);
        const float u = (float) expectedElapsed[step] / 400.0f;
        // A quarter sine wave, quick at first and slowing into the target: at 30 of 400 ms it
        // gives 600 x 0.1175, truncated to 70, and at 400 ms the full 600.
        EXPECT_EQ (f.scroller.getViewPositionY(), (int) (600.0f * std::sin (u * 1.5707964f))) << "step " << step;
        positions.push_back (f.scroller.getViewPositionY());
        clock.advance (30);
    }
    EXPECT_FALSE (f.scroller.isTimerRunning (SxScroller::animationTimer));
    EXPECT_EQ (f.scroller.getViewPosition(), juce::Point<int> (0, 600));
}

TEST (SxScroller, AnimatedScrollToWhereTheContentCannotGoStartsNothing)
{
    SxManualClock clock;
    ScrollerFixture f (false);
    f.scroller.setViewPosition (0, 1900); // the end of 2000 px seen through 100
    // The target is limited to 1900 before it is compared with the current position, so nothing is
    // left to travel. The call after it has somewhere to go and is accepted.
    EXPECT_FALSE (f.scroller.scrollToAnimated ({ 0, 5000 }, false, false));
    EXPECT_TRUE (f.scroller.scrollToAnimated ({ 0, 1000 }, false, false));
}

TEST (SxScroller, AnAxisThatIsKeptStaysWhereItsLastAnimationPutIt)
{
    SxManualClock clock;
    ScrollerFixture f (false);
    // Gives x room to scroll; otherwise the 300 set next would be held at 0 and the glide along x
    // could not be seen.
    f.content->setSize (2000, 2000);
    f.scroller.setViewPosition (300, 0);
    // Never animated along x: start and distance 0, so x glides to 0.
    ASSERT_TRUE (f.scroller.scrollToAnimated ({ 999, 500 }, true, false));
    // Because elapsed time accumulates, ten steps would reach 30 x 45 = 1350 ms; the bound stops
    // the loop even if the timer does not.
    for (int i = 0; i < 10 && f.scroller.isTimerRunning (SxScroller::animationTimer); ++i)
    {
        f.scroller.timerCallback (SxScroller::animationTimer);
        clock.advance (30);
    }
    EXPECT_EQ (f.scroller.getViewPosition(), juce::Point<int> (0, 500));
}

TEST (SxScroller, APressStopsAnAnimatedScroll)
{
    SxManualClock clock;
    ScrollerFixture f (false);
    ASSERT_TRUE (f.scroller.scrollToAnimated ({ 0, 600 }, false, false));
    f.scroller.timerCallback (SxScroller::animationTimer);
    clock.advance (30);
    // The first tick has zero elapsed time and leaves the view at its start, so a second one is
    // needed to catch the glide under way, at y = 70.
    f.scroller.timerCallback (SxScroller::animationTimer);
    const int y = f.scroller.getViewPositionY();
    f.press (f.at (0), 5000);
    EXPECT_FALSE (f.scroller.isTimerRunning (SxScroller::animationTimer));
    EXPECT_EQ (f.scroller.getViewPositionY(), y);
}

TEST (SxScroller, TheCallbackHearsEveryMoveOfTheVisibleArea)
{
    // Keeps each reported sender and area. It is declared before the fixture so that it is still
    // alive while the scroller is being destroyed.
    struct Recorder : SxScrollerCallback
    {
        void scrollerMoved (SxScroller* sender, const juce::Rectangle<int>& area) override
        {
            senders.push_back (sender);
            areas.push_back (area);
        }
        std::vector<SxScroller*> senders;
        std::vector<juce::Rectangle<int>> areas;
    } recorder;

    ScrollerFixture f (false);
    f.scroller.callback = &recorder;
    f.press (f.at (0), 1000);
    f.drag (f.at (-30), 1010);
    // Must be an ASSERT, since back() on an empty vector is undefined. The final area pairs the
    // view position (0, 30) with the visible size, not the content's size.
    ASSERT_FALSE (recorder.areas.empty());
    EXPECT_EQ (recorder.senders.back(), &f.scroller);
    EXPECT_EQ (recorder.areas.back(), juce::Rectangle<int> (0, 30, 100, 100));
}

TEST (SxScroller, ScrollBarsAreAsThickAsTheOwnerSaysAndZeroOtherwise)
{
    SxScroller scroller ("bars");
    // A plain juce::Viewport without a set thickness falls back to its look and feel's default
    // width; here it stays 0 until the owner chooses one.
    EXPECT_EQ (scroller.getScrollBarThickness(), 0);
    scroller.setScrollBarThickness (10);
    EXPECT_EQ (scroller.getScrollBarThickness(), 10);
}

TEST (SxScroller, TheScrollBarDrawsAShadedOutlinedThumbAndNoTrack)
{
    SxScrollerLookAndFeel lnf;
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff202020));
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffc0c0c0));
    bar.setSize (10, 100);
    EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (bar), 20);
    EXPECT_EQ (lnf.getScrollbarButtonSize (bar), 12);

    // Starts out fully transparent, so an opaque background colour in the checks below must have
    // been painted by drawScrollbar.
    juce::Image image (juce::Image::ARGB, 10, 100, true);
    {
        juce::Graphics g (image);
        // The thumb starts at 20 and is 40 long, covering y from 20 to 60. Rows 5 and 90 are
        // therefore outside it and row 40 is in its middle.
        lnf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 40, false, false);
    }
    // Outside the thumb only the background; in the thumb's near half the plain thumb colour;
    // in its far half the thumb colour slightly darkened.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff202020));
    EXPECT_EQ (image.getPixelAt (5, 90), juce::Colour (0xff202020));
    EXPECT_EQ (image.getPixelAt (3, 40), juce::Colour (0xffc0c0c0));
    // On a bar 10 px wide, x = 3 and x = 6 fall on either side of the middle. The darkening is
    // checked as a range, so the exact shade may vary by a few levels.
    const auto farHalf = image.getPixelAt (6, 40);
    EXPECT_LT (farHalf.getRed(), 0xc0);
    EXPECT_GT (farHalf.getRed(), 0xb0);
}
