#pragma once
#include <JuceHeader.h>
#include <map>
#include <memory>

// Numbered one-shot-style timers measured on the toolkit's clock (sxclock::nowMs), in the manner of
// the framework's MultiTimer: startTimer (id, ms) arms id to fire ms from now, and it fires again
// every ms until stopped. A framework timer polls the clock; tests move the clock on and call
// pollTimers instead of waiting. Owners usually stop an id as its callback starts.
class SxClockedTimers : private juce::Timer
{
public:
    SxClockedTimers();
    ~SxClockedTimers() override;

    void startTimer (int timerId, int intervalMs);
    void stopTimer (int timerId);
    bool isTimerRunning (int timerId) const;

    // Fires every id that is due on the toolkit's clock, earliest first. The callback may delete
    // this object; polling stops then.
    void pollTimers();

    virtual void timerCallback (int timerId) = 0;

private:
    void timerCallback() override { pollTimers(); }

    struct Armed
    {
        juce::uint32 dueMs;
        int intervalMs;
    };
    std::map<int, Armed> armed;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (SxClockedTimers)
};
