#pragma once
// A product with layer mode switched on: the whole interface built, three small looks (one of
// them pinned directly above the photo), render requests counted instead of run, and the
// selection reports of the layer panel recorded.
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/EffectRegistry.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/SubLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "panels/LayerController.h"
#include "panels/LayerItem.h"
#include "toolkit/SxTabs.h"
#include <memory>
#include <vector>

namespace tw::test
{
// A look with one stored setting; the base layer's name, opacity and visibility are stored too.
class RowLook : public Layer
{
public:
    RowLook (juce::String clsIn, juce::String typeIn, bool fixedIn = false)
        : cls (clsIn)
        , type (typeIn)
        , fixed (fixedIn)
    {
    }
    juce::String getClassName() const override { return cls; }
    juce::String getTypeName() override { return type; }
    bool isFixedPosition() override { return fixed; }
    Layer* createInstance() override { return new RowLook (cls, type, fixed); }
    void copyFrom (Layer* other) override
    {
        Layer::copyFrom (other);
        if (auto* look = dynamic_cast<RowLook*> (other))
            amount = look->amount;
    }
    void saveState (SxPropertySet& set, const LayerSaveOptions& options) override
    {
        Layer::saveState (set, options);
        set.setFloat ("amount", amount);
    }
    void loadState (SxPropertySet& set, const LayerSaveOptions& options) override
    {
        Layer::loadState (set, options);
        amount = (float) set.getDoubleValue ("amount", 0.0);
        setDirty (true);
    }
    void randomize() override {}
    float amount = 0.5f;
    juce::String cls, type;
    bool fixed;
};

// The prototypes live for the whole program, as the effect registry expects.
inline std::vector<Layer*>& rowLookPrototypes()
{
    static RowLook soft ("RowLookSoft", "Soft"), hard ("RowLookHard", "Hard"), pinned ("RowLookPinned", "Pinned", true);
    static std::vector<Layer*> list = []
    {
        std::vector<Layer*> l { &soft, &hard, &pinned };
        for (auto* p : l)
            EffectRegistry::registerPrototype (p);
        return l;
    }();
    return list;
}

class LayerModeTestComponent : public GenericAppComponent
{
public:
    LayerModeTestComponent()
    {
        initialiseApp();
        setSize (1200, 900);
        buildInterface();
        // The side panel in view, with room for the layer list.
        if (effectControlPanel != nullptr)
        {
            sxSetBoundsExpression (*effectControlPanel, {});
            effectControlPanel->setBounds (getWidth() - 256, 33, 256, getHeight() - 33);
        }
    }
    ~LayerModeTestComponent() override
    {
        discardPreviewRender();
        if (layerManager != nullptr)
            for (auto* layer : layerManager->getLayers())
                layer->releaseUserInterface();
        if (effectPageSwitcher != nullptr)
            effectPageSwitcher->clearPages();
        releaseDocument();
    }

    juce::String getAppName() const override { return "Tarnishworks"; }
    bool isLayerMode() override { return true; }
    void registerEffects() override
    {
        for (auto* prototype : rowLookPrototypes())
            addEffectToGroup (prototype);
    }
    void requestPreviewRender (bool, const FloatBox*) override { ++renderRequests; }
    void pushUndoState() override
    {
        ++undoPushes;
        GenericAppComponent::pushUndoState();
    }
    void layersChanged (Layer* selected) override
    {
        reported.push_back (selected);
        GenericAppComponent::layersChanged (selected);
    }
    using GenericAppComponent::layersChanged;

    // A photo of 40 x 30, opened as a fresh project: the stack holds one "Soft" layer.
    void openPhoto()
    {
        std::unique_ptr<SxImageRgbaBytes> photo (SxImageRgbaBytes::create (40, 30));
        photo->fill (0xff406080u);
        finishOriginalCopy(); // the worker may still be copying the photo being replaced
        sourceImage = std::move (photo);
        startFreshProject (false);
        settle();
    }

    // What the add-layer menu does for entry index.
    void addFromMenu (int index)
    {
        addSubLayer (nullptr, index);
        settle();
    }

    // Every row and sub-layer row at the end of its animation.
    void settle()
    {
        if (layerController == nullptr)
            return;
        layerController->animator.cancelAllAnimations (true);
        for (auto* row : layerController->rows)
        {
            row->animator.cancelAllAnimations (true);
            row->setAlpha (1.0f);
        }
    }

    LayerController& panel() { return *layerController; }
    std::vector<LayerItem*>& rows() { return layerController->rows; }
    // The effect layers bottom first, by name (the type name while unnamed).
    juce::StringArray stackNames()
    {
        juce::StringArray names;
        const auto layers = layerManager->getLayers();
        for (size_t i = 1; i < layers.size(); ++i)
            names.add (layers[i]->getDisplayName());
        return names;
    }
    // The rows' layers bottom first, by name.
    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (auto* row : rows())
            names.add (row->layer->getDisplayName());
        return names;
    }
    juce::StringArray selectedNames()
    {
        juce::StringArray names;
        for (auto* layer : layerManager->getSelectedLayers())
            names.add (layer->getDisplayName());
        return names;
    }
    LayerItem* rowNamed (const juce::String& name)
    {
        for (auto* row : rows())
            if (row->layer->getDisplayName() == name)
                return row;
        return nullptr;
    }
    void undo()
    {
        undoLastChange();
        settle();
    }

    int renderRequests = 0;
    int undoPushes = 0;
    std::vector<Layer*> reported;
};
} // namespace tw::test
