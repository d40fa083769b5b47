// SEEDS superpixels: the grid chosen for a wanted count, labels covering the picture after the
// moves, the confidence that stops block moves, the local connectivity checks, the mean-pixel
// likelihood's weights, refusals, and the runners that paint the result.
#include "fxlib/segment/SeedsSuperpixels.h"
#include "imagecore/pixels/SeededRandom.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
// Colour ramps with hard-edged shapes, as pixel words (alpha, red, green, blue).
SxImageRgbaBytes seedsPicture (int w, int h, int shift = 0)
{
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            juce::uint32 r = (juce::uint32) ((x * 255 / w + shift) & 255), g = (juce::uint32) (y * 255 / h), b = 60;
            if ((x / 37 + y / 23) % 3 == 0)
                r = 240, g = (juce::uint32) (30 + shift) & 255, b = 200;
            image.setPixel (0xffu | (r << 8) | (g << 16) | (b << 24), x, y);
        }
    return image;
}

// Opens the stages and protected operations of the class to the tests.
template <typename Base>
struct SeedsProbe : Base
{
    using Base::Base;
    using Base::blockRows;
    using Base::label;
    using Base::moveBlocks;
    using Base::pixelLikelihood;
    using Base::splitsOnMoveDown;
    using Base::splitsOnMoveLeft;
    using Base::splitsOnMoveRight;
    using Base::splitsOnMoveUp;
};

struct MeanPixelsProbe : SeedsProbe<SEEDSRevisedMeanPixels>
{
    using SeedsProbe<SEEDSRevisedMeanPixels>::SeedsProbe;
    using SEEDSRevisedMeanPixels::computeMeans;
};
} // namespace

TEST (SeedsSuperpixels, WantedCountChoosesTheClosestGrid)
{
    const auto picture = seedsPicture (400, 300);
    SEEDSRevised seeds (picture, 100, 5, 2, 0.1f);
    EXPECT_EQ (seeds.getMinimumBlockWidth(), 2);
    EXPECT_EQ (seeds.getMinimumBlockHeight(), 2);
    EXPECT_EQ (seeds.getLevels(), 5);
    EXPECT_EQ (seeds.blockColumnsAt (5), 12);
    EXPECT_EQ (seeds.blockRowsAt (5), 9);
    EXPECT_EQ (seeds.superpixelCount(), 108);
    EXPECT_EQ (seeds.blockWidthAt (1), 2);
    EXPECT_EQ (seeds.blockWidthAt (3), 8);
}

TEST (SeedsSuperpixels, EveryPixelEndsInAUsedSuperpixel)
{
    struct Case
    {
        bool meanPixels;
        int iterations, neighbourhood;
    };
    const auto picture = seedsPicture (400, 300);
    for (const Case c : { Case { false, 2, 2 }, Case { false, 3, 0 }, Case { true, 2, 1 }, Case { true, 4, 0 } })
    {
        std::unique_ptr<SEEDSRevised> seeds;
        if (c.meanPixels)
            seeds = std::make_unique<SEEDSRevisedMeanPixels> (picture, 100, 5, c.neighbourhood, 0.1f, 0.25f);
        else
            seeds = std::make_unique<SEEDSRevised> (picture, 100, 5, c.neighbourhood, 0.1f);
        ASSERT_TRUE (seeds->initialize());
        EXPECT_EQ (seeds->currentLevel(), 4);
        seeds->iterate (c.iterations);
        EXPECT_EQ (seeds->currentLevel(), 0);
        std::vector<int> pixelsOf (108, 0);
        int** labels = seeds->labelRows();
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
            {
                ASSERT_GE (labels[y][x], 0);
                ASSERT_LT (labels[y][x], 108);
                ++pixelsOf[(size_t) labels[y][x]];
            }
        for (int s = 0; s < 108; ++s)
        {
            EXPECT_GT (pixelsOf[(size_t) s], 0) << "superpixel " << s;
            EXPECT_EQ (seeds->superpixelSize (s), pixelsOf[(size_t) s]) << "superpixel " << s;
        }
    }
}

TEST (SeedsSuperpixels, ConfidenceAboveOneMovesNoBlock)
{
    const auto picture = seedsPicture (400, 300);
    const auto blockLabels = [&] (float confidence, int iterations)
    {
        SeedsProbe<SEEDSRevised> seeds (picture, 100, 5, 2, confidence);
        EXPECT_TRUE (seeds.initialize());
        seeds.moveBlocks (iterations);
        std::vector<int> out;
        for (int y = 0; y < 300; ++y)
            out.insert (out.end(), seeds.labelRows()[y], seeds.labelRows()[y] + 400);
        return out;
    };
    const auto grid = blockLabels (0.0f, 0);
    EXPECT_EQ (blockLabels (1.01f, 3), grid);
    EXPECT_NE (blockLabels (0.0f, 3), grid) << "without the margin some blocks move";
}

