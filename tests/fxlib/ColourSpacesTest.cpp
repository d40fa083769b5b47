#include "fxlib/colour/FxColourSpaces.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Components = std::array<float, 3>;
using Conversion = void (*) (float, float, float, float*, float*, float*) noexcept;

Components convertColour (Conversion fn, const Components& in)
{
    Components out {};
    fn (in[0], in[1], in[2], &out[0], &out[1], &out[2]);
    return out;
}

// The 17 x 17 x 17 grid of RGB colours with components i / 16.
std::vector<Components> rgbGrid17()
{
    std::vector<Components> grid;
    for (int r = 0; r <= 16; ++r)
        for (int g = 0; g <= 16; ++g)
            for (int b = 0; b <= 16; ++b)
                grid.push_back ({ (float) r / 16.0f, (float) g / 16.0f, (float) b / 16.0f });
    return grid;
}

float largestComponentDifference (const Components& a, const Components& b)
{
    return std::max ({ std::abs (a[0] - b[0]), std::abs (a[1] - b[1]), std::abs (a[2] - b[2]) });
}

std::string describeColour (const Components& t)
{
    return "(" + std::to_string (t[0]) + ", " + std::to_string (t[1]) + ", " + std::to_string (t[2]) + ")";
}

juce::uint32 labTestWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// The packed L*a*b* byte of one component, as written out in the description of the form.
juce::uint32 packedLabByte (double v)
{
    return (juce::uint32) std::clamp (std::trunc (v), 0.0, 255.0);
}
} // namespace

// Each pair taken forward and back over the grid returns to its input; the pairs of the CIE spaces
// start from the XYZ of the grid.
TEST (ColourSpaces, EveryPairRoundTripsOverTheGrid)
{
    struct Pair
    {
        const char* name;
        Conversion forward, inverse;
        bool fromXyz;
        float tolerance;
    };
    const Pair pairs[] = {
        { "Yuv", rgbToYuv, yuvToRgb, false, 1e-4f },
        { "Ycbcr", rgbToYcbcr, ycbcrToRgb, false, 1e-4f },
        { "JpegYcbcr", rgbToJpegYcbcr, jpegYcbcrToRgb, false, 1e-4f },
        { "Ypbpr", rgbToYpbpr, ypbprToRgb, false, 1e-4f },
        { "Ydbdr", rgbToYdbdr, ydbdrToRgb, false, 1e-4f },
        { "Yiq", rgbToYiq, yiqToRgb, false, 1e-4f },
        { "Hsv", rgbToHsv, hsvToRgb, false, 1e-4f },
        { "Hsl", rgbToHsl, hslToRgb, false, 1e-4f },
        { "Hsi", rgbToHsi, hsiToRgb, false, 1e-3f },
        { "Xyz", rgbToXyz, xyzToRgb, false, 1e-4f },
        { "Lab", xyzToLab, labToXyz, true, 1e-4f },
        { "Luv", xyzToLuv, luvToXyz, true, 1e-4f },
        { "Lch", xyzToLch, lchToXyz, true, 1e-4f },
        { "Cat02Lms", xyzToCat02Lms, cat02LmsToXyz, true, 1e-4f },
        { "rgbToLab", rgbToLab, labToRgb, false, 1e-4f },
        { "rgbToLuv", rgbToLuv, luvToRgb, false, 1e-4f },
        { "rgbToLch", rgbToLch, lchToRgb, false, 1e-4f },
        { "rgbToCat02Lms", rgbToCat02Lms, cat02LmsToRgb, false, 1e-4f },
    };
    const auto grid = rgbGrid17();
    for (const auto& pair : pairs)
    {
        float worst = 0.0f;
        Components worstInput {};
        for (const auto& rgb : grid)
        {
            const Components in = pair.fromXyz ? convertColour (rgbToXyz, rgb) : rgb;
            const float d =
                largestComponentDifference (convertColour (pair.inverse, convertColour (pair.forward, in)), in);
            if (! (d <= worst)) // also catches not-a-number
                worst = d, worstInput = in;
        }
        EXPECT_LE (worst, pair.tolerance) << pair.name << " worst at " << describeColour (worstInput);
    }
}

