// Sketch lines, the oil sketch and the paper grain with its noise and cache.
#include "fxlib/FxNoise.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "geometry/painted/OilSketch.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Cells of 6 by 5 pixels alternate between a flat 200 and values of 60 to 99, which gives the
// sketch lines edges to follow. At (0, 0) the value is 200, at (6, 0) it is 60 + 18 = 78.
SxImageAlphaByte sketchGrey (int w, int h)
{
    SxImageAlphaByte grey (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.pixels[y * w + x] = (juce::uint8) ((x / 6 + y / 5) % 2 == 0 ? 200 : 60 + (x * 3 + y) % 40);
    return grey;
}

// The sizes are compared first, so memcmp runs over two blocks of equal length; rows follow one
// another with no padding.
bool sameBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height) == 0;
}

// Bands of 40 by 15 pixels swap two colour bytes, while the one between them steps up every 7
// pixels and wraps at 200. The low byte is a constant 255, with the colours in the bytes above it.
SxImageRgbaBytes sketchPicture (int w, int h)
{
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool band = (x / 40 + y / 15) % 2 == 0;
            image.pixels[y * w + x] = 0xffu | ((juce::uint32) (band ? 220 : 40) << 8) |
                                      ((juce::uint32) ((x / 7) % 200) << 16) | ((juce::uint32) (band ? 30 : 180) << 24);
        }
    return image;
}

// The noise written as its formula, one pixel at a time (no carried lattice values).
SxImageAlphaByte plainFractalNoise (int w, int h, float size, float scale, int seed)
{
    FractalNoise noise (seed);
    // These settings have to match the ones fillFractalNoise works with, or the byte comparison
    // fails.
    noise.setFeatureSize (5.0f);
    noise.setTileSize (20.0f);
    noise.setOctaves (4);
    noise.setPersistence (0.75f);
    const float f = size / 15.0f * scale;
    // Hashes a row into the key for its lattice points. Going through a signed 64-bit integer
    // gives a negative sum a defined wrap into 32 bits, which a direct conversion from float to
    // unsigned lacks.
    const auto key = [&] (int row) {
        return (juce::uint32) (juce::int64) ((float) noiseHash16 ((juce::uint32) row, (juce::uint32) seed) +
                                             noise.seed);
    };
    // Eases from 0 to 1 with zero slope at both ends, so neighbouring cells join without a crease:
    // 0.25 becomes 0.15625.
    const auto smooth = [] (float t) { return t * t * (3.0f - 2.0f * t); };
    SxImageAlphaByte out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int acc = 0;
            for (int o = 0; o < 4; ++o)
            {
                const float q = noise.frequencies[o], a = noise.amplitudes[o];
                const float fy = (float) y * q / f, fx = (float) x * q / f;
                const int iy = (int) fy, ix = (int) fx;
                const juce::uint32 r0 = key (iy), r1 = key (iy + 1);
                const float sx = smooth (fx - (float) ix), sy = smooth (fy - (float) iy);
                const int l0 = noiseHash16 ((juce::uint32) ix, r0), l1 = noiseHash16 ((juce::uint32) ix, r1);
                const int g0 = noiseHash16 ((juce::uint32) ix + 1, r0), g1 = noiseHash16 ((juce::uint32) ix + 1, r1);
                const int top = (int) ((float) l0 + (float) (g0 - l0) * sx);
                const int bottom = (int) ((float) l1 + (float) (g1 - l1) * sx);
                // The sum is cut to an integer after each octave; adding in float and truncating
                // once at the end could change the byte.
                acc = (int) ((float) acc + ((float) top + (float) (bottom - top) * sy) * a);
            }
            // Dividing by 257 takes 65535 to 255, and the clamp holds larger sums.
            out.pixels[y * w + x] = (juce::uint8) juce::jlimit (0, 255, (int) (acc / 257.0));
        }
    return out;
}
} // namespace

