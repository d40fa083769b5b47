/*
 * Checks what whole pointer and key gestures do to placements, to the selection and to the owner's
 * records. Most tests build a rig, add placements, send a stroke in view pixels and compare the
 * result in image units, many of them at three zooms to separate view distances from image
 * distances. Placements added as selected get that flag directly, not through the tool, so group
 * tests call setActive (true) before they read or drag the selection frame. Handle and button
 * points are taken from the tool or the placement just before use, since they move with the
 * geometry.
 */
#include "PlacementToolFixtures.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
using GestureRig = PlacementRig<SxPlacementTool>;
constexpr float zooms[] = { 0.5f, 1.0f, 2.0f };
constexpr double quarterTurn = 1.5707963267948966;

SxPoint turnedAbout (SxPoint p, SxPoint centre, double angle)
{
    const double c = std::cos (angle), s = std::sin (angle);
    // With y pointing down, a positive angle looks clockwise: an offset of (10, 0) turned by a
    // quarter becomes (0, 10), straight below the centre.
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return SxPoint ((float) (centre.x + dx * c - dy * s), (float) (centre.y + dx * s + dy * c));
}

// Drags from a view point around centre (view) by angle, in steps, at radius times scale.
void dragAround (GestureRig& rig, SxPoint from, SxPoint centre, double angle, float scale, bool shift, int steps = 12)
{
    rig.press (from, shift);
    for (int i = 1; i <= steps; ++i)
    {
        const double t = (double) i / steps;
        // Each point is worked out from the starting point and not from the previous step, so
        // rounding does not build up along the arc.
        SxPoint p = turnedAbout (from, centre, angle * t);
        // The radius grows in step with the angle. For a scale of 1.5, the sixth of twelve steps
        // sits at half the angle and 1.25 times the radius.
        const float r = 1.0f + (scale - 1.0f) * (float) t;
        p = SxPoint (centre.x + (p.x - centre.x) * r, centre.y + (p.y - centre.y) * r);
        rig.dragTo (p, shift);
    }
    // Releases at the position the tool itself holds, so the release brings in no new point of its
    // own.
    rig.release (rig.tool.pointerPosition, shift);
}
} // namespace

TEST (PlacementToolGesture, FirstPressSelectsWithoutDraggingTheNextMoves)
{
    for (float zoom : zooms)
    {
        SCOPED_TRACE (zoom);
        GestureRig rig (zoom);
        auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (120, 80));
        const SxPoint inside = rig.toView (SxPoint (230, 160));
        // The placement starts unselected, so this whole stroke, drag included, may do no more
        // than select it. The same stroke repeated below finds it selected and moves it.
        rig.stroke (inside, SxPoint (inside.x + 40, inside.y + 20));
        EXPECT_TRUE (p.isSelected);
        EXPECT_EQ (p.centre.x, 200.0f);
        EXPECT_EQ (p.centre.y, 150.0f);
        EXPECT_TRUE (rig.owner.changes.empty());

        rig.stroke (inside, SxPoint (inside.x + 40, inside.y + 20));
        // View distances shrink by the zoom: 40 pixels at zoom 2 move the centre by 20, from 200
        // to 220. The tolerance is one view pixel, the most that cutting to whole pixels can cost.
        EXPECT_NEAR (p.centre.x, 200.0f + 40.0f / zoom, 1.0f / zoom);
        EXPECT_NEAR (p.centre.y, 150.0f + 20.0f / zoom, 1.0f / zoom);
    }
}

