#include "imagecore/pixels/UnsharpMask.h"
#include <atomic>
#include <tuple>
#include <vector>
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>

using namespace pixeltest;

namespace
{
// A box pass from its definition: output o averages the line pixels in [o - left, o + right],
// rounded half up.
std::vector<int> referenceBoxLine (const std::vector<int>& in, int left, int right)
{
    const int n = (int) in.size();
    std::vector<int> out ((size_t) n);
    for (int o = 0; o < n; ++o)
    {
        int sum = 0, count = 0;
        for (int p = std::max (0, o - left); p <= std::min (n - 1, o + right); ++p)
        {
            sum += in[(size_t) p];
            ++count;
        }
        out[(size_t) o] = (sum + count / 2) / count;
    }
    return out;
}

// Three passes as defined for box width d: odd d centred three times; even d as -1, +1, d + 1.
std::vector<int> referenceTripleBox (std::vector<int> line, int d)
{
    if (d % 2 == 1)
        for (int i = 0; i < 3; ++i)
            line = referenceBoxLine (line, (d - 1) / 2, (d - 1) / 2);
    else
    {
        line = referenceBoxLine (line, d / 2 - 1, d / 2);
        line = referenceBoxLine (line, d / 2, d / 2 - 1);
        line = referenceBoxLine (line, d / 2, d / 2);
    }
    return line;
}

std::vector<int> referenceConvolve (const std::vector<int>& in, const double* k, int n)
{
    const int len = (int) in.size(), half = n / 2;
    std::vector<int> out ((size_t) len);
    for (int i = 0; i < len; ++i)
    {
        double sum = 0.0, weight = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const int p = i - half + j;
            if (p >= 0 && p < len)
            {
                sum += k[j] * in[(size_t) p];
                weight += k[j];
            }
        }
        const bool full = len >= n && i >= half && i < len - half;
        out[(size_t) i] = (int) ((full ? sum : sum / weight) + 0.5);
    }
    return out;
}

// The whole of UnsharpMask::apply from the definitions above, one channel at a time.
std::vector<juce::uint32> referenceApply (const SxImageRgbaBytes& src, double radius, double amount)
{
    const int w = src.width, h = src.height;
    double* kernel = nullptr;
    int n = 0, d = 0;
    if (radius < 10.0)
        n = UnsharpMask::makeGaussianKernel (radius, &kernel);
    else
        d = (int) ((double) std::sqrt (6.2831855f) * (radius * 3.0) * 0.25 + 0.5);
    auto blur = [&] (const std::vector<int>& line)
    { return kernel != nullptr ? referenceConvolve (line, kernel, n) : referenceTripleBox (line, d); };
    std::vector<juce::uint32> out ((size_t) w * (size_t) h, 0);
    for (int k = 0; k < 4; ++k)
    {
        std::vector<int> plane ((size_t) w * (size_t) h);
        for (int y = 0; y < h; ++y)
        {
            std::vector<int> line ((size_t) w);
            for (int x = 0; x < w; ++x)
                line[(size_t) x] = channel (src.getPixel (x, y), k);
            line = blur (line);
            for (int x = 0; x < w; ++x)
                plane[(size_t) (y * w + x)] = line[(size_t) x];
        }
        for (int x = 0; x < w; ++x)
        {
            std::vector<int> line ((size_t) h);
            for (int y = 0; y < h; ++y)
                line[(size_t) y] = plane[(size_t) (y * w + x)];
            line = blur (line);
            for (int y = 0; y < h; ++y)
            {
                const int o = channel (src.getPixel (x, y), k);
                out[(size_t) (y * w + x)] |= (juce::uint32) referenceSharpen (o, line[(size_t) y], amount) << (8 * k);
            }
        }
    }
    delete[] kernel;
    return out;
}
} // namespace

