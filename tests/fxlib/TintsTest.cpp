// Tints by luminance, duotone, gradient maps, the colour multiply, the threefold soft light and
// the soft glow.
#include "fxlib/FxTints.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Exercises the pixel tints, gradient maps and blends on small pictures whose results can be
// worked out by hand, and holds the table and four-pixel forms against the plain ones. Colours are
// written red, green, blue, alpha here but packed alpha first, so byte 0 of a word is alpha and
// bytes 1 to 3 are the colour wherever a channel is compared. Inputs often carry unusual alpha
// values, so comparing whole words also settles whether the alpha comes from the picture, the
// blend picture or a gradient stop. The tests share only constant stops and can run in any order.
juce::uint32 tintRgba (int r, int g, int b, int a)
{
    return sxpixel::makeWord (a, r, g, b);
}

// Every stop has its own alpha as well as its own colour, so a whole-word match proves that the
// mapped pixel took the stop's alpha too.
const std::vector<juce::uint32> fiveStops { tintRgba (10, 0, 0, 255), tintRgba (0, 80, 0, 200),
                                            tintRgba (0, 0, 160, 150), tintRgba (90, 90, 0, 100),
                                            tintRgba (250, 240, 230, 50) };

SxImageRgbaBytes greyPicture (int level, int width = 8, int height = 8)
{
    SxImageRgbaBytes image (width, height);
    image.fill (tintRgba (level, level, level, 255));
    return image;
}
} // namespace

TEST (Tints, TintByLuminanceAtAmountsZeroAndOne)
{
    // The colour's alpha of 30 differs from the alpha of each pixel below, so an alpha leaking
    // from the colour into the result would show.
    const juce::uint32 colour = tintRgba (255, 200, 100, 30);
    for (juce::uint32 pixel : { tintRgba (127, 127, 128, 90), tintRgba (0, 0, 0, 255), tintRgba (255, 255, 255, 7) })
    {
        juce::uint32 unchanged = pixel;
        tintPixelByLuminance (unchanged, colour, 0.0f);
        EXPECT_EQ (unchanged, pixel);
    }
    // Sum 382: t = 0.9987, almost the colour itself, with the pixel's alpha.
    juce::uint32 mid = tintRgba (127, 127, 128, 90);
    tintPixelByLuminance (mid, colour, 1.0f);
    // Channels start at 1 because byte 0 is the alpha, which follows the pixel and not the colour
    // and is checked on its own.
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR (sxpixel::byteOf (mid, c), sxpixel::byteOf (colour, c), 1) << c;
    EXPECT_EQ (sxpixel::alphaOf (mid), 90);
    // Black and white stay black and white.
    juce::uint32 black = tintRgba (0, 0, 0, 255), white = tintRgba (255, 255, 255, 255);
    tintPixelByLuminance (black, colour, 1.0f);
    tintPixelByLuminance (white, colour, 1.0f);
    EXPECT_EQ (black, tintRgba (0, 0, 0, 255));
    EXPECT_EQ (white, tintRgba (255, 255, 255, 255));
}

