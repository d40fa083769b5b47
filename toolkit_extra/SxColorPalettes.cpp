/*
 * Keeps colour palettes on disk and shows them in a panel that slides in from the right. A palette
 * is a pair of files with the same stem, a .kvl property list with the colours and a .jpg picture
 * of them, and the panel offers only palettes that have both. Showing the list reads the palettes
 * into memory and builds a grid of pictures; a click hands the colours to the callback and closes
 * the panel. Sliding in, rebuilding after a deletion and the panel's own destruction are run by
 * timers, so the list must be created with new and its callback must outlive the choice.
 */
#include "toolkit_extra/SxColorPalettes.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/base/PartialFile.h"
#include "fxlib/FxPalettes.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "platform/OwnFiles.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace sxpalettes
{
// Only names the folder; it may not exist until writePalette creates it.
juce::File folder()
{
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("ColorPalettes");
}

// Makes a file stem from a typed name: "Sunset.kvl" gives "Sunset" and "a/b" gives "a_b". A stem
// put through again comes out unchanged, which writePalette relies on to recognise one.
juce::String stemFor (const juce::String& name)
{
    auto text = name.trim();
    // The user's own extension is dropped, as a name typed with one means the palette's name.
    const int dot = text.lastIndexOfChar ('.');
    // Without a dot the index is -1 and this is the whole text, but the dot > 0 test then keeps
    // the name intact. The same test keeps ".abc", which becomes "_abc". In "v1.my colours" the
    // part after the dot contains a space, so it is not an extension and the result is "v1_my
    // colours".
    const auto extension = text.substring (dot + 1);
    if (dot > 0 && extension.isNotEmpty() && extension.length() <= 8 &&
        extension.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        text = text.substring (0, dot);
    juce::String stem;
    for (auto c : text)
    {
        const bool unsafe = c < 32 || c == 127 || juce::String ("/\\:*?\"<>|.").containsChar (c);
        stem << juce::String::charToString (unsafe ? (juce::juce_wchar) '_' : c);
    }
    // The second trim is needed because the cut at 64 characters can leave a space at the end.
    stem = stem.trim().substring (0, 64).trim();
    // A stem of nothing but replaced characters names nothing the user typed.
    if (stem.removeCharacters ("_").isEmpty())
        return {};
    return stem;
}

// Expects a stem from stemFor, not a typed name. The picture uses the same stem, so the list can
// find it by swapping the extension.
juce::File paletteFile (const juce::String& stem)
{
    return folder().getChildFile (stem + ".kvl");
}

juce::File thumbnailFile (const juce::String& stem)
{
    return folder().getChildFile (stem + ".jpg");
}

// Reads a palette into packed colours. A file that cannot be read or parsed gives an empty list,
// the same result as a palette with a count of 0, so callers cannot tell the two apart.
std::vector<juce::uint32> readPalette (const juce::File& file)
{
    const auto text = tw::platform::readRegularTextFile (file, maxFileBytes);
    if (! text)
        return {};
    auto root = parsePlistText (*text);
    if (root == nullptr)
        return {};
    SxPropertySet set;
    set.loadFromPlist (*root);
    // A missing count is taken as 27, and a negative or too large one is brought into range before
    // it sizes the list.
    const int n = juce::jlimit (0, maxColours, set.getIntValue ("totalColors", 27));
    std::vector<juce::uint32> colours;
    colours.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const juce::String index (i);
        // Colour 3 has its red under "ColorRed3". A missing channel counts as 255, so an entry
        // without any becomes opaque white. The mask keeps the low byte, so 256 is read as 0 and
        // cannot spill into the next channel.
        auto channel = [&] (const char* key) { return (juce::uint32) (set.getIntValue (key + index, 255) & 0xff); };
        const auto r = channel ("ColorRed"), g = channel ("ColorGreen"), b = channel ("ColorBlue"),
                   a = channel ("ColorAlpha");
        // Alpha is lowest and blue highest: red 16, green 32, blue 48 and alpha 255 give
        // 0x302010ff.
        colours.push_back (a | (r << 8) | (g << 16) | (b << 24));
    }
    return colours;
}

juce::Image makeThumbnail (const std::vector<juce::uint32>& colours)
{
    SxImageRgbaBytes swatches (200, 200);
    swatches.fill (0x000000ffu); // opaque black, also for an empty palette
    swatches.drawColourSwatches (colours);
    // The new image is not cleared, since the loops below set each of its pixels.
    juce::Image image (juce::Image::ARGB, 200, 200, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // Unpacks the byte order used by readPalette into JUCE's red, green, blue, alpha
            // arguments.
            const juce::uint32 c = swatches.getPixel (x, y);
            bitmap.setPixelColour (x, y,
                                   juce::Colour ((juce::uint8) (c >> 8), (juce::uint8) (c >> 16),
                                                 (juce::uint8) (c >> 24), (juce::uint8) c));
        }
    return image;
}

// Writes the picture and then the property list, and stops with a message at the first step that
// fails.
juce::Result writePalette (const juce::String& stem, const SxPropertySet& set, const std::vector<juce::uint32>& colours)
{
    // Refuses names that stemFor would alter, such as "a/b", so the files written are the ones the
    // caller asked about through paletteFile.
    if (stem.isEmpty() || stemFor (stem) != stem)
    {
        return juce::Result::fail ("The palette needs a name made of letters or digits.");
    }
    if (! folder().createDirectory())
    {
        return juce::Result::fail ("The palettes folder " + folder().getFullPathName() + " could not be created.");
    }

    // The picture first: a palette without its picture would not show in the list.
    PartialFile picture (thumbnailFile (stem));
    {
        // The enclosing block closes the stream before the finished picture replaces the old one;
        // on Windows a file that is still open generally cannot be moved.
        juce::FileOutputStream out (picture.getFile(), 16384);
        tw::JPEGImageFormat jpeg;
        jpeg.setQuality (0.8f);
        bool ok = out.openedOk() && jpeg.writeImageToStream (makeThumbnail (colours), out);
        // Up to 16384 bytes may still be in the buffer, so an error such as a full disk may show
        // in the status only after this flush.
        out.flush();
        if (! ok || out.getStatus().failed())
        {
            return juce::Result::fail ("The palette's picture could not be written to " +
                                       thumbnailFile (stem).getFullPathName() + ".");
        }
    }
    if (! picture.overwriteTargetFileWithTemporary())
    {
        return juce::Result::fail ("The palette's picture could not be written to " +
                                   thumbnailFile (stem).getFullPathName() + ".");
    }

    auto xml = set.createPlistXml();
    if (xml == nullptr || writePlistDocumentFile (*xml, paletteFile (stem)).failed())
    {
        return juce::Result::fail ("The palette could not be written to " + paletteFile (stem).getFullPathName() + ".");
    }
    return juce::Result::ok();
}

juce::Array<juce::File> listPaletteFiles()
{
    // Regular files only: a pipe named as a palette would wait for a writer when read.
    tw::platform::FolderScan scan;
    scan.pattern = "*.kvl";
    return tw::platform::listRegularFiles (folder(), scan);
}
} // namespace sxpalettes

