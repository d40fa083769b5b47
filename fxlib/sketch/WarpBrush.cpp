#include "fxlib/sketch/WarpBrush.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cmath>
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
    for (int y = y0; y <= y1; ++y)
    {
        const SxPoint* offsets = field.points.data() + (size_t) y * (size_t) field.width;
        juce::uint32* out = getLinePointer (y);
        const juce::uint32* own = sameSize ? source.getLinePointer (y) : nullptr;
        int x = x0;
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
