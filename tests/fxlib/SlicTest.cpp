// SLIC superpixels: the seed grids and label counts of flat pictures, the window of the passes, the
// connectivity threshold, labels that are consecutive and connected on a varied picture, a second
// picture through the same object, the random painter, the colour conversion and the contours.
#include "fxlib/segment/Slic.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <queue>
#include <set>

namespace
{
// Each pixel is the same word, with alpha 0xff in the low byte, as in variedPixels. With no colour
// differences in the picture, only position can separate clusters, so the tests can work out
// counts and windows by hand.
std::vector<juce::uint32> flatPixels (int w, int h)
{
    return std::vector<juce::uint32> ((size_t) (w * h), 0x40a06cffu);
}

// Smooth colour ramps with a few hard-edged discs, so regions have shape.
std::vector<juce::uint32> variedPixels (int w, int h)
{
    std::vector<juce::uint32> p ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Integer ramps stay below 255: at w = 120 the last column gives 119 * 255 / 120 =
            // 252.
            juce::uint32 r = (juce::uint32) (x * 255 / w), g = (juce::uint32) (y * 255 / h), b = 90;
            // At 120 x 90 the disc is centred on (40, 45) and takes pixels less than 24 away. The
            // strict comparison leaves out those at exactly 24.
            if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (w / 5) * (w / 5))
                r = 250, g = 20, b = 30;
            // Neighbours differ by 7 or 13 in this sum, and diagonal ones by 6 or 20, so no two
            // specks touch. These lone blue pixels, laid over the disc as well, tempt the
            // clustering to leave one-pixel islands.
            if ((x * 7 + y * 13) % 29 == 0)
                b = 200;
            p[(size_t) (y * w + x)] = 0xffu | (r << 8) | (g << 16) | (b << 24);
        }
    return p;
}

// Every label in 0..count-1 is used and is one 4-connected region.
void expectConsecutiveConnectedLabels (const std::vector<int>& labels, int w, int h, int count)
{
    // Flood-fills from each pixel not yet seen and counts the fills started per label. The labels
    // array must hold w * h entries in row order.
    std::vector<int> regionsOfLabel ((size_t) count, 0);
    std::vector<bool> seen (labels.size(), false);
    for (size_t start = 0; start < labels.size(); ++start)
    {
        // Checked for every pixel before its label is used as an index into regionsOfLabel. A
        // failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_GE (labels[start], 0);
        ASSERT_LT (labels[start], count);
        if (seen[start])
            continue;
        ++regionsOfLabel[(size_t) labels[start]];
        std::queue<size_t> queue;
        queue.push (start);
        // Pixels are marked when queued, not when taken out, so none enters the queue twice.
        seen[start] = true;
        while (! queue.empty())
        {
            const size_t i = queue.front();
            queue.pop();
            const int x = (int) (i % (size_t) w), y = (int) (i / (size_t) w);
            const int nx[4] = { x - 1, x + 1, x, x }, ny[4] = { y, y, y - 1, y + 1 };
            for (int d = 0; d < 4; ++d)
            {
                // Without the column test, x - 1 at column 0 would index the last pixel of the row
                // above and could join regions that do not touch.
                if (nx[d] < 0 || nx[d] >= w || ny[d] < 0 || ny[d] >= h)
                    continue;
                const size_t ni = (size_t) (ny[d] * w + nx[d]);
                if (! seen[ni] && labels[ni] == labels[start])
                {
                    seen[ni] = true;
                    queue.push (ni);
                }
            }
        }
    }
    // A count of 0 means the label is unused; 2 or more means it is split into separate pieces.
    for (int l = 0; l < count; ++l)
        EXPECT_EQ (regionsOfLabel[(size_t) l], 1) << "label " << l;
}
} // namespace

TEST (Slic, FlatPictureGivesTheSeedGridsLabelCounts)
{
    const auto pixels = flatPixels (100, 100);
    std::vector<int> labels (10000);
    SLIC slic;
    int count = 0;
    ASSERT_TRUE (slicSuperpixelsForCount (slic, pixels.data(), 100, 100, labels.data(), count, 100));
    // 95 rather than 100 because the rows by count are staggered: five rows of ten seeds and five
    // of nine make 95. The form by size below uses a plain 10 x 10 grid.
    EXPECT_EQ (count, 95);
    expectConsecutiveConnectedLabels (labels, 100, 100, count);
    ASSERT_TRUE (slicSuperpixelsForSize (slic, pixels.data(), 100, 100, labels.data(), count, 10));
    EXPECT_EQ (count, 100);
    expectConsecutiveConnectedLabels (labels, 100, 100, count);
}

