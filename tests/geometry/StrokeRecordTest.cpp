#include "geometry/strokes/PointListBlocks.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <vector>

namespace strokerecordtest
{
SxPoint pointWith (float x, float y, float weight, float e1, float e2, float e3)
{
    SxPoint p (x, y);
    p.weight = weight;
    p.extra1 = e1;
    p.extra2 = e2;
    p.extra3 = e3;
    return p;
}

bool sameBits (const SxPoint& a, const SxPoint& b)
{
    return std::memcmp (&a, &b, sizeof (SxPoint)) == 0;
}

// A block written by hand, in the form older files hold, stored as the set's base-64 text.
void storeBlock (SxPropertySet& set, const juce::String& key, const std::vector<juce::int32>& ints,
                 const std::vector<float>& floats)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        for (auto v : ints)
            out.writeInt (v);
        for (auto v : floats)
            out.writeFloat (v);
    }
    set.setString (key, block.toBase64Encoding());
}

// A list of strokes told apart by their opacity (0, 1, 2, ...).
SxStrokeList numberedStrokes (int n)
{
    SxStrokeList strokes ((size_t) n);
    for (int i = 0; i < n; ++i)
        strokes[(size_t) i].mOpacity = (float) i;
    return strokes;
}

std::vector<int> orderOf (const SxStrokeList& strokes)
{
    std::vector<int> order;
    for (const auto& s : strokes)
        order.push_back ((int) s.mOpacity);
    return order;
}
} // namespace strokerecordtest

using namespace strokerecordtest;

TEST (StrokeRecord, DefaultsAndTakingOverAPointList)
{
    const SxStroke plain;
    EXPECT_EQ (plain.getDiameter(), 10.0f);
    EXPECT_EQ (plain.getSoftness(), 1.0f);
    EXPECT_EQ (plain.getOpacity(), 1.0f);
    EXPECT_EQ (plain.strokeStyle, 0);
    EXPECT_EQ (plain.getColor(), 0xffffffffu);

    SxPointList line { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 9, 10 } };
    SxStroke taken (line, 0x11223344u, 0.25f);
    EXPECT_TRUE (line.empty());
    ASSERT_EQ (taken.mLine.size(), 5u);
    EXPECT_EQ (taken.getDiameter(), 10.0f);
    EXPECT_EQ (taken.getSoftness(), 1.0f);

    // A copy owns its own points.
    SxStroke copy = taken;
    copy.mLine[0].x = 99.0f;
    EXPECT_EQ (taken.mLine[0].x, 1.0f);
}

TEST (StrokeRecord, PointListBlocksRoundTripBitForBit)
{
    const std::vector<SxPointList> lists {
        {},
        { pointWith (1.5f, -2.25f, 1.0f, 0.5f, 0.0f, 0.0f),
          pointWith (3.0e7f, 1.0e-30f, 0.3f, -0.0f, 7.0f, 1.0f / 3.0f) },
    };
    for (const auto& list : lists)
    {
        SxPropertySet set;
        savePointList (set, "line", list);
        SxPointList back { { 9, 9 } };
        ASSERT_TRUE (loadPointList (set, "line", back));
        ASSERT_EQ (back.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_TRUE (sameBits (back[i], list[i])) << i;
    }
    // The empty list is the 8-byte block 258, 0.
    SxPropertySet set;
    savePointList (set, "line", {});
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (set.getValue ("line", {})));
    ASSERT_EQ (block.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 258u);
}

TEST (StrokeRecord, OlderPointListFormsLoad)
{
    SxPropertySet set;
    // A count and x, y pairs (and no trailing floats): weight 1 and zero extras.
    storeBlock (set, "pairs", { 2 }, { 4.5f, 5.5f, -1.0f, 8.0f });
    SxPointList pairs;
    ASSERT_TRUE (loadPointList (set, "pairs", pairs));
    ASSERT_EQ (pairs.size(), 2u);
    EXPECT_TRUE (sameBits (pairs[1], pointWith (-1.0f, 8.0f, 1.0f, 0.0f, 0.0f, 0.0f)));

    // The nested set of Count and Item=<i>ValueX / ValueY keys, in order.
    SxPropertySet nested;
    nested.setInt ("Count", 3);
    for (int i = 0; i < 3; ++i)
    {
        nested.setFloat ("Item=" + juce::String (i) + "ValueX", (float) i * 10.0f);
        nested.setFloat ("Item=" + juce::String (i) + "ValueY", (float) i + 0.5f);
    }
    set.setValue ("nested", nested.createPlistXml().get());
    SxPointList items;
    ASSERT_TRUE (loadPointList (set, "nested", items));
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (sameBits (items[2], pointWith (20.0f, 2.5f, 1.0f, 0.0f, 0.0f, 0.0f)));

    SxPointList missing { { 1, 1 } };
    EXPECT_TRUE (loadPointList (set, "absent", missing));
    EXPECT_TRUE (missing.empty());
}

