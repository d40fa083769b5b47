/*
 * Checks the binary form of SxPropertySet, in memory and in files. A stream holds a four-byte
 * little-endian pair count, then each key and value closed by a zero byte; files put a
 * four-character tag in front, and one of the two tags marks zlib compression. streamBytes
 * captures what a set writes, form lays out bytes by hand so that the count can disagree with the
 * body, and readInto feeds bytes to a set. Results are mostly compared as ordered pairs through
 * pairsOf.
 */
#include <gtest/gtest.h>

#include "imagecore/pixels/SxPropertySet.h"
#include "support/PropertySetPairs.h"
#include "support/TestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Returns an owned copy, because the pointer from getData is only good while the local stream
// lives.
Bytes streamBytes (const SxPropertySet& set)
{
    juce::MemoryOutputStream out;
    set.writeToStream (out);
    auto* data = static_cast<const juce::uint8*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// count (little-endian) followed by raw bytes.
Bytes form (juce::int32 count, const std::string& body)
{
    Bytes b;

    // Shifting the unsigned value puts the low byte first and gives negative counts a defined
    // pattern: 3 becomes 3, 0, 0, 0 and -1 becomes four 0xff bytes.
    for (int i = 0; i < 4; ++i)
        b.push_back ((juce::uint8) (((juce::uint32) count >> (8 * i)) & 0xff));

    b.insert (b.end(), body.begin(), body.end());
    return b;
}

// The set comes in by value, so the caller's own set stays as it was. Passing {} starts from
// nothing; passing a filled set shows how reading merges.
SxPropertySet readInto (SxPropertySet set, const Bytes& bytes)
{
    // The last argument makes the stream refer to the caller's bytes without copying them; they
    // outlive it here.
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    set.readFromStream (in);
    return set;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;
} // namespace

TEST (PropertySetStream, WritesCountAndTerminatedStrings)
{
    SxPropertySet empty;
    EXPECT_EQ (streamBytes (empty), (Bytes { 0, 0, 0, 0 }));

    SxPropertySet single;
    single.setString ("a", "b");
    // The count is of pairs, not strings: one pair gives 1, then "a" and "b" with their zero
    // bytes.
    EXPECT_EQ (streamBytes (single), (Bytes { 1, 0, 0, 0, 0x61, 0, 0x62, 0 }));

    size_t size = 0;
    auto block = single.createBinaryBlock (size);
    // Four count bytes plus two for each string make 8. This has to stop the test on failure,
    // since the next line reads size bytes from the block.
    ASSERT_EQ (size, 8u);
    EXPECT_EQ (Bytes (block.get(), block.get() + size), streamBytes (single));
}

TEST (PropertySetStream, RoundTripsEveryValueType)
{
    SxPropertySet set;
    set.setString ("text", juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac\ttab\r\nline"));
    // An empty value must still be written as a pair, or every later string would be taken for the
    // wrong half of its pair.
    set.setString ("empty", "");
    set.setInt ("int", -12345);
    set.setFloat ("float", 0.333333f);
    set.setBool ("bool", true);
    set.setColour ("colour", 0x80ff4020u);

    auto back = readInto ({}, streamBytes (set));
    EXPECT_EQ (pairsOf (back), pairsOf (set));
    EXPECT_EQ (back.getColour ("colour", 0), 0x80ff4020u);
}

TEST (PropertySetStream, ReadingMergesAndSkipsEmptyKeys)
{
    SxPropertySet existing;
    existing.setString ("x", "old");
    existing.setString ("y", "kept");

    // An empty key is skipped; a known key is replaced in place.
    auto merged = readInto (
        existing, form (3, std::string ("\0v\0", 3) + std::string ("x\0new\0", 6) + std::string ("z\0last\0", 7)));
    // The empty key uses up one of the three counted pairs and its value is consumed with it, so x
    // and z are still read as keys. x keeps its first place, and z, being new, goes to the end.
    EXPECT_EQ (pairsOf (merged), (Pairs { { "x", "new" }, { "y", "kept" }, { "z", "last" } }));
}

TEST (PropertySetStream, ShortAndTruncatedStreamsKeepWhatArrived)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        Pairs expected;
    };
    // The explicit lengths are needed because the bodies contain zero bytes. The literals are
    // split after each \0 because "\01" would be read as a single octal escape. The cases fix the
    // rule for short input: the end of the stream closes a string just as a zero byte does, so a
    // cut key is kept with an empty value, while an incomplete or negative count reads no pairs.
    const Case cases[] = {
        { "nothing", {}, {} },
        { "count cut", { 1, 0 }, {} },
        { "count only", form (5, ""), {} },
        { "negative count", form (-1, std::string ("a\0b\0", 4)), {} },
        { "count larger than pairs",
          form (3, std::string ("a\0"
                                "1\0"
                                "b\0"
                                "2\0",
                                8)),
          { { "a", "1" }, { "b", "2" } } },
        { "cut inside a value",
          form (2, std::string ("a\0"
                                "1\0"
                                "b\0"
                                "2",
                                7)),
          { { "a", "1" }, { "b", "2" } } },
        { "cut after a key",
          form (2, std::string ("a\0"
                                "1\0"
                                "b\0",
                                6)),
          { { "a", "1" }, { "b", "" } } },
        { "cut inside a key",
          form (2, std::string ("a\0"
                                "1\0"
                                "bb",
                                6)),
          { { "a", "1" }, { "bb", "" } } },
    };

    for (const auto& c : cases)
    {
        auto set = readInto ({}, c.bytes);
        EXPECT_EQ (pairsOf (set), c.expected) << c.name;
    }
}

