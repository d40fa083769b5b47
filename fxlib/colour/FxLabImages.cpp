// Whole images to and from L*a*b*. The loops give exactly the floats of the per-colour functions:
// the shortcuts are a table of the 256 linearised byte values, each computed by srgbToLinear
// itself, and toLabFloat's cube roots, worked out in double precision and left to the library's
// power wherever that could round the other way (below).
#include "fxlib/colour/FxColourSpaces.h"
#include "fxlib/colour/FxColourSpacesInternal.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxRowOps.h"
#include <JuceHeader.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{
const std::array<float, 256>& linearOfByte() noexcept
{
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[(size_t) i] = (float) srgbToLinear ((float) i / 255.0f);
        return t;
    }();
    return table;
}

// L*, a*, b* of a pixel word (alpha, red, green, blue in memory order).
inline void labOfPixel (const std::array<float, 256>& linear, juce::uint32 pixel, float* l, float* a, float* b) noexcept
{
    float x, y, z;
    fxcolourinternal::linearRgbToXyz (linear[(pixel >> 8) & 255u], linear[(pixel >> 16) & 255u], linear[pixel >> 24],
                                      &x, &y, &z);
    fxcolourinternal::xyzToLabInline (x, y, z, l, a, b);
}

// toLabFloat of one pixel: the alpha byte as a float, then L*, a*, b*.
inline void labFloatOfPixel (const std::array<float, 256>& linear, juce::uint32 pixel,
                             SxImageRgbaFloat::Pixel& out) noexcept
{
    out.v[0] = (float) (pixel & 255u);
    labOfPixel (linear, pixel, out.v + 1, out.v + 2, out.v + 3);
}

// Truncated toward zero and clamped; not-a-number gives 0.
inline juce::uint32 clampedByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0u;
    return v >= 255.0 ? 255u : (juce::uint32) v;
}

// The colour byte labFloatToRgba gives a linear component x (as a float) on the curved part of
// the sRGB curve, as linearToSrgb and the byte step work it out.
inline int srgbCurveByte (float x) noexcept
{
    const float encoded = (float) (1.055 * std::pow (x, 0.41666666f) - 0.055);
    return (int) clampedByte (encoded * 255.0f);
}

// steps[k] is the least float from the curve's start up to 2 whose byte is k or more (k 1..255),
// steps[256] infinity; from 2 up every byte is 255. Found by halving over the floats' bit patterns,
// which run in the order of the floats; that the byte rises with x is checked by a test.
const std::array<float, 257>& srgbByteSteps() noexcept
{
    static const std::array<float, 257> table = []
    {
        std::array<float, 257> t {};
        const auto bits = [] (float f)
        {
            juce::uint32 u;
            std::memcpy (&u, &f, sizeof u);
            return u;
        };
        const auto floatOf = [] (juce::uint32 u)
        {
            float f;
            std::memcpy (&f, &u, sizeof f);
            return f;
        };
        t[0] = -std::numeric_limits<float>::infinity();
        for (int k = 1; k < 256; ++k)
        {
            juce::uint32 lo = bits (0.0031f), hi = bits (2.0f);
            while (lo < hi)
            {
                const juce::uint32 mid = lo + (hi - lo) / 2;
                if (srgbCurveByte (floatOf (mid)) >= k)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            t[(size_t) k] = floatOf (lo);
        }
        t[256] = std::numeric_limits<float>::infinity();
        return t;
    }();
    return table;
}

// The colour bytes of an L*a*b* colour, in their places of a pixel word (alpha byte 0). Colours
// outside the RGB gamut clamp instead of wrapping into their low byte.
inline juce::uint32 rgbWordOfLab (float l, float a, float b) noexcept
{
    float red, green, blue;
    labToRgb (l, a, b, &red, &green, &blue);
    return (clampedByte (red * 255.0f) << 8) | (clampedByte (green * 255.0f) << 16) |
           (clampedByte (blue * 255.0f) << 24);
}

// labFloatToRgba of one pixel, through the exact floats.
inline juce::uint32 rgbaOfLabPixel (const SxImageRgbaFloat::Pixel& p) noexcept
{
    return clampedByte (p.v[0]) | rgbWordOfLab (p.v[1], p.v[2], p.v[3]);
}

// The packed form of one pixel, through the exact floats.
inline juce::uint32 labBytesOfPixel (const std::array<float, 256>& linear, juce::uint32 p) noexcept
{
    float l, a, b;
    labOfPixel (linear, p, &l, &a, &b);
    return (p & 255u) | (clampedByte (l * 2.55) << 8) | (clampedByte (a + 128.0) << 16) |
           (clampedByte (b + 128.0) << 24);
}

#if defined(__SSE2__)
// The packed form keeps only the bytes of L*, a* and b*, so it is worked out in single precision
// four pixels at a time with a bound on how far the exact floats can lie from these: the cube
// roots (three Newton steps of the inverse cube root, within 5e-7 of the exact power) are given
// a relative margin of 2e-6, and a pixel whose byte could lie on either side of a step within
// that margin is done again through the exact floats. That happens to a few pixels in ten
// thousand; the others get the bytes the exact floats give, as the test over every colour checks.
inline __m128 labCompandApprox (__m128 t) noexcept
{
    const __m128 tc = _mm_max_ps (t, _mm_set1_ps (0.008f));
    const __m128i third =
        _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (_mm_castps_si128 (tc)), _mm_set1_ps (1.0f / 3.0f)));
    __m128 r = _mm_castsi128_ps (_mm_sub_epi32 (_mm_set1_epi32 (0x54a2fa8c), third));
    for (int k = 0; k < 3; ++k)
    {
        const __m128 r3 = _mm_mul_ps (_mm_mul_ps (r, r), r);
        r = _mm_mul_ps (_mm_mul_ps (r, _mm_sub_ps (_mm_set1_ps (4.0f), _mm_mul_ps (tc, r3))),
                        _mm_set1_ps (1.0f / 3.0f));
    }
    const __m128 root = _mm_mul_ps (_mm_mul_ps (tc, r), r);
    const __m128 line = _mm_add_ps (_mm_mul_ps (t, _mm_set1_ps (7.787037037037037f)), _mm_set1_ps (0.13793103f));
    const __m128 cube = _mm_cmpge_ps (t, _mm_set1_ps (0.008856451679035631f));
    return _mm_or_ps (_mm_and_ps (cube, root), _mm_andnot_ps (cube, line));
}

// trunc of v clamped to 0..255 as clampedByte does, for the lowest and highest v within margin;
// the lanes where both agree are set in the returned mask.
inline __m128i bytesIfCertain (__m128 v, __m128 margin, __m128i& bytes) noexcept
{
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps (255.0f);
    const __m128i lo = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (_mm_sub_ps (v, margin), zero), top));
    const __m128i hi = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (_mm_add_ps (v, margin), zero), top));
    bytes = lo;
    return _mm_cmpeq_epi32 (lo, hi);
}

// Four pixels of toLabBytes; false lanes of the result were left for the exact floats.
inline int labBytesOfFour (const std::array<float, 256>& linear, const juce::uint32* in, juce::uint32* out) noexcept
{
    alignas (16) float lr[4], lg[4], lb[4];
    for (int i = 0; i < 4; ++i)
    {
        lr[i] = linear[(in[i] >> 8) & 255u];
        lg[i] = linear[(in[i] >> 16) & 255u];
        lb[i] = linear[in[i] >> 24];
    }
    const __m128 r = _mm_load_ps (lr), g = _mm_load_ps (lg), b = _mm_load_ps (lb);
    const auto dot = [&] (float kr, float kg, float kb)
    {
        return _mm_add_ps (_mm_add_ps (_mm_mul_ps (r, _mm_set1_ps (kr)), _mm_mul_ps (g, _mm_set1_ps (kg))),
                           _mm_mul_ps (b, _mm_set1_ps (kb)));
    };
    const __m128 x =
        dot (0.41239558896741424f / 0.950456f, 0.3575834307637148f / 0.950456f, 0.18049264738170157f / 0.950456f);
    const __m128 y = dot (0.21258623078559555f, 0.7151703037034108f, 0.07220049864333623f);
    const __m128 z =
        dot (0.019297215491746945f / 1.088754f, 0.11918386458084854f / 1.088754f, 0.9504971251315798f / 1.088754f);
    const __m128 fx = labCompandApprox (x), fy = labCompandApprox (y), fz = labCompandApprox (z);
    const __m128 relative = _mm_set1_ps (2.0e-6f), absolute = _mm_set1_ps (1.0e-3f);
    const __m128 l =
        _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (fy, _mm_set1_ps (116.0f)), _mm_set1_ps (16.0f)), _mm_set1_ps (2.55f));
    const __m128 lMargin = _mm_add_ps (_mm_mul_ps (fy, _mm_set1_ps (116.0f * 2.55f * 2.0e-6f)), absolute);
    const __m128 a = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (fx, fy), _mm_set1_ps (500.0f)), _mm_set1_ps (128.0f));
    const __m128 aMargin =
        _mm_add_ps (_mm_mul_ps (_mm_add_ps (fx, fy), _mm_mul_ps (_mm_set1_ps (500.0f), relative)), absolute);
    const __m128 bs = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (fy, fz), _mm_set1_ps (200.0f)), _mm_set1_ps (128.0f));
    const __m128 bMargin =
        _mm_add_ps (_mm_mul_ps (_mm_add_ps (fy, fz), _mm_mul_ps (_mm_set1_ps (200.0f), relative)), absolute);
    __m128i lByte, aByte, bByte;
    const __m128i certain =
        _mm_and_si128 (_mm_and_si128 (bytesIfCertain (l, lMargin, lByte), bytesIfCertain (a, aMargin, aByte)),
                       bytesIfCertain (bs, bMargin, bByte));
    const __m128i words = _mm_or_si128 (
        _mm_or_si128 (_mm_and_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in)), _mm_set1_epi32 (255)),
                      _mm_slli_epi32 (lByte, 8)),
        _mm_or_si128 (_mm_slli_epi32 (aByte, 16), _mm_slli_epi32 (bByte, 24)));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), words);
    return _mm_movemask_ps (_mm_castsi128_ps (certain));
}

