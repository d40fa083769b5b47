/*
 * Checks that warping a picture by a height field gives exactly the bytes of a simple rule applied
 * pixel by pixel. The rule is warpByHeightAround(), which moves a sampling position along the line
 * to a centre, followed by a bilinear sample kept inside the picture. perspectiveRows() writes to
 * a second image and is compared with that rule; perspectiveWarp() works in place and is compared
 * with both, for several processor counts and step widths. Pictures are random, so a sample taken
 * from a wrong place shows up as a wrong byte.
 */
#include "geometry/shading/PerspectiveWarp.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace perspectivewarptest
{
// Fills whole words, so alpha is random too. Neighbouring pixels have nothing in common, which
// makes even a small error in the sampling position visible. The same seed gives the same picture
// again.
std::unique_ptr<SxImageRgbaBytes> warpPicture (int width, int height, int seed)
{
    juce::Random random (seed);
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int i = 0; i < width * height; ++i)
        picture->pixels[i] = (juce::uint32) random.nextInt();
    return picture;
}

// Heights lie from 0 up to, but not including, top. A top of 0 makes the field wholly zero, and a
// negative top makes a field of negative heights.
FloatPlane warpHeights (int width, int height, int seed, float top)
{
    juce::Random random (seed);
    FloatPlane plane (width, height);
    for (int i = 0; i < width * height; ++i)
        plane.data[i] = random.nextFloat() * top;
    return plane;
}

// The plane is handed over by pointer, and each test declares it before the material so that it
// lives at least as long. bumpWarp is set after prepare(), so the value asked for is the one that
// stands.
SxMaterial warpMaterial (FloatPlane* heights, float bumpWarp)
{
    SxMaterial material;
    material.prepare (heights, false);
    material.bumpWarp = bumpWarp;
    return material;
}

using Warp = std::function<void (SxImageRgbaBytes&, const FloatPlane&, const SxMaterial&)>;

// Gives both entry points one signature so that a test can loop over them. The perspective form
// needs a centre as well and gets half the width and height, for example (18.5, 14.5) for 37 x 29,
// which is not a whole pixel.
std::vector<std::pair<const char*, Warp>> bothWarps()
{
    return { { "material", [] (SxImageRgbaBytes& image, const FloatPlane& h, const SxMaterial& m)
               { warpByMaterial (image, h, m); } },
             { "perspective", [] (SxImageRgbaBytes& image, const FloatPlane& h, const SxMaterial& m) {
                  perspectiveWarp (image, h, m, SxPoint ((float) image.width / 2.0f, (float) image.height / 2.0f));
              } } };
}
} // namespace perspectivewarptest

using namespace perspectivewarptest;

TEST (PerspectiveWarp, ZeroFieldOrZeroWarpLeavesTheImage)
{
    struct Case
    {
        const char* name;
        float top, bumpWarp;
    };
    // Either factor being zero must cancel the move: flat ground with a strong warp, or real
    // relief with no warp. Positions then stay on whole pixels, where sampling returns the pixel
    // itself.
    const Case cases[] = { { "zero field", 0.0f, 0.8f }, { "zero bumpWarp", 3.0f, 0.0f } };
    for (const auto& c : cases)
        for (const auto& warp : bothWarps())
        {
            SCOPED_TRACE (testing::Message() << c.name << " " << warp.first);
            auto heights = warpHeights (37, 29, 1, c.top);
            const auto material = warpMaterial (&heights, c.bumpWarp);
            auto picture = warpPicture (37, 29, 2);
            const SxImageRgbaBytes before (*picture);
            warp.second (*picture, heights, material);
            EXPECT_TRUE (picture->hasSamePixels (before));
        }
}

TEST (PerspectiveWarp, TheCentreNeverMovesAndRaisedContentSpreadsOutward)
{
    auto heights = warpHeights (64, 48, 3, 5.0f);
    const float centre[2] = { 20.0f, 30.0f };
    float x = centre[0], y = centre[1];
    warpByHeightAround (x, y, centre, heights, 0.9f);
    // Exact equality is meant: the offset from the centre is zero, so no height or amount can add
    // to it, not even a rounding error.
    EXPECT_EQ (x, centre[0]);
    EXPECT_EQ (y, centre[1]);
    // Positive heights pull the sampling position towards the centre.
    float rx = 40.0f, ry = 10.0f;
    warpByHeightAround (rx, ry, centre, heights, 0.1f);
    EXPECT_LT (rx, 40.0f);
    EXPECT_GT (ry, 10.0f);

    const auto material = warpMaterial (&heights, 0.7f);
    auto picture = warpPicture (64, 48, 4);
    const SxImageRgbaBytes before (*picture);
    perspectiveWarp (*picture, heights, material, SxPoint (20.0f, 30.0f));
    EXPECT_EQ (picture->getPixel (20, 30), before.getPixel (20, 30));
    // Without this a warp that does nothing would pass the check of the centre pixel.
    EXPECT_FALSE (picture->hasSamePixels (before));
}

