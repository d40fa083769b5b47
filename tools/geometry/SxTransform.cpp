/*
 * Derives a rectangle's corners and inverse mapping from centre, size and orientation, and answers
 * questions about coverage, bounds, overlap and handles from that cache. updateCorners places the
 * corners first and then computes the edge frame from them; image points reach unit coordinates
 * through the frame and return by interpolating the corners. Overlap tests begin with corner
 * containment and go on to edge crossings or polygon clipping. rescale and dragHandle leave the
 * cache stale, so the caller runs updateCorners afterwards, whereas remapCorners does so itself.
 */
#include "tools/geometry/SxTransform.h"
#include "geometry/SxSegment.h"
#include <polyclipping/clipper.hpp>
#include <algorithm>
#include <cmath>

// With origin (10, 10) and axisEnd (30, 10), the point (20, 15) becomes (0.5, 0.25). The two ends
// must differ, since both results are divided by the squared axis length.
void projectOntoEdgeFrame (SxPoint& p, const SxPoint& origin, const SxPoint& axisEnd) noexcept
{
    const double dx = (double) axisEnd.x - origin.x, dy = (double) axisEnd.y - origin.y;
    const double l2 = dx * dx + dy * dy;
    const double px = (double) p.x - origin.x, py = (double) p.y - origin.y;
    p.x = (float) ((px * dx + py * dy) / l2);
    p.y = (float) ((py * dx - px * dy) / l2);
}

SxEdgeFrame makeEdgeFrame (const SxPoint& c0, const SxPoint& c1, const SxPoint& c2, const SxPoint& c3) noexcept
{
    SxEdgeFrame f;
    f.origin = c0;
    const double ax = (double) c2.x - c0.x, ay = (double) c2.y - c0.y;
    const double length = std::sqrt (ax * ax + ay * ay);
    f.inverseLength = (float) (1.0 / length);
    f.unitX = (float) (ax / length);
    f.unitY = (float) (ay / length);
    f.corner1InFrame = c1;
    f.corner3InFrame = c3;
    projectOntoEdgeFrame (f.corner1InFrame, c0, c2);
    projectOntoEdgeFrame (f.corner3InFrame, c0, c2);
    const SxPoint& p1 = f.corner1InFrame;
    const SxPoint& p3 = f.corner3InFrame;
    // r compares how far corner3 and corner1 lie across the axis, and k2 is chosen so that u is 1
    // at corner3. For a 200 x 100 rectangle corner1 is (0, 0.5) and corner3 (1, 0.5) in the frame,
    // so r is 1 and k4 = (1 / 200) / 0.5 = 0.01.
    const float r = p3.y / p1.y;
    f.k1 = -p1.x;
    f.k2 = (p3.x - p1.x * r - 1.0f) / r;
    f.k3 = r - 1.0f;
    f.k4 = f.inverseLength / p1.y;
    return f;
}

SxTransform::SxTransform() = default;

SxTransform::SxTransform (const SxPoint& c, double o, const SxPoint& s)
    : centre (c)
    , orientation (o)
    , size (s)
{
}

// At orientation 0, centre (100, 50) and size (40, 20) give wx = 20 and hy = 10, so corner0 is
// (80, 40) and corner3 (120, 60). The frame needs a non-zero width and height, because
// makeEdgeFrame divides by values derived from both.
void SxTransform::updateCorners()
{
    const double c = std::cos (orientation), s = std::sin (orientation);
    const double halfW = size.x / 2.0f, halfH = size.y / 2.0f;
    // Half the width along u = (c, -s) and half the height along v = (s, c).
    const float wx = (float) (halfW * c), wy = (float) (halfW * -s);
    const float hx = (float) (halfH * s), hy = (float) (halfH * c);
    auto place = [this] (SxPoint& corner, float x, float y)
    {
        corner = centre;
        corner.x = x;
        corner.y = y;
    };
    place (corner0, centre.x - wx - hx, centre.y - wy - hy);
    place (corner1, centre.x - wx + hx, centre.y - wy + hy);
    place (corner2, centre.x + wx - hx, centre.y + wy - hy);
    place (corner3, centre.x + wx + hx, centre.y + wy + hy);

    const SxEdgeFrame frame = makeEdgeFrame (corner0, corner1, corner2, corner3);
    storeEdgeFrame (*this, frame);
}

