#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/MedianHistogramScan.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Counters are 16-bit whenever no count can pass 65535, that is while the whole window,
// (2r + 1)^2 values, fits (r <= 127); larger radii count in 32 bits. Both give the same bytes;
// the narrow form halves the memory traffic of every histogram step.
constexpr int kMaxRadiusFor16BitCounters = 127;

template <typename Counter>
inline void histAdd (const Counter* x, Counter* y) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof (Counter) == 2)
    {
        auto* xv = reinterpret_cast<const __m128i*> (x);
        auto* yv = reinterpret_cast<__m128i*> (y);
        _mm_store_si128 (yv, _mm_add_epi16 (_mm_load_si128 (yv), _mm_load_si128 (xv)));
        _mm_store_si128 (yv + 1, _mm_add_epi16 (_mm_load_si128 (yv + 1), _mm_load_si128 (xv + 1)));
        return;
    }
    else
    {
        auto* xv = reinterpret_cast<const __m128i*> (x);
        auto* yv = reinterpret_cast<__m128i*> (y);
        for (int i = 0; i < 4; ++i)
            _mm_store_si128 (yv + i, _mm_add_epi32 (_mm_load_si128 (yv + i), _mm_load_si128 (xv + i)));
        return;
    }
#else
    for (int i = 0; i < 16; ++i)
        y[i] = (Counter) (y[i] + x[i]);
#endif
}

template <typename Counter>
inline void histSub (const Counter* x, Counter* y) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof (Counter) == 2)
    {
        auto* xv = reinterpret_cast<const __m128i*> (x);
        auto* yv = reinterpret_cast<__m128i*> (y);
        _mm_store_si128 (yv, _mm_sub_epi16 (_mm_load_si128 (yv), _mm_load_si128 (xv)));
        _mm_store_si128 (yv + 1, _mm_sub_epi16 (_mm_load_si128 (yv + 1), _mm_load_si128 (xv + 1)));
        return;
    }
    else
    {
        auto* xv = reinterpret_cast<const __m128i*> (x);
        auto* yv = reinterpret_cast<__m128i*> (y);
        for (int i = 0; i < 4; ++i)
            _mm_store_si128 (yv + i, _mm_sub_epi32 (_mm_load_si128 (yv + i), _mm_load_si128 (xv + i)));
        return;
    }
#else
    for (int i = 0; i < 16; ++i)
        y[i] = (Counter) (y[i] - x[i]);
#endif
}

// Add the column leaving the window's right side, drop the one entering on the left.
template <typename Counter>
inline void histAddSub (const Counter* add, const Counter* sub, Counter* y) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof (Counter) == 2)
    {
        auto* av = reinterpret_cast<const __m128i*> (add);
        auto* sv = reinterpret_cast<const __m128i*> (sub);
        auto* yv = reinterpret_cast<__m128i*> (y);
        _mm_store_si128 (yv,
                         _mm_sub_epi16 (_mm_add_epi16 (_mm_load_si128 (yv), _mm_load_si128 (av)), _mm_load_si128 (sv)));
        _mm_store_si128 (yv + 1, _mm_sub_epi16 (_mm_add_epi16 (_mm_load_si128 (yv + 1), _mm_load_si128 (av + 1)),
                                                _mm_load_si128 (sv + 1)));
        return;
    }
    else
    {
        auto* av = reinterpret_cast<const __m128i*> (add);
        auto* sv = reinterpret_cast<const __m128i*> (sub);
        auto* yv = reinterpret_cast<__m128i*> (y);
        for (int i = 0; i < 4; ++i)
            _mm_store_si128 (yv + i, _mm_sub_epi32 (_mm_add_epi32 (_mm_load_si128 (yv + i), _mm_load_si128 (av + i)),
                                                    _mm_load_si128 (sv + i)));
        return;
    }
#else
    for (int i = 0; i < 16; ++i)
        y[i] = (Counter) (y[i] + add[i] - sub[i]);
#endif
}

template <typename Counter>
inline void histScaledAdd (unsigned a, const Counter* x, Counter* y) noexcept
{
    for (int i = 0; i < 16; ++i)
        y[i] = (Counter) (y[i] + a * x[i]);
}

