#include "fxlib/FxColourModels.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{
constexpr int hueRangeThresholds[7] = { 21, 64, 106, 149, 192, 234, 255 };

int roundHalfAway (double v) noexcept
{
    return (int) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5));
}

int truncNearest (double v) noexcept
{
    return (int) (v + 0.5);
}

// Hue in sextants (0..6 before wrapping) of an RGB triple that is not grey.
double hueSextant (int r, int g, int b, int maxV, int minV) noexcept
{
    const double delta = (double) (maxV - minV);
    if (r == maxV)
        return (double) (g - b) / delta;
    if (g == maxV)
        return 2.0 + (double) (b - r) / delta;
    return 4.0 + (double) (r - g) / delta;
}

// The HLS analysis shared by both hue circles: the circle's length and the hue of one sextant.
void rgbToHlsOnCircle (int* r, int* g, int* b, double circle, double sextant) noexcept
{
    const int R = *r, G = *g, B = *b;
    const int maxV = std::max ({ R, G, B }), minV = std::min ({ R, G, B });
    const float l = (float) (maxV + minV) / 2.0f;
    double h = 0.0, s = 0.0;
    if (maxV != minV)
    {
        const double delta = (double) (maxV - minV);
        s = l < 128.0f ? 255.0 * delta / (double) (maxV + minV) : 255.0 * delta / (double) (511 - maxV - minV);
        h = hueSextant (R, G, B, maxV, minV) * sextant;
        if (h < 0.0)
            h += circle;
        else if (h > circle)
            h -= circle;
    }
    *r = truncNearest (h);
    *g = truncNearest (s);
    *b = truncNearest ((double) l);
}

// m2 and m1 of the HLS rebuild.
void hlsMixPoints (int s, int l, double& m1, double& m2) noexcept
{
    m2 = l < 128 ? (double) l * (255.0 + s) / 65025.0 : ((double) l + s - (double) l * s / 255.0) / 255.0;
    m1 = (double) l / 127.5 - m2;
}

int hueClamp (double v) noexcept
{
    return juce::jlimit (-255, 255, (int) v);
}
} // namespace

void rgbToHsvInt (int* r, int* g, int* b) noexcept
{
    const int R = *r, G = *g, B = *b;
    const int maxV = std::max ({ R, G, B }), minV = std::min ({ R, G, B });
    const float s = maxV == 0 ? 0.0f : (float) ((double) (maxV - minV) / (double) maxV);
    float h = 0.0f;
    if (maxV != 0 && s != 0.0f)
    {
        const double delta = (double) (maxV - minV);
        if (R == maxV)
            h = (float) (60.0 * (G - B) / delta);
        else if (G == maxV)
            h = (float) (60.0 * (B - R) / delta + 120.0);
        else
            h = (float) (60.0 * (R - G) / delta + 240.0);
        if (h < 0.0f)
            h += 360.0f;
        if (h > 360.0f)
            h -= 360.0f;
    }
    int hue = roundHalfAway ((double) h);
    if (hue == 360)
        hue = 0;
    *r = hue;
    *g = roundHalfAway ((double) s * 255.0);
    *b = maxV;
}

void hsvToRgbInt (int* h, int* s, int* v) noexcept
{
    if (*s == 0)
    {
        *h = *v;
        *s = *v;
        return;
    }
    const float sat = (float) *s / 255.0f, val = (float) *v / 255.0f;
    const int hueDegrees = *h == 360 ? 0 : *h;
    const float hh = (float) hueDegrees / 60.0f;
    const float i = std::floor (hh);
    const float f = hh - i;
    const float p = val * (1.0f - sat), q = val * (1.0f - sat * f), t = val * (1.0f - sat * (1.0f - f));
    float rgb[3];
    switch ((int) i)
    {
    case 0:
        rgb[0] = val;
        rgb[1] = t;
        rgb[2] = p;
        break;
    case 1:
        rgb[0] = q;
        rgb[1] = val;
        rgb[2] = p;
        break;
    case 2:
        rgb[0] = p;
        rgb[1] = val;
        rgb[2] = t;
        break;
    case 3:
        rgb[0] = p;
        rgb[1] = q;
        rgb[2] = val;
        break;
    case 4:
        rgb[0] = t;
        rgb[1] = p;
        rgb[2] = val;
        break;
    case 5:
        rgb[0] = val;
        rgb[1] = p;
        rgb[2] = q;
        break;
    default:
        return; // a hue outside 0..360 changes nothing
    }
    *h = roundHalfAway ((double) (rgb[0] * 255.0f));
    *s = roundHalfAway ((double) (rgb[1] * 255.0f));
    *v = roundHalfAway ((double) (rgb[2] * 255.0f));
}

