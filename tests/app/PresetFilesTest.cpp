/*
 * Exercises preset saving and loading against real files under scoped user folders. A save sets
 * the look's amount and hands a name to presetNameEntered; the tests then read the .pre file back
 * as raw bytes or through ProjectFile::decode. Loading goes through presetChosen, and its outcome
 * is read from the look's amount, its saved state or its render. Delayed steps are not waited for:
 * the tests check that a timer is running or call timerCallback themselves. The simulated disk
 * space is shared by the whole process, so it has to go back to -1 after use.
 */
#include "imagecore/codecs/ImageFileWriters.h"
#include "app/ProjectFile.h"
#include "imagecore/codecs/ImageFormats.h"
#include "app/SaveFixtures.h"
#include "panels/PresetManager.h"
#include "support/PropertySetPairs.h"
#include <gtest/gtest.h>

namespace
{
// The main component of the saving tests with the preset bar and a scripted "Replace Preset?".
class PresetApp : public tw::test::SaveTestComponent
{
public:
    // Answers from the replace flag without opening a dialog, and records the name, so a test can
    // check both that the question came and how often.
    bool askToReplacePreset (const juce::String& name) override
    {
        asked.add (name);
        return replace;
    }
    juce::StringArray asked;
    bool replace = true;
};

juce::MemoryBlock presetBytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

// Reads four bytes as a little-endian number whatever the host's byte order. There is no range
// check, so the caller must know that the block holds at least offset + 4 bytes.
juce::int32 presetIntAt (const juce::MemoryBlock& block, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

// Every test starts with a photo open, the preset bar made and the folder of the current effect
// known. The folder itself may not exist yet, so tests that place files there by hand create it
// first.
struct PresetFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<PresetApp>();
        app->setSize (1200, 800);
        app->openPhoto (30, 20);
        app->createPresetBar();
        ASSERT_NE (app->presetBar, nullptr);
        folder = juce::File (app->currentPresetFolder());
        ASSERT_EQ (folder.getFileName(), "Worn");
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early, so the limit is lifted here as well; otherwise
        // later tests would inherit the full disk.
        ImageFileWriters::setSimulatedDiskSpace (-1);
        app.reset();
    }
    // Gives null when the first effect layer is not a TintLook, so tests that use it must keep
    // such a look current.
    tw::test::TintLook* look() { return dynamic_cast<tw::test::TintLook*> (app->layerManager->getFirstEffectLayer()); }
    // Takes the same way as a name typed into the save dialog. The path comes back whether or not
    // anything was written, so callers check lastPresetWriteOk, the problems or the bytes. The
    // look keeps the new amount even when the save is refused.
    juce::File save (const juce::String& name, float amount)
    {
        look()->amount = amount;
        app->presetNameEntered (name, "PresetSaveDialog");
        return folder.getChildFile (name + ".pre");
    }

    tw::test::ScopedUserFolders folders;
    std::unique_ptr<PresetApp> app;
    juce::File folder;
};
} // namespace

