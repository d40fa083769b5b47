#include "fxlib/sketch/WarpBrush.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <memory>

DisplacementField::DisplacementField (int w, int h)
    : width (std::max (w, 0))
    , height (std::max (h, 0))
{
    points.assign ((size_t) width * (size_t) height, SxPoint());
}

bool DisplacementField::isZero() const noexcept
{
    return std::all_of (points.begin(), points.end(), [] (const SxPoint& p) { return p.x == 0.0f && p.y == 0.0f; });
}

//==============================================================================
void stampDabSegment (DisplacementField& field, const SxPoint& c, const SxPoint& p, float x, SxBrush& brush, int style)
{
    if (style < 0 || style > 5)
        return;
    const SxImageAlphaByte* dab = brush.getScaledDab (1.0f);
    const int bw = dab->width, bh = dab->height;
    const float hw = (float) bw * 0.5f, hh = (float) bh * 0.5f;
    float u = x;
    switch (style)
    {
    case 0:
        u = 1.0f - x * 0.5f;
        break;
    case 1:
        u = x * 0.5f;
        break;
    case 2:
        u = 1.0f - x * 0.1f;
        break;
    case 3:
        u = 1.0f + x * 0.1f;
        break;
    default:
        break;
    }
    const float dx = (c.x - p.x) * u, dy = (c.y - p.y) * u;

    const int left = (int) (c.x - hw), top = (int) (c.y - hh);
    const int k0 = std::max (left, 0), k1 = std::min (left + bw - 1, field.width - 1);
    const int i0 = std::max (top, 0), i1 = std::min (top + bh - 1, field.height - 1);
    for (int i = i0; i <= i1; ++i)
    {
        const juce::uint8* dabRow = dab->getLinePointer (i - top);
        for (int k = k0; k <= k1; ++k)
        {
            const juce::uint8 v = dabRow[k - left];
            if (v == 0)
                continue;
            SxPoint& cell = field.at (k, i);
            const float P = (float) v / 255.0f;
            const float Mx = cell.x, My = cell.y;
            const float J = ((float) k - c.x) / hw, I = ((float) i - c.y) / hh;
            // The cell moves by P of the way to its target, written as the change the style makes
            // (target - offset), so that a style whose change is 0 (a dab without motion) leaves
            // the offset exactly as it was.
            float Dx = 0.0f, Dy = 0.0f;
            switch (style)
            {
            case 0:
                Dx = Mx * (u - 1.0f);
                Dy = My * (u - 1.0f);
                break;
            case 1:
                Dx = -dx;
                Dy = -dy;
                break;
            case 2:
            case 3:
                Dx = c.x + J * u * hw - (float) k;
                Dy = c.y + I * u * hh - (float) i;
                break;
            default:
            {
                // The angle is measured from the vertical axis (J, the horizontal offset, goes
                // first), so sin gives the horizontal part of the turned offset.
                const float r = std::sqrt (J * J + I * I);
                const float turn = (r + 1.0f) * (r + 1.0f) * 0.1f * u;
                const float theta = std::atan2 (J, I) + (style == 4 ? -turn : turn);
                Dx = c.x + std::sin (theta) * r * hw - (float) k;
                Dy = c.y + std::cos (theta) * r * hh - (float) i;
                break;
            }
            }
            cell.x = Mx + Dx * P;
            cell.y = My + Dy * P;
        }
    }
}

void stampStroke (DisplacementField& field, const WarpStroke& stroke)
{
    if (stroke.points.empty())
        return;
    SxBrush brush (stroke.diameter, 1.0f, stroke.strength);
    brush.buildDab();
    if (stroke.points.size() == 1)
    {
        stampDabSegment (field, stroke.points[0], stroke.points[0], 1.0f, brush, stroke.style);
        return;
    }
    const float spacing = (float) brush.getScaledDab (1.0f)->width / 5.0f;
    SxPointList path (stroke.points);
    const SxPointList dabs = path.resamplePointList (spacing);
    for (size_t i = 0; i < dabs.size(); ++i)
        stampDabSegment (field, dabs[i], dabs[i > 0 ? i - 1 : 0], 1.0f, brush, stroke.style);
}

