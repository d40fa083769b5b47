#include <gtest/gtest.h>

#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "support/TestSupport.h"

#include <optional>

using namespace tw::test;

namespace
{
Bytes gifWithScreen (int screenW, int screenH, int frameW, int frameH, int transparentIndex = -1)
{
    auto gif = makeGif (frameW, frameH, { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff },
                        std::vector<int> ((size_t) juce::jmin (frameW * frameH, 64), 1), transparentIndex);
    gif[6] = (juce::uint8) screenW;
    gif[7] = (juce::uint8) (screenW >> 8);
    gif[8] = (juce::uint8) screenH;
    gif[9] = (juce::uint8) (screenH >> 8);
    return gif;
}

Bytes jraOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    tw::RAWJuceImageFormat().writeImageToStream (image, out);
    const auto* d = static_cast<const juce::uint8*> (out.getData());
    return Bytes (d, d + out.getDataSize());
}

Bytes gradientJpeg (int width, int height, bool withSegments = false)
{
    JpegRecipe spec;
    spec.width = width;
    spec.height = height;
    spec.pixel = [width, height] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (255 * x / width);
        p[1] = (juce::uint8) (255 * y / height);
        p[2] = 90;
    };
    if (withSegments)
        spec.markers = { { 0xe1, Bytes (20000, 7) }, { 0xfe, toBytes ("a comment") } };
    return makeJpeg (spec);
}

// Same format, size, pixel bytes and properties.
void expectSameImage (const juce::Image& a, const juce::Image& b)
{
    ASSERT_TRUE (a.isValid());
    ASSERT_TRUE (b.isValid());
    ASSERT_EQ (a.getFormat(), b.getFormat());
    ASSERT_EQ (a.getBounds(), b.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)),
                   0)
            << "row " << y;
    EXPECT_TRUE (*a.getProperties() == *b.getProperties());
}

void expectWithin (const juce::Image& image, const tw::ImageDecodeLimits& limits)
{
    ASSERT_TRUE (image.isValid());
    EXPECT_TRUE (limits.fits (image.getWidth(), image.getHeight())) << image.getWidth() << "x" << image.getHeight();
}
} // namespace

TEST (ImageDecodeLimits, DeclaredSizesComeFromTheHeaderAlone)
{
    PngRecipe png;
    png.width = 37;
    png.height = 21;
    png.rows.assign (21, Bytes (37 * 3, 200));
    const auto jpeg = gradientJpeg (37, 21, true); // the frame header after 20 kB of segments
    juce::Image rgb (juce::Image::RGB, 37, 21, true);

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::optional<juce::Point<int>> size;
    };
    const auto pngBytes = makePng (png);
    const auto gif = gifWithScreen (2, 2, 37, 21);
    auto cut = [] (const Bytes& b, size_t n) { return Bytes (b.begin(), b.begin() + (long) n); };
    const juce::Point<int> small (37, 21), huge (11000, 12000);
    const Case cases[] = {
        { "png", pngBytes, small },
        { "jpeg", jpeg, small },
        { "gif: its first image, not the logical screen", gif, small },
        { "gif after an extension", gifWithScreen (37, 21, 37, 21, 2), small },
        { "jra", jraOf (rgb), small },
        { "png declaring a huge picture", pngDeclaring (11000, 12000), huge },
        { "jpeg declaring a huge picture", jpegDeclaring (11000, 12000), huge },
        { "png cut inside its header", cut (pngBytes, 20), std::nullopt },
        { "jpeg cut before its frame header", cut (jpeg, 4000), std::nullopt },
        { "gif cut inside its colour table", cut (gif, 16), std::nullopt },
        { "no picture", toBytes ("hello world, not an image"), std::nullopt },
        { "empty", Bytes(), std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tw::readDeclaredImageSize (c.bytes.data(), c.bytes.size()), c.size);
        // From a stream already moved on: the position comes back.
        juce::MemoryBlock prefixed (3, true);
        prefixed.append (c.bytes.data(), c.bytes.size());
        juce::MemoryInputStream in (prefixed, false);
        in.setPosition (3);
        EXPECT_EQ (tw::readDeclaredImageSize (in), c.size);
        EXPECT_EQ (in.getPosition(), 3);
    }
}

