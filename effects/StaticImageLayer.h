#pragma once
#include "effects/Layer.h"

class SxImageAlphaByte;

// The base layer at index 0 of every document's stack. It renders nothing: its output is the
// image the application puts into it, and it hands the layers above a coverage mask of that
// image's size through the render context.
class StaticImageLayer : public Layer
{
public:
    StaticImageLayer() = default;
    ~StaticImageLayer() override;

    juce::String getClassName() const override { return "StaticImageLayer"; }
    Layer* createInstance() override { return new StaticImageLayer(); }

    // Clears the dirty flag, clips the context's area to the image (an empty area becomes the
    // whole image, but leaves the mask as it is), clears that area of the coverage mask, stores
    // the mask in the context and returns the image itself, which stays the application's. Null
    // while no image is set.
    SxImageRgbaBytes* getOutput (RenderContext* context) override;
    // The image itself, without handing the coverage mask out: a mask nobody was given yet is
    // still clear for the render that follows (not cleared a second time).
    SxImageRgbaBytes* getPictureForSize (RenderContext*) override { return image; }

    // The image the layer outputs; set by the application, never deleted by the layer.
    SxImageRgbaBytes* image = nullptr;
    // One byte per pixel of image, owned; null until the first render.
    SxImageAlphaByte* coverageMask = nullptr;

private:
    // True from the mask's creation (cleared) until it is first handed out: until then no layer can
    // have marked it, so the first render does not clear it again (12 MB for a full-size picture).
    bool coverageMaskClear = false;
};
