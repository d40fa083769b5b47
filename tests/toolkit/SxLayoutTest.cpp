/*
 * Tests vertical stacking of controls and the scrolling page built on it. SxLayoutController keeps
 * an ordered list of rows and places them by gap, margin and extra space, rewriting the top term
 * of their bounds expressions. SxLayoutComponent wraps a controller in a scroller, sizes the
 * content to fit and passes model refreshes on to its controls. Visibility changes are queued
 * first and applied by animateRelayout, which works in steps driven by timers; the tests advance a
 * manual clock and fire those timers by hand. Rows belong to the controller once added, so a test
 * deletes a row only after taking it out.
 */
#include "toolkit/SxClock.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSlider.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace
{
// A stacked control that counts how often it was asked to re-read the model.
struct CountingControl : public SxComponent
{
    explicit CountingControl (const juce::String& name = "control", int height = 20)
        : SxComponent (name)
    {
        // The width of 50 differs from the stacking widths in these tests, so a row that was never
        // stretched is noticed.
        setSize (50, height);
    }
    void updateFromModel() override { ++refreshes; }
    int refreshes = 0;
};

// A controller 200 wide on a parent, so that "parent.width" terms resolve.
struct ControllerFixture
{
    // Both components are 1000 high, but the controller's contentHeight is a separate number that
    // comes from the rows alone.
    explicit ControllerFixture (int gap = 10, int topMargin = 10)
    {
        controller = new SxLayoutController (gap);
        controller->topMargin = topMargin;
        parent.addAndMakeVisible (controller);
        parent.setSize (200, 1000);
        controller->setBounds (0, 0, 200, 1000);
    }

    // Returns plain pointers for checking; the controller takes the rows over, including any that
    // are never laid out.
    std::vector<CountingControl*> add (std::vector<int> heights)
    {
        std::vector<CountingControl*> added;
        for (int h : heights)
        {
            auto* c = new CountingControl ("row" + juce::String ((int) added.size()), h);
            controller->addComponent (c);
            added.push_back (c);
        }
        return added;
    }

    SxComponent parent { "parent" }; // deletes the controller and, through it, the laid-out rows
    SxLayoutController* controller = nullptr;
};

// One stacking example. With the default gap and margin of 10, heights 20, 30, 40 give tops 10,
// then 10 + 20 + 10 = 40, then 40 + 30 + 10 = 80, and a content height of 80 + 40 = 120.
struct StackCase
{
    const char* what;
    std::vector<int> heights;
    std::map<int, int> spaceBefore, spaceAfter; // by index
    std::vector<int> transparent;               // indices with alpha 0
    std::vector<int> tops;                      // after layoutChildren
    // Leaves out the height of transparent rows, and keeps the top margin even when there are no
    // rows.
    int laidOutHeight;                          // contentHeight after layoutChildren
    // Goes by the queue of hidden rows and not by alpha, so a row that is merely transparent still
    // counts: 120 here against 80 when laid out.
    int computedHeight;                         // updateContentHeight (true)
};

// Extra space adds to the gap: 15 before the second row moves it from 40 to 55. A transparent row
// loses its height but leaves one gap, so the third row takes its top of 40. A height of 0 is
// replaced by 45, giving 40 + 45 + 10 = 95 for the row after it.
const StackCase stackCases[] = {
    { "gap and top margin, no gap after the last", { 20, 30, 40 }, {}, {}, {}, { 10, 40, 80 }, 120, 120 },
    { "space before the second row", { 20, 30, 40 }, { { 1, 15 } }, {}, {}, { 10, 55, 95 }, 135, 135 },
    { "space after the first row", { 20, 30, 40 }, {}, { { 0, 5 } }, {}, { 10, 45, 85 }, 125, 125 },
    { "space after the last row counts nowhere", { 20, 30 }, {}, { { 1, 50 } }, {}, { 10, 40 }, 70, 70 },
    { "a transparent row takes no room when laid out", { 20, 30, 40 }, {}, {}, { 1 }, { 10, 40, 40 }, 80, 120 },
    { "a transparent last row leaves the gap before it", { 20, 30 }, {}, {}, { 1 }, { 10, 40 }, 40, 70 },
    { "a row of height 0 becomes 45 tall", { 20, 0, 40 }, {}, {}, {}, { 10, 40, 95 }, 135, 135 },
    { "one row", { 25 }, {}, {}, {}, { 10 }, 35, 35 },
    { "no rows: laid out the margin stays, computed nothing", {}, {}, {}, {}, {}, 10, 0 },
};
} // namespace