//==============================================================================
namespace
{
#if defined(__SSE2__)
// rgbToHsvInt's saturation depends on the largest and smallest channel only: a table of it by
// (largest, largest - smallest), filled by the function itself.
const std::array<juce::uint8, 65536>& hsvSaturationTable() noexcept
{
    static const std::array<juce::uint8, 65536> table = []
    {
        std::array<juce::uint8, 65536> t {};
        for (int maxV = 0; maxV < 256; ++maxV)
            for (int delta = 0; delta <= maxV; ++delta)
            {
                int r = maxV, g = maxV - delta, b = maxV - delta;
                rgbToHsvInt (&r, &g, &b);
                t[(size_t) (maxV * 256 + delta)] = (juce::uint8) g;
            }
        return t;
    }();
    return table;
}

inline __m128i select (__m128i mask, __m128i a, __m128i b) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
}

inline __m128 selectPs (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// One colour byte of the pixel word at shift, as 32-bit lanes.
inline __m128i channel32 (__m128i words, int shift) noexcept
{
    return _mm_and_si128 (_mm_srl_epi32 (words, _mm_cvtsi32_si128 (shift)), _mm_set1_epi32 (255));
}

// Eight pixels' hue and value. The float hue of rgbToHsvInt, 60 n / delta plus the sextant's start,
// lies at least 1 / 510 from any half degree it does not hit exactly, far beyond its rounding
// errors, so its rounded degree is floor (60 n / delta + 0.5) = floor ((120 n + delta) / (2 delta)),
// a quotient below 121 that a float division gives exactly after truncation.
inline void hsvOfEight (const juce::uint32* pixels, juce::uint32* out) noexcept
{
    const __m128i w0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels));
    const __m128i w1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + 4));
    const __m128i r = _mm_packs_epi32 (channel32 (w0, 8), channel32 (w1, 8));
    const __m128i g = _mm_packs_epi32 (channel32 (w0, 16), channel32 (w1, 16));
    const __m128i b = _mm_packs_epi32 (_mm_srli_epi32 (w0, 24), _mm_srli_epi32 (w1, 24));
    const __m128i maxV = _mm_max_epi16 (r, _mm_max_epi16 (g, b));
    const __m128i minV = _mm_min_epi16 (r, _mm_min_epi16 (g, b));
    const __m128i delta = _mm_sub_epi16 (maxV, minV);
    const __m128i isR = _mm_cmpeq_epi16 (r, maxV);
    const __m128i isG = _mm_andnot_si128 (isR, _mm_cmpeq_epi16 (g, maxV));
    const __m128i n = select (isR, _mm_sub_epi16 (g, b), select (isG, _mm_sub_epi16 (b, r), _mm_sub_epi16 (r, g)));
    const __m128i start = select (isR, _mm_setzero_si128(), select (isG, _mm_set1_epi16 (120), _mm_set1_epi16 (240)));
    // 120 (n + delta) + delta: 0..61455, read as unsigned.
    const __m128i numerator = _mm_add_epi16 (_mm_mullo_epi16 (_mm_add_epi16 (n, delta), _mm_set1_epi16 (120)), delta);
    const __m128i divisor =
        _mm_add_epi16 (_mm_max_epi16 (delta, _mm_set1_epi16 (1)), _mm_max_epi16 (delta, _mm_set1_epi16 (1)));
    const __m128i zero = _mm_setzero_si128();
    const auto quotient = [] (__m128i num, __m128i den)
    { return _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (num), _mm_cvtepi32_ps (den))); };
    const __m128i qLo = quotient (_mm_unpacklo_epi16 (numerator, zero), _mm_unpacklo_epi16 (divisor, zero));
    const __m128i qHi = quotient (_mm_unpackhi_epi16 (numerator, zero), _mm_unpackhi_epi16 (divisor, zero));
    const __m128i rounded = _mm_sub_epi16 (_mm_packs_epi32 (qLo, qHi), _mm_set1_epi16 (60));
    // Below the red start the hue wraps round to the top of the circle.
    const __m128i wraps = _mm_and_si128 (isR, _mm_cmplt_epi16 (rounded, zero));
    __m128i hue = _mm_add_epi16 (_mm_add_epi16 (start, rounded), _mm_and_si128 (wraps, _mm_set1_epi16 (360)));
    hue = _mm_andnot_si128 (_mm_cmpeq_epi16 (delta, zero), hue);
    const __m128i valueHigh = _mm_slli_epi16 (maxV, 8);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), _mm_unpacklo_epi16 (hue, valueHigh));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 4), _mm_unpackhi_epi16 (hue, valueHigh));
    alignas (16) juce::int16 maxs[8], deltas[8];
    _mm_store_si128 (reinterpret_cast<__m128i*> (maxs), maxV);
    _mm_store_si128 (reinterpret_cast<__m128i*> (deltas), delta);
    const auto& saturation = hsvSaturationTable();
    for (int i = 0; i < 8; ++i)
        out[i] |= (juce::uint32) saturation[(size_t) (maxs[i] * 256 + deltas[i])] << 16;
}

