/*
 * Turns encoded image bytes into the core's own pictures. Both public decoders go through decode,
 * which turns away empty input and calls whichever function is installed at that moment. The grey
 * decoder builds on the colour one, so both pictures are in memory while the grey one is made.
 */
#include "imagecore/codecs/ImageDecode.h"
#include "imagecore/codecs/ImageFormats.h"
#include <atomic>
#include <memory>
#include <new>

namespace
{
// The project's own format list, which keeps the metadata the framework's codecs drop.
juce::Image decodeWithFormatList (const void* data, size_t size, juce::InputStream* stream)
{
    if (stream != nullptr)
        return tw::loadImageFrom (*stream);
    return tw::loadImageFrom (data, size);
}

std::atomic<SxImageDecodeFunction> decodeFunction { &decodeWithFormatList };

juce::Image decode (const void* data, int size, juce::InputStream* stream)
{
    // A negative size must stop here, as the cast to size_t below would make it enormous.
    if (stream == nullptr && (data == nullptr || size <= 0))
        return {};
    // With a stream the size is passed as 0, so an installed function has to test the stream
    // first.
    return decodeFunction.load() (data, stream != nullptr ? 0 : (size_t) size, stream);
}
} // namespace

void setImageDecodeFunction (SxImageDecodeFunction function) noexcept
{
    decodeFunction.store (function != nullptr ? function : &decodeWithFormatList);
}

std::unique_ptr<SxImageRgbaBytes> decodeRgbaImage (const void* data, int size, juce::InputStream* stream)
{
    const juce::Image image = decode (data, size, stream);
    if (! image.isValid())
        return nullptr;
    return std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::createFromJuceImage (image));
}

std::unique_ptr<SxImageAlphaByte> decodeAlphaImage (const void* data, int size, juce::InputStream* stream)
{
    const auto colour = decodeRgbaImage (data, size, stream);
    if (colour == nullptr)
        return nullptr;
    try
    {
        return std::make_unique<SxImageAlphaByte> (*colour);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
