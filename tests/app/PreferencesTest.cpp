#include "app/AppSettings.h"
#include "app/SaveFixtures.h"
#include "app/TarnishworksAppComponent.h"
#include "effects/Layer.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "platform/SpecialFolders.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxPreferenceComponent.h"
#include "toolkit/SxUserSettings.h"
#include <gtest/gtest.h>

using namespace tw::test;

namespace
{
// A frame whose product name the test picks, over a private user folder.
class NamedFrame : public GenericAppComponent
{
public:
    explicit NamedFrame (juce::String n)
        : name (std::move (n))
    {
    }
    juce::String getAppName() const override { return name; }
    juce::String name;
};

juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// A product folder with visible and hidden entries, and a file beside it in the user folder.
void fillUserFolder (const juce::File& user)
{
    auto app = user.getChildFile ("Tarnishworks");
    app.createDirectory();
    app.getChildFile ("settings.plist").replaceWithText ("x");
    app.getChildFile (".hidden").replaceWithText ("x");
    app.getChildFile ("EffectPresets/Grunge/a.pre").create();
    app.getChildFile ("EffectPresets/Grunge/.keep").create();
    app.getChildFile (".cache/c.bin").create();
    app.getChildFile ("empty").createDirectory();
    user.getChildFile ("Other/keep.txt").create();
    user.getChildFile ("beside.txt").create();
}
} // namespace

TEST (ClearApplicationData, EmptiesOnlyTheProductFolderKeepingHiddenEntries)
{
    ScopedUserFolders folders;
    const auto user = tw::platform::userApplicationDataFolder();
    fillUserFolder (user);
    ASSERT_EQ (treeOf (user.getChildFile ("Tarnishworks")).size(), 9);
    NamedFrame frame ("Tarnishworks");
    frame.clearApplicationData();
    // The folder stays with its hidden file and hidden folder; a hidden file inside a visible
    // sub-folder goes with that folder; nothing outside the product folder is touched.
    EXPECT_EQ (treeOf (user.getChildFile ("Tarnishworks")),
               juce::StringArray ({ ".cache", ".cache/c.bin", ".hidden" }));
    EXPECT_TRUE (user.getChildFile ("Other/keep.txt").existsAsFile());
    EXPECT_TRUE (user.getChildFile ("beside.txt").existsAsFile());
}

TEST (ClearApplicationData, EmptyOrOddProductNamesRefuseAndDeleteNothing)
{
    for (const char* name :
         { "", "   ", ".", "..", "../Tarnishworks", "a/b", "a\\b", ".Tarnishworks", " Tarnishworks", "Other/..", "/" })
    {
        SCOPED_TRACE (juce::String ("name \"") + name + "\"");
        ScopedUserFolders folders;
        const auto user = tw::platform::userApplicationDataFolder();
        fillUserFolder (user);
        const auto before = treeOf (user);
        NamedFrame frame (name);
        EXPECT_EQ (frame.applicationDataFolderToClear(), juce::File());
        frame.clearApplicationData();
        EXPECT_EQ (treeOf (user), before);
    }
}

TEST (ClearApplicationData, DoesNotFollowLinksOutOfTheFolder)
{
    ScopedUserFolders folders;
    TempFolder outside;
    outside.file ("precious.txt").replaceWithText ("keep");
    const auto app = tw::platform::userApplicationDataFolder().getChildFile ("Tarnishworks");
    app.createDirectory();
    outside.get().createSymbolicLink (app.getChildFile ("link"), true);
    NamedFrame frame ("Tarnishworks");
    frame.clearApplicationData();
    EXPECT_TRUE (outside.file ("precious.txt").existsAsFile());
    EXPECT_FALSE (app.getChildFile ("link").exists());
}

