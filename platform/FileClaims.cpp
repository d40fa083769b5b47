#include "platform/FileClaims.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tw::platform
{
#if JUCE_WINDOWS
ClaimResult renameIfAbsent (const juce::File& source, const juce::File& target)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_WRITE_THROUGH))
        return ClaimResult::claimed;
    const auto err = GetLastError();
    return (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) ? ClaimResult::taken : ClaimResult::failed;
}

ClaimResult writeNewFile (const juce::File&, const void*, size_t)
{
    return ClaimResult::failed;
}

InstanceLock::InstanceLock (const juce::File&) {}
InstanceLock::~InstanceLock() = default;
bool InstanceLock::tryBecomeSole()
{
    return false; // the clean-up of stale files is left out where shared locks are not built
}
void InstanceLock::shareAgain() {}
#else
ClaimResult renameIfAbsent (const juce::File& source, const juce::File& target)
{
    const auto* from = source.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return ClaimResult::claimed;
    if (errno == EEXIST)
        return ClaimResult::taken;

    // File systems without the no-replace rename: a hard link is created only when the name is
    // free; without links either, an exclusively created placeholder reserves the name.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return ClaimResult::claimed;
    }
    if (errno == EEXIST)
        return ClaimResult::taken;

    const int placeholder = ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (placeholder < 0)
        return errno == EEXIST ? ClaimResult::taken : ClaimResult::failed;
    ::close (placeholder);
    if (::rename (from, to) == 0)
        return ClaimResult::claimed;
    ::unlink (to);
    return ClaimResult::failed;
}

ClaimResult writeNewFile (const juce::File& target, const void* data, size_t size)
{
#ifdef O_TMPFILE
    const int fd =
        ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return ClaimResult::failed;
    const auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < size)
    {
        const auto n = ::write (fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    auto result = ClaimResult::failed;
    if (done == size)
    {
        // Linking the open file by its descriptor's path needs no special right.
        const auto self = "/proc/self/fd/" + std::to_string (fd);
        if (::linkat (AT_FDCWD, self.c_str(), AT_FDCWD, target.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) == 0)
            result = ClaimResult::claimed;
        else if (errno == EEXIST)
            result = ClaimResult::taken;
    }
    ::close (fd);
    return result;
#else
    juce::ignoreUnused (target, data, size);
    return ClaimResult::failed;
#endif
}

InstanceLock::InstanceLock (const juce::File& lockFile)
{
    lockFile.getParentDirectory().createDirectory();
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::flock (fd, LOCK_SH);
}

InstanceLock::~InstanceLock()
{
    if (fd >= 0)
        ::close (fd);
}

bool InstanceLock::tryBecomeSole()
{
    // flock converts a shared hold into an exclusive one only when no other process holds it.
    // The conversion drops the shared hold first, so a failed attempt takes it back.
    if (fd < 0)
        return false;
    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::flock (fd, LOCK_SH);
    return false;
}

void InstanceLock::shareAgain()
{
    if (fd >= 0)
        ::flock (fd, LOCK_SH);
}
#endif
} // namespace tw::platform
