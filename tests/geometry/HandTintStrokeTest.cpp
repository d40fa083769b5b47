/*
 * Checks that a hand tint stroke keeps its line, colours and recorded brush diameters through
 * saving, loading and rescaling, and that damaged counts or data blocks cannot make loading
 * produce more than the record carries. Most tests write a stroke to a nested property set, alter
 * single keys in it, wrap it under "stroke" again and load the result. Mask colours are stored as
 * separate keys plus a count, while diameters are one block of bytes in text form, so each has its
 * own rules for a count that does not fit. The last test calls the point list reader directly.
 */
#include "geometry/strokes/PointListBlocks.h"
#include "geometry/strokes/SxHandTintStroke.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace handtintstroketest
{
// The fractions and diameters are exact in binary, and stay exact when halved, which is why the
// tests can compare with EXPECT_EQ. There is one recorded diameter for each of the three points.
SxHandTintStroke sampleStroke()
{
    SxHandTintStroke s;
    s.mLine = { { 10.0f, 20.0f }, { 30.0f, 40.0f }, { 50.0f, 60.0f } };
    s.mColor = sxpixel::makeWord (200, 10, 20, 30);
    s.mOpacity = 0.75f;
    s.mDiameter = 24.0f;
    s.mSoftness = 0.5f;
    s.strokeStyle = 2;
    s.colorMaskColors = { sxpixel::makeWord (255, 1, 2, 3), sxpixel::makeWord (128, 250, 251, 252) };
    s.hueVariance = 0.25f;
    s.brushDiameterList = { 10.0f, 12.5f, 30.0f };
    return s;
}

// The nested set a stroke writes under "stroke", to be edited and read back.
SxPropertySet writtenSet (const SxHandTintStroke& s)
{
    SxPropertySet outer;
    s.saveToPropertySet (outer, "stroke");
    return outer.getChildPlist ("stroke");
}

// The reverse of writtenSet: puts an edited nested set back under the key that loading looks for.
SxPropertySet wrapped (const SxPropertySet& nested)
{
    SxPropertySet outer;
    outer.setChildPlist ("stroke", nested);
    return outer;
}

// Builds a block by hand, so that its leading count can disagree with the floats after it. The
// text is the size in bytes, a dot, then the encoded characters: one int and two floats start with
// "12.". No zero padding is added, unlike in a block the stroke writes itself.
juce::String blockText (const std::vector<juce::int32>& ints, const std::vector<float>& floats)
{
    juce::MemoryBlock block;
    {
        // The stream needs its own scope: it may reserve more room than it uses and trims the
        // block to the written size when it is flushed or destroyed, so encoding has to wait until
        // it is gone.
        juce::MemoryOutputStream out (block, false);
        for (auto v : ints)
            out.writeInt (v);
        for (auto v : floats)
            out.writeFloat (v);
    }
    return block.toBase64Encoding();
}
} // namespace handtintstroketest

using namespace handtintstroketest;

TEST (HandTintStroke, RoundTripsMaskColoursVarianceDiametersAndTheStroke)
{
    const SxHandTintStroke saved = sampleStroke();
    SxPropertySet outer;
    saved.saveToPropertySet (outer, "stroke");

    SxHandTintStroke loaded;
    // The target starts with more colours and fewer diameters than the saved stroke, so loading
    // has to replace both lists; appending or overwriting in place would leave a wrong length.
    loaded.colorMaskColors = { 7u, 8u, 9u, 10u };
    loaded.brushDiameterList = { 1.0f };
    ASSERT_TRUE (loaded.loadFromPropertySet (outer, "stroke"));
    EXPECT_EQ (loaded.colorMaskColors, saved.colorMaskColors);
    EXPECT_EQ (loaded.hueVariance, 0.25f);
    EXPECT_EQ (loaded.brushDiameterList, saved.brushDiameterList);
    ASSERT_EQ (loaded.mLine.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (loaded.mLine[i].x, saved.mLine[i].x);
        EXPECT_EQ (loaded.mLine[i].y, saved.mLine[i].y);
    }
    EXPECT_EQ (loaded.mColor, saved.mColor);
    EXPECT_EQ (loaded.mOpacity, 0.75f);
    EXPECT_EQ (loaded.mDiameter, 24.0f);
    EXPECT_EQ (loaded.mSoftness, 0.5f);
    EXPECT_EQ (loaded.strokeStyle, 2);

    // Kept by value: a copy is a whole, separate record.
    SxHandTintStroke copy = loaded;
    copy.brushDiameterList[0] = 99.0f;
    copy.colorMaskColors.clear();
    EXPECT_EQ (loaded.brushDiameterList[0], 10.0f);
    EXPECT_EQ (loaded.colorMaskColors.size(), 2u);

    // Count 0 empties the colours a stroke had; a set without the key leaves the stroke alone.
    SxHandTintStroke plain;
    // This stroke has one point and no mask colours, so loading it must shrink what the target
    // still holds from the first load.
    plain.mLine = { { 1.0f, 1.0f } };
    SxPropertySet plainOuter;
    plain.saveToPropertySet (plainOuter, "stroke");
    ASSERT_TRUE (loaded.loadFromPropertySet (plainOuter, "stroke"));
    EXPECT_TRUE (loaded.colorMaskColors.empty());
    EXPECT_EQ (loaded.hueVariance, 0.0f);
    ASSERT_TRUE (loaded.loadFromPropertySet (plainOuter, "absent"));
    EXPECT_EQ (loaded.mLine.size(), 1u);
}

