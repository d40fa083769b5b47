/*
 * Shows preset thumbnails as a horizontal strip or a grid and lets the user choose, delete or
 * favourite them. rebuild() lists the files, gathers their pictures and calls createPresetButton()
 * for each preset; every button and badge carries its index in presets as its name, and
 * buttonClicked() turns that name back into a file. The strip also listens to the mouse events of
 * its nested parts, so flags shared by the mouse handlers, timerCallback() and buttonClicked()
 * tell a click from a drag or a long press. rebuild() destroys the earlier parts, so pointers to
 * buttons or badges do not outlive it. The hover preview is tracked for the whole process, which
 * keeps at most one open.
 */
#include "panels/PresetImageList.h"
#include "panels/PresetBarHost.h"
#include "panels/PresetPictureCache.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/OwnFiles.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The one hover call-out of the process and the button that opened it.
juce::Component::SafePointer<SxCallOutBox> openHoverCallOut;
PresetImageListButton* hoverCallOutButton = nullptr;

juce::Colour grey (int level)
{
    return juce::Colour ((juce::uint8) level, (juce::uint8) level, (juce::uint8) level);
}

// Gives the normal, hover and pressed states the same picture at full opacity. The leading false
// keeps the button's bounds, so a star can change its picture in place without moving.
void setAllStates (juce::ImageButton& button, const juce::Image& image, bool keepProportions)
{
    button.setImages (false, true, keepProportions, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
}

juce::String withSeparator (const juce::File& folder)
{
    return folder.getFullPathName() + juce::File::getSeparatorString();
}

// Ascending by full path, ignoring case; equal paths keep their order.
void sortByPath (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
}

juce::Array<juce::File> filesIn (const juce::String& folderPath, const juce::String& pattern)
{
    juce::Array<juce::File> result;
    // The folder getters return an empty path when they refuse a name, so a refused name ends here
    // as an empty list.
    if (folderPath.isEmpty())
        return result;
    // Regular files only: a pipe named as a preset or its picture would hold whoever reads it.
    tw::platform::FolderScan scan;
    scan.pattern = pattern;
    return tw::platform::listRegularFiles (juce::File (folderPath), scan);
}

bool isListed (const std::vector<juce::String>& names, const juce::String& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}
} // namespace

//==============================================================================
PresetImageButtonHoverOverComponent::PresetImageButtonHoverOverComponent (const juce::String& name,
                                                                          PresetImageListButton* owningButton)
    : button (owningButton)
{
    setName (name);
    setSize (300, 300);
    color = 0xff343434u;

    auto* backdrop = new ColorComponent();
    backdrop->colour = grey (52);
    backdrop->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (backdrop);
    // The four expressions are left, top, right and bottom, not a width and a height.
    sxSetBoundsExpression (*backdrop, "0, 0, left + parent.width, top + parent.height");

    auto* picture = new SxImageComponent (juce::String());
    // The picture is taken once, here. A thumbnail that changes later shows up in the next
    // preview, because closing the call-out discards this component.
    picture->setImage (button != nullptr ? button->getNormalImage() : juce::Image(),
                       juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
    sxSetBoundsExpression (*picture, "0, 22, parent.width, parent.height");

    auto* title =
        new juce::Label ("presetHoverOverLabel",
                         button != nullptr && button->label != nullptr ? button->label->getText() : juce::String());
    title->setFont (juce::Font (17.0f));
    title->setColour (juce::Label::textColourId, grey (250));
    title->setMinimumHorizontalScale (1.0f);
    title->setJustificationType (juce::Justification::centredTop);
    title->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);
    // Centres a title 250 wide: in the 300 wide preview, left is 150 - 125 = 25 and right is 275.
    // It is added after the picture, so it is drawn over the picture's top edge at 22.
    sxSetBoundsExpression (*title, "(parent.width / 2) - (250 / 2), 3, left + 250, top + 45");
}

PresetImageButtonHoverOverComponent::~PresetImageButtonHoverOverComponent() = default;

//==============================================================================
PresetImageListButton::PresetImageListButton (const juce::String& name)
    : SxScaleToFillImageButton (name, nullptr, false)
{
}

PresetImageListButton::~PresetImageListButton()
{
    // The process-wide pointer must not survive the button it names, or the next
    // closeHoverCallOut() would stop a timer on a deleted object.
    if (hoverCallOutButton == this)
    {
        auto* host = SxServices::current().popups;
        if (host == nullptr || ! host->isClosing())
            closeHoverCallOut();
        else
        {
            // The application tears its children down itself; only forget the box.
            openHoverCallOut = nullptr;
            hoverCallOutButton = nullptr;
        }
    }
    hoverOverlay.reset();
}

SxCallOutBox* PresetImageListButton::getOpenHoverCallOut() noexcept
{
    return openHoverCallOut.getComponent();
}

