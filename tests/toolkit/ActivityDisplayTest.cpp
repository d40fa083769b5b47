/*
 * Checks the spinning activity indicator, its drawn artwork and the container that pairs it with a
 * title. Ticks are made by calling timerCallback directly, so no message loop runs and each angle
 * follows from the number of calls. The angle is read back from the component's transform, which
 * ties the checks to what is shown and not to an internal counter alone.
 */
#include "toolkit/SxActivityContainer.h"
#include <gtest/gtest.h>

namespace
{
// The angle the indicator's transform turns by (radians), taken from the transform's matrix.
float angleOf (const ActivityIndicator& i)
{
    // A rotation matrix holds the cosine in mat00 and the sine in mat10. atan2 returns values from
    // -pi to pi, so turns past eight spokes would read as negative angles.
    const auto t = i.getTransform();
    return std::atan2 (t.mat10, t.mat00);
}
// One sixteenth of a full turn, 2 pi / 16, or 22.5 degrees.
constexpr float spokeStep = 0.3926991f;
} // namespace

TEST (ActivityIndicator, TicksTurnOneSpokeAboutTheCentre)
{
    juce::Component parent;
    parent.setSize (300, 300);
    ActivityIndicator indicator;
    parent.addAndMakeVisible (indicator);
    // A component's transform works in its parent's coordinates, so the pivot is 65 + 50 = 115
    // across and 15 + 50 = 65 down, not the local centre (50, 50).
    indicator.setBounds (65, 15, 100, 100);

    indicator.start();
    // The first tick after a start shows angle 0, so three ticks give two spokes of turn.
    indicator.timerCallback();
    EXPECT_NEAR (angleOf (indicator), 0.0f, 1e-5f);
    indicator.timerCallback();
    indicator.timerCallback();
    EXPECT_NEAR (angleOf (indicator), 2 * spokeStep, 1e-5f);
    // The centre (115, 65) stays where it is.
    const auto centre = juce::Point<float> (115.0f, 65.0f).transformedBy (indicator.getTransform());
    EXPECT_NEAR (centre.x, 115.0f, 1e-3f);
    EXPECT_NEAR (centre.y, 65.0f, 1e-3f);

    // Still: ticks change nothing.
    indicator.setStill (true);
    indicator.timerCallback();
    EXPECT_NEAR (angleOf (indicator), 2 * spokeStep, 1e-5f);
    // Being still freezes the picture but leaves the timer running, unlike stop.
    EXPECT_TRUE (indicator.isTimerRunning());
    indicator.setStill (false);

    // Stop keeps the last angle; start snaps back to 0 on the next tick.
    indicator.stop();
    EXPECT_FALSE (indicator.isTimerRunning());
    EXPECT_NEAR (angleOf (indicator), 2 * spokeStep, 1e-5f);
    indicator.start();
    indicator.timerCallback();
    EXPECT_NEAR (angleOf (indicator), 0.0f, 1e-5f);

    // A full turn is sixteen ticks.
    for (int i = 0; i < 16; ++i)
        indicator.timerCallback();
    // With the tick after start that makes 17 ticks, and 17 mod 16 is 1.
    EXPECT_EQ (indicator.getStep(), 1);
    parent.removeChildComponent (&indicator);
}

TEST (ActivityIndicator, ArtworkHasSixteenSpokesBrightestAtTwelve)
{
    const auto spinner = ActivityIndicator::drawSpinnerImage();
    // The pixel reads below take (65, 65) as the centre, which holds only for a 130-pixel square.
    ASSERT_EQ (spinner.getWidth(), 130);
    ASSERT_EQ (spinner.getHeight(), 130);
    EXPECT_EQ (spinner.getPixelAt (65, 65).getAlpha(), 0); // empty middle
    const auto alphaAt = [&] (int spoke)
    {
        // Samples 40 pixels from the centre, clockwise from 12 o'clock; y grows downwards, hence
        // the minus. Spoke 0 reads (65, 25) and spoke 15 reads (49, 28).
        const float a = (float) spoke * spokeStep;
        return spinner.getPixelAt ((int) (65 + 40 * std::sin (a)), (int) (65 - 40 * std::cos (a))).getAlpha();
    };
    EXPECT_GT (alphaAt (0), alphaAt (15)); // darker counter-clockwise from 12 o'clock
    EXPECT_GT (alphaAt (15), alphaAt (14));
    EXPECT_GT (alphaAt (2), alphaAt (1));
    EXPECT_EQ (ActivityIndicator::drawStillImage().getWidth(), 130);
}

TEST (SxActivityContainer, SizeTitleAndIndicator)
{
    SxActivityContainer container;
    EXPECT_EQ (container.getWidth(), 236);
    EXPECT_EQ (container.getHeight(), 169);
    ASSERT_NE (container.titleLabel, nullptr);
    EXPECT_EQ (container.titleLabel->getName(), "SxActivityContainerTitleLabel");
    // The label is wider than its 236-pixel container: centred on 118, it starts at -32 and sticks
    // out 32 pixels on either side.
    EXPECT_EQ (container.titleLabel->getWidth(), 300);
    EXPECT_EQ (container.titleLabel->getBounds().getCentre(), juce::Point<int> (118, 135));
    EXPECT_EQ (container.indicator->getBounds(), juce::Rectangle<int> (65, 15, 100, 100));
    container.setTitle ("Saving...");
    EXPECT_EQ (container.titleLabel->getText(), "Saving...");
    container.startActivity();
    EXPECT_TRUE (container.indicator->isTimerRunning());
    container.setIndicatorStill (true);
    EXPECT_TRUE (container.indicator->isStill());
    // Stopping has to end the timer even while the indicator is set still.
    container.stopActivity();
    EXPECT_FALSE (container.indicator->isTimerRunning());
    EXPECT_TRUE (SxActivityContainer::getBackgroundImage().isValid());
}
