// The detail-ellipse mask that a layer's render builds (EllipseAddon's render hook) with four
// ellipses, on the 1301 x 975 working picture and on 12 megapixels, one thread. No installed tool
// makes this mask, so there is no peer; the goals are 25 ms and 250 ms on the development machine.
// The bytes equal the plain per-pixel loop (checked by the tests).
//
//   build/bench/bench_tools_ellipse_mask
#include "bench/BenchMain.h"
#include "effects/Layer.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "tools/addons/EllipseAddon.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>
#include <string>

namespace
{
std::map<std::string, double> bestMs;

void BM_EllipseMask (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    juce::ScopedJuceInitialiser_GUI gui;
    Layer layer;
    auto* addon = new EllipseAddon (&layer); // the layer owns it
    const float w = (float) width, h = (float) height;
    addon->ellipses = { SxEllipse (SxPoint (w * 0.3f, h * 0.4f), SxPoint (w * 0.15f, h * 0.2f), 0.2),
                        SxEllipse (SxPoint (w * 0.7f, h * 0.5f), SxPoint (w * 0.1f, h * 0.25f), -0.6),
                        SxEllipse (SxPoint (w * 0.5f, h * 0.8f), SxPoint (w * 0.2f, h * 0.1f), 1.1),
                        SxEllipse (SxPoint (w * 0.2f, h * 0.2f), SxPoint (w * 0.08f, h * 0.08f), 0.0) };
    for (auto& e : addon->ellipses)
        e.innerFraction = 0.4;
    addon->publishEllipses();
    SxImageRgbaBytes input (width, height);
    RenderContext context;
    context.input = &input;
    seedGlobalRandom (1);
    const std::string name = std::to_string (width) + "x" + std::to_string (height);
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        addon->addonHook (&context);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        auto& best = bestMs[name];
        best = best > 0.0 ? std::min (best, ms) : ms;
        state.counters["best_ms"] = best;
        benchmark::DoNotOptimize (addon->getDetailMask().get());
    }
}
} // namespace

int main (int argc, char** argv)
{
    sxConfigurePixelAllocator();
    benchsupport::initialize (&argc, argv);
    benchmark::RegisterBenchmark ("ellipseAddonHook_4ellipses", BM_EllipseMask)
        ->Args ({ 1301, 975 })
        ->Args ({ 4000, 3000 })
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (5);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
}
