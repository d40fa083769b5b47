// The blend modes of the effect library on 24-megapixel pictures, one thread, each beside libvips'
// composite2 with the same mode measured in the same run, twice: the vips command
// (bench/peers/vips_blends.sh, with VIPS_CONCURRENCY=1, on byte-for-byte the same two pictures
// written as raw files; its time includes starting the process and writing the result to a file)
// and, when the build found libvips' development files (Debian: libvips-dev), vips_composite2 in
// this process on the same pixels, vips_concurrency_set (1), its result written into memory. The
// vips command comes from Debian's libvips-tools; a missing peer's rows are skipped. Also
// fillFractalNoise in nanoseconds a pixel.
//
//   build/bench/bench_fx_blends
//
// The rows ratios/<mode> at the end give ours / vips for each mode, median over median (below 1:
// faster than vips): ours_over_vips against the command, ours_over_vips_in_process against the
// library call. The command runs once for each repetition, and each repetition of its row shows one
// of those runs, so that its median is the command's median like ours.
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxNoise.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#if TW_BENCH_VIPS_IN_PROCESS
#include <vips/vips.h>
#endif

namespace
{
constexpr int width = 6000, height = 4000;

struct Pictures
{
    std::unique_ptr<SxImageRgbaBytes> base, blend, out;
};

const Pictures& pictures()
{
    static const Pictures p = []
    {
        Pictures made;
        made.base = std::make_unique<SxImageRgbaBytes> (width, height);
        made.blend = std::make_unique<SxImageRgbaBytes> (width, height);
        made.out = std::make_unique<SxImageRgbaBytes> (width, height);
        juce::uint32 state = 12345u;
        for (int i = 0; i < width * height; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const juce::uint32 x = (juce::uint32) (i % width), y = (juce::uint32) (i / width);
            made.base->pixels[i] =
                255u | ((x * 255u / width) << 8) | ((y * 255u / height) << 16) | ((state >> 24) << 24);
            made.blend->pixels[i] = (128u + ((state >> 8) & 127u)) | (((state >> 13) & 255u) << 8) |
                                    ((((x + y) * 255u) / (width + height)) << 16) | (((state >> 3) & 255u) << 24);
        }
        return made;
    }();
    return p;
}

// The picture's bytes in the order R, G, B, A, as the peers read them.
std::vector<juce::uint8> rawBytes (const SxImageRgbaBytes& image)
{
    std::vector<juce::uint8> out ((size_t) image.width * (size_t) image.height * 4);
    for (size_t i = 0; i < (size_t) image.width * (size_t) image.height; ++i)
    {
        const juce::uint32 p = image.pixels[i];
        out[i * 4] = (juce::uint8) (p >> 8);
        out[i * 4 + 1] = (juce::uint8) (p >> 16);
        out[i * 4 + 2] = (juce::uint8) (p >> 24);
        out[i * 4 + 3] = (juce::uint8) p;
    }
    return out;
}

// The pictures as raw R, G, B, A files for the command peer.
juce::File writeRaw (const SxImageRgbaBytes& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    const auto bytes = rawBytes (image);
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        benchsupport::PeerTimes t;
        const auto base = writeRaw (*pictures().base, "tw_fx_blends_base.raw");
        const auto blend = writeRaw (*pictures().blend, "tw_fx_blends_blend.raw");
        t = benchsupport::runPeer (juce::StringArray {
            juce::String (TW_BENCH_PEERS) + "/vips_blends.sh", base.getFullPathName(), blend.getFullPathName(),
            juce::String (width), juce::String (height), juce::String (benchsupport::repetitions()) });
        base.deleteFile();
        blend.deleteFile();
        return t;
    }();
    return times;
}

// Every repetition's time of each of our cases, and of the in-process vips calls.
std::map<juce::String, std::vector<double>>& ourTimes()
{
    static std::map<juce::String, std::vector<double>> t;
    return t;
}

std::map<juce::String, std::vector<double>>& inProcessTimes()
{
    static std::map<juce::String, std::vector<double>> t;
    return t;
}

void BM_Blend (benchmark::State& state, juce::String mode,
               std::function<void (SxImageRgbaBytes&, const SxImageRgbaBytes&, const SxImageRgbaBytes&)> run)
{
    const auto& p = pictures();
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        run (*p.out, *p.base, *p.blend);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        ourTimes()[mode].push_back (ms);
        benchmark::DoNotOptimize (p.out->pixels);
    }
}

void BM_Vips (benchmark::State& state, juce::String mode)
{
    if (peerTimes().find ("vips_" + mode) == peerTimes().end())
    {
        state.SkipWithError ("vips unavailable (apt-get install libvips-tools)");
        return;
    }
    benchsupport::replayPeer (state, peerTimes(), "vips_" + mode);
}

#if TW_BENCH_VIPS_IN_PROCESS
// The two pictures as vips images over their raw bytes, marked sRGB as the command peer marks them.
struct VipsPictures
{
    std::vector<juce::uint8> baseBytes, blendBytes;
    VipsImage* base = nullptr;
    VipsImage* blend = nullptr;
};

