/*
 * Keeps a placed picture together with its settings and its editor panel. Settings are read
 * through readFunItemRecord, which refits positions to the current image, and are saved along with
 * the image size they refer to. The editor is built in one go by buildEditor, which calls the
 * overridable size and fill hooks, and is later shown in a modal call-out that uses the same
 * panel. Picture ownership hangs on one flag, so that flag has to change together with the
 * pointer.
 */
#include "tools/placement/SxFunItem.h"
#include "effects/EffectHost.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxViewTool.h"
#include "tools/placement/SxFunItemRecord.h"
#include <cmath>

// Builds no editor: buildEditor relies on virtual hooks, which cannot reach a derived class from a
// base constructor. It has to be called once the object is complete.
SxFunItem::SxFunItem()
{
    centre = SxPoint (0.0f, 0.0f);
    centre.weight = 1.0f;
    size = SxPoint (1.0f, 1.0f);
    size.weight = 1.0f;
    orientation = 0.0;
    updateCorners();
}

SxFunItem::~SxFunItem()
{
    releaseImage();
}

// Reads ownsImage to decide about the present picture and leaves the flag as it is, so callers
// must set it afterwards, not before.
void SxFunItem::releaseImage()
{
    if (image != nullptr && ownsImage)
        image->decReferenceCount();
    image = nullptr;
}

void SxFunItem::setImage (SxImageRgbaBytes* newImage, bool owned)
{
    // Setting the same picture again changes only its ownership. Releasing it first could destroy
    // the very picture that is to be kept.
    if (newImage == image)
    {
        ownsImage = owned;
        return;
    }
    releaseImage();
    image = newImage;
    ownsImage = owned;
}

void SxFunItem::copyFrom (const SxFunItem& other)
{
    if (&other == this)
        return;

    // Has to run while ownsImage still describes this item's own picture. After the flag is
    // copied, an owned picture could be leaked or a borrowed one released.
    releaseImage();
    static_cast<SxPlacement&> (*this) = other;
    userData = other.userData;
    userFlag = other.userFlag;
    documentView = other.documentView;
    placementImageFileName = other.placementImageFileName;
    ownsImage = other.ownsImage;
    hasEditor = other.hasEditor;
    hasEditButton = other.hasEditButton;
    hasLockButton = other.hasLockButton;
    hasCloseButton = other.hasCloseButton;
    hasCloneButton = other.hasCloneButton;
    hasResetButton = other.hasResetButton;
    isCurrentlyLocked = other.isCurrentlyLocked;
    framedEditor = other.framedEditor;
    isFreeFormAspect = other.isFreeFormAspect;

    // The other's editor stays with it: this copy builds its own below.
    editorControls.clear();
    // The control list holds bare pointers into this panel, so it is emptied before the panel is
    // destroyed.
    editorPanel.reset();
    editorContent = nullptr;
    editorCallOut = nullptr;

    // image is null since releaseImage, so an other without a picture leaves this item without one
    // too.
    if (other.image != nullptr)
        image = other.ownsImage ? other.image->clone() : other.image;

    // Runs whether or not other had an editor; the base version sets hasEditor to true in place of
    // the value copied above.
    buildEditor();
}

// A derived class has to override this, or it gets a plain SxFunItem.
std::unique_ptr<SxFunItem> SxFunItem::newInstance() const
{
    return std::make_unique<SxFunItem>();
}

void SxFunItem::reloadFromSettings (const SxPropertySet& set)
{
    loadFromSettings (set);
}

void SxFunItem::buildEditor()
{
    updateCorners();
    // A rebuilt editor replaces the old one; its controls go with it.
    editorControls.clear();
    editorPanel = std::make_unique<SxPanelComponent> (false, false);
    const SxPoint editorSize = getEditorSize();
    editorPanel->setSize ((int) editorSize.x, (int) editorSize.y);
    if (framedEditor)
    {
        editorPanel->setTitle ({});
        editorPanel->buildPanel();
    }

    auto* content = new SxComponent (juce::String());
    editorPanel->addAndMakeVisible (content, -1);
    // The edges read left, top, right, bottom. In a framed 320 x 320 panel the right edge is 10 +
    // 320 - 20 = 310 and the bottom 320 - 14 = 306, leaving 300 x 276 for the content. A bare
    // panel is filled completely.
    content->setBounds (framedEditor ? juce::String ("10, 30, left + parent.width - 20, top + parent.height - top - 14")
                                     : juce::String ("0, 0, left + parent.width, top + parent.height"));
    editorContent = content;
    fillEditor (content);
    hasEditor = true;
    editorContent = nullptr;
    // Brings the controls that fillEditor listed up to the item's present values.
    refreshEditor();
}

SxPoint SxFunItem::getEditorSize()
{
    SxPoint s (320.0f, 320.0f);
    s.weight = 1.0f;
    return s;
}

void SxFunItem::fillEditor (SxComponent*) {}

SxPoint SxFunItem::getDefaultSize()
{
    return defaultSizeOfHeight (150.0f);
}

SxPoint SxFunItem::defaultSizeOfHeight (float baseHeight)
{
    // At a preview scale of 2 and a base height of 150, a 400 x 200 picture gives 300 high and 600
    // wide. The sides are converted to float before dividing, as whole numbers would turn 200 /
    // 400 into 0.
    const float scale = documentView != nullptr ? documentView->getPreviewScale() : 1.0f;
    const float height = baseHeight * scale;
    float aspect = 1.0f;
    if (image != nullptr && image->width > 0 && image->height > 0)
        aspect = (float) image->width / (float) image->height;
    SxPoint s (height * aspect, height);
    s.weight = 1.0f;
    return s;
}

