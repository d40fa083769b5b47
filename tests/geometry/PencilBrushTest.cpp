/*
 * Checks the bytes of the pencil brush's dab against worked numbers and against the plain brush,
 * then checks the strokes and paintings made by the pencil drawings. The brush tests set a size,
 * opacity or texture, build the dab and read it, mostly through dabByte(). The drawing tests share
 * drawingPicture() as their source and judge the result by its properties, such as coordinates,
 * colour and repeatability, not by stored images. The painting test sets the global random
 * generator before each run besides passing a seed, so that two runs start alike.
 */
#include "geometry/strokes/PencilDrawings.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>

namespace pencilbrushtest
{
// Reads the tip at scale 1, where dab coordinates are plain pixel positions. Some tests call it
// without buildDab() first, so getScaledDab() has to deliver a finished tip for a brush that was
// only constructed.
juce::uint8 dabByte (SxBrush& brush, int x, int y)
{
    return brush.getScaledDab (1.0f)->getLinePointer (y)[x];
}

// Light paper with a dark disc and a dark bar: lines and edges for every generator.
SxImageRgbaBytes drawingPicture (int w, int h)
{
    SxImageRgbaBytes picture (w, h);
    // The shorter side sets the disc's size: 3000 x 2000 gives radius 500 around (1050, 1000), so
    // the disc reaches down to about y = 1500.
    const float s = (float) std::min (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float dx = (float) x - (float) w * 0.35f, dy = (float) y - (float) h * 0.5f;
            const bool disc = dx * dx + dy * dy < square (s * 0.25f);
            // All four limits are exclusive and use whole-number division: at width 3000 the bar
            // covers columns 2101 to 2399.
            const bool bar = x > w * 7 / 10 && x < w * 8 / 10 && y > h / 5 && y < h * 4 / 5;
            picture.setPixel (
                disc ? sxpixel::makeWord (255, 40, 60, 120)
                     : (bar ? sxpixel::makeWord (255, 120, 50, 30) : sxpixel::makeWord (255, 235, 230, 220)),
                x, y);
        }
    return picture;
}

// Compares whole words, so a difference in alpha alone counts too. The index runs over a's size,
// so b needs the same width and at least as many rows.
int changedPixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    int n = 0;
    for (int i = 0; i < a.width * a.height; ++i)
        n += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return n;
}
} // namespace pencilbrushtest

using namespace pencilbrushtest;

TEST (PencilBrush, DabSizeAndProfile)
{
    struct Case
    {
        float size;
        int side;
        int x, y;
        int value;
    };
    // Size 10.3: diameter 10, w = trunc(10.99); the centre (5, 5) is full, the rim and corners 0.
    // Size 0.5: diameter 0, a single empty byte.
    const Case cases[] = { { 10.3f, 10, 5, 5, 255 },
                           { 10.3f, 10, 0, 5, 0 },
                           { 10.3f, 10, 0, 0, 0 },
                           { 10.3f, 10, 9, 9, 0 },
                           { 0.5f, 1, 0, 0, 0 } };
    for (const auto& c : cases)
    {
        SxPencilBrush brush (c.size);
        EXPECT_EQ (brush.diameter, std::trunc (c.size));
        brush.buildDab();
        // Stops the test when the side is wrong, since dabByte() could then read outside the dab.
        ASSERT_EQ (brush.dab->width, c.side) << c.size;
        ASSERT_EQ (brush.dab->height, c.side) << c.size;
        EXPECT_EQ (dabByte (brush, c.x, c.y), c.value) << c.size << " at " << c.x << ", " << c.y;
    }
}

TEST (PencilBrush, FallsOffMoreSteeplyThanThePlainBrush)
{
    // Diameter 20: (15, 10) lies half the radius from the centre (10, 10). The pencil tip is
    // (1 - 1/2)^4 = 0.0625 there, the plain brush's smoothstep 0.5.
    SxPencilBrush pencil (20.0f);
    SxBrush plain (20.0f, 1.0f, 1.0f);
    // Both products are truncated: 0.0625 * 255 = 15.9 gives 15, and 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ (dabByte (pencil, 15, 10), 15);
    EXPECT_EQ (dabByte (plain, 15, 10), 127);
    // Every byte of the pencil tip is at most the plain tip's.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_LE (dabByte (pencil, x, y), dabByte (plain, x, y)) << x << ", " << y;
}

TEST (PencilBrush, BuildDabThroughTheBaseBuildsThePencilTip)
{
    SxPencilBrush pencil (20.0f);
    SxBrush& asBrush = pencil;
    // These are the values of the plain brush in the test above, which gives 127 at (15, 10).
    // Reading 15 below therefore shows that a call through the base type reaches the pencil's own
    // profile.
    asBrush.diameter = 20.0f;
    asBrush.softness = 1.0f;
    asBrush.opacity = 1.0f;
    asBrush.buildDab();
    EXPECT_EQ (asBrush.dab->getLinePointer (10)[15], 15);
}

TEST (PencilBrush, OpacityAboveOneIsClampedNotWrapped)
{
    // trunc(1.5 * 255) = 382 would keep only its low byte, 126, at the centre.
    SxPencilBrush brush (20.0f);
    brush.opacity = 1.5f;
    brush.buildDab();
    EXPECT_EQ (dabByte (brush, 10, 10), 255);
    // The limit acts on the opacity before it meets the profile: 1.5 * 0.0625 * 255 would give 23
    // here.
    EXPECT_EQ (dabByte (brush, 15, 10), 15);
    brush.opacity = 0.5f;
    brush.buildDab();
    EXPECT_EQ (dabByte (brush, 10, 10), 127);
}