void PresetImageListButton::closeHoverCallOut()
{
    auto* box = openHoverCallOut.getComponent();
    auto* owner = hoverCallOutButton;
    // Both globals are cleared before anything is deleted, so code that runs during the deletion
    // and asks for the open call-out finds none. The local copies carry the rest of the work.
    openHoverCallOut = nullptr;
    hoverCallOutButton = nullptr;
    if (owner != nullptr)
        owner->stopTimer (hoverTimer);
    // The hover box is never modal: it is only taken away (dismissing it would release the
    // application's controls, which a render may be holding).
    if (box != nullptr)
    {
        box->dismissed = true;
        delete box;
    }
    // The overlay is the content shown by the box but belongs to the button, so it goes only after
    // the box that refers to it.
    if (owner != nullptr)
        owner->hoverOverlay.reset();
}

void PresetImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseEnter (e);
    if (strip == nullptr || ! strip->hoverPreviews)
        return;
    // Takes away the preview of the previous thumbnail, which may belong to another strip, before
    // this one claims the shared pointers.
    closeHoverCallOut();
    auto* host = SxServices::current().popups;
    auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
    // The call-out points at an area given in the parent's coordinates, so a preview is opened
    // only if the button really sits inside that parent.
    if (parent == nullptr || ! parent->isParentOf (this))
        return;
    if (hoverOverlay == nullptr)
        hoverOverlay = std::make_unique<PresetImageButtonHoverOverComponent> ("hoverOverComponent", this);
    const auto area = parent->getLocalArea (this, getLocalBounds());
    auto* box = new SxCallOutBox (hoverOverlay.get(), area, parent, false);
    // The preview only looks: the pointer stays with the thumbnail underneath.
    box->setInterceptsMouseClicks (false, false);
    openHoverCallOut = box;
    hoverCallOutButton = this;
    // Closes the preview after hoverCloseMs even when the pointer stays on the thumbnail;
    // mouseExit() or a click may close it sooner.
    startTimer (hoverTimer, hoverCloseMs);
}

void PresetImageListButton::mouseExit (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseExit (e);
    if (hoverCallOutButton == this)
        closeHoverCallOut();
}

void PresetImageListButton::timerCallback (int timerId)
{
    stopTimer (timerId);
    if (timerId == hoverTimer && hoverCallOutButton == this)
        closeHoverCallOut();
}

void PresetImageListButton::mouseDown (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseDown (e);
}

void PresetImageListButton::mouseUp (const juce::MouseEvent& e)
{
    // JUCE calls the button's own handler before its mouse listeners, so the flag is still set
    // here when a drag or long press ends. The strip's mouseUp() clears it afterwards.
    if (strip != nullptr && strip->clicksSuppressed)
    {
        // No click; the button only stops looking pressed.
        setState (juce::Button::buttonNormal);
        return;
    }
    if (hoverCallOutButton == this)
        closeHoverCallOut();
    SxScaleToFillImageButton::mouseUp (e);
}

//==============================================================================
PresetImageList::PresetImageList (const juce::String& name, int mode)
    : SxComponent (name)
    , listName (name)
    , gridMode (mode != 0)
    , host (PresetBarHost::getInstance())
{
    juce::String text;
    if (host != nullptr)
        if (auto* settings = host->getPresetSettings())
            text = settings->getValue ("presetFavString");
    favourites = parseFavourites (text);
}

PresetImageList::~PresetImageList()
{
    // Running fades work on child components, so they are stopped before the strip starts to come
    // apart.
    animator.cancelAllAnimations (false);
    if (isCurrentlyModal (false))
        exitModalState (0);
}

// Each name must be closed by a semicolon: "A;B;" gives A and B, while "A;B" gives only A, since
// the text after the last semicolon is dropped. saveFavourites() writes the closing semicolon for
// this reason.
std::vector<juce::String> PresetImageList::parseFavourites (juce::String text)
{
    std::vector<juce::String> names;
    text = text.trim();
    while (text.contains (";"))
    {
        const auto name = text.upToFirstOccurrenceOf (";", false, false);
        names.push_back (name);
        text = text.fromFirstOccurrenceOf (";", false, false);
    }
    return names;
}

bool PresetImageList::hasPreviewImage() const
{
    return host != nullptr && host->hasPreviewImage();
}

juce::File PresetImageList::getEffectPresetsRootFolder()
{
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("EffectPresets");
}

void PresetImageList::preloadStylePictures (const juce::String& styleName)
{
    if (! isPlainFileName (styleName))
        return;
    const auto folder = withSeparator (getEffectPresetsRootFolder().getChildFile (styleName));
    auto presets = filesIn (folder, "*.pre*");
    auto pictures = filesIn (folder, "*.jpg");
    // In the order the strip shows them, so that the first thumbnails are ready first.
    sortByPath (presets);
    sortByPath (pictures);
    // Needs no strip instance. It covers only the style's effect folder; layer presets are first
    // looked up when a strip is rebuilt.
    PresetPictureCache::preload (presets, pictures);
}

