/*
 * Pins down the arithmetic of FloatBox with tables of boxes and the results they must give. Edges
 * are mostly inclusive, so a box from 0 to 99 is 100 wide; fitCentred() is the exception and takes
 * right minus left as the width. The operations that clip, grow, fit or cover change the box in
 * place, so the table loops work on a copy and keep the original for the failure text.
 */
#include "imagecore/pixels/FloatBox.h"
#include <gtest/gtest.h>

namespace
{
std::string str (const FloatBox& b)
{
    return "(" + std::to_string (b.left) + ", " + std::to_string (b.top) + ", " + std::to_string (b.right) + ", " +
           std::to_string (b.bottom) + ")";
}
} // namespace

// The test for emptiness compares all four edges exactly. Being inverted is not enough: one edge
// off the constant, or (5, 5, 4, 4), counts as not empty.
TEST (FloatBox, EmptyMeansTheEmptyConstantOrAllZero)
{
    struct Case
    {
        FloatBox box;
        bool empty;
    };
    const Case cases[] = {
        { FloatBox::empty(), true },
        { FloatBox (50000, 50000, -50000, -50000), true },
        { FloatBox(), true },
        { FloatBox (0, 0, 0, 0), true }, // a single pixel at the origin cannot be said
        { FloatBox (0, 0, 0, 1), false },
        { FloatBox (50000, 50000, -50000, -49999), false },
        { FloatBox (5, 5, 4, 4), false }, // inverted but not the constant
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.box.isEmpty(), c.empty) << str (c.box);
}

// The result is true where an empty box took over the bounds and false where the edges were
// clamped. A box wholly outside does not become empty but collapses onto the nearest edge: 200 to
// 300 within 0 to 99 gives 99 to 99.
TEST (FloatBox, ClipToClampsEdgesOrTakesTheBounds)
{
    struct Case
    {
        FloatBox box, bounds, expected;
        bool result;
    };
    const Case cases[] = {
        { FloatBox (0, 0, 0, 0), FloatBox (0, 0, 9, 4), FloatBox (0, 0, 9, 4), true },
        { FloatBox::empty(), FloatBox (0, 0, 9, 4), FloatBox (0, 0, 9, 4), true },
        { FloatBox (200, 3, 300, 4), FloatBox (0, 0, 99, 9), FloatBox (99, 3, 99, 4), false },
        { FloatBox (-5, -5, 3.5f, 2), FloatBox (0, 0, 99, 9), FloatBox (0, 0, 3.5f, 2), false },
        { FloatBox (-20, -20, -10, -10), FloatBox (0, 0, 99, 9), FloatBox (0, 0, 0, 0),
          false }, // pulled onto the corner
        { FloatBox (10, 2, 20, 30), FloatBox (0, 0, 99, 9), FloatBox (10, 2, 20, 9), false },
    };
    for (const auto& c : cases)
    {
        FloatBox box = c.box;
        EXPECT_EQ (box.clipTo (c.bounds), c.result) << str (c.box);
        EXPECT_EQ (box, c.expected) << str (c.box) << " gave " << str (box);
    }
}

TEST (FloatBox, RectangleConversionsUseInclusiveSizes)
{
    EXPECT_EQ (FloatBox (0.5f, 0.5f, 9.5f, 9.5f).toRectangle(), juce::Rectangle<int> (0, 0, 10, 10));
    // The sizes lose their fraction while the origin keeps it: 9.9 - 0.5 + 1 = 10.4 becomes 10,
    // and 4 - 0.25 + 1 = 4.75 becomes 4.
    EXPECT_EQ (FloatBox (0.5f, 0.25f, 9.9f, 4.0f).toFloatRectangle(),
               juce::Rectangle<float> (0.5f, 0.25f, 10.0f, 4.0f));
}

TEST (FloatBox, GrowToInclude)
{
    FloatBox box = FloatBox::empty();
    box.growToInclude (FloatBox (3, 4, 5, 6));
    EXPECT_EQ (box, FloatBox (3, 4, 5, 6));
    // Each edge is settled by itself: the right grows to 20, but the bottom stays 9 because 3 lies
    // further in.
    FloatBox b2 (0, 0, 9, 9);
    b2.growToInclude (FloatBox (5, 5, 20, 3));
    EXPECT_EQ (b2, FloatBox (0, 0, 20, 9));
}

TEST (FloatBox, FitCentredWorksAtTheOrigin)
{
    struct Case
    {
        FloatBox box, target, expected;
    };
    // In the first case 200 x 100 shrinks to 100 x 50, and (100 - 50) / 2 = 25 centres it from top
    // 25 to bottom 75.
    const Case cases[] = {
        { FloatBox (0, 0, 200, 100), FloatBox (0, 0, 100, 100), FloatBox (0, 25, 100, 75) },
        { FloatBox (0, 0, 100, 200), FloatBox (0, 0, 100, 100), FloatBox (25, 0, 75, 100) },
        { FloatBox (0, 0, 100, 200), FloatBox (50, 50, 150, 150),
          FloatBox (25, 0, 75, 100) },                                                   // target's origin ignored
        { FloatBox (0, 0, 0, 100), FloatBox (0, 0, 100, 100), FloatBox (0, 0, 0, 100) }, // no width: unchanged
        { FloatBox (0, 0, 3, 7), FloatBox (0, 0, 10, 10),
          FloatBox (3, 0, 7, 10) }, // 7 * 10 / 3 = 23 > 10; w = 10 * 3 / 7 = 4
    };
    for (const auto& c : cases)
    {
        FloatBox box = c.box;
        box.fitCentred (c.target);
        EXPECT_EQ (box, c.expected) << str (c.box) << " gave " << str (box);
    }
}

TEST (FloatBox, CoverCentredCoversTheTarget)
{
    struct Case
    {
        FloatBox box, target, expected;
    };
    // Widths are inclusive here. 200 x 100 already covers 100 x 100, so the spare 100 is split:
    // left is -50 and right is -50 + 200 - 1 = 149. Unlike in fitCentred(), the target's origin
    // counts, as the third case shows.
    const Case cases[] = {
        { FloatBox (0, 0, 199, 99), FloatBox (0, 0, 99, 99), FloatBox (-50, 0, 149, 99) },
        { FloatBox (0, 0, 99, 199), FloatBox (0, 0, 99, 99), FloatBox (0, -50, 99, 149) },
        { FloatBox (0, 0, 9, 9), FloatBox (10, 20, 29, 39), FloatBox (10, 20, 29, 39) },
        { FloatBox (0, 0, -1, 9), FloatBox (0, 0, 99, 99), FloatBox (0, 0, -1, 9) }, // zero width: unchanged
    };
    for (const auto& c : cases)
    {
        FloatBox box = c.box;
        box.coverCentred (c.target);
        EXPECT_EQ (box, c.expected) << str (c.box) << " gave " << str (box);
    }
}
