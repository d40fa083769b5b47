// Thinning against a slow form that reads the nine pixels of every code from a copy of the mask
// taken when the pass begins, with its own copy of the deletion table, on fixed and random shapes.
#include "fxlib/sketch/MaskThinning.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// The deletion table as lines b = 0..15 of the j whose code 32 b + 16 + j may be cleared.
const std::vector<std::vector<int>> thinDeletionLines = {
    { 3, 6, 7, 9, 10, 11, 14, 15 },
    { 2, 3, 4, 6, 7, 10, 11, 14, 15 },
    { 8, 9, 10, 11, 14, 15 },
    { 10, 11, 14, 15 },
    { 8, 9, 10, 11, 14, 15 },
    { 0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    { 0, 8, 9, 10, 11, 14, 15 },
    { 0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    {},
    { 0, 2, 3, 4, 6, 7, 10, 11, 14, 15 },
    {},
    { 10, 11, 14, 15 },
    { 0, 8, 9, 10, 11, 14, 15 },
    { 0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    { 0, 8, 9, 10, 11, 14, 15 },
    { 0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
};

// Expands the listed lines into one entry for each of the 512 codes. Codes with bit 16 clear stay
// 0, since j never exceeds 15 and each listed code includes the 16. So b carries the upper four
// bits of a code and j the lower four: b = 1, j = 6 gives 32 + 16 + 6 = 54.
std::vector<int> thinReferenceTable()
{
    std::vector<int> table (512, 0);
    for (int b = 0; b < 16; ++b)
        for (int j : thinDeletionLines[(size_t) b])
            table[(size_t) (32 * b + 16 + j)] = 1;
    return table;
}

// Thins in place by rounds of four passes and stops after a round that clears nothing. It must
// end, because each change turns a byte of at least 200 into 0 and no byte is ever raised.
void thinReference (SxImageAlphaByte& mask)
{
    const auto table = thinReferenceTable();
    const int w = mask.width, h = mask.height;
    for (bool changed = true; changed;)
    {
        changed = false;
        // Each bit is one straight neighbour in the code below: 128 above, 2 below, 32 left, 8
        // right. A pass clears only pixels whose neighbour on that side is off, so the order
        // decides which pixels of an even thickness survive.
        for (int passMask : { 128, 2, 32, 8 })
        {
            // A fresh copy for each pass keeps a cleared pixel from counting as off for its
            // neighbours in the same pass. Reading the live mask, the pass for 128 could eat
            // downward through a whole block, as each row would lose the one above it.
            const std::vector<juce::uint8> before (mask.pixels, mask.pixels + w * h);
            // Positions outside the mask read as off, so a shape touching the edge is thinned
            // there as if background surrounded it.
            auto on = [&] (int x, int y)
            { return x >= 0 && y >= 0 && x < w && y < h && before[(size_t) (y * w + x)] >= 200 ? 1 : 0; };
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // The nine pixels in reading order, from bit 8 at the upper left to bit 0 at
                    // the lower right, with the pixel itself at bit 4.
                    const int code = on (x - 1, y - 1) << 8 | on (x, y - 1) << 7 | on (x + 1, y - 1) << 6 |
                                     on (x - 1, y) << 5 | on (x, y) << 4 | on (x + 1, y) << 3 | on (x - 1, y + 1) << 2 |
                                     on (x, y + 1) << 1 | on (x + 1, y + 1);
                    // The upper left corner of a 3 x 3 block has its right, lower and lower right
                    // neighbours on: 16 + 8 + 2 + 1 = 27. Bit 128 is clear and 27 is listed (b =
                    // 0, j = 11), so the first pass clears it.
                    if ((code & passMask) == 0 && table[(size_t) code] != 0)
                    {
                        mask.pixels[y * w + x] = 0;
                        changed = true;
                    }
                }
        }
    }
}

// Rows of '#' (255), '+' (150, a byte below the threshold) and '.' (0).
SxImageAlphaByte thinMaskFrom (const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first.
    SxImageAlphaByte mask ((int) rows[0].size(), (int) rows.size());
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
        {
            const char c = rows[(size_t) y][(size_t) x];
            mask.pixels[y * mask.width + x] = (juce::uint8) (c == '#' ? 255 : c == '+' ? 150 : 0);
        }
    return mask;
}

// Draws kept pixels by the threshold of 200, not by their exact byte, and any other grey than 150
// as '?'.
std::vector<std::string> thinRowsOf (const SxImageAlphaByte& mask)
{
    std::vector<std::string> rows;
    for (int y = 0; y < mask.height; ++y)
    {
        std::string row;
        for (int x = 0; x < mask.width; ++x)
        {
            const int v = mask.pixels[y * mask.width + x];
            row += v >= 200 ? '#' : v == 150 ? '+' : v == 0 ? '.' : '?';
        }
        rows.push_back (row);
    }
    return rows;
}
} // namespace

TEST (MaskThinning, DeletionTableHoldsTheListedEntries)
{
    const auto expected = thinReferenceTable();
    int ones = 0;
    for (int code = 0; code < 512; ++code)
    {
        EXPECT_EQ (thinninginternal::deletionTable()[code], expected[(size_t) code]) << code;
        ones += thinninginternal::deletionTable()[code];
    }
    // The sum is a second check on the list itself: an entry dropped or repeated in both tables
    // would pass the comparison above but not this count.
    EXPECT_EQ (ones, 124);
}

TEST (MaskThinning, FixedShapes)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> before, after;
    };
    // In the 3 x 3 case the passes for 128 and 2 remove the top and bottom rows first. The row
    // left has codes 24, 56 and 48, none of them listed, so the later passes cannot shorten it.
    const std::vector<Case> cases = {
        { "3 x 3 block keeps its middle row",
          { ".....", ".###.", ".###.", ".###.", "....." },
          { ".....", ".....", ".###.", ".....", "....." } },
        { "10 x 6 rectangle keeps six pixels of its fourth row",
          { "............", ".##########.", ".##########.", ".##########.", ".##########.", ".##########.",
            ".##########.", "............" },
          { "............", "............", "............", "............", "...######...", "............",
            "............", "............" } },
        { "5 x 5 all set keeps the middle of its middle row",
          { "#####", "#####", "#####", "#####", "#####" },
          { ".....", ".....", ".###.", ".....", "....." } },
        { "one-pixel line stays", { "......", ".####.", "......" }, { "......", ".####.", "......" } },
        { "diagonal line stays", { "#...", ".#..", "..#.", "...#" }, { "#...", ".#..", "..#.", "...#" } },
        { "lone pixel stays", { "...", ".#.", "..." }, { "...", ".#.", "..." } },
        { "lone pixel in a corner stays", { "#" }, { "#" } },
        { "bytes below 200 are kept",
          { "+++++", "+###+", "+###+", "+###+", "+++++" },
          { "+++++", "+...+", "+###+", "+...+", "+++++" } },
    };
    for (const auto& c : cases)
    {
        auto mask = thinMaskFrom (c.before);
        thinMask (mask);
        EXPECT_EQ (thinRowsOf (mask), c.after) << c.name;
    }
}

