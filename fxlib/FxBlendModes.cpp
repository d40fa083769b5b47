/*
 * Blends pictures, single pixels and masks, with pixels held as 32-bit words whose lowest byte is
 * alpha, followed by red, green and blue. A picture blend walks an area, works out a mode colour
 * per pixel from a channel rule, then mixes it into a starting pixel with mixWords or composites
 * it with overWords; a few modes store it directly. Screen, multiply and darken also have vector
 * forms for three pictures of one size, which must agree with their scalar rules. Which picture
 * supplies the alpha, the area and the starting pixel differs from mode to mode.
 */
#include "fxlib/FxBlendModes.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{
using Word = juce::uint32;

// Index 0 is alpha and 1 to 3 are red, green and blue, which is why the colour loops below start
// at 1 and treat byte 0 apart.
inline int chan (Word w, int i) noexcept
{
    return (int) ((w >> (8 * i)) & 0xffu);
}
inline Word word (int a, int r, int g, int b) noexcept
{
    return sxpixel::makeWord (a, r, g, b);
}
inline Word withAlpha (Word w, int a) noexcept
{
    return (w & 0xffffff00u) | (Word) a;
}
inline int clampByte (int v) noexcept
{
    return sxpixel::clampByte (v);
}
inline int truncByte (float v) noexcept
{
    return sxpixel::truncToByte (v);
}
// Built by shifts, so byte 0 of memory lands in the lowest bits whatever the processor's byte
// order. storeBytes is the exact reverse, and the two let the byte-wise HSL and pixel functions
// work on words.
inline Word loadBytes (const juce::uint8* p) noexcept
{
    return (Word) p[0] | ((Word) p[1] << 8) | ((Word) p[2] << 16) | ((Word) p[3] << 24);
}
inline void storeBytes (juce::uint8* p, Word w) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (w >> (8 * i));
}
// Moves p toward c by t: 0 keeps p and 1 gives c, alpha byte included. Both words come by value,
// so a caller's pixel changes only when it assigns the result.
inline Word mixWords (Word p, Word c, float t) noexcept
{
    lerpColour (p, c, t);
    return p;
}
inline Word overWords (Word p, Word c) noexcept
{
    blendColourOver (p, c);
    return p;
}
// Mode colour from a per-channel rule and an alpha.
template <typename Rule>
inline Word perChannel (Word base, Word blend, int alpha, Rule rule) noexcept
{
    // The rule sees red, green and blue only. Alpha is passed in separately because the modes
    // disagree on whose it should be: base, blend, destination or a product of several.
    return word (alpha, rule (chan (base, 1), chan (blend, 1)), rule (chan (base, 2), chan (blend, 2)),
                 rule (chan (base, 3), chan (blend, 3)));
}
// Coordinates outside the mask read as 0, so a mask smaller than the picture has no coverage
// beyond its edges. In the functions that multiply by the mask value, that means black there
// rather than no change.
inline int maskAt (const SxImageAlphaByte& mask, int x, int y) noexcept
{
    return x >= 0 && y >= 0 && x < mask.width && y < mask.height
               ? mask.pixels[(size_t) y * (size_t) mask.width + (size_t) x]
               : 0;
}
inline bool inside (const SxImageRgbaBytes& image, int x, int y) noexcept
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}
inline bool inside (const SxImageAlphaByte& image, int x, int y) noexcept
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Visits the area's pixels: rows from trunc(top) while row <= bottom, columns likewise. Without an
// area, the whole of the image that sets it.
template <typename Image, typename Visit>
void forEachInArea (const Image& areaImage, const FloatBox* area, Visit visit)
{
    // Nothing here limits the area to a picture, so visit must check its coordinates before it
    // writes. A caller's box may reach past the destination, and so may the whole box of another
    // image.
    const FloatBox box = area != nullptr ? *area : areaImage.getClipBox();
    // Far boxes are kept to a range no image reaches, so the conversion to int stays defined.
    const auto startOf = [] (float v) { return (int) juce::jlimit (-1.0e9f, 1.0e9f, v); };
    // Only the starting edges become ints; the far edges stay floats for the loop test. With top
    // 2.7 and bottom 5.2 the rows are 2, 3, 4 and 5.
    const int top = startOf (box.top), left = startOf (box.left);
    const float bottom = juce::jlimit (-1.0e9f, 1.0e9f, box.bottom), right = juce::jlimit (-1.0e9f, 1.0e9f, box.right);
    for (int y = top; (float) y <= bottom; ++y)
        for (int x = left; (float) x <= right; ++x)
            visit (x, y);
}

// A colour blend: destination pixel from (x, y, base pixel, blend pixel, destination pixel).
template <typename Image, typename Rule>
void blendImages (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                  const Image& areaImage, const FloatBox* area, Rule rule)
{
    forEachInArea (areaImage, area,
                   [&] (int x, int y)
                   {
                       // The area comes from areaImage, which can be larger than the destination,
                       // so this check is what keeps the write below in bounds.
                       if (! inside (destination, x, y))
                           return;
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       // Both operands are read at (x, y) before that same pixel is written, and
                       // no other position is touched, so the destination may be the base or the
                       // blend itself.
                       d = rule (x, y, base.getPixel (x, y), blend.getPixel (x, y), d);
                   });
}

// Inverts both, multiplies, inverts back, and drops the fraction at the end. For b = 100 and l =
// 100: 155 * 155 / 255 is 94.2, and 255 - 94.2 gives 160. The vector forms repeat these float
// steps, so a change here has to be made there too.
inline int screenRule (int b, int l) noexcept
{
    return (int) (255.0f - (float) ((255 - l) * (255 - b)) / 255.0f);
}
// Dividing by 256 - l rather than 255 - l keeps the divisor at 1 or more, so a blend of 255 needs
// no special case. b = 100 with l = 128 gives 25600 / 128 = 200; l = 0 returns b unchanged, and b
// = 0 stays 0.
inline int dodgeRule (int b, int l) noexcept
{
    return std::min (255, (b * 256) / (256 - l));
}
inline int burnRule (int b, int l) noexcept
{
    // Zero would be the divisor below. It yields black even for a base of 255, which any other
    // blend value leaves at 255.
    if (l == 0)
        return 0;
    const float bq = (float) b / 255.0f, lq = (float) l / 255.0f;
    // Equals 255 * (1 - (255 - b) / l), held at 0 from below. For b = 200 and l = 128 that is 255
    // * 73 / 128 = 145.4, so 145.
    return sxpixel::truncToByte (255.0 * std::max (0.0, 1.0 - (1.0 - (double) bq) / (double) lq));
}
inline int softLightRule (int b, int l) noexcept
{
    // m is the product and s the screen of the two values; the base then weighs them, dark bases
    // taking more of m and light ones more of s. With b = l = 128: m = 64, s = 192, and the parts
    // 32 and 96 add up to 128. The two parts are rounded separately, hence the limit at 255.
    const int m = div255Round (b * l);
    const int s = 255 - div255Round ((255 - b) * (255 - l));
    return std::min (255, div255Round (m * (255 - b)) + div255Round (s * b));
}
inline float unit (int v) noexcept
{
    return (float) v / 255.0f;
}

