#pragma once
#include <thread>

// What the window's making reads that needs neither the display nor the window, read on a thread
// of its own while the framework opens the display (which waits for a settings probe it starts):
// the list of the system's fonts, which the framework builds from every font file at the first
// text it measures, and the texture pack's index, which the looks read as they are made.
// finish() must come before anything else uses fonts or the pack: until then the thread is their
// only user.
class StartAhead
{
public:
    StartAhead() = default;
    ~StartAhead() { finish(); }
    void start();
    // Waits for the thread; at once when it was never started or has been waited for.
    void finish();

private:
    std::thread thread;
    StartAhead (const StartAhead&) = delete;
    StartAhead& operator= (const StartAhead&) = delete;
};
