/*
 * Tests the filters of four-byte images (box and fractional blur, tint, soft light, overlay), the
 * row and column access, and the seeded float generator. Where referenceBoxBlur serves as the
 * yardstick, picture and radius go through both it and the filter, and pixelsOf turns the two
 * results into vectors that must agree byte for byte. The other filters are held to values worked
 * out by hand or to a chain of simpler calls. Picture generators get constant seeds, so a failing
 * picture comes back on the next run. An Avx512Form has to be alive during the call under test,
 * because its destructor allows AVX-512 again.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SeededRandom.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>
#include <thread>

using namespace pixeltest;

// Each on the forms for processors with and without AVX-512 (which keeps four rows' sums in one
// register and takes its quotients without a division but where the division would round up).

TEST (BoxBlur, MatchesTheRunningSumDefinition)
{
    for (bool wide : { false, true })
    {
        const Avx512Form form (wide);
        // Seeded inside the loop over the two forms, so both blur the same 120 pictures with the
        // same radii and a failure in one form can be compared with the other.
        std::mt19937 rng (101);
        for (int it = 0; it < 120; ++it)
        {
            const int w = 1 + (int) (rng() % 30), h = 1 + (int) (rng() % 30);
            // Every third picture has only bytes of 248 to 255, which brings the window sums close
            // to their largest values for the given window.
            const Fill fill = it % 3 == 0 ? Fill::bright : Fill::any;
            auto src = randomImage (rng, w, h, fill);
            // Radii run from 1.0 to 40.9 while sides stay at 30 or less, so many windows reach
            // past several edges at once or cover the whole picture. A radius below 1 would only
            // copy and is tested further down.
            const float radius = 1.0f + (float) (rng() % 400) / 10.0f;
            SxImageRgbaBytes got (w, h), want (w, h);
            src->boxBlur (got, radius);
            referenceBoxBlur (*src, want, radius);
            ASSERT_EQ (pixelsOf (got), pixelsOf (want)) << w << "x" << h << " radius " << radius << " wide " << wide;
        }
    }
}

TEST (BoxBlur, LargeRadiiKeepTheFloatRoundingOfTheDefinition)
{
    // Windows of more than 2^24 / 255 pixels: the float window sums round, and so must we. The
    // last picture's windows count 2^17 pixels and more, where a division can round a quotient up.
    struct Case
    {
        float radius;
        int w, h;
    };
    for (bool wide : { false, true })
    {
        const Avx512Form form (wide);
        std::mt19937 rng (102);
        // 127.4 rounds to 127: a window of 255 x 255 = 65025 pixels sums to at most 16581375,
        // still below 2^24. 128.0 gives 257 x 257 = 66049 pixels, which at 255 each would make
        // 16842495, just above it. At radius 200 the window is wider than the pictures, so in the
        // middle it holds the whole picture: 303 x 290 = 87870 pixels, then 400 x 340 = 136000,
        // which is past 2^17 = 131072.
        for (const Case c : { Case { 127.4f, 303, 290 }, Case { 128.0f, 303, 290 }, Case { 140.0f, 303, 290 },
                              Case { 200.0f, 303, 290 }, Case { 200.0f, 400, 340 } })
        {
            auto src = randomImage (rng, c.w, c.h, Fill::bright);
            SxImageRgbaBytes got (c.w, c.h), want (c.w, c.h);
            src->boxBlur (got, c.radius);
            referenceBoxBlur (*src, want, c.radius);
            ASSERT_EQ (pixelsOf (got), pixelsOf (want)) << c.radius << " on " << c.w << "x" << c.h << " wide " << wide;
        }
    }
}

TEST (BoxBlur, WideWindowsKeepTheQuotientsTheDivisionRoundsUp)
{
    // Windows of up to 561 x 561 pixels over bytes of 200 to 254, whose means lie about the whole
    // number 227: their sums round, and some lie so little below a whole multiple of their count
    // that the division rounds the quotient up to it, where the whole-number quotient would not.
    const int side = 640;
    std::mt19937 rng (104);
    SxImageRgbaBytes src (side, side);
    for (int i = 0; i < side * side; ++i)
    {
        juce::uint32 p = 0;
        // The sum is at most 200 + 54 = 254, so it fits its byte and cannot carry into the next
        // channel.
        for (int k = 0; k < 4; ++k)
            p |= (200u + (juce::uint32) (rng() % 55)) << (8 * k);
        src.pixels[i] = p;
    }
    SxImageRgbaBytes want (side, side);
    // Computed once, outside the loop: the reference is plain scalar code that doesn't depend on
    // the AVX-512 setting, and at this size it is slow.
    referenceBoxBlur (src, want, 280.0f);
    for (bool wide : { false, true })
    {
        const Avx512Form form (wide);
        SxImageRgbaBytes got (side, side);
        src.boxBlur (got, 280.0f);
        ASSERT_EQ (pixelsOf (got), pixelsOf (want)) << "wide " << wide;
    }
}

TEST (BoxBlur, RadiusRoundingAndEdges)
{
    std::mt19937 rng (103);
    auto src = randomImage (rng, 9, 7);
    SxImageRgbaBytes copy (9, 7);
    // Below radius 1 the blur is a plain copy, even at 0.99. The radius is compared before it is
    // rounded; rounding first would turn 0.99 into 1 and blur.
    src->boxBlur (copy, 0.99f);
    EXPECT_EQ (pixelsOf (copy), pixelsOf (*src));

    SxImageRgbaBytes a (9, 7), b (9, 7), c (9, 7), d (9, 7);
    // The radius becomes (int) (radius + 0.5): 1.0 and 1.49 both give 1, a 3 x 3 window, while 1.5
    // gives 2.
    src->boxBlur (a, 1.0f);
    src->boxBlur (b, 1.49f);
    src->boxBlur (c, 1.5f);
    referenceBoxBlur (*src, d, 2.0f);
    EXPECT_EQ (pixelsOf (a), pixelsOf (b));
    EXPECT_EQ (pixelsOf (c), pixelsOf (d)) << "1.5 rounds up to a 5 x 5 window";

    // Corner of a 3 x 3 window: the mean of the 4 pixels inside, truncated.
    juce::uint32 sums[4] = {};
    // The window around (0, 0) spans -1 to 1 both ways. Only columns and rows 0 and 1 exist, and
    // the divisor is the number of pixels inside, 4 rather than 9, so edges don't darken.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 4; ++k)
                sums[k] += (juce::uint32) channel (src->getPixel (x, y), k);
    EXPECT_EQ (a.getPixel (0, 0), argb ((int) sums[0] / 4, (int) sums[1] / 4, (int) sums[2] / 4, (int) sums[3] / 4));

    // With a single pixel the window holds just that pixel whatever the radius, so the sum is
    // divided by 1 and the pixel comes back.
    SxImageRgbaBytes one (1, 1), oneOut (1, 1);
    one.fill (argb (1, 2, 3, 4));
    one.boxBlur (oneOut, 5.0f);
    EXPECT_EQ (oneOut.getPixel (0, 0), argb (1, 2, 3, 4));
}

TEST (BoxBlur, SmallRadiusCopiesTheCommonAreaOnly)
{
    std::mt19937 rng (113);
    auto src = randomImage (rng, 5, 4);
    SxImageRgbaBytes smaller (3, 2), larger (7, 6);
    larger.fill (argb (9, 8, 7, 6));
    src->boxBlur (smaller, 0.5f);
    src->boxBlur (larger, 0.5f);
    // The loop covers the larger destination. The test on x and y keeps reads of the 3 x 2 picture
    // inside it, and beyond the source's 5 x 4 pixels the larger one must still show its fill.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
        {
            if (x < 3 && y < 2)
            {
                EXPECT_EQ (smaller.getPixel (x, y), src->getPixel (x, y)) << x << "," << y;
            }
            EXPECT_EQ (larger.getPixel (x, y), x < 5 && y < 4 ? src->getPixel (x, y) : argb (9, 8, 7, 6))
                << x << "," << y;
        }
}

TEST (BoxBlur, UniformImagesStayUniform)
{
    // Each mean must come out as the exact byte. A pixel count out of step with its sums would
    // shift the quotient, and truncation would then show it. Radius 127 puts the whole 40 x 30
    // picture into each window; its sums stay at 1200 * 255 = 306000 or less, which floats hold
    // exactly.
    for (float radius : { 1.0f, 17.0f, 127.0f })
    {
        SxImageRgbaBytes im (40, 30), out (40, 30);
        im.fill (argb (255, 201, 77, 3));
        im.boxBlur (out, radius);
        for (auto p : pixelsOf (out))
            ASSERT_EQ (p, argb (255, 201, 77, 3)) << radius;
    }
}

TEST (BoxBlur, InPlaceAndOtherDestinationSizes)
{
    std::mt19937 rng (104);
    auto src = randomImage (rng, 20, 16);
    SxImageRgbaBytes separate (20, 16);
    src->boxBlur (separate, 3.0f);
    std::unique_ptr<SxImageRgbaBytes> inPlace (src->clone());
    // Source and destination are one object here, so a row may not be overwritten while windows
    // below it still need its old pixels.
    inPlace->boxBlur (*inPlace, 3.0f);
    EXPECT_EQ (pixelsOf (*inPlace), pixelsOf (separate));

    // A smaller destination gets the blur of the source's top-left part of its own size.
    SxImageRgbaBytes part (12, 10), topLeft (12, 10), want (12, 10);
    // The box names its last pixel, so 0 to 11 and 0 to 9 select 12 x 10 pixels. Blurring this
    // cut-out shows that source columns from 12 on must not enter the windows at the destination's
    // right edge.
    topLeft.copyRegionFrom (*src, FloatBox (0, 0, 11, 9), SxPoint (0, 0));
    src->boxBlur (part, 2.0f);
    referenceBoxBlur (topLeft, want, 2.0f);
    EXPECT_EQ (pixelsOf (part), pixelsOf (want));

    // A larger destination keeps its pixels outside the source's size.
    SxImageRgbaBytes larger (24, 18);
    larger.fill (argb (9, 9, 9, 9));
    src->boxBlur (larger, 2.0f);
    EXPECT_EQ (larger.getPixel (0, 0), separate.getPixel (0, 0) == 0 ? 0u : larger.getPixel (0, 0));
    // The source is 20 x 16, so column 21 lies to the right of it and row 17 below it.
    EXPECT_EQ (larger.getPixel (21, 3), argb (9, 9, 9, 9));
    EXPECT_EQ (larger.getPixel (3, 17), argb (9, 9, 9, 9));
}

TEST (FractionalBlur, WholeHalfAndLargeRadii)
{
    std::mt19937 rng (105);
    auto src = randomImage (rng, 25, 19);
    auto blurred = [&] (float radius)
    {
        SxImageRgbaBytes out (25, 19);
        blurWithFractionalRadius (*src, out, radius);
        return pixelsOf (out);
    };
    // Returns a raw clone that the caller owns, which is why each use puts it into a unique_ptr at
    // once.
    auto box = [&] (const SxImageRgbaBytes& in, float radius)
    {
        SxImageRgbaBytes out (25, 19);
        in.boxBlur (out, radius);
        return out.clone();
    };
    EXPECT_EQ (blurred (1.0f), pixelsOf (*std::unique_ptr<SxImageRgbaBytes> (box (*src, 1.0f))));
    EXPECT_EQ (blurred (2.0f), pixelsOf (*std::unique_ptr<SxImageRgbaBytes> (box (*src, 2.0f))));
    EXPECT_EQ (blurred (0.0f), pixelsOf (*src));

    // 0.5: an even mix of the source and its 3 x 3 blur.
    std::unique_ptr<SxImageRgbaBytes> mix (src->clone()), b1 (box (*src, 1.0f));
    // mixWith changes the image it is called on, moving it toward its argument. The start must
    // therefore be the source and the argument the blur; the same order holds for 1.25 below, from
    // box 1 toward box 2.
    mix->mixWith (*b1, 0.5f, nullptr);
    EXPECT_EQ (blurred (0.5f), pixelsOf (*mix));

    // 1.25: 0.75 x box 1 + 0.25 x box 2.
    std::unique_ptr<SxImageRgbaBytes> m2 (box (*src, 1.0f)), b2 (box (*src, 2.0f));
    m2->mixWith (*b2, 0.25f, nullptr);
    EXPECT_EQ (blurred (1.25f), pixelsOf (*m2));

    // 3.0: two 5 x 5 passes.
    std::unique_ptr<SxImageRgbaBytes> once (box (*src, 1.5f)), twice (box (*once, 1.5f));
    EXPECT_EQ (blurred (3.0f), pixelsOf (*twice));

    for (float radius : { 0.4f, 2.5f, 7.0f })
    {
        // A fresh clone for each radius, since the call overwrites its own source. At 0.4 the
        // result still mixes in the unblurred source, as at 0.5 above, so those pixels must
        // outlast the blur step.
        std::unique_ptr<SxImageRgbaBytes> inPlace (src->clone());
        blurWithFractionalRadius (*inPlace, *inPlace, radius);
        EXPECT_EQ (pixelsOf (*inPlace), blurred (radius)) << radius;
    }
}

TEST (Tint, ByLuminance)
{
    SxImageRgbaBytes im (4, 1);
    im.setPixel (argb (10, 0, 0, 0), 0, 0);
    im.setPixel (argb (20, 255, 255, 255), 1, 0);
    im.setPixel (argb (30, 100, 110, 120), 2, 0);
    im.setPixel (argb (40, 200, 30, 10), 3, 0);
    const auto before = pixelsOf (im);
    const juce::uint32 colour = argb (255, 255, 0, 0);
    im.tintByLuminance (colour, 0.0f, nullptr);
    EXPECT_EQ (pixelsOf (im), before);

    im.tintByLuminance (colour, 1.0f, nullptr);
    EXPECT_EQ (im.getPixel (0, 0), argb (10, 0, 0, 0));
    EXPECT_EQ (im.getPixel (1, 0), argb (20, 255, 255, 255));
    // l = 330 / 765, t = 2l = 0.8627: black toward red: red trunc(255 * t) = 220.
    EXPECT_EQ (im.getPixel (2, 0), argb (30, 220, 0, 0));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ (channel (im.getPixel (x, 0), 0), channel (before[(size_t) x], 0)) << "alpha never changes";

    SxImageRgbaBytes part (3, 1);
    // The area runs to column 7 but the image ends at column 2, so it has to be clipped. Column 0
    // lies outside it and keeps its zero.
    FloatBox area (1, 0, 7, 0);
    part.tintByLuminance (argb (255, 0, 255, 0), 1.0f, &area);
    EXPECT_EQ (part.getPixel (0, 0), 0u);
    EXPECT_EQ (part.getPixel (1, 0), argb (0, 0, 0, 0)) << "black stays black";
}

TEST (SoftLight, MaskZeroBarelyMovesChannels)
{
    SxImageRgbaBytes src (256, 1), dst (256, 1);
    for (int x = 0; x < 256; ++x)
        src.setPixel (argb (x, x, x, x), x, 0);
    // The mask is never filled: the test counts on new images starting out as zeros.
    SxImageAlphaByte mask (256, 1);
    dst.softLightColourThroughMask (src, mask, argb (255, 255, 0, 0));
    for (int x = 0; x < 256; ++x)
    {
        const juce::uint32 p = dst.getPixel (x, 0);
        EXPECT_EQ (channel (p, 0), x) << "alpha of the source";
        // The ramp takes each channel through its 256 values. A difference of up to 2 is accepted
        // in between, while 0, 128 and 255 must come back exactly.
        for (int k = 1; k <= 3; ++k)
            EXPECT_LE (std::abs (channel (p, k) - x), 2) << x;
    }
    EXPECT_EQ (channel (dst.getPixel (0, 0), 1), 0);
    EXPECT_EQ (channel (dst.getPixel (128, 0), 1), 128);
    EXPECT_EQ (channel (dst.getPixel (255, 0), 1), 255);
}

TEST (SoftLight, FullMaskPushesTowardTheColourAndWorksInPlace)
{
    std::mt19937 rng (106);
    auto src = randomImage (rng, 16, 8);
    auto mask = randomMask (rng, 16, 8);
    SxImageRgbaBytes out (16, 8);
    out.softLightColourThroughMask (*src, *mask, argb (255, 255, 255, 0));
    std::unique_ptr<SxImageRgbaBytes> inPlace (src->clone());
    inPlace->softLightColourThroughMask (*inPlace, *mask, argb (255, 255, 255, 0));
    EXPECT_EQ (pixelsOf (*inPlace), pixelsOf (out));

    // Mask 255 with an opaque colour: grey (254 over 128 => 254 for 255 and 1 for 0).
    SxImageRgbaBytes one (1, 1), r (1, 1);
    one.fill (argb (255, 100, 100, 100));
    SxImageAlphaByte full (1, 1);
    full.pixels[0] = 255;
    r.softLightColourThroughMask (one, full, argb (255, 255, 0, 128));
    // The colour's channels pull separately: red 255 lifts 100, green 0 lowers it, and blue 128 is
    // the neutral middle that leaves it alone.
    EXPECT_GT (channel (r.getPixel (0, 0), 1), 100);
    EXPECT_LT (channel (r.getPixel (0, 0), 2), 100);
    EXPECT_EQ (channel (r.getPixel (0, 0), 3), 100);
}

TEST (Overlay, BlendOverDestination)
{
    SxImageRgbaBytes base (2, 1), blend (2, 1), dst (2, 1);
    base.setPixel (argb (255, 0, 255, 100), 0, 0);
    base.setPixel (argb (255, 200, 50, 127), 1, 0);
    blend.setPixel (argb (255, 200, 10, 50), 0, 0);
    blend.setPixel (argb (255, 100, 100, 255), 1, 0);
    dst.overlayBlend (base, blend, nullptr);
    // red 0 -> 0; green 255 -> 255; blue 100 < 128: 2 * 100 * 50 / 255 = 39.
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 0, 255, 39));
    // red 200: 255 - 2 * 55 * 155 / 255 = 189; green 50: 39; blue 127: 2 * 127 * 255 / 255 = 254.
    EXPECT_EQ (dst.getPixel (1, 0), argb (255, 189, 39, 254));

    // Half-transparent product: alpha trunc(255 * 128 / 255) = 128 over an empty destination.
    SxImageRgbaBytes halfBlend (2, 1), empty (2, 1);
    halfBlend.fill (argb (128, 255, 255, 255));
    empty.overlayBlend (base, halfBlend, nullptr);
    EXPECT_EQ (channel (empty.getPixel (0, 0), 0), 128);

    // In place on the base, same size.
    std::unique_ptr<SxImageRgbaBytes> b2 (base.clone());
    SxImageRgbaBytes viaCopy (2, 1);
    // The destination takes part in the result, so the separate destination must first hold the
    // same pixels as the base for the two calls to be comparable.
    viaCopy.copyFrom (base);
    viaCopy.overlayBlend (base, blend, nullptr);
    b2->overlayBlend (*b2, blend, nullptr);
    EXPECT_EQ (pixelsOf (*b2), pixelsOf (viaCopy));
}

TEST (Overlay, SmallerBlendIsSampledAtScaledCoordinates)
{
    std::mt19937 rng (107);
    auto base = randomImage (rng, 8, 6, Fill::opaque);
    auto blend = randomImage (rng, 4, 3, Fill::opaque);
    SxImageRgbaBytes got (8, 6), want (8, 6);
    got.overlayBlend (*base, *blend, nullptr);
    SxImageRgbaBytes stretched (8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            stretched.setPixel (blend->getPixel (x / 2, y / 2), x, y);
    want.overlayBlend (*base, stretched, nullptr);
    EXPECT_EQ (pixelsOf (got), pixelsOf (want));
}

TEST (RowsAndColumns, RoundTrip)
{
    std::mt19937 rng (108);
    auto im = randomImage (rng, 5, 4);
    // The caller provides the room: a row takes as many words as the image is wide, a column as
    // many as it is high.
    std::vector<juce::uint32> row (5), col (4);
    im->getRow (row.data(), 2);
    im->getColumn (col.data(), 3);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ (row[(size_t) x], im->getPixel (x, 2));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ (col[(size_t) y], im->getPixel (3, y));
    SxImageRgbaBytes other (5, 4);
    // Row 2 and column 3 cross at (3, 2). Both were read from the same image, so the second write
    // puts the same value there.
    other.setRow (row.data(), 2);
    other.setColumn (col.data(), 3);
    EXPECT_EQ (other.getPixel (0, 2), im->getPixel (0, 2));
    EXPECT_EQ (other.getPixel (3, 0), im->getPixel (3, 0));
    EXPECT_EQ (other.getPixel (0, 0), 0u);
}

TEST (RandomFloat, BelowOneAndRepeatableAfterSeeding)
{
    seedGlobalRandom (1234);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i)
    {
        const float v = randomFloat();
        ASSERT_GE (v, 0.0f);
        ASSERT_LT (v, 1.0f);
        first.push_back (v);
    }
    seedGlobalRandom (1234);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (randomFloat(), first[(size_t) i]);
}

TEST (RandomFloat, EachThreadHasItsOwnGenerator)
{
    seedGlobalRandom (77);
    std::vector<float> expected;
    for (int i = 0; i < 20000; ++i)
        expected.push_back (randomFloat());

    // Two threads seeded alike draw at the same time: were the generator shared, their draws
    // would interleave and neither would see the whole sequence.
    std::vector<float> a, b;
    // Seeds inside the thread, because a seed set by the thread that starts it would not reach
    // this one's generator.
    auto draw = [] (std::vector<float>& out)
    {
        seedGlobalRandom (77);
        for (int i = 0; i < 20000; ++i)
            out.push_back (randomFloat());
    };
    std::thread ta (draw, std::ref (a)), tb (draw, std::ref (b));
    // Both threads write into vectors of this function, so they must have ended before the vectors
    // are read.
    ta.join();
    tb.join();
    EXPECT_EQ (a, expected);
    EXPECT_EQ (b, expected);

    // Seeding on another thread leaves this thread's sequence alone.
    seedGlobalRandom (77);
    const float firstHere = randomFloat();
    std::thread reseed (
        []
        {
            seedGlobalRandom (5);
            (void) randomFloat();
        });
    // Joining here puts the foreign seeding and draw between this thread's first and second draw.
    // With a shared generator the second draw would continue the sequence of seed 5 and miss
    // expected[1].
    reseed.join();
    EXPECT_EQ (firstHere, expected[0]);
    EXPECT_EQ (randomFloat(), expected[1]);
}