// Round half away from zero of non-negative floats below 2^23.
inline __m128i roundHalfUp (__m128 x) noexcept
{
    const __m128i whole = _mm_cvttps_epi32 (x);
    const __m128 fraction = _mm_sub_ps (x, _mm_cvtepi32_ps (whole));
    return _mm_sub_epi32 (whole, _mm_castps_si128 (_mm_cmpge_ps (fraction, _mm_set1_ps (0.5f))));
}

// Four pixels of hsvToRgbInt, hues 0..360, in its own single-precision steps.
inline void rgbOfFour (const juce::uint32* hsv, juce::uint32* pixels) noexcept
{
    const __m128i w = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (hsv));
    __m128i h = _mm_and_si128 (w, _mm_set1_epi32 (0xffff));
    h = _mm_andnot_si128 (_mm_cmpeq_epi32 (h, _mm_set1_epi32 (360)), h);
    const __m128i s = channel32 (w, 16);
    const __m128 sat = _mm_div_ps (_mm_cvtepi32_ps (s), _mm_set1_ps (255.0f));
    const __m128 val = _mm_div_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (w, 24)), _mm_set1_ps (255.0f));
    const __m128 hh = _mm_div_ps (_mm_cvtepi32_ps (h), _mm_set1_ps (60.0f));
    const __m128i sector = _mm_cvttps_epi32 (hh);
    const __m128 f = _mm_sub_ps (hh, _mm_cvtepi32_ps (sector));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 p = _mm_mul_ps (val, _mm_sub_ps (one, sat));
    const __m128 q = _mm_mul_ps (val, _mm_sub_ps (one, _mm_mul_ps (sat, f)));
    const __m128 t = _mm_mul_ps (val, _mm_sub_ps (one, _mm_mul_ps (sat, _mm_sub_ps (one, f))));
    const auto is = [sector] (int k) { return _mm_castsi128_ps (_mm_cmpeq_epi32 (sector, _mm_set1_epi32 (k))); };
    const __m128 s0 = is (0), s1 = is (1), s2 = is (2), s3 = is (3), s4 = is (4);
    // Sextant 5 is whatever is left.
    const __m128 red = selectPs (s1, q, selectPs (_mm_or_ps (s2, s3), p, selectPs (s4, t, val)));
    const __m128 green = selectPs (s0, t, selectPs (_mm_or_ps (s1, s2), val, selectPs (s3, q, p)));
    const __m128 blue = selectPs (_mm_or_ps (s0, s1), p, selectPs (s2, t, selectPs (_mm_or_ps (s3, s4), val, q)));
    const __m128 scale = _mm_set1_ps (255.0f);
    __m128i red8 = roundHalfUp (_mm_mul_ps (red, scale));
    __m128i green8 = roundHalfUp (_mm_mul_ps (green, scale));
    __m128i blue8 = roundHalfUp (_mm_mul_ps (blue, scale));
    // A grey keeps its value.
    const __m128i grey = _mm_cmpeq_epi32 (s, _mm_setzero_si128());
    const __m128i v = _mm_srli_epi32 (w, 24);
    red8 = select (grey, v, red8);
    green8 = select (grey, v, green8);
    blue8 = select (grey, v, blue8);
    __m128i* out = reinterpret_cast<__m128i*> (pixels);
    const __m128i alpha = _mm_and_si128 (_mm_loadu_si128 (out), _mm_set1_epi32 (255));
    const __m128i word = _mm_or_si128 (_mm_or_si128 (alpha, _mm_slli_epi32 (red8, 8)),
                                       _mm_or_si128 (_mm_slli_epi32 (green8, 16), _mm_slli_epi32 (blue8, 24)));
    _mm_storeu_si128 (out, word);
}

#if defined(__SSE2__)
// The wider paths below repeat rgbOfFour's single-precision steps on more lanes (no fused
// multiply-add is enabled), so they give the same bytes.
#define TW_HSV_AVX2 __attribute__ ((target ("avx2")))

TW_HSV_AVX2 inline __m256i roundHalfUpAvx2 (__m256 x) noexcept
{
    const __m256i whole = _mm256_cvttps_epi32 (x);
    const __m256 fraction = _mm256_sub_ps (x, _mm256_cvtepi32_ps (whole));
    return _mm256_sub_epi32 (whole, _mm256_castps_si256 (_mm256_cmp_ps (fraction, _mm256_set1_ps (0.5f), _CMP_GE_OQ)));
}

