/*
 * Gives tests temporary folders, the fixture folder, made-up mouse events, steps queued on the
 * message loop, and named pipes with a watchdog thread. The watchdog and its thread share two
 * atomic flags: the destructor sets done to end the thread, and the thread sets released once it
 * has found a waiting reader.
 */
#include "support/TestSupport.h"
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::test
{
TempFolder::TempFolder()
{
    std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tw-test-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    // mkdtemp fills in the X's in place, so the string names the real folder only after the call
    // succeeds.
    if (mkdtemp (pattern.data()) != nullptr)
        folder = juce::File { juce::String (pattern) };
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::File testDataFolder()
{
    // Without the variable, the path depends on the directory the test program was started from.
    if (auto* env = std::getenv ("TW_TEST_DATA"))
        return juce::File (juce::String (env));
    return juce::File::getCurrentWorkingDirectory().getChildFile ("tests/data");
}

juce::MouseEvent eventAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y },
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { x, y }, now, 1, false);
}

void playLater (std::vector<std::function<void()>> steps)
{
    if (steps.empty())
        return;
    auto first = steps.front();
    steps.erase (steps.begin());
    juce::MessageManager::callAsync (
        [first, rest = std::move (steps)]() mutable
        {
            first();
            // Queued only after the step has returned, so it lands behind the messages that step
            // posted.
            playLater (std::move (rest));
        });
}

bool makePipe (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
}

PipeWatchdog::PipeWatchdog (std::vector<juce::File> pipesIn, int limitMs)
    : pipes (std::move (pipesIn))
{
    watcher = std::thread (
        [this, limitMs]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
            while (! done.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            // Opening the writing end without waiting succeeds only while someone reads.
            while (! done.load())
            {
                for (const auto& pipe : pipes)
                {
                    const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                    {
                        // Set before the close, which gives the reader its end of file, so a
                        // reader that then goes on finds hadToRelease() true.
                        released.store (true);
                        ::close (fd);
                    }
                }
                // Goes round until the destructor, so a pipe opened later is released too.
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });
}

PipeWatchdog::~PipeWatchdog()
{
    // Must come before the join, which would otherwise never return.
    done.store (true);
    watcher.join();
}
} // namespace tw::test
