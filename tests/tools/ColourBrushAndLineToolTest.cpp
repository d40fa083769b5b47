/*
 * Sends pointer strokes through ToolHarness to two tools: a colour brush that paints into its
 * owner's picture, and a line tool that collects points along a drag and hands them over on
 * release. Each tool reaches its owner through callback, which has to be set before a stroke or
 * the pointer is ignored. The brush tests compare pixels and rendered boxes; the line tests
 * compare stored points, delivered lines and repaints.
 */
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "support/ToolHarness.h"
#include "tools/brushes/SxColorBrushTool.h"
#include "tools/edit/SxPointListLineTool.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using tw::test::ToolHarness;

namespace
{
// Supplies the picture to paint on and fails the test if the brush makes a callback it has no
// business making.
struct PaintOwner : SxColorBrushToolCallback
{
    // Returns null once image has been moved out, which is how a test takes the picture away.
    SxImageRgbaBytes* getPaintImage() override { return image.get(); }
    // A fixed spacing, whatever the argument, makes dab counts predictable: 40 pixels hold ten
    // dabs.
    float getDabSpacing (float) override { return 4.0f; }
    // Never asked by the colour brush.
    SxImageAlphaByte* getBrushMask() override
    {
        ADD_FAILURE();
        return nullptr;
    }
    void brushStrokeEnded (SxTool*) override { ADD_FAILURE(); }

    std::unique_ptr<SxImageRgbaBytes> image { SxImageRgbaBytes::create (400, 300) };
};

// Rebuilds the brush the tool is expected to use, to paint the reference picture with. Its three
// numbers must match the tool's own brush, or the exact pixel comparison fails.
std::unique_ptr<SxBrush> colourBrush()
{
    auto b = std::make_unique<SxBrush> (40.0f, 1.0f, 0.5f);
    b->buildDab();
    return b;
}

struct FreeLineOwner : SxPointListLineToolCallback
{
    void pointClicked (SxPoint p, bool tag) override { clicks.push_back ({ p, tag }); }
    void lineDrawn (SxPointList list, bool tag) override { lines.push_back ({ list, tag }); }

    std::vector<std::pair<SxPoint, bool>> clicks;
    std::vector<std::pair<SxPointList, bool>> lines;
};

struct FreeLine
{
    // The tests expect the tag true with every click and line this tool delivers.
    FreeLine()
        : tool ("line", {}, {}, {}, true)
    {
        tool.callback = &owner;
    }

    // Members are destroyed in reverse order, so the tool goes before the owner it points to and
    // the harness it was activated in.
    ToolHarness h { 400, 300 };
    FreeLineOwner owner;
    SxPointListLineTool tool;
};
} // namespace

TEST (ColourBrushTool, AClickStampsTwiceOrErasesTwiceAtThePoint)
{
    for (const bool erase : { false, true })
    {
        SCOPED_TRACE (erase);
        ToolHarness h (400, 300);
        PaintOwner owner;
        owner.image->fill (sxpixel::makeWord (255, 20, 40, 60));
        SxColorBrushTool tool ("colour", {}, {}, {}, erase);
        tool.callback = &owner;
        h.setZoomAndPan (2.0f, 0.0f, 0.0f);
        h.activate (&tool);
        h.click (h.toView (120.0f, 90.0f));

        std::unique_ptr<SxImageRgbaBytes> expected (SxImageRgbaBytes::create (400, 300));
        expected->fill (sxpixel::makeWord (255, 20, 40, 60));
        auto brush = colourBrush();
        // Two passes, because one click is expected to leave two dabs on the same spot; a single
        // half-strength dab would give different pixels.
        for (int i = 0; i < 2; ++i)
        {
            if (erase)
                eraseBrushDab (*expected, nullptr, SxPoint (120.0f, 90.0f), *brush);
            else
                stampBrushDab (*expected, nullptr, SxPoint (120.0f, 90.0f), tool.color, *brush, 1.0f);
        }
        EXPECT_TRUE (owner.image->hasSamePixels (*expected));
        // Guards the comparison above, which would also pass if neither picture had been painted.
        EXPECT_NE (owner.image->getPixel (120, 90), sxpixel::makeWord (255, 20, 40, 60));
        // Boxes use the colour brush's wider margin: trunc(40 / 2) + 3.
        ASSERT_EQ (h.renders.size(), 2u);
        // A margin of 23 around (120, 90) gives 97 to 143 across and 67 to 113 down.
        EXPECT_EQ (h.renders[1].area, FloatBox (97.0f, 67.0f, 143.0f, 113.0f));
    }
}

