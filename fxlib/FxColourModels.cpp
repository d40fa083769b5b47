#include "fxlib/FxColourModels.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int hueRangeThresholds[7] = { 21, 64, 106, 149, 192, 234, 255 };

int roundHalfAway (double v) noexcept
{
    return (int) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5));
}

int truncNearest (double v) noexcept
{
    return (int) (v + 0.5);
}

// Hue in sextants (0..6 before wrapping) of an RGB triple that is not grey.
double hueSextant (int r, int g, int b, int maxV, int minV) noexcept
{
    const double delta = (double) (maxV - minV);
    if (r == maxV)
        return (double) (g - b) / delta;
    if (g == maxV)
        return 2.0 + (double) (b - r) / delta;
    return 4.0 + (double) (r - g) / delta;
}

// The HLS analysis shared by both hue circles: the circle's length and the hue of one sextant.
void rgbToHlsOnCircle (int* r, int* g, int* b, double circle, double sextant) noexcept
{
    const int R = *r, G = *g, B = *b;
    const int maxV = std::max ({ R, G, B }), minV = std::min ({ R, G, B });
    const float l = (float) (maxV + minV) / 2.0f;
    double h = 0.0, s = 0.0;
    if (maxV != minV)
    {
        const double delta = (double) (maxV - minV);
        s = l < 128.0f ? 255.0 * delta / (double) (maxV + minV) : 255.0 * delta / (double) (511 - maxV - minV);
        h = hueSextant (R, G, B, maxV, minV) * sextant;
        if (h < 0.0)
            h += circle;
        else if (h > circle)
            h -= circle;
    }
    *r = truncNearest (h);
    *g = truncNearest (s);
    *b = truncNearest ((double) l);
}

// m2 and m1 of the HLS rebuild.
void hlsMixPoints (int s, int l, double& m1, double& m2) noexcept
{
    m2 = l < 128 ? (double) l * (255.0 + s) / 65025.0 : ((double) l + s - (double) l * s / 255.0) / 255.0;
    m1 = (double) l / 127.5 - m2;
}

int hueClamp (double v) noexcept
{
    return juce::jlimit (-255, 255, (int) v);
}
} // namespace

void rgbToHsvInt (int* r, int* g, int* b) noexcept
{
    const int R = *r, G = *g, B = *b;
    const int maxV = std::max ({ R, G, B }), minV = std::min ({ R, G, B });
    const float s = maxV == 0 ? 0.0f : (float) ((double) (maxV - minV) / (double) maxV);
    float h = 0.0f;
    if (maxV != 0 && s != 0.0f)
    {
        const double delta = (double) (maxV - minV);
        if (R == maxV)
            h = (float) (60.0 * (G - B) / delta);
        else if (G == maxV)
            h = (float) (60.0 * (B - R) / delta + 120.0);
        else
            h = (float) (60.0 * (R - G) / delta + 240.0);
        if (h < 0.0f)
            h += 360.0f;
        if (h > 360.0f)
            h -= 360.0f;
    }
    int hue = roundHalfAway ((double) h);
    if (hue == 360)
        hue = 0;
    *r = hue;
    *g = roundHalfAway ((double) s * 255.0);
    *b = maxV;
}

void hsvToRgbInt (int* h, int* s, int* v) noexcept
{
    if (*s == 0)
    {
        *h = *v;
        *s = *v;
        return;
    }
    const float sat = (float) *s / 255.0f, val = (float) *v / 255.0f;
    const int hueDegrees = *h == 360 ? 0 : *h;
    const float hh = (float) hueDegrees / 60.0f;
    const float i = std::floor (hh);
    const float f = hh - i;
    const float p = val * (1.0f - sat), q = val * (1.0f - sat * f), t = val * (1.0f - sat * (1.0f - f));
    float rgb[3];
    switch ((int) i)
    {
    case 0:
        rgb[0] = val;
        rgb[1] = t;
        rgb[2] = p;
        break;
    case 1:
        rgb[0] = q;
        rgb[1] = val;
        rgb[2] = p;
        break;
    case 2:
        rgb[0] = p;
        rgb[1] = val;
        rgb[2] = t;
        break;
    case 3:
        rgb[0] = p;
        rgb[1] = q;
        rgb[2] = val;
        break;
    case 4:
        rgb[0] = t;
        rgb[1] = p;
        rgb[2] = val;
        break;
    case 5:
        rgb[0] = val;
        rgb[1] = p;
        rgb[2] = q;
        break;
    default:
        return; // a hue outside 0..360 changes nothing
    }
    *h = roundHalfAway ((double) (rgb[0] * 255.0f));
    *s = roundHalfAway ((double) (rgb[1] * 255.0f));
    *v = roundHalfAway ((double) (rgb[2] * 255.0f));
}

