/*
 * Checks the median filter against two references: a slow count over every window, and the
 * filter's own run as a single stripe. Images are tightly packed, interleaved bytes, and the
 * filter is reached through one wrapper whose budget decides how the width is cut into stripes.
 * Smaller noise images are compared with the slow count, the two widest with the single stripe.
 * The stripe layout is tested on its own too, because a striped comparison proves little unless
 * the width really was divided.
 */
#include "imagecore/pixels/MedianFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
struct ByteImage
{
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> bytes;

    // The vector starts zeroed; tests that set only a few pixels rely on the rest being 0.
    ByteImage (int w, int h, int c)
        : width (w)
        , height (h)
        , channels (c)
        , bytes ((size_t) w * h * c)
    {
    }
    int step() const { return width * channels; }
    // Does no range check, so callers clamp x and y first.
    uint8_t at (int x, int y, int c) const { return bytes[(size_t) y * step() + x * channels + c]; }
};

// The values need not match across standard libraries, as the distribution's algorithm is not
// fixed by the standard; each test derives its reference from the same image.
ByteImage randomImage (int w, int h, int c, unsigned seed, int levels = 256)
{
    ByteImage img (w, h, c);
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> d (0, levels - 1);
    // Spreads the levels over the byte range: 4 levels give 0, 85, 170 and 255, so windows hold
    // many equal values.
    for (auto& b : img.bytes)
        b = (uint8_t) (d (rng) * (255 / std::max (1, levels - 1)));
    return img;
}

// The plain definition: sort the (2r + 1)^2 values around each pixel, edges repeated.
ByteImage bruteForceMedian (const ByteImage& src, int r)
{
    ByteImage out (src.width, src.height, src.channels);
    std::vector<int> counts (256);
    // Rank of the median, counted from 1: radius 1 has 9 values, so (9 + 1) / 2 = 5, the fifth
    // smallest.
    const long long half = ((2LL * r + 1) * (2LL * r + 1) + 1) / 2;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < src.channels; ++c)
            {
                std::fill (counts.begin(), counts.end(), 0);
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        counts[src.at (std::clamp (x + dx, 0, src.width - 1), std::clamp (y + dy, 0, src.height - 1),
                                       c)]++;
                long long seen = 0;
                int v = 0;
                // Ends by the break with v at most 255, since the counts add up to the whole
                // window, which is never less than half.
                for (; v < 256; ++v)
                {
                    seen += counts[v];
                    if (seen >= half)
                        break;
                }
                out.bytes[(size_t) y * out.step() + x * out.channels + c] = (uint8_t) v;
            }
    return out;
}

ByteImage filtered (const ByteImage& src, int r, unsigned budget = kMedianStripeBudget)
{
    ByteImage out (src.width, src.height, src.channels);
    medianFilterInStripes (src.bytes.data(), out.bytes.data(), src.width, src.height, src.step(), out.step(), r,
                           src.channels, budget);
    return out;
}
} // namespace

TEST (MedianFilter, EqualsBruteForceForRadiiZeroToEight)
{
    struct Case
    {
        int width, height, channels, levels;
    };
    // Covers 1 to 4 channels; the image 5 wide is narrower than the window from radius 3 (7
    // columns) on.
    const Case cases[] = { { 29, 17, 4, 256 }, { 23, 31, 1, 256 }, { 19, 13, 3, 4 }, { 5, 40, 2, 256 } };
    for (const auto& cs : cases)
        for (int r = 0; r <= 8; ++r)
        {
            const auto src = randomImage (cs.width, cs.height, cs.channels, 1000u + (unsigned) r, cs.levels);
            EXPECT_EQ (filtered (src, r).bytes, bruteForceMedian (src, r).bytes)
                << cs.width << "x" << cs.height << "x" << cs.channels << " radius " << r;
        }
}

// At radius 12 the window is 25 rows high and the image only 21, so every window also repeats edge
// rows.
TEST (MedianFilter, ManyNarrowStripesGiveTheOneStripeResult)
{
    // A budget of 20 histograms forces stripes a few columns wide, with the overlaps.
    const auto src = randomImage (97, 21, 4, 7);
    for (int r : { 1, 3, 6, 9, 12 })
        EXPECT_EQ (filtered (src, r, kMedianHistogramBytes * 20).bytes, bruteForceMedian (src, r).bytes) << r;
}

