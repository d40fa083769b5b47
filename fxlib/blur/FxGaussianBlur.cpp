#include "fxlib/blur/FxGaussianBlur.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <atomic>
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
// The AVX2 form works on lines of 16-bit words, each byte widened once, sixteen positions a step;
// the sums are the byte form's whole numbers.
#define TW_GAUSS_AVX2 __attribute__ ((target ("avx2,fma")))

TW_GAUSS_AVX2 void bytesToWordsAvx2 (const juce::uint8* in, std::uint16_t* out, int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                             _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + x))));
    for (; x < n; ++x)
        out[x] = in[x];
}

// The AVX2 form divides without a division: trunc(sum * reciprocal + bias) in one rounding, with
// the bias half a step of 1 / total, is the quotient whenever the product's error stays below
// that half step. That is checked over every sum that can occur (0..255 total) before the form is
// used (the byte form takes any total that fails), and the last total that passed is remembered.
TW_GAUSS_AVX2 bool biasedQuotientsHold (int total, float reciprocal, float bias)
{
    static std::atomic<int> lastChecked { 0 };
    if (lastChecked.load (std::memory_order_relaxed) == total)
        return true;
    const __m256 vReciprocal = _mm256_set1_ps (reciprocal), vBias = _mm256_set1_ps (bias);
    const __m256i vTotal = _mm256_set1_epi32 (total), step = _mm256_set1_epi32 (8);
    const __m256i end = _mm256_set1_epi32 (255 * total + 1);
    __m256i sums = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    // Walks the quotient n and the remainder along with the sums instead of dividing.
    __m256i n = _mm256_setzero_si256(), rest = sums;
    __m256i wrong = _mm256_setzero_si256();
    for (int sum = 0; sum <= 255 * total; sum += 8)
    {
        for (int carry = 0; carry < 8 / std::max (total, 1) + 1; ++carry)
        {
            const __m256i below = _mm256_cmpgt_epi32 (vTotal, rest); // -1 while rest < total
            n = _mm256_sub_epi32 (n, _mm256_andnot_si256 (below, _mm256_set1_epi32 (-1)));
            rest = _mm256_sub_epi32 (rest, _mm256_andnot_si256 (below, vTotal));
        }
        const __m256i q = _mm256_cvttps_epi32 (_mm256_fmadd_ps (_mm256_cvtepi32_ps (sums), vReciprocal, vBias));
        const __m256i inRange = _mm256_cmpgt_epi32 (end, sums);
        wrong = _mm256_or_si256 (wrong, _mm256_and_si256 (inRange, _mm256_xor_si256 (q, n)));
        sums = _mm256_add_epi32 (sums, step);
        rest = _mm256_add_epi32 (rest, step);
    }
    if (! _mm256_testz_si256 (wrong, wrong))
        return false;
    lastChecked.store (total, std::memory_order_relaxed);
    return true;
}

TW_GAUSS_AVX2 inline __m256i loadWords (const std::uint16_t* p)
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p));
}

TW_GAUSS_AVX2 inline __m256i pairTapsAvx2 (int a, int b)
{
    return _mm256_set1_epi32 ((int) ((unsigned) a | ((unsigned) b << 16)));
}