TEST (Tints, TableTintsAgreeWithTheFloatTintAndKeepTheirAlphaRules)
{
    const juce::uint32 colour = tintRgba (255, 200, 100, 255);
    // Steps of 5 land on both ends, 0 and 255, since 255 = 51 x 5.
    for (int level = 0; level < 256; level += 5)
    {
        juce::uint32 fast = tintRgba (level, level, level, 40), plain = fast, scaled = fast;
        tintPixelByLuminanceFast (fast, colour);
        tintPixelByLuminance (plain, colour, 1.0f);
        tintPixelByLuminanceScaled (scaled, colour, 1.0f);
        // The two table forms differ in alpha: the fast one ends opaque whatever the pixel had,
        // the scaled one keeps the pixel's 40.
        EXPECT_EQ (sxpixel::alphaOf (fast), 255);
        EXPECT_EQ (sxpixel::alphaOf (scaled), 40);
        for (int c = 1; c < 4; ++c)
        {
            // Against the float tint the table may be off by up to 3 levels, but at amount 1 with
            // an opaque colour the scaled form must give exactly the bytes of the fast form.
            EXPECT_NEAR (sxpixel::byteOf (fast, c), sxpixel::byteOf (plain, c), 3) << level << " channel " << c;
            EXPECT_EQ (sxpixel::byteOf (scaled, c), sxpixel::byteOf (fast, c)) << level;
        }
    }
    // Either factor at zero is enough to switch the scaled tint off: first a colour with alpha 0
    // at full amount, then an opaque colour at amount 0.
    juce::uint32 untouched = tintRgba (30, 60, 90, 12);
    tintPixelByLuminanceScaled (untouched, tintRgba (255, 0, 0, 0), 1.0f);
    EXPECT_EQ (untouched, tintRgba (30, 60, 90, 12));
    juce::uint32 none = tintRgba (30, 60, 90, 12);
    tintPixelByLuminanceScaled (none, tintRgba (255, 0, 0, 255), 0.0f);
    EXPECT_EQ (none, tintRgba (30, 60, 90, 12));
}

TEST (Tints, ShadowTintMovesDarkPixelsToTheColourAndLightOnesToWhite)
{
    SxImageRgbaBytes image (2, 1);
    // Black takes the colour's channels whole but keeps its own alpha of 77, where the colour has
    // 255.
    image.pixels[0] = tintRgba (0, 0, 0, 77);
    image.pixels[1] = tintRgba (255, 255, 255, 255);
    image.shadowTint (tintRgba (40, 80, 120, 255), 1.0f);
    EXPECT_EQ (image.pixels[0], tintRgba (40, 80, 120, 77));
    EXPECT_EQ (image.pixels[1], tintRgba (255, 255, 255, 255));
}

TEST (Tints, DuotoneOnBlackAndWhite)
{
    SxImageRgbaBytes image (2, 1);
    image.pixels[0] = tintRgba (0, 0, 0, 33);
    image.pixels[1] = tintRgba (255, 255, 255, 44);
    // The alphas 1 and 2 of the two tones must not reach the picture, whose pixels keep 33 and 44.
    duotone (image, tintRgba (20, 40, 60, 1), tintRgba (200, 150, 100, 2));
    EXPECT_EQ (image.pixels[0], tintRgba (20, 40, 60, 33));
    // x = 255 * 0.003921569 is a hair above 1, so the light colour comes out whole.
    EXPECT_EQ (image.pixels[1], tintRgba (200, 150, 100, 44));
}

TEST (Tints, GradientMapEnds)
{
    struct Case
    {
        juce::uint32 pixel;
        juce::uint32 expected;
    };
    // Four segments of 51 entries and one closing entry make 4 x 51 + 1 = 205, so stop i sits at
    // index 51 * i.
    const auto table = gradientMapTable (fiveStops, 51);
    ASSERT_EQ (table.size(), 205u);
    // The index is the weighted luminance times 205 / 255, truncated: grey 100 gives 80.4 and so
    // entry 80, pure red gives 255 x 0.32 x 205 / 255 = 65.6 and so entry 65. White would give
    // 205, one past the end, and is held at 204. The pixel's alpha of 9 is replaced by that of the
    // entry.
    const Case cases[] = {
        { tintRgba (0, 0, 0, 9), fiveStops[0] },
        { tintRgba (255, 255, 255, 9), fiveStops[4] },
        { tintRgba (128, 128, 128, 9), fiveStops[2] }, // weights summing to 1: index 102 = 2 x 51
        { tintRgba (100, 100, 100, 9), table[80] },    // 29 / 51 of the way from stop 1 to stop 2
        { tintRgba (255, 0, 0, 9), table[(size_t) (int) (255.0f * 0.32f * (205.0f / 255.0f))] },
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (1, 1);
        image.pixels[0] = c.pixel;
        gradientMap (fiveStops, image);
        EXPECT_EQ (image.pixels[0], c.expected) << c.pixel;
    }
    // Segment entries run from one stop toward the next.
    EXPECT_EQ (table[51], fiveStops[1]);
    EXPECT_EQ (table[102], fiveStops[2]);
}

