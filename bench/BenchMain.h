#pragma once
// How every benchmark program starts and reports: each case runs TW_BENCH_REPETITIONS times (set
// for every program by the CMake helper) and the console shows the median of those repetitions,
// never the mean. A single run is at the mercy of whatever else the machine does at that moment;
// the median of several shrugs off one disturbed or cold repetition, which a mean would drag along.
//
// Every flag given on the command line still wins (later flags override earlier ones): for example
// --benchmark_repetitions=1 for a quick check. A file written with --benchmark_out keeps every
// repetition and every aggregate, for whoever wants the spread.
#include "imagecore/pixels/SxImage.h"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef TW_BENCH_REPETITIONS
#error "TW_BENCH_REPETITIONS comes from tw_benchmark() in bench/CMakeLists.txt"
#endif

#define TW_BENCH_STRINGIFY_(x) #x
#define TW_BENCH_STRINGIFY(x) TW_BENCH_STRINGIFY_ (x)

namespace benchsupport
{
// The console reporter showing each case's median row (and a case's error once), leaving out the
// single repetitions and the other aggregates.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const auto& run : runs)
            if (isShown (run))
                shown.push_back (run);
        if (! shown.empty())
            benchmark::ConsoleReporter::ReportRuns (shown);
    }

    static bool isShown (const Run& run)
    {
        if (run.run_type == Run::RT_Aggregate)
            return run.aggregate_name == "median" || run.report_big_o || run.report_rms;
        // Without repetitions there is no aggregate: the run itself is the figure. A case that
        // failed makes no aggregate either; its error is shown once.
        if (run.repetitions <= 1)
            return true;
        return run.error_occurred && run.repetition_index <= 0;
    }
};

namespace detail
{
// Whether the console shows the medians (another output format shows every row), and whether in
// a table of counters.
inline bool& consoleShowsMedians()
{
    static bool medians = true;
    return medians;
}

inline bool& tabularCounters()
{
    static bool tabular = false;
    return tabular;
}

inline int& repetitionCount()
{
    static int count = TW_BENCH_REPETITIONS;
    return count;
}
} // namespace detail

// How many times each case runs (the shared setting, or the command line's): a peer measured
// outside the library's loop runs as often, so that its median is over as many runs as ours.
inline int repetitions()
{
    return detail::repetitionCount() > 0 ? detail::repetitionCount() : 1;
}

// benchmark::Initialize with the shared repetition settings ahead of the program's own arguments,
// after the application's pixel allocator setting;
// the arguments no flag took are left in argc / argv, as benchmark::Initialize leaves them.
inline void initialize (int* argc, char** argv)
{
    // The pixel allocator as the application's main sets it, so that every program measures the
    // allocations and page faults the program itself pays.
    sxConfigurePixelAllocator();
    static char repetitions[] = "--benchmark_repetitions=" TW_BENCH_STRINGIFY (TW_BENCH_REPETITIONS);
    std::vector<char*> args { argv[0], repetitions };
    for (int i = 1; i < *argc; ++i)
    {
        args.push_back (argv[i]);
        // Another output format is the library's to write, every row included.
        if (std::strncmp (argv[i], "--benchmark_format=", 19) == 0 && std::strcmp (argv[i] + 19, "console") != 0)
            detail::consoleShowsMedians() = false;
        if (std::strcmp (argv[i], "--benchmark_counters_tabular=true") == 0)
            detail::tabularCounters() = true;
        if (std::strncmp (argv[i], "--benchmark_repetitions=", 24) == 0)
            detail::repetitionCount() = std::atoi (argv[i] + 24);
    }
    args.push_back (nullptr);
    int count = (int) args.size() - 1;
    benchmark::Initialize (&count, args.data());
    // The shared flag is always taken, so what is left fits the caller's array.
    for (int i = 0; i < count; ++i)
        argv[i] = args[(size_t) i];
    if (count < *argc)
        argv[count] = nullptr;
    *argc = count;
}

// benchmark::RunSpecifiedBenchmarks showing the medians (see MedianReporter).
inline size_t runBenchmarks()
{
    if (! detail::consoleShowsMedians())
        return benchmark::RunSpecifiedBenchmarks();
    int options = isatty (STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
    if (detail::tabularCounters())
        options |= benchmark::ConsoleReporter::OO_Tabular;
    MedianReporter reporter ((benchmark::ConsoleReporter::OutputOptions) options);
    return benchmark::RunSpecifiedBenchmarks (&reporter);
}
} // namespace benchsupport

// The shared form of BENCHMARK_MAIN().
#define TW_BENCHMARK_MAIN()                                                                                            \
    int main (int argc, char** argv)                                                                                   \
    {                                                                                                                  \
        benchsupport::initialize (&argc, argv);                                                                        \
        benchsupport::runBenchmarks();                                                                                 \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
