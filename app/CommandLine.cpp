/*
 * Turns the start-up text into a BatchRun and decides whether that run can go ahead, before any
 * picture is read. parseBatchRun only splits the text and accepts missing paths; batchRunProblem
 * then looks at the names and the disk and returns the first obstacle as a sentence.
 * isBatchRunCommandLine rebuilds the joined text from the raw arguments and asks the same parser,
 * so both give one answer.
 */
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
    // Tested apart from the opening quote, so a closing quote goes even when the text has no
    // opening one.
    if (p.endsWithChar ('"'))
        p = p.dropLastCharacters (1);
    return p;
}

BatchRun parseBatchRun (const juce::String& parameters)
{
    BatchRun run;
    // No space is needed after the flag: any text that begins with these two characters counts as
    // a request.
    if (! parameters.startsWith ("-r"))
        return run;
    run.requested = true;

    // Only the leading flag is taken away: a path may itself contain "-r" or commas after the
    // separating one, and must reach the file system unchanged.
    const auto p = stripQuotes (parameters.substring (2).trim());
    // The first comma separates: "a.png,b,c.png" gives input "a.png" and output "b,c.png". Without
    // a comma the whole text is the input, and the empty output is left for batchRunProblem to
    // report.
    const int comma = p.indexOfChar (',');
    run.inputPath = (comma >= 0 ? p.substring (0, comma) : p).trim();
    run.outputPath = comma >= 0 ? p.substring (comma + 1).trim() : juce::String();
    return run;
}

bool isBatchRunCommandLine (int argc, const char* const* argv)
{
    // The framework joins the arguments with spaces, quoting one that holds a space.
    juce::String joined;
    // Starts at 1 to skip the program's name. The arguments -r and "my in.png,out.png" join to a
    // text starting with -r, but a single argument "-r a,b" holds a space, gets quoted and so is
    // no request.
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        joined << (arg.containsChar (' ') && ! arg.isQuotedString() ? arg.quoted ('"') : arg) << ' ';
    }
    return parseBatchRun (joined.trim()).requested;
}

bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}

juce::String printable (const juce::String& text)
{
    juce::String shown;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\n')
            shown << "\\n";
        else if (c == '\t')
            shown << "\\t";
        else if (c == '\r')
            shown << "\\r";
        else if (c < 0x20 || c == 0x7f)
            shown << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            shown << juce::String::charToString (c);
    }
    return shown;
}

juce::String batchRunProblem (const BatchRun& run, const juce::File& workingFolder)
{
    if (! run.requested)
        return {};
    // Checked first: every later message names the paths, and must stay one line.
    for (const auto* path : { &run.inputPath, &run.outputPath })
        if (hasControlCharacter (*path))
            return "the " + juce::String (path == &run.inputPath ? "input" : "output") + " name \"" +
                   printable (*path) +
                   "\" holds a control character (such as a line break), which would split the one line a "
                   "script reads; name the file without one.";
    // Tested before the path is resolved, because an empty name would resolve to the working
    // folder itself.
    if (run.inputPath.isEmpty())
        return "no input file was given.";
    if (run.outputPath.isEmpty())
        return "no output file was given for \"" + run.inputPath + "\".";

    const auto input = workingFolder.getChildFile (run.inputPath);
    if (! input.exists())
    {
        juce::String message = "the input file \"" + input.getFullPathName() + "\" does not exist.";
        // A comma left in the output hints at a split input name: "a,b.png,out.png" looks for "a"
        // and leaves "b.png,out.png" as the output.
        if (run.outputPath.containsChar (','))
            message << " The first comma ends the input path, so an input name cannot contain one.";
        return message;
    }
    if (input.isDirectory())
        return "the input \"" + input.getFullPathName() + "\" is a folder, not a picture.";

    // With an error code the test does not throw; a failed query returns false and the input is
    // refused. Links are followed, so a link to a regular file passes.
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
    // Only the end of the text is compared and the disk is not asked. The extension comes without
    // its dot; if an empty one were let through, every path ending in a dot would match.
    return path.endsWithIgnoreCase (".kvp") || path.endsWithIgnoreCase (".kxp") ||
           (projectExtension.isNotEmpty() && path.endsWithIgnoreCase ("." + projectExtension));
}
} // namespace CommandLine
