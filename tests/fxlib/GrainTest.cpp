// Film grain against a per-pixel form of its row rule read from the FractalNoise lattice, the
// threaded and banded forms against the whole, and the appliers on small fixtures.
#include "fxlib/FxGrain.h"
#include "fxlib/FxNoise.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Takes 0 to 0, 0.5 to 0.5 and 1 to 1 with flat ends; 0.25 gives 0.0625 * 2.5 = 0.15625. The
// weights feed truncations to int in plainGrainByte, so even a small change in rounding here can
// move a grain byte by one.
float smoothStepOf (float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// One grain byte worked out on its own: per octave the lattice corners come from
// FractalNoise::latticeValue; the left column is the one the carried values hold at column x, that
// is the column after the previous column's cell wherever the cell changed, else the one before.
int plainGrainByte (const FractalNoise& noise, float g, int x, int y, const SxPoint& origin)
{
    // The sum is an int and drops its fraction after each octave, so the octaves must be added in
    // index order with that truncation kept. Summing in float and truncating once at the end could
    // give another byte.
    int acc = 0;
    for (int o = 0; o < noise.octaves; ++o)
    {
        const float f = noise.frequencies[o], w = noise.amplitudes[o];
        // Written with the same operations in the same order as X below, so cell (x) and ix agree
        // exactly. Rearranging either one could put them on different sides of a cell border.
        const auto cell = [&] (int column) { return (int) (((float) column + origin.x) * f / g); };
        // Walks the row from its first column because the left value depends on the earlier steps.
        // With origin 0 and f / g = 2.5 the cells are 0, 2, 5: column 1 takes left 0 + 1 = 1 and
        // column 2 takes left 2 + 1 = 3, though its own cell is 5. When the cell grows by one at a
        // time, the left column is simply the current cell.
        int leftColumn = (int) (origin.x * f / g);
        for (int k = 1; k <= x; ++k)
            if (cell (k) > cell (k - 1))
                leftColumn = cell (k - 1) + 1;
        const float X = ((float) x + origin.x) * f / g, Y = ((float) y + origin.y) * f / g;
        const int ix = (int) X, iy = (int) Y;
        const float sx = smoothStepOf (X - (float) ix), sy = smoothStepOf (Y - (float) iy);
        // Only the left corners use the carried column; the right ones come from the current cell
        // plus one. With cells finer than a pixel the two sides can therefore lie several lattice
        // columns apart.
        const int l0 = noise.latticeValue (leftColumn, iy), l1 = noise.latticeValue (leftColumn, iy + 1);
        const int r0 = noise.latticeValue (ix + 1, iy), r1 = noise.latticeValue (ix + 1, iy + 1);
        // The two horizontal mixes are cut to int before the vertical one, which stays in float
        // until it is added to acc. Both truncations are part of the rule being compared.
        const int top = (int) ((float) l0 + (float) (r0 - l0) * sx);
        const int bottom = (int) ((float) l1 + (float) (r1 - l1) * sx);
        const float v = (float) top + (float) (bottom - top) * sy;
        acc = (int) ((float) acc + v * w);
    }
    // 257 takes 65535 to exactly 255. A larger sum is capped: 66000 / 257 is 256, which would
    // otherwise wrap to 0 in a byte.
    return std::min (255, acc / 257);
}

// Sets up a lattice whose octaves, frequencies and amplitudes plainGrainByte reads, so a test can
// state the noise settings it expects a generator to use.
FractalNoise noiseOf (int seed, float feature, float tile, int octaves, float persistence)
{
    FractalNoise noise (seed);
    noise.setFeatureSize (feature);
    noise.setTileSize (tile);
    noise.setOctaves (octaves);
    noise.setPersistence (persistence);
    return noise;
}

// Copies width * height bytes in one run, which relies on rows following each other without
// padding. A vector lets one EXPECT_EQ compare and print a whole image.
std::vector<juce::uint8> bytesOf (const SxImageAlphaByte& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height };
}

