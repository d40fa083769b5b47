// Mask regions: the polygon fill of a point list, the magic wand, the two region fills with their
// pop limits, the labelling of connected regions and the simplification of a mask.
#include "fxlib/FxMaskRegions.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <random>
#include <string>
#include <vector>

namespace
{
// The mask drawn as text, one row a line: '#' for bytes of 255, '.' for 0, '+' anything else.
std::string maskPicture (const SxImageAlphaByte& mask)
{
    std::string text;
    for (int y = 0; y < mask.height; ++y)
    {
        for (int x = 0; x < mask.width; ++x)
        {
            const int v = mask.getLinePointer (y)[x];
            text += v == 255 ? '#' : v == 0 ? '.' : '+';
        }
        text += '\n';
    }
    return text;
}

// A mask from text rows as maskPicture writes them ('#' 255, anything else 0).
SxImageAlphaByte maskFromRows (const std::vector<std::string>& rows)
{
    SxImageAlphaByte mask ((int) rows[0].size(), (int) rows.size());
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            mask.getLinePointer ((int) y)[x] = rows[y][x] == '#' ? 255 : 0;
    return mask;
}

void expectBox (const FloatBox& box, float left, float top, float right, float bottom)
{
    EXPECT_EQ (box.left, left);
    EXPECT_EQ (box.top, top);
    EXPECT_EQ (box.right, right);
    EXPECT_EQ (box.bottom, bottom);
}
} // namespace

TEST (MaskRegions, TriangleFillsStrictlyInsideEachRowsCrossingsAndGainsAClosingPoint)
{
    SxImageAlphaByte mask (12, 12);
    SxPointList triangle { { 0.0f, 0.0f }, { 10.0f, 0.0f }, { 0.0f, 10.0f } };
    mask.fillPointListPolygon (triangle, 1.0f);
    ASSERT_EQ (triangle.size(), 4u);
    EXPECT_EQ (triangle.back().x, 0.0f);
    EXPECT_EQ (triangle.back().y, 0.0f);
    // Row y crosses the slanted edge at 10 - y and the upright one at 0: bytes 1 .. 9 - y are set.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (mask.getLinePointer (y)[x], (x >= 1 && x <= 9 - y) ? 255 : 0) << x << "," << y;
}

TEST (MaskRegions, PolygonFillByteAndListsThatFillNothing)
{
    struct Case
    {
        float value;
        int expected;
    };
    // Values up to 1 are fractions of 255, larger ones bytes.
    for (const auto& c : { Case { 0.5f, 127 }, Case { 1.0f, 255 }, Case { 2.0f, 2 }, Case { 200.7f, 200 } })
    {
        SxImageAlphaByte mask (8, 8);
        SxPointList square { { 1.0f, 1.0f }, { 6.0f, 1.0f }, { 6.0f, 6.0f }, { 1.0f, 6.0f } };
        mask.fillPointListPolygon (square, c.value);
        EXPECT_EQ (mask.getLinePointer (3)[3], c.expected) << c.value;
    }

    SxImageAlphaByte mask (8, 8);
    SxPointList flat { { 0.0f, 3.0f }, { 7.0f, 3.0f }, { 4.0f, 3.0f } };
    mask.fillPointListPolygon (flat, 1.0f);
    SxPointList empty;
    mask.fillPointListPolygon (empty, 1.0f);
    EXPECT_TRUE (empty.empty());
    EXPECT_EQ (mask.getBoundsAboveThreshold (0).left, 8.0f) << "nothing filled";
}

