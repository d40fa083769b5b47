/*
 * Checks the tool's geometry and selection rules by calling its methods directly, without strokes.
 * Button positions, the selection frame, bounds and hit tests are compared with values worked out
 * independently from the placements' own sizes and bounds. View pixels and image units are kept
 * apart throughout: reaches and button offsets are view distances, sizes and bounds are image
 * ones. Hit tests depend on both the image point passed in and the tool's pointerPosition, so a
 * test sets the position before each call that relies on it.
 */
#include "PlacementToolFixtures.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
using ModelRig = PlacementRig<SxPlacementTool>;

// (along, across) in the unturned placement's view frame: along the top edge towards corner 2,
// across towards the bottom edge. Turning the placement by orientation turns these with it.
SxPoint turnedOffset (SxPoint offset, double orientation)
{
    const float c = (float) std::cos (orientation), s = (float) std::sin (orientation);
    // With y pointing down, a positive orientation turns counterclockwise on screen: (1, 0) at a
    // quarter turn becomes (0, -1), pointing straight up.
    return SxPoint (offset.x * c + offset.y * s, -offset.x * s + offset.y * c);
}

struct ButtonCase
{
    bool edit, close, clone;
    // Button number as getButtonPosition takes it: 0 close, 1 edit, 2 clone. Other values are
    // passed as well, to pin down the fallback.
    int which;
    SxPoint fromTopMiddle; // (along, across), view pixels
};
} // namespace

TEST (PlacementToolModel, ButtonsSitAroundTheTopEdgeAndTurnWithThePlacement)
{
    const ButtonCase cases[] = {
        { false, true, false, 0, { 0.0f, -24.0f } }, // a lone close button stands out from the edge
        { true, true, false, 0, { 24.0f, 0.0f } },   // with company it moves towards corner 2
        { true, true, false, 1, { -24.0f, 0.0f } },  // and edit towards corner 0
        { true, true, true, 0, { 24.0f, 0.0f } },    //
        { true, true, true, 1, { -24.0f, 0.0f } },   //
        { true, true, true, 2, { 0.0f, 24.0f } },    // clone towards corner 3
        { false, false, true, 2, { 0.0f, 24.0f } },  //
        { false, true, true, 0, { 24.0f, 0.0f } },   //
        { false, false, false, 0, { 24.0f, 0.0f } }, // no flag set counts as company
        { true, true, true, 7, { 0.0f, 0.0f } },     // anything else: the edge's middle
    };
    for (float zoom : { 0.5f, 1.0f, 2.0f })
        for (double orientation : { 0.0, 0.6, -2.2 })
            for (const auto& c : cases)
            {
                // A fresh rig for each combination, so no flag or placement carries over from the
                // previous case.
                ModelRig rig (zoom);
                auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (100, 60), orientation, true);
                rig.tool.editButtonEnabled = c.edit;
                rig.tool.closeButtonEnabled = c.close;
                rig.tool.cloneButtonEnabled = c.clone;
                const SxPoint k = rig.toView (p.centre);
                // The top edge's middle lies half the height above the centre, on screen.
                const SxPoint rel =
                    turnedOffset (SxPoint (c.fromTopMiddle.x, c.fromTopMiddle.y - 30.0f * zoom), orientation);
                // The button's offset stays the same in view pixels at any zoom, while half the
                // height scales with it. For a lone close button at zoom 2 without a turn, that
                // puts it 60 + 24 = 84 pixels above the centre.
                const SxPoint got = rig.tool.getButtonPosition (&p, c.which);
                SCOPED_TRACE (testing::Message() << "zoom " << zoom << " turn " << orientation << " which " << c.which
                                                 << " flags " << c.edit << c.close << c.clone);
                EXPECT_NEAR (got.x, k.x + rel.x, 1e-3);
                EXPECT_NEAR (got.y, k.y + rel.y, 1e-3);
                EXPECT_EQ (got.weight, 1.0f);
            }
}

