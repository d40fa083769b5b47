/*
 * Turns the stored settings of a material and its lights into the working values that lighting a
 * relief reads, samples bump heights, and saves, loads and copies the list of lights. The shading
 * owns its lights, so copying, assigning and loading all build fresh SxLight objects.
 * SxShading::prepare works in a fixed order: light directions and colours, then the ambient terms,
 * then a probe pixel sent through shadePixel to find the gain, then the values taken from the
 * image size. bumpAt relies on what SxMaterial::prepare left behind, while the shadow steps read a
 * light's stored settings and need no prepare.
 */
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>

//==============================================================================
void SxMaterial::prepare (FloatPlane* plane, bool unscaled) noexcept
{
    heightField = plane;
    bumpUnscaled = unscaled;
    // Roughness lowers both results: 0 gives e = 9, exponent 81 and gain 3, while 1 gives e = 2.5,
    // exponent 6.25 and gain 1.5.
    const float e = ((1.0f - (roughness * 0.65f + 0.2f)) + 0.1f) * 10.0f;
    specularExponent = e * e;
    specularGain = (1.0f - roughness * 0.75f) * 2.0f + 1.0f;
    imageScale = plane != nullptr ? (float) std::max (plane->width, plane->height) / 1024.0f : 1.0f;
}

float SxMaterial::bumpAt (float x, float y, float width, float height) const noexcept
{
    if (bumpTexture == nullptr)
        return 0.0f;
    // The warp must come before the lookup, since it moves the point at which the texture is read.
    if (bumpWarp != 0.0f && heightField != nullptr)
        warpByHeight (x, y, *heightField, bumpWarp);
    const float tw = (float) bumpTexture->width, th = (float) bumpTexture->height;
    float u, v;
    if (bumpTiled)
    {
        // Dividing by imageScale keeps the tiles in proportion to the height field: at bumpScale
        // 0.5, 100 image pixels span 200 texture pixels on a 1024 field and 100 on a 2048 one.
        u = std::fmod ((x + bumpOffsetX) / bumpScale / imageScale, tw);
        v = std::fmod ((y + bumpOffsetY) / bumpScale / imageScale, th);
    }
    else
    {
        u = tw / width * x;
        v = th / height * y;
    }
    u = juce::jlimit (0.0f, tw, u);
    v = juce::jlimit (0.0f, th, v);
    juce::uint8 s = 0;
    bumpTexture->sample (s, u, v, 1);
    // A texture byte of 255 at strength 0.3 gives 0.2295 unscaled and about 0.31 with the 1.35
    // factor.
    return (bumpUnscaled ? 1.0f : 1.35f) * 0.03f * (float) s * bumpStrength * 0.1f;
}

void warpByHeight (float& x, float& y, const FloatPlane& plane, float amount) noexcept
{
    if (plane.width <= 0 || plane.height <= 0)
        return;
    // The coordinate is limited as a float first, because converting a float beyond the int range
    // is undefined. The outer limit then picks a pixel inside the plane.
    const int px = juce::jlimit (0, plane.width - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, x));
    const int py = juce::jlimit (0, plane.height - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, y));
    const float h = plane.getLinePointer (py)[px];
    const float cx = (float) plane.width * 0.5f, cy = (float) plane.height * 0.5f;
    const auto keepInside = [] (float v, int size)
    { return v < 0.0f ? 0.0f : (v >= (float) size ? (float) (size - 1) : v); };
    // The shift is proportional to the distance from the centre and zero at the centre itself.
    // With width 200, x = 150, height 1 and amount 1 the point moves by 0.5 * 2.75 towards the
    // centre, to 148.625.
    x = keepInside (x - (x - cx) / cx * h * 2.75f * amount, plane.width);
    y = keepInside (y - (y - cy) / cy * h * 2.75f * amount, plane.height);
}

//==============================================================================
namespace
{
const char* const ambientKeys[4] = { "ambientLight.alpha", "ambientLight.red", "ambientLight.green",
                                     "ambientLight.blue" };
// Indexes into ambientKeys, which are also byte positions in the colour word, so alpha is written
// last. Loading finds the keys by name and does not depend on this order.
const int ambientSavedOrder[4] = { 1, 2, 3, 0 };

// Keeps the low byte of the truncated number, so 256 gives 0 and -1 gives 255. The range test
// comes first because the 64-bit conversion is undefined for values that do not fit.
juce::uint32 shadingStoredByte (double value) noexcept
{
    if (! std::isfinite (value) || std::abs (value) >= 9.0e18)
        return 0;
    return (juce::uint32) ((juce::int64) value & 0xff);
}

float byteAsUnit (juce::uint32 word, int index) noexcept
{
    return (float) sxpixel::byteOf (word, index) / 255.0f;
}

juce::String lightKey (int index)
{
    return "light" + juce::String (index);
}
} // namespace