// labFloatToRgba four pixels at a time. Everything up to the linear-light components after the
// lift is worked in double precision in the order labToXyz and xyzToRgb use, so those are exactly
// the reference's, and the straight part of the sRGB curve is then exact too. On the curved part
// the byte is a step function of the linear component as a float, rising with it (the test over
// every float of the curve checks that for the power in use): the steps where it rises are found
// once, and an approximate power (the cube root of two Newton steps times its fourth root,
// within 5e-5 of the single-precision power over every float) narrows each byte to two
// neighbours, between which the steps decide. Bench pictures that went to L*a*b* and back land a
// hair from a step, so deciding by a margin alone would send most of them through the slow road.
// A pixel with a component not a number or beyond 1e6 in size is done through the exact floats.
inline __m128 srgbPowerApprox (__m128 t) noexcept
{
    const __m128i third =
        _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (_mm_castps_si128 (t)), _mm_set1_ps (1.0f / 3.0f)));
    __m128 r = _mm_castsi128_ps (_mm_sub_epi32 (_mm_set1_epi32 (0x54a2fa8c), third));
    for (int k = 0; k < 2; ++k)
    {
        const __m128 r3 = _mm_mul_ps (_mm_mul_ps (r, r), r);
        r = _mm_mul_ps (_mm_mul_ps (r, _mm_sub_ps (_mm_set1_ps (4.0f), _mm_mul_ps (t, r3))), _mm_set1_ps (1.0f / 3.0f));
    }
    const __m128 root = _mm_mul_ps (_mm_mul_ps (t, r), r);
    return _mm_mul_ps (root, _mm_sqrt_ps (_mm_sqrt_ps (root)));
}

inline __m128d labInverseTwo (__m128d t) noexcept
{
    const __m128d cube = _mm_mul_pd (_mm_mul_pd (t, t), t);
    const __m128d line =
        _mm_mul_pd (_mm_sub_pd (t, _mm_set1_pd (0.13793103448275862)), _mm_set1_pd (0.12841854934601665));
    const __m128d upper = _mm_cmpge_pd (t, _mm_set1_pd (0.20689655172413793));
    return _mm_or_pd (_mm_and_pd (upper, cube), _mm_andnot_pd (upper, line));
}

// Linear-light red, green and blue of two pixels, lifted as xyzToRgb lifts them.
inline void linearOfLabTwo (__m128 lf, __m128 af, __m128 bf, __m128d& lr, __m128d& lg, __m128d& lb) noexcept
{
    const __m128d l = _mm_cvtps_pd (lf), a = _mm_cvtps_pd (af), b = _mm_cvtps_pd (bf);
    const __m128d fy = _mm_div_pd (_mm_add_pd (l, _mm_set1_pd (16.0)), _mm_set1_pd (116.0));
    const __m128d xd =
        _mm_mul_pd (_mm_set1_pd (ciewhite::x), labInverseTwo (_mm_add_pd (fy, _mm_div_pd (a, _mm_set1_pd (500.0)))));
    const __m128d yd = labInverseTwo (fy);
    const __m128d zd =
        _mm_mul_pd (_mm_set1_pd (ciewhite::z), labInverseTwo (_mm_sub_pd (fy, _mm_div_pd (b, _mm_set1_pd (200.0)))));
    const __m128d x = _mm_cvtps_pd (_mm_cvtpd_ps (xd)), y = _mm_cvtps_pd (_mm_cvtpd_ps (yd)),
                  z = _mm_cvtps_pd (_mm_cvtpd_ps (zd));
    const auto row = [&] (double kx, double ky, double kz)
    {
        return _mm_sub_pd (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (kx), x), _mm_mul_pd (_mm_set1_pd (ky), y)),
                           _mm_mul_pd (_mm_set1_pd (kz), z));
    };
    lr = row (3.2406, 1.5372, 0.4986);
    lg = _mm_add_pd (_mm_add_pd (_mm_mul_pd (_mm_set1_pd (-0.9689), x), _mm_mul_pd (_mm_set1_pd (1.8758), y)),
                     _mm_mul_pd (_mm_set1_pd (0.0415), z));
    lb = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (0.0557), x), _mm_mul_pd (_mm_set1_pd (0.2040), y)),
                     _mm_mul_pd (_mm_set1_pd (1.0570), z));
    const __m128d lowest = _mm_min_pd (lr, _mm_min_pd (lg, lb));
    const __m128d lift = _mm_and_pd (_mm_cmplt_pd (lowest, _mm_setzero_pd()), lowest);
    lr = _mm_sub_pd (lr, lift);
    lg = _mm_sub_pd (lg, lift);
    lb = _mm_sub_pd (lb, lift);
}

// The byte of one component of four pixels (two halves in double); the lanes whose byte is sure
// are set in the returned mask.
inline __m128i srgbByteOfFour (__m128d low, __m128d high, const float* steps, __m128i& bytes) noexcept
{
    const __m128d knee = _mm_set1_pd (0.0031306684425005883);
    const __m128 straight = _mm_shuffle_ps (_mm_castpd_ps (_mm_cmple_pd (low, knee)),
                                            _mm_castpd_ps (_mm_cmple_pd (high, knee)), _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 lineValue = _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (_mm_set1_pd (12.92), low)),
                                            _mm_cvtpd_ps (_mm_mul_pd (_mm_set1_pd (12.92), high)));
    const __m128 linear = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    const __m128 safe = _mm_min_ps (_mm_max_ps (linear, _mm_set1_ps (0.003f)), _mm_set1_ps (1.0e30f));
    const __m128 power = srgbPowerApprox (safe);
    const __m128 curve =
        _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (power, _mm_set1_ps (1.055f)), _mm_set1_ps (0.055f)), _mm_set1_ps (255.0f));
    // Under 0.5, so that the exact byte is the lower end's or one more.
    const __m128 margin =
        _mm_add_ps (_mm_mul_ps (power, _mm_set1_ps (255.0f * 1.055f * 1.0e-4f)), _mm_set1_ps (1.0e-3f));
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps (255.0f);
    const __m128i exact =
        _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (_mm_mul_ps (lineValue, _mm_set1_ps (255.0f)), zero), top));
    const __m128i lo = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (_mm_sub_ps (curve, margin), zero), top));
    alignas (16) juce::int32 index[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (index), lo);
    const __m128 next = _mm_set_ps (steps[index[3] + 1], steps[index[2] + 1], steps[index[1] + 1], steps[index[0] + 1]);
    const __m128i onCurve = _mm_sub_epi32 (lo, _mm_castps_si128 (_mm_cmpge_ps (linear, next)));
    const __m128i straightMask = _mm_castps_si128 (straight);
    bytes = _mm_or_si128 (_mm_and_si128 (straightMask, exact), _mm_andnot_si128 (straightMask, onCurve));
    return _mm_or_si128 (straightMask, _mm_castps_si128 (_mm_cmple_ps (linear, _mm_set1_ps (1.0e30f))));
}

inline int rgbaOfLabFour (const SxImageRgbaFloat::Pixel* in, const float* steps, juce::uint32* out) noexcept
{
    __m128 p0 = _mm_loadu_ps (in[0].v), p1 = _mm_loadu_ps (in[1].v), p2 = _mm_loadu_ps (in[2].v),
           p3 = _mm_loadu_ps (in[3].v);
    _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
    const __m128 alpha = p0, l = p1, a = p2, b = p3;
    const __m128 bound = _mm_set1_ps (1.0e6f);
    const auto inRange = [&] (__m128 v)
    { return _mm_cmple_ps (_mm_max_ps (v, _mm_sub_ps (_mm_setzero_ps(), v)), bound); };
    const __m128 usable = _mm_and_ps (_mm_and_ps (inRange (l), inRange (a)), inRange (b));
    __m128d r0, g0, b0, r1, g1, b1;
    linearOfLabTwo (l, a, b, r0, g0, b0);
    linearOfLabTwo (_mm_movehl_ps (l, l), _mm_movehl_ps (a, a), _mm_movehl_ps (b, b), r1, g1, b1);
    __m128i red, green, blue;
    const __m128i sure =
        _mm_and_si128 (_mm_and_si128 (srgbByteOfFour (r0, r1, steps, red), srgbByteOfFour (g0, g1, steps, green)),
                       _mm_and_si128 (srgbByteOfFour (b0, b1, steps, blue), _mm_castps_si128 (usable)));
    const __m128i alphaByte =
        _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (alpha, _mm_setzero_ps()), _mm_set1_ps (255.0f)));
    const __m128i words = _mm_or_si128 (_mm_or_si128 (alphaByte, _mm_slli_epi32 (red, 8)),
                                        _mm_or_si128 (_mm_slli_epi32 (green, 16), _mm_slli_epi32 (blue, 24)));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), words);
    return _mm_movemask_ps (_mm_castsi128_ps (sure));
}

// The same eight pixels at a time with 256-bit vectors where the processor has them (no fused
// multiply-add is enabled). The margins are narrower than the four-pixel path's, a relative 1e-6
// and an absolute 2e-4, which sends a quarter as many pixels to the exact floats: every colour
// gives its exact bytes even with a relative margin of 5e-7 and no absolute one (at 1e-7 a few
// hundred do not), so the relative part covers the float sums' roundings with room to spare.
#define TW_LAB_AVX2 __attribute__ ((target ("avx2")))

TW_LAB_AVX2 inline __m256 labCompandApproxAvx2 (__m256 t) noexcept
{
    const __m256 tc = _mm256_max_ps (t, _mm256_set1_ps (0.008f));
    const __m256i third = _mm256_cvttps_epi32 (
        _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_castps_si256 (tc)), _mm256_set1_ps (1.0f / 3.0f)));
    __m256 r = _mm256_castsi256_ps (_mm256_sub_epi32 (_mm256_set1_epi32 (0x54a2fa8c), third));
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        const __m256 r3 = _mm256_mul_ps (_mm256_mul_ps (r, r), r);
        r = _mm256_mul_ps (_mm256_mul_ps (r, _mm256_sub_ps (_mm256_set1_ps (4.0f), _mm256_mul_ps (tc, r3))),
                           _mm256_set1_ps (1.0f / 3.0f));
    }
    const __m256 root = _mm256_mul_ps (_mm256_mul_ps (tc, r), r);
    const __m256 line =
        _mm256_add_ps (_mm256_mul_ps (t, _mm256_set1_ps (7.787037037037037f)), _mm256_set1_ps (0.13793103f));
    return _mm256_blendv_ps (line, root, _mm256_cmp_ps (t, _mm256_set1_ps (0.008856451679035631f), _CMP_GE_OQ));
}

TW_LAB_AVX2 inline __m256i bytesIfCertainAvx2 (__m256 v, __m256 margin, __m256i& bytes) noexcept
{
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps (255.0f);
    const __m256i lo = _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_max_ps (_mm256_sub_ps (v, margin), zero), top));
    const __m256i hi = _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_max_ps (_mm256_add_ps (v, margin), zero), top));
    bytes = lo;
    return _mm256_cmpeq_epi32 (lo, hi);
}

TW_LAB_AVX2 inline __m256 dotAvx2 (__m256 r, __m256 g, __m256 b, float kr, float kg, float kb) noexcept
{
    return _mm256_add_ps (
        _mm256_add_ps (_mm256_mul_ps (r, _mm256_set1_ps (kr)), _mm256_mul_ps (g, _mm256_set1_ps (kg))),
        _mm256_mul_ps (b, _mm256_set1_ps (kb)));
}

