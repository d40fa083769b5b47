#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/SxImage.h"
#include <cmath>
#include <cstring>

StaticImageLayer::~StaticImageLayer()
{
    delete coverageMask;
    coverageMask = nullptr;
}

SxImageRgbaBytes* StaticImageLayer::getOutput (RenderContext* context)
{
    dirty = false;

    if (image == nullptr)
        return nullptr;

    if (coverageMask != nullptr && (coverageMask->width != image->width || coverageMask->height != image->height))
    {
        delete coverageMask;
        coverageMask = nullptr;
    }

    if (coverageMask == nullptr)
    {
        coverageMask = SxImageAlphaByte::create (image->width, image->height);
        coverageMaskClear = coverageMask != nullptr;
    }

    if (context == nullptr)
        return image;

    // An empty area renders nothing new: the mask keeps what it holds.
    const bool emptyArea = context->area.isEmpty();
    if (image->width > 0 && image->height > 0)
        context->area.clipTo (image->getClipBox());

    // A mask still as created needs no clearing; once handed out, layers may mark it.
    const bool wasClear = coverageMaskClear;
    coverageMaskClear = false;
    if (coverageMask != nullptr && ! wasClear && image->width > 0 && image->height > 0 && ! emptyArea)
    {
        const auto& area = context->area;

        // Inclusive edges: y from the integer part of top while y <= bottom, likewise x.
        const int x0 = juce::jmax (0, (int) area.left);
        const int x1 = juce::jmin (image->width - 1, (int) std::floor (area.right));
        const int y0 = juce::jmax (0, (int) area.top);
        const int y1 = juce::jmin (image->height - 1, (int) std::floor (area.bottom));

        if (x1 >= x0)
            for (int y = y0; y <= y1; ++y)
                std::memset (coverageMask->getLinePointer (y) + x0, 0, (size_t) (x1 - x0 + 1));
    }

    context->areaMask = coverageMask;
    return image;
}