void SxTransform::rescale (const SxPoint& toSize, const SxPoint& fromSize, int mode)
{
    scaleSizeIntoBox (centre, toSize, fromSize, mode);
    scaleSizeIntoBox (size, toSize, fromSize, mode == 4 ? 3 : mode);
}

FloatBox SxTransform::getBounds() const noexcept
{
    float left = 50000.0f, top = 50000.0f, right = 0.0f, bottom = 0.0f;
    for (const SxPoint* c : { &corner0, &corner1, &corner2, &corner3 })
    {
        left = std::min (left, c->x);
        top = std::min (top, c->y);
        right = std::max (right, c->x);
        bottom = std::max (bottom, c->y);
    }
    // Truncated within the int range; a corner that is no number counts as 0.
    const auto whole = [] (float v) { return v == v ? (int) juce::jlimit (-2.0e9f, 2.0e9f, v) : 0; };
    return { (float) whole (left), (float) whole (top), (float) (whole (right) - 1), (float) (whole (bottom) - 1) };
}

void bilinearCornerPoint (float& u, float& v, const SxPoint& c0, const SxPoint& c1, const SxPoint& c2,
                          const SxPoint& c3) noexcept
{
    const float ax = c0.x + (c1.x - c0.x) * v, ay = c0.y + (c1.y - c0.y) * v;
    const float bx = c2.x + (c3.x - c2.x) * v, by = c2.y + (c3.y - c2.y) * v;
    // u is overwritten before v is computed, so the fraction is kept in t.
    const float t = u;
    u = ax + (bx - ax) * t;
    v = ay + (by - ay) * t;
}

void SxTransform::unitToImage (float& u, float& v) const noexcept
{
    bilinearCornerPoint (u, v, corner0, corner1, corner2, corner3);
}

// The size along each axis turns unit distances outside an edge into pixels. With a width of 200,
// u = -0.0025 is half a pixel out and gives 0.5; beyond a corner the two axes' coverages multiply.
float SxTransform::coverageAt (float x, float y, bool antialias) const noexcept
{
    float u = x, v = y;
    imageToUnit (u, v);
    const float inside = (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) ? 1.0f : 0.0f;
    if (! antialias)
        return inside;
    auto outside = [] (float t, float extent) {
        return t < 0.0f ? std::min (-t * extent, 1.0f) : t > 1.0f ? std::min ((t - 1.0f) * extent, 1.0f) : 0.0f;
    };
    const float r = (1.0f - outside (u, size.x)) * (1.0f - outside (v, size.y));
    // When r is 1 the half-open test decides. It also gives 0 when both coordinates are no number,
    // as every comparison with them is false.
    return r < 1.0f ? r : inside;
}

// Needs current corners and a current frame. The edge test at the end also finds a long thin
// rectangle laid across the box, where neither shape holds a corner of the other.
bool SxTransform::intersectsBox (const FloatBox& box) const noexcept
{
    for (const SxPoint* c : { &corner0, &corner2, &corner1, &corner3 })
        if (rectContainsPoint (box, *c))
            return true;
    if (coverageAt (box.left, box.top, true) != 0.0f && coverageAt (box.left, box.bottom, true) != 0.0f &&
        coverageAt (box.right, box.top, true) != 0.0f && coverageAt (box.right, box.bottom, true) != 0.0f)
        return true;
    // Any crossing of an edge of the rectangle with an edge of the box means the two share a
    // point. Crossings are not counted: more than four come only from ends that touch and are
    // found twice, and a crossing at the origin is as real as any other.
    const SxPoint topLeft (box.left, box.top), topRight (box.right, box.top);
    const SxPoint bottomLeft (box.left, box.bottom), bottomRight (box.right, box.bottom);
    const SxSegment boxEdges[] = {
        { topLeft, bottomLeft }, { bottomLeft, bottomRight }, { bottomRight, topRight }, { topRight, topLeft }
    };
    for (int e = 0; e < 4; ++e)
    {
        const SxSegment edge = SxSegment::fromTransformEdge (corner0, corner1, corner2, corner3, e);
        for (const auto& boxEdge : boxEdges)
        {
            SxPoint crossing;
            if (edge.intersects (boxEdge, crossing))
                return true;
        }
    }
    return false;
}

