// Saved records from damaged or hostile files: strokes, lights and shadings. Every number read
// back is finite and within its field's range, and the renderers take what loaded without running
// out of memory or converting a number no integer holds.
#include "geometry/shading/SxShading.h"
#include "geometry/strokes/BrushDabs.h"
#include "geometry/strokes/PointListBlocks.h"
#include "geometry/strokes/SxHandTintStroke.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/PropertySetPairs.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace hostilerecordstest
{
// Spans the limits a conversion can meet: 2147483648 is one past the largest int, 3e38 still fits
// a float, 1e39 and 1e308 fit only a double, and the last is no finite number at all.
const char* const hugeNumbers[] = { "11600", "30000", "2147483648", "1e9", "3e38", "1e39", "1e308", "inf" };
} // namespace hostilerecordstest

using namespace hostilerecordstest;

// A diameter of about 11600 pixels or more once made the stroke renderers' dab allocation throw.
TEST (HostileRecords, StrokeDiametersAreLimitedToWhatTheRenderersDraw)
{
    // A single point in the middle of the 40 by 40 mask, so the pixel tested below lies under the
    // centre of its dab.
    SxPointList line;
    line.emplace_back (20.0f, 20.0f);
    SxPropertySet points;
    savePointList (points, "mLine", line);
    const juce::String mLine = points.getValue ("mLine", {});

    struct Case
    {
        const char* stored;
        float diameter;
    };
    std::vector<Case> cases;
    // A finite number that is too big stops at the maximum, even 1e308, which no float holds.
    // Infinity counts as no number and gives 50, as NaN does. This is unlike the crease record,
    // where a number beyond the float range takes the default.
    for (const char* huge : hugeNumbers)
        cases.push_back ({ huge, std::strcmp (huge, "inf") == 0 ? 50.0f : maxStrokeDiameter });
    cases.push_back ({ "nan", 50.0f });
    cases.push_back ({ "-inf", 50.0f });
    cases.push_back ({ "-30", 0.0f });
    cases.push_back ({ "24", 24.0f });
    for (const auto& c : cases)
    {
        SxStroke stroke;
        ASSERT_TRUE (
            stroke.loadFromPropertySet (nestedRecord ("k", { { "mLine", mLine }, { "mDiameter", c.stored } }), "k"));
        EXPECT_EQ (stroke.mDiameter, c.diameter) << c.stored;

        SxImageAlphaByte mask (40, 40);
        EXPECT_NO_THROW (renderStrokesToMask (mask, SxStrokeList { stroke })) << c.stored;
        // Of the cases here only "-30", held to 0, is excluded; a stroke without width need not
        // mark the mask.
        if (c.diameter >= 2.0f)
        {
            EXPECT_GT (mask.getLinePointer (20)[20], 0) << c.stored;
        }
    }
}

TEST (HostileRecords, StrokeNumbersAndPointsAreHeldToTheirRanges)
{
    SxPointList line;
    // Mixes both kinds of bad number in one point: infinities and NaN, which have no nearest value
    // in range, and a finite weight of 1e30, which does.
    SxPoint wild (INFINITY, NAN);
    wild.weight = 1.0e30f;
    wild.extra1 = -INFINITY;
    line.push_back (wild);
    line.emplace_back (5.0f, -3.0e38f);
    SxPropertySet points;
    savePointList (points, "mLine", line);

    SxStroke stroke;
    ASSERT_TRUE (stroke.loadFromPropertySet (
        nestedRecord ("k",
                      { { "mLine", points.getValue ("mLine", {}) }, { "mOpacity", "1e300" }, { "mSoftness", "nan" } }),
        "k"));
    EXPECT_EQ (stroke.mOpacity, 255.0f);
    EXPECT_EQ (stroke.mSoftness, 1.0f);
    // A point with bad numbers is repaired and not dropped, so the line keeps its length and
    // order.
    ASSERT_EQ (stroke.mLine.size(), 2u);
    EXPECT_EQ (stroke.mLine[0].x, 0.0f); // no finite number
    EXPECT_EQ (stroke.mLine[0].y, 0.0f);
    EXPECT_EQ (stroke.mLine[0].weight, maxRecordCoordinate);
    EXPECT_EQ (stroke.mLine[0].extra1, 0.0f);
    EXPECT_EQ (stroke.mLine[1].x, 5.0f);
    // -3.0e38 is finite, so it stops at the negative limit and keeps its sign, where an infinity
    // would have become 0.
    EXPECT_EQ (stroke.mLine[1].y, -maxRecordCoordinate);
}