TEST (UnsharpKernel, LengthsAndShape)
{
    const std::pair<double, int> cases[] = { { 0.0, 5 }, { 0.65, 7 }, { 4.0, 21 }, { 9.99, 45 } };
    for (auto [radius, length] : cases)
    {
        double* k = nullptr;
        const int n = UnsharpMask::makeGaussianKernel (radius, &k);
        ASSERT_EQ (n, length) << radius;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += k[i];
            EXPECT_EQ (k[i], k[n - 1 - i]);
            if (i > 0 && i <= n / 2)
            {
                EXPECT_GT (k[i], k[i - 1]);
            }
        }
        EXPECT_NEAR (sum, 1.0, 1e-12);
        delete[] k;
    }
}

TEST (UnsharpLines, BoxPassesMatchTheirWindows)
{
    std::mt19937 rng (201);
    for (int it = 0; it < 200; ++it)
    {
        const int len = 1 + (int) (rng() % 40);
        const int W = 1 + (int) (rng() % 25);
        std::vector<juce::uint8> line ((size_t) len * 4), out ((size_t) len * 4, 7);
        for (auto& b : line)
            b = (juce::uint8) rng();
        const int offset = W % 2 == 1 ? 0 : ((rng() & 1) ? 1 : -1);
        UnsharpMask::boxBlurLine (W, offset, line.data(), out.data(), len, 4);
        const int left = W % 2 == 1 ? (W - 1) / 2 : (offset == 1 ? W / 2 : W / 2 - 1);
        const int right = W - 1 - left;
        for (int c = 0; c < 4; ++c)
        {
            std::vector<int> in ((size_t) len);
            for (int i = 0; i < len; ++i)
                in[(size_t) i] = line[(size_t) (i * 4 + c)];
            const auto want = referenceBoxLine (in, left, right);
            for (int i = 0; i < len; ++i)
                ASSERT_EQ (out[(size_t) (i * 4 + c)], want[(size_t) i]) << "W " << W << " offset " << offset;
        }
    }
    // An even width with offset 0 writes nothing.
    std::vector<juce::uint8> a (10, 50), b (10, 9);
    UnsharpMask::boxBlurLine (4, 0, a.data(), b.data(), 10, 1);
    EXPECT_EQ (b, std::vector<juce::uint8> (10, 9));
}

TEST (UnsharpLines, ConvolutionRenormalisesAtTheEnds)
{
    std::mt19937 rng (202);
    for (int len : { 3, 5, 20, 60 })
    {
        double* k = nullptr;
        const int n = UnsharpMask::makeGaussianKernel (4.0, &k); // 21 taps
        std::vector<juce::uint8> line ((size_t) len), out ((size_t) len);
        std::vector<int> in ((size_t) len);
        for (int i = 0; i < len; ++i)
            in[(size_t) i] = line[(size_t) i] = (juce::uint8) rng();
        UnsharpMask::convolveLine (k, n, line.data(), out.data(), len, 1);
        const auto want = referenceConvolve (in, k, n);
        for (int i = 0; i < len; ++i)
            ASSERT_EQ (out[(size_t) i], want[(size_t) i]) << len;
        delete[] k;
    }
}

TEST (UnsharpMaskApply, MatchesTheDefinitionForGaussianAndBoxRadii)
{
    std::mt19937 rng (203);
    const std::pair<double, double> cases[] = { { 0.65, 0.65 }, { 4.0, 1.5 },  { 9.99, 0.3 },
                                                { 10.0, 2.0 },  { 23.0, 0.8 }, { 80.0, 3.0 } };
    for (auto [radius, amount] : cases)
    {
        auto src = randomImage (rng, 23, 17);
        SxImageRgbaBytes out (23, 17);
        UnsharpMask::apply (out, *src, radius, amount);
        ASSERT_EQ (pixelsOf (out), referenceApply (*src, radius, amount)) << radius;
    }
}

