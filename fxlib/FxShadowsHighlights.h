#pragma once
// Shadows and highlights: local tone operations that brighten shadows and pull down highlights
// by the brightness of each pixel's surroundings. The image members live in SxImage.h
// (shadowsHighlights, recoverHighlights, liftShadowsHardLight, shadowsHighlightsSharpened) and are
// defined in FxShadowsHighlights.cpp.
//
// The pixel forms work on the HSL form of a pixel (colourToHsl, colourFromHsl): its lightness is
// overlaid with a value from a lightness map (L < 128: L * V / 128, otherwise
// 255 - (255 - L) * (255 - V) / 128, truncated), its saturation scaled, and the result mixed back
// toward the incoming pixel (lerpColour) by weights taken from the surroundings. An amount below 1
// mixes the result back toward the incoming pixel by 1 - amount. Pixels are words with bytes
// alpha, red, green, blue; each form writes out and returns it.
//
// The image forms take their blur radii in pixels of a 1024-pixel picture, scaled by the larger
// image side / 1024. Source and destination must have the same size; a destination of another
// size is left as it is.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Shadow lift: v1 is the inverted blurred lightness, v2 the blurred lightness; pixels in dark
// surroundings (v2 below 0.45 of white) get the full lift, those above 0.6 of white none.
juce::uint32 liftShadowsPixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 v1, juce::uint8 v2, float amount,
                               float saturation);
// Shadow lift through hardLightGreyOver with v1 (the inverted lightness); v2 as above.
juce::uint32 liftShadowsHardLightPixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 v1, juce::uint8 v2,
                                        float amount);
// Highlight recovery: p is the pixel's lightness, q the blurred lightness; the weight is the
// pixel's brightness times how far q lies above mid-grey, so only bright pixels in bright
// surroundings move.
juce::uint32 recoverHighlightsPixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 p, juce::uint8 q,
                                     float amount, float saturation);
// The brightness-contrast of one pixel (brightness -0.05, contrast 0.55, brightnessContrastPixel)
// weighted by the mask byte's distance from mid-grey: full at 0 and 255, none at 128.
juce::uint32 toneByMidtoneDistancePixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 mask, float amount);

// Levels with gamma 0.4 on a copy of the source, then shadowsHighlights of it into the destination.
void shadowsHighlightsLevelled (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float shadows,
                                float highlights, float saturation);
// shadowsHighlightsLevelled, then the mid tones dodged and burnt and the shadows multiplied by the
// result itself, each through a luminance mask of its tones.
void shadowsHighlightsToned (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float shadows,
                             float highlights, float saturation);
