/*
 * Turns a picture into grey pencil lines by comparing a narrow and a wide blur of its lightness.
 * The lightness goes into one byte plane, pencilTwoBlurs blurs it by columns and then rows,
 * cutOffsFromBlurs takes cut-offs from the ratios over the whole picture, and sketchValue maps
 * each pair of blurs to a byte. The same plane holds lightness, narrow blur and sketch in turn, so
 * the cut-offs must be complete before the sketch overwrites it. An empty source leaves the
 * destination untouched.
 */
#include "fxlib/sketch/PencilSketch.h"
#include "fxlib/FxColourModels.h"
#include "fxlib/FxFilterBlocks.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The coefficients depend on sigma alone, so one object serves all lines of a picture.
DericheGaussian::DericheGaussian (double sigma)
{
    dericheCoefficients (n, m, d, dAnti, borderCausal, borderAnti, sigma);
}

// Each output is a recursion over its own earlier results and reads the input again at every step,
// so neither output may share memory with in or with the other.
void DericheGaussian::run (const double* in, double* causal, double* anti, int count) const noexcept
{
    const double first = in[0], last = in[count - 1];
    for (int i = 0; i < count; ++i)
    {
        double v = 0.0;
        for (int k = 0; k < 4; ++k)
            v += n[k] * (i - k >= 0 ? in[i - k] : first);
        // Where the line has no earlier output, borderCausal[k] * first replaces d[k] * causal[i -
        // k]; at i = 1 this holds for k = 2, 3 and 4.
        for (int k = 1; k < 5; ++k)
            v -= i - k >= 0 ? d[k] * causal[i - k] : borderCausal[k] * first;
        causal[i] = v;
    }
    for (int i = count - 1; i >= 0; --i)
    {
        double v = 0.0;
        // k starts at 1 because the pixel itself is already counted by n[0] in the causal pass;
        // the sum of both passes must hold it once.
        for (int k = 1; k < 5; ++k)
        {
            v += m[k] * (i + k < count ? in[i + k] : last);
            v -= i + k < count ? dAnti[k] * anti[i + k] : borderAnti[k] * last;
        }
        anti[i] = v;
    }
}

