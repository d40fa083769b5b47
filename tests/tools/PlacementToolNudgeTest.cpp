/*
 * Drives arrow-key nudging of selected placements through a rig that bundles a tool, an owner that
 * records reports, stepped timers and a host that records renders. A run of presses forms one
 * series: each press moves the selection at once, and a key release starts a clock that closes the
 * series with one final report. Time moves only when a test calls advance, so both sides of the
 * closing delay can be checked exactly. Two of the tests run for both tool types.
 */
#include "PlacementToolFixtures.h"
#include "tools/placement/SxCenterResizePlacementTool.h"
#include <gtest/gtest.h>

namespace
{
const juce::KeyPress rightArrow (juce::KeyPress::rightKey);
const juce::KeyPress downArrow (juce::KeyPress::downKey);

// Each press must be accepted, while a state change with a key still down must be declined, which
// shows that holding keys does not begin the close.
template <typename Tool>
void pressKeys (PlacementRig<Tool>& rig, const juce::KeyPress& key, int times)
{
    for (int i = 0; i < times; ++i)
    {
        EXPECT_TRUE (rig.tool.toolKeyPressed (key));
        EXPECT_FALSE (rig.tool.toolKeyStateChanged (true));
    }
}

template <typename Tool>
void selectOne (PlacementRig<Tool>& rig, SxPlacement& p)
{
    rig.tool.selectPlacement (&p, false);
    rig.tool.setActive (true);
}

// The fixture is empty because each test builds its own rig. It exists so that the same bodies run
// once per tool type.
template <typename Tool>
struct NudgeTest : testing::Test
{
};
using NudgingTools = testing::Types<SxPlacementTool, SxCenterResizePlacementTool>;
TYPED_TEST_SUITE (NudgeTest, NudgingTools);

// The overload is picked by the static type of the rig's tool and the argument is not read. The
// value is the delay between the last key release and the close of the series.
int closingDelayOf (const SxPlacementTool&)
{
    return 1000;
}
int closingDelayOf (const SxCenterResizePlacementTool&)
{
    return 1500;
}
} // namespace

TYPED_TEST (NudgeTest, TwentyOnePixelStepsThenFiveAndTheCountRestartsAtKeyUp)
{
    PlacementRig<TypeParam> rig;
    auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (60, 40));
    selectOne (rig, p);

    // x follows the placement after every press, so the check sees one step and not the running
    // total.
    float x = p.centre.x;
    for (int press = 1; press <= 25; ++press)
    {
        rig.tool.toolKeyPressed (rightArrow);
        EXPECT_EQ (p.centre.x - x, press <= 20 ? 1.0f : 5.0f) << "press " << press;
        x = p.centre.x;
    }
    EXPECT_TRUE (rig.tool.toolKeyStateChanged (false));
    rig.tool.toolKeyPressed (downArrow);
    EXPECT_EQ (p.centre.y, 151.0f);
    // Twenty steps of 1 and five of 5 give 200 + 20 + 25 = 245. The press after the release moved
    // y by 1, not 5, so the step count had restarted.
    EXPECT_EQ (p.centre.x, 245.0f);
    rig.tool.setActive (false);
}

TYPED_TEST (NudgeTest, OneFinalReportAfterTheLastKeyUpAndNoneBefore)
{
    PlacementRig<TypeParam> rig;
    auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (60, 40));
    selectOne (rig, p);
    const int delay = closingDelayOf (rig.tool);

    pressKeys (rig, rightArrow, 3);
    EXPECT_TRUE (rig.tool.toolKeyStateChanged (false));
    // One unit short of the close, so the series is still open when the down presses arrive.
    rig.timers.advance (delay - 1);
    // A press before the series closes keeps it open and stops the clock.
    pressKeys (rig, downArrow, 2);
    EXPECT_FALSE (rig.timers.isRunning (SxPlacementTool::nudgeTimerId));
    rig.timers.advance (5 * delay);
    EXPECT_EQ (rig.owner.finalChanges(), 0);

    EXPECT_TRUE (rig.tool.toolKeyStateChanged (false));
    rig.timers.advance (delay - 1);
    EXPECT_EQ (rig.owner.finalChanges(), 0);
    rig.timers.advance (1);
    ASSERT_EQ (rig.owner.finalChanges(), 1);
    const auto& last = rig.owner.changes.back();
    EXPECT_TRUE (last.final);
    EXPECT_EQ (last.placement, &p);
    // The report spans the whole series.
    EXPECT_EQ (last.before.centre.x, 200.0f);
    EXPECT_EQ (last.before.centre.y, 150.0f);
    EXPECT_EQ (p.centre.x, 203.0f);
    EXPECT_EQ (p.centre.y, 152.0f);

    // Closed: a key release alone starts nothing.
    EXPECT_FALSE (rig.tool.toolKeyStateChanged (false));
    rig.timers.advance (10 * delay);
    EXPECT_EQ (rig.owner.finalChanges(), 1);
    rig.tool.setActive (false);
}

TEST (PlacementToolNudge, StepsReportAndRenderTheTouchedArea)
{
    PlacementRig<SxPlacementTool> rig (2.0f);
    auto& a = rig.owner.add (SxPoint (200, 150), SxPoint (60, 40));
    auto& b = rig.owner.add (SxPoint (400, 350), SxPoint (60, 40));
    rig.tool.selectPlacement (&a, false);
    // Passing true adds b to the selection, so the one press below moves both placements.
    rig.tool.selectPlacement (&b, true);
    FloatBox before = a.getBounds();
    before.growToInclude (b.getBounds());
    rig.tool.toolKeyPressed (rightArrow);
    EXPECT_EQ (a.centre.x, 201.0f);
    EXPECT_EQ (b.centre.x, 401.0f);
    // Only the series' first placement is reported.
    ASSERT_EQ (rig.owner.changes.size(), 1u);
    EXPECT_EQ (rig.owner.changes[0].placement, &a);
    EXPECT_FALSE (rig.owner.changes[0].final);
    before.growToInclude (a.getBounds());
    before.growToInclude (b.getBounds());
    // The margin is 95 view pixels, which is 47.5 image pixels at this rig's zoom of 2.
    const float m = 95.0f / 2.0f;
    ASSERT_EQ (rig.host.renders.size(), 1u);
    EXPECT_EQ (rig.host.renders[0].first,
               FloatBox (before.left - m, before.top - m, before.right + m, before.bottom + m));
    EXPECT_TRUE (rig.host.renders[0].second);
}

TEST (PlacementToolNudge, OwnerRemovingTheNudgedPlacementBeforeTheCloseIsSafe)
{
    PlacementRig<SxPlacementTool> rig;
    auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (60, 40));
    rig.tool.selectPlacement (&p, false);
    rig.tool.toolKeyPressed (rightArrow);
    rig.tool.toolKeyStateChanged (false);
    rig.owner.items.clear();
    // The clock started by the release runs out here, with the nudged placement already gone from
    // the owner's list. The series must still end, but without a final report.
    rig.timers.advance (1000);
    EXPECT_EQ (rig.owner.finalChanges(), 0);
    EXPECT_FALSE (rig.tool.keyEditActive);
}
