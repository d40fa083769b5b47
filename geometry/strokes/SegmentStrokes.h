#pragma once
// Pencil strokes along chains of short straight segments found in a line mask of the picture.
// Every step-th segment starts a chain; segments that start near the chain's end and run in about
// the same direction extend it; a chain becomes five short strokes along a smooth curve through
// its jittered points, a lone long segment one straight stroke. Strokes carry the brush's diameter
// and the picture's colours. The jitter draws reseed the calling thread's effect generator.
#include "geometry/SxSegment.h"
#include "geometry/strokes/SxStroke.h"
#include <vector>

class SxBrush;
class SxImageAlphaByte;
class SxImageRgbaBytes;

// The line mask of a pencil sketch: dark lines turned bright, then pushed up and steepened (bytes
// above 100 keep the lines and drop the paper). The mask takes the sketch's size.
void sketchLinesToMask (const SxImageRgbaBytes& sketch, SxImageAlphaByte& mask);

// Segments of two pencil-sketch masks: of the picture, and of its inverted, blurred copy overlaid
// with the picture and with itself, which finds the lines on the dark side.
void pencilSegmentStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, int density, int seed,
                           float sketchRadius, const SxBrush& brush);
// Segments of one edge-sketch mask, its radii scaled by the picture's longer side / 1400.
void edgeSegmentStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, int density, int seed,
                         const SxBrush& brush, float smoothing);

// The chaining shared by both, on segments already found.
void chainSegmentStrokes (const SxImageRgbaBytes& picture, const std::vector<SxSegment>& segments,
                          SxStrokeList& strokes, int density, int seed, float diameter);
// Every how many segments a chain starts: about 1000 / density / 1.5, worked in single precision
// as the stored looks were (density 50 gives 12 for one segment, 13 for fifty); 1 for a density of
// 0 or below.
int chainStartStep (int density, int segmentCount) noexcept;
