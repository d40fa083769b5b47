/*
 * Drives the naming dialog through its whole life: it slides in, takes a name, slides out, hands
 * the name to its callback and deletes itself. Two things move it on, and the tests control both:
 * a manual clock with hand-made animator ticks for the slide, and passes of the message loop for
 * what was posted. A test therefore advances the clock first and pumps messages afterwards. The
 * dialog belongs to nobody, so it is held through safe pointers that turn null when it goes. The
 * last two tests leave the sliding out and check what the text field keeps and how it reports what
 * it dropped.
 */
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxNamingDialog.h"
#include <gtest/gtest.h>

using tw::test::PopupTestHost;

namespace
{
struct NameRecorder : public SxNamingDialogCallback
{
    void nameEntered (juce::String name) override
    {
        names.add (name);
        // True if, at the moment of the call, the dialog still exists but has already let go of
        // its child components. A call during the slide, or after the deletion, leaves it false.
        dialogFinishedDuringCall = dialog != nullptr && dialog->getNumChildComponents() == 0;
    }
    juce::StringArray names;
    juce::Component::SafePointer<SxNamingDialog> dialog;
    bool dialogFinishedDuringCall = false;
};

// Runs the message loop until the condition holds (or a generous number of passes went by):
// delivers the animator's broadcast and the posted name.
template <typename Condition>
void pumpUntil (Condition done, int passes = 500)
{
    // The condition is tested before each pass, so one that already holds costs nothing. When the
    // passes run out the function simply returns, and the expectation after it fails instead of
    // the test hanging.
    for (int i = 0; i < passes && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

// Gives whatever is pending a chance to arrive.
void pumpSome()
{
    // The condition never holds, so all 20 passes run. Tests use this before checking that nothing
    // came.
    pumpUntil ([] { return false; }, 20);
}

// A naming dialog over the test host, driven on the manual clock.
struct NamingDialogFixture : public ::testing::Test
{
    void open (bool onDesktop)
    {
        host = std::make_unique<PopupTestHost> (onDesktop);
        // Created with a plain new, because a dialog that is closed deletes itself. The host has
        // to be there first.
        dialog = new SxNamingDialog ("savePresetDialog", &owner, "Name your preset");
        owner.dialog = dialog;
    }

    void TearDown() override
    {
        // If the dialog has deleted itself the safe pointer gives null, and deleting null does
        // nothing. If a test stopped early, this frees it, while the host still exists.
        delete dialog.getComponent();
        host.reset();
    }

    void advance (juce::uint32 ms)
    {
        // Moves in steps of at most 10 ms, so the animator passes through the places in between:
        // 25 ms become 10, 10 and 5. The dialog is checked before every step, because it may be
        // gone.
        for (juce::uint32 done = 0; done < ms && dialog != nullptr;)
        {
            const juce::uint32 step = juce::jmin<juce::uint32> (10, ms - done);
            clock.advance (step);
            done += step;
            // The tick is made by hand after the clock has moved, so the slide does not depend on
            // real timers or the machine's speed.
            dialog->animator.timerCallback();
        }
    }

    // Declared first, so it is built before the other members and destroyed after them.
    SxManualClock clock;
    std::unique_ptr<PopupTestHost> host;
    NameRecorder owner;
    juce::Component::SafePointer<SxNamingDialog> dialog;
};
} // namespace

TEST_F (NamingDialogFixture, SlidesInIgnoresReturnWhileMovingAndDeliversTheNameOnceAfterSlidingOut)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    open (true);
    // The dialog starts completely out of sight: -151 plus its height of 150 leaves its lower edge
    // one pixel above the top.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (300, -151, 400, 150));
    EXPECT_EQ (host->modes.at (0), 1);
    EXPECT_TRUE (dialog->isCurrentlyModal (false));
    // The buttons are 10 pixels apart (124 + 71 = 195, then 205), and the field is centred: (400 -
    // 150) / 2 = 125.
    EXPECT_EQ (dialog->doneButton->getBounds(), juce::Rectangle<int> (205, 97, 71, 22));
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (124, 97, 71, 22));
    EXPECT_EQ (dialog->nameBox->getBounds(), juce::Rectangle<int> (125, 60, 150, 25));
    EXPECT_TRUE (dialog->nameBox->hasKeyboardFocus (false));

    // Typing goes to the field from the start; Return while sliding in does nothing.
    for (auto c : juce::String ("Sunset 2"))
        host->window.getPeer()->handleKeyPress (juce::KeyPress (c, {}, c));
    EXPECT_EQ (dialog->nameBox->getText(), "Sunset 2");
    // The slide in takes 450 ms, so at 440 the dialog is still moving. Return must then be taken,
    // so that it goes nowhere else, but have no effect, and it must not be remembered: after
    // landing no button counts as clicked.
    advance (440);
    EXPECT_TRUE (host->key (juce::KeyPress::returnKey));
    advance (10);
    EXPECT_EQ (dialog->getY(), -25);
    EXPECT_EQ (dialog->clickedButton, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal (false));

    // Return after landing: slides out over 400 ms, no longer modal from the key on.
    EXPECT_TRUE (host->key (juce::KeyPress::returnKey));
    EXPECT_FALSE (dialog->isCurrentlyModal (false));
    EXPECT_EQ (host->hidden.size(), 1u);
    advance (390);
    EXPECT_GT (dialog->getY(), -222);
    pumpSome(); // nothing is delivered while it moves
    EXPECT_TRUE (owner.names.isEmpty());
    ASSERT_NE (dialog->nameBox, nullptr);

