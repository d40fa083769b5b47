#include "imagecore/UnsharpMask.h"
#include "imagecore/FxServices.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include <emmintrin.h>
#include <immintrin.h>

namespace
{
// Lowered by the tests to run the forms for older processors: 0 SSE2, 1 AVX and AVX2, 2 AVX-512.
std::atomic<int> instructionLevel { 2 };
// Cleared only by the tests, to show that the single-precision estimates need their recheck.
std::atomic<bool> recheckNearSteps { true };

bool hasAvx() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 1;
}

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 1;
}

bool hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 2;
}

inline juce::uint8 sharpened (int o, int b, double amount) noexcept
{
    const double v = (double) (o - b) * amount + (double) o;
    if (! (v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return (juce::uint8) (int) v;
}

// count bytes widened to floats, sixteen at a time.
void bytesToFloats (const juce::uint8* bytes, float* floats, size_t count) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i v = _mm_loadu_si128 ((const __m128i*) (bytes + i));
        const __m128i lo = _mm_unpacklo_epi8 (v, zero), hi = _mm_unpackhi_epi8 (v, zero);
        _mm_storeu_ps (floats + i, _mm_cvtepi32_ps (_mm_unpacklo_epi16 (lo, zero)));
        _mm_storeu_ps (floats + i + 4, _mm_cvtepi32_ps (_mm_unpackhi_epi16 (lo, zero)));
        _mm_storeu_ps (floats + i + 8, _mm_cvtepi32_ps (_mm_unpacklo_epi16 (hi, zero)));
        _mm_storeu_ps (floats + i + 12, _mm_cvtepi32_ps (_mm_unpackhi_epi16 (hi, zero)));
    }
    for (; i < count; ++i)
        floats[i] = (float) bytes[i];
}

// The sharpened byte is clamp(trunc(x + o)) with x = (o - b) * amount in double. Whenever
// x + o is computed without a rounding that lands on a whole number, that equals
// clamp(o + floor(x)), where floor(x) depends on d = o - b alone (511 values). That is checked
// for every (d, o) pair of the amount in use; then sixteen bytes at a time are done with SIMD:
// in single precision when floor(float(d) * float(amount)) gives the same 511 values, else with
// the double products themselves. If any pair fails, the plain form is used byte by byte, or,
// with AVX, four bytes a register with the very operations of the plain form (which the AVX
// form also uses in place of the two-lane double form).
enum class CombineForm
{
    single,
    twoDoubles,
    plain
};

CombineForm combineFormFor (double amount)
{
    const float amountF = (float) amount;
    bool singleOk = true;
    for (int d = -255; d <= 255; ++d)
    {
        const double x = (double) d * amount;
        const double fl = std::floor (x);
        if (! (std::abs (fl) < 1.0e6))
            return CombineForm::plain;
        singleOk = singleOk && (double) std::floor ((float) d * amountF) == fl;
        for (int o = std::max (0, -d); o <= std::min (255, 255 - d); ++o)
            if (sharpened (o, o - d, amount) != juce::jlimit (0, 255, o + (int) fl))
                return CombineForm::plain;
    }
    return singleOk ? CombineForm::single : CombineForm::twoDoubles;
}

// o + floor(float(o - b) * amount) for four bytes widened to 32-bit lanes.
inline __m128i sharpenSingle (__m128i o, __m128i b, __m128 amount) noexcept
{
    const __m128 x = _mm_mul_ps (_mm_cvtepi32_ps (_mm_sub_epi32 (o, b)), amount);
    __m128i t = _mm_cvttps_epi32 (x);
    // Truncation rounds negative values up; step those back down to the floor.
    t = _mm_add_epi32 (t, _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (t), x)));
    return _mm_add_epi32 (o, t);
}

// The same with the products in double precision, two lanes at a time.
inline __m128i floorTwo (__m128i d, __m128d amount) noexcept
{
    const __m128d x = _mm_mul_pd (_mm_cvtepi32_pd (d), amount);
    __m128i t = _mm_cvttpd_epi32 (x);
    const __m128d back = _mm_cvtepi32_pd (t);
    const __m128i stepDown = _mm_shuffle_epi32 (_mm_castpd_si128 (_mm_cmpgt_pd (back, x)), _MM_SHUFFLE (3, 3, 2, 0));
    return _mm_add_epi32 (t, stepDown);
}

inline __m128i sharpenDouble (__m128i o, __m128i b, __m128d amount) noexcept
{
    const __m128i d = _mm_sub_epi32 (o, b);
    const __m128i lo = floorTwo (d, amount);
    const __m128i hi = floorTwo (_mm_shuffle_epi32 (d, _MM_SHUFFLE (1, 0, 3, 2)), amount);
    return _mm_add_epi32 (o, _mm_unpacklo_epi64 (lo, hi));
}

template <typename Lanes>
size_t combineSimd (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n, Lanes&& lanes)
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m128i ov = _mm_loadu_si128 ((const __m128i*) (o + i));
        const __m128i bv = _mm_loadu_si128 ((const __m128i*) (b + i));
        const __m128i oLo = _mm_unpacklo_epi8 (ov, zero), oHi = _mm_unpackhi_epi8 (ov, zero);
        const __m128i bLo = _mm_unpacklo_epi8 (bv, zero), bHi = _mm_unpackhi_epi8 (bv, zero);
        const __m128i r0 = lanes (_mm_unpacklo_epi16 (oLo, zero), _mm_unpacklo_epi16 (bLo, zero));
        const __m128i r1 = lanes (_mm_unpackhi_epi16 (oLo, zero), _mm_unpackhi_epi16 (bLo, zero));
        const __m128i r2 = lanes (_mm_unpacklo_epi16 (oHi, zero), _mm_unpacklo_epi16 (bHi, zero));
        const __m128i r3 = lanes (_mm_unpackhi_epi16 (oHi, zero), _mm_unpackhi_epi16 (bHi, zero));
        // Signed saturation to 16 bits, then unsigned saturation to bytes: the clamp to 0..255.
        _mm_storeu_si128 ((__m128i*) (out + i), _mm_packus_epi16 (_mm_packs_epi32 (r0, r1), _mm_packs_epi32 (r2, r3)));
    }
    return i;
}

// The plain form sixteen bytes at a time on processors with AVX: the same double product and sum
// per byte, and the same clamp (max against 0 also turns a NaN into 0, as the test v > 0 does).
__attribute__ ((target ("avx"))) inline __m128i sharpenDoublesAvx (__m128i o, __m128i b, __m256d amount) noexcept
{
    const __m256d x = _mm256_mul_pd (_mm256_cvtepi32_pd (_mm_sub_epi32 (o, b)), amount);
    const __m256d v = _mm256_add_pd (x, _mm256_cvtepi32_pd (o));
    return _mm256_cvttpd_epi32 (_mm256_min_pd (_mm256_max_pd (v, _mm256_setzero_pd()), _mm256_set1_pd (255.0)));
}

__attribute__ ((target ("avx"))) size_t combineDoublesAvx (const juce::uint8* o, const juce::uint8* b, juce::uint8* out,
                                                           size_t n, double amount)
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

// The same sixteen bytes a step with AVX-512, eight doubles a register. (GCC 12 warns about the
// "undefined" pass-through operands inside its own AVX-512 intrinsics; the warning is silenced
// for these functions only.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__ ((target ("avx512f"))) inline __m256i sharpenDoublesAvx512 (__m256i o, __m256i d, __m512d amount) noexcept
{
    const __m512d v = _mm512_add_pd (_mm512_mul_pd (_mm512_cvtepi32_pd (d), amount), _mm512_cvtepi32_pd (o));
    return _mm512_cvttpd_epi32 (_mm512_min_pd (_mm512_max_pd (v, _mm512_setzero_pd()), _mm512_set1_pd (255.0)));
}

__attribute__ ((target ("avx512f"))) size_t combineDoublesAvx512 (const juce::uint8* o, const juce::uint8* b,
                                                                  juce::uint8* out, size_t n, double amount)
{
    const __m512d a = _mm512_set1_pd (amount);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i ov = _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (o + i)));
        const __m512i d = _mm512_sub_epi32 (ov, _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (b + i))));
        const __m256i lo = sharpenDoublesAvx512 (_mm512_castsi512_si256 (ov), _mm512_castsi512_si256 (d), a);
        const __m256i hi =
            sharpenDoublesAvx512 (_mm512_extracti64x4_epi64 (ov, 1), _mm512_extracti64x4_epi64 (d, 1), a);
        _mm_storeu_si128 ((__m128i*) (out + i),
                          _mm512_cvtusepi32_epi8 (_mm512_inserti64x4 (_mm512_castsi256_si512 (lo), hi, 1)));
    }
    return i;
}
#pragma GCC diagnostic pop

