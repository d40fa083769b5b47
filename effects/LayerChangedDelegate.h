#pragma once

class Layer;

// Told which layer is current after the layer panel selected, added or removed layers. It lives
// with the layers rather than with the panel so that on-image tools, which may not see the panel,
// can follow the selection.
class LayerChangedDelegate
{
public:
    virtual ~LayerChangedDelegate() = default;
    virtual void layerChanged (Layer* layer) = 0;
};
