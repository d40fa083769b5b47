#pragma once
// Per-channel tone curves of colour images: seeded random colour curves (a small offset per
// channel that fades out toward black and white), the brightness-and-contrast S-curve evaluated
// pixel by pixel, a combined colour look (brightness, contrast, hue shift and tint) and hue
// shifts. SxImageRgbaBytes::shiftHueInto is declared in SxImage.h and defined in FxColourLooks.cpp.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

// The offset of channel 0 (red), 1 (green) or 2 (blue): (randomFloatAt (channel, seed) * 0.7 - 0.35)
// * strength * 128, within +-44.8 * strength. It depends on the seed and channel alone (and
// reseeds the calling thread's generator, as randomFloatAt does).
float randomCurveOffset (int channel, int seed, float strength);
// The weight of the offset at a channel value: 0 at 0 and 255, almost 1 at 127 and 128.
double randomCurveWeight (int value) noexcept;

// Fills the three lists with 256 entries each: j + offset * weight (j), truncated and clamped.
void randomColourCurves (int seed, float strengthRed, float strengthGreen, float strengthBlue,
                         std::vector<juce::uint8>& red, std::vector<juce::uint8>& green,
                         std::vector<juce::uint8>& blue);
// Red, green and blue of one pixel (four bytes alpha, red, green, blue) through those curves.
void applyRandomColourCurvesToPixel (juce::uint8* pixel, int seed, float strengthRed, float strengthGreen,
                                     float strengthBlue);
// Every pixel of the destination's size: the source's pixel through the curves.
void applyRandomColourCurves (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, int seed,
                              float strengthRed, float strengthGreen, float strengthBlue);

// The proportional brightness and the contrast S-curve (contrast held to +-0.99) per pixel, with a
// single-precision power, in place; alpha kept. The three ints are not read, and the fade only mixes
// each byte with itself, so it has no visible effect for fades from 0 to 1.
void brightnessContrastCurve (SxImageRgbaBytes& image, int unusedA, int unusedB, int unusedC, float fade,
                              float brightness, float contrast);

// Brightness table, contrast S-curve tables, hue shift (hue byte + hueShift * 100, wrapping) and a
// tint (tintPixelByLuminanceFast with the colour's alpha scaled by tintAmount, which makes the pixel
// opaque) from the source into the destination. Destination and source may be one image.
void colourLook (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float brightness, float contrast,
                 juce::uint32 tintColour, float tintAmount, float hueShift);

// The pixel's HSL hue byte moved by amount * 100, wrapping through 256.
void shiftPixelHue (juce::uint32& pixel, float amount);
