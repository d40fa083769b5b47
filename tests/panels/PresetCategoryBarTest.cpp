/*
 * Drives a category bar against real folders on disk and checks what it lists, selects, opens and
 * saves. A test first fills the presets root, then builds the bar into a fake popup parent and
 * calls its handlers directly, the way clicks and timers would. The results are read back from
 * three recorders, the host, the owner and the bar subclass, and from the files written. Saving
 * and opening a project happen in two steps, a request that starts a timer and the timer callback,
 * which the tests call by hand so that nothing waits on real time.
 */
#include "PresetFixtures.h"
#include "panels/PresetManagerCategory.h"
#include "panels/PresetSegmentController.h"
#include "support/TestSupport.h"

using namespace tw::test;

namespace
{
struct CategoryOwner : public PresetManagerCallback
{
    // Keeps the bare file name, so expectations need not spell out where the presets root lies.
    void presetChosen (const juce::File& f) override { chosen.add (f.getFileName()); }
    void refreshPresetPreviews() override { ++refreshes; }
    juce::StringArray chosen;
    int refreshes = 0;
};

// The bar host of a product that keeps projects in the category bar; project writes and reads
// and the activity display are recorded.
struct ProjectBarHost : public FakeBarHost
{
    bool keepsProjectsInCategories() override { return projects; }
    juce::String getProjectExtension() override { return "kvp"; }
    // Records the full path, so a project written into the wrong folder fails the test, and leaves
    // the text "project" in the file, so a replaced file can be told from one that still holds
    // "old".
    void writeProjectFile (const juce::File& f) override
    {
        written.add (f.getFullPathName());
        f.replaceWithText ("project");
    }
    void readProjectFile (const juce::File& f) override { read.add (f.getFullPathName()); }
    // Showing and hiding go into the same list, which keeps their order: a finished save reads
    // "Saving Project..." and then "hidden".
    void showBarActivity (const juce::String& text) override { activity.add (text); }
    void hideBarActivity() override { activity.add ("hidden"); }
    bool isLayerMode() override { return layerMode; }
    bool projects = true, layerMode = false;
    juce::StringArray written, read, activity;
};

// Answers the bar's question from a field and collects its messages, so no dialog has to be
// operated. The answer starts as no, so a test must set it to true before an existing project may
// be replaced.
struct AnsweringBar : public PresetManagerCategory
{
    bool askToReplaceProject (const juce::String& name) override
    {
        asked.add (name);
        return answer;
    }
    void tellProjectNotSaved (const juce::String& message) override { told.add (message); }
    juce::StringArray asked, told;
    bool answer = false;
};

juce::File root()
{
    return PresetImageList::getEffectPresetsRootFolder();
}

// Owns the bar through a plain pointer and frees it in TearDown, while the popup parent, host and
// owner it refers to are still alive as members.
struct CategoryFixture : public ::testing::Test
{
    void SetUp() override
    {
        // Folders left behind by an interrupted run would turn up as extra categories, so the root
        // is cleared before the test as well as after it.
        root().deleteRecursively();
        popups.parent.setSize (1200, 700);
        host.arrowParent = &popups.parent;
    }
    void TearDown() override
    {
        // The call-out is closed while the bar still exists, and the bar is deleted before the
        // members go. A test that never built a bar leaves the pointer null, which delete accepts.
        PresetImageListButton::closeHoverCallOut();
        delete bar;
        root().deleteRecursively();
    }
    // Folders under the presets root, each with the given files.
    void folders (std::initializer_list<std::pair<const char*, std::vector<const char*>>> content)
    {
        // An empty file list still creates the folder, and an empty folder counts as a category.
        for (auto& [folder, files] : content)
        {
            auto dir = root().getChildFile (folder);
            dir.createDirectory();
            for (auto* f : files)
                dir.getChildFile (f).replaceWithText ("x");
        }
    }
    // Overwrites the pointer without freeing it, so a test that builds twice deletes the first bar
    // itself. The projects switch, the parent, the owner and the bounds are set before
    // updatePresetStrip, which fills the bar from them and from the folders on disk.
    void build (bool showProjects)
    {
        bar = new AnsweringBar();
        bar->setShowProjects (showProjects);
        popups.parent.addAndMakeVisible (bar);
        bar->owner = &owner;
        // The edges are left, top, right and bottom: in the 1200 by 700 parent this gives x 0 to
        // 1200 and y 700 to 840, just below the parent's lower edge.
        sxSetBoundsExpression (*bar, "0, parent.height, left + parent.width, top + 140");
        bar->updatePresetStrip();
    }
    juce::StringArray names (const juce::Array<juce::File>& files)
    {
        juce::StringArray result;
        for (auto& f : files)
            result.add (f.getFileName());
        return result;
    }
    juce::StringArray styleNames()
    {
        juce::StringArray result;
        for (auto& n : bar->getStyleNames())
            result.add (n);
        return result;
    }