TEST (StrokeRecord, ACountBeyondItsBlockIsRefused)
{
    struct Case
    {
        const char* name;
        std::vector<juce::int32> ints;
        std::vector<float> floats;
    };
    const Case cases[] = {
        { "six-float count one too many", { 258, 2 }, std::vector<float> (6, 1.0f) },
        { "huge six-float count", { 258, 0x7fffffff }, {} },
        { "negative count", { 258, -5 }, {} },
        { "pairs count one too many", { 3 }, { 1, 2, 3, 4 } },
        { "huge pairs count", { 0x40000000 }, { 1, 2 } },
    };
    for (const auto& c : cases)
    {
        SxPropertySet set;
        storeBlock (set, "line", c.ints, c.floats);
        SxPointList list { { 1, 1 } };
        EXPECT_FALSE (loadPointList (set, "line", list)) << c.name;
        EXPECT_TRUE (list.empty()) << c.name;
    }
    // A stroke whose point list is damaged is refused whole and left as it was.
    {
        SxPropertySet strokeSet, strokeNested;
        storeBlock (strokeNested, "mLine", { 258, 1000 }, std::vector<float> (12, 1.0f));
        strokeNested.setFloat ("mDiameter", 3.0f);
        strokeSet.setValue ("stroke", strokeNested.createPlistXml().get());
        SxPointList line { { 4, 5 } };
        SxStroke kept (line, 0x11223344u, 0.5f);
        EXPECT_FALSE (kept.loadFromPropertySet (strokeSet, "stroke"));
        EXPECT_EQ (kept.mLine.size(), 1u);
        EXPECT_EQ (kept.mDiameter, 10.0f);
        EXPECT_EQ (kept.mColor, 0x11223344u);
    }

    SxPropertySet set;
    SxPropertySet nested;
    nested.setInt ("Count", 100000000);
    set.setValue ("nested", nested.createPlistXml().get());
    SxPointList list;
    EXPECT_FALSE (loadPointList (set, "nested", list));
}

