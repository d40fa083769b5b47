/*
 * Runs SxPopoverComboBox, mostly inside a PopupTestHost that serves as its popup service and
 * parent window, and checks layout, choosing, dismissal and destruction. OpenPopover fills a combo
 * box and points its callback at a PopoverOwner; the test then calls showPopover, acts on the open
 * list and reads what the owner recorded and what the host logged. A chosen row and a dismissal
 * reach the owner through different calls, so several tests check that one arrives without the
 * other. Tests that send clicks or keys need a host on the desktop and skip themselves without a
 * display.
 */
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxScroller.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using tw::test::PopupTestHost;

namespace
{
struct PopoverOwner : public SxPopoverComboBoxCallback
{
    void popoverItemChosen (SxPopoverComboBox* sender, int index) override
    {
        chosen.push_back (index);
        senders.add (sender->getName());
    }
    void popoverControlChanged (SxPopoverComboBox* sender) override
    {
        ++dismissals;
        senders.add (sender->getName());
    }
    std::vector<int> chosen;
    int dismissals = 0;
    juce::StringArray senders;
};

// A combo box with the given entries, opened at a button in the host's top strip.
struct OpenPopover
{
    // Leaves the list closed: a test calls showPopover itself, after any change to row height or
    // enabled entries. The 100 and 150 are the list's width and its greatest height.
    OpenPopover (PopupTestHost& host, const juce::StringArray& texts, bool verticalOnly = true,
                 juce::Rectangle<int> targetBounds = { 400, 20, 80, 30 })
    {
        host.window.addAndMakeVisible (target);
        target.setBounds (targetBounds);
        combo = std::make_unique<SxPopoverComboBox> ("openProjectImageComboBox", 100, 150, verticalOnly);
        for (auto& t : texts)
            combo->addItem (t);
        combo->callback = &owner;
    }

    // The middle of row i in window coordinates (the list must be open and not scrolled).
    juce::Point<float> row (PopupTestHost& host, int i) const
    {
        auto* button = combo->items[(size_t) i].button;
        return host.window.getLocalArea (button->getParentComponent(), button->getBounds()).getCentre().toFloat();
    }

    // Members are destroyed in reverse order, so combo goes first, while the target it opened at
    // and the owner its callback points to still exist.
    juce::Component target;
    PopoverOwner owner;
    std::unique_ptr<SxPopoverComboBox> combo;
};
} // namespace

TEST (SxPopoverComboBox, ListHeightFollowsTheEntriesUpToItsMaximumAndScrollsBeyond)
{
    PopupTestHost host (false);
    struct Case
    {
        int entries, itemHeight, visible, content;
    };
    // A row takes itemHeight + 3 pixels: 2 x 35 = 70 and 4 x 23 = 92 fit, while 10 x 35 = 350 is
    // cut to a visible 150 and the content keeps its full height.
    const Case cases[] = { { 2, 32, 70, 70 }, { 10, 32, 150, 350 }, { 4, 20, 92, 92 } };
    for (const auto& k : cases)
    {
        juce::StringArray texts;
        for (int i = 0; i < k.entries; ++i)
            texts.add ("Entry " + juce::String (i));
        OpenPopover p (host, texts);
        p.combo->setItemHeight (k.itemHeight);
        p.combo->showPopover (&p.target);
        ASSERT_NE (p.combo->callOut, nullptr);
        EXPECT_EQ (p.combo->scroller->getBounds(), juce::Rectangle<int> (20, 20, 100, k.visible)) << k.entries;
        EXPECT_EQ (p.combo->content->getHeight(), k.content);
        EXPECT_EQ (p.combo->scroller->getViewedComponent(), p.combo->content);
        EXPECT_EQ (p.combo->scroller->getName(), "SxPopoverComponentScroller");
        EXPECT_EQ (host.modes.back(), 0);
        // Rows every itemHeight + 3 pixels, each with its label.
        auto* third = p.combo->items[1].button;
        // items[1] is the second row, so its top lies one step down: 35 for 32-pixel rows, 23 for
        // 20-pixel ones.
        EXPECT_EQ (third->getBounds(), juce::Rectangle<int> (0, k.itemHeight + 3, 100, k.itemHeight));
        ASSERT_EQ (third->getNumChildComponents(), 1);
        EXPECT_EQ (third->getChildComponent (0)->getName(), "popovercomboBoxLabel1");
    }
}

TEST (SxPopoverComboBox, ClickingARowReportsItsIndexAndClosesThePopover)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    // Texts repeat on purpose: the index comes from the row, not from its text.
    OpenPopover p (host, { "Open Image", "Open Project", "Open Image", "Open Project" });
    p.combo->showPopover (&p.target);
    ASSERT_TRUE (p.combo->callOut->isCurrentlyModal (false));
    host.click (p.row (host, 2));
    EXPECT_EQ (p.owner.chosen, (std::vector<int> { 2 }));
    EXPECT_EQ (p.owner.senders[0], "openProjectImageComboBox");
    EXPECT_EQ (p.combo->callOut, nullptr);
    EXPECT_EQ (host.hidden.size(), 1u);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // Choosing a row closes the list without counting as a dismissal.
    EXPECT_EQ (p.owner.dismissals, 0);

    // The rows survive for another opening, each with a single label.
    p.combo->showPopover (&p.target);
    for (auto& item : p.combo->items)
        EXPECT_EQ (item.button->getNumChildComponents(), 1);
    host.click (p.row (host, 0));
    EXPECT_EQ (p.owner.chosen, (std::vector<int> { 2, 0 }));
}

