/*
 * Adds the relief of paper creases to a float height plane and folds flaps of a picture over their
 * line. Segments and style records are copied and prepared first, then each crease visits the
 * pixels of its clipped bounding box. Crease and Fold go through a ridge profile with round ends,
 * Step and Groove through a ramp; Flap is passed over there and drawn by foldOverFlaps. The
 * parallel driver and its workers share the planes, the mask and one counter of row chunks, so
 * these must outlive the workers.
 */
#include "geometry/paper/PaperCreases.h"
#include "geometry/RowChunks.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Noise coordinates are divided by this, so a crease looks the same at every picture size.
float creaseNoiseScale (const FloatPlane& heights) noexcept
{
    // The factor is 1/1024: a plane whose larger side is 1024 gives 1, one of 2048 gives 2, so
    // pixel 200 of the larger plane reads the noise that pixel 100 of the smaller one does.
    return (float) std::max (heights.width, heights.height) * 0.0009765625f;
}

// Truncation towards zero, saturated, so that a segment far off the plane (or not a number)
// gives an empty range instead of an undefined conversion.
int truncToInt (float v) noexcept
{
    // The negated comparison also catches NaN, for which every ordering test is false; v != v then
    // tells it apart from a very low value.
    if (! (v > -1.0e9f))
        return v != v ? 0 : -1000000000;
    return v < 1.0e9f ? (int) v : 1000000000;
}

// A segment's end points, nudged off the axes, with its direction in double precision.
struct CreaseLine
{
    double x1, y1, x2, y2, ux, uy, length;

    // The direction is refreshed before anything is copied, so unit vector and length belong to
    // the end points stored with them. That call is why the segment cannot be const.
    explicit CreaseLine (SxSegment& segment) noexcept
    {
        segment.updateDirection();
        x1 = segment.mPt1.x;
        y1 = segment.mPt1.y;
        x2 = segment.mPt2.x;
        y2 = segment.mPt2.y;
        ux = segment.unitX;
        uy = segment.unitY;
        length = segment.length;
    }
    float along (int x, int y) const noexcept { return (float) (ux * ((double) x - x1) + uy * ((double) y - y1)); }
    // With y downwards, a line running right has its positive side below: from (0, 50) with
    // direction (1, 0), pixel (30, 60) gives along 30 and across 10. Swapping the end points flips
    // the sign.
    float across (int x, int y) const noexcept { return (float) (ux * ((double) y - y1) - uy * ((double) x - x1)); }
};

// Inclusive pixel ranges of a crease: its bounding box grown by reach, inside the band and the
// plane (lastColumn and lastRow are the highest indices the type may write).
struct CreaseRange
{
    int x0, x1, y0, y1;
};

// Ends at x 10 and 20 with reach 5 in a band from 0 to 99 give columns 5 to 25. A crease outside
// the band gets a first index above the last, so the callers' loops do not run.
CreaseRange creaseRange (const SxSegment& s, float reach, const FloatBox& band, int lastColumn, int lastRow) noexcept
{
    CreaseRange r;
    r.x0 = std::max ({ truncToInt (std::min (s.mPt1.x, s.mPt2.x) - reach), truncToInt (band.left), 0 });
    r.x1 =
        std::min (truncToInt (std::max (s.mPt1.x, s.mPt2.x) + reach), std::min (lastColumn, truncToInt (band.right)));
    r.y0 = std::max ({ truncToInt (std::min (s.mPt1.y, s.mPt2.y) - reach), truncToInt (band.top), 0 });
    r.y1 = std::min (truncToInt (std::max (s.mPt1.y, s.mPt2.y) + reach), std::min (lastRow, truncToInt (band.bottom)));
    return r;
}

// Reads the mask at a plane pixel, whatever the two sizes: a mask 512 wide under a plane 1024 wide
// has scaleX 0.5, so column 300 reads mask column 150. A null mask may be held, but at
// dereferences it, so callers test for null first.
struct MaskSampler
{
    const SxImageAlphaByte* mask;
    float scaleX = 1.0f, scaleY = 1.0f;

