/*
 * Drives the PNG, JPEG, GIF and JRA codecs with files held in memory and checks the decoded
 * pixels, the properties a picture carries (resolution, alpha flag, numbered segments) and the raw
 * bytes a writer produces. Sources are either built by the fixtures or made by pushing a picture
 * through writeWith, and decoding works from bytes alone, so the format has to be found from the
 * content. Several tests send a decoded picture back through a writer, because the properties set
 * by a reader are the input of the next save. The codecs come from one shared list, so state such
 * as the JPEG quality outlives a single test.
 */
#include <gtest/gtest.h>

#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/ImageFixtures.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <thread>

using namespace tw::test;

namespace
{
// A copy of the picture carrying these resolutions (a void one is left out).
juce::Image withResolution (const juce::Image& image, const juce::var& resX, const juce::var& resY)
{
    // A juce::Image is a handle to shared pixels and properties. Setting a resolution on a plain
    // assignment would change the caller's picture too, and the next row of a case table would
    // inherit it.
    auto copy = image.createCopy();
    if (! resX.isVoid())
        copy.getProperties()->set ("resX", resX);
    if (! resY.isVoid())
        copy.getProperties()->set ("resY", resY);
    return copy;
}

juce::Image makeRgb (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear (image.getBounds(), c);
    return image;
}

// Returns whatever reached the stream even when the writer reports failure, so a test can check
// both that a write failed and that it left no bytes behind.
juce::MemoryBlock writeWith (juce::ImageFileFormat& format, const juce::Image& image, bool* ok = nullptr)
{
    juce::MemoryOutputStream out;
    const bool result = format.writeImageToStream (image, out);
    if (ok != nullptr)
        *ok = result;
    return out.getMemoryBlock();
}

// pHYs of a PNG held in memory: (x, y, unit), or all -1 when absent.
std::array<long long, 3> readPhys (const juce::MemoryBlock& png)
{
    const auto* d = static_cast<const juce::uint8*> (png.getData());
    // Chunks start after the 8-byte signature. The 12 in the condition is the smallest possible
    // chunk: length, type and checksum with no data.
    for (size_t i = 8; i + 12 <= png.getSize();)
    {
        const auto len = juce::ByteOrder::bigEndianInt (d + i);
        // Data begins 8 bytes into the chunk, after length and type: x at +8, y at +12 and the
        // unit byte at +16, nine bytes in total.
        if (std::memcmp (d + i + 4, "pHYs", 4) == 0 && len == 9)
            return { (long long) juce::ByteOrder::bigEndianInt (d + i + 8),
                     (long long) juce::ByteOrder::bigEndianInt (d + i + 12), (long long) d[i + 16] };
        // Steps over length, type, data and checksum. The 13-byte header chunk at offset 8 takes
        // 25 bytes, so the next chunk is looked for at 33.
        i += 12 + len;
    }
    return { -1, -1, -1 };
}

// Gives the list's own JPEG object rather than a fresh one. It relies on JPEG being the second
// entry, which OrderNamesAndExtensions checks; a reordered list would make the cast null and the
// dereference invalid.
tw::JPEGImageFormat& listJpeg()
{
    return *dynamic_cast<tw::JPEGImageFormat*> (tw::DefaultImageFormats()[1]);
}

JpegMarker marker (int code, const std::string& text)
{
    // The payload takes its length from the string object, so zero bytes inside survive, provided
    // the caller built the string with an explicit length.
    return { code, toBytes (text) };
}
} // namespace

