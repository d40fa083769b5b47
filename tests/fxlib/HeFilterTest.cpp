/*
 * Checks a local histogram equalisation filter against independent arithmetic: series coefficients
 * against a numeric integral, the 16-bit accumulator against the same series in double precision,
 * and output bytes against the accumulator. Most tests create a job, prepare its 8-bit or two-byte
 * luminance, prepare the series, change parameters, run the terms, read the job's planes and
 * report, and destroy the job last. Parameters overridden by hand go in after the series is
 * prepared, unless the preparation itself has to see them. Other tests call the output writer, the
 * gamut fit or single steps directly. The AVX2 switch is shared by the whole process, so tests
 * that turn it off turn it on again when they leave.
 */
#include "fxlib/hefilter/HeFilter.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Pi rounded to single precision and written out as a double, about 8.7e-8 above the true value.
// The reference integral uses it so that its frequencies carry the rounding of a single-precision
// pi.
constexpr double singlePi = 3.1415927410125732;

// 2^(g+1) * integral over 0..1 of t^g sin((k - 0.5) pi t), by Simpson's rule after t = u^2 (which
// makes the integrand smooth at 0 for the factors tested).
double integratedCoefficient (double gamma, int k)
{
    const double omega = (k - 0.5) * singlePi;
    // Simpson's rule needs an even number of intervals. The count is large because the sine at k =
    // 45 runs through 44.5 half turns between 0 and 1, and the result is compared to within 1e-5.
    const int n = 40000;
    // With t = u^2, dt is 2u du, so t^g sin(omega t) dt becomes 2 u^(2g+1) sin(omega u^2) du. At g
    // = 0.5 the square root of t, whose slope is infinite at 0, turns into a plain u^2.
    const auto f = [&] (double u) { return 2.0 * std::pow (u, 2.0 * gamma + 1.0) * std::sin (omega * u * u); };
    double sum = f (0.0) + f (1.0);
    // The inner points weigh 4 at odd and 2 at even positions, while the two ends, already in the
    // sum, weigh 1. The step is 1/n, hence the division by 3n below.
    for (int i = 1; i < n; ++i)
        sum += f ((double) i / n) * ((i % 2) != 0 ? 4.0 : 2.0);
    // Worked for gamma 0 and k = 1: the integral of sin(pi t / 2) is 2/pi = 0.63662, and the
    // factor 2 makes it 1.27324.
    return std::pow (2.0, gamma + 1.0) * sum / (3.0 * n);
}

// Packs alpha into the lowest byte, then red, green and blue upwards: (1, 2, 3, 77) gives
// 0x0302014d. The channels are not masked, so a value outside 0 to 255 would spill into its
// neighbours. The casts come before the shifts because a blue of 128 or more would otherwise reach
// the sign bit of an int.
juce::uint32 pixelOf (int r, int g, int b, int a = 255)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
int red (juce::uint32 p)
{
    return (int) ((p >> 8) & 0xffu);
}
int green (juce::uint32 p)
{
    return (int) ((p >> 16) & 0xffu);
}
// Needs no mask: blue is the top byte, and shifting an unsigned word right brings in zeros.
int blue (juce::uint32 p)
{
    return (int) (p >> 24);
}

// Gives the same picture for the same seed on every run, so a failing pixel can be found again. A
// grey picture repeats red in green and blue, but its alpha still varies from pixel to pixel.
std::unique_ptr<SxImageRgbaBytes> randomPicture (int width, int height, juce::uint32 seed, bool grey)
{
    auto image = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int i = 0; i < width * height; ++i)
    {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 2^32. The
        // lowest bits of such a generator repeat after a few steps (bit 0 merely alternates), so
        // the colours are taken from bit 8 upwards.
        seed = seed * 1664525u + 1013904223u;
        const int r = (int) (seed >> 24);
        const int g = grey ? r : (int) ((seed >> 16) & 0xffu);
        const int b = grey ? r : (int) ((seed >> 8) & 0xffu);
        image->pixels[i] = pixelOf (r, g, b, (int) ((seed >> 3) & 0xffu));
    }
    return image;
}

// A job with the entry's defaults, its series prepared; the caller may change parameters, then runs
// runTerms. The accumulator and report stay readable until the job is destroyed.
std::unique_ptr<HeFilterJob> preparedJob (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                                          const HeFilterSettings& settings)
{
    auto job = HeFilterJob::createWithDefaults (destination, source, settings);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and can only stand
    // in a function returning void. After a failure here the job is still handed back and the test
    // goes on.
    EXPECT_TRUE (job->prepareLuminance());
    EXPECT_TRUE (job->prepareSeries());
    return job;
}

// The common starting point of several tests, with 45 terms from the 3.0 and a pass-through of 1 -
// 0.45 = 0.55. The window size is worked out from the destination's shape, so the settings belong
// to pictures of that size.
HeFilterSettings presetSettings (const SxImageRgbaBytes& destination)
{
    return heEntrySettings (destination, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
}

// The series of the filter in double precision, straight from window means: for Y' = L - 127.5,
// 16320 * [passThrough * 2Y'/255 + sum a_k (sin(w Y') C_k - cos(w Y') S_k) + sum b_k S_k], the means
// over each part's window (the nearest window inside the picture at the edges).
// Levels are 8-bit luminances, or 16-bit ones as level / 256.
template <typename Levels>
std::vector<double> referenceAccumulator (const HeFilterParams& p, const Levels& luminance, int width, int height)
{
    std::vector<double> result ((size_t) width * (size_t) height);
    // The accumulator counts 128 units to an output level around a middle of 127.5, and 127.5 x
    // 128 is 16320. A pass-through of 0.55 therefore starts level 255 at 16320 x 0.55 = 8976 and
    // level 0 at -8976.
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = 16320.0 * (double) p.passThrough * 2.0 * ((double) luminance[i] - 127.5) / 255.0;
    // A summed-area table with one extra row and column that stay 0, so a window starting at the
    // picture's edge needs no special case. Both fields of a term share it: the cosine means must
    // be used up before the sine pass overwrites them.
    std::vector<double> sums ((size_t) (width + 1) * (size_t) (height + 1));
    const auto windowMean = [&] (int x, int y, int hw, int hh)
    {
        // The centre is moved inwards until the window fits: with a half width of 10, x = 3 reads
        // columns 0 to 20, as x = 10 does. This needs 2 x hw + 1 <= width and the same for the
        // height, otherwise std::clamp would get a lower limit above its upper one.
        const int cx = std::clamp (x, hw, width - 1 - hw), cy = std::clamp (y, hh, height - 1 - hh);
        const int x0 = cx - hw, x1 = cx + hw + 1, y0 = cy - hh, y1 = cy + hh + 1;
        const auto at = [&] (int xx, int yy) { return sums[(size_t) yy * (size_t) (width + 1) + (size_t) xx]; };
        // The strips above and to the left are taken off and their common corner, subtracted
        // twice, is added back. The divisor is the number of pixels in the window, since x1 and y1
        // lie one past its end.
        return (at (x1, y1) - at (x0, y1) - at (x1, y0) + at (x0, y0)) / ((double) (x1 - x0) * (y1 - y0));
    };
    const auto integrate = [&] (double omega, bool cosine)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double phase = ((double) luminance[(size_t) y * (size_t) width + (size_t) x] - 127.5) * omega;
                const double v = cosine ? std::cos (phase) : std::sin (phase);
                const size_t i = (size_t) (y + 1) * (size_t) (width + 1) + (size_t) (x + 1);
                // The sums above and to the left both contain the rectangle that ends diagonally
                // above, so that one is subtracted once. Rows and columns must run upwards, as
                // each entry builds on three that are already filled.
                sums[i] = v + sums[i - 1] + sums[i - (size_t) (width + 1)] - sums[i - (size_t) (width + 2)];
            }
    };
    for (int k = 1; k <= (int) p.activeTerms; ++k)
    {
        // The phase advances by (2k - 1) pi / 510 per level when prescale is 1: 0.00616 radians
        // for k = 1, so half the level range, 127.5, spans a quarter of pi.
        const double omega = (2.0 * k - 1.0) * 3.1415927 / 255.0 * (double) p.prescale * 0.5;
        integrate (omega, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t i = (size_t) y * (size_t) width + (size_t) x;
                const double phase = ((double) luminance[i] - 127.5) * omega;
                // Together with the cosine part below, this forms sin(A)cos(B) - cos(A)sin(B) =
                // sin(A - B), averaged over the window. When both windows are equal, a term
                // therefore depends on how far the pixel lies above or below its neighbours, and
                // on a flat picture its a part vanishes.
                result[i] += 16320.0 * p.a[k] * std::sin (phase) * windowMean (x, y, p.cosWidth[k], p.cosHeight[k]);
            }
        integrate (omega, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t i = (size_t) y * (size_t) width + (size_t) x;
                const double phase = ((double) luminance[i] - 127.5) * omega;
                const double mean = windowMean (x, y, p.sinWidth[k], p.sinHeight[k]);
                result[i] += 16320.0 * (-p.a[k] * std::cos (phase) + p.b[k]) * mean;
            }
    }
    return result;
}

