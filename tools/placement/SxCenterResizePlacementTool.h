#pragma once
#include "tools/placement/SxPlacementTool.h"

// The placement tool for one placement at a time: a corner scales it about its centre (and turns
// it, unless Shift is held), a press inside moves it, the arrow keys nudge it. It has no edge or
// turn handles. Once two or more placements are selected (with multi-selection on) the pointer
// belongs to SxPlacementTool's group behaviour; the keys stay here and move editedPlacement only.
//
// It shares SxPlacementTool's gesture members (pressOffset, lastDistance, orientationAtPress,
// angleAtPress, gestureActive, keyEditActive, keyRepeatCount, pressState) rather than keeping
// copies of its own.
class SxCenterResizePlacementTool : public SxPlacementTool
{
public:
    static constexpr int dragNone = 0;
    static constexpr int dragMove = 1;
    static constexpr int dragScale = 2;

    SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                 const juce::Image& down);

    // On activation and deactivation alike the owner's first placement becomes the edited one.
    void setActive (bool on) override;
    bool toolKeyPressed (const juce::KeyPress& key) override;
    bool toolKeyStateChanged (bool keyDown) override;
    void timerCallback (int timerId) override;

    void press (const SxPlacementPointer& pointer) override;
    void drag (const SxPlacementPointer& pointer) override;
    void release (const SxPlacementPointer& pointer) override;

    void drawEdgeHandles (juce::Graphics&, const FloatBox&, SxPlacement*) override {}
    void drawRotateHandle (juce::Graphics&, const FloatBox&, SxPlacement*) override {}

    // Send non-final changes after every drag step and nudge.
    bool notifyWhileDragging = false;
    SxPlacement* editedPlacement = nullptr; // not owned
    // Reference state for the change reports.
    SxPlacement keyBefore;
    // A move that would put the centre outside the displayed image is refused.
    bool keepCentreInImage = true;
    int dragMode = dragNone;

private:
    // Whether the pointer goes to the group behaviour.
    bool handsToGroup();
    void renderOrRepaint (const FloatBox& box);

    JUCE_DECLARE_NON_COPYABLE (SxCenterResizePlacementTool)
};