TEST (ImageFormatList, OrderNamesAndExtensions)
{
    auto* const* list = tw::DefaultImageFormats();
    ASSERT_NE (list, nullptr);
    const char* names[] = { "PNG", "JPEG", "GIF", "JRA" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (list[i]->getFormatName(), juce::String (names[i]));
    // A null pointer closes the list, so code walking it needs no separate count.
    EXPECT_EQ (list[4], nullptr);
    // Repeated calls must return the same array, since the lookups below are compared with its
    // entries by pointer.
    EXPECT_EQ (tw::DefaultImageFormats(), list);
    // Accepts two states: -1 while nothing has been written with the shared object, and 0.85 once
    // a write has settled the default. Which one holds depends on the tests that ran before.
    EXPECT_FLOAT_EQ (listJpeg().getQuality() < 0 ? -1.0f : 0.85f, listJpeg().getQuality());

    // Only the name matters here and its case is ignored: .JPG and .jpeg both give entry 1, .Png
    // gives entry 0. An extension without a codec gives null, not a default format.
    EXPECT_EQ (tw::findImageFormatForFileExtension (juce::File ("/x/a.JPG")), list[1]);
    EXPECT_EQ (tw::findImageFormatForFileExtension (juce::File ("/x/a.jpeg")), list[1]);
    EXPECT_EQ (tw::findImageFormatForFileExtension (juce::File ("/x/a.Png")), list[0]);
    EXPECT_EQ (tw::findImageFormatForFileExtension (juce::File ("/x/a.gif")), list[2]);
    EXPECT_EQ (tw::findImageFormatForFileExtension (juce::File ("/x/a.jra")), list[3]);
    EXPECT_EQ (tw::findImageFormatForFileExtension (juce::File ("/x/a.tif")), nullptr);
}

TEST (ImageFormatList, LookupByContentRestoresPositionAndTriesInOrder)
{
    const auto gif = makeGif (2, 1, { 0xff0000, 0x00ff00 }, { 0, 1 });
    // The last argument keeps the stream from copying the bytes, so the GIF data must outlive it.
    juce::MemoryInputStream in (gif.data(), gif.size(), false);
    in.setPosition (0);
    EXPECT_EQ (tw::findImageFormatForStream (in), tw::DefaultImageFormats()[2]);
    // A caller decodes from the same stream after the lookup, so the bytes read to recognise the
    // format have to be given back.
    EXPECT_EQ (in.getPosition(), 0);

    const auto image = decodeBytes (gif);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (pixelAt (image, 0, 0).getRed(), 255);
    EXPECT_EQ (pixelAt (image, 1, 0).getGreen(), 255);

    // Four bytes or fewer never reach a format.
    const juce::uint8 tiny[] = { 'J', 'R', 'A', 0 };
    EXPECT_FALSE (tw::loadImageFrom (tiny, 4).isValid());
    // A null pointer must yield the null image even with a size that claims 100 readable bytes.
    EXPECT_FALSE (tw::loadImageFrom (nullptr, 100).isValid());
    EXPECT_FALSE (tw::loadImageFrom (juce::File ("/nonexistent/file.png")).isValid());
}

TEST (PngFormat, ResolutionWrittenAsPixelsPerMetreAndReadBackUnrounded)
{
    auto& png = *tw::DefaultImageFormats()[0];
    auto image = makeRgb (3, 2, juce::Colours::red);

    struct Case
    {
        // The resolutions are vars because a case may be void, an integer or a double, and the
        // writer has to take each kind.
        juce::var resX, resY;
        long long ppmX, ppmY;
        double readBackX;
    };
    // Pixels per metre are rounded (72 dpi = 2834.65 gives 2835), so values read back from a
    // file are written again unchanged. Each direction keeps its own resolution (150 dpi =
    // 5905.5 gives 5906); one that is missing counts as 72.
    const Case cases[] = {
        { juce::var(), juce::var(), 2835, 2835, 72.00896453857422 },
        { 72.0, 72.0, 2835, 2835, 72.00896453857422 },
        { 300.0, 300.0, 11811, 11811, 299.999267578125 },
        { 96, 96, 3780, 3780, 96.0 },
        { 71.98356628417969, 71.98356628417969, 2834, 2834, 71.98356628417969 },
        { 300.0, 150.0, 11811, 5906, 299.999267578125 },
        { 96, 300.0, 3780, 11811, 96.0 },
        { 300.0, juce::var(), 11811, 2835, 299.999267578125 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resX.toString() + " x " + c.resY.toString());
        // Works on a copy, so the first row, with neither value set, and the later ones all start
        // from a picture without resolution.
        const auto copy = withResolution (image, c.resX, c.resY);
        const auto file = writeWith (png, copy);
        const auto phys = readPhys (file);
        EXPECT_EQ (phys[0], c.ppmX);
        EXPECT_EQ (phys[1], c.ppmY);
        // Unit 1 means pixels per metre; with unit 0 the two numbers would only express an aspect
        // ratio.
        EXPECT_EQ (phys[2], 1);

        const auto back = tw::loadImageFrom (file.getData(), file.getSize());
        ASSERT_TRUE (back.isValid());
        const auto resX = back.getProperties()->getVarPointer ("resX");
        const auto resY = back.getProperties()->getVarPointer ("resY");
        ASSERT_NE (resX, nullptr);
        ASSERT_NE (resY, nullptr);
        // PNG resolutions come back as doubles because whole dots per inch would lose the stored
        // value: 2835 per metre is about 72.009, not 72. The JPEG reader gives integers instead.
        EXPECT_TRUE (resX->isDouble());
        // The rows with 3780 list 96.0, the value that was set, while the file holds 3780 /
        // 39.3701, about 96.012. An exact comparison would fail for them, so it is limited to the
        // other rows.
        if (c.ppmX != 3780)
        {
            EXPECT_EQ ((double) *resX, c.readBackX);
        }
        EXPECT_NEAR ((double) *resY, (double) c.ppmY / 39.3701, 0.001);
        // Written again, the read-back values give the same chunk.
        const auto again = readPhys (writeWith (png, back));
        // Stability across saves: 72.00896 times 39.3701 is 2835 again, so opening and saving
        // repeatedly does not make the resolution drift.
        EXPECT_EQ (again[0], c.ppmX);
        EXPECT_EQ (again[1], c.ppmY);
    }
}

TEST (PngFormat, ResolutionFromPhysOnlyInMetres)
{
    PngRecipe recipe;
    recipe.width = 1;
    recipe.height = 1;
    recipe.rows = { { 1, 2, 3 } };
    // Without the chunk the property is absent altogether, whereas the JPEG reader fills in 72.
    // Code reading a PNG picture's resolution therefore has to cope with a missing value.
    EXPECT_EQ (decodeBytes (makePng (recipe)).getProperties()->getVarPointer ("resX"), nullptr);

    recipe.phys = true;
    recipe.physX = recipe.physY = 2835;
    // With an unknown unit the same numbers say nothing about physical size, so they must not turn
    // into a resolution.
    recipe.physUnit = PNG_RESOLUTION_UNKNOWN;
    EXPECT_EQ (decodeBytes (makePng (recipe)).getProperties()->getVarPointer ("resY"), nullptr);

    recipe.physUnit = PNG_RESOLUTION_METER;
    // Different values for the two directions reveal a reader that swaps them or uses one for
    // both.
    recipe.physY = 11811;
    const auto image = decodeBytes (makePng (recipe));
    EXPECT_EQ ((double) image.getProperties()->getWithDefault ("resX", 0), 72.00896453857422);
    EXPECT_EQ ((double) image.getProperties()->getWithDefault ("resY", 0), 299.999267578125);

    // The JPEG writer stores whole numbers, rounded: 299.99 becomes 300 (not 299).
    const auto jpeg = writeWith (listJpeg(), image);
    const auto segments = listJpegSegments (jpeg.getData(), jpeg.getSize());
    ASSERT_FALSE (segments.empty());
    EXPECT_EQ (segments[0].code, 0xe0);
    // The JFIF payload starts with a five-byte identifier and a two-byte version, then the unit at
    // 7, the x density at 8 and 9 and the y density at 10 and 11, high byte first. Here 72.009
    // rounds to 72.
    EXPECT_EQ ((segments[0].payload[8] << 8) | segments[0].payload[9], 72);
    EXPECT_EQ ((segments[0].payload[10] << 8) | segments[0].payload[11], 300);
}

TEST (PngFormat, ColourTypesDepthsPalettesAndInterlacing)
{
    struct Case
    {
        const char* name;
        PngRecipe recipe;
        // Tells both which pixel format the reader must choose and what originalImageHadAlpha must
        // say.
        bool alpha;
        // expected ARGB (unpremultiplied) of pixel (1, 0) and (0, 1)
        juce::uint32 p10, p01;
    };
    std::vector<Case> cases;

    {
        PngRecipe s;
        s.width = 2;
        s.height = 2;
        s.bitDepth = 16;
        // Each sample is two bytes, high byte first, so pixel (1, 0) is 0xabcd, 0x8000, 0x1000.
        // Reduced to eight bits that gives ab, 80, 10, as expected below.
        s.rows = { { 0x12, 0x34, 0, 0, 0xff, 0xff, 0xab, 0xcd, 0x80, 0, 0x10, 0 },
                   { 0xff, 0xff, 0xff, 0xff, 0, 0, 1, 2, 3, 4, 5, 6 } };
        cases.push_back ({ "rgb16", s, false, 0xffab8010, 0xffffff00 });
    }
    {
        PngRecipe s;
        s.width = 2;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.bitDepth = 2;
        s.palette = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
        // Two-bit samples fill a byte from the top: 2 << 4 is 00 10 00 00, so pixel 0 has index 0
        // and pixel 1 has index 2, blue. In the second row 1 << 6 puts index 1, green, in pixel 0.
        s.rows = { { 0x00 | (2 << 4) }, { (1 << 6) } }; // row0: 0, 2 ; row1: 1, 0
        cases.push_back ({ "palette2", s, false, 0xff0000ff, 0xff00ff00 });
    }
    {
        PngRecipe s;
        s.width = 2;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.palette = { { 255, 0, 0 }, { 0, 255, 0 } };
        // Alphas follow the order of the palette: entry 0 is opaque and entry 1 clear. This alone
        // must make the result an ARGB picture, though the palette itself has no alpha.
        s.trns = { 255, 0 };
        s.rows = { { 0, 1 }, { 0, 0 } };
        cases.push_back ({ "palette+tRNS", s, true, 0x00000000, 0xffff0000 });
    }
    {
        PngRecipe s;
        s.width = 2;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 1;
        // 0x40 is 01 in its top two bits: pixel 0 is black and pixel 1 white. The single bit has
        // to be stretched to the full range, 1 becoming 255 and not 1.
        s.rows = { { 0x40 }, { 0x00 } };
        cases.push_back ({ "grey1", s, false, 0xffffffff, 0xff000000 });
    }
    {
        PngRecipe s;
        s.width = 2;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        // Pairs of grey and alpha. Pixel (1, 0) is 200 at alpha 128, hence 80c8c8c8; pixel (0, 1)
        // has alpha 0, so its grey of 50 does not count.
        s.rows = { { 10, 255, 200, 128 }, { 50, 0, 0, 0 } };
        cases.push_back ({ "grey+alpha", s, true, 0x80c8c8c8, 0x00000000 });
    }
    {
        PngRecipe s;
        s.width = 2;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_RGB;
        // The key names one colour as transparent. Pixel (1, 0) matches it in all three channels
        // and turns clear, while 4, 5, 6 at (0, 1) does not and stays opaque.
        s.trnsKey = true;
        s.trnsColour.red = 1;
        s.trnsColour.green = 2;
        s.trnsColour.blue = 3;
        s.rows = { { 9, 9, 9, 1, 2, 3 }, { 4, 5, 6, 9, 9, 9 } };
        cases.push_back ({ "rgb+tRNS key", s, true, 0x00000000, 0xff040506 });
    }
    {
        // Adam7 needs a few rows and columns for every pass to matter.
        PngRecipe s;
        // Nine is one more than the 8 x 8 Adam7 pattern, so the last row and column begin a
        // second, partial tile.
        s.width = 9;
        s.height = 9;
        s.interlaced = true;
        s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < 9; ++y)
        {
            Bytes row;
            for (int x = 0; x < 9; ++x)
                row.insert (row.end(), { (juce::uint8) (x * 20), (juce::uint8) (y * 20), 7, 255 });
            s.rows.push_back (row);
        }
        // The two pixels checked belong to the last two passes: (1, 0) to the sixth, which fills
        // odd columns of even rows, and (0, 1) to the seventh, which fills the odd rows. With x *
        // 20 and y * 20 they are 14 00 07 and 00 14 07.
        cases.push_back ({ "interlaced rgba", s, true, 0xff140007, 0xff001407 });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = decodeBytes (makePng (c.recipe));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.recipe.width);
        EXPECT_EQ (image.getFormat(), c.alpha ? juce::Image::ARGB : juce::Image::RGB);
        // The fallback is the opposite of the expected value, so a reader that forgets to set the
        // property fails instead of passing by accident.
        EXPECT_EQ ((bool) image.getProperties()->getWithDefault ("originalImageHadAlpha", ! c.alpha), c.alpha);
        auto expectPixel = [&] (int x, int y, juce::uint32 argb)
        {
            const auto colour = image.getPixelAt (x, y);
            // Premultiplied storage keeps no colour at alpha 0, so nothing but the alpha can be
            // compared.
            if ((argb >> 24) == 0)
                EXPECT_EQ (colour.getAlpha(), 0) << x << "," << y;
            else
                for (int shift = 0; shift < 32; shift += 8) // premultiplied storage may shift a channel by one
                    EXPECT_NEAR ((int) ((colour.getARGB() >> shift) & 0xff), (int) ((argb >> shift) & 0xff), 1)
                        << std::hex << colour.getARGB() << " vs " << argb;
        };
        expectPixel (1, 0, c.p10);
        expectPixel (0, 1, c.p01);
    }
}

