#include "imagecore/pixels/SxRowOps.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

using namespace sxpixel;

namespace
{
// Soft light of two bytes, each product rounded to the nearest multiple of 1 / 255.
inline int softLight (int a, int b) noexcept
{
    return (juce::uint8) (round255 ((255 - a) * round255 (a * b)) +
                          round255 (a * (255 - round255 ((255 - a) * (255 - b)))));
}

// Byte k (0..3) of four pixel words, one per 32-bit lane.
inline __m128i laneByte (__m128i words, int k) noexcept
{
    return _mm_and_si128 (_mm_srli_epi32 (words, 8 * k), _mm_set1_epi32 (0xff));
}

// Products of lane values that are at most 255 and 256: exact in the low 16 bits of each 32-bit
// lane while the high halves are 0, which keeps the 32-bit lane the whole product.
inline __m128i smallProduct (__m128i a, __m128i b) noexcept
{
    return _mm_mullo_epi16 (a, b);
}

// floor (x / 255) for lanes holding 0..65534.
inline __m128i divide255 (__m128i x) noexcept
{
    return _mm_srli_epi32 (_mm_add_epi32 (_mm_add_epi32 (x, _mm_set1_epi32 (1)), _mm_srli_epi32 (x, 8)), 8);
}

// blendColourOver of four colours over four pixels, lane by lane: the same integer weights and
// the same single-precision product with float (1 / outA) per colour byte (1.0f / outA is that
// value for every outA in 1..255), the same special cases for colour alpha 0 and 255.
inline __m128i overFour (__m128i pixel, __m128i colour) noexcept
{
    const __m128i ff = _mm_set1_epi32 (0xff), half = _mm_set1_epi32 (128);
    const __m128i sA = _mm_and_si128 (colour, ff);
    const __m128i pA = _mm_and_si128 (pixel, ff);
    const __m128i t = smallProduct (_mm_sub_epi32 (ff, sA), pA);
    const __m128i w =
        _mm_srli_epi32 (_mm_add_epi32 (_mm_add_epi32 (t, _mm_srli_epi32 (_mm_add_epi32 (t, half), 8)), half), 8);
    const __m128i outA = _mm_add_epi32 (sA, w);
    // Lanes with outA 0 divide by zero; they are among the colour-alpha-0 lanes replaced below.
    const __m128 inv = _mm_div_ps (_mm_set1_ps (1.0f), _mm_cvtepi32_ps (outA));
    __m128i out = outA;
    // Unrolled, so the shifts by 8 * k take immediate counts.
#pragma GCC unroll 3
    for (int k = 1; k <= 3; ++k)
    {
        const __m128i sum =
            _mm_add_epi32 (smallProduct (laneByte (colour, k), sA), smallProduct (laneByte (pixel, k), w));
        const __m128i v = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (sum), inv));
        out = _mm_or_si128 (out, _mm_slli_epi32 (v, 8 * k));
    }
    const __m128i keepPixel = _mm_cmpeq_epi32 (sA, _mm_setzero_si128());
    const __m128i takeColour = _mm_cmpeq_epi32 (sA, ff);
    out = _mm_or_si128 (_mm_and_si128 (keepPixel, pixel), _mm_andnot_si128 (keepPixel, out));
    return _mm_or_si128 (_mm_and_si128 (takeColour, colour), _mm_andnot_si128 (takeColour, out));
}

inline __m128i load4 (const juce::uint32* p) noexcept
{
    return _mm_loadu_si128 ((const __m128i*) p);
}
inline void store4 (juce::uint32* p, __m128i v) noexcept
{
    _mm_storeu_si128 ((__m128i*) p, v);
}

// The overlay colour of four base and blend pixels: per channel ca < 128 ? 2 ca cb / 255 :
// 255 - 2 (255 - ca)(255 - cb) / 255 (both in 0..255), alpha aA * bA / 255.
inline __m128i overlayFour (__m128i base, __m128i blend) noexcept
{
    const __m128i ff = _mm_set1_epi32 (0xff);
    __m128i out = divide255 (smallProduct (_mm_and_si128 (base, ff), _mm_and_si128 (blend, ff)));
    // Unrolled, so the shifts by 8 * k take immediate counts.
#pragma GCC unroll 3
    for (int k = 1; k <= 3; ++k)
    {
        const __m128i ca = laneByte (base, k), cb = laneByte (blend, k);
        const __m128i low = divide255 (_mm_slli_epi32 (smallProduct (ca, cb), 1));
        const __m128i high = _mm_sub_epi32 (
            ff, divide255 (_mm_slli_epi32 (smallProduct (_mm_sub_epi32 (ff, ca), _mm_sub_epi32 (ff, cb)), 1)));
        const __m128i isLow = _mm_cmplt_epi32 (ca, _mm_set1_epi32 (128));
        const __m128i v = _mm_or_si128 (_mm_and_si128 (isLow, low), _mm_andnot_si128 (isLow, high));
        out = _mm_or_si128 (out, _mm_slli_epi32 (v, 8 * k));
    }
    return out;
}

// Runs four(pixels...) over whole groups of four and once more over the rest, copied into a
// zero-padded group (every lane rule is independent of the others).
template <typename Four>
inline void inFours (int count, Four&& four) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        four (i, 4);
    if (i < count)
        four (i, count - i);
}

inline __m128i loadSome (const juce::uint32* p, int n) noexcept
{
    if (n == 4)
        return load4 (p);
    alignas (16) juce::uint32 lanes[4] = { 0, 0, 0, 0 };
    std::memcpy (lanes, p, (size_t) n * sizeof (juce::uint32));
    return _mm_load_si128 ((const __m128i*) lanes);
}

inline void storeSome (juce::uint32* p, __m128i v, int n) noexcept
{
    if (n == 4)
    {
        store4 (p, v);
        return;
    }
    alignas (16) juce::uint32 lanes[4];
    _mm_store_si128 ((__m128i*) lanes, v);
    std::memcpy (p, lanes, (size_t) n * sizeof (juce::uint32));
}

//==============================================================================
// Eight pixels a step where the processor has AVX2: the same lane rules in 256-bit registers
// (integer lanes and single-precision products and quotients are exact per lane, so the
// results are those of the four-pixel forms). Chosen at run time.
template <int k>
__attribute__ ((target ("avx2"))) inline __m256i laneByteAvx2 (__m256i words) noexcept
{
    return _mm256_and_si256 (_mm256_srli_epi32 (words, 8 * k), _mm256_set1_epi32 (0xff));
}

__attribute__ ((target ("avx2"))) inline __m256i divide255Avx2 (__m256i x) noexcept
{
    return _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_add_epi32 (x, _mm256_set1_epi32 (1)), _mm256_srli_epi32 (x, 8)),
                              8);
}

template <int k>
__attribute__ ((target ("avx2"))) inline __m256i overChannelAvx2 (__m256i pixel, __m256i colour, __m256i sA, __m256i w,
                                                                  __m256 inv) noexcept
{
    const __m256i sum = _mm256_add_epi32 (_mm256_mullo_epi16 (laneByteAvx2<k> (colour), sA),
                                          _mm256_mullo_epi16 (laneByteAvx2<k> (pixel), w));
    return _mm256_slli_epi32 (_mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_cvtepi32_ps (sum), inv)), 8 * k);
}