namespace
{
struct PreferencesFixture : ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<SaveTestComponent>();
        app->setSize (1000, 700);
        // The controls come back after a pop-up only over a photo.
        app->openPhoto (40, 30);
        app->animator.setClock ([this] { return now; });
    }
    // Runs the frame's animator to the given time.
    void advanceTo (juce::uint32 ms)
    {
        now = ms;
        app->animator.timerCallback();
    }
    juce::File settingsFile() const { return app->getSettings()->getFile(); }

    ScopedUserFolders folders;
    TempFolder out;
    juce::uint32 now = 1000;
    std::unique_ptr<SaveTestComponent> app;
};
} // namespace

TEST_F (PreferencesFixture, PanelSlidesDownModalAndBackUpWhenDone)
{
    const int childrenBefore = app->getNumChildComponents();
    app->showPreferences();
    auto* panel = app->preferencePanel;
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "preferenceDialog");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (275, -236, 450, 235));
    EXPECT_TRUE (panel->isCurrentlyModal (false));
    EXPECT_FALSE (app->controlsEnabled);
    advanceTo (1300);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (275, -26, 450, 235));

    // "Done" reaches the frame, which slides the panel up and removes it when timer 601 fires.
    panel->buttonClicked (panel->doneButton);
    EXPECT_TRUE (app->animator.isAnimating (panel));
    panel->buttonClicked (panel->doneButton); // ignored while it moves
    advanceTo (1600);
    EXPECT_EQ (panel->getY(), -26 - 235 - 47);
    app->timerCallback (AppTimer::endPreferences);
    EXPECT_EQ (app->preferencePanel, nullptr);
    EXPECT_EQ (app->getNumChildComponents(), childrenBefore);
    EXPECT_TRUE (app->controlsEnabled);
}

TEST_F (PreferencesFixture, ChoicesPersistInTheSettingsFileAcrossARestart)
{
    app->showPreferences();
    auto* panel = app->preferencePanel;
    ASSERT_NE (panel, nullptr);
    // Defaults: image location, tool tips on, white with alpha 0.
    EXPECT_TRUE (panel->useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (panel->useSaveLocationCheckbox->isChecked());
    EXPECT_TRUE (panel->showTooltipsCheckbox->isChecked());
    EXPECT_EQ (panel->backgroundColour, sxPackColour (255, 255, 255, 0));

    panel->useSaveLocationCheckbox->buttonClicked (panel->useSaveLocationCheckbox->button);
    EXPECT_FALSE (app->useImageLocation);
    panel->showTooltipsCheckbox->buttonClicked (panel->showTooltipsCheckbox->button);
    panel->backgroundColour = sxPackColour (10, 20, 30, 200);
    panel->controlChanged (panel->backgroundColorChip);

    // Through the file, as the next start reads it.
    SettingsFile reread (settingsFile(), false);
    EXPECT_FALSE (reread.getBoolValue ("useImageLocation", true));
    EXPECT_FALSE (reread.getBoolValue ("showToolTips", true));
    EXPECT_EQ (reread.getIntValue ("backgroundColor.red"), 10);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.green"), 20);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.blue"), 30);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.alpha"), 200);

    app->endPreferences();
    app.reset();
    app = std::make_unique<SaveTestComponent>();
    EXPECT_FALSE (app->useImageLocation);
    app->showPreferences();
    panel = app->preferencePanel;
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->useImageLocationCheckbox->isChecked());
    EXPECT_TRUE (panel->useSaveLocationCheckbox->isChecked());
    EXPECT_FALSE (panel->showTooltipsCheckbox->isChecked());
    EXPECT_EQ (panel->backgroundColour, sxPackColour (10, 20, 30, 200));

    // And back: the image location is stored as true again.
    panel->useImageLocationCheckbox->buttonClicked (panel->useImageLocationCheckbox->button);
    EXPECT_TRUE (app->useImageLocation);
    EXPECT_TRUE (SettingsFile (settingsFile(), false).getBoolValue ("useImageLocation", false));
    app->endPreferences();
}

