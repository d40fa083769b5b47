/*
 * Lays bilinear samples of a source picture over destination rows, in a plain form and in SSE2,
 * AVX2 and AVX-512 forms that are to give the same bytes. drawBilinear picks the form once and
 * splits the rows into bands, drawTiles cuts each band into tiles, and a row function handles one
 * tile row at a time. plainPixel is the reference rule, and the wide forms return to it for groups
 * they cannot sample whole, so a change to its arithmetic, rounding or order of operations has to
 * be repeated in every form. The only state that outlives a call and can change is the atomic cap
 * on the level, which any thread may set.
 */
#include "tools/geometry/SxTransformRows.h"
#include "imagecore/pixels/SxBilinear.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <emmintrin.h>
#include <immintrin.h>

namespace sxtransformrows
{
namespace
{
// A cap for the whole process, held as an int so that it can be compared by order. It starts at
// the highest level, which leaves the choice to the processor.
std::atomic<int> highestAllowedLevel { (int) Level::avx512 };

// NaN, which the mapping's divisions can produce, compares false and is outside. The vector forms
// use ordered comparisons to get the same answer.
bool insideUnitSquare (float u, float v) noexcept
{
    return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
}

// The opacity step and the over step of one sampled colour.
inline void laySampleOver (juce::uint32& pixel, juce::uint32 colour, float opacity) noexcept
{
    // The cast truncates, as the vector forms do: alpha 255 at opacity 0.3 gives 76.5 and so 76.
    // Rounding here would make edge pixels differ from their neighbours.
    if (opacity != 1.0f)
        colour = (colour & 0xffffff00u) | (juce::uint32) (int) ((float) sxpixel::alphaOf (colour) * opacity);
    blendColourOver (pixel, colour);
}

// The per-pixel rule: what every form gives for pixel x of row y.
template <bool isRectangle>
inline void plainPixel (const ImageRows& rows, int x, int y, juce::uint32* row) noexcept
{
    // The whole-number position of the pixel is mapped, with no half-pixel shift; the vector forms
    // start from the same value.
    float u = (float) x, v = (float) y;
    rows.frame.toUnit<isRectangle> (u, v);
    if (! insideUnitSquare (u, v))
        return;
    const SxImageRgbaBytes& source = *rows.source;
    // These can exceed the last column or row, for example 99.5 at a width of 100, and
    // sampleClamped deals with that. The wide forms apply the same limit themselves.
    const float sx = u * (float) source.width, sy = v * (float) source.height;
    laySampleOver (row[x], sxbilinear::sampleClamped (source, sx, sy), rows.opacity);
}

template <bool isRectangle>
void rowPlain (const ImageRows& rows, int xBegin, int xEnd, int y, juce::uint32* row) noexcept
{
    for (int x = xBegin; x < xEnd; ++x)
        plainPixel<isRectangle> (rows, x, y, row);
}

// Pixels first .. first + count - 1 of the row by the per-pixel rule, those of `lanes` only.
void lanesPlain (const ImageRows& rows, int first, int count, int lanes, int y, juce::uint32* row) noexcept
{
    // Each pixel is mapped again from its position instead of reusing the vector's coordinates.
    // Bit i of lanes stands for pixel first + i: first = 40 with lanes 0b110 draws pixels 41 and
    // 42.
    const bool isRectangle = rows.frame.rectangular();
    for (int i = 0; i < count; ++i)
        if ((lanes >> i) & 1)
        {
            if (isRectangle)
                plainPixel<true> (rows, first + i, y, row);
            else
                plainPixel<false> (rows, first + i, y, row);
        }
}

// SSE2: the mapping and the inside test four pixels at a time; the samples one by one.
void rowSse2 (const ImageRows& rows, int xBegin, int xEnd, int y, juce::uint32* row) noexcept
{
    const FrameMapping& f = rows.frame;
    const SxImageRgbaBytes& source = *rows.source;
    // The terms that depend on the row alone are worked out once, and the loop then varies only
    // dx.
    const float dy = (float) y - f.originY;
    const __m128 originX = _mm_set1_ps (f.originX), unitX = _mm_set1_ps (f.unitX), unitY = _mm_set1_ps (f.unitY);
    const __m128 unitXdy = _mm_set1_ps (f.unitX * dy), unitYdy = _mm_set1_ps (f.unitY * dy);
    const __m128 inverseLength = _mm_set1_ps (f.inverseLength), k1 = _mm_set1_ps (f.k1), k2 = _mm_set1_ps (f.k2),
                 k3 = _mm_set1_ps (f.k3), k4 = _mm_set1_ps (f.k4);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
    const __m128 sw = _mm_set1_ps ((float) source.width), sh = _mm_set1_ps ((float) source.height);
    const __m128i steps = _mm_setr_epi32 (0, 1, 2, 3);
    const bool isRectangle = f.rectangular();
    // The aligned stores below need this 16-byte alignment and would fault without it.
    alignas (16) float sx[4], sy[4];
    for (int x = xBegin; x < xEnd; x += 4)
    {
        // The last group may be short: with xBegin = 0 and xEnd = 10 the step at x = 8 has count
        // 2. All four lanes are still computed, and the mask below drops the surplus.
        const int count = std::min (4, xEnd - x);
        const __m128 dx = _mm_sub_ps (_mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (x), steps)), originX);
        // The offset from the origin is split into a part across the unit vector, scaled by k4,
        // and a part along it, scaled by inverseLength, with k1 adding a share of v to u. With the
        // unit vector (1, 0), k1 = 0, inverseLength = 0.02 and dx = 25, u is 0.5. Float sums
        // depend on their order, so regrouping the terms could change bytes.
        const __m128 vRaw = _mm_mul_ps (_mm_sub_ps (unitXdy, _mm_mul_ps (unitY, dx)), k4);
        const __m128 uRaw = _mm_add_ps (_mm_mul_ps (k1, vRaw),
                                        _mm_mul_ps (_mm_add_ps (_mm_mul_ps (unitX, dx), unitYdy), inverseLength));
        __m128 u = uRaw, v = vRaw;
        if (! isRectangle)
        {
            // Both divisions take the raw values. Feeding the new u into the division for v would
            // give another mapping. A zero divisor yields infinity or NaN, which the inside test
            // rejects.
            u = _mm_div_ps (uRaw, _mm_add_ps (_mm_mul_ps (vRaw, k2), one));
            v = _mm_div_ps (vRaw, _mm_add_ps (_mm_mul_ps (uRaw, k3), one));
        }
        const __m128 inside = _mm_and_ps (_mm_and_ps (_mm_cmpge_ps (u, zero), _mm_cmplt_ps (u, one)),
                                          _mm_and_ps (_mm_cmpge_ps (v, zero), _mm_cmplt_ps (v, one)));
        // For count 2 the mask is 0b0011, so lanes past xEnd never reach the destination.
        const int lanes = _mm_movemask_ps (inside) & ((1 << count) - 1);
        if (lanes == 0)
            continue;
        // Lanes outside the picture hold meaningless positions here; the loop reads only those
        // whose bit is set.
        _mm_store_ps (sx, _mm_mul_ps (u, sw));
        _mm_store_ps (sy, _mm_mul_ps (v, sh));
        for (int i = 0; i < count; ++i)
            if ((lanes >> i) & 1)
                laySampleOver (row[x + i], sxbilinear::sampleClamped (source, sx[i], sy[i]), rows.opacity);
    }
}

