/*
 * Converts a light between its stored angles, a unit direction, a handle offset and a saved
 * property set. getDirection computes the vector from the angles and modifiers, and the
 * constructors use it to fill the cache. Saving and loading go through a nested set whose colour
 * components are handled byte by byte with shared key tables.
 */
#include "geometry/shading/SxLight.h"
#include "imagecore/pixels/SxPoint.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>

namespace
{
// The position of a key is the byte index of its component in the pixel word, so both colour
// functions shift by 8 times the index. The order must stay alpha, red, green, blue.
const char* const lightColourKeys[4] = { "lightColor.alpha", "lightColor.red", "lightColor.green", "lightColor.blue" };
const char* const shadowColourKeys[4] = { "shadowColor.alpha", "shadowColor.red", "shadowColor.green",
                                          "shadowColor.blue" };
// Saved in the order red, green, blue, alpha: the byte indexes of a pixel word.
const int savedByteOrder[4] = { 1, 2, 3, 0 };

// Each component is saved as a number from 0 to 255: 0xffffff7f writes 255 for red, green and
// blue, then 127 for alpha.
void saveColour (SxPropertySet& set, const char* const keys[4], juce::uint32 colour)
{
    for (int byteIndex : savedByteOrder)
        set.setFloat (keys[byteIndex], (float) ((colour >> (8 * byteIndex)) & 0xffu));
}

// A stored number truncated toward zero into a byte, wrapping as a cast to a byte would; values
// that are not numbers or lie far outside any integer read as 0 rather than overflowing.
juce::uint32 storedByte (double value) noexcept
{
    // The limit lies just under 2 to the 63rd, about 9.22e18, beyond which the cast to int64 would
    // be undefined.
    if (! std::isfinite (value) || std::abs (value) >= 9.0e18)
        return 0;
    // The mask does the wrapping: 300.7 becomes 300 and then 44, and -1 becomes 255.
    return (juce::uint32) ((juce::int64) value & 0xff);
}

// A missing component reads as 0, so a colour with no keys at all loads as 0, alpha included.
juce::uint32 loadColour (const SxPropertySet& set, const char* const keys[4])
{
    juce::uint32 colour = 0;
    for (int byteIndex = 0; byteIndex < 4; ++byteIndex)
        colour |= storedByte (set.getDoubleValue (keys[byteIndex], 0.0)) << (8 * byteIndex);
    return colour;
}
} // namespace

SxLight::SxLight()
{
    // The member initialisers have run by now, so the angles and modifiers that getDirection reads
    // are already set.
    getDirection (direction);
}

SxLight::SxLight (float az, float el, juce::uint32 colour)
    : azimuth (az)
    , elevation (el)
    , lightColor (colour)
{
    getDirection (direction);
}

// -45 degrees with an elevation value of 180 gives azimuth -0.375 and elevation 0.5, the same
// angles as the default light.
SxLight SxLight::fromDegrees (float azimuthDegrees, float elevationValue, juce::uint32 colour)
{
    return SxLight ((azimuthDegrees - 90.0f) / 360.0f, elevationValue / 360.0f, colour);
}

void SxLight::getDirection (float out[3]) const noexcept
{
    // Elevation is spread between the two modifiers and taken as a fraction of a right angle,
    // without the 0.35 floor that the projected shadows apply. The default light stands at 45
    // degrees, giving roughly (-0.5, -0.5, 0.707).
    const double el = ((double) (lightElevationUpperModifier - lightElevationLowerModifier) * (double) elevation +
                       (double) lightElevationLowerModifier) *
                      3.141592653589793 * 0.5;
    const double az = (double) azimuth * 6.283185307179586;
    out[0] = (float) (std::cos (az) * std::cos (el));
    out[1] = (float) (std::sin (az) * std::cos (el));
    out[2] = (float) std::sin (el);
    // The vector already has nearly unit length; this removes the error left by narrowing to
    // float.
    normalizeVector3 (out);
}

