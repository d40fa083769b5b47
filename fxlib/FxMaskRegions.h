#pragma once
// Region work on grey masks: the colour-tolerance flood selection (magic wand), the scanline flood
// fills that label one connected region or write soft values over it, the labelling of every
// connected region of a mask with its bounding box, and a simplification that keeps a mask only
// when it splits into few enough regions. The polygon fill of a point list into a mask is the
// mask's own member, fillPointListPolygon (declared in SxImage.h, defined with these).
//
// The fills keep an explicit stack of points and push one neighbour per run of pixels above and
// below, so the stack stays as small as the number of runs; their pop limits bound the work on
// large or noisy masks. Boxes are FloatBoxes with inclusive pixel edges.
#include "fxlib/blur/Plane16.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "imagecore/pixels/SxPointList.h"
#include <JuceHeader.h>
#include <vector>

// The most points the magic wand pops before it stops.
constexpr int kMagicWandPopLimit = 99999;
// traceMaskRegions stops scanning once the region list holds this many boxes.
constexpr int kMaskRegionLimit = 1000;

// Raises the selection over the area connected to the seed pixel whose colours lie near the
// seed's: a pixel's value is trunc(255 - d * 255), d = sqrt of the sum over alpha, red, green and
// blue of ((v - seed) / tolerance)^2 (a tolerance of 0 counts as 0.0001). The fill spreads through
// the pixels whose value would rise and sets them to it; with all tolerances 0 only pixels equal
// to the seed pixel in all four bytes, connected to it, become 255. A seed outside the image, or a
// selection of another size than the image, selects nothing.
void magicWandSelect (const SxImageRgbaBytes& image, SxImageAlphaByte& selection, const SxPoint& seed, int toleranceRed,
                      int toleranceGreen, int toleranceBlue, int toleranceAlpha);

// Gives label to the region connected to (x, y) of pixels at least threshold whose label is 0
// (at most width * height - 1 points popped, so a 1 x 1 mask is never labelled); box becomes the
// region's bounds, (x, y, x, y) when nothing takes part. The labels must have the mask's size; a
// start outside the mask labels nothing.
void floodFillRegion (const SxImageAlphaByte& mask, Plane16& labels, int threshold, FloatBox& box, int x, int y,
                      int label);

// The same fill writing soft values into output (the mask's size) where it is still 0: a pixel of
// value v becomes w + 1, w = trunc((v - threshold) / (255 - threshold) * 255) as a byte, or 255 when
// w is 255, so a visited pixel is never 0. A threshold of 255 or more counts every member as full.
void floodFillSoftRegion (const SxImageAlphaByte& mask, SxImageAlphaByte& output, int threshold, FloatBox& box, int x,
                          int y);

// Appends the regions of pixels at least threshold within area (its edges truncated, clipped to the
// mask; null for the whole mask). connected: each connected region gets the next label from 1, its
// box, and its first pixel in row order as a seed, until regions holds kMaskRegionLimit boxes.
// Otherwise every such pixel gets label 1 and one box around them all is appended (none when there
// are none). labels, when given, is cleared first and must have the mask's size (another size is
// left alone and a temporary plane used).
void traceMaskRegions (const SxImageAlphaByte& mask, Plane16* labels, std::vector<FloatBox>& regions,
                       SxPointList& seeds, juce::uint8 threshold, bool connected, const FloatBox* area);

// The mask posterised to black and white (inverted when it is white to every edge), traced, median
// smoothed once when it has more than maxRegions regions and traced again. True, with the mask
// replaced by that form, when it then has between 1 and maxRegions regions; false with the mask
// unchanged otherwise.
bool simplifyMaskRegions (SxImageAlphaByte& mask, int maxRegions);
