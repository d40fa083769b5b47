// Shadows cast by the lights of a shading, and the height-field perspective warp.
// - SxShading::castShadows and renderShadowPaperThreaded on a 12-megapixel photograph with a
//   3-megapixel relief of its grey and two lights, at one, two and four processors (the hard
//   shadow runs on one thread whatever the count; the paper shadow on two from two processors).
//   No installed tool casts height-field shadows, so these have no peer: the figures to compare
//   are the thread counts of the same run.
// - SxShading::renderProjectedShadows of a 2-megapixel floating shape, two lights, at one and four.
// - perspectiveWarp on 24 megapixels beside OpenCV's remap through the same map
//   (bench/peers/opencv_heightwarp.py, one OpenCV thread), our warp held on one processor.
//
//   build/bench/bench_geo_shadows
#include "bench/BenchSupport.h"
#include "geometry/shading/PerspectiveWarp.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
// Measures shadow casting and the height-field warp on scenes built in memory, each under a forced
// processor count, then prints how the counts compare and how the warp stands against OpenCV.
// scene and warpScene build their inputs once and hand them out const. Each benchmark of our own
// code forces its count and passes its work to timeOnCopies, which keeps the best time in bestMs.
// After the run printRatio looks those times up by key, so the key texts in the benchmark
// functions and in main must agree.
constexpr int width = 4000, height = 3000;
// Half the photograph's size each way, so one field cell covers 2 x 2 picture pixels.
constexpr int fieldWidth = 2000, fieldHeight = 1500;
constexpr int shapeWidth = 1632, shapeHeight = 1224;
constexpr int warpWidth = 6000, warpHeight = 4000;
// Keys join a prefix and the processor count, such as "cast1" or "paper2"; main adds "peer" so
// that printRatio can treat OpenCV's time like one of ours.
std::map<std::string, double> bestMs;

struct Scene
{
    std::unique_ptr<SxImageRgbaBytes> photo;
    std::unique_ptr<FloatPlane> relief, paper;
    std::unique_ptr<SxImageRgbaBytes> shape;
    std::unique_ptr<FloatPlane> shapeHeights;
    SxShading shading;
};

const Scene& scene()
{
    static const std::unique_ptr<Scene> s = []
    {
        auto made = std::make_unique<Scene>();
        made->photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
        // The grey is taken from the full photograph and then shrunk to the field, so the relief
        // follows the shapes in the picture.
        SxImageAlphaByte grey (*made->photo);
        grey.resize (fieldWidth, fieldHeight, 3);
        made->relief = std::make_unique<FloatPlane> (fieldWidth, fieldHeight);
        made->paper = std::make_unique<FloatPlane> (fieldWidth, fieldHeight);
        for (int i = 0; i < fieldWidth * fieldHeight; ++i)
        {
            // Grey 0 to 255 becomes height 0 to 4; a grey of 51 gives 0.8.
            made->relief->data[i] = (float) grey.pixels[i] / 255.0f * 4.0f;
            // A repeatable grain without a random generator: the unsigned product wraps at 32 bits
            // and its top four bits give 0 to 15, scaled to 0 to 0.5. Index 0 gives 0, index 1
            // gives 9 and so 0.3, index 2 gives 3 and so 0.1.
            made->paper->data[i] = (float) ((i * 2654435761u) >> 28) / 15.0f * 0.5f;
        }
        SxLight& key = *made->shading.lights[0];
        key.azimuth = 0.62f;
        key.elevation = 0.2f;
        key.shadowRadius = 8.0f;
        // The azimuth is set on the light that addLight returns, so the two lights shine from
        // different directions.
        made->shading.addLight (key).azimuth = 0.1f;

        // A photograph cut out as a disc floating over transparency, on a gentle dome.
        made->shape = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, shapeWidth, shapeHeight);
        made->shapeHeights = std::make_unique<FloatPlane> (shapeWidth, shapeHeight);
        // The centre is (816, 612) and the radius about 514, which leaves some 98 transparent
        // pixels above and below the disc for shadows to fall on.
        const float cx = shapeWidth * 0.5f, cy = shapeHeight * 0.5f, r = shapeHeight * 0.42f;
        for (int y = 0; y < shapeHeight; ++y)
            for (int x = 0; x < shapeWidth; ++x)
            {
                const float d = std::hypot ((float) x - cx, (float) y - cy) / r;
                juce::uint32& p = made->shape->getLinePointer (y)[x];
                // Alpha is the low byte: the mask keeps the three colour bytes, and the disc
                // becomes opaque and the rest transparent.
                p = (p & 0xffffff00u) | (d <= 1.0f ? 255u : 0u);
                // The dome is 2 high in the middle, 1.5 halfway out and 0 at the rim, so it meets
                // the flat surroundings without a step.
                made->shapeHeights->getLinePointer (y)[x] = d <= 1.0f ? (1.0f - d * d) * 2.0f : 0.0f;
            }
        return made;
    }();
    return *s;
}

