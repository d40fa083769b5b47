/*
 * Turns a height field into surface normals and lights an RGBA image with them in place. The
 * caller either lights one given box itself or shares the rows of the whole image with a few
 * worker threads. Both roads end in illuminateRows, which finds a normal for each pixel the mask
 * lets through and hands it to lightPixel. There refraction, texture and reflection settle the
 * base colour before the lights are added and the result is mixed into the pixel. The threads
 * share the inputs and the chunk counter, so the caller has to wait for the workers before those
 * go out of scope.
 */
#include "geometry/PixelCompositing.h"
#include "geometry/RowChunks.h"
#include "geometry/shading/Illuminate3DThread.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>
#include <memory>
#include <vector>

Illuminate3DThread::Illuminate3DThread (const SxShading* shadingToUse, const SxImageRgbaBytes* sourceImage,
                                        SxImageRgbaBytes* destinationImage, const SxImageAlphaByte* maskImage,
                                        const FloatPlane* heightField, const SxMaterial* materialToUse,
                                        float amountToUse, RowChunks* rowsToTake)
    : juce::Thread ("Illuminate3DThread")
    , shading (shadingToUse)
    , source (sourceImage)
    , destination (destinationImage)
    , mask (maskImage)
    , heights (heightField)
    , material (materialToUse)
    , amount (amountToUse)
    , chunks (rowsToTake)
{
}

Illuminate3DThread::~Illuminate3DThread()
{
    // The driver has waited already; this only guards a thread destroyed on another road.
    waitForThreadToExit (-1);
}

// source and mask may be null, but the other pointers are dereferenced on the way down and must
// stay valid until the thread has ended.
void Illuminate3DThread::run()
{
    shading->illuminateChunks (source, destination, mask, *heights, *material, amount, *chunks);
}

void SxShading::illuminateChunks (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination,
                                  const SxImageAlphaByte* mask, const FloatPlane& heights, const SxMaterial& material,
                                  float amount, RowChunks& chunks) const
{
    // Box edges are inclusive, so an image 640 wide is lit from column 0 to 639.
    const float right = (float) (destination->width - 1);
    int top = 0, bottom = 0;
    // Each chunk builds its own height rows in illuminateRows, so the result does not depend on
    // where the rows are cut or which thread takes them.
    while (chunks.take (top, bottom))
        illuminateRows (source, destination, mask, heights, material, amount,
                        FloatBox (0.0f, (float) top, right, (float) bottom));
}

// Returns only when the lighting is finished. A given area is lit on the calling thread alone; a
// null area means the whole image and may bring in workers.
void SxShading::illuminate (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const SxImageAlphaByte* mask,
                            const FloatPlane& heights, const SxMaterial& material, float amount, FloatBox* area) const
{
    if (destination == nullptr || destination->width <= 0 || destination->height <= 0)
        return;
    const int n = getNumberOfCpus();
    const int W = destination->width, H = destination->height;
    const FloatBox whole (0.0f, 0.0f, (float) (W - 1), (float) (H - 1));
    if (area != nullptr)
    {
        // The caller's own box is clipped, so it comes back changed if it reached outside the
        // image.
        area->clipTo (whole);
        illuminateRows (source, destination, mask, heights, material, amount, *area);
        return;
    }
    // The calling thread counts as one of these: 8 processors give 4 threads, so 3 workers are
    // built below.
    const int threads = std::min (n, 4);
    if (threads <= 1 || H < 2)
    {
        illuminateRows (source, destination, mask, heights, material, amount, whole);
        return;
    }

    // Lit and masked parts of a picture cost very different amounts a row, so the rows are taken
    // in small chunks by whichever thread is free rather than cut into one fixed band a thread.
    RowChunks chunks (0, H - 1, threads);
    // Declared after chunks, so the workers, whose destructors wait, are destroyed before the
    // counter they point to.
    std::vector<std::unique_ptr<Illuminate3DThread>> workers;
    for (int i = 1; i < threads; ++i)
        workers.push_back (std::make_unique<Illuminate3DThread> (this, source, destination, mask, &heights, &material,
                                                                 amount, &chunks));
    for (auto& worker : workers)
        worker->startThread();
    // The caller takes chunks as well, so the rows get done even if a worker is slow to start.
    illuminateChunks (source, destination, mask, heights, material, amount, chunks);
    // The counter running out only means that no chunk is left to take; a worker may still be
    // lighting its last one.
    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
    workers.clear();
}

