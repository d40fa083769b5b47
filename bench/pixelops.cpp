// Box blur, fast unsharp mask and area-average resampling on a 12-megapixel RGBA image, each
// beside its OpenCV peer measured in the same run (bench/peers/opencv_pixelops.py, run once
// through /usr/bin/python3 with one OpenCV thread on byte-for-byte the same picture).
//
//   build-x/bench/bench_pixelops
//
// The peer rows carry the peer's best time as manual time; the ratio rows at the end compare.
#include "bench/BenchSupport.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/UnsharpMask.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>

namespace
{
// The flat loop in BM_Composite writes width * height = 12,000,000 pixels into a clone of
// peerPicture(), so these must agree with that picture's size.
constexpr int width = 4000, height = 3000;

// Runs the OpenCV peer once: name -> milliseconds.
const benchsupport::PeerTimes& peerTimes()
{
    // The function-local static starts the script on the first call and hands later calls the
    // stored times. The ratio rows ask for it too, so a run filtered down to our own benchmarks
    // still launches the peer once.
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_pixelops.py", "5" });
    return times;
}

// Best milliseconds by key. It outlives the single benchmark calls because main reads it only
// after they have all finished.
std::map<juce::String, double>& ourTimes()
{
    static std::map<juce::String, double> t;
    return t;
}

// Takes seconds but stores milliseconds, keeping the minimum per key over all iterations and
// repeated calls: 0.0125 s, then 0.0118 s, then 0.0130 s leaves 11.8. The counter is overwritten
// each time, so the row ends up showing the best so far.
void note (benchmark::State& state, const juce::String& key, double seconds)
{
    auto& t = ourTimes();
    const double ms = seconds * 1000.0;
    t[key] = t.count (key) ? std::min (t[key], ms) : ms;
    state.counters["best_ms"] = t[key];
}

void BM_BoxBlur (benchmark::State& state)
{
    const float radius = (float) state.range (0);
    // Allocated ahead of the loop, so the allocation is not part of the measured time.
    SxImageRgbaBytes out (width, height);
    const auto& in = benchsupport::peerPicture();
    for (auto _ : state)
    {
        // This clock brackets the blur closely for best_ms, while the library's own time for the
        // row also includes the bookkeeping in note().
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        in.boxBlur (out, radius);
        note (state, "blur_r" + juce::String (state.range (0)),
              (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0);
        benchmark::DoNotOptimize (out.pixels);
    }
}

void BM_UnsharpFast (benchmark::State& state)
{
    SxImageRgbaBytes out (width, height);
    const auto& in = benchsupport::peerPicture();
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        // Benchmark arguments are integers, so the amount travels in hundredths: 65 becomes 0.65.
        UnsharpMask::applyFast (out, in, (double) state.range (0), state.range (1) / 100.0);
        // Amount 80 gives the bare key "unsharp_fast_r80", which a ratio row looks up. Amount 65
        // gives "unsharp_fast_r80_a65", so its times cannot lower the best of the other.
        note (state,
              "unsharp_fast_r" + juce::String (state.range (0)) +
                  (state.range (1) == 80 ? "" : "_a" + juce::String (state.range (1))),
              (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0);
        benchmark::DoNotOptimize (out.pixels);
    }
}

void BM_Unsharp (benchmark::State& state)
{
    SxImageRgbaBytes out (width, height);
    const auto& in = benchsupport::peerPicture();
    for (auto _ : state)
    {
        UnsharpMask::apply (out, in, (double) state.range (0), 0.8);
        benchmark::DoNotOptimize (out.pixels);
    }
}

void BM_BilinearResample (benchmark::State& state)
{
    // From 4000 x 3000 this shrinks by about 3.07 in both directions; BM_AreaResample uses the
    // same size and differs in the last argument.
    SxImageRgbaBytes out (1301, 975);
    const auto& in = benchsupport::peerPicture();
    for (auto _ : state)
    {
        out.resampleFrom (in, in.getClipBox(), out.getClipBox(), 1);
        benchmark::DoNotOptimize (out.pixels);
    }
}

// Compositing a half-transparent texture through a mask of soft edges, as the looks do.
void BM_Composite (benchmark::State& state)
{
    // The function is entered again for each argument, so the two inputs are built once, kept in
    // statics and held until the process ends.
    static SxImageRgbaBytes* texture = nullptr;
    static SxImageAlphaByte* mask = nullptr;
    if (texture == nullptr)
    {
        texture = benchsupport::peerPicture().clone();
        mask = new SxImageAlphaByte (width, height);
        for (int i = 0; i < width * height; ++i)
        {
            // Only the low byte, the alpha, is replaced: pixel 7 gets 259 & 255 = 3. The largest
            // product, 11,999,999 * 37 = 443,999,963, still fits an int. The mask rises by one
            // every 7 pixels and wraps after 1792.
            texture->pixels[i] = (texture->pixels[i] & 0xffffff00u) | (juce::uint32) ((i * 37) & 255);
            mask->pixels[i] = (juce::uint8) ((i / 7) & 255);
        }
    }
    // A fresh clone per run, made outside the loop. Iterations composite onto the result of the
    // one before.
    std::unique_ptr<SxImageRgbaBytes> out (benchsupport::peerPicture().clone());
    for (auto _ : state)
    {
        if (state.range (0) == 0)
            out->compositeOver (*texture, nullptr);
        else
            out->compositeOverThroughMask (*texture, *mask, nullptr);
        benchmark::DoNotOptimize (out->pixels);
    }
}

void BM_AreaResample (benchmark::State& state)
{
    SxImageRgbaBytes out (1301, 975);
    const auto& in = benchsupport::peerPicture();
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        out.resampleFrom (in, in.getClipBox(), out.getClipBox(), 3);
        note (state, "resize_area", (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0);
        benchmark::DoNotOptimize (out.pixels);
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
    // Registering ours and the peer's row in the same pass puts them next to each other in the
    // output.
    for (int r : { 10, 80, 140 })
    {
        benchmark::RegisterBenchmark ("boxBlur", BM_BoxBlur)->Arg (r)->Unit (benchmark::kMillisecond)->Iterations (5);
        benchmark::RegisterBenchmark ("opencv_blur", BM_Peer, "opencv_blur_r" + juce::String (r))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    benchmark::RegisterBenchmark ("UnsharpMask::applyFast", BM_UnsharpFast)
        ->Args ({ 80, 80 })
        ->Args ({ 80, 65 })
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchmark::RegisterBenchmark ("UnsharpMask::apply", BM_Unsharp)
        ->Arg (4)
        ->Arg (80)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (2);
    benchmark::RegisterBenchmark ("compositeOver_or_ThroughMask", BM_Composite)
        ->Arg (0)
        ->Arg (1)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    benchmark::RegisterBenchmark ("resampleFrom_bilinear_1301x975", BM_BilinearResample)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchmark::RegisterBenchmark ("resampleFrom_area_1301x975", BM_AreaResample)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchmark::RegisterBenchmark ("opencv_resize_INTER_AREA", BM_Peer, juce::String ("opencv_resize_area_1301x975"))
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    // Ratios of our best time to the peer's best time.
    const auto& ours = ourTimes();
    // Prints nothing when our benchmark was filtered out or the peer has no positive time, which
    // also guards at() and the division. For example, 30 ms against 20 ms prints 1.50x. The aim is
    // only printed; missing it does not change the exit code.
    auto ratio = [&] (const char* what, const juce::String& mine, const juce::String& theirs, double aim)
    {
        const double peer = benchsupport::bestPeerTime (peerTimes(), theirs);
        if (ours.count (mine) == 0 || peer <= 0.0)
            return;
        const double r = ours.at (mine) / peer;
        std::printf ("%-40s %8.2f ms / %8.2f ms = %5.2fx (aim <= %.1fx)\n", what, ours.at (mine), peer, r, aim);
    };
    // A radius r covers 2r + 1 pixels, so 10 pairs with 21x21. Keys must match those built in
    // note()'s callers and in the peer registrations exactly, or the row silently disappears.
    ratio ("boxBlur r10 vs cv2.blur 21x21", "blur_r10", "opencv_blur_r10", 1.5);
    ratio ("boxBlur r80 vs cv2.blur 161x161", "blur_r80", "opencv_blur_r80", 1.5);
    ratio ("boxBlur r140 vs cv2.blur 281x281", "blur_r140", "opencv_blur_r140", 1.5);
    ratio ("applyFast r80 vs cv2.blur 161x161", "unsharp_fast_r80", "opencv_blur_r80", 3.0);
    ratio ("area resample vs cv2.resize INTER_AREA", "resize_area", "opencv_resize_area_1301x975", 2.0);
    return 0;
}
