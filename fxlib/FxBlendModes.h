#pragma once
// The library's pixel-combining arithmetic: the HSL byte form of a pixel (bytes 1..3 hold hue,
// lightness and saturation, 0..255, hue in sextants of 42.5) and the layer blend modes.
//
// Image blends take (destination, base, blend) in that order; the base's size sets the iterated
// area unless a function says otherwise, and an optional area (inclusive FloatBox, null = the whole
// image that sets the area) limits it. The destination may be the base or the blend: each pixel is
// read before it is written at the same position.
//
// Operands of unequal size: an operand (base, blend, mask or gate) read outside its bounds gives
// transparent black (0), and a position outside the destination is never written. Callers are still
// expected to pass operands that cover the iterated area; this only keeps a mistake from reading or
// writing past a buffer.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// x / 255 rounded toward zero, for either sign (multiply-high, no divide).
int div255Trunc (int x) noexcept;
// ((x + 128) + ((x + 128) >> 8)) >> 8: x / 255 rounded, for 0 <= x <= 65025.
int div255Round (int x) noexcept;

//==============================================================================
// Single-pixel conversions (pixel: four bytes alpha, red, green, blue; alpha untouched).
void colourToHsl (juce::uint8* pixel) noexcept;
void colourFromHsl (juce::uint8* pixel) noexcept;
// One channel 0..255 of the HSL rebuild, hue in 255 steps.
int hueToChannel (double p, double q, double h) noexcept;
// (max(R, G, B) + min(R, G, B)) / 2, truncated.
int pixelLightness (juce::uint32 pixel) noexcept;

//==============================================================================
// Single-pixel blends.
void colourDodgeByColour (juce::uint8* out, const juce::uint8* source, juce::uint32 colour) noexcept;
void colourDodgeByValue (juce::uint8* out, const juce::uint8* source, juce::uint8 value) noexcept;
void colourDodgePixel (juce::uint8* pixel, juce::uint32 base, juce::uint32 blend) noexcept;
void burnPixel (juce::uint8* pixel, juce::uint32 base, juce::uint32 blend) noexcept;
void hardLightColourOver (juce::uint8* pixel, juce::uint32 blend, juce::uint32 base) noexcept;
void hardLightGreyOver (juce::uint8* pixel, juce::uint32 colour, juce::uint32 grey) noexcept;

// The three per-channel rules the modes share.
int hardLightChannel (int base, int blend) noexcept; // blend tested
int overlayChannel (int base, int blend) noexcept;   // base tested
int shiftOverlayChannel (int tested, int other) noexcept;

//==============================================================================
// Image blends on colour images.

void blendLightnessOntoBlend (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                              const SxImageRgbaBytes& blend);
void blendLightness (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendBaseHue (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendScreen (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendScreenColour (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, juce::uint32 colour);
void blendColourDodge (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendColourBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                      float opacity);
void blendLinearBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendMultiply (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                    const FloatBox* area);
// Area: the whole destination.
void blendLightenScaled (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         float factor);
void blendAlphaWeighted (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendSoftLight (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                     const FloatBox* area);
void blendDodgeBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendDodgeBurnOverlay (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                            float strength);
void blendDarken (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
// Area: the whole blend.
void blendSoftBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
// Area: the whole blend.
void blendGlow (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendHardLight (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                     float opacity);
// A blend of another size than the base is sampled at the base position scaled to its size.
void blendOverlay (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                   float opacity, const FloatBox* area);
void blendOverlayMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         const SxImageAlphaByte& mask, const FloatBox* area);
void overlayColourByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                          juce::uint32 colour, const FloatBox* area);
// The area (null: the whole base) is clipped in place to the base.
void colourBurnByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                       float opacity, FloatBox* area);
void multiplyColourByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                           juce::uint32 colour);
void multiplyByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                     float strength);
// A null gate counts as 255 everywhere; a gate byte of 0 leaves the destination pixel.
void multiplyByMaskGated (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                          const SxImageAlphaByte* gate, float strength);

//==============================================================================
// Image blends on grey images (destination, base, blend).
void screenAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend);
void hardLightAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend);
// Area: the whole destination.
void lightenScaledAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend,
                         float factor);
void multiplyAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend);
void overlayAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend,
                   const FloatBox* area);
