#include "imagecore/ExifFixtures.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/PhotoFile.h"
#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/TiffFixtures.h"
#include "imagecore/codecs/TiffRgbaRead.h"
#include <gtest/gtest.h>
#include <tiffio.h>
#include <array>
#include <vector>

namespace
{
struct LoadFiles : public ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override
    {
        sximagefile::setMaxFileBytes (0);
        folder.deleteRecursively();
    }

    juce::File writePng (const juce::String& name, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear ({ 0, 0, w, h }, juce::Colour (200, 40, 10));
        auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        tw::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (name);
        if (bytes.isEmpty())
            file.create(); // replaceWithData would delete the file instead
        else
            file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

// A PNG whose header declares the given size, followed by nothing the decoder could use.
juce::MemoryBlock pngHeaderClaiming (juce::uint32 w, juce::uint32 h)
{
    juce::MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);
    out.writeIntBigEndian (13);
    out.write ("IHDR", 4);
    out.writeIntBigEndian ((int) w);
    out.writeIntBigEndian ((int) h);
    out.writeByte (8);
    out.writeByte (6);
    out.writeByte (0);
    out.writeByte (0);
    out.writeByte (0);
    out.writeIntBigEndian (0);
    return out.getMemoryBlock();
}
// The tags of a contiguous RGB (or RGBA) TIFF of w x h, bits a sample.
void setRgbTags (TIFF* tif, uint32_t w, uint32_t h, int bits, int samples = 3)
{
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}
} // namespace

TEST_F (LoadFiles, AGoodPngLoadsWithItsSizeAndColour)
{
    auto result = loadRgbaImageFileChecked (writePng ("good.png", 7, 5));
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.image->width, 7);
    EXPECT_EQ (result.image->height, 5);
    const auto p = result.image->getPixel (3, 2);
    EXPECT_EQ (p & 0xffu, 0xffu);       // alpha
    EXPECT_EQ ((p >> 8) & 0xffu, 200u); // red
    EXPECT_EQ ((p >> 24) & 0xffu, 10u); // blue
}

TEST_F (LoadFiles, AGoodTiffLoadsUpright)
{
    auto file = folder.getChildFile ("good.tif");
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    ASSERT_NE (tif, nullptr);
    const int w = 4, h = 3;
    setRgbTags (tif, w, h, 8);
    for (int y = 0; y < h; ++y)
    {
        unsigned char row[w * 3];
        for (int x = 0; x < w; ++x)
        {
            row[x * 3] = (unsigned char) (y == 0 ? 255 : 0);
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = (unsigned char) (y == 0 ? 0 : 255);
        }
        TIFFWriteScanline (tif, row, (uint32_t) y, 0);
    }
    TIFFClose (tif);

    auto result = loadRgbaImageFileChecked (file);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (result.image->width, 4);
    EXPECT_EQ (result.image->height, 3);
    EXPECT_EQ ((result.image->getPixel (0, 0) >> 8) & 0xffu, 255u) << "the first row is red: not flipped";
    EXPECT_EQ ((result.image->getPixel (0, 2) >> 24) & 0xffu, 255u);
}

TEST_F (LoadFiles, HostileFilesGiveAClearReasonAndNoImage)
{
    juce::MemoryBlock text ("just some words, no picture at all", 34);
    auto good = writePng ("ok.png", 20, 20);
    juce::MemoryBlock corrupted;
    good.loadFileAsData (corrupted);
    static_cast<char*> (corrupted.getData())[18] ^= 0x5a; // the header chunk fails its checksum
    juce::MemoryBlock badTiff ("II*\0\x08\0\0\0garbage", 16);

    struct Case
    {
        const char* what;
        juce::File file;
        const char* expected;
    };
    const Case cases[] = {
        { "missing", folder.getChildFile ("nothing.png"), sximagefile::notFound },
        { "a folder", folder, sximagefile::notFound },
        { "text named .jpg", writeBytes ("words.jpg", text), sximagefile::notAnImage },
        { "empty file", writeBytes ("empty.png", {}), sximagefile::notAnImage },
        { "PNG with a broken header", writeBytes ("cut.png", corrupted), sximagefile::damaged },
        { "damaged TIFF", writeBytes ("bad.tif", badTiff), sximagefile::damaged },
        { "PNG claiming 100000 x 100000", writeBytes ("huge.png", pngHeaderClaiming (100000, 100000)),
          sximagefile::tooLarge },
    };
    for (const auto& c : cases)
    {
        auto result = loadRgbaImageFileChecked (c.file);
        EXPECT_FALSE (result.ok()) << c.what;
        EXPECT_EQ (result.error, juce::String (c.expected)) << c.what;
        EXPECT_EQ (loadRgbaImageFile (c.file), nullptr) << c.what;
    }
}