// The single-precision form sixteen bytes a step with AVX-512 and AVX2: o + floor(float(o - b) *
// amount), clamped, the floor taken directly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__ ((target ("avx512f"))) size_t combineSingleAvx512 (const juce::uint8* o, const juce::uint8* b,
                                                                 juce::uint8* out, size_t n, float amount)
{
    const __m512 a = _mm512_set1_ps (amount);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i ov = _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (o + i)));
        const __m512i d = _mm512_sub_epi32 (ov, _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (b + i))));
        const __m512 x =
            _mm512_roundscale_ps (_mm512_mul_ps (_mm512_cvtepi32_ps (d), a), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512i v = _mm512_max_epi32 (_mm512_add_epi32 (ov, _mm512_cvttps_epi32 (x)), _mm512_setzero_si512());
        _mm_storeu_si128 ((__m128i*) (out + i), _mm512_cvtusepi32_epi8 (v));
    }
    return i;
}
#pragma GCC diagnostic pop

__attribute__ ((target ("avx2"))) inline __m256i sharpenSingleAvx2 (__m256i o, __m256i b, __m256 amount) noexcept
{
    const __m256 x = _mm256_floor_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_sub_epi32 (o, b)), amount));
    return _mm256_add_epi32 (o, _mm256_cvttps_epi32 (x));
}

__attribute__ ((target ("avx2"))) size_t combineSingleAvx2 (const juce::uint8* o, const juce::uint8* b,
                                                            juce::uint8* out, size_t n, float amount)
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

// The sharpening step for one amount, on runs of bytes: out = sharpened (o, b). The form is
// chosen once per image; out may be b.
class Sharpener
{
public:
    explicit Sharpener (double amountToUse)
        : amount (amountToUse)
        , form (combineFormFor (amountToUse))
    {
    }

    void run (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n) const
    {
        size_t i = 0;
        switch (form)
        {
        case CombineForm::single:
        {
            if (hasAvx512())
            {
                i = combineSingleAvx512 (o, b, out, n, (float) amount);
                break;
            }
            if (hasAvx2())
            {
                i = combineSingleAvx2 (o, b, out, n, (float) amount);
                break;
            }
            const __m128 a = _mm_set1_ps ((float) amount);
            i = combineSimd (o, b, out, n, [a] (__m128i ov, __m128i bv) { return sharpenSingle (ov, bv, a); });
            break;
        }
        case CombineForm::twoDoubles:
        {
            if (hasAvx512())
            {
                i = combineDoublesAvx512 (o, b, out, n, amount);
                break;
            }
            if (hasAvx())
            {
                i = combineDoublesAvx (o, b, out, n, amount);
                break;
            }
            const __m128d a = _mm_set1_pd (amount);
            i = combineSimd (o, b, out, n, [a] (__m128i ov, __m128i bv) { return sharpenDouble (ov, bv, a); });
            break;
        }
        case CombineForm::plain:
            if (hasAvx512())
                i = combineDoublesAvx512 (o, b, out, n, amount);
            else if (hasAvx())
                i = combineDoublesAvx (o, b, out, n, amount);
            break;
        }
        for (; i < n; ++i)
            out[i] = sharpened (o[i], b[i], amount);
    }

private:
    double amount;
    CombineForm form;
};

// Replaces the blur held in destination by the sharpened source, byte by byte.
void combine (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const Sharpener& sharpener)
{
    const size_t n = (size_t) source.width * (size_t) source.height * 4;
    auto* b = reinterpret_cast<juce::uint8*> (destination.pixels);
    sharpener.run (reinterpret_cast<const juce::uint8*> (source.pixels), b, b, n);
}

void combine (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double amount)
{
    combine (destination, source, Sharpener (amount));
}

// Four channel sums (two per register) rounded to bytes: (int) (sum + 0.5), saturated to 0..255.
inline void storeRoundedPixel (__m128d lo, __m128d hi, juce::uint8* destination) noexcept
{
    const __m128d half05 = _mm_set1_pd (0.5);
    const __m128i a = _mm_cvttpd_epi32 (_mm_add_pd (lo, half05));
    const __m128i b = _mm_cvttpd_epi32 (_mm_add_pd (hi, half05));
    __m128i q = _mm_unpacklo_epi64 (a, b);
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
    std::memcpy (destination, &word, 4);
}

// Gaussian sums of four channels a register on processors with AVX: every channel is still
// summed from 0.0 in tap order with one product and one addition per tap, so the bytes are
// those of the two-lane form. Pixel x of the result takes tap j from taps[j] + 4 x.

__attribute__ ((target ("avx"))) inline void storeRoundedPixelAvx (__m256d sum, juce::uint8* destination) noexcept
{
    __m128i q = _mm256_cvttpd_epi32 (_mm256_add_pd (sum, _mm256_set1_pd (0.5)));
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
    std::memcpy (destination, &word, 4);
}

__attribute__ ((target ("avx"))) void gaussianPixelsAvx (const double* kernel, int n, const double* const* taps,
                                                         int count, juce::uint8* destination)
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

// The Gaussian sums of the AVX form again, in single precision, eight channels a register and
// with the symmetric taps paired (kernel[j] = kernel[n - 1 - j] exactly). Rounding the kernel to
// float moves a sum (at most 255.5) by at most 256 * 2^-24, so do the rounded products together,
// and so does each of the at most 22 accumulating additions and the addition of 0.5: for kernels
// up to 45 taps the float value of sum + 0.5 is within 25 * 2^-16 < 2^-10 of the double one
// (whose own error is some 2^-40). Where its fraction lies farther than 2^-10
// from a whole number both truncate alike; the rare pixels with a channel closer are summed again
// in double in tap order. So the bytes are always those of gaussianPixelsAvx.
constexpr int longestSingleKernel = 45;

// One pixel of gaussianPixelsSingleAvx summed in double in tap order, as gaussianPixelsAvx does.
__attribute__ ((target ("avx"))) inline void exactPixelAvx (const double* kernel, int n, const float* const* taps,
                                                            size_t o, juce::uint8* destination) noexcept
{
    __m256d sum = _mm256_setzero_pd();
    for (int j = 0; j < n; ++j)
        sum = _mm256_add_pd (sum,
                             _mm256_mul_pd (_mm256_set1_pd (kernel[j]), _mm256_cvtps_pd (_mm_loadu_ps (taps[j] + o))));
    storeRoundedPixelAvx (sum, destination + o);
}

// The lanes of t whose fraction lies below low or above high, as a bit mask.
__attribute__ ((target ("avx"))) inline int nearWholeAvx (__m256 t, __m256 low, __m256 high) noexcept
{
    const __m256 fraction = _mm256_sub_ps (t, _mm256_floor_ps (t));
    return _mm256_movemask_ps (
        _mm256_or_ps (_mm256_cmp_ps (fraction, low, _CMP_LT_OQ), _mm256_cmp_ps (fraction, high, _CMP_GT_OQ)));
}

// The eight lanes truncated and saturated to 16 bits.
__attribute__ ((target ("avx"))) inline __m128i truncatedWordsAvx (__m256 t) noexcept
{
    const __m256i q = _mm256_cvttps_epi32 (t);
    return _mm_packs_epi32 (_mm256_castsi256_si128 (q), _mm256_extractf128_si256 (q, 1));
}

__attribute__ ((target ("avx"))) void gaussianPixelsSingleAvx (const double* kernel, const float* kernelSingle, int n,
                                                               const float* const* taps, int first, int count,
                                                               juce::uint8* destination)
{
    const int half = n / 2;
    const __m256 low = _mm256_set1_ps (1.0f / 1024.0f), high = _mm256_set1_ps (1.0f - 1.0f / 1024.0f);
    const __m256 half05 = _mm256_set1_ps (0.5f);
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
        if (doubtful != 0 && recheckNearSteps.load (std::memory_order_relaxed))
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
        if (doubtful != 0 && recheckNearSteps.load (std::memory_order_relaxed))
            for (int p = 0; p < 4; ++p)
                if ((doubtful >> (4 * p)) & 15)
                    exactPixelAvx (kernel, n, taps, o + (size_t) p * 4, destination);
    }
    for (; x < count; ++x)
        exactPixelAvx (kernel, n, taps, (size_t) x * 4, destination);
}

