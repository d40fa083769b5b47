/*
 * Builds colour adjustments for alpha, red, green, blue pixels: seeded random tone curves, a
 * brightness and contrast curve, hue shifts, and a combined look that can also tint. The random
 * variants share one route, from offset through weight to curve value, so the single-pixel and
 * whole-image forms compute the same mapping. The combined look turns brightness and contrast into
 * 256-entry tables before touching pixels, then applies brightness, contrast, hue and tint in that
 * order. Hue work unpacks a word into bytes, passes through HSL and packs it again; alpha sits in
 * the lowest byte throughout.
 */
#include "fxlib/FxColourLooks.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxTints.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <cmath>

namespace
{
// Pi as a single-precision number, as the curve weights take it.
constexpr double curvePi = 3.1415927410125732;

struct CurveOffsets
{
    float v[3];
};

CurveOffsets curveOffsets (int seed, float red, float green, float blue)
{
    return { { randomCurveOffset (0, seed, red), randomCurveOffset (1, seed, green),
               randomCurveOffset (2, seed, blue) } };
}

// The offset is added in proportion to the weight, so the middle tones move most and the ends stay
// put. With offset 44.8, byte 64 has weight 0.5 and becomes 64 + 22.4, cut to 86.
inline int curveValue (int j, float offset) noexcept
{
    return sxpixel::truncToByte ((double) j + (double) offset * randomCurveWeight (j));
}

// v / 255 on the S-curve of exponent p, single precision.
inline int curveContrastStep (int v, float p) noexcept
{
    const float n = (float) v / 255.0f;
    // Folding the upper half onto the lower makes the curve symmetric about mid-grey. With p = 2,
    // byte 64 falls to 32 and its mirror 191 rises to 222; with p = 0.5, byte 64 rises to 90.
    const float m = n > 0.5f ? 1.0f - n : n;
    const float y = std::pow (2.0f * m, p) * 0.5f;
    return sxpixel::truncToByte ((n > 0.5f ? 1.0f - y : y) * 255.0f);
}

// Keeps contrast strictly inside -1..1, because the positive exponent 1 / (1 - c) would divide by
// zero at 1, and an exponent of 0 at -1 would flatten all tones to one grey.
inline float clampLookContrast (float c) noexcept
{
    if (c >= 1.0f)
        return 0.99f;
    if (c <= -1.0f)
        return -0.99f;
    return c;
}

inline void curveShiftHue (juce::uint8* bytes, float amount) noexcept
{
    colourToHsl (bytes);
    // One unit of amount is 100 hue steps. The limit keeps the later conversion to int in range.
    const float hue = (float) bytes[1] + juce::jlimit (-1.0e6f, 1.0e6f, amount * 100.0f);
    // The mask wraps the hue in both directions: hue 10 with amount -0.25 gives -15, which becomes
    // 241. A NaN sum is replaced by 0 before the cast, which would otherwise be undefined.
    bytes[1] = (juce::uint8) ((int) (hue != hue ? 0.0f : hue) & 0xff);
    colourFromHsl (bytes);
}

inline void curveToBytes (juce::uint32 w, juce::uint8* bytes) noexcept
{
    for (int k = 0; k < 4; ++k)
        bytes[k] = (juce::uint8) (w >> (8 * k));
}

inline juce::uint32 curveFromBytes (const juce::uint8* bytes) noexcept
{
    return sxpixel::makeWord (bytes[0], bytes[1], bytes[2], bytes[3]);
}
} // namespace

float randomCurveOffset (int channel, int seed, float strength)
{
    // A draw of 0 gives -0.35 and a draw of 1 gives 0.35, so at strength 1 these stand for shifts
    // of -44.8 and 44.8 levels. Strength 0 leaves the channel's curve straight.
    return (randomFloatAt (channel, seed) * 0.7f - 0.35f) * (strength * 128.0f);
}

