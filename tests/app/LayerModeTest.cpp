// The layer panel through a product that switches layer mode on: rows, selection, adding up to
// the limit, duplicating, deleting, hiding, renaming, sub-layer rows, drag reordering and undo.
#include "app/LayerModeFixtures.h"
#include "app/SaveFixtures.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include <gtest/gtest.h>

using tw::test::LayerModeTestComponent;

namespace
{
// Whether two pictures have the same size and pixels.
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first because getPixelAt gives transparent black outside an image, so a
    // smaller picture could otherwise match a larger one with an empty border.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    // The pixels are read one by one because comparing two juce::Image objects only tells whether
    // they share the same pixel data, and two loads of one picture need not.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A mouse event on the component at a point of its own, pressed at downPos.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<int> pos, juce::Point<int> downPos,
                          juce::ModifierKeys mods = {}, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Both points are in the coordinates of c, and the press and the event carry the same time, so
    // the press has no length. Whether the pointer moved comes only from the dragged flag, which
    // is not worked out from the two points.
    return juce::MouseEvent (source, pos.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos.toFloat(),
                             now, 1, dragged);
}

// A click on a row's strip, outside its name, as the row and then the panel receive it.
void clickRow (LayerModeTestComponent& app, LayerItem& row, juce::ModifierKeys mods = {})
{
    // Press and release share one point and the dragged flag stays false, so the single event
    // serves all three calls as a click without movement.
    const auto e = mouseOn (row, { 20, 30 }, { 20, 30 }, mods);
    app.panel().mouseDown (e);
    // The row hears the release before the panel does, the same order RowDrag::release uses.
    row.mouseUp (e);
    app.panel().mouseUp (e);
}

// Presses a row at a point of the row container, moves the pointer (container coordinates) after
// arming the drag when asked, and releases: the row receives each event in its own coordinates,
// as a real pointer would deliver them while the row follows it.
struct RowDrag
{
    RowDrag (LayerModeTestComponent& appIn, LayerItem& rowIn, juce::Point<int> pressAt)
        : app (appIn)
        , row (rowIn)
        , press (pressAt)
    {
        // The press happens on construction, so declaring a RowDrag already starts the gesture.
        // The members with default initialisers are set before this body runs, so event() can use
        // them here.
        app.panel().mouseDown (event (press));
    }
    juce::MouseEvent event (juce::Point<int> inContainer)
    {
        // The row's position is read afresh for each event, because the row may have moved since
        // the last one. With row A pressed at y 146 while its top is at 126, the press is at 20 in
        // the row. Once the row has followed to 84, a pointer at 104 is again at 20.
        const auto origin = row.getPosition();
        // The press point stays relative to where the row was when pressed. An event back at the
        // press point is reported as not dragged.
        return mouseOn (row, inContainer - origin, press - pressOrigin, {}, inContainer != press);
    }
    // The timer's callback is called directly, so a test arms the drag at a chosen moment instead
    // of waiting for real time to pass. Leaving this call out gives the unarmed gesture.
    void arm() { app.panel().timerCallback (LayerController::armDragTimer); }
    // The pointer travels in 6 px steps, as a real one reports it, and rests once at the end
    // (each step places the row by where the previous one left it).
    void moveTo (juce::Point<int> inContainer)
    {
        while (last != inContainer)
        {
            const auto step = inContainer - last;
            // Each axis is limited on its own and the last step is whatever remains: 42 px take
            // seven steps of 6, and 10 px take a step of 6 and one of 4. Since every step comes
            // closer, the loop ends exactly on the target.
            last += { juce::jlimit (-6, 6, step.x), juce::jlimit (-6, 6, step.y) };
            app.panel().mouseDrag (event (last));
        }
        app.panel().mouseDrag (event (last));
    }
    void release()
    {
        // The release is built at the last point the pointer reached, so it adds no movement of
        // its own.
        const auto e = event (last);
        row.mouseUp (e);
        app.panel().mouseUp (e);
        app.settle();
    }
    LayerModeTestComponent& app;
    LayerItem& row;
    juce::Point<int> press;
    // Members initialise in declaration order, so this line needs row above it, and last needs
    // press above it. The value is kept for the whole gesture, while row.getPosition() changes as
    // the row is dragged.
    juce::Point<int> pressOrigin = row.getPosition();
    juce::Point<int> last = press;
};

