/*
 * Tests how images are sampled between pixels, resampled from box to box, resized, rotated, and
 * copied by region, tile or nine-patch. Expected values come from referenceAreaAverage, from
 * sampling each pixel singly, or from small pictures worked out by hand. Four-byte and one-byte
 * images are tested separately because they map boxes differently: the one-byte calls also
 * truncate the caller's boxes, so those are passed as named variables. Results must match exactly,
 * except after resizeToFill, so the references repeat the order of the float operations and not
 * just the formula. Tests that change the AVX-512 or thread split setting do so around the call
 * under test.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>
#include <random>
#include <utility>

using namespace pixeltest;

namespace
{
// The RGBA area average exactly as defined: float sums, one position at a time, rows outer.
void referenceAreaAverage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const FloatBox& S, const FloatBox& D)
{
    // Boxes name their last pixel, hence the + 1. Destination pixel x covers the source from sx
    // (x) to sx (x + 1), and each source pixel that is touched counts whole. With three columns
    // onto two the scale is 1.5: pixel 0 covers 0 to 1.5 and averages columns 0 and 1, pixel 1
    // covers 1.5 to 3 and averages columns 1 and 2, so column 1 counts twice.
    const float scaleX = (float) (int) (S.right - S.left + 1) / (float) (int) (D.right - D.left + 1);
    const float scaleY = (float) (int) (S.bottom - S.top + 1) / (float) (int) (D.bottom - D.top + 1);
    auto sx = [&] (int x) { return ((float) x - D.left) * scaleX + S.left; };
    auto sy = [&] (int y) { return ((float) y - D.top) * scaleY + S.top; };
    for (int y = std::max ((int) D.top, 0); y <= std::min ((int) D.bottom, dst.height - 1); ++y)
        for (int x = std::max ((int) D.left, 0); x <= std::min ((int) D.right, dst.width - 1); ++x)
        {
            float y0 = sy (y), y1 = sy (y + 1), x0 = sx (x), x1 = sx (x + 1);
            // A scale of 0, from a source box without a whole pixel, makes both ends equal. The
            // span is then widened to one pixel so that it isn't empty.
            if (! (y1 > y0))
                y1 = y0 + 1;
            if (! (x1 > x0))
                x1 = x0 + 1;
            float sums[4] = { 0, 0, 0, 0 };
            int count = 0;
            // Only the far end is limited to the source. A span that starts at -1, as the random
            // boxes below can produce, keeps that position, and it counts toward the divisor.
            for (int r = (int) y0; (float) r < std::min ((float) src.height, y1); ++r)
                for (int c = (int) x0; (float) c < std::min ((float) src.width, x1); ++c)
                {
                    for (int k = 0; k < 4; ++k)
                        sums[k] += (float) channel (src.getPixel (c, r), k);
                    ++count;
                }
            // Stays 0 when no source position falls into the span, and that 0 is still written.
            // Otherwise the sum is multiplied by the reciprocal of the count; dividing the sum
            // directly can round differently and change the truncated byte.
            juce::uint32 v = 0;
            if (count > 0)
                for (int k = 0; k < 4; ++k)
                    v |= (juce::uint32) (int) (1.0f / (float) count * sums[k]) << (8 * k);
            dst.setPixel (v, x, y);
        }
}
} // namespace

TEST (FourPoint, RunsFromSecondToThirdValue)
{
    EXPECT_EQ (interpolateFourPoint (0.0f, 7.0f, 10.0f, 20.0f, 3.0f), 10.0f);
    EXPECT_EQ (interpolateFourPoint (1.0f, 7.0f, 10.0f, 20.0f, 3.0f), 20.0f);
    EXPECT_FLOAT_EQ (interpolateFourPoint (0.5f, 0.0f, 10.0f, 20.0f, 30.0f), 15.0f); // a straight ramp stays straight
    // A default point carries weight 1 and extras that add up to 0.
    SxPoint p;
    EXPECT_EQ (p.weight, 1.0f);
    EXPECT_EQ (p.extra1 + p.extra2 + p.extra3, 0.0f);
}

TEST (Sampling, RgbaFiltersAtHandCheckedPoints)
{
    SxImageRgbaBytes im (2, 2);
    im.setPixel (argb (0, 0, 0, 0), 0, 0);
    im.setPixel (argb (255, 255, 255, 255), 1, 0);
    im.setPixel (argb (100, 100, 100, 100), 0, 1);
    im.setPixel (argb (200, 200, 200, 200), 1, 1);
    // Halfway between 0 and 255 is 127.5, which is truncated. Type 0 truncates the coordinates
    // too, so (0.9, 0.2) is still pixel (0, 0) and not its nearer neighbour.
    EXPECT_EQ (im.sample (0.5f, 0.0f, 1), argb (127, 127, 127, 127));
    EXPECT_EQ (im.sample (0.9f, 0.2f, 0), im.getPixel (0, 0));
    EXPECT_EQ (im.sample (5.0f, -3.0f, 0), im.getPixel (1, 0)) << "clamped into the image";
    // In the last column the right neighbour is the column itself, so only the rows blend: (255 +
    // 200) / 2 = 227.5 gives 227.
    EXPECT_EQ (im.sample (1.0f, 0.5f, 1), argb (227, 227, 227, 227)) << "last column used twice";
    // Bicubic and the four-point curve give the pixel itself at whole coordinates, edges repeated.
    for (int type : { 2, 7 })
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ (im.sample ((float) x, (float) y, type), im.getPixel (x, y)) << type;
}

TEST (Sampling, RgbaBilinearMatchesTheDefinitionAtRandomPoints)
{
    // Truncates to bytes after each blend, so both rows are whole numbers before they are blended
    // with each other. With 0 and 1 above, 1 and 2 below and both fractions 0.5, the rows give 0
    // and 1 and the result is 0; one weighted mean of the four would give 1.
    auto mix = [] (juce::uint32 a, juce::uint32 b, float t)
    {
        juce::uint32 out = 0;
        for (int k = 0; k < 4; ++k)
        {
            const float v = (float) channel (a, k) * (1.0f - t) + (float) channel (b, k) * t;
            out |= (juce::uint32) std::min (255, std::max (0, (int) v)) << (8 * k);
        }
        return out;
    };
    std::mt19937 rng (29);
    auto im = randomImage (rng, 9, 7);
    // The ranges go a pixel or more beyond the 9 x 7 image on each side, so clamped coordinates
    // are drawn as well as inner ones.
    std::uniform_real_distribution<float> ux (-1.0f, 10.0f), uy (-1.0f, 8.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = ux (rng), y = uy (rng);
        const float cx = std::min (std::max (x, 0.0f), 8.0f), cy = std::min (std::max (y, 0.0f), 6.0f);
        const int x0 = (int) cx, y0 = (int) cy;
        const int x1 = std::min (x0 + 1, 8), y1 = std::min (y0 + 1, 6);
        const float fx = cx - (float) x0, fy = cy - (float) y0;
        const juce::uint32 top = mix (im->getPixel (x0, y0), im->getPixel (x1, y0), fx);
        const juce::uint32 bottom = mix (im->getPixel (x0, y1), im->getPixel (x1, y1), fx);
        ASSERT_EQ (im->sample (x, y, 1), mix (top, bottom, fy)) << x << "," << y;
    }
}

TEST (Sampling, AlphaFixedPointBilinear)
{
    SxImageAlphaByte m (2, 1);
    m.pixels[0] = 0;
    m.pixels[1] = 255;
    juce::uint8 v = 0;
    EXPECT_EQ (m.sample (v, 0.5f, 0.0f, 1), 127); // (255 * 128 + 127) >> 8, then the row blend
    EXPECT_EQ (m.sample (v, 1.0f, 0.0f, 1), 255);
    EXPECT_EQ (m.sample (v, 0.7f, 0.0f, 0), 0);
    EXPECT_EQ (m.sample (v, 0.0f, 0.0f, 2), 0);
    EXPECT_EQ (m.sample (v, 1.0f, 0.0f, 2), 255);
}

TEST (Resample, EqualBoxesCopyWhateverTheType)
{
    std::mt19937 rng (3);
    auto src = randomImage (rng, 6, 5);
    // Both boxes span 4 x 3 pixels, so nothing needs scaling and the type isn't consulted; even
    // 99, which names no filter used elsewhere here, must copy.
    for (int type : { 0, 1, 3, 99 })
    {
        SxImageRgbaBytes dst (8, 8);
        dst.resampleFrom (*src, FloatBox (1, 1, 4, 3), FloatBox (2, 3, 5, 5), type);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ (dst.getPixel (2 + x, 3 + y), src->getPixel (1 + x, 1 + y));
        EXPECT_EQ (dst.getPixel (1, 3), 0u);
    }
}

TEST (Resample, NearestMappingsOfBothImageKinds)
{
    SxImageRgbaBytes src (4, 1);
    for (int x = 0; x < 4; ++x)
        src.setPixel (argb (255, x * 10, 0, 0), x, 0);
    SxImageRgbaBytes dst (8, 1);
    // Four-byte images scale by pixel counts, 4 / 8, so the last pixel reads 7 * 0.5 = 3.5, column
    // 3. One-byte images below scale by the distance between first and last pixel, 3 / 7, so the
    // last pixels meet exactly.
    dst.resampleFrom (src, FloatBox (0, 0, 3, 0), FloatBox (0, 0, 7, 0), 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ (dst.getPixel (x, 0), src.getPixel (x / 2, 0)) << x; // scale 4/8

    SxImageAlphaByte a (4, 1), b (8, 1);
    for (int x = 0; x < 4; ++x)
        a.pixels[x] = (juce::uint8) (x * 10);
    FloatBox s (0, 0, 3, 0), d (0, 0, 7, 0);
    b.resampleFrom (a, s, d, 0);
    EXPECT_EQ (b.pixels[0], 0);
    EXPECT_EQ (b.pixels[7], 30); // edge to edge: scale 3/7
    EXPECT_EQ (b.pixels[3], 10); // 3 * 3 / 7 = 1.29

    SxImageAlphaByte c (8, 1);
    FloatBox s2 (0.7f, 0, 3.9f, 0), d2 (0, 0, 7, 0);
    c.resampleFrom (a, s2, d2, 5);
    EXPECT_EQ (s2, FloatBox (0, 0, 3, 0)) << "boxes come back truncated";
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ (c.pixels[x], 0) << "type 5 writes nothing on one-byte images";
}

TEST (Resample, RgbaBicubicTypeIsBilinear)
{
    std::mt19937 rng (5);
    auto src = randomImage (rng, 7, 5);
    SxImageRgbaBytes one (17, 11), two (17, 11), five (17, 11);
    one.resampleFrom (*src, src->getClipBox(), one.getClipBox(), 1);
    two.resampleFrom (*src, src->getClipBox(), two.getClipBox(), 2);
    five.resampleFrom (*src, src->getClipBox(), five.getClipBox(), 5);
    EXPECT_EQ (pixelsOf (one), pixelsOf (two));
    EXPECT_EQ (pixelsOf (one), pixelsOf (five));
    // The position is x times the ratio of the pixel counts, with no half-pixel shift, so
    // destination pixel 0 samples source coordinate 0.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ (one.getPixel (x, y), src->sample ((float) x * (7.0f / 17.0f), (float) y * (5.0f / 11.0f), 1));
}

TEST (Resample, RgbaBilinearShrinkAndStretchMatchSamplingEveryPixel)
{
    // Shrinking in one direction while stretching in the other, and plain shrinking: the per-column
    // taps must give what sampling each pixel gives.
    std::mt19937 rng (17);
    auto src = randomImage (rng, 53, 37);
    // 29 x 21 shrinks both ways, 31 x 60 shrinks the width while stretching the height, and 1 x 1
    // leaves just the sample at (0, 0).
    for (auto [dw, dh] : { std::pair<int, int> { 29, 21 }, { 31, 60 }, { 1, 1 } })
    {
        SxImageRgbaBytes out (dw, dh);
        out.resampleFrom (*src, src->getClipBox(), out.getClipBox(), 1);
        // The ratio is formed first and then multiplied by the coordinate. Writing x * 53 / dw
        // instead could round to another coordinate and change a byte in an exact comparison.
        const float scaleX = 53.0f / (float) dw, scaleY = 37.0f / (float) dh;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                ASSERT_EQ (out.getPixel (x, y), src->sample ((float) x * scaleX, (float) y * scaleY, 1))
                    << dw << " " << x << "," << y;
    }
}

TEST (Resample, AreaAverageMatchesTheDefinition)
{
    std::mt19937 rng (11);
    int compared = 0;
    for (int it = 0; it < 120; ++it)
    {
        // Four pixels at a time where the processor has AVX-512, one at a time otherwise.
        const bool wide = it % 4 < 2;
        SCOPED_TRACE (wide ? "wide" : "narrow");
        const int sw = 1 + (int) (rng() % 40), sh = 1 + (int) (rng() % 40);
        auto src = randomImage (rng, sw, sh);
        const int dw = 1 + (int) (rng() % 20), dh = 1 + (int) (rng() % 20);
        // The source box starts at -1, 0 or 1, and the destination box may start at half a pixel
        // and ends past the last column and row. Negative starts, fractional offsets and clipping
        // thus all occur among the pictures.
        FloatBox S ((float) (rng() % 3) - 1.0f, (float) (rng() % 3) - 1.0f, (float) (sw - 1), (float) (sh - 1));
        FloatBox D (0.5f * (float) (rng() % 3), 0.0f, (float) dw + 0.25f * (float) (rng() % 4), (float) dh + 1.0f);
        // The type alternates each time and the form every second time, so four iterations cover
        // both types with both forms.
        const int type = (it % 2 == 0) ? 3 : 4;
        // Type 4 averages only when it shrinks and interpolates when it enlarges. The destination
        // is therefore made a pixel narrower than the source box, to keep these runs comparable
        // with the area average.
        if (type == 4 && D.right - D.left > S.right - S.left)
            D.right = D.left + (S.right - S.left) - 1.0f;
        SxImageRgbaBytes got (dw, dh), want (dw, dh);
        sxrows::allowAvx512 (wide);
        got.resampleFrom (*src, S, D, type);
        sxrows::allowAvx512 (true);
        // Compares the truncated spans: when they agree both ways the pixels are copied without
        // averaging, so the reference doesn't apply.
        if ((int) (S.right - S.left) == (int) (D.right - D.left) &&
            (int) (S.bottom - S.top) == (int) (D.bottom - D.top))
            continue; // a region copy, covered elsewhere
        referenceAreaAverage (want, *src, S, D);
        ASSERT_EQ (pixelsOf (got), pixelsOf (want)) << "iteration " << it;
        ++compared;
    }
    // Makes sure that the skipped region copies leave most of the 120 pictures compared; otherwise
    // the test could pass having checked next to nothing.
    EXPECT_GT (compared, 80);
}

TEST (Resample, AreaAverageOfHugeWindowsRoundsLikeFloatSums)
{
    // 300 x 300 onto one pixel: 90000 positions, beyond the whole-number range of float sums.
    std::mt19937 rng (12);
    auto src = randomImage (rng, 300, 300, Fill::bright);
    SxImageRgbaBytes got (1, 1), want (1, 1);
    // The box from 0 to 0.5 counts as (int) 1.5 = 1 pixel, so the scale is 300. Bright bytes are
    // at least 248, so each sum reaches 90000 * 248 = 22320000 or more, above 2^24 = 16777216.
    // From there on additions round, and the order of the positions matters.
    got.resampleFrom (*src, src->getClipBox(), FloatBox (0, 0, 0.5f, 0.5f), 3);
    referenceAreaAverage (want, *src, src->getClipBox(), FloatBox (0, 0, 0.5f, 0.5f));
    EXPECT_EQ (got.getPixel (0, 0), want.getPixel (0, 0));
}

TEST (Resample, GreyAreaAverageMatchesTheDefinitionInEveryRowSplit)
{
    // The grey average shares its rows out among threads: each band must write its own rows,
    // also when the destination box starts below row 0. A grey picture copied into all four
    // channels gives the definition through the colour reference.
    struct Case
    {
        int sw, sh, dw, dh;
        FloatBox D;
    };
    const Case cases[] = {
        { 37, 23, 74, 46, FloatBox (0.0f, 0.0f, 74.0f, 46.0f) }, // enlarged twice, as masks onto pictures
        { 90, 61, 25, 17, FloatBox (0.0f, 0.0f, 25.0f, 17.0f) }, // shrunk
        { 37, 23, 60, 50, FloatBox (3.0f, 7.0f, 51.0f, 44.0f) }, // a box inside the destination
    };
    // Pairs of bands and threads: one band as the plain case, then more bands than threads, so
    // that a thread has to take more than one band.
    const std::pair<int, int> splits[] = { { 1, 1 }, { 5, 3 }, { 7, 2 } };
    std::mt19937 rng (21);
    for (const auto& c : cases)
    {
        SxImageAlphaByte grey (c.sw, c.sh);
        SxImageRgbaBytes colour (c.sw, c.sh);
        for (int i = 0; i < c.sw * c.sh; ++i)
        {
            grey.pixels[i] = (juce::uint8) rng();
            // The multiplication repeats the byte in each channel: 0x2a becomes 0x2a2a2a2a. Any
            // single channel of the reference can then stand for the grey value.
            colour.pixels[i] = grey.pixels[i] * 0x01010101u;
        }
        // The colour reference takes boxes by their last pixel, the grey resample by its end.
        SxImageRgbaBytes want (c.dw, c.dh);
        referenceAreaAverage (want, colour, FloatBox (0.0f, 0.0f, (float) (c.sw - 1), (float) (c.sh - 1)),
                              FloatBox (c.D.left, c.D.top, c.D.right - 1.0f, c.D.bottom - 1.0f));
        for (const auto& [bands, threads] : splits)
        {
            SCOPED_TRACE (testing::Message()
                          << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh << ", " << bands << " bands");
            // Must stay alive during the resample below, which is why it is a named local rather
            // than a temporary.
            const sxparallel::ScopedSplitForTests split (bands, threads);
            SxImageAlphaByte got (c.dw, c.dh);
            // Fresh copies in each round, as the one-byte resample truncates the boxes it is
            // given.
            FloatBox S (0.0f, 0.0f, (float) c.sw, (float) c.sh), D = c.D;
            got.resampleFrom (grey, S, D, 3);
            // Counts the differences and reports once, so that one misplaced band doesn't produce
            // thousands of failures. The box excludes its end here, hence the < in both loops.
            int differing = 0;
            for (int y = (int) c.D.top; y < std::min (c.dh, (int) c.D.bottom); ++y)
                for (int x = (int) c.D.left; x < std::min (c.dw, (int) c.D.right); ++x)
                    differing += got.getLinePointer (y)[x] != (want.getPixel (x, y) & 0xffu) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
    }
}

TEST (Resample, ResizeTypes)
{
    std::mt19937 rng (13);
    auto im = randomImage (rng, 40, 20);
    // Resizing replaces the image's pixels, so the comparisons below each start from a clone of
    // the untouched picture.
    auto original = std::unique_ptr<SxImageRgbaBytes> (im->clone());
    const juce::String name = im->name;

    // Type 50 maps no pixels: the image takes its new size with zeros in it, but keeps its name.
    im->resize (20, 10, 50);
    EXPECT_EQ (im->width, 20);
    EXPECT_EQ (im->height, 10);
    EXPECT_EQ (im->name, name);
    for (auto p : pixelsOf (*im))
        EXPECT_EQ (p, 0u);

    // Type 4 chooses by direction, so it is compared with type 3 when halving and with type 1 when
    // doubling.
    std::unique_ptr<SxImageRgbaBytes> a (original->clone()), b (original->clone());
    a->resize (20, 10, 4);
    b->resize (20, 10, 3);
    EXPECT_EQ (pixelsOf (*a), pixelsOf (*b)) << "shrinking by type 4 averages areas";
    std::unique_ptr<SxImageRgbaBytes> c (original->clone()), d (original->clone());
    c->resize (80, 40, 4);
    d->resize (80, 40, 1);
    EXPECT_EQ (pixelsOf (*c), pixelsOf (*d)) << "enlarging by type 4 interpolates";

    SxImageAlphaByte m (40, 20);
    for (int i = 0; i < 800; ++i)
        m.pixels[i] = (juce::uint8) rng();
    m.resize (10, 5, 4);
    EXPECT_EQ (m.width, 10);
    EXPECT_EQ (m.height, 5);
}

TEST (Resample, ResizeToFillShowsTheMiddle)
{
    std::mt19937 rng (17);
    auto im = randomImage (rng, 400, 200);
    SxImageRgbaBytes expected (300, 300);
    // To cover 300 x 300, the 200 rows are enlarged 1.5 times, which makes the picture 600 wide.
    // The middle 300 columns of that are source columns 100 to 299.
    expected.resampleFrom (*im, FloatBox (100, 0, 299, 199), expected.getClipBox(), 1);
    im->resizeToFill (FloatBox (0, 0, 299, 299), 1);
    ASSERT_EQ (im->width, 300);
    ASSERT_EQ (im->height, 300);
    // The cover mapping is (x + 150) * 2/3 rather than x * 2/3 + 100, so single-precision
    // rounding may move a byte by one.
    for (int i = 0; i < 300 * 300; ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_LE (std::abs (channel (im->pixels[i], k) - channel (expected.pixels[i], k)), 1) << i;
}

TEST (Resample, ShrinkToFit)
{
    SxImageRgbaBytes a (400, 200);
    // A box from 0 to 100 holds 101 pixels, and the height follows from the truncated edges: 74 -
    // 25 + 1 = 50.
    a.shrinkToFitInside (FloatBox (0, 0, 100, 100));
    EXPECT_EQ (a.width, 101); // spans 399 x 199 fitted into 100: (0, 25, 100, 74)
    EXPECT_EQ (a.height, 50);
    // A wide box takes the bounds' height and keeps its aspect: 200 x 100.
    SxImageRgbaBytes b (400, 200);
    b.shrinkToFitRect (FloatBox (0, 0, 99, 99));
    EXPECT_EQ (b.width, 200);
    EXPECT_EQ (b.height, 100);
    SxImageRgbaBytes c (50, 40);
    c.shrinkToFitRect (FloatBox (0, 0, 99, 99));
    EXPECT_EQ (c.width, 50) << "never enlarged";
}

TEST (Resample, Rotations)
{
    std::mt19937 rng (19);
    auto im = randomImage (rng, 3, 2);
    // The four-byte rotations return new images that the caller owns and leave the source as it
    // was, so all three start from the same picture. The one-byte rotations below turn the image
    // itself.
    std::unique_ptr<SxImageRgbaBytes> cw (im->rotateClockwise90()), ccw (im->rotateCounterClockwise90()),
        half (im->rotate180());
    ASSERT_EQ (cw->width, 2);
    ASSERT_EQ (cw->height, 3);
    EXPECT_EQ (cw->getPixel (1, 0), im->getPixel (0, 0)) << "top-right of the new image is the old top-left";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // For a source of width 3 and height 2, clockwise takes (x, y) to (1 - y, x),
            // counter-clockwise to (y, 2 - x), and the half turn to (2 - x, 1 - y). Unequal sides
            // make a mix-up of width and height show.
            EXPECT_EQ (cw->getPixel (2 - 1 - y, x), im->getPixel (x, y));
            EXPECT_EQ (ccw->getPixel (y, 3 - 1 - x), im->getPixel (x, y));
            EXPECT_EQ (half->getPixel (3 - 1 - x, 2 - 1 - y), im->getPixel (x, y));
        }

    SxImageAlphaByte m (3, 2);
    for (int i = 0; i < 6; ++i)
        m.pixels[i] = (juce::uint8) (i + 1);
    // The copies have to be taken before m is rotated, since it changes in place.
    SxImageAlphaByte m2 (m), m3 (m);
    m.rotateClockwise90();
    m2.rotateCounterClockwise90();
    m3.rotate180();
    ASSERT_EQ (m.width, 2);
    EXPECT_EQ (m.pixels[1], 1);          // (1, 0) of the new image = old (0, 0)
    EXPECT_EQ (m2.pixels[2 * 2 + 0], 1); // (0, 2) = old (0, 0)
    EXPECT_EQ (m3.pixels[5], 1);
}

TEST (Resample, CopyRegionClipsToBothImages)
{
    std::mt19937 rng (23);
    auto src = randomImage (rng, 20, 20);
    SxImageRgbaBytes dst (10, 10);
    // The point says where the box's first pixel lands. At (-5, -5) the first five columns and
    // rows fall outside, so the target's (0, 0) shows source pixel (5, 5).
    dst.copyRegionFrom (*src, FloatBox (0, 0, 19, 19), SxPoint (-5, -5));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ (dst.getPixel (x, y), src->getPixel (x + 5, y + 5));

    SxImageRgbaBytes same (20, 20);
    same.copyRegionFrom (*src, src->getClipBox(), SxPoint (0, 0));
    EXPECT_EQ (pixelsOf (same), pixelsOf (*src));

    SxImageAlphaByte a (6, 6), b (4, 4);
    for (int i = 0; i < 36; ++i)
        a.pixels[i] = (juce::uint8) i;
    FloatBox box (1.9f, 2.2f, 5.0f, 5.0f);
    // The truncated box starts at column 1, row 2 and lands at (1, 0), so columns keep their
    // number and rows move up by two: target (3, 3) is source (3, 5). Source columns 4 and 5 fall
    // off the right side, and target column 0 isn't touched.
    b.copyRegionFrom (a, box, SxPoint (1, 0));
    EXPECT_EQ (box, FloatBox (1, 2, 5, 5));
    EXPECT_EQ (b.pixels[0 * 4 + 1], a.pixels[2 * 6 + 1]);
    EXPECT_EQ (b.pixels[3 * 4 + 3], a.pixels[5 * 6 + 3]);
    EXPECT_EQ (b.pixels[0], 0);
}

TEST (Resample, UnclippedRegionCopyKeepsOnlyWhatLandsInBothImages)
{
    SxImageRgbaBytes src (4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.setPixel (argb (255, x * 40, y * 40, 7), x, y);
    // The box runs past the source's right and bottom edges, and the point puts its first column
    // left of the target.
    SxImageRgbaBytes dst (3, 3);
    // Source column c lands in column c - 2 and row r in row r - 1. Column 1 falls off the left
    // side, columns 2 and 3 arrive at 0 and 1, and column 4 doesn't exist, so target column 2
    // keeps its zeros.
    dst.copyRegionUnclipped (src, FloatBox (1, 1, 5, 5), SxPoint (-1, 0));
    for (int y = 0; y < 3; ++y)
    {
        EXPECT_EQ (dst.getPixel (0, y), src.getPixel (2, y + 1)) << y;
        EXPECT_EQ (dst.getPixel (1, y), src.getPixel (3, y + 1)) << y;
        EXPECT_EQ (dst.getPixel (2, y), 0u) << y;
    }
}

TEST (Resample, GreyRegionTileAndNinePatch)
{
    SxImageAlphaByte grey (3, 3);
    for (int i = 0; i < 9; ++i)
        grey.pixels[i] = (juce::uint8) (i * 20);
    SxImageRgbaBytes im (4, 4);
    // The region starts at the grey picture's index 4, value 80, and ends at index 8, value 160.
    // Each grey byte goes into all four channels, alpha included.
    im.copyGreyRegionFrom (grey, FloatBox (1, 1, 2, 2), SxPoint (0, 0));
    EXPECT_EQ (im.getPixel (0, 0), argb (80, 80, 80, 80));
    EXPECT_EQ (im.getPixel (1, 1), argb (160, 160, 160, 160));
    EXPECT_EQ (im.getPixel (2, 2), 0u);

    SxImageRgbaBytes tile (2, 2);
    tile.setPixel (0xffffffffu, 0, 0);
    SxImageRgbaBytes tiled (6, 6);
    tiled.tileFrom (tile, 1.0f);
    // At scale 1 the tile repeats every two pixels: (4, 2) falls on tile pixel (0, 0), the white
    // one, and (5, 2) on the empty (1, 0).
    EXPECT_EQ (tiled.getPixel (4, 2), 0xffffffffu);
    EXPECT_EQ (tiled.getPixel (5, 2), 0u);

    std::vector<std::unique_ptr<SxImageRgbaBytes>> owned;
    // Holds plain pointers for the call, while the vector above owns the pieces and must outlive
    // their use.
    std::vector<SxImageRgbaBytes*> pieces;
    for (int i = 0; i < 9; ++i)
    {
        owned.emplace_back (new SxImageRgbaBytes (2, 2));
        owned.back()->fill (argb (255, i * 20, 0, 0));
        pieces.push_back (owned.back().get());
    }
    SxImageRgbaBytes nine (20, 20);
    // Pieces are ordered row by row from the top left, with red 20 times their index. The corners
    // show pieces 0 and 8, the top middle piece 1, and the centre piece 4, whose red is 80.
    nine.drawNinePatch (pieces, 1.0f, FloatBox (0, 0, 19, 19));
    EXPECT_EQ (nine.getPixel (0, 0), argb (255, 0, 0, 0));
    EXPECT_EQ (nine.getPixel (10, 0), argb (255, 20, 0, 0));
    EXPECT_EQ (nine.getPixel (10, 10), argb (255, 80, 0, 0));
    EXPECT_EQ (nine.getPixel (19, 19), argb (255, 160, 0, 0));
}

TEST (Resample, GuardsOutsideTheRequiredRange)
{
    // A destination box without a whole pixel of width maps nothing instead of dividing by zero.
    std::mt19937 rng (31);
    auto src = randomImage (rng, 8, 8);
    SxImageRgbaBytes dst (4, 4);
    // From 1.0 to 0.5 the width is (int) (0.5 - 1.0 + 1) = 0 pixels, although the height is valid.
    // The destination must keep its zeros.
    dst.resampleFrom (*src, src->getClipBox(), FloatBox (1.0f, 0.0f, 0.5f, 3.0f), 3);
    for (auto p : pixelsOf (dst))
        EXPECT_EQ (p, 0u);

    // Resizing an image over a caller's pixels leaves those pixels alone and owns the new ones.
    std::vector<juce::uint32> foreign (16, 0x12345678u);
    SxImageRgbaBytes wrapped (4, 4, foreign.data());
    wrapped.resize (2, 2, 3);
    EXPECT_TRUE (wrapped.ownsPixels);
    // The wrapped pixels are all alike, so their average is the same word again. This shows that
    // the old pixels were read before the image switched to its own memory.
    EXPECT_EQ (wrapped.getPixel (1, 1), 0x12345678u);
    EXPECT_EQ (foreign[15], 0x12345678u);

    // One-byte samples outside the image are taken at the nearest edge.
    SxImageAlphaByte m (2, 2);
    m.pixels[0] = 10;
    m.pixels[1] = 20;
    m.pixels[2] = 30;
    m.pixels[3] = 40;
    juce::uint8 v = 0;
    EXPECT_EQ (m.sample (v, -3.0f, -3.0f, 1), 10);
    EXPECT_EQ (m.sample (v, 9.0f, 9.0f, 2), 40);
}
