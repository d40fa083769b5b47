#pragma once
#include "imagecore/pixels/FloatBox.h"

// A point of the drawing tools, strokes and image operations. Six floats, copied by value:
// the image operations read only x and y; weight is 1 and the extras are 0 in every point
// the system creates, and the extras travel with a point when it is copied.
struct SxPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float weight = 1.0f;
    float extra1 = 0.0f;
    float extra2 = 0.0f;
    float extra3 = 0.0f;

    SxPoint() = default;
    SxPoint (float px, float py)
        : x (px)
        , y (py)
    {
    }
};

static_assert (sizeof (SxPoint) == 24, "point records are six packed floats");

// A smooth curve through p1 (t = 0) and p2 (t = 1) that uses p0 before and p3 after as
// neighbours. Everything is evaluated in single precision, in this order, because resampled
// pixels depend on the exact rounding.
inline float interpolateFourPoint (float t, float p0, float p1, float p2, float p3)
{
    const float t3 = t * t * t;
    const float a = (p1 - (p0 + p2) / 2.0f) * (1.0f - t3) + (p2 - p0) * (t + 1.0f) / 2.0f + p0;
    const float u = 1.0f - t;
    const float b = (1.0f - u * u * u) * (p2 - (p1 + p3) / 2.0f) + (p3 - p1) * t / 2.0f + p1;
    const float s = t * t * (3.0f - 2.0f * t);
    return a * (1.0f - s) + b * s;
}

// Small geometry on points, all in single precision unless a function says otherwise. Functions
// that make a point make a new one (weight 1, extras 0); those that move a point keep its weight
// and extras.
inline float square (float v) noexcept
{
    return v * v;
}
// x and y exactly 0.
bool pointIsZero (const SxPoint& p) noexcept;
// Clamps x and y into the box's inclusive edges; returns the new y.
float clampPointToBox (SxPoint& p, const FloatBox& box) noexcept;
float pointDistance (const SxPoint& a, const SxPoint& b) noexcept;
float pointDistanceSquared (const SxPoint& a, const SxPoint& b) noexcept;
SxPoint midPoint (const SxPoint& a, const SxPoint& b) noexcept;
// Distance from p to the infinite line through a and b (a and b must differ).
float pointLineDistance (const SxPoint& p, const SxPoint& a, const SxPoint& b) noexcept;
// Length of the vector (x, y).
float pointLength (const SxPoint& p) noexcept;
// The vector turned a quarter: (1, 0) becomes (0, -1) (upwards on the image) when turnUp is set,
// (0, 1) otherwise.
SxPoint perpendicular (const SxPoint& p, bool turnUp) noexcept;
// Turns p about the origin by -angle radians as seen in a y-up frame: x' = x cos + y sin,
// y' = y cos - x sin.
void rotatePoint (SxPoint& p, float angle) noexcept;
void rotatePointAbout (SxPoint& p, float angle, const SxPoint& centre) noexcept;
// interpolateFourPoint on x and on y; returns out.y (out's other fields are kept).
float interpolateFourPointXY (SxPoint& out, const SxPoint& b, const SxPoint& c, const SxPoint& d, const SxPoint& e,
                              float t) noexcept;
// Scales v to unit length and returns its former length; a zero vector is left as it is (and 0
// returned) rather than filled with undefined values.
float normalizeVector3 (float v[3]) noexcept;
// Rescales a position or size p from a frame of fromSize to one of toSize: mode 1 stretches each
// axis, 2 scales by the larger ratio (fill), 3 by the smaller (fit), 4 fits and centres; any
// other mode leaves p alone. fromSize must not be zero on either axis.
void scaleSizeIntoBox (SxPoint& p, const SxPoint& toSize, const SxPoint& fromSize, int mode) noexcept;
// A random point on the border of a box the size of box, relative to its top-left corner, drawn
// from this thread's effect random generator. Writes only out.x and out.y.
void randomPointOnBoxBorder (const FloatBox& box, SxPoint& out);
// Inclusive edges; never true for an empty box (the empty constant or all zero).
bool rectContainsPoint (const FloatBox& box, const SxPoint& p) noexcept;
