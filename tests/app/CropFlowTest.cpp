/*
 * Tests cropping from the opening of the call-out to the saved file. The fixture loads a photo
 * whose pixels encode their own coordinates, so a crop can be checked for its position as well as
 * its size. A test opens the panel, sets a box in fractions of the photo and presses Apply;
 * success replaces the source photo, closes the panel and keeps the box and aspect for the next
 * opening. Refused and cancelled crops must leave the photo and the kept box as they were.
 */
#include "app/GenericAppDocument.h"
#include "app/SaveFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "panels/CropController.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxSegmentControllers.h"
#include <gtest/gtest.h>

namespace
{
// Every pixel of the test photo tells where it came from: red and green the low bytes of x and
// y, blue their high bits.
juce::uint32 photoPixel (int x, int y)
{
    // For (258, 5), red is 2, green 5 and blue 16, packed as 0x100502ff with alpha in the lowest
    // byte. Blue tells x = 258 from x = 2, which share a red value. Each coordinate has four bits
    // there, so pixels stay distinct up to 4095.
    const auto blue = (juce::uint32) (((x >> 8) << 4) | (y >> 8));
    return 0xffu | ((juce::uint32) (x & 0xff) << 8) | ((juce::uint32) (y & 0xff) << 16) | (blue << 24);
}

juce::File writePhoto (const juce::File& folder, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = photoPixel (x, y);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (p >> 8), (juce::uint8) (p >> 16), (juce::uint8) (p >> 24)));
        }
    auto file = folder.getChildFile ("photo.png");
    // JUCE's FileOutputStream appends to an existing file, and one test writes this photo twice,
    // so the old file has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return file;
}

// The frame with its crop flow, a modal loop that returns at once and problems recorded.
class CropFrame : public tw::test::SaveTestComponent
{
public:
    // The size matters: the panel's width is derived from it, giving the 400 pixels checked in the
    // opening test.
    CropFrame() { setSize (900, 600); }
    // Returning at once lets openCropCallOut() come back with the call-out still up, so the test
    // can work the panel itself. The count shows whether the loop was reached.
    void runCropCallOutLoop (SxCallOutBox&) override { ++loops; }
    void showCropProblem (const juce::String& message) override { cropProblems.add (message); }
    void showLoadFailure (const juce::File&, const juce::String& reason) override { problems.add (reason); }

    // The panel's rectangle set directly in fractions of the photo.
    void setPanelBox (const FloatBox& box, int aspect)
    {
        ASSERT_NE (cropPanel, nullptr);
        cropPanel->setCrop (box, aspect);
    }
    void pressApply()
    {
        ASSERT_NE (cropPanel, nullptr);
        // Calls the panel's handler directly instead of simulating a mouse click. After a
        // successful crop cropPanel is null, so the panel must be opened again before the next
        // press.
        cropPanel->buttonClicked (cropPanel->applyButton);
    }
    int loops = 0;
    juce::StringArray cropProblems;
};

// Expects image to be the region of the test photo starting at (x0, y0).
void expectRegion (const SxImageRgbaBytes& image, int x0, int y0)
{
    // Samples a grid instead of every pixel: 100 rows give a step of 14. The lower limit of 1
    // keeps the step from becoming 0, and the loop endless, when a side is under 7 pixels.
    for (int y = 0; y < image.height; y += juce::jmax (1, image.height / 7))
        for (int x = 0; x < image.width; x += juce::jmax (1, image.width / 7))
            ASSERT_EQ (image.getPixel (x, y), photoPixel (x0 + x, y0 + y)) << x << "," << y;
    // The grid can miss the far corner: with 100 rows it stops at row 98. Checking the last pixel
    // as well pins down the region's far edge.
    ASSERT_EQ (image.getPixel (image.width - 1, image.height - 1),
               photoPixel (x0 + image.width - 1, y0 + image.height - 1));
}