// The eight source pixels are also kept in group, for those left to the exact floats (the
// destination may be the source). The table is read by plain loads, which take a good deal less
// time than gathers on some processors.
TW_LAB_AVX2 int labBytesOfEightAvx2 (const float* linear, const juce::uint32* in, juce::uint32* out,
                                     juce::uint32* group) noexcept
{
    const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in));
    const __m256i byte = _mm256_set1_epi32 (255);
    const auto component = [linear, in] (int shift, int i) { return linear[(in[i] >> shift) & 255u]; };
    const __m256 r = _mm256_setr_ps (component (8, 0), component (8, 1), component (8, 2), component (8, 3),
                                     component (8, 4), component (8, 5), component (8, 6), component (8, 7));
    const __m256 g = _mm256_setr_ps (component (16, 0), component (16, 1), component (16, 2), component (16, 3),
                                     component (16, 4), component (16, 5), component (16, 6), component (16, 7));
    const __m256 b = _mm256_setr_ps (component (24, 0), component (24, 1), component (24, 2), component (24, 3),
                                     component (24, 4), component (24, 5), component (24, 6), component (24, 7));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (group), w);
    const __m256 x = dotAvx2 (r, g, b, 0.41239558896741424f / 0.950456f, 0.3575834307637148f / 0.950456f,
                              0.18049264738170157f / 0.950456f);
    const __m256 y = dotAvx2 (r, g, b, 0.21258623078559555f, 0.7151703037034108f, 0.07220049864333623f);
    const __m256 z = dotAvx2 (r, g, b, 0.019297215491746945f / 1.088754f, 0.11918386458084854f / 1.088754f,
                              0.9504971251315798f / 1.088754f);
    const __m256 fx = labCompandApproxAvx2 (x), fy = labCompandApproxAvx2 (y), fz = labCompandApproxAvx2 (z);
    const __m256 relative = _mm256_set1_ps (1.0e-6f), absolute = _mm256_set1_ps (2.0e-4f);
    const __m256 l = _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (fy, _mm256_set1_ps (116.0f)), _mm256_set1_ps (16.0f)),
                                    _mm256_set1_ps (2.55f));
    const __m256 lMargin = _mm256_add_ps (_mm256_mul_ps (fy, _mm256_set1_ps (116.0f * 2.55f * 1.0e-6f)), absolute);
    const __m256 a =
        _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (fx, fy), _mm256_set1_ps (500.0f)), _mm256_set1_ps (128.0f));
    const __m256 aMargin = _mm256_add_ps (
        _mm256_mul_ps (_mm256_add_ps (fx, fy), _mm256_mul_ps (_mm256_set1_ps (500.0f), relative)), absolute);
    const __m256 bs =
        _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (fy, fz), _mm256_set1_ps (200.0f)), _mm256_set1_ps (128.0f));
    const __m256 bMargin = _mm256_add_ps (
        _mm256_mul_ps (_mm256_add_ps (fy, fz), _mm256_mul_ps (_mm256_set1_ps (200.0f), relative)), absolute);
    __m256i lByte, aByte, bByte;
    const __m256i certain = _mm256_and_si256 (
        _mm256_and_si256 (bytesIfCertainAvx2 (l, lMargin, lByte), bytesIfCertainAvx2 (a, aMargin, aByte)),
        bytesIfCertainAvx2 (bs, bMargin, bByte));
    const __m256i words =
        _mm256_or_si256 (_mm256_or_si256 (_mm256_and_si256 (w, byte), _mm256_slli_epi32 (lByte, 8)),
                         _mm256_or_si256 (_mm256_slli_epi32 (aByte, 16), _mm256_slli_epi32 (bByte, 24)));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out), words);
    return _mm256_movemask_ps (_mm256_castsi256_ps (certain));
}

// toLabBytes sixteen pixels a step with 512-bit vectors where the processor has them: the steps
// and margins of labBytesOfEightAvx2 on more lanes, so the same lanes are certain and get the
// same bytes. The pixels left over go to the exact floats in the loop itself.
#define TW_LAB_BYTES_AVX512 __attribute__ ((target ("avx512f")))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized" // GCC 12 and its own AVX-512 intrinsics
#if ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

TW_LAB_BYTES_AVX512 inline __m512 labCompandApproxAvx512 (__m512 t) noexcept
{
    const __m512 tc = _mm512_max_ps (t, _mm512_set1_ps (0.008f));
    const __m512i third = _mm512_cvttps_epi32 (
        _mm512_mul_ps (_mm512_cvtepi32_ps (_mm512_castps_si512 (tc)), _mm512_set1_ps (1.0f / 3.0f)));
    __m512 r = _mm512_castsi512_ps (_mm512_sub_epi32 (_mm512_set1_epi32 (0x54a2fa8c), third));
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        const __m512 r3 = _mm512_mul_ps (_mm512_mul_ps (r, r), r);
        r = _mm512_mul_ps (_mm512_mul_ps (r, _mm512_sub_ps (_mm512_set1_ps (4.0f), _mm512_mul_ps (tc, r3))),
                           _mm512_set1_ps (1.0f / 3.0f));
    }
    const __m512 root = _mm512_mul_ps (_mm512_mul_ps (tc, r), r);
    const __m512 line =
        _mm512_add_ps (_mm512_mul_ps (t, _mm512_set1_ps (7.787037037037037f)), _mm512_set1_ps (0.13793103f));
    return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (t, _mm512_set1_ps (0.008856451679035631f), _CMP_GE_OQ), line,
                                 root);
}

TW_LAB_BYTES_AVX512 inline __mmask16 bytesIfCertainAvx512 (__m512 v, __m512 margin, __m512i& bytes) noexcept
{
    const __m512 zero = _mm512_setzero_ps(), top = _mm512_set1_ps (255.0f);
    const __m512i lo = _mm512_cvttps_epi32 (_mm512_min_ps (_mm512_max_ps (_mm512_sub_ps (v, margin), zero), top));
    const __m512i hi = _mm512_cvttps_epi32 (_mm512_min_ps (_mm512_max_ps (_mm512_add_ps (v, margin), zero), top));
    bytes = lo;
    return _mm512_cmpeq_epi32_mask (lo, hi);
}

TW_LAB_BYTES_AVX512 inline __m512 dotAvx512 (__m512 r, __m512 g, __m512 b, float kr, float kg, float kb) noexcept
{
    return _mm512_add_ps (
        _mm512_add_ps (_mm512_mul_ps (r, _mm512_set1_ps (kr)), _mm512_mul_ps (g, _mm512_set1_ps (kg))),
        _mm512_mul_ps (b, _mm512_set1_ps (kb)));
}

// One linear component of sixteen pixels by plain loads: with gathers the row took about a tenth
// longer on the processor this was measured on (an AMD EPYC).
TW_LAB_BYTES_AVX512 inline __m512 linearOfSixteenAvx512 (const float* linear, const juce::uint32* p, int shift) noexcept
{
    const auto at = [linear, p, shift] (int k) { return linear[(p[k] >> shift) & 255u]; };
    return _mm512_setr_ps (at (0), at (1), at (2), at (3), at (4), at (5), at (6), at (7), at (8), at (9), at (10),
                           at (11), at (12), at (13), at (14), at (15));
}

// Returns how many pixels of the row it did, a multiple of sixteen.
TW_LAB_BYTES_AVX512 int labBytesRowAvx512 (const std::array<float, 256>& linear, const juce::uint32* in,
                                           juce::uint32* out, int count) noexcept
{
    const __m512i byte = _mm512_set1_epi32 (255);
    const __m512 relative = _mm512_set1_ps (1.0e-6f), absolute = _mm512_set1_ps (2.0e-4f);
    int col = 0;
    for (; col + 16 <= count; col += 16)
    {
        const __m512i w = _mm512_loadu_si512 (in + col);
        const __m512 r = linearOfSixteenAvx512 (linear.data(), in + col, 8),
                     g = linearOfSixteenAvx512 (linear.data(), in + col, 16),
                     b = linearOfSixteenAvx512 (linear.data(), in + col, 24);
        const __m512 x = dotAvx512 (r, g, b, 0.41239558896741424f / 0.950456f, 0.3575834307637148f / 0.950456f,
                                    0.18049264738170157f / 0.950456f);
        const __m512 y = dotAvx512 (r, g, b, 0.21258623078559555f, 0.7151703037034108f, 0.07220049864333623f);
        const __m512 z = dotAvx512 (r, g, b, 0.019297215491746945f / 1.088754f, 0.11918386458084854f / 1.088754f,
                                    0.9504971251315798f / 1.088754f);
        const __m512 fx = labCompandApproxAvx512 (x), fy = labCompandApproxAvx512 (y), fz = labCompandApproxAvx512 (z);
        const __m512 l =
            _mm512_mul_ps (_mm512_sub_ps (_mm512_mul_ps (fy, _mm512_set1_ps (116.0f)), _mm512_set1_ps (16.0f)),
                           _mm512_set1_ps (2.55f));
        const __m512 lMargin = _mm512_add_ps (_mm512_mul_ps (fy, _mm512_set1_ps (116.0f * 2.55f * 1.0e-6f)), absolute);
        const __m512 a =
            _mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (fx, fy), _mm512_set1_ps (500.0f)), _mm512_set1_ps (128.0f));
        const __m512 aMargin = _mm512_add_ps (
            _mm512_mul_ps (_mm512_add_ps (fx, fy), _mm512_mul_ps (_mm512_set1_ps (500.0f), relative)), absolute);
        const __m512 bs =
            _mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (fy, fz), _mm512_set1_ps (200.0f)), _mm512_set1_ps (128.0f));
        const __m512 bMargin = _mm512_add_ps (
            _mm512_mul_ps (_mm512_add_ps (fy, fz), _mm512_mul_ps (_mm512_set1_ps (200.0f), relative)), absolute);
        __m512i lByte, aByte, bByte;
        const __mmask16 certain = bytesIfCertainAvx512 (l, lMargin, lByte) & bytesIfCertainAvx512 (a, aMargin, aByte) &
                                  bytesIfCertainAvx512 (bs, bMargin, bByte);
        // 0xfe: a | b | c.
        const __m512i words = _mm512_ternarylogic_epi32 (
            _mm512_and_si512 (w, byte), _mm512_slli_epi32 (lByte, 8),
            _mm512_or_si512 (_mm512_slli_epi32 (aByte, 16), _mm512_slli_epi32 (bByte, 24)), 0xfe);
        _mm512_storeu_si512 (out + col, words);
        if (certain != 0xffff)
        {
            // The source words are taken from the register: in place, out has just overwritten them.
            alignas (64) juce::uint32 group[16];
            _mm512_store_si512 (group, w);
            for (int i = 0; i < 16; ++i)
                if ((certain & (1 << i)) == 0)
                    out[col + i] = labBytesOfPixel (linear, group[i]);
        }
    }
    return col;
}

