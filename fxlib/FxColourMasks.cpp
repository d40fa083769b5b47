/*
 * Turns per-pixel tests of hue, channel difference, L*a*b* distance or mean brightness into mask
 * bytes, float weights and a composited glow. The mask functions differ in how they start: the
 * tolerance and hue-list masks reset the whole mask first, while the hue-range and L*a*b* masks
 * write just the matching bytes, so a caller must prepare the mask and can gather several calls in
 * it. Both L*a*b* forms share one template and differ in how a pixel's value is fetched. The ramps
 * and the glow share the mean brightness and the smooth step.
 */
#include "fxlib/FxColourMasks.h"
#include "fxlib/FxColourModels.h"
#include "fxlib/blur/FxGaussianBlur.h"
#include "fxlib/colour/FxColourSpaces.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// The shorter way round the hue circle is below tolerance, tested as the three differences are.
bool colourMaskHueWithin (int a, int b, int tolerance) noexcept
{
    const int d = a - b;
    // Hues 350 and 10 give d = 340, and |340 - 360| = 20 is the real gap. The test is strict, so a
    // tolerance of 20 rejects that pair, 21 accepts it, and 0 matches nothing, not even equal
    // hues.
    return std::abs (d) < tolerance || std::abs (d - 360) < tolerance || std::abs (d + 360) < tolerance;
}

// Hue in degrees 0..359, saturation and value 0..255.
struct ColourMaskHsv
{
    int hue, saturation, value;
};

ColourMaskHsv colourMaskHsvOf (juce::uint32 colour) noexcept
{
    int r = sxpixel::byteOf (colour, 1), g = sxpixel::byteOf (colour, 2), b = sxpixel::byteOf (colour, 3);
    // The conversion overwrites its arguments, so from here r holds the hue, g the saturation and
    // b the value.
    rgbToHsvInt (&r, &g, &b);
    return { r, g, b };
}

int colourMaskMeanByte (juce::uint32 colour) noexcept
{
    // Integer division drops the remainder: 255, 255, 254 gives 254, so pure white alone reaches
    // 255.
    return (sxpixel::byteOf (colour, 1) + sxpixel::byteOf (colour, 2) + sxpixel::byteOf (colour, 3)) / 3;
}

// (3 - 2t) t^2, the smooth step of the ramps.
float colourMaskSmoothStep (float t) noexcept
{
    // Meant for t in 0..1, where it rises from 0 to 1 and is flat at both ends: 0.25 gives 2.5 *
    // 0.0625 = 0.156, and 0.5 gives 0.5.
    return (3.0f - 2.0f * t) * t * t;
}

// One memset covers the mask, which relies on rows following each other without padding. A mask
// without pixels is left alone, so callers still test for null before they write rows.
void colourMaskFill (SxImageAlphaByte& mask, juce::uint8 value) noexcept
{
    if (mask.pixels != nullptr)
        std::memset (mask.pixels, value, (size_t) mask.width * (size_t) mask.height);
}

struct ColourMaskLab
{
    float l, a, b;
};

ColourMaskLab colourMaskLabOf (juce::uint32 colour) noexcept
{
    SxImageRgbaFloat::Pixel lab;
    colourToLab (colour, lab);
    // The three values sit in floats 1 to 3, the same places labDistanceMaskFromLab reads, so both
    // routes compare like with like.
    return { lab.v[1], lab.v[2], lab.v[3] };
}

// Writes 255 into the mask byte of every pixel whose L*a*b* value, given by labAt (x, y), lies
// nearer than tolerance to one of the colours.
template <typename LabAt>
void colourMaskMarkNearLab (SxImageAlphaByte& mask, const std::vector<juce::uint32>& colours, float tolerance,
                            int width, int height, LabAt labAt)
{
    if (mask.pixels == nullptr || colours.empty())
        return;
    // The listed colours are converted once here rather than again for every pixel.
    std::vector<ColourMaskLab> targets;
    targets.reserve (colours.size());
    for (auto c : colours)
        targets.push_back (colourMaskLabOf (c));
    const int w = std::min (width, mask.width), h = std::min (height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* row = mask.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const ColourMaskLab p = labAt (x, y);
            for (const auto& t : targets)
            {
                const float dl = p.l - t.l, da = p.a - t.a, db = p.b - t.b;
                // Straight-line distance: differences of 3, 4 and 0 make 5, which a tolerance of 5
                // rejects and 5.1 accepts. One near colour is enough, so the search stops at the
                // first.
                if (tolerance > std::sqrt (dl * dl + da * da + db * db))
                {
                    row[x] = 255;
                    break;
                }
            }
        }
    }
}
} // namespace

