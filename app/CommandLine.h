#pragma once
#include <JuceHeader.h>

// Reading the command line the application is started with (or that a second instance hands
// over): either a file to open, or "-r" with an input and an output path for an unattended run.
namespace CommandLine
{
// Removes leading double quotes and then leading backslashes when the text starts with a quote,
// and one trailing character when the text ends with a quote.
juce::String stripQuotes (const juce::String& text);

struct BatchRun
{
    bool requested = false; // the text starts with "-r"
    juce::String inputPath;
    juce::String outputPath;
};

// "-r in,out" (bare, or both paths inside one pair of double quotes).
BatchRun parseBatchRun (const juce::String& parameters);

// Whether the process's arguments ask for an unattended run, as parseBatchRun decides it on the
// parameters the framework joins from them; for the first lines of main, before the framework starts.
bool isBatchRunCommandLine (int argc, const char* const* argv);

// What follows the program's name in the line a stop signal writes during an unattended run.
inline constexpr const char* stopNoticeText = ": the unattended run was ended by ";

// True when the text holds a character below U+0020 or DEL (a line break, a tab, an escape).
bool hasControlCharacter (const juce::String& text);
// The text with each such character written as an escape ("\n", "\t", "\r", "\x1b"), on one line.
juce::String printable (const juce::String& text);

// Why an unattended run cannot do its job (empty when it can): an input or output name holding a
// control character (a script could not read the one line that names it), no input or output path, an input
// that is missing, a folder or not a regular file (a named pipe would block the reader for good),
// or an output that is a folder. Relative paths are taken from workingFolder.
juce::String batchRunProblem (const BatchRun& run, const juce::File& workingFolder);

// How an unattended run is asked for, for the message that goes with a refused one.
juce::String batchRunUsage (const juce::String& programName);

// True when the path names a project file: ".kvp", ".kxp" or the given project extension.
bool isProjectPath (const juce::String& path, const juce::String& projectExtension);
} // namespace CommandLine