void stampStrokes (DisplacementField& field, const std::vector<WarpStroke>& strokes)
{
    for (const auto& stroke : strokes)
        stampStroke (field, stroke);
}

//==============================================================================
namespace
{
// Bilinear weights in 1/128 of a pixel (the position rounded to the nearest step): the four
// products stay within 2^14, so a pair of them fits the signed 16-bit lanes of one multiply-add
// and the sum of four bytes times them fits 32 bits.
constexpr int warpFractionBits = 7;
constexpr float warpFractionScale = (float) (1 << warpFractionBits);
constexpr int warpWeightShift = 2 * warpFractionBits;

// The four bytes of a, b interleaved and widened: a0 b0 a1 b1 a2 b2 a3 b3 as 16-bit lanes.
inline __m128i warpPairLanes (juce::uint32 a, juce::uint32 b) noexcept
{
    const __m128i bytes = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) a), _mm_cvtsi32_si128 ((int) b));
    return _mm_unpacklo_epi8 (bytes, _mm_setzero_si128());
}

// The bilinear sample at (X, Y), which lies inside the w x h source; the right and bottom
// neighbours of the last column and row are the pixel itself.
inline juce::uint32 warpSample (const juce::uint32* src, int w, int h, float X, float Y) noexcept
{
    const int ix = (int) X, iy = (int) Y;
    const int fx = (int) ((X - (float) ix) * warpFractionScale + 0.5f);
    const int fy = (int) ((Y - (float) iy) * warpFractionScale + 0.5f);
    const juce::uint32* r0 = src + (size_t) iy * (size_t) w + (size_t) ix;
    const juce::uint32* r1 = iy + 1 < h ? r0 + w : r0;
    const int step = ix + 1 < w ? 1 : 0;
    const int gx = (1 << warpFractionBits) - fx, gy = (1 << warpFractionBits) - fy;
    const __m128i top = _mm_set1_epi32 ((gx * gy) | ((fx * gy) << 16));
    const __m128i bottom = _mm_set1_epi32 ((gx * fy) | ((fx * fy) << 16));
    __m128i sum = _mm_add_epi32 (_mm_madd_epi16 (warpPairLanes (r0[0], r0[step]), top),
                                 _mm_madd_epi16 (warpPairLanes (r1[0], r1[step]), bottom));
    sum = _mm_srli_epi32 (_mm_add_epi32 (sum, _mm_set1_epi32 (1 << (warpWeightShift - 1))), warpWeightShift);
    sum = _mm_packs_epi32 (sum, sum);
    return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (sum, sum));
}

// The offsets of points k and k + 1 as x, y, x, y.
inline __m128 warpOffsetPair (const SxPoint* p) noexcept
{
    return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (&p[0].x)),
                         reinterpret_cast<const __m64*> (&p[1].x));
}

// The 2 x 2 neighbourhood at index of the source, its two rows' bytes interleaved: the left
// column's top and bottom bytes of each channel, then the right column's.
inline __m128i warpColumnPairs (const juce::uint32* src, int w, int index) noexcept
{
    const juce::uint32* r0 = src + index;
    return _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (r0)),
                              _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (r0 + w)));
}

