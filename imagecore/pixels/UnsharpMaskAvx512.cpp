/*
 * Blurs and sharpens 8-bit pixels with AVX-512, by running box sums held in 16 or 32 bits, by a
 * symmetric weighted filter, and by combining an original with its blurred copy. The row functions
 * do whole blocks and return how far they got, in bytes or, for the weighted filter, in pixels;
 * the caller finishes the tail. The narrow column functions instead do a whole picture or return
 * false without writing. The chain functions take a list of steps and run all of them on 64
 * columns before moving on, so that three passes of sums stay in registers.
 */
#include "imagecore/pixels/UnsharpMaskInternal.h"
#include <algorithm>
#include <immintrin.h>

// GCC 12 warns about the "undefined" pass-through operands inside its own AVX-512 intrinsics; the
// warning is silenced for this file's functions only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace
{
// The plain sharpening rule on eight lanes: the same double product and sum, the same clamp.
TW_TARGET_AVX512 inline __m256i sharpenDoublesAvx512 (__m256i o, __m256i d, __m512d amount) noexcept
{
    // Clamping before the conversion keeps the value in 0..255, where truncation equals the floor:
    // o = 100, d = -3 and amount 0.5 give 98.5, then 98. Product and sum are written apart because
    // a fused form rounds once and could land on the other side of a whole number.
    const __m512d v = _mm512_add_pd (_mm512_mul_pd (_mm512_cvtepi32_pd (d), amount), _mm512_cvtepi32_pd (o));
    return _mm512_cvttpd_epi32 (_mm512_min_pd (_mm512_max_pd (v, _mm512_setzero_pd()), _mm512_set1_pd (255.0)));
}

// Sets a bit for each lane whose value lies so close to a whole number that a small error in t
// could change the truncated byte. With limits 1/1024 and 1 - 1/1024, 57.0004 and 56.9995 are
// flagged and 57.25 is not.
TW_TARGET_AVX512 inline __mmask16 nearWholeAvx512 (__m512 t, __m512 low, __m512 high) noexcept
{
    const __m512 fraction = _mm512_sub_ps (t, _mm512_roundscale_ps (t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    return (__mmask16) (_mm512_cmp_ps_mask (fraction, low, _CMP_LT_OQ) |
                        _mm512_cmp_ps_mask (fraction, high, _CMP_GT_OQ));
}

// BoxDivisor::quotients, sixteen lanes a register.
TW_TARGET_AVX512 inline __m512i boxQuotients512 (bool useReciprocal, __m512i halfCount, __m512 halfCountAndHalf,
                                                 __m512 reciprocal, __m512 divisor, __m512i sums) noexcept
{
    // Adding half the count rounds to nearest, and the further 0.5 guards against a reciprocal
    // that was rounded down. For count 3 and sum 5, 6.5 / 3 is about 2.17 and gives 2, while a
    // bare 6 times the reciprocal would sit right on the step.
    if (useReciprocal)
        return _mm512_cvttps_epi32 (
            _mm512_mul_ps (_mm512_add_ps (_mm512_cvtepi32_ps (sums), halfCountAndHalf), reciprocal));
    // Division is correctly rounded, so an exact multiple gives its whole quotient without the
    // extra 0.5. This relies on sum plus half converting to float exactly, which holds up to 2^24.
    return _mm512_cvttps_epi32 (_mm512_div_ps (_mm512_cvtepi32_ps (_mm512_add_epi32 (sums, halfCount)), divisor));
}
} // namespace

namespace unsharpkernels
{
// 32 bytes widened to 16-bit lanes.
TW_TARGET_AVX512BW inline __m512i widened (const juce::uint8* p) noexcept
{
    return _mm512_cvtepu8_epi16 (_mm256_loadu_si256 ((const __m256i*) p));
}

// A WordDivisor's quotients, 32 sums at a time, narrowed to their bytes (the quotients are 0..255,
// so the plain narrowing is the saturating one).
struct WordDivisorLanes
{
    // Spreads the divisor's constants over all lanes once, so a loop over many rows does not
    // repeat it. The casts to short only carry 16 bits; the multiply reads them as unsigned, so a
    // multiplier above 32767 works. The shift sits in a 128-bit register because the shift
    // instruction takes a single count for all lanes.
    TW_TARGET_AVX512BW explicit WordDivisorLanes (const WordDivisor& d) noexcept
        : half (_mm512_set1_epi16 ((short) d.half))
        , multiplier (_mm512_set1_epi16 ((short) d.multiplier))
        , shift (_mm_cvtsi32_si128 (d.shift))
        , small (d.small)
        , one (d.one)
    {
    }

    // Works on a copy of the sums, so the caller can go on sliding its window. Each sum plus half
    // must fit in 65535, since the lane would otherwise wrap before the division.
    TW_TARGET_AVX512BW __m256i quotients (__m512i sums) const noexcept
    {
        __m512i q = _mm512_add_epi16 (sums, half);
        if (small && ! one)
            q = _mm512_srl_epi16 (_mm512_mulhi_epu16 (q, multiplier), shift);
        else if (! one)
        {
            // Computes the high part of q times a 17-bit multiplier whose top bit is implied. The
            // plain q + t may not fit: for q = 65535 and multiplier 9363, t is 9362 and the sum
            // 74897. Adding half the difference gives 37448 instead, and the shift by 2 then gives
            // 9362, which is 65535 / 7.
            const __m512i t = _mm512_mulhi_epu16 (q, multiplier);
            q = _mm512_srl_epi16 (_mm512_add_epi16 (t, _mm512_srli_epi16 (_mm512_sub_epi16 (q, t), 1)), shift);
        }
        // This narrowing keeps the lanes in column order over the whole register, so no permute is
        // needed as it would be after a pack.
        return _mm512_cvtepi16_epi8 (q);
    }

    __m512i half, multiplier;
    __m128i shift;
    // With one set, the sum plus half is passed on undivided. Otherwise small chooses the single
    // high multiply, and without it the multiplier has the implied 17th bit.
    bool small, one;
};

// boxWordStepSse2 for 64 bytes a step, the same 16-bit sums and quotient steps lane for lane.
TW_TARGET_AVX512BW size_t boxWordStepAvx512 (juce::uint16* sums, size_t bytes, const juce::uint8* add,
                                             const juce::uint8* sub, juce::uint8* dest,
                                             const WordDivisor& divisor) noexcept
{
    const WordDivisorLanes lanes (divisor);
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64)
    {
        __m512i s0 = _mm512_loadu_si512 ((const void*) (sums + i));
        // The offset counts 16-bit sums, so 32 of them fill one register and belong to bytes 32 to
        // 63 of the block.
        __m512i s1 = _mm512_loadu_si512 ((const void*) (sums + i + 32));
        if (add != nullptr)
        {
            s0 = _mm512_add_epi16 (s0, widened (add + i));
            s1 = _mm512_add_epi16 (s1, widened (add + i + 32));
        }
        if (sub != nullptr)
        {
            s0 = _mm512_sub_epi16 (s0, widened (sub + i));
            s1 = _mm512_sub_epi16 (s1, widened (sub + i + 32));
        }
        // The sums go back to memory whether or not dest is given, so steps that only fill the
        // window still count. The rounding half is added later, to a copy.
        _mm512_storeu_si512 ((void*) (sums + i), s0);
        _mm512_storeu_si512 ((void*) (sums + i + 32), s1);
        if (dest != nullptr)
        {
            _mm256_storeu_si256 ((__m256i*) (dest + i), lanes.quotients (s0));
            _mm256_storeu_si256 ((__m256i*) (dest + i + 32), lanes.quotients (s1));
        }
    }
    return i;
}

// BoxDivisor's arithmetic, lane for lane, so every quotient is the SSE2 form's.
TW_TARGET_AVX512 size_t boxStepAvx512 (const BoxRowStep& step) noexcept
{
    // One count serves the whole row, so the choice of division and its factors are worked out
    // once, before the loop.
    const bool useReciprocal = step.count < BoxDivisor::reciprocalLimit;
    const __m512i halfCount = _mm512_set1_epi32 (step.count / 2);
    const __m512 halfCountAndHalf = _mm512_set1_ps ((float) (step.count / 2) + 0.5f);
    const __m512 reciprocal = _mm512_set1_ps (1.0f / (float) step.count);
    const __m512 divisor = _mm512_set1_ps ((float) step.count);
    size_t i = 0;
    for (; i + 64 <= step.bytes; i += 64)
    {
        // Four registers of sixteen 32-bit sums cover the 64 byte columns of a block.
        __m512i a[4];
        for (int k = 0; k < 4; ++k)
            a[k] = _mm512_loadu_si512 ((const __m512i*) (step.sums + i) + k);
        if (step.add != nullptr)
            for (int k = 0; k < 4; ++k)
                a[k] = _mm512_add_epi32 (a[k],
                                         _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (step.add + i) + k)));
        if (step.sub != nullptr)
            for (int k = 0; k < 4; ++k)
                a[k] = _mm512_sub_epi32 (a[k],
                                         _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (step.sub + i) + k)));
        // The sums must be stored before the division, which reads a[k] without changing it; a
        // null dest then still leaves them moved on by one row.
        for (int k = 0; k < 4; ++k)
            _mm512_storeu_si512 ((__m512i*) (step.sums + i) + k, a[k]);
        // The quotients are 0..255, so the plain narrowing is the saturating one.
        if (step.dest != nullptr)
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128 ((__m128i*) (step.dest + i) + k,
                                  _mm512_cvtepi32_epi8 (boxQuotients512 (useReciprocal, halfCount, halfCountAndHalf,
                                                                         reciprocal, divisor, a[k])));
    }
    return i;
}

