/*
 * Measures, clamps, turns and rescales points, with each function working from its arguments.
 * pointLineDistance goes through pointDistance, which takes the root of pointDistanceSquared, and
 * rotatePointAbout shifts the centre to the origin around a call to rotatePoint. Functions that
 * change a point write only its x and y. The one outside state is the random generator that
 * randomPointOnBoxBorder draws from.
 */
#include "imagecore/pixels/SxPoint.h"
#include "imagecore/pixels/SeededRandom.h"
#include <algorithm>
#include <cmath>

bool pointIsZero (const SxPoint& p) noexcept
{
    return p.x == 0.0f && p.y == 0.0f;
}

float clampPointToBox (SxPoint& p, const FloatBox& box) noexcept
{
    // With max inside min, the right or bottom edge wins if a box's edges are reversed.
    p.x = std::min (std::max (box.left, p.x), box.right);
    p.y = std::min (std::max (box.top, p.y), box.bottom);
    return p.y;
}

float pointDistance (const SxPoint& a, const SxPoint& b) noexcept
{
    return std::sqrt (pointDistanceSquared (a, b));
}

float pointDistanceSquared (const SxPoint& a, const SxPoint& b) noexcept
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dy * dy + dx * dx;
}

SxPoint midPoint (const SxPoint& a, const SxPoint& b) noexcept
{
    return { (a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f };
}

float pointLineDistance (const SxPoint& p, const SxPoint& a, const SxPoint& b) noexcept
{
    // The cross product is the area of the parallelogram on a-b and a-p; dividing by the base
    // leaves the height. For a (0, 0), b (4, 0), p (1, 3) that is 12 / 4 = 3.
    return std::abs ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / pointDistance (a, b);
}

float pointLength (const SxPoint& p) noexcept
{
    return std::sqrt (p.x * p.x + p.y * p.y);
}

SxPoint perpendicular (const SxPoint& p, bool turnUp) noexcept
{
    return turnUp ? SxPoint (p.y, -p.x) : SxPoint (-p.y, p.x);
}

void rotatePoint (SxPoint& p, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    // Both old coordinates are saved first, because p.x is overwritten before p.y is worked out
    // from it.
    const float x = p.x, y = p.y;
    p.x = x * c + y * s;
    p.y = y * c - x * s;
}

void rotatePointAbout (SxPoint& p, float angle, const SxPoint& centre) noexcept
{
    p.x -= centre.x;
    p.y -= centre.y;
    rotatePoint (p, angle);
    p.x += centre.x;
    p.y += centre.y;
}

float interpolateFourPointXY (SxPoint& out, const SxPoint& b, const SxPoint& c, const SxPoint& d, const SxPoint& e,
                              float t) noexcept
{
    // out may be one of the four points: x is worked out from x values only and y from y values
    // only.
    out.x = interpolateFourPoint (t, b.x, c.x, d.x, e.x);
    out.y = interpolateFourPoint (t, b.y, c.y, d.y, e.y);
    return out.y;
}

float normalizeVector3 (float v[3]) noexcept
{
    const float length = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    return length;
}

void scaleSizeIntoBox (SxPoint& p, const SxPoint& toSize, const SxPoint& fromSize, int mode) noexcept
{
    const float kx = toSize.x / fromSize.x, ky = toSize.y / fromSize.y;
    switch (mode)
    {
    case 1:
        p.x = kx * p.x;
        p.y = ky * p.y;
        break;
    case 2:
    case 3:
    {
        // From 100 x 100 to 200 x 100 the ratios are 2 and 1, so mode 2 scales by 2 and mode 3 by
        // 1.
        const float k = mode == 2 ? std::max (kx, ky) : std::min (kx, ky);
        p.x *= k;
        p.y *= k;
        break;
    }
    case 4:
    {
        const double k = std::min (kx, ky);
        // The added term is half the space left over: with the same sizes k is 1 and x moves right
        // by (200 - 100) / 2 = 50, y by 0.
        p.x = (float) ((double) p.x * k + ((double) toSize.x - (double) fromSize.x * k) / 2.0);
        p.y = (float) ((double) p.y * k + ((double) toSize.y - (double) fromSize.y * k) / 2.0);
        break;
    }
    default:
        break;
    }
}

void randomPointOnBoxBorder (const FloatBox& box, SxPoint& out)
{
    // Truncation gives 0 to 3, so each side is equally likely whatever its length. A call makes
    // two draws, side first, then the place along it; changing that shifts a seeded sequence.
    const int side = (int) (4.0f * nextGlobalRandomFloat());
    const int w = (int) (box.right - box.left + 1.0f), h = (int) (box.bottom - box.top + 1.0f);
    switch (side)
    {
    case 0:
        out.x = nextGlobalRandomFloat() * (float) w;
        out.y = 0.0f;
        break;
    case 1:
        out.x = (float) w;
        out.y = nextGlobalRandomFloat() * (float) h;
        break;
    case 2:
        out.x = nextGlobalRandomFloat() * (float) w;
        out.y = (float) h;
        break;
    default:
        out.x = 0.0f;
        out.y = nextGlobalRandomFloat() * (float) h;
        break;
    }
}

bool rectContainsPoint (const FloatBox& box, const SxPoint& p) noexcept
{
    // Without this test the inclusive comparisons below would let an all-zero box contain (0, 0).
    if (box.isEmpty())
        return false;
    return box.left <= p.x && p.x <= box.right && box.top <= p.y && p.y <= box.bottom;
}
