/*
 * Checks what can be done with a JPEG once it has been read: editing the section list, writing the
 * file back, replacing the thumbnail or orientation, and printing reports. The editing tests call
 * resetSectionList(), read with mode 3 so that the compressed data is in the list too, change the
 * list, save it with writeSectionsToFile() and read the result again. The printing tests fill the
 * shared record or a byte block by hand and compare the captured text. Record and list are static,
 * so without the reset a read would start from the sections of the file before.
 */
#include <gtest/gtest.h>

#include "imagecore/ExifFixtures.h"
#include "support/TestSupport.h"

using namespace tw::test;

namespace
{
class JpegExifToolsTest : public ::testing::Test
{
protected:
    TempFolder temp;
    CapturedReaderOutput output;

    const JpegImageInfo& info() const { return JpegExifReader::imageInfo(); }

    // Only writes the file. The tests call the reader themselves, because they depend on the mode
    // and on resetting the list first.
    juce::File writeJpeg (const std::string& name, const std::vector<JpegMarker>& markers, bool jfif = true)
    {
        const auto file = temp.file (name);
        EXPECT_TRUE (writeFile (file, jpegWithSegments (markers, jfif)));
        return file;
    }

    // Codes in list order, since several tests check where a section stands and not just that it
    // is there.
    std::vector<int> sectionTypes() const
    {
        std::vector<int> types;
        for (int i = 0; i < JpegExifReader::getSectionCount(); ++i)
            types.push_back (JpegExifReader::getSection (i)->type);
        return types;
    }

    // Returns a string by value. path (x).c_str() is valid only until the end of the statement it
    // is used in, so the pointer must not be stored.
    static std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }
};

// A big-endian Exif block with an orientation of 6 and a thumbnail at its end.
ExifBuilder exifWithThumbnail (const Bytes& thumbnail)
{
    // The block is built twice. The first pass has 0 as thumbnail offset and serves to learn from
    // appendTrailer() where the thumbnail lands. The second has the same entries with the real
    // offset; a LONG takes four bytes whatever its value, so nothing moves. Both passes must be
    // kept the same apart from that value.
    ExifBuilder exif (true);
    const int d0 = exif.addDirectory();
    const int d1 = exif.addDirectory();
    exif.addShort (d0, 274, 6);
    exif.setNext (d0, d1);
    exif.addLong (d1, 513, 0); // offset fixed below
    exif.addLong (d1, 514, (juce::uint32) thumbnail.size());
    const juce::uint32 at = exif.appendTrailer (thumbnail);
    ExifBuilder fixed (true);
    const int f0 = fixed.addDirectory();
    const int f1 = fixed.addDirectory();
    fixed.addShort (f0, 274, 6);
    fixed.setNext (f0, f1);
    fixed.addLong (f1, 513, at);
    fixed.addLong (f1, 514, (juce::uint32) thumbnail.size());
    fixed.appendTrailer (thumbnail);
    return fixed;
}
} // namespace

