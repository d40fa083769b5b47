#pragma once
#include <JuceHeader.h>
#include <functional>

// Handing things to the desktop: a folder to its file browser, a link to its browser or mail
// program. Every program is started from an argument vector, never through a shell, so no
// character of a path or an address can change what runs.
namespace tw::platform
{
// Starts the program (argv[0], looked up in PATH) with these arguments through the launcher of
// ProcessLaunch.h, which collects its end; returns its process id, or -1 when it could not be
// started.
int startProgram (const juce::StringArray& argv);
// Waits for a program started by startProgram and returns its exit status (-1 when it did not
// exit normally).
int waitForProgram (int pid);

// Opens an absolute path or an address with the desktop's opener ("xdg-open <target>"), without
// waiting for it; the opener's end is collected in the background. False when it could not be
// started or the target is empty or looks like an option.
bool openWithDesktop (const juce::String& target);
// The same; when the opener was started, whenEnded gets its exit code (-1 for no normal end) on
// a worker thread once it has ended. A test launcher's started program counts as ending with 0.
bool openWithDesktop (const juce::String& target, std::function<void (int exitCode)> whenEnded);

// Shows the folder in the desktop's file browser; a path that is not a folder shows its parent
// folder. False when neither exists.
bool revealFolder (const juce::File& folder);

// Replaces what openWithDesktop starts (tests record the argument vector); an empty function
// restores startProgram.
void setDesktopLauncher (std::function<bool (const juce::StringArray& argv)> launcher);
} // namespace tw::platform
