// Region maps: keys, neighbours, palette matching and merging, and shared region records.
#include "fxlib/FxRegionMap.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>

namespace
{
// Builds region maps from small label pictures and checks which labels remain, which pixels they
// own and which regions touch. A map turns the label colours into keys and writes these back into
// the picture, so a label picture can't be reused as though it were unchanged. Merging joins two
// records, keeps one label and has to repair the neighbour lists on both sides; a shared helper
// checks those lists after a build and after merges.
juce::uint32 regionRgb (int r, int g, int b)
{
    return sxpixel::makeWord (255, r, g, b);
}

// Label pictures of width x height cells drawn in distinct colours.
SxImageRgbaBytes regionGrid (int cellsX, int cellsY, int cell)
{
    SxImageRgbaBytes image (cellsX * cell, cellsY * cell);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            // Blue is the cell index itself, so the colours stay distinct up to 256 cells,
            // whatever red and green wrap to.
            const int index = (y / cell) * cellsX + x / cell;
            image.setPixel (regionRgb (index * 7 & 255, index * 13 & 255, index), x, y);
        }
    return image;
}

// The lists must be strictly ascending, must name living regions other than their owner, and must
// point back. A failed ASSERT leaves this helper but not the test that called it.
void expectSymmetricAndSorted (const RegionMap& map)
{
    for (auto label : map.labels)
    {
        const auto list = map.neighboursOf (label);
        ASSERT_TRUE (std::is_sorted (list.begin(), list.end())) << label;
        ASSERT_TRUE (std::adjacent_find (list.begin(), list.end()) == list.end()) << label;
        for (auto other : list)
        {
            ASSERT_NE (other, label);
            ASSERT_NE (map.region (other), nullptr) << label << " names a merged region " << other;
            const auto back = map.neighboursOf (other);
            // Binary search depends on the other list being sorted, which is checked when that
            // label has its own turn in the outer loop.
            ASSERT_TRUE (std::binary_search (back.begin(), back.end(), label)) << label << " and " << other;
        }
    }
}
} // namespace

TEST (RegionMap, KeysWhiteSharesWithNearWhiteAndBlackIsOne)
{
    SxImageRgbaBytes labels (4, 1);
    labels.pixels[0] = regionRgb (255, 255, 255);
    labels.pixels[1] = regionRgb (254, 254, 254);
    labels.pixels[2] = sxpixel::makeWord (17, 0, 0, 0);
    labels.pixels[3] = regionRgb (1, 2, 3);
    RegionMap map;
    EXPECT_TRUE (map.buildFromLabels (labels));
    // A key is the 24-bit colour plus one, so black becomes 1 and (1, 2, 3) becomes 0x010204.
    // White plus one would need a 25th bit; it gets the key of (254, 254, 254) instead, 0xFEFEFF.
    // Alpha has no part in the key.
    const std::vector<juce::int32> expected { 1, 0x010204, 0xFEFEFF };
    EXPECT_EQ (map.labels, expected);
    ASSERT_NE (map.region (0xFEFEFF), nullptr);
    EXPECT_EQ (map.region (0xFEFEFF)->pixels.size(), 2u);
    EXPECT_EQ (map.region (0xFFFFFF), nullptr);
    // The label picture now carries the keys, alpha kept.
    EXPECT_EQ (labels.pixels[2], sxpixel::makeWord (17, 0, 0, 1));
    for (auto label : map.labels)
        EXPECT_TRUE (RegionMap::holdsLabel (labels, label, map.region (label)->pixels)) << label;
    // Black sits between the two others in the picture, and its neighbours are listed by key, not
    // by position.
    EXPECT_EQ (map.neighboursOf (1), (std::vector<juce::int32> { 0x010204, 0xFEFEFF }));
}

TEST (RegionMap, OneColourIsOneRegionWithoutNeighbours)
{
    SxImageRgbaBytes labels (5, 4);
    labels.fill (regionRgb (9, 9, 9));
    RegionMap map;
    map.buildFromLabels (labels);
    ASSERT_EQ (map.labels.size(), 1u);
    EXPECT_TRUE (map.neighboursOf (map.labels[0]).empty());
    int x, y, w, h;
    map.region (map.labels[0])->bounds (x, y, w, h);
    EXPECT_EQ (x, 0);
    EXPECT_EQ (y, 0);
    // Width and height are pixel counts, not the last coordinates.
    EXPECT_EQ (w, 5);
    EXPECT_EQ (h, 4);
}

