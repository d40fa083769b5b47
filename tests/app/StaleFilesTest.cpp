#include "app/SaveFixtures.h"
#include "app/StaleFiles.h"
#include "app/TarnishworksAppComponent.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "platform/FileClaims.h"
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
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

// A save stopped part-way: a child process starts writing target through the writer that every
// picture, project and unattended-run save goes through, writes part of the file and then waits,
// with its temporary beside target, until it is killed (kill -9: no clean-up runs). The parent
// waits for the child's word that the temporary exists, not for a time.
class SaveInFlight
{
public:
    explicit SaveInFlight (const juce::File& target)
    {
        int ready[2], hold[2];
        if (::pipe (ready) != 0)
            return;
        if (::pipe (hold) != 0)
        {
            ::close (ready[0]);
            ::close (ready[1]);
            return;
        }
        pid = ::fork();
        if (pid == 0)
        {
            ::close (ready[0]);
            ::close (hold[1]);
            ImageFileWriters::writeAtomically (target,
                                               [&] (juce::OutputStream& out)
                                               {
                                                   out.writeText ("the first half of a pict", false, false, nullptr);
                                                   out.flush();
                                                   [[maybe_unused]] const auto told = ::write (ready[1], "w", 1);
                                                   // Waits for ever: the parent kills it, and a parent
                                                   // that dies first ends it as a kill would.
                                                   char c;
                                                   [[maybe_unused]] const auto got = ::read (hold[0], &c, 1);
                                                   ::_exit (0);
                                                   return false;
                                               });
            ::_exit (1);
        }
        ::close (ready[1]);
        ::close (hold[0]);
        holdOpen = hold[1];
        char c = 0;
        const bool writing = pid > 0 && ::read (ready[0], &c, 1) == 1;
        ::close (ready[0]);
        if (! writing)
            return;
        const auto left = target.getParentDirectory().findChildFiles (
            juce::File::findFiles, false, juce::String (PartialFile::reservedPrefix) + juce::String (pid) + "-*");
        if (left.size() == 1)
            temporary = left[0];
    }
    ~SaveInFlight()
    {
        kill();
        if (holdOpen >= 0)
            ::close (holdOpen);
    }
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }
    SaveInFlight (const SaveInFlight&) = delete;
    SaveInFlight& operator= (const SaveInFlight&) = delete;

    pid_t pid = -1;
    // The save's temporary; no file when the child did not get that far.
    juce::File temporary;

private:
    int holdOpen = -1;
};