namespace
{
// A row of Chunks x 16 bytes in 32-bit sums, with the quotients of boxStepAvx512.
template <int Chunks>
struct DwordSums
{
    // For one to four chunks this is 16, 32, 48 or 64 bytes, that is 4, 8, 12 or 16 pixels of four
    // bytes. The picture's row must match it exactly, as add and storeQuotients touch all of it.
    static constexpr int rowBytes = 16 * Chunks;

    // The sums have no initialiser of their own, and the window has to start out empty.
    TW_TARGET_AVX512BW DwordSums() noexcept
    {
        for (auto& s : sums)
            s = _mm512_setzero_si512();
    }
    TW_TARGET_AVX512BW void add (const juce::uint8* row) noexcept
    {
        for (int k = 0; k < Chunks; ++k)
            sums[k] = _mm512_add_epi32 (sums[k], widened (row, k));
    }
    TW_TARGET_AVX512BW void subtract (const juce::uint8* row) noexcept
    {
        for (int k = 0; k < Chunks; ++k)
            sums[k] = _mm512_sub_epi32 (sums[k], widened (row, k));
    }
    // Has to be called before the first storeQuotients and again whenever the number of rows in
    // the window changes. The zeros the fields start with are no usable divisor, and count must be
    // at least 1.
    TW_TARGET_AVX512BW void divideBy (int count) noexcept
    {
        useReciprocal = count < BoxDivisor::reciprocalLimit;
        halfCount = _mm512_set1_epi32 (count / 2);
        halfCountAndHalf = _mm512_set1_ps ((float) (count / 2) + 0.5f);
        reciprocal = _mm512_set1_ps (1.0f / (float) count);
        divisor = _mm512_set1_ps ((float) count);
    }
    // Leaves the sums as they are, so the next row can be added and subtracted straight after.
    TW_TARGET_AVX512BW void storeQuotients (juce::uint8* dest) const noexcept
    {
        for (int k = 0; k < Chunks; ++k)
            _mm_storeu_si128 ((__m128i*) dest + k,
                              _mm512_cvtepi32_epi8 (boxQuotients512 (useReciprocal, halfCount, halfCountAndHalf,
                                                                     reciprocal, divisor, sums[k])));
    }

private:
    // Chunk k of a row, sixteen bytes widened to sixteen sums.
    TW_TARGET_AVX512BW static __m512i widened (const juce::uint8* bytes, int k) noexcept
    {
        return _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) bytes + k));
    }

    __m512i sums[Chunks];
    bool useReciprocal = false;
    __m512i halfCount = _mm512_setzero_si512();
    __m512 halfCountAndHalf = _mm512_setzero_ps(), reciprocal = _mm512_setzero_ps(), divisor = _mm512_setzero_ps();
};

