/*
 * Two kinds of timing log share this code. The stopwatches keep a start time in an atomic, and
 * logElapsed sends the formatted difference through writeApplicationLogLine. The separate file log
 * is owned by fileLog, and logFileLogElapsed makes it the framework's current logger, so stopwatch
 * lines written after that land in it too, until it is closed. Without an earlier startFileLog,
 * both logFileLogElapsed and stopFileLog do nothing.
 */
#include "imagecore/base/DebugLog.h"
#include "imagecore/base/GenericAppServices.h"
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace
{
std::atomic<juce::int64> stopwatch1 { 0 };
std::atomic<juce::int64> stopwatch2 { 0 };
std::atomic<juce::int64> fileLogStart { 0 };
std::unique_ptr<juce::FileLogger> fileLog;

juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}

void logElapsed (const std::atomic<juce::int64>& start, const juce::String& label)
{
    // The subtraction stays in whole milliseconds: a start 1500 ms ago gives 1.5, and the label
    // "Load " then gives "Load Total : 1.5".
    const double seconds = (double) (nowMs() - start.load()) / 1000.0;
    writeApplicationLogLine (label + "Total : " + formatElapsedSeconds (seconds));
}

void closeFileLog()
{
    if (fileLog == nullptr)
        return;
    // The framework keeps a bare pointer to its logger, so it must let go before the object dies.
    // A logger installed by someone else stays in place.
    if (juce::Logger::getCurrentLogger() == fileLog.get())
        juce::Logger::setCurrentLogger (nullptr);
    fileLog.reset();
}
} // namespace

void writeApplicationLogLine (const juce::String& line)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
    {
        juce::Logger::writeToLog (line);
        return;
    }
    static std::mutex lock;
    static std::unique_ptr<juce::FileLogger> applicationLog;
    // Held for the first opening too, so two threads cannot both create the log.
    const std::lock_guard<std::mutex> guard (lock);
    if (applicationLog == nullptr)
    {
        auto& app = GenericAppServices::getInstance();
        const auto folder = app.getApplicationDataFolder();
        folder.createDirectory();
        applicationLog = std::make_unique<juce::FileLogger> (folder.getChildFile (app.getAppName() + ".log"),
                                                             juce::String(), 128 * 1024);
    }
    applicationLog->logMessage (line);
}

juce::String formatElapsedSeconds (double seconds)
{
    char text[64];
    // Large values switch to an exponent: 1234567 becomes "1.23457e+06".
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
    // Replacing fileLog alone would leave the framework pointing at a destroyed logger if the old
    // one was current.
    closeFileLog();
    fileLog = std::make_unique<juce::FileLogger> (juce::File (path), juce::String(), 128 * 1024);
    fileLogStart.store (nowMs());
}

void logFileLogElapsed (const juce::String& label)
{
    if (fileLog == nullptr)
        return;
    juce::Logger::setCurrentLogger (fileLog.get());
    const double seconds = (double) (nowMs() - fileLogStart.load()) / 1000.0;
    juce::Logger::writeToLog (label + ":" + formatElapsedSeconds (seconds));
}

void stopFileLog (const juce::String& label)
{
    logFileLogElapsed (label);
    closeFileLog();
}
