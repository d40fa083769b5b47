// What the window does with work that was never saved: quitting asks first, the save chooser
// never proposes an existing file, and the last saved place and extension are kept.
#include "app/SaveFixtures.h"
#include <gtest/gtest.h>

namespace
{
struct UnsavedWork : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<tw::test::SaveTestComponent>();
        props = app->getUserSettings();
    }
    // A photo on disk opened as the user opens it, then one change of a setting.
    void openEditedPhoto (const juce::String& name = "cat.jpg")
    {
        photo = out.file (name);
        photo.replaceWithText ("the original photo");
        app->openPhoto (24, 16);
        app->imageFile = photo;
        props->setValue ("ImagePath", photo.getFullPathName());
        edit();
    }
    void edit()
    {
        app->worn.amount += 0.1f;
        app->pushUndoState();
        app->pushUndoState();
    }

    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder out;
    std::unique_ptr<tw::test::SaveTestComponent> app;
    SettingsFile* props = nullptr;
    juce::File photo;
};

TEST_F (UnsavedWork, QuittingAsksOnlyWhileEditsAreUnsaved)
{
    // Nothing open, or a photo just opened: nothing to lose, no question.
    EXPECT_TRUE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 0);
    app->closing = false;

    openEditedPhoto();
    ASSERT_TRUE (app->hasUnsavedChanges());

    // Cancel keeps the window and the edits.
    app->quitAnswer = 0;
    EXPECT_FALSE (app->closeRequested());
    EXPECT_FALSE (app->closing);
    EXPECT_EQ (app->quitQuestions, 1);

    // Save, then cancel in the chooser: nothing written, the window stays.
    app->quitAnswer = 1;
    app->chosen = juce::File();
    EXPECT_FALSE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 2);

    // Save with a name: the picture is written and the window may close.
    app->chosen = out.file ("kept.png");
    EXPECT_TRUE (app->closeRequested());
    EXPECT_TRUE (out.file ("kept.png").existsAsFile());
    EXPECT_EQ (app->quitQuestions, 3);
}

TEST_F (UnsavedWork, DiscardQuitsAndASavedPictureNeedsNoQuestion)
{
    openEditedPhoto();
    app->quitAnswer = 2;
    EXPECT_TRUE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 1);

    app->closing = false;
    app->chosen = out.file ("result.jpg");
    app->saveImage();
    ASSERT_TRUE (out.file ("result.jpg").existsAsFile());
    EXPECT_FALSE (app->hasUnsavedChanges());
    app->quitAnswer = 0;
    EXPECT_TRUE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 1);

    // A change after the save counts again.
    app->closing = false;
    edit();
    EXPECT_TRUE (app->hasUnsavedChanges());
}

TEST_F (UnsavedWork, AProjectSaveKeepsTheEditsUntilTheNextEdit)
{
    openEditedPhoto();
    app->pendingProjectFile = out.file ("kept.kvp");
    app->writePendingProject();
    ASSERT_TRUE (out.file ("kept.kvp").existsAsFile());
    EXPECT_FALSE (app->hasUnsavedChanges());
    EXPECT_TRUE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 0);

    // One setting moved after the save: the quit asks.
    app->closing = false;
    app->worn.amount += 0.1f;
    app->pushUndoState();
    EXPECT_FALSE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 1);
}

TEST_F (UnsavedWork, AnOpenedUntouchedProjectNeedsNoQuestion)
{
    openEditedPhoto();
    const auto project = out.file ("harbour.kvp");
    app->writeProjectFile (project);
    ASSERT_TRUE (app->lastProjectWrite.wasOk());
    // Edits counted up before (an older document's history): the opened project is still as kept.
    props->setValue ("freshProjectUndoCount", 7);
    app->answer = 2; // the edited photo is let go
    app->readProjectFile (project);
    ASSERT_EQ (app->questions, 1);
    EXPECT_FALSE (app->hasUnsavedChanges());
    EXPECT_TRUE (props->getBoolValue ("freshProject", false));

    // Opening another project (or this one again) and quitting ask nothing.
    app->readProjectFile (project);
    EXPECT_EQ (app->questions, 1);
    EXPECT_TRUE (app->closeRequested());
    EXPECT_EQ (app->quitQuestions, 0);

    // Touched, it asks.
    app->closing = false;
    app->worn.amount += 0.2f;
    app->pushUndoState();
    app->readProjectFile (project);
    EXPECT_EQ (app->questions, 2);
}