namespace
{
// The heights of row y for columns left..right, less the bump texture where the material has one.
void fillHeightRow (float* row, const FloatPlane& heights, const SxMaterial& material, int y, int left, int right,
                    int width, int height)
{
    const float* source = heights.getLinePointer (y);
    if (! material.hasBump())
    {
        // The end pointer lies one past the inclusive right column.
        std::copy (source + left, source + right + 1, row + left);
        return;
    }
    for (int x = left; x <= right; ++x)
        row[x] = source[x] - material.bumpAt ((float) x, (float) y, (float) width, (float) height);
}

// The four channels (alpha first) as bytes: max(0, v) * 255, truncated, at most 255, as
// truncToByte gives them one by one. Four lanes at once: the per-pixel model's last steps are
// most of its time otherwise.
inline juce::uint32 litBytes (float a, float r, float g, float b) noexcept
{
    // maxps gives its second operand for a NaN, so a NaN becomes 0 as in truncToByte.
    const __m128 v = _mm_max_ps (_mm_set_ps (b, g, r, a), _mm_setzero_ps());
    // The cap must come before the conversion: a float too large for an int converts to the most
    // negative int, which the packing would turn into 0, so a very bright channel would go black.
    const __m128 scaled = _mm_min_ps (_mm_mul_ps (v, _mm_set1_ps (255.0f)), _mm_set1_ps (255.0f));
    __m128i q = _mm_cvttps_epi32 (scaled);
    // The lanes are already within 0..255, so both packs only narrow them. Lane 0, the alpha, ends
    // in the lowest byte, where the 0xff masks of illuminateRows expect it.
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    return (juce::uint32) _mm_cvtsi128_si32 (q);
}

// Widens the four bytes to floats by interleaving with zeros twice; the lowest byte, alpha, lands
// in lane 0, matching litBytes.
inline __m128 bytesAsFloats (juce::uint32 word) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) word), zero), zero));
}

// lerpColour's bytes: trunc(colour * amount + pixel * (1 - amount)) clamped to 0..255, each lane
// in single precision in the same order.
inline juce::uint32 lerpBytes (juce::uint32 pixel, juce::uint32 colour, float amount) noexcept
{
    // With pixel 100, colour 200 and amount 0.25 a lane gives 50 + 75 = 125. Amount 0 returns the
    // pixel unchanged and amount 1 the colour.
    const __m128 v = _mm_add_ps (_mm_mul_ps (bytesAsFloats (colour), _mm_set1_ps (amount)),
                                 _mm_mul_ps (bytesAsFloats (pixel), _mm_set1_ps (1.0f - amount)));
    const __m128 clamped = _mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (255.0f));
    __m128i q = _mm_cvttps_epi32 (clamped);
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    return (juce::uint32) _mm_cvtsi128_si32 (q);
}

// Clamps a look-up coordinate into 0 .. size - 1 as the refraction, texture and reflection steps do.
float clampLookup (float v, int size) noexcept
{
    // The argument order matters for a NaN: it fails both comparisons and comes out as size - 1,
    // whereas with the arguments swapped std::min would return the NaN.
    return v < 0.0f ? 0.0f : std::min ((float) (size - 1), v);
}
} // namespace