    MaskSampler (const SxImageAlphaByte* m, const FloatPlane& heights) noexcept
        : mask (m)
    {
        if (mask != nullptr)
        {
            scaleX = (float) mask->width / (float) heights.width;
            scaleY = (float) mask->height / (float) heights.height;
        }
    }
    float at (int x, int y) const noexcept
    {
        juce::uint8 b = 0;
        mask->sample (b, (float) x * scaleX, (float) y * scaleY, 1);
        return (float) b;
    }
};

// The ridge profile shared by creases, folds and the raw profile: the normalised distance o of a
// pixel (0 on the line, 1 at the radius) turned into the height factor v, with the bumps of the
// core written straight into the plane.
struct RidgeShape
{
    // Width of the core as a share of the radius. renderRidge sets it to scale * 3 / halfWidth
    // with a radius of 0.75 * halfWidth, so the core is 2.25 * scale pixels wide on each side,
    // whatever the crease's width.
    float core;
    float bumpAmplitude; // the amplitude the bumps are scaled by, divided by 7
    const SxCreaseData& crease;
    const MaskSampler& mask;
    float scale;

    // Returns v before cubing and may also change heightAtPixel, so the caller must pass the
    // plane's own element and add the ridge height afterwards.
    float heightFactor (float o, int x, int y, float& heightAtPixel) const noexcept
    {
        if (o < core)
        {
            // z runs from 0 on the line to 1 at the core's edge. There the bumps have faded to
            // nothing and the flattened o equals core again, so the profile has no jump; on the
            // line o becomes half the core.
            const float z = o / core;
            if (crease.mBumps != 0.0f)
            {
                const float n = crease.noise.valueAt ((float) x * 0.15f / scale, (float) y * 0.15f / scale);
                heightAtPixel -= (n - 0.5f) * square (1.0f - z) * crease.wayUpSign * crease.mBumps * bumpAmplitude;
            }
            // Flattens the top of the profile to its value at half the core.
            o = (square (z) * 0.5f + 0.5f) * core;
        }
        if (crease.mUneven != 0.0f && mask.mask != nullptr && o < 1.0f)
        {
            // The seventh power keeps the mask's effect close to the line: p is 0.48 at o = 0.1
            // but only 0.008 at o = 0.5. A bright mask makes o smaller, which lifts the pixel;
            // with mask 255 and mUneven 1, o = 0.1 becomes about 0.052.
            const float p = std::pow (1.0f - o, 7.0f);
            o *= 1.0f - juce::jlimit (0.0f, 1.0f, mask.at (x, y) / 255.0f * crease.mUneven * p);
        }
        float v = 1.0f - o;
        if (crease.mUneven != 0.0f)
        {
            // A much slower noise than the bumps varies the height along the crease. At mUneven 1,
            // noise from 0 to 1 gives factors from 1.0625 to 0.9375, which the caller's cube makes
            // stronger.
            const float n = crease.noise.valueAt ((float) x * 0.0085f / scale, (float) y * 0.0085f / scale);
            v *= 1.0f - crease.mUneven * 0.25f * ((n - 0.5f) * 0.5f);
        }
        return v;
    }
};

// Squared distance from (x, y) to the segment, with round ends.
float squaredSegmentDistance (const CreaseLine& line, int x, int y) noexcept
{
    // Before the first end and past the second, the distance to that end point counts, which
    // rounds the ends; between them the distance across the line does. The square is returned so
    // that the root is taken only for pixels inside the radius.
    const float along = line.along (x, y);
    double d2;
    if (along < 0.0f)
        d2 = ((double) x - line.x1) * ((double) x - line.x1) + ((double) y - line.y1) * ((double) y - line.y1);
    else if ((double) along > line.length)
        d2 = ((double) x - line.x2) * ((double) x - line.x2) + ((double) y - line.y2) * ((double) y - line.y2);
    else
    {
        const double across = line.across (x, y);
        d2 = across * across;
    }
    return (float) d2;
}