TEST (HandTintStroke, WithoutAReadableDiameterBlockEveryPointGetsTheStrokesDiameter)
{
    // "<absent>" is a marker for removing the key and is never stored. "12." declares twelve bytes
    // and carries none, and the last text declares a billion with four characters behind it.
    const juce::String texts[] = { "<absent>", "", "12.", "-4.AAAA", "1000000000.AAAA" };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        SxHandTintStroke five;
        // The stroke has five points and no recorded diameters of its own, so the five entries of
        // 33 expected below can only come from the length of the line and mDiameter.
        five.mLine = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 } };
        five.mDiameter = 33.0f;
        SxPropertySet nested = writtenSet (five);
        if (text == "<absent>")
            nested.removeValue ("brushDiameterList");
        else
            nested.setString ("brushDiameterList", text);
        SxHandTintStroke loaded;
        ASSERT_TRUE (loaded.loadFromPropertySet (wrapped (nested), "stroke"));
        EXPECT_EQ (loaded.brushDiameterList, std::vector<float> (5, 33.0f));
    }
}

TEST (HandTintStroke, RescalingHalvesTheDiameterTheRecordedDiametersAndTheLine)
{
    SxHandTintStroke s = sampleStroke();
    // The new size comes first and the old one second: 500 / 1000 and 400 / 800 both give 0.5,
    // which takes the last point from (50, 60) to (25, 30).
    s.rescale (SxPoint (500.0f, 400.0f), SxPoint (1000.0f, 800.0f));
    EXPECT_EQ (s.mDiameter, 12.0f);
    EXPECT_EQ (s.brushDiameterList, (std::vector<float> { 5.0f, 6.25f, 15.0f }));
    EXPECT_EQ (s.mLine[2].x, 25.0f);
    EXPECT_EQ (s.mLine[2].y, 30.0f);
}

TEST (HandTintStroke, TheWrittenDiameterBlockIsTheCountTheFloatsAndZeroPadding)
{
    const std::vector<std::vector<float>> lists = { {}, { 7.5f }, { 10.0f, 12.5f, 30.0f } };
    for (const auto& list : lists)
    {
        SCOPED_TRACE ((int) list.size());
        SxHandTintStroke s;
        s.brushDiameterList = list;
        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (writtenSet (s).getValue ("brushDiameterList", {})));
        const size_t n = list.size();
        // Four bytes of count, 4n of floats and 4n of zeros. Three diameters make 28 bytes; an
        // empty list still writes its count, 4 bytes. The assertion stops the test before the
        // reads below could run past a shorter block.
        ASSERT_EQ (block.getSize(), 8 * n + 4);
        juce::MemoryInputStream in (block, false);
        EXPECT_EQ (in.readInt(), (int) n);
        for (const float d : list)
            EXPECT_EQ (in.readFloat(), d);
        for (size_t i = 0; i < 4 * n; ++i)
            EXPECT_EQ (in.readByte(), 0) << i;
    }
}

