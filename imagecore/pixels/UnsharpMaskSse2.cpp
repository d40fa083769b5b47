/*
 * Sharpens, blurs and turns rows of four-byte pixels with SSE2 registers, sixteen bytes or a pixel
 * or two at a time. The sharpening functions share one loop that widens bytes to 32-bit lanes,
 * hands them to a rule and packs the results back with saturation. The Gaussian functions weight
 * and add taps in double precision and round each pixel the same way. The box functions slide a
 * window by adding the row or pixel that enters and subtracting the one that leaves, so the sums
 * must carry over from step to step and the steps must run in order. The 32-bit row step and the
 * column pass first hand work to wider instruction sets where the processor check allows.
 */
#include "imagecore/pixels/UnsharpMaskInternal.h"
#include <cstring>
#include <vector>

namespace
{
// o + floor(float(o - b) * amount) for four bytes widened to 32-bit lanes.
inline __m128i sharpenSingle (__m128i o, __m128i b, __m128 amount) noexcept
{
    // The difference lies in -255 .. 255, which float holds exactly, so the product is the only
    // rounding before the floor.
    const __m128 x = _mm_mul_ps (_mm_cvtepi32_ps (_mm_sub_epi32 (o, b)), amount);
    // With o = 10, b = 13 and amount 0.5, x is -1.5 and truncates to -1. Since -1 > -1.5 the
    // comparison gives all ones, which is -1 as an integer, so adding it makes -2, the floor, and
    // the result is 8.
    __m128i t = _mm_cvttps_epi32 (x);
    // Truncation rounds negative values up; step those back down to the floor.
    t = _mm_add_epi32 (t, _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (t), x)));
    return _mm_add_epi32 (o, t);
}

// The same with the products in double precision, two lanes at a time.
inline __m128i floorTwo (__m128i d, __m128d amount) noexcept
{
    // The conversion reads only the two low lanes of d, so the caller has to move the upper pair
    // down for a second call.
    const __m128d x = _mm_mul_pd (_mm_cvtepi32_pd (d), amount);
    __m128i t = _mm_cvttpd_epi32 (x);
    const __m128d back = _mm_cvtepi32_pd (t);
    // The double comparison leaves a 64-bit mask per lane. Dwords 0 and 2 are gathered into the
    // two low lanes to line up with the two integers in t. The upper two lanes of the sum mean
    // nothing and must be dropped by the caller.
    const __m128i stepDown = _mm_shuffle_epi32 (_mm_castpd_si128 (_mm_cmpgt_pd (back, x)), _MM_SHUFFLE (3, 3, 2, 0));
    return _mm_add_epi32 (t, stepDown);
}

inline __m128i sharpenDouble (__m128i o, __m128i b, __m128d amount) noexcept
{
    const __m128i d = _mm_sub_epi32 (o, b);
    const __m128i lo = floorTwo (d, amount);
    // The shuffle swaps the halves of d, bringing lanes 2 and 3 to where floorTwo reads them.
    const __m128i hi = floorTwo (_mm_shuffle_epi32 (d, _MM_SHUFFLE (1, 0, 3, 2)), amount);
    // Joining the low halves restores lane order 0 to 3 and discards the meaningless upper lanes
    // of both results.
    return _mm_add_epi32 (o, _mm_unpacklo_epi64 (lo, hi));
}

