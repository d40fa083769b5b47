#include "PlacementToolFixtures.h"
#include "support/ItemLayerStage.h"
#include "toolkit/SxToolTabController.h"
#include "tools/placement/SxLayerFunStuffPlacementTool.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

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
    click (225.0f, 130.0f);
    ASSERT_EQ (selected(), std::vector<int> { 1 });
    tw::test::ToolPointer p;
    p.modifiers = shiftKeys;
    stage.press ({ 225.0f, 130.0f }, p);
    stage.drag ({ 231.0f, 137.0f }, p);
    EXPECT_FLOAT_EQ (b->centre.x, 206.0f);
    EXPECT_FLOAT_EQ (b->centre.y, 157.0f);
    stage.drag ({ 240.0f, 134.0f }, p);
    EXPECT_FLOAT_EQ (b->centre.x, 215.0f);
    EXPECT_FLOAT_EQ (b->centre.y, 150.0f);
    stage.drag ({ 245.0f, 180.0f }, p);
    EXPECT_FLOAT_EQ (b->centre.x, 220.0f);
    EXPECT_FLOAT_EQ (b->centre.y, 150.0f);
    stage.release ({ 245.0f, 180.0f }, p);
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
        click (225.0f, 130.0f);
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
    // A's close button, its only one, sits inside it 34 pixels below the middle of its top edge.
    click (80.0f, 84.0f);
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
    click (225.0f, 130.0f);
    EXPECT_EQ (b->editorsShown, 0); // the first click only selects
    click (225.0f, 130.0f);
    EXPECT_EQ (b->editorsShown, 1);
    dragFromTo ({ { 225.0f, 130.0f }, { 228.0f, 130.0f }, { 231.0f, 130.0f } });
    EXPECT_EQ (b->editorsShown, 1);
    EXPECT_TRUE (stage.itemLayer (1).changes.back().final);
}

