/*
 * Keeps one replaceable time source for the whole toolkit and falls back to the system's counter
 * while that source is empty.
 */
#include "toolkit/SxClock.h"

namespace
{
std::function<juce::uint32()>& source()
{
    // Built on first use, so static initialisers can call it.
    static std::function<juce::uint32()> s;
    return s;
}
} // namespace

namespace sxclock
{
juce::uint32 nowMs() noexcept
{
    auto& s = source();
    return s ? s() : juce::Time::getMillisecondCounter();
}

void setSource (std::function<juce::uint32()> newSource)
{
    source() = std::move (newSource);
}
} // namespace sxclock

SxManualClock::SxManualClock (juce::uint32 startMs)
    : current (startMs)
{
    sxclock::setSource ([this] { return current; });
}

SxManualClock::~SxManualClock()
{
    sxclock::setSource ({});
}
