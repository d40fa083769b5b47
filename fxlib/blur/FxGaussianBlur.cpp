#include "fxlib/blur/FxGaussianBlur.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

std::vector<int> gaussianKernel (double sigma, int& halfWidth)
{
    const double twoSigmaSquared = 2.0 * sigma * sigma;
    const double reach = std::ceil (std::sqrt (-twoSigmaSquared * std::log (1.0 / 255.0)));
    int n = (int) (2.0 * reach);
    if (n % 2 == 0)
        ++n;
    const int h = n / 2;
    std::vector<int> taps ((size_t) (2 * h + 1));
    taps[(size_t) h] = 255;
    for (int i = 1; i <= h; ++i)
    {
        const int k = (int) (std::exp (-(double) i * i / twoSigmaSquared) * 255.0);
        taps[(size_t) (h - i)] = k;
        taps[(size_t) (h + i)] = k;
    }
    halfWidth = h;
    return taps;
}

namespace
{
// The loops of the two passes, on whole lines of sums.
template <typename Acc>
void bytesToSums (const juce::uint8* in, Acc* out, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = (Acc) in[x];
}
// acc = k0 * centre + kFirst * first
template <typename Acc>
void startSums (Acc* acc, const Acc* centre, const Acc* first, Acc k0, Acc kFirst, int n)
{
    for (int x = 0; x < n; ++x)
        acc[x] = k0 * centre[x] + kFirst * first[x];
}
// acc += k * (before + after)
template <typename Acc>
void addPair (Acc* acc, const Acc* before, const Acc* after, Acc k, int n)
{
    for (int x = 0; x < n; ++x)
        acc[x] += k * (before[x] + after[x]);
}
template <typename Acc>
void sumsToBytes (const Acc* acc, Acc total, juce::uint8* out, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = (juce::uint8) (int) (acc[x] / total);
}

// Sums of taps times bytes are whole numbers: a float holds them exactly while they stay below
// 2^24, and the quotient of two such floats truncates to the integer quotient (their difference
// from the next integer, at least 1 / total, is above half a float step below 256). Larger
// kernels sum in double.
template <typename Acc>
struct GaussianPasses
{
    const std::vector<int>& taps; // 2h + 1, centre at h
    int h;
    Acc total;

    // acc and out for n positions: the sum over i = -h..h - 1 of K(i) * line(p + i) / total, where
    // line (i) gives the values at offset i of each position.
    template <typename Line>
    void convolve (Line line, Acc* acc, juce::uint8* out, int n) const
    {
        startSums (acc, line (0), line (-h), (Acc) taps[(size_t) h], (Acc) taps[0], n);
        for (int i = 1; i < h; ++i)
            addPair (acc, line (-i), line (i), (Acc) taps[(size_t) (h + i)], n);
        sumsToBytes (acc, total, out, n);
    }

    void run (SxImageAlphaByte& image) const
    {
        const int w = image.width, hgt = image.height;
        std::vector<Acc> acc ((size_t) w);
        // Columns, whole rows at a time so that memory is read in order. A ring of the 2h rows
        // around the output row holds their values from before the pass (edge rows repeated), so
        // each row can be written back as soon as it is done.
        {
            const int slots = 2 * h;
            std::vector<Acc> ring ((size_t) w * (size_t) slots);
            auto slot = [&] (int j) { return ring.data() + (size_t) ((j + h) % slots) * (size_t) w; };
            for (int j = -h; j < h - 1; ++j)
                bytesToSums (image.getLinePointer (std::clamp (j, 0, hgt - 1)), slot (j), w);
            for (int y = 0; y < hgt; ++y)
            {
                bytesToSums (image.getLinePointer (std::min (y + h - 1, hgt - 1)), slot (y + h - 1), w);
                convolve ([&] (int i) -> const Acc* { return slot (y + i); }, acc.data(), image.getLinePointer (y), w);
            }
        }
        // Rows: each padded with h copies of its end values.
        std::vector<Acc> padded ((size_t) (w + 2 * h));
        const Acc* centre = padded.data() + h;
        for (int y = 0; y < hgt; ++y)
        {
            juce::uint8* row = image.getLinePointer (y);
            bytesToSums (row, padded.data() + h, w);
            std::fill (padded.begin(), padded.begin() + h, padded[(size_t) h]);
            std::fill (padded.end() - h, padded.end(), padded[(size_t) (h + w - 1)]);
            convolve ([&] (int i) { return centre + i; }, acc.data(), row, w);
        }
    }
};
#if defined(__SSE2__)
// The float form's sums on 16-bit lanes: the two values a tap pair weighs alike are added as
// 16-bit numbers (at most 510) and two taps are applied at once by a multiply-add of 16-bit pairs
// into 32-bit sums, eight positions a step. The sums are the same whole numbers, divided in single
// precision as in the float form. For kernels whose sums stay below 2^24.
// The AVX2 form works on lines of floats, each byte converted once: every sum of taps times values
// is a whole number below 2^24, which single precision holds exactly however the multiplies and
// adds are grouped or fused, and the quotients are the byte form's.
#define TW_GAUSS_AVX2 __attribute__ ((target ("avx2,fma")))

TW_GAUSS_AVX2 void bytesToFloatsAvx2 (const juce::uint8* in, float* out, int n)
{
    int x = 0;
    for (; x + 8 <= n; x += 8)
        _mm256_storeu_ps (out + x, _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (
                                       _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + x)))));
    for (; x < n; ++x)
        out[x] = (float) in[x];
}

