#pragma once
// The popup test host with a settings file of its own: reopening the host on the same file reads
// what the last one wrote, as a restart does.
#include "imagecore/datafiles/SettingsFile.h"
#include "support/TestSupport.h"
#include "toolkit/PopupTestHost.h"
#include <memory>

namespace tw::test
{
class WizardTestHost : public PopupTestHost, public SxWebLinks
{
public:
    WizardTestHost (const juce::File& settingsFile, bool onDesktop = false)
        : PopupTestHost (onDesktop)
        , settings (std::make_unique<SettingsFile> (settingsFile, false))
    {
        auto services = SxServices::current();
        services.webLinks = this;
        SxServices::install (services);
    }

    juce::PropertySet* getSettingsStore() override { return settings.get(); }
    void saveSettingsStore() override
    {
        ++saves;
        settings->saveIfNeeded();
    }
    void rebuildPresets() override { events.add ("rebuildPresets"); }
    void showTooltips() override { events.add ("showTooltips"); }
    void hideTooltips() override { events.add ("hideTooltips"); }
    void setUseImageLocation (bool use) override { events.add (use ? "imageLocation" : "savedLocation"); }
    void openWebPage (const juce::String& url) override { events.add ("open " + url); }
    void openProductInfoPage() override {}

    // What a fresh reader of the file sees (the file as written, not the values held).
    juce::String storedValue (const juce::String& key, const juce::String& fallback = "<absent>") const
    {
        SettingsFile reread (settings->getFile(), false);
        return reread.containsKey (key) ? reread.getValue (key) : fallback;
    }

    std::unique_ptr<SettingsFile> settings;
    juce::StringArray events;
    int saves = 0;
};
} // namespace tw::test
