#include "geometry/shading/PerspectiveWarp.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxBilinear.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

void warpByHeightAround (float& x, float& y, const float centre[2], const FloatPlane& heights, float amount) noexcept
{
    const int W = heights.width, H = heights.height;
    if (heights.data == nullptr || W <= 0 || H <= 0)
        return;
    const int px = juce::jlimit (0, W - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, x));
    const int py = juce::jlimit (0, H - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, y));
    const float h = heights.getLinePointer (py)[px];
    const auto keepInside = [] (float v, int size)
    { return v < 0.0f ? 0.0f : (v >= (float) size ? (float) (size - 1) : v); };
    x = keepInside (x - (x - centre[0]) / ((float) W * 0.5f) * h * 2.75f * amount, W);
    y = keepInside (y - (y - centre[1]) / ((float) H * 0.5f) * h * 2.75f * amount, H);
}

namespace
{
float clampInto (float v, int size) noexcept
{
    return v < 0.0f ? 0.0f : std::min (v, (float) (size - 1));
}
} // namespace

void warpByMaterial (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const SxImageRgbaBytes copy (image);
    const float amount = material.imageScale * material.bumpWarp;
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint32* line = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            float u = (float) x, v = (float) y;
            warpByHeight (u, v, heights, amount);
            line[x] = copy.sample (clampInto (u, image.width), clampInto (v, image.height), 1);
        }
    }
}

namespace
{
// The rows of the original picture that a warp samples: row r starts at base + (r & mask) * width.
// A whole copy holds every row (mask all ones); a ring holds the few rows around the one being
// written, so a warp in place needs no full-size copy.
struct SourceRows
{
    const juce::uint32* base;
    int mask;
    size_t readable; // pixels from base on that may be read
};

// What perspectiveRows works out once for a band: the plane column each image column reads and
// (x - centre) / (plane width / 2), each the same float warpByHeightAround computes.
struct WarpBand
{
    int W, H, PW, PH, left, right;
    float amount;
    std::vector<int> planeColumn;
    std::vector<float> towardsX;
};

WarpBand warpBandOf (int W, int H, const FloatPlane& heights, const SxMaterial& material, const SxPoint& centre,
                     int left, int right)
{
    WarpBand b {
        W, H, heights.width, heights.height, left, right, material.bumpWarp * (float) std::max (W, H) / 1024.0f, {}, {}
    };
    b.planeColumn.resize ((size_t) (right - left + 1));
    b.towardsX.resize ((size_t) (right - left + 1));
    for (int x = left; x <= right; ++x)
    {
        b.planeColumn[(size_t) (x - left)] = juce::jlimit (0, b.PW - 1, x);
        b.towardsX[(size_t) (x - left)] = ((float) x - centre.x) / ((float) b.PW * 0.5f);
    }
    return b;
}

// The sampling position of one pixel: warpByHeightAround's move, kept inside the plane, then inside
// the picture the way sampleClamped keeps it (a NaN goes to 0).
inline void warpedPosition (const WarpBand& b, int x, int y, float h, float towardsX, float towardsY, float& u,
                            float& v) noexcept
{
    const auto keepInside = [] (float value, int size)
    { return value < 0.0f ? 0.0f : (value >= (float) size ? (float) (size - 1) : value); };
    u = keepInside ((float) x - towardsX * h * 2.75f * b.amount, b.PW);
    v = keepInside ((float) y - towardsY * h * 2.75f * b.amount, b.PH);
    u = sxbilinear::clampCoordinate (clampInto (u, b.W), 0.0f, (float) (b.W - 1));
    v = sxbilinear::clampCoordinate (clampInto (v, b.H), 0.0f, (float) (b.H - 1));
}

void warpRowScalar (const WarpBand& b, const SourceRows& rows, int y, const float* hRow, float towardsY,
                    juce::uint32* line, int from, int to) noexcept
{
    for (int x = from; x <= to; ++x)
    {
        const size_t i = (size_t) (x - b.left);
        float u = 0.0f, v = 0.0f;
        warpedPosition (b, x, y, hRow[b.planeColumn[i]], b.towardsX[i], towardsY, u, v);
        const int x0 = (int) u, y0 = (int) v;
        const int x1 = x0 + 1 < b.W ? x0 + 1 : x0, y1 = y0 + 1 < b.H ? y0 + 1 : y0;
        line[x] = sxbilinear::mixRows (rows.base + (size_t) (y0 & rows.mask) * (size_t) b.W,
                                       rows.base + (size_t) (y1 & rows.mask) * (size_t) b.W, x0, x1, u - (float) x0,
                                       v - (float) y0);
    }
}

#if defined(__SSE2__)
#define TW_WARP_AVX2 __attribute__ ((target ("avx2")))

// a * keep + c * t, lane by lane.
TW_WARP_AVX2 inline __m256 mixLanes (__m256 a, __m256 c, __m256 keep, __m256 t) noexcept
{
    return _mm256_add_ps (_mm256_mul_ps (a, keep), _mm256_mul_ps (c, t));
}

// One channel (its byte moved to the bottom of each lane by pick) of eight bilinear samples: the
// float operations of sxbilinear::mixRows for that byte, lane by lane, so the same values.
TW_WARP_AVX2 inline __m256i warpChannel (__m256i p00, __m256i p01, __m256i p10, __m256i p11, __m256i pick, __m256 kx,
                                         __m256 fx, __m256 ky, __m256 fy) noexcept
{
    const auto channel = [pick] (__m256i pixels) TW_WARP_AVX2
    { return _mm256_cvtepi32_ps (_mm256_shuffle_epi8 (pixels, pick)); };
    const __m256 top = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (mixLanes (channel (p00), channel (p01), kx, fx)));
    const __m256 bottom = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (mixLanes (channel (p10), channel (p11), kx, fx)));
    return _mm256_cvttps_epi32 (mixLanes (top, bottom, ky, fy));
}

