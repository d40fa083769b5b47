#pragma once
// The vector path of the stroke effects: a chain of cubic Bezier segments through anchors, each
// anchor with an incoming and an outgoing handle. Paths come from traced masks or are assembled
// point by point; the stroke generators clean, smooth, move, split and flatten them into point
// lists for the brushes, and they are stored as nested property sets.
#include "imagecore/pixels/SxPointList.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxPropertySet;

// One anchor with its two handles. Plain data, copied whole (all six floats of each point).
struct SxBezierPoint
{
    SxPoint mAnchor;
    // On the side of the previous anchor.
    SxPoint mHandle1;
    // On the side of the next anchor.
    SxPoint mHandle2;
};

// One cubic segment from p0 to p3 with controls p1 and p2, kept in power form so that sampling
// costs three multiplications and additions a coordinate.
struct SxBezierSegment
{
    SxPoint p0, p1, p2, p3;
    double ax = 0.0, bx = 0.0, cx = 0.0;
    double ay = 0.0, by = 0.0, cy = 0.0;

    // Copies the points and computes the coefficients: the coordinate differences and their
    // triples in single precision, the differences of coefficients in double, so that samples match
    // those of paths stored earlier bit for bit.
    void set (const SxPoint& a, const SxPoint& b, const SxPoint& c, const SxPoint& d) noexcept;
    // The point at parameter t (weight 1, extras 0): ((a t^3 + b t^2) + c t) + p0 in double, each
    // coordinate then rounded to float.
    SxPoint pointAt (double t) const noexcept;
};

class SxBezierCurve;
// Curves on the heap; the vector owns them.
using SxBezierCurveList = std::vector<std::unique_ptr<SxBezierCurve>>;

// Segments: an open curve of n points has n - 1 (point i to point i + 1), a closed one n (the last
// runs back to point 0); a curve of one point has one degenerate segment (anchor, outgoing handle,
// anchor, anchor). Operations on an empty curve produce nothing. Distances are pointDistance of the
// anchors.
class SxBezierCurve
{
public:
    SxBezierCurve() = default;
    SxBezierCurve (const SxBezierCurve&) = default;
    SxBezierCurve& operator= (const SxBezierCurve&) = default;
    SxBezierCurve (SxBezierCurve&&) = default;
    SxBezierCurve& operator= (SxBezierCurve&&) = default;
    virtual ~SxBezierCurve() = default;

    // max(1, segments), or 0 for an empty curve: how many segments the sampling walks.
    int getNumPasses() const noexcept;
    // Segment i, 0 <= i < getNumPasses(); a zero segment (all points at the origin) for any other i.
    SxBezierSegment getSegment (int i) const noexcept;
    // A copy of the points and of the closed flag; always positive, whatever this curve is.
    std::unique_ptr<SxBezierCurve> clone() const;

    // Appends samples of every segment at t = 0, 1 / steps, 2 / steps, ... (t accumulated in
    // double, up to 1 + 0.1 / steps so that the rounding of t never loses the end), so each segment
    // repeats the last sample of the one before. A closed curve then gets out's first point
    // appended again when out's last point differs from it. steps must be positive; otherwise
    // nothing is appended.
    void flatten (SxPointList& out, float steps) const;
    // Samples as flatten does and cuts the samples into pieces, each closed as soon as its length
    // exceeds pieceLength; consecutive pieces share their joining sample. What is left at the end
    // (shorter than pieceLength) is dropped, so a short curve gives nothing; so does a curve without
    // a segment (an open one of one point).
    void flattenIntoPieces (std::vector<SxPointList>& out, float pieceLength, float steps) const;
    // A smooth curve through the anchors, handles ignored: each span j to j + 1 sampled at t = 0,
    // 1 / steps, ... below 1 + 1 / steps (t accumulated in float) with interpolateFourPoint, the
    // anchors before and after as neighbours, clamped at the ends of an open curve. A closed curve
    // also spans its last anchor back to the first and takes its neighbours round the list. Fewer
    // than two points give nothing.
    void flattenThroughAnchors (SxPointList& out, float steps) const;

    // Centre of the box around the anchors, the incoming handles of all but the first point and the
    // outgoing handles of all but the last; (0, 0) for an empty curve.
    SxPoint getCentre() const noexcept;
    // True when the anchor-to-anchor length (no closing span) is at most length.
    bool isNoLongerThan (float length) const noexcept;

    // Moves anchors and handles; weights and extras unchanged.
    void translate (const SxPoint& offset) noexcept;
    // Turns anchors and handles by angle radians about centre (y down: positive turns clockwise on
    // the image) and scales their distance from it; every rewritten point gets weight 1 and zero
    // extras.
    void rotateAndScale (double angle, const SxPoint& centre, float scale) noexcept;
    // Moves the handles of every inner point towards the tangent through its neighbours, at half
    // the distance to each, blended by amount (0 keeps them). End points keep their handles, on
    // closed curves too; a point whose neighbours coincide has no tangent and keeps its handles.
    void smoothHandles (float amount) noexcept;
    // Pulls every inner anchor towards the middle of its neighbours (the previous one already
    // pulled), then smoothHandles (amount).
    void smooth (float amount) noexcept;
    // Keeps the first point, every point at least minDistance from the last kept one, and the last.
    void removeClosePoints (float minDistance);
    // Cuts the points into open positive curves, each closed as soon as its length exceeds length;
    // consecutive pieces share their joining point. A last piece of non-zero length gets its last
    // point doubled; fewer than two points give no piece.
    SxBezierCurveList splitByLength (float length) const;

    // A nested set under key: "Closed", "PositivePath", "PointCount" and six floats a point
    // (j + "mAnchor.x" ... j + "mHandle2.y"). Weights and extras are not stored.
    virtual void saveToPropertySet (SxPropertySet& parent, const juce::String& key) const;
    // Replaces the curve from the nested set under key; without one the curve is left as it was.
    // Missing keys read as 0 (so a set without "PositivePath" is a hole); the point count stops at
    // the first point none of whose keys is present, so a damaged count never builds points that
    // were not stored. Coordinates are held within maxRecordCoordinate (no number reads as 0). The
    // keys are read in one pass: the time grows with the set's size alone.
    virtual void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key);

    std::vector<SxBezierPoint> mPoints;
    bool mClosed = false;
    // False: the path outlines a hole.
    bool mPositivePath = true;
};