void renderRidge (FloatPlane& heights, FloatPlane* secondaryPlane, const SxSegment& segment, const CreaseLine& line,
                  const SxCreaseData& crease, const MaskSampler& mask, const FloatBox& band, float halfWidth,
                  float amplitude, float bumpAmplitude, int lastColumn, int lastRow)
{
    // A width that truncated to 0 draws nothing; going on would divide by zero in inv and in core.
    if (halfWidth <= 0.0f)
        return;
    const float scale = creaseNoiseScale (heights);
    // The ridge ends at three quarters of the half width. With halfWidth 100 the radius is 75, and
    // an even crease at 37.5 pixels has q = 0.25, o = 0.5 and a height of 0.5 cubed, 0.125 of the
    // amplitude.
    const float r2 = square (halfWidth * 0.75f);
    const float inv = 1.0f / r2;
    const RidgeShape shape { scale * 3.0f / halfWidth, bumpAmplitude, crease, mask, scale };
    const auto range = creaseRange (segment, halfWidth, band, lastColumn, lastRow);
    for (int y = range.y0; y <= range.y1; ++y)
    {
        float* row = heights.getLinePointer (y);
        float* second = secondaryPlane != nullptr ? secondaryPlane->getLinePointer (y) : nullptr;
        for (int x = range.x0; x <= range.x1; ++x)
        {
            const float d2 = squaredSegmentDistance (line, x, y);
            if (d2 >= r2)
                continue;
            // Rounding in the product can bring q to 1 although d2 was below r2, hence the second
            // test.
            const float q = (r2 - (r2 - d2)) * inv;
            if (q >= 1.0f)
                continue;
            // The bumps go into row[x] inside this call, so the secondary plane receives the ridge
            // height without them.
            const float v = shape.heightFactor (std::sqrt (q), x, y, row[x]);
            const float h = v * v * v * crease.wayUpSign * amplitude;
            row[x] += h;
            if (second != nullptr)
                second[x] += h;
        }
    }
}

// Steps (one-sided) and grooves (both sides): the height grows with the cube of the distance
// from the line, up to the width.
void renderRamp (FloatPlane& heights, FloatPlane* secondaryPlane, const SxSegment& segment, const CreaseLine& line,
                 const SxCreaseData& crease, const FloatBox& band)
{
    const bool isStep = crease.mCreaseType == SxCreaseType::Step;
    // A width below one pixel would divide by zero; it is drawn one pixel wide.
    const float w = std::max (1.0f, (float) truncToInt (crease.mWidth));
    const float scale = creaseNoiseScale (heights);
    // A step keeps half its height at mDepth 0 (3.5 against 7 at mDepth 1), whereas a groove of
    // depth 0 is flat.
    const float full = isStep ? (crease.mDepth * 0.5f + 0.5f) * 7.0f : crease.mDepth * 7.0f;
    const auto range = creaseRange (segment, w, band, heights.width - 1, heights.height - 1);
    for (int y = range.y0; y <= range.y1; ++y)
    {
        float* row = heights.getLinePointer (y);
        float* second = secondaryPlane != nullptr ? secondaryPlane->getLinePointer (y) : nullptr;
        for (int x = range.x0; x <= range.x1; ++x)
        {
            const float across = line.across (x, y);
            // Beyond the width c stays at 1, so pixels of the range farther out get the full
            // height; the range ends the relief, not the profile.
            const float c = juce::jlimit (0.0f, 1.0f, (float) std::abs ((double) across / (double) w));
            float h;
            if (isStep)
            {
                // Only the negative side of a step is raised or lowered, so the order of the
                // segment's end points decides which side moves.
                if (across >= 0.0f)
                    continue;
                float s = std::min (std::pow (c, 3.0f), 1.0f);
                if (crease.mUneven != 0.0f)
                {
                    const float along = line.along (x, y);
                    const float n = crease.noise.valueAt (along * 0.0075f / scale, across * 0.0075f / scale);
                    // The noise weakens towards the width, where the factor is 1.45 as for a
                    // groove. With mUneven 0 this is skipped and the step peaks at full itself.
                    s *= 1.45f - std::max (1.0f - c, 0.0f) * (crease.mUneven * 0.4f * (n * 1.75f));
                }
                h = s * full * crease.wayUpSign;
            }
            else
                h = std::pow (c, 3.0f) * 1.45f * full * crease.wayUpSign;
            // Unlike a ridge, which adds the same height to both planes, a ramp enters the
            // secondary plane reversed and at a quarter of its height.
            row[x] += h;
            if (second != nullptr)
                second[x] -= h * 0.25f;
        }
    }
}
} // namespace

