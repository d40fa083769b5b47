#pragma once
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include <emmintrin.h>

// Single-pixel rules and free functions of the pixel operations. A pixel word has alpha in its
// lowest byte, then red, green and blue (straight alpha); colours use the same layout.

namespace sxpixel
{
inline int alphaOf (juce::uint32 w) noexcept
{
    return (int) (w & 0xffu);
}
inline int byteOf (juce::uint32 w, int index) noexcept
{
    return (int) ((w >> (8 * index)) & 0xffu);
}
inline juce::uint32 makeWord (int a, int r, int g, int b) noexcept
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
inline int clampByte (int v) noexcept
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
// t / 255 rounded to the nearest integer, for t in 0..65025.
inline int round255 (int t) noexcept
{
    return (t + ((t + 128) >> 8) + 128) >> 8;
}
// float(1.0 / a) for a result alpha a in 1..255, divided once instead of once a pixel.
inline const float* inverseAlphaTable() noexcept
{
    static const struct Table
    {
        float v[256];
        Table() noexcept
        {
            v[0] = 0.0f;
            for (int i = 1; i < 256; ++i)
                v[i] = (float) (1.0 / (double) i);
        }
    } table;
    return table.v;
}
// A float truncated toward zero and clamped to 0..255, without the undefined float-to-int overflow.
inline int truncToByte (float v) noexcept
{
    if (! (v > 0.0f))
        return 0; // also NaN
    if (v >= 255.0f)
        return 255;
    return (int) v;
}
inline int truncToByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return (int) v;
}
} // namespace sxpixel

namespace sxpixel
{
// trunc(float(a * wa + b * wb) * inv) for the four bytes of two words at once. Each weighted sum is
// at most 255 * 255, so it is exact in unsigned 16-bit lanes and in float; the alpha lane is
// replaced by the caller.
inline juce::uint32 weightedPair (juce::uint32 a, int wa, juce::uint32 b, int wb, float inv) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i av = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) a), zero);
    const __m128i bv = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) b), zero);
    const __m128i sum = _mm_add_epi16 (_mm_mullo_epi16 (av, _mm_set1_epi16 ((short) wa)),
                                       _mm_mullo_epi16 (bv, _mm_set1_epi16 ((short) wb)));
    const __m128 f = _mm_mul_ps (_mm_cvtepi32_ps (_mm_unpacklo_epi16 (sum, zero)), _mm_set1_ps (inv));
    __m128i q = _mm_cvttps_epi32 (f);
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    return (juce::uint32) _mm_cvtsi128_si32 (q);
}
} // namespace sxpixel

// The colour over the pixel (straight alpha). Alpha 0 changes nothing; alpha 255 replaces the whole
// word; otherwise the result alpha is sA + round255((255 - sA) * pA) and each colour byte
// trunc(float(c * sA + p * w) * float(1.0 / outA)).
inline void blendColourOver (juce::uint32& pixel, juce::uint32 colour) noexcept
{
    using namespace sxpixel;
    const int sA = alphaOf (colour);
    if (sA == 0)
        return;
    if (sA == 255)
    {
        pixel = colour;
        return;
    }
    const int w = round255 ((255 - sA) * alphaOf (pixel));
    const int outA = sA + w;
    pixel = (weightedPair (colour, sA, pixel, w, inverseAlphaTable()[outA]) & 0xffffff00u) | (juce::uint32) outA;
}

// The source pixel, its alpha scaled by opacity (0..255), over the destination.
inline void blendPixelOver (juce::uint32& destination, juce::uint32 source, juce::uint8 opacity) noexcept
{
    using namespace sxpixel;
    const int a = round255 (alphaOf (source) * (int) opacity);
    if (a == 0)
        return;
    if (a == 255)
    {
        destination = source;
        return;
    }
    const int w = round255 ((255 - a) * alphaOf (destination));
    const int outA = a + w;
    destination =
        (weightedPair (source, a, destination, w, inverseAlphaTable()[outA]) & 0xffffff00u) | (juce::uint32) outA;
}

// Every byte of the pixel, alpha included, moved toward the colour's byte by amount:
// trunc(colour * amount + pixel * (1 - amount)) in single precision, clamped to 0..255.
inline void lerpColour (juce::uint32& pixel, juce::uint32 colour, float amount) noexcept
{
    using namespace sxpixel;
    const float keep = 1.0f - amount;
    juce::uint32 out = 0;
    for (int i = 0; i < 4; ++i)
    {
        const float v = (float) byteOf (colour, i) * amount + (float) byteOf (pixel, i) * keep;
        out |= (juce::uint32) truncToByte (v) << (8 * i);
    }
    pixel = out;
}

// The same on a pixel given as its four bytes in memory.
inline void lerpColour (juce::uint8* pixel, juce::uint32 colour, float amount) noexcept
{
    juce::uint32 w = (juce::uint32) pixel[0] | ((juce::uint32) pixel[1] << 8) | ((juce::uint32) pixel[2] << 16) |
                     ((juce::uint32) pixel[3] << 24);
    lerpColour (w, colour, amount);
    for (int i = 0; i < 4; ++i)
        pixel[i] = (juce::uint8) (w >> (8 * i));
}

// Alpha of every pixel = trunc((mask / 255) * alpha); the mask is read in pixel order and must
// hold at least as many bytes as the image has pixels (fewer are never read past).
void multiplyAlphaByMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask);

// Blur for any radius >= 0: a copy at 0, a mix of two box blurs below 3 (fractional radii), two
// box passes of half the radius from 3 on. Source and destination may be the same image.
void blurWithFractionalRadius (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius);

// A float uniform in [0, 1), never 1. It draws from the calling thread's own generator (the one
// behind nextGlobalRandomFloat in SeededRandom.h), which starts unpredictably; seedGlobalRandom
// fixes the calling thread's sequence, and other threads are not affected.
float randomFloat();