TEST (MaskRegions, MagicWandWithoutToleranceSelectsOnlyEqualConnectedPixels)
{
    // The seed's colour at (1, 1); the same colour again beyond a wall, and a near colour beside it.
    const juce::uint32 seed = sxpixel::makeWord (255, 100, 150, 200);
    const juce::uint32 near = sxpixel::makeWord (255, 101, 150, 200);
    const juce::uint32 wall = sxpixel::makeWord (255, 0, 0, 0);
    const std::vector<std::string> rows { "ssssWss", "ssnsWss", "ssssWss", "sWWWWss", "sssssWs" };
    SxImageRgbaBytes image (7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel (rows[(size_t) y][(size_t) x] == 's'   ? seed
                            : rows[(size_t) y][(size_t) x] == 'n' ? near
                                                                  : wall,
                            x, y);

    SxImageAlphaByte selection (7, 5);
    magicWandSelect (image, selection, SxPoint (1.5f, 1.9f), 0, 0, 0, 0);
    // The bottom row joins through the left column; the right block stays behind the wall.
    EXPECT_EQ (maskPicture (selection), "####...\n##.#...\n####...\n#......\n#####..\n");

    // A tolerance lets the near colour in with a value just below full.
    SxImageAlphaByte tolerant (7, 5);
    magicWandSelect (image, tolerant, SxPoint (0.0f, 0.0f), 4, 0, 0, 0);
    EXPECT_EQ (tolerant.getLinePointer (1)[2], (int) (255.0f - 0.25f * 255.0f));
    EXPECT_EQ (tolerant.getLinePointer (0)[5], 0);

    // Values only rise: a selection already at 255 stays, and a seed outside selects nothing.
    SxImageAlphaByte outside (7, 5);
    magicWandSelect (image, outside, SxPoint (7.0f, 0.0f), 255, 255, 255, 255);
    magicWandSelect (image, outside, SxPoint (-1.0f, 0.0f), 255, 255, 255, 255);
    EXPECT_EQ (outside.getBoundsAboveThreshold (0).left, 7.0f);
}

TEST (MaskRegions, RegionFillLabelsOneRegionAndGrowsItsBox)
{
    const auto mask = maskFromRows ({ "........", ".###..#.", "..#..##.", ".####...", "........" });
    Plane16 labels (mask.width, mask.height);
    FloatBox box;
    floodFillRegion (mask, labels, 128, box, 2, 1, 7);
    expectBox (box, 1, 1, 4, 3);
    int labelled = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
    {
        ASSERT_EQ (labels.data[i] == 7, mask.pixels[i] == 255 && (i % mask.width) < 5) << i;
        labelled += labels.data[i] == 7 ? 1 : 0;
    }
    EXPECT_EQ (labelled, 8);

    // Started below the threshold: nothing labelled and the box is the start.
    Plane16 untouched (mask.width, mask.height);
    floodFillRegion (mask, untouched, 128, box, 0, 0, 1);
    expectBox (box, 0, 0, 0, 0);
    floodFillRegion (mask, untouched, 128, box, 5, 1, 1);
    expectBox (box, 5, 1, 5, 1);
    // Beside a region, which the fill does not reach from there.
    floodFillRegion (mask, untouched, 128, box, 5, 3, 1);
    expectBox (box, 5, 3, 5, 3);
    for (int i = 0; i < mask.width * mask.height; ++i)
        ASSERT_EQ (untouched.data[i], 0) << i;

    // A 1 x 1 mask may pop width x height - 1 = 0 points: even a set pixel stays unlabelled.
    SxImageAlphaByte single (1, 1);
    single.pixels[0] = 255;
    Plane16 one (1, 1);
    floodFillRegion (single, one, 1, box, 0, 0, 3);
    EXPECT_EQ (one.data[0], 0);
}

TEST (MaskRegions, RegionFillReachesEveryPixelOfAWindingRegion)
{
    // A spiral corridor: every turn needs a push above or below, and the left scans.
    const auto mask =
        maskFromRows ({ "#########", "#.......#", "#######.#", "#.....#.#", "#.###.#.#", "#...#...#", "#####.###" });
    Plane16 labels (mask.width, mask.height);
    FloatBox box;
    floodFillRegion (mask, labels, 255, box, 0, 0, 1);
    for (int i = 0; i < mask.width * mask.height; ++i)
        ASSERT_EQ (labels.data[i] == 1, mask.pixels[i] == 255) << i;
    expectBox (box, 0, 0, 8, 6);
}

TEST (MaskRegions, SoftRegionFillWritesValuesThatAreNeverZero)
{
    SxImageAlphaByte mask (4, 1);
    mask.pixels[0] = 100; // the threshold itself: w = 0, written as 1
    mask.pixels[1] = 177; // w = trunc (77 / 155 * 255) = 126, written as 127
    mask.pixels[2] = 255; // w = 255 stays 255
    mask.pixels[3] = 0;   // below: outside the region
    SxImageAlphaByte output (4, 1);
    FloatBox box;
    floodFillSoftRegion (mask, output, 100, box, 2, 0);
    EXPECT_EQ (output.pixels[0], 1);
    EXPECT_EQ (output.pixels[1], 127);
    EXPECT_EQ (output.pixels[2], 255);
    EXPECT_EQ (output.pixels[3], 0);
    expectBox (box, 0, 0, 2, 0);

    // Pixels already written are not visited again.
    floodFillSoftRegion (mask, output, 0, box, 3, 0);
    EXPECT_EQ (output.pixels[2], 255);
    EXPECT_EQ (output.pixels[3], 1);
}

TEST (MaskRegions, TraceFindsTwoSquaresWithTheirLabelsBoxesAndSeeds)
{
    SxImageAlphaByte mask (20, 12);
    mask.fillRect ({ 2, 1, 5, 4 }, 255);
    mask.fillRect ({ 9, 6, 15, 10 }, 255);
    Plane16 labels (20, 12);
    labels.data[0] = 9; // cleared first
    std::vector<FloatBox> regions;
    SxPointList seeds;
    traceMaskRegions (mask, &labels, regions, seeds, 128, true, nullptr);
    ASSERT_EQ (regions.size(), 2u);
    expectBox (regions[0], 2, 1, 5, 4);
    expectBox (regions[1], 9, 6, 15, 10);
    ASSERT_EQ (seeds.size(), 2u);
    EXPECT_EQ (seeds[0].x, 2.0f);
    EXPECT_EQ (seeds[0].y, 1.0f);
    EXPECT_EQ (seeds[1].x, 9.0f);
    EXPECT_EQ (seeds[1].y, 6.0f);
    EXPECT_EQ (labels.data[0], 0);
    EXPECT_EQ (labels.data[3 * 20 + 4], 1);
    EXPECT_EQ (labels.data[8 * 20 + 12], 2);

    // Not connected: one box around both, every member labelled 1; an area limits the scan.
    std::vector<FloatBox> together;
    traceMaskRegions (mask, &labels, together, seeds, 128, false, nullptr);
    ASSERT_EQ (together.size(), 1u);
    expectBox (together[0], 2, 1, 15, 10);
    EXPECT_EQ (labels.data[8 * 20 + 12], 1);
    const FloatBox rightHalf { 8.7f, 0, 19, 11 };
    std::vector<FloatBox> inArea;
    traceMaskRegions (mask, nullptr, inArea, seeds, 128, true, &rightHalf);
    ASSERT_EQ (inArea.size(), 1u);
    expectBox (inArea[0], 9, 6, 15, 10);
    std::vector<FloatBox> none;
    traceMaskRegions (SxImageAlphaByte (5, 5), nullptr, none, seeds, 1, false, nullptr);
    EXPECT_TRUE (none.empty());
}

TEST (MaskRegions, TraceStopsAtItsRegionLimit)
{
    // A checkerboard of single pixels has far more regions than the limit.
    SxImageAlphaByte mask (100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            mask.getLinePointer (y)[x] = (x + y) % 2 == 0 ? 255 : 0;
    std::vector<FloatBox> regions;
    SxPointList seeds;
    traceMaskRegions (mask, nullptr, regions, seeds, 128, true, nullptr);
    EXPECT_EQ (regions.size(), (size_t) kMaskRegionLimit);
    EXPECT_EQ (seeds.size(), (size_t) kMaskRegionLimit);
}

TEST (MaskRegions, SimplifyKeepsAMaskOnlyWithFewEnoughRegions)
{
    // All white: inverted to black, no region, unchanged.
    SxImageAlphaByte white (16, 16);
    std::fill (white.pixels, white.pixels + 256, (juce::uint8) 255);
    EXPECT_FALSE (simplifyMaskRegions (white, 5));
    EXPECT_EQ (white.pixels[100], 255);

    // Two soft blobs become two hard ones.
    SxImageAlphaByte blobs (16, 16);
    blobs.fillRect ({ 1, 1, 5, 5 }, 140);
    blobs.fillRect ({ 9, 9, 13, 13 }, 250);
    blobs.pixels[0] = 100;
    EXPECT_FALSE (simplifyMaskRegions (blobs, 1)) << "two regions are too many";
    EXPECT_EQ (blobs.pixels[2 * 16 + 2], 140);
    EXPECT_TRUE (simplifyMaskRegions (blobs, 2));
    EXPECT_EQ (blobs.pixels[2 * 16 + 2], 255);
    EXPECT_EQ (blobs.pixels[0], 0);

    // White to every edge with two holes: the holes are the regions, and the mask is kept inverted.
    SxImageAlphaByte holes (16, 16);
    std::fill (holes.pixels, holes.pixels + 256, (juce::uint8) 255);
    holes.fillRect ({ 2, 2, 4, 4 }, 0);
    holes.fillRect ({ 10, 10, 12, 12 }, 0);
    EXPECT_TRUE (simplifyMaskRegions (holes, 3));
    EXPECT_EQ (holes.pixels[3 * 16 + 3], 255);
    EXPECT_EQ (holes.pixels[0], 0);
}

TEST (MaskRegions, SimplifySmoothsSpeckleAwayBeforeGivingUp)
{
    // One large square under scattered single-pixel specks: too many regions until the median
    // (radius trunc (1024 / 1024 * 5) = 5) removes the specks.
    SxImageAlphaByte mask (1024, 200);
    mask.fillRect ({ 300, 50, 700, 150 }, 255);
    std::mt19937 random (3);
    for (int i = 0; i < 400; ++i)
        mask.getLinePointer ((int) (random() % 200))[random() % 1024] = 255;
    EXPECT_TRUE (simplifyMaskRegions (mask, 3));
    EXPECT_EQ (mask.getBoundsAboveThreshold (200).left, 300.0f);
    EXPECT_EQ (mask.getBoundsAboveThreshold (200).right, 700.0f);
}
