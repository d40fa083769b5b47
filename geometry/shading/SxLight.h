#pragma once
#include <JuceHeader.h>

class SxPropertySet;

// One light of a 3-D shading: a direction (azimuth and elevation), a colour and strength, and the
// shadow it casts. The shading (SxShading) owns its lights; the light tool edits their fields in
// place.
//
// Colours are pixel words: alpha in the lowest byte, then red, green, blue.
//
// The cached direction is filled by the constructors only. Changing the angles (loading,
// setDirectionFromOffset) leaves it stale on purpose: SxShading::prepare recomputes it before
// every render, and code outside that road calls getDirection.
// The most turns a loaded azimuth may hold either way (any turn is a direction; this keeps the
// angle's float precision).
inline constexpr float maxLightTurns = 1000.0f;

struct SxLight
{
    // Azimuth -0.375, elevation 0.5, light colour alpha 127 and white: the shading's default light.
    SxLight();
    // azimuth in turns (0 along +x, 0.25 along +y), elevation 0 (horizon) .. 1 (straight above).
    SxLight (float azimuth, float elevation, juce::uint32 lightColor);
    // The older form of the same: azimuth = (degrees - 90) / 360, elevation = value / 360.
    static SxLight fromDegrees (float azimuthDegrees, float elevationValue, juce::uint32 lightColor);

    SxLight (const SxLight&) = default;
    SxLight& operator= (const SxLight&) = default;
    virtual ~SxLight() = default;

    // A nested set with every key of the saved form, stored as property-list text under key. The
    // direction cache and the working values are not saved.
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key) const;
    // A missing key leaves the light as it was; keys missing inside read as 0, the upper elevation
    // modifier as 1. Colour components wrap into their byte (256 reads as 0). Numbers are held to
    // the light tool's ranges: strengths, elevation, feather and modifiers 0..1, shadow height
    // 0..15, shadow radius 0..25, azimuth within maxLightTurns either way; a value that is no
    // number reads as a missing one.
    virtual void loadFromPropertySet (const SxPropertySet& set, const juce::String& key);

    // The unit vector towards the light, from the angles and the elevation modifiers (double
    // precision, narrowed to float). Does not store it.
    void getDirection (float out[3]) const noexcept;

    // The inverse of the light tool's handle placement: (x, y) is an offset from the image's
    // centre in units of half its width and height (divided by 1.4142133 first when scaled). The
    // light sits straight above at (0, 0) and on the horizon from length 0.99999 on. Exactly (0, 0)
    // keeps the azimuth, which has no value there. The direction cache is not refreshed.
    static void setDirectionFromOffset (SxLight& light, float x, float y, bool scaled) noexcept;

    int lightType = 0; // 0 directional, 1 spot (a soft disc of light on the image)
    float azimuth = -0.375f;
    float elevation = 0.5f;
    juce::uint32 lightColor = 0xffffff7fu;
    float lightStrength = 0.5f;
    juce::uint32 shadowColor = 0x000000ffu;
    float shadowStrength = 0.6f;
    float shadowHeight = 10.0f;
    float shadowRadius = 10.0f;
    float featherDistance = 0.375f;
    float direction[3] = { 0.0f, 0.0f, 0.0f };
    // The working colour SxShading::prepare writes: intensity (alpha times strength), red, green,
    // blue.
    float workIntensity = 0.0f;
    float workRed = 0.0f;
    float workGreen = 0.0f;
    float workBlue = 0.0f;
    bool selected = false;
    float lightElevationLowerModifier = 0.0f;
    float lightElevationUpperModifier = 1.0f;
};
