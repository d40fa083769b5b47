/*
 * Blurs, tints and blends RGBA images, largely through tables worked out per call so that the
 * pixel loops do little arithmetic. The box blur is the building block for fractional radii, which
 * mix two blurs or chain two passes. Operations whose images may differ in size work on the common
 * area or sample by scale, and the blurs clone their input when it is also the output. Row and
 * column copies complete the set.
 */
#include "imagecore/SxImage.h"
#include "imagecore/SxPixelOps.h"
#include "imagecore/PixelSpan.h"
#include "imagecore/FxServices.h"
#include "imagecore/BoxBlurKernel.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>
#include <emmintrin.h>

using namespace sxpixel;

namespace
{
// Copies the common area of source into destination (the whole source when destination is at
// least as large, which is what callers pass).
void copyCommonArea (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination)
{
    // copyFrom needs a destination at least as large as the source; when either side is smaller,
    // the rows are cut to the common size instead.
    if (destination.width >= source.width && destination.height >= source.height)
    {
        destination.copyFrom (source);
        return;
    }
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    for (int y = 0; y < h; ++y)
        std::memcpy (destination.getLinePointer (y), source.getLinePointer (y), (size_t) w * sizeof (juce::uint32));
}

// Soft-light arithmetic on bytes: the rounded p * q / 255.
inline unsigned mul255 (unsigned p, unsigned q) noexcept
{
    // Adding 128 and folding the high byte back in replaces the division: 128 * 128 gives t =
    // 16512, then (64 + 16512) >> 8 = 64, the rounding of 64.25.
    const juce::uint32 t = p * q + 128u;
    return ((t >> 8) + t) >> 8;
}

// Mixes the product of a and b, weighted by 255 - a, with their screen, weighted by a. For a =
// 100, b = 128 gives 30 + 70 = 100 (no change), and b = 255 gives 61 + 100 = 161.
inline unsigned softLight (unsigned a, unsigned b) noexcept
{
    return (juce::uint8) (mul255 (255u - a, mul255 (a, b)) + mul255 (a, 255u - mul255 (255u - a, 255u - b)));
}
}

//==============================================================================
void SxImageRgbaBytes::boxBlur (SxImageRgbaBytes& destination, float radius) const
{
    // Written as a negation so that a NaN radius also takes the plain copy, as do radii below 1.
    if (! (radius >= 1.0f))
    {
        if (&destination != this)
            copyCommonArea (*this, destination);
        return;
    }
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    // A window wider than the area averages the same pixels, in the same order, as one exactly as
    // wide, so very large radii are limited without changing a single result.
    const float limit = (float) std::max (w, h);
    // Rounds to the nearest whole radius (2.4 gives 2, 2.5 gives 3). Limiting before the cast also
    // keeps a huge float from overflowing the int.
    const int r = (int) std::min (radius + 0.5f, limit);

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* source = this;
    // Blurring an image onto itself reads from a clone, so rows already written are not taken as
    // input.
    if (&destination == this)
    {
        copy.reset (clone());
        source = copy.get();
    }
    boxBlurRgbaRows (source->pixels, source->width, destination.pixels, destination.width, w, h, r);
}