bool SxTransform::intersects (SxTransform other) const
{
    auto holdsAllCorners = [] (const SxTransform& outer, const SxTransform& inner)
    {
        for (const SxPoint* c : { &inner.corner0, &inner.corner1, &inner.corner2, &inner.corner3 })
            if (outer.coverageAt (c->x, c->y, true) == 0.0f)
                return false;
        return true;
    };
    // Coverage is antialiased here, so corners less than a pixel outside still count as held. Both
    // directions are tried because either rectangle may be the larger one.
    if (holdsAllCorners (*this, other) || holdsAllCorners (other, *this))
        return true;
    return ! intersectionBounds (other).isEmpty();
}

namespace
{
// Coordinates reach the clipper as integers in 1/1024 pixel: exact for every float with ten or
// fewer fractional bits, well inside its 62-bit range for any image.
constexpr double clipperScale = 1024.0;

ClipperLib::Path clipperContour (const SxTransform& t)
{
    ClipperLib::Path path;
    // corner3 comes before corner2 to walk round the outline; in numerical order the path would
    // cross itself. An x of 10.5 becomes 10752.
    for (const SxPoint* c : { &t.corner0, &t.corner1, &t.corner3, &t.corner2 })
        path.emplace_back ((ClipperLib::cInt) std::llround (c->x * clipperScale),
                           (ClipperLib::cInt) std::llround (c->y * clipperScale));
    return path;
}
} // namespace

