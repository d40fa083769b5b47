#include "CommandFixtures.h"
#include "app/AppCommands.h"
#include "app/AppSettings.h"
#include "platform/DesktopOpener.h"
#include "platform/WebLinks.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>

using tw::test::CommandFrame;
using tw::test::HookLog;

namespace
{
struct ControlDispatchTest : ::testing::Test
{
    ControlDispatchTest()
    {
        frame.addTopBarStandIns();
        frame.addPanelStandIns();
        frame.showPhoto();
        frame.enableControls();
    }
    // A click on the control of that name, as its button listener reports it.
    void click (const char* name) { frame.buttonClicked (dynamic_cast<juce::Button*> (frame.findControl (name))); }
    // Uses the lookup result without a null check, so the name must belong to a control the frame
    // has.
    bool enabled (const char* name) { return frame.findControl (name)->isEnabled(); }
    // Runs the frame's timer now, as if its time had come.
    void fire (int timerId)
    {
        // A failed ASSERT leaves just this helper, not the calling test, which then goes on
        // without the callback having run.
        ASSERT_TRUE (frame.isTimerRunning (timerId)) << timerId;
        frame.timerCallback (timerId);
    }
    // Ends every slide at once.
    void finishSlides()
    {
        // Passing true moves the components to their destinations instead of leaving them where
        // the slide stood, so bounds can be checked straight afterwards.
        frame.linkedAnimator.cancelAllAnimations (true);
        frame.animator.cancelAllAnimations (true);
    }

    // Declared before the frame, so it is constructed first and destroyed after it.
    tw::test::TempFolder home;
    CommandFrame frame;
};

// Controls that must follow disableControls() and enableControls(). The photo, info and products
// buttons are left out because they stay usable.
const char* const controlledNames[] = { "savePhotoButton", "zoomInButton", "undoButton",     "cropButton",
                                        "zoomOutButton",   "redoButton",   "originalButton", "randomizeButton" };
} // namespace

TEST_F (ControlDispatchTest, ButtonsReachTheirHooksByName)
{
    struct Case
    {
        const char* name;
        HookLog hooks;
    };
    // Pairs a button name with the whole log its click must leave, so an extra hook call fails as
    // surely as a missing one.
    const Case cases[] = {
        { "getPhotoButton", { "showOpenImageDialog" } }, { "savePhotoButton", { "saveImage" } },
        { "randomizeButton", { "randomize" } },          { "undoButton", { "undoLastChange" } },
        { "redoButton", { "redoLastChange" } },          { "infoButton", { "openProductInfoPage" } },
        { "productsButton", { "openProductsPage" } },    { "cropButton", { "showCropProblem" } },
    };
    for (const auto& c : cases)
    {
        frame.log.clear();
        click (c.name);
        EXPECT_EQ (frame.log, c.hooks) << c.name;
    }
    // With tips the info button shows them instead of the web page.
    frame.tips = true;
    // Same button as in the table; just the tips flag has changed, so the flag alone picks between
    // the two hooks.
    frame.log.clear();
    click ("infoButton");
    EXPECT_EQ (frame.log, HookLog { "showProductTips" });

    // A name nobody knows is ignored.
    juce::TextButton stranger;
    // This button is no child of the frame: dispatch goes by component name, so a name is enough
    // to imitate a control.
    stranger.setName ("strangerButton");
    frame.log.clear();
    frame.buttonClicked (&stranger);
    EXPECT_TRUE (frame.log.empty());

    // The side panel's randomize button goes to the preset bar's handler.
    frame.controlChanged (frame.findControl ("randomizeEffectButton"));
    // The bar's whole list is compared, which also shows that none of the clicks above reached it.
    EXPECT_EQ (frame.presetBarStandIn->received, std::vector<std::string> { "randomizeEffectButton" });
}

TEST_F (ControlDispatchTest, HostQuitAlertButtonsActOnlyUnderAHost)
{
    juce::TextButton apply;
    apply.setName ("pluginQuitAlertApplyButton");
    frame.log.clear();
    frame.controlChanged (&apply);
    EXPECT_TRUE (frame.log.empty());
    // The button and the call stay the same and hostType alone changes. The log needs no clearing
    // in between, as it was just found empty.
    frame.hostType = 4;
    frame.controlChanged (&apply);
    EXPECT_EQ (frame.log, HookLog { "saveImage" });
}

