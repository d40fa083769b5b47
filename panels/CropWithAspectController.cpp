/*
 * Shows an image in a modal call-out with a rectangle locked to the shape of a second image, and
 * hands a cropped copy to a receiver. The controller scales a preview, builds the panel and enters
 * the modal loop; the inside component keeps the rectangle in its own pixels and reads the
 * controller's images through owner. Apply delivers the copy and deletes the controller from
 * inside the loop, while a dismissed call-out leaves the deletion to cropWithAspect, which tells
 * the two cases apart by a flag on its stack. The images must be set before the interface is
 * built, because building it lays the image out.
 */
#include "panels/CropWithAspectController.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"

CropWithAspectInsideComponent::CropWithAspectInsideComponent() = default;

bool CropWithAspectInsideComponent::hasImage() const
{
    return owner != nullptr && owner->sourceImage != nullptr && previewImage.isValid();
}

// Takes effect once: the filled imageArea turns later calls away, so the component must already
// have its size and the owner its preview.
void CropWithAspectInsideComponent::layoutImage()
{
    if (owner == nullptr || owner->sourceImage == nullptr || ! imageArea.isEmpty())
        return;
    const auto* source = owner->sourceImage;
    if (source->width <= 0 || source->height <= 0)
        return;
    auto area = fitImageArea (source->width, source->height);
    // Whole-number edges let fitCropToAspect compare the rectangle with the image area exactly.
    area =
        FloatBox ((float) (int) area.left, (float) (int) area.top, (float) (int) area.right, (float) (int) area.bottom);
    cropBox = area;
    imageArea = area;
    previewImage = owner->previewImage;
}

void CropWithAspectInsideComponent::setNormalisedCrop (const FloatBox& n)
{
    layoutImage();
    // The spans run from first to last pixel. With an image area from 10 to 409, W is 399, so a
    // fraction of 1 lands on 409 and 0.5 on 209 (209.5 truncated).
    const float W = (float) (boxWidth (imageArea) - 1), H = (float) (boxHeight (imageArea) - 1);
    cropBox = FloatBox ((float) (int) (W * n.left + imageArea.left), (float) (int) (H * n.top + imageArea.top),
                        (float) (int) (W * n.right + imageArea.left), (float) (int) (H * n.bottom + imageArea.top));
    repaint();
}

float CropWithAspectInsideComponent::getAspectRatio()
{
    if (owner != nullptr && owner->aspectImage != nullptr && owner->aspectImage->height > 0)
        return (float) owner->aspectImage->width / (float) owner->aspectImage->height;
    return 1.0f;
}

// One side is kept and the other overwritten. For a 300 x 200 aspect image, 300 x 300 becomes 300
// x 200; for a 200 x 300 one it becomes 200 x 300. A square aspect takes the second branch.
SxPoint CropWithAspectInsideComponent::constrainSizeToAspect (SxPoint size)
{
    const float r = getAspectRatio();
    const bool landscape =
        owner != nullptr && owner->aspectImage != nullptr && owner->aspectImage->width > owner->aspectImage->height;
    if (landscape)
        size.y = size.x / r;
    else
        size.x = size.y * r;
    return size;
}

void CropWithAspectInsideComponent::fitCropToAspect()
{
    if (cropBox != imageArea)
        return;
    // The size is right minus left, without the inclusive extra pixel, so adding it back to the
    // new left and top gives the opposite edges.
    const auto size = constrainSizeToAspect (SxPoint (cropBox.right - cropBox.left, cropBox.bottom - cropBox.top));
    const float cx = (cropBox.left + cropBox.right) * 0.5f, cy = (cropBox.top + cropBox.bottom) * 0.5f;
    cropBox.left = cx - size.x * 0.5f;
    cropBox.right = cropBox.left + size.x;
    cropBox.top = cy - size.y * 0.5f;
    cropBox.bottom = cropBox.top + size.y;
    repaint();
}

//==============================================================================
CropWithAspectController::CropWithAspectController (CropWithAspectCallback* receiver)
    : SxComponent (juce::String())
    , resultReceiver (receiver)
{
}

// aspectImage is borrowed and not deleted here, unlike sourceImage, which is owned until it is
// delivered or released.
CropWithAspectController::~CropWithAspectController()
{
    if (callOut != nullptr)
    {
        // Detached first, so that dismissing the box does not call controlChanged on an object
        // being destroyed.
        callOut->ownerCallback = nullptr;
        if (! callOut->dismissed)
            callOut->dismiss();
        delete callOut;
    }
    delete sourceImage;
}

