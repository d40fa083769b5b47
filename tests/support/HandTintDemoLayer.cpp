/*
 * Turns the input grey and brings colour back where the hand-tint strokes cover it. The
 * constructor picks one of two stroke add-ons, which supplies the mask, the colour and the tool
 * panel. Rendering works without a panel; buildPanel makes one on request, and the layer keeps
 * ownership of it.
 */
#include "support/HandTintDemoLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxLayout.h"
#include "tools/addons/HandTintBrushPointListAddon.h"

namespace tw::test
{
HandTintDemoLayer::HandTintDemoLayer (bool colorize, bool filled)
{
    if (colorize)
        tint = new HandTintColorizeBrushPointListAddon (this, filled);
    else
        tint = new HandTintBrushPointListAddon (this, filled);
}

HandTintDemoLayer::~HandTintDemoLayer()
{
    // The panel's tool strip would delete the tools with itself; they are the layer's to delete.
    if (panel != nullptr)
        releaseUserInterface();
}

void HandTintDemoLayer::releaseUserInterface()
{
    // The base class releases its controls while the panel still exists; only then is the panel
    // destroyed.
    Layer::releaseUserInterface();
    panel.reset();
}

SxLayoutComponent* HandTintDemoLayer::buildPanel()
{
    // A second call takes the old panel down first, so the controls are never built twice. The
    // pointer returned earlier is then no longer valid.
    if (panel != nullptr)
        releaseUserInterface();
    buildAddonControls();
    panel = std::make_unique<SxLayoutComponent> (1, 0);
    panel->setSize (256, 600);
    panel->createLayout (4, 4);
    tint->buildToolPanel (panel.get());
    panel->relayoutFromController();
    return panel.get();
}

bool HandTintDemoLayer::keyPressed (const juce::KeyPress& key)
{
    return tint->handleKeyPress (key);
}

void HandTintDemoLayer::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    const SxImageRgbaBytes& in = *context->input;
    const auto mask = tint->renderPublishedMask (in.width, in.height);
    const auto state = tint->getPublishedStrokes();
    // Without published strokes the colour falls back to 0.
    const juce::uint32 colour = state != nullptr ? state->color : 0u;
    const bool ownColour = tint->paintStrokeStyle() == 2;
    for (int y = 0; y < in.height; ++y)
    {
        const juce::uint32* src = in.getLinePointer (y);
        juce::uint32* dst = outputImage->getLinePointer (y);
        const juce::uint8* m = mask->getLinePointer (y);
        for (int x = 0; x < in.width; ++x)
        {
            const juce::uint32 p = src[x];
            const int grey = (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 3;
            auto channel = [&] (int c)
            {
                // The chosen colour tints the grey, lighter greys taking more of it.
                const int painted =
                    ownColour ? sxpixel::byteOf (p, c) : juce::jmin (255, grey * sxpixel::byteOf (colour, c) / 160);
                // A mask of 0 leaves plain grey, 255 gives the full painted value. With grey 80
                // and a colour byte of 200, painted is 80 * 200 / 160 = 100; a mask of 128 then
                // gives 80 + 20 * 128 / 255 = 90. From grey 160 upwards the product can pass 255,
                // hence the cap.
                return grey + (painted - grey) * m[x] / 255;
            };
            dst[x] = sxpixel::makeWord (sxpixel::alphaOf (p), channel (1), channel (2), channel (3));
        }
    }
}
} // namespace tw::test
