#include "imagecore/base/PartialFile.h"
#include "imagecore/base/GenericAppServices.h"

#include <atomic>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
// Extensions longer than this are left off the temporary name: they only help a person
// recognise a leftover, and a name must stay within the file system's limit.
constexpr int maxKeptExtensionBytes = 16;

juce::String uniqueTag()
{
    static std::atomic<juce::uint32> counter { 0 };
    std::random_device device;
    return juce::String ((int) ::getpid()) + "-" + juce::String (++counter) + "-" +
           juce::String::toHexString ((juce::uint32) device()).paddedLeft ('0', 8);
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
    if (! temporary.isAChildOf (applicationFolder))
        return;
    const auto records = pendingWritesFolder (applicationFolder);
    if (! records.createDirectory())
        return;
    // Written straight to its own fresh name (a record must not itself go through a temporary),
    // without forcing it to disk: the first start writes some three hundred presets.
    const auto file = records.getChildFile (tag + ".txt");
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const auto path = temporary.getFullPathName().toStdString();
    const bool written = ::write (fd, path.data(), path.size()) == (ssize_t) path.size();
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