// Byte k of every lane moved to the lane's bottom, the rest cleared.
TW_WARP_AVX2 inline __m256i pickByte (int k) noexcept
{
    const char z = (char) 0x80;
    const char b0 = (char) k, b1 = (char) (k + 4), b2 = (char) (k + 8), b3 = (char) (k + 12);
    return _mm256_setr_epi8 (b0, z, z, z, b1, z, z, z, b2, z, z, z, b3, z, z, z, b0, z, z, z, b1, z, z, z, b2, z, z, z,
                             b3, z, z, z);
}

// The pixel at each index and the one after it, as two vectors of eight: one 8-byte gather for
// each four pixels in place of two 4-byte gathers for each eight.
TW_WARP_AVX2 inline void gatherPairs (const int* pixels, __m256i index, __m256i& first, __m256i& second) noexcept
{
    // Lanes 0, 1, 4, 5 in the low gather and 2, 3, 6, 7 in the high one, so that the even and odd
    // words of the two come out in lane order.
    const __m256i order = _mm256_permute4x64_epi64 (index, _MM_SHUFFLE (3, 1, 2, 0));
    const auto* base = reinterpret_cast<const long long*> (pixels);
    const __m256 low = _mm256_castsi256_ps (_mm256_i32gather_epi64 (base, _mm256_castsi256_si128 (order), 4));
    const __m256 high = _mm256_castsi256_ps (_mm256_i32gather_epi64 (base, _mm256_extracti128_si256 (order, 1), 4));
    first = _mm256_castps_si256 (_mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
    second = _mm256_castps_si256 (_mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
}

// A position kept inside a plane of size and then a picture of last + 1 pixels, as warpedPosition
// does: below 0 gives 0, at or past size gives size - 1, beyond last gives last, NaN gives 0.
TW_WARP_AVX2 inline __m256 keepWarped (__m256 p, __m256 size, __m256 sizeLess1, __m256 last) noexcept
{
    p = _mm256_blendv_ps (p, _mm256_setzero_ps(), _mm256_cmp_ps (p, _mm256_setzero_ps(), _CMP_LT_OQ));
    p = _mm256_blendv_ps (p, sizeLess1, _mm256_cmp_ps (p, size, _CMP_GE_OQ));
    p = _mm256_min_ps (last, p); // last < p ? last : p, a NaN kept as std::min keeps it
    return _mm256_and_ps (p, _mm256_cmp_ps (p, _mm256_setzero_ps(), _CMP_GE_OQ));
}

// Eight pixels a step: positions in lanes, the four neighbours of each gathered from the source
// (rows one after another, width apart), each channel mixed in lanes.
TW_WARP_AVX2 void warpRowAvx2 (const WarpBand& b, const SourceRows& rows, int y, const float* hRow, float towardsY,
                               juce::uint32* line, int from) noexcept
{
    const int* pixels = reinterpret_cast<const int*> (rows.base);
    const __m256i rowMask = _mm256_set1_epi32 (rows.mask);
    const __m256 scale = _mm256_set1_ps (2.75f), amount = _mm256_set1_ps (b.amount);
    const __m256 ys = _mm256_set1_ps ((float) y), ty = _mm256_set1_ps (towardsY);
    const __m256 pw = _mm256_set1_ps ((float) b.PW), pwLess1 = _mm256_set1_ps ((float) (b.PW - 1));
    const __m256 ph = _mm256_set1_ps ((float) b.PH), phLess1 = _mm256_set1_ps ((float) (b.PH - 1));
    const __m256 lastX = _mm256_set1_ps ((float) (b.W - 1)), lastY = _mm256_set1_ps ((float) (b.H - 1));
    const __m256i lastColumn = _mm256_set1_epi32 (b.W - 1), lastRow = _mm256_set1_epi32 (b.H - 1);
    const __m256i width = _mm256_set1_epi32 (b.W), one = _mm256_set1_epi32 (1);
    const __m256 oneF = _mm256_set1_ps (1.0f);
    const __m256i steps = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lastPair =
        _mm256_set1_epi32 (rows.readable < 2 ? -1 : (int) std::min (rows.readable - 2, (size_t) INT_MAX));
    const __m256i pick0 = pickByte (0), pick1 = pickByte (1), pick2 = pickByte (2), pick3 = pickByte (3);
    const __m256i toPixels = _mm256_setr_epi8 (0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                               9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int x = from;
    for (; x + 7 <= b.right; x += 8)
    {
        const size_t i = (size_t) (x - b.left);
        const __m256 h =
            x + 7 < b.PW
                ? _mm256_loadu_ps (hRow + x)
                : _mm256_i32gather_ps (
                      hRow, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b.planeColumn.data() + i)), 4);
        const __m256 xs = _mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (x), steps));
        const __m256 tx = _mm256_loadu_ps (b.towardsX.data() + i);
        const __m256 u =
            keepWarped (_mm256_sub_ps (xs, _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (tx, h), scale), amount)), pw,
                        pwLess1, lastX);
        const __m256 v =
            keepWarped (_mm256_sub_ps (ys, _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (ty, h), scale), amount)), ph,
                        phLess1, lastY);
        const __m256i x0 = _mm256_cvttps_epi32 (u), y0 = _mm256_cvttps_epi32 (v);
        const __m256i y1 = _mm256_min_epi32 (_mm256_add_epi32 (y0, one), lastRow);
        const __m256 fx = _mm256_sub_ps (u, _mm256_cvtepi32_ps (x0)), fy = _mm256_sub_ps (v, _mm256_cvtepi32_ps (y0));
        const __m256 kx = _mm256_sub_ps (oneF, fx), ky = _mm256_sub_ps (oneF, fy);
        const __m256i i00 = _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_and_si256 (y0, rowMask), width), x0);
        const __m256i i10 = _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_and_si256 (y1, rowMask), width), x0);
        __m256i p00, p01, p10, p11;
        // The right neighbour of a last-column pixel is read as the next word (its weight fx is 0
        // there, so its value never counts), unless that word is past the rows.
        if (_mm256_movemask_epi8 (_mm256_cmpgt_epi32 (_mm256_max_epi32 (i00, i10), lastPair)) == 0)
        {
            // A gentle relief moves neighbours alike: where the eight pixels of a row read eight
            // neighbouring pixels, plain loads replace the gathers.
            const int s00 = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (i00));
            const int s10 = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (i10));
            const __m256i run00 = _mm256_cmpeq_epi32 (i00, _mm256_add_epi32 (_mm256_set1_epi32 (s00), steps));
            const __m256i run10 = _mm256_cmpeq_epi32 (i10, _mm256_add_epi32 (_mm256_set1_epi32 (s10), steps));
            if (_mm256_movemask_epi8 (_mm256_and_si256 (run00, run10)) == -1)
            {
                p00 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + s00));
                p01 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + s00 + 1));
                p10 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + s10));
                p11 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + s10 + 1));
            }
            else
            {
                gatherPairs (pixels, i00, p00, p01);
                gatherPairs (pixels, i10, p10, p11);
            }
        }
        else
        {
            const __m256i right = _mm256_sub_epi32 (_mm256_min_epi32 (_mm256_add_epi32 (x0, one), lastColumn), x0);
            p00 = _mm256_i32gather_epi32 (pixels, i00, 4);
            p01 = _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (i00, right), 4);
            p10 = _mm256_i32gather_epi32 (pixels, i10, 4);
            p11 = _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (i10, right), 4);
        }
        // The channels packed as the one-pixel form packs them (signed to 16 bits, then unsigned
        // to bytes, so with its saturation), then each lane's bytes turned from channel order to
        // pixel order.
        const __m256i red = _mm256_packs_epi32 (warpChannel (p00, p01, p10, p11, pick0, kx, fx, ky, fy),
                                                warpChannel (p00, p01, p10, p11, pick1, kx, fx, ky, fy));
        const __m256i blue = _mm256_packs_epi32 (warpChannel (p00, p01, p10, p11, pick2, kx, fx, ky, fy),
                                                 warpChannel (p00, p01, p10, p11, pick3, kx, fx, ky, fy));
        const __m256i out = _mm256_shuffle_epi8 (_mm256_packus_epi16 (red, blue), toPixels);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (line + x), out);
    }
    warpRowScalar (b, rows, y, hRow, towardsY, line, x, b.right);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized" // GCC 12 and its own AVX-512 intrinsics
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define TW_WARP_AVX512 __attribute__ ((target ("avx2,avx512f,avx512bw")))

