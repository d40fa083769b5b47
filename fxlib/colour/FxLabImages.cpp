// Whole images to and from L*a*b*. The loops give exactly the floats of the per-colour functions:
// the only shortcut is a table of the 256 linearised byte values, each computed by srgbToLinear
// itself.
#include "fxlib/colour/FxColourSpaces.h"
#include "fxlib/colour/FxColourSpacesInternal.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <algorithm>
#include <array>

namespace
{
const std::array<float, 256>& linearOfByte() noexcept
{
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[(size_t) i] = (float) srgbToLinear ((float) i / 255.0f);
        return t;
    }();
    return table;
}

// L*, a*, b* of a pixel word (alpha, red, green, blue in memory order).
inline void labOfPixel (const std::array<float, 256>& linear, juce::uint32 pixel, float* l, float* a, float* b) noexcept
{
    float x, y, z;
    fxcolourinternal::linearRgbToXyz (linear[(pixel >> 8) & 255u], linear[(pixel >> 16) & 255u], linear[pixel >> 24],
                                      &x, &y, &z);
    fxcolourinternal::xyzToLabInline (x, y, z, l, a, b);
}

// Truncated toward zero and clamped; not-a-number gives 0.
inline juce::uint32 clampedByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0u;
    return v >= 255.0 ? 255u : (juce::uint32) v;
}

// The colour bytes of an L*a*b* colour, in their places of a pixel word (alpha byte 0). Colours
// outside the RGB gamut clamp instead of wrapping into their low byte.
inline juce::uint32 rgbWordOfLab (float l, float a, float b) noexcept
{
    float red, green, blue;
    labToRgb (l, a, b, &red, &green, &blue);
    return (clampedByte (red * 255.0f) << 8) | (clampedByte (green * 255.0f) << 16) |
           (clampedByte (blue * 255.0f) << 24);
}
} // namespace

void SxImageRgbaBytes::toLabFloat (SxImageRgbaFloat& destination) const noexcept
{
    const auto& linear = linearOfByte();
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = getLinePointer (row);
        SxImageRgbaFloat::Pixel* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const juce::uint32 p = in[col];
            float* v = out[col].v;
            v[0] = (float) (p & 255u);
            labOfPixel (linear, p, v + 1, v + 2, v + 3);
        }
    }
}

void SxImageRgbaBytes::toLabBytes (SxImageRgbaBytes& destination) const noexcept
{
    const auto& linear = linearOfByte();
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const juce::uint32 p = in[col];
            float l, a, b;
            labOfPixel (linear, p, &l, &a, &b);
            out[col] = (p & 255u) | (clampedByte (l * 2.55) << 8) | (clampedByte (a + 128.0) << 16) |
                       (clampedByte (b + 128.0) << 24);
        }
    }
}

void colourToLab (juce::uint32 colour, SxImageRgbaFloat::Pixel& lab) noexcept
{
    rgbToLab ((float) ((colour >> 8) & 255u) / 255.0f, (float) ((colour >> 16) & 255u) / 255.0f,
              (float) (colour >> 24) / 255.0f, &lab.v[1], &lab.v[2], &lab.v[3]);
}

void labFloatToRgba (SxImageRgbaBytes& destination, const SxImageRgbaFloat& lab) noexcept
{
    const int w = std::min (lab.width, destination.width), h = std::min (lab.height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const SxImageRgbaFloat::Pixel* in = lab.getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const float* v = in[col].v;
            out[col] = clampedByte (v[0]) | rgbWordOfLab (v[1], v[2], v[3]);
        }
    }
}

void labBytesToRgba (SxImageRgbaBytes& destination, const SxImageRgbaBytes& lab) noexcept
{
    const int w = std::min (lab.width, destination.width), h = std::min (lab.height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint32* in = lab.getLinePointer (row);
        juce::uint32* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
        {
            const juce::uint32 p = in[col];
            out[col] = (p & 255u) | rgbWordOfLab ((float) ((p >> 8) & 255u) / 2.55f,
                                                  (float) ((p >> 16) & 255u) - 128.0f, (float) (p >> 24) - 128.0f);
        }
    }
}

void SxImageRgbaFloat::lightnessToAlpha (SxImageAlphaByte& destination) const noexcept
{
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);
    for (int row = 0; row < h; ++row)
    {
        const Pixel* in = getLinePointer (row);
        juce::uint8* out = destination.getLinePointer (row);
        for (int col = 0; col < w; ++col)
            out[col] = (juce::uint8) clampedByte (in[col].v[1] / 100.0f * 255.0f);
    }
}

void SxImageRgbaFloat::lightnessFromAlpha (const SxImageAlphaByte& source) noexcept
{
    const int w = std::min (width, source.width), h = std::min (height, source.height);
    for (int row = 0; row < h; ++row)
    {
        const juce::uint8* in = source.getLinePointer (row);
        Pixel* out = getLinePointer (row);
        for (int col = 0; col < w; ++col)
            out[col].v[1] = (float) in[col] / 255.0f * 100.0f;
    }
}
