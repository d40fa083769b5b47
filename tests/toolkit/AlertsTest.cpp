#include "toolkit/PopupTestHost.h"
#include "toolkit/SxAlerts.h"
#include "toolkit/SxClock.h"
#include <gtest/gtest.h>
#include <memory>

using tw::test::PopupTestHost;
using tw::test::ReportRecorder;

namespace
{
// Drives an alert on the manual clock: each step moves time on, lets the animator and the alert's
// timers catch up, and stops watching the alert once it has deleted itself.
template <typename Alert>
struct AlertDriver
{
    explicit AlertDriver (Alert* a)
        : alert (a)
    {
    }

    void advance (juce::uint32 ms)
    {
        // In 10 ms steps, as the framework timers would.
        for (juce::uint32 done = 0; done < ms && alert != nullptr;)
        {
            const juce::uint32 step = juce::jmin<juce::uint32> (10, ms - done);
            clock.advance (step);
            done += step;
            alert->animator.timerCallback();
            alert->pollTimers();
        }
    }

    SxManualClock clock;
    juce::Component::SafePointer<Alert> alert;
};

juce::Point<float> centreInWindow (juce::Component& c, juce::Component& window)
{
    return window.getLocalArea (c.getParentComponent(), c.getBounds()).getCentre().toFloat();
}
} // namespace

TEST (SxAlertComponent, SlidesInIgnoresEarlyClicksAndReportsOnceAfterTheClick)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    ReportRecorder owner;
    AlertDriver<SxAlertComponent> d (nullptr);
    d.alert = new SxAlertComponent ("ExceededLayers", "Too Many Layers",
                                    "Cannot add this as it will exceed the maximum number of layers.", &owner);
    auto* alert = d.alert.getComponent();

    // Centred, wholly above the window, modal through the host with mode 1.
    EXPECT_EQ (alert->getParentComponent(), &host.window);
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (200, -201, 600, 200));
    ASSERT_EQ (host.shown.size(), 1u);
    EXPECT_EQ (host.shown[0], alert);
    EXPECT_EQ (host.modes[0], 1);
    EXPECT_TRUE (alert->isCurrentlyModal (false));

    // A click during the slide does nothing.
    // Clicks during the first 300 ms do nothing: while it slides, and after the slide has reached
    // its place early (the back-out curve passes the landing point on its way to the overshoot).
    d.advance (50);
    ASSERT_TRUE (alert->animator.isAnimating (alert));
    alert->buttonClicked (alert->doneButton);
    d.advance (200);
    ASSERT_FALSE (alert->animator.isAnimating (alert));
    alert->buttonClicked (alert->doneButton);
    d.advance (50);
    EXPECT_EQ (alert->getY(), -25);
    d.advance (1000);
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_EQ (alert->getY(), -25);

    // Landed: a real click on the button slides it out; the answer comes 300 ms later.
    host.click (centreInWindow (*alert->doneButton, host.window));
    juce::Component::SafePointer<juce::Component> child (alert->doneButton);
    d.advance (290);
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_TRUE (alert->isCurrentlyModal (false)) << "modal until the answer is delivered";
    EXPECT_LT (alert->getY(), -25);
    // A second click meanwhile changes nothing.
    alert->buttonClicked (alert->doneButton);
    d.advance (10);
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], alert);
    EXPECT_EQ (owner.names[0], "ExceededLayers");
    EXPECT_EQ (alert->getY(), -272);
    EXPECT_FALSE (alert->isCurrentlyModal (false));
    ASSERT_EQ (host.hidden.size(), 1u);

    // 600 ms after the click it has deleted itself and its children.
    d.advance (290);
    EXPECT_NE (d.alert, nullptr);
    d.advance (10);
    EXPECT_EQ (d.alert, nullptr);
    EXPECT_EQ (child, nullptr);
    EXPECT_EQ (host.window.getIndexOfChildComponent (alert), -1);
    EXPECT_EQ (owner.senders.size(), 1u);
}

TEST (SxAlertComponent, StaysCentredWhenTheWindowIsResizedOnceLanded)
{
    PopupTestHost host (false);
    AlertDriver<SxAlertComponent> d (nullptr);
    d.alert = new SxAlertComponent ("alert", "Title", "Message", nullptr);
    d.advance (300);
    EXPECT_EQ (d.alert->getBounds(), juce::Rectangle<int> (200, -25, 600, 200));
    host.window.setSize (1400, 800);
    EXPECT_EQ (d.alert->getBounds(), juce::Rectangle<int> (400, -25, 600, 200));

    // A null callback drops the answer; the alert still goes away.
    d.alert->buttonClicked (d.alert->doneButton);
    d.advance (600);
    EXPECT_EQ (d.alert, nullptr);
}

