#pragma once
// A freehand drawing pad and the pop-up dialog around it. The pad draws round brush dabs straight
// into a caller's one-byte mask (255 blank, drawing lowers it) and records every stroke as a list
// of points in its own coordinates; the dialog shows a 700 x 250 pad in an 800 x 396 pop-up with
// Clear, Cancel and Apply and hands the strokes to its owner on Apply. Message thread only.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxPointList.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxSmallComponents.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxImageAlphaByte;

// Told the pad's strokes after each of them ends (and, for a dialog's owner, on Apply).
class SxDrawOnCanvasComponentCallback
{
public:
    virtual ~SxDrawOnCanvasComponentCallback() = default;
    virtual void canvasStrokesChanged (juce::Component* sender, std::vector<SxPointList> strokes) = 0;
};

class SxDrawOnCanvasComponent : public SxComponent
{
public:
    // No strokes and no mask; a brush of diameter 15, softness 1 and opacity 1 with its dab built.
    // The callback is not owned and must be set while the user can draw.
    SxDrawOnCanvasComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* strokesCallback);
    ~SxDrawOnCanvasComponent() override;

    // Blanks the mask (every byte 255) when one is set and drops every stroke.
    virtual void clearCanvas();
    // Replaces the strokes (they are not drawn into the mask: redrawAllStrokes does that).
    virtual void setStrokes (std::vector<SxPointList> strokes);
    // Stores the mask (not owned; null lets go of it) and shows it; no repaint.
    virtual void setCanvasMask (SxImageAlphaByte* mask);
    // A new brush of trunc(diameter), softness 1, opacity 1, its dab built at first use.
    virtual void setBrushDiameter (float diameter);
    // Copies the box (pad coordinates) of the mask into the shown picture and flushes the window's
    // pending repaints, so that a stroke shows as it is drawn.
    virtual void redrawRegion (const FloatBox& box);

    // The shown picture made again from the whole mask, and a repaint.
    void refreshDisplay();
    // Blanks the mask and draws every stroke into it again, stretched from the dialog's 700 x 250
    // pad to the mask's size and smoothed once.
    void redrawAllStrokes();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    const std::vector<SxPointList>& getStrokes() const noexcept { return strokes; }
    SxImageAlphaByte* getCanvasMask() const noexcept { return canvasMask; }
    const juce::Image& getDisplayImage() const noexcept { return displayImage; }
    SxBrush& getBrush() const noexcept { return *brush; }
    const FloatBox& getLastDirtyBox() const noexcept { return lastDirtyBox; }
    // Mask pixels per pad pixel: whole numbers (mask size / pad size, rounded down).
    float scaleX() const noexcept;
    float scaleY() const noexcept;

private:
    void stampAt (const SxPoint& padPoint);
    int dabHalfSize();

    SxDrawOnCanvasComponentCallback* strokesCallback = nullptr;
    SxImageAlphaByte* canvasMask = nullptr;
    juce::Image displayImage;
    FloatBox lastDirtyBox = FloatBox::empty();
    std::unique_ptr<SxBrush> brush;
    std::vector<SxPointList> strokes;
};

class SxDrawCanvasDialogComponent : public SxComponent,
                                    public juce::Button::Listener,
                                    public SxControlChangedCallback,
                                    public SxDrawOnCanvasComponentCallback
{
public:
    // The owner (not owned) is told the strokes on Apply, with this dialog as the sender.
    SxDrawCanvasDialogComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* canvasOwner);
    ~SxDrawCanvasDialogComponent() override;

    virtual void setBrushDiameter (float diameter);
    // Shows the pop-up over the application component (modal, closed by input outside it) with a
    // pad holding the strokes and drawing into mask (not owned), and the title above it. The
    // pop-up and its contents are deleted when it is dismissed; this component may build again.
    virtual void buildInterface (std::vector<SxPointList> strokes, SxImageAlphaByte* mask, juce::String title);

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    // Clear blanks the pad; Cancel drops the strokes and closes; Apply hands the strokes to the
    // owner and closes. What was drawn stays in the mask either way.
    void controlChanged (juce::Component* sender) override;
    // The pad's report at each stroke's end; the dialog waits for Apply.
    void canvasStrokesChanged (juce::Component* sender, std::vector<SxPointList> strokes) override;

    SxDrawOnCanvasComponent* getCanvas() const noexcept { return canvas.getComponent(); }
    SxInputCloseComponent* getOverlay() const noexcept { return overlay.getComponent(); }
    juce::Button* getApplyButton() const noexcept { return applyButton.getComponent(); }
    juce::Button* getCancelButton() const noexcept { return cancelButton.getComponent(); }
    juce::Button* getClearButton() const noexcept { return clearButton.getComponent(); }

private:
    SxDrawOnCanvasComponentCallback* canvasOwner = nullptr;
    // Everything below lives inside the pop-up, which deletes it on its own when dismissed by a
    // click outside: held weakly, so the dialog never reaches a deleted control.
    juce::Component::SafePointer<SxDrawOnCanvasComponent> canvas;
    juce::Component::SafePointer<SxThreeImageButton> applyButton, cancelButton, clearButton;
    juce::Component::SafePointer<SxInputCloseComponent> overlay;
};
