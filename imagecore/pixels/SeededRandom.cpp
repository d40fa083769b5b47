#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxRowOps.h"
#include <immintrin.h>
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

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // GCC 12 and its own AVX-512 intrinsics
#pragma GCC diagnostic ignored "-Wuninitialized"
__attribute__ ((target ("avx512f,avx512dq,avx512vl"))) int fillEightAbreastAvx512 (juce::uint64& seed, float* out,
                                                                                   int count, juce::uint64 a,
                                                                                   juce::uint64 c,
                                                                                   juce::uint64 mask) noexcept
{
    // Lane k holds the state of draw i + k; each lane moves eight steps (s * a^8 + c8) at a time.
    juce::uint64 a8 = 1, c8 = 0;
    for (int k = 0; k < 8; ++k)
    {
        c8 = (c8 * a + c) & mask;
        a8 = (a8 * a) & mask;
    }
    alignas (64) juce::uint64 start[8];
    juce::uint64 s = seed;
    for (auto& lane : start)
        lane = s = (s * a + c) & mask;
    __m512i states = _mm512_load_si512 (start), last = states;
    const __m512i stepA = _mm512_set1_epi64 ((long long) a8), stepC = _mm512_set1_epi64 ((long long) c8),
                  keep = _mm512_set1_epi64 ((long long) mask);
    // (float) (uint32) (s >> 16) / 2^32 is a product by 2^-32, exact; a result of 1 becomes the
    // largest float under 1.
    const __m256 scale = _mm256_set1_ps (1.0f / 4294967296.0f), one = _mm256_set1_ps (1.0f),
                 underOne = _mm256_set1_ps (1.0f - std::numeric_limits<float>::epsilon());
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i bits = _mm512_cvtepi64_epi32 (_mm512_srli_epi64 (states, 16));
        const __m256 f = _mm256_mul_ps (_mm256_cvtepu32_ps (bits), scale);
        _mm256_storeu_ps (out + i, _mm256_mask_blend_ps (_mm256_cmp_ps_mask (f, one, _CMP_EQ_OQ), f, underOne));
        last = states;
        states = _mm512_and_si512 (_mm512_add_epi64 (_mm512_mullo_epi64 (states, stepA), stepC), keep);
    }
    seed = (juce::uint64) _mm256_extract_epi64 (_mm512_extracti64x4_epi64 (last, 1), 3);
    return i;
}
#pragma GCC diagnostic pop
} // namespace

int SxRandomFloats::fillEightAbreast (float* out, int count) noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512vl");
    if (! available || ! sxrows::hasAvx512())
        return 0;
    return fillEightAbreastAvx512 (seed, out, count, multiplier, increment, stateMask);
}