TEST (ColourBrushTool, IgnoresStrokesWhileThereIsNoPictureAndDabsAlongDragsWhenThereIs)
{
    ToolHarness h (400, 300);
    PaintOwner owner;
    // Moving the pointer out leaves owner.image null, so the first stroke finds no picture.
    auto picture = std::move (owner.image);
    SxColorBrushTool tool ("colour", {}, {}, {}, false);
    tool.callback = &owner;
    h.activate (&tool);
    h.stroke ({ { 50.0f, 50.0f }, { 90.0f, 50.0f } });
    EXPECT_TRUE (h.renders.empty());
    // The refused stroke must not stay half started, or it would spoil the next one.
    EXPECT_FALSE (tool.strokeActive);

    owner.image = std::move (picture);
    tool.setColor (sxpixel::makeWord (255, 0, 0, 255));
    h.stroke ({ { 50.0f, 50.0f }, { 90.0f, 50.0f } });
    // Spacing 4 over 40 pixels: ten dabs along the drag, none at the release.
    ASSERT_EQ (h.renders.size(), 2u);
    // The first drag dab is one spacing past the press, at 54, and the tenth is at 90. The box
    // reaches 23 beyond both, from 31 to 113.
    EXPECT_EQ (h.renders[1].area, FloatBox (54.0f - 23.0f, 50.0f - 23.0f, 90.0f + 23.0f, 50.0f + 23.0f));
    // Blue, the colour set: overlapping half-strength dabs build it up nearly to full.
    EXPECT_GT (sxpixel::byteOf (owner.image->getPixel (70, 50), 3), 240);
    EXPECT_EQ (sxpixel::byteOf (owner.image->getPixel (70, 50), 1), 0);
}

