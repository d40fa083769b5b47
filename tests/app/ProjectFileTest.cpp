/*
 * Writes projects through a component that records file problems instead of showing them, reads
 * them back, and checks that a good load restores the document and a refused one leaves it alone.
 * The fixture sets up a known photo, effect amount, resolution and colour; changeDocument then
 * replaces them, so the old values seen after a load come from the file. For refused loads,
 * snapshots taken before and after are compared. Other tests build older and damaged files byte by
 * byte, send the product's looks through a project, and step through the answers to the question
 * about unsaved changes.
 */
#include "imagecore/codecs/ImageFileWriters.h"
#include "app/ProjectFile.h"
#include "app/SaveFixtures.h"
#include "app/TarnishworksAppComponent.h"
#include "imagecore/codecs/ImageFormats.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// Reads four bytes as a little-endian signed integer, whatever the byte order of the host. No
// bounds are checked, so the block must hold at least offset + 4 bytes.
juce::int32 intAt (const juce::MemoryBlock& m, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (m.getData()) + offset);
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

struct ProjectFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<tw::test::SaveTestComponent>();
        app->openPhoto (48, 24, false, 240.0f);
        // SaveTestComponent registers worn first and pop second, so index 1 selects pop, the look
        // whose amount the tests follow.
        app->selectEffect (1, false);
        // 0.375 differs from the 0.5 a new look starts with and from the 0.9 of changeDocument, so
        // a reset look and a load that did nothing both show up.
        app->pop.amount = 0.375f;
        const auto c = ColorHistoryAddon::pack (255, 1, 2, 3);
        // The list is emptied first so that it holds exactly one colour, which the round trip
        // later expects.
        app->setColors ({});
        app->addColor (&c);
    }
    // Opens a second photo with other settings, so that a load has something to replace.
    void changeDocument()
    {
        // Each value differs from SetUp: 48 x 24 at 240 dpi becomes 10 x 10 at 72 dpi, and one
        // colour becomes three. openPhoto also marks the document as kept, so a load after this
        // has no edits to ask about.
        app->openPhoto (10, 10, false, 72.0f);
        app->pop.amount = 0.9f;
        app->setColors (std::vector<juce::uint32> (3, 0x11223344u));
    }
    // Everything a failed load must leave alone.
    struct Snapshot
    {
        // The pointers are compared by address only: an equal address means that the load did not
        // swap the object for another.
        SxImageRgbaBytes* source;
        SxImageRgbaBytes* working;
        Layer* effect;
        float amount;
        float dpi;
        std::vector<juce::uint32> colours;
        bool operator== (const Snapshot& o) const
        {
            return source == o.source && working == o.working && effect == o.effect && amount == o.amount &&
                   dpi == o.dpi && colours == o.colours;
        }
    };
    Snapshot snapshot()
    {
        auto* effect = app->layerManager->getFirstEffectLayer();
        return {
            app->sourceImage.get(), app->workingImage.get(), effect, dynamic_cast<tw::test::TintLook*> (effect)->amount,
            app->imageDpiX,         app->getColors()
        };
    }

    // Members are built in this order and destroyed in reverse. The user folders therefore already
    // point at a temporary place when SetUp creates the component, and still do while it is
    // destroyed.
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    std::unique_ptr<tw::test::SaveTestComponent> app;
};
} // namespace

