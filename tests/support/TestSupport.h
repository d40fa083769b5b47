#pragma once
#include <JuceHeader.h>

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
} // namespace tw::test
