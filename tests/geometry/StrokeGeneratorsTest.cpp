#include "geometry/strokes/PencilDrawings.h"
#include "geometry/strokes/ScatterStrokes.h"
#include "geometry/strokes/SegmentStrokes.h"
#include "geometry/strokes/TracedStrokes.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace strokegeneratorstest
{
const juce::uint32 opaqueBlue = sxpixel::makeWord (255, 0, 0, 255);

SxImageRgbaBytes filled (int w, int h, juce::uint32 colour)
{
    SxImageRgbaBytes picture (w, h);
    picture.fill (colour);
    return picture;
}

SxImageAlphaByte maskOf (int w, int h, juce::uint8 value)
{
    SxImageAlphaByte mask (w, h);
    std::fill (mask.pixels, mask.pixels + (size_t) w * (size_t) h, value);
    return mask;
}

// Light paper with a dark disc, a dark bar and a thin dark line.
SxImageRgbaBytes sketchPicture (int w, int h)
{
    SxImageRgbaBytes picture (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float dx = (float) x - (float) w * 0.3f, dy = (float) y - (float) h * 0.5f;
            const bool disc = dx * dx + dy * dy < square ((float) h * 0.3f);
            const bool bar = x > w * 6 / 10 && x < w * 7 / 10 && y > h / 6 && y < h * 5 / 6;
            const bool line = std::abs (y - (x * h / w)) < 2 && x > w * 3 / 4;
            picture.setPixel (
                disc || line ? sxpixel::makeWord (255, 30, 40, 90)
                             : (bar ? sxpixel::makeWord (255, 140, 60, 20) : sxpixel::makeWord (255, 240, 236, 228)),
                x, y);
        }
    return picture;
}

bool sameStrokes (const SxStrokeList& a, const SxStrokeList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].mColor != b[i].mColor || a[i].mOpacity != b[i].mOpacity || a[i].mDiameter != b[i].mDiameter ||
            a[i].mLine.size() != b[i].mLine.size())
            return false;
        for (size_t j = 0; j < a[i].mLine.size(); ++j)
            if (a[i].mLine[j].x != b[i].mLine[j].x || a[i].mLine[j].y != b[i].mLine[j].y)
                return false;
    }
    return true;
}

SxScatterSettings lines (int count, int seed)
{
    SxScatterSettings s;
    s.mode = 1;
    s.count = count;
    s.seed = seed;
    s.length = 15.0f;
    s.size = 3.0f;
    return s;
}

SxSegment segment (float x1, float y1, float x2, float y2)
{
    return SxSegment (SxPoint (x1, y1), SxPoint (x2, y2));
}
} // namespace strokegeneratorstest

using namespace strokegeneratorstest;

//==============================================================================
TEST (ScatterStrokes, ModesOutsideThePatternsEmptyTheList)
{
    const auto picture = filled (50, 40, opaqueBlue);
    for (int mode : { 2, 3, -1, 8 })
    {
        SxStrokeList strokes (3);
        SxBrush brush;
        auto s = lines (5, 1);
        s.mode = mode;
        scatterStrokes (picture, nullptr, s, brush, strokes);
        EXPECT_TRUE (strokes.empty()) << mode;
    }
}

TEST (ScatterStrokes, RandomLinesRepeatForASeedAndStartOnWholePixels)
{
    const auto picture = filled (80, 60, opaqueBlue);
    SxBrush brush;
    SxStrokeList first, second, other;
    scatterStrokes (picture, nullptr, lines (5, 7), brush, first);
    scatterStrokes (picture, nullptr, lines (5, 7), brush, second);
    scatterStrokes (picture, nullptr, lines (5, 8), brush, other);
    ASSERT_EQ (first.size(), 5u);
    EXPECT_TRUE (sameStrokes (first, second));
    EXPECT_FALSE (sameStrokes (first, other));
    for (const auto& s : first)
    {
        ASSERT_EQ (s.mLine.size(), 2u);
        EXPECT_EQ (s.mLine[0].x, std::trunc (s.mLine[0].x));
        EXPECT_EQ (s.mLine[0].y, std::trunc (s.mLine[0].y));
        EXPECT_GE (s.mLine[0].x, 0.0f);
        EXPECT_LT (s.mLine[0].x, 80.0f);
        EXPECT_EQ (s.mColor, opaqueBlue);
        EXPECT_EQ (s.mDiameter, 3.0f);
    }
    SxStrokeList none (2);
    scatterStrokes (picture, nullptr, lines (0, 7), brush, none);
    EXPECT_TRUE (none.empty());
}