__attribute__ ((target ("avx2"))) inline __m256i overEightAvx2 (__m256i pixel, __m256i colour) noexcept
{
    const __m256i ff = _mm256_set1_epi32 (0xff), half = _mm256_set1_epi32 (128);
    const __m256i sA = _mm256_and_si256 (colour, ff);
    const __m256i pA = _mm256_and_si256 (pixel, ff);
    const __m256i t = _mm256_mullo_epi16 (_mm256_sub_epi32 (ff, sA), pA);
    const __m256i w = _mm256_srli_epi32 (
        _mm256_add_epi32 (_mm256_add_epi32 (t, _mm256_srli_epi32 (_mm256_add_epi32 (t, half), 8)), half), 8);
    const __m256i outA = _mm256_add_epi32 (sA, w);
    const __m256 inv = _mm256_div_ps (_mm256_set1_ps (1.0f), _mm256_cvtepi32_ps (outA));
    __m256i out = _mm256_or_si256 (outA, overChannelAvx2<1> (pixel, colour, sA, w, inv));
    out = _mm256_or_si256 (out, overChannelAvx2<2> (pixel, colour, sA, w, inv));
    out = _mm256_or_si256 (out, overChannelAvx2<3> (pixel, colour, sA, w, inv));
    out = _mm256_blendv_epi8 (out, pixel, _mm256_cmpeq_epi32 (sA, _mm256_setzero_si256()));
    return _mm256_blendv_epi8 (out, colour, _mm256_cmpeq_epi32 (sA, ff));
}

template <int k>
__attribute__ ((target ("avx2"))) inline __m256i overlayChannelAvx2 (__m256i base, __m256i blend) noexcept
{
    const __m256i ff = _mm256_set1_epi32 (0xff);
    const __m256i ca = laneByteAvx2<k> (base), cb = laneByteAvx2<k> (blend);
    const __m256i low = divide255Avx2 (_mm256_slli_epi32 (_mm256_mullo_epi16 (ca, cb), 1));
    const __m256i high =
        _mm256_sub_epi32 (ff, divide255Avx2 (_mm256_slli_epi32 (
                                  _mm256_mullo_epi16 (_mm256_sub_epi32 (ff, ca), _mm256_sub_epi32 (ff, cb)), 1)));
    const __m256i isHigh = _mm256_cmpgt_epi32 (ca, _mm256_set1_epi32 (127));
    return _mm256_slli_epi32 (_mm256_blendv_epi8 (low, high, isHigh), 8 * k);
}

__attribute__ ((target ("avx2"))) inline __m256i overlayEightAvx2 (__m256i base, __m256i blend) noexcept
{
    const __m256i ff = _mm256_set1_epi32 (0xff);
    __m256i out = divide255Avx2 (_mm256_mullo_epi16 (_mm256_and_si256 (base, ff), _mm256_and_si256 (blend, ff)));
    out = _mm256_or_si256 (out, overlayChannelAvx2<1> (base, blend));
    out = _mm256_or_si256 (out, overlayChannelAvx2<2> (base, blend));
    return _mm256_or_si256 (out, overlayChannelAvx2<3> (base, blend));
}

// Whole groups of eight; returns how many pixels were done.
__attribute__ ((target ("avx2"))) int blendColoursOverAvx2 (juce::uint32* pixels, const juce::uint32* colours,
                                                            int count) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i p = _mm256_loadu_si256 ((const __m256i*) (pixels + i));
        const __m256i c = _mm256_loadu_si256 ((const __m256i*) (colours + i));
        _mm256_storeu_si256 ((__m256i*) (pixels + i), overEightAvx2 (p, c));
    }
    return i;
}

template <int k>
__attribute__ ((target ("avx2"))) inline __m256i tintChannelAvx2 (__m256i tone, __m256i pixel, __m256 amount,
                                                                  __m256 keep) noexcept
{
    const __m256 v = _mm256_add_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (laneByteAvx2<k> (tone)), amount),
                                    _mm256_mul_ps (_mm256_cvtepi32_ps (laneByteAvx2<k> (pixel)), keep));
    const __m256 clamped = _mm256_min_ps (_mm256_max_ps (v, _mm256_setzero_ps()), _mm256_set1_ps (255.0f));
    return _mm256_slli_epi32 (_mm256_cvttps_epi32 (clamped), 8 * k);
}

// The tint of whole groups of eight pixels; returns how many were done. With MixAlpha the alpha
// byte is mixed toward itself (the tone takes the pixel's alpha), as a table of the same float
// sums would; without, it is kept.
template <bool MixAlpha>
__attribute__ ((target ("avx2"))) int tintAvx2 (const juce::uint32* tones, float amount, float keep,
                                                juce::uint32* pixels, int count) noexcept
{
    const __m256 a = _mm256_set1_ps (amount), k = _mm256_set1_ps (keep);
    const __m256i ff = _mm256_set1_epi32 (0xff);
    alignas (32) int sums[8];
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i p = _mm256_loadu_si256 ((const __m256i*) (pixels + i));
        // r + g + b of the eight pixels, then their tones from the table.
        _mm256_store_si256 (
            (__m256i*) sums,
            _mm256_add_epi32 (_mm256_add_epi32 (laneByteAvx2<1> (p), laneByteAvx2<2> (p)), laneByteAvx2<3> (p)));
        __m256i t =
            _mm256_setr_epi32 ((int) tones[sums[0]], (int) tones[sums[1]], (int) tones[sums[2]], (int) tones[sums[3]],
                               (int) tones[sums[4]], (int) tones[sums[5]], (int) tones[sums[6]], (int) tones[sums[7]]);
        __m256i out;
        if constexpr (MixAlpha)
        {
            t = _mm256_or_si256 (t, _mm256_and_si256 (p, ff));
            out = tintChannelAvx2<0> (t, p, a, k);
        }
        else
            out = _mm256_and_si256 (p, ff);
        out = _mm256_or_si256 (out, tintChannelAvx2<1> (t, p, a, k));
        out = _mm256_or_si256 (out, tintChannelAvx2<2> (t, p, a, k));
        out = _mm256_or_si256 (out, tintChannelAvx2<3> (t, p, a, k));
        _mm256_storeu_si256 ((__m256i*) (pixels + i), out);
    }
    return i;
}

__attribute__ ((target ("avx2"))) int pixelsOverColourAvx2 (juce::uint32* pixels, const juce::uint8* mask,
                                                            const juce::uint8* alphas, juce::uint32 colour,
                                                            int count) noexcept
{
    const __m256i under = _mm256_set1_epi32 ((int) colour), ff = _mm256_set1_epi32 (0xff);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const juce::uint8* m = mask + i;
        const __m256i a = _mm256_setr_epi32 (alphas[m[0]], alphas[m[1]], alphas[m[2]], alphas[m[3]], alphas[m[4]],
                                             alphas[m[5]], alphas[m[6]], alphas[m[7]]);
        const __m256i p =
            _mm256_or_si256 (_mm256_andnot_si256 (ff, _mm256_loadu_si256 ((const __m256i*) (pixels + i))), a);
        _mm256_storeu_si256 ((__m256i*) (pixels + i), overEightAvx2 (under, p));
    }
    return i;
}

// Eight bytes as the eight 32-bit lanes of an AVX2 register, and back (saturated).
__attribute__ ((target ("avx2"))) inline __m256i loadEightBytesAvx2 (const juce::uint8* bytes) noexcept
{
    return _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) bytes));
}

