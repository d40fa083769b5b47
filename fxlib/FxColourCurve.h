#pragma once
// One 256-entry byte curve applied to red, green and blue of pixel words, alpha kept: the tone and
// levels operations' inner loop. Green and blue are looked up as one pair in a 65536-entry table
// (128 KiB, built once per call), so a pixel costs two look-ups instead of three.
#include <JuceHeader.h>
#include <vector>

namespace fxcurve
{
class ColourBytesCurve
{
public:
    explicit ColourBytesCurve (const juce::uint8* curve)
        : greenBlue (65536)
    {
        for (int i = 0; i < 256; ++i)
            red[i] = (juce::uint32) curve[i] << 8;
        for (int b = 0; b < 256; ++b)
            for (int g = 0; g < 256; ++g)
                greenBlue[(size_t) (b << 8 | g)] = (juce::uint16) (curve[g] | curve[b] << 8);
    }

    juce::uint32 apply (juce::uint32 w) const noexcept
    {
        return (w & 0xffu) | red[(w >> 8) & 0xffu] | (juce::uint32) greenBlue[w >> 16] << 16;
    }

private:
    juce::uint32 red[256];
    std::vector<juce::uint16> greenBlue;
};
} // namespace fxcurve