// Pixels x .. x + 3 of row y, for a source of at least 2 x 2 pixels; the same bytes as
// warpSample for inside points and the source's own pixel for the others. A point that lies
// outside is replaced by the pixel's own position, whose sample is that pixel exactly, so the
// four lanes need no branch. A point in the last column or row is sampled from the pair before
// it with the full weight on its far pixel: the same value, and the 8-byte loads of a pair
// never reach past the row or the picture.
inline void warpFourPixels (const juce::uint32* src, int w, int h, const SxPoint* offsets, int x, int y, __m128 amount,
                            juce::uint32* out) noexcept
{
    const __m128 pair01 = warpOffsetPair (offsets), pair23 = warpOffsetPair (offsets + 2);
    const __m128 ox = _mm_shuffle_ps (pair01, pair23, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 oy = _mm_shuffle_ps (pair01, pair23, _MM_SHUFFLE (3, 1, 3, 1));
    const __m128 xs = _mm_add_ps (_mm_set1_ps ((float) x), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 ys = _mm_set1_ps ((float) y);
    __m128 X = _mm_add_ps (xs, _mm_mul_ps (ox, amount));
    __m128 Y = _mm_add_ps (ys, _mm_mul_ps (oy, amount));
    const __m128 inside =
        _mm_and_ps (_mm_and_ps (_mm_cmpge_ps (X, _mm_setzero_ps()), _mm_cmplt_ps (X, _mm_set1_ps ((float) w))),
                    _mm_and_ps (_mm_cmpge_ps (Y, _mm_setzero_ps()), _mm_cmplt_ps (Y, _mm_set1_ps ((float) h))));
    X = _mm_or_ps (_mm_and_ps (inside, X), _mm_andnot_ps (inside, xs));
    Y = _mm_or_ps (_mm_and_ps (inside, Y), _mm_andnot_ps (inside, ys));

    const __m128 scale = _mm_set1_ps (warpFractionScale), half = _mm_set1_ps (0.5f);
    __m128i ix = _mm_cvttps_epi32 (X), iy = _mm_cvttps_epi32 (Y);
    __m128i fx = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (X, _mm_cvtepi32_ps (ix)), scale), half));
    __m128i fy = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (Y, _mm_cvtepi32_ps (iy)), scale), half));
    const __m128i one = _mm_set1_epi32 (1 << warpFractionBits);
    const __m128i lastColumn = _mm_cmpeq_epi32 (ix, _mm_set1_epi32 (w - 1));
    const __m128i lastRow = _mm_cmpeq_epi32 (iy, _mm_set1_epi32 (h - 1));
    ix = _mm_add_epi32 (ix, lastColumn); // the mask is -1 where it holds
    iy = _mm_add_epi32 (iy, lastRow);
    fx = _mm_or_si128 (_mm_and_si128 (lastColumn, one), _mm_andnot_si128 (lastColumn, fx));
    fy = _mm_or_si128 (_mm_and_si128 (lastRow, one), _mm_andnot_si128 (lastRow, fy));
    const __m128i gx = _mm_sub_epi32 (one, fx), gy = _mm_sub_epi32 (one, fy);
    // Each factor is at most 128, so the 16-bit products are the whole products. The weights go
    // in pairs down a column (top and bottom pixel), the order the two rows' bytes interleave in.
    const __m128i left = _mm_or_si128 (_mm_mullo_epi16 (gx, gy), _mm_slli_epi32 (_mm_mullo_epi16 (gx, fy), 16));
    const __m128i right = _mm_or_si128 (_mm_mullo_epi16 (fx, gy), _mm_slli_epi32 (_mm_mullo_epi16 (fx, fy), 16));

    alignas (16) int columns[4], rows[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (columns), ix);
    _mm_store_si128 (reinterpret_cast<__m128i*> (rows), iy);
    const __m128i zero = _mm_setzero_si128(), roundHalf = _mm_set1_epi32 (1 << (warpWeightShift - 1));
    const auto onePixel = [&] (int k, __m128i wLeft, __m128i wRight)
    {
        const __m128i both = warpColumnPairs (src, w, rows[k] * w + columns[k]);
        const __m128i sum = _mm_add_epi32 (_mm_madd_epi16 (_mm_unpacklo_epi8 (both, zero), wLeft),
                                           _mm_madd_epi16 (_mm_unpackhi_epi8 (both, zero), wRight));
        return _mm_srli_epi32 (_mm_add_epi32 (sum, roundHalf), warpWeightShift);
    };
    const __m128i p0 = onePixel (0, _mm_shuffle_epi32 (left, 0x00), _mm_shuffle_epi32 (right, 0x00));
    const __m128i p1 = onePixel (1, _mm_shuffle_epi32 (left, 0x55), _mm_shuffle_epi32 (right, 0x55));
    const __m128i p2 = onePixel (2, _mm_shuffle_epi32 (left, 0xaa), _mm_shuffle_epi32 (right, 0xaa));
    const __m128i p3 = onePixel (3, _mm_shuffle_epi32 (left, 0xff), _mm_shuffle_epi32 (right, 0xff));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out),
                      _mm_packus_epi16 (_mm_packs_epi32 (p0, p1), _mm_packs_epi32 (p2, p3)));
}

