#pragma once
// Grey masks and weights from colour similarity and brightness: tolerance, hue-range, hue-list and
// L*a*b*-distance masks, brightness bands and ramps, a glow from the bright parts of a picture and
// a band-pass detail mask. The byte-image members (SxImageAlphaByte::thresholdBand and
// ditheredFalloff) are declared in SxImage.h and defined in FxColourMasks.cpp. ditheredFalloff draws
// from the calling thread's randomFloat, so its bytes differ from run to run unless that thread's
// generator was seeded.
//
// Images passed together are of one size; masks are addressed with their own width and an image
// larger than its mask is only read over the mask's area. Hues are degrees 0..359 as rgbToHsvInt
// gives them, and the hue distance is the shorter way round the circle. The mean brightness of a
// colour is (R + G + B) / 3 in integer division, as a fraction m / 255.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

// Every mask byte becomes 255 - value, then value where the largest of the red, green and blue
// differences to the colour is below tolerance.
void colourToleranceMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, juce::uint32 colour, int tolerance,
                          juce::uint8 value);

// Writes value where the pixel's hue lies within tolerance of hue and its saturation is above 50;
// other bytes are left as they are. The fifth argument is accepted and not read.
void hueRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int hue, int tolerance, int unused,
                   juce::uint8 value);

// Writes 255 where a pixel's L*a*b* value (rgbToXyz, xyzToLab of bytes / 255) lies nearer than
// tolerance to one of the colours; other bytes are left as they are.
void labDistanceMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<juce::uint32> colours,
                      float tolerance);
// The same on an image that already holds L*, a*, b* in its second, third and fourth floats.
void labDistanceMaskFromLab (const SxImageRgbaFloat& labImage, SxImageAlphaByte& mask,
                             std::vector<juce::uint32> colours, float tolerance);

// Every mask byte becomes 255 - value, then value where the pixel's hue lies within tolerance of a
// listed colour's hue and brightnessLimit > the pixel's mean brightness fraction. The limit is a
// whole number: 0 selects nothing, 1 or more every pixel but pure white.
void hueListMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<juce::uint32> colours,
                  int tolerance, int brightnessLimit, juce::uint8 value);

// The mean brightness fraction of the colour, 0..1.
float meanLuminance (juce::uint32 colour) noexcept;
// A smooth bump over the mean brightness: 0 at and outside low and high, 1 halfway between.
float luminanceBandWeight (juce::uint32 colour, float low, float high) noexcept;
// 1 from edge up, 0 at edge - width and below, a smooth step between.
float highlightWeight (juce::uint32 colour, float edge, float width) noexcept;

// Composites onto image a blurred glow of the colour where image is bright (mean brightness within
// width of white, fading out over a second width), at opacity. The first image is not read; it is
// kept for callers that pass the image twice.
void luminanceGlow (SxImageRgbaBytes& first, SxImageRgbaBytes& image, juce::uint32 colour, float width, float blur,
                    float opacity);

// The source's detail between two Gaussian radii (radius and radius + 2, each kept in 1..20),
// stretched so that its largest value is 255; a flat source gives all 0. The destination is written
// over the source's size.
void bandPassMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius);
