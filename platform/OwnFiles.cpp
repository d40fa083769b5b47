#include "platform/OwnFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw::platform
{
namespace
{
bool isRegularPath (const char* path, struct stat& info)
{
    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode);
}

// Closes the descriptor on every way out.
struct OwnFileDescriptor
{
    explicit OwnFileDescriptor (int d)
        : fd (d)
    {
    }
    ~OwnFileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    int fd;
    JUCE_DECLARE_NON_COPYABLE (OwnFileDescriptor)
};

struct ClosesFolder
{
    explicit ClosesFolder (DIR* d)
        : dir (d)
    {
    }
    ~ClosesFolder()
    {
        if (dir != nullptr)
            ::closedir (dir);
    }
    DIR* dir;
    JUCE_DECLARE_NON_COPYABLE (ClosesFolder)
};

juce::StringArray wildcardsOf (const juce::String& pattern)
{
    juce::StringArray wildcards;
    wildcards.addTokens (pattern, ";", "");
    wildcards.trim();
    wildcards.removeEmptyStrings();
    if (wildcards.isEmpty())
        wildcards.add ("*");
    return wildcards;
}

bool matchesAny (const juce::String& name, const juce::StringArray& wildcards)
{
    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    for (const auto& w : wildcards)
        if (name.matchesWildcard (w, ignoreCase))
            return true;
    return false;
}

enum class EntryKind
{
    regularFile,
    realFolder,
    other
};

// What an entry is, looking through links to files but not through links to folders. Every
// check is an lstat or stat of a name: nothing is opened.
EntryKind kindOf (const juce::String& path, unsigned char direntType)
{
    struct stat info = {};
    if (direntType == DT_REG)
        return EntryKind::regularFile;
    if (direntType == DT_DIR)
        return EntryKind::realFolder;
    if (direntType == DT_UNKNOWN)
    {
        if (::lstat (path.toRawUTF8(), &info) != 0)
            return EntryKind::other;
        if (S_ISREG (info.st_mode))
            return EntryKind::regularFile;
        if (S_ISDIR (info.st_mode))
            return EntryKind::realFolder;
        if (! S_ISLNK (info.st_mode))
            return EntryKind::other;
    }
    else if (direntType != DT_LNK)
    {
        return EntryKind::other; // pipes, sockets, devices
    }
    return isRegularPath (path.toRawUTF8(), info) ? EntryKind::regularFile : EntryKind::other;
}

struct Walk
{
    juce::StringArray wildcards;
    const FolderScan& scan;
    juce::Array<juce::File> found;
    int entriesLeft;

    void visit (const juce::String& folderPath, int depth)
    {
        DIR* raw = ::opendir (folderPath.toRawUTF8());
        if (raw == nullptr)
            return;
        ClosesFolder dir (raw);
        std::vector<juce::String> subFolders;
        while (found.size() < scan.maxFiles && entriesLeft > 0)
        {
            errno = 0;
            const auto* entry = ::readdir (dir.dir);
            if (entry == nullptr)
                break;
            --entriesLeft;
            const juce::String name = juce::CharPointer_UTF8 (entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (! scan.includeHidden && name.startsWithChar ('.'))
                continue;
            const auto path = folderPath + "/" + name;
            const auto kind = kindOf (path, entry->d_type);
            if (kind == EntryKind::regularFile && matchesAny (name, wildcards))
                found.add (juce::File (path));
            else if (kind == EntryKind::realFolder && depth < scan.maxDepth)
                subFolders.push_back (path);
        }
        for (const auto& sub : subFolders)
            visit (sub, depth + 1);
    }
};
} // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat info = {};
    return file != juce::File() && isRegularPath (file.getFullPathName().toRawUTF8(), info);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (file == juce::File() || maxBytes < 0)
        return std::nullopt;
    const auto path = file.getFullPathName();
    // Looked at first by name, so that a device is never opened at all (opening some has effects);
    // then opened without waiting (a pipe swapped in meanwhile would otherwise block the open) and
    // checked again on the handle, which is what is read.
    struct stat named = {};
    if (! isRegularPath (path.toRawUTF8(), named) || named.st_size > maxBytes)
        return std::nullopt;
    OwnFileDescriptor fd (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0)
        return std::nullopt;
    struct stat opened = {};
    if (::fstat (fd.fd, &opened) != 0 || ! S_ISREG (opened.st_mode) || opened.st_size > maxBytes)
        return std::nullopt;

    // Read to the end rather than to the size first seen: the file may grow or shrink meanwhile,
    // and it is refused when it grows past the bound.
    juce::MemoryBlock bytes;
    bytes.setSize ((size_t) opened.st_size);
    size_t used = 0;
    for (;;)
    {
        if (used == bytes.getSize())
        {
            if ((juce::int64) used > maxBytes)
                return std::nullopt;
            bytes.setSize (used + juce::jmax ((size_t) 4096, used / 2));
        }
        const auto n = ::read (fd.fd, static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        used += (size_t) n;
    }
    if ((juce::int64) used > maxBytes)
        return std::nullopt;
    bytes.setSize (used);
    return bytes;
}

std::optional<juce::String> readRegularTextFile (const juce::File& file, juce::int64 maxBytes)
{
    auto bytes = readRegularFile (file, maxBytes);
    if (! bytes)
        return std::nullopt;
    juce::MemoryInputStream in (*bytes, false);
    return in.readEntireStreamAsString();
}

juce::Array<juce::File> listRegularFiles (const juce::File& folder, const FolderScan& scan)
{
    if (folder == juce::File() || scan.maxFiles <= 0)
        return {};
    Walk walk { wildcardsOf (scan.pattern), scan, {}, scan.maxFiles * 10 };
    // The folder itself may be reached through a link (the user moved it elsewhere); only links
    // below it are not followed.
    struct stat info = {};
    const auto path = folder.getFullPathName();
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return {};
    walk.visit (path, 0);
    return walk.found;
}

} // namespace tw::platform