TEST (UnsharpMaskApply, GaussianRowPassesMatchTheDefinitionWithInnerRowsAndOddWidths)
{
    // Tall enough for rows whose taps all lie inside, with odd widths and odd inner counts.
    std::mt19937 rng (911);
    const std::tuple<int, int, double, double> cases[] = {
        { 31, 29, 4.0, 1.5 }, { 22, 47, 9.99, 0.7 }, { 9, 12, 0.65, 2.2 }, { 1, 8, 0.0, 1.0 }, { 301, 25, 0.65, 1.3 }
    }; // several column strips
    for (auto [w, h, radius, amount] : cases)
    {
        auto src = randomImage (rng, w, h);
        SxImageRgbaBytes out (w, h);
        UnsharpMask::apply (out, *src, radius, amount);
        ASSERT_EQ (pixelsOf (out), referenceApply (*src, radius, amount)) << w << "x" << h << " r" << radius;
    }
}

TEST (UnsharpMaskApply, BoxPassesInBandsAndStripsMatchTheDefinition)
{
    // Taller than one band of rows and wider than one strip of columns, with short last ones;
    // odd and even box widths.
    std::mt19937 rng (412);
    for (auto [radius, amount] : { std::pair<double, double> { 12.0, 1.1 }, { 10.9, 0.6 } })
    {
        auto src = randomImage (rng, 301, 70);
        SxImageRgbaBytes out (301, 70);
        UnsharpMask::apply (out, *src, radius, amount);
        ASSERT_EQ (pixelsOf (out), referenceApply (*src, radius, amount)) << radius;
    }
}

TEST (UnsharpMaskApply, AmountZeroUniformImagesAndInPlace)
{
    std::mt19937 rng (204);
    auto src = randomImage (rng, 30, 20);
    for (double radius : { 0.0, 4.0, 40.0 })
    {
        SxImageRgbaBytes out (30, 20);
        UnsharpMask::apply (out, *src, radius, 0.0);
        EXPECT_EQ (pixelsOf (out), pixelsOf (*src));
        UnsharpMask::applyFast (out, *src, radius, 0.0);
        EXPECT_EQ (pixelsOf (out), pixelsOf (*src));
    }
    SxImageRgbaBytes uniform (30, 20), out (30, 20);
    uniform.fill (argb (255, 17, 130, 250));
    for (double radius : { 0.65, 9.0, 10.0, 80.0 })
    {
        UnsharpMask::apply (out, uniform, radius, 2.0);
        EXPECT_EQ (pixelsOf (out), pixelsOf (uniform)) << radius;
    }
    UnsharpMask::applyFast (out, uniform, 72.0, 2.0); // box radius 126
    EXPECT_EQ (pixelsOf (out), pixelsOf (uniform));

    for (double radius : { 2.0, 12.0 })
    {
        SxImageRgbaBytes separate (30, 20), separateFast (30, 20);
        UnsharpMask::apply (separate, *src, radius, 1.2);
        UnsharpMask::applyFast (separateFast, *src, radius, 1.2);
        std::unique_ptr<SxImageRgbaBytes> a (src->clone()), b (src->clone());
        UnsharpMask::apply (*a, *a, radius, 1.2);
        UnsharpMask::applyFast (*b, *b, radius, 1.2);
        EXPECT_EQ (pixelsOf (*a), pixelsOf (separate));
        EXPECT_EQ (pixelsOf (*b), pixelsOf (separateFast));
    }
}

TEST (UnsharpMaskFast, BoxOfOneAndThreeQuarterRadiusThenSharpen)
{
    // Amounts whose products round alike in single precision (0.8, 2.5) and ones that do not
    // (0.3, 0.65), which take the double-precision form; a huge amount takes the plain form.
    std::mt19937 rng (205);
    const double amounts[] = { 0.8, 2.5, 0.3, 0.65, 1.0e7, 1.0 + (double) (rng() % 300) / 100.0 };
    // Each also through the forms for processors without AVX-512 and without AVX.
    for (double radius : { 1.0, 3.3, 20.0, 80.0 })
    {
        for (double amount : amounts)
        {
            auto src = randomImage (rng, 40, 31, amount < 1.0 ? Fill::any : Fill::bright);
            SxImageRgbaBytes blur (40, 31);
            referenceBoxBlur (*src, blur, (float) (radius * 1.75));
            for (int level : { 2, 1, 0 })
            {
                SxImageRgbaBytes got (40, 31);
                unsharpinternal::limitInstructionSets (level);
                UnsharpMask::applyFast (got, *src, radius, amount);
                unsharpinternal::limitInstructionSets (2);
                for (int i = 0; i < 40 * 31; ++i)
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ (channel (got.pixels[i], k),
                                   referenceSharpen (channel (src->pixels[i], k), channel (blur.pixels[i], k), amount))
                            << radius << " level " << level;
            }
        }
    }
}

