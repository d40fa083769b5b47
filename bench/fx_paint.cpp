// The oil-paint filter on a 12-megapixel photograph (4000 x 3000), beside its peers measured in the
// same run (bench/peers/paint_peers.sh, from the same pixels written as a raw RGBA file):
//   oilPaint, size 7 (a circle of radius 3)   ImageMagick -paint 3 (a 7 x 7 window), one thread;
//                                             goal: at most 1.0x. Its time includes starting the
//                                             program and a MIFF file in and out; that share alone is
//                                             timed too, and a ratio row leaves it out.
//                                             OpenCV xphoto.oilPainting (size 7, ratio 1), one
//                                             thread, the call alone; reported
//   oilPaintWithMaskThreaded, size 7          the same picture held on one processor and on two
//                                             (round window mask); goal: at least 1.8x on two
//
//   build/bench/bench_fx_paint
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/paint/FxOilPaint.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int photoWidth = 4000, photoHeight = 3000;

const SxImageRgbaBytes& photo()
{
    static const auto image =
        benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, photoWidth, photoHeight);
    return *image;
}

const SxImageAlphaByte& roundWindow()
{
    static const auto mask = []
    {
        auto m = std::make_unique<SxImageAlphaByte> (64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const float dx = (float) x - 31.5f, dy = (float) y - 31.5f;
                m->pixels[y * 64 + x] = (juce::uint8) (dx * dx + dy * dy < 32.0f * 32.0f ? 255 : 0);
            }
        return m;
    }();
    return *mask;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = benchsupport::runPeerOnPicture (
        "tw_bench_paint", juce::String (TW_BENCH_PEERS) + "/paint_peers.sh", photo(), benchsupport::repetitions());
    return times;
}

std::map<juce::String, double>& ourBest()
{
    static std::map<juce::String, double> best;
    return best;
}

std::map<juce::String, std::vector<double>>& ourTimes()
{
    static std::map<juce::String, std::vector<double>> times;
    return times;
}

template <typename Run>
void timeOurs (benchmark::State& state, const juce::String& name, Run run)
{
    {
        // Warm-up outside the timing: the threaded forms start their helper threads on the first call.
        SxImageRgbaBytes picture (photo());
        run (picture);
    }
    for (auto _ : state)
    {
        SxImageRgbaBytes picture (photo());
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run (picture);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        auto& best = ourBest()[name];
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        ourTimes()[name].push_back (ms);
        benchmark::DoNotOptimize (picture.pixels);
    }
    state.counters["best_ms"] = ourBest()[name];
}

void BM_Peer (benchmark::State& state, juce::String name)
{
    if (benchsupport::medianPeerTime (peerTimes(), name) <= 0.0)
    {
        state.SkipWithError ("peer unavailable (imagemagick, python3-opencv)");
        return;
    }
    benchsupport::replayPeer (state, peerTimes(), name);
}

// ours / peer, median over median, the peer less its reading and writing when subtractIo.
void BM_Ratio (benchmark::State& state, juce::String ours, juce::String peer, bool subtractIo)
{
    for (auto _ : state)
    {
    }
    double ms = benchsupport::medianPeerTime (peerTimes(), peer);
    if (subtractIo)
        ms -= benchsupport::medianPeerTime (peerTimes(), "imagemagick_io");
    const double mine = benchsupport::medianOf (ourTimes()[ours]);
    if (ms <= 0.0 || mine <= 0.0)
    {
        state.SkipWithError ("no time of ours or of the peer");
        return;
    }
    state.counters["ours_over_peer"] = mine / ms;
}

void BM_SpeedUp (benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    const double one = ourBest()["masked_1"], two = ourBest()["masked_2"];
    if (one <= 0.0 || two <= 0.0)
    {
        state.SkipWithError ("no thread times");
        return;
    }
    state.counters["speed_up_on_two"] = one / two;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    photo();
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark ("oilPaint_12MP_size7", timeOurs<void (*) (SxImageRgbaBytes&)>, juce::String ("oil"),
                                  [] (SxImageRgbaBytes& p) { oilPaint (p, 7.0f); })
        ->Unit (ms)
        ->UseManualTime()
        ->Iterations (2);
    for (int cpus : { 1, 2 })
        benchmark::RegisterBenchmark (
            ("oilPaintWithMaskThreaded_12MP_size7_processors_" + std::to_string (cpus)).c_str(),
            [cpus] (benchmark::State& state)
            {
                ScopedNumberOfCpusForTesting forced (cpus);
                timeOurs (state, "masked_" + juce::String (cpus),
                          [] (SxImageRgbaBytes& p) { p.oilPaintWithMaskThreaded (roundWindow(), 7.0f); });
            })
            ->Unit (ms)
            ->UseManualTime()
            ->Iterations (2);
    for (const char* peer : { "imagemagick_paint3", "imagemagick_io", "opencv_oil7" })
        benchmark::RegisterBenchmark ((juce::String ("peer/") + peer).toRawUTF8(), BM_Peer, juce::String (peer))
            ->Unit (ms)
            ->UseManualTime()
            ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/oilPaint_over_imagemagick_paint3", BM_Ratio, juce::String ("oil"),
                                  juce::String ("imagemagick_paint3"), false)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/oilPaint_over_imagemagick_paint3_without_io", BM_Ratio, juce::String ("oil"),
                                  juce::String ("imagemagick_paint3"), true)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/oilPaint_over_opencv_oilPainting", BM_Ratio, juce::String ("oil"),
                                  juce::String ("opencv_oil7"), false)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/oilPaintWithMaskThreaded_speed_up_on_two", BM_SpeedUp)->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
