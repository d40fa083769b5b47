// Alerts lie inside the window they belong to, close on their own buttons and on Return and
// Escape, and leave the window enabled with the keyboard; a refused preset name says why once.
#include "app/AlertPlacement.h"
#include "app/SaveFixtures.h"
#include "app/SxMainLookAndFeel.h"
#include "toolkit/SxNamingDialog.h"
#include <gtest/gtest.h>

namespace
{
// Runs the message loop in slices of 5 ms until done() holds or limitMs has passed. The condition
// is tested before the first slice, so one that already holds dispatches nothing. A timeout is not
// reported: callers must check the awaited state again afterwards.
void pumpUntil (const std::function<bool()>& done, int limitMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Looks at direct children only, so an alert that is a desktop window of its own is not found
// here; alertsOnDesktop() counts those. The pointers are borrowed and dangle once an alert is
// deleted, so the list is fetched anew after pumping.
std::vector<juce::AlertWindow*> alertsIn (juce::Component& window)
{
    std::vector<juce::AlertWindow*> found;
    for (auto* child : window.getChildren())
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (child))
            found.push_back (alert);
    return found;
}

// Counts top-level alerts. One that lies inside a window is a child, not a desktop component, and
// adds nothing.
int alertsOnDesktop()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            ++n;
    return n;
}

// Finds a button by its visible text among the direct children and returns null when there is
// none.
juce::TextButton* buttonOf (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// The frame reporting problems as the application does (in an alert), inside a window on screen.
struct AlertingApp : public tw::test::SaveTestComponent
{
    // Names GenericAppComponent explicitly, so the call goes straight to its version and passes
    // over any override in between.
    void reportFileProblem (const juce::String& title, const juce::String& message) override
    {
        GenericAppComponent::reportFileProblem (title, message);
    }
};

// Puts the application component in a plain parent window with a real peer. The tests send keys
// through that peer, so they take the normal focus route, and look for alerts among the window's
// children, beside the app rather than in it.
struct AlertsInWindow : public ::testing::Test
{
    void SetUp() override
    {
        window.setSize (1000, 700);
        app = std::make_unique<AlertingApp>();
        app->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*app);
        // This creates the peer that window.getPeer() returns in the tests. It comes before the
        // focus grab below because a component must be showing to take the keyboard.
        window.addToDesktop (0);
        window.setVisible (true);
        app->openPhoto (30, 20);
        app->grabKeyboardFocus();
    }
    // The order matters: modal components end while the app still exists, then the app leaves the
    // window and is destroyed, and the window leaves the desktop last.
    void TearDown() override
    {
        if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            modal->cancelAllModalComponents();
        // Cancelling only schedules the end of the modal state, so the loop has to run for it to
        // take effect, here for at most a second.
        pumpUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 1000);
        window.removeChildComponent (app.get());
        app.reset();
        window.removeFromDesktop();
    }
    // Searched afresh on every call, because the dialog goes away while an alert is up and comes
    // back later. Null means it is not among the app's children at that moment.
    SxNamingDialog* namingDialog() { return dynamic_cast<SxNamingDialog*> (app->findChildWithID ("PresetSaveDialog")); }

    tw::test::ScopedUserFolders folders;
    juce::Component window;
    std::unique_ptr<AlertingApp> app;
};

TEST_F (AlertsInWindow, AnAlertOfAShowingWindowLiesInsideItAndOneOfNoWindowStaysOnTheDesktop)
{
    // The look and feel is called directly, without starting a modal state, so only the placement
    // is tested. The caller owns the returned alert, hence the unique_ptr.
    SxMainLookAndFeel lf;
    std::unique_ptr<juce::AlertWindow> inside (
        lf.createAlertWindow ("Title", "Text", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, app.get()));
    EXPECT_EQ (inside->getParentComponent(), &window);
    EXPECT_FALSE (inside->isOnDesktop());
    EXPECT_TRUE (window.getLocalBounds().contains (inside->getBounds()));

    // Has a size but is neither visible nor on the desktop, so there is no showing window to put
    // the alert in.
    juce::Component hidden;
    hidden.setSize (800, 600);
    std::unique_ptr<juce::AlertWindow> alone (
        lf.createAlertWindow ("Title", "Text", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, &hidden));
    EXPECT_TRUE (alone->isOnDesktop());
    EXPECT_EQ (alone->getParentComponent(), nullptr);
}