int CropWithAspectController::cropWithAspect (CropWithAspectCallback* receiver, SxImageRgbaBytes* source,
                                              const FloatBox& crop, SxImageRgbaBytes* aspect, juce::Component* anchor)
{
    if (source == nullptr)
        return 0;
    auto* controller = new CropWithAspectController (receiver);
    bool alive = true;
    // Apply deletes the controller while showCropCallOut is still running, so the answer has to
    // live outside the object.
    controller->aliveFlag = &alive;
    const int result = controller->showCropCallOut (source, crop, aspect, anchor);
    if (alive)
    {
        controller->aliveFlag = nullptr;
        delete controller;
    }
    return result;
}

int CropWithAspectController::showCropCallOut (SxImageRgbaBytes* source, const FloatBox& crop, SxImageRgbaBytes* aspect,
                                               juce::Component* anchor)
{
    auto* host = SxServices::current().popups;
    auto* app = host != nullptr ? host->getPopupParent() : nullptr;
    auto* window = app != nullptr ? app->getTopLevelComponent() : nullptr;
    const int W = window != nullptr ? window->getWidth() : 900, H = window != nullptr ? window->getHeight() : 600;
    // Two thirds of the window's shorter side: a 900 x 600 window gives a square of 400.
    const int side = juce::jmin ((int) (W / 1.5), (int) (H / 1.5));
    setBounds (0, 0, side, side);

    // sourceImage is still null here, so the destructor does not delete source a second time. The
    // flag keeps cropWithAspect from deleting the controller again.
    if (source == nullptr || source->width <= 0 || source->height <= 0)
    {
        delete source;
        if (aliveFlag != nullptr)
            *aliveFlag = false;
        delete this;
        return 0;
    }
    sourceImage = source;

    FloatBox fitted (0.0f, 0.0f, (float) (source->width - 1), (float) (source->height - 1));
    // The preview is fitted into 1.5 times the panel's size, 600 pixels for a side of 400; the
    // lower limit of 1 keeps a very narrow image from vanishing.
    fitted.fitCentred (FloatBox (0.0f, 0.0f, (float) getWidth() * 1.5f - 1.0f, (float) getHeight() * 1.5f - 1.0f));
    const int pw = juce::jmax (1, (int) (fitted.right - fitted.left + 1.0f));
    const int ph = juce::jmax (1, (int) (fitted.bottom - fitted.top + 1.0f));
    {
        std::unique_ptr<SxImageRgbaBytes> preview (SxImageRgbaBytes::create (pw, ph));
        if (preview != nullptr)
        {
            preview->resampleFrom (*source, source->getClipBox(), preview->getClipBox(), 4);
            // The copy has its own pixels, as preview is destroyed at the end of this block. If no
            // preview could be made, previewImage stays invalid and the inside component draws
            // nothing.
            previewImage = preview->toJuceImage().createCopy();
        }
    }

    aspectImage = aspect;
    buildInterface();
    const float sw = (float) source->width, sh = (float) source->height;
    // Divided by the full size, so a right edge equal to the source width becomes 1, the last
    // column of the image area.
    insideComponent->setNormalisedCrop (FloatBox (crop.left / sw, crop.top / sh, crop.right / sw, crop.bottom / sh));
    insideComponent->fitCropToAspect();

    juce::Rectangle<int> target;
    juce::Component* parent = app != nullptr ? app->getParentComponent() : nullptr;
    if (parent == nullptr)
        parent = app;
    // The anchor's bounds are relative to its own parent, so the conversion starts there. Without
    // an anchor the target stays empty.
    if (anchor != nullptr && parent != nullptr)
        target = parent->getLocalArea (anchor->getParentComponent(), anchor->getBounds());
    callOut = new SxCallOutBox (this, target, parent, false);
    callOut->ownerCallback = this;
    if (host != nullptr)
        host->showModalPopup (callOut, 0);
    // After Apply this object is gone when the loop returns, so no member may be used from here
    // on.
    return runCallOutLoop (*callOut);
}

int CropWithAspectController::runCallOutLoop (SxCallOutBox& box)
{
    return box.runModalLoop();
}

