/*
 * Tests a controller that shows one of several pages according to an integer it reads through a
 * pointer. `updateFromModel` compares that integer with the shown page, hides the old page, takes
 * on the new page's height and starts a timer; the timer callback then makes the switch and fades
 * the new page in. The tests change the integer, call the update and fire the timer by hand. They
 * finish fades with `cancelAllAnimations (true)`, which puts components in their final state, so
 * no test waits for real time.
 */
#include "panels/SxTabController.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxLayout.h"
#include <gtest/gtest.h>

namespace
{
struct CountingRow : public SxComponent
{
    explicit CountingRow (int height)
        : SxComponent ("row")
    {
        setSize (100, height);
    }
    // Counts how often the model is re-read, which shows whether an update also reaches pages that
    // are not chosen.
    void updateFromModel() override { ++refreshes; }
    int refreshes = 0;
};

// The drawing tools' three-page controller: "0, 0, left + 230, top + 200", pages laid out with
// gap 10 and margin 5; page i holds i + 1 rows of 30.
struct PagesFixture
{
    PagesFixture()
        : controller (&index, "toolEffectTabController")
    {
        parent.setSize (400, 600);
        parent.addAndMakeVisible (controller);
        controller.setBounds ("0, 0, left + 230, top + 200");
        controller.createPages (3, 10, 5);
        for (int p = 0; p < 3; ++p)
        {
            // Gives the pages 1, 2 and 3 rows, so their heights differ: 35, 75 and 115 pixels with
            // the margin and gaps.
            for (int r = 0; r <= p; ++r)
            {
                auto* row = new CountingRow (30);
                rows.push_back (row);
                controller.pages[(size_t) p]->addComponentFullWidth (row, false);
            }
            // Run after the rows are added, so that the content height used later for the
            // controller's size counts them.
            controller.pages[(size_t) p]->relayoutFromController();
        }
    }
    bool pending() const { return controller.isTimerRunning (SxTabController::fadeInTimer); }
    // Calls the callback directly instead of running the message loop for the length of the delay.
    void fire() { controller.timerCallback (SxTabController::fadeInTimer); }

    int index = -1;
    SxComponent parent { "toolPanel" };
    SxTabController controller;
    std::vector<CountingRow*> rows;
};
} // namespace

TEST (SxTabController, NewPagesCoverTheControllerAndAreTransparent)
{
    PagesFixture f;
    EXPECT_EQ (f.controller.getName(), "toolEffectTabController");
    ASSERT_EQ (f.controller.pages.size(), 3u);
    for (auto* page : f.controller.pages)
    {
        EXPECT_EQ (page->getAlpha(), 0.0f);
        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 230, 200));
        EXPECT_TRUE (page->fullWidth);
        EXPECT_FALSE (page->scroller->dragEnabled);
        EXPECT_EQ (page->layoutController->gap, 10);
        EXPECT_EQ (page->layoutController->topMargin, 5);
    }
    // 5 + 90 + 20 gives 115: two gaps between three rows, and none after the last.
    EXPECT_EQ (f.controller.pages[2]->layoutController->contentHeight, 5 + 30 * 3 + 10 * 2);
}

TEST (SxTabController, TheFirstChoiceFadesItsPageInAfter210MsWithoutFadingAnythingOut)
{
    PagesFixture f;
    f.index = 0;
    f.controller.updateFromModel();
    EXPECT_EQ (f.controller.shownIndex, -1) << "only when the timer fires";
    ASSERT_TRUE (f.pending());
    EXPECT_EQ (f.controller.getTimerInterval (SxTabController::fadeInTimer), 210);
    // With no page shown before, none has to be hidden. The pages are visible but fully
    // transparent, so nothing appears until the fade.
    for (auto* page : f.controller.pages)
        EXPECT_TRUE (page->isVisible());

    f.fire();
    EXPECT_EQ (f.controller.shownIndex, 0);
    EXPECT_TRUE (f.controller.animator.isAnimating (f.controller.pages[0]));
    // True moves the component to the end of its fade, so the opacity can be checked without
    // waiting.
    f.controller.animator.cancelAllAnimations (true);
    EXPECT_EQ (f.controller.pages[0]->getAlpha(), 1.0f);
    EXPECT_EQ (f.controller.pages[1]->getAlpha(), 0.0f);
}

TEST (SxTabController, AnotherChoiceFadesTheOldPageOutAndTheNewOneIn)
{
    PagesFixture f;
    f.index = 0;
    f.controller.updateFromModel();
    f.fire();
    f.controller.animator.cancelAllAnimations (true);

    f.index = 2;
    f.controller.updateFromModel();
    // Checked before the timer fires: hiding the old page belongs to the update, not to the
    // callback.
    EXPECT_FALSE (f.controller.pages[0]->isVisible()) << "the old page goes at once; its snapshot fades";
    ASSERT_TRUE (f.pending());
    f.fire();
    EXPECT_EQ (f.controller.shownIndex, 2);
    EXPECT_TRUE (f.controller.animator.isAnimating (f.controller.pages[2]));
}

