#include "fxlib/FxTone.h"
#include "fxlib/FxAreaRows.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxColourCurve.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using ToneTable = juce::uint8[256];

// Proportional brightness: a < 0 scales toward black, a >= 0 moves the distance to white by a.
// The distance is taken as (255 - j) rather than (1 - j / 255) * 255, the same value without the
// rounding of the division, so that a = 1 reaches 255 from every level. Out-of-range brightness
// is clamped to a byte instead of wrapping.
void buildProportionalBrightness (ToneTable& table, float a) noexcept
{
    for (int j = 0; j < 256; ++j)
    {
        const float v = a < 0.0f ? (a + 1.0f) * (float) j : (float) (255 - j) * a + (float) j;
        table[j] = (juce::uint8) sxpixel::truncToByte (v);
    }
}

// Additive brightness: a * 100 levels up or down.
void buildAdditiveBrightness (ToneTable& table, float a) noexcept
{
    const float shift = a / 2.55f * 255.0f;
    for (int j = 0; j < 256; ++j)
        table[j] = (juce::uint8) sxpixel::truncToByte ((float) j + shift);
}

float contrastExponent (float c) noexcept
{
    return c < 0.0f ? c + 1.0f : 1.0f / (1.0f - c);
}

// The two halves of the contrast step: the upper half mirrors the lower about the middle.
void buildContrastHalves (ToneTable& upper, ToneTable& lower, float c) noexcept
{
    const double p = (double) contrastExponent (c);
    for (int v = 0; v < 256; ++v)
    {
        const double up = (1.0 - std::pow (2.0 * (1.0 - (double) v / 255.0), p) * 0.5) * 255.0;
        const double low = std::pow (2.0 * (double) ((float) v / 255.0f), p) * 0.5 * 255.0;
        upper[v] = (juce::uint8) sxpixel::truncToByte (up);
        lower[v] = (juce::uint8) sxpixel::truncToByte (low);
    }
}

float clampImageContrast (float c) noexcept
{
    if (c >= 1.0f)
        return 0.99f;
    if (c <= -1.0f)
        return -0.99f;
    return c;
}

// The whole curve of an image form in one table: brightness when a != 0, then the contrast step
// when c != 0.
void buildImageCurve (ToneTable& curve, float a, float c, bool additive) noexcept
{
    ToneTable brightness;
    if (a != 0.0f)
    {
        if (additive)
            buildAdditiveBrightness (brightness, a);
        else
            buildProportionalBrightness (brightness, a);
    }
    else
    {
        for (int j = 0; j < 256; ++j)
            brightness[j] = (juce::uint8) j;
    }
    if (c == 0.0f)
    {
        std::copy (brightness, brightness + 256, curve);
        return;
    }
    ToneTable upper, lower;
    buildContrastHalves (upper, lower, clampImageContrast (c));
    for (int j = 0; j < 256; ++j)
    {
        const int v = brightness[j];
        curve[j] = v > 127 ? upper[v] : lower[v];
    }
}

using ColourCurve = fxcurve::ColourBytesCurve;

// Every pixel of the rows through the curve, read from source and written to destination at the
// same place. The rows must lie inside both images.
void applyColourCurve (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const ColourCurve& curve,
                       const fxarea::Rows& rows) noexcept
{
    for (int y = rows.top; y <= rows.bottom; ++y)
    {
        const juce::uint32* in = source.getLinePointer (y);
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = rows.left; x <= rows.right; ++x)
            out[x] = curve.apply (in[x]);
    }
}

// The area of the image forms: a given box clipped on a copy to the source, then kept inside the
// destination as well.
fxarea::Rows toneArea (const SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const FloatBox* area)
{
    if (source.width <= 0 || source.height <= 0)
        return {};
    fxarea::Rows rows { 0, 0, source.width - 1, source.height - 1 };
    if (area != nullptr)
    {
        FloatBox box = *area;
        box.clipTo (source.getClipBox());
        rows = fxarea::fromBox (&box, source.width, source.height).within (source.width, source.height);
    }
    return rows.within (destination.width, destination.height);
}

void brightnessContrastImage (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float a, float c,
                              const FloatBox* area, bool additive)
{
    const auto rows = toneArea (destination, source, area);
    if (rows.isEmpty())
        return;
    ToneTable curve;
    buildImageCurve (curve, a, c, additive);
    const auto colourCurve = std::make_unique<ColourCurve> (curve);
    applyColourCurve (destination, source, *colourCurve, rows);
}