// For a list named "Glow" this gives EffectPresets/Glow/, but in layer mode the list name is left
// out and the result is EffectPresets/ itself. A subfolder is appended in both cases. An empty
// result means that a name was refused.
juce::String PresetImageList::getEffectPresetsFolder (const juce::String& subFolder)
{
    auto folder = getEffectPresetsRootFolder();
    const bool layerMode = host != nullptr && host->isLayerMode();
    if (! layerMode)
    {
        // The list name comes from the looks; a name that could leave the root lists nothing.
        if (! isPlainFileName (listName))
            return {};
        folder = folder.getChildFile (listName);
    }
    if (subFolder.isNotEmpty())
    {
        if (! isPlainFileName (subFolder))
            return {};
        folder = folder.getChildFile (subFolder);
    }
    return withSeparator (folder);
}

juce::String PresetImageList::getLayerPresetsFolder (const juce::String& subFolder)
{
    auto folder = GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("Layer_Presets");
    if (subFolder.isNotEmpty())
    {
        if (! isPlainFileName (subFolder))
            return {};
        folder = folder.getChildFile (subFolder);
    }
    return withSeparator (folder);
}

juce::Array<juce::File> PresetImageList::listEffectPresets (const juce::String& subFolder)
{
    // The trailing star also lets in extensions such as .prel, which isLayerPreset() recognises.
    // The layer folder is searched for .pre alone.
    return filesIn (getEffectPresetsFolder (subFolder), "*.pre*");
}

juce::Array<juce::File> PresetImageList::listEffectThumbnails (const juce::String& subFolder)
{
    return filesIn (getEffectPresetsFolder (subFolder), "*.jpg");
}

juce::Array<juce::File> PresetImageList::listLayerPresets (const juce::String& subFolder)
{
    return filesIn (getLayerPresetsFolder (subFolder), "*.pre");
}

juce::Array<juce::File> PresetImageList::listLayerThumbnails (const juce::String& subFolder)
{
    return filesIn (getLayerPresetsFolder (subFolder), "*.jpg");
}

// Reads the folders afresh and leaves the members as they are. The result is in path order,
// without the favourites-first order that the strip shows.
juce::Array<juce::File> PresetImageList::listAllPresets()
{
    auto all = listEffectPresets ({});
    if (host != nullptr && host->isLayerMode())
        all.addArray (listLayerPresets ({}));
    sortByPath (all);
    return all;
}

// A .pre file counts as a layer preset only through its place in layerPresets, so rebuild() has to
// fill that list before it creates the buttons.
bool PresetImageList::isLayerPreset (const juce::File& file) const
{
    return file.hasFileExtension (".prel") || layerPresets.contains (file);
}

bool PresetImageList::isRegularFile (const juce::File& file)
{
    return tw::platform::isRegularFile (file);
}

// Looks first for a picture file with the preset's name, compared with case, and then for a
// picture embedded in the preset. The first file that matches decides: if it is too large or not a
// regular file, the result is a null image and the embedded picture is not tried.
juce::Image PresetImageList::loadPresetPicture (const juce::File& preset, const juce::Array<juce::File>& pictures)
{
    const auto name = preset.getFileNameWithoutExtension();
    for (const auto& picture : pictures)
    {
        if (picture.getFileNameWithoutExtension() != name)
            continue;
        if (! isRegularFile (picture) || picture.getSize() > maxPictureBytes)
            return {};
        return tw::loadImageWithinLimits (picture, tw::thumbnailDecodeLimits);
    }

    // The embedded picture of the project form: "VER3", its offset, its length.
    if (! isRegularFile (preset))
        return {};
    juce::FileInputStream in (preset);
    if (! in.openedOk())
        return {};
    const auto size = in.getTotalLength();
    // The header takes 12 bytes: the tag and two 4-byte integers. A shorter file cannot hold it.
    if (size < 12)
        return {};
    char tag[4] = {};
    if (in.read (tag, 4) != 4 || std::memcmp (tag, "VER3", 4) != 0)
        return {};
    const auto offset = (juce::int64) in.readInt();
    const auto length = (juce::int64) in.readInt();
    // The offset is read as a signed integer, so a value with the top bit set arrives negative and
    // fails here too. Anything below 12 would point into the header itself.
    if (offset < 12 || offset >= size)
        return {};
    // A length that runs past the end of the file is a lie: the picture is not trusted.
    auto bytes = size - offset;
    if (length < 0 || length > bytes)
        return {};
    // A length of zero means up to the end of the file. With a size of 1000 and an offset of 200,
    // length 0 reads 800 bytes, length 300 reads 300, and length 900 has already been turned down
    // above.
    if (length > 0)
        bytes = length;
    // The size limit is tested before the block is filled, so a huge embedded length does not turn
    // into a huge allocation.
    if (bytes > maxPictureBytes || ! in.setPosition (offset))
        return {};
    juce::MemoryBlock block;
    if (in.readIntoMemoryBlock (block, (ssize_t) bytes) != (size_t) bytes)
        return {};
    return tw::loadImageWithinLimits (block.getData(), block.getSize(), tw::thumbnailDecodeLimits);
}

