// The blend modes of the effect library on 24-megapixel pictures, one thread, each beside libvips'
// composite2 with the same mode measured in the same run (bench/peers/vips_blends.sh, with
// VIPS_CONCURRENCY=1, on byte-for-byte the same two pictures written as raw files). The vips
// command comes from Debian's libvips-tools; without it the peer rows are skipped. Also
// fillFractalNoise in nanoseconds a pixel.
//
//   build/bench/bench_fx_blends
//
// The ratio rows at the end give ours / vips for each mode (below 1: faster than vips).
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxNoise.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>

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

// The pictures as raw R, G, B, A files for the peer.
juce::File writeRaw (const SxImageRgbaBytes& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    juce::MemoryBlock bytes ((size_t) image.width * (size_t) image.height * 4);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    for (int i = 0; i < image.width * image.height; ++i)
    {
        const juce::uint32 p = image.pixels[i];
        out[i * 4] = (juce::uint8) (p >> 8);
        out[i * 4 + 1] = (juce::uint8) (p >> 16);
        out[i * 4 + 2] = (juce::uint8) (p >> 24);
        out[i * 4 + 3] = (juce::uint8) p;
    }
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

std::map<juce::String, double>& peerBest()
{
    static std::map<juce::String, double> times = []
    {
        std::map<juce::String, double> t;
        const auto base = writeRaw (*pictures().base, "tw_fx_blends_base.raw");
        const auto blend = writeRaw (*pictures().blend, "tw_fx_blends_blend.raw");
        juce::ChildProcess peer;
        if (peer.start (juce::StringArray { juce::String (TW_BENCH_PEERS) + "/vips_blends.sh", base.getFullPathName(),
                                            blend.getFullPathName(), juce::String (width), juce::String (height), "3" },
                        juce::ChildProcess::wantStdOut))
        {
            juce::StringArray lines;
            lines.addLines (peer.readAllProcessOutput());
            peer.waitForProcessToFinish (-1);
            for (const auto& line : lines)
                if (line.containsChar (' '))
                    t[line.upToFirstOccurrenceOf (" ", false, false)] =
                        line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        }
        base.deleteFile();
        blend.deleteFile();
        return t;
    }();
    return times;
}

std::map<juce::String, double>& ourBest()
{
    static std::map<juce::String, double> t;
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
        auto& best = ourBest()[mode];
        best = best == 0.0 ? ms : juce::jmin (best, ms);
        benchmark::DoNotOptimize (p.out->pixels);
    }
    state.counters["best_ms"] = ourBest()[mode];
}

void BM_Vips (benchmark::State& state, juce::String mode)
{
    const auto it = peerBest().find ("vips_" + mode);
    if (it == peerBest().end())
    {
        state.SkipWithError ("vips unavailable (apt-get install libvips-tools)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime (it->second / 1000.0);
}

void BM_Ratio (benchmark::State& state, juce::String mode)
{
    const auto it = peerBest().find ("vips_" + mode);
    for (auto _ : state)
    {
    }
    if (it == peerBest().end() || it->second <= 0.0)
    {
        state.SkipWithError ("no vips time");
        return;
    }
    state.counters["ours_over_vips"] = ourBest()[mode] / it->second;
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
    benchmark::Initialize (&argc, argv);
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
            ->Iterations (3);
        benchmark::RegisterBenchmark ((juce::String ("vips/") + name).toRawUTF8(), BM_Vips, juce::String (name))
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (1);
    }
    for (const auto& [name, fn] : modes)
        benchmark::RegisterBenchmark ((juce::String ("ratio/") + name).toRawUTF8(), BM_Ratio, juce::String (name))
            ->Iterations (1);
    benchmark::RegisterBenchmark ("fillFractalNoise_12MP_octaves", BM_FillFractalNoise)
        ->Arg (1)
        ->Arg (4)
        ->Arg (8)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
