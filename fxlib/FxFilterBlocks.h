#pragma once
// Small filter building blocks: a per-channel square median of red, green and blue, the set-up and
// row conversion of a bump map (emboss by a height map), and the coefficients of Deriche's
// fourth-order recursive Gaussian with the step that adds its two passes into bytes.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Median of red, green and blue over the (2r + 1)^2 window, r = radius rounded half away from zero,
// window coordinates outside the image clamped to the nearest edge pixel; alpha from the source.
// Radius 0, or 3 * radius above the destination's width or height, copies. The destination may be
// the source; a destination of another size receives the area the two share.
void squareMedianRgb (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius);

struct BumpMapParams
{
    juce::int32 lx = 0, ly = 0; // light direction, x and y, scaled by 255
    juce::int32 nz2 = 0;        // square of the normal's z
    juce::int32 nzlz = 0;       // nz * lz
    juce::int32 background = 0; // lz: the brightness of a flat surface
    double compensation = 0.0;  // sin of the elevation
    juce::uint8 lut[256] = {};  // height lookup table
};

// Angles in degrees; a depth below 1 counts as 1.
void bumpMapSetup (BumpMapParams& params, float azimuth, float elevation, float depth);

// Converts a row of `length` pixels in place into one height byte per pixel from the start of the
// row: grey (one or, with alpha, two bytes a pixel) or colour (red, green, blue and, with alpha,
// alpha last), the alpha scaling the level before the lookup.
void bumpMapConvertRow (juce::uint8* row, int length, int bytesPerPixel, bool hasAlpha, const juce::uint8* lut);

// Causal numerator n, anticausal numerator m, the two denominators (equal, d[0] = 0) and the
// factors giving each pass's state for a signal that continues constant beyond its ends.
void dericheCoefficients (double n[5], double m[5], double d[5], double dAnti[5], double borderCausal[5],
                          double borderAnti[5], double sigma);

// out[i * stride] = the sum of the two passes clamped to 0..255 and truncated, for i < count.
void storeRecursiveSum (const double* causal, const double* anticausal, juce::uint8* out, int stride, int count);
