// The seven looks rendered on the 1301 x 975 working image (a preview of a 4000 x 3000 photograph,
// render scale 1301 / 4000) and on the 12-megapixel photograph itself (scale 1), warm (textures
// already decoded and kept) and as the first render of a fresh start (textures decoded), with the
// decoding of the pack textures each look uses measured on its own, so its share of a render
// can be read off. Peak resident memory of the process is reported with every result; run one
// look at a time (--benchmark_filter) to read a look's own peak.
//
//   build/bench/bench_grunge_looks [photo]     (default: the build's sample photograph)
#include "bench/BenchSupport.h"
#include "effects/GrungeLooks.h"
#include "effects/PaletteQuantizer.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxResourcePack.h"
#include "imagecore/resources/SxTextureCache.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

namespace
{
juce::String photoPath = benchsupport::samplePhotoPath;
const char* const classNames[] = { "Grunge",     "Bleach",       "GrungeDistressed", "GrungeGritty",
                                   "GrungeWorn", "PopArtGrunge", "GrungeWornPop" };

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

// A look's preview keeps what its earlier steps made from the input, for the next render over the
// same input (a slider that only the later steps read): with sameInput every render finds it;
// without, the renders take turns over two inputs a pixel apart, so that every render works its
// steps over again (its palette too), as it does for a new picture or a slider the early steps read.
void renderLook (benchmark::State& state, const char* className, int width, int height, float scale, bool sameInput)
{
    auto input = benchsupport::stretchedPhotograph (photoPath, width, height);
    std::unique_ptr<SxImageRgbaBytes> other (input->clone());
    other->setPixel (other->getPixel (0, 0) ^ 0x01010100u, 0, 0);
    seedGlobalRandom (42);
    auto look = createGrungeLook (className);
    RenderContext context;
    context.scale = scale;
    context.input = input.get();
    context.baseImage = input.get();
    look->render (&context); // first render: pack index, output buffer, textures decoded and kept
    bool turn = false;
    for (auto _ : state)
    {
        if (! sameInput)
        {
            turn = ! turn;
            context.input = context.baseImage = turn ? other.get() : input.get();
        }
        look->render (&context);
        benchmark::DoNotOptimize (look->outputImage->pixels);
    }
    context.input = context.baseImage = input.get();
    state.counters["megapixels"] = width * (double) height / 1.0e6;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    // The bytes of one render from the same random state, so that runs on different cores (which
    // make different numbers of renders) can be shown to render the same picture.
    seedGlobalRandom (42);
    look->render (&context);
    state.counters["checksum"] = benchmark::Counter ((double) benchsupport::pixelChecksum (*look->outputImage),
                                                     benchmark::Counter::kDefaults, benchmark::Counter::kIs1000);
    // Decoded textures kept for the next render (process-wide, so cumulative through the run).
    state.counters["texture_cache_peak_MB"] = (double) SxTextureCache::stats().peakBytes / 1.0e6;
}

// The first render a fresh start makes: a new look and nothing decoded or learnt yet, so the render
// decodes its textures from the pack and learns its palette (the pack's index stays loaded, as the
// application loads it at start). Each iteration empties the texture cache, forgets the palettes
// and makes the look again outside the timing.
void renderLookCold (benchmark::State& state, const char* className, int width, int height, float scale)
{
    auto input = benchsupport::stretchedPhotograph (photoPath, width, height);
    SxResourcePack::loadIndex();
    RenderContext context;
    context.scale = scale;
    context.input = input.get();
    context.baseImage = input.get();
    for (auto _ : state)
    {
        state.PauseTiming();
        SxTextureCache::clear();
        forgetLearntPalettes();
        seedGlobalRandom (42);
        auto look = createGrungeLook (className);
        state.ResumeTiming();
        look->render (&context);
        benchmark::DoNotOptimize (look->outputImage->pixels);
        state.PauseTiming();
        look.reset(); // its buffers go outside the timing too
        state.ResumeTiming();
    }
    state.counters["megapixels"] = width * (double) height / 1.0e6;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

// Decoding what one render of the look decodes: two grain masks and an edge mask, plus the
// paper for the looks that lay one.
void decodeTextures (benchmark::State& state, bool withPaper)
{
    SxResourcePack::loadIndex();
    for (auto _ : state)
    {
        std::unique_ptr<SxImageAlphaByte> a (SxResourcePack::loadAlphaImage (Grunge::overlaysEntry, "Overlay_10"));
        std::unique_ptr<SxImageAlphaByte> b (SxResourcePack::loadAlphaImage (Grunge::overlaysEntry, "Overlay_47"));
        std::unique_ptr<SxImageAlphaByte> e (SxResourcePack::loadAlphaImage (Grunge::bordersEntry, "Border_04"));
        benchmark::DoNotOptimize (e.get());
        if (withPaper)
        {
            std::unique_ptr<SxImageRgbaBytes> p (
                SxResourcePack::loadRgbaImage (Grunge::backgroundsEntry, "Aged-Paper05"));
            benchmark::DoNotOptimize (p.get());
        }
    }
}

void registerAll()
{
    for (const char* cls : classNames)
    {
        benchmark::RegisterBenchmark ((juce::String ("working_1301x975/") + cls).toRawUTF8(), renderLook, cls, 1301,
                                      975, 1301.0f / 4000.0f, false)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime() // the steps share their rows with helper threads
            ->UseRealTime()
            ->MinTime (1.0);
        benchmark::RegisterBenchmark ((juce::String ("same_input_working_1301x975/") + cls).toRawUTF8(), renderLook,
                                      cls, 1301, 975, 1301.0f / 4000.0f, true)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime (1.0);
        // Nothing is kept at this size but the palette, which a save's full-size render finds kept
        // by the preview's learning: the same input every time.
        benchmark::RegisterBenchmark ((juce::String ("photo_4000x3000/") + cls).toRawUTF8(), renderLook, cls, 4000,
                                      3000, 1.0f, true)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime (2.0);
        // The first render with its textures decoded, beside the warm renders above.
        benchmark::RegisterBenchmark ((juce::String ("first_render_working_1301x975/") + cls).toRawUTF8(),
                                      renderLookCold, cls, 1301, 975, 1301.0f / 4000.0f)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime (1.0);
        benchmark::RegisterBenchmark ((juce::String ("first_render_photo_4000x3000/") + cls).toRawUTF8(),
                                      renderLookCold, cls, 4000, 3000, 1.0f)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime (2.0);
    }
    benchmark::RegisterBenchmark ("decode/grain_grain_edge", decodeTextures, false)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("decode/grain_grain_edge_paper", decodeTextures, true)
        ->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    sxConfigurePixelAllocator(); // as the application's main does
    const juce::ScopedJuceInitialiser_GUI juceSystem;
    benchsupport::initialize (&argc, argv);
    if (argc > 1)
        photoPath = argv[1];
    registerAll();
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
