/*
 * Checks a round pad whose knob stands for an angle and a distance. A press or drag turns the
 * mouse position into both values and writes them through the bound pointers at once, while the
 * callback hears of it on release. In ring mode the knob keeps to the rim, so the distance is
 * always 1. Angles are in radians with 0 to the right and positive values downwards, as screen y
 * grows; the popup shows them as compass-like degrees instead.
 */
#include "PopupTestHost.h"
#include "toolkit/SxOffsetControl.h"
#include <gtest/gtest.h>

namespace
{
juce::MouseEvent at (juce::Component& c, float x, float y)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time(), { x, y }, juce::Time(), 1, false);
}

// Wires a control to its own two floats and a recorder. The control holds pointers into this
// object, so a Pad must not be copied or moved. The start value of -9 is one that no case expects,
// so a press that wrote nothing would fail.
struct Pad
{
    float angle = -9.0f, distance = -9.0f;
    SxOffsetControl control { "offset" };
    tw::test::ReportRecorder reports;

    Pad()
    {
        control.setSize (54, 54);
        control.setAnglePointer (&angle);
        control.setDistancePointer (&distance);
        control.controlCallback = &reports;
    }
};
} // namespace

TEST (OffsetControl, GeometryFollowsTheKnobPicture)
{
    Pad pad;
    EXPECT_FLOAT_EQ (pad.control.getKnobSize(), 19.0f);
    // R = (54 - 19) / 2 = 17.5 around the centre (27, 27).
    pad.control.setPosition (0.0f, 0.5f);
    // Half the distance is half the travel: 0.5 * 17.5 = 8.75.
    EXPECT_NEAR (pad.control.getKnobCentre().x, 27.0f + 8.75f, 1e-4);
    EXPECT_NEAR (pad.control.getKnobCentre().y, 27.0f, 1e-4);
    EXPECT_NEAR (pad.control.getDistance(), 0.5f, 1e-5);
    pad.control.ringMode = true;
    pad.control.setPosition (0.0f, 0.5f);
    EXPECT_NEAR (pad.control.getKnobCentre().x, 27.0f + 17.5f, 1e-4) << "ring mode: on the rim";
}

TEST (OffsetControl, PressesWriteAngleAndDistanceAndOnlyTheReleaseReports)
{
    struct Case
    {
        const char* what;
        bool ring;
        float x, y, angle, distance;
    };
    const float pi = juce::MathConstants<float>::pi;
    // Inside the pad the distance is the offset from the centre over the travel of 17.5: 7 gives
    // 0.4 and 14 gives 0.8. Presses further out keep their direction, and their distance stops at
    // 1.
    const Case cases[] = {
        { "inside, right", false, 27.0f + 7.0f, 27.0f, 0.0f, 0.4f },
        { "inside, below", false, 27.0f, 27.0f + 14.0f, pi / 2, 0.8f },
        { "outside, above", false, 27.0f, -40.0f, -pi / 2, 1.0f },
        { "outside, left", false, -100.0f, 27.0f, pi, 1.0f },
        { "ring, near the centre", true, 28.0f, 27.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        Pad pad;
        pad.control.ringMode = c.ring;
        pad.control.mouseDown (at (pad.control, c.x, c.y));
        // Straight left can come out as pi or as -pi, which are the same direction, so the signs
        // are left out.
        EXPECT_NEAR (std::abs (pad.angle), std::abs (c.angle), 1e-4) << c.what;
        EXPECT_NEAR (pad.distance, c.distance, 1e-4) << c.what;
        EXPECT_TRUE (pad.reports.senders.empty()) << c.what << ": no report while held";
        pad.control.mouseDrag (at (pad.control, c.x, c.y));
        EXPECT_TRUE (pad.reports.senders.empty()) << c.what;
        pad.control.mouseUp (at (pad.control, c.x, c.y));
        ASSERT_EQ (pad.reports.senders.size(), 1u) << c.what;
        EXPECT_EQ (pad.reports.senders[0], &pad.control);
    }
}

TEST (OffsetControl, BearingsReadFromTheTopClockwise)
{
    const float pi = juce::MathConstants<float>::pi;
    struct Case
    {
        float angle;
        int bearing;
    };
    // The bearing is the angle in degrees plus 90, wrapped into one turn: -135 + 90 = -45 becomes
    // 315. The last case lies just across the jump from pi to -pi and must still read 270.
    const Case cases[] = { { -pi / 2, 0 }, { 0.0f, 90 },         { pi / 2, 180 },
                           { pi, 270 },    { -pi * 3 / 4, 315 }, { -pi + 0.001f, 270 } };
    for (const auto& c : cases)
        EXPECT_EQ (SxOffsetControl::bearingDegrees (c.angle), c.bearing) << c.angle;

    Pad pad;
    pad.control.ringMode = true;
    juce::Component parent;
    parent.setSize (200, 200);
    parent.addAndMakeVisible (pad.control);
    pad.control.showPopup = true;
    pad.control.popupParent = &parent;
    // The point (10, 10) is 17 left of and 17 above the centre, an angle of -3/4 pi, hence the
    // text 315 below.
    pad.control.mouseDown (at (pad.control, 10.0f, 10.0f));
    ASSERT_NE (pad.control.popup, nullptr);
    pad.control.mouseDrag (at (pad.control, 10.0f, 10.0f)); // upper left
    EXPECT_EQ (pad.control.popup->text, "315");
    pad.control.mouseUp (at (pad.control, 10.0f, 10.0f));
    EXPECT_EQ (pad.control.popup, nullptr) << "the bubble goes with the release";
    // The one child left is the control itself, so the bubble was also taken out of the parent.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    // The parent is declared after the pad and so is destroyed first; the control is taken out
    // before that.
    parent.removeChildComponent (&pad.control);
}

TEST (OffsetControl, RefreshPlacesTheKnobFromTheModel)
{
    Pad pad;
    pad.angle = juce::MathConstants<float>::pi / 2;
    pad.distance = 1.0f;
    // Writing the variables does not move the knob by itself in this test: the refresh does, to
    // the lowest point of the travel, and without a report.
    pad.control.updateFromModel();
    EXPECT_NEAR (pad.control.getKnobCentre().y, 27.0f + 17.5f, 1e-4);
    EXPECT_TRUE (pad.reports.senders.empty());
}
