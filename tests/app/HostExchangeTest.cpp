/*
 * Checks the binary file through which a host and the application exchange a picture, from raw
 * bytes up to converted pixels. One group builds a valid file from a recipe, changes a value or
 * two and expects the reader to accept or refuse it. Another sends single pixels from the host's
 * layout to the image and mask and back again. The rest pin the low-level stream byte for byte and
 * the joining of relative paths. Files live in a temporary folder, and a reader must ask for
 * fields in the order they were written, as nothing in the file names them.
 */
#include "app/HostExchange.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace
{
// Builds exchange files byte by byte, so that each case can break exactly one size.
struct Bytes
{
    juce::MemoryOutputStream out;
    // Writes four bytes, lowest first, as juce::OutputStream::writeInt does. Returning the object
    // lets a length and its block be chained in file order.
    Bytes& i32 (juce::int32 v)
    {
        out.writeInt (v);
        return *this;
    }
    Bytes& raw (const void* data, size_t size)
    {
        out.write (data, size);
        return *this;
    }
    Bytes& fill (size_t count, juce::uint8 value)
    {
        for (size_t i = 0; i < count; ++i)
            out.writeByte ((char) value);
        return *this;
    }
};

// Describes a file whose defaults are valid. Each promised length is kept apart from the number of
// bytes really written, so a case can make the two disagree.
struct ExchangeFileRecipe
{
    juce::int32 nameLength = 7; // "Grunge" and its zero
    // The reader takes this value as the length of the action data, so it must equal actionBytes
    // for the record to be found where it starts.
    juce::int32 imageFlag = 3;
    juce::int32 actionBytes = 3;
    // In order: last plane, first plane, two near edges, right, bottom, mode, row bytes, mask
    // flag, four values left at 0, and mask row bytes. The plane range is inclusive, so 3 and 1
    // give 3 - 1 + 1 = 3 planes. A row needs 4 x 3 = 12 bytes, and two rows make the 24 of the
    // picture block.
    std::vector<juce::int32> record { 3, 1, 0, 0, 4, 2, 3, 12, 0, 0, 0, 0, 0, 4 }; // RGB, 3 planes, 4 x 2
    juce::int32 pictureLength = 24;
    juce::int32 pictureBytes = 24;
    juce::int32 maskLength = 0;
    juce::int32 maskBytes = 0;
    bool truncateRecord = false;
};

juce::MemoryBlock makeFile (const ExchangeFileRecipe& recipe)
{
    Bytes b;
    // The seven name bytes are written whatever nameLength says, so a wrong length contradicts the
    // content instead of moving it.
    b.i32 (recipe.nameLength).raw ("Grunge", 7);
    b.i32 (recipe.imageFlag).fill ((size_t) recipe.actionBytes, 'a');
    // A truncated record stops after 7 of its 14 values, at the image mode, and the file ends
    // there without any picture or mask length.
    const size_t values = recipe.truncateRecord ? 7 : recipe.record.size();
    for (size_t i = 0; i < values; ++i)
        b.i32 (recipe.record[i]);
    if (recipe.truncateRecord)
        return b.out.getMemoryBlock();
    b.i32 (recipe.pictureLength).fill ((size_t) recipe.pictureBytes, 0x40);
    b.i32 (recipe.maskLength).fill ((size_t) recipe.maskBytes, 0x10);
    return b.out.getMemoryBlock();
}

class HostExchangeTest : public ::testing::Test
{
protected:
    juce::File write (const juce::MemoryBlock& bytes)
    {
        // The name is the same on every call, so within a test each file replaces the one before.
        // Read a file before writing the next.
        auto file = temp.file (".BrivImg.dat");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
    // GoogleTest builds a new fixture for each test, so no files carry over from one test to
    // another.
    tw::test::TempFolder temp;
};
} // namespace

TEST_F (HostExchangeTest, ReadsAWellFormedFile)
{
    HostExchangeImage image;
    const auto read = readHostExchangeFile (write (makeFile ({})), false, image);
    ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
    EXPECT_EQ (image.effectName, "Grunge");
    // Three bytes of action data follow this value. The record checks below hold only if the
    // reader skipped exactly those three.
    EXPECT_EQ (image.imageFlag, 3);
    EXPECT_EQ (image.record.width(), 4);
    EXPECT_EQ (image.record.height(), 2);
    EXPECT_EQ (image.record.planes(), 3);
    EXPECT_EQ (image.picture.getSize(), 24u);
    EXPECT_TRUE (image.mask.isEmpty());
}

TEST_F (HostExchangeTest, RefusesEverySizeThatDoesNotMatchItsBlock)
{
    struct Case
    {
        const char* name;
        std::function<void (ExchangeFileRecipe&)> change;
    };
    // Every entry starts from the valid defaults. Values too wide for their field must be refused,
    // not cut down: 40000 does not fit a signed 16-bit edge, and 300 would become 44 in 8 bits.
    // Setting the last plane to 0 with the first at 1 leaves 0 planes. Mode 11 needs 4 x 3 x 2 =
    // 24 bytes a row, twice the 12 given.
    const Case cases[] = {
        { "negative name length", [] (ExchangeFileRecipe& s) { s.nameLength = -5; } },
        { "name longer than the file", [] (ExchangeFileRecipe& s) { s.nameLength = 100000; } },
        { "name longer than any name", [] (ExchangeFileRecipe& s) { s.nameLength = 0x7fffffff; } },
        { "negative action data", [] (ExchangeFileRecipe& s) { s.imageFlag = -1; } },
        { "action data past the end", [] (ExchangeFileRecipe& s) { s.imageFlag = 1 << 30; } },
        { "record cut short", [] (ExchangeFileRecipe& s) { s.truncateRecord = true; } },
        { "edge beyond 16 bits", [] (ExchangeFileRecipe& s) { s.record[4] = 40000; } },
        { "mask flag beyond 8 bits", [] (ExchangeFileRecipe& s) { s.record[8] = 300; } },
        { "no width", [] (ExchangeFileRecipe& s) { s.record[4] = 0; } },
        { "negative height", [] (ExchangeFileRecipe& s) { s.record[5] = -2; } },
        { "more pixels than allowed",
          [] (ExchangeFileRecipe& s)
          {
              // Each edge fits 16 bits, but the picture would be 65535 x 65535, about 4.29 billion
              // pixels. Only a limit on the area can refuse it by its dimensions.
              s.record[2] = -32768;
              s.record[3] = -32768;
              s.record[4] = 32767;
              s.record[5] = 32767;
          } },
        { "no planes", [] (ExchangeFileRecipe& s) { s.record[0] = 0; } },
        { "absurd planes", [] (ExchangeFileRecipe& s) { s.record[0] = 30000; } },
        { "rows shorter than their pixels", [] (ExchangeFileRecipe& s) { s.record[7] = 11; } },
        { "16-bit rows counted as 8-bit", [] (ExchangeFileRecipe& s) { s.record[6] = 11; } },
        { "negative row bytes", [] (ExchangeFileRecipe& s) { s.record[7] = -12; } },
        { "picture block one byte short",
          [] (ExchangeFileRecipe& s)
          {
              // Length and bytes agree here, so the file is consistent in itself. What refuses it
              // is the 24 bytes that two rows of 12 require.
              s.pictureLength = 23;
              s.pictureBytes = 23;
          } },
        { "picture block one byte long",
          [] (ExchangeFileRecipe& s)
          {
              s.pictureLength = 25;
              s.pictureBytes = 25;
          } },
        { "picture block past the end", [] (ExchangeFileRecipe& s) { s.pictureBytes = 10; } },
        { "row bytes that overflow 32 bits",
          [] (ExchangeFileRecipe& s)
          {
              // Two rows of 0x7fffffff bytes are 4294967294, which wraps to -2 in signed 32-bit
              // arithmetic. The product has to be formed in a wider type before it is compared
              // with the block's 24.
              s.record[7] = 0x7fffffff;
              s.pictureLength = 24;
          } },
        { "negative mask length", [] (ExchangeFileRecipe& s) { s.maskLength = -1; } },
        { "unused mask past the end", [] (ExchangeFileRecipe& s) { s.maskLength = 1000; } },
        { "mask rows shorter than a row",
          [] (ExchangeFileRecipe& s)
          {
              // The block of 6 matches two rows of 3, so only the comparison of the mask's row
              // bytes with the width of 4 can refuse the file.
              s.record[8] = 1;
              s.record[13] = 3;
              s.maskLength = 6;
              s.maskBytes = 6;
          } },
        { "mask block short of its rows",
          [] (ExchangeFileRecipe& s)
          {
              // With the mask flag set and rows of 4, two rows need 8 bytes. This case has one too
              // few and the next one too many.
              s.record[8] = 1;
              s.maskLength = 7;
              s.maskBytes = 7;
          } },
        { "mask block longer than its rows",
          [] (ExchangeFileRecipe& s)
          {
              s.record[8] = 1;
              s.maskLength = 9;
              s.maskBytes = 9;
          } },
    };
    for (const auto& c : cases)
    {
        ExchangeFileRecipe recipe;
        c.change (recipe);
        HostExchangeImage image;
        const auto read = readHostExchangeFile (write (makeFile (recipe)), false, image);
        // EXPECT rather than ASSERT, so one accepted case does not hide the results of those after
        // it.
        EXPECT_TRUE (read.failed()) << c.name;
        EXPECT_TRUE (read.getErrorMessage().isNotEmpty()) << c.name;
    }

    HostExchangeImage image;
    const auto missing = readHostExchangeFile (temp.file ("missing.dat"), false, image);
    EXPECT_TRUE (missing.failed());
    EXPECT_TRUE (missing.getErrorMessage().isNotEmpty());
}

TEST_F (HostExchangeTest, TheHeaderAloneIgnoresWhatFollowsButAMaskThatFitsIsRead)
{
    ExchangeFileRecipe broken;
    // This same edge makes a full read fail in the test above. With the header flag set, reading
    // stops before the record and the name still arrives.
    broken.record[4] = 40000;
    HostExchangeImage image;
    const auto header = readHostExchangeFile (write (makeFile (broken)), true, image);
    EXPECT_TRUE (header.wasOk()) << header.getErrorMessage();
    EXPECT_EQ (image.effectName, "Grunge");

    ExchangeFileRecipe withMask;
    withMask.record[8] = 1;
    // Two rows of 4 mask bytes, matching the recipe's mask row bytes and height.
    withMask.maskLength = 8;
    withMask.maskBytes = 8;
    const auto masked = readHostExchangeFile (write (makeFile (withMask)), false, image);
    ASSERT_TRUE (masked.wasOk()) << masked.getErrorMessage();
    EXPECT_EQ (image.mask.getSize(), 8u);
}

TEST_F (HostExchangeTest, AResultThatCannotBeWrittenBackSaysWhere)
{
    temp.file ("taken").getChildFile (".BrivImg.dat").createDirectory(); // a folder where the file goes
    const juce::MemoryBlock picture (24, true);
    struct Case
    {
        juce::File file;
        bool ok;
    };
    // The first two fail for different reasons: a parent folder that does not exist, which the
    // writer must not create, and a folder already at the file's own path. The third shows that
    // the same arguments succeed when the place is free.
    const Case cases[] = {
        { temp.file ("absent").getChildFile (".BrivImg.dat"), false },
        { temp.file ("taken").getChildFile (".BrivImg.dat"), false },
        { temp.file (".BrivImg.dat"), true },
    };
    for (const auto& c : cases)
    {
        const auto written = writeHostResultFile (c.file, "Tarnishworks", "<a/>", picture);
        EXPECT_EQ (written.wasOk(), c.ok) << c.file.getFullPathName() << ": " << written.getErrorMessage();
        if (! c.ok)
        {
            EXPECT_TRUE (written.getErrorMessage().contains (c.file.getFullPathName())) << written.getErrorMessage();
        }
    }
    HostExchangeImage back;
    // Only the header is read, because a result file holds a name, action data and a picture block
    // but no image record for a full read to parse.
    ASSERT_TRUE (readHostExchangeFile (temp.file (".BrivImg.dat"), true, back).wasOk());
    EXPECT_EQ (back.effectName, "Tarnishworks");
}
namespace
{
// Builds a 1 x 1 picture whose single row is exactly the given bytes, with no separate mask. For
// 16-bit modes the caller passes two bytes per plane, low byte first.
HostExchangeImage onePixel (int mode, int planes, std::vector<juce::uint8> pixel)
{
    HostExchangeImage in;
    in.record.firstPlane = 0;
    // The last plane is inclusive: five planes run from 0 to 4.
    in.record.lastPlane = (juce::int16) (planes - 1);
    in.record.right = 1;
    in.record.bottom = 1;
    in.record.imageMode = (juce::int16) mode;
    in.record.rowBytes = (juce::int32) pixel.size();
    in.picture.append (pixel.data(), pixel.size());
    return in;
}
} // namespace

TEST (HostPixelLayouts, ReadAndWriteBackByModeAndPlanes)
{
    using sxpixel::makeWord;
    struct Case
    {
        const char* name;
        int mode, planes;
        std::vector<juce::uint8> host;
        juce::uint32 pixel;
        int mask;                         // expected mask byte after reading
        std::vector<juce::uint8> written; // what goes back for the same pixel
    };
    // Host 16-bit values run to 0x8000, and the two families scale differently. Grey uses 128 per
    // level: 0x3200 is 12800 / 128 = 100, while 0x8000 is capped at 255 and goes back as 255 x 128
    // = 0x7f80. Colour uses 255 / 32768 and rounds down: 0x4000 gives 127, which returns as
    // 0x3fbf. A fifth plane is the inverted mask, so 200 reads as 255 - 200 = 55.
    const Case cases[] = {
        { "grey", 1, 1, { 90 }, makeWord (255, 90, 90, 90), 0, { 90 } },
        { "grey and alpha", 1, 2, { 90, 128 }, makeWord (128, 90, 90, 90), 0, { 90, 128 } },
        { "grey 16-bit", 10, 1, { 0x00, 0x32 }, makeWord (255, 100, 100, 100), 0, { 0x00, 0x32 } },
        { "grey 16-bit at full scale", 10, 1, { 0x00, 0x80 }, makeWord (255, 255, 255, 255), 0, { 0x80, 0x7f } },
        { "RGB", 3, 3, { 10, 20, 30 }, makeWord (255, 10, 20, 30), 0, { 10, 20, 30 } },
        { "RGBA", 3, 4, { 10, 20, 30, 40 }, makeWord (40, 10, 20, 30), 0, { 10, 20, 30, 40 } },
        { "RGBA and mask", 3, 5, { 10, 20, 30, 40, 200 }, makeWord (40, 10, 20, 30), 55, { 10, 20, 30, 40, 200 } },
        { "RGB 16-bit",
          11,
          3,
          { 0x00, 0x80, 0x00, 0x40, 0x00, 0x00 },
          makeWord (255, 255, 127, 0),
          0,
          { 0x00, 0x80, 0xbf, 0x3f, 0x00, 0x00 } },
        { "RGBA 16-bit",
          11,
          4,
          { 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40 },
          makeWord (127, 255, 0, 0),
          0,
          { 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xbf, 0x3f } },
        { "RGBA and mask 16-bit",
          11,
          5,
          { 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00 },
          makeWord (255, 255, 0, 0),
          255,
          { 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00 } },
        { "grey with three planes is not a layout", 1, 3, { 1, 2, 3 }, 0, 0, { 0, 0, 0 } },
        { "an unknown mode", 7, 3, { 1, 2, 3 }, 0, 0, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto in = onePixel (c.mode, c.planes, c.host);
        std::unique_ptr<SxImageRgbaBytes> image;
        std::unique_ptr<SxImageAlphaByte> mask;
        // Conversion succeeds even for a combination that is not a layout. It then gives a clear
        // pixel and an empty mask, and zeros of the same size go back.
        ASSERT_TRUE (convertHostPicture (in, image, mask)) << c.name;
        EXPECT_EQ (image->getPixel (0, 0), c.pixel) << c.name;
        EXPECT_EQ (mask->pixels[0], c.mask) << c.name;

        const auto back = convertToHostPicture (in.record, *image, mask.get());
        // The sizes are compared first and stop the test on a mismatch, so the byte comparison
        // below works on blocks of the expected length.
        ASSERT_EQ (back.getSize(), c.written.size()) << c.name;
        EXPECT_EQ (std::vector<juce::uint8> ((const juce::uint8*) back.getData(),
                                             (const juce::uint8*) back.getData() + back.getSize()),
                   c.written)
            << c.name;
    }
}

TEST (HostPixelLayouts, OpaqueLayoutsAreWrittenOverBlackAndASeparateMaskIsInverted)
{
    auto in = onePixel (3, 3, { 0, 0, 0 });
    SxImageRgbaBytes half (1, 1);
    half.setPixel (sxpixel::makeWord (128, 200, 100, 50), 0, 0);
    const auto rgb = convertToHostPicture (in.record, half, nullptr);
    const auto* p = static_cast<const juce::uint8*> (rgb.getData());
    // Three planes have no room for alpha, so colours are multiplied by it: 200 x 128 / 255 is 100
    // in integer arithmetic, and the other two give 50 and 25.
    EXPECT_EQ (p[0], 200 * 128 / 255);
    EXPECT_EQ (p[1], 100 * 128 / 255);
    EXPECT_EQ (p[2], 50 * 128 / 255);

    in.record.maskPresent = 1;
    in.record.maskRowBytes = 1;
    // The host's mask counts the other way round, so 240 must arrive as 255 - 240 = 15, just as it
    // does for a mask in the fifth plane.
    const juce::uint8 protectedByHost = 240;
    in.mask.append (&protectedByHost, 1);
    std::unique_ptr<SxImageRgbaBytes> image;
    std::unique_ptr<SxImageAlphaByte> mask;
    ASSERT_TRUE (convertHostPicture (in, image, mask));
    EXPECT_EQ (mask->pixels[0], 15);

    // A result of another size, or five planes without a mask, cannot be written back.
    SxImageRgbaBytes wrongSize (2, 1);
    EXPECT_TRUE (convertToHostPicture (in.record, wrongSize, nullptr).isEmpty());
    // The size matches here, so the absent mask alone is what makes the result empty.
    const auto five = onePixel (3, 5, { 1, 2, 3, 4, 5 });
    EXPECT_TRUE (convertToHostPicture (five.record, half, nullptr).isEmpty());
}

TEST (StateFileStreamTest, WritesStringsAndActionDataWithTheirLengthAndZero)
{
    tw::test::TempFolder temp;
    const auto file = temp.file ("state.dat");
    {
        // The inner block destroys the writer before the file is loaded, since its output may
        // still be buffered until then.
        StateFileStream stream;
        ASSERT_TRUE (stream.open (file, "w+b"));
        stream.writeString ("Tarnishworks");
        stream.writeActionData ("<plist/>");
        const char block[] = { 1, 2, 3 };
        stream.writeBlock (block, 3);
        // An empty block still writes its length of 0, so a reader finds a length in every
        // position. No data pointer is needed.
        stream.writeBlock (nullptr, 0);
        EXPECT_TRUE (stream.ok());
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Text lengths count the closing zero: 12 letters give 13 and 8 give 9. The raw block has
    // length 3 and no zero after it. Together that is 17 + 13 + 7 + 4 = 41 bytes.
    const juce::uint8 expected[] = { 13,  0,   0, 0, 'T', 'a', 'r', 'n', 'i', 's', 'h', 'w', 'o', 'r',
                                     'k', 's', 0, 9, 0,   0,   0,   '<', 'p', 'l', 'i', 's', 't', '/',
                                     '>', 0,   3, 0, 0,   0,   1,   2,   3,   0,   0,   0,   0 };
    ASSERT_EQ (bytes.getSize(), sizeof (expected));
    EXPECT_EQ (memcmp (bytes.getData(), expected, sizeof (expected)), 0);

    StateFileStream reader;
    ASSERT_TRUE (reader.open (file, "r+b"));
    EXPECT_EQ (reader.readString(), "Tarnishworks");
    EXPECT_EQ (reader.readString(), "<plist/>");
    juce::MemoryBlock block;
    EXPECT_TRUE (reader.readBlock (block, 3));
    EXPECT_EQ (block.getSize(), 3u);
    // The second read runs only if the empty block was accepted, and then meets the end of the
    // file. The stream remembers the failure, as ok() shows next.
    EXPECT_FALSE (reader.readBlock (block, 0) && reader.readBlock (block, 10)) << "nothing follows the empty block";
    EXPECT_FALSE (reader.ok());
}

TEST (StateFileStreamTest, AStringStopsAtItsFirstZeroAndARecordRoundTrips)
{
    tw::test::TempFolder temp;
    const auto file = temp.file ("state.dat");
    // The values set here all differ, so swapped or skipped fields show up, and the negative edge
    // checks the sign. They also fit together: the width is 500 + 3 = 503, and 5 planes of 2 bytes
    // make rows of 5030.
    HostImageRecord record;
    record.lastPlane = 4;
    record.left = -3;
    record.right = 500;
    record.bottom = 7;
    record.imageMode = 11;
    record.rowBytes = 5030;
    record.maskPresent = 1;
    record.right2 = 9;
    record.maskRowBytes = 503;
    {
        StateFileStream stream;
        ASSERT_TRUE (stream.open (file, "w+b"));
        stream.writeInt32 (6);
        // Written as a block, this text has a zero in the middle and none at its end. Reading it
        // as a string must give "ab" yet consume all five bytes, or the record after it would be
        // read from the wrong place.
        stream.writeBlock ("ab\0cd", 5);
        stream.writeHostImageRecord (record);
    }
    StateFileStream reader;
    ASSERT_TRUE (reader.open (file, "r+b"));
    EXPECT_EQ (reader.readInt32(), 6);
    EXPECT_EQ (reader.readString(), "ab");
    HostImageRecord back;
    ASSERT_TRUE (reader.readHostImageRecord (back));
    EXPECT_EQ (memcmp (&back, &record, sizeof (record)), 0);
}

TEST (HostExchangePaths, ResolveRelativePath)
{
    struct Case
    {
        const char* base;
        const char* relative;
        const char* expected;
    };
    // Backslashes become slashes, doubled separators collapse, "." vanishes and ".." removes the
    // last folder of the base. A leading slash does not make the second path absolute, and an
    // empty base adds no slash in front.
    const Case cases[] = {
        { "C:/a/b", "..\\c", "C:/a/c" },  { "C:/a", "d", "C:/a/d" },   { "C:/a/", "d", "C:/a/d" },
        { "C:/a", ".\\d", "C:/a/d" },     { "C:/a", "/d", "C:/a/d" },  { "", "d\\e", "d/e" },
        { "C:/a", "d\\\\e", "C:/a/d/e" }, { "C:/a/", "/d", "C:/a/d" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolveRelativePath (c.base, c.relative), c.expected) << c.base << " + " << c.relative;
}