// hsvToRgbInt picks each colour byte from four rounded values, p, q, t and the value itself (which
// comes back exactly: round (255 * (v / 255.0f)) is v for every byte, and a grey's p, q and t all
// equal the value). The rows below round p, q and t once each, pack the four bytes into one word
// (p, q, t, value from the lowest byte up) and let each pixel's sextant choose from them with a
// byte shuffle. A pick's alpha byte has its top bit set, so the shuffle clears it. Sextant 6, a hue
// of 360, has f = 0 and so the same p, q and t as hue 0: it picks as sextant 0. Index 7 is unused.
constexpr juce::uint32 sextantPick (juce::uint32 red, juce::uint32 green, juce::uint32 blue) noexcept
{
    return 0x80u | red << 8 | green << 16 | blue << 24;
}
constexpr juce::uint32 pickP = 0, pickQ = 1, pickT = 2, pickV = 3;
alignas (32) constexpr juce::uint32 sextantPicks[8] = {
    sextantPick (pickV, pickT, pickP), sextantPick (pickQ, pickV, pickP),
    sextantPick (pickP, pickV, pickT), sextantPick (pickP, pickQ, pickV),
    sextantPick (pickT, pickP, pickV), sextantPick (pickV, pickP, pickQ),
    sextantPick (pickV, pickT, pickP), 0x80808080u,
};
// A shuffle's indices count bytes within each 128-bit lane: word k of a lane starts at byte 4 k.
// Added to a pick's top-bit byte it stays above 0x7f, so the alpha byte is still cleared.
alignas (64) constexpr juce::uint32 wordStarts[16] = {
    0x00000000u, 0x04040404u, 0x08080808u, 0x0c0c0c0cu, 0x00000000u, 0x04040404u, 0x08080808u, 0x0c0c0c0cu,
    0x00000000u, 0x04040404u, 0x08080808u, 0x0c0c0c0cu, 0x00000000u, 0x04040404u, 0x08080808u, 0x0c0c0c0cu,
};

// Rows of rgbOfFour with 256-bit vectors, where the processor has them. Returns how many pixels it
// did; it stops before a group holding a hue above 360.
TW_HSV_AVX2 int rgbRowAvx2 (const juce::uint32* hsv, juce::uint32* pixels, int count) noexcept
{
    const __m256i hueMask = _mm256_set1_epi32 (0xffff), byteMask = _mm256_set1_epi32 (255);
    const __m256i hue360 = _mm256_set1_epi32 (360), valueMask = _mm256_set1_epi32 ((int) 0xff000000u);
    const __m256 one = _mm256_set1_ps (1.0f), scale = _mm256_set1_ps (255.0f);
    const __m256 sixty = _mm256_set1_ps (60.0f);
    const __m256i picks = _mm256_load_si256 (reinterpret_cast<const __m256i*> (sextantPicks));
    const __m256i starts = _mm256_load_si256 (reinterpret_cast<const __m256i*> (wordStarts));
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (hsv + i));
        const __m256i h = _mm256_and_si256 (w, hueMask);
        if (_mm256_movemask_epi8 (_mm256_cmpgt_epi32 (h, hue360)) != 0)
            break;
        const __m256i s = _mm256_and_si256 (_mm256_srli_epi32 (w, 16), byteMask);
        const __m256 sat = _mm256_div_ps (_mm256_cvtepi32_ps (s), scale);
        const __m256 val = _mm256_div_ps (_mm256_cvtepi32_ps (_mm256_srli_epi32 (w, 24)), scale);
        const __m256 hh = _mm256_div_ps (_mm256_cvtepi32_ps (h), sixty);
        const __m256i sector = _mm256_cvttps_epi32 (hh);
        const __m256 f = _mm256_sub_ps (hh, _mm256_cvtepi32_ps (sector));
        const __m256 p = _mm256_mul_ps (val, _mm256_sub_ps (one, sat));
        const __m256 q = _mm256_mul_ps (val, _mm256_sub_ps (one, _mm256_mul_ps (sat, f)));
        const __m256 t = _mm256_mul_ps (val, _mm256_sub_ps (one, _mm256_mul_ps (sat, _mm256_sub_ps (one, f))));
        const __m256i p8 = roundHalfUpAvx2 (_mm256_mul_ps (p, scale));
        const __m256i q8 = roundHalfUpAvx2 (_mm256_mul_ps (q, scale));
        const __m256i t8 = roundHalfUpAvx2 (_mm256_mul_ps (t, scale));
        const __m256i packed =
            _mm256_or_si256 (_mm256_or_si256 (p8, _mm256_slli_epi32 (q8, 8)),
                             _mm256_or_si256 (_mm256_slli_epi32 (t8, 16), _mm256_and_si256 (w, valueMask)));
        const __m256i pick = _mm256_add_epi32 (_mm256_permutevar8x32_epi32 (picks, sector), starts);
        __m256i* out = reinterpret_cast<__m256i*> (pixels + i);
        const __m256i alpha = _mm256_and_si256 (_mm256_loadu_si256 (out), byteMask);
        _mm256_storeu_si256 (out, _mm256_or_si256 (_mm256_shuffle_epi8 (packed, pick), alpha));
    }
    return i;
}

