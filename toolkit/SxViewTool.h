#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>
#include <functional>
#include <vector>

class SxViewTool;

// The image view as its tools see it: its component, the pointer events that are down, and its
// zoom and pan. The image view implements it; tools never see the frame's classes.
class SxToolDocument
{
public:
    virtual juce::Component& getViewComponent() = 0;
    // Copies of the pointer events that are down, at most one per input source.
    virtual std::vector<juce::MouseEvent> getTouchPoints() const = 0;
    virtual float getZoom() const = 0;
    // The displayed image's pixel size as (width, height); (0, 0) without an image.
    virtual SxPoint getImageSize() = 0;
    virtual void setZoom (float zoomValue, bool animated) = 0;
    virtual void setZoomAnimated (float zoomValue, const SxPoint& focus, bool animated) = 0;
    virtual void fitInWindow (bool animated) = 0;
    // Moves the image by delta (view pixels) within the view's limits; a refused component of the
    // delta is set to 0.
    virtual void clampPan (SxPoint& delta) = 0;
    virtual SxViewTool* getCurrentTool() const = 0;
    virtual void setCurrentTool (SxViewTool* tool) = 0;

    // Mappings between image pixels and view pixels: view = image x zoom + pan offset. Weight and
    // extras of a point travel unchanged.
    virtual SxPoint viewPointToImage (SxPoint p) const = 0;
    virtual SxPoint imagePointToView (const SxPoint& p) const = 0;
    virtual FloatBox imageRectToView (FloatBox r) const = 0;
    // (0, 0, width - 1, height - 1) of the shown image; all zero without one.
    virtual FloatBox getImageBounds() = 0;
    // The shown image's rectangle in view pixels, inclusive; all zero without one.
    virtual FloatBox getVisibleImageArea() = 0;
    // max(width, height) / 1024 of the shown image: sizes that should look the same on any photo
    // are multiplied by it.
    virtual float getPreviewScale() = 0;

protected:
    ~SxToolDocument() = default;
};

// What the image view asks of the current tool: whether it is active, the pointer events, the
// two paint passes and a cursor refresh after zooming. The tools base implements it; the view
// stores itself as the tool's document before each call.
class SxViewTool
{
public:
    virtual ~SxViewTool() = default;

    virtual bool isActive() = 0;
    virtual void setDocument (SxToolDocument* view) = 0;

    virtual void toolMouseDown (const juce::MouseEvent&) {}
    virtual void toolMouseDrag (const juce::MouseEvent&) {}
    virtual void toolMouseUp (const juce::MouseEvent&) {}
    virtual void toolMouseMove (const juce::MouseEvent&) {}
    virtual void toolMouseEnter (const juce::MouseEvent&) {}
    virtual void toolMouseExit (const juce::MouseEvent&) {}

    // Under the image, before anything of the view is drawn.
    virtual void paintUnderlay (juce::Graphics&) {}
    // Over everything; imageRect is the image's rectangle in view coordinates (inclusive edges).
    virtual void paintOverlay (juce::Graphics&, const FloatBox& imageRect) {}
    virtual void updateCursor() {}
};

// Which finger (input source) a pointer event comes from. The view's touch list and the tools'
// two-finger gestures ask here rather than the event itself, so that tests can play several
// fingers on systems whose framework offers only one pointer source.
namespace sxtouch
{
int sourceIndex (const juce::MouseEvent& e);
// Replaces the answer; an empty function restores the event's own source index.
void setIndexer (std::function<int (const juce::MouseEvent&)> indexer);
} // namespace sxtouch
