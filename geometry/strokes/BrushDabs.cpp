/*
 * Stamps brush dabs along stroke points into colour images, byte masks and float planes, and
 * shapes alpha or masks with a tiled texture. The painters share one path: take the dab from the
 * brush, place it with placeDab, which clips it to the target, then combine each covered pixel's
 * dab byte with the mask byte and blend the result. Colour stamping and cloning accept a mask of
 * another width, while the other painters read the mask pixel for pixel. renderStrokesToMask
 * drives two of the painters over whole strokes and keeps its last brush in a per-thread cache.
 */
#include "geometry/strokes/BrushDabs.h"
#include "fxlib/FxTone.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace sxdab
{
namespace
{
// trunc(v) toward zero for a coordinate; NaN and values beyond any image land far outside it,
// never in an undefined conversion.
int truncCoordinate (float v) noexcept
{
    // The test is negated so that NaN, which fails every comparison, is caught here too.
    if (! (v > -1.0e9f))
        return -1000000000;
    if (v > 1.0e9f)
        return 1000000000;
    return (int) v;
}
} // namespace

Placement placeDab (const SxPoint& point, int w, int h, int width, int height) noexcept
{
    // left and top stay unclipped, because they tell which dab byte belongs to a pixel; x0 to y1
    // are the clipped, inclusive bounds. A dab 5 wide at x = 10 covers columns 7 to 11. At x = 1
    // it has left = -1 and covers 0 to 3, skipping its first column. A dab wholly outside ends
    // with x1 below x0 or y1 below y0, so loops over it do nothing.
    Placement p;
    p.left = truncCoordinate (point.x - (float) w * 0.5f);
    p.top = truncCoordinate (point.y - (float) h * 0.5f);
    p.x0 = std::max (p.left, 0);
    p.y0 = std::max (p.top, 0);
    // The sum is taken in 64 bits so that a far-off left plus the dab width cannot overflow before
    // the limit applies.
    p.x1 = (int) std::min ((juce::int64) p.left + w - 1, (juce::int64) width - 1);
    p.y1 = (int) std::min ((juce::int64) p.top + h - 1, (juce::int64) height - 1);
    return p;
}

Placement placeRendererDab (const SxPoint& point, int w, int h, int width, int height) noexcept
{
    Placement p = placeDab (point, w, h, width, height);
    // The far edges can only move inwards here, so the clipping done by placeDab still holds.
    p.x1 = std::min (p.x1, truncCoordinate (point.x + (float) w * 0.5f));
    p.y1 = std::min (p.y1, truncCoordinate (point.y + (float) h * 0.5f));
    return p;
}
} // namespace sxdab

namespace
{
using sxdab::Placement;

// Bytes of a dab row blended in one run of the unmasked mask painter.
constexpr int dabRunLength = 256;

// The coverage of dab byte d under mask byte m: round(d * m / 255).
inline int dabCoverage (int d, int m) noexcept
{
    return sxpixel::round255 (d * m);
}

// The byte of a directly read mask at (c, r), 255 without a mask and 0 beyond a smaller one.
inline int directMaskAt (const SxImageAlphaByte* mask, int c, int r) noexcept
{
    if (mask == nullptr)
        return 255;
    return (c < mask->width && r < mask->height) ? mask->getLinePointer (r)[c] : 0;
}

// The mask byte a colour stamper reads at target pixel (c, r): directly when the mask has the
// target's width, else bilinearly at (c, r) scaled by mask width / target width.
struct ScaledMaskReader
{
    const SxImageAlphaByte* mask;
    // One factor, taken from the widths, serves both axes: a mask 500 wide for a target 1000 wide
    // gives 0.5, and pixel (300, 80) reads the mask at (150, 40).
    float g;
    // Must stay declared after g, since members are initialised in declaration order and this one
    // is worked out from g.
    bool direct;

