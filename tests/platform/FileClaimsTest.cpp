#include "platform/FileClaims.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (FileClaims, RenameIfAbsentNeverReplaces)
{
    tw::test::TempFolder tmp;
    struct Case
    {
        const char* target;
        bool targetExists;
        tw::platform::ClaimResult expected;
    };
    const Case cases[] = {
        { "free.png", false, tw::platform::ClaimResult::claimed },
        { "taken.png", true, tw::platform::ClaimResult::taken },
        { "no/such/folder/x.png", false, tw::platform::ClaimResult::failed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        const auto source = tmp.file ("source.tmp");
        ASSERT_TRUE (source.replaceWithText ("new"));
        const auto target = tmp.file (c.target);
        if (c.targetExists)
        {
            ASSERT_TRUE (target.replaceWithText ("old"));
        }
        EXPECT_EQ (tw::platform::renameIfAbsent (source, target), c.expected);
        if (c.expected == tw::platform::ClaimResult::claimed)
        {
            EXPECT_FALSE (source.exists());
            EXPECT_EQ (target.loadFileAsString(), "new");
        }
        else
        {
            EXPECT_EQ (source.loadFileAsString(), "new");
            if (c.targetExists)
            {
                EXPECT_EQ (target.loadFileAsString(), "old");
            }
        }
        source.deleteFile();
    }
}

TEST (FileClaims, InstanceLockIsSoleOnlyWithoutOtherInstances)
{
    tw::test::TempFolder tmp;
    const auto lockFile = tmp.file ("instances.lock");
    {
        tw::platform::InstanceLock first (lockFile);
        EXPECT_TRUE (first.tryBecomeSole());
        first.shareAgain();

        // Another process holding the lock shared (a second running instance) keeps this one
        // from becoming sole, and its end, however abrupt, releases it.
        int toChild[2], fromChild[2];
        ASSERT_EQ (pipe (toChild), 0);
        ASSERT_EQ (pipe (fromChild), 0);
        const pid_t child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            tw::platform::InstanceLock other (lockFile);
            char c = 'r';
            (void) ! write (fromChild[1], &c, 1);
            (void) ! read (toChild[0], &c, 1);
            _exit (0);
        }
        char c = 0;
        ASSERT_EQ (read (fromChild[0], &c, 1), 1);
        EXPECT_FALSE (first.tryBecomeSole());
        kill (child, SIGKILL);
        int status = 0;
        waitpid (child, &status, 0);
        EXPECT_TRUE (first.tryBecomeSole());
        first.shareAgain();
        for (int fd : { toChild[0], toChild[1], fromChild[0], fromChild[1] })
            close (fd);
    }
}