// Pixels k and k + 1 of eight, one in each 128-bit half, as four 32-bit channels each.
__attribute__ ((target ("avx2"))) inline __m256i warpTwoPixelsAvx2 (const juce::uint32* src, int w, const int* at,
                                                                    int k, __m256i left, __m256i right) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i both = _mm256_set_m128i (warpColumnPairs (src, w, at[k + 1]), warpColumnPairs (src, w, at[k]));
    const __m256i pick = _mm256_setr_epi32 (k, k, k, k, k + 1, k + 1, k + 1, k + 1);
    const __m256i sum = _mm256_add_epi32 (
        _mm256_madd_epi16 (_mm256_unpacklo_epi8 (both, zero), _mm256_permutevar8x32_epi32 (left, pick)),
        _mm256_madd_epi16 (_mm256_unpackhi_epi8 (both, zero), _mm256_permutevar8x32_epi32 (right, pick)));
    return _mm256_srli_epi32 (_mm256_add_epi32 (sum, _mm256_set1_epi32 (1 << (warpWeightShift - 1))), warpWeightShift);
}

// warpFourPixels for eight pixels, on processors with AVX2: two pixels share each multiply-add.
// The same integer arithmetic on the same float positions, so the same bytes.
__attribute__ ((target ("avx2"))) void warpEightPixelsAvx2 (const juce::uint32* src, int w, int h,
                                                            const SxPoint* offsets, int x, int y, float amount,
                                                            juce::uint32* out) noexcept
{
    const __m128 p01 = warpOffsetPair (offsets), p23 = warpOffsetPair (offsets + 2);
    const __m128 p45 = warpOffsetPair (offsets + 4), p67 = warpOffsetPair (offsets + 6);
    const __m256 ox = _mm256_set_m128 (_mm_shuffle_ps (p45, p67, _MM_SHUFFLE (2, 0, 2, 0)),
                                       _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0)));
    const __m256 oy = _mm256_set_m128 (_mm_shuffle_ps (p45, p67, _MM_SHUFFLE (3, 1, 3, 1)),
                                       _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1)));
    const __m256 xs = _mm256_add_ps (_mm256_set1_ps ((float) x), _mm256_setr_ps (0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 ys = _mm256_set1_ps ((float) y);
    const __m256 a = _mm256_set1_ps (amount);
    __m256 X = _mm256_add_ps (xs, _mm256_mul_ps (ox, a));
    __m256 Y = _mm256_add_ps (ys, _mm256_mul_ps (oy, a));
    const __m256 zeroF = _mm256_setzero_ps();
    const __m256 inside = _mm256_and_ps (
        _mm256_and_ps (_mm256_cmp_ps (X, zeroF, _CMP_GE_OQ), _mm256_cmp_ps (X, _mm256_set1_ps ((float) w), _CMP_LT_OQ)),
        _mm256_and_ps (_mm256_cmp_ps (Y, zeroF, _CMP_GE_OQ),
                       _mm256_cmp_ps (Y, _mm256_set1_ps ((float) h), _CMP_LT_OQ)));
    X = _mm256_blendv_ps (xs, X, inside);
    Y = _mm256_blendv_ps (ys, Y, inside);

    const __m256 scale = _mm256_set1_ps (warpFractionScale), half = _mm256_set1_ps (0.5f);
    __m256i ix = _mm256_cvttps_epi32 (X), iy = _mm256_cvttps_epi32 (Y);
    __m256i fx =
        _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (X, _mm256_cvtepi32_ps (ix)), scale), half));
    __m256i fy =
        _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (Y, _mm256_cvtepi32_ps (iy)), scale), half));
    const __m256i one = _mm256_set1_epi32 (1 << warpFractionBits);
    const __m256i lastColumn = _mm256_cmpeq_epi32 (ix, _mm256_set1_epi32 (w - 1));
    const __m256i lastRow = _mm256_cmpeq_epi32 (iy, _mm256_set1_epi32 (h - 1));
    ix = _mm256_add_epi32 (ix, lastColumn);
    iy = _mm256_add_epi32 (iy, lastRow);
    fx = _mm256_blendv_epi8 (fx, one, lastColumn);
    fy = _mm256_blendv_epi8 (fy, one, lastRow);
    const __m256i gx = _mm256_sub_epi32 (one, fx), gy = _mm256_sub_epi32 (one, fy);
    const __m256i left =
        _mm256_or_si256 (_mm256_mullo_epi16 (gx, gy), _mm256_slli_epi32 (_mm256_mullo_epi16 (gx, fy), 16));
    const __m256i right =
        _mm256_or_si256 (_mm256_mullo_epi16 (fx, gy), _mm256_slli_epi32 (_mm256_mullo_epi16 (fx, fy), 16));
    const __m256i index = _mm256_add_epi32 (_mm256_mullo_epi32 (iy, _mm256_set1_epi32 (w)), ix);

    alignas (32) int at[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (at), index);
    // Packing works within each 128-bit half: the bytes come out as pixels 0 2 4 6 1 3 5 7.
    const __m256i packed = _mm256_packus_epi16 (_mm256_packs_epi32 (warpTwoPixelsAvx2 (src, w, at, 0, left, right),
                                                                    warpTwoPixelsAvx2 (src, w, at, 2, left, right)),
                                                _mm256_packs_epi32 (warpTwoPixelsAvx2 (src, w, at, 4, left, right),
                                                                    warpTwoPixelsAvx2 (src, w, at, 6, left, right)));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out),
                         _mm256_permutevar8x32_epi32 (packed, _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7)));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized" // GCC 12 and its own AVX-512 intrinsics
