#pragma once
#include "imagecore/FloatBox.h"
#include <JuceHeader.h>

class GenericAppDocument;

// What the image view asks of the current tool: whether it is active, the pointer events, the
// two paint passes and a cursor refresh after zooming. The tools base implements it; the view
// stores itself as the tool's document before each call.
class SxViewTool
{
public:
    virtual ~SxViewTool() = default;

    virtual bool isActive() = 0;
    virtual void setDocument (GenericAppDocument* view) = 0;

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
