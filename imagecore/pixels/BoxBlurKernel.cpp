#include "imagecore/pixels/BoxBlurKernel.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <immintrin.h>

// Layout of the work: the column sums of all four bytes of a pixel live in one SSE register
// (byte order alpha, red, green, blue kept), as floats. Rows are done in blocks of four: first the
// column sums of the four rows are produced one after the other from the running sums, then the
// four horizontal running windows advance together, so that their four independent chains of
// additions overlap in the pipeline. Within each chain the additions happen in the defined order
// (enter, then leave), which is what keeps the rounding identical to the one-row-at-a-time form.

namespace
{
constexpr int rowsPerBlock = 4;
// The column sums are exact while the largest, 255 * (2r + 2) before a leaving row is taken off,
// stays below 2^24; beyond that only one pass from the top gives their rounding.
constexpr int widestExactColumn = 32000;
// Rows handed on at a time by boxBlurRgbaRowsHandedOn: a whole number of blocks.
constexpr int handOnRows = 4 * rowsPerBlock;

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

    Block (int w, int r, int rows = rowsPerBlock)
    {
        leftPad = 2 * r + 1;
        stride = leftPad + w + r + 1;
        storage.assign ((size_t) stride * (size_t) rows, Sums {});
    }
    Sums* row (int k) { return storage.data() + (size_t) k * (size_t) stride + leftPad; }
};

// The column sums of one row: the running sums of columns c0 .. c1 - 1 take the entering row and
// give up the leaving one (either may be null: none), in that order, and are copied to out.
void columnSums (Sums* running, const std::uint32_t* enter, const std::uint32_t* leave, Sums* out, int c0, int c1)
{
    if (enter != nullptr && leave != nullptr)
    {
        for (int c = c0; c < c1; ++c)
        {
            __m128 v = _mm_add_ps (load (running[c]), loadPixelAsFloats (enter + c));
            v = _mm_sub_ps (v, loadPixelAsFloats (leave + c));
            store (running[c], v);
            store (out[c], v);
        }
    }
    else if (enter != nullptr)
    {
        for (int c = c0; c < c1; ++c)
        {
            const __m128 v = _mm_add_ps (load (running[c]), loadPixelAsFloats (enter + c));
            store (running[c], v);
            store (out[c], v);
        }
    }
    else if (leave != nullptr)
    {
        for (int c = c0; c < c1; ++c)
        {
            const __m128 v = _mm_sub_ps (load (running[c]), loadPixelAsFloats (leave + c));
            store (running[c], v);
            store (out[c], v);
        }
    }
    else
    {
        for (int c = c0; c < c1; ++c)
            out[c] = running[c];
    }
}

// The blurred bytes of up to four rows from their column sums: each row's window sum runs from
// zero at column -r, the column entering on the right added and then the one leaving on the left
// subtracted, and is divided by the window's count. colRow[k] points at column 0 of a row of sums
// padded with zeros (2r + 1 before, r + 1 after); rowCounts[k] is the rows in row k's window.
// With fewer than four rows, the slots beyond them must still point at valid rows.
void windowRows (const Sums* const* colRow, const float* rowCounts, std::uint32_t* const* outRow, int rows,
                 const float* columnsIn, int w, int r)
{
    // The columns beyond the right edge and before the left edge stay zero, so adding or
    // subtracting them leaves a window sum exactly as it was.
    __m128 window[rowsPerBlock];
    __m128 rowsIn[rowsPerBlock];
    for (int k = 0; k < rowsPerBlock; ++k)
    {
        window[k] = _mm_setzero_ps();
        rowsIn[k] = _mm_set1_ps (rowCounts[k]);
    }

    for (int j = -r; j < 0; ++j)
        for (int k = 0; k < rowsPerBlock; ++k)
            window[k] = _mm_sub_ps (_mm_add_ps (window[k], load (colRow[k][j + r])), load (colRow[k][j - r - 1]));

    if (rows == rowsPerBlock)
    {
        for (int j = 0; j < w; ++j)
        {
            const __m128 cols = _mm_set1_ps (columnsIn[j]);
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
            const __m128 cols = _mm_set1_ps (columnsIn[j]);
            for (int k = 0; k < rows; ++k)
            {
                window[k] = _mm_sub_ps (_mm_add_ps (window[k], load (colRow[k][j + r])), load (colRow[k][j - r - 1]));
                outRow[k][j] = packTruncated (_mm_div_ps (window[k], _mm_mul_ps (rowsIn[k], cols)));
            }
        }
    }
}