// The fixed-point error the term loop may make against the double series, in accumulator units:
// per part, the 16-bit field truncation and output-table rounding (each at most |a_k| units after
// the shift, one and a half together with the input-table and row-shift rounding) and the final
// rounding of the shift (half a unit); one unit for the pass-through start.
double fixedPointErrorBound (const HeFilterParams& p)
{
    // Every active term counts twice, for its cosine and its sine part. A term with a = 1 and b =
    // 0 adds 2 x (1.5 + 0.5) = 4 units. Terms dropped by the tolerance add nothing, because the
    // reference leaves them out as well.
    double bound = 1.0;
    for (int k = 1; k <= (int) p.activeTerms; ++k)
        bound += 2.0 * (1.5 * std::abs (p.a[k]) + std::abs (p.b[k]) + 0.5);
    return bound;
}
} // namespace

//==============================================================================
TEST (HeFilterSeries, CoefficientsMatchTheIntegral)
{
    for (const float gamma : { 0.0f, 0.5f, 1.0f })
    {
        HeSeriesSetup setup;
        heSeriesSetup (setup, gamma);
        for (int k = 1; k <= 45; ++k)
            EXPECT_NEAR (setup.coefficient (k), integratedCoefficient (gamma, k), 1.0e-5)
                << "heFactor " << gamma << ", k " << k;
    }
}

TEST (HeFilterSeries, FirstCoefficientsAsPublished)
{
    struct Case
    {
        float gamma;
        double a1, a2;
    };
    // Two of the rows can be checked by hand. For gamma 0 the integral gives 4 / ((2k - 1) pi), so
    // 1.27324 and 0.424413. For gamma 1 it gives 4 sin(w) / w^2 with w = (k - 0.5) pi, which
    // alternates in sign: 1.621139, then -0.180127.
    for (const auto& c :
         { Case { 0.0f, 1.27324, 0.424413 }, Case { 0.5f, 1.404301, 0.111256 }, Case { 1.0f, 1.621139, -0.180127 } })
    {
        HeSeriesSetup setup;
        heSeriesSetup (setup, c.gamma);
        EXPECT_NEAR (setup.coefficient (1), c.a1, 2.0e-6) << c.gamma;
        EXPECT_NEAR (setup.coefficient (2), c.a2, 2.0e-6) << c.gamma;
    }
    HeSeriesSetup setup;
    heSeriesSetup (setup, 0.0f);
    // An index below the first term answers with a fixed marker, far outside the size of the
    // coefficients tested here.
    EXPECT_EQ (setup.coefficient (-3), -1000000.0);
}

TEST (HeFilterSeries, PresetKeeps43ActiveTermsWithAndWithoutPassThrough)
{
    SxImageRgbaBytes picture (64, 48);
    for (const float passThroughArgument : { 0.45f, 1.0f })
    {
        auto settings = presetSettings (picture);
        // The setting holds the share of the equalised result, and the pass-through is what
        // remains: 0.45 leaves 0.55, and 1.0 leaves none.
        settings.passThroughSource = passThroughArgument;
        auto job = HeFilterJob::createWithDefaults (picture, picture, settings);
        ASSERT_TRUE (job->prepareSeries());
        const auto& p = *job->params;
        EXPECT_EQ (p.termCount, 45);
        EXPECT_EQ (p.heFactor, 0.0f);
        EXPECT_NEAR (p.passThrough, 1.0f - passThroughArgument, 1.0e-6);
        EXPECT_EQ (p.tolerance, 0.0025f);
        // The count means the terms from 1 up to it, so the tolerance of 0.0025 cuts terms 44 and
        // 45 off the end of the series. The selection must not depend on the pass-through, which
        // is why both arguments expect the same number.
        EXPECT_EQ (p.activeTerms, 43u) << "passThrough " << p.passThrough;
        EXPECT_NE (p.report.find ("Coefficient tolerance 0.002500; active terms 43.\n"), std::string::npos) << p.report;
        job->destroy();
    }
}

TEST (HeFilterSeries, WindowSizeForTheTwoDestinationShapes)
{
    struct Case
    {
        int width, height, windowSize, halfSize;
    };
    // The half size is the window size divided by two with the remainder dropped: 60 gives 30 and
    // 99 gives 49. The window then covers 2 x 49 + 1 = 99 pixels, which still fits the width of
    // 100.
    for (const auto& c : { Case { 1024, 768, 60, 30 }, Case { 100, 2000, 99, 49 } })
    {
        SxImageRgbaBytes picture (c.width, c.height);
        const auto settings = presetSettings (picture);
        EXPECT_EQ (settings.windowSizeSetting, c.windowSize);
        auto job = HeFilterJob::createWithDefaults (picture, picture, settings);
        ASSERT_TRUE (job->prepareSeries());
        for (int k = 1; k <= job->params->termCount; ++k)
        {
            EXPECT_EQ (job->params->cosWidth[k], c.halfSize);
            EXPECT_EQ (job->params->sinHeight[k], c.halfSize);
        }
        job->destroy();
    }
}

TEST (HeFilterSeries, ToleranceZeroKeepsEveryTerm)
{
    SxImageRgbaBytes picture (32, 32);
    auto job = HeFilterJob::createWithDefaults (picture, picture, presetSettings (picture));
    ASSERT_TRUE (job->prepareSeries());
    auto& p = *job->params;
    // The selection can be run again on coefficients that are already prepared. With a tolerance
    // of 0 no term is small enough to be dropped, so the two that the preset loses come back.
    p.tolerance = 0.0f;
    p.selectActiveTerms();
    EXPECT_EQ (p.activeTerms, 45u);
    job->destroy();
}

