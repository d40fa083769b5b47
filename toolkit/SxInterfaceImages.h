#pragma once
#include <JuceHeader.h>

// A compiled-in interface image by its name (case ignored), taken through the framework's image
// cache so that every control showing it shares one decoded copy. An invalid image when the name
// is unknown. Besides the interface images it finds the named resources (the application icon
// "icon_png"). The toolkit draws these pictures at half their pixel size.
juce::Image sxInterfaceImage (const juce::String& name);
