#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{
// Above this half-width the window sums pass 2^24 and the float sums of the rule round; up to it
// every sum is a whole number a float holds exactly.
constexpr int exactRadiusLimit = 127;

// The rule as written: float column sums and a running float window sum, for half-widths whose
// sums can round.
void boxBlurAlphaWide (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int r, int workW, int workH,
                       int left, int top, int right, int bottom)
{
    const SxImageAlphaByte* src = &source;
    // Columns any window of the output rectangle touches.
    const int firstCol = std::max (left - r, 0);
    const int lastCol = std::min (right + r, workW - 1);
    std::vector<float> colSum ((size_t) workW, 0.0f);
    std::vector<float> colCount ((size_t) workW, 0.0f);

    auto addRow = [&] (int row, float sign)
    {
        const juce::uint8* p = src->getLinePointer (row);
        for (int c = firstCol; c <= lastCol; ++c)
        {
            colSum[(size_t) c] += sign * (float) p[c];
            colCount[(size_t) c] += sign;
        }
    };

    for (int row = std::max (top - r - 1, 0); row <= top + r - 1 && row < workH; ++row)
        addRow (row, 1.0f);

    for (int y = top; y <= bottom; ++y)
    {
        if (y + r < workH)
            addRow (y + r, 1.0f);
        if (y - r - 1 >= 0)
            addRow (y - r - 1, -1.0f);

        float sum = 0.0f, count = 0.0f;
        for (int c = firstCol; c <= std::min (left + r - 1, workW - 1); ++c)
        {
            sum += colSum[(size_t) c];
            count += colCount[(size_t) c];
        }
        juce::uint8* out = destination.getLinePointer (y);
        for (int x = left; x <= right; ++x)
        {
            if (x + r < workW)
            {
                sum += colSum[(size_t) (x + r)];
                count += colCount[(size_t) (x + r)];
            }
            if (x - r - 1 >= firstCol)
            {
                sum -= colSum[(size_t) (x - r - 1)];
                count -= colCount[(size_t) (x - r - 1)];
            }
            out[x] = (juce::uint8) (int) (sum / count);
        }
    }
}

// Up to exactRadiusLimit: the same means from exact integer sums. A column holds at most 255 rows
// of bytes, so its sum fits 16 bits and a whole row of columns is updated with wide adds; along a
// row the window sums are differences of a running (prefix) sum of the columns, padded past both
// ends of the image so that every window, clipped or not, is one difference. The quotient of two
// exact integers below 2^24 divided in single precision truncates to the integer quotient, which
// is what the float rule gives for them.
struct BoxRows
{
    int cols;
    int r;
    std::uint16_t* column;
    // prefix[k + 1] = sum of column[0..k]; prefix[0] and the r entries before it are 0, the r + 1
    // after prefix[cols] repeat it.
    std::uint32_t* prefix;
};

// column += added - removed (either may be null).
void updateColumnsSse2 (const BoxRows& b, const juce::uint8* added, const juce::uint8* removed, int k)
{
    std::uint16_t* c = b.column;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto load = [&] (const juce::uint8* p)
    { return p != nullptr ? _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + k)) : zero; };
    for (; k + 16 <= b.cols; k += 16)
    {
        const __m128i a = load (added), d = load (removed);
        auto* c0 = reinterpret_cast<__m128i*> (c + k);
        auto* c1 = reinterpret_cast<__m128i*> (c + k + 8);
        _mm_storeu_si128 (c0, _mm_sub_epi16 (_mm_add_epi16 (_mm_loadu_si128 (c0), _mm_unpacklo_epi8 (a, zero)),
                                             _mm_unpacklo_epi8 (d, zero)));
        _mm_storeu_si128 (c1, _mm_sub_epi16 (_mm_add_epi16 (_mm_loadu_si128 (c1), _mm_unpackhi_epi8 (a, zero)),
                                             _mm_unpackhi_epi8 (d, zero)));
    }
