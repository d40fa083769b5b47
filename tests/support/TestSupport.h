#pragma once
#include <JuceHeader.h>
#include <functional>
#include <vector>

namespace tw::test
{
// A folder under the system temporary directory that is removed when the object dies.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

// The folder of checked-in test fixtures (tests/data).
juce::File testDataFolder();

// A left-button mouse event at (x, y) in the component's own coordinates, for calling its mouse
// handlers directly.
juce::MouseEvent eventAt (juce::Component& c, float x, float y);

// Runs the steps one after the other, each on its own pass of the message loop, so that the
// messages a step sends are delivered before the next one runs (a modal loop left open runs them).
void playLater (std::vector<std::function<void()>> steps);
} // namespace tw::test
