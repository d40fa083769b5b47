/*
 * Pins down how a light turns its angles into a direction, which values its constructors give, how
 * an offset from a centre sets the angles, and how the fields are saved and loaded. Azimuth counts
 * full turns, with 0 at +x and 0.25 at +y; elevation runs from 0 at the horizon to 1 straight
 * above. Saving nests the fields under a key chosen by the caller, and loading has to use the same
 * key to find them.
 */
#include "geometry/shading/SxLight.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <cmath>

namespace lighttest
{
// Alpha goes in the lowest byte and blue in the highest: (200, 10, 20, 30) gives 0x1e140ac8.
constexpr juce::uint32 lightWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// Sets every stored field to something other than the default constructor's value, so a field that
// saving or loading skips shows up as a difference. The four bytes within each colour differ too,
// which exposes swapped channels.
SxLight unusualLight()
{
    SxLight light (0.125f, 0.75f, lightWord (200, 10, 20, 30));
    light.lightType = 1;
    light.lightStrength = 0.8f;
    light.shadowColor = lightWord (90, 1, 2, 3);
    light.shadowStrength = 0.3f;
    light.shadowHeight = 7.0f;
    light.shadowRadius = 21.0f;
    light.featherDistance = 0.625f;
    light.selected = true;
    light.lightElevationLowerModifier = 0.25f;
    light.lightElevationUpperModifier = 0.5f;
    return light;
}

// Compares exactly, floats included, so values such as 0.8f must survive the saved form unchanged.
// The cached direction is not compared; it follows from the angles and has no key of its own when
// saved.
void expectSameStoredFields (const SxLight& a, const SxLight& b)
{
    EXPECT_EQ (a.lightType, b.lightType);
    EXPECT_EQ (a.azimuth, b.azimuth);
    EXPECT_EQ (a.elevation, b.elevation);
    EXPECT_EQ (a.lightColor, b.lightColor);
    EXPECT_EQ (a.lightStrength, b.lightStrength);
    EXPECT_EQ (a.shadowColor, b.shadowColor);
    EXPECT_EQ (a.shadowStrength, b.shadowStrength);
    EXPECT_EQ (a.shadowHeight, b.shadowHeight);
    EXPECT_EQ (a.shadowRadius, b.shadowRadius);
    EXPECT_EQ (a.featherDistance, b.featherDistance);
    EXPECT_EQ (a.selected, b.selected);
    EXPECT_EQ (a.lightElevationLowerModifier, b.lightElevationLowerModifier);
    EXPECT_EQ (a.lightElevationUpperModifier, b.lightElevationUpperModifier);
}
} // namespace lighttest

using namespace lighttest;

TEST (Light, DirectionFollowsTheAnglesAndTheElevationModifiers)
{
    struct Case
    {
        float azimuth, elevation, lower, upper;
        float x, y, z;
    };
    const float half = std::sqrt (0.5f);
    // In the last row azimuth -0.375 is -135 degrees and elevation 0.5 is 45 degrees, so x =
    // cos(-135) * cos(45) = -0.7071 * 0.7071 = -0.5, and z = sin(45). At elevation 1 the
    // horizontal part vanishes, so azimuth 0.3 has no effect.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },      { 0.25f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.5f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f },     { 0.3f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { 0.0f, 0.0f, 0.5f, 1.0f, half, 0.0f, half }, // the lower modifier lifts the horizon to 45 degrees
        { -0.375f, 0.5f, 0.0f, 1.0f, -0.5f, -0.5f, half },
    };
    for (const auto& c : cases)
    {
        SxLight light (c.azimuth, c.elevation, lightWord (255, 255, 255, 255));
        // The modifiers change after construction, so getDirection has to work from the current
        // fields; the direction cached by the constructor would still lie on the horizon in the
        // row with lower modifier 0.5.
        light.lightElevationLowerModifier = c.lower;
        light.lightElevationUpperModifier = c.upper;
        float d[3];
        light.getDirection (d);
        EXPECT_NEAR (d[0], c.x, 1e-6f) << c.azimuth << " " << c.elevation << " " << c.lower;
        EXPECT_NEAR (d[1], c.y, 1e-6f) << c.azimuth << " " << c.elevation << " " << c.lower;
        EXPECT_NEAR (d[2], c.z, 1e-6f) << c.azimuth << " " << c.elevation << " " << c.lower;
    }
    // The constructor caches the direction of its own angles.
    const SxLight light (0.25f, 0.0f, 0);
    EXPECT_NEAR (light.direction[1], 1.0f, 1e-6f);
}

TEST (Light, ConstructorsGiveTheDefaults)
{
    const SxLight light;
    EXPECT_EQ (light.lightType, 0);
    EXPECT_EQ (light.azimuth, -0.375f);
    EXPECT_EQ (light.elevation, 0.5f);
    EXPECT_EQ (light.lightColor, lightWord (127, 255, 255, 255));
    EXPECT_EQ (light.lightStrength, 0.5f);
    EXPECT_EQ (light.shadowColor, lightWord (255, 0, 0, 0));
    EXPECT_EQ (light.shadowStrength, 0.6f);
    EXPECT_EQ (light.shadowHeight, 10.0f);
    EXPECT_EQ (light.shadowRadius, 10.0f);
    EXPECT_EQ (light.featherDistance, 0.375f);
    EXPECT_FALSE (light.selected);
    EXPECT_EQ (light.lightElevationLowerModifier, 0.0f);
    EXPECT_EQ (light.lightElevationUpperModifier, 1.0f);
    EXPECT_NEAR (light.direction[2], std::sqrt (0.5f), 1e-6f);

    // Degrees from the top, elevation in 360ths.
    const auto fromDegrees = SxLight::fromDegrees (180.0f, 90.0f, lightWord (1, 2, 3, 4));
    EXPECT_FLOAT_EQ (fromDegrees.azimuth, 0.25f);
    EXPECT_FLOAT_EQ (fromDegrees.elevation, 0.25f);
    EXPECT_EQ (fromDegrees.lightColor, lightWord (1, 2, 3, 4));
    EXPECT_EQ (fromDegrees.shadowRadius, 10.0f);
}

