#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/MedianHistogramScan.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The median of a posterised picture. Each channel holds at most 16 values, so a byte stands for
// its rank among them and a window's counts fit 16 counters: one AVX2 register per channel, or
// two SSE2 registers.
// The counters kept are cumulative (counter k holds how many ranks up to k a column's window
// has), so the window's median rank is simply how many of its totals stay within t: one compare
// and a bit mask per output byte, no prefix sums in the inner loop. Each column's counters are
// slid down a row by adding a ready-made difference of two steps (rank entering minus rank
// leaving), just before the window first needs that column in the row. The ranks are looked up
// as the rows are read, so no rank picture is written; only filtering in place copies the source.
namespace
{
#if defined(__SSE2__)
// A channel's distinct values in rising order, and each byte's rank among them.
struct FewValuesChannel
{
    int count = 0;
    uint8_t value[kMedianFewValuesMaxValues] {};
    uint8_t rankOf[256] {};
};

// The values met so far in each channel.
template <int Channels>
struct ValueSets
{
    bool seen[Channels][256] {};
    int counts[Channels] {};

    // Adds the values of rows of the picture; false as soon as a channel passes the limit. Runs
    // of equal pixels, the bulk of a posterised picture, are skipped with a single compare.
    bool addRows (const uint8_t* src, size_t step, int width, int firstRow, int endRow) noexcept
    {
        for (int y = firstRow; y < endRow; ++y)
        {
            const uint8_t* p = src + (size_t) y * step;
            if (! addPixel (p))
                return false;
            for (int x = 1; x < width; ++x, p += Channels)
                if (std::memcmp (p + Channels, p, Channels) != 0 && ! addPixel (p + Channels))
                    return false;
        }
        return true;
    }

    bool addPixel (const uint8_t* p) noexcept
    {
        for (int c = 0; c < Channels; ++c)
            if (! seen[c][p[c]])
            {
                seen[c][p[c]] = true;
                if (++counts[c] > kMedianFewValuesMaxValues)
                    return false;
            }
        return true;
    }

    bool merge (const ValueSets& other) noexcept
    {
        for (int c = 0; c < Channels; ++c)
        {
            counts[c] = 0;
            for (int v = 0; v < 256; ++v)
            {
                seen[c][v] = seen[c][v] || other.seen[c][v];
                counts[c] += seen[c][v] ? 1 : 0;
            }
            if (counts[c] > kMedianFewValuesMaxValues)
                return false;
        }
        return true;
    }
};

// Whether every channel holds at most the path's limit of values, and if so which. The first
// row is read here, where a photograph gives up without any thread started; the rest are shared
// out, each band stopping as soon as it, or any other band, finds too many.
template <int Channels>
bool collectFewValues (const uint8_t* src, int width, int height, size_t step, FewValuesChannel* channels)
{
    ValueSets<Channels> sets;
    const int firstRows = 1;
    if (! sets.addRows (src, step, width, 0, firstRows))
        return false;

    std::atomic<bool> tooMany { false };
    std::mutex merging;
    const ValueSets<Channels> known = sets;
    sxparallel::forRowBands (height - firstRows, width,
                             [&] (int firstBand, int endBand)
                             {
                                 auto band = known;
                                 for (int y = firstRows + firstBand; y < firstRows + endBand; ++y)
                                     if (tooMany.load (std::memory_order_relaxed) ||
                                         ! band.addRows (src, step, width, y, y + 1))
                                     {
                                         tooMany = true;
                                         return;
                                     }
                                 const std::lock_guard<std::mutex> lock (merging);
                                 if (! sets.merge (band))
                                     tooMany = true;
                             });
    if (tooMany)
        return false;

    for (int c = 0; c < Channels; ++c)
    {
        auto& channel = channels[c];
        for (int v = 0; v < 256; ++v)
            if (sets.seen[c][v])
            {
                channel.value[channel.count] = (uint8_t) v;
                channel.rankOf[v] = (uint8_t) channel.count++;
            }
    }
    return true;
}

// Cumulative count steps: entry (in << 4 | out), counter k, is (k >= in) - (k >= out) (modulo
// 2^16), what a column's cumulative counts change by when rank `in` enters its window and rank
// `out` leaves.
struct CumulativeSteps
{
    alignas (64) uint16_t step[256][16];

