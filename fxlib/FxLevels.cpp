/*
 * Turns a black point, white point, gamma and mix into a 256-entry table and maps image bytes
 * through it, and derives grey masks and black-or-white images from pixel brightness. The
 * automatic form samples the image into a histogram, picks the points and gamma from it and hands
 * them to the same member that callers use directly. Both luminance masks share one loop that
 * feeds a pixel's brightness to a rule returning 0 to 1 and stores the result as a byte. Pixel
 * words hold alpha in the low byte, then red, green and blue.
 */
#include "fxlib/FxLevels.h"
#include "fxlib/FxAreaRows.h"
#include "fxlib/FxColourCurve.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Brightness of a pixel word for the masks: (r + g + b) / 3, truncated, in single precision.
inline float maskBrightness (juce::uint32 w) noexcept
{
    return (float) (int) ((float) (sxpixel::byteOf (w, 1) + sxpixel::byteOf (w, 2) + sxpixel::byteOf (w, 3)) / 3.0f);
}

inline juce::uint8 maskByte (float value) noexcept
{
    // NaN is replaced before the clamp, so the cast to a byte never sees it. The scaling
    // truncates: 0.5 gives 127, and 255 needs a full 1.
    return (juce::uint8) sxpixel::truncToByte (juce::jlimit (0.0f, 1.0f, value != value ? 0.0f : value) * 255.0f);
}

// Writes rule(brightness) for every pixel of the area the image and the mask share.
template <typename Rule>
void writeLumaMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, Rule rule)
{
    // Mask pixels beyond the shared area keep their old values, so a mask larger than the image
    // should be cleared by the caller if that matters.
    const int w = std::min (image.width, mask.width), h = std::min (image.height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* in = image.getLinePointer (y);
        juce::uint8* out = mask.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = maskByte (rule (maskBrightness (in[x])));
    }
}
} // namespace

std::array<juce::uint8, 256> levelsTable (int black, int white, float gamma, float mix)
{
    std::array<juce::uint8, 256> table {};
    // Gamma 0 gives exponent 0.5, 0.5 gives 1, and above 0.5 the slope is 15 times steeper, so
    // gamma 1 gives 8.65.
    const float exponent = gamma > 0.5f ? (gamma - 0.49f) * 15.0f + 1.0f : gamma + 0.5f;
    const float span = (float) white / 255.0f - (float) black / 255.0f;
    for (int i = 0; i < 256; ++i)
    {
        int v = 0;
        if (white <= black)
            v = i >= white ? 255 : 0; // a hard threshold, whatever the mix
        else if (i >= white)
            v = 255;
        else if (i > black)
        {
            // Dividing by the 0..1 span also scales to 0..255. With black 50 and white 200, level
            // 125 becomes 75 / 0.588 = 127; gamma 0 then bends that to 179. The bend works on the
            // truncated byte, and an exponent of 0 (gamma -0.5) skips it, leaving the straight
            // stretch.
            v = sxpixel::truncToByte ((double) (i - black) / (double) span);
            if (exponent != 0.0f)
                v = sxpixel::truncToByte (std::pow ((double) v / 255.0, (double) exponent) * 255.0);
        }
        if (mix != 1.0f && white > black)
            v = sxpixel::truncToByte ((1.0f - mix) * (float) i + (float) v * mix);
        table[(size_t) i] = (juce::uint8) v;
    }
    return table;
}

void SxImageRgbaBytes::levels (int black, int white, float gamma, float mix, const FloatBox* box)
{
    const auto rows = fxarea::fromBox (box, width, height).within (width, height);
    if (rows.isEmpty())
        return;
    const auto t = levelsTable (black, white, gamma, mix);
    // The table is declared before the curve and so outlives it, whether or not the curve keeps
    // the pointer.
    const auto curve = std::make_unique<fxcurve::ColourBytesCurve> (t.data());
    for (int y = rows.top; y <= rows.bottom; ++y)
    {
        juce::uint32* row = getLinePointer (y);
        for (int x = rows.left; x <= rows.right; ++x)
        {
            const juce::uint32 w = row[x];
            const juce::uint32 mapped = curve->apply (w);
            row[x] = (w & 0xffu) != 0 ? mapped : w; // transparent pixels keep even their colour bytes
        }
    }
}

