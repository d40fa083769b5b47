/*
 * Checks the way from a picture to a file: first the writers alone, for free names, failed writes
 * and resolution, then whole saves through a component whose chooser answers with a file set by
 * the test. A save renders the layers at full size, writes the format its extension names, and
 * puts the working-size layers back. Simulated disk space and the look's render callback are
 * shared by the whole process, so tests that set them must also clear them. Two tests use that
 * callback to watch the application from inside the save's render.
 */
#include "imagecore/codecs/ImageFileWriters.h"
#include "app/SaveFixtures.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFormats.h"
#include "toolkit/SxTool.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <utility>
#include <vector>
#include <thread>
#include <tiffio.h>
#include <unistd.h>

namespace
{
struct SaveFixture : public ::testing::Test
{
    void SetUp() override { app = std::make_unique<tw::test::SaveTestComponent>(); }
    // Runs even when a fatal assertion ends a test early, so a simulated limit does not reach the
    // next test.
    void TearDown() override { ImageFileWriters::setSimulatedDiskSpace (-1); }

    juce::StringArray filesIn (const juce::File& folder) const
    {
        juce::StringArray names;
        // Two passes make the list complete: this one leaves out hidden files, and the next takes
        // the names that begin with a dot. A temporary file left under a hidden name therefore
        // shows up when the list is compared.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*",
                                                    juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        // The sort makes the result independent of the order in which the folder is read. A space
        // sorts before a dot, so "out (1).png" comes before "out.png" in the expected lists.
        names.sort (false);
        return names;
    }

    // Declared before the component so that the temporary user folders are in place when it is
    // created and outlast it.
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder out;
    std::unique_ptr<tw::test::SaveTestComponent> app;
};
} // namespace

