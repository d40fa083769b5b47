#pragma once
#include <JuceHeader.h>
#include <functional>

// Alerts shown inside the window they belong to. The framework makes every alert a window of its
// own, which a window manager may stack under the main window (leaving only a greyed window in
// sight) and which, without a window manager, takes the keyboard away with nothing to hand it
// back. An alert placed inside the window instead can never fall behind it and keeps the keyboard
// in the window's own focus chain. An alert whose window is not on screen (or too small to hold
// it) stays a window of its own, as before.
namespace tw::app
{
// Makes an alert as the framework's look-and-feel would, with Return answering the first of three
// buttons as it answers the first of two (Escape answers the last), and places it inside the
// window of the associated component, else the active window, else the main window.
juce::AlertWindow* createAlertInsideWindow (juce::LookAndFeel_V2& lookAndFeel, const juce::String& title,
                                            const juce::String& message, const juce::String& button1,
                                            const juce::String& button2, const juce::String& button3,
                                            juce::MessageBoxIconType iconType, int numButtons,
                                            juce::Component* associatedComponent);

// Puts a new alert (not yet shown) inside the chosen window; false when it stays on the desktop.
bool placeAlertInsideWindow (juce::AlertWindow& alert, juce::Component* associatedComponent);

// The window alerts without one of their own go into: the main window, once it exists. Null
// clears it.
void setFallbackAlertWindow (juce::Component* window);

// Called on the message thread after any alert has closed and gone (the main component gives the
// window its controls and keyboard back once nothing modal is left). Empty clears it.
void setAlertClosedHandler (std::function<void()> handler);

// The process's default look-and-feel: the framework's own, except that its alerts are made by
// createAlertInsideWindow.
class AlertsInsideWindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
};
} // namespace tw::app
