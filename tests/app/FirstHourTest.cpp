// What a new user meets in the first hour: the window names an opened project, the keys the zoom
// tips name work, the keyboard comes back after a dialog, and a crash is offered to be reported.
#include "app/AppCommands.h"
#include "app/InterfaceFixtures.h"
#include "app/SaveFixtures.h"
#include "toolkit/SxMainMenuButton.h"
#include "platform/CrashHandler.h"
#include "toolkit/SxNamingDialog.h"
#include <gtest/gtest.h>

namespace
{
// Both members outlive the locals of a test body, so the components made there are destroyed while
// the folders are still in place.
struct FirstHour : public ::testing::Test
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder out;
};

TEST_F (FirstHour, AnOpenedProjectNamesTheWindow)
{
    // The component inside a window of its own, as in the application.
    juce::Component window;
    // Adding the component to the window does not hand over ownership. It is declared after the
    // window and therefore destroyed before it, also when an assertion ends the test early.
    auto app = std::make_unique<tw::test::SaveTestComponent>();
    window.addAndMakeVisible (*app);
    app->openPhoto (20, 12);
    const auto project = out.file ("Harbour at dusk.kvp");
    app->writeProjectFile (project);
    ASSERT_TRUE (app->lastProjectWrite.wasOk());

    // Without a photo file (a project opened first), and after a photo file was opened.
    for (const char* photoBefore : { "", "/photos/cat.jpg" })
    {
        SCOPED_TRACE (photoBefore);
        app->imageFile = juce::File (photoBefore);
        // The name is cleared on each pass; otherwise the second would succeed on the name left by
        // the first.
        window.setName ({});
        app->readProjectFile (project);
        EXPECT_EQ (window.getName(), "Harbour at dusk.kvp");
    }
    window.removeChildComponent (app.get());
}

TEST_F (FirstHour, TheKeysTheZoomTipsNameZoom)
{
    tw::test::SaveTestComponent app;
    // The keys are looked up in the command mappings rather than pressed, so this checks which
    // command a key belongs to and not the zooming itself.
    auto* keys = app.getCommandManager()->getKeyMappings();
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        juce::KeyPress key;
        juce::CommandID command;
    };
    // The third value is the character typed. It is 0 in the command-key rows, and JUCE lets a 0
    // there match any character, so these rows compare the key code and the modifiers.
    const Case cases[] = {
        { juce::KeyPress ('+', shift, '+'), AppCommand::zoomIn }, // "+" over "=" on most keyboards
        { juce::KeyPress ('+', 0, '+'), AppCommand::zoomIn },     // "+" of its own
        { juce::KeyPress (juce::KeyPress::numberPadAdd, 0, '+'), AppCommand::zoomIn },
        { juce::KeyPress ('-', 0, '-'), AppCommand::zoomOut },
        { juce::KeyPress (juce::KeyPress::numberPadSubtract, 0, '-'), AppCommand::zoomOut },
        { juce::KeyPress ('=', juce::ModifierKeys::commandModifier, 0), AppCommand::zoomIn },
        { juce::KeyPress ('-', juce::ModifierKeys::commandModifier, 0), AppCommand::zoomOut },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keys->findCommandForKeyPress (c.key), c.command) << c.key.getTextDescription();
}

TEST_F (FirstHour, TheKeyboardComesBackAfterACancelledSavePreset)
{
    tw::test::SaveTestComponent app;
    app.setSize (900, 600);
    app.addToDesktop (0);
    app.setVisible (true);
    app.openPhoto (30, 20);
    // Both ways of cancelling run on the same component, so each pass must leave it ready for the
    // next.
    for (const bool byEscape : { true, false })
    {
        SCOPED_TRACE (byEscape ? "Escape" : "Cancel");
        app.grabKeyboardFocus();
        app.showSavePresetDialog();
        auto* dialog = dynamic_cast<SxNamingDialog*> (app.findChildWithID ("PresetSaveDialog"));
        ASSERT_NE (dialog, nullptr);
        // Ends the running animations at once and puts the components at their final places, so
        // the test need not wait for a slide.
        dialog->animator.cancelAllAnimations (true);
        // The dialog must really have taken the keyboard, or finding it back in the application
        // afterwards would prove nothing.
        ASSERT_TRUE (dialog->nameBox->hasKeyboardFocus (false));
        if (byEscape)
            dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            dialog->buttonClicked (dialog->cancelButton);
        // True also when a child of the component has the keyboard; the test does not ask which
        // one.
        EXPECT_TRUE (app.hasKeyboardFocus (true)) << "focused: "
                                                  << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                                          ? juce::Component::getCurrentlyFocusedComponent()->getName()
                                                          : juce::String ("nothing"));
        EXPECT_FALSE (dialog->nameBox->hasKeyboardFocus (false));
        // The test deletes the dismissed dialog itself, after the last look at its name box, so
        // that the next pass cannot find this one under the same ID.
        delete dialog;
    }
    app.removeFromDesktop();
}

// After a crash the next start offers the report once.
struct OfferingApp : public tw::test::SaveTestComponent
{
    // Stands in for the question to the user: it counts how often it is asked and answers no. The
    // callback captures this, so it must not be called after the component is gone.
    CrashReportPrompts crashReportPrompts() override
    {
        CrashReportPrompts prompts;
        prompts.askToSend = [this]
        {
            ++offers;
            return false;
        };
        return prompts;
    }
    int offers = 0;
};