#endif
    for (; k < b.cols; ++k)
        c[k] = (std::uint16_t) (c[k] + (added != nullptr ? added[k] : 0) - (removed != nullptr ? removed[k] : 0));
}

// The prefix sums of the columns from column k on, running being the sum of those before k.
void scanColumnsSse2 (const BoxRows& b, int k, std::uint32_t running)
{
    std::uint32_t* prefix = b.prefix;
#if defined(__SSE2__)
    // Eight columns at a time: each half of four scanned in the register (shifted copies added),
    // then the running total of the columns before it added to all four.
    const __m128i zero = _mm_setzero_si128();
    __m128i carry = _mm_set1_epi32 ((int) running);
    auto scan = [&] (__m128i v)
    {
        v = _mm_add_epi32 (v, _mm_slli_si128 (v, 4));
        v = _mm_add_epi32 (v, _mm_slli_si128 (v, 8));
        v = _mm_add_epi32 (v, carry);
        carry = _mm_shuffle_epi32 (v, 0xff);
        return v;
    };
    for (; k + 8 <= b.cols; k += 8)
    {
        const __m128i c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b.column + k));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (prefix + k + 1), scan (_mm_unpacklo_epi16 (c, zero)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (prefix + k + 5), scan (_mm_unpackhi_epi16 (c, zero)));
    }
    running = (std::uint32_t) _mm_cvtsi128_si32 (carry);
#endif
    for (; k < b.cols; ++k)
    {
        running += b.column[k];
        prefix[k + 1] = running;
    }
}

// out[x] for x = from..to, the window's columns relative to the first column being
// x - firstCol - r .. x - firstCol + r, its area rows times the columns inside 0..workW - 1.
void meansSse2 (const BoxRows& b, juce::uint8* out, int x, int to, int firstCol, int workW, int rows)
{
    const int r = b.r;
#if defined(__SSE2__)
    // Window widths in single precision (small whole numbers, exact), clipped with min and max.
    const __m128 vRows = _mm_set1_ps ((float) rows), vR = _mm_set1_ps ((float) r);
    const __m128 vLast = _mm_set1_ps ((float) (workW - 1)), vZero = _mm_setzero_ps(), vOne = _mm_set1_ps (1.0f);
    const __m128 steps = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
    for (; x + 16 <= to + 1; x += 16)
    {
        const std::uint32_t* upper = b.prefix + (x - firstCol + r + 1);
        const std::uint32_t* lower = b.prefix + (x - firstCol - r);
        __m128i q[4];
        for (int part = 0; part < 4; ++part)
        {
            const __m128i sum = _mm_sub_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (upper + 4 * part)),
                                               _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lower + 4 * part)));
            const __m128 xs = _mm_add_ps (_mm_set1_ps ((float) (x + 4 * part)), steps);
            const __m128 width = _mm_add_ps (
                _mm_sub_ps (_mm_min_ps (_mm_add_ps (xs, vR), vLast), _mm_max_ps (_mm_sub_ps (xs, vR), vZero)), vOne);
            q[part] = _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (sum), _mm_mul_ps (vRows, width)));
        }
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x),
                          _mm_packus_epi16 (_mm_packs_epi32 (q[0], q[1]), _mm_packs_epi32 (q[2], q[3])));
    }
#endif
    for (; x <= to; ++x)
    {
        const int lo = std::max (x - r, 0), hi = std::min (x + r, workW - 1);
        const std::uint32_t sum = b.prefix[x - firstCol + r + 1] - b.prefix[x - firstCol - r];
        out[x] = (juce::uint8) (int) ((float) sum / (float) (rows * (hi - lo + 1)));
    }
}

// AVX-512 forms of the three steps, sixteen or thirty-two columns a step, with the same integer
// sums and single-precision quotients.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized" // GCC 12 and its own AVX-512 intrinsics
#if ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TW_ROWS_AVX512 inline __m512i thirtyTwoWords (const juce::uint8* p)
{
    return _mm512_cvtepu8_epi16 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)));
}

