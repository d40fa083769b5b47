#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

// The direct small-radius path must give exactly the histogram filter's bytes: every radius it
// takes, every channel count, rows narrower and wider than each vector width (the last block of a
// row is recomputed from an earlier start), in place and not, at every instruction-set level.
namespace
{
std::vector<uint8_t> randomBytes (size_t n, unsigned seed, int levels)
{
    std::mt19937 rng (seed);
    std::vector<uint8_t> v (n);
    for (auto& b : v)
        // Few levels give many equal values, where a selection step that picks the wrong side of
        // a tie would show; 256 levels give the full byte range.
        b = (uint8_t) (levels >= 256 ? rng() & 255 : (rng() % (unsigned) levels) * (255u / (unsigned) (levels - 1)));
    return v;
}

std::vector<uint8_t> histogramFilter (const std::vector<uint8_t>& src, int w, int h, int r, int channels)
{
    std::vector<uint8_t> out (src.size());
    medianFilterInStripes (src.data(), out.data(), w, h, w * channels, w * channels, r, channels, kMedianStripeBudget);
    return out;
}

struct LevelGuard
{
    ~LevelGuard() { medianinternal::limitInstructionSets (2); }
};
} // namespace

TEST (MedianFilterDirect, EqualsTheHistogramFilterForEveryShapeAndLevel)
{
    LevelGuard guard;
    // Widths in bytes cross 16, 32 and 64 with every channel count; heights from 1 to beyond the
    // largest window.
    const int widths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 21, 33, 70 };
    const int heights[] = { 1, 2, 3, 4, 6, 9 };
    const int levels[] = { 2, 5, 256 };
    unsigned seed = 1;
    for (int level = 0; level <= 2; ++level)
    {
        medianinternal::limitInstructionSets (level);
        for (int r = 1; r <= kMedianDirectMaxRadius; ++r)
            for (int channels = 1; channels <= 4; ++channels)
                for (int w : widths)
                    for (int h : heights)
                        for (int valueLevels : levels)
                        {
                            const auto src = randomBytes ((size_t) w * h * channels, seed++, valueLevels);
                            const auto expected = histogramFilter (src, w, h, r, channels);
                            std::vector<uint8_t> out (src.size(), 0xA5);
                            ASSERT_TRUE (medianFilterDirect (src.data(), out.data(), w, h, w * channels, w * channels,
                                                             r, channels));
                            ASSERT_EQ (out, expected) << "level " << level << " r " << r << " channels " << channels
                                                      << " size " << w << "x" << h << " levels " << valueLevels;

                            // In place: rows still to be read are kept before they are overwritten.
                            auto inPlace = src;
                            ASSERT_TRUE (medianFilterDirect (inPlace.data(), inPlace.data(), w, h, w * channels,
                                                             w * channels, r, channels));
                            ASSERT_EQ (inPlace, expected) << "in place, level " << level << " r " << r << " channels "
                                                          << channels << " size " << w << "x" << h;
                        }
    }
}

TEST (MedianFilterDirect, LargeRandomImagesMatchAtEveryLevel)
{
    LevelGuard guard;
    const int w = 301, h = 67;
    for (int level = 0; level <= 2; ++level)
    {
        medianinternal::limitInstructionSets (level);
        for (int r = 1; r <= kMedianDirectMaxRadius; ++r)
            for (int valueLevels : { 3, 256 })
            {
                const auto src = randomBytes ((size_t) w * h * 4, 100u + (unsigned) r, valueLevels);
                std::vector<uint8_t> out (src.size());
                ASSERT_TRUE (medianFilterDirect (src.data(), out.data(), w, h, w * 4, w * 4, r, 4));
                ASSERT_EQ (out, histogramFilter (src, w, h, r, 4)) << "level " << level << " r " << r;
            }
    }
}

TEST (MedianFilterDirect, LongRowsCutIntoCacheSizedPiecesMatch)
{
    // Rows are filtered a piece of about 1.5 to 3.5 KB at a time: these widths cut them into two
    // to twelve pieces of every channel count, with pixels of several bytes crossing the cuts
    // and the row's last piece shorter than a vector for some of them.
    LevelGuard guard;
    const int widths[] = { 401, 545, 877, 1733, 3001 };
    unsigned seed = 500;
    for (int level = 0; level <= 2; ++level)
    {
        medianinternal::limitInstructionSets (level);
        for (int r = 1; r <= kMedianDirectMaxRadius; ++r)
            for (int channels = 1; channels <= 4; ++channels)
                for (int w : widths)
                {
                    const int h = 2 * r + 3;
                    const auto src = randomBytes ((size_t) w * h * channels, seed++, r == 2 ? 4 : 256);
                    const auto expected = histogramFilter (src, w, h, r, channels);
                    std::vector<uint8_t> out (src.size(), 0xA5);
                    ASSERT_TRUE (
                        medianFilterDirect (src.data(), out.data(), w, h, w * channels, w * channels, r, channels));
                    ASSERT_EQ (out, expected)
                        << "level " << level << " r " << r << " channels " << channels << " width " << w;
                    auto inPlace = src;
                    ASSERT_TRUE (medianFilterDirect (inPlace.data(), inPlace.data(), w, h, w * channels, w * channels,
                                                     r, channels));
                    ASSERT_EQ (inPlace, expected)
                        << "in place, level " << level << " r " << r << " channels " << channels << " width " << w;
                }
    }
}