// Places a layer preset and a loose picture of the same name first, to show that a successful save
// removes both and leaves the single .pre file.
TEST_F (PresetFixture, SavingWritesTheProjectFormAndReplacesTheOtherKind)
{
    folder.createDirectory();
    folder.getChildFile ("Dusk.prel").replaceWithText ("old layer preset");
    folder.getChildFile ("Dusk.jpg").replaceWithText ("old picture");
    const auto file = save ("Dusk", 0.25f);
    ASSERT_TRUE (app->lastPresetWriteOk) << app->problems.joinIntoString ("\n");
    EXPECT_FALSE (folder.getChildFile ("Dusk.prel").exists());
    EXPECT_FALSE (folder.getChildFile ("Dusk.jpg").exists());
    const auto bytes = presetBytesOf (file);
    // Guards the reads below: the tag takes bytes 0 to 3, the offset 4 to 7 and the length 8 to
    // 11.
    ASSERT_GT (bytes.getSize(), 12u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "VER3");
    const auto offset = presetIntAt (bytes, 4), length = presetIntAt (bytes, 8);
    // The settings run from 12 to the picture, which runs to the end.
    EXPECT_EQ ((size_t) (offset + length), bytes.getSize());
    auto decoded = ProjectFile::decode (file);
    ASSERT_TRUE (decoded.error.isEmpty()) << decoded.error;
    // Writing the decoded set out again gives its length in bytes. If that is 40, the picture has
    // to start at 12 + 40 = 52, which shows that nothing lies between the settings and the
    // picture.
    juce::MemoryOutputStream setBytes;
    decoded.set.writeToStream (setBytes);
    EXPECT_EQ (offset, 12 + (int) setBytes.getDataSize());
    EXPECT_FLOAT_EQ ((float) decoded.set.getDoubleValue ("amount", -1.0), 0.25f);
    const auto picture = tw::loadImageFrom (static_cast<const char*> (bytes.getData()) + offset, (size_t) length);
    EXPECT_EQ (picture.getWidth(), 400);
    EXPECT_EQ (picture.getHeight(), 400);

    // The strip lists it 400 ms after the save.
    EXPECT_TRUE (app->isTimerRunning (AppTimer::rebuildPresetStrip));
    // Called by hand in place of the wait. One button is then expected, since the .prel and .jpg
    // of the same name are gone.
    app->timerCallback (AppTimer::rebuildPresetStrip);
    ASSERT_EQ (app->presetBar->presetStrip->buttons.size(), 1u);
    EXPECT_EQ (app->presetBar->presetStrip->buttons[0]->preset, file);
    EXPECT_TRUE (app->presetBar->presetStrip->buttons[0]->getNormalImage().isValid());
}