struct LayerModeFixture : public ::testing::Test
{
    // The table-driven tests also call this at the start of each case, to get a fresh component
    // and project. Pointers to rows or layers of the case before must not be used after it.
    void SetUp() override
    {
        // Without this line, make_unique would build the new component while app still held the
        // old one, because the assignment destroys the old one last.
        app.reset(); // one main component at a time
        app = std::make_unique<LayerModeTestComponent>();
        app->openPhoto();
        ASSERT_EQ (app->rows().size(), 1u);
    }
    // Four named layers A (bottom) to D (top), D selected, every layer rendered; the undo history
    // holds this state.
    void fourLayers()
    {
        app->rows()[0]->layer->name = "A";
        for (const char* name : { "B", "C", "D" })
        {
            app->addFromMenu (1);
            // An added layer becomes the selected one, so the selected item here is the layer just
            // added, and the next one goes on top of it.
            app->panel().getSelectedItem()->layer->name = name;
        }
        // The names were written straight into the layers, so the rows have to be brought up to
        // date from the model. The undo state is pushed after that, so an undo returns to the
        // named layers.
        app->panel().updateFromModel();
        app->settle();
        app->pushUndoState();
        ASSERT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
        markAllClean();
    }
    void markAllClean()
    {
        // Only the dirty flags are cleared and nothing is rendered, so the flags found set later
        // come from the action under test.
        for (auto* layer : app->layerManager->getLayers())
            layer->setDirty (false);
    }
    juce::StringArray dirtyNames()
    {
        juce::StringArray names;
        const auto layers = app->layerManager->getLayers();
        // The manager's list has one more entry than there are rows (11 layers for 10 rows at the
        // limit). The entry at index 0 has no row and is left out here.
        for (size_t i = 1; i < layers.size(); ++i)
            if (layers[i]->isDirty())
                names.add (layers[i]->getDisplayName());
        return names;
    }
    // The rows' places from the top: each row's y equals the heights (plus 1 px gaps) above it.
    void expectRowsStacked()
    {
        int y = 0;
        // Rows are stored bottom first while y counts from the top, so the loop runs from the last
        // row to the first. Testing i before lowering it keeps the unsigned index from wrapping,
        // and an empty list runs no pass.
        for (size_t i = app->rows().size(); i-- > 0;)
        {
            EXPECT_EQ (app->rows()[i]->getY(), y) << app->rows()[i]->layer->getDisplayName();
            y += app->rows()[i]->getRowHeight() + 1;
        }
    }

    // Declared before app, so the folders exist before the component is built and are released
    // only after it is destroyed.
    tw::test::ScopedUserFolders folders;
    std::unique_ptr<LayerModeTestComponent> app;
};
} // namespace

TEST_F (LayerModeFixture, TheFreshProjectShowsTheLayersPanelWithOneSelectedRow)
{
    auto& panel = app->panel();
    EXPECT_EQ (panel.getComponentID(), "layerContainer");
    EXPECT_EQ (panel.getParentComponent(), app->effectControlPanel);
    auto* row = app->rows()[0];
    EXPECT_EQ (row->getName(), "Layer0");
    // This is the height of a row without sub-layers. With the 1 px gap it gives the 42 px slots
    // that the pointer positions of the drag tests are counted in.
    EXPECT_EQ (row->getHeight(), 41);
    EXPECT_EQ (row->centerItem->nameLabel->getText(), "Soft");
    EXPECT_TRUE (row->layer->isSelected());
    EXPECT_TRUE (row->centerItem->nameLabel->isEditableOnSingleClick());
    EXPECT_TRUE (panel.addLayerButton->isEnabled());
    EXPECT_EQ (panel.addLayerButton->getTooltip(), "Add a layer using one of the included layer styles");
    EXPECT_EQ (panel.addSubLayerButton->getParentComponent(), nullptr); // made, never shown
}