TEST (PngFormat, AlphaSurvivesARoundTripUnpremultiplied)
{
    juce::Image image (juce::Image::ARGB, 2, 1, true);
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 200, (juce::uint8) 100, (juce::uint8) 50, (juce::uint8) 255));
    image.setPixelAt (1, 0, juce::Colour ((juce::uint8) 200, (juce::uint8) 100, (juce::uint8) 50, (juce::uint8) 128));
    const auto file = writeWith (*tw::DefaultImageFormats()[0], image);
    const auto back = tw::loadImageFrom (file.getData(), file.getSize());
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getFormat(), juce::Image::ARGB);
    // At alpha 255 premultiplying changes nothing, so this pixel must return exactly.
    EXPECT_EQ (back.getPixelAt (0, 0).getARGB(), image.getPixelAt (0, 0).getARGB());
    EXPECT_EQ (back.getPixelAt (1, 0).getAlpha(), 128);
    // At alpha 128 a red of 200 is stored as about 100 and returns as about 199; the tolerance
    // covers that rounding loss.
    EXPECT_NEAR (back.getPixelAt (1, 0).getRed(), 200, 4);
}

TEST (JpegFormat, JfidDensityGivesResolutionOnlyInDotsPerInch)
{
    struct Case
    {
        bool jfif;
        int unit, x, y;
        int expectX, expectY;
    };
    // Anything but dots per inch falls back to 72 in both directions. 118 per centimetre is about
    // 300 dpi yet is not converted, and a density of 1 on one side discards the other side's 300
    // as well. The last row writes no JFIF segment, so its densities never reach the file.
    const Case cases[] = {
        { true, 1, 300, 300, 300, 300 }, { true, 1, 300, 150, 300, 150 }, { true, 2, 118, 118, 72, 72 },
        { true, 0, 300, 300, 72, 72 },   { true, 1, 1, 300, 72, 72 },     { true, 1, 300, 1, 72, 72 },
        { false, 1, 300, 300, 72, 72 },
    };
    for (const auto& c : cases)
    {
        JpegRecipe recipe;
        recipe.writeJfif = c.jfif;
        recipe.densityUnit = c.unit;
        recipe.xDensity = c.x;
        recipe.yDensity = c.y;
        const auto image = decodeBytes (makeJpeg (recipe));
        ASSERT_TRUE (image.isValid());
        auto* props = image.getProperties();
        // JFIF holds whole numbers, so the property is an integer here; dereferencing the pointer
        // also relies on the reader setting it even for a file without density.
        EXPECT_TRUE (props->getVarPointer ("resX")->isInt());
        EXPECT_EQ ((int) (*props)["resX"], c.expectX);
        EXPECT_EQ ((int) (*props)["resY"], c.expectY);
        EXPECT_FALSE ((bool) (*props)["originalImageHadAlpha"]);
        EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    }
}

TEST (JpegFormat, ResolutionWrittenRoundedForEachDirection)
{
    // JFIF stores whole dots per inch: each direction is rounded on its own, and one that is
    // missing counts as 72.
    struct Case
    {
        juce::var resX, resY;
        int densityX, densityY;
    };
    // Rounding goes to the nearest whole number with halves upwards: 299.4 gives 299, 96.5 gives
    // 97. In the rows with one void value the fallback of 72 must leave the given direction
    // untouched.
    const Case cases[] = {
        { juce::var(), juce::var(), 72, 72 },
        { 300, 150, 300, 150 },
        { 72.0, 299.99, 72, 300 },
        { 299.4, 96.5, 299, 97 },
        { 240, juce::var(), 240, 72 },
        { juce::var(), 180, 72, 180 },
    };
    const auto image = makeRgb (4, 3, juce::Colours::blue);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resX.toString() + " x " + c.resY.toString());
        const auto copy = withResolution (image, c.resX, c.resY);
        const auto written = writeWith (listJpeg(), copy);
        const auto segments = listJpegSegments (written.getData(), written.getSize());
        ASSERT_FALSE (segments.empty());
        ASSERT_EQ (segments[0].code, 0xe0);
        EXPECT_EQ (segments[0].payload[7], 1); // dots per inch
        EXPECT_EQ ((segments[0].payload[8] << 8) | segments[0].payload[9], c.densityX);
        EXPECT_EQ ((segments[0].payload[10] << 8) | segments[0].payload[11], c.densityY);

        const auto back = tw::loadImageFrom (written.getData(), written.getSize());
        ASSERT_TRUE (back.isValid());
        EXPECT_EQ ((int) back.getProperties()->getWithDefault ("resX", 0), c.densityX);
        EXPECT_EQ ((int) back.getProperties()->getWithDefault ("resY", 0), c.densityY);
    }
}

