#include "fxlib/FxFilterBlocks.h"
#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <memory>
#include <vector>

namespace
{
// The median of all four bytes, then the source's alpha put back row by row while the rows are
// still in the cache. source and destination have one size; alphaRows holds the source's alpha
// when the two are the same image (the filter overwrites it).
void medianKeepingAlpha (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int r)
{
    const bool inPlace = &source == &destination;
    std::vector<juce::uint8> alphaRows;
    if (inPlace)
    {
        const size_t count = (size_t) source.width * (size_t) source.height;
        alphaRows.resize (count);
        for (size_t i = 0; i < count; ++i)
            alphaRows[i] = (juce::uint8) source.pixels[i];
    }
    const MedianRowsDone restoreAlpha = [&] (int firstRow, int endRow)
    {
        const int w = destination.width;
        for (int y = firstRow; y < endRow; ++y)
        {
            juce::uint32* out = destination.getLinePointer (y);
            if (inPlace)
            {
                const juce::uint8* a = alphaRows.data() + (size_t) y * (size_t) w;
                for (int x = 0; x < w; ++x)
                    out[x] = (out[x] & 0xffffff00u) | a[x];
            }
            else
            {
                const juce::uint32* in = source.getLinePointer (y);
                for (int x = 0; x < w; ++x)
                    out[x] = (out[x] & 0xffffff00u) | (in[x] & 0xffu);
            }
        }
    };
    medianFilterRgba (source, destination, r, restoreAlpha);
}

constexpr juce::int64 streamedPixels = 1 << 20;

// True when every pixel has the first pixel's alpha (an opaque photograph): the median of the
// alpha bytes is then that alpha, so the looks' filter of all four bytes gives the result as it is.
bool alphaIsUniform (const SxImageRgbaBytes& image) noexcept
{
    const size_t count = (size_t) image.width * (size_t) image.height;
    const juce::uint32 first = image.pixels[0] & 0xffu;
    const __m128i mask = _mm_set1_epi32 (0xff), wanted = _mm_set1_epi32 ((int) first);
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        __m128i same = _mm_set1_epi32 (-1);
        for (int k = 0; k < 16; k += 4)
        {
            const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (image.pixels + i + k));
            same = _mm_and_si128 (same, _mm_cmpeq_epi32 (_mm_and_si128 (v, mask), wanted));
        }
        if (_mm_movemask_epi8 (same) != 0xffff)
            return false;
    }
    for (; i < count; ++i)
        if ((image.pixels[i] & 0xffu) != first)
            return false;
    return true;
}

// out = the filtered colour bytes with the source's alpha; with streamed, the aligned middle of
// the row is written past the caches.
void storeWithSourceAlpha (const juce::uint32* filtered, const juce::uint32* in, juce::uint32* out, int width,
                           bool streamed) noexcept
{
    int x = 0;
    if (streamed)
    {
        for (; x < width && (reinterpret_cast<std::uintptr_t> (out + x) & 15u) != 0; ++x)
            out[x] = (filtered[x] & 0xffffff00u) | (in[x] & 0xffu);
        const __m128i colour = _mm_set1_epi32 ((int) 0xffffff00u), alpha = _mm_set1_epi32 (0xff);
        for (; x + 4 <= width; x += 4)
        {
            const __m128i f = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (filtered + x));
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + x));
            _mm_stream_si128 (reinterpret_cast<__m128i*> (out + x),
                              _mm_or_si128 (_mm_and_si128 (f, colour), _mm_and_si128 (a, alpha)));
        }
    }
    for (; x < width; ++x)
        out[x] = (filtered[x] & 0xffffff00u) | (in[x] & 0xffu);
}

// The small-radius median through bands of rows: each band is filtered with its r rows of context
// above and below into a scratch buffer that stays in the cache, and its rows are stored with the
// source's alpha in the same pass. A band's context rows give exactly the windows the whole image
// would (at the image's own edges the rows repeat as they do there), so the bytes are those of
// the whole-image filter. source and destination are different images of one size.
void directMedianInBands (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int r)
{
    constexpr int bandRows = 32;
    const int width = source.width, height = source.height;
    const int step = width * 4;
    std::vector<juce::uint32> scratch ((size_t) (bandRows + 2 * r) * (size_t) width);
    // A destination far larger than the caches is not read again soon: its rows bypass them.
    const bool streamed = (juce::int64) width * height >= streamedPixels;
    for (int y0 = 0; y0 < height; y0 += bandRows)
    {
        const int y1 = std::min (height, y0 + bandRows);
        const int top = std::max (0, y0 - r), bottom = std::min (height, y1 + r);
        medianFilterDirect (reinterpret_cast<const uint8_t*> (source.getLinePointer (top)),
                            reinterpret_cast<uint8_t*> (scratch.data()), width, bottom - top, step, step, r, 4);
        for (int y = y0; y < y1; ++y)
            storeWithSourceAlpha (scratch.data() + (size_t) (y - top) * (size_t) width, source.getLinePointer (y),
                                  destination.getLinePointer (y), width, streamed);
    }
    if (streamed)
        _mm_sfence();
}
} // namespace