__attribute__ ((target ("avx2"))) inline void storeEightBytesAvx2 (juce::uint8* bytes, __m256i lanes) noexcept
{
    const __m128i words = _mm_packus_epi32 (_mm256_castsi256_si128 (lanes), _mm256_extracti128_si256 (lanes, 1));
    _mm_storel_epi64 ((__m128i*) bytes, _mm_packus_epi16 (words, words));
}

// The colour words of eight mask bytes at a time: the colour with alpha (int) (a * mask), the
// single-precision product ColourThroughMask's table holds for every byte.
__attribute__ ((target ("avx2"))) int coloursThroughMaskAvx2 (const juce::uint8* mask, juce::uint32* colours,
                                                              juce::uint32 rgb, float a, int count) noexcept
{
    const __m256i base = _mm256_set1_epi32 ((int) rgb);
    const __m256 k = _mm256_set1_ps (a);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i m = loadEightBytesAvx2 (mask + i);
        const __m256i alpha = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_cvtepi32_ps (m), k));
        _mm256_storeu_si256 ((__m256i*) (colours + i), _mm256_or_si256 (base, alpha));
    }
    return i;
}

// Eight greys at a time: (r + g + b) / 3, the division as a multiply by 43691 and a shift by 17,
// exact for every sum up to 765.
__attribute__ ((target ("avx2"))) int greysOfAvx2 (const juce::uint32* colours, juce::uint8* greys, int count) noexcept
{
    const __m256i ff = _mm256_set1_epi32 (0xff), third = _mm256_set1_epi32 (43691);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i w = _mm256_loadu_si256 ((const __m256i*) (colours + i));
        const __m256i sum = _mm256_add_epi32 (_mm256_add_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (w, 8), ff),
                                                                _mm256_and_si256 (_mm256_srli_epi32 (w, 16), ff)),
                                              _mm256_srli_epi32 (w, 24));
        storeEightBytesAvx2 (greys + i, _mm256_srli_epi32 (_mm256_mullo_epi32 (sum, third), 17));
    }
    return i;
}

// The alpha rules below scale one alpha byte by another as (int) (float (a) / 255 * float (b)).
// The quotient itself differs from float (a) times the float nearest 1 / 255 for about half of
// the bytes a, but the truncated product does not for any pair of bytes (every one of the 65536
// is checked by the tests), so the rules multiply by the inverse: a division costs many times
// more.
constexpr float oneIn255 = 1.0f / 255.0f;

// cutAlphaByFadedMask eight pixels at a time: the same lane rule.
__attribute__ ((target ("avx2"))) int cutAlphaByFadedMaskAvx2 (juce::uint8* mask, juce::uint32* pixels, int count,
                                                               float keep) noexcept
{
    const __m256 k = _mm256_set1_ps (keep), lowest = _mm256_setzero_ps(), highest = _mm256_set1_ps (255.0f);
    const __m256i ff = _mm256_set1_epi32 (0xff);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i m = loadEightBytesAvx2 (mask + i);
        const __m256 faded = _mm256_min_ps (_mm256_max_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (m), k), lowest), highest);
        const __m256i cut = _mm256_sub_epi32 (ff, _mm256_cvttps_epi32 (faded));
        const __m256i p = _mm256_loadu_si256 ((const __m256i*) (pixels + i));
        const __m256 share = _mm256_mul_ps (_mm256_cvtepi32_ps (cut), _mm256_set1_ps (oneIn255));
        const __m256i a = _mm256_cvttps_epi32 (_mm256_mul_ps (share, _mm256_cvtepi32_ps (_mm256_and_si256 (p, ff))));
        _mm256_storeu_si256 ((__m256i*) (pixels + i), _mm256_or_si256 (_mm256_andnot_si256 (ff, p), a));
        storeEightBytesAvx2 (mask + i, cut);
    }
    return i;
}

// multiplyAlphaByAlpha eight pixels at a time: the same lane rule.
__attribute__ ((target ("avx2"))) int multiplyAlphaByAlphaAvx2 (juce::uint32* pixels, const juce::uint32* source,
                                                                int count) noexcept
{
    const __m256i ff = _mm256_set1_epi32 (0xff);
    const __m256 inverse = _mm256_set1_ps (oneIn255);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i p = _mm256_loadu_si256 ((const __m256i*) (pixels + i));
        const __m256 sa = _mm256_mul_ps (
            _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_loadu_si256 ((const __m256i*) (source + i)), ff)), inverse);
        const __m256i a = _mm256_cvttps_epi32 (_mm256_mul_ps (sa, _mm256_cvtepi32_ps (_mm256_and_si256 (p, ff))));
        _mm256_storeu_si256 ((__m256i*) (pixels + i), _mm256_or_si256 (_mm256_andnot_si256 (ff, p), a));
    }
    return i;
}

__attribute__ ((target ("avx2"))) int overlayOverAvx2 (const juce::uint32* base, const juce::uint32* blend,
                                                       juce::uint32* destination, int count) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i o = overlayEightAvx2 (_mm256_loadu_si256 ((const __m256i*) (base + i)),
                                            _mm256_loadu_si256 ((const __m256i*) (blend + i)));
        const __m256i d = _mm256_loadu_si256 ((const __m256i*) (destination + i));
        _mm256_storeu_si256 ((__m256i*) (destination + i), overEightAvx2 (d, o));
    }
    return i;
}

//==============================================================================
// Sixteen pixels a step where the processor has AVX-512: the AVX2 lane rules in 512-bit
// registers, so the results are again those of the four-pixel forms.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // GCC 12 and its own AVX-512 intrinsics
template <int k>
TW_ROWS_AVX512 inline __m512i laneByteAvx512 (__m512i words) noexcept
{
    return _mm512_and_si512 (_mm512_srli_epi32 (words, 8 * k), _mm512_set1_epi32 (0xff));
}

TW_ROWS_AVX512 inline __m512i divide255Avx512 (__m512i x) noexcept
{
    return _mm512_srli_epi32 (_mm512_add_epi32 (_mm512_add_epi32 (x, _mm512_set1_epi32 (1)), _mm512_srli_epi32 (x, 8)),
                              8);
}

template <int k>
TW_ROWS_AVX512 inline __m512i overChannelAvx512 (__m512i pixel, __m512i colour, __m512i sA, __m512i w,
                                                 __m512 inv) noexcept
{
    const __m512i sum = _mm512_add_epi32 (_mm512_mullo_epi16 (laneByteAvx512<k> (colour), sA),
                                          _mm512_mullo_epi16 (laneByteAvx512<k> (pixel), w));
    return _mm512_slli_epi32 (_mm512_cvttps_epi32 (_mm512_mul_ps (_mm512_cvtepi32_ps (sum), inv)), 8 * k);
}

