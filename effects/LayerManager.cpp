/*
 * Keeps an ordered, owning stack of layers and renders it from the bottom up, each shown layer
 * receiving the output of the shown one beneath. Index 0 is the base layer and effects follow it.
 * Editing methods change the list and the selection flags, while the invalidate methods set dirty
 * flags, which decide whether a later render reuses a layer's cached output or computes it again.
 * Render requests go out through the callback, and renderLayers does the work when called.
 */
#include "effects/LayerManager.h"
#include "effects/Layer.h"
#include "effects/LayerManagerCallback.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>

LayerManager::LayerManager() = default;

LayerManager::~LayerManager()
{
    for (auto* layer : layers)
        delete layer;
    layers.clear();
}

//==============================================================================
void LayerManager::resetAllLayers()
{
    for (auto* layer : layers)
        layer->resetToDefaults();
}

void LayerManager::randomizeAllLayers()
{
    for (auto* layer : layers)
        layer->randomize();
}

void LayerManager::randomizeLayersForRandomPreset()
{
    for (auto* layer : layers)
        layer->randomizeForRandomPreset();
}

// Passes a change of image size to each top-level layer; sub-layers are reached only if a layer's
// own rescaleToImage forwards the call.
void LayerManager::rescaleLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : layers)
        layer->rescaleToImage (from, to);
}

void LayerManager::renderLayerAddonMasks (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage)
{
    for (auto* layer : layers)
        layer->renderAddonMasks (workingImage, baseImage);
}

// Position in the top-level list, or -1 for null, an unknown layer or a sub-layer, since
// sub-layers are not searched.
int LayerManager::indexOf (Layer* layer) const
{
    auto it = std::find (layers.begin(), layers.end(), layer);
    return it == layers.end() ? -1 : (int) (it - layers.begin());
}

// Takes ownership and places the layer directly above the selected one, or on top when nothing is
// selected. With base, A, B and A selected, the reference index is 1 and the new layer goes in at
// 2, giving base, A, new, B.
void LayerManager::addLayer (Layer* layer)
{
    if (layer == nullptr)
        return;

    layer->manager = this;

    if (auto* selected = getSelectedLayer())
    {
        // A selected sub-layer has no place in the top-level list, so its parent stands in for it.
        auto* reference = selected->parent != nullptr ? selected->parent : selected;
        const int index = indexOf (reference);

        if (index >= 0)
        {
            layers.insert (layers.begin() + index + 1, layer);
            return;
        }
    }

    layers.push_back (layer);
}

// Unlike indexOf, this never returns -1: null gives 0 and an unlisted layer gives the layer count,
// so the result must be checked against the count before it is used as an index.
int LayerManager::findLayer (Layer* layer)
{
    if (layer == nullptr)
        return 0;

    const int index = indexOf (layer);
    return index < 0 ? (int) layers.size() : index;
}

// Sets the flags on top-level layers and their direct sub-layers. With deselectOthers false the
// layer joins the existing selection; null with deselectOthers true clears it.
void LayerManager::selectLayer (Layer* layer, bool deselectOthers)
{
    auto visit = [&] (Layer* candidate)
    {
        if (candidate == layer)
            candidate->setSelected (true);
        else if (deselectOthers)
            candidate->setSelected (false);
    };

    for (auto* l : layers)
    {
        visit (l);
        for (auto* sub : l->subLayers)
            visit (sub);
    }

    // Called after all flags are updated, so the receiver sees the finished selection. It is also
    // called for null.
    if (callback != nullptr)
        callback->layerSelected (layer);
}

// With allOthers true the given layer is the one spared, and its own flag stays as it was; with
// false it is the only one deselected.
void LayerManager::deselectLayers (Layer* layer, bool allOthers)
{
    if (! allOthers)
    {
        if (layer != nullptr)
            layer->setSelected (false);
        return;
    }

    for (auto* l : layers)
        if (l != layer)
            l->setSelected (false);
}

