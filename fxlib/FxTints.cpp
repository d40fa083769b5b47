/*
 * Recolours pictures by brightness: tints that run from black through a colour to white,
 * two-colour and five-stop gradient maps, a masked multiply, a soft light and a tinted glow.
 * Pixels are words with alpha in the low byte, and most steps build the new colour first and then
 * mix it with the old pixel by a weight. The fast tints replace that arithmetic with shared
 * tables, which must be ready before tintByTables reads them. softGlowTint chains a contrast step,
 * a blur and glowBlendAndTint, which ends in the plain luminance tint.
 */
#include "fxlib/FxTints.h"
#include "fxlib/sketch/BlendTables.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/UnsharpMask.h"
#include <algorithm>
#include <emmintrin.h>
#include <memory>

namespace
{
constexpr juce::uint32 tintOpaqueBlack = 0x000000ffu;
constexpr juce::uint32 tintOpaqueWhite = 0xffffffffu;

// Giving the new colour the pixel's own alpha before a mix leaves both sides with the same alpha,
// so only colour moves.
inline juce::uint32 tintWithAlphaOf (juce::uint32 colour, juce::uint32 alphaSource) noexcept
{
    return (colour & 0xffffff00u) | (alphaSource & 0xffu);
}

inline int tintTableByte (const juce::int32* table, int row, int value) noexcept
{
    // row is the weight and must lie in 0..255, as must value; nothing here checks the range.
    return table[row * 256 + value] & 0xff;
}

// The table step of the fast tints: tone by the lightness ramps, then mixed in by weight w.
// Returns the red, green and blue bytes of the result (alpha left to the caller).
juce::uint32 tintByTables (juce::uint32 pixel, juce::uint32 colour, int w) noexcept
{
    const int s = sxpixel::byteOf (pixel, 1) + sxpixel::byteOf (pixel, 2) + sxpixel::byteOf (pixel, 3);
    int base, t;
    // s runs from 0 to 765. The darker half blends the colour with black, the brighter half with
    // white, each with its own ramp for the colour's share.
    if (s <= 382)
    {
        base = 0;
        t = (int) rampUpTable[s];
    }
    else
    {
        base = 255;
        t = (int) rampDownTable[s];
    }
    juce::uint32 out = 0;
    for (int c = 1; c < 4; ++c)
    {
        const int tone =
            (tintTableByte (blendTableKeep, t, base) + tintTableByte (blendTableTake, t, sxpixel::byteOf (colour, c))) &
            0xff;
        // The same pair of tables serves again, now with w as the share of the tone and the rest
        // left to the pixel.
        const int v =
            (tintTableByte (blendTableTake, w, tone) + tintTableByte (blendTableKeep, w, sxpixel::byteOf (pixel, c))) &
            0xff;
        out |= (juce::uint32) v << (8 * c);
    }
    return out;
}

// f(a, v) of the glow: a soft light of v by a in 0..1, truncated and clamped.
inline int glowSoftLight (float a, int v) noexcept
{
    const float fv = (float) v;
    // At a = 0.5 v is unchanged. For v = 100, a = 1 gives 150, a = 0.25 gives 100 - 155 * 0.5 =
    // 22.5, cut to 22, and a = 0 gives -55, clamped to 0.
    const float r = a > 0.5f ? fv + (a - 0.5f) * fv : fv - (1.0f - fv / 255.0f) * 255.0f * (1.0f - 2.0f * a);
    return sxpixel::truncToByte (r);
}

// ((x >> 8) + x) >> 8 of x = product + 128: a product of two bytes divided by 255, rounded.
inline int softLightDivide (int product) noexcept
{
    // Avoids a division: 128 * 255 = 32640 becomes 32768, then (128 + 32768) >> 8 = 128.
    const int x = product + 128;
    return ((x >> 8) + x) >> 8;
}

// Index of the gradient maps clamped to the table; the table always has 4 x count + 1 entries.
inline juce::uint32 gradientEntry (const std::vector<juce::uint32>& table, int index) noexcept
{
    return table[(size_t) juce::jlimit (0, (int) table.size() - 1, index)];
}
} // namespace

