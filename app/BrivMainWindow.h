#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

class GenericAppComponent;
class UiProbe;

// The one top-level window. It asks the application for its main component, runs the
// component's start-up hooks, sizes itself from the displays, restores the bounds the user left
// it at, and stores them again whenever it moves or is resized.
class BrivMainWindow : public juce::DocumentWindow
{
public:
    // Off screen (no display to show it on, for an unattended run), the window is never put on
    // the desktop: the main component is built and does its work all the same.
    explicit BrivMainWindow (bool onScreen = true);
    ~BrivMainWindow() override;

    // Whether there is a screen to open the window on: DISPLAY names one and the framework finds
    // at least one display there. Without DISPLAY the framework would try ":0", a screen that is
    // someone else's if it exists at all, so it is not asked.
    static bool screenAvailable();

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    // The window never keeps the keyboard focus for itself: the main component takes it, so that
    // its keys and the command keys work whenever the window is active.
    void focusGained (FocusChangeType cause) override;

    // Starts decoding the photo the command line names, before the window is made (see
    // PhotoDecodeAhead.h); handleCommandLine's load takes it.
    static void startDecodingCommandLinePhoto (const juce::String& parameters);
    void handleCommandLine (const juce::String& parameters);
    void openFileFromAnotherInstance (const juce::String& parameters);
    void forwardFileList (std::vector<juce::String> files);

    // The content size for a desktop whose user areas span the given width: 30 % of it, clamped
    // to 1024..1920, and 0.65 times the unclamped 30 % figure, at least 601, in height.
    static juce::Point<int> initialContentSize (int desktopUserAreaWidth);

    // The saved window state ("x y w h", "fs x y w h" when full screen) made to fit the displays,
    // given by their user areas: a window that lies within them is kept as it is; a larger one,
    // or one partly off them, is shrunk to the user area of the display it lands on (the one it
    // overlaps most, else the nearest) and moved inside it. Empty for text that is no window
    // state (a wrong count, anything but whole numbers, a size of zero or less), which is then
    // not restored at all: the window keeps its computed size.
    static juce::String fitSavedWindowState (const juce::String& state,
                                             const juce::Array<juce::Rectangle<int>>& userAreas);

    // Set once the saved bounds have been applied; bounds are stored only from then on.
    static bool windowStateReady;

    GenericAppComponent* appComponent = nullptr;

private:
    void storeWindowState();

    // Dark menu bar, menus and bubbles (set on the window, so its menu bar takes it).
    std::unique_ptr<juce::LookAndFeel> windowLookAndFeel;
    std::unique_ptr<UiProbe> uiProbe; // only for scripts that drive the window (TW_UI_MAP)
};

// Posted at the end of start-up; starts the main component's post-start work.
class InitializeCompleteMessage : public juce::CallbackMessage
{
public:
    void messageCallback() override;
};