    CumulativeSteps()
    {
        for (int in = 0; in < 16; ++in)
            for (int out = 0; out < 16; ++out)
                for (int k = 0; k < 16; ++k)
                    step[in << 4 | out][k] = (uint16_t) ((k >= in ? 1 : 0) - (k >= out ? 1 : 0));
    }
};

const CumulativeSteps& cumulativeSteps()
{
    static const CumulativeSteps steps;
    return steps;
}

#define TW_FEW_VALUES_INLINE inline __attribute__ ((always_inline))

// The steps on the 16 counters of one channel of one column, or of a window, in two forms: two
// SSE2 registers, and one AVX2 register written with the compiler's vector extension (which
// compiles to AVX2 inside the AVX2 entry point, and needs no AVX2 intrinsics that would keep it
// out of the shared rows code).
struct LanesSse2
{
    struct Window
    {
        __m128i lo, hi;
    };

    static TW_FEW_VALUES_INLINE __m128i at (const uint16_t* p, int half) noexcept
    {
        return _mm_load_si128 (reinterpret_cast<const __m128i*> (p) + half);
    }
    static TW_FEW_VALUES_INLINE void addStep (uint16_t* column, const uint16_t* step) noexcept
    {
        auto* h = reinterpret_cast<__m128i*> (column);
        _mm_store_si128 (h, _mm_add_epi16 (_mm_load_si128 (h), at (step, 0)));
        _mm_store_si128 (h + 1, _mm_add_epi16 (_mm_load_si128 (h + 1), at (step, 1)));
    }
    static TW_FEW_VALUES_INLINE void setTimes (Window& w, const uint16_t* column, unsigned times) noexcept
    {
        const __m128i k = _mm_set1_epi16 ((short) times);
        w.lo = _mm_mullo_epi16 (at (column, 0), k);
        w.hi = _mm_mullo_epi16 (at (column, 1), k);
    }
    static TW_FEW_VALUES_INLINE void addTimes (Window& w, const uint16_t* column, unsigned times) noexcept
    {
        const __m128i k = _mm_set1_epi16 ((short) times);
        w.lo = _mm_add_epi16 (w.lo, _mm_mullo_epi16 (at (column, 0), k));
        w.hi = _mm_add_epi16 (w.hi, _mm_mullo_epi16 (at (column, 1), k));
    }
    static TW_FEW_VALUES_INLINE void add (Window& w, const uint16_t* column) noexcept
    {
        w.lo = _mm_add_epi16 (w.lo, at (column, 0));
        w.hi = _mm_add_epi16 (w.hi, at (column, 1));
    }
    static TW_FEW_VALUES_INLINE void addSub (Window& w, const uint16_t* add, const uint16_t* sub) noexcept
    {
        w.lo = _mm_sub_epi16 (_mm_add_epi16 (w.lo, at (add, 0)), at (sub, 0));
        w.hi = _mm_sub_epi16 (_mm_add_epi16 (w.hi, at (add, 1)), at (sub, 1));
    }
    // The first counter whose total exceeds t (the last one, the whole window, always does).
    static TW_FEW_VALUES_INLINE unsigned medianRank (const Window& w, unsigned t) noexcept
    {
        return (unsigned) __builtin_ctz (medianinternal::exceedMask (w.lo, w.hi, t));
    }
};

struct LanesAvx2
{
    typedef uint16_t Window __attribute__ ((vector_size (32)));

    static TW_FEW_VALUES_INLINE const Window& at (const uint16_t* p) noexcept
    {
        return *reinterpret_cast<const Window*> (p);
    }
    static TW_FEW_VALUES_INLINE void addStep (uint16_t* column, const uint16_t* step) noexcept
    {
        *reinterpret_cast<Window*> (column) += at (step);
    }
    static TW_FEW_VALUES_INLINE void setTimes (Window& w, const uint16_t* column, unsigned times) noexcept
    {
        w = at (column) * (uint16_t) times;
    }
    static TW_FEW_VALUES_INLINE void addTimes (Window& w, const uint16_t* column, unsigned times) noexcept
    {
        w += at (column) * (uint16_t) times;
    }
    static TW_FEW_VALUES_INLINE void add (Window& w, const uint16_t* column) noexcept { w += at (column); }
    static TW_FEW_VALUES_INLINE void addSub (Window& w, const uint16_t* add, const uint16_t* sub) noexcept
    {
        w += at (add) - at (sub);
    }
    static TW_FEW_VALUES_INLINE unsigned medianRank (const Window& w, unsigned t) noexcept
    {
        typedef int8_t Mask8 __attribute__ ((vector_size (16)));
        const Mask8 above = __builtin_convertvector(w > (Window {} + (uint16_t) t), Mask8);
        return (unsigned) __builtin_ctz ((unsigned) _mm_movemask_epi8 ((__m128i) above));
    }
};

// As LanesAvx2, with the median's rank read off one unsigned compare into a mask register. Not
// forced inline: it may only be inlined into the AVX-512 entry point, which flattens it in.
struct LanesAvx512 : LanesAvx2
{
    __attribute__ ((target ("avx2,avx512bw,avx512vl"))) static inline unsigned medianRank (const Window& w,
                                                                                           unsigned t) noexcept
    {
        const __mmask16 above = _mm256_cmpgt_epu16_mask ((__m256i) w, _mm256_set1_epi16 ((short) t));
        return (unsigned) __builtin_ctz ((unsigned) above);
    }
};

// Output rows firstRow .. endRow - 1 from the column counts of the row above firstRow. Channels
// before First hold one value each (the alpha of an opaque picture), which they keep: they are
// neither counted nor searched.
// The source rows a band reads: row y at first + (y - firstRow) x step, so that a band may read
// rows kept apart from the rest of the picture.
struct SourceRows
{
    const uint8_t* first;
    size_t step;
    int firstRow = 0;

