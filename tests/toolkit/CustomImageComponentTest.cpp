/*
 * Exercises an image chooser component through the ways a picture can reach it: dropped files,
 * direct loads, a finished or cancelled file dialog, a path and a mask. The fixture writes real
 * PNG files into a temporary folder and attaches two recorders that append to one shared log, so
 * the order of notices across both owners can be compared. Each test then looks at the chooser's
 * own state, meaning the thumbnail, the hasImage flag and the close button, beside what the owners
 * were told. Two helper rules, the working copy size and the drag filter, are tested without the
 * fixture.
 */
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCustomImageComponent.h"
#include <gtest/gtest.h>

namespace
{
struct ImageComponentRecorder : public SxCustomImageComponentCallback
{
    bool accepts = true;
    // Must be set before the first notice, because the callbacks below use it without a null
    // check. SetUp points both recorders at the same vector.
    std::vector<juce::String>* log = nullptr;
    juce::String tag;
    std::vector<juce::Point<int>> sizes; // of the images handed over; (-1, -1) for null
    std::vector<juce::File> files;

    bool acceptsCustomImage() override { return accepts; }
    void customImageChosen (SxImageRgbaBytes* image, juce::File file) override
    {
        // Only the dimensions are copied out, so the recorder never keeps the image pointer beyond
        // the call.
        sizes.push_back (image != nullptr ? juce::Point<int> (image->width, image->height) : juce::Point<int> (-1, -1));
        files.push_back (file);
        log->push_back (tag + (image != nullptr ? " chosen" : " chosen null"));
    }
    void customImageCleared() override { log->push_back (tag + " cleared"); }
    void customImageReset() override { log->push_back (tag + " reset"); }
};

struct Chooser : public ::testing::Test
{
    juce::TemporaryFile folderHolder;
    // Initialised from folderHolder, which therefore has to be declared first. SetUp turns this
    // unique path into a directory.
    juce::File folder = folderHolder.getFile();
    juce::Component parent;
    std::unique_ptr<SxCustomImageComponent> chooser;
    std::vector<juce::String> log;
    ImageComponentRecorder first, second;

    void SetUp() override
    {
        folder.createDirectory();
        parent.setSize (300, 60);
        chooser = std::make_unique<SxCustomImageComponent> ("customImageComponent", "Image");
        parent.addAndMakeVisible (*chooser);
        first.log = second.log = &log;
        first.tag = "first";
        second.tag = "second";
        // The list holds plain pointers to the fixture's members, and its order is the order in
        // which the notices are expected in the log.
        chooser->callbacks = { &first, &second };
    }
    void TearDown() override
    {
        // The chooser goes first, while its parent, the recorders and the log still exist.
        chooser.reset();
        folder.deleteRecursively();
    }

    // A w x h PNG: the left third red, the middle green, the right third blue.
    juce::File writeStripes (const juce::String& name, int w, int h)
    {
        // The middle stripe takes the remainder when the width does not divide by three: a width
        // of 10 gives 3, 4 and 3 columns.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, w / 3, h);
        g.setColour (juce::Colour (0, 255, 0));
        g.fillRect (w / 3, 0, w - 2 * (w / 3), h);
        g.setColour (juce::Colours::blue);
        g.fillRect (w - w / 3, 0, w / 3, h);
        auto file = folder.getChildFile (name);
        // A juce::FileOutputStream appends to a file that already exists, so use each name only
        // once per test. The stream closes when the function returns, before the caller reads the
        // file.
        juce::FileOutputStream out (file);
        tw::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }
};
} // namespace

