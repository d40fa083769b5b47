/*
 * Builds gallery scenes for the colour history, the pro selector, the palette list and the
 * multi-colour and transparent pickers, all on sample data. Colours travel as 32-bit values made
 * by pack, and most pickers are given the addresses of variables at namespace scope, which outlive
 * the factory function that builds the scene. The history row and the pro scene share one
 * GalleryHistory, whose single callback slot belongs to whoever set it last. The palette list
 * instead reads files that GalleryPaletteList writes when constructed and deletes when destroyed.
 */
#include "Gallery.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxPanels.h"
#include "toolkit_extra/SxColorHistoryPanels.h"
#include "toolkit_extra/SxColorPalettes.h"
#include "toolkit_extra/SxColorPickerVariants.h"

namespace
{
// Packs a colour with alpha in the lowest byte, then red, green and blue upwards, which is not the
// ARGB order of juce::Colour. For example pack (214, 120, 40) gives 0x2878d6ff. Nothing is
// clamped, so each argument must lie in 0 to 255 or it spills into the neighbouring bytes.
juce::uint32 pack (int r, int g, int b, int a = 255)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// The gallery's colour history: a few recent colours, then empty places.
struct GalleryHistory : SxColourHistoryStore
{
    GalleryHistory()
    {
        colours = { pack (214, 120, 40), pack (40, 150, 200),  pack (230, 220, 90), pack (120, 40, 160),
                    pack (30, 30, 30),   pack (250, 250, 250), pack (90, 180, 90),  pack (200, 50, 60),
                    pack (70, 90, 110),  pack (160, 110, 70) };
        // The ten sample colours are followed by 17 zeros, giving 27 places; zero stands for an
        // empty place, as it does in reset.
        colours.resize (27, 0u);
    }
    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    void setChangeCallback (ColorHistoryChangedCallback* c) override { callback = c; }
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return callback; }
    // The newest colour goes to the front and pushes the others back by one place. The store does
    // not call the callback itself.
    void addColor (const juce::uint32* c) override { colours.insert (colours.begin(), *c); }
    void removeColor (const juce::uint32*) override {}
    void setColors (std::vector<juce::uint32> c) override { colours = std::move (c); }
    void reset() override { colours.assign (27, 0u); }
    void writePaletteSet (SxPropertySet&) override {}
    std::vector<juce::uint32> colours;
    ColorHistoryChangedCallback* callback = nullptr;
};

// One store for the whole gallery, built on first use and kept until the program ends, so the
// widgets can hold its address without owning it. Anything one scene changes in it is also what
// the other scene reads.
GalleryHistory& galleryHistory()
{
    static GalleryHistory history;
    return history;
}

// The pickers below are handed the addresses of these variables, so they must not become locals of
// the factory functions: the components live on after those return.
juce::uint32 brushColour = pack (214, 120, 40), proColour = pack (40, 150, 200);
juce::uint32 five[5] = { pack (230, 80, 60), pack (240, 180, 60), pack (90, 190, 90), pack (60, 140, 220),
                         pack (150, 80, 200) };
juce::uint32 six[6] = { pack (20, 20, 20),    pack (80, 80, 80),    pack (140, 140, 140),
                        pack (200, 200, 200), pack (250, 250, 250), pack (214, 120, 40) };
std::array<juce::uint32, 7> seven { pack (255, 0, 0),   pack (255, 128, 0), pack (255, 255, 0), pack (0, 200, 0),
                                    pack (0, 120, 255), pack (80, 0, 200),  pack (200, 0, 200) };
juce::uint32 backgroundColour = pack (255, 255, 255);

struct Holder : SxComponent
{
    explicit Holder (const juce::String& name)
        : SxComponent (name)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff35383d)); }
};

