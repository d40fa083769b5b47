#pragma once
#include <JuceHeader.h>
#include <memory>

class GenericAppComponent;

// For scripts that drive the real window from outside: when the environment variable
// TW_UI_MAP names a file, the window writes there, each time it changes, where every named
// control is on the screen and what state the frame is in. A script then finds a control by
// the name the frame knows it by instead of by a guessed position, and waits on conditions
// instead of on time. Nothing happens without the variable.
class UiProbe : private juce::Timer
{
public:
    // Null unless TW_UI_MAP is set to a path.
    static std::unique_ptr<UiProbe> createIfRequested (juce::Component& window, GenericAppComponent& frame);
    ~UiProbe() override;

    // The map as text: one "window" line, one "state" line, then one "control" line per named,
    // showing control (screen coordinates).
    juce::String describe() const;

private:
    UiProbe (juce::Component& window, GenericAppComponent& frame, const juce::File& target);
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> window;
    GenericAppComponent& frame;
    juce::File target;
    juce::String lastWritten;
};