void SxImageAlphaByte::thresholdBand (int low, int high, juce::uint8 value) noexcept
{
    if (pixels == nullptr)
        return;
    juce::uint8 table[256];
    // The band includes low and excludes high. With low 100, high 200 and value 255, bytes 100 to
    // 199 become 255 and the rest 0; equal limits select nothing.
    for (int v = 0; v < 256; ++v)
        table[v] = (low <= v && v < high) ? value : (juce::uint8) (255 - value);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        pixels[i] = table[pixels[i]];
}

void SxImageAlphaByte::ditheredFalloff (int low, int high)
{
    // The same falloff the grunge looks' shadow masks use, with the same draws.
    applyBlackThreshold (low, high, 0);
}

void colourToleranceMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, juce::uint32 colour, int tolerance,
                          juce::uint8 value)
{
    // The reset comes first so that the loop needs to write matches only.
    colourMaskFill (mask, (juce::uint8) (255 - value));
    if (mask.pixels == nullptr)
        return;
    const int cr = sxpixel::byteOf (colour, 1), cg = sxpixel::byteOf (colour, 2), cb = sxpixel::byteOf (colour, 3);
    for (int y = 0; y < mask.height; ++y)
    {
        juce::uint8* row = mask.getLinePointer (y);
        for (int x = 0; x < mask.width; ++x)
        {
            const juce::uint32 p = image.getPixel (x, y);
            const int d = std::max ({ std::abs (sxpixel::byteOf (p, 1) - cr), std::abs (sxpixel::byteOf (p, 2) - cg),
                                      std::abs (sxpixel::byteOf (p, 3) - cb) });
            // The largest channel difference decides: differences of 3, 9 and 4 give 9, selected
            // by a tolerance of 10 but not 9.
            if (d < tolerance)
                row[x] = value;
        }
    }
}

void hueRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int hue, int tolerance, int,
                   juce::uint8 value)
{
    if (mask.pixels == nullptr)
        return;
    const int w = std::min (image.width, mask.width), h = std::min (image.height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* row = mask.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const ColourMaskHsv p = colourMaskHsvOf (image.getPixel (x, y));
            // Greys come out of the conversion with hue 0 and saturation 0; without the saturation
            // test they would all match a red hue.
            if (colourMaskHueWithin (p.hue, hue, tolerance) && p.saturation > 50)
                row[x] = value;
        }
    }
}

void labDistanceMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<juce::uint32> colours,
                      float tolerance)
{
    // Converts each pixel as it is visited. When the picture is already in L*a*b*, the other form
    // avoids that cost.
    colourMaskMarkNearLab (mask, colours, tolerance, image.width, image.height,
                           [&image] (int x, int y) { return colourMaskLabOf (image.getPixel (x, y)); });
}

void labDistanceMaskFromLab (const SxImageRgbaFloat& labImage, SxImageAlphaByte& mask,
                             std::vector<juce::uint32> colours, float tolerance)
{
    colourMaskMarkNearLab (mask, colours, tolerance, labImage.width, labImage.height,
                           [&labImage] (int x, int y)
                           {
                               const auto p = labImage.getPixel (x, y);
                               return ColourMaskLab { p.v[1], p.v[2], p.v[3] };
                           });
}

void hueListMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<juce::uint32> colours,
                  int tolerance, int brightnessLimit, juce::uint8 value)
{
    // Done before the empty-list test, so an empty list still leaves a defined mask, 255 - value
    // throughout.
    colourMaskFill (mask, (juce::uint8) (255 - value));
    if (mask.pixels == nullptr || colours.empty())
        return;
    std::vector<int> hues;
    for (auto c : colours)
        hues.push_back (colourMaskHsvOf (c).hue);
    const float limit = (float) brightnessLimit;
    const int w = std::min (image.width, mask.width), h = std::min (image.height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* row = mask.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const juce::uint32 p = image.getPixel (x, y);
            // The brightness test is cheaper than the hue conversion, so it goes first and spares
            // rejected pixels the conversion.
            if (! (limit > meanLuminance (p)))
                continue;
            // Saturation is not looked at here: a grey pixel counts as hue 0 and matches a listed
            // hue near red.
            const int hue = colourMaskHsvOf (p).hue;
            for (int listed : hues)
                if (colourMaskHueWithin (hue, listed, tolerance))
                {
                    row[x] = value;
                    break;
                }
        }
    }
}

float meanLuminance (juce::uint32 colour) noexcept
{
    return std::abs ((float) colourMaskMeanByte (colour) / 255.0f);
}