    FakePopupHost popups;
    ProjectBarHost host;
    CategoryOwner owner;
    AnsweringBar* bar = nullptr;
};
} // namespace

TEST_F (CategoryFixture, CategoriesComeInNaturalOrderWithProjectsFirstAndOnce)
{
    // The folders are created out of order, and "c10" would come before "c2" in a plain text
    // comparison, so the expected lists prove that numbers are compared by value.
    folders ({ { "c10", {} }, { "c2", {} }, { "b", {} }, { "Projects", {} } });
    root().getChildFile ("loose.pre").replaceWithText ("x"); // a file in the root is no category
    struct Case
    {
        bool showProjects;
        juce::StringArray expected;
    };
    // Without projects shown, "Projects" is an ordinary folder and takes its alphabetical place at
    // the end. With them shown it moves to the front and must not appear a second time.
    for (const auto& c :
         { Case { false, { "b", "c2", "c10", "Projects" } }, Case { true, { "Projects", "b", "c2", "c10" } } })
    {
        // The listing comes straight from the folders, so this bar needs no parent, owner or
        // strip.
        PresetManagerCategory categories;
        categories.setShowProjects (c.showProjects);
        EXPECT_EQ (names (categories.listCategories()), c.expected);
    }
}

TEST_F (CategoryFixture, ShowingProjectsCreatesTheFolderAndWithoutAnyCategoryOneSegmentRemains)
{
    build (false);
    // With no folders at all the row still gets one segment, whose name has no folder behind it,
    // as the next check shows.
    EXPECT_EQ (styleNames(), juce::StringArray ({ "User Presets" }));
    EXPECT_FALSE (root().getChildFile ("User Presets").exists());
    const auto listed = bar->presetStrip->listName;
    bar->selectStyle (0); // outside the (empty) category list: nothing changes
    EXPECT_EQ (bar->presetStrip->listName, listed);

    // The pointer is cleared after the delete so that TearDown cannot free the same bar again if
    // the test ends before the next build.
    delete bar;
    bar = nullptr;
    build (true);
    EXPECT_TRUE (root().getChildFile ("Projects").isDirectory());
    EXPECT_EQ (styleNames(), juce::StringArray ({ "Projects" }));
}

TEST_F (CategoryFixture, PickingACategoryShowsItsPresetsAndIsRememberedAtOnce)
{
    // Sorted by name, Alpha is index 0 and Beta index 1. The .jpg and .txt files are there to be
    // left out of the preset lists.
    folders ({ { "Alpha", { "one.pre", "one.jpg" } }, { "Beta", { "two.pre", "three.pre", "notes.txt" } } });
    build (false);
    ASSERT_EQ (bar->presetStrip->listName, "Alpha");
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "one.pre" }));

    // Taken after the build, so the comparison below counts just the one save caused by the pick.
    const int saves = host.saves;
    bar->segmentChosen (1, bar->styleRow, bar->styleRow->segmentButtons[1]);
    EXPECT_EQ (bar->presetStrip->listName, "Beta");
    EXPECT_EQ (bar->styleRow->getSelectedIndex(), 1);
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "three.pre", "two.pre" }));
    // The default of -1 tells a setting that was never stored from a stored index.
    EXPECT_EQ ((int) host.settings.getIntValue ("LastPresetCategory", -1), 1);
    EXPECT_EQ (host.saves, saves + 1);
    EXPECT_EQ (owner.refreshes, 1);
    EXPECT_EQ (bar->getEffectPresetsFolder(),
               root().getChildFile ("Beta").getFullPathName() + juce::File::getSeparatorString());

    // By name, and a name that is no category does nothing.
    bar->selectCategoryNamed ("Alpha");
    EXPECT_EQ (bar->presetStrip->listName, "Alpha");
    bar->selectCategoryNamed ("Gamma");
    EXPECT_EQ (bar->presetStrip->listName, "Alpha");
    // Beta is an existing category, yet the strip stays on Alpha: in this bar selectStyleByName
    // does not switch categories, while selectCategoryNamed does.
    bar->selectStyleByName ("Beta");
    EXPECT_EQ (bar->presetStrip->listName, "Alpha");
}

