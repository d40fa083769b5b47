#pragma once
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

// The labelled slider row with a typed number that the pro colour selector builds for red, green
// and blue. The selector makes and ranges its rows only through these functions, so the row's
// class is chosen in one place. The row's listener (addListener) hears of the end of a drag and of
// a typed number.
SxSlider* sxMakeProSliderRow (const juce::String& name, const juce::String& labelText);
void sxSetProSliderRange (SxSlider& row, double minimum, double maximum, double interval);
