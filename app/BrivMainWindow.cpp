#include "app/BrivMainWindow.h"
#include "app/AlertPlacement.h"
#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/GenericAppComponent.h"
#include "app/GenericApplication.h"
#include "app/PhotoDecodeAhead.h"
#include "app/SxMainLookAndFeel.h"
#include "app/UiProbe.h"
#include "platform/WindowManagerEchoes.h"
#include <cstdlib>
#include <optional>

bool BrivMainWindow::windowStateReady = false;

juce::Point<int> BrivMainWindow::initialContentSize (int desktopUserAreaWidth)
{
    const int w0 = (int) ((double) desktopUserAreaWidth * 0.3);
    const int h0 = (int) ((double) w0 * 0.65);
    const int width = juce::jmax (1024, juce::jmin (1920, w0));
    const int height = juce::jmax (601, h0);
    return { width, height };
}

namespace
{
// A whole number of at most nine digits, so that it cannot overflow an int.
std::optional<int> parseCoordinate (const juce::String& token)
{
    const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return token.getIntValue();
}

juce::Rectangle<int> landingArea (const juce::Rectangle<int>& window, const juce::Array<juce::Rectangle<int>>& areas)
{
    auto best = areas.getFirst();
    juce::int64 bestOverlap = -1, bestDistance = -1;
    for (const auto& area : areas)
    {
        const auto overlap = area.getIntersection (window);
        const auto overlapArea = (juce::int64) overlap.getWidth() * overlap.getHeight();
        const auto dx = (juce::int64) area.getCentreX() - window.getCentreX();
        const auto dy = (juce::int64) area.getCentreY() - window.getCentreY();
        const auto distance = dx * dx + dy * dy;
        if (overlapArea > bestOverlap || (overlapArea == 0 && bestOverlap == 0 && distance < bestDistance))
        {
            best = area;
            bestOverlap = overlapArea;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace

juce::String BrivMainWindow::fitSavedWindowState (const juce::String& state,
                                                  const juce::Array<juce::Rectangle<int>>& userAreas)
{
    auto tokens = juce::StringArray::fromTokens (state, false);
    tokens.trim();
    tokens.removeEmptyStrings();
    const bool fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = fullScreen ? 1 : 0;
    if (tokens.size() != first + 4)
        return {};
    int values[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const auto value = parseCoordinate (tokens[first + i]);
        if (! value)
            return {};
        values[i] = *value;
    }
    auto window = juce::Rectangle<int> (values[0], values[1], values[2], values[3]);
    if (window.getWidth() <= 0 || window.getHeight() <= 0)
        return {};

    juce::RectangleList<int> screens;
    for (const auto& area : userAreas)
        screens.add (area);
    if (! screens.isEmpty() && ! screens.containsRectangle (window))
    {
        // A window too large for the screens costs its full size in pixels at every paint.
        const auto area = landingArea (window, userAreas);
        window.setSize (juce::jmin (window.getWidth(), area.getWidth()),
                        juce::jmin (window.getHeight(), area.getHeight()));
        window.setPosition (juce::jlimit (area.getX(), area.getRight() - window.getWidth(), window.getX()),
                            juce::jlimit (area.getY(), area.getBottom() - window.getHeight(), window.getY()));
    }
    return (fullScreen ? "fs " : "") + window.toString();
}

bool BrivMainWindow::screenAvailable()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return false;
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

BrivMainWindow::BrivMainWindow (bool onScreen)
    : juce::DocumentWindow ("BrivMainWindow", juce::Colour (211, 211, 211), juce::DocumentWindow::allButtons, false)
{
    setResizable (true, false);
    // Never larger than the screens together: a larger window only costs memory and time. Off
    // screen the displays are not asked for (there are none), and the smallest size is taken.
    juce::Array<juce::Displays::Display> displays;
    if (onScreen)
        displays = juce::Desktop::getInstance().getDisplays().displays;
    juce::Rectangle<int> screens, desktop;
    for (const auto& display : displays)
    {
        screens = screens.getUnion (display.totalArea);
        desktop = desktop.getUnion (display.userArea);
    }
    setResizeLimits (1024, 660, juce::jmax (1024, screens.getWidth()), juce::jmax (660, screens.getHeight()));
    setTitleBarHeight (22);
    // The native title bar is chosen before the content is sized: switching afterwards would
    // leave the content larger than the computed size by the frame the window drew itself.
    setUsingNativeTitleBar (true);

    auto* app = GenericApplication::getGenericInstance();
    appComponent = app != nullptr ? app->createAppComponent() : new GenericAppComponent();
    if (app != nullptr)
        app->appComponent = appComponent;
    // Known before the component starts anything: an unattended run reads no preset pictures
    // ahead, scans for no programs and checks for no notifications (the line is read again, with
    // its paths, by handleCommandLine).
    if (app != nullptr && app->isUnattendedStart())
        appComponent->batchMode = true;

    appComponent->initialiseApp();
    appComponent->buildInterface();
    appComponent->setTooltipTexts();

    const auto size = initialContentSize (desktop.getWidth());
    appComponent->setSize (size.x, size.y);

    // The menu bar goes in before the content, so that the window grows around both and the
    // content keeps the computed size.
    setMenuBar (appComponent, getLookAndFeel().getDefaultMenuBarHeight());
    setContentOwned (appComponent, true);
    if (onScreen)
        centreWithSize (getWidth(), getHeight());

    windowLookAndFeel = std::make_unique<SxMainWindowLookAndFeel>();
    setLookAndFeel (windowLookAndFeel.get());

    // Off screen there are no bounds to restore, and none may be stored over the user's.
    auto* props = appComponent->getUserSettings();
    if (props != nullptr && ! onScreen)
        props->setValue ("freshProject", true);
    else if (props != nullptr)
    {
        juce::Array<juce::Rectangle<int>> userAreas;
        for (const auto& display : displays)
            userAreas.add (display.userArea);
        const auto state = fitSavedWindowState (props->getValue ("windowSavedState"), userAreas);
        if (state.isNotEmpty())
        {
            // A saved state may be full screen, which only a native window can take.
            addToDesktop();
            restoreWindowStateFromString (state);
        }
        props->setValue ("freshProject", true);
        windowStateReady = true;
    }

    if (! onScreen)
        return;
    // Without a saved state the native window is made only now, at its final place and size:
    // moving and sizing it once it exists costs the display server a round of work each time.
    if (! isOnDesktop())
        addToDesktop();
    tw::platform::ignoreWindowManagerNoticesWithoutNews();
    setVisible (true);
    uiProbe = UiProbe::createIfRequested (*this, *appComponent);
    // Alerts of no window of their own lie inside this one, and every alert that goes hands the
    // controls and the keyboard back once nothing modal is left.
    tw::app::setFallbackAlertWindow (this);
    tw::app::setAlertClosedHandler (
        [frame = juce::Component::SafePointer<GenericAppComponent> (appComponent)]
        {
            if (frame != nullptr)
                frame->afterModalClosed();
        });
}

BrivMainWindow::~BrivMainWindow()
{
    tw::app::setAlertClosedHandler (nullptr);
    tw::app::setFallbackAlertWindow (nullptr);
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

void BrivMainWindow::startDecodingCommandLinePhoto (const juce::String& parameters)
{
    if (parameters.isEmpty())
        return;
    // An unattended run's photo too: it is loaded as soon as the window exists.
    const auto batch = CommandLine::parseBatchRun (parameters);
    photoahead::start (resolve (batch.requested ? batch.inputPath : CommandLine::stripQuotes (parameters)));
}

void BrivMainWindow::handleCommandLine (const juce::String& parameters)
{
    // A photo decoded ahead that the line did not load after all (a project) is dropped; an
    // unattended run's is left for the run.
    struct DropUntaken
    {
        bool keep = false;
        ~DropUntaken()
        {
            if (! keep)
                photoahead::drop();
        }
    } dropUntaken;
    if (parameters.isEmpty() || appComponent == nullptr)
        return;

    const auto batch = CommandLine::parseBatchRun (parameters);
    if (batch.requested)
    {
        const auto input = resolve (batch.inputPath);
        if (input.existsAsFile())
        {
            appComponent->batchMode = true;
            dropUntaken.keep = true;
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
