#pragma once
#include "toolkit/SxTool.h"
#include "tools/geometry/SxEllipse.h"
#include <JuceHeader.h>
#include <vector>

// The owner of the ellipses the ellipse tool edits.
class SxEllipseToolCallback
{
public:
    // An edit was finished (a drag released with a change, an add or a removal).
    virtual void ellipseChanged() {}
    // The owner's list; the tool edits it in place.
    virtual std::vector<SxEllipse>& getEllipses() = 0;

protected:
    ~SxEllipseToolCallback() = default;
};

// Edits an owner's detail ellipses on the image: every outline is drawn over the picture and the
// selected ellipse shows its four edge handles and its centre. A press inside an ellipse selects
// it; on the selected one, dragging inside or at the centre moves it and dragging an edge handle
// turns the ellipse towards the pointer and sets that axis' radius (Shift keeps the aspect). A
// click on empty image hides the outlines, the next shows them again. Two fingers pan and zoom.
//
// The tool owns no ellipses and reports only finished edits, never each drag step.
class SxEllipseTool : public SxTool
{
public:
    enum DragMode
    {
        dragTop = 0,
        dragRight = 1,
        dragBottom = 2,
        dragLeft = 3,
        dragMove = 5,
        dragNothing = 10,
        dragSelectionChanged = 12
    };

    // A press this close to a handle or the centre (view pixels) grabs it.
    static constexpr float handleGrabDistance = 30.0f;
    // Radii set by a handle drag must exceed this (image pixels); shorter drags only turn.
    static constexpr float minimumDragRadius = 20.0f;

    SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                   const juce::Image& down);
    ~SxEllipseTool() override;

    // Appends e selected (the others deselected) and reports it; refused at maxEllipses.
    void addEllipse (SxEllipse e);
    // Drops the selected ellipses and selects the first that is left. Without force the last
    // remaining ellipse is kept.
    void removeSelectedEllipses (bool force);

    void setActive (bool on) override;
    void paintOverlay (juce::Graphics& g, const FloatBox& area) override;
    void toolMouseUp (const juce::MouseEvent& e) override;
    void toolMouseMove (const juce::MouseEvent&) override {}
    void toolMouseDown (const juce::MouseEvent& e) override;
    void toolMouseDrag (const juce::MouseEvent& e) override;
    void toolMouseEnter (const juce::MouseEvent&) override {}
    void toolMouseExit (const juce::MouseEvent&) override {}

    bool overlayHidden = false;
    int maxEllipses = 4;
    SxPoint moveOffset;
    int dragMode = dragNothing;
    bool gestureActive = false;
    bool pressed = false;
    SxEllipse dragStartEllipse { SxPoint (0.0f, 0.0f), SxPoint (1.0f, 1.0f), 0.0 };
    // Not owned; without one the tool ignores every event and paints nothing.
    SxEllipseToolCallback* callback = nullptr;
    SxPoint pressPoint;

private:
    // The last selected ellipse, else the first; null on an empty list.
    SxEllipse* target();
    int touchCount() const;
    void repaintView();

    JUCE_DECLARE_NON_COPYABLE (SxEllipseTool)
};