// rgbRowAvx2 with 512-bit vectors, sixteen pixels a step: the same single-precision steps and
// picks, with mask registers for the rounding and three-way logic for the packing.
#define TW_HSV_AVX512 __attribute__ ((target ("avx512f,avx512bw")))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized" // GCC 12 and its own AVX-512 intrinsics
#if ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

TW_HSV_AVX512 inline __m512i roundHalfUpAvx512 (__m512 x) noexcept
{
    const __m512i whole = _mm512_cvttps_epi32 (x);
    const __m512 fraction = _mm512_sub_ps (x, _mm512_cvtepi32_ps (whole));
    const __mmask16 up = _mm512_cmp_ps_mask (fraction, _mm512_set1_ps (0.5f), _CMP_GE_OQ);
    return _mm512_mask_add_epi32 (whole, up, whole, _mm512_set1_epi32 (1));
}

TW_HSV_AVX512 int rgbRowAvx512 (const juce::uint32* hsv, juce::uint32* pixels, int count) noexcept
{
    const __m512i hueMask = _mm512_set1_epi32 (0xffff), byteMask = _mm512_set1_epi32 (255);
    const __m512i hue360 = _mm512_set1_epi32 (360), valueMask = _mm512_set1_epi32 ((int) 0xff000000u);
    const __m512 one = _mm512_set1_ps (1.0f), scale = _mm512_set1_ps (255.0f), sixty = _mm512_set1_ps (60.0f);
    const __m512i picks = _mm512_castsi256_si512 (_mm256_load_si256 (reinterpret_cast<const __m256i*> (sextantPicks)));
    const __m512i starts = _mm512_load_si512 (wordStarts);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i w = _mm512_loadu_si512 (hsv + i);
        const __m512i h = _mm512_and_si512 (w, hueMask);
        if (_mm512_cmpgt_epi32_mask (h, hue360) != 0)
            break;
        const __m512i s = _mm512_and_si512 (_mm512_srli_epi32 (w, 16), byteMask);
        const __m512 sat = _mm512_div_ps (_mm512_cvtepi32_ps (s), scale);
        const __m512 val = _mm512_div_ps (_mm512_cvtepi32_ps (_mm512_srli_epi32 (w, 24)), scale);
        const __m512 hh = _mm512_div_ps (_mm512_cvtepi32_ps (h), sixty);
        const __m512i sector = _mm512_cvttps_epi32 (hh);
        const __m512 f = _mm512_sub_ps (hh, _mm512_cvtepi32_ps (sector));
        const __m512 p = _mm512_mul_ps (val, _mm512_sub_ps (one, sat));
        const __m512 q = _mm512_mul_ps (val, _mm512_sub_ps (one, _mm512_mul_ps (sat, f)));
        const __m512 t = _mm512_mul_ps (val, _mm512_sub_ps (one, _mm512_mul_ps (sat, _mm512_sub_ps (one, f))));
        const __m512i p8 = roundHalfUpAvx512 (_mm512_mul_ps (p, scale));
        const __m512i q8 = roundHalfUpAvx512 (_mm512_mul_ps (q, scale));
        const __m512i t8 = roundHalfUpAvx512 (_mm512_mul_ps (t, scale));
        // 0xfe: a | b | c; 0xd8: b where c is set, else a.
        const __m512i pqt = _mm512_ternarylogic_epi32 (p8, _mm512_slli_epi32 (q8, 8), _mm512_slli_epi32 (t8, 16), 0xfe);
        const __m512i packed = _mm512_ternarylogic_epi32 (pqt, w, valueMask, 0xd8);
        const __m512i pick = _mm512_add_epi32 (_mm512_permutexvar_epi32 (sector, picks), starts);
        // 0xf8: a | (b & c), the shuffled colour bytes beside the pixel's own alpha byte.
        const __m512i word = _mm512_ternarylogic_epi32 (_mm512_shuffle_epi8 (packed, pick),
                                                        _mm512_loadu_si512 (pixels + i), byteMask, 0xf8);
        _mm512_storeu_si512 (pixels + i, word);
    }
    return i;
}

#pragma GCC diagnostic pop

// The row forms' own switch, so that a test can hold these rows to their 256-bit forms too.
bool hasAvx512() noexcept
{
    return sxrows::hasAvx512();
}

// Sixteen pixels of hsvOfEight with 256-bit vectors. The packs and unpacks work within each
// 128-bit half, so the pixels come out in the order they went in. The saturation is worked out in
// place of the table: delta / max as a float is the correctly rounded quotient either way, and
// (double) s * 255 + 0.5 is exact in double precision before its floor.
TW_HSV_AVX2 inline __m256i channel32Avx2 (__m256i words, int shift) noexcept
{
    return _mm256_and_si256 (_mm256_srl_epi32 (words, _mm_cvtsi32_si128 (shift)), _mm256_set1_epi32 (255));
}