// Runs a sharpening rule over whole groups of sixteen bytes. The rule gets original and blurred
// values as four 32-bit lanes each and returns unclamped results. Both inputs of a group are
// loaded before its output is stored, so out may be the very same pointer as o or b.
template <typename Lanes>
size_t combineSimd (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n, Lanes&& lanes)
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m128i ov = _mm_loadu_si128 ((const __m128i*) (o + i));
        const __m128i bv = _mm_loadu_si128 ((const __m128i*) (b + i));
        // Interleaving with zero is a zero extension: bytes become 16-bit lanes here and 32-bit
        // lanes below. Low halves go to r0 and r1, high halves to r2 and r3, which is the order
        // the packing needs to put the bytes back in place.
        const __m128i oLo = _mm_unpacklo_epi8 (ov, zero), oHi = _mm_unpackhi_epi8 (ov, zero);
        const __m128i bLo = _mm_unpacklo_epi8 (bv, zero), bHi = _mm_unpackhi_epi8 (bv, zero);
        const __m128i r0 = lanes (_mm_unpacklo_epi16 (oLo, zero), _mm_unpacklo_epi16 (bLo, zero));
        const __m128i r1 = lanes (_mm_unpackhi_epi16 (oLo, zero), _mm_unpackhi_epi16 (bLo, zero));
        const __m128i r2 = lanes (_mm_unpacklo_epi16 (oHi, zero), _mm_unpacklo_epi16 (bHi, zero));
        const __m128i r3 = lanes (_mm_unpackhi_epi16 (oHi, zero), _mm_unpackhi_epi16 (bHi, zero));
        // Signed saturation to 16 bits, then unsigned saturation to bytes: the clamp to 0..255.
        _mm_storeu_si128 ((__m128i*) (out + i), _mm_packus_epi16 (_mm_packs_epi32 (r0, r1), _mm_packs_epi32 (r2, r3)));
    }
    // With n = 40 this is 32, leaving eight bytes to the caller; below sixteen it is 0 and nothing
    // has been written.
    return i;
}

// Four channel sums (two per register) rounded to bytes: (int) (sum + 0.5), saturated to 0..255.
inline void storeRoundedPixel (__m128d lo, __m128d hi, juce::uint8* destination) noexcept
{
    // Adding a half and truncating rounds halves up for sums that are not negative: 12.5 becomes
    // 13 and 12.49 becomes 12.
    const __m128d half05 = _mm_set1_pd (0.5);
    const __m128i a = _mm_cvttpd_epi32 (_mm_add_pd (lo, half05));
    const __m128i b = _mm_cvttpd_epi32 (_mm_add_pd (hi, half05));
    __m128i q = _mm_unpacklo_epi64 (a, b);
    // Packing q with itself only fills the upper half; the pixel is the lowest four bytes after
    // both packs.
    q = _mm_packs_epi32 (q, q);
    q = _mm_packus_epi16 (q, q);
    const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
    // The copy writes exactly four bytes and asks for no alignment of destination.
    std::memcpy (destination, &word, 4);
}

// Widens one pixel to four 32-bit lanes, channel 0 in the lowest. It reads just the four bytes of
// the pixel, so it can be used on the last pixel of a row where a sixteen-byte load would run past
// the end.
inline __m128i loadPixelLanes (const juce::uint8* p) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_cvtsi32_si128 ((int) ((juce::uint32) p[0] | ((juce::uint32) p[1] << 8) |
                                          ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24)));
    v = _mm_unpacklo_epi8 (v, zero);
    return _mm_unpacklo_epi16 (v, zero);
}
} // namespace

namespace unsharpkernels
{
void bytesToFloats (const juce::uint8* bytes, float* floats, size_t count) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    // A float holds every byte value exactly, so the vector steps and the plain loop for the last
    // count % 16 bytes give the same numbers.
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

size_t combineSingleSse2 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n, float amount)
{
    // The amount is spread over the lanes once and captured by value, so the loop doesn't repeat
    // it for each group.
    const __m128 a = _mm_set1_ps (amount);
    return combineSimd (o, b, out, n, [a] (__m128i ov, __m128i bv) { return sharpenSingle (ov, bv, a); });
}

// Keeps the product in double because the floor is sensitive to it: a product just under a whole
// number may round up to it in float and come out one higher.
size_t combineDoublesSse2 (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n, double amount)
{
    const __m128d a = _mm_set1_pd (amount);
    return combineSimd (o, b, out, n, [a] (__m128i ov, __m128i bv) { return sharpenDouble (ov, bv, a); });
}