TEST (UnsharpMaskFast, SaturatesStrongAmounts)
{
    EXPECT_EQ (referenceSharpen (200, 150, 2.0), 255);
    EXPECT_EQ (referenceSharpen (50, 100, 2.0), 0);
    // A lone bright pixel in a dark field is pushed to the top, its neighbours to the bottom.
    SxImageRgbaBytes im (9, 9), out (9, 9);
    im.fill (argb (255, 100, 100, 100));
    im.setPixel (argb (255, 200, 200, 200), 4, 4);
    UnsharpMask::applyFast (out, im, 1.0, 4.0);
    EXPECT_EQ (out.getPixel (4, 4), argb (255, 255, 255, 255));
    // Box radius int(1.75 + 0.5) = 2: the neighbour's 5 x 5 mean is (24 * 100 + 200) / 25 = 104,
    // so it becomes (100 - 104) * 4 + 100 = 84.
    EXPECT_EQ (channel (out.getPixel (4, 5), 1), 84);
}

TEST (UnsharpMaskAlpha, BoxMeanThenSharpenAndInPlace)
{
    std::mt19937 rng (206);
    auto src = randomMask (rng, 25, 18);
    for (double radius : { 0.5, 2.0, 9.0 })
    {
        SxImageAlphaByte got (25, 18), blur (25, 18);
        UnsharpMask::applyToAlpha (got, *src, radius, 1.7);
        boxBlurAlpha (*src, blur, (float) (radius * 1.75), nullptr);
        for (int i = 0; i < 25 * 18; ++i)
            ASSERT_EQ (got.pixels[i], referenceSharpen (src->pixels[i], blur.pixels[i], 1.7)) << radius;
        SxImageAlphaByte same (*src);
        UnsharpMask::applyToAlpha (same, same, radius, 1.7);
        EXPECT_EQ (0, std::memcmp (same.pixels, got.pixels, 25 * 18));
    }
}

TEST (UnsharpMaskApply, DestinationOfAnotherSizeIsLeftAlone)
{
    std::mt19937 rng (207);
    auto src = randomImage (rng, 10, 10);
    SxImageRgbaBytes small (5, 5);
    small.fill (argb (1, 2, 3, 4));
    UnsharpMask::apply (small, *src, 2.0, 1.0);
    UnsharpMask::applyFast (small, *src, 2.0, 1.0);
    for (auto p : pixelsOf (small))
        EXPECT_EQ (p, argb (1, 2, 3, 4));
}

TEST (UnsharpMaskApply, BoxQuotientsAreTheIntegerQuotients)
{
    // The 16-bit form for every reachable sum of every count it takes; the float form for every
    // reachable sum of small counts, and for counts up to the widest box the sums on both sides
    // of each multiple, where rounding would show first (every count up to 2048, then a sample
    // that includes the counts around 16384, where it hands over to the division).
    std::vector<int> quotients (255 * 256 + 1);
    for (int count = 1; count <= 256; ++count)
    {
        unsharpinternal::boxWordQuotients (count, 0, 255 * count + 1, quotients.data());
        for (int sum = 0; sum <= 255 * count; ++sum)
            ASSERT_EQ (quotients[(size_t) sum], (sum + count / 2) / count) << sum << " / " << count;
    }

    for (int count = 1; count <= 160; ++count)
        for (int sum = 0; sum <= 255 * count; ++sum)
            ASSERT_EQ (unsharpinternal::boxQuotient (sum, count), (sum + count / 2) / count) << sum << " / " << count;
    for (int count = 161; count < 65536;
         count += count < 2048 || (count >= 16370 && count < 16400) ? 1 : (count < 16500 ? 7 : 97))
        for (int q = 0; q <= 255; ++q)
        {
            for (int sum : { q * count - count / 2 - 1, q * count - count / 2, q * count + (count - 1) / 2,
                             q * count + count - 1 })
            {
                if (sum < 0 || sum > 255 * count)
                    continue;
                ASSERT_EQ (unsharpinternal::boxQuotient (sum, count), (sum + count / 2) / count)
                    << sum << " / " << count;
            }
        }
}

