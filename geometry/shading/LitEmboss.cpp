/*
 * Lights and shadows an RGBA image in place, driven by eight-bit masks. The two emboss methods
 * bring the relief to the image's size, take a surface normal from height differences in a three
 * by three window, and turn its angle to the light into a colour change that leaves alpha alone:
 * one adds and subtracts light, the other multiplies. The three shadow methods blur a mask, scale
 * a colour's alpha by it and blend the result over or behind the pixels. Whole-pixel offsets and
 * inclusive bounds are clamped before row pointers are taken.
 */
#include "geometry/PixelCompositing.h"
#include "geometry/shading/SxLight.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The relief at the image's size: itself when it fits untiled, else a tiled copy held in keep.
const SxImageAlphaByte& reliefAtImageSize (SxImageAlphaByte& relief, float tileScale, int width, int height,
                                           std::unique_ptr<SxImageAlphaByte>& keep)
{
    // Here keep stays null and nothing is copied. In the other case the returned reference lives
    // only as long as keep, so the caller must hold both together.
    if (relief.width == width && relief.height == height && tileScale == 1.0f)
        return relief;
    keep = std::make_unique<SxImageAlphaByte> (width, height);
    const float origin[2] = { 0.0f, 0.0f };
    fillTiledTexture (*keep, relief, tileScale, origin);
    return *keep;
}

// A float truncated toward zero, kept far inside int so that odd inputs cannot overflow.
int truncatedEdge (float v) noexcept
{
    return (int) juce::jlimit (-1.0e8f, 1.0e8f, v);
}

// The colour with its alpha scaled by a mask byte: (o + o / 256) >> 8, o = v * alpha + 128.
juce::uint32 colourAtCoverage (juce::uint32 color, int v) noexcept
{
    // Rounded division by 255 without a divide: v = 128 and alpha = 128 give o = 16512, then
    // (16512 + 64) >> 8 = 64. Full mask and full alpha give 65153, then 65407 >> 8 = 255, so full
    // coverage loses nothing.
    const int o = v * sxpixel::alphaOf (color) + 128;
    return (color & 0xffffff00u) | (juce::uint32) ((o + o / 256) >> 8);
}

// Two box passes at radius / 2, through a second mask and back.
void blurTwice (SxImageAlphaByte& mask, float radius)
{
    SxImageAlphaByte pass (mask.width, mask.height);
    // The caller's mask is overwritten with the result, which is why the shadow methods pass a
    // working mask and not the one they were given.
    boxBlurAlpha (mask, pass, radius * 0.5f);
    boxBlurAlpha (pass, mask, radius * 0.5f);
}

// Shades one pixel of the lit emboss. n is the unit normal, dir the unit vector to the light;
// light holds the light's colour bytes (red, green, blue); k holds the pixel back.
void shadeEmbossPixel (juce::uint32& pixel, const float n[3], const float dir[3], const float light[3], float offset,
                       float shine, float k) noexcept
{
    const float dot = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
    // A flat normal (0, 0, 1) has exactly this dot product, so dz is the neutral level: flat
    // relief gets no light and no shade, only the offset.
    const float dz = dir[2];
    juce::uint32 out = pixel & 0xffu;
    for (int i = 1; i < 4; ++i)
    {
        // The offset is a fraction of full scale, so 0.1 adds 25.5. It stands outside k, which
        // scales only the light terms below.
        float v = (float) sxpixel::byteOf (pixel, i) + offset * 255.0f;
        const float lightChannel = light[i - 1];
        if (dot > dz)
        {
            // With dot 0.9 and dz 0.7, t is 0.2 and white light adds 51. A shine of 0.5 adds 255 *
            // 0.04 * 16 * 0.5 = 81.6 more; being quadratic, it favours the slopes that face the
            // light most.
            const float t = dot - dz;
            v += lightChannel * t * k;
            if (shine > 0.0f)
                v += lightChannel * (t * t * 16.0f * shine) * k;
        }
        else
        {
            v -= lightChannel * (dz - dot) * k;
        }
        out |= (juce::uint32) sxpixel::truncToByte (v) << (8 * i);
    }
    pixel = out;
}
} // namespace