TEST_F (LayerModeFixture, AddingStopsAtTheLimitAndDeletingOneAllowsAnotherAgain)
{
    // The loops below count on this limit: the project starts with one row, and nine additions
    // fill it.
    ASSERT_EQ (app->getMaximumLayerCount(), 10);
    for (int i = 1; i < 10; ++i)
    {
        // The button is checked before each addition, so it must still be enabled with nine rows,
        // when one place is left.
        EXPECT_TRUE (app->panel().addLayerButton->isEnabled()) << i;
        app->addFromMenu (i % 2);
    }
    EXPECT_EQ (app->rows().size(), 10u);
    EXPECT_FALSE (app->panel().addLayerButton->isEnabled());

    // A disabled button does not stop code from calling the handlers, so both ways of adding are
    // called directly. Each has to refuse by itself, without changing the stack or pushing an undo
    // state.
    const int pushes = app->undoPushes;
    app->addFromMenu (0);                                      // the menu entry, reached anyway
    app->panel().controlChanged (app->panel().addLayerButton); // the button's report, reached anyway
    EXPECT_EQ (app->rows().size(), 10u);
    EXPECT_EQ (app->layerManager->getLayers().size(), 11u);
    EXPECT_EQ (app->undoPushes, pushes);

    app->panel().controlChanged (app->panel().removeButton);
    EXPECT_EQ (app->rows().size(), 9u);
    EXPECT_TRUE (app->panel().addLayerButton->isEnabled());
    app->addFromMenu (1);
    EXPECT_EQ (app->rows().size(), 10u);
}

TEST_F (LayerModeFixture, AnAddedLayerGoesAboveTheSelectedOneSelectedAndPushesUndo)
{
    fourLayers();
    clickRow (*app, *app->rowNamed ("B"));
    ASSERT_EQ (app->selectedNames(), juce::StringArray ({ "B" }));
    // The count is taken after the click, so only the addition can account for the one push
    // expected below.
    const int pushes = app->undoPushes;
    app->addFromMenu (1);
    // The new layer goes directly above B at index 2, not on top of the stack. It has no name of
    // its own, so its type name is shown.
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "Hard", "C", "D" }));
    EXPECT_EQ (app->rowNames(), app->stackNames());
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "Hard" }));
    EXPECT_EQ (app->undoPushes, pushes + 1);
    expectRowsStacked();

    app->undo();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
    EXPECT_EQ (app->rowNames(), app->stackNames());
}

TEST_F (LayerModeFixture, DuplicateNamesTheCopyAfterItsLayerAndPutsItDirectlyAbove)
{
    struct Case
    {
        const char* name;
        const char* select;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "named layer", "B", { "A", "B", "B copy", "C", "D" } },
        { "top layer", "D", { "A", "B", "C", "D", "D copy" } },
        { "unnamed layer: type name", "", { "Soft", "Soft copy", "B", "C", "D" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        fourLayers();
        if (juce::String (c.select).isEmpty())
            app->rowNamed ("A")->layer->name = {};
        auto* row = app->rowNamed (juce::String (c.select).isEmpty() ? "Soft" : c.select);
        clickRow (*app, *row);
        // The source is marked clean so that a dirty copy must have been marked by the duplication
        // itself, and cannot have taken the flag over from its source.
        row->layer->setDirty (false);
        const int pushes = app->undoPushes;
        app->panel().duplicateSelectedLayers();
        app->settle();
        EXPECT_EQ (app->stackNames(), c.expected);
        EXPECT_EQ (app->rowNames(), c.expected);
        // The name is kept as a string, so the check after the undo does not depend on this row
        // still existing.
        const auto copyName = row->layer->getDisplayName() + " copy";
        EXPECT_EQ (app->selectedNames(), juce::StringArray ({ copyName }));
        EXPECT_TRUE (app->rowNamed (copyName)->layer->isDirty());
        EXPECT_EQ (app->undoPushes, pushes + 1);
        expectRowsStacked();

        app->undo();
        // Only the count and the missing copy are checked. In the unnamed case the name was
        // cleared after the last undo state was pushed, so the names that come back differ from
        // those just before duplicating.
        EXPECT_EQ (app->stackNames().size(), 4);
        EXPECT_FALSE (app->stackNames().contains (copyName));
    }
}

TEST_F (LayerModeFixture, DuplicatingPinnedLayersOrPastTheLimitAddsNothing)
{
    app->addFromMenu (2); // the pinned look
    clickRow (*app, *app->rowNamed ("Pinned"));
    app->panel().duplicateSelectedLayers();
    EXPECT_EQ (app->rows().size(), 2u);

    for (int i = 0; i < 8; ++i)
        app->addFromMenu (0);
    // The two rows from above and eight more make ten. The last one added is an ordinary layer and
    // is selected, so this time only the limit can refuse the copy.
    ASSERT_EQ (app->rows().size(), 10u);
    app->panel().duplicateSelectedLayers();
    EXPECT_EQ (app->rows().size(), 10u);
}

TEST_F (LayerModeFixture, DeletingMovesTheSelectionToTheRowBelow)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> deleted; // selected and deleted in turn
        juce::StringArray remaining;
        juce::StringArray selectedAfter;
    };
    // Deleting C selects B, the row below it. A has nothing below it, so deleting it selects B,
    // which is then the bottom row.
    const Case cases[] = {
        { "middle row", { "C" }, { "A", "B", "D" }, { "B" } },
        { "bottom row: the new bottom row", { "A" }, { "B", "C", "D" }, { "B" } },
        { "top row", { "D" }, { "A", "B", "C" }, { "C" } },
        { "every row: nothing left", { "D", "C", "B", "A" }, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        fourLayers();
        for (auto* name : c.deleted)
        {
            // Each layer is selected before the remove button's report, because the button acts on
            // the selection and not on a named row.
            clickRow (*app, *app->rowNamed (name));
            app->panel().controlChanged (app->panel().removeButton);
            app->settle();
        }
        EXPECT_EQ (app->stackNames(), c.remaining);
        EXPECT_EQ (app->rowNames(), c.remaining);
        EXPECT_EQ (app->selectedNames(), c.selectedAfter);
        // With no layer left the last report must be null, so this branch has to come before the
        // one that reads a name from the reported layer.
        if (c.selectedAfter.isEmpty())
            EXPECT_EQ (app->reported.back(), nullptr);
        else
            EXPECT_EQ (app->reported.back()->getDisplayName(), c.selectedAfter[0]);
    }
}