TEST (MedianFilterDirect, RowStepsWiderThanTheRowsAreHonoured)
{
    // Padding bytes after each row are neither read into the window nor written.
    const int w = 23, h = 8, channels = 3, step = w * channels + 13;
    std::vector<uint8_t> src = randomBytes ((size_t) step * h, 7, 256);
    std::vector<uint8_t> packed ((size_t) w * channels * h);
    for (int y = 0; y < h; ++y)
        std::copy_n (src.begin() + (long) y * step, w * channels, packed.begin() + (long) y * w * channels);
    const auto expected = histogramFilter (packed, w, h, 2, channels);

    std::vector<uint8_t> out ((size_t) step * h, 0x5A);
    ASSERT_TRUE (medianFilterDirect (src.data(), out.data(), w, h, step, step, 2, channels));
    for (int y = 0; y < h; ++y)
    {
        const auto row = out.begin() + (long) y * step;
        EXPECT_TRUE (std::equal (row, row + w * channels, expected.begin() + (long) y * w * channels)) << "row " << y;
        EXPECT_TRUE (std::all_of (row + w * channels, row + step, [] (uint8_t b) { return b == 0x5A; })) << "row " << y;
    }
}

TEST (MedianFilterDirect, TakesOnlyItsRadii)
{
    std::vector<uint8_t> src (64, 9), out (64, 0);
    EXPECT_FALSE (medianFilterDirect (src.data(), out.data(), 4, 4, 16, 16, 0, 4));
    EXPECT_FALSE (medianFilterDirect (src.data(), out.data(), 4, 4, 16, 16, kMedianDirectMaxRadius + 1, 4));
    EXPECT_EQ (out, std::vector<uint8_t> (64, 0));
}

TEST (MedianFilterDirect, ImageFormsCopyAtRadiusZeroAndMatchAtEveryRadius)
{
    const int w = 37, h = 29;
    SxImageRgbaBytes src (w, h);
    std::mt19937 rng (11);
    for (int i = 0; i < w * h; ++i)
        src.pixels[i] = (juce::uint32) rng();
    const auto* bytes = reinterpret_cast<const uint8_t*> (src.pixels);
    const std::vector<uint8_t> srcBytes (bytes, bytes + (size_t) w * h * 4);

    for (int r = 0; r <= kMedianDirectMaxRadius + 2; ++r)
    {
        const auto expected = histogramFilter (srcBytes, w, h, r, 4);
        SxImageRgbaBytes out (w, h);
        medianFilterRgba (src, out, r);
        const auto* o = reinterpret_cast<const uint8_t*> (out.pixels);
        EXPECT_TRUE (std::equal (expected.begin(), expected.end(), o)) << "r " << r;

        std::unique_ptr<SxImageRgbaBytes> same (src.clone());
        medianFilterRgba (*same, *same, r);
        const auto* s = reinterpret_cast<const uint8_t*> (same->pixels);
        EXPECT_TRUE (std::equal (expected.begin(), expected.end(), s)) << "in place r " << r;

        SxImageAlphaByte grey (w, h);
        for (int i = 0; i < w * h; ++i)
            grey.pixels[i] = (uint8_t) (src.pixels[i] >> 8);
        const std::vector<uint8_t> greyBytes (grey.pixels, grey.pixels + (size_t) w * h);
        const auto greyExpected = histogramFilter (greyBytes, w, h, r, 1);
        medianFilterAlpha (grey, grey, r);
        EXPECT_TRUE (std::equal (greyExpected.begin(), greyExpected.end(), grey.pixels)) << "grey r " << r;
    }
}

namespace
{
// The plain rule, pixel by pixel: each byte outside kept is the median of its clamped window in
// the source, each byte under kept is what the destination held.
std::vector<uint8_t> keepingByRule (const std::vector<uint8_t>& src, const std::vector<uint8_t>& before, int w, int h,
                                    int r, uint32_t kept)
{
    std::vector<uint8_t> out (before);
    std::vector<uint8_t> window;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                if ((kept >> (8 * c)) & 0xffu)
                    continue;
                window.clear();
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        window.push_back (src[((size_t) std::clamp (y + dy, 0, h - 1) * (size_t) w +
                                               (size_t) std::clamp (x + dx, 0, w - 1)) *
                                                  4 +
                                              (size_t) c]);
                std::nth_element (window.begin(), window.begin() + (long) window.size() / 2, window.end());
                out[((size_t) y * (size_t) w + (size_t) x) * 4 + (size_t) c] = window[window.size() / 2];
            }
    return out;
}
} // namespace