TEST_F (JpegExifToolsTest, WriteBackKeepsSectionsAndImage)
{
    const auto source = writeJpeg ("in.jpg", { { 0xfe, toBytes ("note") }, { 0xe2, toBytes ("ICC") } });
    JpegExifReader::resetSectionList();
    // Mode 1 leaves out the compressed image, so writing must be refused before a file is created;
    // otherwise a JPEG without a picture would be left on disk.
    ASSERT_EQ (JpegExifReader::readImageInfo (path (source).c_str(), 1), 1);
    const auto notAll = JpegExifReader::writeSectionsToFile (path (temp.file ("out.jpg")).c_str());
    EXPECT_TRUE (notAll.failed());
    EXPECT_EQ (notAll.getErrorMessage(), "Can't write back - didn't read all");
    EXPECT_STREQ (JpegExifReader::lastFatalError(), "Can't write back - didn't read all");
    EXPECT_FALSE (temp.file ("out.jpg").exists());

    JpegExifReader::resetSectionList();
    // Mode 3 adds the image data, which becomes the last entry in the list. Saving depends on it.
    ASSERT_EQ (JpegExifReader::readImageInfo (path (source).c_str(), 3), 1);
    EXPECT_TRUE (JpegExifReader::hasImageData());
    EXPECT_EQ (sectionTypes().back(), JpegExifReader::sectionTypeImageData);
    // A folder that is not there: the reason names the file, and nothing is left behind.
    const auto nowhere = temp.file ("absent").getChildFile ("out.jpg");
    const auto refused = JpegExifReader::writeSectionsToFile (path (nowhere).c_str());
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains (nowhere.getFullPathName())) << refused.getErrorMessage();
    EXPECT_FALSE (temp.file ("absent").exists());
    ASSERT_TRUE (JpegExifReader::writeSectionsToFile (path (temp.file ("out.jpg")).c_str()).wasOk());

    // The first kept section is a comment, so a JFIF header (from the record: 72 dpi) comes first.
    juce::MemoryBlock written;
    ASSERT_TRUE (temp.file ("out.jpg").loadFileAsData (written));
    const auto segments = listJpegSegments (written.getData(), written.getSize());
    // Stops here if there are fewer than three segments, because the checks below index up to 2.
    ASSERT_GE (segments.size(), 3u);
    EXPECT_EQ (segments[0].code, 0xe0);
    // The horizontal density follows "JFIF\0", two version bytes and the unit, so it is in payload
    // bytes 8 and 9, high byte first.
    EXPECT_EQ ((segments[0].payload[8] << 8) | segments[0].payload[9], 72);
    EXPECT_EQ (segments[1].code, 0xfe);
    EXPECT_EQ (segments[2].code, 0xe2);

    const auto a = tw::loadImageFrom (source);
    const auto b = tw::loadImageFrom (temp.file ("out.jpg"));
    ASSERT_TRUE (b.isValid());
    // Compares nine pixels, at 0, 3 and 6 each way. The compressed data is copied and not encoded
    // again, so they must be equal, not just close.
    for (int y = 0; y < 8; y += 3)
        for (int x = 0; x < 8; x += 3)
            EXPECT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB());
}

TEST_F (JpegExifToolsTest, ListEditing)
{
    ExifBuilder exif (false);
    exif.addShort (exif.addDirectory(), 274, 1);
    const auto file = writeJpeg ("e.jpg", { { 0xe2, toBytes ("ICC") },
                                            { 0xfe, toBytes ("c") },
                                            { 0xe1, exif.app1Payload() },
                                            { 0xed, toBytes ("Photoshop 3.0") },
                                            { 0xe1, toBytes ("http://ns.adobe.com/xap/1.0/\0x") },
                                            { 0xe5, toBytes ("vendor") } });
    JpegExifReader::resetSectionList();
    ASSERT_EQ (JpegExifReader::readImageInfo (path (file).c_str(), 3), 1);

    ASSERT_NE (JpegExifReader::firstSectionOfType (0xe5), nullptr);
    // Drops the vendor segment and the ICC profile but keeps comment, Exif, Photoshop, XMP and the
    // image data. The result tells whether anything was removed, so the second call returns false.
    EXPECT_TRUE (JpegExifReader::removeUncommonSections());
    EXPECT_EQ (JpegExifReader::firstSectionOfType (0xe5), nullptr);
    EXPECT_EQ (JpegExifReader::firstSectionOfType (0xe2), nullptr);
    EXPECT_NE (JpegExifReader::firstSectionOfType (JpegExifReader::sectionTypeImageData), nullptr);
    EXPECT_FALSE (JpegExifReader::removeUncommonSections());

    // Removes one section per call and returns how many went, 1 and then 0.
    EXPECT_EQ (JpegExifReader::removeFirstSectionOfType (0xfe), 1);
    EXPECT_EQ (JpegExifReader::removeFirstSectionOfType (0xfe), 0);
    // The compressed data, last in the list, is never removed this way.
    EXPECT_EQ (JpegExifReader::removeFirstSectionOfType (JpegExifReader::sectionTypeImageData), 0);

    // A new comment goes after the leading Exif section; a new APP1 goes first.
    auto* c = static_cast<juce::uint8*> (std::malloc (4));
    // A section's data starts with its own length, high byte first and counting itself: 0, 4 and
    // two letters make 4 bytes.
    std::memcpy (c, "\0\4hi", 4);
    JpegExifReader::insertSection (0xfe, c, 4);
    auto types = sectionTypes();
    ASSERT_GE (types.size(), 2u);
    EXPECT_EQ (types[0], 0xe1);
    EXPECT_EQ (types[1], 0xfe);

    // Everything but the metadata goes, including the tables and the compressed image. The order
    // of what remains is unchanged, with the new comment still in second place.
    JpegExifReader::keepMetadataSectionsOnly();
    EXPECT_EQ (sectionTypes(), (std::vector<int> { 0xe1, 0xfe, 0xed, JpegExifReader::sectionTypeXmp }));
}

