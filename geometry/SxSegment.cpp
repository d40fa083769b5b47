/*
 * Stores and reloads a segment, derives its direction, and answers crossing and distance questions
 * about it. The crossing test works on whole numbers taken from the ends, while the distances use
 * the float ends directly. segmentDistance and rectIntersectsSegment are built on that crossing
 * test, the former falling back to distanceToPoint. None of these questions reads the cached
 * direction, which updateDirection alone fills here and which goes stale when an end moves
 * afterwards.
 */
#include "geometry/SxSegment.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>

void SxSegment::saveToPropertySet (SxPropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setFloat ("mPt1.x", mPt1.x);
    nested.setFloat ("mPt1.y", mPt1.y);
    nested.setFloat ("mPt2.x", mPt2.x);
    nested.setFloat ("mPt2.y", mPt2.y);
    const auto xml = nested.createPlistXml();
    set.setValue (key, xml.get());
}

void SxSegment::loadFromPropertySet (const SxPropertySet& set, const juce::String& key)
{
    const auto xml = set.getXmlValue (key);
    if (xml == nullptr)
        return;
    SxPropertySet nested;
    nested.loadFromPlist (*xml);
    // Held as every record's points are: the crease renderers walk and scan the segment by its
    // ends, which must stay finite and within reach of any picture.
    mPt1.x = recordCoordinate (nested.getDoubleValue ("mPt1.x", 0.0));
    mPt1.y = recordCoordinate (nested.getDoubleValue ("mPt1.y", 0.0));
    mPt2.x = recordCoordinate (nested.getDoubleValue ("mPt2.x", 0.0));
    mPt2.y = recordCoordinate (nested.getDoubleValue ("mPt2.y", 0.0));
}

SxSegment SxSegment::fromTransformEdge (const SxPoint& c0, const SxPoint& c1, const SxPoint& c2, const SxPoint& c3,
                                        int edge)
{
    switch (edge)
    {
    case 0:
        return { c0, c1 };
    case 1:
        return { c1, c3 };
    case 2:
        return { c3, c2 };
    case 3:
        return { c2, c0 };
    default:
        return {};
    }
}

double SxSegment::updateDirection() noexcept
{
    // The nudge changes the stored end, not just the cache: (5, 0)-(5, 10) becomes (5.01, 10). It
    // must come before the differences are taken.
    if (mPt2.x == mPt1.x)
        mPt2.x += 0.01f;
    if (mPt2.y == mPt1.y)
        mPt2.y += 0.01f;
    dx = (double) mPt2.x - (double) mPt1.x;
    dy = (double) mPt2.y - (double) mPt1.y;
    length = std::sqrt (dx * dx + dy * dy);
    unitX = dx / length;
    unitY = dy / length;
    inverseLength = 1.0 / length;
    return length;
}

namespace
{
// The sides of a line that two points lie on are the signs of these values, taken whole: their
// low 32 bits alone misjudge the side once coordinates pass +-32767.
bool strictlySameSide (juce::int64 r1, juce::int64 r2) noexcept
{
    return r1 != 0 && r2 != 0 && ((r1 < 0) == (r2 < 0));
}

// The numerators are cubic in the coordinates: 128 bits hold them for every clamped end.
using Wide = __int128;

// The offset, half of the denominator's size, is added away from zero before the truncating
// division: 7 / 2 becomes (7 + 1) / 2 = 4, and -7 / 2 becomes -4.
juce::int64 roundedQuotient (Wide num, Wide offset, Wide denom) noexcept
{
    return (juce::int64) ((num < 0 ? num - offset : num + offset) / denom);
}

// Truncation toward zero, clamped so that the side tests' quadratic terms stay within 64 bits.
juce::int64 truncatedEnd (float v) noexcept
{
    // With ends within 1e9, differences stay within 2e9 and each side test within 6e18, below the
    // 64-bit limit of about 9.2e18. A NaN comes out as 1e9, because std::min keeps its first
    // argument when the comparison fails.
    constexpr float limit = 1.0e9f;
    return (juce::int64) std::max (-limit, std::min (limit, v));
}
} // namespace