    TW_FEW_VALUES_INLINE const uint8_t* row (int y) const noexcept { return first + (size_t) (y - firstRow) * step; }
};

// Where a source row holds column j's byte of channel c: pixels of Channels bytes, or (Indexed)
// one palette index a pixel, which the channels' rank tables take as their key.
template <int Channels, bool Indexed>
TW_FEW_VALUES_INLINE size_t sourceByte (size_t j, int c) noexcept
{
    return Indexed ? j : j * Channels + (size_t) c;
}

template <typename Lanes, int Channels, int First, bool Indexed = false>
TW_FEW_VALUES_INLINE void filterRows (SourceRows src, int width, int height, uint8_t* dst, size_t dstStep, int r,
                                      const FewValuesChannel* channels, uint16_t* counts, int firstRow, int endRow,
                                      const MedianRowsDone* rowsDone)
{
    constexpr int cn = Channels;
    const auto& steps = cumulativeSteps().step;
    auto column = [counts] (size_t j, int c) noexcept { return counts + 16 * (j * cn + (size_t) c); };
    const unsigned t = 2u * (unsigned) r * (unsigned) r + 2u * (unsigned) r;
    const int last = width - 1;
    // The window of column 0 takes columns -r .. r, those left of the edge being column 0.
    const int firstColumns = std::min (r, last);

    for (int i = firstRow; i < endRow; ++i)
    {
        const uint8_t* in = src.row (std::min (i + r, height - 1));
        const uint8_t* out = src.row (std::max (i - r - 1, 0));
        const bool slide = in != out;
        if (slide)
            for (size_t j = 0; j <= (size_t) firstColumns; ++j)
                for (int c = First; c < cn; ++c)
                {
                    const size_t k = sourceByte<cn, Indexed> (j, c);
                    const auto& channel = channels[c];
                    Lanes::addStep (column (j, c), steps[channel.rankOf[in[k]] << 4 | channel.rankOf[out[k]]]);
                }

        typename Lanes::Window window[cn] {};
#pragma GCC unroll 4
        for (int c = First; c < cn; ++c)
        {
            Lanes::setTimes (window[c], column (0, c), (unsigned) r + 1);
            for (int j = 1; j <= firstColumns; ++j)
                Lanes::add (window[c], column ((size_t) j, c));
            if (r > last)
                Lanes::addTimes (window[c], column ((size_t) last, c), (unsigned) (r - last));
        }

        uint8_t* const dstRow = dst + (size_t) i * dstStep;
        for (int j = 0;; ++j)
        {
            for (int c = 0; c < First; ++c)
                dstRow[(size_t) j * cn + (size_t) c] = channels[c].value[0];
#pragma GCC unroll 4
            for (int c = First; c < cn; ++c)
                dstRow[(size_t) j * cn + (size_t) c] = channels[c].value[Lanes::medianRank (window[c], t)];
            if (j == last)
                break;

            // Slide the window right; the column entering it is first slid down to this row.
            int add = j + r + 1;
            if (add > last)
                add = last;
            else if (slide)
            {
#pragma GCC unroll 4
                for (int c = First; c < cn; ++c)
                {
                    const size_t k = sourceByte<cn, Indexed> ((size_t) add, c);
                    Lanes::addStep (column ((size_t) add, c),
                                    steps[channels[c].rankOf[in[k]] << 4 | channels[c].rankOf[out[k]]]);
                }
            }
            const size_t sub = (size_t) std::max (j - r, 0);
#pragma GCC unroll 4
            for (int c = First; c < cn; ++c)
                Lanes::addSub (window[c], column ((size_t) add, c), column (sub, c));
        }
        if (rowsDone != nullptr)
            (*rowsDone) (i, i + 1);
    }
}

template <int Channels, int First, bool Indexed = false>
void filterRowsSse2 (SourceRows src, int width, int height, uint8_t* dst, size_t dstStep, int r,
                     const FewValuesChannel* channels, uint16_t* counts, int firstRow, int endRow,
                     const MedianRowsDone* rowsDone)
{
    filterRows<LanesSse2, Channels, First, Indexed> (src, width, height, dst, dstStep, r, channels, counts, firstRow,
                                                     endRow, rowsDone);
}

template <int Channels, int First, bool Indexed = false>
__attribute__ ((target ("avx2"))) void filterRowsAvx2 (SourceRows src, int width, int height, uint8_t* dst,
                                                       size_t dstStep, int r, const FewValuesChannel* channels,
                                                       uint16_t* counts, int firstRow, int endRow,
                                                       const MedianRowsDone* rowsDone)
{
    filterRows<LanesAvx2, Channels, First, Indexed> (src, width, height, dst, dstStep, r, channels, counts, firstRow,
                                                     endRow, rowsDone);
}

template <int Channels, int First, bool Indexed = false>
__attribute__ ((target ("avx2,avx512bw,avx512vl"), flatten)) void
filterRowsAvx512 (SourceRows src, int width, int height, uint8_t* dst, size_t dstStep, int r,
                  const FewValuesChannel* channels, uint16_t* counts, int firstRow, int endRow,
                  const MedianRowsDone* rowsDone)
{
    filterRows<LanesAvx512, Channels, First, Indexed> (src, width, height, dst, dstStep, r, channels, counts, firstRow,
                                                       endRow, rowsDone);
}

// filterRows in the widest form the processor and the level allow.
template <int Channels, int First, bool Indexed>
void filterRowsAtLevel (SourceRows src, int width, int height, uint8_t* dst, size_t dstStep, int r,
                        const FewValuesChannel* channels, uint16_t* counts, int firstRow, int endRow,
                        const MedianRowsDone* rowsDone)
{
    if (medianinternal::avx512Allowed())
        filterRowsAvx512<Channels, First, Indexed> (src, width, height, dst, dstStep, r, channels, counts, firstRow,
                                                    endRow, rowsDone);
    else if (medianinternal::avx2Allowed())
        filterRowsAvx2<Channels, First, Indexed> (src, width, height, dst, dstStep, r, channels, counts, firstRow,
                                                  endRow, rowsDone);
    else
        filterRowsSse2<Channels, First, Indexed> (src, width, height, dst, dstStep, r, channels, counts, firstRow,
                                                  endRow, rowsDone);
}

// Palette indices of at most 16 colours within radii of at most 63, on AVX-512: a column's
// cumulative counts of the three colour channels are bytes, 16 a channel, all three in one
// 64-byte column (the fourth quarter unused). A column counts at most 2r + 1 <= 127 pixels, so
// two columns differ by a signed byte, which widens onto the window's 16-bit totals; a column
// slides down a row by one ready-made step for the pair of indices entering and leaving it. Half
// the counters' memory of the general form, and a third of its steps.
constexpr int kIndexedBytesMaxRadius = 63;
constexpr int kIndexedBytesMaxColours = 16;

struct IndexPairSteps
{
    // Entry (in << 4 | out), byte 16 (c - 1) + k: (k >= rank of in) - (k >= rank of out) in
    // colour channel c.
    alignas (64) int8_t step[256][64] {};
    // Entry in alone: what a pixel of index in adds to a column's counts.
    alignas (64) int8_t enter[16][64] {};

