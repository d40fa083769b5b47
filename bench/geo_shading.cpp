// A 12-megapixel photograph lit as a relief of its own grey (SxShading::illuminate, one
// directional light, the default material) on one thread and on four, in ns a pixel, and the
// speed-up of four threads over one. No installed tool lights height fields, so there is no peer;
// the figures to compare are the two thread counts of the same run.
//
//   build/bench/bench_geo_shading
#include "bench/BenchSupport.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
constexpr int width = 4000, height = 3000;
std::map<int, double> bestMs;

struct Scene
{
    std::unique_ptr<SxImageRgbaBytes> photo;
    std::unique_ptr<FloatPlane> relief;
    SxShading shading;
    SxMaterial material;
};

const Scene& scene()
{
    static const std::unique_ptr<Scene> s = []
    {
        auto made = std::make_unique<Scene>();
        made->photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
        made->relief = std::make_unique<FloatPlane> (width, height);
        const SxImageAlphaByte grey (*made->photo);
        for (int i = 0; i < width * height; ++i)
            made->relief->data[i] = (float) grey.pixels[i] / 255.0f * 4.0f;
        made->shading.prepare (*made->photo, true);
        made->material.prepare (made->relief.get(), false);
        return made;
    }();
    return *s;
}

void BM_Illuminate (benchmark::State& state)
{
    const int threads = (int) state.range (0);
    const auto& s = scene();
    SxImageRgbaBytes destination (width, height);
    ScopedNumberOfCpusForTesting forced (threads);
    // Warm-up outside the timing: helper threads start on the first call.
    destination.copyFrom (*s.photo);
    s.shading.illuminate (s.photo.get(), &destination, nullptr, *s.relief, s.material, 1.0f, nullptr);
    for (auto _ : state)
    {
        destination.copyFrom (*s.photo);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        s.shading.illuminate (s.photo.get(), &destination, nullptr, *s.relief, s.material, 1.0f, nullptr);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        auto& best = bestMs[threads];
        best = best > 0.0 ? std::min (best, ms) : ms;
        state.counters["best_ns_per_pixel"] = best * 1.0e6 / ((double) width * height);
        benchmark::DoNotOptimize (destination.pixels);
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    scene();
    for (int threads : { 1, 4 })
        benchmark::RegisterBenchmark ("SxShading::illuminate_12MP_one_light", BM_Illuminate)
            ->Arg (threads)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (5);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    const double one = bestMs[1], four = bestMs[4];
    if (one > 0.0)
        std::printf ("%-40s %8.2f ns a pixel (aim <= 60)\n", "illuminate, one thread",
                     one * 1.0e6 / ((double) width * height));
    if (one > 0.0 && four > 0.0)
        std::printf ("%-40s %8.2f ms / %8.2f ms = %5.2fx (aim >= 3.2x on four free cores)\n",
                     "illuminate, one thread vs four", one, four, one / four);
    return 0;
}