TEST (Slic, SeedGridsForCountAndStep)
{
    SLIC slic;
    // This test skips the slicSuperpixels functions, so it sets the size itself. convertToLab
    // receives only a pointer and has to find the dimensions in the object.
    slic.width = slic.height = 100;
    slic.convertToLab (flatPixels (100, 100).data());
    // With every edge equal, no neighbour is weaker, so the seeds are expected exactly on their
    // grid points.
    const std::vector<double> edges (10000, 0.0);
    SLIC::Seeds seeds;
    slic.seedsForCount (seeds, 100, true, edges);
    ASSERT_EQ (seeds.size(), 95u);
    // Grouping by y works with exact double keys because the expected coordinates are whole
    // numbers.
    std::map<double, std::vector<double>> rows;
    for (size_t i = 0; i < seeds.size(); ++i)
        rows[seeds.y[i]].push_back (seeds.x[i]);
    ASSERT_EQ (rows.size(), 10u);
    EXPECT_EQ (rows.begin()->first, 5.0);
    EXPECT_EQ (rows[5.0], (std::vector<double> { 5, 15, 25, 35, 45, 55, 65, 75, 85, 95 }));
    EXPECT_EQ (rows[15.0], (std::vector<double> { 10, 20, 30, 40, 50, 60, 70, 80, 90 }));

    // The same Seeds object is passed again, and 100 entries rather than 195 show that the earlier
    // ones are replaced.
    slic.seedsForStep (seeds, 10, true, edges);
    ASSERT_EQ (seeds.size(), 100u);
    EXPECT_EQ (seeds.x[0], 5.0);
    EXPECT_EQ (seeds.x[99], 95.0);
    EXPECT_EQ (seeds.y[99], 95.0);
}

TEST (Slic, PerturbationMovesASeedToTheWeakestNeighbouringEdge)
{
    SLIC slic;
    slic.width = slic.height = 10;
    slic.convertToLab (variedPixels (10, 10).data());
    std::vector<double> edges (100, 5.0);
    edges[4 * 10 + 6] = 1.0; // up-right of (5, 5)
    edges[6 * 10 + 4] = 1.0; // down-left, equal: the earlier in the visiting order wins
    SLIC::Seeds seeds;
    // The seed starts with colour 0 at (5, 5), where the edge is 5.0. The last check therefore
    // shows that a moved seed also takes the colour of its new pixel, index 4 * 10 + 6 = 46.
    seeds.add (0, 0, 0, 5, 5);
    slic.perturbSeeds (seeds, edges);
    EXPECT_EQ (seeds.x[0], 6.0);
    EXPECT_EQ (seeds.y[0], 4.0);
    EXPECT_EQ (seeds.l[0], slic.L[46]);
}

TEST (Slic, PassWindowFollowsTheStep)
{
    // One seed at (20, 20): the pixels it labels are its window, 2 * offset on a side.
    struct Case
    {
        int step, offset;
    };
    // Steps 4 and 6 get one and a half times the step, 6 and 9; steps 10 and 15 are used as they
    // are. Even the widest window, columns 5 to 34, fits in the 50 x 50 picture, so clipping never
    // alters the count.
    for (const Case c : { Case { 6, 9 }, Case { 10, 10 }, Case { 4, 6 }, Case { 15, 15 } })
    {
        SLIC slic;
        slic.width = slic.height = 50;
        slic.convertToLab (flatPixels (50, 50).data());
        SLIC::Seeds seeds;
        seeds.add (slic.L[0], slic.A[0], slic.B[0], 20, 20);
        // -1 marks pixels the only seed, number 0, did not reach.
        std::vector<int> labels (2500, -1);
        slic.iterateClusters (seeds, labels.data(), c.step, 1);
        int labelled = 0, left = 50, top = 50;
        for (int i = 0; i < 2500; ++i)
            if (labels[(size_t) i] == 0)
            {
                ++labelled;
                left = std::min (left, i % 50);
                top = std::min (top, i / 50);
            }
        // For step 6 the window is 18 x 18 = 324 pixels, starting at column 20 - 9 = 11 and ending
        // at 28: the far side is exclusive.
        EXPECT_EQ (labelled, 4 * c.offset * c.offset) << "step " << c.step;
        EXPECT_EQ (left, 20 - c.offset);
        EXPECT_EQ (top, 20 - c.offset);
    }
}