namespace
{
// A crease ready to draw: its segment and record prepared once, so that the many chunks of rows a
// thread draws share the preparation.
struct PreparedCrease
{
    SxSegment segment;
    SxCreaseData crease;
    CreaseLine line;
};

// Pairs beyond the shorter list are dropped. Equal input gives equal records, so every thread can
// prepare its own list and still draw the same noise.
std::vector<PreparedCrease> prepareCreases (const std::vector<SxSegment>& segments,
                                            const std::vector<SxCreaseData>& creases)
{
    std::vector<PreparedCrease> prepared;
    const size_t count = std::min (segments.size(), creases.size());
    prepared.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        SxSegment segment = segments[i];
        SxCreaseData crease = creases[i];
        // Building the line refreshes the direction of the copied segment, so it comes before the
        // record is prepared from that segment.
        const CreaseLine line (segment);
        // The record's seed is passed as the base as well, so the noise is seeded with 34 * mSeed,
        // wrapped to 32 bits: mSeed 10 gives 340.
        crease.prepareForSegment (segment, crease.mSeed);
        prepared.push_back ({ segment, crease, line });
    }
    return prepared;
}

// Creases are added in list order in every band. Float sums depend on their order, so keeping it
// the same is what makes the result independent of how the rows are split.
void drawPreparedCreases (FloatPlane& heights, FloatPlane* secondaryPlane, const std::vector<PreparedCrease>& prepared,
                          const MaskSampler& maskSampler, const FloatBox& band)
{
    for (const auto& p : prepared)
    {
        const SxCreaseData& crease = p.crease;
        const int type = crease.mCreaseType;
        if (type == SxCreaseType::Crease || type == SxCreaseType::Fold)
        {
            float depth, widthFactor;
            if (type == SxCreaseType::Crease)
            {
                // With mDepth and mWidth 1 the depth is 0.1125 and the width factor 0.31125; a
                // plane 1000 pixels on its larger side then gets a half width of 155.
                depth = crease.mDepth * 0.1f + 0.0125f;
                widthFactor = crease.mWidth * 0.2f + 0.1f + depth * 0.1f;
            }
            else
            {
                // A fold's depth grows with its width too. With mDepth and mWidth 1 the amplitude
                // is 7 and the half width on a plane of 1000 is 312, cut from 312.5.
                depth = (crease.mDepth * 0.85f + 0.15f) * ((crease.mWidth + 1.0f) * 0.5f);
                widthFactor = crease.mWidth * 0.5f + 0.125f;
            }
            const float amplitude = depth * 7.0f;
            const float halfWidth =
                (float) truncToInt (std::max ((float) heights.width, (float) heights.height) * 0.5f * widthFactor);
            renderRidge (heights, secondaryPlane, p.segment, p.line, crease, maskSampler, band, halfWidth, amplitude,
                         amplitude / 7.0f, heights.width - 2, heights.height - 2);
        }
        else if (type == SxCreaseType::Step || type == SxCreaseType::Groove)
            renderRamp (heights, secondaryPlane, p.segment, p.line, crease, band);
    }
}