TEST (HeFilterSeries, FewerThanOneFifteenthTermsGiveThePassThroughAlone)
{
    auto source = randomPicture (40, 30, 7u, false);
    SxImageRgbaBytes out (40, 30);
    // The third argument counts in units of 15 terms, and 0.06 x 15 = 0.9 is cut down to no term
    // at all.
    auto settings = heEntrySettings (out, 0.5f, 1.0f, 0.06f, 0.0f, 0.45f);
    EXPECT_EQ (settings.termCountSetting, 0);
    settings.colourModeSetting = 4; // the new luminance itself, without the colour rebuild
    auto job = preparedJob (out, *source, settings);
    ASSERT_TRUE (job->runTerms());
    // The expected start is computed in single precision and cut to an integer, because the
    // comparison below is exact. Here c is -8976. Level 0 gives (-8976 + 16320) / 128 = 57 and
    // level 255 gives (8976 + 16320) / 128 = 197, so the output stays between those two.
    const float f = 0.55f / 2.0f;
    const int c = (int) (64.0 * -(0.55f * 255.0));
    for (int i = 0; i < 40 * 30; ++i)
    {
        const juce::uint32 p = source->pixels[i];
        const int level = heLuminance (red (p), green (p), blue (p));
        const int accumulator = (int) ((float) (level * 256) * f + (float) c);
        const int expected = std::min (255, (accumulator + 16320) / 128);
        ASSERT_EQ (red (out.pixels[i]), expected) << "level " << level;
        ASSERT_EQ (blue (out.pixels[i]), expected);
    }
    job->destroy();
}

TEST (HeFilterSeries, TooLargeWindowsAreReportedAndLimited)
{
    SxImageRgbaBytes picture (2000, 20);
    auto job = preparedJob (picture, picture, presetSettings (picture));
    // Each direction is limited on its own. A height of 20 allows a half height of 9, since 2 x 9
    // + 1 = 19 fits and 21 does not, while the half width of 58 stays. Term 45 is limited too,
    // although it lies past the preset's 43 active terms.
    job->params->checkWindows (2000, 20);
    const auto& p = *job->params;
    EXPECT_NE (p.report.find ("Cosine window height (  1:   58) too large for image.\n"), std::string::npos)
        << p.report;
    EXPECT_EQ (p.cosWidth[1], 58);
    EXPECT_EQ (p.cosHeight[1], 9);
    EXPECT_EQ (p.sinHeight[45], 9);
    job->destroy();
}

//==============================================================================
TEST (HeFilterOutput, AccumulatorFollowsTheDoubleSeries)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool grey;
        int cosW, cosH, sinW, sinH; // -1 keeps the entry's sizes
        float passThroughArgument;
    };
    // The one-pixel windows hold just the pixel itself, so the a parts cancel and rounding errors
    // stand out. The unequal windows give the two fields of a term different neighbourhoods. The
    // single row and column allow no reach in one direction.
    const Case cases[] = {
        { "grey, preset", 61, 47, true, -1, -1, -1, -1, 0.45f },
        { "colour, preset", 57, 43, false, -1, -1, -1, -1, 0.45f },
        { "grey, unequal windows", 50, 40, true, 6, 2, 3, 7, 1.0f },
        { "colour, one-pixel windows", 30, 20, false, 0, 0, 0, 0, 0.3f },
        { "row of 500", 500, 1, true, -1, -1, -1, -1, 0.45f },
        { "column of 500", 1, 500, false, -1, -1, -1, -1, 0.45f },
        { "2000 x 20", 2000, 20, false, -1, -1, -1, -1, 0.45f },
    };
    for (const auto& c : cases)
    {
        auto source = randomPicture (c.width, c.height, (juce::uint32) (c.width * 31 + c.height), c.grey);
        SxImageRgbaBytes out (c.width, c.height);
        auto settings = heEntrySettings (out, 0.1f, 1.0f, 3.0f, 0.0f, c.passThroughArgument);
        settings.colourModeSetting = 4; // the new luminance in all three bytes
        auto job = preparedJob (out, *source, settings);
        auto& p = *job->params;
        // The sizes are replaced between preparing the series and running it, and for all terms
        // rather than the active ones, so the result does not depend on what the tolerance kept.
        if (c.cosW >= 0)
            for (int k = 1; k <= p.termCount; ++k)
            {
                p.cosWidth[k] = c.cosW;
                p.cosHeight[k] = c.cosH;
                p.sinWidth[k] = c.sinW;
                p.sinHeight[k] = c.sinH;
            }
        ASSERT_TRUE (job->runTerms());
        // Computed after the run, so the reference reads the windows and the term count as the run
        // left them, including any limiting to the picture.
        const auto reference = referenceAccumulator (p, job->planes->luminance, c.width, c.height);
        const double bound = fixedPointErrorBound (p);
        // The worst error catches a single bad pixel. The drift is the signed mean, which shows a
        // small bias in one direction that would stay within the bound at each pixel.
        double worst = 0.0, drift = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            const int accumulator = job->planes->accumulator[i];
            worst = std::max (worst, std::abs (accumulator - reference[i]));
            drift += (accumulator - reference[i]) / (double) reference.size();
            // An accumulator of 0 gives 16320 / 128 = 127.5, cut to 127. One level of leeway is
            // needed because an error of a few units can carry a value across a multiple of 128.
            const int expected = std::clamp ((int) ((reference[i] + 16320.0) / 128.0), 0, 255);
            ASSERT_NEAR (red (out.pixels[i]), expected, 1) << c.name << " pixel " << i;
            ASSERT_EQ (red (out.pixels[i]), blue (out.pixels[i]));
        }
        EXPECT_LE (worst, bound) << c.name;
        // Every rounding of the loop is to the nearest: the errors of the 86 parts must not add up.
        EXPECT_LT (std::abs (drift), 3.0) << c.name;
        job->destroy();
    }
}