TEST_F (JpegExifToolsTest, MinimalExifLayoutAndParse)
{
    const auto file = writeJpeg ("m.jpg", {});
    JpegExifReader::resetSectionList();
    ASSERT_EQ (JpegExifReader::readImageInfo (path (file).c_str(), 3), 1);
    // Takes the file's own time out of the record before the block is built. The date text is then
    // checked by its length and its two copies, not by its value.
    JpegExifReader::imageInfo().fileTime = 0;
    JpegExifReader::buildMinimalExif();

    auto* app1 = JpegExifReader::firstSectionOfType (0xe1);
    ASSERT_NE (app1, nullptr);
    EXPECT_EQ (JpegExifReader::getSection (0), app1);
    // 134 bytes, or 0x86 as in the length field: 2 for the length, 6 for "Exif\0\0", 8 of TIFF
    // header, 30 for the first directory, 20 of date, 18 for the linked directory, 20 of date and
    // 30 for the thumbnail directory.
    ASSERT_EQ (app1->size, 134);
    const juce::uint8* d = app1->data;
    EXPECT_EQ (d[0], 0x00);
    EXPECT_EQ (d[1], 0x86);
    EXPECT_EQ (std::memcmp (d + 2, "Exif\0\0II*\0\x08\0\0\0", 14), 0);
    // Offsets in the block count from the TIFF header, which is at d[8], so the directory at
    // offset 8 is at d[16]. Its two entries of 12 bytes start at 18 and 30.
    EXPECT_EQ (d[16], 2);
    EXPECT_EQ (d[18] | (d[19] << 8), 306);
    EXPECT_EQ (d[30] | (d[31] << 8), 34665);
    // The link to the next directory: offset 96 is d[104], where the count stands, with the
    // entries at 106 and 118.
    EXPECT_EQ (d[42], 96);
    EXPECT_EQ (d[68] | (d[69] << 8), 36867);
    EXPECT_EQ (d[106] | (d[107] << 8), 513);
    // The value of an entry is 8 bytes into it, so 106 + 8 = 114. Offset 126 is d[134], the end of
    // the block: the place for a thumbnail is set, but there is none yet.
    EXPECT_EQ (d[114], 126);
    EXPECT_EQ (d[118] | (d[119] << 8), 514);
    // Parsed at once: both date tags point at the text.
    EXPECT_EQ (info().dateOffsetCount, 2);
    // 38 + 8 = 46, the first copy of the date. The second is at 84, and both are 20 bytes with the
    // terminator.
    EXPECT_EQ (info().dateOffsets[0], 38);
    EXPECT_EQ (std::memcmp (d + 46, d + 84, 20), 0);
    EXPECT_EQ (std::strlen (info().dateTime), 19u);

    // Saving and reading again shows that the new block is valid in a file, not just in memory.
    ASSERT_TRUE (JpegExifReader::writeSectionsToFile (path (temp.file ("m2.jpg")).c_str()).wasOk());
    JpegExifReader::resetSectionList();
    ASSERT_EQ (JpegExifReader::readImageInfo (path (temp.file ("m2.jpg")).c_str(), 1), 1);
    EXPECT_EQ (info().dateOffsetCount, 2);
    EXPECT_TRUE (tw::loadImageFrom (temp.file ("m2.jpg")).isValid());
}

