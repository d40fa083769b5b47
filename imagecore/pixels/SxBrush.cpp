/*
 * Renders a round brush tip into a one-byte-per-pixel image and resizes it on request.
 * getScaledDab builds the tip when there is none, hands it out directly if its size already fits,
 * and otherwise keeps one resampled copy. New values for diameter, softness, opacity or texture do
 * not reach an existing dab until buildDab runs again, and buildDab leaves the scaled copy alone.
 */
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>

namespace
{
// trunc(v) for a size, kept inside 1 .. 1 << 15 so that a wild diameter or scale cannot ask for an
// image beyond any sensible brush (or convert out of the int range).
int brushSide (float v) noexcept
{
    // The negated test also catches NaN, for which v < 1 would be false.
    if (! (v >= 1.0f))
        return 1;
    return (int) std::min (v, 32768.0f);
}
} // namespace

SxBrush::SxBrush (float d, float s, float o)
    : diameter (std::trunc (d))
    , softness (s)
    , opacity (o)
{
}

void SxBrush::buildDab()
{
    buildRoundDab (opacity, [] (float t) { return (3.0f - 2.0f * t) * t * t; });
}

void SxBrush::buildRoundDab (float strength, float (*rim) (float t))
{
    dab.reset();
    const int w = brushSide (diameter + 0.99f);
    int h = w;
    const bool textured = texture != nullptr && texture->width > 0 && texture->height > 0;
    // The 64-bit product keeps height * w from overflowing int. A 200 x 100 texture on a dab 40
    // wide gives 100 * 40 / 200 = 20 rows.
    if (textured)
        h = std::max ((int) std::min ((juce::int64) texture->height * w / texture->width, (juce::int64) 32768), 1);
    dab = std::make_unique<SxImageAlphaByte> (w, h);

    const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;
    const float outer = diameter * 0.5f;
    const float inner = outer - outer * softness;
    // Softness 0 makes inner equal outer and k infinite, but then no distance falls between the
    // two and k goes unused.
    const float k = 1.0f / (outer - inner);
    // Maps the last dab column onto the last texture column; 0.0001 replaces a zero divisor when
    // the dab is one pixel wide.
    const float sx = textured ? (float) (texture->width - 1) / (w > 1 ? (float) (w - 1) : 0.0001f) : 0.0f;
    const float sy = textured ? (float) (texture->height - 1) / (h > 1 ? (float) (h - 1) : 0.0001f) : 0.0f;
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* row = dab->getLinePointer (y);
        const float dy = (float) y - cy;
        for (int x = 0; x < w; ++x)
        {
            const float dx = (float) x - cx;
            const float d = std::sqrt (dx * dx + dy * dy);
            float v = 0.0f;
            if (d < inner)
                v = strength;
            else if (d < outer)
                v = rim ((outer - d) * k) * strength;
            if (textured)
            {
                const int tx = std::min ((int) ((float) x * sx), texture->width - 1);
                const int ty = std::min ((int) ((float) y * sy), texture->height - 1);
                row[x] = (juce::uint8) sxpixel::truncToByte ((float) texture->getLinePointer (ty)[tx] * v);
            }
            else
                row[x] = (juce::uint8) sxpixel::truncToByte (v * 255.0f);
        }
    }
}

SxImageAlphaByte* SxBrush::getScaledDab (float scale)
{
    if (dab == nullptr)
        buildDab();
    const int w = brushSide ((float) dab->width * scale);
    const int h = brushSide ((float) dab->height * scale);
    if (w == dab->width && h == dab->height)
        return dab.get();
    if (scaledDab != nullptr && scaledDab->width == w && scaledDab->height == h)
        return scaledDab.get();
    scaledDab.reset();
    auto copy = std::make_unique<SxImageAlphaByte> (w, h);
    // Corner pixels map to corner pixels, hence size minus one on both sides.
    FloatBox from (0.0f, 0.0f, (float) (dab->width - 1), (float) (dab->height - 1));
    FloatBox to (0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
    copy->resampleFrom (*dab, from, to, 1);
    scaledDab = std::move (copy);
    return scaledDab.get();
}

juce::uint8 SxBrush::sampleDab (float x, float y) const noexcept
{
    const SxImageAlphaByte* image = scaledDab != nullptr ? scaledDab.get() : dab.get();
    // The negated comparisons turn NaN away before the integer conversion.
    if (image == nullptr || ! (x >= 0.0f) || ! (y >= 0.0f) || x >= (float) image->width || y >= (float) image->height)
        return 0;
    return image->getLinePointer ((int) y)[(int) x];
}
