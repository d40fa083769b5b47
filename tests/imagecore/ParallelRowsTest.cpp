#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/UnsharpMask.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace pixeltest;

TEST (ParallelRows, EveryRowIsDoneExactlyOnceInBandsInOrder)
{
    struct Case
    {
        int rows, bands, threads;
    };
    for (const bool tapered : { false, true })
        for (const Case c :
             { Case { 1, 4, 4 }, Case { 7, 3, 2 }, Case { 10, 10, 4 }, Case { 5, 9, 3 }, Case { 97, 8, 4 },
               Case { 13, 1, 1 }, Case { 17, 16, 4 }, Case { 3000, 16, 4 }, Case { 2999, 24, 8 }, Case { 40, 7, 3 } })
        {
            SCOPED_TRACE (tapered ? "tapered" : "even");
            const sxparallel::ScopedSplitForTests split (c.bands, c.threads);
            std::mutex lock;
            std::vector<int> done ((size_t) c.rows, 0);
            std::vector<int> sizes ((size_t) c.rows, 0); // band sizes by first row
            int calls = 0;
            const auto work = [&] (int first, int end)
            {
                const std::scoped_lock guard (lock);
                ++calls;
                ASSERT_LT (first, end);
                sizes[(size_t) first] = end - first;
                for (int y = first; y < end; ++y)
                    ++done[(size_t) y];
            };
            if (tapered)
                sxparallel::forTaperedRowBands (c.rows, 1, work);
            else
                sxparallel::forRowBands (c.rows, 1, work);
            EXPECT_EQ (done, std::vector<int> ((size_t) c.rows, 1)) << c.rows << " rows";
            EXPECT_EQ (calls, std::min (c.bands, c.rows)) << c.rows << " rows";
            sizes.erase (std::remove (sizes.begin(), sizes.end(), 0), sizes.end());
            const auto [smallest, largest] = std::minmax_element (sizes.begin(), sizes.end());
            if (! tapered || c.bands < 2 * c.threads)
            {
                // Even bands, within a row of one another.
                EXPECT_LE (*largest - *smallest, 1) << c.rows << " rows";
            }
            else if (c.rows >= 8 * c.bands)
            {
                // Several bands a thread: the later a band, the smaller (as far as whole rows
                // allow), so the threads finish close together; the last is well under an even share.
                for (size_t b = 1; b < sizes.size(); ++b)
                    EXPECT_LE (sizes[b], sizes[b - 1] + 1) << c.rows << " rows, band " << b;
                EXPECT_LT (sizes.back() * c.bands, c.rows * 2 / 3) << c.rows << " rows";
            }
        }
    // Small pictures stay in one piece on the calling thread; nothing is called for no rows.
    int calls = 0;
    sxparallel::forRowBands (100, 100, [&] (int first, int end) { calls += first == 0 && end == 100 ? 1 : 100; });
    EXPECT_EQ (calls, 1);
    sxparallel::forRowBands (0, 100, [&] (int, int) { ++calls; });
    EXPECT_EQ (calls, 1);
}

TEST (ParallelRows, AFailureInAnyBandReachesTheCallerAfterAllThreadsEnded)
{
    const sxparallel::ScopedSplitForTests split (8, 4);
    std::atomic<int> running { 0 };
    EXPECT_THROW (sxparallel::forRowBands (64, 1,
                                           [&] (int first, int)
                                           {
                                               ++running;
                                               if (first >= 32)
                                                   throw std::bad_alloc();
                                               --running;
                                           }),
                  std::bad_alloc);
    // Only the throwing bands are still counted: no band is left running behind the caller.
    const int leftOver = running.load();
    EXPECT_GE (leftOver, 1);
    EXPECT_LE (leftOver, 4);
}