TW_ROWS_AVX512 inline __m512i overSixteenAvx512 (__m512i pixel, __m512i colour) noexcept
{
    const __m512i ff = _mm512_set1_epi32 (0xff), half = _mm512_set1_epi32 (128);
    const __m512i sA = _mm512_and_si512 (colour, ff);
    // Colours with no alpha keep the pixel and opaque ones replace it: sixteen of those at once
    // (the shadow ink's clear pixels, a texture's solid middle) need no division.
    const __mmask16 keepPixel = _mm512_cmpeq_epi32_mask (sA, _mm512_setzero_si512());
    const __mmask16 takeColour = _mm512_cmpeq_epi32_mask (sA, ff);
    if ((__mmask16) (keepPixel | takeColour) == (__mmask16) 0xFFFF)
        return _mm512_mask_blend_epi32 (takeColour, pixel, colour);
    const __m512i pA = _mm512_and_si512 (pixel, ff);
    const __m512i t = _mm512_mullo_epi16 (_mm512_sub_epi32 (ff, sA), pA);
    const __m512i w = _mm512_srli_epi32 (
        _mm512_add_epi32 (_mm512_add_epi32 (t, _mm512_srli_epi32 (_mm512_add_epi32 (t, half), 8)), half), 8);
    const __m512i outA = _mm512_add_epi32 (sA, w);
    // Over sixteen opaque pixels every new alpha is 255 (w is then 255 - sA): the division is the
    // constant (both are the correctly rounded 1 / 255).
    const __m512 inv = _mm512_cmpeq_epi32_mask (pA, ff) == (__mmask16) 0xFFFF
                           ? _mm512_set1_ps (1.0f / 255.0f)
                           : _mm512_div_ps (_mm512_set1_ps (1.0f), _mm512_cvtepi32_ps (outA));
    __m512i out = _mm512_or_si512 (outA, overChannelAvx512<1> (pixel, colour, sA, w, inv));
    out = _mm512_or_si512 (out, overChannelAvx512<2> (pixel, colour, sA, w, inv));
    out = _mm512_or_si512 (out, overChannelAvx512<3> (pixel, colour, sA, w, inv));
    out = _mm512_mask_blend_epi32 (keepPixel, out, pixel);
    return _mm512_mask_blend_epi32 (takeColour, out, colour);
}

template <int k>
TW_ROWS_AVX512 inline __m512i overlayChannelAvx512 (__m512i base, __m512i blend) noexcept
{
    const __m512i ff = _mm512_set1_epi32 (0xff);
    const __m512i ca = laneByteAvx512<k> (base), cb = laneByteAvx512<k> (blend);
    const __m512i low = divide255Avx512 (_mm512_slli_epi32 (_mm512_mullo_epi16 (ca, cb), 1));
    const __m512i high =
        _mm512_sub_epi32 (ff, divide255Avx512 (_mm512_slli_epi32 (
                                  _mm512_mullo_epi16 (_mm512_sub_epi32 (ff, ca), _mm512_sub_epi32 (ff, cb)), 1)));
    const __mmask16 isHigh = _mm512_cmpgt_epi32_mask (ca, _mm512_set1_epi32 (127));
    return _mm512_slli_epi32 (_mm512_mask_blend_epi32 (isHigh, low, high), 8 * k);
}

TW_ROWS_AVX512 inline __m512i overlaySixteenAvx512 (__m512i base, __m512i blend) noexcept
{
    const __m512i ff = _mm512_set1_epi32 (0xff);
    __m512i out = divide255Avx512 (_mm512_mullo_epi16 (_mm512_and_si512 (base, ff), _mm512_and_si512 (blend, ff)));
    out = _mm512_or_si512 (out, overlayChannelAvx512<1> (base, blend));
    out = _mm512_or_si512 (out, overlayChannelAvx512<2> (base, blend));
    return _mm512_or_si512 (out, overlayChannelAvx512<3> (base, blend));
}

// Whole groups of sixteen; each returns how many pixels were done.
TW_ROWS_AVX512 int blendColoursOverAvx512 (juce::uint32* pixels, const juce::uint32* colours, int count) noexcept
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_si512 ((void*) (pixels + i),
                             overSixteenAvx512 (_mm512_loadu_si512 ((const void*) (pixels + i)),
                                                _mm512_loadu_si512 ((const void*) (colours + i))));
    return i;
}

TW_ROWS_AVX512 int pixelsOverColourAvx512 (juce::uint32* pixels, const juce::uint8* mask, const juce::uint8* alphas,
                                           juce::uint32 colour, int count) noexcept
{
    const __m512i under = _mm512_set1_epi32 ((int) colour), ff = _mm512_set1_epi32 (0xff);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        alignas (64) juce::uint32 a[16];
        for (int k = 0; k < 16; ++k)
            a[k] = alphas[mask[i + k]];
        const __m512i p = _mm512_or_si512 (_mm512_andnot_si512 (ff, _mm512_loadu_si512 ((const void*) (pixels + i))),
                                           _mm512_load_si512 ((const void*) a));
        _mm512_storeu_si512 ((void*) (pixels + i), overSixteenAvx512 (under, p));
    }
    return i;
}

// cutAlphaByFadedMask and multiplyAlphaByAlpha sixteen pixels at a time: the same lane rules.
TW_ROWS_AVX512 int cutAlphaByFadedMaskAvx512 (juce::uint8* mask, juce::uint32* pixels, int count, float keep) noexcept
{
    const __m512 k = _mm512_set1_ps (keep), lowest = _mm512_setzero_ps(), highest = _mm512_set1_ps (255.0f);
    const __m512 inverse = _mm512_set1_ps (oneIn255);
    const __m512i ff = _mm512_set1_epi32 (0xff);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i m = _mm512_maskz_cvtepu8_epi32 (0xffff, _mm_loadu_si128 ((const __m128i*) (mask + i)));
        const __m512 faded =
            _mm512_min_ps (_mm512_max_ps (_mm512_mul_ps (_mm512_maskz_cvtepi32_ps (0xffff, m), k), lowest), highest);
        const __m512i cut = _mm512_sub_epi32 (ff, _mm512_maskz_cvttps_epi32 (0xffff, faded));
        const __m512i p = _mm512_loadu_si512 ((const void*) (pixels + i));
        const __m512 share = _mm512_mul_ps (_mm512_maskz_cvtepi32_ps (0xffff, cut), inverse);
        const __m512i a = _mm512_maskz_cvttps_epi32 (
            0xffff, _mm512_mul_ps (share, _mm512_maskz_cvtepi32_ps (0xffff, _mm512_and_si512 (p, ff))));
        _mm512_storeu_si512 ((void*) (pixels + i), _mm512_or_si512 (_mm512_andnot_si512 (ff, p), a));
        _mm_storeu_si128 ((__m128i*) (mask + i), _mm512_cvtepi32_epi8 (cut));
    }
    return i;
}

TW_ROWS_AVX512 int multiplyAlphaByAlphaAvx512 (juce::uint32* pixels, const juce::uint32* source, int count) noexcept
{
    const __m512i ff = _mm512_set1_epi32 (0xff);
    const __m512 inverse = _mm512_set1_ps (oneIn255);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i p = _mm512_loadu_si512 ((const void*) (pixels + i));
        const __m512 sa = _mm512_mul_ps (
            _mm512_maskz_cvtepi32_ps (0xffff, _mm512_and_si512 (_mm512_loadu_si512 ((const void*) (source + i)), ff)),
            inverse);
        const __m512i a = _mm512_maskz_cvttps_epi32 (
            0xffff, _mm512_mul_ps (sa, _mm512_maskz_cvtepi32_ps (0xffff, _mm512_and_si512 (p, ff))));
        _mm512_storeu_si512 ((void*) (pixels + i), _mm512_or_si512 (_mm512_andnot_si512 (ff, p), a));
    }
    return i;
}

TW_ROWS_AVX512 int overlayOverAvx512 (const juce::uint32* base, const juce::uint32* blend, juce::uint32* destination,
                                      int count) noexcept
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i o = overlaySixteenAvx512 (_mm512_loadu_si512 ((const void*) (base + i)),
                                                _mm512_loadu_si512 ((const void*) (blend + i)));
        const __m512i d = _mm512_loadu_si512 ((const void*) (destination + i));
        _mm512_storeu_si512 ((void*) (destination + i), overSixteenAvx512 (d, o));
    }
    return i;
}

