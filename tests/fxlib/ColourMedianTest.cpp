// The colour median: its window against a brute-force median, the destination's own alpha, the
// cases that copy, and OpenCV's medianBlur as an outside oracle.
#include "fxlib/FxColourMedian.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Noise over blocks, so that every window holds a spread of values, and alpha varying on its own.
std::unique_ptr<SxImageRgbaBytes> speckledPicture (int width, int height, unsigned seed)
{
    // The seed fixes the sequence of draws, but C++ does not fix the order in which the three
    // draws inside one makeWord call happen. Expected values must therefore be worked out from the
    // picture itself, as the tests here do, not written down as numbers.
    auto image = std::make_unique<SxImageRgbaBytes> (width, height);
    std::mt19937 random (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Steps of 0, 70 and 140 under noise of 0 to 59 keep red below 200, while green is
            // noise over the whole byte range.
            const int block = ((x / 4 + y / 6) % 3) * 70;
            image->setPixel (sxpixel::makeWord ((x * 13 + y * 29) & 255, (block + (int) (random() % 60)) & 255,
                                                (int) (random() % 256), (x * 5 + (int) (random() % 30)) & 255),
                             x, y);
        }
    return image;
}

// The median of each colour channel over the window, its places clamped into the picture.
int clampedWindowMedian (const SxImageRgbaBytes& image, int x, int y, int r, int channel)
{
    // Clamping repeats edge pixels instead of shrinking the window. At the corner with r = 1, the
    // corner pixel counts four times, its two side neighbours twice each and the diagonal one
    // once: nine values.
    std::vector<int> values;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            values.push_back (sxpixel::byteOf (
                image.getPixel (std::clamp (x + dx, 0, image.width - 1), std::clamp (y + dy, 0, image.height - 1)),
                channel));
    std::sort (values.begin(), values.end());
    // The count (2r + 1) squared is odd, so there is one middle value: index 4 of 9 for r = 1.
    return values[values.size() / 2];
}
} // namespace

TEST (ColourMedian, EqualsTheClampedWindowMedianAndKeepsTheDestinationsAlpha)
{
    struct Case
    {
        float radius;
        int window; // the half-side the radius stands for
    };
    // 1.4 rounds down to a 3 x 3 window, 1.5 up to 5 x 5.
    for (const auto& c : { Case { 1.0f, 1 }, Case { 1.4f, 1 }, Case { 1.5f, 2 }, Case { 3.0f, 3 }, Case { 6.0f, 6 } })
    {
        const auto source = speckledPicture (37, 23, 5);
        SxImageRgbaBytes destination (37, 23);
        // Colours 1, 2 and 3 must all be replaced by medians, while this alpha pattern, unlike the
        // source's, must survive. That shows which picture each byte of the result comes from.
        for (int i = 0; i < 37 * 23; ++i)
            destination.pixels[i] = sxpixel::makeWord ((i * 3) & 255, 1, 2, 3);
        colourMedianFilter (*source, destination, c.radius);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
            {
                const juce::uint32 got = destination.getPixel (x, y);
                ASSERT_EQ (sxpixel::byteOf (got, 0), (y * 37 + x) * 3 & 255) << "alpha at " << x << "," << y;
                for (int channel = 1; channel < 4; ++channel)
                    ASSERT_EQ (sxpixel::byteOf (got, channel), clampedWindowMedian (*source, x, y, c.window, channel))
                        << "radius " << c.radius << " channel " << channel << " at " << x << "," << y;
            }

        // With one picture as both source and destination, each window must still see unfiltered
        // pixels, or the colours would drift from those of the separate run. The shift by 8 drops
        // alpha, which differs between the two runs and is compared with the source's instead.
        SxImageRgbaBytes inPlace (*source);
        colourMedianFilter (inPlace, inPlace, c.radius);
        for (int i = 0; i < 37 * 23; ++i)
        {
            ASSERT_EQ (inPlace.pixels[i] >> 8, destination.pixels[i] >> 8) << "in place, radius " << c.radius;
            ASSERT_EQ (inPlace.pixels[i] & 0xffu, source->pixels[i] & 0xffu);
        }
    }
}

