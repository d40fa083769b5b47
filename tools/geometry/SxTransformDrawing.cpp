#include "imagecore/pixels/SxBilinear.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/geometry/SxTransform.h"
#include <algorithm>

namespace
{
bool insideUnit (float u, float v) noexcept
{
    return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
}

juce::uint32 withAlpha (juce::uint32 colour, int alpha) noexcept
{
    return (colour & 0xffffff00u) | (juce::uint32) alpha;
}

// A mask byte at a unit position: bilinear, or the nearest byte (clamped to the mask, as a unit
// coordinate just below 1 may round up to the size).
int maskByteAt (const SxImageAlphaByte& mask, float u, float v, bool bilinear)
{
    const float x = u * (float) mask.width, y = v * (float) mask.height;
    if (bilinear)
    {
        juce::uint8 out = 0;
        return mask.sample (out, x, y, 1);
    }
    const int ix = std::min ((int) x, mask.width - 1), iy = std::min ((int) y, mask.height - 1);
    return mask.getLinePointer (iy)[ix];
}

// The opacity step: applied only when the opacity is not exactly 1.
int withOpacity (int alpha, float opacity) noexcept
{
    return opacity != 1.0f ? (int) ((float) alpha * opacity) : alpha;
}

// Walks the rows and columns of box (inclusive, already clipped), handing each pixel's
// coordinates as floats to visit.
template <typename Visit>
void walkPixels (const FloatBox& box, Visit&& visit)
{
    for (int y = (int) box.top; (float) y <= box.bottom; ++y)
        for (int x = (int) box.left; (float) x <= box.right; ++x)
            visit (x, y);
}
} // namespace

FloatBox SxTransform::walkBox (int width, int height, const FloatBox* area)
{
    updateCorners();
    FloatBox box = getBounds();
    if (! box.isEmpty())
        box = { box.left - 2.0f, box.top - 2.0f, box.right + 2.0f, box.bottom + 2.0f };
    box.clipTo ({ 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) });
    if (area != nullptr)
        box.clipTo (*area);
    return box;
}

// The antialias step of the inside-only operations multiplies the alpha by coverageAt, which is
// exactly 1 for every pixel that passed the inside test: it never changes a value, so those
// operations take the antialias flag without work.

namespace
{
// imageToUnit for the rows of drawImage. A true rectangle has frameK2 = frameK3 = 0, where the two
// divisions are by exactly 1 and are left out: the same values, faster.
template <bool rectangular>
inline void frameToUnit (const SxTransform& t, float& x, float& y) noexcept
{
    if (! rectangular)
    {
        t.imageToUnit (x, y);
        return;
    }
    const float dx = x - t.frameOrigin.x, dy = y - t.frameOrigin.y;
    const float vRaw = (t.frameUnitX * dy - t.frameUnitY * dx) * t.frameK4;
    x = t.frameK1 * vRaw + (t.frameUnitX * dx + t.frameUnitY * dy) * t.frameInverseLength;
    y = vRaw;
}

template <bool rectangular>
void drawImageRows (const SxTransform& t, SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                    const FloatBox& box, bool bilinear, float opacity)
{
    const float sw = (float) source.width, sh = (float) source.height;
    const bool sampled = bilinear && source.width > 0 && source.height > 0;
    walkPixels (box,
                [&] (int x, int y)
                {
                    float u = (float) x, v = (float) y;
                    frameToUnit<rectangular> (t, u, v);
                    if (! insideUnit (u, v))
                        return;
                    const float sx = u * sw, sy = v * sh;
                    juce::uint32 colour = sampled ? sxbilinear::sampleClamped (source, sx, sy)
                                                  : (bilinear ? 0u : source.getPixel ((int) sx, (int) sy));
                    if (opacity != 1.0f)
                        colour = withAlpha (colour, withOpacity (sxpixel::alphaOf (colour), opacity));
                    blendColourOver (destination.getLinePointer (y)[x], colour);
                });
}
} // namespace

