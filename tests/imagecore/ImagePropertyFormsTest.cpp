/*
 * Checks how RGBA and alpha pictures survive saving and reading back in three forms. The packed
 * property form is one text value holding a zlib block: a five-byte header, then pixels. The raw
 * form keeps width, height and uncompressed pixels under separate keys. The stream form wraps the
 * same kind of zlib block in a tagged chunk or leaves it bare. Helpers build such blocks by hand,
 * so a test can feed a header, count or length that disagrees with its data. A null result means
 * refused or absent; null pixels mean an empty picture.
 */
#include <gtest/gtest.h>

#include "imagecore/base/MemoryBlockText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

using RgbaPtr = std::unique_ptr<SxImageRgbaBytes>;
using AlphaPtr = std::unique_ptr<SxImageAlphaByte>;

// compressBound gives the worst-case buffer size; compress2 then overwrites size with the bytes it
// used, and the resize drops the tail. Without that, lengths taken from the result would count
// padding as data.
Bytes zlibOf (const Bytes& raw)
{
    uLongf size = compressBound ((uLong) raw.size());
    Bytes out (size);
    compress2 (out.data(), &size, raw.data(), (uLong) raw.size(), 9);
    out.resize (size);
    return out;
}

// Sizes go low byte first, so flag 0 and 3 x 2 give 0, 3, 0, 2, 0. A negative size keeps its two's
// complement bytes: -3 becomes 0xfd, 0xff. Nothing ties the pixel bytes to the sizes, so short or
// contradictory blocks can be made.
Bytes packedBlock (int flag, int width, int height, const Bytes& pixels)
{
    Bytes b { (juce::uint8) flag, (juce::uint8) (width & 0xff), (juce::uint8) ((width >> 8) & 0xff),
              (juce::uint8) (height & 0xff), (juce::uint8) ((height >> 8) & 0xff) };
    b.insert (b.end(), pixels.begin(), pixels.end());
    return b;
}

juce::String textOf (const Bytes& bytes)
{
    return encodeMemoryBlockText (bytes.data(), bytes.size());
}

Bytes bytesOf (const void* data, size_t size)
{
    auto* p = static_cast<const juce::uint8*> (data);
    return Bytes (p, p + size);
}

// Neighbouring pixels differ, so a shifted or repeated one shows up: pixel 0 is 0x01020314, pixel
// 1 is 0x02040618. The arithmetic is unsigned, so larger pictures wrap instead of overflowing.
RgbaPtr sampleRgba (int width, int height)
{
    RgbaPtr image (new SxImageRgbaBytes (width, height));

    for (int i = 0; i < width * height; ++i)
        image->pixels[i] = 0x01020304u * (juce::uint32) (i + 1) + 0x10u;

    return image;
}

AlphaPtr sampleAlpha (int width, int height)
{
    AlphaPtr image (new SxImageAlphaByte (width, height));

    // The cast keeps the low eight bits: index 7 gives 264, stored as 8.
    for (int i = 0; i < width * height; ++i)
        image->pixels[i] = (juce::uint8) (i * 37 + 5);

    return image;
}

// The length is written as given and not taken from the data, so a test can claim too much, too
// little or a negative count. Shifting an unsigned copy writes -5 as 0xfb, 0xff, 0xff, 0xff.
Bytes chunk (juce::int32 tag, juce::int32 length, const Bytes& data)
{
    Bytes b;

    for (auto v : { tag, length })
        for (int i = 0; i < 4; ++i)
            b.push_back ((juce::uint8) (((juce::uint32) v >> (8 * i)) & 0xff));

    b.insert (b.end(), data.begin(), data.end());
    return b;
}

RgbaPtr readStream (const Bytes& bytes)
{
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    return SxImageRgbaBytes::readFromStream (in);
}

// Written low byte first by chunk(), this becomes 0x49, 0x4d, 0x41, 0x47: the letters I, M, A, G.
constexpr juce::int32 kImag = 0x47414d49;
} // namespace

