#include "support/ItemLayerStage.h"
#include "effects/Layer.h"
#include "effects/StaticImageLayer.h"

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
    if (getCurrentTool() == tool.get())
        ToolHarness::setActiveTool (nullptr);
    tool.reset();
}

ItemLayerStage::Snapshot ItemLayerStage::takeSnapshot()
{
    Snapshot snapshot;
    for (auto* layer : itemLayers)
    {
        std::vector<SxPlacement> placements;
        for (auto* item : layer->items)
            placements.push_back (*item);
        snapshot.push_back (placements);
    }
    return snapshot;
}

void ItemLayerStage::applySnapshot (const Snapshot& snapshot)
{
    for (size_t i = 0; i < itemLayers.size() && i < snapshot.size(); ++i)
    {
        auto& items = itemLayers[i]->items;
        for (size_t j = 0; j < items.size() && j < snapshot[i].size(); ++j)
        {
            static_cast<SxPlacement&> (*items[j]) = snapshot[i][j];
            items[j]->updateCorners();
        }
    }
}

void ItemLayerStage::pushUndoState()
{
    ++undoPushes;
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
