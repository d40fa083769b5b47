#pragma once
// One brush dab laid onto a colour image, a mask or a float plane, and the stroke-mask renderer
// that rebuilds a mask from saved strokes. Each call lays exactly one dab, centred on the point:
// the dab's top-left corner is at trunc(x - w / 2), trunc(y - h / 2) (float, toward zero), and each
// covered pixel changes by v = round(dab byte * mask byte / 255), pixels with v = 0 untouched. A null
// mask counts as 255 everywhere. A point's weight scales the amount where an operation says so;
// strengths are kept inside 0..255 whatever the weight.
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

class SxBrush;

// blendPixelOver (pixel, colour, trunc(v * weight)) under the dab at scale. A mask of another
// width than the image is sampled bilinearly at (c, r) * mask width / image width.
void stampBrushDab (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxPoint& point, juce::uint32 colour,
                    SxBrush& brush, float scale);
// Alpha = max(0, alpha - v); colour kept, weight unused; the mask is read directly.
void eraseBrushDab (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxPoint& point, SxBrush& brush);
// blendPixelOver (destination, source pixel at the same place, trunc(v * weight)), only inside the
// clip box (inclusive edges, clamped into the image; null: the whole image). The source has the
// destination's size; the mask is sampled as for stampBrushDab.
void stampCloneBrushDab (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask,
                         const SxPoint& point, SxBrush& brush, const FloatBox* clip, float scale);
// Raises the mask toward 255: c + floor(b * (255 - c) / 255), b = trunc(trunc(v / 255 * level) * weight).
void blendBrushDab (SxImageAlphaByte& target, const SxImageAlphaByte* mask, const SxPoint& point, juce::uint8 level,
                    SxBrush& brush);
// Lowers the mask: clamp(trunc(c - v * amount * weight), 0, 255).
void stampBrushDab (SxImageAlphaByte& target, const SxImageAlphaByte* mask, const SxPoint& point, SxBrush& brush,
                    float amount);
// p + (1 - p) * (v / 255) * amount, unclamped; weight unused.
void stampBrushDabFloat (FloatPlane& plane, const SxImageAlphaByte* mask, const SxPoint& point, float amount,
                         SxBrush& brush);

// Every point of every stroke stamped into the mask (which is not cleared first) with a brush of
// the stroke's diameter truncated, softness 0.5 and opacity 1, whatever the stroke's own softness
// and colour. Style 1 lowers the mask by the stroke's opacity; any other style raises it toward
// the stroke's opacity * 255 (an opacity above 1 is taken as the level itself). The brush is
// cached per thread and rebuilt only when a stroke's diameter differs from the cached one.
void renderStrokesToMask (SxImageAlphaByte& target, const SxStrokeList& strokes);
// How many times this thread's stroke-mask renderer has built its brush.
int strokeMaskBrushBuilds() noexcept;

// The destination becomes the source with each alpha multiplied by a thresholded paper texture
// tiled from the top-left corner at textureScale: bytes below c = trunc(255 - amount * 255) give
// 0, the rest (b - c) / (255 - c) * 255 with rescale, else (b - c) / c (255 when c is 0).
// Destination and source may be the same image.
void applyTextureThresholdToAlpha (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination,
                                   const SxImageAlphaByte& texture, float textureScale, float amount, bool rescale);
// Each mask byte m becomes trunc(g / 255 * m * amount + (1 - amount) * m), g the tiled texture
// byte t through clamp(trunc((gain + 0.25) * t)) when linear, else through a darkening and a
// contrast curve.
void modulateMaskByTexture (SxImageAlphaByte& mask, const SxImageAlphaByte& texture, float textureScale, float gain,
                            bool linear, float amount);

namespace sxdab
{
// The part of a w x h dab centred on point that lies inside a width x height target: target
// columns x0 .. x1 and rows y0 .. y1 (inclusive; empty when x0 > x1 or y0 > y1); the dab byte of
// target pixel (c, r) is at (c - left, r - top).
struct Placement
{
    int left = 0, top = 0;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool isEmpty() const noexcept { return x0 > x1 || y0 > y1; }
};
Placement placeDab (const SxPoint& point, int w, int h, int width, int height) noexcept;
// As placeDab, also bounded by trunc(x + w / 2) and trunc(y + h / 2) on the right and bottom, the
// rule of the stroke renderers.
Placement placeRendererDab (const SxPoint& point, int w, int h, int width, int height) noexcept;
} // namespace sxdab
