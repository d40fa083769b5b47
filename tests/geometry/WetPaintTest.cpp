#include "imagecore/pixels/SxBrush.h"
#include "geometry/strokes/WetPaint.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <array>
#include <thread>
#include <vector>

namespace wetpainttest
{
using Pixel = std::array<juce::uint8, 4>; // alpha, red, green, blue

Pixel over8 (Pixel destination, const Pixel& source, juce::uint32 amount)
{
    paintOverPixel8 (destination.data(), source.data(), amount);
    return destination;
}

SxStroke strokeOf (int points, float y0, juce::uint32 colour)
{
    SxPointList line;
    for (int i = 0; i < points; ++i)
        line.emplace_back (6.0f + 4.0f * (float) i, y0);
    return SxStroke (line, colour, 1.0f);
}
} // namespace wetpainttest

using namespace wetpainttest;

TEST (WetPaint, PixelMixingRules)
{
    const Pixel opaque { 255, 10, 200, 30 }, under { 255, 100, 100, 100 };
    // Amount 256 gives coverage 255: the source is copied.
    EXPECT_EQ (over8 (under, opaque, 256), opaque);
    // Amount 255 gives 254: a mix, near the source but not it.
    const Pixel mixed = over8 (under, opaque, 255);
    EXPECT_NE (mixed, opaque);
    EXPECT_EQ (mixed[0], 255);
    EXPECT_NEAR (mixed[1], 10, 2);
    EXPECT_NEAR (mixed[2], 200, 2);
    // Nothing happens at coverage 0.
    EXPECT_EQ (over8 (under, opaque, 0), under);
    EXPECT_EQ (over8 (under, Pixel { 0, 1, 2, 3 }, 256), under);
    // Over a transparent pixel the colour becomes the source's, the alpha the coverage.
    EXPECT_EQ (over8 (Pixel { 0, 50, 60, 70 }, Pixel { 128, 10, 20, 30 }, 256), (Pixel { 128, 10, 20, 30 }));
    // The 16-bit form shifts by 16: amount 255 * 257 with an opaque source covers 254.
    Pixel sixteen = under;
    paintOverPixel16 (sixteen.data(), opaque.data(), 255u * 257u);
    EXPECT_EQ (sixteen, mixed);
}

TEST (WetPaint, TablesBuiltOnceFromFourThreads)
{
    // Four first users at once; under the sanitizer build a race in the fill shows here.
    std::vector<Pixel> results (4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&results, t] {
                results[(size_t) t] = over8 (Pixel { 200, 40, 80, 120 }, Pixel { 90, 250, 0, 7 }, 200);
            });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ (r, results[0]);
    EXPECT_EQ (results[0], over8 (Pixel { 200, 40, 80, 120 }, Pixel { 90, 250, 0, 7 }, 200));
}

TEST (WetPaint, ShortStrokesLeaveThePicture)
{
    SxImageRgbaBytes picture (40, 20);
    picture.fill (sxpixel::makeWord (255, 30, 60, 90));
    SxImageRgbaBytes before (picture);
    SxBrush brush (6.0f, 0.5f, 1.0f);
    renderPaintPickupStrokes (picture, { strokeOf (5, 10.0f, 0xff0000ffu), strokeOf (1, 5.0f, 0xff0000ffu) }, brush,
                              1.0f, 3, false, 0.5f);
    EXPECT_TRUE (picture.hasSamePixels (before));
    renderPaintPickupStrokes (picture, { strokeOf (6, 10.0f, 0xff0000ffu) }, brush, 1.0f, 3, false, 0.5f);
    EXPECT_FALSE (picture.hasSamePixels (before));
    // Opacity 0 never changes the picture.
    SxImageRgbaBytes untouched (before);
    renderPaintPickupStrokes (untouched, { strokeOf (8, 10.0f, 0xff0000ffu) }, brush, 0.0f, 3, false, 0.5f);
    EXPECT_TRUE (untouched.hasSamePixels (before));
}

TEST (WetPaint, PickupCarriesTheColourBeneathAlongTheStroke)
{
    // Blue on the left half, green on the right; a red stroke runs from left to right.
    const auto run = [] (float pickup)
    {
        SxImageRgbaBytes picture (80, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x)
                picture.setPixel (x < 40 ? sxpixel::makeWord (255, 0, 0, 255) : sxpixel::makeWord (255, 0, 255, 0), x,
                                  y);
        SxBrush brush (8.0f, 0.3f, 1.0f);
        SxPointList line;
        for (int i = 0; i < 18; ++i)
            line.emplace_back (6.0f + 4.0f * (float) i, 10.0f);
        renderPaintPickupStrokes (picture, { SxStroke (line, sxpixel::makeWord (255, 255, 0, 0), 1.0f) }, brush, 1.0f,
                                  1, false, pickup);
        int blueOnTheRight = 0, redOnTheRight = 0;
        for (int x = 50; x < 70; ++x)
        {
            blueOnTheRight += sxpixel::byteOf (picture.getPixel (x, 10), 3);
            redOnTheRight += sxpixel::byteOf (picture.getPixel (x, 10), 1);
        }
        return std::make_pair (blueOnTheRight, redOnTheRight);
    };
    const auto dry = run (0.0f);
    EXPECT_EQ (dry.first, 0); // pickup 0 lays only the stroke's own colour
    EXPECT_GT (dry.second, 20 * 100);
    const auto wet = run (0.8f);
    EXPECT_GT (wet.first, 0); // the blue picked up on the left is smeared onto the green
    EXPECT_LT (wet.second, dry.second);
}