// The number before the dot counts bytes; the characters after it carry six bits each. For "abc"
// the first character holds the low six bits of 'a' (0x61), which is 33, and the second joins the
// top two bits of 'a' to the low four of 'b', giving 9.
TEST (MemoryBlockText, EncodesSixBitsPerCharacterLowBitsFirst)
{
    EXPECT_EQ (encodeMemoryBlockText ("abc", 3), "3.gI1X");
    EXPECT_EQ (encodeMemoryBlockText (nullptr, 0), "0.");
    EXPECT_EQ (encodeMemoryBlockText ("\xff", 1), "1.+C");

    juce::MemoryBlock block;
    ASSERT_TRUE (decodeMemoryBlockText ("3.gI1X", block));
    EXPECT_EQ (block.toString(), "abc");

    // Matches the framework's own encoding for every length around a group boundary.
    for (size_t n = 0; n < 40; ++n)
    {
        juce::MemoryBlock source (n);
        for (size_t i = 0; i < n; ++i)
            source[i] = (char) (i * 53 + 7);

        const auto text = encodeMemoryBlockText (source.getData(), n);
        EXPECT_EQ (text, source.toBase64Encoding()) << n;
        // The block still holds the bytes of the previous round, so decoding has to replace them
        // and not append. At n = 0 it must drop the "abc" decoded above.
        ASSERT_TRUE (decodeMemoryBlockText (text, block));
        EXPECT_EQ (block, source) << n;
    }
}

// Four characters carry 24 bits, so "gI1X" can back a count of three at most. A count of
// 2000000000 fits a 32-bit int, so a range check on the number alone would let it through.
TEST (MemoryBlockText, RefusesCountsItsCharactersCannotHold)
{
    juce::MemoryBlock block;
    struct Case
    {
        const char* text;
        bool ok;
        size_t size;
    };
    // Text with no dot succeeds as an empty block, but a dot with no digits before it is refused.
    // A sign or leading space is refused too, though common number parsers accept both.
    const Case cases[] = {
        { "", true, 0 }, // no dot: empty block
        { "garbage", true, 0 },
        { "0.", true, 0 },
        { "4.gI1X", false, 0 }, // four bytes claimed, three present
        { "2000000000.gI1X", false, 0 },
        { "99999999999999999999.AA", false, 0 },
        { "-3.gI1X", false, 0 },
        { " 3.gI1X", false, 0 },
        { ".gI1X", false, 0 },
        { "2.gI1X", true, 2 }, // characters past the count are ignored
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (decodeMemoryBlockText (c.text, block), c.ok) << c.text;
        EXPECT_EQ (block.getSize(), c.size) << c.text;
    }
}

TEST (ImagePropertyForms, RgbaRoundTripsPackedAndRaw)
{
    for (bool raw : { false, true })
    {
        for (auto size : { std::pair { 2, 1 }, std::pair { 7, 5 }, std::pair { 1, 33 } })
        {
            auto image = sampleRgba (size.first, size.second);
            SxPropertySet set;
            image->saveToPropertySet (set, "img", raw);
            // The packed block carries its sizes in its own header, so the two size keys belong to
            // the raw form alone.
            EXPECT_EQ (set.containsKey ("img_width"), raw);
            EXPECT_EQ (set.containsKey ("img_height"), raw);

            RgbaPtr back (SxImageRgbaBytes::loadFromPropertySet (set, "img", raw));
            ASSERT_NE (back, nullptr);
            EXPECT_TRUE (back->hasSamePixels (*image)) << raw << " " << size.first << "x" << size.second;
        }
    }
}