TW_WARP_AVX512 inline __m512 mixLanes16 (__m512 a, __m512 c, __m512 keep, __m512 t) noexcept
{
    return _mm512_add_ps (_mm512_mul_ps (a, keep), _mm512_mul_ps (c, t));
}

// warpChannel on sixteen lanes: the same float operations, so the same values.
TW_WARP_AVX512 inline __m512i warpChannel16 (__m512i p00, __m512i p01, __m512i p10, __m512i p11, __m512i pick,
                                             __m512 kx, __m512 fx, __m512 ky, __m512 fy) noexcept
{
    const auto channel = [pick] (__m512i pixels) TW_WARP_AVX512
    { return _mm512_cvtepi32_ps (_mm512_shuffle_epi8 (pixels, pick)); };
    const __m512 top = _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (mixLanes16 (channel (p00), channel (p01), kx, fx)));
    const __m512 bottom = _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (mixLanes16 (channel (p10), channel (p11), kx, fx)));
    return _mm512_cvttps_epi32 (mixLanes16 (top, bottom, ky, fy));
}

// keepWarped on sixteen lanes.
TW_WARP_AVX512 inline __m512 keepWarped16 (__m512 p, __m512 size, __m512 sizeLess1, __m512 last) noexcept
{
    const __m512 zero = _mm512_setzero_ps();
    p = _mm512_mask_mov_ps (p, _mm512_cmp_ps_mask (p, zero, _CMP_LT_OQ), zero);
    p = _mm512_mask_mov_ps (p, _mm512_cmp_ps_mask (p, size, _CMP_GE_OQ), sizeLess1);
    p = _mm512_min_ps (last, p); // last < p ? last : p, a NaN kept as std::min keeps it
    return _mm512_maskz_mov_ps (_mm512_cmp_ps_mask (p, zero, _CMP_GE_OQ), p);
}

