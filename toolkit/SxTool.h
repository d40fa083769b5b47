#pragma once
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxViewTool.h"
#include <JuceHeader.h>

class SxComponent;

// Base of every tool that works directly on the image: at once the small image button that shows
// the tool in a tool strip or the top bar, and the receiver of the image view's pointer, paint and
// key traffic while it is the current tool. The application keeps the current tool and switches
// tools through SxToolService::setActiveTool; callers test isActive before every call into a tool.
//
// The button itself takes no mouse clicks: they pass through to whatever lies under it.
class SxTool : public juce::ImageButton, public juce::Button::Listener, public juce::MultiTimer, public SxViewTool
{
public:
    SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    // Deletes the option panel only when no container holds it (a container that still shows it
    // owns it from then on).
    ~SxTool() override;

    bool isActive() override { return active; }
    void setDocument (SxToolDocument* view) override { document = view; }

    // Asks the application to switch this tool off when it is active, on otherwise.
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void timerCallback (int) override {}

    // The image view calls it after each zoom change; tools change the pointer shape here.
    void updateCursor() override {}
    // Switching on and off: tells the strip's and the owner's callbacks, swaps the button images
    // (the down image shows an active tool), and leaves the view when switched off.
    virtual void setActive (bool on);
    // Each option control that is bound to a model value re-reads it.
    virtual void refreshToolUI();
    virtual void repaintDocument();
    void paintUnderlay (juce::Graphics&) override {}
    void paintOverlay (juce::Graphics&, const FloatBox&) override {}
    virtual bool toolKeyPressed (const juce::KeyPress&) { return false; }
    virtual bool toolKeyStateChanged (bool) { return false; }
    // Scripted strokes, in view coordinates.
    virtual void beginStrokeAt (int, int) {}
    virtual void continueStrokeTo (int, int) {}
    virtual void endStrokeAt (int, int) {}

    // The base two-finger gesture (pinch to zoom, move to pan, fit on release when zoomed far
    // out). It acts only under a photo-library host; stand-alone these change nothing.
    void toolMouseUp (const juce::MouseEvent&) override;
    void toolMouseMove (const juce::MouseEvent&) override {}
    void toolMouseDown (const juce::MouseEvent&) override;
    void toolMouseDrag (const juce::MouseEvent&) override;
    void toolMouseEnter (const juce::MouseEvent&) override {}
    void toolMouseExit (const juce::MouseEvent&) override {}

    // Shared by the gestures: the distance of two integer points, and their midpoint with each
    // half truncated toward zero.
    static float distanceBetween (juce::Point<int> a, juce::Point<int> b) noexcept;
    static juce::Point<int> midpointOf (juce::Point<int> a, juce::Point<int> b) noexcept;
    // The zoom at which the document's image fits its view, times scale; 0 without an image.
    static float fitZoomOf (SxToolDocument& view, float scale);

    SxToolCallback* stripCallback = nullptr; // not owned; set by the tool strip
    SxToolDocument* document = nullptr;      // not owned; the image view the tool serves
    SxToolCallback* ownerCallback = nullptr; // not owned; set by whoever created the tool
    // "toolUIComponent": the tool's option controls, filling whatever container shows it.
    SxComponent* optionPanel = nullptr;
    juce::Image normalImage, overImage, downImage;
    // The two-finger gesture: midpoint (x = 0 or y = 0 means none) and finger distance.
    SxPoint pinchMidpoint;
    float pinchDistance = 0.0f;
    bool active = false;

protected:
    // The button's pictures for the current state: an active tool shows its down image throughout.
    void applyButtonImages();

private:
    bool gesturesEnabled() const;

    JUCE_DECLARE_NON_COPYABLE (SxTool)
};