TEST_F (ControlDispatchTest, RenderingModeSwitchShowsTheRenderButtonAndRendersWhenBackToAutomatic)
{
    auto* renderButton = new juce::TextButton();
    renderButton->setName ("renderButton");
    // addChildComponent() leaves the button hidden, so its later visibility is the work of the
    // mode switch.
    frame.addChildComponent (renderButton);
    // The test does not touch this button's toggle state: sending the same control twice flips the
    // mode there and back.
    juce::TextButton checkbox;
    checkbox.setName ("renderingModeCheckbox");
    auto* props = frame.getUserSettings();

    frame.log.clear();
    frame.controlChanged (&checkbox); // automatic -> manual
    // The default given to getBoolValue() is the opposite of the expected value, here and in the
    // checks like it, so a setting that was not written fails the test.
    EXPECT_TRUE (props->getBoolValue ("manualRedraw", false));
    EXPECT_TRUE (renderButton->isVisible());
    EXPECT_TRUE (frame.log.empty());

    frame.controlChanged (&checkbox); // manual -> automatic: renders at once
    EXPECT_FALSE (props->getBoolValue ("manualRedraw", true));
    EXPECT_FALSE (renderButton->isVisible());
    EXPECT_EQ (frame.log, HookLog { "renderFinished" });

    // In manual mode the render button is what asks for a render. The handler is called directly,
    // so it does not matter that the button is hidden again by now.
    frame.log.clear();
    frame.buttonClicked (renderButton);
    EXPECT_EQ (frame.log, HookLog { "renderFinished" });
}

TEST_F (ControlDispatchTest, OriginalIsShownOnlyWhileTheButtonIsHeld)
{
    auto* original = dynamic_cast<juce::Button*> (frame.findControl ("originalButton"));
    auto* rendered = SxImageRgbaBytes::create (60, 40);
    frame.previewRenderer.setShownPreview (rendered);
    // Starts the view on the rendered image, so that finding the working image there later proves
    // the press swapped it.
    frame.documentView->setDocumentImage (rendered);

    // The same controlChanged() call serves press and release; the button's state at that moment
    // decides between showing the original and going back.
    original->setState (juce::Button::buttonDown);
    frame.controlChanged (original);
    EXPECT_TRUE (frame.showingOriginal);
    EXPECT_EQ (frame.documentView->image, frame.workingImage.get());

    original->setState (juce::Button::buttonNormal);
    // Cleared after the state change, so the log holds just what the release handler does.
    frame.log.clear();
    frame.controlChanged (original);
    EXPECT_FALSE (frame.showingOriginal);
    // Back to the rendered look (the frame's renderFinished is recorded here).
    EXPECT_EQ (frame.log, HookLog { "renderFinished" });

    // Without a source photo the button does nothing.
    frame.finishOriginalCopy();
    frame.sourceImage.reset();
    original->setState (juce::Button::buttonDown);
    frame.controlChanged (original);
    EXPECT_FALSE (frame.showingOriginal);
    original->setState (juce::Button::buttonNormal);
}

TEST_F (ControlDispatchTest, EnablingReachesEveryControlButGetPhotoStaysUsable)
{
    frame.disableControls();
    EXPECT_FALSE (frame.controlsEnabled);
    for (auto* name : controlledNames)
        EXPECT_FALSE (enabled (name)) << name;
    EXPECT_FALSE (enabled ("randomizeEffectButton"));
    EXPECT_FALSE (frame.presetBarStandIn->isEnabled());
    // JUCE reports a component as disabled when a parent is, so these three checks also show that
    // the frame itself was not switched off as a whole.
    EXPECT_TRUE (enabled ("getPhotoButton"));
    EXPECT_TRUE (enabled ("infoButton"));
    EXPECT_TRUE (enabled ("productsButton"));

    frame.enableControls();
    EXPECT_TRUE (frame.controlsEnabled);
    for (auto* name : controlledNames)
        EXPECT_TRUE (enabled (name)) << name;
    EXPECT_TRUE (frame.presetBarStandIn->isEnabled());
}