// AVX2: eight pixels at a time through mapping, inside test and sample, one channel of the eight
// per vector, as the image core's sample computes each channel.
template <int k>
__attribute__ ((target ("avx2"))) inline __m256 channelLanesAvx2 (__m256i words) noexcept
{
    // Channel k is byte k of the word, counted from the low end, so k = 0 is the alpha.
    if (k == 0)
        return _mm256_cvtepi32_ps (_mm256_and_si256 (words, _mm256_set1_epi32 (0xff)));
    // The logical shift leaves only the top byte, so no mask is needed.
    if (k == 3)
        return _mm256_cvtepi32_ps (_mm256_srli_epi32 (words, 24));
    // A shuffle index with its high bit set writes a zero byte, which clears the upper three bytes
    // of each word.
    const char z = (char) 0x80;
    // The shuffle works within each 128-bit half, so the second half repeats the indices 0 to 15
    // instead of going on to 31. With k = 1 the word 0x11223344 becomes 0x33.
    const __m256i byteK = _mm256_setr_epi8 (k, z, z, z, k + 4, z, z, z, k + 8, z, z, z, k + 12, z, z, z, //
                                            k, z, z, z, k + 4, z, z, z, k + 8, z, z, z, k + 12, z, z, z);
    return _mm256_cvtepi32_ps (_mm256_shuffle_epi8 (words, byteK));
}

