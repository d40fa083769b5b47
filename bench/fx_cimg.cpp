// The CImg effects and the pencil sketch on a 12-megapixel photograph (4000 x 3000), one thread,
// beside their peers measured in the same run (bench/peers/cimg_peers.sh, from the same pixels
// written as a raw RGBA file):
//   resizeLanczos to half size    ImageMagick -filter Lanczos -resize 50%, vips resize --kernel
//                                 lanczos3 (VIPS_CONCURRENCY=1); goal: at most 1.0x the faster
//   pencilSketch                  ImageMagick -sketch (a motion-blur pipeline); goal: at most 0.1x.
//                                 One ImageMagick run takes minutes at 12 MP, so this pair is
//                                 measured on the photograph at 1000 x 750 (our 12 MP time is
//                                 given too), each peer run stopped after 60 s (reported so)
//   SxImageRgbaBytes::anisotropicSmooth and tensorDiffuseRgba, lineIntegralSmoothRgba: ours only
//                                 (G'MIC, the natural peer of the first, is not in Debian's base)
// ImageMagick's times include starting the program and reading and writing a MIFF file; the
// reading and writing alone is timed as well, and the ratio rows give ours over the whole peer
// command and over the peer without that share, median over median: the peers run once for each
// repetition, and each repetition of a peer row shows one of those runs.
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

constexpr int sketchWidth = 1000, sketchHeight = 750;

const SxImageRgbaBytes& sketchPhoto()
{
    static const auto image =
        benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, sketchWidth, sketchHeight);
    return *image;
}

// The peers of the resizes on the 12 MP photograph and of the sketch on the small one (each with
// its own reading and writing time, under the same name in its own set).
const benchsupport::PeerTimes& peerTimes (bool sketch)
{
    static std::map<bool, benchsupport::PeerTimes> times;
    const auto it = times.find (sketch);
    if (it != times.end())
        return it->second;
    const juce::String script = juce::String (TW_BENCH_PEERS) + "/cimg_peers.sh";
    const auto& picture = sketch ? sketchPhoto() : photo();
    const auto file = benchsupport::scratchFolder ("tw_bench_cimg").getChildFile ("photo.rgba");
    const auto bytes = benchsupport::rgbaBytes (picture);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    auto peer = benchsupport::runPeer ({ script, file.getFullPathName(), juce::String (picture.width),
                                         juce::String (picture.height), juce::String (benchsupport::repetitions()),
                                         sketch ? "sketch" : "lanczos" });
    file.deleteFile();
    return times[sketch] = std::move (peer);
}

bool isSketchPeer (const juce::String& name)
{
    return name == "imagemagick_sketch" || name == "imagemagick_io_small";
}

const benchsupport::PeerTimes& peerTimesOf (const juce::String& name)
{
    return peerTimes (isSketchPeer (name));
}

// The peer's own name in its set ("imagemagick_io_small" is the small picture's reading and writing).
juce::String peerKey (const juce::String& name)
{
    return name == "imagemagick_io_small" ? juce::String ("imagemagick_io") : name;
}

std::map<juce::String, std::vector<double>>& ourTimes()
{
    static std::map<juce::String, std::vector<double>> times;
    return times;
}

template <typename Run>
void timeOurs (benchmark::State& state, const juce::String& name, Run run)
{
    const auto& source = name == "sketch_small" ? sketchPhoto() : photo();
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageRgbaBytes picture (source);
        state.ResumeTiming();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run (picture);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        ourTimes()[name].push_back (ms);
        benchmark::DoNotOptimize (picture.pixels);
    }
}

void BM_Peer (benchmark::State& state, juce::String name)
{
    const auto& times = peerTimesOf (name);
    const auto stopped = times.find ("imagemagick_sketch_stopped");
    if (name == "imagemagick_sketch" && stopped != times.end())
    {
        const juce::String why =
            "ImageMagick -sketch stopped after its limit of " + juce::String (stopped->second.front()) + " s a run";
        state.SkipWithError (why.toRawUTF8());
        return;
    }
    if (benchsupport::medianPeerTime (times, peerKey (name)) <= 0.0)
    {
        state.SkipWithError ("peer unavailable (imagemagick, libvips-tools)");
        return;
    }
    benchsupport::replayPeer (state, times, peerKey (name));
}

