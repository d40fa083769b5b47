// Whole pictures to L*a*b* on 12 megapixels, one thread: toLabBytes (packed) and toLabFloat beside
// libvips' colourspace to Lab measured in the same run (bench/peers/vips_colourspace.sh, with
// VIPS_CONCURRENCY=1, on byte for byte the same picture written as a raw RGBA file). The vips
// command comes from Debian's libvips-tools; without it the peer rows are skipped. Its time
// includes starting vips, reading the input and writing the float result, so the peer also times a
// plain cast to float of the same shape; the "ratio" row gives ours / vips and ours / (vips minus
// that cast), the second a fair estimate of the conversion alone. Also the per-colour rgbToLab and
// labToRgb in nanoseconds a colour.
//
//   build/bench/bench_fx_colour
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/colour/FxColourSpaces.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace
{
constexpr int width = 4000, height = 3000;

const SxImageRgbaBytes& photo()
{
    static const auto image = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
    return *image;
}

std::map<juce::String, double>& peerBest()
{
    static std::map<juce::String, double> times = []
    {
        std::map<juce::String, double> t;
        const auto& image = photo();
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw_fx_colour.raw");
        juce::MemoryBlock bytes ((size_t) image.width * (size_t) image.height * 4);
        auto* out = static_cast<juce::uint8*> (bytes.getData());
        for (int i = 0; i < image.width * image.height; ++i)
        {
            const juce::uint32 p = image.pixels[i];
            out[i * 4] = (juce::uint8) (p >> 8);
            out[i * 4 + 1] = (juce::uint8) (p >> 16);
            out[i * 4 + 2] = (juce::uint8) (p >> 24);
            out[i * 4 + 3] = (juce::uint8) p;
        }
        file.replaceWithData (bytes.getData(), bytes.getSize());
        t = benchsupport::runPeerBest (juce::StringArray { juce::String (TW_BENCH_PEERS) + "/vips_colourspace.sh",
                                                           file.getFullPathName(), juce::String (width),
                                                           juce::String (height), "3" });
        file.deleteFile();
        return t;
    }();
    return times;
}

double& ourBestLabBytes()
{
    static double best = 0.0;
    return best;
}

template <typename Run>
void timeBest (benchmark::State& state, double& best, Run run)
{
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run();
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        best = best == 0.0 ? ms : juce::jmin (best, ms);
    }
    state.counters["best_ms"] = best;
}

void BM_ToLabBytes (benchmark::State& state)
{
    SxImageRgbaBytes out (width, height);
    timeBest (state, ourBestLabBytes(),
              [&]
              {
                  photo().toLabBytes (out);
                  benchmark::DoNotOptimize (out.pixels);
              });
}

void BM_ToLabFloat (benchmark::State& state)
{
    SxImageRgbaFloat out (width, height);
    double best = 0.0;
    timeBest (state, best,
              [&]
              {
                  photo().toLabFloat (out);
                  benchmark::DoNotOptimize (out.pixels);
              });
}

void BM_Vips (benchmark::State& state, juce::String name)
{
    const auto it = peerBest().find (name);
    if (it == peerBest().end())
    {
        state.SkipWithError ("vips unavailable (apt-get install libvips-tools)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime (it->second / 1000.0);
}

void BM_Ratio (benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    const auto lab = peerBest().find ("vips_lab"), cast = peerBest().find ("vips_cast");
    if (lab == peerBest().end() || lab->second <= 0.0 || ourBestLabBytes() <= 0.0)
    {
        state.SkipWithError ("no vips time");
        return;
    }
    state.counters["ours_over_vips"] = ourBestLabBytes() / lab->second;
    if (cast != peerBest().end() && lab->second > cast->second)
        state.counters["ours_over_vips_minus_cast"] = ourBestLabBytes() / (lab->second - cast->second);
}

void BM_PerColour (benchmark::State& state, bool forward)
{
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 4096; ++i)
        {
            const float r = (float) (i & 15) / 15.0f, g = (float) ((i >> 4) & 15) / 15.0f, b = (float) (i >> 8) / 15.0f;
            float x, y, z;
            if (forward)
                rgbToLab (r, g, b, &x, &y, &z);
            else
                labToRgb (r * 100.0f, g * 100.0f - 50.0f, b * 100.0f - 50.0f, &x, &y, &z);
            sink += x + y + z;
        }
        benchmark::DoNotOptimize (sink);
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * 4096);
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    photo();
    peerBest();
    benchmark::RegisterBenchmark ("fx/toLabBytes_12MP", BM_ToLabBytes)->Unit (benchmark::kMillisecond)->Iterations (3);
    benchmark::RegisterBenchmark ("fx/toLabFloat_12MP", BM_ToLabFloat)->Unit (benchmark::kMillisecond)->Iterations (3);
    benchmark::RegisterBenchmark ("vips/colourspace_lab_12MP", BM_Vips, juce::String ("vips_lab"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("vips/cast_float_12MP", BM_Vips, juce::String ("vips_cast"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratio/toLabBytes", BM_Ratio)->Iterations (1);
    benchmark::RegisterBenchmark ("fx/rgbToLab_per_colour", BM_PerColour, true);
    benchmark::RegisterBenchmark ("fx/labToRgb_per_colour", BM_PerColour, false);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
