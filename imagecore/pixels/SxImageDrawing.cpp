/*
 * Composites colour images over one another, directly or through byte masks and opacities, and
 * draws lines, circles and rounded boxes into colour images and masks. Area operations first turn
 * their optional box into a PixelSpan with inclusive ends that lies inside the images they touch,
 * and the row loops then use raw line pointers without testing again. Some steps hand their rows
 * to threads in bands, the others run in order on the calling thread. Thin lines and circles share
 * two steppers that take the work for a pixel or step as a callable, while rounded boxes are
 * rendered by JUCE and copied back.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/PixelSpan.h"
#include "imagecore/pixels/SxRowOps.h"
#include "imagecore/pixels/SxParallelRows.h"
#include <vector>
#include <cmath>

using namespace sxpixel;

namespace
{
// Calls row (y) for every row of the span, the rows shared out over threads: for steps in which
// row y reads and writes row y alone.
template <typename Row>
void forEachRow (const PixelSpan& s, Row&& row)
{
    // The ends of a span are inclusive, so the row count below makes sense only once an empty span
    // has been ruled out.
    if (s.isEmpty())
        return;
    // Bands are half-open and count from 0, so s.y0 is added back to get image rows: for rows 5 to
    // 9 the count is 5, and a band (2, 5) covers rows 7, 8 and 9.
    sxparallel::forRowBands (s.y1 - s.y0 + 1, s.x1 - s.x0 + 1,
                             [&] (int first, int end)
                             {
                                 for (int y = s.y0 + first; y < s.y0 + end; ++y)
                                     row (y);
                             });
}
} // namespace

namespace
{
// Rule for compositing through an effective alpha e (double precision, rounded colour).
inline void overThroughAlpha (juce::uint32& d, juce::uint32 s, int e) noexcept
{
    // With e at least 1, outA below is at least 1 even over a fully transparent destination, so
    // the division by it is defined.
    if (e <= 0)
        return;
    const int dA = alphaOf (d);
    // An opaque destination (the usual photograph) stays opaque: outA is exactly 255.
    const double outA = dA == 255 ? 255.0 : (double) dA + (double) ((255 - dA) * e) / 255.0;
    // The resulting alpha covers the part of the destination that e leaves open. For dA = 100 and
    // e = 128 it is 100 + 155 * 128 / 255, about 177.8. The colours are worked out with that
    // fraction, and only the stored alpha drops it, giving 177.
    const double inv = dA == 255 ? 1.0 / 255.0 : 1.0 / outA;
    int c[3];
    // Source and destination colours are weighted by e and outA - e, then divided by outA. Over an
    // opaque destination with e = 51, source 200 and destination 100 give (10200 + 20400) / 255 =
    // 120. Byte 0 is the alpha and is handled apart, so k starts at 1.
    for (int k = 1; k <= 3; ++k)
        c[k - 1] =
            truncToByte (((double) (e * byteOf (s, k)) + (double) byteOf (d, k) * (outA - (double) e)) * inv + 0.5);
    d = makeWord ((int) outA, c[0], c[1], c[2]);
}

// Rows and columns an unclipped area covers, kept inside every image the operation touches.
inline PixelSpan spanInside (const FloatBox* area, int width, int height, int limitW, int limitH) noexcept
{
    // Box ends are inclusive, hence the - 1: an image 10 wide has columns 0 to 9.
    const FloatBox box = area != nullptr ? *area : FloatBox (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    return PixelSpan::ofBox (box, std::min (width, limitW), std::min (height, limitH));
}

// A copy of the area (null = the bounds image's whole box) clipped to bounds.
inline FloatBox clippedCopy (const FloatBox* area, int boundsW, int boundsH) noexcept
{
    // The bounds may belong to a different image than the sizes later given to PixelSpan::ofBox. A
    // caller that clips to the source here and limits the span to the destination there stays
    // inside both.
    const FloatBox bounds (0.0f, 0.0f, (float) (boundsW - 1), (float) (boundsH - 1));
    FloatBox box = area != nullptr ? *area : bounds;
    // clipTo changes the box it is called on, so it works on the copy and the caller's area stays
    // as it was.
    box.clipTo (bounds);
    return box;
}

// Alpha sits in the low byte of a word. The value must already be 0 to 255, because higher bits
// would run into the colour byte above it.
inline juce::uint32 withAlpha (juce::uint32 colour, int alpha) noexcept
{
    return (colour & 0xffffff00u) | (juce::uint32) alpha;
}

// Tested on the float and not on the truncated value, since -0.5 truncates to 0 and would pass as
// inside. NaN fails both comparisons and counts as outside.
inline bool floatInside (float v, int size) noexcept
{
    return v >= 0.0f && v < (float) size;
}

// Ends of a line truncated to integers; coordinates far outside any image are limited first so
// the conversion is defined (they still lie outside every image).
inline int truncCoordinate (float v) noexcept
{
    // Only NaN differs from itself. It becomes a large negative coordinate, which no image
    // contains.
    if (! (v == v))
        return -0x40000000;
    // The limit of 1e9 fits an int, and the cast drops the fraction towards zero, so 3.9 gives 3
    // and -0.7 gives 0.
    return (int) juce::jlimit (-1.0e9f, 1.0e9f, v);
}

// The one-pixel line: calls plot (x, y) for every pixel inside width x height.
template <typename Plot>
void drawLinePixels (float x0, float y0, float x1, float y1, int width, int height, Plot&& plot)
{
    // Both ends become whole pixels before any stepping, so a line depends on the truncated ends
    // and not on the fractions.
    const int X0 = truncCoordinate (x0), Y0 = truncCoordinate (y0);
    const int X1 = truncCoordinate (x1), Y1 = truncCoordinate (y1);
    // A line within one pixel is plotted here on its own. It must not reach the loops below, where
    // dx and dy would both be 0 and the slope would divide by zero.
    if (X0 == X1 && Y0 == Y1)
    {
        if (floatInside (x0, width) && floatInside (y0, height))
            plot (X0, Y0);
        return;
    }
    // The products below multiply a pixel distance by these differences, which can reach about two
    // thousand million, so they need 64 bits.
    const juce::int64 dx = (juce::int64) X1 - X0, dy = (juce::int64) Y1 - Y0;
    // The loops run over the part of the line's box inside the image, so an end far outside costs
    // no extra steps. Positions are still computed from the unclipped ends, which keeps the
    // visible part on the same pixels.
    const int cx0 = std::max (std::min (X0, X1), 0), cx1 = std::min (std::max (X0, X1), width - 1);
    const int cy0 = std::max (std::min (Y0, Y1), 0), cy1 = std::min (std::max (Y0, Y1), height - 1);
    // The longer direction is walked so that the line has no gaps: one pixel for each row of a
    // steep line, one for each column otherwise. The divisor is the longer difference and so is
    // never 0.
    if (std::abs (dx) < std::abs (dy))
    {
        for (int y = cy0; y <= cy1; ++y)
        {
            const juce::int64 x = X0 + ((juce::int64) y - Y0) * dx / dy;
            if (x >= cx0 && x <= cx1)
                plot ((int) x, y);
        }
    }
    else
    {
        for (int x = cx0; x <= cx1; ++x)
        {
            // The division truncates towards zero as seen from the first end, so direction
            // matters. From (0, 0) to (4, 2) the rows for x = 0 to 4 are 0, 0, 1, 1, 2, but drawn
            // from (4, 2) back to (0, 0) they are 0, 1, 1, 2, 2.
            const juce::int64 y = Y0 + ((juce::int64) x - X0) * dy / dx;
            if (y >= cy0 && y <= cy1)
                plot (x, (int) y);
        }
    }
}

// The midpoint circle stepping shared by the outline and the filled disc.
template <typename Step>
void circleSteps (float r, Step&& step)
{
    // Walks one eighth of the circle, i rising and yy falling until they meet, and the callers
    // mirror each step. The sign of f tells when yy has to shrink, and g is the running amount by
    // which that changes f. A radius below 1 makes no steps at all.
    int i = 0;
    int yy = (int) r;
    int f = (int) (1.0f - r);
    int g = (int) (-2.0f * r);
    while (i < yy)
    {
        // yy shrinks before the call but i grows after it, so callers must use i + 1 with yy.
        // Radius 3 calls step (0, 3) and step (1, 2), meaning the offsets (1, 3) and (2, 2).
        const bool stepDown = f >= 0;
        if (stepDown)
            --yy;
        step (i, yy);
        if (stepDown)
        {
            // f takes g + 2, the value g receives on the next line. With a whole radius this keeps
            // g at -2 * yy.
            f = f + g + 2;
            g = g + 2;
        }
        f = f + 2 * i + 3;
        ++i;
    }
}

// Each source pixel over the image's pixel with the effective alpha weight(mask byte) * source
// alpha / 255, over the area kept inside all three images.
template <typename Weight>
void overThroughMaskWeights (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                             const FloatBox* area, Weight weight)
{
    // The image gives the default area, and the smaller of source and mask limits it, so the three
    // line pointers below are valid for the whole span.
    const PixelSpan s = spanInside (area, image.width, image.height, std::min (source.width, mask.width),
                                    std::min (source.height, mask.height));
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = image.getLinePointer (y);
        const juce::uint32* src = source.getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        // The effective alpha is an integer division that rounds down: mask weight 128 with source
        // alpha 200 gives 25600 / 255 = 100. A product below 255 gives 0 and leaves the pixel
        // untouched.
        for (int x = s.x0; x <= s.x1; ++x)
            overThroughAlpha (d[x], src[x], weight ((int) m[x]) * alphaOf (src[x]) / 255);
    }
}

// Bytes 1, 2 and 3 of a word are red, green and blue and byte 0 is alpha, while juce::Colour takes
// alpha last.
juce::Colour toFrameworkColour (juce::uint32 word)
{
    return juce::Colour ((juce::uint8) byteOf (word, 1), (juce::uint8) byteOf (word, 2), (juce::uint8) byteOf (word, 3),
                         (juce::uint8) byteOf (word, 0));
}

// The fill goes first and the outline over it, so the outline stays whole where the two overlap.
// Both shapes depend on t, the line thickness.
void drawRoundedInto (juce::Image& image, const FloatBox& box, juce::Colour fill, juce::Colour outline,
                      float cornerSize, float t)
{
    juce::Graphics g (image);
    g.setOpacity (1.0f);
    // Box ends are inclusive, so a box from 2 to 5 is 4 pixels wide. The size is cut to a whole
    // number, while the position keeps its fraction.
    const float w = (float) (int) (box.right - box.left + 1.0f);
    const float h = (float) (int) (box.bottom - box.top + 1.0f);
    if (cornerSize > 0.0f)
    {
        // JUCE centres the stroke of a rounded rectangle on its path, so the path is moved in by
        // half the thickness. A box from 0 to 9 with t = 2 gives a path from 1 to 9, and the
        // stroke then covers 0 to 10, the exact width of the box.
        const juce::Rectangle<float> r (box.left + t / 2.0f, box.top + t / 2.0f, w - t, h - t);
        g.setColour (fill);
        g.fillRoundedRectangle (r, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (r, cornerSize, t);
    }
    else
    {
        // No inset here, because drawRect puts its lines inside the rectangle it is given.
        const juce::Rectangle<float> r (box.left, box.top, w, h);
        g.setColour (fill);
        g.fillRect (r);
        g.setColour (outline);
        g.drawRect (r, t);
    }
}
} // namespace

//==============================================================================
void SxImageRgbaBytes::compositeOver (const SxImageRgbaBytes& source, const FloatBox* area)
{
    // Pixels pair up by position from the top left corner, with no offset or scaling, so the
    // smaller of the two images limits the span.
    const PixelSpan s = spanInside (area, width, height, source.width, source.height);
    forEachRow (
        s, [&] (int y)
        { sxrows::blendColoursOver (getLinePointer (y) + s.x0, source.getLinePointer (y) + s.x0, s.x1 - s.x0 + 1); });
}

void SxImageRgbaBytes::compositeOverWithOpacity (const SxImageRgbaBytes& source, float opacity, const FloatBox* area)
{
    // The opacity becomes a byte once, before the loops, so all pixels share the same weight and
    // opacities closer together than one 255th may look the same.
    const juce::uint8 o = (juce::uint8) truncToByte (opacity * 255.0f);
    const PixelSpan s = spanInside (area, width, height, source.width, source.height);
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        const juce::uint32* src = source.getLinePointer (y);
        for (int x = s.x0; x <= s.x1; ++x)
            blendPixelOver (d[x], src[x], o);
    }
}

void SxImageRgbaBytes::compositeOverThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                                                 const FloatBox* area)
{
    // A mask byte of 255 lets the source through at its own alpha, and 0 leaves the destination as
    // it is.
    overThroughMaskWeights (*this, source, mask, area, [] (int m) { return m; });
}

void SxImageRgbaBytes::compositeOverThroughInverseMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                                                        const FloatBox* area)
{
    // The weight is turned round, so the source shows where the mask is 0 and the destination
    // stays where it is 255.
    overThroughMaskWeights (*this, source, mask, area, [] (int m) { return 255 - m; });
}

void SxImageRgbaBytes::compositeOverThroughMaskWithOpacity (const SxImageRgbaBytes& source,
                                                            const SxImageAlphaByte& mask, float opacity,
                                                            const FloatBox* area)
{
    // The box is clipped to the source here and the span to this image and the mask on the next
    // line, so together they keep the reads and writes inside all three.
    const FloatBox box = clippedCopy (area, source.width, source.height);
    const PixelSpan s = PixelSpan::ofBox (box, std::min (width, mask.width), std::min (height, mask.height));
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        const juce::uint32* src = source.getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        for (int x = s.x0; x <= s.x1; ++x)
        {
            // Mask, opacity and source alpha are multiplied as floats and truncated once at the
            // end. Mask 200, opacity 0.5 and alpha 255 give 100.
            const float e = (float) m[x] * opacity * (float) alphaOf (src[x]) / 255.0f;
            // Results below 1 would truncate to an alpha of 0, so they are skipped, as is a NaN
            // opacity. The upper limit matters for opacities above 1, which could push the alpha
            // past 255.
            if (e >= 1.0f)
                overThroughAlpha (d[x], src[x], (int) std::min (e, 255.0f));
        }
    }
}

void SxImageRgbaBytes::fillColourThroughMask (juce::uint32 colour, const SxImageAlphaByte& mask, const FloatBox* area)
{
    const PixelSpan s = spanInside (area, width, height, mask.width, mask.height);
    if (s.isEmpty())
        return;
    // Built once from the colour and shared by all bands, which only call apply on it.
    const sxrows::ColourThroughMask fill (colour);
    const int columns = s.x1 - s.x0 + 1;
    sxparallel::forRowBands (s.y1 - s.y0 + 1, columns,
                             [&] (int firstRow, int endRow)
                             {
                                 // Each band has its own one-row buffer, reused from row to row,
                                 // so threads do not share it.
                                 std::vector<juce::uint32> colours ((size_t) columns);
                                 for (int y = s.y0 + firstRow; y < s.y0 + endRow; ++y)
                                     fill.apply (mask.getLinePointer (y) + s.x0, getLinePointer (y) + s.x0,
                                                 colours.data(), columns);
                             });
}

// The area is in mask coordinates: mask pixel (x, y) lands on image pixel (x + offsetX, y +
// offsetY). The span keeps the reads inside the mask, and the tests in the loops keep the writes
// inside the image.
void SxImageRgbaBytes::fillColourThroughMaskAt (juce::uint32 colour, const SxImageAlphaByte& mask, int offsetX,
                                                int offsetY, const FloatBox* area)
{
    const float a = (float) alphaOf (colour) / 255.0f;
    const FloatBox box = area != nullptr ? *area : getClipBox();
    const PixelSpan m = PixelSpan::ofBox (box, mask.width, mask.height);
    for (int y = m.y0; y <= m.y1; ++y)
    {
        // Added in 64 bits, so a very large offset cannot overflow and wrap back into the image.
        const juce::int64 dy = (juce::int64) y + offsetY;
        if (dy < 0 || dy >= height)
            continue;
        const juce::uint8* mr = mask.getLinePointer (y);
        juce::uint32* d = getLinePointer ((int) dy);
        for (int x = m.x0; x <= m.x1; ++x)
        {
            // The blend alpha is the colour's alpha scaled by the mask byte and truncated: alpha
            // 128 with mask 200 gives 100.
            const juce::int64 dx = (juce::int64) x + offsetX;
            if (dx >= 0 && dx < width)
                blendColourOver (d[dx], withAlpha (colour, (int) (a * (float) mr[x])));
        }
    }
}

void SxImageRgbaBytes::fillColourThroughInverseMask (juce::uint32 colour, const SxImageAlphaByte& mask)
{
    const float a = (float) alphaOf (colour) / 255.0f;
    const PixelSpan s = spanInside (nullptr, width, height, mask.width, mask.height);
    // An opaque colour gets the alpha 255 - m, so a mask byte of 55 blends it at 200 and a mask
    // byte of 255 gives it an alpha of 0.
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        for (int x = s.x0; x <= s.x1; ++x)
            blendColourOver (d[x], withAlpha (colour, (int) (a * (float) (255 - (int) m[x]))));
    }
}

void SxImageRgbaBytes::flattenOntoColour (juce::uint32 colour)
{
    // Each pixel on its own: the rows are shared out (a saved picture passes through here whole).
    sxparallel::forRowBands (height, width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow; ++y)
                                     sxrows::flattenOntoColour (getLinePointer (y), width, colour);
                             });
}

void multiplyAlphaByMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask)
{
    // Counted as size_t, since width * height of a large image could overflow an int.
    const size_t n =
        std::min ((size_t) image.width * (size_t) image.height, (size_t) mask.width * (size_t) mask.height);
    if (n == 0)
        return;
    // Pixel i goes with mask byte i whatever the two widths, so the run is cut into runs of a row.
    const size_t run = (size_t) std::max (1, image.width);
    // The row count is rounded up so that a part row at the end is included: n = 250 with rows of
    // 100 gives 3.
    sxparallel::forRowBands ((int) ((n + run - 1) / run), (juce::int64) run,
                             [&] (int first, int end)
                             {
                                 // The last band may end past n, so its end is cut back: with n =
                                 // 250, the third run stops at 250 and not at 300.
                                 for (size_t i = (size_t) first * run; i < std::min (n, (size_t) end * run); ++i)
                                 {
                                     juce::uint32& p = image.pixels[i];
                                     // A mask byte of 255 gives exactly 1 and keeps the alpha.
                                     // Lower bytes scale it down with truncation, so mask 128 on
                                     // alpha 200 gives 100.
                                     const int a = (int) ((float) mask.pixels[i] / 255.0f * (float) alphaOf (p));
                                     p = withAlpha (p, a);
                                 }
                             });
}

void SxImageRgbaBytes::multiplyAlphaByImageAlpha (const SxImageRgbaBytes& source, const FloatBox* area)
{
    // Clipped to this image first and limited by the source after, so row y exists in both when a
    // thread reads it.
    const FloatBox box = clippedCopy (area, width, height);
    const PixelSpan s = PixelSpan::ofBox (box, std::min (width, source.width), std::min (height, source.height));
    forEachRow (s,
                [&] (int y) {
                    sxrows::multiplyAlphaByAlpha (getLinePointer (y) + s.x0, source.getLinePointer (y) + s.x0,
                                                  s.x1 - s.x0 + 1);
                });
}

void SxImageRgbaBytes::mixWith (const SxImageRgbaBytes& source, float amount, const FloatBox* area)
{
    // Clipping to the source matters because the span below knows only the size of this image, and
    // a smaller source would be read past its end.
    const FloatBox box = clippedCopy (area, source.width, source.height);
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    forEachRow (s,
                [&] (int y)
                {
                    juce::uint32* d = getLinePointer (y);
                    const juce::uint32* src = source.getLinePointer (y);
                    for (int x = s.x0; x <= s.x1; ++x)
                        lerpColour (d[x], src[x], amount);
                });
}

void SxImageRgbaBytes::mixWithThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float amount)
{
    const PixelSpan s =
        spanInside (nullptr, width, height, std::min (source.width, mask.width), std::min (source.height, mask.height));
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        const juce::uint32* src = source.getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        // Mask and amount multiply into one share per pixel: mask 51 with amount 0.5 mixes in a
        // tenth of the source.
        for (int x = s.x0; x <= s.x1; ++x)
            lerpColour (d[x], src[x], (float) m[x] / 255.0f * amount);
    }
}

void SxImageRgbaBytes::mixWithColour (juce::uint32 colour, float amount)
{
    // Rows lie one after another without padding, so the whole image can be walked as a single
    // run.
    const size_t n = (size_t) width * (size_t) height;
    for (size_t i = 0; i < n; ++i)
        lerpColour (pixels[i], colour, amount);
}

void SxImageRgbaBytes::fadeAlpha (float amount, const FloatBox* area)
{
    // An amount of 0 keeps the alpha and 1 takes it away.
    const float keep = 1.0f - amount;
    const PixelSpan s = spanInside (area, width, height, width, height);
    for (int y = s.y0; y <= s.y1; ++y)
        sxrows::fadeAlpha (getLinePointer (y) + s.x0, s.x1 - s.x0 + 1, keep);
}

void SxImageRgbaBytes::raiseAlpha (float amount)
{
    // Moves each alpha towards 255 by the share amount and leaves the colour bytes alone. With
    // amount 0.5, alpha 101 becomes 50.5 + 127.5 = 178, and 255 stays 255.
    const float keep = 1.0f - amount;
    const float add = amount * 255.0f;
    const size_t n = (size_t) width * (size_t) height;
    for (size_t i = 0; i < n; ++i)
        pixels[i] = withAlpha (pixels[i], truncToByte ((float) alphaOf (pixels[i]) * keep + add));
}

//==============================================================================
void SxImageRgbaBytes::fillRect (FloatBox& box, juce::uint32 colour)
{
    // This clips the caller's own box, so the caller finds it reduced to the image after the call.
    box.clipTo (getClipBox());
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    // std::fill stops before its end pointer and x1 is inclusive, hence the + 1. Pixels are
    // replaced, alpha included, and not blended.
    for (int y = s.y0; y <= s.y1; ++y)
        std::fill (getLinePointer (y) + s.x0, getLinePointer (y) + s.x1 + 1, colour);
}

void SxImageRgbaBytes::drawLine (float fromX, float fromY, float toX, float toY, juce::uint32 colour)
{
    drawLinePixels (fromX, fromY, toX, toY, width, height, [&] (int x, int y) { setPixel (colour, x, y); });
}

void SxImageRgbaBytes::drawLine (const SxPoint& from, const SxPoint& to, juce::uint32 colour)
{
    drawLine (from.x, from.y, to.x, to.y, colour);
}

void SxImageRgbaBytes::drawCircle (float cx, float cy, float radius, juce::uint32 colour)
{
    auto plot = [&] (float x, float y)
    {
        const int ix = truncCoordinate (x), iy = truncCoordinate (y);
        if (ix >= 0 && ix < width && iy >= 0 && iy < height)
            setPixel (colour, ix, iy);
    };
    // The four points on the axes are plotted apart, because circleSteps starts at offset 1. For a
    // radius below 1 they are the whole circle.
    plot (cx, cy + radius);
    plot (cx, cy - radius);
    plot (cx + radius, cy);
    plot (cx - radius, cy);
    circleSteps (radius,
                 [&] (int i, int yy)
                 {
                     // Each step gives one offset pair, which is mirrored over both axes and with
                     // a and b swapped to make eight points.
                     const float a = (float) (i + 1), b = (float) yy;
                     plot (cx + a, cy + b);
                     plot (cx - a, cy + b);
                     plot (cx + a, cy - b);
                     plot (cx - a, cy - b);
                     plot (cx + b, cy + a);
                     plot (cx - b, cy + a);
                     plot (cx + b, cy - a);
                     plot (cx - b, cy - a);
                 });
}

void SxImageRgbaBytes::fillCircle (float cx, float cy, float radius, juce::uint32 colour)
{
    // The centre column and centre row come first, as the steps below begin one pixel away from
    // the centre.
    drawLine (cx, cy - radius, cx, cy + radius, colour);
    drawLine (cx - radius, cy, cx + radius, cy, colour);
    circleSteps (radius,
                 [&] (int i, int yy)
                 {
                     // The mirrored points are joined by horizontal lines, so the disc fills row
                     // by row. With radius 3, steps (1, 3) and (2, 2) fill half widths 3, 2 and 1
                     // at distances 1, 2 and 3 from the centre row. Some rows are drawn twice.
                     const float a = (float) (i + 1), b = (float) yy;
                     drawLine (cx - a, cy + b, cx + a, cy + b, colour);
                     drawLine (cx - a, cy - b, cx + a, cy - b, colour);
                     drawLine (cx - b, cy + a, cx + b, cy + a, colour);
                     drawLine (cx - b, cy - a, cx + b, cy - a, colour);
                 });
}

void SxImageRgbaBytes::drawRoundedRectangle (FloatBox& box, juce::uint32 fillColour, juce::uint32 outlineColour,
                                             float cornerSize, float lineThickness)
{
    if (width <= 0 || height <= 0)
        return;
    // The whole image goes to a JUCE image and back, so the cost follows the image size and not
    // the box size. The box itself is only read.
    juce::Image image = toJuceImage();
    drawRoundedInto (image, box, toFrameworkColour (fillColour), toFrameworkColour (outlineColour), cornerSize,
                     lineThickness);
    for (int y = 0; y < height; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            d[x] = makeWord (c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue());
        }
    }
}

//==============================================================================
void SxImageAlphaByte::fade (float amount, const FloatBox* area)
{
    // The share of each mask byte that stays: amount 0.25 turns 200 into 150.
    const float keep = 1.0f - amount;
    const FloatBox box = clippedCopy (area, width, height);
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    forEachRow (s,
                [&] (int y)
                {
                    juce::uint8* d = getLinePointer (y);
                    for (int x = s.x0; x <= s.x1; ++x)
                        d[x] = (juce::uint8) truncToByte ((float) d[x] * keep);
                });
}

void SxImageAlphaByte::invert (const FloatBox* area)
{
    const FloatBox box = clippedCopy (area, width, height);
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    forEachRow (s,
                [&] (int y)
                {
                    juce::uint8* d = getLinePointer (y);
                    // Applying this twice over the same area restores the mask.
                    for (int x = s.x0; x <= s.x1; ++x)
                        d[x] = (juce::uint8) (255 - d[x]);
                });
}

void SxImageAlphaByte::fillRect (const FloatBox& box, juce::uint8 value)
{
    // Unlike the colour version, the caller's box is not changed, and the span alone limits the
    // fill to the mask.
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    for (int y = s.y0; y <= s.y1; ++y)
        std::fill (getLinePointer (y) + s.x0, getLinePointer (y) + s.x1 + 1, value);
}

void SxImageAlphaByte::drawLine (const SxPoint& from, const SxPoint& to, juce::uint8 value)
{
    // Writes without a bounds test, relying on drawLinePixels to plot inside the given width and
    // height.
    drawLinePixels (from.x, from.y, to.x, to.y, width, height,
                    [&] (int x, int y) { pixels[(size_t) y * (size_t) width + (size_t) x] = value; });
}

// Walks the thin line with an error term, and at each step sets further pixels to the side until
// they are half the line width away. A width of exactly 1 takes the plain line instead.
void SxImageAlphaByte::drawSmoothLine (const SxPoint& from, const SxPoint& to, juce::uint8 value, float lineWidth)
{
    if (lineWidth == 1.0f)
    {
        drawLine (from, to, value);
        return;
    }
    int x0 = truncCoordinate (from.x), y0 = truncCoordinate (from.y);
    const int x1 = truncCoordinate (to.x), y1 = truncCoordinate (to.y);
    const juce::int64 dx = std::abs ((juce::int64) x1 - x0), dy = std::abs ((juce::int64) y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    juce::int64 err = dx - dy;
    // The length of the line turns error terms into distances in pixels. It is set to 1 for a
    // single point to avoid dividing by zero. With the limited coordinates the sum of squares
    // still fits 64 bits.
    const float ed = dx + dy == 0 ? 1.0f : std::sqrt ((float) (dx * dx + dy * dy));
    const float wd = (lineWidth + 1.0f) / 2.0f;
    const float reach = ed * wd;

    auto candidate = [&] (juce::int64 x, juce::int64 y, juce::int64 v)
    {
        // The shade is 0 up to a distance of wd - 1 and reaches 255 at wd. For width 3, wd is 2,
        // so a pixel 1 away has shade 0 and one 2 away has 255. It only decides whether the pixel
        // is set, and value is stored in full without blending.
        const float shade = std::max (0.0f, 255.0f * ((float) std::abs (v) / ed - wd + 1.0f));
        if ((int) std::min (shade, 1.0e9f) != 255 && x >= 0 && x < width && y >= 0 && y < height)
            pixels[(size_t) y * (size_t) width + (size_t) x] = value;
    };

    // A line of n pixels takes at most about n steps; the bound only guards against a runaway loop.
    for (juce::int64 guard = 4 * (dx + dy) + 16; guard > 0; --guard)
    {
        candidate (x0, y0, err - dx + dy);
        juce::int64 e2 = err;
        // Both branches below work from the position and error at the start of the step. The first
        // one moves x0, so the old column is kept for the second.
        const int x2 = x0;
        if (2 * e2 >= -dx)
        {
            int y2 = y0;
            // Each further row adds dx to the error, which on a shallow line is nearly one pixel
            // of distance. On a line that is not shallow, the walk also stops at the row of the
            // far end.
            for (e2 += dy; (float) e2 < reach && (y1 != y2 || dx > dy); e2 += dx)
            {
                y2 += sy;
                candidate (x0, y2, e2);
            }
            if (x0 == x1)
                break;
            // The loop above has used up e2, so it is set back to the error before err changes,
            // because the test of the second branch needs the old value.
            e2 = err;
            err -= dy;
            x0 += sx;
        }
        if (2 * e2 <= dy)
        {
            int xx = x2;
            for (e2 = dx - e2; (float) e2 < reach && (x1 != xx || dx < dy); e2 += dy)
            {
                xx += sx;
                candidate (xx, y0, e2);
            }
            if (y0 == y1)
                break;
            err += dx;
            y0 += sy;
        }
    }
}

void SxImageAlphaByte::drawRoundedRectangle (FloatBox& box, juce::uint8 fillValue, juce::uint8 outlineValue,
                                             float cornerSize, float lineThickness)
{
    if (width <= 0 || height <= 0)
        return;
    juce::Image image = toJuceImage();
    // Fill and outline are opaque greys with equal red, green and blue, so reading back the red
    // channel gives the mask byte.
    drawRoundedInto (image, box, juce::Colour (fillValue, fillValue, fillValue),
                     juce::Colour (outlineValue, outlineValue, outlineValue), cornerSize, lineThickness);
    for (int y = 0; y < height; ++y)
    {
        juce::uint8* d = getLinePointer (y);
        for (int x = 0; x < width; ++x)
            d[x] = image.getPixelAt (x, y).getRed();
    }
}