template <int k>
TW_ROWS_AVX512 inline __m512i tintChannelAvx512 (__m512i tone, __m512i pixel, __m512 amount, __m512 keep) noexcept
{
    const __m512 v = _mm512_add_ps (_mm512_mul_ps (_mm512_cvtepi32_ps (laneByteAvx512<k> (tone)), amount),
                                    _mm512_mul_ps (_mm512_cvtepi32_ps (laneByteAvx512<k> (pixel)), keep));
    const __m512 clamped = _mm512_min_ps (_mm512_max_ps (v, _mm512_setzero_ps()), _mm512_set1_ps (255.0f));
    return _mm512_slli_epi32 (_mm512_cvttps_epi32 (clamped), 8 * k);
}

// tintAvx2 sixteen pixels a step.
template <bool MixAlpha>
TW_ROWS_AVX512 int tintAvx512 (const juce::uint32* tones, float amount, float keep, juce::uint32* pixels,
                               int count) noexcept
{
    const __m512 a = _mm512_set1_ps (amount), k = _mm512_set1_ps (keep);
    const __m512i ff = _mm512_set1_epi32 (0xff);
    alignas (64) int sums[16];
    alignas (64) juce::uint32 picked[16];
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i p = _mm512_loadu_si512 ((const void*) (pixels + i));
        // r + g + b of the sixteen pixels, then their tones from the table.
        _mm512_store_si512 (
            (void*) sums,
            _mm512_add_epi32 (_mm512_add_epi32 (laneByteAvx512<1> (p), laneByteAvx512<2> (p)), laneByteAvx512<3> (p)));
        for (int j = 0; j < 16; ++j)
            picked[j] = tones[sums[j]];
        __m512i t = _mm512_load_si512 ((const void*) picked);
        __m512i out;
        if constexpr (MixAlpha)
        {
            t = _mm512_or_si512 (t, _mm512_and_si512 (p, ff));
            out = tintChannelAvx512<0> (t, p, a, k);
        }
        else
            out = _mm512_and_si512 (p, ff);
        out = _mm512_or_si512 (out, tintChannelAvx512<1> (t, p, a, k));
        out = _mm512_or_si512 (out, tintChannelAvx512<2> (t, p, a, k));
        out = _mm512_or_si512 (out, tintChannelAvx512<3> (t, p, a, k));
        _mm512_storeu_si512 ((void*) (pixels + i), out);
    }
    return i;
}

// Bleach::pixel of sixteen pixels: the overlays and means in whole numbers (each product below
// 65536, each mean of at most 765 a multiply and a shift), the mix in single precision with the
// table's products and sum.
TW_ROWS_AVX512 inline __m512i bleachOverlayAvx512 (__m512i g, __m512i c) noexcept
{
    const __m512i c255 = _mm512_set1_epi32 (255);
    const __m512i dark = _mm512_min_epi32 (c255, _mm512_srli_epi32 (_mm512_mullo_epi16 (g, c), 7));
    const __m512i light = _mm512_max_epi32 (
        _mm512_setzero_si512(),
        _mm512_sub_epi32 (
            c255, _mm512_srli_epi32 (_mm512_mullo_epi16 (_mm512_sub_epi32 (c255, g), _mm512_sub_epi32 (c255, c)), 7)));
    return _mm512_mask_blend_epi32 (_mm512_cmpgt_epi32_mask (c, _mm512_set1_epi32 (127)), dark, light);
}

TW_ROWS_AVX512 inline __m512i thirdOfAvx512 (__m512i sum) noexcept
{
    return _mm512_srli_epi32 (_mm512_mullo_epi32 (sum, _mm512_set1_epi32 (43691)), 17);
}

TW_ROWS_AVX512 inline __m512i bleachMixAvx512 (__m512i c, __m512 vTaken, __m512 keep) noexcept
{
    const __m512 x = _mm512_add_ps (_mm512_mul_ps (_mm512_maskz_cvtepi32_ps (0xffff, c), keep), vTaken);
    const __m512i t = _mm512_maskz_cvttps_epi32 (0xffff, x);
    return _mm512_min_epi32 (_mm512_max_epi32 (t, _mm512_setzero_si512()), _mm512_set1_epi32 (255));
}

TW_ROWS_AVX512 int bleachAvx512 (const juce::uint32* source, const juce::uint32* grey, juce::uint32* destination,
                                 int count, float keepAmount, float takeAmount) noexcept
{
    const __m512 keep = _mm512_set1_ps (keepAmount), take = _mm512_set1_ps (takeAmount);
    int x = 0;
    for (; x + 16 <= count; x += 16)
    {
        const __m512i p = _mm512_loadu_si512 (source + x), gp = _mm512_loadu_si512 (grey + x);
        const __m512i g = thirdOfAvx512 (_mm512_add_epi32 (
            _mm512_add_epi32 (laneByteAvx512<1> (gp), laneByteAvx512<2> (gp)), laneByteAvx512<3> (gp)));
        const __m512i a = laneByteAvx512<0> (p), c1 = laneByteAvx512<1> (p), c2 = laneByteAvx512<2> (p),
                      c3 = laneByteAvx512<3> (p);
        const __m512i v = thirdOfAvx512 (_mm512_add_epi32 (
            _mm512_add_epi32 (bleachOverlayAvx512 (g, c1), bleachOverlayAvx512 (g, c2)), bleachOverlayAvx512 (g, c3)));
        const __m512 vTaken = _mm512_mul_ps (_mm512_maskz_cvtepi32_ps (0xffff, v), take);
        const __m512 aTaken = _mm512_mul_ps (_mm512_maskz_cvtepi32_ps (0xffff, a), take);
        __m512i out = bleachMixAvx512 (a, aTaken, keep);
        out = _mm512_or_si512 (out, _mm512_slli_epi32 (bleachMixAvx512 (c1, vTaken, keep), 8));
        out = _mm512_or_si512 (out, _mm512_slli_epi32 (bleachMixAvx512 (c2, vTaken, keep), 16));
        out = _mm512_or_si512 (out, _mm512_slli_epi32 (bleachMixAvx512 (c3, vTaken, keep), 24));
        _mm512_storeu_si512 (destination + x, out);
    }
    return x;
}
#pragma GCC diagnostic pop
} // namespace

namespace sxrows
{
namespace
{
std::atomic<bool> avx2Allowed { true };
}

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available && avx2Allowed.load (std::memory_order_relaxed);
}

void allowAvx2 (bool allowed) noexcept
{
    avx2Allowed.store (allowed, std::memory_order_relaxed);
}

namespace
{
std::atomic<bool> avx512Allowed { true };
}

bool hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw");
    return available && avx512Allowed.load (std::memory_order_relaxed) && hasAvx2();
}

bool hasAvx512Vbmi() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512vbmi");
    return available && hasAvx512();
}

void allowAvx512 (bool allowed) noexcept
{
    avx512Allowed.store (allowed, std::memory_order_relaxed);
}

void blendColoursOver (juce::uint32* pixels, const juce::uint32* colours, int count) noexcept
{
    if (hasAvx2())
    {
        const int done = hasAvx512() ? blendColoursOverAvx512 (pixels, colours, count)
                                     : blendColoursOverAvx2 (pixels, colours, count);
        pixels += done;
        colours += done;
        count -= done;
    }
    inFours (count, [&] (int i, int n)
             { storeSome (pixels + i, overFour (loadSome (pixels + i, n), loadSome (colours + i, n)), n); });
}

