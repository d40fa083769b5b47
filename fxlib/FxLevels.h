#pragma once
// Levels, automatic levels, luminance masks and mask thresholds. The image members live in
// SxImage.h (levels on both image kinds, lumaRangeMask, lumaBandMask) and are defined in
// FxLevels.cpp.
//
// The levels table maps black and below to 0, white and above to 255 and stretches the levels
// between, bent by the gamma (0.5 is straight, lower lightens, higher darkens), and mixes the
// result with the identity by mix. White at or below black gives a hard threshold at white.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <array>

// The 256-entry levels table the levels operations apply.
std::array<juce::uint8, 256> levelsTable (int black, int white, float gamma, float mix);

// Brightness counts of a 100 x 100 nearest-neighbour sample of the image: each sample whose alpha
// is not 0 counts once in bin (r + g + b) / 3; transparent samples are not counted.
std::array<int, 256> lightnessHistogram (const SxImageRgbaBytes& image);

// Levels whose black and white points are where the histogram first reaches 10 samples from
// either end.
void autoLevels (SxImageRgbaBytes& image, float mix, const FloatBox* box);

// For every pixel of the destination: alpha from the source, and each of red, green and blue 255
// where the mask (read at the same place, clamped into the mask) is below the source's byte, else
// 0. Source pixels outside the source read as transparent black.
void thresholdByMask (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte& mask);
