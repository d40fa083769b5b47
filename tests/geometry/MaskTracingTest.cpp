#include "geometry/paths/MaskTracing.h"
#include "geometry/paths/PotraceCalls.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace masktracingtest
{
struct Box
{
    int x, y, w, h;
};

void fillBox (SxImageAlphaByte& mask, const Box& b, juce::uint8 value)
{
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
            mask.getLinePointer (y)[x] = value;
}

// True when p lies within a pixel of the outline of the pixel box b (edges x .. x + w, y .. y + h).
bool onOutline (const SxPoint& p, const Box& b)
{
    const bool insideGrown = p.x >= b.x - 1 && p.x <= b.x + b.w + 1 && p.y >= b.y - 1 && p.y <= b.y + b.h + 1;
    const bool insideShrunk = p.x > b.x + 1 && p.x < b.x + b.w - 1 && p.y > b.y + 1 && p.y < b.y + b.h - 1;
    return insideGrown && ! insideShrunk;
}

FloatBox anchorBounds (const SxBezierCurve& curve)
{
    FloatBox box = FloatBox::empty();
    for (const auto& p : curve.mPoints)
        box.includePoint (p.mAnchor);
    return box;
}

std::vector<bool> signsOf (const SxBezierCurveList& curves)
{
    std::vector<bool> out;
    for (const auto& c : curves)
        out.push_back (c->mPositivePath);
    return out;
}

std::vector<bool> signsOf (const std::vector<SxBezierCurve>& curves)
{
    std::vector<bool> out;
    for (const auto& c : curves)
        out.push_back (c.mPositivePath);
    return out;
}

//==============================================================================
TEST (MaskTracing, FilledRectangleGivesOneOpenPositiveCurveOnItsPixelEdges)
{
    struct Case
    {
        const char* name;
        int width, height;
        Box rect;
    };
    // Widths that leave part of a bitmap word unused, rectangles across a word boundary (64) and
    // against the right and top edges: a wrong bit order or a flipped row order moves the outline.
    const std::vector<Case> cases = {
        { "inside", 40, 30, { 10, 5, 20, 15 } },
        { "across a word boundary", 130, 12, { 60, 3, 10, 6 } },
        { "against the top right", 130, 12, { 120, 0, 10, 4 } },
        { "whole image", 70, 9, { 0, 0, 70, 9 } },
    };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (c.width, c.height);
        fillBox (mask, c.rect, 255);
        SxBezierCurveList curves;
        traceMaskToCurves (curves, mask, 2, -1, -1);
        ASSERT_EQ (curves.size(), 1u) << c.name;
        const SxBezierCurve& curve = *curves[0];
        EXPECT_FALSE (curve.mClosed) << c.name;
        EXPECT_TRUE (curve.mPositivePath) << c.name;
        ASSERT_FALSE (curve.mPoints.empty()) << c.name;
        const SxBezierPoint& first = curve.mPoints[0];
        EXPECT_EQ (first.mHandle1.x, first.mAnchor.x) << c.name;
        EXPECT_EQ (first.mHandle1.y, first.mAnchor.y) << c.name;
        EXPECT_EQ (first.mHandle2.x, first.mAnchor.x) << c.name;
        EXPECT_EQ (first.mHandle2.y, first.mAnchor.y) << c.name;
        for (const auto& p : curve.mPoints)
            EXPECT_TRUE (onOutline (p.mAnchor, c.rect)) << c.name << " " << p.mAnchor.x << ", " << p.mAnchor.y;
        // The outline reaches every side: no row or column order was turned round.
        const FloatBox box = anchorBounds (curve);
        EXPECT_NEAR (box.left, (float) c.rect.x, 1.0f) << c.name;
        EXPECT_NEAR (box.right, (float) (c.rect.x + c.rect.w), 1.0f) << c.name;
        EXPECT_NEAR (box.top, (float) c.rect.y, 1.0f) << c.name;
        EXPECT_NEAR (box.bottom, (float) (c.rect.y + c.rect.h), 1.0f) << c.name;
    }
}