TEST (SxLayoutController, StacksRowsByGapMarginAndExtraSpace)
{
    for (const auto& c : stackCases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so no extra space or transparency carries over to the next
        // one.
        ControllerFixture f;
        auto rows = f.add (c.heights);
        for (auto [index, px] : c.spaceBefore)
            f.controller->setSpaceBefore (rows[(size_t) index], px);
        for (auto [index, px] : c.spaceAfter)
            f.controller->setSpaceAfter (rows[(size_t) index], px);
        for (int index : c.transparent)
            rows[(size_t) index]->setAlpha (0.0f);

        f.controller->layoutChildren();
        // Stops before the loop if the table is inconsistent, since tops is indexed by row.
        ASSERT_EQ (rows.size(), c.tops.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ (rows[i]->getY(), c.tops[i]) << "row " << i;
            EXPECT_EQ (rows[i]->getParentComponent(), f.controller);
        }
        EXPECT_EQ (f.controller->contentHeight, c.laidOutHeight);

        // Computes contentHeight anew and overwrites the value that layoutChildren left.
        f.controller->updateContentHeight (true);
        EXPECT_EQ (f.controller->contentHeight, c.computedHeight);
    }
}

TEST (SxLayoutController, RowsQueuedToHideCountNothingInTheContentHeight)
{
    ControllerFixture f;
    auto rows = f.add ({ 20, 30, 40 });
    f.controller->layoutChildren();
    f.controller->queueVisibilityChange (rows[1], false);

    // True leaves out rows queued to hide: 10 + 20 + 10 + 40 = 80. False counts all three: 10 + 20
    // + 10 + 30 + 10 + 40 = 120.
    f.controller->updateContentHeight (true);
    EXPECT_EQ (f.controller->contentHeight, 80) << "neither the row nor its gap";
    f.controller->updateContentHeight (false);
    EXPECT_EQ (f.controller->contentHeight, 120);
}

TEST (SxLayoutController, FullWidthRowsFollowTheControllerWidth)
{
    ControllerFixture f;
    auto rows = f.add ({ 20 });
    f.controller->layoutChildren();
    EXPECT_EQ (rows[0]->getBounds(), juce::Rectangle<int> (0, 10, 200, 20));
    // The right edge is written in terms of parent.width, so the row follows without another
    // layoutChildren.
    f.controller->setSize (150, 1000);
    EXPECT_EQ (rows[0]->getWidth(), 150);

    auto* zero = new CountingControl ("zero", 0);
    // The width and the replacement height of 45 are set at once, before the next layout.
    f.controller->addComponentFullWidth (zero, false);
    EXPECT_EQ (zero->getBounds().getWidth(), 150);
    EXPECT_EQ (zero->getHeight(), 45);
    // Null is ignored, so the list keeps its two entries.
    f.controller->addComponentFullWidth (nullptr, false);
    EXPECT_EQ (f.controller->children.size(), 2);
    f.controller->layoutChildren();
}

struct InsertCase
{
    const char* what;
    int operation; // 0 before, 1 after, 2 first
    int anchor;    // index into A, B, C; -1 an anchor that is not stacked
    const char* order;
};

