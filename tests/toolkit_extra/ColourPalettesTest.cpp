/*
 * Checks how colour palettes are named, saved, read and picked, and how the history row and the
 * palette list behave around them. A palette is a pair of files under one stem, a .kvl property
 * list and a .jpg thumbnail, both in the folder sxpalettes names. The tests build a Row on an
 * in-memory history and a local colour, call its handlers directly as a click or dialog would,
 * then look at the colour, the store, the files and the reports its owner received. The list tests
 * first save palettes through a Row, then open the list in a PopupTestHost window and fire its
 * timers by hand. Packed colours hold blue in the top byte, then green, red and alpha.
 */
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit_extra/SxColorHistoryPanels.h"
#include "toolkit_extra/SxColorPalettes.h"
#include <gtest/gtest.h>

using tw::test::PopupTestHost;
using tw::test::ReportRecorder;

namespace
{
// The colour history as the panels see it, in memory.
struct MemoryHistory : SxColourHistoryStore
{
    // A new history has 27 slots, each 0. A packed 0 stands for an empty slot.
    MemoryHistory()
        : colours (27, 0u)
    {
    }
    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    void setChangeCallback (ColorHistoryChangedCallback* c) override { callback = c; }
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return callback; }
    void addColor (const juce::uint32* c) override
    {
        // A colour already present returns here, before the callback: nothing moves and the panel
        // hears nothing. The swatch test relies on this when it adds the same colour twice.
        if (std::find (colours.begin(), colours.end(), *c) != colours.end())
            return;
        // The newest colour goes first and the others move up one slot. A full history grows to 28
        // for a moment, and the resize below then drops the oldest entry. A shorter history, as
        // left by setColors, simply grows by one.
        colours.insert (colours.begin(), *c);
        if (colours.size() > 27)
            colours.resize (27);
        if (callback != nullptr)
            callback->colorHistoryChanged (colours, true);
    }
    void removeColor (const juce::uint32* c) override
    {
        const auto before = colours.size();
        // Every equal entry goes and the gap closes, so later colours move down. Zeros are then
        // added at the end to restore the old length, which keeps the number of slots steady for
        // the panel.
        colours.erase (std::remove (colours.begin(), colours.end(), *c), colours.end());
        colours.resize (before, 0u);
        if (callback != nullptr)
            callback->colorHistoryChanged (colours, true);
    }
    // Takes the vector at whatever length it has and does not call the callback. A panel that
    // replaces the history this way has to refresh its own swatches.
    void setColors (std::vector<juce::uint32> c) override { colours = std::move (c); }
    void reset() override
    {
        colours.assign (27, 0u);
        if (callback != nullptr)
            callback->colorHistoryChanged (colours, true);
    }
    // Writes the count and four numbers for each slot, empty slots included. For 0x112233ff in
    // slot 0 this gives ColorRed0 = 51, ColorGreen0 = 34, ColorBlue0 = 17 and ColorAlpha0 = 255.
    void writePaletteSet (SxPropertySet& set) override
    {
        set.setInt ("totalColors", (int) colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
        {
            const auto c = colours[i];
            set.setInt ("ColorRed" + juce::String ((int) i), (int) ((c >> 8) & 0xff));
            set.setInt ("ColorGreen" + juce::String ((int) i), (int) ((c >> 16) & 0xff));
            set.setInt ("ColorBlue" + juce::String ((int) i), (int) ((c >> 24) & 0xff));
            set.setInt ("ColorAlpha" + juce::String ((int) i), (int) (c & 0xff));
        }
    }
    // The length is 27 after construction or reset, but a chosen palette may leave it shorter, so
    // an index has to be checked against size().
    std::vector<juce::uint32> colours;
    // Not owned. It stays null until a panel registers, hence the null checks before each call.
    ColorHistoryChangedCallback* callback = nullptr;
};

// The row with the user's answers given in advance.
struct Row : SxLabelColorPickerWithColorHistory
{
    // The row keeps the addresses of the history and the colour, so both are declared before the
    // row in each test and outlive it.
    Row (MemoryHistory& h, juce::uint32& colour)
        : SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", &h, &colour, false, false)
    {
    }
    bool confirmOverwrite() override
    {
        // Counts the questions as well as answering them, so a test can also prove that no
        // question was asked.
        ++overwriteQuestions;
        return overwriteAnswer;
    }
    bool confirmReset() override { return resetAnswer; }
    // Collects the reasons, so a failed save can be told from a cancelled one: both make
    // savePalette return false, but only the failure is recorded here.
    void reportSaveFailure (const juce::String& reason) override { failures.add (reason); }
    int overwriteQuestions = 0;
    bool overwriteAnswer = true, resetAnswer = true;
    juce::StringArray failures;
};

// Searches depth first, starting with the root itself, and returns the first button with that
// name, or null when there is none. The result stays owned by the component tree.
juce::Button* childButton (juce::Component& root, const juce::String& name)
{
    if (auto* b = dynamic_cast<juce::Button*> (&root); b != nullptr && b->getName() == name)
        return b;
    for (auto* c : root.getChildren())
        if (auto* found = childButton (*c, name))
            return found;
    return nullptr;
}

void writeText (const juce::File& f, const juce::String& text)
{
    // CleanPalettes removes the whole folder, so it has to be made again before the first file can
    // be written.
    f.getParentDirectory().createDirectory();
    // A failed ASSERT returns from this helper only. The failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE (f.replaceWithText (text));
}

juce::String plist (const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The value is passed as text and stored in a string element, so a test can write numbers outside
// a channel's range, such as "300" or "-1".
juce::String intKey (const juce::String& key, const juce::String& value)
{
    return "<key>" + key + "</key><string>" + value + "</string>";
}

// Clears the palettes folder at both ends of a test. The constructor removes what an earlier run
// may have left, and the destructor also runs when an ASSERT ends the test early. Declare it
// first, so that it is destroyed after everything else in the test.
struct CleanPalettes
{
    CleanPalettes() { sxpalettes::folder().deleteRecursively(); }
    ~CleanPalettes() { sxpalettes::folder().deleteRecursively(); }
};
} // namespace

TEST (ColourPalettes, NamesBecomeOneSafeStem)
{
    struct Case
    {
        const char* name;
        const char* stem;
    };
    // A short ending after the last dot is dropped, and remaining dots, slashes, backslashes and
    // colons become underscores: "my.palette.v2" loses "v2" and gives "my_palette". "Sky.with
    // spaces" keeps its tail, and "Warm." has nothing after the dot to drop, so the dot itself
    // turns into an underscore. "../evil" gives three underscores, one for each replaced
    // character. A name of nothing but dots, separators or spaces gives an empty stem, which
    // callers treat as no name.
    const Case cases[] = {
        { "Warm", "Warm" },
        { "  Warm tones  ", "Warm tones" },
        { "Warm.txt", "Warm" },
        { "Warm.kvl", "Warm" },
        { "my.palette.v2", "my_palette" },
        { "a/b\\c", "a_b_c" },
        { "../evil", "___evil" },
        { "../../etc/passwd", "______etc_passwd" },
        { ".hidden", "_hidden" },
        { "C:stuff", "C_stuff" },
        { "Warm.", "Warm_" },
        { "Sky.with spaces", "Sky_with spaces" },
        { "", "" },
        { "...", "" },
        { "/", "" },
        { "  ", "" },
    };
    for (const auto& k : cases)
    {
        const auto stem = sxpalettes::stemFor (k.name);
        EXPECT_EQ (stem, juce::String (k.stem)) << k.name;
        if (stem.isNotEmpty())
        {
            // A stem may not add a directory level: the file must lie directly in the palettes
            // folder. Taking the extension off either file must give the stem back, since that is
            // what pairs a palette with its thumbnail.
            EXPECT_EQ (sxpalettes::paletteFile (stem).getParentDirectory(), sxpalettes::folder()) << k.name;
            EXPECT_EQ (sxpalettes::paletteFile (stem).getFileNameWithoutExtension(), stem);
            EXPECT_EQ (sxpalettes::thumbnailFile (stem).getFileNameWithoutExtension(), stem);
        }
    }
    // Long names are cut, here from 200 characters to 64.
    EXPECT_EQ (sxpalettes::stemFor (juce::String::repeatedString ("x", 200)).length(), 64);
}

TEST (ColourPalettes, ReadingAppliesDefaultsLowBytesAndLimits)
{
    CleanPalettes clean;
    const auto file = sxpalettes::folder().getChildFile ("case.kvl");
    struct Case
    {
        const char* what;
        juce::String text;
        size_t count;
        // Expected packed values of the first and last colour. They are not looked at when the
        // count is 0.
        juce::uint32 first, last;
    };
    // The channels 1, 2, 3, 4 pack to 0x03020104, with blue on top and alpha at the bottom. Only
    // the low byte of a number counts: 300 is 0x12c and leaves 0x2c, -1 leaves 0xff, 256 leaves 0
    // and 511 leaves 0xff, together 0x00ff2cff. With no count, 27 colours are read and each
    // missing channel is 255, so a lone ColorRed0 of 0 gives 0xffff00ff. Broken or empty text
    // gives no colours at all.
    const Case cases[] = {
        { "two full colours",
          plist (intKey ("totalColors", "2") + intKey ("ColorRed0", "1") + intKey ("ColorGreen0", "2") +
                 intKey ("ColorBlue0", "3") + intKey ("ColorAlpha0", "4") + intKey ("ColorRed1", "10") +
                 intKey ("ColorGreen1", "20") + intKey ("ColorBlue1", "30") + intKey ("ColorAlpha1", "255")),
          2, 0x03020104u, 0x1e140affu },
        { "no count: 27 colours, missing channels 255", plist (intKey ("ColorRed0", "0")), 27, 0xffff00ffu,
          0xffffffffu },
        { "low bytes of large and negative values",
          plist (intKey ("totalColors", "1") + intKey ("ColorRed0", "300") + intKey ("ColorGreen0", "-1") +
                 intKey ("ColorBlue0", "256") + intKey ("ColorAlpha0", "511")),
          1, 0x00ff2cffu, 0x00ff2cffu },
        { "count cut to the limit", plist (intKey ("totalColors", "100000000")), (size_t) sxpalettes::maxColours,
          0xffffffffu, 0xffffffffu },
        { "negative count", plist (intKey ("totalColors", "-5")), 0, 0, 0 },
        { "not a property list", "this is not xml <<<", 0, 0, 0 },
        { "unterminated", "<?xml version=\"1.0\"?><plist><dict><key>totalColors</key>", 0, 0, 0 },
        { "empty file", "", 0, 0, 0 },
    };
    for (const auto& k : cases)
    {
        // Adds the case's description to any failure below, including one raised inside writeText.
        SCOPED_TRACE (k.what);
        writeText (file, k.text);
        const auto colours = sxpalettes::readPalette (file);
        // This has to stop the test on a mismatch, because front() and back() are undefined on an
        // empty vector.
        ASSERT_EQ (colours.size(), k.count);
        if (k.count > 0)
        {
            EXPECT_EQ (colours.front(), k.first);
            EXPECT_EQ (colours.back(), k.last);
        }
    }
    // Too large to be a palette: refused unread.
    {
        // JUCE opens an existing file for appending, so the stream is moved to the start and
        // truncated first. The enclosing block closes it, and so flushes the data, before the file
        // is read.
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        // Ten bytes more than the reader accepts.
        juce::MemoryBlock block ((size_t) sxpalettes::maxFileBytes + 10, true);
        out.write (block.getData(), block.getSize());
    }
    EXPECT_TRUE (sxpalettes::readPalette (file).empty());
    // A missing file reads as an empty palette, the same result as an unreadable one.
    EXPECT_TRUE (sxpalettes::readPalette (sxpalettes::folder().getChildFile ("missing.kvl")).empty());
}

TEST (ColourPalettes, SavingWritesBothFilesUnderOneStemAndReadsBack)
{
    CleanPalettes clean;
    MemoryHistory history;
    // Slot 3 is empty on purpose: it has to survive the round trip and show as black in the
    // thumbnail.
    history.colours = { 0x112233ffu, 0x445566ffu, 0x778899ffu, 0u, 0xaabbccffu };
    juce::uint32 colour = 0x000000ffu;
    Row row (history, colour);

    // The typed ending is dropped, so both files are named after "Warm".
    ASSERT_TRUE (row.savePalette ("Warm.txt"));
    const auto kvl = sxpalettes::paletteFile ("Warm"), jpg = sxpalettes::thumbnailFile ("Warm");
    ASSERT_TRUE (kvl.existsAsFile());
    ASSERT_TRUE (jpg.existsAsFile());
    // The empty slot must come back as 0. A channel missing from the file would read as 255, so
    // the zeros have to be written out.
    EXPECT_EQ (sxpalettes::readPalette (kvl), history.colours);
    const auto picture = tw::loadImageFrom (jpg);
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 200);
    EXPECT_EQ (picture.getHeight(), 200);
    // Five colours as swatches: two columns of 100 pixels and three rows of 66, the colours running
    // along the rows, the empty slot and the sixth cell black (JPEG keeps the colours close).
    struct Cell
    {
        // The middle of a cell: columns 100 wide give x = 50 and 150, rows 66 high give y = 33, 99
        // and 165. Sampling there stays clear of the cell edges, where JPEG blends neighbouring
        // colours.
        int x, y;
        juce::uint32 colour;
    };
    const Cell cells[] = { { 50, 33, 0x112233ffu },  { 150, 33, 0x445566ffu }, { 50, 99, 0x778899ffu },
                           { 150, 99, 0x000000ffu }, { 50, 165, 0xaabbccffu }, { 150, 165, 0x000000ffu } };
    for (const auto& cell : cells)
    {
        const auto p = picture.getPixelAt (cell.x, cell.y);
        // A channel may be off by up to 6 because JPEG is lossy. Blue needs no mask, as it is the
        // top byte.
        EXPECT_NEAR (p.getRed(), (int) ((cell.colour >> 8) & 0xffu), 6) << cell.x << ", " << cell.y;
        EXPECT_NEAR (p.getGreen(), (int) ((cell.colour >> 16) & 0xffu), 6) << cell.x << ", " << cell.y;
        EXPECT_NEAR (p.getBlue(), (int) (cell.colour >> 24), 6) << cell.x << ", " << cell.y;
    }
    // No temporary files are left beside them.
    EXPECT_EQ (sxpalettes::folder().getNumberOfChildFiles (juce::File::findFiles), 2);