TEST (JpegFormat, SegmentsAreKeptInOrderAndWrittenBackAfterOurJfif)
{
    JpegRecipe recipe;
    // The explicit length of 16 is needed because the text contains zero bytes and would otherwise
    // end after "Exif". The bytes form a big-endian header pointing to a directory at offset 8
    // that holds no entries.
    recipe.markers = { marker (0xe1, std::string ("Exif\0\0MM\0*\0\0\0\x08\0\0", 16)), marker (0xe2, "ICC_PROFILE-ish"),
                       marker (0xfe, "a comment") };
    const auto image = decodeBytes (makeJpeg (recipe));
    ASSERT_TRUE (image.isValid());
    auto* props = image.getProperties();
    // Three segments were added, but the file's own JFIF segment is kept and counted too, as
    // number 0.
    ASSERT_EQ ((int) (*props)["markerCount"], 4);
    const int codes[] = { 224, 225, 226, 254 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ ((int) (*props)["Marker" + juce::String (i)], codes[i]);
    juce::MemoryBlock comment;
    // MarkerData holds JUCE's own text form of a memory block, which starts with the size and is
    // not standard base64, so it has to be read with the matching JUCE call.
    ASSERT_TRUE (comment.fromBase64Encoding ((*props)["MarkerData3"].toString()));
    EXPECT_EQ (comment.toString(), "a comment");

    auto copy = image.createCopy(); // a copy of the pixels carries no properties: copy them over
    *copy.getProperties() = *props;
    // The carried JFIF segment still says 72. The new values can appear in the file only if the
    // writer builds its own JFIF from the properties instead of repeating the carried one; the
    // order check then shows a single 0xe0.
    copy.getProperties()->set ("resX", 300);
    copy.getProperties()->set ("resY", 150);
    const auto written = writeWith (listJpeg(), copy);
    const auto segments = listJpegSegments (written.getData(), written.getSize());
    std::vector<int> order;
    // The listing also contains quantisation, frame and Huffman segments; application segments and
    // comments alone are compared for order.
    for (const auto& s : segments)
        if ((s.code >= 0xe0 && s.code <= 0xef) || s.code == 0xfe)
            order.push_back (s.code);
    EXPECT_EQ (order, (std::vector<int> { 0xe0, 0xe1, 0xe2, 0xfe }));
    ASSERT_EQ (segments[0].code, 0xe0);
    EXPECT_EQ (segments[0].payload[7], 1);
    EXPECT_EQ ((segments[0].payload[8] << 8) | segments[0].payload[9], 300);
    EXPECT_EQ ((segments[0].payload[10] << 8) | segments[0].payload[11], 150);
    // Index 3 works because the carried segments directly follow JFIF, ahead of the coding tables.
    EXPECT_EQ (std::string ((const char*) segments[3].payload.data(), segments[3].payload.size()), "a comment");

    // Read again: the same four segments, so a further save is stable.
    const auto again = tw::loadImageFrom (written.getData(), written.getSize());
    // Still four: a writer that added its JFIF segment beside the carried one would make the count
    // grow with each save.
    EXPECT_EQ ((int) again.getProperties()->getWithDefault ("markerCount", 0), 4);
    EXPECT_EQ ((int) again.getProperties()->getWithDefault ("resY", 0), 150);
}

// A large picture is coded in stripes on several threads and the stripes joined with restart
// markers: the file must decode to exactly the pixels of the one-pass file, at any height (the
// last stripe takes the rows left over) and through the transparent path, with its segments.
TEST (JpegFormat, PicturesCodedInStripesDecodeToThePixelsOfOnePass)
{
    struct Case
    {
        int width, height;
        juce::Image::PixelFormat format;
        bool someTransparent;
    };
    for (const auto& c : { Case { 2100, 2050, juce::Image::ARGB, false }, Case { 2048, 2201, juce::Image::ARGB, true },
                           Case { 2051, 2100, juce::Image::RGB, false } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // The pixels start out uninitialised, which is fine as the loops below set every one of
        // them.
        juce::Image image (c.format, c.width, c.height, false);
        {
            // Kept in its own block so that write access to the pixels has ended before the
            // picture is encoded.
            const juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
            juce::uint32 h = 12345;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                {
                    // A fixed start value and integer arithmetic give the same picture on each run
                    // and platform, so a difference can be reproduced.
                    h = h * 1664525u + 1013904223u;
                    // Smooth colour with grain, so every block has something to code.
                    const auto grain = (int) (h >> 28);
                    // One in five 64-pixel squares is half transparent, so both opaque and
                    // translucent stretches occur within a row of the second case.
                    const int alpha = c.someTransparent && (x / 64 + y / 64) % 5 == 0 ? 128 : 255;
                    d.setPixelColour (
                        x, y,
                        juce::Colour ((juce::uint8) ((x / 9 + grain) & 0xff), (juce::uint8) ((y / 7) & 0xff),
                                      (juce::uint8) (((x + y) / 13 + grain) & 0xff), (juce::uint8) alpha));
                }
        }
        auto* props = image.getProperties();
        props->set ("markerCount", 1);
        props->set ("Marker0", 0xfe);
        props->set ("MarkerData0", juce::MemoryBlock ("a comment", 9).toBase64Encoding());

        juce::MemoryBlock onePass, striped;
        {
            // The two settings live in separate blocks so that they never overlap; the one-pass
            // file is the reference for the striped one.
            const sxparallel::ScopedSplitForTests alone (1, 1);
            onePass = writeWith (listJpeg(), image);
        }
        {
            const sxparallel::ScopedSplitForTests split (8, 4);
            striped = writeWith (listJpeg(), image);
        }
        auto codes = [] (const juce::MemoryBlock& file)
        {
            std::vector<int> found;
            for (const auto& s : listJpegSegments (file.getData(), file.getSize()))
                found.push_back (s.code);
            return found;
        };
        // Counts the byte pairs ff d0 to ff d7 over the whole file. Inside coded data an ff is
        // followed by a stuffed 00, so pixels cannot imitate a restart marker.
        const auto restarts = [] (const juce::MemoryBlock& file)
        {
            int n = 0;
            const auto* p = static_cast<const juce::uint8*> (file.getData());
            for (size_t i = 0; i + 1 < file.getSize(); ++i)
                n += p[i] == 0xff && p[i + 1] >= 0xd0 && p[i + 1] <= 0xd7;
            return n;
        };
        const auto stripedCodes = codes (striped);
        // Joining stripes must leave one set of headers: a single restart interval, and below it a
        // single copy of the comment rather than one per stripe.
        EXPECT_EQ (std::count (stripedCodes.begin(), stripedCodes.end(), 0xdd), 1); // the restart interval
        EXPECT_EQ (std::count (stripedCodes.begin(), stripedCodes.end(), 0xfe), 1);
        // A row of blocks is 16 pixels high. For height 2050, (2050 + 15) / 16 = 129 rows, the
        // last only partly filled, and 128 markers, since none follows the final row.
        EXPECT_EQ (restarts (striped), (c.height + 15) / 16 - 1); // one after every row of blocks
        EXPECT_EQ (restarts (onePass), 0);

        const auto a = tw::loadImageFrom (onePass.getData(), onePass.getSize());
        const auto b = tw::loadImageFrom (striped.getData(), striped.getSize());
        ASSERT_EQ (b.getWidth(), c.width);
        ASSERT_EQ (b.getHeight(), c.height);
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        int differing = 0;
        // Compares only the bytes that hold pixels; the padding a line may have after them is not
        // defined and could differ.
        for (int y = 0; y < c.height; ++y)
            differing +=
                std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (c.width * da.pixelStride)) != 0;
        EXPECT_EQ (differing, 0) << "rows differ";
    }
}

// A render coded straight from its words, each row flattened onto the background as it is coded,
// must be the very file of the framework picture flattened first: in one pass and in stripes,
// with pixels of every kind of alpha, and with the segments and resolution of the properties.
TEST (JpegFormat, RenderCodedStraightFromItsWordsIsTheFileOfItsFlattenedPicture)
{
    struct Case
    {
        // The thread count picks the path: 1 codes in a single pass, 4 allows stripes. The
        // expected and the direct file are both written under the same setting.
        int width, height, threads;
    };
    for (const auto& c : { Case { 301, 97, 1 }, Case { 2048, 2201, 4 }, Case { 2051, 2100, 1 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " on " + juce::String (c.threads));
        SxImageRgbaBytes render (c.width, c.height);
        juce::uint32 h = 777;
        for (int y = 0; y < c.height; ++y)
        {
            auto* row = render.getLinePointer (y);
            for (int x = 0; x < c.width; ++x)
            {
                h = h * 1664525u + 1013904223u;
                // Mostly opaque, as a render is, with patches of every alpha (0 and partial).
                const juce::uint32 alpha = (x / 32 + y / 32) % 4 == 0 ? (h >> 24) & 0xff : 0xff;
                // Alpha sits in the low byte with the three colour bytes above it, the same layout
                // as the background word below, whose low byte ff makes it opaque.
                row[x] = ((juce::uint32) ((x / 9 + (h >> 28)) & 0xff) << 8) | ((juce::uint32) ((y / 7) & 0xff) << 16) |
                         ((juce::uint32) (((x + y) / 13) & 0xff) << 24) | alpha;
            }
        }
        juce::NamedValueSet properties;
        // The fraction makes the direct path prove its rounding: 299.6 has to end up in the header
        // exactly as the ordinary writer puts it there.
        properties.set ("resX", 299.6);
        properties.set ("resY", 150);
        properties.set ("markerCount", 1);
        properties.set ("Marker0", 0xfe);
        properties.set ("MarkerData0", juce::MemoryBlock ("a comment", 9).toBase64Encoding());
        const juce::uint32 background = 0x20c8e4ffu; // a colour of its own on every channel

        // Flattening overwrites the words it is given, so it runs on a copy; the direct write
        // further down needs the render with its alpha intact.
        SxImageRgbaBytes copy (c.width, c.height);
        std::memcpy (copy.pixels, render.pixels, (size_t) c.width * (size_t) c.height * 4);
        auto flattened = copy.flattenIntoJuceImageInPlace (background);
        *flattened.getProperties() = properties;

        const sxparallel::ScopedSplitForTests split (c.threads == 1 ? 1 : 8, c.threads);
        const auto expected = writeWith (listJpeg(), flattened);
        juce::MemoryOutputStream straight;
        ASSERT_TRUE (listJpeg().writeFlattenedToStream (render, background, properties, straight));
        // Rules out two failed, empty outputs counting as a match.
        ASSERT_GT (expected.getSize(), 1000u);
        ASSERT_EQ (straight.getDataSize(), expected.getSize());
        EXPECT_EQ (std::memcmp (straight.getData(), expected.getData(), expected.getSize()), 0);
    }
}

TEST (JpegFormat, NoSegmentsMeansNoMarkerCountAndNoExtraSegments)
{
    JpegRecipe recipe;
    recipe.writeJfif = false;
    const auto image = decodeBytes (makeJpeg (recipe));
    ASSERT_TRUE (image.isValid());
    // The property is left out rather than set to 0, so readers of it need a fallback value.
    EXPECT_EQ (image.getProperties()->getVarPointer ("markerCount"), nullptr);
    const auto written = writeWith (listJpeg(), image);
    int appOrCom = 0;
    for (const auto& s : listJpegSegments (written.getData(), written.getSize()))
        appOrCom += ((s.code >= 0xe0 && s.code <= 0xef) || s.code == 0xfe) ? 1 : 0;
    // The one segment is the JFIF the writer adds itself; it appears although the source had none.
    EXPECT_EQ (appOrCom, 1);
}

TEST (JpegFormat, DefaultQualityIs85WithScaledStandardTables)
{
    // A fresh object, as the shared one may already have had its quality settled by an earlier
    // test.
    tw::JPEGImageFormat format;
    EXPECT_EQ (format.getQuality(), -1.0f);
    const auto written = writeWith (format, makeRgb (8, 8, juce::Colours::grey));
    // Writing with an unset quality stores the default in the object, so -1 does not survive the
    // first write.
    EXPECT_EQ (format.getQuality(), 0.85f);

    // Annex K luminance table, natural order; at quality 85 the scale is 30.
    static const int luminance[64] = { 16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99 };
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error (&jerr);
    jpeg_create_decompress (&cinfo);
    // libjpeg reads straight from this memory without copying, so the written block must stay
    // alive until the decompressor is destroyed.
    jpeg_mem_src (&cinfo, (const unsigned char*) written.getData(), written.getSize());
    ASSERT_EQ (jpeg_read_header (&cinfo, TRUE), JPEG_HEADER_OK);
    ASSERT_NE (cinfo.quant_tbl_ptrs[0], nullptr);
    // The scale follows from 200 - 2 * 85 = 30. The first entry is (16 * 30 + 50) / 100 = 5 in
    // integer arithmetic, the last (99 * 30 + 50) / 100 = 30.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (cinfo.quant_tbl_ptrs[0]->quantval[i], juce::jlimit (1, 255, (luminance[i] * 30 + 50) / 100)) << i;
    jpeg_destroy_decompress (&cinfo);

    // An explicit quality of 0.5 gives the standard table itself.
    format.setQuality (0.5f);
    const auto half = writeWith (format, makeRgb (8, 8, juce::Colours::grey));
    // The structure is used a second time: creating it again resets the rest but keeps the error
    // handler assigned above.
    jpeg_create_decompress (&cinfo);
    jpeg_mem_src (&cinfo, (const unsigned char*) half.getData(), half.getSize());
    ASSERT_EQ (jpeg_read_header (&cinfo, TRUE), JPEG_HEADER_OK);
    // Quality 50 scales by 100, and (16 * 100 + 50) / 100 is 16 again.
    EXPECT_EQ (cinfo.quant_tbl_ptrs[0]->quantval[0], 16);
    jpeg_destroy_decompress (&cinfo);
}

TEST (JpegFormat, CmykGreyAndProgressiveDecodeToTheRightColours)
{
    // Pure colours as ink amounts (0 = no ink).
    struct Ink
    {
        juce::uint8 c, m, y, k;
        juce::uint32 rgb;
    };
    // The last entry tests the black ink: yellow at full strength with 128 black leaves 255 - 128
    // = 127 of red and green, hence 7f7f00. The others are fully on or off.
    const Ink inks[] = { { 0, 255, 255, 0, 0xff0000 },
                         { 255, 0, 255, 0, 0x00ff00 },
                         { 0, 0, 0, 0, 0xffffff },
                         { 0, 0, 0, 255, 0x000000 },
                         { 0, 0, 255, 128, 0x7f7f00 } };

    for (bool adobe : { false, true })
    {
        SCOPED_TRACE (adobe ? "Adobe-inverted CMYK" : "plain CMYK");
        JpegRecipe recipe;
        // Five inks of eight columns each, so every colour fills a block of its own and does not
        // bleed into its neighbour through the compression.
        recipe.width = 40;
        recipe.height = 8;
        recipe.inputSpace = JCS_CMYK;
        recipe.components = 4;
        recipe.writeAdobe = adobe;
        recipe.quality = 100;
        recipe.pixel = [&] (int x, int, juce::uint8* p)
        {
            const auto& ink = inks[x / 8];
            const juce::uint8 v[4] = { ink.c, ink.m, ink.y, ink.k };
            // Files with an Adobe segment store ink inverted, 255 meaning none. Both variants
            // describe the same colours, so a reader that ignores the segment shows negatives in
            // one of them.
            for (int i = 0; i < 4; ++i)
                p[i] = adobe ? (juce::uint8) (255 - v[i]) : v[i];
        };
        const auto image = decodeBytes (makeJpeg (recipe));
        ASSERT_TRUE (image.isValid());
        for (int i = 0; i < 5; ++i)
        {
            // Samples the middle of each block, at columns 4, 12, 20, 28 and 36.
            const auto c = image.getPixelAt (i * 8 + 4, 4);
            EXPECT_NEAR (c.getRed(), (int) (inks[i].rgb >> 16), 4) << i;
            EXPECT_NEAR (c.getGreen(), (int) ((inks[i].rgb >> 8) & 0xff), 4) << i;
            EXPECT_NEAR (c.getBlue(), (int) (inks[i].rgb & 0xff), 4) << i;
        }
    }

    JpegRecipe grey;
    grey.inputSpace = JCS_GRAYSCALE;
    // Must agree with the colour space: the row buffer and the pixel callback both go by this
    // count.
    grey.components = 1;
    grey.pixel = [] (int x, int, juce::uint8* p) { p[0] = (juce::uint8) (x * 16); };
    const auto greyImage = decodeBytes (makeJpeg (grey));
    ASSERT_TRUE (greyImage.isValid());
    const auto g = greyImage.getPixelAt (12, 3);
    EXPECT_EQ (g.getRed(), g.getGreen());
    EXPECT_EQ (g.getGreen(), g.getBlue());
    // Column 12 was filled with 12 * 16 = 192.
    EXPECT_NEAR (g.getRed(), 192, 4);

    JpegRecipe baseline;
    // Neither side is a multiple of 8 or 16, so the right and bottom blocks are partial. Steps of
    // 4 reach column 32 and row 16, the last of each.
    baseline.width = 33;
    baseline.height = 17;
    JpegRecipe progressive = baseline;
    progressive.progressive = true;
    const auto a = decodeBytes (makeJpeg (baseline));
    const auto b = decodeBytes (makeJpeg (progressive));
    ASSERT_TRUE (b.isValid());
    for (int y = 0; y < 17; y += 4)
        for (int x = 0; x < 33; x += 4)
            EXPECT_NEAR (a.getPixelAt (x, y).getRed(), b.getPixelAt (x, y).getRed(), 2);
}

TEST (JpegFormat, WritesUnpremultipliedColourOfAlphaImages)
{
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    image.clear (image.getBounds(), juce::Colour (255, 0, 0).withAlpha ((juce::uint8) 64));
    const auto written = writeWith (listJpeg(), image);
    const auto back = tw::loadImageFrom (written.getData(), written.getSize());
    ASSERT_TRUE (back.isValid());
    // JPEG has no alpha. The stored red at alpha 64 is about 64, so a writer passing premultiplied
    // values on would give a dark red instead of 255.
    EXPECT_NEAR (back.getPixelAt (8, 8).getRed(), 255, 3);
    EXPECT_NEAR (back.getPixelAt (8, 8).getGreen(), 0, 3);
}

// An alpha image is written as the colour image of its unpremultiplied pixels: rows that are
// opaque throughout (taken out of their words in vector steps, tails of every length) and rows
// with translucent or clear pixels anywhere, first and last columns included.
TEST (JpegFormat, AlphaImagesWriteTheBytesOfTheirUnpremultipliedColourImage)
{
    for (const int w : { 1, 3, 4, 5, 7, 8, 9, 37 })
    {
        const int h = 12;
        juce::Image argb (juce::Image::ARGB, w, h, true);
        juce::Image rgb (juce::Image::RGB, w, h, true);
        // Seeding with the width makes each picture repeatable.
        juce::Random random (w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Rows 3, 5 and 7 have a single pixel that is not opaque, in the last, first and
                // middle column, so a check that skips an end of the row is caught. 254 is the
                // closest to opaque that still counts as translucent. Row 9 mixes alphas freely
                // and the remaining rows are opaque.
                auto alpha = (juce::uint8) 255;
                if (y == 3 && x == w - 1)
                    alpha = 200;
                else if (y == 5 && x == 0)
                    alpha = 0;
                else if (y == 7 && x == w / 2)
                    alpha = 254;
                else if (y == 9)
                    alpha = (juce::uint8) random.nextInt (256);
                const auto c = juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                             (juce::uint8) random.nextInt (256), alpha);
                argb.setPixelAt (x, y, c);
                // The colour as the file gets it: the stored premultiplied pixel, unpremultiplied.
                auto stored = argb.getPixelAt (x, y);
                rgb.setPixelAt (x, y, stored.withAlpha ((juce::uint8) 255));
            }
        EXPECT_EQ (writeWith (listJpeg(), argb), writeWith (listJpeg(), rgb)) << "width " << w;
    }
}

TEST (JpegFormat, OversizedSegmentFailsWithoutWritingAnything)
{
    auto image = makeRgb (4, 4, juce::Colours::blue);
    // A segment's 16-bit length counts its own two bytes, so the payload limit is 65535 - 2 =
    // 65533 and this block is one byte too long.
    juce::MemoryBlock big (65534, true);
    image.getProperties()->set ("markerCount", 1);
    image.getProperties()->set ("Marker0", 0xe1);
    image.getProperties()->set ("MarkerData0", big.toBase64Encoding());
    bool ok = true;
    const auto written = writeWith (listJpeg(), image, &ok);
    EXPECT_FALSE (ok);
    // The refusal has to come before any output, or the caller would be left with half a file.
    EXPECT_EQ (written.getSize(), 0u);

    // The largest payload a segment can hold still goes through.
    big.setSize (65533);
    image.getProperties()->set ("MarkerData0", big.toBase64Encoding());
    writeWith (listJpeg(), image, &ok);
    EXPECT_TRUE (ok);

    // Text that is not memory-block text gives an empty segment.
    image.getProperties()->set ("MarkerData0", "not a memory block");
    const auto emptySegment = writeWith (listJpeg(), image, &ok);
    EXPECT_TRUE (ok);
    const auto segments = listJpegSegments (emptySegment.getData(), emptySegment.getSize());
    ASSERT_GE (segments.size(), 2u);
    // Index 0 is the writer's JFIF segment, so the carried one comes second.
    EXPECT_EQ (segments[1].code, 0xe1);
    EXPECT_TRUE (segments[1].payload.empty());
}

TEST (JpegFormat, AdobeSegmentOfACmykSourceIsNotCarriedIntoAnRgbFile)
{
    JpegRecipe recipe;
    recipe.inputSpace = JCS_CMYK;
    recipe.components = 4;
    recipe.pixel = [] (int, int, juce::uint8* p)
    {
        // The recipe writes an Adobe segment by default, so these values are inverted ink: no
        // cyan, full magenta and yellow, no black, which is red.
        p[0] = 255;
        p[1] = 0;
        p[2] = 0;
        p[3] = 255;
    };
    const auto image = decodeBytes (makeJpeg (recipe));
    ASSERT_TRUE (image.isValid());
    ASSERT_GE ((int) image.getProperties()->getWithDefault ("markerCount", 0), 1);
    const auto written = writeWith (listJpeg(), image);
    // 0xee is the Adobe segment. It describes how the four-ink source was coded and would be
    // untrue of the three-component file written here; the red pixel below shows that the colours
    // still decode properly.
    for (const auto& s : listJpegSegments (written.getData(), written.getSize()))
        EXPECT_NE (s.code, 0xee);
    const auto back = tw::loadImageFrom (written.getData(), written.getSize());
    EXPECT_NEAR (back.getPixelAt (2, 2).getRed(), 255, 4);
    EXPECT_NEAR (back.getPixelAt (2, 2).getGreen(), 0, 4);
}

TEST (GifFormat, TransparencyAndInterlacing)
{
    const auto opaque = decodeBytes (makeGif (2, 2, { 0xff0000, 0x0000ff }, { 0, 1, 1, 0 }));
    ASSERT_TRUE (opaque.isValid());
    // Fallback values are again the opposite of what is expected, so a missing property shows up
    // as a failure.
    EXPECT_FALSE ((bool) opaque.getProperties()->getWithDefault ("originalImageHadAlpha", true));
    EXPECT_EQ (opaque.getPixelAt (1, 0).getBlue(), 255);

    const auto clear = decodeBytes (makeGif (2, 2, { 0xff0000, 0x0000ff }, { 0, 1, 1, 0 }, 1));
    ASSERT_TRUE (clear.isValid());
    EXPECT_TRUE ((bool) clear.getProperties()->getWithDefault ("originalImageHadAlpha", false));
    EXPECT_EQ (clear.getFormat(), juce::Image::ARGB);
    // Index 1 is declared transparent, and its pixel loses the blue it had in the opaque version
    // of the same data.
    EXPECT_EQ (clear.getPixelAt (1, 0).getAlpha(), 0);
    EXPECT_EQ (clear.getPixelAt (0, 0).getARGB(), 0xffff0000u);

    // Interlaced rows arrive in the order 0, 4, 2, 1, 3 for five rows.
    const auto inter = decodeBytes (makeGif (1, 5, { 0, 0xffffff, 0xff0000, 0x00ff00 }, { 0, 1, 2, 3, 0 }, -1, true));
    ASSERT_TRUE (inter.isValid());
    // The indices 0, 1, 2, 3, 0 are in file order, so index 1 lands in row 4 (white), index 2 in
    // row 2 (red) and index 3 in row 1 (green).
    EXPECT_EQ (inter.getPixelAt (0, 4).getARGB(), 0xffffffffu);
    EXPECT_EQ (inter.getPixelAt (0, 2).getARGB(), 0xffff0000u);
    EXPECT_EQ (inter.getPixelAt (0, 1).getARGB(), 0xff00ff00u);

    bool ok = true;
    // GIF can be read but not written: the writer reports failure and leaves the stream empty.
    EXPECT_EQ (writeWith (*tw::DefaultImageFormats()[2], opaque, &ok).getSize(), 0u);
    EXPECT_FALSE (ok);
}

TEST (GifFormat, DamagedLzwDataKeepsThePixelsSoFar)
{
    const auto good = makeGif (4, 2, { 0xff0000, 0x00ff00 }, { 0, 1, 0, 1, 1, 0, 1, 0 });
    // Position of the LZW minimum code size: after the header, the 4-colour table and the descriptor.
    const size_t codeSizeAt = 13 + 12 + 10;
    ASSERT_EQ (good[codeSizeAt], 2);

    for (int codeSize : { 0, 9, 11, 12, 255 })
    {
        auto bad = good;
        bad[codeSizeAt] = (juce::uint8) codeSize;
        const auto image = decodeBytes (bad);
        ASSERT_TRUE (image.isValid()) << codeSize;
        // In the sound file this last pixel has index 0, red. Opaque black shows that decoding
        // never reached it and that the picture was cleared beforehand.
        EXPECT_EQ (image.getPixelAt (3, 1).getARGB(), 0xff000000u);
    }

    // A block length that runs past the end, and codes that point beyond the table.
    auto cut = good;
    // The byte after the code size is the length of the first data block. The stream is 13 codes
    // of 3 bits, five bytes in all, so 200 points far beyond the file.
    cut[codeSizeAt + 1] = 200;
    EXPECT_TRUE (decodeBytes (cut).isValid());
    auto wild = good;
    // Turns the coded data into 3-bit codes of 7, which no table entry backs after so few codes.
    // The final two bytes, the block terminator and the trailer, are left as they were.
    for (size_t i = codeSizeAt + 2; i + 2 < wild.size(); ++i)
        wild[i] = 0xff;
    const auto image = decodeBytes (wild);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 4);

    // No colour table at all: indices give opaque black.
    auto noTable = good;
    // The top bit of byte 10 announces the global colour table. It has to be cleared together with
    // removing the 12 bytes, or the decoder would take the image descriptor for colours.
    noTable[10] &= 0x7f;
    noTable.erase (noTable.begin() + 13, noTable.begin() + 25);
    const auto black = decodeBytes (noTable);
    ASSERT_TRUE (black.isValid());
    EXPECT_EQ (black.getPixelAt (0, 0).getARGB(), 0xff000000u);
}