TEST (HostileRecords, HandTintDiametersAreLimitedLikeTheStrokes)
{
    SxHandTintStroke saved;
    saved.mLine = { SxPoint (1.0f, 2.0f), SxPoint (3.0f, 4.0f), SxPoint (5.0f, 6.0f), SxPoint (7.0f, 8.0f) };
    // One diameter for each of the four points. A bad entry has to keep its place, since dropping
    // it would pair the 12 with the wrong point.
    saved.brushDiameterList = { 30000.0f, INFINITY, NAN, 12.0f };
    saved.hueVariance = 7.0f;
    saved.setDiameter (1.0e9f);
    SxPropertySet set;
    saved.saveToPropertySet (set, "k");

    SxHandTintStroke loaded;
    ASSERT_TRUE (loaded.loadFromPropertySet (set, "k"));
    // The stroke's own diameter and the recorded ones share one upper limit, but differ for
    // infinity and NaN: a recorded one becomes 0, while the diameter of an SxStroke above becomes
    // 50.
    EXPECT_EQ (loaded.getDiameter(), maxStrokeDiameter);
    EXPECT_EQ (loaded.hueVariance, 1.0f);
    ASSERT_EQ (loaded.brushDiameterList.size(), 4u);
    EXPECT_EQ (loaded.brushDiameterList[0], maxStrokeDiameter);
    EXPECT_EQ (loaded.brushDiameterList[1], 0.0f); // no finite number: no dab
    EXPECT_EQ (loaded.brushDiameterList[2], 0.0f);
    EXPECT_EQ (loaded.brushDiameterList[3], 12.0f);
}

// The light tool's ranges hold for loaded lights; a value that is no number reads as missing.
TEST (HostileRecords, LightNumbersAreHeldToTheToolsRanges)
{
    // The field is a pointer to member, so one loop can check a different float of the light in
    // each row.
    struct Case
    {
        const char* key;
        const char* stored;
        float SxLight::*field;
        float expected;
    };
    // A value that is no number gives what a lacking key gives: 0 for most of these fields, but 1
    // for the upper elevation modifier. Finite values go to the nearest end of the range, so a
    // radius of 1e308 becomes 25 while "inf" becomes 0. The azimuth is limited but not wrapped
    // into one turn: -2.5 stays -2.5.
    const Case cases[] = {
        { "shadowRadius", "inf", &SxLight::shadowRadius, 0.0f },
        { "shadowRadius", "1e308", &SxLight::shadowRadius, 25.0f },
        { "shadowRadius", "-4", &SxLight::shadowRadius, 0.0f },
        { "shadowRadius", "12", &SxLight::shadowRadius, 12.0f },
        { "shadowStrength", "nan", &SxLight::shadowStrength, 0.0f },
        { "shadowStrength", "40", &SxLight::shadowStrength, 1.0f },
        { "shadowHeight", "3e38", &SxLight::shadowHeight, 15.0f },
        { "lightStrength", "-1e9", &SxLight::lightStrength, 0.0f },
        { "featherDistance", "9", &SxLight::featherDistance, 1.0f },
        { "lightDirection.azimuth", "1e30", &SxLight::azimuth, maxLightTurns },
        { "lightDirection.azimuth", "-2.5", &SxLight::azimuth, -2.5f },
        { "lightDirection.elevation", "nan", &SxLight::elevation, 0.0f },
        { "lightDirection.elevation", "4", &SxLight::elevation, 1.0f },
        { "lightElevationLowerModifier", "-inf", &SxLight::lightElevationLowerModifier, 0.0f },
        { "lightElevationUpperModifier", "nan", &SxLight::lightElevationUpperModifier, 1.0f },
        { "lightElevationUpperModifier", "1e9", &SxLight::lightElevationUpperModifier, 1.0f },
    };
    for (const auto& c : cases)
    {
        // A new light for each row, so no value is left over from the row before.
        SxLight light;
        light.loadFromPropertySet (nestedRecord ("k", { { c.key, c.stored } }), "k");
        EXPECT_EQ (light.*c.field, c.expected) << c.key << " = " << c.stored;
    }
}