TEST (ImagePropertyForms, AlphaRoundTripsPackedAndRaw)
{
    for (bool raw : { false, true })
    {
        auto image = sampleAlpha (5, 3);
        SxPropertySet set;
        image->saveToPropertySet (set, "m", raw);

        AlphaPtr back (SxImageAlphaByte::loadFromPropertySet (set, "m", raw));
        ASSERT_NE (back, nullptr);
        // The sizes are asserted first because the comparison reads 5 * 3 = 15 bytes from both
        // buffers; a smaller picture would be read past its end.
        ASSERT_EQ (back->width, 5);
        ASSERT_EQ (back->height, 3);
        EXPECT_EQ (bytesOf (back->pixels, 15), bytesOf (image->pixels, 15)) << raw;
    }
}

TEST (ImagePropertyForms, RawFormStoresSizesAsFloats)
{
    auto image = sampleRgba (2, 1);
    SxPropertySet set;
    image->saveToPropertySet (set, "k", true);
    EXPECT_EQ (set.getValue ("k_width"), "2");
    EXPECT_EQ (set.getValue ("k_height"), "1");
    // Two pixels of four bytes make the 8 bytes encoded here, with no header and no zlib step.
    EXPECT_EQ (set.getValue ("k_data"), encodeMemoryBlockText (image->pixels, 8));
}

// An empty picture that was saved comes back as an object with zero sizes. An absent packed value
// gives null, while absent raw keys count as sizes of 0 and give an empty object, so a caller of
// the raw form cannot tell a missing picture from an empty one.
TEST (ImagePropertyForms, EmptyImagesAndMissingKeys)
{
    SxImageRgbaBytes empty;
    SxPropertySet set;
    empty.saveToPropertySet (set, "e", false);
    RgbaPtr back (SxImageRgbaBytes::loadFromPropertySet (set, "e", false));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 0);
    EXPECT_EQ (back->height, 0);
    EXPECT_EQ (back->pixels, nullptr);

    SxImageAlphaByte emptyAlpha;
    emptyAlpha.saveToPropertySet (set, "ea", true);
    AlphaPtr alphaBack (SxImageAlphaByte::loadFromPropertySet (set, "ea", true));
    ASSERT_NE (alphaBack, nullptr);
    EXPECT_EQ (alphaBack->width, 0);

    // Missing data: nothing in the packed form, an empty image in the raw form.
    EXPECT_EQ (SxImageRgbaBytes::loadFromPropertySet (set, "missing", false), nullptr);
    EXPECT_EQ (SxImageAlphaByte::loadFromPropertySet (set, "missing", false), nullptr);
    RgbaPtr rawMissing (SxImageRgbaBytes::loadFromPropertySet (set, "missing", true));
    ASSERT_NE (rawMissing, nullptr);
    EXPECT_EQ (rawMissing->width, 0);

    // Raw sizes with too little data leave the rest 0.
    SxPropertySet shortRaw;
    shortRaw.setFloat ("s_width", 2);
    shortRaw.setFloat ("s_height", 2);
    // A 2 x 2 picture needs 16 bytes and gets five. The first four form the little-endian word
    // 0x04030201, and the fifth lands in the low byte of the second pixel.
    shortRaw.setString ("s_data", textOf ({ 1, 2, 3, 4, 5 }));
    RgbaPtr partial (SxImageRgbaBytes::loadFromPropertySet (shortRaw, "s", true));
    ASSERT_NE (partial, nullptr);
    EXPECT_EQ (partial->pixels[0], 0x04030201u);
    EXPECT_EQ (partial->pixels[1], 0x00000005u);
    EXPECT_EQ (partial->pixels[3], 0u);
}

