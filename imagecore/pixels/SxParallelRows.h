#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Whole-image steps whose rows are worked out independently of one another share the rows out
// over a few threads. Each row is done by exactly the code that would do it on one thread, so the
// bytes never depend on how the rows were split; pictures smaller than a quarter megapixel stay
// on the calling thread, where a thread would cost more than it saves.
namespace sxparallel
{
// Calls work (firstRow, endRow) for bands of rows that together cover 0 .. rows - 1 once each,
// on this thread and up to seven helper threads (as many as the processors the process may run
// on allow), and returns when every band is done. rowCost
// is the pixels of one row (what decides whether threads are worth it); bandsPerThread is how
// finely the rows are cut (finer bands even out busy cores; a step that pays a set-up per band
// asks for one band per thread). An exception thrown by work is rethrown here once all threads
// have ended (the first one, on any thread); the bands not yet taken are then left undone.
void forRowBands (int rows, juce::int64 rowCost, const std::function<void (int firstRow, int endRow)>& work,
                  int bandsPerThread = 4);

// As forRowBands, with bands that taper (see bandStarts) where each thread takes several: for
// passes whose rows cost alike and whose working buffers do not grow with a band. (A pass that
// keeps a band's worth of columns in the cache must not be given bands twice as wide.)
void forTaperedRowBands (int rows, juce::int64 rowCost, const std::function<void (int firstRow, int endRow)>& work,
                         int bandsPerThread = 4);

// Where each of bands bands of rows starts, and rows last (1 <= bands <= rows; every band has a
// row): how forTaperedRowBands cuts them, for steps that cut their own bands. With several bands a
// thread they taper: the threads take the bands in order, so the last ones are what some threads
// finish while the others wait, and the smaller those are the shorter the wait; the first ones are
// larger by as much, the band count (and what each band costs to set up) staying the same. One
// band a thread stays even.
std::vector<int> bandStarts (int rows, int bands, int threads);

// How many threads (this one included) forRowBands would share such rows out over: for work that
// shares its rows out by other means but should follow the same policy.
int threadsForRows (int rows, juce::int64 rowCost);

// Working buffers handed on from one band to the next within one job: bands made afresh for
// every band (or every run of bands) would leave their freed buffers with the allocator of each
// thread, adding up to many times what the bands use at once. take() gives a spare one, or null
// when there is none (the caller makes it).
template <typename Part>
class SpareParts
{
public:
    std::unique_ptr<Part> take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (spare.empty())
            return nullptr;
        auto part = std::move (spare.back());
        spare.pop_back();
        return part;
    }

    void give (std::unique_ptr<Part> part)
    {
        const std::lock_guard<std::mutex> guard (lock);
        spare.push_back (std::move (part));
    }

private:
    std::mutex lock;
    std::vector<std::unique_ptr<Part>> spare;
};

// For tests: while one exists, every split, whatever the picture's size, cuts the rows into
// `bands` bands (fewer when there are fewer rows) and runs them on `threads` threads, this one
// included. Bands 1 keeps every step on the calling thread in one piece.
class ScopedSplitForTests
{
public:
    ScopedSplitForTests (int bands, int threads);
    ~ScopedSplitForTests();
    JUCE_DECLARE_NON_COPYABLE (ScopedSplitForTests)
};
} // namespace sxparallel