    // Saving again asks first; Cancel leaves both files as they were.
    const auto kvlBefore = kvl.loadFileAsString();
    juce::MemoryBlock jpgBefore;
    jpg.loadFileAsData (jpgBefore);
    // The history changes before the refused save, so a write that took place anyway would show in
    // the files.
    history.colours = { 0xabcdefffu };
    row.overwriteAnswer = false;
    EXPECT_FALSE (row.savePalette ("Warm"));
    // One question in total, so the first save, which found no such file, asked nothing.
    EXPECT_EQ (row.overwriteQuestions, 1);
    EXPECT_EQ (kvl.loadFileAsString(), kvlBefore);
    juce::MemoryBlock jpgAfter;
    jpg.loadFileAsData (jpgAfter);
    EXPECT_EQ (jpgAfter, jpgBefore);
    // OK rewrites both.
    row.overwriteAnswer = true;
    EXPECT_TRUE (row.savePalette ("Warm"));
    EXPECT_EQ (row.overwriteQuestions, 2);
    EXPECT_EQ (sxpalettes::readPalette (kvl), history.colours);
    jpg.loadFileAsData (jpgAfter);
    EXPECT_NE (jpgAfter, jpgBefore);

    // A name that gives no stem writes nothing and says so.
    EXPECT_FALSE (row.savePalette ("..."));
    // Exactly one failure: the cancelled save above was not reported as one.
    EXPECT_EQ (row.failures.size(), 1);
    EXPECT_EQ (sxpalettes::folder().getNumberOfChildFiles (juce::File::findFiles), 2);

