/*
 * Checks where a call-out box opens around its target and how it is closed. The placement tests
 * need just a plain parent component, while the dismissal tests share a fixture that shows a box
 * modally over a host window and are skipped without a display. There, keys and clicks go in
 * through the host, the box reports to an owner, and the host records which popups were hidden, so
 * a test can compare all three. A press outside has no effect until its release, which the tests
 * follow with dismissIfBlockedPressEnded.
 */
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxCallOutBox.h"
#include <gtest/gtest.h>
#include <memory>

using tw::test::PopupTestHost;
using tw::test::ReportRecorder;

namespace
{
// The order matters: the placement test uses these values as indexes into its array of arrow
// points, so a change here needs the same change there.
enum class Side
{
    below,
    right,
    left,
    above
};

// Lets a failed placement print a word instead of a number.
const char* sideName (Side s)
{
    switch (s)
    {
    case Side::below:
        return "below";
    case Side::right:
        return "right";
    case Side::left:
        return "left";
    case Side::above:
        return "above";
    }
    // Reached only for a value outside the enum; it gives every path a return value.
    return "?";
}

struct PlacementCase
{
    const char* what;
    juce::Rectangle<int> target;
    // Width in x and height in y, without the border.
    juce::Point<int> contentSize;
    bool verticalOnly;
    // Chooses the class to build: SxHorizontalCallOutBox when true, SxCallOutBox otherwise. Both
    // are given verticalOnly.
    bool horizontalBox;
    Side expected;
};

// Content 300 x 100 makes a box 340 x 140 (20 pixels of border around it); content 100 x 300
// a box 140 x 340. The available area is the parent's 1000 x 700.
const PlacementCase placementCases[] = {
    { "wide box, target in the middle", { 450, 330, 100, 40 }, { 300, 100 }, false, false, Side::below },
    { "wide box, target at the bottom edge", { 450, 650, 100, 40 }, { 300, 100 }, false, false, Side::above },
    { "wide box, target at the top edge", { 450, 5, 100, 30 }, { 300, 100 }, false, false, Side::below },
    { "wide box, target at the right edge", { 950, 330, 40, 40 }, { 300, 100 }, false, false, Side::left },
    { "wide box, right edge, vertical only", { 950, 330, 40, 40 }, { 300, 100 }, true, false, Side::below },
    { "wide box, near the bottom-right, vertical only", { 900, 640, 40, 40 }, { 300, 100 }, true, false, Side::above },
    { "tall box, target in the middle", { 450, 330, 100, 40 }, { 100, 300 }, false, false, Side::right },
    { "tall box, target at the right edge", { 950, 330, 40, 40 }, { 100, 300 }, false, false, Side::left },
    { "tall box, target at the left edge", { 10, 330, 40, 40 }, { 100, 300 }, false, false, Side::right },
    { "sideways box, target in the middle", { 450, 330, 100, 40 }, { 300, 100 }, false, true, Side::right },
    { "sideways box, target at the right edge", { 950, 330, 40, 40 }, { 300, 100 }, false, true, Side::left },
    { "sideways box, target near the bottom-right", { 900, 600, 60, 40 }, { 300, 100 }, false, true, Side::left },
    { "sideways box (vertical flag ignored), left edge", { 5, 100, 60, 30 }, { 300, 100 }, true, true, Side::right },
};
} // namespace

TEST (SxCallOutBox, OpensOnTheSideThePlacementPicksForTargetsNearEveryEdge)
{
    for (const auto& k : placementCases)
    {
        // Adds the row's description to any failure inside the loop, as the checks themselves
        // would not say which row failed.
        SCOPED_TRACE (k.what);
        juce::Component parent;
        parent.setBounds (0, 0, 1000, 700);
        juce::Component content;
        content.setSize (k.contentSize.x, k.contentSize.y);
        // Declared after the parent and the content, so the box is destroyed first, while both
        // components it was given still exist.
        std::unique_ptr<SxCallOutBox> box;
        if (k.horizontalBox)
            box = std::make_unique<SxHorizontalCallOutBox> (&content, k.target, &parent, k.verticalOnly);
        else
            box = std::make_unique<SxCallOutBox> (&content, k.target, &parent, k.verticalOnly);

        EXPECT_EQ (box->getParentComponent(), &parent);
        EXPECT_TRUE (box->isVisible());
        // 20 pixels of border on each side add 40 to both width and height.
        EXPECT_EQ (box->getWidth(), k.contentSize.x + 40);
        EXPECT_EQ (box->getHeight(), k.contentSize.y + 40);

        // The content sits 20 pixels inside the box; where it lies says which side was picked.
        const auto c = content.getBounds() + box->getPosition();
        EXPECT_EQ (content.getPosition(), juce::Point<int> (20, 20));
        Side side;
        // The content's rectangle was moved by the box's position, so it is in the parent's
        // coordinates like the target. For a target at y 330 and 40 high, a content top of 370 or
        // more means below. Left is simply what remains, so the later check that content and
        // target do not overlap is needed to rule out content lying over the target.
        if (c.getY() >= k.target.getBottom())
            side = Side::below;
        else if (c.getBottom() <= k.target.getY())
            side = Side::above;
        else if (c.getX() >= k.target.getRight())
            side = Side::right;
        else
            side = Side::left;
        EXPECT_STREQ (sideName (side), sideName (k.expected));
        EXPECT_TRUE (parent.getLocalBounds().contains (box->getBounds())) << box->getBounds().toString();
        EXPECT_FALSE (c.intersects (k.target));

        // The arrow points at the middle of the target's facing edge.
        const auto t = k.target.toFloat();
        // In the order of Side: below, right, left, above. A box below the target 450, 330, 100 x
        // 40 points at (500, 370), the middle of the target's bottom edge.
        const juce::Point<float> arrow[] = { { t.getCentreX(), t.getBottom() },
                                             { t.getRight(), t.getCentreY() },
                                             { t.getX(), t.getCentreY() },
                                             { t.getCentreX(), t.getY() } };
        EXPECT_EQ (box->getArrowTarget(), arrow[(int) k.expected]);
    }
}