void SxImageRgbaBytes::tintByLuminance (juce::uint32 colour, float amount, const FloatBox* area)
{
    // The clip happens on a copy, so the caller's area is left unchanged.
    const FloatBox box = [&]
    {
        FloatBox b = area != nullptr ? *area : getClipBox();
        b.clipTo (getClipBox());
        return b;
    }();
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    const juce::uint32 black = 0x000000ffu, white = 0xffffffffu;
    // The tone depends only on r + g + b (0..765): worked out once per sum, not per pixel.
    juce::uint32 tones[766];
    for (int sum = 0; sum <= 765; ++sum)
    {
        const float l = (float) sum / 765.0f;
        juce::uint32 tone;
        float t;
        // The weight t rises from 0 at black to 1 at half lightness and falls back to 0 at white.
        // Sums 153 and 612 (lightness 0.2 and 0.8) both get about 0.4, one starting from black and
        // the other from white.
        if (l <= 0.5f)
        {
            tone = black;
            t = 2.0f * l;
        }
        else
        {
            tone = white;
            t = (float) (1.0 - 2.0 * (double) (l - 0.5f));
        }
        lerpColour (tone, colour, t);
        tones[sum] = tone & 0xffffff00u;
    }
    if (s.isEmpty())
        return;
    // Each colour byte: truncToByte(float(tone) * amount + float(byte) * keep), four pixels at a
    // time in single precision (the same two products and one sum per byte); the clamp to 0..255
    // maps NaN to 0 as truncToByte does. Alpha is kept.
    const float keep = 1.0f - amount;
    const __m128 amountV = _mm_set1_ps (amount), keepV = _mm_set1_ps (keep);
    const __m128 lowest = _mm_setzero_ps(), highest = _mm_set1_ps (255.0f);
    const __m128i zero = _mm_setzero_si128(), alphaMask = _mm_set1_epi32 (0xff);
    auto mixLanes = [&] (__m128i tone, __m128i pixel)
    {
        // With amount 0.25, a tone of 200 over a byte of 100 gives 50 + 75 = 125.
        const __m128 v = _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (tone), amountV), _mm_mul_ps (_mm_cvtepi32_ps (pixel), keepV));
        // The operand order matters: _mm_max_ps returns its second operand when either is NaN, so
        // v must come first for NaN to become 0.
        return _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (v, lowest), highest));
    };
    auto mixFour = [&] (const juce::uint32* src, juce::uint32* dst)
    {
        const __m128i p = _mm_loadu_si128 ((const __m128i*) src);
        const __m128i t = _mm_setr_epi32 ((int) tones[byteOf (src[0], 1) + byteOf (src[0], 2) + byteOf (src[0], 3)],
                                          (int) tones[byteOf (src[1], 1) + byteOf (src[1], 2) + byteOf (src[1], 3)],
                                          (int) tones[byteOf (src[2], 1) + byteOf (src[2], 2) + byteOf (src[2], 3)],
                                          (int) tones[byteOf (src[3], 1) + byteOf (src[3], 2) + byteOf (src[3], 3)]);
        // Bytes are widened with zeros to 16 and then 32 bits, so r0 to r3 each hold the four
        // bytes of one pixel. The packs below restore that order and cannot saturate, as the
        // values are already within 0..255.
        const __m128i pLo = _mm_unpacklo_epi8 (p, zero), pHi = _mm_unpackhi_epi8 (p, zero);
        const __m128i tLo = _mm_unpacklo_epi8 (t, zero), tHi = _mm_unpackhi_epi8 (t, zero);
        const __m128i r0 = mixLanes (_mm_unpacklo_epi16 (tLo, zero), _mm_unpacklo_epi16 (pLo, zero));
        const __m128i r1 = mixLanes (_mm_unpackhi_epi16 (tLo, zero), _mm_unpackhi_epi16 (pLo, zero));
        const __m128i r2 = mixLanes (_mm_unpacklo_epi16 (tHi, zero), _mm_unpacklo_epi16 (pHi, zero));
        const __m128i r3 = mixLanes (_mm_unpackhi_epi16 (tHi, zero), _mm_unpackhi_epi16 (pHi, zero));
        const __m128i mixed = _mm_packus_epi16 (_mm_packs_epi32 (r0, r1), _mm_packs_epi32 (r2, r3));
        // The mixed alpha lane is discarded and the pixel's own alpha put back.
        const __m128i out = _mm_or_si128 (_mm_andnot_si128 (alphaMask, mixed), _mm_and_si128 (p, alphaMask));
        _mm_storeu_si128 ((__m128i*) dst, out);
    };
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        int x = s.x0;
        // x1 is inclusive, hence the + 3: a span 0..9 takes groups at 0 and 4 and leaves pixels 8
        // and 9.
        for (; x + 3 <= s.x1; x += 4)
            mixFour (d + x, d + x);
        // The last one to three pixels go through a padded buffer, so nothing beyond the span is
        // read or written.
        if (x <= s.x1)
        {
            juce::uint32 rest[4] = { 0, 0, 0, 0 };
            const int count = s.x1 - x + 1;
            std::memcpy (rest, d + x, (size_t) count * sizeof (juce::uint32));
            mixFour (rest, rest);
            std::memcpy (d + x, rest, (size_t) count * sizeof (juce::uint32));
        }
    }
}