TEST (HostileRecords, ShadingHoldsItsNumbersAndItsLightCount)
{
    SxPropertySet nested;
    nested.setString ("caustic", "inf");
    nested.setString ("highlightWidth", "-3e38");
    nested.setInt ("lightCount", 1000000);
    SxLight light;
    light.shadowRadius = 7.0f;
    // More lights are really stored than are allowed, so it is the maximum that ends the loading
    // and not a key that runs out.
    for (int i = 0; i < maxShadingLights + 5; ++i)
        light.saveToPropertySet (nested, "light" + juce::String (i));
    SxPropertySet outer;
    outer.setValue ("k", nested.createPlistXml().get());

    SxShading shading;
    shading.loadFromPropertySet (outer, "k");
    EXPECT_EQ (shading.caustic, 0.0f);
    EXPECT_EQ (shading.highlightWidth, 0.0f);
    EXPECT_EQ (shading.getNumLights(), maxShadingLights);
    // A radius of 7 shows that the light was read from its record and not just created to fill the
    // count.
    EXPECT_EQ (shading.lights[3]->shadowRadius, 7.0f);

    // A finite caustic goes to its maximum, where the infinity of the first load gave 0. The
    // second load goes into the same shading and has to replace that 0.
    nested.setString ("caustic", "1e30");
    outer.setValue ("k", nested.createPlistXml().get());
    shading.loadFromPropertySet (outer, "k");
    EXPECT_EQ (shading.caustic, maxShadingCaustic);
}

// The cast shadows take a light set in code as well: an infinite radius blurs as the widest one,
// and a strength that is no number casts no shadow.
TEST (HostileRecords, CastShadowsTakeWildLightsWithoutFault)
{
    // A ridge 6 high across columns 21 to 27 of a level plane gives the low light something to
    // cast a shadow with.
    FloatPlane relief (48, 32);
    for (int i = 0; i < 48 * 32; ++i)
        relief.data[i] = (i % 48 > 20 && i % 48 < 28) ? 6.0f : 0.0f;
    SxImageRgbaBytes original (48, 32);
    original.fill (sxpixel::makeWord (255, 200, 180, 160));

    SxShading shading;
    SxLight& light = *shading.lights[0];
    light.elevation = 0.2f;
    // Only the strength is wild in this first call; the radius of 4 is an ordinary one, so an
    // unchanged picture is due to the strength alone.
    light.shadowStrength = NAN;
    light.shadowRadius = 4.0f;
    SxImageRgbaBytes image (original);
    shading.castShadows (image, nullptr, relief, 40.0f);
    EXPECT_TRUE (image.hasSamePixels (original));

    light.shadowStrength = 1.0f;
    for (float radius : { INFINITY, 1.0e30f, 1.0e6f })
    {
        light.shadowRadius = radius;
        // Each radius starts again from the unshaded picture; otherwise the shadow of an earlier
        // round would satisfy the check below.
        SxImageRgbaBytes wide (original);
        EXPECT_NO_THROW (shading.castShadows (wide, nullptr, relief, 40.0f)) << radius;
        // Not throwing is not enough: the shadow must still be there, so a radius that is too big
        // may not simply switch it off.
        EXPECT_FALSE (wide.hasSamePixels (original)) << radius;
    }
}
