// Saved placements, detail ellipses, placed pictures and bubbles from damaged or hostile files:
// every number read back is finite and within its field's range before the items use it, and a
// bubble takes a bounded text.
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "tools/geometry/SxEllipse.h"
#include "tools/geometry/SxPlacement.h"
#include "tools/placement/SxBubbleItem.h"
#include "tools/placement/SxBubbleText.h"
#include "tools/placement/SxFunItem.h"
#include "tools/placement/SxFunItemRecord.h"
#include "support/PropertySetPairs.h"
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace savedrecordstest
{
bool finitePoint (const SxPoint& p)
{
    return std::isfinite (p.x) && std::isfinite (p.y) && std::abs (p.x) <= maxRecordCoordinate &&
           std::abs (p.y) <= maxRecordCoordinate;
}
} // namespace savedrecordstest

using namespace savedrecordstest;

// A placement scale of plus or minus infinity, or stored sizes that blow the fit up, once reached
// the corner and bounds conversions unchecked.
TEST (SavedRecords, PlacementNumbersAreFiniteAndInRange)
{
    struct Case
    {
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        { "transform.scale.x", "inf" },  { "transform.scale.y", "-inf" },     { "transform.center.x", "3e38" },
        { "transform.center.y", "nan" }, { "transform.orientation", "1e30" }, { "origImageSize.x", "1e-30" },
        { "origImageSize.y", "-1e-38" }, { "transform.scale.x", "1e39" },
    };
    for (int mode : { 0, 1, 3 })
        for (const auto& c : cases)
        {
            SxPropertySet nested = stringSet ({ { "origImageSize.x", "1500" },
                                                { "origImageSize.y", "1000" },
                                                { "transform.center.x", "700" },
                                                { "transform.center.y", "400" },
                                                { "transform.scale.x", "300" },
                                                { "transform.scale.y", "200" } });
            nested.setString (c.key, c.stored);
            SxPropertySet set;
            set.setValue ("p", nested.createPlistXml().get());
            SxPlacement placement;
            placement.loadFromPropertySet (set, "p", SxPoint (1500.0f, 1000.0f), mode);
            SCOPED_TRACE (juce::String (c.key) + " = " + c.stored + ", mode " + juce::String (mode));
            EXPECT_TRUE (finitePoint (placement.centre));
            EXPECT_TRUE (finitePoint (placement.size));
            EXPECT_TRUE (std::isfinite (placement.orientation));
            EXPECT_LE (std::abs (placement.orientation), maxPlacementOrientation);
            for (const SxPoint* corner :
                 { &placement.corner0, &placement.corner1, &placement.corner2, &placement.corner3 })
                EXPECT_TRUE (std::isfinite (corner->x) && std::isfinite (corner->y));
            const FloatBox bounds = placement.getBounds();
            EXPECT_TRUE (std::isfinite (bounds.left) && std::isfinite (bounds.right));
        }

    // An infinite scale held at the record's range, a finite one as it was.
    SxPropertySet nested = stringSet ({ { "transform.scale.x", "-inf" }, { "transform.scale.y", "40" } });
    SxPropertySet set;
    set.setValue ("p", nested.createPlistXml().get());
    SxPlacement placement;
    placement.loadFromPropertySet (set, "p", SxPoint (1000.0f, 1000.0f), 1);
    EXPECT_EQ (placement.size.x, 0.0f);
    EXPECT_EQ (placement.size.y, 40.0f);
}

// 3e38 is a float, but not one a picture can use: radii and centres beyond the record range and
// numbers beyond the float range are held there.
TEST (SavedRecords, EllipseNumbersAreHeldToTheRecordRange)
{
    const auto set = stringSet ({ { "ellipseXValue", "3e38" },
                                  { "ellipseYValue", "-1e39" },
                                  { "ellipseRadiusXValue", "inf" },
                                  { "ellipseRadiusYValue", "250" },
                                  { "mOrientation", "1e300" },
                                  { "ellipseXValue1", "nan" },
                                  { "ellipseRadiusXValue1", "-3e38" },
                                  { "mOrientation1", "0.5" } });
    const SxEllipse first = loadEllipseRecord (set, 0);
    EXPECT_EQ (first.centre.x, maxRecordCoordinate);
    EXPECT_EQ (first.centre.y, -maxRecordCoordinate);
    EXPECT_EQ (first.radius.x, 0.0f);
    EXPECT_EQ (first.radius.y, 250.0f);
    EXPECT_EQ (first.orientation, maxEllipseOrientation);
    const SxEllipse second = loadEllipseRecord (set, 1);
    EXPECT_EQ (second.centre.x, 0.0f);
    EXPECT_EQ (second.radius.x, -maxRecordCoordinate);
    EXPECT_EQ (second.orientation, 0.5);

    // What loaded is drawn without a fault.
    for (SxEllipse e : { first, second })
    {
        e.rescale (SxPoint (64.0f, 48.0f), SxPoint (1000.0f, 1000.0f), 1);
        e.updateCache();
        SxImageAlphaByte mask (64, 48);
        e.renderMask (mask, false, true);
        const FloatBox bounds = e.getBounds();
        EXPECT_TRUE (std::isfinite (bounds.left) && std::isfinite (bounds.bottom));
    }
}

