/*
 * Checks the undo history at two levels. The first tests drive a bare SxUndo with numbered
 * snapshots, so the value that comes back from an undo or redo tells which push it came from, and
 * they read its indices directly. The fixture tests go through a whole app component: an edit sets
 * an amount and then pushes a snapshot, and undo or redo must bring back the amount, the current
 * effect and the unsaved state. The order matters there, because a snapshot records what is set
 * before the push.
 */
#include "app/SxUndo.h"
#include "app/SaveFixtures.h"
#include <gtest/gtest.h>

namespace
{
SxPropertySet step (int n)
{
    SxPropertySet s;
    s.setInt ("n", n);
    return s;
}
// The "n" of a snapshot, or -1 for an empty one.
int valueOf (const SxPropertySet& s)
{
    // The fallback -2 keeps a filled snapshot without "n" apart from an empty one (-1) and from
    // pushed numbers, which start at 0.
    return const_cast<SxPropertySet&> (s).getAllProperties().size() == 0 ? -1 : s.getIntValue ("n", -2);
}
} // namespace

TEST (SxUndo, IndicesFollowTheFiveDeepHistory)
{
    struct Case
    {
        const char* name;
        std::vector<char> ops; // 'p' push (next number), 'u' undo, 'r' redo
        int current, top;
        std::vector<int> results; // value returned by each undo / redo, in order
    };
    // With six pushes, 0 is dropped and slots 0 to 4 hold 1 to 5, so undo gives 4, 3, 2, 1 and
    // then nothing. In the last case the early undo moves the index from -1 to 0, so the push
    // lands at 1 above an empty slot 0.
    const Case cases[] = {
        { "fresh", {}, -1, -1, {} },
        { "undo before any push stays at 0", { 'u' }, 0, -1, { -1 } },
        { "one push: nothing to undo", { 'p', 'u' }, 0, 0, { -1 } },
        { "k pushes reach index 0", { 'p', 'p', 'p', 'u', 'u', 'u' }, 0, 2, { 1, 0, -1 } },
        { "six pushes drop the oldest",
          { 'p', 'p', 'p', 'p', 'p', 'p', 'u', 'u', 'u', 'u', 'u' },
          0,
          4,
          { 4, 3, 2, 1, -1 } },
        { "redo returns to the newer", { 'p', 'p', 'u', 'r', 'r' }, 1, 1, { 0, 1, -1 } },
        { "push after undo cuts redo", { 'p', 'p', 'p', 'u', 'u', 'p', 'r' }, 1, 1, { 1, 0, -1 } },
        { "undo before push, then push at 1", { 'u', 'p', 'u', 'u' }, 0, 1, { -1, -1, -1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxUndo undo;
        int next = 0;
        std::vector<int> results;
        for (char op : c.ops)
        {
            if (op == 'p')
                undo.push (step (next++));
            else
                results.push_back (valueOf (op == 'u' ? undo.stepBack() : undo.stepForward()));
        }
        EXPECT_EQ (undo.currentIndex, c.current);
        EXPECT_EQ (undo.topIndex, c.top);
        EXPECT_EQ (results, c.results);
        // The slots exist from the start, even with no push; topIndex tells how far they are
        // filled.
        EXPECT_EQ (undo.snapshots.size(), 5u);
    }
}

TEST (SxUndo, ResetEmptiesEverySnapshot)
{
    SxUndo undo;
    // Seven pushes overrun the five slots, so each one holds data before the reset.
    for (int i = 0; i < 7; ++i)
        undo.push (step (i));
    undo.reset();
    EXPECT_EQ (undo.currentIndex, -1);
    EXPECT_EQ (undo.topIndex, -1);
    for (const auto& s : undo.snapshots)
        EXPECT_EQ (valueOf (s), -1);
    EXPECT_EQ (valueOf (undo.stepBack()), -1);
}

//==============================================================================
struct UndoFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<tw::test::SaveTestComponent>();
        app->openPhoto (30, 20);
        // The tests read app->worn directly, so it must be the layer that change() edits; a
        // failure here skips the test body.
        ASSERT_EQ (app->layerManager->getFirstEffectLayer(), &app->worn);
    }
    // One edit as a control makes it: change, then a snapshot.
    void change (float value)
    {
        current()->amount = value;
        app->pushUndoState();
    }
    tw::test::TintLook* current()
    {
        return dynamic_cast<tw::test::TintLook*> (app->layerManager->getFirstEffectLayer());
    }

    // Declared before app, so it is set up first and outlives the component.
    tw::test::ScopedUserFolders folders;
    std::unique_ptr<tw::test::SaveTestComponent> app;
};

