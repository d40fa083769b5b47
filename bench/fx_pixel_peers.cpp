// The pixel operations whose nearest peers are single OpenCV or numpy calls, each beside that
// call in the same run on the same bytes, on the sample photograph stretched to the working size
// (1300 x 975) and to 12 MP (4000 x 3000), one thread on both sides:
//
//   hsvToRgb           hsvToRgbRow (hsvToRgbInt)            cv2.cvtColor HSV2RGB_FULL, four channels out
//   rgbToHsv           rgbToHsvRow (rgbToHsvInt)            cv2.cvtColor RGB2HSV_FULL
//   toLabBytes         SxImageRgbaBytes::toLabBytes         cv2.cvtColor RGB2Lab, bytes
//   toLabFloat         SxImageRgbaBytes::toLabFloat         cv2.cvtColor RGB2Lab, float32 in 0..1
//   labToRgb           labFloatToRgba (labToRgb)            cv2.cvtColor Lab2RGB, float32
//   darken             blendDarken                          numpy.minimum
//   multiply, screen   blendMultiply, blendScreen           numpy in 16 bits
//   sobel              sobelEdgesAlpha (|Gx| + |Gy|)        cv2.Sobel x and y, |.| added with saturation
//   adaptiveThreshold  adaptiveThresholdAlpha, radius 10    cv2.adaptiveThreshold, mean of 21 x 21
//   lanczosHalf        SxImageRgbaBytes::resizeLanczos      cv2.resize INTER_LANCZOS4, half size
//   remap              SxImageRgbaBytes::applyDisplacement  cv2.remap INTER_LINEAR (fx_warp's field)
//   stackBlur          stackBlur, radius 10                 cv2.GaussianBlur at the kernel's sigma
//                                                           (sqrt (r (r + 2) / 6) = 4.472), edges
//                                                           repeated as ours
//
// The blends' second picture is the photograph flipped left to right; the edge operations read
// its green bytes. Both sides write into outputs made before the timing (the peers through dst=
// and out=), and the program runs with the application's pixel allocator setting, as every
// benchmark does (benchsupport::initialize). The peers run in bench/peers/opencv_pixel_peers.py (Debian's python3-opencv),
// once untimed and then once for each repetition: the peer rows give each repetition one of the
// peer's runs, so that their median is the peer's median. Rows ratios/<operation>/<size> give
// ours / peer, median over median (below 1: faster than the peer).
//
//   taskset -c 5 build/bench/bench_fx_pixel_peers
#include "bench/BenchMain.h"
#include "BenchSupport.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxColourModels.h"
#include "fxlib/blur/FxRgbaBlurs.h"
#include "fxlib/colour/FxColourSpaces.h"
#include "fxlib/sketch/EdgeMasks.h"
#include "fxlib/sketch/WarpBrush.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Size
{
    const char* name;
    int width, height;
};
constexpr Size sizes[] = { { "1300x975", 1300, 975 }, { "12MP", 4000, 3000 } };

// Everything both sides read, made once per size before any timing.
struct Inputs
{
    std::unique_ptr<SxImageRgbaBytes> photo, flipped, hsv, labBytes;
    std::unique_ptr<SxImageRgbaFloat> labFloat;
    std::unique_ptr<SxImageAlphaByte> grey;
    std::unique_ptr<DisplacementField> field;
};

const Inputs& inputsFor (const Size& size)
{
    static std::map<std::string, Inputs> made;
    auto& in = made[size.name];
    if (in.photo != nullptr)
        return in;
    const int w = size.width, h = size.height;
    in.photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, w, h);
    in.flipped = std::make_unique<SxImageRgbaBytes> (w, h);
    in.hsv = std::make_unique<SxImageRgbaBytes> (w, h);
    in.grey = std::make_unique<SxImageAlphaByte> (w, h);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* row = in.photo->getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            in.flipped->getLinePointer (y)[x] = row[w - 1 - x];
            in.grey->getLinePointer (y)[x] = (juce::uint8) ((row[x] >> 16) & 255u);
        }
        rgbToHsvRow (row, in.hsv->getLinePointer (y), w);
    }
    in.labBytes = std::make_unique<SxImageRgbaBytes> (w, h);
    in.labFloat = std::make_unique<SxImageRgbaFloat> (w, h);
    in.photo->toLabFloat (*in.labFloat);
    in.field = std::make_unique<DisplacementField> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            in.field->at (x, y).x = 6.0f * std::sin ((float) y * 0.011f) + 2.5f * std::sin ((float) x * 0.007f);
            in.field->at (x, y).y = 6.0f * std::cos ((float) x * 0.009f) - 1.5f;
        }
    return in;
}

// What an operation writes.
struct Buffers
{
    Buffers (int w, int h)
        : out (w, h)
        , greyOut (w, h)
        , floatOut (w, h)
    {
    }
    SxImageRgbaBytes out;
    SxImageAlphaByte greyOut;
    SxImageRgbaFloat floatOut;
    std::unique_ptr<SxImageRgbaBytes> scratch; // for an operation that works in place
};