// The composite forms are their two steps, float results in between.
TEST (ColourSpaces, CompositesAreTheirTwoSteps)
{
    for (const auto& rgb : rgbGrid17())
    {
        const Components xyz = convertColour (rgbToXyz, rgb);
        EXPECT_EQ (convertColour (rgbToLab, rgb), convertColour (xyzToLab, xyz));
        EXPECT_EQ (convertColour (rgbToLuv, rgb), convertColour (xyzToLuv, xyz));
        EXPECT_EQ (convertColour (rgbToLch, rgb), convertColour (xyzToLch, xyz));
        EXPECT_EQ (convertColour (rgbToCat02Lms, rgb), convertColour (xyzToCat02Lms, xyz));
    }
}

TEST (ColourSpaces, FixedPointsOfTheFormulas)
{
    struct Case
    {
        const char* name;
        Conversion fn;
        Components in, expected;
        float tolerance;
    };
    const Case cases[] = {
        { "rgbToHsv red", rgbToHsv, { 1, 0, 0 }, { 0, 1, 1 }, 0 },
        { "rgbToHsv blue", rgbToHsv, { 0, 0, 1 }, { 240, 1, 1 }, 0 },
        { "rgbToHsv grey", rgbToHsv, { 0.3f, 0.3f, 0.3f }, { 0, 0, 0.3f }, 0 },
        { "rgbToHsv rose", rgbToHsv, { 1, 0, 0.5f }, { 330, 1, 1 }, 0 },
        { "rgbToHsv black", rgbToHsv, { 0, 0, 0 }, { 0, 0, 0 }, 0 },
        // A blue a hair above the green would give 360 without the wrap of the output.
        { "rgbToHsv hue below 360", rgbToHsv, { 1, 0, 1e-7f }, { 0, 1, 1 }, 1e-4f },
        { "rgbToHsl white", rgbToHsl, { 1, 1, 1 }, { 0, 0, 1 }, 0 },
        { "rgbToHsl black", rgbToHsl, { 0, 0, 0 }, { 0, 0, 0 }, 0 },
        { "rgbToHsl light", rgbToHsl, { 1, 0.5f, 0.5f }, { 0, 1, 0.75f }, 1e-6f },
        { "rgbToHsi black", rgbToHsi, { 0, 0, 0 }, { 0, 0, 0 }, 0 },
        { "rgbToHsi green", rgbToHsi, { 0, 1, 0 }, { 120, 1, 1.0f / 3.0f }, 1e-4f },
        { "rgbToHsi blue", rgbToHsi, { 0, 0, 1 }, { 240, 1, 1.0f / 3.0f }, 1e-4f },
        { "rgbToXyz white", rgbToXyz, { 1, 1, 1 }, { 0.9504716f, 0.9999570f, 1.0889782f }, 1e-6f },
        { "rgbToLab white", rgbToLab, { 1, 1, 1 }, { 99.99834f, 0.0099f, -0.0166f }, 1e-4f },
        { "xyzToLab reference white", xyzToLab, { 0.950456f, 1, 1.088754f }, { 100, 0, 0 }, 1e-5f },
        { "xyzToLab black", xyzToLab, { 0, 0, 0 }, { 0, 0, 0 }, 1e-5f },
        { "xyzToLuv black", xyzToLuv, { 0, 0, 0 }, { 0, 0, 0 }, 1e-5f },
        { "xyzToLuv reference white", xyzToLuv, { 0.950456f, 1, 1.088754f }, { 100, 0, 0 }, 1e-4f },
        { "rgbToJpegYcbcr black", rgbToJpegYcbcr, { 0, 0, 0 }, { 0, 0.5f, 0.5f }, 0 },
        { "rgbToYcbcr black", rgbToYcbcr, { 0, 0, 0 }, { 16, 128, 128 }, 1e-4f },
        { "rgbToYcbcr white", rgbToYcbcr, { 1, 1, 1 }, { 235, 128, 128 }, 1e-4f },
    };
    for (const auto& c : cases)
    {
        const Components got = convertColour (c.fn, c.in);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (got[(size_t) i], c.expected[(size_t) i], c.tolerance) << c.name << " component " << i;
    }
}

