#pragma once
#include "effects/Layer.h"
#include "tools/placement/SxFunStuffPlacementTool.h"
#include <memory>
#include <vector>

namespace tw::test
{
// A layer that holds placed pictures and bubbles, as a layer of fun stuff would, so that the
// layer tool can be driven through a real layer stack. It draws each item's picture through the
// item's transform over its input and records what the tools tell it.
class FunItemLayer : public Layer, public SxFunStuffPlacementToolCallback
{
public:
    struct Change
    {
        SxFunItem* item;
        SxPlacement before;
        SxPlacement after;
        bool final;
    };

    FunItemLayer() = default;
    ~FunItemLayer() override;

    juce::String getClassName() const override { return "FunItemLayer"; }
    void render (RenderContext* context) override;
    // Draws each item's picture through its transform onto the image, first item at the bottom.
    void drawItemsOnto (SxImageRgbaBytes& image);

    // Takes the item and appends it on top of the layer's others.
    SxFunItem& add (std::unique_ptr<SxFunItem> item);

    std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool*) override { return items; }
    void itemChanged (SxFunStuffPlacementTool* tool, SxFunItem* item, SxPlacement before, FloatBox* area,
                      bool final) override;
    void removeItem (SxFunItem* item) override;
    void addItem (SxFunStuffPlacementTool* tool, std::unique_ptr<SxFunItem> item) override;
    void itemSelected (SxFunStuffPlacementTool*, SxFunItem* item) override { selections.push_back (item); }
    void resetItem (SxFunItem* item) override { resets.push_back (item); }
    bool rendersWhileDragging() override { return true; }
    void paintOverlayExtras (SxFunStuffPlacementTool*, juce::Graphics&, SxToolDocument*) override {}

    std::vector<SxFunItem*> items; // owned
    std::vector<Change> changes;
    std::vector<SxFunItem*> selections;
    std::vector<SxFunItem*> resets;
};
} // namespace tw::test
