/*
 * Checks what JpegExifReader gets out of JPEG files that are put together byte by byte. A typical
 * test fills an ExifBuilder or a JpegRecipe, writes the file to a temporary folder, reads it
 * through readJpegInfo() and compares imageInfo() with the values put in. The record and the
 * section list are reached through static calls, so a check sees what the latest read left behind
 * and must stand before the next read. Reader messages go to a capture object and are searched as
 * text. One test goes without a file and hands damaged Exif blocks straight to parseExifSegment().
 */
#include <gtest/gtest.h>

#include "imagecore/ExifFixtures.h"
#include "support/TestSupport.h"

#include <chrono>
#include <random>

using namespace tw::test;

namespace
{
class JpegExifReaderTest : public ::testing::Test
{
protected:
    TempFolder temp;
    CapturedReaderOutput output;

    // Refers to the reader's one shared record, not to a snapshot: values from an earlier read
    // must be checked before the next file is read.
    const JpegImageInfo& info() const { return JpegExifReader::imageInfo(); }

    // Writes a JPEG carrying the Exif block and reads it with the application's mode.
    int readExif (const ExifBuilder& exif, std::vector<JpegMarker> more = {}, int mode = 5)
    {
        // The Exif block goes ahead of the extra segments, so a comment passed in "more" follows
        // it in the file.
        std::vector<JpegMarker> markers { { 0xe1, exif.app1Payload() } };
        markers.insert (markers.end(), more.begin(), more.end());
        return readSegments (markers, true, mode);
    }

    // The mode is a set of bits, as the tests below show: 1 keeps metadata, 2 also reads the
    // compressed image data, 4 reports a failed read as success. The default 5 is 1 + 4, so a
    // result of 1 says little about the file and the record has to be checked. Each call
    // overwrites the same photo.jpg.
    int readSegments (const std::vector<JpegMarker>& markers, bool jfif = true, int mode = 5)
    {
        const auto file = temp.file ("photo.jpg");
        // EXPECT and not ASSERT, because an ASSERT can only return from a function without a
        // result.
        EXPECT_TRUE (writeFile (file, jpegWithSegments (markers, jfif)));
        return readJpegInfo (file, mode);
    }

    // Looks for a fragment, so a file name or other words around the message do not matter.
    bool reported (const std::string& text) const { return output.messageText().find (text) != std::string::npos; }
};
} // namespace

// JFIF density and Exif resolution are separate fields: a density of 300 leaves xResolution at 0,
// because this file has no Exif block.
TEST_F (JpegExifReaderTest, JfifFieldsWithAndWithoutJfifSegment)
{
    JpegRecipe recipe;
    recipe.xDensity = recipe.yDensity = 300;
    ASSERT_TRUE (writeFile (temp.file ("a.jpg"), makeJpeg (recipe)));
    EXPECT_EQ (readJpegInfo (temp.file ("a.jpg")), 1);
    EXPECT_EQ (info().jfifPresent, 1);
    EXPECT_EQ (info().jfifDensityUnit, 1);
    EXPECT_EQ (info().jfifXDensity, 300);
    EXPECT_EQ (info().orientation, 0);
    EXPECT_EQ (info().xResolution, 0.0f);
    EXPECT_EQ (info().width, 16u);
    EXPECT_EQ (info().height, 8u);
    EXPECT_EQ (info().isColour, 1);
    EXPECT_EQ (info().process, 0xc0);

    // With no JFIF segment written, the 72 set here never reaches the file. The record keeps 300
    // from a.jpg, and only jfifPresent goes back to 0, so the flag has to be read before the
    // density is used.
    recipe.writeJfif = false;
    recipe.xDensity = recipe.yDensity = 72;
    ASSERT_TRUE (writeFile (temp.file ("b.jpg"), makeJpeg (recipe)));
    readJpegInfo (temp.file ("b.jpg"));
    EXPECT_EQ (info().jfifPresent, 0);
    EXPECT_EQ (info().jfifDensityUnit, 1);
    EXPECT_EQ (info().jfifXDensity, 300);
    EXPECT_EQ (info().jfifYDensity, 300);

    // APP0 segments never stay in the list.
    for (int i = 0; i < JpegExifReader::getSectionCount(); ++i)
        EXPECT_NE (JpegExifReader::getSection (i)->type, 0xe0);
}

