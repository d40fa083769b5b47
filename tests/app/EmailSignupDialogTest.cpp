/*
 * Drives the newsletter sign-up dialog through whole rounds of sliding in, typing and closing,
 * without a real network or real animation time. The fixture collects every outcome the sign-up
 * code tells and steps a manual clock for the slides; the tests then compare the outcomes with the
 * posts the loopback server received. The dialog is held by a safe pointer, whose turning null
 * shows that a round is over. A key meant to close the dialog is pressed only after the slide-in
 * has been run.
 */
#include "app/EmailSignup.h"
#include "app/SxEmailSignupDialog.h"
#include "support/LoopbackHttpsServer.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxClock.h"
#include <gtest/gtest.h>
#include <optional>

namespace
{
// A sign-up dialog over a stand-in application component, its slides driven on the manual clock
// and its request sent to the loopback server.
struct EmailSignupDialogTest : public ::testing::Test
{
    void SetUp() override
    {
        // A failure here skips the test body, but TearDown still runs; dialog is null then, and
        // deleting null does nothing.
        ASSERT_TRUE (server.isRunning()) << "the loopback HTTPS server did not start";
        setSignupOutcomeTeller ([this] (SignupOutcome o, const tw::platform::HttpsResult&) { outcomes.push_back (o); });
        dialog = new SxEmailSignupDialog (nullptr);
    }
    void TearDown() override
    {
        // The teller captures this fixture, so it has to be replaced before outcomes is destroyed.
        delete dialog.getComponent();
        finishNewsletterSignups();
        setSignupOutcomeTeller ({});
    }

    void advance (juce::uint32 ms)
    {
        // Time moves in whole steps of 10 ms: 450 gives 45 ticks, and 45 would give 5. The pointer
        // is tested before each tick so that a dialog already gone is not touched.
        for (juce::uint32 done = 0; done < ms && dialog != nullptr; done += 10)
        {
            clock.advance (10);
            dialog->animator.timerCallback();
        }
    }

    // Slides out after a key and waits for whatever the dialog then does.
    void finishWith (int keyCode)
    {
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (keyCode)));
        advance (400);
        EXPECT_TRUE (tw::test::dispatchUntil ([this] { return dialog == nullptr; }));
    }

    tw::test::LoopbackHttpsServer& server = tw::test::LoopbackHttpsServer::fresh();
    SxManualClock clock;
    tw::test::PopupTestHost host { false };
    std::vector<SignupOutcome> outcomes;
    juce::Component::SafePointer<SxEmailSignupDialog> dialog;
};
} // namespace

TEST_F (EmailSignupDialogTest, DropsInWithThePromptAndSendsTheAddressOnlyAfterSlidingOut)
{
    EXPECT_EQ (dialog->getParentComponent(), &host.window);
    // The bottom edge is at -201 + 200 = -1, so the dialog starts just out of sight above its
    // parent.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (350, -201, 300, 200));
    ASSERT_EQ (host.modes.size(), 1u);
    EXPECT_EQ (host.modes[0], 1);
    auto* prompt = dynamic_cast<juce::TextEditor*> (dialog->findChildWithID ("savePresetLabel"));
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getText(), "Fill in email address to sign up for Brivane Newsletters and new product "
                                  "announcements. (You can opt-out at any time)");
    EXPECT_TRUE (prompt->isReadOnly());
    EXPECT_EQ (prompt->getBounds(), juce::Rectangle<int> (20, 35, 260, 55));
    EXPECT_EQ (dialog->nameBox->getBounds(), juce::Rectangle<int> (75, 100, 150, 25));
    EXPECT_EQ (dialog->doneButton->getBounds(), juce::Rectangle<int> (155, 137, 71, 22));
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (74, 137, 71, 22));

    dialog->nameBox->setText ("reader@example.org");
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (dialog->clickedButton, nullptr) << "Return while sliding in does nothing";
    advance (450);
    EXPECT_EQ (dialog->getY(), -25);

    finishWith (juce::KeyPress::returnKey);
    ASSERT_TRUE (tw::test::dispatchUntil ([this] { return ! outcomes.empty(); }));
    EXPECT_EQ (outcomes, std::vector<SignupOutcome> { SignupOutcome::sent });
    ASSERT_EQ (server.posts().size(), 1);
    // The leading newline ties the match to the start of the body's last line, so no other field
    // can precede email.
    EXPECT_TRUE (
        server.posts()[0].endsWith ("\nemail=reader%40example.org&message=InApp%20Email%20Signup%3ATarnishworks"));
}

TEST_F (EmailSignupDialogTest, CancelSendsNothingAndABadAddressIsToldNotSent)
{
    advance (450);
    dialog->nameBox->setText ("reader@example.org");
    finishWith (juce::KeyPress::escapeKey);
    // There is no event to wait for when nothing should happen, so messages run for 20 ms to let a
    // wrongly sent request show itself.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (outcomes.empty());

    dialog = new SxEmailSignupDialog (nullptr);
    advance (450);
    dialog->nameBox->setText ("not an address");
    finishWith (juce::KeyPress::returnKey);
    // The list spans both rounds, so a single entry also shows that the cancelled one added
    // nothing.
    EXPECT_EQ (outcomes, std::vector<SignupOutcome> { SignupOutcome::invalidAddress });
    EXPECT_TRUE (server.posts().isEmpty());
}
