// UnsharpMask::apply on the 1301 x 975 working image at the two radii the "Gritty" look uses
// there (the contrast boost, box passes, and the fine sharpen, Gaussian taps), and at the
// radii of a full-size render (as given, and as the look scales them); the amounts are
// single-precision products as the look makes them; and the box passes of a 24-megapixel
// render beside the photo and over it.
//
//   build-x/bench/bench_unsharp --benchmark_repetitions=5
#include "bench/BenchSupport.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/UnsharpMask.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

namespace
{
void applyAt (benchmark::State& state, int width, int height, double radius, double amount)
{
    auto in = benchsupport::gradientPicture (width, height, 63u);
    SxImageRgbaBytes out (width, height);
    UnsharpMask::apply (out, *in, radius, amount); // warm-up: helper threads and scratch rows
    for (auto _ : state)
    {
        UnsharpMask::apply (out, *in, radius, amount);
        benchmark::DoNotOptimize (out.pixels);
    }
}

// Over the picture itself, as a full-size render over its photo runs it: the box passes stream
// down the rows they overwrite (each iteration sharpens the result of the one before, which
// costs the same).
void applyOverItself (benchmark::State& state, int width, int height, double radius, double amount)
{
    auto picture = benchsupport::gradientPicture (width, height, 63u);
    UnsharpMask::apply (*picture, *picture, radius, amount);
    for (auto _ : state)
    {
        UnsharpMask::apply (*picture, *picture, radius, amount);
        benchmark::DoNotOptimize (picture->pixels);
    }
}

void registerAll()
{
    const double s = 1301.0 / 4000.0;
    benchmark::RegisterBenchmark ("working_1301x975/box_r26", applyAt, 1301, 975, 80.0 * s, (double) (0.8f * 0.95f))
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("working_1301x975/gauss_r1.3", applyAt, 1301, 975, 4.0 * s, (double) (0.6f * 0.7f))
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("photo_4000x3000/box_r80", applyAt, 4000, 3000, 80.0, (double) (0.8f * 0.95f))
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("photo_4000x3000/gauss_r4", applyAt, 4000, 3000, 4.0, (double) (0.6f * 0.7f))
        ->Unit (benchmark::kMillisecond);
    // What the look asks of a 4000 x 3000 render of a photo previewed at 1301 x 975: its radii scaled
    // by 4000 / 1301 (box passes both).
    benchmark::RegisterBenchmark ("photo_4000x3000/box_r246", applyAt, 4000, 3000, 80.0 / s, (double) (0.8f * 0.95f))
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("photo_4000x3000/box_r12", applyAt, 4000, 3000, 4.0 / s, (double) (0.6f * 0.7f))
        ->Unit (benchmark::kMillisecond);
    // A 24-megapixel photo run unattended: both radii take box passes, beside the photo and over it.
    const double full = 6000.0 / 1024.0;
    for (const double radius : { 80.0 * full, 4.0 * full })
    {
        const juce::String name = "photo_6000x4000/box_r" + juce::String (radius, 1);
        const double amount = radius > 100.0 ? (double) (0.8f * 0.95f) : (double) (0.6f * 0.7f);
        benchmark::RegisterBenchmark ((name + "/beside").toRawUTF8(), applyAt, 6000, 4000, radius, amount)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((name + "/over_itself").toRawUTF8(), applyOverItself, 6000, 4000, radius, amount)
            ->Unit (benchmark::kMillisecond);
    }
}
} // namespace

int main (int argc, char** argv)
{
    registerAll();
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
