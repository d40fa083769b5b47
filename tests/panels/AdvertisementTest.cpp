/*
 * Drives the banner class through whole notification checks: a property-list feed and its pictures
 * come from a loopback HTTPS server, a fake host stands in for the application window, and the
 * tests read back what was shown, opened, requested and left on disk. A typical test serves a
 * feed, creates a banner parented to the host, then pumps the message loop until the fetch and the
 * pending update are both over. The list of shown notifications and the reminder folder are real
 * files shared by the tests, so the fixture deletes them before and after each one. The last test
 * needs none of this and calls the sizing and decoding functions directly.
 */
#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "panels/SxAdvertisementClass.h"
#include "platform/OwnFiles.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include <gtest/gtest.h>

namespace
{
// Encodes a plain orange picture in memory, so tests need no image files and can ask for the exact
// proportions they want to check.
juce::MemoryBlock pngOf (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // The temporary Graphics is destroyed at the end of this statement, so drawing is over before
    // the pixels are encoded.
    juce::Graphics (image).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream out;
    tw::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Builds the feed through the same property set and plist writer that the reminder records use.
// The id is written even when it is empty, which is how the "no id" case is made.
juce::String feedText (const juce::String& id, const juce::String& imageURL, const juce::String& page,
                       const juce::String& blacklist = {})
{
    SxPropertySet feed;
    feed.setString ("notificationID", id);
    feed.setString ("imageURL", imageURL);
    feed.setString ("navigateToURL", page);
    // The key is left out when there is no blacklist. An empty entry matches every application, so
    // tests that don't concern blacklists keep clear of the key altogether.
    if (blacklist.isNotEmpty())
        feed.setString ("blacklist", blacklist);
    return createPlistDocumentText (*feed.createPlistXml());
}

// The application component as the banner sees it: a parent with a products button, recording
// what is made modal.
struct FakeHost : public SxPopupService
{
    FakeHost()
    {
        parent.setSize (1200, 800);
        // Name and component ID are both set, so a lookup by either one finds the button.
        products.setName ("productsButton");
        products.setComponentID ("productsButton");
        products.setBounds (1100, 10, 40, 30);
        parent.addAndMakeVisible (products);
    }
    void showModalPopup (juce::Component* popup, int mode) override
    {
        // The two lists grow together: modes[i] is the mode given for shown[i]. The pointers are
        // kept for comparison and may outlive the popup, so don't dereference them after a
        // call-out has closed.
        shown.push_back (popup);
        modes.push_back (mode);
    }
    void hideModalPopup (juce::Component* popup) override { hidden.push_back (popup); }
    juce::Component* getPopupParent() override { return &parent; }

    juce::Component parent;
    juce::Component products;
    std::vector<juce::Component*> shown, hidden;
    std::vector<int> modes;
    // Declared last so that it is built after the components it gives access to and destroyed
    // before them. Moving it up would let the services refer to a host whose parent component is
    // not yet built or already gone.
    SxScopedServices services { SxServices { this } };
};

struct RecordingCallback : public SxAdvertisementCallback
{
    // Stores the address instead of opening it, so a click in a test starts no browser.
    void openUrl (juce::String url) override { opened.add (url); }
    juce::StringArray opened;
};

class AdvertisementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a server
        // that isn't there.
        ASSERT_TRUE (server.isRunning()) << "the loopback HTTPS server did not start";
        // Cleared here as well as in TearDown, because a run that was broken off leaves its files
        // behind. An id remembered from then would suppress the notification a test expects to
        // see.
        SxAdvertisementClass::shownListFile().deleteFile();
        SxAdvertisementClass::reminderFolder().deleteRecursively();
        server.serve ("wide.png", pngOf (1024, 256));
    }
    void TearDown() override
    {
        SxAdvertisementClass::shownListFile().deleteFile();
        SxAdvertisementClass::reminderFolder().deleteRecursively();
    }

    // Served names are relative to /files: "wide.png" is fetched as /files/wide.png. The feed's
    // name must therefore match the path the banner appends to the maker address set in
    // makeBanner.
    void serveFeed (const juce::String& text) { server.serve ("notify/WinOS.brivNotification", text); }