    // A name with separators stays inside the palettes folder.
    EXPECT_TRUE (row.savePalette ("../outside"));
    EXPECT_TRUE (sxpalettes::paletteFile ("___outside").existsAsFile());
    EXPECT_FALSE (sxpalettes::folder().getParentDirectory().getChildFile ("outside.kvl").exists());
}

TEST (ColourPalettes, AFailedWriteIsReportedAndNamesNothing)
{
    CleanPalettes clean;
    // A file where the palettes folder should be: nothing can be written.
    sxpalettes::folder().getParentDirectory().createDirectory();
    // A plain file now has the folder's path, so the directory cannot be created and any save
    // fails.
    ASSERT_TRUE (sxpalettes::folder().replaceWithText ("in the way"));
    MemoryHistory history;
    juce::uint32 colour = 0x000000ffu;
    ReportRecorder owner;
    Row row (history, colour);
    row.owner = &owner;
    // Enters by the handler for a typed name, which saves and then updates the label and the
    // owner.
    row.nameEntered ("Cool");
    EXPECT_EQ (row.failures.size(), 1);
    // A failed save must leave no trace: the owner is not told, and the label still has no name
    // after its colon.
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_EQ (row.paletteLabel->getText(), "Color Palette : ");
    // With the obstacle gone the same call succeeds: the failure count stays at 1, the label takes
    // the name and the owner gets one report.
    sxpalettes::folder().deleteFile();

    row.nameEntered ("Cool");
    EXPECT_EQ (row.failures.size(), 1);
    EXPECT_EQ (row.paletteLabel->getText(), "Color Palette : Cool");
    EXPECT_EQ (owner.senders.size(), 1u);
}