TEST (ImageFileWriters, NextFreeOutputNames)
{
    tw::test::TempFolder tmp;
    struct Case
    {
        const char* target;
        std::vector<const char*> existing;
        const char* expected;
    };
    // The number goes before the last dot of the file name alone: "a.b.jpg" gives "a.b (1).jpg",
    // and the dot in the folder "shots.png" is passed over. Without an extension the number goes
    // at the end, and a name that is free comes back unchanged.
    const Case cases[] = {
        { "out.png", {}, "out.png" },
        { "out.png", { "out.png" }, "out (1).png" },
        { "out.png", { "out.png", "out (1).png" }, "out (2).png" },
        { "shots.png/out.png", { "shots.png/out.png" }, "shots.png/out (1).png" },
        { "noext", { "noext" }, "noext (1)" },
        { "a.b.jpg", { "a.b.jpg" }, "a.b (1).jpg" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        // Each case gets a folder of its own, since the files of one would take names that the
        // next expects to be free.
        tw::test::TempFolder folder;
        for (auto* name : c.existing)
        {
            // "shots.png/out.png" needs its folder before the file can be written; for the other
            // cases the parent already exists.
            folder.file (name).getParentDirectory().createDirectory();
            folder.file (name).replaceWithText ("x");
        }
        EXPECT_EQ (ImageFileWriters::nextFreeOutputFile (folder.file (c.target)), folder.file (c.expected));
    }
}

TEST (ImageFileWriters, FailedWritesKeepTheOldFileAndLeaveNoTemporaryFile)
{
    tw::test::TempFolder tmp;
    const auto target = tmp.file ("keep.png");
    target.replaceWithText ("the old picture");
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create (64, 64));
    image->fill (0xff102030u);
    auto framework = image->toJuceImage();

    struct Case
    {
        const char* name;
        std::function<juce::Result()> write;
    };
    const Case cases[] = {
        { "png", [&] { return ImageFileWriters::writePng (target, framework); } },
        { "jpeg", [&] { return ImageFileWriters::writeJpeg (target, framework); } },
        { "tiff", [&] { return ImageFileWriters::writeTiff (target, *image, 72, 72); } },
    };
    for (const auto& c : cases)
        for (juce::int64 room : { (juce::int64) 0, (juce::int64) 10, (juce::int64) 200 })
        {
            SCOPED_TRACE (juce::String (c.name) + " " + juce::String (room));
            // The room is in bytes. With 0 nothing can be written at all, while 10 and 200 let a
            // write begin before the room runs out, so the old file is checked against failures at
            // different points.
            ImageFileWriters::setSimulatedDiskSpace (room);
            const auto written = c.write();
            EXPECT_TRUE (written.failed());
            EXPECT_TRUE (written.getErrorMessage().isNotEmpty());
            EXPECT_EQ (target.loadFileAsString(), "the old picture");
            // The target is the one visible file, and the next line allows no hidden one, so a
            // temporary file left by the failed write would raise one of the two counts.
            EXPECT_EQ (tmp.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
            EXPECT_EQ (tmp.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
        }
    ImageFileWriters::setSimulatedDiskSpace (-1);
    // With the limit lifted the same call replaces the text, which shows that the failures above
    // came from the limit and not from the target or the picture.
    const auto written = ImageFileWriters::writePng (target, framework);
    EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
    EXPECT_TRUE (tw::loadImageFrom (target).isValid());
}

TEST (ImageFileWriters, TiffKeepsEachDirectionsResolution)
{
    tw::test::TempFolder tmp;
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create (4, 3));
    image->fill (0xff102030u);
    struct Case
    {
        double dpiX, dpiY;
    };
    // Unequal pairs reveal swapped directions or one value used for both, and 299.5 and 240.25
    // reveal rounding to whole numbers. A float holds these values exactly, so the comparison
    // below loses nothing.
    const Case cases[] = { { 72, 72 }, { 300, 150 }, { 96, 299.5 }, { 240.25, 72 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dpiX) + " x " + juce::String (c.dpiY));
        const auto target = tmp.file ("res.tif");
        const auto written = ImageFileWriters::writeTiff (target, *image, c.dpiX, c.dpiY);
        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
        TIFF* tif = TIFFOpen (target.getFullPathName().toRawUTF8(), "r");
        ASSERT_NE (tif, nullptr);
        float xres = 0, yres = 0;
        EXPECT_EQ (TIFFGetField (tif, TIFFTAG_XRESOLUTION, &xres), 1);
        EXPECT_EQ (TIFFGetField (tif, TIFFTAG_YRESOLUTION, &yres), 1);
        TIFFClose (tif);
        EXPECT_FLOAT_EQ (xres, (float) c.dpiX);
        EXPECT_FLOAT_EQ (yres, (float) c.dpiY);
    }
}

TEST (ImageFileWriters, UnwritableFoldersAreReported)
{
    tw::test::TempFolder tmp;
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create (8, 8));
    auto framework = image->toJuceImage();
    // A File is only a path, so this target can be named before the plain file that stands in its
    // way is created.
    std::vector<juce::File> targets { tmp.file ("plain-file").getChildFile ("out.png"), // parent is a file
                                      juce::File ("/proc/tw-out.png") };                // read-only file system
    tmp.file ("plain-file").replaceWithText ("x");
    const auto readOnly = tmp.file ("read-only");
    readOnly.createDirectory();
    readOnly.getChildFile ("out.png").replaceWithText ("old");
    // Creating or renaming an entry needs write permission on the folder, not on the file, so the
    // folder is what gets locked. The second argument keeps the change from reaching the file
    // inside.
    readOnly.setReadOnly (true, false);
    if (geteuid() != 0) // permissions do not stop the superuser
        targets.push_back (readOnly.getChildFile ("out.png"));
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        const auto written = ImageFileWriters::writePng (target, framework);
        EXPECT_TRUE (written.failed());
        EXPECT_TRUE (written.getErrorMessage().isNotEmpty());
    }
    // This also holds for the superuser, for whom the read-only target is not tried at all.
    EXPECT_EQ (readOnly.getChildFile ("out.png").loadFileAsString(), "old");
    // The file inside could not be deleted while its folder is locked, so the permission is given
    // back before tmp goes away.
    readOnly.setReadOnly (false, false);
}

