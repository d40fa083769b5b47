/*
 * Tests the easing curves as plain functions and then the animator that moves components along
 * them. The curve tests compare a table of closed-form values with evaluateEasingCurve, which
 * takes a curve index, the elapsed time, the start, the change and the duration. The animator
 * tests share a fixture with a hand-driven clock: a test starts an animation, calls tick to move
 * the time and run the timer callback, and reads the component's bounds, alpha or visibility. No
 * message loop has to run, so the results do not depend on real time.
 */
#include "toolkit/EaseComponentAnimator.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// One row per curve, with its expected values for a range from 0 to 1. For example quadIn squares
// the time, giving 0.0625 at a quarter and 0.25 at a half.
struct CurveCase
{
    int index;
    const char* name;
    float atQuarter; // u = 0.25, b = 0, c = 1
    float atHalf;    // u = 0.5
};

// Reference values of the standard easing equations at a quarter and a half of the duration,
// worked out by hand from the closed forms (b = 0, c = 1).
const CurveCase curveCases[] = {
    { sineIn, "sineIn", 1.0f - std::cos (0.25f * 1.5707964f), 1.0f - std::cos (0.5f * 1.5707964f) },
    { sineOut, "sineOut", std::sin (0.25f * 1.5707964f), std::sin (0.5f * 1.5707964f) },
    { sineInOut, "sineInOut", (1.0f - std::cos (0.25f * 3.1415927f)) / 2.0f, 0.5f },
    { quadIn, "quadIn", 0.0625f, 0.25f },
    { quadOut, "quadOut", 0.4375f, 0.75f },
    { quadInOut, "quadInOut", 0.125f, 0.5f },
    { circIn, "circIn", 1.0f - std::sqrt (1.0f - 0.0625f), 1.0f - std::sqrt (0.75f) },
    { circOut, "circOut", std::sqrt (1.0f - 0.5625f), std::sqrt (0.75f) },
    { circInOut, "circInOut", (1.0f - std::sqrt (0.75f)) / 2.0f, 0.5f },
    { backIn, "backIn", 0.0625f * (2.70158f * 0.25f - 1.70158f), 0.25f * (2.70158f * 0.5f - 1.70158f) },
    { backOut, "backOut", 0.5625f * (2.70158f * -0.75f + 1.70158f) + 1.0f,
      0.25f * (2.70158f * -0.5f + 1.70158f) + 1.0f },
    { backInOut, "backInOut", (3.5949094f * 0.5f - 2.5949094f) * 0.25f * 0.5f, 0.5f },
    { elasticIn, "elasticIn", (float) -(std::pow (2.0, -7.5) * std::sin ((-0.75 * 100 - 7.5) * 6.2831855 / 30.0)),
      (float) -(std::pow (2.0, -5.0) * std::sin ((-0.5 * 100 - 7.5) * 6.2831855 / 30.0)) },
    { elasticOut, "elasticOut", (float) (std::pow (2.0, -2.5) * std::sin ((0.25 * 100 - 7.5) * 6.2831855 / 30.0) + 1.0),
      (float) (std::pow (2.0, -5.0) * std::sin ((0.5 * 100 - 7.5) * 6.2831855 / 30.0) + 1.0) },
    { elasticInOut, "elasticInOut",
      (float) (-0.5 * std::pow (2.0, -5.0) * std::sin ((-0.5 * 100 - 11.25) * 6.2831855 / 45.0)), 0.5f },
    { bounceIn, "bounceIn",
      1.0f - (7.5625f * 0.75f * 0.75f - 7.5625f * 2 * 0.75f * 0.8181818f + 7.5625f * 0.8181818f * 0.8181818f + 0.9375f),
      1.0f - (7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f) },
    { bounceOut, "bounceOut", 7.5625f * 0.0625f, 7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f },
    { bounceInOut, "bounceInOut", (1.0f - (7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f)) * 0.5f,
      0.5f },
};
} // namespace

