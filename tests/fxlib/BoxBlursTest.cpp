// The box and fractional blurs against plain per-pixel means over a table of sizes, radii and
// boxes, in place and into a separate destination, and the mask arithmetic they share.
#include "BlurReference.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
struct BoxCase
{
    int w, h;
};
// Single pixels, rows and columns make a window hang over both sides at once, and all but the last
// size are smaller than the 35 x 35 window of radius 17. 257 and 131 leave remainders of 1 and 3
// when split into groups of eight.
const BoxCase boxSizes[] = { { 1, 1 }, { 1, 9 }, { 9, 1 }, { 7, 5 }, { 13, 11 }, { 257, 131 } };
const float boxRadii[] = { 0.0f, 0.4f, 0.5f, 1.0f, 2.7f, 3.4f, 17.0f };

// None, one inside, one touching the left and bottom edges and one reaching past the right.
std::vector<std::unique_ptr<FloatBox>> boxesFor (int w, int h)
{
    std::vector<std::unique_ptr<FloatBox>> boxes;
    // The null entry means no box, and box.get() hands it on as a null pointer.
    boxes.push_back (nullptr);
    // Box edges are inclusive and cut to whole numbers, so the extra 0.6 must not add a column: at
    // w = 7 the right edge is 5.6 and column 5 is the last one inside.
    boxes.push_back (
        std::make_unique<FloatBox> ((float) (w / 4), (float) (h / 4), (float) (w * 3 / 4) + 0.6f, (float) (h * 3 / 4)));
    boxes.push_back (std::make_unique<FloatBox> (0.0f, (float) (h / 2), (float) (w / 2), (float) (h - 1)));
    // Top -4 and right w + 10 lie outside the picture, so the blur has to clip them to 0 and w - 1
    // itself.
    boxes.push_back (std::make_unique<FloatBox> ((float) (w / 3), -4.0f, (float) (w + 10), (float) (h / 3)));
    return boxes;
}

std::string describe (const BoxCase& s, float radius, const FloatBox* box, bool inPlace)
{
    std::string d = std::to_string (s.w) + "x" + std::to_string (s.h) + " radius " + std::to_string (radius);
    d += box == nullptr ? " no box"
                        : " box " + std::to_string (box->left) + "," + std::to_string (box->top) + "," +
                              std::to_string (box->right) + "," + std::to_string (box->bottom);
    return d + (inPlace ? " in place" : " separate");
}

// Runs check (source, destination, inPlace) for every size, radius and box, in place and into a
// destination that starts with other content.
template <typename Check>
void forEveryBoxCase (Check check)
{
    // Goes up before each call, so every case has its own noise and still gets the same noise on
    // each run, which lets a failing case be repeated.
    int seed = 1;
    for (const auto& size : boxSizes)
        for (float radius : boxRadii)
            for (const auto& box : boxesFor (size.w, size.h))
                for (bool inPlace : { false, true })
                    check (size, radius, box.get(), inPlace, ++seed);
}
} // namespace

TEST (BoxBlurs, BoxBlurAlphaEqualsPlainMeans)
{
    // A fatal assertion inside the lambda returns from the lambda only, so the remaining cases
    // still run after a failure and each reports its own.
    forEveryBoxCase (
        [] (const BoxCase& s, float radius, const FloatBox* box, bool inPlace, int seed)
        {
            const SxImageAlphaByte source = blurref::randomMask (s.w, s.h, seed);
            // The destination's first content matters because pixels outside the box must keep it.
            // In place that is the source itself, otherwise it is unrelated noise from the negated
            // seed, which would show a pixel wrongly written or wrongly skipped.
            SxImageAlphaByte expected = inPlace ? SxImageAlphaByte (source) : blurref::randomMask (s.w, s.h, -seed);
            // Copied before the reference writes into expected, so both blurs start from the same
            // destination.
            SxImageAlphaByte actual (expected);
            // The reference reads the untouched source even for the in-place cases. An in-place
            // blur that read back its own output would therefore differ.
            blurref::boxAlpha (source, expected, radius, box);
            if (inPlace)
                boxBlurAlpha (actual, actual, radius, box);
            else
                boxBlurAlpha (source, actual, radius, box);
            ASSERT_TRUE (blurref::same (actual, expected)) << describe (s, radius, box, inPlace);
        });
}

