/*
 * Fills a scrolling grid with one button per picture and turns a click on a button into a call to
 * the owner's callback. Item names and their count come first, then the build lays out the
 * buttons, and a click stores the chosen index before it is reported. A build does its work only
 * when no earlier grid is left, so clearing has to come before any rebuild that should show
 * something new. Lists with an opener keep the grid in a separate panel or call-out, while the
 * others hold it as their own child, and clearing follows that split.
 */
#include "toolkit/GenericImageList.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "imagecore/resources/ImageStore.h"
#include "imagecore/resources/SxNamedImageCache.h"
#include "imagecore/resources/SxResourcePack.h"
#include "toolkit/ImageListModal.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace
{
juce::Image decodeCompiledIn (const void* data, int size)
{
    // Missing or empty data gives a null image, which callers show as an empty cell.
    if (data == nullptr || size <= 0)
        return {};
    // JUCE keys this cache by the address of the data, so the bytes must stay in place and
    // unchanged while the program runs.
    return juce::ImageCache::getFromMemory (data, size);
}

// Puts into the named cache, under listName + item, every item of the pack list that is not there
// yet, all decoded in one pass before the cells are made. Measured on the overlay panel (110
// thumbnails), one pass ahead of the cells costs half the time of decoding each while its cell is
// made, and more threads only added waiting on a busy machine. Items that fail to decode are left
// out (the grid's own lookup tries them again and shows an empty cell).
void prefetchPackThumbnails (const juce::String& listName, const std::vector<juce::String>& items, int count)
{
    // Both limits are needed: count comes from a public field that can differ from the number of
    // names.
    for (size_t i = 0; i < items.size() && (int) i < count; ++i)
    {
        const auto key = listName + items[i];
        // Only a valid image counts as present, so an item that failed to decode earlier is tried
        // again here.
        if (SxNamedImageCache::getFromName (key).isValid())
            continue;
        const auto image = SxResourcePack::loadImage (listName, items[i]);
        if (image.isValid())
            SxNamedImageCache::addImageToCache (image, key);
    }
}

// Where no settings file is reachable (tests, tools) the setting lives for the run only.
bool& runOnlyShouldClose()
{
    // Starts as true, the same default shouldCloseAfterChoice gives the settings store for a key
    // that was never set.
    static bool value = true;
    return value;
}
} // namespace

GenericImageList::GenericImageList (bool isFullWidth, bool isInCallOut, juce::String boundsOfCallOut, bool isFramed)
    : SxComponent ("ImageListMainComponent")
    , fullWidth (isFullWidth)
    , inCallOut (isInCallOut)
    , framed (isFramed)
    , callOutBounds (std::move (boundsOfCallOut))
{
    // The fallback bounds fill the parent: left and top at 0, right and bottom at the parent's
    // width and height.
    if (inCallOut && callOutBounds.isEmpty())
        callOutBounds = "0, 0, left + parent.width, top + parent.height";
    animator.setClock ([] { return sxclock::nowMs(); });
}

GenericImageList::~GenericImageList()
{
    // A choice still waiting to be reported is dropped, so the callback isn't called for a list
    // that is going away.
    cancelPendingUpdate();
    animator.cancelAllAnimations (false);
    // The call-out box was built round callOutContent, so it goes before clearPanel deletes that
    // content.
    if (callOut != nullptr)
    {
        delete callOut;
        callOut = nullptr;
    }
    // The panel and the call-out content aren't children of this component, so deleteAllChildren
    // below would miss them. Being in a destructor, this runs this class's own clearPanel, not an
    // override.
    if (hasOpener)
        clearPanel();
    deleteAllChildren();
}

//==============================================================================
bool GenericImageList::shouldCloseAfterChoice()
{
    // The host's settings store (the application's settings file), shared with the slide panels.
    if (auto* host = SxServices::current().settings)
        if (auto* settings = host->getSettingsStore())
            return settings->getBoolValue ("shouldCloseImageList", true);
    return runOnlyShouldClose();
}

