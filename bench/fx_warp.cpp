// The warp brush's resampling and its strokes.
// - SxImageRgbaBytes::applyDisplacement of the 4000 x 3000 peer picture through a smooth field
//   (a few pixels everywhere, some reaching outside along the edges) beside OpenCV's remap through
//   the same map (INTER_LINEAR, one thread, bench/peers/opencv_displace.py). Ours runs on one
//   thread.
// - stampStroke of a 120-pixel twirl and a push stroke across the same field, for the cost of
//   editing it as the user drags.
//
//   build/bench/bench_fx_warp
#include "bench/BenchSupport.h"
#include "fxlib/sketch/WarpBrush.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{
// Times the warp brush code on fixed inputs and keeps the fastest run of each key here, in
// milliseconds, so that main can still print them once the benchmark library has shut down. The
// benchmark functions fill the map through record, OpenCV's figures come from peerTimes, and main
// sets the two side by side. A key with no recorded run reads as 0 through operator[], which the
// displacement summary takes as "not run".
std::map<std::string, double> bestMs;

// The map of the peer script, as offsets.
const DisplacementField& benchField()
{
    static const std::unique_ptr<DisplacementField> field = []
    {
        const auto& picture = benchsupport::peerPicture();
        auto made = std::make_unique<DisplacementField> (picture.width, picture.height);
        for (int y = 0; y < made->height; ++y)
            for (int x = 0; x < made->width; ++x)
            {
                // The x offset stays within 8.5 pixels either way and the y offset between -7.5
                // and 4.5; at (0, 0) they are 0 and 4.5. A change to these constants needs the
                // same change in the peer script, or the two sides would resample through
                // different maps.
                made->at (x, y).x = 6.0f * std::sin ((float) y * 0.011f) + 2.5f * std::sin ((float) x * 0.007f);
                made->at (x, y).y = 6.0f * std::cos ((float) x * 0.009f) - 1.5f;
            }
        return made;
    }();
    return *field;
}

void record (benchmark::State& state, const std::string& key, double ms)
{
    // The library wants seconds, so 25 ms goes in as 0.025; the rows that come through here are
    // registered with UseManualTime.
    state.SetIterationTime (ms / 1000.0);
    auto& best = bestMs[key];
    // A new entry starts at 0, which a plain minimum would never leave.
    best = best > 0.0 ? std::min (best, ms) : ms;
    state.counters["best_ms"] = best;
}

void BM_ApplyDisplacement (benchmark::State& state)
{
    const auto& source = benchsupport::peerPicture();
    const auto& field = benchField();
    SxImageRgbaBytes target (source.width, source.height);
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        target.applyDisplacement (source, field, 1.0f, nullptr);
        record (state, "displace", juce::Time::getMillisecondCounterHiRes() - t0);
        benchmark::DoNotOptimize (target.pixels);
    }
}

void BM_StampStroke (benchmark::State& state)
{
    const int style = (int) state.range (0);
    // One field serves all iterations with no reset between them, so later strokes are stamped
    // over the offsets left by earlier ones.
    DisplacementField field (4000, 3000);
    WarpStroke stroke;
    stroke.diameter = 120.0f;
    stroke.style = style;
    stroke.strength = 1.0f;
    // The 41 points run from (1000, 1500) to (1400, 1620), well inside the field, so no stamp is
    // cut short at an edge.
    for (int i = 0; i <= 40; ++i) // a drag of 40 events, 10 pixels apart
        stroke.points.push_back (SxPoint (1000.0f + 10.0f * (float) i, 1500.0f + 3.0f * (float) i));
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        stampStroke (field, stroke);
        record (state, "stroke" + std::to_string (style), juce::Time::getMillisecondCounterHiRes() - t0);
        benchmark::DoNotOptimize (field.points.data());
    }
}

const benchsupport::PeerTimes& peerTimes()
{
    // The first call starts the script; BM_Peer and the summary in main then share that one
    // result.
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_displace.py", "7" });
    return times;
}

void BM_Peer (benchmark::State& state)
{
    benchsupport::replayPeer (state, peerTimes(), "opencv_remap_linear_12MP");
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    benchsupport::peerPicture();
    benchField();
    benchmark::RegisterBenchmark ("applyDisplacement_12MP_one_thread", BM_ApplyDisplacement)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (7);
    benchmark::RegisterBenchmark ("peer/opencv_remap_linear_12MP_one_thread", BM_Peer)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (7);
    for (int style : { 1, 4 })
        benchmark::RegisterBenchmark ("stampStroke_120px_41_points_style", BM_StampStroke)
            ->Arg (style)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (5);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    const double peer = benchsupport::bestPeerTime (peerTimes(), "opencv_remap_linear_12MP");
    // Below 1 means ours is faster: 30 ms against 40 ms prints 0.75x.
    if (bestMs["displace"] > 0.0 && peer > 0.0)
        std::printf ("%-44s %9.1f ms / %9.1f ms = %5.2fx (aim <= 1.0x)\n", "applyDisplacement vs cv2.remap",
                     bestMs["displace"], peer, bestMs["displace"] / peer);
    // The 41 points leave 40 steps between them, so a stroke of 8 ms prints as 0.200 ms per event.
    for (int style : { 1, 4 })
        std::printf ("stampStroke style %d, 120 px, per drag event: %.3f ms\n", style,
                     bestMs["stroke" + std::to_string (style)] / 40.0);
    return 0;
}
