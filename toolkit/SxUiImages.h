#pragma once
#include <JuceHeader.h>

// A compiled-in interface image by name (ASCII case ignored), decoded once by the project's own
// image formats and kept in the framework's image cache from then on; a null image when there is
// no such image. Besides the interface images it finds the named resources (the application
// icon "icon_png"). The pictures are made at twice the size they are drawn at.
juce::Image sxUiImage (const juce::String& name);