TEST_F (LayerModeFixture, DeleteThenUndoBringsTheLayerBackInPlace)
{
    fourLayers();
    clickRow (*app, *app->rowNamed ("B"));
    app->panel().controlChanged (app->panel().removeButton);
    ASSERT_EQ (app->stackNames(), juce::StringArray ({ "A", "C", "D" }));
    app->undo();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
    // Rows and model are compared separately, since an undo that restored only the layers would
    // leave the panel showing the old stack.
    EXPECT_EQ (app->rowNames(), app->stackNames());
}

TEST_F (LayerModeFixture, CtrlClicksBuildASelectionAndTheDelegateHearsTheSingleLayerOrNone)
{
    fourLayers();
    // JUCE's commandModifier is the Ctrl key on Windows and Linux and the Command key on macOS.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    clickRow (*app, *app->rowNamed ("B"));
    ASSERT_EQ (app->reported.back()->getDisplayName(), "B");

    // The position is read before the click, to show that extending the selection does not scroll
    // the list.
    const auto view = app->panel().scroller->getViewPosition();
    clickRow (*app, *app->rowNamed ("C"), ctrl);
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (app->reported.back(), nullptr);
    EXPECT_EQ (app->panel().scroller->getViewPosition(), view);

    // A second modified click takes B out again. One layer is left selected, so the delegate hears
    // that layer instead of null.
    clickRow (*app, *app->rowNamed ("B"), ctrl);
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "C" }));
    EXPECT_EQ (app->reported.back()->getDisplayName(), "C");

    // A plain click on the only selected row changes nothing and tells nobody.
    const auto reports = app->reported.size();
    clickRow (*app, *app->rowNamed ("C"));
    EXPECT_EQ (app->reported.size(), reports);

    // The rows show the selection.
    for (auto* row : app->rows())
        EXPECT_EQ (row->centerItem->nameLabel->isEditableOnSingleClick(), row->layer->isSelected());
}

TEST_F (LayerModeFixture, SeveralSelectedLayersAreDeletedTogether)
{
    fourLayers();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    clickRow (*app, *app->rowNamed ("A"));
    clickRow (*app, *app->rowNamed ("C"), ctrl);
    app->panel().controlChanged (app->panel().removeButton);
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "B", "D" }));
    // The selection goes to D, while deleting C alone selects B. The single undo below brings both
    // layers back, so the deletion is one step in the history.
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "D" }));
    app->undo();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
}

