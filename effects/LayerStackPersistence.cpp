// Saving a layer stack to a property set and rebuilding it from one: the whole stack (projects,
// presets, undo snapshots) and a preset of the selected layers.
#include "effects/EffectRegistry.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/LayerManagerCallback.h"
#include "effects/EffectHost.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>

namespace
{
// With stem "ClassName" and index 3 the key is "ClassName3". The loaders build their keys here,
// and the result must match what writeLayer joins by hand.
juce::String numbered (const char* stem, int index)
{
    return juce::String (stem) + juce::String (index);
}

// Stem "SubLayerClassName", layer "2" and j = 0 give "SubLayerClassName2Sub0". The "Sub" between
// the two numbers keeps layer 1, sub-layer 12 apart from layer 11, sub-layer 2.
juce::String subNumbered (const char* stem, const juce::String& layerIndex, int j)
{
    return juce::String (stem) + layerIndex + "Sub" + juce::String (j);
}

// The indexes i in [first, last] for which prefix + i is a key of the set, in ascending order.
// Walking the keys that exist, rather than counting up to a stored count, keeps a damaged or
// hostile count from spinning: an index without its class-name key is skipped by the readers
// anyway.
std::vector<int> indexesOfKeys (const SxPropertySet& set, const juce::String& prefix, juce::int64 first,
                                juce::int64 last)
{
    std::vector<int> result;
    // The framework gives no const access to the key list; it is only read here.
    const auto keys = const_cast<SxPropertySet&> (set).getAllProperties().getAllKeys();

    for (const auto& key : keys)
    {
        // The prefix has to match from the first character, so "ClassName" does not pick up
        // "SubLayerClassName2Sub0".
        if (! key.startsWith (prefix))
            continue;

        const auto digits = key.substring (prefix.length());
        // Ten digits are enough for any int and stay well inside 64 bits, so the range check below
        // compares the true value instead of an overflowed one.
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 10)
            continue;

        const auto value = digits.getLargeIntValue();
        // Only the canonical spelling the writers produce ("7", not "07").
        if (juce::String (value) != digits || value < first || value > last)
            continue;

        // The cast keeps the value because the callers take last from an int count.
        result.push_back ((int) value);
    }

    // Sorting by number puts 2 before 10, which key text would not; the loaders append in this
    // order, so it decides the stacking. std::unique drops only neighbouring equals and therefore
    // needs the sorted list.
    std::sort (result.begin(), result.end());
    result.erase (std::unique (result.begin(), result.end()), result.end());
    return result;
}

// A new layer of the named class, joined to the stack and its owner; null when no effect has that class.
std::unique_ptr<Layer> createStackLayer (const juce::String& className, LayerManager* manager, LayerCallback* owner)
{
    std::unique_ptr<Layer> layer (EffectRegistry::createByClassName (className));
    if (layer != nullptr)
    {
        // Both back pointers are set before the caller loads any settings into the layer.
        layer->manager = manager;
        layer->owner = owner;
    }
    return layer;
}

// Everything about one layer is filed under the same index text: for "2" that is ClassName2,
// EffectDictionary2, SubLayerCount2 and the numbered sub-layer keys.
void writeLayer (SxPropertySet& set, Layer* layer, const juce::String& index, const LayerSaveOptions& options,
                 bool nested)
{
    set.setString ("ClassName" + index, layer->getClassName());

    SxPropertySet settings;
    layer->saveState (settings, options);

    if (nested)
        set.addChildSet (settings, "EffectDictionary" + index);
    else
        LayerManager::storeSetAsText (settings, set, "EffectDictionary" + index);

    // The nested choice covers only the layer's own settings; sub-layers are written as text
    // either way, and readSubLayers reads them only as text.
    LayerManager::storeSubLayers (set, *layer, index, options);
}
} // namespace

//==============================================================================
void LayerManager::storeSetAsText (const SxPropertySet& toStore, SxPropertySet& target, const juce::String& key)
{
    target.setChildPlist (key, toStore);
}