void rgbToHlsInt (int* r, int* g, int* b) noexcept
{
    rgbToHlsOnCircle (r, g, b, 360.0, 60.0);
}

void rgbToHls255 (int* r, int* g, int* b) noexcept
{
    rgbToHlsOnCircle (r, g, b, 255.0, 42.5);
}

int hlsValue (double m1, double m2, double hue) noexcept
{
    if (hue > 360.0)
        hue -= 360.0;
    else if (hue < 0.0)
        hue += 360.0;
    double value;
    if (hue < 60.0)
        value = m1 + (m2 - m1) * hue / 60.0;
    else if (hue < 180.0)
        value = m2;
    else if (hue < 240.0)
        value = m1 + (m2 - m1) * (240.0 - hue) / 60.0;
    else
        value = m1;
    return (int) ((float) value * 255.0f + 0.5f);
}

int hlsValue255 (double m1, double m2, double hue) noexcept
{
    if (hue > 255.0)
        hue -= 255.0;
    else if (hue < 0.0)
        hue += 255.0;
    double value;
    if (hue < 42.5)
        value = m1 + (m2 - m1) * hue / 42.5;
    else if (hue < 127.5)
        value = m2;
    else if (hue < 170.0)
        value = m1 + (m2 - m1) * (170.0 - hue) / 42.5;
    else
        value = m1;
    return (int) ((float) value * 255.0f + 0.5f);
}

void hlsToRgbInt (int* h, int* s, int* l) noexcept
{
    const int H = *h, S = *s, L = *l;
    if (S == 0)
    {
        *h = *s = L;
        return;
    }
    double m1, m2;
    hlsMixPoints (S, L, m1, m2);
    *h = hlsValue (m1, m2, H + 120.0);
    *s = hlsValue (m1, m2, (double) H);
    *l = hlsValue (m1, m2, H - 120.0);
}

int hslLightness (int r, int g, int b) noexcept
{
    const int sum = std::max ({ r, g, b }) + std::min ({ r, g, b });
    return roundHalfAway ((double) sum * 0.5);
}

void cmykToRgbInt (int* c, int* m, int* y, const int* k) noexcept
{
    const int K = *k;
    for (int* x : { c, m, y })
    {
        if (K != 0)
            *x = ((*x * (256 - K)) >> 8) + K;
        *x = 255 - *x;
    }
}

void rgbToCmykInt (int* r, int* g, int* b, int* pullout) noexcept
{
    const int c = 255 - *r, m = 255 - *g, y = 255 - *b;
    *r = c;
    *g = m;
    *b = y;
    if (*pullout == 0)
        return;
    const int k = std::min ({ 255, c, m, y }) * juce::jlimit (0, 100, *pullout) / 100;
    for (int* x : { r, g, b })
        *x = ((*x - k) << 8) / (256 - k);
    *pullout = k;
}

void HueSaturation::reset() noexcept
{
    for (int i = 0; i < 7; ++i)
        hue[i] = lightness[i] = saturation[i] = 0.0;
    overlap = 0.0;
}