// A row of Chunks x 64 bytes in 16-bit sums, with the quotients of boxWordStepAvx512.
template <int Chunks>
struct WordSums
{
    // One to four chunks make 64, 128, 192 or 256 bytes, that is 16, 32, 48 or 64 pixels of four
    // bytes.
    static constexpr int rowBytes = 64 * Chunks;

    TW_TARGET_AVX512BW WordSums() noexcept
    {
        for (auto& s : sums)
            s = _mm512_setzero_si512();
    }
    TW_TARGET_AVX512BW void add (const juce::uint8* row) noexcept
    {
        // A chunk of 64 bytes needs two registers of 32 sums, hence twice Chunks. Sums wrap at 16
        // bits, so the window must be short enough that its total plus the rounding half fits in
        // 65535.
        for (int k = 0; k < 2 * Chunks; ++k)
            sums[k] = _mm512_add_epi16 (sums[k], unsharpkernels::widened (row + 32 * k));
    }
    TW_TARGET_AVX512BW void subtract (const juce::uint8* row) noexcept
    {
        for (int k = 0; k < 2 * Chunks; ++k)
            sums[k] = _mm512_sub_epi16 (sums[k], unsharpkernels::widened (row + 32 * k));
    }
    TW_TARGET_AVX512BW void divideBy (int count) noexcept
    {
        // The lower bound of 1 keeps a zero count from reaching the divisor's constructor.
        lanes = WordDivisorLanes (WordDivisor (std::max (1, count)));
    }
    TW_TARGET_AVX512BW void storeQuotients (juce::uint8* dest) const noexcept
    {
        for (int k = 0; k < 2 * Chunks; ++k)
            _mm256_storeu_si256 ((__m256i*) (dest + 32 * k), lanes.quotients (sums[k]));
    }

private:
    __m512i sums[2 * Chunks];
    // WordDivisorLanes has no default constructor, so a divisor of 1 fills the place until
    // divideBy sets the real one.
    WordDivisorLanes lanes { WordDivisor (1) };
};