    // A banner as the application sets it up, its feed on the loopback server.
    std::unique_ptr<SxAdvertisementClass> makeBanner()
    {
        // Must come before the check, since the feed address is built from this setting. It
        // outlives the banner, so each new banner sets it again for the current server.
        tw::platform::setMakerWebServer (server.url ("/files"));
        auto banner = std::make_unique<SxAdvertisementClass>();
        banner->callback = &callback;
        // Blacklist entries in a feed are matched against this identifier.
        banner->setBundleIdentifier ("com.brivane.tarnishworks");
        // The parent takes no ownership and the banner itself stays invisible. The returned
        // pointer owns it, and a JUCE component leaves its parent when it is destroyed.
        host.parent.addChildComponent (*banner);
        return banner;
    }

    // Runs one check to its end: shown, or the fetch collected with nothing shown.
    void runCheck (SxAdvertisementClass& banner)
    {
        banner.checkForNotifications();
        // Both conditions are needed: once the fetch has finished, the update that shows the
        // result may still be waiting for the message loop. A timeout fails the test but returns
        // only from this helper, so the caller carries on with its own expectations.
        ASSERT_TRUE (tw::test::dispatchUntil ([&] { return ! banner.isFetching() && ! banner.isUpdatePending(); }));
    }

    // Counts from the start of the test, so loops must compare differences or totals. The slash in
    // front makes the whole last path segment match, while the folder before it is ignored.
    int requestsFor (const juce::String& name) const
    {
        int count = 0;
        for (const auto& line : server.requests())
            count += line.endsWith ("/" + name) ? 1 : 0;
        return count;
    }

    tw::test::LoopbackHttpsServer& server = tw::test::LoopbackHttpsServer::fresh();
    // Host and callback are fixture members, so they outlive the banners, which are locals of the
    // test bodies and point to both.
    FakeHost host;
    RecordingCallback callback;
};
} // namespace

TEST_F (AdvertisementTest, ShowsAFeedsPictureOnceAndRemembersItAcrossRestarts)
{
    serveFeed (feedText ("spring-sale", server.url ("/files/wide.png"), "https://www.brivane.example/sale"));
    {
        auto banner = makeBanner();
        runCheck (*banner);
        ASSERT_NE (banner->callout, nullptr);
        ASSERT_NE (banner->calloutContent, nullptr);
        // The longer side of the picture is scaled to 512 and each side gets one more pixel: 1024
        // x 256 becomes 512 x 128, then 513 x 129.
        EXPECT_EQ (banner->calloutContent->getWidth(), 513);
        EXPECT_EQ (banner->calloutContent->getHeight(), 129);
        ASSERT_EQ (host.shown.size(), 1u);
        EXPECT_EQ (host.shown[0], banner->callout);
        EXPECT_EQ (host.modes[0], 0);
        auto* picture = banner->calloutContent->findChildWithID ("mainImageButton");
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (picture->getBounds(), banner->calloutContent->getLocalBounds());

        // Clicking the picture opens the page through the application and closes the banner.
        banner->getCurrent()->buttonClicked (nullptr);
        // The call-out is waited for rather than checked at once, so the test holds whether
        // closing finishes inside the click or in a later message.
        ASSERT_TRUE (tw::test::dispatchUntil ([&] { return banner->callout == nullptr; }));
        EXPECT_EQ (callback.opened, juce::StringArray ("https://www.brivane.example/sale"));
        EXPECT_EQ (banner->calloutContent, nullptr);
        EXPECT_EQ (host.hidden.size(), 1u);
        EXPECT_EQ (requestsFor ("wide.png"), 1);
    }
    // Reads the file itself rather than asking the banner, because the file is all that a later
    // start has to go on. Each id is a key with a boolean value.
    auto xml = parsePlistText (SxAdvertisementClass::shownListFile().loadFileAsString());
    ASSERT_NE (xml, nullptr);
    SxPropertySet list;
    list.loadFromPlist (*xml);
    EXPECT_TRUE (list.getBoolValue ("spring-sale", false));

    // After a restart the same feed shows nothing and the picture is not fetched again.
    auto again = makeBanner();
    runCheck (*again);
    EXPECT_EQ (again->callout, nullptr);
    // One feed request for each of the two checks. The picture count stays at one, so the shown
    // list is consulted after the feed is read and before its picture is fetched.
    EXPECT_EQ (requestsFor ("WinOS.brivNotification"), 2);
    EXPECT_EQ (requestsFor ("wide.png"), 1);
}