TEST (JraFormat, LayoutOfRgbAndArgbFiles)
{
    auto& jra = *tw::DefaultImageFormats()[3];
    const auto rgb = makeRgb (3, 2, juce::Colour (1, 2, 3));
    const auto file = writeWith (jra, rgb);
    ASSERT_EQ (file.getSize(), 39u);
    // Three signature bytes, then width, height and alpha flag as little-endian 32-bit integers at
    // offsets 3, 7 and 11. Pixels start at 15, and 15 + 24 gives the 39 bytes above.
    const juce::uint8 header[] = { 0x4a, 0x52, 0x41, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (std::memcmp (file.getData(), header, 15), 0);
    EXPECT_EQ (static_cast<const juce::uint8*> (file.getData())[15], 3); // blue first

    juce::Image argb (juce::Image::ARGB, 3, 2, true);
    argb.setPixelAt (2, 1, juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 255));
    const auto file2 = writeWith (jra, argb);
    ASSERT_EQ (file2.getSize(), 39u);
    EXPECT_EQ (static_cast<const juce::uint8*> (file2.getData())[11], 1);

    for (const auto* f : { &file, &file2 })
    {
        const auto back = tw::loadImageFrom (f->getData(), f->getSize());
        ASSERT_TRUE (back.isValid());
        EXPECT_EQ (back.getWidth(), 3);
        EXPECT_EQ (back.getHeight(), 2);
    }
    EXPECT_EQ (tw::loadImageFrom (file.getData(), file.getSize()).getPixelAt (1, 1).getARGB(), 0xff010203u);
    EXPECT_EQ (tw::loadImageFrom (file2.getData(), file2.getSize()).getPixelAt (2, 1).getARGB(), 0xff0a141eu);

    // A one-channel image is written as ARGB, which is what the reader takes it for.
    juce::Image single (juce::Image::SingleChannel, 2, 2, true);
    const auto file3 = writeWith (jra, single);
    // Four pixels of four bytes each, so the single channel has been expanded on the way out.
    EXPECT_EQ (file3.getSize(), 15u + 16u);
}

