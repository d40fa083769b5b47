/*
 * Gathers small process-wide helpers: number comparisons, machine facts, timers, logging, file
 * name checks and a few shared objects. Log lines go to JUCE's current logger or, when none is
 * set, to the application's own log. The file log has an order of calls: startFileLog opens it,
 * logFileLogElapsed makes it the current logger and writes, stopFileLog writes a last line and
 * closes. These calls share one pointer without a lock, so they must not overlap.
 */
#include "imagecore/AppUtilities.h"
#include "platform/ThreadChecks.h"
#include "imagecore/GenericAppServices.h"
#include "platform/NativeFileDialog.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

int maxInt (int a, int b) noexcept
{
    return a > b ? a : b;
}
int minInt (int a, int b) noexcept
{
    return a > b ? b : a;
}
// A comparison with NaN is false, so b comes back when either value is NaN. The same holds for the
// next three functions.
float minFloat (float a, float b) noexcept
{
    return a < b ? a : b;
}
float maxFloat (float a, float b) noexcept
{
    return a > b ? a : b;
}
double minDouble (double a, double b) noexcept
{
    return a < b ? a : b;
}
double maxDouble (double a, double b) noexcept
{
    return a > b ? a : b;
}

// Clears the sign bit and nothing else, so -0 becomes 0 and a NaN stays a NaN. Copying through
// memcpy avoids reading a float through an integer pointer.
float absFloat (float x) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    bits &= 0x7fffffffu;
    std::memcpy (&x, &bits, sizeof (bits));
    return x;
}

int getTotalRamMegabytes()
{
    // The framework answers in whole megabytes already (bytes / 1048576, remainder dropped).
    return juce::SystemStats::getMemorySizeInMegabytes() + 1;
}

namespace
{
// -1 means the system has not been asked yet.
std::atomic<int> processorCount { -1 };
std::atomic<juce::int64> stopwatch1 { 0 };
std::atomic<juce::int64> stopwatch2 { 0 };
std::atomic<juce::int64> fileLogStart { 0 };
std::unique_ptr<juce::FileLogger> fileLog;

juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}

// A line for the current logger when one is set (the file log, a test's), otherwise for the
// application's own log file in its data folder: never the terminal.
void writeLogLine (const juce::String& line)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
    {
        juce::Logger::writeToLog (line);
        return;
    }
    static std::mutex lock;
    static std::unique_ptr<juce::FileLogger> applicationLog;
    // The lock covers both the first creation of the log and the write, so two threads cannot open
    // it twice.
    const std::lock_guard<std::mutex> guard (lock);
    if (applicationLog == nullptr)
    {
        auto& app = GenericAppServices::getInstance();
        const auto folder = app.getApplicationDataFolder();
        // The folder has to exist before the logger creates its file in it.
        folder.createDirectory();
        applicationLog = std::make_unique<juce::FileLogger> (folder.getChildFile (app.getAppName() + ".log"),
                                                             juce::String(), 128 * 1024);
    }
    applicationLog->logMessage (line);
}

void logElapsed (const std::atomic<juce::int64>& start, const juce::String& label)
{
    // A stopwatch that was not started counts from 0, so the figure is then the seconds since
    // 1970.
    const double seconds = (double) (nowMs() - start.load()) / 1000.0;
    writeLogLine (label + "Total : " + formatElapsedSeconds (seconds));
}

void closeFileLog()
{
    if (fileLog == nullptr)
        return;
    // JUCE keeps a bare pointer to its current logger, so ours is taken out before it is
    // destroyed. A different logger set in the meantime stays in place.
    if (juce::Logger::getCurrentLogger() == fileLog.get())
        juce::Logger::setCurrentLogger (nullptr);
    fileLog.reset();
}
} // namespace

int getNumberOfCpus()
{
    // Two threads may both find -1 here; both then ask the system and store the answer.
    int n = processorCount.load();
    if (n == -1)
    {
        n = juce::SystemStats::getNumCpus();
        processorCount.store (n);
    }
    return n;
}

bool allowsAllDisplayOrientations() noexcept
{
    return false;
}