void SxImageRgbaBytes::softLightColourThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                                                   juce::uint32 colour)
{
    // The grey each mask value gives, once per call.
    juce::uint32 greys[256];
    for (int m = 0; m < 256; ++m)
    {
        juce::uint32 g = makeWord (255, 128, 128, 128);
        // The mask scales the colour's alpha with a shift by 8, so mask 255 with alpha 255 gives
        // 254, not 255.
        blendColourOver (g, (colour & 0xffffff00u) | (((juce::uint32) m * (colour & 0xffu)) >> 8));
        greys[m] = g;
    }
    // Three soft-light passes of a byte with a grey byte, as a table per grey byte in use (a few
    // at most per colour channel); lookup[m * 3 + k - 1] is the table of mask value m, channel k.
    std::vector<juce::uint8> passes;
    // Maps a grey byte to the offset of its 256-entry table in passes, -1 while it has none.
    // Offsets are stored because push_back can move the vector's memory and would invalidate
    // pointers.
    int tableOf[256];
    std::fill (std::begin (tableOf), std::end (tableOf), -1);
    int lookup[256 * 3];
    for (int m = 0; m < 256; ++m)
        for (int k = 1; k <= 3; ++k)
        {
            const int b = byteOf (greys[m], k);
            if (tableOf[b] < 0)
            {
                tableOf[b] = (int) passes.size();
                // Nesting feeds each pass's result into the next, always with the same grey byte
                // b.
                for (unsigned v = 0; v < 256; ++v)
                    passes.push_back ((juce::uint8) softLight (softLight (softLight (v, (unsigned) b), (unsigned) b), (unsigned) b));
            }
            lookup[m * 3 + k - 1] = tableOf[b];
        }
    const int w = std::min ({ source.width, width, mask.width });
    const int h = std::min ({ source.height, height, mask.height });
    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* s = source.getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        juce::uint32* d = getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const int* tables = lookup + m[x] * 3;
            const juce::uint32 p = s[x];
            // Alpha comes from the source pixel unchanged; the mask affects the colour bytes
            // alone. Each output pixel depends on the source pixel at the same place, so source
            // may be this image.
            juce::uint32 out = p & 0xffu;
            for (int k = 1; k <= 3; ++k)
                out |= (juce::uint32) passes[(size_t) (tables[k - 1] + byteOf (p, k))] << (8 * k);
            d[x] = out;
        }
    }
}

void SxImageRgbaBytes::overlayBlend (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const FloatBox* area)
{
    const FloatBox box = area != nullptr ? *area : base.getClipBox();
    const PixelSpan s = PixelSpan::ofBox (box, width, height);
    const bool sameSize = base.width == blend.width && base.height == blend.height;
    // Scales map base coordinates to blend coordinates. With a base 200 wide and a blend 100 wide
    // sx is 0.5, so column 51 samples column 25. The zero test avoids a division by zero for an
    // empty base.
    const float sx = base.width > 0 ? (float) blend.width / (float) base.width : 0.0f;
    const float sy = base.height > 0 ? (float) blend.height / (float) base.height : 0.0f;
    if (s.isEmpty())
        return;
    // The overlay of two channel bytes, as a table: overlay[base * 256 + blend].
    std::vector<juce::uint8> overlay ((size_t) 65536);
    // Below 128 the base byte multiplies, from 128 on it screens: with a blend of 100, base 64
    // gives 12800 / 255 = 50 and base 200 gives 255 - 66 = 189.
    for (int ca = 0; ca < 256; ++ca)
        for (int cb = 0; cb < 256; ++cb)
            overlay[(size_t) (ca * 256 + cb)] = (juce::uint8) clampByte (ca < 128 ? 2 * ca * cb / 255
                                                                                  : 255 - 2 * (255 - ca) * (255 - cb) / 255);
    auto overlayOne = [&overlay] (juce::uint32 a, juce::uint32 b, juce::uint32& d)
    {
        // trunc(float(aA * bA) / 255.0) is the integer quotient: the product is exact in float and
        // a quotient that is not whole lies at least 1/255 away from the next whole number.
        const int alpha = (alphaOf (a) * alphaOf (b)) / 255;
        if (alpha == 0)
            return;   // nothing goes over the pixel
        juce::uint32 o = (juce::uint32) alpha;
        for (int k = 1; k <= 3; ++k)
            o |= (juce::uint32) overlay[(size_t) (byteOf (a, k) * 256 + byteOf (b, k))] << (8 * k);
        blendColourOver (d, o);
    };
    if (sameSize && base.width == width && base.height == height)
    {
        // Every pixel of the span lies inside all three images: rows read directly.
        for (int y = s.y0; y <= s.y1; ++y)
        {
            juce::uint32* d = getLinePointer (y);
            const juce::uint32* ar = base.getLinePointer (y);
            const juce::uint32* br = blend.getLinePointer (y);
            for (int x = s.x0; x <= s.x1; ++x)
                overlayOne (ar[x], br[x], d[x]);
        }
        return;
    }
    for (int y = s.y0; y <= s.y1; ++y)
    {
        juce::uint32* d = getLinePointer (y);
        const int by = sameSize ? y : (int) ((float) y * sy);
        // getPixel returns the word 0 outside its image, so a position missing from either input
        // has alpha 0 and leaves the destination pixel as it was.
        for (int x = s.x0; x <= s.x1; ++x)
            overlayOne (base.getPixel (x, y), blend.getPixel (sameSize ? x : (int) ((float) x * sx), by), d[x]);
    }
}