TEST (SxLabelColorPickerWithColorHistory, SwatchesAddRemoveAndReset)
{
    MemoryHistory history;
    juce::uint32 colour = 0x000000ffu;
    ReportRecorder owner;
    juce::Component parent;
    parent.setSize (260, 200);
    Row row (history, colour);
    parent.addAndMakeVisible (row);
    row.owner = &owner;
    row.updateFromModel();
    // The row has registered itself with the history, which is how an added or removed colour
    // reaches its swatches.
    EXPECT_EQ (history.callback, &row);

    // A fresh history: 27 empty, unframed swatches; no palette label; clicks ignored.
    ASSERT_EQ (row.colorButtons.size(), 27);
    for (auto* b : row.colorButtons)
        EXPECT_EQ (b->frameColour.getAlpha(), 0);
    // Nine swatches to a row, 24 pixels apart, with rows 28 apart. Index 10 is column 1 of row 1,
    // so it sits at 34, 118.
    EXPECT_EQ (row.colorButtons[10]->getBounds(), juce::Rectangle<int> (10 + 24, 90 + 28, 20, 20));
    EXPECT_FALSE (row.paletteLabel->isVisible());
    row.buttonClicked (row.colorButtons[3]);
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_FALSE (row.removeButton->isEnabled());

    // A colour from the chip, then added: swatch 0 shows it, framed and selected.
    row.colorChanged (row.chip, 0x204080ffu);
    EXPECT_EQ (colour, 0x204080ffu);
    EXPECT_EQ (owner.senders.size(), 1u);
    row.colorChanged (row.chip, 0x204080ffu); // the same colour: nothing
    EXPECT_EQ (owner.senders.size(), 1u);
    row.buttonClicked (childButton (row, "addColorButton"));
    EXPECT_EQ (history.colours[0], 0x204080ffu);
    EXPECT_EQ (row.colorButtons[0]->fillColour, sxUnpackColour (0x204080ffu));
    EXPECT_EQ (row.colorButtons[0]->frameColour, juce::Colours::black);
    EXPECT_TRUE (row.removeButton->isEnabled());
    EXPECT_EQ (row.selectionFrame->getAlpha(), 1.0f);
    // The selection frame starts one pixel above and to the left of the swatch it surrounds.
    EXPECT_EQ (row.selectionFrame->getPosition(), row.colorButtons[0]->getPosition() - juce::Point<int> (1, 1));
    EXPECT_TRUE (row.paletteLabel->isVisible());
    // The colour is already in the history, so the store ignores it and slot 1 stays empty.
    row.buttonClicked (childButton (row, "addColorButton"));
    EXPECT_EQ (history.colours[1], 0u);

    // Clicking swatch 5 takes its colour and reports once.
    history.colours[5] = 0x0a0b0cffu;
    owner.senders.clear();
    row.buttonClicked (row.colorButtons[5]);
    EXPECT_EQ (colour, 0x0a0b0cffu);
    EXPECT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (row.chip->getColor(), 0x0a0b0cffu);

    // Erase: the colour leaves the history.
    row.buttonClicked (row.removeButton);
    // The entries after slot 5 are all 0, so closing the gap leaves 0 there.
    EXPECT_EQ (history.colours[5], 0u);
    EXPECT_FALSE (row.removeButton->isEnabled());

    // Reset: Cancel keeps everything; OK empties every swatch.
    row.resetAnswer = false;
    // The answer comes from confirmReset, so Cancel returns before the store is touched.
    row.buttonClicked (childButton (row, "resetToolButton"));
    EXPECT_EQ (history.colours[0], 0x204080ffu);
    row.resetAnswer = true;
    row.buttonClicked (childButton (row, "resetToolButton"));
    for (auto* b : row.colorButtons)
        EXPECT_EQ (b->frameColour.getAlpha(), 0);
    EXPECT_FALSE (row.paletteLabel->isVisible());
}

