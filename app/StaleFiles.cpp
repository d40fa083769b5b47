#include "app/StaleFiles.h"
#include "app/GenericAppComponent.h"
#include "imagecore/base/PartialFile.h"
#include "platform/OwnFiles.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace
{
// A record holds one path; anything much longer is not one of ours.
constexpr juce::int64 maxRecordBytes = 8192;

// An open folder, closed when it goes.
struct FolderHandle
{
    explicit FolderHandle (int descriptor) noexcept
        : fd (descriptor)
    {
    }
    ~FolderHandle()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FolderHandle (const FolderHandle&) = delete;
    FolderHandle& operator= (const FolderHandle&) = delete;
    int fd;
};

// Opens a sub-folder without following a symbolic link (a link fails to open).
int openSubFolder (int parent, const char* name)
{
    return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in an open folder, "." and ".." left out.
std::vector<juce::String> namesIn (int folder)
{
    std::vector<juce::String> names;
    const int copy = ::dup (folder);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir (copy);
    if (dir == nullptr)
    {
        ::close (copy);
        return names;
    }
    while (const auto* entry = ::readdir (dir))
    {
        const juce::String name = juce::String::fromUTF8 (entry->d_name);
        if (name != "." && name != "..")
            names.push_back (name);
    }
    ::closedir (dir);
    return names;
}

bool isRegularFileIn (int folder, const juce::String& name, struct stat& info)
{
    return ::fstatat (folder, name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode);
}

// Deletes the file a record names when it is one of our temporaries inside the application
// folder: the path must lie under the folder, reach the file through real folders only (no
// symbolic link, no "." or ".."), end at a regular file and carry the reserved prefix.
bool removeRecordedTemporary (int applicationFolder, const juce::String& folderPath, const juce::String& path)
{
    const auto prefix = folderPath.endsWithChar ('/') ? folderPath : folderPath + "/";
    if (! path.startsWith (prefix))
        return false;
    juce::StringArray parts;
    parts.addTokens (path.substring (prefix.length()), "/", {});
    if (parts.isEmpty() || ! PartialFile::hasReservedName (parts[parts.size() - 1]))
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    FolderHandle folder (::dup (applicationFolder));
    for (int i = 0; i < parts.size() - 1 && folder.fd >= 0; ++i)
    {
        const int next = openSubFolder (folder.fd, parts[i].toRawUTF8());
        ::close (folder.fd);
        folder.fd = next;
    }
    if (folder.fd < 0)
        return false;
    const auto& name = parts[parts.size() - 1];
    struct stat info;
    return isRegularFileIn (folder.fd, name, info) && ::unlinkat (folder.fd, name.toRawUTF8(), 0) == 0;
}

// Removes a temporary that a save left beside a file of the user's: the record names it by its
// full path and names the folder the save chose by its device and inode numbers. The folder is
// reached by its path as the user's folders are (a link on the way is followed: the user's
// chosen folder may itself lie behind one), but it must still be that very folder, and the
// temporary must lie directly in it under the reserved prefix, as a regular file and not a link.
// The file is looked at and removed through the open folder, so the path is resolved only once.
bool removeTemporaryBesideUserFile (const PartialFile::Record& record)
{
    const auto& path = record.path;
    if (! path.startsWithChar ('/'))
        return false;
    juce::StringArray parts;
    parts.addTokens (path.substring (1), "/", {});
    if (parts.isEmpty() || ! PartialFile::hasReservedName (parts[parts.size() - 1]))
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    const auto folderPath = "/" + parts.joinIntoString ("/", 0, parts.size() - 1);
    const FolderHandle folder (::open (folderPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    if (folder.fd < 0 || ::fstat (folder.fd, &info) != 0 || (juce::uint64) info.st_dev != record.folderDevice ||
        (juce::uint64) info.st_ino != record.folderInode)
        return false;
    const auto& name = parts[parts.size() - 1];
    return isRegularFileIn (folder.fd, name, info) && ::unlinkat (folder.fd, name.toRawUTF8(), 0) == 0;
}

// True when the process that made a record may still be writing: this process, or any process
// of that number that still runs (one that never took the instance lock, such as a tool, or one
// whose number came back; its record waits for a later start).
bool writerMayRun (const juce::String& recordName)
{
    const auto number = recordName.upToFirstOccurrenceOf ("-", false, false);
    if (number.isEmpty() || number.length() > 9 || ! number.containsOnly ("0123456789"))
        return false;
    const int pid = number.getIntValue();
    if (pid <= 0)
        return false;
    return pid == (int) ::getpid() || ::kill ((pid_t) pid, 0) == 0 || errno == EPERM;
}
} // namespace

namespace StaleFiles
{
bool isSwapFileName (const juce::String& fileName)
{
    if (fileName == GenericAppComponent::originalSwapFileName)
        return true;
    const auto stem = fileName.upToLastOccurrenceOf (".tmp", false, false);
    return fileName.endsWith (".tmp") && stem.isNotEmpty() && stem.containsOnly ("0123456789");
}

int removeLeftovers (const juce::File& applicationFolder)
{
    const auto folderPath = applicationFolder.getFullPathName();
    FolderHandle folder (::open (folderPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return 0;

    int removed = 0;
    for (const auto& name : namesIn (folder.fd))
    {
        struct stat info;
        if (isSwapFileName (name) && isRegularFileIn (folder.fd, name, info) &&
            ::unlinkat (folder.fd, name.toRawUTF8(), 0) == 0)
            ++removed;
    }

    const auto recordsFolder = PartialFile::pendingWritesFolder (applicationFolder);
    const FolderHandle records (openSubFolder (folder.fd, recordsFolder.getFileName().toRawUTF8()));
    if (records.fd < 0)
        return removed;
    for (const auto& name : namesIn (records.fd))
    {
        if (! name.endsWith (".txt") || writerMayRun (name))
            continue;
        // Only a record that is itself a file of the folder, not a link to one elsewhere.
        struct stat info;
        const auto text = isRegularFileIn (records.fd, name, info)
                              ? tw::platform::readRegularTextFile (recordsFolder.getChildFile (name), maxRecordBytes)
                              : std::nullopt;
        const auto record = text ? PartialFile::parseRecord (*text) : std::nullopt;
        if (record && (record->besideUserFile ? removeTemporaryBesideUserFile (*record)
                                              : removeRecordedTemporary (folder.fd, folderPath, record->path)))
            ++removed;
        // A record is done with once read, whatever it named. A folder of that name is not ours.
        ::unlinkat (records.fd, name.toRawUTF8(), 0);
    }
    return removed;
}
} // namespace StaleFiles