// Returns a null image when the preset has not been rendered; callers test isValid() to fall back
// to the picture from disk.
juce::Image PresetImageList::findRenderedImage (const juce::File& preset) const
{
    for (const auto& entry : renderedCache)
        if (entry->preset == preset)
            return entry->image;
    return {};
}

void PresetImageList::fadeTo (juce::Component* component, float alpha)
{
    if (component == nullptr)
        return;
    // The selection frame is added hidden, so without this its fade would run unseen. The
    // animation ends at the bounds the component already has, which leaves only the alpha to
    // change.
    component->setVisible (true);
    animator.animateComponent (component, component->getBounds(), alpha, fadeMs, false, 1.0, 1.0, EasingCurve::sineOut);
}

void PresetImageList::rebuild()
{
    if (scroller != nullptr)
    {
        // Fades, badge lists and the hover box all refer to parts inside the scroller, so they are
        // let go before it is deleted.
        animator.cancelAllAnimations (false);
        deleteBadges.clear();
        favouriteStars.clear();
        layerBadges.clear();
        PresetImageListButton::closeHoverCallOut();
        removeChildComponent (scroller);
        delete scroller; // with insideComponent and every thumbnail part
        scroller = nullptr;
        insideComponent = nullptr;
        selectionFrame = nullptr;
    }
    buttons.clear();
    editModeOn = false;

    presets = listEffectPresets ({});
    layerPresets.clear();
    layerThumbnails.clear();
    const bool layerMode = host != nullptr && host->isLayerMode();
    if (layerMode)
    {
        layerPresets = listLayerPresets ({});
        presets.addArray (layerPresets);
    }
    // Sorting the joined list by full path puts EffectPresets files ahead of Layer_Presets files,
    // since both folders share one parent. A preset's index in this order becomes the name of its
    // buttons.
    sortByPath (presets);
    thumbnails = listEffectThumbnails ({});
    if (layerMode)
    {
        layerThumbnails = listLayerThumbnails ({});
        thumbnails.addArray (layerThumbnails);
    }
    // Order matters where two pictures share a name: loadPresetPicture() takes the first match, so
    // the effect folder's picture comes before the layer folder's.
    sortByPath (thumbnails);

    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    if (gridMode)
        scroller->horizontalDrag = false;
    // With true, events from all nested children arrive as well. This is how the strip sees a
    // press that starts on a thumbnail or a badge.
    scroller->addMouseListener (this, true);
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    sxSetBoundsExpression (*scroller, "0, 0, parent.width, parent.height");

    if (presets.isEmpty())
    {
        // No insideComponent exists on this path, only an empty scroller. Other methods therefore
        // test insideComponent, or whether deleteBadges is empty, before they act.
        badgesVisibleOnBuild = false;
        return;
    }

    // The pictures the presets show without a rendered preview, those not held read and decoded
    // together on a few threads; the buttons below take them from here.
    juce::Array<juce::File> unrendered;
    std::vector<int> unrenderedIndex;
    for (int i = 0; i < presets.size(); ++i)
        if (! findRenderedImage (presets[i]).isValid())
        {
            unrendered.add (presets[i]);
            unrenderedIndex.push_back (i);
        }
    auto fetched = PresetPictureCache::fetch (unrendered, thumbnails);
    // Indexed like presets, with gaps for those that have a rendered preview. If only preset 1 of
    // four is rendered, unrenderedIndex is 0, 2, 3 and fetched[1] lands in listedPictures[2].
    listedPictures.assign ((size_t) presets.size(), std::nullopt);
    for (size_t k = 0; k < unrenderedIndex.size(); ++k)
        listedPictures[(size_t) unrenderedIndex[k]] = std::move (fetched[k]);

    labelHeight = 24;
    // Leaves room for the label and the margins: a strip 137 high gives thumbnails of 137 - 24 -
    // 13 = 100.
    itemSize = (float) (getHeight() - labelHeight - 13);
    const int n = presets.size();
    // In a grid the width decides. At 412 wide with 4 columns, 400 / 4 - 5 = 95, so buttons start
    // at 5, 105, 205 and 305, and the last one ends at 400. jmax guards against a division by
    // zero.
    if (gridMode)
        itemSize = (float) ((getWidth() - 12) / juce::jmax (1, columns) - 5);

    insideComponent = new juce::Component ("insideComponent");
    // A provisional height; the real one is set after the buttons are placed, when y is known.
    if (gridMode)
        insideComponent->setBounds (0, 0, getWidth(), (int) ((float) n * itemSize * 2.0f));
    else
        insideComponent->setBounds (0, 0, (int) ((float) n * itemSize + (float) n * 5.0f + 5.0f), getHeight());
    insideComponent->setVisible (true);

    int x = 5, y = 5;
    // Places one button and moves on by its size plus a gap of 5, wrapping when the next one would
    // not fit. In the strip, three thumbnails of 100 get a width of 320 and start at 5, 110 and
    // 215, so a wrap happens only after the last.
    auto place = [&] (int index)
    {
        createPresetButton (index, x, y);
        x = (int) (itemSize + 5.0f + (float) x);
        if ((float) x + itemSize > (float) insideComponent->getWidth())
        {
            x = 5;
            y = (int) (itemSize + 5.0f + (float) y);
        }
    };
    // Two passes put the favourites first. Within each group the path order stays, whatever the
    // order in which favourites were marked, and the index passed on is still the one in presets.
    for (int i = 0; i < n; ++i)
        if (isListed (favourites, presets[i].getFileNameWithoutExtension()))
            place (i);
    for (int i = 0; i < n; ++i)
        if (! isListed (favourites, presets[i].getFileNameWithoutExtension()))
            place (i);
    listedPictures.clear();

    if (gridMode)
    {
        scroller->setScrollBarsShown (true, false, true, false);
        insideComponent->setSize (scroller->getWidth(), (int) ((float) y + itemSize + 5.0f));
    }
    else
    {
        scroller->setScrollBarsShown (false, true, false, true);
        // A strip much narrower than the component is centred: 320 wide in 800, the scroller runs
        // from 400 - 160 = 240 to 560.
        if (insideComponent->getWidth() < getWidth() - 60)
            sxSetBoundsExpression (*scroller, "(parent.width / 2) - (width / 2), 0, left + " +
                                                  juce::String (insideComponent->getWidth()) + ", top + " +
                                                  juce::String (scroller->getHeight()));
    }
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (insideComponent, true);
    // Lets the scroller follow drags that begin on a thumbnail rather than on empty background.
    insideComponent->addMouseListener (scroller, true);
    // badgesVisibleOnBuild works for one build: createPresetButton() reads it to show the badges
    // at once, and here it becomes the lasting editModeOn before it is reset.
    editModeOn = badgesVisibleOnBuild && ! deleteBadges.isEmpty();
    badgesVisibleOnBuild = false;
}