SxShading::SxShading()
{
    lights.push_back (std::make_unique<SxLight>());
    lights.back()->selected = true;
}

SxShading::SxShading (const SxShading& other)
{
    copySettingsFrom (other);
}

SxShading& SxShading::operator= (const SxShading& other)
{
    if (this != &other)
    {
        // copySettingsFrom appends lights and clears nothing, so the old ones must go first. The
        // self test above matters for the same reason: clearing would destroy the very lights
        // about to be copied.
        removeAllLights();
        copySettingsFrom (other);
    }
    return *this;
}

SxShading::~SxShading() = default;

void SxShading::copySettingsFrom (const SxShading& other)
{
    ambientLight = other.ambientLight;
    caustic = other.caustic;
    highlightWidth = other.highlightWidth;
    edgeIlliminate = other.edgeIlliminate;
    depth = other.depth;
    imageScale = other.imageScale;
    imageWidth = other.imageWidth;
    imageHeight = other.imageHeight;
    illuminateAsTranslucent = other.illuminateAsTranslucent;
    surfaceColor = other.surfaceColor;
    useSurfaceColor = other.useSurfaceColor;
    normalZ = other.normalZ;
    for (const auto& light : other.lights)
        addLight (*light).selected = false;
}

void SxShading::removeAllLights()
{
    lights.clear();
}

SxLight& SxShading::addLight (const SxLight& light)
{
    // Each light has its own allocation, so the returned reference survives later growth of the
    // list and ends only when that light is removed.
    lights.push_back (std::make_unique<SxLight> (light));
    return *lights.back();
}

void SxShading::saveToPropertySet (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    for (int byteIndex : ambientSavedOrder)
        set.setFloat (ambientKeys[byteIndex], (float) sxpixel::byteOf (ambientLight, byteIndex));
    set.setFloat ("caustic", caustic);
    set.setFloat ("highlightWidth", highlightWidth);
    set.setBool ("edgeIlliminate", edgeIlliminate);
    set.setBool ("illuminateAsTranslucent", illuminateAsTranslucent);
    set.setInt ("lightCount", (int) lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        lights[i]->saveToPropertySet (set, lightKey ((int) i));
    const auto xml = set.createPlistXml();
    parent.setValue (key, xml.get());
}

void SxShading::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key)
{
    const auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return;
    // Settings that saveToPropertySet does not write, such as depth and surfaceColor, keep their
    // present values through a load.
    SxPropertySet set;
    set.loadFromPlist (*xml);
    juce::uint32 ambient = 0;
    for (int byteIndex = 0; byteIndex < 4; ++byteIndex)
        ambient |= shadingStoredByte (set.getDoubleValue (ambientKeys[byteIndex], 0.0)) << (8 * byteIndex);
    ambientLight = ambient;
    caustic = recordFloat (set, "caustic", 0.0f, 0.0f, maxShadingCaustic);
    highlightWidth = recordFloat (set, "highlightWidth", 0.0f, 0.0f, 1.0f);
    edgeIlliminate = set.getIntValue ("edgeIlliminate", 0) != 0;
    illuminateAsTranslucent = set.getIntValue ("illuminateAsTranslucent", 0) != 0;
    const int count = std::min (set.getIntValue ("lightCount", 0), maxShadingLights);
    removeAllLights();
    for (int i = 0; i < count && set.containsKey (lightKey (i)); ++i)
    {
        auto light = std::make_unique<SxLight>();
        light->loadFromPropertySet (set, lightKey (i));
        lights.push_back (std::move (light));
    }
}

