#include "fxlib/blur/FxBoxBlurs.h"
#include "geometry/PixelCompositing.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

std::pair<float, float> FloatPlane::getRange() const noexcept
{
    float lo = 65535.0f, hi = -65535.0f;
    const size_t count = data != nullptr && width > 0 && height > 0 ? (size_t) width * (size_t) height : 0;
    for (size_t i = 0; i < count; ++i)
    {
        lo = std::min (lo, data[i]);
        hi = std::max (hi, data[i]);
    }
    return { lo, hi };
}

// One half of the paper shadow's work on a second thread: it runs the job it is given (tracing
// its plane rows, or compositing its image rows) and owns nothing.
class ShadowPaperThread : public juce::Thread
{
public:
    explicit ShadowPaperThread (std::function<void()> jobToRun)
        : juce::Thread ("ShadowPaperThread")
        , job (std::move (jobToRun))
    {
    }
    ~ShadowPaperThread() override
    {
        // The caller has waited already; this only guards a thread destroyed on another road.
        waitForThreadToExit (-1);
    }
    void run() override { job(); }

private:
    std::function<void()> job;
};

namespace
{
// Runs top and bottom at once when two processors are there, else one after the other.
void runInTwoHalves (const std::function<void()>& top, const std::function<void()>& bottom)
{
    if (getNumberOfCpus() < 2)
    {
        top();
        bottom();
        return;
    }
    // The halves allocate a little as they scale rows: a failure on the worker is handed to the
    // caller once both halves are done, as it would come from the caller's own half.
    std::exception_ptr failure;
    ShadowPaperThread worker (
        [&]
        {
            try
            {
                top();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        });
    worker.startThread();
    bottom();
    worker.waitForThreadToExit (-1);
    if (failure != nullptr)
        std::rethrow_exception (failure);
}

// Blocks of `block` rows of 0 .. rows - 1 handed out one at a time to whichever of the two halves
// is free; work gets a block's first and last row and which half (0 or 1) takes it.
void runInBlocks (int rows, int block, const std::function<void (int, int, int)>& work)
{
    std::atomic<int> next { 0 };
    const auto take = [&] (int taker)
    {
        for (int top = next.fetch_add (1) * block; top < rows; top = next.fetch_add (1) * block)
            work (top, std::min (rows - 1, top + block - 1), taker);
    };
    runInTwoHalves ([&] { take (0); }, [&] { take (1); });
}

// Rows firstRow .. firstRow + band height - 1 of `source` resized to width x height (mode 3),
// into band: the whole destination box is kept and only moved up, so every row is averaged over
// exactly the source window it has in the whole resize, and the bytes are the same.
void scaleRowsOfResize (const SxImageAlphaByte& source, SxImageAlphaByte& band, int width, int height, int firstRow)
{
    FloatBox from (0.0f, 0.0f, (float) source.width, (float) source.height);
    FloatBox to (0.0f, (float) -firstRow, (float) width, (float) (height - firstRow));
    band.resampleFrom (source, from, to, 3);
}

// trunc(v * 255) kept inside int: heights far outside any relief cannot overflow the conversion,
// and a height that is no number counts as 0.
int heightUnits (float v) noexcept
{
    const float units = v * 255.0f;
    return units == units ? (int) juce::jlimit (-2.0e9f, 2.0e9f, units) : 0;
}

bool insideField (float px, float py, int W, int H) noexcept
{
    return px >= 0.0f && py >= 0.0f && px < (float) W && py < (float) H;
}

float sampleAt (const FloatPlane& plane, float px, float py) noexcept
{
    return plane.getLinePointer ((int) py)[(int) px];
}

juce::uint32 shadowColourOf (const SxLight& light) noexcept
{
    // A strength that is no number casts no shadow.
    const float level = light.shadowStrength * 255.0f;
    const int a = level > 0.0f ? (int) std::min (level, 255.0f) : 0;
    return (light.shadowColor & 0xffffff00u) | (juce::uint32) a;
}

// The light's shadow colour over image rows firstRow .. lastRow of the image area (il, it, ir,
// ib), the shadow mask read at (column - il, row - it). Coverage is round(s * m / 255) / 255 with
// m the caller's mask byte (255 without one; 0 beyond a mask smaller than the image).
void compositeShadowRows (SxImageRgbaBytes& image, const SxImageAlphaByte& shadow, const SxImageAlphaByte* mask,
                          juce::uint32 colour, int il, int it, int ir, int firstRow, int lastRow)
{
    for (int y = firstRow; y <= lastRow; ++y)
    {
        const int sy = y - it;
        if (sy < 0 || sy >= shadow.height)
            continue;
        const juce::uint8* s = shadow.getLinePointer (sy);
        const bool maskRow = mask != nullptr && y < mask->height;
        const juce::uint8* m = maskRow ? mask->getLinePointer (y) : nullptr;
        juce::uint32* line = image.getLinePointer (y);
        const int right = std::min (ir, std::min (image.width - 1, il + shadow.width - 1));
        for (int x = std::max (il, 0); x <= right; ++x)
        {
            int mb = 255;
            if (mask != nullptr)
                mb = maskRow && x < mask->width ? m[x] : 0;
            const int c = sxpixel::round255 (s[x - il] * mb);
            if (c != 0)
                blendColorOverPixel (reinterpret_cast<juce::uint8*> (line + x), colour, (float) c / 255.0f);
        }
    }
}

// The light's shadow mask (plane-sized) scaled to the image area and composited.
void applyShadowMask (SxImageRgbaBytes& image, SxImageAlphaByte& shadow, const SxImageAlphaByte* mask,
                      juce::uint32 colour, int il, int it, int ir, int ib)
{
    const int w = ir - il + 1, h = ib - it + 1;
    if (w <= 0 || h <= 0)
        return;
    if (shadow.width != w || shadow.height != h)
        shadow.resize (w, h, 3);
    const int lastRow = std::min (ib, image.height - 1);
    compositeShadowRows (image, shadow, mask, colour, il, it, ir, std::max (it, 0), lastRow);
}

// The paper march compares heights as whole units (heightUnits) only, so both planes are read as
// their units, side by side in one cell: a step of a ray then fetches one cell instead of a sample
// from each plane, and when every unit fits 16 bits (any relief within about +-128) from half the
// memory, which keeps more of the rays' reach in each core's own cache. Either width holds exactly
// the units the samples give, so the shadows do not depend on which is used.
struct PaperUnits
{
    std::vector<std::int16_t> narrow;
    std::vector<std::int32_t> wide;
    int width = 0;

    PaperUnits (const FloatPlane& heights, const FloatPlane& paper)
        : width (heights.width)
    {
        if (! fill (narrow, heights, paper))
        {
            narrow = {};
            fill (wide, heights, paper);
        }
    }

    // Both planes' units into cells; false (cells left half written) when a unit does not fit.
    template <typename Unit>
    static bool fill (std::vector<Unit>& cells, const FloatPlane& heights, const FloatPlane& paper)
    {
        const int W = heights.width, H = heights.height;
        cells.resize (2 * (size_t) W * (size_t) H);
        std::atomic<bool> fits { true };
        sxparallel::forRowBands (H, W,
                                 [&] (int firstRow, int endRow)
                                 {
                                     for (int y = firstRow; y < endRow && fits.load (std::memory_order_relaxed); ++y)
                                     {
                                         const float* h = heights.getLinePointer (y);
                                         const float* p = paper.getLinePointer (y);
                                         Unit* c = cells.data() + 2 * (size_t) y * (size_t) W;
                                         for (int x = 0; x < W; ++x)
                                         {
                                             const int a = heightUnits (h[x]), b = heightUnits (p[x]);
                                             if (a != (Unit) a || b != (Unit) b)
                                             {
                                                 fits = false;
                                                 return;
                                             }
                                             c[2 * x] = (Unit) a;
                                             c[2 * x + 1] = (Unit) b;
                                         }
                                     }
                                 });
        return fits;
    }
};

// The paper-shadow march of one light over plane rows firstRow .. lastRow and columns
// firstColumn .. lastColumn, into the sub-mask whose origin is (pl, pt).
struct PaperTrace
{
    const FloatPlane* heights; // where each ray starts, as the float it climbs from
    const PaperUnits* units;
    int W, H;
    float sx, sy, zStep, tol, lo, hi;

    void rows (SxImageAlphaByte& out, int pl, int pt, int pr, int firstRow, int lastRow) const noexcept
    {
        columns (out, pl, pt, pl, pr, firstRow, lastRow);
    }

    void columns (SxImageAlphaByte& out, int pl, int pt, int firstColumn, int lastColumn, int firstRow,
                  int lastRow) const noexcept
    {
        if (! units->narrow.empty())
            march (units->narrow.data(), out, pl, pt, firstColumn, lastColumn, firstRow, lastRow);
        else
            march (units->wide.data(), out, pl, pt, firstColumn, lastColumn, firstRow, lastRow);
    }

    template <typename Unit>
    void march (const Unit* cells, SxImageAlphaByte& out, int pl, int pt, int firstColumn, int lastColumn, int firstRow,
                int lastRow) const noexcept
    {
        const int T = (int) (tol * 255.0f), T3 = (int) (tol * 3.0f * 255.0f);
        const int floor = heightUnits (lo);
        // The units of a ray that has met no sample yet.
        const int nothing = heightUnits (-65535.0f);
        const size_t stride = 2 * (size_t) units->width;
        for (int y = firstRow; y <= lastRow; ++y)
        {
            const Unit* row = cells + (size_t) y * stride;
            const float* start = heights->getLinePointer (y);
            juce::uint8* o = out.getLinePointer (y - pt);
            for (int x = firstColumn; x <= lastColumn; ++x)
            {
                const int H0 = row[2 * x], P0 = row[2 * x + 1];
                float cur = start[x], px = (float) x, py = (float) y;
                int K = nothing, P = nothing, L = 0;
                bool touched = false;
                for (;;)
                {
                    L = heightUnits (cur);
                    touched = (std::abs (L - K) <= T || std::abs (L - P) <= T) && std::abs (L - H0) > T3 &&
                              std::abs (L - P0) > T3;
                    if (touched || cur >= hi || ! insideField (px, py, W, H))
                        break;
                    px += sx;
                    py += sy;
                    cur += zStep;
                    if (insideField (px, py, W, H))
                    {
                        const Unit* c = cells + (size_t) (int) py * stride + 2 * (size_t) (int) px;
                        K = c[0];
                        P = c[1];
                    }
                }
                if (touched && std::abs (L - floor) > T)
                    o[x - pl] = 255;
            }
        }
    }
};

// The paper trace of one light, or false when the light throws no shadow (straight overhead).
bool paperTraceFor (const SxShading& shading, int lightIndex, const FloatPlane& heights, const PaperUnits& units,
                    float length, float lo, float hi, PaperTrace& trace)
{
    const float range = std::abs (hi - lo);
    float step[2] = { 0.0f, 0.0f };
    shading.shadowStep (step, length, lightIndex);
    const float d = std::sqrt (step[0] * step[0] + step[1] * step[1]);
    if (! (d > 0.0f))
        return false;
    trace = { &heights, &units, heights.width, heights.height, step[0], step[1], range / 255.0f, 0.0f, lo, hi };
    if (d < 1.0f)
    {
        trace.sx = step[0] / d;
        trace.sy = step[1] / d;
        trace.zStep = range / 255.0f / d;
    }
    trace.tol = 2.0f * trace.zStep;
    return true;
}

float planeScaleOf (const FloatPlane& heights) noexcept
{
    return (float) std::max (heights.width, heights.height) / 1024.0f;
}

bool usableField (const FloatPlane& heights) noexcept
{
    return heights.data != nullptr && heights.width > 0 && heights.height > 0;
}
} // namespace

void SxShading::castShadows (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                             float strength) const
{
    if (! usableField (heights) || image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const int W = heights.width, H = heights.height;
    // The range comes from the field's own samples, so a relief far above or below zero casts
    // the same shadows as the same relief near zero.
    const auto [lo, hi] = heights.getRange();
    const float range = std::abs (hi - lo);
    if (! (range > 0.0f))
        return; // a flat field casts nothing (every ray would meet its own height)
    const float zStep = range / 50.0f;
    const float length = range * 0.15f * strength * planeScaleOf (heights);
    const float pictureScale = (float) std::max (image.width, image.height) / 1024.0f;

    for (int li = 0; li < getNumLights(); ++li)
    {
        const SxLight& light = *lights[(size_t) li];
        float step[2] = { 0.0f, 0.0f };
        shadowStep (step, length, li);
        SxImageAlphaByte shadow (W, H);
        for (int y = 0; y < H; ++y)
        {
            const float* row = heights.getLinePointer (y);
            juce::uint8* out = shadow.getLinePointer (y);
            for (int x = 0; x < W; ++x)
            {
                float cur = row[x], hit = -65535.0f, px = (float) x, py = (float) y;
                while (cur <= hi && insideField (px, py, W, H))
                {
                    px += step[0];
                    py += step[1];
                    cur += zStep;
                    if (insideField (px, py, W, H))
                        hit = sampleAt (heights, px, py);
                    if (! (cur > hit))
                        break;
                }
                if (hit >= cur)
                    out[x] = 255;
            }
        }
        if (shadow.width != image.width || shadow.height != image.height)
            shadow.resize (image.width, image.height, 3);
        SxImageAlphaByte blurred (image.width, image.height);
        blurAlpha (shadow, blurred, light.shadowRadius * 0.25f * pictureScale);
        applyShadowMask (image, blurred, mask, shadowColourOf (light), 0, 0, image.width - 1, image.height - 1);
    }
}

void SxShading::castContactShadows (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                                    float strength) const
{
    if (! usableField (heights) || image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const int W = heights.width, H = heights.height;
    const auto [lo, hi] = heights.getRange();
    const float range = std::abs (hi - lo);
    if (! (range > 0.0f))
        return; // the half-pixel step would divide by a zero step length
    const float length = range * 0.02549019642f * strength * planeScaleOf (heights);
    const int floor = heightUnits (lo);

    for (int li = 0; li < getNumLights(); ++li)
    {
        const SxLight& light = *lights[(size_t) li];
        float step[2] = { 0.0f, 0.0f };
        shadowStep (step, length, li);
        const float d = std::sqrt (step[0] * step[0] + step[1] * step[1]);
        if (! (d > 0.0f))
            continue; // straight overhead: no direction to march in
        const float u = 0.5f / d;
        const float sx = step[0] * u, sy = step[1] * u;
        const float zStep = range / 255.0f * u;
        const float tol = 2.0f * zStep;
        const int E = (int) (tol * 255.0f), G = (int) (tol * 5.0f * 255.0f);
        SxImageAlphaByte shadow (W, H);
        for (int y = 0; y < H; ++y)
        {
            const float* row = heights.getLinePointer (y);
            juce::uint8* out = shadow.getLinePointer (y);
            for (int x = 0; x < W; ++x)
            {
                const int H0 = heightUnits (row[x]);
                float cur = row[x], hit = -65535.0f, px = (float) x, py = (float) y;
                int L = 0, K = 0;
                for (;;)
                {
                    L = heightUnits (cur);
                    K = heightUnits (hit);
                    if (std::abs (L - K) <= E && std::abs (L - H0) > G)
                        break;
                    if (cur >= hi || ! insideField (px, py, W, H))
                        break;
                    px += sx;
                    py += sy;
                    cur += zStep;
                    if (insideField (px, py, W, H))
                        hit = sampleAt (heights, px, py);
                }
                if (std::abs (L - K) <= E && std::abs (L - floor) > E && std::abs (L - H0) > G)
                    out[x] = 255;
            }
        }
        applyShadowMask (image, shadow, mask, shadowColourOf (light), 0, 0, image.width - 1, image.height - 1);
    }
}

void SxShading::renderShadowPaper (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                                   const FloatPlane& paperHeights, float strength, const FloatBox* area) const
{
    if (! usableField (heights) || image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const int W = heights.width, H = heights.height;
    if (paperHeights.data == nullptr || paperHeights.width < W || paperHeights.height < H)
        return;
    int pl = 0, pt = 0, pr = W - 1, pb = H - 1;
    int il = 0, it = 0, ir = image.width - 1, ib = image.height - 1;
    if (area != nullptr)
    {
        FloatBox box = *area;
        box.clipTo (FloatBox (0.0f, 0.0f, (float) (W - 1), (float) (H - 1)));
        pl = (int) box.left;
        pt = (int) box.top;
        pr = (int) box.right;
        pb = (int) box.bottom;
        const float k = (float) image.width / (float) W;
        il = (int) ((float) pl * k);
        it = (int) ((float) pt * k);
        ir = (int) ((float) pr * k);
        ib = (int) ((float) pb * k);
    }
    const auto [lo, hi] = heights.getRange();
    if (! (std::abs (hi - lo) > 0.0f) || pr < pl || pb < pt)
        return; // a flat field casts nothing
    const float length = std::abs (hi - lo) * 0.021568628f * strength * planeScaleOf (heights);
    const PaperUnits units (heights, paperHeights);
    for (int li = 0; li < getNumLights(); ++li)
    {
        PaperTrace trace;
        if (! paperTraceFor (*this, li, heights, units, length, lo, hi, trace))
            continue;
        SxImageAlphaByte shadow (pr - pl + 1, pb - pt + 1);
        trace.rows (shadow, pl, pt, pr, pt, pb);
        applyShadowMask (image, shadow, mask, shadowColourOf (*lights[(size_t) li]), il, it, ir, ib);
    }
}

void SxShading::renderShadowPaperThreaded (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                                           const FloatPlane& paperHeights, float strength) const
{
    if (getNumberOfCpus() < 2 || ! usableField (heights) || heights.height < 2)
    {
        renderShadowPaper (image, mask, heights, paperHeights, strength, nullptr);
        return;
    }
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const int W = heights.width, H = heights.height;
    if (paperHeights.data == nullptr || paperHeights.width < W || paperHeights.height < H)
        return;
    const auto [lo, hi] = heights.getRange();
    if (! (std::abs (hi - lo) > 0.0f))
        return;
    const float length = std::abs (hi - lo) * 0.021568628f * strength * planeScaleOf (heights);

    // Each light's whole-field mask is traced on two threads, then scaled and laid over the
    // whole image on two threads: the same steps as one thread, so the same bytes, with the mask
    // applied and no seam between the threads' rows.
    auto units = std::make_unique<const PaperUnits> (heights, paperHeights);
    std::vector<PaperTrace> traces ((size_t) getNumLights());
    std::vector<std::unique_ptr<SxImageAlphaByte>> shadows ((size_t) getNumLights());
    for (int li = 0; li < getNumLights(); ++li)
        if (paperTraceFor (*this, li, heights, *units, length, lo, hi, traces[(size_t) li]))
            shadows[(size_t) li] = std::make_unique<SxImageAlphaByte> (W, H);
    // Whole rows: with the planes read as 16-bit units side by side, the rays of a block of rows
    // reach little enough of them that narrow column strips no longer pay for the rays cut at
    // their edges. One light at a time over all its rows, both threads on it together: the rays
    // of a light sweep one band of the field beside the rows they start from, which the two
    // threads, tracing neighbouring rows, read alike; two lights pointing different ways at once
    // sweep two bands, more than the cores' own caches hold, and each thread keeps fetching
    // them afresh.
    std::vector<size_t> casting;
    for (size_t li = 0; li < shadows.size(); ++li)
        if (shadows[li] != nullptr)
            casting.push_back (li);
    constexpr int blockRows = 4;
    const int blocksPerLight = (H + blockRows - 1) / blockRows;
    // Small blocks of rows handed out one at a time to whichever thread is free: rays differ in
    // length with the relief and the lights, and a thread can be held up by other work on the
    // machine, so a fixed share leaves one thread waiting on the other; this way they finish
    // within a block of each other.
    if (! casting.empty())
        runInBlocks (blocksPerLight * (int) casting.size(), 1,
                     [&] (int block, int, int)
                     {
                         const size_t li = casting[(size_t) (block / blocksPerLight)];
                         const int firstRow = (block % blocksPerLight) * blockRows;
                         traces[li].columns (*shadows[li], 0, 0, 0, W - 1, firstRow,
                                             std::min (H - 1, firstRow + blockRows - 1));
                     });
    // Freed before the compositing: a lower peak lets the allocator keep reusing the same pages
    // from call to call instead of handing them back and faulting fresh ones in every time.
    units.reset();

    // Every light's mask scaled to the image a band of rows at a time, in each thread's own small
    // buffers, and all of them laid over those rows in the lights' order while the rows are at
    // hand: the same scaled bytes and the same blends per pixel as scaling each mask whole and
    // laying one light after another over the whole image, without writing and reading back a
    // full-size mask per light.
    std::vector<const SxImageAlphaByte*> masks;
    std::vector<juce::uint32> colours;
    for (size_t li = 0; li < shadows.size(); ++li)
        if (shadows[li] != nullptr)
        {
            masks.push_back (shadows[li].get());
            colours.push_back (shadowColourOf (*lights[li]));
        }
    if (masks.empty())
        return;
    // About 128 KB of scaled rows per light and thread: they stay in the core's own cache between
    // being scaled and being laid over the picture.
    const int bandRows = juce::jlimit (1, 32, 131072 / image.width);
    const auto bandsForOneThread = [&]
    {
        std::vector<std::unique_ptr<SxImageAlphaByte>> bands (masks.size());
        for (size_t k = 0; k < masks.size(); ++k)
            if (masks[k]->width != image.width || masks[k]->height != image.height)
                bands[k] = std::make_unique<SxImageAlphaByte> (image.width, bandRows);
        return bands;
    };
    std::vector<std::unique_ptr<SxImageAlphaByte>> bandsOfThread[2] = { bandsForOneThread(), bandsForOneThread() };
    runInBlocks (image.height, bandRows,
                 [&] (int firstRow, int lastRow, int taker)
                 {
                     auto& bands = bandsOfThread[taker];
                     for (size_t k = 0; k < masks.size(); ++k)
                         if (bands[k] != nullptr)
                             scaleRowsOfResize (*masks[k], *bands[k], image.width, image.height, firstRow);
                     for (int y = firstRow; y <= lastRow; ++y)
                         for (size_t k = 0; k < masks.size(); ++k)
                         {
                             const bool scaled = bands[k] != nullptr;
                             compositeShadowRows (image, scaled ? *bands[k] : *masks[k], mask, colours[k], 0,
                                                  scaled ? firstRow : 0, image.width - 1, y, y);
                         }
                 });
}