TW_ROWS_AVX512 int updateColumnsAvx512 (const BoxRows& b, const juce::uint8* added, const juce::uint8* removed)
{
    std::uint16_t* c = b.column;
    const int cols = b.cols;
    int k = 0;
    for (; k + 32 <= cols; k += 32)
    {
        __m512i sum = _mm512_loadu_si512 (c + k);
        if (added != nullptr)
            sum = _mm512_add_epi16 (sum, thirtyTwoWords (added + k));
        if (removed != nullptr)
            sum = _mm512_sub_epi16 (sum, thirtyTwoWords (removed + k));
        _mm512_storeu_si512 (c + k, sum);
    }
    return k;
}

TW_ROWS_AVX512 std::pair<int, std::uint32_t> scanColumnsAvx512 (const BoxRows& b)
{
    // Each 128-bit lane scanned in the register, then the totals of the lanes before added to
    // each lane in two steps (the lane before, then the two before that), then the running total
    // of all the columns before. The running total is carried by adds alone.
    const std::uint16_t* column = b.column;
    std::uint32_t* prefix = b.prefix;
    const int cols = b.cols;
    const __m512i laneBefore = _mm512_setr_epi32 (0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11);
    const __m512i twoLanesBefore = _mm512_setr_epi32 (0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7);
    const __m512i last = _mm512_set1_epi32 (15);
    __m512i carry = _mm512_setzero_si512();
    int k = 0;
    for (; k + 16 <= cols; k += 16)
    {
        __m512i v = _mm512_cvtepu16_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (column + k)));
        v = _mm512_add_epi32 (v, _mm512_bslli_epi128 (v, 4));
        v = _mm512_add_epi32 (v, _mm512_bslli_epi128 (v, 8));
        v = _mm512_mask_add_epi32 (v, 0xfff0, v, _mm512_permutexvar_epi32 (laneBefore, v));
        v = _mm512_mask_add_epi32 (v, 0xff00, v, _mm512_permutexvar_epi32 (twoLanesBefore, v));
        _mm512_storeu_si512 (prefix + k + 1, _mm512_add_epi32 (v, carry));
        carry = _mm512_add_epi32 (carry, _mm512_permutexvar_epi32 (last, v));
    }
    return { k, (std::uint32_t) _mm_cvtsi128_si32 (_mm512_castsi512_si128 (carry)) };
}

// Whole windows from x up to end, sixteen a step; the means (0..255) narrow to bytes in one step.
TW_ROWS_AVX512 int wholeMeansAvx512 (const BoxRows& b, juce::uint8* out, int x, int end, int firstCol, float area)
{
    const std::uint32_t* upper = b.prefix - firstCol + b.r + 1;
    const std::uint32_t* lower = b.prefix - firstCol - b.r;
    const __m512 divisor = _mm512_set1_ps (area);
    for (; x + 16 <= end; x += 16)
    {
        const __m512i sum = _mm512_sub_epi32 (_mm512_loadu_si512 (upper + x), _mm512_loadu_si512 (lower + x));
        const __m512i mean = _mm512_cvttps_epi32 (_mm512_div_ps (_mm512_cvtepi32_ps (sum), divisor));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm512_cvtusepi32_epi8 (mean));
    }
    return x;
}
#pragma GCC diagnostic pop

#define TW_BOX_AVX2 __attribute__ ((target ("avx2")))

// The AVX2 forms of the three steps do what they can in whole vectors and return where the SSE2
// forms take over.
__attribute__ ((target ("avx2"))) inline __m256i sixteenWords (const juce::uint8* p, int k)
{
    return p != nullptr ? _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + k)))
                        : _mm256_setzero_si256();
}

__attribute__ ((target ("avx2"))) int updateColumnsAvx2 (const BoxRows& b, const juce::uint8* added,
                                                         const juce::uint8* removed)
{
    std::uint16_t* c = b.column;
    int k = 0;
    for (; k + 16 <= b.cols; k += 16)
    {
        auto* c0 = reinterpret_cast<__m256i*> (c + k);
        _mm256_storeu_si256 (c0, _mm256_sub_epi16 (_mm256_add_epi16 (_mm256_loadu_si256 (c0), sixteenWords (added, k)),
                                                   sixteenWords (removed, k)));
    }
    return k;
}