// The size limit applies to the radius before rounding: 4.1 would round to 4, which is still
// filtered at this height, yet 4.1 * 3 = 12.3 exceeds 12 and gives a copy.
TEST (ColourMedian, SmallRadiiAndLargeOnesCopyTheSource)
{
    const auto source = speckledPicture (30, 12, 9);
    // 0.4 rounds to 0; 4.1 x 3 is above the height of 12, 4 x 3 is not.
    for (const float radius : { 0.0f, 0.4f, 4.1f, 10.0f })
    {
        SxImageRgbaBytes destination (30, 12);
        // A fill unlike the source makes a call that returns without writing fail the comparison.
        destination.fill (0x80808080u);
        colourMedianFilter (*source, destination, radius);
        EXPECT_TRUE (destination.hasSamePixels (*source)) << radius;
    }
    SxImageRgbaBytes filtered (30, 12);
    colourMedianFilter (*source, filtered, 4.0f);
    EXPECT_FALSE (filtered.hasSamePixels (*source));

    // A single bright pixel on a flat ground disappears at radius 1.
    SxImageRgbaBytes flat (9, 9);
    flat.fill (sxpixel::makeWord (255, 30, 40, 50));
    flat.setPixel (sxpixel::makeWord (255, 250, 250, 250), 4, 4);
    // Eight of the nine values in the window around the bright pixel are ground, so the middle one
    // is ground in each channel.
    colourMedianFilter (flat, flat, 1.0f);
    EXPECT_EQ (flat.getPixel (4, 4), sxpixel::makeWord (255, 30, 40, 50));
}

// The helper above and the filter could share a wrong idea of the window, so an independent
// implementation is asked as well. A machine without Python or OpenCV skips the test and does not
// fail it.
TEST (ColourMedian, EqualsOpenCvMedianBlurOnRedGreenAndBlue)
{
    const juce::File python ("/usr/bin/python3");
    if (! python.existsAsFile())
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    const int width = 160, height = 120;
    const std::vector<int> radii { 1, 2, 5, 10 };
    const auto source = speckledPicture (width, height, 21);

    // TemporaryFile only supplies an unused name here; the directory is made under it by hand.
    // Since it will hold several files, it has to be removed recursively.
    juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    // The pixels are written as one unbroken block of four bytes each, row after row, which is the
    // layout the script's reshape(h, w, 4) expects.
    ASSERT_TRUE (folder.getChildFile ("in.raw").replaceWithData (source->pixels, (size_t) width * height * 4));
    // The four bytes of each pixel as four channels: the channels are filtered one by one, so
    // their order does not matter.
    const juce::String script = "import sys, numpy, cv2\n"
                                "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                                "img = numpy.fromfile(sys.argv[1] + '/in.raw', numpy.uint8).reshape(h, w, 4)\n"
                                "for r in sys.argv[4:]:\n"
                                "    cv2.medianBlur(img, 2 * int(r) + 1).tofile(sys.argv[1] + '/m' + r + '.raw')\n";
    // After -c, Python puts the first extra argument in sys.argv[1]: the folder, then width,
    // height and the radii. The script turns a radius r into the odd window side 2r + 1, so 10
    // becomes 21, and the order here must match its indices.
    juce::StringArray args { python.getFullPathName(), "-c", script, folder.getFullPathName(), juce::String (width),
                             juce::String (height) };
    for (const int r : radii)
        args.add (juce::String (r));
    juce::ChildProcess child;
    // Flags of 0 ask for no output from the child, so only its exit code and the files it writes
    // carry results.
    ASSERT_TRUE (child.start (args, 0));
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    if (child.getExitCode() != 0)
    {
        // GTEST_SKIP leaves the test at once, so the folder has to go first.
        folder.deleteRecursively();
        GTEST_SKIP() << "OpenCV for /usr/bin/python3 (python3-opencv) is not installed";
    }
    for (const int r : radii)
    {
        juce::MemoryBlock expected;
        ASSERT_TRUE (folder.getChildFile ("m" + juce::String (r) + ".raw").loadFileAsData (expected));
        ASSERT_EQ (expected.getSize(), (size_t) width * height * 4);
        // The script keeps the byte order within each pixel, so the words read back have alpha in
        // the low byte, like those of the picture.
        const auto* words = static_cast<const juce::uint32*> (expected.getData());
        SxImageRgbaBytes destination (width, height);
        // Alpha 255 and black colours: the filter must keep the first and replace the second.
        // OpenCV filtered alpha too, so its alpha byte is left out of the comparison.
        destination.fill (0x000000ffu);
        colourMedianFilter (*source, destination, (float) r);
        int differences = 0;
        // The whole condition is a single bool, so a pixel adds at most 1 however many of its
        // bytes differ. One count per radius replaces thousands of separate failure messages.
        for (int i = 0; i < width * height; ++i)
            differences += (destination.pixels[i] >> 8) != (words[i] >> 8) || (destination.pixels[i] & 0xffu) != 0xffu;
        EXPECT_EQ (differences, 0) << "radius " << r;
    }
    folder.deleteRecursively();
}
