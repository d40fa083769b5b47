#include "imagecore/pixels/SeededRandom.h"
#include <atomic>

namespace
{
struct ThreadRandom
{
    juce::Random random { 0 };
    bool seeded = false;
};

std::atomic<int> unseededStart { -1 };

ThreadRandom& threadRandom()
{
    thread_local ThreadRandom r;
    return r;
}

// A generator nobody seeded starts somewhere new each run, unless a test fixed where.
ThreadRandom& seededThreadRandom()
{
    auto& r = threadRandom();
    if (! r.seeded)
    {
        if (const int start = unseededStart.load (std::memory_order_relaxed); start >= 0)
            r.random.setSeed (start);
        else
            r.random.setSeedRandomly();
        r.seeded = true;
    }
    return r;
}
} // namespace

float randomFloatAt (int x, int y)
{
    // Products modulo 2^32, unsigned: the key is never negative.
    const juce::uint32 ux = (juce::uint32) x;
    const juce::uint32 uy = (juce::uint32) y;
    const juce::uint32 key = ((ux + 0x1234u) * (ux + 0x49AEu)) ^ ((uy + 0xEAEAu) * (uy + 0xABCDu));
    auto& r = threadRandom();
    r.random.setSeed ((juce::int64) key);
    return r.random.nextFloat();
}

void seedGlobalRandom (int seed)
{
    auto& r = threadRandom();
    r.random.setSeed ((juce::int64) seed);
    r.seeded = true;
}

void setUnseededRandomStartForTesting (int seed) noexcept
{
    unseededStart.store (seed < 0 ? -1 : seed, std::memory_order_relaxed);
}

float nextGlobalRandomFloat()
{
    return seededThreadRandom().random.nextFloat();
}

juce::int64 takeGlobalRandomDraws (juce::int64 count)
{
    auto& r = seededThreadRandom();
    const juce::int64 start = r.random.getSeed();
    r.random.setSeed (randomStateAfter (start, count));
    return start;
}

juce::int64 randomStateAfter (juce::int64 state, juce::int64 draws) noexcept
{
    // The framework's generator steps s -> (s * a + c) mod 2^48. n steps at once are one such
    // map too, composed by squaring: (a, c) after (a, c) is (a * a, c * a + c).
    if (draws <= 0)
        return state;
    constexpr juce::uint64 mask = 0xffffffffffffull;
    juce::uint64 stepA = 0x5deece66dull, stepC = 11, a = 1, c = 0;
    for (juce::uint64 n = (juce::uint64) draws; n != 0; n >>= 1)
    {
        if ((n & 1) != 0)
        {
            a = (a * stepA) & mask;
            c = (c * stepA + stepC) & mask;
        }
        stepC = (stepC * stepA + stepC) & mask;
        stepA = (stepA * stepA) & mask;
    }
    return (juce::int64) (((juce::uint64) state * a + c) & mask);
}

namespace
{
juce::uint32& crtState() noexcept
{
    thread_local juce::uint32 state = 1;
    return state;
}
} // namespace

void crtSrand (unsigned int seed) noexcept
{
    crtState() = (juce::uint32) seed;
}

int crtRand() noexcept
{
    juce::uint32& state = crtState();
    state = state * 214013u + 2531011u;
    return (int) ((state >> 16) & 0x7fffu);
}
