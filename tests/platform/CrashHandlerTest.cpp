#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <csignal>

namespace
{
// The death test re-runs this test binary in a child process ("threadsafe" style), where the
// test body runs again: the folder is passed down through the environment so both sides agree.
juce::File sharedConfigFolder()
{
    if (const char* dir = std::getenv ("TW_CRASH_TEST_CONFIG"))
        return juce::File (juce::String::fromUTF8 (dir));
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tw-crash", "", false);
    folder.createDirectory();
    setenv ("TW_CRASH_TEST_CONFIG", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

[[noreturn]] void crashWith (int kind)
{
    setenv ("XDG_CONFIG_HOME", sharedConfigFolder().getFullPathName().toRawUTF8(), 1);
    auto folder = tw::platform::crashDumpFolder();
    folder.createDirectory();
    tw::platform::installCrashHandler (folder);
    if (kind == 0)
    {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    else if (kind == 1)
    {
        // Runs out of stack: only a handler on an alternate stack can report this.
        struct Recurse
        {
            static int down (volatile char* previous, int depth)
            {
                if (previous == reinterpret_cast<volatile char*> (1))
                    return 0;
                volatile char frame[1024];
                frame[0] = (char) depth;
                frame[1023] = previous != nullptr ? previous[0] : 0;
                return down (frame, depth + 1) + frame[1];
            }
        };
        Recurse::down (nullptr, 0);
    }
    else if (kind == 3)
    {
        // The notice program writes what it was given beside the reports.
        const auto marker = sharedConfigFolder().getChildFile ("notice-shown");
        tw::platform::setCrashNoticeProgram (
            { "/bin/sh", "-c", "printf '%s' \"$0\" > \"$1\"", "--crash-notice", marker.getFullPathName() });
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    std::abort();
}

juce::Array<juce::File> reports()
{
    setenv ("XDG_CONFIG_HOME", sharedConfigFolder().getFullPathName().toRawUTF8(), 1);
    return tw::platform::crashDumpFolder().findChildFiles (juce::File::findFiles, false, "crash-*.txt");
}
} // namespace

TEST (CrashHandler, ReportFolderIsUnderTheUserApplicationDataFolder)
{
    EXPECT_EQ (tw::platform::crashDumpFolder(),
               tw::platform::userApplicationDataFolder().getChildFile ("BrivaneCommon").getChildFile ("CrashDumps"));
}

TEST (CrashHandlerDeathTest, CrashWritesAReportAndPrintsTheNotice)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers take the fatal signals for themselves in this build";
#endif
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const char* savedConfig = std::getenv ("XDG_CONFIG_HOME");
    const std::string restore = savedConfig != nullptr ? savedConfig : "";
    sharedConfigFolder(); // made here, so the child processes inherit its path

    struct Case
    {
        int kind;
        int signal;
        const char* name;
    };
    const Case cases[] = { { 0, SIGSEGV, "SIGSEGV" }, { 1, SIGSEGV, "SIGSEGV" }, { 2, SIGABRT, "SIGABRT" } };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.kind);
        // In the child process the earlier iterations run their checks again on a folder that
        // already holds more reports; they only EXPECT, so the child still reaches its crash.
        const auto before = reports();
        EXPECT_EXIT (crashWith (k.kind), ::testing::KilledBySignal (k.signal),
                     "The Application has encountered an error and will now close\\.");

        const auto after = reports();
        EXPECT_EQ (after.size(), before.size() + 1);
        for (auto& f : after)
        {
            if (before.contains (f))
                continue;
            const auto text = f.loadFileAsString();
            EXPECT_TRUE (text.contains (juce::String ("(") + k.name + ")")) << text;
            EXPECT_TRUE (text.contains ("backtrace:")) << text;
            EXPECT_TRUE (text.contains ("memory map:")) << text;
            EXPECT_TRUE (text.contains ("r-xp")) << "the memory map lists executable mappings";
        }
    }

    sharedConfigFolder().deleteRecursively();
    unsetenv ("TW_CRASH_TEST_CONFIG");
    if (savedConfig != nullptr)
        setenv ("XDG_CONFIG_HOME", restore.c_str(), 1);
}

// The window vanishes with the crashed process: a program of its own shows the notice, started by
// the handler after the report, and still runs once the crashed process has gone.
TEST (CrashHandlerDeathTest, ACrashStartsTheNoticeProgram)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers take the fatal signals for themselves in this build";
#endif
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const char* savedConfig = std::getenv ("XDG_CONFIG_HOME");
    const std::string restore = savedConfig != nullptr ? savedConfig : "";
    const auto marker = sharedConfigFolder().getChildFile ("notice-shown");
    marker.deleteFile();

    EXPECT_EXIT (crashWith (3), ::testing::KilledBySignal (SIGSEGV), "will now close");
    // The notice program runs on its own; it is given up to 30 s on a loaded machine.
    for (int i = 0; i < 300 && marker.loadFileAsString().isEmpty(); ++i)
        juce::Thread::sleep (100);
    EXPECT_EQ (marker.loadFileAsString(), "--crash-notice");

    // Without a notice program nothing is started (the lists are checked, not run).
    EXPECT_TRUE (tw::platform::setCrashNoticeProgram ({}));
    EXPECT_FALSE (tw::platform::setCrashNoticeProgram ({ "relative/program" }));

    sharedConfigFolder().deleteRecursively();
    unsetenv ("TW_CRASH_TEST_CONFIG");
    if (savedConfig != nullptr)
        setenv ("XDG_CONFIG_HOME", restore.c_str(), 1);
}

TEST (StopNoticeDeathTest, AStopSignalSaysSoInOneLineAndStillEndsTheProcessByIt)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const std::pair<int, const char*> signals[] = { { SIGTERM, "SIGTERM" },
                                                    { SIGINT, "SIGINT" },
                                                    { SIGHUP, "SIGHUP" } };
    for (const auto& [sig, name] : signals)
        EXPECT_EXIT (
            {
                tw::platform::installStopNotice ("tw: the run was ended by ");
                raise (sig);
            },
            ::testing::KilledBySignal (sig),
            std::string ("^tw: the run was ended by ") + name + " before it finished\\.\n$")
            << name;
}

TEST (StopNoticeDeathTest, AClosedOutputDoesNotEndTheRun)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            tw::platform::installStopNotice ("tw: the run was ended by ");
            raise (SIGPIPE);
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "^$");
}