TEST (ScatterStrokes, MaskBytesAtTenDropAndAboveSetTheOpacity)
{
    const auto picture = filled (80, 60, opaqueBlue);
    struct Case
    {
        int mode;
        juce::uint8 maskValue;
        bool kept;
    };
    const Case cases[] = { { 1, 10, false }, { 1, 11, true }, { 0, 10, false }, { 0, 11, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " mask " << (int) c.maskValue);
        const auto mask = maskOf (80, 60, c.maskValue);
        auto s = lines (5, 3);
        s.mode = c.mode;
        s.count = c.mode == 1 ? 5 : 12;
        s.length = 4.0f; // short hatching: every line's middle lies on the mask
        s.opacityFromMask = true;
        SxBrush brush;
        SxStrokeList strokes;
        scatterStrokes (picture, &mask, s, brush, strokes);
        if (! c.kept)
            EXPECT_TRUE (strokes.empty());
        else
        {
            EXPECT_GE (strokes.size(), 5u);
            for (const auto& stroke : strokes)
                EXPECT_FLOAT_EQ (stroke.mOpacity, 11.0f / 255.0f);
        }
        // The brush follows the first line even when it is dropped.
        EXPECT_EQ (brush.diameter, 3.0f);
        EXPECT_FLOAT_EQ (brush.opacity, (float) c.maskValue / 255.0f);
        EXPECT_EQ (brush.softness, 1.0f);
        ASSERT_NE (brush.dab, nullptr);
        EXPECT_EQ (brush.dab->width, 3);
    }
}

TEST (ScatterStrokes, BrushIsRebuiltThroughItsOwnTip)
{
    const auto picture = filled (80, 60, opaqueBlue);
    const auto mask = maskOf (80, 60, 0);
    SxPencilBrush pencil (5.0f);
    auto s = lines (3, 2);
    s.size = 20.0f;
    SxStrokeList strokes;
    scatterStrokes (picture, &mask, s, pencil, strokes);
    EXPECT_TRUE (strokes.empty());
    ASSERT_NE (pencil.dab, nullptr);
    EXPECT_EQ (pencil.dab->getLinePointer (10)[15], 15); // the pencil profile, not the plain 127
}

TEST (ScatterStrokes, HatchingMiddlesOutsideTheMaskReadAsNothing)
{
    // A fixed colour keeps every stroke without a mask. With a full mask of the picture's size
    // the lines whose middle falls outside it (the grid starts half a length before the picture)
    // are dropped, and only those.
    const auto picture = filled (60, 50, sxpixel::makeWord (255, 255, 255, 255));
    auto s = lines (0, 4);
    s.mode = 0;
    s.count = 30;
    s.length = 30.0f;
    s.useImageColour = false;
    s.colour = opaqueBlue;
    SxBrush brush;
    SxStrokeList all, masked;
    scatterStrokes (picture, nullptr, s, brush, all);
    const auto mask = maskOf (60, 50, 255);
    scatterStrokes (picture, &mask, s, brush, masked);

    size_t inside = 0;
    for (const auto& stroke : all)
    {
        EXPECT_EQ (stroke.mColor, opaqueBlue);
        const float mx = (stroke.mLine[0].x + stroke.mLine[1].x) / 2.0f;
        const float my = (stroke.mLine[0].y + stroke.mLine[1].y) / 2.0f;
        inside += (mx > -1.0f && my > -1.0f && mx < 60.0f && my < 50.0f) ? 1 : 0;
    }
    ASSERT_LT (inside, all.size());
    EXPECT_GT (inside, 0u);
    EXPECT_EQ (masked.size(), inside);
}