VipsImage* srgbImageOver (const std::vector<juce::uint8>& bytes)
{
    VipsImage* raw = vips_image_new_from_memory (bytes.data(), bytes.size(), width, height, 4, VIPS_FORMAT_UCHAR);
    if (raw == nullptr)
        return nullptr;
    VipsImage* srgb = nullptr;
    const int failed = vips_copy (raw, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref (raw);
    return failed != 0 ? nullptr : srgb;
}

const VipsPictures& vipsPictures()
{
    static const VipsPictures p = []
    {
        VipsPictures made;
        made.baseBytes = rawBytes (*pictures().base);
        made.blendBytes = rawBytes (*pictures().blend);
        made.base = srgbImageOver (made.baseBytes);
        made.blend = srgbImageOver (made.blendBytes);
        return made;
    }();
    return p;
}

VipsBlendMode vipsModeOf (const juce::String& mode)
{
    static const std::map<juce::String, VipsBlendMode> modes = {
        { "multiply", VIPS_BLEND_MODE_MULTIPLY },       { "screen", VIPS_BLEND_MODE_SCREEN },
        { "overlay", VIPS_BLEND_MODE_OVERLAY },         { "hard-light", VIPS_BLEND_MODE_HARD_LIGHT },
        { "soft-light", VIPS_BLEND_MODE_SOFT_LIGHT },   { "colour-dodge", VIPS_BLEND_MODE_COLOUR_DODGE },
        { "colour-burn", VIPS_BLEND_MODE_COLOUR_BURN }, { "darken", VIPS_BLEND_MODE_DARKEN },
    };
    return modes.at (mode);
}

// vips_composite2 of the two pictures, its result written into a memory image; false on failure.
bool compositeIntoMemory (VipsBlendMode mode)
{
    const auto& p = vipsPictures();
    VipsImage* out = nullptr;
    if (p.base == nullptr || p.blend == nullptr || vips_composite2 (p.base, p.blend, &out, mode, nullptr) != 0)
        return false;
    VipsImage* memory = vips_image_new_memory();
    const bool written = vips_image_write (out, memory) == 0;
    g_object_unref (out);
    g_object_unref (memory);
    return written;
}
#endif

void BM_VipsInProcess (benchmark::State& state, juce::String mode)
{
#if TW_BENCH_VIPS_IN_PROCESS
    const VipsBlendMode vipsMode = vipsModeOf (mode);
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        if (! compositeIntoMemory (vipsMode))
        {
            state.SkipWithError (vips_error_buffer());
            return;
        }
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        inProcessTimes()[mode].push_back (ms);
    }
#else
    juce::ignoreUnused (mode);
    for (auto _ : state)
    {
    }
    state.SkipWithError ("built without libvips (apt-get install libvips-dev)");
#endif
}

void BM_Ratio (benchmark::State& state, juce::String mode)
{
    for (auto _ : state)
    {
    }
    const double ours = benchsupport::medianOf (ourTimes()[mode]);
    const double command = benchsupport::medianPeerTime (peerTimes(), "vips_" + mode);
    const double inProcess = benchsupport::medianOf (inProcessTimes()[mode]);
    if (ours <= 0.0 || (command <= 0.0 && inProcess <= 0.0))
    {
        state.SkipWithError ("no time of ours or of vips");
        return;
    }
    if (command > 0.0)
        state.counters["ours_over_vips"] = ours / command;
    if (inProcess > 0.0)
        state.counters["ours_over_vips_in_process"] = ours / inProcess;
}

void BM_FillFractalNoise (benchmark::State& state)
{
    SxImageAlphaByte image (4000, 3000);
    double best = 0.0;
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        fillFractalNoise (image, 7, 12.0f, 120.0f, (float) state.range (0), 1.0f);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        benchmark::DoNotOptimize (image.pixels);
    }
    state.counters["best_ns_per_pixel"] = best * 1.0e6 / ((double) image.width * (double) image.height);
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
#if TW_BENCH_VIPS_IN_PROCESS
    if (VIPS_INIT (argv[0]) != 0)
        return 1;
    vips_concurrency_set (1);
    vips_cache_set_max (0); // every run computes its composite afresh
#endif
    pictures();
    using Fn = std::function<void (SxImageRgbaBytes&, const SxImageRgbaBytes&, const SxImageRgbaBytes&)>;
    const std::pair<const char*, Fn> modes[] = {
        { "multiply", [] (auto& d, auto& b, auto& l) { blendMultiply (d, b, l, nullptr); } },
        { "screen", [] (auto& d, auto& b, auto& l) { blendScreen (d, b, l); } },
        { "overlay", [] (auto& d, auto& b, auto& l) { blendOverlay (d, b, l, 1.0f, nullptr); } },
        { "hard-light", [] (auto& d, auto& b, auto& l) { blendHardLight (d, b, l, 1.0f); } },
        { "soft-light", [] (auto& d, auto& b, auto& l) { blendSoftLight (d, b, l, nullptr); } },
        { "colour-dodge", [] (auto& d, auto& b, auto& l) { blendColourDodge (d, b, l); } },
        { "colour-burn", [] (auto& d, auto& b, auto& l) { blendColourBurn (d, b, l, 1.0f); } },
        { "darken", [] (auto& d, auto& b, auto& l) { blendDarken (d, b, l); } },
    };
    for (const auto& [name, fn] : modes)
    {
        benchmark::RegisterBenchmark ((juce::String ("fx/") + name).toRawUTF8(), BM_Blend, juce::String (name), fn)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
        benchmark::RegisterBenchmark ((juce::String ("vips/") + name).toRawUTF8(), BM_Vips, juce::String (name))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
        benchmark::RegisterBenchmark ((juce::String ("vips_in_process/") + name).toRawUTF8(), BM_VipsInProcess,
                                      juce::String (name))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    for (const auto& [name, fn] : modes)
        benchmark::RegisterBenchmark ((juce::String ("ratios/") + name).toRawUTF8(), BM_Ratio, juce::String (name))
            ->Iterations (1)
            ->Repetitions (1);
    benchmark::RegisterBenchmark ("fillFractalNoise_12MP_octaves", BM_FillFractalNoise)
        ->Arg (1)
        ->Arg (4)
        ->Arg (8)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (2);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
