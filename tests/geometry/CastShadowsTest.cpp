#include "geometry/shading/SxShading.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace castshadowstest
{
const juce::uint32 white = sxpixel::makeWord (255, 255, 255, 255);
const juce::uint32 black = sxpixel::makeWord (255, 0, 0, 0);

std::unique_ptr<SxImageRgbaBytes> shadowPicture (int width, int height, int seed)
{
    juce::Random random (seed);
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int i = 0; i < width * height; ++i)
        picture->pixels[i] = (juce::uint32) random.nextInt() | 0xffu;
    return picture;
}

// Heights that are whole sixteenths from 0 to 50/16, both ends present: the hard shadow's 50
// height steps are then exactly 1/16 and sum without rounding, even 20,000 above zero.
FloatPlane sixteenthsRelief (int width, int height, int seed, float base)
{
    juce::Random random (seed);
    FloatPlane plane (width, height);
    for (int i = 0; i < width * height; ++i)
        plane.data[i] = base + (float) random.nextInt (51) / 16.0f;
    plane.data[0] = base;
    plane.data[1] = base + 50.0f / 16.0f;
    return plane;
}

// One light with an opaque black shadow at full strength and no blur.
SxShading oneLight (float azimuth, float elevation, float upperModifier = 1.0f)
{
    SxShading shading;
    SxLight& light = *shading.lights[0];
    light.azimuth = azimuth;
    light.elevation = elevation;
    light.lightElevationUpperModifier = upperModifier;
    light.shadowColor = black;
    light.shadowStrength = 1.0f;
    light.shadowRadius = 0.0f;
    return shading;
}

using Variant = std::function<void (const SxShading&, SxImageRgbaBytes&, SxImageAlphaByte*, const FloatPlane&)>;

struct NamedVariant
{
    const char* name;
    Variant run;
};

// The variants, at strengths that show their shadows on a small random relief.
std::vector<NamedVariant> allVariants()
{
    return {
        { "hard", [] (const SxShading& s, SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& h)
          { s.castShadows (image, mask, h, 40.0f); } },
        { "contact", [] (const SxShading& s, SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& h)
          { s.castContactShadows (image, mask, h, 200.0f); } },
        { "paper",
          [] (const SxShading& s, SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& h)
          {
              const FloatPlane paper (h.width, h.height);
              s.renderShadowPaper (image, mask, h, paper, 200.0f, nullptr);
          } },
        { "paper threaded",
          [] (const SxShading& s, SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& h)
          {
              const FloatPlane paper (h.width, h.height);
              s.renderShadowPaperThreaded (image, mask, h, paper, 200.0f);
          } },
    };
}

// A rough relief: random heights 0..1 smoothed a little so that rays meet slopes.
FloatPlane roughRelief (int width, int height, int seed)
{
    juce::Random random (seed);
    FloatPlane plane (width, height);
    for (int i = 0; i < width * height; ++i)
        plane.data[i] = random.nextFloat();
    return plane;
}
} // namespace castshadowstest

using namespace castshadowstest;

TEST (CastShadows, RangeIsTheLowestAndHighestSample)
{
    FloatPlane plane (3, 2);
    const float values[] = { 4.0f, -2.5f, 7.0f, 0.0f, 1.0f, 3.0f };
    std::copy (values, values + 6, plane.data);
    EXPECT_EQ (plane.getRange(), std::make_pair (-2.5f, 7.0f));
    EXPECT_EQ (FloatPlane().getRange(), std::make_pair (65535.0f, -65535.0f));
}

TEST (CastShadows, OverheadLightCastsNothingAndALowOneCastsSomething)
{
    const auto relief = roughRelief (48, 40, 2);
    for (const auto& variant : allVariants())
    {
        SCOPED_TRACE (variant.name);
        auto picture = shadowPicture (48, 40, 3);
        const SxImageRgbaBytes before (*picture);
        variant.run (oneLight (0.1f, 1.0f), *picture, nullptr, relief);
        EXPECT_TRUE (picture->hasSamePixels (before));
        variant.run (oneLight (0.1f, 0.05f), *picture, nullptr, relief);
        EXPECT_FALSE (picture->hasSamePixels (before));
    }
}

TEST (CastShadows, FlatFieldLeavesTheImageByteForByte)
{
    FloatPlane flat (40, 30);
    std::fill (flat.data, flat.data + 40 * 30, 3.5f);
    for (const auto& variant : allVariants())
    {
        SCOPED_TRACE (variant.name);
        auto picture = shadowPicture (40, 30, 4);
        const SxImageRgbaBytes before (*picture);
        variant.run (oneLight (0.3f, 0.2f), *picture, nullptr, flat);
        EXPECT_TRUE (picture->hasSamePixels (before));
    }
}