// The lightness blend's mode: hue and saturation of the base, lightness of the blend.
inline Word hslMix (Word base, Word blend, int alpha, bool saturationFromBlend) noexcept
{
    // colourToHsl leaves hue in byte 1, lightness in byte 2 and saturation in byte 3, and does not
    // touch byte 0. The mode takes hue from the base and lightness from the blend; the flag only
    // decides which of the two gives saturation.
    juce::uint8 b[4], l[4];
    storeBytes (b, base);
    storeBytes (l, blend);
    colourToHsl (b);
    colourToHsl (l);
    juce::uint8 mode[4] = { (juce::uint8) alpha, b[1], l[2], saturationFromBlend ? l[3] : b[3] };
    colourFromHsl (mode);
    return loadBytes (mode);
}

inline Word zeroedThrough (void (*rule) (juce::uint8*, Word, Word), Word base, Word blend) noexcept
{
    // The pixel rules mix their colour into what the pixel already holds. Starting from zero, the
    // result is the mode colour scaled by the blend's alpha, with no trace of the destination.
    juce::uint8 p[4] = { 0, 0, 0, 0 };
    rule (p, base, blend);
    return loadBytes (p);
}

// Whether a whole-picture blend can run row by row: three pictures of one size with pixels, so
// that no operand is read outside its bounds and the iterated area is every pixel.
inline bool wholeRows (const SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                       const SxImageRgbaBytes& blend) noexcept
{
    return base.pixels != nullptr && blend.pixels != nullptr && destination.pixels != nullptr &&
           base.width == blend.width && base.height == blend.height && destination.width == base.width &&
           destination.height == base.height && base.width > 0 && base.height > 0;
}

// Runs rows (destination, base, blend, count) over all pixels of three pictures of one size;
// destination may be either operand, as each group of pixels is read before it is written.
template <typename Rows>
void overWholePictures (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                        Rows rows)
{
    // Treats each picture as one run of width * height words without gaps between rows, so the
    // three must already have passed wholeRows.
    const size_t count = (size_t) base.width * (size_t) base.height;
    rows (destination.pixels, base.pixels, blend.pixels, count);
}

#if defined(__SSE2__)
inline __m128i byteLanes (__m128i words, int index) noexcept
{
    // The shift count goes through a register because index is a run-time value. Each 32-bit lane
    // ends up holding one channel as 0 to 255, ready for conversion to float.
    return _mm_and_si128 (_mm_srl_epi32 (words, _mm_cvtsi32_si128 (8 * index)), _mm_set1_epi32 (255));
}

// lerpColour (d, mode, amount) of four pixels, channel by channel in its own float steps: mode
// holds the four channels' lanes of the mode colour.
inline __m128i lerpFour (__m128i d, const __m128i (&mode)[4], __m128 amount) noexcept
{
    // One amount per pixel serves its four channels. The products, their sum and the truncation
    // follow the scalar mix step for step; reordering them could change a last bit and so a
    // truncated byte.
    const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), amount);
    __m128i out = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i)
    {
        const __m128 v = _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (mode[i]), amount),
                                     _mm_mul_ps (_mm_cvtepi32_ps (byteLanes (d, i)), keep));
        // 0 <= v <= 255 plus rounding, so truncation is truncToByte.
        out = _mm_or_si128 (out, _mm_slli_epi32 (_mm_cvttps_epi32 (v), 8 * i));
    }
    return out;
}

inline __m128 unitLanes (__m128i bytes) noexcept
{
    return _mm_div_ps (_mm_cvtepi32_ps (bytes), _mm_set1_ps (255.0f));
}
#endif

// The modes that have a 256-bit form (blendEightsAvx2).
enum class EightMode
{
    // Each value selects a branch in blendEightsAvx2, and the four and one functions passed along
    // with it must compute the same mode.
    multiply,
    screen,
    darken
};

#if defined(__SSE2__)
// The multiply, screen and darken modes eight pixels at a time with 256-bit vectors where the
// processor has them: multiply and screen in the same single-precision steps as lerpFour (no
// fused multiply-add is enabled).
#define TW_BLEND_AVX2 __attribute__ ((target ("avx2")))

TW_BLEND_AVX2 inline __m256i byteLanesAvx2 (__m256i words, int index) noexcept
{
    return _mm256_and_si256 (_mm256_srl_epi32 (words, _mm_cvtsi32_si128 (8 * index)), _mm256_set1_epi32 (255));
}