void SxImageRgbaBytes::getRow (juce::uint32* out, int y) const noexcept
{
    // out must hold width words, and y must be a valid row because getLinePointer does no check.
    std::memcpy (out, getLinePointer (y), (size_t) width * sizeof (juce::uint32));
}

void SxImageRgbaBytes::setRow (const juce::uint32* in, int y) noexcept
{
    std::memcpy (getLinePointer (y), in, (size_t) width * sizeof (juce::uint32));
}

void SxImageRgbaBytes::getColumn (juce::uint32* out, int x) const noexcept
{
    // getPixel checks its bounds, so a column outside the image fills out with zeros.
    for (int y = 0; y < height; ++y)
        out[y] = getPixel (x, y);
}

void SxImageRgbaBytes::setColumn (const juce::uint32* in, int x) noexcept
{
    // setPixel has no bounds check; without this test x = width would write into the start of the
    // next row.
    if (x < 0 || x >= width)
        return;
    for (int y = 0; y < height; ++y)
        setPixel (in[y], x, y);
}

//==============================================================================
void blurWithFractionalRadius (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    // Zero, negative and NaN radii all end here as a plain copy.
    if (! (radius > 0.0f))
    {
        if (&source != &destination)
            copyCommonArea (source, destination);
        return;
    }

    std::unique_ptr<SxImageRgbaBytes> copy;
    // Clones at most once, and only when source and destination are the same image. The clone is
    // needed because the input is read again after destination has been written.
    auto input = [&]() -> const SxImageRgbaBytes&
    {
        if (&source == &destination && copy == nullptr)
            copy.reset (source.clone());
        return copy != nullptr ? *copy : source;
    };

    if (radius < 3.0f)
    {
        const float c = std::ceil (radius);
        // The fraction weights the wider blur: radius 2.25 gives c = 3 and f = 0.25, so blurs of
        // radius 2 and 3 are mixed. A whole radius gives exactly 1 and needs a single blur.
        const float f = 1.0f - (c - radius);
        if (f == 1.0f)
        {
            source.boxBlur (destination, (float) (int) radius);
            return;
        }
        const SxImageRgbaBytes& in = input();
        std::unique_ptr<SxImageRgbaBytes> wider (in.clone());
        // Below radius 1 the narrower side of the mix is the unblurred image, so 0.4 mixes the
        // original with a blur of radius 1 at f = 0.4.
        if ((int) radius <= 0)
            copyCommonArea (in, destination);
        else
            in.boxBlur (destination, (float) (int) radius);
        in.boxBlur (*wider, c);
        destination.mixWith (*wider, f, nullptr);
        return;
    }

    const SxImageRgbaBytes& in = input();
    // From radius 3 on, two passes of half the radius are chained, and boxBlur rounds each one: 3
    // gives 1.5 and so two passes of radius 2.
    in.boxBlur (destination, radius * 0.5f);
    // The first result is copied so that the second pass reads one buffer and writes another.
    std::unique_ptr<SxImageRgbaBytes> once (destination.clone());
    once->boxBlur (destination, radius * 0.5f);
}

float randomFloat()
{
    return nextGlobalRandomFloat();
}
