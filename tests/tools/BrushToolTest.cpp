#include "geometry/strokes/BrushDabs.h"
#include "support/ToolHarness.h"
#include "tools/brushes/SxBrushTool.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using tw::test::ToolHarness;

namespace
{
// The owner of a mask brush: a mask the picture's size, a chosen spacing, and the stroke ends.
struct MaskOwner : SxBrushToolCallback
{
    MaskOwner (int w, int h)
        : mask (w, h)
    {
    }

    SxImageAlphaByte* getBrushMask() override { return &mask; }
    float getDabSpacing (float width) override { return spacing > 0.0f ? spacing : width * 0.125f; }
    void brushStrokeEnded (SxTool*) override { ++ends; }

    SxImageAlphaByte mask;
    float spacing = 0.0f;
    int ends = 0;
};

struct MaskBrush
{
    explicit MaskBrush (bool erase = false)
        : tool ("brush", {}, {}, {}, erase)
    {
        tool.callback = &owner;
    }

    ToolHarness h { 400, 300 };
    MaskOwner owner { 400, 300 };
    SxBrushTool tool;
};

// A brush like the tool's default one (diameter 40, softness 1, opacity 0.5).
std::unique_ptr<SxBrush> defaultBrush()
{
    auto b = std::make_unique<SxBrush> (40.0f, 1.0f, 0.5f);
    b->buildDab();
    return b;
}

bool sameBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.width) != 0)
            return false;
    return true;
}

void fillBytes (SxImageAlphaByte& mask, juce::uint8 value)
{
    for (int y = 0; y < mask.height; ++y)
        std::memset (mask.getLinePointer (y), value, (size_t) mask.width);
}

FloatBox around (float x, float y, float h)
{
    return FloatBox (x - h, y - h, x + h, y + h);
}
} // namespace

TEST (MaskBrushTool, AMouseClickStampsTwiceAtOneSpotAndEndsOneStrokeAtEveryZoom)
{
    struct Case
    {
        float zoom, panX, panY;
    };
    for (const Case c : { Case { 1.0f, 0.0f, 0.0f }, Case { 2.0f, 10.0f, 6.0f } })
    {
        SCOPED_TRACE (c.zoom);
        MaskBrush b;
        b.h.setZoomAndPan (c.zoom, c.panX, c.panY);
        b.h.activate (&b.tool);
        b.h.click (b.h.toView (100.0f, 80.0f)); // a mouse: pressure reported as 0

        EXPECT_EQ (b.owner.ends, 1);
        // Two raises toward 255 at level trunc(0.5 x 255 x 1) = 127 of the centre's dab byte d:
        // b = trunc(d / 255 x 127), then c + floor(b x (255 - c) / 255) twice from 0.
        auto brush = defaultBrush();
        const int d = brush->dab->getLinePointer (20)[20];
        const int step = (int) std::trunc ((float) d / 255.0f * 127.0f);
        const int once = step;
        const int twice = once + step * (255 - once) / 255;
        EXPECT_EQ ((int) b.owner.mask.getLinePointer (80)[100], twice);

        SxImageAlphaByte expected (400, 300);
        blendBrushDab (expected, nullptr, SxPoint (100.0f, 80.0f), 127, *brush);
        blendBrushDab (expected, nullptr, SxPoint (100.0f, 80.0f), 127, *brush);
        EXPECT_TRUE (sameBytes (b.owner.mask, expected));
    }
}

