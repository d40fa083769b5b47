#include "imagecore/codecs/ImageFileWriters.h"
#include "app/ProjectFile.h"
#include "app/SaveFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include <gtest/gtest.h>

namespace
{
// The saving component with the real project save flow; the choosers answer from the test.
class FlowComponent : public tw::test::SaveTestComponent
{
public:
    void saveProject (int mode) override
    {
        ++saves;
        GenericAppComponentLayers::saveProject (mode);
    }
    juce::File chooseProjectSaveFile() override
    {
        ++saveChoosers;
        return projectChoice;
    }
    juce::File chooseProjectFileToOpen() override { return openChoice; }
    bool promptsToSaveOnLoad() override { return prompts; }
    void startNewProject() override { ++newProjects; }

    juce::File projectChoice, openChoice;
    bool prompts = false;
    int saves = 0, saveChoosers = 0, newProjects = 0;
};

struct FlowFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<FlowComponent>();
        app->openPhoto (30, 20);
        app->selectEffect (1, false);
        app->pop.amount = 0.25f;
        props = app->getUserSettings();
        edited();
    }
    void edited() { app->pushUndoState(); } // one more change
    bool fresh() { return props->getBoolValue ("freshProject", true); }
    // Fires the write that saveProject scheduled, as the timer would.
    void fireWrite()
    {
        ASSERT_TRUE (app->isTimerRunning (AppTimer::writeProject));
        app->timerCallback (AppTimer::writeProject);
    }
    // The look settings a project file holds ("amount" of the stored effect).
    float storedAmount (const juce::File& file)
    {
        auto contents = ProjectFile::decode (file);
        EXPECT_TRUE (contents.error.isEmpty()) << contents.error;
        auto layer = LayerManager::readSetFromText (contents.set, "EffectDictionary1");
        return (float) layer.getDoubleValue ("amount", -1.0);
    }
    juce::File writePhoto (const juce::String& name, juce::uint32 argb)
    {
        juce::Image image (juce::Image::ARGB, 12, 9, true);
        image.clear (image.getBounds(), juce::Colour (argb));
        const auto file = tmp.file (name);
        juce::FileOutputStream out (file);
        tw::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    std::unique_ptr<FlowComponent> app;
    SettingsFile* props = nullptr;
};
} // namespace

TEST_F (FlowFixture, ChosenNamesGetTheProjectExtension)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        { "plain", "plain.kvp" }, { "notes.txt", "notes.kvp" }, { "keep.kvp", "keep.kvp" }, { "upper.KVP", "upper.kvp" }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        edited();
        app->projectChoice = tmp.get().getChildFile ("sub folder").getChildFile (c.typed);
        app->projectChoice.getParentDirectory().createDirectory();
        app->saveProject (0);
        // Chosen, but not written yet: the document is not saved.
        EXPECT_FALSE (fresh());
        fireWrite();
        EXPECT_TRUE (fresh());
        EXPECT_TRUE (app->projectChoice.getSiblingFile (c.written).existsAsFile());
        if (juce::String (c.typed) != c.written)
        {
            EXPECT_FALSE (app->projectChoice.existsAsFile());
        }
        EXPECT_FLOAT_EQ (storedAmount (app->projectChoice.getSiblingFile (c.written)), 0.25f);
    }
    EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
}

TEST_F (FlowFixture, OnlyASuccessfulWriteMarksTheProjectSaved)
{
    // Cancelled: nothing written, still unsaved, the waiting file forgotten.
    app->projectChoice = juce::File();
    props->setValue ("NeedsToLoadImagePath", writePhoto ("next.png", 0xff00ff00).getFullPathName());
    app->saveProject (1);
    EXPECT_FALSE (app->isTimerRunning (AppTimer::writeProject));
    EXPECT_FALSE (fresh());
    EXPECT_EQ (props->getValue ("NeedsToLoadImagePath"), juce::String());

    // The write fails: reported, still unsaved, the old file kept, nothing opened afterwards.
    const auto target = tmp.file ("full.kvp");
    target.replaceWithText ("older project");
    const auto waiting = writePhoto ("waiting.png", 0xffff0000);
    props->setValue ("NeedsToLoadImagePath", waiting.getFullPathName());
    app->projectChoice = target;
    auto* documentBefore = app->sourceImage.get();
    app->saveProject (1);
    ImageFileWriters::setSimulatedDiskSpace (64);
    fireWrite();
    ImageFileWriters::setSimulatedDiskSpace (-1);
    ASSERT_EQ (app->problems.size(), 1);
    EXPECT_TRUE (app->problems[0].startsWith ("Save Project:"));
    EXPECT_FALSE (fresh());
    EXPECT_EQ (target.loadFileAsString(), "older project");
    EXPECT_EQ (app->sourceImage.get(), documentBefore);
    EXPECT_NE (app->imageFile, waiting);
    EXPECT_EQ (props->getValue ("NeedsToLoadImagePath"), juce::String());
}