// A failed save must leave the old preset byte for byte as it was, report exactly one problem and
// leave no debris behind.
TEST_F (PresetFixture, AFullDiskOrABlockedFolderKeepsTheOldPresetAndTellsTheUser)
{
    const auto file = save ("Dusk", 0.25f);
    ASSERT_TRUE (app->lastPresetWriteOk);
    folder.getChildFile ("Dusk.jpg").replaceWithText ("picture");
    const auto before = presetBytesOf (file);

    struct Case
    {
        const char* name;
        std::function<void (juce::File&)> arrange;
        std::function<void (juce::File&)> restore;
    };
    juce::File movedAside = folder.getSiblingFile ("Worn.aside");
    // The two limits cover a disk with a little room, 100 bytes, and one with none at all.
    const Case cases[] = {
        { "full disk", [] (juce::File&) { ImageFileWriters::setSimulatedDiskSpace (100); },
          [] (juce::File&) { ImageFileWriters::setSimulatedDiskSpace (-1); } },
        { "disk full before the first byte", [] (juce::File&) { ImageFileWriters::setSimulatedDiskSpace (0); },
          [] (juce::File&) { ImageFileWriters::setSimulatedDiskSpace (-1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        app->problems.clear();
        c.arrange (movedAside);
        // The amount differs from the saved 0.25, so a write that did get through would change the
        // bytes compared below.
        save ("Dusk", 0.9f);
        // Undone before the checks, because an ASSERT that fails would skip the rest of the loop
        // body.
        c.restore (movedAside);
        EXPECT_FALSE (app->lastPresetWriteOk);
        ASSERT_EQ (app->problems.size(), 1);
        EXPECT_TRUE (app->problems[0].startsWith ("Preset Not Saved:")) << app->problems[0];
        EXPECT_EQ (presetBytesOf (file), before);
        // A successful save deletes this picture, so its presence shows that the clean-up does not
        // run after a failed write. The two files counted next are Dusk.pre and Dusk.jpg.
        EXPECT_TRUE (folder.getChildFile ("Dusk.jpg").exists());
        // No temporary files are left beside it.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    }

    // A folder that cannot be made (a file stands in its place): nothing written, an alert.
    app->problems.clear();
    // The real folder is moved aside and a plain file takes its name, so the folder can be neither
    // used nor created. It is moved back at the end to show that the preset inside survived.
    folder.moveFileTo (movedAside);
    folder.replaceWithText ("not a folder");
    save ("Dusk", 0.9f);
    EXPECT_FALSE (app->lastPresetWriteOk);
    EXPECT_EQ (app->problems.size(), 1);
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    folder.deleteFile();
    movedAside.moveFileTo (folder);
    EXPECT_EQ (presetBytesOf (file), before);
}

// Walks through a declined question, a clash with a layer preset, an accepted replacement and
// names that write nothing. The replace flag carries over from step to step, so the order matters.
TEST_F (PresetFixture, ReplacingAsksFirstAndCancelAsksForANameAgain)
{
    const auto file = save ("Dusk", 0.25f);
    const auto before = presetBytesOf (file);
    app->replace = false;
    save ("Dusk", 0.75f);
    // One entry after two saves: the first save found no preset of that name and did not ask.
    EXPECT_EQ (app->asked, juce::StringArray ({ "Dusk" }));
    EXPECT_EQ (presetBytesOf (file), before);
    EXPECT_TRUE (app->isTimerRunning (AppTimer::askPresetNameAgain));

    // A layer preset of the name counts as well.
    folder.getChildFile ("Moss.prel").replaceWithText ("x");
    // The answer is still no, so the layer preset must survive. The count of two is the earlier
    // question plus this one.
    save ("Moss", 0.5f);
    EXPECT_EQ (app->asked.size(), 2);
    EXPECT_TRUE (folder.getChildFile ("Moss.prel").exists());

    app->replace = true;
    save ("Dusk", 0.75f);
    EXPECT_NE (presetBytesOf (file), before);
    EXPECT_FLOAT_EQ ((float) ProjectFile::decode (file).set.getDoubleValue ("amount", -1.0), 0.75f);

    // Empty names and names that would leave the folder write nothing.
    app->problems.clear();
    // An empty name is dropped without a message, while a name with a path in it is reported as a
    // problem.
    app->presetNameEntered ("", "PresetSaveDialog");
    EXPECT_TRUE (app->problems.isEmpty());
    app->presetNameEntered ("../Escape", "PresetSaveDialog");
    EXPECT_EQ (app->problems.size(), 1);
    EXPECT_FALSE (folder.getSiblingFile ("Escape.pre").exists());
}

// Runs each name through a full save. A name is either used unchanged as the file name or refused;
// it is never silently altered to fit.
TEST_F (PresetFixture, NamesAreKeptAsTypedOrRefusedWithTheReason)
{
    struct Case
    {
        const char* name;    // UTF-8
        const char* refusal; // part of the message; null: saved under exactly this name
    };
    // The limit counts characters, not bytes: the long Cyrillic name has 19 characters but takes
    // 35 bytes in UTF-8 and is accepted. "A name of 20 letters" is exactly 20 characters long and
    // marks the upper edge.
    const Case cases[] = {
        { "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe \xe2\x82\xac", nullptr }, // "фото €"
        { "Caf\xc3\xa9 cr\xc3\xa8me", nullptr },
        { "Warm_temp1", nullptr },
        { "A name of 20 letters", nullptr },
        { "A preset name of thirty-four chars", "at most 20 characters, and this one has 34" },
        { "\xd0\xa1\xd1\x82\xd0\xb0\xd1\x80\xd0\xb0\xd1\x8f \xd1\x84\xd0\xbe\xd1\x82\xd0\xbe"
          "\xd0\xb3\xd1\x80\xd0\xb0\xd1\x84\xd0\xb8\xd1\x8f 1", // "Старая фотография 1"
          nullptr },
        { "a/b", "cannot contain \"/\"" },
        { "..", "cannot begin with \".\"" },
        { ".hidden", "cannot begin with \".\"" },
        { "   ", "more than spaces" },
        { "tab\there", "control characters" },
    };
    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        SCOPED_TRACE (c.name);
        app->problems.clear();
        // Cleared for each case, or a timer left running by an earlier refusal would satisfy the
        // check at the end of this one.
        app->stopTimer (AppTimer::askPresetNameAgain);
        // The listing includes hidden entries, so a stray file such as ".hidden.pre" would show up
        // in the comparison after a refusal.
        const auto before =
            folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
        save (name, 0.5f);
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
            EXPECT_TRUE (app->lastPresetWriteOk);
            EXPECT_TRUE (folder.getChildFile (name + ".pre").existsAsFile());
            EXPECT_TRUE (
                app->presetBar->presetStrip->listEffectPresets ({}).contains (folder.getChildFile (name + ".pre")));
            continue;
        }
        // Refused with the reason, nothing written, and asked again with the name to mend.
        ASSERT_EQ (app->problems.size(), 1);
        EXPECT_TRUE (app->problems[0].startsWith ("Preset Not Saved: The preset \"" + name + "\"")) << app->problems[0];
        EXPECT_TRUE (app->problems[0].contains (c.refusal)) << app->problems[0];
        EXPECT_EQ (
            folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no),
            before);
        EXPECT_TRUE (app->isTimerRunning (AppTimer::askPresetNameAgain));
        // The refused text is kept unchanged, so the user can correct it instead of typing it
        // again.
        EXPECT_EQ (app->presetNameToMend, name);
    }
}

// Takes the settings and the render at 0.3 as the reference, then compares both after the preset
// has been applied.
TEST_F (PresetFixture, ApplyingRestoresExactlyTheSavedSettingsAndRender)
{
    look()->amount = 0.3f;
    SxPropertySet expected;
    look()->saveState (expected, LayerStateOptions());
    std::unique_ptr<SxImageRgbaBytes> expectedRender (app->layerManager->renderLayers (nullptr, false, true));
    const auto file = save ("Dusk", 0.3f);

    // Moved away from the saved 0.3, so the comparison can pass only if applying the preset really
    // restores the value.
    look()->amount = 0.8f;
    app->presetChosen (file);
    SxPropertySet actual;
    look()->saveState (actual, LayerStateOptions());
    EXPECT_EQ (pairsOf (actual), pairsOf (expected));
    app->layerManager->markAllDirty();
    std::unique_ptr<SxImageRgbaBytes> render (app->layerManager->renderLayers (nullptr, false, true));
    ASSERT_NE (render, nullptr);
    ASSERT_NE (expectedRender, nullptr);
    EXPECT_TRUE (render->hasSamePixels (*expectedRender));
}

// Files of 5120000 bytes or more are applied later by a timer, smaller ones at once. The sizes
// used are the last one below that edge and the edge itself.
TEST_F (PresetFixture, LargePresetsWaitBehindTheOverlayAndTheLastChoiceWins)
{
    // A VER3 preset padded to a size: the padding is the picture's part of the file.
    auto presetOfSize = [this] (const juce::String& name, float amount, juce::int64 size)
    {
        SxPropertySet set;
        set.setFloat ("amount", amount);
        juce::MemoryOutputStream setBytes;
        set.writeToStream (setBytes);
        juce::MemoryOutputStream out;
        out.write ("VER3", 4);
        out.writeInt (12 + (int) setBytes.getDataSize());
        // Offset and length must add up to the file size. With 40 bytes of settings and a size of
        // 5119999, the offset is 52 and the length 5119947. The loop below fills the rest with
        // zeros.
        out.writeInt ((int) (size - 12 - (juce::int64) setBytes.getDataSize()));
        out << setBytes.getMemoryBlock();
        while (out.getDataSize() < (size_t) size)
            out.writeByte (0);
        folder.createDirectory();
        auto f = folder.getChildFile (name + ".pre");
        f.replaceWithData (out.getData(), out.getDataSize());
        return f;
    };
    struct Case
    {
        juce::int64 size;
        bool atOnce;
    };
    for (const Case c : { Case { 5119999, true }, Case { 5120000, false } })
    {
        SCOPED_TRACE (c.size);
        const auto f = presetOfSize ("Big", 0.61f, c.size);
        look()->amount = 0.1f;
        app->presetChosen (f);
        // Checks both outcomes in one line: the small file must have set 0.61 already, while the
        // large one must still leave 0.1 in place.
        EXPECT_EQ (look()->amount == 0.61f, c.atOnce);
        EXPECT_EQ (app->isTimerRunning (AppTimer::applyPendingPreset), ! c.atOnce);
        if (! c.atOnce)
        {
            app->timerCallback (AppTimer::applyPendingPreset);
            EXPECT_FLOAT_EQ (look()->amount, 0.61f);
        }
    }

    // Two large choices within 100 ms: only the second is applied.
    const auto first = presetOfSize ("First", 0.2f, 5120000), second = presetOfSize ("Second", 0.7f, 5120000);
    look()->amount = 0.5f;
    app->presetChosen (first);
    app->presetChosen (second);
    // Neither choice has been applied yet. The second has replaced the first as the pending one,
    // so a single timer call ends at 0.7 and never needs the first file.
    EXPECT_FLOAT_EQ (look()->amount, 0.5f);
    app->timerCallback (AppTimer::applyPendingPreset);
    EXPECT_FLOAT_EQ (look()->amount, 0.7f);
}

// Each refused choice must leave the amount at 0.8, which differs from the 0.3 stored in the good
// preset.
TEST_F (PresetFixture, ChoicesDuringARenderOrOfDamagedFilesChangeNothing)
{
    const auto file = save ("Dusk", 0.3f);
    look()->amount = 0.8f;
    app->rendering = true;
    app->presetChosen (file);
    EXPECT_FLOAT_EQ (look()->amount, 0.8f);
    ASSERT_NE (app->presetBar->owner, nullptr);
    EXPECT_TRUE (app->presetBar->owner->isPresetLoadBlocked());
    // Has to be cleared before the damaged files are tried, or they would be refused because of
    // the render and their contents would not be tested.
    app->rendering = false;

    folder.createDirectory();
    const juce::MemoryBlock good = presetBytesOf (file);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // The truncated case keeps the first third, so the header still describes a picture that runs
    // past the end of the file.
    const Case cases[] = {
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 3) },
        { "lying offset",
          [&]
          {
              auto b = good;
              // Byte 4 is the lowest byte of the little-endian offset. A stored 52 would now read
              // as 127, while the tag, the length and the contents stay as they were.
              static_cast<char*> (b.getData())[4] = (char) 0x7f;
              return b;
          }() },
        { "empty", juce::MemoryBlock() },
        { "garbage", juce::MemoryBlock ("\x00\x01\x02\x03\x04\x05", 6) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = folder.getChildFile (juce::String (c.name).removeCharacters (" ") + ".pre");
        f.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        // Set again for each case, so a change made by one damaged file cannot carry over into the
        // next.
        look()->amount = 0.8f;
        app->presetChosen (f);
        EXPECT_FLOAT_EQ (look()->amount, 0.8f);
    }
}

// Checks both directions: selecting an effect moves the style row and renames the strip's list,
// and a choice in the style row changes the current effect layer.
TEST_F (PresetFixture, TheBarFollowsTheEffectAndReportsStyleChoices)
{
    EXPECT_EQ (app->presetBar->styleRow->labels, juce::StringArray ({ "Worn", "Pop Grunge" }));
    EXPECT_EQ (app->presetBar->styleRow->getSelectedIndex(), 0);
    app->selectEffect (1, false);
    EXPECT_EQ (app->presetBar->styleRow->getSelectedIndex(), 1);
    EXPECT_EQ (app->presetBar->presetStrip->listName, "Pop Grunge");
    // A style click makes that look current.
    app->presetBar->owner->categoryChanged (0);
    EXPECT_EQ (app->layerManager->getFirstEffectLayer(), &app->worn);
    EXPECT_EQ (app->presetBar->styleRow->getSelectedIndex(), 0);
    // The bar shows itself at start unless it was hidden last time.
    EXPECT_TRUE (app->presetBar->animator.isAnimating (app->presetBar) ||
                 app->presetBar->isTimerRunning (PresetManager::showTimer));
}
