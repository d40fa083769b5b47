#include "geometry/strokes/SegmentStrokes.h"
#include "fxlib/sketch/EdgeMasks.h"
#include "fxlib/sketch/PencilSketch.h"
#include "geometry/paths/SxBezierCurve.h"
#include "geometry/strokes/StrokeRenderers.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cmath>
#include <limits>

void sketchLinesToMask (const SxImageRgbaBytes& sketch, SxImageAlphaByte& mask)
{
    mask.copyGreyFrom (sketch);
    mask.invert (nullptr);
    mask.brightnessContrast (mask, 0.4f, 0.95f);
}

namespace
{
constexpr float linkReach = 8.75f;
constexpr float linkDistance = 5.0f;
constexpr float linkAngle = 0.875f;

// Segment starts bucketed on a coarse grid, each bucket in index order, so that finding the first
// segment after a given index that starts near the chain's end looks at a few buckets instead of
// every segment, and still picks exactly the one a walk in index order would pick.
class SegmentStarts
{
public:
    explicit SegmentStarts (const std::vector<SxSegment>& s)
        : segments (s)
    {
        float minX = std::numeric_limits<float>::max(), minY = minX;
        float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
        for (const auto& seg : segments)
        {
            minX = std::min (minX, seg.mPt1.x);
            minY = std::min (minY, seg.mPt1.y);
            maxX = std::max (maxX, seg.mPt1.x);
            maxY = std::max (maxY, seg.mPt1.y);
        }
        // Finite, moderate coordinates only (masks give them); anything else falls back to one
        // bucket, which is the plain walk.
        const bool usable = ! segments.empty() && std::isfinite (minX) && std::isfinite (minY) &&
                            std::isfinite (maxX) && std::isfinite (maxY) && maxX - minX < 1.0e6f &&
                            maxY - minY < 1.0e6f;
        originX = usable ? minX : 0.0f;
        originY = usable ? minY : 0.0f;
        if (usable)
        {
            // About as many buckets as segments at most: sparse starts over a wide area get
            // larger cells rather than a grid of empty buckets.
            const double limit = std::max ((double) segments.size() * 4.0, 1024.0);
            for (;;)
            {
                cols = (int) ((maxX - minX) / cell) + 1;
                rows = (int) ((maxY - minY) / cell) + 1;
                if ((double) cols * (double) rows <= limit)
                    break;
                cell *= 2.0f;
            }
        }
        buckets.resize ((size_t) cols * (size_t) rows);
        for (size_t i = 0; i < segments.size(); ++i)
            buckets[usable ? bucketOf (segments[i].mPt1.x, segments[i].mPt1.y) : 0].push_back ((int) i);
        whole = ! usable;
    }

