#pragma once
#include <JuceHeader.h>

// Shared by the codecs' own files (ImageFormat*.cpp); not part of the image core's interface.
namespace tw::formats
{
inline bool readExactly (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}
} // namespace tw::formats