// Returns the lowest selected layer, checking a layer before its direct sub-layers, so the result
// may be a sub-layer that indexOf cannot find.
Layer* LayerManager::getSelectedLayer()
{
    for (auto* layer : layers)
    {
        if (layer->isSelected())
            return layer;

        for (auto* sub : layer->subLayers)
            if (sub->isSelected())
                return sub;
    }
    return nullptr;
}

// Looks at top-level layers only. The result 0 means either that the base is selected or that no
// top-level layer is.
int LayerManager::getSelectedIndex()
{
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i]->isSelected())
            return (int) i;
    return 0;
}

std::vector<Layer*> LayerManager::getSelectedLayers()
{
    std::vector<Layer*> result;
    for (auto* layer : layers)
        if (layer->isSelected())
            result.push_back (layer);
    return result;
}

// Starts at 1 because the base layer is never a candidate.
Layer* LayerManager::findFixedPositionLayer()
{
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isFixedPosition())
            return layers[i];
    return nullptr;
}

void LayerManager::moveFixedPositionLayerDown()
{
    if (layers.size() < 2 || layers[1]->isFixedPosition())
        return;

    auto* fixed = findFixedPositionLayer();
    if (fixed == nullptr)
        return;

    // The layer at index 1 was ruled out above, so index is at least 2 here. Erasing only drops
    // the pointer, and position 1 still exists for the insertion that follows.
    const int index = indexOf (fixed);
    layers.erase (layers.begin() + index);
    layers.insert (layers.begin() + 1, fixed);
}

// For a sub-layer the question is asked about its parent's position. Only the visible flag counts,
// so a hidden layer that is always rendered does not make this true.
bool LayerManager::hasVisibleLayerAbove (Layer* layer)
{
    if (layer == nullptr)
        return false;

    layer->manager = this;
    auto* reference = layer->parent != nullptr ? layer->parent : layer;
    const int index = indexOf (reference);

    if (index < 0)
        return false;

    for (size_t i = (size_t) index + 1; i < layers.size(); ++i)
        if (layers[i]->isVisible())
            return true;
    return false;
}

void LayerManager::markAllDirty()
{
    for (auto* layer : layers)
        layer->setDirty (true);
}

// Marks the layer itself and those above it that depend on lower layers; independent ones keep
// their caches. For an unlisted layer k equals the layer count, so the loop does nothing and only
// that layer is marked.
void LayerManager::invalidateFrom (Layer* layer, bool render)
{
    const int found = indexOf (layer);
    const int k = found < 0 ? (int) layers.size() : found;

    for (int i = (int) layers.size() - 1; i >= k; --i)
        if (layers[(size_t) i]->dependsOnLowerLayers || layers[(size_t) i] == layer)
            layers[(size_t) i]->setDirty (true);

    if (layer != nullptr)
        layer->setDirty (true);

    if (render)
        requestRender (nullptr);
}

// Leaves the given layer alone and reports whether anything above it needs rendering. An
// independent layer counts only if it was already dirty. An unlisted layer gives false.
bool LayerManager::invalidateAbove (Layer* layer, bool render)
{
    const int found = indexOf (layer);
    const int k = found < 0 ? (int) layers.size() : found;
    bool any = false;

    for (int i = (int) layers.size() - 1; i > k; --i)
    {
        auto* above = layers[(size_t) i];

        if (above->dependsOnLowerLayers)
        {
            above->setDirty (true);
            any = true;
        }
        else if (above->isDirty())
        {
            any = true;
        }
    }

    if (render)
        requestRender (nullptr);
    return any;
}

void LayerManager::requestRender (const FloatBox* area)
{
    if (callback != nullptr)
        callback->requestPreviewRender (true, area);
}

// Stores a copy for the next renderLayers call only. The returned pointer lets the caller adjust
// that copy, and stays valid until that render consumes it or another call replaces it.
RenderContext* LayerManager::setRenderContext (const RenderContext& context)
{
    pendingContext = std::make_unique<RenderContext> (context);
    return pendingContext.get();
}