// Handles as many whole groups of eight as fit and returns how many pixels it did; the caller must
// finish the remainder. It may run only after blendHasAvx2 has said yes, since the processor would
// otherwise meet instructions it does not know.
TW_BLEND_AVX2 size_t blendEightsAvx2 (Word* d, const Word* b, const Word* l, size_t count, EightMode mode) noexcept
{
    size_t i = 0;
    const __m256i full = _mm256_set1_epi32 (255);
    if (mode == EightMode::darken)
    {
        // The lesser of each colour byte; the alpha byte is the destination's. Three pictures are
        // read and one written, so the loop waits on memory: each of the three is fetched 2 kB
        // ahead, once a cache line (two steps), which here takes about a fifth off a 12 MP call.
        constexpr size_t ahead = 512;
        // Sixteen words are 64 bytes, one cache line, so each picture is prefetched once per pass.
        // The prefetch distance of 512 words runs past the end on the last passes, which is
        // harmless to execute because a prefetch is a hint and does not fault.
        for (; i + 16 <= count; i += 16)
        {
            _mm_prefetch (reinterpret_cast<const char*> (b + i + ahead), _MM_HINT_T0);
            _mm_prefetch (reinterpret_cast<const char*> (l + i + ahead), _MM_HINT_T0);
            _mm_prefetch (reinterpret_cast<const char*> (d + i + ahead), _MM_HINT_T0);
            for (size_t j = i; j < i + 16; j += 8)
            {
                const __m256i bw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b + j));
                const __m256i lw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (l + j));
                const __m256i dw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (d + j));
                // full has ones only in the alpha byte of each lane. The and-not drops the alpha
                // that the byte-wise minimum also computed, and the and brings back the
                // destination's.
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + j),
                                     _mm256_or_si256 (_mm256_andnot_si256 (full, _mm256_min_epu8 (bw, lw)),
                                                      _mm256_and_si256 (full, dw)));
            }
        }
        // At most one group of eight is left after the loop of sixteen; it takes the same step
        // without prefetching.
        for (; i + 8 <= count; i += 8)
        {
            const __m256i bw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b + i));
            const __m256i lw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (l + i));
            const __m256i dw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (d + i));
            _mm256_storeu_si256 (
                reinterpret_cast<__m256i*> (d + i),
                _mm256_or_si256 (_mm256_andnot_si256 (full, _mm256_min_epu8 (bw, lw)), _mm256_and_si256 (full, dw)));
        }
        return i;
    }
    const __m256 scale = _mm256_set1_ps (255.0f), one = _mm256_set1_ps (1.0f);
    for (; i + 8 <= count; i += 8)
    {
        const __m256i bw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b + i));
        const __m256i lw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (l + i));
        const __m256i dw = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (d + i));
        const __m256i la = byteLanesAvx2 (lw, 0);
        // The blend's alpha is the mix weight for both multiply and screen, as in their scalar
        // rules.
        const __m256 amount = _mm256_div_ps (_mm256_cvtepi32_ps (la), scale);
        const __m256 keep = _mm256_sub_ps (one, amount);
        __m256i out = _mm256_setzero_si256();
        for (int c = 0; c < 4; ++c)
        {
            __m256i m;
            // The mode's own alpha differs: multiply takes the base's and screen takes the
            // blend's. This must match the alpha given to perChannel in blendMultiply and
            // blendScreen.
            if (c == 0)
                m = mode == EightMode::multiply ? byteLanesAvx2 (bw, 0) : la;
            else if (mode == EightMode::multiply)
                m = _mm256_srli_epi32 (_mm256_mullo_epi16 (byteLanesAvx2 (bw, c), byteLanesAvx2 (lw, c)), 8);
            else
            {
                const __m256i product = _mm256_mullo_epi16 (_mm256_sub_epi32 (full, byteLanesAvx2 (lw, c)),
                                                            _mm256_sub_epi32 (full, byteLanesAvx2 (bw, c)));
                // screenRule in vector form: the product is divided by 255 as a float and
                // subtracted from 255, and only then truncated. Truncating the quotient first
                // would round the result the other way.
                m = _mm256_cvttps_epi32 (_mm256_sub_ps (scale, _mm256_div_ps (_mm256_cvtepi32_ps (product), scale)));
            }
            const __m256 v = _mm256_add_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (m), amount),
                                            _mm256_mul_ps (_mm256_cvtepi32_ps (byteLanesAvx2 (dw, c)), keep));
            out = _mm256_or_si256 (out, _mm256_sll_epi32 (_mm256_cvttps_epi32 (v), _mm_cvtsi32_si128 (8 * c)));
        }
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + i), out);
    }
    return i;
}

bool blendHasAvx2() noexcept
{
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}
#endif

// Four pixels at a time where SSE2 is there, then one by one through rule (base, blend, dest).
template <typename Four, typename One>
void blendRows (juce::uint32* d, const juce::uint32* b, const juce::uint32* l, size_t count, Four four, One one)
{
    // Because the split between four and one depends on the count, both must return identical
    // words for the same input, or the last few pixels of a picture would differ from the rest.
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        const __m128i bw = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + i));
        const __m128i lw = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (l + i));
        const __m128i dw = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), four (bw, lw, dw));
    }
#else
    // Without SSE2 the callers pass a plain 0 for four, which is accepted because its type is a
    // template parameter and it is never called.
    juce::ignoreUnused (four);
#endif
    for (; i < count; ++i)
        d[i] = one (b[i], l[i], d[i]);
}

// Three pictures of one size row by row in the given mode: eight pixels at a time where the
// processor has 256-bit vectors, then as blendRows goes.
template <typename Four, typename One>
void blendWholePicturesInEights (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                 const SxImageRgbaBytes& blend, EightMode mode, Four four, One one)
{
    overWholePictures (destination, base, blend,
                       [&] (Word* d, const Word* b, const Word* l, size_t n)
                       {
                           // Stays 0 when the wide form is not available, so blendRows then does
                           // everything. Otherwise it picks up at the first pixel not done, fewer
                           // than eight of them.
                           size_t done = 0;
#if defined(__SSE2__)
                           if (blendHasAvx2())
                               done = blendEightsAvx2 (d, b, l, n, mode);
#else
                           juce::ignoreUnused (mode);
#endif
                           blendRows (d + done, b + done, l + done, n - done, four, one);
                       });
}
} // namespace

int div255Trunc (int x) noexcept
{
    // 0x80808081 / 2^39 is 1/255 closely enough to be exact for every 32-bit magnitude.
    const juce::uint64 magnitude = (juce::uint64) (x < 0 ? -(juce::int64) x : (juce::int64) x);
    const int q = (int) ((magnitude * 0x80808081ull) >> 39);
    return x < 0 ? -q : q;
}

int div255Round (int x) noexcept
{
    // Nearest whole number to x / 255 for products of two bytes, without a division: 127 gives 255
    // >> 8 = 0, and 128 gives 257 >> 8 = 1. Multiplying by 255 is exact, so a full mask or a white
    // factor leaves a value as it was.
    return ((x + 128) + ((x + 128) >> 8)) >> 8;
}

int hardLightChannel (int b, int l) noexcept
{
    // The blend value chooses: below 128 a doubled multiply, from 128 a doubled screen. b = 100
    // with l = 50 gives 10000 / 255 = 39; with l = 200 it gives 255 - 17050 / 255 = 255 - 66 =
    // 189. The second product is zero or negative, so the division must truncate toward zero. Byte
    // inputs stay within 0 to 255 without a clamp.
    return l < 128 ? div255Trunc (2 * b * l) : 255 + div255Trunc (2 * (b - 255) * (255 - l));
}

int overlayChannel (int b, int l) noexcept
{
    // Same rule with the operands swapped, so here the base picks the dark or the light half.
    return hardLightChannel (l, b);
}

int shiftOverlayChannel (int e, int f) noexcept
{
    // True for e up to 127. The halves divide by 128 through a shift instead of by 127.5, so
    // results can differ by a step from overlayChannel: e = 100 with f = 255 gives 25500 >> 7 =
    // 199, where the other gives 200. The two are not interchangeable.
    if ((float) e / 255.0f < 0.5f)
        return std::min (255, (e * f) >> 7);
    return std::max (0, 255 - (((255 - e) * (255 - f)) >> 7));
}

