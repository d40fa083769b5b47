// Pixels and columns of a colour image as bytes.
#include "imagecore/pixels/SxImage.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <array>
#include <vector>

// Checks single-pixel and whole-column byte copies against the packed 32-bit pixel word. Each test
// reads inside the picture, passes the same bytes through the opposite call, then reads outside
// the picture. Output buffers start with a non-zero filler, so a byte that a call fails to write
// shows up.
TEST (ByteAccess, PixelBytesFollowMemoryOrderBothWays)
{
    SxImageRgbaBytes image (3, 2);
    image.setPixel (0x44332211u, 2, 1);
    juce::uint8 bytes[4] = { 9, 9, 9, 9 };
    image.getPixelBytes (bytes, 2, 1);
    EXPECT_EQ (bytes[0], 0x11); // alpha
    EXPECT_EQ (bytes[1], 0x22); // red
    EXPECT_EQ (bytes[2], 0x33); // green
    EXPECT_EQ (bytes[3], 0x44); // blue

    const juce::uint8 in[4] = { 0x11, 0x22, 0x33, 0x44 };
    image.setPixelBytes (in, 0, 0);
    EXPECT_EQ (image.getPixel (0, 0), 0x44332211u);

    // Outside the picture every byte reads as 0.
    for (const auto& at : { std::array<int, 2> { -1, 0 }, { 3, 1 }, { 0, -1 }, { 2, 2 } })
    {
        juce::uint8 outside[4] = { 7, 7, 7, 7 };
        image.getPixelBytes (outside, at[0], at[1]);
        // The OR is 0 only when each of the four bytes is 0. The coordinates lie one step past the
        // left, right, top and bottom edges.
        EXPECT_EQ (outside[0] | outside[1] | outside[2] | outside[3], 0) << at[0] << "," << at[1];
    }
}

TEST (ByteAccess, ColumnsGoTopToBottomAndOutsideColumnsAreZero)
{
    SxImageRgbaBytes image (2, 3);
    // The factor is at most 3, so the largest byte is 4 * 3 = 12 and none carries into its
    // neighbour: row 1 holds 2, 4, 6, 8.
    for (int y = 0; y < 3; ++y)
        image.setPixel (0x04030201u * (juce::uint32) (y + 1), 1, y);
    std::vector<juce::uint8> column (12, 0xee);
    image.getColumnBytes (column.data(), 1);
    EXPECT_EQ (column, (std::vector<juce::uint8> { 1, 2, 3, 4, 2, 4, 6, 8, 3, 6, 9, 12 }));

    SxImageRgbaBytes copy (2, 3);
    copy.setColumnBytes (column.data(), 0);
    for (int y = 0; y < 3; ++y)
    {
        EXPECT_EQ (copy.getPixel (0, y), image.getPixel (1, y));
        EXPECT_EQ (copy.getPixel (1, y), 0u) << "the other column stays";
    }

    for (const int x : { -1, 2 })
    {
        std::vector<juce::uint8> outside (12, 0xee);
        image.getColumnBytes (outside.data(), x);
        EXPECT_EQ (outside, std::vector<juce::uint8> (12, 0)) << x;
    }

    // A picture without rows leaves the buffer as it was.
    SxImageRgbaBytes empty (4, 0);
    std::vector<juce::uint8> untouched (4, 0xee);
    empty.getColumnBytes (untouched.data(), 0);
    EXPECT_EQ (untouched, std::vector<juce::uint8> (4, 0xee));
}
