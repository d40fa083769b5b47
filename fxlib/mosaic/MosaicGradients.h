#pragma once
// The gradient planes the tile mosaic steers by: a horizontal and a vertical gradient, each centred
// on 128, and the gradient magnitude, one byte a pixel each. A gradient is two separable passes of
// seven integer taps (a Gaussian across, a derivative of a Gaussian along) over all four bytes of
// the pixel, after which the byte lying farthest from 128 stands for the pixel, so an edge in
// alpha alone counts as much as one in colour.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

// Seven weights for the offsets -3..3 and the divisor of their sum.
struct MosaicCurve
{
    int weight[7] = {};
    int divisor = 1;
};

// 255 in the middle, trunc (255 exp (-k^2 / 2s^2)) at +-k; the divisor is the sum (s = 1: 2, 34,
// 154, 255, 154, 34, 2 over 635).
MosaicCurve mosaicGaussianCurve (float s);
// 0 in the middle, trunc (exp (-k^2 / 2s^2) k / s^2 255) at +k and its negative at -k; the divisor
// is twice the sum of the positive weights (s = 1: -8, -69, -154, 0, 154, 69, 8 over 462). A value
// rising along the line gives a derivative above 128.
MosaicCurve mosaicDerivativeCurve (float s);

// Width x height bytes each, row-major.
struct MosaicGradientPlanes
{
    int width = 0;
    int height = 0;
    std::vector<juce::uint8> horizontal, vertical, magnitude;
};

// The planes of the whole image at standard deviation s. Pixels of the first and last row and
// column have magnitude 5 (never a strong edge); the others trunc (sqrt ((v - 128)^2 + (h - 128)^2)).
MosaicGradientPlanes findGradients (const SxImageRgbaBytes& image, float s);

// The two passes into destination (the source's size; it may not be the source): each column
// convolved with the Gaussian (direction 0) or the derivative (direction 1), then each row with the
// other curve. Places before the first or after the last element of a line read that element;
// sums are divided with truncation toward zero, a Gaussian result clamped to 0..255, a derivative
// one raised by 128 and clamped.
void blurAndDifferentiate (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int direction, float s);

// One byte a pixel into plane (width * height bytes): the pixel's byte (alpha, red, green, blue in
// that order) farthest from 128, a later one winning only when strictly farther.
void strongestChannel (const SxImageRgbaBytes& gradients, juce::uint8* plane);
