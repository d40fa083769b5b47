#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxBilinear.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/PixelSpan.h"
#include "imagecore/pixels/SxRowOps.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxImageTurns.h"
#include "imagecore/pixels/FloatBox.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include <emmintrin.h>
#include <immintrin.h>

using namespace sxpixel;

namespace
{
// Keys cubic convolution weight, a = -0.5.
inline float cubicWeight (float t) noexcept
{
    t = std::abs (t);
    if (t < 1.0f)
        return 1.5f * t * t * t - 2.5f * t * t + 1.0f;
    return -0.5f * t * t * t + 2.5f * t * t - 4.0f * t + 2.0f;
}

inline float clampFloat (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo; // NaN goes to the low edge
    return v > hi ? hi : v;
}

// Integer part of a coordinate, limited so that the conversion is always defined.
inline int coordinate (float v) noexcept
{
    if (! (v == v))
        return -0x40000000;
    return (int) clampFloat (v, -1.0e9f, 1.0e9f);
}

// Copies the part of the source's box B that lands inside both images to P, row by row; the
// whole image at once when that is what the call amounts to. Shared by both image kinds.
template <typename Image>
void copyClippedRegion (Image& target, const Image& source, const FloatBox& B, const SxPoint& P)
{
    const int px = coordinate (P.x), py = coordinate (P.y);
    const int offX = coordinate ((float) px - B.left), offY = coordinate ((float) py - B.top);
    const int x0 = std::max ({ px, 0, offX });
    const int x1 = std::min ({ coordinate ((float) offX + B.right), target.width - 1, source.width + offX - 1 });
    const int y0 = std::max ({ py, 0, offY });
    const int y1 = std::min ({ coordinate ((float) offY + B.bottom), target.height - 1, source.height + offY - 1 });

    if (target.width == source.width && target.height == source.height && x0 == 0 && y0 == 0 &&
        x1 == target.width - 1 && y1 == target.height - 1 && P.x == 0.0f && P.y == 0.0f)
    {
        target.copyFrom (source);
        return;
    }
    if (x1 < x0)
        return;
    const size_t rowBytes = (size_t) (x1 - x0 + 1) * sizeof (*target.getLinePointer (0));
    for (int y = y0; y <= y1; ++y)
        std::memmove (target.getLinePointer (y) + x0, source.getLinePointer (y - offY) + (x0 - offX), rowBytes);
}

// Copies the part of the source's box that lies in the source to P pixel by pixel, leaving out
// what falls outside the target; convert gives the target pixel of each source pixel.
template <typename Source, typename Convert>
void copyRegionPixelwise (SxImageRgbaBytes& target, const Source& source, const FloatBox& box, const SxPoint& P,
                          Convert convert)
{
    const PixelSpan s = PixelSpan::ofBox (box, source.width, source.height);
    const int bx = coordinate (box.left), by = coordinate (box.top);
    const int px = coordinate (P.x), py = coordinate (P.y);
    for (int sy = s.y0; sy <= s.y1; ++sy)
    {
        const juce::int64 dy = (juce::int64) py + (sy - by);
        if (dy < 0 || dy >= target.height)
            continue;
        for (int sx = s.x0; sx <= s.x1; ++sx)
        {
            const juce::int64 dx = (juce::int64) px + (sx - bx);
            if (dx >= 0 && dx < target.width)
                target.getLinePointer ((int) dy)[dx] = convert (source.getLinePointer (sy)[sx]);
        }
    }
}

using sxbilinear::bilinearRgba;
using sxbilinear::mixTruncated;
using sxbilinear::pixelToFloats;

// The 4 x 4 neighbourhood indices around (int x, int y), clamped into the image.
struct Neighbourhood
{
    int xs[4], ys[4];
    float fx, fy;

    Neighbourhood (float x, float y, int width, int height) noexcept
    {
        const int ix = (int) x, iy = (int) y;
        fx = x - (float) ix;
        fy = y - (float) iy;
        for (int i = 0; i < 4; ++i)
        {
            xs[i] = std::min (std::max (ix - 1 + i, 0), width - 1);
            ys[i] = std::min (std::max (iy - 1 + i, 0), height - 1);
        }
    }
};

// Bicubic (Keys) combination of 4 x 4 values, rows outer; plus 0.5, truncated, clamped.
template <typename Value>
int bicubicByte (const Neighbourhood& n, Value&& value) noexcept
{
    const float wx[4] = { cubicWeight (n.fx + 1.0f), cubicWeight (n.fx), cubicWeight (1.0f - n.fx),
                          cubicWeight (2.0f - n.fx) };
    const float wy[4] = { cubicWeight (n.fy + 1.0f), cubicWeight (n.fy), cubicWeight (1.0f - n.fy),
                          cubicWeight (2.0f - n.fy) };
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        float row = 0.0f;
        for (int i = 0; i < 4; ++i)
            row += wx[i] * (float) value (n.xs[i], n.ys[j]);
        sum += wy[j] * row;
    }
    return truncToByte (sum + 0.5f);
}

// The four-point curve through each row, then through the four row results.
template <typename Value>
int fourPointByte (const Neighbourhood& n, Value&& value) noexcept
{
    float rows[4];
    for (int j = 0; j < 4; ++j)
        rows[j] = interpolateFourPoint (n.fx, (float) value (n.xs[0], n.ys[j]), (float) value (n.xs[1], n.ys[j]),
                                        (float) value (n.xs[2], n.ys[j]), (float) value (n.xs[3], n.ys[j]));
    return truncToByte (interpolateFourPoint (n.fy, rows[0], rows[1], rows[2], rows[3]) + 0.5f);
}

// One window of the area average: the positions [start, end) of a row or column. Positions
// before 0 count but add nothing; the end never passes the source.
struct Window
{
    int start = 0, end = 0;
};

// Windows of destination positions p0..p1 for a mapping source(p) = (p - d0) * scale + s0, read
// while below min(size, source(p + 1)), raised to source(p) + 1 when not above source(p).
template <typename Map>
std::vector<Window> areaWindows (int p0, int p1, int size, Map&& source)
{
    std::vector<Window> windows;
    windows.reserve ((size_t) std::max (p1 - p0 + 1, 0));
    for (int p = p0; p <= p1; ++p)
    {
        const float a = source (p);
        float b = source (p + 1);
        if (! (b > a))
            b = a + 1.0f;
        const float limit = std::min ((float) size, b);
        Window w;
        w.start = coordinate (a);
        int e = w.start;
        // The loop condition of the definition, counted directly: positions i with i < limit.
        if ((float) e < limit)
        {
            e = (int) std::ceil (clampFloat (limit, -1.0e9f, 1.0e9f));
            while ((float) (e - 1) >= limit)
                --e;
            while ((float) e < limit)
                ++e;
        }
        w.end = std::max (e, w.start);
        windows.push_back (w);
    }
    return windows;
}

// Pixels 0 .. n - 1 of an area-averaged row, four at a time: each window's sums from the running
// column totals at its first and end column, times the inverse of its count (0 for an empty
// window), truncated. Returns the pixels written.
TW_ROWS_AVX512 int averageWindowsAvx512 (const juce::uint32* totals, const int* firsts, const int* ends,
                                         const float* inverses, juce::uint32* out, int n) noexcept
{
    const __m512i spread = _mm512_set_epi32 (3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    auto lanes = [totals] (int at) { return _mm_loadu_si128 ((const __m128i*) (totals + (size_t) at * 4)); };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m512i end = _mm512_zextsi128_si512 (lanes (ends[i]));
        end = _mm512_inserti32x4 (end, lanes (ends[i + 1]), 1);
        end = _mm512_inserti32x4 (end, lanes (ends[i + 2]), 2);
        end = _mm512_inserti32x4 (end, lanes (ends[i + 3]), 3);
        __m512i first = _mm512_zextsi128_si512 (lanes (firsts[i]));
        first = _mm512_inserti32x4 (first, lanes (firsts[i + 1]), 1);
        first = _mm512_inserti32x4 (first, lanes (firsts[i + 2]), 2);
        first = _mm512_inserti32x4 (first, lanes (firsts[i + 3]), 3);
        // The zero-masked forms: GCC 12 warns of the undefined vectors the plain ones start from.
        const __m512 inverse =
            _mm512_maskz_permutexvar_ps (0xffff, spread, _mm512_zextps128_ps512 (_mm_loadu_ps (inverses + i)));
        const __m512i v = _mm512_maskz_cvttps_epi32 (
            0xffff, _mm512_mul_ps (inverse, _mm512_maskz_cvtepi32_ps (0xffff, _mm512_sub_epi32 (end, first))));
        // Every lane is 0 .. 255 here: the unsigned narrowing is the two saturating packs.
        _mm_storeu_si128 ((__m128i*) (out + i), _mm512_maskz_cvtusepi32_epi8 (0xffff, v));
    }
    return i;
}

