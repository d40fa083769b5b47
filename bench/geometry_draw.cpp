// A 12-megapixel picture drawn through a transform turned by 30 degrees into a 12-megapixel
// destination (SxTransform::drawImage, bilinear, antialiased), beside OpenCV's warpAffine of the
// same picture by the same turn (bench/peers/opencv_warp.py, one OpenCV thread, run once through
// /usr/bin/python3 on byte-for-byte the same picture). Our drawing is kept on one thread for the
// comparison; a second row shows it with its rows shared out over threads as the library does.
//
//   build/bench/bench_geometry_draw
//
// The peer row carries the peer's best time as manual time; the ratio line at the end compares.
#include "bench/BenchSupport.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "tools/geometry/SxTransform.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
constexpr int width = 4000, height = 3000;
double bestDrawMs = 0.0, bestThreadedMs = 0.0;

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_warp.py", "5" });
    return times;
}

void BM_DrawImageTurned (benchmark::State& state, bool oneThread)
{
    // One band, done on the calling thread.
    std::unique_ptr<sxparallel::ScopedSplitForTests> single;
    if (oneThread)
        single = std::make_unique<sxparallel::ScopedSplitForTests> (1, 1);
    double& best = oneThread ? bestDrawMs : bestThreadedMs;
    const auto& source = benchsupport::peerPicture();
    SxImageRgbaBytes destination (width, height);
    SxTransform transform (SxPoint (width / 2.0f, height / 2.0f), juce::MathConstants<double>::pi / 6.0,
                           SxPoint ((float) width, (float) height));
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        transform.drawImage (destination, source, nullptr, true, true, 1.0f);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        best = best > 0.0 ? std::min (best, ms) : ms;
        state.counters["best_ms"] = best;
        benchmark::DoNotOptimize (destination.pixels);
    }
}

void BM_Peer (benchmark::State& state, const juce::String& key)
{
    benchsupport::replayPeer (state, peerTimes(), key);
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    benchsupport::peerPicture();
    benchmark::RegisterBenchmark ("SxTransform::drawImage_bilinear_30deg", BM_DrawImageTurned, true)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchmark::RegisterBenchmark ("SxTransform::drawImage_bilinear_30deg_threads", BM_DrawImageTurned, false)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchmark::RegisterBenchmark ("opencv_warpAffine_INTER_LINEAR", BM_Peer,
                                  juce::String ("opencv_warpAffine_linear_30deg"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    SxTransform turned (SxPoint (width / 2.0f, height / 2.0f), juce::MathConstants<double>::pi / 6.0,
                        SxPoint ((float) width, (float) height));
    turned.updateCorners();
    std::printf ("frame of the turned picture: k1 %g, k2 %g, k3 %g (rows without divisions: %s)\n", turned.frameK1,
                 turned.frameK2, turned.frameK3, turned.frameK2 == 0.0f && turned.frameK3 == 0.0f ? "yes" : "no");
    const double peer = benchsupport::bestPeerTime (peerTimes(), "opencv_warpAffine_linear_30deg");
    if (bestDrawMs > 0.0 && peer > 0.0)
        std::printf ("%-40s %8.2f ms / %8.2f ms = %5.2fx (aim <= 1.0x)\n", "drawImage 30 deg vs cv2.warpAffine",
                     bestDrawMs, peer, bestDrawMs / peer);
    if (bestThreadedMs > 0.0)
        std::printf ("%-40s %8.2f ms (%d threads)\n", "drawImage 30 deg, rows over threads", bestThreadedMs,
                     sxparallel::threadsForRows (height, width));
    return 0;
}