TEST_F (AdvertisementTest, ClosingTheCallOutWithoutAClickAlsoRecordsTheNotification)
{
    serveFeed (feedText ("closed-unseen", server.url ("/files/wide.png"), "https://www.brivane.example/"));
    auto banner = makeBanner();
    runCheck (*banner);
    ASSERT_NE (banner->callout, nullptr);
    banner->controlChanged (nullptr); // another sender: ignored
    EXPECT_NE (banner->callout, nullptr);
    banner->callout->dismiss(); // Escape or a release outside
    EXPECT_EQ (banner->callout, nullptr);
    EXPECT_EQ (host.hidden.size(), 1u) << "the box left its modal state once";
    EXPECT_TRUE (callback.opened.isEmpty());
    // Only the id is filled in, which shows that the lookup depends on nothing else in the
    // notification.
    SxBrivNotification probe { juce::String() };
    probe.notificationID = "closed-unseen";
    EXPECT_TRUE (banner->isNotificationShown (&probe));
}

TEST_F (AdvertisementTest, TheApplicationComponentMayDeleteTheCallOutBeforeTheBanner)
{
    serveFeed (feedText ("deleted-by-parent", server.url ("/files/wide.png"), "https://www.brivane.example/"));
    auto banner = makeBanner();
    runCheck (*banner);
    ASSERT_NE (banner->callout, nullptr);
    // The call-out is a child of the host's parent and not of the banner, which is why that parent
    // can delete it first.
    ASSERT_EQ (banner->callout->getParentComponent(), &host.parent);
    delete banner->callout; // as the application component's deleteAllChildren would
    banner.reset();         // must not delete the call-out or its content a second time
    EXPECT_EQ (host.parent.getNumChildComponents(), 1) << "only the products button is left";
}

TEST_F (AdvertisementTest, BlacklistsSuppressTheNotificationBeforeThePictureIsFetched)
{
    struct Case
    {
        const char* blacklist;
        bool shown;
    };
    // Entries are split at commas, trimmed and compared without regard to case. One that occurs
    // anywhere inside the identifier suppresses the notification, so the first two rows match on a
    // part of it.
    const Case cases[] = {
        { "com.other.app, TARNISHWORKS ", false },
        { "brivane.tarnish", false },
        { "com.other.app,,org.else", false },    // an empty entry matches every application
        { "com.other.app,   ,org.else", false }, // so does one of blanks only, once trimmed
        { "com.other.app, org.else", true },
        // The identifier must contain the entry, not the other way round.
        { "com.brivane.tarnishworks.pro", true },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case needs an id of its own. A notification that has been shown is remembered, and
        // with a shared id the last row would be suppressed by the row before it.
        const auto id = "blacklist-" + juce::String (++n);
        serveFeed (feedText (id, server.url ("/files/wide.png"), "https://www.brivane.example/", c.blacklist));
        // The request log covers the whole test, so the fetches of one case are the difference
        // from this count.
        const int picturesBefore = requestsFor ("wide.png");
        auto banner = makeBanner();
        runCheck (*banner);
        EXPECT_EQ (banner->callout != nullptr, c.shown) << c.blacklist;
        EXPECT_EQ (requestsFor ("wide.png") - picturesBefore, c.shown ? 1 : 0) << c.blacklist;
    }
}

