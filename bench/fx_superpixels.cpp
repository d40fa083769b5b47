// Segmentations of a 12-megapixel picture, one thread, each beside OpenCV's ximgproc measured in the
// same run on the same bytes (bench/peers/opencv_superpixels.py, one OpenCV thread):
//   SLIC for a step of 30 pixels, 10 passes and the connectivity pass, beside SLICO at region size
//   30 with 10 iterations and its connectivity pass (both convert to L*a*b* first);
//   SEEDS (the histogram form) for about 2000 superpixels, bins 5, 4 iterations, beside OpenCV's
//   SEEDS with the same count, the levels our count constructor chose, bins 5 and 4 iterations;
//   graph segmentation to the forest (sigma 0.5, k 300, minimum size 100) beside OpenCV's graph
//   segmentation with the same settings.
//
//   build/bench/bench_fx_superpixels
//
// The ratio rows give ours / OpenCV's, in wall time and in CPU time (the machine may be busy).
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/segment/GraphSegmentation.h"
#include "fxlib/segment/SeedsSuperpixels.h"
#include "fxlib/segment/Slic.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int slicStep = 30, seedsCount = 2000, seedsBins = 5, seedsIterations = 4;
constexpr float graphSigma = 0.5f, graphK = 300.0f, graphMinimumSize = 100.0f;

int seedsLevels()
{
    static const int levels = SEEDSRevised (benchsupport::peerPicture(), seedsCount, seedsBins, 1, 0.1f).getLevels();
    return levels;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_superpixels.py", "1",
                                 juce::String (slicStep), juce::String (seedsCount), juce::String (seedsLevels()),
                                 juce::String (seedsBins), juce::String (seedsIterations), juce::String (graphSigma),
                                 juce::String (graphK), juce::String ((int) graphMinimumSize) });
    return times;
}

std::map<juce::String, double>& ourBest()
{
    static std::map<juce::String, double> best;
    return best;
}

std::map<juce::String, double>& ourBestCpu()
{
    static std::map<juce::String, double> best;
    return best;
}

// Wall and CPU time of each run; on a machine busy with other work the CPU times compare better.
template <typename Run>
void timeOurs (benchmark::State& state, const juce::String& name, Run run)
{
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        const std::clock_t c0 = std::clock();
        run();
        const double cpuMs = (double) (std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        auto& best = ourBest()[name];
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        auto& bestCpu = ourBestCpu()[name];
        bestCpu = bestCpu == 0.0 ? cpuMs : juce::jmin (bestCpu, cpuMs);
    }
    state.counters["best_ms"] = ourBest()[name];
    state.counters["best_cpu_ms"] = ourBestCpu()[name];
}

void BM_Slic (benchmark::State& state)
{
    const auto& picture = benchsupport::peerPicture();
    std::vector<int> labels ((size_t) picture.width * (size_t) picture.height);
    int count = 0;
    timeOurs (state, "slic",
              [&]
              {
                  SLIC slic;
                  slicSuperpixelsForSize (slic, picture.pixels, picture.width, picture.height, labels.data(), count,
                                          slicStep);
              });
    state.counters["superpixels"] = count;
}

void BM_Seeds (benchmark::State& state)
{
    const auto& picture = benchsupport::peerPicture();
    int superpixels = 0;
    timeOurs (state, "seeds",
              [&]
              {
                  SEEDSRevised seeds (picture, seedsCount, seedsBins, 1, 0.1f);
                  seeds.initialize();
                  seeds.iterate (seedsIterations);
                  superpixels = seeds.superpixelCount();
                  benchmark::DoNotOptimize (seeds.labelRows());
              });
    state.counters["superpixels"] = superpixels;
    state.counters["levels"] = seedsLevels();
}

void BM_Graph (benchmark::State& state)
{
    const auto& picture = benchsupport::peerPicture();
    size_t regions = 0;
    timeOurs (state, "graph",
              [&]
              {
                  const auto forest = segmentImageForest (picture, graphSigma, graphK, graphMinimumSize);
                  regions = forest->setCount;
              });
    state.counters["regions"] = (double) regions;
}

void BM_Peer (benchmark::State& state, juce::String name)
{
    benchsupport::replayPeer (state, peerTimes(), name);
}

void BM_Ratios (benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    for (const auto& [ours, peer] : { std::pair<const char*, const char*> { "slic", "opencv_slico" },
                                      { "seeds", "opencv_seeds" },
                                      { "graph", "opencv_graph" } })
    {
        const double peerMs = benchsupport::bestPeerTime (peerTimes(), peer);
        if (peerMs > 0.0 && ourBest()[ours] > 0.0)
            state.counters[juce::String (ours).toStdString() + "_over_opencv"] = ourBest()[ours] / peerMs;
        const double peerCpuMs = benchsupport::bestPeerTime (peerTimes(), juce::String (peer) + "_cpu");
        if (peerCpuMs > 0.0 && ourBestCpu()[ours] > 0.0)
            state.counters[juce::String (ours).toStdString() + "_over_opencv_cpu"] = ourBestCpu()[ours] / peerCpuMs;
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    peerTimes();
    benchmark::RegisterBenchmark ("slic_12MP/step30", BM_Slic)->Unit (benchmark::kMillisecond)->Iterations (1);
    benchmark::RegisterBenchmark ("seeds_12MP/count2000", BM_Seeds)->Unit (benchmark::kMillisecond)->Iterations (1);
    benchmark::RegisterBenchmark ("graph_12MP/forest", BM_Graph)->Unit (benchmark::kMillisecond)->Iterations (1);
    for (const char* name :
         { "opencv_slico", "opencv_slico_cpu", "opencv_seeds", "opencv_seeds_cpu", "opencv_graph", "opencv_graph_cpu" })
        benchmark::RegisterBenchmark (name, BM_Peer, juce::String (name))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios", BM_Ratios)->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