TEST (UnsharpMaskApply, ProcessorFormsGiveTheDefinedBytes)
{
    // The same images through the forms the processor picks and through the SSE2-only forms,
    // both checked against the definition: tiny images, widths off multiples of four and eight,
    // images narrower or shorter than the kernel, radii on both sides of 10 and single-precision
    // amounts as the looks compute them.
    std::mt19937 rng (515);
    const std::tuple<int, int, double, double> cases[] = {
        { 1, 1, 1.3, (double) (0.9f * 0.7f) },
        { 2, 3, 1.3, 2.0 },
        { 3, 2, 26.0, (double) (0.4f * 0.95f) },
        { 13, 9, 0.65, 0.65 },
        { 37, 29, (double) (0.325f * 4.0f), (double) (0.62f * 0.7f) },
        { 45, 50, 4.0, 1.5 },
        { 61, 47, 9.99, (double) (0.31f * 0.7f) },
        { 29, 61, 9.99, 3.0 },
        { 67, 53, (double) (0.325f * 80.0f), (double) (0.77f * 0.95f) },
        { 130, 70, 10.0, 0.3 },
        { 71, 5, 2.0, 1.2 },
        { 6, 71, 2.0, 1.2 },
        { 9, 300, 80.0, 0.8 },
        { 9, 300, 140.0, (double) (0.9f * 0.95f) },
        { 300, 9, 140.0, 0.8 },
        { 37, 300, 80.0, 0.8 }, // rows of whole 64-byte steps down boxes taller than 128
        { 70, 280, 140.0, (double) (0.9f * 0.95f) }
    }; // box widths 150 and 263
    for (auto [w, h, radius, amount] : cases)
    {
        auto src = randomImage (rng, w, h);
        const auto expected = referenceApply (*src, radius, amount);
        for (int level : { 2, 1, 0 })
        {
            unsharpinternal::limitInstructionSets (level);
            SxImageRgbaBytes out (w, h);
            UnsharpMask::apply (out, *src, radius, amount);
            unsharpinternal::limitInstructionSets (2);
            ASSERT_EQ (pixelsOf (out), expected) << w << "x" << h << " r" << radius << " level " << level;
        }
    }
}

TEST (UnsharpMaskApply, SinglePrecisionGaussianNeedsItsRecheckNearRoundingSteps)
{
    // Without the double-precision recheck some blurred bytes come out one off, so the recheck
    // is what keeps the fast form exact (and a form that skipped it would fail here).
    if (! __builtin_cpu_supports ("avx"))
        GTEST_SKIP() << "the single-precision form runs only with AVX";
    std::mt19937 rng (517);
    auto src = randomImage (rng, 400, 300);
    for (double radius : { (double) (0.325f * 4.0f), 4.0 })
    {
        const auto expected = referenceApply (*src, radius, 1.0);
        for (int level : { 2, 1 })
        {
            unsharpinternal::limitInstructionSets (level);
            SxImageRgbaBytes checked (400, 300), unchecked (400, 300);
            UnsharpMask::apply (checked, *src, radius, 1.0);
            unsharpinternal::recheckNearRoundingSteps (false);
            UnsharpMask::apply (unchecked, *src, radius, 1.0);
            unsharpinternal::recheckNearRoundingSteps (true);
            unsharpinternal::limitInstructionSets (2);
            ASSERT_EQ (pixelsOf (checked), expected) << "r" << radius << " level " << level;
            EXPECT_NE (pixelsOf (unchecked), expected) << "r" << radius << " level " << level;
        }
    }
}