// The running column totals of up to four source rows from column c (whose total, that of the
// columns before it, totals already holds), four columns a step: the columns' bytes summed in
// 32-bit lanes, their running sums within the register by two shifted adds, then the total before
// them added. The same whole-number sums as one column at a time. Returns the first column left.
TW_ROWS_AVX512 int columnTotalsAvx512 (const juce::uint32* const* rows, int rowCount, int c, int end,
                                       juce::uint32* totals) noexcept
{
    const __m512i zero = _mm512_setzero_si512();
    __m512i before =
        _mm512_maskz_broadcast_i32x4 (0xffff, _mm_loadu_si128 ((const __m128i*) (totals + (size_t) c * 4)));
    for (; c + 4 <= end; c += 4)
    {
        __m512i x = _mm512_maskz_cvtepu8_epi32 (0xffff, _mm_loadu_si128 ((const __m128i*) (rows[0] + c)));
        for (int k = 1; k < rowCount; ++k)
            x = _mm512_add_epi32 (
                x, _mm512_maskz_cvtepu8_epi32 (0xffff, _mm_loadu_si128 ((const __m128i*) (rows[k] + c))));
        x = _mm512_add_epi32 (x, _mm512_maskz_alignr_epi32 (0xffff, x, zero, 12)); // plus the column before
        x = _mm512_add_epi32 (x, _mm512_maskz_alignr_epi32 (0xffff, x, zero, 8));  // plus the two before those
        x = _mm512_add_epi32 (x, before);
        _mm512_storeu_si512 (totals + (size_t) (c + 1) * 4, x);
        before = _mm512_maskz_shuffle_i32x4 (0xffff, x, x, 0xff);
    }
    return c;
}

// Area average of RGBA pixels. Up to 65793 positions a window (255 * count < 2^24) every float
// sum of whole bytes is exact, so the sums are taken in integers; larger windows add in float
// in the defined order (rows outer, columns inner, one position at a time).
void areaAverageRgba (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const PixelSpan& span,
                      const std::vector<Window>& cols, const std::vector<Window>& rows)
{
    const int sw = src.width;
    int minCol = sw, maxCol = 0;
    juce::int64 maxCols = 0, maxRows = 0;
    for (auto& c : cols)
    {
        minCol = std::min (minCol, std::max (c.start, 0));
        maxCol = std::max (maxCol, c.end);
        maxCols = std::max (maxCols, (juce::int64) (c.end - c.start));
    }
    for (auto& r : rows)
        maxRows = std::max (maxRows, (juce::int64) (r.end - r.start));
    // A window that starts past the source is empty; only real columns are summed.
    maxCol = std::min (maxCol, sw);
    minCol = std::min (minCol, maxCol);

    if (maxCols * maxRows * 255 < (juce::int64) (1 << 24))
    {
        // Column sums of the window's rows, four 32-bit lanes a pixel. Each output row is summed
        // afresh, so bands of rows (each with its own sums) can be worked out side by side.
        // 1 / count for every count a window can have, divided as the one-window sum would be.
        std::vector<float> inverse ((size_t) (maxCols * maxRows + 1), 0.0f);
        for (size_t n = 1; n < inverse.size(); ++n)
            inverse[n] = 1.0f / (float) n;
        // Each output column's first and end column in the running totals (positions before 0
        // count but add nothing; an empty window reads any real column, its inverse being 0).
        const int outColumns = span.x1 - span.x0 + 1;
        std::vector<int> firsts ((size_t) std::max (outColumns, 0)), ends ((size_t) std::max (outColumns, 0));
        for (int i = 0; i < outColumns; ++i)
        {
            const Window& cw = cols[(size_t) i];
            const int first = std::max (cw.start, 0);
            const bool empty = cw.end - cw.start <= 0;
            firsts[(size_t) i] = empty ? minCol : first;
            ends[(size_t) i] = empty ? minCol : std::max (cw.end, first);
        }
        const bool wide = sxrows::hasAvx512();
        auto reduceRows = [&] (int firstRow, int endRow)
        {
            std::vector<float> inverses ((size_t) std::max (outColumns, 0));
            int inversesRowCount = -1; // the row count inverses were worked out for
            std::vector<juce::uint32> colSums ((size_t) std::max (maxCol, 1) * 4);
            // Running totals of the column sums from minCol: a window's sum is two reads, however wide.
            std::vector<juce::uint32> totals ((size_t) (maxCol + 1) * 4);
            const __m128i zero = _mm_setzero_si128();
            for (int y = span.y0 + firstRow; y < span.y0 + endRow; ++y)
            {
                const Window& rw = rows[(size_t) (y - span.y0)];
                const int firstSource = std::max (rw.start, 0), sourceRows = std::max (rw.end - firstSource, 0);
                __m128i running = zero;
                _mm_storeu_si128 ((__m128i*) (totals.data() + (size_t) minCol * 4), running);
                if (sourceRows <= 4)
                {
                    // A few rows (a reduction by up to about four): each column's bytes summed in
                    // 16-bit lanes and added straight to the running totals, in one pass.
                    const juce::uint32* sourceRow[4] = {};
                    for (int k = 0; k < sourceRows; ++k)
                        sourceRow[k] = src.getLinePointer (firstSource + k);
                    int c = minCol;
                    if (wide && sourceRows > 0)
                    {
                        c = columnTotalsAvx512 (sourceRow, sourceRows, c, maxCol, totals.data());
                        running = _mm_loadu_si128 ((const __m128i*) (totals.data() + (size_t) c * 4));
                    }
                    if (sourceRows == 2)
                    {
                        // The usual case of a slight reduction, two columns a step.
                        const juce::uint32 *upper = sourceRow[0], *lower = sourceRow[1];
                        for (; c + 2 <= maxCol; c += 2)
                        {
                            const __m128i both = _mm_add_epi16 (
                                _mm_unpacklo_epi8 (_mm_loadl_epi64 ((const __m128i*) (upper + c)), zero),
                                _mm_unpacklo_epi8 (_mm_loadl_epi64 ((const __m128i*) (lower + c)), zero));
                            running = _mm_add_epi32 (running, _mm_unpacklo_epi16 (both, zero));
                            _mm_storeu_si128 ((__m128i*) (totals.data() + (size_t) (c + 1) * 4), running);
                            running = _mm_add_epi32 (running, _mm_unpackhi_epi16 (both, zero));
                            _mm_storeu_si128 ((__m128i*) (totals.data() + (size_t) (c + 2) * 4), running);
                        }
                    }
                    for (; c < maxCol; ++c)
                    {
                        __m128i column = zero;
                        for (int k = 0; k < sourceRows; ++k)
                            column = _mm_add_epi16 (
                                column, _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) sourceRow[k][c]), zero));
                        running = _mm_add_epi32 (running, _mm_unpacklo_epi16 (column, zero));
                        _mm_storeu_si128 ((__m128i*) (totals.data() + (size_t) (c + 1) * 4), running);
                    }
                }
                else
                {
                    std::fill (colSums.begin() + (ptrdiff_t) minCol * 4, colSums.begin() + (ptrdiff_t) maxCol * 4, 0u);
                    for (int sy = firstSource; sy < rw.end; ++sy)
                    {
                        const juce::uint32* s = src.getLinePointer (sy);
                        juce::uint32* cs = colSums.data();
                        int c = minCol;
                        for (; c + 4 <= maxCol; c += 4)
                        {
                            const __m128i px = _mm_loadu_si128 ((const __m128i*) (s + c));
                            const __m128i lo = _mm_unpacklo_epi8 (px, zero), hi = _mm_unpackhi_epi8 (px, zero);
                            __m128i* out = (__m128i*) (cs + (size_t) c * 4);
                            _mm_storeu_si128 (out + 0,
                                              _mm_add_epi32 (_mm_loadu_si128 (out + 0), _mm_unpacklo_epi16 (lo, zero)));
                            _mm_storeu_si128 (out + 1,
                                              _mm_add_epi32 (_mm_loadu_si128 (out + 1), _mm_unpackhi_epi16 (lo, zero)));
                            _mm_storeu_si128 (out + 2,
                                              _mm_add_epi32 (_mm_loadu_si128 (out + 2), _mm_unpacklo_epi16 (hi, zero)));
                            _mm_storeu_si128 (out + 3,
                                              _mm_add_epi32 (_mm_loadu_si128 (out + 3), _mm_unpackhi_epi16 (hi, zero)));
                        }
                        for (; c < maxCol; ++c)
                            for (int k = 0; k < 4; ++k)
                                cs[(size_t) c * 4 + (size_t) k] += (juce::uint32) byteOf (s[c], k);
                    }
                    for (int c = minCol; c < maxCol; ++c)
                    {
                        running = _mm_add_epi32 (running,
                                                 _mm_loadu_si128 ((const __m128i*) (colSums.data() + (size_t) c * 4)));
                        _mm_storeu_si128 ((__m128i*) (totals.data() + (size_t) (c + 1) * 4), running);
                    }
                }
                const int rowCount = rw.end - rw.start;
                juce::uint32* d = dst.getLinePointer (y);
                int x = span.x0;
                if (wide)
                {
                    // Rows of a reduction mostly have the same number of source rows as the one before.
                    if (rowCount != inversesRowCount)
                    {
                        for (int i = 0; i < outColumns; ++i)
                        {
                            const Window& cw = cols[(size_t) i];
                            inverses[(size_t) i] = inverse[(size_t) std::max (rowCount * (cw.end - cw.start), 0)];
                        }
                        inversesRowCount = rowCount;
                    }
                    x += averageWindowsAvx512 (totals.data(), firsts.data(), ends.data(), inverses.data(), d + x,
                                               outColumns);
                }
                for (; x <= span.x1; ++x)
                {
                    const Window& cw = cols[(size_t) (x - span.x0)];
                    const int count = rowCount * (cw.end - cw.start);
                    if (count <= 0)
                    {
                        d[x] = 0;
                        continue;
                    }
                    const int first = firsts[(size_t) (x - span.x0)], end = ends[(size_t) (x - span.x0)];
                    const __m128i sum =
                        _mm_sub_epi32 (_mm_loadu_si128 ((const __m128i*) (totals.data() + (size_t) end * 4)),
                                       _mm_loadu_si128 ((const __m128i*) (totals.data() + (size_t) first * 4)));
                    const __m128 scaled = _mm_mul_ps (_mm_set1_ps (inverse[(size_t) count]), _mm_cvtepi32_ps (sum));
                    __m128i v = _mm_cvttps_epi32 (scaled);
                    v = _mm_packs_epi32 (v, v);
                    v = _mm_packus_epi16 (v, v);
                    d[x] = (juce::uint32) _mm_cvtsi128_si32 (v);
                }
            }
        };
        const int outRows = span.y1 - span.y0 + 1;
        if (&dst == &src)
            reduceRows (0, outRows);
        else
            sxparallel::forRowBands (outRows, (juce::int64) sw * std::max<juce::int64> (1, maxRows), reduceRows);
        return;
    }

    for (int y = span.y0; y <= span.y1; ++y)
    {
        const Window& rw = rows[(size_t) (y - span.y0)];
        juce::uint32* d = dst.getLinePointer (y);
        for (int x = span.x0; x <= span.x1; ++x)
        {
            const Window& cw = cols[(size_t) (x - span.x0)];
            float sums[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            int count = 0;
            for (int sy = rw.start; sy < rw.end; ++sy)
                for (int sx = cw.start; sx < cw.end; ++sx)
                {
                    const juce::uint32 p = src.getPixel (sx, sy);
                    for (int k = 0; k < 4; ++k)
                        sums[k] += (float) byteOf (p, k);
                    ++count;
                }
            if (count == 0)
            {
                d[x] = 0;
                continue;
            }
            const float inv = 1.0f / (float) count;
            d[x] = makeWord (truncToByte (inv * sums[0]), truncToByte (inv * sums[1]), truncToByte (inv * sums[2]),
                             truncToByte (inv * sums[3]));
        }
    }
}

