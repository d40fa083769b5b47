#include "app/SaveFixtures.h"
#include "app/StaleFiles.h"
#include "app/TarnishworksAppComponent.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/base/PartialFile.h"
#include "platform/FileClaims.h"
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
juce::File make (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}

// A record of a pending write, as a process that was killed in the middle of it leaves one. The
// records made here name process 0, which is never a running program.
void record (const juce::File& app, const juce::String& recordName, const juce::String& path)
{
    const auto records = PartialFile::pendingWritesFolder (app);
    records.createDirectory();
    records.getChildFile (recordName).replaceWithText (path);
}

int recordsLeft (const juce::File& app)
{
    return PartialFile::pendingWritesFolder (app).getNumberOfChildFiles (juce::File::findFiles);
}

bool link (const juce::File& linkFile, const char* target)
{
    return ::symlink (target, linkFile.getFullPathName().toRawUTF8()) == 0;
}

// Runs the start-up clean-up in a child process and waits at most the given time for it: a walk
// that never ends fails the test instead of hanging it. The child's exit status is the number of
// files removed; -1 when it did not finish in time.
int cleanUpWithin (const juce::File& app, int seconds)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (juce::jmin (StaleFiles::removeLeftovers (app), 255));
    if (child < 0)
        return -1;
    for (int waited = 0; waited < seconds * 100; ++waited)
    {
        int status = 0;
        if (::waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        ::usleep (10000);
    }
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    return -1;
}
} // namespace

TEST (StaleFiles, StartUpRemovesWhatAKilledInstanceLeftWhenItRunsAlone)
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder outside;
    const auto app = folders.tmp.get().getChildFile ("Tarnishworks");
    const juce::String partial (PartialFile::reservedPrefix);

    // Recorded temporaries inside the application folder, and the swap files by their names.
    const juce::File leftovers[] = {
        make (app.getChildFile (partial + "0-1-0badf00d.plist")),
        make (app.getChildFile ("EffectPresets/Worn/" + partial + "0-2-00c0ffee.pre")),
        make (app.getChildFile ("origBeforeEdit.tmp")),
        make (app.getChildFile ("12.tmp")),
    };
    record (app, "0-1-0badf00d.txt", leftovers[0].getFullPathName());
    record (app, "0-2-00c0ffee.txt", leftovers[1].getFullPathName());

    const juce::File keep[] = {
        // The user's own preset whose name looks like an old temporary name, with its picture.
        make (app.getChildFile ("EffectPresets/Worn/Warm_temp1.pre")),
        make (app.getChildFile ("EffectPresets/Worn/Warm_temp1.jpg")),
        make (app.getChildFile ("EffectPresets/Grunge/Grunge 03.kvp")),
        make (app.getChildFile ("Tarnishworks (damaged 1).plist")),
        make (app.getChildFile ("Tarnishworks_temp5e1f.plist")),
        make (app.getChildFile ("ImageCache/abc.jpg")),
        make (app.getChildFile ("ImageCache/3.tmp")), // swap files lie in the folder itself only
        make (app.getChildFile ("notes.tmp")),
        // An unrecorded file under the reserved prefix is not known to be ours.
        make (app.getChildFile (partial + "9-9-12345678.png")),
        // Pictures the user saved elsewhere, and a partial file beside one of them.
        make (outside.file ("out.jpg")),
        make (outside.file (partial + "0-3-deadbeef.jpg")),
        make (outside.file ("out_temp1234abcd.jpg")),
    };
    // Records naming files outside the folder, or inside it by a way out and back, or files that
    // are no temporaries: none is a licence to delete anything.
    record (app, "0-3-deadbeef.txt", outside.file (partial + "0-3-deadbeef.jpg").getFullPathName());
    record (app, "0-4.txt", outside.file ("out_temp1234abcd.jpg").getFullPathName());
    record (app, "0-5.txt",
            app.getFullPathName() + "/../" + outside.get().getFileName() + "/" + partial + "0-3-deadbeef.jpg");
    record (app, "0-6.txt", app.getChildFile ("EffectPresets/Worn/Warm_temp1.pre").getFullPathName());
    record (app, "0-7.txt", app.getFullPathName() + "2/" + partial + "x.png");

    {
        // Another instance is running: it may be writing those files right now.
        tw::platform::InstanceLock other (app.getChildFile (".instances.lock"));
        TarnishworksAppComponent second;
        second.initialiseApp();
        for (const auto& f : leftovers)
            EXPECT_TRUE (f.exists()) << f.getFullPathName();
    }

    TarnishworksAppComponent alone;
    alone.initialiseApp();
    for (const auto& f : leftovers)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();
    for (const auto& f : keep)
        EXPECT_TRUE (f.exists()) << f.getFullPathName();
    EXPECT_EQ (recordsLeft (app), 0);
}