// The tables of a cached form, one set per thread: per-pixel callers on several render threads
// neither race nor rebuild each other's tables.
struct CachedToneTables
{
    float brightness = -5.0f; // a value no call uses, so the first call builds the tables
    float contrast = -5.0f;
    ToneTable brightnessTable {}, upper {}, lower {};

    void update (float a, float c) noexcept
    {
        if (a == brightness && c == contrast) // NaN never equals, so it always rebuilds
            return;
        buildProportionalBrightness (brightnessTable, a);
        buildContrastHalves (upper, lower, c);
        brightness = a;
        contrast = c;
    }
    juce::uint8 apply (juce::uint8 v) const noexcept
    {
        const int b = brightnessTable[v];
        return b > 127 ? upper[b] : lower[b];
    }
};

thread_local CachedToneTables pixelToneCache;
thread_local CachedToneTables byteToneCache;

void buildGammaTable (ToneTable& table, float exponent) noexcept
{
    for (int v = 0; v < 256; ++v)
        table[v] = (juce::uint8) sxpixel::truncToByte (std::pow ((float) v / 255.0f, exponent) * 255.0f);
}
} // namespace

void brightnessContrastAdditive (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float brightness,
                                 float contrast, const FloatBox* area)
{
    brightnessContrastImage (destination, source, brightness, contrast, area, true);
}

void SxImageRgbaBytes::brightnessContrast (const SxImageRgbaBytes& source, float brightness, float contrast,
                                           const FloatBox* area)
{
    brightnessContrastImage (*this, source, brightness, contrast, area, false);
}

void SxImageAlphaByte::brightnessContrast (const SxImageAlphaByte& source, float brightness, float contrast)
{
    const int w = std::min (width, source.width), h = std::min (height, source.height);
    if (w <= 0 || h <= 0)
        return;
    ToneTable curve;
    buildImageCurve (curve, brightness, contrast, false);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* in = source.getLinePointer (y);
        juce::uint8* out = getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = curve[in[x]];
    }
}

float brightnessContrastValue (float value, float brightness, float contrast)
{
    float v = brightness < 0.0f ? value * (brightness + 1.0f) : value + (1.0f - value) * brightness;
    if (contrast == 0.0f)
        return v;
    float x = 0.0f, p = 0.0f;
    if (contrast < 0.0f)
    {
        p = contrast + 1.0f;
        x = v > 0.5f ? 2.0f * (1.0f - v) : 2.0f * v;
    }
    else
    {
        x = 2.0f * std::max (0.0f, v > 0.5f ? 1.0f - v : v);
        p = contrast == 1.0f ? 127.0f : 1.0f / (1.0f - contrast);
    }
    const float e = std::pow (x, p) * 0.5f;
    return v > 0.5f ? 1.0f - e : e;
}

void brightnessContrastPixel (juce::uint8* pixel, float brightness, float contrast)
{
    auto& cache = pixelToneCache;
    cache.update (brightness, contrast);
    for (int i = 1; i < 4; ++i)
        pixel[i] = cache.apply (pixel[i]);
}

void brightnessContrastByte (juce::uint8& value, float brightness, float contrast)
{
    auto& cache = byteToneCache;
    cache.update (brightness, contrast);
    value = cache.apply (value);
}

void sharpenRgba (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount, float radius)
{
    const int w = std::min (destination.width, source.width), h = std::min (destination.height, source.height);
    if (w <= 0 || h <= 0)
        return;
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes& in = *sxReadableSource (destination, source, copy);
    // Beyond the image's size a wider window averages the same pixels, so huge radii change nothing.
    const float safeRadius = radius >= 0.0f ? std::min (radius, 1.0e6f) : 0.0f;
    const int r = std::max ((int) std::ceil (safeRadius), 1);

    // The blur at radius, with a fractional radius the mix of the blurs at r and below.
    SxImageRgbaBytes blurred (in.width, in.height);
    {
        SxImageRgbaBytes wider (in.width, in.height);
        in.boxBlur (wider, (float) r);
        in.boxBlur (blurred, safeRadius);
        blurred.mixWith (wider, 1.0f - ((float) r - safeRadius), nullptr);
    }

    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* s = in.getLinePointer (y);
        const juce::uint32* b = blurred.getLinePointer (y);
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            juce::uint32 word = s[x] & 0xffu;
            for (int i = 1; i < 4; ++i)
            {
                const int sv = sxpixel::byteOf (s[x], i), bv = sxpixel::byteOf (b[x], i);
                word |= (juce::uint32) sxpixel::truncToByte ((float) (sv - bv) * amount + (float) sv) << (8 * i);
            }
            out[x] = word;
        }
    }
}