TEST (CastShadows, ZeroMaskByteKeepsAPixelFree)
{
    const auto relief = roughRelief (48, 40, 5);
    SxImageAlphaByte mask (48, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 24; x < 48; ++x)
            mask.getLinePointer (y)[x] = 255;
    for (const auto& variant : allVariants())
    {
        SCOPED_TRACE (variant.name);
        auto picture = shadowPicture (48, 40, 6);
        const SxImageRgbaBytes before (*picture);
        variant.run (oneLight (0.1f, 0.05f), *picture, &mask, relief);
        int changedRight = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                if (x < 24)
                {
                    ASSERT_EQ (picture->getPixel (x, y), before.getPixel (x, y)) << x << "," << y;
                }
                else
                    changedRight += picture->getPixel (x, y) != before.getPixel (x, y) ? 1 : 0;
        EXPECT_GT (changedRight, 0);
    }
}

TEST (CastShadows, SpikeStreakPointsAwayFromTheLightAndGrowsAsTheLightFalls)
{
    // Field 256 wide: plane scale 0.25, so a spike of height s casts 50 steps of t * s * 0.0375.
    struct Case
    {
        float elevation, upperModifier, spike, t;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 8.0f, 0.0f },      { 0.75f, 1.0f, 8.0f, 0.26095f }, { 0.5f, 1.0f, 8.0f, 0.56003f },
        { 0.25f, 1.0f, 8.0f, 0.96148f }, { 0.0f, 1.0f, 8.0f, 1.63185f },  { 1.0f, 0.0f, 2.0f, 10.0f }, // capped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "elevation " << c.elevation << " upper " << c.upperModifier);
        FloatPlane field (256, 16);
        field.getLinePointer (8)[200] = c.spike;
        SxImageRgbaBytes picture (256, 16);
        picture.fill (white);
        oneLight (0.0f, c.elevation, c.upperModifier).castShadows (picture, nullptr, field, 1.0f);
        int streak = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 256; ++x)
                if (picture.getPixel (x, y) != white)
                {
                    ASSERT_EQ (y, 8) << "shadow off the spike's row at x " << x;
                    ASSERT_LT (x, 200) << "shadow on the light's side";
                    ++streak;
                }
        const float expected = 50.0f * c.t * c.spike * 0.15f * 0.25f;
        EXPECT_NEAR ((float) streak, expected, 1.0f);
    }
}

TEST (CastShadows, ShadowRadiusZeroLeavesTheMaskUnblurred)
{
    const auto relief = roughRelief (64, 48, 7);
    const auto countPartial = [&] (float radius)
    {
        SxImageRgbaBytes picture (64, 48);
        picture.fill (white);
        auto shading = oneLight (0.6f, 0.05f);
        shading.lights[0]->shadowRadius = radius;
        shading.castShadows (picture, nullptr, relief, 1.0f);
        int partial = 0, full = 0;
        for (int i = 0; i < 64 * 48; ++i)
        {
            partial += picture.pixels[i] != white && picture.pixels[i] != black ? 1 : 0;
            full += picture.pixels[i] == black ? 1 : 0;
        }
        return std::make_pair (partial, full);
    };
    const auto hard = countPartial (0.0f);
    EXPECT_EQ (hard.first, 0);
    EXPECT_GT (hard.second, 0);
    EXPECT_GT (countPartial (40.0f).first, 0);
}

TEST (CastShadows, HardShadowsDoNotDependOnWhereTheReliefSits)
{
    // The whole relief 20,000 higher: the same steps, the same shadows.
    const auto low = sixteenthsRelief (80, 60, 8, 0.0f);
    const auto high = sixteenthsRelief (80, 60, 8, 20000.0f);
    auto shading = oneLight (0.2f, 0.1f);
    shading.addLight (*shading.lights[0]).azimuth = 0.7f;
    shading.lights[1]->shadowRadius = 12.0f;
    auto a = shadowPicture (160, 120, 9);
    SxImageRgbaBytes b (*a);
    const SxImageRgbaBytes before (*a);
    shading.castShadows (*a, nullptr, low, 1.0f);
    shading.castShadows (b, nullptr, high, 1.0f);
    EXPECT_FALSE (a->hasSamePixels (before));
    EXPECT_TRUE (a->hasSamePixels (b));
}