TEST (PerspectiveWarp, BandsGiveTheSameBytesAsOneBandForEveryProcessorCount)
{
    // Heights 1 to 3 leave fewer rows than processors in some runs, so the split has to cope with
    // bands that would be empty.
    for (int height : { 1, 2, 3, 50 })
    {
        auto heights = warpHeights (41, height, 5, 4.0f);
        const auto material = warpMaterial (&heights, 0.6f);
        auto source = warpPicture (41, height, 6);
        SxImageRgbaBytes expected (41, height);
        // The box names the last column and row, not the size: 0 to 40 for a width of 41. At
        // height 1 its top and bottom are both 0 and it still covers one row.
        perspectiveRows (*source, expected, heights, material, SxPoint (13.0f, (float) height * 0.4f),
                         FloatBox (0.0f, 0.0f, 40.0f, (float) (height - 1)));
        for (int cpus = 1; cpus <= 4; ++cpus)
        {
            SCOPED_TRACE (testing::Message() << "height " << height << " cpus " << cpus);
            ScopedNumberOfCpusForTesting forced (cpus);
            // The warp overwrites its image, so each processor count starts from a fresh copy of
            // the source.
            SxImageRgbaBytes warped (*source);
            perspectiveWarp (warped, heights, material, SxPoint (13.0f, (float) height * 0.4f));
            EXPECT_TRUE (warped.hasSamePixels (expected));
        }
    }
}

TEST (PerspectiveWarp, RowsGiveTheBytesOfThePerPointRule)
{
    // A field smaller than the picture and a centre off the middle: every pixel must be the
    // bilinear sample at warpByHeightAround's position, kept inside the picture.
    struct Case
    {
        int fieldWidth, fieldHeight;
        float bumpWarp;
    };
    // The second field covers just part of the 53 x 31 picture, so positions beyond it are tested
    // too. The negative warp pushes sampling positions away from the centre and over the border,
    // where the clamp decides the result.
    const Case cases[] = { { 53, 31, 0.9f }, { 20, 12, 2.5f }, { 53, 31, -0.7f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fieldWidth << " x " << c.fieldHeight << " warp " << c.bumpWarp);
        auto heights = warpHeights (c.fieldWidth, c.fieldHeight, 7, 6.0f);
        const auto material = warpMaterial (&heights, c.bumpWarp);
        auto source = warpPicture (53, 31, 8);
        SxImageRgbaBytes warped (53, 31);
        const SxPoint centre (17.5f, 9.0f);
        perspectiveRows (*source, warped, heights, material, centre, FloatBox (0.0f, 0.0f, 52.0f, 30.0f));
        // The warp grows with the picture's width, with 1024 as the unit: 0.9 * 53 / 1024 is about
        // 0.047. The same formula has to be used wherever the per-point rule serves as the
        // reference.
        const float amount = c.bumpWarp * 53.0f / 1024.0f;
        const float middle[2] = { centre.x, centre.y };
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 53; ++x)
            {
                float u = (float) x, v = (float) y;
                warpByHeightAround (u, v, middle, heights, amount);
                const juce::uint32 expected =
                    source->sample (juce::jlimit (0.0f, 52.0f, u), juce::jlimit (0.0f, 30.0f, v), 1);
                ASSERT_EQ (warped.getPixel (x, y), expected) << x << "," << y;
            }
    }
}