bool LayerManager::isShown (Layer* layer)
{
    return layer->isVisible() || layer->isAlwaysRendered();
}

//==============================================================================
SxImageRgbaBytes* LayerManager::renderLayers (const FloatBox* area, bool flag, bool returnCopy)
{
    RenderContext context;
    // Without an owner there is no preview: render at full scale.
    context.scale = callback != nullptr ? callback->getPreviewScale() : 1.0f;
    context.economy = economy;
    context.renderFlag = flag;

    if (pendingContext != nullptr)
    {
        // The stored context replaces the whole one built above, including scale, economy and
        // render flag. Its area is still overwritten below.
        context = *pendingContext;
        pendingContext.reset();
    }

    const int n = (int) layers.size();
    if (n == 0)
        return nullptr;

    if (area != nullptr)
    {
        context.area = *area;
    }
    else
    {
        auto* base = layers[0]->getPictureForSize (&context);
        if (base == nullptr)
            return nullptr; // a base layer without an image has nothing to render

        // The far edges are the last pixel's coordinates: a 640 x 480 picture gives 0, 0, 639,
        // 479.
        context.area = FloatBox (0.0f, 0.0f, (float) (base->width - 1), (float) (base->height - 1));
    }

    bool needsSecondPass = false;
    for (int i = 1; i < n; ++i)
        needsSecondPass = needsSecondPass || layers[(size_t) i]->hasSecondPass();
    // The base image may be given up only when a single effect reads it, in a whole-image render
    // without second passes. The request is one-shot, hence the reset that follows.
    const bool baseDisposable = baseImageDisposable && area == nullptr && n == 2 && ! needsSecondPass;
    baseImageDisposable = false;

    int lastRendered = -1;

    for (int i = 0; i < n; ++i)
    {
        auto* layer = layers[(size_t) i];
        context.inputDisposable = baseDisposable && i == 1 && context.input == context.baseImage;
        // Each layer gets its own snapshot, taken before its output is requested, with the input
        // and base image as they stand at that point.
        layer->renderContext = context;
        const bool shown = i == 0 || isShown (layer);

        if (shown)
        {
            auto* out = layer->getOutput (&context);

            if (out == nullptr)
            {
                if (i == 0)
                    return nullptr;
                // A layer that produced nothing is passed over like a hidden one.
            }
            else
            {
                context.input = out;
                lastRendered = i;
                if (i == 0)
                    context.baseImage = out;
            }
        }

        // In economy mode a lower output is dropped once the layer above has its own. With four
        // shown layers, rendering layer 2 frees layer 1's output and rendering layer 3 frees layer
        // 2's; the base is never freed because i starts at 2.
        if (economy && n > 2 && i > 1 && shown && layer->outputImage != nullptr)
        {
            auto* below = layers[(size_t) i - 1];
            auto* consumed = below->outputImage;

            // Never free the image that is still in use as the current input or the base
            // image (a layer may hand its input on unchanged).
            if (consumed != nullptr && ! below->hasSecondPass() && consumed != context.input &&
                consumed != context.baseImage)
            {
                below->deleteOutputImage();
            }
        }
    }

    SxImageRgbaBytes* result = context.input;
    if (result == nullptr)
        return nullptr;

    if (! needsSecondPass)
    {
        if (! returnCopy)
            return result;

        auto* producer = layers[(size_t) lastRendered];

        // Hand the cache over only when it really is the producer's own output; anything else
        // (the base image, an image a layer does not own) is copied.
        if (lastRendered > 0 && producer->outputImage == result)
        {
            // Clearing the pointer passes ownership to the caller without a pixel copy. The layer
            // then has no cache and must render again next time.
            producer->outputImage = nullptr;
            return result;
        }
        return result->clone();
    }

    // Second passes run after the whole first pass, so context.input is now the final first-pass
    // image for all of them. The last non-null result wins; if none is produced, the first-pass
    // image stays.
    for (int i = 1; i < n; ++i)
    {
        auto* layer = layers[(size_t) i];
        const bool shown = isShown (layer);

        if (shown && layer->hasSecondPass())
            if (auto* r = layer->renderSecondPass (&context))
                result = r;

        if (economy && n > 2 && i > 1 && shown && layer->secondPassImage != nullptr)
        {
            auto* below = layers[(size_t) i - 1];
            if (below->secondPassImage != nullptr && below->secondPassImage != result)
                below->deleteSecondPassImage();
        }
    }

    return returnCopy ? result->clone() : result;
}

