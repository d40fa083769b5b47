/*
 * Blends each pixel of the input towards the average of its three colour channels by the strength
 * of the add-on's mask, and hands key presses to that same add-on. The base class renders first,
 * then outputImage is overwritten row by row, with the mask requested at the input's size.
 */
#include "support/PointListPanelDemoLayer.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/addons/BrushPointListAddonEffectUI.h"

namespace tw::test
{
PointListPanelDemoLayer::PointListPanelDemoLayer()
{
    brushes = new BrushPointListAddonEffectUI (this, 0);
}

bool PointListPanelDemoLayer::keyPressed (const juce::KeyPress& key)
{
    return brushes->keyPressed (key);
}

void PointListPanelDemoLayer::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    const SxImageRgbaBytes& in = *context->input;
    const auto mask = brushes->renderPublishedMask (in.width, in.height);
    for (int y = 0; y < in.height; ++y)
    {
        const juce::uint32* src = in.getLinePointer (y);
        juce::uint32* dst = outputImage->getLinePointer (y);
        const juce::uint8* m = mask->getLinePointer (y);
        for (int x = 0; x < in.width; ++x)
        {
            const juce::uint32 p = src[x];
            const int r = sxpixel::byteOf (p, 1), g = sxpixel::byteOf (p, 2), b = sxpixel::byteOf (p, 3);
            const int grey = (r + g + b) / 3, k = m[x];
            // A k of 0 keeps the channel and 255 gives full grey: for 200, 100, 0 grey is 100, and
            // k = 128 takes 200 to 150.
            auto mix = [&] (int c) { return c + (grey - c) * k / 255; };
            dst[x] = sxpixel::makeWord (sxpixel::alphaOf (p), mix (r), mix (g), mix (b));
        }
    }
}
} // namespace tw::test
