// The CImg effects and the pencil sketch on a 12-megapixel photograph (4000 x 3000), one thread,
// beside their peers measured in the same run (bench/peers/cimg_peers.sh, from the same pixels
// written as a raw RGBA file):
//   resizeLanczos to half size    ImageMagick -filter Lanczos -resize 50%, vips resize --kernel
//                                 lanczos3 (VIPS_CONCURRENCY=1); goal: at most 1.0x the faster
//   pencilSketch                  ImageMagick -sketch (a motion-blur pipeline); goal: at most 0.1x
//   SxImageRgbaBytes::anisotropicSmooth and tensorDiffuseRgba, lineIntegralSmoothRgba: ours only
//                                 (G'MIC, the natural peer of the first, is not in Debian's base)
// ImageMagick's times include starting the program and reading and writing a MIFF file; the
// reading and writing alone is timed as well, and the ratio rows give ours over the whole peer
// command and over the peer without that share.
//
//   build/bench/bench_fx_cimg
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/cimg/TensorDiffusion.h"
#include "fxlib/sketch/PencilSketch.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace
{
constexpr int photoWidth = 4000, photoHeight = 3000;

const SxImageRgbaBytes& photo()
{
    static const auto image =
        benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, photoWidth, photoHeight);
    return *image;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times =
        benchsupport::runPeerOnPicture ("tw_bench_cimg", juce::String (TW_BENCH_PEERS) + "/cimg_peers.sh", photo(), 3);
    return times;
}

std::map<juce::String, double>& ourBest()
{
    static std::map<juce::String, double> best;
    return best;
}

template <typename Run>
void timeOurs (benchmark::State& state, const juce::String& name, Run run)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageRgbaBytes picture (photo());
        state.ResumeTiming();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run (picture);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        auto& best = ourBest()[name];
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        benchmark::DoNotOptimize (picture.pixels);
    }
    state.counters["best_ms"] = ourBest()[name];
}

void BM_Peer (benchmark::State& state, juce::String name)
{
    const double ms = benchsupport::bestPeerTime (peerTimes(), name);
    if (ms <= 0.0)
    {
        state.SkipWithError ("peer unavailable (imagemagick, libvips-tools)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime (ms / 1000.0);
}

void BM_Ratio (benchmark::State& state, juce::String ours, juce::StringArray peers, bool subtractIo)
{
    for (auto _ : state)
    {
    }
    double fastest = 0.0;
    for (const auto& peer : peers)
    {
        double ms = benchsupport::bestPeerTime (peerTimes(), peer);
        if (subtractIo && peer.startsWith ("imagemagick"))
            ms -= benchsupport::bestPeerTime (peerTimes(), "imagemagick_io");
        if (ms > 0.0 && (fastest == 0.0 || ms < fastest))
            fastest = ms;
    }
    if (fastest <= 0.0 || ourBest()[ours] <= 0.0)
    {
        state.SkipWithError ("no peer time");
        return;
    }
    state.counters["ours_over_fastest_peer"] = ourBest()[ours] / fastest;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    photo();
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark ("resizeLanczos_12MP_to_half", timeOurs<void (*) (SxImageRgbaBytes&)>,
                                  juce::String ("lanczos"),
                                  [] (SxImageRgbaBytes& p) { p.resizeLanczos (photoWidth / 2.0f, photoHeight / 2.0f); })
        ->Unit (ms)
        ->Iterations (3);
    benchmark::RegisterBenchmark ("pencilSketch_12MP", timeOurs<void (*) (SxImageRgbaBytes&)>, juce::String ("sketch"),
                                  [] (SxImageRgbaBytes& p) { pencilSketch (p, p, 8.0f, 0.8f, 0.3f); })
        ->Unit (ms)
        ->Iterations (3);
    benchmark::RegisterBenchmark ("anisotropicSmooth_12MP", timeOurs<void (*) (SxImageRgbaBytes&)>,
                                  juce::String ("anisotropic"),
                                  [] (SxImageRgbaBytes& p) { p.anisotropicSmooth (0.5f, 0.3f, 1); })
        ->Unit (ms)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("tensorDiffuseRgba_12MP", timeOurs<void (*) (SxImageRgbaBytes&)>,
                                  juce::String ("diffusion"),
                                  [] (SxImageRgbaBytes& p) { tensorDiffuseRgba (p, 0.3f, false); })
        ->Unit (ms)
        ->Iterations (1);
    benchmark::RegisterBenchmark (
        "lineIntegralSmoothRgba_12MP", timeOurs<void (*) (SxImageRgbaBytes&)>, juce::String ("lineintegral"),
        [] (SxImageRgbaBytes& p) { lineIntegralSmoothRgba (p, 20.0f, 0.8f, 45.0f, 1.0f, nullptr, nullptr); })
        ->Unit (ms)
        ->Iterations (1);
    for (const char* peer : { "imagemagick_lanczos_half", "vips_lanczos_half", "imagemagick_sketch", "imagemagick_io" })
        benchmark::RegisterBenchmark ((juce::String ("peer/") + peer).toRawUTF8(), BM_Peer, juce::String (peer))
            ->Unit (ms)
            ->UseManualTime()
            ->Iterations (1);
    benchmark::RegisterBenchmark ("ratio/resizeLanczos_over_fastest_peer", BM_Ratio, juce::String ("lanczos"),
                                  juce::StringArray { "imagemagick_lanczos_half", "vips_lanczos_half" }, false)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratio/resizeLanczos_over_fastest_peer_without_io", BM_Ratio,
                                  juce::String ("lanczos"),
                                  juce::StringArray { "imagemagick_lanczos_half", "vips_lanczos_half" }, true)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratio/pencilSketch_over_imagemagick_sketch", BM_Ratio, juce::String ("sketch"),
                                  juce::StringArray { "imagemagick_sketch" }, false)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratio/pencilSketch_over_imagemagick_sketch_without_io", BM_Ratio,
                                  juce::String ("sketch"), juce::StringArray { "imagemagick_sketch" }, true)
        ->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
