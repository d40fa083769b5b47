#pragma once
// The edge profiles of bevels and torn borders: a hard step, and two torn-paper profiles that cut
// the ramp at a fractal-noise threshold, so that the rim and the inside of a torn edge follow one
// ragged line.
#include "fxlib/FxNoise.h"
#include "fxlib/SxBevelCallback.h"

// 1 wherever the ramp has begun (t > 0), else 0: a hard-edged copy of the ramp's reach.
class SxBevelStraight : public SxBevelCallback
{
public:
    float bevelProfile (float t, float x, float y, float scale) override;
};

// The torn profiles threshold the ramp against n = noise.valueAt(x / scale / (ripScale * 12) + 100,
// y / scale / (ripScale * 12) + 100): t >= 1 gives 1 and t <= 0 gives 0 whatever the noise.
// The noise starts with seed 200; the renderer re-seeds it (noise.setSeed) before use.
class SxBevelRipInside : public SxBevelCallback
{
public:
    // 1 when t > n, else 0: where t equals the noise the pixel stays out, so the inside never
    // reaches past the line the outside profile stops at.
    float bevelProfile (float t, float x, float y, float scale) override;

    FractalNoise noise { 200 };
    float ripScale = 1.0f;
};

class SxBevelRipOutside : public SxBevelCallback
{
public:
    // 1 when t >= n, else 0.
    float bevelProfile (float t, float x, float y, float scale) override;

    FractalNoise noise { 200 };
    float ripScale = 1.0f;
};