// The same sixteen pixels a step with AVX-512 (four pixels a register, same pairing, same check);
// returns how many pixels it did, a multiple of sixteen. The products are fused into the sums:
// one rounding instead of two per tap only tightens the bound above, and these sums are only
// estimates; the bytes that depend on the rounding come from the double sums.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__ ((target ("avx512f"))) inline __mmask16 nearWholeAvx512 (__m512 t, __m512 low, __m512 high) noexcept
{
    const __m512 fraction = _mm512_sub_ps (t, _mm512_roundscale_ps (t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    return (__mmask16) (_mm512_cmp_ps_mask (fraction, low, _CMP_LT_OQ) |
                        _mm512_cmp_ps_mask (fraction, high, _CMP_GT_OQ));
}

__attribute__ ((target ("avx512f"))) int gaussianPixelsSingleAvx512 (const double* kernel, const float* kernelSingle,
                                                                     int n, const float* const* taps, int count,
                                                                     juce::uint8* destination)
{
    const int half = n / 2;
    const __m512 low = _mm512_set1_ps (1.0f / 1024.0f), high = _mm512_set1_ps (1.0f - 1.0f / 1024.0f);
    const __m512 half05 = _mm512_set1_ps (0.5f);
    int x = 0;
    for (; x + 16 <= count; x += 16)
    {
        const size_t o = (size_t) x * 4;
        const __m512 centre = _mm512_set1_ps (kernelSingle[half]);
        const float* c = taps[half] + o;
        __m512 s0 = _mm512_mul_ps (centre, _mm512_loadu_ps (c));
        __m512 s1 = _mm512_mul_ps (centre, _mm512_loadu_ps (c + 16));
        __m512 s2 = _mm512_mul_ps (centre, _mm512_loadu_ps (c + 32));
        __m512 s3 = _mm512_mul_ps (centre, _mm512_loadu_ps (c + 48));
        for (int j = 0; j < half; ++j)
        {
            const __m512 k = _mm512_set1_ps (kernelSingle[j]);
            const float* a = taps[j] + o;
            const float* b = taps[n - 1 - j] + o;
            s0 = _mm512_fmadd_ps (k, _mm512_add_ps (_mm512_loadu_ps (a), _mm512_loadu_ps (b)), s0);
            s1 = _mm512_fmadd_ps (k, _mm512_add_ps (_mm512_loadu_ps (a + 16), _mm512_loadu_ps (b + 16)), s1);
            s2 = _mm512_fmadd_ps (k, _mm512_add_ps (_mm512_loadu_ps (a + 32), _mm512_loadu_ps (b + 32)), s2);
            s3 = _mm512_fmadd_ps (k, _mm512_add_ps (_mm512_loadu_ps (a + 48), _mm512_loadu_ps (b + 48)), s3);
        }
        const __m512 t[4] = { _mm512_add_ps (s0, half05), _mm512_add_ps (s1, half05), _mm512_add_ps (s2, half05),
                              _mm512_add_ps (s3, half05) };
        _mm_storeu_si128 ((__m128i*) (destination + o), _mm512_cvtusepi32_epi8 (_mm512_cvttps_epi32 (t[0])));
        _mm_storeu_si128 ((__m128i*) (destination + o + 16), _mm512_cvtusepi32_epi8 (_mm512_cvttps_epi32 (t[1])));
        _mm_storeu_si128 ((__m128i*) (destination + o + 32), _mm512_cvtusepi32_epi8 (_mm512_cvttps_epi32 (t[2])));
        _mm_storeu_si128 ((__m128i*) (destination + o + 48), _mm512_cvtusepi32_epi8 (_mm512_cvttps_epi32 (t[3])));
        const unsigned doubtful[4] = { nearWholeAvx512 (t[0], low, high), nearWholeAvx512 (t[1], low, high),
                                       nearWholeAvx512 (t[2], low, high), nearWholeAvx512 (t[3], low, high) };
        if ((doubtful[0] | doubtful[1] | doubtful[2] | doubtful[3]) != 0 &&
            recheckNearSteps.load (std::memory_order_relaxed))
            for (int r = 0; r < 4; ++r)
                for (int p = 0; p < 4; ++p)
                    if ((doubtful[r] >> (4 * p)) & 15)
                        exactPixelAvx (kernel, n, taps, o + 16 * (size_t) r + 4 * (size_t) p, destination);
    }
    return x;
}
#pragma GCC diagnostic pop

// The single-precision Gaussian sums with the widest registers the processor has (AVX at least).
void gaussianPixelsSingle (const double* kernel, const float* kernelSingle, int n, const float* const* taps, int count,
                           juce::uint8* destination)
{
    const int done = hasAvx512() ? gaussianPixelsSingleAvx512 (kernel, kernelSingle, n, taps, count, destination) : 0;
    gaussianPixelsSingleAvx (kernel, kernelSingle, n, taps, done, count, destination);
}

// The vertical Gaussian pass over whole rows: every pixel of an inner row (all taps inside the
// picture) sums the products in tap order, exactly as a column pass does; the rows within half
// of the top or bottom renormalise over the taps inside. Rows are converted to doubles once and
// kept in a ring of n rows. in and out have the same size, at least n rows, and differ.
// Each finished row of the strip is sharpened against the same columns of original at once.
void convolveColumnsFour (const double* kernel, int n, const SxImageRgbaBytes& in, SxImageRgbaBytes& out,
                          int firstColumn, int columns, const SxImageRgbaBytes& original, const Sharpener& sharpener);

// The vertical pass in place, followed by the sharpening, a strip of columns at a time: the strip
// is copied out first, and the ring of converted rows stays in the cache on wide images.
void convolveColumnsFour (const double* kernel, int n, SxImageRgbaBytes& image, const SxImageRgbaBytes& original,
                          const Sharpener& sharpener)
{
    constexpr int strip = 128;
    SxImageRgbaBytes copy (std::min (strip, image.width), image.height);
    for (int x0 = 0; x0 < image.width; x0 += strip)
    {
        const int columns = std::min (strip, image.width - x0);
        for (int y = 0; y < image.height; ++y)
            std::memcpy (copy.getLinePointer (y), image.getLinePointer (y) + x0,
                         (size_t) columns * sizeof (juce::uint32));
        convolveColumnsFour (kernel, n, copy, image, x0, columns, original, sharpener);
    }
}

// Columns 0 .. columns - 1 of in blurred into columns firstColumn .. of out.
void convolveColumnsFour (const double* kernel, int n, const SxImageRgbaBytes& in, SxImageRgbaBytes& out,
                          int firstColumn, int columns, const SxImageRgbaBytes& original, const Sharpener& sharpener)
{
    const int w = columns, h = in.height, half = n / 2;
    const size_t rowDoubles = (size_t) w * 4;
    const size_t firstByte = (size_t) firstColumn * 4;
    auto edgeRow = [&] (int y)
    {
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y)) + firstByte;
        for (size_t i = 0; i < rowDoubles; ++i)
        {
            double sum = 0.0, weight = 0.0;
            for (int j = 0; j < n; ++j)
            {
                const int p = y - half + j;
                if (p >= 0 && p < h)
                {
                    sum += kernel[j] * (double) reinterpret_cast<const juce::uint8*> (in.getLinePointer (p))[i];
                    weight += kernel[j];
                }
            }
            dest[i] = (juce::uint8) (int) (sum / weight + 0.5);
        }
    };
    auto sharpenRow = [&] (int y)
    {
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y)) + firstByte;
        sharpener.run (reinterpret_cast<const juce::uint8*> (original.getLinePointer (y)) + firstByte, dest, dest,
                       rowDoubles);
    };

    std::vector<double> ring ((size_t) n * rowDoubles);
    auto rowOf = [&] (int y) { return ring.data() + (size_t) (y % n) * rowDoubles; };
    auto convert = [&] (int y)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (in.getLinePointer (y));
        double* d = rowOf (y);
        for (size_t i = 0; i < rowDoubles; ++i)
            d[i] = (double) bytes[i];
    };
    for (int y = 0; y < half; ++y)
    {
        edgeRow (y);
        sharpenRow (y);
    }
    for (int y = 0; y < n - 1; ++y)
        convert (y);
    std::vector<const double*> taps ((size_t) n);
    const bool avx = hasAvx();
    for (int y = half; y < h - half; ++y)
    {
        convert (y + half);
        for (int j = 0; j < n; ++j)
            taps[(size_t) j] = rowOf (y - half + j);
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y)) + firstByte;
        if (avx)
        {
            gaussianPixelsAvx (kernel, n, taps.data(), w, dest);
            sharpenRow (y);
            continue;
        }
        int x = 0;
        for (; x + 1 < w; x += 2)
        {
            __m128d lo0 = _mm_setzero_pd(), hi0 = _mm_setzero_pd(), lo1 = _mm_setzero_pd(), hi1 = _mm_setzero_pd();
            const size_t o = (size_t) x * 4;
            for (int j = 0; j < n; ++j)
            {
                const __m128d k = _mm_set1_pd (kernel[j]);
                const double* q = taps[(size_t) j] + o;
                lo0 = _mm_add_pd (lo0, _mm_mul_pd (k, _mm_loadu_pd (q)));
                hi0 = _mm_add_pd (hi0, _mm_mul_pd (k, _mm_loadu_pd (q + 2)));
                lo1 = _mm_add_pd (lo1, _mm_mul_pd (k, _mm_loadu_pd (q + 4)));
                hi1 = _mm_add_pd (hi1, _mm_mul_pd (k, _mm_loadu_pd (q + 6)));
            }
            storeRoundedPixel (lo0, hi0, dest + o);
            storeRoundedPixel (lo1, hi1, dest + o + 4);
        }
        for (; x < w; ++x)
        {
            __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
            const size_t o = (size_t) x * 4;
            for (int j = 0; j < n; ++j)
            {
                const __m128d k = _mm_set1_pd (kernel[j]);
                lo = _mm_add_pd (lo, _mm_mul_pd (k, _mm_loadu_pd (taps[(size_t) j] + o)));
                hi = _mm_add_pd (hi, _mm_mul_pd (k, _mm_loadu_pd (taps[(size_t) j] + o + 2)));
            }
            storeRoundedPixel (lo, hi, dest + o);
        }
        sharpenRow (y);
    }
    for (int y = std::max (half, h - half); y < h; ++y)
    {
        edgeRow (y);
        sharpenRow (y);
    }
}

