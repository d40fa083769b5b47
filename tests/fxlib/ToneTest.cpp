// The tone operations: the brightness-contrast curve at the values where its halves meet, the
// image, byte, value and cached forms against one another, unsharp masking and the small steps.
#include "BlurReference.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxTone.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Pins down the tone operations in two ways: against bytes worked out by hand, and by running the
// image, byte, pixel and value forms against one another. The curve helpers push all 256 byte
// values through an image form in one call and return the result as an array, so whole curves can
// be compared at once. Noise pictures come from a seeded generator and are the same on every run,
// alpha included. Several tests also run an operation with the same picture as source and
// destination and expect the bytes of the separate run, so an operation must not read pixels it
// has already overwritten.
std::unique_ptr<SxImageRgbaBytes> toneFixture (int width, int height, unsigned seed)
{
    auto image = std::make_unique<SxImageRgbaBytes> (width, height);
    std::mt19937 random (seed);
    for (int i = 0; i < width * height; ++i)
        image->pixels[i] = (juce::uint32) random();
    return image;
}

// Index 0 is the alpha and 1 to 3 are red, green and blue, the argument order of makeWord.
int channelOf (juce::uint32 w, int i)
{
    return sxpixel::byteOf (w, i);
}

// Every byte value through a one-pixel-per-value grey image form.
std::array<int, 256> alphaCurve (float a, float c)
{
    // One row of 256 pixels, each holding its own index, so the output position is the input
    // value.
    SxImageAlphaByte source (256, 1), out (256, 1);
    for (int i = 0; i < 256; ++i)
        source.pixels[i] = (juce::uint8) i;
    out.brightnessContrast (source, a, c);
    std::array<int, 256> curve {};
    for (int i = 0; i < 256; ++i)
        curve[(size_t) i] = out.pixels[i];
    return curve;
}

// Every byte value through the colour image form (value in red, green and blue).
std::array<int, 256> colourCurve (float a, float c, bool additive)
{
    SxImageRgbaBytes source (256, 1), out (256, 1);
    for (int i = 0; i < 256; ++i)
        source.pixels[i] = sxpixel::makeWord (200, i, i, i);
    // The additive form is a free function and the proportional one a member, but both take the
    // same arguments. A null area means the whole picture.
    if (additive)
        brightnessContrastAdditive (out, source, a, c, nullptr);
    else
        out.brightnessContrast (source, a, c, nullptr);
    std::array<int, 256> curve {};
    for (int i = 0; i < 256; ++i)
    {
        // These checks run on each curve built, so every test using this helper also verifies that
        // alpha stays 200 and that red and blue agree. Green is the value returned.
        EXPECT_EQ (channelOf (out.pixels[i], 0), 200);
        EXPECT_EQ (channelOf (out.pixels[i], 1), channelOf (out.pixels[i], 3));
        curve[(size_t) i] = channelOf (out.pixels[i], 2);
    }
    return curve;
}
} // namespace

TEST (Tone, AlphaCurveMeetsItsHalvesWhereTheTableSays)
{
    struct Case
    {
        float contrast;
        int in, out;
    };
    // The bytes fit a power curve on each half, mirrored about 127.5 and truncated. Contrast 0.5
    // squares: 64 gives (64 / 127.5)^2 x 127.5 = 32.1, so 32, and 192 gives 255 - (63 / 127.5)^2 x
    // 127.5 = 223.9, so 223. Contrast -0.5 takes the square root: 64 gives 90.3, so 90. The
    // neighbours 127 and 128 show that the halves join without a jump.
    const Case cases[] = { { 0.5f, 64, 32 },    { 0.5f, 127, 126 },  { 0.5f, 128, 128 }, { 0.5f, 192, 223 },
                           { 0.5f, 0, 0 },      { 0.5f, 255, 255 },  { -0.5f, 64, 90 },  { -0.5f, 128, 127 },
                           { -0.5f, 192, 165 }, { -0.5f, 127, 127 }, { 0.0f, 77, 77 } };
    for (const auto& c : cases)
        EXPECT_EQ (alphaCurve (0.0f, c.contrast)[(size_t) c.in], c.out) << c.contrast << " at " << c.in;
}

