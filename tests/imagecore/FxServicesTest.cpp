/*
 * Exercises the helpers behind the pixel effects: fitting rectangles, decoding images, drawing
 * random numbers, thresholding rows and blurring masks. The row, random and blur tests mostly
 * compare a fast routine with a slow and simple reference computed beside it, and demand equal
 * results. The decode function, the start of unseeded generators and the AVX-512 switch are shared
 * settings, so a test that changes one puts it back for those that follow.
 */
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/codecs/ImageDecode.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Alpha goes in the lowest byte and blue in the highest: argb (255, 30, 60, 91) is 0x5B3C1EFF.
constexpr juce::uint32 argb (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

// PNG is lossless, so the tests can compare decoded pixels exactly.
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// Straightforward mean over the clipped window, for comparison with the running-sum blur.
int naiveMean (const SxImageAlphaByte& img, int w, int h, int x, int y, int r)
{
    // The window is cut at the edges and the sum divided by the pixels really inside, so a corner
    // with r = 1 averages 4 pixels and not 9. w and h may be smaller than the image, while rows
    // are still stepped by the image's own width.
    int sum = 0, count = 0;
    for (int j = std::max (0, y - r); j <= std::min (h - 1, y + r); ++j)
        for (int i = std::max (0, x - r); i <= std::min (w - 1, x + r); ++i)
        {
            sum += img.pixels[j * img.width + i];
            ++count;
        }
    return sum / count;
}

// The same seed gives the same mask, so failures repeat. Pixels are filled as one run of w * h
// bytes, with no gap between rows.
SxImageAlphaByte noiseMask (int w, int h, juce::uint32 seed)
{
    SxImageAlphaByte mask (w, h);
    juce::Random random ((juce::int64) seed);
    for (int i = 0; i < w * h; ++i)
        mask.pixels[i] = (juce::uint8) random.nextInt (256);
    return mask;
}
} // namespace

//==============================================================================
TEST (FitRectInside, BringsTheSmallerSideToTheBounds)
{
    struct Case
    {
        FloatBox box, bounds, expected;
    };
    // Edges are inclusive, so the first box is 400 x 200. Its smaller side is brought to the
    // bound, giving 200 x 100, and the longer side may reach past the bounds. Likewise 300 x 100
    // against 200 x 50 becomes 150 x 50. The top left corner stays where it is, and boxes already
    // small enough are not enlarged.
    const Case cases[] = {
        { FloatBox (0, 0, 399, 199), FloatBox (0, 0, 99, 99), FloatBox (0, 0, 199, 99) },
        { FloatBox (0, 0, 199, 99), FloatBox (0, 0, 99, 99), FloatBox (0, 0, 199, 99) },
        { FloatBox (0, 0, 49, 49), FloatBox (0, 0, 99, 99), FloatBox (0, 0, 49, 49) },
        { FloatBox (10, 20, 209, 419), FloatBox (0, 0, 99, 99), FloatBox (10, 20, 109, 219) }, // tall: width to 100
        { FloatBox (0, 0, 299, 99), FloatBox (0, 0, 199, 49), FloatBox (0, 0, 149, 49) },
        { FloatBox (0, 0, 499, -1), FloatBox (0, 0, 99, 99), FloatBox (0, 0, 499, -1) }, // no height: left alone
    };
    for (const auto& c : cases)
    {
        FloatBox box = c.box;
        FloatBox result;
        // The answer arrives in three ways: in result, as the returned reference to it, and in
        // box, which is changed as well.
        FloatBox& returned = fitRectInside (result, box, c.bounds);
        EXPECT_EQ (&returned, &result);
        EXPECT_EQ (result, c.expected);
        EXPECT_EQ (box, c.expected);
    }
}

