#pragma once
// Plain per-pixel forms of the blurs and ramps, written from their rules with fresh sums for every
// window and no shortcuts: the library's running, vectorised and pruned forms are compared with
// these. Also the test pictures: random masks and soft random shapes.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace blurref
{
inline bool same (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height &&
           std::equal (a.pixels, a.pixels + (size_t) a.width * (size_t) a.height, b.pixels);
}
inline bool same (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.hasSamePixels (b);
}

// Noise whose values come in runs, so that windows see both flat stretches and jumps.
inline SxImageAlphaByte randomMask (int w, int h, juce::int64 seed)
{
    juce::Random random (seed);
    SxImageAlphaByte m (w, h);
    int value = random.nextInt (256);
    for (int i = 0; i < w * h; ++i)
    {
        if (random.nextInt (4) == 0)
            value = random.nextInt (256);
        m.pixels[i] = (juce::uint8) value;
    }
    return m;
}

// Hard shapes (discs and bars of 255 on 0) with a few soft and stray pixels, for the ramps.
inline SxImageAlphaByte randomShapes (int w, int h, juce::int64 seed)
{
    juce::Random random (seed);
    SxImageAlphaByte m (w, h);
    const int discs = 1 + random.nextInt (4);
    for (int k = 0; k < discs; ++k)
    {
        const int cx = random.nextInt (w), cy = random.nextInt (h), rad = 1 + random.nextInt (std::max (w, h) / 3 + 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad)
                    m.pixels[y * w + x] = 255;
    }
    const int bx = random.nextInt (w);
    for (int y = 0; y < h; ++y)
        m.pixels[y * w + bx] = 255;
    for (int k = 0; k < (w * h) / 40 + 1; ++k)
        m.pixels[random.nextInt (w * h)] = (juce::uint8) random.nextInt (256);
    return m;
}

struct Rect
{
    int left, top, right, bottom;
};
// The box as the blurs clip it to a w x h work area (empty when left > right or top > bottom).
inline Rect clipBox (const FloatBox* box, int w, int h)
{
    if (box == nullptr)
        return { 0, 0, w - 1, h - 1 };
    return { std::max ((int) box->left, 0), std::max ((int) box->top, 0), std::min ((int) box->right, w - 1),
             std::min ((int) box->bottom, h - 1) };
}
inline bool inside (const Rect& r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Exact sum and count of the (2r + 1)^2 window at (x, y), clipped to w x h; at (x, y) reads a sample.
template <typename At>
void windowSum (At at, int w, int h, int x, int y, int r, double& sum, int& count)
{
    sum = 0.0;
    count = 0;
    for (int j = std::max (y - r, 0); j <= std::min (y + r, h - 1); ++j)
        for (int i = std::max (x - r, 0); i <= std::min (x + r, w - 1); ++i)
        {
            sum += (double) at (i, j);
            ++count;
        }
}

// boxBlurAlpha's rule: r = trunc(radius + 0.5); below 1 the destination is a copy of the source
// over the common area; otherwise truncated means, written inside the box only.
inline void boxAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, const FloatBox* box)
{
    const int r = (int) (radius + 0.5f);
    const int w = std::min (src.width, dst.width), h = std::min (src.height, dst.height);
    if (r < 1)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dst.pixels[y * dst.width + x] = src.pixels[y * src.width + x];
        return;
    }
    const SxImageAlphaByte in (src);
    const Rect out = clipBox (box, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside (out, x, y))
            {
                double sum;
                int count;
                windowSum ([&] (int i, int j) { return in.pixels[j * in.width + i]; }, w, h, x, y, r, sum, count);
                dst.pixels[y * dst.width + x] = (juce::uint8) ((std::int64_t) sum / count);
            }
}

// SxImageAlphaByte::mixWith's rule.
inline void mix (SxImageAlphaByte& a, const SxImageAlphaByte& b, float amount)
{
    const int d = (int) (amount * 256.0f);
    for (int i = 0; i < a.width * a.height; ++i)
        a.pixels[i] = (juce::uint8) ((a.pixels[i] * (256 - d) + b.pixels[i] * d + 127) >> 8);
}

// blurAlpha's rule, on the reference box blur.
inline void blurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius)
{
    const SxImageAlphaByte in (src);
    if (radius <= 0.0f)
    {
        boxAlpha (in, dst, 0.0f, nullptr);
        return;
    }
    if (radius < 3.0f)
    {
        const float f = 1.0f - (std::ceil (radius) - radius);
        if (f == 1.0f)
        {
            boxAlpha (in, dst, (float) (int) radius, nullptr);
            return;
        }
        SxImageAlphaByte ceiling (in);
        boxAlpha (in, dst, (int) radius < 1 ? 0.0f : (float) (int) radius, nullptr);
        boxAlpha (in, ceiling, std::ceil (radius), nullptr);
        mix (dst, ceiling, f);
        return;
    }
    boxAlpha (in, dst, radius * 0.5f, nullptr);
    const SxImageAlphaByte once (dst);
    boxAlpha (once, dst, radius * 0.5f, nullptr);
}

// The pixel (x, y) of a word image as {alpha, red, green, blue}.
inline int channel (juce::uint32 p, int c)
{
    return (int) ((p >> (8 * c)) & 0xffu);
}
inline juce::uint32 word (const int v[4])
{
    return (juce::uint32) v[0] | ((juce::uint32) v[1] << 8) | ((juce::uint32) v[2] << 16) | ((juce::uint32) v[3] << 24);
}

inline SxImageRgbaBytes randomPicture (int w, int h, juce::int64 seed, bool someTransparent)
{
    juce::Random random (seed);
    SxImageRgbaBytes p (w, h);
    for (int i = 0; i < w * h; ++i)
    {
        int alpha = random.nextInt (256);
        if (someTransparent && random.nextInt (3) == 0)
            alpha = 0;
        const int v[4] = { alpha, random.nextInt (256), random.nextInt (256), random.nextInt (256) };
        p.pixels[i] = word (v);
    }
    return p;
}
} // namespace blurref
