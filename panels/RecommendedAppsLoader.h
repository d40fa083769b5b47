#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxProShareController;
class SxBrivProRecommendedApp;

// Where the recommended-applications records come from and where their icons are kept. The
// maker's server answers a feed with the record count under "amountOfRecommendedApps"; record i
// (from 0) is read from the record address with "%d" replaced by i. Only https addresses are
// fetched.
struct RecommendedAppsSource
{
    juce::String feedUrl;
    juce::String recordUrl;
    // The running application's bundle identifier: records whose blacklist names it are dropped.
    juce::String bundleIdentifier;
    juce::File iconCacheFolder;

    // The feed and records on the maker's web server; the cache under the application folder.
    static RecommendedAppsSource onMakerServer (const juce::String& bundleIdentifier, const juce::File& appFolder);
};

// Loads the recommended applications once, on a thread of its own, and hands the kept records
// to the share panel on the message thread (the panel then shows them with addRecommendedApps).
// Dormant: this application never starts one. Every reply is size-capped and the number of
// records is bounded, so a hostile or broken server costs little.
class RecommendedAppsLoader : public juce::Thread
{
public:
    static constexpr juce::int64 maxFeedBytes = 64 * 1024;
    static constexpr juce::int64 maxRecordBytes = 64 * 1024;
    static constexpr juce::int64 maxIconBytes = 2 * 1024 * 1024;
    static constexpr int maxRecords = 32;
    static constexpr int fetchTimeoutMs = 20000;

    RecommendedAppsLoader (SxProShareController& panel, RecommendedAppsSource source);
    ~RecommendedAppsLoader() override;

    void run() override;

    // The record's icon: from the cache when it is there, else fetched from its address; nothing
    // for a record that blacklists the running application. Worker thread.
    void loadIcon (SxBrivProRecommendedApp& app);
    // True when one of the record's blacklist entries contains the bundle identifier.
    bool isBlacklisted (const SxBrivProRecommendedApp& app) const;
    bool skipsIcon (const SxBrivProRecommendedApp& app) const;

private:
    juce::Component::SafePointer<juce::Component> panel;
    RecommendedAppsSource source;
    juce::File cacheFileFor (const SxBrivProRecommendedApp& app) const;
    juce::String fetchText (const juce::String& url, juce::int64 cap);
    void loadRecords (std::vector<std::unique_ptr<SxBrivProRecommendedApp>>& kept);
};
