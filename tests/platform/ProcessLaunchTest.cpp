/*
 * Starts real processes to check that arguments arrive unchanged, that the exit code comes back,
 * and that a path which cannot be run gives -1. A small shell script serves as the started
 * program: it records what it received in a file beside itself, which the test compares with bytes
 * built from the same argument list.
 */
#include "platform/ProcessLaunch.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// A program that writes its argument count and each argument, NUL-terminated, to "<itself>.out".
juce::File writeEchoProgram (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("#!/bin/sh\n"
                          "out=\"$0.out\"\n"
                          "printf '%s\\n' \"$#\" > \"$out\"\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n"
                          "exit 3\n",
                          false, false, "\n");
    file.setExecutePermission (true);
    return file;
}

// Builds the bytes the script should write: { "a", "" } gives "2", a newline, "a", NUL, NUL. The
// NUL after each argument keeps empty ones and those with line breaks distinct.
juce::MemoryBlock expectedEcho (const juce::StringArray& args)
{
    juce::MemoryOutputStream m;
    m << juce::String (args.size()) << "\n";
    for (const auto& a : args)
    {
        m << a;
        m.writeByte (0);
    }
    return m.getMemoryBlock();
}
} // namespace

TEST (ProcessLaunch, ArgumentsArriveByteForByte)
{
    tw::test::TempFolder tmp;
    const auto program =
        writeEchoProgram (tmp.get().getChildFile ("odd 'folder' \"name\"").getChildFile ("e cho $x.sh"));
    // An empty list must give a count of 0, while an empty string still counts as an argument.
    const juce::StringArray cases[] = {
        { "/tmp/a picture.png" },
        { "it's \"quoted\"", "$HOME `id` ; rm -rf x", "tab\there", "line\nbreak", "" },
        {},
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x98\x95.png") },
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString ("|"));
        const int pid = tw::platform::startProcess (program, args);
        ASSERT_GT (pid, 0);
        // Waiting comes before reading, as the output is complete only once the script has ended.
        // Its exit code 3 cannot be mistaken for success or for the -1 of a failure.
        EXPECT_EQ (tw::platform::waitForProcessExit (pid), 3);
        juce::MemoryBlock written;
        ASSERT_TRUE (juce::File (program.getFullPathName() + ".out").loadFileAsData (written));
        EXPECT_EQ (written, expectedEcho (args));
    }
}

TEST (ProcessLaunch, OnlyExecutableFilesStart)
{
    tw::test::TempFolder tmp;
    auto plain = tmp.file ("plain.sh");
    plain.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
    plain.setExecutePermission (false);
    EXPECT_EQ (tw::platform::startProcess (plain, {}), -1);
    EXPECT_EQ (tw::platform::startProcess (tmp.get(), {}), -1);            // a folder
    EXPECT_EQ (tw::platform::startProcess (tmp.file ("missing"), {}), -1); // nothing there
    // The parent here is a file, so nothing can exist below it.
    EXPECT_EQ (tw::platform::startProcess (juce::File ("/bin/true").getChildFile ("x"), {}), -1);
    // A bare name is not looked up along PATH.
    EXPECT_EQ (tw::platform::startProcess (juce::File::getCurrentWorkingDirectory().getChildFile ("sh"), {}), -1);
    EXPECT_EQ (tw::platform::waitForProcessExit (123456789), -1);
}