TEST_F (JpegExifToolsTest, ThumbnailOutReplacedAndCutOff)
{
    // Nine bytes that only start and end like a JPEG. They are copied out as they are, never
    // decoded.
    const Bytes thumb = { 0xff, 0xd8, 1, 2, 3, 4, 5, 0xff, 0xd9 };
    const auto file = writeJpeg ("t.jpg", { { 0xe1, exifWithThumbnail (thumb).app1Payload() } });
    JpegExifReader::resetSectionList();
    ASSERT_EQ (JpegExifReader::readImageInfo (path (file).c_str(), 3), 1);
    EXPECT_EQ (info().thumbnailSize, thumb.size());
    // The thumbnail is the last thing in the block, so it can be replaced or cut off without
    // moving any other data.
    EXPECT_EQ (info().thumbnailAtEnd, 1);

    ASSERT_EQ (JpegExifReader::writeThumbnailFile (path (temp.file ("thumb.jpg")).c_str()), 1);
    juce::MemoryBlock out;
    ASSERT_TRUE (temp.file ("thumb.jpg").loadFileAsData (out));
    EXPECT_EQ (Bytes ((const juce::uint8*) out.getData(), (const juce::uint8*) out.getData() + out.getSize()), thumb);

    // Another length than before, so the length of the segment and the size tag must both be
    // updated for the second read to find 300 bytes.
    const Bytes bigger (300, 0x42);
    ASSERT_TRUE (writeFile (temp.file ("new.jpg"), bigger));
    ASSERT_EQ (JpegExifReader::setThumbnailFromFile (path (temp.file ("new.jpg")).c_str()), 1);
    ASSERT_TRUE (JpegExifReader::writeSectionsToFile (path (temp.file ("t2.jpg")).c_str()).wasOk());
    JpegExifReader::resetSectionList();
    ASSERT_EQ (JpegExifReader::readImageInfo (path (temp.file ("t2.jpg")).c_str(), 3), 1);
    EXPECT_EQ (info().thumbnailSize, 300u);
    // The directories in front of the thumbnail survive the exchange.
    EXPECT_EQ (info().orientation, 6);

    // A null path cuts the thumbnail off. The record shows it at once, without reading a file
    // again.
    ASSERT_EQ (JpegExifReader::setThumbnailFromFile (nullptr), 1);
    EXPECT_EQ (info().thumbnailSize, 0u);
    EXPECT_EQ (JpegExifReader::writeThumbnailFile (path (temp.file ("none.jpg")).c_str()), 0);
    EXPECT_NE (output.messageText().find ("Image contains no thumbnail"), std::string::npos);

    // Too large for one segment.
    ASSERT_TRUE (writeFile (temp.file ("huge.jpg"), Bytes (65500, 1)));
    EXPECT_EQ (JpegExifReader::setThumbnailFromFile (path (temp.file ("huge.jpg")).c_str()), 0);
    EXPECT_STREQ (JpegExifReader::lastFatalError(), "Thumbnail is too large to insert into exif header");

    // A file without Exif has nothing to replace.
    const auto plain = writeJpeg ("p.jpg", {});
    JpegExifReader::resetSectionList();
    JpegExifReader::readImageInfo (path (plain).c_str(), 3);
    EXPECT_EQ (JpegExifReader::setThumbnailFromFile (path (temp.file ("new.jpg")).c_str()), 0);
    EXPECT_NE (output.messageText().find ("Image contains no thumbnail to replace - add is not possible"),
               std::string::npos);
    EXPECT_EQ (JpegExifReader::writeThumbnailFile ("-"), 0);
}

TEST_F (JpegExifToolsTest, OrientationSetBackToNormal)
{
    // The value is changed inside the existing block, so it has to be written in the block's byte
    // order; a 1 written the wrong way round would be read as 256.
    for (bool motorola : { false, true })
    {
        ExifBuilder exif (motorola);
        const int d0 = exif.addDirectory();
        const int d1 = exif.addDirectory();
        exif.addShort (d0, 274, 6);
        exif.setNext (d0, d1);
        // The second directory holds an 8 as a LONG next to the first one's SHORT 6. The text
        // returned must describe the first.
        exif.addLong (d1, 274, 8);
        const auto file = writeJpeg ("o.jpg", { { 0xe1, exif.app1Payload() } });
        JpegExifReader::resetSectionList();
        ASSERT_EQ (JpegExifReader::readImageInfo (path (file).c_str(), 3), 1);
        // Returns the text for the orientation that was replaced, here 6, or null if there was
        // none, as for the plain file below. The change reaches the disk only with
        // writeSectionsToFile().
        const char* before = JpegExifReader::setOrientationNormal();
        ASSERT_NE (before, nullptr);
        EXPECT_STREQ (before, "rotate 90");
        ASSERT_TRUE (JpegExifReader::writeSectionsToFile (path (temp.file ("o2.jpg")).c_str()).wasOk());
        JpegExifReader::resetSectionList();
        ASSERT_EQ (JpegExifReader::readImageInfo (path (temp.file ("o2.jpg")).c_str(), 1), 1);
        EXPECT_EQ (info().orientation, 1);
    }

    const auto plain = writeJpeg ("p.jpg", {});
    JpegExifReader::resetSectionList();
    JpegExifReader::readImageInfo (path (plain).c_str(), 3);
    EXPECT_EQ (JpegExifReader::setOrientationNormal(), nullptr);
}

