#include "imagecore/resources/ImagesByName.h"
#include "imagecore/codecs/ImageDecode.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/resources/EmbeddedResources.h"

namespace
{
// Only an absolute path is a file name here: a relative one would depend on the working folder
// of whoever runs the program, and a resource name never looks like an absolute path.
juce::File fileNamedBy (const juce::String& name)
{
    return juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File();
}
} // namespace

std::unique_ptr<SxImageRgbaBytes> loadRgbaImageByName (const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;
    if (auto registered = getResourceRegistry().loadRgbaImage (name))
        return registered;
    int size = 0;
    if (const char* data = NamedResources::getNamedResource (name.toRawUTF8(), size))
        if (auto named = decodeRgbaImage (data, size, nullptr))
            return named;
    const auto file = fileNamedBy (name);
    if (file == juce::File())
        return nullptr;
    // The checked loader refuses anything but a regular file within the byte cap before opening it.
    return loadRgbaImageFile (file);
}

std::unique_ptr<SxImageAlphaByte> loadAlphaImageByName (const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;
    if (auto registered = getResourceRegistry().loadAlphaImage (name))
        return registered;
    const auto file = fileNamedBy (name);
    if (file == juce::File())
        return nullptr;
    auto colour = loadRgbaImageFile (file);
    if (colour == nullptr)
        return nullptr;
    return std::make_unique<SxImageAlphaByte> (*colour);
}