TW_HSV_AVX2 inline __m256i selectAvx2 (__m256i mask, __m256i a, __m256i b) noexcept
{
    return _mm256_blendv_epi8 (b, a, mask);
}

// round (s * 255) half up in double precision, for four floats s.
TW_HSV_AVX2 inline __m128i saturationOfFourAvx2 (__m128 s) noexcept
{
    return _mm256_cvttpd_epi32 (
        _mm256_add_pd (_mm256_mul_pd (_mm256_cvtps_pd (s), _mm256_set1_pd (255.0)), _mm256_set1_pd (0.5)));
}

TW_HSV_AVX2 inline __m256i saturationAvx2 (__m256i maxV32, __m256i delta32) noexcept
{
    const __m256 s = _mm256_div_ps (_mm256_cvtepi32_ps (delta32),
                                    _mm256_cvtepi32_ps (_mm256_max_epi32 (maxV32, _mm256_set1_epi32 (1))));
    return _mm256_set_m128i (saturationOfFourAvx2 (_mm256_extractf128_ps (s, 1)),
                             saturationOfFourAvx2 (_mm256_castps256_ps128 (s)));
}

TW_HSV_AVX2 void hsvOfSixteenAvx2 (const juce::uint32* pixels, juce::uint32* out) noexcept
{
    const __m256i w0 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels));
    const __m256i w1 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + 8));
    const __m256i r = _mm256_packs_epi32 (channel32Avx2 (w0, 8), channel32Avx2 (w1, 8));
    const __m256i g = _mm256_packs_epi32 (channel32Avx2 (w0, 16), channel32Avx2 (w1, 16));
    const __m256i b = _mm256_packs_epi32 (_mm256_srli_epi32 (w0, 24), _mm256_srli_epi32 (w1, 24));
    const __m256i maxV = _mm256_max_epi16 (r, _mm256_max_epi16 (g, b));
    const __m256i minV = _mm256_min_epi16 (r, _mm256_min_epi16 (g, b));
    const __m256i delta = _mm256_sub_epi16 (maxV, minV);
    const __m256i isR = _mm256_cmpeq_epi16 (r, maxV);
    const __m256i isG = _mm256_andnot_si256 (isR, _mm256_cmpeq_epi16 (g, maxV));
    const __m256i n =
        selectAvx2 (isR, _mm256_sub_epi16 (g, b), selectAvx2 (isG, _mm256_sub_epi16 (b, r), _mm256_sub_epi16 (r, g)));
    const __m256i start =
        selectAvx2 (isR, _mm256_setzero_si256(), selectAvx2 (isG, _mm256_set1_epi16 (120), _mm256_set1_epi16 (240)));
    const __m256i numerator =
        _mm256_add_epi16 (_mm256_mullo_epi16 (_mm256_add_epi16 (n, delta), _mm256_set1_epi16 (120)), delta);
    const __m256i one = _mm256_max_epi16 (delta, _mm256_set1_epi16 (1));
    const __m256i divisor = _mm256_add_epi16 (one, one);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i qLo =
        _mm256_cvttps_epi32 (_mm256_div_ps (_mm256_cvtepi32_ps (_mm256_unpacklo_epi16 (numerator, zero)),
                                            _mm256_cvtepi32_ps (_mm256_unpacklo_epi16 (divisor, zero))));
    const __m256i qHi =
        _mm256_cvttps_epi32 (_mm256_div_ps (_mm256_cvtepi32_ps (_mm256_unpackhi_epi16 (numerator, zero)),
                                            _mm256_cvtepi32_ps (_mm256_unpackhi_epi16 (divisor, zero))));
    const __m256i rounded = _mm256_sub_epi16 (_mm256_packs_epi32 (qLo, qHi), _mm256_set1_epi16 (60));
    const __m256i wraps = _mm256_and_si256 (isR, _mm256_cmpgt_epi16 (zero, rounded));
    __m256i hue =
        _mm256_add_epi16 (_mm256_add_epi16 (start, rounded), _mm256_and_si256 (wraps, _mm256_set1_epi16 (360)));
    hue = _mm256_andnot_si256 (_mm256_cmpeq_epi16 (delta, zero), hue);
    // Saturation in 32-bit lanes, in the order the unpacks below give.
    const __m256i satLo = saturationAvx2 (_mm256_unpacklo_epi16 (maxV, zero), _mm256_unpacklo_epi16 (delta, zero));
    const __m256i satHi = saturationAvx2 (_mm256_unpackhi_epi16 (maxV, zero), _mm256_unpackhi_epi16 (delta, zero));
    const __m256i valueHigh = _mm256_slli_epi16 (maxV, 8);
    const __m256i lo = _mm256_or_si256 (_mm256_unpacklo_epi16 (hue, valueHigh), _mm256_slli_epi32 (satLo, 16));
    const __m256i hi = _mm256_or_si256 (_mm256_unpackhi_epi16 (hue, valueHigh), _mm256_slli_epi32 (satHi, 16));
    // lo holds pixels 0-3 and 4-7, hi pixels 8-11 and 12-15.
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out), lo);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + 8), hi);
}

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}
#endif
#endif

