#include "support/AddonDemoLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/addons/EllipseAddon.h"

namespace tw::test
{
AddonDemoLayer::AddonDemoLayer()
{
    ellipses = new EllipseAddon (this);
}

void AddonDemoLayer::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    const auto mask = ellipses->getDetailMask();
    const SxImageRgbaBytes& in = *context->input;
    for (int y = 0; y < in.height; ++y)
    {
        const juce::uint32* src = in.getLinePointer (y);
        juce::uint32* dst = outputImage->getLinePointer (y);
        const juce::uint8* m = mask != nullptr && mask->width == in.width && mask->height == in.height
                                   ? mask->getLinePointer (y)
                                   : nullptr;
        for (int x = 0; x < in.width; ++x)
        {
            const juce::uint32 p = src[x];
            const int r = sxpixel::byteOf (p, 1), g = sxpixel::byteOf (p, 2), b = sxpixel::byteOf (p, 3);
            const int grey = (r + g + b) / 3, k = m != nullptr ? m[x] : 0;
            auto mix = [&] (int c) { return c + (grey - c) * k / 255; };
            dst[x] = sxpixel::makeWord (sxpixel::alphaOf (p), mix (r), mix (g), mix (b));
        }
    }
}
} // namespace tw::test