// gatherPairs for sixteen indices: two 8-byte gathers of eight, their even and odd words then
// drawn out in lane order.
TW_WARP_AVX512 inline void gatherPairs16 (const int* pixels, __m512i index, __m512i& first, __m512i& second) noexcept
{
    const auto* base = reinterpret_cast<const long long*> (pixels);
    const __m512i low = _mm512_i32gather_epi64 (_mm512_castsi512_si256 (index), base, 4);
    const __m512i high = _mm512_i32gather_epi64 (_mm512_extracti64x4_epi64 (index, 1), base, 4);
    const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    first = _mm512_permutex2var_epi32 (low, evens, high);
    second = _mm512_permutex2var_epi32 (low, _mm512_add_epi32 (evens, _mm512_set1_epi32 (1)), high);
}

// warpRowAvx2 sixteen pixels a step: the registers hold twice the lanes and there are enough of
// them that nothing is spilled; the last few pixels go through the narrower forms.
TW_WARP_AVX512 void warpRowAvx512 (const WarpBand& b, const SourceRows& rows, int y, const float* hRow, float towardsY,
                                   juce::uint32* line) noexcept
{
    const int* pixels = reinterpret_cast<const int*> (rows.base);
    const __m512i rowMask = _mm512_set1_epi32 (rows.mask);
    const __m512 scale = _mm512_set1_ps (2.75f), amount = _mm512_set1_ps (b.amount);
    const __m512 ys = _mm512_set1_ps ((float) y), ty = _mm512_set1_ps (towardsY);
    const __m512 pw = _mm512_set1_ps ((float) b.PW), pwLess1 = _mm512_set1_ps ((float) (b.PW - 1));
    const __m512 ph = _mm512_set1_ps ((float) b.PH), phLess1 = _mm512_set1_ps ((float) (b.PH - 1));
    const __m512 lastX = _mm512_set1_ps ((float) (b.W - 1)), lastY = _mm512_set1_ps ((float) (b.H - 1));
    const __m512i lastColumn = _mm512_set1_epi32 (b.W - 1), lastRow = _mm512_set1_epi32 (b.H - 1);
    const __m512i width = _mm512_set1_epi32 (b.W), one = _mm512_set1_epi32 (1);
    const __m512 oneF = _mm512_set1_ps (1.0f);
    const __m512i steps = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lastPair =
        _mm512_set1_epi32 (rows.readable < 2 ? -1 : (int) std::min (rows.readable - 2, (size_t) INT_MAX));
    const __m512i pick0 = _mm512_broadcast_i64x4 (pickByte (0)), pick1 = _mm512_broadcast_i64x4 (pickByte (1));
    const __m512i pick2 = _mm512_broadcast_i64x4 (pickByte (2)), pick3 = _mm512_broadcast_i64x4 (pickByte (3));
    const __m512i toPixels =
        _mm512_broadcast_i32x4 (_mm_setr_epi8 (0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    int x = b.left;
    for (; x + 15 <= b.right; x += 16)
    {
        const size_t i = (size_t) (x - b.left);
        const __m512 h = x + 15 < b.PW ? _mm512_loadu_ps (hRow + x)
                                       : _mm512_i32gather_ps (_mm512_loadu_si512 (b.planeColumn.data() + i), hRow, 4);
        const __m512 xs = _mm512_cvtepi32_ps (_mm512_add_epi32 (_mm512_set1_epi32 (x), steps));
        const __m512 tx = _mm512_loadu_ps (b.towardsX.data() + i);
        const __m512 u =
            keepWarped16 (_mm512_sub_ps (xs, _mm512_mul_ps (_mm512_mul_ps (_mm512_mul_ps (tx, h), scale), amount)), pw,
                          pwLess1, lastX);
        const __m512 v =
            keepWarped16 (_mm512_sub_ps (ys, _mm512_mul_ps (_mm512_mul_ps (_mm512_mul_ps (ty, h), scale), amount)), ph,
                          phLess1, lastY);
        const __m512i x0 = _mm512_cvttps_epi32 (u), y0 = _mm512_cvttps_epi32 (v);
        const __m512i y1 = _mm512_min_epi32 (_mm512_add_epi32 (y0, one), lastRow);
        const __m512 fx = _mm512_sub_ps (u, _mm512_cvtepi32_ps (x0)), fy = _mm512_sub_ps (v, _mm512_cvtepi32_ps (y0));
        const __m512 kx = _mm512_sub_ps (oneF, fx), ky = _mm512_sub_ps (oneF, fy);
        const __m512i i00 = _mm512_add_epi32 (_mm512_mullo_epi32 (_mm512_and_si512 (y0, rowMask), width), x0);
        const __m512i i10 = _mm512_add_epi32 (_mm512_mullo_epi32 (_mm512_and_si512 (y1, rowMask), width), x0);
        __m512i p00, p01, p10, p11;
        if (_mm512_cmpgt_epi32_mask (_mm512_max_epi32 (i00, i10), lastPair) == 0)
        {
            const int s00 = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (i00));
            const int s10 = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (i10));
            const __mmask16 runs = _mm512_cmpeq_epi32_mask (i00, _mm512_add_epi32 (_mm512_set1_epi32 (s00), steps)) &
                                   _mm512_cmpeq_epi32_mask (i10, _mm512_add_epi32 (_mm512_set1_epi32 (s10), steps));
            if (runs == 0xffff)
            {
                p00 = _mm512_loadu_si512 (pixels + s00);
                p01 = _mm512_loadu_si512 (pixels + s00 + 1);
                p10 = _mm512_loadu_si512 (pixels + s10);
                p11 = _mm512_loadu_si512 (pixels + s10 + 1);
            }
            else
            {
                gatherPairs16 (pixels, i00, p00, p01);
                gatherPairs16 (pixels, i10, p10, p11);
            }
        }
        else
        {
            const __m512i right = _mm512_sub_epi32 (_mm512_min_epi32 (_mm512_add_epi32 (x0, one), lastColumn), x0);
            p00 = _mm512_i32gather_epi32 (i00, pixels, 4);
            p01 = _mm512_i32gather_epi32 (_mm512_add_epi32 (i00, right), pixels, 4);
            p10 = _mm512_i32gather_epi32 (i10, pixels, 4);
            p11 = _mm512_i32gather_epi32 (_mm512_add_epi32 (i10, right), pixels, 4);
        }
        const __m512i red = _mm512_packs_epi32 (warpChannel16 (p00, p01, p10, p11, pick0, kx, fx, ky, fy),
                                                warpChannel16 (p00, p01, p10, p11, pick1, kx, fx, ky, fy));
        const __m512i blue = _mm512_packs_epi32 (warpChannel16 (p00, p01, p10, p11, pick2, kx, fx, ky, fy),
                                                 warpChannel16 (p00, p01, p10, p11, pick3, kx, fx, ky, fy));
        const __m512i out = _mm512_shuffle_epi8 (_mm512_packus_epi16 (red, blue), toPixels);
        _mm512_storeu_si512 (line + x, out);
    }
    warpRowAvx2 (b, rows, y, hRow, towardsY, line, x);
}
#pragma GCC diagnostic pop
#endif