// The same four bytes are one RGBA pixel under "w" and four alpha pixels under "a". Alpha pixels
// are single bytes with no inner order, so their loader must ignore the flag and not flip groups
// of four.
TEST (ImagePropertyForms, SwapFlagReversesRgbaWordsOnly)
{
    SxPropertySet set;
    set.setString ("w_data", textOf (zlibOf (packedBlock (1, 1, 1, { 10, 20, 30, 40 }))));
    set.setString ("a_data", textOf (zlibOf (packedBlock (1, 4, 1, { 10, 20, 30, 40 }))));

    RgbaPtr rgba (SxImageRgbaBytes::loadFromPropertySet (set, "w", false));
    ASSERT_NE (rgba, nullptr);
    EXPECT_EQ (bytesOf (rgba->pixels, 4), (Bytes { 40, 30, 20, 10 }));

    AlphaPtr alpha (SxImageAlphaByte::loadFromPropertySet (set, "a", false));
    ASSERT_NE (alpha, nullptr);
    EXPECT_EQ (bytesOf (alpha->pixels, 4), (Bytes { 10, 20, 30, 40 }));
}

TEST (ImagePropertyForms, PackedBlockLayout)
{
    auto image = sampleRgba (3, 2);
    SxPropertySet set;
    image->saveToPropertySet (set, "p", false);

    juce::MemoryBlock compressed;
    ASSERT_TRUE (decodeMemoryBlockText (set.getValue ("p_data"), compressed));
    ASSERT_GE (compressed.getSize(), 2u);
    EXPECT_EQ ((juce::uint8) compressed[0], 0x78);
    EXPECT_EQ ((juce::uint8) compressed[1], 0xda); // level 9

    // Five header bytes plus 3 * 2 * 4 = 24 pixel bytes. With exactly that room a longer block
    // makes uncompress fail, and the check on size catches a shorter one.
    Bytes inflated (5 + 24);
    uLongf size = (uLongf) inflated.size();
    ASSERT_EQ (uncompress (inflated.data(), &size, static_cast<const Bytef*> (compressed.getData()),
                           (uLong) compressed.getSize()),
               Z_OK);
    ASSERT_EQ (size, 29u);
    EXPECT_EQ (Bytes (inflated.begin(), inflated.begin() + 5), (Bytes { 0, 3, 0, 2, 0 }));
    EXPECT_EQ (Bytes (inflated.begin() + 5, inflated.end()), bytesOf (image->pixels, 24));
}

TEST (ImagePropertyForms, SizesBeyondSixteenBitsAreRefused)
{
    // The header holds signed 16-bit sizes: 40000 is 0x9c40 and would read back as -25536. The
    // writer therefore stores no value at all, and the absent key is the sign of refusal.
    RgbaPtr wide (new SxImageRgbaBytes (40000, 1));
    SxPropertySet set;
    wide->saveToPropertySet (set, "wide", false);
    EXPECT_FALSE (set.containsKey ("wide_data"));
    EXPECT_EQ (SxImageRgbaBytes::loadFromPropertySet (set, "wide", false), nullptr);

    AlphaPtr tall (new SxImageAlphaByte (1, 32768));
    tall->saveToPropertySet (set, "tall", false);
    EXPECT_FALSE (set.containsKey ("tall_data"));

    juce::MemoryOutputStream out;
    EXPECT_FALSE (SxImageRgbaBytes::writeToStream (*wide, out));
    // Refusal has to come before the tag is written, or the caller's stream would be left with a
    // chunk that has no block.
    EXPECT_EQ (out.getDataSize(), 0u);

    // The largest size the form holds is kept.
    RgbaPtr edge (new SxImageRgbaBytes (32767, 1));
    edge->pixels[32766] = 0xdeadbeefu;
    edge->saveToPropertySet (set, "edge", false);
    RgbaPtr back (SxImageRgbaBytes::loadFromPropertySet (set, "edge", false));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->hasSamePixels (*edge));

    // The raw form has no 16-bit field and keeps the wide image.
    wide->pixels[39999] = 7;
    wide->saveToPropertySet (set, "wideRaw", true);
    RgbaPtr rawBack (SxImageRgbaBytes::loadFromPropertySet (set, "wideRaw", true));
    ASSERT_NE (rawBack, nullptr);
    EXPECT_TRUE (rawBack->hasSamePixels (*wide));
}

