/*
 * Starts real child processes to check that argument vectors arrive unchanged, and checks which
 * folders and texts are handed to the desktop's opener. The folder test never launches xdg-open:
 * it installs a launcher that records each vector it is given and returns true, then compares the
 * recording. That launcher stays set until it is replaced, so the test clears it before the
 * recording goes out of scope.
 */
#include "platform/DesktopOpener.h"
#include <gtest/gtest.h>

namespace
{
juce::File makeScratchFolder (const char* name)
{
    // A name left over from an earlier run is not reused: getNonexistentSibling moves on to a
    // numbered one, so old output files cannot satisfy a test.
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name).getNonexistentSibling (false);
    folder.createDirectory();
    return folder;
}
} // namespace

// A program started from an argument vector gets every argument exactly as given: nothing a
// shell would expand, split or run is acted on.
TEST (DesktopOpener, ProgramsGetTheirArgumentsUntouched)
{
    const auto folder = makeScratchFolder ("tw-desktop-opener");
    const auto out = folder.getChildFile ("args.txt");
    const auto marker = folder.getChildFile ("ran");
    const juce::String tricky[] = { "$(touch " + marker.getFullPathName() + ")",
                                    "`touch " + marker.getFullPathName() + "`",
                                    "a b; touch " + marker.getFullPathName(), "'\"|&<>*" };
    // With sh -c, the first argument after the script becomes $0, here the output path, and the
    // later ones become "$@". The script therefore prints only the tricky strings, one per line.
    juce::StringArray argv { "/bin/sh", "-c", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"",
                             out.getFullPathName() };
    for (const auto& t : tricky)
        argv.add (t);
    const int pid = tw::platform::startProgram (argv);
    ASSERT_GT (pid, 0);
    EXPECT_EQ (tw::platform::waitForProgram (pid), 0);

    juce::StringArray lines;
    lines.addLines (out.loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lines[i], tricky[i]);
    // Three of the strings hold a touch command for this path, so the file would exist if a shell
    // had run one of them.
    EXPECT_FALSE (marker.exists());
    folder.deleteRecursively();
}

TEST (DesktopOpener, AMissingProgramIsReportedNotRun)
{
    EXPECT_EQ (tw::platform::startProgram ({ "tw-no-such-program-here" }), -1);
    EXPECT_EQ (tw::platform::startProgram ({}), -1);
}

TEST (DesktopOpener, FoldersAreOpenedWithTheDesktopsOpener)
{
    const auto folder = makeScratchFolder ("tw reveal $(x) folder");
    std::vector<juce::StringArray> started;
    tw::platform::setDesktopLauncher (
        [&] (const juce::StringArray& argv)
        {
            started.push_back (argv);
            return true;
        });
    EXPECT_TRUE (tw::platform::revealFolder (folder));
    // A folder not made yet shows the folder it would be made in.
    EXPECT_TRUE (tw::platform::revealFolder (folder.getChildFile ("later")));
    // Here the parent folder "no" is missing as well, so there is nothing to show and no launch is
    // recorded.
    EXPECT_FALSE (tw::platform::revealFolder (folder.getChildFile ("no/such")));
    EXPECT_FALSE (tw::platform::openWithDesktop ("--help"));
    EXPECT_FALSE (tw::platform::openWithDesktop (""));
    // The lambda refers to the local vector, so it must not stay installed after this test
    // returns.
    tw::platform::setDesktopLauncher ({});

    ASSERT_EQ (started.size(), 2u);
    EXPECT_EQ (started[0], juce::StringArray (juce::String ("xdg-open"), folder.getFullPathName()));
    EXPECT_EQ (started[1], juce::StringArray (juce::String ("xdg-open"), folder.getFullPathName()));
    folder.deleteRecursively();
}
