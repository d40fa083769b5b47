#pragma once
#include "effects/Layer.h"
#include <memory>

class HandTintBrushPointListAddon;
class SxLayoutComponent;

namespace tw::test
{
// A layer that carries one hand-tint add-on, as an effect layer would, so that tests and the
// gallery drive it through the real layer calls: the plain add-on (paint in a chosen colour) or the
// colorize variant (paint in the picture's own colour). It is a layer of its own rather than
// one more add-on on AddonDemoLayer: that layer's stroke-mask add-on names its Fill, Clear and
// Invert buttons and its two brushes as the hand-tint add-on's handlers expect them, so each would
// act on the other's clicks, and one layer would hold two tools of each name.
//
// Its effect turns the picture grey; where the add-on's mask is raised, the plain add-on's colour
// tints the grey and the colorize variant brings the picture's own colour back.
class HandTintDemoLayer : public Layer
{
public:
    explicit HandTintDemoLayer (bool colorize, bool filled = false);
    ~HandTintDemoLayer() override;

    juce::String getClassName() const override { return "HandTintDemoLayer"; }
    void render (RenderContext* context) override;
    bool keyPressed (const juce::KeyPress& key) override;
    // The add-on forgets its tools first, then the panel it filled goes.
    void releaseUserInterface() override;

    // What an effect panel does: the add-on's tools (buildAddonControls), then its panel in a
    // layout 256 pixels wide, laid out. Replaces an earlier panel.
    SxLayoutComponent* buildPanel();

    HandTintBrushPointListAddon* tint = nullptr; // owned by the layer, as every add-on is
    std::unique_ptr<SxLayoutComponent> panel;
};
} // namespace tw::test