// A picture of varied colours and alphas, channels near both ends included.
SxImageRgbaBytes colourFixture (int w, int h)
{
    SxImageRgbaBytes picture (w, h);
    // In the third argument % binds tighter than minus, so y * 41 % 256 is at most 255. Adding 512
    // keeps the sum from going negative for x up to 30; a wider fixture could hand makeWord a
    // negative channel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel (sxpixel::makeWord ((x * 53 + y * 7) % 256, (x * 61 + y * 29) % 256,
                                                 (255 - x * 17 - y * 41 % 256 + 512) % 256, (x * y * 37 + 3) % 256),
                              x, y);
    return picture;
}

// Grain bytes that reach 0 and 255 and the neutral 127.
SxImageAlphaByte grainFixture (int w, int h)
{
    SxImageAlphaByte grain (w, h);
    for (int i = 0; i < w * h; ++i)
        grain.pixels[i] = (juce::uint8) (i % 3 == 0 ? (i * 97) % 256 : (i % 3 == 1 ? 0 : 255));
    // Index 0 would otherwise hold 0. At 127 the offset used by expectedChannel is zero, so the
    // first pixel checks that neutral grain changes nothing.
    grain.pixels[0] = 127;
    return grain;
}

int expectedChannel (int channel, int grain, float strength)
{
    return sxpixel::truncToByte ((float) channel + (float) (grain - 127) * strength);
}
} // namespace