TEST (MaskTracing, RectangleCornersBecomeTwoStraightPointsEach)
{
    SxImageAlphaByte mask (40, 30);
    fillBox (mask, { 10, 5, 20, 15 }, 255);
    SxBezierCurveList curves;
    traceMaskToCurves (curves, mask, 2, -1, -1);
    ASSERT_EQ (curves.size(), 1u);
    const auto& points = curves[0]->mPoints;
    // The start, then four corners of two points (corner, end) each, all with handles on anchors.
    ASSERT_EQ (points.size(), 9u);
    for (const auto& p : points)
    {
        EXPECT_EQ (p.mHandle1.x, p.mAnchor.x);
        EXPECT_EQ (p.mHandle2.y, p.mAnchor.y);
    }
    // The corners are the rectangle's pixel corners.
    int corners = 0;
    for (size_t i = 1; i < points.size(); i += 2)
    {
        const SxPoint& a = points[i].mAnchor;
        const bool atX = std::abs (a.x - 10.0f) < 1e-3f || std::abs (a.x - 30.0f) < 1e-3f;
        const bool atY = std::abs (a.y - 5.0f) < 1e-3f || std::abs (a.y - 20.0f) < 1e-3f;
        corners += atX && atY ? 1 : 0;
    }
    EXPECT_EQ (corners, 4);
}

TEST (MaskTracing, RingGivesAnOutlineAndAHole)
{
    SxImageAlphaByte ring (60, 60);
    fillBox (ring, { 10, 10, 40, 40 }, 255);
    fillBox (ring, { 20, 20, 20, 20 }, 0);

    SxBezierCurveList curves;
    traceMaskToCurves (curves, ring, 2, -1, -1);
    ASSERT_EQ (curves.size(), 2u);
    EXPECT_EQ (signsOf (curves), (std::vector<bool> { true, false }));
    const FloatBox outer = anchorBounds (*curves[0]);
    const FloatBox hole = anchorBounds (*curves[1]);
    EXPECT_NEAR (outer.left, 10.0f, 1.0f);
    EXPECT_NEAR (outer.bottom, 50.0f, 1.0f);
    EXPECT_NEAR (hole.left, 20.0f, 1.0f);
    EXPECT_NEAR (hole.bottom, 40.0f, 1.0f);

    // As closed curves the hole is marked only when a path follows it; alone it is the last path.
    std::vector<SxBezierCurve> closed;
    traceMaskToClosedCurves (closed, ring, 2, -1, -1);
    ASSERT_EQ (closed.size(), 2u);
    EXPECT_EQ (signsOf (closed), (std::vector<bool> { true, true }));
    for (const auto& c : closed)
        EXPECT_TRUE (c.mClosed);

    // The library scans from the last row up, so a square above the ring is traced after it: now
    // the hole has a successor.
    fillBox (ring, { 25, 2, 5, 5 }, 255);
    closed.clear();
    traceMaskToClosedCurves (closed, ring, 2, -1, -1);
    ASSERT_EQ (closed.size(), 3u);
    EXPECT_EQ (signsOf (closed), (std::vector<bool> { true, false, true }));
}

TEST (MaskTracing, ClosedCurveReproducesTheTracedSegments)
{
    // A disc traces into curve segments; sampled as a closed curve, every sample must lie near
    // the circle, and the anchors must be the segment ends the open form lists.
    SxImageAlphaByte disc (64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float dx = (float) x + 0.5f - 32.0f;
            const float dy = (float) y + 0.5f - 32.0f;
            disc.getLinePointer (y)[x] = dx * dx + dy * dy <= 20.0f * 20.0f ? 255 : 0;
        }
    std::vector<SxBezierCurve> closed;
    traceMaskToClosedCurves (closed, disc, 2, -1, -1);
    ASSERT_EQ (closed.size(), 1u);
    SxPointList outline;
    closed[0].flatten (outline, 10.0f);
    ASSERT_GT (outline.size(), 20u);
    for (const auto& p : outline)
    {
        const float r = std::sqrt ((p.x - 32.0f) * (p.x - 32.0f) + (p.y - 32.0f) * (p.y - 32.0f));
        EXPECT_NEAR (r, 20.0f, 1.0f);
    }
    EXPECT_EQ (outline.front().x, outline.back().x);
    EXPECT_EQ (outline.front().y, outline.back().y);

    // The open form lists each curve segment as (second control, first control, end): the ends are
    // on the circle, the controls outside it, and the closed form's anchors are the same ends.
    SxBezierCurveList open;
    traceMaskToCurves (open, disc, 2, -1, -1);
    ASSERT_EQ (open.size(), 1u);
    const auto& points = open[0]->mPoints;
    ASSERT_EQ (points.size(), closed[0].mPoints.size() + 1);
    const auto radius = [] (const SxPoint& p)
    { return std::sqrt ((p.x - 32.0f) * (p.x - 32.0f) + (p.y - 32.0f) * (p.y - 32.0f)); };
    for (size_t k = 1; k < points.size(); ++k)
    {
        EXPECT_NEAR (radius (points[k].mHandle2), 20.0f, 0.5f) << k;
        EXPECT_GT (radius (points[k].mAnchor), 20.5f) << k;
        EXPECT_EQ (points[k].mHandle2.x, closed[0].mPoints[k - 1].mAnchor.x) << k;
        EXPECT_EQ (points[k].mAnchor.y, closed[0].mPoints[k - 1].mHandle1.y) << k;
    }
}