TEST (ImagePropertyForms, BadPackedDataGivesNoImage)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };
    // The cases fail at different stages. The false count of 900 is stopped by the text decoder,
    // before any inflating. Sizes -3 and -2 multiply to 6, which matches the 24 bytes supplied, so
    // checking the product alone would accept them. 32767 is legal for one side, but the square
    // needs 4,294,705,156 bytes, beyond a signed 32-bit int.
    const Case cases[] = {
        { "not zlib", textOf ({ 1, 2, 3, 4, 5, 6, 7, 8 }) },
        { "lying text length",
          "900." + textOf (zlibOf (packedBlock (0, 1, 1, { 1, 2, 3, 4 }))).fromFirstOccurrenceOf (".", false, false) },
        { "negative width", textOf (zlibOf (packedBlock (0, -3, 2, Bytes (24)))) },
        { "negative height", textOf (zlibOf (packedBlock (0, 3, -2, Bytes (24)))) },
        { "both negative", textOf (zlibOf (packedBlock (0, -3, -2, Bytes (24)))) },
        { "beyond the pixel cap", textOf (zlibOf (packedBlock (0, 32767, 32767, {}))) },
        // 16000 x 16000 pixels (1 GB) promised by a block of a few bytes, which deflate could
        // never expand that far: refused before the image is allocated.
        { "more pixels than its bytes can hold", textOf (zlibOf (packedBlock (0, 16000, 16000, { 1, 2, 3, 4 }))) },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.setString ("k_data", c.text);
        RgbaPtr image (SxImageRgbaBytes::loadFromPropertySet (set, "k", false));

        // Garbage that does not inflate gives an empty image at most, never pixels.
        if (image != nullptr)
        {
            EXPECT_EQ (image->pixels, nullptr) << c.name;
        }

        // Bytes that do not inflate yield no header, so an empty picture is tolerated for that
        // case. The others must give null.
        if (juce::String (c.name) != "not zlib")
        {
            EXPECT_EQ (image, nullptr) << c.name;
        }
    }
}

TEST (ImagePropertyForms, TruncatedPixelsStayZero)
{
    // The zlib stream holds the header and the first pixel only.
    SxPropertySet set;
    // Four of the 16 pixel bytes are present. Unlike the 16000 x 16000 block, the shortfall is one
    // that deflate could have covered, so the picture is kept.
    set.setString ("t_data", textOf (zlibOf (packedBlock (0, 2, 2, { 1, 2, 3, 4 }))));
    RgbaPtr image (SxImageRgbaBytes::loadFromPropertySet (set, "t", false));
    ASSERT_NE (image, nullptr);
    ASSERT_EQ (image->width, 2);
    EXPECT_EQ (image->pixels[0], 0x04030201u);
    EXPECT_EQ (image->pixels[1], 0u);
    EXPECT_EQ (image->pixels[3], 0u);

    // A compressed stream cut in the middle: the leading pixels survive.
    auto big = sampleRgba (64, 64);
    SxPropertySet full;
    big->saveToPropertySet (full, "b", false);
    juce::MemoryBlock compressed;
    decodeMemoryBlockText (full.getValue ("b_data"), compressed);
    SxPropertySet cut;
    // The half is encoded afresh so that its count matches its bytes. If the text itself were cut,
    // the text decoder would refuse it and the inflater would never meet the broken stream.
    cut.setString ("b_data", encodeMemoryBlockText (compressed.getData(), compressed.getSize() / 2));
    RgbaPtr partial (SxImageRgbaBytes::loadFromPropertySet (cut, "b", false));
    ASSERT_NE (partial, nullptr);
    // The header sits at the front of the stream, so the sizes survive the cut.
    EXPECT_EQ (partial->width, 64);
    EXPECT_EQ (partial->pixels[0], big->pixels[0]);
    // This pixel was 0x20304010 in the sample, so 0 shows that it was never filled.
    EXPECT_EQ (partial->pixels[64 * 64 - 1], 0u);
}

