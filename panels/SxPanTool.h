#pragma once
#include "toolkit/SxTool.h"

// Moves and zooms the image inside the image view: drag with one finger or the mouse to pan
// (once the pointer has left an 8-pixel circle around the press), pinch with two fingers to zoom
// (lifting one finger snaps back to the fitted view when zoomed far out), double-click to toggle
// between the fitted view and a closer zoom about the clicked point. The application's one tool.
class SxPanTool : public SxTool
{
public:
    SxPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);

    virtual void setPanEnabled (bool enabled) { panEnabled = enabled; }

    void toolMouseDown (const juce::MouseEvent&) override;
    void toolMouseDrag (const juce::MouseEvent&) override;
    void toolMouseUp (const juce::MouseEvent&) override;
    void toolMouseMove (const juce::MouseEvent&) override {}
    void toolMouseEnter (const juce::MouseEvent&) override {}
    void toolMouseExit (const juce::MouseEvent&) override {}

    // A drag pans only once it has gone further than this from the press (whole pixels).
    static constexpr int dragThreshold = 8;
    // The pinch's own zoom limits; the view then maps the value onto its zoom steps.
    static constexpr float minimumPinchZoom = 0.125f, maximumPinchZoom = 3.0f;

    bool panEnabled = true;
    // The last view position of the gesture; (0, 0) means none (a gesture needs both non-zero).
    juce::Point<int> panAnchor;
    bool panning = false;
    float fingerDistance = 0.0f;

private:
    void panTo (juce::Point<int> p);
};
