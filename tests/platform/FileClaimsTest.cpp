/*
 * Checks two ways of creating a file without replacing another, and a lock file shared between
 * running instances. The two claim tests walk tables of targets that are free, taken or in a
 * missing folder, then read the disk to see that a refused claim changed nothing. The lock test
 * forks a second process that holds the same lock, with pipes keeping the two in step.
 */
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
        // Made again on each turn, because a successful claim moves the source away.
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
            // A refused rename leaves the source whole, so the caller still has its data and can
            // try another name.
            EXPECT_EQ (source.loadFileAsString(), "new");
            if (c.targetExists)
            {
                EXPECT_EQ (target.loadFileAsString(), "old");
            }
        }
        source.deleteFile();
    }
}

TEST (FileClaims, WriteNewFileWritesWholeFilesAndNeverReplaces)
{
    tw::test::TempFolder tmp;
    // Larger than one write may take, and with every byte value.
    juce::MemoryBlock big (3 << 20);
    // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so a repeated or
    // misplaced stretch shows up. Index 0 gives 0, while index 256 gives 1792 + 1, which is 1 as a
    // byte.
    for (size_t i = 0; i < big.getSize(); ++i)
        big[i] = (char) (i * 7 + i / 251);
    struct Case
    {
        const char* target;
        const char* existing; // what the target holds before, if anything
        const juce::MemoryBlock* bytes;
        tw::platform::ClaimResult expected;
    };
    // Zero bytes still make a claim: the empty case must leave a file that exists and reads back
    // empty.
    const juce::MemoryBlock empty, small ("preset", 6);
    const Case cases[] = {
        { "new.preset", nullptr, &small, tw::platform::ClaimResult::claimed },
        { "big.bin", nullptr, &big, tw::platform::ClaimResult::claimed },
        { "empty.preset", nullptr, &empty, tw::platform::ClaimResult::claimed },
        { "taken.preset", "old", &small, tw::platform::ClaimResult::taken },
        { "no/such/folder/x.preset", nullptr, &small, tw::platform::ClaimResult::failed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        const auto target = tmp.file (c.target);
        if (c.existing != nullptr)
        {
            ASSERT_TRUE (target.replaceWithText (c.existing));
        }
        EXPECT_EQ (tw::platform::writeNewFile (target, c.bytes->getData(), c.bytes->getSize()), c.expected);
        juce::MemoryBlock read;
        if (c.expected == tw::platform::ClaimResult::claimed)
        {
            ASSERT_TRUE (target.loadFileAsData (read));
            EXPECT_TRUE (read == *c.bytes);
        }
        else if (c.existing != nullptr)
        {
            EXPECT_EQ (target.loadFileAsString(), c.existing);
        }
        else
        {
            // Reached by the missing-folder case: the write must neither create the folders on the
            // way nor leave a file.
            EXPECT_FALSE (target.exists());
        }
    }
    // Nothing but the files asked for was left in the folder.
    EXPECT_EQ (
        tmp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 4);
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
        // Both pipes must exist before the fork, so that parent and child inherit the same ends.
        ASSERT_EQ (pipe (toChild), 0);
        ASSERT_EQ (pipe (fromChild), 0);
        const pid_t child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            // The byte is sent only once this lock object exists, so the parent's read returns
            // after the child has its share. The child then blocks in its own read, since nobody
            // writes to toChild and the child's own copy of the write end prevents an end-of-file.
            // It holds the lock until it is killed.
            tw::platform::InstanceLock other (lockFile);
            char c = 'r';
            (void) ! write (fromChild[1], &c, 1);
            (void) ! read (toChild[0], &c, 1);
            _exit (0);
        }
        char c = 0;
        ASSERT_EQ (read (fromChild[0], &c, 1), 1);
        EXPECT_FALSE (first.tryBecomeSole());
        // SIGKILL lets no destructor run in the child, so the release has to come from the process
        // ending. waitpid returns once the child is gone, which is why the next attempt cannot
        // race with its exit.
        kill (child, SIGKILL);
        int status = 0;
        waitpid (child, &status, 0);
        EXPECT_TRUE (first.tryBecomeSole());
        first.shareAgain();
        for (int fd : { toChild[0], toChild[1], fromChild[0], fromChild[1] })
            close (fd);
    }
}
