// Saving a 24-megapixel render as PNG through our own format, beside OpenCV's imwrite at
// compression 6 of the same pixels measured in the same run (through /usr/bin/python3, one
// thread). Both sides are timed in CPU time; the counters give the file sizes and the ratios.
//
// The picture is the sample photograph enlarged to 6000 x 4000 with a fine deterministic grain,
// as an opaque four-channel image (a render has an alpha channel), so it compresses like a
// saved photograph.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "bench/BenchSupport.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"

#include <ctime>

namespace
{
constexpr int width = 6000;
constexpr int height = 4000;
constexpr int peerRepetitions = 3;

juce::File workFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-bench-png-save");
        f.createDirectory();
        return f;
    }();
    return folder;
}

const juce::Image& render()
{
    static const juce::Image image = []
    {
        juce::Image photo (juce::Image::RGB, width, height, true);
        benchsupport::drawSamplePhotograph (photo);
        benchsupport::addGrain (photo);
        return photo.convertedToFormat (juce::Image::ARGB);
    }();
    return image;
}

double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

struct Peer
{
    double bestMs = 0.0;
    double bytes = 0.0;
};

const Peer& peer()
{
    static const Peer result = []
    {
        Peer p;
        const auto pixels = workFolder().getChildFile ("pixels.png");
        juce::MemoryOutputStream stream;
        tw::PNGImageFormat format;
        if (! format.writeImageToStream (render(), stream) ||
            ! pixels.replaceWithData (stream.getData(), stream.getDataSize()))
            return p;
        const auto times = benchsupport::runPeer (
            { "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_png.py", pixels.getFullPathName(),
              workFolder().getChildFile ("opencv-out.png").getFullPathName(), juce::String (peerRepetitions) });
        p.bestMs = benchsupport::bestPeerTime (times, "encode");
        p.bytes = benchsupport::bestPeerTime (times, "bytes");
        return p;
    }();
    return result;
}

void BM_PngSave_Ours (benchmark::State& state)
{
    const auto& image = render();
    juce::MemoryOutputStream stream (32 << 20);
    double best = 1e30;
    for (auto _ : state)
    {
        stream.reset();
        const double t0 = processCpuMs();
        tw::PNGImageFormat format;
        if (! format.writeImageToStream (image, stream))
            state.SkipWithError ("encode failed");
        const double ms = processCpuMs() - t0;
        best = std::min (best, ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["best_ms"] = best;
    state.counters["MB"] = (double) stream.getDataSize() / 1.0e6;
    const auto& p = peer();
    if (p.bestMs > 0.0)
    {
        state.counters["opencv_ms"] = p.bestMs;
        state.counters["opencv_MB"] = p.bytes / 1.0e6;
        state.counters["time_ratio"] = best / p.bestMs;
        state.counters["size_ratio"] = (double) stream.getDataSize() / p.bytes;
    }
}
} // namespace

BENCHMARK (BM_PngSave_Ours)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    sxConfigurePixelAllocator();
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
