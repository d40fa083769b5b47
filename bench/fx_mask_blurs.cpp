// The effect library's mask blurs and ramps on 12-megapixel pictures made from the sample
// photograph, one thread, each beside its peer measured in the same run on byte-for-byte the same
// data: OpenCV's blur (uint8 and float32) and GaussianBlur through /usr/bin/python3
// (bench/peers/opencv_mask_blurs.py, one OpenCV thread), and libvips' gaussblur for the stack blur
// (bench/peers/vips_gaussblur.sh, VIPS_CONCURRENCY=1, at the sigma of the stack blur's kernel,
// sqrt(r (r + 2) / 6) a pass; the vips time includes starting the command and writing its file).
// The distance ramp is compared with the brute-force search over the cone on a 1000 x 750 crop.
//
//   build/bench/bench_fx_mask_blurs
//
// The ratio rows at the end give ours / peer (below 1: faster than the peer), and for each blur
// the largest time over the smallest across the radii.
#include "bench/BenchSupport.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/blur/FxDistanceRamps.h"
#include "fxlib/blur/FxGaussianBlur.h"
#include "fxlib/blur/FxRgbaBlurs.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace
{
constexpr int width = 4000, height = 3000;
constexpr int cropWidth = 1000, cropHeight = 750;
// The box radii span a factor of 100 so that the flatness rows can show whether the time depends
// on the radius.
const int boxRadii[] = { 1, 5, 25, 100 };
const int gaussRadii[] = { 2, 5, 20 };
const int stackRadii[] = { 5, 25 };

// One set of source pictures for all rows. The benchmarks take them as const and write to pictures
// of their own, so no row changes the input of a later one.
struct Inputs
{
    std::unique_ptr<SxImageRgbaBytes> photo;
    std::unique_ptr<SxImageAlphaByte> grey, shape, shapeCrop;
    std::unique_ptr<FloatPlane> plane;
};

const Inputs& inputs()
{
    static const Inputs in = []
    {
        Inputs made;
        made.photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, width, height);
        made.grey = std::make_unique<SxImageAlphaByte> (*made.photo);
        made.plane = std::make_unique<FloatPlane> (width, height);
        made.shape = std::make_unique<SxImageAlphaByte> (width, height);
        for (int i = 0; i < width * height; ++i)
        {
            // The plane is the grey picture scaled to 0..1 (51 becomes 0.2), and the shape is the
            // same picture cut at 128 to pure 0 or 255, which gives the distance ramp hard edges
            // to start from.
            made.plane->data[i] = made.grey->pixels[i] / 255.0f;
            made.shape->pixels[i] = made.grey->pixels[i] >= 128 ? 255 : 0;
        }
        made.shapeCrop = std::make_unique<SxImageAlphaByte> (cropWidth, cropHeight);
        // Copies columns 1500 to 2499 of rows 1000 to 1749, which lies wholly inside the 4000 x
        // 3000 shape. Changing the crop or picture size must keep it so.
        for (int y = 0; y < cropHeight; ++y)
            std::memcpy (made.shapeCrop->getLinePointer (y), made.shape->getLinePointer (y + 1000) + 1500, cropWidth);
        return made;
    }();
    return in;
}

// The name is fixed and any earlier file of that name is replaced. The caller deletes the file
// when the peer is done.
juce::File writeRaw (const void* bytes, size_t size, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.replaceWithData (bytes, size);
    return file;
}

// Rounded to two decimals because the value travels as text with two decimals, both to the script
// and in the key of its result. Radius 5 gives sqrt (35 / 6) = 2.415, so 2.42; radius 25 gives
// sqrt (112.5) = 10.607, so 10.61.
double stackSigma (int r)
{
    return std::round (std::sqrt (r * (r + 2) / 6.0) * 100.0) / 100.0;
}