// The Gaussian rows of a picture whose taps reach past the top or bottom, renormalised over the
// taps inside, from rows already converted to float (byte values, so exact in double). Every
// channel sums kernel[j] * pixel over the inside taps in tap order and divides by the sum of
// those weights, as the one-column form does.
__attribute__ ((target ("avx"))) void gaussianEdgeRowAvx (const double* kernel, int n, const float* const* taps,
                                                          size_t channels, juce::uint8* destination)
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

// The whole Gaussian blur and the sharpening on processors with AVX, for pictures at least as
// tall as the kernel: each row is blurred across and kept, as floats, in a ring of n rows; each
// row of the result is then summed down the ring and sharpened at once. The horizontal result
// never goes through the destination, and every pass runs along whole rows.
void gaussianSharpenAvx (const double* kernel, int n, const SxImageRgbaBytes& source, SxImageRgbaBytes& destination,
                         const Sharpener& sharpener)
{
    const int w = source.width, h = source.height, half = n / 2;
    const size_t channels = (size_t) w * 4;
    std::vector<float> ring ((size_t) n * channels);
    std::vector<juce::uint8> across (channels);
    float kernelSingle[longestSingleKernel] = {};
    for (int j = 0; j < n; ++j)
        kernelSingle[j] = (float) kernel[j];
    auto rowOf = [&] (int y) { return ring.data() + (size_t) (y % n) * channels; };
    auto produce = [&] (int y)
    {
        UnsharpMask::convolveLine (kernel, n, reinterpret_cast<const juce::uint8*> (source.getLinePointer (y)),
                                   across.data(), w, 4);
        bytesToFloats (across.data(), rowOf (y), channels);
    };
    auto bytesOf = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)); };
    std::vector<const float*> taps ((size_t) n);
    auto edgeRow = [&] (int y)
    {
        for (int j = 0; j < n; ++j)
        {
            const int p = y - half + j;
            taps[(size_t) j] = p >= 0 && p < h ? rowOf (p) : nullptr;
        }
        gaussianEdgeRowAvx (kernel, n, taps.data(), channels, bytesOf (destination, y));
        sharpener.run (bytesOf (source, y), bytesOf (destination, y), bytesOf (destination, y), channels);
    };

    for (int y = 0; y < n - 1; ++y)
        produce (y);
    for (int y = 0; y < half; ++y)
        edgeRow (y);
    for (int y = half; y < h - half; ++y)
    {
        produce (y + half);
        for (int j = 0; j < n; ++j)
            taps[(size_t) j] = rowOf (y - half + j);
        gaussianPixelsSingle (kernel, kernelSingle, n, taps.data(), w, bytesOf (destination, y));
        sharpener.run (bytesOf (source, y), bytesOf (destination, y), bytesOf (destination, y), channels);
    }
    for (int y = h - half; y < h; ++y)
        edgeRow (y);
}

// Three box passes that approximate a Gaussian of the given box width.
void tripleBoxLine (int d, juce::uint8* a, juce::uint8* b, int length, int bpp)
{
    if (d % 2 == 1)
    {
        UnsharpMask::boxBlurLine (d, 0, a, b, length, bpp);
        UnsharpMask::boxBlurLine (d, 0, b, a, length, bpp);
        UnsharpMask::boxBlurLine (d, 0, a, b, length, bpp);
    }
    else
    {
        UnsharpMask::boxBlurLine (d, -1, a, b, length, bpp);
        UnsharpMask::boxBlurLine (d, 1, b, a, length, bpp);
        UnsharpMask::boxBlurLine (d + 1, 0, a, b, length, bpp);
    }
}
} // namespace

int UnsharpMask::makeGaussianKernel (double radius, double** kernel)
{
    const double s = std::abs (radius) + 1.0;
    const double reach = 2.0 * s;
    int n = (int) (std::ceil (reach - 0.5) * 2.0 + 1.0);
    if (n < 1)
        n = 1;
    const int half = n / 2;
    double* k = new double[(size_t) n];
    const double denominator = -2.0 * s * s;
    for (int i = half + 1; i < n; ++i)
    {
        const double base = (double) (i - half) - 0.5;
        double sum = 0.0;
        for (int j = 1; j <= 50; ++j)
        {
            const double x = (double) j * 0.02 + base;
            if (x <= reach)
                sum += std::exp (x * x / denominator);
        }
        k[i] = sum / 50.0;
    }
    for (int i = 0; i < half; ++i)
        k[i] = k[n - 1 - i];
    double centre = 0.0;
    for (int j = 0; j <= 50; ++j)
    {
        const double x = (double) j * 0.02 - 0.5;
        centre += std::exp (x * x / denominator);
    }
    k[half] = centre / 51.0;
    double total = 0.0;
    for (int i = 0; i < n; ++i)
        total += k[i];
    for (int i = 0; i < n; ++i)
        k[i] /= total;
    *kernel = k;
    return n;
}

