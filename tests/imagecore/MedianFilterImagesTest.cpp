/*
 * Checks the image-level median filters in two stages. The RGBA form writing to a separate
 * destination is compared with a direct median worked out pixel by pixel; the in-place, threaded
 * and worker-thread forms are then compared with what the separate-destination forms give. Those
 * later forms overwrite their source, so each test computes its expected image before calling
 * them. The pictures are random but come from fixed seeds, so a failure repeats.
 */
#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{
// One generator draw fills all four bytes of a pixel, so alpha varies as much as the colours do.
// The pixels are filled as one run of w * h, which relies on rows having no padding between them.
std::unique_ptr<SxImageRgbaBytes> randomRgba (int w, int h, unsigned seed)
{
    auto img = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 rng (seed);
    for (int i = 0; i < w * h; ++i)
        img->pixels[i] = (juce::uint32) rng();
    return img;
}

std::unique_ptr<SxImageAlphaByte> randomAlpha (int w, int h, unsigned seed)
{
    auto img = std::make_unique<SxImageAlphaByte> (w, h);
    std::mt19937 rng (seed);
    for (int i = 0; i < w * h; ++i)
        img->pixels[i] = (juce::uint8) rng();
    return img;
}

bool sameBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    // The sizes are compared first, so the byte comparison never runs past the end of a smaller b.
    return a.width == b.width && a.height == b.height &&
           std::equal (a.pixels, a.pixels + (size_t) a.width * a.height, b.pixels);
}

// Median of one channel at (x, y), edges repeated.
int bruteMedian (const SxImageRgbaBytes& img, int x, int y, int r, int byte)
{
    // The window always yields (2r + 1) squared values, repeats included, so the count is odd and
    // the median is a single value: r = 2 gives 25 values and index 12.
    std::vector<int> values;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            // Clamping repeats the edge: at x = 0 with r = 2 the columns read are 0, 0, 0, 1, 2.
            // Byte 0 is the lowest eight bits of the pixel's value, whatever the memory order.
            const auto p = img.getPixel (std::clamp (x + dx, 0, img.width - 1), std::clamp (y + dy, 0, img.height - 1));
            values.push_back ((int) ((p >> (8 * byte)) & 255));
        }
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}
} // namespace

TEST (MedianFilterImages, RgbaFiltersAllFourBytesIncludingAlpha)
{
    const auto src = randomRgba (14, 11, 3);
    SxImageRgbaBytes out (14, 11);
    medianFilterRgba (*src, out, 2);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 14; ++x)
            for (int byte = 0; byte < 4; ++byte)
                ASSERT_EQ ((int) ((out.getPixel (x, y) >> (8 * byte)) & 255), bruteMedian (*src, x, y, 2, byte))
                    << x << "," << y << " byte " << byte;
}

TEST (MedianFilterImages, InPlaceEqualsSeparateDestination)
{
    const auto src = randomRgba (33, 19, 4);
    SxImageRgbaBytes separate (33, 19);
    medianFilterRgba (*src, separate, 3);
    // Windows reach three rows back, so a filter that read rows it had already overwritten would
    // differ here.
    medianFilterRgba (*src, *src, 3);
    EXPECT_TRUE (src->hasSamePixels (separate));

    const auto grey = randomAlpha (33, 19, 5);
    SxImageAlphaByte greySeparate (33, 19);
    medianFilterAlpha (*grey, greySeparate, 3);
    medianFilterAlpha (*grey, *grey, 3);
    EXPECT_TRUE (sameBytes (*grey, greySeparate));
}

TEST (MedianFilterImages, ThreadedFormsGiveTheSingleThreadedBytes)
{
    // Includes images shorter than the window, where the halves reach past the image.
    struct Case
    {
        int width, height, radius;
    };
    // Radius 8 on 3 rows needs a window of 17, and radius 12 on 13 x 9 overhangs both ways; radius
    // 0 is a window of one pixel.
    const Case cases[] = { { 37, 1, 3 },  { 37, 2, 5 },  { 20, 3, 8 },  { 31, 17, 0 }, { 31, 17, 2 },
                           { 40, 25, 7 }, { 13, 9, 12 }, { 600, 8, 4 }, { 25, 7, 4 },  { 25, 9, 5 } };
    for (const auto& c : cases)
    {
        const auto rgba = randomRgba (c.width, c.height, (unsigned) (c.width * 100 + c.height));
        SxImageRgbaBytes expected (c.width, c.height);
        medianFilterRgba (*rgba, expected, c.radius);
        medianFilterThreaded (*rgba, c.radius);
        EXPECT_TRUE (rgba->hasSamePixels (expected)) << c.width << "x" << c.height << " r" << c.radius;

        const auto grey = randomAlpha (c.width, c.height, (unsigned) (c.width * 7 + c.height));
        SxImageAlphaByte expectedGrey (c.width, c.height);
        medianFilterAlpha (*grey, expectedGrey, c.radius);
        medianFilterThreaded (*grey, c.radius);
        EXPECT_TRUE (sameBytes (*grey, expectedGrey)) << c.width << "x" << c.height << " r" << c.radius;
    }
}

TEST (MedianFilterImages, WorkerThreadsFilterTheirImageInPlace)
{
    const auto img = randomRgba (21, 13, 8);
    SxImageRgbaBytes expected (21, 13);
    // Radius 2 matches the 2.9f given to the worker below; rounding to 3 would fail the
    // comparison.
    medianFilterRgba (*img, expected, 2);
    {
        MedianFilterColorThread worker (img.get(), 2.9f); // the radius is truncated
        EXPECT_EQ (worker.getThreadName(), juce::String ("MedianFilterColorThread"));
        ASSERT_TRUE (worker.startThread());
        // Minus one waits without a time limit, so the result is read only after the worker has
        // ended.
        worker.waitForThreadToExit (-1);
        EXPECT_FALSE (worker.failed());
    }
    EXPECT_TRUE (img->hasSamePixels (expected));

    const auto grey = randomAlpha (21, 13, 9);
    SxImageAlphaByte expectedGrey (21, 13);
    medianFilterAlpha (*grey, expectedGrey, 1);
    MedianFilterAlphaThread worker (grey.get(), 1.5f);
    EXPECT_EQ (worker.getThreadName(), juce::String ("MedianFilterAlphaThread"));
    ASSERT_TRUE (worker.startThread());
    worker.waitForThreadToExit (-1);
    EXPECT_FALSE (worker.failed());
    EXPECT_TRUE (sameBytes (*grey, expectedGrey));
}

TEST (MedianFilterImages, MismatchedOrEmptyImagesAreLeftAlone)
{
    const auto src = randomRgba (10, 10, 1);
    SxImageRgbaBytes smaller (5, 10);
    medianFilterRgba (*src, smaller, 1);
    // Relies on a new image starting at zero: 50 is the whole 5 x 10 destination.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (smaller.pixels[i], 0u);

    SxImageRgbaBytes empty;
    // Source and destination match in size here, so this reaches the empty case rather than the
    // mismatch; passing means returning normally.
    medianFilterRgba (empty, empty, 3);
    medianFilterThreaded (empty, 3);
    SxImageAlphaByte emptyGrey;
    medianFilterThreaded (emptyGrey, 3);
}
