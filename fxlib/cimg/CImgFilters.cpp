#include "fxlib/cimg/CImgFilters.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "fxlib/cimg/CImgSteps.h"
#include <CImg.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using cimg_library::CImg;

namespace
{
// Steps 1 to 5 of the gradient magnitude; scheme 3 rotation-invariant masks, 2 Sobel masks.
void gradientMagnitudeWithScheme (CImg<float>& image, float sigma, float exponent, bool normalise, int scheme)
{
    if (sigma > 0.0f)
        image.blur (sigma, sigma, 0.0f, 1u, true);
    CImg<float> gx = image.get_gradient ("x", scheme)[0];
    gx.sqr();
    CImg<float> gy = image.get_gradient ("y", scheme)[0];
    gy.sqr();
    gx += gy;
    gx.sqrt();
    if (exponent != 1.0f)
        gx.pow (exponent);
    if (normalise)
        gx.normalize (0.0f, 1.0f);
    gx.move_to (image);
}

// The seeds of both watersheds: 1 where the magnitude is below t and strictly below the four
// neighbours of the pixel (of the nearest inner pixel, on the border). The image is at least 3 x 3.
CImg<float> watershedSeeds (const CImg<float>& magnitude, float t)
{
    const int w = magnitude.width(), h = magnitude.height();
    CImg<float> seeds (w, h, 1, 1, 0.0f);
    for (int y = 0; y < h; ++y)
    {
        const int cy = juce::jlimit (1, h - 2, y);
        for (int x = 0; x < w; ++x)
        {
            const int cx = juce::jlimit (1, w - 2, x);
            const float v = magnitude (x, y);
            if (t > v && v < magnitude (cx + 1, cy) && v < magnitude (cx - 1, cy) && v < magnitude (cx, cy + 1) &&
                v < magnitude (cx, cy - 1))
                seeds (x, y) = 1.0f;
        }
    }
    return seeds;
}
// Lanczos (a = 3) resampling of one axis in 14-bit fixed point. Shrinking widens the kernel by the
// reduction, so every source pixel contributes and fine detail does not alias.
constexpr int lanczosBits = 14;
constexpr int lanczosHalf = 1 << (lanczosBits - 1);

struct LanczosTap
{
    int first = 0, count = 0;
    size_t firstWeight = 0;
};

struct LanczosAxis
{
    std::vector<LanczosTap> taps;
    std::vector<std::int16_t> weights;
};

double lanczosKernel (double x) noexcept
{
    x = std::abs (x);
    if (x < 1.0e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = juce::MathConstants<double>::pi * x;
    return 3.0 * std::sin (px) * std::sin (px / 3.0) / (px * px);
}

// For each of the out positions: the source positions (clamped to the line) and their weights.
LanczosAxis lanczosTaps (int in, int out)
{
    LanczosAxis axis;
    axis.taps.resize ((size_t) out);
    const double scale = (double) out / (double) in;
    const double stretch = std::min (scale, 1.0);
    const double support = 3.0 / stretch;
    std::vector<double> raw;
    for (int o = 0; o < out; ++o)
    {
        const double centre = ((double) o + 0.5) / scale - 0.5;
        const int from = (int) std::floor (centre - support) + 1, to = (int) std::floor (centre + support);
        raw.assign ((size_t) (to - from + 1), 0.0);
        double total = 0.0;
        for (int j = from; j <= to; ++j)
            total += raw[(size_t) (j - from)] = lanczosKernel (((double) j - centre) * stretch);
        // Positions outside the line read its end pixel: the weights are gathered onto the
        // clamped positions, which are consecutive.
        const int first = std::max (0, from), last = std::min (in - 1, to);
        LanczosTap& tap = axis.taps[(size_t) o];
        tap.first = first;
        tap.count = last - first + 1;
        tap.firstWeight = axis.weights.size();
        std::vector<double> folded ((size_t) tap.count, 0.0);
        for (int j = from; j <= to; ++j)
            folded[(size_t) (juce::jlimit (first, last, j) - first)] += raw[(size_t) (j - from)] / total;
        for (double f : folded)
            axis.weights.push_back ((std::int16_t) std::lround (f * (double) (1 << lanczosBits)));
    }
    return axis;
}

// The sums are exact integers, so pairing the taps for the multiply-add of two 16-bit products
// gives the same bytes as adding them one by one.
inline juce::uint8 lanczosByte (int sum) noexcept
{
    return (juce::uint8) juce::jlimit (0, 255, sum >> lanczosBits);
}

// One line resampled across: the four bytes of each output pixel from the taps of its column.
void lanczosAcross (const juce::uint8* in, juce::uint8* out, const LanczosAxis& across)
{
    const int w = (int) across.taps.size();
    for (int x = 0; x < w; ++x)
    {
        const LanczosTap& tap = across.taps[(size_t) x];
        const std::int16_t* weight = across.weights.data() + tap.firstWeight;
        const juce::uint8* p = in + (size_t) tap.first * 4;
        int k = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = _mm_set1_epi32 (lanczosHalf);
        for (; k + 1 < tap.count; k += 2)
        {
            // Two neighbouring pixels interleaved byte by byte: each channel's pair meets its
            // pair of weights in one multiply-add.
            std::int32_t a, b;
            std::memcpy (&a, p + k * 4, 4);
            std::memcpy (&b, p + k * 4 + 4, 4);
            const __m128i pair =
                _mm_unpacklo_epi8 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (a), _mm_cvtsi32_si128 (b)), zero);
            const int weights =
                (int) (std::uint16_t) weight[k] | (int) ((std::uint32_t) (std::uint16_t) weight[k + 1] << 16);
            sum = _mm_add_epi32 (sum, _mm_madd_epi16 (pair, _mm_set1_epi32 (weights)));
        }
        if (k < tap.count)
        {
            std::int32_t a;
            std::memcpy (&a, p + k * 4, 4);
            const __m128i one = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (a), zero), zero);
            sum = _mm_add_epi32 (sum, _mm_madd_epi16 (one, _mm_set1_epi32 ((int) (std::uint16_t) weight[k])));
        }
        sum = _mm_srai_epi32 (sum, lanczosBits);
        const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (sum, sum), zero);
        const std::int32_t v = _mm_cvtsi128_si32 (bytes);
        std::memcpy (out + x * 4, &v, 4);