TEST (Grain, RowsFollowTheCarriedLatticeValues)
{
    // Pairs a call of the generator under test with the same grain in the terms of plainGrainByte:
    // a lattice, a grain unit and an origin.
    struct Case
    {
        const char* name;
        std::function<void (SxImageAlphaByte&)> make;
        FractalNoise noise;
        // Size times scale over 15 in these cases: 60 * 2.5 / 15 = 10, and 15 * 0.2 / 15 = 0.2.
        // Lattice coordinates are divided by it, so a smaller value packs more cells into a pixel.
        float g;
        SxPoint origin;
    };
    // The member form is expected to use fixed noise settings, 7 octaves at persistence 0.75,
    // while the octaves form takes both from its caller and has its own feature and tile sizes.
    const Case cases[] = {
        // Finest octave 9.45 cells a pixel: the left values lag and the rows streak.
        { "fine cells", [] (SxImageAlphaByte& im) { im.generateGrain (15.0f, 1.0f, 5, SxPoint (0.0f, 0.0f)); },
          noiseOf (5, 5.0f, 20.0f, 7, 0.75f), 1.0f, SxPoint (0.0f, 0.0f) },
        { "coarse cells, shifted origin",
          [] (SxImageAlphaByte& im) { im.generateGrain (60.0f, 2.5f, -17, SxPoint (3.0f, 11.0f)); },
          noiseOf (-17, 5.0f, 20.0f, 7, 0.75f), 10.0f, SxPoint (3.0f, 11.0f) },
        { "octaves form", [] (SxImageAlphaByte& im) { generateGrainOctaves (im, 15.0f, 0.2f, 3, 0.6f, 1234); },
          noiseOf (1234, 20.0f, 10.0f, 3, 0.6f), 0.2f, SxPoint (0.0f, 0.0f) },
        { "octaves form, all eight", [] (SxImageAlphaByte& im) { generateGrainOctaves (im, 30.0f, 1.0f, 8, 0.5f, 2); },
          noiseOf (2, 20.0f, 10.0f, 8, 0.5f), 2.0f, SxPoint (0.0f, 0.0f) },
    };
    for (const auto& c : cases)
    {
        SxImageAlphaByte grain (37, 11);
        c.make (grain);
        // The increment sits behind &&, so it runs only for a byte that differs. That counts the
        // full number of mismatches but prints just the first three positions of a case.
        int mismatches = 0;
        for (int y = 0; y < grain.height; ++y)
            for (int x = 0; x < grain.width; ++x)
                if (grain.pixels[y * grain.width + x] != plainGrainByte (c.noise, c.g, x, y, c.origin) &&
                    ++mismatches < 4)
                    ADD_FAILURE() << c.name << " at " << x << ", " << y;
        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

TEST (Grain, ThreadedFormEqualsOneThread)
{
    // A height of 1 cannot be split, and 2 and 7 leave few rows to share out, so uneven or empty
    // shares of the work are covered as well as a tall image.
    for (const int height : { 1, 2, 7, 100 })
    {
        SxImageAlphaByte whole (33, height), threaded (33, height);
        whole.generateGrain (15.0f, 1.3f, 9, SxPoint (0.0f, 0.0f));
        threaded.generateGrainThreaded (15.0f, 1.3f, 9);
        EXPECT_EQ (bytesOf (threaded), bytesOf (whole)) << "height " << height;
    }
}

TEST (Grain, BandWithItsOriginMatchesTheWhole)
{
    // Row 0 of the band has origin.y 10, so its vertical coordinate is 0 + 10, the same float as
    // 10 + 0 in the whole image. Equality can therefore be exact. The pointer to row 20 serves as
    // the end of rows 10 to 19.
    SxImageAlphaByte whole (40, 30), band (40, 10);
    whole.generateGrain (20.0f, 1.0f, 3, SxPoint (0.0f, 0.0f));
    band.generateGrain (20.0f, 1.0f, 3, SxPoint (0.0f, 10.0f));
    const std::vector<juce::uint8> rows (whole.getLinePointer (10), whole.getLinePointer (20));
    EXPECT_EQ (bytesOf (band), rows);
}

TEST (Grain, NoGrainUnitGivesNeutralGrain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero and negative units, a NaN, which fails ordinary comparisons and so slips past a plain
    // "<= 0" test, and a positive unit so small that dividing by it would carry lattice columns
    // far beyond the range of int.
    const struct
    {
        float grainSize, scale;
    } cases[] = { { 0.0f, 1.0f }, { 15.0f, 0.0f }, { -15.0f, 1.0f }, { nan, 1.0f }, { 15.0f, 1.0e-12f } };
    for (const auto& c : cases)
    {
        SxImageAlphaByte grain (9, 4);
        grain.generateGrainThreaded (c.grainSize, c.scale, 1);
        EXPECT_EQ (bytesOf (grain), std::vector<juce::uint8> (36, 127)) << c.grainSize << " x " << c.scale;
    }
}

TEST (Grain, ApplyGrainAddsTheGrainInsideTheArea)
{
    const int w = 6, h = 5;
    const SxImageRgbaBytes original = colourFixture (w, h);
    const SxImageAlphaByte grain = grainFixture (w + 2, h + 1); // read with its own row length
    // The bounds are inclusive pixel indices. For the last box, -3 and 40 are cut to the picture,
    // and a right edge of 3.6 still takes in column 3 while columns 4 and 5 stay as they were.
    const struct
    {
        const char* name;
        float strength;
        bool hasArea;
        FloatBox area;
        int left, top, right, bottom; // what must change; the rest stays
    } cases[] = {
        { "whole, full", 1.0f, false, {}, 0, 0, w - 1, h - 1 },
        { "whole, half", 0.5f, false, {}, 0, 0, w - 1, h - 1 },
        { "whole, none", 0.0f, false, {}, 0, 0, w - 1, h - 1 },
        { "empty box is the whole", 1.0f, true, FloatBox::empty(), 0, 0, w - 1, h - 1 },
        { "partly outside", 1.0f, true, FloatBox (-3.0f, 2.0f, 3.6f, 40.0f), 0, 2, 3, h - 1 },
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes picture (original);
        ASSERT_TRUE (applyGrain (picture, &grain, 15.0f, 1.0f, 0, c.strength, c.hasArea ? &c.area : nullptr)) << c.name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const juce::uint32 before = original.getPixel (x, y), after = picture.getPixel (x, y);
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                // The grain is two columns wider than the picture, so pixel (0, 1) reads byte 8,
                // not 6. An applier that stepped by the picture's width would drift from the
                // second row on.
                const int g = grain.pixels[y * grain.width + x];
                EXPECT_EQ (sxpixel::alphaOf (after), sxpixel::alphaOf (before)) << c.name;
                for (int ch = 1; ch <= 3; ++ch)
                    EXPECT_EQ (sxpixel::byteOf (after, ch),
                               inside ? expectedChannel (sxpixel::byteOf (before, ch), g, c.strength)
                                      : sxpixel::byteOf (before, ch))
                        << c.name << " at " << x << ", " << y << " channel " << ch;
            }
    }
}

TEST (Grain, ApplyGrainMakesThreadedGrainAndRefusesASmallOne)
{
    const SxImageRgbaBytes original = colourFixture (21, 13);
    SxImageAlphaByte made (21, 13);
    made.generateGrainThreaded (15.0f, 0.7f, 44);
    SxImageRgbaBytes expected (original), picture (original);
    // Size and scale are 0 here on purpose: with a grain image handed in they must not matter.
    // Were grain generated from them, it would be neutral and the two pictures would differ.
    ASSERT_TRUE (applyGrain (expected, &made, 0.0f, 0.0f, 0, 0.8f, nullptr));
    ASSERT_TRUE (applyGrain (picture, nullptr, 15.0f, 0.7f, 44, 0.8f, nullptr));
    EXPECT_TRUE (picture.hasSamePixels (expected));

    // One size is a column short and the other a row short, so each dimension has to be checked by
    // itself. A refusal must also leave the pixels as they were.
    for (const auto& size : { std::pair<int, int> { 20, 13 }, std::pair<int, int> { 21, 12 } })
    {
        const SxImageAlphaByte small = grainFixture (size.first, size.second);
        SxImageRgbaBytes untouched (original);
        EXPECT_FALSE (applyGrain (untouched, &small, 15.0f, 1.0f, 0, 1.0f, nullptr));
        EXPECT_TRUE (untouched.hasSamePixels (original));
    }
}

TEST (Grain, ApplyGrainToAlphaMixesByStrength)
{
    const int w = 7, h = 6;
    SxImageAlphaByte original (w, h);
    for (int i = 0; i < w * h; ++i)
        original.pixels[i] = (juce::uint8) ((i * 71 + 5) % 256);
    // The same width with two extra rows at the end, so one running index addresses matching
    // pixels in both images. A wider grain would need its own row length.
    const SxImageAlphaByte grain = grainFixture (w, h + 2);
    for (const float strength : { 0.0f, 1.0f, 0.25f, 0.6f })
    {
        SxImageAlphaByte image (original);
        ASSERT_TRUE (applyGrainToAlpha (image, &grain, 15.0f, 1.0f, 0, strength));
        // The weight of the old value in 256ths. At strength 0.25 it is 192: value 76 with grain 0
        // gives m = 0, then (0 * 64 + 76 * 192 + 127) >> 8 = 57. Clamping m before the mix
        // matters, since the unclamped -51 would give 44.
        const int keep = (int) ((1.0f - strength) * 256.0f);
        for (int i = 0; i < w * h; ++i)
        {
            const int before = original.pixels[i];
            const int m = sxpixel::clampByte (before + grain.pixels[i] - 127);
            const int expected = strength == 0.0f   ? before
                                 : strength == 1.0f ? m
                                                    : (m * (256 - keep) + before * keep + 127) >> 8;
            EXPECT_EQ (image.pixels[i], expected) << "strength " << strength << " at " << i;
        }
    }
    SxImageAlphaByte untouched (original);
    const SxImageAlphaByte small = grainFixture (w - 1, h);
    EXPECT_FALSE (applyGrainToAlpha (untouched, &small, 15.0f, 1.0f, 0, 1.0f));
    EXPECT_EQ (bytesOf (untouched), bytesOf (original));
}

TEST (Grain, ApplyGrainToAlphaSoftensTheGrainItMakes)
{
    SxImageAlphaByte original (50, 31);
    for (int i = 0; i < 50 * 31; ++i)
        original.pixels[i] = (juce::uint8) (40 + i % 170);
    const float scale = 2.0f;
    SxImageAlphaByte grain (50, 31);
    // Repeats by hand what the call without a grain image must do: generate, blur in place by 1.5
    // times the scale, here 3, then mix. The blur has to come before the mix, as it softens the
    // grain and not the picture.
    grain.generateGrainThreaded (15.0f, scale, 8);
    smoothBlurAlpha (grain, grain, scale * 1.5f);
    SxImageAlphaByte expected (original), image (original);
    ASSERT_TRUE (applyGrainToAlpha (expected, &grain, 0.0f, 0.0f, 0, 0.7f));
    ASSERT_TRUE (applyGrainToAlpha (image, nullptr, 15.0f, scale, 8, 0.7f));
    EXPECT_EQ (bytesOf (image), bytesOf (expected));
}

TEST (Grain, ColourGrainUsesThreeSeedsOfFourOctaves)
{
    const int w = 29, h = 8, seed = 21;
    // On a grey of 127 at full strength a channel becomes 127 + (grain - 127), the grain byte
    // itself, so the result can be read back as three grain images. Alpha 200 shows that it is
    // left alone.
    const auto greyWithGrain = [&] (int s, float strength)
    {
        SxImageRgbaBytes picture (w, h);
        for (int i = 0; i < w * h; ++i)
            picture.pixels[i] = sxpixel::makeWord (200, 127, 127, 127);
        applyColourGrain (picture, 15.0f, 1.0f, s, strength);
        return picture;
    };
    const SxImageRgbaBytes none = greyWithGrain (seed, 0.0f);
    for (int i = 0; i < w * h; ++i)
        ASSERT_EQ (none.pixels[i], sxpixel::makeWord (200, 127, 127, 127));

    // Red is checked against the lattice directly. Green and blue must equal the red of the runs
    // seeded one and two higher, which ties all three channels to consecutive seeds.
    const SxImageRgbaBytes full = greyWithGrain (seed, 1.0f), next = greyWithGrain (seed + 1, 1.0f),
                           afterNext = greyWithGrain (seed + 2, 1.0f);
    const FractalNoise noise = noiseOf (seed, 5.0f, 20.0f, 4, 0.75f);
    // Counts pixels whose neighbouring channels differ. More than half, 116 of 232, must do so,
    // which would fail if the channels shared one grain.
    int redGreen = 0, greenBlue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const juce::uint32 p = full.getPixel (x, y);
            EXPECT_EQ (sxpixel::alphaOf (p), 200);
            EXPECT_EQ (sxpixel::byteOf (p, 1), plainGrainByte (noise, 1.0f, x, y, SxPoint (0.0f, 0.0f)))
                << x << ", " << y;
            EXPECT_EQ (sxpixel::byteOf (p, 2), sxpixel::byteOf (next.getPixel (x, y), 1));
            EXPECT_EQ (sxpixel::byteOf (p, 3), sxpixel::byteOf (afterNext.getPixel (x, y), 1));
            redGreen += sxpixel::byteOf (p, 1) != sxpixel::byteOf (p, 2) ? 1 : 0;
            greenBlue += sxpixel::byteOf (p, 2) != sxpixel::byteOf (p, 3) ? 1 : 0;
        }
    EXPECT_GT (redGreen, w * h / 2);
    EXPECT_GT (greenBlue, w * h / 2);
}