bool SxSegment::intersects (const SxSegment& other, SxPoint& out) const noexcept
{
    using juce::int64;
    const int64 x1 = truncatedEnd (mPt1.x), y1 = truncatedEnd (mPt1.y);
    const int64 x2 = truncatedEnd (mPt2.x), y2 = truncatedEnd (mPt2.y);
    const int64 x3 = truncatedEnd (other.mPt1.x), y3 = truncatedEnd (other.mPt1.y);
    const int64 x4 = truncatedEnd (other.mPt2.x), y4 = truncatedEnd (other.mPt2.y);

    // The line through this segment as a1 * x + b1 * y + c1 = 0. If both ends of the other segment
    // give the same sign, it cannot cross.
    const int64 a1 = y2 - y1, b1 = x1 - x2, c1 = x2 * y1 - x1 * y2;
    if (strictlySameSide (a1 * x3 + b1 * y3 + c1, a1 * x4 + b1 * y4 + c1))
        return false;
    // The same test with the roles exchanged; both must pass, since one segment may straddle the
    // other's line beyond its ends.
    const int64 a2 = y4 - y3, b2 = x3 - x4, c2 = x4 * y3 - x3 * y4;
    if (strictlySameSide (a2 * x1 + b2 * y1 + c2, a2 * x2 + b2 * y2 + c2))
        return false;
    const int64 denom = a1 * b2 - a2 * b1;
    // Zero for parallel lines, and also when either segment has truncated to a single point.
    if (denom == 0)
        return false;
    const int64 offset = std::abs (denom / 2);
    // Cramer's rule on the two line equations. For (0, 0)-(4, 4) and (0, 4)-(4, 0), denom is -32
    // and both numerators are -64, giving (2, 2).
    out.x = (float) roundedQuotient ((Wide) b1 * c2 - (Wide) b2 * c1, offset, denom);
    out.y = (float) roundedQuotient ((Wide) a2 * c1 - (Wide) a1 * c2, offset, denom);
    return true;
}

float SxSegment::distanceToPoint (const SxPoint& p) const noexcept
{
    const float sx = mPt2.x - mPt1.x, sy = mPt2.y - mPt1.y;
    if (sx == 0.0f && sy == 0.0f)
        return pointDistance (p, mPt1);
    // Position of p's projection along the segment, 0 at mPt1 and 1 at mPt2; outside that range
    // the nearer end is the closest point.
    const float t = ((p.x - mPt1.x) * sx + (p.y - mPt1.y) * sy) / (sx * sx + sy * sy);
    if (t < 0.0f)
        return pointDistance (p, mPt1);
    if (t > 1.0f)
        return pointDistance (p, mPt2);
    return pointDistance (p, SxPoint (mPt1.x + t * sx, mPt1.y + t * sy));
}

float segmentDistance (const SxSegment& a, const SxSegment& b) noexcept
{
    SxPoint crossing;
    if (a.intersects (b, crossing))
        return 0.0f;
    // Segments that do not cross are closest at an end of one of them, so four end distances are
    // enough.
    return std::min ({ 65535.0f, b.distanceToPoint (a.mPt1), b.distanceToPoint (a.mPt2), a.distanceToPoint (b.mPt1),
                       a.distanceToPoint (b.mPt2) });
}

// Only the border is tested, so a segment wholly inside the box gives false.
bool rectIntersectsSegment (const FloatBox& box, const SxSegment& segment, SxPoint& out) noexcept
{
    const SxPoint topLeft (box.left, box.top), topRight (box.right, box.top);
    const SxPoint bottomRight (box.right, box.bottom), bottomLeft (box.left, box.bottom);
    const SxSegment edges[] = {
        { topLeft, topRight }, { topRight, bottomRight }, { bottomRight, bottomLeft }, { bottomLeft, topLeft }
    };
    for (const auto& edge : edges)
        if (edge.intersects (segment, out))
            return true;
    return false;
}