//==============================================================================
void colourToHsl (juce::uint8* pixel) noexcept
{
    // Rewrites the three colour bytes in place as hue, lightness and saturation, in that order.
    // Red 200, green 100, blue 50 becomes 14, 125, 153.
    const int r = pixel[1], g = pixel[2], b = pixel[3];
    const int maxV = std::max ({ r, g, b }), minV = std::min ({ r, g, b });
    const float lightness = (float) (maxV + minV) * 0.5f;
    double hue = 0.0, saturation = 0.0;
    // Greys skip this block and keep hue and saturation 0, which also avoids dividing by a zero
    // spread.
    if (maxV != minV)
    {
        const double d = (double) (maxV - minV);
        // The light half divides by 511 less the sum rather than 510, which keeps saturation just
        // under 255 there. In the example the sum is 250, so 150 * 255 / 250 = 153.
        saturation = lightness < 128.0f ? d * 255.0 / (double) (maxV + minV) : d * 255.0 / (double) (511 - maxV - minV);
        // Ties go to red, then green. The added 2 or 4 places the hue in that channel's part of
        // the circle, counted in sixths.
        if (r == maxV)
            hue = (double) (g - b) / d;
        else if (g == maxV)
            hue = (double) (b - r) / d + 2.0;
        else
            hue = (double) (r - g) / d + 4.0;
        // The full circle is 255, so a sixth is 42.5. Reds that lean to blue come out negative and
        // are wrapped: -1 becomes -42.5 and then 212.5.
        hue *= 42.5;
        if (hue < 0.0)
            hue += 255.0;
        else if (hue > 255.0)
            hue -= 255.0;
    }
    // The fractions are lost here, so a trip to HSL and back is not exact.
    pixel[1] = (juce::uint8) (int) hue;
    pixel[2] = (juce::uint8) (int) lightness;
    pixel[3] = (juce::uint8) (int) saturation;
}

int hueToChannel (double p, double q, double h) noexcept
{
    // One wrap is enough, because callers shift a hue of 0 to 255 by at most 85 either way.
    if (h > 255.0)
        h -= 255.0;
    else if (h < 0.0)
        h += 255.0;
    double v;
    // The channel climbs from p to q over the first sixth, stays at q up to the half, falls back
    // over the next sixth, and rests at p for the final third. p and q are fractions of one,
    // scaled to a byte at the end.
    if (h < 42.5)
        v = p + (q - p) * h / 42.5;
    else if (h < 127.5)
        v = q;
    else if (h < 170.0)
        v = p + (q - p) * (170.0 - h) / 42.5;
    else
        v = p;
    return (int) (v * 255.0);
}

void colourFromHsl (juce::uint8* pixel) noexcept
{
    const double h = pixel[1], l = pixel[2], s = pixel[3];
    // With no saturation all channels equal the lightness. Copying the byte keeps greys exact,
    // where the float path could lose a step in truncation.
    if (s == 0.0)
    {
        pixel[1] = pixel[3] = pixel[2];
        return;
    }
    // q is the highest channel and p the lowest, both as fractions, and their average is the
    // lightness. Red and blue read the same curve a third of the circle ahead and behind. For
    // bytes 14, 125, 153 green gives 99.4 and so 99, though it started as 100, because the hue had
    // lost its fraction.
    const double q = l < 128.0 ? (s + 255.0) * l / 65025.0 : (s + l - s * l / 255.0) / 255.0;
    const double p = l / 127.5 - q;
    pixel[1] = (juce::uint8) hueToChannel (p, q, h + 85.0);
    pixel[2] = (juce::uint8) hueToChannel (p, q, h);
    pixel[3] = (juce::uint8) hueToChannel (p, q, h - 85.0);
}

int pixelLightness (juce::uint32 pixel) noexcept
{
    // Matches the lightness byte that colourToHsl stores, as both drop the half when the sum is
    // odd.
    const int r = chan (pixel, 1), g = chan (pixel, 2), b = chan (pixel, 3);
    return (std::max ({ r, g, b }) + std::min ({ r, g, b })) / 2;
}

//==============================================================================
void colourDodgeByColour (juce::uint8* out, const juce::uint8* source, juce::uint32 colour) noexcept
{
    // Keeps the source's alpha and ignores the alpha in colour. Each byte is read before the same
    // byte of out is written, so out may be source.
    out[0] = source[0];
    for (int i = 1; i < 4; ++i)
        out[i] = (juce::uint8) dodgeRule (source[i], chan (colour, i));
}

void colourDodgeByValue (juce::uint8* out, const juce::uint8* source, juce::uint8 value) noexcept
{
    out[0] = source[0];
    for (int i = 1; i < 4; ++i)
        out[i] = (juce::uint8) dodgeRule (source[i], value);
}

void colourDodgePixel (juce::uint8* pixel, juce::uint32 base, juce::uint32 blend) noexcept
{
    // Differs from colourDodgeByColour in that the result is weighted: the mode colour, carrying
    // the base's alpha, is mixed into the existing pixel by the blend's alpha.
    const Word mode = perChannel (base, blend, chan (base, 0), dodgeRule);
    storeBytes (pixel, mixWords (loadBytes (pixel), mode, unit (chan (blend, 0))));
}

void burnPixel (juce::uint8* pixel, juce::uint32 base, juce::uint32 blend) noexcept
{
    // A linear burn without the division of burnRule: the base less (255 - l) * (255 - b) / 255.
    // For b = 200 and l = 128 that is 200 - 27.4, so 172, where burnRule gives 145. The
    // dodge-and-burn blends depend on this form.
    const auto rule = [] (int b, int l)
    { return truncByte ((float) b - (1.0f - (float) l / 255.0f) * ((1.0f - (float) b / 255.0f) * 255.0f)); };
    const Word mode = perChannel (base, blend, chan (base, 0), rule);
    storeBytes (pixel, mixWords (loadBytes (pixel), mode, unit (chan (blend, 0))));
}

// The blend comes before the base in the parameters, the reverse of burnPixel and
// colourDodgePixel; both are plain words, so the compiler will not notice a swap.
void hardLightColourOver (juce::uint8* pixel, juce::uint32 blend, juce::uint32 base) noexcept
{
    // The two alphas multiply, so either one at 0 gives a mode colour of alpha 0 to composite.
    const int alpha = (int) ((double) chan (base, 0) * (double) chan (blend, 0) / 255.0);
    const Word mode = perChannel (base, blend, alpha, hardLightChannel);
    storeBytes (pixel, overWords (loadBytes (pixel), mode));
}

void hardLightGreyOver (juce::uint8* pixel, juce::uint32 colour, juce::uint32 grey) noexcept
{
    // Only the lowest byte of grey counts and stands in for all three base channels. Its word gets
    // alpha 0, which has no effect because perChannel is handed the colour's alpha.
    const int g = (int) (grey & 0xffu);
    const Word greyWord = word (0, g, g, g);
    const Word mode = perChannel (greyWord, colour, chan (colour, 0), hardLightChannel);
    storeBytes (pixel, overWords (loadBytes (pixel), mode));
}

