#pragma once
#include "imagecore/pixels/SxPointList.h"
#include "tools/brushes/SxBrushTool.h"
#include <JuceHeader.h>

class SxToolDocument;

// The owner of a recording brush: hears each new stroke point and the finished stroke, and may
// draw its own preview of the strokes under the cursor.
class SxBrushLineToolCallback : public SxBrushToolCallback
{
public:
    // previous is the point emitted before this one (the point itself for a stroke's first).
    virtual void lineStrokePoint (SxTool*, SxPoint point, SxPoint previous, SxBrush* brush, bool erase) = 0;
    virtual void lineStrokeHook (SxTool*, juce::Graphics&, SxToolDocument*, const FloatBox&) {}
    virtual void lineStrokeFinished (SxTool*, const SxPointList& points) = 0;
    // Whether the tool asks the application to render what each pointer event touched; owners that
    // render their strokes themselves answer false.
    virtual bool rendersStrokeArea() { return true; }

protected:
    ~SxBrushLineToolCallback() = default;
};

// A brush that paints nothing itself: it turns the pointer's path into points spaced evenly along
// it, carrying the pen's pressure (weight), orientation and tilt (extras), hands each to the owner
// as it comes and the whole list at the end. Scripted strokes in view pixels take the same road.
// The ring cursor, the setters and the two-finger gesture are the mask brush's.
class SxBrushLineTool : public SxBrushTool
{
public:
    SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                     const juce::Image& down, bool erase);

    void paintOverlay (juce::Graphics&, const FloatBox& area) override;
    void toolMouseDown (const juce::MouseEvent&) override;
    void toolMouseDrag (const juce::MouseEvent&) override;
    void toolMouseUp (const juce::MouseEvent&) override;
    void beginStrokeAt (int x, int y) override;
    void continueStrokeTo (int x, int y) override;
    void endStrokeAt (int x, int y) override;

    SxBrushLineToolCallback* lineCallback = nullptr; // not owned
    SxPointList points;                              // the current (or last) stroke, image pixels
    bool strokeStarted = false;

private:
    float spacing();
    float boxHalfSize() const;
    void emit (const SxPoint& point, const SxPoint& previous);
    // Emits the points spaced s apart along lastPoint -> cur (pen data from pen), growing box;
    // lastPoint becomes the last one emitted, so the rest of the segment carries over.
    void emitAlong (const SxPoint& cur, const SxPoint& pen, float s, FloatBox& box);
    void renderBox (const FloatBox& box, bool duringGesture);
    static SxPoint withPenData (SxPoint p, const juce::MouseEvent& e);
    // pen's weight and extras at (x, y).
    static SxPoint penAt (SxPoint pen, float x, float y) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SxBrushLineTool)
};
