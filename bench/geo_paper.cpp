// Twenty paper creases (creases, folds, steps and grooves with their noise, a mask and a second
// plane) drawn into a 24-megapixel height plane by renderPaperCreases on one thread and on four,
// with the speed-up of four threads over one. No installed tool draws creases, so there is no
// peer; the figures to compare are the two thread counts of the same run.
//
//   build/bench/bench_geo_paper
#include "bench/BenchMain.h"
#include "geometry/paper/PaperCreases.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
constexpr int width = 6000, height = 4000;
std::map<int, double> bestMs;

struct CreaseScene
{
    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
    SxImageAlphaByte mask { width / 4, height / 4 };
};

const CreaseScene& creaseScene()
{
    static const CreaseScene scene = []
    {
        CreaseScene s;
        juce::Random random (20);
        const int types[] = { 0, 1, 2, 9 };
        for (int i = 0; i < 20; ++i)
        {
            const SxPoint a (random.nextFloat() * width, random.nextFloat() * height);
            const SxPoint b (random.nextFloat() * width, random.nextFloat() * height);
            s.segments.emplace_back (a, b);
            SxCreaseData c;
            c.mCreaseType = types[i % 4];
            c.mSeed = i;
            c.mWayup = i & 1;
            c.mWidth = c.mCreaseType >= 2 ? 150.0f : 0.1f + 0.02f * (float) (i % 5);
            s.creases.push_back (c);
        }
        for (int y = 0; y < s.mask.height; ++y)
            for (int x = 0; x < s.mask.width; ++x)
                s.mask.getLinePointer (y)[x] = (juce::uint8) ((x ^ y) & 255);
        return s;
    }();
    return scene;
}

void BM_PaperCreases (benchmark::State& state)
{
    const int threads = (int) state.range (0);
    const auto& s = creaseScene();
    FloatPlane heights (width, height), second (width, height);
    ScopedNumberOfCpusForTesting forced (threads);
    // Warm-up outside the timing: helper threads start on the first call.
    renderPaperCreases (heights, &second, s.segments, s.creases, &s.mask);
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        renderPaperCreases (heights, &second, s.segments, s.creases, &s.mask);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        auto& best = bestMs[threads];
        best = best > 0.0 ? std::min (best, ms) : ms;
        state.counters["best_ns_per_pixel"] = best * 1.0e6 / ((double) width * height);
        benchmark::DoNotOptimize (heights.data);
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    creaseScene();
    for (int threads : { 1, 4 })
        benchmark::RegisterBenchmark ("renderPaperCreases_24MP_20_creases", BM_PaperCreases)
            ->Arg (threads)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (3);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    const double one = bestMs[1], four = bestMs[4];
    if (one > 0.0 && four > 0.0)
        std::printf ("%-40s %8.2f ms / %8.2f ms = %5.2fx (aim >= 3.2x on four free cores)\n",
                     "creases, one thread vs four", one, four, one / four);
    return 0;
}
