#pragma once
// The integer Gaussian of the mask effects.
#include "imagecore/pixels/SxImage.h"
#include <vector>

// Taps of the integer Gaussian for sigma, 2h + 1 of them, tap i (-h..h) at index i + h:
// trunc(255 * e^(-i^2 / (2 sigma^2))), the centre 255. h = ceil(sqrt(-2 sigma^2 ln(1/255))), the
// distance at which the curve has fallen to 1/255. halfWidth receives h.
std::vector<int> gaussianKernel (double sigma, int& halfWidth);

// In-place Gaussian blur of a mask: first every column, then every row, each output the sum of
// K(i) * v(p + i) over i = -h..h - 1 (positions clamped to the line, so edges extend their values)
// divided by the sum of those taps in integer division. The kernel is gaussianKernel's for the
// sigma at which it falls to 1/255 at |radius * 1.35| + 1. radius <= 0 leaves the mask unchanged.
void gaussianBlurAlpha (SxImageAlphaByte& image, double radius);
