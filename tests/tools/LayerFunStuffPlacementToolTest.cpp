#include "PlacementToolFixtures.h"
#include "support/ItemLayerStage.h"
#include "tools/placement/SxLayerFunStuffPlacementTool.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using tw::test::ItemLayerStage;

namespace
{
// An item that records the editor calls instead of opening anything.
class EditorCountingItem : public SxFunItem
{
public:
    std::unique_ptr<SxFunItem> newInstance() const override { return std::make_unique<EditorCountingItem>(); }
    void showEditor() override { ++editorsShown; }
    void showEditorCallOut() override { ++callOutsShown; }

    int editorsShown = 0;
    int callOutsShown = 0;
};

const juce::ModifierKeys ctrlKeys (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shiftKeys (juce::ModifierKeys::shiftModifier);

// Three item layers, one item each, at zoom 1 with no pan (view = image pixels):
//   A (80, 80) 80 x 60 alone at the top left;
//   B (200, 150) 100 x 80 and C (240, 180) 100 x 80 overlapping around (220, 165), C on top.
struct LayerToolTest : testing::Test
{
    LayerToolTest()
    {
        stage.setZoomAndPan (1.0f, 0.0f, 0.0f);
        a = &addItem (0, { 80.0f, 80.0f }, { 80.0f, 60.0f });
        b = &addItem (1, { 200.0f, 150.0f }, { 100.0f, 80.0f });
        c = &addItem (2, { 240.0f, 180.0f }, { 100.0f, 80.0f });
        stage.startUndoHistory();
        stage.tool->timerDriver = &timers;
        stage.activate (stage.tool.get());
        stage.link.selectLayer (nullptr, false);
    }

    EditorCountingItem& addItem (int layer, SxPoint centre, SxPoint size)
    {
        auto item = std::make_unique<EditorCountingItem>();
        item->centre = centre;
        item->size = size;
        return static_cast<EditorCountingItem&> (stage.itemLayer (layer).add (std::move (item)));
    }

    // Indices (0, 1, 2) of the selected item layers, bottom first.
    std::vector<int> selected()
    {
        std::vector<int> result;
        const auto layers = stage.selectedLayers();
        for (int i = 0; i < 3; ++i)
            if (std::find (layers.begin(), layers.end(), &stage.itemLayer (i)) != layers.end())
                result.push_back (i);
        return result;
    }

    void click (float x, float y, juce::ModifierKeys mods = {})
    {
        tw::test::ToolPointer p;
        p.modifiers = mods;
        stage.click ({ x, y }, p);
    }

    void dragFromTo (std::vector<juce::Point<float>> path, juce::ModifierKeys mods = {})
    {
        tw::test::ToolPointer p;
        p.modifiers = mods;
        stage.stroke (path, p);
    }

    ItemLayerStage stage;
    SteppedPlacementTimers timers;
    EditorCountingItem* a = nullptr;
    EditorCountingItem* b = nullptr;
    EditorCountingItem* c = nullptr;
};

bool samePlacement (const SxPlacement& x, const SxPlacement& y)
{
    return x.centre.x == y.centre.x && x.centre.y == y.centre.y && x.size.x == y.size.x && x.size.y == y.size.y &&
           x.orientation == y.orientation;
}
} // namespace

TEST_F (LayerToolTest, ClickSelectsTheLayerOfTheTopmostUnlockedVisibleItem)
{
    struct Case
    {
        const char* what;
        bool lockTop, hideTop;
        int expected;
    } cases[] = {
        { "the top item wins", false, false, 2 },
        { "a locked top item lets the one below be picked", true, false, 1 },
        { "a hidden layer's item is passed over", false, true, 1 },
    };
    for (const auto& k : cases)
    {
        c->isCurrentlyLocked = k.lockTop;
        stage.itemLayer (2).setVisible (! k.hideTop);
        stage.link.selectLayer (nullptr, false);
        click (220.0f, 165.0f);
        EXPECT_EQ (selected(), std::vector<int> { k.expected }) << k.what;
    }
}

TEST_F (LayerToolTest, CtrlClickTogglesAndAClickOnNothingClears)
{
    click (80.0f, 80.0f);
    click (180.0f, 130.0f, ctrlKeys);
    EXPECT_EQ (selected(), (std::vector<int> { 0, 1 }));
    click (180.0f, 130.0f, ctrlKeys);
    EXPECT_EQ (selected(), (std::vector<int> { 0 }));
    click (380.0f, 30.0f);
    EXPECT_TRUE (selected().empty());
}

TEST_F (LayerToolTest, MarqueeReplacesTheSelectionOrAddsToItWithCtrl)
{
    struct Case
    {
        juce::ModifierKeys mods;
        std::vector<int> expected;
    } cases[] = { { {}, { 1 } }, { ctrlKeys, { 0, 1 } } };
    for (const auto& k : cases)
    {
        click (80.0f, 80.0f);
        ASSERT_EQ (selected(), std::vector<int> { 0 });
        // From empty space across B's top only.
        dragFromTo ({ { 140.0f, 100.0f }, { 180.0f, 115.0f }, { 210.0f, 130.0f } }, k.mods);
        EXPECT_EQ (selected(), k.expected);
    }
}

TEST_F (LayerToolTest, ShiftMoveRunsFreeUnderTenPixelsThenLocksToTheLargerAxis)
{
    click (200.0f, 130.0f);
    ASSERT_EQ (selected(), std::vector<int> { 1 });
    tw::test::ToolPointer p;
    p.modifiers = shiftKeys;
    stage.press ({ 200.0f, 130.0f }, p);
    stage.drag ({ 206.0f, 137.0f }, p);
    EXPECT_FLOAT_EQ (b->centre.x, 206.0f);
    EXPECT_FLOAT_EQ (b->centre.y, 157.0f);
    stage.drag ({ 215.0f, 134.0f }, p);
    EXPECT_FLOAT_EQ (b->centre.x, 215.0f);
    EXPECT_FLOAT_EQ (b->centre.y, 150.0f);
    stage.drag ({ 220.0f, 180.0f }, p);
    EXPECT_FLOAT_EQ (b->centre.x, 220.0f);
    EXPECT_FLOAT_EQ (b->centre.y, 150.0f);
    stage.release ({ 220.0f, 180.0f }, p);
}

TEST_F (LayerToolTest, GroupCornerDragScalesAndTurnsMembersAboutTheFrameCentre)
{
    click (80.0f, 80.0f);
    click (180.0f, 130.0f, ctrlKeys);
    const auto& frame = stage.tool->selectionFrame;
    const SxPoint centre = frame.centre;
    const SxPoint corner3 = frame.getHandlePoint (3);
    const float distanceA = pointDistance (a->centre, centre), distanceB = pointDistance (b->centre, centre);
    const SxPoint sizeA = a->size;
    // Out along the diagonal to twice the distance from the centre: no turn, scale 2.
    const SxPoint far (centre.x + 2.0f * (corner3.x - centre.x), centre.y + 2.0f * (corner3.y - centre.y));
    dragFromTo (
        { { corner3.x, corner3.y }, { (corner3.x + far.x) / 2.0f, (corner3.y + far.y) / 2.0f }, { far.x, far.y } });
    // Pointer events land on whole pixels, so the factor is near 2 rather than exactly 2; what
    // matters is that sizes and distances from the centre share it.
    const float k = a->size.x / sizeA.x;
    EXPECT_NEAR (k, 2.0f, 0.03f);
    EXPECT_NEAR (frame.centre.x, centre.x, 1e-3);
    EXPECT_NEAR (frame.centre.y, centre.y, 1e-3);
    EXPECT_NEAR (a->size.y, k * sizeA.y, 0.01f);
    EXPECT_NEAR (pointDistance (a->centre, centre), k * distanceA, 0.05f);
    EXPECT_NEAR (pointDistance (b->centre, centre), k * distanceB, 0.05f);
    EXPECT_NEAR (a->orientation, 0.0, 0.01);

    // A quarter turn of the pointer about the centre turns every member with the frame.
    const SxPoint corner = frame.getHandlePoint (3);
    const SxPoint turned (centre.x - (corner.y - centre.y), centre.y + (corner.x - centre.x));
    const SxPoint aBefore = a->centre;
    dragFromTo ({ { corner.x, corner.y }, { turned.x, turned.y } });
    EXPECT_NEAR (std::abs (b->orientation - a->orientation), 0.0, 1e-5);
    EXPECT_GT (std::abs (a->orientation), 1.0);
    EXPECT_NEAR (pointDistance (a->centre, centre), pointDistance (aBefore, centre), 0.1f);
}

TEST_F (LayerToolTest, EdgesResizeOnlyFreeFormItems)
{
    for (bool freeForm : { true, false })
    {
        b->isFreeFormAspect = freeForm;
        b->centre = SxPoint (200.0f, 150.0f);
        b->size = SxPoint (100.0f, 80.0f);
        b->updateCorners();
        click (200.0f, 130.0f);
        // The right edge's middle, dragged 30 pixels further right.
        dragFromTo ({ { 250.0f, 150.0f }, { 265.0f, 150.0f }, { 280.0f, 150.0f } });
        if (freeForm)
            EXPECT_NEAR (b->size.x, 130.0f, 0.5f);
        else
            EXPECT_FLOAT_EQ (b->size.x, 100.0f);
        EXPECT_FLOAT_EQ (b->size.y, 80.0f);
    }
}

TEST_F (LayerToolTest, CloseRemovesTheSelectedItemsLayer)
{
    click (80.0f, 80.0f);
    const auto before = stage.stack.getLayers().size();
    // A's close button sits on the middle of its top edge.
    click (80.0f, 50.0f);
    const auto layers = stage.stack.getLayers();
    EXPECT_EQ (layers.size(), before - 1);
    EXPECT_EQ (std::count (layers.begin(), layers.end(), &stage.itemLayer (0)), 0);
    EXPECT_TRUE (stage.tool->getAllItems().size() == 2u);
}

TEST_F (LayerToolTest, DeleteRemovesEverySelectedLayerAsThePanelsRemoveButtonDoes)
{
    click (80.0f, 80.0f);
    click (180.0f, 130.0f, ctrlKeys);
    Layer* kept = &stage.itemLayer (2);
    // Not handled, so that the application's own Delete handling still runs.
    EXPECT_FALSE (stage.key (juce::KeyPress (juce::KeyPress::deleteKey)));
    const auto layers = stage.stack.getLayers();
    ASSERT_EQ (layers.size(), 2u);
    EXPECT_EQ (layers[1], kept);
    EXPECT_EQ (stage.tool->getAllItems(), std::vector<SxFunItem*> { c });
}

TEST_F (LayerToolTest, ArrowBurstIsOneUndoStepReportingEachItemOnceFinal)
{
    click (80.0f, 80.0f);
    click (180.0f, 130.0f, ctrlKeys);
    const SxPoint startA = a->centre, startB = b->centre;
    const int pushes = stage.undoPushes;
    // Right held for 25 repeats (20 steps of 1, then 5 of 5), let go, and after a pause under a
    // second tapped twice more: the count starts again at each release, so the taps are single steps.
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE (stage.key (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (stage.keyState (false));
    for (int i = 0; i < 2; ++i)
    {
        timers.advance (900);
        stage.key (juce::KeyPress (juce::KeyPress::rightKey));
        stage.keyState (false);
    }
    timers.advance (900);
    EXPECT_FLOAT_EQ (a->centre.x, startA.x + 47.0f);
    EXPECT_FLOAT_EQ (b->centre.x, startB.x + 47.0f);
    EXPECT_TRUE (stage.itemLayer (0).changes.empty());
    EXPECT_EQ (stage.undoPushes, pushes);

    timers.advance (200);
    for (int layer : { 0, 1 })
    {
        const auto& changes = stage.itemLayer (layer).changes;
        ASSERT_EQ (changes.size(), 1u) << layer;
        EXPECT_TRUE (changes.front().final);
        EXPECT_FLOAT_EQ (changes.front().before.centre.x, (layer == 0 ? startA : startB).x);
    }
    EXPECT_EQ (stage.undoPushes, pushes + 1);
}

TEST_F (LayerToolTest, ClickOnAnUnmovedSelectedItemOpensItsEditor)
{
    click (200.0f, 130.0f);
    EXPECT_EQ (b->editorsShown, 0); // the first click only selects
    click (200.0f, 130.0f);
    EXPECT_EQ (b->editorsShown, 1);
    dragFromTo ({ { 200.0f, 130.0f }, { 203.0f, 130.0f }, { 206.0f, 130.0f } });
    EXPECT_EQ (b->editorsShown, 1);
    EXPECT_TRUE (stage.itemLayer (1).changes.back().final);
}

TEST_F (LayerToolTest, UndoAndRedoRestoreTheExactPlacementsAfterADragAndABurst)
{
    const SxPlacement a0 = *a, b0 = *b;
    click (200.0f, 130.0f);
    dragFromTo ({ { 200.0f, 130.0f }, { 213.3f, 121.7f }, { 227.1f, 117.9f } });
    click (80.0f, 80.0f);
    for (int i = 0; i < 3; ++i)
    {
        stage.key (juce::KeyPress (juce::KeyPress::downKey));
        stage.keyState (false);
    }
    timers.advance (1100);
    const SxPlacement a2 = *a, b2 = *b;
    ASSERT_FALSE (samePlacement (a0, a2));
    ASSERT_FALSE (samePlacement (b0, b2));

    EXPECT_TRUE (stage.undo());
    EXPECT_TRUE (samePlacement (*a, a0));
    EXPECT_TRUE (samePlacement (*b, b2));
    EXPECT_TRUE (stage.undo());
    EXPECT_TRUE (samePlacement (*b, b0));
    EXPECT_TRUE (stage.redo());
    EXPECT_TRUE (stage.redo());
    EXPECT_TRUE (samePlacement (*a, a2));
    EXPECT_TRUE (samePlacement (*b, b2));
}

TEST_F (LayerToolTest, WithoutALayerPanelTheToolFindsNothing)
{
    stage.tool->setLayers (&stage.stack, nullptr);
    EXPECT_TRUE (stage.tool->getAllItems().empty());
    click (80.0f, 80.0f);
    EXPECT_EQ (stage.tool->mode, SxPlacementTool::modeIdle);
    EXPECT_TRUE (selected().empty());
}

TEST_F (LayerToolTest, OverlayShowsButtonsForOneItemAndFaintFramesInAGroupFrameForThree)
{
    // Above the middle of B's top edge, inside where its close button is drawn; on that edge; on
    // the corner of the frame around all three.
    const auto paintOverlay = [this]
    {
        juce::Image overlay (juce::Image::ARGB, 400, 300, true);
        juce::Graphics g (overlay);
        stage.tool->paintOverlay (g, FloatBox (0.0f, 0.0f, 399.0f, 299.0f));
        return overlay;
    };
    click (200.0f, 130.0f);
    const auto single = paintOverlay();
    EXPECT_GT (single.getPixelAt (200, 104).getAlpha(), 128) << "B's close button";

    click (80.0f, 80.0f, ctrlKeys);
    click (280.0f, 210.0f, ctrlKeys);
    ASSERT_EQ (selected(), (std::vector<int> { 0, 1, 2 }));
    const auto group = paintOverlay();
    EXPECT_EQ (group.getPixelAt (200, 104).getAlpha(), 0) << "no buttons on a group";
    const int edgeAlpha = group.getPixelAt (200, 110).getAlpha();
    EXPECT_GT (edgeAlpha, 0) << "B's faint frame";
    EXPECT_LT (edgeAlpha, 200) << "B's faint frame";
    const SxPoint corner = stage.tool->selectionFrame.getHandlePoint (0);
    EXPECT_EQ (group.getPixelAt ((int) corner.x, (int) corner.y), juce::Colours::white) << "the group frame's handle";
}