#if ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define TW_WARP_AVX512 __attribute__ ((target ("avx512f,avx512bw,avx512vbmi")))

// The byte and lane orders of warpSamplesAvx512, made once. Vector k of a sixteen-pixel step
// holds pixels k, k + 4, k + 8 and k + 12, one in each 128-bit lane, so that the packs at the
// end (which work within lanes) give the pixels back in order.
struct WarpAvx512Orders
{
    // For vector k, from the 2 x 8 bytes (left and right pixel) of each pixel's row: one channel
    // of the left pixel and the same of the right as a pair of 16-bit lanes.
    alignas (64) juce::uint8 pairBytes[4][64];
    // For vector k, the pixel whose weights each 32-bit lane takes.
    alignas (64) int pixelOfLane[4][16];

    WarpAvx512Orders() noexcept
    {
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 16; ++j)
            {
                const int pixel = 4 * (j / 4) + k, channel = j % 4;
                pairBytes[k][4 * j] = (juce::uint8) (8 * pixel + channel);
                pairBytes[k][4 * j + 1] = 0; // zeroed by the mask
                pairBytes[k][4 * j + 2] = (juce::uint8) (8 * pixel + 4 + channel);
                pairBytes[k][4 * j + 3] = 0;
                pixelOfLane[k][j] = pixel;
            }
    }
};