TEST (UnsharpLines, ProcessorFormsOfTheConvolutionAgree)
{
    // Smooth ramps with noise put many sums close to a rounding step, where the single-precision
    // sums must defer to the double ones.
    std::mt19937 rng (516);
    for (double radius : { 0.0, 1.3, 4.0, 9.99 })
    {
        double* kernel = nullptr;
        const int n = UnsharpMask::makeGaussianKernel (radius, &kernel);
        for (int length : { n, n + 1, n + 7, 300 })
        {
            std::vector<juce::uint8> line ((size_t) length * 4);
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = (juce::uint8) std::min (255, (int) (i / 5) % 256 + (int) (rng() % 3));
            std::vector<int> expected[4];
            for (int c = 0; c < 4; ++c)
            {
                std::vector<int> channelLine ((size_t) length);
                for (int k = 0; k < length; ++k)
                    channelLine[(size_t) k] = line[(size_t) k * 4 + (size_t) c];
                expected[c] = referenceConvolve (channelLine, kernel, n);
            }
            for (int level : { 2, 1, 0 })
            {
                std::vector<juce::uint8> out ((size_t) length * 4);
                unsharpinternal::limitInstructionSets (level);
                UnsharpMask::convolveLine (kernel, n, line.data(), out.data(), length, 4);
                unsharpinternal::limitInstructionSets (2);
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < length; ++k)
                        ASSERT_EQ (out[(size_t) k * 4 + (size_t) c], expected[c][(size_t) k])
                            << radius << " " << length << " " << k << " level " << level;
            }
        }
        delete[] kernel;
    }
}

TEST (UnsharpMaskApply, VerticalBoxPassesMatchTheDefinitionAtHeightsAroundTheBoxWidth)
{
    // The vertical passes read and write the same rows as they go; heights below, at and just
    // past the box width (19 odd, 20 even), and a single row, show any row overwritten too early.
    std::mt19937 rng (517);
    for (double radius : { 10.0, 10.9 })
        for (int h : { 1, 2, 18, 19, 20, 21, 22, 23, 45 })
        {
            auto src = randomImage (rng, 9, h);
            SxImageRgbaBytes out (9, h);
            UnsharpMask::apply (out, *src, radius, 1.7);
            ASSERT_EQ (pixelsOf (out), referenceApply (*src, radius, 1.7)) << radius << " h" << h;
        }
}

TEST (UnsharpMaskSharpen, EveryBytePairForEveryForm)
{
    // Amounts that take each form: single-precision products as the looks make them, doubles whose
    // products round differently in float, and amounts so large or odd that only the plain form
    // holds; every (original, blurred) pair, at each instruction-set level, with an odd count so
    // the last bytes go through the byte-by-byte tail.
    const double amounts[] = {
        (double) (0.77f * 0.95f), (double) (0.62f * 0.7f), 0.8, 2.5, 0.3, 0.65, 1.0e7, -1.5, 0.0
    };
    std::vector<juce::uint8> original (65536 + 7), blurred (65536 + 7);
    for (size_t i = 0; i < original.size(); ++i)
    {
        original[i] = (juce::uint8) (i & 255);
        blurred[i] = (juce::uint8) ((i >> 8) & 255);
    }
    for (double amount : amounts)
        for (int level : { 2, 1, 0 })
        {
            std::vector<juce::uint8> out (original.size());
            unsharpinternal::limitInstructionSets (level);
            unsharpinternal::sharpenBytes (original.data(), blurred.data(), out.data(), out.size(), amount);
            unsharpinternal::limitInstructionSets (2);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ (out[i], referenceSharpen (original[i], blurred[i], amount))
                    << "o " << (int) original[i] << " b " << (int) blurred[i] << " amount " << amount << " level "
                    << level;
        }
}