SxPropertySet LayerManager::readSetFromText (const SxPropertySet& source, const juce::String& key)
{
    return source.getChildPlist (key);
}

void LayerManager::storeSubLayers (SxPropertySet& set, const Layer& layer, const juce::String& index,
                                   const LayerSaveOptions& options)
{
    // The count is written even when it is 0. A reader then asks for indexes 0 to -1 and finds
    // none.
    set.setInt ("SubLayerCount" + index, (int) layer.subLayers.size());

    for (size_t j = 0; j < layer.subLayers.size(); ++j)
    {
        auto* sub = layer.subLayers[j];
        set.setString (subNumbered ("SubLayerClassName", index, (int) j), sub->getClassName());

        SxPropertySet subSettings;
        sub->saveState (subSettings, options);
        storeSetAsText (subSettings, set, subNumbered ("SubLayerEffectDictionary", index, (int) j));
    }
}

void LayerManager::saveLayers (SxPropertySet& set, const LayerSaveOptions& options)
{
    // The base layer is left out of the count, so a stack of four stores 3 and uses keys 1 to 3,
    // each equal to the layer's stack index.
    set.setInt ("LayerCount", (int) layers.size() - 1);
    set.setInt ("SelectedLayer", getSelectedIndex());

    for (size_t i = 1; i < layers.size(); ++i)
        writeLayer (set, layers[i], juce::String ((int) i), options, options.storeNested);
}

void LayerManager::saveSelectedLayers (SxPropertySet& set)
{
    const LayerSaveOptions none;
    std::vector<Layer*> chosen;

    // Starting at 1 leaves the base layer out even when it is selected.
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isSelected())
            chosen.push_back (layers[i]);

    set.setInt ("LayerCount", (int) chosen.size());

    // Keys follow the position among the chosen layers, not in the stack: selected layers 2 and 5
    // are written as 0 and 1, bottom first.
    for (size_t k = 0; k < chosen.size(); ++k)
        writeLayer (set, chosen[k], juce::String ((int) k), none, false);
}

void LayerManager::readSubLayers (const SxPropertySet& set, Layer* layer, const juce::String& index,
                                  LayerCallback* layerOwner, const LayerSaveOptions& options)
{
    const juce::int64 count = set.getIntValue ("SubLayerCount" + index, 0);

    // The prefix ends in "Sub", so reading layer 1 does not take the keys of layer 12. A missing
    // count reads as 0 and gives an empty range.
    for (int j : indexesOfKeys (set, "SubLayerClassName" + index + "Sub", 0, count - 1))
    {
        auto sub = createStackLayer (set.getValue (subNumbered ("SubLayerClassName", index, j)), this, layerOwner);
        if (sub == nullptr)
            continue;
        sub->parent = layer;

        const auto dictionaryKey = subNumbered ("SubLayerEffectDictionary", index, j);
        if (! set.containsKey (dictionaryKey))
            continue; // a sub-layer without its settings is dropped

        auto settings = readSetFromText (set, dictionaryKey);
        sub->loadState (settings, options);
        sub->manager = this;
        // Until this release the unique_ptr owns the sub-layer, so each continue above deletes it.
        // Skipped entries leave no gap in subLayers.
        layer->subLayers.push_back (sub.release());
    }
}