// Builds all parts of one preset at the given position. The order of adding is the drawing order:
// shadow, label, button, then the badges above it. rebuild() must have set itemSize,
// insideComponent and listedPictures first.
void PresetImageList::createPresetButton (int index, int x, int y)
{
    const auto preset = presets[index];
    const int size = (int) itemSize;

    auto* shadow = new SxImageComponent (juce::String());
    shadow->setImage (sxUiImage ("shadow-preset"), juce::RectanglePlacement::stretchToFit);
    shadow->setInterceptsMouseClicks (false, false);
    shadow->setBounds (x, y, (int) (itemSize + 6.0f), (int) (itemSize + 6.0f));
    insideComponent->addAndMakeVisible (shadow);

    auto* button = new PresetImageListButton (juce::String (index));
    button->setVisible (true);
    button->preset = preset;
    auto picture = findRenderedImage (preset);
    if (! picture.isValid())
    {
        if (juce::isPositiveAndBelow (index, (int) listedPictures.size()) && listedPictures[(size_t) index].has_value())
            picture = *listedPictures[(size_t) index];
        else
            picture = PresetPictureCache::picture (preset, thumbnails);
    }
    // The first argument lets the button take on the picture's size, so setBounds() has to come
    // afterwards to restore the square cell. The 0.9 opacity makes a resting thumbnail slightly
    // dimmer than a hovered one.
    button->setImages (true, true, true, picture, 0.9f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    button->strip = this;
    button->setBounds (x, y, size, size);
    button->addListener (this);
    button->setBufferedToImage (true);

    if (! gridMode)
    {
        auto* name = new juce::Label ("presetLabel", preset.getFileNameWithoutExtension());
        name->setFont (juce::Font (9.0f));
        name->setColour (juce::Label::textColourId, grey (250));
        name->setMinimumHorizontalScale (1.0f);
        name->setJustificationType (juce::Justification::centred);
        name->setInterceptsMouseClicks (false, false);
        name->setSize (75, labelHeight);
        // Centres the label below the thumbnail: with y at 5, a height of 100 and a label height
        // of 24, the centre is 117 and the label spans 105 to 129.
        name->setCentrePosition (button->getBounds().getCentreX(),
                                 (int) ((float) y + (float) button->getHeight() + (float) labelHeight * 0.5f));
        insideComponent->addAndMakeVisible (name);
        button->label = name;
    }
    insideComponent->addAndMakeVisible (button);
    buttons.push_back (button);

    // One frame serves the whole strip, so it is made with the first preset only, wherever that
    // one was placed. buttonClicked() moves it to the chosen thumbnail.
    if (index == 0)
    {
        auto* frame = new WhiteTurquoiseThickBorderComponent ("borderImageComp");
        frame->setBounds (x, y, size, size);
        frame->setInterceptsMouseClicks (false, false);
        frame->setAlpha (0.0f);
        if (selectionFrameEnabled)
        {
            insideComponent->addChildComponent (frame);
            selectionFrame = frame;
        }
        else
        {
            selectionFrame = nullptr;
            delete frame;
        }
    }

    auto* badge = new juce::ImageButton (juce::String (index));
    setAllStates (*badge, sxUiImage ("butn_close"), true);
    insideComponent->addAndMakeVisible (badge);
    badge->setBounds ((int) ((float) button->getX() + (float) button->getWidth() * 0.05f), button->getY() + 2, 29, 29);
    badge->setTooltip ("Permanently deletes this preset");
    badge->addListener (this);
    deleteBadges.add (badge);
    badge->setAlpha (badgesVisibleOnBuild ? 1.0f : 0.0f);
    // Alpha does not affect JUCE's hit testing: an invisible badge would still catch clicks meant
    // for the thumbnail, so the two settings must change together.
    badge->setInterceptsMouseClicks (badgesVisibleOnBuild, badgesVisibleOnBuild);

    const bool favourite = isListed (favourites, preset.getFileNameWithoutExtension());
    auto* star = new juce::ImageButton (juce::String (index));
    setAllStates (*star, sxUiImage (favourite ? "butn_favorite_active" : "butn_favorite"), true);
    // Kept on the star itself so that toggleEditMode() knows which stars stay visible when it
    // fades the others.
    star->getProperties().set ("favourite", favourite);
    insideComponent->addAndMakeVisible (star);
    star->setBounds ((int) ((float) button->getX() + (float) button->getWidth() * 0.65f), button->getY() + 5, 23, 23);
    star->setTooltip ("Moves this preset to the beginning");
    star->addListener (this);
    favouriteStars.add (star);
    // Outside edit mode a favourite still shows its star, as a mark that cannot be clicked. In
    // delete mode no star is shown at all.
    const bool starShown = ! deleteMode && (favourite || badgesVisibleOnBuild);
    star->setAlpha (starShown ? 1.0f : 0.0f);
    const bool starClickable = badgesVisibleOnBuild && ! deleteMode;
    star->setInterceptsMouseClicks (starClickable, starClickable);

    if (isLayerPreset (preset))
    {
        auto* layerBadge = new SxImageComponent (juce::String (index));
        layerBadge->setImage (sxUiImage ("icon_Mtab_append_preset_active"));
        layerBadge->setInterceptsMouseClicks (false, false);
        // Shares the left corner with the delete badge, which is why the two are shown in turn:
        // one fades in as the other fades out.
        layerBadge->setBounds ((int) ((float) button->getX() + (float) button->getWidth() * 0.05f + 2.0f),
                               button->getY() + 5, 23, 23);
        layerBadge->setAlpha (badgesVisibleOnBuild ? 0.0f : 1.0f);
        insideComponent->addAndMakeVisible (layerBadge);
        layerBadges.add (layerBadge);
    }
}

bool PresetImageList::isEditModeShowing() const
{
    return ! deleteBadges.isEmpty() && editModeOn;
}

bool PresetImageList::isSelectionFrameShowing() const
{
    if (selectionFrame == nullptr)
        return false;
    // During a fade the target decides, so a frame on its way out already counts as hidden and one
    // on its way in as showing.
    if (auto* task = animator.findTaskFor (selectionFrame))
        return task->destAlpha > 0.0f;
    return selectionFrame->isVisible() && selectionFrame->getAlpha() > 0.0f;
}

void PresetImageList::hideSelectionFrame()
{
    if (selectionFrame != nullptr)
        fadeTo (selectionFrame, 0.0f);
}

void PresetImageList::endModalPopup()
{
    if (auto* popupHost = SxServices::current().popups)
        popupHost->hideModalPopup (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
}

// Switches the badges on or off, together with the modal state. Leaving also ends delete mode and
// starts the timer that may reorder the strip. With no presets there are no badges, so nothing
// happens.
void PresetImageList::toggleEditMode()
{
    if (deleteBadges.isEmpty())
        return;
    const bool wasShowing = isEditModeShowing();
    // The mouse button may still be down, as after a long press; the release that follows must not
    // count as a click. The next mouseDown() clears the flag in any case.
    clicksSuppressed = true;
    if (wasShowing)
    {
        editModeOn = false;
        endModalPopup();
        for (auto* badge : deleteBadges)
        {
            fadeTo (badge, 0.0f);
            badge->setInterceptsMouseClicks (false, false);
        }
        for (auto* layerBadge : layerBadges)
            fadeTo (layerBadge, 1.0f);
        for (auto* star : favouriteStars)
        {
            star->setInterceptsMouseClicks (false, false);
            if (! (bool) star->getProperties()["favourite"])
                fadeTo (star, 0.0f);
        }
        deleteMode = false;
        // A rebuild needed by changed favourites waits for this timer, which gives the fades time
        // to run before rebuild() cancels them and deletes the badges.
        startTimer (reorderTimer, reorderMs);
        return;
    }

    editModeOn = true;
    if (auto* popupHost = SxServices::current().popups)
        popupHost->showModalPopup (this, 0);
    for (auto* badge : deleteBadges)
    {
        fadeTo (badge, 1.0f);
        badge->setInterceptsMouseClicks (true, true);
    }
    for (auto* layerBadge : layerBadges)
        fadeTo (layerBadge, 0.0f);
    if (deleteMode)
        return;
    for (auto* star : favouriteStars)
    {
        fadeTo (star, 1.0f);
        star->setInterceptsMouseClicks (true, true);
    }
}

void PresetImageList::mouseDown (const juce::MouseEvent& e)
{
    clicksSuppressed = false;
    pressPending = true;
    pressPosition = e.getEventRelativeTo (this).getPosition();
    // The press becomes a long press if pressPending is still set when this timer fires. A release
    // or a drag clears the flag, so the timer may run out without effect.
    startTimer (longPressTimer, longPressMs);
}

void PresetImageList::mouseDrag (const juce::MouseEvent& e)
{
    // Small movements up to dragThreshold still count as a press. Beyond it the gesture is a drag:
    // neither a click nor a long press follows.
    if (e.getEventRelativeTo (this).getPosition().getDistanceFrom (pressPosition) > dragThreshold)
    {
        clicksSuppressed = true;
        pressPending = false;
    }
}

void PresetImageList::mouseUp (const juce::MouseEvent&)
{
    // Set by a click on a star. Without this, the release of that same click would reach the
    // toggle below and close edit mode.
    if (swallowNextMouseUp)
    {
        stopTimer (longPressTimer);
        swallowNextMouseUp = false;
        return;
    }
    // The release after a long press also ends here; going further would close the edit mode that
    // the press has just opened.
    if (clicksSuppressed)
    {
        clicksSuppressed = false;
        pressPending = false;
        return;
    }
    pressPending = false;
    const bool dragging = scroller != nullptr && scroller->dragStarted;
    if (hasPreviewImage() && isEditModeShowing() && ! dragging)
        toggleEditMode();
}

void PresetImageList::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, so this makes each of them fire once per start.
    stopTimer (timerId);
    if (timerId == longPressTimer)
    {
        if (hasPreviewImage() && pressPending)
        {
            clicksSuppressed = true;
            pressPending = false;
            toggleEditMode();
        }
    }
    else if (timerId == reorderTimer)
    {
        if (rebuildPending)
            rebuild();
    }
}

void PresetImageList::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (grey (77));
}