TEST (SxTabController, ChoosingTheShownPageAgainDoesNothing)
{
    PagesFixture f;
    f.index = 1;
    f.controller.updateFromModel();
    f.fire();
    f.controller.animator.cancelAllAnimations (true);
    // The integer equals the shown index, so this update must start no timer and leave the page
    // visible.
    f.controller.updateFromModel();
    EXPECT_FALSE (f.pending());
    EXPECT_TRUE (f.controller.pages[1]->isVisible());
    EXPECT_FALSE (f.controller.animator.isAnimating (f.controller.pages[1]));
}

TEST (SxTabController, ASecondChangeWithinTheDelayShowsOnlyTheLaterPage)
{
    PagesFixture f;
    f.index = 0;
    f.controller.updateFromModel();
    f.fire();
    f.controller.animator.cancelAllAnimations (true);

    // Both changes fall before the timer fires. One callback serves them, and it must go by the
    // latest choice; page 1 stays transparent because it never gets a fade.
    f.index = 1;
    f.controller.updateFromModel();
    f.index = 2;
    f.controller.updateFromModel();
    f.fire();
    EXPECT_EQ (f.controller.shownIndex, 2);
    EXPECT_FALSE (f.controller.animator.isAnimating (f.controller.pages[1]));
    EXPECT_EQ (f.controller.pages[1]->getAlpha(), 0.0f);
}

TEST (SxTabController, TheHeightFollowsTheChosenPageAtOnceAndOnlyTheBottomTermChanges)
{
    PagesFixture f;
    f.index = 1;
    f.controller.updateFromModel();
    // 75 pixels for the two rows of page 1, taken on before the timer has fired.
    const int h = 5 + 30 + 10 + 30;
    // Compared as text, so the spacing counts: the third term comes back as `left+230` without
    // blanks, and only the bottom value differs, 75 in place of 200.
    EXPECT_EQ (f.controller.getBoundsExpression(), "0, 0, left+230, top + " + juce::String (h));
    EXPECT_EQ (f.controller.getBounds(), juce::Rectangle<int> (0, 0, 230, h));
    // Covers the six rows of the three pages, not just the two on the chosen one.
    for (auto* row : f.rows)
        EXPECT_EQ (row->refreshes, 1) << "every page re-reads its model";
}

TEST (SxTabController, AnExpressionWithoutFourTermsOnlyChangesTheSize)
{
    PagesFixture f;
    // Cleared before the plain bounds are set, so the update has no text to rewrite. It keeps
    // position and width and changes only the height, from 200 to 35.
    sxSetBoundsExpression (f.controller, {}); // no expression kept
    f.controller.setBounds (10, 20, 230, 200);
    f.index = 0;
    f.controller.updateFromModel();
    EXPECT_EQ (f.controller.getBounds(), juce::Rectangle<int> (10, 20, 230, 5 + 30));
}

TEST (SxTabController, NoPageChosenShowsNoneAndTheOldPageCanComeBack)
{
    PagesFixture f;
    f.index = 0;
    f.controller.updateFromModel();
    f.fire();
    f.controller.animator.cancelAllAnimations (true);
    const auto bounds = f.controller.getBounds();

    // Choosing no page has to count as a change. If page 0 were still taken for the shown one,
    // going back to it below would start no timer and it would stay hidden.
    f.index = -1;
    f.controller.updateFromModel();
    EXPECT_FALSE (f.pending());
    EXPECT_FALSE (f.controller.pages[0]->isVisible());
    EXPECT_EQ (f.controller.getBounds(), bounds) << "no height step without a page";

    f.index = 0;
    f.controller.updateFromModel();
    ASSERT_TRUE (f.pending());
    f.fire();
    f.controller.animator.cancelAllAnimations (true);
    EXPECT_TRUE (f.controller.pages[0]->isVisible());
    EXPECT_EQ (f.controller.pages[0]->getAlpha(), 1.0f);
}

TEST (SxTabController, AfterAResizeEveryPageCoversTheController)
{
    PagesFixture f;
    // Gives one page an expression of its own to show that a resize of the controller discards it
    // and lays the page over the full area like the others.
    sxSetBoundsExpression (*f.controller.pages[1], "10, 10, left + 50, top + 50");
    f.controller.setBounds (0, 0, 300, 250);
    for (auto* page : f.controller.pages)
    {
        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 300, 250));
        EXPECT_TRUE (sxGetBoundsExpression (*page).isEmpty());
    }
}
