/*
 * Pins down the small process-wide helpers: min and max tie rules, text formatting, timers,
 * processor counts, the file log and shared objects. The logging tests share JUCE's single current
 * logger: timer lines go to it when one is set and to the application's log file otherwise. Tests
 * that set a logger must therefore leave it null again, because a later one asserts that.
 */
#include "imagecore/base/AppUtilities.h"
#include "imagecore/base/DebugLog.h"
#include "imagecore/base/GenericAppServices.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <sched.h>
#include <thread>
#include <limits>

namespace
{
// Keeps messages in arrival order, so a test can check both their number and their text.
struct CapturingLogger : juce::Logger
{
    juce::StringArray lines;
    void logMessage (const juce::String& message) override { lines.add (message); }
};

// Sets the logger back to null on exit, not to the previous one, so these scopes cannot be nested.
// It does not own the logger, which must be declared first so that it is detached before it is
// destroyed.
struct ScopedLogger
{
    explicit ScopedLogger (juce::Logger* l) { juce::Logger::setCurrentLogger (l); }
    ~ScopedLogger() { juce::Logger::setCurrentLogger (nullptr); }
};
} // namespace

TEST (AppUtilities, MinAndMaxTieRules)
{
    EXPECT_EQ (maxInt (3, 3), 3);
    EXPECT_EQ (minInt (3, 3), 3);
    EXPECT_EQ (minInt (-1, -2), -2);
    EXPECT_EQ (maxInt (-1, -2), -1);

    // A comparison with NaN is false, and a false comparison returns the second argument. The
    // result thus depends on the order: (1, NaN) gives NaN, (NaN, 1) gives 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (maxFloat (1.0f, nan)));
    EXPECT_EQ (maxFloat (nan, 1.0f), 1.0f);
    EXPECT_TRUE (std::isnan (minFloat (1.0f, nan)));
    EXPECT_EQ (minFloat (nan, 1.0f), 1.0f);
    // On a tie the second argument comes back: visible with signed zeros.
    EXPECT_TRUE (std::signbit (minFloat (0.0f, -0.0f)));
    EXPECT_FALSE (std::signbit (maxFloat (-0.0f, 0.0f)));
    EXPECT_TRUE (std::isnan (maxDouble (2.0, std::nan (""))));
    EXPECT_EQ (minDouble (std::nan (""), 2.0), 2.0);
    EXPECT_EQ (minDouble (-3.0, 2.0), -3.0);
    EXPECT_EQ (maxDouble (-3.0, 2.0), 2.0);

    EXPECT_EQ (absFloat (-2.5f), 2.5f);
    // Negative zero is not below zero, so a plain "negate if negative" would keep its sign bit.
    EXPECT_FALSE (std::signbit (absFloat (-0.0f)));
}

TEST (AppUtilities, StripClassPrefix)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The word goes in any letter case and at any position, but only with its following space, so
    // "Classic" stays whole.
    const Case cases[] = {
        { "Grunge", "Grunge" },
        { "class GrungeWornPop", "GrungeWornPop" },
        { "Class Class Bleach", "Bleach" },
        { "CLASS a class b", "a b" },
        { "Classic", "Classic" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stripClassPrefix (c.in), juce::String (c.out)) << c.in;
}

TEST (AppUtilities, ElapsedSecondsUseSixSignificantDigits)
{
    EXPECT_EQ (formatElapsedSeconds (0.532), "0.532");
    EXPECT_EQ (formatElapsedSeconds (12.3456), "12.3456");
    // Seven digits are rounded to six; trailing zeros are dropped, so 1.5 stays "1.5".
    EXPECT_EQ (formatElapsedSeconds (123.4567), "123.457");
    EXPECT_EQ (formatElapsedSeconds (1.5), "1.5");
    EXPECT_EQ (formatElapsedSeconds (0.0), "0");
}

