#include "effects/PaletteNearest.h"
#include "effects/PaletteQuantizer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <tuple>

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

// An opaque picture of smooth colour fields with grain, as a photograph gives the palette.
std::unique_ptr<SxImageRgbaBytes> opaquePhotoLike (int w, int h, unsigned seed)
{
    auto img = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 rng (seed);
    const int fx = 1 + (int) (rng() % 5), fy = 1 + (int) (rng() % 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int r = (x * 255 * fx / std::max (1, w - 1) + (int) (rng() % 9)) % 256;
            const int g = (y * 255 * fy / std::max (1, h - 1) + (int) (rng() % 9)) % 256;
            const int b = ((x + y) * 3 + (int) (rng() % 9)) % 256;
            img->setPixel (word (255, r, g, b), x, y);
        }
    return img;
}

struct LibraryRemapOnly
{
    LibraryRemapOnly() { setLibraryRemapOnlyForTesting (true); }
    ~LibraryRemapOnly() { setLibraryRemapOnlyForTesting (false); }
};

struct TailBlockRows
{
    explicit TailBlockRows (int rows) { setTailRemapBlockRowsForTesting (rows); }
    ~TailBlockRows() { setTailRemapBlockRowsForTesting (0); }
};

struct NearestLevel
{
    explicit NearestLevel (int level) { palettenearest::limitInstructionSets (level); }
    ~NearestLevel() { palettenearest::limitInstructionSets (2); }
};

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

TEST (PaletteQuantizer, PaletteLearntOnItsOwnThreadGivesTheOneCallsRemap)
{
    // Small and large (shrunk copy) pictures, learnt from themselves and from another source.
    for (const auto& [w, h, fromSelf] : { std::tuple { 120, 80, true }, std::tuple { 640, 510, false } })
    {
        auto picture = opaquePhotoLike (w, h, 31);
        auto other = opaquePhotoLike (300, 200, 32);
        const SxImageRgbaBytes* source = fromSelf ? picture.get() : other.get();
        const std::unique_ptr<SxImageRgbaBytes> expected (picture->clone()), got (picture->clone());
        std::vector<uint32_t> expectedPalette, palette { 7 };
        ASSERT_TRUE (quantizeColors (expectedPalette, expected.get(), 9, false, fromSelf ? nullptr : other.get()));
        PaletteLearning learning (source, w, h, 9);
        ASSERT_TRUE (learning.remapInto (palette, *got, *got, false));
        EXPECT_EQ (palette, expectedPalette) << w << "x" << h;
        EXPECT_TRUE (got->hasSamePixels (*expected)) << w << "x" << h;

        // Into another picture, on the nearest-colour search and on the library's own: the
        // picture stays as it was.
        for (const bool libraryOnly : { false, true })
        {
            setLibraryRemapOnlyForTesting (libraryOnly);
            const std::unique_ptr<SxImageRgbaBytes> untouched (picture->clone());
            SxImageRgbaBytes into (w, h);
            std::vector<uint32_t> intoPalette;
            PaletteLearning again (source, w, h, 9);
            ASSERT_TRUE (again.remapInto (intoPalette, *picture, into, false));
            setLibraryRemapOnlyForTesting (false);
            EXPECT_EQ (intoPalette, expectedPalette) << w << "x" << h << " library " << libraryOnly;
            EXPECT_TRUE (into.hasSamePixels (*expected)) << w << "x" << h << " library " << libraryOnly;
            EXPECT_TRUE (picture->hasSamePixels (*untouched));
        }
    }
    // A picture of another size than the palette was learnt for, a failed learning and no source
    // leave the picture as it was.
    auto picture = opaquePhotoLike (60, 40, 33);
    const std::unique_ptr<SxImageRgbaBytes> before (picture->clone());
    std::vector<uint32_t> palette { 7 };
    {
        PaletteLearning learning (picture.get(), 61, 40, 5);
        EXPECT_FALSE (learning.remapInto (palette, *picture, *picture, false));
    }
    {
        AbortStage abort (QuantizerAbortStage::palette);
        PaletteLearning learning (picture.get(), 60, 40, 5);
        EXPECT_FALSE (learning.remapInto (palette, *picture, *picture, false));
    }
    {
        PaletteLearning learning (nullptr, 60, 40, 5);
        EXPECT_FALSE (learning.remapInto (palette, *picture, *picture, false));
    }
    {
        // A destination of another size is refused and left alone.
        SxImageRgbaBytes smaller (59, 40);
        smaller.fill (word (255, 1, 2, 3));
        PaletteLearning learning (picture.get(), 60, 40, 5);
        EXPECT_FALSE (learning.remapInto (palette, *picture, smaller, false));
        EXPECT_EQ (smaller.getPixel (10, 10), word (255, 1, 2, 3));
    }
    EXPECT_TRUE (palette.empty());
    EXPECT_TRUE (picture->hasSamePixels (*before));
    // Learnt but never used: it ends with its thread.
    PaletteLearning unused (picture.get(), 60, 40, 5);
}