#pragma GCC diagnostic pop

// labFloatToRgba eight pixels at a time. The linear-light components are worked out exactly as
// rgbaOfLabFour works them out (the same double operations in the same order, four pixels to a
// vector). The curved part's byte comes from one table read: the linear component as a float is
// cut by its exponent and top mantissa bits into buckets fine enough that none holds more than one
// of the steps where the byte rises, and each bucket's entry gives the byte at its start and where
// in the bucket (by the low mantissa bits) the next byte begins.
constexpr int curveBucketShift = 16;
constexpr juce::uint32 curveLowBits = (1u << curveBucketShift) - 1u;
constexpr juce::int32 curveFirstBucket = 0x3b000000 >> curveBucketShift; // 2^-9, under the curve's start
constexpr juce::int32 curveBucketCount = (0x40000000 >> curveBucketShift) - curveFirstBucket; // up to 2

struct SrgbCurveBuckets
{
    // Entry: (byte at the bucket's start + 1) << 17 | the low bits from which the byte is one more
    // (1 << 16 where it stays the same all through the bucket).
    std::array<juce::int32, (size_t) curveBucketCount> entries {};
    bool valid = true;
};

const SrgbCurveBuckets& srgbCurveBuckets() noexcept
{
    static const SrgbCurveBuckets table = []
    {
        SrgbCurveBuckets t;
        for (juce::int32 k = 0; k < curveBucketCount; ++k)
        {
            const juce::uint32 first = (juce::uint32) (curveFirstBucket + k) << curveBucketShift,
                               last = first + curveLowBits;
            const auto byteAt = [] (juce::uint32 bits)
            {
                float f;
                std::memcpy (&f, &bits, sizeof f);
                return srgbCurveByte (f);
            };
            const int startByte = byteAt (first), endByte = byteAt (last);
            juce::uint32 rise = curveLowBits + 1u;
            if (endByte > startByte)
            {
                juce::uint32 lo = first + 1u, hi = last;
                while (lo < hi)
                {
                    const juce::uint32 mid = lo + (hi - lo) / 2;
                    if (byteAt (mid) > startByte)
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                rise = lo - first;
                // More than one step in a bucket cannot be told from one entry.
                if (endByte > startByte + 1 || byteAt (lo) != startByte + 1)
                    t.valid = false;
            }
            t.entries[(size_t) k] = (juce::int32) (((juce::uint32) startByte + 1u) << 17 | rise);
        }
        jassert (t.valid);
        return t;
    }();
    return table;
}

TW_LAB_AVX2 inline __m256d times (double k, __m256d v) noexcept
{
    return _mm256_mul_pd (_mm256_set1_pd (k), v);
}

TW_LAB_AVX2 inline __m256d labInverseAvx2 (__m256d t) noexcept
{
    const __m256d cube = _mm256_mul_pd (_mm256_mul_pd (t, t), t);
    const __m256d line =
        _mm256_mul_pd (_mm256_sub_pd (t, _mm256_set1_pd (0.13793103448275862)), _mm256_set1_pd (0.12841854934601665));
    return _mm256_blendv_pd (line, cube, _mm256_cmp_pd (t, _mm256_set1_pd (0.20689655172413793), _CMP_GE_OQ));
}

// Linear-light red, green and blue of four pixels, lifted as xyzToRgb lifts them.
TW_LAB_AVX2 inline void linearOfLabFourAvx2 (__m128 lf, __m128 af, __m128 bf, __m256d& lr, __m256d& lg,
                                             __m256d& lb) noexcept
{
    const __m256d l = _mm256_cvtps_pd (lf), a = _mm256_cvtps_pd (af), b = _mm256_cvtps_pd (bf);
    const __m256d fy = _mm256_div_pd (_mm256_add_pd (l, _mm256_set1_pd (16.0)), _mm256_set1_pd (116.0));
    const __m256d xd = _mm256_mul_pd (_mm256_set1_pd (ciewhite::x),
                                      labInverseAvx2 (_mm256_add_pd (fy, _mm256_div_pd (a, _mm256_set1_pd (500.0)))));
    const __m256d yd = labInverseAvx2 (fy);
    const __m256d zd = _mm256_mul_pd (_mm256_set1_pd (ciewhite::z),
                                      labInverseAvx2 (_mm256_sub_pd (fy, _mm256_div_pd (b, _mm256_set1_pd (200.0)))));
    const __m256d x = _mm256_cvtps_pd (_mm256_cvtpd_ps (xd)), y = _mm256_cvtps_pd (_mm256_cvtpd_ps (yd)),
                  z = _mm256_cvtps_pd (_mm256_cvtpd_ps (zd));
    lr = _mm256_sub_pd (_mm256_sub_pd (times (3.2406, x), times (1.5372, y)), times (0.4986, z));
    lg = _mm256_add_pd (_mm256_add_pd (times (-0.9689, x), times (1.8758, y)), times (0.0415, z));
    lb = _mm256_add_pd (_mm256_sub_pd (times (0.0557, x), times (0.2040, y)), times (1.0570, z));
    const __m256d lowest = _mm256_min_pd (lr, _mm256_min_pd (lg, lb));
    const __m256d lift = _mm256_and_pd (_mm256_cmp_pd (lowest, _mm256_setzero_pd(), _CMP_LT_OQ), lowest);
    lr = _mm256_sub_pd (lr, lift);
    lg = _mm256_sub_pd (lg, lift);
    lb = _mm256_sub_pd (lb, lift);
}

// The linear components of eight pixels as floats, from their two halves in double.
TW_LAB_AVX2 inline __m256 floatsOfHalvesAvx2 (__m256d low, __m256d high) noexcept
{
    return _mm256_set_m128 (_mm256_cvtpd_ps (high), _mm256_cvtpd_ps (low));
}

// The byte of one component of eight pixels on the curved part, from the component as a float.
TW_LAB_AVX2 inline __m256i srgbCurveByteOfEightAvx2 (__m256 linear, const juce::int32* buckets) noexcept
{
    const __m256i bits = _mm256_castps_si256 (linear);
    const __m256i bucket =
        _mm256_min_epi32 (_mm256_max_epi32 (_mm256_sub_epi32 (_mm256_srai_epi32 (bits, curveBucketShift),
                                                              _mm256_set1_epi32 (curveFirstBucket)),
                                            _mm256_setzero_si256()),
                          _mm256_set1_epi32 (curveBucketCount - 1));
    const __m256i entry = _mm256_i32gather_epi32 (buckets, bucket, 4);
    const __m256i below = _mm256_cmpgt_epi32 (_mm256_and_si256 (entry, _mm256_set1_epi32 ((1 << 17) - 1)),
                                              _mm256_and_si256 (bits, _mm256_set1_epi32 ((int) curveLowBits)));
    return _mm256_add_epi32 (_mm256_srli_epi32 (entry, 17), below);
}

// The lanes on the straight part of the curve. They are told by the float's side of the knee
// rather than the double's: the two differ only for a double within half a float step above the
// knee, where the line and the curve both give the byte 10.
TW_LAB_AVX2 inline __m256 onStraightPartAvx2 (__m256 linear) noexcept
{
    return _mm256_cmp_ps (linear, _mm256_set1_ps (0.0031306684425005883f), _CMP_LE_OQ);
}

// The byte of one component of eight pixels on the straight part, from its two halves in double.
TW_LAB_AVX2 inline __m256i srgbLineByteOfEightAvx2 (__m256d low, __m256d high) noexcept
{
    const __m256d scale = _mm256_set1_pd (12.92);
    const __m256 lineValue = floatsOfHalvesAvx2 (_mm256_mul_pd (scale, low), _mm256_mul_pd (scale, high));
    return _mm256_cvttps_epi32 (
        _mm256_min_ps (_mm256_max_ps (_mm256_mul_ps (lineValue, _mm256_set1_ps (255.0f)), _mm256_setzero_ps()),
                       _mm256_set1_ps (255.0f)));
}

// A pixel and the one four on from it, in the low and high halves.
TW_LAB_AVX2 inline __m256 pixelsAndFourOnAvx2 (const SxImageRgbaFloat::Pixel* p) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p[0].v)), _mm_loadu_ps (p[4].v), 1);
}

TW_LAB_AVX2 inline __m256 withinMillionAvx2 (__m256 v) noexcept
{
    return _mm256_cmp_ps (_mm256_and_ps (v, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))),
                          _mm256_set1_ps (1.0e6f), _CMP_LE_OQ);
}

// Eight pixels of labFloatToRgba; lanes not set in the result are left for the exact floats: a
// component not a number or beyond 1e6 in size (below that every linear component is finite).
TW_LAB_AVX2 int rgbaOfLabEightAvx2 (const SxImageRgbaFloat::Pixel* in, const juce::int32* buckets,
                                    juce::uint32* out) noexcept
{
    const __m256 r0 = pixelsAndFourOnAvx2 (in), r1 = pixelsAndFourOnAvx2 (in + 1), r2 = pixelsAndFourOnAvx2 (in + 2),
                 r3 = pixelsAndFourOnAvx2 (in + 3);
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1), t2 = _mm256_unpacklo_ps (r2, r3),
                 t3 = _mm256_unpackhi_ps (r2, r3);
    const __m256 alpha = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)),
                 l = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2)),
                 a = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)),
                 b = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 usable =
        _mm256_and_ps (_mm256_and_ps (withinMillionAvx2 (l), withinMillionAvx2 (a)), withinMillionAvx2 (b));
    __m256d r0d, g0d, b0d, r1d, g1d, b1d;
    linearOfLabFourAvx2 (_mm256_castps256_ps128 (l), _mm256_castps256_ps128 (a), _mm256_castps256_ps128 (b), r0d, g0d,
                         b0d);
    linearOfLabFourAvx2 (_mm256_extractf128_ps (l, 1), _mm256_extractf128_ps (a, 1), _mm256_extractf128_ps (b, 1), r1d,
                         g1d, b1d);
    const __m256 redLinear = floatsOfHalvesAvx2 (r0d, r1d), greenLinear = floatsOfHalvesAvx2 (g0d, g1d),
                 blueLinear = floatsOfHalvesAvx2 (b0d, b1d);
    __m256i red = srgbCurveByteOfEightAvx2 (redLinear, buckets),
            green = srgbCurveByteOfEightAvx2 (greenLinear, buckets),
            blue = srgbCurveByteOfEightAvx2 (blueLinear, buckets);
    // Few pixels of a picture have a component that dark.
    const __m256 redStraight = onStraightPartAvx2 (redLinear), greenStraight = onStraightPartAvx2 (greenLinear),
                 blueStraight = onStraightPartAvx2 (blueLinear);
    const __m256 anyStraight = _mm256_or_ps (_mm256_or_ps (redStraight, greenStraight), blueStraight);
    if (! _mm256_testz_ps (anyStraight, anyStraight))
    {
        red = _mm256_blendv_epi8 (red, srgbLineByteOfEightAvx2 (r0d, r1d), _mm256_castps_si256 (redStraight));
        green = _mm256_blendv_epi8 (green, srgbLineByteOfEightAvx2 (g0d, g1d), _mm256_castps_si256 (greenStraight));
        blue = _mm256_blendv_epi8 (blue, srgbLineByteOfEightAvx2 (b0d, b1d), _mm256_castps_si256 (blueStraight));
    }
    const __m256i alphaByte =
        _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_max_ps (alpha, _mm256_setzero_ps()), _mm256_set1_ps (255.0f)));
    const __m256i words =
        _mm256_or_si256 (_mm256_or_si256 (alphaByte, _mm256_slli_epi32 (red, 8)),
                         _mm256_or_si256 (_mm256_slli_epi32 (green, 16), _mm256_slli_epi32 (blue, 24)));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out), words);
    return _mm256_movemask_ps (usable);
}