TEST (ImagePropertyForms, RawSizesFromOutsideAreChecked)
{
    // A NaN compares false with every limit, so a test for "below 0 or above the maximum" lets it
    // pass. 1e12 and infinity do not fit an int, and converting them is undefined, so the check
    // must come before the cast. 70000 * 70000 is 4,900,000,000, which wraps in 32 bits to
    // 605,032,704, a believable positive count.
    const char* sizes[][2] = { { "-5", "2" }, { "1e12", "1" }, { "nan", "1" }, { "inf", "3" }, { "70000", "70000" } };

    for (auto& s : sizes)
    {
        SxPropertySet set;
        set.setString ("r_width", s[0]);
        set.setString ("r_height", s[1]);
        set.setString ("r_data", textOf ({ 1, 2, 3, 4 }));
        EXPECT_EQ (SxImageRgbaBytes::loadFromPropertySet (set, "r", true), nullptr) << s[0];
        EXPECT_EQ (SxImageAlphaByte::loadFromPropertySet (set, "r", true), nullptr) << s[0];
    }

    // Fractional sizes are truncated toward zero.
    SxPropertySet set;
    set.setString ("r_width", "2.9");
    set.setString ("r_height", "1");
    set.setString ("r_data", textOf ({ 9, 8 }));
    AlphaPtr alpha (SxImageAlphaByte::loadFromPropertySet (set, "r", true));
    ASSERT_NE (alpha, nullptr);
    EXPECT_EQ (alpha->width, 2);
    EXPECT_EQ (bytesOf (alpha->pixels, 2), (Bytes { 9, 8 }));
}

TEST (ImageChunk, WritesAndReadsTheChunk)
{
    auto image = sampleRgba (4, 3);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (SxImageRgbaBytes::writeToStream (*image, out));

    const auto bytes = bytesOf (out.getData(), out.getDataSize());
    // Guards the reads of bytes 0 to 9 below.
    ASSERT_GT (bytes.size(), 10u);
    EXPECT_EQ (Bytes (bytes.begin(), bytes.begin() + 4), (Bytes { 'I', 'M', 'A', 'G' }));
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) |
                        ((juce::uint32) bytes[7] << 24);
    // The length counts the zlib block alone, without the eight bytes of tag and length.
    EXPECT_EQ (length, bytes.size() - 8);
    EXPECT_EQ (bytes[8], 0x78);
    EXPECT_EQ (bytes[9], 0x01); // level 1

    RgbaPtr back (readStream (bytes));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->hasSamePixels (*image));

    // The swap flag is never applied by the stream reader.
    RgbaPtr flagged (readStream (chunk (kImag, 0, {})));
    EXPECT_EQ (flagged, nullptr);
    // Through loadFromPropertySet this same block comes back as 40, 30, 20, 10. The two readers
    // differ here, so merging their decoding would change one of them.
    const auto swapped = zlibOf (packedBlock (1, 1, 1, { 10, 20, 30, 40 }));
    RgbaPtr unswapped (readStream (chunk (kImag, (juce::int32) swapped.size(), swapped)));
    ASSERT_NE (unswapped, nullptr);
    EXPECT_EQ (bytesOf (unswapped->pixels, 4), (Bytes { 10, 20, 30, 40 }));
}

TEST (ImageChunk, BareStreamIsReadFromTheStart)
{
    auto image = sampleRgba (3, 3);
    const auto bare = zlibOf (packedBlock (0, 3, 3, bytesOf (image->pixels, 36)));

    // Read from a position inside a larger stream.
    Bytes withPrefix { 9, 9, 9 };
    withPrefix.insert (withPrefix.end(), bare.begin(), bare.end());
    juce::MemoryInputStream in (withPrefix.data(), withPrefix.size(), false);
    // With no tag found, the reader has to go back to where it began, here position 3. Rewinding
    // to 0 would hand the three 9s to zlib.
    in.setPosition (3);
    RgbaPtr back (SxImageRgbaBytes::readFromStream (in));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->hasSamePixels (*image));

    // A bare stream with a zero size gives an empty image rather than null.
    RgbaPtr empty (readStream (zlibOf (packedBlock (0, 0, 0, {}))));
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->pixels, nullptr);
}

