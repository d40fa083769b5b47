#pragma once
#include "imagecore/pixels/SxImage.h"
#include <functional>

// Sharpening by unsharp masking: out = trunc((in - blur) * amount + in), clamped to 0..255, for
// every byte of a pixel alike (alpha included), with no threshold. Stateless; every operation may
// run on any thread. Source and destination may be the same image (apply's box passes and
// applyFast then stream down the rows they overwrite; the Gaussian and applyToAlpha copy the
// source first); otherwise the destination must have the source's size (a call with a
// destination of another size does nothing).
class UnsharpMask
{
public:
    UnsharpMask() = delete;

    // Gaussian blur (standard deviation radius + 1) below radius 10; three running box passes per
    // direction from 10 on, so large radii cost the same as small ones.
    static void apply (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount);
    // One box blur of radius 1.75 * radius.
    static void applyFast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount);
    // Rows firstRow .. endRow - 1 of the destination that are sharpened.
    using RowsSharpened = std::function<void (int firstRow, int endRow)>;
    // applyFast that hands each run of destination rows to then as soon as they are sharpened, on
    // the thread that sharpened them, while they are still in the cache: a row step that follows
    // the sharpening goes with its pass instead of reading the picture again. Every row is handed
    // on once, runs in any order and on any thread; then may change the rows it is given.
    static void applyFast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount,
                           const RowsSharpened& then);
    // applyFast for one-byte images.
    static void applyToAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, double radius,
                              double amount);

    // A normalised, symmetric Gaussian of n (odd) taps, each integrating its pixel with 50 samples
    // (51 for the centre). The array is new[]-allocated for the caller, who delete[]s it; returns n.
    static int makeGaussianKernel (double radius, double** kernel);
    // Convolves one line of length pixels (bytesPerPixel interleaved bytes each) with the kernel,
    // renormalising where taps fall outside the line; results rounded.
    static void convolveLine (const double* kernel, int n, const juce::uint8* source, juce::uint8* destination,
                              int length, int bytesPerPixel);
    // One running box pass of width boxWidth over a line. For an even width, evenOffset -1 puts
    // the extra pixel on the right of the output, +1 on the left, and 0 writes nothing.
    static void boxBlurLine (int boxWidth, int evenOffset, const juce::uint8* source, juce::uint8* destination,
                             int length, int bytesPerPixel);
};

// Pieces of UnsharpMask exposed for its tests only.
namespace unsharpinternal
{
// (sum + count / 2) / count as the box passes of UnsharpMask::apply compute it, for
// 0 <= sum <= 255 * count and 1 <= count < 65536.
int boxQuotient (int sum, int count);
// The same for the narrower boxes (count <= 256) by a 16-bit multiply-high, for the n sums
// firstSum, firstSum + 1, ...
void boxWordQuotients (int count, int firstSum, int n, int* quotients);
// The sharpening step of all three operations: out[i] = the sharpened original[i] against
// blurred[i]; out may be blurred.
void sharpenBytes (const juce::uint8* original, const juce::uint8* blurred, juce::uint8* out, size_t count,
                   double amount);
// Keeps every pass on the forms for older processors: 0 needs no more than SSE2, 1 no more
// than AVX; 2 (the default) lets the processor decide.
void limitInstructionSets (int level);
// Off: the single-precision Gaussian keeps its estimates even next to a rounding step (tests only).
void recheckNearRoundingSteps (bool recheck);
} // namespace unsharpinternal
