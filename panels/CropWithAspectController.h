#pragma once
#include "panels/CropController.h"

class SxCallOutBox;
class SxThreeImageButton;
class CropWithAspectController;

// Receives the result of a fixed-aspect crop. Returning true takes ownership of the image;
// otherwise the controller deletes it. Never deleted through this interface.
class CropWithAspectCallback
{
public:
    virtual bool cropFinished (juce::Component* controller, SxImageRgbaBytes* image) = 0;

protected:
    ~CropWithAspectCallback() = default;
};

// The crop rectangle locked to the shape of the controller's aspect image (1.0 without one).
// The orientation of the aspect image decides which side follows the other.
class CropWithAspectInsideComponent : public SxCropRectangle
{
public:
    CropWithAspectInsideComponent();

    // Only while the rectangle covers the whole image area exactly: shrinks it to the aspect,
    // keeping its centre.
    virtual void fitCropToAspect();
    // Lays the image out when needed; edges become whole display pixels.
    virtual void setNormalisedCrop (const FloatBox& normalised);
    virtual float getAspectRatio();
    SxPoint constrainSizeToAspect (SxPoint size) override;
    void layoutImage() override;

    CropWithAspectController* owner = nullptr;
    juce::Point<float> lastPointerPosition;

protected:
    juce::Point<float>& lastPointer() override { return lastPointerPosition; }
    bool hasImage() const override;
};

// Crops an image to the width-to-height ratio of a second image in a modal call-out and hands a
// cropped copy to a receiver. Create it through cropWithAspect (which shows it and runs the
// modal loop); after Apply it deletes itself, after a cancel its creator does.
class CropWithAspectController : public SxComponent,
                                 public juce::Button::Listener,
                                 public SxControlChangedCallback,
                                 public SegmentControllerCallback
{
public:
    explicit CropWithAspectController (CropWithAspectCallback* receiver);
    ~CropWithAspectController() override;

    // Constructs a controller and shows it (showCropCallOut). Returns the modal result; the
    // controller is gone by then: after Apply it deleted itself, otherwise it is deleted here.
    static int cropWithAspect (CropWithAspectCallback* receiver, SxImageRgbaBytes* source, const FloatBox& crop,
                               SxImageRgbaBytes* aspectImage, juce::Component* anchor);

    // Takes ownership of source (null: the controller deletes itself and returns 0 at once),
    // builds the panel over it, with the crop (source pixels) fitted to the aspect, and runs the
    // call-out's modal loop.
    virtual int showCropCallOut (SxImageRgbaBytes* source, const FloatBox& crop, SxImageRgbaBytes* aspectImage,
                                 juce::Component* anchor);
    void buildInterface();
    // The rectangle in source pixels (truncated).
    virtual void getCropInPixels (FloatBox* out);

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    // The Apply button delivers the crop; the call-out's own dismissal cancels.
    void controlChanged (juce::Component* sender) override;
    void segmentChanged (int, juce::Component*) override {}

    // Runs the call-out's modal loop; tests replace it to return at once.
    virtual int runCallOutLoop (SxCallOutBox& box);

    CropWithAspectCallback* resultReceiver;
    CropWithAspectInsideComponent* insideComponent = nullptr;
    SxThreeImageButton* applyButton = nullptr;
    SxCallOutBox* callOut = nullptr;
    SxImageRgbaBytes* sourceImage = nullptr;
    SxImageRgbaBytes* aspectImage = nullptr;
    juce::Image previewImage;
    // Cleared when the controller deletes itself (after Apply).
    bool* aliveFlag = nullptr;
};
