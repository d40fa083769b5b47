/*
 * Checks what a drag tells the outside: change reports to the owner, calls to listeners, and
 * render requests to the host. A rig turns press, drag and release into tool calls, and the
 * recording owner and host keep the results for comparison. A single placement reports every step
 * and then a final change, while a group reports just its frame at release. Render areas are the
 * union of the bounds before and after a step, widened by a margin that is fixed in view pixels.
 */
#include "PlacementToolFixtures.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
using ReportRig = PlacementRig<SxPlacementTool>;

// The comparison is exact because the states being compared should be the same values handed on,
// not recalculated ones.
bool sameCentre (const SxPlacement& a, const SxPlacement& b)
{
    return a.centre.x == b.centre.x && a.centre.y == b.centre.y;
}

// The margin is in image units, so callers divide view pixels by the zoom: 50 at zoom 0.5 becomes
// 100.
FloatBox grownBy (FloatBox b, float m)
{
    return { b.left - m, b.top - m, b.right + m, b.bottom + m };
}

// Records the order of calls and answers true when told to.
struct OrderListener : SxPlacementToolListener
{
    // The log is held by reference and shared, which is how one vector shows the order across
    // several listeners. It must outlive them.
    OrderListener (std::string n, std::vector<std::string>& log, bool stop)
        : name (std::move (n))
        , calls (log)
        , stops (stop)
    {
    }
    bool placementTransformed (SxPlacement*, SxPlacement) override { return note ("transformed"); }
    bool placementMoved (SxPlacement* p, SxPlacement) override
    {
        // Corners are fresh when a listener looks.
        cornersFresh = p->corner0.x == p->centre.x - p->size.x / 2.0f;
        return note ("moved");
    }
    bool groupTransformed (std::vector<SxPlacement*>, std::vector<SxPlacement>, SxPlacement*, SxPlacement) override
    {
        return note ("groupTransformed");
    }
    // Both counts are packed into one number, the placements as tens and the earlier states as
    // units. Two of each give 22, so a missing earlier state would show as 21.
    bool groupMoved (std::vector<SxPlacement*> placements, std::vector<SxPlacement> befores, SxPlacement* frame,
                     SxPlacement) override
    {
        groupSizes = (int) placements.size() * 10 + (int) befores.size();
        lastFrame = frame;
        return note ("groupMoved");
    }
    // Returns the listener's fixed answer, so logging a call and deciding whether the tool asks
    // the next listener happen in one place.
    bool note (const char* what)
    {
        calls.push_back (name + " " + what);
        return stops;
    }
    std::string name;
    std::vector<std::string>& calls;
    bool stops;
    bool cornersFresh = false;
    int groupSizes = 0;
    SxPlacement* lastFrame = nullptr;
};
} // namespace

TEST (PlacementToolReports, DragSendsStepsThenOneFinalChangeOnlyWhenSomethingChanged)
{
    ReportRig rig;
    auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (120, 80), 0.0, true);
    // This has to be a copy, because the stroke changes p in place.
    const SxPlacement start = p;
    const SxPoint inside = rig.toView (SxPoint (230, 160));
    rig.stroke (inside, SxPoint (inside.x + 30, inside.y), 3);

    // Three drag steps give three changes that are not final, and the release adds the fourth.
    ASSERT_EQ (rig.owner.changes.size(), 4u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (rig.owner.changes[(size_t) i].final);
        EXPECT_EQ (rig.owner.changes[(size_t) i].placement, &p);
    }
    // Each step's "before" is the previous step's result.
    EXPECT_TRUE (sameCentre (rig.owner.changes[0].before, start));
    EXPECT_TRUE (sameCentre (rig.owner.changes[1].before, rig.owner.changes[0].after));
    EXPECT_TRUE (sameCentre (rig.owner.changes[2].before, rig.owner.changes[1].after));
    // The final one spans the whole gesture.
    EXPECT_TRUE (rig.owner.changes[3].final);
    EXPECT_TRUE (sameCentre (rig.owner.changes[3].before, start));
    EXPECT_EQ (p.centre.x, 230.0f);

    // A press and release that move nothing report nothing final.
    rig.owner.changes.clear();
    // The placement now sits at x 230, so the same point is still inside it, and the pointer never
    // leaves that point.
    rig.stroke (inside, inside, 2);
    EXPECT_EQ (rig.owner.finalChanges(), 0);
}

TEST (PlacementToolReports, GroupDragReportsTheFrameOnlyAtRelease)
{
    ReportRig rig;
    rig.owner.add (SxPoint (150, 120), SxPoint (80, 40), 0.0, true);
    rig.owner.add (SxPoint (330, 260), SxPoint (50, 70), 0.0, true);
    rig.tool.setActive (true);
    // The frame is copied after activation, which builds it from the selected placements, and
    // before the drag moves it.
    const SxPlacement frame0 = rig.tool.selectionFrame;
    const SxPoint from = rig.toView (SxPoint (150, 120));
    rig.press (from);
    for (int i = 1; i <= 5; ++i)
        rig.dragTo (SxPoint (from.x + 10.0f * (float) i, from.y));
    // Five steps have moved the group by now, yet the owner has heard nothing. Only the release
    // reports a group.
    EXPECT_TRUE (rig.owner.changes.empty());
    rig.release (SxPoint (from.x + 50, from.y));
    ASSERT_EQ (rig.owner.changes.size(), 1u);
    EXPECT_TRUE (rig.owner.changes[0].final);
    // The address is compared: what is reported is the tool's own frame and not one of the two
    // members.
    EXPECT_EQ (rig.owner.changes[0].placement, &rig.tool.selectionFrame);
    EXPECT_TRUE (sameCentre (rig.owner.changes[0].before, frame0));
    rig.tool.setActive (false);
}