bool labHasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}

// toLabFloat with 256-bit vectors. Everything but the cube root is the per-colour arithmetic in
// its own order, in double precision without fused multiply-adds, so those values are the same by
// construction. The cube root std::pow ((float) t, 0.33333334f) is worked out in double precision
// within 6e-12 of the exact power (1e-4 ulp; measured over every float of its range) and rounded
// to the nearest float. That is the float the library's power gives wherever the exact power does
// not lie within a few thousandths of an ulp of the midpoint between two floats: a value whose
// double lies within labRootMargin of such a midpoint, or whose argument is outside the floats the
// test over every float covers, is left to std::pow (under one value in a hundred).
constexpr float labRootLowest = 0.0088f, labRootHighest = 1.0002f;
// The argument given to the fast power where t is on the straight line (its power is not used): a
// float under every argument of the cube-root branch whose fast power is sure, so that those
// values are not left to std::pow for nothing (labRootLowest itself lies near a midpoint).
constexpr float labRootFiller = 0.00882f;
// In 2^-29 of the float's ulp, the bits of a double below a float's last one: 0.0025 ulp, above
// the 0.00164 ulp within which the library's misrounded powers lie plus the fast power's 1e-4.
constexpr long long labRootMargin = 1342177;

#define TW_LAB_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline

// What single precision gives of the power of eight floats u (not under labRootLowest): r within
// 2e-5 of u^(-1/3) (the bit-pattern guess and two Newton steps), and delta ln u, where delta =
// 0.33333334f - 1/3 = 1 / 3 / 2^25 is the hair the exponent lies above a third. The logarithm is
// the exponent's plus a cubic in the mantissa, within 6e-4, which delta makes 6e-12.
struct LabRootSeeds
{
    __m256 r, deltaLn;
};

TW_LAB_AVX2_INLINE LabRootSeeds labRootSeedsAvx2 (__m256 u) noexcept
{
    const __m256i bits = _mm256_castps_si256 (u);
    const __m256i third = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_cvtepi32_ps (bits), _mm256_set1_ps (1.0f / 3.0f)));
    __m256 r = _mm256_castsi256_ps (_mm256_sub_epi32 (_mm256_set1_epi32 (0x54a2fa8c), third));
#pragma GCC unroll 3
    for (int k = 0; k < 2; ++k)
    {
        const __m256 r3 = _mm256_mul_ps (_mm256_mul_ps (r, r), r);
        r = _mm256_mul_ps (_mm256_mul_ps (r, _mm256_sub_ps (_mm256_set1_ps (4.0f), _mm256_mul_ps (u, r3))),
                           _mm256_set1_ps (1.0f / 3.0f));
    }
    constexpr float delta = (float) (1.0 / 100663296.0);
    const __m256 exponent =
        _mm256_cvtepi32_ps (_mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (127)));
    const __m256 m =
        _mm256_sub_ps (_mm256_castsi256_ps (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)),
                                                             _mm256_set1_epi32 (0x3f800000))),
                       _mm256_set1_ps (1.0f));
    __m256 p = _mm256_set1_ps (0.107746856f * delta);
    p = _mm256_add_ps (_mm256_mul_ps (p, m), _mm256_set1_ps (-0.397118296f * delta));
    p = _mm256_add_ps (_mm256_mul_ps (p, m), _mm256_set1_ps (0.982397120f * delta));
    p = _mm256_add_ps (_mm256_mul_ps (p, m), _mm256_set1_ps (5.02721633e-4f * delta));
    return { r, _mm256_add_ps (_mm256_mul_ps (exponent, _mm256_set1_ps (0.69314718f * delta)), p) };
}

TW_LAB_AVX2_INLINE __m128 labHalfAvx2 (__m256 v, int h) noexcept
{
    return h == 0 ? _mm256_castps256_ps128 (v) : _mm256_extractf128_ps (v, 1);
}

// The power of four of the floats in double precision, rounded to float; slow is all ones in the
// lanes near a midpoint. With r = u^(-1/3) (1 - e)^(1/3) for a small e, c = u r^2 and e = 1 - c r,
// u^(1/3) = c (1 - e)^(-2/3) = c (1 + 2/3 e + 5/9 e^2 + ...), and u^delta = 1 + delta ln u within
// 1e-15.
TW_LAB_AVX2_INLINE __m256d labPowerAvx2 (__m128 u, const LabRootSeeds& seeds, int h, __m256d& slow) noexcept
{
    const __m256d ud = _mm256_cvtps_pd (u), r = _mm256_cvtps_pd (labHalfAvx2 (seeds.r, h)),
                  deltaLn = _mm256_cvtps_pd (labHalfAvx2 (seeds.deltaLn, h));
    const __m256d c = _mm256_mul_pd (ud, _mm256_mul_pd (r, r));
    const __m256d e = _mm256_sub_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (c, r));
    const __m256d series =
        _mm256_mul_pd (e, _mm256_add_pd (_mm256_set1_pd (2.0 / 3.0), _mm256_mul_pd (e, _mm256_set1_pd (5.0 / 9.0))));
    const __m256d power = _mm256_add_pd (c, _mm256_mul_pd (c, _mm256_add_pd (series, deltaLn)));
    // Rounded to float by the bits (positive, so adding half an ulp and cutting the rest does it),
    // after finding how far the bits below the float's lie from the half.
    const __m256i bits = _mm256_castpd_si256 (power), low29 = _mm256_set1_epi64x ((1LL << 29) - 1);
    const __m256i window =
        _mm256_and_si256 (_mm256_sub_epi64 (bits, _mm256_set1_epi64x ((1LL << 28) - labRootMargin)), low29);
    slow = _mm256_castsi256_pd (_mm256_cmpgt_epi64 (_mm256_set1_epi64x (2 * labRootMargin), window));
    return _mm256_castsi256_pd (_mm256_andnot_si256 (low29, _mm256_add_epi64 (bits, _mm256_set1_epi64x (1LL << 28))));
}

TW_LAB_AVX2_INLINE __m256d labDotAvx2 (__m256d r, __m256d g, __m256d b, double kr, double kg, double kb) noexcept
{
    return _mm256_add_pd (
        _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (kr), r), _mm256_mul_pd (_mm256_set1_pd (kg), g)),
        _mm256_mul_pd (_mm256_set1_pd (kb), b));
}

// labCompand of four t with the cube roots given.
TW_LAB_AVX2_INLINE __m256d labCompandAvx2 (__m256d t, __m256d root) noexcept
{
    const __m256d cube = _mm256_cmp_pd (t, _mm256_set1_pd (0.008856451679035631), _CMP_GE_OQ);
    const __m256d line =
        _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (7.787037037037037), t), _mm256_set1_pd (0.13793103448275862));
    return _mm256_blendv_pd (line, root, cube);
}

// A row of toLabFloat, a whole number of groups of eight pixels long. Each piece of the row goes
// through short loops with their values in small buffers (the XYZ quotients t and the arguments
// u of the powers, then the powers, then L*a*b*), because as one long step per group of pixels
// the chain from the bytes to the floats is too long for the processor to overlap one group with
// the next. The powers left to std::pow are marked as they are found and done after the loop over
// the powers, so that the loop itself has no branch that is mispredicted.
constexpr int labPiece = 128;