juce::String formatElapsedSeconds (double seconds)
{
    char text[64];
    // %g keeps six significant digits: 1234.567 is written as 1234.57.
    std::snprintf (text, sizeof (text), "%g", seconds);
    return juce::String (text);
}

void startDebugTimer1()
{
    stopwatch1.store (nowMs());
}
void startDebugTimer2()
{
    stopwatch2.store (nowMs());
}
void logDebugTimer1 (const juce::String& label)
{
    logElapsed (stopwatch1, label);
}
void logDebugTimer2 (const juce::String& label)
{
    logElapsed (stopwatch2, label);
}
void markDebugTime (const juce::String&)
{
    (void) nowMs();
}

void startFileLog (const juce::String& path)
{
    // Closing first also takes the old log out of JUCE's logger slot before its object is
    // replaced.
    closeFileLog();
    fileLog = std::make_unique<juce::FileLogger> (juce::File (path), juce::String(), 128 * 1024);
    fileLogStart.store (nowMs());
}

void logFileLogElapsed (const juce::String& label)
{
    if (fileLog == nullptr)
        return;
    // The file log becomes the current logger here and not at its start, so writeLogLine reaches
    // it only after the first such call.
    juce::Logger::setCurrentLogger (fileLog.get());
    const double seconds = (double) (nowMs() - fileLogStart.load()) / 1000.0;
    juce::Logger::writeToLog (label + ":" + formatElapsedSeconds (seconds));
}

void stopFileLog (const juce::String& label)
{
    logFileLogElapsed (label);
    closeFileLog();
}

bool isPlainFileName (const juce::String& name)
{
    // "." and ".." are refused because they stand for folders, and the separators because they
    // would lead into another folder.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\") && ! name.containsChar (0);
}

// Returns the first problem found as text for the user, or an empty string when the name can be
// used. The extension counts towards the length: 251 plain letters with ".png" make exactly 255
// bytes and pass.
juce::String fileNameProblem (const juce::String& name, const juce::String& extension)
{
    constexpr int maxFileNameBytes = 255;
    if (name.trim().isEmpty())
        return "a name needs more than spaces.";
    if (name.containsAnyOf ("/\\"))
        return "a name cannot contain \"/\" or \"\\\".";
    for (const auto c : name)
        if (c < 32 || c == 127)
            return "a name cannot contain control characters such as tabs or line breaks.";
    if (name.startsWithChar ('.'))
        return "a name cannot begin with \".\" (such files are hidden).";
    const auto bytes = (int) (name + extension).getNumBytesAsUTF8();
    if (bytes > maxFileNameBytes)
        return "the name is too long for a file: it takes " + juce::String (bytes) + " bytes with its extension, " +
               "and a file name holds at most " + juce::String (maxFileNameBytes) +
               " (letters outside the Latin alphabet take two to four bytes each).";
    return {};
}

juce::String stripClassPrefix (const juce::String& typeName)
{
    static const juce::String prefix ("Class ");
    juce::String result (typeName);
    int from = 0;
    for (;;)
    {
        const int at = result.indexOfIgnoreCase (from, prefix);
        if (at < 0)
            break;
        result = result.replaceSection (at, prefix.length(), {});
        // The search goes on from the cut, so "Class Class Foo" becomes "Foo". Text that joins up
        // across the cut is left: "ClaClass ss Foo" gives "Class Foo".
        from = at;
    }
    return result;
}

juce::String chooseImageFile()
{
    TW_ASSERT_MESSAGE_THREAD();
    // The platform dialog offers the patterns in both cases, so "IMG_0001.JPG" shows too.
    const auto chosen =
        tw::platform::browseForFileToOpen ("Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif");
    return chosen == juce::File() ? juce::String() : chosen.getFullPathName();
}

juce::Image& getBackgroundTile()
{
    // One image for the whole process, null until a caller assigns it through the reference.
    static juce::Image tile;
    return tile;
}

juce::File& getPendingProjectFile()
{
    static juce::File file;
    return file;
}

const CrashReportEntry* getCrashReportEntries (int& count) noexcept
{
    static const CrashReportEntry entries[] = { { "prod", "CrashTestApp" }, { "ver", "1.0" } };
    // Must match the number of entries above, since callers learn the length from it.
    count = 2;
    return entries;
}