// Draws chunks of whole rows taken from chunks until none are left: one taker of
// renderPaperCreases.
void drawCreaseChunks (FloatPlane& heights, FloatPlane* secondaryPlane, const std::vector<PreparedCrease>& prepared,
                       const SxImageAlphaByte* mask, RowChunks& chunks)
{
    const MaskSampler maskSampler (mask, heights);
    const float right = (float) (heights.width - 1);
    int top = 0, bottom = 0;
    // Both rows of a chunk are inclusive, as the band's edges are.
    while (chunks.take (top, bottom))
        drawPreparedCreases (heights, secondaryPlane, prepared, maskSampler,
                             FloatBox (0.0f, (float) top, right, (float) bottom));
}
} // namespace

void renderCreaseBand (FloatPlane& heights, FloatPlane* secondaryPlane, std::vector<SxSegment> segments,
                       std::vector<SxCreaseData> creases, const SxImageAlphaByte* mask, const FloatBox& band)
{
    const MaskSampler maskSampler (mask, heights);
    drawPreparedCreases (heights, secondaryPlane, prepareCreases (segments, creases), maskSampler, band);
}

// The lists are taken by value and moved in, so each worker owns its copies. The planes, the mask
// and the chunk counter are kept as plain pointers and must stay alive until the thread has ended.
PaperCreaseThread::PaperCreaseThread (FloatPlane& heightsToChange, FloatPlane* secondary,
                                      std::vector<SxSegment> segmentList, std::vector<SxCreaseData> creaseList,
                                      const SxImageAlphaByte* maskToRead, RowChunks& rowsToTake)
    : juce::Thread ("PaperCreaseThread")
    , heights (&heightsToChange)
    , secondaryPlane (secondary)
    , segments (std::move (segmentList))
    , creases (std::move (creaseList))
    , mask (maskToRead)
    , chunks (&rowsToTake)
{
}

// run does not look at the exit flag, so stopThread simply waits until the chunks have run out.
PaperCreaseThread::~PaperCreaseThread()
{
    // Never destroyed while drawing: the driver waits for the rows to be finished, however long.
    stopThread (-1);
}

void PaperCreaseThread::run()
{
    drawCreaseChunks (*heights, secondaryPlane, prepareCreases (segments, creases), mask, *chunks);
}

void renderPaperCreases (FloatPlane& heights, FloatPlane* secondaryPlane, const std::vector<SxSegment>& segments,
                         const std::vector<SxCreaseData>& creases, const SxImageAlphaByte* mask)
{
    const int h = heights.height;
    if (heights.width <= 0 || h <= 0)
        return;
    // The calling thread counts as one of these, so at most three workers are made, and none with
    // a single processor.
    const int threads = std::min (getNumberOfCpus(), 4);
    // A crease covers only the rows near it, so fixed bands of rows would cost very different
    // amounts: the rows are taken in small chunks by whichever thread is free.
    RowChunks chunks (0, h - 1, threads);
    // Declared after chunks and therefore destroyed before it, so no worker can outlive the
    // counter it takes rows from.
    std::vector<std::unique_ptr<PaperCreaseThread>> workers;
    for (int i = 1; i < threads; ++i)
        workers.push_back (
            std::make_unique<PaperCreaseThread> (heights, secondaryPlane, segments, creases, mask, chunks));
    for (auto& worker : workers)
        worker->startThread();
    // The calling thread takes chunks like the workers do, and no rows are reserved for a
    // particular thread, so a late worker leaves none undrawn.
    drawCreaseChunks (heights, secondaryPlane, prepareCreases (segments, creases), mask, chunks);
    // The chunks may be used up while a worker is still drawing its last one, so the planes are
    // complete only after this wait.
    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
}