// boxColumnsFour (or its 16-bit form, boxWordStepAvx512 row by row) for pictures of one
// Sums::rowBytes a row: the sums of the whole row stay in registers from the first row to the last.
template <typename Sums>
TW_TARGET_AVX512BW void boxColumnsInRegisters (int W, int evenOffset, const SxImageRgbaBytes& in,
                                               SxImageRgbaBytes& out) noexcept
{
    // Slides a window of W rows down the picture. After each add and subtract the sums hold rows
    // trail + 1 to lead, as far as those lie inside the picture; rows outside add nothing and are
    // not counted in the divisor.
    const int h = in.height;
    // Starts above the picture by the number of rows the window reaches below its output row. For
    // W = 5 that is -2, so row 0 averages rows -2 to 2. For W = 4 it is -1 when evenOffset is 1, a
    // window of -2 to 1, and otherwise -2, a window of -1 to 2.
    int output = (W % 2 == 1) ? -((W - 1) / 2) : (evenOffset == 1 ? 1 - W / 2 : -(W / 2));
    int lead = 0, trail = -W;
    Sums sums;
    int count = 0;
    auto row = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)); };
    // All three indices move together, so lead - trail stays W. The loop runs on after lead has
    // left the picture, until the last output row is written.
    for (; output < h; ++lead, ++output, ++trail)
    {
        if (lead < h)
            sums.add (row (in, lead));
        // Row trail lies above the current output row and was added long before, so in must still
        // hold its original pixels; in and out cannot share memory.
        if (trail >= 0)
            sums.subtract (row (in, trail));
        // While output is still above the picture the rows only fill the window.
        if (output < 0)
            continue;
        // Counts the window's rows inside the picture. With h = 10 and W = 5, output 0 has lead 2
        // and trail -3, giving 2 + 1 = 3; output 5 has 7 - 2 = 5; output 9 has lead 11 and trail
        // 6, giving 9 - 6 = 3.
        const int coverage = std::min (lead, h - 1) - std::max (trail, -1);
        // The divisor changes just near the top and bottom edges, so it is rebuilt only then. As
        // count starts at 0 and a written row covers at least one row, divideBy runs before the
        // first storeQuotients.
        if (coverage != count)
        {
            count = coverage;
            sums.divideBy (count);
        }
        sums.storeQuotients (row (out, output));
    }
}