TEST (PlacementToolGesture, PressNearTheCentreOfASmallPlacementMovesIt)
{
    for (float zoom : zooms)
    {
        SCOPED_TRACE (zoom);
        GestureRig rig (zoom);
        // 16 view pixels across: every corner is within reach of a press near the centre.
        auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (16.0f / zoom, 16.0f / zoom), 0.0, true);
        const SxPoint k = rig.toView (p.centre);
        // The nearest corner is 8 pixels from the centre on both axes, so this press is (4, 5) or
        // about 6.4 pixels from it. Being inside must win over that corner, or a small placement
        // could be resized but never moved.
        rig.press (SxPoint (k.x + 4, k.y + 3));
        EXPECT_EQ (rig.tool.mode, SxPlacementTool::modeMove);
        rig.dragTo (SxPoint (k.x + 64, k.y + 3));
        rig.release (SxPoint (k.x + 64, k.y + 3));
        EXPECT_NEAR (p.centre.x, 200.0f + 60.0f / zoom, 1.0f / zoom);
        // An unchanged size shows that the drag moved the placement and did not pull a corner.
        EXPECT_NEAR (p.size.x, 16.0f / zoom, 1e-4);
    }
}

TEST (PlacementToolGesture, CornerQuarterTurnTurnsAndScalesShiftKeepsTheSize)
{
    for (float zoom : zooms)
        for (bool shift : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "zoom " << zoom << " shift " << shift);
            GestureRig rig (zoom);
            auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (160, 100), 0.0, true);
            const SxPoint k = rig.toView (p.centre);
            const SxPoint corner3 = rig.toView (p.corner3);
            // Starts exactly on corner 3 and carries it a quarter turn round the fixed centre, out
            // to one and a half times its distance.
            dragAround (rig, corner3, k, quarterTurn, 1.5f, shift);

            // Compares the amount of turn and not its sign; the direction is settled by the corner
            // check in the branch without Shift.
            EXPECT_NEAR (std::abs (p.orientation), quarterTurn, 0.02);
            if (shift)
            {
                // Exact equality is meant: with Shift the size must not be touched at all, even
                // though the pointer ends 1.5 times as far out.
                EXPECT_EQ (p.size.x, 160.0f);
                EXPECT_EQ (p.size.y, 100.0f);
            }
            else
            {
                // Both sides follow the same factor, 160 by 100 becoming about 240 by 150, so the
                // proportions hold.
                EXPECT_NEAR (p.size.x / 160.0f, 1.5f, 0.02f);
                EXPECT_NEAR (p.size.y / 100.0f, 1.5f, 0.02f);
                // The dragged corner ends under the pointer: the turn goes the pointer's way.
                const SxPoint end = rig.toView (p.corner3);
                // Rebuilds the ideal end point: first the corner's offset stretched by 1.5, then
                // the turn. A turn the wrong way would leave the corner on the opposite side of
                // the centre, far beyond the 3 pixels allowed for cut positions.
                const SxPoint pointer = turnedAbout (
                    SxPoint (k.x + (corner3.x - k.x) * 1.5f, k.y + (corner3.y - k.y) * 1.5f), k, quarterTurn);
                EXPECT_LT (pointDistance (end, pointer), 3.0f);
            }
            EXPECT_EQ (p.centre.x, 300.0f);
            // At least one change has to be marked final, so that an owner can tell the end of the
            // gesture from its steps.
            ASSERT_GE (rig.owner.finalChanges(), 1);
        }
}

TEST (PlacementToolGesture, ShrinkingStopsAtThreeTimesTheViewReach)
{
    for (float zoom : zooms)
    {
        SCOPED_TRACE (zoom);
        GestureRig rig (zoom);
        auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (200, 120), 0.0, true);
        const SxPoint k = rig.toView (p.centre);
        const SxPoint c2 = rig.toView (p.corner2);
        rig.press (c2);
        for (int i = 1; i <= 60; ++i)
        {
            // Draws the corner in from about 98 percent of its distance to 3 percent. That would
            // make the width 6, well under the limit at any of the three zooms, so the limit has
            // to act.
            const float t = 1.0f - (float) i / 60.0f * 0.97f;
            rig.dragTo (SxPoint (k.x + (c2.x - k.x) * t, k.y + (c2.y - k.y) * t));
        }
        rig.release (k);
        // The cast cuts before the multiplication, and the order matters: zoom 0.5 gives 3 * 30 =
        // 90, zoom 1 gives 45, and zoom 2 gives 3 * 7 = 21, not 22.5.
        const float minSide = (float) (3 * (int) (15.0f / zoom));
        // The limit is checked on the longer side, since with kept proportions the shorter one
        // ends up smaller.
        EXPECT_GE (std::max (p.size.x, p.size.y), minSide);
        // The upper bound proves that shrinking went on until close to the limit. A step takes
        // about 3.2 off the width, less than the margin of 4.2 at zoom 2.
        EXPECT_LT (std::max (p.size.x, p.size.y), minSide * 1.2f);
    }
}