//==============================================================================
SxColorPaletteList::SxColorPaletteList()
    : SxComponent (juce::String())
{
}

SxColorPaletteList::~SxColorPaletteList()
{
    // Timers and animations are stopped before the children go, so that neither can act on a panel
    // that is being taken apart.
    stopTimer (slideInTimer);
    stopTimer (deleteTimer);
    stopTimer (rebuildTimer);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxColorPaletteList::listPaletteFiles (juce::Array<juce::File>& out)
{
    out.clear();
    out.addArray (sxpalettes::listPaletteFiles());
}

// Fills three parallel lists in which one index means the same palette. A file that cannot be read
// still adds an empty colour list, so the indexes stay aligned.
void SxColorPaletteList::reload()
{
    palettes.clear();
    paletteNames.clear();
    palettePaths.clear();
    juce::Array<juce::File> files;
    listPaletteFiles (files);
    for (auto& f : files)
    {
        palettes.push_back (readPalette (f));
        paletteNames.add (f.getFileNameWithoutExtension());
        palettePaths.add (f.getFullPathName());
    }
}

std::vector<juce::uint32> SxColorPaletteList::readPalette (const juce::File& file)
{
    return sxpalettes::readPalette (file);
}

// The index is a position in the folder listing, the numbering that reload also uses. One outside
// the listing is ignored.
void SxColorPaletteList::deletePalette (int index)
{
    juce::Array<juce::File> files;
    listPaletteFiles (files);
    if (! juce::isPositiveAndBelow (index, files.size()))
        return;
    const auto palette = files[index];
    const auto thumbnail = palette.withFileExtension ("jpg");
    // The grid is rebuilt by a timer rather than here, because this runs inside the click of a
    // remove button that the rebuild deletes.
    if (palette.deleteFile() && thumbnail.deleteFile())
        startTimer (rebuildTimer, 300);
}

// Starts the panel just beyond the right edge of its parent, fills it, and lets a timer slide it
// in. The palettes are loaded before the grid is built from them.
void SxColorPaletteList::show (SxColorPaletteListCallback* newCallback)
{
    callback = newCallback;
    reload();
    setBounds (juce::String ("parent.width, 0, left + parent.width, top+parent.height"));

    auto* host = SxServices::current().popups;
    // The effect control panel is preferred as the parent, with the general popup parent as the
    // fallback.
    juce::Component* holder = host != nullptr ? host->getEffectControlPanel() : nullptr;
    if (holder == nullptr && host != nullptr)
        holder = host->getPopupParent();
    if (holder != nullptr)
        holder->addAndMakeVisible (this);

    panel = new SxPanelComponent (false, true);
    addAndMakeVisible (panel);
    panel->setBounds (juce::String ("0, 0, left + parent.width, top + parent.height"));
    panel->setTitle ("Color Palette Presets");
    panel->buildPanel();

    insidePanel = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (insidePanel);
    // Leaves 33 pixels free at the bottom for the close button.
    insidePanel->setBounds (juce::String ("0, 0, left + parent.width, top + parent.height - 33"));

    buildGrid();

    auto* close = new SxThreeImageButton ("closeButton", "Close", false);
    addAndMakeVisible (close);
    sxSetBoundsExpression (*close, "(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    close->addListener (this);

    startTimer (slideInTimer, 100);
    if (host != nullptr)
        host->showModalPopup (this, 0);
}

void SxColorPaletteList::buildGrid()
{
    setInterceptsMouseClicks (false, true);
    scroller = new SxScroller ("ImageListScroller");
    insidePanel->addAndMakeVisible (scroller);
    scroller->addMouseListener (this, true);
    sxSetBoundsExpression (*scroller, "3, 27, left+parent.width - 6, top + parent.height - 27 - 5");
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);

    const int W = scroller->getWidth();
    // Sizes the cells for two columns. A width of 300 gives (300 - 16) / 2 - 12 = 130 and a gap of
    // (300 - 260) / 3 = 13, so the columns start at 13 and 156. The lower limit of 1 keeps the
    // size positive when the scroller is very narrow or has no width yet.
    cellSize = juce::jmax (1, (W - 16) / 2 - 12);
    const int gap = (W - 2 * cellSize) / 3;
    int x = gap, y = 10;

    auto* content = new SxComponent ("insideComponent");
    content->setBounds (0, 0, W, (int) palettes.size() * cellSize * 2);

    const auto shadowImage = sxUiImage ("shadow-preset");
    const auto closeImage = sxUiImage ("butn_close");
    for (int i = 0; i < (int) palettes.size(); ++i)
    {
        const auto thumbnailPath = juce::File (palettePaths[i]).withFileExtension ("jpg");
        // A palette without a picture takes no cell, so positions in the grid can differ from
        // positions in the lists. The buttons are therefore named after the list index i.
        if (! thumbnailPath.existsAsFile())
            continue;
        const auto thumbnail = tw::loadImageFrom (thumbnailPath);

        auto* shadow = new juce::ImageComponent (juce::String());
        shadow->setImage (shadowImage, juce::RectanglePlacement::stretchToFit);
        shadow->setBounds (x, y, cellSize + 8, cellSize + 8);
        shadow->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (shadow);

        // The toolkit button deletes the remove button laid on it.
        auto* button = new SxImageButton (juce::String (i));
        content->addAndMakeVisible (button);
        button->setImages (false, true, true, thumbnail, 1.0f, juce::Colours::transparentBlack, thumbnail, 0.7f,
                           juce::Colours::transparentBlack, thumbnail, 0.7f, juce::Colours::transparentBlack);
        button->setBufferedToImage (true);
        button->setBounds (x, y, cellSize, cellSize);
        button->addListener (this);

        // Has the same name as the palette button it lies on; buttonClicked separates the two by
        // looking in deleteButtons.
        auto* remove = new juce::ImageButton (juce::String (i));
        remove->setImages (false, true, true, closeImage, 0.8f, juce::Colours::transparentBlack, closeImage, 0.9f,
                           juce::Colours::transparentBlack, closeImage, 1.0f, juce::Colours::transparentBlack);
        button->addAndMakeVisible (remove);
        remove->setBounds (0, 0, 23, 23);
        remove->addListener (this);
        deleteButtons.add (remove);

        auto* text = new juce::Label ("textLabel", paletteNames[i]);
        text->setFont (juce::Font (12.0f));
        text->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        text->setBounds (x, y + cellSize + 5, cellSize, 12);
        text->setMinimumHorizontalScale (0.65f);
        text->setInterceptsMouseClicks (false, false);
        text->setJustificationType (juce::Justification::centred);
        content->addAndMakeVisible (text);

        paletteButtons.add (button);

        x += cellSize + gap;
        // Starts a new row when another cell would not fit. With 130 pixel cells and a gap of 13,
        // the third would end at 299 + 130 = 429 in a width of 300, so y moves from 10 to 168.
        if (x + cellSize > content->getWidth())
        {
            x = gap;
            y += cellSize + gap + 15;
        }
    }
    if (! paletteButtons.isEmpty())
    {
        content->setSize (content->getWidth(), y);
        // After a full last row y is already below it and serves as the height. A half-filled row
        // leaves y at its own top, so one more row is added: three palettes with 130 pixel cells
        // give 168 + 13 + 130 + 15 = 326.
        if (paletteButtons.getLast()->getY() >= content->getHeight())
            content->setSize (content->getWidth(), y + gap + cellSize + 15);
    }

    scroller->setScrollBarsShown (true, false);
    scroller->horizontalDrag = false;
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (content, true);
    content->addMouseListener (scroller, true);
    // Comes after the content has its size and is in the scroller. It returns the list to where it
    // was before a rebuild.
    scroller->setViewPosition (0, savedScrollY);
}

// Replaces the grid after a deletion. The scroll position is read while the scroller exists, and
// the button lists are emptied because their pointers do not survive deleteAllChildren.
void SxColorPaletteList::rebuild()
{
    if (insidePanel == nullptr)
        return;
    savedScrollY = scroller != nullptr ? scroller->getViewPositionY() : 0;
    paletteButtons.clear();
    deleteButtons.clear();
    insidePanel->deleteAllChildren();
    scroller = nullptr;
    reload();
    buildGrid();
}

// Slides the panel out to the right and ends its modal state. The deletion is left to deleteTimer,
// so the button click that led here can still finish on a living object.
void SxColorPaletteList::dismiss()
{
    animator.animateComponent (this, getBounds().withX (getWidth() + 1), 1.0f, 500, false, 0.5, 0.5, 10);
    startTimer (deleteTimer, 400);
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
}

void SxColorPaletteList::buttonClicked (juce::Button* button)
{
    if (button->getName() == "closeButton")
    {
        dismiss();
        return;
    }
    const int index = button->getName().getIntValue();
    // Has to be checked before the palette is chosen, since both buttons carry the same number;
    // otherwise a deletion would load the palette.
    if (deleteButtons.contains (button))
    {
        deletePalette (index);
        return;
    }
    // The callback receives its own copy of the colours, so it can keep or move them after the
    // panel is gone. The panel closes even if there is no callback.
    if (juce::isPositiveAndBelow (index, (int) palettes.size()) && callback != nullptr)
        callback->paletteChosen (paletteNames[index], palettes[(size_t) index]);
    dismiss();
}

void SxColorPaletteList::timerCallback (int timerId)
{
    // Timers of this kind repeat until stopped, so stopping first makes each of them fire once. It
    // also has to come before the branch that deletes the object, after which no member may be
    // touched.
    stopTimer (timerId);
    if (timerId == slideInTimer)
        animator.animateComponent (this, getBounds().withX (0), 1.0f, 300, false, 0.5, 0.5, 10);
    else if (timerId == deleteTimer)
        delete this;
    else if (timerId == rebuildTimer)
        rebuild();
}