TEST (Slic, ConnectivityMergesRegionsUpToAQuarterSegment)
{
    // 10 x 10 and a wanted count of 4: segments of 25, so islands of up to 6 pixels are merged.
    struct Case
    {
        int islandSize, expectedCount;
    };
    // 100 / 4 = 25 pixels per segment, and 25 / 4 truncates to 6. An island of 6 is absorbed,
    // leaving one region, while one of 7 survives as a second.
    for (const Case c : { Case { 6, 1 }, Case { 7, 2 } })
    {
        std::vector<int> labels (100, 3);
        // Lays the island in rows of four from (5, 5), so 7 pixels are four above three and stay
        // connected. The input labels 3 and 8 also have gaps, which the output must close to 0 and
        // 1.
        for (int i = 0; i < c.islandSize; ++i)
            labels[(size_t) (55 + i % 4 + (i / 4) * 10)] = 8;
        std::vector<int> out (100);
        int count = -1;
        enforceLabelConnectivity (SLIC(), labels.data(), 10, 10, out.data(), count, 4);
        EXPECT_EQ (count, c.expectedCount) << c.islandSize;
        expectConsecutiveConnectedLabels (out, 10, 10, count);
    }
}

TEST (Slic, LabelsAreConsecutiveAndConnectedOnAVariedPicture)
{
    struct Case
    {
        int w, h, amount;
        bool bySize;
    };
    // 97 x 61 is no multiple of its step 7. The last two cases are the extremes for a count: 1600
    // wants one superpixel per pixel, and 1 wants the whole picture as one.
    for (const Case c : { Case { 120, 90, 12, true }, Case { 97, 61, 7, true }, Case { 120, 90, 50, false },
                          Case { 33, 80, 9, false }, Case { 40, 40, 1600, false }, Case { 40, 40, 1, false } })
    {
        const auto pixels = variedPixels (c.w, c.h);
        std::vector<int> labels ((size_t) (c.w * c.h));
        SLIC slic;
        int count = 0;
        const bool done = c.bySize
                              ? slicSuperpixelsForSize (slic, pixels.data(), c.w, c.h, labels.data(), count, c.amount)
                              : slicSuperpixelsForCount (slic, pixels.data(), c.w, c.h, labels.data(), count, c.amount);
        ASSERT_TRUE (done);
        EXPECT_GT (count, 0);
        expectConsecutiveConnectedLabels (labels, c.w, c.h, count);
    }
}

TEST (Slic, SizesOutsideThePictureAreRefusedBeforeAnyWork)
{
    const auto pixels = flatPixels (20, 10);
    // The values 77 and 5 are markers: finding them intact at the end shows that refused calls
    // wrote neither labels nor count.
    std::vector<int> labels (200, 77);
    SLIC slic;
    int count = 5;
    // 11 is one more than the shorter side, 10; below, 201 is one more than the number of pixels.
    for (const int step : { 0, -3, 11, 1000 })
        EXPECT_FALSE (slicSuperpixelsForSize (slic, pixels.data(), 20, 10, labels.data(), count, step)) << step;
    for (const int wanted : { 0, -1, 201 })
        EXPECT_FALSE (slicSuperpixelsForCount (slic, pixels.data(), 20, 10, labels.data(), count, wanted)) << wanted;
    EXPECT_FALSE (slicSuperpixelsForCount (slic, pixels.data(), 0, 10, labels.data(), count, 1));
    EXPECT_EQ (count, 5);
    EXPECT_EQ (std::set<int> (labels.begin(), labels.end()), std::set<int> { 77 });
    SxImageRgbaBytes image (4, 4);
    EXPECT_FALSE (slicRandomColours (slic, image, 0));
}

