#pragma once
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "panels/LayerController.h"
#include "support/FunItemLayer.h"
#include "support/ToolHarness.h"
#include "tools/placement/SxLayerFunStuffPlacementTool.h"
#include <memory>
#include <utility>
#include <vector>

namespace tw::test
{
// The layer tool's link to the real layer panel, as the tool's owner would make it.
class LayerPanelLink : public SxLayerSelectionPanel
{
public:
    explicit LayerPanelLink (LayerController& controller)
        : panel (controller)
    {
    }
    virtual ~LayerPanelLink() = default;

    void selectLayer (Layer* layer, bool extend) override { panel.selectItemForLayer (layer, extend); }
    void removeLayer (Layer* layer) override { panel.removeItemForLayer (layer); }
    void removeSelectedLayers() override;
    void addLayerListener (LayerChangedDelegate* listener) override { panel.addLayerListener (listener); }
    void removeLayerListener (LayerChangedDelegate* listener) override { panel.removeLayerListener (listener); }

private:
    LayerController& panel;
};

// A main component in miniature for the layer tool: a tool harness whose document holds a base
// layer and three item layers in a real layer stack, the real layer panel over that stack, and
// an undo stack of the items' placements that the tools' pushUndoState feeds.
class ItemLayerStage : public ToolHarness, public LayerCallback
{
public:
    ItemLayerStage (int imageWidth = 400, int imageHeight = 300, int viewWidth = 800, int viewHeight = 600);
    ~ItemLayerStage() override;

    // The item layers as built, bottom first (valid while they are in the stack).
    FunItemLayer& itemLayer (int index) { return *itemLayers[(size_t) index]; }
    std::vector<Layer*> selectedLayers() { return stack.getSelectedLayers(); }

    // Forgets the undo steps and makes the items' present placements the first one; call it once
    // the items are in place.
    void startUndoHistory();
    // Returns to the placements of the previous undo step, or forward again.
    bool undo();
    bool redo();
    int undoSteps() const noexcept { return (int) snapshots.size() - 1; }

    LayerCallback* getDocumentCallback() override { return this; }
    SxImageRgbaBytes* getPreviewImage() override { return &picture(); }
    SxImageRgbaBytes* getSourceImage() override { return &picture(); }
    void repaintDocument() override {}
    void pushUndoState() override;
    void setActiveTool (SxTool* newTool) override { ToolHarness::setActiveTool (newTool); }

    LayerManager stack;
    LayerController panel;
    LayerPanelLink link { panel };
    std::unique_ptr<SxLayerFunStuffPlacementTool> tool;
    int undoPushes = 0;

private:
    // The placements of each item layer's items; layers are looked up in the stack, since the
    // panel deletes the layers it removes.
    using Snapshot = std::vector<std::pair<FunItemLayer*, std::vector<SxPlacement>>>;
    std::vector<FunItemLayer*> layersInStack();
    Snapshot takeSnapshot();
    void applySnapshot (const Snapshot& snapshot);

    std::vector<FunItemLayer*> itemLayers; // owned by the stack
    std::vector<Snapshot> snapshots;
    size_t snapshotIndex = 0;
};
} // namespace tw::test