void UnsharpMask::convolveLine (const double* kernel, int n, const juce::uint8* source, juce::uint8* destination,
                                int length, int bpp)
{
    const int half = n / 2;
    auto partial = [&] (int k, int c)
    {
        double sum = 0.0, weight = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const int p = k - half + j;
            if (p >= 0 && p < length)
            {
                sum += kernel[j] * (double) source[(size_t) p * (size_t) bpp + (size_t) c];
                weight += kernel[j];
            }
        }
        return (juce::uint8) (int) (sum / weight + 0.5);
    };

    if (length < n)
    {
        for (int k = 0; k < length; ++k)
            for (int c = 0; c < bpp; ++c)
                destination[(size_t) k * (size_t) bpp + (size_t) c] = partial (k, c);
        return;
    }
    if (bpp == 4 && hasAvx() && n <= longestSingleKernel)
    {
        // Interior pixels: single-precision sums, checked against the double ones where it matters.
        const size_t count = (size_t) length * 4;
        std::unique_ptr<float[]> line (new float[count]);
        bytesToFloats (source, line.get(), count);
        float kernelSingle[longestSingleKernel] = {};
        std::vector<const float*> taps ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            kernelSingle[j] = (float) kernel[j];
            taps[(size_t) j] = line.get() + (size_t) j * 4;
        }
        gaussianPixelsSingle (kernel, kernelSingle, n, taps.data(), length - 2 * half, destination + (size_t) half * 4);
    }
    else if (bpp == 4)
    {
        // Interior pixels: all taps, summed in tap order in two double lanes per register, the
        // same products and additions as one byte at a time.
        // Every element is written before it is read, so the buffer is not cleared first.
        const size_t count = (size_t) length * 4;
        std::unique_ptr<double[]> line (new double[count]);
        for (size_t i = 0; i < count; ++i)
            line[i] = (double) source[i];
        int k = half;
        if (hasAvx())
        {
            std::vector<const double*> taps ((size_t) n);
            for (int j = 0; j < n; ++j)
                taps[(size_t) j] = line.get() + (size_t) j * 4;
            gaussianPixelsAvx (kernel, n, taps.data(), length - 2 * half, destination + (size_t) half * 4);
            k = length - half;
        }
        // Two pixels per step: four independent chains of additions keep the adder busy.
        for (; k + 1 < length - half; k += 2)
        {
            __m128d lo0 = _mm_setzero_pd(), hi0 = _mm_setzero_pd(), lo1 = _mm_setzero_pd(), hi1 = _mm_setzero_pd();
            const double* p = line.get() + (size_t) (k - half) * 4;
            for (int j = 0; j < n; ++j)
            {
                const __m128d w = _mm_set1_pd (kernel[j]);
                const double* q = p + (size_t) j * 4;
                lo0 = _mm_add_pd (lo0, _mm_mul_pd (w, _mm_loadu_pd (q)));
                hi0 = _mm_add_pd (hi0, _mm_mul_pd (w, _mm_loadu_pd (q + 2)));
                lo1 = _mm_add_pd (lo1, _mm_mul_pd (w, _mm_loadu_pd (q + 4)));
                hi1 = _mm_add_pd (hi1, _mm_mul_pd (w, _mm_loadu_pd (q + 6)));
            }
            storeRoundedPixel (lo0, hi0, destination + (size_t) k * 4);
            storeRoundedPixel (lo1, hi1, destination + (size_t) (k + 1) * 4);
        }
        for (; k < length - half; ++k)
        {
            __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
            const double* p = line.get() + (size_t) (k - half) * 4;
            for (int j = 0; j < n; ++j)
            {
                const __m128d w = _mm_set1_pd (kernel[j]);
                lo = _mm_add_pd (lo, _mm_mul_pd (w, _mm_loadu_pd (p + (size_t) j * 4)));
                hi = _mm_add_pd (hi, _mm_mul_pd (w, _mm_loadu_pd (p + (size_t) j * 4 + 2)));
            }
            storeRoundedPixel (lo, hi, destination + (size_t) k * 4);
        }
    }
    if (bpp == 4)
    {
        // The ends, four channels at a time: sums and weights over the inside taps in tap order.
        auto endPixel = [&] (int k)
        {
            const int first = std::max (0, half - k), end = std::min (n, length - k + half);
            double weight = 0.0;
            __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
            for (int j = first; j < end; ++j)
            {
                weight += kernel[j];
                const juce::uint8* q = source + (size_t) (k - half + j) * 4;
                const __m128d w = _mm_set1_pd (kernel[j]);
                lo = _mm_add_pd (lo, _mm_mul_pd (w, _mm_set_pd ((double) q[1], (double) q[0])));
                hi = _mm_add_pd (hi, _mm_mul_pd (w, _mm_set_pd ((double) q[3], (double) q[2])));
            }
            const __m128d total = _mm_set1_pd (weight);
            storeRoundedPixel (_mm_div_pd (lo, total), _mm_div_pd (hi, total), destination + (size_t) k * 4);
        };
        for (int k = 0; k < half; ++k)
            endPixel (k);
        for (int k = length - half; k < length; ++k)
            endPixel (k);
        return;
    }
    for (int k = 0; k < length; ++k)
    {
        const bool inside = k >= half && k < length - half;
        for (int c = 0; c < bpp; ++c)
        {
            juce::uint8& out = destination[(size_t) k * (size_t) bpp + (size_t) c];
            if (! inside)
            {
                out = partial (k, c);
                continue;
            }
            double sum = 0.0;
            const juce::uint8* p = source + (size_t) (k - half) * (size_t) bpp + (size_t) c;
            for (int j = 0; j < n; ++j)
                sum += kernel[j] * (double) p[(size_t) j * (size_t) bpp];
            out = (juce::uint8) (int) (sum + 0.5);
        }
    }
}

namespace
{
inline __m128i loadPixelLanes (const juce::uint8* p) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_cvtsi32_si128 ((int) ((juce::uint32) p[0] | ((juce::uint32) p[1] << 8) |
                                          ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24)));
    v = _mm_unpacklo_epi8 (v, zero);
    return _mm_unpacklo_epi16 (v, zero);
}

// The four-byte box pass with the four sums in one register. (acc + coverage / 2) / coverage
// is taken as a float division: the numerator stays below 2^24 and the quotient below 256, so
// the truncated float quotient is the integer quotient.
void boxBlurLineFour (int output, int W, const juce::uint8* source, juce::uint8* destination, int length)
{
    int lead = 0, trail = -W;
    __m128i acc = _mm_setzero_si128();
    while (output < length)
    {
        const int coverage = std::min (lead, length - 1) - std::max (trail, -1);
        if (lead < length)
            acc = _mm_add_epi32 (acc, loadPixelLanes (source + (size_t) lead * 4));
        if (trail >= 0)
            acc = _mm_sub_epi32 (acc, loadPixelLanes (source + (size_t) trail * 4));
        if (output >= 0)
        {
            const __m128 num = _mm_cvtepi32_ps (_mm_add_epi32 (acc, _mm_set1_epi32 (coverage / 2)));
            __m128i q = _mm_cvttps_epi32 (_mm_div_ps (num, _mm_set1_ps ((float) coverage)));
            q = _mm_packs_epi32 (q, q);
            q = _mm_packus_epi16 (q, q);
            const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
            std::memcpy (destination + (size_t) output * 4, &word, 4);
        }
        ++lead;
        ++output;
        ++trail;
    }
}
} // namespace

namespace
{
// (sum + count / 2) / count for four sums in integer division, with count >= 1 and
// 0 <= sum <= 255 * count. Below count 16384 it is a product with the single-precision
// reciprocal: n + 0.5, with n = sum + count / 2 < 2^22, is exact in float, and the two roundings
// (of 1 / count and of the product) move (n + 0.5) / count < 256 by less than 256 * 2^-23 =
// 2^-15, while its distance to the nearest whole number is at least 0.5 / count > 2^-15; so the
// truncated product is the integer quotient. Larger counts keep the float division, which is
// exact there for the same reason as in boxBlurLineFour.
struct BoxDivisor
{
    static constexpr int reciprocalLimit = 16384;

    explicit BoxDivisor (int count) noexcept
        : halfCount (_mm_set1_epi32 (count / 2))
        , halfCountAndHalf (_mm_set1_ps ((float) (count / 2) + 0.5f))
        , reciprocal (_mm_set1_ps (1.0f / (float) count))
        , divisor (_mm_set1_ps ((float) count))
        , useReciprocal (count < reciprocalLimit)
    {
    }

    __m128i quotients (__m128i sums) const noexcept
    {
        if (useReciprocal)
            return _mm_cvttps_epi32 (_mm_mul_ps (_mm_add_ps (_mm_cvtepi32_ps (sums), halfCountAndHalf), reciprocal));
        return _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (_mm_add_epi32 (sums, halfCount)), divisor));
    }

    __m128i halfCount;
    __m128 halfCountAndHalf, reciprocal, divisor;
    bool useReciprocal;
};

