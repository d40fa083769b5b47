#pragma once
#include <JuceHeader.h>

// Starting other programs. A program gets its arguments as a vector, each one exactly as given:
// no shell, no quoting, no splitting at blanks, no search along PATH.
namespace tw::platform
{
// Starts the executable file with the arguments (argv[0] is its full path). Standard input is
// /dev/null; output goes where this process's goes. Every started process is reaped by a
// watcher of its own, so none stays a zombie. The process id, or -1 when it could not be started
// (no such file, not executable, the system refused).
int startProcess (const juce::File& executable, const juce::StringArray& arguments);

// Waits until the process started by startProcess has ended and returns its exit code (-1 when
// it ended by a signal or is not one this process started). For tests and for callers that need
// the outcome.
int waitForProcessExit (int processId);
} // namespace tw::platform