TEST (StrokeRecord, StrokeSavesAndLoadsItsFields)
{
    SxPointList line { pointWith (1.25f, 2.5f, 0.75f, 0.5f, 0.0f, 0.0f), pointWith (100.0f, -3.0f, 1, 0, 0, 0) };
    SxStroke stroke (line, sxpixel::makeWord (200, 10, 20, 30), 0.5f);
    stroke.mDiameter = 33.0f;
    stroke.mSoftness = 0.25f;
    stroke.strokeStyle = 1;
    SxPropertySet set;
    stroke.saveToPropertySet (set, "stroke");

    SxStroke back;
    ASSERT_TRUE (back.loadFromPropertySet (set, "stroke"));
    EXPECT_EQ (back.mColor, stroke.mColor);
    EXPECT_EQ (back.mOpacity, 0.5f);
    EXPECT_EQ (back.mDiameter, 33.0f);
    EXPECT_EQ (back.mSoftness, 0.25f);
    EXPECT_EQ (back.strokeStyle, 1);
    ASSERT_EQ (back.mLine.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE (sameBits (back.mLine[i], stroke.mLine[i]));

    // Absent keys take the reader's defaults: the diameter is 50 there, not the record's 10.
    SxPropertySet bare;
    bare.setValue ("stroke", SxPropertySet().createPlistXml().get());
    SxStroke fromBare;
    fromBare.mColor = 0;
    ASSERT_TRUE (fromBare.loadFromPropertySet (bare, "stroke"));
    EXPECT_EQ (fromBare.mDiameter, 50.0f);
    EXPECT_EQ (fromBare.mColor, 0xffffffffu);

    // No document under the key leaves the stroke as it was.
    SxStroke untouched;
    untouched.mDiameter = 7.0f;
    EXPECT_TRUE (untouched.loadFromPropertySet (bare, "other"));
    EXPECT_EQ (untouched.mDiameter, 7.0f);
}

TEST (StrokeRecord, RescaleStretchesEachAxisAndTheDiameterByWidth)
{
    SxPointList line { { 800, 600 }, { 100, 50 } };
    SxStroke stroke (line, 0xffffffffu, 1.0f);
    stroke.mDiameter = 40.0f;
    SxStroke halved = stroke;
    halved.rescale ({ 400, 300 }, { 800, 600 });
    EXPECT_EQ (halved.mLine[0].x, 400.0f);
    EXPECT_EQ (halved.mLine[0].y, 300.0f);
    EXPECT_EQ (halved.mDiameter, 20.0f);
    SxStroke narrowed = stroke;
    narrowed.rescale ({ 400, 600 }, { 800, 600 });
    EXPECT_EQ (narrowed.mLine[1].x, 50.0f);
    EXPECT_EQ (narrowed.mLine[1].y, 50.0f);
    EXPECT_EQ (narrowed.mDiameter, 20.0f);
}

TEST (StrokeRecord, ShuffleKeepsTheLastStrokeAndRepeatsBySeed)
{
    for (int seed = 0; seed < 50; ++seed)
    {
        auto two = numberedStrokes (2);
        shuffleStrokes (two, seed);
        EXPECT_EQ (orderOf (two), (std::vector<int> { 0, 1 })) << seed;

        auto many = numberedStrokes (7);
        shuffleStrokes (many, seed);
        EXPECT_EQ (orderOf (many).back(), 6) << seed;
        auto again = numberedStrokes (7);
        shuffleStrokes (again, seed);
        EXPECT_EQ (orderOf (many), orderOf (again)) << seed;
    }
    // The list is reordered at all for some seed.
    bool moved = false;
    for (int seed = 0; seed < 10 && ! moved; ++seed)
    {
        auto many = numberedStrokes (7);
        shuffleStrokes (many, seed);
        moved = orderOf (many) != orderOf (numberedStrokes (7));
    }
    EXPECT_TRUE (moved);
}

TEST (StrokeRecord, SamplingTakesTheMiddlePointClampedIntoThePicture)
{
    SxImageRgbaBytes picture (8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel (sxpixel::makeWord (100 + y, x, y, 7), x, y);

    struct Case
    {
        SxPointList line;
        int x, y;
    };
    const std::vector<Case> cases {
        { { { -5.7f, 3.2f } }, 0, 3 },
        { { { 18.0f, 0.0f } }, 7, 0 },
        { { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }, 2, 2 }, // four points: point 2
        { { { 0, 0 }, { 4.9f, 5.9f }, { 7, 7 } }, 4, 5 },     // three points: point 1, truncated
    };
    SxStrokeList strokes;
    for (const auto& c : cases)
    {
        SxPointList line = c.line;
        strokes.emplace_back (line, 0u, 1.0f);
    }
    strokes.emplace_back(); // no points: keeps its colour
    sampleStrokeColors (picture, strokes);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (strokes[i].mColor, picture.getPixel (cases[i].x, cases[i].y)) << i;
    EXPECT_EQ (strokes.back().mColor, 0xffffffffu);
}

TEST (StrokeRecord, PixelUnderReadsOnlyInsideAndPixelNearestClampsInto)
{
    SxImageRgbaBytes picture (8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel (sxpixel::makeWord (100 + y, x, y, 7), x, y);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Expected columns and rows; -1 stands for the 0 that pixelUnder returns outside.
    struct Case
    {
        float x, y;
        int underX, underY, nearX, nearY;
    };
    const std::vector<Case> cases {
        { 3.9f, 2.2f, 3, 2, 3, 2 },    { -0.5f, 1.0f, 0, 1, 0, 1 }, // truncated toward zero
        { -1.0f, 1.0f, -1, -1, 0, 1 }, { 8.0f, 5.99f, -1, -1, 7, 5 }, { 1.0e30f, -1.0e30f, -1, -1, 7, 0 },
        { nan, 2.0f, -1, -1, 0, 2 },   { 7.99f, 5.99f, 7, 5, 7, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (pixelUnder (picture, c.x, c.y), c.underX < 0 ? 0u : picture.getPixel (c.underX, c.underY));
        EXPECT_EQ (pixelNearest (picture, c.x, c.y), picture.getPixel (c.nearX, c.nearY));
    }

    const SxImageRgbaBytes empty (0, 0);
    for (const float v : { -0.5f, 0.0f, 3.0f })
    {
        EXPECT_EQ (pixelUnder (empty, v, v), 0u) << v;
        EXPECT_EQ (pixelNearest (empty, v, v), 0u) << v;
    }
}