// The palette list over palettes of its own, written into a folder of the gallery's temporary
// folder, so the gallery never touches the user's palettes.
struct GalleryPaletteList : SxColorPaletteList
{
    // Rebuilds the sample palettes from nothing each time: per palette one .kvl property file with
    // the colours and one .jpg thumbnail with the same base name.
    GalleryPaletteList()
    {
        folder = galleryScratchFolder ("palettes");
        // Clears whatever an earlier run left behind. This removes the folder itself too, so it
        // has to be created again before anything is written.
        folder.deleteRecursively();
        folder.createDirectory();
        const std::vector<std::pair<const char*, std::vector<juce::uint32>>> samples {
            { "Autumn", { pack (140, 60, 20), pack (200, 110, 30), pack (230, 170, 60), pack (120, 30, 30) } },
            { "Sea",
              { pack (10, 40, 80), pack (20, 90, 140), pack (60, 160, 190), pack (180, 220, 230),
                pack (240, 240, 220) } },
            { "Greys",
              { pack (20, 20, 20), pack (70, 70, 70), pack (130, 130, 130), pack (190, 190, 190), pack (240, 240, 240),
                pack (100, 100, 100), pack (160, 160, 160), pack (40, 40, 40), pack (220, 220, 220) } },
        };
        for (auto& [name, colours] : samples)
        {
            SxPropertySet set;
            // The file stores the number of colours and then four keys per colour, numbered from
            // 0. For "Autumn", totalColors is 4 and the first colour becomes ColorRed0 = 140,
            // ColorGreen0 = 60, ColorBlue0 = 20 and ColorAlpha0 = 255. The count and the numbering
            // must agree.
            set.setInt ("totalColors", (int) colours.size());
            for (size_t i = 0; i < colours.size(); ++i)
            {
                const auto c = colours[i];
                // The shifts undo pack: red sits in bits 8 to 15, green in 16 to 23, blue in 24 to
                // 31 and alpha in the lowest eight.
                set.setInt ("ColorRed" + juce::String ((int) i), (int) ((c >> 8) & 0xff));
                set.setInt ("ColorGreen" + juce::String ((int) i), (int) ((c >> 16) & 0xff));
                set.setInt ("ColorBlue" + juce::String ((int) i), (int) ((c >> 24) & 0xff));
                set.setInt ("ColorAlpha" + juce::String ((int) i), (int) (c & 0xff));
            }
            if (auto xml = set.createPlistXml())
                writePlistDocumentFile (*xml, folder.getChildFile (juce::String (name) + ".kvl"));
            // juce::FileOutputStream opens an existing file at its end rather than emptying it, so
            // the thumbnail relies on the folder having been cleared above. The stream closes at
            // the end of each pass of the loop.
            juce::FileOutputStream out (folder.getChildFile (juce::String (name) + ".jpg"));
            tw::JPEGImageFormat jpeg;
            jpeg.setQuality (0.8f);
            jpeg.writeImageToStream (sxpalettes::makeThumbnail (colours), out);
        }
    }
    ~GalleryPaletteList() override { folder.deleteRecursively(); }

    // Replaces the list's source of files with the scratch folder. The pattern leaves out the .jpg
    // thumbnails beside the palettes, and the sort gives a steady order, here Autumn, Greys, Sea,
    // because a directory search promises none.
    void listPaletteFiles (juce::Array<juce::File>& out) override
    {
        out = folder.findChildFiles (juce::File::findFiles, false, "*.kvl");
        out.sort();
    }
    juce::File folder;
};
} // namespace

static std::unique_ptr<juce::Component> makeHistoryRow()
{
    auto c = std::make_unique<Holder> ("historyRow");
    c->setSize (260, 200);
    // The row gets pointers to the shared history and to brushColour, not values of its own; both
    // have static lifetime and so outlast the row.
    auto* row = new SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", &galleryHistory(),
                                                        &brushColour, false, false);
    c->addAndMakeVisible (row);
    row->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Colour history row with palettes", makeHistoryRow);

static std::unique_ptr<juce::Component> makePro()
{
    auto c = std::make_unique<Holder> ("pro");
    c->setSize (260, 390);
    auto* pro =
        new SxColorSelectorPro ("proSelector", &galleryHistory(), nullptr, &proColour,
                                SxColourSelectorBase::showColourAtTop | SxColourSelectorBase::showColourspace, 4, 7);
    c->addAndMakeVisible (pro);
    auto* stripHolder = new SxComponent ("stripHolder");
    c->addAndMakeVisible (stripHolder);
    // The holder starts at y = 320 in a scene 390 high, so the upper 70 of its 180 pixels are in
    // view and the rest is clipped by the parent.
    stripHolder->setBounds (10, 320, 240, 180);
    auto* strip = new ColorHistoryComponent ("historyStrip", &galleryHistory(), nullptr);
    stripHolder->addAndMakeVisible (strip);
    // The strip took the history's listener; the row of the other section does not need it here.
    return c;
}

