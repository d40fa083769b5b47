#pragma once
// The colour halftone: red, green and blue each printed as a screen of dots (or lines, or diamonds)
// on a rotated grid of cells, the dot's area following the channel's level. The dots come from a
// threshold matrix built once a call from a spot function; each output byte is the tent-weighted
// share of the pixel's footprint in which the channel lies above the matrix.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

// The spot functions, in table order.
enum class HalftoneSpot
{
    round = 0,           // 1 - (x^2 + y^2)
    line = 1,            // |y|
    diamond = 2,         // spread evenly over 0..1 already: used as it is, not ranked
    squareEuclidean = 3, // round dots that turn into square holes past half
    diamondEuclidean = 4 // round, then diamond, then square holes
};
constexpr int kHalftoneSpotCount = 5;

// The spot function's name ("Round", "Line", "Diamond", "PS Square (Euclidean Dot)", "PS Diamond").
const char* halftoneSpotName (int spotFunction);

// An m x m matrix of thresholds 0..254, row-major, rows from the y sample: the function's values at
// x, y running from -1 to 1 (clamped to -1..1), ranked (equal values in cell order) and spread as
// trunc (rank x 255 / m^2), or for the diamond taken as trunc (v x 254). One cell gives the single
// threshold 0. Spot numbers outside 0..4 act as 0; m below 1 gives an empty matrix.
std::vector<juce::uint8> spotThresholdMatrix (int spotFunction, int m);

// Angles in degrees of red, green and blue for an angle set: 0 all 15; 3 all 45; any other value
// (the usual screen) red 15, green 75, blue 0.
void halftoneAngles (int angleSet, float& red, float& green, float& blue);

// Cells of round (|cellSize| at least 1) x resolution threshold units, resolution below 1 counting as
// 1; each pixel looks at the (resolution / 2 x 2 + 1)^2 nearest matrix entries of each screen. The
// destination's size drives the loops (the source must be at least as large) and alpha is copied
// from the source; source and destination may be the same image. Channels at 0 stay 0 and at 255
// stay 255. Cells are limited to kHalftoneMaxCell threshold units a side.
void colourHalftone (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float cellSize, int resolution,
                     int angleSet, int spotFunction);
constexpr int kHalftoneMaxCell = 2048;
