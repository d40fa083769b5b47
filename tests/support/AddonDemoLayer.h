#pragma once
#include "effects/Layer.h"

class EllipseAddon;

namespace tw::test
{
// A layer that carries the detail-ellipse add-on, as an effect layer would, so that tests and the
// gallery drive the add-on through the real layer calls. Its effect turns the picture grey; the
// add-on's mask decides how much of the grey shows (255 all grey, 0 the input untouched).
class AddonDemoLayer : public Layer
{
public:
    AddonDemoLayer();

    juce::String getClassName() const override { return "AddonDemoLayer"; }
    void render (RenderContext* context) override;

    EllipseAddon* ellipses = nullptr; // owned by the layer, as every add-on is
};
} // namespace tw::test