void SxShading::illuminateRows (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination,
                                const SxImageAlphaByte* mask, const FloatPlane& heights, const SxMaterial& material,
                                float amount, const FloatBox& area) const
{
    const int W = destination->width, H = destination->height;
    // The edges are cut to whole pixels and are inclusive: left 3 and right 3 is one column, and a
    // right below left is an empty box.
    const int L = (int) area.left, T = (int) area.top, R = (int) area.right, B = (int) area.bottom;
    if (W <= 0 || H <= 0 || R < L || B < T)
        return;
    // Inputs smaller than the destination would be read past their ends: nothing is lit.
    if (heights.width < W || heights.height < H || (mask != nullptr && (mask->width < W || mask->height < H)) ||
        (source != nullptr && (source->width != W || source->height != H)))
        return;
    // A band reaching outside the image is kept inside it.
    if (L < 0 || T < 0 || R >= W || B >= H)
    {
        FloatBox inside = area;
        inside.clipTo (destination->getClipBox());
        illuminateRows (source, destination, mask, heights, material, amount, inside);
        return;
    }
    // Three rolling rows of heights, indexed by the image column.
    std::vector<float> rows ((size_t) W * 3, 0.0f);
    std::array<float*, 3> buffers { rows.data(), rows.data() + W, rows.data() + 2 * W };
    // The loop expects the rows above and at T to be ready and fetches only the row below. At the
    // top edge row 0 stands in for the missing row above.
    fillHeightRow (buffers[0], heights, material, std::max (T - 1, 0), L, R, W, H);
    fillHeightRow (buffers[1], heights, material, T, L, R, W, H);
    // Fixed for the whole band; a smaller value lets the same height differences tilt the normal
    // further.
    const float nz = normalZ * 0.5f;

    for (int y = T; y <= B; ++y)
    {
        const float* previous = buffers[0];
        const float* current = buffers[1];
        float* next = buffers[2];
        fillHeightRow (next, heights, material, std::min (y + 1, H - 1), L, R, W, H);
        const juce::uint8* maskRow = mask != nullptr ? mask->getLinePointer (y) : nullptr;
        juce::uint32* out = destination->getLinePointer (y);
        for (int x = L; x <= R; ++x)
        {
            // No mask counts as 255 everywhere. A mask byte of 0 leaves the pixel untouched, even
            // when a surface colour is set.
            const int m = maskRow != nullptr ? (int) maskRow[x] : 255;
            if (m == 0)
                continue;
            // The normal leans towards the lower side: 3 on the left and 1 on the right give x =
            // 2. At the image edge the pixel itself replaces the missing neighbour, so the
            // difference spans one step instead of two.
            float normal[3] = { current[std::max (x - 1, 0)] - current[std::min (x + 1, W - 1)], previous[x] - next[x],
                                nz };
            normalizeVector3 (normal);
            juce::uint32 colour = out[x];
            if (useSurfaceColor)
            {
                // The surface colour replaces the destination pixel, with its alpha scaled by the
                // mask: alpha 200 under mask 128 becomes 100 after truncation.
                const auto a = (juce::uint32) ((float) sxpixel::alphaOf (surfaceColor) * ((float) m / 255.0f));
                colour = (surfaceColor & 0xffffff00u) | (a & 0xffu);
            }
            // Kept before lighting, since lightPixel changes the alpha along with the colour
            // channels.
            const juce::uint32 a0 = colour & 0xffu;
            lightPixel (source, colour, normal, material, amount * (float) m / 255.0f, current[x], (float) x,
                        (float) y);
            if (! illuminateAsTranslucent)
                colour = (colour & 0xffffff00u) | a0;
            out[x] = colour;
        }
        // The current row becomes the previous one and the next becomes the current; the oldest
        // buffer is overwritten on the next turn.
        buffers = { buffers[1], buffers[2], buffers[0] };
    }
}

