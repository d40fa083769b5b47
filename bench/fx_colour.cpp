// Whole pictures to L*a*b* on 12 megapixels, one thread: toLabBytes (packed) and toLabFloat beside
// libvips' colourspace to Lab measured in the same run (bench/peers/vips_colourspace.sh, with
// VIPS_CONCURRENCY=1, on byte for byte the same picture written as a raw RGBA file). The vips
// command comes from Debian's libvips-tools; without it the peer rows are skipped. Its time
// includes starting vips, reading the input and writing the float result, so the peer also times a
// plain cast to float of the same shape; the row ratios/toLabBytes gives ours / vips and ours /
// (vips minus that cast), the second a fair estimate of the conversion alone, median over median
// (vips runs once for each repetition, and each repetition of its rows shows one of those runs). Also the per-colour rgbToLab and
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
#include <vector>

namespace
{
constexpr int width = 4000, height = 3000;

const SxImageRgbaBytes& photo()
{
    static const auto image = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
    return *image;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        benchsupport::PeerTimes t;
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
        t = benchsupport::runPeer (juce::StringArray {
            juce::String (TW_BENCH_PEERS) + "/vips_colourspace.sh", file.getFullPathName(), juce::String (width),
            juce::String (height), juce::String (benchsupport::repetitions()) });
        file.deleteFile();
        return t;
    }();
    return times;
}

std::vector<double>& ourLabBytesTimes()
{
    static std::vector<double> times;
    return times;
}

template <typename Run>
void timeEach (benchmark::State& state, std::vector<double>& times, Run run)
{
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run();
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        times.push_back (ms);
    }
}

void BM_ToLabBytes (benchmark::State& state)
{
    SxImageRgbaBytes out (width, height);
    timeEach (state, ourLabBytesTimes(),
              [&]
              {
                  photo().toLabBytes (out);
                  benchmark::DoNotOptimize (out.pixels);
              });
}

void BM_ToLabFloat (benchmark::State& state)
{
    SxImageRgbaFloat out (width, height);
    std::vector<double> times;
    timeEach (state, times,
              [&]
              {
                  photo().toLabFloat (out);
                  benchmark::DoNotOptimize (out.pixels);
              });
}

void BM_Vips (benchmark::State& state, juce::String name)
{
    if (peerTimes().find (name) == peerTimes().end())
    {
        state.SkipWithError ("vips unavailable (apt-get install libvips-tools)");
        return;
    }
    benchsupport::replayPeer (state, peerTimes(), name);
}

void BM_Ratio (benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    const double lab = benchsupport::medianPeerTime (peerTimes(), "vips_lab");
    const double cast = benchsupport::medianPeerTime (peerTimes(), "vips_cast");
    const double ours = benchsupport::medianOf (ourLabBytesTimes());
    if (lab <= 0.0 || ours <= 0.0)
    {
        state.SkipWithError ("no time of ours or of vips");
        return;
    }
    state.counters["ours_over_vips"] = ours / lab;
    if (cast > 0.0 && lab > cast)
        state.counters["ours_over_vips_minus_cast"] = ours / (lab - cast);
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
    peerTimes();
    benchmark::RegisterBenchmark ("fx/toLabBytes_12MP", BM_ToLabBytes)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("fx/toLabFloat_12MP", BM_ToLabFloat)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("vips/colourspace_lab_12MP", BM_Vips, juce::String ("vips_lab"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("vips/cast_float_12MP", BM_Vips, juce::String ("vips_cast"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/toLabBytes", BM_Ratio)->Iterations (1)->Repetitions (1);
    benchmark::RegisterBenchmark ("fx/rgbToLab_per_colour", BM_PerColour, true);
    benchmark::RegisterBenchmark ("fx/labToRgb_per_colour", BM_PerColour, false);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
