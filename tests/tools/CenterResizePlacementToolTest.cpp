/*
 * Drives the placement tool with simulated pointer strokes and key presses, then checks the
 * placement's geometry, the changes the owner recorded and the areas the host rendered. Placements
 * are added before the tool is activated, because activation picks the one to edit. Handles and
 * centres are held in picture points, so tests that vary the zoom pass them through the rig's
 * toView before pressing.
 */
#include "PlacementToolFixtures.h"
#include "tools/placement/SxCenterResizePlacementTool.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
using CentreRig = PlacementRig<SxCenterResizePlacementTool>;

// Scales the offset from centre and then turns it by turn radians, in double until the final cast.
// With centre (0, 0), p (10, 0), scale 2 and a quarter turn the offset becomes (20, 0) and the
// result (0, 20).
SxPoint awayFrom (SxPoint p, SxPoint centre, float scale, double turn)
{
    const double c = std::cos (turn), s = std::sin (turn);
    const double dx = (p.x - centre.x) * scale, dy = (p.y - centre.y) * scale;
    return SxPoint ((float) (centre.x + dx * c - dy * s), (float) (centre.y + dx * s + dy * c));
}
} // namespace

TEST (CenterResizePlacementTool, ActivationEditsTheFirstPlacement)
{
    CentreRig rig;
    auto& a = rig.owner.add (SxPoint (200, 150), SxPoint (100, 60));
    auto& b = rig.owner.add (SxPoint (500, 350), SxPoint (100, 60), 0.0, true);
    rig.tool.setActive (true);
    // The placement added first wins, and activation leaves it as the only selected one of the
    // two.
    EXPECT_EQ (rig.tool.editedPlacement, &a);
    EXPECT_TRUE (a.isSelected);
    EXPECT_FALSE (b.isSelected);
    rig.tool.setActive (false);
}

TEST (CenterResizePlacementTool, EveryCornerScalesAboutTheCentreShiftOnlyScales)
{
    for (float zoom : { 0.5f, 1.0f, 2.0f })
        for (int corner = 0; corner < 4; ++corner)
            for (bool shift : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "zoom " << zoom << " corner " << corner << " shift " << shift);
                CentreRig rig (zoom);
                auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (160, 100));
                rig.tool.setActive (true);
                const SxPoint k = rig.toView (p.centre);
                const SxPoint from = rig.toView (p.getHandlePoint (corner));
                // Handles 0 to 3 pair up diagonally as 0 with 3 and 1 with 2, so 3 - corner is the
                // far corner.
                const SxPoint opposite0 = p.getHandlePoint (3 - corner);
                rig.press (from, shift);
                ASSERT_EQ (rig.tool.dragMode, SxCenterResizePlacementTool::dragScale);
                // Every step starts from the press point instead of the previous step, so rounding
                // cannot build up. Step 4 is scale 1.25 and turn 0.2; step 8 ends at 1.5 and 0.4.
                for (int i = 1; i <= 8; ++i)
                    rig.dragTo (awayFrom (from, k, 1.0f + 0.5f * (float) i / 8.0f, 0.4 * i / 8.0), shift);
                // The release is at the press point, not at the last drag point. The checks below
                // still expect 1.5, so the release position must not resize the placement again.
                rig.release (from, shift);

                // Compared exactly: scaling about the centre must leave it untouched, not merely
                // close.
                EXPECT_EQ (p.centre.x, 300.0f);
                EXPECT_EQ (p.centre.y, 250.0f);
                // The width should go from 160 to about 240; a tolerance of 0.03 in the ratio is
                // 4.8 pixels. The aspect ratio below is held far tighter, since both sides must
                // grow by the same factor.
                EXPECT_NEAR (p.size.x / 160.0f, 1.5f, 0.03f);
                EXPECT_NEAR (p.size.y / p.size.x, 100.0f / 160.0f, 1e-5);
                if (shift)
                {
                    EXPECT_EQ (p.orientation, 0.0);
                }
                else
                {
                    // Only the amount of the turn is checked here, not its sign.
                    EXPECT_NEAR (std::abs (p.orientation), 0.4, 0.03);
                }
                // The opposite corner moved away from the centre too.
                const SxPoint opposite = p.getHandlePoint (3 - corner);
                EXPECT_NEAR (pointDistance (opposite, p.centre) / pointDistance (opposite0, p.centre), 1.5f, 0.03f);
                rig.tool.setActive (false);
            }
}

TEST (CenterResizePlacementTool, MovesThatPutTheCentreOffThePictureAreRefused)
{
    struct Case
    {
        SxPoint target;
        bool accepted;
    };
    // Zero on either axis is refused while (800, 600) is accepted, so the low edge is exclusive
    // and the high edge inclusive.
    const Case cases[] = {
        { { 0.0f, 300.0f }, false },   { { -5.0f, 300.0f }, false },  { { 400.0f, 0.0f }, false },
        { { 801.0f, 300.0f }, false }, { { 400.0f, 602.0f }, false }, { { 800.0f, 600.0f }, true },
        { { 1.0f, 1.0f }, true },      { { 650.0f, 120.0f }, true },
    };
    for (bool keep : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "to " << c.target.x << ", " << c.target.y << " keep " << keep);
            // With this zoom and offset view and picture points coincide, so targets are passed to
            // dragTo without toView.
            CentreRig rig (1.0f, SxPoint (0.0f, 0.0f));
            rig.tool.keepCentreInImage = keep;
            auto& p = rig.owner.add (SxPoint (400, 300), SxPoint (60, 40));
            rig.tool.setActive (true);
            rig.press (SxPoint (400, 300));
            ASSERT_EQ (rig.tool.dragMode, SxCenterResizePlacementTool::dragMove);
            rig.dragTo (c.target);
            const bool moved = p.centre.x == c.target.x && p.centre.y == c.target.y;
            // With keepCentreInImage off every target must be taken, including those outside the
            // picture.
            EXPECT_EQ (moved, c.accepted || ! keep);
            if (! moved)
            {
                // A refused move is dropped whole, not clamped: dragging to (801, 300) leaves x at
                // 400 and does not stop it at 800.
                EXPECT_TRUE (p.centre.x == 400.0f && p.centre.y == 300.0f);
            }
            rig.release (c.target);
            rig.tool.setActive (false);
        }
}