using medianinternal::CounterArray;

// Scans of the 16 counters of a histogram or segment: the first index whose running total,
// started at `base`, exceeds t. The 16-bit form builds the running totals with SIMD prefix sums
// and finds the index without a branch per counter; totals never exceed the window size, which
// fits 16 bits on that path.
#if defined(__SSE2__)
using medianinternal::exceedMask;
using medianinternal::runningTotals;
#endif

// Index of the segment holding the median, and the total of the counters before it.
template <typename Counter>
inline int findSegment (const Counter* h, unsigned t, unsigned& before) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof (Counter) == 2)
    {
        __m128i lo, hi;
        runningTotals (h, 0, lo, hi);
        const unsigned mask = exceedMask (lo, hi, t);
        const int k = mask != 0 ? __builtin_ctz (mask) : 15;
        alignas (16) uint16_t totals[16];
        _mm_store_si128 (reinterpret_cast<__m128i*> (totals), lo);
        _mm_store_si128 (reinterpret_cast<__m128i*> (totals) + 1, hi);
        before = k == 0 ? 0u : totals[k - 1];
        return k;
    }
#endif
    unsigned sum = 0;
    int k = 0;
    for (; k < 15; ++k)
    {
        const unsigned next = sum + h[k];
        if (next > t)
            break;
        sum = next;
    }
    before = sum;
    return k;
}

// Index of the first counter at which base plus the running total exceeds t.
template <typename Counter>
inline int findInSegment (const Counter* h, unsigned t, unsigned base) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof (Counter) == 2)
    {
        __m128i lo, hi;
        runningTotals (h, base, lo, hi);
        const unsigned mask = exceedMask (lo, hi, t);
        return mask != 0 ? __builtin_ctz (mask) : 15;
    }
#endif
    unsigned sum = base;
    int b = 0;
    for (; b < 15; ++b)
    {
        sum += h[b];
        if (sum > t)
            break;
    }
    return b;
}

// Per channel kernel histogram: 16 coarse counters, 16 fine segments of 16, and for each segment
// the column up to which it is current.
template <typename Counter>
struct alignas (64) KernelHistogram
{
    Counter coarse[16];
    Counter fine[16][16];
    int lastUpdated[16];
};