// A raised cosine that climbs from 0 at value 0 to almost 1 at 127, then falls back to 0 at 255.
double randomCurveWeight (int value) noexcept
{
    if (value < 128)
        return (1.0 - std::cos ((double) ((float) value * 0.0078125f) * curvePi)) * 0.5;
    // Subtracting 127 rather than 128 makes the halves mirror each other: 128 weighs the same as
    // 127, and 255 lands on exactly one full half-wave.
    return 1.0 - (1.0 - std::cos ((double) ((float) (value - 127) * 0.0078125f) * curvePi)) * 0.5;
}

void randomColourCurves (int seed, float strengthRed, float strengthGreen, float strengthBlue,
                         std::vector<juce::uint8>& red, std::vector<juce::uint8>& green, std::vector<juce::uint8>& blue)
{
    const CurveOffsets offsets = curveOffsets (seed, strengthRed, strengthGreen, strengthBlue);
    std::vector<juce::uint8>* lists[3] = { &red, &green, &blue };
    for (int k = 0; k < 3; ++k)
    {
        // Cleared first so a reused vector ends with exactly 256 entries. The three vectors must
        // be distinct, or a later channel replaces an earlier one.
        lists[k]->clear();
        for (int j = 0; j < 256; ++j)
            lists[k]->push_back ((juce::uint8) curveValue (j, offsets.v[k]));
    }
}

void applyRandomColourCurvesToPixel (juce::uint8* pixel, int seed, float strengthRed, float strengthGreen,
                                     float strengthBlue)
{
    // The offsets are worked out again on each call, so for many pixels the table form is cheaper.
    const CurveOffsets offsets = curveOffsets (seed, strengthRed, strengthGreen, strengthBlue);
    for (int k = 0; k < 3; ++k)
        pixel[k + 1] = (juce::uint8) curveValue (pixel[k + 1], offsets.v[k]);
}

void applyRandomColourCurves (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, int seed,
                              float strengthRed, float strengthGreen, float strengthBlue)
{
    std::vector<juce::uint8> curves[3];
    // The curves depend only on seed and strengths, so the cosines are evaluated once per image
    // rather than per pixel.
    randomColourCurves (seed, strengthRed, strengthGreen, strengthBlue, curves[0], curves[1], curves[2]);
    for (int y = 0; y < destination.height; ++y)
        for (int x = 0; x < destination.width; ++x)
        {
            const juce::uint32 p = source.getPixel (x, y);
            destination.setPixel (sxpixel::makeWord (sxpixel::alphaOf (p), curves[0][(size_t) sxpixel::byteOf (p, 1)],
                                                     curves[1][(size_t) sxpixel::byteOf (p, 2)],
                                                     curves[2][(size_t) sxpixel::byteOf (p, 3)]),
                                  x, y);
        }
}

void brightnessContrastCurve (SxImageRgbaBytes& image, int, int, int, float fade, float brightness, float contrast)
{
    const float c = clampLookContrast (contrast);
    // Contrast 0.5 gives exponent 2, which steepens the middle; -0.5 gives 0.5, which flattens it.
    const float p = c < 0.0f ? c + 1.0f : (c > 0.0f ? 1.0f / (1.0f - c) : 1.0f);
    const float keep = 1.0f - fade;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            juce::uint32 w = 0;
            image.getPixelIfInside (w, x, y);
            juce::uint8 bytes[4];
            curveToBytes (w, bytes);
            for (auto& b : bytes)
                b = (juce::uint8) sxpixel::truncToByte ((float) b * (1.0f - keep) + (float) b * keep);
            for (int k = 1; k < 4; ++k)
            {
                int v = bytes[k];
                // Negative brightness scales towards black, positive moves by that fraction of the
                // distance to white: 0.5 takes 100 to 177.
                if (brightness < 0.0f)
                    v = sxpixel::truncToByte ((float) v * (brightness + 1.0f));
                else if (brightness > 0.0f)
                    v = sxpixel::truncToByte ((1.0f - (float) v / 255.0f) * brightness * 255.0f + (float) v);
                if (c != 0.0f)
                    v = curveContrastStep (v, p);
                bytes[k] = (juce::uint8) v;
            }
            image.setPixel (curveFromBytes (bytes), x, y);
        }
}