TEST_F (JpegExifReaderTest, OrientationInBothByteOrdersAndFieldTypes)
{
    // Two byte orders, eight orientations and two field types make 32 files. A SHORT (3) fills two
    // of the four value bytes and a LONG (4) all of them, so a reader that took the wrong width or
    // order would get another number in big-endian blocks.
    for (bool motorola : { false, true })
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (int type : { 3, 4 })
            {
                ExifBuilder exif (motorola);
                const int d = exif.addDirectory();
                if (type == 3)
                    exif.addShort (d, 274, orientation);
                else
                    exif.addLong (d, 274, (juce::uint32) orientation);
                ASSERT_EQ (readExif (exif), 1);
                EXPECT_EQ (info().orientation, orientation) << motorola << " " << type;
            }
}

TEST_F (JpegExifReaderTest, BadAndRepeatedOrientationTags)
{
    // 9 is the first value past the valid range of 1 to 8. It is reported and not stored, so the
    // orientation stays 0, the same as for a file without the tag.
    ExifBuilder bad (true);
    bad.addShort (bad.addDirectory(), 274, 9);
    readExif (bad);
    EXPECT_EQ (info().orientation, 0);
    EXPECT_TRUE (reported ("Undefined rotation value 9 in Exif"));

    // The thumbnail directory's orientation never replaces the first one's; a third is refused.
    ExifBuilder three (false);
    // Three directories chained by their next links hold 6, 3 and 8. The result must be 6, and the
    // 8 brings up the message.
    const int d0 = three.addDirectory();
    const int d1 = three.addDirectory();
    const int d2 = three.addDirectory();
    three.addShort (d0, 274, 6);
    three.setNext (d0, d1);
    three.addShort (d1, 274, 3);
    three.setNext (d1, d2);
    three.addShort (d2, 274, 8);
    readExif (three);
    EXPECT_EQ (info().orientation, 6);
    EXPECT_TRUE (reported ("More than two orientation in Exif"));
}

TEST_F (JpegExifReaderTest, ResolutionsOnlyFromTheFirstDirectory)
{
    // One row per file: the X resolution as a fraction, an optional Y resolution over 1, whether
    // the tags sit in a linked directory instead of the first one, and the two values expected.
    struct Case
    {
        juce::uint32 xNum, xDen;
        bool withY;
        juce::uint32 yNum;
        bool inSubdir;
        float x, y;
    };
    // Without a Y tag the X value serves for both, so 300/1 gives 300 and 300. A zero denominator
    // gives 0 instead of a division, and 7200/100 gives 72. In the linked directory the same tags
    // leave both values at 0.
    const Case cases[] = {
        { 300, 1, false, 0, false, 300, 300 },  { 300, 1, true, 150, false, 300, 150 },
        { 300, 1, true, 150, true, 0, 0 },      { 300, 0, false, 0, false, 0, 0 },
        { 7200, 100, false, 0, false, 72, 72 },
    };
    for (const auto& c : cases)
    {
        ExifBuilder exif (false);
        const int d0 = exif.addDirectory();
        int target = d0;
        if (c.inSubdir)
        {
            target = exif.addDirectory();
            exif.addLink (d0, 34665, target);
        }
        exif.addRational (target, 282, c.xNum, c.xDen);
        if (c.withY)
            exif.addRational (target, 283, c.yNum, 1);
        exif.addShort (target, 296, 2);
        readExif (exif);
        EXPECT_EQ (info().xResolution, c.x);
        EXPECT_EQ (info().yResolution, c.y);
        // The unit follows the directory alone: it is 2 even in the row where 300/0 yields no
        // resolution, and 0 when the tag sits in the linked directory.
        EXPECT_EQ (info().resolutionUnit, c.inSubdir ? 0 : 2);
    }
}