// Writes the value where shouldCloseAfterChoice will look for it and saves the store at once.
// Without a host or a store it falls back to the value kept for the run.
void GenericImageList::setShouldCloseAfterChoice (bool shouldClose)
{
    if (auto* host = SxServices::current().settings)
        if (auto* settings = host->getSettingsStore())
        {
            settings->setValue ("shouldCloseImageList", shouldClose);
            host->saveSettingsStore();
            return;
        }
    runOnlyShouldClose() = shouldClose;
}

juce::Array<juce::File> GenericImageList::listJpegFiles (const juce::String& folderName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile (folderName);
    // The search goes into subfolders as well, since the second argument asks for a recursive
    // search.
    return folder.findChildFiles (juce::File::findFiles, true, "*.JPG");
}

//==============================================================================
juce::Image GenericImageList::gridImage (int index)
{
    return cachedImage (index, true);
}

juce::Image GenericImageList::openerImage (int index)
{
    return cachedImage (index, false);
}

// Finds a picture by position. An empty listName means compiled-in data, and otherwise the named
// cache is asked before the pack or the store. The grid and the opener use different keys: for
// list "Fabric" and item "Linen" the grid looks for "FabricLinen" and the opener for "Linen". An
// index out of range gives a null image.
juce::Image GenericImageList::cachedImage (int index, bool keyWithListName)
{
    if (index < 0 || index >= imageCount)
        return {};
    if (listName.isEmpty())
    {
        if (imageData == nullptr || imageSizes == nullptr)
            return {};
        return decodeCompiledIn (imageData[index], imageSizes[index]);
    }
    // imageCount and names are separate public fields, so passing the test against imageCount
    // doesn't prove that a name exists.
    if ((size_t) index >= names.size())
        return {};
    const auto& item = names[(size_t) index];
    const auto key = keyWithListName ? listName + item : item;
    auto image = SxNamedImageCache::getFromName (key);
    if (image.isValid())
        return image;
    image = storeName.isEmpty() ? SxResourcePack::loadImage (listName, item)
                                : ImageStore::loadImage (item, listName, storeName);
    // A failed load comes back as a null image. The isValid test above doesn't take a null entry
    // for a hit, so the next call loads again.
    SxNamedImageCache::addImageToCache (image, key);
    return image;
}

// Replaces the names from the pack, or from the store when storeName is set, and keeps imageCount
// equal to their number.
void GenericImageList::readSource()
{
    names.clear();
    if (storeName.isEmpty())
    {
        for (const auto& n : SxResourcePack::getItemNames (listName, false))
            names.push_back (n);
    }
    else
    {
        names = ImageStore::listKeys (listName, storeName);
    }
    imageCount = (int) names.size();
}

// Reads the new names but leaves a grid that is already built as it was. Buttons and names match
// again only after clearPanel and a new build, the order setColumnCount and reloadImages use.
void GenericImageList::setImageSource (const juce::String& newListName, const juce::String& newStoreName)
{
    listName = newListName;
    storeName = newStoreName;
    readSource();
}

void GenericImageList::reloadImages()
{
    // The cached pictures are dropped while names still holds the old list. After readSource,
    // items that have vanished from the source could no longer be found here.
    if (listName.isNotEmpty())
        for (int i = 0; i < imageCount && (size_t) i < names.size(); ++i)
        {
            SxNamedImageCache::removeImagesNamed (listName + names[(size_t) i]);
            // The opener's copy is keyed by the item name alone; it is as stale as the grid's.
            SxNamedImageCache::removeImagesNamed (names[(size_t) i]);
        }
    // buildPanel skips its work while a scroller exists, so without this the old buttons would
    // stay.
    clearPanel();
    readSource();
    rebuild();
}