// How many pixels a step the processor lets the warp take.
enum class Lanes
{
    one,
    eight,
    sixteen
};

// One row of the warp into line, by the widest form the processor has.
void warpRow (const WarpBand& b, const SourceRows& rows, const FloatPlane& heights, float centreY, int y,
              juce::uint32* line, Lanes lanes) noexcept
{
    const float* hRow = heights.getLinePointer (juce::jlimit (0, b.PH - 1, y));
    const float towardsY = ((float) y - centreY) / ((float) b.PH * 0.5f);
#if defined(__SSE2__)
    if (lanes == Lanes::sixteen)
    {
        warpRowAvx512 (b, rows, y, hRow, towardsY, line);
        return;
    }
    if (lanes == Lanes::eight)
    {
        warpRowAvx2 (b, rows, y, hRow, towardsY, line, b.left);
        return;
    }
#else
    juce::ignoreUnused (lanes);
#endif
    warpRowScalar (b, rows, y, hRow, towardsY, line, b.left, b.right);
}

Lanes widestLanes() noexcept
{
#if defined(__SSE2__)
    if (sxrows::hasAvx512())
        return Lanes::sixteen;
    return sxrows::hasAvx2() ? Lanes::eight : Lanes::one;
#else
    return Lanes::one;
#endif
}

