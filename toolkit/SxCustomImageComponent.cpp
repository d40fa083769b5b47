/*
 * Runs a chooser row from picking a file to showing its thumbnail. A path from the dialog, a drop
 * or setImageFile goes to loadImageFile, which decodes it, makes a smaller working copy, shows a
 * thumbnail of that and then tells the callbacks; setImage and setMaskImage change only what is
 * shown. Passing null to either brings the default picture back through showPictures with an
 * invalid image. hasImage, thumbnail and the close button's visibility are the state these methods
 * share.
 */
#include "toolkit/SxCustomImageComponent.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxContainers.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

namespace
{
// A framework image of its own (the image core's framework view refers back to its source).
juce::Image frameworkCopy (SxImageRgbaBytes& image)
{
    juce::Image out (juce::Image::ARGB, image.width, image.height, true);
    FloatBox box = image.getClipBox();
    image.copyToJuceImage (out, box, false);
    return out;
}
} // namespace

SxCustomImageComponent::SxCustomImageComponent (const juce::String& name, const juce::String& labelText)
    : SxComponent (name)
{
    setBounds ("0, 0, left + parent.width, top + 60");

    label = new juce::Label ("SxLabelColorPickerLabel", labelText);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredRight);
    // Lets clicks on the caption fall through to the row.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    sxSetBoundsExpression (*label, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    chooseButton = new SxImageButton ("SxCustomImageComponentButton");
    addAndMakeVisible (chooseButton);
    // In a child's expression parent is this row: at 400 wide the button spans x 345 to 395 and
    // the caption 180 to 330, which leaves 15 pixels between them.
    sxSetBoundsExpression (*chooseButton, "parent.width - 50 - 5, 10, left + 50, top + 50");
    // Needs chooseButton and runs before closeButton exists, so showPictures must not touch
    // closeButton.
    showPictures ({});
    chooseButton->addListener (this);

    closeButton = new SxImageButton ("SxCustomImageComponentCloseButton");
    const auto close = sxUiImage ("butn_close");
    const juce::Colour none;
    closeButton->setImages (false, true, true, close, 1.0f, none, close, 1.0f, none, close, 1.0f, none, 0.0f);
    // Added without being made visible; the methods that show a chosen picture turn it on.
    addChildComponent (closeButton);
    sxSetBoundsExpression (*closeButton, "0, 0, left + 23, top + 23");
    closeButton->addListener (this);

    auto* border = new SxBorderComponent (juce::Colour (150, 150, 150));
    // The frame is added last and covers the whole row, so it would take the clicks meant for the
    // buttons if it accepted them.
    border->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
    border->setBounds ("0, 0, left + parent.width, top + parent.height");
}

SxCustomImageComponent::~SxCustomImageComponent() = default;

// Keeps the argument itself in thumbnail, not the default picture drawn in its place, so
// thumbnail.isValid() tells the two cases apart. The same picture serves all button states; only
// the opacity rises from 0.9 to 1.0 for over and down.
void SxCustomImageComponent::showPictures (const juce::Image& picture)
{
    thumbnail = picture;
    const auto shown = picture.isValid() ? picture : sxUiImage ("box_big_drag_here");
    const juce::Colour none;
    chooseButton->setImages (false, true, true, shown, 0.9f, none, shown, 1.0f, none, shown, 1.0f, none, 0.0f);
}

void SxCustomImageComponent::showThumbnailOf (const SxImageRgbaBytes& source)
{
    hasImage = true;
    FloatBox box = source.getClipBox();
    // Box edges are inclusive, so the 200 pixel target runs from 0 to 199.
    box.coverCentred ({ 0.0f, 0.0f, (float) (thumbnailSize - 1), (float) (thumbnailSize - 1) });
    std::unique_ptr<SxImageRgbaBytes> thumb (SxImageRgbaBytes::create (thumbnailSize, thumbnailSize));
    if (thumb != nullptr)
    {
        thumb->resampleFrom (source, source.getClipBox(), box, 3);
        // thumb is freed on return, so the button gets a copy that does not depend on it.
        showPictures (frameworkCopy (*thumb));
    }
    closeButton->setVisible (hasImage);
}

void SxCustomImageComponent::setImage (SxImageRgbaBytes* image)
{
    if (image == nullptr)
    {
        hasImage = false;
        showPictures ({});
        return;
    }
    showThumbnailOf (*image);
}

// Shows a mask in two steps: it is resampled as alpha, then copyFromAlpha turns the small result
// into RGBA. Both bitmaps are created before anything changes, so if either is missing the old
// picture stays. Callbacks are not told.
void SxCustomImageComponent::setMaskImage (SxImageAlphaByte* mask)
{
    if (mask == nullptr)
    {
        setImage (nullptr);
        return;
    }
    FloatBox from (0.0f, 0.0f, (float) (mask->width - 1), (float) (mask->height - 1));
    FloatBox to = from;
    to.coverCentred ({ 0.0f, 0.0f, (float) (thumbnailSize - 1), (float) (thumbnailSize - 1) });
    std::unique_ptr<SxImageAlphaByte> grey (SxImageAlphaByte::create (thumbnailSize, thumbnailSize));
    std::unique_ptr<SxImageRgbaBytes> rgba (SxImageRgbaBytes::create (thumbnailSize, thumbnailSize));
    if (grey == nullptr || rgba == nullptr)
        return;
    grey->resampleFrom (*mask, from, to, 3);
    rgba->copyFromAlpha (*grey);
    hasImage = true;
    showPictures (frameworkCopy (*rgba));
    closeButton->setVisible (true);
}