// Bytes 4 to 7 of the TIFF header say where the first directory starts. 8 is directly after the
// header, 20 leaves a gap that is reported but followed, 4 points into the header itself and 60000
// lies far beyond this small block; the last two are refused.
TEST_F (JpegExifReaderTest, FirstDirectoryOffsetChecks)
{
    struct Case
    {
        juce::uint32 offset;
        const char* report;
        bool parsed;
    };
    const Case cases[] = {
        { 8, nullptr, true },
        { 20, "Suspicious offset of first Exif IFD value", true },
        { 4, "invalid offset for first Exif IFD value", false },
        { 60000, "invalid offset for first Exif IFD value", false },
    };
    for (const auto& c : cases)
    {
        ExifBuilder exif (false);
        const int d = exif.addDirectory();
        exif.addShort (d, 274, 6);
        // Padding so that a directory at 20 exists: put the real one there.
        Bytes tiff = exif.tiff();
        if (c.offset == 20)
        {
            // Keeps the 8 header bytes, fills up to 20 with zeros and puts the directory after
            // them. This works without adjusting anything inside the directory because its only
            // value, a SHORT, is stored in the entry and not through an offset.
            Bytes moved (tiff.begin(), tiff.begin() + 8);
            moved.resize (20, 0);
            moved.insert (moved.end(), tiff.begin() + 8, tiff.end());
            tiff = moved;
        }
        // Low byte first, as the block is in Intel order: 60000 is 0xea60 and becomes 0x60, 0xea.
        // Two bytes are enough for the offsets used here.
        tiff[4] = (juce::uint8) c.offset;
        tiff[5] = (juce::uint8) (c.offset >> 8);
        // The payload is put together by hand because the builder still holds the block with its
        // own offset, not the changed copy.
        Bytes payload = { 'E', 'x', 'i', 'f', 0, 0 };
        payload.insert (payload.end(), tiff.begin(), tiff.end());
        payload.resize (payload.size() + 16, 0);
        // A fresh capture for each row; otherwise a message from an earlier row could satisfy this
        // one or spoil the row that expects none.
        CapturedReaderOutput local;
        readSegments ({ { 0xe1, payload } });
        EXPECT_EQ (info().orientation, c.parsed ? 6 : 0) << c.offset;
        const auto text = local.messageText();
        if (c.report != nullptr)
            EXPECT_NE (text.find (c.report), std::string::npos) << c.offset;
        else
            EXPECT_EQ (text.find ("offset"), std::string::npos) << text;
    }
}

TEST_F (JpegExifReaderTest, DirectoryChainStopsAtTheFifthLevel)
{
    ExifBuilder exif (true);
    // The six directories form one chain with levels 0 to 5. Tags are placed at the first level,
    // the last one read and the first one refused, so moving the limit by one in either direction
    // makes a check fail.
    int dirs[6];
    for (int i = 0; i < 6; ++i)
        dirs[i] = exif.addDirectory();
    for (int i = 0; i < 5; ++i)
        exif.setNext (dirs[i], dirs[i + 1]);
    exif.addShort (dirs[0], 37383, 2); // metering mode, level 0
    exif.addShort (dirs[4], 34850, 3); // exposure program, level 4
    exif.addShort (dirs[5], 41987, 1); // white balance, level 5: never read
    readExif (exif);
    EXPECT_EQ (info().meteringMode, 2);
    EXPECT_EQ (info().exposureProgram, 3);
    EXPECT_EQ (info().whiteBalance, 0);
    EXPECT_TRUE (reported ("Maximum Exif directory nesting exceeded (corrupt Exif header)"));
}

TEST_F (JpegExifReaderTest, LoopingAndFanningLinksEndQuickly)
{
    // A directory whose every entry links back to itself, and whose next link does too: read
    // naively, the work grows as the entry count to the fifth power.
    ExifBuilder exif (false);
    // With 2000 links and one next link per visit, following everything down to the fifth level
    // would mean about 2001^4, or 1.6 * 10^13, visits there alone. The orientation is in the same
    // directory, so reading it again must not change the 6.
    const int d = exif.addDirectory();
    exif.addShort (d, 274, 6);
    for (int i = 0; i < 2000; ++i)
        exif.addLink (d, i % 2 == 0 ? 34665 : 40965, d);
    exif.setNext (d, d);
    // The steady clock is not moved by changes to the system time. The cast below drops fractions,
    // so anything under five full seconds passes.
    const auto start = std::chrono::steady_clock::now();
    readExif (exif);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ (info().orientation, 6);
    EXPECT_LT (std::chrono::duration_cast<std::chrono::seconds> (elapsed).count(), 5);
}

