// Pixel scatter: the offset rule's range, both forms against a plain pass that draws its numbers
// from the framework's generator one at a time, and the draws each pixel consumes.
#include "fxlib/FxScatter.h"
#include "imagecore/pixels/SeededRandom.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Every place of the grid of u values in [0, 1), the largest float below 1 included.
std::vector<float> unitSamples()
{
    std::vector<float> u;
    for (int i = 0; i < 64; ++i)
        u.push_back ((float) i / 64.0f);
    // In float this is 1 - 2^-24, the top value below 1. The 64 even steps stop at 63/64 =
    // 0.984375, so without this entry and the next the upper end of the range would go untested.
    u.push_back (1.0f - std::numeric_limits<float>::epsilon() / 2.0f);
    u.push_back (0.999f);
    return u;
}

// The in-place pass written plainly: three nextFloat calls of a fresh generator per pixel.
template <typename Pixel>
void plainScatter (Pixel* pixels, int w, int h, float radius, int seed, bool fullCircle)
{
    // One generator serves the whole pass, so the y-then-x order of the loops decides which
    // numbers a pixel gets: pixel i uses draws 3i to 3i + 2.
    juce::Random random (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Separate declarators run left to right, which fixes u1, u2, u3 as first, second and
            // third draw. Written as arguments of one call, their order would be unspecified.
            const float u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat();
            const SxScatterOffset d = scatterOffset (u1, u2, u3, radius, fullCircle);
            const int tx = x + (int) d.dx, ty = y + (int) d.dy;
            // A target off the picture is dropped only after its three draws, so later pixels keep
            // their numbers. The pass works in place: a pixel overwritten before its turn passes
            // on the new value.
            if (tx >= 0 && tx < w && ty >= 0 && ty < h)
                pixels[ty * w + tx] = pixels[y * w + x];
        }
}

SxImageRgbaBytes numberedPicture (int w, int h)
{
    SxImageRgbaBytes picture (w, h);
    // The remainder is at most 0xfffffe, so it never carries into the top byte. Pixel 1, for
    // example, is 0x01377a4f.
    for (int i = 0; i < w * h; ++i)
        picture.pixels[i] = 0x01000000u * (juce::uint32) (i % 251) + (juce::uint32) i * 2654435761u % 0xffffffu;
    return picture;
}

SxImageAlphaByte numberedMask (int w, int h)
{
    SxImageAlphaByte mask (w, h);
    // 37 is odd, so 256 consecutive indexes give 256 different values; index 7 gives 259 % 256 =
    // 3.
    for (int i = 0; i < w * h; ++i)
        mask.pixels[i] = (juce::uint8) (i * 37 % 256);
    return mask;
}
} // namespace

TEST (Scatter, OffsetsStayWithinTheFlooredRadius)
{
    const auto u = unitSamples();
    for (const float radius : { 0.0f, 0.4f, 1.0f, 2.5f, 7.3f })
        for (const bool fullCircle : { false, true })
        {
            // Flooring makes the range lopsided for a fractional radius: 0.4 gives -1 .. 0 and 7.3
            // gives -8 .. 7.
            const float low = std::floor (-radius), high = std::floor (radius);
            // Smallest and largest of dx and of dy.
            float seen[2][2] = { { high, low }, { high, low } };
            for (const float u1 : u)
                for (const float u2 : u)
                    for (const float u3 : u)
                    {
                        const SxScatterOffset d = scatterOffset (u1, u2, u3, radius, fullCircle);
                        const float both[2] = { d.dx, d.dy };
                        for (int i = 0; i < 2; ++i)
                        {
                            // A fatal assertion ends the test at the first bad offset instead of
                            // reporting up to 66^3 combinations.
                            ASSERT_GE (both[i], low) << radius << " " << u1 << " " << u2 << " " << u3;
                            ASSERT_LE (both[i], high) << radius << " " << u1 << " " << u2 << " " << u3;
                            // The pair starts inverted, smallest at high and largest at low, so
                            // only offsets really returned can widen it to the full range.
                            seen[i][0] = std::min (seen[i][0], both[i]);
                            seen[i][1] = std::max (seen[i][1], both[i]);
                        }
                    }
            // Each offset reaches the whole range (radius 2.5: -3 .. 2).
            for (int i = 0; i < 2; ++i)
            {
                // Exact comparison is fine because both bounds are whole numbers; for radius 0 the
                // low bound is -0.0, which equals 0.
                EXPECT_EQ (seen[i][0], low) << radius << (i == 0 ? " dx" : " dy");
                EXPECT_EQ (seen[i][1], high) << radius << (i == 0 ? " dx" : " dy");
            }
        }
}

