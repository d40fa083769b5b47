#include "fxlib/FxColourMasks.h"
#include <cstddef>

void SxImageAlphaByte::thresholdBand (int low, int high, juce::uint8 value) noexcept
{
    if (pixels == nullptr)
        return;
    juce::uint8 table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = (low <= v && v < high) ? value : (juce::uint8) (255 - value);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        pixels[i] = table[pixels[i]];
}