TEST_F (JpegExifReaderTest, SectionsKeptAndDiscarded)
{
    readSegments ({ { 0xe1, toBytes ("http://ns.adobe.com/xap/1.0/\0<x/>") },
                    { 0xfe, toBytes ("first") },
                    { 0xfe, toBytes ("second") },
                    { 0xed, toBytes ("Photoshop 3.0") },
                    { 0xe1, toBytes ("Other APP1") },
                    { 0xe2, toBytes ("ICC") } });
    std::vector<int> types;
    for (int i = 0; i < JpegExifReader::getSectionCount(); ++i)
        types.push_back (JpegExifReader::getSection (i)->type);
    // Six segments leave four entries: the second comment and the APP1 that is neither Exif nor
    // XMP are dropped. XMP is listed as 4321, which no one-byte marker code can equal, so it
    // cannot be mistaken for an Exif 0xe1.
    const std::vector<int> expectedStart = { 4321, 0xfe, 0xed, 0xe2 };
    ASSERT_GE (types.size(), expectedStart.size());
    EXPECT_EQ (std::vector<int> (types.begin(), types.begin() + 4), expectedStart);
    // Without the image data bit the list ends at the start-of-scan header, 0xda.
    EXPECT_EQ (types.back(), 0xda);
    EXPECT_STREQ (info().comment, "first");
    EXPECT_FALSE (JpegExifReader::hasImageData());

    // Without the metadata bit nothing of it is kept.
    readSegments ({ { 0xfe, toBytes ("c") }, { 0xed, toBytes ("Photoshop 3.0") } }, true, 0);
    for (int i = 0; i < JpegExifReader::getSectionCount(); ++i)
        EXPECT_NE (JpegExifReader::getSection (i)->type, 0xed);
    EXPECT_STREQ (info().comment, "");
}

TEST_F (JpegExifReaderTest, CommentsFromSegmentUserCommentAndWindowsTags)
{
    // A CR before LF disappears, a lone CR and the control byte 1 each become '?', and the tab
    // stays.
    readSegments ({ { 0xfe, toBytes ("a\r\nb\rc\x01\td") } });
    EXPECT_STREQ (info().comment, "a\nb?c?\td");
    EXPECT_EQ (info().commentWidth, 0);

    // An over-long comment is cut at 1998 characters.
    readSegments ({ { 0xfe, Bytes (5000, 'x') } });
    EXPECT_EQ (std::strlen (info().comment), 1998u);

    ExifBuilder exif (true);
    const int d = exif.addDirectory();
    // The length 16 is given because the text contains zero bytes that would otherwise end it: 8
    // bytes of character code "ASCII\0\0\0", then "Hello" with three spaces. The code is skipped
    // and the padding trimmed, which leaves "Hello".
    Bytes user = toBytes (std::string ("ASCII\0\0\0Hello   ", 16));
    exif.add (d, 37510, 7, (juce::uint32) user.size(), user);
    readExif (exif);
    EXPECT_STREQ (info().comment, "Hello");

    ExifBuilder xp (false);
    const int x = xp.addDirectory();
    // Two UTF-16 characters and a terminator, low byte first. The six bytes are stored as they
    // are, so 'i' is at index 2, and commentWidth is 6 / 2 = 3, terminator included.
    const Bytes wide = { 'H', 0, 'i', 0, 0, 0 };
    xp.add (x, 40092, 1, (juce::uint32) wide.size(), wide);
    readExif (xp);
    EXPECT_EQ (info().commentWidth, 3);
    EXPECT_EQ (info().comment[0], 'H');
    EXPECT_EQ (info().comment[2], 'i');

    // After a comment segment the Windows comment is ignored.
    readExif (xp, { { 0xfe, toBytes ("from COM") } });
    EXPECT_STREQ (info().comment, "from COM");
    EXPECT_EQ (info().commentWidth, 0);
}

TEST_F (JpegExifReaderTest, QualityEstimateFromQuantisationTables)
{
    // 50 and 100 must be hit exactly, while 75 and 90 may be off by one, since scaled table
    // entries are rounded to whole numbers and the quality is worked back from them.
    for (auto [quality, expected] : { std::pair<int, int> { 50, 50 }, { 100, 100 }, { 75, 75 }, { 90, 90 } })
    {
        JpegRecipe recipe;
        recipe.quality = quality;
        ASSERT_TRUE (writeFile (temp.file ("q.jpg"), makeJpeg (recipe)));
        readJpegInfo (temp.file ("q.jpg"));
        EXPECT_NEAR (info().qualityEstimate, expected, expected == 50 || expected == 100 ? 0 : 1) << quality;
    }
}