// The pixel at each of two offsets with its right neighbour: four words.
__attribute__ ((target ("avx2"))) inline __m128i twoPairs (const juce::uint32* pixels, int a, int b) noexcept
{
    // Each load reads 8 bytes, the pixel and the word after it, so the offset plus 1 has to lie in
    // the buffer too. The result is a, a + 1, b, b + 1.
    return _mm_unpacklo_epi64 (_mm_loadl_epi64 ((const __m128i*) (pixels + a)),
                               _mm_loadl_epi64 ((const __m128i*) (pixels + b)));
}

// The pixels at eight offsets (first) and their right neighbours (second), in pixel order. Plain
// loads rather than gathers: the samples of a turned picture miss the cache often, and gathers
// wait for their misses one after the other.
__attribute__ ((target ("avx2"))) inline void loadPairsAvx2 (const juce::uint32* pixels, __m256i offsets,
                                                             __m256i& first, __m256i& second) noexcept
{
    alignas (32) int o[8];
    _mm256_store_si256 ((__m256i*) o, offsets);
    // Pixels 0, 1, 4, 5 in a and 2, 3, 6, 7 in b, so that the even and odd words of both (per
    // 128-bit half) are the pixels in order.
    const __m256 a =
        _mm256_castsi256_ps (_mm256_setr_m128i (twoPairs (pixels, o[0], o[1]), twoPairs (pixels, o[4], o[5])));
    const __m256 b =
        _mm256_castsi256_ps (_mm256_setr_m128i (twoPairs (pixels, o[2], o[3]), twoPairs (pixels, o[6], o[7])));
    // Per half, this takes words 0 and 2 of a and then of b: from pixel 0, right 0, pixel 1, right
    // 1 and the same for 2 and 3 it makes pixels 0, 1, 2, 3. The next line takes words 1 and 3,
    // the right neighbours.
    first = _mm256_castps_si256 (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
    second = _mm256_castps_si256 (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
}

template <int k>
__attribute__ ((target ("avx2"))) inline __m256i sampleChannelAvx2 (__m256i p00, __m256i p01, __m256i p10, __m256i p11,
                                                                    __m256 kx, __m256 fx, __m256 ky, __m256 fy) noexcept
{
    // The horizontal mix is cut to whole numbers before the vertical one, and that step shows in
    // the result. With 10 and 13 above, 20 and 21 below and both fractions 0.5, the rows give 11
    // and 20 and the sample 15; without the first cut it would be 16.
    const __m256 top = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (
        _mm256_add_ps (_mm256_mul_ps (channelLanesAvx2<k> (p00), kx), _mm256_mul_ps (channelLanesAvx2<k> (p01), fx))));
    const __m256 bottom = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (
        _mm256_add_ps (_mm256_mul_ps (channelLanesAvx2<k> (p10), kx), _mm256_mul_ps (channelLanesAvx2<k> (p11), fx))));
    // A convex mix of two values in 0 .. 255 stays below 256, so the image core's saturating
    // packs never act.
    const __m256i mixed = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (top, ky), _mm256_mul_ps (bottom, fy)));
    // The value fits in 8 bits, so after the shift the four channels occupy separate bytes and can
    // simply be ORed together.
    return _mm256_slli_epi32 (mixed, 8 * k);
}

