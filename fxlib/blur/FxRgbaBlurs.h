#pragma once
// Blurs of colour images: the stack blur, a box blur whose colours are weighted by alpha, and a
// linear motion blur. Pixels are SxImageRgbaBytes words: bytes alpha, red, green, blue in memory
// order, straight alpha. Source and destination may be the same image.
#include "imagecore/pixels/SxImage.h"

// Stack blur of all four bytes alike (no premultiplication): r = trunc(radius); r < 1 copies.
// Each pass (rows first, then columns) gives trunc(sum / (r + 1)^2) of the tent-weighted sum
// sum over i = -r..r of (r + 1 - |i|) * v(x + i), positions clamped to the line (edge pixels
// repeated). The destination's size is used; the source must have the same layout.
void stackBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius);

// Box blur (the conventions of the mask box blurs: r = trunc(radius + 0.5), below 1 copies, the
// window clipped to the common area) in which each colour is weighted by its pixel's alpha:
// alpha = trunc(sum of a / n), colour = trunc(sum of colour * a / sum of a). A window without
// any alpha above 0 gives transparent black. The sums are exact integers.
void alphaWeightedBoxBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius);

// Linear motion blur. n = trunc(distance) samples are taken from each pixel along the line to
// (trunc(cos(angle) * n), trunc(sin(angle) * n)) by Bresenham steps (rows grow downward), a
// sample outside the image ending the walk; bothDirections walks the other way as well (the start
// pixel counting twice). alpha = alpha sum / count, each colour = sum of colour * a / alpha sum;
// where the alpha comes out 0 only the alpha byte is written. A distance below 1 copies the source
// into a separate destination.
void motionBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float distance, float angle,
                 bool bothDirections);