TEST_F (LayerModeFixture, RenamingThroughTheLabelRenamesTheLayerWithoutUndoOrRender)
{
    fourLayers();
    auto* row = app->rowNamed ("B");
    // A click on the name of an unselected row selects it; on the selected row it edits.
    auto* label = row->centerItem->nameLabel;
    const auto e = mouseOn (*label, { 10, 10 }, { 10, 10 });
    // getEventRelativeTo changes the position to centerItem's coordinates but keeps the label as
    // the original component, so the handler can tell that the click began on the name.
    row->centerItem->mouseUp (e.getEventRelativeTo (row->centerItem));
    ASSERT_TRUE (row->layer->isSelected());
    EXPECT_TRUE (label->isEditableOnSingleClick());

    const int pushes = app->undoPushes, renders = app->renderRequests;
    // The synchronous notification runs the label's listeners before setText returns, so the
    // layer's name can be checked on the next line.
    label->setText ("Sky", juce::sendNotificationSync);
    EXPECT_EQ (row->layer->name, "Sky");
    EXPECT_EQ (app->undoPushes, pushes);
    EXPECT_EQ (app->renderRequests, renders);
}

TEST_F (LayerModeFixture, HidingALayerInvalidatesTheLayersAboveRendersAndPushesUndo)
{
    struct Case
    {
        const char* name;
        const char* hidden;
        // These are the layers above the hidden one. The hidden layer is not listed, because
        // hiding it does not make it dirty.
        juce::StringArray dirty;
        bool quiet; // the next render runs without its "Rendering..." display
    };
    const Case cases[] = {
        { "bottom layer", "A", { "B", "C", "D" }, false },
        { "middle layer", "C", { "D" }, false },
        { "top layer: nothing above", "D", {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        fourLayers();
        auto* row = app->rowNamed (c.hidden);
        const int pushes = app->undoPushes, renders = app->renderRequests;
        row->controlChanged (row->visibilityButton);
        EXPECT_FALSE (row->layer->isVisible());
        EXPECT_EQ (dirtyNames(), c.dirty);
        // One render is requested even for the top layer, where nothing became dirty, since the
        // picture still changes. That is the case that sets quietNextRender.
        EXPECT_EQ (app->renderRequests, renders + 1);
        EXPECT_EQ (app->undoPushes, pushes + 1);
        EXPECT_EQ (app->quietNextRender, c.quiet);
        // The flag is cleared by hand so that the quiet request left by hiding does not carry over
        // into the undo.
        app->quietNextRender = false;

        // Undo brings it back, although it was not the selected layer.
        app->undo();
        EXPECT_TRUE (app->rowNamed (c.hidden)->layer->isVisible());
        EXPECT_EQ (app->rowNames(), juce::StringArray ({ "A", "B", "C", "D" }));
    }
}

TEST_F (LayerModeFixture, ShowingAgainSwapsTheVisibilityPictures)
{
    fourLayers();
    auto* row = app->rowNamed ("B");
    // The normal picture shows the present state and the down picture the one a press leads to, so
    // both have to change together on every switch.
    EXPECT_TRUE (samePicture (row->visibilityButton->getNormalImage(), sxUiImage ("layer_show")));
    EXPECT_TRUE (samePicture (row->visibilityButton->getDownImage(), sxUiImage ("layer_hide")));
    row->controlChanged (row->visibilityButton);
    EXPECT_TRUE (samePicture (row->visibilityButton->getNormalImage(), sxUiImage ("layer_hide")));
    EXPECT_TRUE (samePicture (row->visibilityButton->getDownImage(), sxUiImage ("layer_show")));
    row->controlChanged (row->visibilityButton);
    EXPECT_TRUE (row->layer->isVisible());
    EXPECT_TRUE (samePicture (row->visibilityButton->getNormalImage(), sxUiImage ("layer_show")));
}

TEST_F (LayerModeFixture, RowHeightsFollowTheSubLayersAndTheExpandedFlag)
{
    struct Case
    {
        int subLayers;
        bool expanded;
        int rowHeight, containerHeight;
        // Each sub-layer row takes 26 px, so three need 78 and the row grows from 41 to 119. The
        // first sub-layer lies lowest: y is 1 + 26 * (count - 1 - index), which gives 53, 27 and
        // 1. Collapsing shortens only the row, and the container keeps its 78 px.
        std::vector<int> subRowYs; // container y of sub-layer rows, first sub-layer first
    };
    const Case cases[] = {
        { 0, true, 41, 0, {} },
        { 1, true, 67, 26, { 1 } },
        { 3, true, 119, 78, { 53, 27, 1 } },
        { 3, false, 41, 78, { 53, 27, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.subLayers) + (c.expanded ? " expanded" : " collapsed"));
        SetUp();
        fourLayers();
        auto* layer = app->rowNamed ("B")->layer;
        for (int i = 0; i < c.subLayers; ++i)
        {
            auto* sub = new SubLayer();
            sub->name = "fx" + juce::String (i);
            // The sub-layer is put into the model directly, so its link to the parent has to be
            // set here as well as the entry in the parent's list.
            sub->parent = layer;
            layer->subLayers.push_back (sub);
        }
        layer->subLayersExpanded = c.expanded;
        app->panel().updateFromModel();
        app->settle();

        // The row is looked up again because updateFromModel ran in between, and a row pointer
        // from before it is not relied on.
        auto* row = app->rowNamed ("B");
        EXPECT_EQ (row->getRowHeight(), c.rowHeight);
        EXPECT_EQ (row->getHeight(), c.rowHeight);
        EXPECT_EQ (row->subLayerContainer->getY(), 40);
        EXPECT_EQ (row->subLayerContainer->getHeight(), c.containerHeight);
        ASSERT_EQ (row->subLayerItems.size(), (size_t) c.subLayers);
        for (int i = 0; i < c.subLayers; ++i)
        {
            auto* sub = row->subLayerItems[(size_t) i];
            EXPECT_EQ (sub->getY(), c.subRowYs[(size_t) i]) << i;
            EXPECT_EQ (sub->getHeight(), 26);
            EXPECT_EQ (sub->centerItem->nameLabel->getText(), "fx" + juce::String (i));
            EXPECT_EQ (sub->getName(), "SubLayer" + juce::String (i));
        }
        // A taller row pushes down those below it: with three expanded sub-layers B stays at 84
        // and A moves from 126 to 84 + 119 + 1 = 204.
        expectRowsStacked();
    }
}

TEST_F (LayerModeFixture, ASubLayerRowUnderAHiddenLayerShowsTheDimPicture)
{
    fourLayers();
    auto* layer = app->rowNamed ("B")->layer;
    auto* sub = new SubLayer();
    sub->parent = layer;
    layer->subLayers.push_back (sub);
    app->panel().updateFromModel();
    auto* row = app->rowNamed ("B");
    auto* subRow = row->subLayerItems[0];
    EXPECT_TRUE (samePicture (subRow->visibilityButton->getNormalImage(), sxUiImage ("layer_show")));
    row->controlChanged (row->visibilityButton); // the parent layer hidden
    EXPECT_TRUE (samePicture (subRow->visibilityButton->getNormalImage(), sxUiImage ("layer_dim")));
    // The down picture is still the hiding one, because the sub-layer's own flag is unchanged and
    // a press would hide the sub-layer itself.
    EXPECT_TRUE (samePicture (subRow->visibilityButton->getDownImage(), sxUiImage ("layer_hide")));

    // Hiding the sub-layer itself re-renders from its parent layer and pushes no undo state.
    markAllClean();
    const int pushes = app->undoPushes;
    subRow->controlChanged (subRow->visibilityButton);
    EXPECT_FALSE (sub->isVisible());
    // Hiding a whole layer leaves that layer clean, but hiding a sub-layer makes its parent dirty.
    // A lies below the parent and keeps its result.
    EXPECT_TRUE (layer->isDirty());
    EXPECT_FALSE (app->rowNamed ("A")->layer->isDirty());
    EXPECT_EQ (app->undoPushes, pushes);
}

//==============================================================================
// Drag reordering. Rows are 41 px high with 1 px gaps: from the top D at 0, C at 42, B at 84 and
// A at 126.

TEST_F (LayerModeFixture, DraggingTheBottomRowUpOneSlotReordersAndRerendersEverything)
{
    fourLayers();
    auto* row = app->rowNamed ("A");
    ASSERT_EQ (row->getY(), 126);
    const int renders = app->renderRequests, pushes = app->undoPushes;
    // The press is 20 px below A's top edge at 126. Moving to 104 puts that edge at 84, which is
    // B's slot, so the two change places.
    RowDrag drag (*app, *row, { 50, 146 });
    drag.arm();
    drag.moveTo ({ 50, 104 });
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "B", "A", "C", "D" })); // follows while moving
    // Index 0 is the bottom row. A went from 0 to 1 and B from 1 to 0, so the lowest place that
    // changed is 0.
    EXPECT_EQ (app->panel().lowestChangedIndex, 0);
    drag.release();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "B", "A", "C", "D" }));
    EXPECT_EQ (app->rowNames(), app->stackNames());
    expectRowsStacked();
    // Releasing only starts the timer. The render request comes from the timer's callback, which
    // is called by hand below.
    EXPECT_EQ (app->renderRequests, renders);
    EXPECT_TRUE (app->panel().isTimerRunning (LayerController::renderAfterDragTimer));
    EXPECT_EQ (app->panel().getTimerInterval (LayerController::renderAfterDragTimer), 160);

    app->panel().timerCallback (LayerController::renderAfterDragTimer);
    EXPECT_EQ (dirtyNames(), juce::StringArray ({ "B", "A", "C", "D" }));
    EXPECT_EQ (app->renderRequests, renders + 1);
    EXPECT_EQ (app->undoPushes, pushes + 1);
    // The row did not get selected by its release.
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "D" }));

    app->undo();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
    EXPECT_EQ (app->rowNames(), app->stackNames());
}

