/*
 * Blurs, tints and blends whole images or areas, and copies single rows and columns in and out.
 * The blurs may write into the image they read, so they take a copy of the source where it would
 * be overwritten too early. The fractional blur is built on boxBlur, which works with whole radii:
 * small radii mix two neighbouring blurs, larger ones run two passes of half the size. The blends
 * walk the area that their images share.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/PixelSpan.h"
#include "imagecore/pixels/SxRowOps.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/BoxBlurKernel.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>

using namespace sxpixel;

//==============================================================================
void SxImageRgbaBytes::boxBlur (SxImageRgbaBytes& destination, float radius) const
{
    // Written as a negated test so that NaN also ends up here. Below 1 there is nothing to
    // average, and the pixels are just copied.
    if (! (radius >= 1.0f))
    {
        if (&destination != this)
            sxCopyCommonArea (*this, destination);
        return;
    }
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    // A window wider than the area averages the same pixels, in the same order, as one exactly as
    // wide, so very large radii are limited without changing a single result.
    const float limit = (float) std::max (w, h);
    // Rounds to the nearest whole radius, 2.5 giving 3. The limit is applied before the cast, so a
    // huge radius cannot overflow the int.
    const int r = (int) std::min (radius + 0.5f, limit);

    // The source pointer may refer to the image held here, so copy has to live until the blur has
    // returned.
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* source = sxReadableSource (destination, *this, copy);
    boxBlurRgbaRows (source->pixels, source->width, destination.pixels, destination.width, w, h, r);
}

void SxImageRgbaBytes::tintByLuminance (juce::uint32 colour, float amount, const FloatBox* area)
{
    const FloatBox box = [&]
    {
        FloatBox b = area != nullptr ? *area : getClipBox();
        b.clipTo (getClipBox());
        return b;
    }();
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    if (s.isEmpty())
        return;
    // Worked out once for the colour and amount, then used by all bands without being changed.
    const sxrows::LuminanceTint tint (colour, amount);
    const int columns = s.x1 - s.x0 + 1;
    sxparallel::forRowBands (s.y1 - s.y0 + 1, columns,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = s.y0 + firstRow; y < s.y0 + endRow; ++y)
                                     tint.apply (getLinePointer (y) + s.x0, columns);
                             });
}

void SxImageRgbaBytes::softLightColourThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                                                   juce::uint32 colour)
{
    const sxrows::SoftLightThroughMask softLight (colour);
    // The common size of all three images, counted from the top left corner, so the row pointers
    // are valid for w pixels.
    const int w = std::min ({ source.width, width, mask.width });
    const int h = std::min ({ source.height, height, mask.height });
    for (int y = 0; y < h; ++y)
        softLight.apply (source.getLinePointer (y), mask.getLinePointer (y), getLinePointer (y), w);
}

void SxImageRgbaBytes::overlayBlend (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const FloatBox* area)
{
    const FloatBox box = area != nullptr ? *area : base.getClipBox();
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    const bool sameSize = base.width == blend.width && base.height == blend.height;
    // The scale from base to blend positions, with a guard against dividing by zero when base has
    // no columns.
    const float sx = base.width > 0 ? (float) blend.width / (float) base.width : 0.0f;
    const float sy = base.height > 0 ? (float) blend.height / (float) base.height : 0.0f;
    if (s.isEmpty())
        return;
    if (sameSize && base.width == width && base.height == height)
    {
        // Every pixel of the span lies inside all three images: rows read directly.
        const int n = s.x1 - s.x0 + 1;
        for (int y = s.y0; y <= s.y1; ++y)
            sxrows::overlayOver (base.getLinePointer (y) + s.x0, blend.getLinePointer (y) + s.x0,
                                 getLinePointer (y) + s.x0, n);
        return;
    }
    // Pixels outside base or blend read as 0 (getPixel); blend is read at the scaled position. One
    // pixel at a time, so a blend that is this image is read as the earlier pixels left it.
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        // Scaled positions are truncated: with a blend half as high as the base, row 7 reads blend
        // row 3.
        const int by = sameSize ? y : (int) ((float) y * sy);
        for (int x = s.x0; x <= s.x1; ++x)
        {
            const juce::uint32 a = base.getPixel (x, y);
            const juce::uint32 b = blend.getPixel (sameSize ? x : (int) ((float) x * sx), by);
            sxrows::overlayOver (&a, &b, d + x, 1);
        }
    }
}

// The caller provides room for width words and a valid y, as neither is tested here. The same
// holds for setRow.
void SxImageRgbaBytes::getRow (juce::uint32* out, int y) const noexcept
{
    std::memcpy (out, getLinePointer (y), (size_t) width * sizeof (juce::uint32));
}

void SxImageRgbaBytes::setRow (const juce::uint32* in, int y) noexcept
{
    std::memcpy (getLinePointer (y), in, (size_t) width * sizeof (juce::uint32));
}

void SxImageRgbaBytes::getColumn (juce::uint32* out, int x) const noexcept
{
    for (int y = 0; y < height; ++y)
        out[y] = getPixel (x, y);
}

void SxImageRgbaBytes::setColumn (const juce::uint32* in, int x) noexcept
{
    if (x < 0 || x >= width)
        return;
    for (int y = 0; y < height; ++y)
        setPixel (in[y], x, y);
}

//==============================================================================
void blurWithFractionalRadius (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    // Zero, negative and NaN radii all leave the picture unblurred.
    if (! (radius > 0.0f))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }

    std::unique_ptr<SxImageRgbaBytes> copy;
    // Makes the copy when source and destination are the same image. It must be called before
    // destination is first written, since the passes below read the input again after that.
    auto input = [&]() -> const SxImageRgbaBytes&
    {
        if (&source == &destination && copy == nullptr)
            copy.reset (source.clone());
        return copy != nullptr ? *copy : source;
    };

    if (radius < 3.0f)
    {
        const float c = std::ceil (radius);
        // The share of the wider blur. Radius 2.25 gives c = 3 and f = 0.25, so a quarter of the
        // radius 3 blur is mixed into the radius 2 blur. Radius 0.4 mixes 40 percent of the radius
        // 1 blur into the plain picture.
        const float f = 1.0f - (c - radius);
        if (f == 1.0f)
        {
            source.boxBlur (destination, (float) (int) radius);
            return;
        }
        const SxImageRgbaBytes& in = input();
        // Cloned to get an image of the right size, as its pixels are overwritten by the blur
        // below.
        std::unique_ptr<SxImageRgbaBytes> wider (in.clone());
        if ((int) radius <= 0)
            sxCopyCommonArea (in, destination);
        else
            in.boxBlur (destination, (float) (int) radius);
        in.boxBlur (*wider, c);
        destination.mixWith (*wider, f, nullptr);
        return;
    }

    const SxImageRgbaBytes& in = input();
    // Two box passes weight near pixels more than far ones, which looks softer than one wide box.
    // Radius 10 runs radius 5 twice.
    in.boxBlur (destination, radius * 0.5f);
    std::unique_ptr<SxImageRgbaBytes> once (destination.clone());
    once->boxBlur (destination, radius * 0.5f);
}

// Each call uses up one draw of the shared generator, so an added call shifts the numbers that
// later callers get.
float randomFloat()
{
    return nextGlobalRandomFloat();
}