TEST (PlacementToolModel, SelectionFrameIsTheUprightUnionOfTheSelectedBounds)
{
    ModelRig rig;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (40, 20), 0.0, true);
    // Turned, so that the frame has to come from upright bounds and not from the placement's own
    // sides.
    auto& b = rig.owner.add (SxPoint (300, 260), SxPoint (60, 30), 0.7, true);
    rig.owner.add (SxPoint (600, 500), SxPoint (50, 50), 0.0, false); // not selected: outside the frame
    rig.tool.setActive (true);

    FloatBox expected = a.getBounds();
    expected.growToInclude (b.getBounds());
    const auto& f = rig.tool.selectionFrame;
    EXPECT_EQ (f.orientation, 0.0);
    // Both edge pixels count, hence the 1, and the sum is then cut to a whole number: edges at 80
    // and 330.6 give 251.6 and a width of 251.
    EXPECT_EQ (f.size.x, (float) (int) (expected.right - expected.left + 1.0f));
    EXPECT_EQ (f.size.y, (float) (int) (expected.bottom - expected.top + 1.0f));
    // The centre is not cut, so it can fall on a fraction even though the size is whole.
    EXPECT_EQ (f.centre.x, (expected.left + expected.right) / 2.0f);
    EXPECT_EQ (f.centre.y, (expected.top + expected.bottom) / 2.0f);
    // Corners are ready for hit tests and drawing.
    EXPECT_EQ (f.corner0.x, f.centre.x - f.size.x / 2.0f);
    rig.tool.setActive (false);
}

TEST (PlacementToolModel, SelectionFrameWithNothingSelectedIsTheNegativeSentinel)
{
    ModelRig rig;
    rig.owner.add (SxPoint (100, 100), SxPoint (40, 20));
    // A non-zero centre to start from, so that the zeros below prove the rebuild wrote them.
    rig.tool.selectionFrame.centre = SxPoint (5, 5);
    rig.tool.rebuildSelectionFrame();
    EXPECT_EQ (rig.tool.selectionFrame.size.x, -99999.0f);
    EXPECT_EQ (rig.tool.selectionFrame.size.y, -99999.0f);
    EXPECT_EQ (rig.tool.selectionFrame.centre.x, 0.0f);
    EXPECT_EQ (rig.tool.selectionFrame.centre.y, 0.0f);
}

TEST (PlacementToolModel, BoundsOfNoPlacementsAreZeroNotTheEmptySentinel)
{
    ModelRig rig;
    const FloatBox none = rig.tool.getPlacementsBounds ({});
    EXPECT_EQ (none, FloatBox (0, 0, 0, 0));

    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (40, 20));
    auto& b = rig.owner.add (SxPoint (300, 50), SxPoint (20, 40));
    // The two boxes are placed so that a supplies the left and bottom edges and b the top and
    // right. Taking either box whole would fail.
    const FloatBox both = rig.tool.getPlacementsBounds ({ &a, &b });
    EXPECT_EQ (both.left, a.getBounds().left);
    EXPECT_EQ (both.top, b.getBounds().top);
    EXPECT_EQ (both.right, b.getBounds().right);
    EXPECT_EQ (both.bottom, a.getBounds().bottom);
}

TEST (PlacementToolModel, SelectingAloneTogglingAndClearing)
{
    ModelRig rig;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (40, 20), 0.0, true);
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (40, 20));
    auto& c = rig.owner.add (SxPoint (500, 100), SxPoint (40, 20));

    // Without toggling, the others are cleared as well, including a, whose selection was set
    // without the tool.
    rig.tool.selectPlacement (&b, false);
    EXPECT_FALSE (a.isSelected);
    EXPECT_TRUE (b.isSelected);
    EXPECT_EQ (rig.tool.currentIndex, 1);
    // Toggling adds c and keeps b, and currentIndex moves to the placement named last.
    rig.tool.selectPlacement (&c, true);
    EXPECT_TRUE (b.isSelected);
    EXPECT_TRUE (c.isSelected);
    EXPECT_EQ (rig.tool.currentIndex, 2);
    // Toggling off still names the toggled placement.
    rig.tool.selectPlacement (&b, true);
    EXPECT_FALSE (b.isSelected);
    // One report for each of the three calls so far, whether it selected or deselected.
    ASSERT_EQ (rig.owner.selections.size(), 3u);
    EXPECT_EQ (rig.owner.selections.back(), &b);
    // Null without toggling means select nothing: what is still selected is cleared and the owner
    // is told null.
    rig.tool.selectPlacement (nullptr, false);
    EXPECT_FALSE (c.isSelected);
    EXPECT_EQ (rig.owner.selections.back(), nullptr);
    EXPECT_TRUE (rig.tool.getSelectedPlacements().empty());
}

namespace
{
struct HitCase
{
    const char* what;
    SxPoint viewOffset; // from the named handle, view pixels
    int handle;         // 0-3 corners, 4-7 edge middles, 8 close button, 9 centre
    bool edges, close;
    bool expected;
};
} // namespace

