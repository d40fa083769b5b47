/*
 * Renders a grey effect whose strength comes from two masks multiplied together, then lets the
 * painted brush mask decide where the result shows. Without a painted mask the effect is written
 * straight into the output image; with one it goes into a temporary image first, which the brush
 * add-on then applies.
 */
#include "support/AddonDemoLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/addons/BrushAddon.h"
#include "tools/addons/BrushPointListAddon.h"
#include "tools/addons/EllipseAddon.h"
#include <memory>

namespace tw::test
{
AddonDemoLayer::AddonDemoLayer()
{
    ellipses = new EllipseAddon (this);
    brush = new BrushAddon (this, true);
    strokes = new BrushPointListAddon (this, 1);
}

bool AddonDemoLayer::keyPressed (const juce::KeyPress& key)
{
    return brush->keyPressed (key) || strokes->keyPressed (key);
}

void AddonDemoLayer::render (RenderContext* context)
{
    Layer::render (context);
    // The base class runs first; without an input or an output image there is nothing to draw.
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    const SxImageRgbaBytes& in = *context->input;
    const auto mask = ellipses->getDetailMask();
    const auto strokeMask = strokes->renderPublishedMask (in.width, in.height);
    // A mask of another size cannot be indexed by this picture's coordinates; it then counts as 0,
    // which leaves the pixels as they were.
    const bool ellipseFits = mask != nullptr && mask->width == in.width && mask->height == in.height;
    const bool painted = brush->getMaskForRender() != nullptr;

    // The effect goes straight to the output unless the painted mask decides where it shows.
    std::unique_ptr<SxImageRgbaBytes> effectImage;
    if (painted)
        effectImage.reset (SxImageRgbaBytes::create (in.width, in.height));
    SxImageRgbaBytes& effect = effectImage != nullptr ? *effectImage : *outputImage;

    for (int y = 0; y < in.height; ++y)
    {
        const juce::uint32* src = in.getLinePointer (y);
        juce::uint32* dst = effect.getLinePointer (y);
        const juce::uint8* m = ellipseFits ? mask->getLinePointer (y) : nullptr;
        const juce::uint8* s = strokeMask->getLinePointer (y);
        for (int x = 0; x < in.width; ++x)
        {
            const juce::uint32 p = src[x];
            const int r = sxpixel::byteOf (p, 1), g = sxpixel::byteOf (p, 2), b = sxpixel::byteOf (p, 3);
            // For r, g, b of 200, 100, 30 the grey is 110. With masks of 255 and 128, k is 128,
            // and red becomes 200 + (110 - 200) * 128 / 255 = 155.
            const int grey = (r + g + b) / 3, k = (m != nullptr ? m[x] : 0) * s[x] / 255;
            auto mix = [&] (int c) { return c + (grey - c) * k / 255; };
            dst[x] = sxpixel::makeWord (sxpixel::alphaOf (p), mix (r), mix (g), mix (b));
        }
    }
    if (effectImage != nullptr)
        brush->applyMaskedEffect (*context, *outputImage, effectImage.get());
}
} // namespace tw::test
