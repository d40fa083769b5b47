#include "toolkit/SxUiImages.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageFormats.h"

juce::Image sxUiImage (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    // Keyed by the lower-case name so that every spelling of a name shares one decoded image.
    const auto hash = (juce::int64) ("sxUiImage:" + name.toLowerCase()).hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isValid())
        return image;
    const char* data = nullptr;
    int size = 0;
    // The application icons ("icon_png" and its sizes) are named resources rather than bundle images.
    if (! getResourceRegistry().find (name, data, size))
        data = NamedResources::getNamedResource (name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    image = tw::loadImageFrom (data, (size_t) size);
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);
    return image;
}