TEST (CastShadows, TwoThreadPaperShadowEqualsOneThreadWithMaskOnAnImageTwiceTheField)
{
    // The threads trace blocks of a few rows at a time, every light over each block: a field with
    // fewer rows than a block, or one many blocks tall, shows a row left out or traced twice.
    struct Field
    {
        int width, height;
    };
    for (const Field field : { Field { 61, 47 }, Field { 300, 23 } })
    {
        const int fw = field.width, fh = field.height, iw = 2 * fw, ih = 2 * fh;
        SCOPED_TRACE (testing::Message() << "field " << fw << "x" << fh);
        const auto heights = roughRelief (fw, fh, 10);
        FloatPlane paper (fw, fh);
        juce::Random random (11);
        for (int i = 0; i < fw * fh; ++i)
            paper.data[i] = random.nextFloat() * 0.3f;
        SxImageAlphaByte mask (iw, ih);
        for (int i = 0; i < iw * ih; ++i)
            mask.pixels[i] = (juce::uint8) random.nextInt (256);
        auto shading = oneLight (0.15f, 0.1f);
        shading.addLight (*shading.lights[0]).azimuth = 0.55f;
        shading.lights[1]->shadowColor = sxpixel::makeWord (255, 40, 0, 90);
        shading.lights[1]->shadowStrength = 0.6f;

        auto expected = shadowPicture (iw, ih, 12);
        const SxImageRgbaBytes before (*expected);
        shading.renderShadowPaper (*expected, &mask, heights, paper, 200.0f, nullptr);
        ASSERT_FALSE (expected->hasSamePixels (before));
        for (int cpus = 1; cpus <= 4; ++cpus)
        {
            SCOPED_TRACE (cpus);
            ScopedNumberOfCpusForTesting forced (cpus);
            SxImageRgbaBytes threaded (before);
            shading.renderShadowPaperThreaded (threaded, &mask, heights, paper, 200.0f);
            EXPECT_TRUE (threaded.hasSamePixels (*expected));
        }
    }
}

TEST (CastShadows, TwoThreadPaperShadowScalesTheMasksAsOneThreadDoes)
{
    // The two threads scale the masks a band of rows at a time: a band that averages a row over
    // another window than the whole resize, a last band shorter than the others or a mask of the
    // image's own size read through a band shows here as a changed byte.
    struct Sizes
    {
        int fieldWidth, fieldHeight, imageWidth, imageHeight;
    };
    const Sizes cases[] = {
        { 61, 47, 100, 77 },  // enlarged by a fraction, rows left over after the last whole band
        { 90, 70, 45, 35 },   // reduced: several samples to a pixel
        { 40, 30, 40, 30 },   // the image's own size: the masks are read as they are
        { 50, 20, 5003, 41 }, // wide enough that a band holds fewer rows than usual
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fieldWidth << "x" << c.fieldHeight << " on " << c.imageWidth << "x"
                                         << c.imageHeight);
        const auto heights = roughRelief (c.fieldWidth, c.fieldHeight, 31);
        FloatPlane paper (c.fieldWidth, c.fieldHeight);
        juce::Random random (32);
        for (int i = 0; i < c.fieldWidth * c.fieldHeight; ++i)
            paper.data[i] = random.nextFloat() * 0.3f;
        SxImageAlphaByte mask (c.imageWidth, c.imageHeight);
        for (int i = 0; i < c.imageWidth * c.imageHeight; ++i)
            mask.pixels[i] = (juce::uint8) random.nextInt (256);
        auto shading = oneLight (0.15f, 0.1f);
        shading.addLight (*shading.lights[0]).azimuth = 0.55f;
        shading.lights[1]->shadowColor = sxpixel::makeWord (255, 40, 0, 90);

        auto expected = shadowPicture (c.imageWidth, c.imageHeight, 33);
        const SxImageRgbaBytes before (*expected);
        shading.renderShadowPaper (*expected, &mask, heights, paper, 200.0f, nullptr);
        ASSERT_FALSE (expected->hasSamePixels (before));
        for (int cpus : { 2, 4 })
        {
            SCOPED_TRACE (cpus);
            ScopedNumberOfCpusForTesting forced (cpus);
            SxImageRgbaBytes threaded (before);
            shading.renderShadowPaperThreaded (threaded, &mask, heights, paper, 200.0f);
            EXPECT_TRUE (threaded.hasSamePixels (*expected));
        }
    }
}