//==============================================================================
TEST (DecodeImage, NothingToDecodeGivesNull)
{
    const char junk[] = "definitely not a picture";
    EXPECT_EQ (decodeRgbaImage (nullptr, 0, nullptr), nullptr);
    EXPECT_EQ (decodeRgbaImage (junk, 0, nullptr), nullptr);
    // Decode functions take the size as size_t, where -5 would turn into a huge length, so a
    // negative size has to end in null.
    EXPECT_EQ (decodeRgbaImage (junk, -5, nullptr), nullptr);
    EXPECT_EQ (decodeRgbaImage (junk, (int) sizeof (junk), nullptr), nullptr);
    EXPECT_EQ (decodeAlphaImage (nullptr, 0, nullptr), nullptr);
    EXPECT_EQ (decodeAlphaImage (junk, (int) sizeof (junk), nullptr), nullptr);
}

TEST (DecodeImage, BytesAndStreamsDecodeToOwnedBuffers)
{
    juce::Image picture (juce::Image::ARGB, 3, 2, true);
    picture.setPixelAt (0, 0, juce::Colour::fromRGB (30, 60, 91));
    // JUCE keeps ARGB pixels premultiplied, so red with zero alpha loses its colour and must come
    // back as 0.
    picture.setPixelAt (2, 1, juce::Colour::fromRGBA (255, 0, 0, 0));
    const auto png = encodePng (picture);

    std::unique_ptr<SxImageRgbaBytes> fromBytes (decodeRgbaImage (png.getData(), (int) png.getSize(), nullptr));
    ASSERT_NE (fromBytes, nullptr);
    EXPECT_EQ (fromBytes->width, 3);
    EXPECT_EQ (fromBytes->getPixel (0, 0), argb (255, 30, 60, 91));
    EXPECT_EQ (fromBytes->getPixel (2, 1), 0u);
    EXPECT_EQ (fromBytes->getReferenceCount(), 1);

    // The stream wins over the bytes.
    const char junk[] = "junk";
    // With false the stream reads the block in place without copying it, so png must outlive the
    // stream.
    juce::MemoryInputStream stream (png, false);
    std::unique_ptr<SxImageRgbaBytes> fromStream (decodeRgbaImage (junk, 4, &stream));
    ASSERT_NE (fromStream, nullptr);
    EXPECT_TRUE (fromStream->hasSamePixels (*fromBytes));

    // The first stream has already been read, so the alpha decoder gets a new one.
    juce::MemoryInputStream stream2 (png, false);
    std::unique_ptr<SxImageAlphaByte> grey (decodeAlphaImage (nullptr, 0, &stream2));
    ASSERT_NE (grey, nullptr);
    // Grey is the plain mean of the channels, 181 / 3 = 60, and not a weighted brightness, which
    // would be near 55 here.
    EXPECT_EQ (grey->pixels[0], (30 + 60 + 91) / 3);
}

TEST (DecodeImage, AnInstalledDecodeFunctionIsUsed)
{
    // A static can be used in the lambda without a capture.
    static int calls = 0;
    // The test's decoder makes an image as wide as the byte count, so a width of 4 shows both that
    // it ran and that the size reached it.
    setImageDecodeFunction (
        [] (const void*, size_t size, juce::InputStream*)
        {
            ++calls;
            juce::Image image (juce::Image::RGB, (int) size, 1, true);
            return image;
        });
    const char bytes[] = "abcd";
    std::unique_ptr<SxImageRgbaBytes> image (decodeRgbaImage (bytes, 4, nullptr));
    // Put back before the checks, because a failing ASSERT leaves the test at once and the
    // function would stay installed.
    setImageDecodeFunction (nullptr);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (image->width, 4);
    EXPECT_EQ (decodeRgbaImage (bytes, 4, nullptr), nullptr); // the default is back
}

//==============================================================================
TEST (GlobalRandom, CoordinateRandomDependsOnlyOnTheCoordinates)
{
    // (0 + 0x1234)(0 + 0x49AE) XOR (0 + 0xEAEA)(0 + 0xABCD) = 2560317498.
    EXPECT_EQ (randomFloatAt (0, 0), juce::Random ((juce::int64) 2560317498u).nextFloat());
    const float v = randomFloatAt (3, 7);
    // Seeding and drawing move the global generator. An unchanged result afterwards shows that the
    // coordinate version does not depend on it.
    seedGlobalRandom (5);
    for (int i = 0; i < 10; ++i)
        nextGlobalRandomFloat();
    EXPECT_EQ (randomFloatAt (3, 7), v);
    // Large and negative coordinates wrap modulo 2^32 and never give a negative seed.
    const float far = randomFloatAt (-100000, 2000000000);
    EXPECT_GE (far, 0.0f);
    EXPECT_LT (far, 1.0f);
    EXPECT_EQ (randomFloatAt (-100000, 2000000000), far);
}