// Both peer scripts run once, on the first call, and their times are merged into one map, so every
// later lookup needs just the key. The raw files have no header, which is why width and height go
// along as arguments.
const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times = []
    {
        const auto& in = inputs();
        const auto mask = writeRaw (in.grey->pixels, (size_t) width * height, "tw_fx_mask_blurs_mask.raw");
        auto all = benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_mask_blurs.py",
                                            mask.getFullPathName(), juce::String (width), juce::String (height), "5" });
        mask.deleteFile();

        const auto rgba = benchsupport::rgbaBytes (*in.photo);
        const auto raw = writeRaw (rgba.getData(), rgba.getSize(), "tw_fx_mask_blurs_rgba.raw");
        juce::StringArray args { juce::String (TW_BENCH_PEERS) + "/vips_gaussblur.sh", raw.getFullPathName(),
                                 juce::String (width), juce::String (height), "3" };
        for (int r : stackRadii)
            args.add (juce::String (stackSigma (r), 2));
        // A name reported by both scripts would keep only the libvips times, so the names must
        // differ.
        for (auto& [name, values] : benchsupport::runPeer (args))
            all[name] = values;
        raw.deleteFile();
        return all;
    }();
    return times;
}

// Filled by the timed benchmarks and read by main after they have run. A key is present only if
// its row ran, which main uses to leave out rows that were filtered away.
std::map<juce::String, double>& ourTimes()
{
    static std::map<juce::String, double> t;
    return t;
}

// Times one call of run and keeps the best per key.
template <typename Run>
void timeBest (benchmark::State& state, const juce::String& key, Run&& run)
{
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        run();
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        auto& t = ourTimes();
        // The right side is evaluated before t[key] on the left creates an entry (the C++17 rule
        // for assignment), so count is still 0 on the first run. Otherwise the new entry's 0.0
        // would win every minimum.
        t[key] = t.count (key) ? std::min (t[key], ms) : ms;
        // The library takes seconds, while the clock gives milliseconds.
        state.SetIterationTime (ms / 1000.0);
        state.counters["best_ms"] = t[key];
    }
}

void BM_BoxBlurAlpha (benchmark::State& state)
{
    // The output is allocated once, outside the timed call, so its allocation is not part of any
    // figure. The other benchmarks here do the same.
    SxImageAlphaByte out (width, height);
    const int r = (int) state.range (0);
    timeBest (state, "box_u8_r" + juce::String (r), [&] { boxBlurAlpha (*inputs().grey, out, (float) r); });
}

void BM_BoxBlurFloatPlane (benchmark::State& state)
{
    FloatPlane out (width, height);
    const int r = (int) state.range (0);
    timeBest (state, "box_f32_r" + juce::String (r), [&] { boxBlurFloatPlane (*inputs().plane, out, (float) r); });
}

void BM_GaussianBlurAlpha (benchmark::State& state)
{
    SxImageAlphaByte work (width, height);
    const int r = (int) state.range (0);
    // The blur works in place: each run starts from a fresh copy, which is not timed.
    for (auto _ : state)
    {
        work.copyFrom (*inputs().grey);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        gaussianBlurAlpha (work, (double) r);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        // The same bookkeeping as timeBest, written out because timeBest times everything in its
        // callable and would count the copy too.
        auto& t = ourTimes();
        const juce::String key = "gauss_r" + juce::String (r);
        t[key] = t.count (key) ? std::min (t[key], ms) : ms;
        state.SetIterationTime (ms / 1000.0);
        state.counters["best_ms"] = t[key];
    }
}

void BM_StackBlur (benchmark::State& state)
{
    SxImageRgbaBytes out (width, height);
    const int r = (int) state.range (0);
    timeBest (state, "stack_r" + juce::String (r), [&] { stackBlur (*inputs().photo, out, (float) r); });
}

void BM_DistanceRamp (benchmark::State& state)
{
    // The second argument picks the picture: 0 for the full shape, anything else for the crop. The
    // crop rows get keys of their own, as only they are comparable with the brute-force search.
    const bool crop = state.range (1) != 0;
    const SxImageAlphaByte& shape = crop ? *inputs().shapeCrop : *inputs().shape;
    SxImageAlphaByte out (shape.width, shape.height);
    const int r = (int) state.range (0);
    timeBest (state, (crop ? "ramp_crop_r" : "ramp_r") + juce::String (r),
              [&] { distanceRampAlpha (shape, out, r, true, nullptr); });
}