TEST (SxPopoverComboBox, DisabledEntriesCannotBeChosen)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    OpenPopover p (host, { "Duplicate", "Merge", "Duplicate" });
    // Matches by text, so one call disables both row 0 and row 2.
    p.combo->setItemEnabled ("Duplicate", false);
    p.combo->showPopover (&p.target);
    host.click (p.row (host, 0));
    host.click (p.row (host, 2));
    EXPECT_TRUE (p.owner.chosen.empty());
    // Clicks on disabled rows leave the list open; the next click depends on that.
    ASSERT_NE (p.combo->callOut, nullptr);
    host.click (p.row (host, 1));
    EXPECT_EQ (p.owner.chosen, (std::vector<int> { 1 }));
}

TEST (SxPopoverComboBox, EscapeDismissesItOnceAndTellsTheOwner)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    OpenPopover p (host, { "Save Image", "Save Project" });
    p.combo->showPopover (&p.target);
    // A SafePointer turns null when its component is deleted, which shows the deletion itself and
    // not just that combo->callOut was cleared.
    juce::Component::SafePointer<juce::Component> box (p.combo->callOut);
    EXPECT_TRUE (host.key (juce::KeyPress::escapeKey));
    EXPECT_EQ (p.owner.dismissals, 1);
    EXPECT_TRUE (p.owner.chosen.empty());
    EXPECT_EQ (box, nullptr) << "the dismissed call-out is deleted";
    EXPECT_EQ (p.combo->callOut, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// However the list was dismissed, the button that opens it opens it again (a call-out kept after
// its dismissal made every later opening do nothing).
TEST (SxPopoverComboBox, OpensAgainAfterEachWayOfDismissingIt)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    struct Case
    {
        const char* how;
        std::function<void (PopupTestHost&, SxCallOutBox&)> dismiss;
    };
    const std::vector<Case> cases {
        { "Escape", [] (PopupTestHost& host, SxCallOutBox&) { EXPECT_TRUE (host.key (juce::KeyPress::escapeKey)); } },
        { "a release outside",
          [] (PopupTestHost& host, SxCallOutBox& box)
          {
              const juce::Point<float> outside (50.0f, 50.0f); // over the blocked strip behind
              host.press (outside);
              host.release (outside);
              EXPECT_TRUE (box.dismissIfBlockedPressEnded()); // what the release watcher does next
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // A new host and owner for each case start the dismissal count at 0, so exactly 1 below
        // means one report per dismissal.
        PopupTestHost host (true);
        OpenPopover p (host, { "Open Image", "Open Project" });
        p.combo->showPopover (&p.target);
        ASSERT_NE (p.combo->callOut, nullptr);
        c.dismiss (host, *p.combo->callOut);
        ASSERT_EQ (p.owner.dismissals, 1);

        p.combo->showPopover (&p.target);
        ASSERT_NE (p.combo->callOut, nullptr);
        EXPECT_TRUE (p.combo->callOut->isShowing());
        EXPECT_TRUE (p.combo->callOut->isCurrentlyModal (false));
        host.click (p.row (host, 1));
        EXPECT_EQ (p.owner.chosen, (std::vector<int> { 1 }));
        EXPECT_EQ (p.combo->callOut, nullptr);
    }
}

TEST (SxPopoverComboBox, VerticalOnlyOpensBelowOrAboveATargetAtTheRightEdge)
{
    PopupTestHost host (false);
    for (bool vertical : { true, false })
    {
        // The target ends at x = 990 in a window 1000 wide, which leaves no room for the 100-pixel
        // list on its right, and spans y 300 to 330.
        OpenPopover p (host, { "a", "b", "c" }, vertical, { 900, 300, 90, 30 });
        p.combo->showPopover (&p.target);
        const auto list = host.window.getLocalArea (p.combo->callOut, p.combo->scroller->getBounds());
        // True when the list shares some height with the target: a list from 250 to 355 does, one
        // starting at 340 lies fully below and does not.
        const bool besideTarget = list.getBottom() > 300 && list.getY() < 330;
        EXPECT_EQ (besideTarget, ! vertical) << list.toString();
    }
}

TEST (SxPopoverComboBox, DeletedWhileOpenReleasesTheModalStateAndItsRows)
{
    PopupTestHost host (false);
    auto p = std::make_unique<OpenPopover> (host, juce::StringArray { "x", "y" });
    p->combo->showPopover (&p->target);
    juce::Component::SafePointer<juce::Component> row (p->combo->items[0].button);
    juce::Component::SafePointer<juce::Component> box (p->combo->callOut);
    // Only the combo box goes; target, owner and host stay alive so that what its destructor did
    // can be read afterwards.
    p->combo.reset();
    EXPECT_EQ (row, nullptr);
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (host.hidden.size(), 1u);
    // Destruction ends the popup through the host but is not reported to the owner as a dismissal.
    EXPECT_EQ (p->owner.dismissals, 0);
}

TEST (SxPopoverComboBox, RowsHighlightOnlyUnderThePointer)
{
    // Rows exist as soon as addItem returns, so no host or opening is needed; the button just has
    // to be given a size by hand.
    SxPopoverComboBox combo ("c", 100, 150, true);
    combo.addItem ("Row");
    auto* b = combo.items[0].button;
    b->setSize (100, 32);
    auto ink = [b] (juce::Button::ButtonState state)
    {
        b->setState (state);
        const auto image = b->createComponentSnapshot (b->getLocalBounds(), false, 1.0f);
        // The middle pixel of the 100 x 32 row. The snapshot starts transparent, so alpha 0 means
        // nothing was painted there.
        return image.getPixelAt (50, 16).getAlpha();
    };
    EXPECT_EQ (ink (juce::Button::buttonNormal), 0);
    EXPECT_GT (ink (juce::Button::buttonOver), 200);
    EXPECT_GT (ink (juce::Button::buttonDown), 200);
}
