/*
 * Checks two tools that report image points to an owner: the eyedropper, which also draws a loupe
 * beside the pointer, and the click tool. Simulated pointer events go in through the harness, and
 * small recording owners keep what comes back. The loupe is found by painting a snapshot and
 * taking the box of its red pixels, which works because the test owner answers each colour request
 * with the same red. Reported points are expected unclamped, even far outside the picture, while
 * the default colour lookup clamps them into the preview.
 */
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "support/ToolHarness.h"
#include "tools/brushes/SxClickTool.h"
#include "tools/brushes/SxEyeDropperTool.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using tw::test::ToolHarness;

namespace
{
// Strong enough to stand out in a snapshot and well within the thresholds of isLoupeRed, so pixels
// slightly blended at the edge still count.
const juce::uint32 loupeRed = sxpixel::makeWord (255, 250, 10, 10);

// Replaces the default colour lookup, so the loupe can be tested without a document. sampled keeps
// the points the tool asked about, picks the ones it reported.
struct DropperOwner : SxEyeDropperToolCallback
{
    struct Pick
    {
        SxPoint point;
        bool shift = false;
    };
    void eyeDropperColorPicked (SxTool*, SxPoint p, bool shift) override { picks.push_back ({ p, shift }); }
    juce::uint32 sampleColorAt (SxTool*, SxPoint p) override
    {
        sampled.push_back (p);
        return loupeRed;
    }

    std::vector<Pick> picks;
    std::vector<SxPoint> sampled;
};

struct Dropper
{
    explicit Dropper (float zoom = 1.0f, float panX = 50.0f, float panY = 50.0f)
    {
        h.setZoomAndPan (zoom, panX, panY);
        h.activate (&tool);
    }

