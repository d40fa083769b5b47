#pragma once
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>

namespace tw
{
// A photograph's JPEG decoded straight into pixel words and turned upright on the way: libjpeg
// hands out bands of rows, and each band is mirrored or transposed into its place in the upright
// picture, so no full-size stored-orientation image and no three-byte framework image is ever
// made. The pixels and properties are exactly those of loadImageFrom followed by
// SxImageRgbaBytes::createFromJuceImage and createUpright (tests compare them). A file of one
// scan is decoded in up to four bands on several threads, each band's decoder skipping the coded
// rows above it: the same pixels in about half the time of one pass.
struct JpegUprightDecode
{
    std::unique_ptr<SxImageRgbaBytes> image;
    // As loadImageFrom sets them: "originalImageHadAlpha", "resX", "resY" and the kept segments.
    juce::NamedValueSet properties;
};

// Takes three-channel (YCbCr, RGB) and grey JPEGs with Exif orientation 1..8 (anything else
// counts as 1). False, with nothing in result, for any other file and for anything the decoder
// stops on (damaged data, too many scans, too large, no memory): the general decoder then reads
// the file and gives its usual answer, partly decoded pictures included.
bool decodeJpegUpright (const void* data, size_t size, int orientation, JpegUprightDecode& result);
} // namespace tw
