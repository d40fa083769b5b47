#pragma once
#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tw::test
{
// A folder under the system temporary directory that is removed when the object dies.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

// The folder of checked-in test fixtures (tests/data).
juce::File testDataFolder();

// A left-button mouse event at (x, y) in the component's own coordinates, for calling its mouse
// handlers directly.
juce::MouseEvent eventAt (juce::Component& c, float x, float y);

// Runs the steps one after the other, each on its own pass of the message loop, so that the
// messages a step sends are delivered before the next one runs (a modal loop left open runs them).
void playLater (std::vector<std::function<void()>> steps);
// Makes a named pipe (a FIFO) at file; false when it cannot be made.
bool makePipe (const juce::File& file);

// A hang guard for code that must never wait on a named pipe placed where a file is expected.
// A reader that opens such a pipe waits for a writer forever; when the guard is still alive after
// limitMs, it lets every reader go (it opens the pipes for writing and closes them again, so the
// reader sees an empty file) and remembers that it had to. The test then fails instead of hanging.
class PipeWatchdog
{
public:
    explicit PipeWatchdog (std::vector<juce::File> pipes, int limitMs = 10000);
    ~PipeWatchdog();
    // True when a reader was still waiting on one of the pipes after the limit.
    bool hadToRelease() const noexcept { return released.load(); }

private:
    std::vector<juce::File> pipes;
    std::atomic<bool> done { false }, released { false };
    std::thread watcher;
};
} // namespace tw::test