// The form for a picture of in.width pixels, if one is made for it.
template <template <int> class Sums>
TW_TARGET_AVX512BW bool boxColumnsOfWidth (int W, int evenOffset, const SxImageRgbaBytes& in,
                                           SxImageRgbaBytes& out) noexcept
{
    // Compares the row's length in bytes, four to a pixel. Only an exact match will do, because
    // the register count is fixed when the template is compiled; on false nothing has been written
    // and the caller has to blur the picture another way.
    switch (in.width * 4)
    {
    case Sums<1>::rowBytes:
        boxColumnsInRegisters<Sums<1>> (W, evenOffset, in, out);
        return true;
    case Sums<2>::rowBytes:
        boxColumnsInRegisters<Sums<2>> (W, evenOffset, in, out);
        return true;
    case Sums<3>::rowBytes:
        boxColumnsInRegisters<Sums<3>> (W, evenOffset, in, out);
        return true;
    case Sums<4>::rowBytes:
        boxColumnsInRegisters<Sums<4>> (W, evenOffset, in, out);
        return true;
    default:
        return false;
    }
}
} // namespace

// The 32-bit form, for pictures 4, 8, 12 or 16 pixels wide.
TW_TARGET_AVX512BW bool boxColumnsNarrowAvx512 (int W, int evenOffset, const SxImageRgbaBytes& in,
                                                SxImageRgbaBytes& out) noexcept
{
    return boxColumnsOfWidth<DwordSums> (W, evenOffset, in, out);
}

// The 16-bit form, for pictures 16, 32, 48 or 64 pixels wide. The caller must choose W so that a
// full window of 255s plus the rounding half fits in 16 bits.
TW_TARGET_AVX512BW bool boxWordColumnsNarrowAvx512 (int W, int evenOffset, const SxImageRgbaBytes& in,
                                                    SxImageRgbaBytes& out) noexcept
{
    return boxColumnsOfWidth<WordSums> (W, evenOffset, in, out);
}

TW_TARGET_AVX512 size_t combineDoublesAvx512 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                              double amount)
{
    const __m512d a = _mm512_set1_pd (amount);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i ov = _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (o + i)));
        const __m512i d = _mm512_sub_epi32 (ov, _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (b + i))));
        // A register holds eight doubles, so the sixteen lanes are sharpened as two halves. The
        // cast that starts the rejoining leaves the upper half undefined until the insert fills it
        // with hi.
        const __m256i lo = sharpenDoublesAvx512 (_mm512_castsi512_si256 (ov), _mm512_castsi512_si256 (d), a);
        const __m256i hi =
            sharpenDoublesAvx512 (_mm512_extracti64x4_epi64 (ov, 1), _mm512_extracti64x4_epi64 (d, 1), a);
        _mm_storeu_si128 ((__m128i*) (out + i),
                          _mm512_cvtusepi32_epi8 (_mm512_inserti64x4 (_mm512_castsi256_si512 (lo), hi, 1)));
    }
    return i;
}

// o + floor(float(o - b) * amount), clamped, the floor taken directly.
TW_TARGET_AVX512 size_t combineSingleAvx512 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n,
                                             float amount)
{
    const __m512 a = _mm512_set1_ps (amount);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i ov = _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (o + i)));
        const __m512i d = _mm512_sub_epi32 (ov, _mm512_cvtepu8_epi32 (_mm_loadu_si128 ((const __m128i*) (b + i))));
        const __m512 x =
            _mm512_roundscale_ps (_mm512_mul_ps (_mm512_cvtepi32_ps (d), a), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        // Negative results must be raised to 0 first, because the narrowing below reads lanes as
        // unsigned and would turn -7 into 255. Values above 255, such as 280, are left for that
        // narrowing to saturate.
        const __m512i v = _mm512_max_epi32 (_mm512_add_epi32 (ov, _mm512_cvttps_epi32 (x)), _mm512_setzero_si512());
        _mm_storeu_si128 ((__m128i*) (out + i), _mm512_cvtusepi32_epi8 (v));
    }
    return i;
}

