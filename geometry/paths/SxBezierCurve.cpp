/*
 * Samples chains of cubic Bezier segments into point lists, reshapes and cuts the chains, and
 * stores them in property sets. For sampling, getSegment turns two neighbouring points into a
 * cubic, and forEachBezierSample walks those cubics for both flatten and flattenIntoPieces;
 * flattenThroughAnchors goes its own way and interpolates the anchors alone. The editing methods
 * rewrite mPoints in place. No segment is cached, so a change to the points shows in the next
 * sampling without any refresh. Saving and loading meet in one table of coordinate names, which
 * fixes both the stored keys and their order in memory.
 */
#include "geometry/paths/SxBezierCurve.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/PropertyAppender.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// A point made from coordinates: weight 1, zero extras.
SxPoint bezierPointAt (float x, float y) noexcept
{
    return SxPoint (x, y);
}

float anchorDistance (const SxBezierPoint& a, const SxBezierPoint& b) noexcept
{
    return pointDistance (a.mAnchor, b.mAnchor);
}

// Walks the samples of every segment in the order flatten appends them. Stepping t by repeated
// addition (not i * step) is deliberate: it decides how many samples a segment gets, and stored
// strokes were sampled that way.
template <typename Visit>
void forEachBezierSample (const SxBezierCurve& curve, float steps, Visit&& visit)
{
    const double step = 1.0 / (double) steps;
    // The tenth of a step lets a t that has drifted slightly past 1 still count. With steps = 4
    // the step is 0.25 and the limit 1.025, so t = 0, 0.25, 0.5, 0.75 and 1 are visited and 1.25
    // is not. With steps = 0.5 the step is 2 and the limit 1.2, so only the start of each segment
    // is visited.
    const double limit = step * 0.1 + 1.0;
    // A step that is not positive would never reach the limit.
    if (! (step > 0.0) || ! std::isfinite (step) || ! (limit >= 0.0))
        return;
    const int passes = curve.getNumPasses();
    for (int i = 0; i < passes; ++i)
    {
        const SxBezierSegment segment = curve.getSegment (i);
        for (double t = 0.0; t <= limit; t += step)
            visit (segment.pointAt (t));
    }
}
} // namespace

//==============================================================================
void SxBezierSegment::set (const SxPoint& a, const SxPoint& b, const SxPoint& c, const SxPoint& d) noexcept
{
    p0 = a;
    p1 = b;
    p2 = c;
    p3 = d;
    // The coefficients build on each other, so c must come before b and b before a. For x values
    // 0, 0, 3, 3 this gives c = 0, b = 9 and a = -6; at t = 0.5 pointAt then returns -0.75 + 2.25
    // = 1.5, the middle by symmetry.
    cx = (double) (3.0f * (p1.x - p0.x));
    bx = (double) (3.0f * (p2.x - p1.x)) - cx;
    ax = (double) (p3.x - p0.x) - bx - cx;
    cy = (double) (3.0f * (p1.y - p0.y));
    by = (double) (3.0f * (p2.y - p1.y)) - cy;
    ay = (double) (p3.y - p0.y) - by - cy;
}

SxPoint SxBezierSegment::pointAt (double t) const noexcept
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = ((ax * t3 + bx * t2) + cx * t) + (double) p0.x;
    const double y = ((ay * t3 + by * t2) + cy * t) + (double) p0.y;
    return bezierPointAt ((float) x, (float) y);
}

//==============================================================================
int SxBezierCurve::getNumPasses() const noexcept
{
    const int count = (int) mPoints.size();
    if (count == 0)
        return 0;
    const int segments = mClosed ? count : count - 1;
    // An open curve of one point has no segment, yet the minimum of 1 lets the sampling visit that
    // point.
    return std::max (1, segments);
}