float luminanceBandWeight (juce::uint32 colour, float low, float high) noexcept
{
    const float d = meanLuminance (colour);
    if (high <= d || low >= d)
        return 0.0f;
    // Past the test above low < d < high holds, so half is positive and the divisions are sound.
    // With low 0.2 and high 0.6, half is 0.2; brightness 0.3 rises to 0.5, 0.4 reaches 1 and 0.5
    // has fallen back to 0.5.
    const float half = (high - low) * 0.5f;
    if (d - low > half)
        return 1.0f - colourMaskSmoothStep ((d - low - half) / half);
    return colourMaskSmoothStep ((d - low) / half);
}

float highlightWeight (juce::uint32 colour, float edge, float width) noexcept
{
    const float d = meanLuminance (colour);
    // Testing the edge first makes a width of 0 a hard step: at the edge the weight is 1, below it
    // 0, and the division by width is never reached. With edge 0.8 and width 0.2, brightness 0.7
    // gives 0.5.
    if (d >= edge)
        return 1.0f;
    if (d <= edge - width)
        return 0.0f;
    return 1.0f - colourMaskSmoothStep ((edge - d) / width);
}

void luminanceGlow (SxImageRgbaBytes&, SxImageRgbaBytes& image, juce::uint32 colour, float width, float blur,
                    float opacity)
{
    if (image.pixels == nullptr)
        return;
    SxImageRgbaBytes glow (image.width, image.height);
    const int colourAlpha = sxpixel::alphaOf (colour);
    // Every glow pixel carries the same colour bytes and differs in alpha alone, the lowest byte
    // of the word.
    const juce::uint32 colourBytes = colour & 0xffffff00u;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            juce::uint32 p = 0;
            image.getPixelIfInside (p, x, y);
            const float d = meanLuminance (p);
            float e;
            // With width 0.25 the glow is full from 0.75 up, gone at 0.5 and below, and half
            // strength at 0.625.
            if (d >= 1.0f - width)
                e = 1.0f;
            else if (d <= 1.0f - 2.0f * width)
                e = 0.0f;
            else
                e = 1.0f - colourMaskSmoothStep ((1.0f - width - d) / width);
            // The pixel's own alpha scales the colour's, so transparent parts give no glow. An
            // opaque pixel and colour alpha 128 make k = 128; half strength then stores 64.
            const int k = (juce::uint8) (int) ((float) sxpixel::alphaOf (p) / 255.0f * (float) colourAlpha);
            glow.setPixel (colourBytes | (juce::uint32) sxpixel::truncToByte ((float) k * e), x, y);
        }

    // A blur of 0 still gives radius 1, and 8 gives 5.
    const float radius = blur * 0.5f + 1.0f;
    SxImageRgbaBytes scratch (glow);
    scratch.boxBlur (glow, radius);
    scratch.copyFrom (glow);
    scratch.boxBlur (glow, radius);
    scratch.compositeOver (glow, nullptr);
    scratch.boxBlur (glow, radius);
    // The picture is changed only now, after all its brightness has been read.
    image.compositeOverWithOpacity (glow, opacity, nullptr);
}

void bandPassMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius)
{
    if (source.pixels == nullptr || destination.pixels == nullptr)
        return;
    // Both blurs work on copies, so the source stays unread after this and may be the destination
    // too.
    SxImageAlphaByte wide (source), narrow (source);
    // The float is limited before the cast because converting one outside int's range is
    // undefined. Fractions are cut: radius 3.7 blurs with 3 and 5. From 20 up both radii are 20,
    // and the result is all 0.
    const auto radiusOf = [] (float r) { return juce::jlimit (1, 20, (int) juce::jlimit (-1.0e6f, 1.0e6f, r)); };
    gaussianBlurAlpha (wide, radiusOf (radius + 2.0f));
    gaussianBlurAlpha (narrow, radiusOf (radius));
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    int largest = 0;
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* n = narrow.getLinePointer (y);
        const juce::uint8* d = wide.getLinePointer (y);
        juce::uint8* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            // Only places brighter than their wider surroundings survive; negative differences
            // become 0.
            const int v = sxpixel::clampByte ((int) n[x] - (int) d[x]);
            out[x] = (juce::uint8) v;
            largest = std::max (largest, v);
        }
    }
    // The zeros are already written, and going on would divide by zero.
    if (largest == 0)
        return;
    // A largest difference of 51 gives factor 5, so a byte of 20 becomes 100.
    const float factor = 255.0f / (float) largest;
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = (juce::uint8) sxpixel::truncToByte ((double) out[x] * (double) factor);
    }
}