// Any hue names the same colour as the same hue reduced into 0..360, in all three hue spaces.
TEST (ColourSpaces, HuesWrapAroundTheCircle)
{
    const Conversion inverses[] = { hsvToRgb, hslToRgb, hsiToRgb };
    const std::pair<float, float> sameHues[] = {
        { 360.0f, 0.0f }, { -60.0f, 300.0f }, { 750.0f, 30.0f }, { -400.0f, 320.0f }, { -1e-6f, 0.0f },
    };
    for (auto* inverse : inverses)
        for (const auto& [hue, reduced] : sameHues)
        {
            const Components got = convertColour (inverse, { hue, 0.8f, 0.5f });
            const Components expected = convertColour (inverse, { reduced, 0.8f, 0.5f });
            EXPECT_LE (largestComponentDifference (got, expected), 1e-5f) << "hue " << hue;
            // The hue a hair below 0 is red, not the black of a sector past the last one.
            EXPECT_GT (got[0], 0.4f) << "hue " << hue;
        }
    EXPECT_EQ (reduceHueDegrees (-1e-6f), 0.0f);
    EXPECT_EQ (reduceHueDegrees (-360.0f), 0.0f);
    EXPECT_EQ (reduceHueDegrees (725.0f), 5.0f);
}

// A linear component below 0 lifts all three by it before encoding: the colour loses saturation
// instead of one channel going negative.
TEST (ColourSpaces, XyzToRgbLiftsNegativeComponents)
{
    // Linear (-0.7686, 0.93790, -0.1020) before lifting.
    const Components got = convertColour (xyzToRgb, { 0.0f, 0.5f, 0.0f });
    const double lr = -1.5372 * 0.5, lg = 1.8758 * 0.5, lb = -0.2040 * 0.5;
    EXPECT_EQ (got[0], 0.0f);
    EXPECT_FLOAT_EQ (got[1], (float) linearToSrgb (lg - lr));
    EXPECT_FLOAT_EQ (got[2], (float) linearToSrgb (lb - lr));
    // In gamut, nothing is lifted.
    const Components grey = convertColour (xyzToRgb, convertColour (rgbToXyz, { 0.5f, 0.25f, 0.75f }));
    EXPECT_LE (largestComponentDifference (grey, { 0.5f, 0.25f, 0.75f }), 1e-5f);
}

// The two pieces of each curve meet at their break points, so the constants are the continuous ones.
TEST (ColourSpaces, CurvesAreContinuousAtTheirBreakPoints)
{
    const double labBreak = 0.008856451679035631, labInverseBreak = 0.20689655172413793;
    EXPECT_NEAR (cieLabF (labBreak), cieLabF (std::nextafter (labBreak, 0.0)), 1e-7);
    EXPECT_NEAR (cieLabFInverse (labInverseBreak), cieLabFInverse (std::nextafter (labInverseBreak, 0.0)), 1e-12);
    EXPECT_NEAR (cieLabFInverse (cieLabF (0.5)), 0.5, 1e-6);
    EXPECT_NEAR (cieLabFInverse (cieLabF (0.001)), 0.001, 1e-12);
    const double srgbBreak = 0.0404482362771076, linearBreak = 0.0031306684425005883;
    EXPECT_NEAR (srgbToLinear (srgbBreak), srgbToLinear (std::nextafter (srgbBreak, 1.0)), 1e-9);
    EXPECT_NEAR (linearToSrgb (linearBreak), linearToSrgb (std::nextafter (linearBreak, 1.0)), 1e-6);
}

// L*a*b* of the grid agrees with libvips' colourspace (table made by scripts/make_lab_reference.py).
TEST (ColourSpaces, LabAgreesWithAnIndependentImplementation)
{
    struct Row
    {
        int r, g, b;
        float l, a, bStar;
    };
    static const Row rows[] = {
#include "data/LabVipsGrid.inc"
    };
    ASSERT_EQ (std::size (rows), (size_t) 17 * 17 * 17);
    std::vector<std::pair<double, const Row*>> differences;
    for (const auto& row : rows)
    {
        const Components lab = convertColour (rgbToLab, { row.r / 255.0f, row.g / 255.0f, row.b / 255.0f });
        const double deltaE = std::sqrt (std::pow (lab[0] - row.l, 2.0) + std::pow (lab[1] - row.a, 2.0) +
                                         std::pow (lab[2] - row.bStar, 2.0));
        // Not-a-number sorts as the largest.
        differences.push_back ({ std::isnan (deltaE) ? 1e9 : deltaE, &row });
    }
    std::sort (differences.begin(), differences.end(), [] (const auto& x, const auto& y) { return x.first > y.first; });
    EXPECT_LE (differences[0].first, 0.1);
    std::cout << "largest Delta E from libvips:";
    for (size_t i = 0; i < 5; ++i)
        std::cout << " " << differences[i].first << " at (" << differences[i].second->r << ", "
                  << differences[i].second->g << ", " << differences[i].second->b << ")";
    std::cout << "\n";
}