// The sampling positions of pixels x .. x + 15 of row y, as in warpEightPixelsAvx2: the index of
// each 2 x 2 neighbourhood's top left pixel, and the weights (gx, fx) and (gy, fy) as pairs of
// 16-bit lanes, the order the multiply-adds take them in.
TW_WARP_AVX512 inline __attribute__ ((always_inline)) void warpPositionsAvx512 (int w, int h, const SxPoint* offsets,
                                                                                int x, int y, float amount, int* index,
                                                                                int* across, int* down) noexcept
{
    // x and y of sixteen 24-byte points: points 0-5, 6-10 and 11-15 lie in three pairs of vectors.
    const float* f = &offsets[0].x;
    const __m512i fromFirst = _mm512_setr_epi32 (0, 6, 12, 18, 24, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i fromSecond = _mm512_setr_epi32 (0, 0, 0, 0, 0, 0, 4, 10, 16, 22, 28, 0, 0, 0, 0, 0);
    const __m512i fromThird = _mm512_setr_epi32 (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 8, 14, 20, 26);
    const __m512i nextFloat = _mm512_set1_epi32 (1);
    const __m512 v0 = _mm512_loadu_ps (f), v1 = _mm512_loadu_ps (f + 16), v2 = _mm512_loadu_ps (f + 32);
    const __m512 v3 = _mm512_loadu_ps (f + 48), v4 = _mm512_loadu_ps (f + 64), v5 = _mm512_loadu_ps (f + 80);
    const __mmask16 second = 0x07c0, third = 0xf800;
    const __m512 offX = _mm512_mask_blend_ps (third,
                                              _mm512_mask_blend_ps (second, _mm512_permutex2var_ps (v0, fromFirst, v1),
                                                                    _mm512_permutex2var_ps (v2, fromSecond, v3)),
                                              _mm512_permutex2var_ps (v4, fromThird, v5));
    const __m512 offY = _mm512_mask_blend_ps (
        third,
        _mm512_mask_blend_ps (second, _mm512_permutex2var_ps (v0, _mm512_add_epi32 (fromFirst, nextFloat), v1),
                              _mm512_permutex2var_ps (v2, _mm512_add_epi32 (fromSecond, nextFloat), v3)),
        _mm512_permutex2var_ps (v4, _mm512_add_epi32 (fromThird, nextFloat), v5));

    const __m512 xs = _mm512_add_ps (_mm512_set1_ps ((float) x),
                                     _mm512_setr_ps (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512 ys = _mm512_set1_ps ((float) y);
    const __m512 a = _mm512_set1_ps (amount);
    __m512 X = _mm512_add_ps (xs, _mm512_mul_ps (offX, a));
    __m512 Y = _mm512_add_ps (ys, _mm512_mul_ps (offY, a));
    const __m512 zeroF = _mm512_setzero_ps();
    __mmask16 inside = _mm512_cmp_ps_mask (X, zeroF, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask (inside, X, _mm512_set1_ps ((float) w), _CMP_LT_OQ);
    inside = _mm512_mask_cmp_ps_mask (inside, Y, zeroF, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask (inside, Y, _mm512_set1_ps ((float) h), _CMP_LT_OQ);
    X = _mm512_mask_blend_ps (inside, xs, X);
    Y = _mm512_mask_blend_ps (inside, ys, Y);

    const __m512 scale = _mm512_set1_ps (warpFractionScale), half = _mm512_set1_ps (0.5f);
    __m512i ix = _mm512_cvttps_epi32 (X), iy = _mm512_cvttps_epi32 (Y);
    __m512i fx =
        _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (X, _mm512_cvtepi32_ps (ix)), scale), half));
    __m512i fy =
        _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (Y, _mm512_cvtepi32_ps (iy)), scale), half));
    const __m512i one = _mm512_set1_epi32 (1 << warpFractionBits), unit = _mm512_set1_epi32 (1);
    const __mmask16 lastColumn = _mm512_cmpeq_epi32_mask (ix, _mm512_set1_epi32 (w - 1));
    const __mmask16 lastRow = _mm512_cmpeq_epi32_mask (iy, _mm512_set1_epi32 (h - 1));
    ix = _mm512_mask_sub_epi32 (ix, lastColumn, ix, unit);
    iy = _mm512_mask_sub_epi32 (iy, lastRow, iy, unit);
    fx = _mm512_mask_mov_epi32 (fx, lastColumn, one);
    fy = _mm512_mask_mov_epi32 (fy, lastRow, one);
    _mm512_store_si512 (across, _mm512_or_si512 (_mm512_sub_epi32 (one, fx), _mm512_slli_epi32 (fx, 16)));
    _mm512_store_si512 (down, _mm512_or_si512 (_mm512_sub_epi32 (one, fy), _mm512_slli_epi32 (fy, 16)));
    _mm512_store_si512 (index, _mm512_add_epi32 (_mm512_mullo_epi32 (iy, _mm512_set1_epi32 (w)), ix));
}

