// The colour median, the colour halftone, the tile mosaic and the region labelling on a
// 12-megapixel photograph (4000 x 3000), one thread, each beside its peer measured in the same run:
//   colourMedianFilter at radii 1, 2, 5, 10   OpenCV medianBlur with the same window, 4 channels
//                                             (bench/peers/opencv_tone.py, process CPU time)
//   colourHalftone (cell 6, resolution 2)     G'MIC's halftone (5 levels), OMP_NUM_THREADS=1
//   mosaicTiles (tiles of 15, spacing 1)      G'MIC's mosaic (density 2), OMP_NUM_THREADS=1
//   traceMaskRegions                          on its own, on a noisy mask (about 30 % set)
// Ours is the CPU time of the whole process (the median may hand stripes of a large picture to
// helper threads, whose time counts), one call a repetition; each peer runs once for each
// repetition and each repetition of a peer row shows one of those runs, so that both rows show
// medians. G'MIC is timed from outside (bench/peers/gmic_mosaic.sh):
// its times include starting gmic and reading and writing a PPM file, whose cost alone is the row
// gmic_io; the rows ratios/... give ours / peer and ours / (peer - gmic_io), median over median.
// Below 1: ours is faster. G'MIC runs once (its halftone alone takes well over a minute on this
// picture), so its rows show that one run.
//
//   build/bench/bench_fx_mosaic
//   build/bench/bench_fx_mosaic --benchmark_filter=colourMedianFilter   (the median rows, no G'MIC)
#include "bench/BenchSupport.h"
#include "fxlib/FxColourMedian.h"
#include "fxlib/FxHalftone.h"
#include "fxlib/FxMaskRegions.h"
#include "fxlib/mosaic/Mosaic.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace
{
constexpr int photoWidth = 4000, photoHeight = 3000;
const int medianRadii[] = { 1, 2, 5, 10 };

const SxImageRgbaBytes& photo()
{
    static const auto image =
        benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, photoWidth, photoHeight);
    return *image;
}

// G'MIC takes minutes on this picture: it runs only when the filter can select one of its rows (a
// plain regular expression that finds none of them, as --benchmark_filter=colourMedianFilter
// gives, leaves it out; an exclusion filter, starting with '-', keeps it).
bool gmicRowsWanted()
{
    const std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all" || filter[0] == '-')
        return true;
    try
    {
        const std::regex wanted (filter);
        for (const char* row : { "ours/colourHalftone_cell6_res2", "peer/gmic_halftone/for_colourHalftone_cell6_res2",
                                 "ratios/colourHalftone_cell6_res2", "ours/mosaicTiles_15",
                                 "peer/gmic_mosaic/for_mosaicTiles_15", "ratios/mosaicTiles_15", "peer/gmic_io" })
            if (std::regex_search (row, wanted))
                return true;
    }
    catch (const std::regex_error&)
    {
        return true;
    }
    return false;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        benchsupport::PeerTimes t;
        const auto folder = benchsupport::scratchFolder ("tw_bench_mosaic");
        // OpenCV reads the four bytes of each pixel as four channels.
        const auto raw = folder.getChildFile ("photo.rgba");
        raw.replaceWithData (photo().pixels, (size_t) photoWidth * photoHeight * 4);
        juce::StringArray openCv { "/usr/bin/python3",         juce::String (TW_BENCH_PEERS) + "/opencv_tone.py",
                                   raw.getFullPathName(),      juce::String (photoWidth),
                                   juce::String (photoHeight), juce::String (benchsupport::repetitions()) };
        for (const int r : medianRadii)
            openCv.add (juce::String (r));
        t = benchsupport::runPeer (openCv);
        raw.deleteFile();

        if (! gmicRowsWanted())
            return t;
        // G'MIC reads red, green and blue from a binary PPM, once for each of its commands.
        const auto ppm = folder.getChildFile ("photo.ppm");
        {
            juce::MemoryOutputStream out;
            out << "P6\n" << photoWidth << " " << photoHeight << "\n255\n";
            for (int i = 0; i < photoWidth * photoHeight; ++i)
            {
                const juce::uint32 p = photo().pixels[i];
                const char rgb[3] = { (char) (p >> 8), (char) (p >> 16), (char) (p >> 24) };
                out.write (rgb, 3);
            }
            ppm.replaceWithData (out.getData(), out.getDataSize());
        }
        for (auto& [name, runs] :
             benchsupport::runPeer ({ juce::String (TW_BENCH_PEERS) + "/gmic_mosaic.sh", ppm.getFullPathName(), "1" }))
            t[name] = runs;
        ppm.deleteFile();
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
    SxImageRgbaBytes out (photoWidth, photoHeight);
    for (auto _ : state)
    {
        state.PauseTiming();
        out.copyFrom (photo());
        state.ResumeTiming();
        const double t0 = benchsupport::processCpuMs();
        run (out);
        const double ms = benchsupport::processCpuMs() - t0;
        state.SetIterationTime (ms / 1000.0);
        ourTimes()[name].push_back (ms);
        benchmark::DoNotOptimize (out.pixels);
    }
}