TEST_F (AdvertisementTest, HostileOrBrokenFeedsShowNothing)
{
    server.serve ("huge.png",
                  []
                  {
                      auto png = pngOf (64, 64);
                      // A complete 64 x 64 PNG stays at the front, so this case turns on the
                      // length of the download and not on the format.
                      png.setSize ((size_t) 10 * 1024 * 1024, true); // 10 MB: the picture and padding
                      return png;
                  }());
    // A tiny file that declares a picture of 30000 x 30000 pixels.
    auto bomb = pngOf (8, 8);
    // In a PNG the width fills bytes 16 to 19 and the height bytes 20 to 23, high byte first.
    // Setting the third byte of each turns 0x0008 into 0x7508, so both sides declare 29960 pixels.
    static_cast<juce::uint8*> (bomb.getData())[18] = 0x75;
    static_cast<juce::uint8*> (bomb.getData())[22] = 0x75;
    server.serve ("bomb.png", bomb);
    server.serve ("text.png", "this is not a picture");

    struct Case
    {
        const char* name;
        juce::String feed;
    };
    // The first three rows and the last fail at the feed itself; the others are well-formed feeds
    // whose picture must be refused. The last feed is 20000 times 7 characters, 140000 in all.
    const Case cases[] = {
        { "broken XML", "<?xml version=\"1.0\"?><plist><dict><key>notificationID</key><string>x</str" },
        { "not a property list", "hello" },
        { "no id", feedText ({}, server.url ("/files/wide.png"), "https://www.brivane.example/") },
        { "10 MB picture", feedText ("huge", server.url ("/files/huge.png"), "https://www.brivane.example/") },
        { "decompression bomb", feedText ("bomb", server.url ("/files/bomb.png"), "https://www.brivane.example/") },
        { "not a picture", feedText ("text", server.url ("/files/text.png"), "https://www.brivane.example/") },
        { "picture over plain http", feedText ("plain", server.plainUrl ("/files/wide.png"), "https://x.example/") },
        { "picture from a local file", feedText ("local", "file:///etc/passwd", "https://x.example/") },
        { "picture that never comes", feedText ("endless", server.url ("/endless"), "https://x.example/") },
        { "a feed larger than any feed", juce::String::repeatedString ("<plist>", 20000) },
    };
    for (const auto& c : cases)
    {
        serveFeed (c.feed);
        auto banner = makeBanner();
        runCheck (*banner);
        EXPECT_EQ (banner->callout, nullptr) << c.name;
        // The host is shared by all the cases, so a popup shown in one case also fails this line
        // in the cases after it.
        EXPECT_TRUE (host.shown.empty()) << c.name;
    }
    // Ten cases, ten requests: each feed was really asked for, so none passes merely because no
    // check took place.
    EXPECT_EQ (requestsFor ("WinOS.brivNotification"), (int) std::size (cases));
}