// Weight of a spot light at (x, y): 1 within half the radius, falling smoothly to 0 at the full
// radius. Azimuth counts in whole turns and elevation in right angles, so elevation 1 puts the
// centre in the middle of the image, and elevation 0.5 with azimuth 0 puts it at the middle of the
// right edge.
float SxShading::spotLightWeight (const SxLight& light, float x, float y) const noexcept
{
    // The disc's centre: the light's direction laid flat on the image, reaching just past its
    // corners at the horizon.
    const double ce = std::cos ((double) light.elevation * 3.141592653589793 / 2.0);
    const double az = (double) light.azimuth * 6.283185307179586;
    const float px = juce::jlimit (-1.4142133f, 1.4142133f, (float) (std::cos (az) * ce * 1.4142133));
    const float py = juce::jlimit (-1.4142133f, 1.4142133f, (float) (std::sin (az) * ce * 1.4142133));
    const float cx = px * imageWidth / 2.0f + imageWidth / 2.0f;
    const float cy = py * imageHeight / 2.0f + imageHeight / 2.0f;
    const float radius = std::max (imageWidth, imageHeight) * light.featherDistance;
    const float dist = std::sqrt ((x - cx) * (x - cx) + (y - cy) * (y - cy));
    if (dist <= radius / 2.0f)
        return 1.0f;
    if (dist > radius)
        return 0.0f;
    // Radius 100 and distance 75 give t = 0.5 and a weight of 0.5. A radius of 0 never gets here,
    // as one of the two tests above has returned, so the division is by a positive number.
    const float t = (dist - radius / 2.0f) / (radius / 2.0f);
    return 1.0f - (3.0f - 2.0f * t) * t * t;
}