TEST (Light, OffsetFromTheCentreGivesAzimuthAndElevation)
{
    // The distance from the centre is capped at 0.99999 before acos, so a point on or beyond the
    // rim ends just above the horizon: acos(0.99999) = 0.00447, divided by half pi, is 0.00285.
    const float horizon = (float) (std::acos ((double) 0.99999f) / 1.5707963267948966);
    struct Case
    {
        float x, y;
        bool scaled;
        float azimuth, elevation;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, false, 0.0f, horizon },      { 0.0f, 1.0f, false, 0.25f, horizon },
        { -1.0f, 0.0f, false, 0.5f, horizon },     { 0.0f, -1.0f, false, -0.25f, horizon },
        { 1.4142133f, 0.0f, true, 0.0f, horizon }, { 2.0f, 0.0f, false, 0.0f, horizon }, // beyond the rim: on it
        { 0.0f, 0.5f, false, 0.25f, 2.0f / 3.0f }, // acos(0.5) is a third of a half turn
    };
    for (const auto& c : cases)
    {
        SxLight light;
        SxLight::setDirectionFromOffset (light, c.x, c.y, c.scaled);
        EXPECT_NEAR (light.azimuth, c.azimuth, 1e-6f) << c.x << ", " << c.y;
        EXPECT_NEAR (light.elevation, c.elevation, 1e-6f) << c.x << ", " << c.y;
    }
    EXPECT_NEAR (horizon, 0.00285f, 1e-5f);

    // The centre itself: straight above, the azimuth kept.
    SxLight light (0.125f, 0.2f, 0);
    SxLight::setDirectionFromOffset (light, 0.0f, 0.0f, true);
    EXPECT_EQ (light.elevation, 1.0f);
    EXPECT_EQ (light.azimuth, 0.125f);
}

TEST (Light, SavedFormRoundTripsEveryStoredField)
{
    const auto original = unusualLight();
    SxPropertySet set;
    original.saveToPropertySet (set, "light0");

    SxLight loaded;
    loaded.loadFromPropertySet (set, "light0");
    expectSameStoredFields (original, loaded);

    auto nested = set.getChildPlist ("light0");
    for (const char* key :
         { "lightType", "lightDirection.azimuth", "lightDirection.elevation", "lightColor.red", "lightColor.green",
           "lightColor.blue", "lightColor.alpha", "lightStrength", "shadowColor.red", "shadowColor.green",
           "shadowColor.blue", "shadowColor.alpha", "shadowStrength", "shadowHeight", "shadowRadius", "featherDistance",
           "selected", "lightElevationLowerModifier", "lightElevationUpperModifier" })
        EXPECT_TRUE (nested.containsKey (key)) << key;
    // Thirteen stored fields make 19 keys because each of the two colours is split into four: 11 +
    // 8. The exact count also catches an extra key.
    EXPECT_EQ (nested.getAllProperties().size(), 19);
    EXPECT_EQ (nested.getValue ("lightColor.red"), "10");
    EXPECT_EQ (nested.getValue ("lightColor.alpha"), "200");
    EXPECT_EQ (nested.getValue ("selected"), "1");
}

TEST (Light, LoadingReadsMissingKeysAsZeroAndWrapsColourBytes)
{
    SxPropertySet nested;
    nested.setFloat ("lightColor.red", 256.0f);   // wraps to 0
    nested.setFloat ("lightColor.green", 300.7f); // truncated, then wrapped: 44
    nested.setFloat ("lightColor.alpha", -1.0f);  // 255
    nested.setFloat ("lightStrength", 0.25f);
    SxPropertySet set;
    set.setChildPlist ("light", nested);

    // Starts from non-default values, so a field that the load left alone could not pass for a
    // zero read from a missing key.
    SxLight light = unusualLight();
    light.loadFromPropertySet (set, "light");
    EXPECT_EQ (light.lightColor, lightWord (255, 0, 44, 0));
    EXPECT_EQ (light.lightStrength, 0.25f);
    EXPECT_EQ (light.lightType, 0);
    EXPECT_EQ (light.azimuth, 0.0f);
    EXPECT_EQ (light.shadowRadius, 0.0f);
    EXPECT_FALSE (light.selected);
    EXPECT_EQ (light.lightElevationLowerModifier, 0.0f);
    // The upper modifier is the exception among the missing keys: it becomes 1, neither 0 nor the
    // earlier 0.5.
    EXPECT_EQ (light.lightElevationUpperModifier, 1.0f);

    // Nothing under the key: the light stays as it was.
    SxLight untouched = unusualLight();
    untouched.loadFromPropertySet (set, "absent");
    expectSameStoredFields (unusualLight(), untouched);
}
