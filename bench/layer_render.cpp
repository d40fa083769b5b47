// Split render on two threads against the same band-local effect on one thread, and a stack
// re-render answered from the layers' caches against one that renders every layer again.
#include "bench/BenchMain.h"
#include "effects/DualCoreEffectRender.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/SxImage.h"
#include <benchmark/benchmark.h>
#include <memory>

namespace
{
constexpr int imageWidth = 4000;
constexpr int imageHeight = 3000; // 12 megapixels

std::unique_ptr<SxImageRgbaBytes> makeImage()
{
    auto image = std::make_unique<SxImageRgbaBytes> (imageWidth, imageHeight);
    for (int y = 0; y < imageHeight; ++y)
    {
        auto* row = image->getLinePointer (y);
        for (int x = 0; x < imageWidth; ++x)
            row[x] = 0xffu | ((juce::uint32) ((x * 7 + y) & 0xff) << 8) | ((juce::uint32) ((x + y * 3) & 0xff) << 16) |
                     ((juce::uint32) ((x ^ y) & 0xff) << 24);
    }
    return image;
}

// Vertical average of every byte over the nine rows y - 4 .. y + 4, rows clamped to the source:
// a band-local neighbourhood filter of about the cost of one step of a real effect.
constexpr int blurRadius = 4;

void verticalAverage (const SxImageRgbaBytes& source, SxImageRgbaBytes& out)
{
    const int w = source.width, h = source.height;
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* rows[2 * blurRadius + 1];
        for (int k = -blurRadius; k <= blurRadius; ++k)
            rows[k + blurRadius] =
                reinterpret_cast<const juce::uint8*> (source.getLinePointer (juce::jlimit (0, h - 1, y + k)));
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y));
        for (int i = 0; i < w * 4; ++i)
        {
            int sum = 0;
            for (auto* row : rows)
                sum += row[i];
            dest[i] = (juce::uint8) (sum / (2 * blurRadius + 1));
        }
    }
}

class AverageLayer : public DualCoreEffectLayer
{
public:
    juce::String getClassName() const override { return "BenchAverage"; }
    Layer* createInstance() override { return new AverageLayer(); }

    void renderTopHalf (RenderContext*, SxImageRgbaBytes* band, SxImageRgbaBytes* source) override
    {
        verticalAverage (*source, *band);
    }
    void renderBottomHalf (RenderContext*, SxImageRgbaBytes* band, SxImageRgbaBytes* source) override
    {
        verticalAverage (*source, *band);
    }
    float getHalfOverlap() override { return (float) blurRadius; }

    void render (RenderContext* context) override
    {
        Layer::render (context);
        verticalAverage (*context->input, *outputImage);
    }
};

// Renders one layer of the type over the test image in every iteration, on this thread or
// split over two by the band driver.
template <typename LayerType>
void renderEachIteration (benchmark::State& state, bool split)
{
    auto input = makeImage();
    LayerType layer;
    RenderContext context;
    context.input = input.get();
    // Warm-up outside the timing: the first render makes the layer's output buffer (and the split
    // form its second thread), which the renders measured here reuse.
    if (split)
        DualCoreEffectRender::run (&layer, &context);
    else
        layer.render (&context);
    for (auto _ : state)
    {
        if (split)
            DualCoreEffectRender::run (&layer, &context);
        else
            layer.render (&context);
        benchmark::DoNotOptimize (layer.outputImage->pixels);
    }
}

void BM_EffectOneThread (benchmark::State& state)
{
    renderEachIteration<AverageLayer> (state, false);
    state.SetItemsProcessed (state.iterations() * imageWidth * imageHeight);
}
BENCHMARK (BM_EffectOneThread)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EffectSplitTwoThreads (benchmark::State& state)
{
    renderEachIteration<AverageLayer> (state, true);
    state.SetItemsProcessed (state.iterations() * imageWidth * imageHeight);
}
BENCHMARK (BM_EffectSplitTwoThreads)->Unit (benchmark::kMillisecond)->UseRealTime();

// Band operations that do nothing: what the driver itself costs (the work copy, the band
// copies, two thread starts and the stitch).
class IdleBandsLayer : public AverageLayer
{
public:
    void renderTopHalf (RenderContext*, SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void renderBottomHalf (RenderContext*, SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
};

void BM_SplitDriverOverhead (benchmark::State& state)
{
    renderEachIteration<IdleBandsLayer> (state, true);
}
BENCHMARK (BM_SplitDriverOverhead)->Unit (benchmark::kMillisecond)->UseRealTime();

struct BenchStack
{
    BenchStack()
        : image (makeImage())
    {
        auto* base = new StaticImageLayer();
        base->image = image.get();
        stack.appendLayer (base);
        for (int i = 0; i < 3; ++i)
            stack.appendLayer (new AverageLayer());
    }
    std::unique_ptr<SxImageRgbaBytes> image;
    LayerManager stack;
};

void BM_StackRenderAllDirty (benchmark::State& state)
{
    BenchStack s;
    for (auto _ : state)
    {
        s.stack.markAllDirty();
        benchmark::DoNotOptimize (s.stack.renderLayers (nullptr, false, false));
    }
}
BENCHMARK (BM_StackRenderAllDirty)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_StackRenderTopDirty (benchmark::State& state)
{
    BenchStack s;
    s.stack.renderLayers (nullptr, false, false);
    for (auto _ : state)
    {
        s.stack.layers.back()->setDirty (true);
        benchmark::DoNotOptimize (s.stack.renderLayers (nullptr, false, false));
    }
}
BENCHMARK (BM_StackRenderTopDirty)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

TW_BENCHMARK_MAIN()
