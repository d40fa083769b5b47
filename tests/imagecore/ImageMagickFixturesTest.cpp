// Files written by a second, independent writer (ImageMagick's convert) read with the right
// colours. Skipped where convert is not installed.
#include <gtest/gtest.h>

#include "imagecore/codecs/ImageFormats.h"
#include "support/TestSupport.h"

namespace
{
// Tries the two fixed paths in order and returns the first that exists. If neither does, the
// result is a default File, for which existsAsFile() is false, and SetUp relies on that to skip.
juce::File findConvert()
{
    for (const char* p : { "/usr/bin/convert", "/usr/local/bin/convert" })
        if (juce::File (p).existsAsFile())
            return juce::File (p);
    return {};
}

class ImageMagickFixturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tool = findConvert();
        // A skip raised in SetUp also keeps the test body from running, so make() is not reached
        // without a tool.
        if (! tool.existsAsFile())
            GTEST_SKIP() << "ImageMagick convert is not installed";
    }

    // Four 8x8 blocks side by side: red, lime, olive (#808000), white; then the given options.
    juce::File make (const juce::String& name, const juce::StringArray& options, const juce::String& prefix = {})
    {
        juce::StringArray args { tool.getFullPathName(), "-size",      "8x8",        "xc:#ff0000",
                                 "xc:#00ff00",           "xc:#808000", "xc:#ffffff", "+append" };
        // The options follow +append, so they act on the joined 32x8 strip rather than on a single
        // block.
        args.addArray (options);
        const auto file = temp.file (name);
        // A prefix such as PNG48: picks the output format for convert and is not part of the file
        // name, so the returned File leaves it out.
        args.add (prefix + file.getFullPathName());
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Draining the output before waiting keeps a full pipe from blocking the child. The text
        // then explains a missing file.
        const auto text = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        EXPECT_TRUE (file.existsAsFile()) << text;
        return file;
    }

    static void expectBlocks (const juce::Image& image, int tolerance)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), 32);
        const juce::uint32 expected[] = { 0xff0000, 0x00ff00, 0x808000, 0xffffff };
        for (int b = 0; b < 4; ++b)
        {
            // Samples x = 4, 12, 20 and 28, inside each block and away from the edges, where lossy
            // coding may mix neighbours.
            const auto c = image.getPixelAt (b * 8 + 4, 4);
            // For olive, 0x808000 >> 16 gives red 128, the masked middle byte gives green 128 and
            // the low byte gives blue 0.
            EXPECT_NEAR (c.getRed(), (int) (expected[b] >> 16), tolerance) << b;
            EXPECT_NEAR (c.getGreen(), (int) ((expected[b] >> 8) & 0xff), tolerance) << b;
            EXPECT_NEAR (c.getBlue(), (int) (expected[b] & 0xff), tolerance) << b;
        }
    }

    tw::test::TempFolder temp;
    juce::File tool;
};
} // namespace

TEST_F (ImageMagickFixturesTest, JpegVariants)
{
    // Photoshop-style CMYK (Adobe segment, inverted inks), progressive and grey files.
    expectBlocks (tw::loadImageFrom (make ("cmyk.jpg", { "-colorspace", "CMYK", "-quality", "100" })), 12);
    expectBlocks (tw::loadImageFrom (make ("prog.jpg", { "-interlace", "Plane", "-quality", "100" })), 6);

    const auto grey = tw::loadImageFrom (make ("grey.jpg", { "-colorspace", "Gray", "-quality", "100" }));
    ASSERT_TRUE (grey.isValid());
    // x = 28 is the white block, which stays 255 however the grey conversion weights the channels.
    const auto g = grey.getPixelAt (28, 4);
    EXPECT_EQ (g.getRed(), g.getBlue());
    EXPECT_NEAR (g.getRed(), 255, 3);
}

TEST_F (ImageMagickFixturesTest, PngVariants)
{
    // PNG is lossless, hence tolerance 0. At 16 bits 0x80 becomes 0x8080, which reduces to 0x80
    // again.
    expectBlocks (tw::loadImageFrom (make ("deep.png", { "-depth", "16" }, "PNG48:")), 0);
    expectBlocks (tw::loadImageFrom (make ("pal.png", { "-type", "Palette" })), 0);
    expectBlocks (tw::loadImageFrom (make ("inter.png", { "-interlace", "PNG" })), 0);

    const auto clear = tw::loadImageFrom (make ("clear.png", { "-transparent", "#00ff00" }));
    ASSERT_TRUE (clear.isValid());
    // The default is false, so an image lacking the property fails too.
    EXPECT_TRUE ((bool) clear.getProperties()->getWithDefault ("originalImageHadAlpha", false));
    // x = 12 lies in the lime block that was made transparent; the red one at x = 4 must stay
    // opaque.
    EXPECT_EQ (clear.getPixelAt (12, 4).getAlpha(), 0);
    EXPECT_EQ (clear.getPixelAt (4, 4).getARGB(), 0xffff0000u);
}

TEST_F (ImageMagickFixturesTest, GifWithTransparency)
{
    const auto gif = tw::loadImageFrom (make ("t.gif", { "-transparent", "#ffffff" }));
    ASSERT_TRUE (gif.isValid());
    EXPECT_TRUE ((bool) gif.getProperties()->getWithDefault ("originalImageHadAlpha", false));
    EXPECT_EQ (gif.getPixelAt (28, 4).getAlpha(), 0);
    EXPECT_EQ (gif.getPixelAt (4, 4).getARGB(), 0xffff0000u);
    // Four flat colours fit a GIF palette, so the opaque blocks are compared exactly.
    EXPECT_EQ (gif.getPixelAt (12, 4).getARGB(), 0xff00ff00u);
}