TEST (HeFilterOutput, TermsInGroupsOfFourGiveTheAccumulatorOfOneTermAtATime)
{
    // With AVX2 up to four terms share one pass over the picture; without it each term takes its
    // own. The accumulators (and so the output bytes) must be the same to the bit: odd sizes, row
    // ends inside and outside whole groups of eight pixels, windows as wide as the picture allows,
    // unequal windows (which keep the one-term form) and term counts that leave a shorter group.
    struct Case
    {
        int width, height;
        bool grey;
        float window, terms, passThrough;
        int sineWidth;      // -1 keeps the entry's sizes
        int halfWidth = -1; // every term's, where set: places the window's sliding range on block edges
    };
    const Case cases[] = {
        { 61, 47, true, 0.5f, 3.0f, 0.45f, -1 },
        { 203, 57, false, 0.1f, 3.0f, 0.45f, -1 },
        { 37, 301, false, 1.0f, 2.0f, 0.2f, -1 },
        { 500, 1, true, 0.5f, 3.0f, 0.45f, -1 },
        { 1, 500, false, 0.5f, 3.0f, 0.45f, -1 },
        { 2000, 20, false, 0.5f, 1.3f, 1.0f, -1 },
        { 129, 65, false, 0.3f, 3.0f, 0.45f, 3 },
        // Reach 8 on 63 columns: the window slides for x = 9 .. 54, so the blocks at 8 and 48 hold both ends.
        { 63, 41, false, 0.5f, 3.0f, 0.45f, -1, 8 },
    };
    // The destructor also runs when a fatal assertion leaves the test early. Without it, a failure
    // during the pass with AVX2 off would leave it off for the tests that follow.
    struct Restore
    {
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    for (const auto& c : cases)
    {
        auto source = randomPicture (c.width, c.height, (juce::uint32) (c.width * 7 + c.height), c.grey);
        std::vector<juce::int16> accumulators[2];
        SxImageRgbaBytes outputs[2] = { SxImageRgbaBytes (c.width, c.height), SxImageRgbaBytes (c.width, c.height) };
        std::string reports[2];
        for (int avx2 : { 0, 1 })
        {
            // Set before the job is made, so luminance, series, terms and output of one pass all
            // run under the same setting. The loop value also picks the slot in which the results
            // are kept.
            sxrows::allowAvx2 (avx2 != 0);
            auto& out = outputs[avx2];
            auto job = preparedJob (out, *source, heEntrySettings (out, c.window, 1.0f, c.terms, 0.0f, c.passThrough));
            auto& p = *job->params;
            // Only the odd terms get the different sine width. The even ones keep equal windows,
            // so the two kinds alternate within one run.
            if (c.sineWidth >= 0)
                for (int k = 1; k <= p.termCount; k += 2)
                    p.sinWidth[k] = c.sineWidth;
            if (c.halfWidth >= 0)
                for (int k = 1; k <= p.termCount; ++k)
                    p.cosWidth[k] = p.sinWidth[k] = c.halfWidth;
            ASSERT_TRUE (job->runTerms());
            // With four terms or fewer there would be no full group followed by another one, and
            // the comparison would prove little.
            ASSERT_GT (p.activeTerms, 4u);
            // Copied out before destroy, because the accumulator stays readable only as long as
            // the job does.
            accumulators[avx2].assign (job->planes->accumulator,
                                       job->planes->accumulator + (size_t) c.width * (size_t) c.height);
            reports[avx2] = p.report;
            job->destroy();
        }
        // The vectors are compared inside EXPECT_TRUE, so a failure reports the picture size
        // instead of listing thousands of values.
        EXPECT_TRUE (accumulators[0] == accumulators[1]) << c.width << " x " << c.height;
        EXPECT_TRUE (outputs[0].hasSamePixels (outputs[1])) << c.width << " x " << c.height;
        EXPECT_EQ (reports[0], reports[1]) << c.width << " x " << c.height;
    }
}

namespace
{
// A job equalising 16-bit gray levels (rows packed, the size of source) in two-byte precision.
std::unique_ptr<HeFilterJob> twoByteJob (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                                         const HeFilterSettings& settings, const std::vector<juce::uint16>& levels)
{
    // Takes its gray levels from the vector instead of the source's pixels. The vector needs width
    // x height entries, since just a pointer is handed over, and the tests keep it alive until the
    // job is done. The two-byte luminance is prepared before the series because this precision
    // uses a finer tolerance when choosing terms.
    auto job = HeFilterJob::createWithDefaults (destination, source, settings);
    EXPECT_TRUE (job->prepareTwoByteLuminance (levels.data()));
    EXPECT_TRUE (job->prepareSeries());
    return job;
}

std::vector<juce::uint16> randomLevels (int count, juce::uint32 seed)
{
    std::vector<juce::uint16> levels ((size_t) count);
    for (auto& level : levels)
    {
        seed = seed * 1664525u + 1013904223u;
        // The upper half of the word gives both bytes of the level, so the low byte varies as
        // freely as the high one.
        level = (juce::uint16) (seed >> 16);
    }
    return levels;
}
} // namespace

TEST (HeFilterTwoByte, AccumulatorFollowsTheDoubleSeriesOfSixteenBitLevels)
{
    struct Case
    {
        int width, height;
        float window, passThroughArgument;
    };
    for (const auto& c : { Case { 61, 47, 0.5f, 0.45f }, Case { 40, 33, 0.1f, 1.0f }, Case { 300, 4, 0.5f, 0.45f } })
    {
        SxImageRgbaBytes source (c.width, c.height), out (c.width, c.height);
        const auto levels = randomLevels (c.width * c.height, (juce::uint32) (c.width + 7 * c.height));
        auto job =
            twoByteJob (out, source, heEntrySettings (out, c.window, 1.0f, 3.0f, 0.0f, c.passThroughArgument), levels);
        auto& p = *job->params;
        ASSERT_TRUE (job->runTerms());
        EXPECT_NE (p.report.find ("Two-byte gray input; gray output.\nTwo-byte precision process.\n"),
                   std::string::npos);
        EXPECT_EQ (p.activeTerms, 45u) << "the finer tolerance keeps every term";
        std::vector<double> fine (levels.size());
        // Puts the 16-bit levels on the 8-bit scale while keeping their fraction: 25728 becomes
        // 100.5, halfway between two levels of the standard process.
        for (size_t i = 0; i < levels.size(); ++i)
            fine[i] = levels[i] / 256.0;
        const auto reference = referenceAccumulator (p, fine, c.width, c.height);
        double worst = 0.0, drift = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            const int accumulator = job->planes->accumulator[i];
            worst = std::max (worst, std::abs (accumulator - reference[i]));
            drift += (accumulator - reference[i]) / (double) reference.size();
            const int expected = std::clamp ((int) std::floor ((reference[i] + 16320.0) / 128.0), 0, 255);
            ASSERT_NEAR (red (out.pixels[i]), expected, 1) << c.width << " x " << c.height << ", pixel " << i;
            ASSERT_EQ (red (out.pixels[i]), blue (out.pixels[i]));
        }
        EXPECT_LE (worst, fixedPointErrorBound (p)) << c.width << " x " << c.height;
        EXPECT_LT (std::abs (drift), 3.0) << c.width << " x " << c.height;
        job->destroy();
    }
}

TEST (HeFilterTwoByte, LowBytesOfZeroGiveTheStandardAccumulator)
{
    // The angle-sum tables reduce to the 8-bit ones when the low byte is 0; at one tolerance both
    // processes must agree to the bit (and the standard one takes its multi-term passes).
    auto picture = randomPicture (203, 57, 41u, true);
    std::vector<juce::uint16> levels;
    for (int i = 0; i < 203 * 57; ++i)
    {
        const juce::uint32 p = picture->pixels[i];
        levels.push_back ((juce::uint16) (heLuminance (red (p), green (p), blue (p)) << 8));
    }
    SxImageRgbaBytes standardOut (203, 57), twoByteOut (203, 57);
    auto settings = heEntrySettings (standardOut, 0.3f, 1.0f, 3.0f, 0.0f, 0.45f);
    // Set for both jobs, because by default the two-byte process has a finer tolerance and would
    // keep 45 terms where the standard one keeps 43. The accumulators could not agree with
    // different series.
    settings.toleranceSetting = 0.0025;
    settings.colourModeSetting = 4; // the new luminance in all three bytes, as gray output
    auto standard = preparedJob (standardOut, *picture, settings);
    auto twoByte = twoByteJob (twoByteOut, *picture, settings, levels);
    ASSERT_TRUE (standard->runTerms());
    ASSERT_TRUE (twoByte->runTerms());
    ASSERT_EQ (standard->params->activeTerms, twoByte->params->activeTerms);
    const size_t count = levels.size();
    EXPECT_TRUE (std::equal (standard->planes->accumulator, standard->planes->accumulator + count,
                             twoByte->planes->accumulator));
    // The mask leaves out the alpha in the low byte, as the filter does not write it and it says
    // nothing about the result.
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ (standardOut.pixels[i] & 0xffffff00u, twoByteOut.pixels[i] & 0xffffff00u) << i;
    standard->destroy();
    twoByte->destroy();
}

