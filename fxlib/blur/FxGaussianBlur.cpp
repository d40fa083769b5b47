#include "fxlib/blur/FxGaussianBlur.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

    // out[x] = sum over i = -h..h - 1 of K(i) * line[x + i] / total, for x = 0..n - 1, where
    // line holds n + 2h values (the line with h copies of its end values on either side).
    void line (const Acc* padded, int n, Acc* acc, juce::uint8* out, size_t outStep) const
    {
        const Acc* centre = padded + h;
        const Acc k0 = (Acc) taps[(size_t) h];
        for (int x = 0; x < n; ++x)
            acc[x] = k0 * centre[x] + (Acc) taps[0] * centre[x - h];
        for (int i = 1; i < h; ++i)
        {
            const Acc k = (Acc) taps[(size_t) (h + i)];
            const Acc* before = centre - i;
            const Acc* after = centre + i;
            for (int x = 0; x < n; ++x)
                acc[x] += k * (before[x] + after[x]);
        }
        for (int x = 0; x < n; ++x)
            out[(size_t) x * outStep] = (juce::uint8) (int) (acc[x] / total);
    }

    void run (SxImageAlphaByte& image) const
    {
        const int w = image.width, hgt = image.height;
        // Columns: whole rows at a time, so that memory is read in order.
        {
            std::vector<Acc> rows ((size_t) w * (size_t) (hgt + 2 * h));
            for (int j = -h; j < hgt + h; ++j)
            {
                const juce::uint8* in = image.getLinePointer (std::clamp (j, 0, hgt - 1));
                Acc* o = rows.data() + (size_t) (j + h) * (size_t) w;
                for (int x = 0; x < w; ++x)
                    o[x] = (Acc) in[x];
            }
            std::vector<Acc> acc ((size_t) w);
            const Acc k0 = (Acc) taps[(size_t) h];
            const Acc kFirst = (Acc) taps[0];
            for (int y = 0; y < hgt; ++y)
            {
                const Acc* centre = rows.data() + (size_t) (y + h) * (size_t) w;
                const Acc* first = centre - (size_t) h * (size_t) w;
                for (int x = 0; x < w; ++x)
                    acc[(size_t) x] = k0 * centre[x] + kFirst * first[x];
                for (int i = 1; i < h; ++i)
                {
                    const Acc k = (Acc) taps[(size_t) (h + i)];
                    const Acc* before = centre - (size_t) i * (size_t) w;
                    const Acc* after = centre + (size_t) i * (size_t) w;
                    for (int x = 0; x < w; ++x)
                        acc[(size_t) x] += k * (before[x] + after[x]);
                }
                juce::uint8* out = image.getLinePointer (y);
                for (int x = 0; x < w; ++x)
                    out[x] = (juce::uint8) (int) (acc[(size_t) x] / total);
            }
        }
        // Rows.
        std::vector<Acc> padded ((size_t) (w + 2 * h)), acc ((size_t) w);
        for (int y = 0; y < hgt; ++y)
        {
            juce::uint8* row = image.getLinePointer (y);
            for (int i = 0; i < w + 2 * h; ++i)
                padded[(size_t) i] = (Acc) row[std::clamp (i - h, 0, w - 1)];
            line (padded.data(), w, acc.data(), row, 1);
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
