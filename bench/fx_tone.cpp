// The tone operations of the effect library on a 24-megapixel four-channel picture, each beside its
// peer measured in the same run on the same bytes (written once as a raw file):
//   squareMedianRgb at radii 1, 2, 3, 5, 7   OpenCV medianBlur with the same window, 4 channels
//   brightness-contrast (both image forms)   OpenCV LUT over 4 channels
//   levels                                   OpenCV LUT over 4 channels
//   sharpenRgba, radius 2                    libvips sharpen (sigma 1.4), VIPS_CONCURRENCY=1
// OpenCV runs through /usr/bin/python3 (bench/peers/opencv_tone.py, one thread, best CPU time of
// several runs); ours likewise as the best CPU time of the whole process (the median hands
// stripes of large pictures to helper threads, whose time counts). vips is timed from outside
// (bench/peers/vips_sharpen.sh), its time including its start and its output file, so that row
// is a ratio to read with that in mind. Rows "ratio/..." give ours / peer (below 1: faster).
//
//   build/bench/bench_fx_tone
#include "bench/BenchSupport.h"
#include "fxlib/FxFilterBlocks.h"
#include "fxlib/FxTone.h"
#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace
{
constexpr int width = 6000, height = 4000;
const int medianRadii[] = { 1, 2, 3, 5, 7 };

const SxImageRgbaBytes& picture()
{
    static const std::unique_ptr<SxImageRgbaBytes> image = benchsupport::gradientPicture (width, height, 31u);
    return *image;
}

// The picture as raw bytes in memory order (alpha, red, green, blue): the peers' operations treat
// every channel alike, so the order does not matter to them.
juce::File rawPicture()
{
    static const juce::File file = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw_fx_tone.raw");
        f.replaceWithData (picture().pixels, (size_t) width * height * 4);
        return f;
    }();
    return file;
}

std::map<juce::String, double>& peerBest()
{
    static std::map<juce::String, double> times = []
    {
        std::map<juce::String, double> t;
        const auto raw = rawPicture();
        juce::StringArray openCv { "/usr/bin/python3",    juce::String (TW_BENCH_PEERS) + "/opencv_tone.py",
                                   raw.getFullPathName(), juce::String (width),
                                   juce::String (height), "3" };
        for (const int r : medianRadii)
            openCv.add (juce::String (r));
        for (const auto& [name, values] : benchsupport::runPeer (openCv))
            t[name] = *std::min_element (values.begin(), values.end());
        for (const auto& [name, values] :
             benchsupport::runPeer ({ juce::String (TW_BENCH_PEERS) + "/vips_sharpen.sh", raw.getFullPathName(),
                                      juce::String (width), juce::String (height), "3", "1.4" }))
            t[name] = *std::min_element (values.begin(), values.end());
        raw.deleteFile();
        return t;
    }();
    return times;
}

std::map<juce::String, double>& ourBest()
{
    static std::map<juce::String, double> t;
    return t;
}

void BM_Ours (benchmark::State& state, juce::String name, std::function<void (SxImageRgbaBytes&)> run)
{
    SxImageRgbaBytes out (width, height);
    double best = 1e30;
    for (auto _ : state)
    {
        state.PauseTiming();
        out.copyFrom (picture()); // the in-place forms start from the picture each time
        state.ResumeTiming();
        const double t0 = benchsupport::processCpuMs();
        run (out);
        const double ms = benchsupport::processCpuMs() - t0;
        best = std::min (best, ms);
        state.SetIterationTime (ms / 1000.0);
        benchmark::DoNotOptimize (out.pixels);
    }
    ourBest()[name] = best;
    state.counters["best_cpu_ms"] = best;
}

void BM_Peer (benchmark::State& state, juce::String peer)
{
    const auto it = peerBest().find (peer);
    if (it == peerBest().end())
    {
        state.SkipWithError ("peer unavailable (python3-opencv or libvips-tools missing?)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime (it->second / 1000.0);
    state.counters["best_ms"] = it->second;
}

void BM_Ratio (benchmark::State& state, juce::String ours, juce::String peer)
{
    for (auto _ : state)
    {
    }
    const auto it = peerBest().find (peer);
    if (it == peerBest().end() || it->second <= 0.0)
    {
        state.SkipWithError ("no peer time");
        return;
    }
    state.counters["ours_over_peer"] = ourBest()[ours] / it->second;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    picture();
    peerBest(); // the peers run first, alone, so that neither side's threads slow the other

    struct Case
    {
        juce::String name, peer;
        std::function<void (SxImageRgbaBytes&)> run;
    };
    std::vector<Case> cases;
    for (const int r : medianRadii)
        cases.push_back ({ "squareMedianRgb_r" + juce::String (r), "opencv_median_r" + juce::String (r),
                           [r] (SxImageRgbaBytes& out) { squareMedianRgb (picture(), out, (float) r); } });
    // The looks' median on all four bytes, without putting the alpha back: what the colour form
    // adds to it.
    cases.push_back ({ "medianFilterRgba_r1_all_bytes", "opencv_median_r1",
                       [] (SxImageRgbaBytes& out) { medianFilterRgba (picture(), out, 1); } });
    cases.push_back ({ "brightnessContrast", "opencv_lut",
                       [] (SxImageRgbaBytes& out) { out.brightnessContrast (picture(), 0.2f, 0.4f, nullptr); } });
    cases.push_back ({ "brightnessContrastAdditive", "opencv_lut", [] (SxImageRgbaBytes& out) {
                          brightnessContrastAdditive (out, picture(), -0.1f, 0.3f, nullptr);
                      } });
    // Levels work in place, on a copy of the picture made before each timed run.
    cases.push_back (
        { "levels", "opencv_lut", [] (SxImageRgbaBytes& out) { out.levels (20, 230, 0.4f, 1.0f, nullptr); } });
    cases.push_back (
        { "sharpenRgba_r2", "vips_sharpen", [] (SxImageRgbaBytes& out) { sharpenRgba (out, picture(), 1.0f, 2.0f); } });

    for (const auto& c : cases)
    {
        benchmark::RegisterBenchmark (("fx/" + c.name).toRawUTF8(), BM_Ours, c.name, c.run)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (3);
        benchmark::RegisterBenchmark (("peer/" + c.peer + "/for_" + c.name).toRawUTF8(), BM_Peer, c.peer)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    for (const auto& c : cases)
        benchmark::RegisterBenchmark (("ratio/" + c.name).toRawUTF8(), BM_Ratio, c.name, c.peer)->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