TEST_F (JpegExifToolsTest, ReportAndSummaryLines)
{
    // No file is read. The record is zeroed first so that nothing from an earlier test adds a line
    // to the report.
    std::memset (&JpegExifReader::imageInfo(), 0, sizeof (JpegImageInfo));
    auto& i = JpegExifReader::imageInfo();
    std::strcpy (i.fileName, "IMG_0001.JPG");
    std::strcpy (i.cameraMake, "Canon");
    std::strcpy (i.cameraModel, "Canon EOS");
    std::strcpy (i.dateTime, "2020:01:02 03:04:05");
    i.width = 4000;
    i.height = 3000;
    i.orientation = 6;
    i.isColour = 1;
    i.flash = 25;
    i.focalLength = 50;
    i.focalLength35mm = 80;
    // Printed twice, as seconds and as a fraction: 1 / 0.004 = 250.
    i.exposureTime = 0.004f;
    i.aperture = 2.8f;
    i.isoEquivalent = 400;
    i.whiteBalance = 1;
    // Has no name in the report, so the number itself must appear.
    i.meteringMode = 7;
    i.exposureProgram = 8;
    i.process = 0xc2;
    i.qualityEstimate = 92;
    std::strcpy (i.comment, "line one\nline two");

    JpegExifReader::printReport (false);
    // The whole report is compared, so order, padding and the blank after "LandscapeMode" count.
    // Each line of the comment gets its own label.
    const std::string expected = "Camera make  : Canon\n"
                                 "Camera model : Canon EOS\n"
                                 "Date/Time    : 2020:01:02 03:04:05\n"
                                 "Resolution   : 4000 x 3000\n"
                                 "Orientation  : rotate 90\n"
                                 "Flash used   : Yes (auto)\n"
                                 "Focal length : 50.0mm  (35mm equivalent: 80mm)\n"
                                 "Exposure time: 0.0040 s  (1/250)\n"
                                 "Aperture     : f/2.8\n"
                                 "ISO equiv.   : 400\n"
                                 "Whitebalance : Manual\n"
                                 "Metering Mode: unknown (7)\n"
                                 "Exposure     : LandscapeMode \n"
                                 "Jpeg process : Progressive\n"
                                 "JPEG Quality : 92\n"
                                 "Comment      : line one\n"
                                 "Comment      : line two\n";
    EXPECT_EQ (output.reportText(), expected);

    // A second capture keeps the summary line apart from the report above.
    CapturedReaderOutput second;
    i.flash = 0;
    // Adds "(bw)" at the end of the line.
    i.isColour = 0;
    JpegExifReader::printSummaryLine();
    EXPECT_EQ (second.reportText(), "\"IMG_0001.JPG\" 4000x3000 (1/250) f/2.8 f(35)=80mm (bw)\n");
}