TEST_F (AdvertisementTest, IdsThatAreNotPlainNamesNeverNameFiles)
{
    // Files beside and above the reminder folder that an id like "../x" would reach.
    const auto appFolder = SxAdvertisementClass::reminderFolder().getParentDirectory();
    appFolder.createDirectory();
    const auto outside = appFolder.getChildFile ("victim.brivPicture");
    outside.replaceWithText ("keep me");
    const auto outsideRecord = appFolder.getChildFile ("victim.brivNotification");
    outsideRecord.replaceWithText ("keep me");

    serveFeed (feedText ("../victim", server.url ("/files/wide.png"), "https://www.brivane.example/"));
    auto banner = makeBanner();
    runCheck (*banner);
    ASSERT_NE (banner->callout, nullptr) << "the notification itself is fine; only its files are refused";
    // Passing the call-out as the sender reports it as closed, the counterpart of the null sender
    // that is ignored elsewhere. Closing records the id, and the files must survive that step too.
    banner->controlChanged (banner->callout);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (outsideRecord.existsAsFile());
    SxBrivNotification probe { juce::String() };
    probe.notificationID = "../victim";
    EXPECT_TRUE (banner->isNotificationShown (&probe)) << "recorded as a key, not a file";

    struct Case
    {
        const char* id;
        bool plain;
    };
    // Inner blanks, hyphens and underscores are allowed. Separators of either kind, a colon, a
    // line break, a leading dot and an empty id are refused, whatever system the test runs on.
    const Case cases[] = {
        { "spring-sale_2", true }, { "Sale 2024", true }, { "", false },     { ".", false },
        { "..", false },           { "../x", false },     { "a/b", false },  { "a\\b", false },
        { ".hidden", false },      { "c:x", false },      { "a\nb", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sxnotify::isPlainFileName (c.id), c.plain) << c.id;
    // Length is limited as well: 129 otherwise acceptable characters are already too many.
    EXPECT_FALSE (sxnotify::isPlainFileName (juce::String::repeatedString ("a", 129)));
}

TEST_F (AdvertisementTest, ASlowFeedNeverHoldsUpTheInterfaceAndClosingTheBannerEndsIt)
{
    tw::platform::setMakerWebServer (server.url ("/files"));
    // Overriding the address is enough to send the check to the stalling path. The banner has no
    // parent or callback because it never gets as far as showing anything.
    struct StalledBanner : public SxAdvertisementClass
    {
        juce::String url;
        juce::String notificationFeedUrl() override { return url; }
    };
    auto banner = std::make_unique<StalledBanner>();
    banner->url = server.url ("/stall");
    banner->checkForNotifications();
    EXPECT_TRUE (banner->isFetching());
    bool messageRan = false;
    // This message can run only if the message thread is free, so its arrival while the fetch is
    // still going shows that the check doesn't block. The flag is captured by reference, and the
    // wait below keeps it alive until then.
    juce::MessageManager::callAsync ([&] { messageRan = true; });
    EXPECT_TRUE (tw::test::dispatchUntil ([&] { return messageRan; }));
    EXPECT_TRUE (banner->isFetching());
    banner.reset(); // cancels the fetch and waits for its worker; the test would hang otherwise
    // Lets messages still in the queue be delivered after the banner is gone, so one that still
    // used it would show up here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (AdvertisementTest, AnEmptyFeedAddressStartsNoThreadAndTheSecondBannerReadsItsOwnFeed)
{
    struct NoFeed : public SxAdvertisementClass
    {
        juce::String notificationFeedUrl() override { return {}; }
    };
    NoFeed banner;
    banner.checkForNotifications();
    EXPECT_FALSE (banner.isFetching());
    EXPECT_EQ (banner.getCurrent(), nullptr);

    tw::platform::setMakerWebServer ("https://maker.example");
    // Only the addresses are compared and nothing is requested. The two classes differ in the v2
    // folder, so each reads its own feed.
    EXPECT_EQ (SxAdvertisementClass().notificationFeedUrl(), "https://maker.example/notify/WinOS.brivNotification");
    EXPECT_EQ (SxShareMenuAdvertisementClass().notificationFeedUrl(),
               "https://maker.example/notify/v2/WinOS.brivNotification");
}

TEST_F (AdvertisementTest, AReminderRecordIsShownWithoutTheNetworkAndConsumed)
{
    SxBrivNotification kept { juce::String() };
    kept.notificationID = "kept-for-later";
    // The picture is stored inside the record under "image", so showing it needs neither a picture
    // file nor a download.
    kept.image = juce::Image (juce::Image::ARGB, 100, 50, true);
    juce::Graphics (kept.image).fillAll (juce::Colours::teal);
    kept.navigateToURL = "https://www.brivane.example/kept";
    // Does not occur in the banner's identifier, so it travels through the record without
    // suppressing the notification.
    kept.blacklistString = "org.other";
    kept.productID = "p1";
    SxPropertySet record;
    kept.writeReminderRecord (record);
    EXPECT_TRUE (record.getValue ("image", {}).isNotEmpty());

    SxAdvertisementClass::reminderFolder().createDirectory();
    const auto recordFile = SxAdvertisementClass::reminderFolder().getChildFile ("kept-for-later.brivNotification");
    ASSERT_TRUE (writePlistDocumentFile (*record.createPlistXml(), recordFile).wasOk());

    auto banner = makeBanner();
    banner->checkForNotifications();
    // A waiting reminder takes the place of the feed for this check, so no fetch starts. The
    // call-out still appears only once the message loop has run.
    EXPECT_FALSE (banner->isFetching());
    ASSERT_TRUE (tw::test::dispatchUntil ([&] { return banner->callout != nullptr; }));
    EXPECT_EQ (banner->calloutContent->getWidth(), 513);
    // Pictures smaller than the call-out are scaled up: 100 x 50 becomes 512 x 256, plus one pixel
    // each way.
    EXPECT_EQ (banner->calloutContent->getHeight(), 257);
    EXPECT_EQ (banner->getCurrent()->navigateToURL, "https://www.brivane.example/kept");
    EXPECT_EQ (banner->getCurrent()->productID, "p1");
    // The record is gone once its notification is up, so the same reminder can't come back at the
    // next check.
    EXPECT_FALSE (recordFile.existsAsFile());
    EXPECT_EQ (requestsFor ("WinOS.brivNotification"), 0);
}

TEST_F (AdvertisementTest, PreparingThenShowingPutsThePictureIntoTheCallOut)
{
    auto banner = makeBanner();
    // Declared after the banner and therefore destroyed before it. The call-out has to be closed
    // while this object still exists, which the click at the end takes care of.
    SxBrivNotification notification ({});
    notification.banner = banner.get();
    notification.callback = &callback;
    notification.notificationID = "prepared-then-shown";
    notification.image = juce::Image (juce::Image::RGB, 200, 100, true);

    // The steps in their own order, on the message thread: prepare, then show.
    notification.prepareNotificationImage();
    // showNotification is handed a notification that already has its button; without the preparing
    // step there would be no picture to put into the call-out.
    ASSERT_NE (notification.imageButton, nullptr) << "preparing ends with the picture button";
    banner->showNotification (&notification);
    ASSERT_NE (banner->calloutContent, nullptr);
    EXPECT_EQ (banner->calloutContent->getWidth(), 513);
    EXPECT_EQ (banner->calloutContent->getHeight(), 257);
    auto* picture = banner->calloutContent->findChildWithID ("mainImageButton");
    ASSERT_NE (picture, nullptr) << "the call-out has its content";
    EXPECT_EQ (picture->getBounds(), banner->calloutContent->getLocalBounds());
    banner->buttonClicked (nullptr); // closes the call-out before the notification goes
    EXPECT_EQ (banner->calloutContent, nullptr);
}

TEST_F (AdvertisementTest, RemindersThatCannotBeShownAreDroppedAfterOneTry)
{
    const auto folder = SxAdvertisementClass::reminderFolder();
    // Creates the reminder folder along with the nested one, so the records below can be written
    // to either.
    folder.getChildFile ("nested").createDirectory();
    // Writes a record whose file name and id can differ. It returns success instead of asserting,
    // because gtest's fatal assertions work only in functions that return void.
    auto record = [&] (const juce::String& fileName, const juce::String& id, bool withPicture)
    {
        SxBrivNotification n { juce::String() };
        n.notificationID = id;
        if (withPicture)
        {
            n.image = juce::Image (juce::Image::ARGB, 40, 20, true);
            juce::Graphics (n.image).fillAll (juce::Colours::teal);
        }
        SxPropertySet set;
        n.writeReminderRecord (set);
        return writePlistDocumentFile (*set.createPlistXml(), folder.getChildFile (fileName)).wasOk();
    };
    // None of these can be shown: not a property list, an id that names no file, no picture, a
    // picture that is not one, an id that was shown before, no id at all.
    ASSERT_TRUE (folder.getChildFile ("garbage.brivNotification").replaceWithText ("not a property list"));
    ASSERT_TRUE (record ("odd.brivNotification", "a:b", false));
    ASSERT_TRUE (record ("no-picture.brivNotification", "no-picture", false));
    ASSERT_TRUE (record ("nested/bad-picture.brivNotification", "bad-picture", false));
    // The record lies in the nested folder and its picture at the top, under the id. The record
    // carries no image of its own, so this file is the only source for one.
    ASSERT_TRUE (folder.getChildFile ("bad-picture.brivPicture").replaceWithText ("no picture"));
    ASSERT_TRUE (record ("seen.brivNotification", "seen", true));
    ASSERT_TRUE (record ("anonymous.brivNotification", "", true));
    SxBrivNotification seen { juce::String() };
    seen.notificationID = "seen";
    SxAdvertisementClass().markNotificationShown (&seen);
    // Written a second time because marking the id as shown takes the first file away. Now a
    // record exists for an id that is already on the shown list.
    ASSERT_TRUE (record ("seen.brivNotification", "seen", true)); // it came back after being shown

    auto banner = makeBanner();
    // Six records and six checks. Reminders are dealt with one to a check, so a single run would
    // not empty the folder.
    for (int i = 0; i < 6; ++i)
        runCheck (*banner);
    EXPECT_TRUE (host.shown.empty());
    EXPECT_TRUE (banner->reminders.empty());
    // Covers picture files as well as records, so bad-picture.brivPicture has to go too. The
    // message with index 0 is evaluated only on failure, when the list has at least one entry.
    EXPECT_TRUE (tw::platform::listRegularFiles (folder, { "*", 4 }).isEmpty())
        << "left: " << tw::platform::listRegularFiles (folder, { "*", 4 })[0].getFullPathName();
    // Five of the six checks pass without asking for the feed and one reaches it. This test serves
    // no feed, so that request brings nothing to show.
    EXPECT_EQ (requestsFor ("WinOS.brivNotification"), 1) << "every reminder had one check of its own";
}

TEST_F (AdvertisementTest, PipesAndLinksInTheReminderFolderNeverHoldTheCheck)
{
    const auto folder = SxAdvertisementClass::reminderFolder();
    folder.createDirectory();
    SxPropertySet set;
    // The record holds an id and no image, which sends the check to the picture file of the same
    // name, and that one is a pipe.
    set.setString ("notificationID", "pictured");
    ASSERT_TRUE (
        writePlistDocumentFile (*set.createPlistXml(), folder.getChildFile ("pictured.brivNotification")).wasOk());
    // The shown list may lie outside the reminder folder, and a pipe can't be made in a directory
    // that doesn't exist.
    SxAdvertisementClass::shownListFile().getParentDirectory().createDirectory();
    // A record, the picture of a sound record, and the list of shown notifications.
    const auto pipes = { folder.getChildFile ("piped.brivNotification"), folder.getChildFile ("pictured.brivPicture"),
                         SxAdvertisementClass::shownListFile() };
    for (const auto& pipe : pipes)
        ASSERT_TRUE (tw::test::makePipe (pipe));
    // A link back into the folder: followed, every record would be found again below it.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("again"), true));

    tw::test::PipeWatchdog guard (pipes);
    auto banner = makeBanner();
    // Only the regular file is listed. The piped record is passed over, and the link adds no
    // second path to the same record.
    EXPECT_EQ (banner->listReminderFiles(),
               juce::Array<juce::File> ({ folder.getChildFile ("pictured.brivNotification") }));
    runCheck (*banner);
    EXPECT_FALSE (guard.hadToRelease()) << "the check waited on a pipe";
    EXPECT_TRUE (host.shown.empty());
    // The record is dropped even though its picture could not be read, so it isn't tried again at
    // every check.
    EXPECT_FALSE (folder.getChildFile ("pictured.brivNotification").exists());
}

TEST (AdvertisementPictures, CallOutSizesAndDeclaredPictureSizes)
{
    struct SizeCase
    {
        int w, h, contentW, contentH;
    };
    // The sizes hold for wide, tall and square pictures alike. Fractions are cut off, not rounded:
    // 3 x 1 gives 512 / 3 = 170.67, so 170 and one more pixel make 171.
    for (const auto& c :
         { SizeCase { 1024, 256, 513, 129 }, SizeCase { 100, 50, 513, 257 }, SizeCase { 50, 100, 257, 513 },
           SizeCase { 512, 512, 513, 513 }, SizeCase { 3, 1, 513, 171 } })
    {
        const auto size = sxnotify::calloutContentSize (c.w, c.h);
        EXPECT_EQ (size.x, c.contentW) << c.w << "x" << c.h;
        EXPECT_EQ (size.y, c.contentH) << c.w << "x" << c.h;
    }

    // Pictures are measured from their headers (the image core's tests cover the reading): up to
    // 4096 pixels a side as they are, a larger JPEG reduced, anything else larger refused.
    struct PictureCase
    {
        const char* name;
        tw::test::Bytes bytes;
        int width, height; // 0: refused
    };
    // The limit of 4096 is inclusive, so one pixel more is refused for a PNG. The JPEG of 8000 x
    // 4000 is halved to 4000 x 2000, which brings its longer side under the limit.
    const PictureCase pictures[] = {
        { "png at the cap", tw::test::pngDeclaring (4096, 16), 4096, 16 },
        { "png past the cap", tw::test::pngDeclaring (4097, 16), 0, 0 },
        { "jpeg past the cap", tw::test::jpegDeclaring (8000, 4000), 4000, 2000 },
        { "no picture", tw::test::toBytes ("hello world, not an image"), 0, 0 },
    };
    for (const auto& c : pictures)
    {
        // A refused picture comes back as a null image, whose width and height are both 0 in JUCE,
        // so one pair of expectations serves every row.
        const auto image = sxnotify::decodeBoundedPicture (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}