TEST (PlacementToolGesture, EdgeDragsStopAtTheOwnersMinimumSize)
{
    for (float zoom : zooms)
    {
        SCOPED_TRACE (zoom);
        GestureRig rig (zoom);
        rig.owner.minimumSize = SxPoint (70, 40);
        auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (200, 120), 0.0, true);
        const SxPoint right = rig.toView (p.getHandlePoint (7));
        // Pulls the right edge 400 image units to the left, twice the width, so it would cross the
        // opposite side if nothing held it. The width must stop at exactly 70 and the height must
        // not follow.
        rig.stroke (right, SxPoint (right.x - 400.0f * zoom, right.y));
        EXPECT_EQ (p.size.x, 70.0f);
        EXPECT_EQ (p.size.y, 120.0f);
        // Growing is free.
        const SxPoint grip = rig.toView (p.getHandlePoint (7));
        rig.stroke (grip, SxPoint (grip.x + 30.0f, grip.y));
        EXPECT_NEAR (p.size.x, 70.0f + 30.0f / zoom, 1.0f / zoom);
        const SxPoint bottom = rig.toView (p.getHandlePoint (5));
        // The same check on the other axis: 300 image units upwards against a height of 120,
        // stopping at the minimum of 40.
        rig.stroke (bottom, SxPoint (bottom.x, bottom.y - 300.0f * zoom));
        EXPECT_EQ (p.size.y, 40.0f);
    }
}

TEST (PlacementToolGesture, CtrlPressTogglesGroupMembers)
{
    GestureRig rig;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (60, 60), 0.0, true);
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (60, 60), 0.0, true);
    auto& c = rig.owner.add (SxPoint (500, 100), SxPoint (60, 60));
    rig.tool.setActive (true);

    // The press lies 10 units off b's centre on both axes, well inside its 60 by 60 box. Start and
    // end are equal, so the stroke is a plain Ctrl-click.
    rig.stroke (rig.toView (SxPoint (310, 110)), rig.toView (SxPoint (310, 110)), 1, false, true);
    EXPECT_TRUE (a.isSelected);
    EXPECT_FALSE (b.isSelected);
    rig.stroke (rig.toView (SxPoint (510, 110)), rig.toView (SxPoint (510, 110)), 1, false, true);
    EXPECT_TRUE (a.isSelected);
    EXPECT_TRUE (c.isSelected);
    // A Ctrl-press only toggles: nothing moved.
    EXPECT_EQ (a.centre.x, 100.0f);
    EXPECT_EQ (c.centre.x, 500.0f);
    rig.tool.setActive (false);
}

