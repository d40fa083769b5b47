#pragma once
#include "effects/Layer.h"

class EllipseAddon;
class BrushAddon;
class BrushPointListAddon;

namespace tw::test
{
// A layer that carries the add-ons, as an effect layer would, so that tests and the gallery drive
// them through the real layer calls. They are made in this order: the detail ellipses, the painted
// brush mask (starting full) and the stroke mask (starting full).
//
// Its effect turns the picture grey. How much grey shows at a pixel is the ellipses' mask (255 all
// grey, 0 the input untouched) scaled by the stroke mask; the result is then laid over the input
// through the painted mask (BrushAddon::applyMaskedEffect). Without a mask of either brush the
// ellipses alone decide.
class AddonDemoLayer : public Layer
{
public:
    AddonDemoLayer();

    juce::String getClassName() const override { return "AddonDemoLayer"; }
    void render (RenderContext* context) override;
    // The brush-size keys, offered to the painted mask first.
    bool keyPressed (const juce::KeyPress& key) override;

    // Owned by the layer, as every add-on is.
    EllipseAddon* ellipses = nullptr;
    BrushAddon* brush = nullptr;
    BrushPointListAddon* strokes = nullptr;
};
} // namespace tw::test
