/*
 * Sharpens byte rows against a blurred copy and slides the running column sums of a box blur,
 * writing rounded averages. A box step adds the entering row to the sums, subtracts the leaving
 * one, stores them and then divides a copy into dest; a null add, sub or dest leaves that part
 * out. The functions in unsharpkernels work in whole blocks of 16 or 32 bytes and return how many
 * bytes they finished, so the tail from that index on is left untouched for the caller.
 */
#include "imagecore/pixels/UnsharpMaskInternal.h"
#include <immintrin.h>

namespace
{
// The floor has to come before the conversion, which truncates toward zero. With o = 10, b = 13
// and amount 0.5 the product is -1.5, the floor gives -2 and the result is 8, where truncation
// alone would give 9. The result is not clamped here; the caller's packs do that.
TW_TARGET_AVX2 inline __m256i sharpenSingleAvx2 (__m256i o, __m256i b, __m256 amount) noexcept
{
    const __m256 x = _mm256_floor_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_sub_epi32 (o, b)), amount));
    return _mm256_add_epi32 (o, _mm256_cvttps_epi32 (x));
}

// Sixteen bytes widened to 16-bit lanes.
TW_TARGET_AVX2 inline __m256i widenedAvx2 (const juce::uint8* p) noexcept
{
    return _mm256_cvtepu8_epi16 (_mm_loadu_si128 ((const __m128i*) p));
}

// BoxDivisor::quotients, eight lanes a register.
TW_TARGET_AVX2 inline __m256i boxQuotients256 (bool useReciprocal, __m256i halfCount, __m256 halfCountAndHalf,
                                               __m256 reciprocal, __m256 divisor, __m256i sums) noexcept
{
    // The extra 0.5 keeps exact multiples off the step, where a rounded reciprocal could fall just
    // short. For count 9 and sum 95, 95 + 4 is 99, exactly 11 nines; 99.5 / 9 is about 11.06 and
    // still truncates to 11.
    if (useReciprocal)
        return _mm256_cvttps_epi32 (
            _mm256_mul_ps (_mm256_add_ps (_mm256_cvtepi32_ps (sums), halfCountAndHalf), reciprocal));
    // A true division gives a whole quotient for an exact multiple, so no extra 0.5 is needed as
    // long as the sum converts to float exactly, that is up to 2^24.
    return _mm256_cvttps_epi32 (_mm256_div_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (sums, halfCount)), divisor));
}
} // namespace

namespace unsharpkernels
{
// o + floor(float(o - b) * amount), clamped, the floor taken directly.
TW_TARGET_AVX2 size_t combineSingleAvx2 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                         float amount)
{
    const __m256 a = _mm256_set1_ps (amount);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m128i ov = _mm_loadu_si128 ((const __m128i*) (o + i));
        const __m128i bv = _mm_loadu_si128 ((const __m128i*) (b + i));
        const __m256i r0 = sharpenSingleAvx2 (_mm256_cvtepu8_epi32 (ov), _mm256_cvtepu8_epi32 (bv), a);
        const __m256i r1 = sharpenSingleAvx2 (_mm256_cvtepu8_epi32 (_mm_srli_si128 (ov, 8)),
                                              _mm256_cvtepu8_epi32 (_mm_srli_si128 (bv, 8)), a);
        // Signed saturation to 16 bits, then unsigned to bytes: the clamp to 0..255. The packs work
        // within 128-bit halves, so the two results are first split into their halves.
        const __m128i w0 = _mm_packs_epi32 (_mm256_castsi256_si128 (r0), _mm256_extracti128_si256 (r0, 1));
        const __m128i w1 = _mm_packs_epi32 (_mm256_castsi256_si128 (r1), _mm256_extracti128_si256 (r1, 1));
        _mm_storeu_si128 ((__m128i*) (out + i), _mm_packus_epi16 (w0, w1));
    }
    return i;
}

