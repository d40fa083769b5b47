#pragma once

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
