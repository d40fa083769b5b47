// The effects run on CImg, checked by properties of their results (CImg's own arithmetic is not
// pinned): alpha kept, identities (0 bilateral passes, Lanczos to the same size), a flat picture's
// gradient, clamping instead of wrapping, the watershed regions of one and two basins, and hostile
// arguments that must leave the picture as it was without anything thrown.
#include "fxlib/cimg/CImgFilters.h"
#include "fxlib/cimg/CImgSteps.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace
{
SxImageRgbaBytes filtersTestPicture (int w, int h)
{
    SxImageRgbaBytes p (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel (sxpixel::makeWord ((x * 11 + y * 3) % 256, (x * 9) % 256, (y * 13) % 256, ((x ^ y) * 7) % 256),
                        x, y);
    return p;
}

bool filtersSameAlpha (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    for (int i = 0; i < a.width * a.height; ++i)
        if (sxpixel::alphaOf (a.pixels[i]) != sxpixel::alphaOf (b.pixels[i]))
            return false;
    return true;
}

// A bowl whose lowest point (value low) is at (cx, cy): low + k * d^2, so the gradient grows with
// the distance and has one strict minimum.
int filtersBowl (int x, int y, int cx, int cy, int low)
{
    const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return std::min (255, low + 2 * d2);
}
} // namespace

TEST (CImgFilters, EveryColourFilterKeepsAlpha)
{
    const auto original = filtersTestPicture (24, 16);
    const std::pair<const char*, std::function<void (SxImageRgbaBytes&)>> filters[] = {
        { "gaussian", [] (SxImageRgbaBytes& p) { cimgGaussianBlurRgba (p, 2.0f); } },
        { "quantise", [] (SxImageRgbaBytes& p) { cimgQuantizeRgba (p, 4); } },
        { "bilateral", [] (SxImageRgbaBytes& p) { cimgBilateralRgba (p, 3.0f, 20.0f, 10.0f, 2); } },
        { "gradient", [] (SxImageRgbaBytes& p) { gradientMagnitudeRgba (p, 1.0f, 1.0f, true); } },
        { "watershed", [] (SxImageRgbaBytes& p) { p.watershed (10.0f, 1.0f, false); } },
    };
    for (const auto& [name, filter] : filters)
    {
        SxImageRgbaBytes picture (original);
        filter (picture);
        EXPECT_TRUE (filtersSameAlpha (picture, original)) << name;
        EXPECT_FALSE (picture.hasSamePixels (original)) << name << " changed nothing";
    }
}

TEST (CImgFilters, QuantiseLeavesAtMostTheGivenNumberOfLevels)
{
    auto picture = filtersTestPicture (32, 32);
    cimgQuantizeRgba (picture, 3);
    std::set<int> reds;
    for (int i = 0; i < 32 * 32; ++i)
        reds.insert (sxpixel::byteOf (picture.pixels[i], 1));
    EXPECT_LE (reds.size(), 3u);
    EXPECT_GE (reds.size(), 2u);
}

TEST (CImgFilters, NoBilateralPassWritesTheColoursBack)
{
    const auto original = filtersTestPicture (20, 12);
    for (int iterations : { 0, -3 })
    {
        SxImageRgbaBytes picture (original);
        cimgBilateralRgba (picture, 5.0f, 30.0f, 10.0f, iterations);
        EXPECT_TRUE (picture.hasSamePixels (original)) << iterations;
    }
}

TEST (CImgFilters, LanczosToTheSameSizeChangesNothing)
{
    const auto original = filtersTestPicture (37, 21);
    SxImageRgbaBytes picture (original);
    const auto name = picture.name;
    picture.resizeLanczos (37.0f, 21.9f);
    EXPECT_TRUE (picture.hasSamePixels (original));
    EXPECT_EQ (picture.name, name);
}

TEST (CImgFilters, LanczosToAWidthOrHeightBelowOneEmptiesThePicture)
{
    struct Case
    {
        float w, h;
        int width, height;
    };
    for (const auto& c : { Case { 0.0f, 10.0f, 0, 10 }, Case { 0.5f, 10.0f, 0, 10 }, Case { 12.0f, 0.0f, 12, 0 },
                           Case { 0.0f, 0.0f, 0, 0 }, Case { 0.99f, 0.2f, 0, 0 } })
    {
        SxImageRgbaBytes picture (filtersTestPicture (12, 10));
        const auto name = picture.name;
        picture.resizeLanczos (c.w, c.h);
        EXPECT_EQ (picture.width, c.width) << c.w << " x " << c.h;
        EXPECT_EQ (picture.height, c.height) << c.w << " x " << c.h;
        EXPECT_EQ (picture.pixels, nullptr) << c.w << " x " << c.h;
        EXPECT_EQ (picture.name, name);
    }
    // A picture that only borrowed its pixels lets them be.
    std::vector<juce::uint32> borrowed (6, 0x11223344u);
    SxImageRgbaBytes foreign (3, 2, borrowed.data());
    foreign.resizeLanczos (0.0f, 2.0f);
    EXPECT_EQ (foreign.pixels, nullptr);
    EXPECT_EQ (borrowed[5], 0x11223344u);
}

// Both watersheds fill every sample from the side neighbours only, as with the fill-lines flag of
// the CImg line the filters were first written for. Two seeds: A (label 1) in the upper left, B
// (label 2) in the lower right corner, parted by a one-pixel diagonal wall x + y = 6 of the lowest
// priority. The priority falls from the wall towards B, so B's own neighbours come last of its
// side. Through side neighbours nothing crosses the wall before the wall itself floods, so B's
// side is B's; a flood across diagonal neighbours slips through the wall's corners from A's side
// first and takes B's side for A.
TEST (CImgFilters, WatershedFloodsFromTheSideNeighboursOnly)
{
    const int size = 9;
    cimg_library::CImg<float> priority (size, size, 1, 1, 0.0f);
    cimg_library::CImg<float> labels (size, size, 1, 1, 0.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            priority (x, y) = x + y == 6 ? -100.0f : x + y < 6 ? 0.0f : -50.0f - (float) (x + y - 7);
    labels (0, 0) = 1.0f;
    labels (size - 1, size - 1) = 2.0f;

    const auto sideOfB = [size] (const cimg_library::CImg<float>& result, float label)
    {
        int count = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                count += x + y > 6 && result (x, y) == label;
        return count;
    };
    int cells = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            cells += x + y > 6;

    auto filled = labels;
    cimgWatershedFilled (filled, priority);
    EXPECT_EQ (sideOfB (filled, 2.0f), cells);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            if (x + y < 6)
            {
                EXPECT_EQ (filled (x, y), 1.0f) << x << ", " << y;
            }
            EXPECT_NE (filled (x, y), 0.0f) << "no dividing lines, at " << x << ", " << y;
        }

    // The same call with CImg 3's flag set crosses the wall diagonally: the fixture tells the two
    // apart.
    auto diagonal = labels;
    diagonal.watershed (priority, true);
    EXPECT_LT (sideOfB (diagonal, 2.0f), cells / 2);
}

// The mask watershed on a small fixture of four grey levels: every sample takes the value of the
// seed whose flood reaches it first through side neighbours. Flooding across diagonals too (CImg
// 3's flag in the place of the old fill-lines flag) labels five samples of rows 2 and 3
// otherwise.
TEST (CImgFilters, MaskWatershedFloodsThroughSideNeighbours)
{
    const int fixture[7][7] = {
        { 20, 20, 80, 20, 20, 80, 200 },     { 200, 140, 80, 20, 140, 200, 200 }, { 140, 80, 80, 80, 200, 20, 20 },
        { 80, 200, 20, 140, 20, 20, 80 },    { 200, 80, 140, 200, 20, 20, 80 },   { 200, 140, 200, 200, 140, 80, 20 },
        { 140, 80, 200, 200, 140, 200, 80 },
    };
    const int sideNeighbours[7][7] = {
        { 80, 80, 80, 80, 200, 200, 200 },    { 80, 80, 80, 80, 200, 200, 200 },   { 140, 80, 80, 80, 80, 20, 20 },
        { 140, 140, 140, 140, 140, 20, 20 },  { 140, 140, 140, 140, 140, 20, 20 }, { 140, 140, 140, 140, 20, 20, 20 },
        { 140, 140, 140, 140, 140, 140, 20 },
    };
    SxImageAlphaByte mask (7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            mask.getLinePointer (y)[x] = (juce::uint8) fixture[y][x];
    watershedAlpha (mask, 255.0f, 0.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ (mask.getLinePointer (y)[x], sideNeighbours[y][x]) << x << ", " << y;
}

TEST (CImgFilters, LanczosResamplesAlphaLikeTheColours)
{
    // Alpha equal to red everywhere: resampled the same way, it stays equal to red.
    SxImageRgbaBytes picture (40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int v = (x * 6 + y * 2) % 256;
            picture.setPixel (sxpixel::makeWord (v, v, 255 - v, 128), x, y);
        }
    for (const auto& [w, h] : { std::pair<float, float> { 2.0f, 2.0f }, { 20.0f, 15.0f }, { 61.5f, 44.0f } })
    {
        SxImageRgbaBytes resized (picture);
        resized.resizeLanczos (w, h);
        ASSERT_EQ (resized.width, (int) w);
        ASSERT_EQ (resized.height, (int) h);
        EXPECT_TRUE (resized.ownsPixels);
        for (int i = 0; i < resized.width * resized.height; ++i)
            ASSERT_EQ (sxpixel::alphaOf (resized.pixels[i]), sxpixel::byteOf (resized.pixels[i], 1))
                << w << " at " << i;
    }
}

TEST (CImgFilters, GradientOfAFlatPictureIsBlackWithAlphaKept)
{
    SxImageRgbaBytes picture (16, 9);
    picture.fill (sxpixel::makeWord (77, 200, 100, 50));
    for (float sigma : { 0.0f, 1.5f })
    {
        SxImageRgbaBytes p (picture);
        gradientMagnitudeRgba (p, sigma, 1.0f, false);
        for (int i = 0; i < 16 * 9; ++i)
            ASSERT_EQ (p.pixels[i], sxpixel::makeWord (77, 0, 0, 0)) << sigma;

        SxImageAlphaByte mask (16, 9);
        std::memset (mask.pixels, 140, 16 * 9);
        mask.gradientMagnitude (sigma, 1.0f, false);
        for (int i = 0; i < 16 * 9; ++i)
            ASSERT_EQ (mask.pixels[i], 0) << sigma;
    }
}

TEST (CImgFilters, GradientAboveTheByteRangeIsClampedNotWrapped)
{
    // A gentle ramp has a small magnitude; exponent -1 makes it large (and 1 / 0 on the flat
    // rows infinite). Every byte must end at 255, not at the low byte of a large number.
    SxImageRgbaBytes picture (30, 8);
    SxImageAlphaByte mask (30, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x)
        {
            picture.setPixel (sxpixel::makeWord (9, x, x, x), x, y);
            mask.getLinePointer (y)[x] = (juce::uint8) x;
        }
    gradientMagnitudeRgba (picture, 0.0f, -1.0f, false);
    mask.gradientMagnitude (0.0f, -1.0f, false);
    for (int i = 0; i < 30 * 8; ++i)
    {
        ASSERT_EQ (picture.pixels[i], sxpixel::makeWord (9, 255, 255, 255)) << i;
        ASSERT_EQ (mask.pixels[i], 255) << i;
    }
}

TEST (CImgFilters, OneDarkBasinGivesOneRegion)
{
    for (float sigma : { 0.0f, 1.0f })
    {
        SxImageAlphaByte mask (21, 17);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 21; ++x)
                mask.getLinePointer (y)[x] = (juce::uint8) filtersBowl (x, y, 10, 8, 30);
        watershedAlpha (mask, 1.0f, sigma);
        const int region = mask.pixels[0];
        // The seed's (smoothed) value at the bottom of the basin.
        EXPECT_GE (region, 29) << sigma;
        EXPECT_LE (region, 36) << sigma;
        for (int i = 0; i < 21 * 17; ++i)
            ASSERT_EQ (mask.pixels[i], region) << "sigma " << sigma << " at " << i;
    }
}

TEST (CImgFilters, ColourWatershedGivesOneRegionPerBasin)
{
    // One bowl whose rim rises to a flat 255 covering the corners (a corner compares itself with an
    // inner pixel's neighbours, so a sloping corner could seed a region of its own): every pixel
    // takes the colour at the bottom of the bowl.
    SxImageRgbaBytes picture (31, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 31; ++x)
        {
            const int v = std::min (255, 20 + 3 * ((x - 15) * (x - 15) + (y - 12) * (y - 12)));
            picture.setPixel (sxpixel::makeWord (200, v, v / 2, 255 - v), x, y);
        }
    picture.watershed (10.0f, 0.0f, true);
    for (int i = 0; i < 31 * 25; ++i)
        ASSERT_EQ (picture.pixels[i], sxpixel::makeWord (200, 20, 10, 235)) << i;
}

TEST (CImgFilters, HostileArgumentsLeaveThePictureAndThrowNothing)
{
    const auto original = filtersTestPicture (12, 10);
    const std::pair<const char*, std::function<void (SxImageRgbaBytes&)>> calls[] = {
        { "0 levels", [] (SxImageRgbaBytes& p) { cimgQuantizeRgba (p, 0); } },
        { "negative levels", [] (SxImageRgbaBytes& p) { cimgQuantizeRgba (p, -4); } },
        { "negative width", [] (SxImageRgbaBytes& p) { p.resizeLanczos (-20.0f, 10.0f); } },
        { "negative height", [] (SxImageRgbaBytes& p) { p.resizeLanczos (20.0f, -1.0f); } },
        { "infinite size", [] (SxImageRgbaBytes& p) { p.resizeLanczos (INFINITY, 10.0f); } },
        { "size beyond any integer", [] (SxImageRgbaBytes& p) { p.resizeLanczos (1.0f, 3.0e38f); } },
        { "not a number", [] (SxImageRgbaBytes& p) { p.resizeLanczos (std::nanf (""), 10.0f); } },
        { "huge size", [] (SxImageRgbaBytes& p) { p.resizeLanczos (1.0e6f, 1.0e6f); } },
    };
    for (const auto& [name, call] : calls)
    {
        SxImageRgbaBytes picture (original);
        EXPECT_NO_THROW (call (picture)) << name;
        EXPECT_TRUE (picture.hasSamePixels (original)) << name;
    }
}

TEST (CImgFilters, TinyPicturesSurviveEveryFilter)
{
    for (const auto& [w, h] : { std::pair<int, int> { 1, 1 }, { 2, 2 }, { 1, 7 }, { 2, 9 } })
    {
        const auto original = filtersTestPicture (w, h);
        const std::function<void (SxImageRgbaBytes&)> filters[] = {
            [] (SxImageRgbaBytes& p) { cimgGaussianBlurRgba (p, 3.0f); },
            [] (SxImageRgbaBytes& p) { cimgQuantizeRgba (p, 2); },
            [] (SxImageRgbaBytes& p) { cimgBilateralRgba (p, 3.0f, 20.0f, 10.0f, 1); },
            [] (SxImageRgbaBytes& p) { gradientMagnitudeRgba (p, 1.0f, 1.0f, true); },
            [] (SxImageRgbaBytes& p) { p.resizeLanczos (3.0f, 3.0f); },
        };
        for (const auto& filter : filters)
        {
            SxImageRgbaBytes picture (original);
            EXPECT_NO_THROW (filter (picture)) << w << " x " << h;
        }
        // Both watersheds need 3 x 3 for their seeds' neighbours: smaller pictures stay as they are.
        if (w < 3 || h < 3)
        {
            SxImageRgbaBytes picture (original);
            picture.watershed (10.0f, 1.0f, false);
            EXPECT_TRUE (picture.hasSamePixels (original)) << w << " x " << h;
            SxImageAlphaByte mask (original);
            const SxImageAlphaByte maskBefore (mask);
            watershedAlpha (mask, 100.0f, 1.0f);
            EXPECT_EQ (std::memcmp (mask.pixels, maskBefore.pixels, (size_t) (w * h)), 0) << w << " x " << h;
        }
    }
}

namespace
{
// The Lanczos resampler as it was written first, one pixel and one channel at a time: the vector
// code must give its bytes exactly.
std::vector<std::pair<int, std::vector<int>>> referenceLanczosTaps (int in, int out)
{
    std::vector<std::pair<int, std::vector<int>>> taps ((size_t) out);
    const double scale = (double) out / (double) in;
    const double stretch = std::min (scale, 1.0);
    const double support = 3.0 / stretch;
    const auto kernel = [] (double x)
    {
        x = std::abs (x);
        if (x < 1.0e-9)
            return 1.0;
        if (x >= 3.0)
            return 0.0;
        const double px = juce::MathConstants<double>::pi * x;
        return 3.0 * std::sin (px) * std::sin (px / 3.0) / (px * px);
    };
    for (int o = 0; o < out; ++o)
    {
        const double centre = ((double) o + 0.5) / scale - 0.5;
        const int from = (int) std::floor (centre - support) + 1, to = (int) std::floor (centre + support);
        std::vector<double> raw ((size_t) (to - from + 1), 0.0);
        double total = 0.0;
        for (int j = from; j <= to; ++j)
            total += raw[(size_t) (j - from)] = kernel (((double) j - centre) * stretch);
        const int first = std::max (0, from), last = std::min (in - 1, to);
        std::vector<double> folded ((size_t) (last - first + 1), 0.0);
        for (int j = from; j <= to; ++j)
            folded[(size_t) (juce::jlimit (first, last, j) - first)] += raw[(size_t) (j - from)] / total;
        taps[(size_t) o].first = first;
        for (double f : folded)
            taps[(size_t) o].second.push_back ((std::int16_t) std::lround (f * 16384.0));
    }
    return taps;
}

SxImageRgbaBytes referenceLanczos (const SxImageRgbaBytes& source, int w, int h)
{
    const auto across = referenceLanczosTaps (source.width, w), down = referenceLanczosTaps (source.height, h);
    std::vector<int> narrow ((size_t) w * (size_t) source.height * 4);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                const auto& [first, weights] = across[(size_t) x];
                for (size_t k = 0; k < weights.size(); ++k)
                    sum += weights[k] * sxpixel::byteOf (source.getPixel (first + (int) k, y), c);
                narrow[((size_t) y * (size_t) w + (size_t) x) * 4 + (size_t) c] =
                    juce::jlimit (0, 255, (sum + 8192) >> 14);
            }
    SxImageRgbaBytes out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int bytes[4];
            for (int c = 0; c < 4; ++c)
            {
                int sum = 8192;
                const auto& [first, weights] = down[(size_t) y];
                for (size_t k = 0; k < weights.size(); ++k)
                    sum += weights[k] * narrow[((size_t) (first + (int) k) * (size_t) w + (size_t) x) * 4 + (size_t) c];
                bytes[c] = juce::jlimit (0, 255, sum >> 14);
            }
            out.setPixel (sxpixel::makeWord (bytes[0], bytes[1], bytes[2], bytes[3]), x, y);
        }
    return out;
}
} // namespace

