// The tone operations of the effect library on a 24-megapixel four-channel picture, each beside its
// peer measured in the same run on the same bytes (written once as a raw file):
//   squareMedianRgb at radii 1, 2, 3, 5, 7   OpenCV medianBlur with the same window, 4 channels
//   brightness-contrast (both image forms)   OpenCV LUT over 4 channels
//   levels                                   OpenCV LUT over 4 channels
//   sharpenRgba, radius 2                    libvips sharpen (sigma 1.4), VIPS_CONCURRENCY=1
// OpenCV runs through /usr/bin/python3 (bench/peers/opencv_tone.py, one thread, CPU time, once for
// each repetition, and each repetition of a peer row shows one of those runs); ours as the CPU time
// of the whole process (the median hands stripes of large pictures to helper threads, whose time
// counts), one call a repetition. vips is timed from outside
// (bench/peers/vips_sharpen.sh), its time including its start and its output file, so that row
// is a ratio to read with that in mind. Rows "ratios/..." give ours / peer, median over median
// (below 1: faster).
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

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        benchsupport::PeerTimes t;
        const auto raw = rawPicture();
        const juce::String runs (benchsupport::repetitions());
        juce::StringArray openCv { "/usr/bin/python3",    juce::String (TW_BENCH_PEERS) + "/opencv_tone.py",
                                   raw.getFullPathName(), juce::String (width),
                                   juce::String (height), runs };
        for (const int r : medianRadii)
            openCv.add (juce::String (r));
        t = benchsupport::runPeer (openCv);
        for (auto& [name, values] :
             benchsupport::runPeer ({ juce::String (TW_BENCH_PEERS) + "/vips_sharpen.sh", raw.getFullPathName(),
                                      juce::String (width), juce::String (height), runs, "1.4" }))
            t[name] = values;
        raw.deleteFile();
        return t;
    }();
    return times;
}

std::map<juce::String, std::vector<double>>& ourTimes()
{
    static std::map<juce::String, std::vector<double>> t;
    return t;
}

void BM_Ours (benchmark::State& state, juce::String name, std::function<void (SxImageRgbaBytes&)> run)
{
    SxImageRgbaBytes out (width, height);
    for (auto _ : state)
    {
        state.PauseTiming();
        out.copyFrom (picture()); // the in-place forms start from the picture each time
        state.ResumeTiming();
        const double t0 = benchsupport::processCpuMs();
        run (out);
        const double ms = benchsupport::processCpuMs() - t0;
        state.SetIterationTime (ms / 1000.0);
        ourTimes()[name].push_back (ms);
        benchmark::DoNotOptimize (out.pixels);
    }
}

void BM_Peer (benchmark::State& state, juce::String peer)
{
    if (peerTimes().find (peer) == peerTimes().end())
    {
        state.SkipWithError ("peer unavailable (python3-opencv or libvips-tools missing?)");
        return;
    }
    benchsupport::replayPeer (state, peerTimes(), peer);
}

void BM_Ratio (benchmark::State& state, juce::String ours, juce::String peer)
{
    for (auto _ : state)
    {
    }
    const double theirs = benchsupport::medianPeerTime (peerTimes(), peer);
    const double mine = benchsupport::medianOf (ourTimes()[ours]);
    if (theirs <= 0.0 || mine <= 0.0)
    {
        state.SkipWithError ("no time of ours or of the peer");
        return;
    }
    state.counters["ours_over_peer"] = mine / theirs;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    picture();
    peerTimes(); // the peers run first, alone, so that neither side's threads slow the other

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
            ->Iterations (1);
        benchmark::RegisterBenchmark (("peer/" + c.peer + "/for_" + c.name).toRawUTF8(), BM_Peer, c.peer)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    for (const auto& c : cases)
        benchmark::RegisterBenchmark (("ratios/" + c.name).toRawUTF8(), BM_Ratio, c.name, c.peer)
            ->Iterations (1)
            ->Repetitions (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