// The vector sample is used only when all eight pixels are inside and none falls in the last
// source column; other groups go to lanesPlain. It may be called only on a processor with AVX2,
// which currentLevel checks before giving that level.
__attribute__ ((target ("avx2"))) void rowAvx2 (const ImageRows& rows, int xBegin, int xEnd, int y,
                                                juce::uint32* row) noexcept
{
    const FrameMapping& f = rows.frame;
    const SxImageRgbaBytes& source = *rows.source;
    const float dy = (float) y - f.originY;
    const __m256 originX = _mm256_set1_ps (f.originX), unitX = _mm256_set1_ps (f.unitX),
                 unitY = _mm256_set1_ps (f.unitY);
    const __m256 unitXdy = _mm256_set1_ps (f.unitX * dy), unitYdy = _mm256_set1_ps (f.unitY * dy);
    const __m256 inverseLength = _mm256_set1_ps (f.inverseLength), k1 = _mm256_set1_ps (f.k1),
                 k2 = _mm256_set1_ps (f.k2), k3 = _mm256_set1_ps (f.k3), k4 = _mm256_set1_ps (f.k4);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f);
    const __m256 sw = _mm256_set1_ps ((float) source.width), sh = _mm256_set1_ps ((float) source.height);
    const __m256 lastX = _mm256_set1_ps ((float) (source.width - 1)),
                 lastY = _mm256_set1_ps ((float) (source.height - 1));
    const __m256i width = _mm256_set1_epi32 (source.width), lastColumn = _mm256_set1_epi32 (source.width - 1),
                  lastRow = _mm256_set1_epi32 (source.height - 1), oneStep = _mm256_set1_epi32 (1);
    const __m256i alphaBits = _mm256_set1_epi32 (0xff), colourBits = _mm256_set1_epi32 ((int) 0xffffff00u);
    const __m256i steps = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 opacity = _mm256_set1_ps (rows.opacity);
    const bool faded = rows.opacity != 1.0f;
    const bool isRectangle = f.rectangular();
    // The offsets are y * width + x, so the source rows have to follow each other without padding.
    const juce::uint32* pixels = source.pixels;
    alignas (32) juce::uint32 colours[8];
    for (int x = xBegin; x < xEnd; x += 8)
    {
        const int count = std::min (8, xEnd - x);
        const __m256 dx = _mm256_sub_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (x), steps)), originX);
        const __m256 vRaw = _mm256_mul_ps (_mm256_sub_ps (unitXdy, _mm256_mul_ps (unitY, dx)), k4);
        const __m256 uRaw =
            _mm256_add_ps (_mm256_mul_ps (k1, vRaw),
                           _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (unitX, dx), unitYdy), inverseLength));
        __m256 u = uRaw, v = vRaw;
        if (! isRectangle)
        {
            u = _mm256_div_ps (uRaw, _mm256_add_ps (_mm256_mul_ps (vRaw, k2), one));
            v = _mm256_div_ps (vRaw, _mm256_add_ps (_mm256_mul_ps (uRaw, k3), one));
        }
        const __m256 inside =
            _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (u, zero, _CMP_GE_OQ), _mm256_cmp_ps (u, one, _CMP_LT_OQ)),
                           _mm256_and_ps (_mm256_cmp_ps (v, zero, _CMP_GE_OQ), _mm256_cmp_ps (v, one, _CMP_LT_OQ)));
        const int lanes = _mm256_movemask_ps (inside) & ((1 << count) - 1);
        if (lanes == 0)
            continue;
        if (lanes != 0xff)
        {
            // The edge of the picture, or the last pixels of the row.
            lanesPlain (rows, x, count, lanes, y, row);
            continue;
        }
        // Inside, u and v are at least 0 (or -0), so only the upper clamp of the sample can act.
        const __m256 sx = _mm256_min_ps (_mm256_mul_ps (u, sw), lastX);
        // Below the last row's start this cuts sy to a whole number: at a height of 50, 49.6
        // becomes 49, leaving no fraction for the vertical mix.
        const __m256 sy = _mm256_min_ps (_mm256_mul_ps (v, sh), lastY);
        const __m256i x0 = _mm256_cvttps_epi32 (sx), y0 = _mm256_cvttps_epi32 (sy);
        // The sample's right neighbour is read as the next word; in the last column (where the
        // sample takes that column twice) that word is not the pixel's.
        if (_mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (x0, lastColumn))) != 0)
        {
            lanesPlain (rows, x, count, lanes, y, row);
            continue;
        }
        // In the last row y1 equals y0, so the lower pair is loaded from the picture and not from
        // beyond it. Its weight is 0 there, because sy was limited to that row.
        const __m256i y1 = _mm256_min_epi32 (_mm256_add_epi32 (y0, oneStep), lastRow);
        // The fractions are the weights of the right and lower neighbours: sx = 7.25 gives x0 = 7,
        // fx = 0.25 and kx = 0.75.
        const __m256 fx = _mm256_sub_ps (sx, _mm256_cvtepi32_ps (x0)), fy = _mm256_sub_ps (sy, _mm256_cvtepi32_ps (y0));
        const __m256 kx = _mm256_sub_ps (one, fx), ky = _mm256_sub_ps (one, fy);
        // Row starts as 32-bit pixel offsets: row 3 at a width of 100 starts at 300. drawBilinear
        // keeps sources with more than INT_MAX pixels away from this form, so the product fits.
        const __m256i top = _mm256_mullo_epi32 (y0, width), bottom = _mm256_mullo_epi32 (y1, width);
        __m256i p00, p01, p10, p11;
        loadPairsAvx2 (pixels, _mm256_add_epi32 (top, x0), p00, p01);
        loadPairsAvx2 (pixels, _mm256_add_epi32 (bottom, x0), p10, p11);
        __m256i colour = _mm256_or_si256 (_mm256_or_si256 (sampleChannelAvx2<0> (p00, p01, p10, p11, kx, fx, ky, fy),
                                                           sampleChannelAvx2<1> (p00, p01, p10, p11, kx, fx, ky, fy)),
                                          _mm256_or_si256 (sampleChannelAvx2<2> (p00, p01, p10, p11, kx, fx, ky, fy),
                                                           sampleChannelAvx2<3> (p00, p01, p10, p11, kx, fx, ky, fy)));
        if (faded)
        {
            // The same truncating step as in laySampleOver, done after sampling, so that the
            // opacity scales the finished alpha and leaves the colour bytes as they are.
            const __m256i alpha = _mm256_cvttps_epi32 (
                _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_and_si256 (colour, alphaBits)), opacity));
            colour = _mm256_or_si256 (_mm256_and_si256 (colour, colourBits), alpha);
        }
        // Eight opaque colours hide what lies below, so they are stored without reading the
        // destination. The test comes after the fade, which can make an opaque sample translucent.
        const __m256i opaque = _mm256_cmpeq_epi32 (_mm256_and_si256 (colour, alphaBits), alphaBits);
        if (_mm256_movemask_ps (_mm256_castsi256_ps (opaque)) == 0xff)
        {
            // An unaligned store, as row + x may start at any pixel.
            _mm256_storeu_si256 ((__m256i*) (row + x), colour);
            continue;
        }
        _mm256_store_si256 ((__m256i*) colours, colour);
        sxrows::blendColoursOver (row + x, colours, 8);
    }
}

