#include "toolkit/SxInterfaceImages.h"
#include "imagecore/EmbeddedResources.h"

juce::Image sxInterfaceImage (const juce::String& name)
{
    const char* data = nullptr;
    int size = 0;
    // The interface images first, then the named resources (the application icon "icon_png").
    if (! getResourceRegistry().find (name, data, size))
        data = NamedResources::getNamedResource (name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}
