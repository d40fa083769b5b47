#include "platform/DesktopOpener.h"
#include "platform/ProcessLaunch.h"
#include <cstdlib>
#include <thread>
#include <unistd.h>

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

// The program as the shell would find it, without a shell: a name with a slash as it stands,
// else the first executable file of that name along PATH.
juce::File findProgram (const juce::String& name)
{
    if (name.containsChar ('/'))
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);
    const auto* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", ""))
    {
        if (folder.isEmpty())
            continue;
        const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

int startProgram (const juce::StringArray& argv)
{
    if (argv.isEmpty() || argv[0].isEmpty())
        return -1;
    const auto program = findProgram (argv[0]);
    if (program == juce::File())
        return -1;
    juce::StringArray arguments (argv);
    arguments.remove (0);
    return startProcess (program, arguments);
}

int waitForProgram (int pid)
{
    return waitForProcessExit (pid);
}

bool openWithDesktop (const juce::String& target)
{
    return openWithDesktop (target, {});
}

bool openWithDesktop (const juce::String& target, std::function<void (int exitCode)> whenEnded)
{
    // An argument that starts with "-" would be read as an option by the opener.
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;
    const juce::StringArray argv { "xdg-open", target };
    if (launcher())
    {
        const bool started = launcher() (argv);
        if (started && whenEnded)
            whenEnded (0);
        return started;
    }
    // The opener may run as long as the program it starts; the launcher collects its end.
    const int pid = startProgram (argv);
    if (pid < 0)
        return false;
    if (whenEnded)
        std::thread ([pid, whenEnded] { whenEnded (waitForProgram (pid)); }).detach();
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
