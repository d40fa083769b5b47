#pragma once
#include "effects/LayerSaveOptions.h"
#include "effects/RenderContext.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class Layer;
class LayerCallback;
class LayerManagerCallback;
class SxImageRgbaBytes;
class SxPropertySet;

// The ordered layer stack of one document. Index 0 holds the base layer with the source
// image; the layers above are effects. The stack renders itself bottom-up through the layers'
// output caches, decides which layers must render again when one changes, keeps the
// selection, and saves and rebuilds itself through property sets.
//
// The stack owns its layers. It takes no lock: the owner keeps one stack to one rendering
// thread at a time and edits it only between renders.
class LayerManager
{
public:
    LayerManager();
    virtual ~LayerManager();

    LayerManager (const LayerManager&) = delete;
    LayerManager& operator= (const LayerManager&) = delete;

    //==========================================================================
    virtual void resetAllLayers();
    virtual void randomizeAllLayers();
    virtual void randomizeLayersForRandomPreset();
    virtual void rescaleLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void renderLayerAddonMasks (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage);
    // Inserts directly above the selected layer (above its parent for a sub-layer), or on top
    // when nothing is selected.
    virtual void addLayer (Layer* layer);
    virtual std::vector<Layer*> getLayers() { return layers; }
    // Index of the layer in the stack; the number of layers when absent; 0 for null.
    virtual int findLayer (Layer* layer);
    virtual void selectLayer (Layer* layer, bool deselectOthers);
    virtual void deselectLayers (Layer* layer, bool allOthers);
    // The first selected layer, looking at each layer bottom first and then at its sub-layers.
    virtual Layer* getSelectedLayer();
    // Stack index of the first selected layer (sub-layers not counted); 0 when none.
    virtual int getSelectedIndex();
    virtual std::vector<Layer*> getSelectedLayers();
    virtual Layer* findFixedPositionLayer();
    virtual void moveFixedPositionLayerDown();
    virtual bool hasVisibleLayerAbove (Layer* layer);
    virtual void markAllDirty();
    // Marks the layer and the layers above it that depend on lower layers dirty.
    virtual void invalidateFrom (Layer* layer, bool render);
    // Marks the dependent layers above the layer dirty; true when any layer above is dirty.
    virtual bool invalidateAbove (Layer* layer, bool render);
    virtual void requestRender (const FloatBox* area);
    // Keeps a copy of the context for the next render only.
    virtual RenderContext* setRenderContext (const RenderContext& context);
    // Renders the stack and returns the top result. With returnCopy false the result stays
    // owned by the layer that produced it; with returnCopy true the caller owns it. Null for an
    // empty stack or a base layer without an image.
    virtual SxImageRgbaBytes* renderLayers (const FloatBox* area, bool flag, bool returnCopy);

    //==========================================================================
    void appendLayer (Layer* layer);
    // Inserts at index + 1 (index -1 puts the layer at the bottom); an index beyond the top
    // appends.
    void insertLayerAfterIndex (Layer* layer, int index);
    // Inserts at the existing layer's position; nothing when it is not in the stack (the new
    // layer then stays the caller's).
    void insertLayerBefore (Layer* newLayer, Layer* existing);
    void replaceLayer (Layer* newLayer, Layer* oldLayer);
    // Takes the first effect layer out (deleting it when asked), then puts the layer on top.
    void replaceEffectLayer (Layer* layer, bool deleteOld);
    // Deletes the layer and marks the layers above that depend on it dirty.
    void removeLayer (Layer* layer);
    // Takes the layer out without deleting it or marking anything.
    void detachLayer (Layer* layer);
    void clearLayers (bool includeBase, bool deleteLayers);
    Layer* getFirstEffectLayer();

    //==========================================================================
    // Persistence. The whole stack numbers its layers from 1 (the base layer is not written);
    // a layer preset numbers the selected layers from 0.
    void saveLayers (SxPropertySet& set, const LayerSaveOptions& options);
    void loadLayers (SxPropertySet& set, LayerCallback* owner, const LayerSaveOptions& options, bool render);
    void saveSelectedLayers (SxPropertySet& set);
    // False, changing nothing, when the layers would exceed the application's layer limit.
    bool appendLayersFromPreset (SxPropertySet& set, LayerCallback* owner);

    // Stores the set under the key as one-line property-list text.
    static void storeSetAsText (const SxPropertySet& toStore, SxPropertySet& target, const juce::String& key);
    // A new set from the property-list text under the key; empty when missing or unreadable.
    static SxPropertySet readSetFromText (const SxPropertySet& source, const juce::String& key);
    // Stores the layer's sub-layers (count, class names, settings) under keys carrying the layer's
    // index; an empty index for the set of one layer alone.
    static void storeSubLayers (SxPropertySet& set, const Layer& layer, const juce::String& index,
                                const LayerSaveOptions& options);

    //==========================================================================
    std::unique_ptr<RenderContext> pendingContext;
    // While true, a render frees the caches of layers that the layer above has consumed.
    bool economy = false;
    // When set, the next whole-image render may render over the base image, which nothing reads
    // afterwards (it holds no photo any longer); that render clears it. Taken only by a stack of
    // one layer over the base.
    bool baseImageDisposable = false;
    std::vector<Layer*> layers;               // owned, bottom first
    LayerManagerCallback* callback = nullptr; // not owned

private:
    bool isShown (Layer* layer);
    int indexOf (Layer* layer) const;
    void readSubLayers (const SxPropertySet& set, Layer* layer, const juce::String& prefix, LayerCallback* owner,
                        const LayerSaveOptions& options);
};
