/*
 * Checks the list of recent colours: newest first, 27 slots, zeros in the unused ones and no
 * duplicates. A newly added colour is saved to a file and reported to the callback, so the tests
 * compare the list, the file and the recorded notifications. Loading fills the list from the file
 * and falls back to zeros when the file is missing, a pipe or damaged. Palette sets are a second
 * way in and out, and may hold more or fewer colours than the limit.
 */
#include "app/ColorHistoryAddon.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "app/SaveFixtures.h"
#include "platform/OwnFiles.h"
#include "platform/SpecialFolders.h"
#include "support/TestSupport.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>

namespace
{
// Keeps each notification in two parallel lists: entry n of both belongs to the same change.
struct Listener : public ColorHistoryChangedCallback
{
    void colorHistoryChanged (std::vector<juce::uint32> colours, bool byUser) override
    {
        lists.push_back (colours);
        flags.push_back (byUser);
    }
    std::vector<std::vector<juce::uint32>> lists;
    std::vector<bool> flags;
};

juce::uint32 colour (int i)
{
    // The red channel makes each colour distinct, so none is dropped as a duplicate. The casts
    // wrap large values: colour (99) has green 99 * 3 = 297, stored as 41.
    return ColorHistoryAddon::pack (255, (juce::uint8) i, (juce::uint8) (i * 3), 7);
}

struct HistoryFixture : public ::testing::Test
{
    HistoryFixture()
    {
        history.init();
        history.setChangeCallback (&listener);
    }
    juce::File file() const { return ColorHistoryAddon::getHistoryFile(); }
    // Declared first, so it is set up before the history is built and outlives it.
    tw::test::ScopedUserFolders folders;
    ColorHistoryAddon history;
    Listener listener;
};
} // namespace

TEST_F (HistoryFixture, FileLiesBesideTheSettingsAndHoldsChannelKeys)
{
    EXPECT_EQ (
        file(),
        tw::platform::userApplicationDataFolder().getChildFile ("Tarnishworks").getChildFile ("Color History.plist"));
    // pack takes alpha first, so 200 is the alpha and 10, 20, 30 are red, green and blue.
    const auto c = ColorHistoryAddon::pack (200, 10, 20, 30);
    history.addColor (&c);
    auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    juce::PropertiesFile props (file(), {});
    EXPECT_EQ (props.getIntValue ("red0"), 10);
    EXPECT_EQ (props.getIntValue ("green0"), 20);
    EXPECT_EQ (props.getIntValue ("blue0"), 30);
    EXPECT_EQ (props.getIntValue ("alpha0"), 200);
}

TEST_F (HistoryFixture, AddKeepsTwentySevenMostRecentFirstWithoutDuplicates)
{
    for (int i = 1; i <= 28; ++i)
    {
        const auto c = colour (i);
        history.addColor (&c);
    }
    ASSERT_EQ (history.getColors().size(), 27u);
    EXPECT_EQ (history.getColors().front(), colour (28));
    EXPECT_EQ (history.getColors().back(), colour (2)); // the oldest went
    EXPECT_EQ (listener.lists.size(), 28u);

    const auto saved = file().getLastModificationTime();
    const auto sizeBefore = file().getSize();
    const auto again = colour (10);
    history.addColor (&again); // present: no move, no save, no notification
    // After 28 adds, index n holds colour (28 - n), so colour (10) is at 18. Had the repeat moved
    // it to the front, this would fail.
    EXPECT_EQ (history.getColors()[18], colour (10));
    EXPECT_EQ (listener.lists.size(), 28u);
    EXPECT_EQ (file().getSize(), sizeBefore);
    EXPECT_EQ (file().getLastModificationTime(), saved);
}

TEST_F (HistoryFixture, RemoveKeepsTheLengthAndResetZeroes)
{
    for (int i = 1; i <= 27; ++i)
    {
        const auto c = colour (i);
        history.addColor (&c);
    }
    // The list is full of non-zero colours here, so the zero expected at the end can only be the
    // filler that keeps the length at 27.
    const auto gone = colour (5);
    history.removeColor (&gone);
    ASSERT_EQ (history.getColors().size(), 27u);
    EXPECT_FALSE (history.contains (gone));
    EXPECT_EQ (history.getColors().back(), 0u);

    history.reset();
    EXPECT_EQ (history.getColors(), std::vector<juce::uint32> (27, 0u));
    // Zero is also the value of an unused slot, so removing it must neither shorten the list nor
    // change it.
    const juce::uint32 zero = 0;
    history.removeColor (&zero);
    EXPECT_EQ (history.getColors(), std::vector<juce::uint32> (27, 0u));
    juce::PropertiesFile props (file(), {});
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ (props.getValue ("red" + juce::String (i)), "0") << i;
    EXPECT_TRUE (listener.flags.back());
}

