#include "fxlib/blur/FxGaussianBlur.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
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
// The loops of the two passes, on whole lines of sums. The float forms run four lanes at a time
// (SSE2 is part of every x86-64); every lane does the same operations as the plain loop, so the
// sums and quotients are the same.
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

#if defined(__SSE2__)
template <>
void bytesToSums<float> (const juce::uint8* in, float* out, int n)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= n; x += 16)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + x));
        const __m128i lo = _mm_unpacklo_epi8 (v, zero), hi = _mm_unpackhi_epi8 (v, zero);
        _mm_storeu_ps (out + x, _mm_cvtepi32_ps (_mm_unpacklo_epi16 (lo, zero)));
        _mm_storeu_ps (out + x + 4, _mm_cvtepi32_ps (_mm_unpackhi_epi16 (lo, zero)));
        _mm_storeu_ps (out + x + 8, _mm_cvtepi32_ps (_mm_unpacklo_epi16 (hi, zero)));
        _mm_storeu_ps (out + x + 12, _mm_cvtepi32_ps (_mm_unpackhi_epi16 (hi, zero)));
    }
    for (; x < n; ++x)
        out[x] = (float) in[x];
}
template <>
void startSums<float> (float* acc, const float* centre, const float* first, float k0, float kFirst, int n)
{
    const __m128 vk0 = _mm_set1_ps (k0), vkf = _mm_set1_ps (kFirst);
    int x = 0;
    for (; x + 4 <= n; x += 4)
        _mm_storeu_ps (acc + x, _mm_add_ps (_mm_mul_ps (vk0, _mm_loadu_ps (centre + x)),
                                            _mm_mul_ps (vkf, _mm_loadu_ps (first + x))));
    for (; x < n; ++x)
        acc[x] = k0 * centre[x] + kFirst * first[x];
}
template <>
void addPair<float> (float* acc, const float* before, const float* after, float k, int n)
{
    const __m128 vk = _mm_set1_ps (k);
    int x = 0;
    for (; x + 4 <= n; x += 4)
        _mm_storeu_ps (acc + x,
                       _mm_add_ps (_mm_loadu_ps (acc + x),
                                   _mm_mul_ps (vk, _mm_add_ps (_mm_loadu_ps (before + x), _mm_loadu_ps (after + x)))));
    for (; x < n; ++x)
        acc[x] += k * (before[x] + after[x]);
}
template <>
void sumsToBytes<float> (const float* acc, float total, juce::uint8* out, int n)
{
    const __m128 vt = _mm_set1_ps (total);
    int x = 0;
    for (; x + 16 <= n; x += 16)
    {
        const __m128i a = _mm_cvttps_epi32 (_mm_div_ps (_mm_loadu_ps (acc + x), vt));
        const __m128i b = _mm_cvttps_epi32 (_mm_div_ps (_mm_loadu_ps (acc + x + 4), vt));
        const __m128i c = _mm_cvttps_epi32 (_mm_div_ps (_mm_loadu_ps (acc + x + 8), vt));
        const __m128i d = _mm_cvttps_epi32 (_mm_div_ps (_mm_loadu_ps (acc + x + 12), vt));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x),
                          _mm_packus_epi16 (_mm_packs_epi32 (a, b), _mm_packs_epi32 (c, d)));
    }
    for (; x < n; ++x)
        out[x] = (juce::uint8) (int) (acc[x] / total);
}
#endif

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
        GaussianPasses<float> { taps, h, (float) total }.run (image);
    else
        GaussianPasses<double> { taps, h, (double) total }.run (image);
}