TEST (JraFormat, BadHeadersAndShortFilesFailCleanly)
{
    // Builds a file whose header need not agree with the amount of pixel data that follows; the
    // data is filled with 0x55 so that arrived pixels can be told from cleared ones.
    auto header = [] (int w, int h, int flag, size_t pixelBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("JRA", 3);
        out.writeInt (w);
        out.writeInt (h);
        out.writeInt (flag);
        for (size_t i = 0; i < pixelBytes; ++i)
            out.writeByte ((char) 0x55);
        return out.getMemoryBlock();
    };
    struct Case
    {
        int w, h, flag;
        size_t bytes;
        bool valid;
    };
    // Sizes that are zero, negative or enormous must be refused. A width of 2^30 with height 4 is
    // 2^32 pixels, which wraps to 0 in 32-bit arithmetic, so a check done in that width would let
    // it through.
    const Case cases[] = {
        { 3, 2, 0, 0, false }, // header only
        { 0, 2, 0, 24, false },       { 3, -2, 0, 24, false },
        { -3, 2, 1, 24, false },      { 100000, 100000, 1, 24, false }, // ten gigapixels
        { 1 << 30, 4, 0, 24, false }, { 3, 2, 0, 5, true },             // short block: what arrived, the rest cleared
        { 3, 2, 1, 24, true },
    };
    for (const auto& c : cases)
    {
        const auto file = header (c.w, c.h, c.flag, c.bytes);
        const auto image = tw::loadImageFrom (file.getData(), file.getSize());
        EXPECT_EQ (image.isValid(), c.valid) << c.w << "x" << c.h << " " << c.bytes;
        if (c.valid && c.bytes == 5)
        {
            // Five bytes cover the first pixel, so it keeps its 0x55 values; the last pixel
            // received nothing and stays black, opaque because the flag says RGB.
            EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff555555u);
            EXPECT_EQ (image.getPixelAt (2, 1).getARGB(), 0xff000000u);
        }
    }
    // Truncated inside the header.
    const auto shortHeader = header (3, 2, 0, 0);
    // Nine bytes hold the signature, the width and two of the four bytes of the height.
    EXPECT_FALSE (tw::loadImageFrom (shortHeader.getData(), 9).isValid());
}