//==============================================================================
void blendLightnessOntoBlend (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                              const SxImageRgbaBytes& blend)
{
    // Starts from the blend pixel and moves to the mode by the base's alpha. The destination's old
    // content is not used, unlike in blendLightness.
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word)
                 { return mixWords (l, hslMix (b, l, chan (l, 0), false), unit (chan (b, 0))); });
}

void blendLightness (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    // The mirror of the function above: the mix starts from the destination and is weighted by the
    // blend's alpha, with the mode carrying the base's alpha.
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word d)
                 { return mixWords (d, hslMix (b, l, chan (b, 0), false), unit (chan (l, 0))); });
}

void blendBaseHue (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    // The true flag takes saturation from the blend as well, leaving hue as the base's only
    // contribution to the colour.
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word d)
                 { return mixWords (d, hslMix (b, l, chan (b, 0), true), unit (chan (l, 0))); });
}

void blendScreen (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    // The blend's alpha serves twice, as the mode's alpha and as the mix weight. This rule
    // finishes the leftover pixels of the vector path and does all the work when sizes differ, so
    // it and the four function below must stay in step.
    const auto rule = [] (Word b, Word l, Word d)
    { return mixWords (d, perChannel (b, l, chan (l, 0), screenRule), unit (chan (l, 0))); };
    if (wholeRows (destination, base, blend))
    {
#if defined(__SSE2__)
        const auto four = [] (__m128i b, __m128i l, __m128i d)
        {
            const __m128i la = byteLanes (l, 0), full = _mm_set1_epi32 (255);
            // Entry 0 is the mode's alpha lane, the blend's, and stays as set; the loop fills in
            // only the colours.
            __m128i mode[4] = { la, la, la, la };
            for (int i = 1; i < 4; ++i)
            {
                // (255 - l)(255 - b) is below 2^16, so the 16-bit product is the whole of it.
                const __m128i product =
                    _mm_mullo_epi16 (_mm_sub_epi32 (full, byteLanes (l, i)), _mm_sub_epi32 (full, byteLanes (b, i)));
                mode[i] = _mm_cvttps_epi32 (
                    _mm_sub_ps (_mm_set1_ps (255.0f), _mm_div_ps (_mm_cvtepi32_ps (product), _mm_set1_ps (255.0f))));
            }
            return lerpFour (d, mode, unitLanes (la));
        };
#else
        const int four = 0;
#endif
        blendWholePicturesInEights (destination, base, blend, EightMode::screen, four, rule);
        return;
    }
    blendImages (destination, base, blend, base, nullptr,
                 [rule] (int, int, Word b, Word l, Word d) { return rule (b, l, d); });
}

void blendScreenColour (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, juce::uint32 colour)
{
    forEachInArea (base, nullptr,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       // The same formula as blendScreen with a constant blend pixel, so a colour
                       // of alpha 0 has weight 0 and leaves the destination in place.
                       d = mixWords (d, perChannel (base.getPixel (x, y), colour, chan (colour, 0), screenRule),
                                     unit (chan (colour, 0)));
                   });
}

void blendColourDodge (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word d)
                 { return mixWords (d, perChannel (b, l, chan (b, 0), dodgeRule), unit (chan (l, 0))); });
}

void blendColourBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                      float opacity)
{
    // opacity scales the mix weight only, not the mode colour. The channel rule is burnRule, the
    // dividing one, and not the linear form in burnPixel.
    blendImages (destination, base, blend, base, nullptr,
                 [opacity] (int, int, Word b, Word l, Word d)
                 { return mixWords (d, perChannel (b, l, chan (b, 0), burnRule), unit (chan (l, 0)) * opacity); });
}

void blendLinearBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word d)
                 {
                     // The sum less white, held at 0: 200 and 100 give 45, while 100 and 100 give
                     // 0.
                     const auto rule = [] (int bc, int lc) { return std::max (0, bc + lc - 255); };
                     return mixWords (d, perChannel (b, l, chan (b, 0), rule), unit (chan (l, 0)));
                 });
}

void blendMultiply (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                    const FloatBox* area)
{
    const auto rule = [] (Word b, Word l, Word d)
    {
        // Divides by 256, not 255, so white is not quite neutral: 255 * 200 = 51000 gives 199. The
        // vector forms shift the same way; using div255Round here alone would make their pixels
        // differ from the leftovers.
        const auto channel = [] (int bc, int lc) { return (bc * lc) >> 8; };
        return mixWords (d, perChannel (b, l, chan (b, 0), channel), unit (chan (l, 0)));
    };
    // The row path covers the whole picture and knows nothing of an area, so a given area, even
    // one as large as the picture, goes pixel by pixel.
    if (area == nullptr && wholeRows (destination, base, blend))
    {
#if defined(__SSE2__)
        const auto four = [] (__m128i b, __m128i l, __m128i d)
        {
            __m128i mode[4] = { byteLanes (b, 0), {}, {}, {} };
            for (int i = 1; i < 4; ++i)
                mode[i] = _mm_srli_epi32 (_mm_mullo_epi16 (byteLanes (b, i), byteLanes (l, i)), 8);
            return lerpFour (d, mode, unitLanes (byteLanes (l, 0)));
        };
#else
        const int four = 0;
#endif
        blendWholePicturesInEights (destination, base, blend, EightMode::multiply, four, rule);
        return;
    }
    blendImages (destination, base, blend, base, area,
                 [rule] (int, int, Word b, Word l, Word d) { return rule (b, l, d); });
}

void blendLightenScaled (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         float factor)
{
    // The area is the destination's own box, and the mode keeps the destination's alpha, where
    // most neighbours use the base for both.
    blendImages (destination, base, blend, destination, nullptr,
                 [factor] (int, int, Word b, Word l, Word d)
                 {
                     // The blend is scaled before the comparison: with factor 0.5, a blend of 200
                     // counts as 100 and wins over a base of 80 but not over 120.
                     const auto rule = [factor] (int bc, int lc)
                     { return std::max (bc, truncByte ((float) lc * factor)); };
                     return mixWords (d, perChannel (b, l, chan (d, 0), rule), unit (chan (l, 0)));
                 });
}

void blendAlphaWeighted (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word d)
                 {
                     const int ab = chan (b, 0), al = chan (l, 0);
                     // With both alphas 0, A would be 0 and the weights below would divide by it.
                     if (ab == 0 && al == 0)
                         return d;
                     // The combined coverage of the two: alphas of 128 and 128 give 128 + 127 *
                     // 128 / 255 = 191.75. The weights use this exact value, while the mix into
                     // the destination uses it truncated, 191.
                     const float A = (float) ab + (float) ((255 - ab) * al) / 255.0f;
                     const float wl = (float) al / A, wb = (float) ab / A;
                     const int a = (int) A;
                     const float t = (float) a / 255.0f;
                     Word out = 0;
                     for (int i = 1; i < 4; ++i)
                     {
                         const int c = truncByte ((float) chan (l, i) * wl + (float) chan (b, i) * wb);
                         out |= (Word) truncByte ((float) chan (d, i) * (1.0f - t) + (float) c * t) << (8 * i);
                     }
                     return out | (Word) truncByte ((float) chan (d, 0) * (1.0f - t) + (float) a * t);
                 });
}