template <typename Counter, int Channels>
void filterStripe (const uint8_t* src, uint8_t* dst, const int n, const int m, const int srcStep, const int dstStep,
                   const int r, const bool padLeft, const bool padRight)
{
    constexpr int cn = Channels;
    const size_t columns = (size_t) n;
    CounterArray<Counter> coarseStore (16 * columns * cn);
    CounterArray<Counter> fineStore (16 * 16 * columns * cn);
    Counter* const hCoarse = coarseStore.get();
    Counter* const hFine = fineStore.get();

    // Coarse histogram of channel c, column j; fine segment k of channel c, column j. Segments of
    // consecutive columns lie next to each other.
    auto coarseAt = [&] (int c, int j) noexcept { return hCoarse + 16 * (columns * (size_t) c + (size_t) j); };
    auto fineAt = [&] (int c, int k, int j) noexcept
    { return hFine + 16 * (columns * (size_t) (16 * c + k) + (size_t) j); };

    auto addRow = [&] (int row, unsigned times)
    {
        const uint8_t* p = src + (size_t) std::clamp (row, 0, m - 1) * (size_t) srcStep;
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < cn; ++c)
            {
                const unsigned v = p[(size_t) cn * j + c];
                Counter& coarse = coarseAt (c, j)[v >> 4];
                Counter& fine = fineAt (c, (int) (v >> 4), j)[v & 15];
                coarse = (Counter) (coarse + times);
                fine = (Counter) (fine + times);
            }
    };

    // Each column starts out holding its window for an imaginary row -1.
    addRow (0, (unsigned) r + 1);
    for (int k = 0; k < r; ++k)
        addRow (k, 1);

    KernelHistogram<Counter> kernels[cn];
    const unsigned t = 2u * (unsigned) r * (unsigned) r + 2u * (unsigned) r;
    const int firstColumn = padLeft ? 0 : r;
    const int endColumn = padRight ? n : n - r;

    for (int i = 0; i < m; ++i)
    {
        // Slide every column's window down one row.
        {
            const uint8_t* out = src + (size_t) std::max (0, i - r - 1) * (size_t) srcStep;
            const uint8_t* in = src + (size_t) std::min (m - 1, i + r) * (size_t) srcStep;
            if (out != in)
            {
                for (int j = 0; j < n; ++j)
                {
                    for (int c = 0; c < cn; ++c)
                    {
                        const unsigned vo = out[(size_t) cn * j + c];
                        const unsigned vi = in[(size_t) cn * j + c];
                        Counter* const coarseColumn = coarseAt (c, j);
                        coarseColumn[vo >> 4]--;
                        coarseColumn[vi >> 4]++;
                        fineAt (c, (int) (vo >> 4), j)[vo & 15]--;
                        fineAt (c, (int) (vi >> 4), j)[vi & 15]++;
                    }
                }
            }
        }

        for (int c = 0; c < cn; ++c)
        {
            auto& kh = kernels[c];
            std::memset (&kh, 0, sizeof (kh));
            if (padLeft)
                histScaledAdd ((unsigned) r, coarseAt (c, 0), kh.coarse);
            for (int j = 0; j < (padLeft ? r : 2 * r); ++j)
                histAdd (coarseAt (c, std::min (j, n - 1)), kh.coarse);
            for (int k = 0; k < 16; ++k)
                histScaledAdd ((unsigned) (2 * r + 1), fineAt (c, k, 0), kh.fine[k]);
        }

        uint8_t* const dstRow = dst + (size_t) i * (size_t) dstStep;
        for (int j = firstColumn; j < endColumn; ++j)
        {
            const int addColumn = std::min (j + r, n - 1);
            const int subColumn = std::max (j - r, 0);
            for (int c = 0; c < cn; ++c)
            {
                auto& kh = kernels[c];
                histAdd (coarseAt (c, addColumn), kh.coarse);

                // The coarse segment holding the median.
                unsigned sum = 0;
                const int k = findSegment (kh.coarse, t, sum);

                // Bring that fine segment up to the window j - r .. j + r.
                Counter* const segment = kh.fine[k];
                const Counter* const fineColumns = fineAt (c, k, 0);
                int u = kh.lastUpdated[k];
                if (u <= j - r)
                {
                    std::memset (segment, 0, 16 * sizeof (Counter));
                    const int end = std::min (j + r + 1, n);
                    for (u = j - r; u < end; ++u)
                        histAdd (fineColumns + 16 * (size_t) u, segment);
                    if (u < j + r + 1)
                    {
                        histScaledAdd ((unsigned) (j + r + 1 - n), fineColumns + 16 * (size_t) (n - 1), segment);
                        u = j + r + 1;
                    }
                }
                else
                {
                    for (; u < j + r + 1; ++u)
                        histAddSub (fineColumns + 16 * (size_t) std::min (u, n - 1),
                                    fineColumns + 16 * (size_t) std::max (u - 2 * r - 1, 0), segment);
                }
                kh.lastUpdated[k] = u;

                histSub (coarseAt (c, subColumn), kh.coarse);

                const int b = findInSegment (segment, t, sum);
                dstRow[(size_t) cn * j + c] = (uint8_t) (16 * k + b);
            }
        }
    }
}

template <typename Counter>
void filterStripeForChannels (const uint8_t* src, uint8_t* dst, int n, int m, int srcStep, int dstStep, int r,
                              int channels, bool padLeft, bool padRight)
{
    switch (channels)
    {
    case 1:
        filterStripe<Counter, 1> (src, dst, n, m, srcStep, dstStep, r, padLeft, padRight);
        break;
    case 2:
        filterStripe<Counter, 2> (src, dst, n, m, srcStep, dstStep, r, padLeft, padRight);
        break;
    case 3:
        filterStripe<Counter, 3> (src, dst, n, m, srcStep, dstStep, r, padLeft, padRight);
        break;
    case 4:
        filterStripe<Counter, 4> (src, dst, n, m, srcStep, dstStep, r, padLeft, padRight);
        break;
    default:
        break;
    }
}
} // namespace