void SxShading::lightPixel (const SxImageRgbaBytes* source, juce::uint32& pixel, const float n[3],
                            const SxMaterial& material, float amount, float height, float x, float y) const noexcept
{
    using namespace sxpixel;
    // A working copy: pixel keeps its incoming value for the final mix.
    juce::uint32 c = pixel;
    if (useSurfaceColor)
        blendColorOverPixel (reinterpret_cast<juce::uint8*> (&c), surfaceColor, 1.0f);

    if (material.refraction > 0.0f && source != nullptr)
    {
        // The look-up shifts against the normal, further where the relief is higher: height 10,
        // normal 0.5 and refraction 0.2 read one pixel to the left. A flat spot reads its own
        // position.
        const float sx = clampLookup (x - height * n[0] * material.refraction, source->width);
        const float sy = clampLookup (y - height * n[1] * material.refraction, source->height);
        juce::uint32 bg = source->sample (sx, sy, 1);
        if (useSurfaceColor)
            blendColourOver (bg, surfaceColor);
        blendColorOverPixel (reinterpret_cast<juce::uint8*> (&c), bg, 1.0f);
    }

    int Rb = byteOf (c, 1), Gb = byteOf (c, 2), Bb = byteOf (c, 3);
    const float t = material.textureMix;
    if (t != 0.0f && material.texture != nullptr && source != nullptr)
    {
        const auto& tex = *material.texture;
        const float ax = (float) tex.width / (float) source->width * x;
        const float ay = (float) tex.height / (float) source->height * y;
        // The normal moves the look-up a fraction of the way to the edge it points at. In a
        // texture 100 wide, position 40 goes to 70 for a normal of 0.5 and to 20 for -0.5.
        const float u = clampLookup (ax + n[0] * (n[0] < 0.0f ? ax : (float) tex.width - ax), tex.width);
        const float v = clampLookup (ay + n[1] * (n[1] < 0.0f ? ay : (float) tex.height - ay), tex.height);
        const juce::uint32 s = tex.sample (u, v, 1);
        Rb = std::min ((int) ((float) Rb * (1.0f - t) + (float) byteOf (s, 1) * t), 255);
        Gb = std::min ((int) ((float) Gb * (1.0f - t) + (float) byteOf (s, 2) * t), 255);
        Bb = std::min ((int) ((float) Bb * (1.0f - t) + (float) byteOf (s, 3) * t), 255);
    }
    const float r = material.reflectionMix;
    if (r != 0.0f && material.reflection != nullptr)
    {
        const auto& ref = *material.reflection;
        const float w = (float) ref.width, h = (float) ref.height;
        // Same idea at a quarter of the strength, but in image pixels, not scaled to the picture:
        // x = 100, width 300 and normal 0.4 read column 120.
        const float u = clampLookup (x + n[0] * 0.25f * (n[0] >= 0.0f ? w - x : x), ref.width);
        const float v = clampLookup (y + n[1] * 0.25f * (n[1] >= 0.0f ? h - y : y), ref.height);
        const juce::uint32 s = ref.sample (u, v, 1);
        Rb = std::min ((int) ((float) byteOf (s, 1) * r + (float) Rb * (1.0f - r)), 255);
        Gb = std::min ((int) ((float) byteOf (s, 2) * r + (float) Gb * (1.0f - r)), 255);
        Bb = std::min ((int) ((float) byteOf (s, 3) * r + (float) Bb * (1.0f - r)), 255);
    }

    const float A = (float) alphaOf (c) / 255.0f, R = (float) Rb / 255.0f, G = (float) Gb / 255.0f,
                B = (float) Bb / 255.0f;
    // Ambient light is the base, so a pixel that no light reaches still gets this much.
    float la = A * ambientAlpha, lr = R * ambientRed, lg = G * ambientGreen, lb = B * ambientBlue;
    const float specularScale = material.specularGain * (material.specularStrength * 2.0f);
    float sr = 0.0f, sg = 0.0f, sb = 0.0f, si = 0.0f;
    for (const auto& lightPtr : lights)
    {
        const SxLight& light = *lightPtr;
        if (light.lightType == 0)
        {
            const float d = n[0] * light.direction[0] + n[1] * light.direction[1] + n[2] * light.direction[2];
            // A light behind the surface adds nothing, and the test keeps negative bases away from
            // std::pow, which gives NaN for them with a fractional exponent.
            if (d > 0.0f)
            {
                la += light.workIntensity * A * d;
                lr += light.workRed * R * d;
                lg += light.workGreen * G * d;
                lb += light.workBlue * B * d;
                // The highlight is not multiplied by the surface's channels, so it shows the
                // light's colour even on a black or clear pixel.
                const float sp = std::pow (d, material.specularExponent) * specularScale;
                la += light.workIntensity * sp;
                lr += light.workRed * sp;
                lg += light.workGreen * sp;
                lb += light.workBlue * sp;
            }
            // Outside the test on d, so a surface turned away from the light itself can still
            // catch its mirrored twin.
            if (caustic > 0.0f)
            {
                // The light mirrored in y.
                const float d2 = light.direction[0] * n[0] - light.direction[1] * n[1] + light.direction[2] * n[2];
                if (d2 > 0.0f)
                {
                    // Full facing gives 0.976 times caustic; below a d2 of about 0.01 the sum is
                    // negative and is held at 0, which also keeps the power below real.
                    const float k = std::max (std::sqrt (d2) * 0.16f + d2 * 0.84000003f - 0.024f, 0.0f) * caustic;
                    const float w = light.workIntensity * 0.6667f;
                    la += w * A * k;
                    lr += w * R * k;
                    lg += w * G * k;
                    lb += w * B * k;
                    const float e = std::pow (k, 2.3460002f * 2.3460002f) * 2.346f * 0.44000006f * w;
                    la += e;
                    lr += e;
                    lg += e;
                    lb += e;
                }
            }
        }
        else if (light.lightType == 1)
        {
            // Spot lights ignore the normal and are only summed here; they are laid over the
            // finished result after the loop.
            const float f = spotLightWeight (light, x, y);
            sr += f * light.workRed;
            sg += f * light.workGreen;
            sb += f * light.workBlue;
            si += f * light.workIntensity;
        }
    }

    // Applied before the spot lights are laid over, so gain does not scale them.
    la *= gain;
    lr *= gain;
    lg *= gain;
    lb *= gain;
    if (si > 0.0f)
    {
        // Composites the spot sum over the lit colour: si = 0.5 over la = 0.5 gives a2 = 0.75.
        // Skipping si = 0 avoids dividing 0 by 0 when la is 0 too.
        const float a2 = (1.0f - la) * si + la;
        lr = (si * sr + (a2 - si) * lr) / a2;
        lg = (si * sg + (a2 - si) * lg) / a2;
        lb = (si * sb + (a2 - si) * lb) / a2;
        la = a2;
    }
    // The surface's own alpha is added to the lit alpha, and amount, already scaled by the mask,
    // decides how far the incoming pixel moves towards the result.
    pixel = lerpBytes (pixel, litBytes (la + A, lr, lg, lb), amount);
}