// Four pixels a register, the taps paired and checked as in gaussianPixelsSingleAvx, for Rows
// consecutive rows at once (row r's taps from taps + r): the rows several of them take are read
// from memory once for all, and each row's sums are those of one row alone. The products
// are fused into the sums: one rounding instead of two per tap only tightens that bound, and these
// sums are only estimates; the bytes that depend on the rounding come from the double sums.
template <int Rows>
TW_TARGET_AVX512 inline int gaussianRowsSingleAvx512 (const double* kernel, const float* kernelSingle, int n,
                                                      const float* const* taps, int count,
                                                      juce::uint8* const* destinations)
{
    // The centre tap is n / 2, and taps j and n - 1 - j share the weight kernelSingle[j]. The
    // kernel therefore has to be symmetric and n odd; with n = 5 the pairs are 0 with 4 and 1 with
    // 3, and tap 2 stands alone.
    const int half = n / 2;
    const __m512 low = _mm512_set1_ps (1.0f / 1024.0f), high = _mm512_set1_ps (1.0f - 1.0f / 1024.0f);
    const __m512 half05 = _mm512_set1_ps (0.5f);
    const bool recheck = recheckingNearSteps();
    // Row r reads pointers taps[r] to taps[r + n - 1], so taps must hold n + Rows - 1 of them.
    const float* const* rowTaps[Rows];
    for (int row = 0; row < Rows; ++row)
        rowTaps[row] = taps + row;
    int x = 0;
    for (; x + 16 <= count; x += 16)
    {
        // Sixteen pixels of four channels are 64 floats, four registers. The offset serves both
        // the float rows and the destination, which has one byte for each float.
        const size_t o = (size_t) x * 4;
        const __m512 centre = _mm512_set1_ps (kernelSingle[half]);
        __m512 s[Rows][4];
#pragma GCC unroll 4
        for (int row = 0; row < Rows; ++row)
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q)
                s[row][q] = _mm512_mul_ps (centre, _mm512_loadu_ps (rowTaps[row][half] + o + 16 * q));
        for (int j = 0; j < half; ++j)
        {
            const __m512 k = _mm512_set1_ps (kernelSingle[j]);
#pragma GCC unroll 4
            for (int row = 0; row < Rows; ++row)
            {
                // Adding the two taps before weighting them saves one multiply for each pair.
                const float* a = rowTaps[row][j] + o;
                const float* b = rowTaps[row][n - 1 - j] + o;
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q)
                    s[row][q] = _mm512_fmadd_ps (
                        k, _mm512_add_ps (_mm512_loadu_ps (a + 16 * q), _mm512_loadu_ps (b + 16 * q)), s[row][q]);
            }
        }
#pragma GCC unroll 4
        for (int row = 0; row < Rows; ++row)
        {
            juce::uint8* const destination = destinations[row];
            // The added 0.5 makes the truncation below round to nearest, and it moves the doubtful
            // values next to whole numbers, where nearWholeAvx512 looks for them.
            const __m512 t[4] = { _mm512_add_ps (s[row][0], half05), _mm512_add_ps (s[row][1], half05),
                                  _mm512_add_ps (s[row][2], half05), _mm512_add_ps (s[row][3], half05) };
            for (int q = 0; q < 4; ++q)
                _mm_storeu_si128 ((__m128i*) (destination + o + 16 * (size_t) q),
                                  _mm512_cvtusepi32_epi8 (_mm512_cvttps_epi32 (t[q])));
            const unsigned doubtful[4] = { nearWholeAvx512 (t[0], low, high), nearWholeAvx512 (t[1], low, high),
                                           nearWholeAvx512 (t[2], low, high), nearWholeAvx512 (t[3], low, high) };
            // The estimates are stored first and the doubtful pixels handed over afterwards, so an
            // estimate cannot overwrite an exact byte. Each four mask bits are one pixel: bit 9 of
            // doubtful[1] gives p = 2 and offset o + 16 + 8. One doubtful channel sends the whole
            // pixel.
            if ((doubtful[0] | doubtful[1] | doubtful[2] | doubtful[3]) != 0 && recheck)
                for (int r = 0; r < 4; ++r)
                    for (int p = 0; p < 4; ++p)
                        if ((doubtful[r] >> (4 * p)) & 15)
                            exactPixelAvx (kernel, n, rowTaps[row], o + 16 * (size_t) r + 4 * (size_t) p, destination);
        }
    }
    return x;
}