SxBezierSegment SxBezierCurve::getSegment (int i) const noexcept
{
    SxBezierSegment segment;
    const int count = (int) mPoints.size();
    // An empty curve has no passes, so it leaves here for every i and mPoints[0] below is never
    // read from an empty list.
    if (i < 0 || i >= getNumPasses())
        return segment;
    if (count == 1)
    {
        const SxBezierPoint& only = mPoints[0];
        segment.set (only.mAnchor, only.mHandle2, only.mAnchor, only.mAnchor);
        return segment;
    }
    const SxBezierPoint& from = mPoints[(size_t) i];
    // Only a closed curve reaches i == count - 1, because an open one has just count - 1 passes;
    // the wrap to point 0 is therefore its closing segment.
    const SxBezierPoint& to = mPoints[(size_t) (i == count - 1 ? 0 : i + 1)];
    segment.set (from.mAnchor, from.mHandle2, to.mHandle1, to.mAnchor);
    return segment;
}

std::unique_ptr<SxBezierCurve> SxBezierCurve::clone() const
{
    // The result is a plain SxBezierCurve even when this object is of a derived class, whose own
    // data stays behind.
    auto copy = std::make_unique<SxBezierCurve>();
    copy->mPoints = mPoints;
    copy->mClosed = mClosed;
    return copy;
}

void SxBezierCurve::flatten (SxPointList& out, float steps) const
{
    forEachBezierSample (*this, steps, [&out] (const SxPoint& p) { out.push_back (p); });
    if (mClosed && ! out.empty())
    {
        const SxPoint& first = out.front();
        const SxPoint& last = out.back();
        // Written so that a NaN coordinate counts as different.
        if (! (last.x == first.x && last.y == first.y))
        {
            // first refers into out, whose storage may move while it grows, so the point is copied
            // before it is appended.
            const SxPoint copy = first;
            out.push_back (copy);
        }
    }
}

void SxBezierCurve::flattenIntoPieces (std::vector<SxPointList>& out, float pieceLength, float steps) const
{
    const int count = (int) mPoints.size();
    // Counted here and not with getNumPasses, whose minimum of 1 would let a single open point
    // through.
    const int segments = mClosed ? count : count - 1;
    if (count == 0 || segments <= 0)
        return;
    SxPoint previous = getSegment (0).pointAt (0.0);
    float running = 0.0f;
    SxPointList piece;
    forEachBezierSample (*this, steps,
                         [&] (const SxPoint& sample)
                         {
                             piece.push_back (sample);
                             // The first sample adds nothing, since previous starts on it. With
                             // pieceLength = 10 and samples 4 apart, the sum runs 4, 8, 12: the
                             // piece closes with the points at 0, 4, 8 and 12, and the next one
                             // starts at 12 with a sum of 0.
                             running += pointDistance (sample, previous);
                             if (pieceLength < running)
                             {
                                 out.push_back (piece);
                                 piece.clear();
                                 piece.push_back (sample);
                                 running = 0.0f;
                             }
                             previous = sample;
                         });
}

void SxBezierCurve::flattenThroughAnchors (SxPointList& out, float steps) const
{
    const int n = (int) mPoints.size();
    if (n < 2)
        return;
    // The step test turns away negative, infinite and NaN steps, and the limit test a steps of 0.
    // With steps = 4 the limit is 1.25 and t takes 0, 0.25, 0.5, 0.75 and 1, so every span
    // includes both its anchors.
    const float step = 1.0f / steps;
    const float limit = 1.0f / steps + 1.0f;
    if (! (step > 0.0f) || ! std::isfinite (limit))
        return;
    // A closed curve spans its last anchor back to the first and takes its neighbours round the
    // list; an open one clamps them at its ends.
    const int spans = mClosed ? n : n - 1;
    const auto anchorAt = [this, n] (int k) -> const SxPoint&
    {
        // k runs from -1 to n + 1. The remainder of a negative number is negative in C++, hence
        // the added n: with n = 3, k = -1 gives 2 and k = 4 gives 1. On an open curve the clamp
        // makes the first span use anchor 0 both as its start and as the neighbour before it.
        const int index = mClosed ? (k % n + n) % n : std::clamp (k, 0, n - 1);
        return mPoints[(size_t) index].mAnchor;
    };
    for (int j = 0; j < spans; ++j)
    {
        const SxPoint& q0 = anchorAt (j - 1);
        const SxPoint& q1 = anchorAt (j);
        const SxPoint& q2 = anchorAt (j + 1);
        const SxPoint& q3 = anchorAt (j + 2);
        for (float t = 0.0f; t < limit; t += step)
        {
            SxPoint sample;
            interpolateFourPointXY (sample, q0, q1, q2, q3, t);
            out.push_back (sample);
        }
    }
}

