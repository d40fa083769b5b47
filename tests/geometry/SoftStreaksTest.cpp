#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>

namespace softstreakstest
{
int coveredPixels (const SxImageRgbaBytes& image)
{
    int n = 0;
    for (int i = 0; i < image.width * image.height; ++i)
        n += sxpixel::alphaOf (image.pixels[i]) != 0;
    return n;
}
} // namespace softstreakstest

using namespace softstreakstest;

TEST (SoftStreaks, SegmentShapes)
{
    const juce::uint32 ink = sxpixel::makeWord (255, 0, 0, 0);
    SxImageRgbaBytes image (40, 40);
    image.drawSoftSegment (ink, 20.0f, 20.0f, 6.0f, 1.0f, 20.0f, 20.0f, 6.0f, 1.0f, 1.0f);
    EXPECT_EQ (coveredPixels (image), 0); // coinciding ends

    image.drawSoftSegment (ink, 5.0f, 20.0f, 4.0f, 1.0f, 35.0f, 20.0f, 4.0f, 1.0f, 1.0f);
    EXPECT_EQ (image.getPixel (20, 20), ink); // on the axis: full coverage
    EXPECT_EQ (image.getPixel (20, 25), 0u);  // beyond the width
    EXPECT_GT (sxpixel::alphaOf (image.getPixel (20, 22)), 0);
    EXPECT_LT (sxpixel::alphaOf (image.getPixel (20, 22)), 255);

    // Thinner than the minimum width: drawn at the minimum with the opacity lowered in proportion
    // (0.5 / 2 of full), so its axis has a quarter of the alpha.
    SxImageRgbaBytes thin (40, 40);
    thin.drawSoftSegment (ink, 5.0f, 20.0f, 0.5f, 1.0f, 35.0f, 20.0f, 0.5f, 1.0f, 2.0f);
    EXPECT_NEAR (sxpixel::alphaOf (thin.getPixel (20, 20)), 64, 2);
    EXPECT_GT (sxpixel::alphaOf (thin.getPixel (20, 21)), 0);
}

TEST (SoftStreaks, ScatteredByTheMaskAndRepeatable)
{
    SxImageAlphaByte none (60, 60);
    SxImageRgbaBytes image (60, 60);
    image.scatterStreaks (nullptr, none, 0.2f, 6.0f, false, 0xff0000ffu, 1.5f, 1.0f);
    EXPECT_EQ (coveredPixels (image), 0);

    SxImageAlphaByte full (60, 60);
    std::fill (full.pixels, full.pixels + 3600, (juce::uint8) 255);
    SxImageRgbaBytes a (60, 60), b (60, 60);
    a.scatterStreaks (nullptr, full, 0.2f, 6.0f, false, 0xff0000ffu, 1.5f, 1.0f);
    b.scatterStreaks (nullptr, full, 0.2f, 6.0f, false, 0xff0000ffu, 1.5f, 1.0f);
    EXPECT_TRUE (a.hasSamePixels (b));
    EXPECT_GT (coveredPixels (a), 3400);

    // Colours from a source half the size are read at the scaled position.
    SxImageRgbaBytes source (30, 30);
    source.fill (sxpixel::makeWord (255, 1, 250, 3));
    SxImageRgbaBytes coloured (60, 60);
    coloured.scatterStreaks (&source, full, 0.2f, 6.0f, true, 0xff0000ffu, 1.5f, 1.0f);
    EXPECT_NEAR (sxpixel::byteOf (coloured.getPixel (30, 30), 2), 250, 2);
    EXPECT_LE (sxpixel::byteOf (coloured.getPixel (30, 30), 1), 3);
}