// The file is a header of twelve bytes, the settings block, then the thumbnail up to the end. The
// header holds the tag at 0, the thumbnail's offset at 4 and its length at 8.
TEST_F (ProjectFixture, Ver3LayoutMatchesTheContainer)
{
    const auto file = tmp.file ("p.kvp");
    app->writeProjectFile (file);
    ASSERT_TRUE (app->lastProjectWrite.wasOk()) << app->lastProjectWrite.getErrorMessage();
    const auto m = bytesOf (file);
    ASSERT_GT (m.getSize(), 12u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (m.getData()), 4), "VER3");
    const auto offset = intAt (m, 4), length = intAt (m, 8);

    // The same settings are built again from the unchanged document, so their block has the size
    // the file's own block should have. With a block of 1000 bytes, offset must be 1012, and
    // offset + length must be the file size.
    SxPropertySet set;
    app->layerManager->saveLayers (set, LayerStateOptions());
    app->writePaletteSet (set);
    app->writeProjectDocument (set);
    size_t setSize = 0;
    std::unique_ptr<juce::uint8[]> block (set.createBinaryBlock (setSize));
    EXPECT_EQ (offset, 12 + (int) setSize);
    EXPECT_EQ ((size_t) (offset + length), m.getSize());
    const auto thumbnail = tw::loadImageFrom (static_cast<const char*> (m.getData()) + offset, (size_t) length);
    ASSERT_TRUE (thumbnail.isValid());
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);
    // Layer 0 is the photo, so the effect's class name is stored under index 1.
    EXPECT_EQ (set.getValue ("ClassName1"), "PopArtGrungeTest");
    EXPECT_EQ (set.getDoubleValue ("doc_WidthDPI"), 240.0);
}

TEST (ProjectThumbnail, MiddleSquareOverGrey)
{
    // 2:1 preview: left quarter red, middle half green, right quarter blue; a transparent band.
    std::unique_ptr<SxImageRgbaBytes> preview (SxImageRgbaBytes::create (200, 100));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // Alpha sits in the low byte, followed by red, green and blue. Rows 0 to 19 have alpha
            // 0 but keep their colour, so a thumbnail that ignored alpha would show green there
            // instead of grey.
            const juce::uint32 a = y < 20 ? 0u : 255u;
            const juce::uint32 rgb = x < 50 ? (255u << 8) : x < 150 ? (255u << 16) : (255u << 24);
            preview->setPixel (a | rgb, x, y);
        }
    std::unique_ptr<SxImageRgbaBytes> t (ProjectFile::makeThumbnail (preview.get()));
    ASSERT_NE (t, nullptr);
    ASSERT_EQ (t->width, 400);
    auto channels = [] (juce::uint32 p) {
        return std::array<int, 4> { (int) (p & 255), (int) (p >> 8 & 255), (int) (p >> 16 & 255), (int) (p >> 24) };
    };
    // The middle square covers x 50 to 149 and is enlarged four times. Thumbnail x 5 falls on
    // preview x 51 and 394 on 148, both just inside the green, so a shifted crop would bring in
    // red or blue. Row 300 maps to row 75, below the transparent band, and row 10 to row 2, within
    // it.
    EXPECT_EQ (channels (t->getPixel (5, 300)), (std::array<int, 4> { 255, 0, 255, 0 }));      // green at the left edge
    EXPECT_EQ (channels (t->getPixel (394, 300)), (std::array<int, 4> { 255, 0, 255, 0 }));    // and at the right
    EXPECT_EQ (channels (t->getPixel (200, 10)), (std::array<int, 4> { 255, 127, 127, 127 })); // transparent: grey
}

TEST_F (ProjectFixture, RoundTripRestoresPhotoSettingsResolutionAndColours)
{
    const auto file = tmp.file ("p.kvp");
    // A copy is needed because changeDocument replaces the source image, which frees the one that
    // was written.
    std::unique_ptr<SxImageRgbaBytes> photo (app->sourceImage->clone());
    app->writeProjectFile (file);
    ASSERT_TRUE (app->lastProjectWrite.wasOk()) << app->lastProjectWrite.getErrorMessage();
    changeDocument();
    app->readProjectFile (file);
    EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
    ASSERT_NE (app->sourceImage, nullptr);
    EXPECT_TRUE (app->sourceImage->hasSamePixels (*photo));
    // The load puts the settings into the component's own pop object and uses that as the layer,
    // so the address must match and not just the class.
    EXPECT_EQ (app->layerManager->getFirstEffectLayer(), &app->pop);
    EXPECT_FLOAT_EQ (app->pop.amount, 0.375f);
    EXPECT_FLOAT_EQ (app->imageDpiX, 240.0f);
    EXPECT_EQ (app->getColors(), std::vector<juce::uint32> { ColorHistoryAddon::pack (255, 1, 2, 3) });
    EXPECT_TRUE (app->imageMetadata.isEmpty());
    EXPECT_EQ (app->getUserSettings()->getValue ("ImagePath"), file.getFullPathName());
    // The history restarts at the loaded state.
    EXPECT_EQ (app->undoStack.currentIndex, 0);
    EXPECT_EQ (app->layerManager->layers.size(), 2u);
}