// Sixteen pixels from their positions: the left and right pixel of each row of a neighbourhood
// as one 8-byte lane (a load broadcast into its lane, which measured about twice as fast here as
// the gather instructions), then the weights in two steps, left-right and then top-bottom:
// gy (gx L + fx R) + fy (gx L' + fx R') is the same integer as the four products summed, so the
// bytes are those of warpEightPixelsAvx2.
TW_WARP_AVX512 inline __attribute__ ((always_inline)) void
warpSamplesAvx512 (const juce::uint32* src, int w, const int* index, const int* across, const int* down,
                   const WarpAvx512Orders& orders, juce::uint32* out) noexcept
{
    const auto pairAt = [src] (int i)
    {
        long long v;
        std::memcpy (&v, src + i, sizeof (v));
        return v;
    };
    __m512i top0 = _mm512_set1_epi64 (pairAt (index[0])), top1 = _mm512_set1_epi64 (pairAt (index[8]));
    __m512i bottom0 = _mm512_set1_epi64 (pairAt (index[0] + w)), bottom1 = _mm512_set1_epi64 (pairAt (index[8] + w));
#pragma GCC unroll 8
    for (int i = 1; i < 8; ++i)
    {
        const __mmask8 lane = (__mmask8) (1u << i);
        top0 = _mm512_mask_set1_epi64 (top0, lane, pairAt (index[i]));
        top1 = _mm512_mask_set1_epi64 (top1, lane, pairAt (index[i + 8]));
        bottom0 = _mm512_mask_set1_epi64 (bottom0, lane, pairAt (index[i] + w));
        bottom1 = _mm512_mask_set1_epi64 (bottom1, lane, pairAt (index[i + 8] + w));
    }
    const __m512i acrossAll = _mm512_load_si512 (across), downAll = _mm512_load_si512 (down);
    const __mmask64 evenBytesOfPairs = 0x5555555555555555ull;
    const __m512i roundHalf = _mm512_set1_epi32 (1 << (warpWeightShift - 1));
    __m512i result[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
    {
        const __m512i pick = _mm512_load_si512 (orders.pairBytes[k]);
        const __m512i lanes = _mm512_load_si512 (orders.pixelOfLane[k]);
        const __m512i acrossK = _mm512_permutexvar_epi32 (lanes, acrossAll);
        const __m512i upper =
            _mm512_madd_epi16 (_mm512_maskz_permutex2var_epi8 (evenBytesOfPairs, top0, pick, top1), acrossK);
        const __m512i lower =
            _mm512_madd_epi16 (_mm512_maskz_permutex2var_epi8 (evenBytesOfPairs, bottom0, pick, bottom1), acrossK);
        // Each row's sum is below 2^15, so the two fit one pair of 16-bit lanes.
        const __m512i both = _mm512_or_si512 (upper, _mm512_slli_epi32 (lower, 16));
        const __m512i sum = _mm512_madd_epi16 (both, _mm512_permutexvar_epi32 (lanes, downAll));
        result[k] = _mm512_srli_epi32 (_mm512_add_epi32 (sum, roundHalf), warpWeightShift);
    }
    _mm512_storeu_si512 (out, _mm512_packus_epi16 (_mm512_packus_epi32 (result[0], result[1]),
                                                   _mm512_packus_epi32 (result[2], result[3])));
}

// Pixels x .. of row y sixteen at a time while a whole step fits up to x1; gives the first
// pixel left over. The work is memory-bound on the 24-byte points and on the scattered source
// reads, not on the arithmetic, so a stretch of the row goes in three passes: its positions
// (while the points of the next stretch are fetched ahead), a fetch of the source lines those
// positions will read, then the samples, whose loads then rarely wait on memory.
TW_WARP_AVX512 int warpRowAvx512 (const juce::uint32* src, int w, int h, const SxPoint* offsets,
                                  const SxPoint* fieldEnd, int x, int x1, int y, float amount,
                                  const WarpAvx512Orders& orders, juce::uint32* out) noexcept
{
    constexpr int stretch = 256;
    alignas (64) int index[stretch], across[stretch], down[stretch];
    while (x + 15 <= x1)
    {
        const int count = std::min (stretch, (x1 + 1 - x) / 16 * 16);
        for (int i = 0; i < count; i += 16)
        {
            const SxPoint* const points = offsets + x + i;
            if (fieldEnd - points >= stretch + 16)
                for (int b = 0; b < 16 * (int) sizeof (SxPoint); b += 64)
                    _mm_prefetch (reinterpret_cast<const char*> (points + stretch) + b, _MM_HINT_T0);
            warpPositionsAvx512 (w, h, offsets + x + i, x + i, y, amount, index + i, across + i, down + i);
        }
        // The first and last pixel of each step: the lines between them follow for a smooth field.
        for (int i = 0; i < count; i += 16)
            for (const int j : { index[i], index[i + 15] })
            {
                _mm_prefetch (reinterpret_cast<const char*> (src + j), _MM_HINT_T0);
                _mm_prefetch (reinterpret_cast<const char*> (src + j + w), _MM_HINT_T0);
            }
        for (int i = 0; i < count; i += 16)
            warpSamplesAvx512 (src, w, index + i, across + i, down + i, orders, out + x + i);
        x += count;
    }
    return x;
}
#undef TW_WARP_AVX512
#pragma GCC diagnostic pop

// The row forms' switch (foundation, byte-and-word and byte permutes), which a test can turn off to
// run the 256-bit form on this processor too.
bool warpHasAvx512() noexcept
{
    return sxrows::hasAvx512Vbmi();
}

bool warpHasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}
} // namespace