// AVX-512 (foundation and byte-and-word): the AVX2 form on sixteen pixels a step.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // GCC 12 and its own AVX-512 intrinsics
#define TW_TRANSFORM_ROWS_AVX512 __attribute__ ((target ("avx2,avx512f,avx512bw")))
template <int k>
TW_TRANSFORM_ROWS_AVX512 inline __m512 channelLanesAvx512 (__m512i words) noexcept
{
    if (k == 0)
        return _mm512_cvtepi32_ps (_mm512_and_si512 (words, _mm512_set1_epi32 (0xff)));
    if (k == 3)
        return _mm512_cvtepi32_ps (_mm512_srli_epi32 (words, 24));
    // Shift and mask take the place of the AVX2 byte shuffle, with the same result: for k = 2,
    // 0x11223344 shifts to 0x1122 and the mask leaves 0x22.
    return _mm512_cvtepi32_ps (_mm512_and_si512 (_mm512_srli_epi32 (words, 8 * k), _mm512_set1_epi32 (0xff)));
}

// Like the AVX2 form, this reads the word after each offset, so the caller first has to rule out
// the last column.
TW_TRANSFORM_ROWS_AVX512 inline void loadPairsAvx512 (const juce::uint32* pixels, __m512i offsets, __m512i& first,
                                                      __m512i& second) noexcept
{
    alignas (64) int o[16];
    _mm512_store_si512 ((void*) o, offsets);
    // As in the AVX2 form, per 128-bit quarter: pixels 4q, 4q + 1 in a and 4q + 2, 4q + 3 in b.
    __m512i a = _mm512_castsi128_si512 (twoPairs (pixels, o[0], o[1]));
    // The last argument is the quarter to fill: pixels 4 and 5 go to quarter 1 of a, and 6 and 7
    // to quarter 1 of b.
    a = _mm512_inserti32x4 (a, twoPairs (pixels, o[4], o[5]), 1);
    a = _mm512_inserti32x4 (a, twoPairs (pixels, o[8], o[9]), 2);
    a = _mm512_inserti32x4 (a, twoPairs (pixels, o[12], o[13]), 3);
    __m512i b = _mm512_castsi128_si512 (twoPairs (pixels, o[2], o[3]));
    b = _mm512_inserti32x4 (b, twoPairs (pixels, o[6], o[7]), 1);
    b = _mm512_inserti32x4 (b, twoPairs (pixels, o[10], o[11]), 2);
    b = _mm512_inserti32x4 (b, twoPairs (pixels, o[14], o[15]), 3);
    const __m512 af = _mm512_castsi512_ps (a), bf = _mm512_castsi512_ps (b);
    // The shuffle stays within the quarters, so quarter q ends up with pixels 4q to 4q + 3, and
    // the whole vector is in pixel order.
    first = _mm512_castps_si512 (_mm512_shuffle_ps (af, bf, _MM_SHUFFLE (2, 0, 2, 0)));
    second = _mm512_castps_si512 (_mm512_shuffle_ps (af, bf, _MM_SHUFFLE (3, 1, 3, 1)));
}