// One running box pass down every column at once (whole rows, four pixels a step), with the sums
// of boxBlurLineFour and the same integer quotients, so each column gets exactly that line's bytes.
// W odd, or even with evenOffset -1 / +1; in and out have the same size and differ.
void boxColumnsFour (int W, int evenOffset, const SxImageRgbaBytes& in, SxImageRgbaBytes& out)
{
    const int w = in.width, h = in.height;
    int output = (W % 2 == 1) ? -((W - 1) / 2) : (evenOffset == 1 ? 1 - W / 2 : -(W / 2));
    int lead = 0, trail = -W;
    const size_t bytes = (size_t) w * 4;
    const size_t wide = bytes / 16 * 16;
    std::vector<juce::int32> sums ((size_t) w * 4, 0);
    const __m128i zero = _mm_setzero_si128();
    auto rowBytes = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<const juce::uint8*> (im.getLinePointer (y)); };
    while (output < h)
    {
        const int coverage = std::min (lead, h - 1) - std::max (trail, -1);
        const juce::uint8* add = lead < h ? rowBytes (in, lead) : nullptr;
        const juce::uint8* sub = trail >= 0 ? rowBytes (in, trail) : nullptr;
        auto* dest = output >= 0 ? reinterpret_cast<juce::uint8*> (out.getLinePointer (output)) : nullptr;
        const BoxDivisor divisor (coverage);
        auto quotient = [&] (__m128i a) { return divisor.quotients (a); };
        size_t i = 0;
        for (; i < wide; i += 16)
        {
            __m128i a[4];
            for (int k = 0; k < 4; ++k)
                a[k] = _mm_loadu_si128 ((const __m128i*) (sums.data() + i) + k);
            if (add != nullptr)
            {
                const __m128i v = _mm_loadu_si128 ((const __m128i*) (add + i));
                const __m128i lo = _mm_unpacklo_epi8 (v, zero), hi = _mm_unpackhi_epi8 (v, zero);
                a[0] = _mm_add_epi32 (a[0], _mm_unpacklo_epi16 (lo, zero));
                a[1] = _mm_add_epi32 (a[1], _mm_unpackhi_epi16 (lo, zero));
                a[2] = _mm_add_epi32 (a[2], _mm_unpacklo_epi16 (hi, zero));
                a[3] = _mm_add_epi32 (a[3], _mm_unpackhi_epi16 (hi, zero));
            }
            if (sub != nullptr)
            {
                const __m128i v = _mm_loadu_si128 ((const __m128i*) (sub + i));
                const __m128i lo = _mm_unpacklo_epi8 (v, zero), hi = _mm_unpackhi_epi8 (v, zero);
                a[0] = _mm_sub_epi32 (a[0], _mm_unpacklo_epi16 (lo, zero));
                a[1] = _mm_sub_epi32 (a[1], _mm_unpackhi_epi16 (lo, zero));
                a[2] = _mm_sub_epi32 (a[2], _mm_unpacklo_epi16 (hi, zero));
                a[3] = _mm_sub_epi32 (a[3], _mm_unpackhi_epi16 (hi, zero));
            }
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128 ((__m128i*) (sums.data() + i) + k, a[k]);
            if (dest != nullptr)
            {
                const __m128i q01 = _mm_packs_epi32 (quotient (a[0]), quotient (a[1]));
                const __m128i q23 = _mm_packs_epi32 (quotient (a[2]), quotient (a[3]));
                _mm_storeu_si128 ((__m128i*) (dest + i), _mm_packus_epi16 (q01, q23));
            }
        }
        for (; i < bytes; i += 4)
        {
            __m128i a = _mm_loadu_si128 ((const __m128i*) (sums.data() + i));
            if (add != nullptr)
                a = _mm_add_epi32 (a, loadPixelLanes (add + i));
            if (sub != nullptr)
                a = _mm_sub_epi32 (a, loadPixelLanes (sub + i));
            _mm_storeu_si128 ((__m128i*) (sums.data() + i), a);
            if (dest != nullptr)
            {
                __m128i q = quotient (a);
                q = _mm_packs_epi32 (q, q);
                q = _mm_packus_epi16 (q, q);
                const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
                std::memcpy (dest + i, &word, 4);
            }
        }
        ++lead;
        ++output;
        ++trail;
    }
}

// Box passes up to this width keep their sums in 16 bits (at most 255 * 256) and divide by a
// multiply-high, n = sum + count / 2 < 2^16 by count, with L = ceil(log2 count):
// - count <= 128 (n < 2^15): m = ceil(2^(15 + L) / count) < 2^16 leaves e = m * count - 2^(15 + L)
//   below count <= 2^L, so n * e < 2^(15 + L) and ((n * m) >> 16) >> (L - 1) is floor(n / count);
// - larger counts: m = floor(2^16 * (2^L - count) / count) + 1 < 2^16, t = (n * m) >> 16 and
//   (t + ((n - t) >> 1)) >> (L - 1) is floor(n / count) (the round-up method for unsigned division
//   by a constant; every step stays within 16 bits).
// Count 1 divides by nothing.
constexpr int widestWordBox = 256;

struct WordDivisor
{
    explicit WordDivisor (int count) noexcept
    {
        int bits = 0;
        while ((1 << bits) < count)
            ++bits;
        small = count <= 128;
        multiplier = small ? (int) (((1 << (15 + bits)) + count - 1) / count)
                           : (int) ((65536LL * ((1LL << bits) - count)) / count + 1);
        shift = std::max (0, bits - 1);
        half = count / 2;
        one = count == 1;
    }

    // Eight sums at once.
    __m128i quotients (__m128i sums) const noexcept
    {
        const __m128i n = _mm_add_epi16 (sums, _mm_set1_epi16 ((short) half));
        if (one)
            return n;
        const __m128i t = _mm_mulhi_epu16 (n, _mm_set1_epi16 ((short) multiplier));
        if (small)
            return _mm_srl_epi16 (t, _mm_cvtsi32_si128 (shift));
        return _mm_srl_epi16 (_mm_add_epi16 (t, _mm_srli_epi16 (_mm_sub_epi16 (n, t), 1)), _mm_cvtsi32_si128 (shift));
    }

    int multiplier, shift, half;
    bool one, small;
};

// Sixteen bytes widened to 16-bit lanes.
__attribute__ ((target ("avx2"))) inline __m256i widenedAvx2 (const juce::uint8* p) noexcept
{
    return _mm256_cvtepu8_epi16 (_mm_loadu_si128 ((const __m128i*) p));
}

// One running box pass down the rows of a picture of height h and rowBytes bytes a row, one step
// at a time, for box widths up to widestWordBox, eight 16-bit sums a register. Step by step it
// does what boxBlurLine does along every column at once: add the lead row, subtract the trail row,
// and write the output row.
class BoxWordPass
{
public:
    BoxWordPass (int boxWidth, int evenOffset, int height, size_t rowBytes)
        : W (boxWidth)
        , h (height)
        , bytes (rowBytes)
        , sums (rowBytes, 0)
    {
        output = (W % 2 == 1) ? -((W - 1) / 2) : (evenOffset == 1 ? 1 - W / 2 : -(W / 2));
        trail = -W;
    }

    bool finished() const noexcept { return output >= h; }

    // add is row lead when lead < h, sub is row trail when trail >= 0, dest row output when
    // output >= 0 (else null).
    void step (const juce::uint8* add, const juce::uint8* sub, juce::uint8* dest) noexcept
    {
        const __m128i zero = _mm_setzero_si128();
        const int coverage = std::min (lead, h - 1) - std::max (trail, -1);
        const WordDivisor divisor (coverage);
        const size_t wide = bytes / 16 * 16;
        size_t i = avx2 ? stepAvx2 (add, sub, dest, divisor) : 0;
        for (; i < wide; i += 16)
        {
            __m128i s0 = _mm_loadu_si128 ((const __m128i*) (sums.data() + i));
            __m128i s1 = _mm_loadu_si128 ((const __m128i*) (sums.data() + i + 8));
            if (add != nullptr)
            {
                const __m128i v = _mm_loadu_si128 ((const __m128i*) (add + i));
                s0 = _mm_add_epi16 (s0, _mm_unpacklo_epi8 (v, zero));
                s1 = _mm_add_epi16 (s1, _mm_unpackhi_epi8 (v, zero));
            }
            if (sub != nullptr)
            {
                const __m128i v = _mm_loadu_si128 ((const __m128i*) (sub + i));
                s0 = _mm_sub_epi16 (s0, _mm_unpacklo_epi8 (v, zero));
                s1 = _mm_sub_epi16 (s1, _mm_unpackhi_epi8 (v, zero));
            }
            _mm_storeu_si128 ((__m128i*) (sums.data() + i), s0);
            _mm_storeu_si128 ((__m128i*) (sums.data() + i + 8), s1);
            if (dest != nullptr)
                _mm_storeu_si128 ((__m128i*) (dest + i),
                                  _mm_packus_epi16 (divisor.quotients (s0), divisor.quotients (s1)));
        }
        for (; i < bytes; ++i)
        {
            int sum = sums[i];
            if (add != nullptr)
                sum += add[i];
            if (sub != nullptr)
                sum -= sub[i];
            sums[i] = (juce::uint16) sum;
            if (dest != nullptr)
                dest[i] = (juce::uint8) ((sum + coverage / 2) / coverage);
        }
        ++lead;
        ++output;
        ++trail;
    }

