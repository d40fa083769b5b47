// Posterisation, nearest colours, palette mapping on one and two threads, and swatches.
#include "fxlib/FxColourModels.h"
#include "fxlib/FxPalettes.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Checks the palette functions against values worked out by hand and against plainer forms of the
// same rule. Small tables pin down posterising, colour look-up, hue matching and swatch layout,
// while seeded random pictures compare the cube look-up and the two-thread mapping with the direct
// search. The mapping calls change both the picture and, when sorting is asked for, the palette,
// so the tests keep separate copies of each before calling. Empty palettes and out-of-range level
// counts are covered too, since the functions answer them with fixed results.
juce::uint32 paletteRgb (int r, int g, int b, int a = 255)
{
    // The word is built alpha first, while this helper takes alpha last so that it can default to
    // opaque.
    return sxpixel::makeWord (a, r, g, b);
}

// A picture with every kind of colour: smooth ramps, noise and flat runs.
SxImageRgbaBytes paletteTestPicture (int width, int height, unsigned seed)
{
    SxImageRgbaBytes image (width, height);
    // The output of mt19937 is fixed by the standard, so one seed gives the same picture on each
    // run and platform.
    std::mt19937 random (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows repeat in threes: a colour ramp with random alpha, pure noise, then flat runs
            // of 16 pixels whose blue steps 0, 16, 32 and so on. The first two kinds draw from the
            // generator once per pixel, so changing the scan order changes the noise.
            juce::uint32 w;
            if (y % 3 == 0)
                w = paletteRgb ((x * 7) & 255, (y * 5) & 255, (x + y) & 255, (int) (random() & 255));
            else if (y % 3 == 1)
                w = (juce::uint32) random();
            else
                w = paletteRgb (200, 40, (x / 16) * 16 & 255);
            image.setPixel (w, x, y);
        }
    return image;
}
} // namespace

TEST (Palettes, PosterizeTable)
{
    struct Case
    {
        int levels, in, out;
    };
    // The expected values fit input bands of 256 / levels and output steps of 255 / (levels - 1),
    // both truncated. For 5 levels, 200 / 51 is band 3 and 3 * 63 gives 189. For 3 levels, 255 /
    // 85 would be band 3, but the last band is 2, so the result is 2 * 127 = 254 and not 255.
    const Case cases[] = {
        { 3, 255, 254 }, { 3, 84, 0 },  { 3, 85, 127 },  { 3, 170, 254 }, { 3, 169, 127 }, { 1, 0, 0 },
        { 1, 255, 0 },   { 2, 127, 0 }, { 2, 128, 255 }, { 256, 77, 77 }, { 4, 255, 255 }, { 5, 200, 189 },
    };
    for (const auto& c : cases)
    {
        SxImageAlphaByte grey (1, 1);
        grey.pixels[0] = (juce::uint8) c.in;
        grey.posterize (c.levels);
        EXPECT_EQ (grey.pixels[0], c.out) << c.levels << " levels, " << c.in;

        SxImageRgbaBytes colour (1, 1);
        // Green carries the mirrored value, so a channel that borrowed its neighbour's result
        // would show. Alpha 77 has to come through unchanged.
        colour.pixels[0] = paletteRgb (c.in, 255 - c.in, c.in, 77);
        colour.posterize (c.levels);
        // The table holds no answer for 255 - in, so the single-byte form supplies the expected
        // green.
        SxImageAlphaByte other (1, 1);
        other.pixels[0] = (juce::uint8) (255 - c.in);
        other.posterize (c.levels);
        EXPECT_EQ (colour.pixels[0], paletteRgb (c.out, other.pixels[0], c.out, 77)) << c.levels << " levels, " << c.in;
    }
}