// trunc(sum / total) for whole sums 0..255 total below 2^24, without a division: the product with
// the rounded reciprocal lies within 255 * 2^-23 of the true quotient, whose fraction is a whole
// number of 1 / total steps, so its truncation is the quotient or one either side of it, and the
// remainder (exact: every term is a whole number below 2^24) says which.
TW_GAUSS_AVX2 inline __m256i quotients (__m256 sum, __m256 total, __m256 reciprocal)
{
    const __m256 q = _mm256_round_ps (_mm256_mul_ps (sum, reciprocal), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 remainder = _mm256_fnmadd_ps (q, total, sum);
    const __m256i over = _mm256_castps_si256 (_mm256_cmp_ps (remainder, total, _CMP_GE_OQ));
    const __m256i under = _mm256_castps_si256 (_mm256_cmp_ps (remainder, _mm256_setzero_ps(), _CMP_LT_OQ));
    // The masks are -1 where true.
    return _mm256_add_epi32 (_mm256_sub_epi32 (_mm256_cvttps_epi32 (q), over), under);
}

// Sums for eight positions from x: k[0] times the centre, first times the line at -h, and k[i]
// times the two lines at -i and i.
TW_GAUSS_AVX2 inline __m256i eightQuotients (const float* k, float first, int h, __m256 total, __m256 reciprocal,
                                             const float* const* lines, int x)
{
    const float* const* line = lines + h;
    __m256 acc = _mm256_fmadd_ps (_mm256_loadu_ps (line[0] + x), _mm256_set1_ps (k[0]),
                                  _mm256_mul_ps (_mm256_loadu_ps (line[-h] + x), _mm256_set1_ps (first)));
    for (int i = 1; i < h; ++i)
        acc = _mm256_fmadd_ps (_mm256_add_ps (_mm256_loadu_ps (line[-i] + x), _mm256_loadu_ps (line[i] + x)),
                               _mm256_set1_ps (k[i]), acc);
    return quotients (acc, total, reciprocal);
}

TW_GAUSS_AVX2 void convolveFloatsAvx2 (const float* k, float first, int h, float total, const float* const* lines,
                                       juce::uint8* out, int n)
{
    const float* const* line = lines + h;
    const __m256 vTotal = _mm256_set1_ps (total), reciprocal = _mm256_set1_ps (1.0f / total);
    int x = 0;
    for (; x + 32 <= n; x += 32)
    {
        // Four independent sums a step keep the multiply-adds busy (named, so that they stay in
        // registers).
        const __m256 k0 = _mm256_set1_ps (k[0]), kFirst = _mm256_set1_ps (first);
        const float* c = line[0] + x;
        const float* f = line[-h] + x;
        __m256 a0 = _mm256_fmadd_ps (_mm256_loadu_ps (c), k0, _mm256_mul_ps (_mm256_loadu_ps (f), kFirst));
        __m256 a1 = _mm256_fmadd_ps (_mm256_loadu_ps (c + 8), k0, _mm256_mul_ps (_mm256_loadu_ps (f + 8), kFirst));
        __m256 a2 = _mm256_fmadd_ps (_mm256_loadu_ps (c + 16), k0, _mm256_mul_ps (_mm256_loadu_ps (f + 16), kFirst));
        __m256 a3 = _mm256_fmadd_ps (_mm256_loadu_ps (c + 24), k0, _mm256_mul_ps (_mm256_loadu_ps (f + 24), kFirst));
        for (int i = 1; i < h; ++i)
        {
            const __m256 tap = _mm256_set1_ps (k[i]);
            const float* before = line[-i] + x;
            const float* after = line[i] + x;
            a0 = _mm256_fmadd_ps (_mm256_add_ps (_mm256_loadu_ps (before), _mm256_loadu_ps (after)), tap, a0);
            a1 = _mm256_fmadd_ps (_mm256_add_ps (_mm256_loadu_ps (before + 8), _mm256_loadu_ps (after + 8)), tap, a1);
            a2 = _mm256_fmadd_ps (_mm256_add_ps (_mm256_loadu_ps (before + 16), _mm256_loadu_ps (after + 16)), tap, a2);
            a3 = _mm256_fmadd_ps (_mm256_add_ps (_mm256_loadu_ps (before + 24), _mm256_loadu_ps (after + 24)), tap, a3);
        }
        const __m256i q0 = quotients (a0, vTotal, reciprocal), q1 = quotients (a1, vTotal, reciprocal);
        const __m256i q2 = quotients (a2, vTotal, reciprocal), q3 = quotients (a3, vTotal, reciprocal);
        // The in-half packs leave the groups of four as 0, 2, 4, 6 | 1, 3, 5, 7.
        const __m256i bytes = _mm256_packus_epi16 (_mm256_packs_epi32 (q0, q1), _mm256_packs_epi32 (q2, q3));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                             _mm256_permutevar8x32_epi32 (bytes, _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7)));
    }
    for (; x + 8 <= n; x += 8)
    {
        const __m256i q = eightQuotients (k, first, h, vTotal, reciprocal, lines, x);
        const __m128i words = _mm_packs_epi32 (_mm256_castsi256_si128 (q), _mm256_extracti128_si256 (q, 1));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (words, words));
    }
    for (; x < n; ++x)
    {
        float sum = k[0] * line[0][x] + first * line[-h][x];
        for (int i = 1; i < h; ++i)
            sum += k[i] * (line[-i][x] + line[i][x]);
        out[x] = (juce::uint8) (int) (sum / total);
    }
}

