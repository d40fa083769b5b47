/*
 * Paints simple decorative components into an image and compares exact pixel values. The helper
 * paintOverGrey supplies a known background and one spare row and column beyond the component, so
 * that painting outside the bounds would show. The frame test sorts pixels into square rings
 * counted from the edge and derives the expected colour from the ring number.
 */
#include "toolkit/SxDecorative.h"
#include <gtest/gtest.h>

namespace
{
const juce::uint32 grey = 0xff404040u, white = 0xffffffffu, turquoise = 0xff4ebfd0u, magenta = 0xffff00ffu;

// Paints the component over a grey image, then fills one pixel past its bottom right corner with
// the colour that was current before the paint (magenta).
juce::Image paintOverGrey (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth() + 1, c.getHeight() + 1, false);
    image.clear (image.getBounds(), juce::Colour (grey));
    juce::Graphics g (image);
    g.setColour (juce::Colour (magenta));
    {
        // The clip to the component must end with this scope; otherwise the magenta pixel filled
        // afterwards, outside the bounds, would be clipped away.
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (c.getLocalBounds());
        c.paint (g);
    }
    g.fillRect (c.getWidth(), c.getHeight(), 1, 1);
    return image;
}

// The ring a pixel lies in, counted from the edge of a size x size square: 0 for the outermost.
int ringOf (int x, int y, int size)
{
    // The nearest edge decides. For (3, 7) in a square of 10 the distances are 3, 7, 6 and 2, so
    // the pixel lies in ring 2.
    return std::min (std::min (x, y), std::min (size - 1 - x, size - 1 - y));
}
} // namespace

TEST (DecorativeFrames, WhiteOuterAndTurquoiseInnerRingsLeaveTheInteriorAndTheColourAlone)
{
    struct Case
    {
        int line;
        std::unique_ptr<juce::Component> frame;
    };
    Case cases[2];
    cases[0] = { 1, std::make_unique<WhiteTurquoiseBorderComponent> ("thin") };
    cases[1] = { 2, std::make_unique<WhiteTurquoiseThickBorderComponent> ("thick") };
    for (auto& k : cases)
    {
        k.frame->setSize (10, 10);
        const auto image = paintOverGrey (*k.frame);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const int ring = ringOf (x, y, 10);
                // With a line of 2, rings 0 and 1 are white, 2 and 3 turquoise, and ring 4, the
                // middle, stays grey.
                const auto expected = ring < k.line ? white : (ring < 2 * k.line ? turquoise : grey);
                EXPECT_EQ (image.getPixelAt (x, y).getARGB(), expected)
                    << k.frame->getName() << " at " << x << ", " << y;
            }
        EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), magenta) << "the caller's colour is kept";
    }
    EXPECT_EQ (cases[0].frame->getName(), "thin");
}

TEST (ColorComponent, StartsTransparentAndFillsWithTheAssignedColour)
{
    ColorComponent c;
    EXPECT_TRUE (c.getName().isEmpty());
    c.setSize (4, 3);
    EXPECT_EQ (c.colour.getARGB(), 0u);
    auto image = paintOverGrey (c);
    EXPECT_EQ (image.getPixelAt (2, 1).getARGB(), grey) << "transparent black shows what lies behind";

    c.colour = juce::Colour (32, 32, 32);
    image = paintOverGrey (c);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff202020u);
    EXPECT_EQ (image.getPixelAt (4, 1).getARGB(), grey) << "nothing outside the component";
}