TEST_F (ControlDispatchTest, WithoutAWorkingImageOrInExclusiveModeEnablingDoesNothing)
{
    frame.disableControls();
    // Entered while the controls are off, so that a wrongly successful enableControls() would
    // show.
    frame.enterExclusiveMode (&frame);
    frame.enableControls();
    EXPECT_FALSE (frame.controlsEnabled);
    EXPECT_FALSE (enabled ("undoButton"));
    // Leaving exclusive mode brings the controls back by itself, with no further call to
    // enableControls().
    frame.leaveExclusiveMode();
    EXPECT_TRUE (frame.controlsEnabled);

    // The controls were just turned on again, so they must go off first; otherwise the final check
    // could not tell whether enabling was refused.
    frame.disableControls();
    frame.releaseDocument();
    frame.enableControls();
    EXPECT_FALSE (frame.controlsEnabled);
}

// Every pop-up is shown and taken down through the frame: the controls come back only with the
// last one, and the alert sound is off while another pop-up is still up.
TEST_F (ControlDispatchTest, NestedPopupsKeepTheControlsOffUntilTheLastCloses)
{
    juce::Component outer, inner;
    frame.addAndMakeVisible (outer);
    frame.addAndMakeVisible (inner);

    // The sound flag runs 1, 0, 0, 1: on with the outer pop-up, off with the inner one, still off
    // when the inner closes because the outer is up, and on again after the last.
    frame.showModalPopup (&outer, 1);
    EXPECT_FALSE (frame.controlsEnabled);
    EXPECT_EQ (frame.alertBeepEnabled, 1);
    frame.showModalPopup (&inner, 0);
    EXPECT_EQ (frame.alertBeepEnabled, 0);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 2);

    frame.hideModalPopup (&inner);
    EXPECT_FALSE (frame.controlsEnabled);
    EXPECT_FALSE (enabled ("undoButton"));
    EXPECT_EQ (frame.alertBeepEnabled, 0);
    // The commands follow: "Undo" is off, and with a photo shown "Get Photo..." too.
    juce::ApplicationCommandInfo info (AppCommand::getPhoto);
    // Asks for the command's state directly, as a menu would, while one pop-up is still open.
    frame.getCommandInfo (AppCommand::getPhoto, info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    frame.hideModalPopup (&outer);
    EXPECT_TRUE (frame.controlsEnabled);
    EXPECT_TRUE (enabled ("undoButton"));
    EXPECT_EQ (frame.alertBeepEnabled, 1);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // The pop-ups are locals of this test and the frame outlives them, so they are taken out of it
    // before they go out of scope.
    frame.removeChildComponent (&outer);
    frame.removeChildComponent (&inner);
}

TEST_F (ControlDispatchTest, TheAboutBoxIsAPopupThatGivesTheControlsBackWhenDismissed)
{
    // The qualified name calls the base class's own version and passes over any override in the
    // test frame.
    frame.GenericAppComponent::showAboutBox();
    auto* box = dynamic_cast<SxInputCloseComponent*> (frame.findControl ("aboutBox"));
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (frame.controlsEnabled);
    // Centred on a 1024 x 768 frame: half of 400 is 200, and half of 197 rounds down to 98, so the
    // box starts at (312, 286).
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (512 - 200, 384 - 98, 400, 197));

    const std::pair<const char*, const char*> labels[] = {
        { "AboutBoxNameLabel", "Tarnishworks - x64" },
        { "AboutBoxCompanyLabel", "Brivane Software" },
        { "AboutBoxVersionLabel", "Version : 2.70.3" },
    };
    // The rows step down by 18 pixels: tops at 53, 71 and 89. At 20 pixels high, neighbouring
    // labels overlap by 2.
    int top = 53;
    for (const auto& [name, text] : labels)
    {
        auto* label = dynamic_cast<juce::Label*> (frame.findControl (name));
        ASSERT_NE (label, nullptr) << name;
        EXPECT_EQ (label->getText(), text);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (174, top, 190, 20)) << name;
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
        // Both flags start as true, so the false checked below must come from the label. Clicks on
        // the text thus pass through to what lies beneath.
        bool clicks = true, childClicks = true;
        label->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks);
        top += 18;
    }
    EXPECT_NE (frame.findControl ("aboutBoxRounded"), nullptr);

    box->dismiss();
    EXPECT_EQ (frame.findControl ("aboutBox"), nullptr);
    EXPECT_TRUE (frame.controlsEnabled);
}