TEST (SxLabelColorPickerWithColorHistory, AChosenPaletteReplacesTheHistory)
{
    MemoryHistory history;
    juce::uint32 colour = 0x000000ffu;
    ReportRecorder owner;
    Row row (history, colour);
    row.owner = &owner;
    row.paletteChosen ("Sea", { 0x102030ffu, 0x405060ffu, 0x708090ffu });
    // The history takes the palette's own length and is not padded to 27.
    EXPECT_EQ (history.colours.size(), 3u);
    EXPECT_EQ (row.paletteLabel->getText(), "Color Palette : Sea");
    // The store sent no callback for setColors, so the row has refreshed the swatches itself.
    EXPECT_EQ (row.colorButtons[2]->fillColour, sxUnpackColour (0x708090ffu));
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ (row.colorButtons[i]->frameColour.getAlpha(), 0) << i;
    EXPECT_EQ (owner.senders.size(), 1u);
    EXPECT_TRUE (row.animator.isAnimating (row.buttonContainer));
    // A click beyond the shorter history is ignored.
    row.buttonClicked (row.colorButtons[20]);
    EXPECT_EQ (colour, 0x000000ffu);
}

TEST (SxColorPaletteList, GridChoiceAndDeletion)
{
    CleanPalettes clean;
    PopupTestHost host (false);
    MemoryHistory history;
    juce::uint32 colour = 0x000000ffu;
    Row row (history, colour);
    for (int i = 0; i < 5; ++i)
    {
        // The shift binds tighter than the or, so i = 0 gives 0x000010ff and i = 4 gives
        // 0x000050ff: five palettes that differ in red only.
        history.colours = { (juce::uint32) (0x10 * (i + 1)) << 8 | 0xffu };
        ASSERT_TRUE (row.savePalette ("P" + juce::String (i)));
    }
    // A palette without its picture is not shown.
    writeText (sxpalettes::paletteFile ("Bare"), plist (intKey ("totalColors", "1")));

    struct Chooser : SxColorPaletteListCallback
    {
        void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override
        {
            names.add (name);
            chosen = colours;
        }
        juce::StringArray names;
        std::vector<juce::uint32> chosen;
    } chooser;

    host.window.setSize (256, 600);
    // The list is not deleted here: it destroys itself when its delete timer fires, so this
    // pointer must not be used after that.
    auto* list = new SxColorPaletteList();
    list->show (&chooser);
    // Becomes null when the list is destroyed, which is how the end of the test sees the deletion.
    juce::Component::SafePointer<juce::Component> alive (list);
    EXPECT_EQ (list->getParentComponent(), &host.window);
    EXPECT_EQ (list->getX(), 256); // off to the right until it slides in
    // Six palettes but five buttons: "Bare" is counted in the first list and has no thumbnail. A
    // button's position is therefore no index into the palettes.
    ASSERT_EQ (list->palettes.size(), 6u);
    ASSERT_EQ (list->paletteButtons.size(), 5);
    ASSERT_EQ (list->deleteButtons.size(), 5);
    EXPECT_EQ (list->panel->title, "Color Palette Presets");
    // Two columns: rows of two, two and one.
    std::vector<int> ys;
    for (auto* b : list->paletteButtons)
        ys.push_back (b->getY());
    EXPECT_EQ (ys[0], ys[1]);
    EXPECT_EQ (ys[2], ys[3]);
    EXPECT_LT (ys[1], ys[2]);
    EXPECT_LT (ys[3], ys[4]);
    EXPECT_EQ (list->paletteButtons[0]->getX(), list->paletteButtons[2]->getX());
    EXPECT_LT (list->paletteButtons[0]->getX(), list->paletteButtons[1]->getX());
    EXPECT_EQ (list->paletteButtons[0]->getWidth(), list->cellSize);

    // The close mark of the second thumbnail deletes its two files and rebuilds in place.
    const int index = list->paletteButtons[1]->getName().getIntValue();
    const auto path = juce::File (list->palettePaths[index]);
    list->buttonClicked (dynamic_cast<juce::Button*> (list->deleteButtons[1]));
    EXPECT_FALSE (path.exists());
    EXPECT_FALSE (path.withFileExtension ("jpg").exists());
    // The test fires the rebuild timer itself instead of waiting for it.
    list->timerCallback (SxColorPaletteList::rebuildTimer);
    EXPECT_EQ (list->paletteButtons.size(), 4);
    // Deleting a palette must not count as choosing one.
    EXPECT_TRUE (chooser.names.isEmpty());

    // A thumbnail reports its palette once and slides the list out.
    auto* first = list->paletteButtons[0];
    const int firstIndex = first->getName().getIntValue();
    const auto name = list->paletteNames[firstIndex];
    list->buttonClicked (first);
    ASSERT_EQ (chooser.names.size(), 1);
    EXPECT_EQ (chooser.names[0], name);
    EXPECT_EQ (chooser.chosen, sxpalettes::readPalette (sxpalettes::paletteFile (name)));
    // The list gives up its modal state at once, while the object lives on until the delete timer
    // below.
    EXPECT_FALSE (list->isCurrentlyModal());
    list->timerCallback (SxColorPaletteList::deleteTimer);
    EXPECT_EQ (alive, nullptr);
}

TEST (SxColorPaletteList, AnEmptyFolderShowsTheTitleAndClose)
{
    CleanPalettes clean;
    PopupTestHost host (false);
    // The plain base class is enough, as there is no thumbnail to choose.
    SxColorPaletteListCallback chooser;
    auto* list = new SxColorPaletteList();
    list->show (&chooser);
    EXPECT_TRUE (list->palettes.empty());
    EXPECT_TRUE (list->paletteButtons.isEmpty());
    auto* close = childButton (*list, "closeButton");
    ASSERT_NE (close, nullptr);
    list->buttonClicked (close);
    // Lets the closed list delete itself, since the test made it with new and nothing else here
    // frees it.
    list->timerCallback (SxColorPaletteList::deleteTimer);
}
