// Tracing a thresholded 12-megapixel photograph into Bezier curves (traceMaskToCurves: our
// thresholding into the library's bitmap, potracelib's trace, our conversion into curves), one
// thread, beside the potrace program tracing the same bitmap written as a PBM file
// (bench/peers/potrace_trace.sh; Debian's potrace package, the peer rows are skipped without it).
// Both use the library's defaults with turdsize 2 and alphamax 1. The peer's time includes
// starting the program, reading the PBM and writing an SVG to /dev/null; the ratio row gives ours
// over the peer's best run (aim: at most 1.2). Beside it, the hatched pencil drawing of the same
// photograph (drawHatchedPencil: hatching, the line strokes of two sketch masks and their
// painting), which traces nothing but shares the photograph; it has no peer.
//
//   build/bench/bench_geo_tracing
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "geometry/paths/MaskTracing.h"
#include "geometry/strokes/PencilDrawings.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace
{
constexpr int photoWidth = 4000, photoHeight = 3000;

const SxImageRgbaBytes& photograph()
{
    static const std::unique_ptr<SxImageRgbaBytes> photo =
        benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, photoWidth, photoHeight);
    return *photo;
}

// The photograph's darker half set (255), the rest 0.
const SxImageAlphaByte& thresholdedPhoto()
{
    static const std::unique_ptr<SxImageAlphaByte> mask = []
    {
        auto m = std::make_unique<SxImageAlphaByte> (photograph());
        for (size_t i = 0; i < (size_t) m->width * (size_t) m->height; ++i)
            m->pixels[i] = (juce::uint8) (m->pixels[i] < 128 ? 255 : 0);
        return m;
    }();
    return *mask;
}

// The same bitmap as a binary PBM: 1 (black) where the mask is set, rows top first.
juce::File writePbm (const SxImageAlphaByte& mask)
{
    const auto file = benchsupport::scratchFolder ("tw_geo_tracing").getChildFile ("mask.pbm");
    juce::MemoryOutputStream out;
    out << "P4\n" << mask.width << " " << mask.height << "\n";
    const int rowBytes = (mask.width + 7) / 8;
    juce::HeapBlock<juce::uint8> row ((size_t) rowBytes);
    for (int y = 0; y < mask.height; ++y)
    {
        std::fill (row.get(), row.get() + rowBytes, (juce::uint8) 0);
        const juce::uint8* in = mask.getLinePointer (y);
        for (int x = 0; x < mask.width; ++x)
            if (in[x] != 0)
                row[x / 8] |= (juce::uint8) (0x80 >> (x % 8));
        out.write (row.get(), (size_t) rowBytes);
    }
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        const auto file = writePbm (thresholdedPhoto());
        auto t = benchsupport::runPeer (
            { juce::String (TW_BENCH_PEERS) + "/potrace_trace.sh", file.getFullPathName(), "3" });
        file.deleteFile();
        return t;
    }();
    return times;
}

double& ourBestTrace()
{
    static double best = 0.0;
    return best;
}

void BM_TraceMaskToCurves (benchmark::State& state)
{
    const auto& mask = thresholdedPhoto();
    size_t paths = 0;
    for (auto _ : state)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        SxBezierCurveList curves;
        traceMaskToCurves (curves, mask, 2, -1, -1);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        ourBestTrace() = ourBestTrace() == 0.0 ? ms : juce::jmin (ourBestTrace(), ms);
        paths = curves.size();
        state.PauseTiming();
        curves.clear();
        state.ResumeTiming();
    }
    state.counters["best_ms"] = ourBestTrace();
    state.counters["paths"] = (double) paths;
}

void BM_PeerTrace (benchmark::State& state)
{
    const auto it = peerTimes().find ("potrace_trace");
    if (it == peerTimes().end() || it->second.empty())
    {
        state.SkipWithError ("potrace unavailable (apt-get install potrace)");
        return;
    }
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime (it->second[i++ % it->second.size()] / 1000.0);
}

void BM_TraceRatio (benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    const double peer = benchsupport::bestPeerTime (peerTimes(), "potrace_trace");
    if (peer <= 0.0 || ourBestTrace() <= 0.0)
    {
        state.SkipWithError ("no potrace time (apt-get install potrace)");
        return;
    }
    state.counters["ours_over_peer"] = ourBestTrace() / peer;
}
void BM_DrawHatchedPencil (benchmark::State& state)
{
    const auto& photo = photograph();
    SxImageRgbaBytes paper (photo.width, photo.height);
    for (auto _ : state)
    {
        state.PauseTiming();
        paper.fill (0xffffffffu);
        seedGlobalRandom (1);
        state.ResumeTiming();
        drawHatchedPencil (photo, paper, (int) state.range (0), 1, 12.0f, 0.5f, 4.0f, 0.0f, SxPencilPaper());
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    thresholdedPhoto();
    benchmark::RegisterBenchmark ("traceMaskToCurves_12MP", BM_TraceMaskToCurves)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    benchmark::RegisterBenchmark ("potrace/trace_pbm_to_svg_12MP", BM_PeerTrace)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (3);
    benchmark::RegisterBenchmark ("ratios/trace_over_potrace", BM_TraceRatio)->Iterations (1);
    benchmark::RegisterBenchmark ("drawHatchedPencil_12MP", BM_DrawHatchedPencil)
        ->Arg (100)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (2);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