TEST (Tone, ImageFormsWithoutBrightnessOrContrastReturnTheSource)
{
    // The noise fills all four bytes, so the comparison covers alpha as well as colour.
    const auto source = toneFixture (37, 23, 5);
    SxImageRgbaBytes proportional (37, 23), additive (37, 23);
    proportional.brightnessContrast (*source, 0.0f, 0.0f, nullptr);
    brightnessContrastAdditive (additive, *source, 0.0f, 0.0f, nullptr);
    EXPECT_TRUE (proportional.hasSamePixels (*source));
    EXPECT_TRUE (additive.hasSamePixels (*source));

    const auto identity = alphaCurve (0.0f, 0.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (identity[(size_t) i], i);
}

TEST (Tone, ContrastOfOneOrMoreActsAsPointNineNine)
{
    // Contrast is limited just short of 1, so 1 and 5 must give the very same curve as 0.99 in the
    // grey, proportional and additive forms.
    for (const float c : { 1.0f, 5.0f })
    {
        EXPECT_EQ (alphaCurve (0.0f, c), alphaCurve (0.0f, 0.99f)) << c;
        EXPECT_EQ (colourCurve (0.1f, c, false), colourCurve (0.1f, 0.99f, false)) << c;
        EXPECT_EQ (colourCurve (0.1f, c, true), colourCurve (0.1f, 0.99f, true)) << c;
    }
    // The limit is symmetric: far below -1 the grey form behaves as at -0.99.
    EXPECT_EQ (alphaCurve (0.0f, -5.0f), alphaCurve (0.0f, -0.99f));
}

TEST (Tone, AdditiveBrightnessMovesByTwentyLevels)
{
    // The shift is the same at every level, 20 for an amount of 0.2, and is cut off at the ends:
    // 100 goes up to 120, but 250 stops at 255 and 10 goes down to 0.
    const auto down = colourCurve (-0.2f, 0.0f, true), up = colourCurve (0.2f, 0.0f, true);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (down[(size_t) i], std::max (0, i - 20)) << i;
        EXPECT_EQ (up[(size_t) i], std::min (255, i + 20)) << i;
    }
}

TEST (Tone, ProportionalBrightnessReachesBlackAndWhite)
{
    // Here brightness covers a share of the distance left to white or black, so an amount of 1 or
    // -1 takes every input all the way, unlike the fixed shift of the additive form.
    const auto black = colourCurve (-1.0f, 0.0f, false), white = colourCurve (1.0f, 0.0f, false);
    const auto greyWhite = alphaCurve (1.0f, 0.0f);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (black[(size_t) i], 0) << i;
        EXPECT_EQ (white[(size_t) i], 255) << i;
        EXPECT_EQ (greyWhite[(size_t) i], 255) << i;
    }
    // Half way: a = 0.5 moves 0 to 127 (half of the distance, truncated) and 100 to 177.
    const auto half = colourCurve (0.5f, 0.0f, false);
    EXPECT_EQ (half[0], 127);
    EXPECT_EQ (half[100], 177);
}