TEST (Scatter, ColourFormTurnsOverHalfTheCircle)
{
    // With u2 near 1 the length is +radius, so the sign of dx is the sign of sin(a): never positive
    // on [-pi, 0), positive somewhere on the full circle.
    const float u2 = 1.0f - std::numeric_limits<float>::epsilon();
    bool fullWentRight = false;
    for (const float u1 : unitSamples())
    {
        // Zero is allowed, since the sine vanishes at -pi and a small negative product may round
        // to it.
        EXPECT_LE (scatterOffset (u1, u2, 0.5f, 4.0f, false).dx, 0.0f) << u1;
        fullWentRight = fullWentRight || scatterOffset (u1, u2, 0.5f, 4.0f, true).dx > 0.0f;
    }
    EXPECT_TRUE (fullWentRight);
}

TEST (Scatter, BothFormsFollowThePlainPass)
{
    // The cases include a single column, a radius larger than the height, a negative seed, and a
    // radius below 1, whose offsets are only -1 and 0.
    const struct
    {
        int w, h;
        float radius;
        int seed;
    } cases[] = { { 13, 9, 2.5f, 0 }, { 40, 3, 6.0f, 7 }, { 1, 17, 1.5f, -3 }, { 31, 23, 0.9f, 123456 } };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes picture = numberedPicture (c.w, c.h), expected = numberedPicture (c.w, c.h);
        scatterPixels (picture, c.radius, c.seed);
        plainScatter (expected.pixels, c.w, c.h, c.radius, c.seed, false);
        EXPECT_TRUE (picture.hasSamePixels (expected)) << c.w << " x " << c.h << " seed " << c.seed;
        // Guards against a vacuous match: if neither pass moved anything, the comparison above
        // would still succeed.
        EXPECT_FALSE (picture.hasSamePixels (numberedPicture (c.w, c.h)));

        SxImageAlphaByte mask = numberedMask (c.w, c.h), expectedMask = numberedMask (c.w, c.h);
        mask.scatter (c.radius, c.seed);
        // The mask form is held to the full circle, the picture form above to half of it.
        plainScatter (expectedMask.pixels, c.w, c.h, c.radius, c.seed, true);
        EXPECT_EQ (std::vector<juce::uint8> (mask.pixels, mask.pixels + c.w * c.h),
                   std::vector<juce::uint8> (expectedMask.pixels, expectedMask.pixels + c.w * c.h))
            << c.w << " x " << c.h << " seed " << c.seed;
    }
}

TEST (Scatter, RadiusZeroKeepsTheImageAndTakesThreeDrawsAPixel)
{
    const int w = 11, h = 7, seed = 99;
    juce::Random reference (seed);
    // For 11 x 7 pixels this skips 231 draws, so the value read next is draw 232.
    for (int i = 0; i < 3 * w * h; ++i)
        reference.nextFloat();
    const float following = reference.nextFloat();

    const SxImageRgbaBytes original = numberedPicture (w, h);
    SxImageRgbaBytes picture (original);
    scatterPixels (picture, 0.0f, seed);
    EXPECT_TRUE (picture.hasSamePixels (original));
    // Reading the shared generator also advances it, so this must be the first read after the
    // scatter.
    EXPECT_EQ (nextGlobalRandomFloat(), following);

    const SxImageAlphaByte originalMask = numberedMask (w, h);
    SxImageAlphaByte mask (originalMask);
    mask.scatter (0.0f, seed);
    EXPECT_EQ (std::vector<juce::uint8> (mask.pixels, mask.pixels + w * h),
               std::vector<juce::uint8> (originalMask.pixels, originalMask.pixels + w * h));
    // The same value is expected again, which holds only if the mask form reseeds the shared
    // generator rather than continuing from the picture's pass.
    EXPECT_EQ (nextGlobalRandomFloat(), following);
}

TEST (Scatter, SameSeedRepeatsAndAnotherDiffers)
{
    const auto run = [] (int seed)
    {
        SxImageRgbaBytes picture = numberedPicture (40, 30);
        nextGlobalRandomFloat(); // whatever came before does not matter
        scatterPixels (picture, 3.0f, seed);
        return picture;
    };
    const SxImageRgbaBytes first = run (5);
    EXPECT_TRUE (run (5).hasSamePixels (first));
    EXPECT_FALSE (run (6).hasSamePixels (first));
}
