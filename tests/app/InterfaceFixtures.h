#pragma once
// A main component with the product's seven looks and the whole interface built, for the
// interface tests and benchmarks. Render requests and undo snapshots are counted; with
// countOnly set, render requests go no further (no render thread is started).
#include "app/GenericAppComponentLayers.h"
#include "effects/GrungeLooks.h"
#include "effects/LayerManager.h"
#include "toolkit/SxTabs.h"
#include "imagecore/pixels/SxImage.h"
#include <atomic>
#include <memory>
#include <vector>

namespace tw::test
{
// Counts every render of the stack, on whichever thread it runs.
class CountingLayerManager : public LayerManager
{
public:
    SxImageRgbaBytes* renderLayers (const FloatBox* area, bool flag, bool returnCopy) override
    {
        ++renders;
        return LayerManager::renderLayers (area, flag, returnCopy);
    }
    std::atomic<int> renders { 0 };
};

class InterfaceTestComponent : public GenericAppComponentLayers
{
public:
    explicit InterfaceTestComponent (bool countRendersOnly = true)
        : countOnly (countRendersOnly)
    {
        initialiseApp();
        buildInterface();
    }
    ~InterfaceTestComponent() override
    {
        discardPreviewRender();
        if (layerManager != nullptr)
            if (auto* layer = layerManager->getFirstEffectLayer())
                layer->releaseUserInterface();
        if (effectPageSwitcher != nullptr)
            effectPageSwitcher->clearPages();
        releaseDocument();
    }

    juce::String getAppName() const override { return "Tarnishworks"; }
    void registerEffects() override
    {
        for (auto* prototype : createGrungeLookPrototypes())
        {
            looks.emplace_back (prototype);
            addEffectToGroup (prototype);
        }
    }
    void requestPreviewRender (bool showActivityFlag, const FloatBox* area) override
    {
        ++renderRequests;
        if (! countOnly)
            GenericAppComponentLayers::requestPreviewRender (showActivityFlag, area);
    }
    LayerManager* createLayerManager() override { return new CountingLayerManager(); }
    int stackRenders() const { return static_cast<CountingLayerManager*> (layerManager)->renders.load(); }
    void pushUndoState() override
    {
        ++undoPushes;
        GenericAppComponentLayers::pushUndoState();
    }

    // A photo of w x h with a gradient, opened as a fresh project.
    void openPhoto (int w, int h)
    {
        std::unique_ptr<SxImageRgbaBytes> photo (SxImageRgbaBytes::create (w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                photo->setPixel (0xffu | ((juce::uint32) (x * 255 / w) << 8) | ((juce::uint32) (y * 255 / h) << 16) |
                                     (90u << 24),
                                 x, y);
        finishOriginalCopy(); // the worker may still be copying the photo being replaced
        sourceImage = std::move (photo);
        startFreshProject (false);
    }

    // The prototype of the look with that type name.
    int lookIndex (const juce::String& typeName)
    {
        return findPrototypeIndex ([&] (Layer& l) { return l.getTypeName() == typeName; });
    }

    bool countOnly;
    int renderRequests = 0;
    int undoPushes = 0;
    // Declared after nothing that uses them at destruction: the component forgets the prototypes
    // (releaseDocument) before they go.
    std::vector<std::unique_ptr<Layer>> looks;
};
} // namespace tw::test