// The largest |height| over the first rows x columns of the plane; infinity when one of them is
// not a number.
float largestMagnitude (const FloatPlane& plane, int rows, int columns) noexcept
{
    float largest = 0.0f;
    bool unordered = false;
    for (int y = 0; y < rows; ++y)
    {
        const float* row = plane.getLinePointer (y);
        int x = 0;
#if defined(__SSE2__)
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        __m128 most = _mm_setzero_ps(), odd = _mm_setzero_ps();
        for (; x + 4 <= columns; x += 4)
        {
            const __m128 h = _mm_loadu_ps (row + x);
            most = _mm_max_ps (most, _mm_and_ps (h, magnitude));
            odd = _mm_or_ps (odd, _mm_cmpunord_ps (h, h));
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, most);
        largest = std::max ({ largest, lanes[0], lanes[1], lanes[2], lanes[3] });
        unordered = unordered || _mm_movemask_ps (odd) != 0;
#endif
        for (; x < columns; ++x)
        {
            unordered = unordered || std::isnan (row[x]);
            largest = std::max (largest, std::abs (row[x]));
        }
    }
    return unordered ? std::numeric_limits<float>::infinity() : largest;
}

// Warps the whole picture in place on this thread through a ring of its original rows: every
// position a row samples lies within reach rows of it (the largest height times the largest move
// a unit of height gives, with room for rounding), so the ring holds rows y - reach .. y + reach
// while row y is written, each copied in once before it is overwritten. False, with nothing
// changed, when no such reach can be promised (a plane lower than the picture clamps positions to
// its last row, a height that is not a number sends positions to row 0, a very large move): the
// caller then warps from a whole copy.
bool warpInPlace (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material, const SxPoint& centre)
{
    const int W = image.width, H = image.height;
    if (heights.data == nullptr || heights.width <= 0 || heights.height <= 0)
        return true; // every pixel samples itself
    if (heights.height < H)
        return false;
    WarpBand b = warpBandOf (W, H, heights, material, centre, 0, W - 1);
    const double towardsY =
        std::max (std::abs (0.0 - (double) centre.y), std::abs ((double) (H - 1) - (double) centre.y)) /
        ((double) heights.height * 0.5);
    const double move = (double) largestMagnitude (heights, H, std::min (W, heights.width)) * towardsY * 2.75 *
                        std::abs ((double) b.amount);
    constexpr int longestReach = 256;
    if (! (move <= (double) longestReach))
        return false;
    const int reach = (int) std::ceil (move) + 2;
    int ringRows = 1;
    while (ringRows < 2 * reach + 2)
        ringRows *= 2;
    // One word more than the rows, so that the last row's last pixel can be read as a pair too.
    std::vector<juce::uint32> ring ((size_t) ringRows * (size_t) W + 1);
    const SourceRows rows { ring.data(), ringRows - 1, ring.size() };
    const auto keep = [&] (int y)
    {
        std::memcpy (ring.data() + (size_t) (y & rows.mask) * (size_t) W, image.getLinePointer (y),
                     (size_t) W * sizeof (juce::uint32));
    };
    for (int y = 0; y < std::min (H, reach); ++y)
        keep (y);
    const Lanes lanes = widestLanes();
    for (int y = 0; y < H; ++y)
    {
        if (y + reach < H)
            keep (y + reach);
        warpRow (b, rows, heights, centre.y, y, image.getLinePointer (y), lanes);
    }
    return true;
}
} // namespace

