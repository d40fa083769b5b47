// JPEG decode and encode of a 12-megapixel photograph through our own format, beside OpenCV's
// imread and imwrite of the same file measured in the same run (through /usr/bin/python3).
//
// The photograph is the build's sample photograph enlarged to 4000 x 3000 with a fine
// deterministic grain, so that it compresses like a camera file.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "bench/BenchSupport.h"
#include "imagecore/codecs/ImageFormats.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;
constexpr int peerRepetitions = 10;

juce::File workFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-bench-image-formats");
        f.createDirectory();
        return f;
    }();
    return folder;
}

juce::Image makePhotograph()
{
    juce::Image photo (juce::Image::RGB, photoWidth, photoHeight, true);
    benchsupport::drawSamplePhotograph (photo);
    benchsupport::addGrain (photo);
    return photo;
}

const juce::Image& photograph()
{
    static const juce::Image photo = makePhotograph();
    return photo;
}

// The photograph as our writer stores it, shared with the peer.
juce::File photoFile()
{
    static const juce::File file = []
    {
        const auto f = workFolder().getChildFile ("photo.jpg");
        f.deleteFile();
        juce::FileOutputStream out (f);
        tw::JPEGImageFormat format;
        format.writeImageToStream (photograph(), out);
        return f;
    }();
    return file;
}

// The peer's measurements, taken once: name -> milliseconds of each repetition.
const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = benchsupport::runPeer (
        { "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_jpeg.py", photoFile().getFullPathName(),
          workFolder().getChildFile ("peer-out.jpg").getFullPathName(), juce::String (peerRepetitions) });
    return times;
}

void reportPeer (benchmark::State& state, const char* name)
{
    if (benchsupport::replayPeer (state, peerTimes(), name))
        state.counters["megapixels"] = photoWidth * photoHeight / 1.0e6;
}

void BM_JpegDecode_Ours (benchmark::State& state)
{
    const auto file = photoFile();
    for (auto _ : state)
    {
        auto image = tw::loadImageFrom (file);
        benchmark::DoNotOptimize (image);
        if (image.getWidth() != photoWidth)
            state.SkipWithError ("decode failed");
    }
    state.counters["megapixels"] = photoWidth * photoHeight / 1.0e6;
}

void BM_JpegDecode_OpenCV (benchmark::State& state)
{
    reportPeer (state, "decode");
}

void BM_JpegEncode_Ours (benchmark::State& state)
{
    const auto& photo = photograph();
    const auto out = workFolder().getChildFile ("ours-out.jpg");
    juce::MemoryOutputStream stream (8 << 20);
    for (auto _ : state)
    {
        stream.reset();
        tw::JPEGImageFormat format;
        if (! format.writeImageToStream (photo, stream) ||
            ! out.replaceWithData (stream.getData(), stream.getDataSize()))
            state.SkipWithError ("encode failed");
    }
    state.counters["megapixels"] = photoWidth * photoHeight / 1.0e6;
    state.counters["MB"] = (double) out.getSize() / 1.0e6;
}

void BM_JpegEncode_OpenCV (benchmark::State& state)
{
    reportPeer (state, "encode");
}
} // namespace

BENCHMARK (BM_JpegDecode_Ours)->Unit (benchmark::kMillisecond)->Iterations (peerRepetitions)->UseRealTime();
BENCHMARK (BM_JpegDecode_OpenCV)->Unit (benchmark::kMillisecond)->Iterations (peerRepetitions)->UseManualTime();
BENCHMARK (BM_JpegEncode_Ours)->Unit (benchmark::kMillisecond)->Iterations (peerRepetitions)->UseRealTime();
BENCHMARK (BM_JpegEncode_OpenCV)->Unit (benchmark::kMillisecond)->Iterations (peerRepetitions)->UseManualTime();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    workFolder().deleteRecursively();
    return 0;
}
