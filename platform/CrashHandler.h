#pragma once
#include <JuceHeader.h>

namespace tw::platform
{
// What the user is told on standard error after a crash report has been written.
inline constexpr const char* crashNotice = "The Application has encountered an error and will now close.";

// "BrivaneCommon/CrashDumps" under the user application data folder (not created by this call).
juce::File crashDumpFolder();

// Installs handlers for the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
// SIGSYS) that run on an alternate stack, so that a stack overflow is reported too. A handler
// writes a report (signal, faulting address, backtrace, memory map) into the folder using only
// async-signal-safe calls, prints the notice to standard error and lets the signal end the
// process with its default action. The folder must exist; installing again replaces the folder.
// Returns false when the handlers could not be installed.
bool installCrashHandler (const juce::File& reportFolder);

// A program started by the handler after the report, to show the notice where the user looks
// (the window has vanished with the process): argv[0] its absolute path, then its arguments (at
// most 8 in all). It is started without a shell and outlives the crashed process. An empty list
// starts nothing (the default). False when the list cannot be kept.
bool setCrashNoticeProgram (const juce::StringArray& argv);

// Gives the calling thread an alternate signal stack of its own (the main thread gets one from
// installCrashHandler); worker threads that may overflow their stack can call it.
bool installCrashStackForThisThread();

// For a run nobody watches (the unattended run), so that it never ends without a word: SIGTERM,
// SIGINT and SIGHUP write one line to standard error, lineStart followed by the signal's name and
// " before it finished.", and then end the process by the signal's default action; SIGPIPE is
// ignored, so that a reader of standard output that went away does not end the run unseen.
// False when the handlers could not be installed.
bool installStopNotice (const juce::String& lineStart);

// Holding and releasing SIGTERM, SIGINT and SIGHUP on the calling thread. The framework puts a
// handler of its own on SIGINT while it starts; a run that set up its stop notice before that holds
// the three signals until it has put its notice back, and then releases them: one that came in
// between is delivered then, to the notice. Threads started while they are held inherit the hold.
bool holdStopSignals();
bool releaseStopSignals();
} // namespace tw::platform