TEST (CastShadows, PaperShadowsOfAWideFieldKeepTheirBytesOnOneThreadAndOnTwo)
{
    // Two lights whose rays run far along the rows of a field a thousand columns wide: the sum was
    // taken from the march of one light after another over whole rows on one thread, so a block
    // of rows traced for the wrong light or left out when the two threads share out the lights'
    // blocks, or a ray cut short, changes it.
    const int fw = 1000, fh = 24;
    const auto heights = roughRelief (fw, fh, 41);
    FloatPlane paper (fw, fh);
    juce::Random random (42);
    for (int i = 0; i < fw * fh; ++i)
        paper.data[i] = random.nextFloat() * 0.3f;
    auto shading = oneLight (0.02f, 0.05f);
    shading.addLight (*shading.lights[0]).azimuth = 0.47f;
    shading.lights[1]->shadowColor = sxpixel::makeWord (255, 0, 70, 20);
    const auto before = shadowPicture (fw, fh, 43);
    const auto sumOf = [] (const SxImageRgbaBytes& picture)
    {
        juce::uint64 sum = 1469598103934665603ull;
        for (int i = 0; i < picture.width * picture.height; ++i)
            sum = (sum ^ picture.pixels[i]) * 1099511628211ull;
        return sum;
    };
    const juce::uint64 expected = 15477673351690021827ull;
    SxImageRgbaBytes oneThread (*before);
    shading.renderShadowPaper (oneThread, nullptr, heights, paper, 400.0f, nullptr);
    ASSERT_FALSE (oneThread.hasSamePixels (*before));
    EXPECT_EQ (sumOf (oneThread), expected) << std::hex << sumOf (oneThread);
    ScopedNumberOfCpusForTesting forced (2);
    SxImageRgbaBytes twoThreads (*before);
    shading.renderShadowPaperThreaded (twoThreads, nullptr, heights, paper, 400.0f);
    EXPECT_EQ (sumOf (twoThreads), expected) << std::hex << sumOf (twoThreads);
}

TEST (CastShadows, PaperAreaShadesOnlyItsPartOfTheImage)
{
    const auto heights = roughRelief (40, 40, 13);
    const FloatPlane paper (40, 40);
    auto picture = shadowPicture (80, 80, 14);
    const SxImageRgbaBytes before (*picture);
    const FloatBox area (20.0f, 0.0f, 39.0f, 39.0f);
    oneLight (0.3f, 0.05f).renderShadowPaper (*picture, nullptr, heights, paper, 200.0f, &area);
    int changedRight = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (x < 40)
            {
                ASSERT_EQ (picture->getPixel (x, y), before.getPixel (x, y)) << x << "," << y;
            }
            else
                changedRight += picture->getPixel (x, y) != before.getPixel (x, y) ? 1 : 0;
    EXPECT_GT (changedRight, 0);
}

TEST (CastShadows, PaperShadowsKeepTheBytesOfTheMarchThroughTheFloatPlanes)
{
    // The march reads the planes as whole units; these sums were taken from the march that read
    // the float samples themselves. The relief raised by 300 has units beyond 16 bits and takes
    // the wide cells.
    struct Case
    {
        const char* name;
        float raise;
        juce::uint64 sum;
    };
    const Case cases[] = { { "near zero", 0.0f, 13779532847859614638ull },
                           { "raised by 300", 300.0f, 16182469291417194414ull } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto heights = roughRelief (90, 70, 21);
        FloatPlane paper (90, 70);
        juce::Random random (22);
        for (int i = 0; i < 90 * 70; ++i)
        {
            heights.data[i] += c.raise;
            paper.data[i] = c.raise + random.nextFloat() * 0.4f;
        }
        auto shading = oneLight (0.2f, 0.08f);
        shading.addLight (*shading.lights[0]).azimuth = 0.7f;
        shading.lights[1]->shadowColor = sxpixel::makeWord (255, 30, 60, 0);
        shading.lights[1]->shadowStrength = 0.5f;
        auto picture = shadowPicture (135, 105, 23);
        const SxImageRgbaBytes before (*picture);
        shading.renderShadowPaper (*picture, nullptr, heights, paper, 150.0f, nullptr);
        ASSERT_FALSE (picture->hasSamePixels (before));
        juce::uint64 sum = 1469598103934665603ull;
        for (int i = 0; i < picture->width * picture->height; ++i)
            sum = (sum ^ picture->pixels[i]) * 1099511628211ull;
        EXPECT_EQ (sum, c.sum) << std::hex << sum;
    }
}