// The 512-bit form keeps the column sums of four rows side by side: a group holds, for every
// column, the four rows' Sums in one 64-byte run, so that one register carries a column of the
// four windows and their running sums advance together. Columns before 0 and past w - 1 stay zero.
struct Groups
{
    std::vector<Sums> storage;
    int columns = 0;
    int leftPad = 0;

    Groups (int w, int r, int groups)
    {
        leftPad = 2 * r + 1;
        columns = leftPad + w + r + 1;
        storage.assign ((size_t) columns * rowsPerBlock * (size_t) groups, Sums {});
    }
    // Column c of row k of the group is at group (g)[c * 4 + k].
    Sums* group (int g) { return storage.data() + ((size_t) g * (size_t) columns + (size_t) leftPad) * rowsPerBlock; }
};

// The window sums exceed 2^24 on wide windows and then round, so the quotient is taken exactly as
// the division would give it: trunc (fl (W / D)) for a whole-number W and a count D below 2^17 is
// floor (W / D) (the distance 1 / D of W / D below the next whole number is more than half a unit
// in the last place of any quotient up to 256, so the division never rounds up to it), or below 0
// for a negative W, where the bytes clamp to 0 alike. An estimate from the reciprocal is within
// one of it; the remainder, exact in one fused step, settles which.
constexpr float widestQuotientCount = 131072.0f;

TW_ROWS_AVX512 inline __m512i floorQuotients (__m512 w, __m512 d) noexcept
{
    __m512i t = _mm512_maskz_cvttps_epi32 (0xffff, _mm512_mul_ps (w, _mm512_maskz_rcp14_ps (0xffff, d)));
    const __m512 rest = _mm512_fnmadd_ps (_mm512_maskz_cvtepi32_ps (0xffff, t), d, w);
    const __m512i one = _mm512_set1_epi32 (1);
    t = _mm512_mask_sub_epi32 (t, _mm512_cmp_ps_mask (rest, _mm512_setzero_ps(), _CMP_LT_OQ), t, one);
    return _mm512_mask_add_epi32 (t, _mm512_cmp_ps_mask (rest, d, _CMP_GE_OQ), t, one);
}

// Counts up to this keep the remainder W - t * D whole and exact in a float, so floorQuotients
// gives floor (W / D) for them too.
constexpr float widestGroupCount = 8388608.0f;

// trunc (fl (W / D)) for counts from widestQuotientCount up to widestGroupCount: floor (W / D),
// or one more where the quotient lies so little below the next whole number that the division
// rounds up to it (within half a unit in the last place, at most 2^-16 of a quotient up to 256).
// Lanes within 2^-15 of it (a few in a million on wide windows) take the division itself.
TW_ROWS_AVX512 inline __m512i divisionQuotients (__m512 w, __m512 d) noexcept
{
    const __m512i t = floorQuotients (w, d);
    const __m512 below = _mm512_sub_ps (d, _mm512_fnmadd_ps (_mm512_maskz_cvtepi32_ps (0xffff, t), d, w));
    const __mmask16 near = _mm512_cmp_ps_mask (_mm512_mul_ps (below, _mm512_set1_ps (32768.0f)), d, _CMP_LE_OQ);
    return near == 0 ? t : _mm512_mask_cvttps_epi32 (t, near, _mm512_div_ps (w, d));
}

TW_ROWS_AVX512 inline __m512 pixelsAsFloats (const std::uint32_t* p) noexcept
{
    return _mm512_maskz_cvtepi32_ps (
        0xffff, _mm512_maskz_cvtepu8_epi32 (0xffff, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))));
}