TEST_F (AlertsInWindow, EveryAlertClosesOnItsButtonsAndOnReturnAndEscape)
{
    struct Case
    {
        int buttons;
        const char* press; // a button's text, or "Return" / "Escape"
        int result;
    };
    // The framework's results: one button 0; OK/Cancel 1/0; Save/Don't Save/Cancel 1/2/0.
    const Case cases[] = {
        { 1, "OK", 0 },         { 1, "Return", 0 }, { 1, "Escape", 0 }, { 2, "OK", 1 },
        { 2, "Cancel", 0 },     { 2, "Return", 1 }, { 2, "Escape", 0 }, { 3, "Save", 1 },
        { 3, "Don't Save", 2 }, { 3, "Cancel", 0 }, { 3, "Return", 1 }, { 3, "Escape", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.buttons) + " buttons, " + c.press);
        auto options =
            juce::MessageBoxOptions().withTitle ("Question").withMessage ("Text").withAssociatedComponent (app.get());
        // The order of the texts decides the results: with three buttons "Don't Save" is the
        // second and gives 2, while "Cancel" is the last and gives 0.
        const juce::StringArray texts = c.buttons == 1   ? juce::StringArray { "OK" }
                                        : c.buttons == 2 ? juce::StringArray { "OK", "Cancel" }
                                                         : juce::StringArray { "Save", "Don't Save", "Cancel" };
        for (const auto& t : texts)
            options = options.withButton (t);
        // The expected results run from 0 to 2, so -1 means that the callback has not run yet.
        int result = -1;
        juce::AlertWindow::showAsync (options, [&result] (int r) { result = r; });
        const auto alerts = alertsIn (window);
        // Nothing is pumped after showAsync, so the alert must be in the window at once. The
        // assertion also guards front() below against an empty list.
        ASSERT_EQ (alerts.size(), 1u);
        auto* alert = alerts.front();
        EXPECT_TRUE (alert->isCurrentlyModal());
        EXPECT_TRUE (alert->hasKeyboardFocus (true)) << "keys go to the alert";
        const juce::String press (c.press);
        if (press == "Return" || press == "Escape")
            window.getPeer()->handleKeyPress (
                juce::KeyPress (press == "Return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        else
        {
            auto* button = buttonOf (*alert, press);
            ASSERT_NE (button, nullptr);
            // triggerClick() posts the click instead of performing it, so the result arrives only
            // while the loop is pumped.
            button->triggerClick();
        }
        // Waits for both the callback and the alert's removal, so that the next case starts with
        // an empty window.
        pumpUntil ([&] { return result >= 0 && alertsIn (window).empty(); });
        EXPECT_EQ (result, c.result);
        EXPECT_TRUE (alertsIn (window).empty());
    }
}

TEST_F (AlertsInWindow, ARefusedPresetNameSaysWhyOnceAndTheWindowKeepsItsKeyboard)
{
    for (const char* close : { "OK", "Return", "Escape" })
    {
        SCOPED_TRACE (close);
        app->showSavePresetDialog();
        auto* dialog = namingDialog();
        ASSERT_NE (dialog, nullptr);
        // Jumps to the end of any running animation, so the dialog is in its final place before it
        // is used.
        dialog->animator.cancelAllAnimations (true);
        dialog->nameBox->setText ("a/b", false);
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)); // Ok
        pumpUntil ([&] { return ! alertsIn (window).empty(); });
        auto alerts = alertsIn (window);
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts.front()->getName(), "Preset Not Saved");
        EXPECT_EQ (alertsOnDesktop(), 0) << "inside the window, never behind it";

        // The dialog does not come back over the alert, however long it stays: keys and clicks
        // stay the alert's, and there is never a second alert.
        pumpUntil ([] { return false; }, 700);
        // The condition above is constantly false, so the loop ran for the full 700 ms and gave a
        // late return of the dialog time to show up.
        EXPECT_EQ (alertsIn (window).size(), 1u);
        EXPECT_EQ (namingDialog(), nullptr);
        // Compares with the pointer taken before the wait: it must be the same alert, not a
        // replacement.
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), alerts.front());

        const juce::String how (close);
        if (how == "OK")
            buttonOf (*alerts.front(), "OK")->triggerClick();
        else
            window.getPeer()->handleKeyPress (
                juce::KeyPress (how == "Return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        // Closed, the dialog comes back with the name to mend.
        pumpUntil ([&] { return alertsIn (window).empty() && namingDialog() != nullptr; });
        ASSERT_TRUE (alertsIn (window).empty());
        // Looked up again, since the pointer from before the alert may no longer be valid.
        dialog = namingDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->animator.cancelAllAnimations (true);
        EXPECT_EQ (dialog->nameBox->getText(), "a/b");
        EXPECT_TRUE (dialog->nameBox->hasKeyboardFocus (false));

        // Cancelled: the window is enabled and has the keyboard, nothing modal is left.
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpUntil ([&] { return namingDialog() == nullptr && juce::Component::getNumCurrentlyModalComponents() == 0; });
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE (app->controlsEnabled);
        EXPECT_TRUE (app->hasKeyboardFocus (true));
    }
}