TW_LAB_AVX2 void labFloatRowAvx2 (const float* linear, const juce::uint32* in, SxImageRgbaFloat::Pixel* out,
                                  int width) noexcept
{
    static_assert (ciewhite::y == 1.0, "y / ciewhite::y is y itself only while the white's Y is 1");
    alignas (32) double t[3 * labPiece], root[3 * labPiece];
    alignas (32) float u[3 * labPiece];
    alignas (8) juce::uint8 left[3 * labPiece / 4];
    for (int start = 0; start < width; start += labPiece)
    {
        const int n = std::min (labPiece, width - start);
        const juce::uint32* pixels = in + start;
        for (int i = 0; i < n; i += 8)
        {
            const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + i));
            const __m256i byte = _mm256_set1_epi32 (255);
            const __m256 r = _mm256_i32gather_ps (linear, _mm256_and_si256 (_mm256_srli_epi32 (w, 8), byte), 4);
            const __m256 g = _mm256_i32gather_ps (linear, _mm256_and_si256 (_mm256_srli_epi32 (w, 16), byte), 4);
            const __m256 b = _mm256_i32gather_ps (linear, _mm256_srli_epi32 (w, 24), 4);
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h)
            {
                const __m256d rd = _mm256_cvtps_pd (labHalfAvx2 (r, h)), gd = _mm256_cvtps_pd (labHalfAvx2 (g, h)),
                              bd = _mm256_cvtps_pd (labHalfAvx2 (b, h));
                const __m128 x = _mm256_cvtpd_ps (
                    labDotAvx2 (rd, gd, bd, 0.41239558896741424, 0.3575834307637148, 0.18049264738170157));
                const __m128 y = _mm256_cvtpd_ps (
                    labDotAvx2 (rd, gd, bd, 0.21258623078559555, 0.7151703037034108, 0.07220049864333623));
                const __m128 z = _mm256_cvtpd_ps (
                    labDotAvx2 (rd, gd, bd, 0.019297215491746945, 0.11918386458084854, 0.9504971251315798));
                const __m256d tc[3] = { _mm256_div_pd (_mm256_cvtps_pd (x), _mm256_set1_pd (ciewhite::x)),
                                        _mm256_cvtps_pd (y),
                                        _mm256_div_pd (_mm256_cvtps_pd (z), _mm256_set1_pd (ciewhite::z)) };
#pragma GCC unroll 3
                for (int c = 0; c < 3; ++c)
                {
                    _mm256_store_pd (t + c * labPiece + i + 4 * h, tc[c]);
                    _mm_store_ps (u + c * labPiece + i + 4 * h,
                                  _mm_max_ps (_mm256_cvtpd_ps (tc[c]), _mm_set1_ps (labRootFiller)));
                }
            }
        }
        std::fill (left, left + 3 * labPiece / 4, (juce::uint8) 0);
        for (int c = 0; c < 3; ++c)
            for (int i = c * labPiece; i < c * labPiece + n; i += 8)
            {
                const __m256 v = _mm256_load_ps (u + i);
                const LabRootSeeds seeds = labRootSeedsAvx2 (v);
                // Above the fast power's range (never from bytes, whose u reach about 1.0000001).
                const int above = _mm256_movemask_ps (_mm256_cmp_ps (v, _mm256_set1_ps (labRootHighest), _CMP_GT_OQ));
#pragma GCC unroll 2
                for (int h = 0; h < 2; ++h)
                {
                    __m256d slow;
                    _mm256_store_pd (root + i + 4 * h, labPowerAvx2 (labHalfAvx2 (v, h), seeds, h, slow));
                    left[(i >> 2) + h] = (juce::uint8) (_mm256_movemask_pd (slow) | ((above >> (4 * h)) & 15));
                }
            }
        // The marked values through the library's power (where t is on the straight line, the power
        // is not used).
        for (int k = 0; k < 3 * labPiece / 4; k += 8)
        {
            juce::uint64 eight;
            std::memcpy (&eight, left + k, sizeof eight);
            if (eight != 0)
                for (int g = k; g < k + 8; ++g)
                    for (int lane = 0; lane < 4; ++lane)
                        if ((left[g] & (1 << lane)) != 0)
                            root[4 * g + lane] = std::pow (u[4 * g + lane], 0.33333334f);
        }
        SxImageRgbaFloat::Pixel* o = out + start;
        for (int i = 0; i < n; i += 4)
        {
            __m256d f[3];
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                f[c] = labCompandAvx2 (_mm256_load_pd (t + c * labPiece + i), _mm256_load_pd (root + c * labPiece + i));
            __m128 a = _mm_cvtepi32_ps (
                _mm_and_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + i)), _mm_set1_epi32 (255)));
            __m128 lStar =
                _mm256_cvtpd_ps (_mm256_sub_pd (_mm256_mul_pd (_mm256_set1_pd (116.0), f[1]), _mm256_set1_pd (16.0)));
            __m128 aStar = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_set1_pd (500.0), _mm256_sub_pd (f[0], f[1])));
            __m128 bStar = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_set1_pd (200.0), _mm256_sub_pd (f[1], f[2])));
            _MM_TRANSPOSE4_PS (a, lStar, aStar, bStar);
            _mm_storeu_ps (o[i].v, a);
            _mm_storeu_ps (o[i + 1].v, lStar);
            _mm_storeu_ps (o[i + 2].v, aStar);
            _mm_storeu_ps (o[i + 3].v, bStar);
        }
    }
}

// The fast power alone, for the test over every float: lanes outside its range are left over too.
TW_LAB_AVX2 int labCubeRootsOfEightAvx2 (const float* u, float* roots) noexcept
{
    const __m256 v = _mm256_loadu_ps (u);
    const __m256 inRange = _mm256_and_ps (_mm256_cmp_ps (v, _mm256_set1_ps (labRootLowest), _CMP_GE_OQ),
                                          _mm256_cmp_ps (v, _mm256_set1_ps (labRootHighest), _CMP_LE_OQ));
    const __m256 safe = _mm256_blendv_ps (_mm256_set1_ps (0.5f), v, inRange);
    const LabRootSeeds seeds = labRootSeedsAvx2 (safe);
    int left = 0;
    for (int h = 0; h < 2; ++h)
    {
        __m256d slow;
        const __m256d power = labPowerAvx2 (labHalfAvx2 (safe, h), seeds, h, slow);
        _mm_storeu_ps (roots + 4 * h, _mm256_cvtpd_ps (power));
        left |= _mm256_movemask_pd (slow) << (4 * h);
    }
    return left | (~_mm256_movemask_ps (inRange) & 255);
}

// toLabFloat with 512-bit vectors where the processor has them: the same operations in the same
// order as the 256-bit road, eight doubles to a vector instead of four, which halves the
// instructions of the double-precision parts. The mask registers save the blends and the moves of
// the comparisons' lanes into general registers. The power's arithmetic is the 256-bit road's,
// so the same margin holds (the test over every float runs over both forms).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized" // GCC 12 and its own AVX-512 intrinsics
#if ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define TW_LAB_AVX512 __attribute__ ((target ("avx512f,avx512dq,avx512bw,avx512vl")))
#define TW_LAB_AVX512_INLINE __attribute__ ((target ("avx512f,avx512dq,avx512bw,avx512vl"), always_inline)) inline

bool labHasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") &&
                                  __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl");
    // Through the row forms' switch, so that a test can hold these loops to their 256-bit forms.
    return available && sxrows::hasAvx512();
}

struct LabRootSeeds512
{
    __m512 r, deltaLn;
};

// labRootSeedsAvx2 on sixteen floats.
TW_LAB_AVX512_INLINE LabRootSeeds512 labRootSeedsAvx512 (__m512 u) noexcept
{
    const __m512i bits = _mm512_castps_si512 (u);
    const __m512i third = _mm512_cvttps_epi32 (_mm512_mul_ps (_mm512_cvtepi32_ps (bits), _mm512_set1_ps (1.0f / 3.0f)));
    __m512 r = _mm512_castsi512_ps (_mm512_sub_epi32 (_mm512_set1_epi32 (0x54a2fa8c), third));
#pragma GCC unroll 3
    for (int k = 0; k < 2; ++k)
    {
        const __m512 r3 = _mm512_mul_ps (_mm512_mul_ps (r, r), r);
        r = _mm512_mul_ps (_mm512_mul_ps (r, _mm512_sub_ps (_mm512_set1_ps (4.0f), _mm512_mul_ps (u, r3))),
                           _mm512_set1_ps (1.0f / 3.0f));
    }
    constexpr float delta = (float) (1.0 / 100663296.0);
    const __m512 exponent =
        _mm512_cvtepi32_ps (_mm512_sub_epi32 (_mm512_srli_epi32 (bits, 23), _mm512_set1_epi32 (127)));
    const __m512 m =
        _mm512_sub_ps (_mm512_castsi512_ps (_mm512_or_si512 (_mm512_and_si512 (bits, _mm512_set1_epi32 (0x007fffff)),
                                                             _mm512_set1_epi32 (0x3f800000))),
                       _mm512_set1_ps (1.0f));
    __m512 p = _mm512_set1_ps (0.107746856f * delta);
    p = _mm512_add_ps (_mm512_mul_ps (p, m), _mm512_set1_ps (-0.397118296f * delta));
    p = _mm512_add_ps (_mm512_mul_ps (p, m), _mm512_set1_ps (0.982397120f * delta));
    p = _mm512_add_ps (_mm512_mul_ps (p, m), _mm512_set1_ps (5.02721633e-4f * delta));
    return { r, _mm512_add_ps (_mm512_mul_ps (exponent, _mm512_set1_ps (0.69314718f * delta)), p) };
}

TW_LAB_AVX512_INLINE __m256 labHalfAvx512 (__m512 v, int h) noexcept
{
    return h == 0 ? _mm512_castps512_ps256 (v) : _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1));
}

// labPowerAvx2 on eight floats; slow has the lanes near a midpoint.
TW_LAB_AVX512_INLINE __m512d labPowerAvx512 (__m256 u, const LabRootSeeds512& seeds, int h, __mmask8& slow) noexcept
{
    const __m512d ud = _mm512_cvtps_pd (u), r = _mm512_cvtps_pd (labHalfAvx512 (seeds.r, h)),
                  deltaLn = _mm512_cvtps_pd (labHalfAvx512 (seeds.deltaLn, h));
    const __m512d c = _mm512_mul_pd (ud, _mm512_mul_pd (r, r));
    const __m512d e = _mm512_sub_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (c, r));
    const __m512d series =
        _mm512_mul_pd (e, _mm512_add_pd (_mm512_set1_pd (2.0 / 3.0), _mm512_mul_pd (e, _mm512_set1_pd (5.0 / 9.0))));
    const __m512d power = _mm512_add_pd (c, _mm512_mul_pd (c, _mm512_add_pd (series, deltaLn)));
    const __m512i bits = _mm512_castpd_si512 (power), low29 = _mm512_set1_epi64 ((1LL << 29) - 1);
    const __m512i window =
        _mm512_and_si512 (_mm512_sub_epi64 (bits, _mm512_set1_epi64 ((1LL << 28) - labRootMargin)), low29);
    slow = _mm512_cmplt_epi64_mask (window, _mm512_set1_epi64 (2 * labRootMargin));
    return _mm512_castsi512_pd (_mm512_andnot_si512 (low29, _mm512_add_epi64 (bits, _mm512_set1_epi64 (1LL << 28))));
}

TW_LAB_AVX512_INLINE __m512d labDotAvx512 (__m512d r, __m512d g, __m512d b, double kr, double kg, double kb) noexcept
{
    return _mm512_add_pd (
        _mm512_add_pd (_mm512_mul_pd (_mm512_set1_pd (kr), r), _mm512_mul_pd (_mm512_set1_pd (kg), g)),
        _mm512_mul_pd (_mm512_set1_pd (kb), b));
}

TW_LAB_AVX512_INLINE __m512d labCompandAvx512 (__m512d t, __m512d root) noexcept
{
    const __mmask8 cube = _mm512_cmp_pd_mask (t, _mm512_set1_pd (0.008856451679035631), _CMP_GE_OQ);
    const __m512d line =
        _mm512_add_pd (_mm512_mul_pd (_mm512_set1_pd (7.787037037037037), t), _mm512_set1_pd (0.13793103448275862));
    return _mm512_mask_blend_pd (cube, line, root);
}

// One linear component of eight pixels, by plain loads: with a gather instead, the whole row took
// a quarter longer on the processor this was measured on (an AMD EPYC).
TW_LAB_AVX512_INLINE __m512d labLinearOfEightAvx512 (const float* linear, const juce::uint32* p, int shift) noexcept
{
    const auto at = [linear, p, shift] (int k) { return linear[(p[k] >> shift) & 255u]; };
    return _mm512_cvtps_pd (_mm256_setr_ps (at (0), at (1), at (2), at (3), at (4), at (5), at (6), at (7)));
}

