#include "effects/MedianFilter.h"
#include "effects/MedianHistogramScan.h"
#include "imagecore/SxImage.h"
#include "imagecore/SxParallelRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

// The median of a posterised picture. Each channel holds at most 16 values, so a byte stands for
// its rank among them and a window's counts fit 16 counters: two SSE registers per channel.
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

// One pass over the picture that gives up as soon as any channel passes the limit: a photograph
// gives up within its first row. Runs of equal pixels, the bulk of a posterised picture, are
// skipped with a single compare.
template <int Channels>
bool collectFewValues (const uint8_t* src, int width, int height, int step, FewValuesChannel* channels)
{
    bool seen[Channels][256] = {};
    int counts[Channels] = {};
    uint8_t previous[Channels];
    std::memcpy (previous, src, Channels);
    for (int c = 0; c < Channels; ++c)
    {
        seen[c][previous[c]] = true;
        counts[c] = 1;
    }

    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = src + (size_t) y * (size_t) step;
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = row + (size_t) x * Channels;
            if (std::memcmp (p, previous, Channels) == 0)
                continue;
            std::memcpy (previous, p, Channels);
            for (int c = 0; c < Channels; ++c)
                if (! seen[c][p[c]])
                {
                    seen[c][p[c]] = true;
                    if (++counts[c] > kMedianFewValuesMaxValues)
                        return false;
                }
        }
    }

    for (int c = 0; c < Channels; ++c)
    {
        auto& channel = channels[c];
        for (int v = 0; v < 256; ++v)
            if (seen[c][v])
            {
                channel.value[channel.count] = (uint8_t) v;
                channel.rankOf[v] = (uint8_t) channel.count++;
            }
    }
    return true;
}

// Cumulative count steps: entry (in << 4 | out), counter k, is (k >= in) - (k >= out), what a
// column's cumulative counts change by when rank `in` enters its window and rank `out` leaves.
struct CumulativeSteps
{
    alignas (64) int16_t step[256][16];

    CumulativeSteps()
    {
        for (int in = 0; in < 16; ++in)
            for (int out = 0; out < 16; ++out)
                for (int k = 0; k < 16; ++k)
                    step[in << 4 | out][k] = (int16_t) ((k >= in ? 1 : 0) - (k >= out ? 1 : 0));
    }
};

const CumulativeSteps& cumulativeSteps()
{
    static const CumulativeSteps steps;
    return steps;
}

struct FreeDeleter
{
    void operator() (void* p) const noexcept { std::free (p); }
};

// Zeroed, 64-byte aligned counters.
std::unique_ptr<uint16_t[], FreeDeleter> alignedCounters (size_t count)
{
    const size_t bytes = std::max<size_t> (64, (count * sizeof (uint16_t) + 63) & ~(size_t) 63);
    auto* p = static_cast<uint16_t*> (std::aligned_alloc (64, bytes));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset (p, 0, bytes);
    return std::unique_ptr<uint16_t[], FreeDeleter> (p);
}

inline __m128i load (const uint16_t* p) noexcept
{
    return _mm_load_si128 (reinterpret_cast<const __m128i*> (p));
}