TEST (OilSketch, SketchLinesSkipSofteningAndMaskWhenNotAsked)
{
    const SxImageAlphaByte grey = sketchGrey (48, 36);
    SxImageAlphaByte plain (48, 36);
    sketchLineMask (grey, plain, nullptr, 4.0f, 0.5f, 0.0f);

    SxImageAlphaByte expected (grey);
    // The strength 0.5 becomes 0.5 * 0.65 + 0.35 = 0.675. Division, inversion and contrast have to
    // run in this order, since the result must match byte for byte.
    expected.divideByBlur (expected, 4.0f, 0.5f * 0.65f + 0.35f);
    expected.invert (nullptr);
    expected.brightnessContrast (expected, 0.4f, 0.985f);
    EXPECT_TRUE (sameBytes (plain, expected));

    SxImageAlphaByte softened (48, 36);
    sketchLineMask (grey, softened, nullptr, 4.0f, 0.5f, 2.0f);
    // Softening comes after the contrast step, so blurring the finished lines gives the same
    // bytes.
    blurAlpha (expected, expected, 2.0f);
    EXPECT_TRUE (sameBytes (softened, expected));

    // A full mask keeps the lines; one over the left half keeps only those.
    SxImageAlphaByte full (48, 36), half (48, 36);
    full.fillRect (FloatBox (0, 0, 47, 35), 255);
    // fillRect includes the far edge: 0 to 23 covers 24 columns, which is why the loop below
    // expects lines for x < 24.
    half.fillRect (FloatBox (0, 0, 23, 35), 255);
    SxImageAlphaByte throughFull (48, 36), throughHalf (48, 36);
    sketchLineMask (grey, throughFull, &full, 4.0f, 0.5f, 0.0f);
    sketchLineMask (grey, throughHalf, &half, 4.0f, 0.5f, 0.0f);
    EXPECT_TRUE (sameBytes (throughFull, plain));
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ (throughHalf.pixels[y * 48 + x], x < 24 ? plain.pixels[y * 48 + x] : 0) << x << ", " << y;
}

TEST (OilSketch, ColourFrontEndsGiveTheGreyLines)
{
    const SxImageRgbaBytes picture = sketchPicture (50, 30);
    SxImageAlphaByte lines (50, 30), fromGrey (50, 30);
    renderSketchLinesAlpha (picture, lines, nullptr, 3.0f, 0.7f, 1.0f);
    sketchLineMask (SxImageAlphaByte (picture), fromGrey, nullptr, 3.0f, 0.7f, 1.0f);
    EXPECT_TRUE (sameBytes (lines, fromGrey));

    SxImageRgbaBytes drawn (50, 30);
    renderSketchLinesRgba (picture, drawn, nullptr, 3.0f, 0.7f, 1.0f);
    for (int i = 0; i < 50 * 30; ++i)
    {
        const juce::uint32 v = lines.pixels[i];
        // v goes into all three colour bytes above a low byte of 255: 0x12 becomes 0x121212ff.
        ASSERT_EQ (drawn.pixels[i], 0xffu | (v << 8) | (v << 16) | (v << 24)) << i;
    }
}

TEST (OilSketch, WorkingSizeFollowsTheTarget)
{
    struct Case
    {
        int width, height;
        bool at1500;
        int expectedWidth, expectedHeight;
    };
    // The long side becomes 1500 and the short one follows in proportion, for small pictures too:
    // 1200 x 800 grows by 1.25 to 1500 x 1000. Without the flag the size stays as it is.
    const Case cases[] = {
        { 3000, 2000, true, 1500, 1000 }, { 2000, 3000, true, 1000, 1500 }, { 1200, 800, true, 1500, 1000 },
        { 1200, 800, false, 1200, 800 },  { 3000, 60, true, 1500, 30 },
    };
    for (const Case& c : cases)
    {
        const OilSketchSize size = oilSketchWorkingSize (c.width, c.height, c.at1500);
        EXPECT_NEAR (size.width, c.expectedWidth, 1) << c.width << " x " << c.height;
        EXPECT_NEAR (size.height, c.expectedHeight, 1) << c.width << " x " << c.height;
    }
}

TEST (OilSketch, PaintsAtAbout1500AcrossAndHandsOverAMaskOfThePictureSize)
{
    const SxImageRgbaBytes original = sketchPicture (3000, 60);
    // The mask is 16 x 16 against a picture of 3000 x 60: its size does not have to match.
    SxImageAlphaByte oilMask (16, 16);
    oilMask.fillRect (FloatBox (3, 3, 12, 12), 255);

    SxImageRgbaBytes image (original);
    SxImageAlphaByte* sketch = nullptr;
    renderOilSketch (image, sketch, oilMask, 0.5f, 0.6f, 0.4f, 3.0f, true);
    // The sketch comes back through the pointer reference and belongs to the caller, which has to
    // delete it.
    std::unique_ptr<SxImageAlphaByte> owned (sketch);
    ASSERT_NE (owned, nullptr);
    EXPECT_EQ (owned->width, 3000);
    EXPECT_EQ (owned->height, 60);
    EXPECT_FALSE (image.hasSamePixels (original));
    int lit = 0;
    for (int i = 0; i < 3000 * 60; ++i)
        lit += owned->pixels[i] > 0;
    EXPECT_GT (lit, 100) << "the band edges give lines";

    // The same inputs give the same painting and the same lines.
    SxImageRgbaBytes again (original);
    SxImageAlphaByte* second = nullptr;
    renderOilSketch (again, second, oilMask, 0.5f, 0.6f, 0.4f, 3.0f, true);
    std::unique_ptr<SxImageAlphaByte> ownedSecond (second);
    EXPECT_TRUE (again.hasSamePixels (image));
    EXPECT_TRUE (sameBytes (*ownedSecond, *owned));

    SxImageRgbaBytes empty;
    // Starts non-null to show that an empty picture resets the pointer to null. The old value must
    // be overwritten and not deleted, as it points at a local object.
    SxImageAlphaByte* none = &oilMask;
    renderOilSketch (empty, none, oilMask, 0.5f, 0.6f, 0.4f, 3.0f, true);
    EXPECT_EQ (none, nullptr);
}