void BM_TraceRegions (benchmark::State& state)
{
    // Independent pixels set with a chance of 0.3: far more regions than the cap of 1000, so the
    // scan stops early; and the same mask thresholded so that the regions are few and large.
    SxImageAlphaByte noisy (photoWidth, photoHeight);
    std::mt19937 random (7);
    for (int i = 0; i < photoWidth * photoHeight; ++i)
        noisy.pixels[i] = random() % 10 < 3 ? 255 : 0;
    const bool whole = state.range (0) == 1;
    if (whole)
    {
        // Blobs: the photograph's grey thresholded.
        SxImageAlphaByte grey (photo());
        for (int i = 0; i < photoWidth * photoHeight; ++i)
            noisy.pixels[i] = grey.pixels[i] > 140 ? 255 : 0;
    }
    Plane16 labels (photoWidth, photoHeight);
    size_t found = 0;
    for (auto _ : state)
    {
        std::vector<FloatBox> regions;
        SxPointList seeds;
        const double t0 = benchsupport::processCpuMs();
        traceMaskRegions (noisy, &labels, regions, seeds, 128, true, nullptr);
        state.SetIterationTime ((benchsupport::processCpuMs() - t0) / 1000.0);
        found = regions.size();
    }
    state.counters["regions"] = (double) found;
}

void BM_Peer (benchmark::State& state, juce::String peer)
{
    if (peerTimes().find (peer) == peerTimes().end())
    {
        state.SkipWithError ("peer unavailable (python3-opencv or gmic missing?)");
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
    if (peer.startsWith ("gmic_"))
        if (const double io = benchsupport::medianPeerTime (peerTimes(), "gmic_io"); io > 0.0 && theirs > io)
            state.counters["ours_over_peer_without_io"] = mine / (theirs - io);
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    photo();
    peerTimes(); // the peers run first, alone, so that neither side slows the other

    struct Case
    {
        juce::String name, peer;
        std::function<void (SxImageRgbaBytes&)> run;
    };
    std::vector<Case> cases;
    for (const int r : medianRadii)
        cases.push_back ({ "colourMedianFilter_r" + juce::String (r), "opencv_median_r" + juce::String (r),
                           [r] (SxImageRgbaBytes& out) { colourMedianFilter (photo(), out, (float) r); } });
    cases.push_back ({ "colourHalftone_cell6_res2", "gmic_halftone",
                       [] (SxImageRgbaBytes& out) { colourHalftone (photo(), out, 6.0f, 2, 1, 0); } });
    cases.push_back ({ "mosaicTiles_15", "gmic_mosaic",
                       [] (SxImageRgbaBytes& out) { mosaicTiles (out, nullptr, 15, 1, 0.65f, false); } });

    for (const auto& c : cases)
    {
        benchmark::RegisterBenchmark (("ours/" + c.name).toRawUTF8(), BM_Ours, c.name, c.run)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond)
            ->Iterations (1);
        benchmark::RegisterBenchmark (("peer/" + c.peer + "/for_" + c.name).toRawUTF8(), BM_Peer, c.peer)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond)
            ->Iterations (1);
        benchmark::RegisterBenchmark (("ratios/" + c.name).toRawUTF8(), BM_Ratio, c.name, c.peer)
            ->Iterations (1)
            ->Repetitions (1);
    }
    benchmark::RegisterBenchmark ("peer/gmic_io", BM_Peer, juce::String ("gmic_io"))
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ours/traceMaskRegions_noisy", BM_TraceRegions)
        ->Arg (0)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    benchmark::RegisterBenchmark ("ours/traceMaskRegions_photograph_blobs", BM_TraceRegions)
        ->Arg (1)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
