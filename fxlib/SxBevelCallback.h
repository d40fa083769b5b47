#pragma once
// The profile a soft edge is shaped by. The distance ramps and the profile mask hand every ramp
// value to one; the bevel renderer supplies the straight and torn profiles.

class SxBevelCallback
{
public:
    virtual ~SxBevelCallback() = default;

    // t is the ramp value / 255 (0..1) at column x, row y; scale is the size factor of the caller's
    // coordinates (the ramps pass 1.0). Returns the coverage 0..1 the pixel receives. The plain
    // profile is linear: it returns t unchanged.
    virtual float bevelProfile (float t, float /*x*/, float /*y*/, float /*scale*/) { return t; }
};
