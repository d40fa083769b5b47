#include "imagecore/base/PartialFile.h"
#include "imagecore/base/GenericAppServices.h"

#include <atomic>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Extensions longer than this are left off the temporary name: they only help a person
// recognise a leftover, and a name must stay within the file system's limit.
constexpr int maxKeptExtensionBytes = 16;

// The first line of the record of a temporary beside a file of the user's; the folder's device
// and inode numbers follow on that line, the path on the next (a path may hold any character
// but "/" and the null byte, so it comes last and is never trimmed).
constexpr const char* folderRecordTag = "folder ";

juce::String uniqueTag()
{
    static std::atomic<juce::uint32> counter { 0 };
    std::random_device device;
    return juce::String ((int) ::getpid()) + "-" + juce::String (++counter) + "-" +
           juce::String::toHexString ((juce::uint32) device()).paddedLeft ('0', 8);
}

bool isDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 20 && text.containsOnly ("0123456789");
}
} // namespace

bool PartialFile::hasReservedName (const juce::String& fileName)
{
    return fileName.startsWith (reservedPrefix);
}

juce::File PartialFile::pendingWritesFolder (const juce::File& applicationFolder)
{
    return applicationFolder.getChildFile ("Pending writes");
}

std::optional<PartialFile::Record> PartialFile::parseRecord (const juce::String& text)
{
    Record result;
    if (! text.startsWith (folderRecordTag))
    {
        // A temporary inside the application folder: its path alone.
        result.path = text.trim();
        return result.path.isEmpty() ? std::nullopt : std::optional<Record> (result);
    }
    const auto firstLine = text.upToFirstOccurrenceOf ("\n", false, false);
    juce::StringArray numbers;
    numbers.addTokens (firstLine.substring (juce::String (folderRecordTag).length()), " ", {});
    if (numbers.size() != 2 || ! isDecimal (numbers[0]) || ! isDecimal (numbers[1]) || ! text.contains ("\n"))
        return std::nullopt;
    result.besideUserFile = true;
    result.folderDevice = (juce::uint64) numbers[0].getLargeIntValue();
    result.folderInode = (juce::uint64) numbers[1].getLargeIntValue();
    result.path = text.fromFirstOccurrenceOf ("\n", false, false);
    return result.path.isEmpty() ? std::nullopt : std::optional<Record> (result);
}

PartialFile::PartialFile (const juce::File& targetFile)
    : target (targetFile)
{
    const auto tag = uniqueTag();
    auto extension = target.getFileExtension();
    if ((int) extension.getNumBytesAsUTF8() > maxKeptExtensionBytes)
        extension.clear();
    temporary = target.getSiblingFile (reservedPrefix + tag + extension);

    // Recorded before the temporary can exist, so a kill at any point leaves nothing unrecorded.
    const auto applicationFolder = GenericAppServices::getInstance().getApplicationDataFolder();
    const auto path = temporary.getFullPathName().toStdString();
    std::string text;
    if (temporary.isAChildOf (applicationFolder))
    {
        text = path;
    }
    else
    {
        // The folder as the path reaches it now (the user's folder may itself be reached through
        // a link): the clean-up removes the temporary only from this very folder.
        struct stat folder;
        if (! applicationFolder.isDirectory() ||
            ::stat (temporary.getParentDirectory().getFullPathName().toRawUTF8(), &folder) != 0 ||
            ! S_ISDIR (folder.st_mode))
            return;
        text = std::string (folderRecordTag) + std::to_string ((unsigned long long) folder.st_dev) + " " +
               std::to_string ((unsigned long long) folder.st_ino) + "\n" + path;
    }
    const auto records = pendingWritesFolder (applicationFolder);
    if (! records.createDirectory())
        return;
    // Written straight to its own fresh name (a record must not itself go through a temporary),
    // without forcing it to disk: the first start writes some three hundred presets.
    const auto file = records.getChildFile (tag + ".txt");
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    ::close (fd);
    if (written)
        record = file;
    else
        file.deleteFile();
}

PartialFile::~PartialFile()
{
    if (temporary.existsAsFile())
        temporary.deleteFile();
    if (record != juce::File())
        record.deleteFile();
}

bool PartialFile::overwriteTargetFileWithTemporary() const
{
    return temporary.existsAsFile() && temporary.replaceFileIn (target);
}