void blendSoftLight (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                     const FloatBox* area)
{
    // Mixes backwards: it starts at the soft-light colour and returns to the base by what the
    // blend's alpha lacks. The result replaces the destination without reading it, so a blend
    // alpha of 0 writes the base there.
    blendImages (destination, base, blend, base, area,
                 [] (int, int, Word b, Word l, Word)
                 { return mixWords (perChannel (b, l, chan (b, 0), softLightRule), b, 1.0f - unit (chan (l, 0))); });
}

void blendDodgeBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    blendImages (destination, base, blend, base, nullptr,
                 [] (int, int, Word b, Word l, Word d)
                 {
                     // Both colours are computed from a zero pixel and so are already scaled by
                     // the blend's alpha, which then weighs once more in the final mix.
                     const Word dodge = zeroedThrough (colourDodgePixel, b, l), burn = zeroedThrough (burnPixel, b, l);
                     Word mode = (Word) chan (b, 0);
                     for (int i = 1; i < 4; ++i)
                     {
                         // The blend channel itself chooses between the two: 0 takes burn alone,
                         // 255 dodge alone, and values between a proportional share.
                         const float lq = (float) chan (l, i) / 255.0f;
                         mode |= (Word) truncByte ((1.0f - lq) * (float) chan (burn, i) + (float) chan (dodge, i) * lq)
                                 << (8 * i);
                     }
                     // The mix also moves the alpha byte, so the destination's is put back
                     // afterwards and this mode changes colour only.
                     return withAlpha (mixWords (d, mode, unit (chan (l, 0))), chan (d, 0));
                 });
}

void blendDodgeBurnOverlay (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                            float strength)
{
    blendImages (destination, base, blend, base, nullptr,
                 [strength] (int, int, Word b, Word l, Word)
                 {
                     // The blend is reduced to one grey before anything else: channels 100, 150
                     // and 200 give 150. That grey drives the dodge, the burn, the choice between
                     // them and the two steps that follow.
                     const int g = (int) ((float) (chan (l, 1) + chan (l, 2) + chan (l, 3)) / 3.0f);
                     const Word grey = word (chan (l, 0), g, g, g);
                     const Word dodge = zeroedThrough (colourDodgePixel, b, grey),
                                burn = zeroedThrough (burnPixel, b, grey);
                     const float gq = (float) g / 255.0f;
                     Word e = (Word) chan (b, 0);
                     for (int i = 1; i < 4; ++i)
                         e |= (Word) truncByte ((float) chan (burn, i) * (1.0f - gq) + (float) chan (dodge, i) * gq)
                              << (8 * i);
                     // Half of the dodge-and-burn result gives way to the base before the overlay
                     // and screen steps, alpha byte included.
                     e = mixWords (e, b, 0.5f);
                     // taken is written as one less kept and can differ from strength in its last
                     // bits; since the sums below are truncated, putting strength in its place
                     // could move a byte by one.
                     const float kept = 1.0f - strength, taken = 1.0f - (1.0f - strength);
                     Word out = 0;
                     for (int i = 1; i < 4; ++i)
                     {
                         // The order matters: the overlay comes first, with the base-side value
                         // choosing the half, and its result is then screened with the same grey.
                         // The output replaces the destination, whose old value is not read.
                         const int v = shiftOverlayChannel (chan (e, i), g);
                         const int s = screenRule (v, g);
                         out |= (Word) truncByte ((float) chan (b, i) * kept + (float) s * taken) << (8 * i);
                     }
                     return out | (Word) truncByte ((float) chan (e, 0) * taken + (float) chan (b, 0) * kept);
                 });
}

void blendDarken (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    // Alpha is the destination's, and the blend's alpha has no say, so even a fully transparent
    // blend pixel darkens.
    const auto rule = [] (Word b, Word l, Word d)
    { return perChannel (b, l, chan (d, 0), [] (int bc, int lc) { return std::min (bc, lc); }); };
    if (wholeRows (destination, base, blend))
    {
#if defined(__SSE2__)
        const auto four = [] (__m128i b, __m128i l, __m128i d)
        {
            const __m128i alphaMask = _mm_set1_epi32 (255);
            // The minimum covers all bytes, alpha too; the mask then swaps the alpha byte for the
            // destination's. No floats are involved, so agreement with the scalar rule is exact.
            return _mm_or_si128 (_mm_andnot_si128 (alphaMask, _mm_min_epu8 (b, l)), _mm_and_si128 (alphaMask, d));
        };
#else
        const int four = 0;
#endif
        blendWholePicturesInEights (destination, base, blend, EightMode::darken, four, rule);
        return;
    }
    blendImages (destination, base, blend, base, nullptr,
                 [rule] (int, int, Word b, Word l, Word d) { return rule (b, l, d); });
}

void blendSoftBurn (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    // The area is the blend's box, and the result replaces the destination with the blend's alpha,
    // without any mixing.
    blendImages (destination, base, blend, blend, nullptr,
                 [] (int, int, Word b, Word l, Word)
                 {
                     const auto rule = [] (int bc, int lc)
                     {
                         // Below this sum the result is at most 128, above it at least 128, so the
                         // halves meet. For b = 100, l = 100: 12800 / 155 gives 82. A base of 255
                         // gets here only with l = 0 and would divide by zero.
                         if (bc + lc < 256)
                             return bc == 255 ? 255 : truncByte ((float) (lc * 128) / (float) (255 - bc));
                         // A sum of 256 or more means lc is at least 1, so the division is
                         // defined. For b = 200, l = 100: -7040 / 100 is -70, giving 185.
                         return clampByte (255 + ((bc - 255) * 128) / lc);
                     };
                     return perChannel (b, l, chan (l, 0), rule);
                 });
}

void blendGlow (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    blendImages (destination, base, blend, blend, nullptr,
                 [] (int, int, Word b, Word l, Word)
                 {
                     // Squares the blend and divides by what the base lacks to white: b = 100 and
                     // l = 150 give 22500 / 155 = 145. A white base is answered first because its
                     // divisor would be 0, and it stays white even for a black blend.
                     const auto rule = [] (int bc, int lc)
                     { return bc == 255 ? 255 : std::min (255, (lc * lc) / (255 - bc)); };
                     return perChannel (b, l, chan (l, 0), rule);
                 });
}