void SxTransform::drawImage (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const FloatBox* area,
                             bool /*antialias*/, bool bilinear, float opacity)
{
    if (destination.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    if (frameK2 == 0.0f && frameK3 == 0.0f)
        drawImageRows<true> (*this, destination, source, box, bilinear, opacity);
    else
        drawImageRows<false> (*this, destination, source, box, bilinear, opacity);
}

void SxTransform::drawImageClipped (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, SxTransform clip,
                                    const FloatBox* area, bool /*antialias*/)
{
    if (destination.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    clip.updateCorners();
    const float sw = (float) source.width, sh = (float) source.height;
    walkPixels (box,
                [&] (int x, int y)
                {
                    float u = (float) x, v = (float) y;
                    imageToUnit (u, v);
                    if (! insideUnit (u, v))
                        return;
                    float cu = (float) x, cv = (float) y;
                    clip.imageToUnit (cu, cv);
                    if (! insideUnit (cu, cv))
                        return;
                    blendColourOver (destination.getLinePointer (y)[x],
                                     source.getPixel ((int) (cu * sw), (int) (cv * sh)));
                });
}

void SxTransform::drawAlphaImage (SxImageAlphaByte& destination, const SxImageAlphaByte& source, const FloatBox* area,
                                  bool /*antialias*/, bool bilinear, float opacity)
{
    if (destination.pixels == nullptr || source.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    walkPixels (box,
                [&] (int x, int y)
                {
                    float u = (float) x, v = (float) y;
                    imageToUnit (u, v);
                    if (! insideUnit (u, v))
                        return;
                    const int value = withOpacity (maskByteAt (source, u, v, bilinear), opacity);
                    juce::uint8& d = destination.getLinePointer (y)[x];
                    d = (juce::uint8) (d + (255 - d) * value / 255);
                });
}

void SxTransform::drawCoverage (SxImageAlphaByte& destination, const FloatBox* area, bool antialias)
{
    if (destination.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    walkPixels (box,
                [&] (int x, int y)
                {
                    const float cov = coverageAt ((float) x, (float) y, antialias);
                    if (cov == 0.0f)
                        return;
                    const int value = (juce::uint8) (int) (cov * 255.0f);
                    juce::uint8& d = destination.getLinePointer (y)[x];
                    d = (juce::uint8) (d + value * (255 - d) / 255);
                });
}

void SxTransform::drawColourThroughMask (SxImageRgbaBytes& destination, const SxImageAlphaByte& mask,
                                         juce::uint32 colour, const FloatBox* area, bool /*antialias*/, bool bilinear,
                                         float opacity)
{
    if (destination.pixels == nullptr || mask.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    const int colourAlpha = sxpixel::alphaOf (colour);
    walkPixels (box,
                [&] (int x, int y)
                {
                    float u = (float) x, v = (float) y;
                    imageToUnit (u, v);
                    if (! insideUnit (u, v))
                        return;
                    const int m = withOpacity (maskByteAt (mask, u, v, bilinear), opacity);
                    blendColourOver (destination.getLinePointer (y)[x],
                                     withAlpha (colour, sxpixel::round255 (colourAlpha * m)));
                });
}

void SxTransform::drawFrameMask (SxImageAlphaByte& destination, float amount, const FloatBox* area)
{
    if (destination.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    const float w = size.x, h = size.y;
    const float border = std::max (w, h) * 20.0f * 0.004f * amount;
    const bool framed = amount > 0.05f;
    walkPixels (box,
                [&] (int x, int y)
                {
                    const float coverage = coverageAt ((float) x, (float) y, true);
                    float u = (float) x, v = (float) y;
                    imageToUnit (u, v);
                    const float du = std::min (u, 1.0f - u) * w, dv = std::min (v, 1.0f - v) * h;
                    float value = 0.0f;
                    if (framed && (border > du || border > dv))
                        value = 255.0f;
                    else if (framed && ((du - border >= 0.0f && du - border < 1.0f) ||
                                        (dv - border >= 0.0f && dv - border < 1.0f)))
                        value = (float) (int) ((1.0f - std::min (du - border, dv - border)) * 255.0f);
                    destination.getLinePointer (y)[x] = (juce::uint8) (int) (value * coverage);
                });
}