    ScaledMaskReader (const SxImageAlphaByte* m, int targetWidth) noexcept
        : mask (m)
        , g (m != nullptr && targetWidth > 0 ? (float) m->width / (float) targetWidth : 1.0f)
        , direct (g == 1.0f)
    {
    }
    int at (int c, int r) const
    {
        // Without a mask g is 1, so a null mask is read directly too.
        if (direct)
            return directMaskAt (mask, c, r);
        juce::uint8 out = 0;
        mask->sample (out, (float) c * g, (float) r * g, 1);
        return out;
    }
};

// trunc(v * weight) as a strength byte: weights above 1 saturate at 255, negative ones give 0.
inline juce::uint8 weightedStrength (int v, float weight) noexcept
{
    return (juce::uint8) sxpixel::truncToByte ((float) v * weight);
}

// Calls fn(column, row, dab byte) for the placed pixels whose dab byte is not 0, so callers need
// no test for empty coverage or for an empty placement.
template <typename PixelFn>
void forEachDabPixel (const SxImageAlphaByte& dab, const Placement& p, PixelFn&& fn)
{
    for (int r = p.y0; r <= p.y1; ++r)
    {
        // Shifting the row by left lets the dab be indexed with target columns: with left = 7,
        // column 7 reads dab byte 0.
        const juce::uint8* dabRow = dab.getLinePointer (r - p.top) - p.left;
        for (int c = p.x0; c <= p.x1; ++c)
            if (const int d = dabRow[c])
                fn (c, r, d);
    }
}

SxImageAlphaByte scaledTextureCopy (const SxImageAlphaByte& texture, float textureScale)
{
    const auto side = [textureScale] (int size)
    {
        // A side is at least 1, because callers take remainders by it, and at most 65536. A 3
        // pixel side at scale 0.1 becomes 1, and a NaN scale also fails the test and gives 1.
        const float v = (float) size * textureScale;
        return v >= 1.0f ? (int) std::min (v, 65536.0f) : 1;
    };
    // The resize works on a copy, so the caller's texture keeps its size.
    SxImageAlphaByte copy (texture);
    copy.resize (side (texture.width), side (texture.height), 1);
    return copy;
}

// Holds the last brush built for stroke masks and the number of builds so far. Only one brush is
// kept, so diameters 20, 20, 30, 20 from an empty cache cost three builds.
struct StrokeMaskBrushCache
{
    std::unique_ptr<SxBrush> brush;
    int builds = 0;
};

StrokeMaskBrushCache& strokeMaskBrushCache() noexcept
{
    // Each thread has its own brush and counter, so strokes can be rendered on several threads
    // without a lock around the cache.
    thread_local StrokeMaskBrushCache cache;
    return cache;
}

// The low byte of trunc(v), as the mask level of a stroke's opacity (values beyond the int range
// saturate before the byte is taken).
juce::uint8 lowByteOfTrunc (float v) noexcept
{
    // The limits keep the conversion defined, and taking the low byte wraps instead of saturating:
    // 300 gives 44 and -1 gives 255.
    const float limited = std::isnan (v) ? 0.0f : std::max (-2.0e9f, std::min (v, 2.0e9f));
    return (juce::uint8) ((juce::int64) limited & 0xff);
}
} // namespace

void stampBrushDab (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxPoint& point, juce::uint32 colour,
                    SxBrush& brush, float scale)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (scale);
    const Placement p = sxdab::placeDab (point, dab.width, dab.height, image.width, image.height);
    const ScaledMaskReader reader (mask, image.width);
    forEachDabPixel (dab, p,
                     [&] (int c, int r, int d)
                     {
                         const int m = reader.at (c, r);
                         if (m == 0)
                             return;
                         // A dab byte of 128 under a full mask at weight 0.5 blends the colour
                         // with strength 64.
                         blendPixelOver (image.getLinePointer (r)[c], colour,
                                         weightedStrength (dabCoverage (d, m), point.weight));
                     });
}

void eraseBrushDab (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxPoint& point, SxBrush& brush)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (1.0f);
    const Placement p = sxdab::placeDab (point, dab.width, dab.height, image.width, image.height);
    forEachDabPixel (dab, p,
                     [&] (int c, int r, int d)
                     {
                         const int m = directMaskAt (mask, c, r);
                         if (m == 0)
                             return;
                         juce::uint32& pixel = image.getLinePointer (r)[c];
                         // Coverage is subtracted, not multiplied, so repeated dabs reach 0: alpha
                         // 200 under coverage 128 falls to 72 and then to 0. The point's weight
                         // plays no part, and the colour bytes stay as they were.
                         const int alpha = std::max (0, sxpixel::alphaOf (pixel) - dabCoverage (d, m));
                         pixel = (pixel & ~0xffu) | (juce::uint32) alpha;
                     });
}