TEST (HeFilterTwoByte, LuminanceAndAccumulatorStartAreTheSameWithAndWithoutAvx2)
{
    // With AVX2 the luminance plane and the accumulator's starting values are computed eight
    // pixels at a time; they must be those of the one-pixel code to the bit, tails included, for
    // 8-bit luminance and for 16-bit levels (whose low bytes enter the start).
    struct Case
    {
        int width, height;
        bool twoByte;
        float passThrough;
    };
    // None of the widths is a multiple of eight, so a row always leaves a tail, and the widths 7
    // and 5 are shorter than one group. An argument of 1.0 makes the pass-through 0, the others
    // give the start a slope.
    const Case cases[] = {
        { 61, 47, false, 0.45f }, { 203, 57, false, 1.0f }, { 7, 3, false, 0.45f },
        { 61, 47, true, 0.45f },  { 300, 4, true, 1.0f },   { 5, 9, true, 0.2f },
    };
    struct Restore
    {
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    for (const auto& c : cases)
    {
        const auto source = randomPicture (c.width, c.height, (juce::uint32) (c.width * 3 + c.height), false);
        const auto levels = randomLevels (c.width * c.height, (juce::uint32) (c.width + 5 * c.height));
        const size_t count = (size_t) c.width * (size_t) c.height;
        std::vector<juce::uint8> luminance[2];
        std::vector<juce::int16> starts[2];
        for (int avx2 : { 0, 1 })
        {
            sxrows::allowAvx2 (avx2 != 0);
            source->luminanceBytes (luminance[avx2]);
            SxImageRgbaBytes out (c.width, c.height);
            auto settings = heEntrySettings (out, 0.5f, 1.0f, 3.0f, 0.0f, c.passThrough);
            auto job = c.twoByte ? twoByteJob (out, *source, settings, levels) : preparedJob (out, *source, settings);
            auto& p = *job->params;
            // These are the opening steps of a run, called by hand and stopped before the first
            // term, since the sums of the terms would cover the starting values. The layout is
            // chosen before the planes are allocated, and the start is written into those planes,
            // so the order matters.
            p.chooseWorkLayout (*job->planes);
            ASSERT_TRUE (p.allocatePlanes (*job->planes));
            ASSERT_NE (job->planes->accumulator, nullptr);
            p.checkWindows (job->planes->width, job->planes->height);
            p.initAccumulator (*job->planes);
            starts[avx2].assign (job->planes->accumulator, job->planes->accumulator + count);
            job->destroy();
        }
        EXPECT_TRUE (luminance[0] == luminance[1]) << c.width << " x " << c.height;
        EXPECT_TRUE (starts[0] == starts[1]) << c.width << " x " << c.height << (c.twoByte ? ", two-byte" : "");
    }
}

TEST (HeFilterTwoByte, RanksLevelsThatShareTheirHighByte)
{
    // Every level lies within one 8-bit step: the standard process sees a flat picture and gives
    // mid grey everywhere, the two-byte process still ranks the pixels by their low bytes.
    const int width = 64, height = 48;
    auto levels = randomLevels (width * height, 5u);
    SxImageRgbaBytes picture (width, height);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Keeps the random low byte and fixes the high byte at 100, so the levels run from 100.0
        // to 100.996 on the 8-bit scale.
        levels[i] = (juce::uint16) (100 * 256 + (levels[i] & 0xffu));
        picture.pixels[i] = pixelOf (100, 100, 100);
    }
    SxImageRgbaBytes standardOut (width, height), twoByteOut (width, height);
    // The last argument of 1.0 removes the pass-through, so any spread in the output comes from
    // comparing pixels with their neighbours.
    const auto settings = heEntrySettings (standardOut, 1.0f, 1.0f, 3.0f, 0.0f, 1.0f);
    auto standard = preparedJob (standardOut, picture, settings);
    auto twoByte = twoByteJob (twoByteOut, picture, settings, levels);
    ASSERT_TRUE (standard->runTerms());
    ASSERT_TRUE (twoByte->runTerms());
    double darkSum = 0.0, brightSum = 0.0;
    int darkCount = 0, brightCount = 0, lowest = 255, highest = 0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        ASSERT_NEAR (red (standardOut.pixels[i]), 127, 1);
        const int v = red (twoByteOut.pixels[i]);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        // Only the lowest and highest quarter of the low bytes are averaged. The middle half is
        // left out, as its ranks lie too close together to separate the groups clearly.
        if ((levels[i] & 0xffu) < 64)
            darkSum += v, ++darkCount;
        else if ((levels[i] & 0xffu) >= 192)
            brightSum += v, ++brightCount;
    }
    ASSERT_GT (darkCount, 0);
    ASSERT_GT (brightCount, 0);
    // A difference below one level is enough to move the series: at prescale 1, term 45 turns by
    // 89 x pi / 510 = 0.55 radians per level.
    EXPECT_GT (highest - lowest, 20);
    EXPECT_GT (brightSum / brightCount, darkSum / darkCount + 10.0);
    standard->destroy();
    twoByte->destroy();
}

TEST (HeFilterTwoByte, DiagnosticRawFieldsFollowTheSixteenBitPhase)
{
    SxImageRgbaBytes source (40, 30);
    const auto levels = randomLevels (40 * 30, 9u);
    for (const juce::uint32 mode : { 1u, 3u })
    {
        SxImageRgbaBytes out (40, 30);
        auto job = HeFilterJob::createWithDefaults (out, source, heEntrySettings (out, 0.5f, 1.0f, 0.2f, 0.0f, 0.45f));
        ASSERT_TRUE (job->prepareTwoByteLuminance (levels.data()));
        job->params->diagnosticMode = mode;
        ASSERT_TRUE (job->prepareSeries());
        // Preparing the series chooses the active terms by tolerance. The count is put back to the
        // full number afterwards, so that the term shown is the last one, k = termCount, for which
        // the phase is computed below.
        job->params->activeTerms = (juce::uint32) job->params->termCount;
        ASSERT_TRUE (job->runTerms());
        const int k = job->params->termCount;
        const double omega = (2.0 * k - 1.0) * 3.1415927 / 255.0 * 0.5;
        for (int i = 0; i < 40 * 30; ++i)
        {
            const double phase = (levels[(size_t) i] / 256.0 - 127.5) * omega;
            const double field = mode == 1 ? std::cos (phase) : std::sin (phase);
            // The raw field runs from -1 to 1 and is spread over the byte range: -1 gives 0, 0
            // gives 127 and 1 gives 255.
            ASSERT_NEAR (red (out.pixels[i]), std::clamp ((int) (field * 127.5 + 127.5), 0, 255), 1) << i;
        }
        job->destroy();
    }
}

TEST (HeFilterOutput, OneLevelPictureComesOutMidGrey)
{
    SxImageRgbaBytes picture (40, 40);
    picture.fill (pixelOf (90, 90, 90));
    SxImageRgbaBytes out (40, 40);
    // Without a pass-through, and with every neighbour equal to the pixel, each difference in the
    // series is 0. The accumulator stays near 0, and 16320 / 128 = 127.5 is cut to 127.
    out.localHistogramEqualize (picture, 0.5f, 1.0f, 3.0f, 0.0f, 1.0f);
    for (int i = 0; i < 40 * 40; ++i)
    {
        ASSERT_NEAR (red (out.pixels[i]), 127, 1);
        ASSERT_EQ (red (out.pixels[i]), green (out.pixels[i]));
    }
}

TEST (HeFilterOutput, BrightestAndDarkestPixelsReachTheEnds)
{
    auto picture = randomPicture (41, 41, 3u, true);
    for (int i = 0; i < 41 * 41; ++i)
    {
        // Squeezes the background into 90 to 159, so that 230 and 20 are the one brightest and the
        // one darkest pixel of the picture.
        const int level = 90 + red (picture->pixels[i]) % 70;
        picture->pixels[i] = pixelOf (level, level, level);
    }
    picture->setPixel (pixelOf (230, 230, 230), 20, 20);
    picture->setPixel (pixelOf (20, 20, 20), 22, 20);
    SxImageRgbaBytes out (41, 41);
    // A larger term argument (12 instead of the usual 3) makes the step between darker and
    // brighter neighbours steeper, which brings the extreme pixels closer to 0 and 255. The limits
    // of 245 and 10 leave room for what a finite series still misses.
    out.localHistogramEqualize (*picture, 1.0f, 1.0f, 12.0f, 0.0f, 1.0f);
    EXPECT_GE (red (out.getPixel (20, 20)), 245);
    EXPECT_LE (red (out.getPixel (22, 20)), 10);
}

