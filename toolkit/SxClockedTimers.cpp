/*
 * Runs numbered timers off the toolkit's clock: arming an id stores its due time, a 10 ms
 * framework timer polls while ids are armed, and a poll calls back those that are due.
 */
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxClock.h"

namespace
{
constexpr int pollIntervalMs = 10;

// Whether a comes at or before b on the wrapping millisecond counter.
bool notAfter (juce::uint32 a, juce::uint32 b)
{
    // The signed difference survives the counter's wrap: 5 against 0xfffffffb gives 10, so 5
    // counts as later.
    return (juce::int32) (a - b) <= 0;
}
} // namespace

SxClockedTimers::SxClockedTimers()
    : alive (std::make_shared<bool> (true))
{
}

SxClockedTimers::~SxClockedTimers()
{
    *alive = false;
    juce::Timer::stopTimer();
}

void SxClockedTimers::startTimer (int timerId, int intervalMs)
{
    intervalMs = juce::jmax (1, intervalMs);
    armed[timerId] = { sxclock::nowMs() + (juce::uint32) intervalMs, intervalMs };
    if (! juce::Timer::isTimerRunning())
        juce::Timer::startTimer (pollIntervalMs);
}

void SxClockedTimers::stopTimer (int timerId)
{
    armed.erase (timerId);
    if (armed.empty())
        juce::Timer::stopTimer();
}

bool SxClockedTimers::isTimerRunning (int timerId) const
{
    return armed.find (timerId) != armed.end();
}

void SxClockedTimers::pollTimers()
{
    // This copy of the shared flag outlives the object, so it can still be read after a callback
    // has deleted it.
    const auto stillAlive = alive;
    // Each round fires the earliest due id; an id fired in this poll is not fired again in it.
    std::map<int, bool> firedNow;
    for (;;)
    {
        const auto now = sxclock::nowMs();
        auto next = armed.end();
        for (auto it = armed.begin(); it != armed.end(); ++it)
            if (notAfter (it->second.dueMs, now) && firedNow.count (it->first) == 0 &&
                (next == armed.end() || (juce::int32) (it->second.dueMs - next->second.dueMs) < 0))
                next = it;
        if (next == armed.end())
            break;
        const int id = next->first;
        // Moved on before the callback, which may stop the id and so invalidate next. A late id
        // catches up one interval per poll.
        next->second.dueMs += (juce::uint32) next->second.intervalMs;
        firedNow[id] = true;
        timerCallback (id);
        if (! *stillAlive)
            return;
    }
    if (armed.empty())
        juce::Timer::stopTimer();
}