TEST (BoxBlurs, BoxBlurAlphaEqualsPlainMeansOnEveryInstructionSetLevel)
{
    // Its destructor allows AVX2 again however the test body is left, so tests that run later do
    // not inherit the last setting of the loop.
    struct Restore
    {
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    for (bool avx2 : { false, true })
    {
        // Both passes use the same seeds and the same reference, so the two settings are held to
        // equal bytes as well as to the right ones.
        sxrows::allowAvx2 (avx2);
        forEveryBoxCase (
            [avx2] (const BoxCase& s, float radius, const FloatBox* box, bool inPlace, int seed)
            {
                const SxImageAlphaByte source = blurref::randomMask (s.w, s.h, seed);
                SxImageAlphaByte expected = inPlace ? SxImageAlphaByte (source) : blurref::randomMask (s.w, s.h, -seed);
                SxImageAlphaByte actual (expected);
                blurref::boxAlpha (source, expected, radius, box);
                if (inPlace)
                    boxBlurAlpha (actual, actual, radius, box);
                else
                    boxBlurAlpha (source, actual, radius, box);
                ASSERT_TRUE (blurref::same (actual, expected))
                    << describe (s, radius, box, inPlace) << (avx2 ? " avx2" : " sse2");
            });
    }
}

TEST (BoxBlurs, BoxBlurAlphaAroundTheWideRadiusLimit)
{
    // Half-widths up to 127 sum in integers, wider ones in floats; short pictures keep both exact.
    for (float radius : { 126.6f, 127.0f, 127.5f, 140.0f })
        for (bool withBox : { false, true })
        {
            // With 12 rows a window holds at most 300 * 12 * 255 = 918000, well below 2^24, up to
            // which a float holds every whole number. A much taller picture could round in the
            // float sums and stop matching the truncated exact means.
            const SxImageAlphaByte source = blurref::randomMask (300, 12, (int) radius);
            const FloatBox box (20.0f, 2.0f, 290.0f, 9.0f);
            // The noise left outside the box is compared too, so a write past its edges fails the
            // test.
            SxImageAlphaByte expected = blurref::randomMask (300, 12, 1);
            SxImageAlphaByte actual (expected);
            blurref::boxAlpha (source, expected, radius, withBox ? &box : nullptr);
            boxBlurAlpha (source, actual, radius, withBox ? &box : nullptr);
            ASSERT_TRUE (blurref::same (actual, expected)) << radius << (withBox ? " box" : "");
        }
}

// A radius from a saved record may be anything: every half-width from the larger side on takes
// the whole picture, infinity and 1e308 among them, and a radius that is no number copies.
TEST (BoxBlurs, BoxBlurAlphaOfHugeAndUnusableRadii)
{
    const SxImageAlphaByte source = blurref::randomMask (37, 23, 5);
    SxImageAlphaByte widest = blurref::randomMask (37, 23, 6);
    // From half-width 37 on, each window covers all 37 x 23 pixels, so widest holds one value
    // throughout. The reference stops at 37 because it casts the radius to int, which is undefined
    // for infinity or 3e38; its result stands for all the larger radii.
    blurref::boxAlpha (source, widest, 37.0f, nullptr);
    for (float radius : { 37.0f, 60.0f, 1.0e9f, 3.0e38f, INFINITY, (float) 1e308 })
    {
        SxImageAlphaByte actual = blurref::randomMask (37, 23, 6);
        boxBlurAlpha (source, actual, radius);
        ASSERT_TRUE (blurref::same (actual, widest)) << radius;
        // The in-place run starts from the source and must reach the same single value, although
        // every pixel it overwrites belongs to every other pixel's window.
        SxImageAlphaByte inPlace (source);
        boxBlurAlpha (inPlace, inPlace, radius);
        ASSERT_TRUE (blurref::same (inPlace, widest)) << radius;
    }
    for (float radius : { NAN, -INFINITY, -5.0f })
    {
        // Starts as other noise, so a call that returned without writing would not pass for a
        // copy.
        SxImageAlphaByte actual = blurref::randomMask (37, 23, 6);
        boxBlurAlpha (source, actual, radius);
        ASSERT_TRUE (blurref::same (actual, source)) << radius;
    }
}

TEST (BoxBlurs, BoxBlurPlane16EqualsPlainMeans)
{
    forEveryBoxCase (
        [] (const BoxCase& s, float radius, const FloatBox* box, bool inPlace, int seed)
        {
            juce::Random random (seed);
            Plane16 source (s.w, s.h), expected (s.w, s.h);
            for (int i = 0; i < s.w * s.h; ++i)
            {
                source.data[i] = (std::uint16_t) random.nextInt (65536);
                expected.data[i] = inPlace ? source.data[i] : (std::uint16_t) random.nextInt (65536);
            }
            // Has to be taken before the loops below overwrite expected, since it carries the
            // starting content of the destination.
            Plane16 actual (expected);
            const int r = (int) (radius + 0.5f);
            const blurref::Rect out = blurref::clipBox (box, s.w, s.h);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                {
                    // With a half-width of 0 the whole plane is copied and the box is ignored, the
                    // same rule as for masks.
                    if (r < 1)
                        expected.data[y * s.w + x] = source.data[y * s.w + x];
                    else if (blurref::inside (out, x, y))
                    {
                        double sum;
                        int count;
                        blurref::windowSum ([&] (int i, int j) { return source.data[j * s.w + i]; }, s.w, s.h, x, y, r,
                                            sum, count);
                        // The mean is truncated, not rounded. The largest window sums 35 * 35 *
                        // 65535 = 80280375, which a double holds exactly, so the only loss is in
                        // the whole-number division.
                        expected.data[y * s.w + x] = (std::uint16_t) ((std::int64_t) sum / count);
                    }
                }
            if (inPlace)
                boxBlurPlane16 (actual, actual, radius, box);
            else
                boxBlurPlane16 (source, actual, radius, box);
            for (int i = 0; i < s.w * s.h; ++i)
                ASSERT_EQ (actual.data[i], expected.data[i]) << describe (s, radius, box, inPlace) << " at " << i;
        });
}

TEST (BoxBlurs, BoxBlurFloatPlaneEqualsPlainMeans)
{
    // Samples on a 1/16 grid keep every sum below 2^24 sixteenths and so exact, so the result must be the exact sum times
    // (1 / count) in single precision, bit for bit, whatever order the sums were formed in.
    forEveryBoxCase (
        [] (const BoxCase& s, float radius, const FloatBox* box, bool inPlace, int seed)
        {
            juce::Random random (seed);
            FloatPlane source (s.w, s.h), expected (s.w, s.h);
            for (int i = 0; i < s.w * s.h; ++i)
            {
                // A sample is at most 4095 sixteenths, so the 35 x 35 window of radius 17 reaches
                // 1225 * 4095 = 5016375 of them, under the 2^24 = 16777216 limit. A wider range or
                // radius has to stay under it too.
                source.data[i] = (float) random.nextInt (256 * 16) / 16.0f;
                // Sources are never negative, so these values mark samples that were not written,
                // and each differs from its neighbours so that a shifted one shows as well.
                expected.data[i] = inPlace ? source.data[i] : -1.0f - (float) i;
            }
            FloatPlane actual (expected);
            // The float plane has no copying case: a radius of 0 or 0.4 still takes the 3 x 3
            // mean, unlike the mask and Plane16 blurs.
            const int r = std::max ((int) (radius + 0.5f), 1);
            const blurref::Rect out = blurref::clipBox (box, s.w, s.h);
            for (int y = out.top; y <= out.bottom; ++y)
                for (int x = out.left; x <= out.right; ++x)
                {
                    double sum;
                    int count;
                    blurref::windowSum ([&] (int i, int j) { return source.data[j * s.w + i]; }, s.w, s.h, x, y, r, sum,
                                        count);
                    expected.data[y * s.w + x] = (float) sum * (1.0f / (float) count);
                }
            if (inPlace)
                boxBlurFloatPlane (actual, actual, radius, box);
            else
                boxBlurFloatPlane (source, actual, radius, box);
            for (int i = 0; i < s.w * s.h; ++i)
                ASSERT_EQ (actual.data[i], expected.data[i]) << describe (s, radius, box, inPlace) << " at " << i;
        });
}

TEST (BoxBlurs, BoxBlurFloatPlaneOnArbitraryFloatsStaysNearTheMean)
{
    juce::Random random (5);
    FloatPlane source (257, 131), out (257, 131);
    // Values of both signs from -500 to 500 have no common grid, so float sums round here and only
    // closeness can be asked for.
    for (int i = 0; i < 257 * 131; ++i)
        source.data[i] = random.nextFloat() * 1000.0f - 500.0f;
    for (float radius : { 0.0f, 3.4f, 17.0f })
    {
        boxBlurFloatPlane (source, out, radius, nullptr);
        const int r = std::max ((int) (radius + 0.5f), 1);
        // Each check adds up to 1225 samples afresh, so only every fifth row and third column is
        // looked at; row 0, column 0 and the last row, 130, are among them.
        for (int y = 0; y < 131; y += 5)
            for (int x = 0; x < 257; x += 3)
            {
                double sum;
                int count;
                blurref::windowSum ([&] (int i, int j) { return source.data[j * 257 + i]; }, 257, 131, x, y, r, sum,
                                    count);
                ASSERT_NEAR (out.data[y * 257 + x], sum / count, 0.01) << radius << " at " << x << "," << y;
            }
    }
}

TEST (BoxBlurs, BoxBlurFloatPlaneRoundsAsTheOneRowRunningSums)
{
    // On arbitrary floats the sums round, so the result depends on their order: it must be that of
    // the rule, one row at a time (column sums: the entering row added, then the leaving row taken
    // away; the window: the entering column added, then the leaving one taken away).
    juce::Random random (12);
    const int w = 61, h = 23;
    FloatPlane source (w, h);
    for (int i = 0; i < w * h; ++i)
        source.data[i] = random.nextFloat() * 1000.0f - 300.0f;
    for (float radius : { 0.0f, 2.7f, 9.0f })
        for (const auto& box : boxesFor (w, h))
        {
            const int r = std::max ((int) (radius + 0.5f), 1);
            const blurref::Rect out = blurref::clipBox (box.get(), w, h);
            FloatPlane expected (w, h), actual (w, h);
            // The columns that a window of some output pixel can reach; sums for others would
            // never be read.
            const int firstCol = std::max (out.left - r, 0), lastCol = std::min (out.right + r, w - 1);
            std::vector<float> column ((size_t) w, 0.0f);
            // The first sums also take in the row that the first output row will remove, so that
            // row goes through the same add and subtract steps as the others. With out.top = 11
            // and r = 3, rows 7 to 13 are loaded here, then y = 11 adds row 14 and takes row 7
            // away, leaving 8 to 14.
            for (int row = std::max (out.top - r - 1, 0); row <= out.top + r - 1 && row < h; ++row)
                for (int c = firstCol; c <= lastCol; ++c)
                    column[(size_t) c] += source.data[row * w + c];
            for (int y = out.top; y <= out.bottom; ++y)
            {
                // The column sums run on from one output row to the next and are never rebuilt, so
                // their rounding builds up down the plane and is part of the expected floats.
                for (int c = firstCol; c <= lastCol; ++c)
                {
                    if (y + r < h)
                        column[(size_t) c] += source.data[(y + r) * w + c];
                    if (y - r - 1 >= 0)
                        column[(size_t) c] -= source.data[(y - r - 1) * w + c];
                }
                const int rows = std::min (y + r, h - 1) - std::max (y - r, 0) + 1;
                // The window sum, unlike the column sums, starts again on every row, so no
                // rounding passes along from the end of one row to the start of the next.
                float sum = 0.0f;
                // Stops one column short, as the first x adds column x + r itself. With out.left =
                // 20 and r = 3, columns 17 to 22 are summed here and x = 20 adds 23.
                for (int c = firstCol; c <= std::min (out.left + r - 1, w - 1); ++c)
                    sum += column[(size_t) c];
                for (int x = out.left; x <= out.right; ++x)
                {
                    if (x + r < w)
                        sum += column[(size_t) (x + r)];
                    // Columns before firstCol were never added, so they must not be taken away. In
                    // the same example x = 20 removes nothing and x = 21 removes column 17.
                    if (x - r - 1 >= firstCol)
                        sum -= column[(size_t) (x - r - 1)];
                    const int count = rows * (std::min (x + r, w - 1) - std::max (x - r, 0) + 1);
                    // Multiplying by the rounded reciprocal can give another last bit than
                    // dividing by count, and the comparison below is exact.
                    expected.data[y * w + x] = sum * (1.0f / (float) count);
                }
            }
            boxBlurFloatPlane (source, actual, radius, box.get());
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ (actual.data[i], expected.data[i]) << radius << " at " << i;
        }
}

TEST (BoxBlurs, BoxBlurFloatPlaneEightRowFormEqualsTheFourRowForm)
{
    // Where the processor has AVX2 the float box mean takes eight rows a pass; its floats must be
    // those of the SSE2 form, bit for bit, on arbitrary values (where the order of the sums shows),
    // odd sizes whose rows and columns do not fill whole groups of eight, every box and in place.
    struct Size
    {
        int w, h;
    };
    // Nine, 17, 19, 203 and 301 all leave a remainder after groups of eight, and the one-pixel
    // sides never fill a group at all.
    for (const Size size : { Size { 1, 1 }, Size { 1, 19 }, Size { 19, 1 }, Size { 9, 17 }, Size { 301, 203 } })
    {
        juce::Random random (size.w * 1000 + size.h);
        FloatPlane source (size.w, size.h);
        for (int i = 0; i < size.w * size.h; ++i)
            source.data[i] = random.nextFloat() * 1000.0f - 300.0f;
        // 40 is wider than all but the last size and 400 is wider than that one too, so windows
        // clipped on every side are covered.
        for (float radius : { 0.0f, 1.0f, 2.7f, 9.0f, 40.0f, 400.0f })
            for (const auto& box : boxesFor (size.w, size.h))
                for (bool inPlace : { false, true })
                {
                    FloatPlane four (source), eight (source);
                    for (auto* plane : { &four, &eight })
                        for (int i = 0; i < size.w * size.h; ++i)
                            plane->data[i] = inPlace ? source.data[i] : -7.0f;
                    sxrows::allowAvx2 (false);
                    boxBlurFloatPlane (inPlace ? four : source, four, radius, box.get());
                    // Allowed again before any assertion runs. A failure below leaves the test at
                    // once, and the setting must not stay off for the tests after it.
                    sxrows::allowAvx2 (true);
                    boxBlurFloatPlane (inPlace ? eight : source, eight, radius, box.get());
                    for (int i = 0; i < size.w * size.h; ++i)
                        ASSERT_EQ (std::memcmp (&four.data[i], &eight.data[i], sizeof (float)), 0)
                            << size.w << " x " << size.h << " r " << radius << (inPlace ? " in place" : "") << " at "
                            << i;
                }
    }
}

TEST (BoxBlurs, CosineBlurEqualsPlainWeightedMeans)
{
    forEveryBoxCase (
        [] (const BoxCase& s, float radius, const FloatBox* box, bool inPlace, int seed)
        {
            juce::Random random (seed);
            FloatPlane source (s.w, s.h), expected (s.w, s.h);
            for (int i = 0; i < s.w * s.h; ++i)
            {
                source.data[i] = random.nextFloat() * 255.0f;
                expected.data[i] = inPlace ? source.data[i] : -7.0f;
            }
            FloatPlane actual (expected);
            // No minimum of 1 here, unlike the float box blur: half-width 0 leaves the single
            // weight 1 and gives the source back.
            const int r = (int) (radius + 0.5f);
            // A raised cosine that is 1 at the centre and would reach 0 at r + 1, so every sample
            // within r counts. For r = 1 the weights are 0.5, 1 and 0.5.
            auto weight = [r] (int k) { return (double) (float) ((std::cos (k * 3.141592 / (r + 1)) + 1.0) * 0.5); };
            const blurref::Rect out = blurref::clipBox (box, s.w, s.h);
            for (int y = out.top; y <= out.bottom; ++y)
                for (int x = out.left; x <= out.right; ++x)
                {
                    // Dividing by the weights actually used keeps the edges from darkening. For r
                    // = 1 the full window weighs 2 * 2 = 4, while a corner weighs only 1.5 * 1.5 =
                    // 2.25.
                    double num = 0.0, den = 0.0;
                    for (int j = std::max (y - r, 0); j <= std::min (y + r, s.h - 1); ++j)
                        for (int i = std::max (x - r, 0); i <= std::min (x + r, s.w - 1); ++i)
                        {
                            num += weight (i - x) * weight (j - y) * source.data[j * s.w + i];
                            den += weight (i - x) * weight (j - y);
                        }
                    expected.data[y * s.w + x] = (float) (num / den);
                }
            if (inPlace)
                cosineBlurFloatPlane (actual, actual, radius, box);
            else
                cosineBlurFloatPlane (source, actual, radius, box);
            for (int i = 0; i < s.w * s.h; ++i)
                ASSERT_NEAR (actual.data[i], expected.data[i], 2.0e-3f)
                    << describe (s, radius, box, inPlace) << " at " << i;
        });
}

TEST (BoxBlurs, CosineBlurKeepsValuesAtSmallRadiiAndRefusesNegativeOnes)
{
    juce::Random random (9);
    FloatPlane source (23, 17);
    for (int i = 0; i < 23 * 17; ++i)
        source.data[i] = random.nextFloat();
    // Adding 0.5 and truncating gives half-width 0 for all three, and the one-weight kernel has to
    // return each float unchanged, not merely close.
    for (float radius : { 0.4f, 0.0f, -0.5f })
    {
        FloatPlane out (23, 17);
        cosineBlurFloatPlane (source, out, radius, nullptr);
        for (int i = 0; i < 23 * 17; ++i)
            ASSERT_EQ (out.data[i], source.data[i]) << radius;
    }
    // Below -0.5 there is no kernel: nothing is written.
    for (float radius : { -0.6f, -3.0f, std::nanf ("") })
    {
        FloatPlane out (23, 17);
        // The source lies between 0 and 1, so 42 cannot come from any mean of it and a single
        // write would show.
        for (int i = 0; i < 23 * 17; ++i)
            out.data[i] = 42.0f;
        cosineBlurFloatPlane (source, out, radius, nullptr);
        for (int i = 0; i < 23 * 17; ++i)
            ASSERT_EQ (out.data[i], 42.0f) << radius;
    }
}

TEST (BoxBlurs, FractionalBlursFollowTheirBoxBlurs)
{
    // Covers each branch of blurAlpha's rule: a copy at 0, one box or a mix of two below 3, and
    // two passes at half the radius from 3 on, with 2.99 and 3 on either side of that change.
    const float radii[] = { 0.0f, 0.3f, 0.5f, 1.0f, 1.5f, 2.5f, 2.99f, 3.0f, 3.5f, 4.2f, 7.0f, 17.0f, 17.6f };
    for (const auto& s : boxSizes)
        for (float radius : radii)
            for (bool inPlace : { false, true })
            {
                const SxImageAlphaByte source = blurref::randomMask (s.w, s.h, s.w * 1000 + (int) (radius * 10));
                SxImageAlphaByte expected (s.w, s.h);
                blurref::blurAlpha (source, expected, radius);
                SxImageAlphaByte actual (source);
                if (inPlace)
                    blurAlpha (actual, actual, radius);
                else
                    blurAlpha (source, actual, radius);
                ASSERT_TRUE (blurref::same (actual, expected))
                    << "blurAlpha " << s.w << "x" << s.h << " radius " << radius << (inPlace ? " in place" : "");

                // smoothBlurAlpha mixes the fractional blurs of the floor and the ceiling radius.
                const float f = 1.0f - (std::ceil (radius) - radius);
                SxImageAlphaByte smoothExpected (s.w, s.h);
                // A whole radius gives f = 1 and needs no mixing; 3.5 gives f = 1 - (4 - 3.5) =
                // 0.5.
                if (radius <= 0.0f || f == 1.0f)
                    blurref::blurAlpha (source, smoothExpected, radius);
                else
                {
                    SxImageAlphaByte ceiling (s.w, s.h);
                    blurref::blurAlpha (source, ceiling, std::ceil (radius));
                    // The cast is the floor, as radius is positive here. Below 1 it gives 0, for
                    // which the fractional blur is a copy, so 0.3 mixes the source with the blur
                    // of radius 1.
                    blurref::blurAlpha (source, smoothExpected, (float) (int) radius);
                    // The first mask is moved towards the second by f, so the floor blur has to be
                    // the one changed; swapping them would give it the weight f instead of 1 - f.
                    blurref::mix (smoothExpected, ceiling, f);
                }
                SxImageAlphaByte smooth (source);
                if (inPlace)
                    smoothBlurAlpha (smooth, smooth, radius);
                else
                    smoothBlurAlpha (source, smooth, radius);
                ASSERT_TRUE (blurref::same (smooth, smoothExpected))
                    << "smoothBlurAlpha " << s.w << "x" << s.h << " radius " << radius << (inPlace ? " in place" : "");
            }
}

TEST (BoxBlurs, FractionalBlurExamples)
{
    const SxImageAlphaByte source = blurref::randomMask (40, 30, 77);
    auto box = [&] (float radius)
    {
        SxImageAlphaByte out (40, 30);
        boxBlurAlpha (source, out, radius);
        return out;
    };
    // 2.5: the 5 x 5 mean moved half way (d = 128) towards the 7 x 7 mean.
    SxImageAlphaByte expected = box (2.0f);
    expected.mixWith (box (3.0f), 0.5f);
    SxImageAlphaByte actual (40, 30);
    blurAlpha (source, actual, 2.5f);
    EXPECT_TRUE (blurref::same (actual, expected));
    // 3: two passes of the 5 x 5 box.
    SxImageAlphaByte twice = box (2.0f);
    // The second pass runs in place and therefore relies on the box blur reading only values from
    // before the call.
    boxBlurAlpha (twice, twice, 2.0f);
    blurAlpha (source, actual, 3.0f);
    EXPECT_TRUE (blurref::same (actual, twice));
    // 0.3: the source moved by d = 76 towards the 3 x 3 mean.
    SxImageAlphaByte light (source);
    const SxImageAlphaByte three = box (1.0f);
    for (int i = 0; i < 40 * 30; ++i)
        light.pixels[i] = (juce::uint8) ((source.pixels[i] * 180 + three.pixels[i] * 76 + 127) >> 8);
    blurAlpha (source, actual, 0.3f);
    EXPECT_TRUE (blurref::same (actual, light));
    // smoothBlurAlpha: 3.5 and 3 are both two 5 x 5 passes.
    SxImageAlphaByte a (40, 30), b (40, 30);
    // 3.5 mixes the blurs of 3 and 4, whose passes of radius 1.5 and 2 both have half-width 2.
    // Mixing two equal masks changes nothing, since (256 * v + 127) >> 8 is v.
    smoothBlurAlpha (source, a, 3.5f);
    smoothBlurAlpha (source, b, 3.0f);
    EXPECT_TRUE (blurref::same (a, b));
}

TEST (BoxBlurs, ConstantPicturesStayConstantUnderEveryBlur)
{
    for (const auto& s : boxSizes)
        for (float radius : boxRadii)
        {
            SxImageAlphaByte mask (s.w, s.h);
            std::fill (mask.pixels, mask.pixels + s.w * s.h, (juce::uint8) 173);
            SxImageAlphaByte out (s.w, s.h);
            // All entries of the list need one type, so the unary plus turns each lambda into a
            // function pointer with boxBlurAlpha's signature. The two fractional blurs take no box
            // and drop that argument.
            for (auto blur : { boxBlurAlpha,
                               +[] (const SxImageAlphaByte&a, SxImageAlphaByte&b, float r, const FloatBox*)
                               { blurAlpha (a, b, r); },
                               +[] (const SxImageAlphaByte&a, SxImageAlphaByte&b, float r, const FloatBox*)
                               { smoothBlurAlpha (a, b, r); } })
            {
                // A call through a function pointer has no default arguments, so the null box has
                // to be written out.
                blur (mask, out, radius, nullptr);
                // Every window sums to 173 * count, so truncation loses nothing at any edge, and a
                // mean divided by a wrong count would show at once.
                for (int i = 0; i < s.w * s.h; ++i)
                    ASSERT_EQ (out.pixels[i], 173) << s.w << "x" << s.h << " " << radius;
            }
            Plane16 p (s.w, s.h), pOut (s.w, s.h);
            // 40000 does not fit in a signed sixteen-bit number, so a sample handled as signed on
            // the way would come out changed.
            std::fill (p.data, p.data + s.w * s.h, (std::uint16_t) 40000);
            boxBlurPlane16 (p, pOut, radius);
            FloatPlane f (s.w, s.h), fOut (s.w, s.h), cOut (s.w, s.h);
            std::fill (f.data, f.data + s.w * s.h, 0.3f);
            boxBlurFloatPlane (f, fOut, radius);
            cosineBlurFloatPlane (f, cOut, radius);
            for (int i = 0; i < s.w * s.h; ++i)
            {
                ASSERT_EQ (pOut.data[i], 40000);
                // 0.3 has no exact float form and its sums round, so the float blurs only have to
                // come close, while the integer planes above must match exactly.
                ASSERT_NEAR (fOut.data[i], 0.3f, 1.0e-6f);
                ASSERT_NEAR (cOut.data[i], 0.3f, 1.0e-6f);
            }
        }
}

TEST (BoxBlurs, SmoothBlurOfColourMixesItsFractionalBlurs)
{
    // With the last argument false, no alphas are forced to 0, though the random draw may still
    // give some.
    const auto source = blurref::randomPicture (31, 19, 3, false);
    for (float radius : { 0.0f, 0.6f, 2.0f, 3.5f, 5.25f })
    {
        // Expected is put together from the library's own fractional blur and mixWith, so this
        // test checks how smoothBlur combines them and not whether those two are right.
        SxImageRgbaBytes expected (31, 19), actual (source);
        const float f = 1.0f - (std::ceil (radius) - radius);
        if (radius <= 0.0f || f == 1.0f)
            blurWithFractionalRadius (source, expected, radius);
        else
        {
            SxImageRgbaBytes ceiling (31, 19);
            blurWithFractionalRadius (source, ceiling, std::ceil (radius));
            // Below 1 the floor is 0 and the source itself is the lower end of the mix: 0.6 moves
            // the source about 0.6 of the way towards the blur of radius 1.
            if ((int) radius < 1)
                expected.copyFrom (source);
            else
                blurWithFractionalRadius (source, expected, (float) (int) radius);
            expected.mixWith (ceiling, f, nullptr);
        }
        smoothBlur (actual, actual, radius);
        EXPECT_TRUE (blurref::same (actual, expected)) << radius;
    }
}

TEST (BoxBlurs, Plane16FromAMaskAndCopies)
{
    SxImageAlphaByte mask (3, 2);
    mask.pixels[0] = 0;
    mask.pixels[1] = 1;
    mask.pixels[5] = 255;
    const Plane16 p (mask);
    // A mask value v becomes 256 * v + 255, which puts it in the high byte with the low byte full:
    // 0 gives 255, 1 gives 511 and 255 gives 65535.
    EXPECT_EQ (p.data[0], 255);
    EXPECT_EQ (p.data[1], 511);
    EXPECT_EQ (p.data[5], 65535);
    Plane16 larger (5, 4);
    larger.copyFrom (p);
    EXPECT_EQ (larger.data[1], 511);
    // Rows are copied to rows although the widths differ: column 2 of row 1 is index 3 + 2 = 5 in
    // the source and 5 + 2 = 7 here.
    EXPECT_EQ (larger.data[5 + 2], 65535);
    // Column 3 lies past the source's three columns and keeps its starting 0; a copy that ran on
    // without regard to width would put a source sample there.
    EXPECT_EQ (larger.data[3], 0);
}

TEST (MaskArithmetic, MixWith)
{
    struct Case
    {
        int from, to;
        float amount;
        int expected;
    };
    // The weight is d = trunc(amount * 256), and adding 127 before the shift sends exact halves
    // down: 10 towards 11 gives (1280 + 1408 + 127) >> 8 = 10. For 100 towards 200 by 0.25, d = 64
    // and 32127 >> 8 = 125.
    const Case cases[] = {
        { 0, 255, 0.5f, 127 }, { 255, 0, 0.5f, 127 },  { 10, 11, 0.5f, 10 },   { 100, 200, 0.25f, 125 },
        { 37, 200, 0.0f, 37 }, { 37, 200, 1.0f, 200 }, { 200, 37, 0.3f, 152 }, // (200 * 180 + 37 * 76 + 127) >> 8
    };
    for (const auto& c : cases)
    {
        SxImageAlphaByte a (2, 1), b (2, 1);
        // The values sit in the second pixel, so mixing only the first one would fail.
        a.pixels[1] = (juce::uint8) c.from;
        b.pixels[1] = (juce::uint8) c.to;
        a.mixWith (b, c.amount);
        EXPECT_EQ (a.pixels[1], c.expected) << c.from << " towards " << c.to << " by " << c.amount;
    }
}

TEST (MaskArithmetic, MultiplyByMask)
{
    const SxImageAlphaByte image = blurref::randomMask (9, 7, 4);
    const SxImageAlphaByte mask = blurref::randomMask (9, 7, 5);
    // none is left as constructed and has to be all 0 for the second check below, where every
    // product must vanish.
    SxImageAlphaByte full (9, 7), none (9, 7);
    std::fill (full.pixels, full.pixels + 63, (juce::uint8) 255);
    SxImageAlphaByte a (image);
    // Full mask values multiply by exactly 1, so a is still the image when the empty mask is
    // applied next.
    a.multiplyByMask (full, nullptr);
    EXPECT_TRUE (blurref::same (a, image));
    a.multiplyByMask (none, nullptr);
    EXPECT_TRUE (blurref::same (a, none));

    // The right edge 20 lies past the nine columns and has to be clipped, and the bottom 3.9 is
    // cut to 3, so rows 1 to 3 from column 2 on are multiplied.
    const FloatBox box (2.0f, 1.0f, 20.0f, 3.9f);
    SxImageAlphaByte b (image);
    b.multiplyByMask (mask, &box);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const int v = image.pixels[y * 9 + x];
            // The mask is divided by 255 in float before the product is truncated: mask 128 on 100
            // gives 50.196, hence 50. Pixels outside the box keep their value.
            const int expected =
                x >= 2 && y >= 1 && y <= 3 ? (int) ((float) mask.pixels[y * 9 + x] / 255.0f * (float) v) : v;
            ASSERT_EQ (b.pixels[y * 9 + x], expected) << x << "," << y;
        }
}