TEST (MedianFilterDirect, KeepingBytesFollowsThePlainRuleOnEveryRoad)
{
    // Widths in pixels: below one 16-byte vector, on and beside each vector width, rows of whole
    // 64-byte blocks and rows ending in a shorter block (recomputed from an earlier start), and
    // long rows cut into several cache-sized pieces. Heights 1 and 2 put every window over an edge.
    LevelGuard guard;
    const int widths[] = { 1, 2, 3, 4, 5, 8, 9, 16, 17, 31, 32, 33, 47, 48, 64, 71, 1733 };
    const int heights[] = { 1, 2, 3, 7 };
    // The alpha byte of a pixel, and two bytes at once that are not next to each other.
    const uint32_t keptMasks[] = { 0x000000ffu, 0xff00ff00u };
    unsigned seed = 900;
    for (int level = 0; level <= 2; ++level)
    {
        medianinternal::limitInstructionSets (level);
        for (int r = 1; r <= kMedianDirectMaxRadius; ++r)
            for (const uint32_t kept : keptMasks)
                for (const int w : widths)
                    for (const int h : heights)
                    {
                        if (w > 100 && h > 3)
                            continue;
                        const size_t n = (size_t) w * (size_t) h * 4;
                        const auto src = randomBytes (n, seed++, (w + h) % 2 == 0 ? 256 : 4);
                        const auto before = randomBytes (n, seed++, 256);
                        const auto expected = keepingByRule (src, before, w, h, r, kept);
                        auto out = before;
                        ASSERT_TRUE (medianFilterDirectKeeping (src.data(), out.data(), w, h, w * 4, w * 4, r, kept));
                        ASSERT_EQ (out, expected) << "level " << level << " r " << r << " kept " << std::hex << kept
                                                  << std::dec << " size " << w << "x" << h;

                        // In place the kept bytes are the source's own.
                        auto inPlace = src;
                        ASSERT_TRUE (
                            medianFilterDirectKeeping (inPlace.data(), inPlace.data(), w, h, w * 4, w * 4, r, kept));
                        ASSERT_EQ (inPlace, keepingByRule (src, src, w, h, r, kept))
                            << "in place, level " << level << " r " << r << " size " << w << "x" << h;
                    }
    }
    std::vector<uint8_t> src (64, 9), out (64, 0);
    EXPECT_FALSE (medianFilterDirectKeeping (src.data(), out.data(), 4, 4, 16, 16, 0, 0xffu));
    EXPECT_EQ (out, std::vector<uint8_t> (64, 0));
}

TEST (MedianFilterDirect, SharedBandsGiveTheHistogramBytesAndHandOnEachRowOnce)
{
    // Bands shorter than the radius reach past their neighbours on both sides; in place, a band
    // that read a neighbour's rows after that band wrote them (or after rowsDone changed them)
    // would show here.
    struct Shape
    {
        int width, height;
    };
    struct Split
    {
        int bands, threads;
    };
    for (const Shape shape : { Shape { 53, 41 }, Shape { 30, 5 } })
        for (const Split split : { Split { 1, 1 }, Split { 2, 2 }, Split { 5, 3 }, Split { 7, 4 } })
            for (int channels : { 1, 4 })
                for (int r = 1; r <= kMedianDirectMaxRadius; ++r)
                    for (bool inPlace : { false, true })
                    {
                        const int w = shape.width, h = shape.height;
                        SCOPED_TRACE (testing::Message()
                                      << w << "x" << h << " bands " << split.bands << " threads " << split.threads
                                      << " channels " << channels << " r " << r << (inPlace ? " in place" : ""));
                        const auto src = randomBytes ((size_t) w * h * channels, (unsigned) (r * 7 + channels), 5);
                        const auto expected = histogramFilter (src, w, h, r, channels);
                        std::vector<uint8_t> image (src), apart (src.size());
                        uint8_t* const out = inPlace ? image.data() : apart.data();
                        const size_t rowBytes = (size_t) w * (size_t) channels;
                        std::vector<uint8_t> handedOn (src.size());
                        std::vector<int> calls ((size_t) h);
                        std::mutex lock;
                        const MedianRowsDone rowsDone = [&] (int first, int end)
                        {
                            const std::lock_guard<std::mutex> guard (lock);
                            for (int y = first; y < end; ++y)
                            {
                                ++calls[(size_t) y];
                                std::copy_n (out + (size_t) y * rowBytes, rowBytes,
                                             handedOn.data() + (size_t) y * rowBytes);
                                // The rows are the caller's now: nothing may read them again.
                                std::fill_n (out + (size_t) y * rowBytes, rowBytes, (uint8_t) 0x5a);
                            }
                        };
                        const sxparallel::ScopedSplitForTests forced (split.bands, split.threads);
                        ASSERT_TRUE (
                            medianFilterDirectShared (image.data(), out, w, h, (int) rowBytes, r, channels, &rowsDone));
                        EXPECT_EQ (handedOn, expected);
                        EXPECT_TRUE (std::all_of (calls.begin(), calls.end(), [] (int n) { return n == 1; }));
                    }
}
