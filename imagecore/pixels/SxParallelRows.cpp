#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/base/AppUtilities.h"
#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> testBands { 0 }, testThreads { 0 };

constexpr juce::int64 minimumPixelsForThreads = 512 * 512;

// Past eight threads the rows of a picture no longer gain from more: memory is what they wait for.
int helperLimit()
{
    return std::clamp (getNumberOfCpus() - 1, 0, 7);
}
} // namespace

int sxparallel::threadsForRows (int rows, juce::int64 rowCost)
{
    if (rows <= 0)
        return 1;
    if (const int forced = testBands.load (std::memory_order_relaxed); forced > 0)
        return std::clamp (testThreads.load (std::memory_order_relaxed), 1, std::min (forced, rows));
    if ((juce::int64) rows * rowCost >= minimumPixelsForThreads)
        return std::min (helperLimit(), rows - 1) + 1;
    return 1;
}

void sxparallel::forRowBands (int rows, juce::int64 rowCost, const std::function<void (int, int)>& work,
                              int bandsPerThread)
{
    if (rows <= 0)
        return;
    int bands = 1, helpers = 0;
    if (const int forced = testBands.load (std::memory_order_relaxed); forced > 0)
    {
        bands = std::min (forced, rows);
        helpers = std::clamp (testThreads.load (std::memory_order_relaxed) - 1, 0, bands - 1);
    }
    else if ((juce::int64) rows * rowCost >= minimumPixelsForThreads)
    {
        helpers = std::min (helperLimit(), rows - 1);
        bands = std::min (rows, (helpers + 1) * std::max (1, bandsPerThread));
    }
    if (bands <= 1)
    {
        work (0, rows);
        return;
    }

    // Without memory for the bookkeeping the rows are done here in one piece.
    std::vector<std::exception_ptr> failures;
    std::vector<std::thread> threads;
    try
    {
        failures.resize ((size_t) helpers + 1);
        threads.reserve ((size_t) helpers);
    }
    catch (const std::bad_alloc&)
    {
        work (0, rows);
        return;
    }

    auto bandStart = [rows, bands] (int band) { return (int) ((juce::int64) rows * band / bands); };
    std::atomic<int> nextBand { 0 };
    auto takeBands = [&] (int taker)
    {
        try
        {
            for (int b = nextBand++; b < bands; b = nextBand++)
                work (bandStart (b), bandStart (b + 1));
        }
        catch (...)
        {
            failures[(size_t) taker] = std::current_exception();
            nextBand = bands; // the others stop taking bands
        }
    };

    // A helper that cannot be started leaves its bands to the others.
    for (int t = 1; t <= helpers; ++t)
    {
        try
        {
            threads.emplace_back (takeBands, t);
        }
        catch (const std::system_error&)
        {
            break;
        }
        catch (const std::bad_alloc&)
        {
            break;
        }
    }
    takeBands (0);
    for (auto& thread : threads)
        thread.join();
    for (const auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}

sxparallel::ScopedSplitForTests::ScopedSplitForTests (int bands, int threads)
{
    testThreads = std::max (1, threads);
    testBands = std::max (1, bands);
}

sxparallel::ScopedSplitForTests::~ScopedSplitForTests()
{
    testBands = 0;
    testThreads = 0;
}
