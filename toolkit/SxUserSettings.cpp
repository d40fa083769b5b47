/*
 * Routes reads and writes of settings to the registered host's store, looked up afresh on each
 * call, so a reference should not be kept across a change of host.
 */
#include "toolkit/SxUserSettings.h"
#include "toolkit/SxServices.h"

juce::PropertySet& sxUserSettings()
{
    if (auto* host = SxServices::current().settings)
        if (auto* store = host->getSettingsStore())
            return *store;
    static juce::PropertySet runOnly;
    return runOnly;
}

void sxSaveUserSettings()
{
    if (auto* host = SxServices::current().settings)
        host->saveSettingsStore();
}

bool sxShouldShowOnce (const juce::String& key)
{
    return sxUserSettings().getBoolValue (key, true);
}

void sxMarkShown (const juce::String& key)
{
    sxUserSettings().setValue (key, juce::var (juce::String()));
    // Saved at once so that the key survives even if the application ends abruptly.
    sxSaveUserSettings();
}

float sxJpegQualityForChoice (int choice) noexcept
{
    switch (choice)
    {
    case 0:
        return 0.5f;
    case 1:
        return 0.7f;
    default:
        return 0.85f;
    }
}