TEST (Tints, GradientMapsWithOtherStopCounts)
{
    // Fewer than five stops: the picture is left as it is.
    const std::vector<juce::uint32> four (fiveStops.begin(), fiveStops.begin() + 4);
    auto image = greyPicture (255);
    const SxImageRgbaBytes before (image);
    // Both forms run on the same picture in turn, so one comparison afterwards covers the two of
    // them.
    gradientMap (four, image);
    gradientMapDetailed (image, four);
    EXPECT_TRUE (image.hasSamePixels (before));
    // More: stops past the fifth are not read and white still takes the table's last entry.
    for (int extra = 1; extra <= 40; ++extra)
    {
        auto stops = fiveStops;
        for (int i = 0; i < extra; ++i)
            stops.push_back (tintRgba (1, 2, 3, 4));
        auto white = greyPicture (255, 2, 2);
        gradientMap (stops, white);
        EXPECT_EQ (white.pixels[0], fiveStops[4]) << stops.size() << " stops";
    }
}

TEST (Tints, DetailedGradientMapOnFlatGreys)
{
    struct Case
    {
        int grey;
        int entry;
    };
    // This form is checked with 63 entries a segment, so the table has 4 x 63 + 1 = 253 entries
    // and ends at index 252.
    const auto table = gradientMapTable (fiveStops, 63);
    ASSERT_EQ (table.size(), 253u);
    // The index runs slightly ahead of the grey: 128 takes entry 129 and 250 takes 251. From 251
    // the last entry is reached, and 255 stays on it instead of running past the table.
    const Case cases[] = { { 0, 0 }, { 251, 252 }, { 255, 252 }, { 250, 251 }, { 128, 129 } };
    for (const auto& c : cases)
    {
        auto image = greyPicture (c.grey, 16, 16);
        gradientMapDetailed (image, fiveStops);
        EXPECT_EQ (image.pixels[16 * 8 + 8], table[(size_t) c.entry]) << c.grey;
    }
}

TEST (Tints, ColourMultiplyThroughAZeroMaskLeavesThePicture)
{
    SxImageRgbaBytes image (3, 1);
    image.pixels[0] = tintRgba (200, 100, 50, 255);
    image.pixels[1] = tintRgba (200, 100, 50, 255);
    image.pixels[2] = tintRgba (200, 100, 50, 255);
    // Element 0 is never written, so the first pixel relies on a new mask starting at 0.
    SxImageAlphaByte mask (3, 1);
    mask.pixels[1] = 255;
    mask.pixels[2] = 128;
    // Red 200 times 128 / 255 is about 100. Green is multiplied by 255 and still drops from 100 to
    // 99, so the exact words below pin the integer rounding as well as the blend.
    image.multiplyColourThroughMask (mask, tintRgba (128, 255, 0, 255));
    EXPECT_EQ (image.pixels[0], tintRgba (200, 100, 50, 255));
    // Full mask and colour alpha: k = 254, so the multiply shows all but 1/255 of the way.
    EXPECT_EQ (image.pixels[1], tintRgba (100, 99, 0, 255));
    // Half a mask must land strictly between the full multiply, 100, and the untouched 200.
    EXPECT_GT (sxpixel::byteOf (image.pixels[2], 1), 100);
    EXPECT_LT (sxpixel::byteOf (image.pixels[2], 1), 200);
}