TEST (SxAlertComponent, DeletedWithItsWindowBeforeAnsweringItFiresNothing)
{
    ReportRecorder owner;
    AlertDriver<SxAlertComponent> d (nullptr);
    {
        PopupTestHost host (false);
        d.alert = new SxAlertComponent ("alert", "Title", "Message", &owner);
        d.advance (300);
        d.alert->buttonClicked (d.alert->doneButton);
        delete d.alert.getComponent(); // the frame tearing its children down
    }
    d.advance (600);
    EXPECT_TRUE (owner.senders.empty());
}

TEST (SxAlertPaintComponent, LongMessagesWrapWithinTheBoxWithoutBeingNarrowed)
{
    SxAlertPaintComponent text;
    text.setSize (435, 90);
    text.message = "Cannot add this as it will exceed the maximum number of layers. Remove a layer or merge two of "
                   "them, then try again with the one you wanted to add.";
    juce::GlyphArrangement glyphs;
    text.layOutMessage (glyphs);
    ASSERT_GT (glyphs.getNumGlyphs(), 0);

    juce::SortedSet<int> baselines;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        baselines.add (juce::roundToInt (glyphs.getGlyph (i).getBaselineY()));
    EXPECT_GT (baselines.size(), 1) << "broken into lines";
    EXPECT_LE (baselines.size(), 8);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    EXPECT_GE (box.getX(), 0.0f);
    EXPECT_LE (box.getRight(), 435.5f);

    // The same word on its own line is as wide as in the layout: nothing was squeezed.
    juce::GlyphArrangement plain;
    plain.addLineOfText (juce::Font (17.0f, juce::Font::plain), "Cannot", 0.0f, 0.0f);
    EXPECT_NEAR (glyphs.getBoundingBox (0, 6, true).getWidth(), plain.getBoundingBox (0, -1, true).getWidth(), 0.01f);
}

//==============================================================================
namespace
{
struct PluginCase
{
    const char* button;
    juce::uint32 reportAfterMs; // after the click
    const char* sender;
    bool deletesItself;
};
} // namespace

TEST (SxPluginAlertComponent, EachAnswerComesWithItsSenderAndDelay)
{
    const PluginCase cases[] = {
        { "pluginQuitAlertApplyButton", 0, "pluginQuitAlertApplyButton", false },
        { "pluginQuitAlertQuitButton", 300, "pluginQuitAlertQuitButton", false },
        { "pluginQuitAlertCancelButton", 300, "pluginQuitAlert", true },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.button);
        PopupTestHost host (false);
        ReportRecorder owner;
        AlertDriver<SxPluginAlertComponent> d (nullptr);
        d.alert = new SxPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?",
                                              "Plugin is active, would you like to Quit or Apply?", &owner);
        auto* alert = d.alert.getComponent();
        EXPECT_EQ (host.modes.at (0), 1);

        // The buttons' row lies 10 pixels under the message (55 + 70 + 10).
        EXPECT_EQ (alert->applyButton->getBounds(), juce::Rectangle<int> (600 - 127, 135, 97, 31));
        EXPECT_EQ (alert->quitButton->getBounds(), juce::Rectangle<int> (600 - 234, 135, 97, 31));
        EXPECT_EQ (alert->cancelButton->getBounds(), juce::Rectangle<int> (194, 135, 97, 31));

        auto* button = dynamic_cast<juce::Button*> (alert->findChildWithID (k.button));
        ASSERT_NE (button, nullptr);
        alert->buttonClicked (button); // still sliding in: ignored
        d.advance (300);
        EXPECT_TRUE (owner.senders.empty());

        alert->buttonClicked (button);
        EXPECT_FALSE (alert->isCurrentlyModal (false)) << "leaves the modal state at the click";
        EXPECT_EQ (host.hidden.size(), 1u);
        if (k.reportAfterMs > 0)
        {
            d.advance (k.reportAfterMs - 10);
            EXPECT_TRUE (owner.senders.empty());
            d.advance (10);
        }
        ASSERT_EQ (owner.names.size(), 1);
        EXPECT_EQ (owner.names[0], k.sender);

        d.advance (1000);
        EXPECT_EQ (owner.names.size(), 1);
        EXPECT_EQ (d.alert == nullptr, k.deletesItself);
        delete d.alert.getComponent();
    }
}
