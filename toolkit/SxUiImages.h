#pragma once
#include <JuceHeader.h>

// A compiled-in interface image by name (ASCII case ignored; the application icons by their exact
// name), decoded once by the project's own
// image formats and kept in the framework's image cache from then on; a null image when there is
// no such image. The pictures are made at twice the size they are drawn at.
juce::Image sxUiImage (const juce::String& name);
