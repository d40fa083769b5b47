// Brush dabs and stroke renderers on 12-megapixel targets, one thread, in covered pixels a second
// (each dab counts the pixels of its rectangle inside the target, zero dab bytes included):
// 100,000 mask dabs of diameter 40 (blendBrushDab, the stroke-mask renderer's painting step, aim
// at least 200 million a second), the same through renderStrokesToMask, and renderPencilStrokes of
// 20,000 strokes. No installed tool stamps brush dabs, so there is no peer; the figures are read
// against the aim and against one another.
//
//   build/bench/bench_geo_strokes
#include "bench/BenchMain.h"
#include "geometry/strokes/BrushDabs.h"
#include "geometry/strokes/StrokeRenderers.h"
#include "imagecore/pixels/SxBrush.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int width = 4000, height = 3000;
constexpr int dabCount = 100000;
constexpr int pencilStrokes = 20000;
std::map<std::string, double> bestPixelsPerSecond, bestPixelsPerCpuSecond;

// This thread's CPU time in milliseconds: on a machine shared with other work the wall time
// includes waits for a core, the thread's own time does not.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec / 1.0e6;
}

struct Clocks
{
    double wall = juce::Time::getMillisecondCounterHiRes();
    double cpu = threadCpuMs();
};

const std::vector<SxPoint>& dabPoints()
{
    static const std::vector<SxPoint> points = []
    {
        juce::Random random (11);
        std::vector<SxPoint> p;
        for (int i = 0; i < dabCount; ++i)
            p.emplace_back (random.nextFloat() * width, random.nextFloat() * height);
        return p;
    }();
    return points;
}

// Pixels of each w x h dab rectangle that lie inside the target.
double coveredPixels (const std::vector<SxPoint>& points, int w, int h)
{
    double total = 0.0;
    for (const auto& p : points)
    {
        const auto placed = sxdab::placeDab (p, w, h, width, height);
        if (! placed.isEmpty())
            total += (double) (placed.x1 - placed.x0 + 1) * (placed.y1 - placed.y0 + 1);
    }
    return total;
}

void report (benchmark::State& state, const std::string& name, const Clocks& start, double pixels)
{
    const double ms = juce::Time::getMillisecondCounterHiRes() - start.wall;
    const double cpuMs = threadCpuMs() - start.cpu;
    state.SetIterationTime (ms / 1000.0);
    auto& best = bestPixelsPerSecond[name];
    best = std::max (best, pixels / (ms / 1000.0));
    auto& bestCpu = bestPixelsPerCpuSecond[name];
    bestCpu = std::max (bestCpu, pixels / (cpuMs / 1000.0));
    state.counters["Mpx_per_s"] = best / 1.0e6;
    state.counters["Mpx_per_cpu_s"] = bestCpu / 1.0e6;
}

void BM_MaskDabs (benchmark::State& state)
{
    SxImageAlphaByte mask (width, height);
    SxBrush brush (40.0f, 0.5f, 1.0f);
    brush.buildDab();
    const auto& points = dabPoints();
    const double pixels = coveredPixels (points, brush.dab->width, brush.dab->height);
    for (auto _ : state)
    {
        const Clocks t0;
        for (const auto& p : points)
            blendBrushDab (mask, nullptr, p, 200, brush);
        report (state, "mask dabs", t0, pixels);
        benchmark::DoNotOptimize (mask.pixels);
    }
}

void BM_StrokeMask (benchmark::State& state)
{
    SxImageAlphaByte mask (width, height);
    const auto& points = dabPoints();
    // 1,000 strokes of 100 points, diameter 40.
    SxStrokeList strokes;
    for (size_t i = 0; i < points.size(); i += 100)
    {
        SxPointList line (points.begin() + (long) i, points.begin() + (long) std::min (points.size(), i + 100));
        strokes.emplace_back (line, 0xffffffffu, 0.8f);
        strokes.back().mDiameter = 40.0f;
    }
    const double pixels = coveredPixels (points, 40, 40);
    for (auto _ : state)
    {
        const Clocks t0;
        renderStrokesToMask (mask, strokes);
        report (state, "renderStrokesToMask", t0, pixels);
        benchmark::DoNotOptimize (mask.pixels);
    }
}

void BM_PencilStrokes (benchmark::State& state)
{
    SxImageRgbaBytes image (width, height);
    image.fill (0xfff0f0f0u);
    juce::Random random (12);
    SxStrokeList strokes;
    for (int i = 0; i < pencilStrokes; ++i)
    {
        SxPointList line;
        float x = random.nextFloat() * width, y = random.nextFloat() * height;
        const float dx = random.nextFloat() * 6.0f - 3.0f, dy = random.nextFloat() * 6.0f - 3.0f;
        for (int k = 0; k < 10; ++k)
            line.emplace_back (x + dx * (float) k, y + dy * (float) k);
        strokes.emplace_back (line, 0xff303030u | ((juce::uint32) (i & 0xff) << 8), 0.8f);
    }
    SxBrush brush (4.0f, 0.6f, 1.0f);
    brush.buildDab();
    // The dabs the renderer lays: the strokes resampled as it does, each point that moves.
    double pixels = 0.0;
    for (auto copy : strokes)
    {
        const SxPointList spaced = copy.mLine.resamplePointList (brush.diameter * 0.135f * 0.3f);
        std::vector<SxPoint> laid;
        for (size_t k = 1; k < spaced.size(); ++k)
            if (spaced[k].x != spaced[k - 1].x || spaced[k].y != spaced[k - 1].y)
                laid.push_back (spaced[k]);
        pixels += coveredPixels (laid, brush.dab->width, brush.dab->height);
    }
    for (auto _ : state)
    {
        SxImageRgbaBytes target (image);
        seedGlobalRandom (1);
        const Clocks t0;
        renderPencilStrokes (target, strokes, brush, 0.0f, nullptr, 1.0f, true);
        report (state, "renderPencilStrokes", t0, pixels);
        benchmark::DoNotOptimize (target.pixels);
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    dabPoints();
    benchmark::RegisterBenchmark ("blendBrushDab_12MP_100k_d40", BM_MaskDabs)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (5);
    benchmark::RegisterBenchmark ("renderStrokesToMask_12MP_1000x100_d40", BM_StrokeMask)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (5);
    benchmark::RegisterBenchmark ("renderPencilStrokes_12MP_20k", BM_PencilStrokes)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (3);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    for (const auto& [name, rate] : bestPixelsPerSecond)
    {
        const double cpuRate = bestPixelsPerCpuSecond[name];
        std::printf ("%-24s %9.1f million covered pixels a second (wall), %9.1f (thread CPU time)%s\n", name.c_str(),
                     rate / 1.0e6, cpuRate / 1.0e6,
                     name == "mask dabs" ? (cpuRate >= 2.0e8 ? "; aim >= 200: met" : "; aim >= 200: NOT met") : "");
    }
    return 0;
}
