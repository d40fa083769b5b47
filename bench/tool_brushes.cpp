// The mask brush's own work per drag event: a brush of 120 pixels dragged over a 12 MP picture
// (4000 x 3000) and its mask on a real image view, one thread. Each event maps the pointer, stamps
// the dabs the spacing asks for (the default 15 pixels), repaints the cursor squares and asks for
// a render of the touched box; the render itself is the application's and is not done here. Drag
// steps of 8 and 40 view pixels at zoom 1, and of 40 at zoom 0.25 (160 image pixels, ten dabs),
// the far end of a fast stroke on a picture fitted to the screen. Aim: under 1 ms an event. No
// installed tool has a brush on an image view, so there is no peer; read the figures against the
// aim.
//
//   xvfb-run -a build/bench/bench_tool_brushes
#include "bench/BenchSupport.h"
#include "imagecore/pixels/SxImage.h"
#include "support/ToolHarness.h"
#include "tools/brushes/SxBrushTool.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
constexpr int width = 4000, height = 3000;

struct BenchMaskOwner : SxBrushToolCallback
{
    SxImageAlphaByte* getBrushMask() override { return &mask; }
    SxImageAlphaByte mask { width, height };
};

// range(0): zoom in percent; range(1): view pixels a drag event moves.
void BM_MaskBrushDragEvent (benchmark::State& state)
{
    const float zoom = (float) state.range (0) / 100.0f;
    const float step = (float) state.range (1);
    tw::test::ToolHarness h (width, height, 1600, 1000);
    h.setZoomAndPan (zoom, 0.0f, 0.0f);
    BenchMaskOwner owner;
    SxBrushTool tool ("brush", {}, {}, {}, false);
    tool.callback = &owner;
    tool.setDiameter (120.0f);
    h.activate (&tool);

    // A zig-zag across the view, row after row, so that the dabs land on fresh and painted mask.
    float x = 100.0f, y = 100.0f, direction = 1.0f;
    h.press ({ x, y });
    std::int64_t events = 0;
    for (auto _ : state)
    {
        x += step * direction;
        if (x > 1500.0f || x < 100.0f)
        {
            direction = -direction;
            y = y > 900.0f ? 100.0f : y + 37.0f;
        }
        h.drag ({ x, y });
        ++events;
        if (h.renders.size() > 4096)
        {
            state.PauseTiming();
            h.clearRecords();
            state.ResumeTiming();
        }
    }
    h.release ({ x, y });
    state.SetItemsProcessed (events);
}
BENCHMARK (BM_MaskBrushDragEvent)
    ->Args ({ 100, 8 })
    ->Args ({ 100, 40 })
    ->Args ({ 25, 40 })
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (3)
    ->ReportAggregatesOnly (false);
} // namespace

int main (int argc, char** argv)
{
    const auto config = benchsupport::scratchFolder ("tw-bench-brushes");
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchsupport::initialize (&argc, argv);
        benchsupport::runBenchmarks();
        benchmark::Shutdown();
    }
    config.deleteRecursively();
    return 0;
}
