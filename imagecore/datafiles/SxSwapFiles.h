#pragma once
#include <JuceHeader.h>

// Deletes the named swap file of the application data folder; a missing file is no error. A name
// that is not a plain file name (separators, "..") deletes nothing.
void deleteSwapFile (const juce::String& fileName);

// The swap file of that name in the application data folder, or an empty File when the name is
// not a plain file name.
juce::File getSwapFile (const juce::String& fileName);
