// The stack, alpha-weighted, motion and Gaussian blurs against plain per-pixel forms of their rules.
#include "BlurReference.h"
#include "fxlib/blur/FxGaussianBlur.h"
#include "fxlib/blur/FxRgbaBlurs.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Compares the fast blurs byte for byte with slow versions that compute each output pixel afresh.
// The plain forms in the first part repeat the rounding, edge handling and order of passes of each
// rule, because a difference of one in a byte fails a test. The tests then run seeded pictures
// through many sizes and radii, both in place and into a destination filled with unrelated pixels,
// so that stale output is noticed. Some switch AVX2 off and on, a setting that outlasts the call,
// and restore it when they end.
struct PictureSize
{
    int w, h;
};
// Single pixels, columns and rows make the window pass the edges on both sides, as does 7 x 5 with
// a radius of 17. The odd sizes of the last picture leave remainders in loops that take several
// pixels at a time.
const PictureSize rgbaSizes[] = { { 1, 1 }, { 1, 9 }, { 9, 1 }, { 7, 5 }, { 257, 131 } };

// The stack blur's rule: tent sums with clamped positions, rows then columns, each divided by
// (r + 1)^2 with truncation.
SxImageRgbaBytes plainStackBlur (const SxImageRgbaBytes& src, int r)
{
    // The tent weights add up to (r + 1)^2: for r = 2 they are 1, 2, 3, 2, 1, together 9.
    const int w = src.width, h = src.height, div = (r + 1) * (r + 1);
    std::vector<int> rows ((size_t) w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum +=
                        (r + 1 - std::abs (i)) * blurref::channel (src.getPixel (std::clamp (x + i, 0, w - 1), y), c);
                // The quotient is truncated here and again after the columns. One division by the
                // squared divisor at the end would give other bytes.
                rows[((size_t) y * w + x) * 4 + c] = sum / div;
            }
    SxImageRgbaBytes out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int v[4];
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += (r + 1 - std::abs (i)) * rows[((size_t) std::clamp (y + i, 0, h - 1) * w + x) * 4 + c];
                v[c] = sum / div;
            }
            out.setPixel (blurref::word (v), x, y);
        }
    return out;
}

// The alpha-weighted box blur's rule, with fresh sums for each window.
SxImageRgbaBytes plainAlphaWeighted (const SxImageRgbaBytes& src, int r)
{
    const int w = src.width, h = src.height;
    SxImageRgbaBytes out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            long long n = 0, a = 0, sums[3] = {};
            // The window is cut off at the edges, not filled with repeated edge pixels, so a
            // corner with r = 1 averages four pixels.
            for (int j = std::max (y - r, 0); j <= std::min (y + r, h - 1); ++j)
                for (int i = std::max (x - r, 0); i <= std::min (x + r, w - 1); ++i)
                {
                    const juce::uint32 p = src.getPixel (i, j);
                    const int alpha = blurref::channel (p, 0);
                    ++n;
                    a += alpha;
                    for (int c = 0; c < 3; ++c)
                        sums[c] += (long long) blurref::channel (p, c + 1) * alpha;
                }
            // Alpha is the mean over the pixel count, while colours are divided by the alpha sum.
            // A window with a little alpha, such as a sum of 4 over nine pixels, gets alpha 0 but
            // keeps its colours; a sum of 0 gives a zero word and avoids dividing by it.
            int v[4] = { (int) (a / n), 0, 0, 0 };
            if (a > 0)
                for (int c = 0; c < 3; ++c)
                    v[c + 1] = (int) (sums[c] / a);
            else
                v[0] = 0;
            out.setPixel (blurref::word (v), x, y);
        }
    return out;
}

