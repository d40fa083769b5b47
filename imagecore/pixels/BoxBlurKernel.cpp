#include "imagecore/pixels/BoxBlurKernel.h"
#include "imagecore/pixels/SxParallelRows.h"
#include <algorithm>
#include <vector>
#include <emmintrin.h>

// Layout of the work: the column sums of all four bytes of a pixel live in one SSE register
// (byte order alpha, red, green, blue kept), as floats. Rows are done in blocks of four: first the
// column sums of the four rows are produced one after the other from the running sums, then the
// four horizontal running windows advance together, so that their four independent chains of
// additions overlap in the pipeline. Within each chain the additions happen in the defined order
// (enter, then leave), which is what keeps the rounding identical to the one-row-at-a-time form.

namespace
{
constexpr int rowsPerBlock = 4;

// One pixel's four sums; a plain aligned record so that containers of them carry no vector type.
struct alignas (16) Sums
{
    float v[4];
};

inline __m128 load (const Sums& s)
{
    return _mm_load_ps (s.v);
}
inline void store (Sums& s, __m128 v)
{
    _mm_store_ps (s.v, v);
}

inline __m128 loadPixelAsFloats (const std::uint32_t* p)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_cvtsi32_si128 ((int) *p);
    v = _mm_unpacklo_epi8 (v, zero);
    v = _mm_unpacklo_epi16 (v, zero);
    return _mm_cvtepi32_ps (v);
}

inline std::uint32_t packTruncated (__m128 v)
{
    __m128i i = _mm_cvttps_epi32 (v);
    i = _mm_packs_epi32 (i, i);
    i = _mm_packus_epi16 (i, i);
    return (std::uint32_t) _mm_cvtsi128_si32 (i);
}

struct Block
{
    std::vector<Sums> storage;
    int stride = 0;
    int leftPad = 0;

    Block (int w, int r)
    {
        leftPad = 2 * r + 1;
        stride = leftPad + w + r + 1;
        storage.assign ((size_t) stride * rowsPerBlock, Sums {});
    }
    Sums* row (int k) { return storage.data() + (size_t) k * (size_t) stride + leftPad; }
};
} // namespace

