#pragma once
#include "imagecore/datafiles/SettingsFile.h"
#include <JuceHeader.h>
#include <memory>

// The user settings file: a properties file in the framework's XML layout named after the
// product with the suffix "plist", placed explicitly in the application folder under the user
// application data folder. JUCE's own ApplicationProperties would put it under the home folder on
// Linux, so the file is opened here; getUserSettings() keeps the shape callers know from
// ApplicationProperties. Every change is written at once.
class AppSettings
{
public:
    AppSettings (const juce::File& applicationFolder, const juce::String& appName);

    SettingsFile* getUserSettings() noexcept { return userSettings.get(); }
    const juce::File& getFile() const noexcept { return file; }
    juce::Result saveIfNeeded() { return userSettings->saveIfNeeded(); }

    static juce::PropertiesFile::Options makeOptions (const juce::String& appName);

private:
    juce::File file;
    std::unique_ptr<SettingsFile> userSettings;
};
