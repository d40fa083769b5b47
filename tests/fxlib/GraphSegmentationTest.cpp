// Graph segmentation: the union-find forest, the stable edge order, the Gaussian mask, region counts
// of small pictures, exact and truncated mean colours, the generator draws of the colourings, and
// the watershed entry.
#include "fxlib/segment/GraphSegmentation.h"
#include "imagecore/pixels/SeededRandom.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>

namespace
{
// Builds a picture from a colour function, three bytes a pixel in the order red, green, blue:
// 0x102030 is stored as 0x10, 0x20, 0x30. Rows are reached through the row pointers, so no row
// stride is assumed.
RgbImage rgbPicture (int w, int h, const std::function<juce::uint32 (int, int)>& colourAt)
{
    RgbImage image (w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const juce::uint32 c = colourAt (x, y); // 0xRRGGBB
            juce::uint8* p = image.rows[(size_t) y] + x * 3;
            p[0] = (juce::uint8) (c >> 16);
            p[1] = (juce::uint8) (c >> 8);
            p[2] = (juce::uint8) c;
        }
    return image;
}

juce::uint32 rgbAt (const RgbImage& image, int x, int y)
{
    const juce::uint8* p = image.rows[(size_t) y] + x * 3;
    return ((juce::uint32) p[0] << 16) | ((juce::uint32) p[1] << 8) | p[2];
}

// Looks the root up first, because a region's colour is kept there and not at its other vertices.
// Byte 0 goes to the top of the word, so a mean colour reads 0xff102030. The forest is not const,
// since find may rewrite a parent.
juce::uint32 rootColour (SegmentUniverse& forest, size_t vertex)
{
    const juce::uint8* c = forest.elements[forest.find (vertex)].colour;
    return ((juce::uint32) c[0] << 24) | ((juce::uint32) c[1] << 16) | ((juce::uint32) c[2] << 8) | c[3];
}
} // namespace

TEST (GraphSegmentation, FindPointsTheAskedElementAtItsRootAndJoinFollowsRank)
{
    SegmentUniverse forest (5);
    forest.join (0, 1); // equal ranks: 0 under 1, rank of 1 grows
    EXPECT_EQ (forest.elements[0].parent, 1u);
    EXPECT_EQ (forest.elements[1].rank, 1);
    forest.join (1, 2); // higher rank keeps the root
    EXPECT_EQ (forest.elements[2].parent, 1u);
    EXPECT_EQ (forest.elements[1].size, 3u);
    EXPECT_EQ (forest.setCount, 3u);
    // The chain is set by hand, with 4 as its own parent so that the walk ends there. Full path
    // compression would also move 1 straight to 4; this find rewrites the element it was asked for
    // and leaves the rest.
    forest.elements[3].parent = 4;
    forest.elements[4].parent = 4;
    forest.elements[1].parent = 3; // 0 -> 1 -> 3 -> 4
    EXPECT_EQ (forest.find (0), 4u);
    EXPECT_EQ (forest.elements[0].parent, 4u);
    EXPECT_EQ (forest.elements[1].parent, 3u) << "only the asked element is rewritten";
}

TEST (GraphSegmentation, EdgesOfEqualWeightKeepTheirOrder)
{
    // Few distinct weights (many ties), negative ones and zeros of both signs, against stable_sort.
    juce::Random random (7);
    for (const size_t count : { (size_t) 2, (size_t) 17, (size_t) 5000 })
    {
        std::vector<SegmentEdge> edges (count);
        for (size_t i = 0; i < count; ++i)
        {
            // Both zeros compare equal, so they must stay in input order. Sorting on the raw bits
            // of the floats would split them and would also put negative weights after positive
            // ones.
            const float choices[] = { 3.5f, -1.0f, 0.0f, -0.0f, 1e-30f, 2.0f, 1e30f, -7.25f };
            edges[i].weight = i % 3 == 0 ? random.nextFloat() * 10.0f - 5.0f : choices[random.nextInt (8)];
            // Using the index for both ends records where the edge started, and an edge from a
            // vertex to itself can never join two regions. The call therefore acts as a test of
            // the sort alone.
            edges[i].a = i;
            edges[i].b = i;
        }
        // Copied before the call because segmentGraph sorts the caller's array in place; that
        // sorted array is what is compared below.
        auto expected = edges;
        std::stable_sort (expected.begin(), expected.end(),
                          [] (const SegmentEdge& x, const SegmentEdge& y) { return x.weight < y.weight; });
        // Vertices are only touched through the edges, so one vertex per edge index is enough.
        segmentGraph (count, count, edges.data(), 1.0f);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ (edges[i].a, expected[i].a) << "position " << i << " of " << count;
    }
}