SxPoint SxBezierCurve::getCentre() const noexcept
{
    if (mPoints.empty())
        return bezierPointAt (0.0f, 0.0f);
    FloatBox box = FloatBox::empty();
    const size_t n = mPoints.size();
    for (size_t i = 0; i < n; ++i)
    {
        // The two handles skipped below, the first incoming and the last outgoing one, bend no
        // segment of an open curve. mClosed is not consulted, so they are left out of a closed
        // curve's box as well.
        box.includePoint (mPoints[i].mAnchor);
        if (i != 0)
            box.includePoint (mPoints[i].mHandle1);
        if (i + 1 != n)
            box.includePoint (mPoints[i].mHandle2);
    }
    return bezierPointAt ((box.left + box.right) * 0.5f, (box.top + box.bottom) * 0.5f);
}

bool SxBezierCurve::isNoLongerThan (float length) const noexcept
{
    // With fewer than two points the sum stays 0, so the answer is true for any length from 0 up.
    float sum = 0.0f;
    for (size_t i = 1; i < mPoints.size(); ++i)
        sum += anchorDistance (mPoints[i - 1], mPoints[i]);
    return sum <= length;
}

void SxBezierCurve::translate (const SxPoint& offset) noexcept
{
    // offset is read again for every point, so it must not refer to a point of this curve: it
    // would change once the loop reached it.
    for (auto& point : mPoints)
        for (SxPoint* p : { &point.mAnchor, &point.mHandle1, &point.mHandle2 })
        {
            p->x += offset.x;
            p->y += offset.y;
        }
}

void SxBezierCurve::rotateAndScale (double angle, const SxPoint& centre, float scale) noexcept
{
    const auto c = (float) std::cos (angle);
    const auto s = (float) std::sin (angle);
    for (auto& point : mPoints)
        for (SxPoint* p : { &point.mAnchor, &point.mHandle1, &point.mHandle2 })
        {
            // Both differences are taken before the point is overwritten, as each new coordinate
            // needs both old ones. At a quarter turn with scale 2, an offset of (1, 0) from the
            // centre becomes (0, 2), up to rounding.
            const float dx = p->x - centre.x;
            const float dy = p->y - centre.y;
            *p = bezierPointAt (centre.x + (c * dx - s * dy) * scale, centre.y + (s * dx + c * dy) * scale);
        }
}

void SxBezierCurve::smoothHandles (float amount) noexcept
{
    const size_t n = mPoints.size();
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap round to a huge number for an
    // empty curve.
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const SxPoint& before = mPoints[i - 1].mAnchor;
        const SxPoint& after = mPoints[i + 1].mAnchor;
        const SxPoint& anchor = mPoints[i].mAnchor;
        const float tx = after.x - before.x;
        const float ty = after.y - before.y;
        const float tangentLength = std::sqrt (tx * tx + ty * ty);
        // Coinciding neighbours leave no direction to lay the handles along.
        if (! (tangentLength > 0.0f) || ! std::isfinite (tangentLength))
            continue;
        const float ux = tx / tangentLength;
        const float uy = ty / tangentLength;
        // For anchors at x = 0, 4 and 10 on one horizontal line the distances are 4 and 6, so the
        // handles aim at x = 2 and x = 7. With amount = 0.5, an incoming handle that sat on the
        // anchor at 4 moves to 3.
        const float dPrev = pointDistance (anchor, before);
        const float dNext = pointDistance (after, anchor);
        const float keep = 1.0f - amount;

        SxPoint& h1 = mPoints[i].mHandle1;
        h1.x = (anchor.x - ux * dPrev * 0.5f) * amount + keep * h1.x;
        h1.y = (anchor.y - uy * dPrev * 0.5f) * amount + keep * h1.y;
        // Weight and extras are not blended: they are replaced even when amount is 0 and the
        // coordinates stay.
        h1.weight = anchor.weight;
        h1.extra1 = anchor.extra1;
        h1.extra2 = anchor.extra2;
        h1.extra3 = 0.0f;

        SxPoint& h2 = mPoints[i].mHandle2;
        h2.x = (anchor.x + ux * dNext * 0.5f) * amount + keep * h2.x;
        h2.y = (anchor.y + uy * dNext * 0.5f) * amount + keep * h2.y;
        h2.weight = anchor.weight;
        h2.extra1 = anchor.extra1;
        h2.extra2 = anchor.extra2;
        h2.extra3 = anchor.extra3;
    }
}

