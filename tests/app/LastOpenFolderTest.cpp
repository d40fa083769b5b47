// The open dialogs start in the folder a photo or project was last opened from, whichever way it
// was opened, and still do after a restart.
#include "app/SaveFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include <gtest/gtest.h>

namespace
{
// The photo dialog answers from the test and notes the folder it was started in.
class OpeningComponent : public tw::test::SaveTestComponent
{
public:
    // Stands in for the file chooser and returns at once, so a test sets photoChoice before it
    // triggers the dialog. A default-constructed File has an empty path, and that empty string is
    // how a cancelled dialog is played.
    juce::String choosePhotoToOpen (const juce::File& startFolder) override
    {
        startFolders.add (startFolder);
        return photoChoice.getFullPathName();
    }
    juce::File chooseProjectFileToOpen() override { return projectChoice; }
    // Failures are collected here so that a test can count them after an open that is meant to
    // fail.
    void showLoadFailure (const juce::File&, const juce::String& reason) override { failures.add (reason); }

    juce::Array<juce::File> startFolders;
    juce::File photoChoice, projectChoice;
    juce::StringArray failures;
};

struct LastOpenFolder : public ::testing::Test
{
    // Writes a real 12 x 9 PNG that the app can decode. Each call needs a path of its own, because
    // a FileOutputStream on an existing file appends to it. The folder check is an EXPECT since
    // ASSERT macros cannot be used in a function that returns a value.
    juce::File writePhoto (const juce::String& folder, const juce::String& name)
    {
        auto file = tmp.get().getChildFile (folder).getChildFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        juce::Image image (juce::Image::ARGB, 12, 9, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out (file);
        tw::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }
    // The folder the photo dialog starts in, asked by opening it and cancelling.
    juce::File photoDialogFolder (OpeningComponent& app)
    {
        // Clears any choice left by an earlier step; otherwise asking for the folder would open
        // that photo again.
        app.photoChoice = juce::File();
        app.showOpenImageDialog();
        return app.startFolders.getLast();
    }

    // Both members belong to the fixture, so they outlive every component a test body creates,
    // including the second one that plays the restart.
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
};
} // namespace

TEST_F (LastOpenFolder, EveryRoadThatOpensAPhotoOrProjectMovesTheDialogsThere)
{
    auto app = std::make_unique<OpeningComponent>();
    // This photo does not come through a dialog, a drop or a file load, so it must leave the
    // remembered folder empty.
    app->openPhoto (30, 20);
    // Nothing opened yet: the framework's own start.
    EXPECT_EQ (photoDialogFolder (*app), juce::File());
    EXPECT_EQ (app->lastOpenFolder(), juce::File());

    const auto project = tmp.get().getChildFile ("projects").getChildFile ("kept.kvp");
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    // The project has to be on disk before the table below runs, as its last two roads open it.
    app->writeProjectFile (project);
    app->markDocumentKept();

    struct Road
    {
        const char* name;
        std::function<void (OpeningComponent&, const juce::File&)> open;
        juce::File file;
    };
    // The photos are written while this table is being initialised, so they all exist before the
    // first road runs. The first four roads each use a different folder: after "dropped", for
    // example, the command line road must report "started with", and a folder left over from the
    // road before fails the check.
    const Road roads[] = {
        { "Get Photo",
          [] (OpeningComponent& a, const juce::File& f)
          {
              a.photoChoice = f;
              a.showOpenImageDialog();
          },
          writePhoto ("dialog", "a.png") },
        { "drop", [] (OpeningComponent& a, const juce::File& f) { a.filesDropped ({ f.getFullPathName() }, 0, 0); },
          writePhoto ("dropped", "b.png") },
        { "command line", [] (OpeningComponent& a, const juce::File& f) { a.loadImage (f, true); },
          writePhoto ("started with", "c.png") },
        { "Open Project",
          [] (OpeningComponent& a, const juce::File& f)
          {
              a.projectChoice = f;
              a.showOpenProjectDialog();
          },
          project },
        { "project dropped",
          [] (OpeningComponent& a, const juce::File& f) { a.filesDropped ({ f.getFullPathName() }, 0, 0); }, project },
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        road.open (*app, road.file);
        app->finishPreviewRenderNow();
        app->markDocumentKept();
        EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
        EXPECT_EQ (app->lastOpenFolder(), road.file.getParentDirectory());
        // This also cancels a dialog after each road; the last of these is the cancelled dialog
        // meant below.
        EXPECT_EQ (photoDialogFolder (*app), road.file.getParentDirectory());
    }

    // Neither a cancelled dialog nor a file that does not open moves it.
    const auto broken = tmp.get().getChildFile ("broken").getChildFile ("x.png");
    ASSERT_TRUE (broken.getParentDirectory().createDirectory());
    ASSERT_TRUE (broken.replaceWithText ("not a picture"));
    app->photoChoice = broken;
    app->showOpenImageDialog();
    // The count covers the whole test, so exactly one also means that none of the roads above
    // reported a failure.
    EXPECT_EQ (app->failures.size(), 1);
    EXPECT_EQ (app->lastOpenFolder(), project.getParentDirectory());

    // A restart finds it in the settings.
    app.reset();
    // The first component was destroyed beforehand because a plain assignment would build the new
    // one while the old one still existed.
    app = std::make_unique<OpeningComponent>();
    EXPECT_EQ (app->lastOpenFolder(), project.getParentDirectory());
    EXPECT_EQ (photoDialogFolder (*app), project.getParentDirectory());
}

TEST_F (LastOpenFolder, AFolderThatIsGoneOrNoFolderStartsWhereTheFrameworkDoes)
{
    OpeningComponent app;
    auto* props = app.getUserSettings();
    ASSERT_NE (props, nullptr);
    const auto gone = tmp.get().getChildFile ("gone");
    const auto file = tmp.get().getChildFile ("a file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    // None of these is the absolute path of an existing directory: the first was never created,
    // the second is a file, the third is relative and the last is empty.
    for (const auto& value :
         { gone.getFullPathName(), file.getFullPathName(), juce::String ("relative/folder"), juce::String() })
    {
        SCOPED_TRACE (value);
        // Written straight into the settings, since opening a file could not store such values.
        props->setValue ("LastOpenFolder", value);
        EXPECT_EQ (app.lastOpenFolder(), juce::File());
        EXPECT_EQ (photoDialogFolder (app), juce::File());
    }
}

TEST_F (LastOpenFolder, AnUnattendedRunLeavesItAlone)
{
    OpeningComponent app;
    const auto before = writePhoto ("user", "u.png");
    // Both loads pass the same flag, so batchMode is the only setting that differs between them.
    // This one must move the folder to "user", and the one in batch mode must not move it on to
    // "script".
    app.loadImage (before, false);
    app.finishPreviewRenderNow();
    app.batchMode = true;
    app.loadImage (writePhoto ("script", "s.png"), false);
    app.finishPreviewRenderNow();
    app.batchMode = false;
    EXPECT_EQ (app.lastOpenFolder(), before.getParentDirectory());
}