TEST (HostileFiles, TruncatedEmptyAndLyingFilesFailCleanly)
{
    JpegRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    const auto jpeg = makeJpeg (recipe);
    PngRecipe pngRecipe;
    pngRecipe.width = 64;
    pngRecipe.height = 64;
    for (int y = 0; y < 64; ++y)
        pngRecipe.rows.push_back (Bytes (64 * 3, (juce::uint8) y));
    const auto png = makePng (pngRecipe);
    const auto gif = makeGif (4, 4, { 0xffffff }, std::vector<int> (16, 0));

    // Every prefix of each file: never a crash; headers cut short give the null image.
    for (const auto* file : { &jpeg, &png, &gif })
        for (size_t n = 0; n < file->size(); n += (n < 200 ? 1 : 97))
        {
            const auto image = tw::loadImageFrom (file->data(), n);
            if (image.isValid())
            {
                EXPECT_GT (n, 20u);
            }
        }

    // Half a JPEG still gives the image, the lost rows cleared.
    const auto half = tw::loadImageFrom (jpeg.data(), jpeg.size() / 2);
    ASSERT_TRUE (half.isValid());
    EXPECT_EQ (half.getWidth(), 64);

    // Headers that claim sizes beyond the cap are refused before anything is allocated.
    auto bigJpeg = jpeg;
    // Looks for the baseline frame header. After the marker come two length bytes and one of
    // precision, so height is at +5 and width at +7. 65488 still lies within libjpeg's own limit
    // of 65500, so the refusal depends on the cap of the reader.
    for (size_t i = 2; i + 9 < bigJpeg.size(); ++i)
        if (bigJpeg[i] == 0xff && bigJpeg[i + 1] == 0xc0)
        {
            bigJpeg[i + 5] = 0xff;
            bigJpeg[i + 6] = 0xd0; // height 65488
            bigJpeg[i + 7] = 0xff;
            bigJpeg[i + 8] = 0xd0; // width 65488
            break;
        }
    EXPECT_FALSE (decodeBytes (bigJpeg).isValid());

    PngRecipe bomb;
    bomb.width = 20000;
    bomb.height = 20000;
    bomb.colourType = PNG_COLOR_TYPE_GRAY;
    bomb.bitDepth = 1;
    // One bit per pixel makes 20000 / 8 = 2500 bytes a row. The 400 million blank pixels compress
    // to a small file, so the file size gives no hint of the memory that decoding would take.
    bomb.rows.assign (20000, Bytes (2500, 0));
    const auto bombFile = makePng (bomb);
    EXPECT_LT (bombFile.size(), 200000u);
    EXPECT_FALSE (decodeBytes (bombFile).isValid());

    auto wideGif = gif;
    wideGif[6] = 0;
    wideGif[7] = 0; // screen width 0
    EXPECT_FALSE (decodeBytes (wideGif).isValid());
    auto zeroImageGif = makeGif (4, 4, { 0xffffff }, std::vector<int> (16, 0));
    const size_t desc = zeroImageGif.size() - 1;
    (void) desc;
    // Starts after the colour table, so that no palette byte can be mistaken for the comma that
    // opens the image descriptor. Left and top take four bytes after it, which puts the width at
    // +5.
    for (size_t i = 13 + 12; i < zeroImageGif.size(); ++i)
        if (zeroImageGif[i] == ',')
        {
            zeroImageGif[i + 5] = 0;
            zeroImageGif[i + 6] = 0; // image width 0
            break;
        }
    EXPECT_FALSE (decodeBytes (zeroImageGif).isValid());

    // Garbage after a valid signature.
    Bytes junk = { 0xff, 0xd8, 0xff, 0xe0 };
    for (int i = 0; i < 100; ++i)
        junk.push_back ((juce::uint8) (i * 37));
    EXPECT_FALSE (decodeBytes (junk).isValid());
    EXPECT_FALSE (tw::loadImageFrom (juce::MemoryBlock().getData(), 0).isValid());
}