TEST_F (ProjectFixture, OlderFormsOpen)
{
    std::unique_ptr<SxImageRgbaBytes> photo (app->sourceImage->clone());
    SxPropertySet set;
    app->layerManager->saveLayers (set, LayerStateOptions());
    app->writePaletteSet (set);
    app->writeProjectDocument (set);

    // "VER2": the tag and the set.
    juce::MemoryOutputStream ver2;
    ver2.writeInt (ProjectFile::tagVer2);
    set.writeToStream (ver2);
    tmp.file ("v2.kvp").replaceWithData (ver2.getData(), ver2.getDataSize());

    // A set without the resolution opens at 72 dpi.
    SxPropertySet noDpi (set);
    noDpi.removeValue ("doc_WidthDPI");
    noDpi.removeValue ("doc_HeightDPI");
    juce::MemoryOutputStream ver2b;
    ver2b.writeInt (ProjectFile::tagVer2);
    noDpi.writeToStream (ver2b);
    tmp.file ("v2-nodpi.kvp").replaceWithData (ver2b.getData(), ver2b.getDataSize());

    // XML: four bytes, the property list, a zero, the photo as a chunk.
    SxPropertySet settingsOnly (set);
    // In this form the photo follows as a chunk of its own, so its entry is taken out of the
    // settings. The resolution entries stay in, yet the expected 100 dpi shows that this form does
    // not apply them.
    settingsOnly.removeValue ("ORIG_IMAGE_data");
    juce::MemoryOutputStream xml;
    xml.writeInt (0);
    // writeString ends the text with a zero byte, and that zero separates the property list from
    // the photo.
    xml.writeString (settingsOnly.createPlistXml()->toString());
    SxImageRgbaBytes::writeToStream (*photo, xml);
    tmp.file ("x.kvp").replaceWithData (xml.getData(), xml.getDataSize());

    struct Case
    {
        const char* name;
        float dpi;
    };
    // The document stands at 100 dpi before each load, so the three results tell their sources
    // apart: 240 comes from the set, 72 is the default for a set without the entry, and 100 is the
    // document's own value.
    for (const Case c : { Case { "v2.kvp", 240.0f }, Case { "v2-nodpi.kvp", 72.0f }, Case { "x.kvp", 100.0f } })
    {
        SCOPED_TRACE (c.name);
        changeDocument();
        app->imageDpiX = 100.0f; // the XML form keeps the resolution the document had
        app->readProjectFile (tmp.file (c.name));
        EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
        ASSERT_NE (app->sourceImage, nullptr);
        EXPECT_TRUE (app->sourceImage->hasSamePixels (*photo));
        EXPECT_FLOAT_EQ (app->pop.amount, 0.375f);
        EXPECT_EQ (app->layerManager->getFirstEffectLayer(), &app->pop);
        EXPECT_FLOAT_EQ (app->imageDpiX, c.dpi);
    }
}