struct CropFlow : ::testing::Test
{
    // Done here and not in a constructor because ASSERT cannot be used there; a fatal failure in
    // SetUp() also keeps the test body from running.
    void SetUp() override
    {
        frame = std::make_unique<CropFrame>();
        frame->loadImage (writePhoto (folder.get(), W, H), false);
        ASSERT_TRUE (frame->problems.isEmpty()) << frame->problems.joinIntoString ("; ");
        ASSERT_NE (frame->sourceImage, nullptr);
    }
    // One full round of open, set and apply. The ASSERT covers the opening; whether the crop was
    // accepted is left to the caller.
    void crop (const FloatBox& box, int aspect)
    {
        frame->openCropCallOut();
        ASSERT_NE (frame->cropPanel, nullptr);
        frame->setPanelBox (box, aspect);
        frame->pressApply();
    }
    // Wider than 255, so that the blue bits of the test pixels come into play, and 3:2, so that
    // equal fractions of width and height differ in pixels.
    static constexpr int W = 300, H = 200;
    // Members are destroyed in reverse order, so the frame goes first and both folder objects
    // outlive it.
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder folder;
    std::unique_ptr<CropFrame> frame;
};
} // namespace

TEST_F (CropFlow, OpeningShowsTheOpenedPhotoInASquarePanelInACallOut)
{
    frame->openCropCallOut();
    ASSERT_NE (frame->cropPanel, nullptr);
    ASSERT_NE (frame->cropCallOut, nullptr);
    EXPECT_EQ (frame->loops, 1);
    // The nesting is panel, call-out, frame: the call-out is a child of the frame and not a window
    // of its own.
    EXPECT_EQ (frame->cropPanel->getParentComponent(), frame->cropCallOut);
    EXPECT_EQ (frame->cropCallOut->getParentComponent(), frame.get());
    EXPECT_EQ (frame->cropPanel->getWidth(), 400) << "min(900 / 1.5, 600 / 1.5)";
    EXPECT_EQ (frame->cropPanel->getHeight(), 400);
    ASSERT_NE (frame->cropPanel->openedImage, nullptr);
    EXPECT_EQ (frame->cropPanel->openedImage->width, W);
    EXPECT_TRUE (frame->cropCallOut->isCurrentlyModal (false));
    EXPECT_FALSE (frame->controlsEnabled) << "the frame's controls wait while the call-out is up";

    // Apply without touching the rectangle crops to the whole photo.
    frame->pressApply();
    // A successful Apply clears the panel, the call-out and the copy of the photo that was opened
    // for cropping.
    EXPECT_EQ (frame->cropPanel, nullptr);
    EXPECT_EQ (frame->cropCallOut, nullptr);
    EXPECT_EQ (frame->cropSourceImage, nullptr);
    ASSERT_NE (frame->sourceImage, nullptr);
    EXPECT_EQ (frame->sourceImage->width, W);
    EXPECT_EQ (frame->sourceImage->height, H);
    expectRegion (*frame->sourceImage, 0, 0);
}

TEST_F (CropFlow, ApplyCropsThePhotoAsOpenedToTheComputedSize)
{
    const FloatBox boxes[] = {
        { 0.25f, 0.1f, 0.75f, 0.6f },
        { 0.5f, 0.5f, 1.0f, 1.0f },
        { -0.3f, -0.2f, 0.4f, 1.7f }, // clamped to the photo first
        { 0.0f, 0.0f, 1.0f, 1.0f },
    };
    for (const auto& box : boxes)
    {
        // The photo is not reloaded between boxes. The last box must give 300 x 200 again although
        // the crops before it were smaller, which proves that they do not build on each other.
        crop (box, 0);
        ASSERT_TRUE (frame->cropProblems.isEmpty());
        // The kept box is the panel's box clamped to 0..1.
        const auto& kept = frame->lastCropBox;
        // The box may shift slightly on its way through the panel, so the expected size is worked
        // out from the kept box: a width of 0.5 kept as 0.4999 truncates to 149 pixels, not 150.
        EXPECT_NEAR (kept.left, juce::jmax (0.0f, box.left), 1.0e-4f);
        EXPECT_NEAR (kept.top, juce::jmax (0.0f, box.top), 1.0e-4f);
        EXPECT_NEAR (kept.right, juce::jmin (1.0f, box.right), 1.0e-4f);
        EXPECT_NEAR (kept.bottom, juce::jmin (1.0f, box.bottom), 1.0e-4f);
        EXPECT_GE (kept.left, 0.0f);
        EXPECT_LE (kept.bottom, 1.0f);
        // w = trunc((right - left) x W), h likewise, from (left x W, top x H) of the photo as opened;
        // every crop starts again from that photo, not from the last crop.
        const int w = (int) ((kept.right - kept.left) * (float) W), h = (int) ((kept.bottom - kept.top) * (float) H);
        ASSERT_NE (frame->sourceImage, nullptr);
        EXPECT_EQ (frame->sourceImage->width, w) << box.left;
        EXPECT_EQ (frame->sourceImage->height, h) << box.left;
        expectRegion (*frame->sourceImage, (int) (kept.left * W), (int) (kept.top * H));
        EXPECT_EQ (frame->lastCropAspectIndex, 0);
        // A fresh project on the cropped photo.
        ASSERT_NE (frame->workingImage, nullptr);
        // Compares proportions and not sizes, since the working image need not have the source's
        // dimensions.
        EXPECT_NEAR ((float) frame->workingImage->width / (float) frame->workingImage->height, (float) w / (float) h,
                     0.1f);
        // The cropped photo is in no file yet: the document has changes to keep.
        EXPECT_TRUE (frame->hasUnsavedChanges());
        // The default of true is the opposite of what is expected, so a setting that was not
        // written fails here.
        EXPECT_FALSE (frame->getUserSettings()->getBoolValue ("freshProject", true));
    }
}