    // The smallest index above after whose start lies within linkDistance of end and whose
    // direction is within linkAngle of direction; -1 when there is none.
    int nextLink (int after, float endX, float endY, float direction, const std::vector<float>& directions) const
    {
        int best = -1;
        const auto consider = [&] (const std::vector<int>& bucket)
        {
            for (auto it = std::upper_bound (bucket.begin(), bucket.end(), after); it != bucket.end(); ++it)
            {
                if (best >= 0 && *it >= best)
                    return;
                const SxPoint& start = segments[(size_t) *it].mPt1;
                if (std::abs (endX - start.x) < linkReach && std::abs (endY - start.y) < linkReach &&
                    pointDistance (SxPoint (endX, endY), start) < linkDistance &&
                    std::abs (direction - directions[(size_t) *it]) < linkAngle)
                {
                    best = *it;
                    return;
                }
            }
        };
        if (whole)
        {
            consider (buckets[0]);
            return best;
        }
        // A start closer than linkDistance lies in the buckets of end +- linkDistance; one pixel
        // more keeps the rounding of the bounds on the safe side.
        const int c0 = std::max (cellOf (endX - linkDistance - 1.0f, originX), 0);
        const int c1 = std::min (cellOf (endX + linkDistance + 1.0f, originX), cols - 1);
        const int r0 = std::max (cellOf (endY - linkDistance - 1.0f, originY), 0);
        const int r1 = std::min (cellOf (endY + linkDistance + 1.0f, originY), rows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                consider (buckets[(size_t) r * (size_t) cols + (size_t) c]);
        return best;
    }

private:
    int cellOf (float v, float origin) const noexcept
    {
        const float c = std::floor ((v - origin) / cell);
        if (! (c > -1.0f))
            return -1;
        return c < 2.0e9f ? (int) c : std::numeric_limits<int>::max();
    }
    size_t bucketOf (float x, float y) const noexcept
    {
        const int c = std::min (std::max (cellOf (x, originX), 0), cols - 1);
        const int r = std::min (std::max (cellOf (y, originY), 0), rows - 1);
        return (size_t) r * (size_t) cols + (size_t) c;
    }

    const std::vector<SxSegment>& segments;
    std::vector<std::vector<int>> buckets;
    float cell = 8.0f;
    float originX = 0.0f, originY = 0.0f;
    int cols = 1, rows = 1;
    bool whole = true;
};

float directionOf (const SxSegment& s) noexcept
{
    // Measured from the y axis: the x difference is the first argument.
    return std::atan2 (s.mPt2.x - s.mPt1.x, s.mPt2.y - s.mPt1.y);
}

SxStroke strokeOf (SxPointList& line, juce::uint32 colour, float diameter)
{
    SxStroke stroke (line, colour, 1.0f);
    stroke.mDiameter = diameter;
    stroke.mSoftness = 1.0f;
    return stroke;
}

// Five short strokes along the smooth curve through the chain's points, consecutive ones sharing
// their joining point, each coloured under its middle.
void chainStrokes (const SxImageRgbaBytes& picture, const SxBezierCurve& chain, SxStrokeList& strokes, float diameter)
{
    SxPointList curve;
    chain.flattenThroughAnchors (curve, 5.0f);
    const int c = (int) curve.size();
    const float part = (float) c / 5.0f;
    for (int i = 0; i < 5; ++i)
    {
        SxPointList piece;
        for (int j = (int) ((float) i * part); (float) j <= (float) (i + 1) * part && j < c; ++j)
            piece.push_back (curve[(size_t) j]);
        if (piece.empty())
            continue;
        const SxPoint& middle = piece[(size_t) ((float) piece.size() * 0.5f)];
        const juce::uint32 colour = pixelUnder (picture, middle.x, middle.y);
        strokes.push_back (strokeOf (piece, colour, diameter));
    }
}
} // namespace

int chainStartStep (int density, int segmentCount) noexcept
{
    const float d = (float) density * 0.01f * (float) segmentCount * 0.1f;
    if (! (d > 0.0f))
        return 1;
    const double ratio = (double) segmentCount / (double) d;
    const int q = std::max (ratio < 2.0e9 ? (int) ratio : std::numeric_limits<int>::max(), 1);
    return std::max ((int) ((float) q / 1.5f), 1);
}

void chainSegmentStrokes (const SxImageRgbaBytes& picture, const std::vector<SxSegment>& segments,
                          SxStrokeList& strokes, int density, int seed, float diameter)
{
    const int n = (int) segments.size();
    if (n == 0)
        return;
    std::vector<float> directions ((size_t) n);
    for (int i = 0; i < n; ++i)
        directions[(size_t) i] = directionOf (segments[(size_t) i]);
    const SegmentStarts starts (segments);
    const int step = chainStartStep (density, n);
    int jitter = 0;

    for (juce::int64 t = 0; t < n; t += step)
    {
        const SxSegment& first = segments[(size_t) t];
        SxBezierCurve chain;
        chain.mPoints.push_back ({ first.mPt1, SxPoint(), SxPoint() });
        chain.mPoints.push_back ({ first.mPt2, SxPoint(), SxPoint() });
        float endX = first.mPt2.x, endY = first.mPt2.y;
        float direction = directions[(size_t) t];
        bool linked = false;
        // Two walks over every segment in index order (the first one included); a segment may link
        // more than once, so a chain can run round a loop.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = starts.nextLink (-1, endX, endY, direction, directions); i >= 0;
                 i = starts.nextLink (i, endX, endY, direction, directions))
            {
                const SxSegment& next = segments[(size_t) i];
                chain.mPoints.push_back ({ next.mPt2, SxPoint(), SxPoint() });
                endX = next.mPt2.x;
                endY = next.mPt2.y;
                direction = directions[(size_t) i];
                linked = true;
            }

        if (linked)
        {
            for (auto& point : chain.mPoints)
            {
                const float y = point.mAnchor.y - 2.5f + 5.0f * randomFloatAt (jitter, seed);
                const float x = point.mAnchor.x - 2.5f + 5.0f * randomFloatAt (jitter + 1, seed);
                point.mAnchor = SxPoint (x, y);
                jitter += 2;
            }
            chainStrokes (picture, chain, strokes, diameter);
        }
        else if (pointDistance (first.mPt1, first.mPt2) > 10.0f)
        {
            // A lone segment is drawn straight, coloured at its far end.
            SxPointList line { SxPoint (first.mPt1.x, first.mPt1.y), first.mPt2 };
            strokes.push_back (strokeOf (line, pixelUnder (picture, first.mPt2.x, first.mPt2.y), diameter));
        }
    }
}

void pencilSegmentStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, int density, int seed,
                           float sketchRadius, const SxBrush& brush)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    std::vector<SxSegment> segments;
    {
        SxImageRgbaBytes sketch (picture);
        pencilSketch (picture, sketch, sketchRadius, 1.0f, 0.3625f);
        SxImageAlphaByte lines (picture.width, picture.height);
        sketchLinesToMask (sketch, lines);
        findMaskLineSegments (lines, segments, 5.0f, 50.0f, 4.0f, 1.0f);

        // The dark side: the inverted picture, blurred, overlaid with the picture and then with
        // itself, brings out the lines that the plain sketch loses in shadow.
        SxImageRgbaBytes inverse (picture);
        inverse.invertColours();
        inverse.boxBlur (inverse, 6.0f);
        inverse.overlayBlend (inverse, picture, nullptr);
        inverse.overlayBlend (inverse, inverse, nullptr);
        pencilSketch (inverse, sketch, sketchRadius, 1.0f, 0.3625f);
        sketchLinesToMask (sketch, lines);
        findMaskLineSegments (lines, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    }
    chainSegmentStrokes (picture, segments, strokes, density, seed, brush.diameter);
}

void edgeSegmentStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, int density, int seed,
                         const SxBrush& brush, float smoothing)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    std::vector<SxSegment> segments;
    {
        SxImageAlphaByte mask (picture);
        SxImageAlphaByte grey (picture);
        const float scale = (float) std::max (picture.width, picture.height) / 1400.0f;
        edgeSketchMask (grey, mask, 0.75f, smoothing, 0.0f, true, scale);
        findMaskLineSegments (mask, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    }
    chainSegmentStrokes (picture, segments, strokes, density, seed, brush.diameter);
}