void LayerManager::loadLayers (SxPropertySet& set, LayerCallback* layerOwner, const LayerSaveOptions& options,
                               bool render)
{
    auto& app = EffectHost::getInstance();
    const int selectedIndex = set.getIntValue ("SelectedLayer", -1);
    const juce::int64 count = set.getIntValue ("LayerCount", 0);

    // Undo shortcut: when the snapshot has the stack's exact shape, only the layer that was
    // being edited reloads, and the others keep their caches.
    if (options.storeNested && (juce::int64) layers.size() == count + 1 && selectedIndex == getSelectedIndex())
    {
        // saveLayers does not write this key. A snapshot without it yields -1 and takes the full
        // rebuild below.
        const int active = set.getIntValue ("ActiveUndoLayer", -1);

        if (active >= 0 && active < (int) layers.size())
        {
            bool sameClasses = true;
            // Equal counts do not prove equal layers, so the class names are compared too; one
            // mismatch falls through to the rebuild, before anything has been changed.
            for (size_t i = 1; i < layers.size() && sameClasses; ++i)
                sameClasses = set.getValue (numbered ("ClassName", (int) i)) == layers[i]->getClassName();

            if (sameClasses)
            {
                auto settings = set.getChildSet (numbered ("EffectDictionary", active));
                layers[(size_t) active]->loadState (settings, options);

                if (callback != nullptr)
                    callback->requestPreviewRender (app.readsLayerLists(), nullptr);
                return;
            }
        }
    }

    // Only the layers above the base go; the base stays at index 0 with its image. Each one leaves
    // the list before it is deleted, so the stack does not hold a pointer to a dying layer.
    while (layers.size() > 1)
    {
        auto* top = layers.back();
        layers.pop_back();
        delete top;
    }

    // A negative maximum means no limit.
    const int maximum = app.getMaximumLayerCount();

    for (int i : indexesOfKeys (set, "ClassName", 1, count))
    {
        if (maximum >= 0 && (int) layers.size() - 1 >= maximum)
            break; // a stack never grows beyond the application's limit

        // An unknown class is skipped and the later layers close up: if 2 of 1, 2, 3 is unknown,
        // layer 3 lands at stack index 2.
        auto layer = createStackLayer (set.getValue (numbered ("ClassName", i)), this, layerOwner);
        if (layer == nullptr)
            continue;

        const auto dictionaryKey = numbered ("EffectDictionary", i);
        // The options must ask for the same form the set was saved in, since the nested set and
        // the text share one key.
        auto settings = options.storeNested ? set.getChildSet (dictionaryKey) : readSetFromText (set, dictionaryKey);
        layer->loadState (settings, options);
        layer->manager = this;

        // Sub-layers are looked up by the saved number i, which can differ from the layer's new
        // stack position.
        readSubLayers (set, layer.get(), juce::String (i), layerOwner, options);
        appendLayer (layer.release());
    }

    // A selection already present after loading wins over the stored index.
    if (getSelectedLayer() == nullptr && layers.size() >= 2)
    {
        const int top = (int) layers.size() - 1;
        // With the top at 3, a stored 2 is kept, while -1, 0 or 5 selects 3.
        const int index = (selectedIndex < 1 || selectedIndex > top) ? top : selectedIndex;
        selectLayer (layers[(size_t) index], true);
    }

    if (render)
        requestRender (nullptr);
}

bool LayerManager::appendLayersFromPreset (SxPropertySet& set, LayerCallback* layerOwner)
{
    const juce::int64 count = set.getIntValue ("LayerCount", 0);
    const int maximum = EffectHost::getInstance().getMaximumLayerCount();

    // The check runs before any layer is made, and in 64 bits so that a huge count cannot
    // overflow. With five effect layers and a maximum of 8, a count of 3 passes and 4 is refused.
    if (maximum >= 0 && (juce::int64) layers.size() - 1 + count > maximum)
        return false;

    const LayerSaveOptions none;

    for (int k : indexesOfKeys (set, "ClassName", 0, count - 1))
    {
        auto layer = createStackLayer (set.getValue (numbered ("ClassName", k)), this, layerOwner);
        if (layer == nullptr)
            continue;

        const auto dictionaryKey = numbered ("EffectDictionary", k);
        // Unlike a sub-layer, a layer without stored settings is still added, in the state it was
        // created with and without reading sub-layers.
        if (set.containsKey (dictionaryKey))
        {
            auto settings = readSetFromText (set, dictionaryKey);
            layer->loadState (settings, none);
            layer->manager = this;
            readSubLayers (set, layer.get(), juce::String (k), layerOwner, none);
        }

        appendLayer (layer.release());
    }

    // The top layer becomes the only selected one; if every class was unknown, that is the layer
    // that was on top before.
    if (layers.size() >= 2)
        selectLayer (layers.back(), true);

    requestRender (nullptr);
    return true;
}
