#pragma once
// Operations that move pixels or stamp textures: pasting an image or a tinted mask, seeded jitter,
// a relief displacement steered by a grey texture (the canvas look of oil paintings), the
// paper-fibre look and mask edges roughened by fractal noise. Textures come from the pack through
// loadPackTexture (fxlib/paint/FxPackTextures.h); a missing item skips the texture step.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// The source, scaled to width x height (area average) when it is another size, composited
// straight-alpha over the destination with its top-left corner at position; pixels that would land
// outside the destination are skipped.
void pasteImageAt (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, int width, int height,
                   const float position[2]);
// The colour through the mask scaled likewise: each pixel gets the colour with alpha
// trunc(colour alpha / 255 * mask).
void pasteMaskAt (SxImageRgbaBytes& destination, const SxImageAlphaByte& mask, juce::uint32 colour, int width,
                  int height, const float position[2]);

// The destination becomes the source (over their common area), then every source pixel, in row
// order, is stored at (trunc(r1 amount + x - amount / 2), trunc(r2 amount + y - amount / 2)) when
// that is inside, r1 and r2 two draws of this thread's sequence seeded with seed. The same seed
// repeats; amount 0 leaves the picture. When both are one image, later pixels may already have moved.
void jitterPixels (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount, int seed);
void jitterMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float amount, int seed);

// The destination becomes the source, then every source pixel moves by f * strength along the angle
// f * 2 pi, f the texture byte / 255 of the texture scaled by textureScale (area average) and tiled.
// A black texture moves nothing.
void reliefDisplace (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte& texture,
                     float textureScale, float strength);

// The canvas look: reliefDisplace by the pack's "Canvas" of "Oil_Effect_General" (scale
// strength * 0.15 + 2, strength * 0.75), then a square median of radius trunc(strength / 2 + 1).
// Without the item the destination takes the source unmoved before the median.
void canvasOilEffect (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float strength);

// The fibre tone curve: rises from 0 to 183 over 0..19, falls from 193 toward 130 over 20..49 and
// stays at 128 from 50 on.
juce::uint8 fibresCurveValue (int value) noexcept;
void fibresToneCurve (SxImageAlphaByte& image);

// The paper-fibre look: the curve, then each byte c with the byte s of the pack's "Fibers"
// (scaled bilinearly to the image): above 128 scaled about 128 by s / 128 (clamped to 255), below
// 128 multiplied by s / 256; then every byte times gain when gain is not 1. Without the item only
// the curve and the gain apply.
void fibersTexture (SxImageAlphaByte& image, juce::String packName, float gain);

// Eats noisy amounts into the edges of the opaque (255) regions of the source, writing zeros into
// the destination (the source itself or a copy of it). One depth e, FractalNoise (seed) at
// (x / noiseScale, y / noiseScale) times depth, is taken at every edge found and carried through
// four passes: left, right, top and bottom edges, each clearing about e / 2 pixels into the run.
// Runs starting at column 0 or 1 are never eaten from the left; depth 0 clears nothing. Look-ahead
// rows of the vertical passes that fall outside the image count as not opaque.
void roughenMaskEdges (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int noiseScale, int seed,
                       double depth);
