// UnsharpMask::apply on the 1301 x 975 working image at the two radii the "Gritty" look uses
// there (the contrast boost, box passes, and the fine sharpen, Gaussian taps), and at the
// radii of a full-size render; the amounts are single-precision products as the look makes them.
//
//   build-x/bench/bench_unsharp --benchmark_repetitions=5
#include "imagecore/SxImage.h"
#include "imagecore/UnsharpMask.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

namespace
{
// Smooth gradients plus deterministic noise, so the blur and the sharpening see varied bytes.
std::unique_ptr<SxImageRgbaBytes> picture (int width, int height)
{
    auto im = std::make_unique<SxImageRgbaBytes> (width, height);
    for (juce::uint32 y = 0; y < (juce::uint32) height; ++y)
        for (juce::uint32 x = 0; x < (juce::uint32) width; ++x)
        {
            const juce::uint32 noise = (x * 7919u + y * 104729u) * 2654435761u;
            const juce::uint32 r = (x * 255u / (juce::uint32) (width - 1) + ((noise >> 8) & 63u)) & 255u;
            const juce::uint32 g = (y * 255u / (juce::uint32) (height - 1) + ((noise >> 16) & 63u)) & 255u;
            const juce::uint32 b = ((x + y) * 255u / (juce::uint32) (width + height - 2) + ((noise >> 24) & 63u)) & 255u;
            im->pixels[y * (juce::uint32) width + x] = 255u | (r << 8) | (g << 16) | (b << 24);
        }
    return im;
}

void applyAt (benchmark::State& state, int width, int height, double radius, double amount)
{
    auto in = picture (width, height);
    SxImageRgbaBytes out (width, height);
    for (auto _ : state)
    {
        UnsharpMask::apply (out, *in, radius, amount);
        benchmark::DoNotOptimize (out.pixels);
    }
}

void registerAll()
{
    const double s = 1301.0 / 4000.0;
    benchmark::RegisterBenchmark ("working_1301x975/box_r26", applyAt, 1301, 975, 80.0 * s, (double) (0.8f * 0.95f))->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("working_1301x975/gauss_r1.3", applyAt, 1301, 975, 4.0 * s, (double) (0.6f * 0.7f))->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("photo_4000x3000/box_r80", applyAt, 4000, 3000, 80.0, (double) (0.8f * 0.95f))->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("photo_4000x3000/gauss_r4", applyAt, 4000, 3000, 4.0, (double) (0.6f * 0.7f))->Unit (benchmark::kMillisecond);
}
}

int main (int argc, char** argv)
{
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