void renderCreaseProfile (SxSegment& segment, FloatPlane& heights, const SxCreaseData& crease,
                          const SxImageAlphaByte* mask)
{
    const CreaseLine line (segment);
    const MaskSampler maskSampler (mask, heights);
    // Here mWidth is used directly, without the halving and offsets of the styled types: 0.1 on a
    // plane of 1000 gives a half width of 100 and a radius of 75. The last row and column are
    // drawn too.
    const float halfWidth =
        (float) truncToInt (std::max ((float) heights.width, (float) heights.height) * crease.mWidth);
    const FloatBox whole (0.0f, 0.0f, (float) (heights.width - 1), (float) (heights.height - 1));
    renderRidge (heights, nullptr, segment, line, crease, maskSampler, whole, halfWidth, crease.mDepth,
                 crease.mDepth / 7.0f, heights.width - 1, heights.height - 1);
}

float flapShade (float t) noexcept
{
    // The sum equals u * u * (1 + u) * (1 + u * u), which is zero at u = -1 and u = 0. At t = 0.5
    // it is 0.15625, giving a shade of about 0.70. The clamp matters for t outside 0 to 1.
    const float u = t - 1.0f;
    const float f = ((std::pow (u, 3.0f) + u * u) + std::pow (u, 4.0f)) + std::pow (u, 5.0f);
    const float g = (float) ((double) f * 4.5);
    return g < 0.0f ? 0.0f : std::min (1.0f, g);
}