TEST (Easing, EveryCurveMatchesItsClosedFormAndHitsBothEnds)
{
    for (const auto& k : curveCases)
    {
        // Adds the curve's name to a failure message, since the checks in the loop look alike for
        // every row.
        SCOPED_TRACE (k.name);
        const float d = 100.0f;
        EXPECT_NEAR (evaluateEasingCurve (k.index, 0.0f, 0.0f, 1.0f, d), 0.0f, 2e-3f);
        EXPECT_NEAR (evaluateEasingCurve (k.index, d, 0.0f, 1.0f, d), 1.0f, 2e-3f);
        // With a duration of 100, times 25 and 50 are the quarter and the half for which the table
        // holds values.
        EXPECT_NEAR (evaluateEasingCurve (k.index, 25.0f, 0.0f, 1.0f, d), k.atQuarter, 1e-4f);
        EXPECT_NEAR (evaluateEasingCurve (k.index, 50.0f, 0.0f, 1.0f, d), k.atHalf, 1e-4f);

        // Start and change are applied as b + c * shape: shifting and scaling the range only
        // shifts and scales the result.
        const float shaped = evaluateEasingCurve (k.index, 25.0f, 0.0f, 1.0f, d);
        // For quadIn the shape is 0.0625, so the result is 40 - 200 * 0.0625 = 27.5. The tolerance
        // is wider because the factor of 200 also magnifies rounding errors.
        EXPECT_NEAR (evaluateEasingCurve (k.index, 25.0f, 40.0f, -200.0f, d), 40.0f - 200.0f * shaped, 2e-3f);
    }
}

TEST (Easing, ElasticCurvesAreExactAtTheirEnds)
{
    // The elastic equations return b and b + c exactly at the ends rather than a near miss.
    for (int curve : { (int) elasticIn, (int) elasticOut, (int) elasticInOut })
    {
        // EXPECT_EQ on floats is deliberate here: the start gives exactly 7 and the end exactly 7
        // + 3 = 10.
        EXPECT_EQ (evaluateEasingCurve (curve, 0.0f, 7.0f, 3.0f, 250.0f), 7.0f) << curve;
        EXPECT_EQ (evaluateEasingCurve (curve, 250.0f, 7.0f, 3.0f, 250.0f), 10.0f) << curve;
    }
}

TEST (Easing, IndexOutsideTheTableGivesZero)
{
    // The table has 18 curves, so 18 is the first index past its end. The result is 0 and not the
    // start value of 5, so a wrong index would send a caller's value to zero.
    for (int curve : { 18, 19, 1000, -1 })
        EXPECT_EQ (evaluateEasingCurve (curve, 30.0f, 5.0f, 10.0f, 60.0f), 0.0f) << curve;
}

TEST (Easing, BounceOutSegmentsMeetWhereTheyChange)
{
    // Each parabola of the bounce touches the next one's base: no jump at the segment borders.
    for (float border : { 0.36363637f, 0.72727275f, 0.9090909f })
    {
        // Samples 0.01 ms on either side of the border, which is 0.00001 of the duration. The
        // slope there is at most about 5.5, so a continuous curve changes by less than 0.0001,
        // well within the tolerance.
        const float before = Easing::bounceOut (border * 1000.0f - 0.01f, 0.0f, 1.0f, 1000.0f);
        const float after = Easing::bounceOut (border * 1000.0f + 0.01f, 0.0f, 1.0f, 1000.0f);
        EXPECT_NEAR (before, after, 1e-3f) << border;
    }
}

//==============================================================================
namespace
{
// Drives an animator by hand: the clock moves only when the test says so.
struct AnimatorFixture : public ::testing::Test
{
    // The animators read this through a lambda that captures the fixture, so a change is visible
    // to them at once.
    juce::uint32 clockMs = 1000;
    juce::Component parent;
    juce::Component child;

    void SetUp() override
    {
        parent.setBounds (0, 0, 800, 600);
        parent.addAndMakeVisible (child);
        child.setBounds (0, 0, 100, 50);
    }