// out[p] for n positions, lines[i + h] holding the words at offset i (-h..h - 1) of each position.
TW_GAUSS_AVX2 void convolveWordsAvx2 (const std::vector<int>& taps, int h, float total,
                                      const std::uint16_t* const* lines, juce::uint8* out, int n)
{
    const std::uint16_t* const* line = lines + h;
    const __m256 reciprocal = _mm256_set1_ps (1.0f / total), bias = _mm256_set1_ps (0.5f / total);
    auto divide = [reciprocal, bias] (__m256i sums) TW_GAUSS_AVX2
    { return _mm256_cvttps_epi32 (_mm256_fmadd_ps (_mm256_cvtepi32_ps (sums), reciprocal, bias)); };
    const __m256i centreTaps = pairTapsAvx2 (taps[(size_t) h], taps[0]);
    int x = 0;
    for (; x + 16 <= n; x += 16)
    {
        // The two values a tap pair weighs alike are added as words (at most 510), and two taps
        // are applied at once by a multiply-add of word pairs into 32-bit sums. Each 128-bit half
        // interleaves its own eight positions: lo holds positions 0-3 and 8-11, hi 4-7 and 12-15,
        // which the in-half pack below puts back in order.
        const __m256i c = loadWords (line[0] + x), f = loadWords (line[-h] + x);
        __m256i lo = _mm256_madd_epi16 (_mm256_unpacklo_epi16 (c, f), centreTaps);
        __m256i hi = _mm256_madd_epi16 (_mm256_unpackhi_epi16 (c, f), centreTaps);
        int i = 1;
        for (; i + 1 < h; i += 2)
        {
            const __m256i a = _mm256_add_epi16 (loadWords (line[-i] + x), loadWords (line[i] + x));
            const __m256i b = _mm256_add_epi16 (loadWords (line[-i - 1] + x), loadWords (line[i + 1] + x));
            const __m256i k = pairTapsAvx2 (taps[(size_t) (h + i)], taps[(size_t) (h + i + 1)]);
            lo = _mm256_add_epi32 (lo, _mm256_madd_epi16 (_mm256_unpacklo_epi16 (a, b), k));
            hi = _mm256_add_epi32 (hi, _mm256_madd_epi16 (_mm256_unpackhi_epi16 (a, b), k));
        }
        if (i < h)
        {
            const __m256i a = _mm256_add_epi16 (loadWords (line[-i] + x), loadWords (line[i] + x));
            const __m256i k = _mm256_set1_epi32 (taps[(size_t) (h + i)]);
            lo = _mm256_add_epi32 (lo, _mm256_madd_epi16 (_mm256_unpacklo_epi16 (a, _mm256_setzero_si256()), k));
            hi = _mm256_add_epi32 (hi, _mm256_madd_epi16 (_mm256_unpackhi_epi16 (a, _mm256_setzero_si256()), k));
        }
        const __m256i qLo = divide (lo), qHi = divide (hi);
        const __m256i words = _mm256_packs_epi32 (qLo, qHi); // positions 0-7 | 8-15
        const __m256i bytes = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (words, words), 0x08);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm256_castsi256_si128 (bytes));
    }
    for (; x < n; ++x)
    {
        int sum = taps[(size_t) h] * line[0][x] + taps[0] * line[-h][x];
        for (int i = 1; i < h; ++i)
            sum += taps[(size_t) (h + i)] * (line[-i][x] + line[i][x]);
        out[x] = (juce::uint8) (int) ((float) sum / total);
    }
}

struct GaussianWordPassesAvx2
{
    const std::vector<int>& taps; // 2h + 1, centre at h
    int h;
    float total;