// Prepares both the segment and this record for a flap and returns the whole number of pixels the
// folded side reaches from the line. The segment is left extended to the picture's edges, with the
// side to fold away where across is negative or 0, as foldOverFlaps expects.
int SxCreaseData::flapReach (SxSegment& segment, int width, int height) noexcept
{
    const FloatBox box (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    segment.extendToBox (box);
    segment.updateDirection();
    // Must follow extendToBox, because the length stored here is the limit for along both below
    // and in foldOverFlaps. Swapping the ends later does not change it.
    prepareForSegment (segment, mSeed);
    const SxPoint p = segment.farthestBoxEdgePoint (box, 1.0f);
    // This is the across value of p. When it is positive the ends are swapped, which reverses the
    // direction and puts p on the negative side.
    if ((p.y - segment.mPt1.y) * segment.unitX - (p.x - segment.mPt1.x) * segment.unitY > 0.0)
    {
        std::swap (segment.mPt1, segment.mPt2);
        segment.updateDirection();
    }
    const CreaseLine line (segment);
    float best = 0.0f;
    // Goes through the picture pixel by pixel, leaving out the last row and column, so the cost
    // grows with its area for each flap.
    for (int y = 0; y <= height - 2; ++y)
        for (int x = 0; x <= width - 2; ++x)
        {
            const float along = line.along (x, y);
            if (line.across (x, y) <= 0.0f && along >= 0.0f && along < length)
                best = std::max (best, segment.distanceToPoint (SxPoint ((float) x, (float) y)));
        }
    return truncToInt (best);
}

bool foldOverFlaps (SxImageRgbaBytes& image, SxImageRgbaBytes& flapTarget, FloatPlane& heights,
                    const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                    const SxImageAlphaByte* mask, float reach)
{
    // The flap is written at the picture's own pixels, so both targets must cover it.
    if (heights.width < image.width || heights.height < image.height || flapTarget.width < image.width ||
        flapTarget.height < image.height)
        return false;
    const float scale = creaseNoiseScale (heights);
    const MaskSampler maskSampler (mask, heights);
    std::unique_ptr<SxImageRgbaBytes> unchanged;
    const size_t count = std::min (segments.size(), creases.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (creases[i].mCreaseType != SxCreaseType::Flap)
            continue;
        // Cloned at the first flap only, so a list without flaps costs no copy, and before the
        // first pixel is cleared. Later flaps can therefore still show parts an earlier one
        // removed.
        if (unchanged == nullptr)
            unchanged.reset (image.clone());
        SxSegment seg = segments[i];
        SxCreaseData cr = creases[i];
        const int flapDistance = cr.flapReach (seg, image.width, image.height);
        // A distance of 200 with reach 0.5 gives a flap 100 pixels wide. At 0 the quotient below
        // is infinite for a positive across, so no flap is drawn.
        const float hw = (float) truncToInt ((float) flapDistance * reach);
        const float depth = (cr.mDepth * 0.65f + 0.25f) * 7.0f;
        // The mask keeps a weight of 0.2 even on a crease with mUneven 0.
        const float maskWeight = cr.mUneven + 0.2f;
        const CreaseLine line (seg);
        const FloatBox whole (0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1));
        const auto range = creaseRange (seg, hw, whole, image.width - 1, image.height - 1);
        for (int y = range.y0; y <= range.y1; ++y)
            for (int x = range.x0; x <= range.x1; ++x)
            {
                const float along = line.along (x, y);
                const float across = line.across (x, y);
                if (along < 0.0f || along >= cr.length)
                    continue;
                // The positive side receives the flap up to its width; pixels of the range on the
                // line or on the negative side are set to 0 in the picture instead.
                if (across > 0.0f && std::abs ((double) across / (double) hw) < 1.0)
                {
                    // Mirrors the pixel across the line by reversing its across part. For a line
                    // from (0, 50) running right, pixel (30, 60) reads the picture at (30, 40).
                    const float mx = (float) (line.x1 + along * line.ux + across * line.uy);
                    const float my = (float) (line.y1 + along * line.uy - across * line.ux);
                    // Where the mirrored point falls outside the picture there is no paper to
                    // fold, so neither coverage nor relief is written.
                    if (mx >= 0.0f && mx < (float) unchanged->width && my >= 0.0f && my < (float) unchanged->height)
                    {
                        const juce::uint32 s = unchanged->sample (mx, my, 1);
                        juce::uint32 target = flapTarget.getPixel (x, y);
                        // Only the alpha of the mirrored pixel is used; its colour is replaced by
                        // red.
                        blendColourOver (target, sxpixel::makeWord (sxpixel::alphaOf (s), 255, 0, 0));
                        flapTarget.setPixel (target, x, y);

                        const float u = (float) std::abs ((double) across / (double) hw);
                        float k = std::min (flapShade (u), 1.0f);
                        if (cr.mUneven != 0.0f)
                        {
                            const float n = cr.noise.valueAt (along * 0.0075f / scale, across * 0.0075f / scale);
                            k *= 1.45f - std::max (1.0f - u, 0.0f) * (cr.mUneven * 0.4f * (n * 1.75f));
                        }
                        // Any departure of the mask from mid grey adds height, darker or lighter
                        // alike, and the seventh power confines it to the fold, where the shade
                        // itself is near zero. At most 0.1 is added to k.
                        if (maskWeight != 0.0f && mask != nullptr && u < 1.0f)
                            k += juce::jlimit (0.0f, 1.0f,
                                               std::abs (0.5f - maskSampler.at (x, y) / 255.0f) * maskWeight *
                                                   std::pow (1.0f - u, 7.0f)) *
                                 0.1f;
                        // The relief is added without wayUpSign, so mWayup has no effect on a
                        // flap.
                        heights.getLinePointer (y)[x] += k * depth;
                    }
                }
                else if (across <= 0.0f)
                    image.setPixel (0, x, y);
            }
    }
    return true;
}