    template <typename Animator>
    void tick (Animator& a, juce::uint32 ms)
    {
        // The clock has to move before the callback, or the animator would compute its step from
        // the old time.
        clockMs += ms;
        a.timerCallback();
    }
};

struct EasingChangeCounter : public juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

TEST_F (AnimatorFixture, SlideFollowsTheCurveFromTheStartStateAndEndsExactly)
{
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    a.animateComponent (&child, { 200, 100, 100, 50 }, 1.0f, 100, false, 1.0, 1.0, quadIn);
    ASSERT_TRUE (a.isAnimating (&child));

    tick (a, 50); // half way: quadIn gives a quarter of the distance
    // Half the time gives a quarter of the way: 200 * 0.25 = 50. The left edge is rounded down and
    // the right edge up, so a fractional position is covered completely; here both are whole, 50
    // and 150.
    EXPECT_EQ (child.getX(), (int) Easing::quadIn (50, 0, 200, 100));
    EXPECT_EQ (child.getY(), 25);
    EXPECT_EQ (child.getRight(), (int) std::ceil (Easing::quadIn (50, 100, 200, 100)));

    tick (a, 60); // past the end: lands on the destination and the task ends
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (200, 100, 100, 50));
    EXPECT_FALSE (a.hasAnimations());
    // The timer stops together with the last task, so an idle animator costs nothing.
    EXPECT_FALSE (a.isTimerRunning());
}

TEST_F (AnimatorFixture, ZeroDurationReachesTheEndOnTheNextTick)
{
    for (int duration : { 0, -5 })
    {
        // Puts the child back at 0; after the first pass it already stands at 300, and the second
        // would pass without moving it.
        child.setBounds (0, 0, 100, 50);
        EaseComponentAnimator a;
        a.setClock ([this] { return clockMs; });
        // backOut overshoots its target on the way, so ending at exactly 300 shows that the final
        // bounds are set directly.
        a.animateComponent (&child, { 300, 0, 100, 50 }, 1.0f, duration, false, 1.0, 1.0, backOut);
        tick (a, 1);
        EXPECT_EQ (child.getX(), 300) << duration;
        EXPECT_FALSE (a.hasAnimations()) << duration;
    }
}

TEST_F (AnimatorFixture, RestartingReusesTheTaskFromTheCurrentPosition)
{
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    EasingChangeCounter counter;
    a.addChangeListener (&counter);

    a.animateComponent (&child, { 400, 0, 100, 50 }, 1.0f, 100, false, 1.0, 1.0, quadIn);
    tick (a, 50);
    const int midX = child.getX();
    // At this point x is 400 * 0.25 = 100. The new run has to start from there, not from the 0 or
    // the 400 of the first one.
    a.animateComponent (&child, { 0, 0, 100, 50 }, 1.0f, 200, false, 1.0, 1.0, quadIn);
    auto* task = a.findTaskFor (&child);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ ((int) task->left, midX);
    EXPECT_EQ (task->msTotal, 200);

    // One task, and only the first animateComponent posted a change message.
    a.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    // The counter is declared after the animator and so is destroyed first; it must be
    // unregistered before that.
    a.removeChangeListener (&counter);
}

TEST_F (AnimatorFixture, AnimatingDropsTheBoundsExpression)
{
    // Installs a positioner that recalculates the bounds whenever the parent changes size, which
    // would fight with an animation.
    juce::RelativeRectangle ("0, 0, parent.width, parent.height").applyToComponent (child);
    ASSERT_NE (child.getPositioner(), nullptr);
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    a.animateComponent (&child, { 10, 10, 50, 50 }, 1.0f, 10, false, 1.0, 1.0, sineIn);
    EXPECT_EQ (child.getPositioner(), nullptr);
    // Passing true moves the child to its destination. If the expression were still attached, the
    // resize that follows would stretch the child to 900 x 700.
    a.cancelAllAnimations (true);
    parent.setSize (900, 700);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (10, 10, 50, 50));
}

TEST_F (AnimatorFixture, AlphaFadeFollowsTheCurve)
{
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    child.setAlpha (0.0f);
    a.animateComponent (&child, child.getBounds(), 1.0f, 200, false, 1.0, 1.0, sineOut);
    tick (a, 100);
    // sineOut at half time is about 0.707. JUCE stores a component's alpha in 8 bits, in steps of
    // about 0.004, hence the loose tolerance.
    EXPECT_NEAR (child.getAlpha(), Easing::sineOut (100, 0, 1, 200), 1e-2f);
    tick (a, 100);
    EXPECT_EQ (child.getAlpha(), 1.0f);
    EXPECT_FALSE (a.hasAnimations());
}