void colourLook (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float brightness, float contrast,
                 juce::uint32 tintColour, float tintAmount, float hueShift)
{
    const float c = clampLookContrast (contrast);
    // The amount scales the tint's alpha, so alpha 200 at 0.5 becomes 100. A result of 0 skips
    // tinting below.
    const int tintAlpha =
        sxpixel::truncToByte ((float) sxpixel::alphaOf (tintColour) * juce::jlimit (-1.0e6f, 1.0e6f, tintAmount));
    const juce::uint32 tint = (tintColour & 0xffffff00u) | (juce::uint32) tintAlpha;

    // Each table is filled for all 256 values, but the upper ones are read only above 127 and the
    // lower ones only up to 127, the same split as n > 0.5 in curveContrastStep.
    juce::uint8 upperNeg[256], lowerNeg[256], upperPos[256], lowerPos[256], bright[256];
    const double pNeg = (double) c + 1.0, pPos = 1.0 / (1.0 - (double) c);
    for (int i = 0; i < 256; ++i)
    {
        const double upperBase = 2.0 * (1.0 - (double) i / 255.0);
        const double lowerBase = 2.0 * (double) ((float) i / 255.0f);
        upperNeg[i] = (juce::uint8) sxpixel::truncToByte ((1.0 - std::pow (upperBase, pNeg) * 0.5) * 255.0);
        lowerNeg[i] = (juce::uint8) sxpixel::truncToByte (std::pow (lowerBase, pNeg) * 0.5 * 255.0);
        upperPos[i] = (juce::uint8) sxpixel::truncToByte ((1.0 - std::pow (upperBase, pPos) * 0.5) * 255.0);
        lowerPos[i] = (juce::uint8) sxpixel::truncToByte (std::pow (lowerBase, pPos) * 0.5 * 255.0);
        bright[i] = (juce::uint8) (
            brightness < 0.0f ? sxpixel::truncToByte ((brightness + 1.0f) * (float) i)
                              : sxpixel::truncToByte ((1.0f - (float) i / 255.0f) * brightness * 255.0f + (float) i));
    }
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
        {
            juce::uint32 w = 0;
            source.getPixelIfInside (w, x, y);
            juce::uint8 bytes[4];
            curveToBytes (w, bytes);
            for (int k = 1; k < 4; ++k)
            {
                if (brightness != 0.0f)
                    bytes[k] = bright[bytes[k]];
                if (c < 0.0f)
                    bytes[k] = bytes[k] > 127 ? upperNeg[bytes[k]] : lowerNeg[bytes[k]];
                else if (c > 0.0f)
                    bytes[k] = bytes[k] > 127 ? upperPos[bytes[k]] : lowerPos[bytes[k]];
            }
            // Skipping a zero shift also spares the pixel the rounding of the HSL round trip.
            if (hueShift != 0.0f)
                curveShiftHue (bytes, hueShift);
            juce::uint32 out = curveFromBytes (bytes);
            if (tintAlpha > 0)
                tintPixelByLuminanceFast (out, tint);
            // The source sets the iterated area, so positions a smaller destination lacks are
            // dropped here.
            if ((unsigned) x < (unsigned) destination.width && (unsigned) y < (unsigned) destination.height)
                destination.setPixel (out, x, y);
        }
}

void shiftPixelHue (juce::uint32& pixel, float amount)
{
    juce::uint8 bytes[4];
    curveToBytes (pixel, bytes);
    curveShiftHue (bytes, amount);
    pixel = curveFromBytes (bytes);
}

// Shifts this image in place as well as writing the result to the destination, so a second call
// shifts further. Passing the image as its own destination is harmless, since the same finished
// pixel is stored twice.
void SxImageRgbaBytes::shiftHueInto (SxImageRgbaBytes& destination, float amount)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            juce::uint32 p = getPixel (x, y);
            shiftPixelHue (p, amount);
            setPixel (p, x, y);
            if (x < destination.width && y < destination.height)
                destination.setPixel (p, x, y);
        }
}
