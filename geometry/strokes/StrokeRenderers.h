#pragma once
// Stroke lists painted onto colour images with pencil and brush dabs, and the short straight lines
// inside the bright parts of a mask that pencil strokes are built from.
#include "geometry/SxSegment.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

class SxBrush;

// Dabs by direction, entry k for k degrees (360 entries, not owned). The brushes here have no
// orientation, so a table may hold one dab 360 times.
using SxRotatedDabs = std::vector<const SxImageAlphaByte*>;

// The table entry of an angle in radians: trunc(angle / 2 pi * 360), wrapped once into 0..359 and
// clamped there.
int rotatedDabIndex (double angle) noexcept;
// The table's entry for angle; the brush's own dab without a table of 360 entries or for a null
// entry.
const SxImageAlphaByte& dabAtAngle (SxBrush& brush, float angle, const SxRotatedDabs* table);

// One pencil dab: blendColorOverPixel with coverage t * d * opacity / 65025, d the dab byte and t
// 255, or with a texture tiled from the top-left corner clamp(trunc(texture byte *
// (textureAmount + 0.15))).
void stampPencilDab (SxImageRgbaBytes& image, const SxPoint& point, juce::uint32 colour, SxBrush& brush, float opacity,
                     const SxImageAlphaByte* texture, float textureAmount);
// One dab of the table entry for angle (the brush's own dab without a table), coverage
// d * opacity / 255.
void stampBrushDabAtAngle (SxImageRgbaBytes& image, const SxPoint& point, juce::uint32 colour, SxBrush& brush,
                           float angle, float opacity, const SxRotatedDabs* table);

// Draws the strokes into a copy of the image and composites the copy over it. The strokes are
// first reordered by this thread's effect generator (the last stays last) and, with resample,
// respaced every brush diameter * 0.0405 pixels. Each point that differs from the previous point
// (point 0 is compared with itself and gets no dab; a stroke of one point gets that one dab) lays
// a pencil dab at the stroke's opacity, faded over the second half of the stroke by
// (1 - (i - half) / (n - half))^2. With a texture the copy's alpha is then thresholded by it.
void renderPencilStrokes (SxImageRgbaBytes& image, SxStrokeList strokes, SxBrush& brush, float textureAmount,
                          const SxImageAlphaByte* texture, float textureScale, bool resample);
// As renderPencilStrokes without texture, fade or stroke opacity: every dab at full opacity.
void renderBrushStrokes (SxImageRgbaBytes& image, SxStrokeList strokes, SxBrush& brush, bool resample);

// Whether every mask byte on the integer line from trunc(from) to trunc(to), both ends included,
// is at least threshold. A pixel outside the mask counts as below.
bool isLineAboveThreshold (const SxPoint& from, const SxPoint& to, int threshold, const SxImageAlphaByte& mask);

// Appends to out the segments found in the mask's bright parts (bytes above 100): from seeds every
// gridStep pixels, a flood in steps of floodStep finds the point farthest (in |dx| + |dy|) from the
// seed, between 0.7 * minLength and 0.7 * maxLength away on its larger axis, that an unbroken
// bright line joins to it. Seeds on a segment already found are skipped.
void findMaskLineSegments (const SxImageAlphaByte& mask, std::vector<SxSegment>& out, float minLength, float maxLength,
                           float gridStep, float floodStep);