TEST (GraphSegmentation, GaussianMaskOfATinySigmaLeavesPlanesAlone)
{
    // Zero and negative values must act like a tiny positive sigma. The centre weight is exactly 1
    // and its neighbour exactly 0, so smoothing returns its input without rounding.
    for (const float sigma : { 0.0f, -2.0f, 0.01f })
    {
        const auto mask = gaussianMask (sigma);
        ASSERT_EQ (mask.size(), 2u) << sigma;
        EXPECT_EQ (mask[0], 1.0f);
        EXPECT_EQ (mask[1], 0.0f);
    }
    auto mask = gaussianMask (1.0f);
    ASSERT_EQ (mask.size(), 5u);
    normalizeMask (mask);
    // The mask holds one half of a symmetric kernel. The centre counts once and each other entry
    // twice, so the full kernel adds up to 1 and flat areas keep their level.
    float total = mask[0];
    for (size_t i = 1; i < mask.size(); ++i)
        total += 2.0f * mask[i];
    EXPECT_NEAR (total, 1.0f, 1e-6f);

    // The squares 0, 1, 4, 9, 16, 25 are distinct, so a mixed or moved sample would show. Unequal
    // width and height also reveal a plane that comes back transposed.
    FloatChannel plane (3, 2, true);
    for (int i = 0; i < 6; ++i)
        plane.data[(size_t) i] = (float) (i * i);
    const auto same = plane.smooth (0.0f);
    ASSERT_EQ (same->width, 3);
    ASSERT_EQ (same->height, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (same->data[(size_t) i], (float) (i * i));
}

TEST (GraphSegmentation, RegionCountsOfSmallPictures)
{
    struct Case
    {
        const char* what;
        int w, h;
        juce::uint32 left, right; // colours of the two halves (x < w / 2 is left)
        float sigma, k;
        int minimumSize, expected;
    };
    // Each half has 5 * 6 = 30 pixels. A minimum of 30 keeps both and 31 merges them, so a region
    // counts as small only when strictly below the minimum. The flat picture with k at 0 shows
    // that edges of weight 0 still join, while the halves differ by about 232 and stay apart.
    const Case cases[] = {
        { "one pixel", 1, 1, 0x102030, 0x102030, 0.8f, 300.0f, 20, 1 },
        { "flat", 23, 17, 0x4080c0, 0x4080c0, 0.8f, 0.0f, 0, 1 },
        { "halves, sigma 0, k 0", 10, 6, 0x102030, 0xc0a080, 0.0f, 0.0f, 0, 2 },
        { "halves, minimum size above the pixel count", 10, 6, 0x102030, 0xc0a080, 0.0f, 0.0f, 61, 1 },
        { "halves, minimum size of one half", 10, 6, 0x102030, 0xc0a080, 0.0f, 0.0f, 30, 2 },
        { "halves, minimum size one above a half", 10, 6, 0x102030, 0xc0a080, 0.0f, 0.0f, 31, 1 },
        { "halves, a huge k", 10, 6, 0x102030, 0xc0a080, 0.0f, 1e9f, 0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto image = rgbPicture (c.w, c.h, [&] (int x, int) { return x < c.w / 2 ? c.left : c.right; });
        // Starts at -1, which no case expects, so a call that never writes the count fails the
        // check.
        int count = -1;
        auto forest = segmentImage (image, c.sigma, c.k, c.minimumSize, count, false);
        EXPECT_EQ (count, c.expected) << c.what;
        EXPECT_EQ (forest->setCount, (size_t) c.expected) << c.what;
    }
}

TEST (GraphSegmentation, RootsCarryExactAndTruncatedMeanColours)
{
    const auto halves = rgbPicture (10, 6, [] (int x, int) { return x < 5 ? 0x102030u : 0xc0a080u; });
    int count = 0;
    auto forest = segmentImage (halves, 0.0f, 0.0f, 0, count, false);
    EXPECT_EQ (rootColour (*forest, 0), 0xff102030u);
    EXPECT_EQ (rootColour (*forest, 59), 0xffc0a080u);

    // Red 10 and 11 average 10.5, blue 0 and 1 average 0.5. Both are cut down, not rounded, which
    // gives 10 and 0.
    const auto pair = rgbPicture (2, 1, [] (int x, int) { return x == 0 ? 0x0a0000u : 0x0b0001u; });
    forest = segmentImage (pair, 0.0f, 100.0f, 0, count, false);
    EXPECT_EQ (count, 1);
    EXPECT_EQ (rootColour (*forest, 1), 0xff0a0000u);

    SxImageRgbaBytes picture (2, 1);
    picture.pixels[0] = 0x00000a40u; // alpha 0x40, red 10
    picture.pixels[1] = 0x01000b80u; // alpha 0x80, red 11, blue 1
    // In these words alpha is the lowest byte, then red, green and blue. Both pixels take the
    // region's mean colour, but each keeps its own alpha, 0x40 and 0x80.
    segmentImageColoured (picture, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ (picture.pixels[0], 0x00000a40u);
    EXPECT_EQ (picture.pixels[1], 0x00000a80u);
    auto pictureForest = segmentImageForest (picture, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ (pictureForest->setCount, 1u);
}

TEST (GraphSegmentation, RandomColouringsDrawTwoTablesAndPaintFromTheSecond)
{
    const int w = 4, h = 3;
    const size_t n = (size_t) (w * h);
    const auto flat = rgbPicture (w, h, [] (int, int) { return 0x336699u; });
    crtSrand (99);
    int count = 0;
    const auto out = segmentImageToRgb (flat, 0.5f, 10.0f, 0, count, true);
    // One more draw straight after the call marks how far the generator moved. If the function
    // drew more or fewer values than expected, this number would not match the replayed sequence
    // below.
    const int next = crtRand();
    EXPECT_EQ (count, 1);

    crtSrand (99);
    // Two tables of three bytes a vertex: 6 * 12 = 72 draws for this picture. They are replayed
    // from the same seed to predict both colourings.
    std::vector<int> draws (6 * n);
    for (auto& d : draws)
        d = crtRand() & 0xff;
    EXPECT_EQ (next, crtRand()) << "6 x w x h draws";

    auto forest = segmentImage (flat, 0.5f, 10.0f, 0, count, false);
    const size_t root = forest->find (0);
    // Skips the first table's 3 * 12 = 36 draws and takes the root's three bytes from the second.
    // The root index comes from a separate run on the same input without random colours.
    const int* second = &draws[3 * n + 3 * root];
    const auto expected = ((juce::uint32) second[0] << 16) | ((juce::uint32) second[1] << 8) | (juce::uint32) second[2];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ (rgbAt (*out, x, y), expected);

    crtSrand (99);
    forest = segmentImage (flat, 0.5f, 10.0f, 0, count, true);
    // The forest's own random colour comes from the first table, in bytes 1 to 3, and byte 0 is 0
    // here where a mean colour has 0xff. Swapping the tables would change the painted pictures for
    // a given seed.
    const int* first = &draws[3 * root];
    const juce::uint8* c = forest->elements[root].colour;
    EXPECT_EQ (c[0], 0);
    EXPECT_EQ ((int) c[1], first[0]);
    EXPECT_EQ ((int) c[2], first[1]);
    EXPECT_EQ ((int) c[3], first[2]);
}

TEST (GraphSegmentation, PaletteColouringDrawsOncePerVertex)
{
    const int w = 5, h = 4;
    const auto halves = rgbPicture (w, h, [] (int x, int) { return x < 2 ? 0x000000u : 0xffffffu; });
    const std::vector<juce::uint32> palette = { 0x030201ffu, 0x060504ffu, 0x090807ffu };
    seedGlobalRandom (321);
    int count = 0;
    const auto out = segmentImageToRgbWithPalette (halves, 0.0f, 0.0f, 0, count, palette);
    const float next = nextGlobalRandomFloat();
    EXPECT_EQ (count, 2);

    seedGlobalRandom (321);
    // One pick for each of the 20 pixels even though there are two regions, and only the entries
    // at root vertices end up in the picture. A draw of 0.5 gives 1.5 and so palette entry 1.
    // Drawing once per region would shift later random numbers.
    std::vector<juce::uint32> picks ((size_t) (w * h));
    for (auto& p : picks)
        p = palette[(size_t) (int) (nextGlobalRandomFloat() * 3.0f)];
    EXPECT_EQ (next, nextGlobalRandomFloat()) << "w x h draws";

    auto forest = segmentImage (halves, 0.0f, 0.0f, 0, count, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const juce::uint32 word = picks[forest->find ((size_t) (y * w + x))];
            // Palette words hold alpha in the low byte, then red, green and blue, while rgbAt
            // returns red on top: 0x030201ff becomes 0x010203.
            const juce::uint32 expected = ((word >> 8) & 0xffu) << 16 | ((word >> 16) & 0xffu) << 8 | (word >> 24);
            EXPECT_EQ (rgbAt (*out, x, y), expected) << x << "," << y;
        }
}

TEST (GraphSegmentation, AnEmptyPaletteLeavesThePicture)
{
    // The pixel words are distinct, alpha included, so any repainting would show. With no palette
    // entry to choose from, the call must return the picture as it came.
    SxImageRgbaBytes picture (6, 4);
    for (int i = 0; i < 24; ++i)
        picture.pixels[i] = 0x01020304u * (juce::uint32) (i + 1);
    const std::unique_ptr<SxImageRgbaBytes> before (picture.clone());
    segmentImageWithPalette (picture, 0.5f, 100.0f, 2.0f, {});
    EXPECT_TRUE (picture.hasSamePixels (*before));
}

TEST (GraphSegmentation, PlanesOfAForbiddenSizeAreRefused)
{
    // The product is 2^40 samples, which cut to 32 bits would be 0 and look like a harmless tiny
    // request. The negative width below must end in the same exception instead of turning into a
    // huge unsigned size.
    EXPECT_THROW (FloatChannel (1 << 20, 1 << 20, false), std::bad_alloc);
    EXPECT_THROW (RgbImage (-1, 3, true), std::bad_alloc);
}

TEST (GraphSegmentation, ImageForestMatchesTheEdgeListRoad)
{
    // The picture's own road against a plain one: smoothed planes, the edge list built pixel
    // by pixel, segmentGraph, then the small regions merged along the sorted list. Flat patches give
    // many equal weights, so the order of ties matters.
    const int w = 41, h = 29;
    const auto image = rgbPicture (w, h,
                                   [] (int x, int y)
                                   {
                                       // Patches of 7 by 5 pixels, one in three of them flat, lie
                                       // among gradients. At this picture size x * 5 reaches 200
                                       // and y * 7 reaches 196, so neither spills into the
                                       // neighbouring channel.
                                       if ((x / 7 + y / 5) % 3 == 0)
                                           return 0x204060u;
                                       return (juce::uint32) ((x * 5) << 16 | (y * 7) << 8 | ((x * y) % 97));
                                   });
    for (const float sigma : { 0.0f, 0.8f })
    {
        int count = 0;
        auto forest = segmentImage (image, sigma, 150.0f, 12, count, false);

        std::unique_ptr<FloatChannel> planes[3];
        for (int c = 0; c < 3; ++c)
        {
            FloatChannel plane (w, h, true);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    plane.rows[(size_t) y][x] = image.rows[(size_t) y][x * 3 + c];
            planes[c] = plane.smooth (sigma);
        }
        std::vector<SegmentEdge> edges;
        const auto add = [&] (int x1, int y1, int x2, int y2)
        {
            const auto at = [&] (int c, int x, int y) { return planes[c]->rows[(size_t) y][x]; };
            const float dr = at (0, x1, y1) - at (0, x2, y2), dg = at (1, x1, y1) - at (1, x2, y2),
                        db = at (2, x1, y1) - at (2, x2, y2);
            // The squares are added green, red, blue. Float sums depend on their order, and a
            // last-bit difference could break or create a tie and so change which regions join
            // first.
            edges.push_back (
                { std::sqrt (dg * dg + dr * dr + db * db), (size_t) (y1 * w + x1), (size_t) (y2 * w + x2) });
        };
        // Right, down, down-right and up-right reach each neighbouring pair once, 4548 edges here.
        // The order in which they are added decides ties, because the sort is stable, so it has to
        // match the order used by segmentImage.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (x < w - 1)
                    add (x, y, x + 1, y);
                if (y < h - 1)
                    add (x, y, x, y + 1);
                if (x < w - 1 && y < h - 1)
                    add (x, y, x + 1, y + 1);
                if (x < w - 1 && y > 0)
                    add (x, y, x + 1, y - 1);
            }
        auto reference = segmentGraph ((size_t) (w * h), edges.size(), edges.data(), 150.0f);
        // The edges are now sorted by weight, so a small region merges across its lightest
        // remaining border first. One pass with "either side below 12" is used, and the roots are
        // looked up afresh since earlier joins move them.
        for (const auto& edge : edges)
        {
            const size_t a = reference->find (edge.a), b = reference->find (edge.b);
            if (a != b && (reference->elements[a].size < 12 || reference->elements[b].size < 12))
                reference->join (a, b);
        }
        EXPECT_EQ (forest->setCount, reference->setCount) << sigma;
        // Guards the comparison itself: if nearly everything had merged, matching forests would
        // prove little.
        EXPECT_GT (forest->setCount, 2u) << sigma;
        // Compares root indices and not just the grouping, so the joins must have happened in the
        // same order with the same choice of root.
        for (size_t i = 0; i < (size_t) (w * h); ++i)
            ASSERT_EQ (forest->find (i), reference->find (i)) << "pixel " << i << ", sigma " << sigma;
    }
}

TEST (GraphSegmentation, TheWatershedEntrySegmentsAtAMarkerThresholdOfTen)
{
    SxImageRgbaBytes original (30, 22);
    // Varied red, green and blue under a full alpha of 0xff, so there are edges of many strengths
    // for the threshold to act on.
    for (int y = 0; y < original.height; ++y)
        for (int x = 0; x < original.width; ++x)
            original.setPixel (0x000000ffu | (juce::uint32) ((x * 9 + y * 2) % 256) << 8 |
                                   (juce::uint32) ((x * y * 5) % 256) << 16 | (juce::uint32) ((y * 11) % 256) << 24,
                               x, y);
    for (const float sigma : { 0.0f, 1.5f })
    {
        // Three copies give three checks: the entry changes the picture, it equals a direct call
        // at threshold 10, and it differs from a run without markers. The last one shows that the
        // threshold really affects this fixture.
        SxImageRgbaBytes picture (original), direct (original), noMarkers (original);
        segmentImageWatershed (picture, sigma);
        direct.watershed (10.0f, sigma, false);
        noMarkers.watershed (0.0f, sigma, false); // no magnitude is below 0: no markers
        EXPECT_FALSE (picture.hasSamePixels (original)) << sigma;
        EXPECT_TRUE (picture.hasSamePixels (direct)) << sigma;
        EXPECT_FALSE (picture.hasSamePixels (noMarkers)) << sigma;
    }
}
