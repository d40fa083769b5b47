/*
 * Keeps one owned block of 16-bit samples: the sized constructor allocates it, the mask and copy
 * constructors delegate there before filling it, and the destructor frees it. Filling runs over
 * the whole block when the sizes match and otherwise row by row over the source's size.
 */
#include "fxlib/blur/Plane16.h"
#include <cstring>

Plane16::Plane16 (int w, int h)
    : data (static_cast<std::uint16_t*> (sxAllocatePixels (w, h, sizeof (std::uint16_t))))
    , width (w)
    , height (h)
{
}

Plane16::Plane16 (const SxImageAlphaByte& mask)
    : Plane16 (mask.width, mask.height)
{
    loadFrom (mask);
}

Plane16::Plane16 (const Plane16& other)
    : Plane16 (other.width, other.height)
{
    if (data != nullptr)
        std::memcpy (data, other.data, (size_t) width * (size_t) height * sizeof (std::uint16_t));
}

Plane16::~Plane16()
{
    sxFreePixels (data);
}

void Plane16::copyFrom (const Plane16& source) noexcept
{
    if (source.width == width && source.height == height)
    {
        // memcpy allows neither null pointers nor overlapping ranges, so an empty plane and a copy
        // onto itself are skipped.
        if (data != nullptr && data != source.data)
            std::memcpy (data, source.data, (size_t) width * (size_t) height * sizeof (std::uint16_t));
        return;
    }
    for (int y = 0; y < source.height; ++y)
        std::memcpy (getLinePointer (y), source.getLinePointer (y), (size_t) source.width * sizeof (std::uint16_t));
}

void Plane16::loadFrom (const SxImageAlphaByte& mask) noexcept
{
    if (mask.width == width && mask.height == height)
    {
        const size_t n = (size_t) width * (size_t) height;
        // The flat index relies on packed rows; a mask byte of 128 becomes 128 * 256 + 255 =
        // 33023.
        for (size_t i = 0; i < n; ++i)
            data[i] = (std::uint16_t) (mask.pixels[i] * 256 + 255);
        return;
    }
    for (int y = 0; y < mask.height; ++y)
    {
        const juce::uint8* in = mask.getLinePointer (y);
        std::uint16_t* out = getLinePointer (y);
        for (int x = 0; x < mask.width; ++x)
            out[x] = (std::uint16_t) (in[x] * 256 + 255);
    }
}
