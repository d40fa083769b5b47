/*
 * Cuts a silhouette out of a source picture and lays it over an image with a straight, ripped or
 * torn rim. renderBevel limits the silhouette to the source's alpha, then turns it into two masks,
 * rim and inside, in a way the style chooses. Pixels are composited from that pair, and rimOut,
 * the torn relief and the final coverage are derived from it as well. The silhouette is therefore
 * needed only until the masks exist, and shape is overwritten last. For style 0, lightTornRim
 * turns the finished rim mask into heights and lights the already composited image in place.
 */
#include "geometry/shading/Bevel.h"
#include "fxlib/SxBevelProfiles.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/blur/FxDistanceRamps.h"
#include "fxlib/paint/FxPackTextures.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/MaskScreen.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <memory>

// Maps bytes to 0..1, so 255 gives 1.0 and 51 gives 0.2. When the sizes differ, only the shared
// top-left area is written and the rest of the plane keeps its old values, so a caller that needs
// zeros there must clear it first.
void FloatPlane::setFromAlpha (const SxImageAlphaByte& mask) noexcept
{
    if (mask.width == width && mask.height == height)
    {
        const size_t count = (size_t) width * (size_t) height;
        for (size_t i = 0; i < count; ++i)
            data[i] = (float) mask.pixels[i] / 255.0f;
        return;
    }
    const int w = std::min (width, mask.width), h = std::min (height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* in = mask.getLinePointer (y);
        float* out = getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = (float) in[x] / 255.0f;
    }
}

namespace
{
size_t bevelPixelCount (const SxImageAlphaByte& mask) noexcept
{
    return (size_t) mask.width * (size_t) mask.height;
}

// The count comes from the source mask, so the target must hold at least as many pixels.
void copyBevelMask (const SxImageAlphaByte& from, SxImageAlphaByte& to) noexcept
{
    std::copy (from.pixels, from.pixels + bevelPixelCount (from), to.pixels);
}

// The source pixel with its alpha scaled by coverage / 255, truncated.
juce::uint32 bevelCutPixel (juce::uint32 source, int coverage) noexcept
{
    // Alpha 200 with coverage 128 gives 25600 / 255 = 100; coverage 255 leaves the alpha
    // unchanged.
    const int alpha = sxpixel::alphaOf (source) * coverage / 255;
    return (source & 0xffffff00u) | (juce::uint32) alpha;
}

// The torn-paper rip scale: the product with A / 20 is taken in double precision so that the
// tear's grain does not shift with float rounding between widths.
float bevelRipScale (float roughnessTerm, float scale, float widthTerm) noexcept
{
    // With a roughness term of 3, scale 1 and width term 20 this gives 3 * 1 / 20 * 25 = 3.75;
    // halving the width halves the result.
    return (float) ((double) (roughnessTerm * scale) * ((double) widthTerm / 20.0) / 20.0 * 25.0);
}

// The relief of the torn rim: its inward ramp softened, as heights 0..reliefHeight, lit as paper
// when a shading is given.
void lightTornRim (SxImageRgbaBytes& image, const SxImageAlphaByte& rim, const SxImageAlphaByte* rimOut,
                   FloatPlane* heights, float width, float reliefHeight, float scale, bool bumpUnscaled,
                   SxShading* shading, float grain, const SxImageAlphaByte* paperTexture)
{
    // Owns the plane only when the caller passes none; heights then points into it until the
    // function returns.
    std::unique_ptr<FloatPlane> temporary;
    if (heights == nullptr)
    {
        temporary = std::make_unique<FloatPlane> (rim.width, rim.height);
        heights = temporary.get();
    }
    // The caller's plane may be larger than the rim, and setFromAlpha would leave old values
    // outside the shared area.
    std::fill (heights->data, heights->data + (size_t) heights->width * (size_t) heights->height, 0.0f);

    SxImageAlphaByte ramp (rim.width, rim.height);
    distanceRampAlpha (rim, ramp, (int) width, false, nullptr);
    boxBlurAlpha (ramp, ramp, scale * 3.0f);
    heights->setFromAlpha (ramp);
    for (int y = 0; y < rim.height; ++y)
    {
        float* row = heights->getLinePointer (y);
        for (int x = 0; x < rim.width; ++x)
            if (row[x] > 0.0f)
                row[x] *= reliefHeight;
    }

    if (shading == nullptr)
        return;
    SxMaterial paper;
    paper.bumpStrength = grain * 0.1f;
    paper.bumpTexture = paperTexture;
    paper.bumpTiled = true;
    paper.bumpScale = 0.35f;
    paper.textureMix = 0.0f;
    paper.bumpWarp = 0.0f;
    paper.prepare (heights, bumpUnscaled);
    paper.imageScale = scale;
    shading->prepare (image, true);
    // For scale 0.5 and depth 2 this is 0.2 / 0.5 / 2 = 0.2.
    shading->normalZ = 0.2f / scale / shading->depth;
    shading->illuminate (&image, &image, rimOut, *heights, paper, 1.0f, nullptr);
}
} // namespace

