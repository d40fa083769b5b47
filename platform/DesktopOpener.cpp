#include "platform/DesktopOpener.h"
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace tw::platform
{
namespace
{
std::function<bool (const juce::StringArray&)>& launcher()
{
    static std::function<bool (const juce::StringArray&)> function;
    return function;
}
} // namespace

int startProgram (const juce::StringArray& argv)
{
    if (argv.isEmpty() || argv[0].isEmpty())
        return -1;
    std::vector<std::string> storage;
    storage.reserve ((size_t) argv.size());
    for (const auto& a : argv)
        storage.push_back (a.toStdString());
    std::vector<char*> pointers;
    for (auto& s : storage)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);

    // Its own session, so that a browser it leaves running is not tied to this process's terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int error = posix_spawnp (&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy (&attributes);
    return error == 0 ? (int) pid : -1;
}

int waitForProgram (int pid)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    while (waitpid ((pid_t) pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool openWithDesktop (const juce::String& target)
{
    // An argument that starts with "-" would be read as an option by the opener.
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;
    const juce::StringArray argv { "xdg-open", target };
    if (launcher())
        return launcher() (argv);
    const int pid = startProgram (argv);
    if (pid < 0)
        return false;
    // The opener may run as long as the program it starts; its end is collected off the message
    // thread so that no finished child lingers.
    std::thread ([pid] { waitForProgram (pid); }).detach();
    return true;
}

bool revealFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;
    if (folder.isDirectory())
        return openWithDesktop (folder.getFullPathName());
    const auto parent = folder.getParentDirectory();
    return parent.isDirectory() && openWithDesktop (parent.getFullPathName());
}

void setDesktopLauncher (std::function<bool (const juce::StringArray&)> function)
{
    launcher() = std::move (function);
}
} // namespace tw::platform