TEST (PlacementToolReports, ListenersAreAskedInOrderUntilOneAnswersTrue)
{
    ReportRig rig;
    std::vector<std::string> log;
    OrderListener first ("first", log, false), second ("second", log, true), third ("third", log, false);
    rig.tool.addListener (&first);
    rig.tool.addListener (&second);
    rig.tool.addListener (&third);
    // Adding a listener also sets its back pointer to the tool, and removing it below clears that
    // pointer again.
    EXPECT_EQ (third.tool, &rig.tool);

    auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (120, 80), 0.0, true);
    const SxPoint inside = rig.toView (SxPoint (230, 160));
    rig.stroke (inside, SxPoint (inside.x + 10, inside.y), 1);
    // The second listener answers true, so the third is never asked about this step.
    EXPECT_EQ (log, (std::vector<std::string> { "first moved", "second moved" }));
    EXPECT_TRUE (first.cornersFresh);

    log.clear();
    // Pressing on a corner instead of the inside makes the step a transform. The corner is read
    // now because the stroke before has moved it.
    rig.stroke (rig.toView (p.corner3), SxPoint (rig.toView (p.corner3).x + 20, rig.toView (p.corner3).y), 1);
    EXPECT_EQ (log, (std::vector<std::string> { "first transformed", "second transformed" }));

    // Taken off, a listener hears nothing more.
    rig.tool.removeListener (&second);
    EXPECT_EQ (second.tool, nullptr);
    log.clear();
    rig.stroke (inside, SxPoint (inside.x + 10, inside.y), 1);
    EXPECT_EQ (log, (std::vector<std::string> { "first moved", "third moved" }));

    // A group step passes every member with its state before, and the frame.
    auto& q = rig.owner.add (SxPoint (400, 300), SxPoint (50, 50));
    // p is still selected, so adding q makes a group of two and the next drag goes to the group
    // calls.
    rig.tool.selectPlacement (&q, true);
    log.clear();
    rig.stroke (rig.toView (q.centre), SxPoint (rig.toView (q.centre).x + 10, rig.toView (q.centre).y), 1);
    EXPECT_EQ (log, (std::vector<std::string> { "first groupMoved", "third groupMoved" }));
    EXPECT_EQ (first.groupSizes, 22);
    EXPECT_EQ (first.lastFrame, &rig.tool.selectionFrame);
}

TEST (PlacementToolReports, DragStepsRenderTheTouchedAreaOrOnlyRepaint)
{
    for (float zoom : { 0.5f, 1.0f, 2.0f })
        for (bool renders : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "zoom " << zoom << " renders " << renders);
            ReportRig rig (zoom);
            // The owner decides whether a drag step asks for a render. When it declines, no render
            // request may reach the host during the drag.
            rig.owner.renders = renders;
            auto& p = rig.owner.add (SxPoint (200, 150), SxPoint (120, 80), 0.0, true);
            const SxPoint inside = rig.toView (SxPoint (230, 160));
            rig.press (inside);
            const FloatBox before = p.getBounds();
            rig.dragTo (SxPoint (inside.x + 20, inside.y + 10));
            FloatBox expected = before;
            expected.growToInclude (p.getBounds());
            // The margin is 50 view pixels: 100 image pixels at zoom 0.5, 50 at zoom 1 and 25 at
            // zoom 2.
            expected = grownBy (expected, 50.0f / zoom);
            if (renders)
            {
                // This must stop the test on failure, since the next lines index the first render.
                ASSERT_EQ (rig.host.renders.size(), 1u);
                EXPECT_EQ (rig.host.renders[0].first, expected);
                EXPECT_TRUE (rig.host.renders[0].second);
            }
            else
            {
                EXPECT_TRUE (rig.host.renders.empty());
            }

            // The release renders the placement's bounds, without the drag flag, either way.
            rig.host.renders.clear();
            rig.release (SxPoint (inside.x + 20, inside.y + 10));
            ASSERT_EQ (rig.host.renders.size(), 1u);
            EXPECT_EQ (rig.host.renders[0].first, p.getBounds());
            EXPECT_FALSE (rig.host.renders[0].second);
        }
}

TEST (PlacementToolReports, GroupStepsRenderWithTheWiderMargin)
{
    for (float zoom : { 0.5f, 2.0f })
    {
        ReportRig rig (zoom);
        auto& a = rig.owner.add (SxPoint (150, 120), SxPoint (80, 40), 0.0, true);
        auto& b = rig.owner.add (SxPoint (330, 260), SxPoint (50, 70), 0.0, true);
        rig.tool.setActive (true);
        // The boxes before the step must be gathered here, because the drag moves the frame and
        // both members in place. The boxes after it are added below.
        FloatBox expected = rig.tool.selectionFrame.getBounds();
        expected.growToInclude (a.getBounds());
        expected.growToInclude (b.getBounds());
        const SxPoint from = rig.toView (SxPoint (150, 120));
        rig.press (from);
        rig.dragTo (SxPoint (from.x + 8, from.y));
        expected.growToInclude (rig.tool.selectionFrame.getBounds());
        expected.growToInclude (a.getBounds());
        expected.growToInclude (b.getBounds());
        ASSERT_EQ (rig.host.renders.size(), 1u);
        // A group uses 95 view pixels where a single placement uses 50, so the margin is 190 image
        // pixels at zoom 0.5 and 47.5 at zoom 2.
        EXPECT_EQ (rig.host.renders[0].first, grownBy (expected, 95.0f / zoom));
        rig.tool.setActive (false);
    }
}
