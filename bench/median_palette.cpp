// Median filter and palette quantizer, each beside its peer measured in the same run: OpenCV's
// medianBlur on the same four channels of the 12-megapixel picture and of its 1301 x 975 corner
// (the working image's size; run once through /usr/bin/python3, one thread, best CPU time of
// several runs, reported as manual time; ours likewise, as the CPU time of the whole process, so
// that the helper threads the filter shares its work with on large pictures are counted), and
// libimagequant called directly with the quantizer's settings on the same pixels already in the
// library's byte order. A photograph quantised as the Pop look does shows the few-values path
// beside the histogram filter it replaces there.
#include "bench/BenchSupport.h"
#include "imagecore/pixels/MedianFilter.h"
#include "effects/PaletteQuantizer.h"
#include "imagecore/pixels/SxImage.h"

#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kSmallWidth = 1301, kSmallHeight = 975;
const int kRadii[] = { 0, 1, 2, 3, 5, 7, 15, 25, 41 };

// CPU time of every thread of the process: the filter hands stripes or bands to helper threads.
double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// The best process CPU and wall times of a benchmark's iterations; each iteration reports its CPU
// time as the manual time.
struct BestTimes
{
    double cpuMs = 1e30, wallMs = 1e30;

    template <typename Work>
    void time (benchmark::State& state, Work&& work)
    {
        const auto w0 = std::chrono::steady_clock::now();
        const double t0 = processCpuMs();
        work();
        const double ms = processCpuMs() - t0;
        wallMs = std::min (wallMs,
                           std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - w0).count());
        cpuMs = std::min (cpuMs, ms);
        state.SetIterationTime (ms / 1000.0);
    }
};

// The peer picture, or its top left working-image-sized corner (as the peer cuts it).
const SxImageRgbaBytes& medianSource (bool small)
{
    static const std::unique_ptr<SxImageRgbaBytes> corner = []
    {
        auto c = std::make_unique<SxImageRgbaBytes> (kSmallWidth, kSmallHeight);
        const auto& full = benchsupport::peerPicture();
        for (int y = 0; y < kSmallHeight; ++y)
            std::memcpy (c->pixels + (size_t) y * kSmallWidth, full.pixels + (size_t) y * kWidth,
                         (size_t) kSmallWidth * 4);
        return c;
    }();
    return small ? *corner : benchsupport::peerPicture();
}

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

// range(0): radius; range(1): 1 for the working-image-sized corner. Reports the best CPU time of
// the process (all threads) and the wall time of that run.
void BM_MedianRgba (benchmark::State& state)
{
    const bool small = state.range (1) != 0;
    const auto& src = medianSource (small);
    SxImageRgbaBytes dst (src.width, src.height);
    // Warm-up outside the timing: large pictures start the filter's helper threads.
    medianFilterRgba (src, dst, (int) state.range (0));
    BestTimes best;
    for (auto _ : state)
        best.time (state,
                   [&]
                   {
                       medianFilterRgba (src, dst, (int) state.range (0));
                       benchmark::DoNotOptimize (dst.pixels);
                   });
    // The peer reports its best of several runs; so does this.
    state.counters["best_ms"] = best.cpuMs;
    state.counters["best_wall_ms"] = best.wallMs;
    const juce::String name =
        juce::String (small ? "opencv_median_small_r" : "opencv_median_r") + juce::String (state.range (0));
    const double peer = benchsupport::bestPeerTime (peerTimes(), name);
    if (peer > 0.0)
    {
        state.counters["opencv_ms"] = peer;
        state.counters["ratio_to_opencv"] = best.cpuMs / peer;
    }
}

