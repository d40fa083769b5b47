/*
 * Draws small strokes into blank images and reads single pixels back to pin down how pencil and
 * brush dabs are laid, faded and textured, then checks the line walk and segment search on 8-bit
 * masks. Many expected pixels are exact words, so the checked pixel sits on a dab centre. New
 * images and masks are taken to start at zero, and the helpers rely on that. The empty-list test
 * also reseeds the process-wide random generator.
 */
#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/SxBrush.h"
#include "geometry/strokes/StrokeRenderers.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace strokerendererstest
{
// Arguments run alpha, red, green, blue, and alpha ends up in the lowest byte of the word, so
// masking with ~0xff compares the colour alone.
const juce::uint32 opaqueRed = sxpixel::makeWord (255, 255, 0, 0);

SxStroke strokeThrough (const SxPointList& points, float opacity = 1.0f)
{
    SxPointList line = points;
    return SxStroke (line, opaqueRed, opacity);
}

SxImageAlphaByte discMask (int size, float cx, float cy, float radius)
{
    SxImageAlphaByte mask (size, size);
    // Distance is taken between whole pixel coordinates and the rim counts: with centre 40 and
    // radius 20, (60, 40) is set and (61, 40) is not. Pixels outside keep the mask's initial zero.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (square ((float) x - cx) + square ((float) y - cy) <= radius * radius)
                mask.getLinePointer (y)[x] = 255;
    return mask;
}
} // namespace strokerendererstest

using namespace strokerendererstest;

TEST (StrokeRenderers, PencilStrokesFadeOverTheirSecondHalf)
{
    // Ten points far apart on a diagonal, a hard one-pixel-wide tip: the alpha at each centre is
    // the dab's coverage there.
    SxPointList points;
    for (int i = 0; i < 10; ++i)
        points.emplace_back (10.0f + 20.0f * (float) i, 10.0f + 20.0f * (float) i);
    SxImageRgbaBytes image (210, 210);
    SxBrush brush (3.0f, 0.0f, 1.0f);
    renderPencilStrokes (image, { strokeThrough (points) }, brush, 0.0f, nullptr, 1.0f, false);

    // Point 0 gets no dab; 1..5 full; then (1 - (i - 5) / 5)^2: 0.64, 0.36, 0.16, 0.04.
    const float fades[] = { 0.0f, 1, 1, 1, 1, 1, 0.64f, 0.36f, 0.16f, 0.04f };
    for (int i = 0; i < 10; ++i)
    {
        const int at = 10 + 20 * i;
        // One level of slack covers rounding: 0.64 * 255 is 163.2 and 0.04 * 255 is 10.2.
        EXPECT_NEAR (sxpixel::alphaOf (image.getPixel (at, at)), fades[i] * 255.0f, 1.0f) << i;
    }
}

TEST (StrokeRenderers, StraightStrokesDrawAndOnlyRepeatedPointsAreSkipped)
{
    struct Case
    {
        const char* name;
        SxPointList points;
        std::vector<std::pair<int, int>> painted, bare;
    };
    // A stroke of several points leaves its first point bare, while a lone point still gets a dab.
    // In the repeat case (30, 30) must be painted although the last step has no length.
    const std::vector<Case> cases {
        { "horizontal", { { 5, 20 }, { 15, 20 }, { 25, 20 }, { 35, 20 } }, { { 15, 20 }, { 35, 20 } }, { { 5, 20 } } },
        { "vertical", { { 20, 5 }, { 20, 15 }, { 20, 25 } }, { { 20, 15 }, { 20, 25 } }, { { 20, 5 } } },
        { "repeat", { { 5, 5 }, { 30, 30 }, { 30, 30 } }, { { 30, 30 } }, { { 5, 5 } } },
        { "single point", { { 12, 12 } }, { { 12, 12 } }, {} },
    };
    for (const bool pencil : { true, false })
        for (const auto& c : cases)
        {
            SxImageRgbaBytes image (40, 40);
            SxBrush brush (3.0f, 0.0f, 1.0f);
            if (pencil)
                renderPencilStrokes (image, { strokeThrough (c.points) }, brush, 0.0f, nullptr, 1.0f, false);
            else
                renderBrushStrokes (image, { strokeThrough (c.points, 0.1f) }, brush, false);
            // Pencil dabs fade toward the end of a stroke: painted means red with some alpha.
            for (auto [x, y] : c.painted)
            {
                EXPECT_EQ (image.getPixel (x, y) & ~0xffu, opaqueRed & ~0xffu) << c.name << " " << x << "," << y;
                EXPECT_GT (sxpixel::alphaOf (image.getPixel (x, y)), 0) << c.name << " " << x << "," << y;
            }
            for (auto [x, y] : c.bare)
                EXPECT_EQ (image.getPixel (x, y), 0u) << c.name << " " << x << "," << y << " pencil " << pencil;
        }
}

