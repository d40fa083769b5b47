#include "imagecore/pixels/MaskScreen.h"

void screenAlphaMask (SxImageAlphaByte& destination, const SxImageAlphaByte& source, const FloatBox* area)
{
    const FloatBox box = area != nullptr
                             ? *area
                             : FloatBox (0.0f, 0.0f, (float) (destination.width - 1), (float) (destination.height - 1));
    // The edges compare as floats, so a fractional right or bottom edge still takes its last
    // whole column or row.
    for (int y = (int) box.top; (float) y <= box.bottom; ++y)
    {
        juce::uint8* d = destination.getLinePointer (y);
        const juce::uint8* s = source.getLinePointer (y);
        for (int x = (int) box.left; (float) x <= box.right; ++x)
            d[x] = (juce::uint8) (d[x] + ((255 - d[x]) * s[x]) / 255);
    }
}
