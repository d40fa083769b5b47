// Colour-selection masks, brightness weights and ramps, the glow and the band-pass mask.
#include "fxlib/FxColourMasks.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>

namespace
{
SxImageAlphaByte byteRamp()
{
    SxImageAlphaByte ramp (256, 1);
    for (int i = 0; i < 256; ++i)
        ramp.pixels[i] = (juce::uint8) i;
    return ramp;
}
} // namespace

TEST (ColourMasks, ThresholdBandKeepsTheLowEdgeAndDropsTheHighOne)
{
    struct Case
    {
        int low, high, value, in, out;
    };
    const Case cases[] = {
        { 10, 20, 255, 9, 0 },    { 10, 20, 255, 10, 255 }, { 10, 20, 255, 19, 255 }, { 10, 20, 255, 20, 0 },
        { 10, 20, 200, 15, 200 }, { 10, 20, 200, 30, 55 },  { 0, 256, 7, 255, 7 },    { 0, 0, 255, 0, 0 },
        { 40, 40, 255, 40, 0 },   { 40, 40, 0, 40, 255 },   { 50, 10, 255, 30, 0 },
    };
    for (const auto& c : cases)
    {
        auto ramp = byteRamp();
        ramp.thresholdBand (c.low, c.high, (juce::uint8) c.value);
        EXPECT_EQ (ramp.pixels[c.in], c.out) << c.low << ".." << c.high << " value " << c.value << " at " << c.in;
    }
    SxImageAlphaByte empty;
    empty.thresholdBand (0, 10, 255);
    EXPECT_EQ (empty.pixels, nullptr);
}
