#pragma once
#include "imagecore/pixels/UnsharpMask.h"
#include <algorithm>
#include <cstddef>
#include <emmintrin.h>

// The unsharp mask's inner loops, one file per instruction-set level (UnsharpMaskSse2.cpp,
// UnsharpMaskAvx.cpp, UnsharpMaskAvx2.cpp, UnsharpMaskAvx512.cpp); UnsharpMask.cpp holds the
// passes themselves and picks a level at run time. The build targets plain x86-64, so SSE2 is
// always there; every other level's functions carry their own target attribute (declared and
// defined alike), so that nothing else in those files, inline code from headers included, is
// compiled for a newer processor; they run only where the matching check (hasAvx ...) allows.
// Not part of the image core's interface.
#define TW_TARGET_AVX __attribute__ ((target ("avx")))
#define TW_TARGET_AVX2 __attribute__ ((target ("avx2")))
#define TW_TARGET_AVX512 __attribute__ ((target ("avx512f")))
#define TW_TARGET_AVX512BW __attribute__ ((target ("avx512f,avx512bw")))

namespace unsharpkernels
{
// What the processor has, lowered by unsharpinternal::limitInstructionSets.
bool hasAvx() noexcept;
bool hasAvx2() noexcept;
bool hasAvx512() noexcept;
// AVX-512 with its byte and word forms.
bool hasAvx512Bw() noexcept;
// Whether the single-precision Gaussian sums recheck the channels next to a rounding step.
bool recheckingNearSteps() noexcept;

// The single-precision Gaussian handles kernels up to this many taps.
constexpr int longestSingleKernel = 45;
// Box passes up to this width keep their sums in 16 bits (see WordDivisor).
constexpr int widestWordBox = 256;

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

// The running sums of a 32-bit box pass and the row being added, the row being dropped (either
// may be null) and the row the quotients go to (null writes none), from byte 0 of a row of bytes.
struct BoxRowStep
{
    juce::int32* sums;
    size_t bytes;
    const juce::uint8* add;
    const juce::uint8* sub;
    juce::uint8* dest;
    int count; // the pixels under the box, the divisor
};

// Box passes up to widestWordBox keep their sums in 16 bits (at most 255 * 256) and divide by a
// multiply-high, n = sum + count / 2 < 2^16 by count, with L = ceil(log2 count):
// - count <= 128 (n < 2^15): m = ceil(2^(15 + L) / count) < 2^16 leaves e = m * count - 2^(15 + L)
//   below count <= 2^L, so n * e < 2^(15 + L) and ((n * m) >> 16) >> (L - 1) is floor(n / count);
// - larger counts: m = floor(2^16 * (2^L - count) / count) + 1 < 2^16, t = (n * m) >> 16 and
//   (t + ((n - t) >> 1)) >> (L - 1) is floor(n / count) (the round-up method for unsigned division
//   by a constant; every step stays within 16 bits).
// Count 1 divides by nothing.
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

// One step of a run of steps of the three box passes over a strip of columns, every pointer at
// byte 0 of the strip: the pass (0..2), the rows added and taken off (null for none) and the row
// the quotients go to (null writes none), with the divisor of the pixels under the box: count
// for the 32-bit sums, word for the 16-bit ones.
struct BoxChainStep
{
    const juce::uint8* add;
    const juce::uint8* sub;
    juce::uint8* dest;
    int pass;
    int count;
    const WordDivisor* word;
};

// ---- SSE2 (UnsharpMaskSse2.cpp) ----

// count bytes widened to floats, sixteen at a time.
void bytesToFloats (const juce::uint8* bytes, float* floats, size_t count) noexcept;
// The sharpening step sixteen bytes a step: o + floor(float(o - b) * amount), clamped; returns how
// many bytes it did (a multiple of sixteen), the caller does the rest.
size_t combineSingleSse2 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n, float amount);
// The same with the products in double precision, two lanes at a time.
size_t combineDoublesSse2 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n, double amount);
// Gaussian sums of four channels in two double lanes per register, summed from 0.0 in tap order
// with one product and one addition per tap. Pixel x of the result takes tap j from taps[j] + 4 x.
void gaussianPixelsSse2 (const double* kernel, int n, const double* const* taps, int count, juce::uint8* destination);
// Pixel k of a line whose taps reach past an end: the sums and weights over the inside taps in
// tap order, renormalised.
void gaussianEndPixelSse2 (const double* kernel, int n, const juce::uint8* source, int length, int k,
                           juce::uint8* destination);
// The four-byte box pass with the four sums in one register, from output position output on.
void boxBlurLineFour (int output, int W, const juce::uint8* source, juce::uint8* destination, int length);
// One running box pass down every column at once (whole rows, four pixels a step), with the sums
// of boxBlurLineFour and the same integer quotients, so each column gets exactly that line's bytes.
// W odd, or even with evenOffset -1 / +1; in and out have the same size and differ.
void boxColumnsFour (int W, int evenOffset, const SxImageRgbaBytes& in, SxImageRgbaBytes& out);
// One step of such a pass over step.bytes bytes (a multiple of four) from the pointers given, with
// the widest registers the processor has.
void boxStepFour (const BoxRowStep& step) noexcept;
// One step of a 16-bit box pass over the bytes first .. end (a multiple of sixteen apart): adds
// add, subtracts sub (either may be null), keeps the sums and writes the quotients to dest (unless
// null).
void boxWordStepSse2 (juce::uint16* sums, size_t first, size_t end, const juce::uint8* add, const juce::uint8* sub,
                      juce::uint8* dest, const WordDivisor& divisor) noexcept;
// destination[c * destinationStride + r] = source[r * sourceStride + c] for r < rows, c < columns,
// four by four pixels through registers.
void transposePixels (const juce::uint32* source, size_t sourceStride, juce::uint32* destination,
                      size_t destinationStride, int rows, int columns);