TEST_F (UndoFixture, UndoAfterFreshProjectDoesNothingThenOneChangeComesAndGoes)
{
    const float start = app->worn.amount;
    app->undoLastChange();
    EXPECT_FLOAT_EQ (app->worn.amount, start);
    change (0.9f);
    // Getting back to the start value needs a snapshot of the opened state beneath the first
    // change.
    app->undoLastChange();
    EXPECT_FLOAT_EQ (app->worn.amount, start);
    app->redoLastChange();
    EXPECT_FLOAT_EQ (app->worn.amount, 0.9f);
}

TEST_F (UndoFixture, SixChangesKeepFourStepsBack)
{
    for (int i = 1; i <= 6; ++i)
        change ((float) i / 10.0f);
    // Five snapshots remain, 0.2 to 0.6, so four undos reach 0.2 and a fifth has nowhere to go.
    for (int i = 0; i < 4; ++i)
        app->undoLastChange();
    EXPECT_FLOAT_EQ (app->worn.amount, 0.2f);
    app->undoLastChange();
    EXPECT_FLOAT_EQ (app->worn.amount, 0.2f);
}

TEST_F (UndoFixture, ChangeAfterTwoUndosLeavesNothingToRedo)
{
    change (0.1f);
    change (0.2f);
    change (0.3f);
    app->undoLastChange();
    app->undoLastChange();
    change (0.7f);
    app->redoLastChange();
    EXPECT_FLOAT_EQ (app->worn.amount, 0.7f);
}

TEST_F (UndoFixture, SnapshotBringsBackItsEffect)
{
    change (0.25f); // taken while "Worn" is current
    app->selectEffect (1, false);
    ASSERT_EQ (current(), &app->pop);
    app->pop.amount = 0.6f;
    app->pushUndoState();
    // One undo crosses both the new amount and the switch of effect, so selecting adds no snapshot
    // of its own.
    app->undoLastChange();
    EXPECT_EQ (current(), &app->worn);
    EXPECT_FLOAT_EQ (app->worn.amount, 0.25f);
    app->redoLastChange();
    EXPECT_EQ (current(), &app->pop);
    EXPECT_FLOAT_EQ (app->pop.amount, 0.6f);
}

TEST_F (UndoFixture, SnapshotsCountEditsAndTheFreshFlagFollowsTheKeptState)
{
    auto* props = app->getUserSettings();
    props->removeValue ("freshProjectUndoCount");
    app->markDocumentKept();
    // The default is the opposite of the expected value, here and below, so a missing key fails
    // the check.
    EXPECT_TRUE (props->getBoolValue ("freshProject", false));
    change (0.1f);
    EXPECT_EQ (props->getIntValue ("freshProjectUndoCount"), 1);
    EXPECT_FALSE (props->getBoolValue ("freshProject", true)) << "the first change after a keep counts";
    change (0.2f);
    EXPECT_EQ (props->getIntValue ("freshProjectUndoCount"), 2);
    EXPECT_TRUE (app->hasUnsavedChanges());
    // Undone back to the kept state: nothing to save; redone: changed again.
    app->undoLastChange();
    app->undoLastChange();
    EXPECT_FALSE (app->hasUnsavedChanges());
    EXPECT_TRUE (props->getBoolValue ("freshProject", false));
    app->redoLastChange();
    EXPECT_TRUE (app->hasUnsavedChanges());
    // A count reset by some path changes nothing about it.
    props->removeValue ("freshProjectUndoCount");
    EXPECT_TRUE (app->hasUnsavedChanges());
}