// Checks the order in the list only, which decides the stacking order from top to bottom.
TEST (SxLayoutController, InsertsRelativeToAnAnchor)
{
    // insertComponentBefore uses the position one below the anchor's index, but not less than 0.
    // With C at index 2 the new row goes to index 1, giving AXBC; with B at index 1 it goes to 0,
    // giving XABC. insertComponentAfter uses the index plus one, and an anchor that is not in the
    // list appends in both.
    const InsertCase cases[] = {
        { "before the third lands before the second", 0, 2, "AXBC" },
        { "before the second lands first", 0, 1, "XABC" },
        { "before the first lands first", 0, 0, "XABC" },
        { "before a missing anchor appends", 0, -1, "ABCX" },
        { "after the first", 1, 0, "AXBC" },
        { "after the last", 1, 2, "ABCX" },
        { "after a missing anchor appends", 1, -1, "ABCX" },
        { "first", 2, -1, "XABC" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControllerFixture f;
        std::vector<CountingControl*> rows;
        for (const char* n : { "A", "B", "C" })
        {
            rows.push_back (new CountingControl (n));
            f.controller->addComponent (rows.back());
        }
        auto* x = new CountingControl ("X");
        // On the stack and never given to the controller, so it can serve as an unknown anchor
        // without being owned by it.
        CountingControl missing ("missing");
        // The cast gives both branches of the conditional the same pointer type.
        juce::Component* anchor = c.anchor < 0 ? (juce::Component*) &missing : rows[(size_t) c.anchor];
        if (c.operation == 0)
            f.controller->insertComponentBefore (x, anchor, false);
        else if (c.operation == 1)
            f.controller->insertComponentAfter (x, anchor, false);
        else
            f.controller->insertComponentFirst (x, false);

        juce::String order;
        for (auto* child : f.controller->children)
            order << child->getName();
        EXPECT_EQ (order, juce::String (c.order));
        f.controller->layoutChildren();
    }
}

TEST (SxLayoutController, RemovingTakesEveryOccurrenceAndTheNextLayoutDropsTheChild)
{
    ControllerFixture f;
    auto rows = f.add ({ 20, 30 });
    // Lists the same row a second time, so removal has two entries to take out.
    f.controller->addComponent (rows[0]);
    EXPECT_EQ (f.controller->children.size(), 3);
    f.controller->layoutChildren();
    f.controller->removeComponent (rows[0]);
    EXPECT_EQ (f.controller->children.size(), 1);
    EXPECT_EQ (rows[0]->getParentComponent(), f.controller) << "still a child until the next layout";
    // Only this step detaches the removed row from the controller, and the remaining row moves up
    // to the top margin.
    f.controller->layoutChildren();
    EXPECT_EQ (rows[0]->getParentComponent(), nullptr);
    EXPECT_EQ (rows[1]->getY(), 10);
    // A removed row no longer belongs to the controller, so the test must delete it.
    delete rows[0];
}

// Covers rows that are in the list but not yet child components, which ordinary deletion of
// children would miss.
TEST (SxLayoutController, ControlsHandedOverButNeverLaidOutDieWithTheController)
{
    // Declared outside the inner block, so they can still be asked after the fixture is gone.
    juce::Component::SafePointer<juce::Component> listedTwice, laidOut;
    {
        ControllerFixture f;
        auto* early = new CountingControl ("early");
        f.controller->addComponent (early);
        f.controller->layoutChildren();
        laidOut = early;
        auto* late = new CountingControl ("late");
        f.controller->addComponent (late);
        // Listed twice on purpose: the controller must delete the row once and not once per entry.
        f.controller->insertComponentFirst (late, false);
        listedTwice = late;
    }
    EXPECT_EQ (laidOut.getComponent(), nullptr);
    EXPECT_EQ (listedTwice.getComponent(), nullptr);
}

// clear forgets the order and the extra space, but a row marked as keeping its own bounds is still
// marked if it is added again.
TEST (SxLayoutController, ClearKeepsTheOwnBoundsMarks)
{
    ControllerFixture f;
    auto* row = new CountingControl();
    f.controller->addComponentMarked (row, true);
    f.controller->setSpaceBefore (row, 7);
    f.controller->setSpaceAfter (row, 9);
    f.controller->clear();
    EXPECT_TRUE (f.controller->children.isEmpty());
    EXPECT_EQ (f.controller->spaceBeforeOf (row), 0);
    EXPECT_EQ (f.controller->spaceAfterOf (row), 0);
    EXPECT_TRUE (f.controller->keepsOwnBounds (row));
    // clear does not delete the rows, so this one is back in the hands of the test.
    delete row;
}

// Gives a row's expression before stacking, the text expected afterwards and the bounds that this
// text produces on a controller of 200 by 1000.
struct ExpressionCase
{
    const char* what;
    const char* own; // the row's own expression, or null: not marked
    const char* expected;
    juce::Rectangle<int> bounds;
};

// The expression is split at the commas, the second term is replaced by the stacked top, and the
// parts are joined with a comma and a blank. Later terms keep their own leading blank, which is
// why the expected texts show two blanks before them, and only one where the input had none.
TEST (SxLayoutController, RewritesOnlyTheTopTermKeepingEveryOtherCharacter)
{
    // The last two terms are the right and bottom edges, so "0, 10, parent.width, 30" is 30 - 10 =
    // 20 high. In the tab case the left edge is 5 + 200 / 4 = 55. In the last case the old top of
    // -7 becomes 10 and the bottom 10 + 1000, so the height is 1000.
    const ExpressionCase cases[] = {
        { "an unmarked row spans the width", nullptr, "0, 10, left + parent.width, top + 20", { 0, 10, 200, 20 } },
        { "blanks after the commas stay",
          "34, 33, left + 130, top + 130",
          "34, 10,  left + 130,  top + 130",
          { 34, 10, 130, 130 } },
        { "terms written without blanks", "0,0,parent.width,30", "0, 10, parent.width, 30", { 0, 10, 200, 20 } },
        { "a tab inside a term stays",
          "5 + (parent.width / 4), 10, left + 50, top +\t34",
          "5 + (parent.width / 4), 10,  left + 50,  top +\t34",
          { 55, 10, 50, 34 } },
        { "uneven spacing",
          "parent.width - 50, -7, left + 44, top +parent.height",
          "parent.width - 50, 10,  left + 44,  top +parent.height",
          { 150, 10, 44, 1000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControllerFixture f;
        auto* row = new CountingControl ("row", 20);
        if (c.own != nullptr)
            sxSetBoundsExpression (*row, c.own);
        f.controller->addComponentMarked (row, c.own != nullptr);
        f.controller->layoutChildren();
        EXPECT_EQ (sxGetBoundsExpression (*row), juce::String (c.expected));
        EXPECT_EQ (row->getBounds(), c.bounds);
    }
}

// The mark alone is not enough: with no expression to keep, the row gets the same one as an
// unmarked row.
TEST (SxLayoutController, AMarkedRowWithoutItsOwnExpressionIsStackedAtFullWidth)
{
    ControllerFixture f;
    auto* row = new CountingControl ("row", 20);
    f.controller->addComponentMarked (row, true);
    f.controller->layoutChildren();
    EXPECT_EQ (sxGetBoundsExpression (*row), "0, 10, left + parent.width, top + 20");
}

// A pair or a triple becomes one combined row in the list, with the controls inside it placed by
// fixed expressions. The row is as high as its tallest control: 40 from 30 and 40, and 50 from 20,
// 50 and 20.
TEST (SxLayoutController, PairsAndTriplesShareARowWithTheirOwnExpressions)
{
    ControllerFixture f;
    auto* left = new CountingControl ("left", 30);
    auto* right = new CountingControl ("right", 40);
    f.controller->addComponentPair (left, right, false);
    auto* a = new CountingControl ("a", 20);
    auto* b = new CountingControl ("b", 50);
    auto* c = new CountingControl ("c", 20);
    f.controller->addComponentTriple (a, b, c, true);
    ASSERT_EQ (f.controller->children.size(), 2);

    auto* pairRow = f.controller->children[0];
    auto* tripleRow = f.controller->children[1];
    EXPECT_NE (dynamic_cast<SxLayoutControllerCombinedComponent*> (pairRow), nullptr);
    EXPECT_EQ (pairRow->getBounds().getWidth(), 253);
    EXPECT_EQ (pairRow->getHeight(), 40);
    EXPECT_EQ (tripleRow->getHeight(), 50);
    // The flag passed when adding is applied to the combined row as a whole.
    EXPECT_TRUE (f.controller->keepsOwnBounds (tripleRow));
    EXPECT_FALSE (f.controller->keepsOwnBounds (pairRow));

    EXPECT_EQ (sxGetBoundsExpression (*left), "0, 0, left + (parent.width/2) - 5, top + 30");
    EXPECT_EQ (sxGetBoundsExpression (*right), "(parent.width/2) + 5, 0, left + parent.width - left, top + 40");
    EXPECT_EQ (sxGetBoundsExpression (*a), "0, 10, left + parent.width - (parent.width / 3 * 2) + 5, top + 34");
    // The tab in the last term is part of the expected text and must survive unchanged.
    EXPECT_EQ (sxGetBoundsExpression (*b),
               "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    EXPECT_EQ (sxGetBoundsExpression (*c),
               "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");

    f.controller->layoutChildren();
    // Neither row has an expression of its own, so both are stacked at the controller's width.
    EXPECT_EQ (pairRow->getBounds(), juce::Rectangle<int> (0, 10, 200, 40));
    // At a width of 200 the left control ends at 100 - 5 = 95. The right one starts at 100 + 5 =
    // 105 and ends at 200, which leaves a space of 10 between them.
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (0, 0, 95, 30));
    EXPECT_EQ (right->getBounds(), juce::Rectangle<int> (105, 0, 95, 40));
    // The top margin 10, the pair's height 40 and the gap 10.
    EXPECT_EQ (tripleRow->getY(), 60);
    for (auto* third : { a, b, c })
    {
        EXPECT_EQ (third->getY(), 10);
        EXPECT_EQ (third->getHeight(), 34) << "the tab must not break the middle expression";
    }
    // Thirds of 200 are not whole numbers, so only the order from left to right is checked and not
    // exact pixels.
    EXPECT_LT (a->getRight(), c->getRight());
    EXPECT_LE (b->getX(), c->getX());
}

// Both searches go through the rows in order and return the first whose name contains the text.
// findComponentNamed looks only at slider rows, findChildNamed at every row.
TEST (SxLayoutController, FindsSliderRowsAndChildrenByPartOfTheirName)
{
    ControllerFixture f;
    auto* label = new CountingControl ("toneLabel");
    auto* tone = new SxSlider ("toneStrengthSlider");
    auto* contrast = new SxLabelSlider ("contrastSlider", nullptr, "Enhance Contrast", false);
    // The list type is written out because the three pointers have different types.
    for (auto* c : std::initializer_list<juce::Component*> { label, tone, contrast })
        f.controller->addComponent (c);

    EXPECT_EQ (f.controller->findComponentNamed ("tone"), tone) << "the label is no slider";
    EXPECT_EQ (f.controller->findComponentNamed ("contrast"), contrast);
    // Every name contains the empty text, so the first slider row is returned and the label before
    // it is skipped.
    EXPECT_EQ (f.controller->findComponentNamed (""), tone);
    EXPECT_EQ (f.controller->findComponentNamed ("edge"), nullptr);
    EXPECT_EQ (f.controller->findChildNamed ("tone"), label);
    EXPECT_EQ (f.controller->findChildNamed ("Slider"), tone);
    f.controller->layoutChildren();
}

// A nested container counts with the height of its content. Only one without rows counts with its
// own height, here 77.
TEST (SxLayoutController, NestedContainersContributeTheirContentOrTheirOwnHeight)
{
    ControllerFixture f;
    auto* emptyNested = new SxLayoutComponent (1, 0);
    emptyNested->setSize (100, 77);
    auto* filledNested = new SxLayoutComponent (1, 0);
    // Much higher than its rows on purpose: if the total used this 500 instead of 2 + 30 + 4 + 20
    // = 56, the check would fail.
    filledNested->setSize (100, 500);
    filledNested->createLayout (4, 2);
    filledNested->addComponentFullWidth (new CountingControl ("inner", 30), false);
    filledNested->addComponentFullWidth (new CountingControl ("inner2", 20), false);
    filledNested->relayoutFromController();
    auto* nestedController = new SxLayoutController (3);
    nestedController->addComponent (new CountingControl ("x", 11));
    nestedController->topMargin = 1;

    for (auto* c : std::initializer_list<juce::Component*> { emptyNested, filledNested, nestedController })
        f.controller->addComponent (c);
    f.controller->updateContentHeight (true);
    // 10 + 77 + 10 + (2 + 30 + 4 + 20) + 10 + (1 + 11)
    EXPECT_EQ (f.controller->contentHeight, 175);
    f.controller->layoutChildren();
    // The nested controller is laid out separately, so that its own row is placed as well.
    nestedController->layoutChildren();
}

//==============================================================================
// Animated show and hide, on the injected clock: the timers are fired by hand.
struct AnimatedFixture : ControllerFixture
{
    // Starts from a finished layout with tops 10, 40 and 80, so every later move has a known
    // starting point.
    AnimatedFixture()
    {
        rows = add ({ 20, 30, 40 });
        controller->layoutChildren();
    }
    bool running (int id) const { return controller->isTimerRunning (id); }
    int interval (int id) const { return controller->getTimerInterval (id); }
    // Runs one step directly. No message loop runs here, so a timer's interval is only read and
    // never waited for.
    void fire (int id) { controller->timerCallback (id); }
    // 5000 ms is longer than any animation in these tests, so a single callback brings every task
    // to its end.
    void finishAnimations()
    {
        clock.advance (5000);
        controller->animator.timerCallback();
    }

    SxManualClock clock;
    std::vector<CountingControl*> rows;
};

// From 300 ms on the delay is the duration less 250, so 300 gives 50 and 1000 gives 750. Shorter
// durations are used unchanged.
TEST (SxLayoutController, StepDelayOfAnAnimatedRelayout)
{
    const std::pair<int, int> cases[] = { { 300, 50 }, { 299, 299 }, { 200, 200 }, { 1000, 750 }, { 0, 0 } };
    for (auto [ms, t] : cases)
        EXPECT_EQ (SxLayoutController::stepDelay (ms), t) << ms;
}

// Without queued changes nothing starts unless the second argument forces it. A forced run goes
// straight to placing the rows and then to the finishing step, each after stepDelay (300) = 50 ms.
TEST (SxLayoutController, AnEmptyQueueMovesChildrenOnlyWhenForced)
{
    AnimatedFixture f;
    f.controller->animateRelayout (300, false);
    for (int id : { 100, 105, 106, 110, 120 })
        EXPECT_FALSE (f.running (id));

    f.controller->animateRelayout (300, true);
    ASSERT_TRUE (f.running (SxLayoutController::placeTimer));
    EXPECT_EQ (f.interval (SxLayoutController::placeTimer), 50);
    f.fire (SxLayoutController::placeTimer);
    EXPECT_EQ (f.interval (SxLayoutController::finishTimer), 50);
}

// The order for hiding is fade out, then placeTimer to move the remaining rows, then finishTimer
// to clear the queues. No row is shown, so the fade-in timers must stay idle.
TEST (SxLayoutController, HidingFadesOutAtOnceThenMovesTheRestWithBackIn)
{
    AnimatedFixture f;
    f.controller->queueVisibilityChange (f.rows[1], false);
    ASSERT_EQ (f.controller->pendingChanges.size(), 1u);
    f.controller->animateRelayout (300, false);

    EXPECT_FALSE (f.rows[1]->isVisible()) << "faded out at once";
    EXPECT_EQ (f.controller->fadeOutList, std::vector<juce::Component*> { f.rows[1] });
    ASSERT_TRUE (f.running (SxLayoutController::placeTimer));
    EXPECT_EQ (f.interval (SxLayoutController::placeTimer), 55);
    EXPECT_FALSE (f.running (SxLayoutController::placeBeforeFadeInTimer));

    f.fire (SxLayoutController::placeTimer);
    // Tasks can be looked up only while they are running, so this comes before finishAnimations.
    auto* task = f.controller->animator.findTaskFor (f.rows[2]);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->easingCurve, backIn);
    EXPECT_EQ (task->msTotal, 300);
    // The third row moves up to the place of the hidden one: 10 + 20 + 10 = 40.
    EXPECT_EQ (task->destination, juce::Rectangle<int> (0, 40, 200, 40));
    // 90 in total, one gap more than the 80 that layoutChildren gives for a transparent middle
    // row.
    EXPECT_EQ (f.controller->contentHeight, 10 + 20 + 10 + 40 + 10);
    ASSERT_TRUE (f.running (SxLayoutController::finishTimer));
    EXPECT_EQ (f.interval (SxLayoutController::finishTimer), 50);

    f.finishAnimations();
    EXPECT_EQ (f.rows[2]->getY(), 40);
    // Only this last step empties the queues; until then the hidden row is still on record.
    f.fire (SxLayoutController::finishTimer);
    EXPECT_TRUE (f.controller->pendingChanges.empty());
    EXPECT_TRUE (f.controller->pendingHidden.empty());
}

// The order for showing is the reverse: the other rows move away first, then the new row fades
// into the free space, then the finishing step follows.
TEST (SxLayoutController, ShowingMovesFirstWithBackOutThenFadesIn)
{
    AnimatedFixture f;
    f.rows[1]->setAlpha (0.0f);
    f.controller->layoutChildren(); // the transparent row takes no room: third row at 40
    ASSERT_EQ (f.rows[2]->getY(), 40);

    f.controller->queueVisibilityChange (f.rows[1], true);
    f.controller->animateRelayout (300, false);
    ASSERT_TRUE (f.running (SxLayoutController::placeBeforeFadeInTimer));
    // Nothing is fading out, so the move need not wait and starts after 1 ms.
    EXPECT_EQ (f.interval (SxLayoutController::placeBeforeFadeInTimer), 1);

    f.fire (SxLayoutController::placeBeforeFadeInTimer);
    auto* task = f.controller->animator.findTaskFor (f.rows[2]);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->easingCurve, backOut);
    // The row to be shown is already counted, though it is still transparent: 10 + 20 + 10 + 30 +
    // 10 = 80.
    EXPECT_EQ (task->destination.getY(), 80);
    EXPECT_EQ (f.interval (SxLayoutController::fadeInTimer), 50);
    f.finishAnimations();

    // The fade starts only with this timer, after the moves have ended.
    f.fire (SxLayoutController::fadeInTimer);
    EXPECT_TRUE (f.controller->animator.isAnimating (f.rows[1]));
    EXPECT_EQ (f.interval (SxLayoutController::finishTimer), 50);
    f.finishAnimations();
    EXPECT_EQ (f.rows[1]->getAlpha(), 1.0f);
    EXPECT_EQ (f.rows[1]->getY(), 40);
}