TEST (SavedRecords, FunItemNumbersAreFiniteAndInRange)
{
    struct Case
    {
        const char* key;
        const char* stored;
    };
    for (const auto& c :
         { Case { "scaleX", "inf" }, Case { "scaleY", "1e39" }, Case { "centerX", "nan" }, Case { "centerY", "-3e38" },
           Case { "orientation", "inf" }, Case { "imageSize.x", "1e-40" }, Case { "imageSize.y", "1e-30" } })
    {
        SxPropertySet set = stringSet ({ { "imageSize.x", "1500" },
                                         { "imageSize.y", "1000" },
                                         { "scaleX", "300" },
                                         { "scaleY", "200" },
                                         { "centerX", "700" },
                                         { "centerY", "400" } });
        set.setString (c.key, c.stored);
        SxFunItem item;
        item.loadFromSettings (set, SxPoint (900.0f, 600.0f));
        SCOPED_TRACE (juce::String (c.key) + " = " + c.stored);
        EXPECT_TRUE (finitePoint (item.centre));
        EXPECT_TRUE (finitePoint (item.size));
        EXPECT_TRUE (std::isfinite (item.orientation));
        EXPECT_LE (std::abs (item.orientation), maxPlacementOrientation);
    }

    const auto record = readFunItemRecord (stringSet ({ { "scaleX", "-inf" }, { "orientation", "1e30" } }), SxPoint());
    EXPECT_EQ (record.size.x, 0.0f);
    EXPECT_EQ (record.orientation, maxPlacementOrientation);
    EXPECT_TRUE (record.freeFormAspect);
}

// A text of megabytes took minutes to fit: a bubble keeps and lays out its first
// maxBubbleTextCharacters characters, loaded, typed or handed to the layout directly.
TEST (SavedRecords, BubbleTextIsBounded)
{
    juce::String words;
    for (int i = 0; i < 3000; ++i)
        words << "word" << i << " ";
    const juce::String oneWord = juce::String::repeatedString ("x", 500000);

    SxBubbleItem bubble;
    bubble.loadFromSettings (stringSet ({ { "text", words }, { "alignmentMode", "7" } }), SxPoint (400.0f, 200.0f));
    EXPECT_EQ (bubble.text, words.substring (0, maxBubbleTextCharacters));
    EXPECT_EQ (bubble.alignmentMode, 2);
    bubble.loadFromSettings (stringSet ({ { "text", oneWord }, { "alignmentMode", "-3" } }), SxPoint (400.0f, 200.0f));
    EXPECT_EQ (bubble.text.length(), maxBubbleTextCharacters);
    EXPECT_EQ (bubble.alignmentMode, 0);

    // The limit counts characters, not bytes.
    const juce::String accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 3000);
    EXPECT_EQ (limitBubbleText (accented).length(), maxBubbleTextCharacters);
    EXPECT_EQ (limitBubbleText ("short"), "short");

    // The layout never looks past the limit: a word beyond it is not laid out.
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    const juce::String beyond = juce::String::repeatedString ("a ", maxBubbleTextCharacters / 2) + "LAST";
    const auto layout = layoutBubbleText (beyond, font, { 0.0f, 0.0f, 100000.0f, 100000.0f }, 100000);
    EXPECT_FALSE (layout.lines.joinIntoString (" ").contains ("LAST"));
    SxBubbleTextLayout fitted;
    fitBubbleFontHeight (oneWord, font, { 0.0f, 0.0f, 200.0f, 100.0f }, &fitted);
    ASSERT_EQ (fitted.lines.size(), 1);
    EXPECT_EQ (fitted.lines[0].length(), maxBubbleTextCharacters);
}