// Adds light to slopes facing the lamp and takes it from those turned away, within area if one is
// given. The protect mask weakens the effect pixel by pixel, and a null one means full effect
// everywhere.
void SxImageRgbaBytes::embossWithLight (SxImageAlphaByte& relief, SxImageAlphaByte* protect, float tileScale,
                                        float azimuthDegrees, float elevationValue, float depth, float offset,
                                        float shine, const FloatBox* area)
{
    const int W = width, H = height;
    if (pixels == nullptr || W <= 0 || H <= 0 || relief.pixels == nullptr)
        return;
    // Declared before m because m may refer to the mask it owns; it has to live until the last row
    // is done.
    std::unique_ptr<SxImageAlphaByte> tiled;
    const SxImageAlphaByte& m = reliefAtImageSize (relief, tileScale, W, H, tiled);

    // All four bounds are inclusive. An area wholly outside the image leaves a first bound beyond
    // its last, so the loops do not run.
    int left = 0, top = 0, right = W - 1, bottom = H - 1;
    if (area != nullptr)
    {
        left = std::max (0, truncatedEdge (area->left));
        top = std::max (0, truncatedEdge (area->top));
        right = std::min (W - 1, truncatedEdge (area->right));
        bottom = std::min (H - 1, truncatedEdge (area->bottom));
    }
    if (protect != nullptr && (protect->width < W || protect->height < H))
        protect = nullptr; // a protect mask that does not cover the image cannot be read safely

    // The constant z of every unnormalised normal: smaller means steeper relief. A 1024 pixel
    // image at depth 1 gives 2550 / 0.4 = 6375, against side differences of at most 765. The floor
    // of 0.001 keeps it finite and positive at zero or negative depth, so the length divided by
    // below is never zero.
    const float nz = 2550.0f / std::max (depth * (((float) std::max (W, H) / 1024.0f + 1.0f) * 0.5f) * 0.4f, 0.001f);
    const SxLight light = SxLight::fromDegrees (azimuthDegrees, elevationValue, 0xffffffffu);
    float dir[3];
    light.getDirection (dir);
    const float lightBytes[3] = { (float) sxpixel::byteOf (light.lightColor, 1),
                                  (float) sxpixel::byteOf (light.lightColor, 2),
                                  (float) sxpixel::byteOf (light.lightColor, 3) };

    for (int y = top; y <= bottom; ++y)
    {
        // Rows beyond the top or bottom edge repeat the edge row.
        const juce::uint8* up = m.getLinePointer (std::max (y - 1, 0));
        const juce::uint8* row = m.getLinePointer (y);
        const juce::uint8* down = m.getLinePointer (std::min (y + 1, H - 1));
        juce::uint32* line = getLinePointer (y);
        const juce::uint8* held = protect != nullptr ? protect->getLinePointer (y) : nullptr;
        for (int x = left; x <= right; ++x)
        {
            // The window starts at the pixel's column and never reads the last one.
            const int g = W - 1 - x;
            // Columns collapse near the right edge. With W = 10, x = 6 reads 6, 7, 8; x = 7 reads
            // 7, 8, 8; x = 8 reads column 8 three times, which makes the horizontal difference
            // zero.
            const int c0 = x;
            const int c1 = g >= 2 ? x + 1 : x;
            const int c2 = g >= 3 ? x + 2 : (g == 2 ? x + 1 : x);
            float n[3] = { (float) ((up[c0] + row[c0] + down[c0]) - (up[c2] + row[c2] + down[c2])),
                           (float) ((up[c0] + up[c1] + up[c2]) - (down[c0] + down[c1] + down[c2])), nz };
            const float length = std::sqrt (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& c : n)
                c /= length;
            // A protect byte of 255 gives 0 and blocks the light, 51 gives 0.8, and 0 gives the
            // full effect.
            const float k = held != nullptr ? 1.0f - (float) held[x] / 255.0f : 1.0f;
            shadeEmbossPixel (line[x], n, dir, lightBytes, offset, shine, k);
        }
    }
}