// The ramp's rule searched in full: every edge pixel of the (2r + 1)^2 square around every pixel.
void bruteForceRamp (const SxImageAlphaByte& m, SxImageAlphaByte& out, int r)
{
    const int w = m.width, h = m.height;
    std::vector<juce::uint8> edges ((size_t) w * h, 0);
    // With two or more rows the last one is skipped here and handled below; a picture of a single
    // row is still searched. Rows beyond the top or bottom are replaced by the nearest row inside.
    for (int y = 0; y < h; ++y)
        if (y <= h - 2 || h == 1)
            maskEdgeRow (edges.data() + (size_t) y * w, m.getLinePointer (std::max (y - 1, 0)), m.getLinePointer (y),
                         m.getLinePointer (std::min (y + 1, h - 1)), w);
    // The last row takes the edges of the row above it, but only when the picture is taller than
    // the radius; otherwise it stays without edges.
    if (h > r && h >= 2)
        std::memcpy (edges.data() + (size_t) (h - 1) * w, edges.data() + (size_t) (h - 2) * w, (size_t) w);
    // Holds the ramp's value for each offset from an edge pixel, so the search below needs no
    // square roots. Offset (dx, dy) is stored at (dy + r) * (2r + 1) + dx + r.
    std::vector<int> cone ((size_t) (2 * r + 1) * (2 * r + 1));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            // Measures an offset to the near side of the pixel instead of its centre: 0 stays 0, 1
            // becomes 0.5, 3 becomes 2.5.
            auto g = [] (int j) { return j == 0 ? 0.0 : std::abs (j) - 0.5; };
            // u is the squared distance as a share of the squared radius, so r must not be 0. For
            // r = 5 and offset (3, 0), u = 6.25 / 25 = 0.25 and the cone holds (1 - 0.5) * 255 =
            // 127.5, cut to 127. The centre holds 255, and the corner (5, 5), with u = 1.62, holds
            // 0.
            const double u = (g (dx) * g (dx) + g (dy) * g (dy)) / ((double) r * r);
            cone[(size_t) ((dy + r) * (2 * r + 1) + dx + r)] = u < 1.0 ? (int) ((1.0 - std::sqrt (u)) * 255.0) : 0;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int best = 0;
            // Clamping the window to the picture also keeps both offsets within -r..r, and so the
            // cone index in range.
            for (int ey = std::max (y - r, 0); ey <= std::min (y + r, h - 1); ++ey)
                for (int ex = std::max (x - r, 0); ex <= std::min (x + r, w - 1); ++ex)
                    if (edges[(size_t) ey * w + ex] != 0)
                        best = std::max (best, cone[(size_t) ((ey - y + r) * (2 * r + 1) + ex - x + r)]);
            // The larger of mask and ramp is kept, so a pixel never ends up below its value in the
            // mask.
            out.getLinePointer (y)[x] = (juce::uint8) std::max ((int) m.getLinePointer (y)[x], best);
        }
}

void BM_DistanceRampBruteForce (benchmark::State& state)
{
    const SxImageAlphaByte& shape = *inputs().shapeCrop;
    SxImageAlphaByte out (shape.width, shape.height);
    const int r = (int) state.range (0);
    timeBest (state, "brute_crop_r" + juce::String (r), [&] { bruteForceRamp (shape, out, r); });
}

void BM_Peer (benchmark::State& state, const juce::String& key)
{
    benchsupport::replayPeer (state, peerTimes(), key);
}

// Each inner list is one row's arguments, read back through state.range. Manual time is required
// because the functions registered here report their own times with SetIterationTime.
void registerTimed (const char* name, void (*fn) (benchmark::State&), std::initializer_list<std::vector<int64_t>> args,
                    int iterations)
{
    auto* b = benchmark::RegisterBenchmark (name, fn);
    for (const auto& a : args)
        b->Args (a);
    b->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (iterations);
}

// The key serves as both the row's name and the lookup in peerTimes(), so it must be spelled as
// the peer's result is.
void registerPeer (const juce::String& key)
{
    benchmark::RegisterBenchmark (key.toRawUTF8(), BM_Peer, key)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (5);
}
} // namespace

