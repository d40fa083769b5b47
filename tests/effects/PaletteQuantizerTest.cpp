#include "effects/PaletteQuantizer.h"
#include "imagecore/SxImage.h"
#include "imagecore/SxParallelRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>

namespace
{
juce::uint32 word (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

juce::uint32 rgbOf (juce::uint32 w)
{
    return w & 0xFFFFFF00u;
}

// Colour gradients with noise and every alpha value, so palettes have something to choose from.
std::unique_ptr<SxImageRgbaBytes> photoLike (int w, int h, unsigned seed)
{
    auto img = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 rng (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setPixel (word ((int) (rng() & 255), (x * 255 / std::max (1, w - 1) + (int) (rng() % 20)) & 255,
                                 (y * 255 / std::max (1, h - 1)) & 255, (int) (rng() & 255)),
                           x, y);
    return img;
}

std::set<juce::uint32> distinctColours (const SxImageRgbaBytes& img)
{
    std::set<juce::uint32> s;
    for (int i = 0; i < img.width * img.height; ++i)
        s.insert (rgbOf (img.pixels[i]));
    return s;
}

struct AbortStage
{
    explicit AbortStage (QuantizerAbortStage s) { setQuantizerAbortStageForTesting (s); }
    ~AbortStage() { setQuantizerAbortStageForTesting (QuantizerAbortStage::none); }
};
} // namespace

TEST (PaletteQuantizer, ReducesToTheAskedColoursAndKeepsAlpha)
{
    for (int colours : { 2, 3, 7, 12 })
    {
        auto img = photoLike (64, 48, (unsigned) colours);
        const std::unique_ptr<SxImageRgbaBytes> before (img->clone());
        std::vector<uint32_t> palette { 123 };
        ASSERT_TRUE (quantizeColors (palette, img.get(), colours, false, nullptr)) << colours;

        EXPECT_GE (palette.size(), 1u);
        EXPECT_LE (palette.size(), (size_t) colours);
        std::set<juce::uint32> paletteColours;
        for (auto entry : palette)
        {
            EXPECT_EQ (entry & 255u, 255u); // alpha byte
            paletteColours.insert (rgbOf (entry));
        }
        const auto used = distinctColours (*img);
        EXPECT_LE (used.size(), (size_t) colours);
        for (auto c : used)
            EXPECT_EQ (paletteColours.count (c), 1u);
        for (int i = 0; i < img->width * img->height; ++i)
            ASSERT_EQ (img->pixels[i] & 255u, before->pixels[i] & 255u) << "alpha changed at " << i;
    }
}

TEST (PaletteQuantizer, DitheringStillUsesOnlyThePalette)
{
    auto img = photoLike (40, 30, 5);
    std::vector<uint32_t> palette;
    ASSERT_TRUE (quantizeColors (palette, img.get(), 4, true, nullptr));
    EXPECT_LE (distinctColours (*img).size(), 4u);
}

TEST (PaletteQuantizer, PaletteIsLearntFromThePaletteSource)
{
    SxImageRgbaBytes source (20, 20);
    for (int i = 0; i < 400; ++i)
        source.pixels[i] = (i % 2) != 0 ? word (255, 250, 0, 0) : word (255, 0, 0, 250);
    auto img = photoLike (30, 30, 9);
    std::vector<uint32_t> palette;
    ASSERT_TRUE (quantizeColors (palette, img.get(), 12, false, &source));
    for (auto c : distinctColours (*img))
        EXPECT_TRUE (c == rgbOf (word (0, 250, 0, 0)) || c == rgbOf (word (0, 0, 0, 250))) << std::hex << c;
}

TEST (PaletteQuantizer, LargeImagesLearnFromAShrunkCopy)
{
    // Red only in the columns that a 2:1 shrink of the source skips: learnt at full size, red is
    // in the palette; learnt from the 250 x 250 copy, it is not.
    SxImageRgbaBytes source (500, 500);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            source.setPixel (x % 2 == 0 ? word (255, 0, 0, 0) : word (255, 255, 0, 0), x, y);
    const auto red = rgbOf (word (0, 255, 0, 0));

    struct Case
    {
        int width, height;
        bool keepsRed;
    };
    for (const auto& c : { Case { 499, 499, true }, Case { 500, 10, false }, Case { 10, 500, false } })
    {
        SxImageRgbaBytes img (c.width, c.height);
        img.fill (word (255, 255, 0, 0));
        std::vector<uint32_t> palette;
        ASSERT_TRUE (quantizeColors (palette, &img, 3, false, &source));
        EXPECT_EQ (img.getPixel (0, 0) == word (255, 255, 0, 0), c.keepsRed) << c.width << "x" << c.height;
        EXPECT_EQ (distinctColours (img).count (red) == 1, c.keepsRed);
    }
}

TEST (PaletteQuantizer, LibraryFailuresLeaveTheImageAsItWas)
{
    // Refused values (checked by the library before any pixel moves) and aborts reported by the
    // library in the middle of the work: while the palette is computed and while the image is remapped.
    struct Case
    {
        const char* name;
        int colours;
        QuantizerAbortStage stage;
    };
    const Case cases[] = { { "one colour", 1, QuantizerAbortStage::none },
                           { "no colours", 0, QuantizerAbortStage::none },
                           { "abort while learning", 8, QuantizerAbortStage::palette },
                           { "abort while remapping", 8, QuantizerAbortStage::remap } };
    for (const auto& c : cases)
    {
        auto img = photoLike (50, 40, 3);
        const std::unique_ptr<SxImageRgbaBytes> before (img->clone());
        std::vector<uint32_t> palette { 1, 2, 3 };
        AbortStage abort (c.stage);
        EXPECT_FALSE (quantizeColors (palette, img.get(), c.colours, false, nullptr)) << c.name;
        EXPECT_TRUE (img->hasSamePixels (*before)) << c.name;
        EXPECT_TRUE (palette.empty()) << c.name;

        auto grey = std::make_unique<SxImageAlphaByte> (*img);
        const SxImageAlphaByte greyBefore (*grey);
        EXPECT_FALSE (posterizeAlpha (grey.get(), c.colours, false)) << c.name;
        EXPECT_TRUE (std::equal (grey->pixels, grey->pixels + 2000, greyBefore.pixels)) << c.name;
    }

    auto img = photoLike (50, 40, 4);
    const std::unique_ptr<SxImageRgbaBytes> before (img->clone());
    {
        AbortStage abort (QuantizerAbortStage::remap);
        EXPECT_FALSE (remapToPalette (img.get(), { word (255, 0, 0, 0), word (255, 255, 255, 255) }, false));
    }
    EXPECT_FALSE (remapToPalette (img.get(), {}, false));
    EXPECT_TRUE (img->hasSamePixels (*before));

    // Afterwards the same call succeeds.
    std::vector<uint32_t> palette;
    EXPECT_TRUE (quantizeColors (palette, img.get(), 8, false, nullptr));
}

TEST (PaletteQuantizer, IndexedFormGivesEveryPixelsPaletteIndex)
{
    auto img = photoLike (33, 21, 6);
    SxImageAlphaByte indices (40, 25);
    std::vector<uint32_t> palette;
    ASSERT_TRUE (quantizeColoursIndexed (palette, img.get(), 5, false, &indices));
    ASSERT_LE (palette.size(), 5u);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x)
        {
            const int index = indices.pixels[y * 40 + x];
            ASSERT_LT (index, (int) palette.size());
            EXPECT_EQ (rgbOf (img->getPixel (x, y)), rgbOf (palette[(size_t) index]));
        }
}

TEST (PaletteQuantizer, RemappingOnSeveralThreadsGivesTheBytesOfOne)
{
    // Undithered remaps share their rows out on large pictures; forced splits make a small one do
    // the same. Each case is quantised on one thread and on four, and must come out identical.
    struct Case
    {
        int width, height, colours;
        unsigned seed;
    };
    for (const auto& c : { Case { 300, 200, 7, 11 }, Case { 61, 143, 3, 12 }, Case { 257, 90, 12, 13 } })
    {
        auto one = photoLike (c.width, c.height, c.seed);
        // Flat runs of one colour give the palette search many equal neighbours to settle on.
        for (int y = 0; y < c.height; y += 3)
            for (int x = 0; x < c.width / 2; ++x)
                one->setPixel (word (255, 128, (y * 7) & 255, 64), x, y);
        const std::unique_ptr<SxImageRgbaBytes> four (one->clone());
        SxImageAlphaByte indicesOne (c.width, c.height), indicesFour (c.width, c.height);
        std::vector<uint32_t> paletteOne, paletteFour;
        {
            const sxparallel::ScopedSplitForTests split (1, 1);
            ASSERT_TRUE (quantizeColoursIndexed (paletteOne, one.get(), c.colours, false, &indicesOne));
        }
        {
            const sxparallel::ScopedSplitForTests split (9, 4);
            ASSERT_TRUE (quantizeColoursIndexed (paletteFour, four.get(), c.colours, false, &indicesFour));
        }
        EXPECT_EQ (paletteOne, paletteFour) << c.width << "x" << c.height;
        ASSERT_EQ (0, std::memcmp (one->pixels, four->pixels, (size_t) c.width * c.height * 4))
            << c.width << "x" << c.height;
        ASSERT_EQ (0, std::memcmp (indicesOne.pixels, indicesFour.pixels, (size_t) c.width * c.height))
            << c.width << "x" << c.height;
    }
}

TEST (PaletteQuantizer, PosterizeAlphaKeepsAtMostTheAskedLevels)
{
    SxImageAlphaByte grey (64, 16);
    for (int i = 0; i < 64 * 16; ++i)
        grey.pixels[i] = (juce::uint8) ((i % 64) * 4);
    ASSERT_TRUE (posterizeAlpha (&grey, 4, false));
    std::set<int> levels (grey.pixels, grey.pixels + 64 * 16);
    EXPECT_LE (levels.size(), 4u);
    EXPECT_GE (levels.size(), 2u);
    EXPECT_LT (grey.pixels[0], grey.pixels[63]); // dark stays darker than bright
}

TEST (PaletteQuantizer, ComputePaletteSortsByBrightnessAndLeavesTheImage)
{
    auto img = photoLike (48, 48, 12);
    const std::unique_ptr<SxImageRgbaBytes> before (img->clone());
    std::vector<uint32_t> palette;
    ASSERT_TRUE (computePalette (palette, img.get(), 8, true, 6));
    EXPECT_TRUE (img->hasSamePixels (*before));
    ASSERT_FALSE (palette.empty());
    EXPECT_LE (palette.size(), 8u);
    auto brightness = [] (uint32_t w) { return ((w >> 8) & 255) + ((w >> 16) & 255) + (w >> 24); };
    for (size_t i = 0; i < palette.size(); ++i)
    {
        EXPECT_EQ (palette[i] & 255u, 255u);
        if (i > 0)
        {
            EXPECT_LE (brightness (palette[i - 1]), brightness (palette[i]));
        }
    }
    // A speed the library does not know is refused.
    EXPECT_FALSE (computePalette (palette, img.get(), 8, true, 11));
    EXPECT_TRUE (palette.empty());
}

TEST (PaletteQuantizer, RemapToAGivenPalette)
{
    auto img = photoLike (32, 32, 2);
    const std::unique_ptr<SxImageRgbaBytes> before (img->clone());
    const std::vector<uint32_t> blackAndWhite { word (255, 0, 0, 0), word (255, 255, 255, 255) };
    ASSERT_TRUE (remapToPalette (img.get(), blackAndWhite, false));
    for (int i = 0; i < 32 * 32; ++i)
    {
        const auto rgb = rgbOf (img->pixels[i]);
        ASSERT_TRUE (rgb == 0u || rgb == 0xFFFFFF00u);
        ASSERT_EQ (img->pixels[i] & 255u, before->pixels[i] & 255u);
    }
    // One entry: everything takes it.
    ASSERT_TRUE (remapToPalette (img.get(), { word (255, 10, 200, 30) }, false));
    EXPECT_EQ (distinctColours (*img), std::set<juce::uint32> { rgbOf (word (0, 10, 200, 30)) });
}

TEST (PaletteQuantizer, TinyImagesWithoutImportanceWeights)
{
    // Below 4 x 4 pixels the library learns without its noise map; the bridge works the same.
    for (auto size : { std::pair<int, int> { 1, 1 }, { 3, 2 }, { 2, 7 } })
    {
        auto img = photoLike (size.first, size.second, 21);
        const std::unique_ptr<SxImageRgbaBytes> before (img->clone());
        std::vector<uint32_t> palette;
        ASSERT_TRUE (quantizeColors (palette, img.get(), 2, false, nullptr)) << size.first << "x" << size.second;
        EXPECT_LE (distinctColours (*img).size(), 2u);
        for (int i = 0; i < size.first * size.second; ++i)
            EXPECT_EQ (img->pixels[i] & 255u, before->pixels[i] & 255u);
    }
}
