// What a speech bubble costs to render after an edit: a 640 x 480 bubble picture with a 12-word
// sentence, the fit search over the height series included, drawn in the fixed font (DejaVu Sans).
// No application is registered, so the render request for the item's area goes nowhere. The aim
// is under 30 ms a render; ms_per_render gives it. No installed program draws these bubbles, so
// there is no peer.
//
//   build/bench/bench_tool_bubble
#include "bench/BenchMain.h"
#include "imagecore/pixels/SxImage.h"
#include "tools/placement/SxBubbleItem.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
void BM_BubbleRender (benchmark::State& state)
{
    SxBubbleItem bubble;
    auto* picture = new SxImageRgbaBytes (640, 480);
    for (int i = 0; i < 640 * 480; ++i)
        picture->pixels[i] = 0xffffffffu;
    bubble.setImage (picture, true);
    bubble.textArea = FloatBox { 40.0f, 30.0f, 599.0f, 359.0f };
    const int fixed = bubble.findFontIndex ("DejaVu Sans");
    if (fixed >= 0)
        bubble.currentSelectedFont = fixed;
    bubble.text = "Twelve little words can fill a bubble when the font must shrink first";
    bubble.renderBubble(); // typeface loaded and cached outside the timing

    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bubble.renderBubble();
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (bubble.renderedImage);
    }
    state.counters["ms_per_render"] = totalMs / (double) state.iterations();
    state.counters["font_found"] = fixed >= 0 ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (BM_BubbleRender)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Fonts and the image cache need the framework brought up.
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchsupport::initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