#else
        int sum[4] = { lanczosHalf, lanczosHalf, lanczosHalf, lanczosHalf };
        for (; k < tap.count; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += weight[k] * p[k * 4 + c];
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = lanczosByte (sum[c]);
#endif
    }
}

// One output line down: the weighted sum of count source lines, each byte on its own.
void lanczosDown (const juce::uint8* const* rows, const std::int16_t* weight, int count, size_t bytes, juce::uint8* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16)
    {
        __m128i s0 = _mm_set1_epi32 (lanczosHalf), s1 = s0, s2 = s0, s3 = s0;
        int k = 0;
        for (; k < count; k += 2)
        {
            // Two source lines interleaved byte by byte (the second a zero line with a zero
            // weight when the count is odd) so that each multiply-add takes two taps.
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rows[k] + i));
            const bool pair = k + 1 < count;
            const __m128i b = pair ? _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rows[k + 1] + i)) : zero;
            const int weights = (int) (std::uint16_t) weight[k] |
                                (pair ? (int) ((std::uint32_t) (std::uint16_t) weight[k + 1] << 16) : 0);
            const __m128i wv = _mm_set1_epi32 (weights);
            const __m128i lo = _mm_unpacklo_epi8 (a, b), hi = _mm_unpackhi_epi8 (a, b);
            s0 = _mm_add_epi32 (s0, _mm_madd_epi16 (_mm_unpacklo_epi8 (lo, zero), wv));
            s1 = _mm_add_epi32 (s1, _mm_madd_epi16 (_mm_unpackhi_epi8 (lo, zero), wv));
            s2 = _mm_add_epi32 (s2, _mm_madd_epi16 (_mm_unpacklo_epi8 (hi, zero), wv));
            s3 = _mm_add_epi32 (s3, _mm_madd_epi16 (_mm_unpackhi_epi8 (hi, zero), wv));
        }
        const __m128i low = _mm_packs_epi32 (_mm_srai_epi32 (s0, lanczosBits), _mm_srai_epi32 (s1, lanczosBits));
        const __m128i high = _mm_packs_epi32 (_mm_srai_epi32 (s2, lanczosBits), _mm_srai_epi32 (s3, lanczosBits));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < bytes; ++i)
    {
        int sum = lanczosHalf;
        for (int k = 0; k < count; ++k)
            sum += weight[k] * rows[k][i];
        out[i] = lanczosByte (sum);
    }
}
} // namespace