void PresetImageList::dismiss()
{
    toggleEditMode();
}

bool PresetImageList::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only while edit mode shows; otherwise false lets the key travel on to
    // other components.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey) || ! isEditModeShowing())
        return false;
    toggleEditMode();
    return true;
}

void PresetImageList::resized()
{
    // Only the scroller is placed anew, and only in the strip layout. Thumbnail sizes stay as the
    // last rebuild() worked them out.
    if (gridMode || scroller == nullptr || insideComponent == nullptr)
        return;
    if (insideComponent->getWidth() < getWidth())
        sxSetBoundsExpression (*scroller, "(parent.width / 2) - (width / 2), 0, left + " +
                                              juce::String (insideComponent->getWidth()) + ", top + " +
                                              juce::String (scroller->getHeight()));
    else
        sxSetBoundsExpression (*scroller, "0, 0, parent.width, parent.height");
}

void PresetImageList::saveFavourites()
{
    juce::String text;
    for (const auto& name : favourites)
        text << name << ";";
    if (host != nullptr)
    {
        if (auto* settings = host->getPresetSettings())
        {
            settings->setValue ("presetFavString", text);
            host->savePresetSettings();
        }
    }
}

void PresetImageList::buttonClicked (juce::Button* button)
{
    // The badges and stars are plain image buttons that do not check the flag in their own
    // mouseUp(), so a drag that ends on one is stopped here.
    if (clicksSuppressed || button == nullptr)
        return;
    const int index = button->getName().getIntValue();
    if (! juce::isPositiveAndBelow (index, presets.size()))
        return;
    const auto preset = presets[index];

    if (deleteBadges.contains (button))
    {
        if (! hasPreviewImage())
            return;
        // The file goes first: if it cannot be deleted, the favourites, the cache and the strip
        // stay as they were.
        if (! preset.deleteFile())
            return;
        const auto name = preset.getFileNameWithoutExtension();
        if (auto it = std::find (favourites.begin(), favourites.end(), name); it != favourites.end())
            favourites.erase (it);
        renderedCache.erase (std::remove_if (renderedCache.begin(), renderedCache.end(),
                                             [&] (const auto& entry) { return entry->preset == preset; }),
                             renderedCache.end());
        // The callback gets the path of a file that is already gone, so it can use the path as a
        // key but not open it.
        if (callback != nullptr)
            callback->presetDeleted (preset);
        for (const auto& picture : thumbnails)
            if (picture.getFileNameWithoutExtension() == name)
                picture.deleteFile();
        badgesVisibleOnBuild = true;
        // rebuild() deletes the pressed badge, so the strip cannot count on seeing its release.
        // Clearing the flag here keeps the long-press timer from toggling edit mode later.
        pressPending = false;
        // The button argument dangles after this call; preset and name are local copies and stay
        // valid.
        rebuild();
        if (deleteBadges.isEmpty())
        {
            badgesVisibleOnBuild = false;
            editModeOn = false;
            // With the last preset gone there is no badge left to toggle, and toggleEditMode()
            // would return at once, so the modal state is ended directly.
            endModalPopup();
        }
        return;
    }

    if (favouriteStars.contains (button))
    {
        if (! hasPreviewImage() || ! isEditModeShowing())
            return;
        const auto name = preset.getFileNameWithoutExtension();
        auto* star = dynamic_cast<juce::ImageButton*> (button);
        auto it = std::find (favourites.begin(), favourites.end(), name);
        const bool nowFavourite = it == favourites.end();
        if (nowFavourite)
            favourites.push_back (name);
        else
            favourites.erase (it);
        if (star != nullptr)
        {
            setAllStates (*star, sxUiImage (nowFavourite ? "butn_favorite_active" : "butn_favorite"), true);
            star->getProperties().set ("favourite", nowFavourite);
        }
        // The star changes at once but the thumbnails stay in place; the new order comes when edit
        // mode closes and the reorder timer calls rebuild().
        rebuildPending = true;
        swallowNextMouseUp = true;
        saveFavourites();
        return;
    }

    if (dynamic_cast<PresetImageListButton*> (button) != nullptr)
    {
        if (isEditModeShowing())
            toggleEditMode();
        // Leaving edit mode suppresses clicks until the release; this click is the release's.
        clicksSuppressed = false;
        if (selectionFrame != nullptr)
        {
            selectionFrame->setTopLeftPosition (button->getPosition());
            // The frame was added along with the first preset, so thumbnails created later would
            // otherwise cover it.
            selectionFrame->toFront (false);
            fadeTo (selectionFrame, 1.0f);
        }
        if (callback != nullptr)
            callback->presetChosen (preset);
    }
}