TEST (MaskBrushTool, DragsPlaceDabsAtTheSpacingDropTheRestAndRenderOnlyTheTouchedBox)
{
    MaskBrush b;
    b.owner.spacing = 5.0f;
    b.h.activate (&b.tool);
    auto brush = defaultBrush();
    const float h = 40.0f / 2.0f + 1.0f;
    SxImageAlphaByte expected (400, 300);
    const auto dab = [&] (float x) { blendBrushDab (expected, nullptr, SxPoint (x, 100.0f), 127, *brush); };

    b.h.press ({ 100.0f, 100.0f });
    dab (100.0f);
    b.h.clearRecords();

    // 23 pixels at spacing 5: dabs at 105, 110, 115 and 120; the last 3 pixels are not carried.
    b.h.drag ({ 123.0f, 100.0f });
    for (float x : { 105.0f, 110.0f, 115.0f, 120.0f })
        dab (x);
    ASSERT_EQ (b.h.renders.size(), 1u);
    EXPECT_EQ (b.h.renders[0].area, FloatBox (105.0f - h, 100.0f - h, 120.0f + h, 100.0f + h));
    EXPECT_TRUE (sameBytes (b.owner.mask, expected));

    // Shorter than the spacing: nothing placed, nothing rendered, until the moves add up.
    b.h.clearRecords();
    b.h.drag ({ 126.0f, 100.0f });
    EXPECT_TRUE (b.h.renders.empty());
    EXPECT_TRUE (sameBytes (b.owner.mask, expected));
    b.h.drag ({ 128.0f, 100.0f });
    dab (128.0f); // from the pointer's 123, not from the last dab's 120
    ASSERT_EQ (b.h.renders.size(), 1u);
    EXPECT_EQ (b.h.renders[0].area, around (128.0f, 100.0f, h));
    EXPECT_TRUE (sameBytes (b.owner.mask, expected));

    // A release after a moving drag places nothing more and ends the stroke once.
    b.h.clearRecords();
    b.h.release ({ 128.0f, 100.0f });
    EXPECT_TRUE (b.h.renders.empty());
    EXPECT_EQ (b.owner.ends, 1);
    EXPECT_TRUE (sameBytes (b.owner.mask, expected));
    EXPECT_EQ (b.tool.dirtyArea, FloatBox (100.0f - h, 100.0f - h, 128.0f + h, 100.0f + h));
}

TEST (MaskBrushTool, RenderedAreasNeverExceedTheDabsOnADiagonalDragAtZoomTwo)
{
    MaskBrush b;
    b.owner.spacing = 3.0f;
    b.h.setZoomAndPan (2.0f, 0.0f, 0.0f);
    b.h.activate (&b.tool);
    std::vector<SxPoint> path;
    for (int i = 0; i <= 12; ++i)
        path.push_back (SxPoint (60.0f + 7.0f * (float) i, 50.0f + 4.0f * (float) i));
    b.h.press (b.h.toView (path[0].x, path[0].y));
    for (size_t i = 1; i < path.size(); ++i)
    {
        b.h.clearRecords();
        const SxPoint before = b.tool.lastPoint;
        b.h.drag (b.h.toView (path[i].x, path[i].y));
        ASSERT_EQ (b.h.renders.size(), 1u);
        // The box of a drag holds the dabs between the last point and the pointer, never more.
        const FloatBox limit (std::min (before.x, path[i].x) - 21.0f, std::min (before.y, path[i].y) - 21.0f,
                              std::max (before.x, path[i].x) + 21.0f, std::max (before.y, path[i].y) + 21.0f);
        const FloatBox r = b.h.renders[0].area;
        EXPECT_GE (r.left, limit.left);
        EXPECT_GE (r.top, limit.top);
        EXPECT_LE (r.right, limit.right);
        EXPECT_LE (r.bottom, limit.bottom);
        EXPECT_TRUE (b.h.renders[0].flag);
    }
    b.h.release (b.h.toView (path.back().x, path.back().y));
}

TEST (MaskBrushTool, EraseTakesOpacityTimesAThirdAndAHalfTimesPressurePerDab)
{
    struct Case
    {
        float reported, used;
    };
    for (const Case c : { Case { 0.0f, 1.0f }, Case { 0.6f, 0.6f } })
    {
        SCOPED_TRACE (c.reported);
        MaskBrush b (true);
        fillBytes (b.owner.mask, 200);
        b.h.activate (&b.tool);
        ToolHarness::Pointer pen;
        pen.pressure = c.reported;
        b.h.click ({ 150.0f, 120.0f }, pen);

        auto brush = defaultBrush();
        const float d = (float) brush->dab->getLinePointer (20)[20];
        const float amount = 0.5f * 0.35f * c.used;
        const int once = (int) std::trunc (200.0f - d * amount);
        const int twice = (int) std::trunc ((float) once - d * amount);
        EXPECT_EQ ((int) b.owner.mask.getLinePointer (120)[150], twice);
        EXPECT_EQ (b.owner.mask.getLinePointer (0)[0], 200); // untouched far away
    }
}