    // The order matters: tool takes the address of owner when it is built, and on destruction it
    // goes first, before the owner and the harness. The picture is 400 x 300 in a view of 800 x
    // 600, which leaves room for pointers outside the picture.
    ToolHarness h { 400, 300, 800, 600 };
    DropperOwner owner;
    SxEyeDropperTool tool { "eyeDropperTool", {}, {}, {}, &owner };
};

bool isLoupeRed (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}

// The box of the loupe's red pixels in a snapshot; nullopt when there are none.
std::optional<juce::Rectangle<int>> redBox (const juce::Image& shot)
{
    // The start values lie beyond the opposite edges, so the first red pixel sets all four sides.
    // right stays -1 when there is none, which is the test for an empty result below.
    int left = shot.getWidth(), top = shot.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (isLoupeRed (shot.getPixelAt (x, y)))
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
    if (right < 0)
        return std::nullopt;
    // juce::Rectangle has exclusive right and bottom edges, hence the + 1: a single red pixel
    // gives a box of 1 x 1, not an empty one.
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace

TEST (EyeDropperTool, ShowsTheLoupeOnlyStrictlyInsideThePicture)
{
    // Zoom 1, picture at (50, 50): image x 0 is view x 50. The first row and column count as
    // outside, as does the picture's own width and height.
    struct Case
    {
        float imageX, imageY;
        bool loupe;
    };
    const Case cases[] = {
        { 0.0f, 120.0f, false },   { 120.0f, 0.0f, false },   { 1.0f, 1.0f, true },      { 120.0f, 150.0f, true },
        { 399.0f, 299.0f, true },  { 400.0f, 150.0f, false }, { 120.0f, 300.0f, false }, { -10.0f, 150.0f, false },
        { 120.0f, -10.0f, false }, { 520.0f, 420.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.imageX) + ", " + juce::String (c.imageY));
        // A new tool for each case, so a loupe left over from the previous pointer cannot be
        // counted.
        Dropper d;
        d.h.hover (d.h.toView (c.imageX, c.imageY));
        const auto box = redBox (d.h.snapshot());
        EXPECT_EQ (box.has_value(), c.loupe);
        if (c.loupe)
        {
            // The loupe shows the owner's colour for the pointer's image point.
            ASSERT_FALSE (d.owner.sampled.empty());
            // The last request is compared, so the tool may ask more than once. Whole coordinates
            // at zoom 1 survive the way to the view and back exactly.
            EXPECT_EQ (d.owner.sampled.back().x, c.imageX);
            EXPECT_EQ (d.owner.sampled.back().y, c.imageY);
        }
    }
}

TEST (EyeDropperTool, KeepsTheLoupeInsideTheViewsRightAndTopEdges)
{
    // The picture fills the 800 x 600 view. The loupe is 30 pixels across, 10 right of and 30
    // above the pointer, but at least 4 pixels below the top and 36 left of the right edge.
    struct Case
    {
        juce::Point<float> pointer;
        juce::Point<int> loupeTopLeft;
    };
    // The expected corner is x = min (pointer + 10, 764) and y = max (pointer - 30, 4). A pointer
    // at x = 790 would put the loupe at 800, so it is held at 764; 754 reaches 764 exactly and 34
    // reaches 4 exactly, which tests the limits themselves.
    const Case cases[] = {
        { { 400.0f, 300.0f }, { 410, 270 } }, { { 790.0f, 300.0f }, { 764, 270 } },
        { { 754.0f, 300.0f }, { 764, 270 } }, { { 400.0f, 10.0f }, { 410, 4 } },
        { { 400.0f, 34.0f }, { 410, 4 } },    { { 798.0f, 2.0f }, { 764, 4 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pointer.toString());
        // Zoom 2 makes the 400 x 300 picture exactly as large as the view, so pointers near the
        // view's edges are still inside the picture and get a loupe.
        Dropper d (2.0f, 0.0f, 0.0f);
        d.h.hover (c.pointer);
        const auto box = redBox (d.h.snapshot());
        ASSERT_TRUE (box.has_value());
        // The red fill inside a 2-pixel white rim: its box lies within a pixel or two of the
        // 30 x 30 square.
        EXPECT_NEAR (box->getX(), c.loupeTopLeft.x, 2);
        EXPECT_NEAR (box->getY(), c.loupeTopLeft.y, 2);
        EXPECT_NEAR (box->getRight(), c.loupeTopLeft.x + 30, 2);
        EXPECT_NEAR (box->getBottom(), c.loupeTopLeft.y + 30, 2);
        EXPECT_TRUE (d.h.snapshot().getPixelAt (c.loupeTopLeft.x + 15, c.loupeTopLeft.y).getBrightness() > 0.8f);
    }
}

TEST (EyeDropperTool, AMoveRepaintsTheOldAndNewLoupeSquaresAndLeavingTakesTheLoupeAway)
{
    Dropper d;
    d.h.hover ({ 200.0f, 200.0f });
    // Drops the repaint of the first hover, so the count covers the move alone.
    d.h.clearRecords();
    d.h.hover ({ 230.0f, 190.0f });
    ASSERT_EQ (d.h.repaintCount(), 1);
    // The square for a pointer reaches 40 pixels to the left and up and is 81 wide and high. For
    // (200, 200) it starts at (160, 160) and for (230, 190) at (190, 150); together they span x
    // 160 to 271 and y 150 to 241, which is 111 x 91. A smaller area would leave parts of the old
    // loupe on screen.
    EXPECT_EQ (d.h.repaints[0], juce::Rectangle<int> (160, 150, 111, 91));
    ASSERT_TRUE (redBox (d.h.snapshot()).has_value());

    d.h.clearRecords();
    d.h.exit ({ 230.0f, 190.0f });
    ASSERT_EQ (d.h.repaintCount(), 1);
    // Leaving has no new position, so the old square alone is repainted.
    EXPECT_EQ (d.h.repaints[0], juce::Rectangle<int> (190, 150, 81, 81));
    EXPECT_FALSE (redBox (d.h.snapshot()).has_value());
}

// Four of the five points lie outside the 400 x 300 picture and must still arrive unchanged, since
// the tool leaves it to the owner to deal with them. The pick carries the shift state as well.
TEST (EyeDropperTool, ReportsEveryReleaseUnclampedWithShiftAndIgnoresPressesAndDrags)
{
    struct Case
    {
        float imageX, imageY;
        bool shift;
    };
    const Case cases[] = {
        { 120.0f, 80.0f, false }, { -30.0f, 80.0f, false },  { 120.0f, -40.0f, true },
        { 460.0f, 80.0f, true },  { 430.0f, 350.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.imageX) + ", " + juce::String (c.imageY));
        Dropper d (2.0f, 100.0f, 60.0f);
        ToolHarness::Pointer pointer;
        if (c.shift)
            pointer.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        const auto at = d.h.toView (c.imageX, c.imageY);
        // Press and drag happen at other places than the release. At zoom 2 the 20 view pixels are
        // 10 image pixels, so a tool that reported the press would give x = 110 instead of 120.
        d.h.press (at - juce::Point<float> (20.0f, 0.0f), pointer);
        d.h.drag (at - juce::Point<float> (10.0f, 0.0f), pointer);
        EXPECT_TRUE (d.owner.picks.empty());
        d.h.release (at, pointer);
        ASSERT_EQ (d.owner.picks.size(), 1u);
        EXPECT_EQ (d.owner.picks[0].point.x, c.imageX);
        EXPECT_EQ (d.owner.picks[0].point.y, c.imageY);
        EXPECT_EQ (d.owner.picks[0].shift, c.shift);
        // Picking a colour must not start a render.
        EXPECT_TRUE (d.h.renders.empty());
    }
}

TEST (EyeDropperTool, TwoFingersNeverPinchWhileItIsCurrent)
{
    Dropper d;
    // The same host setting under which two fingers zoom with the ellipse tool, so an unchanged
    // zoom here is the dropper's doing.
    d.h.photoLibraryHost = true;
    const float zoom = d.h.view().getZoom();
    ToolHarness::Pointer second;
    second.finger = 1;
    d.h.press ({ 200.0f, 200.0f });
    d.h.press ({ 300.0f, 200.0f }, second);
    d.h.drag ({ 100.0f, 200.0f });
    d.h.drag ({ 400.0f, 200.0f }, second);
    EXPECT_EQ (d.h.view().getZoom(), zoom);
}

// juce::MouseCursor compares the shared native handle, so equality means the very same cursor and
// not just a similar one. With no active tool the view must go back to the normal pointer.
TEST (EyeDropperTool, ThePointerIsTheOneDropperPictureWhileActive)
{
    Dropper d;
    auto& view = d.h.view();
    EXPECT_EQ (view.getMouseCursor(), SxEyeDropperTool::eyeDropperCursor());
    EXPECT_NE (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // A second dropper shares the picture made for the first.
    DropperOwner otherOwner;
    SxEyeDropperTool other ("other", {}, {}, {}, &otherOwner);
    d.h.activate (&other);
    EXPECT_EQ (view.getMouseCursor(), SxEyeDropperTool::eyeDropperCursor());
    d.h.activate (nullptr);
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

namespace
{
// A document with nothing but a 40 x 30 preview. It owns the image and lends out the bare pointer.
struct PreviewDocument : LayerCallback
{
    SxImageRgbaBytes* getPreviewImage() override { return preview.get(); }
    SxImageRgbaBytes* getSourceImage() override { return nullptr; }
    void repaintDocument() override {}
    void pushUndoState() override {}
    void setActiveTool (SxTool*) override {}

    std::unique_ptr<SxImageRgbaBytes> preview { SxImageRgbaBytes::create (40, 30) };
};

struct PreviewHarness : ToolHarness
{
    PreviewHarness()
        : ToolHarness (400, 300)
    {
    }
    LayerCallback* getDocumentCallback() override { return documentCallback; }
    // Null until a test sets it, which gives the case of a harness without a document.
    LayerCallback* documentCallback = nullptr;
};

// Leaves sampleColorAt alone, so calling it on this owner runs the default lookup.
struct PlainOwner : SxEyeDropperToolCallback
{
    void eyeDropperColorPicked (SxTool*, SxPoint, bool) override {}
};
} // namespace

TEST (EyeDropperTool, TheDefaultLoupeColourIsThePreviewPixelWithThePointClampedIntoIt)
{
    PreviewHarness h;
    PlainOwner owner;
    SxEyeDropperTool tool ("eyeDropperTool", {}, {}, {}, &owner);
    // Without a document there is no preview to read, and the answer is 0 rather than a failure.
    EXPECT_EQ (owner.sampleColorAt (&tool, SxPoint (3.0f, 4.0f)), 0u);

    PreviewDocument document;
    h.documentCallback = &document;
    // Each pixel stores its own x and y as colour channels, so the returned word tells which pixel
    // was read. Both stay below 40 and fit a channel.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            document.preview->setPixel (sxpixel::makeWord (255, x, y, 7), x, y);
    struct Case
    {
        SxPoint point;
        int x, y;
    };
    // Fractions are cut off, so (3.7, 4.2) reads pixel (3, 4), and 40 is one past the last column
    // and becomes 39. 1.0e30 does not fit an int, so the clamp has to come before the conversion.
    // NaN fails every ordered comparison and needs a defined result too; here it is 0.
    const Case cases[] = {
        { SxPoint (3.7f, 4.2f), 3, 4 },         { SxPoint (-12.0f, 4.0f), 0, 4 },
        { SxPoint (3.0f, -1.0f), 3, 0 },        { SxPoint (40.0f, 29.5f), 39, 29 },
        { SxPoint (1.0e30f, 1.0e30f), 39, 29 }, { SxPoint (std::nanf (""), 5.0f), 0, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (owner.sampleColorAt (&tool, c.point), sxpixel::makeWord (255, c.x, c.y, 7)) << c.x << ", " << c.y;
}

//==============================================================================
namespace
{
struct ClickOwner : SxClickToolCallback
{
    void clickedAt (SxTool*, SxPoint p, bool shift) override { clicks.push_back ({ p, shift }); }
    std::vector<std::pair<SxPoint, bool>> clicks;
};
} // namespace

// Both clicks miss the 400 pixel wide picture, one 20 to the left and one 10 to the right, and are
// still reported as they are.
TEST (ClickTool, ReportsASingleClickUnclampedWithShift)
{
    ToolHarness h (400, 300);
    ClickOwner owner;
    SxClickTool tool ("click", {}, {}, {}, &owner);
    h.setZoomAndPan (1.0f, 50.0f, 50.0f);
    h.activate (&tool);
    h.click (h.toView (-20.0f, 30.0f));
    ToolHarness::Pointer shifted;
    shifted.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    h.click (h.toView (410.0f, 10.0f), shifted);
    ASSERT_EQ (owner.clicks.size(), 2u);
    EXPECT_EQ (owner.clicks[0].first.x, -20.0f);
    EXPECT_EQ (owner.clicks[0].first.y, 30.0f);
    EXPECT_FALSE (owner.clicks[0].second);
    EXPECT_EQ (owner.clicks[1].first.x, 410.0f);
    EXPECT_TRUE (owner.clicks[1].second);
}

// Runs both settings of photoLibraryHost with both orders of lifting. Once one finger is up, the
// other is alone on the view and its release looks like the end of an ordinary click, so the tool
// has to remember that there were two.
TEST (ClickTool, APinchReleaseIsNeverAClickWithOrWithoutAPinchingHost)
{
    for (const bool host : { true, false })
        for (const bool firstLiftedFirst : { true, false })
        {
            SCOPED_TRACE (juce::String ((int) host) + " " + juce::String ((int) firstLiftedFirst));
            ToolHarness h (400, 300);
            h.photoLibraryHost = host;
            ClickOwner owner;
            SxClickTool tool ("click", {}, {}, {}, &owner);
            h.activate (&tool);
            ToolHarness::Pointer first, second;
            second.finger = 1;
            h.press ({ 100.0f, 100.0f }, first);
            h.press ({ 200.0f, 100.0f }, second);
            h.drag ({ 80.0f, 100.0f }, first);
            h.drag ({ 230.0f, 100.0f }, second);
            if (firstLiftedFirst)
            {
                h.release ({ 80.0f, 100.0f }, first);
                h.release ({ 230.0f, 100.0f }, second);
            }
            else
            {
                h.release ({ 230.0f, 100.0f }, second);
                h.release ({ 80.0f, 100.0f }, first);
            }
            EXPECT_TRUE (owner.clicks.empty());
            // A finger left in the count would make the next single click look like part of a
            // pinch.
            EXPECT_EQ (h.touchCount(), 0);

            // The next lone click counts again.
            h.click ({ 120.0f, 60.0f });
            ASSERT_EQ (owner.clicks.size(), 1u);
            // The pinch may have changed zoom and pan, so the expected point comes from the view
            // as it is now and not from a fixed number.
            EXPECT_EQ (owner.clicks[0].first.x, h.view().viewPointToImage (SxPoint (120.0f, 60.0f)).x);
        }
}
