#pragma once
// Soft ramps around the edge of a shape: what bevels, rims and torn edges are made of.
//
// An edge pixel is one of 128 or more with at least one of its eight neighbours inside the image
// below 128. The ramp of a pixel is the largest cone entry K(dx, dy) over the edge pixels within
// r columns and r rows of it, where with g(0) = 0 and g(j) = |j| - 0.5 otherwise,
// u = (g(dx)^2 + g(dy)^2) / r^2 and K = trunc((1 - sqrt(u)) * 255) for u < 1, else 0.
#include "fxlib/SxBevelCallback.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Edge flags of one row: out[i] = 255 when centre[i] >= 128 and one of the eight neighbours that
// exist (0 <= index < width) is below 128, otherwise 0.
void maskEdgeRow (juce::uint8* out, const juce::uint8* above, const juce::uint8* centre, const juce::uint8* below,
                  int width);

// Each destination pixel becomes max(mask, ramp), reshaped by the profile when one is given
// (trunc(clamp(profile(value / 255, x, y, 1), 0, 1) * 255)). Outward, the ramp falls from the
// edge to 0 at distance r outside the shape. Inward, the work is done on an inverted copy of the
// source and the result inverted, so that the ramp rises from the edge to 255 at depth r inside.
// r <= 0 copies. The source is never changed, not even for the length of the call. Source and
// destination may be the same image; only their common area is worked on.
void distanceRampAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius, bool outward,
                        SxBevelCallback* profile);

// distanceRampAlpha with the ramp kept on one side of the edge only: outward, the result is
// multiplied by the inverted source (the ramp remains outside the shape); inward, the ramp of the
// inverted copy is multiplied by the source and then inverted.
void distanceRampAlphaInside (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius, bool outward,
                              SxBevelCallback* profile);

// blurAlpha of the source at radius r into the destination, then every value strictly between 0
// and 255 becomes trunc(profile(v / 255, x, y, 1) * 255) (kept in 0..255); without a profile
// every non-zero value becomes 255. r <= 0 copies.
void profileMaskAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius,
                       SxBevelCallback* profile);