TEST (Palettes, PosterizeOutsideOneTo256LevelsLeavesTheImage)
{
    // 0 and 257 sit just outside the accepted range of 1 to 256; the other two lie further out on
    // either side.
    for (int levels : { 0, -3, 257, 100000 })
    {
        SxImageAlphaByte grey (4, 1);
        const juce::uint8 bytes[] = { 0, 84, 170, 255 };
        std::memcpy (grey.pixels, bytes, 4);
        grey.posterize (levels);
        EXPECT_EQ (std::memcmp (grey.pixels, bytes, 4), 0) << levels;
        SxImageRgbaBytes colour (2, 1);
        colour.pixels[0] = paletteRgb (1, 84, 170);
        colour.pixels[1] = paletteRgb (255, 3, 99, 4);
        SxImageRgbaBytes before (colour);
        colour.posterize (levels);
        EXPECT_TRUE (colour.hasSamePixels (before)) << levels;
    }
}

TEST (Palettes, UniqueColoursAndFindColourIndex)
{
    SxImageRgbaBytes image (3, 2);
    const juce::uint32 words[] = { paletteRgb (1, 2, 3),    paletteRgb (9, 9, 9), paletteRgb (1, 2, 3),
                                   paletteRgb (1, 2, 3, 0), paletteRgb (9, 9, 9), 0 };
    std::memcpy (image.pixels, words, sizeof (words));
    const auto colours = uniqueColours (image);
    // Colours come in order of first appearance, not sorted, and alpha counts: (1, 2, 3) with
    // alpha 255 and with alpha 0 are two entries.
    const std::vector<juce::uint32> expected { paletteRgb (1, 2, 3), paletteRgb (9, 9, 9), paletteRgb (1, 2, 3, 0), 0 };
    EXPECT_EQ (colours, expected);
    EXPECT_EQ (findColourIndex (colours, paletteRgb (1, 2, 3, 0)), 2);
    EXPECT_EQ (findColourIndex (colours, paletteRgb (1, 2, 4)), -1);
    // An empty list gives -1 like a missing colour, unlike nearestPaletteIndex, which answers 0
    // for an empty palette.
    EXPECT_EQ (findColourIndex ({}, 0), -1);
}

TEST (Palettes, NearestPaletteIndexWeighsGreenMostAndKeepsTheFirstOfEquals)
{
    // Entries 1 and 2 have the same red, green and blue, so the lower index is expected.
    const std::vector<juce::uint32> twins { paletteRgb (10, 10, 10), paletteRgb (200, 0, 0),
                                            paletteRgb (200, 0, 0, 3) };
    EXPECT_EQ (nearestPaletteIndex (twins, paletteRgb (190, 5, 5)), 1);
    // Red off by 20 costs 36, green off by 10 costs 34.81: the green neighbour is nearer.
    const std::vector<juce::uint32> weighted { paletteRgb (120, 100, 100), paletteRgb (100, 110, 100) };
    EXPECT_EQ (nearestPaletteIndex (weighted, paletteRgb (100, 100, 100)), 1);
    // Distances truncated to whole numbers tie: 0.3 * 1 squared is 0.09, so (101, ...) ties exactly.
    const std::vector<juce::uint32> truncated { paletteRgb (101, 100, 100), paletteRgb (100, 100, 100) };
    // Entry 1 matches exactly and still loses, because entry 0 also truncates to distance 0 and
    // comes first. An exact entry is therefore not certain to be chosen.
    EXPECT_EQ (nearestPaletteIndex (truncated, paletteRgb (100, 100, 100)), 0);
    // 0 is no valid index into an empty palette, so a caller has to rule out emptiness before
    // using the result.
    EXPECT_EQ (nearestPaletteIndex ({}, paletteRgb (1, 1, 1)), 0);
}

