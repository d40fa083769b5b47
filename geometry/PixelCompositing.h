#pragma once
// Compositing one colour over one pixel, and masks taken from an image's alpha or tiled from a
// texture: the small steps the stroke, light and bevel renderers share.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// The colour, its alpha scaled by coverage (0..1), over the four bytes at pixel (alpha first,
// straight alpha). A scaled alpha of 0 leaves the pixel; 255 replaces all four bytes; otherwise
// k = round((255 - b) * A / 255), the alpha becomes b + k and each channel
// trunc(float(c * b + p * k) * float(1.0 / (b + k))). Coverage above 1 acts as 1.
void blendColorOverPixel (juce::uint8* pixel, juce::uint32 color, float coverage) noexcept;

// Fills every byte of destination from texture repeated at scale, the pattern shifted by
// (origin[0], origin[1]). Scale 0.5 and above samples the texture bilinearly at fractional
// positions; below 0.5 the texture is shrunk once (bilinear) and the nearest byte of the small copy
// is taken. Negative origins wrap like positive ones. An empty texture leaves zeros.
void fillTiledTexture (SxImageAlphaByte& destination, const SxImageAlphaByte& texture, float scale,
                       const float* origin);
