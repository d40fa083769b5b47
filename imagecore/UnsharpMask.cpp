#include "imagecore/UnsharpMask.h"
#include "imagecore/FxServices.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include <emmintrin.h>

namespace
{
inline juce::uint8 sharpened (int o, int b, double amount) noexcept
{
    const double v = (double) (o - b) * amount + (double) o;
    if (! (v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return (juce::uint8) (int) v;
}

// Replaces the blur held in destination by the sharpened source, byte by byte.
void combine (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double amount)
{
    const size_t n = (size_t) source.width * (size_t) source.height * 4;
    const juce::uint8* o = reinterpret_cast<const juce::uint8*> (source.pixels);
    juce::uint8* b = reinterpret_cast<juce::uint8*> (destination.pixels);
    for (size_t i = 0; i < n; ++i)
        b[i] = sharpened (o[i], b[i], amount);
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
}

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

void UnsharpMask::boxBlurLine (int W, int evenOffset, const juce::uint8* source, juce::uint8* destination,
                               int length, int bpp)
{
    if (W < 1 || bpp < 1 || bpp > 4)
        return;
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
                destination[(size_t) output * (size_t) bpp + (size_t) c] = (juce::uint8) ((acc[c] + coverage / 2) / coverage);
        }
        ++lead;
        ++output;
        ++trail;
    }
}

void UnsharpMask::apply (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = &source;
    if (&destination == &source)
    {
        copy.reset (source.clone());
        src = copy.get();
    }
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

    for (int y = 0; y < h; ++y)
    {
        src->getRow (lineA.data(), y);
        blurLine (w);
        destination.setRow (lineB.data(), y);
    }
    for (int x = 0; x < w; ++x)
    {
        destination.getColumn (lineA.data(), x);
        blurLine (h);
        destination.setColumn (lineB.data(), x);
    }
    combine (destination, *src, amount);
}

void UnsharpMask::applyFast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = &source;
    if (&destination == &source)
    {
        copy.reset (source.clone());
        src = copy.get();
    }
    if (destination.width != src->width || destination.height != src->height)
        return;
    src->boxBlur (destination, (float) (radius * 1.75));
    combine (destination, *src, amount);
}

void UnsharpMask::applyToAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, double radius, double amount)
{
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = &source;
    if (&destination == &source)
    {
        copy.reset (new SxImageAlphaByte (source));
        src = copy.get();
    }
    if (destination.width != src->width || destination.height != src->height)
        return;
    boxBlurAlpha (*src, destination, (float) (radius * 1.75), nullptr);
    std::vector<juce::uint8> o ((size_t) src->width), b ((size_t) src->width);
    for (int y = 0; y < src->height; ++y)
    {
        src->getRow (o.data(), y);
        destination.getRow (b.data(), y);
        for (int x = 0; x < src->width; ++x)
            b[(size_t) x] = sharpened (o[(size_t) x], b[(size_t) x], amount);
        destination.setRow (b.data(), y);
    }
}
