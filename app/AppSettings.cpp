#include "app/AppSettings.h"

juce::PropertiesFile::Options AppSettings::makeOptions (const juce::String& appName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = appName;
    options.filenameSuffix = "plist";
    options.folderName = appName;
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Saved right after each change, so a crash or a kill never loses a setting.
    options.millisecondsBeforeSaving = 0;
    return options;
}

AppSettings::AppSettings (const juce::File& applicationFolder, const juce::String& appName)
    : file (applicationFolder.getChildFile (appName + ".plist"))
{
    applicationFolder.createDirectory();
    // Saved right after each change, so a crash or a kill never loses a setting.
    userSettings = std::make_unique<SettingsFile> (file, true);
}
