#include "app/AppSettings.h"
#include "app/TarnishworksAppComponent.h"
#include "effects/BuiltInPresets.h"
#include "effects/Layer.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxImage.h"
#include "app/SaveFixtures.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// A look whose preset folder is full or empty, counting how often its presets are installed.
struct CountingLook : public Layer
{
    explicit CountingLook (bool hasPresetsIn)
        : hasPresets (hasPresetsIn)
    {
    }
    bool hasUserPresets() override { return hasPresets; }
    void registerBuiltInPresets() override { ++installs; }
    bool hasPresets;
    int installs = 0;
};

struct TwoLooks : public TarnishworksAppComponent
{
    void registerEffects() override
    {
        addEffectToGroup (&full);
        addEffectToGroup (&empty);
    }
    void rebuildPresets() override { ++rebuilds; }
    CountingLook full { true }, empty { false };
    int rebuilds = 0;
};

struct ScopedConfig : public tw::test::ScopedUserFolders
{
    void storeVersion (int version)
    {
        AppSettings s (tmp.get().getChildFile ("Tarnishworks"), "Tarnishworks");
        s.getUserSettings()->setValue ("lastVersionNumber", version);
    }
};
} // namespace

TEST (VersionCheck, BuiltInPresetsFollowTheStoredVersion)
{
    struct Case
    {
        int storedVersion; // -1: no settings file yet
        int fullInstalls, emptyInstalls;
    };
    const Case cases[] = {
        { -1, 1, 1 },     // first start: every look gets its presets
        { 148994, 1, 1 }, // update from 2.70.2: re-installed everywhere
        { 148995, 0, 1 }, // same version: only the look with an empty folder
        { 200000, 0, 1 }, // a newer version seen before: no refresh
    };
    for (const auto& k : cases)
    {
        ScopedConfig config;
        if (k.storedVersion >= 0)
            config.storeVersion (k.storedVersion);
        TwoLooks app;
        app.initialiseApp();
        SCOPED_TRACE (k.storedVersion);
        EXPECT_EQ (app.storedVersionNumber, juce::jmax (0, k.storedVersion));
        EXPECT_EQ (app.full.installs, k.fullInstalls);
        EXPECT_EQ (app.empty.installs, k.emptyInstalls);
        EXPECT_EQ (app.getUserSettings()->getIntValue ("lastVersionNumber"), 148995);
        EXPECT_NE (app.layerManager, nullptr);
        ASSERT_EQ (app.getEffectGroups()->size(), 1u);
        EXPECT_EQ (app.getEffectGroups()->front().prototypes.size(), 2u);
    }
}

TEST (VersionCheck, PresetRebuildRunsOnce)
{
    ScopedConfig config;
    {
        TwoLooks first;
        first.initialiseApp();
        EXPECT_EQ (first.rebuilds, 1);
        EXPECT_TRUE (first.getUserSettings()->getBoolValue ("hasRebuilt2-0Presets", false));
    }
    TwoLooks second;
    second.initialiseApp();
    EXPECT_EQ (second.rebuilds, 0);
}

TEST (VersionCheck, RandomEffectIndexStaysInsideTheGroup)
{
    ScopedConfig config;
    TwoLooks app;
    app.initialiseApp();
    for (int i = 0; i < 50; ++i)
    {
        const int index = app.randomEffectIndex();
        EXPECT_GE (index, 0);
        EXPECT_LT (index, 2);
    }
}

namespace
{
struct PreviewingLooks : public TwoLooks
{
    bool rendersPresetPreviews() override { return true; }
    void startPresetPreviewThread() override { ++previewStarts; }
    int previewStarts = 0;
};
} // namespace

TEST (Timers, PresetPreviewTimerRetriesUntilItCanStart)
{
    ScopedConfig config;
    PreviewingLooks app;
    app.initialiseApp();

    struct Case
    {
        bool haveImage, controlsEnabled, rendering, starts;
    };
    const Case cases[] = {
        { false, true, false, false },
        { true, false, false, false }, // a modal pop-up has the controls disabled
        { true, true, true, false },
        { true, true, false, true },
    };
    for (const auto& k : cases)
    {
        app.previewStarts = 0;
        app.workingImage.reset (k.haveImage ? SxImageRgbaBytes::create (4, 4) : nullptr);
        app.controlsEnabled = k.controlsEnabled;
        app.rendering = k.rendering;
        app.startTimer (AppTimer::presetPreviews, 100);
        app.timerCallback (AppTimer::presetPreviews);
        EXPECT_EQ (app.previewStarts, k.starts ? 1 : 0);
        EXPECT_EQ (app.isTimerRunning (AppTimer::presetPreviews), ! k.starts) << "re-armed while it cannot start";
        app.stopTimer (AppTimer::presetPreviews);
    }
    app.workingImage.reset();
}

TEST (Timers, RandomizeAndDefaultSettingsArmTheirTimers)
{
    ScopedConfig config;
    TwoLooks app;
    app.initialiseApp();
    app.randomize();
    EXPECT_TRUE (app.isTimerRunning (AppTimer::presetPreviews));
    app.timerCallback (AppTimer::presetPreviews); // the product renders no preset previews: nothing
    EXPECT_FALSE (app.isTimerRunning (AppTimer::presetPreviews));

    app.defineCurrentSettingsAsDefault();
    EXPECT_TRUE (app.isTimerRunning (AppTimer::defaultSettingsNotice));
    app.stopTimer (AppTimer::defaultSettingsNotice);
    juce::PropertiesFile reread (config.tmp.get().getChildFile ("Tarnishworks").getChildFile ("Tarnishworks.plist"),
                                 AppSettings::makeOptions ("Tarnishworks"));
    EXPECT_TRUE (reread.getValue ("startupLayerSettings").contains ("<plist"))
        << reread.getValue ("startupLayerSettings");
}

