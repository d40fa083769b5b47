/*
 * Runs the recommended-apps loader against a loopback HTTPS server and checks which records, icons
 * and cached files come out. A test first serves a feed holding a record count and one property
 * list per record, then `load` starts the loader thread on a panel and dispatches messages until
 * the panel has let go of the thread. The results are then read from the panel's list, from the
 * server's request log and from the icon cache folder. The log shows what was not fetched, which
 * the panel alone cannot tell.
 */
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "panels/RecommendedAppsLoader.h"
#include "panels/SxProShareController.h"
#include "support/LoopbackHttpsServer.h"
#include <array>
#include <gtest/gtest.h>
#include <set>

namespace
{
// The tests recognise an icon by its width, so each served picture gets a size of its own: 64, 32
// or 16 pixels.
juce::MemoryBlock recommendedPngOf (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::teal);
    juce::MemoryOutputStream out;
    tw::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Goes through `SxPropertySet` so that the served text has the form the application's own property
// lists have. Values are stored as strings, the record count included.
juce::String plistOf (std::initializer_list<std::pair<const char*, juce::String>> pairs)
{
    SxPropertySet set;
    for (auto& [key, value] : pairs)
        set.setString (key, value);
    return createPlistDocumentText (*set.createPlistXml());
}

class RecommendedAppsTest : public ::testing::Test
{
protected:
    // A fatal failure in `SetUp` makes GoogleTest skip the test body, so no loader is started
    // against a server that is not there.
    void SetUp() override { ASSERT_TRUE (server.isRunning()) << "the loopback HTTPS server did not start"; }

    // The `%d` takes the record's index, counted from 0, matching the names `serveRecords` gives
    // out. A file served as `apps/app0.plist` is fetched below `/files/`. Repeated calls in one
    // test name the same cache folder, which is what lets a second load find the first one's
    // icons.
    RecommendedAppsSource source()
    {
        RecommendedAppsSource s;
        s.feedUrl = server.url ("/files/apps/feed.plist");
        s.recordUrl = server.url ("/files/apps/app%d.plist");
        s.bundleIdentifier = "com.brivane.tarnishworks";
        s.iconCacheFolder = cache.get().getChildFile ("RecommendedApps");
        return s;
    }
    // One record per entry: bundle id, name, icon path on the server (empty: none), blacklist.
    void serveRecords (std::vector<std::array<const char*, 4>> records)
    {
        // The feed carries only the number of records; their contents come from the numbered
        // files. Four entries give the count 4 and the files app0 to app3.
        server.serve ("apps/feed.plist",
                      plistOf ({ { "amountOfRecommendedApps", juce::String ((int) records.size()) } }));
        for (size_t i = 0; i < records.size(); ++i)
        {
            const auto& r = records[i];
            // An empty path has to stay an empty address. Joined to the server's address it would
            // become a request for `/files/` instead of a record without an icon.
            const juce::String icon (r[2]);
            server.serve ("apps/app" + juce::String ((int) i) + ".plist",
                          plistOf ({ { "bundleID", r[0] },
                                     { "productName", r[1] },
                                     { "IconURL", icon.isEmpty() ? juce::String() : server.url ("/files/" + icon) },
                                     { "blacklistString", r[3] } }));
        }
    }
    // Runs a loader to its end and returns the product names the panel received.
    juce::StringArray load (SxProShareController& panel, RecommendedAppsSource s)
    {
        // The panel holds the thread before it starts, so a null pointer afterwards can only mean
        // that the run is over. The wait has to dispatch messages, and the list is read only after
        // it, when the loader no longer adds to it.
        panel.recommendedAppsThread = std::make_unique<RecommendedAppsLoader> (panel, s);
        panel.recommendedAppsThread->startThread();
        EXPECT_TRUE (tw::test::dispatchUntil ([&] { return panel.recommendedAppsThread == nullptr; }));
        juce::StringArray names;
        for (auto* app : panel.recommendedApps)
            names.add (app->productName);
        return names;
    }
    // Compares only the end of each logged line, so callers pass a path tail such as
    // `/icons/b.png` and need not know what stands before it.
    int requestsEndingWith (const juce::String& tail) const
    {
        int n = 0;
        for (const auto& line : server.requests())
            n += line.endsWith (tail) ? 1 : 0;
        return n;
    }

    tw::test::LoopbackHttpsServer& server = tw::test::LoopbackHttpsServer::fresh();
    // Belongs to one test, so icons cached by one test cannot satisfy another.
    tw::test::TempFolder cache;
};
} // namespace

