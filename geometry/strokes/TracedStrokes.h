#pragma once
// Stroke lists that follow the traced lines of a picture or a mask: a grey mask is traced into
// Bezier curves, cleaned, smoothed and sampled into point lists, one stroke per list, coloured by
// the picture under the list's middle point (opacity 1, the record's default diameter and
// softness). New strokes are appended.
#include "geometry/strokes/SxStroke.h"

class SxImageAlphaByte;
class SxImageRgbaBytes;

// Clean-up of the traced curves, each step off at 0, in this order: points closer than
// minPointDistance to the last kept one dropped, curves no longer than minLength dropped, handles
// smoothed by handleSmoothing.
struct SxCurveCleanup
{
    float minPointDistance = 0.0f;
    float minLength = 0.0f;
    float handleSmoothing = 0.0f;
};

// The lines of the picture's pencil sketch, cut into pieces of 200 pixels, each followed by one to
// ten copies with their anchors shaken by up to 2.5 pixels (the same every run), so lines are drawn
// over several times like a hand sketch. A middle point outside the picture gives colour 0.
void traceSketchStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, const SxCurveCleanup& cleanup);
// The lines of two pencil sketches, of the picture and of its inverted, blurred copy overlaid with
// it (the dark side's lines). A middle point outside the picture gives colour 0.
void traceOutlineStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, float sketchRadius,
                          const SxCurveCleanup& cleanup);
// The mask's contours (76 and above set), cut into pieces longer than 20 pixels; what is left of a
// curve at its end is dropped. Colours are read at the middle point clamped into the picture.
void traceMaskContourStrokes (const SxImageRgbaBytes& picture, const SxImageAlphaByte& mask, SxStrokeList& strokes,
                              const SxCurveCleanup& cleanup);
// The same for mask bytes in lo .. hi (lo = -1: 76 and above), without clean-up.
void traceMaskBandStrokes (const SxImageRgbaBytes& picture, const SxImageAlphaByte& mask, int lo, int hi,
                           SxStrokeList& strokes);
