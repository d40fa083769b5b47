#include "imagecore/pixels/UnsharpMaskInternal.h"
#include <cstring>
#include <immintrin.h>

namespace
{
// Four channel sums rounded to bytes: (int) (sum + 0.5), saturated to 0..255.
TW_TARGET_AVX inline void storeRoundedPixelAvx (__m256d sum, juce::uint8* destination) noexcept
{
    __m128i q = _mm256_cvttpd_epi32 (_mm256_add_pd (sum, _mm256_set1_pd (0.5)));
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
    std::memcpy (destination, &word, 4);
}

// The plain form per lane: the same double product and sum per byte, and the same clamp (max
// against 0 also turns a NaN into 0, as the test v > 0 does).
TW_TARGET_AVX inline __m128i sharpenDoublesAvx (__m128i o, __m128i b, __m256d amount) noexcept
{
    const __m256d x = _mm256_mul_pd (_mm256_cvtepi32_pd (_mm_sub_epi32 (o, b)), amount);
    const __m256d v = _mm256_add_pd (x, _mm256_cvtepi32_pd (o));
    return _mm256_cvttpd_epi32 (_mm256_min_pd (_mm256_max_pd (v, _mm256_setzero_pd()), _mm256_set1_pd (255.0)));
}

// The lanes of t whose fraction lies below low or above high, as a bit mask.
TW_TARGET_AVX inline int nearWholeAvx (__m256 t, __m256 low, __m256 high) noexcept
{
    const __m256 fraction = _mm256_sub_ps (t, _mm256_floor_ps (t));
    return _mm256_movemask_ps (
        _mm256_or_ps (_mm256_cmp_ps (fraction, low, _CMP_LT_OQ), _mm256_cmp_ps (fraction, high, _CMP_GT_OQ)));
}

// The eight lanes truncated and saturated to 16 bits.
TW_TARGET_AVX inline __m128i truncatedWordsAvx (__m256 t) noexcept
{
    const __m256i q = _mm256_cvttps_epi32 (t);
    return _mm_packs_epi32 (_mm256_castsi256_si128 (q), _mm256_extractf128_si256 (q, 1));
}
} // namespace

namespace unsharpkernels
{
TW_TARGET_AVX size_t combineDoublesAvx (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                        double amount)
{
    const __m128i zero = _mm_setzero_si128();
    const __m256d a = _mm256_set1_pd (amount);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m128i ov = _mm_loadu_si128 ((const __m128i*) (o + i));
        const __m128i bv = _mm_loadu_si128 ((const __m128i*) (b + i));
        const __m128i oLo = _mm_unpacklo_epi8 (ov, zero), oHi = _mm_unpackhi_epi8 (ov, zero);
        const __m128i bLo = _mm_unpacklo_epi8 (bv, zero), bHi = _mm_unpackhi_epi8 (bv, zero);
        const __m128i r0 = sharpenDoublesAvx (_mm_unpacklo_epi16 (oLo, zero), _mm_unpacklo_epi16 (bLo, zero), a);
        const __m128i r1 = sharpenDoublesAvx (_mm_unpackhi_epi16 (oLo, zero), _mm_unpackhi_epi16 (bLo, zero), a);
        const __m128i r2 = sharpenDoublesAvx (_mm_unpacklo_epi16 (oHi, zero), _mm_unpacklo_epi16 (bHi, zero), a);
        const __m128i r3 = sharpenDoublesAvx (_mm_unpackhi_epi16 (oHi, zero), _mm_unpackhi_epi16 (bHi, zero), a);
        _mm_storeu_si128 ((__m128i*) (out + i), _mm_packus_epi16 (_mm_packs_epi32 (r0, r1), _mm_packs_epi32 (r2, r3)));
    }
    return i;
}