// Moves the pixels of a freshly built image into target (which takes over its size) and lets the
// emptied image free what target held before.
void takePixels (SxImageRgbaBytes& target, SxImageRgbaBytes* fresh)
{
    std::swap (target.pixels, fresh->pixels);
    std::swap (target.width, fresh->width);
    std::swap (target.height, fresh->height);
    std::swap (target.ownsPixels, fresh->ownsPixels);
    delete fresh;
}

void takePixels (SxImageAlphaByte& target, SxImageAlphaByte* fresh)
{
    std::swap (target.pixels, fresh->pixels);
    std::swap (target.width, fresh->width);
    std::swap (target.height, fresh->height);
    delete fresh;
}

// Writes the image turned a quarter clockwise (or counter-clockwise) into out, which is height x width.
template <bool clockwise, typename Image>
void turnQuarter (const Image& image, Image& out)
{
    sxturns::transpose (image.pixels, (size_t) image.width, out.pixels, (size_t) out.width, image.width, image.height,
                        ! clockwise, clockwise);
}

// A new image of the given size whose every pixel the caller writes; throws when memory runs out.
SxImageRgbaBytes* createForOverwrite (int width, int height)
{
    auto* image = SxImageRgbaBytes::createUninitialised (width, height);
    if (image == nullptr)
        throw std::bad_alloc();
    return image;
}
} // namespace

//==============================================================================
juce::uint32 SxImageRgbaBytes::sample (float x, float y, int type) const
{
    if (width <= 0 || height <= 0)
        return 0;
    x = clampFloat (x, 0.0f, (float) (width - 1));
    y = clampFloat (y, 0.0f, (float) (height - 1));
    if (type == 0)
        return getLinePointer ((int) y)[(int) x];
    if (type == 1)
        return bilinearRgba (*this, x, y);

    const Neighbourhood n (x, y, width, height);
    juce::uint32 out = 0;
    for (int k = 0; k < 4; ++k)
    {
        auto value = [&] (int px, int py) { return byteOf (getLinePointer (py)[px], k); };
        const int v = type == 2 ? bicubicByte (n, value) : fourPointByte (n, value);
        out |= (juce::uint32) v << (8 * k);
    }
    return out;
}

namespace
{
// Stretches every row of span from source into target. The rows of another image are only read,
// so they can be written in any order, by bands on several threads.
template <typename Image, typename Stretch>
void stretchEveryRow (Image& target, const Image& source, const Stretch& rows, const PixelSpan& span)
{
    auto stretchRows = [&] (int first, int end)
    {
        for (int y = span.y0 + first; y < span.y0 + end; ++y)
            rows.row (y, target.getLinePointer (y) + span.x0);
    };
    if (&source == &target)
        stretchRows (0, span.y1 - span.y0 + 1);
    else
        sxparallel::forRowBands (span.y1 - span.y0 + 1, span.x1 - span.x0 + 1, stretchRows);
}
} // namespace

void SxImageRgbaBytes::resampleFrom (const SxImageRgbaBytes& source, const FloatBox& S, const FloatBox& D, int type)
{
    const int sw = coordinate (S.right - S.left), sh = coordinate (S.bottom - S.top);
    if (sw == coordinate (D.right - D.left) && sh == coordinate (D.bottom - D.top))
    {
        copyRegionFrom (source, FloatBox (S.left, S.top, S.left + (float) sw, S.top + (float) sh),
                        SxPoint (D.left, D.top));
        return;
    }

    const PixelSpan span = PixelSpan::ofBox (FloatBox ((float) coordinate (D.left), (float) coordinate (D.top),
                                                       (float) coordinate (D.right), (float) coordinate (D.bottom)),
                                             width, height);
    if (span.isEmpty() || source.width <= 0 || source.height <= 0)
        return;

    // Boxes without a whole pixel of extent give no mapping (a division by zero); nothing is written.
    const int sSpanX = coordinate (S.right - S.left + 1.0f), sSpanY = coordinate (S.bottom - S.top + 1.0f);
    const int dSpanX = coordinate (D.right - D.left + 1.0f), dSpanY = coordinate (D.bottom - D.top + 1.0f);
    if (sSpanX <= 0 || sSpanY <= 0 || dSpanX <= 0 || dSpanY <= 0)
        return;
    const float scaleX = (float) sSpanX / (float) dSpanX;
    const float scaleY = (float) sSpanY / (float) dSpanY;
    auto sourceX = [&] (int x) { return ((float) x - D.left) * scaleX + S.left; };
    auto sourceY = [&] (int y) { return ((float) y - D.top) * scaleY + S.top; };

    const bool enlarging = D.right - D.left > S.right - S.left;
    if (type == 0)
    {
        for (int y = span.y0; y <= span.y1; ++y)
        {
            juce::uint32* d = getLinePointer (y);
            const int sy = coordinate (sourceY (y));
            for (int x = span.x0; x <= span.x1; ++x)
                d[x] = source.getPixel (coordinate (sourceX (x)), sy);
        }
    }
    else if (type == 1 || type == 2 || type == 5 || (type == 4 && enlarging))
    {
        stretchEveryRow (*this, source, sxrows::RgbaStretch (source, S, D, span.x0, span.x1), span);
    }
    else if (type == 3 || type == 4)
    {
        const auto cols = areaWindows (span.x0, span.x1, source.width, sourceX);
        const auto rows = areaWindows (span.y0, span.y1, source.height, sourceY);
        areaAverageRgba (*this, source, span, cols, rows);
    }
}

void SxImageRgbaBytes::copyRegionFrom (const SxImageRgbaBytes& source, const FloatBox& B, const SxPoint& P)
{
    copyClippedRegion (*this, source, B, P);
}

void SxImageRgbaBytes::resize (int newWidth, int newHeight, int type)
{
    if (type == 4)
        type = newWidth < width ? 3 : 1;
    auto* fresh = new SxImageRgbaBytes (newWidth, newHeight);
    if (type != 50)
        fresh->resampleFrom (*this, getClipBox(), fresh->getClipBox(), type);
    takePixels (*this, fresh);
}

void SxImageRgbaBytes::shrinkToFitInside (const FloatBox& target)
{
    FloatBox box = getClipBox();
    box.fitCentred (target);
    int w = coordinate (box.right - box.left + 1.0f), h = coordinate (box.bottom - box.top + 1.0f);
    if (w > width || h > height)
    {
        w = width;
        h = height;
    }
    resize (w, h, 4);
}

void SxImageRgbaBytes::shrinkToFitRect (const FloatBox& target)
{
    FloatBox box = getClipBox();
    FloatBox result;
    fitRectInside (result, box, target);
    const int w = coordinate (result.right - result.left + 1.0f), h = coordinate (result.bottom - result.top + 1.0f);
    if (w <= width && h <= height)
        resize (w, h, 4);
    else
        resize (width, height, 4);
}

void SxImageRgbaBytes::resizeToFill (const FloatBox& box, int type)
{
    FloatBox cover = getClipBox();
    cover.coverCentred (box);
    auto* fresh = new SxImageRgbaBytes (std::max (coordinate (box.right - box.left + 1.0f), 0),
                                        std::max (coordinate (box.bottom - box.top + 1.0f), 0));
    fresh->resampleFrom (*this, getClipBox(), cover, type);
    takePixels (*this, fresh);
}

SxImageRgbaBytes* SxImageRgbaBytes::rotateClockwise90() const
{
    auto* out = createForOverwrite (height, width);
    turnQuarter<true> (*this, *out);
    return out;
}