// A plain copy of the same pixels: what radius 0 may cost at most.
void BM_CopyPixels (benchmark::State& state)
{
    const auto& src = medianSource (state.range (0) != 0);
    SxImageRgbaBytes dst (src.width, src.height);
    double best = 1e30;
    for (auto _ : state)
    {
        const double t0 = processCpuMs();
        std::memcpy (dst.pixels, src.pixels, (size_t) src.width * (size_t) src.height * 4);
        benchmark::DoNotOptimize (dst.pixels);
        const double ms = processCpuMs() - t0;
        best = std::min (best, ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["best_ms"] = best;
}

void BM_MedianThreaded (benchmark::State& state)
{
    SxImageRgbaBytes img (kWidth, kHeight);
    img.copyFrom (benchsupport::peerPicture());
    medianFilterThreaded (img, (int) state.range (0)); // warm-up: the helper thread starts
    for (auto _ : state)
    {
        state.PauseTiming();
        img.copyFrom (benchsupport::peerPicture());
        state.ResumeTiming();
        medianFilterThreaded (img, (int) state.range (0));
    }
}

// The Pop look's picture: the photograph quantised to 7 colours without dither (each channel then
// holds at most 7 values), filtered at the radius of the unattended 12 MP run.
const SxImageRgbaBytes& popPicture()
{
    static const std::unique_ptr<SxImageRgbaBytes> pop = []
    {
        auto p = std::make_unique<SxImageRgbaBytes> (kWidth, kHeight);
        p->copyFrom (benchsupport::peerPicture());
        std::vector<uint32_t> palette;
        quantizeColors (palette, p.get(), 7, false, nullptr);
        return p;
    }();
    return *pop;
}

// The Pop picture as the look hands it to the median: a palette index a pixel, and the colours.
struct PopIndices
{
    std::vector<uint8_t> indices;
    std::vector<uint32_t> colours;
};

const PopIndices& popIndices()
{
    static const PopIndices pop = []
    {
        PopIndices p;
        const auto& picture = popPicture();
        for (size_t i = 0; i < (size_t) kWidth * kHeight; ++i)
        {
            auto at = std::find (p.colours.begin(), p.colours.end(), picture.pixels[i]);
            if (at == p.colours.end())
                at = p.colours.insert (at, picture.pixels[i]);
            p.indices.push_back ((uint8_t) (at - p.colours.begin()));
        }
        return p;
    }();
    return pop;
}

// range(0): 0 the histogram filter called directly (the path the look took before), 1 the image
// form (the direct path up to radius 3, then the few-values path), 2 the few-values path called
// directly at any radius (where it starts to beat the direct path), 3 the image form in place, as
// the look calls it (the few-values path then reads from a copy), 4 the few-values path kept to
// SSE2 (beside 2, which uses AVX2 where the processor has it), 5 the indexed form the look calls
// on its palette indices (its byte counters where the processor has AVX-512), 6 that form kept
// to AVX2; range(1): radius. Best process CPU time and best wall time.
void BM_MedianPop (benchmark::State& state)
{
    const auto& src = popPicture();
    const auto& indexed = popIndices();
    SxImageRgbaBytes dst (src.width, src.height);
    const auto* from = reinterpret_cast<const uint8_t*> (src.pixels);
    auto* to = reinterpret_cast<uint8_t*> (dst.pixels);
    const int step = src.width * 4, r = (int) state.range (1);
    BestTimes best;
    const int path = (int) state.range (0);
    medianinternal::limitInstructionSets (path == 4 ? 0 : path == 6 ? 1 : 2);
    for (auto _ : state)
    {
        if (state.range (0) == 3)
            dst.copyFrom (src);
        best.time (
            state,
            [&]
            {
                if (state.range (0) == 3)
                    medianFilterRgba (dst, dst, r);
                else if (state.range (0) == 0)
                    medianFilterInStripes (from, to, src.width, src.height, step, step, r, 4, kMedianStripeBudget);
                else if (state.range (0) == 1)
                    medianFilterRgba (src, dst, r);
                else if (path >= 5)
                {
                    if (! medianFilterIndexed (indexed.indices.data(), src.width, indexed.colours.data(),
                                               (int) indexed.colours.size(), to, src.width, src.height, step, r))
                        state.SkipWithError ("the indexed form refused the Pop picture");
                }
                else if (! medianFilterFewValues (from, to, src.width, src.height, step, step, r, 4)) // paths 2 and 4
                    state.SkipWithError ("the Pop picture holds more values than the few-values path takes");
                benchmark::DoNotOptimize (dst.pixels);
            });
    }
    medianinternal::limitInstructionSets (2);
    state.counters["best_ms"] = best.cpuMs;
    state.counters["best_wall_ms"] = best.wallMs;
}

// What the few-values check costs a photograph, which the image forms hand on to the other paths:
// range(0) 1 for the working-image-sized corner. Best process CPU and wall time, in microseconds.
void BM_FewValuesRefusal (benchmark::State& state)
{
    const auto& src = medianSource (state.range (0) != 0);
    SxImageRgbaBytes dst (src.width, src.height);
    BestTimes best;
    for (auto _ : state)
        best.time (state,
                   [&]
                   {
                       if (medianFilterFewValues (reinterpret_cast<const uint8_t*> (src.pixels),
                                                  reinterpret_cast<uint8_t*> (dst.pixels), src.width, src.height,
                                                  src.width * 4, src.width * 4, 12, 4))
                           state.SkipWithError ("the photograph was taken for a posterised picture");
                   });
    state.counters["best_us"] = best.cpuMs * 1000.0;
    state.counters["best_wall_us"] = best.wallMs * 1000.0;
}

void BM_OpenCvMedianBlur (benchmark::State& state)
{
    benchsupport::replayPeer (state, peerTimes(),
                              juce::String (state.range (1) != 0 ? "opencv_median_small_r" : "opencv_median_r") +
                                  juce::String (state.range (0)));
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
// the library's byte order, and the result stays as palette indices (with the palette's colours
// kept as pixel words without alpha, to compare with the quantizer's pixels afterwards).
struct DirectCall
{
    SxImageRgbaBytes analysis { 250, 250 };
    SxImageRgbaBytes rgba { kWidth, kHeight };
    std::vector<uint8_t> indices = std::vector<uint8_t> ((size_t) kWidth * kHeight);
    std::vector<uint32_t> colours;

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
            const liq_palette* palette = liq_get_palette (result);
            colours.assign (256, 0u);
            for (unsigned i = 0; i < palette->count; ++i)
                colours[i] = ((uint32_t) palette->entries[i].r << 8) | ((uint32_t) palette->entries[i].g << 16) |
                             ((uint32_t) palette->entries[i].b << 24);
            liq_image_destroy (full);
            liq_result_destroy (result);
        }
        liq_histogram_destroy (histogram);
        liq_attr_destroy (attr);
        return ok;
    }

    // How many pixels of the quantizer's remap of photo differ from the last run's: each pixel
    // should keep its alpha and take the red, green and blue of its index's colour.
    size_t differingPixels (const SxImageRgbaBytes& remapped, const SxImageRgbaBytes& photo) const
    {
        if (colours.empty())
            return indices.size();
        size_t differ = 0;
        for (size_t i = 0; i < indices.size(); ++i)
            differ += remapped.pixels[i] != ((photo.pixels[i] & 0xFFu) | colours[indices[i]]) ? 1 : 0;
        return differ;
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
// reports the best time of each and their ratio. A faster remap is only worth its time when it
// gives the library's bytes: every iteration compares the two (outside the timing) and the case
// fails at the first difference.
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
        if (const size_t differ = direct.differingPixels (img, photo); differ != 0)
        {
            const auto message = juce::String ((juce::int64) differ) + " pixels differ from the library's remap";
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }
    state.counters["best_quantizeColors_ms"] = bestOurs;
    state.counters["best_direct_ms"] = bestDirect;
    state.counters["ratio"] = bestOurs / bestDirect;
}

void registerAll()
{
    for (int small : { 1, 0 })
    {
        benchmark::RegisterBenchmark (small ? "copy_1301x975" : "copy_12mp", BM_CopyPixels)
            ->Arg (small)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (small ? 20 : 5);
        for (int r : kRadii)
        {
            benchmark::RegisterBenchmark (small ? "median_rgba_1301x975" : "median_rgba_12mp", BM_MedianRgba)
                ->Args ({ r, small })
                ->Unit (benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations (small ? 9 : 3);
            benchmark::RegisterBenchmark (small ? "opencv_medianBlur_1301x975" : "opencv_medianBlur_12mp",
                                          BM_OpenCvMedianBlur)
                ->Args ({ r, small })
                ->Unit (benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations (1);
        }
    }
    // Radius 12 is the unattended 12 MP run's; 2 to 5 show where the few-values path overtakes the
    // direct path.
    const struct
    {
        const char* name;
        int path;
        std::vector<int> radii;
    } popCases[] = {
        { "median_pop_12mp_histogram", 0, { 12 } },           { "median_pop_12mp_image_form", 1, { 2, 3, 4, 12 } },
        { "median_pop_12mp_few_values", 2, { 2, 3, 4, 12 } }, { "median_pop_12mp_image_form_in_place", 3, { 12 } },
        { "median_pop_12mp_few_values_sse2", 4, { 12 } },     { "median_pop_12mp_indexed", 5, { 4, 12, 30 } },
        { "median_pop_12mp_indexed_avx2", 6, { 4, 12, 30 } }
    };
    for (const auto& c : popCases)
        for (int r : c.radii)
            benchmark::RegisterBenchmark (c.name, BM_MedianPop)
                ->Args ({ c.path, r })
                ->Unit (benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations (5);
    for (int small : { 1, 0 })
        benchmark::RegisterBenchmark (small ? "median_few_values_refuses_photo_1301x975"
                                            : "median_few_values_refuses_photo_12mp",
                                      BM_FewValuesRefusal)
            ->Arg (small)
            ->Unit (benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations (20);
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
    benchsupport::initialize (&argc, argv);
    registerAll();
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