TEST (ParallelRows, SplitsInsideBandsAndSplitsInAForkedChildAllEnd)
{
    // The helpers are kept between splits; a split inside a band takes only the helpers idle at
    // that moment, so nested splits must neither wait for each other nor leave a row undone.
    const sxparallel::ScopedSplitForTests split (6, 4);
    for (int round = 0; round < 200; ++round)
    {
        std::atomic<int> outer { 0 }, inner { 0 };
        sxparallel::forRowBands (12, 1,
                                 [&] (int first, int end)
                                 {
                                     outer += end - first;
                                     sxparallel::forRowBands (10, 1, [&] (int a, int b) { inner += b - a; });
                                 });
        ASSERT_EQ (outer.load(), 12) << "round " << round;
        ASSERT_EQ (inner.load(), 60) << "round " << round;
    }

    // A child made by fork has none of its parent's helpers: its splits must still end.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        alarm (20);
        std::atomic<int> rows { 0 };
        sxparallel::forRowBands (40, 1, [&] (int first, int end) { rows += end - first; });
        _exit (rows.load() == 40 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "child status " << status;
}

//==============================================================================
TEST (GlobalRandom, HandedOutDrawsAreTheSameAsDrawnOneByOne)
{
    for (const juce::int64 n : { 0LL, 1LL, 2LL, 3LL, 1000LL, 65537LL })
    {
        // A seed with bits above the generator's 48, as a negative one gives.
        seedGlobalRandom (-1234567);
        std::vector<float> oneByOne;
        for (juce::int64 i = 0; i < n + 3; ++i)
            oneByOne.push_back (nextGlobalRandomFloat());

        seedGlobalRandom (-1234567);
        const juce::int64 start = takeGlobalRandomDraws (n);
        juce::Random handedOut (start);
        for (juce::int64 i = 0; i < n; ++i)
            ASSERT_EQ (handedOut.nextFloat(), oneByOne[(size_t) i]) << "draw " << i << " of " << n;
        // This thread carries on after the handed-out draws.
        for (juce::int64 i = n; i < n + 3; ++i)
            EXPECT_EQ (nextGlobalRandomFloat(), oneByOne[(size_t) i]) << "draw " << i << " after " << n;
        // A jump into the middle lands where the steps do.
        if (n > 2)
        {
            juce::Random middle (randomStateAfter (start, n / 2));
            EXPECT_EQ (middle.nextFloat(), oneByOne[(size_t) (n / 2)]) << n;
        }
    }
}

TEST (GlobalRandom, InlineFloatsAreTheFrameworksFloats)
{
    // Seeds with bits above the generator's 48, and one whose next draw rounds up to 1.
    for (const juce::int64 seed :
         { (juce::int64) 0, (juce::int64) -42, (juce::int64) 987654321, (juce::int64) 0x7fffffffffffffffLL })
    {
        juce::Random framework (seed);
        SxRandomFloats inlineFloats (seed);
        for (int i = 0; i < 200000; ++i)
            ASSERT_EQ (inlineFloats.next(), framework.nextFloat()) << "seed " << seed << ", draw " << i;
    }
    // The state before one that makes the largest draw (all 32 bits set), whose float rounds to 1
    // and is pulled back below it: s = (x - 11) / a modulo 2^48 (a is odd, so it has an inverse).
    const juce::uint64 mask = 0xffffffffffffull, a = 0x5deece66dull;
    juce::uint64 inverse = a;
    for (int i = 0; i < 6; ++i)
        inverse = (inverse * (2 - a * inverse)) & mask;
    ASSERT_EQ ((a * inverse) & mask, 1u);
    const juce::uint64 state = ((0xffffffffffffull - 11) * inverse) & mask;
    juce::Random framework ((juce::int64) state);
    SxRandomFloats inlineFloats ((juce::int64) state);
    const float frameworkFloat = framework.nextFloat();
    EXPECT_EQ (inlineFloats.next(), frameworkFloat);
    EXPECT_EQ (frameworkFloat, 1.0f - std::numeric_limits<float>::epsilon());
}

//==============================================================================
// Whole-image steps split over threads give the bytes of one pass on one thread, whatever the
// split: odd sizes, bands of one row, more bands than threads, bands thinner than a blur radius.
namespace
{
struct Split
{
    int bands, threads;
};
constexpr Split splits[] = { { 2, 2 }, { 3, 3 }, { 7, 4 }, { 1000, 4 } };

template <typename Run>
void expectSameForEverySplit (Run&& run, const char* what)
{
    auto reference = [&]
    {
        const sxparallel::ScopedSplitForTests whole (1, 1);
        return run();
    }();
    for (const Split s : splits)
    {
        const sxparallel::ScopedSplitForTests split (s.bands, s.threads);
        EXPECT_EQ (run(), reference) << what << ": " << s.bands << " bands on " << s.threads << " threads";
    }
}

// The stored words of an ARGB framework image, row by row.
std::vector<juce::uint32> wordsOf (const juce::Image& image)
{
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint32> words;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            words.push_back (reinterpret_cast<const juce::uint32*> (bits.getLinePointer (y))[x]);
    return words;
}

std::vector<juce::uint8> bytesOf (const SxImageAlphaByte& image)
{
    return std::vector<juce::uint8> (image.pixels, image.pixels + (size_t) image.width * (size_t) image.height);
}
} // namespace

TEST (ParallelRows, SplitImageStepsGiveTheBytesOfOnePass)
{
    std::mt19937 rng (77);
    // Plain names, not structured bindings: the lambdas below capture them (clang allows no
    // captured bindings before C++20).
    for (const auto& size : { std::pair { 37, 29 }, std::pair { 1, 13 }, std::pair { 53, 3 } })
    {
        const int w = size.first, h = size.second;
        const auto source = randomImage (rng, w, h, Fill::any);
        const auto mask = randomMask (rng, w, h);
        for (const float radius : { 1.0f, 2.6f, 9.0f, 40.0f, 200.0f })
            expectSameForEverySplit (
                [&]
                {
                    SxImageRgbaBytes out (w, h);
                    source->boxBlur (out, radius);
                    return pixelsOf (out);
                },
                "box blur");
        for (const double amount : { 0.3, 1.7 })
            expectSameForEverySplit (
                [&]
                {
                    SxImageRgbaBytes out (w, h);
                    UnsharpMask::applyFast (out, *source, 3.0, amount);
                    return pixelsOf (out);
                },
                "fast sharpening");
        expectSameForEverySplit ([&] { return bytesOf (SxImageAlphaByte (*source)); }, "greys");
        // What a saved picture goes through: flattened onto white, then turned into framework words.
        expectSameForEverySplit (
            [&]
            {
                std::unique_ptr<SxImageRgbaBytes> out (source->clone());
                out->flattenOntoColour (argb (200, 250, 240, 10));
                auto framework = out->convertToJuceImageInPlace();
                return wordsOf (framework);
            },
            "flatten and framework words");
        // The same two steps in one pass give the same words.
        {
            std::unique_ptr<SxImageRgbaBytes> twoPasses (source->clone()), onePass (source->clone());
            twoPasses->flattenOntoColour (argb (200, 250, 240, 10));
            const auto expected = wordsOf (twoPasses->convertToJuceImageInPlace());
            expectSameForEverySplit (
                [&]
                {
                    std::unique_ptr<SxImageRgbaBytes> out (source->clone());
                    return wordsOf (out->flattenIntoJuceImageInPlace (argb (200, 250, 240, 10)));
                },
                "flatten into framework words");
            EXPECT_EQ (wordsOf (onePass->flattenIntoJuceImageInPlace (argb (200, 250, 240, 10))), expected);
        }
        // The area-average reduction the view draws (each output row sums its own window).
        expectSameForEverySplit (
            [&]
            {
                SxImageRgbaBytes out (std::max (1, w / 3), std::max (1, h / 2));
                out.resampleFrom (*source, source->getClipBox(), out.getClipBox(), 3);
                return pixelsOf (out);
            },
            "area average");
        // The framework copy of a preview, whole and of an area inside it (the rest stays as it was).
        for (const bool whole : { true, false })
            expectSameForEverySplit (
                [&]
                {
                    juce::Image copy (juce::Image::ARGB, w, h, true);
                    FloatBox box = whole ? FloatBox { 0.0f, 0.0f, (float) w - 1, (float) h - 1 }
                                         : FloatBox { 0.0f, 1.0f, (float) w / 2, (float) h - 2 };
                    source->copyToJuceImage (copy, box, false);
                    return wordsOf (copy);
                },
                "framework copy");
        expectSameForEverySplit (
            [&]
            {
                SxImageRgbaBytes out (w, h);
                out.copyFrom (*source);
                out.fillColourThroughMask (argb (200, 10, 20, 30), *mask, nullptr);
                out.tintByLuminance (argb (255, 180, 120, 60), 0.6f, nullptr);
                return pixelsOf (out);
            },
            "fill and tint");
        const auto other = randomImage (rng, w, h, Fill::any);
        expectSameForEverySplit (
            [&]
            {
                SxImageRgbaBytes out (w, h);
                out.copyFrom (*source);
                out.compositeOver (*other, nullptr);
                out.mixWith (*source, 0.37f, nullptr);
                out.multiplyAlphaByImageAlpha (*other, nullptr);
                out.twoColourTone (argb (255, 90, 40, 20), 0.8f, argb (255, 250, 230, 190));
                out.bleach (*other, out, 0.55f);
                return pixelsOf (out);
            },
            "composite, mix, alpha, tone and bleach");
        expectSameForEverySplit (
            [&]
            {
                SxImageAlphaByte out (*mask);
                out.fade (0.3f, nullptr);
                out.invert (nullptr);
                return bytesOf (out);
            },
            "fade and invert");
        // The mask is another width: pixel i still goes with byte i.
        const auto narrowMask = randomMask (rng, std::max (1, w - 3), h + 2);
        expectSameForEverySplit (
            [&]
            {
                SxImageRgbaBytes out (w, h);
                out.copyFrom (*source);
                multiplyAlphaByMask (out, *narrowMask);
                return pixelsOf (out);
            },
            "alpha by mask");
        // Stretched up and down from sources of other odd sizes.
        for (const auto& sourceSize : { std::pair { 11, 7 }, std::pair { 70, 45 } })
        {
            const int sw = sourceSize.first, sh = sourceSize.second;
            const auto rgbaSource = randomImage (rng, sw, sh, Fill::any);
            const auto greySource = randomMask (rng, sw, sh);
            expectSameForEverySplit (
                [&]
                {
                    SxImageRgbaBytes out (w, h);
                    out.resampleFrom (*rgbaSource, rgbaSource->getBounds(), out.getBounds(), 1);
                    return pixelsOf (out);
                },
                "colour stretch");
            expectSameForEverySplit (
                [&]
                {
                    SxImageAlphaByte out (w, h);
                    FloatBox from (0.0f, 0.0f, (float) sw, (float) sh), to (0.0f, 0.0f, (float) w, (float) h);
                    out.resampleFrom (*greySource, from, to, 1);
                    return bytesOf (out);
                },
                "grey stretch");
        }
    }
}

TEST (ParallelRows, SplitSharpeningGivesTheBytesOfOnePass)
{
    // The Gaussian (small radii; the picture at least as tall as the kernel), the box passes with
    // their column strips, and boxes too wide for word sums, which go by strips of 256 columns.
    std::mt19937 rng (79);
    for (const auto& size : { std::pair { 61, 47 }, std::pair { 300, 37 } })
    {
        const int w = size.first, h = size.second;
        const auto source = randomImage (rng, w, h, Fill::any);
        for (const double radius : { 0.8, 3.0, 12.0, 160.0 })
            expectSameForEverySplit (
                [&]
                {
                    SxImageRgbaBytes out (w, h);
                    UnsharpMask::apply (out, *source, radius, 1.3);
                    return pixelsOf (out);
                },
                "sharpening");
    }
}

// A step handed the rows as they are bleached must see each row of the image once, bleached, and
// what it writes must not reach the bleach of other rows: the bytes are those of the bleach and the
// step one after the other. The same size (over the image itself as well), and sources larger and
// smaller than the image (every row handed on once all are done), on any split of the rows.
TEST (ParallelRows, BleachHandsEveryRowOnOnceAfterItIsBleached)
{
    struct Case
    {
        int w, h, sourceW, sourceH;
        bool overItself;
    };
    const Case cases[] = { { 70, 90, 70, 90, false },
                           { 70, 90, 70, 90, true },
                           { 40, 30, 55, 41, false },
                           { 40, 30, 23, 17, false },
                           { 1, 1, 1, 1, true } };
    struct Split
    {
        int bands, threads;
    };
    std::mt19937 rng (907);
    for (const auto& c : cases)
    {
        const auto source = randomImage (rng, c.sourceW, c.sourceH, Fill::any);
        const auto start = randomImage (rng, c.w, c.h, Fill::any);
        SxImageRgbaBytes expected (c.w, c.h);
        expected.copyFrom (c.overItself ? *source : *start);
        expected.bleach (c.overItself ? expected : *source, c.overItself ? expected : *source, 0.6f);
        for (int y = 0; y < c.h; ++y)
            markRow (expected, y);
        for (const Split split : { Split { 1, 1 }, Split { 7, 4 }, Split { 1000, 4 } })
        {
            const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
            SxImageRgbaBytes got (c.w, c.h);
            got.copyFrom (c.overItself ? *source : *start);
            RowsHandedOn handed (got);
            got.bleach (c.overItself ? got : *source, c.overItself ? got : *source, 0.6f, handed.step());
            const auto where = ::testing::Message()
                               << c.w << "x" << c.h << " from " << c.sourceW << "x" << c.sourceH << ", " << split.bands
                               << " bands on " << split.threads << " threads, over itself " << c.overItself;
            ASSERT_EQ (handed.firstRowNotOnce(), -1) << where;
            EXPECT_TRUE (got.hasSamePixels (expected)) << where;
        }
    }
}

TEST (ParallelRows, SplitBlackThresholdDrawsTheSameNoiseAndLeavesTheGeneratorAsOnePassDoes)
{
    std::mt19937 rng (78);
    const auto grey = randomMask (rng, 41, 23);
    expectSameForEverySplit (
        [&]
        {
            seedGlobalRandom (99);
            SxImageAlphaByte mask (*grey);
            mask.applyBlackThreshold (0, 60, 255);
            auto result = bytesOf (mask);
            // The draw after the run, bit for bit.
            const float next = nextGlobalRandomFloat();
            juce::uint32 bits = 0;
            std::memcpy (&bits, &next, sizeof (bits));
            for (int i = 0; i < 4; ++i)
                result.push_back ((juce::uint8) (bits >> (8 * i)));
            return result;
        },
        "black threshold");
}