TEST (ScatterStrokes, HatchingTurnsWithBrightness)
{
    // angleRange 360, offset 0: black points right, white left (half a turn), mid grey about down.
    struct Case
    {
        int grey;
        float dx, dy;
    };
    const Case cases[] = { { 0, 1.0f, 0.0f }, { 255, -1.0f, 0.0f }, { 128, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        const auto picture = filled (100, 100, sxpixel::makeWord (255, c.grey, c.grey, c.grey));
        auto s = lines (0, 5);
        s.mode = 0;
        s.count = 1;
        s.length = 20.0f;
        SxBrush brush;
        SxStrokeList strokes;
        scatterStrokes (picture, nullptr, s, brush, strokes);
        ASSERT_FALSE (strokes.empty()) << c.grey;
        for (const auto& stroke : strokes)
        {
            const float dx = stroke.mLine[1].x - stroke.mLine[0].x, dy = stroke.mLine[1].y - stroke.mLine[0].y;
            const float len = std::sqrt (dx * dx + dy * dy);
            EXPECT_NEAR (dx / len, c.dx, 0.02f) << c.grey;
            EXPECT_NEAR (dy / len, c.dy, 0.02f) << c.grey;
        }
    }
}

TEST (ScatterStrokes, StampsKeepEveryStrokeInAFixedColour)
{
    // Count 9 on a square picture: a 3 x 3 grid from -length / 2 in steps of 30 gives 4 x 4 cells.
    // The curl has two segments (42 samples), the arch one (21).
    const auto picture = filled (90, 90, opaqueBlue);
    struct Case
    {
        int mode;
        size_t points;
    };
    for (const auto& c : { Case { 7, 42 }, Case { 9, 21 } })
    {
        auto s = lines (9, 1);
        s.mode = c.mode;
        s.length = 30.0f;
        s.useImageColour = false;
        s.colour = sxpixel::makeWord (255, 1, 2, 3);
        SxBrush brush;
        SxStrokeList strokes, again;
        scatterStrokes (picture, nullptr, s, brush, strokes);
        scatterStrokes (picture, nullptr, s, brush, again);
        ASSERT_EQ (strokes.size(), 16u) << c.mode;
        EXPECT_TRUE (sameStrokes (strokes, again));
        for (const auto& stroke : strokes)
        {
            EXPECT_EQ (stroke.mLine.size(), c.points);
            EXPECT_EQ (stroke.mColor, s.colour);
        }
    }
}

//==============================================================================
TEST (SegmentStrokes, ChainStartStep)
{
    struct Case
    {
        int density, segments, step;
    };
    const Case cases[] = {
        { 100, 50, 6 }, { 50, 1, 12 }, { 50, 50, 13 }, { 0, 10, 1 }, { -5, 10, 1 }, { 10000, 3, 1 }
    };
    for (const auto& c : cases)
        EXPECT_EQ (chainStartStep (c.density, c.segments), c.step) << c.density << " " << c.segments;
}

TEST (SegmentStrokes, LoneSegmentsAreDrawnStraightWhenLongerThanTen)
{
    // A picture whose pixel (30, 12) alone is red: the 12-pixel segment ends there.
    auto picture = filled (60, 40, opaqueBlue);
    const juce::uint32 red = sxpixel::makeWord (255, 255, 0, 0);
    picture.setPixel (red, 30, 12);
    struct Case
    {
        SxSegment s;
        size_t strokes;
    };
    const Case cases[] = { { segment (30.0f, 4.0f, 30.0f, 12.0f), 0 }, { segment (30.0f, 0.5f, 30.5f, 12.5f), 1 } };
    for (const auto& c : cases)
    {
        SxStrokeList strokes;
        chainSegmentStrokes (picture, { c.s }, strokes, 100, 1, 4.0f);
        ASSERT_EQ (strokes.size(), c.strokes);
        if (c.strokes == 1)
        {
            ASSERT_EQ (strokes[0].mLine.size(), 2u);
            EXPECT_EQ (strokes[0].mColor, red);
            EXPECT_EQ (strokes[0].mDiameter, 4.0f);
            EXPECT_EQ (strokes[0].mOpacity, 1.0f);
            EXPECT_EQ (strokes[0].mLine[1].x, 30.5f);
        }
    }
}

TEST (SegmentStrokes, EveryStepthSegmentStartsAStroke)
{
    // Fifty vertical segments of 12 pixels, 20 pixels apart: none links, so segments 0, 6, ... 48
    // each give one straight stroke.
    const auto picture = filled (1100, 40, opaqueBlue);
    std::vector<SxSegment> segments;
    for (int i = 0; i < 50; ++i)
        segments.push_back (segment (10.0f + 20.0f * (float) i, 5.0f, 10.0f + 20.0f * (float) i, 17.0f));
    SxStrokeList strokes;
    chainSegmentStrokes (picture, segments, strokes, 100, 1, 3.0f);
    ASSERT_EQ (strokes.size(), 9u);
    for (size_t k = 0; k < strokes.size(); ++k)
        EXPECT_EQ (strokes[k].mLine[0].x, 10.0f + 20.0f * (float) (6 * k));
}

TEST (SegmentStrokes, LinkedChainsBecomeFiveJitteredStrokes)
{
    const auto picture = filled (60, 80, opaqueBlue);
    // The second segment starts 2 pixels past the first one's end, in the same direction: linked.
    const std::vector<SxSegment> chain { segment (10.0f, 10.0f, 10.0f, 30.0f), segment (10.0f, 32.0f, 10.0f, 50.0f) };
    SxStrokeList strokes, again, otherSeed;
    chainSegmentStrokes (picture, chain, strokes, 100, 5, 3.0f);
    chainSegmentStrokes (picture, chain, again, 100, 5, 3.0f);
    chainSegmentStrokes (picture, chain, otherSeed, 100, 6, 3.0f);
    ASSERT_GE (strokes.size(), 1u);
    ASSERT_LE (strokes.size(), 5u);
    EXPECT_TRUE (sameStrokes (strokes, again));
    EXPECT_FALSE (sameStrokes (strokes, otherSeed));
    // The curve runs through the jittered anchors: its ends lie within 2.5 pixels of the chain's.
    const SxPoint& start = strokes.front().mLine.front();
    const SxPoint& end = strokes.back().mLine.back();
    EXPECT_LE (std::abs (start.x - 10.0f), 2.5f);
    EXPECT_LE (std::abs (start.y - 10.0f), 2.5f);
    EXPECT_LE (std::abs (end.x - 10.0f), 2.5f);
    EXPECT_LE (std::abs (end.y - 50.0f), 2.5f);
    for (size_t i = 1; i < strokes.size(); ++i)
    {
        // Consecutive pieces share their joining point.
        EXPECT_EQ (strokes[i - 1].mLine.back().x, strokes[i].mLine.front().x);
        EXPECT_EQ (strokes[i - 1].mLine.back().y, strokes[i].mLine.front().y);
    }

    // Six pixels between end and start: never linked, the first segment is drawn alone.
    const std::vector<SxSegment> apart { segment (10.0f, 10.0f, 10.0f, 30.0f), segment (10.0f, 36.0f, 10.0f, 50.0f) };
    SxStrokeList lone;
    chainSegmentStrokes (picture, apart, lone, 100, 5, 3.0f);
    ASSERT_EQ (lone.size(), 1u);
    EXPECT_EQ (lone[0].mLine.size(), 2u);

    // A turn of more than 0.875 radians does not link either.
    const std::vector<SxSegment> turned { segment (10.0f, 10.0f, 10.0f, 30.0f), segment (10.0f, 31.0f, 30.0f, 40.0f) };
    SxStrokeList bent;
    chainSegmentStrokes (picture, turned, bent, 100, 5, 3.0f);
    ASSERT_EQ (bent.size(), 1u);
    EXPECT_EQ (bent[0].mLine.size(), 2u);
}

TEST (SegmentStrokes, TheFirstLaterSegmentInIndexOrderIsLinked)
{
    // Two candidates continue the first segment; the walk takes the one with the lower index,
    // whichever lies nearer, and then goes on from its end.
    const auto picture = filled (100, 100, opaqueBlue);
    const std::vector<SxSegment> segments { segment (50.0f, 10.0f, 50.0f, 30.0f), segment (53.0f, 33.0f, 53.0f, 60.0f),
                                            segment (50.0f, 31.0f, 50.0f, 45.0f) };
    SxStrokeList strokes;
    chainSegmentStrokes (picture, segments, strokes, 1, 1, 3.0f);
    ASSERT_FALSE (strokes.empty());
    // Through segment 1 the chain ends near (53, 60), not at segment 2's (50, 45).
    EXPECT_NEAR (strokes.back().mLine.back().y, 60.0f, 2.5f);
}

TEST (SegmentStrokes, PictureGeneratorsRepeatAndCarryTheBrushDiameter)
{
    const auto picture = sketchPicture (200, 140);
    SxPencilBrush brush (4.0f);
    SxStrokeList pencil, pencilAgain, edges, edgesAgain;
    pencilSegmentStrokes (picture, pencil, 50, 2, 10.0f, brush);
    pencilSegmentStrokes (picture, pencilAgain, 50, 2, 10.0f, brush);
    edgeSegmentStrokes (picture, edges, 50, 2, brush, 0.5f);
    edgeSegmentStrokes (picture, edgesAgain, 50, 2, brush, 0.5f);
    EXPECT_FALSE (pencil.empty());
    EXPECT_FALSE (edges.empty());
    EXPECT_TRUE (sameStrokes (pencil, pencilAgain));
    EXPECT_TRUE (sameStrokes (edges, edgesAgain));
    for (const auto* list : { &pencil, &edges })
        for (const auto& s : *list)
            EXPECT_EQ (s.mDiameter, 4.0f);

    SxStrokeList none;
    const auto blank = filled (120, 80, sxpixel::makeWord (255, 200, 200, 200));
    edgeSegmentStrokes (blank, none, 50, 2, brush, 0.5f);
    EXPECT_TRUE (none.empty());
}

//==============================================================================
TEST (TracedStrokes, ContourPiecesNeedMoreThanTwentyPixels)
{
    // A square of side 4 has a traced outline of 16 pixels: no piece. Side 6: 24, one piece.
    const auto picture = filled (40, 40, opaqueBlue);
    struct Case
    {
        int side;
        size_t strokes;
    };
    for (const auto& c : { Case { 4, 0 }, Case { 6, 1 } })
    {
        SxImageAlphaByte mask (40, 40);
        mask.fillRect (FloatBox (10.0f, 10.0f, (float) (9 + c.side), (float) (9 + c.side)), 255);
        SxStrokeList strokes (1);
        traceMaskContourStrokes (picture, mask, strokes, {});
        EXPECT_EQ (strokes.size(), 1u + c.strokes) << c.side;
    }
}

TEST (TracedStrokes, NothingToTraceKeepsTheEarlierStrokes)
{
    const auto picture = filled (30, 30, opaqueBlue);
    const auto mask = maskOf (30, 30, 75);
    SxStrokeList strokes (2);
    traceMaskContourStrokes (picture, mask, strokes, {});
    traceMaskBandStrokes (picture, mask, 100, 200, strokes);
    EXPECT_EQ (strokes.size(), 2u);
}

TEST (TracedStrokes, ContourColoursAreClampedIntoThePicture)
{
    // The mask is larger than the picture: middles beyond it read the picture's last pixel.
    SxImageRgbaBytes picture (10, 10);
    picture.fill (opaqueBlue);
    const juce::uint32 corner = sxpixel::makeWord (255, 9, 9, 9);
    picture.setPixel (corner, 9, 9);
    SxImageAlphaByte mask (100, 100);
    mask.fillRect (FloatBox (50.0f, 50.0f, 89.0f, 89.0f), 200);
    SxStrokeList strokes;
    traceMaskContourStrokes (picture, mask, strokes, {});
    ASSERT_FALSE (strokes.empty());
    for (const auto& s : strokes)
        EXPECT_EQ (s.mColor, corner);

    // The band picks the bytes in lo .. hi only.
    SxStrokeList inBand, outOfBand;
    traceMaskBandStrokes (picture, mask, 150, 250, inBand);
    traceMaskBandStrokes (picture, mask, 210, 250, outOfBand);
    EXPECT_EQ (inBand.size(), strokes.size());
    EXPECT_TRUE (outOfBand.empty());
}

TEST (TracedStrokes, CleanUpDropsShortCurves)
{
    const auto picture = filled (80, 80, opaqueBlue);
    SxImageAlphaByte mask (80, 80);
    mask.fillRect (FloatBox (5.0f, 5.0f, 14.0f, 14.0f), 255);   // outline of about 40
    mask.fillRect (FloatBox (30.0f, 30.0f, 69.0f, 69.0f), 255); // outline of about 160
    SxStrokeList all, long_;
    traceMaskContourStrokes (picture, mask, all, {});
    SxCurveCleanup cleanup;
    cleanup.minLength = 80.0f;
    traceMaskContourStrokes (picture, mask, long_, cleanup);
    ASSERT_GT (all.size(), long_.size());
    for (const auto& s : long_)
        for (const auto& p : s.mLine)
            EXPECT_GE (p.x, 29.0f);
}

TEST (TracedStrokes, SketchStrokesAreShakenCopiesOfEachPiece)
{
    // Each piece stands once and is followed by 1 to 10 copies of as many points, each point within
    // 2.5 pixels a side of the piece's; two runs give the same list.
    const auto picture = sketchPicture (200, 140);
    SxStrokeList strokes, again;
    traceSketchStrokes (picture, strokes, {});
    traceSketchStrokes (picture, again, {});
    ASSERT_FALSE (strokes.empty());
    EXPECT_TRUE (sameStrokes (strokes, again));

    const auto closeCopy = [] (const SxStroke& a, const SxStroke& b)
    {
        if (a.mLine.size() != b.mLine.size())
            return false;
        bool differs = false;
        for (size_t j = 0; j < a.mLine.size(); ++j)
        {
            if (std::abs (a.mLine[j].x - b.mLine[j].x) > 2.5f || std::abs (a.mLine[j].y - b.mLine[j].y) > 2.5f)
                return false;
            differs = differs || a.mLine[j].x != b.mLine[j].x || a.mLine[j].y != b.mLine[j].y;
        }
        return differs;
    };
    size_t i = 0;
    int groups = 0;
    while (i < strokes.size())
    {
        size_t j = i + 1;
        while (j < strokes.size() && j - i <= 10 && closeCopy (strokes[i], strokes[j]))
            ++j;
        const size_t copies = j - i - 1;
        ASSERT_GE (copies, 1u) << "piece at " << i;
        ASSERT_LE (copies, 10u) << "piece at " << i;
        i = j;
        ++groups;
    }
    EXPECT_GT (groups, 1);
}

TEST (TracedStrokes, OutlineStrokesFollowBothSketches)
{
    const auto picture = sketchPicture (200, 140);
    SxStrokeList strokes, again;
    traceOutlineStrokes (picture, strokes, 6.0f, {});
    traceOutlineStrokes (picture, again, 6.0f, {});
    ASSERT_FALSE (strokes.empty());
    EXPECT_TRUE (sameStrokes (strokes, again));
    for (const auto& s : strokes)
        EXPECT_EQ (s.mOpacity, 1.0f);
}