// ---- AVX (UnsharpMaskAvx.cpp) ----

// The plain sharpening rule sixteen bytes at a time, four doubles a register; returns the bytes done.
TW_TARGET_AVX size_t combineDoublesAvx (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                        double amount);
// gaussianPixelsSse2 four channels a register: the same sums, so the same bytes.
TW_TARGET_AVX void gaussianPixelsAvx (const double* kernel, int n, const double* const* taps, int count,
                                      juce::uint8* destination);
// One pixel of the single-precision sums summed again in double in tap order, as gaussianPixelsAvx
// does; the pixel starts at channel o.
TW_TARGET_AVX void exactPixelAvx (const double* kernel, int n, const float* const* taps, size_t o,
                                  juce::uint8* destination) noexcept;
// The Gaussian sums in single precision for pixels first .. count - 1, with their recheck; the
// bytes are those of gaussianPixelsAvx. n <= longestSingleKernel.
TW_TARGET_AVX void gaussianPixelsSingleAvx (const double* kernel, const float* kernelSingle, int n,
                                            const float* const* taps, int first, int count, juce::uint8* destination);
// A Gaussian row whose taps reach past the top or bottom (null taps), renormalised over the taps
// inside.
TW_TARGET_AVX void gaussianEdgeRowAvx (const double* kernel, int n, const float* const* taps, size_t channels,
                                       juce::uint8* destination);

// ---- AVX2 (UnsharpMaskAvx2.cpp) ----

// combineSingleSse2 eight lanes a register.
TW_TARGET_AVX2 size_t combineSingleAvx2 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                         float amount);
// boxWordStepSse2 for 32 bytes a step from byte 0 of rows of bytes bytes; returns how many bytes it did.
TW_TARGET_AVX2 size_t boxWordStepAvx2 (juce::uint16* sums, size_t bytes, const juce::uint8* add, const juce::uint8* sub,
                                       juce::uint8* dest, const WordDivisor& divisor) noexcept;

// The BoxRowStep with BoxDivisor's quotients, 32 bytes a step; returns how many bytes it did.
TW_TARGET_AVX2 size_t boxStepAvx2 (const BoxRowStep& step) noexcept;

// ---- AVX-512 (UnsharpMaskAvx512.cpp) ----

// The steps one after the other over bytes 0 .. bytes - 1 of a strip, 64 bytes at a time: each
// run of 64 bytes takes every step before the next run does, with the three passes' sums
// (sums[pass] from byte 0 of the strip) held in registers down the steps and stored once at the
// end. The same sums and quotients as boxStepAvx512 (32-bit sums) and boxWordStepAvx512 (16-bit)
// step by step; returns the bytes done, a multiple of 64.
TW_TARGET_AVX512BW size_t boxChainLongAvx512 (juce::int32* const* sums, size_t bytes, const BoxChainStep* steps,
                                              size_t count) noexcept;
TW_TARGET_AVX512BW size_t boxChainWordAvx512 (juce::uint16* const* sums, size_t bytes, const BoxChainStep* steps,
                                              size_t count) noexcept;

// combineDoublesAvx eight doubles a register.
TW_TARGET_AVX512 size_t combineDoublesAvx512 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                              double amount);
// combineSingleSse2 sixteen lanes a register.
TW_TARGET_AVX512 size_t combineSingleAvx512 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                             float amount);
// boxWordStepSse2 for 64 bytes a step from byte 0 of rows of bytes bytes; returns how many bytes it did.
TW_TARGET_AVX512BW size_t boxWordStepAvx512 (juce::uint16* sums, size_t bytes, const juce::uint8* add,
                                             const juce::uint8* sub, juce::uint8* dest,
                                             const WordDivisor& divisor) noexcept;
// The BoxRowStep with BoxDivisor's quotients, 64 bytes a step; returns how many bytes it did.
TW_TARGET_AVX512 size_t boxStepAvx512 (const BoxRowStep& step) noexcept;
// boxColumnsFour for pictures 4, 8, 12 or 16 pixels wide (the rows blurred across a few at a
// time), their sums held in registers down the columns instead of stepped through memory a row at
// a time; false, with nothing done, for other widths.
TW_TARGET_AVX512BW bool boxColumnsNarrowAvx512 (int W, int evenOffset, const SxImageRgbaBytes& in,
                                                SxImageRgbaBytes& out) noexcept;
// boxColumnsWords (the 16-bit box pass down every column) for pictures 16, 32, 48 or 64 pixels
// wide (the rows blurred across a band at a time), the sums held in registers down the columns;
// false, with nothing done, for other widths.
TW_TARGET_AVX512BW bool boxWordColumnsNarrowAvx512 (int W, int evenOffset, const SxImageRgbaBytes& in,
                                                    SxImageRgbaBytes& out) noexcept;
// gaussianPixelsSingleAvx sixteen pixels a step from pixel 0; returns how many pixels it did, a
// multiple of sixteen.
TW_TARGET_AVX512 int gaussianPixelsSingleAvx512 (const double* kernel, const float* kernelSingle, int n,
                                                 const float* const* taps, int count, juce::uint8* destination);
// The same for 1, 2 or 4 consecutive rows at once: taps holds n + rows - 1 rows, row r's taps
// being taps[r .. r + n - 1]. Each sum is the one-row form's, operation for operation; the rows
// several of them take are fetched once for all.
TW_TARGET_AVX512 int gaussianPixelsSingleAvx512Rows (const double* kernel, const float* kernelSingle, int n,
                                                     const float* const* taps, int count, int rows,
                                                     juce::uint8* const* destinations);
} // namespace unsharpkernels