// Over the picture itself the blur is taken row by row while the rows above are already
// sharpened, from a ring of the rows as they came: the bytes must be those of a render into
// another image. Heights beyond the ring (so that it wraps), windows wider than the picture,
// radii whose window sums round (beyond 127), and any split of the work over threads.
TEST (UnsharpMaskFast, OverThePictureItselfGivesTheBytesOfARenderBesideIt)
{
    struct Case
    {
        int w, h;
        double radius, amount;
        Fill fill = Fill::any;
    };
    const Case cases[] = {
        { 40, 31, 20.0, 0.8 },  { 40, 31, 80.0, 2.5 }, { 17, 300, 10.0, 0.65 },
        { 300, 17, 10.0, 0.3 }, { 61, 200, 5.0, 1.7 }, { 400, 300, 100.0, 0.8 },
        { 5, 3, 0.7, 1.2 },     { 1, 90, 2.0, 0.8 },   { 302, 291, 80.0, 0.8, Fill::bright },
    };
    struct Split
    {
        int bands, threads;
    };
    std::mt19937 rng (611);
    for (const auto& c : cases)
    {
        auto src = randomImage (rng, c.w, c.h, c.fill);
        SxImageRgbaBytes beside (c.w, c.h);
        {
            const Avx512Form narrow (false);
            UnsharpMask::applyFast (beside, *src, c.radius, c.amount);
        }
        // Over the picture on the forms with and without AVX-512, against the other form beside it.
        for (bool wide : { false, true })
        {
            const Avx512Form form (wide);
            for (const Split split : { Split { 1, 1 }, Split { 7, 4 }, Split { 1000, 4 } })
            {
                const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
                std::unique_ptr<SxImageRgbaBytes> over (src->clone());
                UnsharpMask::applyFast (*over, *over, c.radius, c.amount);
                EXPECT_TRUE (over->hasSamePixels (beside))
                    << c.w << "x" << c.h << " radius " << c.radius << ", " << split.bands << " bands on "
                    << split.threads << " threads, wide " << wide;
            }
        }
    }
}

// A step handed the rows as they are sharpened must see each row once, sharpened, and whatever it
// writes must not reach the sharpening of other rows (over the picture itself the blur still
// reads rows near the ones handed on): the bytes are those of the two steps one after the other.
// Beside and over the picture, any split of the rows, a radius too small to blur and one wider
// than the picture.
TEST (UnsharpMaskFast, RowsHandedOnAsSharpenedGiveTheBytesOfTheStepsInTurn)
{
    struct Case
    {
        int w, h;
        double radius;
    };
    const Case cases[] = { { 40, 31, 20.0 }, { 61, 200, 5.0 }, { 302, 291, 80.0 }, { 5, 3, 0.4 }, { 90, 70, 300.0 } };
    struct Split
    {
        int bands, threads;
    };
    std::mt19937 rng (733);
    for (const auto& c : cases)
    {
        auto src = randomImage (rng, c.w, c.h);
        SxImageRgbaBytes expected (c.w, c.h);
        UnsharpMask::applyFast (expected, *src, c.radius, 0.8);
        for (int y = 0; y < c.h; ++y)
            markRow (expected, y);
        for (const Split split : { Split { 1, 1 }, Split { 7, 4 }, Split { 1000, 4 } })
        {
            const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
            for (bool over : { false, true })
            {
                std::unique_ptr<SxImageRgbaBytes> got (over ? src->clone() : new SxImageRgbaBytes (c.w, c.h));
                RowsHandedOn handed (*got);
                UnsharpMask::applyFast (*got, over ? *got : *src, c.radius, 0.8, handed.step());
                const auto where = ::testing::Message()
                                   << c.w << "x" << c.h << " radius " << c.radius << ", " << split.bands << " bands on "
                                   << split.threads << " threads, over " << over;
                ASSERT_EQ (handed.firstRowNotOnce(), -1) << where;
                EXPECT_TRUE (got->hasSamePixels (expected)) << where;
            }
        }
    }
}