// A count of 0 is accepted and becomes 1 during the build.
void GenericImageList::setColumnCount (int count)
{
    columns = count;
    clearPanel();
    rebuild();
}

// With buildOnOpen only the frame is built and then thrown away again. What remains is the opener,
// a child of this component rather than of the panel, now showing the selected picture; openPanel
// later builds the full grid.
void GenericImageList::rebuild()
{
    buildPanel (buildOnOpen);
    if (buildOnOpen)
        clearPanel();
}

namespace
{
const juce::Identifier framePartKey ("imageListFramePart");
}

// A part of the frame a framed list lays on itself; clearPanel takes these away again.
void GenericImageList::addFramePart (juce::Component* part)
{
    // clearPanel looks only for the presence of this property, not for its value.
    part->getProperties().set (framePartKey, true);
    addAndMakeVisible (part);
}

//==============================================================================
void GenericImageList::buildPanel (bool frameOnly)
{
    // Builds only from a cleared state, with no scroller and no buttons. Called on a finished
    // grid, it just detaches the panel and applies the selection again.
    if (scroller == nullptr && buttons.empty())
    {
        // Clicks pass through the list itself but still reach its children.
        setInterceptsMouseClicks (false, true);
        scroller = new SxScroller ("ImageListScroller");
        scroller->setComponentID ("scrollerComponent");
        scroller->setInterceptsMouseClicks (true, true);

        // Each branch gives the scroller a parent and its bounds, because the grid geometry below
        // is worked out from the scroller's size.
        if (hasOpener)
        {
            buildOpenerFrame();
        }
        else if (framed)
        {
            // The extra is 0 for full width and 50 otherwise, and lets the frame tiles run past
            // the right edge. The rows are 27 high at top and bottom with the middle between them:
            // in a list 400 high the middle runs from 27 to 373.
            const int e = edgeExtra();
            auto tile = [this] (const char* l, const char* m, const char* r, const juce::String& bounds)
            {
                auto* t = new HorizontalTileComponent (sxUiImage (l), sxUiImage (m), sxUiImage (r));
                addFramePart (t);
                sxSetBoundsExpression (*t, bounds);
            };
            tile ("ui_rpanel-top-left", "ui_rpanel-top-center", "ui_rpanel-top-right",
                  juce::String::formatted ("0, 0, left+parent.width + %d, top+27", e));
            tile ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right",
                  juce::String::formatted ("0, 27, left + parent.width + %d, top + parent.height - 27 - 27", e));
            tile ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right",
                  juce::String::formatted ("0, parent.height - 27, left + parent.width + %d, top+27", e));
            auto inset = [this] (const char* id, const char* image, const juce::String& bounds, bool opaque)
            {
                auto* c = new juce::ImageComponent (id);
                c->setImage (sxUiImage (image), juce::RectanglePlacement::stretchToFit);
                c->setOpaque (opaque);
                c->setInterceptsMouseClicks (false, false);
                addFramePart (c);
                sxSetBoundsExpression (*c, bounds);
            };
            inset ("topInsetImgComp", "ui_inset-rpanel-top", "3, 30, left+parent.width - 6, top+27", true);
            inset ("centerInsetImgComp", "ui_inset-rpanel-center",
                   "3, 27, left+parent.width - 6, parent.height - 27 - 71", true);
            // Added after the centre inset, so it is drawn over it. It starts one pixel further
            // right and shares the other edges, which leaves that inset visible beside it as a one
            // pixel line on the left.
            auto* body = new ColorComponent();
            body->colour = juce::Colour (32, 32, 32);
            body->setOpaque (true);
            addFramePart (body);
            sxSetBoundsExpression (*body, "4, 27, left+parent.width - 7, parent.height - 27 - 71");
            inset ("bottomInsetImgComp", "ui_inset-rpanel-bottom",
                   "3, parent.height - 27 - 71, left+parent.width - 6, top+27", false);
            auto* label = new juce::Label ("presetEffectTitleLabel", title);
            label->setFont (juce::Font (14.0f, juce::Font::plain));
            label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
            label->setJustificationType (juce::Justification::centred);
            addFramePart (label);
            sxSetBoundsExpression (*label, "0, 3, left + parent.width, top + 23");
            // The scroller isn't marked as a frame part, because clearPanel deletes it through its
            // own pointer.
            addAndMakeVisible (scroller);
            sxSetBoundsExpression (*scroller, "0, 30, left + parent.width-2, parent.height - 73");
        }
        else
        {
            addAndMakeVisible (scroller);
            sxSetBoundsExpression (*scroller, "0, 0, left + parent.width, top +parent.height");
        }

        // Grid geometry from the scroller's size.
        const int W = scroller->getWidth(), H = scroller->getHeight();
        horizontal = (columns == 1 && rows != 0);
        // The thumbnail size below divides by the column count, so 0 must not get through.
        if (columns == 0)
            columns = 1;
        // In a vertical grid with W = 240 and 2 columns, thumbSize is (240 - 16) / 2 - 12 = 100
        // and gap is (240 - 200) / 3 = 13. In a horizontal strip the height sets the size and the
        // gap is fixed at 15.
        thumbSize = horizontal ? H - 12 : (W - 16) / columns - 12;
        const int gap = horizontal ? 15 : (W - columns * thumbSize) / (columns + 1);
        // A shadow is 8 pixels larger than its thumbnail, and the button sits 4 pixels inside it.
        // Starting 4 pixels earlier puts the button itself at the gap: with gap 13 the shadow is
        // at 9 and the button at 13.
        const int rowStart = centreOnShadows ? gap - 4 : gap;
        int x = rowStart, y = 5;

        // Owns the shadows, buttons and selection frame put into it and deletes them with itself.
        // The buttons vector only refers to them.
        auto* content = new SxDeleteChildrenComponent ("insideComponent");
        const int stripWidth = rows > 0 ? (imageCount / rows) * (thumbSize + gap) + gap : W;
        // The width must be final here, because the loop wraps rows by it. The height is
        // provisional and is set again once the last row is known.
        content->setBounds (0, 0, horizontal ? stripWidth : W, 2 * imageCount * thumbSize);
        content->setVisible (true);

        if (! frameOnly)
        {
            // A list behind an opener shows its grid only once opened: its pictures are decoded
            // then (a look's panel holds several such lists, of dozens of textures each).
            gridPicturesPending = hasOpener;
            if (listName.isNotEmpty() && storeName.isEmpty() && ! gridPicturesPending)
                prefetchPackThumbnails (listName, names, imageCount);
            const auto shadow = sxUiImage ("shadow-preset");
            const auto badge = sxUiImage ("Thumbnail_Number-Circle");
            for (int i = 0; i < imageCount; ++i)
            {
                // Buttons of a pending grid start with a null image, and showGridPictures fills
                // them in when the panel opens.
                const auto image = gridPicturesPending ? juce::Image() : gridImage (i);
                if (showShadows)
                {
                    // A soft shadow loses nothing to the cheapest resampling.
                    auto* s = new SxImageComponent ({});
                    s->setResamplingQuality (juce::Graphics::lowResamplingQuality);
                    s->setImage (shadow, juce::RectanglePlacement::fillDestination);
                    s->setInterceptsMouseClicks (false, false);
                    s->setBounds (x, y, thumbSize + 8, thumbSize + 8);
                    content->addAndMakeVisible (s);
                }
                // The button's name is its item index, which buttonClicked reads back as a number.
                juce::ImageButton* button =
                    hoverPreviews ? new ImageListButton (juce::String (i)) : new ThumbnailButton (juce::String (i));
                // Passing true lets the button take the size of its image, so setBounds has to
                // come afterwards to give it the cell size.
                setThumbnail (*button, image, true);
                button->setBufferedToImage (true);
                if (centreOnShadows)
                    button->setBounds (x + 4, y + 4, thumbSize, thumbSize);
                else
                    button->setBounds (x, y, thumbSize, thumbSize);
                button->addListener (this);
                content->addAndMakeVisible (button);
                // The position in this vector equals the item index, and selectImageIndex and
                // showGridPictures rely on that.
                buttons.push_back (button);

                if (showNumbers)
                {
                    // A 100 pixel thumbnail gets a 30 pixel badge and a label 34 wide. Neither
                    // takes clicks, so the button beneath receives them, and both are deleted by
                    // the button as its children.
                    const int badgeSize = (int) (0.3 * thumbSize);
                    auto* b = new juce::ImageComponent();
                    b->setImage (badge, juce::RectanglePlacement::stretchToFit);
                    b->setInterceptsMouseClicks (false, false);
                    b->setSize (badgeSize, badgeSize);
                    b->setCentrePosition (thumbSize / 2, thumbSize / 2);
                    button->addAndMakeVisible (b);
                    auto* number = new juce::Label ("numberLabel", juce::String (i + 1));
                    number->setFont (juce::Font (9.0f, juce::Font::plain));
                    number->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
                    number->setBounds (-2, 3, (int) (0.3 * thumbSize + 4), badgeSize);
                    number->setCentrePosition (thumbSize / 2, thumbSize / 2);
                    number->setMinimumHorizontalScale (0.65f);
                    number->setJustificationType (juce::Justification::centred);
                    number->setInterceptsMouseClicks (false, false);
                    number->setBorderSize ({});
                    button->addAndMakeVisible (number);
                }
                // One frame serves the whole grid and is moved to the chosen button; an empty list
                // has none. It reaches 3 pixels beyond the thumbnail on each side. The place given
                // here is provisional, since a valid selectedIndex moves it at the end of the
                // build.
                if (i == 0 && showSelectionFrame)
                {
                    selectionFrame = new juce::ImageComponent ("ImageListBorder");
                    selectionFrame->setImage (sxUiImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
                    selectionFrame->setInterceptsMouseClicks (false, false);
                    selectionFrame->setBounds (x - 3, y - 3, thumbSize + 6, thumbSize + 6);
                    content->addAndMakeVisible (selectionFrame);
                }
                x += gap + thumbSize;
                // With W = 240, thumbnails of 100 and gap 13, buttons go to x = 13 and 126. The
                // next would start at 239 and end at 339, so x returns to 13 and y grows by 113.
                if (x + thumbSize > content->getWidth())
                {
                    y += gap + thumbSize;
                    x = rowStart;
                }
            }
            buildCloseControls();
            // When the last row was left unfilled, y still points at that row and its height has
            // to be added. When it was filled, y has already moved past it. In the example above,
            // three and four pictures both give a height of 231.
            if (horizontal)
                content->setBounds (0, 0, stripWidth, y);
            else if (! buttons.empty() && buttons.back()->getY() >= y)
                content->setBounds (0, 0, W, y + gap + thumbSize);
            else
                content->setBounds (0, 0, W, y);
        }

        if (horizontal)
        {
            scroller->setScrollBarsShown (false, true);
            scroller->horizontalDrag = true;
            // One row of 100 pixel thumbnails makes the scroller 3 * 15 + 100 = 145 high.
            scroller->setSize (scroller->getWidth(), (rows + 2) * gap + rows * thumbSize);
            scroller->setScrollBarThickness (5);
        }
        else
        {
            scroller->setScrollBarsShown (true, false);
            scroller->horizontalDrag = false;
            scroller->setScrollBarThickness (10);
        }
        scroller->setViewedComponent (content, true);
        savedViewPosition = scroller->getViewPosition();
        // The scroller also hears mouse events that start on the buttons, as the second argument
        // includes nested children.
        content->addMouseListener (scroller, true);
    }

    // The frame was attached to a host only so that its bounds could be worked out. It stays
    // detached until openPanel adds it to the main component.
    if (panel != nullptr)
        if (auto* parent = panel->getParentComponent())
            parent->removeChildComponent (panel);
    // The new buttons and the opener know nothing of the earlier choice, so it is applied again
    // here.
    selectImageIndex (selectedIndex);
}