__attribute__ ((target ("avx2"))) std::pair<int, std::uint32_t> scanColumnsAvx2 (const BoxRows& b)
{
    // Eight columns a step: each 128-bit half scanned in the register, the low half's total added
    // to the high half, then the total of all columns before added to the eight.
    __m256i carry = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32 (7);
    int k = 0;
    for (; k + 8 <= b.cols; k += 8)
    {
        __m256i v = _mm256_cvtepu16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (b.column + k)));
        v = _mm256_add_epi32 (v, _mm256_slli_si256 (v, 4));
        v = _mm256_add_epi32 (v, _mm256_slli_si256 (v, 8));
        const __m256i lowTotal = _mm256_shuffle_epi32 (v, 0xff);
        v = _mm256_add_epi32 (v, _mm256_permute2x128_si256 (lowTotal, lowTotal, 0x08));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (b.prefix + k + 1), _mm256_add_epi32 (v, carry));
        carry = _mm256_add_epi32 (carry, _mm256_permutevar8x32_epi32 (v, top));
    }
    return { k, (std::uint32_t) _mm256_cvtsi256_si32 (carry) };
}

// Eight means from position at on.
__attribute__ ((target ("avx2"))) inline __m256i eightMeans (const BoxRows& b, int at, int firstCol, __m256 vRows,
                                                             __m256 vLast)
{
    const __m256 vR = _mm256_set1_ps ((float) b.r);
    const __m256 steps = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256i sum =
        _mm256_sub_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b.prefix + (at - firstCol + b.r + 1))),
                          _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b.prefix + (at - firstCol - b.r))));
    const __m256 xs = _mm256_add_ps (_mm256_set1_ps ((float) at), steps);
    const __m256 width = _mm256_add_ps (_mm256_sub_ps (_mm256_min_ps (_mm256_add_ps (xs, vR), vLast),
                                                       _mm256_max_ps (_mm256_sub_ps (xs, vR), _mm256_setzero_ps())),
                                        _mm256_set1_ps (1.0f));
    return _mm256_cvttps_epi32 (_mm256_div_ps (_mm256_cvtepi32_ps (sum), _mm256_mul_ps (vRows, width)));
}

__attribute__ ((target ("avx2"))) int meansAvx2 (const BoxRows& b, juce::uint8* out, int x, int to, int firstCol,
                                                 int workW, int rows)
{
    const __m256 vRows = _mm256_set1_ps ((float) rows), vLast = _mm256_set1_ps ((float) (workW - 1));
    auto store = [out] (int at, __m256i low, __m256i high) TW_BOX_AVX2
    {
        // The in-half pack gives positions 0-3, 8-11, 4-7, 12-15; the permute puts them in order.
        const __m256i words = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (low, high), 0xd8);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + at),
                          _mm_packus_epi16 (_mm256_castsi256_si128 (words), _mm256_extracti128_si256 (words, 1)));
    };
    // Clipped windows at the left, then whole ones, which share one area, then the rest.
    for (; x + 16 <= to + 1 && x < b.r; x += 16)
        store (x, eightMeans (b, x, firstCol, vRows, vLast), eightMeans (b, x + 8, firstCol, vRows, vLast));
    const __m256 area = _mm256_set1_ps ((float) (rows * (2 * b.r + 1)));
    if (sxrows::hasAvx512())
        x = wholeMeansAvx512 (b, out, x, std::min (to + 1, workW - b.r), firstCol, (float) (rows * (2 * b.r + 1)));
    for (; x + 16 <= std::min (to + 1, workW - b.r); x += 16)
    {
        const std::uint32_t* upper = b.prefix + (x - firstCol + b.r + 1);
        const std::uint32_t* lower = b.prefix + (x - firstCol - b.r);
        const __m256i low = _mm256_sub_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (upper)),
                                              _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lower)));
        const __m256i high = _mm256_sub_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (upper + 8)),
                                               _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lower + 8)));
        store (x, _mm256_cvttps_epi32 (_mm256_div_ps (_mm256_cvtepi32_ps (low), area)),
               _mm256_cvttps_epi32 (_mm256_div_ps (_mm256_cvtepi32_ps (high), area)));
    }
    for (; x + 16 <= to + 1; x += 16)
        store (x, eightMeans (b, x, firstCol, vRows, vLast), eightMeans (b, x + 8, firstCol, vRows, vLast));
    return x;
}