TEST_F (JpegExifReaderTest, CameraFieldsAndDerivedValues)
{
    ExifBuilder exif (false);
    const int d0 = exif.addDirectory();
    const int sub = exif.addDirectory();
    exif.addAscii (d0, 271, "NIKON CORPORATION");
    exif.addAscii (d0, 272, "A model name that is longer than thirty-nine characters");
    // The text is longer than the record keeps; 39 characters remain, and the strlen check below
    // also shows that they are terminated.
    exif.addAscii (d0, 306, "2021:01:02 03:04:05");
    exif.addLink (d0, 34665, sub);
    // This date wins over the one in the first directory, yet both positions are counted, so
    // dateOffsetCount is 2.
    exif.addAscii (sub, 36867, "2020:12:31 23:59:58");
    exif.addRational (sub, 33434, 1, 250);
    exif.addRational (sub, 33437, 28, 10);
    exif.addShort (sub, 34855, 400);
    exif.addShort (sub, 37385, 25);
    exif.addRational (sub, 37386, 50, 1);
    exif.add (sub, 37380, 10, 1,
              [&]
              {
                  // Type 10 is a signed fraction. -2 is stored as 0xfffffffe, and a reader that
                  // took it as unsigned would get a huge bias instead of -2/3.
                  auto b = exif.u32 ((juce::uint32) -2);
                  auto c = exif.u32 (3);
                  b.insert (b.end(), c.begin(), c.end());
                  return b;
              }());
    exif.addShort (sub, 40962, 4000);
    exif.addShort (sub, 40963, 3000);
    // 4000 pixels divided by 4000/36 pixels per millimetre give a sensor width of 36 mm. As that
    // is the width of 35 mm film, the 50 mm focal length is its own equivalent.
    exif.addRational (sub, 41486, 4000, 36); // 36 mm wide sensor: 4000 pixels per 36 mm
    exif.addShort (sub, 41488, 4);           // millimetres
    exif.addShort (sub, 41987, 1);
    readExif (exif);

    EXPECT_STREQ (info().cameraMake, "NIKON CORPORATION");
    EXPECT_EQ (std::strlen (info().cameraModel), 39u);
    EXPECT_STREQ (info().dateTime, "2020:12:31 23:59:58");
    EXPECT_EQ (info().dateOffsetCount, 2);
    EXPECT_FLOAT_EQ (info().exposureTime, 0.004f);
    EXPECT_FLOAT_EQ (info().aperture, 2.8f);
    EXPECT_EQ (info().isoEquivalent, 400);
    EXPECT_EQ (info().flash, 25);
    EXPECT_FLOAT_EQ (info().exposureBias, -2.0f / 3.0f);
    EXPECT_FLOAT_EQ (info().ccdWidth, 36.0f);
    EXPECT_EQ (info().focalLength35mm, 50);
    EXPECT_EQ (info().whiteBalance, 1);
}

TEST_F (JpegExifReaderTest, CanonMakerNoteOnlyForCanon)
{
    // The make is compared with its case: the same note gives an ISO value for "Canon" and none
    // for "CANON".
    for (const char* make : { "Canon", "CANON" })
    {
        ExifBuilder exif (true); // the maker note itself is always Intel order
        const int d0 = exif.addDirectory();
        const int sub = exif.addDirectory();
        exif.addAscii (d0, 271, make);
        exif.addLink (d0, 34665, sub);
        // The maker note: a small Intel-order directory placed as an undefined value.
        // After the header, both directories (two entries and one) and the make's six bytes.
        const juce::uint32 noteOffset = 8 + (2 + 12 * 2 + 4) + (2 + 12 * 1 + 4) + 6;
        Bytes note;
        auto le16 = [&] (int v)
        {
            note.push_back ((juce::uint8) v);
            note.push_back ((juce::uint8) (v >> 8));
        };
        auto le32 = [&] (juce::uint32 v)
        {
            for (int i = 0; i < 4; ++i)
                note.push_back ((juce::uint8) (v >> (8 * i)));
        };
        // One entry: tag 1, type SHORT, 20 values. They do not fit in the entry, so it holds an
        // offset, 62 + 18 = 80, just behind the note's own 18 bytes of directory. That offset too
        // counts from the TIFF header, not from the note.
        le16 (1);
        le16 (1);
        le16 (3);
        le32 (20);
        le32 (noteOffset + 2 + 12 + 4);
        le32 (0);
        // Only value 16 is set; its code 18 must come out as ISO 200.
        for (int i = 0; i < 20; ++i)
            le16 (i == 16 ? 18 : 0);
        exif.add (sub, 37500, 7, (juce::uint32) note.size(), note);
        readExif (exif);
        EXPECT_EQ (info().isoEquivalent, std::string (make) == "Canon" ? 200 : 0) << make;
    }
}

