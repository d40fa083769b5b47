// The crop flow of the main component: the crop button opens the crop panel in a call-out over
// the photo as it was opened, Apply crops that photo and starts a fresh project on the result.
#include "app/GenericAppComponent.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/CropController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"
#include <cmath>

bool GenericAppComponent::handleCropControl (juce::Component* sender)
{
    if (sender == nullptr)
        return false;
    if (sender->getName() == "cropButton")
    {
        openCropCallOut();
        return true;
    }
    if (cropPanel != nullptr && sender == cropPanel->applyButton)
    {
        if (sender->getName() == "cropCancel")
        {
            // Escape: the panel has already left the call-out; the document stays as it was.
            if (auto* box = cropCallOut)
            {
                box->ownerCallback = nullptr;
                box->dismiss();
            }
            closeCropCallOut();
        }
        else
        {
            applyCrop();
        }
        return true;
    }
    if (sender == cropCallOut && cropCallOut != nullptr)
    {
        // The call-out closed on its own (Escape on it, a release outside, it stopped showing).
        closeCropCallOut();
        return true;
    }
    return false;
}

void GenericAppComponent::openCropCallOut()
{
    if (cropCallOut != nullptr)
        return; // one crop at a time
    finishOriginalCopy();
    cropSourceImage = std::make_unique<SxImageRgbaBytes>();
    if (sourceImage == nullptr || ! cropSourceImage->readSwapFile (originalSwapFileName, false) ||
        cropSourceImage->width <= 0 || cropSourceImage->height <= 0)
    {
        cropSourceImage.reset();
        showCropProblem ("There is no photo to crop. Open a photo first.");
        return;
    }

    auto* panel = new CropController();
    panel->openedImage = cropSourceImage.get();
    panel->owner = this;
    panel->ownerHasLayers = [this] { return hasLayers(); };
    cropPanel = panel;
    cropPanelAlive = panel;

    auto* window = getTopLevelComponent();
    const int d = juce::jmin ((int) (window->getWidth() / 1.5), (int) (window->getHeight() / 1.5));
    panel->setBounds (0, 0, d, d);
    panel->buildInterface();
    if (! lastCropBox.isEmpty())
        panel->setCrop (lastCropBox, lastCropAspectIndex);

    juce::Rectangle<int> target;
    if (auto* button = findChildWithID ("cropButton"))
        target = getLocalArea (button->getParentComponent(), button->getBounds());
    auto* box = new SxCallOutBox (panel, target, this, false);
    box->ownerCallback = this;
    cropCallOut = box;
    cropCallOutAlive = box;
    showModalPopup (box, 0);
    // The panel asked for the keyboard at build time, before it was showing.
    if (panel->isShowing())
        panel->grabKeyboardFocus();
    runCropCallOutLoop (*box);
}

void GenericAppComponent::runCropCallOutLoop (SxCallOutBox& callOut)
{
    callOut.runModalLoop();
}

void GenericAppComponent::showCropProblem (const juce::String& message)
{
    showAlert (juce::MessageBoxIconType::WarningIcon, "Crop", message);
}

void GenericAppComponent::applyCrop()
{
    if (cropPanel == nullptr || cropSourceImage == nullptr)
        return;
    int aspect = 0;
    auto box = cropPanel->getCrop (&aspect);
    if (! (std::isfinite (box.left) && std::isfinite (box.top) && std::isfinite (box.right) &&
           std::isfinite (box.bottom)))
    {
        showCropProblem ("The crop area is empty. Drag the corners apart to choose an area.");
        return;
    }
    box.left = juce::jmax (0.0f, box.left);
    box.top = juce::jmax (0.0f, box.top);
    box.right = juce::jmin (1.0f, box.right);
    box.bottom = juce::jmin (1.0f, box.bottom);

    const int W = cropSourceImage->width, H = cropSourceImage->height;
    const int w = (int) ((box.right - box.left) * (float) W);
    const int h = (int) ((box.bottom - box.top) * (float) H);
    // Checked before anything changes: a box with no area (or one that is not a number) leaves
    // the panel open and the document as it was.
    if (! (w > 0 && h > 0))
    {
        showCropProblem ("The crop area is empty. Drag the corners apart to choose an area.");
        return;
    }
    std::unique_ptr<SxImageRgbaBytes> cropped (SxImageRgbaBytes::create (w, h));
    if (cropped == nullptr)
    {
        showCropProblem ("There is not enough memory to crop the photo.");
        return;
    }
    const float left = box.left * (float) W, top = box.top * (float) H;
    cropped->copyRegionFrom (*cropSourceImage, FloatBox (left, top, left + (float) w - 1.0f, top + (float) h - 1.0f),
                             SxPoint (0.0f, 0.0f));
    lastCropBox = box;
    lastCropAspectIndex = aspect;

    stopPresetPreviewThread();
    // A preview still rendering the uncropped photo ends before its images go.
    finishPreviewRenderNow();

    // Dismissing reports back to controlChanged, which deletes the call-out, the panel and the
    // opened-photo copy.
    if (auto* callOut = cropCallOut)
        callOut->dismiss();
    if (cropCallOut != nullptr)
        closeCropCallOut();

    // The history of the uncropped photo does not count against the new project.
    if (auto* props = getUserSettings())
        props->removeValue ("freshProjectUndoCount");
    finishOriginalCopy();
    auto oldSource = std::move (sourceImage);
    sourceImage = std::move (cropped);
    startFreshProject (true);
    oldSource.reset();
}

void GenericAppComponent::closeCropCallOut()
{
    auto* panel = cropPanelAlive != nullptr ? cropPanel : nullptr;
    auto* box = cropCallOutAlive != nullptr ? cropCallOut : nullptr;
    cropPanel = nullptr;
    cropCallOut = nullptr;
    // The call-out does not own its content; the panel goes first, whether it is still inside.
    delete panel;
    if (box != nullptr)
    {
        box->ownerCallback = nullptr;
        if (! box->dismissed)
            box->dismiss();
        delete box;
    }
    cropSourceImage.reset();
}

void GenericAppComponent::addCropButtonIfMissing()
{
    if (! showsCropButton() || findChildWithID ("cropButton") != nullptr)
        return;
    auto* button = new SxImageButton ("cropButton");
    button->setComponentID ("cropButton");
    const auto normal = sxUiImage ("tool_crop");
    button->setImages (false, true, true, normal, 1.0f, {}, normal, 0.8f, {}, normal, 0.6f, {});
    addAndMakeVisible (button);
    sxSetBoundsExpression (*button, "(parent.width - 256 - 130)/2 - 188 + 165, 1, left + 50, top + 30");
    button->setTooltip ("Click to Crop your Image!");
    button->addListener (this);
}