void stampCloneBrushDab (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask,
                         const SxPoint& point, SxBrush& brush, const FloatBox* clip, float scale)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (scale);
    Placement p = sxdab::placeDab (point, dab.width, dab.height, destination.width, destination.height);
    // The source must cover what is read.
    p.x1 = std::min (p.x1, source.width - 1);
    p.y1 = std::min (p.y1, source.height - 1);
    if (clip != nullptr)
    {
        // A copy is clipped, so the caller's box is unchanged. Its bounds are truncated and
        // inclusive: left 10.6 and right 20.9 let columns 10 to 20 through. Only the clipped
        // bounds move, so the dab bytes still line up with left and top.
        FloatBox box = *clip;
        box.clipTo (destination.getClipBox());
        p.x0 = std::max (p.x0, (int) box.left);
        p.y0 = std::max (p.y0, (int) box.top);
        p.x1 = std::min (p.x1, (int) box.right);
        p.y1 = std::min (p.y1, (int) box.bottom);
    }
    const ScaledMaskReader reader (mask, destination.width);
    forEachDabPixel (dab, p,
                     [&] (int c, int r, int d)
                     {
                         const int m = reader.at (c, r);
                         if (m == 0)
                             return;
                         // Source and destination are read at the same coordinates; any shift
                         // between them has to be in the source image already.
                         blendPixelOver (destination.getLinePointer (r)[c], source.getLinePointer (r)[c],
                                         weightedStrength (dabCoverage (d, m), point.weight));
                     });
}

void blendBrushDab (SxImageAlphaByte& target, const SxImageAlphaByte* mask, const SxPoint& point, juce::uint8 level,
                    SxBrush& brush)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (1.0f);
    const Placement p = sxdab::placeDab (point, dab.width, dab.height, target.width, target.height);
    if (p.isEmpty())
        return;
    // The strength b of every coverage v, worked out once a dab: b = trunc(trunc(v / 255 * level) *
    // weight), kept inside a byte so that the byte never passes 255.
    juce::uint8 strength[256];
    for (int v = 0; v < 256; ++v)
    {
        // Both truncations count: coverage 128 at level 200 gives 100.39, cut to 100, and weight
        // 0.5 then makes it 50.
        const float a = std::trunc ((float) v / 255.0f * (float) level);
        strength[v] = (juce::uint8) sxpixel::truncToByte (a * point.weight);
    }
    for (int r = p.y0; r <= p.y1; ++r)
    {
        const juce::uint8* dabRow = dab.getLinePointer (r - p.top) - p.left;
        juce::uint8* row = target.getLinePointer (r);
        if (mask == nullptr)
        {
            // Without a mask the coverage is the dab byte itself. The strengths of a row are looked
            // up first, so that the blend runs over plain arrays in 16-bit lanes; x / 255 is
            // (x + 1 + (x >> 8)) >> 8 exactly for every product here (x <= 255 * 255).
            if (r + 2 <= p.y1)
                __builtin_prefetch (target.getLinePointer (r + 2) + p.x0, 1);
            // At least 1, since empty placements returned early.
            const int n = p.x1 - p.x0 + 1;
            juce::uint8* out = row + p.x0;
            const juce::uint8* dabBytes = dabRow + p.x0;
            for (int c0 = 0; c0 < n; c0 += dabRunLength)
            {
                // A row of 600 bytes is done in runs of 256, 256 and 88.
                const int run = std::min (dabRunLength, n - c0);
                juce::uint8 b[dabRunLength];
                for (int c = 0; c < run; ++c)
                    b[c] = strength[dabBytes[c0 + c]];
                for (int c = 0; c < run; ++c)
                {
                    // The lanes cannot overflow: the largest sum is 65025 + 1 + 254 = 65280. Dab
                    // bytes of 0 are not skipped here, but their strength of 0 adds nothing.
                    const juce::uint16 old = out[c0 + c];
                    const auto x = (juce::uint16) (b[c] * (juce::uint16) (255 - old));
                    out[c0 + c] = (juce::uint8) (old + (juce::uint16) ((x + 1 + (x >> 8)) >> 8));
                }
            }
            continue;
        }
        for (int c = p.x0; c <= p.x1; ++c)
        {
            const int d = dabRow[c];
            const int m = directMaskAt (mask, c, r);
            if (d == 0 || m == 0)
                continue;
            const unsigned b = strength[dabCoverage (d, m)];
            const unsigned old = row[c];
            // Moves the byte towards 255 by the share b / 255 of what is left, so it cannot
            // overflow: 100 with b = 128 gains 19840 / 255 = 77 and becomes 177. The unmasked run
            // above must give the same bytes as this line under a full mask.
            row[c] = (juce::uint8) (old + b * (255u - old) / 255u);
        }
    }
}

