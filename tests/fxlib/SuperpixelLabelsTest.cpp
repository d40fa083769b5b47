// Label tools: counting and renumbering, the painters and their generator draws, contours, and the
// small helpers of the family (differences, packed neighbours, centroid, keyed sort, Adler-32).
#include "fxlib/LabelGridFixture.h"
#include "fxlib/segment/SuperpixelLabels.h"
#include "imagecore/pixels/SeededRandom.h"
#include <gtest/gtest.h>
#include <cstring>

namespace
{
// Same byte order as the image words: alpha lowest, then red, green and blue. Arguments must lie
// in 0..255, since none is masked.
juce::uint32 pixelWord (int alpha, int red, int green, int blue)
{
    return (juce::uint32) alpha | ((juce::uint32) red << 8) | ((juce::uint32) green << 16) |
           ((juce::uint32) blue << 24);
}
} // namespace

TEST (SuperpixelLabels, CountsDistinctLabelsAndSkipsNegativeOnes)
{
    struct Case
    {
        std::vector<int> labels;
        int expected;
    };
    // Labels may have gaps: 7, 3, 7, 9 counts as 3, not as the highest label plus one.
    const Case cases[] = {
        { { 0, 0, 0, 0 }, 1 }, { { 7, 3, 7, 9 }, 3 }, { { -1, 4, -3, 4 }, 1 }, { { -1, -1, -1, -1 }, 0 }
    };
    for (const auto& c : cases)
    {
        LabelGridFixture grid (2, 2, c.labels);
        EXPECT_EQ (countLabels (grid.get(), 2, 2), c.expected);
    }
}

