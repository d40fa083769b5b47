#include "app/CommandLine.h"

#include <filesystem>

namespace CommandLine
{
juce::String stripQuotes (const juce::String& text)
{
    juce::String p = text;
    if (p.startsWithChar ('"'))
    {
        p = p.trimCharactersAtStart ("\"");
        p = p.trimCharactersAtStart ("\\");
    }
    if (p.endsWithChar ('"'))
        p = p.dropLastCharacters (1);
    return p;
}

BatchRun parseBatchRun (const juce::String& parameters)
{
    BatchRun run;
    if (! parameters.startsWith ("-r"))
        return run;
    run.requested = true;

    // Only the leading flag is taken away: a path may itself contain "-r" or commas after the
    // separating one, and must reach the file system unchanged.
    const auto p = stripQuotes (parameters.substring (2).trim());
    const int comma = p.indexOfChar (',');
    run.inputPath = (comma >= 0 ? p.substring (0, comma) : p).trim();
    run.outputPath = comma >= 0 ? p.substring (comma + 1).trim() : juce::String();
    return run;
}

juce::String batchRunProblem (const BatchRun& run, const juce::File& workingFolder)
{
    if (! run.requested)
        return {};
    if (run.inputPath.isEmpty())
        return "no input file was given.";
    if (run.outputPath.isEmpty())
        return "no output file was given for \"" + run.inputPath + "\".";

    const auto input = workingFolder.getChildFile (run.inputPath);
    if (! input.exists())
    {
        juce::String message = "the input file \"" + input.getFullPathName() + "\" does not exist.";
        if (run.outputPath.containsChar (','))
            message << " The first comma ends the input path, so an input name cannot contain one.";
        return message;
    }
    if (input.isDirectory())
        return "the input \"" + input.getFullPathName() + "\" is a folder, not a picture.";

    std::error_code ec;
    if (! std::filesystem::is_regular_file (std::filesystem::path (input.getFullPathName().toStdString()), ec))
        return "the input \"" + input.getFullPathName() + "\" is not a regular file.";

    const auto output = workingFolder.getChildFile (run.outputPath);
    if (output.isDirectory())
        return "the output \"" + output.getFullPathName() + "\" is a folder; name a file in it.";
    return {};
}

juce::String batchRunUsage (const juce::String& programName)
{
    return "Usage: " + programName + " -r <input picture>,<output picture>";
}

bool isProjectPath (const juce::String& path, const juce::String& projectExtension)
{
    return path.endsWithIgnoreCase (".kvp") || path.endsWithIgnoreCase (".kxp") ||
           (projectExtension.isNotEmpty() && path.endsWithIgnoreCase ("." + projectExtension));
}
} // namespace CommandLine