TEST_F (LoadFiles, AFileAboveTheByteCapIsRefusedBeforeDecoding)
{
    auto file = writePng ("big.png", 64, 64);
    sximagefile::setMaxFileBytes (file.getSize() - 1);
    auto refused = loadRgbaImageFileChecked (file);
    EXPECT_FALSE (refused.ok());
    EXPECT_EQ (refused.error, juce::String (sximagefile::tooLarge));
    sximagefile::setMaxFileBytes (file.getSize());
    EXPECT_TRUE (loadRgbaImageFileChecked (file).ok());
}

TEST_F (LoadFiles, TiffsWithAlphaLoadWithTheirStraightColours)
{
    for (const auto& c : tw::test::alphaTiffCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("alpha.tif");
        ASSERT_TRUE (tw::test::writeAlphaTiff (file, c.recipe));
        auto result = loadRgbaImageFileChecked (file);
        ASSERT_TRUE (result.ok()) << result.error;
        ASSERT_EQ (result.image->width, 2);
        ASSERT_EQ (result.image->height, 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (tw::test::rgbaOfWord (result.image->getPixel (i % 2, i / 2)), c.expected[(size_t) i])
                << "pixel " << i;
    }
}

TEST_F (LoadFiles, JpegsComeBackUprightByTheirExifOrientation)
{
    // Stored 16 x 8 in four quadrants, so that every wrong turn or mirror shows at the corners of
    // the upright 8 x 16 picture. Orientation 6 is a quarter turn clockwise: the stored top-left
    // quadrant ends up top right.
    const std::array<std::array<int, 3>, 4> quadrants {
        { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } }
    };
    auto quadrantAt = [&] (int x, int y) { return quadrants[(size_t) ((x >= 8 ? 1 : 0) + (y >= 4 ? 2 : 0))]; };
    tw::test::ExifBuilder exif (true);
    exif.addShort (exif.addDirectory(), 0x112, 6);

    struct Case
    {
        const char* name;
        bool cmyk; // decoded by the general decoder and then turned, not straight into the upright picture
    };
    for (const Case c : { Case { "colour", false }, Case { "CMYK", true } })
    {
        SCOPED_TRACE (c.name);
        tw::test::JpegRecipe recipe;
        recipe.width = 16;
        recipe.height = 8;
        recipe.quality = 100;
        recipe.markers.push_back ({ 0xe1, exif.app1Payload() });
        if (c.cmyk)
        {
            recipe.inputSpace = JCS_CMYK;
            recipe.components = 4;
            recipe.writeAdobe = false;
        }
        const bool cmyk = c.cmyk;
        recipe.pixel = [&, cmyk] (int x, int y, juce::uint8* p)
        {
            const auto& rgb = quadrantAt (x, y);
            for (size_t k = 0; k < 3; ++k)
                p[k] = (juce::uint8) (cmyk ? 255 - rgb[k] : rgb[k]);
            if (cmyk)
                p[3] = 0;
        };
        const auto bytes = tw::test::makeJpeg (recipe);
        const auto file = writeBytes ("sideways.jpg", juce::MemoryBlock (bytes.data(), bytes.size()));

        const auto image = loadRgbaImageFile (file);
        ASSERT_NE (image, nullptr);
        ASSERT_EQ (image->width, 8);
        ASSERT_EQ (image->height, 16);
        // Upright (x, y) shows stored (y, 7 - x).
        for (const auto& corner :
             { juce::Point<int> (1, 1), juce::Point<int> (6, 1), juce::Point<int> (1, 14), juce::Point<int> (6, 14) })
        {
            const auto want = quadrantAt (corner.y, 7 - corner.x);
            const auto got = tw::test::rgbaOfWord (image->getPixel (corner.x, corner.y));
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR (got[k], want[k], 40) << "at " << corner.x << "," << corner.y;
        }
    }
}