// The offset's length is the cosine of the elevation angle and its direction is the azimuth. For
// (0.5, 0) the angle is 60 degrees, so elevation becomes about 0.667 and azimuth 0. The elevation
// modifiers are not taken into account.
void SxLight::setDirectionFromOffset (SxLight& light, float x, float y, bool scaled) noexcept
{
    if (scaled)
    {
        x /= 1.4142133f;
        y /= 1.4142133f;
    }
    const float d = std::sqrt (x * x + y * y);
    // The cap keeps acos within its domain for offsets outside the unit circle; elevation then
    // bottoms out near 0.003 rather than at 0.
    const float c = d < 0.0f ? 0.0f : std::min (0.99999f, d);
    light.elevation = (float) (std::acos ((double) c) / 1.5707963267948966);
    if (d > 0.0f)
    {
        const float inverse = 1.0f / d;
        x *= inverse;
        y *= inverse;
        light.azimuth = (float) (std::atan2 ((double) y, (double) x) / 6.283185307179586);
    }
}

// The names written here must match those in loadFromPropertySet, because a key that is not found
// there silently takes its fallback.
void SxLight::saveToPropertySet (SxPropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setInt ("lightType", lightType);
    nested.setFloat ("lightDirection.azimuth", azimuth);
    nested.setFloat ("lightDirection.elevation", elevation);
    saveColour (nested, lightColourKeys, lightColor);
    nested.setFloat ("lightStrength", lightStrength);
    saveColour (nested, shadowColourKeys, shadowColor);
    nested.setFloat ("shadowStrength", shadowStrength);
    nested.setFloat ("shadowHeight", shadowHeight);
    nested.setFloat ("shadowRadius", shadowRadius);
    nested.setFloat ("featherDistance", featherDistance);
    nested.setInt ("selected", selected ? 1 : 0);
    nested.setFloat ("lightElevationLowerModifier", lightElevationLowerModifier);
    nested.setFloat ("lightElevationUpperModifier", lightElevationUpperModifier);
    const auto xml = nested.createPlistXml();
    set.setValue (key, xml.get());
}

void SxLight::loadFromPropertySet (const SxPropertySet& set, const juce::String& key)
{
    const auto xml = set.getXmlValue (key);
    // Returning before any assignment is what keeps the light unchanged when the key is absent.
    if (xml == nullptr)
        return;
    SxPropertySet nested;
    nested.loadFromPlist (*xml);
    // Every number within the range the light tool gives it (the angles in turns and fractions of a
    // right angle), so a damaged file cannot reach the shadow blurs and marches with a radius or
    // strength no integer holds; one that is no number reads as absent.
    const auto number = [&nested] (const char* name, float fallback, float low, float high)
    { return recordFloat (nested, name, fallback, low, high); };
    lightType = nested.getIntValue ("lightType", 0);
    azimuth = number ("lightDirection.azimuth", 0.0f, -maxLightTurns, maxLightTurns);
    elevation = number ("lightDirection.elevation", 0.0f, 0.0f, 1.0f);
    // Colours bypass the range helper because their components wrap instead of being clamped.
    lightColor = loadColour (nested, lightColourKeys);
    lightStrength = number ("lightStrength", 0.0f, 0.0f, 1.0f);
    shadowColor = loadColour (nested, shadowColourKeys);
    // The fallbacks are not the constructor's defaults: a missing shadowStrength loads as 0, not
    // 0.6.
    shadowStrength = number ("shadowStrength", 0.0f, 0.0f, 1.0f);
    shadowHeight = number ("shadowHeight", 0.0f, 0.0f, 15.0f);
    shadowRadius = number ("shadowRadius", 0.0f, 0.0f, 25.0f);
    featherDistance = number ("featherDistance", 0.0f, 0.0f, 1.0f);
    selected = nested.getIntValue ("selected", 0) != 0;
    lightElevationLowerModifier = number ("lightElevationLowerModifier", 0.0f, 0.0f, 1.0f);
    // Falling back to 1 keeps the full elevation range when both modifiers are missing; 0 would
    // put every such light on the horizon.
    lightElevationUpperModifier = number ("lightElevationUpperModifier", 1.0f, 0.0f, 1.0f);
}
