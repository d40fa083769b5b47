// Palette mapping and the gradient map on a 24-megapixel photograph, each beside its peer on the
// same bytes in the same run:
//   mapToPalette (one thread), mapToPaletteThreaded (two workers), 16 colours
//        libimagequant remapping the same 16 colours without dithering (liq_write_remapped_image,
//        one OpenMP thread), the palette given to it as fixed colours
//   gradientMap, five stops                  OpenCV applyColorMap with a user table, one thread
//        (bench/peers/opencv_colormap.py, its CPU time; the BGR copy it maps is made untimed), and
//        the two steps it stands for done directly (cvtColor to grey, then LUT through the table)
// Ours and libimagequant are timed in this process: the one-thread forms as thread CPU time, the
// threaded form as wall time (its two workers are the point of it), with its process CPU time
// beside. Rows "ratios/..." give ours / peer (below 1: faster).
//
//   build/bench/bench_fx_palette
#include "bench/BenchSupport.h"
#include "fxlib/FxPalettes.h"
#include "fxlib/FxTints.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <libimagequant.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int width = 6000, height = 4000;

double cpuMs (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double wallMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

const SxImageRgbaBytes& picture()
{
    static const std::unique_ptr<SxImageRgbaBytes> image =
        benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
    return *image;
}

// Sixteen colours spread over the photograph's range: dark to light browns, greys and a few
// stronger hues, all opaque.
const std::vector<juce::uint32>& palette16()
{
    static const std::vector<juce::uint32> colours = []
    {
        std::vector<juce::uint32> p;
        const int rgb[16][3] = { { 10, 8, 6 },      { 40, 28, 20 },    { 70, 50, 35 },    { 100, 75, 55 },
                                 { 130, 100, 75 },  { 160, 130, 100 }, { 190, 165, 135 }, { 225, 210, 190 },
                                 { 250, 248, 240 }, { 120, 120, 125 }, { 60, 65, 70 },    { 180, 60, 40 },
                                 { 200, 160, 60 },  { 60, 110, 70 },   { 70, 90, 150 },   { 150, 90, 130 } };
        for (const auto& c : rgb)
            p.push_back (sxpixel::makeWord (255, c[0], c[1], c[2]));
        return p;
    }();
    return colours;
}

const std::vector<juce::uint32> stops { sxpixel::makeWord (255, 20, 10, 60), sxpixel::makeWord (255, 120, 20, 80),
                                        sxpixel::makeWord (255, 220, 90, 40), sxpixel::makeWord (255, 250, 200, 80),
                                        sxpixel::makeWord (255, 255, 255, 230) };

std::map<juce::String, double>& best()
{
    static std::map<juce::String, double> t;
    return t;
}

std::map<juce::String, double>& peerBest()
{
    static std::map<juce::String, double> times = []
    {
        const auto raw = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw_fx_palette.raw");
        raw.replaceWithData (picture().pixels, (size_t) width * height * 4);
        auto t =
            benchsupport::runPeerBest ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_colormap.py",
                                         raw.getFullPathName(), juce::String (width), juce::String (height), "5" });
        raw.deleteFile();
        return t;
    }();
    return times;
}

void record (benchmark::State& state, const juce::String& name, double ms)
{
    auto& b = best()[name];
    b = b == 0.0 ? ms : std::min (b, ms);
    state.SetIterationTime (ms / 1000.0);
    state.counters["best_ms"] = b;
}

void BM_MapToPalette (benchmark::State& state)
{
    SxImageRgbaBytes image (width, height);
    for (auto _ : state)
    {
        state.PauseTiming();
        image.copyFrom (picture());
        auto colours = palette16();
        state.ResumeTiming();
        const double t0 = cpuMs (CLOCK_THREAD_CPUTIME_ID);
        mapToPalette (image, colours, false);
        record (state, "mapToPalette", cpuMs (CLOCK_THREAD_CPUTIME_ID) - t0);
        benchmark::DoNotOptimize (image.pixels);
    }
}

void BM_MapToPaletteThreaded (benchmark::State& state)
{
    SxImageRgbaBytes image (width, height);
    {
        // Warm-up outside the timing: the two workers start on the first call.
        image.copyFrom (picture());
        auto colours = palette16();
        mapToPaletteThreaded (image, colours, false);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        image.copyFrom (picture());
        auto colours = palette16();
        state.ResumeTiming();
        const double t0 = wallMs(), c0 = cpuMs (CLOCK_PROCESS_CPUTIME_ID);
        mapToPaletteThreaded (image, colours, false);
        const double cpu = cpuMs (CLOCK_PROCESS_CPUTIME_ID) - c0;
        record (state, "mapToPaletteThreaded", wallMs() - t0);
        state.counters["process_cpu_ms"] = cpu;
        benchmark::DoNotOptimize (image.pixels);
    }
}

