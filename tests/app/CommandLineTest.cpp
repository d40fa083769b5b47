/*
 * Checks how the command line is read: the "-r input,output" form of an unattended run, the
 * stripping of quotes, and the recognition of project files by their extension. parseBatchRun
 * splits the text into paths that need not exist; batchRunProblem then takes its result with a
 * base folder and says in words why the run cannot go ahead, or returns an empty string.
 */
#include "app/CommandLine.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST (CommandLine, UnattendedRunForms)
{
    struct Case
    {
        const char* line;
        bool requested;
        const char* input;
        const char* output;
    };
    // The text after a leading "-r" loses one outer pair of quotes, is split at its first comma
    // and has the spaces around each path trimmed. A "-r" further along the line does not count.
    const Case cases[] = {
        { "-r /in/a.jpg,/out/b.jpg", true, "/in/a.jpg", "/out/b.jpg" },
        { "-r \"/in/a b.jpg,/out/c d.jpg\"", true, "/in/a b.jpg", "/out/c d.jpg" }, // one pair of quotes
        { "-r  /in/a.jpg , /out/b.jpg ", true, "/in/a.jpg", "/out/b.jpg" },
        // Quotes around each path: a quote stays at the end of the input, so that file is not found.
        { "-r \"/in/a.jpg\",\"/out/b.jpg\"", true, "/in/a.jpg\"", "\"/out/b.jpg" },
        // Paths keep "-r" and later commas: they reach the file system unchanged.
        { "-r /in/photo-red.jpg,/out/photo-r,v2.jpg", true, "/in/photo-red.jpg", "/out/photo-r,v2.jpg" },
        // An output that contains the input's text is not cut.
        { "-r a.jpg,/out/a.jpg", true, "a.jpg", "/out/a.jpg" },
        { "-r /in/only.jpg", true, "/in/only.jpg", "" },
        { "/home/u/photo.jpg", false, "", "" },
        { "x -r a,b", false, "", "" },
        { "", false, "", "" },
    };
    for (const auto& k : cases)
    {
        const auto run = CommandLine::parseBatchRun (k.line);
        EXPECT_EQ (run.requested, k.requested) << k.line;
        EXPECT_EQ (run.inputPath, juce::String (k.input)) << k.line;
        EXPECT_EQ (run.outputPath, juce::String (k.output)) << k.line;
    }
}

TEST (CommandLine, QuoteStripping)
{
    // Leading quotes go even when doubled, and a closing quote goes even without an opening one. A
    // lone quote leaves an empty string.
    const char* const cases[][2] = {
        { "\"/home/u/my photo.jpg\"", "/home/u/my photo.jpg" },
        { "\"\\\\server\\share\\a.jpg\"", "server\\share\\a.jpg" }, // a quoted network path loses its backslashes
        { "/plain/path.jpg", "/plain/path.jpg" },
        { "\"\"/twice.jpg\"", "/twice.jpg" },
        { "/ends/with\"", "/ends/with" },
        { "\"", "" },
    };
    for (const auto& k : cases)
        EXPECT_EQ (CommandLine::stripQuotes (k[0]), juce::String (k[1])) << k[0];
}

TEST (CommandLine, ProjectPaths)
{
    EXPECT_TRUE (CommandLine::isProjectPath ("/a/b.kvp", "kvp"));
    // The extension is compared without regard to case, and "kxp" is accepted where "kvp" is asked
    // for.
    EXPECT_TRUE (CommandLine::isProjectPath ("/a/b.KXP", "kvp"));
    EXPECT_TRUE (CommandLine::isProjectPath ("/a/b.twp", "twp"));
    EXPECT_FALSE (CommandLine::isProjectPath ("/a/b.jpg", "kvp"));
    EXPECT_FALSE (CommandLine::isProjectPath ("/a/bkvp", "kvp"));
}

TEST (CommandLine, BatchRunsThatCannotDoTheirJobAreRefused)
{
    tw::test::TempFolder tmp;
    tmp.file ("in.jpg").replaceWithText ("x");
    // The split at the first comma turns "in,put.jpg,out.png" into "in" and "put.jpg,out.png".
    // With this file present, the message must name the comma as the cause, not a missing file.
    tmp.file ("in,put.jpg").replaceWithText ("x");
    tmp.file ("dir").createDirectory();
    ASSERT_EQ (mkfifo (tmp.file ("pipe.jpg").getFullPathName().toRawUTF8(), 0600), 0);
    struct Case
    {
        const char* line;
        const char* problem; // empty: the run can go ahead
    };
    // The folder "sub" does not exist, yet an output inside it is no problem; an output that is
    // itself a folder is.
    const Case cases[] = {
        { "-r in.jpg,out.png", "" },
        { "-r \"in.jpg,sub/out.png\"", "" },
        { "-r", "no input file" },
        { "-r ,out.png", "no input file" },
        { "-r in.jpg", "no output file" },
        { "-r in.jpg,", "no output file" },
        { "-r absent.jpg,out.png", "does not exist" },
        { "-r dir,out.png", "is a folder" },
        { "-r pipe.jpg,out.png", "not a regular file" },
        { "-r in,put.jpg,out.png", "cannot contain" },
        { "-r in.jpg,dir", "is a folder" },
        { "photo.jpg", "" }, // not an unattended run at all
    };
    for (const auto& c : cases)
    {
        // Relative paths are resolved against the folder passed here, not the working directory of
        // the test.
        const auto problem = CommandLine::batchRunProblem (CommandLine::parseBatchRun (c.line), tmp.get());
        if (*c.problem == 0)
        {
            EXPECT_TRUE (problem.isEmpty()) << c.line << ": " << problem;
        }
        else
        {
            EXPECT_TRUE (problem.contains (c.problem)) << c.line << ": " << problem;
        }
    }
}
