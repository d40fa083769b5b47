// Mask thinning of a thresholded 1-megapixel photograph, one thread, beside ImageMagick's
// -morphology Thinning:-1 Skeleton with -limit thread 1 on the same mask written as a PGM file
// (bench/peers/imagemagick_thinning.sh; Debian's imagemagick package, the peer rows are skipped
// without it). The peer's time includes starting the program and reading and writing the file;
// its reading and writing alone is timed too, and the ratio row gives ours over both the whole
// peer command and the peer without that share. The peer runs once (it takes about a minute).
// Also SUSAN edge lines on the same photograph.
//
//   build/bench/bench_fx_sketch_masks
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/sketch/MaskThinning.h"
#include "fxlib/sketch/SusanEdges.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace
{
constexpr int photoWidth = 1224, photoHeight = 816; // about one megapixel, the photograph's 3:2

const SxImageAlphaByte& greyPhoto()
{
    static const std::unique_ptr<SxImageAlphaByte> grey = []
    {
        const auto photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, photoWidth, photoHeight);
        return std::make_unique<SxImageAlphaByte> (*photo);
    }();
    return *grey;
}

// The photograph's darker half set (255), the rest 0.
const SxImageAlphaByte& thresholdedPhoto()
{
    static const std::unique_ptr<SxImageAlphaByte> mask = []
    {
        auto m = std::make_unique<SxImageAlphaByte> (greyPhoto());
        for (int i = 0; i < m->width * m->height; ++i)
            m->pixels[i] = (juce::uint8) (m->pixels[i] < 128 ? 255 : 0);
        return m;
    }();
    return *mask;
}

juce::File writePgm (const SxImageAlphaByte& mask)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw_sketch_masks.pgm");
    juce::MemoryOutputStream out;
    out << "P5\n" << mask.width << " " << mask.height << "\n255\n";
    out.write (mask.pixels, (size_t) mask.width * (size_t) mask.height);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        const auto file = writePgm (thresholdedPhoto());
        auto t = benchsupport::runPeer (
            { juce::String (TW_BENCH_PEERS) + "/imagemagick_thinning.sh", file.getFullPathName(), "1" });
        file.deleteFile();
        return t;
    }();
    return times;
}

double& ourBestThinning()
{
    static double best = 0.0;
    return best;
}

void BM_ThinMask (benchmark::State& state)
{
    const auto& source = thresholdedPhoto();
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageAlphaByte mask (source);
        state.ResumeTiming();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        thinMask (mask);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        ourBestThinning() = ourBestThinning() == 0.0 ? ms : juce::jmin (ourBestThinning(), ms);
        benchmark::DoNotOptimize (mask.pixels);
    }
    state.counters["best_ms"] = ourBestThinning();
}

void BM_PeerThinning (benchmark::State& state, juce::String name)
{
    const double ms = benchsupport::bestPeerTime (peerTimes(), name);
    if (ms <= 0.0)
    {
        state.SkipWithError ("ImageMagick unavailable (apt-get install imagemagick)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime (ms / 1000.0);
}

void BM_ThinningRatio (benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    const double whole = benchsupport::bestPeerTime (peerTimes(), "imagemagick_thinning");
    const double io = benchsupport::bestPeerTime (peerTimes(), "imagemagick_io");
    if (whole <= 0.0 || ourBestThinning() <= 0.0)
    {
        state.SkipWithError ("no ImageMagick time");
        return;
    }
    state.counters["ours_over_peer"] = ourBestThinning() / whole;
    if (whole > io)
        state.counters["ours_over_peer_without_io"] = ourBestThinning() / (whole - io);
}

void BM_SusanEdgeLines (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageAlphaByte mask (greyPhoto());
        state.ResumeTiming();
        mask.susanEdgeLines();
        benchmark::DoNotOptimize (mask.pixels);
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    thresholdedPhoto();
    benchmark::RegisterBenchmark ("thinMask_1MP", BM_ThinMask)->Unit (benchmark::kMillisecond)->Iterations (5);
    benchmark::RegisterBenchmark ("imagemagick/thinning_skeleton_1MP", BM_PeerThinning,
                                  juce::String ("imagemagick_thinning"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("imagemagick/read_write_only_1MP", BM_PeerThinning, juce::String ("imagemagick_io"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/thinMask_over_imagemagick", BM_ThinningRatio)->Iterations (1);
    benchmark::RegisterBenchmark ("susanEdgeLines_1MP", BM_SusanEdgeLines)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