int main (int argc, char** argv)
{
    sxConfigurePixelAllocator();
    benchsupport::initialize (&argc, argv);
    // Builds the pictures and runs the peers before any row of ours, so neither falls inside a
    // timed call and the two sides do not slow each other.
    inputs();
    peerTimes();
    for (int r : boxRadii)
    {
        registerTimed ("boxBlurAlpha", BM_BoxBlurAlpha, { { r } }, 5);
        registerPeer ("opencv_blur_u8_r" + juce::String (r));
    }
    for (int r : boxRadii)
    {
        registerTimed ("boxBlurFloatPlane", BM_BoxBlurFloatPlane, { { r } }, 5);
        registerPeer ("opencv_blur_f32_r" + juce::String (r));
    }
    for (int r : gaussRadii)
    {
        registerTimed ("gaussianBlurAlpha", BM_GaussianBlurAlpha, { { r } }, 5);
        registerPeer ("opencv_gauss_r" + juce::String (r));
    }
    for (int r : stackRadii)
    {
        registerTimed ("stackBlur", BM_StackBlur, { { r } }, 3);
        registerPeer ("vips_gaussblur_" + juce::String (stackSigma (r), 2));
    }
    // Pairs of radius and crop flag: both radii on the full shape, then both on the crop.
    registerTimed ("distanceRampAlpha", BM_DistanceRamp, { { 5, 0 }, { 50, 0 }, { 5, 1 }, { 50, 1 } }, 3);
    // One iteration is enough to wait for: at radius 50 the search visits up to 101 x 101 = 10201
    // pixels for each of 750,000, over seven billion visits.
    registerTimed ("distanceRampBruteForce", BM_DistanceRampBruteForce, { { 5 }, { 50 } }, 1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();

    const auto& ours = ourTimes();
    // Prints nothing when our row did not run or the peer has no time, so a filtered run or a
    // missing peer just shortens the table.
    auto ratio = [&] (const juce::String& what, const juce::String& mine, const juce::String& theirs, double aim)
    {
        const double peer = benchsupport::bestPeerTime (peerTimes(), theirs);
        if (ours.count (mine) == 0 || peer <= 0.0)
            return;
        std::printf ("%-44s %9.2f ms / %9.2f ms = %6.2fx (aim <= %.1fx)\n", what.toRawUTF8(), ours.at (mine), peer,
                     ours.at (mine) / peer, aim);
    };
    // Needs a time for every box radius. If one is missing the row is left out, as a spread over
    // fewer radii would not match the printed label.
    auto flatness = [&] (const char* what, const char* prefix)
    {
        double lo = 1e30, hi = 0.0;
        for (int r : boxRadii)
        {
            const juce::String key = prefix + juce::String (r);
            if (ours.count (key) == 0)
                return;
            lo = std::min (lo, ours.at (key));
            hi = std::max (hi, ours.at (key));
        }
        std::printf ("%-44s largest / smallest over r = 1, 5, 25, 100: %5.2f (aim <= 1.2)\n", what, hi / lo);
    };
    for (int r : boxRadii)
    {
        ratio ("boxBlurAlpha r" + juce::String (r) + " vs cv2.blur uint8", "box_u8_r" + juce::String (r),
               "opencv_blur_u8_r" + juce::String (r), 1.0);
        ratio ("boxBlurFloatPlane r" + juce::String (r) + " vs cv2.blur float32", "box_f32_r" + juce::String (r),
               "opencv_blur_f32_r" + juce::String (r), 1.0);
    }
    flatness ("boxBlurAlpha", "box_u8_r");
    flatness ("boxBlurFloatPlane", "box_f32_r");
    for (int r : gaussRadii)
        ratio ("gaussianBlurAlpha r" + juce::String (r) + " vs cv2.GaussianBlur", "gauss_r" + juce::String (r),
               "opencv_gauss_r" + juce::String (r), 1.0);
    // The peer's key is rebuilt from stackSigma with the same two decimals as the argument, for
    // example vips_gaussblur_2.42 for radius 5.
    for (int r : stackRadii)
        ratio ("stackBlur r" + juce::String (r) + " vs vips gaussblur " + juce::String (stackSigma (r), 2),
               "stack_r" + juce::String (r), "vips_gaussblur_" + juce::String (stackSigma (r), 2), 1.0);
    // This figure is the other way up from the ratio rows: brute force over ours, so larger is
    // better.
    for (int r : { 5, 50 })
    {
        const juce::String mine = "ramp_crop_r" + juce::String (r), brute = "brute_crop_r" + juce::String (r);
        if (ours.count (mine) != 0 && ours.count (brute) != 0)
            std::printf ("distanceRampAlpha r%-3d 1000 x 750: brute force %.1f ms / ours %.2f ms = %.0fx faster\n", r,
                         ours.at (brute), ours.at (mine), ours.at (brute) / ours.at (mine));
    }
    return 0;
}