// Every channel is still summed from 0.0 in tap order with one product and one addition per tap,
// so the bytes are those of the two-lane form.
TW_TARGET_AVX void gaussianPixelsAvx (const double* kernel, int n, const double* const* taps, int count,
                                      juce::uint8* destination)
{
    int x = 0;
    for (; x + 3 < count; x += 4)
    {
        __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
        const size_t o = (size_t) x * 4;
        for (int j = 0; j < n; ++j)
        {
            const __m256d k = _mm256_set1_pd (kernel[j]);
            const double* q = taps[j] + o;
            s0 = _mm256_add_pd (s0, _mm256_mul_pd (k, _mm256_loadu_pd (q)));
            s1 = _mm256_add_pd (s1, _mm256_mul_pd (k, _mm256_loadu_pd (q + 4)));
            s2 = _mm256_add_pd (s2, _mm256_mul_pd (k, _mm256_loadu_pd (q + 8)));
            s3 = _mm256_add_pd (s3, _mm256_mul_pd (k, _mm256_loadu_pd (q + 12)));
        }
        storeRoundedPixelAvx (s0, destination + o);
        storeRoundedPixelAvx (s1, destination + o + 4);
        storeRoundedPixelAvx (s2, destination + o + 8);
        storeRoundedPixelAvx (s3, destination + o + 12);
    }
    for (; x < count; ++x)
    {
        __m256d s = _mm256_setzero_pd();
        const size_t o = (size_t) x * 4;
        for (int j = 0; j < n; ++j)
            s = _mm256_add_pd (s, _mm256_mul_pd (_mm256_set1_pd (kernel[j]), _mm256_loadu_pd (taps[j] + o)));
        storeRoundedPixelAvx (s, destination + o);
    }
}

TW_TARGET_AVX void exactPixelAvx (const double* kernel, int n, const float* const* taps, size_t o,
                                  juce::uint8* destination) noexcept
{
    __m256d sum = _mm256_setzero_pd();
    for (int j = 0; j < n; ++j)
        sum = _mm256_add_pd (sum,
                             _mm256_mul_pd (_mm256_set1_pd (kernel[j]), _mm256_cvtps_pd (_mm_loadu_ps (taps[j] + o))));
    storeRoundedPixelAvx (sum, destination + o);
}