TEST (RegionMap, NeighbourListsStaySymmetricAndSortedOverRandomMerges)
{
    std::mt19937 random (21);
    for (int round = 0; round < 20; ++round)
    {
        auto labels = regionGrid (6, 5, 3);
        RegionMap map;
        map.buildFromLabels (labels);
        expectSymmetricAndSorted (map);
        while (map.labels.size() > 1)
        {
            const auto a = map.labels[random() % map.labels.size()];
            const auto list = map.neighboursOf (a);
            // The cells form one connected grid, so a region should have a neighbour until it is
            // the last. Leaving early here makes the count check after the loop fail.
            if (list.empty())
                break;
            const auto b = list[random() % list.size()];
            // The total has to be read before the merge, because one of the two records is gone
            // afterwards.
            const size_t total = map.region (a)->pixels.size() + map.region (b)->pixels.size();
            map.mergeRegions (RegionPair (a, b));
            // Which label survives depends on the sizes reached so far, so both are tried.
            const LabelRegion* kept = map.region (a) != nullptr ? map.region (a) : map.region (b);
            ASSERT_NE (kept, nullptr);
            EXPECT_TRUE (map.region (a) == nullptr || map.region (b) == nullptr);
            EXPECT_EQ (kept->pixels.size(), total);
            expectSymmetricAndSorted (map);
        }
        EXPECT_EQ (map.labels.size(), 1u);
        EXPECT_EQ (map.region (map.labels[0])->pixels.size(), 18u * 15u);
    }
}

TEST (RegionMap, MergesKeepTheLargerRegionAndOnEqualSizesTheSmallerLabel)
{
    SxImageRgbaBytes labels (4, 1);
    labels.pixels[0] = regionRgb (0, 0, 5);
    labels.pixels[1] = regionRgb (0, 0, 5);
    labels.pixels[2] = regionRgb (0, 0, 9);
    labels.pixels[3] = regionRgb (0, 0, 9);
    RegionMap equal;
    equal.buildFromLabels (labels);
    // Blue 5 and 9 give keys 6 and 10 with two pixels each. The larger label is named first and 6
    // still stays, so the order within the pair does not decide.
    equal.mergeRegions (RegionPair (10, 6));
    EXPECT_NE (equal.region (6), nullptr);
    EXPECT_EQ (equal.region (10), nullptr);
    EXPECT_EQ (equal.labels, std::vector<juce::int32> { 6 });

    labels.pixels[1] = regionRgb (0, 0, 9); // keys become 6 (one pixel) and 10 (three)
    // The first build replaced the colours in this picture by keys. Without writing the pixels
    // again, 6 would be read as a colour and become key 7.
    labels.pixels[0] = regionRgb (0, 0, 5);
    labels.pixels[2] = regionRgb (0, 0, 9);
    labels.pixels[3] = regionRgb (0, 0, 9);
    RegionMap larger;
    larger.buildFromLabels (labels);
    larger.mergeRegions (RegionPair (6, 10));
    EXPECT_EQ (larger.region (6), nullptr);
    ASSERT_NE (larger.region (10), nullptr);
    EXPECT_EQ (larger.region (10)->pixels.size(), 4u);
}

TEST (RegionMap, SortBySizeThenLabel)
{
    SxImageRgbaBytes labels (6, 1);
    const int keys[] = { 3, 3, 1, 2, 2, 4 };
    for (int i = 0; i < 6; ++i)
        labels.pixels[i] = regionRgb (0, 0, keys[i]);
    RegionMap map;
    map.buildFromLabels (labels);
    map.sortLabelsBySize();
    // The blue values turn into keys one higher. Keys 3 and 4 own two pixels each, 2 and 5 one
    // each; larger regions come first and equal sizes go by ascending label.
    EXPECT_EQ (map.labels, (std::vector<juce::int32> { 3, 4, 2, 5 }));
}

