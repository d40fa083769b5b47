/*
 * Splits the lighting by one light into two passes and also draws a grey preview of the shading.
 * computeLightMaps stores the diffuse and highlight strength of each pixel, and applyLightMaps
 * later multiplies them by the light's colours and mixes the result into an image. The maps hold
 * no colour, ambient or gain, so a change to those needs only the second pass, while a change to
 * the relief, material, normalZ or light direction needs both. renderShadingMask stands apart: it
 * uses neither the maps nor the scene's lights.
 */
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <cmath>

namespace
{
// The relief's height at (x, y), less the bump texture where the material has one; 0 without a
// relief.
float lightMapHeight (const FloatPlane* heights, const SxMaterial& material, int x, int y, int width, int height)
{
    // x and y must lie inside the relief; lightMapNormal clamps them before calling.
    float h = heights != nullptr ? heights->getLinePointer (y)[x] : 0.0f;
    if (material.hasBump())
        h -= material.bumpAt ((float) x, (float) y, (float) width, (float) height);
    return h;
}

// The unit normal at (x, y) from the four neighbours (clamped to the edges) of a width x height
// relief, the same as the full lighting model's.
void lightMapNormal (float normal[3], const FloatPlane* heights, const SxMaterial& material, int x, int y, int width,
                     int height, float normalZ)
{
    // Each neighbour has the bump texture taken off before the subtraction, so the bumps tilt the
    // normal just as the relief does. With neither relief nor bumps, all four are 0 and the normal
    // points straight along z.
    const float hl = lightMapHeight (heights, material, std::max (x - 1, 0), y, width, height);
    const float hr = lightMapHeight (heights, material, std::min (x + 1, width - 1), y, width, height);
    const float hu = lightMapHeight (heights, material, x, std::max (y - 1, 0), width, height);
    const float hd = lightMapHeight (heights, material, x, std::min (y + 1, height - 1), width, height);
    normal[0] = hl - hr;
    normal[1] = hu - hd;
    normal[2] = normalZ * 0.5f;
    normalizeVector3 (normal);
}

float dot3 (const float a[3], const float b[3]) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

void SxShading::computeLightMaps (FloatPlane& diffuse, FloatPlane& specular, const FloatPlane& heights,
                                  const SxMaterial& material, int lightIndex, FloatBox& area) const
{
    // The maps may be larger than the relief, and the surplus is not written. If one is too small
    // nothing is written and area stays unclipped.
    if (heights.width <= 0 || heights.height <= 0 || diffuse.width < heights.width || diffuse.height < heights.height ||
        specular.width < heights.width || specular.height < heights.height)
        return;
    area.clipTo (FloatBox (0.0f, 0.0f, (float) (heights.width - 1), (float) (heights.height - 1)));
    // lightIndex must be a valid index into lights, and applyLightMaps needs the same one for the
    // maps to match the light's colours.
    const SxLight& light = *lights[(size_t) lightIndex];
    const float specularScale = material.specularGain * (material.specularStrength * 2.0f);
    for (int y = (int) area.top; y <= (int) area.bottom; ++y)
    {
        float* d = diffuse.getLinePointer (y);
        float* s = specular.getLinePointer (y);
        for (int x = (int) area.left; x <= (int) area.right; ++x)
        {
            float normal[3];
            lightMapNormal (normal, &heights, material, x, y, heights.width, heights.height, normalZ);
            const float f = dot3 (normal, light.direction);
            // Stored with its sign; applyLightMaps does the test for values above 0.
            d[x] = f;
            // Where the light does not reach, the highlight is never read.
            s[x] = f > 0.0f ? std::pow (f, material.specularExponent) * specularScale : 0.0f;
        }
    }
}

// Lights the image in place with ambient plus a single light, so a second call works on already
// lit pixels. The maps must have been computed for at least the clipped area.
void SxShading::applyLightMaps (SxImageRgbaBytes& image, const FloatPlane& diffuse, const FloatPlane& specular,
                                int lightIndex, float amount, FloatBox& area) const
{
    if (image.width <= 0 || image.height <= 0 || diffuse.width < image.width || diffuse.height < image.height ||
        specular.width < image.width || specular.height < image.height)
        return;
    area.clipTo (image.getClipBox());
    const SxLight& light = *lights[(size_t) lightIndex];
    using namespace sxpixel;
    // Gain comes first, then the floor at 0, then the byte: 0.5 at gain 1 is 127.5 and becomes
    // 127. With 0.0f as the first argument, std::max also turns a NaN into 0.
    const auto channel = [this] (float v) { return truncToByte (std::max (0.0f, v * gain) * 255.0f); };
    for (int y = (int) area.top; y <= (int) area.bottom; ++y)
    {
        juce::uint32* row = image.getLinePointer (y);
        const float* dRow = diffuse.getLinePointer (y);
        const float* sRow = specular.getLinePointer (y);
        for (int x = (int) area.left; x <= (int) area.right; ++x)
        {
            const juce::uint32 p = row[x];
            const float A = (float) alphaOf (p) / 255.0f, R = (float) byteOf (p, 1) / 255.0f,
                        G = (float) byteOf (p, 2) / 255.0f, B = (float) byteOf (p, 3) / 255.0f;
            float a = A * ambientAlpha, r = R * ambientRed, g = G * ambientGreen, b = B * ambientBlue;
            const float d = dRow[x];
            if (d > 0.0f)
            {
                // Diffuse light is tinted by the pixel's own channels, whereas the highlight below
                // adds the light's colour alone, so it shows on black pixels too.
                r += light.workRed * R * d;
                g += light.workGreen * G * d;
                b += light.workBlue * B * d;
                a += light.workIntensity * A * d;
                const float s = sRow[x];
                if (s > 0.0f)
                {
                    r += s * light.workRed;
                    g += s * light.workGreen;
                    b += s * light.workBlue;
                    a += s * light.workIntensity;
                }
            }
            // The lit word is built from the pixel as it was read, and only then mixed in by
            // amount.
            lerpColour (row[x], makeWord (channel (a), channel (r), channel (g), channel (b)), amount);
        }
    }
}

// Overwrites the mask bytes inside the clipped area. heights may be null, in which case only the
// bump texture shapes the surface.
void SxShading::renderShadingMask (SxImageAlphaByte& mask, const FloatPlane* heights, const SxMaterial& material,
                                   FloatBox& area) const
{
    if (mask.width <= 0 || mask.height <= 0 ||
        (heights != nullptr && (heights->width < mask.width || heights->height < mask.height)))
        return;
    area.clipTo (mask.getClipBox());
    const SxLight light; // the default light, whatever the scene holds
    const float specularScale = material.specularGain * (material.specularStrength * 2.0f);
    for (int y = (int) area.top; y <= (int) area.bottom; ++y)
    {
        juce::uint8* row = mask.getLinePointer (y);
        for (int x = (int) area.left; x <= (int) area.right; ++x)
        {
            float normal[3];
            lightMapNormal (normal, heights, material, x, y, mask.width, mask.height, normalZ);
            const float d = dot3 (normal, light.direction);
            // Facing away, the highlight's power has no real value: the byte is black.
            if (d < 0.0f)
            {
                row[x] = 0;
                continue;
            }
            // A surface edge-on to the light gets the floor of 0.125 without calling std::pow,
            // which would return 1 for a zero exponent. Full facing with a specularScale of 0.5
            // gives 0.5 + 0.125 + 0.25 = 0.875, or byte 223 at gain 1; edge-on gives 31.
            const float v = d == 0.0f
                                ? 0.125f
                                : d * 0.5f + 0.125f + (std::pow (d, material.specularExponent) * specularScale) * 0.5f;
            row[x] = (juce::uint8) sxpixel::truncToByte (v * gain * 255.0f);
        }
    }
}