// columnSums for the rows of a group at once (rows 0 .. rows - 1; enter[k] and leave[k] as for
// one row), each row's sums taken in the same order; the slots of rows beyond rows repeat the last.
TW_ROWS_AVX512 void columnSumsGroupAvx512 (Sums* running, const std::uint32_t* const* enter,
                                           const std::uint32_t* const* leave, int rows, Sums* group, int c0,
                                           int c1) noexcept
{
    int c = c0;
    for (; c + 4 <= c1; c += 4)
    {
        __m512 v = _mm512_loadu_ps (running[c].v);
        __m512 row[rowsPerBlock];
        for (int k = 0; k < rows; ++k)
        {
            if (enter[k] != nullptr)
                v = _mm512_add_ps (v, pixelsAsFloats (enter[k] + c));
            if (leave[k] != nullptr)
                v = _mm512_sub_ps (v, pixelsAsFloats (leave[k] + c));
            row[k] = v;
        }
        _mm512_storeu_ps (running[c].v, v);
        for (int k = rows; k < rowsPerBlock; ++k)
            row[k] = v;
        // Four rows of four columns to four columns of four rows.
        const __m512 t0 = _mm512_maskz_shuffle_f32x4 (0xffff, row[0], row[1], 0x44),
                     t1 = _mm512_maskz_shuffle_f32x4 (0xffff, row[0], row[1], 0xee);
        const __m512 t2 = _mm512_maskz_shuffle_f32x4 (0xffff, row[2], row[3], 0x44),
                     t3 = _mm512_maskz_shuffle_f32x4 (0xffff, row[2], row[3], 0xee);
        float* out = group[(size_t) c * rowsPerBlock].v;
        _mm512_storeu_ps (out, _mm512_maskz_shuffle_f32x4 (0xffff, t0, t2, 0x88));
        _mm512_storeu_ps (out + 16, _mm512_maskz_shuffle_f32x4 (0xffff, t0, t2, 0xdd));
        _mm512_storeu_ps (out + 32, _mm512_maskz_shuffle_f32x4 (0xffff, t1, t3, 0x88));
        _mm512_storeu_ps (out + 48, _mm512_maskz_shuffle_f32x4 (0xffff, t1, t3, 0xdd));
    }
    for (; c < c1; ++c)
    {
        __m128 v = load (running[c]);
        Sums* out = group + (size_t) c * rowsPerBlock;
        for (int k = 0; k < rows; ++k)
        {
            if (enter[k] != nullptr)
                v = _mm_add_ps (v, loadPixelAsFloats (enter[k] + c));
            if (leave[k] != nullptr)
                v = _mm_sub_ps (v, loadPixelAsFloats (leave[k] + c));
            store (out[k], v);
        }
        store (running[c], v);
        for (int k = rows; k < rowsPerBlock; ++k)
            store (out[k], v);
    }
}

TW_ROWS_AVX512 inline __m512 groupColumn (const Sums* group, int j) noexcept
{
    return _mm512_loadu_ps (group[(ptrdiff_t) j * rowsPerBlock].v);
}

// The window of column j from that of column j - 1.
TW_ROWS_AVX512 inline void slideWindow (__m512& window, const Sums* group, int j, int r) noexcept
{
    window = _mm512_sub_ps (_mm512_add_ps (window, groupColumn (group, j + r)), groupColumn (group, j - r - 1));
}

// The window of column j and its quotients.
template <bool wideCounts>
TW_ROWS_AVX512 inline __m512i nextQuotients (__m512& window, const Sums* group, int j, int r, __m512 rowsIn,
                                             const float* columnsIn) noexcept
{
    slideWindow (window, group, j, r);
    const __m512 counts = _mm512_mul_ps (rowsIn, _mm512_set1_ps (columnsIn[j]));
    return wideCounts ? divisionQuotients (window, counts) : floorQuotients (window, counts);
}

// windowRows for the four rows of a group in one register, four columns a step: the same running
// window sums, the quotients the division gives (floorQuotients, or divisionQuotients for counts
// of wideCounts), packed as the one-row form packs them (signed to 16 bits, then unsigned to
// bytes). rowCounts must be counts of rows for all four slots.
template <bool wideCounts>
TW_ROWS_AVX512 void windowRowsGroupAvx512 (const Sums* group, const float* rowCounts, std::uint32_t* const* outRow,
                                           int rows, const float* columnsIn, int w, int r) noexcept
{
    float counts[16];
    for (int k = 0; k < 16; ++k)
        counts[k] = rowCounts[k / 4];
    const __m512 rowsIn = _mm512_loadu_ps (counts);
    __m512 window = _mm512_setzero_ps();
    for (int j = -r; j < 0; ++j)
        slideWindow (window, group, j, r);

    int j = 0;
    for (; j + 4 <= w; j += 4)
    {
        const __m512i q0 = nextQuotients<wideCounts> (window, group, j, r, rowsIn, columnsIn);
        const __m512i q1 = nextQuotients<wideCounts> (window, group, j + 1, r, rowsIn, columnsIn);
        const __m512i q2 = nextQuotients<wideCounts> (window, group, j + 2, r, rowsIn, columnsIn);
        const __m512i q3 = nextQuotients<wideCounts> (window, group, j + 3, r, rowsIn, columnsIn);
        // Lane k of the bytes: columns j .. j + 3 of row k.
        const __m512i bytes = _mm512_packus_epi16 (_mm512_packs_epi32 (q0, q1), _mm512_packs_epi32 (q2, q3));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (outRow[0] + j), _mm512_maskz_extracti32x4_epi32 (0xff, bytes, 0));
        if (rows > 1)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (outRow[1] + j),
                              _mm512_maskz_extracti32x4_epi32 (0xff, bytes, 1));
        if (rows > 2)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (outRow[2] + j),
                              _mm512_maskz_extracti32x4_epi32 (0xff, bytes, 2));
        if (rows > 3)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (outRow[3] + j),
                              _mm512_maskz_extracti32x4_epi32 (0xff, bytes, 3));
    }
    for (; j < w; ++j)
    {
        const __m512i q = nextQuotients<wideCounts> (window, group, j, r, rowsIn, columnsIn);
        const __m512i bytes = _mm512_packus_epi16 (_mm512_packs_epi32 (q, q), _mm512_packs_epi32 (q, q));
        alignas (64) std::uint32_t lanes[16];
        _mm512_store_si512 (lanes, bytes);
        for (int k = 0; k < rows; ++k)
            outRow[k][j] = lanes[k * 4];
    }
}