TEST_F (SaveFixture, UnattendedRunNumbersItsOutputs)
{
    app->openPhoto (30, 20);
    // In batch mode the test component passes the choice on to the application's own chooser
    // instead of answering with "chosen", so the numbering under test is the real one.
    app->batchMode = true;
    app->batchOutputPath = out.file ("out.png").getFullPathName();
    for (const char* expected : { "out.png", "out (1).png", "out (2).png" })
    {
        app->saveImage();
        EXPECT_EQ (app->lastSavedImageFile, out.file (expected));
    }
    EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
    EXPECT_EQ (filesIn (out.get()), juce::StringArray ({ "out (1).png", "out (2).png", "out.png" }));
}

TEST_F (SaveFixture, FullResolutionKeepsSizeResolutionAndAlphaByFormat)
{
    app->openPhoto (120, 90, true, 300.0f);
    ASSERT_LT (app->workingImage->width, 120); // the preview is smaller than the photo
    // The look writes amount * 255 into red, so 1.0 gives 255 across its output. The photo's own
    // gradient has only 100 * 255 / 120 = 212 at x = 100, so a red of 255 there proves that the
    // look was applied.
    app->worn.amount = 1.0f;
    for (const char* name : { "a.png", "a.tif", "a.jpg" })
    {
        SCOPED_TRACE (name);
        app->chosen = out.file (name);
        app->saveImage();
        ASSERT_EQ (app->lastSavedImageFile, app->chosen) << app->problems.joinIntoString ("\n");
    }
    // PNG: alpha kept, full size, pHYs of 300 dpi, the look applied (red 255).
    const auto png = tw::loadImageFrom (out.file ("a.png"));
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getWidth(), 120);
    EXPECT_EQ (png.getHeight(), 90);
    // PNG stores whole pixels per metre: 300 dpi is 11811.02, kept as 11811, which reads back as
    // 299.9994. Hence the tolerance.
    EXPECT_NEAR ((double) png.getProperties()->getWithDefault ("resX", 0), 300.0, 0.1);
    // The transparent half covers x 0 to 59, so column 10 lies inside it and column 100 outside.
    EXPECT_EQ (png.getPixelAt (10, 45).getAlpha(), 0);
    EXPECT_EQ (png.getPixelAt (100, 45).getRed(), 255);
    // JPEG: transparent pixels flattened onto white.
    const auto jpg = tw::loadImageFrom (out.file ("a.jpg"));
    ASSERT_TRUE (jpg.isValid());
    EXPECT_EQ (jpg.getWidth(), 120);
    // JPEG is lossy, so the flattened area is only required to be nearly white.
    EXPECT_GT (jpg.getPixelAt (10, 45).getBrightness(), 0.95f);
    EXPECT_EQ ((int) jpg.getProperties()->getWithDefault ("resX", 0), 300);
    // TIFF: straight RGBA with unassociated alpha and the resolution.
    TIFF* tif = TIFFOpen (out.file ("a.tif").getFullPathName().toRawUTF8(), "r");
    ASSERT_NE (tif, nullptr);
    juce::uint32 w = 0, h = 0;
    float xres = 0;
    juce::uint16 count = 0, *extra = nullptr;
    TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField (tif, TIFFTAG_XRESOLUTION, &xres);
    // libtiff hands back a pointer into memory owned by the open file, so "extra" must be read
    // before TIFFClose.
    ASSERT_EQ (TIFFGetField (tif, TIFFTAG_EXTRASAMPLES, &count, &extra), 1);
    EXPECT_EQ (w, 120u);
    EXPECT_EQ (h, 90u);
    EXPECT_FLOAT_EQ (xres, 300.0f);
    ASSERT_EQ (count, 1);
    EXPECT_EQ (extra[0], EXTRASAMPLE_UNASSALPHA);
    // One row is 120 pixels of four bytes. Pixel 10 has its alpha at byte 43, and pixel 100 has
    // its red at byte 400 and its alpha at 403.
    std::vector<juce::uint8> row (120 * 4);
    TIFFReadScanline (tif, row.data(), 45, 0);
    EXPECT_EQ (row[10 * 4 + 3], 0);    // transparent half
    EXPECT_EQ (row[100 * 4 + 0], 255); // red from the look
    EXPECT_EQ (row[100 * 4 + 3], 255);
    TIFFClose (tif);
    // The stack is back at working size afterwards.
    EXPECT_EQ (dynamic_cast<StaticImageLayer*> (app->layerManager->layers.front())->image, app->workingImage.get());
    EXPECT_FALSE (app->layerManager->economy);
    EXPECT_EQ (app->fullResolutionImage, nullptr);
}

