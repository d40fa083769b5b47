#include "panels/RecommendedAppsLoader.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "panels/SxAdvertisementClass.h"
#include "panels/SxProShareController.h"
#include "platform/HttpsFetch.h"
#include "platform/OwnFiles.h"
#include <memory>

RecommendedAppsSource RecommendedAppsSource::onMakerServer (const juce::String& bundleIdentifier,
                                                            const juce::File& appFolder)
{
    RecommendedAppsSource source;
    source.feedUrl = tw::platform::makerUrl ("/recommendedApps/apps.plist");
    source.recordUrl = tw::platform::makerUrl ("/recommendedApps/app%d.plist");
    source.bundleIdentifier = bundleIdentifier;
    source.iconCacheFolder = appFolder.getChildFile ("RecommendedApps");
    return source;
}

RecommendedAppsLoader::RecommendedAppsLoader (SxProShareController& panelIn, RecommendedAppsSource sourceIn)
    : juce::Thread ("RecommendedAppsLoader")
    , panel (&panelIn)
    , source (std::move (sourceIn))
{
}

RecommendedAppsLoader::~RecommendedAppsLoader()
{
    stopThread (-1); // it polls threadShouldExit; never killed
}

juce::String RecommendedAppsLoader::fetchText (const juce::String& url, juce::int64 cap)
{
    tw::platform::HttpsRequest request;
    request.url = url;
    request.maxResponseBytes = cap;
    request.timeoutMs = fetchTimeoutMs;
    const auto result = tw::platform::fetchNow (request, [this] { return threadShouldExit(); });
    return result.succeeded() ? result.bodyAsText() : juce::String();
}

bool RecommendedAppsLoader::isBlacklisted (const SxBrivProRecommendedApp& app) const
{
    // A record is dropped when our identifier contains one of its entries (entries are prefixes
    // such as "com.brivane.tarnish" naming a family of products).
    const auto id = source.bundleIdentifier.trim();
    for (const auto& entry : app.blacklist)
        if (entry.isNotEmpty() && id.contains (entry))
            return true;
    return false;
}

bool RecommendedAppsLoader::skipsIcon (const SxBrivProRecommendedApp& app) const
{
    // The icon rule reads the other way round: an entry naming us in full (or a longer variant of
    // our identifier) means the icon is not wanted, even where the record itself is kept.
    const auto id = source.bundleIdentifier.trim();
    for (const auto& entry : app.blacklist)
        if (id.isNotEmpty() && entry.contains (id))
            return true;
    return false;
}

juce::File RecommendedAppsLoader::cacheFileFor (const SxBrivProRecommendedApp& app) const
{
    // The bundle id names the cache file only when it is one plain file name.
    const auto name = app.bundleID + ".png";
    if (source.iconCacheFolder == juce::File() || ! isPlainFileName (name))
        return {};
    return source.iconCacheFolder.getChildFile (name);
}

void RecommendedAppsLoader::loadIcon (SxBrivProRecommendedApp& app)
{
    if (skipsIcon (app))
        return;
    const auto cached = cacheFileFor (app);
    if (app.icon.isNull() && app.iconURL.isNotEmpty())
    {
        // Only a regular file: a pipe in the cache would hold this thread and the quit after it.
        if (const auto bytes = tw::platform::readRegularFile (cached, maxIconBytes))
        {
            auto image = tw::loadImageWithinLimits (bytes->getData(), bytes->getSize(), tw::thumbnailDecodeLimits);
            if (image.getWidth() > 0 && image.getHeight() > 0)
            {
                app.icon = image;
                app.iconFromCache = true;
                return;
            }
        }
    }
    if (app.iconURL.isEmpty())
        return;
    tw::platform::HttpsRequest request;
    request.url = app.iconURL;
    request.maxResponseBytes = maxIconBytes;
    request.timeoutMs = fetchTimeoutMs;
    const auto result = tw::platform::fetchNow (request, [this] { return threadShouldExit(); });
    if (result.succeeded())
        app.icon = tw::loadImageWithinLimits (result.body.getData(), result.body.getSize(), tw::thumbnailDecodeLimits);
}

void RecommendedAppsLoader::run()
{
    auto kept = std::make_shared<std::vector<std::unique_ptr<SxBrivProRecommendedApp>>>();
    loadRecords (*kept);
    if (threadShouldExit())
        return;

    // The list goes over on the message thread (empty when nothing could be read, so that the
    // panel still collects this thread); the panel may be gone by then.
    auto target = panel;
    juce::MessageManager::callAsync (
        [target, kept]
        {
            auto* share = dynamic_cast<SxProShareController*> (target.getComponent());
            if (share == nullptr)
                return;
            for (auto& app : *kept)
                share->recommendedApps.push_back (app.release());
            share->triggerAsyncUpdate();
        });
}

void RecommendedAppsLoader::loadRecords (std::vector<std::unique_ptr<SxBrivProRecommendedApp>>& kept)
{
    auto xml = parsePlistText (fetchText (source.feedUrl, maxFeedBytes));
    if (xml == nullptr)
        return;
    SxPropertySet feed;
    feed.loadFromPlist (*xml);
    const int count = juce::jlimit (0, maxRecords, feed.getIntValue ("amountOfRecommendedApps", 0));

    for (int i = 0; i < count && ! threadShouldExit(); ++i)
    {
        auto recordXml = parsePlistText (fetchText (source.recordUrl.replace ("%d", juce::String (i)), maxRecordBytes));
        if (recordXml == nullptr)
            continue;
        SxPropertySet record;
        record.loadFromPlist (*recordXml);
        juce::StringPairArray values;
        for (const char* key : { "bundleID", "productName", "IconURL", "itunesURL", "DROIDURL", "blacklistString" })
            values.set (key, record.getValue (key, {}));
        auto app = std::make_unique<SxBrivProRecommendedApp>();
        app->readRecord (values);
        loadIcon (*app);
        if (! app->iconFromCache && app->icon.getWidth() > 0 && app->icon.getHeight() > 0)
        {
            const auto cached = cacheFileFor (*app);
            if (cached != juce::File() && cached.getParentDirectory().createDirectory())
            {
                // Written beside and renamed into place, so a reader never sees half a file.
                PartialFile temp (cached);
                if (auto out = temp.getFile().createOutputStream (16384))
                {
                    tw::PNGImageFormat png;
                    const bool written = png.writeImageToStream (app->icon, *out);
                    out.reset();
                    if (written)
                        temp.overwriteTargetFileWithTemporary();
                }
            }
        }
        if (! isBlacklisted (*app))
            kept.push_back (std::move (app));
    }
}