SxImageRgbaBytes* SxImageRgbaBytes::rotateCounterClockwise90() const
{
    auto* out = createForOverwrite (height, width);
    turnQuarter<false> (*this, *out);
    return out;
}

SxImageRgbaBytes* SxImageRgbaBytes::rotate180() const
{
    auto* out = createForOverwrite (width, height);
    for (int y = 0; y < height; ++y)
        sxturns::reverseRow (getLinePointer (height - 1 - y), out->getLinePointer (y), (size_t) width);
    return out;
}

SxImageRgbaBytes* SxImageRgbaBytes::createUpright (int orientation) const
{
    if (orientation < 2 || orientation > 8)
        return nullptr;
    const bool turned = orientation >= 5;
    auto* out = turned ? createForOverwrite (height, width) : createForOverwrite (width, height);
    switch (orientation)
    {
    case 2: // mirrored left to right
        for (int y = 0; y < height; ++y)
            sxturns::reverseRow (getLinePointer (y), out->getLinePointer (y), (size_t) width);
        break;
    case 3:
        for (int y = 0; y < height; ++y)
            sxturns::reverseRow (getLinePointer (height - 1 - y), out->getLinePointer (y), (size_t) width);
        break;
    case 4: // mirrored top to bottom
        for (int y = 0; y < height; ++y)
            std::memcpy (out->getLinePointer (y), getLinePointer (height - 1 - y), (size_t) width * sizeof (*pixels));
        break;
    default:
        // 5: a quarter clockwise, then mirrored (the main diagonal); 6: a quarter clockwise;
        // 7: a quarter counter-clockwise, then mirrored (the other diagonal); 8: a quarter
        // counter-clockwise.
        sxturns::transpose (pixels, (size_t) width, out->pixels, (size_t) out->width, width, height,
                            orientation == 7 || orientation == 8, orientation == 6 || orientation == 7);
        break;
    }
    return out;
}

void SxImageRgbaBytes::copyRegionUnclipped (const SxImageRgbaBytes& source, const FloatBox& box, const SxPoint& P)
{
    copyRegionPixelwise (*this, source, box, P, [] (juce::uint32 p) { return p; });
}

void SxImageRgbaBytes::copyGreyRegionFrom (const SxImageAlphaByte& source, const FloatBox& box, const SxPoint& P)
{
    copyRegionPixelwise (*this, source, box, P, [] (juce::uint8 v) { return (juce::uint32) v * 0x01010101u; });
}

void SxImageRgbaBytes::tileFrom (const SxImageRgbaBytes& source, float scale)
{
    if (source.width <= 0 || source.height <= 0 || ! (scale != 0.0f))
        return;
    for (int y = 0; y < height; ++y)
    {
        const double sy = std::fmod ((double) ((float) y / scale), (double) source.height);
        juce::uint32* d = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            const double sx = std::fmod ((double) ((float) x / scale), (double) source.width);
            d[x] = source.sample ((float) sx, (float) sy, 1);
        }
    }
}

void SxImageRgbaBytes::drawNinePatch (std::vector<SxImageRgbaBytes*> pieces, float s, const FloatBox& box)
{
    if (pieces.size() < 9)
        return;
    for (size_t i = 0; i < 9; ++i)
        if (pieces[i] == nullptr && i != 4)
            return;
    const float L = box.left, T = box.top, R = box.right, B = box.bottom;
    SxImageRgbaBytes& tl = *pieces[0];
    SxImageRgbaBytes& top = *pieces[1];
    SxImageRgbaBytes& tr = *pieces[2];
    SxImageRgbaBytes& left = *pieces[3];
    SxImageRgbaBytes& right = *pieces[5];
    SxImageRgbaBytes& bl = *pieces[6];
    SxImageRgbaBytes& bottom = *pieces[7];
    SxImageRgbaBytes& br = *pieces[8];
    auto fw = [s] (const SxImageRgbaBytes& im) { return (float) im.width * s; };
    auto fh = [s] (const SxImageRgbaBytes& im) { return (float) im.height * s; };
    auto put = [this] (const SxImageRgbaBytes& piece, float l, float t, float r, float b)
    {
        const FloatBox dst ((float) coordinate (l), (float) coordinate (t), (float) coordinate (r),
                            (float) coordinate (b));
        resampleFrom (piece, piece.getClipBox(), dst, 1);
    };
    put (tl, L, T, fw (tl) + L, fh (tl) + T);
    put (top, fw (tl) + L, T, R - fw (tr), fh (tl) + T);
    put (tr, R - fw (tr), T, R, fh (tl) + T);
    put (bl, L, B - fh (bl), fw (bl) + L, B);
    put (bottom, fw (bl) + L, B - fh (bl), R - fw (br), B);
    put (br, R - fw (br), B - fh (bl), R, B);
    put (left, L, fh (tl) + T, fw (left) + L, B - fh (bl));
    put (right, R - fw (right), fh (tr) + T, R, B - fh (bl));
    if (pieces[4] != nullptr)
        put (*pieces[4], fw (left) + L, fh (top) + T, R - fw (right), B - fh (bottom));
}

//==============================================================================
juce::uint8& SxImageAlphaByte::sample (juce::uint8& out, float x, float y, int type) const
{
    if (width <= 0 || height <= 0)
        return out = 0;
    x = clampFloat (x, 0.0f, (float) (width - 1));
    y = clampFloat (y, 0.0f, (float) (height - 1));
    if (type == 0 || type == 3)
        return out = getLinePointer ((int) y)[(int) x];
    if (type == 1)
    {
        const int y0 = (int) y;
        const int y1 = y0 + 1 < height ? y0 + 1 : y0;
        const int fy = (int) ((y - (float) y0) * 256.0f);
        const int x0 = (int) x;
        const int x1 = x0 + 1 < width ? x0 + 1 : x0;
        const int fx = (int) ((x - (float) x0) * 256.0f);
        const juce::uint8* r0 = getLinePointer (y0);
        const juce::uint8* r1 = getLinePointer (y1);
        const int top = ((int) r0[x0] * (256 - fx) + (int) r0[x1] * fx + 127) >> 8;
        const int bottom = ((int) r1[x0] * (256 - fx) + (int) r1[x1] * fx + 127) >> 8;
        return out = (juce::uint8) ((top * (256 - fy) + bottom * fy + 127) >> 8);
    }
    const Neighbourhood n (x, y, width, height);
    return out = (juce::uint8) bicubicByte (n, [this] (int px, int py) { return (int) getLinePointer (py)[px]; });
}

void SxImageAlphaByte::resampleFrom (const SxImageAlphaByte& source, FloatBox& S, FloatBox& D, int type)
{
    for (float* e : { &S.left, &S.top, &S.right, &S.bottom, &D.left, &D.top, &D.right, &D.bottom })
        *e = (float) coordinate (*e);

    if (S.right - S.left == D.right - D.left && S.bottom - S.top == D.bottom - D.top)
    {
        FloatBox box (S.left, S.top, S.left + (S.right - S.left), S.top + (S.bottom - S.top));
        copyRegionFrom (source, box, SxPoint (D.left, D.top));
        return;
    }

    const PixelSpan span = PixelSpan::ofBox (D, width, height);
    if (span.isEmpty() || source.width <= 0 || source.height <= 0)
        return;

    const float spanX = std::max (D.right - D.left, 1.0f), spanY = std::max (D.bottom - D.top, 1.0f);
    const float sSpanX = S.right - S.left, sSpanY = S.bottom - S.top;
    auto sourceX = [&] (int x) { return ((float) x - D.left) * sSpanX / spanX + S.left; };
    auto sourceY = [&] (int y) { return ((float) y - D.top) * sSpanY / spanY + S.top; };
    const bool enlarging = D.right - D.left > S.right - S.left;

    if (type == 0 || type == 1 || type == 2 || (type == 4 && enlarging))
    {
        const int sampleType = type == 4 ? 1 : type;
        if (sampleType == 1)
        {
            stretchEveryRow (*this, source, sxrows::GreyStretch (source, S, D, span.x0, span.x1), span);
            return;
        }
        for (int y = span.y0; y <= span.y1; ++y)
        {
            juce::uint8* d = getLinePointer (y);
            const float sy = sourceY (y);
            for (int x = span.x0; x <= span.x1; ++x)
                source.sample (d[x], sourceX (x), sy, sampleType);
        }
    }
    else if (type == 3 || type == 4)
    {
        const auto cols = areaWindows (span.x0, span.x1, source.width, sourceX);
        const auto rows = areaWindows (span.y0, span.y1, source.height, sourceY);
        juce::int64 widest = 1, tallest = 1;
        for (const auto& c : cols)
            widest = std::max (widest, (juce::int64) (c.end - c.start));
        for (const auto& r : rows)
            tallest = std::max (tallest, (juce::int64) (r.end - r.start));
        // Every output row is summed on its own, so bands of rows can be worked out side by side.
        auto averageRows = [&] (int firstRow, int endRow)
        {
            for (int y = span.y0 + firstRow; y < span.y0 + endRow; ++y)
            {
                const Window& rw = rows[(size_t) (y - span.y0)];
                juce::uint8* d = getLinePointer (y);
                for (int x = span.x0; x <= span.x1; ++x)
                {
                    const Window& cw = cols[(size_t) (x - span.x0)];
                    float sum = 0.0f;
                    int count = 0;
                    for (int sy = rw.start; sy < rw.end; ++sy)
                        for (int sx = cw.start; sx < cw.end; ++sx)
                        {
                            if (sx >= 0 && sy >= 0)
                                sum += (float) source.getLinePointer (sy)[sx];
                            ++count;
                        }
                    d[x] = count == 0 ? 0 : (juce::uint8) truncToByte (1.0f / (float) count * sum);
                }
            }
        };
        const int outRows = span.y1 - span.y0 + 1;
        if (&source == this)
            averageRows (0, outRows);
        else
            sxparallel::forRowBands (outRows, (juce::int64) (span.x1 - span.x0 + 1) * widest * tallest, averageRows);
    }
}