TEST (PaletteQuantizer, AKeptPaletteRemapsAsOneLearntAfresh)
{
    // The palette is kept after a learning and lent to the next one of the same picture and count
    // of colours; each remap with it, whatever remaps came before (dithered or not, of another
    // picture, into indices), gives the bytes of a palette learnt afresh. Small and large (shrunk
    // copy) pictures.
    forgetLearntPalettes();
    for (const auto& [w, h] : { std::pair { 120, 80 }, std::pair { 640, 510 } })
    {
        auto source = opaquePhotoLike (w, h, 51);
        auto other = opaquePhotoLike (w, h, 52);
        for (int round = 0; round < 2; ++round)
            for (const bool dither : { false, true })
                for (const SxImageRgbaBytes* picture : { source.get(), other.get() })
                {
                    const std::unique_ptr<SxImageRgbaBytes> expected (picture->clone());
                    std::vector<uint32_t> expectedPalette, palette, entries;
                    ASSERT_TRUE (quantizeColors (expectedPalette, expected.get(), 9, dither, source.get()));
                    {
                        PaletteLearning learning (source.get(), w, h, 9);
                        SxImageRgbaBytes into (w, h);
                        ASSERT_TRUE (learning.remapInto (palette, *picture, into, dither));
                        EXPECT_EQ (palette, expectedPalette) << w << " round " << round << " dither " << dither;
                        EXPECT_TRUE (into.hasSamePixels (*expected)) << w << " round " << round << " dither " << dither;
                    }
                    if (dither)
                        continue;
                    {
                        PaletteLearning learning (source.get(), w, h, 9);
                        const std::unique_ptr<SxImageRgbaBytes> over (picture->clone());
                        ASSERT_TRUE (learning.remapIndicesIntoTail (entries, *over, *over));
                        EXPECT_EQ (entries, expectedPalette);
                        const auto* plane = reinterpret_cast<const uint8_t*> (over->pixels) + 3 * (size_t) w * h;
                        for (int i = 0; i < w * h; ++i)
                            ASSERT_EQ (entries[plane[i]], expected->pixels[i]) << w << " pixel " << i;
                    }
                }
        // Two learnings at once of the same picture learn one each; one palette is kept.
        {
            PaletteLearning first (source.get(), w, h, 9), second (source.get(), w, h, 9);
            std::vector<uint32_t> a, b;
            SxImageRgbaBytes into (w, h);
            ASSERT_TRUE (first.remapInto (a, *source, into, false));
            ASSERT_TRUE (second.remapInto (b, *source, into, false));
            EXPECT_EQ (a, b);
        }
        EXPECT_EQ (forgetLearntPalettes(), 1u) << w;
    }
    // Another count of colours or another picture of the same size is another palette; nothing
    // learnt under a test setting is kept.
    for (const auto& [seed, colours] : { std::pair { 53u, 5 }, std::pair { 53u, 4 }, std::pair { 54u, 4 } })
    {
        auto picture = opaquePhotoLike (60, 40, seed);
        const std::unique_ptr<SxImageRgbaBytes> expected (picture->clone());
        std::vector<uint32_t> expectedPalette, palette;
        ASSERT_TRUE (quantizeColors (expectedPalette, expected.get(), colours, false, nullptr));
        PaletteLearning learning (picture.get(), 60, 40, colours);
        ASSERT_TRUE (learning.remapInto (palette, *picture, *picture, false));
        EXPECT_EQ (palette, expectedPalette) << seed << ", " << colours << " colours";
        EXPECT_TRUE (picture->hasSamePixels (*expected)) << seed << ", " << colours << " colours";
    }
    {
        auto picture = opaquePhotoLike (60, 40, 53);
        LibraryRemapOnly libraryOnly;
        AbortStage abort (QuantizerAbortStage::remap);
        PaletteLearning learning (picture.get(), 60, 40, 6);
        std::vector<uint32_t> palette;
        EXPECT_FALSE (learning.remapInto (palette, *picture, *picture, false));
    }
    EXPECT_EQ (forgetLearntPalettes(), 3u);
}