TEST (CenterResizePlacementTool, ReleaseReportsOnceEvenWithoutAMoveAndRendersTheWholePicture)
{
    for (bool notify : { false, true })
    {
        SCOPED_TRACE (notify);
        CentreRig rig;
        rig.tool.notifyWhileDragging = notify;
        auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (160, 100));
        rig.tool.setActive (true);
        const SxPoint k = rig.toView (p.centre);
        // The stroke starts and ends at the centre, so the single report comes from the release
        // and not from any change in position.
        rig.stroke (k, k, 1);
        ASSERT_EQ (rig.owner.finalChanges(), 1);
        EXPECT_EQ (rig.owner.changes.back().placement, &p);
        ASSERT_FALSE (rig.host.renders.empty());
        // The edges are inclusive, so 799 and 599 cover the whole 800 x 600 picture.
        EXPECT_EQ (rig.host.renders.back().first, FloatBox (0, 0, 799, 599));
        EXPECT_FALSE (rig.host.renders.back().second);

        rig.owner.changes.clear();
        rig.stroke (k, SxPoint (k.x + 30, k.y), 3);
        EXPECT_EQ (rig.owner.finalChanges(), 1);
        // Three drag steps give three reports plus the final one when notifyWhileDragging is on,
        // otherwise just the final one.
        EXPECT_EQ ((int) rig.owner.changes.size(), notify ? 4 : 1);
        // The last report's before state is the one from the start of the stroke. If it were
        // refreshed at each step, x would already be past 300.
        EXPECT_EQ (rig.owner.changes.back().before.centre.x, 300.0f);
        rig.tool.setActive (false);
    }
}

TEST (CenterResizePlacementTool, DragStepsRenderTheTouchedAreaWithItsMargin)
{
    for (float zoom : { 0.5f, 1.0f, 2.0f })
        for (bool renders : { true, false })
        {
            CentreRig rig (zoom);
            rig.owner.renders = renders;
            auto& p = rig.owner.add (SxPoint (300, 250), SxPoint (160, 100));
            rig.tool.setActive (true);
            const SxPoint k = rig.toView (p.centre);
            rig.press (k);
            // Taken after the press and before the drag, because the rendered area has to cover
            // where the placement was as well as where it went.
            const FloatBox old = p.getBounds();
            rig.dragTo (SxPoint (k.x + 20, k.y + 8));
            FloatBox expected = old;
            expected.growToInclude (p.getBounds());
            // The margin is 25 view pixels expressed in picture pixels: 50 at zoom 0.5 and 12.5 at
            // zoom 2.
            const float m = 25.0f / zoom;
            if (renders)
            {
                // A single render after a press and one drag step also shows that activation and
                // the press rendered nothing.
                ASSERT_EQ (rig.host.renders.size(), 1u);
                EXPECT_EQ (rig.host.renders[0].first,
                           FloatBox (expected.left - m, expected.top - m, expected.right + m, expected.bottom + m));
            }
            else
            {
                EXPECT_TRUE (rig.host.renders.empty());
            }
            rig.tool.setActive (false);
        }
}

TEST (CenterResizePlacementTool, ASecondSelectedPlacementHandsThePointerToTheGroup)
{
    CentreRig rig;
    auto& a = rig.owner.add (SxPoint (150, 120), SxPoint (80, 40));
    auto& b = rig.owner.add (SxPoint (330, 260), SxPoint (50, 70));
    rig.tool.setActive (true);
    rig.tool.selectPlacement (&b, true);
    // The group's frame has to be rebuilt after the selection changes, before the stroke that
    // moves it.
    rig.tool.rebuildSelectionFrame();
    const SxPoint from = rig.toView (a.centre);
    rig.stroke (from, SxPoint (from.x + 20, from.y), 2);
    // Both moved, as a group, and the group's frame was reported.
    EXPECT_EQ (a.centre.x, 170.0f);
    EXPECT_EQ (b.centre.x, 350.0f);
    // The two-step stroke gives one report for the whole group, not one for each member.
    ASSERT_EQ (rig.owner.changes.size(), 1u);
    EXPECT_EQ (rig.owner.changes[0].placement, &rig.tool.selectionFrame);

    // Keys still move the edited placement only.
    rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    // One arrow press is one picture pixel, 170 to 169, and b stays where the group drag left it.
    EXPECT_EQ (a.centre.x, 169.0f);
    EXPECT_EQ (b.centre.x, 350.0f);
    rig.tool.setActive (false);
}

TEST (CenterResizePlacementTool, KeysNeedAnEditedPlacement)
{
    CentreRig rig;
    // Nothing has been activated yet, so both keys must do nothing, and delete must not reach the
    // owner.
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (rig.owner.deletes, 0);
    rig.owner.add (SxPoint (300, 250), SxPoint (160, 100));
    rig.tool.setActive (true);
    // Delete returns false even when it works, so only the owner's count tells that it was carried
    // out.
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (rig.owner.deletes, 1);
    EXPECT_FALSE (rig.tool.toolKeyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    rig.tool.setActive (false);
}