// Moves both ends along the line to the box's edges while keeping the direction: a level segment
// from x 40 to 60 in a box from 0 to 99 then runs from 0 to 99. The cached direction and length
// are not refreshed, so callers must do that.
void SxSegment::extendToBox (const FloatBox& box) noexcept
{
    const SxPoint mid ((mPt1.x + mPt2.x) * 0.5f, (mPt1.y + mPt2.y) * 0.5f);
    const float ddx = mPt2.x - mPt1.x;
    const float ddy = mPt2.y - mPt1.y;
    const float len = std::sqrt (ddx * ddx + ddy * ddy);
    // The negated test also turns away a midpoint that is NaN, and the length test avoids dividing
    // by zero; the segment then stays as it was.
    if (box.isEmpty() || len == 0.0f ||
        ! (box.left <= mid.x && mid.x <= box.right && box.top <= mid.y && mid.y <= box.bottom))
        return;
    // Each half is searched 5000 pixels out from the midpoint, and an end without a hit keeps its
    // place. The midpoint and this offset are fixed before the first end moves, so the second
    // search is not affected.
    const SxPoint e (ddx / len * 5000.0f, ddy / len * 5000.0f);
    SxPoint hit;
    if (rectIntersectsSegment (box, SxSegment (mid, SxPoint (mid.x - e.x, mid.y - e.y)), hit))
    {
        mPt1.x = hit.x;
        mPt1.y = hit.y;
    }
    if (rectIntersectsSegment (box, SxSegment (mid, SxPoint (mid.x + e.x, mid.y + e.y)), hit))
    {
        mPt2.x = hit.x;
        mPt2.y = hit.y;
    }
}

// Walks from mPt1 towards mPt2 and returns the edge point whose sample lay farthest from the box's
// edge. Ties keep the earliest, and mPt1 is returned when no sample has a distance above 0.
SxPoint SxSegment::farthestBoxEdgePoint (const FloatBox& box, float step) const noexcept
{
    SxPoint result = mPt1;
    const float total = pointDistance (mPt1, mPt2);
    const float ddx = mPt2.x - mPt1.x;
    const float ddy = mPt2.y - mPt1.y;
    const float len = std::sqrt (ddx * ddx + ddy * ddy);
    if (len == 0.0f || ! std::isfinite (len) || ! std::isfinite (total) || ! (step > 0.0f))
        return result;
    const float sx = ddx / len * step;
    const float sy = ddy / len * step;
    // The samples lie at whole steps k * step short of the length. A float counter of the distance
    // walked would stop growing once it passed 2^24 steps and never reach a longer segment's end,
    // so the steps are counted in integers, as many as a float counter could take.
    const double wholeSteps = std::ceil ((double) total / (double) step);
    // A length of 10 with step 3 gives 4 samples, at 0, 3, 6 and 9; a length of 9 gives 3, so the
    // end itself is not sampled.
    const juce::int64 steps = wholeSteps < (double) maxBoxEdgeSteps ? (juce::int64) wholeSteps : maxBoxEdgeSteps;
    SxPoint p = mPt1;
    float best = 0.0f;
    for (juce::int64 k = 0; k < steps; ++k)
    {
        const SxPoint e = box.nearestEdgePoint (p);
        const float d = pointDistance (e, p);
        if (d > best)
        {
            result = e;
            best = d;
        }
        p.x += sx;
        p.y += sy;
    }
    return result;
}

SxPoint FloatBox::nearestEdgePoint (const SxPoint& p) const noexcept
{
    // The point is first clamped into the box. One that was outside then lies on an edge, has
    // distance 0 to it and is returned as clamped.
    const float cx = left > p.x ? left : std::min (right, p.x);
    const float cy = top > p.y ? top : std::min (bottom, p.y);
    const float dl = (float) std::abs ((double) cx - (double) left);
    const float dr = (float) std::abs ((double) cx - (double) right);
    const float dt = (float) std::abs ((double) cy - (double) top);
    const float db = (float) std::abs ((double) cy - (double) bottom);
    // In a box 100 wide and 50 high, (30, 10) has distances 30, 70, 10 and 40, so the result is
    // (30, 0). The exact comparisons work because m is a copy of one of the four; ties go to top,
    // bottom, left, then right.
    const float m = std::min ({ dl, dr, dt, db });
    if (m == dt)
        return { cx, top };
    if (m == db)
        return { cx, bottom };
    if (m == dl)
        return { left, cy };
    return { right, cy };
}