void tintPixelByLuminance (juce::uint32& pixel, juce::uint32 colour, float amount) noexcept
{
    const float l =
        (float) (sxpixel::byteOf (pixel, 1) + sxpixel::byteOf (pixel, 2) + sxpixel::byteOf (pixel, 3)) / 765.0f;
    juce::uint32 tone;
    float t;
    // The pure colour appears at l = 0.5, where both branches meet with t = 1. A channel sum of
    // 612 gives l = 0.8 and t = 0.4, so the tone is 40 percent colour and the rest white.
    if (l <= 0.5f)
    {
        tone = tintOpaqueBlack;
        t = 2.0f * l;
    }
    else
    {
        tone = tintOpaqueWhite;
        t = 1.0f - (l - 0.5f) * 2.0f;
    }
    lerpColour (tone, colour, t);
    lerpColour (pixel, tintWithAlphaOf (tone, pixel), amount);
}

void tintPixelByLuminanceFast (juce::uint32& pixel, juce::uint32 colour)
{
    ensureLightnessRampTables();
    // The colour's alpha is the tint weight, and the result is made opaque whatever alpha the
    // pixel had.
    pixel = tintByTables (pixel, colour, sxpixel::alphaOf (colour)) | 0xffu;
}

void tintPixelByLuminanceScaled (juce::uint32& pixel, juce::uint32 colour, float amount)
{
    if (sxpixel::alphaOf (colour) == 0)
        return;
    ensureLightnessRampTables();
    // The limit comes before the conversion because a float outside the range of int has no
    // defined result; the byte cast then keeps the table row within 0..255. Alpha 200 with amount
    // 0.5 gives 100.
    const int w = (juce::uint8) (int) juce::jlimit (-1.0e6f, 1.0e6f, (float) sxpixel::alphaOf (colour) * amount);
    pixel = tintByTables (pixel, colour, w) | (pixel & 0xffu);
}

void SxImageRgbaBytes::shadowTint (juce::uint32 colour, float amount)
{
    const size_t count = pixels == nullptr ? 0 : (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        juce::uint32& p = pixels[i];
        const int m = (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 3;
        juce::uint32 tone = tintOpaqueWhite;
        // The factor is 1 / 255, so a black pixel gets the pure colour as its tone and a white one
        // stays white.
        lerpColour (tone, colour, 1.0f - (float) m * 0.003921569f);
        lerpColour (p, tintWithAlphaOf (tone, p), amount);
    }
}

void duotone (SxImageRgbaBytes& image, juce::uint32 darkColour, juce::uint32 lightColour)
{
    const size_t count = image.pixels == nullptr ? 0 : (size_t) image.width * (size_t) image.height;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 p = image.pixels[i];
        const float x =
            (float) ((sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 3) * 0.003921569f;
        int c[3];
        // Channels are mixed one by one and truncated: dark 20 and light 220 at a mean of 128 (x =
        // 0.502) give 120.39, stored as 120.
        for (int k = 0; k < 3; ++k)
            c[k] = sxpixel::truncToByte ((float) sxpixel::byteOf (darkColour, k + 1) * (1.0f - x) +
                                         (float) sxpixel::byteOf (lightColour, k + 1) * x);
        image.pixels[i] = sxpixel::makeWord (sxpixel::alphaOf (p), c[0], c[1], c[2]);
    }
}

std::vector<juce::uint32> gradientMapTable (const std::vector<juce::uint32>& stops, int count)
{
    std::vector<juce::uint32> table;
    // Just the first five stops are used. A failed check returns an empty table, which both
    // gradient maps test for before indexing.
    if (stops.size() < 5 || count < 1)
        return table;
    table.reserve ((size_t) (4 * count + 1));
    for (int segment = 0; segment < 4; ++segment)
        for (int i = 0; i < count; ++i)
        {
            juce::uint32 entry = stops[(size_t) segment];
            // i / count stays below 1, so a segment never reaches its end stop; the next segment
            // begins with that stop, and the last one is added after the loop.
            lerpColour (entry, stops[(size_t) segment + 1], (float) i / (float) count);
            table.push_back (entry);
        }
    table.push_back (stops[4]);
    return table;
}

namespace tintsinternal
{
int gradientMapIndex (juce::uint32 pixel, float k) noexcept
{
    // The weights add up to 1, so a white pixel comes out at about 255 * k, which can be one past
    // the last entry; the caller has to limit it.
    const float lum = (float) sxpixel::byteOf (pixel, 1) * 0.32f + (float) sxpixel::byteOf (pixel, 2) * 0.39f +
                      (float) sxpixel::byteOf (pixel, 3) * 0.29f;
    return sxpixel::truncToByte (lum * k);
}

void gradientMapPixels (juce::uint32* pixels, size_t count, const juce::uint32* table, int tableSize, float k) noexcept
{
    // Four pixels a step with the same single-precision products and sums, in the same order, as
    // gradientMapIndex: SSE2 float arithmetic rounds each step exactly as the scalar form does.
    const int last = tableSize - 1;
    const __m128i byteMask = _mm_set1_epi32 (0xff);
    const __m128 wr = _mm_set1_ps (0.32f), wg = _mm_set1_ps (0.39f), wb = _mm_set1_ps (0.29f), scale = _mm_set1_ps (k);
    // Two limits in one: 255 matches the byte clamp of gradientMapIndex, and last keeps the lookup
    // inside the table. The table must have at least one entry.
    const __m128i top = _mm_set1_epi32 (std::min (255, last));
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i p = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + i));
        const __m128 r = _mm_cvtepi32_ps (_mm_and_si128 (_mm_srli_epi32 (p, 8), byteMask));
        const __m128 g = _mm_cvtepi32_ps (_mm_and_si128 (_mm_srli_epi32 (p, 16), byteMask));
        // No mask is needed, because the logical shift fills the upper bits with zeros.
        const __m128 b = _mm_cvtepi32_ps (_mm_srli_epi32 (p, 24));
        const __m128 lum = _mm_add_ps (_mm_add_ps (_mm_mul_ps (r, wr), _mm_mul_ps (g, wg)), _mm_mul_ps (b, wb));
        // Truncates toward zero as the scalar conversion does, so a pixel gets the same entry in
        // this loop or in the tail.
        __m128i index = _mm_cvttps_epi32 (_mm_mul_ps (lum, scale));
        // Every index is at least 0; at most 255 and the table's last entry (a compare and a blend,
        // SSE2 has no 32-bit minimum).
        const __m128i over = _mm_cmpgt_epi32 (index, top);
        index = _mm_or_si128 (_mm_and_si128 (over, top), _mm_andnot_si128 (over, index));
        // SSE2 cannot look up a table by vector, so the four indices go through memory.
        alignas (16) juce::int32 lanes[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), index);
        pixels[i] = table[lanes[0]];
        pixels[i + 1] = table[lanes[1]];
        pixels[i + 2] = table[lanes[2]];
        pixels[i + 3] = table[lanes[3]];
    }
    // Handles the last one to three pixels, and the whole run when count is below four.
    for (; i < count; ++i)
        pixels[i] = table[std::min (last, gradientMapIndex (pixels[i], k))];
}
} // namespace tintsinternal

