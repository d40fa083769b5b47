#pragma once
#include <JuceHeader.h>
#include <memory>

// The user settings file: a framework properties file (XML) named after the product with the
// suffix "plist", placed explicitly in the application folder under the user application data
// folder. JUCE's own ApplicationProperties would put it under the home folder on Linux, so the
// file is opened here; getUserSettings() keeps the shape callers know from ApplicationProperties.
// Every change is written at once.
class AppSettings
{
public:
    AppSettings (const juce::File& applicationFolder, const juce::String& appName);

    juce::PropertiesFile* getUserSettings() noexcept { return userSettings.get(); }
    const juce::File& getFile() const noexcept { return file; }
    bool saveIfNeeded() { return userSettings->saveIfNeeded(); }

    static juce::PropertiesFile::Options makeOptions (const juce::String& appName);

private:
    juce::File file;
    std::unique_ptr<juce::PropertiesFile> userSettings;
};