TEST_F (LayerModeFixture, DraggingTheTopRowDownRerendersFromTheLowestChangedRow)
{
    fourLayers();
    auto* row = app->rowNamed ("D");
    RowDrag drag (*app, *row, { 50, 20 });
    drag.arm();
    drag.moveTo ({ 50, 62 });  // over C
    drag.moveTo ({ 50, 104 }); // over B
    drag.release();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "D", "B", "C" }));
    // D went from index 3 to 1, and B and C each moved up one. A kept index 0, so it stays clean
    // and rendering starts at D.
    EXPECT_EQ (app->panel().lowestChangedIndex, 1);
    app->panel().timerCallback (LayerController::renderAfterDragTimer);
    EXPECT_EQ (dirtyNames(), juce::StringArray ({ "D", "B", "C" }));
}

TEST_F (LayerModeFixture, ADragThatReachesNoOtherSlotChangesNothingAndPushesNothing)
{
    fourLayers();
    auto* row = app->rowNamed ("B");
    RowDrag drag (*app, *row, { 50, 104 });
    drag.arm();
    // The 10 px are well short of the 42 px slot, so B is put back at 84 on release and no render
    // or undo state follows.
    drag.moveTo ({ 50, 114 });
    const int pushes = app->undoPushes;
    drag.release();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
    EXPECT_EQ (app->panel().lowestChangedIndex, LayerController::noChange);
    EXPECT_FALSE (app->panel().isTimerRunning (LayerController::renderAfterDragTimer));
    EXPECT_EQ (app->undoPushes, pushes);
    expectRowsStacked();
}