template <int k>
TW_TRANSFORM_ROWS_AVX512 inline __m512i sampleChannelAvx512 (__m512i p00, __m512i p01, __m512i p10, __m512i p11,
                                                             __m512 kx, __m512 fx, __m512 ky, __m512 fy) noexcept
{
    // Both truncations match sampleChannelAvx2. Merging them into one float expression would
    // change some results by 1.
    const __m512 top = _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (_mm512_add_ps (
        _mm512_mul_ps (channelLanesAvx512<k> (p00), kx), _mm512_mul_ps (channelLanesAvx512<k> (p01), fx))));
    const __m512 bottom = _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (_mm512_add_ps (
        _mm512_mul_ps (channelLanesAvx512<k> (p10), kx), _mm512_mul_ps (channelLanesAvx512<k> (p11), fx))));
    const __m512i mixed = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (top, ky), _mm512_mul_ps (bottom, fy)));
    return _mm512_slli_epi32 (mixed, 8 * k);
}

// Follows rowAvx2 step by step, so a change in one belongs in the other. It needs a processor with
// the instruction sets named in its target attribute; drawTiles calls it only for the level that
// stands for them.
TW_TRANSFORM_ROWS_AVX512 void rowAvx512 (const ImageRows& rows, int xBegin, int xEnd, int y, juce::uint32* row) noexcept
{
    const FrameMapping& f = rows.frame;
    const SxImageRgbaBytes& source = *rows.source;
    const float dy = (float) y - f.originY;
    const __m512 originX = _mm512_set1_ps (f.originX), unitX = _mm512_set1_ps (f.unitX),
                 unitY = _mm512_set1_ps (f.unitY);
    const __m512 unitXdy = _mm512_set1_ps (f.unitX * dy), unitYdy = _mm512_set1_ps (f.unitY * dy);
    const __m512 inverseLength = _mm512_set1_ps (f.inverseLength), k1 = _mm512_set1_ps (f.k1),
                 k2 = _mm512_set1_ps (f.k2), k3 = _mm512_set1_ps (f.k3), k4 = _mm512_set1_ps (f.k4);
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps (1.0f);
    const __m512 sw = _mm512_set1_ps ((float) source.width), sh = _mm512_set1_ps ((float) source.height);
    const __m512 lastX = _mm512_set1_ps ((float) (source.width - 1)),
                 lastY = _mm512_set1_ps ((float) (source.height - 1));
    const __m512i width = _mm512_set1_epi32 (source.width), lastColumn = _mm512_set1_epi32 (source.width - 1),
                  lastRow = _mm512_set1_epi32 (source.height - 1), oneStep = _mm512_set1_epi32 (1);
    const __m512i alphaBits = _mm512_set1_epi32 (0xff), colourBits = _mm512_set1_epi32 ((int) 0xffffff00u);
    const __m512i steps = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 opacity = _mm512_set1_ps (rows.opacity);
    const bool faded = rows.opacity != 1.0f;
    const bool isRectangle = f.rectangular();
    const juce::uint32* pixels = source.pixels;
    alignas (64) juce::uint32 colours[16];
    for (int x = xBegin; x < xEnd; x += 16)
    {
        const int count = std::min (16, xEnd - x);
        const __m512 dx = _mm512_sub_ps (_mm512_cvtepi32_ps (_mm512_add_epi32 (_mm512_set1_epi32 (x), steps)), originX);
        const __m512 vRaw = _mm512_mul_ps (_mm512_sub_ps (unitXdy, _mm512_mul_ps (unitY, dx)), k4);
        const __m512 uRaw =
            _mm512_add_ps (_mm512_mul_ps (k1, vRaw),
                           _mm512_mul_ps (_mm512_add_ps (_mm512_mul_ps (unitX, dx), unitYdy), inverseLength));
        __m512 u = uRaw, v = vRaw;
        if (! isRectangle)
        {
            u = _mm512_div_ps (uRaw, _mm512_add_ps (_mm512_mul_ps (vRaw, k2), one));
            v = _mm512_div_ps (vRaw, _mm512_add_ps (_mm512_mul_ps (uRaw, k3), one));
        }
        // The ordered comparisons return bit masks directly, and a lane with NaN gets 0 in each of
        // them.
        const __mmask16 inside = _mm512_cmp_ps_mask (u, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask (u, one, _CMP_LT_OQ) &
                                 _mm512_cmp_ps_mask (v, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask (v, one, _CMP_LT_OQ);
        // With 5 pixels left the mask is 0x1f. For a full group it is 0xffff, which still fits the
        // int shift.
        const int lanes = (int) inside & ((1 << count) - 1);
        if (lanes == 0)
            continue;
        // A single pixel outside sends the whole group of sixteen through the per-pixel rule.
        if (lanes != 0xffff)
        {
            lanesPlain (rows, x, count, lanes, y, row);
            continue;
        }
        const __m512 sx = _mm512_min_ps (_mm512_mul_ps (u, sw), lastX);
        const __m512 sy = _mm512_min_ps (_mm512_mul_ps (v, sh), lastY);
        const __m512i x0 = _mm512_cvttps_epi32 (sx), y0 = _mm512_cvttps_epi32 (sy);
        // One lane in the last column is enough to leave the vector path, because the pair load
        // would take the word after that column as its neighbour.
        if (_mm512_cmpeq_epi32_mask (x0, lastColumn) != 0)
        {
            lanesPlain (rows, x, count, lanes, y, row);
            continue;
        }
        // Keeps the lower row inside the picture, as in rowAvx2.
        const __m512i y1 = _mm512_min_epi32 (_mm512_add_epi32 (y0, oneStep), lastRow);
        const __m512 fx = _mm512_sub_ps (sx, _mm512_cvtepi32_ps (x0)), fy = _mm512_sub_ps (sy, _mm512_cvtepi32_ps (y0));
        const __m512 kx = _mm512_sub_ps (one, fx), ky = _mm512_sub_ps (one, fy);
        const __m512i top = _mm512_mullo_epi32 (y0, width), bottom = _mm512_mullo_epi32 (y1, width);
        __m512i p00, p01, p10, p11;
        loadPairsAvx512 (pixels, _mm512_add_epi32 (top, x0), p00, p01);
        loadPairsAvx512 (pixels, _mm512_add_epi32 (bottom, x0), p10, p11);
        __m512i colour =
            _mm512_or_si512 (_mm512_or_si512 (sampleChannelAvx512<0> (p00, p01, p10, p11, kx, fx, ky, fy),
                                              sampleChannelAvx512<1> (p00, p01, p10, p11, kx, fx, ky, fy)),
                             _mm512_or_si512 (sampleChannelAvx512<2> (p00, p01, p10, p11, kx, fx, ky, fy),
                                              sampleChannelAvx512<3> (p00, p01, p10, p11, kx, fx, ky, fy)));
        if (faded)
        {
            const __m512i alpha = _mm512_cvttps_epi32 (
                _mm512_mul_ps (_mm512_cvtepi32_ps (_mm512_and_si512 (colour, alphaBits)), opacity));
            colour = _mm512_or_si512 (_mm512_and_si512 (colour, colourBits), alpha);
        }
        // The direct store needs all sixteen alphas at 255; one translucent pixel sends the group
        // to the blend below.
        if (_mm512_cmpeq_epi32_mask (_mm512_and_si512 (colour, alphaBits), alphaBits) == 0xffff)
        {
            _mm512_storeu_si512 ((void*) (row + x), colour);
            continue;
        }
        // The blend takes its colours from memory, so they pass through the 64-byte aligned buffer
        // that this store requires.
        _mm512_store_si512 ((void*) colours, colour);
        sxrows::blendColoursOver (row + x, colours, 16);
    }
}
#undef TW_TRANSFORM_ROWS_AVX512
#pragma GCC diagnostic pop

bool processorHasAvx2() noexcept
{
    // The static is set on the first call, and its initialisation is thread-safe; later calls only
    // read it.
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}

bool processorHasAvx512() noexcept
{
    // Both sets have to be present, as rowAvx512 is compiled for both. AVX2 is in its target list
    // too and is checked by currentLevel.
    static const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw");
    return available;
}
// Rows yBegin .. yEnd - 1 in tiles of 64 x 64 pixels, by the given form.
void drawTiles (const ImageRows& rows, Level level, int xBegin, int xEnd, int yBegin, int yEnd) noexcept
{
    // Neighbouring rows of a tile read source pixels close to each other even when the picture is
    // turned, which helps the cache. A range of 150 pixels is cut into 64, 64 and 22. As 64 is a
    // multiple of 4, 8 and 16, only the last tile of a row can end in a short group.
    constexpr int tileSize = 64;
    const bool isRectangle = rows.frame.rectangular();
    for (int top = yBegin; top < yEnd; top += tileSize)
    {
        const int bottom = std::min (yEnd, top + tileSize);
        for (int left = xBegin; left < xEnd; left += tileSize)
        {
            const int right = std::min (xEnd, left + tileSize);
            for (int y = top; y < bottom; ++y)
            {
                // Points to the start of the row, not of the tile; the row functions index it with
                // the full x.
                juce::uint32* row = rows.destination->getLinePointer (y);
                if (level == Level::avx512)
                    rowAvx512 (rows, left, right, y, row);
                else if (level == Level::avx2)
                    rowAvx2 (rows, left, right, y, row);
                else if (level == Level::sse2)
                    rowSse2 (rows, left, right, y, row);
                else if (isRectangle)
                    rowPlain<true> (rows, left, right, y, row);
                else
                    rowPlain<false> (rows, left, right, y, row);
            }
        }
    }
}
} // namespace

// Can only lower the level, since currentLevel still asks the processor. It acts on draws that
// start later, as a running one keeps the level it read. Relaxed order is enough because no other
// data is published through this value.
void limitInstructionSets (Level highest) noexcept
{
    highestAllowedLevel.store ((int) highest, std::memory_order_relaxed);
}

// Takes the highest level that both the cap and the processor permit: with the cap at avx512 on a
// processor that has only AVX2, the result is avx2. The comparisons rely on the enum rising from
// plain to avx512.
Level currentLevel() noexcept
{
    const int allowed = highestAllowedLevel.load (std::memory_order_relaxed);
    if (allowed >= (int) Level::avx512 && processorHasAvx512() && processorHasAvx2())
        return Level::avx512;
    if (allowed >= (int) Level::avx2 && processorHasAvx2())
        return Level::avx2;
    return allowed >= (int) Level::sse2 ? Level::sse2 : Level::plain;
}

// Takes half-open ranges and does not clip them, so the caller must keep them inside the
// destination and pass a source that is not empty. The pictures are only pointed to by rows and
// have to live until the call returns.
void drawBilinear (const ImageRows& rows, int xBegin, int xEnd, int yBegin, int yEnd)
{
    if (xEnd <= xBegin || yEnd <= yBegin)
        return;
    // Read once before the split, so that all bands use the same form even if the cap changes
    // meanwhile. A source of 65536 by 32768 has 2147483648 pixels, one more than INT_MAX, and so
    // drops to SSE2.
    Level level = currentLevel();
    // The vector forms offset the source's pixels in 32 bits.
    if (level >= Level::avx2 && (juce::int64) rows.source->width * rows.source->height > INT_MAX)
        level = Level::sse2;
    // Every pixel is its own, so bands of rows may go to other threads without changing a byte.
    sxparallel::forRowBands (yEnd - yBegin, xEnd - xBegin,
                             [&] (int firstRow, int endRow)
                             { drawTiles (rows, level, xBegin, xEnd, yBegin + firstRow, yBegin + endRow); });
}
} // namespace sxtransformrows
