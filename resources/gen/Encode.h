#pragma once
// Encoders used by the generators. Written on libjpeg and zlib directly so that grey textures
// are stored as one-channel JPEGs (a third of the bytes of JUCE's three-channel output and
// faster to decode), and so that interface PNGs use the smallest colour type that holds them.
#include <cstdint>
#include <vector>
#include <JuceHeader.h>

namespace twgen
{
using Bytes = std::vector<uint8_t>;

// width*height grey bytes -> baseline JPEG with one component.
Bytes encodeGreyJpeg (const uint8_t* grey, int width, int height, int quality);

// width*height*3 RGB bytes -> baseline JPEG, 4:2:0 chroma.
Bytes encodeRgbJpeg (const uint8_t* rgb, int width, int height, int quality);

// A JUCE image -> PNG (grey, grey+alpha, RGB or RGBA chosen from the content; adaptive filters;
// zlib level 9). When padTo is larger than the natural size, a private ancillary chunk fills the
// file to exactly padTo bytes (decoders skip such chunks).
Bytes encodePng (const juce::Image& image, size_t padTo = 0);

// width*height*3 RGB bytes -> PNG for a large photograph: one filter (Paeth) for every row and a
// fast zlib level, a quarter of the time of a searched filter and level 9 for a few per cent more
// bytes.
Bytes encodeRgbPhotoPng (const uint8_t* rgb, int width, int height);

// JPEG of a JUCE image (RGB), for the few interface images and preset thumbnails that are JPEGs.
Bytes encodeImageJpeg (const juce::Image& image, int quality);
} // namespace twgen