TEST_F (RecommendedAppsTest, KeepsRecordsNotBlacklistingUsAndCachesTheirIcons)
{
    // Sketch names a prefix of our identifier: dropped, though its icon is still fetched and cached.
    // Mono names a longer variant of our identifier: kept, but its icon is never fetched.
    server.serve ("icons/a.png", recommendedPngOf (64, 64));
    server.serve ("icons/b.png", recommendedPngOf (32, 32));
    server.serve ("icons/c.png", recommendedPngOf (16, 16));
    // Our identifier `com.brivane.tarnishworks` begins with the entry `com.brivane.tarnish`, which
    // drops Sketch; it does not begin with `com.brivane.tarnishworks.lite`, so Mono stays. The
    // extra `other` shows that one field can list several entries.
    serveRecords ({ { { "com.brivane.inkwell", "Inkwell", "icons/a.png", "" } },
                    { { "com.brivane.sketch", "Sketch Pro", "icons/b.png", "com.brivane.tarnish, other" } },
                    { { "com.brivane.frames", "Frames", "", "" } },
                    { { "com.brivane.mono", "Mono", "icons/c.png", "com.brivane.tarnishworks.lite" } } });
    SxProShareController panel (nullptr);
    EXPECT_EQ (load (panel, source()), juce::StringArray ({ "Inkwell", "Frames", "Mono" }));
    // The dropped record leaves no gap: Frames was served as record 2 but is entry 1 here, and
    // Mono moves from 3 to 2.
    ASSERT_EQ (panel.recommendedApps.size(), 3u);
    EXPECT_EQ (panel.recommendedApps[0]->icon.getWidth(), 64);
    EXPECT_TRUE (panel.recommendedApps[1]->icon.isNull());
    EXPECT_TRUE (panel.recommendedApps[2]->icon.isNull());
    EXPECT_EQ (requestsEndingWith ("/icons/b.png"), 1);
    EXPECT_EQ (requestsEndingWith ("/icons/c.png"), 0);
    const auto folder = source().iconCacheFolder;
    EXPECT_TRUE (folder.getChildFile ("com.brivane.inkwell.png").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("com.brivane.sketch.png").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("com.brivane.mono.png").exists());

    // The next run takes the icon from the cache and does not fetch it again.
    SxProShareController again (nullptr);
    EXPECT_EQ (load (again, source()), juce::StringArray ({ "Inkwell", "Frames", "Mono" }));
    EXPECT_TRUE (again.recommendedApps[0]->iconFromCache);
    EXPECT_EQ (again.recommendedApps[0]->icon.getWidth(), 64);
    EXPECT_EQ (requestsEndingWith ("/icons/a.png"), 1);
}

TEST_F (RecommendedAppsTest, AnAddressThatIsNotHttpsIsNeverFetched)
{
    serveRecords ({ { { "com.brivane.inkwell", "Inkwell", "", "" } } });
    auto s = source();
    // Only the feed address changes; the record address stays HTTPS. The empty log therefore also
    // shows that no record is asked for once the feed is refused.
    s.feedUrl = server.plainUrl ("/files/apps/feed.plist");
    SxProShareController panel (nullptr);
    EXPECT_TRUE (load (panel, s).isEmpty());
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (RecommendedAppsTest, HostileRepliesAreCappedAndBounded)
{
    // A count far beyond reason reads at most the cap of records; an icon over its size cap and a
    // bundle id that is no plain file name give no icon and no cache file.
    server.serve ("apps/feed.plist", plistOf ({ { "amountOfRecommendedApps", "100000" } }));
    juce::MemoryBlock huge;
    // Exceeds the cap by 1024 bytes.
    huge.setSize ((size_t) RecommendedAppsLoader::maxIconBytes + 1024, true);
    server.serve ("icons/huge.png", huge);
    // Only record 0 is served, so the other indexes the count promises yield nothing and the list
    // ends up with one name. The bundle id would lead two levels above the cache folder if it were
    // used as a file name. The record has no blacklist key and is still kept.
    server.serve ("apps/app0.plist", plistOf ({ { "bundleID", "../../escape" },
                                                { "productName", "Escape" },
                                                { "IconURL", server.url ("/files/icons/huge.png") } }));
    SxProShareController panel (nullptr);
    EXPECT_EQ (load (panel, source()), juce::StringArray ({ "Escape" }));
    EXPECT_TRUE (panel.recommendedApps[0]->icon.isNull());
    // The added 1 is the feed itself, whose address also ends in `.plist`.
    EXPECT_LE (requestsEndingWith (".plist"), 1 + RecommendedAppsLoader::maxRecords);
    // Either outcome is accepted: the folder was never made, or it was made and holds nothing.
    EXPECT_FALSE (source().iconCacheFolder.exists() &&
                  source().iconCacheFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
}

TEST_F (RecommendedAppsTest, ThePanelShowsThreeDistinctRecordsOfFive)
{
    serveRecords ({ { { "a", "A", "", "" } },
                    { { "b", "B", "", "" } },
                    { { "c", "C", "", "" } },
                    { { "d", "D", "", "" } },
                    { { "e", "E", "", "" } } });
    SxProShareController panel (nullptr);
    ASSERT_EQ (load (panel, source()).size(), 5);
    // The scroller has to exist before rows can be added to it. Loading keeps the five records;
    // the choice of three is made only in `addRecommendedApps`.
    panel.buildScroller();
    panel.addRecommendedApps();
    ASSERT_EQ (panel.shownRecommendedApps.size(), 3u);
    // A set of pointers collapses repeats, so a record picked twice would bring the size below 3.
    std::set<SxBrivProRecommendedApp*> distinct (panel.shownRecommendedApps.begin(), panel.shownRecommendedApps.end());
    EXPECT_EQ (distinct.size(), 3u);
}