// Output rows firstRow .. endRow - 1. The band builds its own column counts from the source, so
// its bytes do not depend on where the bands were cut.
template <int Channels>
void filterBand (const uint8_t* src, int srcStep, int width, int height, uint8_t* dst, int dstStep, int r,
                 const FewValuesChannel* channels, int firstRow, int endRow)
{
    constexpr int cn = Channels;
    const size_t rowBytes = (size_t) width * cn;
    auto store = alignedCounters (rowBytes * 16);
    uint16_t* const counts = store.get();
    auto column = [counts] (int j, int c) noexcept { return counts + 16 * ((size_t) j * cn + (size_t) c); };

    // Every column's window for the row above the band: plain counts first (rows past an edge
    // repeat the edge row), then running totals.
    {
        const int top = firstRow - 1 - r, bottom = firstRow - 1 + r;
        const int from = std::max (top, 0), to = std::min (bottom, height - 1);
        for (int y = from; y <= to; ++y)
        {
            unsigned weight = 1;
            if (y == 0)
                weight += (unsigned) std::max (0, -top);
            if (y == height - 1)
                weight += (unsigned) std::max (0, bottom - (height - 1));
            const uint8_t* row = src + (size_t) y * (size_t) srcStep;
            for (size_t j = 0; j < (size_t) width; ++j)
                for (int c = 0; c < cn; ++c)
                {
                    uint16_t& n = counts[16 * (j * cn + (size_t) c) + channels[c].rankOf[row[j * cn + (size_t) c]]];
                    n = (uint16_t) (n + weight);
                }
        }
        for (size_t i = 0; i < rowBytes; ++i)
        {
            __m128i lo, hi;
            medianinternal::runningTotals (counts + 16 * i, 0, lo, hi);
            _mm_store_si128 (reinterpret_cast<__m128i*> (counts + 16 * i), lo);
            _mm_store_si128 (reinterpret_cast<__m128i*> (counts + 16 * i) + 1, hi);
        }
    }

    const auto& steps = cumulativeSteps();
    const unsigned t = 2u * (unsigned) r * (unsigned) r + 2u * (unsigned) r;
    const int last = width - 1;

    for (int i = firstRow; i < endRow; ++i)
    {
        const uint8_t* in = src + (size_t) std::min (i + r, height - 1) * (size_t) srcStep;
        const uint8_t* out = src + (size_t) std::max (i - r - 1, 0) * (size_t) srcStep;
        const bool slide = in != out;
        auto slideColumn = [&] (int j) noexcept
        {
#pragma GCC unroll 4
            for (int c = 0; c < cn; ++c)
            {
                const size_t k = (size_t) j * cn + (size_t) c;
                const int16_t* s = steps.step[channels[c].rankOf[in[k]] << 4 | channels[c].rankOf[out[k]]];
                auto* h = reinterpret_cast<__m128i*> (counts + 16 * k);
                _mm_store_si128 (
                    h, _mm_add_epi16 (_mm_load_si128 (h), _mm_load_si128 (reinterpret_cast<const __m128i*> (s))));
                _mm_store_si128 (h + 1, _mm_add_epi16 (_mm_load_si128 (h + 1),
                                                       _mm_load_si128 (reinterpret_cast<const __m128i*> (s) + 1)));
            }
        };

        // The window of column 0: columns -r .. r, those left of the edge being column 0.
        const int firstColumns = std::min (r, last);
        if (slide)
            for (int j = 0; j <= firstColumns; ++j)
                slideColumn (j);
        __m128i lo[cn], hi[cn];
        for (int c = 0; c < cn; ++c)
        {
            const __m128i edgeTimes = _mm_set1_epi16 ((short) (r + 1));
            lo[c] = _mm_mullo_epi16 (load (column (0, c)), edgeTimes);
            hi[c] = _mm_mullo_epi16 (load (column (0, c) + 8), edgeTimes);
            for (int j = 1; j <= firstColumns; ++j)
            {
                lo[c] = _mm_add_epi16 (lo[c], load (column (j, c)));
                hi[c] = _mm_add_epi16 (hi[c], load (column (j, c) + 8));
            }
            if (r > last)
            {
                const __m128i rightTimes = _mm_set1_epi16 ((short) (r - last));
                lo[c] = _mm_add_epi16 (lo[c], _mm_mullo_epi16 (load (column (last, c)), rightTimes));
                hi[c] = _mm_add_epi16 (hi[c], _mm_mullo_epi16 (load (column (last, c) + 8), rightTimes));
            }
        }

        uint8_t* const dstRow = dst + (size_t) i * (size_t) dstStep;
        for (int j = 0;; ++j)
        {
#pragma GCC unroll 4
            for (int c = 0; c < cn; ++c)
            {
                // The last total is the whole window, which always exceeds t.
                const unsigned mask = medianinternal::exceedMask (lo[c], hi[c], t);
                dstRow[(size_t) j * cn + (size_t) c] = channels[c].value[__builtin_ctz (mask)];
            }
            if (j == last)
                break;

            int add = j + r + 1;
            if (add <= last)
            {
                if (slide)
                    slideColumn (add);
            }
            else
                add = last;
            const int sub = std::max (j - r, 0);
#pragma GCC unroll 4
            for (int c = 0; c < cn; ++c)
            {
                lo[c] = _mm_sub_epi16 (_mm_add_epi16 (lo[c], load (column (add, c))), load (column (sub, c)));
                hi[c] = _mm_sub_epi16 (_mm_add_epi16 (hi[c], load (column (add, c) + 8)), load (column (sub, c) + 8));
            }
        }
    }
}

template <int Channels>
bool filterFewValues (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int r)
{
    FewValuesChannel channels[Channels];
    if (! collectFewValues<Channels> (src, width, height, srcStep, channels))
        return false;

    // Filtering in place reads from a copy, so that no band reads a row another band (or itself)
    // has already written.
    std::unique_ptr<uint8_t, FreeDeleter> copy;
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

    // One band per thread: each band pays for its columns' first windows.
    sxparallel::forRowBands (
        height, width,
        [&] (int firstRow, int endRow)
        { filterBand<Channels> (src, srcStep, width, height, dst, dstStep, r, channels, firstRow, endRow); },
        1);
    return true;
}
#endif
} // namespace

bool medianFilterFewValues (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                            int destinationRowStep, int radius, int channels)
{
#if defined(__SSE2__)
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || radius < 1 ||
        radius > kMedianFewValuesMaxRadius)
        return false;
    switch (channels)
    {
    case 1:
        return filterFewValues<1> (source, destination, width, height, sourceRowStep, destinationRowStep, radius);
    case 2:
        return filterFewValues<2> (source, destination, width, height, sourceRowStep, destinationRowStep, radius);
    case 3:
        return filterFewValues<3> (source, destination, width, height, sourceRowStep, destinationRowStep, radius);
    case 4:
        return filterFewValues<4> (source, destination, width, height, sourceRowStep, destinationRowStep, radius);
    default:
        return false;
    }
#else
    (void) source, (void) destination, (void) width, (void) height, (void) sourceRowStep, (void) destinationRowStep,
        (void) radius, (void) channels;
    return false;
#endif
}
