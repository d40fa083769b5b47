/*
 * Works out what a blended pixel should be, using functions that keep no state. The channel
 * functions take two byte values and return one. dodgePixel and burnPixelRef build a mode pixel
 * that keeps base's alpha, then mix moves the input pixel towards it by blend's alpha over 255.
 * toHsl and fromHsl convert between byte RGB and byte HSL and carry alpha through unchanged.
 * Inputs are taken to be 0 to 255 without a check, and the places where values are truncated or
 * rounded are part of the result.
 */
#pragma once
// Plain per-pixel forms of the blend modes, written from their formulas one line at a time with
// ordinary division: the library's forms are compared with these on many random pixels. A pixel
// is four ints {alpha, red, green, blue}.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace blendref
{
using Px = std::array<int, 4>;

inline int clamp255 (int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
inline int truncClampF (float v)
{
    // The negated test also sends NaN to 0, so it never reaches the cast, which is undefined for
    // it.
    if (! (v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : (int) v;
}
inline int truncClampD (double v)
{
    if (! (v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : (int) v;
}
inline int d255t (int x)
{
    return x / 255; // C++ division rounds toward zero
}
inline int d255r (int x)
{
    // Rounds x / 255 to nearest for products of two bytes: 127 gives 255 >> 8 = 0, 128 gives (256
    // + 1) >> 8 = 1.
    return ((x + 128) + ((x + 128) >> 8)) >> 8;
}
// lerpColour: every byte trunc(c * t + p * (1 - t)) in single precision, clamped.
inline Px mix (Px p, Px c, float t)
{
    Px r;
    for (int i = 0; i < 4; ++i)
        r[i] = truncClampF ((float) c[i] * t + (float) p[i] * (1.0f - t));
    return r;
}
// blendColourOver: straight-alpha over.
inline Px over (Px p, Px c)
{
    const int sA = c[0];
    // Leaving here keeps a above 0 below; two fully transparent pixels would otherwise divide by
    // zero.
    if (sA == 0)
        return p;
    if (sA == 255)
        return c;
    const int w = d255r ((255 - sA) * p[0]);
    const int a = sA + w;
    const float inv = (float) (1.0 / (double) a);
    Px r { a, 0, 0, 0 };
    for (int i = 1; i < 4; ++i)
        r[i] = (int) ((float) (c[i] * sA + p[i] * w) * inv);
    return r;
}
inline int hardLight (int b, int l)
{
    if (l < 128)
        return d255t (2 * b * l);
    // The product is zero or negative, so truncation rounds the result up: b = 100, l = 200 gives
    // -17050 / 255 = -66, hence 189.
    return 255 + d255t (2 * (b - 255) * (255 - l));
}
inline int overlay (int b, int l)
{
    if (b < 128)
        return d255t (2 * l * b);
    return 255 + d255t (2 * (l - 255) * (255 - b));
}
inline int shiftOverlay (int e, int f)
{
    if ((float) e / 255.0f < 0.5f)
        return std::min (255, (e * f) >> 7);
    return std::max (0, 255 - (((255 - e) * (255 - f)) >> 7));
}
inline int screen (int b, int l)
{
    return (int) (255.0f - (float) ((255 - l) * (255 - b)) / 255.0f);
}
inline int dodge (int b, int l)
{
    return std::min (255, (b * 256) / (256 - l));
}
inline int burn (int b, int l)
{
    if (l == 0)
        return 0;
    const double bq = (double) ((float) b / 255.0f), lq = (double) ((float) l / 255.0f);
    return truncClampD (255.0 * std::max (0.0, 1.0 - (1.0 - bq) / lq));
}

// HSL byte form.
inline Px toHsl (Px p)
{
    const int r = p[1], g = p[2], b = p[3];
    const int mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const float L = (float) (mx + mn) * 0.5f;
    double h = 0, s = 0;
    if (mx != mn)
    {
        const double d = mx - mn;
        // The sum here is 256 to 509, as the channels differ, so 511 - mx - mn stays at 2 or more.
        s = L < 128.0f ? d * 255.0 / (mx + mn) : d * 255.0 / (511 - mx - mn);
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        // Turns sixths of the circle into a 0 to 255 scale: pure blue is 4 * 42.5 = 170.
        h *= 42.5;
        if (h < 0)
            h += 255;
        else if (h > 255)
            h -= 255;
    }
    return { p[0], (int) h, (int) L, (int) s };
}
inline int hueChannel (double p, double q, double h)
{
    if (h > 255)
        h -= 255;
    else if (h < 0)
        h += 255;
    double v = p;
    if (h < 42.5)
        v = p + (q - p) * h / 42.5;
    else if (h < 127.5)
        v = q;
    else if (h < 170)
        v = p + (q - p) * (170 - h) / 42.5;
    return (int) (v * 255);
}
inline Px fromHsl (Px p)
{
    const double H = p[1], L = p[2], S = p[3];
    if (S == 0)
        return { p[0], p[2], p[2], p[2] };
    const double q = L < 128 ? (S + 255) * L / 65025 : (S + L - S * L / 255) / 255;
    const double pp = L / 127.5 - q;
    return { p[0], hueChannel (pp, q, H + 85) & 255, hueChannel (pp, q, H) & 255, hueChannel (pp, q, H - 85) & 255 };
}

inline Px dodgePixel (Px pixel, Px base, Px blend)
{
    Px mode { base[0], 0, 0, 0 };
    for (int i = 1; i < 4; ++i)
        mode[i] = dodge (base[i], blend[i]);
    return mix (pixel, mode, (float) blend[0] / 255.0f);
}
inline Px burnPixelRef (Px pixel, Px base, Px blend)
{
    Px mode { base[0], 0, 0, 0 };
    // Differs from burn: base 100 with blend 128 gives 100 - 127 / 255 * 155 = 22.8, truncated to
    // 22.
    for (int i = 1; i < 4; ++i)
        mode[i] = truncClampF ((float) base[i] -
                               (1.0f - (float) blend[i] / 255.0f) * ((1.0f - (float) base[i] / 255.0f) * 255.0f));
    return mix (pixel, mode, (float) blend[0] / 255.0f);
}
} // namespace blendref
