/*
 * Checks the type list, preselected entry and default extension that a file dialog gets, without
 * opening one. chooseFileDialogFilter works them out from the open or save mode, the caller's
 * patterns and the initial file; its selected entry counts from one. The names helper flattens the
 * entries into a list for comparison. withDefaultExtension is the later step, applied to the path
 * that was picked.
 */
#include "platform/NativeFileDialog.h"
#include <gtest/gtest.h>

using namespace tw::platform;

namespace
{
juce::StringArray names (const FileDialogFilter& f)
{
    juce::StringArray out;
    for (const auto& e : f.entries)
        out.add (e.displayName);
    return out;
}
} // namespace

TEST (NativeFileDialog, OpenPhotoDialogOffersEveryTypeOpeningReadsWithAllSelected)
{
    // The patterns passed in name no GIF, yet GIF is offered: a list of photo types selects a
    // built-in table and is not shown as given.
    const auto f = chooseFileDialogFilter (false, "*.jpg;*.jpeg;*.png;*.tiff;*.tif", juce::File());
    EXPECT_EQ (names (f).joinIntoString (","), "All,JPG,PNG,TIFF,GIF");
    EXPECT_EQ (f.selectedEntry, 1);
    EXPECT_EQ (f.selected().patterns, "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF;*.TIF;*.gif;*.GIF");
    EXPECT_EQ (f.defaultExtension, "png");
    // Names as cameras and scanners write them all show under "All".
    for (const char* name : { "IMG_1.JPG", "a.jpeg", "b.PNG", "scan.TIF", "scan.tiff", "anim.gif", "OLD.GIF" })
    {
        bool listed = false;
        // The false argument makes matching case-sensitive, so "scan.TIF" is found only because
        // the list holds *.TIF beside *.tif. Dropping either spelling would hide files.
        for (const auto& pattern : juce::StringArray::fromTokens (f.selected().patterns, ";", {}))
            listed = listed || juce::String (name).matchesWildcard (pattern, false);
        EXPECT_TRUE (listed) << name;
    }
}

TEST (NativeFileDialog, SaveDialogSelectsTheEntryOfTheInitialFilesExtension)
{
    struct Case
    {
        const char* name;
        int entry;
    };
    // The extension is compared without regard to case, so .JPG and .jpg both select entry 1. An
    // extension the table lacks, such as .bmp, or none at all falls back to entry 2, PNG.
    const Case cases[] = {
        { "/tmp/photo.jpg", 1 },  { "/tmp/photo.JPG", 1 }, { "/tmp/photo.jpeg", 1 },
        { "/tmp/photo.png", 2 },  { "/tmp/photo.PNG", 2 }, { "/tmp/photo.tif", 3 },
        { "/tmp/photo.TIFF", 3 }, { "/tmp/photo.bmp", 2 }, { "/tmp/photo", 2 },
    };
    for (const auto& c : cases)
    {
        const auto f = chooseFileDialogFilter (true, "*.jpg;*.jpeg;*.png;*.tif", juce::File (c.name));
        EXPECT_EQ (names (f).joinIntoString (","), "JPG,PNG,TIFF") << c.name;
        EXPECT_EQ (f.selectedEntry, c.entry) << c.name;
        EXPECT_EQ (f.defaultExtension, "png") << c.name; // four patterns: no single extension
    }
}

TEST (NativeFileDialog, CallerPatternsReplaceTheTable)
{
    struct Case
    {
        const char* patterns;
        bool save;
        const char* table;
        const char* pattern;
        const char* ext;
    };
    // The default extension comes from the caller only when saving and only from a single token.
    // "*.kvp;" saves as kvp, since the trailing separator adds no second token, while opening the
    // same type gives png. The entry's pattern comes from the table, so "*kvp;" without its dot
    // still shows "*.kvp".
    const Case cases[] = {
        { "*kvp;", false, "Project", "*.kvp", "png" },   // opening a project
        { "*.kvp;", true, "Project", "*.kvp", "kvp" },   // saving a project
        { "*.kvpp", true, "Project", "*.kvpp", "kvpp" }, // "kvp" inside "kvpp" does not count
        { "*.kxp", false, "Project", "*.kxp", "png" },
        { "*.kvl", true, "Color Palette", "*.kvl", "kvl" },
        { "*.binproj", false, "Bin Project", "*.binproj", "png" },
        { "*.*", false, "Anything", "*.*", "png" },
        { "*.*", true, "Anything", "*.*", "png" },           // nothing left after removing * and .
        { "*.kvp;*.kvpp", true, "Project", "*.kvp", "png" }, // two tokens: no default from them
    };
    for (const auto& c : cases)
    {
        const auto f = chooseFileDialogFilter (c.save, c.patterns, juce::File());
        EXPECT_EQ (f.selectedEntry, 1) << c.patterns;
        EXPECT_EQ (f.entries.front().displayName, c.table) << c.patterns;
        EXPECT_EQ (f.entries.front().patterns, c.pattern) << c.patterns;
        EXPECT_EQ (f.defaultExtension, c.ext) << c.patterns;
    }

    // Quotes protect separators: one token, whose extension is everything after its first dot.
    const auto quoted = chooseFileDialogFilter (true, "'*.a;b'", juce::File());
    // The quoted text matches none of the special types, so the ordinary save table stays.
    EXPECT_EQ (names (quoted).joinIntoString (","), "JPG,PNG,TIFF");
    // There is no initial file, so PNG is preselected as for a name without an extension. The
    // caller's odd extension affects only the default below, not the entry.
    EXPECT_EQ (quoted.selectedEntry, 2);
    EXPECT_EQ (quoted.defaultExtension, "a;b");
}

TEST (NativeFileDialog, DefaultExtensionOnlyForNamesWithoutOne)
{
    EXPECT_EQ (withDefaultExtension (juce::File ("/tmp/out"), "png").getFullPathName(), "/tmp/out.png");
    // An extension already there is kept even when it differs from the default, so the user's
    // choice of type wins and no second extension is added.
    EXPECT_EQ (withDefaultExtension (juce::File ("/tmp/out.jpg"), "png").getFullPathName(), "/tmp/out.jpg");
    EXPECT_EQ (withDefaultExtension (juce::File ("/tmp/out.TIF"), "png").getFullPathName(), "/tmp/out.TIF");
    // An empty File has to stay empty; adding the extension would turn "no file" into a path.
    EXPECT_EQ (withDefaultExtension (juce::File(), "png"), juce::File());

    // The save table lists every kind once, in both cases, for the one pattern list JUCE takes.
    const auto f = chooseFileDialogFilter (true, "*.jpg;*.jpeg;*.png;*.tif", juce::File ("/tmp/a.png"));
    // The entries are joined in table order whichever one is selected: a.png preselects the
    // second, but the list still begins with the JPG patterns.
    EXPECT_EQ (f.allPatterns(), "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF");
}