void SxFunItem::editorButtonClicked (juce::Component*) {}
void SxFunItem::showEditor() {}
void SxFunItem::customHook1() {}

// Blocks in a modal loop, during which other code can run and even delete the call-out box.
void SxFunItem::showEditorCallOut()
{
    if (! hasEditor || editorPanel == nullptr)
        return;

    const FloatBox bounds = getBounds();
    SxPoint topLeft (std::floor (bounds.left), std::floor (bounds.top));
    SxPoint bottomRight (std::floor (bounds.right), std::floor (bounds.bottom));
    // Must come before the documentView test: it may fill in a missing document, and the corners
    // are then converted to view coordinates.
    refreshEditor();
    if (documentView != nullptr)
    {
        topLeft = documentView->imagePointToView (topLeft);
        bottomRight = documentView->imagePointToView (bottomRight);
    }
    // The right and bottom edges are inclusive, hence the 1: edges 10 and 19 span 10 pixels.
    const float width = bottomRight.x - topLeft.x + 1.0f;
    const float height = bottomRight.y - topLeft.y + 1.0f;
    const juce::Rectangle<int> target ((int) topLeft.x, (int) topLeft.y, (int) width, (int) height);

    juce::Component* parent = documentView != nullptr ? &documentView->getViewComponent() : nullptr;
    auto box = std::make_unique<SxCallOutBox> (editorPanel.get(), target, parent, false);
    editorCallOut = box.get();
    if (auto* host = SxServices::current().popups)
        host->showModalPopup (box.get(), 0);

    // Becomes null by itself if the box is deleted elsewhere. Without it, the unique_ptr would
    // delete the box a second time.
    juce::Component::SafePointer<juce::Component> watch (box.get());
    // The popup host may have dismissed the box already, and then there is nothing to wait for.
    if (! box->dismissed)
        box->runModalLoop();
    editorCallOut = nullptr;
    if (watch == nullptr)
        (void) box.release(); // something else deleted it while the loop ran
    // The box is gone before editorClosed runs, so an override finds no call-out left.
    box.reset();
    editorClosed();
}

bool SxFunItem::toggleLock()
{
    isCurrentlyLocked = ! isCurrentlyLocked;
    return isCurrentlyLocked;
}

bool SxFunItem::hasRoomForEditor()
{
    auto* host = SxServices::current().popups;
    auto* app = host != nullptr ? host->getPopupParent() : nullptr;
    if (app == nullptr)
        return false;
    // The default editor, 320 high, needs a window at least 470 high. Without a popup host or
    // parent the answer is false.
    return (float) app->getHeight() >= getEditorSize().y + 150.0f;
}

void SxFunItem::editorClosed() {}

void SxFunItem::refreshEditor()
{
    for (auto* control : editorControls)
        if (control != nullptr)
            control->updateFromModel();
    // If the image view is not an SxToolDocument the cast gives null, and the next refresh tries
    // again.
    if (documentView == nullptr)
        if (auto* host = SxServices::current().popups)
            documentView = dynamic_cast<SxToolDocument*> (host->getImageView());
}

void SxFunItem::customHook2() {}

SxPoint SxFunItem::applicationImageSize()
{
    if (auto* document = EffectHost::getInstance().getDocumentCallback())
        if (auto* preview = document->getPreviewImage())
            return SxPoint ((float) preview->width, (float) preview->height);
    // A zero size makes readFunItemRecord keep the stored pixels instead of rescaling them.
    return SxPoint (0.0f, 0.0f);
}

void SxFunItem::loadFromSettings (const SxPropertySet& set)
{
    loadFromSettings (set, applicationImageSize());
}

void SxFunItem::saveToSettings (SxPropertySet& set)
{
    saveToSettings (set, applicationImageSize());
}

// Takes the values already fitted and limited by readFunItemRecord. Only the picture's file name
// is read here; the image itself is neither loaded nor changed.
void SxFunItem::loadFromSettings (const SxPropertySet& set, const SxPoint& currentImageSize)
{
    const SxFunItemRecord record = readFunItemRecord (set, currentImageSize);
    placementImageFileName = record.imageFileName;
    size = record.size;
    centre = record.centre;
    orientation = record.orientation;
    isCurrentlyLocked = record.locked;
    isFreeFormAspect = record.freeFormAspect;
}

void SxFunItem::saveToSettings (SxPropertySet& set, const SxPoint& currentImageSize)
{
    // An empty name is left out, and a missing key reads back as an empty name.
    if (placementImageFileName.isNotEmpty())
        set.setString ("placementImageFileName", placementImageFileName);
    // Position and size below are in pixels of this image, so its size has to be saved with them
    // for a later load to rescale them.
    set.setFloat ("imageSize.x", currentImageSize.x);
    set.setFloat ("imageSize.y", currentImageSize.y);
    set.setFloat ("scaleX", size.x);
    set.setFloat ("scaleY", size.y);
    set.setFloat ("centerX", centre.x);
    set.setFloat ("centerY", centre.y);
    set.setFloat ("orientation", (float) orientation);
    set.setBool ("isCurrentlyLocked", isCurrentlyLocked);
    set.setInt ("isFreeFormAspect", isFreeFormAspect ? 1 : 0);
}

juce::String SxFunItem::getTypeName() const
{
    return staticTypeName();
}

juce::String SxFunItem::staticTypeName()
{
    return "FunItem";
}

// The caller gets the item's own pointer without an added reference.
SxImageRgbaBytes* SxFunItem::getDisplayImage()
{
    return image;
}