// Over the picture itself the box passes stream down the rows, sharpening each row over itself
// once no pass reads it any more: the bytes must be those of a render into another image.
// Heights below and beyond the rings (box width plus three rows, so that they wrap), more rows
// than one block of steps takes,
// pictures narrower than the box, one column, one row, odd and even box widths on both sides of
// the 16-bit sums (255: 16-bit, 256: 32-bit), the box width of a 24-megapixel render (881), strips
// whose widths are not whole runs of 64 bytes, any split of the rows and columns over threads, and
// the forms for older processors.
TEST (UnsharpMaskApply, OverThePictureItselfGivesTheBytesOfARenderBesideIt)
{
    struct Case
    {
        int w, h;
        double radius, amount;
    };
    const Case cases[] = {
        { 40, 200, 10.0, 0.8 }, // box width 19
        { 37, 250, 10.9, 2.5 }, // 20
        { 301, 70, 12.0, 1.1 }, // 23
        { 50, 21, 10.9, 1.3 },  // shorter than the rings
        { 1, 150, 10.0, 1.7 },
        { 150, 1, 10.9, 1.7 },
        { 9, 45, 10.0, 0.42 },
        { 3, 2, 469.0, 0.76 },
        { 5, 700, 135.5, 0.76 },   // 255
        { 7, 700, 136.0, 0.76 },   // 256
        { 200, 400, 140.0, 0.6 },  // 263, narrower than the box
        { 64, 2100, 469.0, 0.76 }, // 881
        { 130, 1100, 23.4, 0.42 }, // 44, the fine sharpening of the same render
        // Pictures wider than their boxes (a narrower picture blurred across is nearly the same
        // along its rows) in strips of many runs of 64 bytes, whose sums stay in registers down a
        // block's steps, and a last run of fewer bytes that steps row by row.
        { 701, 600, 140.0, 0.61 },   // 263
        { 1901, 1000, 469.0, 0.61 }, // 881
        { 517, 300, 30.0, 1.3 },     // 56
    };
    struct Split
    {
        int bands, threads;
    };
    std::mt19937 rng (4811);
    for (const auto& c : cases)
    {
        auto src = randomImage (rng, c.w, c.h, Fill::any);
        SxImageRgbaBytes beside (c.w, c.h);
        UnsharpMask::apply (beside, *src, c.radius, c.amount);
        // Eight threads: wide boxes take longer blocks.
        for (const Split split : { Split { 1, 1 }, Split { 7, 4 }, Split { 1000, 4 }, Split { 1000, 8 } })
            for (int level : { 2, 0 })
            {
                const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
                unsharpinternal::limitInstructionSets (level);
                std::unique_ptr<SxImageRgbaBytes> over (src->clone());
                UnsharpMask::apply (*over, *over, c.radius, c.amount);
                unsharpinternal::limitInstructionSets (2);
                EXPECT_TRUE (over->hasSamePixels (beside))
                    << c.w << "x" << c.h << " radius " << c.radius << ", " << split.bands << " bands on "
                    << split.threads << " threads, level " << level;
            }
    }
}

TEST (UnsharpMaskApply, RowsBlurredAcrossAFewAtATimeMatchTheDefinition)
{
    // Over the picture itself a wide box blurs each block's rows across a few rows at a time, at
    // most eight: shares of 4, 8 and 16 rows take the form that keeps a band's sums in registers,
    // the five rows left of a share of 13 the form that steps them through memory. Both must give
    // the definition's bytes.
    struct Case
    {
        int w, h;
        double radius;
    };
    std::mt19937 rng (977);
    for (const auto& c : { Case { 90, 100, 140.0 }, Case { 33, 160, 180.0 } })
    {
        auto src = randomImage (rng, c.w, c.h, Fill::any);
        const auto expected = referenceApply (*src, c.radius, 0.76);
        for (const int bands : { 16, 8, 4, 5 })
            for (int level : { 2, 0 })
            {
                const sxparallel::ScopedSplitForTests scoped (bands, 4);
                unsharpinternal::limitInstructionSets (level);
                std::unique_ptr<SxImageRgbaBytes> over (src->clone());
                UnsharpMask::apply (*over, *over, c.radius, 0.76);
                unsharpinternal::limitInstructionSets (2);
                ASSERT_EQ (pixelsOf (*over), expected)
                    << c.w << "x" << c.h << " radius " << c.radius << ", " << bands << " bands, level " << level;
            }
    }
}