    explicit IndexPairSteps (const FewValuesChannel* channels)
    {
        for (int in = 0; in < kIndexedBytesMaxColours; ++in)
            for (int c = 1; c < 4; ++c)
                for (int k = 0; k < 16; ++k)
                {
                    enter[in][16 * (c - 1) + k] = (int8_t) (k >= channels[c].rankOf[in] ? 1 : 0);
                    for (int out = 0; out < kIndexedBytesMaxColours; ++out)
                        step[in << 4 | out][16 * (c - 1) + k] =
                            (int8_t) (enter[in][16 * (c - 1) + k] - (k >= channels[c].rankOf[out] ? 1 : 0));
                }
    }
};

// The pair steps where the byte form serves the filter: null where it does not.
std::unique_ptr<IndexPairSteps> indexPairStepsFor (const FewValuesChannel* channels, int colourCount, int r)
{
    if (colourCount > kIndexedBytesMaxColours || r > kIndexedBytesMaxRadius || ! medianinternal::avx512Allowed())
        return nullptr;
    return std::make_unique<IndexPairSteps> (channels);
}

struct alignas (64) ByteColumn
{
    uint8_t count[64];
};

#define TW_INDEXED_BYTES_TARGET __attribute__ ((target ("avx2,avx512f,avx512bw,avx512vl")))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // GCC 12 and its own AVX-512 intrinsics

TW_INDEXED_BYTES_TARGET inline __m512i byteColumnAt (const ByteColumn* columns, int j) noexcept
{
    return _mm512_load_si512 (static_cast<const void*> (columns + j));
}

// Column j slid down a row: in and out are the rows entering and leaving its window.
TW_INDEXED_BYTES_TARGET inline void slideByteColumn (ByteColumn* columns, int j, const IndexPairSteps& pairSteps,
                                                     const uint8_t* in, const uint8_t* out) noexcept
{
    const __m512i step = _mm512_load_si512 (static_cast<const void*> (pairSteps.step[in[j] << 4 | out[j]]));
    _mm512_store_si512 (static_cast<void*> (columns + j), _mm512_add_epi8 (byteColumnAt (columns, j), step));
}

// The first two channels' counts of a column as 32 words, and the third's as 16.
TW_INDEXED_BYTES_TARGET inline __m512i widenFirstTwo (__m512i column) noexcept
{
    return _mm512_cvtepu8_epi16 (_mm512_castsi512_si256 (column));
}
TW_INDEXED_BYTES_TARGET inline __m256i widenThird (__m512i column) noexcept
{
    return _mm256_cvtepu8_epi16 (_mm512_extracti32x4_epi32 (column, 2));
}

// Every column's cumulative counts for the window of the row above firstRow (rows past an edge
// repeat the edge row), added onto columns that start at zero.
TW_INDEXED_BYTES_TARGET void countByteColumns (SourceRows src, int width, int height, int r,
                                               const IndexPairSteps& pairSteps, int firstRow, ByteColumn* columns)
{
    const int top = firstRow - 1 - r, bottom = firstRow - 1 + r;
    for (int y = std::max (top, 0); y <= std::min (bottom, height - 1); ++y)
    {
        int weight = 1;
        if (y == 0)
            weight += std::max (0, -top);
        if (y == height - 1)
            weight += std::max (0, bottom - (height - 1));
        const uint8_t* row = src.row (y);
        for (int j = 0; j < width; ++j)
        {
            const __m512i enter = _mm512_load_si512 (static_cast<const void*> (pairSteps.enter[row[j]]));
            __m512i column = byteColumnAt (columns, j);
            for (int n = 0; n < weight; ++n)
                column = _mm512_add_epi8 (column, enter);
            _mm512_store_si512 (static_cast<void*> (columns + j), column);
        }
    }
}

TW_INDEXED_BYTES_TARGET void filterIndexedBytesAvx512 (SourceRows src, int width, int height, uint8_t* dst,
                                                       size_t dstStep, int r, const FewValuesChannel* channels,
                                                       const IndexPairSteps& pairSteps, ByteColumn* columns,
                                                       int firstRow, int endRow, const MedianRowsDone* rowsDone)
{
    const unsigned t = 2u * (unsigned) r * (unsigned) r + 2u * (unsigned) r;
    const __m512i tFirstTwo = _mm512_set1_epi16 ((short) t);
    const __m256i tThird = _mm256_set1_epi16 ((short) t);
    const int last = width - 1;
    const int firstColumns = std::min (r, last);
    const uint32_t alpha = channels[0].value[0];
    const uint8_t* const value1 = channels[1].value;
    const uint8_t* const value2 = channels[2].value;
    const uint8_t* const value3 = channels[3].value;

    for (int i = firstRow; i < endRow; ++i)
    {
        const uint8_t* in = src.row (std::min (i + r, height - 1));
        const uint8_t* out = src.row (std::max (i - r - 1, 0));
        const bool slide = in != out;
        if (slide)
            for (int j = 0; j <= firstColumns; ++j)
                slideByteColumn (columns, j, pairSteps, in, out);

        const __m512i first = byteColumnAt (columns, 0);
        __m512i windowFirstTwo = _mm512_mullo_epi16 (widenFirstTwo (first), _mm512_set1_epi16 ((short) (r + 1)));
        __m256i windowThird = _mm256_mullo_epi16 (widenThird (first), _mm256_set1_epi16 ((short) (r + 1)));
        for (int j = 1; j <= firstColumns; ++j)
        {
            const __m512i column = byteColumnAt (columns, j);
            windowFirstTwo = _mm512_add_epi16 (windowFirstTwo, widenFirstTwo (column));
            windowThird = _mm256_add_epi16 (windowThird, widenThird (column));
        }
        if (r > last)
        {
            const __m512i column = byteColumnAt (columns, last);
            windowFirstTwo = _mm512_add_epi16 (
                windowFirstTwo, _mm512_mullo_epi16 (widenFirstTwo (column), _mm512_set1_epi16 ((short) (r - last))));
            windowThird = _mm256_add_epi16 (
                windowThird, _mm256_mullo_epi16 (widenThird (column), _mm256_set1_epi16 ((short) (r - last))));
        }

        uint8_t* const dstRow = dst + (size_t) i * dstStep;
        for (int j = 0;; ++j)
        {
            // Each channel's median rank: its first total above t (its last total, the whole
            // window, always is).
            const unsigned aboveFirstTwo = (unsigned) _mm512_cmpgt_epu16_mask (windowFirstTwo, tFirstTwo);
            const unsigned aboveThird = (unsigned) _mm256_cmpgt_epu16_mask (windowThird, tThird);
            const uint32_t pixel = alpha | (uint32_t) value1[__builtin_ctz (aboveFirstTwo)] << 8 |
                                   (uint32_t) value2[__builtin_ctz (aboveFirstTwo >> 16)] << 16 |
                                   (uint32_t) value3[__builtin_ctz (aboveThird)] << 24;
            std::memcpy (dstRow + 4 * (size_t) j, &pixel, 4);
            if (j == last)
                break;

            int add = j + r + 1;
            if (add > last)
                add = last;
            else if (slide)
                slideByteColumn (columns, add, pairSteps, in, out);
            const __m512i change =
                _mm512_sub_epi8 (byteColumnAt (columns, add), byteColumnAt (columns, std::max (j - r, 0)));
            windowFirstTwo = _mm512_add_epi16 (windowFirstTwo, _mm512_cvtepi8_epi16 (_mm512_castsi512_si256 (change)));
            windowThird = _mm256_add_epi16 (windowThird, _mm256_cvtepi8_epi16 (_mm512_extracti32x4_epi32 (change, 2)));
        }
        if (rowsDone != nullptr)
            (*rowsDone) (i, i + 1);
    }
}
#pragma GCC diagnostic pop

using Counters = medianinternal::CounterArray<uint16_t>;

// Column counters handed from one band to the next (see sxparallel::SpareParts): the filter over
// its own plane starts bands in several runs of rows one after another.
class CounterStores
{
public:
    explicit CounterStores (size_t counterCount)
        : count (counterCount)
    {
    }

