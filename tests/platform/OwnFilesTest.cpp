/*
 * Checks bounded reading and recursive listing against a real temporary folder holding regular
 * files, symbolic links, folders and a named pipe. Both tests lay out their tree first and then
 * run a table of cases over it, so a new case has to fit the entries already made. The first also
 * watches that no read gets stuck on the pipe; the second compares the found files as one string
 * of sorted relative paths.
 */
#include "platform/OwnFiles.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Relative paths keep the result independent of where the temporary folder lies, and the
// case-sensitive sort keeps it independent of the order in which the walk meets the files.
juce::StringArray namesOf (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    names.sort (false);
    return names;
}
} // namespace

TEST (OwnFiles, ReadsOnlyRegularFilesWithinTheBound)
{
    tw::test::TempFolder tmp;
    ASSERT_TRUE (tmp.file ("small.txt").replaceWithText ("twelve bytes"));
    ASSERT_TRUE (tmp.file ("sub").createDirectory());
    ASSERT_TRUE (tw::test::makePipe (tmp.file ("pipe.plist")));
    // The targets are relative, so the system resolves them from the folder holding the link, not
    // from the working directory.
    ASSERT_EQ (::symlink ("small.txt", tmp.file ("link.txt").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("pipe.plist", tmp.file ("pipe-link.plist").getFullPathName().toRawUTF8()), 0);
    // This link names itself, so resolving it ends in an error instead of a file.
    ASSERT_EQ (::symlink ("loop", tmp.file ("loop").getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* name;
        juce::int64 maxBytes;
        const char* expected; // nullptr: refused
    };
    // The text is exactly 12 bytes long: a bound of 12 still reads it, while 11 refuses it as a
    // whole rather than cutting it short.
    const Case cases[] = {
        { "small.txt", 12, "twelve bytes" }, { "small.txt", 11, nullptr },
        { "link.txt", 100, "twelve bytes" }, { "pipe.plist", 100, nullptr },
        { "pipe-link.plist", 100, nullptr }, { "sub", 100, nullptr },
        { "missing", 100, nullptr },         { "loop", 100, nullptr },
    };
    // Must stand before the first read, since a plain open of a pipe for reading blocks while
    // nobody has it open for writing.
    tw::test::PipeWatchdog guard ({ tmp.file ("pipe.plist") });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " within " + juce::String (c.maxBytes));
        const auto text = tw::platform::readRegularTextFile (tmp.file (c.name), c.maxBytes);
        ASSERT_EQ (text.has_value(), c.expected != nullptr);
        if (text)
        {
            EXPECT_EQ (*text, c.expected);
        }
        // As a juce::String, == compares the text; on the bare const char* it would compare
        // addresses.
        const juce::String name (c.name);
        EXPECT_EQ (tw::platform::isRegularFile (tmp.file (name)), name == "small.txt" || name == "link.txt");
    }
    EXPECT_FALSE (guard.hadToRelease()) << "a read waited on the pipe";
}

TEST (OwnFiles, WalkListsRegularFilesAndNeverFollowsLinkedFolders)
{
    tw::test::TempFolder tmp;
    const auto root = tmp.file ("root");
    ASSERT_TRUE (root.getChildFile ("one/two/three").createDirectory());
    ASSERT_TRUE (root.getChildFile ("a.pre").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("a.jpg").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile (".hidden.pre").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("one/b.pre").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("one/two/c.pre").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("one/two/three/d.pre").replaceWithText ("x"));
    ASSERT_TRUE (tw::test::makePipe (root.getChildFile ("pipe.pre")));
    // Two links back into the tree: followed, they would make the walk branch without end.
    ASSERT_EQ (::symlink (".", root.getChildFile ("loop-a").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("..", root.getChildFile ("one/loop-b").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("a.pre", root.getChildFile ("linked.pre").getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* pattern;
        int maxDepth;
        bool hidden;
        int maxFiles;
        const char* expected; // sorted relative paths, joined by blanks
    };
    // Depth 0 lists the root folder alone; depth 2 reaches one/two/c.pre but not
    // one/two/three/d.pre.
    const Case cases[] = {
        { "*.pre", 0, true, 100, ".hidden.pre a.pre linked.pre" },
        { "*.pre", 0, false, 100, "a.pre linked.pre" },
        { "*.jpg;*.pre", 0, false, 100, "a.jpg a.pre linked.pre" },
        { "*.pre", 2, false, 100, "a.pre linked.pre one/b.pre one/two/c.pre" },
        { "*", 10, false, 100, "a.jpg a.pre linked.pre one/b.pre one/two/c.pre one/two/three/d.pre" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pattern) + " depth " + juce::String (c.maxDepth));
        tw::platform::FolderScan scan;
        scan.pattern = c.pattern;
        scan.maxDepth = c.maxDepth;
        scan.includeHidden = c.hidden;
        scan.maxFiles = c.maxFiles;
        EXPECT_EQ (namesOf (tw::platform::listRegularFiles (root, scan), root).joinIntoString (" "), c.expected);
    }

    tw::platform::FolderScan capped;
    capped.maxDepth = 10;
    capped.maxFiles = 2;
    // More than two files are in reach, so a size of two shows the cap at work. Which two they are
    // is left open.
    EXPECT_EQ (tw::platform::listRegularFiles (root, capped).size(), 2);
    // A start that is not a folder gives an empty list, not the file itself.
    EXPECT_TRUE (tw::platform::listRegularFiles (root.getChildFile ("a.pre")).isEmpty());
    EXPECT_TRUE (tw::platform::listRegularFiles (root.getChildFile ("pipe.pre")).isEmpty());
}