void HueSaturation::computeTransfers() noexcept
{
    for (int r = 0; r < 6; ++r)
    {
        const int d = (int) ((hue[0] + hue[r + 1]) * 255.0 / 360.0);
        const int lv = hueClamp ((lightness[0] + lightness[r + 1]) * 127.0 / 100.0);
        const int sv = hueClamp ((saturation[0] + saturation[r + 1]) * 255.0 / 100.0);
        for (int i = 0; i < 256; ++i)
        {
            int x = i + d;
            if (x < 0)
                x += 255;
            else if (x > 255)
                x -= 255;
            hueTransfer[r][i] = x;
            lightnessTransfer[r][i] = lv < 0 ? i * (255 + lv) / 255 : i + (255 - i) * lv / 255;
            saturationTransfer[r][i] = std::min (255, i * (255 + sv) / 255);
        }
    }
}

void HueSaturation::applyToPixel (juce::uint8* pixel) const noexcept
{
    int h = pixel[1], s = pixel[2], l = pixel[3];
    rgbToHls255 (&h, &s, &l); // now h = hue, s = saturation, l = lightness
    const float overlapHue = (float) (overlap / 100.0 * 21.0);
    int k = -1;
    for (int i = 0; i < 7; ++i)
        if ((float) h < (float) hueRangeThresholds[i] + overlapHue)
        {
            k = i;
            break;
        }
    int outH, outS, outL;
    if (k < 0 || k == 6)
        k = 0, outH = hueTransfer[0][h], outS = saturationTransfer[0][s], outL = lightnessTransfer[0][l];
    else if (overlapHue > 1.0f && (float) h > (float) hueRangeThresholds[k] - overlapHue)
    {
        const int second = k + 1 == 6 ? 0 : k + 1;
        const float ws = ((float) h - (float) hueRangeThresholds[k] + overlapHue) / (2.0f * overlapHue);
        const float wp = 1.0f - ws;
        const int a = hueTransfer[k][h], b = hueTransfer[second][h];
        if (a - b >= -127 && a - b <= 127)
            outH = (int) ((float) b * ws + (float) a * wp);
        else
            outH = (int) ((float) (b + 255) * ws + (float) a * wp) % 255;
        outS = (int) ((float) saturationTransfer[second][s] * ws + (float) saturationTransfer[k][s] * wp);
        outL = (int) ((float) lightnessTransfer[second][l] * ws + (float) lightnessTransfer[k][l] * wp);
    }
    else
        outH = hueTransfer[k][h], outS = saturationTransfer[k][s], outL = lightnessTransfer[k][l];

    if (outS == 0)
    {
        pixel[1] = pixel[2] = pixel[3] = (juce::uint8) outL;
        return;
    }
    double m1, m2;
    hlsMixPoints (outS, outL, m1, m2);
    pixel[1] = (juce::uint8) hlsValue255 (m1, m2, outH + 85.0);
    pixel[2] = (juce::uint8) hlsValue255 (m1, m2, (double) outH);
    pixel[3] = (juce::uint8) hlsValue255 (m1, m2, outH - 85.0);
}

void HueSaturation::applyToImage (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination) noexcept
{
    computeTransfers();
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint32* in = source.getLinePointer (y);
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            juce::uint32 p = in[x];
            juce::uint8 bytes[4] = { (juce::uint8) p, (juce::uint8) (p >> 8), (juce::uint8) (p >> 16),
                                     (juce::uint8) (p >> 24) };
            applyToPixel (bytes);
            out[x] = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
                     ((juce::uint32) bytes[3] << 24);
        }
    }
}

void adjustSaturation (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount)
{
    auto record = std::make_unique<HueSaturation>();
    record->saturation[0] = (double) (amount * 100.0f);
    record->applyToImage (source, destination);
}

void adjustPixelSaturation (juce::uint8* pixel, float amount) noexcept
{
    // One cache per thread: the tables are rebuilt only when this thread's amount changes.
    struct Cache
    {
        HueSaturation record;
        float amount = 0.0f;
        bool ready = false;
    };
    thread_local Cache cache;
    if (! cache.ready || cache.amount != amount)
    {
        cache.record.reset();
        cache.record.saturation[0] = (double) (amount * 100.0f);
        cache.record.computeTransfers();
        cache.amount = amount;
        cache.ready = true;
    }
    cache.record.applyToPixel (pixel);
}
