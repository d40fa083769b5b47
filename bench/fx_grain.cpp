// Film grain on a 24-megapixel grey image (SxImageAlphaByte::generateGrain on one thread and
// generateGrainThreaded on two), in ns a pixel, with the speed-up of two threads over one; and the
// pixel scatter of a 24-megapixel photograph. No installed tool makes this grain or this scatter,
// so there is no peer; the figures to compare are the two thread counts of the same run.
//
//   build/bench/bench_fx_grain
#include "bench/BenchSupport.h"
#include "fxlib/FxGrain.h"
#include "fxlib/FxScatter.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{
constexpr int width = 6000, height = 4000;
constexpr double pixelCount = (double) width * height;
std::map<std::string, double> bestMs;

void keepBest (benchmark::State& state, const std::string& name, double ms)
{
    state.SetIterationTime (ms / 1000.0);
    auto& best = bestMs[name];
    best = best > 0.0 ? std::min (best, ms) : ms;
    state.counters["best_ns_per_pixel"] = best * 1.0e6 / pixelCount;
}

void BM_Grain (benchmark::State& state)
{
    const bool threaded = state.range (0) == 2;
    SxImageAlphaByte grain (width, height);
    // Warm-up outside the timing: the threaded form starts its helper threads on the first call.
    if (threaded)
        grain.generateGrainThreaded (15.0f, 1.0f, 7);
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        if (threaded)
            grain.generateGrainThreaded (15.0f, 1.0f, 7);
        else
            grain.generateGrain (15.0f, 1.0f, 7, SxPoint (0.0f, 0.0f));
        keepBest (state, threaded ? "grain2" : "grain1", juce::Time::getMillisecondCounterHiRes() - t0);
        benchmark::DoNotOptimize (grain.pixels);
    }
}

void BM_Scatter (benchmark::State& state)
{
    static const auto photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
    SxImageRgbaBytes picture (width, height);
    for (auto _ : state)
    {
        std::copy (photo->pixels, photo->pixels + (size_t) width * height, picture.pixels);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        scatterPixels (picture, 4.0f, 0);
        keepBest (state, "scatter", juce::Time::getMillisecondCounterHiRes() - t0);
        benchmark::DoNotOptimize (picture.pixels);
    }
}
} // namespace

int main (int argc, char** argv)
{
    sxConfigurePixelAllocator();
    benchsupport::initialize (&argc, argv);
    for (int threads : { 1, 2 })
        benchmark::RegisterBenchmark ("generateGrain_24MP_threads", BM_Grain)
            ->Arg (threads)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (5);
    benchmark::RegisterBenchmark ("scatterPixels_24MP_radius4", BM_Scatter)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (3);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    const double one = bestMs["grain1"], two = bestMs["grain2"];
    if (one > 0.0)
        std::printf ("%-36s %8.2f ns a pixel\n", "grain, one thread", one * 1.0e6 / pixelCount);
    if (one > 0.0 && two > 0.0)
        std::printf ("%-36s %8.2f ms / %8.2f ms = %5.2fx (aim >= 1.8x on two free cores)\n", "grain, one thread vs two",
                     one, two, one / two);
    if (bestMs["scatter"] > 0.0)
        std::printf ("%-36s %8.2f ns a pixel\n", "scatterPixels, radius 4", bestMs["scatter"] * 1.0e6 / pixelCount);
    return 0;
}