TEST_F (JpegExifReaderTest, GpsCoordinatesAndAltitude)
{
    ExifBuilder exif (true);
    const int d0 = exif.addDirectory();
    const int gps = exif.addDirectory();
    exif.addLink (d0, 34853, gps);
    exif.add (gps, 1, 2, 2, toBytes (std::string ("N\0", 2)));
    // Numbers are encoded through exif.u32() so that they follow the byte order of the block; each
    // fraction takes 8 bytes.
    auto rationals = [&] (std::initializer_list<std::pair<juce::uint32, juce::uint32>> values)
    {
        Bytes b;
        for (auto [n, dd] : values)
        {
            ExifBuilder::append (b, exif.u32 (n));
            ExifBuilder::append (b, exif.u32 (dd));
        }
        return b;
    };
    // 1234/100 keeps its two decimals as 12.34s, while the longitude's 7/1 is printed as 7s.
    // Degrees and minutes are padded to two places, hence "W  1d  5m".
    exif.add (gps, 2, 5, 3, rationals ({ { 52, 1 }, { 30, 1 }, { 1234, 100 } }));
    exif.add (gps, 3, 2, 2, toBytes (std::string ("W\0", 2)));
    exif.add (gps, 4, 5, 3, rationals ({ { 1, 1 }, { 5, 1 }, { 7, 1 } }));
    // Reference 1 means below sea level and turns 12345/100 into -123.45m.
    exif.add (gps, 5, 1, 1, Bytes { 1 });
    exif.add (gps, 6, 5, 1, rationals ({ { 12345, 100 } }));
    readExif (exif);
    EXPECT_EQ (info().gpsPresent, 1);
    EXPECT_STREQ (info().gpsLatitude, "N 52d 30m 12.34s");
    EXPECT_STREQ (info().gpsLongitude, "W  1d  5m  7s");
    EXPECT_STREQ (info().gpsAltitude, "-123.45m");
}

TEST_F (JpegExifReaderTest, FilesThatDoNotOpenOrAreNotJpeg)
{
    // readImageInfo() is called directly here, so the list has to be emptied by hand first.
    JpegExifReader::resetSectionList();
    EXPECT_EQ (JpegExifReader::readImageInfo (temp.file ("missing.jpg").getFullPathName().toRawUTF8(), 5), 0);
    EXPECT_TRUE (reported ("can't open '"));
    EXPECT_EQ (info().jfifXDensity, 0);

    ASSERT_TRUE (writeFile (temp.file ("x.png"), toBytes ("\x89PNG not a jpeg at all")));
    // The same file gives 1 in mode 5 and 0 in mode 1: bit 4 hides the failure from the caller.
    EXPECT_EQ (readJpegInfo (temp.file ("x.png"), 5), 1);
    EXPECT_EQ (readJpegInfo (temp.file ("x.png"), 1), 0);
    EXPECT_TRUE (reported ("Not JPEG: "));
    EXPECT_EQ (JpegExifReader::getSectionCount(), 0);
}