// The Gaussian sums of gaussianPixelsAvx again, in single precision, eight channels a register and
// with the symmetric taps paired (kernel[j] = kernel[n - 1 - j] exactly). Rounding the kernel to
// float moves a sum (at most 255.5) by at most 256 * 2^-24, so do the rounded products together,
// and so does each of the at most 22 accumulating additions and the addition of 0.5: for kernels
// up to 45 taps the float value of sum + 0.5 is within 25 * 2^-16 < 2^-10 of the double one
// (whose own error is some 2^-40). Where its fraction lies farther than 2^-10
// from a whole number both truncate alike; the rare pixels with a channel closer are summed again
// in double in tap order. So the bytes are always those of gaussianPixelsAvx.
TW_TARGET_AVX void gaussianPixelsSingleAvx (const double* kernel, const float* kernelSingle, int n,
                                            const float* const* taps, int first, int count, juce::uint8* destination)
{
    const int half = n / 2;
    const __m256 low = _mm256_set1_ps (1.0f / 1024.0f), high = _mm256_set1_ps (1.0f - 1.0f / 1024.0f);
    const __m256 half05 = _mm256_set1_ps (0.5f);
    const bool recheck = recheckingNearSteps();
    int x = first;
    // Eight pixels a step: four independent chains of additions keep the adders busy.
    for (; x + 8 <= count; x += 8)
    {
        const size_t o = (size_t) x * 4;
        const __m256 centre = _mm256_set1_ps (kernelSingle[half]);
        const float* c = taps[half] + o;
        __m256 s0 = _mm256_mul_ps (centre, _mm256_loadu_ps (c));
        __m256 s1 = _mm256_mul_ps (centre, _mm256_loadu_ps (c + 8));
        __m256 s2 = _mm256_mul_ps (centre, _mm256_loadu_ps (c + 16));
        __m256 s3 = _mm256_mul_ps (centre, _mm256_loadu_ps (c + 24));
        for (int j = 0; j < half; ++j)
        {
            const __m256 k = _mm256_set1_ps (kernelSingle[j]);
            const float* a = taps[j] + o;
            const float* b = taps[n - 1 - j] + o;
            s0 = _mm256_add_ps (s0, _mm256_mul_ps (k, _mm256_add_ps (_mm256_loadu_ps (a), _mm256_loadu_ps (b))));
            s1 =
                _mm256_add_ps (s1, _mm256_mul_ps (k, _mm256_add_ps (_mm256_loadu_ps (a + 8), _mm256_loadu_ps (b + 8))));
            s2 = _mm256_add_ps (s2,
                                _mm256_mul_ps (k, _mm256_add_ps (_mm256_loadu_ps (a + 16), _mm256_loadu_ps (b + 16))));
            s3 = _mm256_add_ps (s3,
                                _mm256_mul_ps (k, _mm256_add_ps (_mm256_loadu_ps (a + 24), _mm256_loadu_ps (b + 24))));
        }
        const __m256 t0 = _mm256_add_ps (s0, half05), t1 = _mm256_add_ps (s1, half05);
        const __m256 t2 = _mm256_add_ps (s2, half05), t3 = _mm256_add_ps (s3, half05);
        _mm_storeu_si128 ((__m128i*) (destination + o),
                          _mm_packus_epi16 (truncatedWordsAvx (t0), truncatedWordsAvx (t1)));
        _mm_storeu_si128 ((__m128i*) (destination + o + 16),
                          _mm_packus_epi16 (truncatedWordsAvx (t2), truncatedWordsAvx (t3)));
        const int doubtful = nearWholeAvx (t0, low, high) | (nearWholeAvx (t1, low, high) << 8) |
                             (nearWholeAvx (t2, low, high) << 16) | (nearWholeAvx (t3, low, high) << 24);
        if (doubtful != 0 && recheck)
            for (int p = 0; p < 8; ++p)
                if ((doubtful >> (4 * p)) & 15)
                    exactPixelAvx (kernel, n, taps, o + (size_t) p * 4, destination);
    }
    for (; x + 4 <= count; x += 4)
    {
        const size_t o = (size_t) x * 4;
        const __m256 centre = _mm256_set1_ps (kernelSingle[half]);
        __m256 s0 = _mm256_mul_ps (centre, _mm256_loadu_ps (taps[half] + o));
        __m256 s1 = _mm256_mul_ps (centre, _mm256_loadu_ps (taps[half] + o + 8));
        for (int j = 0; j < half; ++j)
        {
            const __m256 k = _mm256_set1_ps (kernelSingle[j]);
            const float* a = taps[j] + o;
            const float* b = taps[n - 1 - j] + o;
            s0 = _mm256_add_ps (s0, _mm256_mul_ps (k, _mm256_add_ps (_mm256_loadu_ps (a), _mm256_loadu_ps (b))));
            s1 =
                _mm256_add_ps (s1, _mm256_mul_ps (k, _mm256_add_ps (_mm256_loadu_ps (a + 8), _mm256_loadu_ps (b + 8))));
        }
        const __m256 t0 = _mm256_add_ps (s0, half05), t1 = _mm256_add_ps (s1, half05);
        _mm_storeu_si128 ((__m128i*) (destination + o),
                          _mm_packus_epi16 (truncatedWordsAvx (t0), truncatedWordsAvx (t1)));
        const int doubtful = nearWholeAvx (t0, low, high) | (nearWholeAvx (t1, low, high) << 8);
        if (doubtful != 0 && recheck)
            for (int p = 0; p < 4; ++p)
                if ((doubtful >> (4 * p)) & 15)
                    exactPixelAvx (kernel, n, taps, o + (size_t) p * 4, destination);
    }
    for (; x < count; ++x)
        exactPixelAvx (kernel, n, taps, (size_t) x * 4, destination);
}

// Rows already converted to float (byte values, so exact in double): every channel sums
// kernel[j] * pixel over the inside taps in tap order and divides by the sum of those weights, as
// the one-column form does.
TW_TARGET_AVX void gaussianEdgeRowAvx (const double* kernel, int n, const float* const* taps, size_t channels,
                                       juce::uint8* destination)
{
    double weight = 0.0;
    for (int j = 0; j < n; ++j)
        if (taps[j] != nullptr)
            weight += kernel[j];
    const __m256d w = _mm256_set1_pd (weight), half05 = _mm256_set1_pd (0.5);
    for (size_t i = 0; i < channels; i += 4)
    {
        __m256d sum = _mm256_setzero_pd();
        for (int j = 0; j < n; ++j)
            if (taps[j] != nullptr)
                sum = _mm256_add_pd (
                    sum, _mm256_mul_pd (_mm256_set1_pd (kernel[j]), _mm256_cvtps_pd (_mm_loadu_ps (taps[j] + i))));
        __m128i q = _mm256_cvttpd_epi32 (_mm256_add_pd (_mm256_div_pd (sum, w), half05));
        q = _mm_packs_epi32 (q, q);
        q = _mm_packus_epi16 (q, q);
        const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
        std::memcpy (destination + i, &word, 4);
    }
}
} // namespace unsharpkernels
