#pragma once
// Wet paint: a brush that carries a small patch of colour, takes up some of the colour beneath each
// dab and lays its paint down, so strokes smear into what lies under them. The colour arithmetic
// runs through three shared 256 x 256 mixing tables.
#include "geometry/strokes/StrokeRenderers.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

class SxBrush;

// Fills the three mixing tables; runs once in the process, whichever thread asks first, and the
// pixel operations ask for it themselves.
void buildPaintMixTables();

// The source pixel over the destination (both four bytes, alpha first, straight alpha) at coverage
// a = (source alpha * amount) >> 8: a = 0 leaves the destination, a = 255 copies the source, and
// otherwise the alpha of the two layers combined and each colour mixed by the source's share.
void paintOverPixel8 (juce::uint8* destination, const juce::uint8* source, juce::uint32 amount);
// The same with coverage (source alpha * amount) >> 16.
void paintOverPixel16 (juce::uint8* destination, const juce::uint8* source, juce::uint32 amount);

// One wet dab of the table entry for angle: under each dab byte d the patch first takes up the
// image's colour (amount trunc(pickup * 255)), then lays itself onto the image (amount
// d * trunc(opacity * 255)). The patch is aligned with the dab and changes from dab to dab.
void stampPaintPickupDab (SxImageRgbaBytes& image, SxImageRgbaBytes& patch, const SxPoint& point, SxBrush& brush,
                          float opacity, float angle, float pickup, const SxRotatedDabs* table);

// Paints the strokes in place as wet paint: each stroke refills the patch with its colour and, when
// it has more than five points, lays a dab at every point turned to the step direction plus a
// twist drawn for the stroke from (stroke index, seed). Strength opacity * stroke opacity * 0.6.
void renderPaintPickupStrokes (SxImageRgbaBytes& image, SxStrokeList strokes, SxBrush& brush, float opacity, int seed,
                               bool resample, float pickup);