TEST_F (LayerToolTest, UndoAndRedoRestoreTheExactPlacementsAfterADragAndABurst)
{
    const SxPlacement a0 = *a, b0 = *b;
    click (225.0f, 130.0f);
    dragFromTo ({ { 225.0f, 130.0f }, { 238.3f, 121.7f }, { 252.1f, 117.9f } });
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

// A press just outside the middle of an item's edge hits the one selected item while its edge
// handles are on, whatever the item: no marquee starts there. Only a free-form item resizes by
// that edge; on a plain one the press picks what lies under it (nothing, so the selection is
// cleared). With the edge handles off the same drag is a marquee, here across A.
TEST_F (LayerToolTest, APressJustOutsideAnEdgesMiddleIsNoMarqueeWhileEdgeHandlesAreOn)
{
    struct Case
    {
        const char* what;
        bool freeForm, edgeHandles;
        std::vector<int> selectedAfter;
        bool resized;
    };
    const Case cases[] = {
        { "plain item, edge handles on: a click on nothing", false, true, {}, false },
        { "free-form item, edge handles on: the left edge", true, true, { 1 }, true },
        { "plain item, edge handles off: a marquee", false, false, { 0 }, false },
        { "free-form item, edge handles off: a marquee", true, false, { 0 }, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        b->isFreeFormAspect = k.freeForm;
        b->centre = SxPoint (200.0f, 150.0f);
        b->size = SxPoint (100.0f, 80.0f);
        b->updateCorners();
        stage.tool->edgeHandlesEnabled = k.edgeHandles;
        click (225.0f, 130.0f);
        ASSERT_EQ (selected(), std::vector<int> { 1 });
        // B's left edge has its middle at (150, 150): the press is 8 pixels outside it, and the
        // drag runs up and left across A's lower right corner (120, 110).
        dragFromTo ({ { 142.0f, 150.0f }, { 125.0f, 125.0f }, { 100.0f, 95.0f } });
        EXPECT_EQ (selected(), k.selectedAfter);
        EXPECT_EQ (b->size.x != 100.0f, k.resized);
        EXPECT_FLOAT_EQ (b->size.y, 80.0f);
    }
}

// An item's edit, lock and clone buttons appear, and take presses, from a top edge of 110 view
// pixels: at 109 only the close and reset buttons are there, and a press where the others would
// be is a click on the item (which opens its own editor).
TEST (LayerFunStuffPlacementTool, ButtonsBesideCloseAppearFromATopEdgeOf110ViewPixels)
{
    struct Case
    {
        float zoom, imageWidth;
        bool roomy;
    };
    // 54.5 and 55 image pixels at zoom 2, 109 and 110 at zoom 1: 109 and 110 on screen.
    const Case cases[] = {
        { 2.0f, 54.5f, false }, { 2.0f, 55.0f, true }, { 1.0f, 109.0f, false }, { 1.0f, 110.0f, true }
    };
    for (const auto& c : cases)
        for (const std::string button : { "edit", "lock", "clone" })
        {
            SCOPED_TRACE (testing::Message() << c.imageWidth << " image pixels at zoom " << c.zoom << ", " << button);
            ItemLayerStage stage;
            stage.setZoomAndPan (c.zoom, 0.0f, 0.0f);
            auto owned = std::make_unique<EditorCountingItem>();
            auto& item = *owned;
            item.centre = SxPoint (150.0f, 120.0f);
            item.size = SxPoint (c.imageWidth, 90.0f);
            item.hasEditButton = button == "edit";
            item.hasLockButton = button == "lock";
            item.hasCloneButton = button == "clone";
            item.hasResetButton = true;
            stage.itemLayer (1).add (std::move (owned));
            stage.activate (stage.tool.get());
            stage.link.selectLayer (&stage.itemLayer (1), false);
            EXPECT_EQ (stage.tool->isLargeEnoughForButtons (&item), c.roomy);

            const int which = button == "clone" ? 2 : 1;
            const SxPoint at = stage.tool->getLayerItemButtonPosition (&item, 34.0f, which);
            const SxPoint close = stage.tool->getLayerItemButtonPosition (&item, 34.0f, 0);
            const SxPoint reset = stage.tool->getLayerItemButtonPosition (&item, 34.0f, 4);
            const auto middle = stage.toView (item.centre.x, item.centre.y - item.size.y / 2.0f);
            // With one companion the close button moves aside only when there is room for both.
            EXPECT_NEAR (close.x, c.roomy ? (which == 2 ? middle.x - 17.0f : middle.x + 17.0f) : middle.x, 1e-3f);

            juce::Image overlay (juce::Image::ARGB, 800, 600, true);
            {
                juce::Graphics g (overlay);
                stage.tool->paintOverlay (g, FloatBox (0.0f, 0.0f, 400.0f * c.zoom - 1.0f, 300.0f * c.zoom - 1.0f));
            }
            const auto inked = [&overlay] (SxPoint p)
            { return overlay.getPixelAt ((int) p.x, (int) p.y).getAlpha() > 0; };
            EXPECT_EQ (inked (at), c.roomy) << "the " << button << " button drawn";
            EXPECT_TRUE (inked (close)) << "the close button drawn";
            EXPECT_TRUE (inked (SxPoint (reset.x, reset.y - 3.0f))) << "the reset button drawn";

            stage.click ({ at.x, at.y });
            ASSERT_EQ (stage.tool->getAllItems().size(), 1u) << "not the close button";
            EXPECT_EQ (item.callOutsShown, c.roomy && button == "edit" ? 1 : 0);
            EXPECT_EQ (item.isCurrentlyLocked, c.roomy && button == "lock");
            EXPECT_EQ (item.editorsShown, c.roomy ? 0 : 1) << "a click on the item itself";
        }
}

TEST_F (LayerToolTest, OverlayShowsButtonsForOneItemAndFaintFramesInAGroupFrameForThree)
{
    // B's close button is drawn inside B, centred 34 pixels below the middle of its top edge
    // (y 110): a point of it above the centre handle, and a point above the edge where nothing is
    // drawn; then B's edge and the corner of the frame around all three.
    const auto paintOverlay = [this]
    {
        juce::Image overlay (juce::Image::ARGB, 400, 300, true);
        juce::Graphics g (overlay);
        stage.tool->paintOverlay (g, FloatBox (0.0f, 0.0f, 399.0f, 299.0f));
        return overlay;
    };
    click (225.0f, 130.0f);
    const auto single = paintOverlay();
    EXPECT_GT (single.getPixelAt (200, 137).getAlpha(), 128) << "B's close button";
    EXPECT_EQ (single.getPixelAt (200, 104).getAlpha(), 0) << "nothing above B's top edge";

    click (80.0f, 80.0f, ctrlKeys);
    click (280.0f, 210.0f, ctrlKeys);
    ASSERT_EQ (selected(), (std::vector<int> { 0, 1, 2 }));
    const auto group = paintOverlay();
    EXPECT_EQ (group.getPixelAt (200, 137).getAlpha(), 0) << "no buttons on a group";
    const int edgeAlpha = group.getPixelAt (200, 110).getAlpha();
    EXPECT_GT (edgeAlpha, 0) << "B's faint frame";
    EXPECT_LT (edgeAlpha, 200) << "B's faint frame";
    const SxPoint corner = stage.tool->selectionFrame.getHandlePoint (0);
    EXPECT_EQ (group.getPixelAt ((int) corner.x, (int) corner.y), juce::Colours::white) << "the group frame's handle";
}

namespace
{
struct ItemButtons
{
    bool clone, edit, lock, reset;
};

// An item's edges as the view shows them: the top edge's middle, the unit vector along it (corner
// 0 to 2), the unit vector from it into the item, and the bottom edge's middle.
struct ViewEdges
{
    SxPoint middle, along, inward, bottomMiddle;

    SxPoint at (float alongBy, float inwardBy) const
    {
        return { middle.x + along.x * alongBy + inward.x * inwardBy,
                 middle.y + along.y * alongBy + inward.y * inwardBy };
    }
};

SxPoint layerUnitOf (SxPoint d)
{
    const float l = std::sqrt (d.x * d.x + d.y * d.y);
    return { d.x / l, d.y / l };
}

ViewEdges viewEdgesOf (ItemLayerStage& stage, SxFunItem& item)
{
    item.updateCorners();
    SxPoint v[4];
    for (int c = 0; c < 4; ++c)
    {
        const auto q = stage.toView (item.getHandlePoint (c).x, item.getHandlePoint (c).y);
        v[c] = SxPoint (q.x, q.y);
    }
    ViewEdges e;
    e.middle = SxPoint ((v[0].x + v[2].x) / 2.0f, (v[0].y + v[2].y) / 2.0f);
    e.bottomMiddle = SxPoint ((v[1].x + v[3].x) / 2.0f, (v[1].y + v[3].y) / 2.0f);
    e.along = layerUnitOf (SxPoint (v[2].x - v[0].x, v[2].y - v[0].y));
    e.inward = layerUnitOf (SxPoint (e.bottomMiddle.x - e.middle.x, e.bottomMiddle.y - e.middle.y));
    return e;
}
} // namespace

TEST (LayerFunStuffPlacementTool, ButtonsSitInsideBelowTheTopEdgeAndAPressActsOnTheButtonShown)
{
    // Offsets along the top edge (view pixels) of close, edit-or-lock and clone; all of them 34
    // pixels into the item.
    struct Case
    {
        const char* name;
        ItemButtons flags;
        float close, one, two;
    };
    const Case cases[] = {
        { "close alone", { false, false, false, true }, 0.0f, 0.0f, 0.0f },
        { "close and clone", { true, false, false, false }, -17.0f, 0.0f, 17.0f },
        { "close and edit", { false, true, false, true }, 17.0f, -17.0f, 0.0f },
        { "close and lock", { false, false, true, false }, 17.0f, -17.0f, 0.0f },
        { "close, edit and lock", { false, true, true, true }, 17.0f, -17.0f, 0.0f },
        { "close, clone and edit", { true, true, false, false }, 0.0f, -34.0f, 34.0f },
        { "all", { true, true, true, true }, 0.0f, -34.0f, 34.0f },
    };
    for (const auto& c : cases)
        for (double turn : { 0.6, -2.3 })
            for (const std::string button : { "close", "one", "two", "reset" })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", turned " << turn << ", " << button);
                if ((button == "one" && ! (c.flags.edit || c.flags.lock)) || (button == "two" && ! c.flags.clone) ||
                    (button == "reset" && ! c.flags.reset))
                    continue;
                ItemLayerStage stage;
                stage.setZoomAndPan (1.5f, 10.0f, 20.0f);
                auto owned = std::make_unique<EditorCountingItem>();
                auto& item = *owned;
                item.centre = SxPoint (200.0f, 150.0f);
                item.size = SxPoint (180.0f, 120.0f);
                item.orientation = turn;
                item.hasCloneButton = c.flags.clone;
                item.hasEditButton = c.flags.edit;
                item.hasLockButton = c.flags.lock;
                item.hasResetButton = c.flags.reset;
                stage.itemLayer (1).add (std::move (owned));
                stage.activate (stage.tool.get());
                stage.link.selectLayer (&stage.itemLayer (1), false);

                const auto edges = viewEdgesOf (stage, item);
                const int which = button == "close" ? 0 : button == "one" ? 1 : button == "two" ? 2 : 4;
                const SxPoint expected = button == "close" ? edges.at (c.close, 34.0f)
                                         : button == "one" ? edges.at (c.one, 34.0f)
                                         : button == "two" ? edges.at (c.two, 34.0f)
                                                           : edges.bottomMiddle;
                const SxPoint got = stage.tool->getLayerItemButtonPosition (&item, 34.0f, which);
                EXPECT_NEAR (got.x, expected.x, 1e-3f);
                EXPECT_NEAR (got.y, expected.y, 1e-3f);
                EXPECT_EQ (got.weight, 1.0f);
                if (which != 4)
                {
                    EXPECT_TRUE (item.containsPoint (stage.view().viewPointToImage (got))) << "inside the item";
                }

                // A click on it; the reset button is pressed a little inside the bottom edge.
                const SxPoint target = which == 4 ? SxPoint (edges.bottomMiddle.x - edges.inward.x * 3.0f,
                                                             edges.bottomMiddle.y - edges.inward.y * 3.0f)
                                                  : expected;
                const bool lockedBefore = item.isCurrentlyLocked;
                stage.click ({ target.x, target.y });
                const bool closed = stage.tool->getAllItems().empty();
                EXPECT_EQ (closed, button == "close");
                if (closed)
                    continue;
                // Where the lock and the edit button share a place, the lock is drawn and taken.
                EXPECT_EQ (item.isCurrentlyLocked != lockedBefore, button == "one" && c.flags.lock);
                EXPECT_EQ (item.callOutsShown, button == "one" && ! c.flags.lock ? 1 : 0);
                EXPECT_EQ (stage.itemLayer (1).resets.size(), button == "reset" ? 1u : 0u);
                // The clone button does nothing here.
                EXPECT_EQ (stage.tool->getAllItems().size(), 1u);
            }
}