void SxCustomImageComponent::clearImage()
{
    hasImage = false;
    closeButton->setVisible (false);
    // Null passes through setMaskImage to setImage, which restores the default picture.
    setMaskImage (nullptr);
    // A null image with an empty file means cleared. Callbacks must not add or remove entries in
    // the vector while this loop runs.
    for (auto* c : callbacks)
        c->customImageChosen (nullptr, juce::File());
}

juce::Rectangle<int> SxCustomImageComponent::workingCopySize (int width, int height)
{
    FloatBox box (0.0f, 0.0f, (float) width, (float) height);
    box.fitCentred ({ 0.0f, 0.0f, (float) workingBox, (float) workingBox });
    // Adding 1 turns the distance between inclusive edges into a pixel count: a fitted box 300
    // wide and 150 high gives 301 by 151. The casts drop fractions.
    return { 0, 0, (int) (box.right - box.left) + 1, (int) (box.bottom - box.top) + 1 };
}

void SxCustomImageComponent::reportLoadError (const juce::String& message)
{
    lastLoadError = message;
    const float offset[2] = { 0.0f, 0.0f };
    juce::AttributedString text (message);
    text.setColour (juce::Colours::white);
    showBubbleMessage (chooseButton, text, offset, 3000);
}

bool SxCustomImageComponent::loadImageFile (const juce::File& file, bool notify)
{
    // The file is read and checked before anything changes: a file that cannot be used leaves the
    // chooser and its owners as they were.
    auto loaded = loadRgbaImageFileChecked (file);
    if (! loaded.ok())
    {
        reportLoadError (loaded.error);
        return false;
    }
    lastLoadError.clear();
    const auto size = workingCopySize (loaded.image->width, loaded.image->height);
    std::unique_ptr<SxImageRgbaBytes> working (SxImageRgbaBytes::create (size.getWidth(), size.getHeight()));
    // Nothing shown has changed yet, so failing here keeps the previous picture.
    if (working == nullptr)
    {
        reportLoadError (sximagefile::tooLarge);
        return false;
    }
    working->resampleFrom (*loaded.image, loaded.image->getClipBox(), working->getClipBox(), 1);

    hasImage = true;
    closeButton->setVisible (true);
    showThumbnailOf (*working);
    if (notify)
        for (auto* c : callbacks)
        {
            if (! c->acceptsCustomImage())
            {
                // A callback that declines images gets null together with the real file, unlike
                // the empty file sent by clearImage.
                c->customImageChosen (nullptr, file);
                continue;
            }
            // Hands over the decoded image at its own size; the working copy serves only the
            // thumbnail.
            c->customImageChosen (loaded.image.get(), file.existsAsFile() ? file : juce::File());
        }
    return true;
}

void SxCustomImageComponent::setImageFile (const juce::String& path, bool notify)
{
    // A relative or empty path becomes an empty File, since juce::File expects absolute paths, and
    // so ends in clearImage. notify governs only the loading branch; clearing tells the callbacks
    // either way.
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (file.existsAsFile())
        loadImageFile (file, notify);
    else
        clearImage();
}

void SxCustomImageComponent::buttonClicked (juce::Button* b)
{
    if (b == closeButton)
    {
        // The first loop finishes before clearImage starts, so every callback hears of the reset
        // before one hears of the cleared image.
        for (auto* c : callbacks)
            c->customImageReset();
        clearImage();
        return;
    }
    openImageChooser();
}

void SxCustomImageComponent::openImageChooser()
{
    // Held in a member because the chooser must outlive this call while the dialog is open.
    chooser = std::make_unique<juce::FileChooser> (
        "Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif;*.JPG;*.JPEG;*.PNG;*.TIFF;*.TIF", true);
    // The component may be deleted before the dialog answers; the safe pointer then reads null and
    // the answer is dropped.
    juce::Component::SafePointer<SxCustomImageComponent> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& fc)
                          {
                              if (self != nullptr)
                                  self->chooserFinished (fc.getResult());
                          });
}

void SxCustomImageComponent::chooserFinished (const juce::File& chosen)
{
    // Cancelling leaves the current picture and hasImage alone.
    if (chosen == juce::File())
    {
        for (auto* c : callbacks)
            c->customImageCleared();
        return;
    }
    loadImageFile (chosen, true);
}

// Judges by the last letters of the name in either case, so "photo.jpeg" matches "JPEG". The
// content is checked only on loading.
bool SxCustomImageComponent::hasImageExtension (const juce::String& path)
{
    const auto upper = path.toUpperCase();
    for (auto* ending : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
        if (upper.endsWith (ending))
            return true;
    return false;
}

bool SxCustomImageComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One matching name is enough to accept the whole drag.
    for (const auto& f : files)
        if (hasImageExtension (f))
            return true;
    return false;
}

void SxCustomImageComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Loads the first dropped file only; loadImageFile reports it if it cannot be used.
    if (! files.isEmpty())
        loadImageFile (juce::File (files[0]), true);
}