// All three states share one picture, drawn at 70 percent opacity while pressed. The alpha
// threshold of 0 keeps transparent areas clickable too.
void GenericImageList::setThumbnail (juce::ImageButton& button, const juce::Image& image, bool fitButtonToImage)
{
    button.setImages (fitButtonToImage, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 0.7f, {}, 0.0f);
}

// Fills in the pictures a build behind an opener put off. The flag makes later openings of the
// same panel return at once.
void GenericImageList::showGridPictures()
{
    if (! gridPicturesPending)
        return;
    gridPicturesPending = false;
    if (listName.isNotEmpty() && storeName.isEmpty())
        prefetchPackThumbnails (listName, names, imageCount);
    // The buttons keep the size the grid gave them; the pictures scale into it.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (auto* button = dynamic_cast<juce::ImageButton*> (buttons[i]))
            setThumbnail (*button, gridImage ((int) i), false);
}

// Deletes the grid through whichever component owns it and resets the pointers, so that buildPanel
// may run again. The opener and selectedIndex are kept, which lets the next build restore the
// selection.
void GenericImageList::clearPanel()
{
    if (hasOpener)
    {
        if (panel != nullptr)
        {
            // The animation and the parent link must be gone before the panel they refer to is
            // deleted.
            animator.cancelAnimation (panel, false);
            if (panel->isOnDesktop())
                panel->removeFromDesktop();
            if (auto* parent = panel->getParentComponent())
                parent->removeChildComponent (panel);
            panel->removeKeyListener (this);
            delete panel; // deletes its children
            panel = nullptr;
        }
        if (callOutContent != nullptr)
        {
            // These children include the scroller and the hidden close controls.
            callOutContent->deleteAllChildren();
            delete callOutContent;
            callOutContent = nullptr;
        }
    }
    else
    {
        delete scroller;
        if (framed)
        {
            // A framed list lays its frame, title and close controls on itself: they go with the
            // grid, or every rebuild would lay another set over the last.
            delete cancelButton;
            delete autoCloseCheckbox;
            // Runs backwards because deleting a child takes it out of the list and shifts those
            // after it.
            for (int i = getNumChildComponents(); --i >= 0;)
                if (auto* part = getChildComponent (i); part->getProperties().contains (framePartKey))
                    delete part;
        }
    }
    // These objects went with their owners above. A pointer left here would dangle, and scroller
    // would also block the next build.
    scroller = nullptr;
    gridPicturesPending = false;
    selectionFrame = nullptr;
    cancelButton = nullptr;
    autoCloseCheckbox = nullptr;
    buttons.clear();
}