bool SxImageRgbaBytes::applyDisplacement (const SxImageRgbaBytes& sourceImage, const DisplacementField& field,
                                          float amount, const FloatBox* area)
{
    if (width <= 0 || height <= 0)
        return true;
    FloatBox box = area != nullptr ? *area : getClipBox();
    box.clipTo (getClipBox());
    const int x0 = (int) box.left, y0 = (int) box.top;
    const int x1 = (int) box.right, y1 = (int) box.bottom;
    if (x0 > x1 || y0 > y1)
        return true;
    if (field.width <= x1 || field.height <= y1 || field.points.size() < (size_t) field.width * (size_t) field.height)
        return false;

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes& source = *sxReadableSource (*this, sourceImage, copy);
    const float w = (float) width, h = (float) height;
    // A source of this image's size is sampled inline; any other goes through sample(), which
    // clamps into the source, and getPixel, which gives 0 outside it.
    const bool sameSize = source.width == width && source.height == height;
    const __m128 amountLanes = _mm_set1_ps (amount);
    const bool avx2 = warpHasAvx2();
    static const WarpAvx512Orders avx512Orders;
    const WarpAvx512Orders* const avx512 = warpHasAvx512() ? &avx512Orders : nullptr;
    const SxPoint* const fieldEnd = field.points.data() + field.points.size();
    for (int y = y0; y <= y1; ++y)
    {
        const SxPoint* offsets = field.points.data() + (size_t) y * (size_t) field.width;
        juce::uint32* out = getLinePointer (y);
        const juce::uint32* own = sameSize ? source.getLinePointer (y) : nullptr;
        int x = x0;
        if (sameSize && width >= 2 && height >= 2 && avx512)
            x = warpRowAvx512 (source.pixels, width, height, offsets, fieldEnd, x, x1, y, amount, *avx512, out);
        if (sameSize && width >= 2 && height >= 2 && avx2)
            for (; x + 7 <= x1; x += 8)
                warpEightPixelsAvx2 (source.pixels, width, height, offsets + x, x, y, amount, out + x);
        if (sameSize && width >= 2 && height >= 2)
            for (; x + 3 <= x1; x += 4)
                warpFourPixels (source.pixels, width, height, offsets + x, x, y, amountLanes, out + x);
        for (; x <= x1; ++x)
        {
            const float X = (float) x + offsets[x].x * amount, Y = (float) y + offsets[x].y * amount;
            // Written so that a NaN offset fails the test and keeps the pixel's own colour.
            const bool inside = X >= 0.0f && X < w && Y >= 0.0f && Y < h;
            if (sameSize)
                out[x] = inside ? warpSample (source.pixels, width, height, X, Y) : own[x];
            else
                out[x] = inside ? source.sample (X, Y, 1) : source.getPixel (x, y);
        }
    }
    return true;
}

//==============================================================================
SxPointList jitteredPointGrid (int width, int height, int spacing, int seed)
{
    SxPointList points;
    if (spacing <= 0)
        return points;
    seedGlobalRandom (seed);
    const float s = (float) spacing;
    const int columns = (int) ((float) width / s + 2.0f), rows = (int) ((float) height / s + 2.0f);
    if (columns <= 0 || rows <= 0)
        return points;
    points.reserve ((size_t) columns * (size_t) rows);
    for (int r = 0; r < rows; ++r)
    {
        const float y0 = (float) r * s;
        for (int k = 0; k < columns; ++k)
        {
            const float x0 = (float) k * s;
            const float r1 = nextGlobalRandomFloat();
            const float r2 = nextGlobalRandomFloat();
            SxPoint p ((float) (int) (r1 * s - s / 2.0f + x0), (float) (int) (r2 * s - s / 2.0f + y0));
            p.weight = 1.0f;
            points.push_back (p);
        }
    }
    return points;
}