void gaussianPixelsSse2 (const double* kernel, int n, const double* const* taps, int count, juce::uint8* destination)
{
    int x = 0;
    // Two pixels per step: four independent chains of additions keep the adder busy.
    for (; x + 1 < count; x += 2)
    {
        // Each pixel has its own pair of sums, lo for channels 0 and 1 and hi for channels 2 and
        // 3. The pairs never mix, so a pixel's result doesn't depend on being handled in a pair.
        __m128d lo0 = _mm_setzero_pd(), hi0 = _mm_setzero_pd(), lo1 = _mm_setzero_pd(), hi1 = _mm_setzero_pd();
        const size_t o = (size_t) x * 4;
        for (int j = 0; j < n; ++j)
        {
            const __m128d k = _mm_set1_pd (kernel[j]);
            const double* q = taps[j] + o;
            lo0 = _mm_add_pd (lo0, _mm_mul_pd (k, _mm_loadu_pd (q)));
            hi0 = _mm_add_pd (hi0, _mm_mul_pd (k, _mm_loadu_pd (q + 2)));
            lo1 = _mm_add_pd (lo1, _mm_mul_pd (k, _mm_loadu_pd (q + 4)));
            hi1 = _mm_add_pd (hi1, _mm_mul_pd (k, _mm_loadu_pd (q + 6)));
        }
        storeRoundedPixel (lo0, hi0, destination + o);
        storeRoundedPixel (lo1, hi1, destination + o + 4);
    }
    // Runs at most once, for the last pixel of an odd count. It repeats the operations in the same
    // order as the paired loop, which keeps the bytes independent of where a pixel falls.
    for (; x < count; ++x)
    {
        __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
        const size_t o = (size_t) x * 4;
        for (int j = 0; j < n; ++j)
        {
            const __m128d k = _mm_set1_pd (kernel[j]);
            lo = _mm_add_pd (lo, _mm_mul_pd (k, _mm_loadu_pd (taps[j] + o)));
            hi = _mm_add_pd (hi, _mm_mul_pd (k, _mm_loadu_pd (taps[j] + o + 2)));
        }
        storeRoundedPixel (lo, hi, destination + o);
    }
}

void gaussianEndPixelSse2 (const double* kernel, int n, const juce::uint8* source, int length, int k,
                           juce::uint8* destination)
{
    const int half = n / 2;
    // Keeps the source index k - half + j within 0 .. length - 1. With n = 5 and length = 10, k =
    // 0 gives j = 2 .. 4, which are pixels 0 to 2, and k = 9 gives j = 0 .. 2, which are pixels 7
    // to 9. For a k inside the line the middle tap is always among them.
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
    // Dividing by the weight actually used keeps a line of one colour at that colour up to its
    // ends; without it the ends would darken. The weights of the inside taps must not add up to
    // zero.
    const __m128d total = _mm_set1_pd (weight);
    storeRoundedPixel (_mm_div_pd (lo, total), _mm_div_pd (hi, total), destination + (size_t) k * 4);
}