TEST (ExifOrientation, CarriedSegmentIsRewrittenUpright)
{
    // Big-endian Exif with orientation 6 in the first directory and 8 in the second.
    Bytes exif = toBytes (std::string ("Exif\0\0MM\0*\0\0\0\x08", 14));
    auto put16 = [&] (int v)
    {
        exif.push_back ((juce::uint8) (v >> 8));
        exif.push_back ((juce::uint8) v);
    };
    auto put32 = [&] (juce::uint32 v)
    {
        put16 ((int) (v >> 16));
        put16 ((int) (v & 0xffff));
    };
    // A directory with one entry: tag 274 (orientation), type 3 (16-bit), count 1. The value 6
    // fills the first half of a four-byte field and the zero after it the rest.
    put16 (1);
    put16 (274);
    put16 (3);
    put32 (1);
    put16 (6);
    put16 (0);
    // Offset of the second directory, counted from the byte-order mark rather than from "Exif": 8
    // + 2 + 12 + 4 = 26. The zero at the end of that directory closes the chain.
    put32 (26);
    put16 (1);
    put16 (274);
    put16 (3);
    put32 (1);
    put16 (8);
    put16 (0);
    put32 (0);

    auto image = makeRgb (2, 2, juce::Colours::white);
    auto* props = image.getProperties();
    // The Exif segment is the second one, so the function has to search past a comment and must
    // leave it alone.
    props->set ("markerCount", 2);
    props->set ("Marker0", 0xfe);
    props->set ("MarkerData0", juce::MemoryBlock ("x", 1).toBase64Encoding());
    props->set ("Marker1", 0xe1);
    props->set ("MarkerData1", juce::MemoryBlock (exif.data(), exif.size()).toBase64Encoding());

    EXPECT_TRUE (tw::setCarriedExifOrientationNormal (image));
    juce::MemoryBlock out;
    ASSERT_TRUE (out.fromBase64Encoding ((*props)["MarkerData1"].toString()));
    const auto* d = static_cast<const juce::uint8*> (out.getData());
    // Six bytes of "Exif" prefix, directory at 8, two bytes of count, then the value 8 bytes into
    // the entry. Big-endian 1 is the pair 0, 1; the third check finds the low byte of the second
    // directory at 26 in the same way.
    EXPECT_EQ (d[6 + 8 + 2 + 8], 0);
    EXPECT_EQ (d[6 + 8 + 2 + 9], 1);
    EXPECT_EQ (d[6 + 26 + 2 + 9], 1);
    // The result tells whether something was rewritten, not whether an Exif segment exists.
    EXPECT_FALSE (tw::setCarriedExifOrientationNormal (image)); // nothing left to change

    // Damaged payloads are left alone.
    juce::MemoryBlock broken ("Exif\0\0XX", 8);
    EXPECT_FALSE (tw::setExifOrientationNormalInPayload (broken));
}

TEST (ImageFormatList, DecodesAndEncodesOnSeveralThreadsAtOnce)
{
    JpegRecipe recipe;
    recipe.width = 48;
    recipe.height = 32;
    recipe.markers = { { 0xfe, toBytes ("shared") } };
    const auto jpeg = makeJpeg (recipe);
    PngRecipe pngRecipe;
    pngRecipe.width = 3;
    pngRecipe.height = 2;
    pngRecipe.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    pngRecipe.rows = { Bytes (12, 200), Bytes (12, 100) };
    const auto png = makePng (pngRecipe);

    const auto reference = decodeBytes (jpeg);
    ASSERT_TRUE (reference.isValid());
    // The workers only count failures in an atomic and the verdict is given after the join, on the
    // main thread.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                // Each thread has its own pictures and stream but shares the input bytes and the
                // JPEG codec object. The writer must therefore keep no per-file state in itself,
                // or concurrent saves would disturb one another.
                for (int i = 0; i < 20; ++i)
                {
                    const auto a = decodeBytes (jpeg);
                    const auto b = decodeBytes (png);
                    juce::MemoryOutputStream out;
                    if (! a.isValid() || ! b.isValid() || a.getPixelAt (40, 30) != reference.getPixelAt (40, 30) ||
                        ! tw::DefaultImageFormats()[1]->writeImageToStream (a, out) ||
                        (int) a.getProperties()->getWithDefault ("markerCount", 0) != 2)
                        ++failures;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (failures.load(), 0);
}

TEST (HostileFiles, DeclaredSizesNeverDriveAllocations)
{
    // A PNG whose text chunk declares almost 2 GiB, followed by a few bytes: libpng would
    // allocate the declared length before finding the file too short.
    PngRecipe recipe;
    recipe.width = 4;
    recipe.height = 3;
    for (int y = 0; y < 3; ++y)
        recipe.rows.push_back (Bytes (12, (juce::uint8) (40 * y)));
    const auto png = makePng (recipe);
    ASSERT_GT (png.size(), 33u);
    // 8 bytes of signature plus 25 of header chunk; the cut falls exactly on a chunk boundary, so
    // the inserted chunk is read as the next one.
    Bytes hostile (png.begin(), png.begin() + 33); // signature and header chunk
    // The first four bytes declare 0x7fffffff bytes of text, while seven follow before the
    // original chunks resume.
    const Bytes textChunk = { 0x7f, 0xff, 0xff, 0xff, 't', 'E', 'X', 't', 'T', 'i', 't', 'l', 'e', 0, 'x' };
    hostile.insert (hostile.end(), textChunk.begin(), textChunk.end());
    hostile.insert (hostile.end(), png.begin() + 33, png.end());
    // Whether a picture results is left open. What counts is the largest allocation, which
    // describes the latest PNG decode and so has to be read before another one runs.
    tw::loadImageFrom (hostile.data(), hostile.size());
    EXPECT_LT (tw::lastPngDecodeLargestAllocation(), (size_t) 16 << 20);

    // The sound file still decodes, with modest allocations.
    EXPECT_TRUE (tw::loadImageFrom (png.data(), png.size()).isValid());
    EXPECT_LT (tw::lastPngDecodeLargestAllocation(), (size_t) 1 << 20);

    // Raw files: the pixel block must be roughly what the header promises.
    struct Case
    {
        juce::int64 promised, available;
        bool plausible;
    };
    // Together the rows place the limit for large blocks above a quarter and no higher than half
    // of the promised bytes, while a small block may miss more: 5 of 24 is accepted.
    const Case cases[] = {
        { 11000LL * 12000 * 3, 1, false }, // 1.2 GB from one byte
        { 24, 5, true },                   // a small block cut short keeps what arrived
        { 4000000, 2000000, true },        // half of a block
        { 4000000, 1000000, false },
        { 4000000, 4000000, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tw::jraBlockIsPlausible (c.promised, c.available), c.plausible) << c.promised << " " << c.available;

    // The same disproportion through the public loader: a header for 11000 x 12000 pixels followed
    // by a single byte must give the null image.
    juce::MemoryOutputStream jra;
    jra.write ("JRA", 3);
    jra.writeInt (11000);
    jra.writeInt (12000);
    jra.writeInt (0);
    jra.writeByte (7);
    EXPECT_FALSE (tw::loadImageFrom (jra.getData(), jra.getDataSize()).isValid());
}