// With both kinds of change queued, the hidden row fades first, the rows then move, and the new
// row fades in last.
TEST (SxLayoutController, HidingAndShowingTogetherWaitForTheFadeOut)
{
    AnimatedFixture f;
    f.rows[2]->setAlpha (0.0f);
    f.controller->queueVisibilityChange (f.rows[0], false);
    f.controller->queueVisibilityChange (f.rows[2], true);
    f.controller->animateRelayout (400, false);
    EXPECT_FALSE (f.rows[0]->isVisible());
    ASSERT_TRUE (f.running (SxLayoutController::placeBeforeFadeInTimer));
    // With nothing to fade out this delay is 1 ms; here it is 350 of the 400 ms, so the move
    // begins late in the fade.
    EXPECT_EQ (f.interval (SxLayoutController::placeBeforeFadeInTimer), 350);
    f.fire (SxLayoutController::placeBeforeFadeInTimer);
    // stepDelay (400) = 400 - 250 = 150.
    EXPECT_EQ (f.interval (SxLayoutController::fadeInTimer), 150);
    // With the first row gone, the second moves to the margin at 10 and the third to 10 + 30 + 10
    // = 50.
    EXPECT_EQ (f.controller->animator.findTaskFor (f.rows[1])->destination.getY(), 10);
    EXPECT_EQ (f.controller->animator.findTaskFor (f.rows[2])->destination.getY(), 50);
}

