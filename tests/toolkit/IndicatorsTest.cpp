/*
 * Checks page dots, a badge button, a fading message and a text dialog without real time or a
 * running message loop. The timed tests move an SxManualClock forward and then call pollTimers or
 * the animator's timerCallback themselves, in that order. The message and the dialog delete
 * themselves, so the tests watch them through SafePointers, which turn null at that moment and
 * prove the deletion. When no parent is given, the new component goes into the popup host's
 * window, so the host has to exist first.
 */
#include "PopupTestHost.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxIndicators.h"
#include "toolkit/SxUiImages.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Keeps every text it is given, so a test can check the content and the number of calls; an empty
// array means the owner was never told.
struct TextOwner : public SxTextEditOwner
{
    juce::StringArray texts;
    void textEditDone (const juce::String& text, juce::Component*) override { texts.add (text); }
};

// Makes a single click at the origin, with c as both the event's component and its originator, for
// calling a mouse handler directly.
juce::MouseEvent eventOn (juce::Component& c)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time(), {}, juce::Time(), 1, false);
}

// Equality of juce::Image compares the shared pixel data, not the pixels, so this holds when
// sxUiImage hands out the same image for a name each time. A component that is not an
// ImageComponent, or a null one, gives false.
bool showsImage (juce::Component* c, const char* name)
{
    auto* ic = dynamic_cast<juce::ImageComponent*> (c);
    return ic != nullptr && ic->getImage() == sxUiImage (name);
}
} // namespace

TEST (PageDots, NothingIsBuiltBeforeTheRowHasAWidthAndRebuildsStartAtTheFirstDot)
{
    SxCircleTabsComponent dots (4);
    // The width is still zero, so there is nothing to centre the dots in and the call must leave
    // the component empty. The build has to be repeated after setSize.
    dots.buildDots();
    EXPECT_TRUE (dots.dots.empty());
    EXPECT_EQ (dots.getNumChildComponents(), 0);

    dots.setSize (200, 30);
    dots.buildDots();
    ASSERT_EQ (dots.dots.size(), 4u);
    EXPECT_TRUE (showsImage (dots.dots[0], "swipe_dot_active"));
    EXPECT_TRUE (showsImage (dots.dots[3], "swipe_dot_normal"));
    // A dot takes half the width of its image and is followed by a gap of 5 pixels. The gap after
    // the last dot counts too, which makes the holder 4 * (dw + 5) wide.
    const int dw = sxUiImage ("swipe_dot_active").getWidth() / 2;
    EXPECT_EQ (dots.dots[1]->getX(), dw + 5);
    ASSERT_NE (dots.dotHolder, nullptr);
    EXPECT_EQ (dots.dotHolder->getWidth(), 4 * (dw + 5));
    EXPECT_NEAR (dots.dotHolder->getBounds().getCentreX(), 100, 1);

    dots.setActiveDot (2);
    EXPECT_TRUE (showsImage (dots.dots[2], "swipe_dot_active"));
    EXPECT_TRUE (showsImage (dots.dots[0], "swipe_dot_normal"));
    dots.setActiveDot (7); // outside: ignored
    EXPECT_TRUE (showsImage (dots.dots[2], "swipe_dot_active"));

    // Dot 2 is active at this point and does not exist in a row of two, so the rebuild goes back
    // to dot 0 instead of carrying the index over.
    dots.setDotCount (2);
    ASSERT_EQ (dots.dots.size(), 2u);
    EXPECT_EQ (dots.getNumChildComponents(), 1) << "the old holder is gone";
    EXPECT_TRUE (showsImage (dots.dots[0], "swipe_dot_active"));
}

TEST (NotifyButton, TheBadgeCountIsClampedAndHiddenAtZero)
{
    SxNotifyButton button ("notify", sxUiImage ("butn_close"), "News");
    EXPECT_FALSE (button.badge->isVisible());
    struct Case
    {
        int n, stored;
        const char* shown;
        bool visible;
    };
    // One button goes through the cases in turn, so their order matters: 9 after -3 shows that a
    // hidden badge comes back. The count is limited to 0..9 before it is stored, which keeps the
    // text to one digit.
    const Case cases[] = {
        { 3, 3, "3", true }, { 12, 9, "9", true }, { -3, 0, "0", false }, { 9, 9, "9", true }, { 0, 0, "0", false }
    };
    for (const auto& c : cases)
    {
        button.setCount (c.n);
        EXPECT_EQ (button.count, c.stored) << c.n;
        EXPECT_EQ (button.badgeLabel->getText(), juce::String (c.shown)) << c.n;
        EXPECT_EQ (button.badge->isVisible(), c.visible) << c.n;
        EXPECT_EQ (button.badgeLabel->isVisible(), c.visible) << c.n;
    }
    EXPECT_EQ (button.badge->getBounds(),
               juce::Rectangle<int> (button.getWidth() - 16, button.getHeight() - 16, 16, 16));
}

TEST (NotifyButton, TheBadgeAndItsCountGoWithTheButton)
{
    auto button = std::make_unique<SxNotifyButton> ("notify", sxUiImage ("butn_close"), "News");
    button->setCount (4);
    // Taken before the reset, because the button's raw pointers cannot be read once it is gone.
    // The count label is a child of the badge and has to go with it.
    juce::Component::SafePointer<juce::Component> badge (button->badge), count (button->badgeLabel);
    EXPECT_EQ (count->getParentComponent(), badge.getComponent());
    button.reset();
    EXPECT_EQ (badge.getComponent(), nullptr);
    EXPECT_EQ (count.getComponent(), nullptr);
}