// The reach is a straight-line distance: (10, 10) is about 14.1 pixels and hits, (11, 11) is about
// 15.6 and misses, although neither axis alone exceeds 15.
TEST (PlacementToolModel, HitTestReachesFifteenViewPixelsAroundHandlesAndButtons)
{
    const HitCase cases[] = {
        { "corner, 14 px out", { -10, -10 }, 0, true, false, true },
        { "corner, 15.6 px out", { -11, -11 }, 0, true, false, false },
        { "far corner, 14 px out", { 10, 10 }, 3, true, false, true },
        { "top middle, 14 px out", { 0, -14 }, 4, true, false, true },
        { "top middle without edge handles", { 0, -14 }, 4, false, false, false },
        { "right middle, 16 px out", { 16, 0 }, 7, true, false, false },
        { "close button, 14 px off", { 0, -14 }, 8, false, true, true },
        { "close button when disabled", { 0, -3 }, 8, false, false, false },
        { "inside", { 0, 0 }, 9, false, false, true },
    };
    for (float zoom : { 0.5f, 1.0f, 2.0f })
        for (const auto& c : cases)
        {
            ModelRig rig (zoom);
            // Large enough that even at zoom 0.5 the box is 120 by 80 pixels and neighbouring
            // handles are at least 40 apart. Two reaches of 15 cannot overlap, so each case tests
            // the one handle it names.
            auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (240, 160), 0.0, true);
            rig.tool.edgeHandlesEnabled = c.edges;
            rig.tool.closeButtonEnabled = c.close;
            // Numbers below 8 are the placement's handles. The close button's position is already
            // in view pixels, so it alone needs no conversion.
            SxPoint from = c.handle < 8    ? rig.toView (p.getHandlePoint (c.handle))
                           : c.handle == 8 ? rig.tool.getButtonPosition (&p, 0)
                                           : rig.toView (p.centre);
            // Set together with the image point passed below, so that both describe the same spot.
            rig.tool.pointerPosition = SxPoint (from.x + c.viewOffset.x, from.y + c.viewOffset.y);
            SCOPED_TRACE (testing::Message() << c.what << " at zoom " << zoom);
            EXPECT_EQ (rig.tool.hitTest (rig.tool.view.viewToImage (rig.tool.pointerPosition)), c.expected);
        }
}

TEST (PlacementToolModel, HitTestOfAGroupUsesTheFrame)
{
    for (bool groupEdges : { false, true })
    {
        ModelRig rig;
        rig.owner.add (SxPoint (100, 100), SxPoint (40, 40), 0.0, true);
        rig.owner.add (SxPoint (300, 300), SxPoint (40, 40), 0.0, true);
        rig.tool.groupEdgeHandlesEnabled = groupEdges;
        rig.tool.setActive (true);
        const auto& f = rig.tool.selectionFrame;
        // Empty space inside the frame, between the members.
        rig.tool.pointerPosition = rig.toView (SxPoint (250, 120));
        EXPECT_TRUE (rig.tool.hitTest (SxPoint (250, 120)));
        // Just outside a frame corner, and outside its left edge's middle.
        const SxPoint c1 = rig.toView (f.getHandlePoint (1));
        // About 14 pixels diagonally outside the frame's lower left corner. Corners respond
        // whether or not group edge handles are enabled.
        rig.tool.pointerPosition = SxPoint (c1.x - 10, c1.y + 10);
        EXPECT_TRUE (rig.tool.hitTest (rig.tool.view.viewToImage (rig.tool.pointerPosition)));
        const SxPoint left = rig.toView (f.getHandlePoint (6));
        rig.tool.pointerPosition = SxPoint (left.x - 12, left.y);
        // The edge's middle is far from any corner, so this point can be hit only through the edge
        // handle and the result follows the flag.
        EXPECT_EQ (rig.tool.hitTest (rig.tool.view.viewToImage (rig.tool.pointerPosition)), groupEdges);
        rig.tool.setActive (false);
    }
}

TEST (PlacementToolModel, HitTestWithoutAnOwnerOrSelectionIsFalse)
{
    ModelRig rig;
    rig.tool.owner = nullptr;
    EXPECT_FALSE (rig.tool.hitTest (SxPoint (10, 10)));
    rig.tool.owner = &rig.owner;
    rig.owner.add (SxPoint (200, 150), SxPoint (40, 40));
    rig.tool.pointerPosition = rig.toView (SxPoint (180, 130)); // the unselected placement's corner
    // The pointer is on a corner, but handles of an unselected placement do not count, and the
    // image point lies 4 units outside the box on both axes.
    EXPECT_FALSE (rig.tool.hitTest (SxPoint (176, 126)));
    // Inside the box is a hit even though nothing is selected, as a press there could select the
    // placement.
    EXPECT_TRUE (rig.tool.hitTest (SxPoint (200, 150)));
}