//==============================================================================
// The image loops give exactly the per-colour functions' floats, and the packed bytes the form's
// rounding, for colours spread over the whole cube and every alpha.
TEST (ColourSpacesImages, ToLabMatchesThePerColourConversion)
{
    SxImageRgbaBytes image (64, 64);
    int i = 0;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 19)
                if (i < 64 * 64)
                    image.pixels[i] = labTestWord ((i * 37) & 255, r, g, b), ++i;
    for (; i < 64 * 64; ++i)
        image.pixels[i] = labTestWord (i & 255, (i * 7) & 255, 255 - (i & 255), (i * 13) & 255);

    SxImageRgbaFloat labFloat (64, 64);
    SxImageRgbaBytes labBytes (64, 64);
    image.toLabFloat (labFloat);
    image.toLabBytes (labBytes);
    for (int p = 0; p < 64 * 64; ++p)
    {
        const juce::uint32 word = image.pixels[p];
        const Components lab =
            convertColour (rgbToLab, { sxpixel::byteOf (word, 1) / 255.0f, sxpixel::byteOf (word, 2) / 255.0f,
                                       sxpixel::byteOf (word, 3) / 255.0f });
        const float* v = labFloat.pixels[p].v;
        ASSERT_EQ (v[0], (float) sxpixel::byteOf (word, 0)) << p;
        ASSERT_EQ ((Components { v[1], v[2], v[3] }), lab) << p;
        const juce::uint32 packed = labBytes.pixels[p];
        ASSERT_EQ (sxpixel::byteOf (packed, 0), sxpixel::byteOf (word, 0)) << p;
        ASSERT_EQ ((juce::uint32) sxpixel::byteOf (packed, 1), packedLabByte (lab[0] * 2.55)) << p;
        ASSERT_EQ ((juce::uint32) sxpixel::byteOf (packed, 2), packedLabByte (lab[1] + 128.0)) << p;
        ASSERT_EQ ((juce::uint32) sxpixel::byteOf (packed, 3), packedLabByte (lab[2] + 128.0)) << p;

        SxImageRgbaFloat::Pixel single;
        single.v[0] = -7.0f;
        colourToLab (word, single);
        ASSERT_EQ (single.v[0], -7.0f);
        ASSERT_EQ ((Components { single.v[1], single.v[2], single.v[3] }), lab) << p;
    }

    // In place gives the same bytes.
    image.toLabBytes (image);
    EXPECT_EQ (std::memcmp (image.pixels, labBytes.pixels, 64 * 64 * 4), 0);
}

TEST (ColourSpacesImages, PackedWhiteAndBlack)
{
    SxImageRgbaBytes image (2, 1);
    image.pixels[0] = labTestWord (255, 255, 255, 255);
    image.pixels[1] = labTestWord (0, 0, 0, 0);
    image.toLabBytes (image);
    EXPECT_EQ (image.pixels[0], labTestWord (255, 254, 128, 127));
    EXPECT_EQ (image.pixels[1], labTestWord (0, 0, 128, 128));
}