TEST_F (LayerToolTest, ButtonsReachPastTheItemOnlyWhileTheBaseToolsButtonOfThatKindIsOn)
{
    // A made wide and low, with close, edit and clone: its buttons lie 34 pixels below its top
    // edge (y 65), so 4 pixels below its bottom edge (y 95), outside it.
    a->centre = SxPoint (110.0f, 80.0f);
    a->size = SxPoint (200.0f, 30.0f);
    a->hasEditButton = true;
    a->hasCloneButton = true;
    click (110.0f, 80.0f);
    ASSERT_EQ (selected(), std::vector<int> { 0 });
    auto& tool = *stage.tool;
    // The edge handles off: their midpoints count on their own while they are on, and the probes
    // below lie near the bottom edge's middle (where the reset button sits).
    tool.edgeHandlesEnabled = false;
    const auto hits = [&tool] (SxPoint viewPoint)
    {
        tool.pointerPosition = viewPoint;
        return tool.hitTest (viewPoint); // zoom 1, no pan: view and image points agree
    };
    struct Case
    {
        const char* name;
        int which;
        bool SxPlacementTool::*flag;
    };
    const Case cases[] = {
        { "close", 0, &SxPlacementTool::closeButtonEnabled },
        { "edit", 1, &SxPlacementTool::editButtonEnabled },
        { "clone", 2, &SxPlacementTool::cloneButtonEnabled },
    };
    for (const auto& k : cases)
        for (bool on : { false, true })
        {
            SCOPED_TRACE (testing::Message() << k.name << " flag " << on);
            tool.closeButtonEnabled = tool.editButtonEnabled = tool.cloneButtonEnabled = false;
            tool.*(k.flag) = on;
            const SxPoint at = tool.getLayerItemButtonPosition (a, 34.0f, k.which);
            ASSERT_NEAR (at.y, 99.0f, 1e-3f);
            EXPECT_EQ (hits (SxPoint (at.x, at.y + 5.0f)), on);
        }

    // The reset button never counts on its own: 10 pixels below the bottom edge of A as it was,
    // with every button of the base tool on.
    a->centre = SxPoint (80.0f, 80.0f);
    a->size = SxPoint (80.0f, 60.0f);
    a->hasResetButton = true;
    a->updateCorners();
    tool.closeButtonEnabled = tool.editButtonEnabled = tool.cloneButtonEnabled = true;
    EXPECT_FALSE (hits (SxPoint (80.0f, 120.0f)));
    EXPECT_TRUE (hits (SxPoint (80.0f, 105.0f))) << "inside A";
}

