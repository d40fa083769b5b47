/*
 * Throws the shape of an image away from each light, displaced by the heights under it, and lays
 * the blurred, coloured result behind the image. For each light, shadowThrowOf turns the angles
 * into offsets, thrownBox places every shape pixel in a footprint, and blurAround softens the part
 * that is needed. One light is composited straight into the image; several gather in a shared
 * accumulation buffer first. projectedShadowBounds runs the same throw without drawing, to tell
 * how far the shadows of an area reach.
 */
#include "fxlib/blur/FxBoxBlurs.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace
{
// Where a light throws a floating shape's shadow: the base offset, the offset per unit of
// height, and the blur radius.
struct ShadowThrow
{
    // px = x - dx0 - height * dxh, and the same for y, so a positive offset moves the shadow
    // towards smaller coordinates, away from a light on the positive side.
    float dx0, dy0, dxh, dyh, blur;
};

// The elevation becomes a fraction f of a right angle, and t, the tangent of what remains up to
// the vertical, is the shadow length per unit of height. With modifiers 0 and 1 and elevation 0.5,
// f = 0.65 * 0.5 + 0.35 = 0.675 and t is about 0.56.
ShadowThrow shadowThrowOf (const SxLight& light, float scale, float heightFactor) noexcept
{
    // The floor of 0.35 keeps low lights from throwing endless shadows: with an upper modifier of
    // 1, elevation 0 gives a t of about 1.63.
    const float lower = std::max (light.lightElevationLowerModifier, 0.35f);
    const float f = (light.lightElevationUpperModifier - lower) * light.elevation + lower;
    // The cap matters when the upper modifier is below the floor, since f can then fall to 0,
    // where the tangent grows without useful bound.
    const float t = std::min (std::tan ((1.0f - f) * 3.141592f * 0.5f), 10.0f);
    const float az = light.azimuth * 3.141592f * 2.0f;
    const float c = std::cos (az), s = std::sin (az);
    // The base offset carries scale itself, while the per-height offset relies on heightFactor to
    // hold any scaling. A shadowRadius of 10 at scale 1 gives a blur of 11.5.
    return { t * scale * light.shadowHeight * c, t * scale * light.shadowHeight * s, t * heightFactor * c,
             t * heightFactor * s, (light.shadowRadius * 0.85f + 3.0f) * scale };
}

// Drops the fraction toward zero. The limit comes first because casting a float beyond the int
// range is undefined, and it leaves room for the + 1 and the margins added afterwards.
int truncated (float v) noexcept
{
    return (int) juce::jlimit (-1.0e9f, 1.0e9f, v);
}

// The box [trunc(min x), trunc(max x) + 1] x [trunc(min y), trunc(max y) + 1] of the point
// (x, y) thrown by the three heights.
void thrownBox (float x, float y, const float h[3], const ShadowThrow& s, int box[4]) noexcept
{
    // Using the extremes of three heights makes the box span the gap between neighbours of unequal
    // height, so a step in the relief leaves no hole in the shadow. For x = 10, dx0 = -4, dxh = -2
    // and heights 0, 1 and 3, px is 14, 16 and 20, and the box runs from 14 to 21.
    float minX = 1.0e30f, maxX = -1.0e30f, minY = 1.0e30f, maxY = -1.0e30f;
    for (int i = 0; i < 3; ++i)
    {
        const float px = x - s.dx0 - h[i] * s.dxh, py = y - s.dy0 - h[i] * s.dyh;
        minX = std::min (minX, px);
        maxX = std::max (maxX, px);
        minY = std::min (minY, py);
        maxY = std::max (maxY, py);
    }
    box[0] = truncated (minX);
    box[1] = truncated (minY);
    // The + 1 makes the far edges exclusive and keeps the box at least one pixel wide when all
    // three points coincide.
    box[2] = truncated (maxX) + 1;
    box[3] = truncated (maxY) + 1;
}

FloatBox boxOf (const int b[4]) noexcept
{
    return { (float) b[0], (float) b[1], (float) b[2], (float) b[3] };
}

// Callers test for an empty box first, so that only real extents are widened.
FloatBox grownBy (const FloatBox& box, float g) noexcept
{
    return { box.left - g, box.top - g, box.right + g, box.bottom + g };
}

// blurAlpha of footprint at radius, read inside box: only a margin around the box is blurred,
// wide enough that every window the box's pixels see is the whole image's.
std::unique_ptr<SxImageAlphaByte> blurAround (const SxImageAlphaByte& footprint, float radius, const FloatBox& box,
                                              int& originX, int& originY)
{
    // A radius of 11.5 gives 2 * 6 + 12 + 2 = 26 pixels on each side.
    const int margin = 2 * truncated (radius * 0.5f + 0.5f) + truncated (std::ceil (radius)) + 2;
    const int l = std::max (0, truncated (box.left) - margin), t = std::max (0, truncated (box.top) - margin);
    const int r = std::min (footprint.width - 1, truncated (box.right) + margin);
    const int b = std::min (footprint.height - 1, truncated (box.bottom) + margin);
    // The crop starts at (l, t) of the footprint, so callers must subtract this origin before they
    // index the returned image.
    originX = l;
    originY = t;
    // r and b are inclusive, hence the + 1.
    SxImageAlphaByte crop (r - l + 1, b - t + 1);
    FloatBox source ((float) l, (float) t, (float) r, (float) b);
    crop.copyRegionFrom (footprint, source, SxPoint (0.0f, 0.0f));
    auto blurred = std::make_unique<SxImageAlphaByte> (crop.width, crop.height);
    blurAlpha (crop, *blurred, radius);
    return blurred;
}

// The image pixel with its alpha scaled by the shape byte (when a shape mask was given), laid
// over what lies behind it.
juce::uint32 pixelOverShadow (juce::uint32 pixel, juce::uint32 behind, bool scaleByShape, int q) noexcept
{
    // Without a mask the shape byte is the image's own alpha, and scaling by it again would apply
    // that alpha twice.
    if (scaleByShape)
        pixel = (pixel & 0xffffff00u) | (juce::uint32) sxpixel::round255 (sxpixel::alphaOf (pixel) * q);
    // behind is a by-value copy that the blend updates in place, so the caller's buffer is
    // untouched until it stores the result.
    blendColourOver (behind, pixel);
    return behind;
}
} // namespace