//==============================================================================
void GenericImageList::moveFrameTo (juce::Button* button)
{
    if (selectionFrame == nullptr)
        return;
    // A null button parks the frame above and to the left of the grid instead of hiding it.
    if (button != nullptr)
        selectionFrame->setTopLeftPosition (button->getX() - 3, button->getY() - 3);
    else
        selectionFrame->setTopLeftPosition (-200, -200);
    selectionFrame->toFront (false);
}

// Stores a scroll position that leaves up to one and a half thumbnails above the button. With
// thumbSize 100, a button at y = 231 gives 81, one at 118 stays at 118, and one at 5 gives 0.
void GenericImageList::rememberViewPositionOf (juce::Button* button)
{
    int t = button->getY();
    if (t > thumbSize + thumbSize / 2)
        t -= thumbSize + thumbSize / 2;
    if (t < 10)
        t = 0;
    savedViewPosition = { 0, t };
}

// Selects without reporting to the callback. An index outside the grid is stored all the same, and
// the frame then stays where it was.
void GenericImageList::selectImageIndex (int index)
{
    selectedIndex = index;
    juce::Button* button = (index >= 0 && (size_t) index < buttons.size()) ? buttons[(size_t) index] : nullptr;
    if (button != nullptr)
        moveFrameTo (button);
    // Tested against imageCount and not against the buttons, so the opener also follows the
    // selection while no grid is built.
    if (hasOpener && index >= 0 && index < imageCount)
        setOpenerImage (index);
    if (button != nullptr)
        rememberViewPositionOf (button);
}