TEST (GlobalRandom, SeededSequencesRepeat)
{
    seedGlobalRandom (-42);
    std::vector<float> first;
    for (int i = 0; i < 8; ++i)
        first.push_back (nextGlobalRandomFloat());
    seedGlobalRandom (-42);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (nextGlobalRandomFloat(), first[(size_t) i]);
    // The seed is sign-extended, as the generator's own constructor takes it.
    juce::Random reference (-42);
    // Widened without its sign, -42 would become 4294967254 and start the generator from another
    // state.
    EXPECT_EQ (first[0], reference.nextFloat());
}

// A run of draws filled in lanes abreast is the run of one-at-a-time draws, and the generator
// goes on from where those would leave it: every length around the lanes, several states (the
// largest state included, and the state juce::Random gives).
namespace
{
void checkFilledRuns()
{
    for (const juce::int64 state : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 0xffffffffffff,
                                     (juce::int64) 0x123456789abcll, randomStateAfter (99, 12345) })
        for (int count = 0; count <= 41; count += (count < 20 ? 1 : 7))
        {
            // Both generators start from the same state; one is drawn singly and the other filled.
            // Lengths run from 0 to 20 one by one, then 27, 34 and 41.
            SxRandomFloats single (state), filled (state);
            // The extra last element holds -1, a value no draw can have, so a write past the run
            // shows up.
            std::vector<float> expected ((size_t) count + 1), got ((size_t) count + 1, -1.0f);
            for (int i = 0; i < count; ++i)
                expected[(size_t) i] = single.next();
            filled.fill (got.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (got[(size_t) i], expected[(size_t) i]) << state << " " << count << " " << i;
            EXPECT_EQ (got[(size_t) count], -1.0f) << "wrote past the run";
            // Equal next draws show that fill() left its state where count single draws would have
            // left it.
            EXPECT_EQ (filled.next(), single.next()) << state << " " << count;
        }
    // Against juce::Random itself, over a long run.
    juce::Random reference (777);
    SxRandomFloats filled (777);
    // 1003 is a multiple of neither eight nor four, so the long run also ends in a partial step.
    std::vector<float> got (1003);
    filled.fill (got.data(), (int) got.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ (got[i], reference.nextFloat()) << i;
}
} // namespace

TEST (GlobalRandom, FilledRunsAreTheDrawsOneAtATime)
{
    // With eight lanes abreast where the processor has them, and four where it has not.
    for (const bool wide : { true, false })
    {
        sxrows::allowAvx512 (wide);
        checkFilledRuns();
    }
    sxrows::allowAvx512 (true);
}

// The black threshold's row step (vector steps of four, runs of draws) against its per-pixel rule:
// each grey takes the next draw, value = (draw - 0.5) * 3 + shade, truncated toward zero, clamped.
// Row lengths around the steps and runs, thresholds that crush nothing, everything, or in between.
TEST (BlackThresholdRows, MatchThePerPixelRuleAndTakeOneDrawPerGrey)
{
    juce::Random random (5);
    for (const int high : { 0, 1, 60, 100, 255 })
    {
        float shade[256];
        for (int v = 0; v < 256; ++v)
        {
            float x = 1.0f - (float) v / (float) high;
            // Written as a negated comparison so that it catches NaN as well: with high 0 and v 0
            // the division is 0 / 0, and x must still become 0.
            if (! (x > 0.0f))
                x = 0.0f;
            if (x > 1.0f)
                x = 1.0f;
            // Grey 0 gets shade 255 when high is above 0, and greys from high upwards get 0.
            // Between them the curve is quadratic: v = 50 with high = 100 gives x = 0.5 and (1 -
            // 0.25) * 255 = 191.25.
            shade[v] = (1.0f - (1.0f - x) * (1.0f - x)) * 255.0f;
        }
        const sxrows::BlackThreshold threshold (0, high);
        for (const int length : { 0, 1, 3, 4, 5, 9, 255, 256, 257, 700 })
        {
            std::vector<juce::uint8> greys ((size_t) length);
            for (auto& g : greys)
                g = (juce::uint8) random.nextInt (256);
            // apply() works in place, so the reference needs its own copy of the greys, and its
            // own generator with the same state.
            auto expected = greys;
            SxRandomFloats rowDraws (4321 + length), pixelDraws (4321 + length);
            threshold.apply (greys.data(), length, rowDraws);
            for (auto& g : expected)
            {
                // A draw lies from 0 up to but not including 1, so the noise shifts the shade by
                // -1.5 to just under 1.5.
                const float value = (pixelDraws.next() - 0.5f) * 3.0f + shade[g];
                // The cast cuts toward zero, so -0.9 becomes 0 and not -1. The range test keeps
                // the cast within what an int can hold, and the clamp settles the rest.
                const int t = value > -256.0f && value < 512.0f ? (int) value : (value < 0.0f ? -1 : 256);
                g = (juce::uint8) std::clamp (t, 0, 255);
            }
            EXPECT_EQ (greys, expected) << "threshold " << high << ", length " << length;
            EXPECT_EQ (rowDraws.next(), pixelDraws.next()) << "threshold " << high << ", length " << length;
        }
    }
}

TEST (GlobalRandom, EachThreadHasItsOwnGenerator)
{
    seedGlobalRandom (7);
    const float a = nextGlobalRandomFloat();
    std::vector<float> other;
    std::thread t (
        [&]
        {
            // A new thread starts from seed 0, and its draws do not disturb this thread's sequence.
            other.push_back (randomFloatAt (1, 2));
            // Seeded like the main thread, so the draw after it must equal a, although the main
            // thread is already one draw ahead.
            seedGlobalRandom (7);
            other.push_back (nextGlobalRandomFloat());
            for (int i = 0; i < 100; ++i)
                nextGlobalRandomFloat();
        });
    // The vector has no lock, so it may be read only after the join.
    t.join();
    // This is the main thread's second draw after seed 7. The replay at the end must give the same
    // value, which shows that the other thread's draws did not move this generator.
    const float b = nextGlobalRandomFloat();
    EXPECT_EQ (other[1], a);
    seedGlobalRandom (7);
    nextGlobalRandomFloat();
    EXPECT_EQ (nextGlobalRandomFloat(), b);
}

TEST (GlobalRandom, AFixedStartMakesUnseededThreadsRepeat)
{
    // Draws of a fresh thread that nobody seeded: each a thread of its own, as a render's worker is.
    auto drawsOfAFreshThread = []
    {
        std::vector<float> draws;
        std::thread t (
            [&]
            {
                // Gives the state from which the three draws start and moves the thread's
                // generator past them. The fourth value, drawn directly, therefore continues the
                // same sequence, and all four must match juce::Random (1234) in order.
                const auto start = takeGlobalRandomDraws (3);
                SxRandomFloats handedOut (start);
                for (int i = 0; i < 3; ++i)
                    draws.push_back (handedOut.next());
                draws.push_back (nextGlobalRandomFloat());
            });
        t.join();
        return draws;
    };
    setUnseededRandomStartForTesting (1234);
    const auto first = drawsOfAFreshThread();
    EXPECT_EQ (drawsOfAFreshThread(), first);
    juce::Random reference (1234);
    for (float draw : first)
        EXPECT_EQ (draw, reference.nextFloat());

    // Undone, fresh threads start from random seeds again.
    setUnseededRandomStartForTesting (-1);
    EXPECT_NE (drawsOfAFreshThread(), drawsOfAFreshThread());
}

//==============================================================================
TEST (BoxBlurAlpha, MatchesTheWindowMeanForSeveralRadii)
{
    const SxImageAlphaByte source = noiseMask (13, 9, 1);
    for (float radius : { 0.5f, 1.0f, 1.49f, 2.0f, 3.7f, 20.0f })
    {
        // The radius is rounded to whole pixels: 0.5 and 1.49 give 1, and 3.7 gives 4. A radius of
        // 20 exceeds both sides, so each window then covers the whole image.
        const int r = (int) (radius + 0.5f);
        SxImageAlphaByte dest (13, 9);
        boxBlurAlpha (source, dest, radius);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ (dest.pixels[y * 13 + x], naiveMean (source, 13, 9, x, y, r))
                    << "radius " << radius << " at " << x << "," << y;
    }
}

TEST (BoxBlurAlpha, SmallRadiusCopies)
{
    const SxImageAlphaByte source = noiseMask (5, 4, 2);
    SxImageAlphaByte dest (5, 4);
    // 0.4 + 0.5 cuts to a radius of 0, so each window is a single pixel.
    boxBlurAlpha (source, dest, 0.4f);
    EXPECT_EQ (std::memcmp (dest.pixels, source.pixels, 20), 0);

    // A smaller destination receives the common area only.
    SxImageAlphaByte smaller (3, 2);
    boxBlurAlpha (source, smaller, 0.0f);
    // Index 4 is x = 1, y = 1 in the image three wide, and the same point is 5 + 1 in the source
    // five wide. Each image must be stepped by its own width.
    EXPECT_EQ (smaller.pixels[4], source.pixels[5 + 1]);
}

TEST (BoxBlurAlpha, ConstantStaysConstantAndOnePixelKeepsItsValue)
{
    SxImageAlphaByte flat (9, 7);
    std::memset (flat.pixels, 201, 63);
    // Near the edges the mean stays 201 only if the sum is divided by the clipped pixel count; a
    // fixed divisor would darken the border.
    boxBlurAlpha (flat, flat, 3.0f);
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ (flat.pixels[i], 201);

    SxImageAlphaByte one (1, 1);
    one.pixels[0] = 99;
    boxBlurAlpha (one, one, 5.0f);
    EXPECT_EQ (one.pixels[0], 99);
}

TEST (BoxBlurAlpha, InPlaceGivesTheSameResultAsSeparateImages)
{
    const SxImageAlphaByte source = noiseMask (11, 10, 3);
    SxImageAlphaByte separate (11, 10);
    boxBlurAlpha (source, separate, 2.0f);
    SxImageAlphaByte inPlace (source);
    // Source and destination are the same image, so the blur must not average pixels it has
    // already overwritten.
    boxBlurAlpha (inPlace, inPlace, 2.0f);
    EXPECT_EQ (std::memcmp (inPlace.pixels, separate.pixels, 110), 0);
}

TEST (BoxBlurAlpha, AnAreaLimitsWritesButNotReads)
{
    const SxImageAlphaByte source = noiseMask (12, 12, 4);
    SxImageAlphaByte dest (12, 12);
    std::memset (dest.pixels, 7, 144);
    // The area's edges are inclusive and lose their fraction: 6.9 means that column 6 is the last
    // one written.
    const FloatBox area (3, 4, 6.9f, 30); // bottom beyond the image: clamped
    boxBlurAlpha (source, dest, 1.0f, &area);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool inside = x >= 3 && x <= 6 && y >= 4;
            // Pixels inside still average neighbours outside the area, such as column 2 for x = 3.
            // Pixels outside keep the 7 they were filled with.
            ASSERT_EQ (dest.pixels[y * 12 + x], inside ? naiveMean (source, 12, 12, x, y, 1) : 7) << x << "," << y;
        }
}

TEST (BoxBlurAlpha, WorksOnTheCommonAreaOfDifferentSizes)
{
    const SxImageAlphaByte source = noiseMask (10, 4, 5);
    SxImageAlphaByte dest (6, 8);
    std::memset (dest.pixels, 3, 48);
    // The common area is 6 x 4, and the windows stop at it too: at x = 5 column 6 of the source is
    // not read, which is why naiveMean() gets a width of 6. Rows 4 to 7 of the destination keep
    // their 3.
    boxBlurAlpha (source, dest, 1.0f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ (dest.pixels[y * 6 + x], y < 4 ? naiveMean (source, 6, 4, x, y, 1) : 3) << x << "," << y;
}
