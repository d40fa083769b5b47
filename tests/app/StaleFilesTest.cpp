#include "app/SaveFixtures.h"
#include "app/StaleFiles.h"
#include "app/TarnishworksAppComponent.h"
#include "imagecore/GenericAppServices.h"
#include "platform/FileClaims.h"
#include <gtest/gtest.h>

TEST (StaleFiles, TemporaryNames)
{
    struct Case
    {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        { "Tarnishworks_temp1a2b3c4d.plist", true },
        { ".photo_temp7f00.jpg", true },
        { "Grunge 01_tempdeadbeef.kvp", true },
        { "origBeforeEdit_temp12.tmp", true },
        { "noext_tempabc", true },
        { "Tarnishworks.plist", false },
        { "Tarnishworks (damaged 1).plist", false },
        { "my_temple.jpg", false },
        { "holiday_temp_2024.jpg", false },
        { "x_tempABCDEF12.png", false }, // upper-case hex is not ours
        { "a_temp123456789.png", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StaleFiles::isTemporaryName (c.name), c.temporary) << c.name;
}

namespace
{
juce::File make (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}
} // namespace

TEST (StaleFiles, StartUpRemovesWhatAKilledInstanceLeftWhenItRunsAlone)
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder outside;
    const auto app = folders.tmp.get().getChildFile ("Tarnishworks");

    const juce::File leftovers[] = {
        make (app.getChildFile ("Tarnishworks_temp5e1f.plist")),
        make (app.getChildFile ("EffectPresets/Grunge/Grunge 03_temp99ab.kvp")),
        make (app.getChildFile ("origBeforeEdit.tmp")),
        make (app.getChildFile ("origBeforeEdit_temp3c.tmp")),
        make (outside.file (".out_temp1234abcd.jpg")),
    };
    const juce::File keep[] = {
        make (app.getChildFile ("EffectPresets/Grunge/Grunge 03.kvp")),
        make (app.getChildFile ("Tarnishworks (damaged 1).plist")),
        make (app.getChildFile ("ImageCache/abc.jpg")),
        make (outside.file ("out.jpg")),
        make (outside.file ("notes.txt")),
    };
    // Records of writes outside the application folder: one of a hidden temporary, and two that
    // name files that are not temporaries and must survive.
    const auto records = StaleFiles::pendingWritesFolder (app);
    records.createDirectory();
    records.getChildFile ("1-1.txt").replaceWithText (outside.file (".out_temp1234abcd.jpg").getFullPathName());
    records.getChildFile ("1-2.txt").replaceWithText (outside.file ("out.jpg").getFullPathName());
    records.getChildFile ("1-3.txt").replaceWithText (outside.file ("notes.txt").getFullPathName());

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
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (StaleFiles, RecordOfAWriteLastsWhileItMayExist)
{
    tw::test::ScopedUserFolders folders;
    const auto records = StaleFiles::pendingWritesFolder (GenericAppServices::getInstance().getApplicationDataFolder());
    {
        const StaleFiles::PendingWrite pending (juce::File ("/somewhere/.x_temp1.png"));
        ASSERT_EQ (records.getNumberOfChildFiles (juce::File::findFiles), 1);
        EXPECT_EQ (records.findChildFiles (juce::File::findFiles, false)[0].loadFileAsString(),
                   "/somewhere/.x_temp1.png");
    }
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles), 0);
}