void SxImageAlphaByte::copyRegionFrom (const SxImageAlphaByte& source, FloatBox& B, const SxPoint& P)
{
    for (float* e : { &B.left, &B.top, &B.right, &B.bottom })
        *e = (float) coordinate (*e);
    copyClippedRegion (*this, source, B, P);
}

void SxImageAlphaByte::resize (int newWidth, int newHeight, int type)
{
    if (type == 4 && newWidth != width)
        type = newWidth < width ? 3 : 1;
    auto* fresh = new SxImageAlphaByte (newWidth, newHeight);
    if (type != 50)
    {
        FloatBox s (0.0f, 0.0f, (float) width, (float) height);
        FloatBox d (0.0f, 0.0f, (float) newWidth, (float) newHeight);
        fresh->resampleFrom (*this, s, d, type);
    }
    takePixels (*this, fresh);
}

void SxImageAlphaByte::rotateClockwise90()
{
    auto* fresh = new SxImageAlphaByte (height, width);
    turnQuarter<true> (*this, *fresh);
    takePixels (*this, fresh);
}

void SxImageAlphaByte::rotateCounterClockwise90()
{
    auto* fresh = new SxImageAlphaByte (height, width);
    turnQuarter<false> (*this, *fresh);
    takePixels (*this, fresh);
}

void SxImageAlphaByte::rotate180()
{
    const size_t n = (size_t) width * (size_t) height;
    for (size_t i = 0; i < n / 2; ++i)
        std::swap (pixels[i], pixels[n - 1 - i]);
}

//==============================================================================
namespace sxrows
{
namespace
{
inline juce::uint16 readPair (const juce::uint8* p) noexcept
{
    juce::uint16 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// Two destination pixels a step in AVX2: the same products, sums and truncations per lane as the
// four-lane form. Whole pairs of columns; returns how many were done.
__attribute__ ((target ("avx2"))) int rgbaRowAvx2 (const juce::uint32* r0, const juce::uint32* r1, const int* pairAt,
                                                   const float* weight, int count, float fy, juce::uint32* out) noexcept
{
    const __m256 ky = _mm256_set1_ps (1.0f - fy), ty = _mm256_set1_ps (fy);
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const int c0 = pairAt[i], c1 = pairAt[i + 1];
        // Each register: the left pixels of both columns, or the right pixels, as eight float lanes.
        const __m256i x0 = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) (r0 + c0)));
        const __m256i x1 = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) (r0 + c1)));
        const __m256i y0 = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) (r1 + c0)));
        const __m256i y1 = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) (r1 + c1)));
        const __m256 a0 = _mm256_cvtepi32_ps (_mm256_permute2x128_si256 (x0, x1, 0x20));
        const __m256 b0 = _mm256_cvtepi32_ps (_mm256_permute2x128_si256 (x0, x1, 0x31));
        const __m256 a1 = _mm256_cvtepi32_ps (_mm256_permute2x128_si256 (y0, y1, 0x20));
        const __m256 b1 = _mm256_cvtepi32_ps (_mm256_permute2x128_si256 (y0, y1, 0x31));
        const float f0 = weight[i], f1 = weight[i + 1];
        const __m256 tx = _mm256_setr_m128 (_mm_set1_ps (f0), _mm_set1_ps (f1));
        const __m256 kx = _mm256_setr_m128 (_mm_set1_ps (1.0f - f0), _mm_set1_ps (1.0f - f1));
        const __m256 top =
            _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (a0, kx), _mm256_mul_ps (b0, tx))));
        const __m256 bottom =
            _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (a1, kx), _mm256_mul_ps (b1, tx))));
        const __m256i v = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (top, ky), _mm256_mul_ps (bottom, ty)));
        __m128i packed = _mm_packs_epi32 (_mm256_castsi256_si128 (v), _mm256_extracti128_si256 (v, 1));
        packed = _mm_packus_epi16 (packed, packed);
        _mm_storel_epi64 ((__m128i*) (out + i), packed);
    }
    return i;
}

// The pixel pairs of four columns of a row: their left pixels in the low half, the right ones in
// the high half.
__attribute__ ((target ("avx2"))) inline __m256i rgbaPairsAvx2 (const juce::uint32* row, const int* at,
                                                                __m256i leftsThenRights) noexcept
{
    long long q[4];
    for (int k = 0; k < 4; ++k)
        std::memcpy (&q[k], row + at[k], sizeof (long long));
    return _mm256_permutevar8x32_epi32 (_mm256_setr_epi64x (q[0], q[1], q[2], q[3]), leftsThenRights);
}

// (a * wl + b * wr + 127) >> 8 for one source row of a 16-pixel run: each half of 8 loads the 16
// source bytes its pairs lie in and picks its left and right bytes with one in-lane shuffle.
__attribute__ ((target ("avx2"))) inline __m256i
greyPairsShuffled (const juce::uint8* r, const GreyStretch::ShuffleRun& run, __m256i wl, __m256i wr) noexcept
{
    const __m256i source =
        _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 ((const __m128i*) (r + run.start[0]))),
                                 _mm_loadu_si128 ((const __m128i*) (r + run.start[1])), 1);
    const __m256i picked = _mm256_shuffle_epi8 (source, _mm256_load_si256 ((const __m256i*) run.bytes));
    // Each lane's low 8 bytes are its left pixels, its high 8 the right ones: widened, the lanes
    // line up as pixels 0..15.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_unpacklo_epi8 (picked, zero), b = _mm256_unpackhi_epi8 (picked, zero);
    return _mm256_srli_epi16 (
        _mm256_add_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (a, wl), _mm256_mullo_epi16 (b, wr)),
                          _mm256_set1_epi16 (127)),
        8);
}

// Runs first .. runCount - 1 of 16 pixels from the two source rows through byte shuffles, with the
// products, sums and shifts of the other forms in 16-bit lanes; returns how many pixels it did.
__attribute__ ((target ("avx2"))) int greyRowShuffles (const juce::uint8* r0, const juce::uint8* r1,
                                                       const GreyStretch::ShuffleRun* runs, int first, int runCount,
                                                       const juce::uint16* leftWeight, const juce::uint16* rightWeight,
                                                       int fy, juce::uint8* out) noexcept
{
    const __m256i round = _mm256_set1_epi16 (127);
    const __m256i wy1 = _mm256_set1_epi16 ((short) fy), wy0 = _mm256_set1_epi16 ((short) (256 - fy));
    for (int k = first; k < runCount; ++k)
    {
        const auto& run = runs[k];
        const __m256i wl = _mm256_loadu_si256 ((const __m256i*) (leftWeight + 16 * k));
        const __m256i wr = _mm256_loadu_si256 ((const __m256i*) (rightWeight + 16 * k));
        const __m256i top = greyPairsShuffled (r0, run, wl, wr), bottom = greyPairsShuffled (r1, run, wl, wr);
        const __m256i v = _mm256_srli_epi16 (
            _mm256_add_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (top, wy0), _mm256_mullo_epi16 (bottom, wy1)),
                              round),
            8);
        const __m256i bytes = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (v, v), 0x08);
        _mm_storeu_si128 ((__m128i*) (out + 16 * k), _mm256_castsi256_si128 (bytes));
    }
    return 16 * std::max (0, runCount - first);
}

// greyRowShuffles' pass across one source row alone (runs 0 .. runCount - 1).
__attribute__ ((target ("avx2"))) int greyAcrossShuffles (const juce::uint8* r, const GreyStretch::ShuffleRun* runs,
                                                          int runCount, const juce::uint16* leftWeight,
                                                          const juce::uint16* rightWeight, juce::uint8* out) noexcept
{
    for (int k = 0; k < runCount; ++k)
    {
        const __m256i wl = _mm256_loadu_si256 ((const __m256i*) (leftWeight + 16 * k));
        const __m256i wr = _mm256_loadu_si256 ((const __m256i*) (rightWeight + 16 * k));
        const __m256i top = greyPairsShuffled (r, runs[k], wl, wr);
        const __m256i bytes = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (top, top), 0x08);
        _mm_storeu_si128 ((__m128i*) (out + 16 * k), _mm256_castsi256_si128 (bytes));
    }
    return 16 * std::max (0, runCount);
}

