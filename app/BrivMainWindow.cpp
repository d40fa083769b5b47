#include "app/BrivMainWindow.h"
#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/GenericAppComponent.h"
#include "app/GenericApplication.h"
#include "app/SxMainLookAndFeel.h"
#include "app/UiProbe.h"

bool BrivMainWindow::windowStateReady = false;

juce::Point<int> BrivMainWindow::initialContentSize (int desktopUserAreaWidth)
{
    const int w0 = (int) ((double) desktopUserAreaWidth * 0.3);
    const int h0 = (int) ((double) w0 * 0.65);
    const int width = juce::jmax (1024, juce::jmin (1920, w0));
    const int height = juce::jmax (601, h0);
    return { width, height };
}

BrivMainWindow::BrivMainWindow()
    : juce::DocumentWindow ("BrivMainWindow", juce::Colour (211, 211, 211), juce::DocumentWindow::allButtons, true)
{
    setResizable (true, false);
    setResizeLimits (1024, 660, 15000, 15000);
    setTitleBarHeight (22);
    // The native title bar is chosen before the content is sized: switching afterwards would
    // leave the content larger than the computed size by the frame the window drew itself.
    setUsingNativeTitleBar (true);

    auto* app = GenericApplication::getGenericInstance();
    appComponent = app != nullptr ? app->createAppComponent() : new GenericAppComponent();
    if (app != nullptr)
        app->appComponent = appComponent;

    appComponent->initialiseApp();
    appComponent->buildInterface();
    appComponent->setTooltipTexts();

    const auto desktop = juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds();
    const auto size = initialContentSize (desktop.getWidth());
    appComponent->setSize (size.x, size.y);

    // The menu bar goes in before the content, so that the window grows around both and the
    // content keeps the computed size.
    setMenuBar (appComponent, getLookAndFeel().getDefaultMenuBarHeight());
    setContentOwned (appComponent, true);
    centreWithSize (getWidth(), getHeight());

    windowLookAndFeel = std::make_unique<SxMainWindowLookAndFeel>();
    setLookAndFeel (windowLookAndFeel.get());

    if (auto* props = appComponent->getUserSettings())
    {
        const auto state = props->getValue ("windowSavedState");
        if (state.isNotEmpty())
            restoreWindowStateFromString (state);
        props->setValue ("freshProject", true);
        windowStateReady = true;
    }

    setVisible (true);
    uiProbe = UiProbe::createIfRequested (*this, *appComponent);
}

BrivMainWindow::~BrivMainWindow()
{
    uiProbe.reset();
    setMenuBar (nullptr);
    clearContentComponent();
    appComponent = nullptr;
    setLookAndFeel (nullptr);
}

void BrivMainWindow::storeWindowState()
{
    if (appComponent == nullptr || ! windowStateReady)
        return;
    if (auto* settings = appComponent->getSettings())
    {
        settings->getUserSettings()->setValue ("windowSavedState", getWindowStateAsString());
        settings->saveIfNeeded();
    }
}

void BrivMainWindow::resized()
{
    storeWindowState();
    juce::DocumentWindow::resized();
}

void BrivMainWindow::moved()
{
    storeWindowState();
    juce::DocumentWindow::moved();
}

void BrivMainWindow::focusGained (FocusChangeType)
{
    if (appComponent != nullptr && appComponent->getWantsKeyboardFocus() && appComponent->isShowing())
        appComponent->grabKeyboardFocus();
}

void BrivMainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

namespace
{
// A path from this process's own command line may be relative to where it was started.
juce::File resolve (const juce::String& path)
{
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

void BrivMainWindow::handleCommandLine (const juce::String& parameters)
{
    if (parameters.isEmpty() || appComponent == nullptr)
        return;

    const auto batch = CommandLine::parseBatchRun (parameters);
    if (batch.requested)
    {
        const auto input = resolve (batch.inputPath);
        if (input.existsAsFile())
        {
            appComponent->batchMode = true;
            appComponent->batchInputPath = input.getFullPathName();
            appComponent->batchOutputPath =
                batch.outputPath.isEmpty() ? juce::String() : resolve (batch.outputPath).getFullPathName();
        }
        return;
    }

    // A project opened from a file manager starts the program with its path: it is read as a
    // project, not decoded as a photo.
    const auto file = resolve (CommandLine::stripQuotes (parameters));
    if (! file.existsAsFile())
        return;
    if (CommandLine::isProjectPath (file.getFullPathName(), appComponent->getProjectExtension()))
        appComponent->readProjectFile (file);
    else
        appComponent->loadImage (file, true);
}

void BrivMainWindow::openFileFromAnotherInstance (const juce::String& parameters)
{
    if (parameters.isEmpty() || appComponent == nullptr)
        return;
    // The other instance may have started elsewhere: only a full path means the same file here.
    const auto path = CommandLine::stripQuotes (parameters);
    if (! juce::File::isAbsolutePath (path))
        return;
    if (CommandLine::isProjectPath (path, appComponent->getProjectExtension()))
        appComponent->readProjectFile (juce::File (path));
    else if (juce::File (path).existsAsFile())
        appComponent->loadImage (juce::File (path), true);
}

void BrivMainWindow::forwardFileList (std::vector<juce::String> files)
{
    if (appComponent != nullptr)
        appComponent->filesOpened (files);
}

void InitializeCompleteMessage::messageCallback()
{
    if (auto* component = GenericAppComponent::getInstance())
        component->postInitialise();
}