TEST (PropertySetStream, LongValuesCrossTheReadBuffer)
{
    std::string longValue;
    // A cycling alphabet, unlike a single repeated letter, also shows blocks that arrive in the
    // wrong order.
    for (int i = 0; i < 300000; ++i)
        longValue += (char) ('a' + i % 26);

    SxPropertySet set;
    set.setString ("first", "1");
    set.setString ("long", longValue);
    set.setString ("after", "2");

    auto back = readInto ({}, streamBytes (set));
    EXPECT_EQ (back.getValue ("long").toStdString(), longValue);
    // The pair behind the long value proves that reading went on at the right byte.
    EXPECT_EQ (back.getValue ("after"), "2");
}

TEST (PropertySetStream, FileFormsRoundTrip)
{
    tw::test::TempFolder folder;
    SxPropertySet set;
    set.setString ("name", "value");
    set.setFloat ("amount", 0.25f);

    for (bool compressed : { false, true })
    {
        const auto file = folder.file (compressed ? "c.prop" : "p.prop");
        ASSERT_TRUE (set.saveToFile (file, compressed));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Bytes 4 and 5 are indexed below, so a shorter file must end the test here.
        ASSERT_GE (bytes.getSize(), 6u);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4),
                   compressed ? "CPRP" : "PROP");

        if (compressed)
        {
            // A zlib stream at level 9 follows the tag.
            EXPECT_EQ ((int) bytes[4], 0x78);
            // MemoryBlock hands out char, which may be signed; without the cast 0xda could compare
            // as -38 instead of 218.
            EXPECT_EQ ((int) (juce::uint8) bytes[5], 0xda);
        }

        // The loader is not told which form it gets; it has to find out from the tag.
        auto back = SxPropertySet::loadFromFile (file);
        EXPECT_EQ (pairsOf (back), pairsOf (set)) << compressed;
    }
}

TEST (PropertySetStream, DamagedFilesGiveWhatCouldBeRead)
{
    tw::test::TempFolder folder;
    // Returns the written file so that it can be passed straight to loadFromFile.
    const auto write = [&] (const char* name, const Bytes& bytes)
    {
        auto f = folder.file (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    };

    // Any other tag is read as a plain form from offset 4.
    Bytes other { 'X', 'Y', 'Z', 'W' };
    const auto body = form (1, std::string ("k\0v\0", 4));
    other.insert (other.end(), body.begin(), body.end());
    EXPECT_EQ (SxPropertySet::loadFromFile (write ("other", other)).getValue ("k"), "v");

    EXPECT_EQ (SxPropertySet::loadFromFile (write ("short", { 'P', 'R' })).getAllProperties().size(), 0);
    EXPECT_EQ (SxPropertySet::loadFromFile (folder.file ("missing")).getAllProperties().size(), 0);

    // The tag and the two zlib header bytes are plausible, but what follows is not usable data, so
    // the result is an empty set.
    Bytes garbage { 'C', 'P', 'R', 'P', 0x78, 0xda, 0xff, 0xff, 0x00, 0x12, 0x34 };
    EXPECT_EQ (SxPropertySet::loadFromFile (write ("garbage", garbage)).getAllProperties().size(), 0);

    // A compressed file cut short keeps the pairs before the cut.
    SxPropertySet set;
    // The value length follows from the index, so key7 holds seven letters and key50 holds none.
    for (int i = 0; i < 2000; ++i)
        set.setString ("key" + juce::String (i), juce::String::repeatedString ("v", i % 50));

    const auto full = folder.file ("full");
    ASSERT_TRUE (set.saveToFile (full, true));
    juce::MemoryBlock bytes;
    full.loadFileAsData (bytes);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    auto cut = SxPropertySet::loadFromFile (write ("cut", Bytes (data, data + bytes.getSize() / 2)));
    // Half of the file must give some pairs but not all of them. key7 is the eighth pair written,
    // far ahead of the cut, so its value has to be complete.
    EXPECT_GT (cut.getAllProperties().size(), 0);
    EXPECT_LT (cut.getAllProperties().size(), 2000);
    EXPECT_EQ (cut.getValue ("key7"), "vvvvvvv");
}

TEST (PropertySetStream, FailedSaveLeavesTargetAlone)
{
    tw::test::TempFolder folder;
    SxPropertySet set;
    set.setString ("a", "b");
    // The parent folder does not exist, so the save has nowhere to write; it reports false and
    // leaves nothing behind.
    const auto target = folder.get().getChildFile ("no-such-folder/file.prop");
    EXPECT_FALSE (set.saveToFile (target, false));
    EXPECT_FALSE (target.exists());
}

TEST (PropertySetStream, MalformedUtf8IsReplacedAndPairsStayAligned)
{
    // A stray continuation byte and a truncated sequence: each becomes U+FFFD, and the pairs
    // after them neither shift when read nor when written again.
    const auto input = form (3, std::string ("a\x80\0"
                                             "1\0"
                                             "b\0"
                                             "\xc3\0"
                                             "c\0"
                                             "3\0",
                                             13));
    auto set = readInto ({}, input);
    // 0xc3 announces a second byte, but the zero after it must still end the string. If it were
    // swallowed, the value would run on into "c" and the pairs would shift.
    ASSERT_EQ (set.getAllProperties().size(), 3);
    EXPECT_EQ (set.getValue (juce::String::fromUTF8 ("a\xef\xbf\xbd")), "1");
    EXPECT_EQ (set.getValue ("b"), juce::String::fromUTF8 ("\xef\xbf\xbd"));
    EXPECT_EQ (set.getValue ("c"), "3");

    // The replacement happens once: the stored text is valid afterwards, so a second trip is
    // compared with the set, not with the original input, and must match it byte for byte.
    auto again = readInto ({}, streamBytes (set));
    EXPECT_EQ (pairsOf (again), pairsOf (set));
    EXPECT_EQ (streamBytes (again), streamBytes (set));
}