void PresetImageList::setRenderedImage (const juce::File& preset, SxImageRgbaBytes* image)
{
    if (image == nullptr || image->width <= 0 || image->height <= 0)
        return;
    // The copy gives the cache its own pixels, independent of the buffer that the caller passed
    // in.
    const auto picture = image->toJuceImage().createCopy();
    bool found = false;
    for (auto& entry : renderedCache)
        if (entry->preset == preset)
        {
            entry->image = picture;
            found = true;
        }
    if (! found)
        renderedCache.push_back (std::make_unique<PresetRenderedCacheImage> (picture, preset));

    // Updates thumbnails already on screen without a rebuild. The button keeps its bounds, and the
    // picture is stretched to fill it; later rebuilds find the same picture in renderedCache.
    for (auto* button : buttons)
        if (button->preset == preset)
        {
            button->setBufferedToImage (false);
            button->setImages (false, true, false, picture, 0.9f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        }
}

// Empties the cache only: thumbnails on screen keep their rendered pictures until the next
// rebuild(), which then takes the ones from disk. Edit mode is closed first and the selection
// fades out.
void PresetImageList::clearRenderedThumbnails()
{
    if (isEditModeShowing())
        toggleEditMode();
    renderedCache.clear();
    if (selectionFrame != nullptr)
        fadeTo (selectionFrame, 0.0f);
}