TEST_F (CropFlow, QuittingAfterEditsAndACropAsks)
{
    // Opened and untouched: nothing to lose.
    EXPECT_FALSE (frame->hasUnsavedChanges());
    // Two settings moved, then a crop: the crop starts a fresh history, and the quit still asks.
    for (const float amount : { 0.2f, 0.7f })
    {
        // Change the value first, then push, so that the two recorded states differ.
        frame->worn.amount = amount;
        frame->pushUndoState();
    }
    crop (FloatBox (0.1f, 0.1f, 0.8f, 0.9f), 0);
    ASSERT_TRUE (frame->cropProblems.isEmpty());
    // (0.8 - 0.1) x 300 = 210.
    ASSERT_EQ (frame->sourceImage->width, 210);
    frame->quitAnswer = 0; // cancel: the window stays with the crop
    EXPECT_FALSE (frame->closeRequested());
    EXPECT_EQ (frame->quitQuestions, 1);
    EXPECT_EQ (frame->sourceImage->width, 210);
    // A crop as the first change asks as well.
    frame->loadImage (writePhoto (folder.get(), W, H), false);
    // The reload leaves nothing unsaved, so the second question below can come from the crop
    // alone.
    ASSERT_FALSE (frame->hasUnsavedChanges());
    crop (FloatBox (0.0f, 0.0f, 0.5f, 0.5f), 0);
    EXPECT_FALSE (frame->closeRequested());
    // The counter runs on through both halves: one question for the first quit, one for this.
    EXPECT_EQ (frame->quitQuestions, 2);
}

TEST_F (CropFlow, SquareOnAThreeByTwoPhotoGivesASquareOfFourFifthsOfItsHeight)
{
    frame->openCropCallOut();
    ASSERT_NE (frame->cropPanel, nullptr);
    // A square in pixels is not one in fractions: 160 of 200 pixels is 0.8 of the height, but 160
    // of 300 is about 0.533 of the width.
    frame->cropPanel->segmentChanged (1, frame->cropPanel->aspectSegments); // "Square" picked
    frame->pressApply();
    ASSERT_NE (frame->sourceImage, nullptr);
    EXPECT_NEAR (frame->sourceImage->height, 160, 1); // 80 % of 200
    EXPECT_NEAR (frame->sourceImage->width, frame->sourceImage->height, 2) << "square up to the display's rounding";
    EXPECT_EQ (frame->lastCropAspectIndex, 1);
    const auto& kept = frame->lastCropBox;
    expectRegion (*frame->sourceImage, (int) (kept.left * W), (int) (kept.top * H));
}