TEST (Tints, SoftLightSteps)
{
    // Each result is the next input, so these three lines trace the threefold pass: under a blend
    // of 255, 128 goes to 192, 239 and then 254, the red value expected from the image form below.
    EXPECT_EQ (softLightStep (128, 255), 192);
    EXPECT_EQ (softLightStep (192, 255), 239);
    EXPECT_EQ (softLightStep (239, 255), 254);
    for (int c = 0; c < 256; ++c)
    {
        EXPECT_EQ (softLightStep (0, c), 0) << c;
        EXPECT_EQ (softLightStep (255, c), 255) << c;
    }
    // A blend of 128 is nearly neutral, moving a value by at most 1 in one step. Over the three
    // steps of the image form the limit is 2.
    for (int a = 0; a < 256; ++a)
        EXPECT_LE (std::abs (softLightStep (a, 128) - a), 1) << a;

    SxImageRgbaBytes base (2, 1), blend (2, 1), out (2, 1);
    base.pixels[0] = tintRgba (128, 0, 255, 10);
    base.pixels[1] = tintRgba (60, 128, 200, 10);
    blend.pixels[0] = tintRgba (255, 255, 255, 99);
    blend.pixels[1] = tintRgba (128, 128, 128, 3);
    // The result takes its alpha from the blend picture, 99 and 3, and not from the base, which
    // has 10.
    softLightImages (out, base, blend);
    EXPECT_EQ (out.pixels[0], tintRgba (254, 0, 255, 99));
    for (int c = 1; c < 4; ++c)
        EXPECT_LE (std::abs (sxpixel::byteOf (out.pixels[1], c) - sxpixel::byteOf (base.pixels[1], c)), 2);
    EXPECT_EQ (sxpixel::alphaOf (out.pixels[1]), 3);
}

TEST (Tints, SoftGlowWithoutGlowKeepsTheSharpPictureAndWithGlowSoftensIt)
{
    SxImageRgbaBytes image (40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel (((x / 4 + y / 4) & 1) != 0 ? tintRgba (220, 220, 220, 255) : tintRgba (30, 30, 30, 255), x,
                            y);
    SxImageRgbaBytes sharp (image), glowing (image);
    // The two calls differ only in the fifth argument, 0 and then 1, so the change in the second
    // picture comes from the glow alone.
    softGlowTint (sharp, tintRgba (255, 0, 0, 255), 0.0f, 6.0f, 0.0f, 0.0f);
    EXPECT_TRUE (sharp.hasSamePixels (image));
    softGlowTint (glowing, tintRgba (255, 0, 0, 255), 0.0f, 6.0f, 1.0f, 0.0f);
    EXPECT_FALSE (glowing.hasSamePixels (image));
}

TEST (Tints, FourPixelGradientMapGivesThePlainIndexOfEveryPixel)
{
    std::vector<juce::uint32> pixels;
    // The unsigned product wraps at 32 bits and scatters the words over all four bytes, giving
    // repeatable input without a random generator.
    for (juce::uint32 i = 0; i < 300000; ++i)
        pixels.push_back ((i * 2654435761u) ^ (i << 7));
    for (int v = 0; v < 256; ++v)
        pixels.push_back (tintRgba (v, v, v, 1));
    // There are now 300257 pixels, one more than a multiple of four, so this white pixel is left
    // over after the last group of four, while the white from the grey loop falls inside a group.
    pixels.push_back (tintRgba (255, 255, 255, 255));
    for (int count : { 51, 42, 36, 25, 10 })
    {
        const int size = 4 * count + 1;
        std::vector<juce::uint32> table ((size_t) size);
        // Entries are distinct multiples of 7919, so a wrong index cannot give the right word by
        // chance.
        for (int i = 0; i < size; ++i)
            table[(size_t) i] = (juce::uint32) i * 7919u;
        const float k = (float) size / 255.0f;
        auto mapped = pixels;
        tintsinternal::gradientMapPixels (mapped.data(), mapped.size(), table.data(), size, k);
        // The plain index of white can equal the table size, because 255 * size / 255 = size,
        // hence the clamp to the last entry here. The mapping itself must apply the same limit.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ (mapped[i], table[(size_t) std::min (size - 1, tintsinternal::gradientMapIndex (pixels[i], k))])
                << "table of " << size << ", pixel " << pixels[i];
    }
}