TEST_F (JpegExifReaderTest, HostileSegmentsNeverReadOutsideTheirData)
{
    // Damaged copies of a rich Exif block, parsed from buffers of exactly their own size so a
    // sanitizer build catches any read past the end.
    ExifBuilder exif (false);
    const int d0 = exif.addDirectory();
    const int sub = exif.addDirectory();
    const int gps = exif.addDirectory();
    exif.addAscii (d0, 271, "Canon");
    exif.addShort (d0, 274, 6);
    exif.addRational (d0, 282, 300, 1);
    exif.addLink (d0, 34665, sub);
    exif.addLink (d0, 34853, gps);
    exif.addAscii (sub, 36867, "2020:12:31 23:59:58");
    exif.add (sub, 37510, 7, 16, toBytes (std::string ("ASCII\0\0\0Hello   ", 16)));
    // Because the make is "Canon", this filler is read as a directory whose entry count is 0x7f7f
    // = 32639, far more than 40 bytes can hold.
    exif.add (sub, 37500, 7, 40, Bytes (40, 0x7f));
    exif.add (gps, 2, 5, 3, Bytes (24, 3));
    exif.addLong (d0, 513, 10);
    // Even before any damage, the thumbnail claims 5000 bytes in a block of a few hundred.
    exif.addLong (d0, 514, 5000);
    const Bytes section = exif.section();

    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random (12345);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes damaged = section;
        const int edits = 1 + (int) (random() % 6);
        for (int e = 0; e < edits; ++e)
        {
            // The first 8 bytes, the segment length and "Exif\0\0", stay intact. Damage there
            // could make the parser turn the block down before it reaches the directories.
            const size_t pos = 8 + random() % (damaged.size() - 8);
            damaged[pos] = (juce::uint8) random();
        }
        // Every fourth round also cuts the block, to between 8 bytes and one less than its full
        // size.
        const size_t keep = round % 4 == 0 ? 8 + random() % (damaged.size() - 8) : damaged.size();
        std::unique_ptr<juce::uint8[]> exact (new juce::uint8[keep]);
        std::memcpy (exact.get(), damaged.data(), keep);
        // Clears the record so that the thumbnail offset checked below comes from this round.
        std::memset (&JpegExifReader::imageInfo(), 0, sizeof (JpegImageInfo));
        JpegExifReader::parseExifSegment (exact.get(), (int) keep);
        EXPECT_LE (JpegExifReader::imageInfo().thumbnailOffset, (juce::uint32) keep);
    }
    JpegExifReader::parseExifSegment (nullptr, 0);
    // Ends inside the "Exif" signature. There is no result to check; the call only has to return.
    const juce::uint8 tiny[3] = { 0, 3, 'E' };
    JpegExifReader::parseExifSegment (const_cast<juce::uint8*> (tiny), 3);
}

TEST_F (JpegExifReaderTest, TruncatedAndLyingFilesFailCleanly)
{
    ExifBuilder exif (true);
    exif.addShort (exif.addDirectory(), 274, 3);
    const auto jpeg = jpegWithSegments ({ { 0xe1, exif.app1Payload() } });
    for (size_t n :
         { (size_t) 0, (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 5, (size_t) 30, jpeg.size() / 2, jpeg.size() })
    {
        if (n == 0)
            ASSERT_TRUE (temp.file ("t.jpg").replaceWithText (""));
        else
            ASSERT_TRUE (writeFile (temp.file ("t.jpg"), Bytes (jpeg.begin(), jpeg.begin() + (long) n)));
        // The half-length copy gets no check in mode 3; it is read in mode 5 only.
        if (n <= 30 || n == jpeg.size())
        {
            EXPECT_EQ (readJpegInfo (temp.file ("t.jpg"), 3), n == jpeg.size() ? 1 : 0) << n;
        }
        // The application's mode counts a failed read as success, with what was read so far.
        EXPECT_EQ (readJpegInfo (temp.file ("t.jpg"), 5), 1);
    }
    // A segment length below 2 and a segment longer than the file.
    ASSERT_TRUE (writeFile (temp.file ("l.jpg"), Bytes { 0xff, 0xd8, 0xff, 0xe1, 0x00, 0x01 }));
    EXPECT_EQ (readJpegInfo (temp.file ("l.jpg"), 1), 0);
    EXPECT_STREQ (JpegExifReader::lastFatalError(), "invalid marker");
    // The length field says 65535, but only two bytes follow it.
    ASSERT_TRUE (writeFile (temp.file ("m.jpg"), Bytes { 0xff, 0xd8, 0xff, 0xe1, 0xff, 0xff, 'E', 'x' }));
    EXPECT_EQ (readJpegInfo (temp.file ("m.jpg"), 1), 0);
    EXPECT_STREQ (JpegExifReader::lastFatalError(), "Premature end of file?");

    // Thousands of tiny segments do not make the list grow without end.
    Bytes many = { 0xff, 0xd8 };
    // Each segment is just a marker and a length of 2, which covers the length field and no data.
    // The 20000 segments take 80 kB, and the list must stop at 5000 entries or fewer.
    for (int i = 0; i < 20000; ++i)
        ExifBuilder::append (many, Bytes { 0xff, 0xe5, 0x00, 0x02 });
    ASSERT_TRUE (writeFile (temp.file ("n.jpg"), many));
    EXPECT_EQ (readJpegInfo (temp.file ("n.jpg"), 1), 0);
    EXPECT_LE (JpegExifReader::getSectionCount(), 5000);
}
