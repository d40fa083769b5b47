// The gradient planes of the tile mosaic: the two curves, a hand-worked step, a uniform picture,
// and edges that lie in alpha alone.
#include "fxlib/mosaic/MosaicGradients.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <vector>

namespace
{
std::vector<int> weightsOf (const MosaicCurve& curve)
{
    return std::vector<int> (curve.weight, curve.weight + 7);
}

// Black on the left of column 4, white from it: every byte steps, or only those of mask.
SxImageRgbaBytes stepPicture (juce::uint32 left, juce::uint32 right)
{
    SxImageRgbaBytes image (8, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel (x < 4 ? left : right, x, y);
    return image;
}
} // namespace

TEST (MosaicGradients, CurvesAtOneStandardDeviation)
{
    const MosaicCurve gaussian = mosaicGaussianCurve (1.0f);
    EXPECT_EQ (weightsOf (gaussian), (std::vector<int> { 2, 34, 154, 255, 154, 34, 2 }));
    EXPECT_EQ (gaussian.divisor, 635);
    const MosaicCurve derivative = mosaicDerivativeCurve (1.0f);
    EXPECT_EQ (weightsOf (derivative), (std::vector<int> { -8, -69, -154, 0, 154, 69, 8 }));
    EXPECT_EQ (derivative.divisor, 462);
    // Wider curves keep more weight away from the middle.
    EXPECT_GT (mosaicGaussianCurve (2.0f).weight[0], 2);
}

TEST (MosaicGradients, UniformPictureIsFlatWithABorderOfFive)
{
    SxImageRgbaBytes image (9, 6);
    image.fill (sxpixel::makeWord (200, 10, 128, 250));
    const MosaicGradientPlanes planes = findGradients (image, 1.0f);
    ASSERT_EQ (planes.magnitude.size(), (size_t) 54);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const size_t i = (size_t) (y * 9 + x);
            EXPECT_EQ (planes.horizontal[i], 128);
            EXPECT_EQ (planes.vertical[i], 128);
            const bool border = x == 0 || y == 0 || x == 8 || y == 5;
            EXPECT_EQ (planes.magnitude[i], border ? 5 : 0) << x << "," << y;
        }
}

TEST (MosaicGradients, StepGivesTheWorkedHorizontalGradient)
{
    // Along a row 0 0 0 0 255 255 255 255, with the ends repeated: at column 1 only the +3 tap
    // reaches the step (8 x 255 / 462 = 4), at column 2 the +2 and +3 taps (77 x 255 / 462 = 42), at
    // column 3 all three (127); the other side mirrors it.
    const std::vector<int> expected { 128, 132, 170, 255, 255, 170, 132, 128 };
    const juce::uint32 white = 0xffffffffu;
    // Every byte steps; or alpha alone steps while the colour stays.
    for (const auto& sides : { std::pair<juce::uint32, juce::uint32> { 0u, white },
                               std::pair<juce::uint32, juce::uint32> { sxpixel::makeWord (0, 90, 90, 90),
                                                                       sxpixel::makeWord (255, 90, 90, 90) } })
    {
        const SxImageRgbaBytes image = stepPicture (sides.first, sides.second);
        const MosaicGradientPlanes planes = findGradients (image, 1.0f);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const size_t i = (size_t) (y * 8 + x);
                EXPECT_EQ (planes.horizontal[i], expected[(size_t) x]) << x << "," << y;
                EXPECT_EQ (planes.vertical[i], 128) << x << "," << y;
                const bool border = x == 0 || y == 0 || x == 7 || y == 4;
                EXPECT_EQ (planes.magnitude[i], border ? 5 : expected[(size_t) x] - 128) << x << "," << y;
            }
    }
}

TEST (MosaicGradients, StepDownTheColumnsShowsInTheVerticalPlane)
{
    // The same step turned a quarter: black above, white below; a falling step gives bytes below 128.
    SxImageRgbaBytes image (5, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel (y < 4 ? 0xffffffffu : 0u, x, y);
    const MosaicGradientPlanes planes = findGradients (image, 1.0f);
    const std::vector<int> expected { 128, 124, 86, 1, 1, 86, 124, 128 };
    for (int y = 0; y < 8; ++y)
    {
        EXPECT_EQ (planes.vertical[(size_t) (y * 5 + 2)], expected[(size_t) y]) << y;
        EXPECT_EQ (planes.horizontal[(size_t) (y * 5 + 2)], 128) << y;
    }
}

TEST (MosaicGradients, StrongestChannelPrefersTheFarthestByteAndTheFirstOfEqualOnes)
{
    SxImageRgbaBytes gradients (4, 1);
    gradients.setPixel (sxpixel::makeWord (128, 128, 128, 128), 0, 0);
    gradients.setPixel (sxpixel::makeWord (120, 140, 100, 129), 1, 0); // green is farthest
    gradients.setPixel (sxpixel::makeWord (138, 118, 128, 128), 2, 0); // alpha and red tie: alpha first
    gradients.setPixel (sxpixel::makeWord (0, 255, 128, 128), 3, 0);   // 128 below beats 127 above
    juce::uint8 plane[4] = {};
    strongestChannel (gradients, plane);
    EXPECT_EQ (plane[0], 128);
    EXPECT_EQ (plane[1], 100);
    EXPECT_EQ (plane[2], 138);
    EXPECT_EQ (plane[3], 0);
}