TEST (ColourBrushTool, ItsCursorIsTheDabAtTheViewsZoomAndNeverVanishes)
{
    ToolHarness h (400, 300);
    PaintOwner owner;
    SxColorBrushTool tool ("colour", {}, {}, {}, false);
    tool.callback = &owner;
    h.setZoomAndPan (0.001f, 0.0f, 0.0f);
    h.activate (&tool);
    EXPECT_NE (h.view().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // At this zoom the 40 pixel brush would be 0.04 pixels wide; the scaled dab is held at one
    // pixel so that something is still visible.
    EXPECT_EQ (tool.brush->getScaledDab (0.001f)->width, 1);
}

TEST (PointListLineTool, ADragOf35AndAHalfPixelsStoresOnePointAPixelAndDeliversTheTenPixelLine)
{
    FreeLine l;
    l.h.setZoomAndPan (2.0f, 20.0f, 20.0f);
    l.h.activate (&l.tool);
    l.h.press (l.h.toView (10.0f, 10.0f));
    // A single drag event covers all 35.5 pixels, so the tool has to fill in the points between:
    // the press point plus 35 whole steps. The last half pixel is not stored.
    l.h.drag (l.h.toView (45.5f, 10.0f));
    ASSERT_EQ (l.tool.points.size(), 36u); // 10, 11, ..., 45
    for (size_t i = 0; i < l.tool.points.size(); ++i)
        EXPECT_NEAR (l.tool.points[i].x, 10.0f + (float) i, 1e-4f) << i;

    l.h.release (l.h.toView (45.5f, 10.0f));
    EXPECT_TRUE (l.owner.clicks.empty());
    ASSERT_EQ (l.owner.lines.size(), 1u);
    EXPECT_TRUE (l.owner.lines[0].second);
    const SxPointList& line = l.owner.lines[0].first;
    // Every tenth stored point, then the exact end of the drag. The last stored point is 45, so
    // 45.5 has to come from the pointer's own position.
    const std::vector<float> expected { 10.0f, 20.0f, 30.0f, 40.0f, 45.5f };
    ASSERT_EQ (line.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (line[i].x, expected[i], 1e-4f) << i;
        EXPECT_FLOAT_EQ (line[i].y, 10.0f);
    }
}

TEST (PointListLineTool, StepsBelowAPixelAddNothingUntilTheyReachOne)
{
    FreeLine l;
    l.h.setZoomAndPan (4.0f, 0.0f, 0.0f);
    l.h.activate (&l.tool);
    l.h.press (l.h.toView (10.0f, 10.0f));
    l.h.drag (l.h.toView (10.5f, 10.0f));
    l.h.drag (l.h.toView (10.75f, 10.0f));
    EXPECT_EQ (l.tool.points.size(), 1u);
    // Short steps leave lastPoint where it was, so distance adds up from 10: first 0.5, then 0.75,
    // then 1.25, which finally reaches a pixel.
    EXPECT_FLOAT_EQ (l.tool.lastPoint.x, 10.0f);
    l.h.drag (l.h.toView (11.25f, 10.0f));
    ASSERT_EQ (l.tool.points.size(), 2u);
    EXPECT_FLOAT_EQ (l.tool.points[1].x, 11.0f);
    // The stored point lies one whole pixel along, at 11, but lastPoint takes the pointer's
    // position.
    EXPECT_FLOAT_EQ (l.tool.lastPoint.x, 11.25f);
}

TEST (PointListLineTool, AClickCallsOnlyPointClickedWithTheReleasePoint)
{
    FreeLine l;
    // Zoom 2 makes view and picture points differ, so a click reported in view points would fail.
    l.h.setZoomAndPan (2.0f, 0.0f, 0.0f);
    l.h.activate (&l.tool);
    l.h.click (l.h.toView (33.0f, 44.0f));
    EXPECT_TRUE (l.owner.lines.empty());
    ASSERT_EQ (l.owner.clicks.size(), 1u);
    EXPECT_FLOAT_EQ (l.owner.clicks[0].first.x, 33.0f);
    EXPECT_FLOAT_EQ (l.owner.clicks[0].first.y, 44.0f);
    EXPECT_TRUE (l.owner.clicks[0].second);
}

TEST (PointListLineTool, ASecondFingerTurnsTheLineIntoAGestureAndDeliversNothing)
{
    FreeLine l;
    l.h.photoLibraryHost = true;
    l.h.activate (&l.tool);
    ToolHarness::Pointer second;
    second.finger = 1;
    l.h.press ({ 100.0f, 100.0f });
    l.h.drag ({ 120.0f, 100.0f });
    l.h.press ({ 200.0f, 100.0f }, second);
    // The fingers are 80 apart when the second lands and 180 apart at the end, so the pinch must
    // raise the zoom above 1.
    l.h.drag ({ 260.0f, 100.0f }, second);
    l.h.drag ({ 80.0f, 100.0f });
    l.h.release ({ 260.0f, 100.0f }, second);
    l.h.release ({ 80.0f, 100.0f });
    // Both lists stay empty: the points gathered before the second finger came down must be
    // dropped, not delivered as a short line or a click.
    EXPECT_TRUE (l.owner.lines.empty());
    EXPECT_TRUE (l.owner.clicks.empty());
    EXPECT_GT (l.h.view().getZoom(), 1.0f);

    // The next line is delivered again.
    l.h.stroke ({ { 10.0f, 10.0f }, { 40.0f, 10.0f } });
    EXPECT_EQ (l.owner.lines.size(), 1u);
}

TEST (PointListLineTool, DrawsTheTrailWhileDrawingAndRepaintsOnlyTheNewSegment)
{
    FreeLine l;
    l.h.activate (&l.tool);
    const juce::Image plain = l.h.snapshot();
    l.h.press ({ 50.0f, 150.0f });
    l.h.drag ({ 150.0f, 150.0f });
    // Forgets the repaints of the press and the first segment, so that only the second segment is
    // counted.
    l.h.clearRecords();
    l.h.drag ({ 250.0f, 150.0f });
    // The segment runs from x 150 to 250 at y 150. Grown by 10 it spans 140 to 260 and 140 to 160,
    // which is 121 x 21 with both edges counted.
    ASSERT_EQ (l.h.repaintCount(), 1);
    EXPECT_EQ (l.h.repaints[0], juce::Rectangle<int> (140, 140, 121, 21)); // inclusive edges, grown by 10

    const juce::Image trail = l.h.snapshot();
    EXPECT_EQ (trail.getPixelAt (200, 150), juce::Colour (255, 255, 255)); // the white line
    EXPECT_EQ (trail.getPixelAt (200, 140), plain.getPixelAt (200, 140));
    l.h.release ({ 250.0f, 150.0f });
    // The trail belongs to the drawing in progress, so the view must look as before once the line
    // is released.
    EXPECT_EQ (l.h.snapshot().getPixelAt (200, 150), plain.getPixelAt (200, 150));
}

TEST (PointListLineTool, IgnoresThePointerWithoutAnOwner)
{
    FreeLine l;
    l.tool.callback = nullptr;
    l.h.activate (&l.tool);
    l.h.stroke ({ { 10.0f, 10.0f }, { 40.0f, 10.0f } });
    EXPECT_TRUE (l.tool.points.empty());
    EXPECT_FALSE (l.tool.drawing);
}

TEST (ColourBrushTool, ShowsItsPaintOverThePictureOnlyWhilePainting)
{
    ToolHarness h (400, 300);
    PaintOwner owner;
    SxColorBrushTool tool ("colour", {}, {}, {}, false);
    tool.callback = &owner;
    tool.setColor (sxpixel::makeWord (255, 0, 0, 255));
    h.activate (&tool);
    // Taken before painting and used as the reference for other points too, which relies on the
    // harness showing one even colour.
    const juce::Colour grey = h.snapshot().getPixelAt (100, 100);
    h.press ({ 100.0f, 100.0f });
    h.drag ({ 160.0f, 100.0f });
    const juce::Image painting = h.snapshot();
    EXPECT_GT (painting.getPixelAt (130, 100).getBlue(), grey.getBlue() + 40);
    EXPECT_EQ (painting.getPixelAt (130, 200), grey); // transparent paint leaves the picture
    h.release ({ 160.0f, 100.0f });
    // The paint overlay disappears with the release, so the view goes back to the plain picture.
    EXPECT_EQ (h.snapshot().getPixelAt (130, 100), grey);
}
