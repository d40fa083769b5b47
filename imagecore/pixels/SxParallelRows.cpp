#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/base/AppUtilities.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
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

// Helper threads kept for the process: a look runs a few dozen split steps a render, and starting
// and ending seven threads for each cost about as much as the steps' own work on eight processors.
// A caller takes only helpers that are idle at that moment and never waits for one to come free,
// so a split step inside another one's band runs with whatever is idle (or alone) and nothing can
// wait in a circle.
class HelperPool
{
public:
    // Reserves up to wanted idle helpers (starting new ones while fewer than maxHelpers exist) and
    // hands each the job, called with its taker number 1 .. n; returns n, the helpers reserved.
    int start (int wanted, int maxHelpers, const std::function<void (int)>* job, std::atomic<int>* unfinished)
    {
        std::unique_lock<std::mutex> guard (lock);
        while (idle < wanted && (int) threads.size() < maxHelpers)
        {
            try
            {
                threads.emplace_back ([this] { serve(); });
            }
            catch (const std::system_error&)
            {
                break;
            }
            catch (const std::bad_alloc&)
            {
                break;
            }
            ++idle;
        }
        const int taken = std::min (wanted, idle);
        if (taken <= 0)
            return 0;
        int queued = 0;
        try
        {
            for (; queued < taken; ++queued)
                queue.push_back ({ job, unfinished, queued + 1 });
        }
        catch (const std::bad_alloc&)
        {
            // This caller's jobs are the last ones queued: only they are taken back.
            for (; queued > 0; --queued)
                queue.pop_back();
            return 0;
        }
        idle -= taken;
        unfinished->store (taken);
        guard.unlock();
        work.notify_all();
        return taken;
    }

    // Waits until the helpers reserved by a start have run its job.
    void wait (std::atomic<int>& unfinished)
    {
        std::unique_lock<std::mutex> guard (lock);
        finished.wait (guard, [&] { return unfinished.load() == 0; });
    }

private:
    struct Task
    {
        const std::function<void (int)>* job;
        std::atomic<int>* unfinished;
        int taker;
    };

    void serve()
    {
        std::unique_lock<std::mutex> guard (lock);
        for (;;)
        {
            work.wait (guard, [this] { return ! queue.empty(); });
            const Task task = queue.front();
            queue.pop_front();
            guard.unlock();
            (*task.job) (task.taker); // the job keeps its own failures
            guard.lock();
            ++idle;
            if (--*task.unfinished == 0)
                finished.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable work, finished;
    std::deque<Task> queue;
    std::vector<std::thread> threads;
    int idle = 0;
};

// Made on first use and never destroyed: its helpers wait for work until the process ends. A child
// made by fork has none of them, so it starts a pool of its own.
HelperPool* pool = nullptr;
std::once_flag forkHandler;

HelperPool& helperPool()
{
    std::call_once (forkHandler, [] { pthread_atfork (nullptr, nullptr, [] { pool = nullptr; }); });
    static std::mutex making;
    const std::lock_guard<std::mutex> guard (making);
    if (pool == nullptr)
        pool = new HelperPool();
    return *pool;
}
} // namespace

namespace
{
std::vector<int> evenBandStarts (int rows, int bands)
{
    std::vector<int> starts ((size_t) bands + 1);
    for (int b = 0; b <= bands; ++b)
        starts[(size_t) b] = (int) ((juce::int64) rows * b / bands);
    return starts;
}
} // namespace

std::vector<int> sxparallel::bandStarts (int rows, int bands, int threads)
{
    if (bands < 2 * threads)
        return evenBandStarts (rows, bands);
    std::vector<int> starts ((size_t) bands + 1);
    // Sizes in a geometric row from the first band to the last, a quarter of it.
    const double ratio = std::pow (0.25, 1.0 / (double) (bands - 1));
    const double whole = (1.0 - std::pow (ratio, (double) bands)) / (1.0 - ratio);
    double sum = 0.0, size = 1.0;
    for (int b = 1; b < bands; ++b)
    {
        sum += size;
        size *= ratio;
        // Every band keeps at least one row: rows >= bands.
        const int start = (int) std::lround ((double) rows * sum / whole);
        starts[(size_t) b] = std::clamp (start, starts[(size_t) b - 1] + 1, rows - (bands - b));
    }
    starts[(size_t) bands] = rows;
    return starts;
}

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

namespace
{
void runBands (int rows, juce::int64 rowCost, const std::function<void (int, int)>& work, int bandsPerThread,
               bool tapered)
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
    try
    {
        failures.resize ((size_t) helpers + 1);
    }
    catch (const std::bad_alloc&)
    {
        work (0, rows);
        return;
    }

    std::vector<int> starts;
    try
    {
        starts = tapered ? sxparallel::bandStarts (rows, bands, helpers + 1) : evenBandStarts (rows, bands);
    }
    catch (const std::bad_alloc&)
    {
        work (0, rows);
        return;
    }
    auto bandStart = [&starts] (int band) { return starts[(size_t) band]; };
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

    // Helpers that are busy elsewhere (or cannot be started) leave their bands to the others.
    const std::function<void (int)> job = takeBands;
    std::atomic<int> unfinished { 0 };
    auto& helpersOfProcess = helperPool();
    const int taken = helpersOfProcess.start (helpers, std::max (helpers, 7), &job, &unfinished);
    takeBands (0);
    if (taken > 0)
        helpersOfProcess.wait (unfinished);
    for (const auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}
} // namespace

void sxparallel::forRowBands (int rows, juce::int64 rowCost, const std::function<void (int, int)>& work,
                              int bandsPerThread)
{
    runBands (rows, rowCost, work, bandsPerThread, false);
}

void sxparallel::forTaperedRowBands (int rows, juce::int64 rowCost, const std::function<void (int, int)>& work,
                                     int bandsPerThread)
{
    runBands (rows, rowCost, work, bandsPerThread, true);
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