TEST (FadeMessage, FadesInStaysFadesOutAndRemovesItselfOnTheClock)
{
    SxManualClock clock;
    tw::test::PopupTestHost host (false);
    // The message deletes itself, so it is made with a plain new; an owning pointer would delete
    // it a second time.
    juce::Component::SafePointer<SxAlertFadeMessage> message (
        new SxAlertFadeMessage ("sxInfoWizardFadeMessage", "Registered", nullptr, 800, nullptr));
    ASSERT_NE (message.getComponent(), nullptr);
    EXPECT_EQ (message->getParentComponent(), &host.window);
    EXPECT_EQ (message->getBounds(), host.window.getLocalBounds());
    EXPECT_EQ (message->getAlpha(), 0.0f);

    struct Step
    {
        juce::uint32 advance;
        bool alive;
    };
    // 1 ms, then 800 + 1500, then 800: about 3.1 s in all.
    const Step steps[] = { { 1, true }, { 2299, true }, { 1, true }, { 799, true }, { 1, false } };
    // In total time, 2300 is the last millisecond of the stay, 2301 starts the fade out, 3100 is
    // one millisecond before its end and 3101 deletes the message.
    for (const auto& s : steps)
    {
        clock.advance (s.advance);
        // If the message goes too early, the pointer is null and the check below reports it
        // instead of the test calling through it.
        if (message != nullptr)
            message->pollTimers();
        EXPECT_EQ (message != nullptr, s.alive) << "after +" << s.advance;
    }
}

TEST (FadeMessage, AClickRemovesItAtOnceInAnyPhase)
{
    SxManualClock clock;
    juce::Component parent;
    parent.setSize (400, 300);
    // The clock runs on across the rounds, so a message has to count from its own creation: the
    // third is made at 1 and polled at 2401. The waits stay below the 3101 at which a message
    // removes itself, so there is still one to click.
    for (juce::uint32 wait : { 0u, 1u, 2400u })
    {
        juce::Component::SafePointer<SxAlertFadeMessage> message (
            new SxAlertFadeMessage ("m", "Hello", nullptr, 800, &parent));
        clock.advance (wait);
        message->pollTimers();
        ASSERT_NE (message.getComponent(), nullptr);
        // The handler deletes the component it is called on, so afterwards the message may be
        // looked at only through the SafePointer.
        message->mouseDown (eventOn (*message));
        EXPECT_EQ (message.getComponent(), nullptr) << "after " << wait;
        EXPECT_EQ (parent.getNumChildComponents(), 0);
    }
}

TEST (TextDialog, OkHandsOverTheTextOnceAndTheDialogEndsItself)
{
    SxManualClock clock;
    tw::test::PopupTestHost host (false);
    TextOwner owner;
    juce::Component::SafePointer<SxTextEditSimpleDialog> dialog (
        new SxTextEditSimpleDialog ("edit", &owner, "Hello", juce::Font (14.0f), true));
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &host.window);
    EXPECT_EQ (dialog->getWidth(), 400);
    EXPECT_EQ (dialog->getY(), -201);
    ASSERT_EQ (host.shown.size(), 1u);
    EXPECT_EQ (host.modes[0], 1);
    EXPECT_EQ (dialog->editor->getText(), "Hello");
    EXPECT_TRUE (dialog->editor->isMultiLine());

    // Clicks while it slides in are ignored.
    dialog->buttonClicked (dialog->okButton);
    EXPECT_TRUE (owner.texts.isEmpty());

    // 500 milliseconds finish the slide from y -201 to -25. The animator has to be run before the
    // next click, since the buttons do nothing until the slide has ended.
    clock.advance (500);
    dialog->animator.timerCallback();
    EXPECT_FALSE (dialog->animator.isAnimating (dialog.getComponent()));
    EXPECT_EQ (dialog->getY(), -25);

    dialog->editor->setText ("Changed", false);
    dialog->buttonClicked (dialog->okButton);
    dialog->buttonClicked (dialog->okButton); // the second falls inside the closing slide
    EXPECT_EQ (owner.texts, juce::StringArray ("Changed"));

    clock.advance (500);
    dialog->animator.timerCallback();
    // The animator announces its end through a JUCE change message, which is delivered
    // asynchronously. With no message loop the callback is called by hand, unless the dialog has
    // already gone.
    if (dialog != nullptr)
        dialog->changeListenerCallback (&dialog->animator);
    EXPECT_EQ (dialog.getComponent(), nullptr);
    ASSERT_EQ (host.hidden.size(), 1u);
}

TEST (TextDialog, EscapeCancelsWithoutTellingTheOwner)
{
    SxManualClock clock;
    tw::test::PopupTestHost host (false);
    TextOwner owner;
    juce::Component::SafePointer<SxTextEditSimpleDialog> dialog (
        new SxTextEditSimpleDialog ("edit", &owner, "", juce::Font (14.0f), false));
    clock.advance (500);
    dialog->animator.timerCallback();
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // False lets JUCE offer the key to the parent component, while true for Escape marks it as
    // used up.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('a')));
    clock.advance (500);
    dialog->animator.timerCallback();
    if (dialog != nullptr)
        dialog->changeListenerCallback (&dialog->animator);
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_TRUE (owner.texts.isEmpty());
}
