/*
 * Exercises the pack reader and the decoded-texture cache through static calls whose state
 * outlives a test. PackFixture writes a small pack into a temporary folder, points the reader at
 * it and drops the remembered index, so later queries read the new file; its teardown undoes both.
 * TextureCacheTest builds on that with a known budget and zeroed counters, which its exact byte
 * and hit counts need. Damaged and hand-made packs check that wrong numbers or missing bytes lead
 * to no item, not to a bad read. BuiltPack clears the override and checks the names, order and
 * content of the generated pack.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "imagecore/resources/ImageCaches.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxResourcePack.h"
#include "imagecore/resources/SxTextureCache.h"
#include "resources/gen/PackWriter.h"
#include "support/TestSupport.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include "resources/gen/Encode.h"

namespace
{
// PNG is lossless, so a test can work out the decoded pixel values exactly from the colour given
// here.
std::vector<uint8_t> pngOf (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The pointer pair copies the encoded bytes into the vector before the stream that owns them
    // goes away.
    return { (const uint8_t*) out.getData(), (const uint8_t*) out.getData() + out.getDataSize() };
}

// The string's terminator is not included, so "4byt" becomes an item of exactly four bytes.
std::vector<uint8_t> bytesOf (const std::string& s)
{
    return { s.begin(), s.end() };
}

// A one-channel baseline JPEG of a diagonal ramp with fine detail, encoded as the pack's masks are.
std::vector<uint8_t> greyJpegOf (int w, int h)
{
    std::vector<uint8_t> grey ((size_t) w * (size_t) h);
    // The value at x = 1, y = 2 is 3 + 10 + 3 * 20 = 73. The xor term makes neighbouring pixels
    // jump, so a shifted row or column shows up in a comparison.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[(size_t) y * (size_t) w + (size_t) x] = (uint8_t) ((x * 3 + y * 5 + ((x ^ y) & 7) * 20) & 0xff);
    return twgen::encodeGreyJpeg (grey.data(), w, h, 85);
}

// The three channels follow different formulas, so swapped channels would show. The casts wrap at
// 256: at x = 36 red is 324, stored as 68.
std::vector<uint8_t> colourJpegOf (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (
                x, y, juce::Colour ((juce::uint8) (x * 9), (juce::uint8) (y * 7), (juce::uint8) ((x ^ y) * 13)));
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    jpeg.writeImageToStream (image, out);
    return { (const uint8_t*) out.getData(), (const uint8_t*) out.getData() + out.getDataSize() };
}

// Points the reader at a pack of our own for the length of a test.
class PackFixture : public ::testing::Test
{
protected:
    // The file is written first, then the override is set, then the index dropped; with an index
    // still remembered from an earlier pack, the reader could answer from that one. ASSERT_TRUE
    // returns from this helper only, so a failed write is reported but the calling test carries
    // on.
    void usePack (const std::vector<twpack::Entry>& entries, int version)
    {
        ASSERT_TRUE (twpack::writePackFile (packFile(), entries, version));
        SxResourcePack::setPackFileOverride (packFile());
        SxResourcePack::forgetIndex();
    }
    // Writes nothing itself, so the file may be absent, cut short or malformed, as the tests of
    // bad packs need.
    void useFile (const juce::File& f)
    {
        SxResourcePack::setPackFileOverride (f);
        SxResourcePack::forgetIndex();
    }
    // The reader's settings are static and would carry over into the next test. An empty File
    // removes the override, and dropping the index stops this test's entries from being served
    // afterwards.
    void TearDown() override
    {
        SxResourcePack::setPackFileOverride ({});
        SxResourcePack::forgetIndex();
    }
    juce::File packFile() const { return temp.file ("pack.bin"); }

    // The Textures items cover one real image, bytes that are no image, a double extension, a name
    // starting with a dot, and a four-byte item without extension. Several tests rely on the count
    // of five and on this order.
    static std::vector<twpack::Entry> sampleEntries()
    {
        twpack::Entry textures { "Textures", {}, {}, false };
        textures.items.push_back ({ "grain07.png", pngOf (6, 4, juce::Colour (30, 60, 90)) });
        textures.items.push_back ({ "a.png", bytesOf ("alpha") });
        textures.items.push_back ({ "b.tar.gz", bytesOf ("bravo") });
        textures.items.push_back ({ ".hidden", bytesOf ("hidden") });
        textures.items.push_back ({ "tiny", bytesOf ("4byt") });
        // The text alternates names and values. It is asked for as "Looks", without the
        // _optionData ending that the entry carries in the file.
        twpack::Entry options { "Looks_optionData", {}, "grain 3 edge 5", true };
        twpack::Entry empty { "Empty", {}, {}, false };
        return { textures, options, empty };
    }

    // GoogleTest creates a new fixture object for each test, so each one has its own TempFolder
    // member, and packFile() lies in it.
    tw::test::TempFolder temp;
};

// The parameter is the pack version: 0 stores item bytes as they are, 1 stores them scrambled. The
// same expectations must hold for both.
class PackRoundTrip : public PackFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P (PackRoundTrip, ItemsComeBackAsWrittenWhetherScrambledOrNot)
{
    const auto entries = sampleEntries();
    usePack (entries, GetParam());

    EXPECT_EQ (SxResourcePack::getBinaryFileVersion(), GetParam());
    EXPECT_EQ (SxResourcePack::getItemCount ("Textures"), 5);
    for (const auto& item : entries[0].items)
    {
        juce::MemoryBlock block;
        SxResourcePack::loadData ("Textures", item.name, block);
        // The sizes must agree before memcmp runs, since it reads the expected number of bytes
        // from both buffers.
        ASSERT_EQ (block.getSize(), item.data.size()) << item.name;
        EXPECT_EQ (0, std::memcmp (block.getData(), item.data.data(), item.data.size())) << item.name;
    }

    // The image is asked for without its extension, so "grain07" has to find "grain07.png". The
    // load functions return a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<SxImageRgbaBytes> rgba (SxResourcePack::loadRgbaImage ("Textures", "grain07"));
    ASSERT_NE (rgba, nullptr);
    EXPECT_EQ (rgba->width, 6);
    EXPECT_EQ (rgba->height, 4);
    std::unique_ptr<SxImageAlphaByte> grey (SxResourcePack::loadAlphaImage ("Textures", "grain07"));
    ASSERT_NE (grey, nullptr);
    // Grey is the plain average of the channels, here 180 / 3 = 60. A brightness-weighted formula
    // would give about 54 and fail.
    EXPECT_EQ (grey->pixels[0], (30 + 60 + 90) / 3);
}

INSTANTIATE_TEST_SUITE_P (Versions, PackRoundTrip, ::testing::Values (0, 1));

TEST_F (PackFixture, ScrambledItemsDifferOnDiskInEveryByte)
{
    usePack (sampleEntries(), 1);
    juce::MemoryBlock file;
    ASSERT_TRUE (packFile().loadFileAsData (file));
    const std::string plain = "alpha";
    std::string scrambled = plain;
    // The expected disk bytes are made with the same in-place xor that the reader's key undoes.
    xorBytes (sxScrambleKey, scrambled.data(), (int) scrambled.size());
    auto* begin = static_cast<const char*> (file.getData());
    auto* end = begin + file.getSize();
    // std::search returns the end when nothing matches: the plain word must appear nowhere in the
    // file, while its scrambled form must appear somewhere.
    EXPECT_EQ (std::search (begin, end, plain.begin(), plain.end()), end);
    EXPECT_NE (std::search (begin, end, scrambled.begin(), scrambled.end()), end);
    // This loop also rules out a key of zero, which would leave the text unchanged.
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_NE (plain[i], scrambled[i]);
}

TEST (PackScrambling, EveryLengthAndAlignmentMatchesTheBytewiseKeyAndUndoesItself)
{
    // Word-sized steps with a byte tail: lengths around the word size and odd start addresses.
    std::vector<char> source (64);
    // Since 37 is odd, the 64 values are all different modulo 256, so a byte read from or written
    // to the wrong place cannot pass unnoticed.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (char) (i * 37 + 11);
    // The furthest run ends at 7 + 40 = 47, inside the 64 bytes, which leaves untouched bytes
    // behind it to reveal a write past the end.
    for (int offset : { 0, 1, 3, 7 })
        for (int length : { -1, 0, 1, 7, 8, 9, 15, 16, 17, 40 })
        {
            std::vector<char> buffer = source;
            xorBytes (sxScrambleKey, buffer.data() + offset, length);
            for (int i = 0; i < (int) buffer.size(); ++i)
            {
                // For lengths 0 and -1 no index satisfies both conditions, so the whole buffer
                // must stay as it was.
                const bool inside = i >= offset && i < offset + length;
                const char expected =
                    inside ? (char) ((std::uint8_t) source[(size_t) i] ^ sxScrambleKey) : source[(size_t) i];
                ASSERT_EQ (buffer[(size_t) i], expected)
                    << "offset " << offset << " length " << length << " byte " << i;
            }
            // Xor with the same key twice gives back the original, which is why one function both
            // scrambles and unscrambles.
            xorBytes (sxScrambleKey, buffer.data() + offset, length);
            EXPECT_EQ (buffer, source) << "offset " << offset << " length " << length;
        }
}

// The straight JPEG decodes (masks and papers) fill their buffers without clearing them first:
// whole and cut-short files must give exactly what the general decoding path gives, never stale
// memory, or nothing at all.
TEST_F (PackFixture, StraightJpegDecodesMatchTheGeneralPathEvenWhenCutShort)
{
    // Neither side is a multiple of the 8-pixel JPEG block: 37 is 4 * 8 + 5 and 29 is 3 * 8 + 5.
    // The decoders therefore also have to handle partial blocks at the right and bottom edges.
    const auto grey = greyJpegOf (37, 29);
    const auto colour = colourJpegOf (37, 29);
    twpack::Entry textures { "Textures", {}, {}, false };
    // The cut is the number of bytes removed from the end: none, a third or two thirds. It is part
    // of the item name, which keeps the names distinct.
    for (size_t cut : { (size_t) 0, grey.size() / 3, grey.size() * 2 / 3 })
        textures.items.push_back (
            { "grey" + std::to_string (cut), { grey.begin(), grey.end() - (std::ptrdiff_t) cut } });
    for (size_t cut : { (size_t) 0, colour.size() / 3, colour.size() * 2 / 3 })
        textures.items.push_back (
            { "colour" + std::to_string (cut), { colour.begin(), colour.end() - (std::ptrdiff_t) cut } });
    usePack ({ textures }, 1);

    for (const auto& item : textures.items)
    {
        // Several rounds, so freed buffers of the previous round (full of another image's bytes)
        // come back from the allocator.
        for (int round = 0; round < 3; ++round)
        {
            // This decode is the reference. Whether a cut file yields an image at all is decided
            // here, and the direct decoders must agree with it.
            const juce::Image general = SxResourcePack::loadImage ("Textures", item.name);
            std::unique_ptr<SxImageRgbaBytes> expectedRgba (
                general.isValid() ? SxImageRgbaBytes::createFromJuceImage (general) : nullptr);
            std::unique_ptr<SxImageRgbaBytes> rgba (SxResourcePack::loadRgbaImage ("Textures", item.name));
            std::unique_ptr<SxImageAlphaByte> mask (SxResourcePack::loadAlphaImage ("Textures", item.name));
            // When the general path gives no image, the other two must return null as well, not a
            // partly filled buffer.
            if (expectedRgba == nullptr)
            {
                EXPECT_EQ (rgba, nullptr) << item.name;
                EXPECT_EQ (mask, nullptr) << item.name;
                continue;
            }
            ASSERT_NE (rgba, nullptr) << item.name;
            ASSERT_NE (mask, nullptr) << item.name;
            EXPECT_TRUE (rgba->hasSamePixels (*expectedRgba)) << item.name;
            // The expected mask is derived from the reference colours, so a difference points at
            // the direct grey decode. The comparison treats pixels as one byte each, with no
            // padding between rows.
            SxImageAlphaByte expectedGrey (*expectedRgba);
            ASSERT_EQ (mask->width, expectedGrey.width);
            ASSERT_EQ (mask->height, expectedGrey.height);
            EXPECT_EQ (std::memcmp (mask->pixels, expectedGrey.pixels, (size_t) mask->width * (size_t) mask->height), 0)
                << item.name;
        }
    }
}

TEST_F (PackFixture, NamesWithoutExtensionAndExactLookups)
{
    usePack (sampleEntries(), 1);
    // Only the last extension is removed, so "b.tar.gz" becomes "b.tar", and a dot in first place
    // does not start an extension. The order is that of writing.
    const std::vector<juce::String> expected { "grain07", "a", "b.tar", ".hidden", "tiny" };
    EXPECT_EQ (SxResourcePack::getItemNames ("Textures", false), expected);
    EXPECT_EQ (SxResourcePack::getItemNames ("Textures", true)[2], "b.tar.gz");

    int size = 0;
    EXPECT_EQ (SxResourcePack::readItem ("Textures", "grain07.jpg", size), nullptr); // full names must match exactly
    EXPECT_EQ (SxResourcePack::readItem ("textures", "a", size), nullptr);           // entry names are case-sensitive
    EXPECT_EQ (size, 0);
    // A dot in the request does not force a full-name match: "b.tar" still finds "b.tar.gz" by its
    // name without extension.
    const auto data = SxResourcePack::readItem ("Textures", "b.tar", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 5);
}

TEST_F (PackFixture, FourByteItemIsDataButNoImage)
{
    usePack (sampleEntries(), 1);
    // Having too few bytes for a picture must only make the image invalid; the same item stays
    // readable as raw data below.
    EXPECT_FALSE (SxResourcePack::loadImage ("Textures", "tiny").isValid());
    juce::MemoryBlock block;
    SxResourcePack::loadData ("Textures", "tiny", block);
    EXPECT_EQ (block.getSize(), 4u);
    EXPECT_EQ (SxResourcePack::loadRgbaImage ("Textures", "a"), nullptr); // not an image
}

TEST_F (PackFixture, VersionIsAnEntryAndOptionsAreTokens)
{
    usePack (sampleEntries(), 1);
    // The version is stored in the index beside the real entries, but it has no items to count.
    EXPECT_EQ (SxResourcePack::getItemCount ("binaryFileVersion"), 0);
    EXPECT_EQ (SxResourcePack::getItemCount ("Empty"), 0);
    // An option's value is the token after its name. In "grain 3 edge 5" the token after "edge" is
    // "5", while nothing follows "5" itself, so asking for that gives an empty string.
    EXPECT_EQ (SxResourcePack::getOption ("Looks", "edge"), "5");
    EXPECT_EQ (SxResourcePack::getOption ("Looks", "5"), "");
    EXPECT_EQ (SxResourcePack::getOption ("Missing", "edge"), "");
}

TEST (ResourcePackNames, NameWithoutExtension)
{
    // Both slash directions end a folder part, and a dot inside the folder part does not count:
    // "dir.v2\\file" gives "file". A name that consists only of an extension is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        { "grain07.png", "grain07" },
        { "old.paper.jpg", "old.paper" },
        { "maps\\grain07.png", "grain07" },
        { "maps/grain07.png", "grain07" },
        { ".png", ".png" },
        { "noext", "noext" },
        { "dir.v2\\file", "file" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (SxResourcePack::nameWithoutExtension (in), out) << in;
}

TEST_F (PackFixture, OptionTokensKeepQuotesAndEmptyTokens)
{
    // Splits into name, "two words", gap, an empty token, x and last. Merging the two spaces would
    // wrongly make x the value of gap.
    twpack::Entry options { "Set_optionData", {}, "name \"two words\" gap  x last", true };
    usePack ({ options }, 0);
    EXPECT_EQ (SxResourcePack::getOption ("Set", "name"), "\"two words\"");
    EXPECT_EQ (SxResourcePack::getOption ("Set", "gap"), ""); // two spaces: an empty token follows
    EXPECT_EQ (SxResourcePack::getOption ("Set", "last"), "");
}

TEST_F (PackFixture, MissingPackGivesNothingAndALaterPackIsPickedUp)
{
    useFile (temp.file ("absent.bin"));
    EXPECT_EQ (SxResourcePack::getItemCount ("Textures"), 0);
    EXPECT_TRUE (SxResourcePack::getItemNames ("Textures", true).empty());
    // The block starts with four bytes so that the check can tell a block left alone from one that
    // was emptied: a missing item must not touch its size.
    juce::MemoryBlock block ("keep", 4);
    SxResourcePack::loadData ("Textures", "a", block);
    EXPECT_EQ (block.getSize(), 4u);

    // Written directly and not through usePack, so the index is not dropped in between. The reader
    // must look again by itself and not remember that the file was absent.
    ASSERT_TRUE (twpack::writePackFile (temp.file ("absent.bin"), sampleEntries(), 1));
    EXPECT_EQ (SxResourcePack::getItemCount ("Textures"), 5);
}

// Cutting the file anywhere must never crash or read outside it: either the index is gone
// (nothing found) or items past the cut are missing.
TEST_F (PackFixture, TruncatedPacksFailCleanly)
{
    const auto entries = sampleEntries();
    ASSERT_TRUE (twpack::writePackFile (packFile(), entries, 1));
    juce::MemoryBlock whole;
    ASSERT_TRUE (packFile().loadFileAsData (whole));
    // The cuts fall at chosen places: 0 leaves an empty file, 3 splits the eight-byte index offset
    // at the front, 8 ends right after it, and the last one removes a single byte.
    for (size_t cut : { (size_t) 0, (size_t) 3, (size_t) 8, (size_t) 40, whole.getSize() / 2, whole.getSize() - 1 })
    {
        const auto f = temp.file ("cut" + juce::String ((int) cut) + ".bin");
        f.replaceWithData (whole.getData(), cut);
        useFile (f);
        for (const auto& item : entries[0].items)
        {
            juce::MemoryBlock block;
            SxResourcePack::loadData ("Textures", item.name, block);
            // An item is delivered whole or not at all; a shorter block would mean that the reader
            // handed out part of one.
            EXPECT_TRUE (block.getSize() == 0 || block.getSize() == item.data.size()) << cut;
        }
        const auto image = SxResourcePack::loadImage ("Textures", "grain07");
        EXPECT_TRUE (! image.isValid() || image.getWidth() == 6) << cut;
    }
}

// A hand-made index whose numbers lie.
juce::File writeLyingPack (const juce::File& f, const juce::String& entryPlist, juce::int64 indexOffset = -1,
                           juce::int64 indexLength = -1)
{
    // The index is a count followed by pairs of entry name and content. Version "0" keeps the item
    // bytes unscrambled, so the result can be compared with the text written below.
    juce::MemoryOutputStream index;
    index.writeInt (2);
    index.writeString ("binaryFileVersion");
    index.writeString ("0");
    index.writeString ("Liars");
    index.writeString (entryPlist);
    juce::MemoryOutputStream out;
    // The file holds the index offset (8 bytes), the item area (16), the index length (8) and then
    // the index. The true offset is therefore 24, where the length field starts. A negative
    // argument asks for the true value.
    out.writeInt64 (indexOffset >= 0 ? indexOffset : 8 + 16);
    out.write ("0123456789abcdef", 16); // item area
    out.writeInt64 (indexLength >= 0 ? indexLength : (juce::int64) index.getDataSize());
    out.write (index.getData(), index.getDataSize());
    f.replaceWithData (out.getData(), out.getDataSize());
    return f;
}

// Numbers are written as strings too. Values are inserted without escaping, so they must not
// contain characters such as < or &.
juce::String plistOf (std::initializer_list<std::pair<const char*, juce::String>> pairs)
{
    juce::String s ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict>");
    for (auto& p : pairs)
        s << "<key>" << p.first << "</key><string>" << p.second << "</string>";
    return s + "</dict></plist>";
}

TEST_F (PackFixture, IndexThatLiesAboutLocationsAndSizesGivesNoItem)
{
    struct Case
    {
        const char* what;
        juce::String location, size;
    };
    // The whole file is only a few hundred bytes long. The size 2147483647 is the largest 32-bit
    // signed integer, so adding location 8 in that type would overflow, and 99999999999 does not
    // fit into 32 bits at all.
    const Case cases[] = {
        { "past the end", "4000", "4" },     { "negative location", "-5", "4" },
        { "negative size", "8", "-1" },      { "size past the end", "8", "1000000" },
        { "size wraps", "8", "2147483647" }, { "location overflows", "99999999999", "4" },
    };
    for (const auto& c : cases)
    {
        useFile (writeLyingPack (
            temp.file ("lie.bin"),
            plistOf ({ { "Count", "1" }, { "Name0", "x" }, { "Location0", c.location }, { "Size0", c.size } })));
        // The count comes from the list, so the item is still known; only fetching its bytes has
        // to fail.
        EXPECT_EQ (SxResourcePack::getItemCount ("Liars"), 1) << c.what;
        int size = 0;
        EXPECT_EQ (SxResourcePack::readItem ("Liars", "x", size), nullptr) << c.what;
    }

    // A valid item in the same kind of pack is read.
    useFile (writeLyingPack (temp.file ("lie.bin"),
                             plistOf ({ { "Count", "1" }, { "Name0", "x" }, { "Location0", "8" }, { "Size0", "4" } })));
    // Locations count from the start of the file: byte 8 is the first of the item area, so four
    // bytes from there read "0123". This shows that the refusals above come from the numbers and
    // not from the format.
    juce::MemoryBlock block;
    SxResourcePack::loadData ("Liars", "x", block);
    EXPECT_EQ (block.toString(), "0123");
}

TEST_F (PackFixture, IndexThatLiesAboutItsOwnPlaceOrCountIsHarmless)
{
    const auto list = plistOf ({ { "Count", "1" }, { "Name0", "x" }, { "Location0", "8" }, { "Size0", "4" } });
    // The offset is 1073741824, far beyond the end, so no entry can be found.
    useFile (writeLyingPack (temp.file ("a.bin"), list, 1 << 30)); // index beyond the file
    EXPECT_EQ (SxResourcePack::getItemCount ("Liars"), 0);
    // Here the offset is right and only the length is too large, so the entry must still be
    // readable from the bytes that exist.
    useFile (writeLyingPack (temp.file ("b.bin"), list, -1, (juce::int64) 0x7fffffff)); // index length past the end
    EXPECT_EQ (SxResourcePack::getItemCount ("Liars"), 1);
    // The list claims two billion items but names none. The count has to be limited by what is
    // really there, not used for a loop or an allocation.
    useFile (writeLyingPack (temp.file ("c.bin"), plistOf ({ { "Count", "2000000000" } })));
    EXPECT_LE (SxResourcePack::getItemCount ("Liars"), 1);
    useFile (writeLyingPack (temp.file ("d.bin"), "not a property list"));
    EXPECT_EQ (SxResourcePack::getItemCount ("Liars"), 0);
}

TEST_F (PackFixture, CachedLoadsShareOneImageAndKeysConcatenate)
{
    twpack::Entry ab { "ab", {}, {}, false }, a { "a", {}, {}, false };
    ab.items.push_back ({ "c.png", pngOf (3, 3, juce::Colours::red) });
    a.items.push_back ({ "bc.png", pngOf (5, 5, juce::Colours::blue) });
    usePack ({ ab, a }, 1);

    // The second call returns the same pointer, so the image stays with the cache; it is not put
    // into a unique_ptr as the uncached loads are.
    auto* first = SxResourcePack::loadCachedRgbaImage ("ab", "c");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (SxResourcePack::loadCachedRgbaImage ("ab", "c"), first);
    // "a" + "bc" is the same key as "ab" + "c": the first image cached is served.
    EXPECT_EQ (SxResourcePack::loadCachedRgbaImage ("a", "bc"), first);
    EXPECT_EQ (SxResourcePack::loadCachedAlphaImage ("nothing", "here"), nullptr);
}

//==============================================================================
// The decoded-texture cache: same pixels as a fresh decode, shared while held, bounded by its
// budget with the least recently used item leaving first, emptied when the pack is forgotten.
class TextureCacheTest : public PackFixture
{
protected:
    // The three grey items hold the same picture, and each decodes to 40 * 25 = 1000 bytes, the
    // unit of the budgets in these tests. The counters are reset last, so that nothing done during
    // setup is counted.
    void SetUp() override
    {
        twpack::Entry grains { "Grains", {}, {}, false };
        for (const char* name : { "g1.jpg", "g2.jpg", "g3.jpg" })
            grains.items.push_back ({ name, greyJpegOf (40, 25) });
        grains.items.push_back ({ "colour.jpg", colourJpegOf (30, 20) });
        grains.items.push_back ({ "broken.jpg", bytesOf ("not a picture") });
        usePack ({ grains }, 1);
        SxTextureCache::setBudget (SxTextureCache::kDefaultBudgetBytes);
        SxTextureCache::clear();
        SxTextureCache::resetStats();
    }
    // Some tests leave a tiny budget behind, and it is static, so it is restored here. The base
    // teardown has to be called explicitly because this override replaces it.
    void TearDown() override
    {
        SxTextureCache::setBudget (SxTextureCache::kDefaultBudgetBytes);
        PackFixture::TearDown();
    }
};

TEST_F (TextureCacheTest, GivesTheFreshDecodeAndSharesItWhileKept)
{
    const auto first = SxTextureCache::alphaImage ("Grains", "g1");
    ASSERT_NE (first, nullptr);
    std::unique_ptr<SxImageAlphaByte> fresh (SxResourcePack::loadAlphaImage ("Grains", "g1"));
    ASSERT_NE (fresh, nullptr);
    ASSERT_EQ (first->width, fresh->width);
    ASSERT_EQ (first->height, fresh->height);
    EXPECT_TRUE (std::equal (fresh->pixels, fresh->pixels + 40 * 25, first->pixels));
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "g1"), first);

    // The colour form of an item is another image, not the grey one.
    const auto colour = SxTextureCache::rgbaImage ("Grains", "colour");
    ASSERT_NE (colour, nullptr);
    std::unique_ptr<SxImageRgbaBytes> freshColour (SxResourcePack::loadRgbaImage ("Grains", "colour"));
    EXPECT_TRUE (std::equal (freshColour->pixels, freshColour->pixels + 30 * 20, colour->pixels));
    // The two forms have different types, so their addresses are compared as untyped pointers.
    EXPECT_NE ((const void*) SxTextureCache::alphaImage ("Grains", "colour").get(), (const void*) colour.get());

    // The misses are g1 in grey and the colour item in both forms; the hit is the second request
    // for g1. Loads made directly through the pack reader do not count. The bytes are 1000 + 2400
    // + 600 = 4000, with four bytes per colour pixel.
    const auto stats = SxTextureCache::stats();
    EXPECT_EQ (stats.hits, 1u);
    EXPECT_EQ (stats.misses, 3u);
    EXPECT_EQ (stats.bytes, (size_t) 40 * 25 + (size_t) 30 * 20 * 4 + (size_t) 30 * 20);
}

TEST_F (TextureCacheTest, MissingAndUndecodableItemsAreNotKept)
{
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "broken"), nullptr);
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "absent"), nullptr);
    EXPECT_EQ (SxTextureCache::rgbaImage ("Nowhere", "g1"), nullptr);
    // A failed load must not take up a place in the cache.
    EXPECT_EQ (SxTextureCache::stats().items, 0u);
}

TEST_F (TextureCacheTest, BudgetEvictsTheLeastRecentlyUsedAndNeverGrowsPastIt)
{
    const size_t item = 40 * 25;
    SxTextureCache::setBudget (2 * item);
    const auto g1 = SxTextureCache::alphaImage ("Grains", "g1");
    const auto g2 = SxTextureCache::alphaImage ("Grains", "g2");
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "g1"), g1); // g1 is now the most recent
    const auto g3 = SxTextureCache::alphaImage ("Grains", "g3"); // so g2 goes
    const auto stats = SxTextureCache::stats();
    EXPECT_EQ (stats.items, 2u);
    // The peak stays at 2000 bytes, so the old item has to be released before the new one is
    // counted; adding first would show 3000.
    EXPECT_EQ (stats.peakBytes, 2 * item);
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "g1"), g1);
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "g3"), g3);
    // g2 was let go: a new decode, while the render holding the old one keeps it intact.
    const auto g2Again = SxTextureCache::alphaImage ("Grains", "g2");
    // The test still holds the old g2, so its memory cannot be reused and a different address
    // proves a new decode.
    EXPECT_NE (g2Again, g2);
    EXPECT_TRUE (std::equal (g2->pixels, g2->pixels + item, g2Again->pixels));

    // An item larger than the whole budget is handed out but not kept.
    SxTextureCache::setBudget (item - 1);
    EXPECT_EQ (SxTextureCache::stats().items, 0u);
    EXPECT_NE (SxTextureCache::alphaImage ("Grains", "g1"), nullptr);
    EXPECT_EQ (SxTextureCache::stats().items, 0u);
    EXPECT_EQ (SxTextureCache::stats().bytes, 0u);
}

TEST_F (TextureCacheTest, HoldsTellsWhatIsKeptOfEachFormWithoutDecoding)
{
    EXPECT_FALSE (SxTextureCache::holdsAlphaImage ("Grains", "g1"));
    const auto g1 = SxTextureCache::alphaImage ("Grains", "g1");
    ASSERT_NE (g1, nullptr);
    EXPECT_TRUE (SxTextureCache::holdsAlphaImage ("Grains", "g1"));
    // The other form of the item, an item not asked for, one that does not load: not held, and
    // asking decodes nothing.
    EXPECT_FALSE (SxTextureCache::holdsRgbaImage ("Grains", "g1"));
    EXPECT_FALSE (SxTextureCache::holdsAlphaImage ("Grains", "g2"));
    EXPECT_EQ (SxTextureCache::alphaImage ("Grains", "broken"), nullptr);
    EXPECT_FALSE (SxTextureCache::holdsAlphaImage ("Grains", "broken"));
    EXPECT_EQ (SxTextureCache::stats().items, 1u);
    // Let go by the budget or emptied: no longer held.
    SxTextureCache::setBudget (40 * 25 - 1);
    EXPECT_FALSE (SxTextureCache::holdsAlphaImage ("Grains", "g1"));
    SxTextureCache::setBudget (SxTextureCache::kDefaultBudgetBytes);
    ASSERT_NE (SxTextureCache::alphaImage ("Grains", "g1"), nullptr);
    SxTextureCache::clear();
    EXPECT_FALSE (SxTextureCache::holdsAlphaImage ("Grains", "g1"));
}

TEST_F (TextureCacheTest, ForgettingThePackForgetsItsTextures)
{
    // The old texture is 40 by 25 and its replacement 7 by 3 under the same name, so the size
    // alone reveals a stale answer. There is no explicit clear: dropping the index inside usePack
    // has to empty the cache.
    const auto old = SxTextureCache::alphaImage ("Grains", "g1");
    ASSERT_NE (old, nullptr);
    twpack::Entry grains { "Grains", {}, {}, false };
    grains.items.push_back ({ "g1.png", pngOf (7, 3, juce::Colours::white) });
    usePack ({ grains }, 1);
    const auto now = SxTextureCache::alphaImage ("Grains", "g1");
    ASSERT_NE (now, nullptr);
    EXPECT_EQ (now->width, 7);
    EXPECT_EQ (now->height, 3);
}

TEST_F (TextureCacheTest, ThreadsAskingAtOnceAllGetTheSamePixels)
{
    std::unique_ptr<SxImageAlphaByte> fresh (SxResourcePack::loadAlphaImage ("Grains", "g2"));
    ASSERT_NE (fresh, nullptr);
    SxTextureCache::setBudget (3 * 40 * 25);
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable changes while threads run.
    // It shifts the starting name, so the threads ask for different items at the same time.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    const char* names[] = { "g1", "g2", "g3" };
                    const auto img = SxTextureCache::alphaImage ("Grains", names[(i + t) % 3]);
                    if (img == nullptr || img->width != 40)
                        ++wrong;
                    // Index 1 is g2, the item decoded in advance for comparison.
                    if ((i + t) % 3 == 1 && ! std::equal (fresh->pixels, fresh->pixels + 40 * 25, img->pixels))
                        ++wrong;
                    // At i = 0, 50, 100 and 150 the budget becomes 1000, 2000, 3000 and 1000
                    // bytes, so images are evicted while other threads may still be reading them.
                    if (i % 50 == 0)
                        SxTextureCache::setBudget ((size_t) (1 + (i / 50) % 3) * 40 * 25);
                }
            });
    // Failures are only counted in the atomic while the threads run; the checks follow once they
    // have all been joined.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_LE (SxTextureCache::stats().peakBytes, (size_t) 3 * 40 * 25);
}

//==============================================================================
// The pack the build generates, beside this test program.
class BuiltPack : public ::testing::Test
{
protected:
    // Without an override the reader uses its default pack. If that file is absent, the fatal
    // failure in SetUp keeps the test body from running.
    void SetUp() override
    {
        SxResourcePack::setPackFileOverride ({});
        SxResourcePack::forgetIndex();
        ASSERT_TRUE (SxResourcePack::getPackFile().existsAsFile()) << SxResourcePack::getPackFile().getFullPathName();
    }
};

TEST_F (BuiltPack, HoldsEveryEntryAndItemTheLooksIndex)
{
    const auto overlays = SxResourcePack::getItemNames ("Tarnishworks_Overlays", false);
    ASSERT_GE (overlays.size(), 95u);
    // Position 0 must be "Overlay_01" and position 94 "Overlay_95". Further overlays may only
    // follow these, because inserting one earlier would shift what the fixed positions select.
    for (int i = 1; i <= 95; ++i) // fixed one-based positions of the randomisers
        EXPECT_EQ (overlays[(size_t) i - 1], "Overlay_" + juce::String (i).paddedLeft ('0', 2));
    EXPECT_NE (std::find (overlays.begin(), overlays.end(), "h-texture_13"), overlays.end());

    const auto borders = SxResourcePack::getItemNames ("Tarnishworks_Borders", false);
    ASSERT_GE (borders.size(), 30u);
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ (borders[(size_t) i - 1], "Border_" + juce::String (i).paddedLeft ('0', 2));

    const auto papers = SxResourcePack::getItemNames ("Tarnishworks_Backgrounds", false);
    for (const char* name : { "Aged-Paper00", "Aged-Paper13" })
        EXPECT_NE (std::find (papers.begin(), papers.end(), name), papers.end()) << name;

    // Thumbnails in the same order as their textures.
    EXPECT_EQ (SxResourcePack::getItemNames ("Tarnishworks_Thumbnail_Overlays", false), overlays);
    EXPECT_EQ (SxResourcePack::getItemNames ("Tarnishworks_Thumbnail_Borders", false), borders);
    EXPECT_EQ (SxResourcePack::getItemNames ("Tarnishworks_Thumbnail_Backgrounds", false), papers);
    EXPECT_EQ (SxResourcePack::getItemNames ("Thumbnail_ScrapbookPapers", false),
               SxResourcePack::getItemNames ("ScrapbookPapers", false));

    const std::pair<const char*, const char*> named[] = {
        { "ScrapbookPapers", "sketch01" },
        { "Oil_Effect_General", "Canvas" },
        { "Generic_Shared_Content", "Newsprint_t" },
        { "Generic_Shared_Content", "Fibers" },
        { "General_Quillmere_Content", "GrainF_t" },
        { "General_Quillmere_Content", "Fibers" },
        { "General_Quillmere_Content", "Gouche1" },
        { "General_Quillmere_Content", "Gouche4" },
        { "General_Quillmere_Content", "Realism-1" },
        { "General_Quillmere_Content", "Realism-4" },
    };
    for (const auto& [entry, item] : named)
    {
        juce::MemoryBlock block;
        SxResourcePack::loadData (entry, item, block);
        // A missing item leaves the block empty, and the lower limit also catches an item with
        // next to no content.
        EXPECT_GT (block.getSize(), 1000u) << entry << " " << item;
    }
}

TEST_F (BuiltPack, TexturesDecodeAsGreyMasksAndPapersInColour)
{
    std::unique_ptr<SxImageAlphaByte> grunge (SxResourcePack::loadAlphaImage ("Tarnishworks_Overlays", "Overlay_06"));
    ASSERT_NE (grunge, nullptr);
    EXPECT_GE (grunge->width, 2000);
    std::unique_ptr<SxImageAlphaByte> edge (SxResourcePack::loadAlphaImage ("Tarnishworks_Borders", "Border_04"));
    ASSERT_NE (edge, nullptr);
    // An edge mask shows the picture in the middle and the edge colour at the rim.
    EXPECT_GT (edge->pixels[(size_t) (edge->height / 2) * (size_t) edge->width + (size_t) edge->width / 2], 240);
    EXPECT_LT (edge->pixels[0], 30);
    std::unique_ptr<SxImageRgbaBytes> paper (
        SxResourcePack::loadRgbaImage ("Tarnishworks_Backgrounds", "Aged-Paper00"));
    ASSERT_NE (paper, nullptr);
    EXPECT_GT (paper->width, 1000);
    auto thumb = SxResourcePack::loadImage ("Tarnishworks_Thumbnail_Overlays", "h-texture_13");
    EXPECT_TRUE (thumb.isValid());
}
} // namespace