TEST_F (CategoryFixture, TheRememberedCategoryComesBackOnlyInLayerMode)
{
    folders ({ { "Alpha", {} }, { "Beta", {} }, { "Gamma", {} } });
    host.settings.setValue ("LastPresetCategory", 2);
    // The stored 2 is the index of Gamma in the sorted list. The mode is set before the build, as
    // the choice is made there, and the second pass relies on the first having left the stored
    // index alone.
    for (bool layerMode : { false, true })
    {
        host.layerMode = layerMode;
        delete bar;
        bar = nullptr;
        build (false);
        EXPECT_EQ (bar->presetStrip->listName, layerMode ? "Gamma" : "Alpha") << layerMode;
    }
}

TEST_F (CategoryFixture, ProjectsListBeforePresetsAndEitherOpensAsAProject)
{
    folders ({ { "Projects", { "a.pre", "b.kvp", "c.jpg" } }, { "Alpha", { "x.pre", "y.kvp" } } });
    build (true);
    ASSERT_EQ (bar->presetStrip->listName, "Projects");
    // Projects come first whatever their names, so "b.kvp" stands before "a.pre", and the picture
    // is left out.
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "b.kvp", "a.pre" }));

    const auto preset = root().getChildFile ("Projects").getChildFile ("a.pre");
    bar->presetChosen (preset);
    EXPECT_EQ (host.activity, juce::StringArray ({ "Laoding Project..." }));
    // Choosing the file just shows the activity text and starts the timer. The host reads the file
    // in the callback, and the owner is not told, even though the file is a preset.
    EXPECT_TRUE (bar->isTimerRunning (PresetManagerCategory::openProjectTimer));
    EXPECT_TRUE (owner.chosen.isEmpty());
    bar->timerCallback (PresetManagerCategory::openProjectTimer);
    EXPECT_EQ (host.read, juce::StringArray ({ preset.getFullPathName() }));

    // In an ordinary category a preset goes to the owner; project files are not listed there.
    bar->selectStyle (1);
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "x.pre" }));
    bar->presetChosen (root().getChildFile ("Alpha").getChildFile ("x.pre"));
    EXPECT_EQ (owner.chosen, juce::StringArray ({ "x.pre" }));
}

TEST_F (CategoryFixture, PipesInTheProjectsAndCategoryFoldersAreNeitherListedNorOpened)
{
    folders ({ { "Projects", { "a.pre", "b.kvp" } }, { "Alpha", { "x.pre" } } });
    const auto projects = root().getChildFile ("Projects"), alpha = root().getChildFile ("Alpha");
    // The pipes carry the extensions of projects and presets, and one is named like the picture
    // next to "a.pre". Opening a pipe to read normally blocks until something opens it to write,
    // so touching one would hang the bar.
    const auto pipes = { projects.getChildFile ("piped.kvp"), projects.getChildFile ("piped.pre"),
                         projects.getChildFile ("a.jpg"), alpha.getChildFile ("piped.pre") };
    // Without real pipes the checks below would pass and prove nothing, hence the hard assertion.
    for (const auto& pipe : pipes)
        ASSERT_TRUE (makePipe (pipe));

    // Must stand before the build, since the folders are already read there.
    PipeWatchdog guard (pipes);
    build (true);
    ASSERT_EQ (bar->presetStrip->listName, "Projects");
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "b.kvp", "a.pre" }));
    bar->selectStyle (1);
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "x.pre" }));
    EXPECT_FALSE (guard.hadToRelease()) << "the bar waited on a pipe";
}