// Multiplies each colour by the ratio of its shade to that of a flat surface, with the light and
// normal held as integers. The window starts at the pixel, so row 0, the last two rows and the
// last two columns stay unchanged.
void SxImageRgbaBytes::bumpEmboss (SxImageAlphaByte& relief, float tileScale, float azimuthDegrees,
                                   float elevationDegrees, float depth, float shadowLevel)
{
    const int W = width, H = height;
    if (pixels == nullptr || W < 3 || H < 4)
        return; // no row lies between row 0 and the last two
    SxImageAlphaByte m (W, H);
    const float origin[2] = { 0.0f, 0.0f };
    fillTiledTexture (m, relief, tileScale, origin);

    const double az = (double) azimuthDegrees * 3.141592653589793 / 180.0;
    const double el = (double) elevationDegrees * 3.141592653589793 / 180.0;
    // Scaling by 255.9 before truncation lets a component of 1 become 255 and never 256.
    const juce::int64 Lx = (juce::int64) (std::cos (az) * std::cos (el) * 255.9);
    const juce::int64 Ly = (juce::int64) (std::sin (az) * std::cos (el) * 255.9);
    const juce::int64 Lz = (juce::int64) (std::sin (el) * 255.9);
    const float spread = std::max ((float) std::max (W, H) / 1024.0f * depth, 0.001f);
    // Depth 0 gives 1785 / 0.001 = 1785000, whose square is about 3.2e12, hence the 64-bit
    // integers. A very large spread truncates this to 0.
    const juce::int64 Nz = (juce::int64) juce::jlimit (-1.0e9f, 1.0e9f, 1785.0f / spread);
    const juce::int64 Nz2 = Nz * Nz, NzLz = Nz * Lz;
    // The shade of flat relief in float form, used as divisor so that flat areas come out almost
    // as they were.
    const float J = (float) std::sin (el) * 255.0f;
    // The fixed shade of slopes facing away. At elevation 45 and level 100 it is 70, so with J
    // near 180.3 a colour byte of 200 falls to about 77.
    const int turnedAway = (int) juce::jlimit (-1.0e9, 1.0e9, std::sin (el) * (double) shadowLevel);

    for (int y = 1; y <= H - 3; ++y)
    {
        const juce::uint8* r0 = m.getLinePointer (y);
        const juce::uint8* r1 = m.getLinePointer (y + 1);
        const juce::uint8* r2 = m.getLinePointer (y + 2);
        juce::uint32* line = getLinePointer (y);
        for (int x = 0; x <= W - 3; ++x)
        {
            const juce::int64 Nx = (r0[x] + r1[x] + r2[x]) - (r0[x + 2] + r1[x + 2] + r2[x + 2]);
            const juce::int64 Ny = (r2[x] + r2[x + 1] + r2[x + 2]) - (r0[x] + r0[x + 1] + r0[x + 2]);
            juce::int64 shade = Lz;
            // Flat pixels take the light's z directly. This also keeps the square root below from
            // being zero when Nz has truncated to 0.
            if (Nx != 0 || Ny != 0)
            {
                const juce::int64 d = Nx * Lx + Ny * Ly + NzLz;
                shade =
                    d < 0 ? turnedAway : (juce::int64) ((double) d / std::sqrt ((double) (Nx * Nx + Ny * Ny + Nz2)));
            }
            const float s = (float) (shade & 0xff);
            juce::uint32 out = line[x] & 0xffu;
            for (int i = 1; i < 4; ++i)
                out |= (juce::uint32) sxpixel::truncToByte ((float) sxpixel::byteOf (line[x], i) * s / J) << (8 * i);
            line[x] = out;
        }
    }
}

