/*
 * Builds a layer stack with one static image layer and three item layers, puts the layer panel
 * over it and keeps a list of placement snapshots as undo history. A tool's change reaches the
 * history through pushUndoState, which appends a snapshot; undo and redo move snapshotIndex and
 * write the stored placements back into the live items. Only placements are restored, so stepping
 * back neither revives a removed layer nor adds or removes items.
 */
#include "support/ItemLayerStage.h"
#include "effects/Layer.h"
#include "effects/StaticImageLayer.h"
#include <algorithm>

namespace tw::test
{
void LayerPanelLink::removeSelectedLayers()
{
    // The panel's own remove button, so that removing from the image does what the panel does.
    juce::ImageButton removeButton ("removeLayerButton");
    panel.controlChanged (&removeButton);
}

ItemLayerStage::ItemLayerStage (int imageWidth, int imageHeight, int viewWidth, int viewHeight)
    : ToolHarness (imageWidth, imageHeight, viewWidth, viewHeight)
{
    // The composition root gives the layers their row maker; without a main component the stage
    // wires the same one.
    Layer::setLayerItemMaker (&LayerController::makeLayerRow);
    stack.appendLayer (new StaticImageLayer());
    for (int i = 0; i < 3; ++i)
    {
        auto* layer = new FunItemLayer();
        layer->name = "Items " + juce::String (i + 1);
        itemLayers.push_back (layer);
        stack.appendLayer (layer);
    }
    panel.layerManager = &stack;
    panel.setBounds (0, 0, 256, 400);
    panel.updateFromModel();
    // Passing true puts the rows at their final positions at once, so a test finds them there
    // without running the message loop.
    panel.animator.cancelAllAnimations (true);
    tool = std::make_unique<SxLayerFunStuffPlacementTool> ("layerFunStuffTool", juce::Image(), juce::Image(),
                                                           juce::Image());
    tool->setLayers (&stack, &link);
    startUndoHistory();
}

void ItemLayerStage::startUndoHistory()
{
    snapshots.assign (1, takeSnapshot());
    snapshotIndex = 0;
}

ItemLayerStage::~ItemLayerStage()
{
    // The harness must let go of the tool before the tool is deleted.
    if (getCurrentTool() == tool.get())
        ToolHarness::setActiveTool (nullptr);
    tool.reset();
}

std::vector<FunItemLayer*> ItemLayerStage::layersInStack()
{
    std::vector<FunItemLayer*> found;
    for (auto* layer : stack.getLayers())
        if (auto* items = dynamic_cast<FunItemLayer*> (layer))
            found.push_back (items);
    return found;
}

ItemLayerStage::Snapshot ItemLayerStage::takeSnapshot()
{
    Snapshot snapshot;
    for (auto* layer : layersInStack())
    {
        std::vector<SxPlacement> placements;
        for (auto* item : layer->items)
            placements.push_back (*item);
        snapshot.emplace_back (layer, placements);
    }
    return snapshot;
}

void ItemLayerStage::applySnapshot (const Snapshot& snapshot)
{
    const auto present = layersInStack();
    for (const auto& [layer, placements] : snapshot)
    {
        // The panel may have deleted this layer since the snapshot, so its pointer is only
        // compared until it is found in the stack.
        if (std::find (present.begin(), present.end(), layer) == present.end())
            continue;
        auto& items = layer->items;
        // Stops at the shorter list: with 3 stored placements and 2 items left, the third
        // placement is ignored.
        for (size_t j = 0; j < items.size() && j < placements.size(); ++j)
        {
            static_cast<SxPlacement&> (*items[j]) = placements[j];
            items[j]->updateCorners();
        }
    }
}

void ItemLayerStage::pushUndoState()
{
    ++undoPushes;
    // Drops the redo steps: at index 1 of 4 snapshots, entries 0 and 1 stay and the new one
    // becomes index 2.
    snapshots.resize (snapshotIndex + 1);
    snapshots.push_back (takeSnapshot());
    snapshotIndex = snapshots.size() - 1;
}

bool ItemLayerStage::undo()
{
    if (snapshotIndex == 0)
        return false;
    applySnapshot (snapshots[--snapshotIndex]);
    return true;
}

bool ItemLayerStage::redo()
{
    if (snapshotIndex + 1 >= snapshots.size())
        return false;
    applySnapshot (snapshots[++snapshotIndex]);
    return true;
}
} // namespace tw::test
