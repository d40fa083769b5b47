// Pictures by name and path: the registry, then the compiled-in named resources, then a path that
// names a regular file. Photos stored on their side come back as other programs show them.
#include "imagecore/ExifFixtures.h"
#include "imagecore/ImageFixtures.h"
#include "imagecore/TiffFixtures.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/resources/ImagesByName.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
juce::File writeRedPng (const juce::File& file, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear ({ 0, 0, w, h }, juce::Colour (200, 40, 10));
    juce::FileOutputStream out (file);
    tw::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::String runTool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return text;
}

juce::File installedTool (std::initializer_list<const char*> paths)
{
    for (const char* p : paths)
        if (juce::File (p).existsAsFile())
            return juce::File (p);
    return {};
}
} // namespace

TEST (ImagesByName, RegistryThenNamedResourcesThenAbsolutePaths)
{
    tw::test::TempFolder temp;
    const auto png = writeRedPng (temp.file ("red.png"), 5, 3);
    // A TIFF named like a PNG still goes through libtiff: the signature chooses the reader.
    SxImageRgbaBytes tiffPicture (4, 2);
    tiffPicture.fill (0x604020ffu); // opaque, red 0x20, green 0x40, blue 0x60
    const auto tiff = temp.file ("picture.png");
    ASSERT_TRUE (ImageFileWriters::writeTiff (tiff, tiffPicture, 72.0, 72.0).wasOk());

    // The raw JRA format through the project's format list, whatever the name says.
    const auto jra = temp.file ("raw.jpg");
    {
        juce::Image image (juce::Image::ARGB, 7, 2, true);
        juce::FileOutputStream out (jra);
        ASSERT_TRUE (tw::RAWJuceImageFormat().writeImageToStream (image, out));
    }

    const auto registered = getResourceRegistry().loadRgbaImage ("tool_text_wrap");
    ASSERT_NE (registered, nullptr);

    struct Case
    {
        juce::String name;
        int width; // 0: no image
        int height;
    };
    const Case cases[] = {
        { "tool_text_wrap", registered->width, registered->height },
        { "TOOL_TEXT_WRAP", registered->width, registered->height },
        { "icon_128x128_png", 128, 128 },
        { png.getFullPathName(), 5, 3 },
        { tiff.getFullPathName(), 4, 2 },
        { jra.getFullPathName(), 7, 2 },
        { "red.png", 0, 0 }, // relative: never resolved against the working folder
        { temp.file ("missing.png").getFullPathName(), 0, 0 },
        { temp.get().getFullPathName(), 0, 0 }, // a folder
        { "", 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = loadRgbaImageByName (c.name);
        if (c.width == 0)
        {
            EXPECT_EQ (image, nullptr);
            continue;
        }
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->width, c.width);
        EXPECT_EQ (image->height, c.height);
    }
    const auto fromTiff = loadRgbaImageByName (tiff.getFullPathName());
    ASSERT_NE (fromTiff, nullptr);
    EXPECT_TRUE (fromTiff->hasSamePixels (tiffPicture));
}

TEST (ImagesByName, GreyPicturesComeFromTheRegistryOrAFile)
{
    tw::test::TempFolder temp;
    const auto png = writeRedPng (temp.file ("red.png"), 3, 2);
    const auto grey = loadAlphaImageByName (png.getFullPathName());
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (grey->width, 3);
    EXPECT_EQ (grey->pixels[0], (200 + 40 + 10) / 3);

    const auto registered = loadAlphaImageByName ("tool_text_wrap");
    ASSERT_NE (registered, nullptr);
    EXPECT_EQ (loadAlphaImageByName ("icon_128x128_png"), nullptr); // no named-resource step for grey
    EXPECT_EQ (loadAlphaImageByName (temp.file ("missing.png").getFullPathName()), nullptr);
}

TEST (ImagesByName, PipesAndDevicesAreRefusedWithoutReading)
{
    tw::test::TempFolder temp;
    const auto fifo = temp.file ("pipe.png");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe nobody writes would block for ever, and /dev/zero never ends: both must give
    // null at once. The guard only keeps a regression from hanging the whole suite: the loads run
    // on a thread of their own, left behind if it blocks.
    auto refused = std::make_shared<std::promise<bool>>();
    auto done = refused->get_future();
    const auto path = fifo.getFullPathName();
    std::thread (
        [refused, path]
        {
            const bool pipeRefused = loadRgbaImageByName (path) == nullptr && loadAlphaImageByName (path) == nullptr;
            const bool deviceRefused =
                loadRgbaImageByName ("/dev/zero") == nullptr && loadAlphaImageByName ("/dev/zero") == nullptr;
            refused->set_value (pipeRefused && deviceRefused);
        })
        .detach();
    if (done.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        // Unblock a reader waiting on the pipe, so that the thread left behind can end.
        const int fd = open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close (fd);
        FAIL() << "a load blocked";
    }
    EXPECT_TRUE (done.get());
}

