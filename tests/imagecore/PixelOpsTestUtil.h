#pragma once
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// Helpers of the pixel-operation tests: pixel words, random images and the slow references
// written straight from the definitions (float sums in the defined order, no shortcuts).
namespace pixeltest
{
// For its lifetime the row forms run as on a processor without AVX-512 (wide false) or with it
// where this one has it (wide true).
struct Avx512Form
{
    explicit Avx512Form (bool wide) { sxrows::allowAvx512 (wide); }
    ~Avx512Form() { sxrows::allowAvx512 (true); }
    Avx512Form (const Avx512Form&) = delete;
    Avx512Form& operator= (const Avx512Form&) = delete;
};

inline juce::uint32 argb (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
inline int channel (juce::uint32 w, int k)
{
    return (int) ((w >> (8 * k)) & 0xffu);
}

enum class Fill
{
    any,
    opaque,
    bright
};

inline std::unique_ptr<SxImageRgbaBytes> randomImage (std::mt19937& rng, int w, int h, Fill fill = Fill::any)
{
    auto im = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int i = 0; i < w * h; ++i)
    {
        juce::uint32 p = (juce::uint32) rng();
        if (fill == Fill::opaque)
            p |= 0xffu;
        else if (fill == Fill::bright)
            p = 0xffffffffu - (p & 0x07070707u);
        im->pixels[i] = p;
    }
    return im;
}

// For steps that hand their rows on as they finish them: changes each byte of row y by its row and
// column, so that a row handed on twice, missed, or fed back into the step before shows in the bytes.
inline void markRow (SxImageRgbaBytes& picture, int y)
{
    juce::uint32* row = picture.getLinePointer (y);
    for (int x = 0; x < picture.width; ++x)
        row[x] ^= (juce::uint32) (y * 2654435761u + (juce::uint32) x * 40503u);
}

// The step to hand rows on to: marks each row of picture it is given and counts it.
class RowsHandedOn
{
public:
    explicit RowsHandedOn (SxImageRgbaBytes& p)
        : picture (p)
        , counts ((size_t) p.height)
    {
    }

    std::function<void (int, int)> step()
    {
        return [this] (int firstRow, int endRow)
        {
            for (int y = firstRow; y < endRow; ++y)
            {
                ++counts[(size_t) y];
                markRow (picture, y);
            }
        };
    }

    // The first row not handed on exactly once, or -1.
    int firstRowNotOnce() const
    {
        for (size_t y = 0; y < counts.size(); ++y)
            if (counts[y].load() != 1)
                return (int) y;
        return -1;
    }

private:
    SxImageRgbaBytes& picture;
    std::vector<std::atomic<int>> counts;
};

inline std::unique_ptr<SxImageAlphaByte> randomMask (std::mt19937& rng, int w, int h)
{
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    for (int i = 0; i < w * h; ++i)
        m->pixels[i] = (juce::uint8) rng();
    return m;
}

inline std::vector<juce::uint32> pixelsOf (const SxImageRgbaBytes& im)
{
    return std::vector<juce::uint32> (im.pixels, im.pixels + (size_t) im.width * (size_t) im.height);
}

// The box blur exactly as defined: float column sums and counts updated as each column enters
// the window, a float window sum over j = -r .. w - 1, truncated float division.
inline void referenceBoxBlur (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    if (radius < 1.0f)
    {
        dst.copyFrom (src);
        return;
    }
    const int r = (int) (radius + 0.5f);
    const int w = std::min (src.width, dst.width), h = std::min (src.height, dst.height);
    std::vector<float> cs ((size_t) w * 5, 0.0f);
    auto px = [&] (int x, int y, int k) { return (float) channel (src.getPixel (x, y), k); };
    for (int y = 0; y < std::min (r, h); ++y)
        for (int x = 0; x < w; ++x)
        {
            for (int k = 0; k < 4; ++k)
                cs[(size_t) x * 5 + (size_t) k] += px (x, y, k);
            cs[(size_t) x * 5 + 4] += 1.0f;
        }
    std::vector<juce::uint32> out ((size_t) w * (size_t) h);
    for (int y = 0; y < h; ++y)
    {
        float W[5] = { 0, 0, 0, 0, 0 };
        for (int j = -r; j < w; ++j)
        {
            if (j + r < w)
            {
                const int c = j + r;
                if (y + r < h)
                {
                    for (int k = 0; k < 4; ++k)
                        cs[(size_t) c * 5 + (size_t) k] += px (c, y + r, k);
                    cs[(size_t) c * 5 + 4] += 1.0f;
                }
                if (y - r - 1 >= 0)
                {
                    for (int k = 0; k < 4; ++k)
                        cs[(size_t) c * 5 + (size_t) k] -= px (c, y - r - 1, k);
                    cs[(size_t) c * 5 + 4] -= 1.0f;
                }
                for (int k = 0; k < 5; ++k)
                    W[k] += cs[(size_t) c * 5 + (size_t) k];
            }
            if (j - r - 1 >= 0)
                for (int k = 0; k < 5; ++k)
                    W[k] -= cs[(size_t) (j - r - 1) * 5 + (size_t) k];
            if (j >= 0)
            {
                juce::uint32 v = 0;
                for (int k = 0; k < 4; ++k)
                    v |= (juce::uint32) ((int) (W[k] / W[4]) & 0xff) << (8 * k);
                out[(size_t) y * (size_t) w + (size_t) j] = v;
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst.setPixel (out[(size_t) y * (size_t) w + (size_t) x], x, y);
}

// trunc((o - b) * amount + o) in double, clamped.
inline int referenceSharpen (int o, int b, double amount)
{
    const double v = (double) (o - b) * amount + (double) o;
    return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : (int) v);
}
} // namespace pixeltest