TEST (Slic, OneObjectSegmentsASecondPictureLikeAFreshOne)
{
    // The second picture is the smaller one, so leftovers from the first would still be in range
    // and could go unnoticed without the comparison with a fresh object.
    const auto first = variedPixels (120, 90), second = variedPixels (70, 45);
    SLIC reused;
    std::vector<int> labels (120 * 90), again (70 * 45), fresh (70 * 45);
    int count = 0, reusedCount = 0, freshCount = 0;
    ASSERT_TRUE (slicSuperpixelsForSize (reused, first.data(), 120, 90, labels.data(), count, 10));
    ASSERT_TRUE (slicSuperpixelsForSize (reused, second.data(), 70, 45, again.data(), reusedCount, 8));
    SLIC other;
    ASSERT_TRUE (slicSuperpixelsForSize (other, second.data(), 70, 45, fresh.data(), freshCount, 8));
    EXPECT_EQ (reusedCount, freshCount);
    EXPECT_EQ (again, fresh);
    EXPECT_EQ (reused.L.size(), 70u * 45u);
}

TEST (Slic, RandomColoursPaintEachSuperpixelOneOpaqueColour)
{
    const auto pixels = variedPixels (80, 60);
    SxImageRgbaBytes image (80, 60);
    std::copy (pixels.begin(), pixels.end(), image.pixels);
    for (int i = 0; i < 80 * 60; ++i)
        image.pixels[i] &= 0xffffff00u; // transparent input: the painter must make it opaque
    std::vector<int> labels (80 * 60);
    SLIC slic;
    int count = 0;
    // Labels are taken before painting because the painter overwrites the image. The same pixels
    // and the same count of 30 let them be matched to the painted regions.
    ASSERT_TRUE (slicSuperpixelsForCount (slic, image.pixels, 80, 60, labels.data(), count, 30));
    seedGlobalRandom (4);
    ASSERT_TRUE (slicRandomColours (slic, image, 30));
    std::map<int, juce::uint32> colourOf;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ (image.pixels[i] & 0xffu, 0xffu);
        // emplace keeps an existing entry, so each pixel is compared with the first colour seen
        // for its label.
        const auto found = colourOf.emplace (labels[i], image.pixels[i]).first;
        EXPECT_EQ (found->second, image.pixels[i]) << "label " << labels[i];
    }
    EXPECT_EQ ((int) colourOf.size(), count);
    // Seeding again with 4 replays the painter's draws, so the first one can be recomputed here.
    seedGlobalRandom (4);
    const auto red = (juce::uint32) (randomFloat() * 255.0f);
    EXPECT_EQ ((colourOf[labels[0]] >> 8) & 0xffu, red) << "label 0 takes the first draw as its red";
}

TEST (Slic, ConvertsWhiteAndBlackToTheEndsOfLightness)
{
    double l, a, b;
    SLIC::rgbToLab (255, 255, 255, l, a, b);
    EXPECT_NEAR (l, 100.0, 1e-3);
    EXPECT_NEAR (a, 0.0, 0.01);
    EXPECT_NEAR (b, 0.0, 0.01);
    SLIC::rgbToLab (0, 0, 0, l, a, b);
    // Black can be compared exactly: its three channels pass through the conversion as equal
    // values, so the differences behind a and b cancel.
    EXPECT_EQ (l, 0.0);
    EXPECT_EQ (a, 0.0);
    EXPECT_EQ (b, 0.0);
    // White and black have equal channels and would pass with red and blue swapped; pure red would
    // not.
    SLIC::rgbToLab (255, 0, 0, l, a, b);
    EXPECT_NEAR (l, 53.24, 0.05);
    EXPECT_NEAR (a, 80.09, 0.05);
    EXPECT_NEAR (b, 67.20, 0.05);
}

TEST (Slic, ContourPaintersDrawOneLineOrALineWithADarkEdge)
{
    const int w = 6, h = 4;
    std::vector<int> labels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            labels.push_back (x < 3 ? 0 : 1);
    const juce::uint32 grey = 0x80808080u, mark = 0x123456ffu;
    std::vector<juce::uint32> one ((size_t) (w * h), grey), two = one;
    drawContoursAroundSegments (one.data(), labels.data(), w, h, mark);
    drawContoursTwoColours (two.data(), labels.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) (y * w + x);
            // The second column of a pair sees its partner already marked, so the line is one wide.
            EXPECT_EQ (one[i], x == 2 ? mark : grey) << x << "," << y;
            // Both border columns take the line value here, with 0 on columns 1 and 4. Columns 0
            // and 5 must stay grey, which shows the edge is one pixel wide.
            const juce::uint32 expected = (x == 2 || x == 3) ? 0xffffffu : (x == 1 || x == 4) ? 0u : grey;
            EXPECT_EQ (two[i], expected) << x << "," << y;
        }
}