// The operation under measure: prepare (untimed, before each call) and run (timed).
struct Operation
{
    const char* name;
    std::function<void (const Inputs&, Buffers&)> run;
    std::function<void (const Inputs&, Buffers&)> prepare;
};

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = {
        { "hsvToRgb",
          [] (const Inputs& in, Buffers& b)
          {
              for (int y = 0; y < b.out.height; ++y)
                  hsvToRgbRow (in.hsv->getLinePointer (y), b.out.getLinePointer (y), b.out.width);
          },
          {} },
        { "rgbToHsv",
          [] (const Inputs& in, Buffers& b)
          {
              for (int y = 0; y < b.out.height; ++y)
                  rgbToHsvRow (in.photo->getLinePointer (y), b.out.getLinePointer (y), b.out.width);
          },
          {} },
        { "toLabBytes", [] (const Inputs& in, Buffers& b) { in.photo->toLabBytes (b.out); }, {} },
        { "toLabFloat", [] (const Inputs& in, Buffers& b) { in.photo->toLabFloat (b.floatOut); }, {} },
        { "labToRgb", [] (const Inputs& in, Buffers& b) { labFloatToRgba (b.out, *in.labFloat); }, {} },
        { "darken", [] (const Inputs& in, Buffers& b) { blendDarken (b.out, *in.photo, *in.flipped); }, {} },
        { "multiply",
          [] (const Inputs& in, Buffers& b) { blendMultiply (b.out, *in.photo, *in.flipped, nullptr); },
          {} },
        { "screen", [] (const Inputs& in, Buffers& b) { blendScreen (b.out, *in.photo, *in.flipped); }, {} },
        { "sobel", [] (const Inputs& in, Buffers& b) { sobelEdgesAlpha (*in.grey, b.greyOut); }, {} },
        { "adaptiveThreshold",
          [] (const Inputs& in, Buffers& b) { adaptiveThresholdAlpha (*in.grey, b.greyOut, 10.0f, 0.5f); },
          {} },
        { "lanczosHalf",
          [] (const Inputs& in, Buffers& b)
          { b.scratch->resizeLanczos ((float) (in.photo->width / 2), (float) (in.photo->height / 2)); },
          [] (const Inputs& in, Buffers& b) { b.scratch = std::make_unique<SxImageRgbaBytes> (*in.photo); } },
        { "remap",
          [] (const Inputs& in, Buffers& b) { b.out.applyDisplacement (*in.photo, *in.field, 1.0f, nullptr); },
          {} },
        { "stackBlur", [] (const Inputs& in, Buffers& b) { stackBlur (*in.photo, b.out, 10.0f); }, {} },
    };
    return ops;
}

std::map<std::string, std::vector<double>>& ourTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// The peer's runs for one size, started the first time a peer row of that size runs.
const benchsupport::PeerTimes& peerTimes (const Size& size)
{
    static std::map<std::string, benchsupport::PeerTimes> times;
    const auto it = times.find (size.name);
    if (it != times.end())
        return it->second;
    const int runs = benchsupport::repetitions();
    return times[size.name] = benchsupport::runPeerOnPicture ("tw_fx_pixel_peers",
                                                              juce::String (TW_BENCH_PEERS) + "/opencv_pixel_peers.py",
                                                              *inputsFor (size).photo, runs);
}

void BM_Ours (benchmark::State& state, const Operation* op, const Size* size)
{
    const auto& in = inputsFor (*size);
    Buffers buffers (size->width, size->height);
    // One untimed call: the tables that are made on first use are made here.
    if (op->prepare)
        op->prepare (in, buffers);
    op->run (in, buffers);
    for (auto _ : state)
    {
        if (op->prepare)
            op->prepare (in, buffers);
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        op->run (in, buffers);
        const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
        state.SetIterationTime (ms / 1000.0);
        ourTimes()[std::string (op->name) + "/" + size->name].push_back (ms);
        benchmark::DoNotOptimize (buffers.out.pixels);
        benchmark::DoNotOptimize (buffers.greyOut.pixels);
        benchmark::DoNotOptimize (buffers.floatOut.pixels);
    }
}

void BM_Peer (benchmark::State& state, const Operation* op, const Size* size)
{
    benchsupport::replayPeer (state, peerTimes (*size), op->name);
}

void BM_Ratio (benchmark::State& state, const Operation* op, const Size* size)
{
    for (auto _ : state)
    {
    }
    const auto& peer = peerTimes (*size);
    const auto ours = ourTimes().find (std::string (op->name) + "/" + size->name);
    const auto theirs = peer.find (op->name);
    if (ours == ourTimes().end() || theirs == peer.end() || theirs->second.empty())
    {
        state.SkipWithError ("no times of both sides (the filter left one out, or python3-opencv is missing)");
        return;
    }
    const double oursMs = benchsupport::medianOf (ours->second), peerMs = benchsupport::medianOf (theirs->second);
    state.counters["ours_ms"] = oursMs;
    state.counters["peer_ms"] = peerMs;
    state.counters["ours_over_peer"] = oursMs / peerMs;
}
} // namespace

int main (int argc, char** argv)
{
    benchsupport::initialize (&argc, argv);
    for (const auto& size : sizes)
        for (const auto& op : operations())
        {
            const std::string suffix = std::string (op.name) + "/" + size.name;
            benchmark::RegisterBenchmark (("fx/" + suffix).c_str(), BM_Ours, &op, &size)
                ->Unit (benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations (1);
            benchmark::RegisterBenchmark (("peer/" + suffix).c_str(), BM_Peer, &op, &size)
                ->Unit (benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations (1);
        }
    for (const auto& size : sizes)
        for (const auto& op : operations())
            benchmark::RegisterBenchmark (("ratios/" + std::string (op.name) + "/" + size.name).c_str(), BM_Ratio, &op,
                                          &size)
                ->Iterations (1)
                ->Repetitions (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
