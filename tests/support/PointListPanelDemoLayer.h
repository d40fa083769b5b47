#pragma once
#include "effects/Layer.h"

class BrushPointListAddonEffectUI;

namespace tw::test
{
// A layer that carries the stroke mask with its own brush panel, as an effect layer would, so that
// tests and the gallery drive it through the real layer calls. It is a layer of its own rather than
// one more add-on on AddonDemoLayer: the hand-tint add-ons store their brush settings under the
// same keys, so on one layer the state could not hold both, and that layer's tools, keys and
// render belong to the add-ons it already has.
//
// Its effect turns the picture grey where the strokes paint (the mask starts clear).
class PointListPanelDemoLayer : public Layer
{
public:
    PointListPanelDemoLayer();

    juce::String getClassName() const override { return "PointListPanelDemoLayer"; }
    void render (RenderContext* context) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Owned by the layer, as every add-on is.
    BrushPointListAddonEffectUI* brushes = nullptr;
};
} // namespace tw::test
