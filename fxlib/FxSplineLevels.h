#pragma once
// Two numeric tools: the second derivatives of a natural cubic spline through a point list (the
// tone curves of the geometry library evaluate their curves with them), and posterisation of every
// channel to a few levels chosen from the picture's own histogram in gamma 2.2 linear light.
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPointList.h"
#include <array>
#include <vector>

// M[0..n-1] of the natural cubic spline (M = 0 at both ends) through the points' (x, y), in single
// precision. Empty for fewer than two points, and for points whose x do not strictly increase (the
// system would divide by zero and hand out infinities).
std::vector<float> splineSecondDerivatives (const SxPointList& points);

// Every colour channel and the alpha replaced in place by its level. levels asks for how many;
// black and white are always levels. With dither, neighbouring pixels alternate between a map that
// leans down and one that leans up, in a checkerboard, so that flat areas between two levels mix.
void posterizeLevels (SxImageRgbaBytes& image, int levels, bool dither);

// The steps of posterizeLevels, each on its own so that tests can reach them.
namespace fxlevels
{
// value v is a level when set[v] == v.
using LevelSet = std::array<int, 256>;
using LevelMap = std::array<int, 256>;
using Histogram = std::array<double, 256>;

// (v / 255)^2.2.
double linearLight (int v) noexcept;
// The levels the first refinement starts from: 0 and levels values spaced evenly in linear light
// up to 255 (at least 255 itself).
LevelSet evenLevels (int levels) noexcept;
// Each value to the nearer of the levels around it in linear light (ties upward); with halfWeight
// the upper level must be twice as near to win.
void mapToNearestLevel (const LevelSet& set, LevelMap& map, bool halfWeight) noexcept;
// Walked from the top: the upper level wins unless the lower is more than twice as near.
void mapToNearestLevelFromTop (const LevelSet& set, LevelMap& map) noexcept;
// One step of the refinement: each inner level moves to the histogram's mean of the values it
// takes; 0 and 255 stay.
void refineLevels (const Histogram& h, LevelSet& set) noexcept;
// Replaces the pixels by their levels; a pixel whose alpha becomes 0 becomes 0 as a whole.
void remapToLevels (SxImageRgbaBytes& image, const LevelSet& set, bool dither) noexcept;
// The histogram of posterizeLevels: red, green and blue weighted by alpha, plus the alpha itself;
// a transparent pixel counts four times at 0.
Histogram levelHistogram (const SxImageRgbaBytes& image) noexcept;
// The refinement of posterizeLevels from the start set, at most maxPasses steps; the number of
// passes taken is written to passesOut when given.
LevelSet chooseLevels (const Histogram& h, int levels, int maxPasses = 100, int* passesOut = nullptr) noexcept;
} // namespace fxlevels
