#pragma once
// The warp brush: soft round dabs edit a field of per-pixel offsets, and the field then resamples
// a picture (SxImageRgbaBytes::applyDisplacement), so that pixels are pushed along a stroke,
// pulled towards or pushed away from the dab's centre, twirled, or relaxed back to rest. Also the
// jittered grid of points that scattering effects start from.
//
// Styles of a dab, with u its factor for a strength x (a stroke stamps with x = 1):
//   0  relax: the offsets under the dab scaled by u = 1 - x / 2
//   1  push: the offsets moved against the stroke's motion since its previous point, u = x / 2
//   2  pinch: the sampling point moved towards the centre, to u = 1 - x / 10 of its distance
//   3  bloat: the sampling point moved away from the centre, to u = 1 + x / 10 of its distance
//   4  twirl: the sampling point turned about the centre by (r + 1)^2 / 10 * x (r = 1 at the
//      dab's rim), clockwise on the picture (from +x towards +y)
//   5  twirl the other way
// Every change is mixed in by the dab byte / 255 at the cell, so the dab's soft rim fades it out.
// Any other style leaves the field as it is.
#include "imagecore/pixels/SxPoint.h"
#include "imagecore/pixels/SxPointList.h"
#include <vector>

class SxBrush;

// One offset per pixel, rows packed from the top; only x and y of each point are read (the
// picture pixel (x, y) shows the source from (x + offset.x, y + offset.y)). A new field is all
// zero, which displaces nothing. The caller owns it; strokes change it cumulatively.
struct DisplacementField
{
    DisplacementField() = default;
    // width * height zero offsets; negative sizes count as 0.
    DisplacementField (int width, int height);

    SxPoint& at (int x, int y) noexcept { return points[(size_t) y * (size_t) width + (size_t) x]; }
    const SxPoint& at (int x, int y) const noexcept { return points[(size_t) y * (size_t) width + (size_t) x]; }
    // True when every offset is exactly (0, 0).
    bool isZero() const noexcept;

    std::vector<SxPoint> points;
    int width = 0;
    int height = 0;
};

// A finished stroke of the warp brush, in field coordinates.
struct WarpStroke
{
    SxPointList points;
    float diameter = 0.0f; // brush diameter in pixels
    int style = 0;         // 0 .. 5, see above
    float strength = 1.0f; // the brush's opacity: scales every dab's weight
};

// Every stroke in list order.
void stampStrokes (DisplacementField& field, const std::vector<WarpStroke>& strokes);

// One stroke, with a brush of trunc(diameter), softness 1 and opacity = strength. A stroke of
// several points is resampled to a fifth of the dab's width (consecutive dabs overlap), its first
// dab without motion; a single point is one dab without motion; no point does nothing. The
// stroke itself is left as it is.
void stampStroke (DisplacementField& field, const WarpStroke& stroke);

// One dab of the brush (at scale 1) centred on current, moving from previous; cells of the dab
// outside the field are skipped.
void stampDabSegment (DisplacementField& field, const SxPoint& current, const SxPoint& previous, float strength,
                      SxBrush& brush, int style);

// Points scattered over a width x height area: a grid of nodes spacing apart from (0, 0) up to at
// least the width and the height (trunc(width / spacing + 2) columns, rows likewise), each point
// placed at its node plus (R1, R2) * spacing - spacing / 2, truncated, with R1 and R2 the next two
// draws of this thread's seeded generator after seedGlobalRandom (seed); weight 1. The same seed
// gives the same list. A spacing of 0 or less gives an empty list.
SxPointList jitteredPointGrid (int width, int height, int spacing, int seed);