TEST_F (LayerModeFixture, AQuickMoveBeforeArmingScrollsAndDoesNotSelect)
{
    fourLayers();
    auto* row = app->rowNamed ("B");
    RowDrag drag (*app, *row, { 50, 104 });
    drag.moveTo ({ 50, 80 }); // more than 8 px, not armed
    // The row counts as dragged although the panel's reordering never started, and the release
    // must then not be taken for a click that selects B.
    EXPECT_TRUE (row->dragging);
    EXPECT_FALSE (app->panel().dragRunning);
    drag.release();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "D" }));
}

TEST_F (LayerModeFixture, ThePinnedLayerCannotBeDraggedAndReturnsAboveThePhoto)
{
    // Stack: Pinned (bottom), B, C, D.
    fourLayers();
    clickRow (*app, *app->rowNamed ("A"));
    app->panel().controlChanged (app->panel().removeButton);
    clickRow (*app, *app->rowNamed ("B"));
    app->addFromMenu (2);
    app->panel().updateFromModel();
    app->settle();
    // The pinned layer went above B; a drag lets go of it there, and it goes back down.
    ASSERT_EQ (app->stackNames(), juce::StringArray ({ "B", "Pinned", "C", "D" }));
    markAllClean();

    // A press on the pinned row starts nothing.
    auto* pinned = app->rowNamed ("Pinned");
    RowDrag still (*app, *pinned, { 50, pinned->getY() + 20 });
    // The press is refused at once, so the release that follows has no row to act on and cannot
    // reorder anything.
    EXPECT_EQ (app->panel().pressedRow, nullptr);
    still.release();

    auto* row = app->rowNamed ("D");
    RowDrag drag (*app, *row, { 50, 20 });
    drag.arm();
    drag.moveTo ({ 50, 62 });
    drag.release();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "Pinned", "B", "D", "C" }));
    EXPECT_EQ (app->rowNames(), app->stackNames());
    // D and C change places, and Pinned goes from index 1 to 0 while B takes index 1. Pinned's own
    // move is not counted, so the lowest change is 1 and Pinned stays clean.
    EXPECT_EQ (app->panel().lowestChangedIndex, 1);
    app->panel().timerCallback (LayerController::renderAfterDragTimer);
    EXPECT_EQ (dirtyNames(), juce::StringArray ({ "B", "D", "C" }));
}