TEST (SxCallOutBox, ContentChangingSizePlacesTheBoxAgainAndDeletingTheBoxKeepsTheContent)
{
    juce::Component parent;
    parent.setBounds (0, 0, 1000, 700);
    juce::Component content;
    content.setSize (300, 100);
    auto box = std::make_unique<SxCallOutBox> (&content, juce::Rectangle<int> (450, 330, 100, 40), &parent, false);
    // Only the content is resized; the box has to notice by itself and grow to 200 + 40 = 240.
    content.setSize (300, 200);
    EXPECT_EQ (box->getHeight(), 240);
    EXPECT_EQ (content.getPosition(), juce::Point<int> (20, 20));
    // The box does not own its content. Deleting it must detach the content and also take the box
    // out of the parent.
    box.reset();
    EXPECT_EQ (content.getParentComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

//==============================================================================
namespace
{
// A call-out shown modally over the host's window, pointing at a spot in the top strip.
struct ModalCallOut : public ::testing::Test
{
    void SetUp() override
    {
        // The skip returns from SetUp with host and box still null. The test body is then not run,
        // but TearDown is.
        if (! PopupTestHost::hasDisplay())
            GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
        host = std::make_unique<PopupTestHost> (true);
        content.setSize (200, 100);
        box = std::make_unique<SxCallOutBox> (&content, juce::Rectangle<int> (400, 20, 60, 30), host->getPopupParent(),
                                              false);
        // Set before the box is shown, so no report can be missed.
        box->ownerCallback = &owner;
        host->showModalPopup (box.get(), 0);
        // The false asks whether the box is anywhere among the modal components, not just in
        // front. Without modality the outside-click tests would prove nothing.
        ASSERT_TRUE (box->isCurrentlyModal (false));
    }

    void TearDown() override
    {
        // The box goes first because it sits inside a component supplied by the host. Resetting a
        // null pointer is harmless, which covers skipped tests and the one that moves the box
        // away.
        box.reset();
        host.reset();
    }

    // Checks every trace of one dismissal: a single report naming the box, the flag, the box
    // hidden and no longer modal, and a single hide recorded by the host. The counts run from
    // SetUp, so an earlier dismissal in the same test would fail it. A failed ASSERT in here
    // leaves only this helper, not the calling test.
    void expectDismissedOnce()
    {
        ASSERT_EQ (owner.senders.size(), 1u);
        EXPECT_EQ (owner.senders[0], box.get());
        EXPECT_TRUE (box->dismissed);
        EXPECT_FALSE (box->isVisible());
        EXPECT_FALSE (box->isCurrentlyModal (false));
        ASSERT_EQ (host->hidden.size(), 1u);
        EXPECT_EQ (host->hidden[0], box.get());
    }

    std::unique_ptr<PopupTestHost> host;
    // A fixture member, so it outlives the box, which only borrows it.
    juce::Component content;
    std::unique_ptr<SxCallOutBox> box;
    ReportRecorder owner;
};
} // namespace

TEST_F (ModalCallOut, EscapeDismissesOnceAndASecondDismissTellsNobody)
{
    EXPECT_TRUE (host->key (juce::KeyPress::escapeKey));
    expectDismissedOnce();
    // The box is already dismissed, so this call must add no second report.
    box->dismiss();
    EXPECT_EQ (owner.senders.size(), 1u);

    // A key the box has no use for returns false, which leaves it free for others to handle.
    EXPECT_FALSE (box->keyPressed (juce::KeyPress ('a')));
}

TEST_F (ModalCallOut, APressOutsideAloneDoesNothingItsReleaseDismissesAndIsNotDelivered)
{
    const juce::Point<float> outside (50.0f, 50.0f); // over the blocked strip behind
    host->press (outside);
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isCurrentlyModal (false));
    // Asking while the button is held returns false and changes nothing, so it may be asked at any
    // moment between press and release.
    EXPECT_FALSE (box->dismissIfBlockedPressEnded()) << "the button is still down";
    EXPECT_EQ (host->behind.downs, 0);

    host->release (outside);
    // Now the release has happened, so the call returns true and the box is closed. The component
    // behind saw neither the press nor the release.
    EXPECT_TRUE (box->dismissIfBlockedPressEnded());
    expectDismissedOnce();
    EXPECT_EQ (host->behind.ups, 0);

    // A later click elsewhere, the box no longer modal, goes where it is aimed and tells nobody.
    host->click (outside);
    // The count is 1 and not 2 because the release that closed the box was never delivered.
    EXPECT_EQ (host->behind.ups, 1);
    EXPECT_EQ (owner.senders.size(), 1u);
}

TEST_F (ModalCallOut, AClickInsideTheBoxDoesNotDismissIt)
{
    // The content's bounds are relative to the box; adding the box's position turns them into the
    // coordinates of the box's parent.
    const auto inside = (content.getBounds() + box->getPosition()).getCentre().toFloat();
    host->click (inside);
    EXPECT_FALSE (box->dismissIfBlockedPressEnded());
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_TRUE (box->isCurrentlyModal (false));
}

TEST_F (ModalCallOut, PassDocumentClicksLetsTheImageViewHaveItsClicksWhileOtherClicksStillDismiss)
{
    box->passDocumentClicks = true;
    const juce::Point<float> onView (500.0f, 500.0f);
    host->click (onView);
    EXPECT_EQ (host->imageView.downs, 1);
    EXPECT_EQ (host->imageView.ups, 1);
    // The click was delivered to the image view, so no blocked press is left over that could close
    // the box.
    EXPECT_FALSE (box->dismissIfBlockedPressEnded());
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isCurrentlyModal (false));

    const juce::Point<float> elsewhere (50.0f, 50.0f);
    // The same box still closes on a click elsewhere: the flag makes an exception for the image
    // view alone.
    host->click (elsewhere);
    EXPECT_TRUE (box->dismissIfBlockedPressEnded());
    expectDismissedOnce();
    EXPECT_EQ (host->behind.ups, 0);
}

