#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPointList.h"
#include "toolkit/SxTool.h"
#include <JuceHeader.h>

// The owner of a free-hand line: hears a click or the finished line, with the tag it chose.
class SxPointListLineToolCallback
{
public:
    virtual void pointClicked (SxPoint point, bool tag) = 0;
    virtual void lineDrawn (SxPointList points, bool tag) = 0;

protected:
    ~SxPointListLineToolCallback() = default;
};

// Draws a free-hand line with one finger or the mouse, showing a grey-and-white trail with a
// small circle at each end, and hands the owner either the clicked point or the line resampled to
// an even 10 image pixels. Two fingers are the base tool's pinch and pan; a line they interrupt
// is not delivered. Without an owner the pointer is ignored.
class SxPointListLineTool : public SxTool
{
public:
    SxPointListLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                         const juce::Image& down, bool callbackTag);

    void paintOverlay (juce::Graphics&, const FloatBox& area) override;
    void toolMouseDown (const juce::MouseEvent&) override;
    void toolMouseDrag (const juce::MouseEvent&) override;
    void toolMouseUp (const juce::MouseEvent&) override;

    // Spacing of the delivered line, image pixels.
    static constexpr float lineSpacing = 10.0f;

    SxPointListLineToolCallback* callback = nullptr; // not owned
    SxPoint lastPoint;
    FloatBox dirtyBox = FloatBox::empty();
    SxPointList points; // one per image pixel of travel while drawing
    // The trail is stroked once per segment: these keep what earlier paints stroked.
    juce::Path outlinePath, linePath;
    int pathPointCount = 0;
    bool callbackTag = false;
    // Redraws go through the application's area render instead of a repaint of the view.
    bool refreshThroughApplication = false;
    bool gestureActive = false;
    bool drawing = false;

private:
    SxPoint imagePointOf (const juce::MouseEvent& e) const;
    void redraw (const FloatBox& imageBox);

    juce::Point<float> pressedAt;
    bool pointerMoved = false;

    JUCE_DECLARE_NON_COPYABLE (SxPointListLineTool)
};