void stampBrushDab (SxImageAlphaByte& target, const SxImageAlphaByte* mask, const SxPoint& point, SxBrush& brush,
                    float amount)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (1.0f);
    const Placement p = sxdab::placeDab (point, dab.width, dab.height, target.width, target.height);
    forEachDabPixel (dab, p,
                     [&] (int c, int r, int d)
                     {
                         const int m = directMaskAt (mask, c, r);
                         if (m == 0)
                             return;
                         juce::uint8& byte = target.getLinePointer (r)[c];
                         const float v = (float) dabCoverage (d, m);
                         // Positive amounts lower the target: 200 under coverage 128 with amount
                         // 0.5 and weight 1 becomes 136. Truncation makes even a tiny share cost a
                         // level, as 199.8 is stored as 199.
                         byte = (juce::uint8) sxpixel::truncToByte ((float) byte - v * amount * point.weight);
                     });
}

void stampBrushDabFloat (FloatPlane& plane, const SxImageAlphaByte* mask, const SxPoint& point, float amount,
                         SxBrush& brush)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (1.0f);
    const Placement p = sxdab::placeDab (point, dab.width, dab.height, plane.width, plane.height);
    forEachDabPixel (dab, p,
                     [&] (int c, int r, int d)
                     {
                         const int m = directMaskAt (mask, c, r);
                         if (m == 0)
                             return;
                         float& value = plane.getLinePointer (r)[c];
                         // Closes a share of the gap to 1: full coverage at amount 0.5 takes 0.2
                         // to 0.6, and a second dab takes it to 0.8. With amounts from 0 to 1,
                         // values in that range stay in it. The point's weight is not used.
                         value = ((float) dabCoverage (d, m) / 255.0f * amount) * (1.0f - value) + value;
                     });
}

void renderStrokesToMask (SxImageAlphaByte& target, const SxStrokeList& strokes)
{
    auto& cache = strokeMaskBrushCache();
    // List order matters, because style 1 strokes take away from what earlier strokes painted and
    // the others add to it.
    for (const auto& stroke : strokes)
    {
        // The cached diameter is the truncated one, so a fractional diameter rebuilds every time.
        if (cache.brush == nullptr || cache.brush->diameter != stroke.mDiameter)
        {
            cache.brush = std::make_unique<SxBrush> (stroke.mDiameter, 0.5f, 1.0f);
            cache.brush->buildDab();
            ++cache.builds;
        }
        SxBrush& brush = *cache.brush;
        if (stroke.strokeStyle == 1)
        {
            for (const auto& point : stroke.mLine)
                stampBrushDab (target, nullptr, point, brush, stroke.mOpacity);
            continue;
        }
        // Opacities up to 1 are fractions and larger ones are byte levels: 0.5 gives 127, 1 gives
        // 255 and 128 gives 128.
        const juce::uint8 level =
            stroke.mOpacity <= 1.0f ? lowByteOfTrunc (stroke.mOpacity * 255.0f) : lowByteOfTrunc (stroke.mOpacity);
        for (const auto& point : stroke.mLine)
            blendBrushDab (target, nullptr, point, level, brush);
    }
}