namespace
{
// Rows are fetched this far ahead of the run of 64 bytes that reads them: a run reads one cache
// line from each of many rows, too many for the processor to follow as streams.
constexpr size_t chainFetchAhead = 512;

// A step of the 32-bit chain on the 64 bytes from i with the pass's sums s.
TW_TARGET_AVX512 inline __attribute__ ((always_inline)) void chainStep (__m512i (&s)[4], const BoxChainStep& step,
                                                                        size_t i) noexcept
{
    if (step.add != nullptr)
    {
        const auto* a = (const __m128i*) (step.add + i);
        // The distance is eight runs of 64 bytes. Near the end of a strip the address lies past
        // its last byte, which is no fault for a prefetch, as it is only a hint.
        _mm_prefetch ((const char*) (step.add + i + chainFetchAhead), _MM_HINT_T0);
        s[0] = _mm512_add_epi32 (s[0], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (a)));
        s[1] = _mm512_add_epi32 (s[1], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (a + 1)));
        s[2] = _mm512_add_epi32 (s[2], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (a + 2)));
        s[3] = _mm512_add_epi32 (s[3], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (a + 3)));
    }
    if (step.sub != nullptr)
    {
        const auto* b = (const __m128i*) (step.sub + i);
        _mm_prefetch ((const char*) (step.sub + i + chainFetchAhead), _MM_HINT_T0);
        s[0] = _mm512_sub_epi32 (s[0], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (b)));
        s[1] = _mm512_sub_epi32 (s[1], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (b + 1)));
        s[2] = _mm512_sub_epi32 (s[2], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (b + 2)));
        s[3] = _mm512_sub_epi32 (s[3], _mm512_cvtepu8_epi32 (_mm_loadu_si128 (b + 3)));
    }
    // A step without dest just moves the window, so its count is not read and need not be set.
    if (step.dest == nullptr)
        return;
    // Worked out anew for each step, as neighbouring steps may have different counts near the
    // edges.
    const bool useReciprocal = step.count < BoxDivisor::reciprocalLimit;
    const __m512i halfCount = _mm512_set1_epi32 (step.count / 2);
    const __m512 halfCountAndHalf = _mm512_set1_ps ((float) (step.count / 2) + 0.5f);
    const __m512 reciprocal = _mm512_set1_ps (1.0f / (float) step.count);
    const __m512 divisor = _mm512_set1_ps ((float) step.count);
    // The bytes reach memory before the next step runs, so a later step whose add or sub points at
    // this row reads finished averages for the same 64 columns.
    auto* d = (__m128i*) (step.dest + i);
    _mm_storeu_si128 (d, _mm512_cvtepi32_epi8 (
                             boxQuotients512 (useReciprocal, halfCount, halfCountAndHalf, reciprocal, divisor, s[0])));
    _mm_storeu_si128 (d + 1, _mm512_cvtepi32_epi8 (boxQuotients512 (useReciprocal, halfCount, halfCountAndHalf,
                                                                    reciprocal, divisor, s[1])));
    _mm_storeu_si128 (d + 2, _mm512_cvtepi32_epi8 (boxQuotients512 (useReciprocal, halfCount, halfCountAndHalf,
                                                                    reciprocal, divisor, s[2])));
    _mm_storeu_si128 (d + 3, _mm512_cvtepi32_epi8 (boxQuotients512 (useReciprocal, halfCount, halfCountAndHalf,
                                                                    reciprocal, divisor, s[3])));
}

// A step of the 16-bit chain on the 64 bytes from i with the pass's sums s.
TW_TARGET_AVX512BW inline __attribute__ ((always_inline)) void chainStep (__m512i (&s)[2], const BoxChainStep& step,
                                                                          size_t i) noexcept
{
    if (step.add != nullptr)
    {
        _mm_prefetch ((const char*) (step.add + i + chainFetchAhead), _MM_HINT_T0);
        s[0] = _mm512_add_epi16 (s[0], unsharpkernels::widened (step.add + i));
        s[1] = _mm512_add_epi16 (s[1], unsharpkernels::widened (step.add + i + 32));
    }
    if (step.sub != nullptr)
    {
        _mm_prefetch ((const char*) (step.sub + i + chainFetchAhead), _MM_HINT_T0);
        s[0] = _mm512_sub_epi16 (s[0], unsharpkernels::widened (step.sub + i));
        s[1] = _mm512_sub_epi16 (s[1], unsharpkernels::widened (step.sub + i + 32));
    }
    if (step.dest == nullptr)
        return;
    // step.word is read only here, after the test of dest, so it must be set for each step that
    // writes. The step's count plays no part in the 16-bit form.
    const WordDivisorLanes lanes (*step.word);
    _mm256_storeu_si256 ((__m256i*) (step.dest + i), lanes.quotients (s[0]));
    _mm256_storeu_si256 ((__m256i*) (step.dest + i + 32), lanes.quotients (s[1]));
}