struct GaussianFloatPassesAvx2
{
    const std::vector<int>& taps; // 2h + 1, centre at h
    int h;
    float total;

    TW_GAUSS_AVX2 void run (SxImageAlphaByte& image) const
    {
        const int w = image.width, hgt = image.height;
        std::vector<float> k ((size_t) h);
        for (int i = 0; i < h; ++i)
            k[(size_t) i] = (float) taps[(size_t) (h + i)];
        const float first = (float) taps[0];
        const int slots = 2 * h;
        std::vector<const float*> lines ((size_t) slots);
        // Columns, in strips narrow enough that the 2h lines of a strip stay in the first-level
        // cache: a ring of the 2h rows around the output row keeps their values from before the
        // pass, so each row can be written back as soon as it is done.
        {
            const int strip = std::min (w, std::max (32, 6144 / h / 32 * 32));
            std::vector<float> ring ((size_t) strip * (size_t) slots);
            auto slot = [&] (int j) { return ring.data() + (size_t) ((j + h) % slots) * (size_t) strip; };
            for (int x0 = 0; x0 < w; x0 += strip)
            {
                const int n = std::min (strip, w - x0);
                for (int j = -h; j < h - 1; ++j)
                    bytesToFloatsAvx2 (image.getLinePointer (std::clamp (j, 0, hgt - 1)) + x0, slot (j), n);
                for (int y = 0; y < hgt; ++y)
                {
                    bytesToFloatsAvx2 (image.getLinePointer (std::min (y + h - 1, hgt - 1)) + x0, slot (y + h - 1), n);
                    for (int i = -h; i < h; ++i)
                        lines[(size_t) (i + h)] = slot (y + i);
                    convolveFloatsAvx2 (k.data(), first, h, total, lines.data(), image.getLinePointer (y) + x0, n);
                }
            }
        }
        // Rows: each padded with h copies of its end values.
        std::vector<float> padded ((size_t) (w + 2 * h));
        for (int i = -h; i < h; ++i)
            lines[(size_t) (i + h)] = padded.data() + h + i;
        for (int y = 0; y < hgt; ++y)
        {
            juce::uint8* row = image.getLinePointer (y);
            bytesToFloatsAvx2 (row, padded.data() + h, w);
            std::fill (padded.begin(), padded.begin() + h, (float) row[0]);
            std::fill (padded.end() - h, padded.end(), (float) row[w - 1]);
            convolveFloatsAvx2 (k.data(), first, h, total, lines.data(), row, w);
        }
    }
};

struct GaussianBytePasses
{
    const std::vector<int>& taps; // 2h + 1, centre at h
    int h;
    float total;