TEST (Palettes, CubeLookUpGivesThePlainRulesIndexForEveryKindOfPalette)
{
    std::mt19937 random (7);
    std::vector<std::vector<juce::uint32>> palettes;
    for (int n : { 1, 2, 3, 16, 40, 256 })
    {
        std::vector<juce::uint32> p;
        for (int i = 0; i < n; ++i)
            p.push_back ((juce::uint32) random());
        palettes.push_back (p);
    }
    // Duplicates, and entries one level apart, where truncation makes ties.
    palettes.push_back ({ paletteRgb (100, 100, 100), paletteRgb (101, 100, 100), paletteRgb (100, 100, 100),
                          paletteRgb (100, 101, 100) });
    palettes.push_back ({ paletteRgb (0, 0, 0), paletteRgb (8, 8, 8), paletteRgb (7, 7, 7), paletteRgb (255, 255, 255),
                          paletteRgb (248, 255, 255) });
    for (const auto& palette : palettes)
    {
        // The look-up is built once per palette and then asked many times, in contrast to the
        // plain search, which goes through the palette for each colour.
        const palettesinternal::NearestColourLookup lookup (palette);
        for (int i = 0; i < 200000; ++i)
        {
            const juce::uint32 c = (juce::uint32) random();
            ASSERT_EQ (lookup.indexOf (c), palettesinternal::nearestPaletteIndexPlain (palette, c))
                << palette.size() << " entries, colour " << c;
        }
        // This sweep of red passes straight through the entries around (100, 100, 100), where
        // truncated ties decide the index and where random colours seldom land.
        for (int v = 0; v < 256; ++v)
        {
            const juce::uint32 c = paletteRgb (v, 100, 100);
            ASSERT_EQ (lookup.indexOf (c), palettesinternal::nearestPaletteIndexPlain (palette, c)) << v;
        }
    }
}