// Everything under a folder, links not followed: each path with its kind and its content (a
// file's bytes, a link's target).
std::map<std::string, std::string> everythingUnder (const juce::File& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator (root.getFullPathName().toStdString()))
    {
        const auto status = entry.symlink_status();
        auto& what = found[entry.path().string()];
        if (fs::is_symlink (status))
            what = "link to " + fs::read_symlink (entry.path()).string();
        else if (fs::is_directory (status))
            what = "folder";
        else
            what = "file " + juce::File (entry.path().string()).loadFileAsString().toStdString();
    }
    return found;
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

    // A write beside a file of the user's is recorded too, with the folder it goes to, and leaves
    // no record behind once it is done.
    tw::test::TempFolder outside;
    {
        const PartialFile pending (outside.file ("out.png"));
        EXPECT_TRUE (PartialFile::hasReservedName (pending.getFile().getFileName()));
        ASSERT_EQ (recordsLeft (app), 1);
        const auto text =
            PartialFile::pendingWritesFolder (app).findChildFiles (juce::File::findFiles, false)[0].loadFileAsString();
        const auto record = PartialFile::parseRecord (text);
        ASSERT_TRUE (record.has_value()) << text;
        EXPECT_TRUE (record->besideUserFile);
        EXPECT_EQ (record->path, pending.getFile().getFullPathName());
        pending.getFile().replaceWithText ("picture");
        EXPECT_TRUE (pending.overwriteTargetFileWithTemporary());
    }
    EXPECT_EQ (recordsLeft (app), 0);
    EXPECT_EQ (outside.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (outside.get().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (outside.file ("out.png").loadFileAsString(), "picture");
}

// A save beside a file of the user's that was killed part-way: the next start removes the
// temporary while it is still the one the save made, and nothing else, whatever happened to its
// place meanwhile.
TEST (StaleFiles, ATemporaryBesideAUsersFileIsRemovedOnlyWhileItIsStillOurs)
{
    tw::test::ScopedUserFolders folders;
    const auto app = GenericAppServices::getInstance().getApplicationDataFolder();
    ASSERT_TRUE (app.createDirectory());
    const juce::String partial (PartialFile::reservedPrefix);

    struct Case
    {
        const char* what;
        // The folder the save goes into, in the user's home folder.
        const char* saveInto;
        // What becomes of the place after the kill, before the next start.
        std::function<void (const juce::File& home, const juce::File& temporary)> change;
        bool removed;
    };
    const Case cases[] = {
        { "the temporary as the save left it", "Pictures", [] (const juce::File&, const juce::File&) {}, true },
        { "the chosen folder reached through a link", "Linked", [] (const juce::File&, const juce::File&) {}, true },
        { "a link at the recorded path, to a file of the user's", "Pictures",
          [] (const juce::File& home, const juce::File& temp)
          {
              temp.deleteFile();
              ASSERT_TRUE (link (temp, home.getChildFile ("Elsewhere/photo.jpg").getFullPathName().toRawUTF8()));
          },
          false },
        { "another name under the prefix", "Pictures",
          [partial] (const juce::File&, const juce::File& temp)
          { ASSERT_TRUE (temp.moveFileTo (temp.getSiblingFile (partial + "1-1-00000001.png"))); },
          false },
        { "a folder at the recorded path", "Pictures",
          [] (const juce::File&, const juce::File& temp)
          {
              temp.deleteFile();
              make (temp.getChildFile ("inside.txt"));
          },
          false },
        { "the chosen folder replaced by another of its name", "Pictures",
          [] (const juce::File& home, const juce::File& temp)
          {
              ASSERT_TRUE (home.getChildFile ("Pictures").moveFileTo (home.getChildFile ("Pictures before")));
              make (temp);
          },
          false },
        { "the link on the way now leading to another folder", "Linked",
          [] (const juce::File& home, const juce::File& temp)
          {
              const auto linked = home.getChildFile ("Linked");
              linked.deleteFile();
              ASSERT_TRUE (link (linked, "Elsewhere"));
              make (temp);
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tw::test::TempFolder home;
        // The user's earlier picture of the name the save writes, and other files of theirs: the
        // comparison of everything below the home folder shows them untouched.
        make (home.file ("Pictures/out.png"));
        make (home.file ("Pictures/notes.txt"));
        make (home.file ("Elsewhere/photo.jpg"));
        ASSERT_TRUE (link (home.file ("Linked"), "Pictures"));

        juce::File temporary;
        {
            SaveInFlight save (home.file (c.saveInto).getChildFile ("out.png"));
            ASSERT_TRUE (save.temporary.existsAsFile());
            temporary = save.temporary;
        }
        ASSERT_EQ (recordsLeft (app), 1);
        c.change (home.get(), temporary);
        auto expected = everythingUnder (home.get());
        if (c.removed)
        {
            // Where the temporary really lies (the save may have reached the folder by a link).
            const auto real = home.file ("Pictures").getChildFile (temporary.getFileName());
            ASSERT_EQ (expected.erase (real.getFullPathName().toStdString()), 1u);
        }

        EXPECT_EQ (StaleFiles::removeLeftovers (app), c.removed ? 1 : 0);
        EXPECT_EQ (everythingUnder (home.get()), expected);
        EXPECT_EQ (recordsLeft (app), 0);
    }
}

// The whole road: a save beside the user's file stops part-way, and while its process runs
// nothing touches its temporary; once it is killed, the next start of the program removes the
// temporary and changes nothing else in the user's folders.
TEST (StaleFiles, ASaveKilledPartWayIsCleanedUpAtTheNextStart)
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder home;
    const auto app = GenericAppServices::getInstance().getApplicationDataFolder();
    ASSERT_TRUE (app.createDirectory()); // an earlier start made it
    const auto target = home.file ("Pictures/holiday.png");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText ("the picture saved before"));
    make (home.file ("Pictures/holiday.jpg"));
    make (home.file ("Pictures/.hidden"));
    // Hidden files under the prefix that no record of ours names.
    make (home.file ("Pictures/" + juce::String (PartialFile::reservedPrefix) + "1-1-00000001.png"));
    make (home.file ("Pictures/Album/" + juce::String (PartialFile::reservedPrefix) + "1-2-00000002.png"));

    SaveInFlight save (target);
    ASSERT_TRUE (save.temporary.existsAsFile());
    EXPECT_EQ (save.temporary.getParentDirectory(), target.getParentDirectory());
    EXPECT_EQ (recordsLeft (app), 1);

    // The saving process still runs: even a clean-up that runs alone leaves its write be.
    EXPECT_EQ (StaleFiles::removeLeftovers (app), 0);
    EXPECT_TRUE (save.temporary.existsAsFile());
    EXPECT_EQ (recordsLeft (app), 1);

    save.kill();
    auto expected = everythingUnder (home.get());
    ASSERT_EQ (expected.erase (save.temporary.getFullPathName().toStdString()), 1u);

    {
        tw::test::SaveTestComponent nextStart;
    }
    EXPECT_FALSE (save.temporary.exists());
    EXPECT_EQ (everythingUnder (home.get()), expected);
    EXPECT_EQ (target.loadFileAsString(), "the picture saved before");
    EXPECT_EQ (recordsLeft (app), 0);
}