TEST (ImageDecodeLimits, HugePicturesAreRefusedOrReducedWithoutDecodingTheirFullSize)
{
    const auto limits = tw::thumbnailDecodeLimits;
    // Every case would decode at its full declared size without the limits.
    const auto hugePng = pngDeclaring (11000, 12000);
    ASSERT_EQ (tw::loadImageFrom (hugePng.data(), hugePng.size()).getWidth(), 11000);

    struct Case
    {
        const char* name;
        Bytes bytes;
        int width, height; // 0: refused
    };
    const Case cases[] = {
        { "png", hugePng, 0, 0 },
        { "png, one pixel too wide", pngDeclaring (4097, 16), 0, 0 },
        { "png, too many pixels", pngDeclaring (2100, 2100), 0, 0 },
        { "gif", gifWithScreen (1, 1, 11000, 12000), 0, 0 },
        { "jpeg: an eighth", jpegDeclaring (11000, 12000), 1375, 1500 },
        { "jpeg: a half is the largest that fits", jpegDeclaring (5000, 3000), 2500, 1500 },
        { "jpeg: not even an eighth fits", jpegDeclaring (60000, 60000), 0, 0 },
        // A progressive file holds every coefficient in memory whatever the scale.
        { "progressive jpeg", jpegDeclaring (11000, 12000, true), 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = tw::loadImageWithinLimits (c.bytes.data(), c.bytes.size(), limits);
        if (c.width == 0)
        {
            EXPECT_FALSE (image.isValid());
            continue;
        }
        expectWithin (image, limits);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }

    // From a file, as the preset strip and the icons read them.
    TempFolder folder;
    const auto file = folder.file ("huge.jpg"); // a PNG under a JPEG name, as a user may leave it
    ASSERT_TRUE (file.replaceWithData (hugePng.data(), hugePng.size()));
    EXPECT_FALSE (tw::loadImageWithinLimits (file, limits).isValid());
    EXPECT_FALSE (tw::loadImageWithinLimits (folder.file ("missing.png"), limits).isValid());
}

TEST (ImageDecodeLimits, PicturesThatFitLoadExactlyAsBeforeAndJpegsReduceFaithfully)
{
    PngRecipe png;
    png.width = 5;
    png.height = 3;
    png.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.phys = true;
    png.physX = png.physY = 11811; // 300 dpi
    for (int y = 0; y < 3; ++y)
        png.rows.push_back (
            { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 40, (juce::uint8) (y * 80), 1, 2, 255 });
    juce::Image argb (juce::Image::ARGB, 6, 4, true);
    argb.setPixelAt (2, 1, juce::Colour (0x80336699));

    const Bytes files[] = { makePng (png), gradientJpeg (64, 48, true), gifWithScreen (8, 8, 8, 8, 2), jraOf (argb),
                            pngDeclaring (4096, 16) };
    TempFolder folder;
    int index = 0;
    for (const auto& bytes : files)
    {
        SCOPED_TRACE (index);
        const auto before = tw::loadImageFrom (bytes.data(), bytes.size());
        expectSameImage (tw::loadImageWithinLimits (bytes.data(), bytes.size(), tw::thumbnailDecodeLimits), before);
        const auto file = folder.file ("picture" + juce::String (index++));
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        expectSameImage (tw::loadImageWithinLimits (file, tw::thumbnailDecodeLimits), before);
    }

    // Reduced by a quarter (a half would still be too wide): each pixel is its block's mean.
    const auto jpeg = gradientJpeg (256, 128, true);
    const auto full = tw::loadImageFrom (jpeg.data(), jpeg.size());
    const tw::ImageDecodeLimits small { 64, 64 * 64 };
    const auto reduced = tw::loadImageWithinLimits (jpeg.data(), jpeg.size(), small);
    ASSERT_TRUE (reduced.isValid());
    EXPECT_EQ (reduced.getBounds(), juce::Rectangle<int> (0, 0, 64, 32));
    EXPECT_TRUE (*reduced.getProperties() == *full.getProperties()); // resolution and segments kept
    for (int y = 2; y < 32; y += 9)
        for (int x = 2; x < 64; x += 9)
        {
            int sum[3] = {};
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx)
                {
                    const auto p = full.getPixelAt (4 * x + dx, 4 * y + dy);
                    sum[0] += p.getRed();
                    sum[1] += p.getGreen();
                    sum[2] += p.getBlue();
                }
            const auto q = reduced.getPixelAt (x, y);
            EXPECT_NEAR (q.getRed(), sum[0] / 16, 6) << x << "," << y;
            EXPECT_NEAR (q.getGreen(), sum[1] / 16, 6) << x << "," << y;
            EXPECT_NEAR (q.getBlue(), sum[2] / 16, 6) << x << "," << y;
        }
    // Not even an eighth fits: nothing.
    EXPECT_FALSE (tw::loadImageWithinLimits (jpeg.data(), jpeg.size(), { 16, 16 * 16 }).isValid());
}