void cimgGaussianBlurRgba (SxImageRgbaBytes& image, float sigma)
{
    runCImgStep (
        [&]
        {
            auto v = cimgFromRgba (image);
            v.blur (sigma, 1u, true);
            cimgToRgba (v, image);
        });
}

void cimgQuantizeRgba (SxImageRgbaBytes& image, int levels)
{
    // A negative count would wrap to an enormous unsigned one; 0 levels CImg refuses by itself.
    if (levels < 0)
        return;
    runCImgStep (
        [&]
        {
            auto v = cimgFromRgba (image);
            v.quantize ((unsigned) levels, true);
            cimgToRgba (v, image);
        });
}

void cimgBilateralRgba (SxImageRgbaBytes& image, float spatialSigma, float rangeSigma, float grid, int iterations)
{
    // CImg 3 takes the size of a grid cell where the effect was tuned with a count of cells: g cells
    // per 100 pixels become cells of 100 / g pixels (no g: CImg's default, the spatial sigma), and the
    // 32 cells over the byte range cells of 8 levels.
    const int g = (int) grid;
    const float spatialCell = g != 0 ? std::max (1.0f, 100.0f / (float) std::abs (g)) : 0.0f;
    const float rangeCell = 256.0f / 32.0f;
    runCImgStep (
        [&]
        {
            auto v = cimgFromRgba (image);
            for (int i = 0; i < iterations; ++i)
            {
                const CImg<unsigned char> guide (v);
                v.blur_bilateral (guide, spatialSigma, rangeSigma, spatialCell, rangeCell);
            }
            cimgToRgba (v, image);
        });
}

