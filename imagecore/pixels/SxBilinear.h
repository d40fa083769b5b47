#pragma once
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <emmintrin.h>

// The bilinear sample of an RGBA image (SxImageRgbaBytes::sample with type 1), inline for the
// loops that take one per pixel: the same operations in the same order, so the same bytes.
namespace sxbilinear
{
inline __m128 pixelToFloats (juce::uint32 p) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) p), zero), zero));
}

// trunc(a * (1 - t) + b * t) for the four bytes at once; a convex mix of bytes never leaves
// 0..255, so the truncation is the whole clamp.
inline __m128 mixTruncated (__m128 a, __m128 b, __m128 keep, __m128 t) noexcept
{
    return _mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (a, keep), _mm_mul_ps (b, t))));
}

// The bilinear mix of columns x0 and x1 of rows r0 and r1 at fractions fx, fy: for callers that
// find the rows themselves (a warp reading a ring of saved rows).
inline juce::uint32 mixRows (const juce::uint32* r0, const juce::uint32* r1, int x0, int x1, float fx,
                             float fy) noexcept
{
    const __m128 tx = _mm_set1_ps (fx), kx = _mm_set1_ps (1.0f - fx);
    const __m128 top = mixTruncated (pixelToFloats (r0[x0]), pixelToFloats (r0[x1]), kx, tx);
    const __m128 bottom = mixTruncated (pixelToFloats (r1[x0]), pixelToFloats (r1[x1]), kx, tx);
    __m128i v = _mm_cvttps_epi32 (
        _mm_add_ps (_mm_mul_ps (top, _mm_set1_ps (1.0f - fy)), _mm_mul_ps (bottom, _mm_set1_ps (fy))));
    v = _mm_packs_epi32 (v, v);
    v = _mm_packus_epi16 (v, v);
    return (juce::uint32) _mm_cvtsi128_si32 (v);
}

// Bilinear sample; x and y already clamped into the image.
inline juce::uint32 bilinearRgba (const SxImageRgbaBytes& im, float x, float y) noexcept
{
    const int y0 = std::min (std::max ((int) y, 0), im.height - 1);
    const int y1 = y0 + 1 < im.height ? y0 + 1 : y0;
    const int x0 = (int) x;
    const int x1 = x0 + 1 < im.width ? x0 + 1 : x0;
    return mixRows (im.getLinePointer (y0), im.getLinePointer (y1), x0, x1, x - (float) x0, y - (float) y0);
}

inline float clampCoordinate (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo; // NaN goes to the low edge
    return v > hi ? hi : v;
}

// sample (x, y, 1) of a non-empty image.
inline juce::uint32 sampleClamped (const SxImageRgbaBytes& im, float x, float y) noexcept
{
    return bilinearRgba (im, clampCoordinate (x, 0.0f, (float) (im.width - 1)),
                         clampCoordinate (y, 0.0f, (float) (im.height - 1)));
}
} // namespace sxbilinear
