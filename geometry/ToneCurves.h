#pragma once
// Tone curves through control points in the unit square, as a curves adjustment draws them: a
// natural cubic spline through the points (splineSecondDerivatives), extended flat to 0 and 1, read
// at a position or tabulated into 256 entries. The curve is read on a grid of 1/255 steps that
// starts at the left point of each span, so that a table and a single reading agree.
#include "imagecore/pixels/SxPoint.h"
#include "imagecore/pixels/SxPointList.h"
#include <cstdint>
#include <vector>

// The curve through p0..p3 at x, clamped to 0..1 between the points; p3.y outside [0, 1), so 1
// itself gives p3.y.
float evaluateFourPointCurve (float x, const SxPoint& p0, const SxPoint& p1, const SxPoint& p2, const SxPoint& p3);
// The curve through the points at x; the list is closed in place first (a point at x = 0 and one at
// x = 1 added where missing, with the y of the nearer end). Outside 0..1 the last point's y.
float evaluateToneCurve (float x, SxPointList& points);
// Every point's x clamped into 0..1 and the list closed, in place; entry j is the curve at j / 255
// times 255, truncated.
std::vector<int32_t> buildToneCurveTable (SxPointList& points);