void CropWithAspectController::buildInterface()
{
    // Added first, so it lies behind the strips, the button and the image.
    auto* backdrop = new ColorComponent();
    backdrop->colour = juce::Colour (32, 32, 32);
    backdrop->setOpaque (true);
    addAndMakeVisible (backdrop);
    sxSetBoundsExpression (*backdrop, "0, 0, left + parent.width, top+parent.height");

    auto* titleStrip = new SxColorComponent();
    titleStrip->setColor ((int) 0x484848ffu);
    addAndMakeVisible (titleStrip);
    sxSetBoundsExpression (*titleStrip, "0, 0, left + parent.width, top + 26");

    auto* bottomStrip = new SxColorComponent();
    bottomStrip->setColor ((int) 0x484848ffu);
    addAndMakeVisible (bottomStrip);
    sxSetBoundsExpression (*bottomStrip, "0, parent.height - 59, parent.width, parent.height");

    auto* title = new juce::Label ("presetEffectTitleLabel", "Crop");
    title->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    title->setFont (juce::Font (14.0f, juce::Font::plain));
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    sxSetBoundsExpression (*title, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");

    // controlChanged compares this name as well as the pointer; renaming the button would disable
    // Apply.
    applyButton = new SxThreeImageButton ("applyButton", "Apply", false);
    applyButton->setComponentID ("applyButton");
    addAndMakeVisible (applyButton);
    sxSetBoundsExpression (*applyButton, "(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, "
                                         "top + 23");
    applyButton->addListener (this);

    insideComponent = new CropWithAspectInsideComponent();
    insideComponent->owner = this;
    addAndMakeVisible (insideComponent);
    sxSetBoundsExpression (*insideComponent, "4, 27, left+parent.width - 8, parent.height - 59");
    insideComponent->setOpaque (false);

    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    insideComponent->layoutImage();
}

// Multiplies by the full source size, so a fraction of 1 on a width of 400 gives 400, one past the
// last column; controlChanged limits it before cropping.
void CropWithAspectController::getCropInPixels (FloatBox* out)
{
    if (out == nullptr || insideComponent == nullptr)
        return;
    *out = insideComponent->getNormalisedCrop();
    if (sourceImage != nullptr)
    {
        const float w = (float) sourceImage->width, h = (float) sourceImage->height;
        out->left = (float) (int) (w * out->left);
        out->right = (float) (int) (w * out->right);
        out->top = (float) (int) (h * out->top);
        out->bottom = (float) (int) (h * out->bottom);
    }
}

bool CropWithAspectController::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    return true;
}

void CropWithAspectController::controlChanged (juce::Component* sender)
{
    if (sender != nullptr && sender == applyButton && sender->getName() == "applyButton")
    {
        // callOut is cleared before the controller is deleted below, so the destructor does not
        // dismiss the box again.
        if (auto* box = callOut)
        {
            box->ownerCallback = nullptr; // its dismissal reports nothing
            box->dismiss();
            callOut = nullptr;
            delete box;
        }
        if (resultReceiver != nullptr && sourceImage != nullptr)
        {
            FloatBox r;
            getCropInPixels (&r);
            // Limited to the inclusive pixel range: on a width of 400, edges 0 and 400 become 0
            // and 399, and the copy is 400 wide.
            r.left = juce::jmax (0.0f, r.left);
            r.top = juce::jmax (0.0f, r.top);
            r.right = juce::jmin ((float) (sourceImage->width - 1), r.right);
            r.bottom = juce::jmin ((float) (sourceImage->height - 1), r.bottom);
            const int w = (int) (r.right - r.left + 1.0f), h = (int) (r.bottom - r.top + 1.0f);
            SxImageRgbaBytes* copy = w > 0 && h > 0 ? SxImageRgbaBytes::create (w, h) : nullptr;
            if (copy != nullptr)
                copy->resampleFrom (*sourceImage, r, copy->getClipBox(), 1);
            // The crop has been read from the source by now. During cropFinished, sourceImage
            // points at the copy.
            delete sourceImage;
            sourceImage = copy;
            // A rectangle with no area delivers nothing.
            if (copy != nullptr && ! resultReceiver->cropFinished (this, copy))
                delete copy;
            // The receiver has taken the copy or it has been deleted; either way the destructor
            // must not delete it.
            sourceImage = nullptr;
        }
        if (auto* host = SxServices::current().popups)
            host->hideModalPopup (this);
        // Must come before the deletion, or cropWithAspect would delete the controller a second
        // time.
        if (aliveFlag != nullptr)
            *aliveFlag = false;
        deleteAllChildren();
        delete this;
        return;
    }
    if (sender != nullptr && sender == callOut)
    {
        // A cancel: the receiver is not called, and the alive flag stays set so that
        // cropWithAspect deletes the controller.
        auto* box = callOut;
        callOut = nullptr;
        // The call-out does not own this controller; take it out before the box goes.
        if (getParentComponent() == box)
            box->removeChildComponent (this);
        delete box;
        delete sourceImage;
        sourceImage = nullptr;
    }
}
