#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>

void FloatPlane::setFromAlpha (const SxImageAlphaByte& mask) noexcept
{
    if (mask.width == width && mask.height == height)
    {
        const size_t count = (size_t) width * (size_t) height;
        for (size_t i = 0; i < count; ++i)
            data[i] = (float) mask.pixels[i] / 255.0f;
        return;
    }
    const int w = std::min (width, mask.width), h = std::min (height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* in = mask.getLinePointer (y);
        float* out = getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = (float) in[x] / 255.0f;
    }
}