TEST (OilSketch, FractalNoiseIsItsFormulaStepped)
{
    for (int seed : { 0, 9, 1234 })
    {
        SxImageAlphaByte a (70, 40), b (70, 40);
        a.fillFractalNoise (60.0f, 1.0f, seed);
        b.fillFractalNoise (60.0f, 1.0f, seed);
        EXPECT_TRUE (sameBytes (a, b));
        EXPECT_TRUE (sameBytes (a, plainFractalNoise (70, 40, 60.0f, 1.0f, seed))) << seed;
    }
    SxImageAlphaByte a (70, 40), b (70, 40);
    a.fillFractalNoise (6.0f, 1.0f, 1);
    b.fillFractalNoise (6.0f, 1.0f, 2);
    EXPECT_FALSE (sameBytes (a, b));
}

TEST (OilSketch, SubtractClampedStopsAtZeroAndRefusesOtherSizes)
{
    // 1 x 3 holds as many pixels as 3 x 1, so the refusal rests on the dimensions and not on the
    // count.
    SxImageAlphaByte a (3, 1), b (3, 1), other (1, 3);
    const int from[] = { 10, 200, 0 }, take[] = { 20, 55, 0 }, result[] = { 0, 145, 0 };
    for (int i = 0; i < 3; ++i)
    {
        a.pixels[i] = (juce::uint8) from[i];
        b.pixels[i] = (juce::uint8) take[i];
    }
    EXPECT_FALSE (a.subtractClamped (other));
    EXPECT_EQ (a.pixels[1], 200);
    EXPECT_TRUE (a.subtractClamped (b));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (a.pixels[i], result[i]);
}

TEST (OilSketch, PaperGrainRepeatsForEqualArgumentsOnly)
{
    SxImageAlphaByte first (90, 60), again (90, 60), otherSeed (90, 60), otherScale (90, 60), back (90, 60);
    makePaperGrainMask (first, 4, 1.0f);
    makePaperGrainMask (again, 4, 1.0f);
    makePaperGrainMask (otherSeed, 5, 1.0f);
    makePaperGrainMask (otherScale, 5, 2.0f);
    // Comes back to the first arguments after two other sets, so the grain must be the same
    // whether it was kept or made anew.
    makePaperGrainMask (back, 4, 1.0f);
    EXPECT_TRUE (sameBytes (first, again));
    EXPECT_FALSE (sameBytes (first, otherSeed)) << "the cache never hands out another seed's grain";
    EXPECT_FALSE (sameBytes (otherSeed, otherScale));
    EXPECT_TRUE (sameBytes (first, back));

    SxImageAlphaByte smaller (30, 20);
    makePaperGrainMask (smaller, 4, 1.0f);
    int distinct = 0;
    for (int i = 1; i < 30 * 20; ++i)
        distinct += smaller.pixels[i] != smaller.pixels[0];
    EXPECT_GT (distinct, 0);
}

TEST (OilSketch, PaperGrainFromTwoThreadsMatchesOneThread)
{
    const int seeds[] = { 1, 2, 3 };
    std::vector<std::unique_ptr<SxImageAlphaByte>> expected;
    for (int seed : seeds)
    {
        expected.push_back (std::make_unique<SxImageAlphaByte> (64 + seed, 40));
        makePaperGrainMask (*expected.back(), seed, 1.0f);
    }
    std::vector<int> mismatches (2, 0);
    auto work = [&] (int thread)
    {
        for (int round = 0; round < 12; ++round)
        {
            // In the same round the two threads ask for different seeds, thread 0 starting at seed
            // 1 and thread 1 at seed 2, so grain handed to the wrong caller would show as a
            // mismatch. The widths 65, 66 and 67 differ too.
            const int k = (round + thread) % 3;
            SxImageAlphaByte grain (64 + seeds[k], 40);
            makePaperGrainMask (grain, seeds[k], 1.0f);
            // Each thread writes its own slot, and the slots are read after the join, so the
            // counters need no lock.
            mismatches[(size_t) thread] += sameBytes (grain, *expected[(size_t) k]) ? 0 : 1;
        }
    };
    std::thread other (work, 1);
    work (0);
    other.join();
    EXPECT_EQ (mismatches[0], 0);
    EXPECT_EQ (mismatches[1], 0);
}