TEST_F (UnsavedWork, AQuitDuringASaveWaitsForTheSave)
{
    openEditedPhoto();
    bool quitWhileSaving = true;
    app->whileChoosing = [&] { quitWhileSaving = app->closeRequested(); };
    app->chosen = out.file ("during.png");
    app->saveImage();
    EXPECT_FALSE (quitWhileSaving);
    EXPECT_EQ (app->quitQuestions, 0); // not asked in the middle of the save
    EXPECT_TRUE (out.file ("during.png").existsAsFile());
    EXPECT_EQ (app->savesInProgress, 0);
    app->whileChoosing = nullptr;
    EXPECT_TRUE (app->closeRequested()); // the save kept the edits
}

TEST_F (UnsavedWork, TheSaveChooserProposesANewNameBesideThePhoto)
{
    openEditedPhoto ("cat.JPG");
    app->useImageLocation = true;
    EXPECT_EQ (app->proposedImageSaveFile(), out.file ("cat-tarnished.JPG"));
    out.file ("cat-tarnished.JPG").replaceWithText ("an earlier result");
    out.file ("cat-tarnished-2.JPG").replaceWithText ("another");
    EXPECT_EQ (app->proposedImageSaveFile(), out.file ("cat-tarnished-3.JPG"));
    EXPECT_TRUE (photo.existsAsFile());

    // The last saved place keeps its folder; the name still follows the photo.
    const auto elsewhere = out.file ("saved/last.png");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory().wasOk());
    elsewhere.replaceWithText ("last result");
    props->setValue ("ImagePath", elsewhere.getFullPathName());
    EXPECT_EQ (app->proposedImageSaveFile(), out.file ("saved/cat-tarnished.JPG"));

    // Without a photo file (a project), the last name gets the suffix: it is never replaced.
    app->imageFile = juce::File();
    EXPECT_EQ (app->proposedImageSaveFile(), out.file ("saved/last-tarnished.png"));
    props->setValue ("ImagePath", "");
    EXPECT_EQ (app->proposedImageSaveFile(), juce::File());
}

TEST_F (UnsavedWork, LastSavedLocationSurvivesOpeningAnotherPhoto)
{
    auto second = out.file ("second.png");
    {
        juce::Image img (juce::Image::ARGB, 8, 8, true);
        juce::FileOutputStream stream (second);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (img, stream));
    }
    app->useImageLocation = false;
    props->setValue ("ImagePath", out.file ("results/last.jpg").getFullPathName());
    app->loadImage (second, false);
    ASSERT_EQ (app->imageFile, second);
    EXPECT_EQ (props->getValue ("ImagePath"), out.file ("results/last.jpg").getFullPathName());

    // With the photo's own location chosen, the photo's path is the place.
    app->useImageLocation = true;
    app->loadImage (second, false);
    EXPECT_EQ (props->getValue ("ImagePath"), second.getFullPathName());
}

TEST_F (UnsavedWork, ANameTypedWithoutExtensionFollowsThePictureSavedLast)
{
    // With the photo's own location chosen, "ImagePath" stays the opened PNG; a JPEG saved since
    // is the last saved path.
    openEditedPhoto ("harbour.png");
    app->useImageLocation = true;
    EXPECT_EQ (app->defaultImageSaveExtension(), "png");
    app->chosen = out.file ("first.jpg");
    app->saveImage();
    ASSERT_TRUE (out.file ("first.jpg").existsAsFile());
    EXPECT_EQ (props->getValue ("ImagePath"), photo.getFullPathName());
    EXPECT_EQ (app->defaultImageSaveExtension(), "jpg");
    // A chosen name without extension is written as that type.
    edit();
    app->chosen = out.file ("second");
    app->saveImage();
    EXPECT_TRUE (out.file ("second.jpg").existsAsFile());
    EXPECT_FALSE (out.file ("second.png").existsAsFile());
}

TEST_F (UnsavedWork, ANameTypedWithoutExtensionTakesTheLastSavedOne)
{
    struct Case
    {
        const char* last;
        const char* extension;
    };
    for (const auto& c : { Case { "/x/a.tif", "tif" }, Case { "/x/a.JPG", "jpg" }, Case { "/x/a.png", "png" },
                           Case { "/x/a.kvp", "png" }, Case { "", "png" } })
    {
        SCOPED_TRACE (c.last);
        props->setValue ("ImagePath", c.last);
        EXPECT_EQ (app->defaultImageSaveExtension(), c.extension);
    }
}
} // namespace