// GCC 12 warns about the "undefined" pass-through operands inside its own AVX-512 intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Four destination pixels a step in AVX-512: the same products, sums and truncations per lane
// as the four-lane form. Whole groups of four columns; returns how many were done.
__attribute__ ((target ("avx2,avx512f,avx512bw"))) int rgbaRowAvx512 (const juce::uint32* r0, const juce::uint32* r1,
                                                                      const int* pairAt, const float* weight, int count,
                                                                      float fy, juce::uint32* out) noexcept
{
    const __m512 ky = _mm512_set1_ps (1.0f - fy), ty = _mm512_set1_ps (fy), one = _mm512_set1_ps (1.0f);
    const __m256i leftsThenRights = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
    const __m512i eachWeight = _mm512_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256i p0 = rgbaPairsAvx2 (r0, pairAt + i, leftsThenRights);
        const __m256i p1 = rgbaPairsAvx2 (r1, pairAt + i, leftsThenRights);
        const __m512 a0 = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm256_castsi256_si128 (p0)));
        const __m512 b0 = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm256_extracti128_si256 (p0, 1)));
        const __m512 a1 = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm256_castsi256_si128 (p1)));
        const __m512 b1 = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm256_extracti128_si256 (p1, 1)));
        const __m512 tx = _mm512_permutexvar_ps (eachWeight, _mm512_castps128_ps512 (_mm_loadu_ps (weight + i)));
        const __m512 kx = _mm512_sub_ps (one, tx);
        const __m512 top =
            _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (a0, kx), _mm512_mul_ps (b0, tx))));
        const __m512 bottom =
            _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (a1, kx), _mm512_mul_ps (b1, tx))));
        const __m512i v = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (top, ky), _mm512_mul_ps (bottom, ty)));
        // Every lane holds 0..255 (weighted means of bytes), so the narrowing saturates nothing.
        _mm_storeu_si128 ((__m128i*) (out + i), _mm512_cvtusepi32_epi8 (v));
    }
    return i;
}

// rgbaRowAvx512's pass across one source row alone: its top row, each lane truncated and kept as
// the byte it holds.
__attribute__ ((target ("avx2,avx512f,avx512bw"))) int
rgbaAcrossAvx512 (const juce::uint32* r, const int* pairAt, const float* weight, int count, juce::uint32* out) noexcept
{
    const __m512 one = _mm512_set1_ps (1.0f);
    const __m256i leftsThenRights = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
    const __m512i eachWeight = _mm512_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256i p = rgbaPairsAvx2 (r, pairAt + i, leftsThenRights);
        const __m512 a = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm256_castsi256_si128 (p)));
        const __m512 b = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm256_extracti128_si256 (p, 1)));
        const __m512 tx = _mm512_permutexvar_ps (eachWeight, _mm512_castps128_ps512 (_mm_loadu_ps (weight + i)));
        const __m512 kx = _mm512_sub_ps (one, tx);
        const __m512i v = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (a, kx), _mm512_mul_ps (b, tx)));
        _mm_storeu_si128 ((__m128i*) (out + i), _mm512_cvtusepi32_epi8 (v));
    }
    return i;
}
#pragma GCC diagnostic pop

// GreyStretch's sums eight pixels a step in AVX2, each pair of source bytes fetched by one gather
// (four bytes from the pair's first, so no pair may start within three bytes of the row's end);
// the same products, sums and shifts per lane as the eight-lane SSE2 form. Returns how many
// pixels it did.
// (a * wl + b * wr + 127) >> 8 for the byte pairs a, b in the low half of each lane.
__attribute__ ((target ("avx2"))) inline __m256i greyPairsAcross (__m256i pairs, __m256i wl, __m256i wr) noexcept
{
    const __m256i low = _mm256_set1_epi32 (0xff);
    const __m256i a = _mm256_and_si256 (pairs, low), b = _mm256_and_si256 (_mm256_srli_epi32 (pairs, 8), low);
    return _mm256_srli_epi32 (
        _mm256_add_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (a, wl), _mm256_mullo_epi32 (b, wr)),
                          _mm256_set1_epi32 (127)),
        8);
}

__attribute__ ((target ("avx2"))) int greyRowAvx2 (const juce::uint8* r0, const juce::uint8* r1, const int* pairAt,
                                                   const juce::uint16* rightWeight, int count, int lastSafePair, int fy,
                                                   juce::uint8* out) noexcept
{
    const __m256i round = _mm256_set1_epi32 (127), full = _mm256_set1_epi32 (256);
    const __m256i wy1 = _mm256_set1_epi32 (fy), wy0 = _mm256_set1_epi32 (256 - fy);
    int i = 0;
    for (; i + 8 <= count && pairAt[i + 7] <= lastSafePair; i += 8)
    {
        const __m256i at = _mm256_loadu_si256 ((const __m256i*) (pairAt + i));
        const __m256i p0 = _mm256_i32gather_epi32 ((const int*) r0, at, 1);
        const __m256i p1 = _mm256_i32gather_epi32 ((const int*) r1, at, 1);
        const __m256i wr = _mm256_cvtepu16_epi32 (_mm_loadu_si128 ((const __m128i*) (rightWeight + i)));
        const __m256i wl = _mm256_sub_epi32 (full, wr);
        const __m256i top = greyPairsAcross (p0, wl, wr), bottom = greyPairsAcross (p1, wl, wr);
        const __m256i v = _mm256_srli_epi32 (
            _mm256_add_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (top, wy0), _mm256_mullo_epi32 (bottom, wy1)),
                              round),
            8);
        const __m128i words = _mm_packus_epi32 (_mm256_castsi256_si128 (v), _mm256_extracti128_si256 (v, 1));
        _mm_storel_epi64 ((__m128i*) (out + i), _mm_packus_epi16 (words, words));
    }
    return i;
}

// GCC 12 warns about the "undefined" pass-through operands inside its own AVX-512 intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// (a * wl + b * wr + 127) >> 8 for the left bytes a (low half of picked) and right bytes b.
__attribute__ ((target ("avx2,avx512f,avx512bw,avx512vbmi"))) inline __m512i
greyPairsPicked (__m512i picked, __m512i wl, __m512i wr) noexcept
{
    const __m512i a = _mm512_cvtepu8_epi16 (_mm512_castsi512_si256 (picked));
    const __m512i b = _mm512_cvtepu8_epi16 (_mm512_extracti64x4_epi64 (picked, 1));
    return _mm512_srli_epi16 (
        _mm512_add_epi16 (_mm512_add_epi16 (_mm512_mullo_epi16 (a, wl), _mm512_mullo_epi16 (b, wr)),
                          _mm512_set1_epi16 (127)),
        8);
}

// Runs of 32 pixels from the two source rows through byte permutes: each run's 64 source bytes
// are loaded once (only those inside the row), its left and right bytes picked out by one permute,
// and the same products, sums and shifts as the other forms done in 16-bit lanes (no sum passes
// 65407). Returns how many pixels it did.
__attribute__ ((target ("avx2,avx512f,avx512bw,avx512vbmi"))) int
greyRowVbmi (const juce::uint8* r0, const juce::uint8* r1, int rowBytes, const GreyStretch::PermuteRun* runs,
             int runCount, const juce::uint16* leftWeight, const juce::uint16* rightWeight, int fy,
             juce::uint8* out) noexcept
{
    const __m512i round = _mm512_set1_epi16 (127);
    const __m512i wy1 = _mm512_set1_epi16 ((short) fy), wy0 = _mm512_set1_epi16 ((short) (256 - fy));
    for (int k = 0; k < runCount; ++k)
    {
        const auto& run = runs[k];
        const int available = rowBytes - run.start;
        const __mmask64 inRow = available >= 64 ? ~(__mmask64) 0 : (((__mmask64) 1 << available) - 1);
        const __m512i picks = _mm512_load_si512 ((const void*) run.bytes);
        const __m512i s0 = _mm512_permutexvar_epi8 (picks, _mm512_maskz_loadu_epi8 (inRow, r0 + run.start));
        const __m512i s1 = _mm512_permutexvar_epi8 (picks, _mm512_maskz_loadu_epi8 (inRow, r1 + run.start));
        const __m512i wl = _mm512_loadu_si512 ((const void*) (leftWeight + 32 * k));
        const __m512i wr = _mm512_loadu_si512 ((const void*) (rightWeight + 32 * k));
        const __m512i top = greyPairsPicked (s0, wl, wr), bottom = greyPairsPicked (s1, wl, wr);
        const __m512i v = _mm512_srli_epi16 (
            _mm512_add_epi16 (_mm512_add_epi16 (_mm512_mullo_epi16 (top, wy0), _mm512_mullo_epi16 (bottom, wy1)),
                              round),
            8);
        _mm256_storeu_si256 ((__m256i*) (out + 32 * k), _mm512_cvtepi16_epi8 (v));
    }
    return 32 * runCount;
}

// Two rows stretched across mixed down, sixteen bytes a step: (t * (256 - fy) + b * fy + 127) >> 8,
// in the 16-bit lanes of GreyStretch's forms. Returns how many it did.
__attribute__ ((target ("avx2"))) int greyMixDownAvx2 (const juce::uint8* top, const juce::uint8* bottom, int fy,
                                                       juce::uint8* out, int count) noexcept
{
    const __m256i round = _mm256_set1_epi16 (127);
    const __m256i wy1 = _mm256_set1_epi16 ((short) fy), wy0 = _mm256_set1_epi16 ((short) (256 - fy));
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256i t = _mm256_cvtepu8_epi16 (_mm_loadu_si128 ((const __m128i*) (top + i)));
        const __m256i b = _mm256_cvtepu8_epi16 (_mm_loadu_si128 ((const __m128i*) (bottom + i)));
        const __m256i v = _mm256_srli_epi16 (
            _mm256_add_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (t, wy0), _mm256_mullo_epi16 (b, wy1)), round), 8);
        const __m256i bytes = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (v, v), 0x08);
        _mm_storeu_si128 ((__m128i*) (out + i), _mm256_castsi256_si128 (bytes));
    }
    return i;
}