TEST (PlacementToolGesture, GroupCornerDragScalesAndTurnsMembersAboutTheFrame)
{
    for (float zoom : zooms)
        for (bool shift : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "zoom " << zoom << " shift " << shift);
            GestureRig rig (zoom);
            auto& a = rig.owner.add (SxPoint (150, 120), SxPoint (80, 40), 0.2, true);
            auto& b = rig.owner.add (SxPoint (330, 260), SxPoint (50, 70), 0.0, true);
            rig.tool.setActive (true);
            // A copy, because the tool changes its own frame during the drag and the checks need
            // the starting one.
            const SxPlacement frame0 = rig.tool.selectionFrame;
            // Gives a point's place relative to a frame, whatever the frame's position, size or
            // turn. imageToUnit overwrites its arguments, hence the local u and v.
            const auto unitOf = [] (const SxTransform& frame, const SxPoint& p)
            {
                float u = p.x, v = p.y;
                frame.imageToUnit (u, v);
                return SxPoint (u, v);
            };
            const SxPoint ua = unitOf (frame0, a.centre), ub = unitOf (frame0, b.centre);
            // a and b refer to live placements that the drag alters, so their starting state is
            // copied here.
            const SxPlacement a0 = a, b0 = b;

            const SxPoint k = rig.toView (frame0.centre);
            dragAround (rig, rig.toView (frame0.corner3), k, 0.6, 1.3f, shift);

            const auto& f = rig.tool.selectionFrame;
            const double turn = f.orientation - frame0.orientation;
            // Clockwise on screen is a negative orientation.
            EXPECT_NEAR (turn, -0.6, 0.03);
            const float ratio = f.size.x / frame0.size.x;
            // With Shift the frame turns but keeps its size although the pointer moves outwards;
            // without it the frame grows with the pointer's distance.
            EXPECT_NEAR (ratio, shift ? 1.0f : 1.3f, 0.03f);
            for (auto [m, m0, u0] : { std::make_tuple (&a, &a0, ua), std::make_tuple (&b, &b0, ub) })
            {
                // A member that is carried rigidly with the frame keeps its unit position, so
                // comparing the two covers move, turn and scale of its centre at once.
                const SxPoint u = unitOf (f, m->centre);
                EXPECT_NEAR (u.x, u0.x, 1e-4);
                EXPECT_NEAR (u.y, u0.y, 1e-4);
                // Members turn by the same amount as the frame on top of their own angle: a starts
                // at 0.2 and ends near -0.4.
                EXPECT_NEAR (m->orientation - m0->orientation, turn, 1e-5);
                EXPECT_NEAR (m->size.x / m0->size.x, ratio, 1e-3);
                EXPECT_NEAR (m->size.y / m0->size.y, ratio, 1e-3);
            }
            rig.tool.setActive (false);
        }
}

TEST (PlacementToolGesture, GroupMoveMovesEveryMemberAndTheFrame)
{
    GestureRig rig (2.0f);
    auto& a = rig.owner.add (SxPoint (150, 120), SxPoint (80, 40), 0.0, true);
    auto& b = rig.owner.add (SxPoint (330, 260), SxPoint (50, 70), 0.0, true);
    rig.tool.setActive (true);
    const SxPoint frameCentre = rig.tool.selectionFrame.centre;
    const SxPoint from = rig.toView (SxPoint (150, 120));
    // Presses on a alone, yet b and the frame have to follow. At zoom 2 the stroke of (60, -20)
    // pixels is (30, -10) in the image, so a goes from x 150 to 180 and b from y 260 to 250.
    rig.stroke (from, SxPoint (from.x + 60, from.y - 20), 3);
    EXPECT_NEAR (a.centre.x, 180.0f, 0.5f);
    EXPECT_NEAR (b.centre.y, 250.0f, 0.5f);
    EXPECT_NEAR (rig.tool.selectionFrame.centre.x, frameCentre.x + 30.0f, 0.5f);
    rig.tool.setActive (false);
}

TEST (PlacementToolGesture, MarqueeSelectsWhatItMeetsCtrlKeepsTheRest)
{
    for (bool ctrl : { false, true })
    {
        GestureRig rig;
        rig.tool.marqueeEnabled = true;
        auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (40, 40), 0.0, true);
        auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (40, 40));
        auto& c = rig.owner.add (SxPoint (500, 300), SxPoint (40, 40));
        // From empty space over b's corner only.
        rig.press (rig.toView (SxPoint (250, 30)), false, ctrl);
        EXPECT_EQ (rig.tool.mode, SxPlacementTool::modeMarquee);
        // The marquee spans (250, 30) to (290, 90) and b starts at (280, 80), so they share a 10
        // by 10 patch. Touching is enough; b need not be enclosed.
        rig.dragTo (rig.toView (SxPoint (290, 90)), false, ctrl);
        rig.release (rig.toView (SxPoint (290, 90)), false, ctrl);
        // a lies outside the marquee, so it stays selected only when Ctrl is held.
        EXPECT_EQ (a.isSelected, ctrl);
        EXPECT_TRUE (b.isSelected);
        EXPECT_FALSE (c.isSelected);
        // The owner is told of a placement only when it is the single one selected. With Ctrl both
        // a and b are, so it gets null.
        EXPECT_EQ (rig.owner.selections.back(), ctrl ? nullptr : &b);
        EXPECT_EQ (rig.tool.mode, SxPlacementTool::modeIdle);
    }
}