    // out[p] for n positions, lines[i + h] holding the bytes at offset i (-h..h - 1) of each
    // position.
    void convolve (const juce::uint8* const* lines, juce::uint8* out, int n) const
    {
        auto line = [&] (int i) { return lines[i + h]; };
        const __m128i zero = _mm_setzero_si128();
        const __m128 vTotal = _mm_set1_ps (total);
        auto widen = [&] (const juce::uint8* p, int x)
        { return _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p + x)), zero); };
        auto pairTaps = [] (int a, int b) { return _mm_set1_epi32 ((int) ((unsigned) a | ((unsigned) b << 16))); };
        const juce::uint8* centre = line (0);
        const juce::uint8* first = line (-h);
        const __m128i centreTaps = pairTaps (taps[(size_t) h], taps[0]);
        int x = 0;
        for (; x + 8 <= n; x += 8)
        {
            __m128i lo, hi;
            {
                const __m128i a = widen (centre, x), b = widen (first, x);
                lo = _mm_madd_epi16 (_mm_unpacklo_epi16 (a, b), centreTaps);
                hi = _mm_madd_epi16 (_mm_unpackhi_epi16 (a, b), centreTaps);
            }
            for (int i = 1; i < h; i += 2)
            {
                const int j = i + 1;
                const __m128i a = _mm_add_epi16 (widen (line (-i), x), widen (line (i), x));
                const __m128i b = j < h ? _mm_add_epi16 (widen (line (-j), x), widen (line (j), x)) : zero;
                const __m128i k = pairTaps (taps[(size_t) (h + i)], j < h ? taps[(size_t) (h + j)] : 0);
                lo = _mm_add_epi32 (lo, _mm_madd_epi16 (_mm_unpacklo_epi16 (a, b), k));
                hi = _mm_add_epi32 (hi, _mm_madd_epi16 (_mm_unpackhi_epi16 (a, b), k));
            }
            const __m128i qLo = _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (lo), vTotal));
            const __m128i qHi = _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (hi), vTotal));
            const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (qLo, qHi), zero);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + x), bytes);
        }
        for (; x < n; ++x)
        {
            int sum = taps[(size_t) h] * centre[x] + taps[0] * first[x];
            for (int i = 1; i < h; ++i)
                sum += taps[(size_t) (h + i)] * (line (-i)[x] + line (i)[x]);
            out[x] = (juce::uint8) (int) ((float) sum / total);
        }
    }

    void run (SxImageAlphaByte& image) const
    {
        const int w = image.width, hgt = image.height;
        // Columns: a ring of the 2h rows around the output row keeps their bytes from before the
        // pass, so each row can be written back as soon as it is done.
        {
            const int slots = 2 * h;
            std::vector<juce::uint8> ring ((size_t) w * (size_t) slots);
            auto slot = [&] (int j) { return ring.data() + (size_t) ((j + h) % slots) * (size_t) w; };
            auto load = [&] (int j)
            { std::memcpy (slot (j), image.getLinePointer (std::clamp (j, 0, hgt - 1)), (size_t) w); };
            for (int j = -h; j < h - 1; ++j)
                load (j);
            std::vector<const juce::uint8*> lines ((size_t) slots);
            for (int y = 0; y < hgt; ++y)
            {
                load (y + h - 1);
                for (int i = -h; i < h; ++i)
                    lines[(size_t) (i + h)] = slot (y + i);
                convolve (lines.data(), image.getLinePointer (y), w);
            }
        }
        // Rows: each padded with h copies of its end values.
        std::vector<juce::uint8> padded ((size_t) (w + 2 * h));
        std::vector<const juce::uint8*> shifted ((size_t) (2 * h));
        for (int i = -h; i < h; ++i)
            shifted[(size_t) (i + h)] = padded.data() + h + i;
        for (int y = 0; y < hgt; ++y)
        {
            juce::uint8* row = image.getLinePointer (y);
            std::memcpy (padded.data() + h, row, (size_t) w);
            std::fill (padded.begin(), padded.begin() + h, row[0]);
            std::fill (padded.end() - h, padded.end(), row[w - 1]);
            convolve (shifted.data(), row, w);
        }
    }
};
#endif
} // namespace

void gaussianBlurAlpha (SxImageAlphaByte& image, double radius)
{
    if (! (radius > 0.0) || image.width <= 0 || image.height <= 0)
        return;
    const double d = std::abs (radius * (double) 1.35f) + 1.0;
    const double sigma = std::sqrt (d * d / (-2.0 * std::log (1.0 / 255.0)));
    int h = 0;
    const std::vector<int> taps = gaussianKernel (sigma, h);
    // The tap at +h (at most 1) is not taken: the window is -h..h - 1.
    std::int64_t total = 0;
    for (int i = 0; i < 2 * h; ++i)
        total += taps[(size_t) i];
    if (h < 1 || total <= 0)
        return;
    if (total * 255 < (1 << 24))
#if defined(__SSE2__)
    {
        static const bool hasFma = __builtin_cpu_supports ("fma");
        if (sxrows::hasAvx2() && hasFma)
            GaussianFloatPassesAvx2 { taps, h, (float) total }.run (image);
        else
            GaussianBytePasses { taps, h, (float) total }.run (image);
    }
#else
        GaussianPasses<float> { taps, h, (float) total }.run (image);
#endif
    else
        GaussianPasses<double> { taps, h, (double) total }.run (image);
}