TEST_F (AnimatorFixture, FadeOutOfAHiddenComponentOnlyHidesIt)
{
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    child.setVisible (false);
    a.fadeOut (&child, 300);
    EXPECT_FALSE (a.hasAnimations());
    child.setVisible (true);
    // The child is visible this time, but a duration of 0 leaves nothing to animate: it is hidden
    // at once and no task is created.
    a.fadeOut (&child, 0);
    EXPECT_FALSE (a.hasAnimations());
    EXPECT_FALSE (child.isVisible());
}

TEST_F (AnimatorFixture, DeletedComponentEndsItsTaskWithoutBeingTouched)
{
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    auto* doomed = new juce::Component();
    parent.addAndMakeVisible (doomed);
    a.animateComponent (doomed, { 50, 50, 10, 10 }, 1.0f, 100, false, 1.0, 1.0, bounceOut);
    // The task is still registered when its component goes away; the next tick has to notice this
    // and drop the task.
    delete doomed;
    tick (a, 10);
    EXPECT_FALSE (a.hasAnimations());
}

TEST_F (AnimatorFixture, LinkedTaskKeepsTheBottomOnTheNeighboursTop)
{
    juce::Component below;
    parent.addAndMakeVisible (below);
    below.setBounds (0, 300, 100, 100);
    child.setBounds (0, 200, 100, 100);

    EaseComponentAnimatorLinkedBottomToTopComponent a;
    a.setClock ([this] { return clockMs; });
    // The destination's bottom is 300, the neighbour's top at the start. The neighbour moves up to
    // 280 during the run, and the child's bottom has to follow it there.
    a.animateLinkedComponent (&child, { 0, 50, 100, 250 }, 1.0f, 100, false, 1.0, 1.0, quadOut, &below);
    tick (a, 50);
    below.setTopLeftPosition (0, 280);
    tick (a, 10);
    EXPECT_EQ (child.getBottom(), 280);
    tick (a, 100);
    EXPECT_EQ (child.getY(), 50);
    // The live neighbour wins over the stored destination: y reaches 50 as planned, but the height
    // ends at 230 instead of 250.
    EXPECT_EQ (child.getBottom(), 280);
}

TEST_F (AnimatorFixture, FadeOutWorksOnASnapshotAndLeavesTheComponentHidden)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "a showing component needs a window on a display";
    parent.addToDesktop (0);
    parent.setVisible (true);
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    const int childrenBefore = parent.getNumChildComponents();

    a.fadeOut (&child, 100);
    EXPECT_FALSE (child.isVisible());
    EXPECT_EQ (parent.getNumChildComponents(), childrenBefore + 1) << "the snapshot stands in for the child";
    tick (a, 50);
    // Picks whichever of the first two children is not the original, which relies on the parent
    // holding nothing but the child and its snapshot.
    auto* proxy = parent.getChildComponent (0) != &child ? parent.getChildComponent (0) : parent.getChildComponent (1);
    // Starting at 1 with a change of -1, sineOut at half time leaves about 1 - 0.707 = 0.293.
    EXPECT_NEAR (proxy->getAlpha(), Easing::sineOut (50, 1, -1, 100), 1e-2f);
    tick (a, 60);
    EXPECT_FALSE (a.hasAnimations());
    EXPECT_FALSE (child.isVisible());
    EXPECT_EQ (child.getAlpha(), 0.0f);
    EXPECT_EQ (parent.getNumChildComponents(), childrenBefore) << "the snapshot is gone with its task";
    parent.removeFromDesktop();
}

TEST_F (AnimatorFixture, FadeInStartsFromTransparentOnTheSineInCurve)
{
    EaseComponentAnimator a;
    a.setClock ([this] { return clockMs; });
    child.setVisible (false);
    // A leftover alpha of 0.7 shows that fadeIn starts again from 0 and does not continue from the
    // current value.
    child.setAlpha (0.7f);
    a.fadeIn (&child, 200);
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (child.getAlpha(), 0.0f);
    tick (a, 100);
    // sineIn starts slowly: at half time the alpha is only 1 - cos (45 degrees), about 0.293.
    EXPECT_NEAR (child.getAlpha(), Easing::sineIn (100, 0, 1, 200), 1e-2f);
    tick (a, 100);
    EXPECT_EQ (child.getAlpha(), 1.0f);

    // Already visible and opaque: nothing to do.
    a.fadeIn (&child, 200);
    EXPECT_FALSE (a.hasAnimations());
}