namespace pencilinternal
{
// Each cut-off is a distance from the ratio 0.75, found where a running histogram sum passes a
// share of its side: a quarter of the dark pixels, or 1 - d of the light ones. Without dark pixels
// dark stays 1, without light ones light becomes 0.
CutOffs cutOffsFromBlurs (const juce::uint8* fine, const juce::uint8* wide, size_t count, double d)
{
    // The ratio is recomputed in each pass rather than kept: a plane of doubles would be eight
    // times the two byte planes.
    CutOffs cut;
    std::vector<juce::uint32> histogram (2000, 0);
    juce::int64 countDark = 0;
    // A wide blur of 0 gives -1, which fails the range tests of both passes, so such a pixel never
    // reaches a bin.
    for (size_t i = 0; i < count; ++i)
        if (const double q = wide[i] > 0 ? (double) fine[i] / (double) wide[i] : -1.0; q >= 0.0 && q < 0.75)
        {
            ++histogram[(size_t) (q * 1000.0)];
            ++countDark;
        }
    if (countDark > 0)
    {
        cut.dark = 0.0;
        juce::int64 sum = 0;
        for (int k = 0; k < 2000; ++k)
        {
            sum += histogram[(size_t) k];
            if ((double) sum / (double) countDark > 0.25)
            {
                // If the quarter is passed in bin 500, the cut-off is 0.75 - 0.5 = 0.25. The share
                // reaches 1 at the last filled bin, so a picture with dark pixels always gets its
                // value here.
                cut.dark = 0.75 - k / 1000.0;
                break;
            }
        }
    }

    // The dark counts must go first, or they would be summed into the light share.
    std::fill (histogram.begin(), histogram.end(), 0u);
    juce::int64 countLight = 0;
    // Ratios of 2 and more have no bin. They need none: light stays below 1.25, so sketchValue
    // makes them white anyway.
    for (size_t i = 0; i < count; ++i)
        if (const double q = wide[i] > 0 ? (double) fine[i] / (double) wide[i] : -1.0; q >= 0.75 && q < 2.0)
        {
            ++histogram[(size_t) (q * 1000.0)];
            ++countLight;
        }
    const double keep = 1.0 - d;
    cut.light = 0.0;
    // With d = 1 keep is 0 and light stays 0, which sketchValue takes as fully white.
    if (keep != 0.0 && countLight > 0)
    {
        // This value remains when the share never exceeds keep, as with d = 0, where the share
        // ends at exactly 1.
        cut.light = 1.0;
        juce::int64 sum = 0;
        for (int k = 0; k < 2000; ++k)
        {
            sum += histogram[(size_t) k];
            if (keep < (double) sum / (double) countLight)
            {
                cut.light = k / 1000.0 - 0.75;
                break;
            }
        }
    }
    return cut;
}

// b = 0 gives a reach of 11, b = 0.5 gives 6 and b = 1 gives 2, the smallest.
double fineBlurReach (float b) noexcept
{
    return std::abs (std::max (1.0, (1.0 - (double) b) * 10.0)) + 1.0;
}

// The added 1 keeps the sigma above 0 when a is 0.
double wideBlurReach (float a) noexcept
{
    return std::abs ((double) a) + 1.0;
}

// A reach of 2 gives a sigma of about 0.60, a reach of 11 about 3.30.
double sigmaForReach (double reach) noexcept
{
    // The Gaussian is 1/255 of its peak where r^2 / (2 sigma^2) = ln 255.
    return std::sqrt (reach * reach / (2.0 * std::log (255.0)));
}

int sketchValue (int f, int z, const CutOffs& cut) noexcept
{
    // This also keeps z = 0 out of the division below.
    if (z < 3)
        return 0;
    const double q = (double) f / (double) z;
    if (q < 0.75)
    {
        // u falls from 1 at ratio 0.75 to 0 at 0.75 - dark. With dark = 0.25, f = 80 and z = 128
        // the ratio is 0.625, u is 0.5 and the result 40.
        const double u = cut.dark != 0.0 ? (cut.dark - std::min (cut.dark, 0.75 - q)) / cut.dark : 0.0;
        return sxpixel::truncToByte ((double) f * u);
    }
    // w rises from 0 at ratio 0.75 to 1 at 0.75 + light. With light = 0.25, f = 112 and z = 128
    // the ratio is 0.875, w is 0.5 and the value 183.5 before truncation.
    const double w = cut.light != 0.0 ? std::min (cut.light, q - 0.75) / cut.light : 1.0;
    return sxpixel::truncToByte (255.0 - (255.0 - (double) f) * (1.0 - w));
}
} // namespace pencilinternal

namespace
{
// The two blurs of the lightness plane: on return first holds the fine blur and second the wide
// one, both as bytes. Columns first (both blurs from the same lightness), then rows.
void pencilTwoBlurs (std::vector<juce::uint8>& first, std::vector<juce::uint8>& second, int w, int h, float a, float b)
{
    using namespace pencilinternal;
    const DericheGaussian fine (sigmaForReach (fineBlurReach (b))), wide (sigmaForReach (wideBlurReach (a)));

    // The line buffers serve columns and rows alike, so they are sized for the longer side.
    const size_t longest = (size_t) std::max (w, h);
    std::vector<double> in (longest), c1 (longest), a1 (longest), c2 (longest), a2 (longest);

    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < h; ++y)
            in[(size_t) y] = first[(size_t) y * (size_t) w + (size_t) x];
        // Both blurs run from the copied column before anything is stored, because storing the
        // fine blur overwrites the lightness in first.
        fine.run (in.data(), c1.data(), a1.data(), h);
        wide.run (in.data(), c2.data(), a2.data(), h);
        storeRecursiveSum (c1.data(), a1.data(), first.data() + x, w, h);
        storeRecursiveSum (c2.data(), a2.data(), second.data() + x, w, h);
    }
    for (int y = 0; y < h; ++y)
    {
        // From here each plane is its own input: the rows continue the column blur of the same
        // sigma.
        juce::uint8* rowF = first.data() + (size_t) y * (size_t) w;
        juce::uint8* rowZ = second.data() + (size_t) y * (size_t) w;
        for (int x = 0; x < w; ++x)
            in[(size_t) x] = rowF[x];
        fine.run (in.data(), c1.data(), a1.data(), w);
        for (int x = 0; x < w; ++x)
            in[(size_t) x] = rowZ[x];
        wide.run (in.data(), c2.data(), a2.data(), w);
        storeRecursiveSum (c1.data(), a1.data(), rowF, 1, w);
        storeRecursiveSum (c2.data(), a2.data(), rowZ, 1, w);
    }
}