//==============================================================================
TEST_F (ControlDispatchTest, SidePanelSlidesInAndOutAndIgnoresClicksWhileMoving)
{
    // Closed means parked just past the right edge: x is 1024, the frame's width. Open means 256
    // further left, at 768.
    auto* panel = frame.getSidePanel();
    auto* right = frame.findControl ("arrowRightButton");
    auto* left = frame.findControl ("leftArrowButton");
    auto* props = frame.getUserSettings();
    EXPECT_EQ (panel->getX(), 1024);

    click ("leftArrowButton");
    // The slide is still running here, so the test reads its destination instead of the panel's
    // present position.
    EXPECT_TRUE (frame.linkedAnimator.isAnimating (panel));
    EXPECT_EQ (frame.linkedAnimator.getComponentDestination (panel).getX(), 1024 - 256);
    EXPECT_FALSE (left->isEnabled());
    EXPECT_EQ (left->getAlpha(), 0.0f);
    EXPECT_TRUE (right->isEnabled());
    EXPECT_TRUE (props->getBoolValue ("effectControlComponentOpened", false));
    // A second click while it moves changes nothing.
    click ("leftArrowButton");
    EXPECT_EQ (frame.linkedAnimator.getComponentDestination (panel).getX(), 1024 - 256);
    finishSlides();
    // End the slide first, then run its timer: the final bounds and the right arrow's full opacity
    // are checked after both steps.
    fire (AppTimer::openEffectPanel);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1024 - 256, 33, 256, 768 - 33));
    EXPECT_EQ (right->getAlpha(), 1.0f);

    click ("arrowRightButton");
    EXPECT_EQ (frame.linkedAnimator.getComponentDestination (panel).getX(), 1024);
    click ("arrowRightButton");
    EXPECT_EQ (frame.linkedAnimator.getComponentDestination (panel).getX(), 1024);
    EXPECT_FALSE (right->isEnabled());
    EXPECT_FALSE (props->getBoolValue ("effectControlComponentOpened", true));
    finishSlides();
    fire (AppTimer::closeEffectPanel);
    EXPECT_EQ (panel->getX(), 1024);
    EXPECT_TRUE (left->isEnabled());
    // Starts at 989 and is 41 wide, so it reaches 1030, 6 pixels past the frame's right edge.
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (1024 - 35, 33, 41, 30));
}

