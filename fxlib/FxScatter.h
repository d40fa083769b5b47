#pragma once
// Pixel scatter: every pixel, in row order, is copied in place to a random nearby place, which
// frays edges and breaks up flat areas. The draws come from this thread's seeded sequence
// (seedGlobalRandom (seed), then three draws a pixel whether or not the target lies inside), so a
// seed, radius and image size always give the same pattern. Because the pass works in place, a
// pixel copied forward may be copied on again when the pass reaches its new place.
// SxImageAlphaByte::scatter, the one-byte form, is declared with the image.
#include "imagecore/pixels/SxImage.h"

// The offset of one pixel from its three draws u1, u2, u3 in [0, 1): angle a = u1 * pi - pi
// (fullCircle false, a in [-pi, 0)) or u1 * 2pi - pi (fullCircle true, a in [-pi, pi)), worked
// out in double and kept as a float; dx = floor(sin(a) * (2 u2 radius - radius)) and
// dy = floor(cos(a) * (2 u3 radius - radius)) in float. Both lie in floor(-radius) .. floor(radius).
struct SxScatterOffset
{
    float dx = 0.0f, dy = 0.0f;
};
SxScatterOffset scatterOffset (float u1, float u2, float u3, float radius, bool fullCircle) noexcept;

// The colour form: the whole pixel word moves, alpha included; the angle covers half the circle.
void scatterPixels (SxImageRgbaBytes& image, float radius, int seed);
