#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxTool.h"
#include <JuceHeader.h>

class SxToolDocument;

// The owner of an eye-dropper: told of every pick, asked for the colour the loupe shows.
class SxEyeDropperToolCallback
{
public:
    virtual ~SxEyeDropperToolCallback() = default;

    // A release with the tool, wherever it fell: the point is the view's image point, unclamped,
    // so that the owner decides what a pick outside the picture means.
    virtual void eyeDropperColorPicked (SxTool* tool, SxPoint imagePoint, bool shift) = 0;
    // Called first in every overlay paint while the tool is current.
    virtual void eyeDropperHook (SxTool* tool, juce::Graphics& g, SxToolDocument* view, const FloatBox& area);
    // The pixel word (alpha in the lowest byte, then red, green, blue) the loupe shows for an image
    // point. By default the document's preview image under the point, the point clamped into it;
    // transparent black without a document or a preview.
    virtual juce::uint32 sampleColorAt (SxTool* tool, SxPoint imagePoint);
};

// Picks a colour from the picture: the pointer becomes an eye-dropper (its picture drawn at half
// its pixel size) and a round loupe beside it shows the colour under it while it is over the
// picture. Every release reports its image point and whether Shift was held. Presses and drags do
// nothing, so a second finger never starts a pinch while the tool is current.
class SxEyeDropperTool : public SxTool
{
public:
    SxEyeDropperTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                      const juce::Image& down, SxEyeDropperToolCallback* callback);

    void setActive (bool on) override;
    void updateCursor() override;
    void paintOverlay (juce::Graphics& g, const FloatBox& area) override;
    void toolMouseDown (const juce::MouseEvent&) override {}
    void toolMouseDrag (const juce::MouseEvent& e) override;
    void toolMouseUp (const juce::MouseEvent& e) override;
    void toolMouseMove (const juce::MouseEvent& e) override;
    void toolMouseEnter (const juce::MouseEvent& e) override;
    void toolMouseExit (const juce::MouseEvent& e) override;

    // The pointer, whose picture is made once for the whole run and kept.
    static juce::MouseCursor eyeDropperCursor();
    // Where the loupe of a pointer at view point m is drawn in a view of that width: 30 pixels
    // across, 10 right of the pointer and 30 above it, but never closer than 4 pixels to the
    // view's top or 36 to its right edge.
    static juce::Rectangle<int> loupeBounds (juce::Point<int> m, int viewWidth) noexcept;

    SxEyeDropperToolCallback* callback = nullptr; // not owned
    // The last pointer position seen over the view, in view pixels; valid while pointerOver.
    juce::Point<int> lastMouse;
    bool pointerOver = false;

private:
    // Repaints the loupe's neighbourhood at the old pointer position (when there was one) and at m.
    void movePointerTo (juce::Point<int> m);

    JUCE_DECLARE_NON_COPYABLE (SxEyeDropperTool)
};
