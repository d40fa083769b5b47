// Whole images to and from L*a*b*. The loops give exactly the floats of the per-colour functions:
// the only shortcut is a table of the 256 linearised byte values, each computed by srgbToLinear
// itself.
#include "fxlib/colour/FxColourSpaces.h"
#include "fxlib/colour/FxColourSpacesInternal.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <algorithm>
#include <array>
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

// Truncated toward zero and clamped; not-a-number gives 0.
inline juce::uint32 clampedByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0u;
    return v >= 255.0 ? 255u : (juce::uint32) v;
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

// The same eight pixels at a time with 256-bit vectors where the processor has them (the table
// read by gathers; no fused multiply-add is enabled, and the margins are the same).
#define TW_LAB_AVX2 __attribute__ ((target ("avx2")))

TW_LAB_AVX2 inline __m256 labCompandApproxAvx2 (__m256 t) noexcept
{
    const __m256 tc = _mm256_max_ps (t, _mm256_set1_ps (0.008f));
    const __m256i third = _mm256_cvttps_epi32 (
        _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_castps_si256 (tc)), _mm256_set1_ps (1.0f / 3.0f)));
    __m256 r = _mm256_castsi256_ps (_mm256_sub_epi32 (_mm256_set1_epi32 (0x54a2fa8c), third));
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

TW_LAB_AVX2 int labBytesOfEightAvx2 (const float* linear, const juce::uint32* in, juce::uint32* out) noexcept
{
    const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in));
    const __m256i byte = _mm256_set1_epi32 (255);
    const __m256 r = _mm256_i32gather_ps (linear, _mm256_and_si256 (_mm256_srli_epi32 (w, 8), byte), 4);
    const __m256 g = _mm256_i32gather_ps (linear, _mm256_and_si256 (_mm256_srli_epi32 (w, 16), byte), 4);
    const __m256 b = _mm256_i32gather_ps (linear, _mm256_srli_epi32 (w, 24), 4);
    const __m256 x = dotAvx2 (r, g, b, 0.41239558896741424f / 0.950456f, 0.3575834307637148f / 0.950456f,
                              0.18049264738170157f / 0.950456f);
    const __m256 y = dotAvx2 (r, g, b, 0.21258623078559555f, 0.7151703037034108f, 0.07220049864333623f);
    const __m256 z = dotAvx2 (r, g, b, 0.019297215491746945f / 1.088754f, 0.11918386458084854f / 1.088754f,
                              0.9504971251315798f / 1.088754f);
    const __m256 fx = labCompandApproxAvx2 (x), fy = labCompandApproxAvx2 (y), fz = labCompandApproxAvx2 (z);
    const __m256 relative = _mm256_set1_ps (2.0e-6f), absolute = _mm256_set1_ps (1.0e-3f);
    const __m256 l = _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (fy, _mm256_set1_ps (116.0f)), _mm256_set1_ps (16.0f)),
                                    _mm256_set1_ps (2.55f));
    const __m256 lMargin = _mm256_add_ps (_mm256_mul_ps (fy, _mm256_set1_ps (116.0f * 2.55f * 2.0e-6f)), absolute);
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

bool labHasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}
#endif
} // namespace

void SxImageRgbaBytes::toLabFloat (SxImageRgbaFloat& destination) const noexcept
{
    const auto& linear = linearOfByte();
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = getLinePointer (row);
        SxImageRgbaFloat::Pixel* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const juce::uint32 p = in[col];
            float* v = out[col].v;
            v[0] = (float) (p & 255u);
            labOfPixel (linear, p, v + 1, v + 2, v + 3);
        }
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
        if (labHasAvx2())
            for (; col + 8 <= w; col += 8)
            {
                juce::uint32 group[8];
                std::copy (in + col, in + col + 8, group);
                const int certain = labBytesOfEightAvx2 (linear.data(), group, out + col);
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
    const int w = std::min (lab.width, destination.width), h = std::min (lab.height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const SxImageRgbaFloat::Pixel* in = lab.getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const float* v = in[col].v;
            out[col] = clampedByte (v[0]) | rgbWordOfLab (v[1], v[2], v[3]);
        }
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