void GenericImageList::selectImageNamed (const juce::String& name)
{
    // A name that isn't found selects the first item of a pack list but nothing in a store list,
    // where -1 parks the frame and leaves the opener's picture alone.
    int index = storeName.isNotEmpty() ? -1 : 0;
    // Names from the pack are plain file names; a path with either separator and an extension
    // picks the same item.
    const auto plain = SxResourcePack::nameWithoutExtension (name.replaceCharacter ('/', '\\'));
    // The loop doesn't stop at a match, so the last of several equal names wins. Case is ignored
    // in both kinds of list.
    for (int i = 0; i < imageCount && (size_t) i < names.size(); ++i)
    {
        const auto& item = names[(size_t) i];
        if (storeName.isEmpty() ? item.equalsIgnoreCase (plain) : item.equalsIgnoreCase (name))
            index = i;
    }
    selectedIndex = index;
    juce::Button* button = (index >= 0 && (size_t) index < buttons.size()) ? buttons[(size_t) index] : nullptr;
    moveFrameTo (button);
    if (hasOpener && index >= 0 && index < imageCount)
        setOpenerImage (index);
    if (button != nullptr)
        rememberViewPositionOf (button);
}

//==============================================================================
void GenericImageList::buttonClicked (juce::Button* button)
{
    // Buttons are told apart by name. The opener's name changes between its open and closed forms,
    // and a thumbnail's name is its index.
    const auto name = button->getName();
    if (name == "ImageButtonClosed")
    {
        openPanel();
        return;
    }
    if (name == "ImageButtonOpened")
    {
        slidePanelOut();
        return;
    }
    if (name == "ImageListCancel")
    {
        // A framed list leaves closing to its owner through cancelCallback.
        if (framed)
        {
            if (cancelCallback != nullptr)
                cancelCallback->controlChanged (button);
        }
        else
        {
            slidePanelOut();
        }
        return;
    }

    // A clicked thumbnail is already in view, so the exact scroll position is kept for the next
    // opening.
    if (scroller != nullptr)
        savedViewPosition = scroller->getViewPosition();
    selectedIndex = name.getIntValue();
    moveFrameTo (button);
    if (! hasOpener)
    {
        // The choice is reported after this click handler has returned, so the callback doesn't
        // run inside the button's own click.
        triggerAsyncUpdate();
        return;
    }
    setOpenerImage (selectedIndex);
    if (inCallOut)
    {
        triggerAsyncUpdate();
        opened = false;
        if (callOut != nullptr)
            callOut->dismiss();
        return;
    }
    if (shouldCloseAfterChoice())
    {
        // The report waits 350 ms, longer than the 300 ms slide, so the callback's work comes
        // after the animation's planned end.
        slidePanelOut();
        startTimer (102, reportAfterCloseMs);
        opened = false;
    }
    else
    {
        triggerAsyncUpdate();
    }
}

// Unlike a click, a change message reports the current selection at once.
void GenericImageList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (callback != nullptr)
        callback->imageChosen (this, selectedIndex);
}

// JUCE merges triggers that are still waiting into one call, and the index is read only now, so
// quick clicks in a row report the last choice.
void GenericImageList::handleAsyncUpdate()
{
    if (callback != nullptr)
        callback->imageChosen (this, selectedIndex);
}