void perspectiveRows (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const FloatPlane& heights,
                      const SxMaterial& material, const SxPoint& centre, const FloatBox& band)
{
    const int W = destination.width, H = destination.height;
    if (destination.pixels == nullptr || source.width != W || source.height != H)
        return;
    const int top = std::max (0, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.top));
    const int bottom = std::min (H - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.bottom));
    const int left = std::max (0, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.left));
    const int right = std::min (W - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.right));
    if (right < left)
        return;
    if (heights.data == nullptr || heights.width <= 0 || heights.height <= 0)
    {
        for (int y = top; y <= bottom; ++y)
        {
            juce::uint32* line = destination.getLinePointer (y);
            for (int x = left; x <= right; ++x)
                line[x] = sxbilinear::sampleClamped (source, (float) x, (float) y);
        }
        return;
    }
    const WarpBand b = warpBandOf (W, H, heights, material, centre, left, right);
    const SourceRows rows { source.pixels, ~0, (size_t) W * (size_t) H };
    const Lanes lanes = widestLanes();
    for (int y = top; y <= bottom; ++y)
        warpRow (b, rows, heights, centre.y, y, destination.getLinePointer (y), lanes);
}

PerspectiveThread::PerspectiveThread (const SxImageRgbaBytes* sourceImage, SxImageRgbaBytes* destinationImage,
                                      const FloatPlane* heightField, const SxMaterial* materialToUse,
                                      const SxPoint& centrePoint, const FloatBox& rows)
    : juce::Thread ("PerspectiveThread")
    , source (sourceImage)
    , destination (destinationImage)
    , heights (heightField)
    , material (materialToUse)
    , centre (centrePoint)
    , band (rows)
{
}