TEST (MaskTracing, ThresholdsAndSpecks)
{
    struct Case
    {
        const char* name;
        juce::uint8 value;
        int turdsize, lo, hi;
        size_t expectedPaths;
    };
    // A 3 x 3 speck (9 pixels) and a 4 x 4 one (16 pixels), both at value.
    const std::vector<Case> cases = {
        { "below the default threshold", 75, 0, -1, -1, 0 },
        { "at the default threshold", 76, 0, -1, -1, 2 },
        { "default threshold ignores hi", 76, 0, -1, 10, 2 },
        { "speck of turdsize pixels vanishes", 255, 9, -1, -1, 1 },
        { "speck above turdsize stays", 255, 8, -1, -1, 2 },
        { "both at most turdsize", 255, 16, -1, -1, 0 },
        { "band below lo", 99, 0, 100, 200, 0 },
        { "band at lo", 100, 0, 100, 200, 2 },
        { "band at hi", 200, 0, 100, 200, 2 },
        { "band above hi", 201, 0, 100, 200, 0 },
    };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (30, 20);
        fillBox (mask, { 3, 3, 3, 3 }, c.value);
        fillBox (mask, { 15, 10, 4, 4 }, c.value);
        SxBezierCurveList curves;
        traceMaskToCurves (curves, mask, c.turdsize, c.lo, c.hi);
        EXPECT_EQ (curves.size(), c.expectedPaths) << c.name;
        std::vector<SxBezierCurve> closed;
        traceMaskToClosedCurves (closed, mask, c.turdsize, c.lo, c.hi);
        EXPECT_EQ (closed.size(), c.expectedPaths) << c.name;
    }

    // Empty masks give nothing and leave what out held.
    SxBezierCurveList curves;
    curves.push_back (std::make_unique<SxBezierCurve>());
    traceMaskToCurves (curves, SxImageAlphaByte (16, 16), 0, -1, -1);
    traceMaskToCurves (curves, SxImageAlphaByte(), 0, -1, -1);
    EXPECT_EQ (curves.size(), 1u);
}

TEST (MaskTracing, SmoothMaskBandModeNeverMarksTheOuterRowsAndColumns)
{
    // Every pixel is in the band: only the border keeps the shape from covering the image. No
    // smoothing, so the outline is the traced rectangle itself.
    SxImageAlphaByte mask (33, 21);
    fillBox (mask, { 0, 0, 33, 21 }, 150);
    SxImageAlphaByte destination (33, 21);
    mask.smoothMaskByTracing (destination, 2, 100, 200, 0.0f);
    for (int x = 0; x < 33; ++x)
    {
        EXPECT_EQ (destination.getLinePointer (0)[x], 0) << x;
        EXPECT_EQ (destination.getLinePointer (20)[x], 0) << x;
    }
    for (int y = 0; y < 21; ++y)
    {
        EXPECT_EQ (destination.getLinePointer (y)[0], 0) << y;
        EXPECT_EQ (destination.getLinePointer (y)[32], 0) << y;
    }
    // Inside, near the middles of the sides (the traced corners are rounded off by the closed form).
    EXPECT_EQ (destination.getLinePointer (10)[16], 255);
    EXPECT_EQ (destination.getLinePointer (3)[16], 255);
    EXPECT_EQ (destination.getLinePointer (10)[3], 255);
}