TEST_F (FirstHour, TheNextStartOffersTheReportOfACrash)
{
    auto dumps = tw::platform::crashDumpFolder();
    ASSERT_TRUE (dumps.createDirectory().wasOk());
    // Runs the message loop in 20 short turns, so that work posted by one message gets a turn as
    // well.
    const auto pump = []
    {
        for (int i = 0; i < 20; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };
    {
        // Each start is a component of its own in its own scope, destroyed before the next begins,
        // so each count starts from 0.
        OfferingApp quiet;
        quiet.postInitialise();
        quiet.timerCallback (AppTimer::postStart); // the layers edition runs it on a timer
        pump();
        EXPECT_EQ (quiet.offers, 0) << "no report: no question";
    }
    // Written between two starts, so the next component is the first that can come across it.
    dumps.getChildFile ("crash-1.txt").replaceWithText ("signal 11 (SIGSEGV)");
    {
        OfferingApp first;
        first.postInitialise();
        first.timerCallback (AppTimer::postStart); // the layers edition runs it on a timer
        pump();
        EXPECT_EQ (first.offers, 1);
    }
    {
        // The test does not remove the report itself, and the first start answered no; even so the
        // question must not come again.
        OfferingApp second;
        second.postInitialise();
        second.timerCallback (AppTimer::postStart); // the layers edition runs it on a timer
        pump();
        EXPECT_EQ (second.offers, 0) << "a report is offered once";
    }
}

TEST_F (FirstHour, TheKeyboardComesBackAfterTheCrashReportQuestion)
{
    // The question is a window of its own when the main window is not up yet: it takes the keyboard.
    struct AskingApp : public tw::test::SaveTestComponent
    {
        CrashReportPrompts crashReportPrompts() override
        {
            CrashReportPrompts prompts;
            prompts.askToSend = [this]
            {
                question.setSize (300, 120);
                question.setWantsKeyboardFocus (true);
                question.addToDesktop (0);
                question.setVisible (true);
                question.grabKeyboardFocus();
                // Asks for the question window itself, not a child, and is noted while the window
                // is still up, since the answer is lost once it leaves the desktop.
                tookKeyboard = question.hasKeyboardFocus (false);
                question.removeFromDesktop(); // cancelled
                return false;
            };
            return prompts;
        }
        // A member rather than a local of the callback, so the window's component lives as long as
        // the application component.
        juce::Component question;
        bool tookKeyboard = false;
    };
    tw::platform::crashDumpFolder().createDirectory();
    tw::platform::crashDumpFolder().getChildFile ("crash-2.txt").replaceWithText ("signal 6 (SIGABRT)");
    AskingApp app;
    // The component is on the desktop and visible before the start-up calls, so there is a window
    // for the keyboard to return to.
    app.setSize (900, 600);
    app.addToDesktop (0);
    app.setVisible (true);
    app.openPhoto (30, 20);
    app.postInitialise();
    app.timerCallback (AppTimer::postStart);
    // Waits at most 50 turns of 5 ms, about a quarter of a second, and stops as soon as the
    // question has had the keyboard.
    for (int i = 0; i < 50 && ! app.tookKeyboard; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_TRUE (app.tookKeyboard);
    // The keyboard may come back through later messages, so the loop gets about 40 ms more before
    // the check.
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    EXPECT_TRUE (app.hasKeyboardFocus (true)) << "Ctrl+O and the other keys work without a click";
    app.removeFromDesktop();
}
} // namespace

namespace
{
TEST (FirstHourWindow, WithoutAPhotoOnlyWhatCanActLooksEnabled)
{
    tw::test::ScopedUserFolders folders;
    tw::test::InterfaceTestComponent app;
    app.setSize (1024, 625);
    // The whole test rests on there being no photo, so this is settled before any control is
    // looked at.
    ASSERT_EQ (app.workingImage, nullptr);
    for (const char* name : { "savePhotoButton", "cropButton", "undoButton", "redoButton", "zoomInButton",
                              "zoomOutButton", "originalButton", "randomizeButton" })
    {
        SCOPED_TRACE (name);
        auto* control = app.findControl (name);
        ASSERT_NE (control, nullptr);
        EXPECT_FALSE (control->isEnabled());
        // Only main menu buttons have an icon to compare; for other controls the enabled state is
        // the whole check.
        if (auto* button = dynamic_cast<SxMainMenuButton*> (control))
        {
            EXPECT_LT (button->iconComponent->getAlpha(), 0.5f) << "a disabled button looks disabled";
        }
    }
    // The counterpart to the loop above: these buttons work without a photo and must keep a fully
    // opaque icon, so dimming everything would fail here.
    for (const char* name : { "getPhotoButton", "infoButton" })
    {
        SCOPED_TRACE (name);
        auto* button = dynamic_cast<SxMainMenuButton*> (app.findControl (name));
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (button->isEnabled());
        EXPECT_EQ (button->iconComponent->getAlpha(), 1.0f);
    }
    // The menu commands that would act on a photo are off too.
    for (const juce::CommandID id : { AppCommand::undo, AppCommand::redo, AppCommand::zoomIn, AppCommand::zoomOut,
                                      AppCommand::savePhoto, AppCommand::fitInWindow })
    {
        // A new info starts with no flags set, so a disabled flag found afterwards was set by
        // getCommandInfo.
        juce::ApplicationCommandInfo info (id);
        app.getCommandInfo (id, info);
        EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0) << info.shortName;
    }
}
} // namespace
