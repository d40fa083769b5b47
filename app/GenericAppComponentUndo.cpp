// The undo history of the main component: a snapshot after every change, restored by undo and redo.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"

void GenericAppComponent::pushUndoState()
{
    if (workingImage == nullptr || layerManager == nullptr)
        return;
    SxPropertySet snapshot;
    LayerStateOptions options;
    options.storeNested = true;
    if (isLayerMode())
    {
        layerManager->saveLayers (snapshot, options);
        if (layerManager->getSelectedLayers().size() == 1)
            snapshot.setInt ("ActiveUndoLayer", layerManager->getSelectedIndex());
    }
    else if (auto* layer = layerManager->getFirstEffectLayer())
    {
        layer->saveState (snapshot, options);
        snapshot.setString ("currentEffectName", layer->getTypeName());
    }
    undoStack.push (snapshot);

    if (auto* props = getUserSettings())
    {
        const int count = props->getIntValue ("freshProjectUndoCount", 0);
        props->setValue ("freshProjectUndoCount", count + 1);
        if (count > 0)
            props->setValue ("freshProject", juce::String());
    }
}

void GenericAppComponent::restoreUndoSnapshot (SxPropertySet& snapshot)
{
    if (snapshot.getAllProperties().size() == 0 && snapshot.getNumChildSets() == 0)
        return;
    LayerStateOptions options;
    options.storeNested = true;
    if (isLayerMode())
    {
        setActiveTool (nullptr);
        const auto layers = layerManager->getLayers();
        for (size_t i = 1; i < layers.size(); ++i)
            layers[i]->releaseUserInterface();
        layerManager->loadLayers (snapshot, this, options, true);
        // The layer panel re-reads its model and the side panel follows the selection here once
        // the layer panel exists.
        return;
    }
    const auto name = snapshot.getValue ("currentEffectName", juce::String());
    selectEffect (findPrototypeIndex ([&] (Layer& p) { return p.getTypeName() == name; }), false);
    if (auto* layer = layerManager->getFirstEffectLayer())
        layer->loadState (snapshot, options);
    rerender();
}

void GenericAppComponent::undoLastChange()
{
    if (workingImage == nullptr || layerManager == nullptr)
        return;
    auto snapshot = undoStack.stepBack();
    restoreUndoSnapshot (snapshot);
}

void GenericAppComponent::redoLastChange()
{
    if (workingImage == nullptr || layerManager == nullptr)
        return;
    auto snapshot = undoStack.stepForward();
    restoreUndoSnapshot (snapshot);
}
