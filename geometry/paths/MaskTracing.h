#pragma once
// Grey masks traced into Bezier outlines with potracelib. A mask is thresholded into the library's
// one-bit bitmap, pixel (x, y) to bitmap pixel (x, y) with no flip, so traced coordinates are mask
// pixel coordinates (pixel (x, y) covers x .. x + 1, y .. y + 1). Thresholds: lo = -1 makes 76 and
// above foreground (hi ignored); otherwise lo <= v <= hi is foreground. Speckles of at most
// turdsize pixels are dropped. Every call makes and frees its own bitmap, parameters and trace
// state, so calls on different threads do not meet; a failed call (reported on standard error when
// the library fails) hands out nothing. smoothMaskByTracing is a member of SxImageAlphaByte.
#include "geometry/paths/SxBezierCurve.h"
#include <vector>

class SxImageAlphaByte;

// One open curve per traced path, in the library's path order: its first point is the path's start
// with both handles on it; a curve segment adds one point (anchor: the second control point,
// incoming handle: the first, outgoing handle: the segment's end), a corner two straight points
// (the corner, then the end). Outer boundaries are positive, holes negative.
void traceMaskToCurves (SxBezierCurveList& out, const SxImageAlphaByte& mask, int turdsize, int lo, int hi);

// One closed curve per traced path, point k anchored at the end of segment k, which reproduces the
// traced curve segments exactly; a corner becomes a cubic controlled by its end and the corner. A
// path counts as a hole only when it is not the last path traced.
void traceMaskToClosedCurves (std::vector<SxBezierCurve>& out, const SxImageAlphaByte& mask, int turdsize, int lo,
                              int hi);