TEST (SeedsSuperpixels, ConnectivityChecksRefuseCuttingALine)
{
    // One superpixel per pixel of a 3 x 3 picture, then labels set by hand.
    SeedsProbe<SEEDSRevised> seeds (seedsPicture (3, 3), 1, 1, 1, 2, 0, 0.0f);
    ASSERT_TRUE (seeds.initialize());
    const auto setLabels = [&] (std::initializer_list<int> values)
    {
        auto v = values.begin();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                seeds.label (r, c) = *v++;
    };
    // A vertical line of 1: its middle may not leave sideways, but it may leave along the line.
    setLabels ({ 0, 1, 0, 0, 1, 0, 0, 1, 0 });
    EXPECT_TRUE (seeds.splitsOnMoveRight (1, 1, 2, 0, 2, 0));
    EXPECT_TRUE (seeds.splitsOnMoveLeft (1, 1, 2, 0, 2, 0));
    EXPECT_FALSE (seeds.splitsOnMoveDown (1, 1, 2, 0, 2, 0));
    // An L of 1 around the corner (1, 1): the corner joins (0, 1) and (1, 0) through nothing else.
    setLabels ({ 2, 1, 2, 1, 1, 2, 2, 2, 2 });
    EXPECT_TRUE (seeds.splitsOnMoveDown (1, 1, 2, 0, 2, 0));
    // In the top row the row above is off the picture: a cell with its own label on both sides
    // would cut them apart.
    setLabels ({ 1, 1, 1, 2, 2, 2, 2, 2, 2 });
    EXPECT_TRUE (seeds.splitsOnMoveDown (0, 1, 1, 0, 2, 0));
    EXPECT_FALSE (seeds.splitsOnMoveDown (0, 0, 1, 0, 1, 0));
}

TEST (SeedsSuperpixels, MeanPixelWeightsChooseBetweenPositionAndColour)
{
    // Two pictures of one size and different colours: with weight 1 the likelihoods agree (colour
    // is ignored), with weight 0 they differ.
    const auto first = seedsPicture (120, 90), second = seedsPicture (120, 90, 90);
    const auto likelihoods = [] (const SxImageRgbaBytes& picture, float weight)
    {
        MeanPixelsProbe seeds (picture, 2, 2, 4, 3, 0, 0.1f, weight);
        EXPECT_TRUE (seeds.initialize());
        seeds.moveBlocks (0);
        seeds.computeMeans();
        std::vector<float> out;
        for (int y = 0; y < 90; y += 7)
            for (int x = 0; x < 120; x += 5)
                for (const int s : { 0, 3, 8 })
                    out.push_back (seeds.pixelLikelihood (y, x, s));
        return out;
    };
    EXPECT_EQ (likelihoods (first, 1.0f), likelihoods (second, 1.0f));
    EXPECT_NE (likelihoods (first, 0.0f), likelihoods (second, 0.0f));
}

TEST (SeedsSuperpixels, PicturesSmallerThanATopBlockAndBinsBelowOneAreRefused)
{
    struct Case
    {
        int w, h, levels, blockW, blockH, bins;
        bool accepted;
    };
    const Case cases[] = {
        { 32, 32, 5, 2, 2, 5, true },  { 31, 32, 5, 2, 2, 5, false }, { 32, 31, 5, 2, 2, 5, false },
        { 32, 32, 5, 2, 2, 0, false }, { 32, 32, 0, 2, 2, 5, false }, { 32, 32, 5, 0, 2, 5, false }
    };
    for (const auto& c : cases)
    {
        SEEDSRevised seeds (seedsPicture (c.w, c.h), c.levels, c.blockW, c.blockH, c.bins, 1, 0.1f);
        EXPECT_EQ (seeds.initialize(), c.accepted) << c.w << "x" << c.h << " bins " << c.bins;
        seeds.iterate (2); // does nothing when refused
    }
    SxImageRgbaBytes tiny = seedsPicture (3, 3);
    const std::unique_ptr<SxImageRgbaBytes> before (tiny.clone());
    EXPECT_FALSE (seedsRandomColours (tiny, 100, 2, 5, 1, 0.1f, 0.2f));
    EXPECT_FALSE (seedsMeanColours (tiny, 100, 2, 5, 1, 0.1f, 0.2f));
    EXPECT_TRUE (tiny.hasSamePixels (*before));
}

TEST (SeedsSuperpixels, RunnersPaintOneColourPerSuperpixelAndKeepAlpha)
{
    SxImageRgbaBytes flat (160, 120);
    flat.fill (0x30609080u);
    ASSERT_TRUE (seedsMeanColours (flat, 40, 2, 4, 1, 0.1f, 0.2f));
    for (int i = 0; i < 160 * 120; ++i)
        ASSERT_EQ (flat.pixels[i], 0x30609080u) << "a flat picture's means are its colour";

    SxImageRgbaBytes picture = seedsPicture (160, 120);
    for (int i = 0; i < 160 * 120; ++i)
        picture.pixels[i] = (picture.pixels[i] & ~0xffu) | (juce::uint32) (i % 200);
    SeedsProbe<SEEDSRevisedMeanPixels> seeds (picture, 40, 4, 1, 0.1f, 0.2f);
    ASSERT_TRUE (seeds.initialize());
    const int superpixels = seeds.superpixelCount();
    crtSrand (5);
    ASSERT_TRUE (seedsRandomColours (picture, 40, 2, 4, 1, 0.1f, 0.2f));
    std::set<juce::uint32> colours;
    for (int i = 0; i < 160 * 120; ++i)
    {
        EXPECT_EQ (picture.pixels[i] & 0xffu, (juce::uint32) (i % 200));
        colours.insert (picture.pixels[i] & ~0xffu);
    }
    EXPECT_LE ((int) colours.size(), superpixels);
    EXPECT_GT ((int) colours.size(), superpixels / 2);
}