TEST (CustomImageChooser, WorkingCopyIsTheImageFittedInto300Inclusive)
{
    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    // The longer side is scaled to 300, the other follows, and both then gain one pixel. 600 x 400
    // becomes 300 x 200 and so 301 x 201. Smaller images are enlarged: 50 x 25 grows six times to
    // 301 x 151. For 1000 x 10 the short side is 3, plus one.
    const Case cases[] = { { 600, 400, 301, 201 },
                           { 400, 600, 201, 301 },
                           { 300, 300, 301, 301 },
                           { 50, 25, 301, 151 },
                           { 1000, 10, 301, 4 } };
    for (const auto& c : cases)
    {
        const auto size = SxCustomImageComponent::workingCopySize (c.w, c.h);
        EXPECT_EQ (size.getWidth(), c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (size.getHeight(), c.expectedH) << c.w << " x " << c.h;
    }
}

TEST (CustomImageChooser, DragsAreAcceptedByTheEndingOfAnyPath)
{
    SxCustomImageComponent chooser ("c", "");
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    // The ending is compared as plain text without regard to case, so "archivejpg" passes although
    // it has no dot. One matching file is enough for the whole drag, and an empty list is refused.
    const Case cases[] = {
        { { "/a/photo.JPEG" }, true },
        { { "/a/photo.jpeg" }, true },
        { { "/a/scan.tif" }, true },
        { { "/a/scan.Tiff" }, true },
        { { "/a/pic.png" }, true },
        { { "/a/anim.gif" }, false },
        { { "/a/notes.txt", "/b/x.jpg" }, true },
        { { "/a/archivejpg" }, true },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chooser.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");
}

TEST_F (Chooser, ADroppedImageMakesACoveringThumbnailAndReachesEveryCallback)
{
    const auto file = writeStripes ("wide.png", 600, 400);
    chooser->filesDropped ({ file.getFullPathName() }, 10, 10);

    EXPECT_TRUE (chooser->hasImage);
    EXPECT_TRUE (chooser->closeButton->isVisible());
    ASSERT_TRUE (chooser->thumbnail.isValid());
    EXPECT_EQ (chooser->thumbnail.getWidth(), 200);
    EXPECT_EQ (chooser->thumbnail.getHeight(), 200);
    // 600 x 400 covered into 200 x 200: about 50 columns cut off on each side, so the red third
    // shows only in the left ~17 columns, green in the middle and blue on the right.
    // 600 x 400 halves to 300 x 200 and loses 50 columns on each side: each outer third keeps
    // 50 of its 100 columns.
    struct Probe
    {
        int x;
        juce::Colour colour;
    };
    // The colours change at columns 50 and 150. The inner probes stay at least five columns away
    // from those borders, where resampling may blend neighbouring stripes.
    const Probe probes[] = { { 0, juce::Colours::red },        { 45, juce::Colours::red },
                             { 55, juce::Colour (0, 255, 0) }, { 144, juce::Colour (0, 255, 0) },
                             { 155, juce::Colours::blue },     { 199, juce::Colours::blue } };
    for (const auto& p : probes)
    {
        const auto got = chooser->thumbnail.getPixelAt (p.x, 100);
        EXPECT_NEAR (got.getRed(), p.colour.getRed(), 2) << "column " << p.x;
        EXPECT_NEAR (got.getGreen(), p.colour.getGreen(), 2) << "column " << p.x;
        EXPECT_NEAR (got.getBlue(), p.colour.getBlue(), 2) << "column " << p.x;
    }

    ASSERT_EQ (first.sizes.size(), 1u);
    EXPECT_EQ (first.sizes[0], juce::Point<int> (600, 400)) << "the callback gets the full-size image";
    EXPECT_EQ (first.files[0], file);
    ASSERT_EQ (second.sizes.size(), 1u);
}

TEST_F (Chooser, ACallbackThatDeclinesGetsTheFileWithoutAnImageWhileTheNextGetsTheImage)
{
    first.accepts = false;
    const auto file = writeStripes ("a.png", 30, 20);
    // The second argument asks for the owners to be notified; with false the picture is loaded
    // silently.
    EXPECT_TRUE (chooser->loadImageFile (file, true));
    ASSERT_EQ (first.sizes.size(), 1u);
    EXPECT_EQ (first.sizes[0], juce::Point<int> (-1, -1));
    EXPECT_EQ (first.files[0], file);
    ASSERT_EQ (second.sizes.size(), 1u);
    EXPECT_EQ (second.sizes[0], juce::Point<int> (30, 20));
}

TEST_F (Chooser, HostileFilesLeaveEverythingAsItWasAndSayWhy)
{
    // A good image first, so that "nothing changed" is visible.
    ASSERT_TRUE (chooser->loadImageFile (writeStripes ("good.png", 40, 40), true));
    // Copying a juce::Image shares its pixel data, and == compares that shared data by identity.
    // The later check therefore demands the very same picture, not just an equal one.
    const auto before = chooser->thumbnail;
    log.clear();

    auto text = folder.getChildFile ("letter.jpg");
    text.replaceWithText ("Dear user, this is not a picture.");
    // A PNG whose header chunk no longer matches its checksum.
    auto cut = folder.getChildFile ("cut.png");
    {
        juce::MemoryBlock bytes;
        writeStripes ("whole.png", 80, 80).loadFileAsData (bytes);
        // Byte 18 belongs to the width: 8 bytes of signature, 4 of length and 4 of chunk type come
        // before it. The signature stays intact, so the file is still recognised as a PNG and
        // counts as damaged, not as something other than an image.
        static_cast<char*> (bytes.getData())[18] ^= 0x5a;
        cut.replaceWithData (bytes.getData(), bytes.getSize());
    }
    auto big = writeStripes ("big.png", 64, 64);

    struct Case
    {
        const char* what;
        juce::File file;
        juce::int64 cap;
        const char* message;
    };
    // The third case is a valid picture with the cap one byte below its size, so its size alone is
    // the reason for refusal.
    const Case cases[] = {
        { "not an image", text, 0, sximagefile::notAnImage },
        { "damaged", cut, 0, sximagefile::damaged },
        { "too large", big, big.getSize() - 1, sximagefile::tooLarge },
        { "missing", folder.getChildFile ("gone.png"), 0, sximagefile::notFound },
    };
    for (const auto& c : cases)
    {
        // The cap is shared by the whole program and goes back to 0 after the loop. The checks
        // inside are EXPECTs on purpose of reaching that reset: a failing ASSERT would return
        // before it.
        sximagefile::setMaxFileBytes (c.cap);
        // Cleared each time so that the message from the previous case cannot satisfy the check.
        chooser->lastLoadError.clear();
        chooser->filesDropped ({ c.file.getFullPathName() }, 0, 0);
        EXPECT_EQ (chooser->lastLoadError, juce::String (c.message)) << c.what;
        EXPECT_TRUE (chooser->hasImage) << c.what;
        EXPECT_TRUE (chooser->closeButton->isVisible()) << c.what;
        EXPECT_TRUE (chooser->thumbnail == before) << c.what << ": the thumbnail stays";
        EXPECT_TRUE (log.empty()) << c.what << ": no owner hears of it";
    }
    sximagefile::setMaxFileBytes (0);
}

TEST_F (Chooser, CloseSendsAllResetsThenAllClearingNotices)
{
    ASSERT_TRUE (chooser->loadImageFile (writeStripes ("a.png", 10, 10), false));
    EXPECT_TRUE (log.empty()) << "loading without notify tells no one";
    chooser->buttonClicked (chooser->closeButton);
    // The notices come in two full passes: every owner hears the reset before the first one gets
    // the null image.
    const std::vector<juce::String> expected { "first reset", "second reset", "first chosen null",
                                               "second chosen null" };
    EXPECT_EQ (log, expected);
    EXPECT_FALSE (chooser->hasImage);
    EXPECT_FALSE (chooser->closeButton->isVisible());
    EXPECT_FALSE (chooser->thumbnail.isValid());
}

TEST_F (Chooser, ACancelledChooserOnlySendsClearedAndAFolderPathClears)
{
    ASSERT_TRUE (chooser->loadImageFile (writeStripes ("a.png", 10, 10), false));
    // An empty file stands for a cancelled dialog. The owners hear "cleared" although the picture
    // is kept, so that notice does not mean the component is empty.
    chooser->chooserFinished (juce::File());
    EXPECT_EQ (log, (std::vector<juce::String> { "first cleared", "second cleared" }));
    EXPECT_TRUE (chooser->hasImage) << "a cancel changes nothing in the component";

    log.clear();
    // A directory is no image file, so the chooser drops its picture and, as notify is true, hands
    // the owners null.
    chooser->setImageFile (folder.getFullPathName(), true);
    EXPECT_EQ (log, (std::vector<juce::String> { "first chosen null", "second chosen null" }));
    EXPECT_FALSE (chooser->hasImage);
}

TEST_F (Chooser, MaskImagesShowAsOpaqueGreyAndNullRestoresTheDefault)
{
    std::unique_ptr<SxImageAlphaByte> mask (SxImageAlphaByte::create (50, 50));
    ASSERT_NE (mask, nullptr);
    // 2500 is 50 x 50, the whole mask. Its value of 128 should come out as the grey level, with
    // the alpha forced to 255.
    std::fill (mask->pixels, mask->pixels + 2500, (juce::uint8) 128);
    chooser->setMaskImage (mask.get());
    ASSERT_TRUE (chooser->thumbnail.isValid());
    const auto p = chooser->thumbnail.getPixelAt (100, 100);
    EXPECT_EQ (p.getAlpha(), 255);
    EXPECT_NEAR (p.getRed(), 128, 1);
    EXPECT_NEAR (p.getBlue(), 128, 1);
    EXPECT_TRUE (log.empty()) << "setting a picture does not notify";
    chooser->setMaskImage (nullptr);
    EXPECT_FALSE (chooser->hasImage);
    EXPECT_FALSE (chooser->thumbnail.isValid());
}