void gradientMap (const std::vector<juce::uint32>& stops, SxImageRgbaBytes& image)
{
    if (stops.size() < 5 || image.pixels == nullptr)
        return;
    // Five stops give 51 steps a segment and 205 entries, so k is about 0.804 and luminance 128
    // reads entry 102. More than 255 stops make the count 0 and the table empty.
    const auto table = gradientMapTable (stops, 255 / (int) stops.size());
    if (table.empty())
        return;
    const float k = (float) table.size() / 255.0f;
    tintsinternal::gradientMapPixels (image.pixels, (size_t) image.width * (size_t) image.height, table.data(),
                                      (int) table.size(), k);
}

void gradientMapDetailed (SxImageRgbaBytes& image, const std::vector<juce::uint32>& stops)
{
    if (stops.size() < 5 || image.pixels == nullptr)
        return;
    const auto table = gradientMapTable (stops, 255 / ((int) stops.size() - 1));
    if (table.empty())
        return;
    SxImageAlphaByte grey;
    grey.copyGreyFrom (image);
    // The factor is 1 / 1024, so the radius is 80 pixels for a picture whose larger side is 1024.
    // Sharpening the grey first makes local detail, not just overall brightness, choose the
    // colour.
    UnsharpMask::applyToAlpha (grey, grey, maxInt (image.width, image.height) * 0.0009765625 * 80.0, 1.0);
    const float divisor = (float) table.size() / 255.0f;
    const size_t count = (size_t) image.width * (size_t) image.height;
    for (size_t i = 0; i < count; ++i)
        image.pixels[i] = gradientEntry (table, (int) ((float) grey.pixels[i] / divisor));
}