TEST (SuperpixelLabels, RenumbersInOrderOfFirstMeetingAndLeavesNegativeLabels)
{
    struct Case
    {
        std::vector<int> labels, expected;
    };
    // In the first case 7 is met first and becomes 0, 3 becomes 1 and 9 becomes 2. Negative labels
    // keep their own values, so -1 and -2 stay distinct.
    const Case cases[] = { { { 7, 3, 7, 9 }, { 0, 1, 0, 2 } },
                           { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
                           { { -1, 5, -2, 5 }, { -1, 0, -2, 0 } } };
    for (const auto& c : cases)
    {
        LabelGridFixture grid (2, 2, c.labels);
        relabelConsecutive (grid.get(), 2, 2);
        EXPECT_EQ (grid.cells, c.expected);
    }
}

TEST (SuperpixelLabels, RandomPaintDrawsThreeValuesPerEntryAndSkipsTheFirstEntry)
{
    // Labels 0..9 on a 10 x 1 row: 11 entries, 33 draws; label l shows entry l + 1.
    LabelGridFixture grid (10, 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    SxImageRgbaBytes image (10, 1);
    image.fill (pixelWord (77, 1, 2, 3));
    crtSrand (12345);
    paintLabelsRandom (grid.get(), image);
    // The next value after the paint shows how far the generator has moved. Replaying the seed
    // with 33 draws must lead to the same value, so one draw more or fewer in the painter fails
    // the test.
    const int afterPaint = crtRand();

    crtSrand (12345);
    std::vector<int> draws (33);
    for (auto& d : draws)
        d = crtRand();
    EXPECT_EQ (afterPaint, crtRand());
    for (int label = 0; label < 10; ++label)
    {
        // Label 0 reads draws 3 to 5. Draws 0 to 2 belong to the skipped first entry but are still
        // consumed, which keeps the later colours in step.
        const int* entry = &draws[(size_t) (label + 1) * 3];
        // The three draws of an entry are blue, green and red in that order, each cut to its low
        // byte. Alpha comes from the picture, not from the generator.
        EXPECT_EQ (image.pixels[label], pixelWord (77, entry[2] & 255, entry[1] & 255, entry[0] & 255)) << label;
    }
}

TEST (SuperpixelLabels, PaintersBlackenUnlabelledPixelsAndKeepAlpha)
{
    LabelGridFixture grid (2, 1, { -1, 0 });
    for (const bool random : { false, true })
    {
        SxImageRgbaBytes image (2, 1);
        image.fill (pixelWord (90, 200, 150, 100));
        if (random)
            paintLabelsRandom (grid.get(), image);
        else
            paintLabelsMean (grid.get(), image);
        EXPECT_EQ (image.pixels[0], pixelWord (90, 0, 0, 0));
        // Only alpha is checked on the labelled pixel, because its colour depends on the painter.
        EXPECT_EQ (image.pixels[1] & 0xffu, 90u);
    }
}

TEST (SuperpixelLabels, MeanPaintTruncatesEachLabelsMean)
{
    LabelGridFixture grid (3, 1, { 0, 0, 1 });
    SxImageRgbaBytes image (3, 1);
    image.pixels[0] = pixelWord (255, 100, 7, 0);
    image.pixels[1] = pixelWord (10, 101, 8, 3);
    image.pixels[2] = pixelWord (255, 50, 60, 70);
    // Label 0 averages red 100.5, green 7.5 and blue 1.5, cut to 100, 7 and 1. Alpha does not
    // weight the mean: with weights 255 and 10 blue would be 30 / 265 and end as 0. Each pixel
    // keeps its own alpha.
    paintLabelsMean (grid.get(), image);
    EXPECT_EQ (image.pixels[0], pixelWord (255, 100, 7, 1));
    EXPECT_EQ (image.pixels[1], pixelWord (10, 100, 7, 1));
    EXPECT_EQ (image.pixels[2], pixelWord (255, 50, 60, 70));
}

TEST (SuperpixelLabels, ContoursMarkTheTwoMeetingColumnsOfTwoHalves)
{
    const int w = 6, h = 4;
    std::vector<int> halves;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            halves.push_back (x < 3 ? 0 : 1);
    LabelGridFixture grid (w, h, halves);
    SxImageRgbaBytes image (w, h);
    image.fill (pixelWord (255, 9, 9, 9));
    // The colour arguments run blue, green, red: 30, 20, 10 comes out as red 10, green 20, blue
    // 30. Contour pixels get alpha 0.
    const auto out = drawLabelContours (grid.get(), image, 30, 20, 10);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ (out->getPixel (x, y), (x == 2 || x == 3) ? pixelWord (0, 10, 20, 30) : pixelWord (255, 9, 9, 9))
                << x << "," << y;
    EXPECT_EQ (image.getPixel (2, 0), pixelWord (255, 9, 9, 9)) << "the source is left alone";

    // A single label has no meeting edge, even at the picture's border, so the result equals the
    // source.
    LabelGridFixture one (w, h, std::vector<int> ((size_t) (w * h), 4));
    EXPECT_TRUE (drawLabelContours (one.get(), image, 30, 20, 10)->hasSamePixels (image));
}

TEST (SuperpixelLabels, SuccessiveDifferencesStartFromZero)
{
    // The first value is taken against 0 and the output is as long as the input. These numbers are
    // exact in float, so plain equality works.
    EXPECT_EQ (successiveDifferences ({ 3.0f, 5.0f, 4.5f }), (std::vector<float> { 3.0f, 2.0f, -0.5f }));
    EXPECT_TRUE (successiveDifferences ({}).empty());
}

TEST (SuperpixelLabels, PackedNeighboursKeepTheirOrderAndStayInside)
{
    // x fills the low 16 bits and y the high 16, so neither may exceed 65535.
    const auto pack = [] (juce::uint32 x, juce::uint32 y) { return x | (y << 16); };
    struct Case
    {
        juce::uint32 point;
        int width, height;
        std::vector<juce::uint32> expected;
    };
    // The full case fixes the order: right, up, left, down, then up-right, up-left, down-left,
    // down-right. At x = 65535 a step right would carry into y, so the bounds have to be applied
    // to the coordinates and not to the packed sum.
    const Case cases[] = {
        { pack (0, 0), 2, 2, { pack (1, 0), pack (0, 1), pack (1, 1) } },
        { pack (1, 1),
          3,
          3,
          { pack (2, 1), pack (1, 0), pack (0, 1), pack (1, 2), pack (2, 0), pack (0, 0), pack (0, 2), pack (2, 2) } },
        { pack (65535, 2), 65536, 3, { pack (65535, 1), pack (65534, 2), pack (65534, 1) } },
        { pack (0, 0), 1, 1, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (packedNeighbours (c.point, c.width, c.height), c.expected);
}

TEST (SuperpixelLabels, MaskCentroidTruncatesAndLeavesOutputsOfAnEmptyMask)
{
    const juce::uint8 mask[] = { 0, 1, 0, 0, //
                                 0, 0, 0, 9, //
                                 0, 0, 0, 0 };
    juce::int32 x = -5;
    juce::uint32 y = 99;
    EXPECT_TRUE (maskCentroid (mask, 4, 3, x, y));
    EXPECT_EQ (x, 2);  // (1 + 3) / 2
    EXPECT_EQ (y, 0u); // (0 + 1) / 2

    const juce::uint8 empty[6] = {};
    // Both outputs are reset to values that no centroid of a 3 x 2 mask can have, so a stray write
    // would show.
    x = -5;
    y = 99;
    EXPECT_FALSE (maskCentroid (empty, 3, 2, x, y));
    EXPECT_EQ (x, -5);
    EXPECT_EQ (y, 99u);
}

TEST (SuperpixelLabels, SortByKeyIsStableBothWays)
{
    // Each entry is a key followed by its starting position, so the values read back after sorting
    // reveal the order among equal keys.
    std::vector<SxKeyedEntry> entries = { { 2, 0 }, { 1, 1 }, { 2, 2 }, { 1, 3 }, { 3, 4 }, { 2, 5 } };
    auto up = entries;
    sortByKey (up, false);
    std::vector<juce::int32> values;
    for (const auto& e : up)
        values.push_back (e.value);
    EXPECT_EQ (values, (std::vector<juce::int32> { 1, 3, 0, 2, 5, 4 }));

    // Descending order is not the ascending result reversed: key 2 still gives 0, 2, 5, where a
    // reversal would give 5, 2, 0.
    sortByKey (entries, true);
    values.clear();
    for (const auto& e : entries)
        values.push_back (e.value);
    EXPECT_EQ (values, (std::vector<juce::int32> { 4, 0, 2, 5, 1, 3 }));
}

TEST (SuperpixelLabels, AdlerChecksumFollowsTheZlibDefinition)
{
    const auto* abc = reinterpret_cast<const juce::uint8*> ("abc");
    // By hand from a start of 1: s1 runs 98, 196, 295 (0x127) and s2 sums them to 589 (0x24D).
    EXPECT_EQ (adlerChecksum (1, abc, 3, false), 0x024D0127u);
    EXPECT_EQ (adlerChecksum (1, nullptr, 0, false), 1u);
    EXPECT_EQ (adlerChecksum (0, abc, 0, true), 0xffffffffu);
    EXPECT_EQ (adlerChecksum (0, abc, 0, false), 0u);

    // Long runs of 0xff are where the reductions matter: compared with the plain per-byte modulo.
    std::vector<juce::uint8> block (20000, 0xff);
    // The reference reduces at each byte, so it cannot overflow. Left unreduced, s2 would pass 32
    // bits after about 5800 bytes of 0xff, well inside this block of 20000.
    juce::uint32 s1 = 1, s2 = 0;
    for (const auto b : block)
    {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    EXPECT_EQ (adlerChecksum (1, block.data(), (juce::uint32) block.size(), false), (s2 << 16) | s1);
}
