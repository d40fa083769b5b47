// What the placement tool itself costs a drag step on a 12-megapixel picture (4000 x 3000 shown at
// zoom 0.25): press, 200 drag steps and the release of one placement among ten, moved, turned and
// scaled by a corner, and resized by an edge; and of a group of three moved and turned. Renders
// are excluded (no application is registered, so the render requests go nowhere) and there is no
// view to repaint. The aim is under 0.2 ms (200 us) a step; us_per_step gives it. No installed
// tool edits placements, so there is no peer; the figure to read is the time a step.
//
//   build/bench/bench_tool_placement
#include "bench/BenchMain.h"
#include "tools/placement/SxPlacementTool.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int steps = 200;
constexpr float zoom = 0.25f;

class BenchOwner : public SxPlacementToolCallback
{
public:
    BenchOwner()
    {
        for (int i = 0; i < 10; ++i)
            items.push_back (std::make_unique<SxPlacement> (
                SxPoint (400.0f + 330.0f * (float) i, 600.0f + 180.0f * (float) i), SxPoint (600, 400), 0.1 * i));
    }
    void placementChanged (SxPlacementTool*, SxPlacement*, SxPlacement, bool) override { ++changes; }
    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override
    {
        std::vector<SxPlacement*> all;
        for (auto& p : items)
            all.push_back (p.get());
        return all;
    }
    void selectionChanged (SxPlacementTool*, SxPlacement*) override {}
    bool rendersDuringDrag (SxPlacementTool*) override { return true; }
    void paintOverlayExtras (SxPlacementTool*, juce::Graphics&, SxToolDocument*) override {}
    void deleteSelected (SxPlacementTool*) override {}
    void editPlacement (SxPlacementTool*, SxPlacement*) override {}
    void closePlacement (SxPlacementTool*, SxPlacement*) override {}
    void clonePlacement (SxPlacementTool*, SxPlacement*) override {}
    SxPoint getMinimumSize() override { return { 50.0f, 50.0f }; }

    std::vector<std::unique_ptr<SxPlacement>> items;
    long changes = 0;
};

SxPlacementPointer pointerAt (const SxPlacementTool& tool, SxPoint view, int touches)
{
    SxPlacementPointer p;
    p.view = SxPoint ((float) (int) view.x, (float) (int) view.y);
    p.image = tool.view.viewToImage (p.view);
    p.touches = touches;
    return p;
}

// Which handle a drag takes: -1 the centre (move), 0..3 a corner, 4..7 an edge's middle.
void runDrag (benchmark::State& state, int handle, int groupSize)
{
    BenchOwner owner;
    SxPlacementTool tool ("placement", juce::Image(), juce::Image(), juce::Image());
    tool.owner = &owner;
    tool.view.zoom = zoom;
    tool.view.imageSize = SxPoint (4000, 3000);
    for (int i = 0; i < groupSize; ++i)
        owner.items[(size_t) (4 + i)]->isSelected = true;
    tool.setActive (true);
    SxTransform& target = groupSize > 1 ? static_cast<SxTransform&> (tool.selectionFrame) : *owner.items[4];

    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        target.updateCorners();
        const SxPoint centre = tool.view.imageToView (target.centre);
        const SxPoint from = handle < 0 ? SxPoint (centre.x + 2.0f, centre.y + 2.0f)
                                        : tool.view.imageToView (target.getHandlePoint (handle));
        tool.press (pointerAt (tool, from, 1));
        for (int i = 1; i <= steps; ++i)
        {
            // Out and back along a quarter circle, so that every iteration starts where the last began.
            const double t = std::sin (3.14159265358979 * i / steps);
            const double a = 0.8 * t;
            const double r = 1.0 + 0.3 * t;
            const double dx = (from.x - centre.x) * r, dy = (from.y - centre.y) * r;
            const SxPoint to (centre.x + (float) (dx * std::cos (a) - dy * std::sin (a)) +
                                  (handle < 0 ? 40.0f * (float) t : 0.0f),
                              centre.y + (float) (dx * std::sin (a) + dy * std::cos (a)));
            tool.drag (pointerAt (tool, to, 1));
        }
        tool.release (pointerAt (tool, from, 0));
    }
    tool.setActive (false);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    state.counters["us_per_step"] = seconds * 1e6 / ((double) state.iterations() * steps);
    benchmark::DoNotOptimize (owner.changes);
}

void BM_PlacementMove (benchmark::State& s)
{
    runDrag (s, -1, 1);
}
void BM_PlacementCornerTurnScale (benchmark::State& s)
{
    runDrag (s, 3, 1);
}
void BM_PlacementEdgeResize (benchmark::State& s)
{
    runDrag (s, 7, 1);
}
void BM_GroupOfThreeMove (benchmark::State& s)
{
    runDrag (s, -1, 3);
}
void BM_GroupOfThreeCornerTurnScale (benchmark::State& s)
{
    runDrag (s, 3, 3);
}
} // namespace

BENCHMARK (BM_PlacementMove)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlacementCornerTurnScale)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlacementEdgeResize)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GroupOfThreeMove)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GroupOfThreeCornerTurnScale)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