TEST (PlacementToolGesture, ButtonsActOnReleaseOnly)
{
    struct Case
    {
        int which;
        int expectedCall;
    };
    // Pairs button numbers with the owner's tags: 0 is close (101), 1 is edit (100) and 2 is clone
    // (102).
    for (const Case c : { Case { 0, 101 }, Case { 1, 100 }, Case { 2, 102 } })
        for (float zoom : zooms)
        {
            SCOPED_TRACE (testing::Message() << "button " << c.which << " zoom " << zoom);
            GestureRig rig (zoom);
            // The flags come before getButtonPosition, because a button's place depends on which
            // others are enabled.
            rig.tool.closeButtonEnabled = rig.tool.editButtonEnabled = rig.tool.cloneButtonEnabled = true;
            auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (400, 300), 0.0, true);
            const SxPoint button = rig.tool.getButtonPosition (&p, c.which);
            rig.press (button);
            rig.dragTo (SxPoint (button.x + 200, button.y + 200));
            // Nothing may be reported yet: at this point the button has been pressed and dragged
            // away from, but not released.
            EXPECT_TRUE (rig.owner.buttons.empty());
            // Released far away: the press decided.
            rig.release (SxPoint (button.x + 200, button.y + 200));
            ASSERT_EQ (rig.owner.buttons.size(), 1u);
            EXPECT_EQ (rig.owner.buttons[0].first, c.expectedCall);
            EXPECT_EQ (rig.owner.buttons[0].second, &p);
            // The long drag across the placement must not have moved it, since the press belonged
            // to the button.
            EXPECT_EQ (p.centre.x, 300.0f);
            EXPECT_TRUE (rig.owner.changes.empty());
        }
}

TEST (PlacementToolGesture, GroupCloseButtonClosesWithNoPlacement)
{
    GestureRig rig;
    rig.tool.closeButtonEnabled = true;
    rig.owner.add (SxPoint (100, 100), SxPoint (40, 40), 0.0, true);
    rig.owner.add (SxPoint (300, 200), SxPoint (40, 40), 0.0, true);
    rig.tool.setActive (true);
    // With several placements selected, the buttons sit on the selection frame, so the position is
    // asked for the frame and not for a member.
    const SxPoint button = rig.tool.getButtonPosition (&rig.tool.selectionFrame, 0);
    rig.stroke (button, button, 1);
    ASSERT_EQ (rig.owner.buttons.size(), 1u);
    EXPECT_EQ (rig.owner.buttons[0].first, 101);
    // No single placement stands for the group, so the owner gets null and has to work out for
    // itself what to close.
    EXPECT_EQ (rig.owner.buttons[0].second, nullptr);
    rig.tool.setActive (false);
}