// The largest count of pixels in a window of this size.
float widestCount (int w, int h, int r)
{
    return (float) std::min (h, 2 * r + 1) * (float) std::min (w, 2 * r + 1);
}

// Whether the 512-bit form gives the bytes for windows of this size.
bool groupsFit (int w, int h, int r)
{
    return sxrows::hasAvx512() && widestCount (w, h, r) < widestGroupCount;
}

// Adds a row's bytes to the running sums of columns c0 .. c1 - 1 (four a step where the processor
// allows; whole numbers, so in any order).
TW_ROWS_AVX512 int addRowAvx512 (Sums* running, const std::uint32_t* row, int c0, int c1) noexcept
{
    int c = c0;
    for (; c + 4 <= c1; c += 4)
        _mm512_storeu_ps (running[c].v, _mm512_add_ps (_mm512_loadu_ps (running[c].v), pixelsAsFloats (row + c)));
    return c;
}

void addRow (Sums* running, const std::uint32_t* row, int c0, int c1)
{
    for (int c = sxrows::hasAvx512() ? addRowAvx512 (running, row, c0, c1) : c0; c < c1; ++c)
        store (running[c], _mm_add_ps (load (running[c]), loadPixelAsFloats (row + c)));
}

// The counts of rows in the windows of rows y0 .. y0 + 3 of an area h rows tall, the last valid
// row's for the slots past count.
void windowRowCounts (float* rowCounts, int y0, int count, int h, int r)
{
    for (int k = 0; k < rowsPerBlock; ++k)
    {
        const int y = y0 + std::min (k, count - 1);
        rowCounts[k] = (float) (std::min (h - 1, y + r) - std::max (0, y - r) + 1);
    }
}

// Where the column sums of a block of rows go: four rows side by side (the 512-bit form), or a
// row of sums each (the one-row form), made for blockRows rows.
class BlockSums
{
public:
    BlockSums (int w, int h, int r, int blockRows)
        : wide (groupsFit (w, h, r))
        , wideCounts (widestCount (w, h, r) >= widestQuotientCount)
    {
        if (wide)
            groups = std::make_unique<Groups> (w, r, blockRows / rowsPerBlock);
        else
            rows = std::make_unique<Block> (w, r, blockRows);
    }

    // The sums of the group's first count rows (enter[k] and leave[k] as for columnSums), columns
    // c0 .. c1 - 1.
    void take (Sums* running, int g, const std::uint32_t* const* enter, const std::uint32_t* const* leave, int count,
               int c0, int c1)
    {
        if (wide)
            columnSumsGroupAvx512 (running, enter, leave, count, groups->group (g), c0, c1);
        else
            for (int k = 0; k < count; ++k)
                columnSums (running, enter[k], leave[k], rows->row (g * rowsPerBlock + k), c0, c1);
    }