// The motion blur's rule, walking each pixel's line step by step as the rule says.
SxImageRgbaBytes plainMotionBlur (const SxImageRgbaBytes& src, const SxImageRgbaBytes& before, float distance,
                                  float angle, bool both)
{
    // The walk takes n samples along a line whose direction is truncated to whole pixels. Distance
    // 5 at angle 0.4 gives dx = 4 and dy = 1, and the samples are (0, 0), (1, 0), (2, 1), (3, 1)
    // and (4, 1) from the pixel.
    const int n = (int) distance;
    const int dx = (int) ((double) std::cos (angle) * n), dy = (int) ((double) std::sin (angle) * n);
    const int w = src.width, h = src.height;
    // The result starts as the destination's earlier content, because where the mean alpha is 0
    // its colour bytes stay.
    SxImageRgbaBytes out (before);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            long long count = 0, a = 0, sums[3] = {};
            // The second direction starts from the pixel again, so with both directions the pixel
            // itself counts twice.
            for (int direction = 0; direction < (both ? 2 : 1); ++direction)
            {
                const int ddx = direction == 0 ? dx : -dx, ddy = direction == 0 ? dy : -dy;
                const int sx = ddx > 0 ? 1 : (ddx < 0 ? -1 : 0), sy = ddy > 0 ? 1 : (ddy < 0 ? -1 : 0);
                const int adx = std::abs (ddx), ady = std::abs (ddy);
                int px = x, py = y;
                int error = adx >= ady ? 2 * ady - adx : 2 * adx - ady;
                for (int k = 0; k < n; ++k)
                {
                    // Leaving the picture ends this direction for good. The mean is then taken
                    // over fewer samples; nothing is repeated from the edge.
                    if (px < 0 || py < 0 || px >= w || py >= h)
                        break;
                    const juce::uint32 p = src.getPixel (px, py);
                    ++count;
                    a += blurref::channel (p, 0);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += (long long) blurref::channel (p, c + 1) * blurref::channel (p, 0);
                    if (adx >= ady)
                    {
                        // Short distances can truncate both dx and dy to 0, as distance 1 at angle
                        // 0.4 does. The error is then 0 and would never fall, so without the test
                        // on adx this loop would not end.
                        while (error >= 0 && adx > 0)
                        {
                            py += sy;
                            error -= 2 * adx;
                        }
                        px += sx;
                        error += 2 * ady;
                    }
                    else
                    {
                        while (error >= 0 && ady > 0)
                        {
                            px += sx;
                            error -= 2 * ady;
                        }
                        py += sy;
                        error += 2 * adx;
                    }
                }
            }
            // The start pixel lies inside the picture, so the count is at least 1 as long as the
            // distance is 1 or more. Smaller distances must not reach this function.
            const int alpha = (int) (a / count);
            // The truncated mean is tested, not the sum: a faint alpha that averages below 1 also
            // clears the alpha byte and leaves the destination's colours. The same branch keeps a
            // sum of 0 out of the divisions below.
            if (alpha == 0)
                out.setPixel (out.getPixel (x, y) & 0xffffff00u, x, y);
            else
            {
                const int v[4] = { alpha, (int) (sums[0] / a), (int) (sums[1] / a), (int) (sums[2] / a) };
                out.setPixel (blurref::word (v), x, y);
            }
        }
    return out;
}

// Columns then rows, each output sum of K(i) * v(p + i) over i = -h..h - 1 with clamped positions,
// divided by the sum of those taps.
SxImageAlphaByte plainGaussian (const SxImageAlphaByte& src, const std::vector<int>& taps, int h)
{
    // The kernel has 2h + 1 taps but the loops stop at h - 1, so the last tap counts neither in
    // the sums nor in the total. For sigma 1 the total is 0 + 2 + 34 + 154 + 255 + 154 + 34 + 2 =
    // 635.
    long long total = 0;
    for (int i = -h; i < h; ++i)
        total += taps[(size_t) (i + h)];
    const int w = src.width, ht = src.height;
    SxImageAlphaByte columns (w, ht), out (w, ht);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x)
        {
            long long sum = 0;
            for (int i = -h; i < h; ++i)
                sum += taps[(size_t) (i + h)] * (long long) src.pixels[std::clamp (y + i, 0, ht - 1) * w + x];
            // The column result is cut down to a byte before the rows read it, so swapping the
            // passes or keeping fractions would change the output.
            columns.pixels[y * w + x] = (juce::uint8) (sum / total);
        }
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x)
        {
            long long sum = 0;
            for (int i = -h; i < h; ++i)
                sum += taps[(size_t) (i + h)] * (long long) columns.pixels[y * w + std::clamp (x + i, 0, w - 1)];
            out.pixels[y * w + x] = (juce::uint8) (sum / total);
        }
    return out;
}
} // namespace

