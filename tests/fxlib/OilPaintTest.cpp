// The oil-paint filter: both windows against a plain pass that builds a fresh 256-level histogram
// for every pixel, the one-level loss of flat colour, empty masked windows, the level weights, and
// the two-thread form against one pass.
#include "fxlib/paint/FxOilPaint.h"
#include "imagecore/base/AppUtilities.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Alpha sits in the lowest byte, then red, green and blue. On a little-endian machine the bytes in
// memory have the same order, which is what lets the plain pass hand a pixel's address over as
// four bytes.
juce::uint32 oilWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// Few colours with equal luminances among them, so that levels share pixels and ties occur.
SxImageRgbaBytes oilPicture (int w, int h, int seed)
{
    SxImageRgbaBytes image (w, h);
    juce::Random random (seed);
    const juce::uint32 palette[] = { oilWord (255, 200, 40, 10),  oilWord (90, 10, 200, 40),
                                     oilWord (255, 0, 0, 0),      oilWord (255, 250, 250, 250),
                                     oilWord (10, 40, 120, 220),  oilWord (255, 120, 120, 120),
                                     oilWord (255, 119, 121, 120) };
    // The order in which the four random arguments are evaluated is up to the compiler, so the
    // same seed may give other pixels elsewhere. The tests allow for that by deriving their
    // expected result from the same picture.
    for (int i = 0; i < w * h; ++i)
        image.pixels[i] = random.nextInt (3) == 0 ? oilWord (random.nextInt (256), random.nextInt (256),
                                                             random.nextInt (256), random.nextInt (256))
                                                  : palette[random.nextInt (7)];
    return image;
}

// The weights add up to 1, so the result stays within the 256 histogram levels. The cast drops the
// fraction: 200, 40, 10 comes to 71.85 and lands in level 71.
int oilLevel (juce::uint32 p)
{
    return (int) (0.2126 * (double) ((p >> 8) & 0xff) + 0.7152 * (double) ((p >> 16) & 0xff) +
                  0.0722 * (double) (p >> 24));
}

// One output pixel per window, counted afresh: counts(x, y, u, v) says whether (u, v) counts.
void plainOilPaint (SxImageRgbaBytes& image, int reach, const std::function<bool (int, int, int, int)>& counts)
{
    // The windows must read unpainted pixels, while results go straight into image, hence the
    // copy.
    const SxImageRgbaBytes source (image);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            int histogram[256] = {};
            int sums[4][256] = {};
            for (int v = std::max (0, y - reach); v <= std::min (image.height - 1, y + reach); ++v)
                for (int u = std::max (0, x - reach); u <= std::min (image.width - 1, x + reach); ++u)
                    if (counts (x, y, u, v))
                    {
                        const juce::uint32 p = source.getPixel (u, v);
                        const int level = oilLevel (p);
                        ++histogram[level];
                        for (int j = 1; j < 4; ++j)
                            sums[j][level] += (int) ((p >> (8 * j)) & 0xff);
                    }
            // Row 0 of sums stays empty because alpha is not averaged; the call leaves byte 0
            // alone, so the pixel keeps the alpha it had. The exponent 8 has to match the filter's
            // own, or the comparison fails on mixed windows.
            weightedModeColour (histogram, sums, 8.0f,
                                reinterpret_cast<juce::uint8*> (image.pixels + y * image.width + x), 4);
        }
}

void expectSamePixels (const SxImageRgbaBytes& expected, const SxImageRgbaBytes& actual)
{
    ASSERT_EQ (expected.width, actual.width);
    ASSERT_EQ (expected.height, actual.height);
    int differing = 0;
    // The counter moves only on a difference, so the first three are printed and the rest merely
    // counted.
    for (int i = 0; i < expected.width * expected.height; ++i)
        if (expected.pixels[i] != actual.pixels[i] && differing++ < 3)
            ADD_FAILURE() << "pixel " << (i % expected.width) << ", " << (i / expected.width) << ": " << std::hex
                          << expected.pixels[i] << " != " << actual.pixels[i];
    EXPECT_EQ (differing, 0);
}

SxImageAlphaByte oilMask (int size, const std::function<int (int, int)>& value)
{
    SxImageAlphaByte mask (size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            mask.pixels[y * size + x] = (juce::uint8) value (x, y);
    return mask;
}
} // namespace