namespace
{
// A tool strip that records its rebuilds instead of laying out tools.
struct RecordingToolStrip : SxToolTabController
{
    void rebuildToolStrip (bool withLayerTools, bool showToolPanel) override
    {
        rebuilds.push_back ({ withLayerTools, showToolPanel });
    }
    std::vector<std::pair<bool, bool>> rebuilds;
};
} // namespace

TEST_F (LayerToolTest, LayerChangesRebuildTheToolStripWhileTheLayerToolsAreShown)
{
    RecordingToolStrip strip;
    stage.toolStrip = &strip;

    // The frame shows no layer tools: its strip stays as it is.
    stage.link.selectLayer (&stage.itemLayer (1), false);
    EXPECT_TRUE (strip.rebuilds.empty());

    stage.layerTools = true;
    stage.link.selectLayer (&stage.itemLayer (0), false);
    ASSERT_FALSE (strip.rebuilds.empty());
    EXPECT_EQ (strip.rebuilds.back(), std::make_pair (true, true)) << "one item selected";
    stage.link.selectLayer (&stage.itemLayer (2), true);
    EXPECT_EQ (strip.rebuilds.back(), std::make_pair (false, false)) << "two items selected";

    // A release updates the strip for the selection as a layer change does.
    strip.rebuilds.clear();
    click (380.0f, 30.0f);
    EXPECT_TRUE (selected().empty());
    ASSERT_FALSE (strip.rebuilds.empty());
    EXPECT_EQ (strip.rebuilds.back(), std::make_pair (false, false)) << "nothing selected";
    click (80.0f, 80.0f);
    EXPECT_EQ (selected(), std::vector<int> { 0 });
    EXPECT_EQ (strip.rebuilds.back(), std::make_pair (true, true));
    stage.toolStrip = nullptr;
}
