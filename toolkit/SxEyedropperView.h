#pragma once
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

// A control that wants every pointer event of the image view for itself (the colour picker's
// eyedropper). Not deleted through this interface.
class GenericAppDocumentMouseInterceptCallback
{
public:
    virtual void interceptMouseUp (const juce::MouseEvent&) {}
    virtual void interceptMouseMove (const juce::MouseEvent&) {}
    virtual void interceptMouseDown (const juce::MouseEvent&) {}
    virtual void interceptMouseDrag (const juce::MouseEvent&) {}
    virtual void interceptMouseEnter (const juce::MouseEvent&) {}
    virtual void interceptMouseExit (const juce::MouseEvent&) {}

protected:
    ~GenericAppDocumentMouseInterceptCallback() = default;
};

// The image view as the colour pickers see it: who receives its pointer events, where a view point
// lies on the picture and which colour the picture has there. The image view implements it; the
// toolkit finds it through the popup host's image view.
class SxEyedropperView
{
public:
    // Every pointer event of the view goes to intercept while it is set (null: to the tool again).
    virtual void setMouseIntercept (GenericAppDocumentMouseInterceptCallback* intercept) = 0;
    virtual GenericAppDocumentMouseInterceptCallback* getMouseIntercept() const = 0;
    virtual SxPoint viewPointToImage (SxPoint p) const = 0;
    // The packed colour (bytes alpha, red, green, blue from the lowest) under the view point; zero
    // outside the picture.
    virtual juce::uint32 getColourAtViewPoint (SxPoint p) const = 0;
    // The shown picture's pixel size as (width, height); (0, 0) without one.
    virtual SxPoint getImageSize() = 0;

protected:
    ~SxEyedropperView() = default;
};
