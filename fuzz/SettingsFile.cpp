// libFuzzer target for the settings file reader (the settings, the colour history and every other
// file in the framework's XML properties layout): whatever it accepts must save, and what it
// saved must read back to the same keys and values; whatever it refuses must be kept aside.
#include <JuceHeader.h>

#include "imagecore/datafiles/SettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

const juce::File& folder()
{
    static const juce::File f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("tw-fuzz-settings-" + juce::String ((int) ::getpid()));
    return f;
}

bool looksLikeXml (const juce::String& value)
{
    return value.trimStart().startsWithChar ('<');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made for each input and gone after it: a run ended by its time limit leaves nothing behind.
    check (folder().createDirectory().wasOk());
    const struct Removed
    {
        ~Removed() { folder().deleteRecursively(); }
    } removed;
    const auto file = folder().getChildFile ("Settings.plist");
    check (file.replaceWithData (data, size));

    juce::StringPairArray first;
    {
        SettingsFile settings (file, false);
        const auto backup = settings.damagedFileBackup();
        if (backup != juce::File())
        {
            // Refused: kept aside whole, and nothing of it loaded.
            check (backup.getSize() == (juce::int64) size);
            check (settings.getAllProperties().size() == 0);
            backup.deleteFile();
            SettingsFile::takeDamagedBackups();
            return 0;
        }
        first = settings.getAllProperties();
        if (first.size() == 0)
            return 0;
        settings.setNeedsToBeSaved (true);
        check (settings.save());
    }

    juce::StringPairArray second;
    {
        SettingsFile settings (file, false);
        check (settings.damagedFileBackup() == juce::File());
        second = settings.getAllProperties();
        settings.setNeedsToBeSaved (true);
        check (settings.save());
    }
    check (second.size() == first.size());
    for (int i = 0; i < first.size(); ++i)
    {
        const auto& key = first.getAllKeys()[i];
        // Looked up by exact key: keys that differ only in case are separate settings, and the
        // pair list's own lookup may ignore case.
        const int at = second.getAllKeys().indexOf (key);
        check (at >= 0);
        // An XML value is kept as an element, so its text comes back in the writer's layout.
        if (! looksLikeXml (first.getAllValues()[i]))
            check (second.getAllValues()[at] == first.getAllValues()[i]);
    }

    SettingsFile third (file, false);
    check (third.damagedFileBackup() == juce::File());
    check (third.getAllProperties() == second);
    return 0;
}