// The 256-bit road's row, in the same pieces; left holds one byte of lanes for every eight values.
TW_LAB_AVX512 void labFloatRowAvx512 (const float* linear, const juce::uint32* in, SxImageRgbaFloat::Pixel* out,
                                      int width) noexcept
{
    alignas (64) double t[3 * labPiece], root[3 * labPiece];
    alignas (64) float u[3 * labPiece];
    alignas (8) juce::uint8 left[3 * labPiece / 8];
    for (int start = 0; start < width; start += labPiece)
    {
        const int n = std::min (labPiece, width - start);
        const juce::uint32* pixels = in + start;
        for (int i = 0; i < n; i += 8)
        {
            const __m512d r = labLinearOfEightAvx512 (linear, pixels + i, 8),
                          g = labLinearOfEightAvx512 (linear, pixels + i, 16),
                          b = labLinearOfEightAvx512 (linear, pixels + i, 24);
            const __m256 x =
                _mm512_cvtpd_ps (labDotAvx512 (r, g, b, 0.41239558896741424, 0.3575834307637148, 0.18049264738170157));
            const __m256 y =
                _mm512_cvtpd_ps (labDotAvx512 (r, g, b, 0.21258623078559555, 0.7151703037034108, 0.07220049864333623));
            const __m256 z =
                _mm512_cvtpd_ps (labDotAvx512 (r, g, b, 0.019297215491746945, 0.11918386458084854, 0.9504971251315798));
            const __m512d tc[3] = { _mm512_div_pd (_mm512_cvtps_pd (x), _mm512_set1_pd (ciewhite::x)),
                                    _mm512_cvtps_pd (y),
                                    _mm512_div_pd (_mm512_cvtps_pd (z), _mm512_set1_pd (ciewhite::z)) };
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
            {
                _mm512_store_pd (t + c * labPiece + i, tc[c]);
                _mm256_store_ps (u + c * labPiece + i,
                                 _mm256_max_ps (_mm512_cvtpd_ps (tc[c]), _mm256_set1_ps (labRootFiller)));
            }
        }
        // The powers go sixteen at a time: a piece whose end is not on a sixteen gets eight fillers.
        if (n % 16 != 0)
            for (int c = 0; c < 3; ++c)
                std::fill (u + c * labPiece + n, u + c * labPiece + n + 8, labRootFiller);
        std::fill (left, left + 3 * labPiece / 8, (juce::uint8) 0);
        for (int c = 0; c < 3; ++c)
            for (int i = c * labPiece; i < c * labPiece + n; i += 16)
            {
                const __m512 v = _mm512_load_ps (u + i);
                const LabRootSeeds512 seeds = labRootSeedsAvx512 (v);
                const __mmask16 above = _mm512_cmp_ps_mask (v, _mm512_set1_ps (labRootHighest), _CMP_GT_OQ);
#pragma GCC unroll 2
                for (int h = 0; h < 2; ++h)
                {
                    __mmask8 slow;
                    _mm512_store_pd (root + i + 8 * h, labPowerAvx512 (labHalfAvx512 (v, h), seeds, h, slow));
                    left[(i >> 3) + h] = (juce::uint8) (slow | (above >> (8 * h)));
                }
            }
        // Eight bytes of marks read as one word (little-endian) number 64 values in order, so each
        // set bit names its value, and only the marked ones cost a step.
        for (int k = 0; k < 3 * labPiece / 8; k += 8)
        {
            juce::uint64 marks;
            std::memcpy (&marks, left + k, sizeof marks);
            for (; marks != 0; marks &= marks - 1)
            {
                const int i = 8 * k + __builtin_ctzll (marks);
                root[i] = std::pow (u[i], 0.33333334f);
            }
        }
        SxImageRgbaFloat::Pixel* o = out + start;
        for (int i = 0; i < n; i += 8)
        {
            __m512d f[3];
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                f[c] =
                    labCompandAvx512 (_mm512_load_pd (t + c * labPiece + i), _mm512_load_pd (root + c * labPiece + i));
            const __m256 alpha = _mm256_cvtepi32_ps (_mm256_and_si256 (
                _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pixels + i)), _mm256_set1_epi32 (255)));
            const __m256 lStar =
                _mm512_cvtpd_ps (_mm512_sub_pd (_mm512_mul_pd (_mm512_set1_pd (116.0), f[1]), _mm512_set1_pd (16.0)));
            const __m256 aStar = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_set1_pd (500.0), _mm512_sub_pd (f[0], f[1])));
            const __m256 bStar = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_set1_pd (200.0), _mm512_sub_pd (f[1], f[2])));
            // Eight pixels of four floats from the four rows: pixels k and k + 4 share a vector.
            const __m256 t0 = _mm256_unpacklo_ps (alpha, lStar), t1 = _mm256_unpackhi_ps (alpha, lStar),
                         t2 = _mm256_unpacklo_ps (aStar, bStar), t3 = _mm256_unpackhi_ps (aStar, bStar);
            const __m256 p0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)),
                         p1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2)),
                         p2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)),
                         p3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            _mm256_storeu_ps (o[i].v, _mm256_permute2f128_ps (p0, p1, 0x20));
            _mm256_storeu_ps (o[i + 2].v, _mm256_permute2f128_ps (p2, p3, 0x20));
            _mm256_storeu_ps (o[i + 4].v, _mm256_permute2f128_ps (p0, p1, 0x31));
            _mm256_storeu_ps (o[i + 6].v, _mm256_permute2f128_ps (p2, p3, 0x31));
        }
    }
}

// labCubeRootsOfEightAvx2 through the 512-bit power.
TW_LAB_AVX512 int labCubeRootsOfEightAvx512 (const float* u, float* roots) noexcept
{
    const __m256 v = _mm256_loadu_ps (u);
    const __mmask8 inRange = _mm256_cmp_ps_mask (v, _mm256_set1_ps (labRootLowest), _CMP_GE_OQ) &
                             _mm256_cmp_ps_mask (v, _mm256_set1_ps (labRootHighest), _CMP_LE_OQ);
    const __m256 safe = _mm256_mask_blend_ps (inRange, _mm256_set1_ps (0.5f), v);
    const LabRootSeeds512 seeds = labRootSeedsAvx512 (_mm512_zextps256_ps512 (safe));
    __mmask8 slow;
    _mm256_storeu_ps (roots, _mm512_cvtpd_ps (labPowerAvx512 (safe, seeds, 0, slow)));
    return (int) (slow | (juce::uint8) ~inRange);
}

// labFloatToRgba sixteen pixels at a time: rgbaOfLabEightAvx2's steps, in its order, on eight
// doubles or sixteen floats to a vector, so every lane gets the bytes that form gives it.
TW_LAB_AVX512_INLINE __m512d labInverseAvx512 (__m512d t) noexcept
{
    const __m512d cube = _mm512_mul_pd (_mm512_mul_pd (t, t), t);
    const __m512d line =
        _mm512_mul_pd (_mm512_sub_pd (t, _mm512_set1_pd (0.13793103448275862)), _mm512_set1_pd (0.12841854934601665));
    return _mm512_mask_blend_pd (_mm512_cmp_pd_mask (t, _mm512_set1_pd (0.20689655172413793), _CMP_GE_OQ), line, cube);
}

TW_LAB_AVX512_INLINE __m512d timesAvx512 (double k, __m512d v) noexcept
{
    return _mm512_mul_pd (_mm512_set1_pd (k), v);
}

// linearOfLabFourAvx2 on eight pixels.
TW_LAB_AVX512_INLINE void linearOfLabEightAvx512 (__m256 lf, __m256 af, __m256 bf, __m512d& lr, __m512d& lg,
                                                  __m512d& lb) noexcept
{
    const __m512d l = _mm512_cvtps_pd (lf), a = _mm512_cvtps_pd (af), b = _mm512_cvtps_pd (bf);
    const __m512d fy = _mm512_div_pd (_mm512_add_pd (l, _mm512_set1_pd (16.0)), _mm512_set1_pd (116.0));
    const __m512d xd = _mm512_mul_pd (_mm512_set1_pd (ciewhite::x),
                                      labInverseAvx512 (_mm512_add_pd (fy, _mm512_div_pd (a, _mm512_set1_pd (500.0)))));
    const __m512d yd = labInverseAvx512 (fy);
    const __m512d zd = _mm512_mul_pd (_mm512_set1_pd (ciewhite::z),
                                      labInverseAvx512 (_mm512_sub_pd (fy, _mm512_div_pd (b, _mm512_set1_pd (200.0)))));
    const __m512d x = _mm512_cvtps_pd (_mm512_cvtpd_ps (xd)), y = _mm512_cvtps_pd (_mm512_cvtpd_ps (yd)),
                  z = _mm512_cvtps_pd (_mm512_cvtpd_ps (zd));
    lr = _mm512_sub_pd (_mm512_sub_pd (timesAvx512 (3.2406, x), timesAvx512 (1.5372, y)), timesAvx512 (0.4986, z));
    lg = _mm512_add_pd (_mm512_add_pd (timesAvx512 (-0.9689, x), timesAvx512 (1.8758, y)), timesAvx512 (0.0415, z));
    lb = _mm512_add_pd (_mm512_sub_pd (timesAvx512 (0.0557, x), timesAvx512 (0.2040, y)), timesAvx512 (1.0570, z));
    const __m512d lowest = _mm512_min_pd (lr, _mm512_min_pd (lg, lb));
    const __m512d lift = _mm512_maskz_mov_pd (_mm512_cmp_pd_mask (lowest, _mm512_setzero_pd(), _CMP_LT_OQ), lowest);
    lr = _mm512_sub_pd (lr, lift);
    lg = _mm512_sub_pd (lg, lift);
    lb = _mm512_sub_pd (lb, lift);
}

TW_LAB_AVX512_INLINE __m512 floatsOfHalvesAvx512 (__m512d low, __m512d high) noexcept
{
    return _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm512_cvtpd_ps (low)), _mm512_cvtpd_ps (high), 1);
}

TW_LAB_AVX512_INLINE __m512i srgbCurveByteOfSixteenAvx512 (__m512 linear, const juce::int32* buckets) noexcept
{
    const __m512i bits = _mm512_castps_si512 (linear);
    const __m512i bucket =
        _mm512_min_epi32 (_mm512_max_epi32 (_mm512_sub_epi32 (_mm512_srai_epi32 (bits, curveBucketShift),
                                                              _mm512_set1_epi32 (curveFirstBucket)),
                                            _mm512_setzero_si512()),
                          _mm512_set1_epi32 (curveBucketCount - 1));
    const __m512i entry = _mm512_i32gather_epi32 (bucket, buckets, 4);
    const __mmask16 below = _mm512_cmpgt_epi32_mask (_mm512_and_si512 (entry, _mm512_set1_epi32 ((1 << 17) - 1)),
                                                     _mm512_and_si512 (bits, _mm512_set1_epi32 ((int) curveLowBits)));
    const __m512i start = _mm512_srli_epi32 (entry, 17);
    return _mm512_mask_sub_epi32 (start, below, start, _mm512_set1_epi32 (1));
}