// The about box takes the keys of the window it blocks: Escape closes it as a click outside does,
// and gives the controls and the keyboard back; other keys leave it up.
TEST_F (AlertsInWindow, EscapeClosesTheAboutBoxAndOtherKeysLeaveItUp)
{
    struct Case
    {
        juce::KeyPress key;
        bool closes;
    };
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::returnKey), false },
        { juce::KeyPress ('a', {}, 'a'), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        app->showAboutBox();
        // A SafePointer turns null when its component is deleted, which is how the checks below
        // recognise a closed box.
        juce::Component::SafePointer<juce::Component> box (app->findChildWithID ("aboutBox"));
        // Falls back to the component's name when no child carries the ID.
        if (box == nullptr)
            for (auto* child : app->getChildren())
                if (child->getName() == "aboutBox")
                    box = child;
        ASSERT_NE (box.getComponent(), nullptr);
        ASSERT_TRUE (box->isCurrentlyModal (false));
        ASSERT_FALSE (app->controlsEnabled);

        window.getPeer()->handleKeyPress (c.key);
        // No pumping comes before this check: Escape must have deleted the box by the time
        // handleKeyPress returns.
        EXPECT_EQ (box == nullptr, c.closes);
        // A key that leaves the box up must leave the controls off too. Escape then closes it, so
        // the checks below hold for all three cases and the next one starts without a box.
        if (! c.closes)
        {
            EXPECT_FALSE (app->controlsEnabled);
            window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
            EXPECT_EQ (box.getComponent(), nullptr);
        }
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE (app->controlsEnabled);
        EXPECT_TRUE (app->hasKeyboardFocus (true));
    }
}

// Two modal components overlap here and the lower one ends first. Hiding the pop-up must not
// enable the controls while the alert remains; Return then closes the alert, and the pump waits
// for the controls to come back.
TEST_F (AlertsInWindow, AnAlertThatOutlivesAPopupGivesTheControlsBack)
{
    // A pop-up closing while an alert is up leaves the controls off; the alert's end restores them.
    juce::Component popup;
    app->addAndMakeVisible (popup);
    app->showModalPopup (&popup, 1);
    ASSERT_FALSE (app->controlsEnabled);
    app->showAlert (juce::MessageBoxIconType::WarningIcon, "Preset Not Saved", "Why.");
    app->hideModalPopup (&popup);
    EXPECT_FALSE (app->controlsEnabled) << "the alert is still up";
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([&] { return app->controlsEnabled; });
    EXPECT_TRUE (app->controlsEnabled);
    EXPECT_TRUE (app->hasKeyboardFocus (true));
    app->removeChildComponent (&popup);
}
} // namespace