void localHistogramEqualizePreset (SxImageRgbaBytes& image)
{
    image.localHistogramEqualize (image, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
}

void cimgGradientMagnitude (CImgFloats& image, float sigma, float exponent, bool normalise)
{
    gradientMagnitudeWithScheme (image, sigma, exponent, normalise, 3);
}

void SxImageAlphaByte::gradientMagnitude (float sigma, float exponent, bool normalise)
{
    runCImgStep (
        [&]
        {
            auto f = cimgFloatFromAlpha (*this);
            gradientMagnitudeWithScheme (f, sigma, exponent, normalise, 2);
            cimgFloatToAlpha (f, *this);
        });
}

void gradientMagnitudeRgba (SxImageRgbaBytes& image, float sigma, float exponent, bool normalise)
{
    runCImgStep (
        [&]
        {
            auto m = cimgFloatFromRgba (image);
            gradientMagnitudeWithScheme (m, sigma, exponent, normalise, 3);
            const size_t plane = (size_t) image.width * (size_t) image.height;
            const float* m0 = m.data();
            for (size_t i = 0; i < plane; ++i)
            {
                // Clamped: a sum above 3 would otherwise wrap through the low byte.
                const int v = sxpixel::truncToByte ((m0[i] + m0[i + plane] + m0[i + 2 * plane]) * 85.0f);
                image.pixels[i] = sxpixel::makeWord (sxpixel::alphaOf (image.pixels[i]), v, v, v);
            }
        });
}

void watershedAlpha (SxImageAlphaByte& mask, float threshold, float sigma)
{
    if (mask.width < 3 || mask.height < 3)
        return;
    runCImgStep (
        [&]
        {
            auto f = cimgFloatFromAlpha (mask);
            cimgGradientMagnitude (f, sigma, 1.0f, false);
            const auto seeds = watershedSeeds (f, threshold / 255.0f);
            auto v = cimgFloatFromAlpha (mask);
            if (sigma != 0.0f)
                v.blur (sigma, sigma, 0.0f, 1u, true);
            v.mul (seeds);
            f *= -1.0f;
            cimgWatershedFilled (v, f);
            cimgFloatToAlpha (v, mask);
        });
}

void SxImageRgbaBytes::watershed (float threshold, float sigma, bool)
{
    if (width < 3 || height < 3)
        return;
    runCImgStep (
        [&]
        {
            CImg<float> f;
            {
                SxImageAlphaByte grey;
                grey.copyGreyFrom (*this);
                f = cimgFloatFromAlpha (grey);
            }
            cimgGradientMagnitude (f, sigma, 1.0f, false);
            const auto seeds = watershedSeeds (f, threshold);
            auto v = cimgFromRgba (*this);
            if (sigma != 0.0f)
                v.blur (sigma, sigma, 0.0f, 1u, true);
            v.mul (seeds);
            f *= -1.0f;
            cimgWatershedFilled (v, f);
            cimgToRgba (v, *this);
        });
}

void SxImageRgbaBytes::resizeLanczos (float newWidth, float newHeight)
{
    // Negative sizes and sizes that are no number or too large for a picture are refused.
    if (! (newWidth >= 0.0f && newHeight >= 0.0f) || newWidth >= (float) sxMaxImagePixels ||
        newHeight >= (float) sxMaxImagePixels ||
        ! sxImageSizeIsAllowed ((juce::int64) newWidth, (juce::int64) newHeight))
        return;
    const int w = (int) newWidth, h = (int) newHeight;
    if (w == width && h == height)
        return;
    if (w == 0 || h == 0)
    {
        // A width or height below one pixel empties the picture: it keeps the truncated sizes and
        // no pixels.
        if (ownsPixels)
            sxFreePixels (pixels);
        pixels = nullptr;
        width = w;
        height = h;
        ownsPixels = true;
        return;
    }
    try
    {
        // Columns first into a picture of the new width, then rows; all four bytes of a pixel
        // (alpha too) go through the same weights.
        const auto across = lanczosTaps (width, w), down = lanczosTaps (height, h);
        // Every byte of it is written before it is read: taken uncleared from the pixel allocator,
        // advised to take large pages before its first write.
        const std::unique_ptr<void, void (*) (void*)> narrowBlock (sxAllocateUninitialisedPixels (w, height, 4),
                                                                   sxFreePixels);
        auto* narrowBytes = static_cast<juce::uint8*> (narrowBlock.get());
        for (int y = 0; y < height; ++y)
            lanczosAcross (reinterpret_cast<const juce::uint8*> (getLinePointer (y)),
                           narrowBytes + (size_t) y * (size_t) w * 4, across);
        SxImageRgbaBytes resized (w, h);
        const size_t rowBytes = (size_t) w * 4;
        std::vector<const juce::uint8*> rows;
        for (int y = 0; y < h; ++y)
        {
            const LanczosTap& tap = down.taps[(size_t) y];
            rows.resize ((size_t) tap.count);
            for (int k = 0; k < tap.count; ++k)
                rows[(size_t) k] = narrowBytes + (size_t) (tap.first + k) * rowBytes;
            lanczosDown (rows.data(), down.weights.data() + tap.firstWeight, tap.count, rowBytes,
                         reinterpret_cast<juce::uint8*> (resized.getLinePointer (y)));
        }
        if (ownsPixels)
            sxFreePixels (pixels);
        pixels = resized.pixels;
        width = w;
        height = h;
        ownsPixels = true;
        resized.pixels = nullptr;
    }
    catch (const std::bad_alloc&)
    {
    }
}