TEST (HandTintStroke, CraftedCountsHoldOnlyWhatTheTextCarries)
{
    struct Case
    {
        const char* name;
        juce::String count;
        int colourKeys; // colours whose keys are present, from index 0
        juce::String diameters;
        size_t expectedColours;
        std::vector<float> expectedDiameters;
    };
    // The shorter of claim and content wins: a count of 20 with three floats gives three, and a
    // count of 1 with two floats gives one, the second float being what the writer would put there
    // as padding. A negative or unreadable colour count gives no colours. A block that decodes but
    // yields no diameters leaves the list empty; only one that cannot be decoded falls back to
    // mDiameter for each of the four points.
    const Case cases[] = {
        { "negative counts", "-5", 2, blockText ({ -3 }, { 1.0f, 2.0f }), 0, {} },
        { "a billion", "1000000000", 2, blockText ({ 1000000000 }, { 1.0f, 2.0f }), 2, { 1.0f, 2.0f } },
        { "int maximum", "2147483647", 3, blockText ({ 2147483647 }, {}), 3, {} },
        { "longer than the text", "7", 2, blockText ({ 20 }, { 4.0f, 5.0f, 6.0f }), 2, { 4.0f, 5.0f, 6.0f } },
        { "a gap", "3", 0, blockText ({ 1 }, { 9.0f }), 0, { 9.0f } },
        { "too big a declared size", "2", 2, "1000000000.AAAA", 2, std::vector<float> (4, 20.0f) },
        { "not a number", "lots", 2, blockText ({ 1 }, { 3.0f, 0.0f }), 0, { 3.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxHandTintStroke source;
        source.mLine = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } };
        source.mDiameter = 20.0f;
        // Each colour is made from its own index, so the check after loading notices a wrong order
        // as well as a wrong number.
        for (int i = 0; i < c.colourKeys; ++i)
            source.colorMaskColors.push_back (sxpixel::makeWord (255, i, i, i));
        SxPropertySet nested = writtenSet (source);
        nested.setString ("count", c.count);
        nested.setString ("brushDiameterList", c.diameters);

        SxHandTintStroke loaded;
        ASSERT_TRUE (loaded.loadFromPropertySet (wrapped (nested), "stroke"));
        EXPECT_EQ (loaded.colorMaskColors.size(), c.expectedColours);
        for (size_t i = 0; i < loaded.colorMaskColors.size(); ++i)
            EXPECT_EQ (loaded.colorMaskColors[i], sxpixel::makeWord (255, (int) i, (int) i, (int) i));
        EXPECT_EQ (loaded.brushDiameterList, c.expectedDiameters);
    }
}

TEST (HandTintStroke, ALongColourListIsCutToTheHardMaximumInOrder)
{
    SxHandTintStroke source;
    // The index is spread over two channels, which keeps the colours distinct for the first 65536
    // entries and so makes a shifted or reordered list visible.
    for (int i = 0; i < maxHandTintMaskColors + 50; ++i)
        source.colorMaskColors.push_back (sxpixel::makeWord (255, i & 0xff, (i >> 8) & 0xff, 7));
    SxPropertySet nested = writtenSet (source);
    nested.setInt ("count", 1000000000);
    SxHandTintStroke loaded;
    ASSERT_TRUE (loaded.loadFromPropertySet (wrapped (nested), "stroke"));
    // The size has to be settled first, because std::equal takes its length from the loaded list
    // and reads as many entries from the source.
    ASSERT_EQ (loaded.colorMaskColors.size(), (size_t) maxHandTintMaskColors);
    EXPECT_TRUE (
        std::equal (loaded.colorMaskColors.begin(), loaded.colorMaskColors.end(), source.colorMaskColors.begin()));
}

TEST (HandTintStroke, AMaskColourWithMissingBytesReadsThemAsZeroAndGapsInsideTheCountStay)
{
    // The stroke has no mask colours, so the keys set below are the only ones. The list reaches to
    // the highest index present below the count: index 0 has only alpha, 1 has nothing and becomes
    // 0, and 2 has only red.
    SxPropertySet nested = writtenSet (SxHandTintStroke());
    nested.setInt ("count", 3);
    nested.setInt ("colorMaskColor2.red", 40);
    nested.setInt ("colorMaskColor0.alpha", 255);
    // Keys the writer never makes (leading zeros, an index past the count) carry nothing.
    nested.setInt ("colorMaskColor05.red", 1);
    nested.setInt ("colorMaskColor3.red", 1);
    SxHandTintStroke loaded;
    ASSERT_TRUE (loaded.loadFromPropertySet (wrapped (nested), "stroke"));
    EXPECT_EQ (loaded.colorMaskColors,
               (std::vector<juce::uint32> { sxpixel::makeWord (255, 0, 0, 0), 0u, sxpixel::makeWord (0, 40, 0, 0) }));
}

TEST (HandTintStroke, APointListBlockTextThatClaimsMoreThanItCarriesIsRefusedUnread)
{
    // Sixteen characters of zero bits naming two gigabytes: the framework's own reader would
    // allocate them all and then find an empty older-form list in them.
    SxPropertySet set;
    set.setString ("line", "2000000000................");
    // The list starts with a point to show that a refused load empties it and does not keep the
    // old contents.
    SxPointList list { { 1.0f, 2.0f } };
    EXPECT_FALSE (loadPointList (set, "line", list));
    EXPECT_TRUE (list.empty());
}