// Plain 8-bit RGB and RGBA files in strips are read row by row; every layout must still give the
// bytes of libtiff's own RGBA reader, whichever compression and strip height the file uses.
TEST_F (LoadFiles, StripTiffsLoadAsLibtiffsRgbaReaderGivesThem)
{
    struct Case
    {
        const char* name;
        int samples;
        uint16_t compression;
        uint32_t rowsPerStrip;
        uint16_t orientation;
    };
    const Case cases[] = {
        { "RGB, one row a strip", 3, COMPRESSION_NONE, 1, ORIENTATION_TOPLEFT },
        { "RGB, LZW, 7 rows a strip", 3, COMPRESSION_LZW, 7, ORIENTATION_TOPLEFT },
        { "RGBA, deflate, 5 rows a strip", 4, COMPRESSION_ADOBE_DEFLATE, 5, ORIENTATION_TOPLEFT },
        { "RGB stored bottom row first", 3, COMPRESSION_NONE, 4, ORIENTATION_BOTLEFT },
    };
    const uint32_t w = 37, h = 23;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("strips.tif");
        file.deleteFile();
        TIFF* out = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
        ASSERT_NE (out, nullptr);
        setRgbTags (out, w, h, 8, c.samples);
        TIFFSetField (out, TIFFTAG_COMPRESSION, c.compression);
        TIFFSetField (out, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
        TIFFSetField (out, TIFFTAG_ORIENTATION, c.orientation);
        if (c.samples == 4)
        {
            uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
            TIFFSetField (out, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        std::vector<juce::uint8> row ((size_t) w * (size_t) c.samples);
        for (uint32_t y = 0; y < h; ++y)
        {
            for (uint32_t x = 0; x < w; ++x)
                for (int k = 0; k < c.samples; ++k)
                    row[x * (uint32_t) c.samples + (uint32_t) k] =
                        (juce::uint8) (k == 3 ? 255 - x * 5 : (x * 7 + y * 11 + (uint32_t) k * 60) & 255u);
            ASSERT_EQ (TIFFWriteScanline (out, row.data(), y, 0), 1);
        }
        TIFFClose (out);

        // libtiff's own RGBA picture of the file, top row first; its unassociated alpha is
        // marked associated first so that the stored colour comes out as stored.
        TIFF* in = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
        ASSERT_NE (in, nullptr);
        ASSERT_EQ (tw::prepareTiffRgbaRead (in),
                   c.samples == 4 ? tw::TiffRgbaAlpha::straight : tw::TiffRgbaAlpha::none);
        std::vector<uint32_t> raster ((size_t) w * h);
        ASSERT_EQ (TIFFReadRGBAImageOriented (in, w, h, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
        TIFFClose (in);

        const auto image = loadRgbaImageFile (file);
        ASSERT_NE (image, nullptr);
        ASSERT_EQ (image->width, (int) w);
        ASSERT_EQ (image->height, (int) h);
        int differing = 0;
        for (size_t i = 0; i < raster.size(); ++i)
        {
            const auto p = raster[i];
            const juce::uint32 want = TIFFGetA (p) | (TIFFGetR (p) << 8) | (TIFFGetG (p) << 16) | (TIFFGetB (p) << 24);
            differing += image->pixels[i] != want ? 1 : 0;
        }
        EXPECT_EQ (differing, 0);
    }
}

// A 140-byte RGB TIFF of 35840 x 2 pixels that declares 65535 samples a pixel: libtiff's RGBA
// reader would ask for 4.7 GB for one strip. Both readers refuse it as damaged before reading;
// a good TIFF, stripped or tiled, passes the same check.
TEST_F (LoadFiles, ATiffWhoseStripsWouldNeedGigabytesIsRefusedBeforeReading)
{
    juce::MemoryBlock hostile;
    {
        juce::MemoryOutputStream decoded (hostile, false);
        ASSERT_TRUE (juce::Base64::convertFromBase64 (
            decoded, "SUkqAAgAAAAJAAABAwABAAAAAIwAAAEBAwABAAAAAgAAAAIBAwABAAAACAAAAAMBAwABAAAABQAAAAYBAwABAAAAAgAAABEB"
                     "BAABAAAAegAAABUBAwABAAAA/////w8AAAEBAAAAAgAAABcBBAABAAAAEgAAAAAAAAAADRonNEFOW2h1go+pnLbD0N0="));
    }
    const auto file = writeBytes ("samples.tif", hostile);
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    ASSERT_NE (tif, nullptr);
    EXPECT_FALSE (tw::tiffChunkFitsPicture (tif, 35840, 2));
    TIFFClose (tif);

    const auto loaded = loadRgbaImageFileChecked (file);
    EXPECT_FALSE (loaded.ok());
    EXPECT_EQ (loaded.error, juce::String (sximagefile::damaged));
    const auto photo = PhotoFile::decodePixels (file);
    EXPECT_FALSE (photo.ok());
    EXPECT_TRUE (photo.error.contains ("damaged")) << photo.error;

    for (const bool tiled : { false, true })
    {
        const auto path = folder.getChildFile (tiled ? "tiled.tif" : "strips.tif");
        TIFF* out = TIFFOpen (path.getFullPathName().toRawUTF8(), "w");
        ASSERT_NE (out, nullptr);
        const uint32_t w = 40, h = 30;
        setRgbTags (out, w, h, 16);
        std::vector<uint16_t> pixels ((size_t) 256 * 256 * 3, 30000);
        if (tiled)
        {
            TIFFSetField (out, TIFFTAG_TILEWIDTH, 256);
            TIFFSetField (out, TIFFTAG_TILELENGTH, 256);
            ASSERT_GE (TIFFWriteTile (out, pixels.data(), 0, 0, 0, 0), 0);
        }
        else
        {
            TIFFSetField (out, TIFFTAG_ROWSPERSTRIP, h);
            ASSERT_GE (TIFFWriteEncodedStrip (out, 0, pixels.data(), (tmsize_t) w * h * 6), 0);
        }
        TIFFClose (out);
        TIFF* in = TIFFOpen (path.getFullPathName().toRawUTF8(), "r");
        ASSERT_NE (in, nullptr);
        EXPECT_TRUE (tw::tiffChunkFitsPicture (in, w, h)) << tiled;
        TIFFClose (in);
        const auto read = loadRgbaImageFileChecked (path);
        EXPECT_TRUE (read.ok()) << tiled << " " << read.error;
        EXPECT_TRUE (PhotoFile::decodePixels (path).ok()) << tiled;
    }
}

TEST_F (LoadFiles, ACutShortJpegOpensWithAWarningThatNoSavedFileCarries)
{
    // The decoder fills in what a damaged or cut-short file lacks; the photo opens as before, and
    // now says so. Both roads of the decode (the straight one for upright and turned files, the
    // general one for the rest) note it alike.
    struct Case
    {
        const char* name;
        bool progressive;
        int orientation;
        const char* says;
    };
    const Case cases[] = {
        { "baseline", false, 1, " of its 90 rows could be read" },
        { "turned", false, 6, " of its 90 rows could be read" },
        { "progressive", true, 1, "the file holds " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tw::test::JpegRecipe recipe;
        recipe.width = 120;
        recipe.height = 90;
        recipe.progressive = c.progressive;
        recipe.pixel = [] (int x, int y, juce::uint8* p)
        {
            p[0] = (juce::uint8) (x * 13 + y);
            p[1] = (juce::uint8) (x * y);
            p[2] = (juce::uint8) (y * 7);
        };
        if (c.orientation != 1)
        {
            tw::test::ExifBuilder exif (false);
            exif.addShort (exif.addDirectory(), 0x112, (juce::uint16) c.orientation);
            recipe.markers.push_back ({ 0xe1, exif.app1Payload() });
        }
        auto bytes = tw::test::makeJpeg (recipe);
        const auto sound = PhotoFile::decode (
            writeBytes (juce::String (c.name) + "-sound.jpg", juce::MemoryBlock (bytes.data(), bytes.size())));
        ASSERT_TRUE (sound.ok());
        EXPECT_TRUE (sound.warning.isEmpty()) << sound.warning;

        bytes.resize (bytes.size() * 2 / 3);
        const auto cut = PhotoFile::decode (
            writeBytes (juce::String (c.name) + ".jpg", juce::MemoryBlock (bytes.data(), bytes.size())));
        ASSERT_TRUE (cut.ok()) << cut.error;
        EXPECT_EQ (cut.image->width, c.orientation == 6 ? 90 : 120);
        EXPECT_TRUE (cut.warning.startsWith ("is damaged or cut short (")) << cut.warning;
        EXPECT_TRUE (cut.warning.contains (c.says)) << cut.warning;
        EXPECT_FALSE (cut.metadata.contains (tw::damagedRowsProperty));
    }
}