TEST_F (CropFlow, ReopeningRestoresTheLastBoxAndAspect)
{
    const FloatBox box (0.2f, 0.15f, 0.7f, 0.85f);
    // The box covers 150 x 140 pixels, so it is not square although the aspect index is 1.
    // Reopening must give back this very box and not reshape it to the aspect.
    crop (box, 1);
    frame->openCropCallOut();
    ASSERT_NE (frame->cropPanel, nullptr);
    EXPECT_EQ (frame->cropPanel->openedImage->width, W) << "the photo as opened again, not the crop";
    // Starts at a value that is no valid index, so the 1 checked below has to come from getCrop().
    int aspect = -1;
    const auto restored = frame->cropPanel->getCrop (&aspect);
    EXPECT_EQ (aspect, 1);
    EXPECT_NEAR (restored.left, box.left, 1.0e-4f);
    EXPECT_NEAR (restored.top, box.top, 1.0e-4f);
    EXPECT_NEAR (restored.right, box.right, 1.0e-4f);
    EXPECT_NEAR (restored.bottom, box.bottom, 1.0e-4f);
    EXPECT_EQ (frame->cropPanel->aspectSegments->getSelectedSegment(), 1);
}

TEST_F (CropFlow, AnEmptyOrDegenerateCropIsRefusedAndChangesNothing)
{
    // The fourth box is 0.0001 x 300 = 0.03 pixels wide, which truncates to 0. Clamped to 0..1,
    // the fifth has both its left and right edge at 1, so no width is left.
    const FloatBox boxes[] = {
        { 0.5f, 0.2f, 0.5f, 0.8f },           // no width
        { 0.1f, 0.4f, 0.9f, 0.4f },           // no height
        { 0.8f, 0.1f, 0.2f, 0.9f },           // turned inside out
        { 0.1f, 0.1f, 0.1001f, 0.9f },        // less than a pixel wide
        { 1.2f, 0.1f, 1.5f, 0.9f },           // wholly outside the photo
        { std::nanf (""), 0.1f, 0.5f, 0.9f }, // not a number
    };
    // The pointers show that the images were not replaced; the clone shows that the source's
    // pixels were not altered in place either.
    auto* source = frame->sourceImage.get();
    auto* working = frame->workingImage.get();
    const auto sourceCopy = std::unique_ptr<SxImageRgbaBytes> (source->clone());
    for (const auto& box : boxes)
    {
        // Cleared for each box, so the count below means exactly one message per refusal.
        frame->cropProblems.clear();
        frame->openCropCallOut();
        frame->setPanelBox (box, 0);
        frame->pressApply();
        EXPECT_EQ (frame->cropProblems.size(), 1) << box.left << "," << box.right;
        EXPECT_EQ (frame->sourceImage.get(), source);
        EXPECT_EQ (frame->workingImage.get(), working);
        EXPECT_TRUE (frame->sourceImage->hasSamePixels (*sourceCopy));
        EXPECT_TRUE (frame->lastCropBox.isEmpty()) << "no box is kept for the next opening";
        EXPECT_NE (frame->cropPanel, nullptr) << "the panel stays open to be corrected";
        // A refusal leaves the panel up, so it is closed by hand before the next box opens a new
        // one.
        frame->closeCropCallOut();
    }
}

