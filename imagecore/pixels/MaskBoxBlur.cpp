#include "imagecore/pixels/MaskBoxBlur.h"
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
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
// of bytes, so its sum fits 16 bits and eight columns are updated at once; along a row the window
// sums are differences of a running (prefix) sum of the columns, four at a time away from the
// edges. The quotient of two exact integers below 2^24 divided in single precision truncates to
// the integer quotient, which is what the float rule gives for them.
void boxBlurAlphaExact (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int r, int workW, int workH,
                        int left, int top, int right, int bottom)
{
    const int firstCol = std::max (left - r, 0);
    const int lastCol = std::min (right + r, workW - 1);
    const int cols = lastCol - firstCol + 1;
    std::vector<std::uint16_t> column ((size_t) cols, 0);
    // prefix[k + 1] = sum of column[0..k]; prefix[0] = 0.
    std::vector<std::uint32_t> prefix ((size_t) cols + 1, 0);

    auto addRow = [&] (int row, bool add)
    {
        const juce::uint8* p = source.getLinePointer (row) + firstCol;
        std::uint16_t* c = column.data();
        int k = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; k + 16 <= cols; k += 16)
        {
            const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + k));
            auto* c0 = reinterpret_cast<__m128i*> (c + k);
            auto* c1 = reinterpret_cast<__m128i*> (c + k + 8);
            const __m128i lo = _mm_unpacklo_epi8 (v, zero), hi = _mm_unpackhi_epi8 (v, zero);
            if (add)
            {
                _mm_storeu_si128 (c0, _mm_add_epi16 (_mm_loadu_si128 (c0), lo));
                _mm_storeu_si128 (c1, _mm_add_epi16 (_mm_loadu_si128 (c1), hi));
            }
            else
            {
                _mm_storeu_si128 (c0, _mm_sub_epi16 (_mm_loadu_si128 (c0), lo));
                _mm_storeu_si128 (c1, _mm_sub_epi16 (_mm_loadu_si128 (c1), hi));
            }
        }
#endif
        for (; k < cols; ++k)
            c[k] = (std::uint16_t) (add ? c[k] + p[k] : c[k] - p[k]);
    };

    for (int row = std::max (top - r - 1, 0); row <= top + r - 1 && row < workH; ++row)
        addRow (row, true);

    for (int y = top; y <= bottom; ++y)
    {
        if (y + r < workH)
            addRow (y + r, true);
        if (y - r - 1 >= 0)
            addRow (y - r - 1, false);
        const int rows = std::min (y + r, workH - 1) - std::max (y - r, 0) + 1;

        std::uint32_t running = 0;
        int k = 0;
#if defined(__SSE2__)
        // Eight columns at a time: each half of four scanned in the register (shifted copies
        // added), then the running total of the columns before it added to all four.
        {
            const __m128i zero = _mm_setzero_si128();
            __m128i carry = _mm_setzero_si128();
            auto scan = [&] (__m128i v)
            {
                v = _mm_add_epi32 (v, _mm_slli_si128 (v, 4));
                v = _mm_add_epi32 (v, _mm_slli_si128 (v, 8));
                v = _mm_add_epi32 (v, carry);
                carry = _mm_shuffle_epi32 (v, 0xff);
                return v;
            };
            for (; k + 8 <= cols; k += 8)
            {
                const __m128i c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (column.data() + k));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (prefix.data() + k + 1),
                                  scan (_mm_unpacklo_epi16 (c, zero)));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (prefix.data() + k + 5),
                                  scan (_mm_unpackhi_epi16 (c, zero)));
            }
            running = (std::uint32_t) _mm_cvtsi128_si32 (carry);
        }
#endif
        for (; k < cols; ++k)
        {
            running += column[(size_t) k];
            prefix[(size_t) k + 1] = running;
        }
        // The window of x covers columns max(x - r, 0)..min(x + r, workW - 1); relative to
        // firstCol those are lo..hi, its sum prefix[hi + 1] - prefix[lo].
        juce::uint8* out = destination.getLinePointer (y);
        auto one = [&] (int x)
        {
            const int lo = std::max (x - r, 0), hi = std::min (x + r, workW - 1);
            const std::uint32_t sum = prefix[(size_t) (hi - firstCol + 1)] - prefix[(size_t) (lo - firstCol)];
            out[x] = (juce::uint8) (int) ((float) sum / (float) (rows * (hi - lo + 1)));
        };
        // Windows wholly inside the image: x - r >= 0 and x + r <= workW - 1.
        const int innerFrom = std::max (left, r), innerTo = std::min (right, workW - 1 - r);
        int x = left;
        for (; x <= right && x < innerFrom; ++x)
            one (x);
#if defined(__SSE2__)
        if (x <= innerTo)
        {
            const __m128 count = _mm_set1_ps ((float) (rows * (2 * r + 1)));
            for (; x + 16 <= innerTo + 1; x += 16)
            {
                const std::uint32_t* upper = prefix.data() + (x + r - firstCol + 1);
                const std::uint32_t* lower = prefix.data() + (x - r - firstCol);
                __m128i q[4];
                for (int part = 0; part < 4; ++part)
                {
                    const __m128i sum =
                        _mm_sub_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (upper + 4 * part)),
                                       _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lower + 4 * part)));
                    q[part] = _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (sum), count));
                }
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x),
                                  _mm_packus_epi16 (_mm_packs_epi32 (q[0], q[1]), _mm_packs_epi32 (q[2], q[3])));
            }
        }
#endif
        for (; x <= right; ++x)
            one (x);
    }
}
} // namespace

void boxBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius, const FloatBox* area)
{
    // "Below 1" is the whole half-width: 0.4 copies, 0.5 already takes a 3 x 3 window.
    const int r = (int) (radius + 0.5f);
    if (r < 1)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }

    const int workW = std::min (source.width, destination.width);
    const int workH = std::min (source.height, destination.height);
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
