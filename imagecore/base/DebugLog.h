#pragma once
#include <JuceHeader.h>

// Timing lines for finding where the time goes; they never reach the terminal.

// Debugging stopwatches that write "<label>Total : <seconds>", the seconds in general notation with
// six significant digits, to the framework's current logger, or, when none is set, to the log file
// "<application name>.log" in the application data folder (never the terminal). A stopwatch never
// started measures from 1970.
void startDebugTimer1();
void startDebugTimer2();
void logDebugTimer1 (const juce::String& label);
void logDebugTimer2 (const juce::String& label);
void markDebugTime (const juce::String& label);

// An optional log file. startFileLog opens it (an existing file keeps at most its last 128 KiB);
// logFileLogElapsed writes "<label>:<seconds since startFileLog>" to it; stopFileLog writes a last line
// and closes it. The framework's current logger never refers to a closed log file.
void startFileLog (const juce::String& path);
void logFileLogElapsed (const juce::String& label);
void stopFileLog (const juce::String& label);

// The seconds text the stopwatches write: general notation, six significant digits.
juce::String formatElapsedSeconds (double seconds);

// One line for the framework's current logger when one is set, otherwise for the application's log
// file "<application name>.log" in its data folder: for what a library says that the user need not
// read on the terminal.
void writeApplicationLogLine (const juce::String& line);