TEST_F (JpegExifToolsTest, IptcRecords)
{
    // The length 14 keeps the zero byte that ends the signature.
    Bytes content = toBytes (std::string ("Photoshop 3.0\0", 14));
    // Appends one Photoshop resource: "8BIM", a two-byte type, the name, a four-byte size with the
    // high byte first, and the data. Odd data gets a filler byte that the size does not count;
    // without it the next "8BIM" would be off by one.
    auto resource = [&] (int type, const Bytes& data)
    {
        ExifBuilder::append (content, toBytes ("8BIM"));
        content.push_back ((juce::uint8) (type >> 8));
        content.push_back ((juce::uint8) type);
        content.push_back (0); // empty name, padded to two bytes
        content.push_back (0);
        const auto n = (juce::uint32) data.size();
        ExifBuilder::append (
            content, { (juce::uint8) (n >> 24), (juce::uint8) (n >> 16), (juce::uint8) (n >> 8), (juce::uint8) n });
        ExifBuilder::append (content, data);
        if (data.size() % 2 != 0)
            content.push_back (0);
    };
    // One IPTC entry: two fixed bytes, the entry number, a two-byte length with the high byte
    // first, and the text.
    auto dataset = [] (int number, const std::string& text)
    {
        Bytes b = { 0x1c, 0x02, (juce::uint8) number, (juce::uint8) (text.size() >> 8), (juce::uint8) text.size() };
        ExifBuilder::append (b, toBytes (text));
        return b;
    };
    // A resource of another type comes first, so the printer has to step over its 16 bytes to find
    // the IPTC data.
    resource (0x03ed, Bytes (16, 0));
    // The version is a two-byte number, 0x0004, and not text; it is printed as 4.
    Bytes iptc = dataset (0, std::string ("\x00\x04", 2));
    ExifBuilder::append (iptc, dataset (25, "keyword"));
    // A number without a label: nothing is printed, and the caption after it must still be found.
    ExifBuilder::append (iptc, dataset (99, "skipped"));
    ExifBuilder::append (iptc, dataset (120, "A caption"));
    resource (0x0404, iptc);

    // The segment length includes its own two bytes.
    Bytes section = { (juce::uint8) ((content.size() + 2) >> 8), (juce::uint8) (content.size() + 2) };
    ExifBuilder::append (section, content);
    JpegExifReader::printIptcRecords (section.data(), (int) section.size());
    EXPECT_EQ (output.reportText(), "======= IPTC data: =======\n"
                                    "Record vers.  : 4\n"
                                    "Keywords      : keyword\n"
                                    "Caption       : A caption\n");

    // A block size that runs past the data.
    Bytes broken = section;
    // The index is 27, the low byte of the first resource's size. 16 becomes 255 while only 74
    // bytes follow, so the walk must stop there, before the IPTC heading is printed.
    broken[2 + 14 + 4 + 2 + 2 + 3] = 0xff;
    CapturedReaderOutput second;
    JpegExifReader::printIptcRecords (broken.data(), (int) broken.size());
    EXPECT_NE (second.messageText().find ("Pointer corruption in IPTC"), std::string::npos);
    EXPECT_EQ (second.reportText(), "");
}

TEST_F (JpegExifToolsTest, DateTextAndFileTime)
{
    std::tm t {};
    ASSERT_EQ (JpegExifReader::parseDateText ("2021:03:04 05:06:07", &t), 1);
    // std::tm counts years from 1900 and months from 0, so 2021 is 121 and March is 2. A tm_isdst
    // of -1 leaves it to mktime() to decide on daylight saving time.
    EXPECT_EQ (t.tm_year, 121);
    EXPECT_EQ (t.tm_mon, 2);
    EXPECT_EQ (t.tm_mday, 4);
    EXPECT_EQ (t.tm_sec, 7);
    EXPECT_EQ (t.tm_isdst, -1);
    // The second accepted form has the day first and no seconds. A date without a time is refused.
    ASSERT_EQ (JpegExifReader::parseDateText ("04.03.2021 05:06", &t), 1);
    EXPECT_EQ (t.tm_year, 121);
    EXPECT_EQ (t.tm_mday, 4);
    EXPECT_EQ (JpegExifReader::parseDateText ("2021:03:04", &t), 0);

    // 31536000 seconds, the start of 1971 in UTC. The text depends on the local time zone, so only
    // its length and first separator are checked.
    JpegExifReader::imageInfo().fileTime = 86400 * 365;
    // 19 characters and the terminator fill this exactly.
    char text[20];
    JpegExifReader::formatFileTime (text);
    EXPECT_EQ (std::strlen (text), 19u);
    EXPECT_EQ (text[4], ':');
}

