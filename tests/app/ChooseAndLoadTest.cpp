/*
 * Checks that chooseAndLoadRgbaImage loads the file whose path its callback returns, and gives
 * null both for an empty path and for a path with no file behind it.
 */
#include "app/ImageFileDialog.h"
#include "imagecore/codecs/ImageFormats.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

TEST (ChooseAndLoadImage, CancelGivesNullAndAChosenFileLoads)
{
    tw::test::TempFolder temp;
    const auto file = temp.file ("chosen.png");
    {
        // The block ends the stream's life, which flushes the PNG to disk before the loader opens
        // it.
        juce::Image image (juce::Image::ARGB, 6, 4, true);
        image.clear ({ 0, 0, 6, 4 }, juce::Colours::orange);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (tw::PNGImageFormat().writeImageToStream (image, out));
    }
    int asked = 0;
    // The dialog's cancel hands back an empty path.
    EXPECT_EQ (chooseAndLoadRgbaImage (
                   [&]
                   {
                       ++asked;
                       return juce::String();
                   }),
               nullptr);
    // A cancel is final: the callback is not asked a second time.
    EXPECT_EQ (asked, 1);
    const auto chosen = chooseAndLoadRgbaImage ([&] { return file.getFullPathName(); });
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen->width, 6);
    EXPECT_EQ (chosen->height, 4);
    EXPECT_EQ (chooseAndLoadRgbaImage ([&] { return temp.file ("gone.png").getFullPathName(); }), nullptr);
}