TEST (HeFilterOutput, GreyAndNearBlackPixelsStayGrey)
{
    auto picture = randomPicture (30, 30, 11u, false);
    // The two near-black entries are not grey: in (4, 1, 13) blue is more than three times red. If
    // their colour ratios were kept while the luminance was raised, they would come out strongly
    // tinted, so the test wants equal channels from every mode.
    const juce::uint32 kept[] = { pixelOf (80, 80, 80), pixelOf (4, 1, 13), pixelOf (5, 0, 0),
                                  pixelOf (200, 200, 200) };
    for (int i = 0; i < 4; ++i)
        picture->setPixel (kept[i], 5 + 6 * i, 15);
    for (int mode = 0; mode <= 8; ++mode)
    {
        SxImageRgbaBytes out (30, 30);
        auto settings = heEntrySettings (out, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
        settings.colourModeSetting = mode;
        auto job = preparedJob (out, *picture, settings);
        job->runTerms();
        for (int i = 0; i < 4; ++i)
        {
            const juce::uint32 p = out.getPixel (5 + 6 * i, 15);
            EXPECT_EQ (red (p), green (p)) << "mode " << mode << ", pixel " << i;
            EXPECT_EQ (green (p), blue (p)) << "mode " << mode << ", pixel " << i;
        }
        job->destroy();
    }
}

TEST (HeFilterOutput, GamutFitMovesTowardsWhite)
{
    // Pure red's chromaticity allows at most luminance 54; 153 asks for more.
    const float total = 0.412453f + 0.212671f + 0.019334f;
    // The three constants are the X, Y and Z of the red primary, so dividing by their sum gives
    // its chromaticity, about (0.64, 0.33). Full red has a luminance of 0.212671 x 255 = 54.2,
    // hence the limit of 54.
    float x = 0.412453f / total, y = 0.212671f / total;
    int target = 153;
    const float startX = x, startY = y;
    const int excess = fitLuminanceToGamut (x, y, target, true);
    // When adjusting is allowed, the target is kept, the chromaticity is moved, and the return
    // value tells how far the target lay above the old limit: 153 - 54 = 99.
    EXPECT_GT (excess, 90);
    EXPECT_EQ (target, 153);
    // On the line from the start to the white point, closer to white.
    EXPECT_NEAR ((x - startX) * (0.329f - startY) - (y - startY) * (0.3128f - startX), 0.0f, 1.0e-5f);
    EXPECT_LT (x, startX);
    EXPECT_GT (x, 0.3128f);
    // There the red primary allows about the target.
    int check = 255;
    // This call only measures. Asking for 255 without adjusting lowers the request to the most the
    // new chromaticity can carry, which should be about the 153 asked for earlier.
    float cx = x, cy = y;
    fitLuminanceToGamut (cx, cy, check, false);
    EXPECT_NEAR (check, 153, 2);

    // Without adjusting, the target is lowered instead.
    x = startX, y = startY, target = 153;
    // Returns 0 here because no excess is left over once the target itself has come down to 54.
    EXPECT_EQ (fitLuminanceToGamut (x, y, target, false), 0);
    EXPECT_EQ (target, 54);
    EXPECT_EQ (x, startX);
}

TEST (HeFilterOutput, SaturatedRedPushedOutOfGamutIsDesaturatedNotClipped)
{
    // 60 % dark and 40 % light grey around one strong red of luminance 42: its standing of about
    // 0.6 asks for a luminance near 150, which pure red cannot reach.
    SxImageRgbaBytes picture (21, 21);
    for (int i = 0; i < 21 * 21; ++i)
        picture.pixels[i] = (i % 5) < 3 ? pixelOf (20, 20, 20) : pixelOf (220, 220, 220);
    picture.setPixel (pixelOf (200, 0, 0), 10, 10);
    for (const int mode : { 1, 2 })
    {
        SxImageRgbaBytes out (21, 21);
        auto settings = heEntrySettings (out, 1.0f, 1.0f, 6.0f, 0.0f, 1.0f);
        settings.colourModeSetting = mode;
        auto job = preparedJob (out, picture, settings);
        job->runTerms();
        // The luminance the filter asked for at (10, 10), taken from the accumulator by the same
        // conversion as the output. The checks for mode 1 compare the finished colour with it.
        const int e = (job->planes->accumulator[10 * 21 + 10] + 16320) / 128;
        EXPECT_GT (e, 120);
        const juce::uint32 p = out.getPixel (10, 10);
        if (mode == 1)
        {
            EXPECT_GT (green (p), 60) << "desaturated";
            // Moving towards white raises green and blue by similar amounts, so they stay close
            // together while red remains the largest.
            EXPECT_NEAR (green (p), blue (p), 12);
            EXPECT_GT (red (p), green (p) + 40) << "still red";
            EXPECT_NEAR (heLuminance (red (p), green (p), blue (p)), e, 4) << "luminance reached";
        }
        else
        {
            // The route that keeps the chromaticity lowers the luminance to what red allows.
            EXPECT_LT (green (p), 10);
            EXPECT_LE (heLuminance (red (p), green (p), blue (p)), 60);
        }
        job->destroy();
    }
}

TEST (HeFilterOutput, ModeOneBlendsDarkColoursTowardsGrey)
{
    auto picture = randomPicture (30, 30, 5u, false);
    picture->setPixel (pixelOf (50, 20, 10), 10, 10);
    picture->setPixel (pixelOf (180, 90, 40), 12, 10);
    SxImageRgbaBytes plain (30, 30), blended (30, 30);
    // The plain picture must be made first, because the pass for the blended one compares against
    // it before its own job is destroyed.
    for (auto* out : { &plain, &blended })
    {
        auto settings = heEntrySettings (*out, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
        settings.colourModeSetting = out == &plain ? 0 : 1;
        auto job = preparedJob (*out, *picture, settings);
        job->runTerms();
        if (out == &blended)
        {
            const int g = std::min (255, (job->planes->accumulator[10 * 30 + 10] + 16320) / 128);
            // The weight of grey is (205 / 255)^3 = 0.52, so 0.48 of the colour remains. A channel
            // that comes out as 100 in the plain picture, with a new luminance of 60, becomes 48 +
            // 31.2 = about 79.
            const float u = std::pow (205.0f / 255.0f, 3.0f);
            EXPECT_NEAR (u, 0.52f, 0.01f);
            const juce::uint32 before = plain.getPixel (10, 10), after = blended.getPixel (10, 10);
            EXPECT_NEAR (red (after), red (before) * (1.0f - u) + g * u, 1.0f);
            EXPECT_NEAR (green (after), green (before) * (1.0f - u) + g * u, 1.0f);
            EXPECT_NEAR (blue (after), blue (before) * (1.0f - u) + g * u, 1.0f);
            EXPECT_NE (after, before);
            // Bright pixels are not blended.
            EXPECT_EQ (blended.getPixel (12, 10), plain.getPixel (12, 10));
        }
        job->destroy();
    }
}

TEST (HeFilterOutput, AlphaIsUntouchedAndInPlaceWorks)
{
    auto picture = randomPicture (64, 40, 9u, false);
    auto copy = std::make_unique<SxImageRgbaBytes> (*picture);
    SxImageRgbaBytes out (*picture);
    // Clears the colours and flips some alpha bits, so the destination's alpha differs from the
    // source's at every pixel. Alpha copied over from the source would be noticed.
    for (int i = 0; i < 64 * 40; ++i)
        out.pixels[i] = (out.pixels[i] & 0xffu) ^ 0x5au;
    out.localHistogramEqualize (*picture, 0.3f, 1.0f, 3.0f, 0.0f, 0.45f);
    // Overwrites its own source, so it has to come after the separate run that reads the same
    // picture. The copy made at the start keeps the original bytes for the comparisons.
    picture->localHistogramEqualize (*picture, 0.3f, 1.0f, 3.0f, 0.0f, 0.45f);
    bool changed = false;
    for (int i = 0; i < 64 * 40; ++i)
    {
        ASSERT_EQ (out.pixels[i] & 0xffu, (copy->pixels[i] & 0xffu) ^ 0x5au);
        ASSERT_EQ (picture->pixels[i] & 0xffu, copy->pixels[i] & 0xffu);
        ASSERT_EQ (out.pixels[i] & 0xffffff00u, picture->pixels[i] & 0xffffff00u) << "in place as from a copy";
        changed = changed || picture->pixels[i] != copy->pixels[i];
    }
    EXPECT_TRUE (changed);
}

TEST (HeFilterOutput, NarrowAndLowPicturesBehave)
{
    struct Case
    {
        int width, height;
    };
    // Only the shapes one pixel wide have their values checked. The others have to run through to
    // the end with windows limited to almost nothing.
    for (const auto& c : { Case { 1, 500 }, Case { 500, 1 }, Case { 2000, 20 }, Case { 1, 1 }, Case { 2, 3 } })
    {
        auto source = randomPicture (c.width, c.height, 77u, false);
        SxImageRgbaBytes out (*source);
        out.localHistogramEqualize (*source, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
        if (c.width == 1)
        {
            // One-pixel-wide windows hold only the pixel itself: the series vanishes and the pass-through
            // alone remains, which pulls every luminance towards the middle.
            for (int i = 0; i < c.width * c.height; ++i)
            {
                const int before =
                    heLuminance (red (source->pixels[i]), green (source->pixels[i]), blue (source->pixels[i]));
                const int after = heLuminance (red (out.pixels[i]), green (out.pixels[i]), blue (out.pixels[i]));
                // The pass-through of 0.55 takes level 0 to about 57 and level 255 to about 197,
                // both nearer the middle. The allowance of 2 covers rounding for levels that
                // already lie close to it.
                EXPECT_LE (std::abs (after - 127), std::abs (before - 127) + 2) << i;
            }
        }
    }
}

TEST (HeFilterOutput, TwoThreadsGiveTheSameBytesAsOneAfterTheOther)
{
    auto first = randomPicture (300, 200, 21u, false);
    auto second = randomPicture (180, 260, 22u, true);
    SxImageRgbaBytes firstAlone (300, 200), secondAlone (180, 260);
    // The single results are made before any thread starts. The two runs differ in size, settings
    // and content, so working memory shared between jobs would show up as changed bytes.
    firstAlone.localHistogramEqualize (*first, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
    secondAlone.localHistogramEqualize (*second, 0.2f, 0.6f, 2.0f, 0.1f, 0.2f);

    SxImageRgbaBytes firstTogether (300, 200), secondTogether (180, 260);
    std::thread a ([&] { firstTogether.localHistogramEqualize (*first, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f); });
    std::thread b ([&] { secondTogether.localHistogramEqualize (*second, 0.2f, 0.6f, 2.0f, 0.1f, 0.2f); });
    a.join();
    b.join();
    EXPECT_TRUE (firstTogether.hasSamePixels (firstAlone));
    EXPECT_TRUE (secondTogether.hasSamePixels (secondAlone));
    // Guards against an empty success: a filter that did nothing would also give equal results
    // with and without threads.
    EXPECT_FALSE (firstAlone.hasSamePixels (*first));
}

TEST (HeFilterOutput, DiagnosticFieldsShowTheLastTerm)
{
    auto picture = randomPicture (40, 30, 4u, true);
    for (const juce::uint32 mode : { 1u, 2u, 3u, 4u })
    {
        SxImageRgbaBytes out (40, 30);
        auto job =
            HeFilterJob::createWithDefaults (out, *picture, heEntrySettings (out, 0.5f, 1.0f, 0.2f, 0.0f, 0.45f));
        ASSERT_TRUE (job->prepareLuminance());
        job->params->diagnosticMode = mode;
        job->params->activeTerms = 1000;
        ASSERT_TRUE (job->prepareSeries());
        // Set again after the preparation, so neither the 1000 from before nor the tolerance's
        // choice decides which term is shown. The last term is the one the expected phase uses.
        job->params->activeTerms = (juce::uint32) job->params->termCount;
        ASSERT_TRUE (job->runTerms());
        EXPECT_EQ (job->params->inputKind, 1u) << "gray output forced";
        const int k = job->params->termCount;
        const double omega = (2.0 * k - 1.0) * 3.1415927 / 255.0 * 0.5;
        // Modes 1 and 3 show the raw cosine and sine fields, which can be worked out pixel by
        // pixel. The other two show filtered fields, and for those the test looks at the note in
        // the report.
        if (mode == 1 || mode == 3)
            for (int i = 0; i < 40 * 30; ++i)
            {
                const double phase = (job->planes->luminance[(size_t) i] - 127.5) * omega;
                const double field = mode == 1 ? std::cos (phase) : std::sin (phase);
                ASSERT_NEAR (red (out.pixels[i]), std::clamp ((int) (field * 127.5 + 127.5), 0, 255), 1);
            }
        else
            EXPECT_NE (job->params->report.find ("DIAGNOSTIC OUTPUT: Filtered"), std::string::npos);
        job->destroy();
    }
}

TEST (HeFilterOutput, BiasedDiffusionRanksLuminances)
{
    // Diffusion in place of the window: a flat picture keeps the series at 0 (mid grey without
    // pass-through); on a noisy one, bright pixels still come out far brighter than dark ones.
    struct Case
    {
        bool flat;
    };
    for (const auto& c : { Case { true }, Case { false } })
    {
        auto picture = randomPicture (48, 40, 13u, true);
        if (c.flat)
            picture->fill (pixelOf (60, 60, 60));
        SxImageRgbaBytes out (48, 40);
        auto settings = heEntrySettings (out, 0.5f, 1.0f, 2.0f, 0.0f, 1.0f);
        settings.windowSizeSetting = 30; // sweeps of the diffusion
        auto job = HeFilterJob::createWithDefaults (out, *picture, settings);
        ASSERT_TRUE (job->prepareLuminance());
        // Must be set before the series is prepared, because that step reads the mode. The size
        // setting then arrives undivided, 30 sweeps for 30, while the window filter turns a
        // setting of 60 into a half size of 30.
        job->params->filterMode = 1;
        ASSERT_TRUE (job->prepareSeries());
        EXPECT_EQ (job->params->cosWidth[1], 30);
        EXPECT_NE (job->params->report.find ("Biased diffusion filtering.\n"), std::string::npos);
        ASSERT_TRUE (job->runTerms());
        double bright = 0.0, dark = 0.0;
        int brightCount = 0, darkCount = 0;
        for (int i = 0; i < 48 * 40; ++i)
        {
            const int level = job->planes->luminance[(size_t) i];
            if (c.flat)
                ASSERT_NEAR (red (out.pixels[i]), 127, 2);
            else if (level > 200)
                bright += red (out.pixels[i]), ++brightCount;
            else if (level < 55)
                dark += red (out.pixels[i]), ++darkCount;
        }
        if (! c.flat)
        {
            ASSERT_GT (brightCount, 0);
            ASSERT_GT (darkCount, 0);
            // The sums cover levels above 200 and below 55 only, so the averages compare the two
            // ends of the range. The check asks for order and distance, not for the exact values
            // of the window filter.
            EXPECT_GT (bright / brightCount, dark / darkCount + 100.0);
        }
        job->destroy();
    }
}

TEST (HeFilterOutput, GrayOutputOfTheShownPlane)
{
    struct Case
    {
        int value, grey, wide;
    };
    // The byte is (value + 16320) / 128 and the wide level (value + 16320) x 2, both limited to
    // their range. So 0 gives 127 and 32640, 16447 still fits with 65534, and 16448 would give
    // 65536 and is held at 65535.
    const Case cases[] = { { -20000, 0, 0 },      { -16321, 0, 0 },      { -16320, 0, 0 },      { 0, 127, 32640 },
                           { 16320, 255, 65280 }, { 16447, 255, 65534 }, { 16448, 255, 65535 }, { 30000, 255, 65535 } };
    const int count = (int) std::size (cases);
    SxImageRgbaBytes source (count, 1), out (count, 1);
    std::vector<juce::int16> shown;
    for (const auto& c : cases)
        shown.push_back ((juce::int16) c.value);
    for (const bool wide : { false, true })
    {
        auto job = HeFilterJob::createWithDefaults (out, source, HeFilterSettings());
        // The job is never prepared or run. Size, plane and output kind are filled in by hand, so
        // that writeOutput is tested alone with chosen accumulator values.
        job->planes->width = count;
        job->planes->height = 1;
        job->planes->shown = shown.data();
        job->params->inputKind = 1;
        job->params->twoByteOutput = wide;
        // Starts from a colour that no case expects, so a pixel left unwritten fails the checks,
        // and from an alpha of 77 that has to survive.
        out.fill (pixelOf (1, 2, 3, 77));
        job->images->writeOutput (*job->params, *job->planes);
        for (int i = 0; i < count; ++i)
        {
            const juce::uint32 p = out.pixels[i];
            EXPECT_EQ (p & 0xffu, 77u);
            if (wide)
            {
                // Wide output splits the 16-bit level: the high byte goes to red and green, the
                // low byte to blue. For 32640, which is 0x7f80, that gives 127, 127 and 128.
                EXPECT_EQ (red (p), cases[i].wide >> 8) << cases[i].value;
                EXPECT_EQ (green (p), cases[i].wide >> 8) << cases[i].value;
                EXPECT_EQ (blue (p), cases[i].wide & 0xff) << cases[i].value;
            }
            else
            {
                EXPECT_EQ (red (p), cases[i].grey) << cases[i].value;
                EXPECT_EQ (blue (p), cases[i].grey) << cases[i].value;
            }
        }
        // The plane belongs to the vector in this test, so the pointer is taken back before
        // destroy can act on it.
        job->planes->shown = nullptr;
        job->destroy();
    }
}

TEST (HeFilterOutput, ColourRebuildFourAtATimeGivesTheBytesOfOnePixelAtATime)
{
    // With AVX2 the colour modes of the XYZ route rebuild four pixels at a time; the bytes must be
    // those of the one-pixel code for every mode: random colours (many of them pushed out of gamut),
    // grey, near-black and dark pixels, accumulator values below the darkest and above the brightest
    // result, and a row length that leaves a remainder.
    const int width = 203, height = 9;
    auto source = randomPicture (width, height, 17u, false);
    source->setPixel (pixelOf (5, 1, 14), 0, 0);
    source->setPixel (pixelOf (6, 1, 14), 1, 0);
    source->setPixel (pixelOf (90, 90, 90), 2, 0);
    source->setPixel (pixelOf (200, 0, 0), 3, 0);
    source->setPixel (pixelOf (0, 0, 255), 4, 0);
    source->setPixel (pixelOf (0, 255, 0), 5, 0);
    source->setPixel (pixelOf (255, 255, 0), 6, 0);
    source->setPixel (pixelOf (40, 20, 60), 7, 0);
    std::vector<juce::int16> shown ((size_t) (width * height));
    juce::uint32 seed = 99u;
    for (auto& v : shown)
    {
        seed = seed * 1664525u + 1013904223u;
        // Gives values from -18000 to 21999, which fit 16 bits and go past both ends: below -16320
        // the result is limited to 0, and from 16448 on to 255.
        v = (juce::int16) ((int) (seed >> 16) % 40000 - 18000);
    }
    // Values on both sides of a change in the result: 16319 gives 254 and 16320 gives 255, while
    // 16448 would give 256 before it is limited. Around -16320 the sum changes sign, where
    // rounding down and cutting towards zero differ.
    const juce::int16 extremes[] = {
        -32768, -16449, -16448, -16321, -16320, -16193, -127, 0, 16319, 16320, 16448, 32767
    };
    // Placed in the second row, so they do not fall on the hand-picked colours at the start of the
    // first one.
    for (size_t i = 0; i < std::size (extremes); ++i)
        shown[(size_t) width + i] = extremes[i];
    struct Restore
    {
        ~Restore() { sxrows::allowAvx2 (true); }
    } restore;
    for (juce::uint32 mode = 0; mode <= 8; ++mode)
    {
        // Both outputs start as copies of the source, so their alpha is the same and the whole
        // word can be compared. The check after the loop makes sure they were in fact rewritten,
        // since two untouched copies would be equal as well.
        SxImageRgbaBytes outputs[2] = { SxImageRgbaBytes (*source), SxImageRgbaBytes (*source) };
        for (int avx2 : { 0, 1 })
        {
            sxrows::allowAvx2 (avx2 != 0);
            auto job = HeFilterJob::createWithDefaults (outputs[avx2], *source, HeFilterSettings());
            job->planes->width = width;
            job->planes->height = height;
            job->planes->shown = shown.data();
            job->params->inputKind = 0;
            job->params->colourMode = mode;
            job->images->writeOutput (*job->params, *job->planes);
            job->planes->shown = nullptr;
            job->destroy();
        }
        for (int i = 0; i < width * height; ++i)
            ASSERT_EQ (outputs[0].pixels[i], outputs[1].pixels[i]) << "mode " << mode << ", pixel " << i;
        EXPECT_FALSE (outputs[1].hasSamePixels (*source)) << "mode " << mode;
    }
}

TEST (HeFilterSeries, TransferCurveFollowsTheTargetAndIsTabulated)
{
    // Many undamped terms: the corrected series plus the pass-through line gives the power curve.
    SxImageRgbaBytes picture (16, 16);
    for (const double flatness : { 1.0, 0.5 })
    {
        HeFilterSettings settings;
        settings.flatnessSource = flatness;
        settings.termCountSetting = 240;
        settings.passThroughSource = 0.6;
        auto job = HeFilterJob::createWithDefaults (picture, picture, settings);
        // A damping window would shrink the higher terms and flatten the curve near 0, so it is
        // switched off before the series is prepared. The transfer table is also requested
        // beforehand, because it is written into the report during that step.
        job->params->hammingWindow = false;
        job->params->transferTable = { true, -0.25f, 0.25f, 3 };
        ASSERT_TRUE (job->prepareSeries());
        const auto& p = *job->params;
        // The sample points stay away from 0, where the curve can be steepest and a finite series
        // follows it worst.
        for (const float x : { -0.3f, -0.1f, 0.05f, 0.2f, 0.4f })
            EXPECT_NEAR (p.transferCurve (x), heTargetCurve (p, x), 0.02) << "flatness " << flatness << ", x " << x;
        EXPECT_EQ (heTargetCurve (p, 0.0f), 0.0f);
        // The table stands at the front of the report, ahead of the text about the HE factor. If
        // that text were absent, the whole report would be taken and the count of three lines
        // would no longer describe the table.
        const auto table = p.report.substr (0, p.report.find ("HE factor"));
        EXPECT_EQ (std::count (table.begin(), table.end(), '\n'), 3) << table;
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the first line begins at -0.25.
        EXPECT_EQ (table.rfind ("-0.25 ", 0), 0u) << table;
        job->destroy();
    }
}

TEST (HeFilterSeries, ArgumentErrorQuotesTheArgumentsFromTheNumber)
{
    const char* const arguments[] = { "he", "-w", "25", "-x" };
    std::string text;
    // The number counts from 0, so 2 means "25". The quote runs from there to the last of the 4
    // arguments, joined by blanks, and leaves out "he" and "-w". The return value is 99.
    EXPECT_EQ (formatArgumentError (text, "Bad value", arguments, 4, 2), 99);
    EXPECT_EQ (text, "Bad value\nargument number: 2\n\t\"25 -x\"");
}