    advance (10);
    // The dialog can still be asked for its position here, because finishing travels by messages
    // and none have been handled since the last step.
    EXPECT_EQ (dialog->getY(), -222);
    pumpUntil ([&] { return owner.names.size() > 0; });
    ASSERT_EQ (owner.names.size(), 1);
    EXPECT_EQ (owner.names[0], "Sunset 2");
    EXPECT_TRUE (owner.dialogFinishedDuringCall) << "the name arrives only once the dialog has finished";
    EXPECT_EQ (dialog, nullptr) << "deleted after delivering";
    EXPECT_TRUE (host->imageView.hasKeyboardFocus (false));
    // More passes after the delivery, to catch a second one.
    pumpSome();
    EXPECT_EQ (owner.names.size(), 1);
}

TEST_F (NamingDialogFixture, CancelAndEscapeDeliverNothingAndTheDialogGoes)
{
    for (bool escape : { false, true })
    {
        SCOPED_TRACE (escape ? "Escape" : "Cancel");
        open (false);
        // There has to be a name in the field, or an empty list of names would prove nothing.
        dialog->nameBox->setText ("Kept to myself");
        advance (450);
        if (escape)
            EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            dialog->cancelButton->triggerClick();
        // triggerClick only posts the click, so messages must run before the clock moves;
        // otherwise the slide out would not have begun.
        pumpUntil ([&] { return dialog->clickedButton != nullptr; });
        EXPECT_FALSE (dialog->isCurrentlyModal (false));
        advance (400);
        // No name will come, so the wait is for the deletion. After that the dialog can no longer
        // deliver anything.
        pumpUntil ([&] { return dialog == nullptr; });
        EXPECT_EQ (dialog, nullptr);
        EXPECT_TRUE (owner.names.isEmpty());
        host.reset();
    }
}

TEST_F (NamingDialogFixture, ClicksWhileSlidingOutAreIgnored)
{
    open (false);
    advance (450);
    dialog->nameBox->setText ("First");
    // The handler is called directly, so the click counts at once. The later two arrive halfway
    // through the 400 ms; as the second 200 ms are enough to finish, they do not restart the slide
    // either.
    dialog->buttonClicked (dialog->doneButton);
    advance (200);
    dialog->buttonClicked (dialog->cancelButton);
    dialog->buttonClicked (dialog->doneButton);
    EXPECT_EQ (dialog->clickedButton, dialog->doneButton);
    advance (200);
    pumpUntil ([&] { return owner.names.size() > 0; });
    ASSERT_EQ (owner.names.size(), 1);
    EXPECT_EQ (owner.names[0], "First");
}

TEST (SxNamingDialog, FieldKeepsEveryLetterAndNeverShortensAName)
{
    struct Case
    {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        { "Summer_Look-2 b", "Summer_Look-2 b" },
        { "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe \xe2\x82\xac", "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe \xe2\x82\xac" },
        { "caf\xc3\xa9 cr\xc3\xa8me", "caf\xc3\xa9 cr\xc3\xa8me" },
        // What cannot be a file name reaches the owner as typed, which refuses it and says why.
        { "a.b/c\\d:e", "a.b/c\\d:e" },
        { "A preset name of thirty-four chars", "A preset name of thirty-four chars" },
        // A one-line field cannot show control characters: a pasted tab or line break goes.
        { "name\ttab\nline", "nametabline" },
    };
    PopupTestHost host (false);
    NameRecorder owner;
    auto* dialog = new SxNamingDialog ("d", &owner, "Name");
    for (const auto& k : cases)
    {
        dialog->nameBox->clear();
        // Text put in at the caret passes through the field's input filter, as typing and pasting
        // do, whereas setText would go round it. It adds to what is there, hence the clear before
        // it.
        dialog->nameBox->insertTextAtCaret (juce::String::fromUTF8 (k.typed));
        EXPECT_EQ (dialog->nameBox->getText(), juce::String::fromUTF8 (k.kept)) << k.typed;
    }
    // This dialog is never closed, so it does not delete itself.
    delete dialog;
}

TEST (SxNamingDialog, CharactersLeftOutAreNamedUnderTheField)
{
    struct Case
    {
        const char* pasted;
        const char* note; // empty: no note shows
    };
    // A carriage return with its line feed counts as one line break, so the third case has two and
    // not three. Line breaks are named before tabs.
    const Case cases[] = {
        { "Plain name", "" },
        { "name\ttab", "1 tab" },
        { "a\r\nb\nc\td", "2 line breaks, 1 tab" },
        { "bell\x07", "1 control character U+0007" },
    };
    PopupTestHost host (false);
    NameRecorder owner;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.pasted);
        // A new dialog for every case, so that a note from an earlier paste cannot show in the
        // next.
        auto* dialog = new SxNamingDialog ("d", &owner, "Name");
        ASSERT_NE (dialog->leftOutNote, nullptr);
        dialog->nameBox->insertTextAtCaret (k.pasted);
        if (juce::String (k.note).isEmpty())
            EXPECT_FALSE (dialog->leftOutNote->isVisible());
        else
        {
            EXPECT_TRUE (dialog->leftOutNote->isVisible());
            // Just the end of the note is compared, which leaves its opening words free to change.
            EXPECT_TRUE (dialog->leftOutNote->getText().endsWith (k.note)) << dialog->leftOutNote->getText();
            // Inside the dialog, below its buttons.
            EXPECT_TRUE (dialog->getLocalBounds().contains (dialog->leftOutNote->getBounds()));
            EXPECT_GE (dialog->leftOutNote->getY(), dialog->cancelButton->getBottom());
        }
        delete dialog;
    }
}