void SxBezierCurve::smooth (float amount) noexcept
{
    const size_t n = mPoints.size();
    const float keep = 1.0f - amount;
    for (size_t i = 1; i + 1 < n; ++i)
    {
        // The neighbour before is read after its own move: one forward pass, as stored paths had.
        const SxPoint before = mPoints[i - 1].mAnchor;
        const SxPoint& after = mPoints[i + 1].mAnchor;
        SxPoint& anchor = mPoints[i].mAnchor;
        // With amount = 1 and anchors at x = 0, 6, 0, 6, the second moves to 0 and the third to (0
        // + 6) / 2 = 3. Both coordinates are computed before the assignment below, which
        // overwrites the old anchor they blend with.
        const float x = ((after.x + before.x) * 0.5f) * amount + keep * anchor.x;
        const float y = ((after.y + before.y) * 0.5f) * amount + keep * anchor.y;
        // Brings over the weight and extras of the anchor before. As that one was itself rewritten
        // in the previous step, the first point's values spread to every inner anchor.
        anchor = before;
        anchor.x = x;
        anchor.y = y;
    }
    // Runs after the loop so that the tangents come from anchors that have all moved.
    // smoothMaskByTracing calls smoothHandles once more, so at amount = 0.5 a quarter of each
    // inner handle's old position remains there.
    smoothHandles (amount);
}

void SxBezierCurve::removeClosePoints (float minDistance)
{
    const size_t n = mPoints.size();
    if (n == 0)
        return;
    std::vector<SxBezierPoint> kept;
    kept.reserve (n);
    kept.push_back (mPoints[0]);
    // Distances are measured from the last kept point, not from the neighbour. With minDistance =
    // 5 and anchors at x = 0, 3, 6, 7, the point at 3 goes, 6 stays, and 7 stays only because it
    // is the last.
    for (size_t i = 1; i < n; ++i)
        if (anchorDistance (mPoints[i], kept.back()) >= minDistance || i + 1 == n)
            kept.push_back (mPoints[i]);
    mPoints = std::move (kept);
}

SxBezierCurveList SxBezierCurve::splitByLength (float length) const
{
    SxBezierCurveList out;
    const size_t n = mPoints.size();
    if (n < 2)
        return out;
    auto piece = std::make_unique<SxBezierCurve>();
    piece->mPoints.push_back (mPoints[0]);
    float running = 0.0f;
    const SxBezierPoint* previous = &mPoints[0];
    for (size_t i = 1; i < n; ++i)
    {
        running += anchorDistance (mPoints[i], *previous);
        piece->mPoints.push_back (mPoints[i]);
        // With length = 10 and anchors at x = 0, 6, 12, 18, the first piece is 0, 6, 12 and the
        // remainder becomes 12, 18, 18.
        if (length < running)
        {
            out.push_back (std::move (piece));
            // The move above left piece null, so a new curve is needed before the next point is
            // added.
            piece = std::make_unique<SxBezierCurve>();
            piece->mPoints.push_back (mPoints[i]);
            running = 0.0f;
        }
        previous = &mPoints[i];
    }
    // A sum of 0 means that the last point has just closed a piece, or that only coinciding points
    // followed; the started piece is then dropped.
    if (running != 0.0f)
    {
        piece->mPoints.push_back (mPoints[n - 1]);
        out.push_back (std::move (piece));
    }
    return out;
}

//==============================================================================
namespace
{
// The order must match the values array in saveToPropertySet and the indices that
// loadFromPropertySet reads. The texts are part of the stored keys, so changing one makes existing
// data unreadable.
const char* const bezierCoordinateNames[6] = { "mAnchor.x",  "mAnchor.y",  "mHandle1.x",
                                               "mHandle1.y", "mHandle2.x", "mHandle2.y" };
}