TEST (MaskBrushTool, TwoFingersPinchAndPaintNothing)
{
    MaskBrush b;
    b.h.photoLibraryHost = true;
    b.h.activate (&b.tool);
    ToolHarness::Pointer second;
    second.finger = 1;

    b.h.press ({ 100.0f, 100.0f });
    SxImageAlphaByte afterFirstFinger (400, 300);
    afterFirstFinger.copyFrom (b.owner.mask);
    b.h.press ({ 200.0f, 100.0f }, second);
    b.h.drag ({ 60.0f, 100.0f });
    b.h.drag ({ 260.0f, 100.0f }, second);
    b.h.drag ({ 40.0f, 100.0f });
    b.h.release ({ 260.0f, 100.0f }, second);
    b.h.drag ({ 30.0f, 100.0f });
    b.h.release ({ 30.0f, 100.0f });

    EXPECT_TRUE (sameBytes (b.owner.mask, afterFirstFinger));
    EXPECT_EQ (b.owner.ends, 0);
    EXPECT_GT (b.h.view().getZoom(), 1.0f); // the fingers spread: the view zoomed in
    EXPECT_FALSE (b.tool.twoFingerGesture);

    // All fingers up: the next click paints again.
    b.h.setZoomAndPan (1.0f, 0.0f, 0.0f);
    b.h.click ({ 300.0f, 200.0f });
    EXPECT_GT (b.owner.mask.getLinePointer (200)[300], 0);
    EXPECT_EQ (b.owner.ends, 1);
}

TEST (MaskBrushTool, AZoomRelativeSizeRebuildsTheDabForTheZoomAtEachPress)
{
    MaskBrush b;
    b.tool.zoomRelativeSize = true;
    b.h.activate (&b.tool);
    struct Case
    {
        float zoom;
        float diameter;
    };
    for (const Case c : { Case { 2.0f, 20.0f }, Case { 0.5f, 80.0f }, Case { 1.0f, 40.0f } })
    {
        SCOPED_TRACE (c.zoom);
        b.h.setZoomAndPan (c.zoom, 0.0f, 0.0f);
        fillBytes (b.owner.mask, 0);
        b.h.press (b.h.toView (200.0f, 150.0f));
        EXPECT_EQ (b.tool.brush->diameter, c.diameter);
        EXPECT_EQ (b.tool.brush->dab->width, (int) c.diameter);
        // The painted spot is as wide as the new dab, less the soft rim whose bytes round to 0.
        int painted = 0;
        for (int x = 0; x < 400; ++x)
            painted += b.owner.mask.getLinePointer (150)[x] > 0 ? 1 : 0;
        EXPECT_LE (painted, (int) c.diameter);
        EXPECT_GE (painted, (int) (c.diameter * 0.85f));
        b.h.release (b.h.toView (200.0f, 150.0f));
    }
}

TEST (MaskBrushTool, IgnoresThePointerWithoutAnOwnerAndPaintsNothingWithoutAMask)
{
    MaskBrush b;
    b.tool.callback = nullptr;
    b.h.activate (&b.tool);
    b.h.click ({ 100.0f, 100.0f });
    b.h.stroke ({ { 100.0f, 100.0f }, { 150.0f, 120.0f } });
    EXPECT_TRUE (b.h.renders.empty());
    EXPECT_FALSE (b.tool.strokeActive);

    struct NoMask : SxBrushToolCallback
    {
        void brushStrokeEnded (SxTool*) override { ++ends; }
        int ends = 0;
    } owner;
    b.tool.callback = &owner;
    b.h.stroke ({ { 100.0f, 100.0f }, { 150.0f, 120.0f } });
    EXPECT_EQ (owner.ends, 1);
}