TEST_F (SaveFixture, FullDiskReportsAndKeepsTheOldFile)
{
    app->openPhoto (40, 30);
    for (const char* name : { "old.png", "old.jpg", "old.tif" })
    {
        SCOPED_TRACE (name);
        app->chosen = out.file (name);
        app->chosen.replaceWithText ("previous version");
        app->problems.clear();
        // The limit is lifted right after the save and before the assertions, so the next round
        // can write its old file in full.
        ImageFileWriters::setSimulatedDiskSpace (100);
        app->saveImage();
        ImageFileWriters::setSimulatedDiskSpace (-1);
        // A failed save leaves an empty File here, which is how the other tests tell success: they
        // compare this member with the chosen file.
        EXPECT_EQ (app->lastSavedImageFile, juce::File());
        ASSERT_EQ (app->problems.size(), 1);
        EXPECT_TRUE (app->problems[0].startsWith ("Save Image:"));
        EXPECT_EQ (app->chosen.loadFileAsString(), "previous version");
    }
    // The list includes hidden names, so it also shows that none of the three failed saves left a
    // temporary file.
    EXPECT_EQ (filesIn (out.get()), juce::StringArray ({ "old.jpg", "old.png", "old.tif" }));
}

TEST_F (SaveFixture, UnknownTypeOrNoPhotoIsReported)
{
    app->chosen = out.file ("picture.bmp");
    // One target is refused for two different reasons: first there is no photo, then there is one
    // but the .bmp extension is not accepted. Each attempt adds one report, and neither creates
    // the file.
    app->saveImage(); // no photo yet
    ASSERT_EQ (app->problems.size(), 1);
    app->openPhoto (20, 20);
    app->saveImage();
    ASSERT_EQ (app->problems.size(), 2);
    EXPECT_FALSE (out.file ("picture.bmp").exists());
}

TEST_F (SaveFixture, ImagePathFollowsSavesUnlessImageLocationIsUsed)
{
    app->openPhoto (20, 20);
    auto* props = app->getUserSettings();
    props->setValue ("ImagePath", "/somewhere/before.png");
    // While this is on, a save leaves "ImagePath" alone. Once it is off, the property takes the
    // name really written, extension included: "two" becomes "two.png" because "ImagePath" still
    // ends in .png.
    app->useImageLocation = true;
    app->chosen = out.file ("one.png");
    app->saveImage();
    EXPECT_EQ (props->getValue ("ImagePath"), "/somewhere/before.png");
    app->useImageLocation = false;
    app->chosen = out.file ("two"); // no extension: the one of "ImagePath" is added
    app->saveImage();
    EXPECT_TRUE (out.file ("two.png").existsAsFile());
    EXPECT_EQ (props->getValue ("ImagePath"), out.file ("two.png").getFullPathName());
}

