#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SeededRandom.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST (TestSwitches, ForcedProcessorCountIsSeenUntilReleased)
{
    const int real = getNumberOfCpus();
    for (int count : { 1, 2, 3, 4 })
    {
        ScopedNumberOfCpusForTesting forced (count);
        EXPECT_EQ (getNumberOfCpus(), count);
        int seenElsewhere = 0;
        std::thread ([&] { seenElsewhere = getNumberOfCpus(); }).join();
        EXPECT_EQ (seenElsewhere, count);
    }
    EXPECT_EQ (getNumberOfCpus(), real);
}

TEST (TestSwitches, CrtRandGivesTheClassicSequencePerThread)
{
    // The first draws of the C runtime generator from its start (seed 1) and from seed 12345,
    // worked out from state * 214013 + 2531011, bits 16..30.
    std::vector<int> fromStart, fromSeed;
    std::thread (
        [&]
        {
            for (int i = 0; i < 5; ++i)
                fromStart.push_back (crtRand());
            crtSrand (12345);
            for (int i = 0; i < 3; ++i)
                fromSeed.push_back (crtRand());
        })
        .join();
    EXPECT_EQ (fromStart, (std::vector<int> { 41, 18467, 6334, 26500, 19169 }));
    EXPECT_EQ (fromSeed, (std::vector<int> { 7584, 19164, 25795 }));

    // A thread's draws leave every other thread's sequence alone.
    crtSrand (1);
    const int first = crtRand();
    std::thread (
        []
        {
            for (int i = 0; i < 100; ++i)
                crtRand();
        })
        .join();
    EXPECT_EQ (first, 41);
    EXPECT_EQ (crtRand(), 18467);
}