TEST_F (FlowFixture, AProjectOpenedFromAFileIsWrittenBackThere)
{
    const auto file = tmp.file ("mine.kvp");
    app->projectChoice = file;
    app->saveProject (0);
    fireWrite();
    app->readProjectFile (file); // the document now comes from the project
    EXPECT_EQ (props->getValue ("ImagePath"), file.getFullPathName());
    dynamic_cast<tw::test::TintLook*> (app->layerManager->getFirstEffectLayer())->amount = 0.75f;
    edited();
    app->saveChoosers = 0;
    app->saveProject (0);
    EXPECT_EQ (app->saveChoosers, 0); // no chooser, written at once
    EXPECT_FALSE (app->isTimerRunning (AppTimer::writeProject));
    EXPECT_TRUE (fresh());
    EXPECT_FLOAT_EQ (storedAmount (file), 0.75f);
}

TEST_F (FlowFixture, AProjectWaitingToOpenOpensOnlyAfterTheWrite)
{
    // A second project with other settings, to be opened over the edited document.
    const auto other = tmp.file ("other.kvp");
    app->pop.amount = 0.9f;
    app->writeProjectFile (other);
    app->pop.amount = 0.25f;
    props->setValue ("ImagePath", "/photos/beach.jpg");
    edited();

    const auto chosen = tmp.file ("edited.kvp");
    app->projectChoice = chosen;
    app->answer = 1; // yes, save first
    app->readProjectFile (other);
    // Asked, the chooser answered, but neither written nor opened yet.
    EXPECT_EQ (app->questions, 1);
    EXPECT_FALSE (chosen.exists());
    EXPECT_FLOAT_EQ (app->pop.amount, 0.25f);
    fireWrite();
    // The edited document went into the chosen file; then the waiting project opened.
    EXPECT_FLOAT_EQ (storedAmount (chosen), 0.25f);
    EXPECT_FLOAT_EQ (app->pop.amount, 0.9f);
    EXPECT_EQ (props->getValue ("ImagePath"), other.getFullPathName());
    EXPECT_EQ (props->getValue ("NeedsToLoadImagePath"), juce::String());
    EXPECT_EQ (app->questions, 1);
    EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
}

TEST_F (FlowFixture, APhotoWaitingToOpenOpensOnlyAfterTheWrite)
{
    app->prompts = true;
    const auto photo = writePhoto ("next.png", 0xff102030);
    const auto chosen = tmp.file ("before-photo.kvp");
    struct Case
    {
        int answer;
        bool chooserGivesFile;
        bool opens;
        bool writes;
    };
    const Case cases[] = {
        { 0, true, false, false },  // cancel
        { 2, true, true, false },   // no: opens at once
        { 1, false, false, false }, // yes, then the chooser cancelled
        { 1, true, true, true },    // yes: written, then opened
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.answer) + (c.chooserGivesFile ? " file" : " cancelled"));
        app->openPhoto (30, 20);
        app->imageFile = juce::File();
        props->setValue ("ImagePath", "/photos/beach.jpg");
        edited();
        chosen.deleteFile();
        app->answer = c.answer;
        app->projectChoice = c.chooserGivesFile ? chosen : juce::File();
        app->loadImage (photo, false);
        if (c.writes)
        {
            EXPECT_EQ (app->imageFile, juce::File()); // never before the write
        }
        if (app->isTimerRunning (AppTimer::writeProject))
            app->timerCallback (AppTimer::writeProject);
        EXPECT_EQ (chosen.existsAsFile(), c.writes);
        EXPECT_EQ (app->imageFile == photo, c.opens);
        if (c.writes)
        {
            EXPECT_EQ (app->sourceImage->width, 12); // the new photo, opened after the write
        }
    }
    // A fresh document opens without a question.
    app->questions = 0;
    app->markDocumentKept();
    app->loadImage (photo, false);
    EXPECT_EQ (app->questions, 0);
}

TEST_F (FlowFixture, NewProjectWaitingAfterTheWrite)
{
    props->setValue ("NeedsToLoadImagePath", "newProject");
    app->projectChoice = tmp.file ("n.kvp");
    app->saveProject (1);
    EXPECT_EQ (app->newProjects, 0);
    fireWrite();
    EXPECT_EQ (app->newProjects, 1);
    // Without the flag the waiting value stays untouched by the write.
    props->setValue ("NeedsToLoadImagePath", "newProject");
    app->saveProject (0);
    fireWrite();
    EXPECT_EQ (app->newProjects, 1);
}

TEST_F (FlowFixture, OpenProjectDialogReadsTheChosenFile)
{
    const auto file = tmp.file ("open.kvp");
    app->pop.amount = 0.6f;
    app->writeProjectFile (file);
    app->pop.amount = 0.1f;
    app->markDocumentKept();
    app->openChoice = juce::File();
    app->showOpenProjectDialog(); // cancelled: nothing
    EXPECT_FLOAT_EQ (app->pop.amount, 0.1f);
    app->openChoice = file;
    app->showOpenProjectDialog();
    EXPECT_FLOAT_EQ (app->pop.amount, 0.6f);
}
