// Texture loads from the generated pack, as every render of a look does them: read, unscramble,
// decode and convert to a grey mask (or a colour paper), then stretch to a 24-megapixel photo.
// Beside them, the plain decode of the same bytes by JUCE's own JPEG reader for comparison.
#include "bench/BenchMain.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxResourcePack.h"

namespace
{
void loadMask (benchmark::State& state, const char* entry, const char* item)
{
    for (auto _ : state)
    {
        std::unique_ptr<SxImageAlphaByte> mask (SxResourcePack::loadAlphaImage (entry, item));
        if (mask == nullptr)
        {
            state.SkipWithError ("no pack beside the benchmark");
            return;
        }
        benchmark::DoNotOptimize (mask->pixels);
    }
}

void BM_OverlayMask (benchmark::State& state)
{
    loadMask (state, "Tarnishworks_Overlays", "Overlay_06");
}
void BM_BorderMask (benchmark::State& state)
{
    loadMask (state, "Tarnishworks_Borders", "Border_04");
}

void BM_PaperColour (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<SxImageRgbaBytes> paper (
            SxResourcePack::loadRgbaImage ("Tarnishworks_Backgrounds", "Aged-Paper13"));
        if (paper == nullptr)
        {
            state.SkipWithError ("no pack beside the benchmark");
            return;
        }
        benchmark::DoNotOptimize (paper->pixels);
    }
}

// Peer: the bytes alone through JUCE's JPEG decoder (no unscrambling, no grey conversion).
void BM_OverlayJuceDecodeOnly (benchmark::State& state)
{
    juce::MemoryBlock bytes;
    SxResourcePack::loadData ("Tarnishworks_Overlays", "Overlay_06", bytes);
    if (bytes.isEmpty())
    {
        state.SkipWithError ("no pack beside the benchmark");
        return;
    }
    for (auto _ : state)
    {
        juce::MemoryInputStream in (bytes, false);
        auto image = juce::JPEGImageFormat().decodeImage (in);
        benchmark::DoNotOptimize (image.getWidth());
    }
}

// What a render does next: stretch the mask bilinearly over a 6000 x 4000 photo.
void BM_OverlayStretchTo24MP (benchmark::State& state)
{
    std::unique_ptr<SxImageAlphaByte> mask (SxResourcePack::loadAlphaImage ("Tarnishworks_Overlays", "Overlay_06"));
    if (mask == nullptr)
    {
        state.SkipWithError ("no pack beside the benchmark");
        return;
    }
    SxImageAlphaByte target (6000, 4000);
    FloatBox from (0, 0, (float) mask->width - 1, (float) mask->height - 1), to (0, 0, 5999, 3999);
    for (auto _ : state)
    {
        target.resampleFrom (*mask, from, to, 1);
        benchmark::DoNotOptimize (target.pixels);
    }
}
} // namespace

BENCHMARK (BM_OverlayMask)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BorderMask)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaperColour)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OverlayJuceDecodeOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OverlayStretchTo24MP)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    sxConfigurePixelAllocator(); // as the application's main does
    juce::ScopedJuceInitialiser_GUI juceSystem;
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