void pixelsOverColour (juce::uint32* pixels, const juce::uint8* mask, const juce::uint8* alphas, juce::uint32 colour,
                       int count) noexcept
{
    if (hasAvx2())
    {
        const int done = hasAvx512() ? pixelsOverColourAvx512 (pixels, mask, alphas, colour, count)
                                     : pixelsOverColourAvx2 (pixels, mask, alphas, colour, count);
        pixels += done;
        mask += done;
        count -= done;
    }
    const __m128i under = _mm_set1_epi32 ((int) colour), ff = _mm_set1_epi32 (0xff);
    inFours (count,
             [&] (int i, int n)
             {
                 alignas (16) juce::uint32 a[4] = { 0, 0, 0, 0 };
                 for (int k = 0; k < n; ++k)
                     a[k] = alphas[mask[i + k]];
                 const __m128i p = _mm_or_si128 (_mm_andnot_si128 (ff, loadSome (pixels + i, n)),
                                                 _mm_load_si128 ((const __m128i*) a));
                 storeSome (pixels + i, overFour (under, p), n);
             });
}

void overlayOver (const juce::uint32* base, const juce::uint32* blend, juce::uint32* destination, int count) noexcept
{
    if (hasAvx2())
    {
        const int done = hasAvx512() ? overlayOverAvx512 (base, blend, destination, count)
                                     : overlayOverAvx2 (base, blend, destination, count);
        base += done;
        blend += done;
        destination += done;
        count -= done;
    }
    inFours (count,
             [&] (int i, int n)
             {
                 // An overlay alpha of 0 leaves the pixel as it is, as blendColourOver does.
                 const __m128i o = overlayFour (loadSome (base + i, n), loadSome (blend + i, n));
                 storeSome (destination + i, overFour (loadSome (destination + i, n), o), n);
             });
}

void fadeAlpha (juce::uint32* pixels, int count, float keep) noexcept
{
    // truncToByte: NaN and values <= 0 give 0 (max returns its second operand for NaN), >= 255 give 255.
    const __m128 k = _mm_set1_ps (keep), lowest = _mm_setzero_ps(), highest = _mm_set1_ps (255.0f);
    const __m128i ff = _mm_set1_epi32 (0xff);
    inFours (count,
             [&] (int i, int n)
             {
                 const __m128i p = loadSome (pixels + i, n);
                 const __m128 a = _mm_mul_ps (_mm_cvtepi32_ps (_mm_and_si128 (p, ff)), k);
                 const __m128i faded = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (a, lowest), highest));
                 storeSome (pixels + i, _mm_or_si128 (_mm_andnot_si128 (ff, p), faded), n);
             });
}

namespace
{
// How many of the first pixels lie in whole groups of sixteen (eight) opaque ones: the groups up
// to the first with a pixel that is not.
TW_ROWS_AVX512 int opaqueLeadAvx512 (const juce::uint32* row, int count) noexcept
{
    const __m512i ff = _mm512_set1_epi32 (0xff);
    int i = 0;
    for (; i + 16 <= count; i += 16)
        if (_mm512_cmpneq_epi32_mask (_mm512_and_si512 (_mm512_loadu_si512 ((const void*) (row + i)), ff), ff) != 0)
            break;
    return i;
}

__attribute__ ((target ("avx2"))) int opaqueLeadAvx2 (const juce::uint32* row, int count) noexcept
{
    const __m256i ff = _mm256_set1_epi32 (0xff);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i alphas = _mm256_and_si256 (_mm256_loadu_si256 ((const __m256i*) (row + i)), ff);
        if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (alphas, ff)) != -1)
            break;
    }
    return i;
}

// One pixel laid over the colour (of alpha cA).
inline void flattenPixel (juce::uint32& p, int cA, juce::uint32 colour) noexcept
{
    const int e = alphaOf (p);
    if (e == 0)
        p = colour;
    else if (e != 255)
    {
        const int w = round255 ((255 - e) * cA);
        const int outA = e + w;
        const float inv = inverseAlphaTable()[outA];
        const int r = (int) ((float) (byteOf (colour, 1) * w + byteOf (p, 1) * e) * inv);
        const int g = (int) ((float) (byteOf (colour, 2) * w + byteOf (p, 2) * e) * inv);
        const int b = (int) ((float) (byteOf (colour, 3) * w + byteOf (p, 3) * e) * inv);
        p = makeWord (outA, r, g, b);
    }
}
} // namespace

void flattenOntoColour (juce::uint32* row, int count, juce::uint32 colour) noexcept
{
    // An opaque pixel stays as it is, and a render's rows are opaque through but for its edges and
    // holes: whole groups of opaque pixels are passed over, and only the group that holds another
    // pixel is worked through, one pixel at a time.
    const bool wide = hasAvx512(), vectors = hasAvx2();
    const int cA = alphaOf (colour);
    for (int i = 0; i < count;)
    {
        if (vectors)
        {
            i += wide ? opaqueLeadAvx512 (row + i, count - i) : opaqueLeadAvx2 (row + i, count - i);
            if (i >= count)
                break;
        }
        const int groupEnd = vectors ? std::min (count, i + 16) : count;
        for (; i < groupEnd; ++i)
            flattenPixel (row[i], cA, colour);
    }
}

namespace
{
inline int overlayOfGrey (int g, int c) noexcept
{
    if ((float) c / 255.0f < 0.5f)
        return juce::jmin (255, (g * c) / 128);
    return juce::jmax (0, 255 - ((255 - g) * (255 - c)) / 128);
}
} // namespace

Bleach::Bleach (float amount)
    : keep (1.0f - amount)
    , take (1.0f - (1.0f - amount))
    , overlay ((size_t) 65536)
    , mix ((size_t) 65536)
{
    // Every step depends on bytes only, so each is a table: the overlay of a channel with a grey,
    // the mean of three overlays, and the final mix of a channel (or alpha) with the mean.
    for (int g = 0; g < 256; ++g)
        for (int c = 0; c < 256; ++c)
            overlay[(size_t) (g * 256 + c)] = (juce::uint8) overlayOfGrey (g, c);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 256; ++c)
            mix[(size_t) (v * 256 + c)] = (juce::uint8) truncToByte ((float) c * keep + (float) v * take);
    for (int sum = 0; sum <= 765; ++sum)
        third[sum] = (juce::uint8) (int) ((float) sum / 3.0f);
    for (int a = 0; a < 256; ++a)
        alphaMix[a] = (juce::uint8) truncToByte ((float) a * keep + (float) a * take);
}

juce::uint32 Bleach::pixel (juce::uint32 p, juce::uint32 greyPixel) const noexcept
{
    const int g = third[byteOf (greyPixel, 1) + byteOf (greyPixel, 2) + byteOf (greyPixel, 3)];
    const juce::uint8* ov = overlay.data() + g * 256;
    const int c1 = byteOf (p, 1), c2 = byteOf (p, 2), c3 = byteOf (p, 3);
    const int v = third[ov[c1] + ov[c2] + ov[c3]];
    const juce::uint8* m = mix.data() + v * 256;
    return makeWord (alphaMix[alphaOf (p)], m[c1], m[c2], m[c3]);
}

void Bleach::apply (const juce::uint32* source, const juce::uint32* grey, juce::uint32* destination,
                    int count) const noexcept
{
    for (int x = hasAvx512() ? bleachAvx512 (source, grey, destination, count, keep, take) : 0; x < count; ++x)
        destination[x] = pixel (source[x], grey[x]);
}

