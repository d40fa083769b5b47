// The colour halftone: threshold matrices worked by hand, the levels that must survive any screen,
// the copied alpha, the mean of a flat grey, and the cell sizes that act as others.
#include "fxlib/FxHalftone.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Every combination of 0 and 255 in red, green and blue, with alpha running on its own.
SxImageRgbaBytes extremesPicture()
{
    SxImageRgbaBytes image (31, 17);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const int k = (x + y * 3) % 8;
            image.setPixel (
                sxpixel::makeWord ((x * 37 + y * 11) & 255, (k & 1) ? 255 : 0, (k & 2) ? 255 : 0, (k & 4) ? 255 : 0), x,
                y);
        }
    return image;
}

double channelMean (const SxImageRgbaBytes& image, int channel)
{
    double sum = 0.0;
    for (int i = 0; i < image.width * image.height; ++i)
        sum += sxpixel::byteOf (image.pixels[i], channel);
    return sum / (double) (image.width * image.height);
}
} // namespace

TEST (Halftone, RankedMatrixKeepsEqualValuesInCellOrder)
{
    // Round at m = 3: corners -1 (cells 0, 2, 6, 8), edge middles 0 (1, 3, 5, 7), centre 1; ranks
    // k give trunc (k x 255 / 9).
    EXPECT_EQ (spotThresholdMatrix (0, 3), (std::vector<juce::uint8> { 0, 113, 28, 141, 226, 170, 56, 198, 85 }));
    // The diamond is used as it is: corners d = 2 give 1, edge middles 0.5, the centre 0.
    EXPECT_EQ (spotThresholdMatrix (2, 3), (std::vector<juce::uint8> { 254, 127, 254, 127, 0, 127, 254, 127, 254 }));
    // One cell: the single threshold 0.
    EXPECT_EQ (spotThresholdMatrix (0, 1), (std::vector<juce::uint8> { 0 }));
    EXPECT_TRUE (spotThresholdMatrix (0, 0).empty());
}

TEST (Halftone, RankedMatricesSpreadEveryThresholdBelow255)
{
    for (int spot = 0; spot < kHalftoneSpotCount; ++spot)
        for (const int m : { 2, 7, 16 })
        {
            const auto matrix = spotThresholdMatrix (spot, m);
            ASSERT_EQ (matrix.size(), (size_t) (m * m));
            EXPECT_LE (*std::max_element (matrix.begin(), matrix.end()), 254) << spot << " " << m;
            if (spot == 2)
                continue;
            // Ranked: each threshold trunc (k x 255 / m^2) appears once for every rank k.
            std::vector<juce::uint8> sorted (matrix);
            std::sort (sorted.begin(), sorted.end());
            for (int k = 0; k < m * m; ++k)
                ASSERT_EQ (sorted[(size_t) k], k * 255 / (m * m)) << halftoneSpotName (spot) << " " << m;
        }
    EXPECT_STREQ (halftoneSpotName (3), "PS Square (Euclidean Dot)");
}

TEST (Halftone, AngleSets)
{
    struct Case
    {
        int set;
        float red, green, blue;
    };
    for (const auto& c : { Case { 0, 15, 15, 15 }, Case { 1, 15, 75, 0 }, Case { 2, 15, 75, 0 }, Case { 3, 45, 45, 45 },
                           Case { -4, 15, 75, 0 } })
    {
        float r = -1, g = -1, b = -1;
        halftoneAngles (c.set, r, g, b);
        EXPECT_EQ (r, c.red) << c.set;
        EXPECT_EQ (g, c.green) << c.set;
        EXPECT_EQ (b, c.blue) << c.set;
    }
}

TEST (Halftone, BlackAndWhiteSurviveEveryScreenAndAlphaIsCopied)
{
    const SxImageRgbaBytes source = extremesPicture();
    for (int set = 0; set < 4; ++set)
        for (int spot = 0; spot < kHalftoneSpotCount; ++spot)
            for (const int resolution : { 1, 2, 3, 4 })
            {
                SxImageRgbaBytes out (source.width, source.height);
                colourHalftone (source, out, 5.5f, resolution, set, spot);
                ASSERT_TRUE (out.hasSamePixels (source)) << "set " << set << " spot " << spot << " res " << resolution;
            }
}

