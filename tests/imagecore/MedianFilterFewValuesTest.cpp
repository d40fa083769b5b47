#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// The path for posterised pictures must give exactly the histogram filter's bytes: at every edge,
// whatever the picture's size against the window, with any number of values up to the limit in
// each channel, in place or not, however the rows are split between threads. (A named namespace:
// the unity build puts several test files into one unit.)
namespace fewvaluestest
{
namespace
{
// Rows of w pixels, `step` bytes apart, where channel c holds exactly counts[c] distinct values
// (as far as there are pixels to hold them): spread over the byte range, in the first pixels
// once each, then at random, in blocks of equal pixels when `blocky` (the runs a posterised
// picture is made of).
std::vector<uint8_t> fewValuesPicture (int w, int h, int channels, int step, const std::array<int, 4>& counts,
                                       bool blocky, unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<uint8_t> bytes ((size_t) step * h, 0xEE);
    std::array<std::vector<uint8_t>, 4> values;
    for (int c = 0; c < channels; ++c)
    {
        std::vector<int> all (256);
        for (int v = 0; v < 256; ++v)
            all[(size_t) v] = v;
        std::shuffle (all.begin(), all.end(), rng);
        for (int k = 0; k < counts[(size_t) c]; ++k)
            values[(size_t) c].push_back ((uint8_t) all[(size_t) k]);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const auto& v = values[(size_t) c];
                const int i = y * w + x;
                size_t pick = i < (int) v.size() ? (size_t) i : (size_t) rng() % v.size();
                if (blocky && i >= (int) v.size())
                    pick = (size_t) ((x / 5) * 7 + (y / 3) * 3 + c) % v.size();
                bytes[(size_t) y * step + (size_t) x * channels + c] = v[pick];
            }
    return bytes;
}

std::vector<uint8_t> histogramFilter (const std::vector<uint8_t>& src, int w, int h, int step, int r, int channels)
{
    std::vector<uint8_t> out (src.size(), 0xEE);
    medianFilterInStripes (src.data(), out.data(), w, h, step, step, r, channels, kMedianStripeBudget);
    return out;
}

struct Case
{
    int w, h, r, channels;
    std::array<int, 4> counts;
};

// Sizes odd and even, one pixel wide or high, windows larger than the picture; radii from the
// smallest the image forms route here to the largest 16-bit counters hold; 1, 2, 12 and 16
// values, different in each channel.
const Case cases[] = {
    { 37, 23, 4, 4, { 1, 2, 12, 16 } },   { 40, 31, 5, 4, { 16, 16, 16, 1 } }, { 53, 29, 12, 4, { 2, 12, 1, 16 } },
    { 1, 19, 5, 4, { 12, 16, 2, 1 } },    { 19, 1, 4, 4, { 16, 1, 12, 2 } },   { 1, 1, 12, 4, { 1, 1, 1, 1 } },
    { 5, 3, 12, 4, { 16, 12, 2, 1 } },    { 70, 45, 40, 4, { 7, 16, 3, 1 } },  { 9, 7, 127, 4, { 16, 2, 12, 1 } },
    { 300, 6, 127, 4, { 12, 7, 16, 2 } }, { 41, 27, 4, 1, { 16, 0, 0, 0 } },   { 33, 1, 12, 1, { 2, 0, 0, 0 } },
    { 23, 64, 40, 1, { 12, 0, 0, 0 } },   { 17, 13, 127, 1, { 1, 0, 0, 0 } },  { 29, 21, 5, 3, { 16, 1, 12, 0 } },
};

struct Split
{
    int bands, threads;
};
// One piece, and odd band counts that end bands mid-picture, down to bands of one row.
const Split splits[] = { { 1, 1 }, { 3, 2 }, { 7, 3 }, { 64, 4 } };

struct LevelGuard
{
    ~LevelGuard() { medianinternal::limitInstructionSets (2); }
};
} // namespace

TEST (MedianFilterFewValues, EqualsTheHistogramFilterForEveryShapeSplitAndPlace)
{
    LevelGuard guard;
    unsigned seed = 1;
    for (const auto& c : cases)
        for (bool blocky : { false, true })
        {
            const int step = c.w * c.channels;
            const auto src = fewValuesPicture (c.w, c.h, c.channels, step, c.counts, blocky, seed++);
            const auto expected = histogramFilter (src, c.w, c.h, step, c.r, c.channels);
            // SSE2 alone, and whatever the processor has.
            for (int level : { 0, 2 })
                for (const auto& split : splits)
                {
                    medianinternal::limitInstructionSets (level);
                    const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
                    const auto where = ::testing::Message()
                                       << c.w << " x " << c.h << " r " << c.r << " channels " << c.channels << " bands "
                                       << split.bands << " blocky " << blocky << " level " << level;

                    std::vector<uint8_t> out (src.size(), 0xA5);
                    ASSERT_TRUE (medianFilterFewValues (src.data(), out.data(), c.w, c.h, step, step, c.r, c.channels))
                        << where;
                    EXPECT_EQ (out, expected) << where;

                    auto inPlace = src;
                    ASSERT_TRUE (
                        medianFilterFewValues (inPlace.data(), inPlace.data(), c.w, c.h, step, step, c.r, c.channels))
                        << where;
                    EXPECT_EQ (inPlace, expected) << "in place, " << where;
                }
        }
}

TEST (MedianFilterFewValues, KeepsToEachRowStepAndLeavesTheGapsAlone)
{
    const int w = 31, h = 17, channels = 4, r = 6;
    const int srcStep = w * channels + 3, dstStep = w * channels + 9;
    const auto src = fewValuesPicture (w, h, channels, srcStep, { 5, 16, 9, 2 }, false, 77);
    std::vector<uint8_t> expected ((size_t) dstStep * h, 0x5A);
    medianFilterInStripes (src.data(), expected.data(), w, h, srcStep, dstStep, r, channels, kMedianStripeBudget);

    const sxparallel::ScopedSplitForTests scoped (5, 3);
    std::vector<uint8_t> out ((size_t) dstStep * h, 0x5A);
    ASSERT_TRUE (medianFilterFewValues (src.data(), out.data(), w, h, srcStep, dstStep, r, channels));
    EXPECT_EQ (out, expected);
}

TEST (MedianFilterFewValues, SeventeenValuesInOneChannelTakeTheHistogramFilter)
{
    // Seventeen values in the blue channel, at most sixteen elsewhere: sixteen values in the
    // first row and the extra one in the first row (read before any band starts), in the middle
    // or in the very last pixel (read by the last band); or one value per row, so that each band
    // alone sees only a few and only their union passes the limit. Rows in one piece or split.
    const int w = 43, h = 21, r = 5;
    const auto sixteen = fewValuesPicture (w, h, 4, w * 4, { 16, 12, 16, 1 }, true, 5);
    std::array<bool, 256> blue {};
    for (size_t i = 2; i < sixteen.size(); i += 4)
        blue[sixteen[i]] = true;
    ASSERT_EQ (std::count (blue.begin(), blue.end(), true), 16);
    const auto extra = (uint8_t) (std::find (blue.begin(), blue.end(), false) - blue.begin());

    std::vector<std::vector<uint8_t>> pictures;
    for (size_t pixel : { (size_t) 30, (size_t) (w * h / 2), (size_t) (w * h - 1) })
    {
        pictures.push_back (sixteen);
        pictures.back()[4 * pixel + 2] = extra;
    }
    pictures.push_back (fewValuesPicture (w, h, 4, w * 4, { 3, 2, 1, 1 }, false, 6));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pictures.back()[(size_t) (y * w + x) * 4 + 2] = (uint8_t) (10 * (y % 17));

    for (size_t p = 0; p < pictures.size(); ++p)
        for (const auto& split : { Split { 1, 1 }, Split { 5, 3 } })
        {
            const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
            const auto& src = pictures[p];

            std::vector<uint8_t> untouched (src.size(), 0xA5);
            EXPECT_FALSE (medianFilterFewValues (src.data(), untouched.data(), w, h, w * 4, w * 4, r, 4))
                << "picture " << p << " bands " << split.bands;
            EXPECT_TRUE (std::all_of (untouched.begin(), untouched.end(), [] (uint8_t b) { return b == 0xA5; }));

            const auto expected = histogramFilter (src, w, h, w * 4, r, 4);
            SxImageRgbaBytes image (w, h);
            std::memcpy (image.pixels, src.data(), src.size());
            medianFilterRgba (image, image, r);
            const auto* bytes = reinterpret_cast<const uint8_t*> (image.pixels);
            EXPECT_TRUE (std::equal (expected.begin(), expected.end(), bytes)) << "picture " << p;
        }
}

TEST (MedianFilterFewValues, RefusesRadiiItsCountersCannotHold)
{
    const auto src = fewValuesPicture (8, 8, 4, 32, { 2, 2, 2, 2 }, false, 9);
    std::vector<uint8_t> out (src.size(), 0xA5);
    EXPECT_FALSE (medianFilterFewValues (src.data(), out.data(), 8, 8, 32, 32, 0, 4));
    EXPECT_FALSE (medianFilterFewValues (src.data(), out.data(), 8, 8, 32, 32, kMedianFewValuesMaxRadius + 1, 4));
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (uint8_t b) { return b == 0xA5; }));
}