TEST (RegionMap, PaletteMatchMergeAndPaint)
{
    // Three regions: two reddish ones and a blue one; the palette holds red twice and blue.
    SxImageRgbaBytes labels (3, 1), colour (3, 1), output (3, 1);
    labels.pixels[0] = regionRgb (0, 0, 1);
    labels.pixels[1] = regionRgb (0, 0, 2);
    labels.pixels[2] = regionRgb (0, 0, 3);
    colour.pixels[0] = regionRgb (250, 10, 0);
    colour.pixels[1] = regionRgb (200, 30, 20);
    colour.pixels[2] = regionRgb (0, 0, 190);
    const std::vector<juce::uint32> palette { regionRgb (255, 0, 0), regionRgb (0, 0, 255), regionRgb (255, 0, 0) };
    // Another seed and one draw move the generator to a different state, so that the reseeding by
    // the call below can be noticed.
    crtSrand (99);
    crtRand();
    auto map = buildRegionMap (colour, labels, output, palette, true, true, 7);
    // The keys are 2, 3 and 4. The first two match red and join; with one pixel each the smaller
    // label stays.
    EXPECT_EQ (map.labels, (std::vector<juce::int32> { 2, 4 }));
    ASSERT_NE (map.region (2), nullptr);
    EXPECT_EQ (map.region (2)->pixels.size(), 2u);
    EXPECT_EQ (output.pixels[0], regionRgb (255, 0, 0));
    EXPECT_EQ (output.pixels[1], regionRgb (255, 0, 0));
    EXPECT_EQ (output.pixels[2], regionRgb (0, 0, 255));
    // The generator was reseeded with 7.
    const int next = crtRand();
    crtSrand (7);
    // Equality also means that no number is drawn between the reseeding and the return.
    EXPECT_EQ (next, crtRand());

    SxImageRgbaBytes cleared (3, 1);
    cleared.fill (regionRgb (1, 1, 1));
    SxImageRgbaBytes labels2 (3, 1);
    labels2.fill (regionRgb (0, 0, 1));
    // The constructor takes the output picture first, whereas buildRegionMap takes it third. With
    // an empty palette the output is cleared to zero, yet the regions are still built.
    RegionMap empty (cleared, colour, labels2, {}, true, true, 1);
    EXPECT_EQ (cleared.pixels[0], 0u);
    EXPECT_EQ (empty.labels.size(), 1u);
}

TEST (RegionMap, MergeUniformNeighboursJoinsFlatRegionsOfOneColour)
{
    SxImageRgbaBytes labels (4, 1), colour (4, 1);
    for (int i = 0; i < 4; ++i)
        labels.pixels[i] = regionRgb (0, 0, i + 1);
    colour.pixels[0] = regionRgb (5, 5, 5);
    colour.pixels[1] = regionRgb (5, 5, 5);
    colour.pixels[2] = regionRgb (6, 6, 6);
    colour.pixels[3] = regionRgb (6, 6, 6);
    RegionMap map;
    map.buildFromLabels (labels);
    map.mergeUniformNeighbours (colour);
    // Keys 3 and 4 touch as well but differ in colour, so two regions remain.
    EXPECT_EQ (map.labels, (std::vector<juce::int32> { 2, 4 }));
    expectSymmetricAndSorted (map);
}

TEST (RegionMap, ACopyOutlivesItsOriginal)
{
    auto labels = regionGrid (3, 3, 2);
    auto original = std::make_unique<RegionMap>();
    original->buildFromLabels (labels);
    RegionMap copy (*original);
    // The same pointer from both maps shows that copying shares the region records instead of
    // duplicating them.
    EXPECT_EQ (copy.region (copy.labels[0]), original->region (copy.labels[0]));
    // Both ways of letting go of the records are used on the original, clearing and destruction;
    // the copy has to keep them alive through both.
    original->clearRegions();
    original.reset();
    ASSERT_EQ (copy.labels.size(), 9u);
    size_t pixels = 0;
    for (auto label : copy.labels)
        pixels += copy.region (label)->pixels.size();
    EXPECT_EQ (pixels, 36u);
    // The two lowest keys belong to cells 0 and 1, which lie side by side, so this is a merge of
    // true neighbours on records that were once shared.
    copy.mergeRegions (RegionPair (copy.labels[0], copy.labels[1]));
    expectSymmetricAndSorted (copy);
}