PerspectiveThread::~PerspectiveThread()
{
    // The driver has waited already; this only guards a thread destroyed on another road.
    waitForThreadToExit (-1);
}

void PerspectiveThread::run()
{
    perspectiveRows (*source, *destination, *heights, *material, centre, band);
}

void perspectiveWarp (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material,
                      const SxPoint& centre)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const int n = getNumberOfCpus();
    const int W = image.width, H = image.height;
    const float right = (float) (W - 1);
    const FloatBox whole (0.0f, 0.0f, right, (float) (H - 1));
    // Fewer than four rows cannot be cut into four bands: the caller warps them in one.
    if (n <= 1 || (n >= 3 && H < 4))
    {
        if (! warpInPlace (image, heights, material, centre))
            perspectiveRows (SxImageRgbaBytes (image), image, heights, material, centre, whole);
        return;
    }
    const SxImageRgbaBytes source (image);
    std::vector<FloatBox> workerBands;
    FloatBox callerBand;
    if (n == 2)
    {
        const int h = H / 2;
        workerBands.push_back ({ 0.0f, 0.0f, right, (float) (h - 1) });
        callerBand = { 0.0f, (float) h, right, (float) (H - 1) };
    }
    else
    {
        // The illumination renderer's bands: each later one starts a row earlier.
        const int q = H / 4;
        workerBands.push_back ({ 0.0f, 0.0f, right, (float) (q - 1) });
        workerBands.push_back ({ 0.0f, (float) q, right, (float) (2 * q - 2) });
        workerBands.push_back ({ 0.0f, (float) (2 * q - 1), right, (float) (3 * q - 3) });
        callerBand = { 0.0f, (float) (3 * q - 2), right, (float) (H - 1) };
    }
    std::vector<std::unique_ptr<PerspectiveThread>> workers;
    for (const auto& band : workerBands)
        workers.push_back (std::make_unique<PerspectiveThread> (&source, &image, &heights, &material, centre, band));
    for (auto& worker : workers)
        worker->startThread();
    perspectiveRows (source, image, heights, material, centre, callerBand);
    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
    workers.clear();
}