FloatBox SxShading::renderProjectedShadows (SxImageRgbaBytes& image, SxImageAlphaByte* shapeMask,
                                            const FloatPlane& heights, const FloatBox* area, float scale,
                                            float heightScale, bool allowSupersampling) const
{
    const int W = image.width, H = image.height;
    FloatBox changed = FloatBox::empty();
    if (image.pixels == nullptr || W <= 0 || H <= 0 || lights.empty())
        return changed;
    // The planes may be larger than the image but not smaller, because they are indexed with image
    // coordinates below without further checks.
    if (heights.data == nullptr || heights.width < W || heights.height < H)
        return changed;
    if (shapeMask != nullptr && (shapeMask->pixels == nullptr || shapeMask->width < W || shapeMask->height < H))
        return changed;

    FloatBox A = image.getClipBox();
    if (area != nullptr)
    {
        A = *area;
        A.clipTo (image.getClipBox());
    }
    // Inclusive integer edges of the area; the accumulation buffer is addressed relative to (al,
    // at).
    const int al = truncated (A.left), at = truncated (A.top), ar = truncated (A.right), ab = truncated (A.bottom);
    if (ar < al || ab < at)
        return changed;

    const float heightFactor = heightScale * 10.0f * 0.35f * scale;
    float smallestBlur = 1000.0f;
    // One supersampling factor serves all lights, chosen by the sharpest shadow, since a wide blur
    // hides jagged footprint edges. At scale 1 a shadowRadius of 4 gives a blur of 6.4 and d = 3,
    // while 10 gives 11.5 and d = 1.
    for (const auto& light : lights)
        smallestBlur = std::min (smallestBlur, shadowThrowOf (*light, scale, heightFactor).blur);
    const int d = (! allowSupersampling || smallestBlur > 7.0f) ? 1 : (scale > 2.0f ? 2 : 3);

    // Several shadows are blended with each other before the image goes on top. Laying the image
    // over each in turn would scale its alpha by the shape mask once per light.
    const bool several = lights.size() >= 2;
    std::unique_ptr<SxImageRgbaBytes> accumulation;
    if (several)
        accumulation = std::make_unique<SxImageRgbaBytes> (ar - al + 1, ab - at + 1);

    std::unique_ptr<SxImageAlphaByte> ownShape;
    if (shapeMask == nullptr)
    {
        ownShape = std::make_unique<SxImageAlphaByte>();
        ownShape->copyAlphaFrom (image);
    }
    const SxImageAlphaByte& Q = shapeMask != nullptr ? *shapeMask : *ownShape;
    const auto shapeAt = [&Q] (int x, int y) { return (int) Q.getLinePointer (y)[x]; };
    const auto heightAt = [&heights] (int x, int y) { return heights.getLinePointer (y)[x]; };

    for (const auto& light : lights)
    {
        const int alpha = (int) juce::jlimit (0.0f, 255.0f, light->shadowStrength * 255.0f);
        // The stored alpha of the shadow colour is dropped; opacity comes from shadowStrength and
        // the blurred footprint alone.
        const juce::uint32 colour = light->shadowColor & 0xffffff00u;
        ShadowThrow thrown = shadowThrowOf (*light, scale, heightFactor);
        const float blur = thrown.blur;
        // Offsets are in footprint pixels from here on. The blur stays in image pixels because it
        // runs after the footprint has been reduced.
        thrown.dx0 *= (float) d;
        thrown.dy0 *= (float) d;
        thrown.dxh *= (float) d;
        thrown.dyh *= (float) d;

        // The footprint at d times the size, drawn inside the area widened by the blur's reach.
        auto footprint = std::make_unique<SxImageAlphaByte> (W * d, H * d);
        const int FW = footprint->width, FH = footprint->height;
        // With a blur of 11.5 and d = 1 this is 94 pixels; shape pixels further than that from the
        // area are not scanned.
        const int g = truncated ((blur + 20.0f) * 3.0f * (float) d);
        const int wl = std::max (0, al * d - g), wt = std::max (0, at * d - g);
        const int wr = std::min (FW - 1, ar * d + g), wb = std::min (FH - 1, ab * d + g);
        // Inverted limits: if no shape pixel is found, the minimum stays above the maximum and the
        // light is skipped below.
        int reach[4] = { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
        for (int Y = wt; Y <= wb; ++Y)
        {
            const int y = Y / d, ym = std::max (y - 1, 0);
            for (int X = wl; X <= wr; ++X)
            {
                // Each image pixel is visited d * d times, at neighbouring footprint positions but
                // with the same shape byte and heights.
                const int x = X / d;
                const int v = shapeAt (x, y);
                if (v == 0)
                    continue;
                const int xm = std::max (x - 1, 0);
                const float hc = heightAt (x, y);
                // Neighbours outside the shape have no height of their own here.
                const float h[3] = { hc, shapeAt (x, ym) == 0 ? hc : heightAt (x, ym),
                                     shapeAt (xm, ym) == 0 ? hc : heightAt (xm, ym) };
                int box[4];
                thrownBox ((float) X, (float) Y, h, thrown, box);
                // The near edges stop at the last index and the far edges at the size, matching
                // the exclusive loops that follow.
                box[0] = juce::jlimit (0, FW - 1, box[0]);
                box[1] = juce::jlimit (0, FH - 1, box[1]);
                box[2] = juce::jlimit (0, FW, box[2]);
                box[3] = juce::jlimit (0, FH, box[3]);
                for (int yy = box[1]; yy < box[3]; ++yy)
                {
                    // Keeping the larger value stops overlapping boxes from adding up, and makes
                    // the result independent of the scan order.
                    juce::uint8* row = footprint->getLinePointer (yy);
                    for (int xx = box[0]; xx < box[2]; ++xx)
                        row[xx] = (juce::uint8) std::max ((int) row[xx], v);
                }
                reach[0] = std::min (reach[0], box[0]);
                reach[1] = std::min (reach[1], box[1]);
                reach[2] = std::max (reach[2], box[2]);
                reach[3] = std::max (reach[3], box[3]);
            }
        }
        if (reach[0] >= reach[2] || reach[1] >= reach[3])
            continue; // nothing drawn (no shape pixel in reach, or all of it thrown off the image)

        // Back to image pixels, the unit of the blur, the area and the returned box.
        FloatBox lightBox ((float) reach[0] / (float) d, (float) reach[1] / (float) d, (float) reach[2] / (float) d,
                           (float) reach[3] / (float) d);
        // This must come before blurAround, which takes image coordinates and an unscaled radius.
        if (d != 1)
            footprint->resize (W, H, 3);
        // Room for the blur to spread: a blur of 11.5 widens the box by 16 pixels.
        if (! lightBox.isEmpty())
            lightBox = grownBy (lightBox, (float) truncated (blur * 1.125f + 4.0f));
        lightBox.clipTo (image.getClipBox());
        // Clipping to the area also keeps the accumulation indexes inside its buffer.
        lightBox.clipTo (A);
        changed.growToInclude (lightBox);

        int ox = 0, oy = 0;
        const auto blurred = blurAround (*footprint, blur, lightBox, ox, oy);
        footprint.reset();
        const int bl = truncated (lightBox.left), bt = truncated (lightBox.top);
        const int br = truncated (lightBox.right), bb = truncated (lightBox.bottom);
        for (int y = bt; y <= bb; ++y)
        {
            const juce::uint8* shade = blurred->getLinePointer (y - oy);
            const juce::uint8* shape = Q.getLinePointer (y);
            juce::uint32* line = image.getLinePointer (y);
            for (int x = bl; x <= br; ++x)
            {
                // A full shape byte hides the shadow completely, so the image pixel stays as it
                // is.
                const int q = shape[x];
                if (q == 255)
                    continue;
                const juce::uint32 c = colour | (juce::uint32) sxpixel::round255 (shade[x - ox] * alpha);
                if (several)
                    blendColourOver (accumulation->getLinePointer (y - at)[x - al], c);
                else
                    line[x] = pixelOverShadow (line[x], c, shapeMask != nullptr, q);
            }
        }
    }

    // Composites the gathered shadows once, over the union of the lights' boxes; the single-light
    // path has already written its pixels.
    if (several && ! changed.isEmpty())
    {
        FloatBox U = changed;
        U.clipTo (A);
        for (int y = truncated (U.top); y <= truncated (U.bottom); ++y)
        {
            const juce::uint8* shape = Q.getLinePointer (y);
            juce::uint32* line = image.getLinePointer (y);
            const juce::uint32* behind = accumulation->getLinePointer (y - at);
            for (int x = truncated (U.left); x <= truncated (U.right); ++x)
                if (shape[x] != 255)
                    line[x] = pixelOverShadow (line[x], behind[x - al], shapeMask != nullptr, shape[x]);
        }
    }
    return changed;
}

// With no mask given, the image's own alpha serves as the shape, and small blurs may be
// supersampled.
FloatBox SxShading::renderImageShadows (SxImageRgbaBytes& image, const FloatPlane& heights, const FloatBox* area,
                                        float scale, float heightScale) const
{
    return renderProjectedShadows (image, nullptr, heights, area, scale, heightScale, true);
}

// Clips the caller's area to the height field in place, then sets out to that area joined with its
// widened shadow boxes. No shape is consulted, so every pixel of the area counts as casting.
// Without usable heights, out is simply the area, unclipped.
void SxShading::projectedShadowBounds (FloatBox& out, FloatBox& area, const FloatPlane& heights, float scale,
                                       float heightScale) const
{
    const int W = heights.width, H = heights.height;
    if (heights.data == nullptr || W <= 0 || H <= 0)
    {
        out = area;
        return;
    }
    const FloatBox field (0.0f, 0.0f, (float) (W - 1), (float) (H - 1));
    area.clipTo (field);
    out = area;
    const float heightFactor = heightScale * 10.0f * depth;
    const int l = truncated (area.left), t = truncated (area.top), r = truncated (area.right),
              b = truncated (area.bottom);
    for (const auto& light : lights)
    {
        const ShadowThrow thrown = shadowThrowOf (*light, scale, heightFactor);
        FloatBox lightBox = FloatBox::empty();
        int reach[4] = { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
            {
                const int ym = std::max (y - 1, 0), xm = std::max (x - 1, 0);
                // The neighbours may lie outside the area but not outside the field, as the
                // indexes stop at 0.
                const float h[3] = { heights.getLinePointer (y)[x], heights.getLinePointer (ym)[x],
                                     heights.getLinePointer (ym)[xm] };
                int box[4];
                thrownBox ((float) x, (float) y, h, thrown, box);
                reach[0] = std::min (reach[0], box[0]);
                reach[1] = std::min (reach[1], box[1]);
                reach[2] = std::max (reach[2], box[2]);
                reach[3] = std::max (reach[3], box[3]);
            }
        // Each visited pixel yields a box at least one wide, so this fails only when the area held
        // no pixels.
        if (reach[0] <= reach[2] && reach[1] <= reach[3])
            lightBox = boxOf (reach);
        if (lightBox.isEmpty())
            continue;
        out.growToInclude (grownBy (lightBox, (float) truncated (thrown.blur * 1.125f + 4.0f)));
    }
    out.clipTo (field);
}