// The 16-bit lanes wrap, so a sum may overflow between the add and the subtract and still come out
// right. The finished sum plus divisor.half must fit in 65535, or the quotient is wrong.
TW_TARGET_AVX2 size_t boxWordStepAvx2 (juce::uint16* sums, size_t bytes, const juce::uint8* add, const juce::uint8* sub,
                                       juce::uint8* dest, const WordDivisor& divisor) noexcept
{
    const __m256i half = _mm256_set1_epi16 ((short) divisor.half);
    const __m256i multiplier = _mm256_set1_epi16 ((short) divisor.multiplier);
    const __m128i shift = _mm_cvtsi32_si128 (divisor.shift);
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
    {
        __m256i s0 = _mm256_loadu_si256 ((const __m256i*) (sums + i));
        __m256i s1 = _mm256_loadu_si256 ((const __m256i*) (sums + i + 16));
        if (add != nullptr)
        {
            s0 = _mm256_add_epi16 (s0, widenedAvx2 (add + i));
            s1 = _mm256_add_epi16 (s1, widenedAvx2 (add + i + 16));
        }
        if (sub != nullptr)
        {
            s0 = _mm256_sub_epi16 (s0, widenedAvx2 (sub + i));
            s1 = _mm256_sub_epi16 (s1, widenedAvx2 (sub + i + 16));
        }
        // Stored before the rounding half is added, so that the half never builds up in the
        // running sums.
        _mm256_storeu_si256 ((__m256i*) (sums + i), s0);
        _mm256_storeu_si256 ((__m256i*) (sums + i + 16), s1);
        if (dest != nullptr)
        {
            __m256i q0 = _mm256_add_epi16 (s0, half), q1 = _mm256_add_epi16 (s1, half);
            if (divisor.small && ! divisor.one)
            {
                // One high multiply and a shift. A multiplier of 52429 with shift 2 divides by 5:
                // 99 gives 79 from the multiply, then 19.
                q0 = _mm256_srl_epi16 (_mm256_mulhi_epu16 (q0, multiplier), shift);
                q1 = _mm256_srl_epi16 (_mm256_mulhi_epu16 (q1, multiplier), shift);
            }
            else if (! divisor.one)
            {
                // Here the multiplier stands for 65536 more than its 16 bits hold, so the wanted
                // value is q + t, which can overflow a lane. Halving the difference first gives (q
                // + t) / 2 within 16 bits. With 9363 and shift 2, a division by 7, q = 100 gives t
                // = 14, then 14 + 43 = 57, then 14.
                const __m256i t0 = _mm256_mulhi_epu16 (q0, multiplier), t1 = _mm256_mulhi_epu16 (q1, multiplier);
                q0 = _mm256_srl_epi16 (_mm256_add_epi16 (t0, _mm256_srli_epi16 (_mm256_sub_epi16 (q0, t0), 1)), shift);
                q1 = _mm256_srl_epi16 (_mm256_add_epi16 (t1, _mm256_srli_epi16 (_mm256_sub_epi16 (q1, t1), 1)), shift);
            }
            // The pack works within 128-bit halves; the permute puts the quarters in order.
            _mm256_storeu_si256 ((__m256i*) (dest + i), _mm256_permute4x64_epi64 (_mm256_packus_epi16 (q0, q1), 0xd8));
        }
    }
    return i;
}

// BoxDivisor's arithmetic, lane for lane, so every quotient is the SSE2 form's.
TW_TARGET_AVX2 size_t boxStepAvx2 (const BoxRowStep& step) noexcept
{
    const bool useReciprocal = step.count < BoxDivisor::reciprocalLimit;
    const __m256i halfCount = _mm256_set1_epi32 (step.count / 2);
    const __m256 halfCountAndHalf = _mm256_set1_ps ((float) (step.count / 2) + 0.5f);
    const __m256 reciprocal = _mm256_set1_ps (1.0f / (float) step.count);
    const __m256 divisor = _mm256_set1_ps ((float) step.count);
    size_t i = 0;
    for (; i + 32 <= step.bytes; i += 32)
    {
        __m256i a[4];
        for (int k = 0; k < 4; ++k)
            a[k] = _mm256_loadu_si256 ((const __m256i*) (step.sums + i) + k);
        if (step.add != nullptr)
            for (int k = 0; k < 4; ++k)
                a[k] = _mm256_add_epi32 (
                    a[k], _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) (step.add + i + 8 * k))));
        if (step.sub != nullptr)
            for (int k = 0; k < 4; ++k)
                a[k] = _mm256_sub_epi32 (
                    a[k], _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) (step.sub + i + 8 * k))));
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_si256 ((__m256i*) (step.sums + i) + k, a[k]);
        if (step.dest != nullptr)
        {
            // The packs work within 128-bit halves; each permute puts the quarters back in order.
            const __m256i w01 = _mm256_permute4x64_epi64 (
                _mm256_packs_epi32 (
                    boxQuotients256 (useReciprocal, halfCount, halfCountAndHalf, reciprocal, divisor, a[0]),
                    boxQuotients256 (useReciprocal, halfCount, halfCountAndHalf, reciprocal, divisor, a[1])),
                0xd8);
            // 0xd8 picks quarters 0, 2, 1, 3. The pack leaves the sums in the order 0-3, 8-11,
            // 4-7, 12-15, so exchanging the middle two restores the column order.
            const __m256i w23 = _mm256_permute4x64_epi64 (
                _mm256_packs_epi32 (
                    boxQuotients256 (useReciprocal, halfCount, halfCountAndHalf, reciprocal, divisor, a[2]),
                    boxQuotients256 (useReciprocal, halfCount, halfCountAndHalf, reciprocal, divisor, a[3])),
                0xd8);
            _mm256_storeu_si256 ((__m256i*) (step.dest + i),
                                 _mm256_permute4x64_epi64 (_mm256_packus_epi16 (w01, w23), 0xd8));
        }
    }
    return i;
}
} // namespace unsharpkernels
