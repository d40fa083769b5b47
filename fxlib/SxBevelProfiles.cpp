/*
 * Turns a ramp value into 0 or 1, by a plain step or against noise at the pixel's position; the
 * torn profiles share a threshold only while their seeds and ripScale match.
 */
#include "fxlib/SxBevelProfiles.h"

float SxBevelStraight::bevelProfile (float t, float, float, float)
{
    return t > 0.0f ? 1.0f : 0.0f;
}

namespace
{
// The threshold both torn profiles compare t with.
float bevelRipThreshold (const FractalNoise& noise, float ripScale, float x, float y, float scale) noexcept
{
    // With ripScale 1 and scale 1, x = 24 samples the noise at 24 / 12 + 100 = 102.
    const float cell = ripScale * 12.0f;
    return noise.valueAt (x / scale / cell + 100.0f, y / scale / cell + 100.0f);
}
} // namespace

float SxBevelRipInside::bevelProfile (float t, float x, float y, float scale)
{
    if (t >= 1.0f)
        return 1.0f;
    if (t <= 0.0f)
        return 0.0f;
    return (double) t > (double) bevelRipThreshold (noise, ripScale, x, y, scale) ? 1.0f : 0.0f;
}

float SxBevelRipOutside::bevelProfile (float t, float x, float y, float scale)
{
    if (t >= 1.0f)
        return 1.0f;
    if (t <= 0.0f)
        return 0.0f;
    // A tie such as t = n = 0.5 gives 1 here but 0 in SxBevelRipInside.
    return (double) t >= (double) bevelRipThreshold (noise, ripScale, x, y, scale) ? 1.0f : 0.0f;
}
