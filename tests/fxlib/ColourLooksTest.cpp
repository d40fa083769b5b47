// Seeded colour curves, the per-pixel brightness-contrast curve, the colour look and hue shifts.
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxColourLooks.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
// Takes alpha last but hands it to makeWord first: alpha sits in the lowest byte of the word, then
// red, green and blue. The byte indices 1, 2 and 3 and the 0xff mask in the tests below rest on
// that order.
juce::uint32 looksRgba (int r, int g, int b, int a)
{
    return sxpixel::makeWord (a, r, g, b);
}

// Alpha falls from 255 to 224 across the columns, so a function that drops alpha or forces it to
// 255 shows up in the whole-pixel comparisons.
SxImageRgbaBytes looksTestPicture()
{
    SxImageRgbaBytes image (32, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel (looksRgba (x * 8, y * 32, (x * y) & 255, 255 - x), x, y);
    return image;
}
} // namespace

TEST (ColourLooks, CurvesAtStrengthZeroAreTheIdentity)
{
    std::vector<juce::uint8> r, g, b;
    randomColourCurves (1234, 0.0f, 0.0f, 0.0f, r, g, b);
    ASSERT_EQ (r.size(), 256u);
    for (int j = 0; j < 256; ++j)
    {
        EXPECT_EQ (r[(size_t) j], j);
        EXPECT_EQ (g[(size_t) j], j);
        EXPECT_EQ (b[(size_t) j], j);
    }
}

// The weight at 255 is about 1.9e-15 instead of 0. An offset near -7.5 times that is about
// 1.4e-14, half the spacing of doubles just below 255, which is where the expected last entry
// changes from 254 to 255.
TEST (ColourLooks, CurveEndsAndTheSinglePrecisionPi)
{
    int below = 0, above = 0;
    for (int seed = 0; seed < 60; ++seed)
    {
        std::vector<juce::uint8> lists[3];
        randomColourCurves (seed, 1.0f, 1.0f, 1.0f, lists[0], lists[1], lists[2]);
        for (int k = 0; k < 3; ++k)
        {
            const float offset = randomCurveOffset (k, seed, 1.0f);
            ASSERT_LE (std::abs (offset), 44.8f);
            EXPECT_EQ (lists[k][0], 0);
            // Offsets from -7.6 to -7.4 are left unchecked, because there the last entry hangs on
            // how a near tie rounds.
            if (offset < -7.6f)
            {
                EXPECT_EQ (lists[k][255], 254) << "seed " << seed << " offset " << offset;
                ++below;
            }
            else if (offset > -7.4f)
            {
                EXPECT_EQ (lists[k][255], 255) << "seed " << seed << " offset " << offset;
                ++above;
            }
        }
    }
    // Without these counts the test could pass with one of the two branches never entered.
    EXPECT_GT (below, 0);
    EXPECT_GT (above, 0);
    EXPECT_NEAR (randomCurveWeight (255), 1.9e-15, 0.2e-15);
    EXPECT_GT (randomCurveWeight (127), 0.999);
}