TEST (Grain, PixelFormsAddAndMixBack)
{
    using sxpixel::makeWord;
    // These forms clamp the full sum first and mix afterwards, unlike expectedChannel. Blue 250
    // with grain 200 goes to 323, is clamped to 255, and half way back is 252.5, stored as 252;
    // scaling the offset first would give 255.
    const struct
    {
        const char* name;
        juce::uint32 pixel;
        int red, green, blue;
        float amount;
        juce::uint32 expected;
    } cases[] = {
        { "full, clamped high", makeWord (200, 10, 128, 250), 200, 200, 200, 1.0f, makeWord (200, 83, 201, 255) },
        { "full, clamped low", makeWord (9, 10, 128, 250), 0, 0, 0, 1.0f, makeWord (9, 0, 1, 123) },
        { "none", makeWord (200, 10, 128, 250), 200, 200, 200, 0.0f, makeWord (200, 10, 128, 250) },
        { "half, truncated", makeWord (200, 10, 128, 250), 200, 200, 200, 0.5f, makeWord (200, 46, 164, 252) },
        { "a byte a channel", makeWord (77, 100, 100, 100), 127, 0, 255, 1.0f, makeWord (77, 100, 0, 228) },
    };
    for (const auto& c : cases)
    {
        juce::uint32 pixel = c.pixel;
        addColourGrainToPixel (pixel, (juce::uint8) c.red, (juce::uint8) c.green, (juce::uint8) c.blue, c.amount);
        EXPECT_EQ (pixel, c.expected) << c.name;
        // With three equal bytes the single-byte form must agree with the colour form. It starts
        // again from c.pixel because the first call has already changed its own copy.
        if (c.red == c.green && c.green == c.blue)
        {
            juce::uint32 one = c.pixel;
            addGrainToPixel (one, (juce::uint8) c.red, c.amount);
            EXPECT_EQ (one, c.expected) << c.name << " (one grain byte)";
        }
    }
}