TEST (MaskTracing, SmoothMaskFillsOutlinesAndCutsHolesThatArePathsFollowed)
{
    // A ring (radii 20 and 10) with a disc above it, which the library traces after the ring.
    SxImageAlphaByte mask (64, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float dx = (float) x + 0.5f - 32.0f;
            const float ringDy = (float) y + 0.5f - 50.0f;
            const float discDy = (float) y + 0.5f - 12.0f;
            const float ring = dx * dx + ringDy * ringDy;
            const bool inRing = ring <= 400.0f && ring > 100.0f;
            const bool inDisc = dx * dx + discDy * discDy <= 64.0f;
            mask.getLinePointer (y)[x] = inRing || inDisc ? 255 : 0;
        }
    SxImageAlphaByte destination (64, 80);
    fillBox (destination, { 0, 0, 64, 80 }, 128);
    mask.smoothMaskByTracing (destination, 2, -1, -1, 0.5f);
    EXPECT_EQ (destination.getLinePointer (50)[17], 255); // the ring
    EXPECT_EQ (destination.getLinePointer (50)[32], 0);   // its hole, cut after the ring was filled
    EXPECT_EQ (destination.getLinePointer (12)[32], 255); // the disc after it
    EXPECT_EQ (destination.getLinePointer (2)[2], 128);   // outside every outline
    EXPECT_EQ (destination.getLinePointer (78)[60], 128);

    // Without the disc the hole is the last path and counts as an outline: filled.
    fillBox (mask, { 0, 0, 64, 25 }, 0);
    fillBox (destination, { 0, 0, 64, 80 }, 128);
    mask.smoothMaskByTracing (destination, 2, -1, -1, 0.5f);
    EXPECT_EQ (destination.getLinePointer (50)[32], 255);
    EXPECT_EQ (destination.getLinePointer (12)[32], 128);
}

//==============================================================================
potrace_param_t* failingParamDefault()
{
    errno = ENOMEM;
    return nullptr;
}

potrace_state_t* incompleteTrace (const potrace_param_t* param, const potrace_bitmap_t* bitmap)
{
    potrace_state_t* state = potrace_trace (param, bitmap);
    if (state != nullptr)
        state->status = POTRACE_STATUS_INCOMPLETE;
    errno = ENOMEM;
    return state;
}

potrace_state_t* failingTrace (const potrace_param_t*, const potrace_bitmap_t*)
{
    errno = ENOMEM;
    return nullptr;
}

// Under the sanitizer build the leak checker also proves that parameters and state are freed.
TEST (MaskTracing, LibraryFailuresHandOutNothingAndAreReported)
{
    struct Case
    {
        const char* name;
        PotraceCalls calls;
        const char* message;
    };
    PotraceCalls noParams;
    noParams.paramDefault = failingParamDefault;
    PotraceCalls incomplete;
    incomplete.trace = incompleteTrace;
    PotraceCalls noState;
    noState.trace = failingTrace;
    const std::vector<Case> cases = {
        { "parameters", noParams, "Error allocating parameters: " },
        { "incomplete trace", incomplete, "Error tracing bitmap: " },
        { "no trace", noState, "Error tracing bitmap: " },
    };
    SxImageAlphaByte mask (40, 30);
    fillBox (mask, { 10, 5, 20, 15 }, 255);
    for (const auto& c : cases)
    {
        const ScopedPotraceCalls scoped (c.calls);
        const std::string expected = std::string (c.message) + std::strerror (ENOMEM) + "\n";

        SxBezierCurveList curves;
        curves.push_back (std::make_unique<SxBezierCurve>());
        testing::internal::CaptureStderr();
        traceMaskToCurves (curves, mask, 2, -1, -1);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), expected) << c.name;
        EXPECT_EQ (curves.size(), 1u) << c.name;

        std::vector<SxBezierCurve> closed (1);
        testing::internal::CaptureStderr();
        traceMaskToClosedCurves (closed, mask, 2, -1, -1);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), expected) << c.name;
        EXPECT_EQ (closed.size(), 1u) << c.name;

        SxImageAlphaByte destination (40, 30);
        testing::internal::CaptureStderr();
        mask.smoothMaskByTracing (destination, 2, -1, -1, 1.0f);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), expected) << c.name;
        EXPECT_EQ (destination.getBoundsAboveThreshold (0).left, 40.0f) << c.name;
    }
    // The library's own calls are back once the override ends.
    SxBezierCurveList curves;
    traceMaskToCurves (curves, mask, 2, -1, -1);
    EXPECT_EQ (curves.size(), 1u);
}
} // namespace masktracingtest