TEST (ImagesByName, HalfTransparentTiffFromOurWriterKeepsItsColour)
{
    tw::test::TempFolder temp;
    SxImageRgbaBytes red (3, 3);
    // Memory order alpha, red, green, blue: half-transparent pure red.
    for (int i = 0; i < 9; ++i)
        red.pixels[i] = 0x80u | (0xffu << 8);
    const auto file = temp.file ("half.tif");
    ASSERT_TRUE (ImageFileWriters::writeTiff (file, red, 72.0, 72.0).wasOk());
    const auto back = loadRgbaImageByName (file.getFullPathName());
    ASSERT_NE (back, nullptr);
    for (int i = 0; i < 9; ++i)
    {
        const auto p = tw::test::rgbaOfWord (back->pixels[i]);
        EXPECT_EQ (p[0], 255);
        EXPECT_EQ (p[1], 0);
        EXPECT_EQ (p[2], 0);
        EXPECT_EQ (p[3], 128);
    }
}

// Stored sideways with Exif orientations 3, 6 and 8, our upright load equals ImageMagick's
// -auto-orient of the same file, and exiftool reads the orientation that we wrote.
TEST (ImagesByName, SidewaysJpegsMatchOtherProgramsUpright)
{
    const auto convert = installedTool ({ "/usr/bin/convert", "/usr/local/bin/convert" });
    const auto exiftool = installedTool ({ "/usr/bin/exiftool", "/usr/local/bin/exiftool" });
    if (! convert.existsAsFile() || ! exiftool.existsAsFile())
        GTEST_SKIP() << "ImageMagick convert or exiftool is not installed";
    tw::test::TempFolder temp;
    const int storedW = 40, storedH = 24;
    for (const int orientation : { 3, 6, 8 })
    {
        SCOPED_TRACE (orientation);
        tw::test::ExifBuilder exif (orientation != 3); // both byte orders
        exif.addShort (exif.addDirectory(), 0x112, (juce::uint16) orientation);
        tw::test::JpegRecipe recipe;
        recipe.width = storedW;
        recipe.height = storedH;
        recipe.quality = 98;
        recipe.markers.push_back ({ 0xe1, exif.app1Payload() });
        // Smooth ramps that differ along each axis and each direction, so any wrong turn or mirror
        // moves every pixel far from where the other program puts it.
        recipe.pixel = [] (int x, int y, juce::uint8* p)
        {
            p[0] = (juce::uint8) (20 + x * 5);
            p[1] = (juce::uint8) (30 + y * 8);
            p[2] = (juce::uint8) (200 - x * 2 - y * 3);
        };
        const auto bytes = tw::test::makeJpeg (recipe);
        const auto file = temp.file ("sideways" + juce::String (orientation) + ".jpg");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        const auto tags = runTool ({ exiftool.getFullPathName(), "-n", "-s3", "-Orientation", file.getFullPathName() });
        EXPECT_EQ (tags.trim().getIntValue(), orientation) << tags;

        const auto theirsFile = temp.file ("upright" + juce::String (orientation) + ".png");
        const auto log = runTool (
            { convert.getFullPathName(), file.getFullPathName(), "-auto-orient", theirsFile.getFullPathName() });
        const auto theirs = tw::loadImageFrom (theirsFile);
        ASSERT_TRUE (theirs.isValid()) << log;

        const auto ours = loadRgbaImageByName (file.getFullPathName());
        ASSERT_NE (ours, nullptr);
        ASSERT_EQ (ours->width, theirs.getWidth());
        ASSERT_EQ (ours->height, theirs.getHeight());
        EXPECT_EQ (ours->width, orientation == 3 ? storedW : storedH);
        int worst = 0;
        for (int y = 0; y < ours->height; ++y)
            for (int x = 0; x < ours->width; ++x)
            {
                const auto mine = tw::test::rgbaOfWord (ours->getPixel (x, y));
                const auto c = theirs.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (mine[0] - c.getRed()), std::abs (mine[1] - c.getGreen()),
                                    std::abs (mine[2] - c.getBlue()) });
            }
        // Two decoders of one file differ by rounding only.
        EXPECT_LE (worst, 6);
    }
}