TEST (MedianFilterFewValues, ImageFormsGiveTheHistogramFiltersBytes)
{
    // Through the forms the looks call, around the radius where they switch paths and beyond the
    // largest radius the path takes.
    const int w = 47, h = 33;
    const auto rgba = fewValuesPicture (w, h, 4, w * 4, { 7, 7, 7, 1 }, true, 21);
    const auto grey = fewValuesPicture (w, h, 1, w, { 9, 0, 0, 0 }, true, 22);
    for (int r : { kMedianFewValuesMinRadius - 1, kMedianFewValuesMinRadius, 12, kMedianFewValuesMaxRadius,
                   kMedianFewValuesMaxRadius + 1 })
    {
        const auto expected = histogramFilter (rgba, w, h, w * 4, r, 4);
        SxImageRgbaBytes image (w, h), out (w, h);
        std::memcpy (image.pixels, rgba.data(), rgba.size());
        medianFilterRgba (image, out, r);
        medianFilterRgba (image, image, r);
        EXPECT_TRUE (std::equal (expected.begin(), expected.end(), reinterpret_cast<const uint8_t*> (out.pixels)))
            << "r " << r;
        EXPECT_TRUE (std::equal (expected.begin(), expected.end(), reinterpret_cast<const uint8_t*> (image.pixels)))
            << "in place r " << r;

        const auto greyExpected = histogramFilter (grey, w, h, w, r, 1);
        SxImageAlphaByte alpha (w, h);
        std::memcpy (alpha.pixels, grey.data(), grey.size());
        medianFilterAlpha (alpha, alpha, r);
        EXPECT_TRUE (std::equal (greyExpected.begin(), greyExpected.end(), alpha.pixels)) << "grey r " << r;
    }
}
TEST (MedianFilterFewValues, PaletteIndicesGiveTheMedianOfTheColoursTheyStandFor)
{
    // An opaque posterised picture as palette indices and colours: the bytes of the median of the
    // picture of colours[index], at every instruction level, split and shape, with colours no
    // index takes, and rows handed on as they finish. Colours that are not opaque, or that hold
    // more values in a channel than the path takes, are refused with the destination untouched.
    LevelGuard guard;
    std::mt19937 rng (51);
    struct IndexCase
    {
        int w, h, r, colours;
    };
    for (const auto& c : { IndexCase { 37, 23, 4, 12 }, IndexCase { 1, 19, 5, 3 }, IndexCase { 19, 1, 6, 16 },
                           IndexCase { 70, 45, 40, 7 }, IndexCase { 9, 7, 127, 16 }, IndexCase { 64, 33, 18, 1 },
                           IndexCase { 31, 160, 7, 9 }, IndexCase { 17, 400, 7, 9 },
                           // The widest windows byte counters take, and the narrowest they do not.
                           IndexCase { 150, 40, 63, 11 }, IndexCase { 140, 30, 64, 12 } })
    {
        std::vector<uint32_t> colours;
        for (int i = 0; i < c.colours; ++i)
            colours.push_back ((rng() & 0xFFFFFF00u) | 0xFFu);
        // Spare colours past those the indices take.
        const int used = std::max (1, c.colours - 2);
        std::vector<uint8_t> indices ((size_t) c.w * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                indices[(size_t) (y * c.w + x)] = (uint8_t) ((rng() % 4 == 0 ? rng() : (x / 5 + y / 3)) % used);
        SxImageRgbaBytes picture (c.w, c.h), expected (c.w, c.h);
        for (size_t i = 0; i < indices.size(); ++i)
            picture.pixels[i] = colours[indices[i]];
        medianFilterRgba (picture, expected, c.r);
        for (int level : { 0, 1, 2 })
            for (const auto& split : splits)
            {
                medianinternal::limitInstructionSets (level);
                const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
                SxImageRgbaBytes out (c.w, c.h);
                std::vector<std::atomic<int>> visits ((size_t) c.h);
                const MedianRowsDone rowsDone = [&] (int firstRow, int endRow)
                {
                    for (int y = firstRow; y < endRow; ++y)
                        visits[(size_t) y]++;
                };
                ASSERT_TRUE (medianFilterIndexed (indices.data(), c.w, colours.data(), c.colours,
                                                  reinterpret_cast<uint8_t*> (out.pixels), c.w, c.h, c.w * 4, c.r,
                                                  &rowsDone));
                EXPECT_TRUE (out.hasSamePixels (expected))
                    << c.w << " x " << c.h << " r " << c.r << " level " << level << " bands " << split.bands;
                for (int y = 0; y < c.h; ++y)
                    ASSERT_EQ (visits[(size_t) y].load(), 1) << "row " << y;

                // The same with the indices in a plane at the back of the picture's own pixels,
                // which the median writes over: alone, and with bytes of the caller's own after
                // each row's indices, which each finished row must still be handed.
                for (const int extra : { 0, c.w })
                {
                    const int step = c.w + extra;
                    SxImageRgbaBytes over (c.w, c.h);
                    over.fill (0x5A5A5A5Au);
                    auto* plane = reinterpret_cast<uint8_t*> (over.pixels) + (size_t) (4 * c.w - step) * c.h;
                    for (int y = 0; y < c.h; ++y)
                    {
                        std::memcpy (plane + (size_t) y * step, indices.data() + (size_t) y * c.w, (size_t) c.w);
                        for (int x = 0; x < extra; ++x)
                            plane[(size_t) y * step + c.w + x] = (uint8_t) (y * 7 + x);
                    }
                    for (auto& v : visits)
                        v = 0;
                    std::atomic<int> wrongExtras { 0 };
                    const MedianPlaneRowsDone planeRowsDone =
                        [&] (int firstRow, int endRow, const uint8_t* planeRow, size_t planeStep)
                    {
                        for (int y = firstRow; y < endRow; ++y, planeRow += planeStep)
                        {
                            visits[(size_t) y]++;
                            for (int x = 0; x < extra; ++x)
                                if (planeRow[c.w + x] != (uint8_t) (y * 7 + x))
                                    ++wrongExtras;
                        }
                    };
                    ASSERT_TRUE (medianFilterIndexedOverTail (reinterpret_cast<uint8_t*> (over.pixels), c.w, c.h, step,
                                                              colours.data(), c.colours, c.r, &planeRowsDone));
                    EXPECT_TRUE (over.hasSamePixels (expected))
                        << "over its plane of step " << step << ": " << c.w << " x " << c.h << " r " << c.r << " level "
                        << level << " bands " << split.bands;
                    EXPECT_EQ (wrongExtras.load(), 0) << "step " << step;
                    for (int y = 0; y < c.h; ++y)
                        ASSERT_EQ (visits[(size_t) y].load(), 1) << "row " << y;
                }
            }
    }

    std::vector<uint8_t> indices (20 * 10, 0);
    SxImageRgbaBytes out (20, 10);
    out.fill (0x01020304u);
    std::vector<uint32_t> translucent { 0x102030FFu, 0x405060FEu };
    EXPECT_FALSE (medianFilterIndexed (indices.data(), 20, translucent.data(), 2,
                                       reinterpret_cast<uint8_t*> (out.pixels), 20, 10, 80, 5));
    std::vector<uint32_t> seventeenReds;
    for (int i = 0; i < 17; ++i)
        seventeenReds.push_back (((uint32_t) (i * 9) << 8) | 0xFFu);
    EXPECT_FALSE (medianFilterIndexed (indices.data(), 20, seventeenReds.data(), 17,
                                       reinterpret_cast<uint8_t*> (out.pixels), 20, 10, 80, 5));
    EXPECT_FALSE (medianFilterIndexed (indices.data(), 20, translucent.data(), 1,
                                       reinterpret_cast<uint8_t*> (out.pixels), 20, 10, 80,
                                       kMedianFewValuesMaxRadius + 1));
    EXPECT_FALSE (
        medianFilterIndexedOverTail (reinterpret_cast<uint8_t*> (out.pixels), 20, 10, 20, seventeenReds.data(), 17, 5));
    // A plane row shorter than a row of indices.
    std::vector<uint32_t> two { 0x102030FFu, 0x405060FFu };
    EXPECT_FALSE (medianFilterIndexedOverTail (reinterpret_cast<uint8_t*> (out.pixels), 20, 10, 19, two.data(), 2, 5));
    EXPECT_EQ (out.getPixel (7, 7), 0x01020304u);
}

TEST (MedianFilterFewValues, RowsHandedOnGiveTheWholeImageResultOnEveryPath)
{
    // A step handed each finished row must meet the rows exactly as it would after the whole
    // filter: every row once, holding its median, never read again by the filter (the step
    // scrambles them). Radius 0 (a copy), the direct path, the few-values path (posterised, also in
    // place) and the histogram filter (a photograph-like picture), on odd splits.
    const int w = 45, h = 31;
    const auto posterised = fewValuesPicture (w, h, 4, w * 4, { 6, 5, 9, 1 }, true, 31);
    std::vector<uint8_t> noisy ((size_t) w * h * 4);
    std::mt19937 rng (32);
    for (auto& b : noisy)
        b = (uint8_t) rng();
    auto scramble = [] (juce::uint32* row, int count, int y)
    {
        for (int x = 0; x < count; ++x)
            row[x] = (row[x] * 2654435761u) ^ (juce::uint32) (y * 977 + x);
    };
    struct PathCase
    {
        const std::vector<uint8_t>* picture;
        int r;
        bool inPlace;
    };
    const PathCase cases[] = { { &posterised, 0, false }, { &posterised, 2, false }, { &noisy, 3, true },
                               { &posterised, 5, false }, { &posterised, 9, true },  { &noisy, 5, false },
                               { &noisy, 6, true } };
    for (const auto& c : cases)
        for (const Split split : splits)
        {
            const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
            SxImageRgbaBytes source (w, h), whole (w, h), rows (w, h);
            std::memcpy (source.pixels, c.picture->data(), c.picture->size());
            medianFilterRgba (source, whole, c.r);
            for (int y = 0; y < h; ++y)
                scramble (whole.getLinePointer (y), w, y);

            if (c.inPlace)
                rows.copyFrom (source);
            std::vector<std::atomic<int>> visits ((size_t) h);
            medianFilterRgba (c.inPlace ? rows : source, rows, c.r,
                              [&] (int firstRow, int endRow)
                              {
                                  for (int y = firstRow; y < endRow; ++y)
                                  {
                                      visits[(size_t) y]++;
                                      scramble (rows.getLinePointer (y), w, y);
                                  }
                              });
            const std::string where = "r " + std::to_string (c.r) + (c.inPlace ? " in place" : "") + ", " +
                                      std::to_string (split.bands) + " bands";
            for (int y = 0; y < h; ++y)
                ASSERT_EQ (visits[(size_t) y].load(), 1) << "row " << y << ", " << where;
            EXPECT_EQ (std::memcmp (rows.pixels, whole.pixels, (size_t) w * h * 4), 0) << where;
        }
}
} // namespace fewvaluestest
