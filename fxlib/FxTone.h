#pragma once
// Tone operations: the brightness-contrast curve (image, byte, value and cached single-pixel
// forms), unsharp masking, solarisation and histogram percentiles. The image members live in
// SxImage.h (brightnessContrast, softLightInvertedBlur, shiftHue, applyGamma) and are defined in
// FxTone.cpp.
//
// The curve: brightness a and contrast c in -1..1, 0 meaning no change. The image forms build
// 256-entry tables once per call; a contrast of 1 or more acts as 0.99 there (-1 or less as -0.99),
// so the exponent stays finite. The single-value form maps a contrast of exactly 1 to the
// exponent 127; the cached forms do not clamp.
//
// Destinations are never written outside their bounds: a destination smaller than the area an
// operation covers receives the part that fits.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// The source through the additive brightness (a * 100 levels) and the contrast curve into the
// destination at the same positions; alpha kept. The area (null: the whole source) is clipped on a
// copy to the source.
void brightnessContrastAdditive (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float brightness,
                                 float contrast, const FloatBox* area);

// The curve for one value v in 0..1, in single precision.
float brightnessContrastValue (float value, float brightness, float contrast);

// One pixel (bytes alpha, red, green, blue) in place: red, green and blue through the proportional
// brightness and the contrast step, both always applied. The tables are rebuilt only when a or c
// differ from the previous call's on the same thread; each thread keeps its own.
void brightnessContrastPixel (juce::uint8* pixel, float brightness, float contrast);
// The same for one byte, with a cache of its own.
void brightnessContrastByte (juce::uint8& value, float brightness, float contrast);

// Unsharp mask: the source minus its box blur at radius (a fractional radius mixes the blurs at
// the two neighbouring half-widths), times amount, added to the source; alpha from the source.
// The destination may be the source.
void sharpenRgba (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount, float radius);

// Over the source's size: each colour byte v > 127 becomes 255 - v; alpha kept.
void solarize (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source);

// The first index i with counts[0] + ... + counts[i] >= target; 0 when the total stays below it.
int histogramPercentile (const int counts[256], int target);
