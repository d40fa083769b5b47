/*
 * Checks that the message thread is told apart from a worker, and that the aborting check names
 * the file and line it was given.
 */
#include "platform/ThreadChecks.h"
#include <gtest/gtest.h>
#include <thread>

TEST (ThreadChecks, TheMessageThreadPassesAndAWorkerDoesNot)
{
    EXPECT_TRUE (tw::platform::onMessageThreadOrNone());
    // Starts as true, so only the worker's answer can make it false.
    bool onWorker = true;
    std::thread worker ([&onWorker] { onWorker = tw::platform::onMessageThreadOrNone(); });
    worker.join();
    EXPECT_FALSE (onWorker);
}

TEST (ThreadChecksDeathTest, ACallOffTheMessageThreadAbortsNamingThePlace)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            std::thread worker ([] { tw::platform::checkMessageThread ("Somewhere.cpp", 42); });
            worker.join();
        },
        "Somewhere\\.cpp:42: called off the message thread");
}
