#pragma once
#include <JuceHeader.h>

// The colour swatch button of the colour panels: a fill colour, a frame colour (whose alpha decides
// whether the swatch reacts to the pointer) and a frame flag. The panels make and repaint their
// swatches only through these functions, so the class that draws them is chosen in one place.
juce::Button* sxMakeColourSwatch (const juce::String& name, juce::Colour fill, juce::Colour frame, bool framed);
// Changes the colours of a swatch made above and repaints it.
void sxSetColourSwatch (juce::Button& swatch, juce::Colour fill, juce::Colour frame);
juce::Colour sxColourSwatchFill (const juce::Button& swatch);
juce::Colour sxColourSwatchFrame (const juce::Button& swatch);