void SxBezierCurve::saveToPropertySet (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet nested;
    {
        // The same pairs as setInt and setFloat would store, appended without searching the keys
        // stored so far for each one (which would make saving a long curve quadratic).
        PropertyAppender appender (nested.getAllProperties());
        // Appending without a search relies on every key being new: these three start with a
        // letter, the coordinate keys with their point's number, such as "12mHandle1.x".
        appender.set ("Closed", juce::String (mClosed ? 1 : 0));
        appender.set ("PositivePath", juce::String (mPositivePath ? 1 : 0));
        appender.set ("PointCount", juce::String ((int) mPoints.size()));
        for (size_t j = 0; j < mPoints.size(); ++j)
        {
            const SxBezierPoint& p = mPoints[j];
            const float values[6] = {
                p.mAnchor.x, p.mAnchor.y, p.mHandle1.x, p.mHandle1.y, p.mHandle2.x, p.mHandle2.y
            };
            const juce::String prefix ((int) j);
            for (int k = 0; k < 6; ++k)
                appender.set (prefix + bezierCoordinateNames[k], formatPlistNumber ((double) values[k]));
        }
    }
    parent.setChildPlist (key, nested);
}

void SxBezierCurve::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key)
{
    const auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return;
    SxPropertySet nested;
    nested.loadFromPlist (*xml);
    mClosed = nested.getIntValue ("Closed", 0) != 0;
    mPositivePath = nested.getIntValue ("PositivePath", 0) != 0;
    // From here on the old points are gone, so a nested set with a count of 0 or none empties the
    // curve.
    mPoints.clear();
    const int count = nested.getIntValue ("PointCount", 0);
    if (count <= 0)
        return;

    // One pass over the keys files every coordinate under its point (looking each of the six keys
    // of every point up by name would cost a search of the whole set per key). A point's keys are
    // its decimal number, as written (no sign, no leading zero), then one of the six names.
    const auto& keys = nested.getAllProperties().getAllKeys();
    const auto& values = nested.getAllProperties().getAllValues();
    struct StoredPoint
    {
        float values[6] = {};
        bool anyStored = false;
    };
    // A count larger than what was written (a damaged or hostile file) ends at the stored points:
    // more points than keys can never be read.
    std::vector<StoredPoint> stored ((size_t) std::min (count, keys.size()));
    for (int i = 0; i < keys.size(); ++i)
    {
        const juce::String& name = keys[i];
        auto* c = name.getCharPointer().getAddress();
        // Skips "Closed" and the other keys without a number, and forms such as "01mAnchor.x".
        // c[1] is read only when *c is '0', so at worst it is the terminating zero.
        if (*c < '0' || *c > '9' || (*c == '0' && c[1] >= '0' && c[1] <= '9'))
            continue;
        size_t index = 0;
        while (*c >= '0' && *c <= '9')
        {
            index = index * 10 + (size_t) (*c - '0');
            // Stopping as soon as the index is out of range also keeps a long run of digits from
            // overflowing it.
            if (index >= stored.size())
                break;
            ++c;
        }
        if (index >= stored.size() || (*c >= '0' && *c <= '9'))
            continue;
        for (int k = 0; k < 6; ++k)
            if (std::strcmp (c, bezierCoordinateNames[k]) == 0)
            {
                stored[index].values[k] = recordCoordinate (values[i].getDoubleValue());
                stored[index].anyStored = true;
                break;
            }
    }
    for (const auto& point : stored)
    {
        // With points 0, 1 and 3 stored, loading ends after point 1, since closing the gap would
        // shift the later points. A point with only some of its keys is kept, the others reading
        // as 0.
        if (! point.anyStored)
            break;
        SxBezierPoint p;
        p.mAnchor = bezierPointAt (point.values[0], point.values[1]);
        p.mHandle1 = bezierPointAt (point.values[2], point.values[3]);
        p.mHandle2 = bezierPointAt (point.values[4], point.values[5]);
        mPoints.push_back (p);
    }
}
