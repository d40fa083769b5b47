// The layer panel's list on its own: where each row lands in the scrolling list, top of the stack
// first, and how tall the list becomes, for a few stacks.
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "effects/SubLayer.h"
#include "panels/LayerController.h"
#include "panels/LayerItem.h"
#include "toolkit/SxScroller.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
class PlainLook : public Layer
{
public:
    juce::String getTypeName() override { return "Plain"; }
};

// A stack of looks over the photo layer, shown in a layer panel of the given size with every row
// at the end of its animation.
struct RowStage
{
    // subLayers: one entry a look, bottom of the stack first: how many sub-layers it has;
    // negative: that many, collapsed.
    RowStage (const std::vector<int>& subLayers, int width, int height)
    {
        // The application's composition root gives the layers their row maker; without a main
        // component this test wires the same one itself.
        Layer::setLayerItemMaker (&LayerController::makeLayerRow);
        stack.appendLayer (new StaticImageLayer());
        for (int count : subLayers)
        {
            auto* look = new PlainLook();
            for (int i = 0; i < std::abs (count); ++i)
            {
                auto* sub = new SubLayer();
                sub->parent = look;
                look->subLayers.push_back (sub);
            }
            look->subLayersExpanded = count >= 0;
            stack.appendLayer (look);
        }
        panel.layerManager = &stack;
        panel.setBounds (0, 0, width, height);
        panel.updateFromModel();
        settle();
    }
    void settle()
    {
        panel.animator.cancelAllAnimations (true);
        for (auto* row : panel.rows)
            row->animator.cancelAllAnimations (true);
    }

    // Row bounds in the list, top row first.
    std::vector<juce::Rectangle<int>> rowBounds()
    {
        std::vector<juce::Rectangle<int>> result;
        for (auto it = panel.rows.rbegin(); it != panel.rows.rend(); ++it)
            result.push_back ((*it)->getBounds());
        return result;
    }

    LayerManager stack;
    LayerController panel;
};

using Rects = std::vector<juce::Rectangle<int>>;

struct RowCase
{
    const char* name;
    std::vector<int> subLayers; // bottom first, as RowStage takes them
    int panelHeight;
    Rects rows;                // top first
    juce::Rectangle<int> list; // the row container inside the scroller
};

// The panel is 256 wide: the list starts 1 pixel in and below the 30-pixel title bar and is 254
// wide. A row is 41 pixels tall plus 26 for each shown sub-layer, with one pixel between rows.
const RowCase rowCases[] = {
    { "one layer", { 0 }, 420, { { 0, 0, 254, 41 } }, { 0, 0, 254, 389 } },
    { "three layers",
      { 0, 0, 0 },
      420,
      { { 0, 0, 254, 41 }, { 0, 42, 254, 41 }, { 0, 84, 254, 41 } },
      { 0, 0, 254, 389 } },
    { "two shown sub-layers in the middle",
      { 0, 2, 0 },
      420,
      { { 0, 0, 254, 41 }, { 0, 42, 254, 93 }, { 0, 136, 254, 41 } },
      { 0, 0, 254, 389 } },
    { "collapsed sub-layers take no room",
      { 3, -3, 0 },
      420,
      { { 0, 0, 254, 41 }, { 0, 42, 254, 41 }, { 0, 84, 254, 119 } },
      { 0, 0, 254, 389 } },
    { "more rows than the list shows",
      { 0, 0, 0, 0, 0, 0, 0 },
      200,
      { { 0, 0, 254, 41 },
        { 0, 42, 254, 41 },
        { 0, 84, 254, 41 },
        { 0, 126, 254, 41 },
        { 0, 168, 254, 41 },
        { 0, 210, 254, 41 },
        { 0, 252, 254, 41 } },
      { 0, 0, 254, 294 } },
};
} // namespace

TEST (LayerRowLayout, RowsStackTopFirstWithAOnePixelGap)
{
    for (const auto& c : rowCases)
    {
        SCOPED_TRACE (c.name);
        RowStage stage (c.subLayers, 256, c.panelHeight);
        EXPECT_EQ (stage.rowBounds(), c.rows);
        EXPECT_EQ (stage.panel.rowContainer->getBounds(), c.list);
        ASSERT_NE (stage.panel.scroller, nullptr);
        EXPECT_EQ (stage.panel.scroller->getBounds(), juce::Rectangle<int> (1, 30, 254, c.panelHeight - 31));
        EXPECT_EQ (stage.panel.getLocalPoint (stage.panel.rows.back(), juce::Point<int>()), juce::Point<int> (1, 30));
    }
}

// Adding and removing rows moves the others by animation; where they come to rest is the same
// layout a fresh build gives.
TEST (LayerRowLayout, AnimatedLayoutEndsWhereAFreshBuildPutsTheRows)
{
    for (const auto& c : rowCases)
    {
        SCOPED_TRACE (c.name);
        RowStage stage (c.subLayers, 256, c.panelHeight);
        for (auto* row : stage.panel.rows)
            row->setTopLeftPosition (0, 500);
        stage.panel.layoutItems();
        stage.settle();
        stage.panel.resized();
        EXPECT_EQ (stage.rowBounds(), c.rows);
        EXPECT_EQ (stage.panel.rowContainer->getBounds(), c.list);
    }
}
