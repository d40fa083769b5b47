#pragma once
#include <JuceHeader.h>

struct FloatBox;
class Layer;

// How a layer stack talks to its owner (the application component, or the preset-thumbnail
// renderer with its private stack).
class LayerManagerCallback
{
public:
    virtual ~LayerManagerCallback() = default;

    // Starts a preview render of the area (null: the whole image); does nothing while one runs.
    virtual void requestPreviewRender (bool showActivity, const FloatBox* area) = 0;
    virtual void layersChanged (bool flag, const FloatBox* area) = 0;
    // Scale of the preview relative to the source image.
    virtual float getPreviewScale() { return 1.0f; }
    virtual void layerSelected (Layer* layer) {}
};