// At 5 ms no animation and no step timer is started: transparency and positions have their final
// values when the call returns.
TEST (SxLayoutController, AShortAnimationAppliesEveryChangeAtOnce)
{
    AnimatedFixture f;
    f.controller->queueVisibilityChange (f.rows[1], false);
    f.controller->animateRelayout (5, false);
    EXPECT_EQ (f.rows[1]->getAlpha(), 0.0f);
    EXPECT_EQ (f.rows[2]->getY(), 40);
    EXPECT_FALSE (f.controller->animator.hasAnimations());
    for (int id : { 105, 106, 110, 120 })
        EXPECT_FALSE (f.running (id));
}

// A finished fade-out leaves the row invisible and not just transparent. Showing it without
// animation must therefore restore both the visible flag and the alpha, or the row would keep its
// space but stay unseen.
TEST (SxLayoutController, ARowHiddenByAFadeComesBackWhenShownAtOnce)
{
    AnimatedFixture f;
    f.controller->queueVisibilityChange (f.rows[1], false);
    f.controller->animateRelayout (300, false);
    f.fire (SxLayoutController::placeTimer);
    f.finishAnimations();
    f.fire (SxLayoutController::finishTimer);
    ASSERT_FALSE (f.rows[1]->isVisible());

    f.controller->queueVisibilityChange (f.rows[1], true);
    f.controller->animateRelayout (0, false);
    EXPECT_TRUE (f.rows[1]->isVisible());
    EXPECT_EQ (f.rows[1]->getAlpha(), 1.0f);
    EXPECT_EQ (f.rows[2]->getY(), 80);
}