FloatBox SxTransform::intersectionBounds (SxTransform other) const
{
    ClipperLib::Clipper clipper;
    clipper.AddPath (clipperContour (*this), ClipperLib::ptSubject, true);
    clipper.AddPath (clipperContour (other), ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute (ClipperLib::ctIntersection, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    FloatBox box = FloatBox::empty();
    if (result.empty())
        return box;
    // Two convex shapes intersect in one convex shape, so the first contour holds the whole
    // result.
    for (const auto& vertex : result.front())
        box.includePoint (
            SxPoint ((float) ((double) vertex.X / clipperScale), (float) ((double) vertex.Y / clipperScale)));
    return box;
}

SxPoint SxTransform::getHandlePoint (int handle) const noexcept
{
    switch (handle)
    {
    case 0:
        return corner0;
    case 1:
        return corner1;
    case 2:
        return corner2;
    case 3:
        return corner3;
    case 4:
        return midPoint (corner0, corner2);
    case 5:
        return midPoint (corner1, corner3);
    case 6:
        return midPoint (corner0, corner1);
    case 7:
        return midPoint (corner2, corner3);
    default:
        return {};
    }
}

// A corner drag measures from the cached corners, so updateCorners must have run since the last
// change; an edge drag uses only centre, size and orientation. The old width and height are copied
// first because the centre shift is worked out from the difference. A handle outside 0 to 7
// changes nothing.
void SxTransform::dragHandle (int handle, const SxPoint& target, bool modifier, bool keepCentre,
                              const SxPoint& minSize) noexcept
{
    if (handle < 0 || handle > 7)
        return;
    const double c = std::cos (orientation), s = std::sin (orientation);
    const double ux = c, uy = -s, vx = s, vy = c;
    const double w = size.x, h = size.y;
    auto alongU = [&] (double px, double py) { return px * ux + py * uy; };
    auto alongV = [&] (double px, double py) { return px * vx + py * vy; };
    auto moveCentre = [&] (double du, double dv)
    {
        centre.x = (float) (centre.x + du * ux + dv * vx);
        centre.y = (float) (centre.y + du * uy + dv * vy);
    };

    if (handle < 4)
    {
        // The opposite corner is the fixed point. su and sv give the direction from it to the
        // dragged corner, so the new width and height are positive until the target passes that
        // corner.
        static const int opposite[] = { 3, 2, 1, 0 };
        const SxPoint q = getHandlePoint (opposite[handle]);
        const double su = handle < 2 ? -1.0 : 1.0, sv = (handle == 0 || handle == 2) ? -1.0 : 1.0;
        const double px = (double) target.x - q.x, py = (double) target.y - q.y;
        double newW = std::max (su * alongU (px, py), (double) minSize.x);
        double newH = std::max (sv * alongV (px, py), (double) minSize.y);
        if (modifier)
        {
            // The dimension that is larger relative to the old ratio wins and the other grows to
            // match. Take an unrotated 100 x 50 rectangle with corner0 at the origin and corner3
            // dragged to (120, 80): k is 2 and 120 is below 160, so the size becomes 160 x 80.
            const double k = w / h;
            auto sign = [] (double x) { return x < 0.0 ? -1.0 : 1.0; };
            if (std::abs (newW) > std::abs (newH * k))
                newH = sign (newH) * std::abs (newW / k);
            else
                newW = sign (newW) * std::abs (newH * k);
        }
        size.x = (float) newW;
        size.y = (float) newH;
        // Moving the centre by half the growth holds the opposite corner: in that example it moves
        // by (30, 15) and corner0 stays at the origin.
        if (! keepCentre)
            moveCentre (0.5 * su * (newW - w), 0.5 * sv * (newH - h));
        return;
    }

    // Edges: M is the middle of the edge opposite the dragged one, d the new dimension measured
    // from it (at least the minimum).
    const bool acrossV = handle == 4 || handle == 5;
    // Handles 5 and 7 lie on the positive side of v and u, 4 and 6 on the negative side.
    const double sign = (handle == 5 || handle == 7) ? 1.0 : -1.0;
    const double old = acrossV ? h : w;
    const double half = old / 2.0;
    const double mx = acrossV ? centre.x - sign * half * vx : centre.x - sign * half * ux;
    const double my = acrossV ? centre.y - sign * half * vy : centre.y - sign * half * uy;
    const double px = (double) target.x - mx, py = (double) target.y - my;
    const double minimum = acrossV ? minSize.y : minSize.x;
    const double d = std::max (sign * (acrossV ? alongV (px, py) : alongU (px, py)), minimum);
    float& dimension = acrossV ? size.y : size.x;
    // d is measured from the opposite edge, so the dragged edge moved by d - old and the dimension
    // changes by twice that: from 100, a d of 120 gives 140.
    if (modifier)
    {
        // Symmetric: both edges move. Dragging past the opposite edge stops at the minimum rather
        // than turning the dimension negative.
        dimension = (float) std::max (2.0 * d - old, minimum);
        return;
    }
    dimension = (float) d;
    if (acrossV)
        moveCentre (0.0, sign * 0.5 * (d - old));
    else
        moveCentre (sign * 0.5 * (d - old), 0.0);
}

// Both frames need current corners. A skewed toFrame can map the corners to a quad that is no
// rectangle; the distances between its sides, the middle of a diagonal and one axis direction then
// define the rectangle that replaces it.
void SxTransform::remapCorners (SxTransform toFrame, SxTransform fromFrame)
{
    SxPoint mapped[4];
    const SxPoint* corners[] = { &corner0, &corner1, &corner2, &corner3 };
    for (int i = 0; i < 4; ++i)
    {
        float u = corners[i]->x, v = corners[i]->y;
        fromFrame.imageToUnit (u, v);
        toFrame.unitToImage (u, v);
        mapped[i] = SxPoint (u, v);
    }
    const float height = segmentDistance (SxSegment (mapped[1], mapped[3]), SxSegment (mapped[0], mapped[2]));
    const float width = segmentDistance (SxSegment (mapped[0], mapped[1]), SxSegment (mapped[3], mapped[2]));
    size = SxPoint (width, height);
    centre = midPoint (mapped[0], mapped[3]);
    // The angle is taken along the longer axis, where the same error in a corner turns it less.
    // Along the width, centre - m points along (c, -s), and atan2 (c, -s) is the orientation plus
    // a quarter turn, hence the halfPi. Along the height it points along (s, c), and atan2 gives
    // the orientation directly.
    if (width > height)
    {
        const SxPoint m = midPoint (mapped[0], mapped[1]);
        orientation = std::atan2 (centre.x - m.x, centre.y - m.y) - juce::MathConstants<float>::halfPi;
    }
    else
    {
        const SxPoint m = midPoint (mapped[0], mapped[2]);
        orientation = std::atan2 (centre.x - m.x, centre.y - m.y);
    }
    updateCorners();
}