TEST (PaletteQuantizer, PaletteLearningLeavesAnOpaqueRemapAsIndicesOfItsColours)
{
    // colours[index] must be the pixel remapInto writes, on the nearest-colour search and on the
    // library's own, with a grey ramp of near ties; a translucent pixel anywhere (settled by the
    // library or among the search's runs) refuses, as do a size the palette was not learnt for and
    // a failed learning.
    for (const bool libraryOnly : { false, true })
        for (const int colours : { 3, 12 })
        {
            auto picture = opaquePhotoLike (203, 77, 41);
            for (int x = 0; x < 203; ++x)
                picture->setPixel (word (255, x, x, x), x, 40);
            const std::unique_ptr<SxImageRgbaBytes> expected (picture->clone());
            std::vector<uint32_t> palette;
            {
                PaletteLearning learning (picture.get(), 203, 77, colours);
                ASSERT_TRUE (learning.remapInto (palette, *picture, *expected, false));
            }
            setLibraryRemapOnlyForTesting (libraryOnly);
            PaletteLearning learning (picture.get(), 203, 77, colours);
            SxImageAlphaByte indices (203, 77);
            std::vector<uint32_t> entries;
            const bool remapped = learning.remapIndicesInto (entries, *picture, indices);
            setLibraryRemapOnlyForTesting (false);
            ASSERT_TRUE (remapped) << colours << " colours, library " << libraryOnly;
            EXPECT_EQ (entries, palette);
            for (int y = 0; y < 77; ++y)
                for (int x = 0; x < 203; ++x)
                {
                    const int index = indices.getLinePointer (y)[x];
                    ASSERT_LT (index, (int) entries.size());
                    ASSERT_EQ (entries[(size_t) index], expected->getPixel (x, y)) << x << ", " << y;
                }

            for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 101, 40 }, std::pair { 202, 76 } })
            {
                auto translucent = std::unique_ptr<SxImageRgbaBytes> (picture->clone());
                translucent->setPixel ((translucent->getPixel (x, y) & ~0xFFu) | 0xFEu, x, y);
                setLibraryRemapOnlyForTesting (libraryOnly);
                PaletteLearning again (picture.get(), 203, 77, colours);
                EXPECT_FALSE (again.remapIndicesInto (entries, *translucent, indices)) << x << ", " << y;
                setLibraryRemapOnlyForTesting (false);
            }
        }
    auto picture = opaquePhotoLike (60, 40, 42);
    SxImageAlphaByte indices (60, 40), narrower (59, 40);
    std::vector<uint32_t> entries { 7 };
    {
        PaletteLearning learning (picture.get(), 60, 40, 5);
        EXPECT_FALSE (learning.remapIndicesInto (entries, *picture, narrower));
    }
    {
        AbortStage abort (QuantizerAbortStage::palette);
        PaletteLearning learning (picture.get(), 60, 40, 5);
        EXPECT_FALSE (learning.remapIndicesInto (entries, *picture, indices));
    }
    EXPECT_TRUE (entries.empty());
}

