/*
 * Checks swap files in two layers: writing and reading under a given name, and paging, which
 * stores an image under its own name plus ".tmp" and can free its pixels meanwhile. The fixture
 * creates the application data folder, where these files go, and the tests look at the files there
 * directly. A file holds two 16-bit sizes followed by the pixel words. While hasSwapFile is set,
 * the pixels can be released and loaded again; loading with deletion, or destroying the image,
 * removes the page file.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/datafiles/SxSwapFiles.h"

namespace
{
class SwapFiles : public ::testing::Test
{
protected:
    // GoogleTest calls this before every test on a new fixture object. The folder has to exist
    // before an image can write into it.
    void SetUp() override
    {
        folder = GenericAppServices::getInstance().getApplicationDataFolder();
        folder.createDirectory();
    }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Pixel i holds 0x01020304 * (i + 1), so the first two words are 0x01020304 and 0x02040608.
    // Swapped bytes and shifted pixels both show up in a comparison.
    static std::unique_ptr<SxImageRgbaBytes> pattern (int w, int h)
    {
        auto image = std::make_unique<SxImageRgbaBytes> (w, h);
        for (int i = 0; i < w * h; ++i)
            image->pixels[i] = 0x01020304u * (juce::uint32) (i + 1);
        return image;
    }

    juce::File folder;
};

TEST_F (SwapFiles, WritesSizesThenPixelsAndReadsThemBack)
{
    auto image = pattern (3, 2);
    ASSERT_TRUE (image->writeSwapFile ("swap-a.tmp"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("swap-a.tmp").loadFileAsData (bytes));
    // Two bytes for the width, two for the height and 3 * 2 pixels of 4 bytes: 2 + 2 + 24 = 28.
    // The sizes are little-endian, so the low byte comes first.
    ASSERT_EQ (bytes.getSize(), 28u);
    EXPECT_EQ (bytes[0], 3);
    EXPECT_EQ (bytes[1], 0);
    EXPECT_EQ (bytes[2], 2);
    EXPECT_EQ (bytes[3], 0);

    // Starts without pixels; the second pass reads into an image that already has some.
    SxImageRgbaBytes back;
    for (int pass = 0; pass < 2; ++pass) // without deleting, the file can be read again
    {
        ASSERT_TRUE (back.readSwapFile ("swap-a.tmp", false));
        ASSERT_EQ (back.width, 3);
        ASSERT_EQ (back.height, 2);
        EXPECT_EQ (0, std::memcmp (back.pixels, image->pixels, 24));
        EXPECT_TRUE (back.name.isEmpty());
    }
    // The second argument asks for the file to be deleted after a successful read.
    ASSERT_TRUE (back.readSwapFile ("swap-a.tmp", true));
    EXPECT_FALSE (file ("swap-a.tmp").exists());
}

TEST_F (SwapFiles, MissingFileLeavesAnEmptyImage)
{
    // The image starts with pixels and a name, so the checks prove that a failed read clears the
    // old contents instead of leaving them.
    auto image = pattern (2, 2);
    EXPECT_FALSE (image->readSwapFile ("never-written.tmp", false));
    EXPECT_EQ (image->width, 0);
    EXPECT_EQ (image->pixels, nullptr);
    EXPECT_TRUE (image->name.isEmpty());
    deleteSwapFile ("never-written.tmp"); // no error
}

// Sizes in a swap file come from outside: impossible ones give a clean failure and an empty image.
TEST_F (SwapFiles, ImpossibleSizesFailCleanly)
{
    struct Case
    {
        const char* what;
        juce::int16 w, h;
        int pixelBytes;
        bool ok;
    };
    // 32767 x 32767 is 1,073,676,289 pixels, above the cap of 16384 x 16384. The short file is the
    // one accepted case: 4 x 4 pixels need 64 bytes and it has 10. A file that has sizes but no
    // pixel bytes at all is refused.
    const Case cases[] = {
        { "negative width", -3, 2, 24, false },
        { "negative height", 3, -2, 24, false },
        { "zero width", 0, 2, 0, false },
        { "zero height", 3, 0, 0, false },
        { "both at the maximum, beyond the pixel cap", 32767, 32767, 16, false },
        { "short file", 4, 4, 10, true },
        { "no pixel bytes", 2, 2, 0, false },
    };
    for (const auto& c : cases)
    {
        juce::MemoryOutputStream out;
        out.writeShort (c.w);
        out.writeShort (c.h);
        for (int i = 0; i < c.pixelBytes; ++i)
            out.writeByte ((char) 0x7f);
        file ("odd.tmp").replaceWithData (out.getData(), out.getDataSize());

        // Has one pixel to begin with, so a width of 0 after a failure can only come from the
        // failed read.
        SxImageRgbaBytes image (1, 1);
        EXPECT_EQ (image.readSwapFile ("odd.tmp", false).wasOk(), c.ok) << c.what;
        if (c.ok)
        {
            EXPECT_EQ (image.width, c.w);
            // Ten bytes fill words 0 and 1 and half of word 2.
            EXPECT_EQ (image.pixels[0], 0x7f7f7f7fu);
            EXPECT_EQ (image.pixels[15], 0u); // not in the file: zero
        }
        else
        {
            EXPECT_EQ (image.width, 0) << c.what;
            EXPECT_EQ (image.pixels, nullptr) << c.what;
        }
    }
    SxImageRgbaBytes image (1, 1);
    // Holds a width of 3 and ends before the height.
    file ("two-bytes.tmp").replaceWithData ("\x03\x00", 2);
    EXPECT_FALSE (image.readSwapFile ("two-bytes.tmp", false));
}

TEST_F (SwapFiles, WideImagesAndPathNamesAreRefused)
{
    // Stored in a signed 16-bit field, 40000 would come back as -25536.
    SxImageRgbaBytes wide (40000, 1);
    EXPECT_FALSE (wide.writeSwapFile ("wide.tmp")); // would not survive the 16-bit size field
    EXPECT_FALSE (file ("wide.tmp").exists());
    auto image = pattern (2, 2);
    EXPECT_FALSE (image->writeSwapFile ("../escape.tmp"));
    EXPECT_FALSE (image->writeSwapFile ("a/b.tmp"));
    // The name with ".." must not have created a file outside the data folder either.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escape.tmp").exists());
}

TEST_F (SwapFiles, PagingOutAndInRestoresThePixels)
{
    auto image = pattern (4, 3);
    // Copied first, because paging out frees the pixels that the result is compared with.
    std::vector<juce::uint32> original (image->pixels, image->pixels + 12);
    const auto page = file (image->name + ".tmp");

    ASSERT_TRUE (image->pageOut (false, true));
    EXPECT_TRUE (image->hasSwapFile);
    EXPECT_EQ (image->pixels, nullptr);
    EXPECT_TRUE (page.existsAsFile());

    // Already paged: releases (nothing left to release) and leaves the file alone.
    const auto before = page.getLastModificationTime();
    EXPECT_FALSE (image->pageOut (false, true));
    EXPECT_EQ (page.getLastModificationTime(), before);

    ASSERT_TRUE (image->pageIn (false));
    EXPECT_EQ (std::vector<juce::uint32> (image->pixels, image->pixels + 12), original);
    EXPECT_TRUE (image->hasSwapFile);
    EXPECT_FALSE (image->pageIn (false)); // pixels present: nothing to do

    // Drops the pixels but keeps the page file, so they can be loaded once more.
    image->releasePagedPixels();
    EXPECT_EQ (image->pixels, nullptr);
    // With true, loading also deletes the page file and clears hasSwapFile; the earlier load with
    // false left both in place.
    ASSERT_TRUE (image->pageIn (true));
    EXPECT_FALSE (image->hasSwapFile);
    EXPECT_FALSE (page.exists());
}

TEST_F (SwapFiles, DestroyingAPagedImageDeletesItsPageFile)
{
    juce::File page;
    {
        auto image = pattern (2, 2);
        // The path is worked out while the image still exists, because its name is gone after the
        // inner scope.
        page = file (image->name + ".tmp");
        ASSERT_TRUE (image->pageOut (false, false));
        EXPECT_TRUE (page.existsAsFile());
    }
    EXPECT_FALSE (page.exists());
}
} // namespace
