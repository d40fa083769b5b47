/*
 * Paints images, alpha masks, plain coverage and a border mask into a destination through a placed
 * frame that may be skewed. The work runs backwards: each destination pixel in a clipped box is
 * mapped to unit coordinates of the frame, and these say whether it is painted and where the
 * source is read. Every drawing operation first returns on a destination without pixels, then
 * calls walkBox, which also refreshes the corners, so it has to run before the frame values are
 * read. Bilinear colour images are handed on as whole rows to drawBilinear; the rest is done here
 * pixel by pixel.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/geometry/SxTransform.h"
#include "tools/geometry/SxTransformRows.h"
#include <algorithm>

namespace
{
// The range is half open, so neighbouring frames sharing an edge do not both claim a pixel mapped
// exactly to 1. A NaN coordinate fails these comparisons and counts as outside, which keeps it
// away from the integer casts that follow.
bool insideUnit (float u, float v) noexcept
{
    return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
}

// Alpha sits in the low byte. It has to be 0 to 255 already, as higher bits would be ORed into the
// colour channels.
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
    // The cast cuts the fraction off: alpha 255 at opacity 0.5 gives 127.5 and so 127.
    return opacity != 1.0f ? (int) ((float) alpha * opacity) : alpha;
}

// Walks the rows and columns of box (inclusive, already clipped), handing each pixel's
// coordinates as floats to visit.
template <typename Visit>
void walkPixels (const FloatBox& box, Visit&& visit)
{
    // Truncating the first edge takes in the pixel it falls in: a box from 3.7 to 9.2 visits 3 to
    // 9. The visitor gets ints, which index the destination directly, and converts them to float
    // itself for the mapping.
    for (int y = (int) box.top; (float) y <= box.bottom; ++y)
        for (int x = (int) box.left; (float) x <= box.right; ++x)
            visit (x, y);
}
} // namespace

// Gives the inclusive range of pixels worth testing, not the exact shape; the callers still test
// each pixel. The margin of 2 is added before the clipping, so it cannot push the box beyond the
// destination. The last valid coordinate is the size less 1, as the walk includes its end: 99 for
// a width of 100.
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
// A copy of the frame values for the row code. It is taken after walkBox, so that it holds what
// updateCorners left behind.
sxtransformrows::FrameMapping frameMappingOf (const SxTransform& t) noexcept
{
    sxtransformrows::FrameMapping f;
    f.originX = t.frameOrigin.x;
    f.originY = t.frameOrigin.y;
    f.unitX = t.frameUnitX;
    f.unitY = t.frameUnitY;
    f.inverseLength = t.frameInverseLength;
    f.k1 = t.frameK1;
    f.k2 = t.frameK2;
    f.k3 = t.frameK3;
    f.k4 = t.frameK4;
    return f;
}

// Nearest samples: the per-pixel rule as it stands.
template <bool isRectangle>
void drawImageNearest (const sxtransformrows::FrameMapping& frame, SxImageRgbaBytes& destination,
                       const SxImageRgbaBytes& source, const FloatBox& box, float opacity)
{
    const float sw = (float) source.width, sh = (float) source.height;
    walkPixels (box,
                [&] (int x, int y)
                {
                    float u = (float) x, v = (float) y;
                    frame.toUnit<isRectangle> (u, v);
                    if (! insideUnit (u, v))
                        return;
                    // Truncation picks the source pixel: with a width of 4, u = 0.6 gives 2.4 and
                    // so column 2.
                    juce::uint32 colour = source.getPixel ((int) (u * sw), (int) (v * sh));
                    if (opacity != 1.0f)
                        colour = withAlpha (colour, withOpacity (sxpixel::alphaOf (colour), opacity));
                    blendColourOver (destination.getLinePointer (y)[x], colour);
                });
}
} // namespace

// Nearest sampling stays in this file, while bilinear sampling goes to the row code. The
// rectangular case is chosen once per call, outside the pixel loops, as a template argument.
void SxTransform::drawImage (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const FloatBox* area,
                             bool /*antialias*/, bool bilinear, float opacity)
{
    if (destination.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    const sxtransformrows::FrameMapping frame = frameMappingOf (*this);
    if (! bilinear)
    {
        if (frame.rectangular())
            drawImageNearest<true> (frame, destination, source, box, opacity);
        else
            drawImageNearest<false> (frame, destination, source, box, opacity);
        return;
    }
    // A bilinear sample of an empty source is transparent black, which changes nothing.
    if (source.width <= 0 || source.height <= 0)
        return;
    sxtransformrows::ImageRows rows;
    rows.frame = frame;
    rows.source = &source;
    rows.destination = &destination;
    rows.opacity = opacity;
    // The walk's rows and columns: from the truncated first edge while within the last.
    const int xBegin = (int) box.left, yBegin = (int) box.top;
    // Turns the inclusive float box into the half-open ranges drawBilinear takes, with the same
    // comparison as walkPixels: 3.7 to 9.2 becomes 3 and 10. When the last edge lies before the
    // truncated first one, end equals begin and nothing is drawn.
    int xEnd = xBegin, yEnd = yBegin;
    while ((float) xEnd <= box.right)
        ++xEnd;
    while ((float) yEnd <= box.bottom)
        ++yEnd;
    sxtransformrows::drawBilinear (rows, xBegin, xEnd, yBegin, yEnd);
}

// A pixel must lie inside both frames, but the source is read at the coordinates of clip, so the
// picture is laid out by clip and this transform only cuts it. The sampling is always nearest. As
// clip is passed by value, refreshing its corners leaves the caller's object alone.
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
                    // Raises the mask towards 255 and never lowers it: d = 100 with value 128 adds
                    // 155 * 128 / 255 = 77 and gives 177. A value of 0 keeps d and 255 fills it.
                    d = (juce::uint8) (d + (255 - d) * value / 255);
                });
}

// Here coverageAt chooses the pixels instead of the inside test, so the antialias flag does take
// effect. The coverage is cut to a byte, 0.5 giving 127, and then accumulates as in
// drawAlphaImage.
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
                    // The product of two alphas reaches 65025, so round255 has to bring it back to
                    // a byte before withAlpha ORs it in.
                    blendColourOver (destination.getLinePointer (y)[x],
                                     withAlpha (colour, sxpixel::round255 (colourAlpha * m)));
                });
}

// Overwrites the pixels of the box instead of blending, so those further in than the border, or
// without coverage, become 0. With amount at 0.05 or less the whole box is cleared.
void SxTransform::drawFrameMask (SxImageAlphaByte& destination, float amount, const FloatBox* area)
{
    if (destination.pixels == nullptr)
        return;
    const FloatBox box = walkBox (destination.width, destination.height, area);
    const float w = size.x, h = size.y;
    // The border grows with the longer side: a size of 200 by 100 with amount 0.5 gives 200 * 20 *
    // 0.004 * 0.5 = 8 pixels.
    const float border = std::max (w, h) * 20.0f * 0.004f * amount;
    const bool framed = amount > 0.05f;
    walkPixels (box,
                [&] (int x, int y)
                {
                    const float coverage = coverageAt ((float) x, (float) y, true);
                    float u = (float) x, v = (float) y;
                    imageToUnit (u, v);
                    // Distances to the nearest side in pixels of the frame: u = 0.02 at a width of
                    // 200 is 4. Outside the frame they are negative, so such pixels count as
                    // border and coverage alone fades them.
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