TEST (Halftone, FlatGreyKeepsItsMean)
{
    // Ranked functions keep a level within a few steps from cells of 16 threshold units on. The
    // diamond is used unranked, and a grid of m samples from -1 to 1 puts fewer than half of its
    // places inside |x| + |y| < 1 (at m = 10, 40 %; at m = 64, 48 %): it comes within a few steps
    // only on cells of 64 units. The picture holds many cells of every screen.
    SxImageRgbaBytes grey (256, 256);
    grey.fill (sxpixel::makeWord (255, 128, 128, 128));
    struct Case
    {
        float cell;
        int resolution;
        bool diamond;
    };
    for (int spot = 0; spot < kHalftoneSpotCount; ++spot)
        for (const auto& c :
             { Case { 16, 1, false }, Case { 10, 2, false }, Case { 16, 2, false }, Case { 32, 2, true } })
        {
            if (spot == (int) HalftoneSpot::diamond && ! c.diamond)
                continue;
            SxImageRgbaBytes out (grey.width, grey.height);
            colourHalftone (grey, out, c.cell, c.resolution, 1, spot);
            for (int channel = 1; channel < 4; ++channel)
                EXPECT_NEAR (channelMean (out, channel), 128.0, spot == (int) HalftoneSpot::diamond ? 5.0 : 3.0)
                    << halftoneSpotName (spot) << " cell " << c.cell << " res " << c.resolution << " channel "
                    << channel;
            // It is a screen, not a copy: the levels are pushed apart.
            EXPECT_FALSE (out.hasSamePixels (grey)) << spot;
        }
}

TEST (Halftone, CellSizesThatActAsOthers)
{
    SxImageRgbaBytes ramp (64, 40);
    std::mt19937 random (4);
    for (int i = 0; i < 64 * 40; ++i)
        ramp.pixels[i] = sxpixel::makeWord (255, (i * 3) & 255, (int) (random() % 256), i / 10 & 255);

    SxImageRgbaBytes positive (64, 40), negative (64, 40);
    colourHalftone (ramp, positive, 7.3f, 2, 1, 0);
    colourHalftone (ramp, negative, -7.3f, 2, 1, 0);
    EXPECT_TRUE (positive.hasSamePixels (negative));

    // Below 1 acts as 1; a resolution below 1 acts as 1.
    SxImageRgbaBytes small (64, 40), one (64, 40), lowResolution (64, 40);
    colourHalftone (ramp, small, 0.2f, 1, 1, 3);
    colourHalftone (ramp, one, 1.0f, 1, 1, 3);
    colourHalftone (ramp, lowResolution, 1.0f, -3, 1, 3);
    EXPECT_TRUE (small.hasSamePixels (one));
    EXPECT_TRUE (lowResolution.hasSamePixels (one));

    // A cell below 1.5 at resolution 1 is one threshold of 0: any level above 0 becomes 255.
    for (int i = 0; i < 64 * 40; ++i)
        for (int channel = 1; channel < 4; ++channel)
            ASSERT_EQ (sxpixel::byteOf (one.pixels[i], channel),
                       sxpixel::byteOf (ramp.pixels[i], channel) > 0 ? 255 : 0)
                << i;
}

TEST (Halftone, InPlaceEqualsASeparateDestination)
{
    SxImageRgbaBytes picture (50, 30);
    for (int i = 0; i < 50 * 30; ++i)
        picture.pixels[i] = sxpixel::makeWord (i & 255, (i * 5) & 255, (i * 11) & 255, (i * 7) & 255);
    for (const int set : { 1, 3 })
    {
        SxImageRgbaBytes separate (50, 30), inPlace (picture);
        colourHalftone (picture, separate, 4.0f, 3, set, 4);
        colourHalftone (inPlace, inPlace, 4.0f, 3, set, 4);
        EXPECT_TRUE (inPlace.hasSamePixels (separate)) << set;
    }
}

TEST (Halftone, ScreensTurnByTheirAngles)
{
    // At resolution 1 the unturned screen (blue in the usual set) reads matrix cell (x mod m,
    // y mod m) for pixel (x, y); the screens at 15 degrees read other cells.
    const int m = 5;
    SxImageRgbaBytes ramp (40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int v = (x * 6 + y * 5) & 255;
            ramp.setPixel (sxpixel::makeWord (255, v, v, v), x, y);
        }
    const auto matrix = spotThresholdMatrix (0, m);
    SxImageRgbaBytes usual (40, 30), allFifteen (40, 30);
    colourHalftone (ramp, usual, (float) m, 1, 1, 0);
    colourHalftone (ramp, allFifteen, (float) m, 1, 0, 0);
    int blueDiffersFromRed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int v = sxpixel::byteOf (ramp.getPixel (x, y), 3);
            const int expected = v > matrix[(size_t) ((y % m) * m + x % m)] ? 255 : 0;
            ASSERT_EQ (sxpixel::byteOf (usual.getPixel (x, y), 3), expected) << x << "," << y;
            blueDiffersFromRed += sxpixel::byteOf (usual.getPixel (x, y), 1) != expected ? 1 : 0;
            // Red is at 15 degrees in both sets; in the second one every channel is.
            ASSERT_EQ (sxpixel::byteOf (allFifteen.getPixel (x, y), 1), sxpixel::byteOf (usual.getPixel (x, y), 1));
            ASSERT_EQ (sxpixel::byteOf (allFifteen.getPixel (x, y), 3), sxpixel::byteOf (usual.getPixel (x, y), 1));
        }
    EXPECT_GT (blueDiffersFromRed, 40 * 30 / 10);
}
