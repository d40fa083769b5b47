#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <functional>

class SxImageRgbaBytes;
class SxScrollingSegmentController;
class CropController;

// The interactive rectangle shared by the crop panels: the photo drawn fitted into the component,
// dimmed outside the rectangle, a white outline and a round handle on each corner. A press near
// a corner (within handleRadius, corners tried top-left, top-right, bottom-left, bottom-right)
// drags that corner while the opposite one stays; a press inside moves the rectangle. Corners
// stay minimumGap pixels short of the opposite edges and everything stays on the image. The
// rectangle lives in component pixels with inclusive edges; owners read it as fractions of the
// image (0 the first pixel, 1 the last).
class SxCropRectangle : public SxComponent
{
public:
    static constexpr float handleRadius = 20.0f;
    static constexpr float minimumGap = 20.0f;
    // Bands repainted around a changed edge, so the outline and the handles are covered.
    static constexpr int repaintMargin = 45;

    enum DragMode
    {
        dragNone = 0,
        dragTopLeft = 1,
        dragTopRight = 2,
        dragBottomLeft = 3,
        dragBottomRight = 4,
        dragMove = 5
    };

    SxCropRectangle();

    // Inclusive sizes: trunc(right - left + 1) and trunc(bottom - top + 1).
    static int boxWidth (const FloatBox& b) noexcept { return (int) (b.right - b.left + 1.0f); }
    static int boxHeight (const FloatBox& b) noexcept { return (int) (b.bottom - b.top + 1.0f); }

    // The rectangle as fractions of the image area.
    virtual FloatBox getNormalisedCrop();
    // The size record (width, height in x, y) fitted to the fixed shape, if there is one.
    virtual SxPoint constrainSizeToAspect (SxPoint size) = 0;
    // Places the image while the image area is empty; later calls do nothing.
    virtual void layoutImage() = 0;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void resized() override {}
    void paint (juce::Graphics& g) override;

    juce::Image previewImage;
    FloatBox imageArea;
    FloatBox cropBox;
    int dragMode = dragNone;

protected:
    // Where the last pointer position of a drag is kept.
    virtual juce::Point<float>& lastPointer() = 0;
    // False while there is nothing to draw.
    virtual bool hasImage() const { return previewImage.isValid(); }
    // The image area for an image of iw x ih in this component, margins kept; falls back to 85 %
    // of the fitted image without margins when the margins leave no room.
    FloatBox fitImageArea (int iw, int ih) const;
    // Repaints only what a change of the rectangle from before to after touched.
    void repaintChange (const FloatBox& before, const FloatBox& after, int mode);

private:
    float lastColumn() const noexcept { return imageArea.left + (float) boxWidth (imageArea) - 1.0f; }
    float lastRow() const noexcept { return imageArea.top + (float) boxHeight (imageArea) - 1.0f; }
};

// The crop panel's rectangle: its shape is free ("Custom", index 0) or fixed by an aspect index
// (1 square, 2 2:3, 3 3:2, 4 3:4, 5 5:4, 6 16:9). Reads the owner's opened image once, when it
// lays the image out.
class CropInsideComponent : public SxCropRectangle
{
public:
    CropInsideComponent();

    void layoutImage() override;
    // Lays the image out first; values outside 0..1 are not clamped.
    virtual void setNormalisedCrop (const FloatBox& normalised);
    FloatBox getNormalisedCrop() override { return SxCropRectangle::getNormalisedCrop(); }
    // A fixed shape resets the rectangle to a centred box of that shape spanning 80 % of the
    // image in its limiting direction; index 0 keeps the rectangle.
    virtual void setAspectIndex (int index);
    virtual int getAspectIndex() { return aspectIndex; }
    // Width / height of the shape; index 0 gives the image's own shape.
    virtual float getAspectRatio();
    // Index 0 passes the size through; otherwise the shorter side of the drag decides.
    SxPoint constrainSizeToAspect (SxPoint size) override;
    // The normalised height that gives a normalised width the shape on screen.
    virtual SxPoint normalisedHeightForWidth (SxPoint size);

    CropController* owner = nullptr;
    int aspectIndex = 0;

protected:
    juce::Point<float>& lastPointer() override;
};

// The crop panel, shown in a call-out: the photo as it was opened under the crop rectangle, the
// "Custom" / "Square" choice and "Apply". It crops nothing itself: Apply and the cancel (Escape)
// are reported to owner through the Apply button (named "applyButton" for Apply, "cropCancel"
// for a cancel), and the owner reads getCrop and crops.
class CropController : public SxComponent,
                       public juce::Button::Listener,
                       public SxControlChangedCallback,
                       public SegmentControllerCallback
{
public:
    CropController();

    void buildInterface();
    // The aspect first, then the box, so that a stored box wins over a fresh fixed-shape box.
    virtual void setCrop (const FloatBox& normalised, int aspectIndex);
    virtual FloatBox getCrop (int* aspectIndexOut);

    void controlChanged (juce::Component*) override {}
    void segmentChanged (int index, juce::Component* sender) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override {}

    // Asks "Crop Image?" (OK / Cancel) when the application keeps layers; true for OK. Tests
    // replace it.
    virtual bool confirmClearingLayers();

    SxControlChangedCallback* owner = nullptr;
    CropInsideComponent* insideComponent = nullptr;
    juce::ImageButton* applyButton = nullptr;
    SxImageRgbaBytes* openedImage = nullptr;
    SxScrollingSegmentController* aspectSegments = nullptr;
    // Whether the application keeps layers (a crop then clears them); unset means it does not.
    std::function<bool()> ownerHasLayers;
};

// Carries the cancel after Escape to the message thread: the panel has already left the call-out
// when it is delivered. A panel deleted meanwhile makes the message do nothing.
class CancelCropDialogMessage : public juce::CallbackMessage
{
public:
    CancelCropDialogMessage (SxControlChangedCallback* owner, CropController* panel);
    void messageCallback() override;

    SxControlChangedCallback* owner;
    juce::Component::SafePointer<CropController> panel;
};