TEST (RgbaBlurs, StackBlurEqualsTheTentRule)
{
    int seed = 0;
    for (const auto& s : rgbaSizes)
        for (float radius : { 0.0f, 0.9f, 1.0f, 1.9f, 2.7f, 3.4f, 17.0f })
            for (bool inPlace : { false, true })
            {
                const auto source = blurref::randomPicture (s.w, s.h, ++seed, false);
                // The radius is truncated: 1.9 blurs like 1, and 0.9 counts as 0 and has to return
                // the source.
                const int r = (int) radius;
                const SxImageRgbaBytes expected = r < 1 ? SxImageRgbaBytes (source) : plainStackBlur (source, r);
                // The separate destination begins with noise from another seed, so a pixel the
                // blur fails to write would stand out.
                SxImageRgbaBytes actual =
                    inPlace ? SxImageRgbaBytes (source) : blurref::randomPicture (s.w, s.h, -seed, true);
                if (inPlace)
                    stackBlur (actual, actual, radius);
                else
                    stackBlur (source, actual, radius);
                ASSERT_TRUE (blurref::same (actual, expected))
                    << s.w << "x" << s.h << " radius " << radius << (inPlace ? " in place" : "");
            }
}

// The vector form (radii up to 15, sums in 16 bits, four rows across at a time, a ring of rows
// between the passes) against the plain form and the tent rule, on sizes that leave every kind of
// remainder: rows not a multiple of four, widths not a multiple of four pixels, pictures shorter
// than the ring. The saturated picture reaches the largest sum of 16 bits (255 * 16^2); the stripes
// make every step's sums rise and fall by the most.
TEST (RgbaBlurs, StackBlurVectorFormEqualsThePlainForm)
{
    // A failed ASSERT returns from the test at once, so the switch is put back by a destructor.
    // Otherwise later tests would run with AVX2 turned off.
    struct Restore
    {
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    const PictureSize sizes[] = { { 2, 3 }, { 5, 9 }, { 13, 1 }, { 4, 4 }, { 37, 23 }, { 1001, 67 }, { 63, 130 } };
    int seed = 500;
    for (const auto& s : sizes)
        for (int kind = 0; kind < 3; ++kind)
        {
            SxImageRgbaBytes source = blurref::randomPicture (s.w, s.h, ++seed, false);
            // Kind 0 stays random and skips this loop. Kind 1 is filled with 255 in all bytes, and
            // kind 2 has stripes one pixel wide that shift by one after each three rows.
            for (int y = 0; y < s.h && kind > 0; ++y)
                for (int x = 0; x < s.w; ++x)
                    source.setPixel (kind == 1 || ((x + y / 3) & 1) != 0 ? 0xffffffffu : 0u, x, y);
            // 15 and 16 lie on either side of the 16-bit limit: 255 * 16^2 = 65280 still fits, 255
            // * 17^2 = 73695 does not.
            for (int r : { 1, 2, 5, 10, 14, 15, 16 })
                for (bool inPlace : { false, true })
                {
                    SxImageRgbaBytes plain (source), vector (source);
                    sxrows::allowAvx2 (false);
                    if (inPlace)
                        stackBlur (plain, plain, (float) r + 0.5f);
                    else
                        stackBlur (source, plain, (float) r + 0.5f);
                    sxrows::allowAvx2 (true);
                    if (inPlace)
                        stackBlur (vector, vector, (float) r + 0.5f);
                    else
                        stackBlur (source, vector, (float) r + 0.5f);
                    const auto where = ::testing::Message() << s.w << "x" << s.h << " kind " << kind << " r " << r
                                                            << (inPlace ? " in place" : "");
                    ASSERT_TRUE (blurref::same (vector, plain)) << where;
                    // The tent rule reads 2r + 1 values per channel and pass, so the two largest
                    // pictures are compared with the plain form alone.
                    if (s.w * s.h <= 2000)
                    {
                        ASSERT_TRUE (blurref::same (vector, plainStackBlur (source, r))) << where;
                    }
                }
        }
}

TEST (RgbaBlurs, StackBlurOfRadiusOneWeighsOneTwoOne)
{
    SxImageRgbaBytes line (3, 1);
    const int a[4] = { 0, 0, 0, 0 }, b[4] = { 100, 40, 200, 255 }, c[4] = { 8, 0, 0, 0 };
    line.setPixel (blurref::word (a), 0, 0);
    line.setPixel (blurref::word (b), 1, 0);
    line.setPixel (blurref::word (c), 2, 0);
    SxImageRgbaBytes out (3, 1);
    // 1.9 truncates to radius 1. With a height of 1 the column pass sees the same row three times,
    // (v + 2v + v) / 4, and changes nothing, so the result shows the row weights by themselves.
    stackBlur (line, out, 1.9f);
    // Centre: (0 + 2 * v + c) / 4 in each byte.
    const int centre[4] = { (200 + 8) / 4, 80 / 4, 400 / 4, 510 / 4 };
    EXPECT_EQ (out.getPixel (1, 0), blurref::word (centre));
}

TEST (RgbaBlurs, AlphaWeightedBoxBlurEqualsThePlainRule)
{
    int seed = 100;
    for (const auto& s : rgbaSizes)
        for (float radius : { 0.0f, 0.4f, 0.5f, 2.7f, 3.4f, 17.0f })
            for (bool inPlace : { false, true })
            {
                const auto source = blurref::randomPicture (s.w, s.h, ++seed, true);
                // This blur rounds its radius where the stack blur truncates: 0.4 gives 0 and a
                // copy, 0.5 already gives 1, and 2.7 and 3.4 both give 3.
                const int r = (int) (radius + 0.5f);
                const SxImageRgbaBytes expected = r < 1 ? SxImageRgbaBytes (source) : plainAlphaWeighted (source, r);
                SxImageRgbaBytes actual =
                    inPlace ? SxImageRgbaBytes (source) : blurref::randomPicture (s.w, s.h, -seed, false);
                if (inPlace)
                    alphaWeightedBoxBlur (actual, actual, radius);
                else
                    alphaWeightedBoxBlur (source, actual, radius);
                ASSERT_TRUE (blurref::same (actual, expected))
                    << s.w << "x" << s.h << " radius " << radius << (inPlace ? " in place" : "");
            }
}

TEST (RgbaBlurs, AlphaWeightedBoxBlurOfTransparentAndSingleRedWindows)
{
    SxImageRgbaBytes picture (5, 5);
    // Transparent but coloured everywhere: colours carry no weight.
    for (int i = 0; i < 25; ++i)
        picture.pixels[i] = 0xffffff00u;
    SxImageRgbaBytes out (5, 5);
    alphaWeightedBoxBlur (picture, out, 1.0f);
    // The white colour bytes are not carried over: a window without alpha yields a zero word.
    EXPECT_EQ (out.getPixel (2, 2), 0u);
    // One opaque red pixel among transparent ones: pure red, alpha 255 / count.
    const int red[4] = { 255, 255, 0, 0 };
    picture.setPixel (blurref::word (red), 2, 2);
    alphaWeightedBoxBlur (picture, out, 1.0f);
    // The centre sees nine pixels, so alpha is 255 / 9 = 28 while red stays 255 * 255 / 255 = 255.
    // The corner's window covers (0, 0) to (1, 1) and misses the red pixel.
    const int centre[4] = { 255 / 9, 255, 0, 0 }, corner[4] = { 0, 0, 0, 0 };
    EXPECT_EQ (out.getPixel (2, 2), blurref::word (centre));
    EXPECT_EQ (out.getPixel (0, 0), blurref::word (corner));
}

TEST (RgbaBlurs, MotionBlurEqualsTheWalkRule)
{
    int seed = 200;
    // The set covers both signs of dx and dy, lines closer to either axis, and the float values of
    // half pi and pi, where the tiny remainder of the cosine or sine truncates to 0 and leaves a
    // straight line.
    const float angles[] = { 0.0f, 0.4f, 1.5707964f, 2.3f, -0.7f, 3.1415927f, 4.0f };
    for (const auto& s : rgbaSizes)
        for (float distance : { 1.0f, 2.5f, 5.0f, 17.0f })
            for (float angle : angles)
                for (bool both : { false, true })
                    for (bool inPlace : { false, true })
                    {
                        const auto source = blurref::randomPicture (s.w, s.h, ++seed, true);
                        SxImageRgbaBytes actual =
                            inPlace ? SxImageRgbaBytes (source) : blurref::randomPicture (s.w, s.h, -seed, false);
                        // The expected picture is worked out before the call and takes the
                        // destination as it stands, since its colours can show through where alpha
                        // averages to 0.
                        const SxImageRgbaBytes expected = plainMotionBlur (source, actual, distance, angle, both);
                        if (inPlace)
                            motionBlur (actual, actual, distance, angle, both);
                        else
                            motionBlur (source, actual, distance, angle, both);
                        ASSERT_TRUE (blurref::same (actual, expected))
                            << s.w << "x" << s.h << " distance " << distance << " angle " << angle
                            << (both ? " both" : "") << (inPlace ? " in place" : "");
                    }
}

TEST (RgbaBlurs, MotionBlurExamples)
{
    SxImageRgbaBytes line (8, 1);
    for (int x = 0; x < 8; ++x)
    {
        // Alpha is 255 throughout, so the alpha-weighted mean equals the plain mean of the tens in
        // the first colour byte.
        const int v[4] = { 255, x * 10, 0, 0 };
        line.setPixel (blurref::word (v), x, 0);
    }
    SxImageRgbaBytes out (8, 1);
    motionBlur (line, out, 5.0f, 0.0f, false);
    EXPECT_EQ (blurref::channel (out.getPixel (0, 0), 1), (0 + 10 + 20 + 30 + 40) / 5);
    EXPECT_EQ (blurref::channel (out.getPixel (6, 0), 1), (60 + 70) / 2); // two samples before the edge
    motionBlur (line, out, 5.0f, 0.0f, true);
    // Ten samples, the pixel twice: 30 + 40 + 50 + 60 + 70 and 30 + 20 + 10 + 0 (the edge ends it).
    EXPECT_EQ (blurref::channel (out.getPixel (3, 0), 1), (30 + 40 + 50 + 60 + 70 + 30 + 20 + 10 + 0) / 9);
    // Forward from 4 the edge ends the walk after four samples, 40 to 70; backward all five fit,
    // 40 to 0. That is 320 / 9, truncated to 35.
    EXPECT_EQ (blurref::channel (out.getPixel (4, 0), 1), (40 + 50 + 60 + 70 + 40 + 30 + 20 + 10 + 0) / 9);

    // Below a distance of 1 a separate destination receives the source.
    SxImageRgbaBytes stale = blurref::randomPicture (8, 1, 5, false);
    motionBlur (line, stale, 0.9f, 1.0f, true);
    EXPECT_TRUE (blurref::same (stale, line));
}

TEST (GaussianBlur, KernelTaps)
{
    // The kernel function reports the half width through this argument; -1 would show that it had
    // not been set.
    int h = -1;
    const std::vector<int> taps = gaussianKernel (1.0, h);
    ASSERT_EQ (h, 4);
    // The taps are 255 * exp(-x^2 / 2), truncated: 154.7 becomes 154, 34.5 becomes 34, 2.8 becomes
    // 2, and at distance 4 nothing is left.
    const std::vector<int> expected = { 0, 2, 34, 154, 255, 154, 34, 2, 0 };
    EXPECT_EQ (taps, expected);
    // Wider sigmas: symmetric, centre 255, falling, the outermost tap at most 1.
    for (double sigma : { 0.3, 2.5, 7.0, 40.0 })
    {
        const std::vector<int> t = gaussianKernel (sigma, h);
        ASSERT_EQ ((int) t.size(), 2 * h + 1);
        EXPECT_EQ (t[(size_t) h], 255);
        EXPECT_LE (t[0], 1) << sigma;
        for (int i = 1; i <= h; ++i)
        {
            EXPECT_EQ (t[(size_t) (h - i)], t[(size_t) (h + i)]);
            EXPECT_LE (t[(size_t) (h + i)], t[(size_t) (h + i - 1)]);
        }
    }
}

TEST (GaussianBlur, EqualsDirectConvolutionWithTheIntegerKernel)
{
    int seed = 300;
    for (const auto& s : rgbaSizes)
        for (double radius : { 0.3, 0.5, 1.0, 2.7, 3.4, 17.0 })
        {
            const SxImageAlphaByte source = blurref::randomMask (s.w, s.h, ++seed);
            const double d = std::abs (radius * 1.35f) + 1.0;
            // Solving exp(-d^2 / (2 sigma^2)) = 1 / 255 for sigma makes the bell fall to 1/255 of
            // its peak at distance d. Radius 1 gives d = 2.35 and a sigma of about 0.71.
            const double sigma = std::sqrt (d * d / (-2.0 * std::log (1.0 / 255.0)));
            int h = 0;
            const std::vector<int> taps = gaussianKernel (sigma, h);
            const SxImageAlphaByte expected = plainGaussian (source, taps, h);
            SxImageAlphaByte actual (source);
            gaussianBlurAlpha (actual, radius);
            ASSERT_TRUE (blurref::same (actual, expected)) << s.w << "x" << s.h << " radius " << radius;
        }
    // A radius whose tap sum passes the float form's limit takes the double form.
    const SxImageAlphaByte source = blurref::randomMask (300, 5, 17);
    // Here d is about 352, more than the picture's 300 columns, so many of the positions read are
    // clamped to the edges.
    const double d = 260.0 * 1.35f + 1.0;
    int h = 0;
    const std::vector<int> taps = gaussianKernel (std::sqrt (d * d / (-2.0 * std::log (1.0 / 255.0))), h);
    SxImageAlphaByte actual (source);
    gaussianBlurAlpha (actual, 260.0);
    EXPECT_TRUE (blurref::same (actual, plainGaussian (source, taps, h)));
}

TEST (GaussianBlur, EveryInstructionSetLevelEqualsDirectConvolution)
{
    struct Restore
    {
        // Runs on an early return from a failed ASSERT as well, so AVX2 is allowed again for the
        // tests that follow.
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    // Widths around the 16- and 8-position steps, so that every step and every tail is taken.
    const PictureSize sizes[] = { { 15, 9 }, { 16, 17 }, { 41, 23 }, { 257, 131 } };
    int seed = 700;
    for (bool avx2 : { false, true })
        for (const auto& s : sizes)
            for (double radius : { 0.5, 2.0, 3.4, 9.0 })
            {
                sxrows::allowAvx2 (avx2);
                // The seed goes on counting over both settings, so the two levels see different
                // pictures. They are not compared with each other but each with the direct
                // convolution.
                const SxImageAlphaByte source = blurref::randomMask (s.w, s.h, ++seed);
                const double d = std::abs (radius * 1.35f) + 1.0;
                int h = 0;
                const std::vector<int> taps = gaussianKernel (std::sqrt (d * d / (-2.0 * std::log (1.0 / 255.0))), h);
                SxImageAlphaByte actual (source);
                gaussianBlurAlpha (actual, radius);
                ASSERT_TRUE (blurref::same (actual, plainGaussian (source, taps, h)))
                    << s.w << "x" << s.h << " radius " << radius << (avx2 ? " avx2" : " sse2");
            }
}

TEST (GaussianBlur, RowsTooWideToBlurInOnePassTakeTwoWithTheSameBytes)
{
    // The AVX2 form blurs down the columns and along each row in one pass while its ring of 2h
    // rows stays small, and in two passes over the picture otherwise: both equal the convolution.
    int seed = 900;
    for (double radius : { 2.0, 20.0 })
    {
        // The width is the same for both radii, so only the kernel changes the size of the ring: d
        // is 3.7 for radius 2 and 28 for radius 20.
        const SxImageAlphaByte source = blurref::randomMask (4700, 9, ++seed);
        const double d = std::abs (radius * 1.35f) + 1.0;
        int h = 0;
        const std::vector<int> taps = gaussianKernel (std::sqrt (d * d / (-2.0 * std::log (1.0 / 255.0))), h);
        SxImageAlphaByte actual (source);
        gaussianBlurAlpha (actual, radius);
        ASSERT_TRUE (blurref::same (actual, plainGaussian (source, taps, h))) << "radius " << radius;
    }
}

TEST (GaussianBlur, FlatPicturesOfEveryValueStayFlat)
{
    // Every sum is then a whole multiple of the tap total: the quotients that a reciprocal lands
    // just below.
    struct Restore
    {
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    for (bool avx2 : { false, true })
        for (double radius : { 1.0, 2.0, 5.0, 20.0, 60.0, 100.0, 150.0 })
        {
            sxrows::allowAvx2 (avx2);
            // With a flat picture the sum is value * total in both passes, so exact division
            // returns the value. A quotient that came out slightly low would truncate to value - 1
            // and be caught here.
            for (int value = 0; value < 256; ++value)
            {
                SxImageAlphaByte flat (37, 3);
                std::fill (flat.pixels, flat.pixels + 37 * 3, (juce::uint8) value);
                const SxImageAlphaByte before (flat);
                gaussianBlurAlpha (flat, radius);
                ASSERT_TRUE (blurref::same (flat, before))
                    << value << " radius " << radius << (avx2 ? " avx2" : " sse2");
            }
        }
}

TEST (GaussianBlur, RadiusZeroAndConstantPictures)
{
    const SxImageAlphaByte source = blurref::randomMask (20, 10, 3);
    SxImageAlphaByte same (source);
    gaussianBlurAlpha (same, 0.0);
    EXPECT_TRUE (blurref::same (same, source));
    // A negative radius leaves the picture alone, although the sigma formula in the tests above
    // takes an absolute value and would accept one.
    gaussianBlurAlpha (same, -2.0);
    EXPECT_TRUE (blurref::same (same, source));
    SxImageAlphaByte flat (20, 10);
    std::fill (flat.pixels, flat.pixels + 200, (juce::uint8) 201);
    const SxImageAlphaByte flatCopy (flat);
    // The picture is only 20 x 10, so clamped positions enter the sums; repeating the edge must
    // not darken a constant picture.
    gaussianBlurAlpha (flat, 6.0);
    EXPECT_TRUE (blurref::same (flat, flatCopy));
}