TEST_F (LayerModeFixture, DraggingOneOfTwoSelectedRowsMovesBothAsABlock)
{
    fourLayers();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    clickRow (*app, *app->rowNamed ("A"));
    clickRow (*app, *app->rowNamed ("B"), ctrl);
    ASSERT_EQ (app->selectedNames(), juce::StringArray ({ "A", "B" }));

    auto* row = app->rowNamed ("B");
    markAllClean();
    RowDrag drag (*app, *row, { 50, 104 });
    drag.arm();
    drag.moveTo ({ 50, 62 });
    // The block keeps its inner order: A and B go from indices 0 and 1 to 2 and 3, while C and D
    // drop to 0 and 1.
    drag.moveTo ({ 50, 20 }); // B to the top slot, A glued below it
    drag.release();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "C", "D", "A", "B" }));
    EXPECT_EQ (app->rowNames(), app->stackNames());
    EXPECT_EQ (app->selectedNames(), juce::StringArray ({ "A", "B" }));
    expectRowsStacked();

    // C moved from the third place to the bottom: everything re-renders.
    ASSERT_TRUE (app->panel().isTimerRunning (LayerController::renderAfterDragTimer));
    EXPECT_EQ (app->panel().lowestChangedIndex, 0);
    app->panel().timerCallback (LayerController::renderAfterDragTimer);
    EXPECT_EQ (dirtyNames(), juce::StringArray ({ "C", "D", "A", "B" }));
    app->undo();
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "A", "B", "C", "D" }));
}

TEST_F (LayerModeFixture, DraggingAnUnselectedRowMovesOnlyThatRow)
{
    fourLayers();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    clickRow (*app, *app->rowNamed ("C"), ctrl); // C and D selected
    auto* row = app->rowNamed ("A");
    RowDrag drag (*app, *row, { 50, 146 });
    drag.arm();
    drag.moveTo ({ 50, 104 });
    drag.release();
    // C and D are selected but stay where they are relative to each other. Pressing a row outside
    // the selection drags that row alone.
    EXPECT_EQ (app->stackNames(), juce::StringArray ({ "B", "A", "C", "D" }));
}

// "Select All" in layer mode selects every layer, whatever the tool, and every row shows it.
TEST_F (LayerModeFixture, SelectAllSelectsEveryLayer)
{
    fourLayers();
    clickRow (*app, *app->rowNamed ("B"));
    ASSERT_EQ (app->selectedNames(), juce::StringArray ({ "B" }));
    app->selectAll();
    auto selected = app->selectedNames();
    // The names are sorted because only the set of selected layers matters here, not the order in
    // which they are reported.
    selected.sort (false);
    EXPECT_EQ (selected, juce::StringArray ({ "A", "B", "C", "D" }));
    for (auto* row : app->rows())
        EXPECT_TRUE (row->layer->isSelected()) << row->layer->getDisplayName();
}