TEST (StrokeRenderers, AnEmptyListChangesNothingAndDrawsNoRandomNumber)
{
    SxImageRgbaBytes image (20, 20);
    image.fill (sxpixel::makeWord (100, 1, 2, 3));
    SxBrush brush (5.0f, 0.5f, 1.0f);
    // The seed fixes the sequence: had either call taken a number, next would come from later in
    // it and not match the first value drawn after reseeding.
    seedGlobalRandom (17);
    renderPencilStrokes (image, {}, brush, 0.5f, nullptr, 1.0f, true);
    renderBrushStrokes (image, {}, brush, true);
    const float next = nextGlobalRandomFloat();
    seedGlobalRandom (17);
    EXPECT_EQ (next, nextGlobalRandomFloat());
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (image.pixels[i], sxpixel::makeWord (100, 1, 2, 3));
}

TEST (StrokeRenderers, AnglesPickTheirTableEntry)
{
    struct Case
    {
        double angle;
        int entry;
    };
    // Angles are in radians. The entries match whole degrees cut toward zero, shifted by one turn
    // at most, then held to 0..359: -0.1 is -5.7 degrees, so -5 + 360 = 355; 7.0 is 401 degrees,
    // so 41; 100.0 is 5729 degrees, still too large after one turn, so 359.
    const Case cases[] = { { -0.1, 355 }, { 7.0, 41 }, { 0.0, 0 }, { 6.2831, 359 }, { 100.0, 359 }, { -100.0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (rotatedDabIndex (c.angle), c.entry) << c.angle;

    // Through the stamp: only entry 355 holds a dab.
    SxImageAlphaByte blank (5, 5), marked (5, 5);
    std::fill (marked.pixels, marked.pixels + 25, (juce::uint8) 255);
    // The 360 entries point at the one blank mask until 355 is redirected. The table holds
    // addresses, so both masks must outlive the stamping.
    SxRotatedDabs table (360, &blank);
    table[355] = &marked;
    SxBrush brush (5.0f, 0.0f, 1.0f);
    for (const auto& c : { std::make_pair (-0.1f, true), std::make_pair (0.1f, false), std::make_pair (7.0f, false) })
    {
        SxImageRgbaBytes image (10, 10);
        stampBrushDabAtAngle (image, { 5.0f, 5.0f }, opaqueRed, brush, c.first, 1.0f, &table);
        EXPECT_EQ (image.getPixel (5, 5) == opaqueRed, c.second) << c.first;
    }
}

TEST (StrokeRenderers, PencilDabCoverageFollowsTextureAndOpacity)
{
    SxImageAlphaByte texture (2, 1);
    texture.pixels[0] = 200;
    texture.pixels[1] = 0;
    SxBrush brush (4.0f, 0.0f, 1.0f);
    SxImageRgbaBytes image (8, 8);
    stampPencilDab (image, { 4.0f, 4.0f }, opaqueRed, brush, 0.5f, &texture, 0.85f);
    // Even columns: t = 200, coverage 200 * 255 * 0.5 / 65025; odd columns: t = 0.
    juce::uint32 expected = 0;
    // The coverage is about 0.392. The comparison below is exact, so changing this mix of float
    // and double could move the result by a level.
    blendColorOverPixel (reinterpret_cast<juce::uint8*> (&expected), opaqueRed,
                         (float) ((double) (200 * 255) * (double) (0.5f * 1.53787e-5f)));
    EXPECT_EQ (image.getPixel (4, 4), expected);
    EXPECT_EQ (image.getPixel (5, 4), 0u);
}

TEST (LineSegments, ThresholdWalkTestsBothEnds)
{
    SxImageAlphaByte mask (10, 10);
    std::fill (mask.pixels, mask.pixels + 100, (juce::uint8) 200);
    EXPECT_TRUE (isLineAboveThreshold ({ 1, 1 }, { 8, 5 }, 100, mask));
    mask.getLinePointer (5)[8] = 50; // the far end
    EXPECT_FALSE (isLineAboveThreshold ({ 1, 1 }, { 8, 5 }, 100, mask));
    // A line of no length still tests its one pixel: (8, 4) holds 200 and passes, (8, 5) holds 50
    // and fails.
    EXPECT_TRUE (isLineAboveThreshold ({ 8, 4 }, { 8, 4 }, 100, mask));
    EXPECT_FALSE (isLineAboveThreshold ({ 8, 5 }, { 8, 5 }, 100, mask));
    mask.getLinePointer (3)[3] = 0; // on the steep line from (3, 1) to (3, 8)
    EXPECT_FALSE (isLineAboveThreshold ({ 3, 1 }, { 3, 8 }, 100, mask));
    // The hole must be found from either end, whether y rises or falls along the walk.
    EXPECT_FALSE (isLineAboveThreshold ({ 3, 8 }, { 3, 1 }, 100, mask));
}

TEST (LineSegments, SegmentsOfADiscStayInsideItAndNearTheirSeed)
{
    const SxImageAlphaByte disc = discMask (80, 40.0f, 40.0f, 20.0f);
    std::vector<SxSegment> segments;
    findMaskLineSegments (disc, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE (segments.empty());
    for (const auto& s : segments)
    {
        EXPECT_GT (disc.getLinePointer ((int) s.mPt1.y)[(int) s.mPt1.x], 100);
        EXPECT_GT (disc.getLinePointer ((int) s.mPt2.y)[(int) s.mPt2.x], 100);
        const int dx = (int) std::fabs (s.mPt2.x - s.mPt1.x), dy = (int) std::fabs (s.mPt2.y - s.mPt1.y);
        // The limits apply to each axis after truncation. The disc is 40 pixels across, so 34 asks
        // for more than staying inside it.
        EXPECT_LE (dx, 34);
        EXPECT_LE (dy, 34);
        EXPECT_TRUE (dx >= 4 || dy >= 4);
        EXPECT_TRUE (isLineAboveThreshold (s.mPt1, s.mPt2, 100, disc));
    }

    std::vector<SxSegment> none;
    findMaskLineSegments (SxImageAlphaByte (50, 50), none, 5.0f, 50.0f, 4.0f, 1.0f);
    EXPECT_TRUE (none.empty());

    // A short maximum length floods past its bound before it stops (more points than
    // trunc(maxLength^3) ever held); the queue grows for it.
    SxImageAlphaByte full (40, 40);
    // A full mask gives the flood no unset pixel to stop at; with a maximum length of 3,
    // trunc(3^3) is 27 points.
    std::fill (full.pixels, full.pixels + 1600, (juce::uint8) 255);
    std::vector<SxSegment> shortOnes;
    findMaskLineSegments (full, shortOnes, 1.0f, 3.0f, 2.0f, 1.0f);
    EXPECT_FALSE (shortOnes.empty());
}