TEST (PaletteQuantizer, IndicesKeptInThePicturesOwnPixelsAreThoseOfAPlaneBesideIt)
{
    // The indices at the back of the destination's pixels, the picture itself (with bytes taken
    // from each row before it is overwritten) or another, equal those of a plane beside it: pictures of several blocks of rows and one shorter than a block,
    // a grey ramp of near ties (left to the library), forced splits over threads. Where the remap
    // cannot be made so (the library alone, a translucent pixel) it is refused with the picture as
    // it was.
    struct Case
    {
        int w, h, colours;
    };
    for (const auto& c : { Case { 203, 170, 12 }, Case { 61, 29, 3 }, Case { 1, 131, 5 } })
        for (const bool overItself : { false, true })
        {
            auto picture = opaquePhotoLike (c.w, c.h, 43);
            for (int y = 7; y < c.h; y += 64)
                for (int x = 0; x < c.w; ++x)
                    picture->setPixel (word (255, x, x, x), x, y);
            const std::unique_ptr<SxImageRgbaBytes> before (picture->clone());
            SxImageAlphaByte expected (c.w, c.h);
            std::vector<uint32_t> expectedColours, colours;
            {
                PaletteLearning learning (picture.get(), c.w, c.h, c.colours);
                ASSERT_TRUE (learning.remapIndicesInto (expectedColours, *picture, expected));
            }
            const sxparallel::ScopedSplitForTests split (5, 3);
            // Over the picture in blocks of 64 rows; beside it in the one block it takes.
            const TailBlockRows blocks (overItself ? 64 : 0);
            SxImageRgbaBytes apart (c.w, c.h);
            SxImageRgbaBytes& destination = overItself ? *picture : apart;
            // Each plane row's indices, then (twice the width) the green of the row as it came.
            const int step = overItself ? 2 * c.w : c.w;
            const PaletteLearning::PlaneRowTaken greens = [&] (int, const uint32_t* row, uint8_t* rest)
            {
                for (int x = 0; x < c.w; ++x)
                    rest[x] = (uint8_t) (row[x] >> 16);
            };
            {
                PaletteLearning learning (before.get(), c.w, c.h, c.colours);
                ASSERT_TRUE (learning.remapIndicesIntoTail (colours, *picture, destination, overItself ? step : 0,
                                                            overItself ? greens : PaletteLearning::PlaneRowTaken()));
            }
            EXPECT_EQ (colours, expectedColours);
            const auto* plane = reinterpret_cast<const uint8_t*> (destination.pixels) + (size_t) (4 * c.w - step) * c.h;
            for (int y = 0; y < c.h; ++y)
            {
                const uint8_t* row = plane + (size_t) y * step;
                ASSERT_EQ (std::memcmp (row, expected.getLinePointer (y), (size_t) c.w), 0)
                    << c.w << " x " << c.h << (overItself ? " over itself" : " apart") << ", row " << y;
                for (int x = c.w; x < step; ++x)
                    ASSERT_EQ (row[x], (uint8_t) (before->getPixel (x - c.w, y) >> 16)) << x << ", " << y;
            }
            if (! overItself)
            {
                EXPECT_TRUE (picture->hasSamePixels (*before));
            }
        }

    auto picture = opaquePhotoLike (90, 70, 44);
    SxImageRgbaBytes apart (90, 70);
    std::vector<uint32_t> colours { 7 };
    {
        const LibraryRemapOnly libraryOnly;
        PaletteLearning learning (picture.get(), 90, 70, 5);
        EXPECT_FALSE (learning.remapIndicesIntoTail (colours, *picture, *picture));
    }
    picture->setPixel ((picture->getPixel (3, 2) & ~0xFFu) | 0x80u, 3, 2);
    const std::unique_ptr<SxImageRgbaBytes> before (picture->clone());
    for (auto* destination : { picture.get(), &apart })
    {
        PaletteLearning learning (before.get(), 90, 70, 5);
        EXPECT_FALSE (learning.remapIndicesIntoTail (colours, *picture, *destination));
        EXPECT_TRUE (picture->hasSamePixels (*before));
    }
    EXPECT_TRUE (colours.empty());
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

TEST (PaletteQuantizer, NearestColourSearchGivesTheLibrarysRemap)
{
    // Each picture is remapped by the library's own search and by the nearest-colour search (in
    // both its forms): palette, pixels and indices must agree byte for byte. The pictures hold
    // pixels the search settles, pixels on the border between two entries (a grey ramp, whose
    // steps fall between entries), translucent pixels alone and in runs (left to the library), and
    // rows of nothing but translucent pixels (remapped whole by the library).
    enum class Extra
    {
        none,
        greyRamp,
        translucentDots,
        translucentRows
    };
    struct Case
    {
        int width, height, colours;
        unsigned seed;
        Extra extra;
    };
    const Case cases[] = { { 300, 200, 7, 21, Extra::none },
                           { 257, 131, 12, 22, Extra::greyRamp },
                           { 64, 48, 2, 23, Extra::greyRamp },
                           { 203, 77, 31, 24, Extra::translucentDots },
                           { 150, 90, 12, 25, Extra::translucentRows },
                           { 1, 1, 3, 26, Extra::none },
                           { 9, 300, 5, 27, Extra::translucentDots },
                           { 120, 80, 64, 28, Extra::none } };
    for (const auto& c : cases)
    {
        auto picture = opaquePhotoLike (c.width, c.height, c.seed);
        // The palette comes from the opaque picture, so that it is opaque too (the library gives a
        // translucent picture translucent entries, which the search leaves to the library).
        const std::unique_ptr<SxImageRgbaBytes> paletteSource (picture->clone());
        std::mt19937 rng (c.seed);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                if (c.extra == Extra::greyRamp && y % 4 == 0)
                    picture->setPixel (word (255, x & 255, x & 255, x & 255), x, y);
                if (c.extra == Extra::translucentDots && rng() % 23 == 0)
                    for (int k = 0; k < (int) (rng() % 90) && x + k < c.width; ++k)
                        picture->setPixel (word (200, (x * 5) & 255, 40, 90), x + k, y);
                if (c.extra == Extra::translucentRows && y % 7 == 3)
                    picture->setPixel (word (128, x & 255, 200, 10), x, y);
            }
        const auto where =
            std::to_string (c.width) + "x" + std::to_string (c.height) + " colours " + std::to_string (c.colours);
        // Learnt from the picture itself, with the indices.
        {
            std::vector<uint32_t> expectedPalette;
            const std::unique_ptr<SxImageRgbaBytes> expected (picture->clone());
            SxImageAlphaByte expectedIndices (c.width, c.height);
            {
                const LibraryRemapOnly library;
                ASSERT_TRUE (
                    quantizeColoursIndexed (expectedPalette, expected.get(), c.colours, false, &expectedIndices));
            }
            for (int level : { 2, 1, 0 })
            {
                const NearestLevel nearest (level);
                const std::unique_ptr<SxImageRgbaBytes> got (picture->clone());
                SxImageAlphaByte indices (c.width, c.height);
                std::vector<uint32_t> palette;
                ASSERT_TRUE (quantizeColoursIndexed (palette, got.get(), c.colours, false, &indices));
                EXPECT_EQ (palette, expectedPalette) << where << " level " << level;
                ASSERT_EQ (0, std::memcmp (got->pixels, expected->pixels, (size_t) c.width * c.height * 4))
                    << where << " level " << level;
                ASSERT_EQ (0, std::memcmp (indices.pixels, expectedIndices.pixels, (size_t) c.width * c.height))
                    << where << " level " << level;
            }
        }
        // Learnt from the opaque picture.
        {
            std::vector<uint32_t> expectedPalette;
            const std::unique_ptr<SxImageRgbaBytes> expected (picture->clone());
            {
                const LibraryRemapOnly library;
                ASSERT_TRUE (quantizeColors (expectedPalette, expected.get(), c.colours, false, paletteSource.get()));
            }
            for (int level : { 2, 1, 0 })
            {
                const NearestLevel nearest (level);
                const std::unique_ptr<SxImageRgbaBytes> got (picture->clone());
                std::vector<uint32_t> palette;
                ASSERT_TRUE (quantizeColors (palette, got.get(), c.colours, false, paletteSource.get()));
                EXPECT_EQ (palette, expectedPalette) << where << " level " << level;
                ASSERT_EQ (0, std::memcmp (got->pixels, expected->pixels, (size_t) c.width * c.height * 4))
                    << where << " level " << level;
            }
        }
    }
}

