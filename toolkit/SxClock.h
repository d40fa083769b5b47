#pragma once
#include <JuceHeader.h>
#include <functional>

// The toolkit's millisecond counter. Animations, hold and fade timers and delayed reports read it
// instead of the system counter, so that tests can move time on by hand and never sleep.
namespace sxclock
{
juce::uint32 nowMs() noexcept;
// Replaces the source; an empty function restores the system's millisecond counter.
void setSource (std::function<juce::uint32()> source);
} // namespace sxclock

// For tests: while one exists, the toolkit's time stands still except when advanced.
class SxManualClock
{
public:
    explicit SxManualClock (juce::uint32 startMs = 100000);
    ~SxManualClock();

    void advance (juce::uint32 ms) noexcept { current += ms; }
    juce::uint32 now() const noexcept { return current; }

private:
    juce::uint32 current;

    JUCE_DECLARE_NON_COPYABLE (SxManualClock)
};
