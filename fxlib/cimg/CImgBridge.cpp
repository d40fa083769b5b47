/*
 * Copies pixels between the image buffers and planar CImg images, as bytes or as floats. Four
 * templates hold the loops, one for each pairing of mask or colour picture with a direction, and
 * the functions at the end only choose the sample type, the conversion and what becomes of alpha.
 * Copies into CImg take their size from the source, while copies out walk the destination's size
 * and rely on the CImg image being at least as large.
 */
#include "fxlib/cimg/CImgBridge.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <CImg.h>
#include <algorithm>
#include <cstddef>

using cimg_library::CImg;

namespace
{
template <typename T, typename Convert>
CImg<T> bridgeMaskToCImg (const SxImageAlphaByte& mask, Convert convert)
{
    // Negative sizes become 0 before the conversion to unsigned, which would turn them into huge
    // counts; a 0 on either axis gives an empty CImg image.
    CImg<T> out ((unsigned) std::max (0, mask.width), (unsigned) std::max (0, mask.height), 1, 1, (T) 0);
    if (out.is_empty())
        return out;
    T* o = out.data();
    const size_t n = (size_t) mask.width * (size_t) mask.height;
    for (size_t i = 0; i < n; ++i)
        o[i] = convert (mask.pixels[i]);
    return out;
}

template <typename T, typename Convert>
void bridgeCImgToMask (const CImg<T>& image, SxImageAlphaByte& mask, Convert convert)
{
    const size_t rowLength = image.width();
    for (int y = 0; y < mask.height; ++y)
    {
        const T* in = image.data() + (size_t) y * rowLength;
        juce::uint8* out = mask.getLinePointer (y);
        for (int x = 0; x < mask.width; ++x)
            out[x] = convert (in[x]);
    }
}

template <typename T, typename Convert>
CImg<T> bridgeRgbaToCImg (const SxImageRgbaBytes& image, Convert convert)
{
    CImg<T> out ((unsigned) std::max (0, image.width), (unsigned) std::max (0, image.height), 1, 3, (T) 0);
    if (out.is_empty())
        return out;
    const size_t plane = (size_t) image.width * (size_t) image.height;
    T* r = out.data();
    T* g = r + plane;
    T* b = g + plane;
    for (size_t i = 0; i < plane; ++i)
    {
        // Bytes 1, 2 and 3 of the word are red, green and blue; byte 0 is not read.
        const juce::uint32 p = image.pixels[i];
        r[i] = convert (sxpixel::byteOf (p, 1));
        g[i] = convert (sxpixel::byteOf (p, 2));
        b[i] = convert (sxpixel::byteOf (p, 3));
    }
    return out;
}

// opaque < 0 keeps each pixel's alpha; otherwise alpha becomes that value.
template <typename T, typename Convert>
void bridgeCImgToRgba (const CImg<T>& image, SxImageRgbaBytes& destination, int opaque, Convert convert)
{
    const size_t rowLength = image.width();
    // Planes are spaced by the CImg image's height, not the destination's, so green and blue stay
    // aligned with red when the sizes differ.
    const size_t plane = rowLength * (size_t) image.height();
    for (int y = 0; y < destination.height; ++y)
    {
        const T* r = image.data() + (size_t) y * rowLength;
        const T* g = r + plane;
        const T* b = g + plane;
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < destination.width; ++x)
        {
            // Alpha must be taken from the word before it is overwritten; with a fixed value the
            // old word is not read at all.
            const int a = opaque < 0 ? sxpixel::alphaOf (out[x]) : opaque;
            out[x] = sxpixel::makeWord (a, convert (r[x]), convert (g[x]), convert (b[x]));
        }
    }
}

inline float byteToUnit (int v) noexcept
{
    return (float) v / 255.0f;
}
// Values outside 0..1 are clamped rather than wrapped.
inline juce::uint8 unitToByte (float v) noexcept
{
    // The product is cut, not rounded: 0.5 gives 127.5 and so 127.
    return (juce::uint8) sxpixel::truncToByte (v * 255.0f);
}
} // namespace

CImgBytes cimgFromAlpha (const SxImageAlphaByte& mask)
{
    return bridgeMaskToCImg<unsigned char> (mask, [] (juce::uint8 v) { return (unsigned char) v; });
}

void cimgToAlpha (const CImgBytes& image, SxImageAlphaByte& mask)
{
    bridgeCImgToMask (image, mask, [] (unsigned char v) { return (juce::uint8) v; });
}

CImgFloats cimgFloatFromAlpha (const SxImageAlphaByte& mask)
{
    return bridgeMaskToCImg<float> (mask, [] (juce::uint8 v) { return byteToUnit (v); });
}

void cimgFloatToAlpha (const CImgFloats& image, SxImageAlphaByte& mask)
{
    bridgeCImgToMask (image, mask, unitToByte);
}

CImgBytes cimgFromRgba (const SxImageRgbaBytes& image)
{
    return bridgeRgbaToCImg<unsigned char> (image, [] (int v) { return (unsigned char) v; });
}

void cimgToRgba (const CImgBytes& image, SxImageRgbaBytes& destination)
{
    bridgeCImgToRgba (image, destination, -1, [] (unsigned char v) { return (int) v; });
}

CImgFloats cimgFloatFromRgba (const SxImageRgbaBytes& image)
{
    return bridgeRgbaToCImg<float> (image, byteToUnit);
}

void cimgFloatToRgba (const CImgFloats& image, SxImageRgbaBytes& destination)
{
    bridgeCImgToRgba (image, destination, -1, [] (float v) { return (int) unitToByte (v); });
}

void cimgFloatToRgbaOpaque (const CImgFloats& image, SxImageRgbaBytes& destination)
{
    bridgeCImgToRgba (image, destination, 255, [] (float v) { return (int) unitToByte (v); });
}
