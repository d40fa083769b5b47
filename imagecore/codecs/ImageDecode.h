#pragma once
// Image bytes into the core's own pictures, through a decoder tests may replace.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>

// Decoding image bytes. The stream wins when given; otherwise the memory block is decoded. The result
// is a new image owned by the caller, or null when there is nothing to decode, the bytes do not
// decode, or the picture is too large to hold.
std::unique_ptr<SxImageRgbaBytes> decodeRgbaImage (const void* data, int size, juce::InputStream* stream);
// The same decoding, turned into grey (red + green + blue) / 3.
std::unique_ptr<SxImageAlphaByte> decodeAlphaImage (const void* data, int size, juce::InputStream* stream);

// The function that turns bytes into a framework image for the two decoders above. The default is the
// project's own format list (ImageFormats.h); tests may install another. Passing null restores the
// default.
using SxImageDecodeFunction = juce::Image (*) (const void* data, size_t size, juce::InputStream* stream);
void setImageDecodeFunction (SxImageDecodeFunction function) noexcept;