int strokeMaskBrushBuilds() noexcept
{
    // Counts the calling thread's builds only.
    return strokeMaskBrushCache().builds;
}

void applyTextureThresholdToAlpha (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination,
                                   const SxImageAlphaByte& texture, float textureScale, float amount, bool rescale)
{
    if (texture.width <= 0 || texture.height <= 0)
        return;
    const SxImageAlphaByte tiles = scaledTextureCopy (texture, textureScale);
    // Amounts outside 0..1 move the threshold outside the byte range; kept far from the int limits.
    const float threshold = 255.0f - amount * 255.0f;
    // Bytes below c become 0: amount 0.25 gives 191.25, cut to 191. A NaN amount acts like amount
    // 0.
    const int c = std::isnan (threshold) ? 255 : (int) std::max (-1.0e6f, std::min (threshold, 1.0e6f));
    // The texture value of every texture byte, looked up instead of divided a pixel.
    juce::uint8 k[256];
    for (int b = 0; b < 256; ++b)
    {
        // With rescale, the bytes from c to 255 are spread over the whole range: at amount 0.5, c
        // is 127 and byte 191 gives 64 / 128 * 255, cut to 127. The test for c == 255 avoids a
        // division by zero.
        if (b < c)
            k[b] = 0;
        else if (rescale)
            k[b] = (juce::uint8) (c == 255 ? 0 : sxpixel::truncToByte ((double) (b - c) / (double) (255 - c) * 255.0));
        else
            k[b] = (juce::uint8) (c == 0 ? 255 : sxpixel::truncToByte ((float) (b - c) / (float) c));
    }
    for (int y = 0; y < destination.height; ++y)
    {
        // The remainders repeat the scaled texture down and across the image, starting at the top
        // left corner.
        const juce::uint8* textureRow = tiles.getLinePointer (y % tiles.height);
        juce::uint32* row = destination.getLinePointer (y);
        for (int x = 0; x < destination.width; ++x)
        {
            const juce::uint32 s = source.getPixel (x, y);
            const int kv = k[textureRow[x % tiles.width]];
            const int alpha = sxpixel::truncToByte ((float) kv / 255.0f * (float) sxpixel::alphaOf (s));
            // Colour comes from the source and only alpha is scaled, so whatever the destination
            // held is overwritten.
            row[x] = (s & ~0xffu) | (juce::uint32) alpha;
        }
    }
}

void modulateMaskByTexture (SxImageAlphaByte& mask, const SxImageAlphaByte& texture, float textureScale, float gain,
                            bool linear, float amount)
{
    if (texture.width <= 0 || texture.height <= 0)
        return;
    const SxImageAlphaByte tiles = scaledTextureCopy (texture, textureScale);
    juce::uint8 g[256];
    for (int t = 0; t < 256; ++t)
    {
        // The linear table leaves texture bytes unchanged at gain 0.75 and saturates above that.
        // The other branch ignores gain and feeds the first adjustment's result into the second,
        // so their order matters.
        if (linear)
            g[t] = (juce::uint8) sxpixel::truncToByte ((gain + 0.25f) * (float) t);
        else
        {
            float h = brightnessContrastValue ((float) t / 255.0f, -0.15f, 0.0f);
            h = brightnessContrastValue (h, 0.0f, 0.45f);
            g[t] = (juce::uint8) sxpixel::truncToByte (h * 255.0f);
        }
    }
    for (int y = 0; y < mask.height; ++y)
    {
        const juce::uint8* textureRow = tiles.getLinePointer (y % tiles.height);
        juce::uint8* row = mask.getLinePointer (y);
        for (int x = 0; x < mask.width; ++x)
        {
            const float m = (float) row[x];
            const float gv = (float) g[textureRow[x % tiles.width]];
            // amount mixes the textured mask with the plain one: a mask byte of 200 under table
            // value 0 becomes 100 at amount 0.5, and under 255 it stays 200. Mask bytes of 0 stay
            // 0.
            row[x] = (juce::uint8) sxpixel::truncToByte (gv / 255.0f * m * amount + (1.0f - amount) * m);
        }
    }
}