    // The blurred bytes of the group's first count rows into outRow[0 .. count - 1].
    void windows (int g, const float* rowCounts, std::uint32_t* const* outRow, int count, const float* columnsIn, int w,
                  int r)
    {
        if (wide)
        {
            (wideCounts ? windowRowsGroupAvx512<true> : windowRowsGroupAvx512<false>) (groups->group (g), rowCounts,
                                                                                       outRow, count, columnsIn, w, r);
            return;
        }
        // The one-row form wants valid rows in the slots past count too.
        std::uint32_t* out[rowsPerBlock];
        const Sums* colRow[rowsPerBlock];
        for (int k = 0; k < rowsPerBlock; ++k)
        {
            const int kk = std::min (k, count - 1);
            out[k] = outRow[kk];
            colRow[k] = rows->row (g * rowsPerBlock + kk);
        }
        windowRows (colRow, rowCounts, out, count, columnsIn, w, r);
    }

private:
    const bool wide, wideCounts;
    std::unique_ptr<Groups> groups;
    std::unique_ptr<Block> rows;
};
} // namespace

// Rows firstRow .. endRow - 1 of the result. The column sums the band starts from are summed
// afresh; being whole numbers below 2^24 (see boxBlurRgbaRows), they equal the running sums of
// a pass from row 0, and every row's window sums start from zero at its own column -r, so each
// band writes the very bytes of one pass over the whole area. With handOn, the rows go to it a
// few at a time from a buffer of the band's own instead of into destination.
void boxBlurBand (const std::uint32_t* source, int sourceStride, std::uint32_t* destination, int destinationStride,
                  int w, int h, int r, int firstRow, int endRow, const BlurredRowsDone* handOn = nullptr)
{
    std::vector<Sums> running ((size_t) w, Sums {});

    // Columns inside the window of output column j, and rows inside the window of row y.
    std::vector<float> columnsIn ((size_t) w);
    for (int j = 0; j < w; ++j)
        columnsIn[(size_t) j] = (float) (std::min (w - 1, j + r) - std::max (0, j - r) + 1);

    auto sourceRow = [&] (int y) { return source + (size_t) y * (size_t) sourceStride; };

    // The column sums as they stand after row firstRow - 1: rows firstRow - 1 - r .. firstRow - 1 + r.
    // Every band but the first sums up to 2r + 1 rows here before it starts, so the more threads
    // share the rows, the more of the work this is.
    for (int y = std::max (0, firstRow - 1 - r); y < std::min (firstRow + r, h); ++y)
        addRow (running.data(), sourceRow (y), 0, w);

    // Rows handed on go in runs of handOnRows: enough to make each call worth it, few enough that
    // the rows are still in the cache for the step that takes them.
    std::vector<std::uint32_t> handed;
    std::uint32_t* handedRow[handOnRows] = {};
    if (handOn != nullptr)
    {
        handed.resize ((size_t) w * handOnRows);
        for (int k = 0; k < handOnRows; ++k)
            handedRow[k] = handed.data() + (size_t) k * (size_t) w;
    }
    int handedFirst = firstRow;

    BlockSums sums (w, h, r, rowsPerBlock);
    for (int y0 = firstRow; y0 < endRow; y0 += rowsPerBlock)
    {
        const int rows = std::min (rowsPerBlock, endRow - y0);
        // Column sums of each row of the block: add the entering row, subtract the leaving one.
        const std::uint32_t* enter[rowsPerBlock];
        const std::uint32_t* leave[rowsPerBlock];
        std::uint32_t* outRow[rowsPerBlock];
        for (int k = 0; k < rows; ++k)
        {
            const int y = y0 + k;
            enter[k] = y + r < h ? sourceRow (y + r) : nullptr;
            leave[k] = y - r - 1 >= 0 ? sourceRow (y - r - 1) : nullptr;
            outRow[k] =
                handOn != nullptr ? handedRow[y - handedFirst] : destination + (size_t) y * (size_t) destinationStride;
        }
        sums.take (running.data(), 0, enter, leave, rows, 0, w);
        float rowCounts[rowsPerBlock];
        windowRowCounts (rowCounts, y0, rows, h, r);
        sums.windows (0, rowCounts, outRow, rows, columnsIn.data(), w, r);
        if (handOn != nullptr && (y0 + rows - handedFirst == handOnRows || y0 + rows == endRow))
        {
            (*handOn) (handedFirst, y0 + rows - handedFirst, handedRow);
            handedFirst = y0 + rows;
        }
    }
}