void blendHardLight (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                     float opacity)
{
    blendImages (
        destination, base, blend, base, nullptr,
        [opacity] (int, int, Word b, Word l, Word d)
        { return overWords (d, perChannel (b, l, truncByte ((float) chan (l, 0) * opacity), hardLightChannel)); });
}

void blendOverlay (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                   float opacity, const FloatBox* area)
{
    // A blend of another size is stretched over the base by taking one pixel without smoothing:
    // with a base 400 wide and a blend 100 wide, x = 7 reads column 1. The ratios are 0 for a base
    // without width or height, which avoids a division by zero.
    const bool sameSize = blend.width == base.width && blend.height == base.height;
    const float rx = base.width > 0 ? (float) blend.width / (float) base.width : 0.0f;
    const float ry = base.height > 0 ? (float) blend.height / (float) base.height : 0.0f;
    forEachInArea (base, area,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       const Word b = base.getPixel (x, y);
                       const Word l = sameSize ? blend.getPixel (x, y)
                                               : blend.getPixel ((int) ((float) x * rx), (int) ((float) y * ry));
                       // Truncates twice, first the product of the alphas and then its share by
                       // opacity: 200 and 128 give 100, and opacity 0.5 makes that 50.
                       const int alpha =
                           truncByte ((float) (int) ((double) chan (l, 0) * (double) chan (b, 0) / 255.0) * opacity);
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       d = overWords (d, perChannel (b, l, alpha, overlayChannel));
                   });
}

void blendOverlayMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         const SxImageAlphaByte& mask, const FloatBox* area)
{
    blendImages (destination, base, blend, base, area,
                 [&mask] (int x, int y, Word b, Word l, Word d)
                 {
                     // Three bytes multiplied in two rounded steps. Outside the mask the value is
                     // 0, so the mode colour there is composited with alpha 0.
                     const int alpha = div255Round (div255Round (chan (l, 0) * chan (b, 0)) * maskAt (mask, x, y));
                     return overWords (d, perChannel (b, l, alpha, overlayChannel));
                 });
}

void overlayColourByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                          juce::uint32 colour, const FloatBox* area)
{
    forEachInArea (base, area,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       const Word b = base.getPixel (x, y);
                       // The inner product of mask and colour alpha is rounded while the outer one
                       // with the base's alpha is truncated; the order affects the last step of
                       // the result.
                       const int alpha = (int) ((double) chan (b, 0) *
                                                (double) div255Round (maskAt (mask, x, y) * chan (colour, 0)) / 255.0);
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       d = overWords (d, perChannel (b, colour, alpha, overlayChannel));
                   });
}

void colourBurnByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                       float opacity, FloatBox* area)
{
    FloatBox whole = FloatBox::empty();
    // box refers to the caller's own area when there is one, so the clipping below changes it and
    // the caller gets the narrowed box back. Copying it here would take that away.
    FloatBox& box = area != nullptr ? *area : whole;
    box.clipTo (base.getClipBox());
    forEachInArea (base, &box,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       const Word b = base.getPixel (x, y);
                       const int m = maskAt (mask, x, y);
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       // The mask value acts as a grey blend colour, not as a weight: 255 leaves
                       // the base colour as it is and 0 burns it to black. How strongly this shows
                       // is set by opacity alone.
                       d = mixWords (d, perChannel (b, word (0, m, m, m), chan (b, 0), burnRule), opacity);
                   });
}

void multiplyColourByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                           juce::uint32 colour)
{
    forEachInArea (base, nullptr,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       const Word b = base.getPixel (x, y);
                       const Word mode =
                           perChannel (b, colour, chan (b, 0), [] (int bc, int cc) { return div255Round (bc * cc); });
                       // Here the mask is a weight: together with the colour's alpha it sets how
                       // far the destination moves toward the multiplied base, so a mask of 0
                       // leaves the destination alone.
                       const float t = (float) div255Round (chan (colour, 0) * maskAt (mask, x, y)) / 255.0f;
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       d = mixWords (d, mode, t);
                   });
}

namespace
{
// The multiplied pixel mixed back toward the base: e of the base, 1 - e of the mode.
Word mixedWithBase (Word b, Word mode, float kept, float taken) noexcept
{
    // Byte 0 stays 0 on purpose; callers combine in an alpha they compute themselves.
    Word out = 0;
    for (int i = 1; i < 4; ++i)
        out |= (Word) truncByte ((float) chan (b, i) * kept + (float) chan (mode, i) * taken) << (8 * i);
    return out;
}
} // namespace

void multiplyByMask (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                     float strength)
{
    forEachInArea (base, nullptr,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       const Word b = base.getPixel (x, y);
                       const int m = maskAt (mask, x, y);
                       // The mask value is the factor itself: a base of 200 under a mask of 128
                       // becomes 100, and under 0, or outside the mask, black.
                       const Word mode = perChannel (b, word (0, m, m, m), chan (b, 0),
                                                     [] (int bc, int mc) { return div255Round (mc * bc); });
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       // At full strength the product is stored as it is, which skips the float
                       // steps and their truncation. In both cases the destination's previous
                       // value is ignored: a base of 200 and product of 100 at strength 0.5 give
                       // 150.
                       if (strength == 1.0f)
                       {
                           d = mode;
                           return;
                       }
                       const float kept = 1.0f - strength, taken = 1.0f - (1.0f - strength);
                       const int ab = chan (b, 0);
                       d = mixedWithBase (b, mode, kept, taken) |
                           (Word) truncByte ((float) ab * kept + (float) ab * taken);
                   });
}

void multiplyByMaskGated (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageAlphaByte& mask,
                          const SxImageAlphaByte* gate, float strength)
{
    forEachInArea (base, nullptr,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       // No gate means fully open everywhere. With one, places outside it read as
                       // 0 and count as closed.
                       const int gv = gate != nullptr ? maskAt (*gate, x, y) : 255;
                       // A closed gate leaves the destination pixel as it was and does not copy
                       // the base into it, so the destination must already hold what should show
                       // there.
                       if (gv == 0)
                           return;
                       const Word b = base.getPixel (x, y);
                       const int m = maskAt (mask, x, y);
                       const Word mode = perChannel (b, word (0, m, m, m), chan (b, 0),
                                                     [] (int bc, int mc) { return div255Round (mc * bc); });
                       Word& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       if (strength == 1.0f && gv == 255)
                       {
                           d = mode;
                           return;
                       }
                       // The share of the base that remains. A gate of 128 with strength 0.5 lets
                       // in about 0.25 of the product and keeps 0.75 of the base.
                       const float e = 1.0f - ((float) gv / 255.0f) * strength;
                       const int ab = chan (b, 0);
                       d = mixedWithBase (b, mode, e, 1.0f - e) |
                           (Word) truncByte ((float) ab * (1.0f - e) + (float) ab * e);
                   });
}

