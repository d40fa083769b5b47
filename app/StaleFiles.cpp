#include "app/StaleFiles.h"
#include "imagecore/GenericAppServices.h"

#include <atomic>
#include <regex>
#include <unistd.h>

namespace StaleFiles
{
bool isTemporaryName (const juce::String& fileName)
{
    static const std::regex pattern (R"(^\.?.*_temp[0-9a-f]{1,8}(\.[^.]*)?$)");
    return std::regex_match (fileName.toStdString(), pattern);
}

juce::File pendingWritesFolder (const juce::File& applicationFolder)
{
    return applicationFolder.getChildFile ("Pending writes");
}

PendingWrite::PendingWrite (const juce::File& temporaryFile)
{
    static std::atomic<int> counter { 0 };
    const auto folder = pendingWritesFolder (GenericAppServices::getInstance().getApplicationDataFolder());
    if (! folder.createDirectory())
        return;
    record = folder.getChildFile (juce::String ((int) ::getpid()) + "-" + juce::String (++counter) + ".txt");
    if (! record.replaceWithText (temporaryFile.getFullPathName()))
        record = juce::File();
}

PendingWrite::~PendingWrite()
{
    if (record != juce::File())
        record.deleteFile();
}

int removeLeftovers (const juce::File& applicationFolder)
{
    int removed = 0;
    if (! applicationFolder.isDirectory())
        return 0;

    for (const auto& entry : juce::RangedDirectoryIterator (applicationFolder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const bool swap = file.getParentDirectory() == applicationFolder && file.hasFileExtension ("tmp");
        if ((swap || isTemporaryName (file.getFileName())) && file.deleteFile())
            ++removed;
    }

    const auto records = pendingWritesFolder (applicationFolder);
    for (const auto& entry : juce::RangedDirectoryIterator (records, false, "*.txt", juce::File::findFiles))
    {
        const auto path = entry.getFile().loadFileAsString().trim();
        if (juce::File::isAbsolutePath (path))
        {
            const juce::File leftover (path);
            // Only a file under one of our temporary names: a record is never a licence to
            // delete anything else.
            if (isTemporaryName (leftover.getFileName()) && leftover.existsAsFile() && leftover.deleteFile())
                ++removed;
        }
        entry.getFile().deleteFile();
    }
    return removed;
}
} // namespace StaleFiles