TwoColourTone::TwoColourTone (juce::uint32 darkColour, float toneAmount, juce::uint32 lightColour)
    : amount (toneAmount)
    , keep (1.0f - toneAmount)
    , mix ((size_t) 65536)
{
    // The tone depends only on r + g + b (0..765), so it is worked out once per sum.
    for (int sum = 0; sum <= 765; ++sum)
    {
        const float l = (float) sum / 765.0f;
        juce::uint32 tone;
        if (l < 0.5f)
        {
            tone = makeWord (255, 0, 0, 0);
            lerpColour (tone, darkColour, 2.0f * l);
        }
        else
        {
            tone = makeWord (255, 255, 255, 255);
            lerpColour (tone, lightColour, 1.0f - 2.0f * (l - 0.5f));
        }
        tones[sum] = tone & ~0xffu;
    }
    // lerpColour by the one amount as a table, mix[target * 256 + byte]; the alpha byte moves toward
    // itself, which the float arithmetic may still lower by one.
    for (int c = 0; c < 256; ++c)
        for (int v = 0; v < 256; ++v)
            mix[(size_t) (c * 256 + v)] = (juce::uint8) truncToByte ((float) c * amount + (float) v * keep);
}

void TwoColourTone::apply (juce::uint32* pixels, int count) const noexcept
{
    // Sixteen or eight at a time with the table's float sums worked out in lanes; the rest from the
    // tables, where the runs of one colour of a posterised picture take the result of the pixel
    // before.
    const int first = hasAvx512() ? tintAvx512<true> (tones, amount, keep, pixels, count)
                      : hasAvx2() ? tintAvx2<true> (tones, amount, keep, pixels, count)
                                  : 0;
    juce::uint32 last = 0, lastOut = 0;
    for (int i = first; i < count; ++i)
    {
        const juce::uint32 p = pixels[i];
        if (i > first && p == last)
        {
            pixels[i] = lastOut;
            continue;
        }
        const juce::uint32 tone = tones[byteOf (p, 1) + byteOf (p, 2) + byteOf (p, 3)] | (p & 0xffu);
        juce::uint32 out = 0;
        for (int k = 0; k < 4; ++k)
            out |= (juce::uint32) mix[(size_t) (byteOf (tone, k) * 256 + byteOf (p, k))] << (8 * k);
        pixels[i] = out;
        last = p;
        lastOut = out;
    }
}

void cutAlphaByFadedMask (juce::uint8* mask, juce::uint32* pixels, int count, float keep) noexcept
{
    if (hasAvx2())
    {
        const int done = hasAvx512() ? cutAlphaByFadedMaskAvx512 (mask, pixels, count, keep)
                                     : cutAlphaByFadedMaskAvx2 (mask, pixels, count, keep);
        mask += done;
        pixels += done;
        count -= done;
    }
    // truncToByte as in fadeAlpha; the quotient and the product as the one-pixel rule has them.
    const __m128 k = _mm_set1_ps (keep), lowest = _mm_setzero_ps(), highest = _mm_set1_ps (255.0f);
    const __m128i ff = _mm_set1_epi32 (0xff), zero = _mm_setzero_si128();
    inFours (count,
             [&] (int i, int n)
             {
                 juce::uint32 bytes = 0;
                 std::memcpy (&bytes, mask + i, (size_t) n);
                 const __m128i m = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) bytes), zero), zero);
                 const __m128 faded = _mm_min_ps (_mm_max_ps (_mm_mul_ps (_mm_cvtepi32_ps (m), k), lowest), highest);
                 const __m128i cut = _mm_sub_epi32 (ff, _mm_cvttps_epi32 (faded));
                 const __m128i p = loadSome (pixels + i, n);
                 const __m128 share = _mm_mul_ps (_mm_cvtepi32_ps (cut), _mm_set1_ps (oneIn255));
                 const __m128i a = _mm_cvttps_epi32 (_mm_mul_ps (share, _mm_cvtepi32_ps (_mm_and_si128 (p, ff))));
                 storeSome (pixels + i, _mm_or_si128 (_mm_andnot_si128 (ff, p), a), n);
                 const __m128i packed = _mm_packus_epi16 (_mm_packs_epi32 (cut, zero), zero);
                 bytes = (juce::uint32) _mm_cvtsi128_si32 (packed);
                 std::memcpy (mask + i, &bytes, (size_t) n);
             });
}

void multiplyAlphaByAlpha (juce::uint32* pixels, const juce::uint32* source, int count) noexcept
{
    if (hasAvx2())
    {
        const int done = hasAvx512() ? multiplyAlphaByAlphaAvx512 (pixels, source, count)
                                     : multiplyAlphaByAlphaAvx2 (pixels, source, count);
        pixels += done;
        source += done;
        count -= done;
    }
    const __m128i ff = _mm_set1_epi32 (0xff);
    const __m128 inverse = _mm_set1_ps (oneIn255);
    inFours (count,
             [&] (int i, int n)
             {
                 const __m128i p = loadSome (pixels + i, n);
                 const __m128 s = _mm_mul_ps (_mm_cvtepi32_ps (_mm_and_si128 (loadSome (source + i, n), ff)), inverse);
                 const __m128i a = _mm_cvttps_epi32 (_mm_mul_ps (s, _mm_cvtepi32_ps (_mm_and_si128 (p, ff))));
                 storeSome (pixels + i, _mm_or_si128 (_mm_andnot_si128 (ff, p), a), n);
             });
}

//==============================================================================
ColourThroughMask::ColourThroughMask (juce::uint32 colour) noexcept
    : alphaScale ((float) alphaOf (colour) / 255.0f)
{
    const float a = alphaScale;
    for (int m = 0; m < 256; ++m)
        colours[m] = (colour & 0xffffff00u) | (juce::uint32) (int) (a * (float) m);
}

void ColourThroughMask::apply (const juce::uint8* mask, juce::uint32* pixels, juce::uint32* scratch,
                               int count) const noexcept
{
    int i = hasAvx2() ? coloursThroughMaskAvx2 (mask, scratch, colours[0], alphaScale, count) : 0;
    for (; i < count; ++i)
        scratch[i] = colours[mask[i]];
    blendColoursOver (pixels, scratch, count);
}

//==============================================================================
LuminanceTint::LuminanceTint (juce::uint32 colour, float amountToUse) noexcept
    : amount (amountToUse)
    , keep (1.0f - amountToUse)
{
    const juce::uint32 black = 0x000000ffu, white = 0xffffffffu;
    // The tone depends only on r + g + b (0..765): worked out once per sum, not per pixel.
    for (int sum = 0; sum <= 765; ++sum)
    {
        const float l = (float) sum / 765.0f;
        juce::uint32 tone;
        float t;
        if (l <= 0.5f)
        {
            tone = black;
            t = 2.0f * l;
        }
        else
        {
            tone = white;
            t = (float) (1.0 - 2.0 * (double) (l - 0.5f));
        }
        lerpColour (tone, colour, t);
        tones[sum] = tone & 0xffffff00u;
    }
}