// The level comes off in the final division: with one level in the window the total weight is
// 1.000001, and 200 / 1.000001 = 199.9998 is cut to 199. A channel at 0 stays at 0.
TEST (OilPaint, FlatColourLosesOneLevelAndKeepsAlpha)
{
    for (float size : { 0.0f, 1.5f, 2.0f, 7.0f })
    {
        SxImageRgbaBytes image (9, 6);
        image.fill (oilWord (77, 200, 100, 50));
        oilPaint (image, size);
        for (int i = 0; i < 9 * 6; ++i)
            ASSERT_EQ (image.pixels[i], oilWord (77, 199, 99, 49)) << "size " << size;

        SxImageAlphaByte mask (5, 5);
        mask.fillRect (FloatBox (0, 0, 4, 4), 255);
        image.fill (oilWord (3, 200, 100, 0));
        oilPaintWithMask (image, mask, size);
        // Index 20 is the pixel (2, 2) in rows of 9.
        EXPECT_EQ (image.pixels[20], oilWord (3, 199, 99, 0)) << "masked, size " << size;
    }
}

TEST (OilPaint, SizeBelowTwoLowersEveryChannelOfEveryPixelByOne)
{
    SxImageRgbaBytes image = oilPicture (11, 7, 3);
    const SxImageRgbaBytes before (image);
    oilPaint (image, 1.9f);
    for (int i = 0; i < 11 * 7; ++i)
    {
        const juce::uint32 p = before.pixels[i];
        juce::uint32 expected = p & 0xffu;
        // A window of one pixel loses a level just as flat colour does. The clamp matters for
        // channels at 0, which would otherwise turn negative and spill into the other bytes of the
        // word.
        for (int j = 1; j < 4; ++j)
            expected |= (juce::uint32) std::max (0, (int) ((p >> (8 * j)) & 0xff) - 1) << (8 * j);
        ASSERT_EQ (image.pixels[i], expected) << i;
    }
}

TEST (OilPaint, CircularWindowMatchesFreshHistogramPerPixel)
{
    for (float size : { 2.0f, 3.0f, 5.0f, 7.9f, 8.0f, 13.0f })
    {
        SCOPED_TRACE (size);
        // The cast comes before the division, so 7.9 becomes 7 and gives radius 3, while 8.0 gives
        // 4. Pixels at exactly that distance count as inside.
        const int r = (int) size / 2;
        SxImageRgbaBytes expected = oilPicture (23, 17, (int) size);
        SxImageRgbaBytes actual (expected);
        plainOilPaint (expected, r,
                       [r] (int x, int y, int u, int v) { return (u - x) * (u - x) + (v - y) * (v - y) <= r * r; });
        oilPaint (actual, size);
        expectSamePixels (expected, actual);
    }
}

TEST (OilPaint, MaskedWindowStaysCentredOnThePixelAtEveryBorder)
{
    struct Case
    {
        const char* name;
        std::function<int (int, int)> mask;
    };
    // The shapes are mostly lopsided or hollow, so a window that is mirrored, or pushed inwards to
    // fit at a border, picks other pixels and shows up. The ring's 200 and 10 lie on either side
    // of the threshold of 128, and the ramp crosses it between x = 21 (126) and x = 22 (132).
    const Case cases[] = {
        { "disc", [] (int x, int y) { return (x - 20) * (x - 20) + (y - 20) * (y - 20) < 400 ? 255 : 0; } },
        { "ring with a hole",
          [] (int x, int y)
          {
              const int d = (x - 20) * (x - 20) + (y - 20) * (y - 20);
              return d < 400 && d > 60 ? 200 : 10;
          } },
        { "lower-right only", [] (int x, int y) { return x > 20 && y > 25 ? 255 : 0; } },
        { "diagonal stroke", [] (int x, int y) { return std::abs (x - y) < 6 ? 255 : 0; } },
        { "soft ramp", [] (int x, int) { return x * 6; } },
    };
    for (const Case& c : cases)
        for (float size : { 3.0f, 6.0f, 7.0f })
        {
            SCOPED_TRACE (std::string (c.name) + " size " + std::to_string (size));
            const SxImageAlphaByte mask = oilMask (41, c.mask);
            const int a = (int) size, half = a / 2;
            // The window has size + 1 cells a side and the boxes name the first and last cell, so
            // the mask's 0 to 40 maps onto 0 to a. For size 7 that is 8 cells with half = 3: the
            // offsets -3 to 3 read cells 0 to 6, and the last row and column go unused.
            SxImageAlphaByte window (a + 1, a + 1);
            FloatBox from (0, 0, 40, 40), to (0, 0, (float) a, (float) a);
            window.resampleFrom (mask, from, to, 1);

            SxImageRgbaBytes expected = oilPicture (19, 15, a + 10);
            SxImageRgbaBytes actual (expected);
            // The index depends only on the offset from (x, y). Near a border the part outside the
            // picture is dropped, and the rest of the window does not move.
            plainOilPaint (expected, half,
                           [&] (int x, int y, int u, int v)
                           { return window.pixels[(v - y + half) * (a + 1) + (u - x + half)] >= 128; });
            oilPaintWithMask (actual, mask, size);
            expectSamePixels (expected, actual);
        }
}

