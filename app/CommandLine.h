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

// Why an unattended run cannot do its job (empty when it can): no input or output path, an input
// that is missing, a folder or not a regular file (a named pipe would block the reader for good),
// or an output that is a folder. Relative paths are taken from workingFolder.
juce::String batchRunProblem (const BatchRun& run, const juce::File& workingFolder);

// How an unattended run is asked for, for the message that goes with a refused one.
juce::String batchRunUsage (const juce::String& programName);

// True when the path names a project file: ".kvp", ".kxp" or the given project extension.
bool isProjectPath (const juce::String& path, const juce::String& projectExtension);
} // namespace CommandLine