// Rows firstRow .. endRow - 1 of the result. The column sums the band starts from are summed
// afresh; being whole numbers below 2^24 (see boxBlurRgbaRows), they equal the running sums of
// a pass from row 0, and every row's window sums start from zero at its own column -r, so each
// band writes the very bytes of one pass over the whole area.
void boxBlurBand (const std::uint32_t* source, int sourceStride, std::uint32_t* destination, int destinationStride,
                  int w, int h, int r, int firstRow, int endRow)
{
    std::vector<Sums> running ((size_t) w, Sums {});
    Block block (w, r);

    // Columns inside the window of output column j, and rows inside the window of row y.
    std::vector<float> columnsIn ((size_t) w);
    for (int j = 0; j < w; ++j)
        columnsIn[(size_t) j] = (float) (std::min (w - 1, j + r) - std::max (0, j - r) + 1);

    auto sourceRow = [&] (int y) { return source + (size_t) y * (size_t) sourceStride; };

    // The column sums as they stand after row firstRow - 1: rows firstRow - 1 - r .. firstRow - 1 + r.
    for (int y = std::max (0, firstRow - 1 - r); y < std::min (firstRow + r, h); ++y)
    {
        const std::uint32_t* s = sourceRow (y);
        for (int c = 0; c < w; ++c)
            store (running[(size_t) c], _mm_add_ps (load (running[(size_t) c]), loadPixelAsFloats (s + c)));
    }

    for (int y0 = firstRow; y0 < endRow; y0 += rowsPerBlock)
    {
        const int rows = std::min (rowsPerBlock, endRow - y0);

        // Column sums of each row of the block: add the entering row, subtract the leaving one.
        for (int k = 0; k < rows; ++k)
        {
            const int y = y0 + k;
            const std::uint32_t* enter = y + r < h ? sourceRow (y + r) : nullptr;
            const std::uint32_t* leave = y - r - 1 >= 0 ? sourceRow (y - r - 1) : nullptr;
            Sums* out = block.row (k);

            if (enter != nullptr && leave != nullptr)
            {
                for (int c = 0; c < w; ++c)
                {
                    __m128 v = _mm_add_ps (load (running[(size_t) c]), loadPixelAsFloats (enter + c));
                    v = _mm_sub_ps (v, loadPixelAsFloats (leave + c));
                    store (running[(size_t) c], v);
                    store (out[c], v);
                }
            }
            else if (enter != nullptr)
            {
                for (int c = 0; c < w; ++c)
                {
                    const __m128 v = _mm_add_ps (load (running[(size_t) c]), loadPixelAsFloats (enter + c));
                    store (running[(size_t) c], v);
                    store (out[c], v);
                }
            }
            else if (leave != nullptr)
            {
                for (int c = 0; c < w; ++c)
                {
                    const __m128 v = _mm_sub_ps (load (running[(size_t) c]), loadPixelAsFloats (leave + c));
                    store (running[(size_t) c], v);
                    store (out[c], v);
                }
            }
            else
            {
                for (int c = 0; c < w; ++c)
                    out[c] = running[(size_t) c];
            }
        }

        // The columns beyond the right edge and before the left edge stay zero, so adding or
        // subtracting them leaves a window sum exactly as it was.
        __m128 window[rowsPerBlock];
        __m128 rowsIn[rowsPerBlock];
        std::uint32_t* outRow[rowsPerBlock];
        const Sums* colRow[rowsPerBlock];
        for (int k = 0; k < rowsPerBlock; ++k)
        {
            const int y = std::min (y0 + k, endRow - 1);
            window[k] = _mm_setzero_ps();
            rowsIn[k] = _mm_set1_ps ((float) (std::min (h - 1, y + r) - std::max (0, y - r) + 1));
            outRow[k] = destination + (size_t) y * (size_t) destinationStride;
            colRow[k] = block.row (std::min (k, rows - 1));
        }

        for (int j = -r; j < 0; ++j)
            for (int k = 0; k < rowsPerBlock; ++k)
                window[k] = _mm_sub_ps (_mm_add_ps (window[k], load (colRow[k][j + r])), load (colRow[k][j - r - 1]));

        if (rows == rowsPerBlock)
        {
            for (int j = 0; j < w; ++j)
            {
                const __m128 cols = _mm_set1_ps (columnsIn[(size_t) j]);
                window[0] = _mm_sub_ps (_mm_add_ps (window[0], load (colRow[0][j + r])), load (colRow[0][j - r - 1]));
                window[1] = _mm_sub_ps (_mm_add_ps (window[1], load (colRow[1][j + r])), load (colRow[1][j - r - 1]));
                window[2] = _mm_sub_ps (_mm_add_ps (window[2], load (colRow[2][j + r])), load (colRow[2][j - r - 1]));
                window[3] = _mm_sub_ps (_mm_add_ps (window[3], load (colRow[3][j + r])), load (colRow[3][j - r - 1]));
                outRow[0][j] = packTruncated (_mm_div_ps (window[0], _mm_mul_ps (rowsIn[0], cols)));
                outRow[1][j] = packTruncated (_mm_div_ps (window[1], _mm_mul_ps (rowsIn[1], cols)));
                outRow[2][j] = packTruncated (_mm_div_ps (window[2], _mm_mul_ps (rowsIn[2], cols)));
                outRow[3][j] = packTruncated (_mm_div_ps (window[3], _mm_mul_ps (rowsIn[3], cols)));
            }
        }
        else
        {
            for (int j = 0; j < w; ++j)
            {
                const __m128 cols = _mm_set1_ps (columnsIn[(size_t) j]);
                for (int k = 0; k < rows; ++k)
                {
                    window[k] =
                        _mm_sub_ps (_mm_add_ps (window[k], load (colRow[k][j + r])), load (colRow[k][j - r - 1]));
                    outRow[k][j] = packTruncated (_mm_div_ps (window[k], _mm_mul_ps (rowsIn[k], cols)));
                }
            }
        }
    }
}

void boxBlurRgbaRows (const std::uint32_t* source, int sourceStride, std::uint32_t* destination, int destinationStride,
                      int w, int h, int r)
{
    if (w <= 0 || h <= 0 || r < 1)
        return;
    // The column sums are exact while the largest, 255 * (2r + 2) before a leaving row is taken
    // off, stays below 2^24; beyond that only one pass from the top gives their rounding.
    constexpr int widestExactColumn = 32000;
    if (r > widestExactColumn)
    {
        boxBlurBand (source, sourceStride, destination, destinationStride, w, h, r, 0, h);
        return;
    }
    // One band per thread: each band sums its first column window afresh.
    sxparallel::forRowBands (
        h, w,
        [&] (int firstRow, int endRow)
        { boxBlurBand (source, sourceStride, destination, destinationStride, w, h, r, firstRow, endRow); },
        1);
}
