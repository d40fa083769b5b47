// The tile mosaic: grout and tile pixels, the mask, the tile colours on a picture without edges,
// the draws of the corner search, the tile shapes, splitting at edges, and two mosaics at once.
#include "fxlib/mosaic/Mosaic.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr juce::uint32 opaqueBlack = 0x000000ffu;

// Gentle ramps (at most two levels a pixel, below the strength of an edge) in every colour.
SxImageRgbaBytes rampPicture (int width, int height)
{
    SxImageRgbaBytes image (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel (sxpixel::makeWord (255, x + y, 2 * x, 100 + y), x, y);
    return image;
}

// Blocks of strong colours with a diagonal edge through them: plenty of edges to snap to.
SxImageRgbaBytes edgyPicture (int width, int height)
{
    SxImageRgbaBytes image (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool above = x * 2 > y * 3;
            const int block = ((x / 23) + (y / 17)) % 3;
            image.setPixel (sxpixel::makeWord (255, above ? 230 : 20, 60 + block * 60, above ? 40 : 200), x, y);
        }
    return image;
}

// The integer mean of each byte over the pixels of the square [left, left + n) x [top, top + n)
// that lie in the picture.
juce::uint32 meanOverSquare (const SxImageRgbaBytes& image, int left, int top, int n)
{
    juce::int64 sums[4] = {};
    juce::int64 count = 0;
    for (int y = std::max (top, 0); y < std::min (top + n, image.height); ++y)
        for (int x = std::max (left, 0); x < std::min (left + n, image.width); ++x)
        {
            for (int b = 0; b < 4; ++b)
                sums[b] += sxpixel::byteOf (image.getPixel (x, y), b);
            ++count;
        }
    juce::uint32 word = 0;
    for (int b = 0; b < 4; ++b)
        word |= (juce::uint32) (sums[b] / count) << (8 * b);
    return word;
}
} // namespace

TEST (Mosaic, TilesOfAPictureWithoutEdgesTakeTheirSquaresMeanAndGroutKeepsItsPixels)
{
    // Neatness 1 keeps the corners on the grid: tile (i, j) covers the square from
    // (10 j + 5, 10 i + 5), shrunk by 2 pixels of grout to 8 x 8 around its centre.
    const SxImageRgbaBytes original = rampPicture (64, 47);
    SxImageRgbaBytes image (original);
    mosaicTiles (image, nullptr, 10, 2, 1.0f, false);
    int painted = 0, grout = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const int left = (x + 5) / 10 * 10 - 5, top = (y + 5) / 10 * 10 - 5;
            const bool inGrout = x == left || y == top;
            const juce::uint32 got = image.getPixel (x, y);
            if (inGrout)
            {
                ASSERT_EQ (got, original.getPixel (x, y)) << "grout at " << x << "," << y;
                ++grout;
                continue;
            }
            if (got != original.getPixel (x, y))
            {
                ASSERT_EQ (got, meanOverSquare (original, left, top, 10)) << x << "," << y;
                ++painted;
            }
        }
    EXPECT_GT (painted, 64 * 47 / 2);
    EXPECT_GT (grout, 64 + 47);
}

TEST (Mosaic, PaintBlackMakesEveryTilePixelOpaqueBlackAndTheMaskHoldsOnlyTheTiles)
{
    const SxImageRgbaBytes original = edgyPicture (120, 90);
    SxImageRgbaBytes image (original);
    SxImageAlphaByte mask (120, 90);
    std::fill (mask.pixels, mask.pixels + 120 * 90, (juce::uint8) 77); // cleared first
    mosaicTiles (image, &mask, 12, 3, 0.65f, true);
    int black = 0, kept = 0, tileMask = 0;
    for (int i = 0; i < 120 * 90; ++i)
    {
        ASSERT_TRUE (mask.pixels[i] == 0 || mask.pixels[i] == 255) << i;
        tileMask += mask.pixels[i] == 255 ? 1 : 0;
        if (image.pixels[i] == original.pixels[i])
            ++kept;
        else
        {
            ASSERT_EQ (image.pixels[i], opaqueBlack) << i;
            ++black;
        }
    }
    EXPECT_GT (black, 120 * 90 / 3);
    EXPECT_GT (kept, 120 * 90 / 20) << "the grout";
    EXPECT_GT (tileMask, 120 * 90 / 3);
    EXPECT_LT (tileMask, 120 * 90);
}

TEST (Mosaic, SmallTilesActAsFourAndNeatnessOneRepeats)
{
    const SxImageRgbaBytes original = edgyPicture (70, 50);
    const auto run = [&] (int size, float neatness)
    {
        SxImageRgbaBytes image (original);
        mosaicTiles (image, nullptr, size, 1, neatness, false);
        return image;
    };
    const SxImageRgbaBytes four = run (4, 1.0f);
    EXPECT_TRUE (run (3, 1.0f).hasSamePixels (four));
    EXPECT_TRUE (run (-7, 1.0f).hasSamePixels (four));
    EXPECT_FALSE (run (5, 1.0f).hasSamePixels (four));
    EXPECT_TRUE (run (4, 1.0f).hasSamePixels (four)) << "neatness 1: the same tiles on every call";

    // Below 1 the corners take draws that run on from call to call.
    const SxImageRgbaBytes first = run (9, 0.3f);
    EXPECT_FALSE (run (9, 0.3f).hasSamePixels (first));
}