void boxBlurRgbaRows (const std::uint32_t* source, int sourceStride, std::uint32_t* destination, int destinationStride,
                      int w, int h, int r)
{
    if (w <= 0 || h <= 0 || r < 1)
        return;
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

bool boxBlurRgbaRowsHandedOn (const std::uint32_t* source, int sourceStride, int w, int h, int r,
                              const BlurredRowsDone& done)
{
    if (w <= 0 || h <= 0 || r < 1 || r > widestExactColumn)
        return false;
    // One band per thread, as boxBlurRgbaRows cuts them.
    sxparallel::forRowBands (
        h, w,
        [&] (int firstRow, int endRow)
        { boxBlurBand (source, sourceStride, nullptr, 0, w, h, r, firstRow, endRow, &done); },
        1);
    return true;
}

bool boxBlurRgbaOverRows (std::uint32_t* pixels, int stride, int w, int h, int r, const BlurredRowDone& done,
                          const RowsFinished& finished)
{
    if (w <= 0 || h <= 0 || r < 1 || r > widestExactColumn)
        return false;
    // Rows are finished a block at a time: first the column sums of the block's rows (split by
    // columns), then their windows and the caller's step (split by rows). A row is overwritten
    // only after its block's sums are taken, and the rows above that later sums still give up
    // are kept as they came in a ring, so the picture is read as if it were still whole.
    // Each block hands its work between the threads twice; 64 rows a block keep those hand-overs
    // to a few dozen a picture while the block's sums still stay in cache.
    constexpr int blockRows = 16 * rowsPerBlock;
    const int ringRows = std::min (h, r + 1 + blockRows);
    std::vector<std::uint32_t> ring ((size_t) ringRows * (size_t) w);
    auto row = [&] (int y) { return pixels + (size_t) y * (size_t) stride; };
    auto ringRow = [&] (int y) { return ring.data() + (size_t) (y % ringRows) * (size_t) w; };
    std::vector<float> columnsIn ((size_t) w);
    for (int j = 0; j < w; ++j)
        columnsIn[(size_t) j] = (float) (std::min (w - 1, j + r) - std::max (0, j - r) + 1);
    std::vector<Sums> running ((size_t) w, Sums {});

    // Columns are independent in the sums. A column's step in a row costs about two pixels' work.
    // The sums after row -1: rows 0 .. r - 1.
    sxparallel::forRowBands (w, (juce::int64) 2 * std::min (h, r),
                             [&] (int c0, int c1)
                             {
                                 for (int y = 0; y < std::min (r, h); ++y)
                                     addRow (running.data(), row (y), c0, c1);
                             });

    BlockSums sums (w, h, r, blockRows);
    for (int y0 = 0; y0 < h; y0 += blockRows)
    {
        const int rows = std::min (blockRows, h - y0);
        const int groups = (rows + rowsPerBlock - 1) / rowsPerBlock;
        sxparallel::forRowBands (
            w, (juce::int64) 2 * rows,
            [&] (int c0, int c1)
            {
                for (int g = 0; g < groups; ++g)
                {
                    const int first = y0 + g * rowsPerBlock;
                    const int count = std::min (rowsPerBlock, y0 + rows - first);
                    const std::uint32_t* enter[rowsPerBlock];
                    const std::uint32_t* leave[rowsPerBlock];
                    for (int k = 0; k < count; ++k)
                    {
                        const int y = first + k, leaving = y - r - 1;
                        enter[k] = y + r < h ? row (y + r) : nullptr;
                        leave[k] = leaving < 0 ? nullptr : leaving < y0 ? ringRow (leaving) : row (leaving);
                    }
                    sums.take (running.data(), g, enter, leave, count, c0, c1);
                }
            });
        sxparallel::forRowBands (
            groups, (juce::int64) 2 * w * rowsPerBlock,
            [&] (int firstGroup, int endGroup)
            {
                std::vector<std::uint32_t> blurred ((size_t) w * rowsPerBlock);
                std::uint32_t* outRow[rowsPerBlock];
                for (int k = 0; k < rowsPerBlock; ++k)
                    outRow[k] = blurred.data() + (size_t) k * (size_t) w;
                for (int g = firstGroup; g < endGroup; ++g)
                {
                    const int first = y0 + g * rowsPerBlock, count = std::min (rowsPerBlock, y0 + rows - first);
                    float rowCounts[rowsPerBlock];
                    windowRowCounts (rowCounts, first, count, h, r);
                    sums.windows (g, rowCounts, outRow, count, columnsIn.data(), w, r);
                    for (int k = 0; k < count; ++k)
                    {
                        const int y = first + k;
                        std::uint32_t* original = ringRow (y);
                        std::memcpy (original, row (y), (size_t) w * sizeof (std::uint32_t));
                        done (y, original, outRow[k], row (y));
                    }
                }
                if (finished)
                    finished (y0 + firstGroup * rowsPerBlock, std::min (y0 + rows, y0 + endGroup * rowsPerBlock));
            },
            1);
    }
    return true;
}