TEST_F (ProjectFixture, DamagedFilesLeaveTheDocumentAndSaySo)
{
    const auto good = tmp.file ("good.kvp");
    app->writeProjectFile (good);
    const auto m = bytesOf (good);
    const auto offset = intAt (m, 4);
    // The good file holds the first document while the second is now open, so a damaged file that
    // was applied even in part would change the snapshot.
    changeDocument();
    const auto before = snapshot();

    // Returns a copy of the good file with one integer replaced, in the little-endian order the
    // file uses. The good bytes stay as they are for the next case, and the four bytes starting at
    // "at" must lie inside the block.
    auto withInt = [&] (size_t at, juce::int32 value)
    {
        juce::MemoryBlock copy (m);
        auto v = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
        copy.copyFrom (&v, at, 4);
        return copy;
    };
    auto prefix = [&] (size_t n) { return juce::MemoryBlock (m.getData(), n); };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // The offset is 12 plus the size of the settings, so offset - 7 points into their last bytes,
    // and the integer at 12 is the first one of the settings block. The length 25 leaves out the
    // literal's closing zero, while 19 takes it in: four zeros, 13 characters of markup, the
    // written zero and the closing one.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "tag only", prefix (4) },
        { "header only", prefix (12) },
        { "cut in the settings", prefix ((size_t) offset / 2) },
        { "cut in the thumbnail", prefix (m.getSize() - 1) },
        { "offset beyond the end", withInt (4, (juce::int32) m.getSize() + 10) },
        { "offset inside the settings", withInt (4, offset - 7) },
        { "negative length", withInt (8, -5) },
        { "count too large", withInt (12, 1 << 30) },
        { "not a project", juce::MemoryBlock ("hello world, no zero here", 25) },
        { "xml that does not parse", juce::MemoryBlock ("\0\0\0\0<plist><dict>\0", 19) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp.file ("bad.kvp");
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        app->problems.clear();
        app->readProjectFile (file);
        // One load must give one report, which is why the list is cleared before each. A
        // StringArray returns an empty string for an index out of range, so a missing report fails
        // the next check without ending the loop.
        EXPECT_EQ (app->problems.size(), 1);
        EXPECT_TRUE (app->problems[0].contains ("left as it was"));
        EXPECT_TRUE (snapshot() == before);
    }
    // A set without a photo is no project either.
    SxPropertySet noPhoto;
    // Only the layers are saved here, without writeProjectDocument. The file is then well formed
    // as "VER2" and has to be refused for what it lacks, not for its shape.
    app->layerManager->saveLayers (noPhoto, LayerStateOptions());
    juce::MemoryOutputStream s;
    s.writeInt (ProjectFile::tagVer2);
    noPhoto.writeToStream (s);
    tmp.file ("nophoto.kvp").replaceWithData (s.getData(), s.getDataSize());
    app->problems.clear();
    app->readProjectFile (tmp.file ("nophoto.kvp"));
    EXPECT_EQ (app->problems.size(), 1);
    EXPECT_TRUE (snapshot() == before);
}

TEST_F (ProjectFixture, APipeNamedAsAProjectIsRefusedAtOnce)
{
    changeDocument();
    const auto before = snapshot();
    const auto pipe = tmp.file ("piped.kvp");
    ASSERT_TRUE (tw::test::makePipe (pipe));
    // Opening a pipe for reading normally waits until something opens it for writing, so a load
    // that simply opened the file would hang here. The watchdog must be in place before the load,
    // and afterwards tells whether it had to end such a wait.
    tw::test::PipeWatchdog guard ({ pipe });
    app->problems.clear();
    app->readProjectFile (pipe);
    EXPECT_FALSE (guard.hadToRelease()) << "opening the project waited on the pipe";
    ASSERT_EQ (app->problems.size(), 1);
    EXPECT_TRUE (app->problems[0].contains ("could not be read"));
    EXPECT_TRUE (snapshot() == before);
}

TEST_F (ProjectFixture, FailedProjectWriteKeepsTheOldFile)
{
    const auto file = tmp.file ("keep.kvp");
    file.replaceWithText ("old project");
    // 64 bytes are too few for a project, so the write fails. The limit belongs to
    // ImageFileWriters and not to this component; it is lifted with -1 before the first assertion,
    // so a failing one cannot leave it on for later tests.
    ImageFileWriters::setSimulatedDiskSpace (64);
    const auto saved = app->saveProjectFileInActivityWindow (file);
    ImageFileWriters::setSimulatedDiskSpace (-1);
    EXPECT_TRUE (saved.failed());
    ASSERT_EQ (app->problems.size(), 1);
    EXPECT_TRUE (app->problems[0].startsWith ("Save Project:"));
    EXPECT_TRUE (app->problems[0].contains (saved.getErrorMessage())) << app->problems[0];
    EXPECT_TRUE (saved.getErrorMessage().contains ("keep.kvp")) << saved.getErrorMessage();
    EXPECT_EQ (file.loadFileAsString(), "old project");
    // The same save works once there is room, so the failed attempt left nothing behind that
    // blocks the next one.
    EXPECT_TRUE (app->saveProjectFileInActivityWindow (file).wasOk());
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytesOf (file).getData()), 4), "VER3");
}