TEST (PaletteQuantizer, NearestColourSearchLeavesTiesAndTranslucentPixelsUnsettled)
{
    // Two entries, and pixels exactly between them (in the library's gamma), on them, and beside.
    const uint8_t entries[2][4] = { { 0, 0, 0, 255 }, { 0, 0, 200, 255 } };
    palettenearest::Searcher searcher;
    ASSERT_TRUE (searcher.prepare (entries, 2));
    // Which side of the midpoint each blue lies on, in double precision.
    auto gamma = [] (int v) { return std::pow ((double) v / 255.0, 0.5499 / 0.45455); };
    std::vector<uint32_t> pixels;
    for (int blue = 100; blue <= 130; ++blue)
        pixels.push_back (word (255, 0, 0, blue));
    pixels.push_back (word (255, 0, 0, 0));
    pixels.push_back (word (255, 0, 0, 200));
    pixels.push_back (word (254, 0, 0, 200));
    for (int level : { 2, 1, 0 })
    {
        const NearestLevel nearest (level);
        std::vector<uint8_t> indices (pixels.size(), 77);
        searcher.search (pixels.data(), indices.data(), pixels.size());
        const size_t n = pixels.size();
        EXPECT_EQ (indices[n - 3], 0) << level;
        EXPECT_EQ (indices[n - 2], 1) << level;
        EXPECT_EQ (indices[n - 1], palettenearest::unsettled) << level;
        // Below the midpoint entry 0, above it entry 1, and no pixel both settled and on the wrong side.
        int unsettled = 0;
        for (int i = 0; i <= 30; ++i)
        {
            if (indices[(size_t) i] == palettenearest::unsettled)
                ++unsettled;
            else
                EXPECT_EQ (indices[(size_t) i], gamma (100 + i) < gamma (200) / 2.0 ? 0 : 1)
                    << "blue " << 100 + i << " level " << level;
        }
        EXPECT_LE (unsettled, 1) << level;
    }
    // A palette with one colour twice cannot settle anything, so it is refused.
    const uint8_t twice[3][4] = { { 10, 20, 30, 255 }, { 90, 90, 90, 255 }, { 10, 20, 30, 255 } };
    EXPECT_FALSE (searcher.prepare (twice, 3));
    const uint8_t translucent[2][4] = { { 10, 20, 30, 255 }, { 90, 90, 90, 254 } };
    EXPECT_FALSE (searcher.prepare (translucent, 2));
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
