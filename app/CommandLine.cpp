#include "app/CommandLine.h"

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

bool isProjectPath (const juce::String& path, const juce::String& projectExtension)
{
    return path.endsWithIgnoreCase (".kvp") || path.endsWithIgnoreCase (".kxp") ||
           (projectExtension.isNotEmpty() && path.endsWithIgnoreCase ("." + projectExtension));
}
} // namespace CommandLine
