// Pixels and columns of a colour image as separate bytes, in memory order.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

void SxImageRgbaBytes::getPixelBytes (juce::uint8 out[4], int x, int y) const noexcept
{
    // Spelt out by shifts rather than copied, so the byte order does not depend on the processor.
    const juce::uint32 word = getPixel (x, y);
    out[0] = (juce::uint8) (word & 0xff);
    out[1] = (juce::uint8) ((word >> 8) & 0xff);
    out[2] = (juce::uint8) ((word >> 16) & 0xff);
    out[3] = (juce::uint8) (word >> 24);
}

void SxImageRgbaBytes::setPixelBytes (const juce::uint8 in[4], int x, int y) noexcept
{
    setPixel ((juce::uint32) in[0] | ((juce::uint32) in[1] << 8) | ((juce::uint32) in[2] << 16) |
                  ((juce::uint32) in[3] << 24),
              x, y);
}

void SxImageRgbaBytes::getColumnBytes (juce::uint8* out, int x) const noexcept
{
    for (int y = 0; y < height; ++y)
        getPixelBytes (out + 4 * (size_t) y, x, y);
}

void SxImageRgbaBytes::setColumnBytes (const juce::uint8* in, int x) noexcept
{
    for (int y = 0; y < height; ++y)
        setPixelBytes (in + 4 * (size_t) y, x, y);
}