// The colour behind the image is chosen with the toolkit's colour picker, alpha included: a colour
// taken in its selector reaches the settings file as all four bytes.
TEST_F (PreferencesFixture, BackgroundChipIsAColourPickerThatWritesAllFourBytes)
{
    app->showPreferences();
    auto* panel = app->preferencePanel;
    ASSERT_NE (panel, nullptr);
    auto* chip = panel->backgroundColorChip;
    ASSERT_NE (chip, nullptr);
    EXPECT_EQ (chip->getName(), "backgroundColorChip");
    EXPECT_EQ (chip->getBounds(), juce::Rectangle<int> (150, 52, 140, 35));
    EXPECT_EQ (chip->label->getText(), "Background Color");
    // The whole caption fits inside the row, left of the chip.
    const auto caption = chip->label->getBoundsInParent();
    const int textWidth = chip->label->getFont().getStringWidth (chip->label->getText());
    EXPECT_GE (caption.getRight() - textWidth, 0);
    EXPECT_LE (caption.getRight(), chip->picker->getX());
    ASSERT_NE (chip->picker, nullptr);
    EXPECT_TRUE (chip->picker->alphaEditing);
    // A fresh settings file: transparent white on the chip.
    EXPECT_EQ (chip->picker->getColor(), sxPackColour (255, 255, 255, 0));

    // What the chip's open selector does as the user drags its alpha down to 200.
    chip->picker->getSelector()->setCurrentColour (juce::Colour ((juce::uint8) 10, 20, 30, (juce::uint8) 200), false);
    chip->picker->changeListenerCallback (nullptr);
    EXPECT_EQ (panel->backgroundColour, sxPackColour (10, 20, 30, 200));
    SettingsFile reread (settingsFile(), false);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.red"), 10);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.green"), 20);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.blue"), 30);
    EXPECT_EQ (reread.getIntValue ("backgroundColor.alpha"), 200);
    app->endPreferences();
}

TEST_F (PreferencesFixture, NextJpegSaveUsesTheChosenImageQuality)
{
    app->openPhoto (160, 120);
    std::map<int, juce::int64> sizes;
    for (int choice : { 2, 0, 1 })
    {
        app->getUserSettings()->setValue (sxImageQualityKey, choice);
        app->chosen = out.file ("q" + juce::String (choice) + ".jpg");
        app->saveImage();
        ASSERT_EQ (app->lastSavedImageFile, app->chosen) << app->problems.joinIntoString ("\n");
        sizes[choice] = app->chosen.getSize();
    }
    // A lower quality gives a smaller file of the same picture.
    EXPECT_LT (sizes[0], sizes[1]);
    EXPECT_LT (sizes[1], sizes[2]);
    // And the same choice gives the same bytes as the writer at that quality.
    app->getUserSettings()->setValue (sxImageQualityKey, 0);
    app->chosen = out.file ("again.jpg");
    app->saveImage();
    EXPECT_EQ (app->chosen.getSize(), sizes[0]);
}

TEST (RebuildPresets, RestoresFactoryPresetsAndLeavesTheUsersOwn)
{
    ScopedUserFolders folders;
    TarnishworksAppComponent product;
    product.initialiseApp();
    Layer* grunge = nullptr;
    for (auto& group : product.effectGroups)
        for (auto* prototype : group.prototypes)
            if (prototype != nullptr && prototype->getTypeName() == "Grunge")
                grunge = prototype;
    ASSERT_NE (grunge, nullptr);
    const auto folder = Layer::getPresetFolder (grunge->getStyleName());
    const auto factory = folder.getChildFile ("Grunge 01.pre");
    ASSERT_TRUE (factory.existsAsFile());
    const auto original = factory.loadFileAsString();
    const auto second = folder.getChildFile ("Grunge 02.pre");
    ASSERT_TRUE (second.existsAsFile());

    factory.replaceWithText ("edited by hand");
    second.deleteFile();
    const auto mine = folder.getChildFile ("My Look.pre");
    mine.replaceWithText ("mine");
    const auto myThumb = folder.getChildFile ("My Look.jpg");
    myThumb.replaceWithText ("thumb");

    product.rebuildPresets();
    EXPECT_EQ (factory.loadFileAsString(), original);
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_EQ (mine.loadFileAsString(), "mine");
    EXPECT_EQ (myThumb.loadFileAsString(), "thumb");
}