inline void hsvToRgbOne (juce::uint32 hsv, juce::uint32& pixel) noexcept
{
    int h = HsvInt::hue (hsv), s = HsvInt::saturation (hsv), v = HsvInt::value (hsv);
    hsvToRgbInt (&h, &s, &v);
    pixel = sxpixel::makeWord (sxpixel::alphaOf (pixel), sxpixel::clampByte (h), sxpixel::clampByte (s),
                               sxpixel::clampByte (v));
}
} // namespace

void rgbToHsvRow (const juce::uint32* pixels, juce::uint32* hsv, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    if (hasAvx2())
        for (; i + 16 <= count; i += 16)
            hsvOfSixteenAvx2 (pixels + i, hsv + i);
    for (; i + 8 <= count; i += 8)
        hsvOfEight (pixels + i, hsv + i);
#endif
    for (; i < count; ++i)
    {
        int r = sxpixel::byteOf (pixels[i], 1), g = sxpixel::byteOf (pixels[i], 2), b = sxpixel::byteOf (pixels[i], 3);
        rgbToHsvInt (&r, &g, &b);
        hsv[i] = HsvInt::make (r, g, b);
    }
}

void hsvToRgbRow (const juce::uint32* hsv, juce::uint32* pixels, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    if (hasAvx512())
        i = rgbRowAvx512 (hsv, pixels, count);
    if (hasAvx2())
        i += rgbRowAvx2 (hsv + i, pixels + i, count - i); // the groups of four below see to the rest
    for (; i + 4 <= count; i += 4)
    {
        if (HsvInt::hue (hsv[i]) <= 360 && HsvInt::hue (hsv[i + 1]) <= 360 && HsvInt::hue (hsv[i + 2]) <= 360 &&
            HsvInt::hue (hsv[i + 3]) <= 360)
            rgbOfFour (hsv + i, pixels + i);
        else
            for (int k = i; k < i + 4; ++k)
                hsvToRgbOne (hsv[k], pixels[k]);
    }
#endif
    for (; i < count; ++i)
        hsvToRgbOne (hsv[i], pixels[i]);
}

void rgbToHlsInt (int* r, int* g, int* b) noexcept
{
    rgbToHlsOnCircle (r, g, b, 360.0, 60.0);
}

void rgbToHls255 (int* r, int* g, int* b) noexcept
{
    rgbToHlsOnCircle (r, g, b, 255.0, 42.5);
}

int hlsValue (double m1, double m2, double hue) noexcept
{
    if (hue > 360.0)
        hue -= 360.0;
    else if (hue < 0.0)
        hue += 360.0;
    double value;
    if (hue < 60.0)
        value = m1 + (m2 - m1) * hue / 60.0;
    else if (hue < 180.0)
        value = m2;
    else if (hue < 240.0)
        value = m1 + (m2 - m1) * (240.0 - hue) / 60.0;
    else
        value = m1;
    return (int) ((float) value * 255.0f + 0.5f);
}

int hlsValue255 (double m1, double m2, double hue) noexcept
{
    if (hue > 255.0)
        hue -= 255.0;
    else if (hue < 0.0)
        hue += 255.0;
    double value;
    if (hue < 42.5)
        value = m1 + (m2 - m1) * hue / 42.5;
    else if (hue < 127.5)
        value = m2;
    else if (hue < 170.0)
        value = m1 + (m2 - m1) * (170.0 - hue) / 42.5;
    else
        value = m1;
    return (int) ((float) value * 255.0f + 0.5f);
}

void hlsToRgbInt (int* h, int* s, int* l) noexcept
{
    const int H = *h, S = *s, L = *l;
    if (S == 0)
    {
        *h = *s = L;
        return;
    }
    double m1, m2;
    hlsMixPoints (S, L, m1, m2);
    *h = hlsValue (m1, m2, H + 120.0);
    *s = hlsValue (m1, m2, (double) H);
    *l = hlsValue (m1, m2, H - 120.0);
}

int hslLightness (int r, int g, int b) noexcept
{
    const int sum = std::max ({ r, g, b }) + std::min ({ r, g, b });
    return roundHalfAway ((double) sum * 0.5);
}

void cmykToRgbInt (int* c, int* m, int* y, const int* k) noexcept
{
    const int K = *k;
    for (int* x : { c, m, y })
    {
        if (K != 0)
            *x = ((*x * (256 - K)) >> 8) + K;
        *x = 255 - *x;
    }
}