TEST (StaleFiles, AKilledWriteIsRemovedAtTheNextStart)
{
    tw::test::ScopedUserFolders folders;
    const auto app = GenericAppServices::getInstance().getApplicationDataFolder();
    const auto target = app.getChildFile ("EffectPresets/Worn/Dusk.pre");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText ("the old preset"));

    // A process that dies while it writes: half the new file is on disk, nothing is cleaned up.
    const pid_t child = ::fork();
    if (child == 0)
    {
        PartialFile temp (target);
        juce::FileOutputStream out (temp.getFile());
        out.writeText ("half of the n", false, false, nullptr);
        out.flush();
        ::_exit (0);
    }
    ASSERT_GT (child, 0);
    ::waitpid (child, nullptr, 0);
    const auto left = target.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                  juce::String (PartialFile::reservedPrefix) + "*");
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (recordsLeft (app), 1);

    EXPECT_EQ (StaleFiles::removeLeftovers (app), 1);
    EXPECT_FALSE (left[0].exists());
    EXPECT_EQ (recordsLeft (app), 0);
    EXPECT_EQ (target.loadFileAsString(), "the old preset");
}

TEST (StaleFiles, SymbolicLinksAreNeverFollowed)
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder home;
    const auto app = folders.tmp.get().getChildFile ("Tarnishworks");
    const juce::String partial (PartialFile::reservedPrefix);
    const juce::File users[] = {
        make (home.file ("Documents/thesis_temp2.odt")),
        make (home.file ("Documents/12.tmp")),
        make (home.file ("Documents/" + partial + "1-1-00000001.png")),
    };
    ASSERT_TRUE (app.createDirectory());
    ASSERT_TRUE (link (app.getChildFile ("home"), home.get().getFullPathName().toRawUTF8()));
    // A swap file's name on a link to the user's file, and a record that reaches a file through
    // the link.
    ASSERT_TRUE (link (app.getChildFile ("origBeforeEdit.tmp"), users[1].getFullPathName().toRawUTF8()));
    record (app, "0-8.txt", app.getChildFile ("home/Documents/" + partial + "1-1-00000001.png").getFullPathName());
    ASSERT_TRUE (PartialFile::pendingWritesFolder (app).getChildFile ("0-8.txt").existsAsFile());

    EXPECT_EQ (cleanUpWithin (app, 30), 0);
    for (const auto& f : users)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
    EXPECT_EQ (recordsLeft (app), 0);

    // Records in a folder the records folder links to are not read either.
    PartialFile::pendingWritesFolder (app).deleteRecursively();
    const auto elsewhere = home.file ("records");
    ASSERT_TRUE (elsewhere.createDirectory());
    elsewhere.getChildFile ("0-9.txt").replaceWithText (users[2].getFullPathName());
    ASSERT_TRUE (link (PartialFile::pendingWritesFolder (app), elsewhere.getFullPathName().toRawUTF8()));
    EXPECT_EQ (cleanUpWithin (app, 30), 0);
    EXPECT_TRUE (users[2].existsAsFile());
}

TEST (StaleFiles, LinksBackIntoTheFolderEndAtOnce)
{
    tw::test::ScopedUserFolders folders;
    const auto app = folders.tmp.get().getChildFile ("Tarnishworks");
    const auto temp = make (app.getChildFile (juce::String (PartialFile::reservedPrefix) + "4-4-00000004.kvp"));
    const auto swap = make (app.getChildFile ("origBeforeEdit.tmp"));
    record (app, "0-10.txt", temp.getFullPathName());
    ASSERT_TRUE (link (app.getChildFile ("a"), "."));
    ASSERT_TRUE (link (app.getChildFile ("b"), "."));

    EXPECT_EQ (cleanUpWithin (app, 30), 2) << "the clean-up did not finish within 30 s, or removed other files";
    EXPECT_FALSE (temp.exists());
    EXPECT_FALSE (swap.exists());
    EXPECT_TRUE (app.getChildFile ("a").isSymbolicLink());
}

TEST (StaleFiles, RecordOfAWriteLastsWhileItMayExist)
{
    tw::test::ScopedUserFolders folders;
    const auto app = GenericAppServices::getInstance().getApplicationDataFolder();
    const auto target = app.getChildFile ("Tarnishworks.plist");
    {
        const PartialFile pending (target);
        EXPECT_TRUE (PartialFile::hasReservedName (pending.getFile().getFileName()));
        EXPECT_EQ (pending.getFile().getParentDirectory(), app);
        ASSERT_EQ (recordsLeft (app), 1);
        EXPECT_EQ (
            PartialFile::pendingWritesFolder (app).findChildFiles (juce::File::findFiles, false)[0].loadFileAsString(),
            pending.getFile().getFullPathName());
        pending.getFile().replaceWithText ("unfinished");
    }
    EXPECT_EQ (recordsLeft (app), 0);
    EXPECT_EQ (app.getNumberOfChildFiles (juce::File::findFiles), 0) << "a failed write leaves nothing";

    // Writes elsewhere are not recorded: nothing outside the folder is ever swept.
    tw::test::TempFolder outside;
    {
        const PartialFile pending (outside.file ("out.png"));
        EXPECT_TRUE (PartialFile::hasReservedName (pending.getFile().getFileName()));
        EXPECT_EQ (recordsLeft (app), 0);
        pending.getFile().replaceWithText ("picture");
        EXPECT_TRUE (pending.overwriteTargetFileWithTemporary());
    }
    EXPECT_EQ (outside.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (outside.get().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (outside.file ("out.png").loadFileAsString(), "picture");
}
