#include "fxlib/FxColourMedian.h"
#include "fxlib/FxFilterBlocks.h"
#include <cmath>
#include <memory>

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