TEST (ImageChunk, BadChunksGiveNull)
{
    // A well-formed block, so the cases that use it fail through their length field alone.
    const auto good = zlibOf (packedBlock (0, 2, 2, Bytes (16, 7)));
    // 30000 fits the 16-bit field, so the refusal has to come from the product, 900,000,000
    // pixels.
    const auto bigHeader = zlibOf (packedBlock (0, 30000, 30000, {}));
    const auto negative = zlibOf (packedBlock (0, -2, 2, Bytes (16, 7)));
    const auto zeroWidth = zlibOf (packedBlock (0, 0, 2, {}));

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "negative length", chunk (kImag, -5, good) },
        { "zero length", chunk (kImag, 0, good) },
        { "length beyond the data", chunk (kImag, (juce::int32) good.size() + 1, good) },
        { "huge length", chunk (kImag, 0x7fffffff, good) },
        { "length cut", { 'I', 'M', 'A', 'G', 1 } },
        { "sizes beyond the pixel cap", chunk (kImag, (juce::int32) bigHeader.size(), bigHeader) },
        { "negative size", chunk (kImag, (juce::int32) negative.size(), negative) },
        { "zero size", chunk (kImag, (juce::int32) zeroWidth.size(), zeroWidth) },
        { "not zlib", chunk (kImag, 4, { 1, 2, 3, 4 }) },
        { "bare stream beyond the cap", bigHeader },
        { "nothing", {} },
    };

    for (const auto& c : cases)
    {
        RgbaPtr image (readStream (c.bytes));
        // Only a bare stream whose sizes never arrive may give an empty image.
        if (image != nullptr)
        {
            EXPECT_EQ (image->pixels, nullptr) << c.name;
        }

        // An empty stream has neither tag nor header, so null and an empty picture are both
        // accepted for it.
        if (std::string (c.name) != "nothing")
        {
            EXPECT_EQ (image, nullptr) << c.name;
        }
    }
}

TEST (ImagePropertyForms, ReversedColoursAreUnpremultiplied)
{
    SxImageRgbaBytes image (3, 1);
    // Each group is alpha, blue, green, red, with the colours multiplied by alpha. The division
    // truncates: 50 * 255 / 128 = 99.6 gives 99. Alpha 0 cannot be divided by, so its colours
    // become 0; alpha 255 changes the order alone.
    const Bytes memory { 128, 50, 100, 200, 0, 9, 9, 9, 255, 1, 2, 3 };
    std::memcpy (image.pixels, memory.data(), memory.size());
    image.unpremultiplyReversedColours();

    // alpha, red, green, blue: red 200 * 255 / 128 = 398 -> 255, green 199, blue 99.
    EXPECT_EQ (bytesOf (image.pixels, 12), (Bytes { 128, 255, 199, 99, 0, 0, 0, 0, 255, 3, 2, 1 }));
}

TEST (ImagePropertyForms, SetPixelClippedHonoursBoundsAndMarker)
{
    // Arguments are value, x, y, marker. Pixel (1, 1) is index 3. The bounds must be tested per
    // axis: (2, 0) would be index 2, inside the buffer, and would wrongly set pixel (0, 1), while
    // (-1, 0) and (0, 2) would fall outside at -1 and 4.
    SxImageAlphaByte image (2, 2);
    image.setPixelClipped (7, 1, 1, 0);
    image.setPixelClipped (8, 0, 0, 255); // marker 255: nothing
    image.setPixelClipped (9, 2, 0, 0);   // outside
    image.setPixelClipped (9, -1, 0, 0);
    image.setPixelClipped (9, 0, 2, 0);
    EXPECT_EQ (bytesOf (image.pixels, 4), (Bytes { 0, 0, 0, 7 }));
}
