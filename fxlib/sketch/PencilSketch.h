#pragma once
// Pencil sketch: grey pencil lines on white from two Gaussian blurs of the lightness. Where the
// first (fine) blur is clearly darker than the second (wider) one the pixel goes towards black,
// elsewhere towards white; the cut-offs come from histograms of the ratio of the two blurs, so the
// look adapts to each picture. The blurs are Deriche's fourth-order recursive Gaussians, whose cost
// does not depend on the radius; both run in one walk over each line and are kept as bytes.
//
// a sets the reach of the second blur (|a| + 1 pixels), b that of the first
// (max(1, (1 - b) * 10) + 1 pixels, so b = 1 gives the finest), d how much of the light side turns
// fully white (d = 1: all of it). The destination must be at least as large as the source and is
// written over the source's width and height; it may be the source.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <cstddef>

// R = G = B = the sketch value, alpha = the source pixel's alpha.
void pencilSketch (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float a, float b, float d);
void pencilSketchToAlpha (const SxImageRgbaBytes& source, SxImageAlphaByte& destination, float a, float b, float d);
void pencilSketchAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float a, float b, float d);

// One coefficient set of the recursive Gaussian (dericheCoefficients) and its run along a line:
// causal and anticausal outputs whose sum is the blurred line. Beyond the ends the line continues
// as its end values, and the passes start in their steady state for them.
struct DericheGaussian
{
    double n[5], m[5], d[5], dAnti[5], borderCausal[5], borderAnti[5];

    explicit DericheGaussian (double sigma);
    // in, causal and anti hold count values (count >= 1).
    void run (const double* in, double* causal, double* anti, int count) const noexcept;
};

namespace pencilinternal
{
// The cut-offs from the histograms (2000 bins of 1/1000) of the ratios fine / wide of count pixels,
// exposed for the tests. Pixels whose wide blur is 0 have no ratio and take no part.
struct CutOffs
{
    double dark = 1.0, light = 0.0;
};
CutOffs cutOffsFromBlurs (const juce::uint8* fine, const juce::uint8* wide, size_t count, double d);
// The reaches of the two blurs in pixels, and the sigma whose Gaussian falls to 1/255 of its peak
// at a reach.
double fineBlurReach (float b) noexcept;
double wideBlurReach (float a) noexcept;
double sigmaForReach (double reach) noexcept;
// The output byte for first blur f, second blur z.
int sketchValue (int f, int z, const CutOffs& cut) noexcept;
} // namespace pencilinternal