TEST (Timers, PostStartOfTheLayersEditionWaitsForItsTimer)
{
    ScopedConfig config;
    TwoLooks app;
    app.initialiseApp();
    // The frame's post-start work makes the component take the keyboard focus; that shows when it ran.
    ASSERT_FALSE (app.getWantsKeyboardFocus());
    app.postInitialise();
    EXPECT_TRUE (app.isTimerRunning (AppTimer::postStart));
    EXPECT_FALSE (app.getWantsKeyboardFocus());
    app.timerCallback (AppTimer::postStart);
    EXPECT_TRUE (app.getWantsKeyboardFocus());
    EXPECT_FALSE (app.isTimerRunning (AppTimer::postStart));
}

// The window waits a moment to show before its post-start work; an unattended run, which shows no
// one anything, must not idle for that: its post-start work (the render and the save) comes at
// the message loop's next turn, by the same timer.
TEST (Timers, AnUnattendedRunTakesNoDelayBeforeItsPostStartWork)
{
    ScopedConfig config;
    int intervals[2] = {};
    for (const bool unattended : { false, true })
    {
        TwoLooks app;
        app.batchMode = unattended;
        app.initialiseApp();
        app.postInitialise();
        ASSERT_TRUE (app.isTimerRunning (AppTimer::postStart)) << (unattended ? "unattended" : "window");
        intervals[unattended ? 1 : 0] = app.getTimerInterval (AppTimer::postStart);
        app.stopTimer (AppTimer::postStart);
    }
    EXPECT_LE (intervals[1], 1);
    EXPECT_LT (intervals[1], intervals[0]);
}

namespace
{
// A look that, while its presets are installed, reads what the settings file on disk says: that
// is what a start killed at this moment leaves for the next one.
struct WitnessLook : public Layer
{
    bool hasUserPresets() override { return false; }
    void registerBuiltInPresets() override
    {
        // The first install is the one that counts; the product's one-time rebuild follows later.
        if (versionOnDisk >= 0)
            return;
        const auto file =
            GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("Tarnishworks.plist");
        juce::PropertiesFile onDisk (file, AppSettings::makeOptions ("Tarnishworks"));
        versionOnDisk = onDisk.getIntValue ("lastVersionNumber", 0);
    }
    int versionOnDisk = -1;
};

struct WitnessApp : public TarnishworksAppComponent
{
    void registerEffects() override { addEffectToGroup (&look); }
    WitnessLook look;
};
} // namespace

TEST (VersionCheck, VersionIsStoredOnlyAfterThePresetsAreInstalled)
{
    struct Case
    {
        int storedVersion; // -1: first start
    };
    const Case cases[] = { { -1 }, { 148994 } };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.storedVersion);
        ScopedConfig config;
        if (k.storedVersion >= 0)
            config.storeVersion (k.storedVersion);
        WitnessApp app;
        app.initialiseApp();
        EXPECT_EQ (app.look.versionOnDisk, juce::jmax (0, k.storedVersion));
        juce::PropertiesFile after (config.tmp.get().getChildFile ("Tarnishworks").getChildFile ("Tarnishworks.plist"),
                                    AppSettings::makeOptions ("Tarnishworks"));
        EXPECT_EQ (after.getIntValue ("lastVersionNumber"), 148995);
    }
}

TEST (VersionCheck, DamagedSettingsAreReportedOnce)
{
    ScopedConfig config;
    const auto folder = config.tmp.get().getChildFile ("Tarnishworks");
    folder.createDirectory();
    ASSERT_TRUE (folder.getChildFile ("Tarnishworks.plist").replaceWithText ("<PROPERTIES><VALUE name="));
    {
        TwoLooks app;
        app.initialiseApp();
        EXPECT_TRUE (app.startupNotice.contains ("Tarnishworks.plist")) << app.startupNotice;
        EXPECT_TRUE (app.startupNotice.contains ("Tarnishworks (damaged 1).plist")) << app.startupNotice;
        EXPECT_EQ (folder.getChildFile ("Tarnishworks (damaged 1).plist").loadFileAsString(),
                   "<PROPERTIES><VALUE name=");
        EXPECT_EQ (app.full.installs, 1); // the defaults: a first start
    }
    TwoLooks second;
    second.initialiseApp();
    EXPECT_TRUE (second.startupNotice.isEmpty()) << second.startupNotice;
}

// A first start installs the looks' presets on several threads: every look's files, byte for
// byte, and no record of a write left pending.
TEST (VersionCheck, AFirstStartInstallsEveryLooksPresetsSideBySide)
{
    ScopedConfig config;
    const sxparallel::ScopedSplitForTests split (7, 4);
    TarnishworksAppComponent app;
    app.initialiseApp();
    int looks = 0, files = 0;
    for (auto& group : app.effectGroups)
        for (auto* look : group.prototypes)
        {
            const auto* bundle = BuiltInPresets::bundle (look->getTypeName());
            if (bundle == nullptr)
                continue;
            ++looks;
            const auto folder = Layer::getPresetFolder (look->getStyleName());
            for (int i = 0; i < bundle->count; ++i, ++files)
            {
                juce::MemoryBlock written;
                ASSERT_TRUE (folder.getChildFile (bundle->names[i]).loadFileAsData (written)) << bundle->names[i];
                EXPECT_EQ (written, juce::MemoryBlock (bundle->data[i], (size_t) bundle->sizes[i])) << bundle->names[i];
            }
        }
    EXPECT_EQ (looks, 7);
    EXPECT_GT (files, 7);
    const auto pending = PartialFile::pendingWritesFolder (config.tmp.get().getChildFile ("Tarnishworks"));
    EXPECT_EQ (pending.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