TEST (Tone, SingleValueCurve)
{
    struct Case
    {
        float v, a, c, expected;
    };
    // The value form works on 0..1 with the halves meeting at 0.5. Contrast 0.5 turns 0.25 into (2
    // x 0.25)^2 / 2 = 0.125, and 0.75 is its mirror, 1 - 0.125 = 0.875. Brightness 0.5 moves 0.5
    // half of the way to 1, which is 0.75, and -0.5 half of the way to 0.
    const Case cases[] = {
        { 0.25f, 0.0f, 0.5f, 0.125f },
        { 0.75f, 0.0f, 0.5f, 0.875f },
        { 0.4f, 0.0f, 1.0f, std::pow (0.8f, 127.0f) * 0.5f }, // contrast exactly 1: exponent 127
        { 0.25f, 0.0f, -0.5f, std::pow (0.5f, 0.5f) * 0.5f },
        { 0.5f, -0.5f, 0.0f, 0.25f },
        { 0.5f, 0.5f, 0.0f, 0.75f },
        { 0.3f, 0.0f, 0.0f, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (brightnessContrastValue (c.v, c.a, c.c), c.expected, 1.0e-6f) << c.v << " " << c.a << " " << c.c;
}

TEST (Tone, CachedFormsFollowTheImageCurveAndRebuildOnChange)
{
    // Inside -1..1 the cached forms and the grey image form are one curve.
    for (const auto& ac : { std::pair { 0.3f, 0.4f }, std::pair { -0.6f, -0.2f }, std::pair { 0.3f, 0.4f } })
    {
        const auto curve = alphaCurve (ac.first, ac.second);
        for (int v = 0; v < 256; ++v)
        {
            juce::uint8 byte = (juce::uint8) v;
            brightnessContrastByte (byte, ac.first, ac.second);
            // Red and green run in opposite directions, so a channel looked up with another's
            // value fails. Byte 0 is the alpha and must come back as 17.
            juce::uint8 pixel[4] = { 17, (juce::uint8) v, (juce::uint8) (255 - v), (juce::uint8) v };
            brightnessContrastPixel (pixel, ac.first, ac.second);
            ASSERT_EQ (byte, curve[(size_t) v]) << v;
            ASSERT_EQ (pixel[0], 17);
            ASSERT_EQ (pixel[1], curve[(size_t) v]);
            ASSERT_EQ (pixel[2], curve[(size_t) (255 - v)]);
        }
    }
}

TEST (Tone, CachedFormsOnFourThreadsGiveTheBytesOfOne)
{
    // Each thread alternates between two settings of its own, so a shared table would be rebuilt
    // under another thread's feet.
    const float settings[4][2][2] = { { { 0.3f, 0.4f }, { -0.2f, 0.7f } },
                                      { { -0.5f, -0.5f }, { 0.9f, 0.1f } },
                                      { { 0.0f, 0.8f }, { 0.1f, -0.9f } },
                                      { { 0.6f, 0.0f }, { -0.8f, 0.3f } } };
    // Fills out with 200 x 256 x 4 bytes, which depend only on the settings of t, so the same call
    // can serve as the reference and as the threaded run.
    const auto run = [&] (int t, std::vector<juce::uint8>& out)
    {
        out.clear();
        for (int round = 0; round < 200; ++round)
            for (int v = 0; v < 256; ++v)
            {
                // The setting flips with every v inside a round, and adding the round makes each v
                // meet both settings in turn.
                const auto& s = settings[t][(round + v) % 2];
                juce::uint8 byte = (juce::uint8) v;
                brightnessContrastByte (byte, s[0], s[1]);
                juce::uint8 pixel[4] = { 0, (juce::uint8) v, (juce::uint8) (v / 2), (juce::uint8) (255 - v) };
                // Brightness and contrast are swapped here, so the pixel form asks for another
                // curve than the byte form just before it, except where the two numbers are equal.
                brightnessContrastPixel (pixel, s[1], s[0]);
                out.insert (out.end(), { byte, pixel[1], pixel[2], pixel[3] });
            }
    };
    std::vector<juce::uint8> alone[4], together[4];
    // The reference is finished on this thread before any other starts, so nothing can disturb it.
    for (int t = 0; t < 4; ++t)
        run (t, alone[t]);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (run, t, std::ref (together[t]));
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (together[t], alone[t]) << "thread " << t;
}

TEST (Tone, ImageFormsKeepInsideASmallerDestinationAndTheArea)
{
    const auto source = toneFixture (40, 30, 9);
    // The destination wraps the start of a larger buffer whose tail must stay untouched.
    std::vector<juce::uint32> buffer (20 * 10 + 64, 0xdeadbeefu);
    SxImageRgbaBytes small (20, 10, buffer.data());
    small.brightnessContrast (*source, 0.2f, 0.3f, nullptr);
    brightnessContrastAdditive (small, *source, 0.2f, 0.3f, nullptr);
    sharpenRgba (small, *source, 1.0f, 2.0f);
    solarize (small, *source);
    for (size_t i = 200; i < buffer.size(); ++i)
        ASSERT_EQ (buffer[i], 0xdeadbeefu) << i;

    // An area: only its pixels change, and a box reaching past the source is clipped.
    SxImageRgbaBytes out (40, 30);
    // The box gives left, top, right and bottom edges. Clipped to the 40 x 30 picture it leaves
    // columns 30 to 39 and rows 25 to 29.
    const FloatBox area { 30.0f, 25.0f, 100.0f, 100.0f };
    out.brightnessContrast (*source, 0.5f, 0.0f, &area);
    // A new picture starts at 0, and a brightness of 0.5 lifts even a black channel to 127, so a
    // pixel differs from 0 exactly when it was written.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ (out.getPixel (x, y) != 0, x >= 30 && y >= 25) << x << "," << y;
}

TEST (Tone, SharpenWithAmountZeroCopiesAndRaisesEdgesOtherwise)
{
    const auto source = toneFixture (33, 21, 3);
    SxImageRgbaBytes copy (33, 21);
    sharpenRgba (copy, *source, 0.0f, 2.5f);
    EXPECT_TRUE (copy.hasSamePixels (*source));

    // A step from 60 to 180: sharpening overshoots on both sides and keeps flat parts and alpha.
    SxImageRgbaBytes step (20, 9);
    // Alpha is 90 + x, different in every column, so a pixel that picked up a neighbour's alpha
    // would be noticed.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x)
            step.setPixel (sxpixel::makeWord (90 + x, x < 10 ? 60 : 180, x < 10 ? 60 : 180, x < 10 ? 60 : 180), x, y);
    SxImageRgbaBytes sharp (20, 9);
    sharpenRgba (sharp, step, 1.0f, 2.0f);
    // Columns 9 and 10 are the last dark and the first bright one, where the overshoot shows.
    // Columns 2 and 17 lie well beyond the radius of 2 from the step, so the blur equals the
    // source there and nothing may change.
    EXPECT_LT (channelOf (sharp.getPixel (9, 4), 1), 60);
    EXPECT_GT (channelOf (sharp.getPixel (10, 4), 1), 180);
    EXPECT_EQ (channelOf (sharp.getPixel (2, 4), 1), 60);
    EXPECT_EQ (channelOf (sharp.getPixel (17, 4), 1), 180);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ (channelOf (sharp.getPixel (x, 4), 0), 90 + x);

    // In place gives the separate result.
    SxImageRgbaBytes inPlace (step);
    sharpenRgba (inPlace, inPlace, 1.0f, 2.0f);
    EXPECT_TRUE (inPlace.hasSamePixels (sharp));

    // Below radius 1 the blur is a mix with the half-width 1 blur, so 0.5 sharpens less than 1 but
    // does sharpen, and 0 leaves the picture.
    SxImageRgbaBytes half (20, 9), none (20, 9), one (20, 9);
    sharpenRgba (half, step, 1.0f, 0.5f);
    sharpenRgba (none, step, 1.0f, 0.0f);
    sharpenRgba (one, step, 1.0f, 1.0f);
    EXPECT_TRUE (none.hasSamePixels (step));
    // Column 9 is on the dark side, where stronger sharpening means a lower value, so the expected
    // order is oneDip, then halfDip, then the original 60.
    const int halfDip = channelOf (half.getPixel (9, 4), 1), oneDip = channelOf (one.getPixel (9, 4), 1);
    EXPECT_LT (halfDip, 60);
    EXPECT_GT (halfDip, oneDip);
}

// The mask unsharp mask against its rule written out with the plain blurs: b is the box blur at
// radius mixed toward the one at max(ceil(radius), 1) by 1 - (ceil - radius), and every byte is
// clamp(trunc((s - b) * amount + s)). Fractional radii on both sides of the rounding point, a radius
// below 1 and an amount of 0 (which copies).
TEST (Tone, MaskSharpenFollowsItsPerPixelRule)
{
    struct Case
    {
        float amount, radius;
    };
    const Case cases[] = { { 1.0f, 2.0f }, { 1.5f, 2.4f }, { 0.8f, 2.6f }, { 2.0f, 0.3f }, { 0.0f, 3.0f } };
    const SxImageAlphaByte source = blurref::randomMask (37, 23, 5);
    for (const auto& c : cases)
    {
        // Radius 2.4 gives r = 3 and a mix of 1 - (3 - 2.4) = 0.4 toward the wider blur. Radius
        // 0.3 gives r = 1 and a mix of 0.3. At the whole radius 2 both blurs are the same, so the
        // mix changes nothing.
        const int r = std::max ((int) std::ceil (c.radius), 1);
        SxImageAlphaByte blurred (37, 23), wider (37, 23);
        blurref::boxAlpha (source, wider, (float) r, nullptr);
        blurref::boxAlpha (source, blurred, c.radius, nullptr);
        blurref::mix (blurred, wider, 1.0f - ((float) r - c.radius));

        SxImageAlphaByte out (37, 23);
        out.sharpen (source, c.amount, c.radius);
        // Mismatches are counted so that a broken rule gives one message per case instead of up to
        // 851.
        int wrong = 0;
        for (int i = 0; i < 37 * 23; ++i)
        {
            const float s = (float) source.pixels[i], b = (float) blurred.pixels[i];
            // Clamping before the cast gives the same byte as truncating first: -0.6 ends at 0 and
            // 255.7 at 255 either way.
            const int expected = (int) juce::jlimit (0.0f, 255.0f, (s - b) * c.amount + s);
            wrong += out.pixels[i] != expected;
        }
        EXPECT_EQ (wrong, 0) << "amount " << c.amount << " radius " << c.radius;

        SxImageAlphaByte inPlace (source);
        inPlace.sharpen (inPlace, c.amount, c.radius);
        EXPECT_TRUE (blurref::same (inPlace, out)) << "in place, radius " << c.radius;
    }
}

TEST (Tone, HueShiftWrapsThroughTheLowEightBits)
{
    // Two colours, the second with a hue byte near the top of the wheel, so that + 10 wraps.
    const juce::uint32 colours[] = { sxpixel::makeWord (255, 200, 40, 40), sxpixel::makeWord (140, 200, 40, 60) };
    SxImageRgbaBytes image (2, 1);
    for (int i = 0; i < 2; ++i)
        image.pixels[i] = colours[i];
    image.shiftHue (0.1f);
    for (int i = 0; i < 2; ++i)
    {
        // The expected word is rebuilt through the byte conversions: alpha in element 0, hue in
        // element 1, both conversions working in place.
        juce::uint8 hsl[4];
        for (int k = 0; k < 4; ++k)
            hsl[k] = (juce::uint8) channelOf (colours[i], k);
        colourToHsl (hsl);
        // Guards the test's own input: only a hue byte above 245 passes 255 when 10 is added, as
        // 246 + 10 = 256 wraps to 0. Without this the wrap might go untested.
        if (i == 1)
        {
            EXPECT_GT (hsl[1], 245);
        }
        hsl[1] = (juce::uint8) ((hsl[1] + 10) & 0xff);
        colourFromHsl (hsl);
        EXPECT_EQ (image.pixels[i], sxpixel::makeWord (hsl[0], hsl[1], hsl[2], hsl[3])) << i;
    }
}

TEST (Tone, SolarizeGammaAndPercentile)
{
    SxImageRgbaBytes source (256, 1), out (256, 1);
    // Alpha also holds i, which shows that solarize and the gamma leave it alone, and the pixel
    // index doubles as the input value.
    for (int i = 0; i < 256; ++i)
        source.pixels[i] = sxpixel::makeWord (i, i, i, i);
    solarize (out, source);
    for (int i = 0; i < 256; ++i)
    {
        // The fold leaves no jump: 127 stays 127 and 128 becomes 127, while 255 falls to 0.
        EXPECT_EQ (channelOf (out.pixels[i], 2), i > 127 ? 255 - i : i) << i;
        EXPECT_EQ (channelOf (out.pixels[i], 0), i);
    }

    SxImageRgbaBytes gamma (source);
    gamma.applyGamma (2.0f);
    SxImageAlphaByte greyGamma (256, 1);
    for (int i = 0; i < 256; ++i)
        greyGamma.pixels[i] = (juce::uint8) i;
    greyGamma.applyGamma (2.0f);
    struct GammaCase
    {
        int in, out;
    };
    // Gamma 2 squares the value on a 0..1 scale and truncates: 128 gives 255 x (128 / 255)^2 =
    // 64.3, so 64, and 200 gives 156.9, so 156.
    for (const auto& c : { GammaCase { 0, 0 }, { 128, 64 }, { 255, 255 }, { 200, 156 } })
    {
        EXPECT_EQ (channelOf (gamma.pixels[c.in], 3), c.out) << c.in;
        EXPECT_EQ (channelOf (gamma.pixels[c.in], 0), c.in);
        EXPECT_EQ (greyGamma.pixels[c.in], c.out) << c.in;
    }

    int counts[256] = {};
    // An empty histogram never reaches the target, and the answer is 0.
    EXPECT_EQ (histogramPercentile (counts, 1), 0);
    counts[3] = 5;
    counts[10] = 5;
    counts[200] = 1;
    struct PercentileCase
    {
        int target, index;
    };
    // The result is the first index at which the running count reaches the target. The counts add
    // up to 5 at index 3, 10 at 10 and 11 at 200, so target 5 still gives 3 and target 6 gives 10.
    // Target 12 exceeds the total and falls back to 0, which cannot be told apart from a real hit
    // at index 0.
    for (const auto& c : { PercentileCase { 1, 3 }, { 5, 3 }, { 6, 10 }, { 10, 10 }, { 11, 200 }, { 12, 0 } })
        EXPECT_EQ (histogramPercentile (counts, c.target), c.index) << c.target;
}

TEST (Tone, SoftLightUnderItsInvertedBlurLiftsShadowsAndLowersHighlights)
{
    SxImageRgbaBytes source (64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            source.setPixel (x < 32 ? sxpixel::makeWord (255, 40, 40, 40) : sxpixel::makeWord (255, 220, 220, 220), x,
                             y);
    SxImageRgbaBytes out (64, 32);
    out.softLightInvertedBlur (source);
    // The samples sit near the outer edges, far from the step at column 32, so each reflects its
    // own flat half.
    EXPECT_GT (channelOf (out.getPixel (2, 16), 1), 40);
    EXPECT_LT (channelOf (out.getPixel (61, 16), 1), 220);

    SxImageRgbaBytes inPlace (source);
    inPlace.softLightInvertedBlur (inPlace);
    EXPECT_TRUE (inPlace.hasSamePixels (out));
}
