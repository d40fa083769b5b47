#pragma once
// The steps of the RGB to L*a*b* road that the per-colour functions and the whole-image loops share,
// inline so that the image loops run them without a call per step, and so that both give the same
// floats by construction.
#include "fxlib/colour/FxColourSpaces.h"

#include <cmath>

namespace fxcolourinternal
{
inline double labCompand (double t) noexcept
{
    if (t >= 0.008856451679035631)
        return std::pow ((float) t, 0.33333334f);
    return 7.787037037037037 * t + 0.13793103448275862;
}

// Linear-light components (already rounded to floats) to XYZ, in double precision.
inline void linearRgbToXyz (double r, double g, double b, float* x, float* y, float* z) noexcept
{
    *x = (float) (0.41239558896741424 * r + 0.3575834307637148 * g + 0.18049264738170157 * b);
    *y = (float) (0.21258623078559555 * r + 0.7151703037034108 * g + 0.07220049864333623 * b);
    *z = (float) (0.019297215491746945 * r + 0.11918386458084854 * g + 0.9504971251315798 * b);
}

inline void xyzToLabInline (float x, float y, float z, float* l, float* a, float* b) noexcept
{
    const double fx = labCompand (x / ciewhite::x), fy = labCompand (y / ciewhite::y),
                 fz = labCompand (z / ciewhite::z);
    *l = (float) (116.0 * fy - 16.0);
    *a = (float) (500.0 * (fx - fy));
    *b = (float) (200.0 * (fy - fz));
}

// toLabFloat's fast form of labCompand's power, u^0.33333334f, on eight floats: the set bits of the
// result are the lanes it leaves to std::pow (their roots are meaningless); the others hold exactly
// std::pow's float. -1 where the processor has no such form (nothing written).
int labCubeRootsOfEight (const float* u, float* roots) noexcept;
// The same through the 512-bit form toLabFloat takes where the processor has one (-1 where not).
int labCubeRootsOfEight512 (const float* u, float* roots) noexcept;
} // namespace fxcolourinternal
