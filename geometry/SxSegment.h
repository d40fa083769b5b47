#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

class SxPropertySet;

// A line segment of the editing tools: two end points, a cached direction, an integer crossing
// test, distances and a saved form. The cache (dx .. inverseLength) is valid only after
// updateDirection; a segment made from points, taken from an edge or loaded has it zeroed.
class SxSegment
{
public:
    SxSegment() = default;
    SxSegment (const SxPoint& from, const SxPoint& to)
        : mPt1 (from)
        , mPt2 (to)
    {
    }
    SxSegment (const SxSegment&) = default;
    SxSegment& operator= (const SxSegment&) = default;
    virtual ~SxSegment() = default;

    // The saved form: a nested set with "mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y", stored as
    // property-list text under key.
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key) const;
    // Reads the four coordinates back (missing ones read as 0, each held to the record readers'
    // coordinate range, RecordNumbers.h); a missing key leaves the segment as it was. Weights,
    // extras and the cache are not touched.
    virtual void loadFromPropertySet (const SxPropertySet& set, const juce::String& key);

    // One edge of a rectangle given by its corners c0 (top-left), c1 (bottom-left), c2 (top-right)
    // and c3 (bottom-right): 0 is c0-c1, 1 c1-c3, 2 c3-c2, 3 c2-c0, a walk round the rectangle.
    // Any other edge number gives a default segment.
    static SxSegment fromTransformEdge (const SxPoint& c0, const SxPoint& c1, const SxPoint& c2, const SxPoint& c3,
                                        int edge);

    // Nudges a second end that shares the first end's x (or y) by 0.01, so no cached value divides
    // by zero, then fills the cache. Returns the length.
    double updateDirection() noexcept;

    // Integer crossing test on the end points truncated toward zero. A touch at an end point
    // counts; parallel and collinear segments never cross. On a crossing, out.x and out.y get the
    // crossing point rounded half away from zero (out's other fields are not written).
    bool intersects (const SxSegment& other, SxPoint& out) const noexcept;

    // Distance from p to the nearest point of the segment (single precision; the cache is unused).
    float distanceToPoint (const SxPoint& p) const noexcept;

    // Defined with the paper creases (geometry/paper/PaperCreases.cpp).
    // Stretches the segment through its midpoint to the border of box, each end to where the line
    // leaves the box on its side. Nothing changes for an empty box, a midpoint outside it or a
    // segment of zero length. The cache is not refreshed.
    void extendToBox (const FloatBox& box) noexcept;
    // Walks the segment from mPt1 in steps of step and returns, for the sample lying deepest
    // inside box, its nearest point on the box border (mPt1 itself when no sample is inside, the
    // segment has zero length or no finite length, or step is not positive). The steps are
    // counted, at most maxBoxEdgeSteps of them, so the walk ends on any segment.
    SxPoint farthestBoxEdgePoint (const FloatBox& box, float step) const noexcept;
    // 2^24: as far as a float step counter walks by whole steps.
    static constexpr juce::int64 maxBoxEdgeSteps = 1 << 24;

    SxPoint mPt1;
    SxPoint mPt2;
    double dx = 0.0;
    double dy = 0.0;
    double length = 0.0;
    double unitX = 0.0;
    double unitY = 0.0;
    double inverseLength = 0.0;
};

// 0 when the segments cross, otherwise the least distance from an end point of either to the
// other, never more than 65535.
float segmentDistance (const SxSegment& a, const SxSegment& b) noexcept;

// Tests the segment against the box's edges in the order top, right, bottom, left; true with the
// crossing point of the first edge crossed.
bool rectIntersectsSegment (const FloatBox& box, const SxSegment& segment, SxPoint& out) noexcept;