void BM_LibimagequantRemap (benchmark::State& state)
{
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors (attr, 16);
    liq_histogram* histogram = liq_histogram_create (attr);
    for (auto c : palette16())
        liq_histogram_add_fixed_color (histogram,
                                       liq_color { (unsigned char) sxpixel::byteOf (c, 1),
                                                   (unsigned char) sxpixel::byteOf (c, 2),
                                                   (unsigned char) sxpixel::byteOf (c, 3), 255 },
                                       0.45455);
    // The histogram needs some pixels; with as many fixed colours as the palette may hold, the
    // result's palette is exactly the fixed colours.
    std::vector<juce::uint32> sample (64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const juce::uint32 w = picture().getPixel (x * (width / 64), y * (height / 64));
            sample[(size_t) (y * 64 + x)] = (w >> 8) | (w << 24);
        }
    liq_image* sampleImage = liq_image_create_rgba (attr, sample.data(), 64, 64, 0.45455);
    liq_histogram_add_image (histogram, attr, sampleImage);
    liq_image_destroy (sampleImage);
    liq_result* result = nullptr;
    if (liq_histogram_quantize (histogram, attr, &result) != LIQ_OK)
    {
        state.SkipWithError ("libimagequant refused the fixed palette");
        liq_histogram_destroy (histogram);
        liq_attr_destroy (attr);
        return;
    }
    liq_set_dithering_level (result, 0.0f);
    // libimagequant reads red, green, blue, alpha.
    std::vector<juce::uint32> rgba ((size_t) width * height);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (picture().pixels[i] >> 8) | (picture().pixels[i] << 24);
    std::vector<unsigned char> indices (rgba.size());
    for (auto _ : state)
    {
        const double t0 = cpuMs (CLOCK_PROCESS_CPUTIME_ID);
        liq_image* image = liq_image_create_rgba (attr, rgba.data(), width, height, 0.45455);
        liq_write_remapped_image (result, image, indices.data(), indices.size());
        liq_image_destroy (image);
        record (state, "libimagequant_remap", cpuMs (CLOCK_PROCESS_CPUTIME_ID) - t0);
        benchmark::DoNotOptimize (indices.data());
    }
    state.counters["palette_size"] = (double) liq_get_palette (result)->count;
    liq_result_destroy (result);
    liq_histogram_destroy (histogram);
    liq_attr_destroy (attr);
}

void BM_GradientMap (benchmark::State& state)
{
    SxImageRgbaBytes image (width, height);
    for (auto _ : state)
    {
        state.PauseTiming();
        image.copyFrom (picture());
        state.ResumeTiming();
        const double t0 = cpuMs (CLOCK_THREAD_CPUTIME_ID);
        gradientMap (stops, image);
        record (state, "gradientMap", cpuMs (CLOCK_THREAD_CPUTIME_ID) - t0);
        benchmark::DoNotOptimize (image.pixels);
    }
}

void BM_Peer (benchmark::State& state, juce::String name)
{
    const double ms = peerBest().count (name) != 0 ? peerBest()[name] : 0.0;
    if (ms <= 0.0)
    {
        state.SkipWithError ("peer unavailable (python3-opencv missing?)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime (ms / 1000.0);
    state.counters["best_ms"] = ms;
}

void BM_Ratio (benchmark::State& state, juce::String ours, juce::String peer)
{
    for (auto _ : state)
    {
    }
    const double p = best().count (peer) != 0 ? best()[peer] : (peerBest().count (peer) != 0 ? peerBest()[peer] : 0.0);
    if (p <= 0.0 || best().count (ours) == 0)
    {
        state.SkipWithError ("no time to compare");
        return;
    }
    state.counters["ours_over_peer"] = best()[ours] / p;
}
} // namespace

int main (int argc, char** argv)
{
    // libimagequant's OpenMP loops on one thread, as the comparison says.
    setenv ("OMP_NUM_THREADS", "1", 1);
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    picture();
    peerBest(); // the peer runs first, alone

    benchmark::RegisterBenchmark ("mapToPalette/16", BM_MapToPalette)
        ->UseManualTime()
        ->Iterations (3)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("mapToPaletteThreaded/16", BM_MapToPaletteThreaded)
        ->UseManualTime()
        ->Iterations (3)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("libimagequant_remap/16", BM_LibimagequantRemap)
        ->UseManualTime()
        ->Iterations (3)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("gradientMap/5stops", BM_GradientMap)
        ->UseManualTime()
        ->Iterations (5)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("opencv_applyColorMap", BM_Peer, juce::String ("opencv_applycolormap"))
        ->UseManualTime()
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("ratios/mapToPalette_vs_libimagequant", BM_Ratio, juce::String ("mapToPalette"),
                                  juce::String ("libimagequant_remap"))
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/mapToPaletteThreaded_vs_libimagequant", BM_Ratio,
                                  juce::String ("mapToPaletteThreaded"), juce::String ("libimagequant_remap"))
        ->Iterations (1);
    benchmark::RegisterBenchmark ("opencv_grey_then_LUT", BM_Peer, juce::String ("opencv_grey_lut"))
        ->UseManualTime()
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("ratios/gradientMap_vs_grey_then_LUT", BM_Ratio, juce::String ("gradientMap"),
                                  juce::String ("opencv_grey_lut"))
        ->Iterations (1);
    benchmark::RegisterBenchmark ("ratios/gradientMap_vs_applyColorMap", BM_Ratio, juce::String ("gradientMap"),
                                  juce::String ("opencv_applycolormap"))
        ->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
