// Tensor diffusion and line-integral smoothing: sweep counts, flat masks and 255 surviving the
// diffusion, the direction sets of the line integral, flat pictures kept, pixels without samples
// kept, and the refused arguments returning at once.
#include "fxlib/cimg/TensorDiffusion.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <CImg.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

using namespace tensordiffusioninternal;

namespace
{
// A disc of level 220 on a ground of 30, with radius just under 9.5 (squared distance below 90),
// centred at half the width and a third of the height. Its edge gives the smoothing something to
// change.
SxImageAlphaByte diffusionPattern (int w, int h)
{
    SxImageAlphaByte m (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.getLinePointer (y)[x] =
                (juce::uint8) ((x - w / 2) * (x - w / 2) + (y - h / 3) * (y - h / 3) < 90 ? 220 : 30);
    return m;
}

SxImageRgbaBytes diffusionPicture (int w, int h)
{
    const auto m = diffusionPattern (w, h);
    SxImageRgbaBytes p (w, h);
    // The first component steps by 7 and so differs between neighbours, which would expose any
    // mixing of it. The last one runs against the mask: 35 inside the disc and 225 outside.
    for (int i = 0; i < w * h; ++i)
        p.pixels[i] = sxpixel::makeWord ((i * 7) % 256, m.pixels[i], (m.pixels[i] + i) % 256, 255 - m.pixels[i]);
    return p;
}
} // namespace

TEST (TensorDiffusion, SweepCounts)
{
    // In the third case the height is the longer side: 2048 / 1024 = 2, so trunc(24) + 1 = 25.
    // Strength 0.05 gives trunc(0.6) + 1 = 1. For -1 the formula would give -11, and the expected
    // count is 0.
    struct Case
    {
        float strength;
        int w, h, sweeps;
    };
    // trunc(strength * 12 * s) + 1, s = the longer side / 1024; strength 0 still sweeps once.
    for (const Case& c : { Case { 0.0f, 50, 40, 1 }, Case { 1.0f, 1024, 10, 13 }, Case { 1.0f, 10, 2048, 25 },
                           Case { 0.05f, 1024, 1024, 1 }, Case { -1.0f, 1024, 1024, 0 } })
        EXPECT_EQ (diffusionSweeps (c.strength, c.w, c.h), c.sweeps) << c.strength << " " << c.w << " x " << c.h;
}

TEST (TensorDiffusion, FlatMasksStayFlatAnd255ComesBack)
{
    for (int level : { 0, 77, 255 })
    {
        SxImageAlphaByte mask (50, 36);
        std::memset (mask.pixels, level, 50 * 36);
        // For a longer side of 50 the sweep formula gives trunc(1.17) + 1 = 2, so the flat result
        // is not owed to a count of zero.
        tensorDiffuseAlpha (mask, 2.0f, false, nullptr);
        for (int i = 0; i < 50 * 36; ++i)
            ASSERT_EQ (mask.pixels[i], level) << i;
    }
}

TEST (TensorDiffusion, StrengthZeroStillSweepsAndNegativeDoesNot)
{
    const auto pattern = diffusionPattern (60, 45);
    SxImageAlphaByte zero (pattern), negative (pattern);
    tensorDiffuseAlpha (zero, 0.0f, false, nullptr);
    // At this size the plain formula would give trunc(-0.7) + 1 = 1 sweep, so a negative strength
    // needs a case of its own to leave the mask unchanged.
    tensorDiffuseAlpha (negative, -1.0f, false, nullptr);
    EXPECT_NE (std::memcmp (zero.pixels, pattern.pixels, 60 * 45), 0);
    EXPECT_EQ (std::memcmp (negative.pixels, pattern.pixels, 60 * 45), 0);

    // A field of another size is refused.
    const auto wrong = diffusionTensorsFromGrey (SxImageAlphaByte (10, 10));
    SxImageAlphaByte refused (pattern);
    // Strength 5 would mean trunc(3.5) + 1 = 4 sweeps on this mask, so only the refusal of the 10
    // x 10 field can leave it as it was.
    tensorDiffuseAlpha (refused, 5.0f, false, &wrong);
    EXPECT_EQ (std::memcmp (refused.pixels, pattern.pixels, 60 * 45), 0);
}

TEST (TensorDiffusion, ColourDiffusionKeepsAlphaAndChangesTheColours)
{
    const auto picture = diffusionPicture (64, 48);
    SxImageRgbaBytes diffused (picture);
    tensorDiffuseRgba (diffused, 3.0f, true);
    // Equal pictures would pass the alpha loop below without any diffusion, so a change is
    // demanded first.
    EXPECT_FALSE (diffused.hasSamePixels (picture));
    for (int i = 0; i < 64 * 48; ++i)
        ASSERT_EQ (sxpixel::alphaOf (diffused.pixels[i]), sxpixel::alphaOf (picture.pixels[i])) << i;
}

TEST (LineIntegralSmooth, DirectionSets)
{
    // The number of directions is the count of whole steps that fit in 360, and the first angle is
    // half the remainder. For 70 that is 5 steps with 10 left over, so the set starts at 5 and
    // ends at 285; 355 is not part of it. A step below 1 gives an empty set.
    EXPECT_EQ (lineIntegralAngles (90.0f), (std::vector<float> { 0.0f, 90.0f, 180.0f, 270.0f }));
    EXPECT_EQ (lineIntegralAngles (70.0f), (std::vector<float> { 5.0f, 75.0f, 145.0f, 215.0f, 285.0f }));
    EXPECT_EQ (lineIntegralAngles (100.0f), (std::vector<float> { 30.0f, 130.0f, 230.0f }));
    EXPECT_EQ (lineIntegralAngles (360.0f), (std::vector<float> { 0.0f }));
    EXPECT_TRUE (lineIntegralAngles (0.5f).empty());
}

TEST (LineIntegralSmooth, FlatPictureStaysFlatWithFourDirections)
{
    // Four directions, each streamline mean 200 divided by 4: 50 four times.
    SxImageRgbaBytes picture (40, 30);
    // 200 / 4 = 50 is exact, so the four shares add up to 200 again and the test can ask for
    // equality instead of a tolerance.
    picture.fill (sxpixel::makeWord (90, 200, 200, 200));
    lineIntegralSmoothRgba (picture, 20.0f, 0.8f, 90.0f, 1.0f, nullptr, nullptr);
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ (picture.pixels[i], sxpixel::makeWord (90, 200, 200, 200)) << i;
}

TEST (LineIntegralSmooth, SmoothsAndKeepsPixelsWithoutSamples)
{
    const auto picture = diffusionPicture (48, 40);
    SxImageRgbaBytes smoothed (picture);
    lineIntegralSmoothRgba (smoothed, 30.0f, 0.8f, 45.0f, 1.0f, nullptr, nullptr);
    EXPECT_FALSE (smoothed.hasSamePixels (picture));
    for (int i = 0; i < 48 * 40; ++i)
        ASSERT_EQ (sxpixel::alphaOf (smoothed.pixels[i]), sxpixel::alphaOf (picture.pixels[i]));

    // A mask of 0 (and a length factor of 0) gives no pixel any streamline: nothing changes.
    SxImageAlphaByte none (48, 40);
    // The test never writes to the mask above, so it relies on a new SxImageAlphaByte starting at
    // zero.
    SxImageRgbaBytes masked (picture), noLength (picture);
    lineIntegralSmoothRgba (masked, 30.0f, 0.8f, 45.0f, 1.0f, nullptr, &none);
    lineIntegralSmoothRgba (noLength, 30.0f, 0.8f, 45.0f, 0.0f, nullptr, nullptr);
    EXPECT_TRUE (masked.hasSamePixels (picture));
    EXPECT_TRUE (noLength.hasSamePixels (picture));

    // Half the mask open: the closed half keeps its pixels.
    SxImageAlphaByte half (48, 40);
    // Opens the left 24 of the 48 columns. The right half is not written and again relies on the
    // zero start.
    for (int y = 0; y < 40; ++y)
        std::memset (half.getLinePointer (y), 255, 24);
    SxImageRgbaBytes halfMasked (picture);
    lineIntegralSmoothRgba (halfMasked, 30.0f, 0.8f, 45.0f, 1.0f, nullptr, &half);
    // Only the closed columns are compared; the open ones are free to change.
    for (int y = 0; y < 40; ++y)
        for (int x = 24; x < 48; ++x)
            ASSERT_EQ (halfMasked.getPixel (x, y), picture.getPixel (x, y)) << x << "," << y;
}

TEST (LineIntegralSmooth, RefusedArgumentsReturnAtOnce)
{
    // Each of these would divide by zero or walk a streamline forever; each must return with the
    // picture as it was (the test's time-out is the hang guard).
    const auto picture = diffusionPicture (30, 20);
    // NaN compares false with every number, so a check such as step <= 0 would let it through.
    // That is why it has a case beside zero and the negative step.
    struct Case
    {
        const char* name;
        float step, angleStep;
    };
    for (const Case& c : { Case { "step 0", 0.0f, 45.0f }, Case { "negative step", -0.5f, 45.0f },
                           Case { "angle step below 1", 0.8f, 0.5f }, Case { "angle step 0", 0.8f, 0.0f },
                           Case { "not a number", std::nanf (""), 45.0f } })
    {
        SxImageRgbaBytes p (picture);
        lineIntegralSmoothRgba (p, 30.0f, c.step, c.angleStep, 1.0f, nullptr, nullptr);
        EXPECT_TRUE (p.hasSamePixels (picture)) << c.name;

        // The same arguments go straight to lineIntegralSmooth with a ready field, so the refusal
        // must hold there too and not just in the RGBA wrapper.
        auto bytes = cimgFromRgba (picture);
        const auto field = diffusionTensorsFromGrey (SxImageAlphaByte (picture));
        lineIntegralSmooth (bytes, field, 30.0f, c.step, c.angleStep, 1.0f, nullptr);
        // Starts as a copy of the picture, so whatever cimgToRgba leaves unwritten compares equal
        // and only the values it writes are tested.
        SxImageRgbaBytes back (picture);
        cimgToRgba (bytes, back);
        EXPECT_TRUE (back.hasSamePixels (picture)) << c.name;
    }
}