TW_LAB_AVX512_INLINE __m512i srgbLineByteOfSixteenAvx512 (__m512d low, __m512d high) noexcept
{
    const __m512d scale = _mm512_set1_pd (12.92);
    const __m512 lineValue = floatsOfHalvesAvx512 (_mm512_mul_pd (scale, low), _mm512_mul_pd (scale, high));
    return _mm512_cvttps_epi32 (
        _mm512_min_ps (_mm512_max_ps (_mm512_mul_ps (lineValue, _mm512_set1_ps (255.0f)), _mm512_setzero_ps()),
                       _mm512_set1_ps (255.0f)));
}

TW_LAB_AVX512_INLINE __mmask16 withinMillionAvx512 (__m512 v) noexcept
{
    return _mm512_cmp_ps_mask (_mm512_and_ps (v, _mm512_castsi512_ps (_mm512_set1_epi32 (0x7fffffff))),
                               _mm512_set1_ps (1.0e6f), _CMP_LE_OQ);
}

// Sixteen pixels of labFloatToRgba; lanes not set in the result are left for the exact floats.
// The four components are gathered by a transpose within each 128-bit lane, which puts pixel
// 4j + i in lane 4i + j; the words are put back in pixel order before they are stored.
TW_LAB_AVX512 int rgbaOfLabSixteenAvx512 (const SxImageRgbaFloat::Pixel* in, const juce::int32* buckets,
                                          juce::uint32* out) noexcept
{
    const __m512 p0 = _mm512_loadu_ps (in[0].v), p1 = _mm512_loadu_ps (in[4].v), p2 = _mm512_loadu_ps (in[8].v),
                 p3 = _mm512_loadu_ps (in[12].v);
    const __m512 t0 = _mm512_unpacklo_ps (p0, p1), t1 = _mm512_unpackhi_ps (p0, p1), t2 = _mm512_unpacklo_ps (p2, p3),
                 t3 = _mm512_unpackhi_ps (p2, p3);
    const __m512 alpha = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)),
                 l = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2)),
                 a = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)),
                 b = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __mmask16 usable = withinMillionAvx512 (l) & withinMillionAvx512 (a) & withinMillionAvx512 (b);
    __m512d r0d, g0d, b0d, r1d, g1d, b1d;
    linearOfLabEightAvx512 (_mm512_castps512_ps256 (l), _mm512_castps512_ps256 (a), _mm512_castps512_ps256 (b), r0d,
                            g0d, b0d);
    linearOfLabEightAvx512 (_mm512_extractf32x8_ps (l, 1), _mm512_extractf32x8_ps (a, 1), _mm512_extractf32x8_ps (b, 1),
                            r1d, g1d, b1d);
    const __m512 redLinear = floatsOfHalvesAvx512 (r0d, r1d), greenLinear = floatsOfHalvesAvx512 (g0d, g1d),
                 blueLinear = floatsOfHalvesAvx512 (b0d, b1d);
    __m512i red = srgbCurveByteOfSixteenAvx512 (redLinear, buckets),
            green = srgbCurveByteOfSixteenAvx512 (greenLinear, buckets),
            blue = srgbCurveByteOfSixteenAvx512 (blueLinear, buckets);
    const __m512 knee = _mm512_set1_ps (0.0031306684425005883f);
    const __mmask16 redStraight = _mm512_cmp_ps_mask (redLinear, knee, _CMP_LE_OQ),
                    greenStraight = _mm512_cmp_ps_mask (greenLinear, knee, _CMP_LE_OQ),
                    blueStraight = _mm512_cmp_ps_mask (blueLinear, knee, _CMP_LE_OQ);
    if ((redStraight | greenStraight | blueStraight) != 0)
    {
        red = _mm512_mask_blend_epi32 (redStraight, red, srgbLineByteOfSixteenAvx512 (r0d, r1d));
        green = _mm512_mask_blend_epi32 (greenStraight, green, srgbLineByteOfSixteenAvx512 (g0d, g1d));
        blue = _mm512_mask_blend_epi32 (blueStraight, blue, srgbLineByteOfSixteenAvx512 (b0d, b1d));
    }
    const __m512i alphaByte =
        _mm512_cvttps_epi32 (_mm512_min_ps (_mm512_max_ps (alpha, _mm512_setzero_ps()), _mm512_set1_ps (255.0f)));
    // 0xfe: a | b | c.
    const __m512i words =
        _mm512_ternarylogic_epi32 (alphaByte, _mm512_slli_epi32 (red, 8),
                                   _mm512_or_si512 (_mm512_slli_epi32 (green, 16), _mm512_slli_epi32 (blue, 24)), 0xfe);
    // Lane 4i + j to pixel 4j + i, its own inverse.
    const __m512i order = _mm512_setr_epi32 (0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    _mm512_storeu_si512 (out, _mm512_permutexvar_epi32 (order, words));
    return (int) _mm512_movepi32_mask (_mm512_permutexvar_epi32 (order, _mm512_movm_epi32 (usable)));
}
#pragma GCC diagnostic pop
#endif
} // namespace

namespace fxcolourinternal
{
int labCubeRootsOfEight (const float* u, float* roots) noexcept
{
#if defined(__SSE2__)
    if (! labHasAvx2())
        return -1;
    return labCubeRootsOfEightAvx2 (u, roots);
#else
    juce::ignoreUnused (u, roots);
    return -1;
#endif
}

int labCubeRootsOfEight512 (const float* u, float* roots) noexcept
{
#if defined(__SSE2__)
    if (! labHasAvx512())
        return -1;
    return labCubeRootsOfEightAvx512 (u, roots);
#else
    juce::ignoreUnused (u, roots);
    return -1;
#endif
}
} // namespace fxcolourinternal

void SxImageRgbaBytes::toLabFloat (SxImageRgbaFloat& destination) const noexcept
{
    const auto& linear = linearOfByte();
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = getLinePointer (row);
        SxImageRgbaFloat::Pixel* out = destination.getLinePointer (row);
        int col = 0;
#if defined(__SSE2__)
        if (labHasAvx512())
        {
            col = w & ~7;
            labFloatRowAvx512 (linear.data(), in, out, col);
        }
        else if (labHasAvx2())
        {
            col = w & ~7;
            labFloatRowAvx2 (linear.data(), in, out, col);
        }
#endif
        for (; col < w; ++col)
            labFloatOfPixel (linear, in[col], out[col]);
    }
}

void SxImageRgbaBytes::toLabBytes (SxImageRgbaBytes& destination) const noexcept
{
    const auto& linear = linearOfByte();
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        int col = 0;
#if defined(__SSE2__)
        // In place (destination the source), each group is read before it is written.
        if (labHasAvx512())
            col = labBytesRowAvx512 (linear, in, out, w);
        if (labHasAvx2())
            for (; col + 8 <= w; col += 8)
            {
                juce::uint32 group[8];
                const int certain = labBytesOfEightAvx2 (linear.data(), in + col, out + col, group);
                if (certain != 255)
                    for (int i = 0; i < 8; ++i)
                        if ((certain & (1 << i)) == 0)
                            out[col + i] = labBytesOfPixel (linear, group[i]);
            }
        for (; col + 4 <= w; col += 4)
        {
            juce::uint32 group[4] = { in[col], in[col + 1], in[col + 2], in[col + 3] };
            const int certain = labBytesOfFour (linear, group, out + col);
            if (certain != 15)
                for (int i = 0; i < 4; ++i)
                    if ((certain & (1 << i)) == 0)
                        out[col + i] = labBytesOfPixel (linear, group[i]);
        }
#endif
        for (; col < w; ++col)
            out[col] = labBytesOfPixel (linear, in[col]);
    }
}

void colourToLab (juce::uint32 colour, SxImageRgbaFloat::Pixel& lab) noexcept
{
    rgbToLab ((float) ((colour >> 8) & 255u) / 255.0f, (float) ((colour >> 16) & 255u) / 255.0f,
              (float) (colour >> 24) / 255.0f, &lab.v[1], &lab.v[2], &lab.v[3]);
}

void labFloatToRgba (SxImageRgbaBytes& destination, const SxImageRgbaFloat& lab) noexcept
{
#if defined(__SSE2__)
    const auto& steps = srgbByteSteps();
    const bool avx2 = labHasAvx2() && srgbCurveBuckets().valid;
    const juce::int32* buckets = srgbCurveBuckets().entries.data();
#endif
    const int w = std::min (lab.width, destination.width), h = std::min (lab.height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const SxImageRgbaFloat::Pixel* in = lab.getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        int col = 0;
#if defined(__SSE2__)
        if (avx2 && labHasAvx512())
            for (; col + 16 <= w; col += 16)
            {
                const int sure = rgbaOfLabSixteenAvx512 (in + col, buckets, out + col);
                if (sure != 0xffff)
                    for (int i = 0; i < 16; ++i)
                        if ((sure & (1 << i)) == 0)
                            out[col + i] = rgbaOfLabPixel (in[col + i]);
            }
        if (avx2)
            for (; col + 8 <= w; col += 8)
            {
                const int sure = rgbaOfLabEightAvx2 (in + col, buckets, out + col);
                if (sure != 255)
                    for (int i = 0; i < 8; ++i)
                        if ((sure & (1 << i)) == 0)
                            out[col + i] = rgbaOfLabPixel (in[col + i]);
            }
        for (; col + 4 <= w; col += 4)
        {
            const int sure = rgbaOfLabFour (in + col, steps.data(), out + col);
            if (sure != 15)
                for (int i = 0; i < 4; ++i)
                    if ((sure & (1 << i)) == 0)
                        out[col + i] = rgbaOfLabPixel (in[col + i]);
        }
#endif
        for (; col < w; ++col)
            out[col] = rgbaOfLabPixel (in[col]);
    }
}

void labBytesToRgba (SxImageRgbaBytes& destination, const SxImageRgbaBytes& lab) noexcept
{
    const int w = std::min (lab.width, destination.width), h = std::min (lab.height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = lab.getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const juce::uint32 p = in[col];
            out[col] = (p & 255u) | rgbWordOfLab ((float) ((p >> 8) & 255u) / 2.55f,
                                                  (float) ((p >> 16) & 255u) - 128.0f, (float) (p >> 24) - 128.0f);
        }
    }
}

void SxImageRgbaFloat::lightnessToAlpha (SxImageAlphaByte& destination) const noexcept
{
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const Pixel* in = getLinePointer (row);
        juce::uint8* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
            out[col] = (juce::uint8) clampedByte (in[col].v[1] / 100.0f * 255.0f);
    }
}

void SxImageRgbaFloat::lightnessFromAlpha (const SxImageAlphaByte& source) noexcept
{
    const int w = std::min (width, source.width), h = std::min (height, source.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint8* in = source.getLinePointer (row);
        Pixel* out = getLinePointer (row);
        for (int col = 0; col < w; ++col)
            out[col].v[1] = (float) in[col] / 255.0f * 100.0f;
    }
}