    std::unique_ptr<Counters> take()
    {
        auto store = spare.take();
        if (store == nullptr)
            return std::make_unique<Counters> (count);
        std::memset (store->get(), 0, count * sizeof (uint16_t));
        return store;
    }

    void give (std::unique_ptr<Counters> store) { spare.give (std::move (store)); }

private:
    const size_t count;
    sxparallel::SpareParts<Counters> spare;
};

// Output rows firstRow .. endRow - 1. The band builds its own column counts from the source, so
// its bytes do not depend on where the bands were cut.
// Indexed: src holds an opaque picture's palette indices (one byte a pixel), and the four
// channels' rank tables take the index as their key.
template <int Channels, bool Indexed = false>
void filterBand (SourceRows src, int width, int height, uint8_t* dst, size_t dstStep, int r,
                 const FewValuesChannel* channels, int firstRow, int endRow, const MedianRowsDone* rowsDone,
                 CounterStores* stores = nullptr, const IndexPairSteps* pairSteps = nullptr)
{
    if (Indexed && pairSteps != nullptr)
    {
        medianinternal::CounterArray<ByteColumn> columns ((size_t) width);
        countByteColumns (src, width, height, r, *pairSteps, firstRow, columns.get());
        filterIndexedBytesAvx512 (src, width, height, dst, dstStep, r, channels, *pairSteps, columns.get(), firstRow,
                                  endRow, rowsDone);
        return;
    }
    constexpr int cn = Channels;
    const size_t rowBytes = (size_t) width * cn;
    auto store = stores != nullptr ? stores->take() : std::make_unique<Counters> (rowBytes * 16);
    uint16_t* const counts = store->get();

    // Every column's window for the row above the band: plain counts first (rows past an edge
    // repeat the edge row), then running totals.
    const int top = firstRow - 1 - r, bottom = firstRow - 1 + r;
    for (int y = std::max (top, 0); y <= std::min (bottom, height - 1); ++y)
    {
        unsigned weight = 1;
        if (y == 0)
            weight += (unsigned) std::max (0, -top);
        if (y == height - 1)
            weight += (unsigned) std::max (0, bottom - (height - 1));
        const uint8_t* row = src.row (y);
        for (size_t k = 0; k < rowBytes; ++k)
        {
            const int c = (int) (k % cn);
            uint16_t& n = counts[16 * k + channels[c].rankOf[row[sourceByte<cn, Indexed> (k / cn, c)]]];
            n = (uint16_t) (n + weight);
        }
    }
    for (size_t k = 0; k < rowBytes; ++k)
    {
        __m128i lo, hi;
        medianinternal::runningTotals (counts + 16 * k, 0, lo, hi);
        _mm_store_si128 (reinterpret_cast<__m128i*> (counts + 16 * k), lo);
        _mm_store_si128 (reinterpret_cast<__m128i*> (counts + 16 * k) + 1, hi);
    }

    // Four channels whose first (the alpha) is one value skip it; indices stand for such pixels.
    static_assert (! Indexed || Channels == 4, "indices stand for opaque four-byte pixels");
    if (Indexed || (Channels == 4 && channels[0].count == 1))
        filterRowsAtLevel<Channels, Channels == 4 ? 1 : 0, Indexed> (src, width, height, dst, dstStep, r, channels,
                                                                     counts, firstRow, endRow, rowsDone);
    else
        filterRowsAtLevel<Channels, 0, false> (src, width, height, dst, dstStep, r, channels, counts, firstRow, endRow,
                                               rowsDone);
    if (stores != nullptr)
        stores->give (std::move (store));
}

// Output rows firstRow .. endRow - 1 of the picture. Each band pays for its columns' first windows,
// so there are few, but more than one a thread: with one each, every other thread waited at the
// end for as long as the one that started late or was slowed; tapered bands leave only short ones
// for the end.
template <int Channels, bool Indexed>
void filterBands (SourceRows src, int width, int height, uint8_t* dst, size_t dstStep, int r,
                  const FewValuesChannel* channels, const MedianRowsDone* rowsDone, int firstRow, int endRow,
                  CounterStores* stores = nullptr, const IndexPairSteps* pairSteps = nullptr)
{
    const auto band = [&] (int first, int end)
    {
        filterBand<Channels, Indexed> (src, width, height, dst, dstStep, r, channels, firstRow + first, firstRow + end,
                                       rowsDone, stores, pairSteps);
    };
    sxparallel::forTaperedRowBands (endRow - firstRow, width, band, 3);
}

template <int Channels>
bool filterFewValues (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int r,
                      const MedianRowsDone* rowsDone)
{
    FewValuesChannel channels[Channels];
    if (! collectFewValues<Channels> (src, width, height, (size_t) srcStep, channels))
        return false;

    // Filtering in place reads from a copy, so that no band reads a row another band (or itself)
    // has already written.
    std::unique_ptr<uint8_t, SxPixelsDeleter> copy;
    const size_t rowBytes = (size_t) width * Channels;
    const auto* srcEnd = src + (size_t) (height - 1) * (size_t) srcStep + rowBytes;
    const auto* dstEnd = dst + (size_t) (height - 1) * (size_t) dstStep + rowBytes;
    if (std::less<const uint8_t*>() (src, dstEnd) && std::less<const uint8_t*>() (dst, srcEnd))
    {
        copy.reset (static_cast<uint8_t*> (sxAllocateUninitialisedPixels (width, height, Channels)));
        sxparallel::forRowBands (height, width,
                                 [&] (int firstRow, int endRow)
                                 {
                                     for (int y = firstRow; y < endRow; ++y)
                                         std::memcpy (copy.get() + (size_t) y * rowBytes, src + (size_t) y * srcStep,
                                                      rowBytes);
                                 });
        src = copy.get();
        srcStep = (int) rowBytes;
    }

    filterBands<Channels, false> ({ src, (size_t) srcStep }, width, height, dst, (size_t) dstStep, r, channels,
                                  rowsDone, 0, height);
    return true;
}

// The rank tables of an opaque picture's four channels keyed by palette index: each channel's
// values are those of the colours, as collectFewValues finds them in the picture the indices
// stand for (colours no index takes add values none of its windows counts, which moves no
// median). False when a channel would hold more values than the counters take, or a colour is
// not opaque.
bool indexedChannels (const uint32_t* colours, int colourCount, FewValuesChannel* channels)
{
    if (colours == nullptr || colourCount <= 0 || colourCount > 256)
        return false;
    for (int c = 0; c < 4; ++c)
    {
        bool seen[256] {};
        for (int i = 0; i < colourCount; ++i)
            seen[(colours[i] >> (8 * c)) & 0xFFu] = true;
        auto& channel = channels[c];
        uint8_t rankOfValue[256] {};
        for (int v = 0; v < 256; ++v)
            if (seen[v])
            {
                if (channel.count == kMedianFewValuesMaxValues)
                    return false;
                channel.value[channel.count] = (uint8_t) v;
                rankOfValue[v] = (uint8_t) channel.count++;
            }
        for (int i = 0; i < colourCount; ++i)
            channel.rankOf[i] = rankOfValue[(colours[i] >> (8 * c)) & 0xFFu];
    }
    return channels[0].count == 1 && channels[0].value[0] == 0xFF;
}
#endif
} // namespace

