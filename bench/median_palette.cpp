// Median filter and palette quantizer on a 12-megapixel image, each beside its peer measured in
// the same run: OpenCV's medianBlur on the same four channels (run once through /usr/bin/python3,
// one thread, best of three; reported with manual time) and libimagequant called directly with
// the quantizer's settings on the same pixels already in the library's byte order.
#include "bench/BenchSupport.h"
#include "effects/MedianFilter.h"
#include "effects/PaletteQuantizer.h"
#include "imagecore/SxImage.h"

#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 4000, kHeight = 3000;
const int kRadii[] = { 7, 15, 25, 41 };

// Runs the OpenCV peer once: name -> milliseconds.
const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        juce::StringArray args { "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_median.py", "3" };
        for (int r : kRadii)
            args.add (juce::String (r));
        return benchsupport::runPeer (args);
    }();
    return times;
}

void BM_MedianRgba (benchmark::State& state)
{
    const auto& src = benchsupport::peerPicture();
    SxImageRgbaBytes dst (kWidth, kHeight);
    double best = 1e30;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        medianFilterRgba (src, dst, (int) state.range (0));
        benchmark::DoNotOptimize (dst.pixels);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        best = std::min (best, seconds * 1000.0);
        state.SetIterationTime (seconds);
    }
    // The peer reports its best of three runs; so does this.
    state.counters["best_ms"] = best;
    const double peer = benchsupport::bestPeerTime (peerTimes(), "opencv_median_r" + juce::String (state.range (0)));
    if (peer > 0.0)
        state.counters["ratio_to_opencv"] = best / peer;
}

void BM_MedianThreaded (benchmark::State& state)
{
    SxImageRgbaBytes img (kWidth, kHeight);
    for (auto _ : state)
    {
        state.PauseTiming();
        img.copyFrom (benchsupport::peerPicture());
        state.ResumeTiming();
        medianFilterThreaded (img, (int) state.range (0));
    }
}

void BM_OpenCvMedianBlur (benchmark::State& state)
{
    benchsupport::replayPeer (state, peerTimes(), "opencv_median_r" + juce::String (state.range (0)));
}

constexpr int kColours = 8;

// The looks' call: palette learnt from the photograph, the working copy remapped in place.
void BM_QuantizeColors (benchmark::State& state)
{
    const auto& photo = benchsupport::peerPicture();
    SxImageRgbaBytes img (kWidth, kHeight);
    std::vector<uint32_t> palette;
    for (auto _ : state)
    {
        state.PauseTiming();
        img.copyFrom (photo);
        state.ResumeTiming();
        if (! quantizeColors (palette, &img, kColours, false, const_cast<SxImageRgbaBytes*> (&photo)))
            state.SkipWithError ("quantizeColors failed");
    }
}

// The same work done by hand: the 250 x 250 analysis copy and the image are handed over already in
// the library's byte order, and the result stays as palette indices.
struct DirectCall
{
    SxImageRgbaBytes analysis { 250, 250 };
    SxImageRgbaBytes rgba { kWidth, kHeight };
    std::vector<uint8_t> indices = std::vector<uint8_t> ((size_t) kWidth * kHeight);

    DirectCall()
    {
        const auto& photo = benchsupport::peerPicture();
        analysis.resampleFrom (photo, photo.getClipBox(), analysis.getClipBox(), 1);
        rgba.copyFrom (photo);
        for (auto* im : { &analysis, &rgba })
            for (size_t i = 0; i < (size_t) im->width * im->height; ++i)
                im->pixels[i] = (im->pixels[i] >> 8) | (im->pixels[i] << 24);
    }

    bool run()
    {
        liq_attr* attr = liq_attr_create();
        liq_set_max_colors (attr, kColours);
        liq_set_speed (attr, 6);
        liq_set_quality (attr, 0, 100);
        liq_set_min_opacity (attr, 255);
        liq_set_last_index_transparent (attr, 0);
        liq_histogram* histogram = liq_histogram_create (attr);
        liq_image* small = liq_image_create_rgba (attr, analysis.pixels, 250, 250, 0.45455);
        liq_histogram_add_image (histogram, attr, small);
        liq_image_destroy (small);
        liq_result* result = nullptr;
        const bool ok = liq_histogram_quantize (histogram, attr, &result) == LIQ_OK;
        if (ok)
        {
            liq_set_dithering_level (result, 0.0f);
            liq_image* full = liq_image_create_rgba (attr, rgba.pixels, kWidth, kHeight, 0.45455);
            liq_write_remapped_image (result, full, indices.data(), indices.size());
            benchmark::DoNotOptimize (liq_get_palette (result));
            liq_image_destroy (full);
            liq_result_destroy (result);
        }
        liq_histogram_destroy (histogram);
        liq_attr_destroy (attr);
        return ok;
    }
};

void BM_LibimagequantDirect (benchmark::State& state)
{
    DirectCall direct;
    for (auto _ : state)
        if (! direct.run())
            state.SkipWithError ("quantize failed");
}

// Both calls alternated in every iteration, so that the load of the machine falls on both alike;
// reports the best time of each and their ratio.
void BM_QuantizerBesideDirect (benchmark::State& state)
{
    const auto& photo = benchsupport::peerPicture();
    SxImageRgbaBytes img (kWidth, kHeight);
    std::vector<uint32_t> palette;
    DirectCall direct;
    double bestOurs = 1e30, bestDirect = 1e30;
    bool directFirst = false;
    for (auto _ : state)
    {
        img.copyFrom (photo);
        auto timeDirect = [&]
        {
            const auto t0 = std::chrono::steady_clock::now();
            direct.run();
            bestDirect = std::min (
                bestDirect, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count());
        };
        if (directFirst)
            timeDirect();
        const auto t0 = std::chrono::steady_clock::now();
        quantizeColors (palette, &img, kColours, false, const_cast<SxImageRgbaBytes*> (&photo));
        const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        if (! directFirst)
            timeDirect();
        directFirst = ! directFirst;
        bestOurs = std::min (bestOurs, ours * 1000.0);
        state.SetIterationTime (ours);
    }
    state.counters["best_quantizeColors_ms"] = bestOurs;
    state.counters["best_direct_ms"] = bestDirect;
    state.counters["ratio"] = bestOurs / bestDirect;
}

void registerAll()
{
    for (int r : kRadii)
    {
        benchmark::RegisterBenchmark ("median_rgba_single_thread", BM_MedianRgba)
            ->Arg (r)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (3);
        benchmark::RegisterBenchmark ("opencv_medianBlur", BM_OpenCvMedianBlur)
            ->Arg (r)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    benchmark::RegisterBenchmark ("median_rgba_two_threads", BM_MedianThreaded)
        ->Arg (7)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    benchmark::RegisterBenchmark ("quantizeColors", BM_QuantizeColors)->Unit (benchmark::kMillisecond)->Iterations (5);
    benchmark::RegisterBenchmark ("libimagequant_direct", BM_LibimagequantDirect)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (5);
    benchmark::RegisterBenchmark ("quantizeColors_beside_direct", BM_QuantizerBesideDirect)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (10);
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