TEST_F (JpegExifToolsTest, PathHelpers)
{
    const auto deep = temp.get().getChildFile ("a").getChildFile ("b").getChildFile ("c");
    // None of the three folders exists yet, and the last part of the path is created as a folder
    // too.
    EXPECT_EQ (createParentFolders (deep.getFullPathName().toRawUTF8()), 1);
    EXPECT_TRUE (deep.isDirectory());

    ASSERT_TRUE (temp.file ("blocker").replaceWithText ("x"));
    // A plain file stands where a folder is needed, so creation fails with a message.
    EXPECT_EQ (createParentFolders (temp.file ("blocker").getChildFile ("x").getFullPathName().toRawUTF8()), 0);
    EXPECT_NE (output.messageText().find ("due to file conflict"), std::string::npos);

    char path[64] = "folder";
    appendPathComponent (path, sizeof (path), "name.jpg");
    EXPECT_STREQ (path, "folder/name.jpg");
    // An absolute path replaces what was there instead of being joined to it; a drive letter, as
    // in the next case, does the same.
    appendPathComponent (path, sizeof (path), "/abs/x.jpg");
    EXPECT_STREQ (path, "/abs/x.jpg");
    appendPathComponent (path, sizeof (path), "C:thing");
    EXPECT_STREQ (path, "C:thing");
    // Eight bytes hold seven characters and the terminator, so the name is cut after "a-long-". No
    // slash is added to an empty path.
    char empty[8] = "";
    appendPathComponent (empty, sizeof (empty), "a-long-component");
    EXPECT_STREQ (empty, "a-long-");

    // Three files share the base name "shot". All three are renamed and keep their extensions,
    // while other.jpg stays.
    for (const char* name : { "shot.jpg", "shot.xmp", "shot.txt", "other.jpg" })
        ASSERT_TRUE (temp.file (name).replaceWithText ("x"));
    renameCompanionFiles (temp.file ("shot.jpg").getFullPathName().toRawUTF8(), "renamed");
    EXPECT_TRUE (temp.file ("renamed.jpg").existsAsFile());
    EXPECT_TRUE (temp.file ("renamed.xmp").existsAsFile());
    EXPECT_TRUE (temp.file ("renamed.txt").existsAsFile());
    EXPECT_TRUE (temp.file ("other.jpg").existsAsFile());
    EXPECT_FALSE (temp.file ("shot.jpg").exists());
    EXPECT_NE (output.reportText().find (" --> "), std::string::npos);
}

TEST_F (JpegExifToolsTest, VerboseListingAndOffsetMap)
{
    ExifBuilder exif (false);
    const int d0 = exif.addDirectory();
    const int gps = exif.addDirectory();
    exif.addShort (d0, 274, 6);
    // The control byte at the end must be listed as '?'.
    exif.addAscii (d0, 271, "Lister\x01");
    // 9999 is 0x270f, the number shown for a tag without a name.
    exif.addShort (d0, 9999, 7);
    exif.addLink (d0, 34853, gps);
    exif.add (gps, 1, 2, 2, toBytes (std::string ("S\0", 2)));
    JpegRecipe recipe;
    recipe.width = 8;
    recipe.height = 8;
    recipe.quality = 50;
    recipe.markers = { { 0xe1, exif.app1Payload() },
                       { 0xfe, toBytes ("listed") },
                       { 0xe1, toBytes ("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>") } };
    ASSERT_TRUE (writeFile (temp.file ("v.jpg"), makeJpeg (recipe)));

    // The switches are static and would make later tests print as well. They are turned off before
    // the result is checked, because a failing ASSERT leaves the test at once.
    JpegExifReader::setVerboseListing (true, true);
    JpegExifReader::resetSectionList();
    const int result = JpegExifReader::readImageInfo (path (temp.file ("v.jpg")).c_str(), 5);
    JpegExifReader::setVerboseListing (false, false);
    ASSERT_EQ (result, 1);

    const auto text = output.reportText();
    // Fragments, not the whole text, so other lines may change freely. The map entry follows from
    // the four tags: 2 + 4 * 12 + 4 = 54 bytes from offset 8 end at 61. GPS tags are indented
    // further than those of the first directory.
    for (const char* line :
         { "JFIF SOI marker: Units: 1, X-density=72 Y-density=72\n", "Exif section in Intel order\n",
           "(dir has 4 entries)\n", "    Orientation = 6\n", "    Make = \"Lister?\"\n",
           "    Unknown Tag 270f Value = 7\n", "        LatitudeRef      = \"S\"\n", "Map: 00008-00061: Directory\n",
           "COM marker comment: listed\n", "Image contains XMP section",
           "Approximate quality factor for qtable 0: 50 (scale 100.00, var 0.00)\n",
           "JPEG image is 8w * 8h, 3 color components, 8 bits per sample\n", "DHT table class 0, id 0, 12 codes\n" })
        EXPECT_NE (text.find (line), std::string::npos) << line << "\n---\n" << text;
    // With the listing on, the estimate is printed instead of stored.
    EXPECT_EQ (info().qualityEstimate, 0);
    EXPECT_EQ (info().orientation, 6);
}