// (acc + coverage / 2) / coverage is taken as a float division: the numerator stays below 2^24
// and the quotient below 256, so the truncated float quotient is the integer quotient.
void boxBlurLineFour (int output, int W, const juce::uint8* source, juce::uint8* destination, int length)
{
    // lead is the pixel entering the window and trail the one leaving it, so after a step acc
    // covers trail + 1 .. lead, cut to the line. output normally starts below zero: those steps
    // fill the window before anything is written.
    int lead = 0, trail = -W;
    __m128i acc = _mm_setzero_si128();
    while (output < length)
    {
        // Counts the window's pixels inside the line. With W = 3, length = 5 and a start at output
        // -1, output 0 has lead 1 and trail -2, giving 1 - (-1) = 2; output 2 gives 3 - 0 = 3;
        // output 4 has lead 5 and trail 2, giving 4 - 2 = 2.
        const int coverage = std::min (lead, length - 1) - std::max (trail, -1);
        if (lead < length)
            acc = _mm_add_epi32 (acc, loadPixelLanes (source + (size_t) lead * 4));
        if (trail >= 0)
            acc = _mm_sub_epi32 (acc, loadPixelLanes (source + (size_t) trail * 4));
        if (output >= 0)
        {
            // Adding half the divisor first rounds to nearest with halves up: a sum of 7 over 2
            // pixels gives (7 + 1) / 2 = 4.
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

void boxStepFour (const BoxRowStep& step) noexcept
{
    // wide is the part that whole sixteen-byte steps can cover; the rest goes pixel by pixel,
    // which is why bytes has to be a multiple of four.
    const size_t bytes = step.bytes, wide = bytes / 16 * 16;
    const juce::uint8* add = step.add;
    const juce::uint8* sub = step.sub;
    juce::uint8* dest = step.dest;
    juce::int32* sums = step.sums;
    const __m128i zero = _mm_setzero_si128();
    // One divisor serves the whole row, since every column has the same number of pixels under the
    // box at a given step.
    const BoxDivisor divisor (step.count);
    auto quotient = [&] (__m128i a) { return divisor.quotients (a); };
    // The widest registers first, the next ones on what is left: every form gives the same sums
    // and quotients.
    size_t i = hasAvx512() ? boxStepAvx512 (step) : 0;
    // The second form starts where the first stopped, with all pointers moved on by i. A null
    // pointer must stay null rather than be offset, because null is what marks a row as absent.
    if (hasAvx2() && i < bytes)
        i += boxStepAvx2 ({ sums + i, bytes - i, add != nullptr ? add + i : nullptr, sub != nullptr ? sub + i : nullptr,
                            dest != nullptr ? dest + i : nullptr, step.count });
    for (; i < wide; i += 16)
    {
        // Sixteen bytes need sixteen 32-bit sums, hence four registers; k counts registers of four
        // sums, not bytes.
        __m128i a[4];
        for (int k = 0; k < 4; ++k)
            a[k] = _mm_loadu_si128 ((const __m128i*) (sums + i) + k);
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
        // The sums are stored even when there is no dest, as the steps before the first output row
        // exist only to build them up.
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128 ((__m128i*) (sums + i) + k, a[k]);
        if (dest != nullptr)
        {
            const __m128i q01 = _mm_packs_epi32 (quotient (a[0]), quotient (a[1]));
            const __m128i q23 = _mm_packs_epi32 (quotient (a[2]), quotient (a[3]));
            _mm_storeu_si128 ((__m128i*) (dest + i), _mm_packus_epi16 (q01, q23));
        }
    }
    for (; i < bytes; i += 4)
    {
        __m128i a = _mm_loadu_si128 ((const __m128i*) (sums + i));
        if (add != nullptr)
            a = _mm_add_epi32 (a, loadPixelLanes (add + i));
        if (sub != nullptr)
            a = _mm_sub_epi32 (a, loadPixelLanes (sub + i));
        _mm_storeu_si128 ((__m128i*) (sums + i), a);
        if (dest != nullptr)
        {
            __m128i q = quotient (a);
            q = _mm_packs_epi32 (q, q);
            q = _mm_packus_epi16 (q, q);
            const juce::uint32 word = (juce::uint32) _mm_cvtsi128_si32 (q);
            std::memcpy (dest + i, &word, 4);
        }
    }
}

void boxColumnsFour (int W, int evenOffset, const SxImageRgbaBytes& in, SxImageRgbaBytes& out)
{
    // A false return means nothing was written, so the general pass below can start from scratch.
    if (hasAvx512Bw() && boxColumnsNarrowAvx512 (W, evenOffset, in, out))
        return;
    const int h = in.height;
    // Places the window around the output row. W = 5 starts at -2, two rows either side. W = 4
    // starts at -1 with evenOffset 1, averaging rows y - 2 .. y + 1, and otherwise at -2,
    // averaging y - 1 .. y + 2.
    int output = (W % 2 == 1) ? -((W - 1) / 2) : (evenOffset == 1 ? 1 - W / 2 : -(W / 2));
    int lead = 0, trail = -W;
    const size_t bytes = (size_t) in.width * 4;
    // One sum per byte of a row, zero before the first row enters; they carry the window from one
    // step to the next.
    std::vector<juce::int32> sums (bytes, 0);
    auto rowBytes = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<const juce::uint8*> (im.getLinePointer (y)); };
    while (output < h)
    {
        const int coverage = std::min (lead, h - 1) - std::max (trail, -1);
        // The input row with the number of the row being written is still needed, because it is
        // subtracted when trail reaches it. Writing into the same picture would take off blurred
        // values and spoil the sums.
        boxStepFour (
            { sums.data(), bytes, lead < h ? rowBytes (in, lead) : nullptr, trail >= 0 ? rowBytes (in, trail) : nullptr,
              output >= 0 ? reinterpret_cast<juce::uint8*> (out.getLinePointer (output)) : nullptr, coverage });
        ++lead;
        ++output;
        ++trail;
    }
}

void boxWordStepSse2 (juce::uint16* sums, size_t first, size_t end, const juce::uint8* add, const juce::uint8* sub,
                      juce::uint8* dest, const WordDivisor& divisor) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    // Sums and bytes share the index i, so a group uses two registers of eight sums. The loop has
    // no remainder step: a span that isn't a multiple of sixteen would be overrun.
    for (size_t i = first; i < end; i += 16)
    {
        __m128i s0 = _mm_loadu_si128 ((const __m128i*) (sums + i));
        __m128i s1 = _mm_loadu_si128 ((const __m128i*) (sums + i + 8));
        if (add != nullptr)
        {
            const __m128i v = _mm_loadu_si128 ((const __m128i*) (add + i));
            s0 = _mm_add_epi16 (s0, _mm_unpacklo_epi8 (v, zero));
            s1 = _mm_add_epi16 (s1, _mm_unpackhi_epi8 (v, zero));
        }
        // Adding before subtracting lets a sum briefly hold one row more than the box. At the
        // widest box that is at most 255 * 257 = 65535, which still fits in 16 bits.
        if (sub != nullptr)
        {
            const __m128i v = _mm_loadu_si128 ((const __m128i*) (sub + i));
            s0 = _mm_sub_epi16 (s0, _mm_unpacklo_epi8 (v, zero));
            s1 = _mm_sub_epi16 (s1, _mm_unpackhi_epi8 (v, zero));
        }
        _mm_storeu_si128 ((__m128i*) (sums + i), s0);
        _mm_storeu_si128 ((__m128i*) (sums + i + 8), s1);
        // The quotients are averages of bytes and so at most 255; the pack only narrows them and
        // its saturation does not come into play.
        if (dest != nullptr)
            _mm_storeu_si128 ((__m128i*) (dest + i), _mm_packus_epi16 (divisor.quotients (s0), divisor.quotients (s1)));
    }
}

void transposePixels (const juce::uint32* source, size_t sourceStride, juce::uint32* destination,
                      size_t destinationStride, int rows, int columns)
{
    int r = 0;
    for (; r + 4 <= rows; r += 4)
    {
        // Strides count pixels, not bytes, and may exceed the width, so either side can be a part
        // of a larger picture.
        const juce::uint32* s = source + (size_t) r * sourceStride;
        int c = 0;
        for (; c + 4 <= columns; c += 4)
        {
            const __m128i r0 = _mm_loadu_si128 ((const __m128i*) (s + c));
            const __m128i r1 = _mm_loadu_si128 ((const __m128i*) (s + sourceStride + c));
            const __m128i r2 = _mm_loadu_si128 ((const __m128i*) (s + 2 * sourceStride + c));
            const __m128i r3 = _mm_loadu_si128 ((const __m128i*) (s + 3 * sourceStride + c));
            // With rows a, b, c and d, t0 holds a0 b0 a1 b1 and t2 holds c0 d0 c1 d1. Joining
            // their low halves gives a0 b0 c0 d0, the first column as a row; the high halves give
            // the second, and t1 with t3 the last two.
            const __m128i t0 = _mm_unpacklo_epi32 (r0, r1), t1 = _mm_unpackhi_epi32 (r0, r1);
            const __m128i t2 = _mm_unpacklo_epi32 (r2, r3), t3 = _mm_unpackhi_epi32 (r2, r3);
            // The block at source row r, column c lands at destination row c, column r.
            juce::uint32* d = destination + (size_t) c * destinationStride + (size_t) r;
            _mm_storeu_si128 ((__m128i*) d, _mm_unpacklo_epi64 (t0, t2));
            _mm_storeu_si128 ((__m128i*) (d + destinationStride), _mm_unpackhi_epi64 (t0, t2));
            _mm_storeu_si128 ((__m128i*) (d + 2 * destinationStride), _mm_unpacklo_epi64 (t1, t3));
            _mm_storeu_si128 ((__m128i*) (d + 3 * destinationStride), _mm_unpackhi_epi64 (t1, t3));
        }
        // Finishes the one to three columns left of this band of four rows, before the next band
        // starts.
        for (; c < columns; ++c)
            for (int k = 0; k < 4; ++k)
                destination[(size_t) c * destinationStride + (size_t) (r + k)] =
                    s[(size_t) k * sourceStride + (size_t) c];
    }
    // The last one to three rows are moved pixel by pixel over their full width, as a four-row
    // load would read past the source.
    for (; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            destination[(size_t) c * destinationStride + (size_t) r] = source[(size_t) r * sourceStride + (size_t) c];
}
} // namespace unsharpkernels