void LuminanceTint::apply (juce::uint32* pixels, int count) const noexcept
{
    // Each colour byte: truncToByte(float(tone) * amount + float(byte) * keep), four pixels at a
    // time in single precision (the same two products and one sum per byte); the clamp to 0..255
    // maps NaN to 0 as truncToByte does. Alpha is kept.
    const __m128 amountV = _mm_set1_ps (amount), keepV = _mm_set1_ps (keep);
    const __m128 lowest = _mm_setzero_ps(), highest = _mm_set1_ps (255.0f);
    const __m128i zero = _mm_setzero_si128(), alphaMask = _mm_set1_epi32 (0xff);
    auto mixLanes = [&] (__m128i tone, __m128i pixel)
    {
        const __m128 v =
            _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (tone), amountV), _mm_mul_ps (_mm_cvtepi32_ps (pixel), keepV));
        return _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (v, lowest), highest));
    };
    auto toneOf = [this] (juce::uint32 p) { return (int) tones[byteOf (p, 1) + byteOf (p, 2) + byteOf (p, 3)]; };
    auto mixFour = [&] (const juce::uint32* src, juce::uint32* dst)
    {
        const __m128i p = _mm_loadu_si128 ((const __m128i*) src);
        const __m128i t = _mm_setr_epi32 (toneOf (src[0]), toneOf (src[1]), toneOf (src[2]), toneOf (src[3]));
        const __m128i pLo = _mm_unpacklo_epi8 (p, zero), pHi = _mm_unpackhi_epi8 (p, zero);
        const __m128i tLo = _mm_unpacklo_epi8 (t, zero), tHi = _mm_unpackhi_epi8 (t, zero);
        const __m128i r0 = mixLanes (_mm_unpacklo_epi16 (tLo, zero), _mm_unpacklo_epi16 (pLo, zero));
        const __m128i r1 = mixLanes (_mm_unpackhi_epi16 (tLo, zero), _mm_unpackhi_epi16 (pLo, zero));
        const __m128i r2 = mixLanes (_mm_unpacklo_epi16 (tHi, zero), _mm_unpacklo_epi16 (pHi, zero));
        const __m128i r3 = mixLanes (_mm_unpackhi_epi16 (tHi, zero), _mm_unpackhi_epi16 (pHi, zero));
        const __m128i mixed = _mm_packus_epi16 (_mm_packs_epi32 (r0, r1), _mm_packs_epi32 (r2, r3));
        const __m128i out = _mm_or_si128 (_mm_andnot_si128 (alphaMask, mixed), _mm_and_si128 (p, alphaMask));
        _mm_storeu_si128 ((__m128i*) dst, out);
    };
    int x = hasAvx512() ? tintAvx512<false> (tones, amount, keep, pixels, count)
            : hasAvx2() ? tintAvx2<false> (tones, amount, keep, pixels, count)
                        : 0;
    for (; x + 4 <= count; x += 4)
        mixFour (pixels + x, pixels + x);
    if (x < count)
    {
        juce::uint32 rest[4] = { 0, 0, 0, 0 };
        const int n = count - x;
        std::memcpy (rest, pixels + x, (size_t) n * sizeof (juce::uint32));
        mixFour (rest, rest);
        std::memcpy (pixels + x, rest, (size_t) n * sizeof (juce::uint32));
    }
}

//==============================================================================
SoftLightThroughMask::SoftLightThroughMask (juce::uint32 colour)
{
    // The grey each mask value gives.
    juce::uint32 greys[256];
    for (int m = 0; m < 256; ++m)
    {
        juce::uint32 g = makeWord (255, 128, 128, 128);
        blendColourOver (g, (colour & 0xffffff00u) | (((juce::uint32) m * (colour & 0xffu)) >> 8));
        greys[m] = g;
    }
    // Three soft-light passes of a byte with a grey byte, as one table per grey byte in use.
    int tableOf[256];
    std::fill (std::begin (tableOf), std::end (tableOf), -1);
    int offsets[256][3];
    for (int m = 0; m < 256; ++m)
        for (int k = 1; k <= 3; ++k)
        {
            const int b = byteOf (greys[m], k);
            if (tableOf[b] < 0)
            {
                tableOf[b] = (int) passes.size();
                for (int v = 0; v < 256; ++v)
                    passes.push_back ((juce::uint8) softLight (softLight (softLight (v, b), b), b));
            }
            offsets[m][k - 1] = tableOf[b];
        }
    for (int m = 0; m < 256; ++m)
        for (int k = 0; k < 3; ++k)
            tables[m][k] = passes.data() + offsets[m][k];
}

void SoftLightThroughMask::apply (const juce::uint32* source, const juce::uint8* mask, juce::uint32* destination,
                                  int count) const noexcept
{
    // A word at a time (alpha in the low byte, red, green and blue above it): one load and one
    // store a pixel rather than three of each, the three table bytes put in place by shifts. Each
    // pixel is read whole before it is written, so destination may be source.
    for (int x = 0; x < count; ++x)
    {
        const juce::uint8* const* t = tables[mask[x]];
        const juce::uint32 p = source[x];
        destination[x] = (p & 0xffu) | ((juce::uint32) t[0][(p >> 8) & 0xffu] << 8) |
                         ((juce::uint32) t[1][(p >> 16) & 0xffu] << 16) | ((juce::uint32) t[2][p >> 24] << 24);
    }
}

void greysOf (const juce::uint32* colours, juce::uint8* greys, int count) noexcept
{
    for (int i = hasAvx2() ? greysOfAvx2 (colours, greys, count) : 0; i < count; ++i)
    {
        const juce::uint32 w = colours[i];
        greys[i] = (juce::uint8) ((((w >> 8) & 0xffu) + ((w >> 16) & 0xffu) + (w >> 24)) / 3);
    }
}

BlackThreshold::BlackThreshold (int low, int high) noexcept
{
    // 0 / 0 (high == low, v == 0) counts as no shadow.
    const float range = (float) (high - low);
    for (int v = 0; v < 256; ++v)
    {
        float x = 1.0f - (float) v / range;
        if (! (x > 0.0f))
            x = 0.0f;
        if (x > 1.0f)
            x = 1.0f;
        const float y = 1.0f - (1.0f - x) * (1.0f - x);
        shade[v] = y * 255.0f;
    }
}

void BlackThreshold::apply (juce::uint8* greys, int count, SxRandomFloats& draws) const noexcept
{
    // The draws a run at a time (fill steps the generator four lanes abreast).
    constexpr int run = 256;
    float r[run];
    for (int first = 0; first < count; first += run)
    {
        const int n = std::min (run, count - first);
        draws.fill (r, n);
        juce::uint8* g = greys + first;
        int i = 0;
        // Four at a time: a draw moves the shade by less than 1.5, so every value lies in
        // (-256, 512) and the truncation and clamp below are the conversion's truncation and the
        // packs' saturation. The same float operations in the same order give the same values.
        const __m128 half = _mm_set1_ps (0.5f), three = _mm_set1_ps (3.0f);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 shades = _mm_setr_ps (shade[g[i]], shade[g[i + 1]], shade[g[i + 2]], shade[g[i + 3]]);
            const __m128 value = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (r + i), half), three), shades);
            const __m128i t = _mm_cvttps_epi32 (value);
            const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (t, t), _mm_setzero_si128());
            const int four = _mm_cvtsi128_si32 (bytes);
            std::memcpy (g + i, &four, 4);
        }
        for (; i < n; ++i)
        {
            const float value = (r[i] - 0.5f) * 3.0f + shade[g[i]];
            // Truncation toward zero, then the clamp: -0.9 becomes 0, never -1.
            const int t = value > -256.0f && value < 512.0f ? (int) value : (value < 0.0f ? -1 : 256);
            g[i] = (juce::uint8) sxpixel::clampByte (t);
        }
    }
}
} // namespace sxrows