void BM_Ratio (benchmark::State& state, juce::String ours, juce::StringArray peers, bool subtractIo)
{
    for (auto _ : state)
    {
    }
    double fastest = 0.0;
    for (const auto& peer : peers)
    {
        const auto& times = peerTimesOf (peer);
        double ms = benchsupport::medianPeerTime (times, peer);
        if (subtractIo && peer.startsWith ("imagemagick"))
            ms -= benchsupport::medianPeerTime (times, "imagemagick_io");
        if (ms > 0.0 && (fastest == 0.0 || ms < fastest))
            fastest = ms;
    }
    const double oursMs = benchsupport::medianOf (ourTimes()[ours]);
    if (fastest <= 0.0 || oursMs <= 0.0)
    {
        state.SkipWithError ("no time of ours or of a peer (a peer missing, or stopped at its limit)");
        return;
    }
    state.counters["ours_over_fastest_peer"] = oursMs / fastest;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    photo();
    const auto ms = benchmark::kMillisecond;
    using Run = void (*) (SxImageRgbaBytes&);
    const auto ours = [ms] (const char* row, const char* name, Run run)
    {
        benchmark::RegisterBenchmark (row, timeOurs<Run>, juce::String (name), run)
            ->Unit (ms)
            ->UseManualTime()
            ->Iterations (1);
    };
    ours ("resizeLanczos_12MP_to_half", "lanczos",
          [] (SxImageRgbaBytes& p) { p.resizeLanczos (photoWidth / 2.0f, photoHeight / 2.0f); });
    ours ("pencilSketch_12MP", "sketch", [] (SxImageRgbaBytes& p) { pencilSketch (p, p, 8.0f, 0.8f, 0.3f); });
    ours ("pencilSketch_1000x750", "sketch_small", [] (SxImageRgbaBytes& p) { pencilSketch (p, p, 8.0f, 0.8f, 0.3f); });
    ours ("anisotropicSmooth_12MP", "anisotropic", [] (SxImageRgbaBytes& p) { p.anisotropicSmooth (0.5f, 0.3f, 1); });
    ours ("tensorDiffuseRgba_12MP", "diffusion", [] (SxImageRgbaBytes& p) { tensorDiffuseRgba (p, 0.3f, false); });
    ours ("lineIntegralSmoothRgba_12MP", "lineintegral",
          [] (SxImageRgbaBytes& p) { lineIntegralSmoothRgba (p, 20.0f, 0.8f, 45.0f, 1.0f, nullptr, nullptr); });
    for (const char* peer : { "imagemagick_lanczos_half", "vips_lanczos_half", "imagemagick_io", "imagemagick_sketch",
                              "imagemagick_io_small" })
        benchmark::RegisterBenchmark ((juce::String ("peer/") + peer).toRawUTF8(), BM_Peer, juce::String (peer))
            ->Unit (ms)
            ->UseManualTime()
            ->Iterations (1);
    const auto ratio = [] (const char* row, const char* name, juce::StringArray peers, bool withoutIo)
    {
        benchmark::RegisterBenchmark (row, BM_Ratio, juce::String (name), peers, withoutIo)
            ->Iterations (1)
            ->Repetitions (1);
    };
    const juce::StringArray resizes { "imagemagick_lanczos_half", "vips_lanczos_half" };
    ratio ("ratios/resizeLanczos_over_fastest_peer", "lanczos", resizes, false);
    ratio ("ratios/resizeLanczos_over_fastest_peer_without_io", "lanczos", resizes, true);
    ratio ("ratios/pencilSketch_1000x750_over_imagemagick_sketch", "sketch_small", { "imagemagick_sketch" }, false);
    ratio ("ratios/pencilSketch_1000x750_over_imagemagick_sketch_without_io", "sketch_small", { "imagemagick_sketch" },
           true);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