    const int W, h;
    const size_t bytes;
    int lead = 0, trail = 0, output = 0;

private:
    // The same for 32 bytes a step; returns how many bytes it did.
    __attribute__ ((target ("avx2"))) size_t stepAvx2 (const juce::uint8* add, const juce::uint8* sub,
                                                       juce::uint8* dest, const WordDivisor& divisor) noexcept
    {
        const __m256i half = _mm256_set1_epi16 ((short) divisor.half);
        const __m256i multiplier = _mm256_set1_epi16 ((short) divisor.multiplier);
        const __m128i shift = _mm_cvtsi32_si128 (divisor.shift);
        size_t i = 0;
        for (; i + 32 <= bytes; i += 32)
        {
            __m256i s0 = _mm256_loadu_si256 ((const __m256i*) (sums.data() + i));
            __m256i s1 = _mm256_loadu_si256 ((const __m256i*) (sums.data() + i + 16));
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
            _mm256_storeu_si256 ((__m256i*) (sums.data() + i), s0);
            _mm256_storeu_si256 ((__m256i*) (sums.data() + i + 16), s1);
            if (dest != nullptr)
            {
                __m256i q0 = _mm256_add_epi16 (s0, half), q1 = _mm256_add_epi16 (s1, half);
                if (divisor.small && ! divisor.one)
                {
                    q0 = _mm256_srl_epi16 (_mm256_mulhi_epu16 (q0, multiplier), shift);
                    q1 = _mm256_srl_epi16 (_mm256_mulhi_epu16 (q1, multiplier), shift);
                }
                else if (! divisor.one)
                {
                    const __m256i t0 = _mm256_mulhi_epu16 (q0, multiplier), t1 = _mm256_mulhi_epu16 (q1, multiplier);
                    q0 = _mm256_srl_epi16 (_mm256_add_epi16 (t0, _mm256_srli_epi16 (_mm256_sub_epi16 (q0, t0), 1)),
                                           shift);
                    q1 = _mm256_srl_epi16 (_mm256_add_epi16 (t1, _mm256_srli_epi16 (_mm256_sub_epi16 (q1, t1), 1)),
                                           shift);
                }
                // The pack works within 128-bit halves; the permute puts the quarters in order.
                _mm256_storeu_si256 ((__m256i*) (dest + i),
                                     _mm256_permute4x64_epi64 (_mm256_packus_epi16 (q0, q1), 0xd8));
            }
        }
        return i;
    }

    const bool avx2 = hasAvx2();
    std::vector<juce::uint16> sums;
};

// boxColumnsFour for box widths up to widestWordBox.
void boxColumnsWords (int W, int evenOffset, const SxImageRgbaBytes& in, SxImageRgbaBytes& out)
{
    BoxWordPass pass (W, evenOffset, in.height, (size_t) in.width * 4);
    auto rowBytes = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)); };
    while (! pass.finished())
        pass.step (pass.lead < pass.h ? rowBytes (in, pass.lead) : nullptr,
                   pass.trail >= 0 ? rowBytes (in, pass.trail) : nullptr,
                   pass.output >= 0 ? rowBytes (out, pass.output) : nullptr);
}

// The three box passes of box width d (d + 1 <= widestWordBox) down the columns of image, handing
// each result row to done (y, bytes) as soon as it is made. The passes run as a pipeline: a pass
// steps only when the next one waits for a row it has not made yet, and keeps its rows in a ring
// of d + 3 (the next pass reads rows lead - width .. lead, and is never more than one row behind).
// The first pass reads image itself, so done may overwrite row y of image: by the time the last
// pass makes row y, the first one has passed row y for good, as the three reaches add up to more
// than the box width.
template <typename RowDone>
void tripleBoxRows (int d, const SxImageRgbaBytes& image, RowDone&& done)
{
    const int h = image.height;
    const size_t bytes = (size_t) image.width * 4;
    const bool odd = d % 2 == 1;
    BoxWordPass passes[3] = { BoxWordPass (d, odd ? 0 : -1, h, bytes), BoxWordPass (d, odd ? 0 : 1, h, bytes),
                              BoxWordPass (odd ? d : d + 1, 0, h, bytes) };
    const int ringRows = d + 3;
    std::vector<juce::uint8> rings[2] = { std::vector<juce::uint8> ((size_t) ringRows * bytes),
                                          std::vector<juce::uint8> ((size_t) ringRows * bytes) };
    std::vector<juce::uint8> blurred (bytes);
    int made[2] = { 0, 0 };
    auto imageRow = [&] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)); };
    auto ringRow = [&] (int k, int y) { return rings[k].data() + (size_t) (y % ringRows) * bytes; };
    auto inputRow = [&] (int k, int y) { return k == 0 ? imageRow (image, y) : ringRow (k - 1, y); };
    while (! passes[2].finished())
    {
        int k = 2;
        while (k > 0 && passes[k].lead < h && made[k - 1] <= passes[k].lead)
            --k;
        BoxWordPass& pass = passes[k];
        const int y = pass.output;
        juce::uint8* dest = y < 0 ? nullptr : (k == 2 ? blurred.data() : ringRow (k, y));
        pass.step (pass.lead < h ? inputRow (k, pass.lead) : nullptr,
                   pass.trail >= 0 ? inputRow (k, pass.trail) : nullptr, dest);
        if (y < 0)
            continue;
        if (k < 2)
            ++made[k];
        else
            done (y, blurred.data());
    }
}

// destination[c * destinationStride + r] = source[r * sourceStride + c] for r < rows, c < columns,
// four by four pixels through registers.
void transposePixels (const juce::uint32* source, size_t sourceStride, juce::uint32* destination,
                      size_t destinationStride, int rows, int columns)
{
    int r = 0;
    for (; r + 4 <= rows; r += 4)
    {
        const juce::uint32* s = source + (size_t) r * sourceStride;
        int c = 0;
        for (; c + 4 <= columns; c += 4)
        {
            const __m128i r0 = _mm_loadu_si128 ((const __m128i*) (s + c));
            const __m128i r1 = _mm_loadu_si128 ((const __m128i*) (s + sourceStride + c));
            const __m128i r2 = _mm_loadu_si128 ((const __m128i*) (s + 2 * sourceStride + c));
            const __m128i r3 = _mm_loadu_si128 ((const __m128i*) (s + 3 * sourceStride + c));
            const __m128i t0 = _mm_unpacklo_epi32 (r0, r1), t1 = _mm_unpackhi_epi32 (r0, r1);
            const __m128i t2 = _mm_unpacklo_epi32 (r2, r3), t3 = _mm_unpackhi_epi32 (r2, r3);
            juce::uint32* d = destination + (size_t) c * destinationStride + (size_t) r;
            _mm_storeu_si128 ((__m128i*) d, _mm_unpacklo_epi64 (t0, t2));
            _mm_storeu_si128 ((__m128i*) (d + destinationStride), _mm_unpackhi_epi64 (t0, t2));
            _mm_storeu_si128 ((__m128i*) (d + 2 * destinationStride), _mm_unpacklo_epi64 (t1, t3));
            _mm_storeu_si128 ((__m128i*) (d + 3 * destinationStride), _mm_unpackhi_epi64 (t1, t3));
        }
        for (; c < columns; ++c)
            for (int k = 0; k < 4; ++k)
                destination[(size_t) c * destinationStride + (size_t) (r + k)] =
                    s[(size_t) k * sourceStride + (size_t) c];
    }
    for (; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            destination[(size_t) c * destinationStride + (size_t) r] = source[(size_t) r * sourceStride + (size_t) c];
}

// tripleBoxLine down every column: the result lands in b, a is used as scratch.
void tripleBoxColumns (int d, SxImageRgbaBytes& a, SxImageRgbaBytes& b)
{
    if (d + 1 <= widestWordBox)
    {
        if (d % 2 == 1)
        {
            boxColumnsWords (d, 0, a, b);
            boxColumnsWords (d, 0, b, a);
            boxColumnsWords (d, 0, a, b);
        }
        else
        {
            boxColumnsWords (d, -1, a, b);
            boxColumnsWords (d, 1, b, a);
            boxColumnsWords (d + 1, 0, a, b);
        }
        return;
    }
    if (d % 2 == 1)
    {
        boxColumnsFour (d, 0, a, b);
        boxColumnsFour (d, 0, b, a);
        boxColumnsFour (d, 0, a, b);
    }
    else
    {
        boxColumnsFour (d, -1, a, b);
        boxColumnsFour (d, 1, b, a);
        boxColumnsFour (d + 1, 0, a, b);
    }
}
} // namespace