TEST_F (SaveFixture, TheFullResolutionRenderIsBusyAndPaintsNoTool)
{
    app->openPhoto (60, 40);
    app->chosen = out.file ("busy.png");
    ASSERT_FALSE (app->isBusy());
    // Read on the worker while the message thread waits in the save's modal loop: both were set
    // before the worker started and are not written until it ends.
    std::vector<std::pair<bool, bool>> seen;
    std::mutex seenLock;
    // The callback is static and refers to the locals "seen" and "seenLock", so it has to be
    // cleared before they end. That happens right after the save, ahead of the fatal assertions
    // that could leave the test early.
    tw::test::TintLook::whileRendering = [&]
    {
        const std::lock_guard<std::mutex> hold (seenLock);
        seen.push_back ({ app->isBusy(), app->documentView->suppressToolPainting });
    };
    app->saveImage();
    tw::test::TintLook::whileRendering = nullptr;
    ASSERT_EQ (app->lastSavedImageFile, app->chosen) << app->problems.joinIntoString ("\n");
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE (seen.empty());
    for (const auto& [busy, suppressed] : seen)
    {
        EXPECT_TRUE (busy);
        EXPECT_TRUE (suppressed) << "the layers are at full size under the view";
    }
    EXPECT_FALSE (app->isBusy());
    EXPECT_FALSE (app->documentView->suppressToolPainting);
}

namespace
{
// A tool that counts the view's requests to paint it, and whether the application was busy then.
struct PaintCountingTool : SxTool
{
    explicit PaintCountingTool (GenericAppComponent& appIn)
        : SxTool ("counting", {}, {}, {})
        , app (appIn)
    {
    }
    void paintUnderlay (juce::Graphics&) override { note(); }
    void paintOverlay (juce::Graphics&, const FloatBox&) override { note(); }
    // The view calls both the underlay and the overlay in one paint, so a single paint adds 2. The
    // counter is chosen by the state at the moment of the call.
    void note() { (app.isBusy() ? whileBusy : whileIdle) += 1; }

    GenericAppComponent& app;
    int whileBusy = 0, whileIdle = 0;
};

// Paints the image view as a repaint would, on the message thread.
void paintView (GenericAppDocument& view)
{
    // An image needs a positive size, so a view without an area still gets a canvas of 1 x 1.
    juce::Image canvas (juce::Image::ARGB, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()), true);
    juce::Graphics g (canvas);
    view.paint (g);
}
} // namespace