TEST_F (CategoryFixture, TheAddButtonSavesPresetsOnlyWithProjectsShown)
{
    folders ({ { "Alpha", {} } });
    build (false);
    // Alpha is selected in both halves of the test, so the difference in saved dialogs comes from
    // showing projects.
    bar->buttonClicked (bar->savePresetButton);
    EXPECT_EQ (host.saveDialogs, 0);

    delete bar;
    bar = nullptr;
    build (true);
    bar->selectStyle (1); // "Alpha"
    bar->buttonClicked (bar->savePresetButton);
    EXPECT_EQ (host.saveDialogs, 1);
}

TEST_F (CategoryFixture, SavingAProjectAsksBeforeReplacingAndWritesAfterTheTimer)
{
    build (true);
    const auto projects = root().getChildFile ("Projects");
    const auto old = projects.getChildFile ("Trip.kvp");
    old.replaceWithText ("old");

    // A refusal must stop the save before it starts: no timer runs and the old text stays in the
    // file. The question carries the name as typed, without the extension.
    bar->answer = false;
    bar->saveProjectNamed ("Trip");
    EXPECT_EQ (bar->asked, juce::StringArray ({ "Trip" }));
    EXPECT_FALSE (bar->isTimerRunning (PresetManagerCategory::saveProjectTimer));
    EXPECT_EQ (old.loadFileAsString(), "old");

    bar->saveProjectNamed ("New");
    EXPECT_EQ (bar->asked.size(), 1); // nothing to replace
    EXPECT_EQ (host.activity, juce::StringArray ({ "Saving Project..." }));
    ASSERT_TRUE (bar->isTimerRunning (PresetManagerCategory::saveProjectTimer));
    bar->buttonClicked (bar->savePresetButton); // ignored while a save is pending
    bar->timerCallback (PresetManagerCategory::saveProjectTimer);
    // One entry shows that the click during the pending save did not lead to a second write.
    EXPECT_EQ (host.written, juce::StringArray ({ projects.getChildFile ("New.kvp").getFullPathName() }));
    EXPECT_EQ (host.activity[1], "hidden");
    EXPECT_EQ (names (bar->presetStrip->listEffectPresets ({})), juce::StringArray ({ "New.kvp", "Trip.kvp" }));

    // With consent the same name goes through, and the file's text changes from "old" to what the
    // host writes.
    bar->answer = true;
    bar->saveProjectNamed ("Trip");
    bar->timerCallback (PresetManagerCategory::saveProjectTimer);
    EXPECT_EQ (old.loadFileAsString(), "project");
}

TEST_F (CategoryFixture, AProjectNameThatCannotNameAFileWritesNothingAndSaysWhy)
{
    build (true);
    // Separators, a leading dot and blanks are each refused. The last name has neither, but it is
    // 21 characters long.
    for (const char* name : { "../escape", "a/b", "..", ".hidden", "   ", "A project name of 21c" })
    {
        // Cleared on each pass, so the single message counted below belongs to the current name.
        bar->told.clear();
        bar->saveProjectNamed (name);
        EXPECT_FALSE (bar->isTimerRunning (PresetManagerCategory::saveProjectTimer)) << name;
        ASSERT_EQ (bar->told.size(), 1) << name;
        // Just the fixed beginning is compared; the reason after the colon may differ from name to
        // name and is printed on failure.
        EXPECT_TRUE (bar->told[0].startsWith (juce::String ("The project \"") + name + "\" could not be saved: "))
            << bar->told[0];
    }
    bar->told.clear();
    bar->saveProjectNamed ("");
    EXPECT_TRUE (bar->told.isEmpty()); // an empty field is no name
    EXPECT_TRUE (host.written.isEmpty());

    // Letters of any script are kept as typed.
    const auto name = juce::String::fromUTF8 ("\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe \xe2\x82\xac");
    // The name must reach the host unchanged apart from the added extension, which the full path
    // below confirms.
    bar->saveProjectNamed (name);
    ASSERT_TRUE (bar->isTimerRunning (PresetManagerCategory::saveProjectTimer));
    bar->timerCallback (PresetManagerCategory::saveProjectTimer);
    EXPECT_EQ (host.written,
               juce::StringArray ({ root().getChildFile ("Projects").getChildFile (name + ".kvp").getFullPathName() }));
}
