#pragma once
#include <JuceHeader.h>

// Shows the open dialog for one image file; the full path, or an empty string when cancelled.
// Message thread only.
juce::String chooseImageFile();