    TW_GAUSS_AVX2 void run (SxImageAlphaByte& image) const
    {
        const int w = image.width, hgt = image.height;
        const int slots = 2 * h;
        // While a ring of 2h whole rows stays in the second-level cache, both passes go through
        // the picture together (each row blurred down its columns, then along itself), so the
        // picture is read and written once instead of twice.
        if ((size_t) slots * (size_t) w * sizeof (std::uint16_t) <= 512 * 1024)
        {
            runFused (image);
            return;
        }
        std::vector<const std::uint16_t*> lines ((size_t) slots);
        // Columns, in strips narrow enough that the 2h lines of a strip stay in the first-level
        // cache: a ring of the 2h rows around the output row keeps their values from before the
        // pass, so each row can be written back as soon as it is done.
        {
            const int strip = std::min (w, std::max (32, 8192 / h / 32 * 32));
            std::vector<std::uint16_t> ring ((size_t) strip * (size_t) slots);
            auto slot = [&] (int j) { return ring.data() + (size_t) ((j + h) % slots) * (size_t) strip; };
            for (int x0 = 0; x0 < w; x0 += strip)
            {
                const int n = std::min (strip, w - x0);
                for (int j = -h; j < h - 1; ++j)
                    bytesToWordsAvx2 (image.getLinePointer (std::clamp (j, 0, hgt - 1)) + x0, slot (j), n);
                for (int y = 0; y < hgt; ++y)
                {
                    bytesToWordsAvx2 (image.getLinePointer (std::min (y + h - 1, hgt - 1)) + x0, slot (y + h - 1), n);
                    for (int i = -h; i < h; ++i)
                        lines[(size_t) (i + h)] = slot (y + i);
                    convolveWordsAvx2 (taps, h, total, lines.data(), image.getLinePointer (y) + x0, n);
                }
            }
        }
        // Rows: each padded with h copies of its end values.
        std::vector<std::uint16_t> padded ((size_t) (w + 2 * h));
        for (int i = -h; i < h; ++i)
            lines[(size_t) (i + h)] = padded.data() + h + i;
        for (int y = 0; y < hgt; ++y)
        {
            juce::uint8* row = image.getLinePointer (y);
            bytesToWordsAvx2 (row, padded.data() + h, w);
            std::fill (padded.begin(), padded.begin() + h, (std::uint16_t) row[0]);
            std::fill (padded.end() - h, padded.end(), (std::uint16_t) row[w - 1]);
            convolveWordsAvx2 (taps, h, total, lines.data(), row, w);
        }
    }

    TW_GAUSS_AVX2 void runFused (SxImageAlphaByte& image) const;
};

// Both passes of GaussianWordPassesAvx2 one row at a time: the ring keeps the 2h rows around the
// output row from before either pass (edge rows repeated), so the row's column result is the one
// the separate passes give, and it is blurred along the row (padded with its end values) and
// written back at once.
TW_GAUSS_AVX2 void GaussianWordPassesAvx2::runFused (SxImageAlphaByte& image) const
{
    const int w = image.width, hgt = image.height;
    const int slots = 2 * h;
    std::vector<std::uint16_t> ring ((size_t) w * (size_t) slots);
    std::vector<const std::uint16_t*> lines ((size_t) slots), shifted ((size_t) slots);
    std::vector<juce::uint8> columnResult ((size_t) w);
    std::vector<std::uint16_t> padded ((size_t) (w + 2 * h));
    for (int i = -h; i < h; ++i)
        shifted[(size_t) (i + h)] = padded.data() + h + i;
    auto slot = [&] (int j) { return ring.data() + (size_t) ((j + h) % slots) * (size_t) w; };
    for (int j = -h; j < h - 1; ++j)
        bytesToWordsAvx2 (image.getLinePointer (std::clamp (j, 0, hgt - 1)), slot (j), w);
    for (int y = 0; y < hgt; ++y)
    {
        bytesToWordsAvx2 (image.getLinePointer (std::min (y + h - 1, hgt - 1)), slot (y + h - 1), w);
        for (int i = -h; i < h; ++i)
            lines[(size_t) (i + h)] = slot (y + i);
        convolveWordsAvx2 (taps, h, total, lines.data(), columnResult.data(), w);
        bytesToWordsAvx2 (columnResult.data(), padded.data() + h, w);
        std::fill (padded.begin(), padded.begin() + h, (std::uint16_t) columnResult[0]);
        std::fill (padded.end() - h, padded.end(), (std::uint16_t) columnResult[(size_t) (w - 1)]);
        convolveWordsAvx2 (taps, h, total, shifted.data(), image.getLinePointer (y), w);
    }
}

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
        if (sxrows::hasAvx2() && hasFma &&
            biasedQuotientsHold ((int) total, 1.0f / (float) total, 0.5f / (float) total))
            GaussianWordPassesAvx2 { taps, h, (float) total }.run (image);
        else
            GaussianBytePasses { taps, h, (float) total }.run (image);
    }
#else
        GaussianPasses<float> { taps, h, (float) total }.run (image);
#endif
    else
        GaussianPasses<double> { taps, h, (double) total }.run (image);
}
