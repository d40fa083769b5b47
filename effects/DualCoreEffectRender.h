#pragma once
#include "effects/Layer.h"

// A layer whose effect can be rendered in two horizontal bands at once: the upper band on one
// worker thread and the lower band on another, each band with a few extra rows of overlap so
// that neighbourhood filters see across the seam.
//
// The band operations run at the same time on two threads: they may read the source view and
// the layer's settings, and must write only their own band image.
class DualCoreEffectLayer : public Layer
{
public:
    // Renders the upper band into band. source shows the same rows of the work image, unchanged.
    virtual void renderTopHalf (RenderContext* context, SxImageRgbaBytes* band, SxImageRgbaBytes* source) = 0;
    // Renders the lower band into band.
    virtual void renderBottomHalf (RenderContext* context, SxImageRgbaBytes* band, SxImageRgbaBytes* source) = 0;
    // Overlap rows per unit of scale.
    virtual float getHalfOverlap() = 0;
    // Holds the input before and the result after a split render; the output image by default.
    virtual SxImageRgbaBytes* getWorkImage() { return outputImage; }
    // Fills the work image before the split; by default copies the context's input into it.
    virtual void prepareWorkImage (RenderContext* context);
};

// Renders a DualCoreEffectLayer's effect split across two threads and stitches the bands back
// into its work image. Both threads have finished when run returns.
class DualCoreEffectRender
{
public:
    static void run (DualCoreEffectLayer* layer, RenderContext* context);
};