//==============================================================================
void SxShading::prepare (const SxImageRgbaBytes& image, bool normaliseGain)
{
    constexpr float pi = 3.141592f;
    for (auto& light : lights)
    {
        const float lower = light->lightElevationLowerModifier, upper = light->lightElevationUpperModifier;
        // The elevation runs between the two modifiers as a share of a right angle: modifiers 0
        // and 1 with elevation 0.5 give 45 degrees. The direction built from it has length 1.
        const float el = (lower + (upper - lower) * light->elevation) * pi / 2.0f;
        const float az = light->azimuth * 2.0f * pi;
        light->direction[0] = std::cos (az) * std::cos (el);
        light->direction[1] = std::sin (az) * std::cos (el);
        light->direction[2] = std::sin (el);

        light->workRed = byteAsUnit (light->lightColor, 1);
        light->workGreen = byteAsUnit (light->lightColor, 2);
        light->workBlue = byteAsUnit (light->lightColor, 3);
        light->workIntensity = byteAsUnit (light->lightColor, 0) * light->lightStrength;
        if (light->lightType == 0)
        {
            // The intensity carries the strength twice: once above, once here.
            const float s = light->lightStrength / 0.75f;
            light->workRed *= s;
            light->workGreen *= s;
            light->workBlue *= s;
            light->workIntensity *= s;
        }
        else
        {
            light->workIntensity *= 0.7f;
        }
    }

    const float a = byteAsUnit (ambientLight, 0);
    ambientAlpha = a;
    ambientRed = byteAsUnit (ambientLight, 1) * a;
    ambientGreen = byteAsUnit (ambientLight, 2) * a;
    ambientBlue = byteAsUnit (ambientLight, 3) * a;

    gain = 1.0f;
    if (normaliseGain)
    {
        // The probe needs the directions, working colours and ambient terms from above, so it
        // cannot move earlier. If it comes back with a mean of 80, the gain becomes 64 / 80 = 0.8;
        // shadePixel itself does not apply the gain.
        juce::uint32 probe = sxpixel::makeWord (255, 64, 64, 64);
        const float facingViewer[3] = { 0.0f, 0.0f, 1.0f };
        shadePixel (probe, facingViewer);
        const int mean = (sxpixel::byteOf (probe, 1) + sxpixel::byteOf (probe, 2) + sxpixel::byteOf (probe, 3)) / 3;
        // A scene that leaves the probe black has no level to keep: the gain stays 1.
        if (mean != 0)
            gain = 64.0f / (float) mean;
    }

    imageScale = (float) std::max (image.width, image.height) / 1024.0f;
    // Larger images get a smaller value: at depth 1, a longest side of 1024 gives 0.2 and one of
    // 2048 gives 0.1.
    normalZ = 0.2f / imageScale / depth;
    imageWidth = (float) image.width;
    imageHeight = (float) image.height;
}

void SxShading::shadePixel (juce::uint32& pixel, const float n[3]) const noexcept
{
    const float A = byteAsUnit (pixel, 0), R = byteAsUnit (pixel, 1), G = byteAsUnit (pixel, 2),
                B = byteAsUnit (pixel, 3);
    float a = A * ambientAlpha, r = R * ambientRed, g = G * ambientGreen, b = B * ambientBlue;
    for (const auto& light : lights)
    {
        // Only type 0 lights have a term that depends on direction alone; the others add nothing
        // here, nor to the gain.
        if (light->lightType != 0)
            continue;
        const float d = n[0] * light->direction[0] + n[1] * light->direction[1] + n[2] * light->direction[2];
        if (d > 0.0f)
        {
            a += A * light->workIntensity * d;
            r += R * light->workRed * d;
            g += G * light->workGreen * d;
            b += B * light->workBlue * d;
        }
    }
    using sxpixel::truncToByte;
    // Negative sums are raised to 0 and the bytes are truncated, not rounded.
    pixel = sxpixel::makeWord (truncToByte (std::max (0.0f, a + A) * 255.0f), truncToByte (std::max (0.0f, r) * 255.0f),
                               truncToByte (std::max (0.0f, g) * 255.0f), truncToByte (std::max (0.0f, b) * 255.0f));
}

namespace
{
// cos(az) t length and sin(az) t length: the shadow of a relief of height length under the light.
void shadowStepOf (const SxLight& light, float length, float step[2]) noexcept
{
    // The lower modifier is raised to at least 0.35, which limits how long shadows get. With
    // modifiers 0 and 1 and elevation 0, f is 0.35 and t is tan(58.5 degrees), about 1.63; at
    // elevation 1 the shadow shrinks to almost nothing.
    const float lower = std::max (light.lightElevationLowerModifier, 0.35f);
    const float f = (light.lightElevationUpperModifier - lower) * light.elevation + lower;
    const float t = std::min (std::tan ((1.0f - f) * 3.141592f * 0.5f), 10.0f);
    const float az = light.azimuth * 3.141592f * 2.0f;
    step[0] = std::cos (az) * t * length;
    step[1] = std::sin (az) * t * length;
}
} // namespace

void SxShading::shadowStep (float offset[2], float length, int lightIndex) const noexcept
{
    float step[2];
    shadowStepOf (*lights[(size_t) lightIndex], length, step);
    // The old offset is subtracted from the step, so a second call with the same length and light
    // restores it. lightIndex must name an existing light, as it is not checked.
    offset[0] = step[0] - offset[0];
    offset[1] = step[1] - offset[1];
}

float SxShading::shadowStepBack (float offset[2], float length, int lightIndex) const noexcept
{
    float step[2];
    shadowStepOf (*lights[(size_t) lightIndex], length, step);
    offset[0] -= step[0];
    offset[1] -= step[1];
    return step[1];
}