void squareMedianRgb (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0)
        return;
    if (! (radius != 0.0f && 3.0f * radius <= (float) destination.width && 3.0f * radius <= (float) destination.height))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    // Rounded half away from zero; a negative radius has no window beyond the pixel itself.
    const int r = std::max (0, (int) std::lround (radius));
    // The window counts are 32 bits wide: beyond this radius no image of the allowed size
    // differs, since 3 * radius already exceeds its sides.
    const int window = std::min (r, kMedianMaxRadius);
    if (source.width == destination.width && source.height == destination.height)
    {
        if (alphaIsUniform (source))
            medianFilterRgba (source, destination, window);
        else if (&source != &destination && window >= 1 && window <= kMedianDirectMaxRadius)
            directMedianInBands (source, destination, window);
        else
            medianKeepingAlpha (source, destination, window);
        return;
    }
    SxImageRgbaBytes whole (source.width, source.height);
    medianKeepingAlpha (source, whole, window);
    sxCopyCommonArea (whole, destination);
}

void bumpMapSetup (BumpMapParams& params, float azimuth, float elevation, float depth)
{
    const double toRadians = juce::MathConstants<double>::pi / 180.0;
    const double az = (double) azimuth * toRadians, el = (double) elevation * toRadians;
    params.lx = (juce::int32) (std::cos (az) * std::cos (el) * 255.0);
    params.ly = (juce::int32) (std::sin (az) * std::cos (el) * 255.0);
    const auto lz = (juce::int32) (std::sin (el) * 255.0);
    params.compensation = std::sin (el);
    const auto nz = (juce::int32) (1530.0f / std::max (depth, 1.0f));
    params.nz2 = nz * nz;
    params.nzlz = lz * nz;
    params.background = lz;
    for (int i = 0; i < 256; ++i)
        params.lut[i] = (juce::uint8) i;
}

void bumpMapConvertRow (juce::uint8* row, int length, int bytesPerPixel, bool hasAlpha, const juce::uint8* lut)
{
    if (bytesPerPixel < 3)
    {
        const int step = hasAlpha ? 2 : 1;
        for (int i = 0; i < length; ++i)
        {
            const juce::uint8* p = row + (size_t) i * (size_t) step;
            row[i] = hasAlpha ? lut[((int) p[0] * (int) p[1]) / 255] : lut[p[0]];
        }
        return;
    }
    const int step = hasAlpha ? 4 : 3;
    for (int i = 0; i < length; ++i)
    {
        const juce::uint8* p = row + (size_t) i * (size_t) step;
        const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] + 0.5;
        const int level = (int) l;
        row[i] = hasAlpha ? lut[(int) ((double) level * (double) p[3] / 255.0)] : lut[level];
    }
}

void dericheCoefficients (double n[5], double m[5], double d[5], double dAnti[5], double borderCausal[5],
                          double borderAnti[5], double sigma)
{
    const double s = std::sqrt (2.0 * juce::MathConstants<double>::pi) * sigma;
    const double a0 = 1.6803 / s, a1 = 3.735 / s, c0 = -0.6803 / s, c1 = -0.2598 / s;
    const double w0 = 0.6318 / sigma, w1 = 1.997 / sigma;
    const double b0 = -1.783 / sigma, b1 = -1.723 / sigma;
    const double cw0 = std::cos (w0), sw0 = std::sin (w0), cw1 = std::cos (w1), sw1 = std::sin (w1);

    n[0] = a0 + c0;
    n[1] = std::exp (b0) * (a1 * sw0 - (2.0 * c0 + a0) * cw0) + std::exp (b1) * (c1 * sw1 - (2.0 * a0 + c0) * cw1);
    n[2] = 2.0 * std::exp (b0 + b1) * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) +
           c0 * std::exp (2.0 * b0) + a0 * std::exp (2.0 * b1);
    n[3] = std::exp (b0 + 2.0 * b1) * (a1 * sw0 - a0 * cw0) + std::exp (2.0 * b0 + b1) * (c1 * sw1 - c0 * cw1);
    n[4] = 0.0;

    d[0] = 0.0;
    d[1] = -2.0 * std::exp (b1) * cw1 - 2.0 * std::exp (b0) * cw0;
    d[2] = 4.0 * cw1 * cw0 * std::exp (b0 + b1) + std::exp (2.0 * b1) + std::exp (2.0 * b0);
    d[3] = -2.0 * cw0 * std::exp (b0 + 2.0 * b1) - 2.0 * cw1 * std::exp (2.0 * b0 + b1);
    d[4] = std::exp (2.0 * b0 + 2.0 * b1);

    m[0] = 0.0;
    for (int k = 1; k < 5; ++k)
        m[k] = n[k] - d[k] * n[0];
    for (int k = 0; k < 5; ++k)
        dAnti[k] = d[k];

    const double denominator = 1.0 + d[0] + d[1] + d[2] + d[3] + d[4];
    const double p = (n[0] + n[1] + n[2] + n[3] + n[4]) / denominator;
    const double q = (m[1] + m[2] + m[3] + m[4]) / denominator;
    for (int k = 0; k < 5; ++k)
    {
        borderCausal[k] = p * d[k];
        borderAnti[k] = q * d[k];
    }
}

void storeRecursiveSum (const double* causal, const double* anticausal, juce::uint8* out, int stride, int count)
{
    for (int i = 0; i < count; ++i)
        out[(std::ptrdiff_t) i * stride] = (juce::uint8) sxpixel::truncToByte (causal[i] + anticausal[i]);
}