TEST (Mosaic, EachCornerTakesTwoDrawsAndEachTileOne)
{
    // 40 x 30 in squares of 10: 3 x 4 cells plus a border cell on each side, so 5 x 6 corners; the
    // tiles are the (3 + 1) x (4 + 1) cells from the border row and column on.
    SxImageRgbaBytes image = edgyPicture (40, 30);
    mosaicinternal::resetDrawCounter();
    mosaicTiles (image, nullptr, 10, 1, 0.5f, false);
    EXPECT_EQ (mosaicinternal::drawCounter(), 5 * 6 * 2 + 4 * 5);
}

TEST (Mosaic, TilesSplitOnlyAtEdges)
{
    MosaicParams params;
    params.tileType = 0;
    params.tileNeatness = 1.0f;
    params.colourVariation = 0.0f;
    mosaicinternal::MosaicReport report;
    SxImageRgbaBytes ramp = rampPicture (90, 60);
    mosaicinternal::runMosaic (ramp, nullptr, params, &report);
    EXPECT_GT (report.polygons, 0);
    EXPECT_EQ (report.splits, 0);

    SxImageRgbaBytes edgy = edgyPicture (90, 60);
    mosaicinternal::runMosaic (edgy, nullptr, params, &report);
    EXPECT_GT (report.splits, 0);

    params.allowSplit = false;
    SxImageRgbaBytes unsplit = edgyPicture (90, 60);
    mosaicinternal::runMosaic (unsplit, nullptr, params, &report);
    EXPECT_EQ (report.splits, 0);
}

TEST (Mosaic, EveryTileShapeCoversThePictureWithTiles)
{
    struct Case
    {
        int type;
        int polygonsPerCell;
    };
    for (const auto& c : { Case { 0, 1 }, Case { 1, 2 }, Case { 2, 4 }, Case { 3, 4 } })
        for (const bool antialiasing : { false, true })
        {
            MosaicParams params;
            params.tileType = c.type;
            params.tileSize = 12.0f;
            params.antialiasing = antialiasing;
            params.colourAveraging = c.type % 2 == 0;
            params.paintBlack = false;
            params.tileSurface = c.type == 3 ? 1 : 0;
            const SxImageRgbaBytes original = edgyPicture (100, 80);
            SxImageRgbaBytes image (original);
            SxImageAlphaByte mask (100, 80);
            mosaicinternal::MosaicReport report;
            mosaicinternal::runMosaic (image, &mask, params, &report);
            EXPECT_EQ (report.polygons % c.polygonsPerCell, 0) << c.type;
            int changed = 0;
            for (int i = 0; i < 100 * 80; ++i)
                changed += image.pixels[i] != original.pixels[i] ? 1 : 0;
            EXPECT_GT (changed, 100 * 80 / 4) << "type " << c.type << (antialiasing ? " antialiased" : "");
            int masked = 0;
            for (int i = 0; i < 100 * 80; ++i)
                masked += mask.pixels[i] == 255 ? 1 : 0;
            // Only the flat-colour tiles mark the mask.
            if (params.colourAveraging)
                EXPECT_GT (masked, 100 * 80 / 4) << c.type;
            else
                EXPECT_EQ (masked, 0) << c.type;
        }
}

TEST (Mosaic, TwoMosaicsOnTwoThreadsEachEqualTheirOneThreadResult)
{
    // Corners drawn from each thread's own counter: a fresh thread always starts the same.
    const SxImageRgbaBytes original = edgyPicture (300, 200);
    const auto onFreshThread = [&original] (SxImageRgbaBytes& out, SxImageAlphaByte& mask)
    {
        out.copyFrom (original);
        mosaicTiles (out, &mask, 11, 2, 0.4f, false);
    };
    SxImageRgbaBytes alone (300, 200);
    SxImageAlphaByte aloneMask (300, 200);
    std::thread single ([&] { onFreshThread (alone, aloneMask); });
    single.join();

    SxImageRgbaBytes a (300, 200), b (300, 200);
    SxImageAlphaByte maskA (300, 200), maskB (300, 200);
    std::thread first ([&] { onFreshThread (a, maskA); });
    std::thread second ([&] { onFreshThread (b, maskB); });
    first.join();
    second.join();
    EXPECT_TRUE (a.hasSamePixels (alone));
    EXPECT_TRUE (b.hasSamePixels (alone));
    EXPECT_TRUE (std::equal (maskA.pixels, maskA.pixels + 300 * 200, aloneMask.pixels));
    EXPECT_TRUE (std::equal (maskB.pixels, maskB.pixels + 300 * 200, aloneMask.pixels));
}