TEST (OilPaint, MaskWithNothingAtHalfGivesBlackWithAlphaKept)
{
    SxImageRgbaBytes image = oilPicture (8, 8, 5);
    const SxImageRgbaBytes before (image);
    SxImageAlphaByte mask (9, 9);
    // 127 is the highest mask value that still does not count, so no window holds a pixel. The
    // histogram stays empty, the colour sums are 0, and the result is black rather than the old
    // colour.
    mask.fillRect (FloatBox (0, 0, 8, 8), 127);
    oilPaintWithMask (image, mask, 5.0f);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (image.pixels[i], before.pixels[i] & 0xffu) << i;
}

TEST (OilPaint, LevelWeightsFollowTheExponent)
{
    // Level 10 holds one black pixel, level 200 two white ones; exponent 0 weighs all 256 levels 1.
    struct Case
    {
        float exponent;
        int red;
    };
    // A level weighs (its count / the largest count) to the power of the exponent, and the result
    // is the weighted mean of the levels' mean colours. At exponent 1 the weights are 0.5 and 1,
    // giving 255 / 1.500001 = 169.99, cut to 169. At exponent 0 even empty levels weigh 1, as 0 to
    // the power 0 is 1, so the one bright level gives 255 / 256 and ends at 0.
    const Case cases[] = {
        { 0.0f, (int) (255.0f * 2.0f / 2.0f * 1.0f / (256.0f + 0.000001f)) },
        { 1.0f, (int) (255.0f / (1.5f + 0.000001f)) },
        { 2.0f, (int) (255.0f / (1.25f + 0.000001f)) },
        { 2.5f, (int) (255.0f / (1.0f + std::pow (0.5f, 2.5f) + 0.000001f)) },
        { 8.0f, (int) (255.0f / (1.0f + 1.0f / 256.0f + 0.000001f)) },
    };
    for (const Case& c : cases)
    {
        int counts[256] = {};
        int sums[4][256] = {};
        counts[10] = 1;
        counts[200] = 2;
        // Two white pixels add up to 510, so the mean of level 200 is 255.
        sums[1][200] = sums[2][200] = 510;
        sums[3][10] = 40;
        // Starting values other than the expected ones tell a byte that was written from one left
        // alone.
        juce::uint8 out[4] = { 9, 1, 1, 1 };
        weightedModeColour (counts, sums, c.exponent, out, 4);
        EXPECT_EQ (out[0], 9) << "byte 0 is never written";
        EXPECT_EQ (out[1], c.red) << "exponent " << c.exponent;
        EXPECT_EQ (out[2], c.red) << "exponent " << c.exponent;
    }

    // Every level at one white pixel and exponent 0: 256 levels of weight 1; in float the start of
    // 0.000001 is lost once the total grows, so the mean comes out whole.
    int counts[256], sums[4][256] = {};
    for (int i = 0; i < 256; ++i)
    {
        counts[i] = 1;
        sums[1][i] = 255;
    }
    juce::uint8 out[4] = {};
    weightedModeColour (counts, sums, 0.0f, out, 4);
    EXPECT_EQ (out[1], 255);
}

TEST (OilPaint, TwoThreadsGiveTheOnePassResult)
{
    // The step of 2 y makes the mask uneven from row to row, so a part that starts its windows at
    // the wrong row gives other colours.
    const SxImageAlphaByte mask = oilMask (30, [] (int x, int y) { return (x + 2 * y) % 7 < 4 ? 255 : 0; });
    struct Case
    {
        int width, height;
        float size;
    };
    // The last two are shorter than twice the size: the parts then hold every row.
    const Case cases[] = { { 31, 40, 7.0f }, { 20, 33, 8.0f }, { 17, 16, 8.0f }, { 9, 9, 7.0f }, { 12, 3, 5.0f } };
    for (const Case& c : cases)
        for (int cpus : { 1, 2, 4 })
        {
            SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height) + ", " + std::to_string (cpus) +
                          " processors");
            SxImageRgbaBytes expected = oilPicture (c.width, c.height, c.height);
            SxImageRgbaBytes actual (expected);
            oilPaintWithMask (expected, mask, c.size);
            // The forced processor count holds until the end of the loop body, so it has to be in
            // place before the threaded call.
            ScopedNumberOfCpusForTesting forced (cpus);
            actual.oilPaintWithMaskThreaded (mask, c.size);
            expectSamePixels (expected, actual);
        }
}