TEST (CImgFilters, LanczosGivesTheBytesOfThePlainResampler)
{
    // Hard edges between 0 and 255 overshoot on both sides, so the clamping is exercised too.
    SxImageRgbaBytes source (61, 47);
    juce::uint32 state = 12345u;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
        {
            state = state * 1664525u + 1013904223u;
            const int edge = ((x / 3 + y / 5) & 1) != 0 ? 255 : 0;
            source.setPixel (sxpixel::makeWord ((int) (state >> 24), edge, (int) (state >> 16) & 255, 255 - edge), x,
                             y);
        }
    const std::pair<int, int> sizes[] = { { 30, 23 }, { 31, 24 }, { 7, 5 },    { 1, 1 },   { 1, 47 },  { 61, 1 },
                                          { 5, 40 },  { 97, 83 }, { 122, 94 }, { 60, 47 }, { 61, 46 }, { 2, 3 } };
    for (const auto& [w, h] : sizes)
    {
        SxImageRgbaBytes resized (source);
        resized.resizeLanczos ((float) w, (float) h);
        ASSERT_EQ (resized.width, w);
        ASSERT_EQ (resized.height, h);
        EXPECT_TRUE (resized.hasSamePixels (referenceLanczos (source, w, h))) << w << " x " << h;
    }
    // Sources of one pixel across or down, and a size of 0 that must change nothing.
    for (const auto& [sw, sh] : { std::pair<int, int> { 1, 9 }, { 9, 1 }, { 3, 2 } })
    {
        SxImageRgbaBytes small (sw, sh);
        for (int i = 0; i < sw * sh; ++i)
            small.pixels[i] = source.pixels[i * 7];
        for (const auto& [w, h] : { std::pair<int, int> { 5, 4 }, { 1, 1 }, { 17, 3 } })
        {
            SxImageRgbaBytes resized (small);
            resized.resizeLanczos ((float) w, (float) h);
            EXPECT_TRUE (resized.hasSamePixels (referenceLanczos (small, w, h))) << sw << " x " << sh << " to " << w;
        }
    }
}