TEST_F (HistoryFixture, LoadReadsCapacityColoursAndMissingFileGivesZeroes)
{
    history.load();
    EXPECT_EQ (history.getColors(), std::vector<juce::uint32> (27, 0u));
    const auto c = colour (3);
    history.addColor (&c);
    // A second object has added nothing itself, so the colour it shows came from the file.
    ColorHistoryAddon other;
    other.init();
    other.load();
    ASSERT_EQ (other.getColors().size(), 27u);
    EXPECT_EQ (other.getColors()[0], c);
}

TEST_F (HistoryFixture, APipeInTheHistorysPlaceGivesZeroesAndTheNextSaveReplacesIt)
{
    file().getParentDirectory().createDirectory();
    ASSERT_TRUE (tw::test::makePipe (file()));
    {
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // loader that did not check the file's type first would hang here.
        tw::test::PipeWatchdog guard ({ file() });
        history.load();
        EXPECT_FALSE (guard.hadToRelease()) << "loading waited on the pipe";
    }
    EXPECT_EQ (history.getColors(), std::vector<juce::uint32> (27, 0u));
    // Not a damaged history of the user's: nothing is kept aside, and the first change writes a file.
    EXPECT_FALSE (file().getSiblingFile ("Color History (damaged 1).plist").exists());
    const auto c = colour (5);
    history.addColor (&c);
    EXPECT_TRUE (tw::platform::isRegularFile (file()));
    ColorHistoryAddon other;
    other.init();
    other.load();
    EXPECT_EQ (other.getColors()[0], c);
}

TEST_F (HistoryFixture, PaletteSetsRoundTripWithoutTheLimit)
{
    struct Case
    {
        int total;
        size_t expected;
    };
    // A total of -1 stands for a set without any keys, which gives the usual 27 zeros. The totals
    // 5 and 40 are taken as they are, below and above the limit.
    for (const Case k : { Case { 5, 5u }, Case { 40, 40u }, Case { -1, 27u } })
    {
        SCOPED_TRACE (k.total);
        SxPropertySet set;
        if (k.total >= 0)
        {
            set.setInt ("totalColors", k.total);
            for (int i = 0; i < k.total; ++i)
            {
                set.setInt ("ColorRed" + juce::String (i), i);
                set.setInt ("ColorGreen" + juce::String (i), 2);
                set.setInt ("ColorBlue" + juce::String (i), 3);
                set.setInt ("ColorAlpha" + juce::String (i), 255);
            }
        }
        history.readPaletteSet (set);
        ASSERT_EQ (history.getColors().size(), k.expected);
        // Colours read from a palette set are reported as not chosen by the user.
        EXPECT_FALSE (listener.flags.back());
        if (k.total > 0)
            EXPECT_EQ (history.getColors()[1], ColorHistoryAddon::pack (255, 1, 2, 3));
        else
            EXPECT_EQ (history.getColors()[1], 0u);

        SxPropertySet out;
        history.writePaletteSet (out);
        EXPECT_EQ (out.getIntValue ("totalColors"), (int) k.expected);
        const auto c = colour (99);
        history.addColor (&c);
        // Adding a colour brings the limit back: 5 colours become 6, while 40 are cut to 27 and 27
        // stay 27.
        EXPECT_EQ (history.getColors().size(), juce::jmin ((size_t) 27, k.expected + 1));
    }
}

TEST_F (HistoryFixture, HostileHistoryFileGivesAnEmptyHistoryAndIsKeptAside)
{
    // Nested far deeper than the framework's recursive reader survives.
    std::string deep = "<PROPERTIES><VALUE name=\"red0\">";
    for (int i = 0; i < 50000; ++i)
        deep += "<x>";
    for (int i = 0; i < 50000; ++i)
        deep += "</x>";
    deep += "</VALUE></PROPERTIES>";
    file().getParentDirectory().createDirectory();
    ASSERT_TRUE (file().replaceWithData (deep.data(), deep.size()));

    history.load();
    for (auto c : history.getColors())
        EXPECT_EQ (c, 0u);
    const auto backup = file().getSiblingFile ("Color History (damaged 1).plist");
    // The copy kept aside has the full size of the damaged file, so nothing of it was cut off.
    EXPECT_EQ (backup.getSize(), (juce::int64) deep.size());
    SettingsFile::takeDamagedBackups();
}