TEST (PencilBrush, TexturedTipIsThePlainBrushes)
{
    SxPencilBrush pencil (12.0f);
    SxBrush plain (12.0f, 1.0f, 1.0f);
    for (SxBrush* b : { (SxBrush*) &pencil, &plain })
    {
        // The brush owns its texture, so each one gets its own. An 8 x 4 texture at diameter 12
        // makes a dab 12 wide and 12 * 4 / 8 = 6 high.
        b->texture = std::make_unique<SxImageAlphaByte> (8, 4);
        std::fill (b->texture->pixels, b->texture->pixels + 32, (juce::uint8) 200);
        b->buildDab();
    }
    ASSERT_EQ (pencil.dab->height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ (dabByte (pencil, x, y), dabByte (plain, x, y));
}

TEST (PencilDrawings, EdgeStrokesAreFoundSmallAndReturnedInThePicturesCoordinates)
{
    // 3000 x 2000 is worked on at 1501 x 1001: mapping back scales each diameter by 3000 / 1501,
    // and a stroke that was already in the list at (1501, 1001) lands on (3000, 2000).
    const auto picture = drawingPicture (3000, 2000);
    SxStrokeList strokes;
    SxPointList earlier { SxPoint (1501.0f, 1001.0f) };
    // This stroke starts white, yet the loop below expects the new colour on it: the call
    // recolours and rescales the whole list, not just the strokes it adds.
    strokes.emplace_back (earlier, 0xffffffffu, 1.0f);
    strokes[0].mDiameter = 7.0f;
    const juce::uint32 colour = sxpixel::makeWord (255, 200, 10, 20);
    makeEdgePencilStrokes (picture, strokes, 50, 3, 7.6f, colour, 0.5f);

    ASSERT_GT (strokes.size(), 10u);
    EXPECT_FLOAT_EQ (strokes[0].mLine[0].x, 3000.0f);
    EXPECT_FLOAT_EQ (strokes[0].mLine[0].y, 2000.0f);
    float maxX = 0.0f, maxY = 0.0f;
    for (const auto& s : strokes)
    {
        EXPECT_EQ (s.mColor, colour);
        // The requested 7.6 is cut to 7 before scaling, so the new strokes and the earlier one,
        // set to 7 by hand, all end at 7 * 3000 / 1501 = 13.99.
        EXPECT_FLOAT_EQ (s.mDiameter, 7.0f * (3000.0f / 1501.0f));
        for (const auto& p : s.mLine)
        {
            EXPECT_GT (p.x, -10.0f);
            EXPECT_GT (p.y, -10.0f);
            EXPECT_LT (p.x, 3010.0f);
            EXPECT_LT (p.y, 2010.0f);
        }
        // The earlier stroke now lies at (3000, 2000) and would meet both limits below by itself,
        // so just the strokes that were found count.
        if (&s != &strokes[0])
            for (const auto& p : s.mLine)
            {
                maxX = std::max (maxX, p.x);
                maxY = std::max (maxY, p.y);
            }
    }
    // The bar's right edge lies at x = 2400, the disc's lowest point at y = 1500.
    EXPECT_GT (maxX, 2300.0f);
    EXPECT_GT (maxY, 1400.0f);
}

TEST (PencilDrawings, EachDrawingPaintsRepeatablyInItsColours)
{
    const auto source = drawingPicture (240, 160);
    const juce::uint32 edgeColour = sxpixel::makeWord (255, 255, 0, 0);
    struct Case
    {
        const char* name;
        std::function<void (const SxImageRgbaBytes&, SxImageRgbaBytes&, int seed)> draw;
        bool oneColour;
    };
    const SxPencilPaper noPaper;
    const Case cases[] = {
        { "hatched",
          [&] (const SxImageRgbaBytes& s, SxImageRgbaBytes& d, int seed)
          { drawHatchedPencil (s, d, 60, seed, 12.0f, 0.5f, 3.0f, 0.0f, noPaper); },
          false },
        { "segment",
          [&] (const SxImageRgbaBytes& s, SxImageRgbaBytes& d, int seed)
          { drawSegmentPencil (s, d, 60, seed, 3.0f, noPaper); },
          false },
        { "edge",
          [&] (const SxImageRgbaBytes& s, SxImageRgbaBytes& d, int seed)
          { drawEdgePencil (s, d, 60, seed, 3.0f, noPaper, edgeColour, 0.5f); },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxImageRgbaBytes white (240, 160), first (240, 160), second (240, 160);
        white.fill (0xffffffffu);
        first.copyFrom (white);
        second.copyFrom (white);
        seedGlobalRandom (11);
        c.draw (source, first, 4);
        // Seeded again so that the second run starts from the same global state, not from wherever
        // the first run left the generator.
        seedGlobalRandom (11);
        c.draw (source, second, 4);
        EXPECT_TRUE (first.hasSamePixels (second));
        // A drawing that paints nothing would also pass the repeat check above.
        EXPECT_GT (changedPixels (white, first), 200);
        if (c.oneColour)
            // Red over white: green and blue fall together, red stays full.
            for (int i = 0; i < 240 * 160; ++i)
            {
                const juce::uint32 p = first.pixels[i];
                ASSERT_EQ (sxpixel::byteOf (p, 1), 255) << i;
                ASSERT_LE (std::abs (sxpixel::byteOf (p, 2) - sxpixel::byteOf (p, 3)), 1) << i;
            }
    }

    // The destination may be the source.
    SxImageRgbaBytes inPlace (source);
    seedGlobalRandom (11);
    drawSegmentPencil (inPlace, inPlace, 60, 4, 3.0f, noPaper);
    SxImageRgbaBytes apart (source);
    seedGlobalRandom (11);
    drawSegmentPencil (source, apart, 60, 4, 3.0f, noPaper);
    EXPECT_TRUE (inPlace.hasSamePixels (apart));
}