// Colours through the float form and back come home within the last step of truncation. The
// packed form keeps L* in steps of 1 / 2.55 and truncates a* and b*, so its colours come home
// within that much Delta E. Colours near the gamut's surface are left out of that check: a step
// there can leave the gamut, and the lift back into it moves the colour further.
TEST (ColourSpacesImages, LabImagesReturnToRgba)
{
    SxImageRgbaBytes image (256, 64);
    for (int p = 0; p < 256 * 64; ++p)
        image.pixels[p] = labTestWord (p & 255, (p * 7) & 255, (p >> 6) & 255, (p * 29 + 3) & 255);
    SxImageRgbaFloat labFloat (256, 64);
    SxImageRgbaBytes labBytes (256, 64), back (256, 64), backFromBytes (256, 64);
    image.toLabFloat (labFloat);
    image.toLabBytes (labBytes);
    labFloatToRgba (back, labFloat);
    labBytesToRgba (backFromBytes, labBytes);
    int worstFloat = 0;
    double worstDeltaE = 0.0;
    int interior = 0;
    const auto labOf = [] (juce::uint32 word)
    {
        return convertColour (rgbToLab, { sxpixel::byteOf (word, 1) / 255.0f, sxpixel::byteOf (word, 2) / 255.0f,
                                          sxpixel::byteOf (word, 3) / 255.0f });
    };
    for (int p = 0; p < 256 * 64; ++p)
    {
        ASSERT_EQ (sxpixel::byteOf (back.pixels[p], 0), sxpixel::byteOf (image.pixels[p], 0));
        ASSERT_EQ (sxpixel::byteOf (backFromBytes.pixels[p], 0), sxpixel::byteOf (image.pixels[p], 0));
        for (int c = 1; c < 4; ++c)
            worstFloat = std::max (
                worstFloat, std::abs (sxpixel::byteOf (back.pixels[p], c) - sxpixel::byteOf (image.pixels[p], c)));
        const auto inside = [&] (int c)
        { return sxpixel::byteOf (image.pixels[p], c) >= 40 && sxpixel::byteOf (image.pixels[p], c) <= 215; };
        if (! (inside (1) && inside (2) && inside (3)))
            continue;
        ++interior;
        const Components original = labOf (image.pixels[p]), returned = labOf (backFromBytes.pixels[p]);
        worstDeltaE =
            std::max (worstDeltaE, std::hypot ((double) original[0] - returned[0], (double) original[1] - returned[1],
                                               (double) original[2] - returned[2]));
    }
    EXPECT_LE (worstFloat, 1);
    EXPECT_LE (worstDeltaE, 2.0);
    EXPECT_GT (interior, 1000);
    // In place.
    labBytesToRgba (labBytes, labBytes);
    EXPECT_EQ (std::memcmp (labBytes.pixels, backFromBytes.pixels, 256 * 64 * 4), 0);
}

// L*a*b* values outside the RGB gamut clamp to 0..255 rather than wrapping into their low byte.
TEST (ColourSpacesImages, OutOfGamutLabClamps)
{
    struct Case
    {
        float l, a, b;
    };
    const Case cases[] = { { 100, 127, 127 }, { 100, -128, 127 }, { 100, 0, -128 },
                           { 60, 127, -128 }, { 150, 0, 0 },      { 0, -128, -128 } };
    SxImageRgbaFloat labFloat ((int) std::size (cases), 1);
    SxImageRgbaBytes labBytes ((int) std::size (cases), 1);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        labFloat.pixels[i].v[0] = 300.0f; // an alpha past 255 clamps too
        labFloat.pixels[i].v[1] = cases[i].l;
        labFloat.pixels[i].v[2] = cases[i].a;
        labFloat.pixels[i].v[3] = cases[i].b;
        labBytes.pixels[i] =
            labTestWord (9, (int) packedLabByte (cases[i].l * 2.55), (int) packedLabByte (cases[i].a + 128.0),
                         (int) packedLabByte (cases[i].b + 128.0));
    }
    SxImageRgbaBytes fromFloat ((int) std::size (cases), 1), fromBytes ((int) std::size (cases), 1);
    labFloatToRgba (fromFloat, labFloat);
    labBytesToRgba (fromBytes, labBytes);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        Components rgb {};
        labToRgb (cases[i].l, cases[i].a, cases[i].b, &rgb[0], &rgb[1], &rgb[2]);
        EXPECT_EQ (sxpixel::byteOf (fromFloat.pixels[i], 0), 255) << i;
        EXPECT_EQ (sxpixel::byteOf (fromBytes.pixels[i], 0), 9) << i;
        for (int c = 0; c < 3; ++c)
        {
            const auto expected = (int) packedLabByte (rgb[(size_t) c] * 255.0f);
            EXPECT_EQ (sxpixel::byteOf (fromFloat.pixels[i], c + 1), expected) << "case " << i << " channel " << c;
            // The packed form rounds L*, a*, b* to bytes first, so it lands near, on the same side.
            EXPECT_NEAR (sxpixel::byteOf (fromBytes.pixels[i], c + 1), expected, 8) << "case " << i << " channel " << c;
        }
    }
    // At least one of the cases leaves the gamut above and below (else the test shows nothing).
    float highest = 0.0f;
    for (const auto& c : cases)
    {
        Components rgb {};
        labToRgb (c.l, c.a, c.b, &rgb[0], &rgb[1], &rgb[2]);
        highest = std::max ({ highest, rgb[0], rgb[1], rgb[2] });
    }
    EXPECT_GT (highest, 1.5f);
}

