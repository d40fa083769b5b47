/*
 * Lays a colour over a single pixel in integer steps, copies an image's alpha into a mask, and
 * repeats a texture over a mask. The tiling maps each destination pixel back to a texture position
 * through wrapInto, then either samples the full texture there or reads a copy shrunk beforehand.
 * The functions share no state and write only to the pixel or mask they are given.
 */
#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/FloatBox.h"
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// a - b * trunc(a / b): the remainder with the sign of a, moved into 0..b so that a negative
// origin cannot index before the texture.
double wrapInto (double a, double b) noexcept
{
    // fmod keeps the sign of a: for a = -3 and b = 10 it gives -3, which the next step moves to 7.
    double r = std::fmod (a, b);
    if (r < 0.0)
        r += b;
    // Adding b to a tiny negative remainder can round to b itself, one past the last valid
    // position.
    return r >= b ? 0.0 : r;
}
} // namespace

void blendColorOverPixel (juce::uint8* pixel, juce::uint32 color, float coverage) noexcept
{
    const float scaled = (float) (color & 0xffu) * coverage;
    // Below 1 the truncated b would be 0, and over a pixel of alpha 0 the sum a would be 0 too,
    // leaving nothing finite to divide by.
    if (! (scaled >= 1.0f))
        return; // also NaN
    if (scaled >= 255.0f)
    {
        for (int i = 0; i < 4; ++i)
            pixel[i] = (juce::uint8) (color >> (8 * i));
        return;
    }
    const int b = (int) scaled;
    int k = (255 - b) * (int) pixel[0];
    // Divides by 255 with rounding, using shifts only: b = 128 over alpha 255 gives 127 * 255 =
    // 32385, then k = 127.
    k = (k + ((k + 128) >> 8) + 128) >> 8;
    const int a = k + b;
    const float inverse = (float) (1.0 / (double) a);
    pixel[0] = (juce::uint8) a;
    for (int i = 1; i < 4; ++i)
    {
        const int c = (int) ((color >> (8 * i)) & 0xffu);
        // Weights both colours by their share of the new alpha: c = 200 with b = 128 over 100 with
        // k = 127 gives 38300 / 255, truncated to 150.
        pixel[i] = (juce::uint8) (int) ((float) (c * b + (int) pixel[i] * k) * inverse);
    }
}

void SxImageAlphaByte::copyAlphaFrom (const SxImageRgbaBytes& source)
{
    // The old buffer goes first and the fields are reset, so an empty source leaves an empty mask
    // and no dangling pointer.
    sxFreePixels (pixels);
    pixels = nullptr;
    width = height = 0;
    if (source.pixels == nullptr || source.width <= 0 || source.height <= 0)
        return;
    allocateZeroed (source.width, source.height);
    const size_t count = (size_t) source.width * (size_t) source.height;
    for (size_t i = 0; i < count; ++i)
        pixels[i] = (juce::uint8) (source.pixels[i] & 0xffu);
}

void fillTiledTexture (SxImageAlphaByte& destination, const SxImageAlphaByte& texture, float scale, const float* origin)
{
    if (destination.pixels == nullptr)
        return;
    if (texture.pixels == nullptr || texture.width <= 0 || texture.height <= 0 || ! (scale > 0.0f))
    {
        std::memset (destination.pixels, 0, (size_t) destination.width * (size_t) destination.height);
        return;
    }
    const double ox = origin[0], oy = origin[1];
    if (scale >= 0.5f)
    {
        for (int y = 0; y < destination.height; ++y)
        {
            juce::uint8* row = destination.getLinePointer (y);
            // Dividing by scale goes from destination to texture: at scale 2 and origin 0, row 3
            // reads texture row 1.5.
            const double v = wrapInto ((y + oy) / scale, texture.height);
            for (int x = 0; x < destination.width; ++x)
            {
                const double u = wrapInto ((x + ox) / scale, texture.width);
                juce::uint8 out = 0;
                texture.sample (out, (float) u, (float) v, 1);
                row[x] = out;
            }
        }
        return;
    }
    // A side never shrinks to nothing: 3 pixels at scale 0.25 truncate to 0 and are held at 1.
    const int smallWidth = juce::jmax (1, (int) ((float) texture.width * scale));
    const int smallHeight = juce::jmax (1, (int) ((float) texture.height * scale));
    auto small = std::make_unique<SxImageAlphaByte> (smallWidth, smallHeight);
    FloatBox sourceBox (0.0f, 0.0f, (float) (texture.width - 1), (float) (texture.height - 1));
    FloatBox smallBox (0.0f, 0.0f, (float) (smallWidth - 1), (float) (smallHeight - 1));
    small->resampleFrom (texture, sourceBox, smallBox, 1);
    for (int y = 0; y < destination.height; ++y)
    {
        juce::uint8* row = destination.getLinePointer (y);
        // The small copy already carries the scale, so one destination pixel advances one copy
        // pixel and only the wrap remains.
        const int sy = juce::jmin (smallHeight - 1, (int) wrapInto (y + oy, smallHeight));
        const juce::uint8* smallRow = small->getLinePointer (sy);
        for (int x = 0; x < destination.width; ++x)
            row[x] = smallRow[juce::jmin (smallWidth - 1, (int) wrapInto (x + ox, smallWidth))];
    }
}