// Two rows stretched across mixed down, four pixels a step: the products, sum and truncation of
// rgbaRowAvx512's last step.
__attribute__ ((target ("avx2,avx512f,avx512bw"))) int
rgbaMixDownAvx512 (const juce::uint32* top, const juce::uint32* bottom, float fy, juce::uint32* out, int count) noexcept
{
    const __m512 ky = _mm512_set1_ps (1.0f - fy), ty = _mm512_set1_ps (fy);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m512 t = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (top + i))));
        const __m512 b = _mm512_cvtepi32_ps (_mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (bottom + i))));
        const __m512i v = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (t, ky), _mm512_mul_ps (b, ty)));
        _mm_storeu_si128 ((__m128i*) (out + i), _mm512_cvtusepi32_epi8 (v));
    }
    return i;
}
#pragma GCC diagnostic pop
} // namespace

GreyStretch::GreyStretch (const SxImageAlphaByte& sourceImage, int width, int height)
    : source (sourceImage)
{
    empty = source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0;
    copies = source.width == width && source.height == height;
    count = std::max (width, 0);
    if (! empty && ! copies)
        prepare (FloatBox (0.0f, 0.0f, (float) source.width, (float) source.height),
                 FloatBox (0.0f, 0.0f, (float) width, (float) height), 0, width - 1);
}

GreyStretch::GreyStretch (const SxImageAlphaByte& sourceImage, const FloatBox& S, const FloatBox& D, int x0, int x1)
    : source (sourceImage)
{
    empty = source.width <= 0 || source.height <= 0 || x1 < x0;
    count = std::max (x1 - x0 + 1, 0);
    if (! empty)
        prepare (S, D, x0, x1);
}

void GreyStretch::prepare (const FloatBox& S, const FloatBox& D, int x0, int x1)
{
    const float spanX = std::max (D.right - D.left, 1.0f);
    const float sSpanX = S.right - S.left;
    spanY = std::max (D.bottom - D.top, 1.0f);
    sSpanY = S.bottom - S.top;
    dTop = D.top;
    sTop = S.top;
    // Each column reads source columns c and c + 1 with weight f on c + 1. The last column (c + 1
    // past the edge, which only happens there with f = 0) reads the pair before it with f = 256:
    // the same sum, as both give the byte * 256.
    pairAt.resize ((size_t) count);
    rightWeight.resize ((size_t) count);
    leftWeight.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const float x =
            clampFloat (((float) (x0 + i) - D.left) * sSpanX / spanX + S.left, 0.0f, (float) (source.width - 1));
        int c = (int) x;
        int f = (int) ((x - (float) c) * 256.0f);
        if (c + 1 >= source.width && source.width > 1)
        {
            c -= 1;
            f = 256;
        }
        pairAt[(size_t) i] = c;
        rightWeight[(size_t) i] = (juce::uint16) f;
        leftWeight[(size_t) i] = (juce::uint16) (256 - f);
    }
    // The leading runs of 32 columns that one 64-byte load of the source row covers (rising pairs,
    // as every stretch has; one source column is done elsewhere).
    permuteRuns.clear();
    if (source.width < 2)
        return;
    for (int i = 0; i + 32 <= count; i += 32)
    {
        const int start = pairAt[(size_t) i];
        bool fits = true;
        PermuteRun run;
        run.start = start;
        for (int k = 0; k < 32 && fits; ++k)
        {
            const int at = pairAt[(size_t) (i + k)] - start;
            fits = at >= 0 && at + 1 < 64;
            run.bytes[k] = (juce::uint8) at;
            run.bytes[32 + k] = (juce::uint8) (at + 1);
        }
        if (! fits)
            break;
        permuteRuns.push_back (run);
    }
    shuffleRuns.clear();
    for (int i = 0; i + 16 <= count; i += 16)
    {
        ShuffleRun run;
        bool fits = true;
        for (int half = 0; half < 2 && fits; ++half)
        {
            const int start = pairAt[(size_t) (i + 8 * half)];
            run.start[half] = start;
            fits = start + 16 <= source.width; // the load stays inside the row
            for (int k = 0; k < 8 && fits; ++k)
            {
                const int at = pairAt[(size_t) (i + 8 * half + k)] - start;
                fits = at >= 0 && at + 1 < 16;
                run.bytes[16 * half + k] = (juce::uint8) at;
                run.bytes[16 * half + 8 + k] = (juce::uint8) (at + 1);
            }
        }
        if (! fits)
            break;
        shuffleRuns.push_back (run);
    }
}

void GreyStretch::row (int y, juce::uint8* out) const noexcept
{
    if (empty)
        return;
    if (copies)
    {
        std::memcpy (out, source.getLinePointer (y), (size_t) count);
        return;
    }
    const auto [y0, y1, fy] = sourceRowsOf (y);
    mixRows (source.getLinePointer (y0), source.getLinePointer (y1), fy, out);
}

GreyStretch::SourceRows GreyStretch::sourceRowsOf (int y) const noexcept
{
    const float sy = clampFloat (((float) y - dTop) * sSpanY / spanY + sTop, 0.0f, (float) (source.height - 1));
    const int y0 = (int) sy;
    const int y1 = y0 + 1 < source.height ? y0 + 1 : y0;
    const int fy = (int) ((sy - (float) y0) * 256.0f);
    return { y0, y1, fy };
}

void GreyStretch::row (int y, juce::uint8* out, Across& across) const
{
    // Only an enlargement reads a source row for more than one row.
    if (empty || copies || source.width == 1 || ! (sSpanY < spanY))
    {
        row (y, out);
        return;
    }
    const auto [y0, y1, fy] = sourceRowsOf (y);
    const juce::uint8* top = acrossRow (y0, y1, across);
    const juce::uint8* bottom = acrossRow (y1, y0, across);
    int i = hasAvx2() ? greyMixDownAvx2 (top, bottom, fy, out, count) : 0;
    for (; i < count; ++i)
        out[i] = (juce::uint8) (((int) top[i] * (256 - fy) + (int) bottom[i] * fy + 127) >> 8);
}

const juce::uint8* GreyStretch::acrossRow (int y, int keep, Across& across) const
{
    bool fresh = false;
    juce::uint8* const bytes = across.slotFor (y, keep, (size_t) count, fresh);
    if (! fresh)
        return bytes;
    // Mixed down with no weight on the second row, a row is its pass across itself; the pass
    // alone costs half as much.
    const juce::uint8* r = source.getLinePointer (y);
    if (hasAvx2())
    {
        int i = greyAcrossShuffles (r, shuffleRuns.data(), (int) shuffleRuns.size(), leftWeight.data(),
                                    rightWeight.data(), bytes);
        for (; i < count; ++i)
        {
            const int c = pairAt[(size_t) i];
            bytes[i] = (juce::uint8) (
                ((int) r[c] * leftWeight[(size_t) i] + (int) r[c + 1] * rightWeight[(size_t) i] + 127) >> 8);
        }
    }
    else
        mixRows (r, r, 0, bytes);
    return bytes;
}

void GreyStretch::mixRows (const juce::uint8* r0, const juce::uint8* r1, int fy, juce::uint8* out) const noexcept
{
    if (source.width == 1)
    {
        // One column: both taps are that column.
        const int top = ((int) r0[0] * 256 + 127) >> 8, bottom = ((int) r1[0] * 256 + 127) >> 8;
        std::memset (out, (top * (256 - fy) + bottom * fy + 127) >> 8, (size_t) count);
        return;
    }
    // (a * (256 - f) + b * f + 127) >> 8 never passes 65407, so eight pixels go in 16-bit lanes.
    const __m128i round = _mm_set1_epi16 (127), low = _mm_set1_epi16 (0xff);
    const __m128i wy1 = _mm_set1_epi16 ((short) fy), wy0 = _mm_set1_epi16 ((short) (256 - fy));
    int i = 0;
    if (! permuteRuns.empty() && hasAvx512Vbmi())
        i = greyRowVbmi (r0, r1, source.width, permuteRuns.data(), (int) permuteRuns.size(), leftWeight.data(),
                         rightWeight.data(), fy, out);
    if (hasAvx2())
    {
        // i is a whole number of 32-pixel runs here, so the 16-pixel runs go on from run i / 16.
        if ((int) shuffleRuns.size() > i / 16)
            i += greyRowShuffles (r0, r1, shuffleRuns.data(), i / 16, (int) shuffleRuns.size(), leftWeight.data(),
                                  rightWeight.data(), fy, out);
        i += greyRowAvx2 (r0, r1, pairAt.data() + i, rightWeight.data() + i, count - i, source.width - 4, fy, out + i);
    }
    for (; i + 8 <= count; i += 8)
    {
        const int* at = pairAt.data() + i;
        const __m128i p0 =
            _mm_setr_epi16 ((short) readPair (r0 + at[0]), (short) readPair (r0 + at[1]), (short) readPair (r0 + at[2]),
                            (short) readPair (r0 + at[3]), (short) readPair (r0 + at[4]), (short) readPair (r0 + at[5]),
                            (short) readPair (r0 + at[6]), (short) readPair (r0 + at[7]));
        const __m128i p1 =
            _mm_setr_epi16 ((short) readPair (r1 + at[0]), (short) readPair (r1 + at[1]), (short) readPair (r1 + at[2]),
                            (short) readPair (r1 + at[3]), (short) readPair (r1 + at[4]), (short) readPair (r1 + at[5]),
                            (short) readPair (r1 + at[6]), (short) readPair (r1 + at[7]));
        const __m128i wr = _mm_loadu_si128 ((const __m128i*) (rightWeight.data() + i));
        const __m128i wl = _mm_loadu_si128 ((const __m128i*) (leftWeight.data() + i));
        const __m128i top = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (_mm_and_si128 (p0, low), wl),
                                                                          _mm_mullo_epi16 (_mm_srli_epi16 (p0, 8), wr)),
                                                           round),
                                            8);
        const __m128i bottom =
            _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (_mm_and_si128 (p1, low), wl),
                                                          _mm_mullo_epi16 (_mm_srli_epi16 (p1, 8), wr)),
                                           round),
                            8);
        const __m128i v = _mm_srli_epi16 (
            _mm_add_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (top, wy0), _mm_mullo_epi16 (bottom, wy1)), round), 8);
        _mm_storel_epi64 ((__m128i*) (out + i), _mm_packus_epi16 (v, v));
    }
    for (; i < count; ++i)
    {
        const int c = pairAt[(size_t) i], f = rightWeight[(size_t) i];
        const int top = ((int) r0[c] * (256 - f) + (int) r0[c + 1] * f + 127) >> 8;
        const int bottom = ((int) r1[c] * (256 - f) + (int) r1[c + 1] * f + 127) >> 8;
        out[i] = (juce::uint8) ((top * (256 - fy) + bottom * fy + 127) >> 8);
    }
}

