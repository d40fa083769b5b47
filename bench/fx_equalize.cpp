// Local histogram equalisation on a 12-megapixel picture, one thread: the preset (window 0.5,
// flatness 1, terms 3, smoothing 0, passThrough 0.45; 43 active terms of 45) and the same at window
// 0.1 and 1.0, beside OpenCV's CLAHE (clip limit 3, 8 x 8 tiles) on the L channel measured in the
// same run (bench/peers/opencv_clahe.py, one OpenCV thread), alone and with its L*a*b* conversions.
//
//   build/bench/bench_fx_equalize
//
// The ratio rows give ours / CLAHE on L (the filter runs 86 windowed fields where CLAHE builds 64
// histograms), the same in process CPU time (steadier on a busy machine, where either side may lose
// the processor for a while) and each window's time over the preset's (the window filter's cost
// must not grow with the window).
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/hefilter/HeFilter.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace
{
const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_clahe.py", "5" });
    return times;
}

std::map<int, double>& ourBest()
{
    static std::map<int, double> best;
    return best;
}

std::map<int, double>& ourBestCpu()
{
    static std::map<int, double> best;
    return best;
}

// window in hundredths.
void BM_Equalize (benchmark::State& state)
{
    const int window = (int) state.range (0);
    const auto& source = benchsupport::peerPicture();
    SxImageRgbaBytes out (source.width, source.height);
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        const double cpu0 = benchsupport::processCpuMs();
        out.localHistogramEqualize (source, (float) window / 100.0f, 1.0f, 3.0f, 0.0f, 0.45f);
        const double cpu = benchsupport::processCpuMs() - cpu0;
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        auto& best = ourBest()[window];
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        auto& bestCpu = ourBestCpu()[window];
        bestCpu = bestCpu == 0.0 ? cpu : juce::jmin (bestCpu, cpu);
        benchmark::DoNotOptimize (out.pixels);
    }
    state.counters["best_ms"] = ourBest()[window];
    state.counters["best_cpu_ms"] = ourBestCpu()[window];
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
    const double clahe = benchsupport::bestPeerTime (peerTimes(), "opencv_clahe_L");
    const double preset = ourBest()[50];
    if (clahe <= 0.0 || preset <= 0.0)
    {
        state.SkipWithError ("missing times");
        return;
    }
    state.counters["preset_over_clahe"] = preset / clahe;
    state.counters["preset_over_clahe_lab_road"] =
        preset / benchsupport::bestPeerTime (peerTimes(), "opencv_clahe_lab_road");
    const double claheCpu = benchsupport::bestPeerTime (peerTimes(), "opencv_clahe_L_cpu");
    if (claheCpu > 0.0 && ourBestCpu()[50] > 0.0)
        state.counters["preset_over_clahe_cpu"] = ourBestCpu()[50] / claheCpu;
    state.counters["window_0.1_over_0.5"] = ourBest()[10] / preset;
    state.counters["window_1.0_over_0.5"] = ourBest()[100] / preset;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    peerTimes();
    {
        // One untimed run first, so that the first case does not pay for the process's first
        // touches of large blocks.
        const auto& source = benchsupport::peerPicture();
        SxImageRgbaBytes warmUp (source.width, source.height);
        warmUp.localHistogramEqualize (source, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
    }
    benchmark::RegisterBenchmark ("equalize_12MP/window", BM_Equalize)
        ->Arg (50)
        ->Arg (10)
        ->Arg (100)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    for (const char* name : { "opencv_clahe_L", "opencv_clahe_lab_road" })
        benchmark::RegisterBenchmark (name, BM_Peer, juce::String (name))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (5);
    benchmark::RegisterBenchmark ("ratios", BM_Ratios)->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