TEST (PlacementToolGesture, KeysDeleteAndSelectAll)
{
    GestureRig rig;
    // Delete reports even with nothing selected, and leaves the key to others.
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (rig.owner.deletes, 2);
    // Ctrl+A with nothing to select changes nothing.
    const juce::KeyPress ctrlA ('a', juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_FALSE (rig.tool.toolKeyPressed (ctrlA));
    EXPECT_TRUE (rig.owner.selections.empty());

    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (40, 40));
    auto& b = rig.owner.add (SxPoint (300, 200), SxPoint (40, 40));
    // Uses a capital A where the key above was lower case; both have to be recognised.
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress ('A', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (a.isSelected && b.isSelected);
    // Selecting everything also makes the first placement the hovered one, though no pointer has
    // moved.
    EXPECT_EQ (rig.tool.hoveredPlacement, &a);
    ASSERT_EQ (rig.owner.selections.size(), 1u);
    EXPECT_EQ (rig.owner.selections[0], nullptr);
    // Its frame sits half a pixel up and left of the one a rebuild makes.
    FloatBox box = a.getBounds();
    box.growToInclude (b.getBounds());
    // A rebuild centres the frame at (left + right) / 2. For edges at 80 and 320 that is 200,
    // while this path gives 199.5, so the two must not be treated as interchangeable.
    EXPECT_EQ (rig.tool.selectionFrame.centre.x, (box.left + box.right - 1.0f) / 2.0f);
    // Delete with Shift held is another key.
    EXPECT_FALSE (
        rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (rig.owner.deletes, 2);
}

TEST (PlacementToolGesture, HoverTracksTheTopmostPlacementUnderThePointer)
{
    GestureRig rig;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (80, 80));
    auto& b = rig.owner.add (SxPoint (130, 100), SxPoint (80, 80));
    // x 120 lies in both boxes, a reaching from 60 to 140 and b from 90 to 170. The one added
    // later wins.
    rig.tool.hover (rig.at (rig.toView (SxPoint (120, 100))));
    EXPECT_EQ (rig.tool.hoveredPlacement, &b);
    rig.tool.hover (rig.at (rig.toView (SxPoint (70, 100))));
    EXPECT_EQ (rig.tool.hoveredPlacement, &a);
    // Leaving all placements has to reset the hovered pointer, not keep the last one.
    rig.tool.hover (rig.at (rig.toView (SxPoint (600, 500))));
    EXPECT_EQ (rig.tool.hoveredPlacement, nullptr);
}

TEST (PlacementToolGesture, TwoFingersLeaveThePlacementsAlone)
{
    GestureRig rig;
    auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (120, 80), 0.0, true);
    const SxPoint k = rig.toView (p.centre);
    // Calls the tool directly, because the rig's own press reports a single touch.
    rig.tool.press (rig.at (k, false, false, 2));
    EXPECT_TRUE (rig.tool.gestureActive);
    rig.tool.drag (rig.at (SxPoint (k.x + 50, k.y), false, false, 2));
    // One finger has lifted and the other goes on moving. That must not turn into a move of the
    // selected placement halfway through the gesture.
    rig.tool.drag (rig.at (SxPoint (k.x + 60, k.y), false, false, 1));
    rig.tool.release (rig.at (SxPoint (k.x + 60, k.y), false, false, 1));
    // The gesture counts as over once no touch is left.
    rig.tool.release (rig.at (SxPoint (k.x + 60, k.y), false, false, 0));
    EXPECT_FALSE (rig.tool.gestureActive);
    EXPECT_EQ (p.centre.x, 200.0f);
    EXPECT_TRUE (rig.owner.changes.empty());
}

TEST (PlacementToolGesture, WithoutAnOwnerEverythingIsQuiet)
{
    GestureRig rig;
    rig.tool.owner = nullptr;
    rig.stroke (SxPoint (100, 100), SxPoint (200, 200));
    // Arrows belong to the tool even with nothing to move.
    EXPECT_TRUE (rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    // Without an owner there are no placements to ask for, so neither the stroke nor the arrow key
    // may request a render.
    EXPECT_TRUE (rig.host.renders.empty());
    EXPECT_EQ (rig.tool.mode, SxPlacementTool::modeIdle);
}

TEST (PlacementToolGesture, EmptyClicksClearThenBringBackTheSelection)
{
    GestureRig rig;
    rig.tool.reselectOnEmptyClick = true;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (60, 60));
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (60, 60));
    // Selects through the tool rather than by add's flag, so that currentIndex is set too.
    rig.tool.selectPlacement (&b, false);
    const SxPoint empty = rig.toView (SxPoint (500, 400));
    // The first empty click clears the selection and drops currentIndex to -1; the same click
    // again restores b alone and its index 1.
    rig.stroke (empty, empty, 1);
    EXPECT_FALSE (a.isSelected || b.isSelected);
    EXPECT_EQ (rig.tool.currentIndex, -1);
    rig.stroke (empty, empty, 1);
    EXPECT_FALSE (a.isSelected);
    EXPECT_TRUE (b.isSelected);
    EXPECT_EQ (rig.tool.currentIndex, 1);
}