//==============================================================================
RgbaStretch::RgbaStretch (const SxImageRgbaBytes& sourceImage, int width, int height)
    : source (sourceImage)
{
    empty = source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0;
    copies = source.width == width && source.height == height;
    count = std::max (width, 0);
    if (! empty && ! copies)
        prepare (source.getBounds(), FloatBox (0.0f, 0.0f, (float) width, (float) height), 0, width - 1);
}

RgbaStretch::RgbaStretch (const SxImageRgbaBytes& sourceImage, const FloatBox& S, const FloatBox& D, int x0, int x1)
    : source (sourceImage)
{
    empty = source.width <= 0 || source.height <= 0 || x1 < x0;
    count = std::max (x1 - x0 + 1, 0);
    if (! empty)
        prepare (S, D, x0, x1);
}

void RgbaStretch::prepare (const FloatBox& S, const FloatBox& D, int x0, int x1)
{
    const int sSpanX = coordinate (S.right - S.left + 1.0f), sSpanY = coordinate (S.bottom - S.top + 1.0f);
    const int dSpanX = coordinate (D.right - D.left + 1.0f), dSpanY = coordinate (D.bottom - D.top + 1.0f);
    if (sSpanX <= 0 || sSpanY <= 0 || dSpanX <= 0 || dSpanY <= 0)
    {
        // Boxes without a whole pixel of extent give no mapping (a division by zero); nothing is written.
        empty = true;
        return;
    }
    const float scaleX = (float) sSpanX / (float) dSpanX;
    scaleY = (float) sSpanY / (float) dSpanY;
    dTop = D.top;
    sTop = S.top;
    const float maxX = (float) (source.width - 1);
    // As for grey images: the last column reads the pair before it with weight 1 on its own pixel
    // (p * 1 + q * 0 and q * 0 + p * 1 are both exactly p).
    pairAt.resize ((size_t) count);
    weight.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const float sx = clampFloat (((float) (x0 + i) - D.left) * scaleX + S.left, 0.0f, maxX);
        int c = (int) sx;
        float f = sx - (float) c;
        if (c + 1 >= source.width && source.width > 1)
        {
            c -= 1;
            f = 1.0f;
        }
        pairAt[(size_t) i] = c;
        weight[(size_t) i] = f;
    }
}

void RgbaStretch::row (int y, juce::uint32* out) const noexcept
{
    if (empty)
        return;
    if (copies)
    {
        std::memcpy (out, source.getLinePointer (y), (size_t) count * sizeof (juce::uint32));
        return;
    }
    const auto [y0, y1, fy] = sourceRowsOf (y);
    mixRows (source.getLinePointer (y0), source.getLinePointer (y1), fy, out);
}

RgbaStretch::SourceRows RgbaStretch::sourceRowsOf (int y) const noexcept
{
    const float sy = clampFloat (((float) y - dTop) * scaleY + sTop, 0.0f, (float) (source.height - 1));
    const int y0 = std::min (std::max ((int) sy, 0), source.height - 1);
    const int y1 = y0 + 1 < source.height ? y0 + 1 : y0;
    return { y0, y1, sy - (float) y0 };
}

void RgbaStretch::row (int y, juce::uint32* out, Across& across) const
{
    if (empty || copies || source.width == 1 || ! (scaleY < 1.0f))
    {
        row (y, out);
        return;
    }
    const auto [y0, y1, fy] = sourceRowsOf (y);
    const juce::uint32* top = acrossRow (y0, y1, across);
    const juce::uint32* bottom = acrossRow (y1, y0, across);
    int i = hasAvx512() ? rgbaMixDownAvx512 (top, bottom, fy, out, count) : 0;
    const __m128 ky = _mm_set1_ps (1.0f - fy), ty = _mm_set1_ps (fy);
    for (; i < count; ++i)
    {
        __m128i v = _mm_cvttps_epi32 (
            _mm_add_ps (_mm_mul_ps (pixelToFloats (top[i]), ky), _mm_mul_ps (pixelToFloats (bottom[i]), ty)));
        v = _mm_packs_epi32 (v, v);
        v = _mm_packus_epi16 (v, v);
        out[i] = (juce::uint32) _mm_cvtsi128_si32 (v);
    }
}

const juce::uint32* RgbaStretch::acrossRow (int y, int keep, Across& across) const
{
    bool fresh = false;
    juce::uint32* const pixels = across.slotFor (y, keep, (size_t) count, fresh);
    if (! fresh)
        return pixels;
    // Mixed down with no weight on the second row, a row is its pass across itself; the pass
    // alone costs half as much.
    const juce::uint32* r = source.getLinePointer (y);
    if (hasAvx512())
    {
        const __m128i zero = _mm_setzero_si128();
        for (int i = rgbaAcrossAvx512 (r, pairAt.data(), weight.data(), count, pixels); i < count; ++i)
        {
            const float fx = weight[(size_t) i];
            const __m128i q = _mm_unpacklo_epi8 (_mm_loadl_epi64 ((const __m128i*) (r + pairAt[(size_t) i])), zero);
            __m128i v = _mm_cvttps_epi32 (mixTruncated (_mm_cvtepi32_ps (_mm_unpacklo_epi16 (q, zero)),
                                                        _mm_cvtepi32_ps (_mm_unpackhi_epi16 (q, zero)),
                                                        _mm_set1_ps (1.0f - fx), _mm_set1_ps (fx)));
            v = _mm_packs_epi32 (v, v);
            v = _mm_packus_epi16 (v, v);
            pixels[i] = (juce::uint32) _mm_cvtsi128_si32 (v);
        }
    }
    else
        mixRows (r, r, 0.0f, pixels);
    return pixels;
}

void RgbaStretch::mixRows (const juce::uint32* r0, const juce::uint32* r1, float fy, juce::uint32* out) const noexcept
{
    const __m128 ky = _mm_set1_ps (1.0f - fy), ty = _mm_set1_ps (fy);
    const __m128i zero = _mm_setzero_si128();
    const bool single = source.width == 1;
    int done = ! single && hasAvx512() ? rgbaRowAvx512 (r0, r1, pairAt.data(), weight.data(), count, fy, out) : 0;
    if (! single && hasAvx2())
        done += rgbaRowAvx2 (r0, r1, pairAt.data() + done, weight.data() + done, count - done, fy, out + done);
    for (int i = done; i < count; ++i)
    {
        const int c = pairAt[(size_t) i];
        const float fx = weight[(size_t) i];
        const __m128 tx = _mm_set1_ps (fx), kx = _mm_set1_ps (1.0f - fx);
        __m128 a0, b0, a1, b1;
        if (single)
        {
            a0 = b0 = pixelToFloats (r0[0]);
            a1 = b1 = pixelToFloats (r1[0]);
        }
        else
        {
            const __m128i q0 = _mm_unpacklo_epi8 (_mm_loadl_epi64 ((const __m128i*) (r0 + c)), zero);
            const __m128i q1 = _mm_unpacklo_epi8 (_mm_loadl_epi64 ((const __m128i*) (r1 + c)), zero);
            a0 = _mm_cvtepi32_ps (_mm_unpacklo_epi16 (q0, zero));
            b0 = _mm_cvtepi32_ps (_mm_unpackhi_epi16 (q0, zero));
            a1 = _mm_cvtepi32_ps (_mm_unpacklo_epi16 (q1, zero));
            b1 = _mm_cvtepi32_ps (_mm_unpackhi_epi16 (q1, zero));
        }
        const __m128 top = mixTruncated (a0, b0, kx, tx);
        const __m128 bottom = mixTruncated (a1, b1, kx, tx);
        __m128i v = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (top, ky), _mm_mul_ps (bottom, ty)));
        v = _mm_packs_epi32 (v, v);
        v = _mm_packus_epi16 (v, v);
        out[i] = (juce::uint32) _mm_cvtsi128_si32 (v);
    }
}
} // namespace sxrows
