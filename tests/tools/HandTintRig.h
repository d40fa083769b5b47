#pragma once
// The hand-tint add-ons' test world: the demonstration layer in a document of the harness's picture
// size, with a settings store that counts its saves and a colour history of its own.
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "support/HandTintDemoLayer.h"
#include "support/ToolHarness.h"
#include "toolkit/SxColourHistoryStore.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTool.h"
#include "tools/addons/HandTintBrushPointListAddon.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

namespace handtinttest
{
// The application's settings file as the toolkit reaches it, counting how often it is saved.
struct CountingSettings : SxSettingsService
{
    juce::PropertySet* getSettingsStore() override { return &store; }
    void saveSettingsStore() override { ++saves; }

    juce::PropertySet store;
    int saves = 0;
};

struct History : SxColourHistoryStore
{
    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    void setChangeCallback (ColorHistoryChangedCallback* c) override { callback = c; }
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return callback; }
    void addColor (const juce::uint32* c) override { colours.insert (colours.begin(), *c); }
    void removeColor (const juce::uint32*) override {}
    void setColors (std::vector<juce::uint32> list) override { colours = std::move (list); }
    void reset() override { colours.clear(); }
    void writePaletteSet (SxPropertySet&) override {}

    std::vector<juce::uint32> colours;
    ColorHistoryChangedCallback* callback = nullptr;
};

// A harness whose frame may show the layer tools (the tools' own option panels).
struct Harness : tw::test::ToolHarness
{
    using ToolHarness::ToolHarness;
    bool showsLayerTools() const override { return layerTools; }
    bool layerTools = false;
};

using Document = tw::test::HarnessDocument;

inline void resetSharedHandTintSettings()
{
    handTintBrushSize = 120.0f;
    handTintBrushOpacity = 1.0f;
    handTintToolSoftness = 1.0f;
    handTintColorVariance = 0.5f;
    handTintSelectedTool = 0;
}

// The services go in before the harness, which copies them into its own set.
struct Services
{
    Services()
    {
        SxServices s = SxServices::current();
        s.settings = &settings;
        s.colourHistory = &history;
        scoped = std::make_unique<SxScopedServices> (s);
    }
    CountingSettings settings;
    History history;
    std::unique_ptr<SxScopedServices> scoped;
};

struct Rig
{
    explicit Rig (bool colorize = false, bool layerTools = false, int w = 400, int h = 300)
        : harness (w, h)
        , doc (harness, w, h)
    {
        Layer::setToolAccess ({ [] (SxTool* tool) { return tool->isActive(); }, [] (SxTool* tool) { delete tool; } });
        resetSharedHandTintSettings();
        harness.layerTools = layerTools;
        layer = std::make_unique<tw::test::HandTintDemoLayer> (colorize);
        layer->owner = &doc;
        layer->buildAddonControls();
        layer->sourceImageChanged (&doc.preview, false);
    }
    ~Rig()
    {
        layer.reset();
        harness.activate (nullptr);
    }

    HandTintBrushPointListAddon& tint() { return *layer->tint; }
    // Drags the tool across the picture from (x0, y) to (x1, y), image pixels.
    void drawWith (SxTool* tool, float x0, float x1, float y)
    {
        harness.activate (tool);
        harness.stroke ({ harness.toView (x0, y), harness.toView ((x0 + x1) * 0.5f, y), harness.toView (x1, y) });
    }
    // A control of that name reported to the layer, as the effect panel's own buttons report.
    void click (const char* name)
    {
        juce::TextButton button (name);
        layer->controlChanged (&button);
    }

    Services services;
    Harness harness;
    Document doc;
    std::unique_ptr<tw::test::HandTintDemoLayer> layer;
};

// The first descendant of parent (itself included) whose component ID is id.
inline juce::Component* findById (juce::Component* parent, const juce::String& id)
{
    if (parent == nullptr)
        return nullptr;
    if (parent->getComponentID() == id)
        return parent;
    for (auto* child : parent->getChildren())
        if (auto* found = findById (child, id))
            return found;
    return nullptr;
}
} // namespace handtinttest
