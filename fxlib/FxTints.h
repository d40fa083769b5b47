#pragma once
// Colour looks that pull each pixel toward a colour chosen by its brightness: tints by luminance
// (float and table forms), duotone, two gradient maps through a table of five stops, a multiply by
// a colour through a mask, a threefold soft light of two images and a soft glow with a tint. The
// image members (shadowTint, multiplyColourThroughMask, glowBlendAndTint) are declared in SxImage.h
// and defined in FxTints.cpp; SxImageRgbaBytes::blendFourByMask, which composites through the
// single-pixel rule of the geometry library, is defined there (geometry/MaskBlends.cpp).
//
// Pixels and colours are packed words (bytes alpha, red, green, blue); mixing goes through
// lerpColour, all four bytes alike. Images passed together are of one size.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <cstddef>
#include <vector>

// The pixel moved by amount toward its tone on black -> colour -> white (the colour at mid grey,
// luminance (R + G + B) / 765); the tone keeps the pixel's alpha.
void tintPixelByLuminance (juce::uint32& pixel, juce::uint32 colour, float amount) noexcept;
// The same look through the blend tables and lightness ramps (built on first use), weighted by the
// colour's alpha; the result is opaque.
void tintPixelByLuminanceFast (juce::uint32& pixel, juce::uint32 colour);
// As tintPixelByLuminanceFast with the weight alpha * amount and the pixel's alpha kept; a colour of
// alpha 0 changes nothing.
void tintPixelByLuminanceScaled (juce::uint32& pixel, juce::uint32 colour, float amount);

// Red, green and blue from darkColour to lightColour by the mean brightness; alpha kept.
void duotone (SxImageRgbaBytes& image, juce::uint32 darkColour, juce::uint32 lightColour);

// Every pixel (all four bytes) becomes the entry of the stops' colour table (4 x (255 / n) + 1
// entries, stop 0 for the darkest) at its luminance 0.32 R + 0.39 G + 0.29 B. Stops 0 to 4 are
// read: fewer than five leave the image as it is, and with more the index is held to the table.
void gradientMap (const std::vector<juce::uint32>& stops, SxImageRgbaBytes& image);
// The same table (4 x (255 / (n - 1)) + 1 entries) indexed by the image's grey sharpened by an
// unsharp mask scaled to the image, for a map that keeps the picture's detail.
void gradientMapDetailed (SxImageRgbaBytes& image, const std::vector<juce::uint32>& stops);
// The colour table of the maps: four segments of count entries from stop to stop, then stop 4.
std::vector<juce::uint32> gradientMapTable (const std::vector<juce::uint32>& stops, int count);

// The base softened three times by the blend (integer soft light, byte / 255 rounded) into the
// destination over the base's size; alpha from the blend.
void softLightImages (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
// One step of that soft light for a base byte a and a blend byte c.
int softLightStep (int a, int c) noexcept;

// The picture's brightness and contrast raised by contrast x 0.25 and contrast x 0.45, its box blur at
// blurRadius glowed over it (glow 1 the full glow, 0 the sharp contrasted picture), then tinted.
void softGlowTint (SxImageRgbaBytes& image, juce::uint32 colour, float tintAmount, float blurRadius, float glow,
                   float contrast);

namespace tintsinternal
{
// The index gradientMap takes for one pixel with k = table size / 255 (before it is held to the
// table): trunc((0.32 R + 0.39 G + 0.29 B) * k) clamped to 0..255.
int gradientMapIndex (juce::uint32 pixel, float k) noexcept;
// Replaces count pixels by table[gradientMapIndex], held to the table's last entry, four at a time.
void gradientMapPixels (juce::uint32* pixels, size_t count, const juce::uint32* table, int tableSize, float k) noexcept;
} // namespace tintsinternal
