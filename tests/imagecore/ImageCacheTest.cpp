#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "imagecore/resources/ImageCaches.h"
#include "imagecore/pixels/SxImage.h"

namespace
{
juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    return image;
}

TEST (ImageCacheFile, EmptyNameIsNullWithoutTouchingTheDisk)
{
    ImageCacheFile::deleteCacheFolder();
    EXPECT_FALSE (ImageCacheFile::getFromName ({}).isValid());
    EXPECT_FALSE (ImageCacheFile::getCacheFolder().exists());
}

TEST (ImageCacheFile, AnImageDroppedFromMemoryComesBackFromItsFile)
{
    ImageCacheFile::addImageToCache (solid (7, 5, juce::Colours::orange), "a");
    const auto file = ImageCacheFile::getCacheFile ("a");
    EXPECT_EQ (file.getFileName(), "a.jpg");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (juce::String ((const char*) bytes.getData(), 3), "JRA"); // raw pixels, whatever the extension

    ImageCacheFile::releaseUnusedImages(); // held only by the cache: gone from memory
    const auto again = ImageCacheFile::getFromName ("a");
    ASSERT_TRUE (again.isValid());
    EXPECT_EQ (again.getWidth(), 7);
    EXPECT_EQ (again.getPixelAt (3, 3).getARGB(), juce::Colours::orange.getARGB());
    EXPECT_FALSE (ImageCacheFile::getFromName ("never added").isValid());
}

TEST (ImageCacheFile, ImagesHeldElsewhereStay)
{
    auto held = solid (3, 3, juce::Colours::red);
    ImageCacheFile::addImageToCache (held, "held");
    ImageCacheFile::getCacheFile ("held").deleteFile(); // only memory can answer now
    ImageCacheFile::releaseUnusedImages();
    EXPECT_TRUE (ImageCacheFile::getFromName ("held").isValid());
}

TEST (ImageCacheFile, NamesCannotLeaveTheFolderAndWipingKeepsForeignFiles)
{
    const auto file = ImageCacheFile::getCacheFile ("../../outside");
    EXPECT_EQ (file.getParentDirectory(), ImageCacheFile::getCacheFolder());

    ImageCacheFile::addImageToCache (solid (2, 2, juce::Colours::blue), "mine");
    const auto foreign = ImageCacheFile::getCacheFolder().getChildFile ("notes.jpg");
    foreign.replaceWithText ("not ours");
    ImageCacheFile::deleteCacheFolder();
    EXPECT_FALSE (ImageCacheFile::getCacheFile ("mine").exists());
    EXPECT_TRUE (foreign.existsAsFile());
    foreign.deleteFile();
    ImageCacheFile::deleteCacheFolder();
    EXPECT_FALSE (ImageCacheFile::getCacheFolder().exists());
}

TEST (PackImageCaches, FirstImageUnderANameWins)
{
    SxColorImageCache cache;
    auto* first = new SxImageRgbaBytes (2, 2);
    auto* second = new SxImageRgbaBytes (3, 3);
    EXPECT_TRUE (cache.add (first, "x"));
    EXPECT_FALSE (cache.add (second, "x")); // not taken: still ours to delete
    delete second;
    EXPECT_EQ (cache.find ("x"), first);
    EXPECT_EQ (cache.find ("y"), nullptr);
    cache.clear();
    EXPECT_EQ (cache.find ("x"), nullptr);

    SxGrayImageCache grey;
    EXPECT_TRUE (grey.add (new SxImageAlphaByte (2, 2), "g"));
    EXPECT_NE (grey.find ("g"), nullptr);
}

TEST (PackImageCaches, ClearStopsTheTimerAndDeletesEveryImage)
{
    // The caches own what they hold: a cleared cache must neither keep an image nor fire its
    // clearing timer later on a list that is already empty.
    SxGrayImageCache cache;
    cache.autoClear = true;
    cache.clearIntervalMs = 60000;
    EXPECT_TRUE (cache.add (new SxImageAlphaByte (2, 2), "a"));
    EXPECT_TRUE (cache.add (new SxImageAlphaByte (3, 3), "b"));
    EXPECT_TRUE (cache.isTimerRunning (0));
    cache.clear();
    EXPECT_FALSE (cache.isTimerRunning (0));
    EXPECT_EQ (cache.find ("a"), nullptr);
    EXPECT_EQ (cache.find ("b"), nullptr);
    auto* again = new SxImageAlphaByte (1, 1);
    EXPECT_TRUE (cache.add (again, "a")) << "a cleared name can be added again";
    EXPECT_EQ (cache.find ("a"), again);
}
} // namespace
