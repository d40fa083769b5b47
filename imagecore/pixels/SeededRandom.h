#pragma once
// Repeatable random numbers for the effects: one generator per thread, and the same draws inline.
#include <JuceHeader.h>
#include <limits>

// The process-wide random generator of the effects. There is one generator per thread, each starting
// from seed 0 like the original single generator, so concurrent renders never race and a test can fix
// a sequence.

// A float in [0, 1) that depends only on (x, y): reseeds this thread's generator from the coordinates.
float randomFloatAt (int x, int y);
// Reseeds this thread's generator; a following run of nextGlobalRandomFloat is repeatable.
void seedGlobalRandom (int seed);
// For tests and benchmarks: a generator that was never seeded starts from seed (not negative)
// rather than from a random one, so a render on a thread made elsewhere repeats; -1 undoes it.
void setUnseededRandomStartForTesting (int seed) noexcept;
// The next float in [0, 1) of this thread's generator; seeds it randomly when it was never seeded.
float nextGlobalRandomFloat();
// Hands the next count draws of this thread's generator to other threads: returns the state they
// start from (a juce::Random made with it gives them in order) and moves this thread's generator
// past them, as count calls of nextGlobalRandomFloat would. Seeds it randomly when it was never seeded.
juce::int64 takeGlobalRandomDraws (juce::int64 count);
// The state of a juce::Random that started at state after draws more draws (any draw advances it
// by one step).
juce::int64 randomStateAfter (juce::int64 state, juce::int64 draws) noexcept;

// The classic C runtime generator, for the operations whose results were fixed by it: the state
// becomes state * 214013 + 2531011 and the result is bits 16..30 (0..32767). One state per thread,
// starting at 1, so concurrent operations never race and a test can fix a sequence.
void crtSrand (unsigned int seed) noexcept;
int crtRand() noexcept;

// The floats juce::Random (state) gives, the same numbers in the same order, drawn inline for
// loops that take one per pixel.
class SxRandomFloats
{
public:
    explicit SxRandomFloats (juce::int64 state) noexcept
        : seed ((juce::uint64) state)
    {
    }
    float next() noexcept
    {
        seed = step (seed);
        return toFloat (seed);
    }
    // The next count floats into out, as count calls of next would give them. Four steps of the
    // generator are worked out side by side (each four steps ahead of where it last was), so the
    // multiplications do not wait for one another as in a run of next.
    // Where the processor has AVX-512 (with its 64-bit products), eight steps side by side.
    void fill (float* out, int count) noexcept
    {
        constexpr juce::uint64 a2 = (multiplier * multiplier) & stateMask;
        constexpr juce::uint64 a3 = (a2 * multiplier) & stateMask;
        constexpr juce::uint64 a4 = (a3 * multiplier) & stateMask;
        constexpr juce::uint64 c4 = (increment * ((a3 + a2 + multiplier + 1) & stateMask)) & stateMask;
        int i = count >= 16 ? fillEightAbreast (out, count) : 0;
        if (count - i >= 8)
        {
            juce::uint64 s0 = step (seed), s1 = step (s0), s2 = step (s1), s3 = step (s2);
            for (; i + 4 <= count; i += 4)
            {
                out[i] = toFloat (s0);
                out[i + 1] = toFloat (s1);
                out[i + 2] = toFloat (s2);
                out[i + 3] = toFloat (s3);
                seed = s3;
                s0 = (s0 * a4 + c4) & stateMask;
                s1 = (s1 * a4 + c4) & stateMask;
                s2 = (s2 * a4 + c4) & stateMask;
                s3 = (s3 * a4 + c4) & stateMask;
            }
        }
        for (; i < count; ++i)
            out[i] = next();
    }

private:
    // The whole eights of count filled, when the processor allows; returns how many (0 when not).
    int fillEightAbreast (float* out, int count) noexcept;

    static constexpr juce::uint64 multiplier = 0x5deece66dull, increment = 11, stateMask = 0xffffffffffffull;
    static juce::uint64 step (juce::uint64 s) noexcept { return (s * multiplier + increment) & stateMask; }
    static float toFloat (juce::uint64 s) noexcept
    {
        const float result = (float) (juce::uint32) (s >> 16) / 4294967296.0f;
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    juce::uint64 seed;
};
