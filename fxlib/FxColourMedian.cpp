#include "fxlib/FxColourMedian.h"
#include "fxlib/FxFilterBlocks.h"
#include "imagecore/pixels/MedianFilter.h"
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
// The alpha byte's place in a pixel's word.
constexpr uint32_t alphaWord = 0xffu;
} // namespace

void colourMedianFilter (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0)
        return;
    const long r = std::lround (radius);
    if (r == 0 || ! (3.0f * radius <= (float) destination.width && 3.0f * radius <= (float) destination.height))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    // Small windows of one size: the medians and the destination's kept alpha in one pass over it.
    if (r >= 1 && r <= kMedianDirectMaxRadius && source.width == destination.width &&
        source.height == destination.height)
    {
        const int step = destination.width * 4;
        medianFilterDirectKeeping (reinterpret_cast<const uint8_t*> (source.pixels),
                                   reinterpret_cast<uint8_t*> (destination.pixels), destination.width,
                                   destination.height, step, step, (int) r, alphaWord);
        return;
    }
    // The square median takes the source's alpha; the destination's own is put back afterwards.
    // Filtered in place, the two are the same and nothing needs keeping.
    if (&source == &destination)
    {
        squareMedianRgb (source, destination, radius);
        return;
    }
    SxImageAlphaByte alpha (destination.width, destination.height);
    destination.copyChannelTo (alpha, 0);
    squareMedianRgb (source, destination, radius);
    destination.copyChannelFrom (alpha, 0);
}