TEST (MedianFilter, StripeLayoutOfAWideImage)
{
    const auto stripes = medianStripeLayout (2000, 7, kMedianStripeBudget);
    // Must stop the test on a mismatch, because the loop below indexes five stripes.
    ASSERT_EQ (stripes.size(), 5);
    const int starts[] = { 0, 398, 796, 1194, 1592 };
    for (int i = 0; i < 5; ++i)
    {
        // Neighbours overlap by 2r = 14 columns: the first ends at 412, the second starts at 398.
        // Column 404 needs 397 to 411, all in the first; column 405 needs 398 to 412, all in the
        // second. So every column finds its full window in one stripe.
        EXPECT_EQ (stripes[i].start, starts[i]);
        EXPECT_EQ (stripes[i].padLeft, i == 0);
        EXPECT_EQ (stripes[i].padRight, i == 4);
        // The last stripe takes what is left: 1592 + 408 = 2000.
        EXPECT_EQ (stripes[i].width, i == 4 ? 408 : 412);
    }
    // Windows wider than the budget, or images no wider than 2r, take one stripe.
    EXPECT_EQ (medianStripeLayout (5000, 300, kMedianStripeBudget).size(), 1);
    // 14 is exactly 2r, the limit itself.
    EXPECT_EQ (medianStripeLayout (14, 7, kMedianStripeBudget).size(), 1);
}

TEST (MedianFilter, WideImageInStripesEqualsOneStripe)
{
    const auto src = randomImage (1000, 6, 1, 11);
    ByteImage oneStripe (src.width, src.height, 1);
    medianFilterStripe (src.bytes.data(), oneStripe.bytes.data(), src.width, src.height, src.step(), oneStripe.step(),
                        7, 1, true, true);
    // Without this, a layout of one stripe would make the comparison below compare like with like.
    EXPECT_GT (medianStripeLayout (1000, 7, kMedianHistogramBytes * 100).size(), 1);
    EXPECT_EQ (filtered (src, 7, kMedianHistogramBytes * 100).bytes, oneStripe.bytes);
}

TEST (MedianFilter, StripesFilteredOnSeveralThreadsGiveTheOneStripeResult)
{
    // Large enough for the helper threads, with many narrow stripes for them to share.
    const auto src = randomImage (720, 400, 4, 13);
    for (int r : { 4, 11 })
    {
        ByteImage oneStripe (src.width, src.height, 4);
        medianFilterStripe (src.bytes.data(), oneStripe.bytes.data(), src.width, src.height, src.step(),
                            oneStripe.step(), r, 4, true, true);
        EXPECT_GT (medianStripeLayout (src.width, r, kMedianHistogramBytes * 60).size(), 8);
        EXPECT_EQ (filtered (src, r, kMedianHistogramBytes * 60).bytes, oneStripe.bytes) << r;
        EXPECT_EQ (filtered (src, r).bytes, oneStripe.bytes) << r;
    }
}

// In the 1-pixel-wide image all 9 window columns clamp to column 0, so each value counts 9 times
// or more.
TEST (MedianFilter, ImageSmallerThanTheWindow)
{
    const auto src = randomImage (3, 3, 4, 5);
    EXPECT_EQ (filtered (src, 5).bytes, bruteForceMedian (src, 5).bytes);
    const auto line = randomImage (1, 9, 1, 6);
    EXPECT_EQ (filtered (line, 4).bytes, bruteForceMedian (line, 4).bytes);
}

// The two radii lie on either side of the 16-bit limit of 65535: radius 127 gives 255^2 = 65025
// values, while radius 128 would already give 257^2 = 66049.
TEST (MedianFilter, HugeRadiusCountsWithoutOverflow)
{
    // (2 * 130 + 1)^2 = 68121 values per window: more than 16-bit counters hold.
    const auto src = randomImage (9, 7, 1, 9);
    EXPECT_EQ (filtered (src, 130).bytes, bruteForceMedian (src, 130).bytes);
    // The largest radius still counted in 16 bits.
    EXPECT_EQ (filtered (src, 127).bytes, bruteForceMedian (src, 127).bytes);
}

TEST (MedianFilter, CornerRepeatsTheEdges)
{
    // Radius 1 at the corner: the corner counts 4 times, its two edge neighbours twice each and
    // the diagonal neighbour once. A dark corner alone is 4 dark values of 9: the median is bright.
    ByteImage img (3, 3, 1);
    std::fill (img.bytes.begin(), img.bytes.end(), 200);
    img.bytes[0] = 10;
    EXPECT_EQ (filtered (img, 1).bytes[0], 200);
    // With one neighbour dark too, the corner now holds 4 + 2 = 6 dark values of 9.
    img.bytes[1] = 10;
    EXPECT_EQ (filtered (img, 1).bytes[0], 10);
}

// A pixel turns bright with 5 bright values of 9. In the 3x3 block a corner sees 4, a side pixel 6
// and the centre 9; a pixel just outside sees at most 3.
TEST (MedianFilter, BrightBlockLosesItsCorners)
{
    ByteImage img (9, 9, 1);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x)
            img.bytes[(size_t) y * 9 + x] = 255;
    const auto out = filtered (img, 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const bool inBlock = x >= 3 && x < 6 && y >= 3 && y < 6;
            const bool corner = (x == 3 || x == 5) && (y == 3 || y == 5);
            EXPECT_EQ (out.at (x, y, 0), inBlock && ! corner ? 255 : 0) << x << "," << y;
        }
}