// Tab and "Hide Panels" do one thing: both panels in when both are out of view, otherwise out
// whatever is in view.
TEST_F (ControlDispatchTest, TabAndHidePanelsSlideBothPanelsTogether)
{
    auto* panel = frame.getSidePanel();
    auto* bar = frame.presetBarStandIn;
    const auto tab = [this]
    {
        // keyStateChanged() does not say which key moved, so the flag is set before the call. The
        // release is sent too, so that the next use counts as a new press.
        frame.isTabDown = true;
        frame.keyStateChanged (true);
        frame.isTabDown = false;
        frame.keyStateChanged (false);
    };

    tab();
    EXPECT_EQ (bar->received, std::vector<std::string> { "upArrowButton" });
    EXPECT_EQ (frame.linkedAnimator.getComponentDestination (panel).getX(), 1024 - 256);
    finishSlides();
    fire (AppTimer::openEffectPanel);

    // The Tab key's own mapping must not undo what the key did.
    juce::ApplicationCommandTarget::InvocationInfo fromTab (AppCommand::hidePanels);
    fromTab.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    fromTab.keyPress = juce::KeyPress (juce::KeyPress::tabKey);
    // The false runs the command synchronously, so the checks below already see its outcome.
    frame.getCommandManager()->invoke (fromTab, false);
    EXPECT_EQ (bar->received.size(), 1u);
    EXPECT_FALSE (frame.linkedAnimator.isAnimating (panel));

    // The menu item: both in view, both go out.
    frame.getCommandManager()->invokeDirectly (AppCommand::hidePanels, false);
    EXPECT_EQ (bar->received.back(), "presetArrowDownButton");
    EXPECT_EQ (frame.linkedAnimator.getComponentDestination (panel).getX(), 1024);
    finishSlides();
    fire (AppTimer::closeEffectPanel);

    // Only the bar in view: only the bar goes.
    bar->setTopLeftPosition (0, 768 - 140);
    // The side panel is closed at this point and must stay put: hiding must not slide it in.
    tab();
    EXPECT_EQ (bar->received.back(), "presetArrowDownButton");
    EXPECT_FALSE (frame.linkedAnimator.isAnimating (panel));

    // With the controls off (a pop-up, or no photo yet) Tab does nothing.
    const auto count = bar->received.size();
    // The bar's list keeps its earlier entries, so the test compares its length before and after
    // the key.
    frame.disableControls();
    tab();
    EXPECT_EQ (bar->received.size(), count);
    EXPECT_FALSE (frame.linkedAnimator.isAnimating (panel));
}

//==============================================================================
// Links from the frame reach the desktop's opener only when they are web or mail addresses, and
// then as one argument of the opener; the preset folder is opened the same way.
TEST_F (ControlDispatchTest, OnlyWebAndMailLinksReachAProgram)
{
    std::vector<juce::StringArray> started;
    // Replaces the real launcher with one that records the arguments and reports success. It
    // captures a local by reference, so it must be removed before this test returns.
    tw::platform::setDesktopLauncher (
        [&] (const juce::StringArray& argv)
        {
            started.push_back (argv);
            return true;
        });
    EXPECT_TRUE (frame.canOpenUrl());
    // Other schemes, bare paths and a command line are refused. The https entry shows that a good
    // scheme is not enough: it contains a space and back-quotes.
    for (const char* refused : { "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "xterm -e sh",
                                 "ftp://host/file", "https://host/`touch x`", "smb://host/share", "" })
        frame.openUrl (refused);
    EXPECT_TRUE (started.empty());
    // Each refused link is told, not dropped without a word.
    EXPECT_EQ (frame.linkProblems.size(), 8);
    EXPECT_EQ (frame.linkProblems[0], "refused: file:///etc/passwd");

    frame.openUrl ("https://www.brivane.example/products.html");
    frame.openUrl ("mailto:support@brivane.example");
    frame.GenericAppComponent::openProductsPage();
    frame.getApplicationDataFolder().getChildFile ("EffectPresets").createDirectory();
    // Runs synchronously, so the launch is recorded before the recorder is removed on the next
    // line.
    frame.getCommandManager()->invokeDirectly (AppCommand::revealPresetFolder, false);
    tw::platform::setDesktopLauncher ({});

    // Stops here on a wrong count, as the entries are indexed below. The launcher was reset
    // beforehand, so this early return leaves no recorder pointing at a dead local.
    ASSERT_EQ (started.size(), 4u);
    EXPECT_EQ (started[0], juce::StringArray ({ "xdg-open", "https://www.brivane.example/products.html" }));
    EXPECT_EQ (started[1], juce::StringArray ({ "xdg-open", "mailto:support@brivane.example" }));
    EXPECT_TRUE (started[2][1].endsWith ("/products.html"));
    EXPECT_TRUE (started[2][1].startsWith ("https://"));
    EXPECT_EQ (started[3],
               juce::StringArray (juce::String ("xdg-open"),
                                  frame.getApplicationDataFolder().getChildFile ("EffectPresets").getFullPathName()));
    // The root string ends in a slash, while the path handed to the opener above has none.
    EXPECT_TRUE (frame.getEffectPresetsRoot().endsWith ("/EffectPresets/"));
}
