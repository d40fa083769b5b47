/*
 * Checks picture turning against a slow reference that maps one pixel at a time. uprightPosition
 * says where a stored pixel must land, and createUpright is compared with it over sizes chosen to
 * reach block and tile edges. The RGBA quarter and half turns are then compared with
 * createUpright, so they lean on the first test, while the grey turns go back to the reference.
 * Random pictures come from fixed seeds, so a failure repeats.
 */
#include "imagecore/pixels/SxImage.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace pixeltest;

namespace
{
struct Spot
{
    int x, y;
};

// Where the stored pixel (x, y) of a w x h picture lands in the upright picture, for each Exif
// orientation, written from the orientation's meaning one pixel at a time.
Spot uprightPosition (int orientation, int x, int y, int w, int h)
{
    // For a 3 x 2 picture and orientation 6, stored (0, 0) lands at (1, 0), the top right of a
    // result 2 wide and 3 high. The default branch is orientation 8, so callers must pass 2 to 8
    // only; a 1 would be turned as well.
    switch (orientation)
    {
    case 2:
        return Spot { w - 1 - x, y };
    case 3:
        return Spot { w - 1 - x, h - 1 - y };
    case 4:
        return Spot { x, h - 1 - y };
    case 5:
        return Spot { y, x };
    case 6:
        return Spot { h - 1 - y, x };
    case 7:
        return Spot { h - 1 - y, w - 1 - x };
    default:
        return Spot { y, w - 1 - x };
    }
}

// Sizes on both sides of the vector blocks (4) and of the cache tiles (64), single rows and
// columns included.
const std::pair<int, int> turnSizes[] = { { 1, 1 },   { 1, 9 },   { 9, 1 },     { 3, 2 },    { 4, 4 },
                                          { 5, 7 },   { 8, 3 },   { 63, 64 },   { 64, 64 },  { 65, 66 },
                                          { 130, 7 }, { 7, 131 }, { 129, 197 }, { 256, 128 } };
} // namespace

TEST (ImageTurns, EveryOrientationAndSizeMovesEachPixelWhereItBelongs)
{
    std::mt19937 rng (5);
    for (const auto& [w, h] : turnSizes)
    {
        auto stored = randomImage (rng, w, h);
        for (int orientation = 2; orientation <= 8; ++orientation)
        {
            std::unique_ptr<SxImageRgbaBytes> upright (stored->createUpright (orientation));
            ASSERT_NE (upright, nullptr);
            // Orientations 5 to 8 swap the axes. The sizes are asserted before pixels are read,
            // since the reference positions are valid only for the swapped shape.
            const bool turned = orientation >= 5;
            ASSERT_EQ (upright->width, turned ? h : w);
            ASSERT_EQ (upright->height, turned ? w : h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto p = uprightPosition (orientation, x, y, w, h);
                    ASSERT_EQ (upright->getPixel (p.x, p.y), stored->getPixel (x, y))
                        << w << " x " << h << ", orientation " << orientation << ", pixel " << x << "," << y;
                }
        }
    }
}

// Null means that the stored picture is to be used as it is, so a caller has to test for it. That
// covers 1, already upright, as well as values outside 1 to 8.
TEST (ImageTurns, UprightIsNullForOrientationsThatAskNothing)
{
    std::mt19937 rng (6);
    auto stored = randomImage (rng, 5, 4);
    for (int orientation : { -1, 0, 1, 9, 255 })
        EXPECT_EQ (stored->createUpright (orientation), nullptr) << orientation;
}

TEST (ImageTurns, QuarterTurnsAndHalfTurnMatchTheirOrientations)
{
    std::mt19937 rng (7);
    for (const auto& [w, h] : turnSizes)
    {
        auto im = randomImage (rng, w, h);
        const std::pair<std::unique_ptr<SxImageRgbaBytes>, int> cases[] = {
            { std::unique_ptr<SxImageRgbaBytes> (im->rotateClockwise90()), 6 },
            { std::unique_ptr<SxImageRgbaBytes> (im->rotateCounterClockwise90()), 8 },
            { std::unique_ptr<SxImageRgbaBytes> (im->rotate180()), 3 },
        };
        for (const auto& [turned, orientation] : cases)
        {
            std::unique_ptr<SxImageRgbaBytes> expected (im->createUpright (orientation));
            ASSERT_EQ (turned->width, expected->width);
            ASSERT_EQ (turned->height, expected->height);
            // A turn keeps the pixel count, so w * h * 4 bytes is right for both shapes.
            EXPECT_EQ (0, std::memcmp (turned->pixels, expected->pixels, (size_t) w * (size_t) h * 4))
                << w << " x " << h << ", orientation " << orientation;
        }
    }
}

TEST (ImageTurns, GreyQuarterTurnsMoveEachByteWhereItBelongs)
{
    std::mt19937 rng (8);
    for (const auto& [w, h] : turnSizes)
    {
        SxImageAlphaByte stored (w, h);
        for (int i = 0; i < w * h; ++i)
            stored.pixels[i] = (juce::uint8) rng();
        // Grey pictures turn in place, unlike the RGBA calls that return a new one. Each direction
        // gets its own copy, and stored stays unchanged for the comparison.
        SxImageAlphaByte cw (stored), ccw (stored);
        cw.rotateClockwise90();
        ccw.rotateCounterClockwise90();
        ASSERT_EQ (cw.width, h);
        ASSERT_EQ (ccw.height, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto c = uprightPosition (6, x, y, w, h), a = uprightPosition (8, x, y, w, h);
                // Rows of the turned picture are h bytes long, so h is the stride. For 3 x 2,
                // stored (2, 1) at index 5 moves clockwise to (0, 2), index 2 * 2 + 0 = 4.
                ASSERT_EQ (cw.pixels[(size_t) c.y * (size_t) h + (size_t) c.x], stored.pixels[y * w + x]);
                ASSERT_EQ (ccw.pixels[(size_t) a.y * (size_t) h + (size_t) a.x], stored.pixels[y * w + x]);
            }
    }
}