TEST (AppUtilities, DebugTimersWriteLabelThenTotal)
{
    CapturingLogger logger;
    ScopedLogger scope (&logger);
    startDebugTimer2();
    logDebugTimer2 ("Render Complete");
    ASSERT_EQ (logger.lines.size(), 1);
    const auto line = logger.lines[0];
    // The label and "Total : " are joined with no separator.
    ASSERT_TRUE (line.startsWith ("Render CompleteTotal : ")) << line;
    const double seconds = line.fromFirstOccurrenceOf ("Total : ", false, false).getDoubleValue();
    EXPECT_GE (seconds, 0.0);
    EXPECT_LT (seconds, 60.0);
}

TEST (AppUtilities, DebugTimersWithoutALoggerWriteToTheApplicationLogFile)
{
    ASSERT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    const auto log = GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("Tarnishworks.log");
    startDebugTimer1();
    logDebugTimer1 ("Render Complete");
    // One start serves several log calls.
    logDebugTimer1 ("Second line");
    // The file may hold lines from earlier runs, so only the last two are checked. Trimming
    // removes the final line break, which could otherwise count as an empty last line.
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (lines[lines.size() - 2].startsWith ("Render CompleteTotal : ")) << lines[lines.size() - 2];
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("Second lineTotal : ")) << lines[lines.size() - 1];
}

TEST (AppUtilities, ProcessorCountIsStable)
{
    const int n = getNumberOfCpus();
    EXPECT_GE (n, 1);
    EXPECT_EQ (getNumberOfCpus(), n);
    EXPECT_GE (getTotalRamMegabytes(), 2);
    EXPECT_FALSE (allowsAllDisplayOrientations());
}

TEST (AppUtilities, ProcessorCountFollowsTheAllowedProcessors)
{
    // A thread allowed on one processor counts one, whatever the machine has.
    int counted = 0;
    // Affinity set with pid 0 belongs to the calling thread, so the restriction ends with this
    // thread and the main thread's count stays as it was.
    std::thread pinned (
        [&counted]
        {
            cpu_set_t one;
            CPU_ZERO (&one);
            // The processor the thread is running on is one it may use, which processor 0 need not
            // be.
            CPU_SET (sched_getcpu(), &one);
            if (sched_setaffinity (0, sizeof (one), &one) == 0)
                counted = countUsableCpus();
        });
    // The join must come before counted is read. If the affinity call failed, counted is still 0
    // and the check fails.
    pinned.join();
    EXPECT_EQ (counted, 1);
    EXPECT_EQ (countUsableCpus(), getNumberOfCpus());
}

TEST (AppUtilities, FileLogWritesAndDetachesItself)
{
    tw::test::TempFolder tmp;
    const auto file = tmp.file ("log.txt");
    startFileLog (file.getFullPathName());
    logFileLogElapsed ("first");
    // Writing a line attaches the file log to the framework; a start alone leaves the current
    // logger null, as the check after the restart shows.
    EXPECT_NE (juce::Logger::getCurrentLogger(), nullptr);
    // Restarting closes the open log without leaving the framework pointing at it.
    startFileLog (file.getFullPathName());
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    stopFileLog ("done");
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);

    // Both texts must be there, so restarting on the same path appends to the file and does not
    // empty it.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("first:")) << text;
    EXPECT_TRUE (text.contains ("done:")) << text;

    logFileLogElapsed ("after stop"); // nothing open: nothing happens
    EXPECT_FALSE (file.loadFileAsString().contains ("after stop"));
}

TEST (AppUtilities, SharedProcessWideObjects)
{
    EXPECT_TRUE (getBackgroundTile().isNull());
    // Equal addresses show that callers share one object and do not get copies.
    EXPECT_EQ (&getBackgroundTile(), &getBackgroundTile());
    EXPECT_EQ (getPendingProjectFile(), juce::File());
    int count = 0;
    const auto* entries = getCrashReportEntries (count);
    // The count is filled in by the call and must be right before the entries are indexed.
    ASSERT_EQ (count, 2);
    EXPECT_STREQ (entries[0].name, "prod");
    EXPECT_STREQ (entries[0].value, "CrashTestApp");
    EXPECT_STREQ (entries[1].name, "ver");
    EXPECT_STREQ (entries[1].value, "1.0");
}