void boxBlurAlphaExact (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int r, int workW, int workH,
                        int left, int top, int right, int bottom)
{
    const int firstCol = std::max (left - r, 0);
    const int lastCol = std::min (right + r, workW - 1);
    const int cols = lastCol - firstCol + 1;
    std::vector<std::uint16_t> column ((size_t) cols, 0);
    std::vector<std::uint32_t> padded ((size_t) (cols + 2 * r + 2), 0);
    const BoxRows b { cols, r, column.data(), padded.data() + r };
    const bool avx2 = sxrows::hasAvx2(), avx512 = sxrows::hasAvx512();

    auto update = [&] (int added, int removed)
    {
        const juce::uint8* a = added >= 0 ? source.getLinePointer (added) + firstCol : nullptr;
        const juce::uint8* d = removed >= 0 ? source.getLinePointer (removed) + firstCol : nullptr;
        updateColumnsSse2 (b, a, d, avx512 ? updateColumnsAvx512 (b, a, d) : avx2 ? updateColumnsAvx2 (b, a, d) : 0);
    };

    for (int row = std::max (top - r - 1, 0); row <= top + r - 1 && row < workH; ++row)
        update (row, -1);

    for (int y = top; y <= bottom; ++y)
    {
        update (y + r < workH ? y + r : -1, y - r - 1);
        const int rows = std::min (y + r, workH - 1) - std::max (y - r, 0) + 1;
        if (avx2)
        {
            const auto [k, running] = avx512 ? scanColumnsAvx512 (b) : scanColumnsAvx2 (b);
            scanColumnsSse2 (b, k, running);
        }
        else
            scanColumnsSse2 (b, 0, 0);
        std::fill (b.prefix + cols + 1, b.prefix + cols + r + 2, b.prefix[cols]);

        juce::uint8* out = destination.getLinePointer (y);
        const int x = avx2 ? meansAvx2 (b, out, left, right, firstCol, workW, rows) : left;
        meansSse2 (b, out, x, right, firstCol, workW, rows);
    }
}
} // namespace

void boxBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius, const FloatBox* area)
{
    const int workW = std::min (source.width, destination.width);
    const int workH = std::min (source.height, destination.height);
    // "Below 1" is the whole half-width: 0.4 copies, 0.5 already takes a 3 x 3 window. Windows are
    // cut at the picture's edges, so every half-width from the larger side on covers the whole
    // picture alike: a larger (or infinite) radius is taken as that side. Not a number copies.
    const int widest = std::max (std::max (workW, workH), 1);
    const int r = radius >= (float) widest ? widest : radius >= 0.5f ? (int) (radius + 0.5f) : 0;
    if (r < 1)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }

    if (workW <= 0 || workH <= 0)
        return;

    int left = 0, top = 0, right = workW - 1, bottom = workH - 1;
    if (area != nullptr)
    {
        left = std::max ((int) area->left, 0);
        top = std::max ((int) area->top, 0);
        right = std::min ((int) area->right, workW - 1);
        bottom = std::min ((int) area->bottom, workH - 1);
        if (left > right || top > bottom)
            return;
    }

    // Reading and writing the same bytes would feed blurred rows back into the window.
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = sxReadableSource (destination, source, copy);

    if (r <= exactRadiusLimit)
        boxBlurAlphaExact (*src, destination, r, workW, workH, left, top, right, bottom);
    else
        boxBlurAlphaWide (*src, destination, r, workW, workH, left, top, right, bottom);
}