bool medianFilterIndexed (const uint8_t* indices, int indexRowStep, const uint32_t* colours, int colourCount,
                          uint8_t* destination, int width, int height, int destinationRowStep, int radius,
                          const MedianRowsDone* rowsDone)
{
#if defined(__SSE2__)
    FewValuesChannel channels[4];
    if (indices == nullptr || destination == nullptr || width <= 0 || height <= 0 || radius < 1 ||
        radius > kMedianFewValuesMaxRadius || ! indexedChannels (colours, colourCount, channels))
        return false;
    const auto pairSteps = indexPairStepsFor (channels, colourCount, radius);
    filterBands<4, true> ({ indices, (size_t) indexRowStep }, width, height, destination, (size_t) destinationRowStep,
                          radius, channels, rowsDone, 0, height, nullptr, pairSteps.get());
    return true;
#else
    (void) indices, (void) indexRowStep, (void) colours, (void) colourCount, (void) destination, (void) width,
        (void) height, (void) destinationRowStep, (void) radius, (void) rowsDone;
    return false;
#endif
}

bool medianFilterIndexedOverTail (uint8_t* pixels, int width, int height, int planeRowStep, const uint32_t* colours,
                                  int colourCount, int radius, const MedianPlaneRowsDone* rowsDone)
{
#if defined(__SSE2__)
    FewValuesChannel channels[4];
    if (pixels == nullptr || width <= 0 || height <= 0 || planeRowStep < width || planeRowStep > 4 * width ||
        radius < 1 || radius > kMedianFewValuesMaxRadius || ! indexedChannels (colours, colourCount, channels))
        return false;
    const size_t w = (size_t) width, dstStep = w * 4, step = (size_t) planeRowStep;
    const size_t planeAt = 4 * w * (size_t) height - step * (size_t) height;
    uint8_t* const plane = pixels + planeAt;
    CounterStores stores (w * 4 * 16);
    const auto pairSteps = indexPairStepsFor (channels, colourCount, radius);
    auto filter = [&] (SourceRows rows, int firstRow, int endRow)
    {
        const MedianRowsDone handOn = [&] (int first, int end) { (*rowsDone) (first, end, rows.row (first), step); };
        filterBands<4, true> (rows, width, height, pixels, dstStep, radius, channels,
                              rowsDone != nullptr ? &handOn : nullptr, firstRow, endRow, &stores, pairSteps.get());
    };
    // Rows ending before the plane begins may be written by every band while the others read.
    // Rows a .. b - 1 below them write over plane rows before (4 b w - planeAt) / step, which no
    // row from a on reads when that is at most a - r - 1: so the rest goes in ever shorter runs
    // of rows, each once the rows above it are done. Short runs share out poorly over the
    // threads, so the runs stop while the rows left are still an eighth of the picture.
    int done = 0;
    for (int next = (int) (planeAt / dstStep);
         (done == 0 && next > 0) || (next - done >= 32 && height - done > height / 8);
         next = (int) ((planeAt + (size_t) std::max (0, done - radius - 1) * step) / dstStep))
    {
        filter ({ plane, step }, done, next);
        done = next;
    }
    // The last rows would write over plane rows they read themselves: those their windows read
    // (from the row above the first one's window down) are set apart first, at most an eighth of
    // the plane and a few rows more than the radius.
    const int keptFrom = std::max (0, done - radius - 1);
    std::vector<uint8_t> kept (step * (size_t) (height - keptFrom));
    std::memcpy (kept.data(), plane + step * (size_t) keptFrom, kept.size());
    filter ({ kept.data(), step, keptFrom }, done, height);
    return true;
#else
    (void) pixels, (void) width, (void) height, (void) planeRowStep, (void) colours, (void) colourCount, (void) radius,
        (void) rowsDone;
    return false;
#endif
}

bool medianFilterFewValues (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                            int destinationRowStep, int radius, int channels, const MedianRowsDone* rowsDone)
{
#if defined(__SSE2__)
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || radius < 1 ||
        radius > kMedianFewValuesMaxRadius)
        return false;
    switch (channels)
    {
    case 1:
        return filterFewValues<1> (source, destination, width, height, sourceRowStep, destinationRowStep, radius,
                                   rowsDone);
    case 2:
        return filterFewValues<2> (source, destination, width, height, sourceRowStep, destinationRowStep, radius,
                                   rowsDone);
    case 3:
        return filterFewValues<3> (source, destination, width, height, sourceRowStep, destinationRowStep, radius,
                                   rowsDone);
    case 4:
        return filterFewValues<4> (source, destination, width, height, sourceRowStep, destinationRowStep, radius,
                                   rowsDone);
    default:
        return false;
    }
#else
    (void) source, (void) destination, (void) width, (void) height, (void) sourceRowStep, (void) destinationRowStep,
        (void) radius, (void) channels, (void) rowsDone;
    return false;
#endif
}
