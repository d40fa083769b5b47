// The undo history of the main component: a snapshot after every change, restored by undo and redo.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"

namespace
{
// Whether every layer other than the snapshot's edited one ("ActiveUndoLayer") saves exactly what
// the snapshot holds for it; true as well when the shapes differ (the stack then reloads anyway).
bool onlyEditedLayerDiffers (LayerManager& stack, const SxPropertySet& snapshot, const LayerSaveOptions& options)
{
    const auto layers = stack.getLayers();
    if ((juce::int64) layers.size() != (juce::int64) snapshot.getIntValue ("LayerCount", 0) + 1)
        return true;
    const int active = snapshot.getIntValue ("ActiveUndoLayer", -1);
    for (size_t i = 1; i < layers.size(); ++i)
    {
        const auto index = juce::String ((int) i);
        if (snapshot.getValue ("ClassName" + index, {}) != layers[i]->getClassName())
            return true;
        if ((int) i == active)
            continue;
        SxPropertySet current;
        layers[i]->saveState (current, options);
        const auto stored = snapshot.getChildSet ("EffectDictionary" + index);
        if (current.createPlistXml()->toString() != stored.createPlistXml()->toString())
            return false;
    }
    return true;
}
} // namespace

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
        props->setValue ("freshProjectUndoCount", props->getIntValue ("freshProjectUndoCount", 0) + 1);
    // Whether this differs from what was kept follows the stamps, not the count: a path that
    // resets the count (a crop, a fresh project) must not make an edit look kept.
    noteDocumentState();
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
        // The stack reloads only the edited layer when the snapshot has its shape; after a
        // reorder, or a layer hidden that was not the edited one, every layer is read back.
        if (! onlyEditedLayerDiffers (*layerManager, snapshot, options))
            layerManager->clearLayers (false, true);
        layerManager->loadLayers (snapshot, this, options, true);
        if (layerController != nullptr)
        {
            layerController->updateFromModel();
            layerController->scrollToSelectedLayer();
        }
        if (auto* selected = layerManager->getSelectedLayer())
            layersChanged (selected);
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
    noteDocumentState();
}

void GenericAppComponent::redoLastChange()
{
    if (workingImage == nullptr || layerManager == nullptr)
        return;
    auto snapshot = undoStack.stepForward();
    restoreUndoSnapshot (snapshot);
    noteDocumentState();
}