void rgbToCmykInt (int* r, int* g, int* b, int* pullout) noexcept
{
    const int c = 255 - *r, m = 255 - *g, y = 255 - *b;
    *r = c;
    *g = m;
    *b = y;
    if (*pullout == 0)
        return;
    const int k = std::min ({ 255, c, m, y }) * juce::jlimit (0, 100, *pullout) / 100;
    for (int* x : { r, g, b })
        *x = ((*x - k) << 8) / (256 - k);
    *pullout = k;
}

void HueSaturation::reset() noexcept
{
    for (int i = 0; i < 7; ++i)
        hue[i] = lightness[i] = saturation[i] = 0.0;
    overlap = 0.0;
}

void HueSaturation::computeTransfers() noexcept
{
    for (int r = 0; r < 6; ++r)
    {
        const int d = (int) ((hue[0] + hue[r + 1]) * 255.0 / 360.0);
        const int lv = hueClamp ((lightness[0] + lightness[r + 1]) * 127.0 / 100.0);
        const int sv = hueClamp ((saturation[0] + saturation[r + 1]) * 255.0 / 100.0);
        for (int i = 0; i < 256; ++i)
        {
            int x = i + d;
            if (x < 0)
                x += 255;
            else if (x > 255)
                x -= 255;
            hueTransfer[r][i] = x;
            lightnessTransfer[r][i] = lv < 0 ? i * (255 + lv) / 255 : i + (255 - i) * lv / 255;
            saturationTransfer[r][i] = std::min (255, i * (255 + sv) / 255);
        }
    }
}

void HueSaturation::applyToPixel (juce::uint8* pixel) const noexcept
{
    int h = pixel[1], s = pixel[2], l = pixel[3];
    rgbToHls255 (&h, &s, &l); // now h = hue, s = saturation, l = lightness
    const float overlapHue = (float) (overlap / 100.0 * 21.0);
    int k = -1;
    for (int i = 0; i < 7; ++i)
        if ((float) h < (float) hueRangeThresholds[i] + overlapHue)
        {
            k = i;
            break;
        }
    int outH, outS, outL;
    if (k < 0 || k == 6)
        k = 0, outH = hueTransfer[0][h], outS = saturationTransfer[0][s], outL = lightnessTransfer[0][l];
    else if (overlapHue > 1.0f && (float) h > (float) hueRangeThresholds[k] - overlapHue)
    {
        const int second = k + 1 == 6 ? 0 : k + 1;
        const float ws = ((float) h - (float) hueRangeThresholds[k] + overlapHue) / (2.0f * overlapHue);
        const float wp = 1.0f - ws;
        const int a = hueTransfer[k][h], b = hueTransfer[second][h];
        if (a - b >= -127 && a - b <= 127)
            outH = (int) ((float) b * ws + (float) a * wp);
        else
            outH = (int) ((float) (b + 255) * ws + (float) a * wp) % 255;
        outS = (int) ((float) saturationTransfer[second][s] * ws + (float) saturationTransfer[k][s] * wp);
        outL = (int) ((float) lightnessTransfer[second][l] * ws + (float) lightnessTransfer[k][l] * wp);
    }
    else
        outH = hueTransfer[k][h], outS = saturationTransfer[k][s], outL = lightnessTransfer[k][l];

    if (outS == 0)
    {
        pixel[1] = pixel[2] = pixel[3] = (juce::uint8) outL;
        return;
    }
    double m1, m2;
    hlsMixPoints (outS, outL, m1, m2);
    pixel[1] = (juce::uint8) hlsValue255 (m1, m2, outH + 85.0);
    pixel[2] = (juce::uint8) hlsValue255 (m1, m2, (double) outH);
    pixel[3] = (juce::uint8) hlsValue255 (m1, m2, outH - 85.0);
}

void HueSaturation::applyToImage (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination) noexcept
{
    computeTransfers();
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* in = source.getLinePointer (y);
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            juce::uint32 p = in[x];
            juce::uint8 bytes[4] = { (juce::uint8) p, (juce::uint8) (p >> 8), (juce::uint8) (p >> 16),
                                     (juce::uint8) (p >> 24) };
            applyToPixel (bytes);
            out[x] = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
                     ((juce::uint32) bytes[3] << 24);
        }
    }
}

void adjustSaturation (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount)
{
    auto record = std::make_unique<HueSaturation>();
    record->saturation[0] = (double) (amount * 100.0f);
    record->applyToImage (source, destination);
}

void adjustPixelSaturation (juce::uint8* pixel, float amount) noexcept
{
    // One cache per thread: the tables are rebuilt only when this thread's amount changes.
    struct Cache
    {
        HueSaturation record;
        float amount = 0.0f;
        bool ready = false;
    };
    thread_local Cache cache;
    if (! cache.ready || cache.amount != amount)
    {
        cache.record.reset();
        cache.record.saturation[0] = (double) (amount * 100.0f);
        cache.record.computeTransfers();
        cache.amount = amount;
        cache.ready = true;
    }
    cache.record.applyToPixel (pixel);
}