void renderBevel (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, SxImageAlphaByte& shape, FloatPlane* heights,
                  SxImageAlphaByte* rimOut, float edgeWidth, float edgeRoughness, juce::uint32 rimColor, int seed,
                  int style, float reliefHeight, float scale, bool bumpUnscaled, SxShading* shading, float grain)
{
    const int width = shape.width, height = shape.height;
    const auto sameSize = [width, height] (int w, int h) { return w == width && h == height; };
    // All checks come before the first write. The negated comparison also rejects a scale that is
    // not a number.
    if (width <= 0 || height <= 0 || ! (scale > 0.0f) || ! sameSize (image.width, image.height) ||
        ! sameSize (source.width, source.height) || (rimOut != nullptr && ! sameSize (rimOut->width, rimOut->height)) ||
        (heights != nullptr && (heights->width < width || heights->height < height)))
        return;
    const size_t count = bevelPixelCount (shape);

    // The cut-out never shows more than the source itself has.
    for (size_t i = 0; i < count; ++i)
        shape.pixels[i] = (juce::uint8) sxpixel::round255 (shape.pixels[i] * sxpixel::alphaOf (source.pixels[i]));

    SxImageAlphaByte rim (width, height), inside (width, height);
    float edge = 0.0f;
    SxBevelStraight straight;
    switch (style)
    {
    case 0:
    {
        // Runs from 3 at edgeWidth 0 to 30 at edgeWidth 1, before scaling.
        edge = (edgeWidth * 0.9f + 0.1f) * 30.0f;
        SxImageAlphaByte grown (width, height);
        // Both torn masks start from grown, not from shape. At scale 1 and edge 30 the three ramps
        // get radii 15, 30 and 45.
        distanceRampAlpha (shape, grown, (int) (scale * edge * 0.5f), true, &straight);
        const float ripScale = bevelRipScale (edgeRoughness * 3.0f + 1.5f, scale, edge);
        SxBevelRipOutside outer;
        outer.ripScale = ripScale;
        // The two tears take different seeds, while the same seed passed again repeats both.
        outer.noise.setSeed (seed + 2);
        distanceRampAlpha (grown, rim, (int) (scale * edge), false, &outer);
        blurAlpha (rim, rim, scale * 1.25f);
        SxBevelRipInside inner;
        inner.ripScale = ripScale;
        inner.noise.setSeed (seed);
        distanceRampAlpha (grown, inside, (int) (edge * 1.5f * scale), false, &inner);
        blurAlpha (inside, inside, scale);
        break;
    }
    case 1:
        // Gives 6 to 14. The rim is the whole silhouette, so its colour shows where the inside
        // laid over it is not opaque.
        edge = (edgeWidth * 0.8f + 0.2f) * 10.0f + 4.0f;
        copyBevelMask (shape, rim);
        distanceRampAlpha (shape, inside, (int) (scale * edge), false, &straight);
        break;
    case 2:
    {
        // Gives 3.2 to 8. Both rips share one radius, but the inner roughness term reaches 10 and
        // the outer one 8.
        edge = (edgeWidth * 0.8f + 0.2f) * 6.0f + 2.0f;
        const int radius = (int) (scale * edge);
        SxBevelRipOutside outer;
        outer.ripScale = bevelRipScale (edgeRoughness * 4.0f + 4.0f, scale, edge);
        outer.noise.setSeed (seed + 2);
        distanceRampAlpha (shape, rim, radius, false, &outer);
        blurAlpha (rim, rim, scale * 0.75f);
        SxBevelRipInside inner;
        inner.ripScale = bevelRipScale (edgeRoughness * 6.0f + 4.0f, scale, edge);
        inner.noise.setSeed (seed);
        distanceRampAlpha (shape, inside, radius, false, &inner);
        blurAlpha (inside, inside, scale * 0.75f);
        break;
    }
    // Equal masks make rimOut zero everywhere.
    case 3:
        copyBevelMask (shape, rim);
        copyBevelMask (shape, inside);
        break;
    default:
        break;
    }

    for (size_t i = 0; i < count; ++i)
    {
        juce::uint32& pixel = image.pixels[i];
        if (style == 3)
        {
            // Replaces the pixel instead of blending, so the image's earlier content is lost even
            // where coverage is 0.
            pixel = bevelCutPixel (source.pixels[i], inside.pixels[i]);
            continue;
        }
        // The rim goes down first so that the inside covers it. The alpha byte of rimColor is
        // ignored, as the mask value takes its place.
        if (rim.pixels[i] != 0)
            blendColourOver (pixel, (rimColor & 0xffffff00u) | rim.pixels[i]);
        if (inside.pixels[i] != 0)
            blendColourOver (pixel, bevelCutPixel (source.pixels[i], inside.pixels[i]));
    }

    // Must be filled before lightTornRim receives it. The difference is taken as int and clamped:
    // rim 100 with inside 180 gives 0, not a wrapped byte.
    if (rimOut != nullptr)
        for (size_t i = 0; i < count; ++i)
            rimOut->pixels[i] = (juce::uint8) std::max (rim.pixels[i] - inside.pixels[i], 0);

    if (style == 0)
    {
        // Only a lit rim shows the paper grain (null when the pack or the item is missing).
        const auto paperTexture =
            shading != nullptr ? loadPackTexture ("Generic_Shared_Content", "Newsprint_t") : nullptr;
        // Runs after the compositing because it lights the pixels already in image. paperTexture
        // stays in scope for the whole call, which only borrows the pointer.
        lightTornRim (image, rim, rimOut, heights, edge, reliefHeight, scale, bumpUnscaled, shading, grain,
                      paperTexture.get());
    }

    // Shape is both an input and the result of the screen, so it has to hold the rim first.
    // Screening 128 with 128 gives about 192.
    copyBevelMask (rim, shape);
    screenAlphaMask (shape, inside, nullptr);
}
