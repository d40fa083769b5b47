#pragma once
#include "imagecore/codecs/ImageFormats.h"
#include <JuceHeader.h>

// Shared by the codecs' own files (ImageFormat*.cpp); not part of the image core's interface.
namespace tw::formats
{
inline bool readExactly (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}

// A JPEG held in memory decoded at 1/1, 1/2, 1/4 or 1/8 of its size, the largest that fits the
// limits, with libjpeg's working memory capped at maxJpegWorkingBytes; the null image when no
// scale fits (decided from the header, before any pixel is allocated) or the decoder would need
// more memory.
juce::Image decodeJpegWithinLimits (const juce::uint8* data, size_t size, const ImageDecodeLimits& limits);
// Enough for the coefficients a progressive 16-megapixel photograph with subsampled colour keeps.
constexpr long maxJpegWorkingBytes = 64L * 1024 * 1024;
} // namespace tw::formats