// Runs work on a fresh copy of the picture each iteration, timing only the work.
void timeOnCopies (benchmark::State& state, const std::string& key, const SxImageRgbaBytes& picture,
                   const std::function<void (SxImageRgbaBytes&)>& work)
{
    SxImageRgbaBytes target (picture.width, picture.height);
    // Warm-up outside the timing: the threaded forms start their helper threads on the first call.
    target.copyFrom (picture);
    work (target);
    for (auto _ : state)
    {
        // The work changes target in place; without this copy the second iteration would start
        // from a picture already shadowed or warped. It comes before t0 so that copying 12 or 24
        // megapixels does not count.
        target.copyFrom (picture);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        work (target);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        auto& best = bestMs[key];
        // Entries are not cleared between calls, so with repetitions the best covers all of them;
        // 0 marks a new entry.
        best = best > 0.0 ? std::min (best, ms) : ms;
        state.counters["best_ms"] = best;
        benchmark::DoNotOptimize (target.pixels);
    }
}

void BM_CastShadows (benchmark::State& state)
{
    const int cpus = (int) state.range (0);
    // This stays alive until the function returns, so the warm-up and the timed runs see the same
    // count.
    ScopedNumberOfCpusForTesting forced (cpus);
    const auto& s = scene();
    timeOnCopies (state, "cast" + std::to_string (cpus), *s.photo,
                  [&] (SxImageRgbaBytes& image) { s.shading.castShadows (image, nullptr, *s.relief, 1.0f); });
}

void BM_PaperShadow (benchmark::State& state)
{
    const int cpus = (int) state.range (0);
    ScopedNumberOfCpusForTesting forced (cpus);
    const auto& s = scene();
    timeOnCopies (state, "paper" + std::to_string (cpus), *s.photo,
                  [&] (SxImageRgbaBytes& image)
                  { s.shading.renderShadowPaperThreaded (image, nullptr, *s.relief, *s.paper, 8.0f); });
}

void BM_ProjectedShadows (benchmark::State& state)
{
    const int cpus = (int) state.range (0);
    ScopedNumberOfCpusForTesting forced (cpus);
    const auto& s = scene();
    // Here the picture is the cut-out shape, and its heights hold one value for each pixel, unlike
    // the coarser relief of the other shadow rows.
    timeOnCopies (state, "projected" + std::to_string (cpus), *s.shape,
                  [&] (SxImageRgbaBytes& image)
                  { s.shading.renderImageShadows (image, *s.shapeHeights, nullptr, 1.6f, 1.0f); });
}

// The material is prepared from the raw pointer of heights, so both live in one object; heights is
// declared first and is therefore destroyed after the material.
struct WarpScene
{
    std::unique_ptr<SxImageRgbaBytes> picture;
    std::unique_ptr<FloatPlane> heights;
    SxMaterial material;
};

// The same picture and map as the peer script.
const WarpScene& warpScene()
{
    static const std::unique_ptr<WarpScene> s = []
    {
        auto made = std::make_unique<WarpScene>();
        made->picture = std::make_unique<SxImageRgbaBytes> (warpWidth, warpHeight);
        made->heights = std::make_unique<FloatPlane> (warpWidth, warpHeight);
        for (int y = 0; y < warpHeight; ++y)
            for (int x = 0; x < warpWidth; ++x)
            {
                // Three ramps: across, down and along the diagonal. Dividing by the size less one
                // makes the last column, row and corner reach exactly 255, while x = 3000 gives
                // 127 after truncation.
                made->picture->getLinePointer (y)[x] =
                    sxpixel::makeWord (255, x * 255 / (warpWidth - 1), y * 255 / (warpHeight - 1),
                                       (x + y) * 255 / (warpWidth + warpHeight - 2));
                // Heights stay between 0.5 and 2.5, with 1.5 at (0, 0).
                made->heights->getLinePointer (y)[x] =
                    1.5f + std::sin ((float) x * 0.004f) * std::cos ((float) y * 0.005f);
            }
        // The plane must be filled before this call, so that whatever prepare reads from it is
        // final.
        made->material.prepare (made->heights.get(), false);
        made->material.bumpWarp = 0.05f;
        return made;
    }();
    return *s;
}