// Draws the blurred, offset mask in the given colour over the image, working only on the part of
// the mask that can reach the target.
void SxImageRgbaBytes::drawMaskShadow (SxImageAlphaByte& mask, juce::uint32 color, float radius, float offsetX,
                                       float offsetY, const FloatBox* area)
{
    if (pixels == nullptr || mask.pixels == nullptr || width <= 0 || height <= 0)
        return;
    if (area != nullptr && (area->left > area->right || area->top > area->bottom))
        return;
    const int dx = truncatedEdge (offsetX), dy = truncatedEdge (offsetY);
    // The pixels this call may write, in image coordinates.
    FloatBox target = area != nullptr ? *area : getClipBox();
    target.clipTo (getClipBox());
    const int tl = truncatedEdge (target.left), tt = truncatedEdge (target.top);
    const int tr = truncatedEdge (target.right), tb = truncatedEdge (target.bottom);

    // The mask under the target, moved back by the offset and widened for the blur's reach.
    const float grow = std::max (0.0f, radius) * 1.25f;
    FloatBox read ((float) (tl - dx) - grow, (float) (tt - dy) - grow, (float) (tr - dx) + grow,
                   (float) (tb - dy) + grow);
    if (read.right < 0.0f || read.bottom < 0.0f || read.left > (float) (mask.width - 1) ||
        read.top > (float) (mask.height - 1))
        return; // the shadow of no mask pixel reaches the target
    read.clipTo (mask.getClipBox());
    // Whole-pixel edges make the inclusive size below, last minus first plus one, agree with the
    // origin used to map back.
    read = { std::floor (read.left), std::floor (read.top), std::floor (read.right), std::floor (read.bottom) };
    const int rl = (int) read.left, rt = (int) read.top;
    SxImageAlphaByte copy ((int) read.right - rl + 1, (int) read.bottom - rt + 1);
    copy.copyRegionFrom (mask, read, SxPoint (0.0f, 0.0f));
    blurTwice (copy, radius);

    for (int y = 0; y < copy.height; ++y)
    {
        // Copy row to mask row to image row. The blur margin can land outside the target or the
        // image, so the test must precede getLinePointer.
        const int iy = y + rt + dy;
        if (iy < tt || iy > tb)
            continue;
        const juce::uint8* row = copy.getLinePointer (y);
        juce::uint32* line = getLinePointer (iy);
        for (int x = 0; x < copy.width; ++x)
        {
            const int ix = x + rl + dx;
            if (ix >= tl && ix <= tr && row[x] != 0)
                blendColourOver (line[ix], colourAtCoverage (color, row[x]));
        }
    }
}

void SxImageRgbaBytes::drawDropShadowBehind (juce::uint32 color, float radius, float offsetX, float offsetY)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    SxImageAlphaByte shadow;
    // The alpha is taken before any pixel is written; the loop below raises alpha in the same
    // image, and reading it live would cast shadows from the shadow.
    shadow.copyAlphaFrom (*this);
    blurTwice (shadow, radius);
    const int dx = truncatedEdge (offsetX), dy = truncatedEdge (offsetY);
    // Keeps both y and y + dy inside: at height 10, dy = 3 runs 0 to 6 and dy = -3 runs 3 to 9.
    for (int y = std::max (0, -dy); y < std::min (height, height - dy); ++y)
    {
        const juce::uint8* row = shadow.getLinePointer (y);
        juce::uint32* line = getLinePointer (y + dy);
        for (int x = std::max (0, -dx); x < std::min (width, width - dx); ++x)
        {
            const juce::uint32 behind = colourAtCoverage (color, row[x]);
            if (sxpixel::alphaOf (behind) == 0)
                continue; // the pixel over nothing is itself
            // The order puts the shadow behind: start from the shadow colour, blend the original
            // pixel over it, then store.
            juce::uint32 result = behind;
            blendColourOver (result, line[x + dx]);
            line[x + dx] = result;
        }
    }
}

// Works backwards from each image pixel to the mask pixel it shows, so the whole mask is blurred
// and image pixels that fall outside it are left alone.
void SxImageRgbaBytes::drawMaskShadowAt (SxImageAlphaByte& mask, juce::uint32 color, float radius, float offsetX,
                                         float offsetY, const float position[2])
{
    if (pixels == nullptr || mask.pixels == nullptr || width <= 0 || height <= 0)
        return;
    SxImageAlphaByte blurred (mask);
    blurTwice (blurred, radius);
    const int alpha = sxpixel::alphaOf (color);
    for (int y = 0; y < height; ++y)
    {
        // Position is where the image's origin lies in the mask, and the offset pushes the shadow
        // the other way: position 10 with offset 4 makes image row 0 read mask row 6.
        const int my = truncatedEdge ((float) y + position[1] - offsetY);
        if (my < 0 || my >= blurred.height)
            continue;
        const juce::uint8* row = blurred.getLinePointer (my);
        juce::uint32* line = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            const int mx = truncatedEdge ((float) x + position[0] - offsetX);
            if (mx < 0 || mx >= blurred.width)
                continue;
            const int v = row[mx] * alpha;
            // The same rounding as colourAtCoverage, with the colour's alpha read once outside the
            // loops: 128 * 200 = 25600 gives 100.
            const int a = (v + 128 + ((v + 128) >> 8)) >> 8;
            if (a != 0)
                blendColourOver (line[x], (color & 0xffffff00u) | (juce::uint32) a);
        }
    }
}