TEST (PerspectiveWarp, EveryRoadGivesTheBytesOfThePerPointRule)
{
    // The warp in place keeps only the rows around the one it writes, and the wide forms sample
    // eight or sixteen pixels at once: all must give the per-point rule's bytes, also where the rows to keep
    // cannot be bounded (a field lower than the picture, a height that is not a number, a move
    // longer than the picture) and where the field is narrower than the picture.
    struct Case
    {
        const char* name;
        int width, fieldWidth, fieldHeight;
        float top, bumpWarp;
        SxPoint centre;
        bool notANumber;
        bool gentle = false; // a smooth relief, where neighbours read neighbours
    };
    // The widths decide what is left over after the wide steps: 203 leaves 3 pixels after eights
    // and 11 after sixteens, 200 fits eights but leaves 8 after sixteens, and 208 fits both.
    const Case cases[] = {
        { "gentle relief", 203, 203, 67, 3.0f, 2.5f, SxPoint (90.0f, 30.0f), false, true },
        { "gentle relief, whole steps of eight", 200, 200, 67, 3.0f, -2.5f, SxPoint (100.0f, 33.0f), false, true },
        { "field of the picture's size", 203, 203, 67, 6.0f, 0.9f, SxPoint (71.0f, 20.0f), false },
        { "negative heights and warp", 203, 203, 67, -5.0f, -1.3f, SxPoint (150.5f, 60.0f), false },
        // Pushed outward, the last row's last pixels sample the picture's very last pixel.
        { "whole steps of eight, pushed outward", 200, 200, 67, 6.0f, -1.5f, SxPoint (100.0f, 33.0f), false },
        { "whole steps of sixteen, pushed outward", 208, 208, 67, 6.0f, -1.5f, SxPoint (104.0f, 33.0f), false },
        { "gentle relief, whole steps of sixteen", 208, 208, 67, 3.0f, -2.5f, SxPoint (104.0f, 33.0f), false, true },
        { "field narrower than the picture", 203, 150, 67, 6.0f, 0.9f, SxPoint (101.0f, 33.0f), false },
        { "field taller and wider", 203, 260, 90, 4.0f, 2.0f, SxPoint (101.0f, 33.0f), false },
        { "field lower than the picture", 203, 203, 40, 6.0f, 0.9f, SxPoint (101.0f, 33.0f), false },
        { "moves longer than the picture", 203, 203, 67, 6.0f, 60.0f, SxPoint (10.0f, 5.0f), false },
        { "a height that is not a number", 203, 203, 67, 6.0f, 0.9f, SxPoint (101.0f, 33.0f), true },
    };
    constexpr int height = 67;
    // The two switches outlive the test, so the destructor turns them on again however the test
    // ends, also when an ASSERT returns early. Without it later tests would run with whatever form
    // came last.
    struct Restore
    {
        ~Restore()
        {
            sxrows::allowAvx2 (true);
            sxrows::allowAvx512 (true);
        }
    } restore;
    // The forms the processor may pick from: one pixel, eight and sixteen a step (each falls back
    // to the narrower ones where the processor lacks it).
    const std::pair<const char*, std::pair<bool, bool>> forms[] = { { "one pixel at a time", { false, false } },
                                                                    { "eight a step", { true, false } },
                                                                    { "sixteen a step", { true, true } } };
    for (const auto& c : cases)
    {
        const int width = c.width;
        auto heights = warpHeights (c.fieldWidth, c.fieldHeight, 9, c.top);
        // Replaces the random heights by a slow wave between 0 and top. One period is about 126
        // pixels across and 90 down, so neighbouring pixels move by nearly the same amount.
        if (c.gentle)
            for (int y = 0; y < c.fieldHeight; ++y)
                for (int x = 0; x < c.fieldWidth; ++x)
                    heights.getLinePointer (y)[x] =
                        c.top * (0.5f + 0.5f * std::sin ((float) x * 0.05f) * std::cos ((float) y * 0.07f));
        // Set last so that nothing overwrites it. The field has to be at least 121 wide and 41
        // high for this position to exist.
        if (c.notANumber)
            heights.getLinePointer (40)[120] = std::numeric_limits<float>::quiet_NaN();
        const auto material = warpMaterial (&heights, c.bumpWarp);
        auto source = warpPicture (width, height, 10);
        SxImageRgbaBytes expected (width, height);
        const float amount = c.bumpWarp * (float) width / 1024.0f;
        const float middle[2] = { c.centre.x, c.centre.y };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float u = (float) x, v = (float) y;
                warpByHeightAround (u, v, middle, heights, amount);
                expected.getLinePointer (y)[x] = source->sample (juce::jlimit (0.0f, (float) (width - 1), u),
                                                                 juce::jlimit (0.0f, (float) (height - 1), v), 1);
            }
        // If the rule moved nothing in a case, a road that leaves the picture alone would pass, so
        // such a case stops the test.
        ASSERT_FALSE (expected.hasSamePixels (*source)) << c.name;
        for (const auto& [form, allowed] : forms)
        {
            // Both switches are set for each form before either road runs, and the reference above
            // does not depend on them, so it is computed once per case.
            sxrows::allowAvx2 (allowed.first);
            sxrows::allowAvx512 (allowed.second);
            SCOPED_TRACE (testing::Message() << c.name << ", " << form);
            SxImageRgbaBytes rows (width, height);
            perspectiveRows (*source, rows, heights, material, c.centre,
                             FloatBox (0.0f, 0.0f, (float) (width - 1), (float) (height - 1)));
            EXPECT_TRUE (rows.hasSamePixels (expected)) << "rows";
            for (const int cpus : { 1, 2 })
            {
                ScopedNumberOfCpusForTesting forced (cpus);
                SxImageRgbaBytes warped (*source);
                perspectiveWarp (warped, heights, material, c.centre);
                EXPECT_TRUE (warped.hasSamePixels (expected)) << cpus << " processors";
            }
        }
    }
}