//==============================================================================
void LayerManager::appendLayer (Layer* layer)
{
    if (layer == nullptr)
        return;

    layer->manager = this;
    layers.push_back (layer);
}

// The position is clamped: with three layers, index -1 inserts at the front and index 9 appends.
void LayerManager::insertLayerAfterIndex (Layer* layer, int index)
{
    if (layer == nullptr)
        return;

    layer->manager = this;
    const int position = juce::jlimit (0, (int) layers.size(), index + 1);
    layers.insert (layers.begin() + position, layer);
}

void LayerManager::insertLayerBefore (Layer* newLayer, Layer* existing)
{
    if (newLayer == nullptr)
        return;

    newLayer->manager = this;
    const int index = indexOf (existing);
    if (index < 0)
        return;

    layers.insert (layers.begin() + index, newLayer);
}

void LayerManager::replaceLayer (Layer* newLayer, Layer* oldLayer)
{
    if (newLayer != nullptr)
        newLayer->manager = this;

    // Inserted first because the old layer marks the position and is deleted by the removal. A
    // null new layer makes this a plain removal.
    insertLayerBefore (newLayer, oldLayer);
    removeLayer (oldLayer);
}

void LayerManager::replaceEffectLayer (Layer* layer, bool deleteOld)
{
    if (layers.size() >= 2)
    {
        if (deleteOld)
            removeLayer (layers[1]);
        else
            layers.erase (layers.begin() + 1);
    }

    if (layer == nullptr)
        return;

    layer->manager = this;
    layers.push_back (layer);
    layer->setDirty (true);
}

void LayerManager::removeLayer (Layer* layer)
{
    int k = 0;
    const int index = indexOf (layer);

    if (index >= 0)
    {
        k = index;
        // Must come before the erase, because it finds the layers above through this layer's
        // index.
        invalidateFrom (layer, false);
        layers.erase (layers.begin() + index);
        delete layer;
    }

    // The layers above have moved down by one, so the scan starts at the removed index. If the
    // layer was not listed, k is still 0 and the whole stack is scanned.
    for (int i = (int) layers.size() - 1; i >= k; --i)
        if (layers[(size_t) i]->dependsOnLowerLayers)
            layers[(size_t) i]->setDirty (true);
}

// Unlike removeLayer, this neither deletes the layer nor marks others dirty; ownership passes to
// the caller.
void LayerManager::detachLayer (Layer* layer)
{
    const int index = indexOf (layer);
    if (index >= 0)
        layers.erase (layers.begin() + index);
}

// With deleteLayers false the pointers are merely dropped, so the caller must already hold the
// layers to delete them later.
void LayerManager::clearLayers (bool includeBase, bool deleteLayers)
{
    if (! includeBase)
    {
        // Works from the top down and stops at the base, so no dependent layer is left above a
        // removed one and no dirty marking is needed.
        while (layers.size() > 1)
        {
            auto* top = layers.back();
            layers.pop_back();
            if (deleteLayers)
                delete top;
        }
        return;
    }

    while (! layers.empty())
    {
        if (deleteLayers)
        {
            removeLayer (layers.front());
        }
        else
        {
            layers.erase (layers.begin());
        }
    }
}

Layer* LayerManager::getFirstEffectLayer()
{
    return layers.size() >= 2 ? layers[1] : nullptr;
}