void UnsharpMask::boxBlurLine (int W, int evenOffset, const juce::uint8* source, juce::uint8* destination, int length,
                               int bpp)
{
    if (W < 1 || bpp < 1 || bpp > 4)
        return;
    if (bpp == 4 && W < 65536)
    {
        int output;
        if (W % 2 == 1)
            output = -((W - 1) / 2);
        else if (evenOffset == 1)
            output = 1 - W / 2;
        else if (evenOffset == -1)
            output = -(W / 2);
        else
            return;
        boxBlurLineFour (output, W, source, destination, length);
        return;
    }
    int output;
    if (W % 2 == 1)
        output = -((W - 1) / 2);
    else if (evenOffset == 1)
        output = 1 - W / 2;
    else if (evenOffset == -1)
        output = -(W / 2);
    else
        return;
    int lead = 0;
    int trail = -W;
    juce::uint32 acc[4] = { 0, 0, 0, 0 };
    while (output < length)
    {
        const juce::uint32 coverage = (juce::uint32) (std::min (lead, length - 1) - std::max (trail, -1));
        for (int c = 0; c < bpp; ++c)
        {
            if (lead < length)
                acc[c] += source[(size_t) lead * (size_t) bpp + (size_t) c];
            if (trail >= 0)
                acc[c] -= source[(size_t) trail * (size_t) bpp + (size_t) c];
            if (output >= 0)
                destination[(size_t) output * (size_t) bpp + (size_t) c] =
                    (juce::uint8) ((acc[c] + coverage / 2) / coverage);
        }
        ++lead;
        ++output;
        ++trail;
    }
}

void UnsharpMask::apply (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = sxReadableSource (destination, source, copy);
    const int w = src->width, h = src->height;
    if (destination.width != w || destination.height != h || w <= 0 || h <= 0)
        return;

    double* kernel = nullptr;
    int n = 0;
    int boxWidth = 0;
    if (radius < 10.0)
        n = makeGaussianKernel (radius, &kernel);
    else
    {
        const double s = (double) std::sqrt (6.2831855f);
        boxWidth = (int) (s * (radius * 3.0) * 0.25 + 0.5);
    }
    std::unique_ptr<double[]> kernelOwner (kernel);

    const int longest = std::max (w, h);
    std::vector<juce::uint32> lineA ((size_t) longest), lineB ((size_t) longest);
    auto* a = reinterpret_cast<juce::uint8*> (lineA.data());
    auto* b = reinterpret_cast<juce::uint8*> (lineB.data());
    auto blurLine = [&] (int length)
    {
        if (kernel != nullptr)
            convolveLine (kernel, n, a, b, length, 4);
        else
            tripleBoxLine (boxWidth, a, b, length, 4);
    };

    const Sharpener sharpener (amount);
    if (kernel == nullptr && boxWidth >= 1 && boxWidth + 1 < 65536)
    {
        // Box passes run down whole columns (independent sums, no dependency from one pixel to
        // the next). The rows are blurred a band at a time as the columns of the transposed band,
        // the columns a strip at a time, so the working images stay small and in the cache.
        constexpr int band = 64;
        {
            SxImageRgbaBytes across (band, w), blurredAcross (band, w);
            for (int y0 = 0; y0 < h; y0 += band)
            {
                // In a last, shorter band the spare columns hold stale pixels; every column is
                // blurred on its own, so they touch nothing that is copied back.
                const int rows = std::min (band, h - y0);
                transposePixels (src->getLinePointer (y0), (size_t) w, across.pixels, (size_t) band, rows, w);
                tripleBoxColumns (boxWidth, across, blurredAcross);
                transposePixels (blurredAcross.pixels, (size_t) band, destination.getLinePointer (y0), (size_t) w, w,
                                 rows);
            }
        }
        if (boxWidth + 1 <= widestWordBox)
        {
            tripleBoxRows (boxWidth, destination,
                           [&] (int y, const juce::uint8* blurred)
                           {
                               sharpener.run (reinterpret_cast<const juce::uint8*> (src->getLinePointer (y)), blurred,
                                              reinterpret_cast<juce::uint8*> (destination.getLinePointer (y)),
                                              (size_t) w * 4);
                           });
            return;
        }
        constexpr int strip = 256;
        SxImageRgbaBytes down (std::min (strip, w), h), blurredDown (std::min (strip, w), h);
        for (int x0 = 0; x0 < w; x0 += strip)
        {
            const int columns = std::min (strip, w - x0);
            for (int y = 0; y < h; ++y)
                std::memcpy (down.getLinePointer (y), destination.getLinePointer (y) + x0,
                             (size_t) columns * sizeof (juce::uint32));
            tripleBoxColumns (boxWidth, down, blurredDown);
            // The sharpening goes with the copy back, while the strip's blur is still in the cache.
            for (int y = 0; y < h; ++y)
                sharpener.run (reinterpret_cast<const juce::uint8*> (src->getLinePointer (y) + x0),
                               reinterpret_cast<const juce::uint8*> (blurredDown.getLinePointer (y)),
                               reinterpret_cast<juce::uint8*> (destination.getLinePointer (y) + x0),
                               (size_t) columns * 4);
        }
        return;
    }
    if (kernel != nullptr && h >= n && n <= longestSingleKernel && hasAvx())
    {
        gaussianSharpenAvx (kernel, n, *src, destination, sharpener);
        return;
    }
    for (int y = 0; y < h; ++y)
    {
        src->getRow (lineA.data(), y);
        blurLine (w);
        destination.setRow (lineB.data(), y);
    }
    if (kernel != nullptr && h >= n)
    {
        convolveColumnsFour (kernel, n, destination, *src, sharpener);
        return;
    }
    // The vertical pass takes its columns a block at a time, so that each row is read and
    // written once per block rather than once per column; each column is still blurred alone.
    constexpr int block = 16;
    std::vector<juce::uint32> columns ((size_t) h * block), blurred ((size_t) h * block);
    for (int x0 = 0; x0 < w; x0 += block)
    {
        const int count = std::min (block, w - x0);
        for (int y = 0; y < h; ++y)
        {
            const juce::uint32* row = destination.getLinePointer (y) + x0;
            for (int i = 0; i < count; ++i)
                columns[(size_t) i * (size_t) h + (size_t) y] = row[i];
        }
        for (int i = 0; i < count; ++i)
        {
            std::memcpy (lineA.data(), columns.data() + (size_t) i * (size_t) h, (size_t) h * sizeof (juce::uint32));
            blurLine (h);
            std::memcpy (blurred.data() + (size_t) i * (size_t) h, lineB.data(), (size_t) h * sizeof (juce::uint32));
        }
        for (int y = 0; y < h; ++y)
        {
            juce::uint32* row = destination.getLinePointer (y) + x0;
            for (int i = 0; i < count; ++i)
                row[i] = blurred[(size_t) i * (size_t) h + (size_t) y];
        }
    }
    combine (destination, *src, sharpener);
}

void UnsharpMask::applyFast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius,
                             double amount)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = sxReadableSource (destination, source, copy);
    if (destination.width != src->width || destination.height != src->height)
        return;
    src->boxBlur (destination, (float) (radius * 1.75));
    combine (destination, *src, amount);
}

void UnsharpMask::applyToAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, double radius,
                                double amount)
{
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = sxReadableSource (destination, source, copy);
    if (destination.width != src->width || destination.height != src->height)
        return;
    boxBlurAlpha (*src, destination, (float) (radius * 1.75), nullptr);
    // The colour forms' sharpening step, over the whole byte plane in place of the blur.
    Sharpener (amount).run (src->pixels, destination.pixels, destination.pixels,
                            (size_t) src->width * (size_t) src->height);
}

int unsharpinternal::boxQuotient (int sum, int count)
{
    return _mm_cvtsi128_si32 (BoxDivisor (count).quotients (_mm_set1_epi32 (sum)));
}

void unsharpinternal::limitInstructionSets (int level)
{
    instructionLevel.store (level, std::memory_order_relaxed);
}

void unsharpinternal::recheckNearRoundingSteps (bool recheck)
{
    recheckNearSteps.store (recheck, std::memory_order_relaxed);
}

void unsharpinternal::boxWordQuotients (int count, int firstSum, int n, int* quotients)
{
    const WordDivisor divisor (count);
    for (int i = 0; i < n; i += 8)
    {
        const __m128i q = divisor.quotients (
            _mm_add_epi16 (_mm_set1_epi16 ((short) (firstSum + i)), _mm_setr_epi16 (0, 1, 2, 3, 4, 5, 6, 7)));
        alignas (16) juce::uint16 lanes[8];
        _mm_store_si128 ((__m128i*) lanes, q);
        for (int k = 0; k < 8 && i + k < n; ++k)
            quotients[i + k] = lanes[k];
    }
}

void unsharpinternal::sharpenBytes (const juce::uint8* original, const juce::uint8* blurred, juce::uint8* out,
                                    size_t count, double amount)
{
    Sharpener (amount).run (original, blurred, out, count);
}