void addScaledHistogram (unsigned a, const uint32_t* x, uint32_t* y)
{
    histScaledAdd (a, x, y);
}

void addScaledHistogram (unsigned a, const uint16_t* x, uint16_t* y)
{
    histScaledAdd (a, x, y);
}

void medianFilterStripe (const uint8_t* source, uint8_t* destination, int stripeWidth, int height, int sourceRowStep,
                         int destinationRowStep, int radius, int channels, bool padLeft, bool padRight)
{
    if (source == nullptr || destination == nullptr || stripeWidth <= 0 || height <= 0 || radius < 0 || channels < 1 ||
        channels > 4)
        return;

    radius = std::min (radius, kMedianMaxRadius);
    if (radius <= kMaxRadiusFor16BitCounters)
        filterStripeForChannels<uint16_t> (source, destination, stripeWidth, height, sourceRowStep, destinationRowStep,
                                           radius, channels, padLeft, padRight);
    else
        filterStripeForChannels<uint32_t> (source, destination, stripeWidth, height, sourceRowStep, destinationRowStep,
                                           radius, channels, padLeft, padRight);
}

juce::Array<MedianStripe> medianStripeLayout (int width, int radius, unsigned budgetBytes)
{
    juce::Array<MedianStripe> stripes;
    if (width <= 0 || radius < 0)
        return stripes;

    const long long twoR = 2LL * radius;
    const long long histograms = budgetBytes / kMedianHistogramBytes;

    if (twoR >= histograms || width <= twoR)
    {
        stripes.add ({ 0, width, true, true });
        return stripes;
    }

    const int count = (int) std::ceil ((double) (width - twoR) / (double) (histograms - twoR));
    const long long size = (long long) std::ceil ((double) (width + (count - 1) * twoR) / (double) count);

    long long i = 0;
    for (;;)
    {
        MedianStripe s;
        s.start = (int) i;
        s.padLeft = (i == 0);
        if (i + size - twoR >= width || width - (i + size - twoR) < twoR + 1)
        {
            s.width = (int) (width - i);
            s.padRight = true;
            stripes.add (s);
            break;
        }
        s.width = (int) size;
        stripes.add (s);
        i += size - twoR;
    }
    return stripes;
}

void medianFilterInStripes (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                            int destinationRowStep, int radius, int channels, unsigned budgetBytes)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || radius < 0 || channels < 1 ||
        channels > 4)
        return;

    const auto stripes = medianStripeLayout (width, radius, budgetBytes);
    // Each taker filters the next stripe nobody has taken yet, until none is left.
    std::atomic<int> nextStripe { 0 };
    auto filterStripes = [&]
    {
        for (int i = nextStripe++; i < stripes.size(); i = nextStripe++)
        {
            const auto& s = stripes.getReference (i);
            medianFilterStripe (source + (size_t) s.start * channels, destination + (size_t) s.start * channels,
                                s.width, height, sourceRowStep, destinationRowStep, radius, channels, s.padLeft,
                                s.padRight);
        }
    };

    // Stripes read overlapping columns but write columns of their own, so they can be filtered
    // at the same time with the very same bytes. A preview's large radius is most of a look's
    // render; small pictures are not worth a thread, as for the steps that share out rows.
    const int helpers = std::min (stripes.size() - 1, sxparallel::threadsForRows (height, width) - 1);
    if (helpers <= 0)
    {
        filterStripes();
        return;
    }

    // A helper that runs out of memory hands its exception to the caller, as the plain loop
    // would; a helper that cannot be started leaves its stripes to the others.
    std::vector<std::exception_ptr> failures ((size_t) helpers + 1);
    std::vector<std::thread> threads;
    threads.reserve ((size_t) helpers);
    for (int t = 1; t <= helpers; ++t)
    {
        try
        {
            threads.emplace_back (
                [&, t]
                {
                    try
                    {
                        filterStripes();
                    }
                    catch (...)
                    {
                        failures[(size_t) t] = std::current_exception();
                        nextStripe = stripes.size(); // the others stop taking stripes
                    }
                });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    try
    {
        filterStripes();
    }
    catch (...)
    {
        failures[0] = std::current_exception();
        nextStripe = stripes.size();
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}