TEST (ColourLooks, CurvesDependOnTheSeedAloneAndAllFormsAgree)
{
    std::vector<juce::uint8> a[3], b[3];
    seedGlobalRandom (5);
    randomColourCurves (77, 0.5f, 0.8f, 1.0f, a[0], a[1], a[2]);
    // Moves the global generator on between two equal calls, so curves that drew from it would
    // come out different.
    for (int i = 0; i < 100; ++i)
        nextGlobalRandomFloat();
    randomColourCurves (77, 0.5f, 0.8f, 1.0f, b[0], b[1], b[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (a[k], b[k]);

    const auto source = looksTestPicture();
    SxImageRgbaBytes destination (source.width, source.height);
    applyRandomColourCurves (destination, source, 77, 0.5f, 0.8f, 1.0f);
    for (int i = 0; i < source.width * source.height; ++i)
    {
        const juce::uint32 p = source.pixels[i];
        // Each colour goes through its own list and alpha passes unchanged. This one expected word
        // then judges both the picture form and the single-pixel form.
        const juce::uint32 expected =
            looksRgba (a[0][(size_t) sxpixel::byteOf (p, 1)], a[1][(size_t) sxpixel::byteOf (p, 2)],
                       a[2][(size_t) sxpixel::byteOf (p, 3)], sxpixel::alphaOf (p));
        ASSERT_EQ (destination.pixels[i], expected) << i;
        // The single-pixel form takes the bytes with alpha first, so they are unpacked from the
        // low end of the word and packed again in the same order.
        juce::uint8 bytes[4];
        for (int k = 0; k < 4; ++k)
            bytes[k] = (juce::uint8) (p >> (8 * k));
        applyRandomColourCurvesToPixel (bytes, 77, 0.5f, 0.8f, 1.0f);
        ASSERT_EQ (sxpixel::makeWord (bytes[0], bytes[1], bytes[2], bytes[3]), expected) << i;
    }
}

TEST (ColourLooks, BrightnessContrastCurve)
{
    const auto source = looksTestPicture();
    auto clamped = source, huge = source;
    // A contrast of 5 must give the same picture as 0.99, so larger values are held at that limit.
    // The check against the source rules out that both calls simply did nothing.
    brightnessContrastCurve (clamped, 0, 0, 0, 0.5f, 0.0f, 0.99f);
    brightnessContrastCurve (huge, 0, 0, 0, 0.5f, 0.0f, 5.0f);
    EXPECT_TRUE (clamped.hasSamePixels (huge));
    EXPECT_FALSE (clamped.hasSamePixels (source));

    auto dark = source;
    brightnessContrastCurve (dark, 0, 0, 0, 1.0f, -1.0f, 0.3f);
    // Masking with 0xff leaves only alpha: brightness -1 must blacken each pixel, whatever the
    // contrast, without touching its transparency.
    for (int i = 0; i < source.width * source.height; ++i)
        ASSERT_EQ (dark.pixels[i], source.pixels[i] & 0xffu) << i;

    for (float fade : { 0.0f, 0.25f, 1.0f })
    {
        auto unchanged = source;
        // With brightness and contrast both 0, neither the fade nor the three numbers before it
        // may alter a pixel.
        brightnessContrastCurve (unchanged, 1, 2, 3, fade, 0.0f, 0.0f);
        EXPECT_TRUE (unchanged.hasSamePixels (source)) << fade;
    }
    // Brightness 0.5 lifts mid grey to 191; contrast 0.5 (p = 2) takes 64 to 32.
    SxImageRgbaBytes grey (2, 1);
    grey.pixels[0] = looksRgba (128, 128, 128, 9);
    grey.pixels[1] = looksRgba (64, 64, 64, 9);
    auto lifted = grey;
    // Half the way from 128 to 255 is 191.5, expected as 191. The call works in place, hence the
    // copy that keeps grey intact for the contrast call.
    brightnessContrastCurve (lifted, 0, 0, 0, 0.0f, 0.5f, 0.0f);
    EXPECT_EQ (lifted.pixels[0], looksRgba (191, 191, 191, 9));
    brightnessContrastCurve (grey, 0, 0, 0, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ (grey.pixels[1], looksRgba (32, 32, 32, 9));
}

TEST (ColourLooks, ColourLookCopiesWithNothingToDoAndTintsMakeOpaquePixels)
{
    const auto source = looksTestPicture();
    SxImageRgbaBytes copy (source.width, source.height);
    colourLook (copy, source, 0.0f, 0.0f, looksRgba (255, 0, 0, 200), 0.001f, 0.0f);
    EXPECT_TRUE (copy.hasSamePixels (source));

    SxImageRgbaBytes tinted (source.width, source.height);
    // The source alpha is 224 to 255 and the tint's is 200, yet the result must be 255 throughout.
    // The 0.001 used above counts as no tint and gives a plain copy.
    colourLook (tinted, source, 0.0f, 0.0f, looksRgba (255, 0, 0, 200), 0.5f, 0.0f);
    for (int i = 0; i < source.width * source.height; ++i)
        ASSERT_EQ (sxpixel::alphaOf (tinted.pixels[i]), 255) << i;

    // In place: mid grey 128 lifted by brightness 0.5 to 191, alpha kept.
    SxImageRgbaBytes grey (1, 1);
    grey.pixels[0] = looksRgba (128, 128, 128, 40);
    colourLook (grey, grey, 0.5f, 0.0f, 0, 0.0f, 0.0f);
    EXPECT_EQ (grey.pixels[0], looksRgba (191, 191, 191, 40));
}

TEST (ColourLooks, HueShiftOfHalfWraps230To24)
{
    juce::uint8 hsl[4] = { 200, 230, 128, 255 };
    colourFromHsl (hsl);
    const juce::uint32 pixel = sxpixel::makeWord (hsl[0], hsl[1], hsl[2], hsl[3]);
    // Converting to colour bytes and back can lose a step of hue. Proving that 230 survives first
    // means that the later result reflects the shift alone.
    juce::uint8 check[4] = { hsl[0], hsl[1], hsl[2], hsl[3] };
    colourToHsl (check);
    ASSERT_EQ (check[1], 230);

    juce::uint32 shifted = pixel;
    shiftPixelHue (shifted, 0.5f);
    juce::uint8 after[4];
    for (int k = 0; k < 4; ++k)
        after[k] = (juce::uint8) (shifted >> (8 * k));
    colourToHsl (after);
    EXPECT_NEAR (after[1], 24, 1);
    EXPECT_EQ (after[0], 200);

    SxImageRgbaBytes image (2, 1), copy (2, 1);
    image.pixels[0] = pixel;
    image.pixels[1] = pixel;
    // Both pictures end up shifted: the call changes image itself as well as filling copy.
    image.shiftHueInto (copy, 0.5f);
    EXPECT_EQ (image.pixels[0], shifted);
    EXPECT_EQ (copy.pixels[1], shifted);
}