//==============================================================================
// Every look of the product keeps its settings through a project.
TEST (ProductProjects, EveryLookRoundTrips)
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    tw::test::QuietProductApp app;
    std::unique_ptr<SxImageRgbaBytes> photo (SxImageRgbaBytes::create (32, 20));
    photo->fill (0xff806040u);
    app.sourceImage.reset (photo->clone());
    app.startFreshProject (false);
    auto& prototypes = app.getEffectGroups()->front().prototypes;
    ASSERT_EQ (prototypes.size(), 7u);
    // A fixed seed makes the values drawn from the system generator the same in each run, so a
    // look that fails can be reproduced.
    juce::Random::getSystemRandom().setSeed (12345);
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        SCOPED_TRACE (prototypes[i]->getClassName());
        app.selectEffect ((int) i, false);
        ASSERT_EQ (app.layerManager->getFirstEffectLayer(), prototypes[i]);
        prototypes[i]->randomize();
        // The look's own saved state serves as the expectation and is compared as property-list
        // text at the end. This covers the settings a look saves without naming them here.
        SxPropertySet expected;
        prototypes[i]->saveState (expected, LayerStateOptions());
        const auto file = tmp.file ("look" + juce::String ((int) i) + ".kvp");
        app.writeProjectFile (file);
        ASSERT_TRUE (app.lastProjectWrite.wasOk()) << app.lastProjectWrite.getErrorMessage();

        // Somewhere else entirely, then back through the file.
        app.selectEffect ((int) ((i + 3) % prototypes.size()), false);
        // Adding 3 modulo 7 cannot give the same index: look 5, for example, moves to look 1. The
        // saved look is then randomized again, because its object lives on outside the stack and
        // would otherwise still hold the expected values.
        prototypes[i]->randomize();
        app.readProjectFile (file);
        EXPECT_TRUE (app.problems.isEmpty()) << app.problems.joinIntoString ("\n");
        EXPECT_EQ (app.layerManager->getFirstEffectLayer(), prototypes[i]);
        SxPropertySet actual;
        prototypes[i]->saveState (actual, LayerStateOptions());
        EXPECT_EQ (actual.createPlistXml()->toString(), expected.createPlistXml()->toString());
        EXPECT_TRUE (app.sourceImage->hasSamePixels (*photo));
    }
}

TEST_F (ProjectFixture, UnsavedChangesAreAskedAbout)
{
    const auto file = tmp.file ("p.kvp");
    app->writeProjectFile (file);
    auto* props = app->getUserSettings();
    struct Case
    {
        int answer;
        const char* imagePath;
        bool opens;
        std::vector<int> saves;
        const char* pending;
    };
    const Case cases[] = {
        { 0, "", false, {}, "" },                     // cancel: nothing changes
        { 2, "", true, {}, "" },                      // no: opens
        { 1, "/x/photo.jpg", false, { 1 }, "p.kvp" }, // yes with a photo: save first, open later
        { 1, "/x/earlier.kvp", true, { 0 }, "" },     // yes with a project: save it, then open
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        changeDocument();
        app->saveProjectModes.clear();
        // changeDocument leaves the document marked as kept, so without this undo step there would
        // be no unsaved change to ask about.
        app->pushUndoState(); // edited
        // The kind of file named here decides what "yes" does. For a photo, saveProject is called
        // with mode 1 and the project to open waits in "NeedsToLoadImagePath"; for a .kvp file the
        // mode is 0 and the load goes on at once. The component only records the mode, so no
        // project is written.
        props->setValue ("ImagePath", c.imagePath);
        props->setValue ("NeedsToLoadImagePath", juce::String());
        app->answer = c.answer;
        const auto before = snapshot();
        app->readProjectFile (file);
        EXPECT_EQ (! (snapshot() == before), c.opens);
        EXPECT_EQ (app->saveProjectModes, c.saves);
        EXPECT_EQ (juce::File (props->getValue ("NeedsToLoadImagePath")).getFileName(), juce::String (c.pending));
    }
    // A fresh document is replaced without a question.
    app->questions = 0;
    app->markDocumentKept();
    app->readProjectFile (file);
    EXPECT_EQ (app->questions, 0);
}
