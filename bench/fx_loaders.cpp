// The library's loaders on 24-megapixel files (6000 x 4000), one thread: decoding a JPEG and an
// uncompressed TIFF into a new picture, and loading a JPEG stored sideways (Exif orientation 6)
// upright. Beside them, in the same run and on the same files (bench/peers/loaders_peers.sh):
// libvips' `vips copy` with VIPS_CONCURRENCY=1 for the two decodes and ImageMagick's
// `convert -auto-orient` for the upright load. The peers' times include starting their program.
//
//   build/bench/bench_fx_loaders
//
// The ratio rows at the end give ours / peer (below 1: faster than the peer).
#include "bench/BenchSupport.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/ImagesByName.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace
{
// The sideways case stores this same 6000 x 4000 picture, so once turned upright it must come back
// 4000 wide; BM_Load checks for that width.
constexpr int photoWidth = 6000, photoHeight = 4000;

juce::File loadersFolder()
{
    return benchsupport::scratchFolder ("tw-bench-fx-loaders");
}

struct LoaderFiles
{
    juce::File jpeg, tiff, sideways;
};

// Made on the first call and kept until the program ends. All three files hold one photograph, so
// the cases differ in format and orientation but not in content.
const LoaderFiles& loaderFiles()
{
    static const LoaderFiles files = []
    {
        LoaderFiles made { loadersFolder().getChildFile ("photo.jpg"), loadersFolder().getChildFile ("photo.tif"),
                           loadersFolder().getChildFile ("sideways.jpg") };
        auto photo = benchsupport::grainyPhotograph (photoWidth, photoHeight);
        // juce::FileOutputStream appends to a file that already exists, so leftovers of an earlier
        // run have to go before the two JPEGs are written.
        for (const auto& f : { made.jpeg, made.sideways })
            f.deleteFile();
        {
            // The inner scope closes the stream, which flushes its buffer, before anything reads
            // the file.
            juce::FileOutputStream out (made.jpeg);
            tw::JPEGImageFormat().writeImageToStream (photo, out);
        }
        // The marker properties are set only after photo.jpg is written, so the plain decode case
        // carries no orientation block and just sideways.jpg asks for a turn.
        auto* props = photo.getProperties();
        props->set ("markerCount", 1);
        props->set ("Marker0", 0xe1);
        props->set ("MarkerData0", benchsupport::exifOrientationBlock (6).toBase64Encoding());
        {
            juce::FileOutputStream out (made.sideways);
            tw::JPEGImageFormat().writeImageToStream (photo, out);
        }
        std::unique_ptr<SxImageRgbaBytes> pixels (SxImageRgbaBytes::createFromJuceImage (photo));
        ImageFileWriters::writeTiff (made.tiff, *pixels, 72.0, 72.0);
        return made;
    }();
    return files;
}

const benchsupport::PeerTimes& loaderPeerTimes()
{
    // Building the argument list calls loaderFiles(), so the files exist before the script starts.
    static const benchsupport::PeerTimes times = benchsupport::runPeer (
        { juce::String (TW_BENCH_PEERS) + "/loaders_peers.sh", loaderFiles().jpeg.getFullPathName(),
          loaderFiles().tiff.getFullPathName(), loaderFiles().sideways.getFullPathName(), "3" });
    return times;
}

std::map<juce::String, double>& ourBestTimes()
{
    static std::map<juce::String, double> t;
    return t;
}

// The best time is kept per name in a map that outlives the benchmark state, because BM_Ratio
// reads it later. best_ms covers the load alone; the library's own time for the row also takes in
// the bookkeeping and the freeing of the picture.
void BM_Load (benchmark::State& state, juce::String name, juce::File file, int expectedWidth)
{
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        auto image = loadRgbaImageByName (file.getFullPathName());
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        if (image == nullptr || image->width != expectedWidth)
            state.SkipWithError ("load failed");
        auto& best = ourBestTimes()[name];
        // operator[] creates a missing entry as 0.0, which here means that no time is stored yet.
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        benchmark::DoNotOptimize (image.get());
    }
    state.counters["best_ms"] = ourBestTimes()[name];
}

void BM_Peer (benchmark::State& state, juce::String peer)
{
    benchsupport::replayPeer (state, loaderPeerTimes(), peer);
}

void BM_Ratio (benchmark::State& state, juce::String ours, juce::String peer)
{
    // Nothing is timed here, but the library expects the state loop to be run through before a
    // counter is reported.
    for (auto _ : state)
    {
    }
    const double theirs = benchsupport::bestPeerTime (loaderPeerTimes(), peer);
    if (theirs <= 0.0)
    {
        state.SkipWithError ("no peer time");
        return;
    }
    state.counters["ours_over_peer"] = ourBestTimes()[ours] / theirs;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    const auto& files = loaderFiles();
    // Runs the peers now, before any of our rows, so that the two sides never compete for the
    // machine.
    loaderPeerTimes();
    struct Case
    {
        const char* ours;
        const char* peer;
        juce::File file;
        int width;
    };
    // The peer strings are the keys looked up in loaderPeerTimes(), so they must match the names
    // under which the script's times are stored.
    const Case cases[] = {
        { "decode_jpeg_24MP", "vips_jpeg", files.jpeg, photoWidth },
        { "decode_tiff_24MP", "vips_tiff", files.tiff, photoWidth },
        { "upright_jpeg_orientation6_24MP", "magick_auto_orient", files.sideways, photoHeight },
    };
    for (const auto& c : cases)
    {
        benchmark::RegisterBenchmark ((juce::String ("ours/") + c.ours).toRawUTF8(), BM_Load, juce::String (c.ours),
                                      c.file, c.width)
            ->Unit (benchmark::kMillisecond)
            ->Iterations (3);
        benchmark::RegisterBenchmark ((juce::String ("peer/") + c.peer).toRawUTF8(), BM_Peer, juce::String (c.peer))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    // Benchmarks run in the order they are registered. The ratios get a loop of their own after
    // the timed rows, since they need the times those rows leave behind.
    for (const auto& c : cases)
        benchmark::RegisterBenchmark ((juce::String ("ratios/") + c.ours).toRawUTF8(), BM_Ratio, juce::String (c.ours),
                                      juce::String (c.peer))
            ->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    // Only now can the folder go: BM_Load reads its files on every iteration.
    loadersFolder().deleteRecursively();
    return 0;
}