void SxImageAlphaByte::levels (int black, int white, float gamma, float mix, const FloatBox* box)
{
    const auto rows = fxarea::fromBox (box, width, height).within (width, height);
    if (rows.isEmpty())
        return;
    auto t = levelsTable (black, white, gamma, mix);
    // The table's first entry can be nonzero: with black and white both 0 the hard threshold makes
    // every entry 255, which would fill the empty parts of the mask.
    t[0] = 0; // zeros stay 0, whatever the table says
    for (int y = rows.top; y <= rows.bottom; ++y)
    {
        juce::uint8* row = getLinePointer (y);
        for (int x = rows.left; x <= rows.right; ++x)
            row[x] = t[row[x]];
    }
}

std::array<int, 256> lightnessHistogram (const SxImageRgbaBytes& image)
{
    std::array<int, 256> bins {};
    if (image.width <= 0 || image.height <= 0)
        return bins;
    // The fixed sample size makes the counts independent of the image's size: they add up to at
    // most 10000, and in a 10 x 10 image one pixel stands for about 100 samples.
    SxImageRgbaBytes sample (100, 100);
    sample.resampleFrom (image, image.getClipBox(), sample.getClipBox(), 0);
    // Each opaque sample counts once: the bins are compared with a threshold of 10 samples.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
        {
            const juce::uint32 w = sample.getPixel (x, y);
            if (sxpixel::alphaOf (w) != 0)
                ++bins[(size_t) ((sxpixel::byteOf (w, 1) + sxpixel::byteOf (w, 2) + sxpixel::byteOf (w, 3)) / 3)];
        }
    return bins;
}

void autoLevels (SxImageRgbaBytes& image, float mix, const FloatBox* box)
{
    const auto h = lightnessHistogram (image);
    int black = 255;
    for (int i = 0; i < 256; ++i)
        if (h[(size_t) i] >= 10)
        {
            // The point goes one level outside the first filled bin, so that bin itself is not
            // crushed to 0; the white point below does the same upwards. A single filled bin at
            // 100 gives 99 and 101.
            black = i == 0 ? 0 : i - 1;
            break;
        }
    int white = 0;
    for (int i = 255; i >= 0; --i)
        if (h[(size_t) i] > 10)
        {
            white = i == 255 ? 255 : i + 1;
            break;
        }
    // A full range gives 0.5, which is straight; a narrower one gives less and lightens. Points 50
    // and 200 give 0.294, an exponent of about 0.794.
    const float gamma = (float) (white - black) * 0.5f / 255.0f;
    image.levels (black, white, gamma, mix, box);
}

void SxImageRgbaBytes::lumaRangeMask (SxImageAlphaByte& mask, int low, int high, int feather) const
{
    const float lo = (float) low, hi = (float) high, f = (float) feather;
    writeLumaMask (*this, mask,
                   [=] (float e)
                   {
                       // With low 100, high 150 and feather 20, brightness 90 and 160 both give
                       // 127, and 80 gives 0. The strict comparisons of the ramps leave no
                       // brightness to them at feather 0, so nothing is divided by 0.
                       if (e >= lo && e <= hi)
                           return 1.0f;
                       if (e > lo - f && e < lo)
                           return 1.0f - (lo - e) / f;
                       if (e > hi && e < hi + f)
                           return 1.0f - (e - hi) / f;
                       return 0.0f;
                   });
}

void SxImageRgbaBytes::lumaBandMask (SxImageAlphaByte& mask, int low, int high, int feather) const
{
    const float lo = (float) low, hi = (float) high, f = (float) feather;
    writeLumaMask (*this, mask,
                   [=] (float e)
                   {
                       if (e >= lo && e < hi)
                           return 1.0f;
                       // The distance is measured from high on both sides, so below low the value
                       // continues from there: with low 100, high 150 and feather 150, brightness
                       // 75 gives 127. Negative results are clamped to 0 by maskByte.
                       if (e < hi + f && f > 0.0f)
                           return 1.0f - std::abs (e - hi) / f;
                       return 0.0f;
                   });
}

void thresholdByMask (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte& mask)
{
    for (int y = 0; y < destination.height; ++y)
    {
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < destination.width; ++x)
        {
            juce::uint8 m = 0;
            mask.sample (m, (float) x, (float) y, 3);
            const juce::uint32 s = source.getPixel (x, y);
            juce::uint32 word = s & 0xffu;
            // The comparison is strict: under a mask byte of 128, the colour 200, 128, 10 becomes
            // 255, 0, 0. A mask of 0 still leaves a channel at 0 black.
            for (int i = 1; i < 4; ++i)
                if ((int) m < sxpixel::byteOf (s, i))
                    word |= 0xffu << (8 * i);
            out[x] = word;
        }
    }
}