// A row that already is as requested adds nothing to pendingChanges. A request to hide is still
// entered in pendingHidden, because updateContentHeight (true) goes by that list and not by alpha.
TEST (SxLayoutController, AChangeThatChangesNothingIsNotQueued)
{
    AnimatedFixture f;
    f.controller->queueVisibilityChange (f.rows[0], true);
    EXPECT_TRUE (f.controller->pendingChanges.empty());
    f.rows[1]->setAlpha (0.0f);
    f.controller->queueVisibilityChange (f.rows[1], false);
    EXPECT_TRUE (f.controller->pendingChanges.empty());
    EXPECT_EQ (f.controller->pendingHidden.size(), 1u) << "still left out of the content height";
}

//==============================================================================
TEST (SxLayoutComponent, ANewContainerHasAScrollerFillingItAndAFivePixelContent)
{
    // The first argument chooses the width rule and the second whether the page has a vertical
    // scroll bar and can be dragged. The horizontal bar stays off in either case.
    SxLayoutComponent layout (1, 1);
    layout.setSize (256, 300);
    ASSERT_NE (layout.scroller, nullptr);
    EXPECT_EQ (layout.scroller->getBounds(), juce::Rectangle<int> (0, 0, 256, 300));
    EXPECT_EQ (layout.scroller->getName(), "SxLayoutComponentScroller");
    EXPECT_EQ (layout.scroller->getScrollBarThickness(), 10);
    EXPECT_TRUE (layout.scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (layout.scroller->isHorizontalScrollBarShown());
    EXPECT_FALSE (layout.scroller->horizontalDrag);
    EXPECT_TRUE (layout.scroller->dragEnabled);
    EXPECT_EQ (layout.contentComponent->getName(), "SxLayoutComponentScrollerInsideComponent");
    // With no rows the content height is 0, and the fixed extra of 5 is all that remains.
    EXPECT_EQ (layout.contentComponent->getHeight(), 5);
    EXPECT_EQ (layout.layoutController->topMargin, 10);
    EXPECT_EQ (layout.layoutController->gap, 10);
    EXPECT_TRUE (layout.registeredChildren.empty());
}

TEST (SxLayoutComponent, WithoutScrollBarsThePageNeitherShowsNorDragsThem)
{
    SxLayoutComponent layout (1, 0);
    EXPECT_FALSE (layout.scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (layout.scroller->isHorizontalScrollBarShown());
    EXPECT_FALSE (layout.scroller->dragEnabled);
}

struct ContentCase
{
    int fullWidth;
    juce::Rectangle<int> content, controller;
};

// The first flag decides how wide the content is. With 1 both parts take the full 256; with 0 the
// content is 8 narrower, and the controller starts at 5 and is 235 wide.
TEST (SxLayoutComponent, SizesContentAndControllerByTheWidthRule)
{
    // Rows 20 and 30 with gap 5 and margin 3: content height 58, plus 5.
    const ContentCase cases[] = {
        { 1, { 0, 0, 256, 63 }, { 0, 0, 256, 63 } },
        { 0, { 0, 0, 248, 63 }, { 5, 0, 235, 63 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fullWidth);
        SxLayoutComponent layout (c.fullWidth, 0);
        layout.setSize (256, 400);
        layout.createLayout (5, 3);
        auto* a = new CountingControl ("a", 20);
        auto* b = new CountingControl ("b", 30);
        layout.addComponentFullWidth (a, false);
        layout.addComponentFullWidth (b, false);
        // Adding rows does not size the page by itself; this call lays out the rows and then fits
        // the content to them.
        layout.relayoutFromController();
        EXPECT_EQ (layout.contentComponent->getBounds(), c.content);
        EXPECT_EQ (layout.layoutController->getBounds(), c.controller);
        EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 3, c.controller.getWidth(), 20));
        // The margin 3, the first row's 20 and the gap 5.
        EXPECT_EQ (b->getY(), 28);
    }
}

// Refreshing covers the controls registered through the add methods and also those placed directly
// on the page. A control reachable in only one of these ways is refreshed once.
TEST (SxLayoutComponent, RefreshesEveryRegisteredControlInOrderOnce)
{
    SxLayoutComponent layout (1, 0);
    auto* a = new CountingControl ("a");
    auto* b = new CountingControl ("b");
    auto* direct = new CountingControl ("direct");
    // Has no updateFromModel, so the refresh must pass over it although it is registered.
    juce::Label* plain = new juce::Label ("plain");
    layout.addComponentFullWidth (a, false);
    layout.addComponent (b, false);
    layout.addComponent (plain, false);
    layout.addAndMakeVisible (direct); // not through the controller, still refreshed
    layout.relayoutFromController();
    ASSERT_EQ (layout.registeredChildren.size(), 3u);

    layout.updateFromModel();
    EXPECT_EQ (a->refreshes, 1);
    EXPECT_EQ (b->refreshes, 1);
    EXPECT_EQ (direct->refreshes, 1);
}

// Registration keeps one entry per call and does not look for duplicates, so two entries mean two
// refreshes. A single removal takes out both, from the page and from its controller.
TEST (SxLayoutComponent, AControlRegisteredTwiceIsRefreshedTwiceAndRemovedOnce)
{
    SxLayoutComponent layout (1, 0);
    auto* a = new CountingControl ("a");
    layout.addComponent (a, false);
    layout.insertComponentFirst (a, false);
    layout.updateFromModel();
    EXPECT_EQ (a->refreshes, 2);

    layout.removeComponent (a);
    EXPECT_TRUE (layout.registeredChildren.empty());
    EXPECT_TRUE (layout.layoutController->children.isEmpty());
    layout.updateFromModel();
    EXPECT_EQ (a->refreshes, 2);
    // Removal hands the control back, so the page no longer deletes it.
    delete a;
}

// Null is dropped when it is added, so updateFromModel never meets a null entry.
TEST (SxLayoutComponent, ANullControlIsNotRegistered)
{
    SxLayoutComponent layout (1, 0);
    layout.addComponentFullWidth (nullptr, false);
    EXPECT_TRUE (layout.registeredChildren.empty());
    layout.updateFromModel();
}

// createLayout replaces the controller, and the old one takes its rows with it. Pointers to
// earlier rows or to the old controller must not be used afterwards.
TEST (SxLayoutComponent, RebuildingTheLayoutLeavesAnEmptyPage)
{
    SxLayoutComponent layout (1, 0);
    layout.setSize (256, 300);
    juce::Component::SafePointer<juce::Component> a (new CountingControl ("a"));
    layout.addComponentFullWidth ((SxComponent*) a.getComponent(), false);
    layout.relayoutFromController();
    ASSERT_GT (layout.contentComponent->getHeight(), 5);

    layout.createLayout (5, 3);
    EXPECT_EQ (a.getComponent(), nullptr) << "deleted with the old controller";
    EXPECT_TRUE (layout.registeredChildren.empty());
    EXPECT_TRUE (layout.layoutController->children.isEmpty());
    EXPECT_EQ (layout.contentComponent->getHeight(), 5);
    EXPECT_EQ (layout.layoutController->topMargin, 3);
}

// Growing and shrinking are treated differently: the content gets its larger size immediately,
// while a smaller size is reached through an animation that lasts longer than the rows' own.
TEST (SxLayoutComponent, AGrowingPageGrowsAtOnceAndAShrinkingOneEasesOverDurationPlus400)
{
    SxManualClock clock;
    SxLayoutComponent layout (0, 1);
    layout.setSize (256, 400);
    std::vector<CountingControl*> rows;
    for (int i = 0; i < 3; ++i)
    {
        rows.push_back (new CountingControl ("r" + juce::String (i), 40));
        layout.addComponentFullWidth (rows.back(), false);
    }
    layout.relayoutFromController();
    const int full = layout.contentComponent->getHeight();
    ASSERT_EQ (full, 10 + 40 * 3 + 10 * 2 + 5);

    // Shrinking: hide the last row.
    layout.layoutController->queueVisibilityChange (rows[2], false);
    layout.animateLayout (300, false);
    // The hidden last row drops out, but the gap after the row before it stays.
    const int needed = 10 + 40 + 10 + 40 + 10 + 5;
    // The page has its own animator, separate from the one in the controller that moves the rows.
    auto* task = layout.animator.findTaskFor (layout.contentComponent);
    ASSERT_NE (task, nullptr);
    // The 300 ms of the rows plus the fixed 400.
    EXPECT_EQ (task->msTotal, 700);
    EXPECT_EQ (task->easingCurve, backIn);
    EXPECT_EQ (task->destination, juce::Rectangle<int> (0, 0, 248, needed));
    EXPECT_EQ (layout.animator.findTaskFor (layout.layoutController)->destination,
               juce::Rectangle<int> (5, 0, 235, needed));
    EXPECT_EQ (layout.contentComponent->getHeight(), full) << "not yet";
    // Two steps of 350 ms make up the 700 ms, and the second one lands exactly on the target size.
    clock.advance (350);
    layout.animator.timerCallback();
    clock.advance (350);
    layout.animator.timerCallback();
    EXPECT_EQ (layout.contentComponent->getHeight(), needed);
    EXPECT_FALSE (layout.animator.hasAnimations());

    // Growing back: at once.
    layout.layoutController->timerCallback (SxLayoutController::placeTimer);
    // Completes the hiding by hand, so the row is no longer pending when it is queued to be shown
    // again.
    layout.layoutController->timerCallback (SxLayoutController::finishTimer);
    layout.layoutController->queueVisibilityChange (rows[2], true);
    layout.animateLayout (300, false);
    EXPECT_EQ (layout.contentComponent->getHeight(), full);
    EXPECT_FALSE (layout.animator.hasAnimations());
}

// With a duration of 0 even a shrinking page changes size before the call returns.
TEST (SxLayoutComponent, AnAnimationOfZeroResizesAtOnce)
{
    SxLayoutComponent layout (1, 1);
    layout.setSize (256, 400);
    auto* a = new CountingControl ("a", 40);
    auto* b = new CountingControl ("b", 40);
    layout.addComponentFullWidth (a, false);
    layout.addComponentFullWidth (b, false);
    layout.relayoutFromController();
    layout.layoutController->queueVisibilityChange (b, false);
    layout.animateLayout (0, false);
    // The hidden second row is left out, but the gap after the first stays, so the content is 65
    // high.
    EXPECT_EQ (layout.contentComponent->getHeight(), 10 + 40 + 10 + 5);
    EXPECT_FALSE (layout.animator.hasAnimations());
}
