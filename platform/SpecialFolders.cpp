/*
 * Finds the user's and the system's standard folders. An XDG variable counts only if it holds an
 * absolute path; otherwise JUCE's own location is used. The application's folder is built on top
 * of the data folder, so it follows the same choice.
 */
#include "platform/SpecialFolders.h"
#include <cstdlib>

namespace tw::platform
{
juce::File userApplicationDataFolder()
{
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"))
    {
        const juce::String path = juce::String::fromUTF8 (xdg);
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File applicationDataFolder (const juce::String& appName, bool createIfMissing)
{
    auto folder = userApplicationDataFolder().getChildFile (appName);
    // The folder is returned even if it could not be created, so callers that write must handle
    // that.
    if (createIfMissing && ! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File userPicturesFolder()
{
    if (const char* xdg = std::getenv ("XDG_PICTURES_DIR"))
    {
        const juce::String path = juce::String::fromUTF8 (xdg);
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
}

juce::File globalApplicationsFolder()
{
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
}
} // namespace tw::platform