void BM_PerspectiveWarp (benchmark::State& state)
{
    const int cpus = (int) state.range (0);
    ScopedNumberOfCpusForTesting forced (cpus);
    const auto& w = warpScene();
    // The warp is centred on the middle of the picture, (3000, 2000). Only the "warp1" time is set
    // against OpenCV, which also runs on one thread.
    timeOnCopies (state, "warp" + std::to_string (cpus), *w.picture,
                  [&] (SxImageRgbaBytes& image)
                  { perspectiveWarp (image, *w.heights, w.material, SxPoint (warpWidth * 0.5f, warpHeight * 0.5f)); });
}

const benchsupport::PeerTimes& peerTimes()
{
    // The script runs on the first call. In the order main registers the rows that is after our
    // own have finished, so the two sides do not compete for the processor.
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_heightwarp.py", "5" });
    return times;
}

void BM_Peer (benchmark::State& state)
{
    benchsupport::replayPeer (state, peerTimes(), "opencv_remap_linear_24MP");
}

void printRatio (const char* what, const std::string& a, const std::string& b, const char* aim)
{
    // Either time at 0 means that side did not run; the line is then left out, which also avoids a
    // division by zero. The ratio is a over b: 400 ms on one processor against 100 ms on four
    // prints 4.00x, where higher is better, but against OpenCV lower is better, so the aim comes
    // in as text.
    if (bestMs[a] > 0.0 && bestMs[b] > 0.0)
        std::printf ("%-44s %9.1f ms / %9.1f ms = %5.2fx (%s)\n", what, bestMs[a], bestMs[b], bestMs[a] / bestMs[b],
                     aim);
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    sxConfigurePixelAllocator();
    // Both scenes are built here, before any benchmark forces a processor count, so the benchmark
    // functions find them ready.
    scene();
    warpScene();
    for (int cpus : { 1, 4 })
        benchmark::RegisterBenchmark ("SxShading::castShadows_12MP_3MP_field_two_lights", BM_CastShadows)
            ->Arg (cpus)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (3);
    for (int cpus : { 1, 2, 4 })
        benchmark::RegisterBenchmark ("SxShading::renderShadowPaperThreaded_12MP_3MP_field_two_lights", BM_PaperShadow)
            ->Arg (cpus)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (3);
    for (int cpus : { 1, 4 })
        benchmark::RegisterBenchmark ("SxShading::renderImageShadows_2MP_shape_two_lights", BM_ProjectedShadows)
            ->Arg (cpus)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (3);
    for (int cpus : { 1, 4 })
        benchmark::RegisterBenchmark ("perspectiveWarp_24MP", BM_PerspectiveWarp)
            ->Arg (cpus)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (5);
    benchmark::RegisterBenchmark ("peer/opencv_remap_linear_24MP_one_thread", BM_Peer)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (5);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    printRatio ("castShadows, one processor vs four", "cast1", "cast4", "runs on one thread");
    printRatio ("paper shadow, one processor vs two", "paper1", "paper2", "aim >= 1.8x");
    printRatio ("paper shadow, one processor vs four", "paper1", "paper4", "two threads at most");
    printRatio ("projected shadows, one processor vs four", "projected1", "projected4", "runs on one thread");
    // This has to come before the warp's line below, which would otherwise find 0 under "peer" and
    // print nothing.
    bestMs["peer"] = benchsupport::bestPeerTime (peerTimes(), "opencv_remap_linear_24MP");
    printRatio ("perspectiveWarp (one thread) vs cv2.remap", "warp1", "peer", "aim <= 1.0x");
    printRatio ("perspectiveWarp, one processor vs four", "warp1", "warp4", "four bands");
    return 0;
}