TW_GALLERY_SECTION ("Pro colour selector and history strip", makePro);

static std::unique_ptr<juce::Component> makePaletteList()
{
    auto c = std::make_unique<Holder> ("paletteList");
    c->setSize (256, 440);
    auto* list = new GalleryPaletteList();
    c->addAndMakeVisible (list);
    // show comes first and the bounds second, so the bounds set here are the ones that stand when
    // the scene is returned. In the 256 by 440 holder the expression works out to the whole area.
    list->show (nullptr);
    // Where the slide-in ends.
    sxSetBoundsExpression (*list, "0, 0, left + parent.width, top + parent.height");
    return c;
}

TW_GALLERY_SECTION ("Palette list", makePaletteList);

static std::unique_ptr<juce::Component> makeMultiRows()
{
    auto c = std::make_unique<Holder> ("multiRows");
    c->setSize (440, 250);
    auto* rows = new SxComponent ("rows");
    rows->setBounds (0, 0, 435, 250);
    c->addAndMakeVisible (rows);

    // Each colour is passed as a separate address, so the row works on the elements of five
    // directly and the array must stay where it is.
    auto* fiveRow = new SxLabelFiveColorPickers ("fiveColors", "Five Colours", &five[0], &five[1], &five[2], &five[3],
                                                 &five[4], false);
    rows->addAndMakeVisible (fiveRow);
    fiveRow->updateFromModel();

    auto* sixRow = new SxLabelSixColorPickers ("sixColors", "Six Colours", &six[0], &six[1], &six[2], &six[3], &six[4],
                                               &six[5], false);
    rows->addAndMakeVisible (sixRow);
    // The four terms are left, top, right and bottom, not width and height. Within the 435-wide
    // parent this gives x from 0 to 429 and y from 55 to 105, just above the next row at 110.
    sxSetBoundsExpression (*sixRow, "0, 55, left + parent.width - 6, top + 50");
    sixRow->updateFromModel();

    auto* sevenRow = new SxLabelSevenColorButton ("sevenColors", "Seven Swatches", seven);
    rows->addAndMakeVisible (sevenRow);
    sxSetBoundsExpression (*sevenRow, "0, 110, left + parent.width - 10, top + 50");

    auto* label = new juce::Label ({}, "Transparent, none, stand-alone");
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setFont (juce::Font (12.0f));
    rows->addAndMakeVisible (label);
    label->setBounds (0, 165, 250, 23);

    auto* clear = new SxTransparentColorPicker ("clearColor", juce::Colour (0u), juce::Colours::white, true, false);
    rows->addAndMakeVisible (clear);
    clear->setBounds (11, 195, 44, 23);
    // Zero is fully transparent in both the packed and the juce::Colour layout, so the same
    // literal serves the constructor and setColor.
    clear->setColor (0u);

    // The same half-transparent orange is given in two layouts: the constructor takes a
    // juce::Colour as ARGB, 0x80d67828, while setColor takes the packed form, where pack (214,
    // 120, 40, 128) is 0x2878d680. Swapping the two would show a different colour.
    auto* half =
        new SxTransparentColorPicker ("halfColor", juce::Colour (0x80d67828), juce::Colours::white, true, false);
    rows->addAndMakeVisible (half);
    half->setBounds (66, 195, 44, 23);
    half->setColor (pack (214, 120, 40, 128));

    auto* none = new SxTransparencyColorButton ("noColour");
    rows->addAndMakeVisible (none);
    none->setBounds (121, 195, 24, 24);

    auto* standAloneHolder = new SxComponent ("standAloneHolder");
    rows->addAndMakeVisible (standAloneHolder);
    standAloneHolder->setBounds (160, 190, 60, 34);
    auto* standAlone = new SxColorPickerStandAlone ("backgroundColorPicker", {}, &backgroundColour, false);
    standAloneHolder->addAndMakeVisible (standAlone);
    standAlone->chip->frameColor = juce::Colour (0xff4fc3d4);
    standAlone->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Multi-colour rows and transparent pickers", makeMultiRows);