// While a preview renders, the application is busy and the view still asks the current tool to
// paint (each tool then follows its own paint-while-busy flag); while the full-resolution render
// has the layers at full size, the view asks no tool at all, and asks again once the save ends.
TEST_F (SaveFixture, AToolIsPaintedDuringAPreviewRenderButNotDuringTheSavesRender)
{
    // The order matters: the view needs an area, and previews must be on before the photo opens.
    // Finishing the render then gives the view an image, without which the paints below would have
    // nothing to show.
    app->setSize (640, 480);
    app->previewsDisabled = false;
    app->openPhoto (120, 80);
    app->finishPreviewRenderNow();
    auto& view = *app->documentView;
    ASSERT_NE (view.image, nullptr);
    PaintCountingTool tool (*app);
    app->setActiveTool (&tool);
    ASSERT_EQ (view.currentTool, &tool);

    paintView (view);
    EXPECT_EQ (tool.whileIdle, 2) << "underlay and overlay";

    // From here until finishPreviewRenderNow the application counts as busy, while this thread is
    // still free to paint.
    app->rerender();
    ASSERT_TRUE (app->isPreviewRenderRunning());
    paintView (view);
    EXPECT_EQ (tool.whileBusy, 2) << "a preview render leaves the painting to the tool";
    app->finishPreviewRenderNow();

    // The save's render is watched from its worker: a message the view's thread answers from the
    // save's modal loop paints the view there.
    std::atomic<bool> asked { false };
    std::promise<void> painted;
    auto done = painted.get_future();
    tw::test::TintLook::whileRendering = [&]
    {
        // The look may render more than once during a save. Only the first call posts the paint,
        // because a promise can be fulfilled just once.
        if (asked.exchange (true))
            return;
        // The view must be painted on the message thread while this worker is still inside the
        // render. The worker therefore posts the paint and waits for the future, and the save's
        // modal loop delivers the message in the meantime.
        juce::MessageManager::callAsync (
            [&]
            {
                EXPECT_TRUE (app->isBusy());
                paintView (view);
                painted.set_value();
            });
        // Bounded only so that a broken modal loop cannot hang the suite.
        done.wait_for (std::chrono::seconds (30));
    };
    app->chosen = out.file ("tool.png");
    app->saveImage();
    tw::test::TintLook::whileRendering = nullptr;
    ASSERT_EQ (app->lastSavedImageFile, app->chosen) << app->problems.joinIntoString ("\n");
    // Waiting zero seconds only asks whether the promise was kept. Had no paint taken place during
    // the save, the unchanged count below would prove nothing.
    ASSERT_EQ (done.wait_for (std::chrono::seconds (0)), std::future_status::ready);
    EXPECT_EQ (tool.whileBusy, 2) << "no tool is painted while the layers are at full size";

    paintView (view);
    EXPECT_EQ (tool.whileIdle, 4) << "painted again after the save";
    // The tool is a local object, so the view has to let go of its pointer before the test body
    // ends.
    app->setActiveTool (nullptr);
}

TEST (ImageFileWriters, WritersToOneFreeNameEachKeepTheirOwnFile)
{
    // Unattended runs started together, all naming the same output that already exists: each
    // must end with its own file, none replaced and none lost.
    tw::test::TempFolder tmp;
    const auto target = tmp.file ("out.png");
    target.replaceWithText ("already here");
    constexpr int writers = 16;
    // Sized in advance, so no element moves while the threads hold addresses into the list.
    std::vector<juce::File> names (writers);
    std::vector<bool> ok (writers);
    {
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing it while the threads
        // run. The rest is captured by reference and must outlive them, so they are joined inside
        // this block, before the results are read.
        for (int i = 0; i < writers; ++i)
            threads.emplace_back (
                [&, i]
                {
                    // Here the target is only a wish: the writer settles on a free name and
                    // reports it through the last argument.
                    ok[(size_t) i] =
                        ImageFileWriters::writeAtomically (
                            target,
                            [i] (juce::OutputStream& out) { return out.writeString ("run " + juce::String (i)); },
                            &names[(size_t) i])
                            .wasOk();
                });
        for (auto& t : threads)
            t.join();
    }
    std::set<juce::String> distinct;
    for (int i = 0; i < writers; ++i)
    {
        ASSERT_TRUE (ok[(size_t) i]) << i;
        EXPECT_NE (names[(size_t) i], target);
        EXPECT_EQ (names[(size_t) i].loadFileAsString(), "run " + juce::String (i));
        distinct.insert (names[(size_t) i].getFileName());
    }
    EXPECT_EQ ((int) distinct.size(), writers);
    EXPECT_EQ (target.loadFileAsString(), "already here");
    // With "out.png" taken, 16 writers should fill the numbers 1 to 16. The names are already
    // known to be distinct, so finding both the first and the last supports that no number was
    // skipped.
    EXPECT_TRUE (distinct.count ("out (1).png") == 1 && distinct.count ("out (16).png") == 1);
    // Nothing else was left in the folder.
    EXPECT_EQ (tmp.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"),
               writers + 1);
    // This count takes in hidden files as well, so one leftover temporary file would make it 18
    // instead of 17.
    EXPECT_EQ (tmp.get().getNumberOfChildFiles (juce::File::findFiles, "*"), writers + 1);
}