TEST (Palettes, MapToPaletteTakesAlphaFromTheEntryAndSortsByLuminance)
{
    SxImageRgbaBytes image (2, 2);
    image.fill (paletteRgb (30, 200, 10, 9));
    std::vector<juce::uint32> one { paletteRgb (5, 6, 7, 128) };
    // The palette is passed as a named vector because the call may reorder it; with the flag false
    // no sort is asked for.
    mapToPalette (image, one, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (image.pixels[i], paletteRgb (5, 6, 7, 128));

    std::vector<juce::uint32> palette { paletteRgb (255, 255, 255), paletteRgb (0, 0, 255), paletteRgb (0, 0, 0),
                                        paletteRgb (0, 0, 255, 7) };
    // The pixel is not set before the call, so expecting black relies on a new image starting out
    // dark.
    SxImageRgbaBytes still (1, 1);
    mapToPalette (still, palette, true);
    // Darkest comes first. The two blues have equal luminance and keep their earlier order, alpha
    // 255 before alpha 7.
    const std::vector<juce::uint32> sorted { paletteRgb (0, 0, 0), paletteRgb (0, 0, 255), paletteRgb (0, 0, 255, 7),
                                             paletteRgb (255, 255, 255) };
    EXPECT_EQ (palette, sorted);
    EXPECT_EQ (still.pixels[0], paletteRgb (0, 0, 0));

    SxImageRgbaBytes empty (3, 1);
    empty.fill (paletteRgb (1, 2, 3));
    std::vector<juce::uint32> none;
    mapToPalette (empty, none, true);
    mapToPaletteThreaded (empty, none, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (empty.pixels[i], paletteRgb (1, 2, 3));
}

TEST (Palettes, ThreadedMappingEqualsTheOneThreadMappingOnOddHeights)
{
    std::mt19937 random (3);
    std::vector<juce::uint32> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back ((juce::uint32) random());
    // Small pictures test every entry; the large ones go through the cube look-up.
    for (auto size : { std::pair<int, int> { 7, 1 }, { 5, 3 }, { 33, 17 }, { 301, 199 }, { 512, 129 } })
    {
        // Mapping overwrites its picture and sorting reorders its palette, so both calls get their
        // own copies and a third picture keeps the source colours for the plain check.
        auto one = paletteTestPicture (size.first, size.second, 11);
        SxImageRgbaBytes two (one);
        SxImageRgbaBytes plain (one);
        auto p1 = palette, p2 = palette;
        mapToPalette (one, p1, true);
        mapToPaletteThreaded (two, p2, true);
        EXPECT_EQ (p1, p2);
        EXPECT_TRUE (one.hasSamePixels (two)) << size.first << " x " << size.second;
        // The plain search has to use the sorted palette p1, because ties go to the first entry
        // and sorting changes which one that is.
        for (int i = 0; i < plain.width * plain.height; ++i)
            ASSERT_EQ (one.pixels[i], p1[(size_t) palettesinternal::nearestPaletteIndexPlain (p1, plain.pixels[i])])
                << i;
    }
}

TEST (Palettes, NearestOnPaletteLine)
{
    const std::vector<juce::uint32> line { paletteRgb (0, 0, 0), paletteRgb (100, 100, 100),
                                           paletteRgb (100, 200, 100) };
    // Both sample colours project to the middle of a segment, and the index of its far end comes
    // back. (60, 40, 50) lies at (60 + 40 + 50) / 300 = 0.5 of the way from entry 0 to entry 1,
    // hence (50, 50, 50) and index 1. The colour is replaced by the projected point with alpha
    // 255.
    juce::uint32 onSegment = paletteRgb (100, 150, 100, 3);
    EXPECT_EQ (nearestOnPaletteLine (line, onSegment), 2);
    EXPECT_EQ (onSegment, paletteRgb (100, 150, 100));
    juce::uint32 off = paletteRgb (60, 40, 50, 9);
    EXPECT_EQ (nearestOnPaletteLine (line, off), 1);
    EXPECT_EQ (off, paletteRgb (50, 50, 50));
    // One entry makes no segment, so the colour stays as it was, alpha included.
    juce::uint32 alone = paletteRgb (1, 2, 3, 4);
    EXPECT_EQ (nearestOnPaletteLine ({ paletteRgb (9, 9, 9) }, alone), 0);
    EXPECT_EQ (alone, paletteRgb (1, 2, 3, 4));
}

TEST (Palettes, PaletteLineDitherStaysWithinOneAndAHalfLevels)
{
    SxImageRgbaBytes image (64, 64);
    image.fill (paletteRgb (30, 200, 90, 77));
    // Two equal entries make a line of zero length, so each pixel projects to red 100 and any
    // spread comes from the dither. With offsets up to 1.5, red runs from 98.5 to 101.5, which
    // truncates to 98 to 101, and green stays at 0 or 1.
    image.mapToPaletteLine ({ paletteRgb (100, 0, 0), paletteRgb (100, 0, 0) });
    bool varied = false;
    for (int i = 0; i < 64 * 64; ++i)
    {
        const int red = sxpixel::byteOf (image.pixels[i], 1);
        ASSERT_GE (red, 98);
        ASSERT_LE (red, 101);
        ASSERT_LE (sxpixel::byteOf (image.pixels[i], 2), 1);
        ASSERT_EQ (sxpixel::alphaOf (image.pixels[i]), 77);
        varied = varied || red != sxpixel::byteOf (image.pixels[0], 1);
    }
    // The bounds above would also pass if no dither were applied; this check would not.
    EXPECT_TRUE (varied);
}

TEST (Palettes, NearestHueTakesTheFirstOfEqualDistances)
{
    const std::vector<int> hues { 0, 120, 240 };
    struct Case
    {
        int hue, expected;
    };
    // Distances go round the circle: 350 is 10 away from 0. 300 is 60 from both 0 and 240, and 180
    // is 60 from both 120 and 240, so the earlier hue in the list wins.
    const Case cases[] = { { 300, 0 }, { 60, 0 }, { 61, 120 }, { 350, 0 }, { 200, 240 }, { 180, 120 } };
    for (const auto& c : cases)
        EXPECT_EQ (nearestHue (hues, c.hue), c.expected) << c.hue;
    // Without hues to choose from, the hue asked about comes back unchanged.
    EXPECT_EQ (nearestHue ({}, 77), 77);

    // Magenta (hue 300) lies 60 from both red and blue and becomes red.
    SxImageRgbaBytes image (1, 1);
    image.pixels[0] = paletteRgb (255, 0, 255, 40);
    mapToHues (hues, image);
    EXPECT_EQ (image.pixels[0], paletteRgb (255, 0, 0, 40));
    SxImageRgbaBytes viaPalette (1, 1);
    viaPalette.pixels[0] = paletteRgb (255, 0, 255, 40);
    // The three entries have hues 0, 120 and 240, the same list as above, so the result must
    // agree.
    mapToPaletteHues ({ paletteRgb (255, 0, 0), paletteRgb (0, 255, 0), paletteRgb (0, 0, 255) }, viaPalette);
    EXPECT_EQ (viaPalette.pixels[0], paletteRgb (255, 0, 0, 40));
    mapToHues ({}, viaPalette);
    EXPECT_EQ (viaPalette.pixels[0], paletteRgb (255, 0, 0, 40));
}

TEST (Palettes, SwatchesRunAlongTheRowsAndLeaveUnusedCellsBlack)
{
    const juce::uint32 colours[] = { paletteRgb (255, 0, 0), paletteRgb (0, 255, 0), paletteRgb (0, 0, 255),
                                     paletteRgb (255, 255, 0), paletteRgb (0, 255, 255) };
    SxImageRgbaBytes image (20, 30);
    image.drawColourSwatches ({ colours, colours + 5 });
    // Two columns of 10 pixels, three rows of 10: colour i at column i % 2, row i / 2.
    for (int i = 0; i < 5; ++i)
    {
        const int x0 = (i % 2) * 10, y0 = (i / 2) * 10;
        EXPECT_EQ (image.getPixel (x0, y0), colours[i]) << i;
        EXPECT_EQ (image.getPixel (x0 + 9, y0 + 9), colours[i]) << i;
    }
    // The sixth cell has no colour and is expected as opaque black, not as a zero word.
    EXPECT_EQ (image.getPixel (15, 25), paletteRgb (0, 0, 0));
    EXPECT_EQ (image.getPixel (19, 29), paletteRgb (0, 0, 0));

    struct Case
    {
        int n, columns, rows;
    };
    // Up to three colours share one row. From four on, the column count is the truncated square
    // root and the rows are rounded up: 10 colours give 3 columns and 4 rows, 27 give 5 and 6. 60
    // divides evenly by each count here, so no pixels are left over.
    const Case grids[] = {
        { 1, 1, 1 }, { 2, 2, 1 }, { 3, 3, 1 }, { 4, 2, 2 }, { 9, 3, 3 }, { 10, 3, 4 }, { 27, 5, 6 }
    };
    for (const auto& g : grids)
    {
        std::vector<juce::uint32> list;
        // Red starts at 1 so that no swatch can be mistaken for the black background.
        for (int i = 0; i < g.n; ++i)
            list.push_back (paletteRgb (i + 1, 0, 0));
        SxImageRgbaBytes grid (60, 60);
        grid.drawColourSwatches (list);
        const int cw = 60 / g.columns, ch = 60 / g.rows;
        for (int i = 0; i < g.n; ++i)
            EXPECT_EQ (grid.getPixel ((i % g.columns) * cw, (i / g.columns) * ch), list[(size_t) i])
                << g.n << ": " << i;
    }

    SxImageRgbaBytes untouched (4, 4);
    untouched.fill (paletteRgb (1, 2, 3));
    untouched.drawColourSwatches ({});
    EXPECT_EQ (untouched.getPixel (2, 2), paletteRgb (1, 2, 3));
}

TEST (Palettes, ColourColumnsHoldElevenCells)
{
    SxImageRgbaBytes image (40, 40); // cells of 2 pixels
    std::vector<juce::uint32> colours;
    for (int i = 0; i < 13; ++i)
        colours.push_back (paletteRgb (i + 1, 0, 0));
    image.drawColourColumns (colours);
    EXPECT_EQ (image.getPixel (0, 0), colours[0]);
    // Colour 10 fills rows 20 and 21 of the first column, so this is its last pixel. Colour 11
    // then starts again at the top, in pixel columns 2 and 3.
    EXPECT_EQ (image.getPixel (1, 21), colours[10]);
    EXPECT_EQ (image.getPixel (3, 1), colours[11]);
    EXPECT_EQ (image.getPixel (3, 3), colours[12]);
    EXPECT_EQ (image.getPixel (3, 6), 0u);
}