void SxImageRgbaBytes::multiplyColourThroughMask (const SxImageAlphaByte& mask, juce::uint32 colour)
{
    if (pixels == nullptr || mask.pixels == nullptr)
        return;
    // Only the area covered by both picture and mask is changed.
    const int w = std::min (width, mask.width), h = std::min (height, mask.height);
    const int colourAlpha = sxpixel::alphaOf (colour);
    for (int y = 0; y < h; ++y)
    {
        juce::uint32* row = getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const juce::uint32 p = row[x];
            juce::uint32 multiplied = p & 0xffu;
            for (int c = 1; c < 4; ++c)
                multiplied |=
                    (juce::uint32) sxpixel::clampByte ((sxpixel::byteOf (p, c) * sxpixel::byteOf (colour, c)) >> 8)
                    << (8 * c);
            // The shift divides by 256, so a full mask with an opaque colour gives 254 and a trace
            // of the original pixel remains.
            const int k = (juce::uint8) ((m[x] * colourAlpha) >> 8);
            lerpColour (multiplied, p, 1.0f - (float) k / 255.0f);
            row[x] = multiplied;
        }
    }
}

int softLightStep (int a, int c) noexcept
{
    // Mixes the screen and the product of a and c, with a itself as the weight of the screen. a =
    // 128 stays 128 for c = 128 and rises to 192 for c = 255.
    const int screen = 255 - softLightDivide ((255 - a) * (255 - c));
    return softLightDivide (screen * a) + softLightDivide (softLightDivide (a * c) * (255 - a));
}

void softLightImages (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    if (destination.pixels == nullptr)
        return;
    // Three steps with one blend byte depend on the two bytes only.
    std::unique_ptr<juce::uint8[]> table (new juce::uint8[256 * 256]);
    // The 65536 results are worked out once, so each channel below costs one lookup however large
    // the picture is.
    for (int c = 0; c < 256; ++c)
        for (int a = 0; a < 256; ++a)
            table[(size_t) (c * 256 + a)] = (juce::uint8) softLightStep (softLightStep (softLightStep (a, c), c), c);
    const int w = std::min (base.width, destination.width), h = std::min (base.height, destination.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Both start at 0, the value that stands if getPixelIfInside does not fill them in.
            juce::uint32 a = 0, c = 0;
            base.getPixelIfInside (a, x, y);
            blend.getPixelIfInside (c, x, y);
            // The result takes its alpha from the blend picture, not from base.
            juce::uint32 out = c & 0xffu;
            for (int k = 1; k < 4; ++k)
                out |= (juce::uint32) table[(size_t) (sxpixel::byteOf (c, k) * 256 + sxpixel::byteOf (a, k))]
                       << (8 * k);
            destination.setPixel (out, x, y);
        }
}

void SxImageRgbaBytes::glowBlendAndTint (SxImageRgbaBytes& base, SxImageRgbaBytes*, float keep, juce::uint32 colour,
                                         float tintAmount)
{
    if (pixels == nullptr || base.pixels == nullptr)
        return;
    const int w = std::min (base.width, width), h = std::min (base.height, height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint32* top = getLinePointer (y);
        juce::uint32* sharp = base.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            // Both words are read before either is written, since this loop changes both pictures:
            // base receives the half-strength glow, and this image the tinted result.
            const juce::uint32 t = top[x], before = sharp[x];
            juce::uint32 glowWord = t & 0xffu;
            for (int c = 1; c < 4; ++c)
            {
                const int u = glowSoftLight ((float) sxpixel::byteOf (t, c) / 255.0f, sxpixel::byteOf (before, c));
                // The result is soft-lit by itself, which spreads the tones: u = 100 falls to 66,
                // while u = 200 rises past the limit to 255.
                glowWord |= (juce::uint32) glowSoftLight ((float) u / 255.0f, u) << (8 * c);
            }
            juce::uint32 mixed = before;
            // The glow's share is at most one half, reached where the top pixel is opaque.
            lerpColour (mixed, glowWord, (float) sxpixel::alphaOf (t) / 255.0f * 0.5f);
            sharp[x] = mixed;
            juce::uint32 result = tintWithAlphaOf (mixed, t);
            // Undoes the glow by keep before the tint goes on, so at keep = 1 only the tint is
            // left. base was stored above and is not affected.
            lerpColour (result, before, keep);
            tintPixelByLuminance (result, colour, tintAmount);
            top[x] = result;
        }
    }
}

void softGlowTint (SxImageRgbaBytes& image, juce::uint32 colour, float tintAmount, float blurRadius, float glow,
                   float contrast)
{
    if (image.pixels == nullptr)
        return;
    image.brightnessContrast (image, (float) ((double) contrast * 0.25), contrast * 0.45f, nullptr);
    // The copy, taken after the contrast step, provides the two layers the glow needs, one blurred
    // and one not.
    SxImageRgbaBytes sharp (image);
    sharp.boxBlur (image, blurRadius);
    image.glowBlendAndTint (sharp, nullptr, 1.0f - glow, colour, tintAmount);
}