TEST_F (ModalCallOut, WithoutPassDocumentClicksAReleaseOnTheImageViewDismisses)
{
    // The same point as in the test before, but with the flag left off: the view gets neither
    // press nor release, and the box closes.
    host->click ({ 500.0f, 500.0f });
    EXPECT_EQ (host->imageView.downs, 0);
    EXPECT_TRUE (box->dismissIfBlockedPressEnded());
    expectDismissedOnce();
    EXPECT_EQ (host->imageView.ups, 0);
}

TEST_F (ModalCallOut, HidingTheParentDismissesOnceAndAfterADismissTellsNobody)
{
    host->window.setVisible (false);
    expectDismissedOnce();
    // Shown again so that the second box below has a visible parent to open over.
    host->window.setVisible (true);

    // A second box, dismissed by its owner first: hiding the parent afterwards tells nobody.
    ReportRecorder second;
    juce::Component otherContent;
    otherContent.setSize (100, 50);
    // Declared after its content and its owner, so both outlive it.
    SxCallOutBox other (&otherContent, { 100, 20, 40, 20 }, host->getPopupParent(), false);
    other.ownerCallback = &second;
    host->showModalPopup (&other, 0);
    other.dismiss();
    EXPECT_EQ (second.senders.size(), 1u);
    host->window.setVisible (false);
    // Still 1: the report came from the dismiss call, and hiding the parent added none.
    EXPECT_EQ (second.senders.size(), 1u);
}

TEST_F (ModalCallOut, WhileTheApplicationClosesDismissOnlyMarksTheBox)
{
    // Set before the dismissal. The box is then marked, but it stays visible, its owner hears
    // nothing and the host is not asked to hide it.
    host->closing = true;
    box->dismiss();
    EXPECT_TRUE (box->dismissed);
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (host->hidden.empty());
}

TEST_F (ModalCallOut, TheOwnerMayDeleteTheBoxWhenTold)
{
    // Owns the box it listens to, so it can destroy the box from inside the box's own report.
    struct DeletingOwner : public SxControlChangedCallback
    {
        void controlChanged (juce::Component*) override
        {
            ++calls;
            // The box is deleted while its dismissal is still running. After making the report,
            // the dismissing code must therefore not touch any member of the box.
            box.reset();
        }
        std::unique_ptr<SxCallOutBox> box;
        int calls = 0;
    } deleting;
    // Ownership moves out of the fixture, leaving its pointer null for TearDown.
    deleting.box = std::move (box);
    deleting.box->ownerCallback = &deleting;
    EXPECT_TRUE (host->key (juce::KeyPress::escapeKey));
    EXPECT_EQ (deleting.calls, 1);
    EXPECT_EQ (deleting.box, nullptr);
    EXPECT_EQ (content.getParentComponent(), nullptr);
}