//==============================================================================
void SxImageRgbaBytes::overlayByDistance (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, float k,
                                          int level)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Word b = base.getPixel (x, y), l = blend.getPixel (x, y);
            const int grey = (chan (l, 1) + chan (l, 2) + chan (l, 3)) / 3;
            // The overlay grows with the distance between the blend's grey and level, in either
            // direction, and vanishes where they are equal. Both alphas and k scale it further
            // before it is truncated to the mode's alpha.
            const float a = (float) std::abs (grey - level) / 255.0f * (float) (chan (l, 0) * chan (b, 0)) * k / 255.0f;
            Word& d = pixels[(size_t) y * (size_t) width + (size_t) x];
            d = overWords (d, perChannel (b, l, truncByte (a), shiftOverlayChannel));
        }
}

void SxImageRgbaBytes::multiplyThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float k)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Where the mask is 0, or does not reach, the pixel is skipped and keeps its value
            // exactly instead of going through a mix.
            const int m = maskAt (mask, x, y);
            if (m == 0)
                continue;
            const Word s = source.getPixel (x, y);
            Word& d = pixels[(size_t) y * (size_t) width + (size_t) x];
            const Word multiplied =
                perChannel (s, d, chan (d, 0), [] (int sc, int dc) { return div255Round (sc * dc); });
            const int w = div255Round (chan (s, 0) * m);
            // Full weight stores the product directly. Otherwise the mix runs from the product
            // back to the old pixel, so a source alpha or mask of half strength leaves about half
            // of the old colour.
            if (k == 1.0f && w == 255)
                d = multiplied;
            else
                d = mixWords (multiplied, d, 1.0f - ((float) w / 255.0f) * k);
        }
}

void SxImageRgbaBytes::darkenMix (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, float k)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Word b = base.getPixel (x, y), l = blend.getPixel (x, y);
            const Word darker = perChannel (b, l, chan (b, 0), [] (int bc, int lc) { return std::min (bc, lc); });
            // Starts at the darker colour and returns to the base by 1 - k, so k = 1 gives the
            // full darkening and k = 0 the base. What this image held before is overwritten
            // unread.
            pixels[(size_t) y * (size_t) width + (size_t) x] = mixWords (darker, b, 1.0f - k);
        }
}

namespace
{
int weightedGrey (Word p, float wR, float wG, float wB) noexcept
{
    // The weights are used as given, without being normalised: they must add up to 1 for a grey
    // pixel to keep its brightness.
    return truncByte ((float) chan (p, 1) * wR + (float) chan (p, 2) * wG + (float) chan (p, 3) * wB);
}
} // namespace

void SxImageRgbaBytes::mixToWeightedGrey (const SxImageRgbaBytes& source, float wR, float wG, float wB, float k,
                                          const FloatBox* area)
{
    // Works on a copy, so unlike colourBurnByMask it leaves the caller's area as it was.
    FloatBox box = area != nullptr ? *area : FloatBox::empty();
    box.clipTo (getClipBox());
    const float kept = 1.0f - k, taken = 1.0f - (1.0f - k);
    forEachInArea (*this, &box,
                   [&] (int x, int y)
                   {
                       if (! inside (*this, x, y))
                           return;
                       const Word s = source.getPixel (x, y);
                       const int grey = weightedGrey (s, wR, wG, wB);
                       // Alpha is split and joined with the same two shares as the colours, so it
                       // keeps the source's value up to truncation and is not turned into grey.
                       Word out = (Word) truncByte ((float) chan (s, 0) * kept + (float) chan (s, 0) * taken);
                       for (int i = 1; i < 4; ++i)
                           out |= (Word) truncByte ((float) chan (s, i) * kept + (float) grey * taken) << (8 * i);
                       pixels[(size_t) y * (size_t) width + (size_t) x] = out;
                   });
}

void SxImageAlphaByte::setWeightedGrey (const SxImageRgbaBytes& source, float wR, float wG, float wB,
                                        const FloatBox* area)
{
    // The area is clipped to this mask, not to the source, and the caller's box is again only
    // copied.
    FloatBox box = area != nullptr ? *area : FloatBox::empty();
    box.clipTo (getClipBox());
    forEachInArea (*this, &box,
                   [&] (int x, int y)
                   {
                       if (inside (*this, x, y))
                           pixels[(size_t) y * (size_t) width + (size_t) x] =
                               (juce::uint8) weightedGrey (source.getPixel (x, y), wR, wG, wB);
                   });
}

//==============================================================================
namespace
{
template <typename Rule>
void blendAlphaImages (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend,
                       const SxImageAlphaByte& areaImage, const FloatBox* area, Rule rule)
{
    forEachInArea (areaImage, area,
                   [&] (int x, int y)
                   {
                       if (! inside (destination, x, y))
                           return;
                       juce::uint8& d = destination.pixels[(size_t) y * (size_t) destination.width + (size_t) x];
                       // Both operands are read through maskAt, so one smaller than the area
                       // counts as 0 beyond its edges. The rule also gets the old destination
                       // value, for the modes that mix with it.
                       d = (juce::uint8) rule (maskAt (base, x, y), maskAt (blend, x, y), (int) d);
                   });
}
} // namespace

void screenAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend)
{
    blendAlphaImages (destination, base, blend, base, nullptr, [] (int b, int l, int) { return screenRule (b, l); });
}

void hardLightAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend)
{
    blendAlphaImages (destination, base, blend, base, nullptr,
                      [] (int b, int l, int) { return hardLightChannel (b, l); });
}

void lightenScaledAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend,
                         float factor)
{
    // Uses the destination's box as the area, like blendLightenScaled, and is the one mask mode
    // here whose rule looks at the destination value.
    blendAlphaImages (destination, base, blend, destination, nullptr,
                      [factor] (int b, int l, int d)
                      {
                          // The blend value is also the mix weight, on a scale of 0 to 256 so that
                          // 255 maps to 256 and replaces the destination completely. With b = 80,
                          // l = 128, factor 1 and d = 40: w = 128, v = 128, and (5120 + 16384 +
                          // 127) >> 8 gives 84.
                          const int w = (int) ((float) l / 255.0f * 256.0f);
                          const int v = std::max (b, truncByte ((float) l * factor));
                          return ((256 - w) * d + v * w + 127) >> 8;
                      });
}

void multiplyAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend)
{
    // The same division by 256 as blendMultiply, so two full values give 254 and repeated use
    // slowly lowers a full mask.
    blendAlphaImages (destination, base, blend, base, nullptr, [] (int b, int l, int) { return (b * l) >> 8; });
}

void overlayAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& base, const SxImageAlphaByte& blend,
                   const FloatBox* area)
{
    blendAlphaImages (destination, base, blend, base, area,
                      [] (int b, int l, int) { return shiftOverlayChannel (b, l); });
}