TEST (MaskThinning, EqualsTheNinePixelReferenceOnRandomShapes)
{
    // A fixed seed makes the shapes the same on every run, so a reported size and trial can be
    // repeated. Adding or removing a draw changes all the shapes after it.
    std::mt19937 random (51);
    // Widths and heights of 1 put a pixel against two opposite edges at once; the larger sizes
    // leave room for several rounds.
    const int sizes[][2] = { { 1, 1 }, { 1, 9 }, { 9, 1 }, { 2, 2 }, { 3, 7 }, { 37, 23 }, { 64, 64 }, { 131, 57 } };
    for (const auto& size : sizes)
        for (int trial = 0; trial < 12; ++trial)
        {
            const int w = size[0], h = size[1];
            SxImageAlphaByte mask (w, h);
            // Trials 0, 3, 6 and 9 are noise, the other eight are shapes.
            if (trial % 3 == 0)
            {
                // Noise of every byte value, mostly above the threshold.
                for (int i = 0; i < w * h; ++i)
                    mask.pixels[i] = (juce::uint8) (random() % 4 == 0 ? random() % 256 : 200 + random() % 56);
            }
            else
            {
                // Overlapping discs and bars, some touching the edges, on a few grey bytes.
                for (int i = 0; i < w * h; ++i)
                    mask.pixels[i] = (juce::uint8) (random() % 9 == 0 ? 1 + random() % 199 : 0);
                // Shapes may overlap and their centres may lie on an edge; the loops below clip
                // them to the mask. Their bytes run from 200 to 255, so all of them count as on.
                for (int shape = 0; shape < 6; ++shape)
                {
                    const int cx = (int) (random() % (unsigned) w), cy = (int) (random() % (unsigned) h);
                    const int r = 1 + (int) (random() % 12);
                    const bool disc = random() % 2 == 0;
                    for (int y = std::max (0, cy - r); y < std::min (h, cy + r + 1); ++y)
                        for (int x = std::max (0, cx - r); x < std::min (w, cx + r + 1); ++x)
                            if (! disc || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                                mask.pixels[y * w + x] = (juce::uint8) (200 + random() % 56);
                }
            }
            // Copied before either thinning runs, since both work in place and must start from the
            // same bytes.
            SxImageAlphaByte expected (mask);
            thinReference (expected);
            thinMask (mask);
            ASSERT_EQ (thinRowsOf (mask), thinRowsOf (expected)) << w << " x " << h << " trial " << trial;
            // The drawn rows give a readable failure but merge bytes, such as 200 with 255 or 7
            // with 90. This compares the exact values, so a grey byte or a kept pixel that was
            // altered also fails.
            ASSERT_TRUE (std::equal (mask.pixels, mask.pixels + w * h, expected.pixels))
                << w << " x " << h << " trial " << trial;
        }
}