// Lightness in, sketch values out (in place), for a w x h plane.
void pencilSketchPlane (std::vector<juce::uint8>& plane, int w, int h, float a, float b, float d)
{
    std::vector<juce::uint8> wide (plane.size());
    pencilTwoBlurs (plane, wide, w, h, a, b);
    const auto cut = pencilinternal::cutOffsFromBlurs (plane.data(), wide.data(), plane.size(), (double) d);
    // Each step reads the fine blur from the byte it then replaces, so no third plane is needed.
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = (juce::uint8) pencilinternal::sketchValue (plane[i], wide[i], cut);
}

std::vector<juce::uint8> pencilLightness (const SxImageRgbaBytes& source)
{
    // The pixels are read as one run of width * height words, which relies on rows that follow
    // each other without gaps. Alpha has no influence on the lightness.
    std::vector<juce::uint8> plane ((size_t) source.width * (size_t) source.height);
    for (size_t i = 0; i < plane.size(); ++i)
    {
        const juce::uint32 p = source.pixels[i];
        plane[i] = (juce::uint8) hslLightness (sxpixel::byteOf (p, 1), sxpixel::byteOf (p, 2), sxpixel::byteOf (p, 3));
    }
    return plane;
}

// The sketch values of the source's lightness, one byte a pixel (the source is not empty).
std::vector<juce::uint8> pencilSketchOfLightness (const SxImageRgbaBytes& source, float a, float b, float d)
{
    auto plane = pencilLightness (source);
    pencilSketchPlane (plane, source.width, source.height, a, b, d);
    return plane;
}

// The rows of a w x h plane into the mask.
void storePlane (const std::vector<juce::uint8>& plane, int w, int h, SxImageAlphaByte& destination)
{
    for (int y = 0; y < h; ++y)
        std::copy_n (plane.data() + (size_t) y * (size_t) w, (size_t) w, destination.getLinePointer (y));
}
} // namespace

void pencilSketch (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float a, float b, float d)
{
    const int w = source.width, h = source.height;
    if (w <= 0 || h <= 0)
        return;
    const auto plane = pencilSketchOfLightness (source, a, b, d);
    // Alpha is read pixel by pixel just before the pixel is written, so the same image as source and
    // destination needs no copy.
    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* in = source.getLinePointer (y);
        juce::uint32* out = destination.getLinePointer (y);
        const juce::uint8* v = plane.data() + (size_t) y * (size_t) w;
        for (int x = 0; x < w; ++x)
            out[x] = sxpixel::makeWord (sxpixel::alphaOf (in[x]), v[x], v[x], v[x]);
    }
}

void pencilSketchToAlpha (const SxImageRgbaBytes& source, SxImageAlphaByte& destination, float a, float b, float d)
{
    const int w = source.width, h = source.height;
    if (w <= 0 || h <= 0)
        return;
    storePlane (pencilSketchOfLightness (source, a, b, d), w, h, destination);
}

void pencilSketchAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float a, float b, float d)
{
    const int w = source.width, h = source.height;
    if (w <= 0 || h <= 0)
        return;
    // The mask bytes stand in for the lightness. Working on a copy leaves the source unchanged
    // unless it is also the destination.
    std::vector<juce::uint8> plane (source.pixels, source.pixels + (size_t) w * (size_t) h);
    pencilSketchPlane (plane, w, h, a, b, d);
    storePlane (plane, w, h, destination);
}