void SxImageAlphaByte::sharpen (const SxImageAlphaByte& source, float amount, float radius)
{
    const int w = std::min (width, source.width), h = std::min (height, source.height);
    if (w <= 0 || h <= 0)
        return;
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte& in = *sxReadableSource (*this, source, copy);
    const float safeRadius = radius >= 0.0f ? std::min (radius, 1.0e6f) : 0.0f;
    const int r = std::max ((int) std::ceil (safeRadius), 1);

    // The mask blur rounds its radius, so a fractional radius is the mix of the blur at the
    // rounded radius and the one at r above it.
    SxImageAlphaByte blurred (in.width, in.height);
    {
        SxImageAlphaByte wider (in.width, in.height);
        boxBlurAlpha (in, wider, (float) r);
        boxBlurAlpha (in, blurred, safeRadius);
        blurred.mixWith (wider, 1.0f - ((float) r - safeRadius));
    }

    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* s = in.getLinePointer (y);
        const juce::uint8* b = blurred.getLinePointer (y);
        juce::uint8* out = getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = (juce::uint8) sxpixel::truncToByte ((float) (s[x] - b[x]) * amount + (float) s[x]);
    }
}

void SxImageRgbaBytes::softLightInvertedBlur (const SxImageRgbaBytes& source)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes& in = *sxReadableSource (*this, source, copy);
    mixToWeightedGrey (in, 0.33f, 0.34f, 0.33f, 1.0f, nullptr);
    invertColours();
    boxBlur (*this, (float) std::max (width, height) * (1.0f / 1024.0f) * 10.0f);
    blendSoftLight (*this, in, *this, nullptr);
}

void SxImageRgbaBytes::shiftHue (float shift)
{
    const float step = juce::jlimit (-1.0e6f, 1.0e6f, shift * 100.0f);
    const size_t count = (size_t) std::max (width, 0) * (size_t) std::max (height, 0);
    for (size_t i = 0; i < count; ++i)
    {
        juce::uint8 bytes[4];
        for (int k = 0; k < 4; ++k)
            bytes[k] = (juce::uint8) (pixels[i] >> (8 * k));
        colourToHsl (bytes);
        const float hue = (float) bytes[1] + step;
        bytes[1] = (juce::uint8) ((int) (hue != hue ? 0.0f : hue) & 0xff);
        colourFromHsl (bytes);
        pixels[i] = sxpixel::makeWord (bytes[0], bytes[1], bytes[2], bytes[3]);
    }
}

void SxImageRgbaBytes::applyGamma (float exponent)
{
    ToneTable table;
    buildGammaTable (table, exponent);
    const auto curve = std::make_unique<ColourCurve> (table);
    if (width > 0 && height > 0)
        applyColourCurve (*this, *this, *curve, { 0, 0, width - 1, height - 1 });
}

void SxImageAlphaByte::applyGamma (float exponent)
{
    ToneTable table;
    buildGammaTable (table, exponent);
    const size_t count = (size_t) std::max (width, 0) * (size_t) std::max (height, 0);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = table[pixels[i]];
}

void solarize (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source)
{
    ToneTable table;
    for (int v = 0; v < 256; ++v)
        table[v] = (juce::uint8) (v > 127 ? 255 - v : v);
    const auto curve = std::make_unique<ColourCurve> (table);
    const fxarea::Rows rows =
        fxarea::Rows { 0, 0, source.width - 1, source.height - 1 }.within (destination.width, destination.height);
    if (! rows.isEmpty())
        applyColourCurve (destination, source, *curve, rows);
}

int histogramPercentile (const int counts[256], int target)
{
    juce::int64 sum = 0;
    for (int i = 0; i < 256; ++i)
    {
        sum += counts[i];
        if (sum >= target)
            return i;
    }
    return 0;
}