TEST (ColourSpacesImages, LightnessToAndFromBytes)
{
    const float lightness[] = { 0.0f, 50.0f, 100.0f, 100.4f, -3.0f, 130.0f, 99.9f };
    const int expected[] = { 0, 127, 255, 255, 0, 255, 254 };
    const int n = (int) std::size (lightness);
    SxImageRgbaFloat lab (n, 1);
    for (int i = 0; i < n; ++i)
        lab.pixels[i].v[1] = lightness[i];
    SxImageAlphaByte bytes (n, 1);
    lab.lightnessToAlpha (bytes);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (bytes.pixels[i], expected[i]) << "L* " << lightness[i];

    for (int i = 0; i < n; ++i)
        lab.pixels[i].v[0] = 1.0f, lab.pixels[i].v[2] = 2.0f, lab.pixels[i].v[3] = 3.0f;
    SxImageAlphaByte source (n, 1);
    for (int i = 0; i < n; ++i)
        source.pixels[i] = (juce::uint8) (i * 40);
    lab.lightnessFromAlpha (source);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_FLOAT_EQ (lab.pixels[i].v[1], (float) (i * 40) / 255.0f * 100.0f);
        EXPECT_EQ (lab.pixels[i].v[0], 1.0f);
        EXPECT_EQ (lab.pixels[i].v[2], 2.0f);
        EXPECT_EQ (lab.pixels[i].v[3], 3.0f);
    }
}

// A destination smaller than the image it is written from takes the area they share and nothing
// else (the sanitizer build catches a write past it).
TEST (ColourSpacesImages, SmallerDestinationsTakeTheSharedArea)
{
    SxImageRgbaBytes image (7, 5);
    for (int p = 0; p < 35; ++p)
        image.pixels[p] = labTestWord (255, p * 7, 200 - p * 5, p * 3);
    SxImageRgbaBytes smallBytes (3, 2);
    SxImageRgbaFloat smallFloat (3, 2);
    image.toLabBytes (smallBytes);
    image.toLabFloat (smallFloat);
    SxImageRgbaBytes full (7, 5);
    image.toLabBytes (full);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_EQ (smallBytes.getLinePointer (y)[x], full.getLinePointer (y)[x]) << x << "," << y;
            EXPECT_EQ (smallFloat.getLinePointer (y)[x].v[0], 255.0f);
        }
    SxImageRgbaBytes back (2, 3);
    labBytesToRgba (back, full);
    labFloatToRgba (back, smallFloat);
    SxImageAlphaByte lightness (2, 2);
    smallFloat.lightnessToAlpha (lightness);
    smallFloat.lightnessFromAlpha (lightness);
    EXPECT_EQ (sxpixel::byteOf (back.getLinePointer (2)[1], 0), 255); // from the packed form, beyond smallFloat
}

// Not-a-number and infinite components never reach an undefined float-to-integer conversion (the
// sanitizer build checks those): hues give black, images give clamped bytes.
TEST (ColourSpacesImages, NonFiniteValuesStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto* inverse : { hsvToRgb, hslToRgb })
        for (float hue : { nan, inf, -inf })
            EXPECT_EQ (convertColour (inverse, { hue, 1.0f, 1.0f }), (Components { 0.0f, 0.0f, 0.0f })) << hue;

    const float values[] = { nan, inf, -inf, 1e30f, -1e30f };
    const int n = (int) std::size (values);
    SxImageRgbaFloat lab (n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            lab.getLinePointer (y)[x].v[0] = values[x], lab.getLinePointer (y)[x].v[1] = values[y],
                               lab.getLinePointer (y)[x].v[2] = values[(x + y) % n],
                               lab.getLinePointer (y)[x].v[3] = 0.0f;
    SxImageRgbaBytes rgba (n, n);
    labFloatToRgba (rgba, lab);
    EXPECT_EQ (sxpixel::byteOf (rgba.pixels[1], 0), 255); // alpha +infinity
    EXPECT_EQ (sxpixel::byteOf (rgba.pixels[0], 0), 0);   // alpha not a number
    SxImageAlphaByte lightness (n, n);
    lab.lightnessToAlpha (lightness);
    EXPECT_EQ (lightness.pixels[0], 0);
    EXPECT_EQ (lightness.pixels[n], 255);
}