TEST (MaskBrushTool, ShowsTheMaskInRedWhilePaintingAndTheRingOnlyWhileThePointerIsOver)
{
    MaskBrush b;
    b.h.activate (&b.tool);
    const juce::Image plain = b.h.snapshot();
    const juce::Colour grey = plain.getPixelAt (100, 100);
    EXPECT_NEAR (grey.getRed(), 128, 1);

    b.h.press ({ 100.0f, 100.0f });
    const juce::Colour painting = b.h.snapshot().getPixelAt (100, 100);
    EXPECT_GT (painting.getRed(), painting.getGreen() + 40);
    b.h.release ({ 100.0f, 100.0f });
    // After the stroke the view shows only what the application renders.
    EXPECT_EQ (b.h.snapshot().getPixelAt (100, 100), grey);

    // The ring: white on its rim, around the pointer, at about the brush's radius less 15 %.
    b.h.hover ({ 250.0f, 150.0f });
    const juce::Image withRing = b.h.snapshot();
    int changed = 0, changedFar = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (withRing.getPixelAt (x, y) != plain.getPixelAt (x, y))
            {
                ++changed;
                if (std::abs (x - 250) > 20 || std::abs (y - 150) > 20)
                    ++changedFar;
            }
    EXPECT_GT (changed, 50);
    EXPECT_EQ (changedFar, 0);
    // Drawn at half its pixel size: radius (2 x trunc(0.85 x 40) - 6) / 4 = 15.5, hollow inside.
    float rim = 0.0f;
    for (int x = 262; x <= 268; ++x)
        rim = std::max (rim, withRing.getPixelAt (x, 150).getBrightness());
    EXPECT_GT (rim, 0.8f);
    EXPECT_EQ (withRing.getPixelAt (250, 150), grey);

    b.h.exit ({ 250.0f, 150.0f });
    const juce::Image after = b.h.snapshot();
    for (int x = 230; x <= 270; ++x)
        EXPECT_EQ (after.getPixelAt (x, 150), plain.getPixelAt (x, 150)) << x;
}

TEST (MaskBrushTool, ANewDiameterRepaintsTheLargerCursorSquareAroundThePointer)
{
    MaskBrush b;
    b.h.setZoomAndPan (2.0f, 0.0f, 0.0f);
    b.h.activate (&b.tool);
    b.h.hover ({ 300.0f, 200.0f });
    b.h.clearRecords();
    b.tool.setDiameter (60.0f);
    // b = (max(40, 60) / 2 + 1) x zoom 2 = 62.
    ASSERT_FALSE (b.h.repaints.empty());
    EXPECT_EQ (b.h.repaints.back(), juce::Rectangle<int> (238, 138, 124, 124));
    EXPECT_EQ (b.tool.brush->diameter, 60.0f);
}

TEST (MaskBrushTool, AMoveRepaintsOnlyTheOldAndTheNewCursorSquares)
{
    MaskBrush b;
    b.h.activate (&b.tool);
    // The ring's picture is 2 x trunc(0.85 x 40) = 68 pixels: c = 68 / 4 + 1 = 18, a square
    // reaching c up and left and 2c down and right of the pointer.
    ASSERT_EQ (b.tool.cursorImage->width, 68);
    b.h.clearRecords();
    b.h.hover ({ 100.0f, 100.0f });
    ASSERT_EQ (b.h.repaintCount(), 1);
    EXPECT_EQ (b.h.repaints[0], juce::Rectangle<int> (82, 82, 55, 55));
    b.h.hover ({ 130.0f, 90.0f });
    ASSERT_EQ (b.h.repaintCount(), 2);
    EXPECT_EQ (b.h.repaints[1], juce::Rectangle<int> (82, 72, 85, 65));
    EXPECT_TRUE (b.h.renders.empty());
}