TEST_F (CropFlow, EscapeCancelsThroughThePostedMessageAndChangesNothing)
{
    // A successful crop comes first, so there is a kept box and aspect that the cancelled one
    // could wrongly overwrite.
    crop ({ 0.1f, 0.1f, 0.6f, 0.6f }, 0);
    auto* source = frame->sourceImage.get();
    const auto keptBox = frame->lastCropBox;

    frame->openCropCallOut();
    frame->setPanelBox ({ 0.3f, 0.3f, 0.4f, 0.4f }, 1);
    // A SafePointer turns null when its component is deleted, so the test can check for the
    // deletion without touching freed memory.
    juce::Component::SafePointer<CropController> panel (frame->cropPanel);
    ASSERT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (frame->cropCallOut, nullptr) << "the call-out stays until the message arrives";
    // Cancelling has two stages: the panel leaves the call-out at once, but both are deleted later
    // by the posted message. The panel is therefore still alive when its own key handler returns.
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    // Pumps messages in 5 ms slices and stops once the panel is gone. The limit of 200 rounds,
    // about a second, turns a lost message into a failed check instead of a hang.
    for (int i = 0; i < 200 && frame->cropPanel != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_EQ (frame->cropPanel, nullptr);
    EXPECT_EQ (frame->cropCallOut, nullptr);
    EXPECT_EQ (panel.getComponent(), nullptr) << "the panel is deleted";
    EXPECT_EQ (frame->cropSourceImage, nullptr);
    EXPECT_EQ (frame->sourceImage.get(), source);
    EXPECT_EQ (frame->lastCropBox, keptBox);
    EXPECT_EQ (frame->lastCropAspectIndex, 0);
    EXPECT_TRUE (frame->controlsEnabled);
}

TEST_F (CropFlow, TheCallOutClosingOnItsOwnDiscardsTheCrop)
{
    auto* source = frame->sourceImage.get();
    frame->openCropCallOut();
    frame->setPanelBox ({ 0.3f, 0.3f, 0.4f, 0.4f }, 0);
    // Here the key goes to the call-out and not to the panel. Everything is gone when the call
    // returns, with no message loop in between.
    ASSERT_TRUE (frame->cropCallOut->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (frame->cropCallOut, nullptr);
    EXPECT_EQ (frame->cropPanel, nullptr);
    EXPECT_EQ (frame->sourceImage.get(), source);
    // No crop was applied earlier in this test, so the kept box must still be empty.
    EXPECT_TRUE (frame->lastCropBox.isEmpty());
}

TEST_F (CropFlow, UndoAfterACropKeepsTheCroppedPhoto)
{
    // A change before the crop is history of the old photo; the crop starts a fresh one.
    frame->worn.amount = 0.9f;
    frame->pushUndoState();
    crop ({ 0.0f, 0.0f, 0.5f, 0.5f }, 0);
    ASSERT_EQ (frame->sourceImage->width, 150);
    auto* working = frame->workingImage.get();
    // Had the state pushed before the crop survived, this step would go back to it. The unchanged
    // image pointer below shows that the undo did not even rebuild the working image.
    frame->undoLastChange();
    EXPECT_EQ (frame->sourceImage->width, 150);
    EXPECT_EQ (frame->sourceImage->height, 100);
    EXPECT_EQ (frame->workingImage.get(), working);
    EXPECT_EQ (frame->undoStack.currentIndex, 0) << "nothing before the crop to step back to";

    // A change after the crop undoes as usual, on the cropped photo.
    frame->pushUndoState();
    frame->undoLastChange();
    EXPECT_EQ (frame->sourceImage->width, 150);
}

TEST_F (CropFlow, TheSavedImageHasTheCroppedSize)
{
    crop ({ 0.25f, 0.1f, 0.75f, 0.85f }, 0);
    // Read before saving, so the file is compared with the crop as it stood when the save began.
    const int w = frame->sourceImage->width, h = frame->sourceImage->height;
    frame->chosen = folder.get().getChildFile ("square.png");
    frame->saveImage();
    ASSERT_TRUE (frame->problems.isEmpty()) << frame->problems.joinIntoString ("; ");
    ASSERT_TRUE (frame->chosen.existsAsFile());
    const auto saved = juce::ImageFileFormat::loadFrom (frame->chosen);
    EXPECT_EQ (saved.getWidth(), w);
    EXPECT_EQ (saved.getHeight(), h);
    // Both sides come to 150: 0.5 x 300 and 0.75 x 200. The tolerance of 1 allows for truncation.
    EXPECT_NEAR (w, 150, 1);
    EXPECT_NEAR (h, 150, 1);
}

TEST (CropFlowWithoutPhoto, ThereIsNothingToCrop)
{
    // Stands apart from the fixture, whose SetUp() loads a photo. The folders are again declared
    // before the frame, so they are in place first and outlive it.
    tw::test::ScopedUserFolders folders;
    CropFrame empty;
    empty.openCropCallOut();
    EXPECT_EQ (empty.cropPanel, nullptr);
    EXPECT_EQ (empty.cropCallOut, nullptr);
    // The user is told once, and the modal loop is not entered.
    EXPECT_EQ (empty.cropProblems.size(), 1);
    EXPECT_EQ (empty.loops, 0);
}
