#pragma once
#include "effects/Layer.h"

// A layer that lives inside another layer's sub-layer list rather than in the stack. The layer
// panel creates sub-layers only from the effect registry's sub-layer prototypes.
class SubLayer : public Layer
{
public:
    juce::String getClassName() const override { return "SubLayer"; }
    Layer* createInstance() override { return new SubLayer(); }

    // Called by the panel's rows after they changed the sub-layer (added it, showed or hid it):
    // marks it dirty and re-renders the stack from its parent layer, whose output includes it.
    virtual void subLayerChanged();
};