// The steps over a strip, 64 bytes at a time: a run of 64 bytes holds each pass's sums in
// sizeof (Sum) registers (64 bytes of sums of Sum each) through every step, and stores them once.
template <typename Sum>
TW_TARGET_AVX512BW inline size_t runChain (Sum* const* sums, size_t bytes, const BoxChainStep* steps,
                                           size_t count) noexcept
{
    // 64 sums of sizeof (Sum) bytes fill that many 64-byte registers: four for 32-bit sums, two
    // for 16-bit ones. The array length also selects the matching chainStep overload.
    constexpr int registers = (int) sizeof (Sum);
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64)
    {
        // The sums of all three passes are loaded and stored in each run, so sums must name three
        // separate arrays even when the steps use fewer passes.
        const __m512i* at[3] = { (const __m512i*) (sums[0] + i), (const __m512i*) (sums[1] + i),
                                 (const __m512i*) (sums[2] + i) };
        __m512i s0[registers], s1[registers], s2[registers];
#pragma GCC unroll 4
        for (int k = 0; k < registers; ++k)
        {
            s0[k] = _mm512_loadu_si512 (at[0] + k);
            s1[k] = _mm512_loadu_si512 (at[1] + k);
            s2[k] = _mm512_loadu_si512 (at[2] + k);
        }
        // The order of the steps matters: one may read a row that an earlier one wrote. Columns do
        // not depend on each other, so finishing every step on 64 columns gives what whole rows in
        // turn would give.
        for (size_t n = 0; n < count; ++n)
        {
            const BoxChainStep& step = steps[n];
            // Any pass other than 0 or 1 is taken as the third.
            if (step.pass == 0)
                chainStep (s0, step, i);
            else if (step.pass == 1)
                chainStep (s1, step, i);
            else
                chainStep (s2, step, i);
        }
#pragma GCC unroll 4
        // Stored once after the last step, so the caller can continue the chain with a further
        // list of steps on the same sums.
        for (int k = 0; k < registers; ++k)
        {
            _mm512_storeu_si512 ((__m512i*) at[0] + k, s0[k]);
            _mm512_storeu_si512 ((__m512i*) at[1] + k, s1[k]);
            _mm512_storeu_si512 ((__m512i*) at[2] + k, s2[k]);
        }
    }
    return i;
}
} // namespace

// The 32-bit sums, divided by each step's count.
TW_TARGET_AVX512BW size_t boxChainLongAvx512 (juce::int32* const* sums, size_t bytes, const BoxChainStep* steps,
                                              size_t count) noexcept
{
    return runChain (sums, bytes, steps, count);
}

// The 16-bit sums, divided through each step's word. They take half the registers, but every total
// plus its rounding half must fit in 65535.
TW_TARGET_AVX512BW size_t boxChainWordAvx512 (juce::uint16* const* sums, size_t bytes, const BoxChainStep* steps,
                                              size_t count) noexcept
{
    return runChain (sums, bytes, steps, count);
}

// The address of the single destination serves as an array of one.
TW_TARGET_AVX512 int gaussianPixelsSingleAvx512 (const double* kernel, const float* kernelSingle, int n,
                                                 const float* const* taps, int count, juce::uint8* destination)
{
    return gaussianRowsSingleAvx512<1> (kernel, kernelSingle, n, taps, count, &destination);
}

// The rows must be consecutive, with taps holding n + rows - 1 pointers. Groups of 4 and 2 have
// their own forms; any other value of rows fills just the first destination, so a caller has to
// split its rows into 4s, 2s and 1s. The returned pixel count holds for each row done.
TW_TARGET_AVX512 int gaussianPixelsSingleAvx512Rows (const double* kernel, const float* kernelSingle, int n,
                                                     const float* const* taps, int count, int rows,
                                                     juce::uint8* const* destinations)
{
    if (rows == 4)
        return gaussianRowsSingleAvx512<4> (kernel, kernelSingle, n, taps, count, destinations);
    if (rows == 2)
        return gaussianRowsSingleAvx512<2> (kernel, kernelSingle, n, taps, count, destinations);
    return gaussianRowsSingleAvx512<1> (kernel, kernelSingle, n, taps, count, destinations);
}
} // namespace unsharpkernels

#pragma GCC diagnostic pop
