/*
 * Checks the lighting model in the stages a scene goes through. Settings and lights are first
 * stored, loaded or copied; prepare then derives working values such as directions, scaled colours
 * and the gain; shadePixel uses those on single pixels, so each test calls prepare before it. The
 * material's bump look-up and the shadow steps are tested directly from the fields they read.
 * Colours are packed words with the alpha in the lowest byte, which the helpers build and take
 * apart.
 */
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>

namespace shadingmodeltest
{
// Each part must be within 0 to 255, as nothing masks it. The casts come before the shifts because
// 255 << 24 does not fit a signed int. shadeWord (51, 255, 0, 255) is 0xff00ff33.
constexpr juce::uint32 shadeWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
// Index 0 is the alpha, 1 red, 2 green and 3 blue.
int shadeByte (juce::uint32 w, int i)
{
    return (int) ((w >> (8 * i)) & 0xff);
}

// A scene with every stored field away from its default and two different lights.
SxShading unusualShading()
{
    SxShading shading;
    shading.ambientLight = shadeWord (90, 10, 20, 30);
    shading.caustic = 0.4f;
    shading.highlightWidth = 0.7f;
    shading.edgeIlliminate = true;
    shading.illuminateAsTranslucent = true;
    shading.lights[0]->azimuth = 0.1f;
    shading.lights[0]->lightColor = shadeWord (200, 255, 128, 0);
    // addLight returns a reference to the light inside the scene, so the settings below reach the
    // scene that is returned.
    auto& spot = shading.addLight (SxLight (0.6f, 0.2f, shadeWord (255, 1, 2, 3)));
    spot.lightType = 1;
    spot.featherDistance = 0.5f;
    spot.lightElevationLowerModifier = 0.1f;
    return shading;
}

// Only settings that survive a save are compared; working values such as the gain, and the
// selection, are left to the tests themselves.
void expectSameStoredSettings (const SxShading& a, const SxShading& b)
{
    EXPECT_EQ (a.ambientLight, b.ambientLight);
    EXPECT_EQ (a.caustic, b.caustic);
    EXPECT_EQ (a.highlightWidth, b.highlightWidth);
    EXPECT_EQ (a.edgeIlliminate, b.edgeIlliminate);
    EXPECT_EQ (a.illuminateAsTranslucent, b.illuminateAsTranslucent);
    // This has to stop the function, because the loop indexes both lists by the count of a. It
    // ends only this helper; the calling test goes on.
    ASSERT_EQ (a.getNumLights(), b.getNumLights());
    for (int i = 0; i < a.getNumLights(); ++i)
    {
        const auto &p = *a.lights[(size_t) i], &q = *b.lights[(size_t) i];
        EXPECT_EQ (p.lightType, q.lightType) << i;
        EXPECT_EQ (p.azimuth, q.azimuth) << i;
        EXPECT_EQ (p.elevation, q.elevation) << i;
        EXPECT_EQ (p.lightColor, q.lightColor) << i;
        EXPECT_EQ (p.featherDistance, q.featherDistance) << i;
        EXPECT_EQ (p.lightElevationLowerModifier, q.lightElevationLowerModifier) << i;
    }
}
} // namespace shadingmodeltest

using namespace shadingmodeltest;

TEST (ShadingMaterial, RoughnessGivesExponentAndGain)
{
    struct Case
    {
        float roughness, exponent, gain;
    };
    // The three points fit an exponent of (9 - 6.5 r) squared and a gain of 3 - 1.5 r. At
    // roughness 0.5 that is 5.75 * 5.75 = 33.0625 and 2.25, so a rougher surface gets a wider and
    // weaker highlight.
    for (const auto& c : { Case { 1.0f, 6.25f, 1.5f }, Case { 0.0f, 81.0f, 3.0f }, Case { 0.5f, 33.0625f, 2.25f } })
    {
        SxMaterial material;
        material.roughness = c.roughness;
        material.prepare (nullptr, false);
        EXPECT_NEAR (material.specularExponent, c.exponent, 1e-4f) << c.roughness;
        EXPECT_NEAR (material.specularGain, c.gain, 1e-6f) << c.roughness;
        EXPECT_EQ (material.imageScale, 1.0f);
    }
    FloatPlane plane (2048, 100);
    SxMaterial material;
    material.prepare (&plane, true);
    EXPECT_EQ (material.imageScale, 2.0f);
    // The material keeps the pointer itself and no copy, so the plane has to outlive its use by
    // the material.
    EXPECT_EQ (material.heightField, &plane);
    EXPECT_TRUE (material.bumpUnscaled);
}

TEST (ShadingMaterial, BumpLookUpsClampToTheTextureAndScaleTheHeight)
{
    // A texture whose first column is 200 and last column 40.
    SxImageAlphaByte texture (8, 4);
    // All rows are alike, so the result depends on the column alone.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            texture.getLinePointer (y)[x] = (juce::uint8) (x == 0 ? 200 : (x == 7 ? 40 : 100));
    SxMaterial material;
    EXPECT_EQ (material.bumpAt (3.0f, 3.0f, 10.0f, 10.0f), 0.0f); // no texture, no bump
    material.bumpTexture = &texture;
    // The expected height for a texture byte s. For 200 it is 0.18 with factor 1 and 0.243 with
    // factor 1.35.
    const auto height = [] (float s, float factor) { return factor * 0.03f * s * 0.3f * 0.1f; };

    material.bumpTiled = true;
    // A negative position keeps its sign through the remainder and clamps to column 0.
    EXPECT_FLOAT_EQ (material.bumpAt (-3.0f, 0.0f, 10.0f, 10.0f), height (200, 1.35f));
    // The flag takes away the factor 1.35 and leaves the rest of the formula as it was.
    material.bumpUnscaled = true;
    EXPECT_FLOAT_EQ (material.bumpAt (-3.0f, 0.0f, 10.0f, 10.0f), height (200, 1.0f));

    // Stretched: x = width reaches u = 8, the texture's size, which reads its last column.
    material.bumpTiled = false;
    EXPECT_FLOAT_EQ (material.bumpAt (10.0f, 0.0f, 10.0f, 10.0f), height (40, 1.0f));
    EXPECT_FLOAT_EQ (material.bumpAt (0.0f, 0.0f, 10.0f, 10.0f), height (200, 1.0f));
}

TEST (ShadingMaterial, WarpByHeightPushesFromTheCentreAndStaysInside)
{
    FloatPlane plane (100, 50);
    // The height is 1 everywhere, so the shift depends only on the position and the amount.
    for (int i = 0; i < 100 * 50; ++i)
        plane.data[i] = 1.0f;
    float x = 50.0f, y = 25.0f;
    warpByHeight (x, y, plane, 0.1f);
    EXPECT_EQ (x, 50.0f); // the centre does not move
    EXPECT_EQ (y, 25.0f);
    // The shift grows with the distance from the centre as a share of half the size. Here x is 25
    // / 50 = 0.5 of the way out and moves by half of 0.275, while y is at the very edge and moves
    // by all of it.
    x = 75.0f;
    y = 0.0f;
    warpByHeight (x, y, plane, 0.1f);
    EXPECT_NEAR (x, 75.0f - 0.5f * 0.275f, 1e-4f); // pulled towards the centre
    EXPECT_NEAR (y, 0.275f, 1e-5f);
    x = 99.0f;
    y = 10.0f;
    // A negative amount reverses the direction, and this one is large enough to leave the plane,
    // where a look-up would read outside the data.
    warpByHeight (x, y, plane, -10.0f); // pushed out, kept on the last column
    EXPECT_EQ (x, 99.0f);
}

TEST (ShadingModel, DefaultShadingStoresTheDocumentedKeys)
{
    SxShading shading;
    ASSERT_EQ (shading.getNumLights(), 1);
    EXPECT_TRUE (shading.lights[0]->selected);
    SxPropertySet parent;
    shading.saveToPropertySet (parent, "shading");
    auto set = parent.getChildPlist ("shading");
    EXPECT_EQ (set.getValue ("ambientLight.red"), "255");
    EXPECT_EQ (set.getValue ("ambientLight.green"), "255");
    EXPECT_EQ (set.getValue ("ambientLight.blue"), "255");
    EXPECT_EQ (set.getValue ("ambientLight.alpha"), "127");
    EXPECT_EQ (set.getValue ("caustic"), "0");
    EXPECT_EQ (set.getValue ("highlightWidth"), "0.25");
    // The key's spelling is part of the stored form. A changed spelling would make existing sets
    // read as 0, because a missing key does.
    EXPECT_EQ (set.getValue ("edgeIlliminate"), "0");
    EXPECT_EQ (set.getValue ("illuminateAsTranslucent"), "0");
    EXPECT_EQ (set.getValue ("lightCount"), "1");
    auto light = set.getChildPlist ("light0");
    EXPECT_EQ (light.getValue ("lightDirection.azimuth"), "-0.375");
    EXPECT_EQ (light.getValue ("selected"), "1");
    // The counts catch a key that is added or lost. The ten entries of the scene are four ambient
    // channels, four single settings, the light count and the one light.
    EXPECT_EQ (light.getAllProperties().size(), 19);
    EXPECT_EQ (set.getAllProperties().size(), 10);

    SxShading loaded;
    // The default light is removed first, so that the one found after loading must have come from
    // the set.
    loaded.removeAllLights();
    loaded.loadFromPropertySet (parent, "shading");
    EXPECT_EQ (loaded.ambientLight, shadeWord (127, 255, 255, 255));
    EXPECT_EQ (loaded.highlightWidth, 0.25f);
    EXPECT_EQ (loaded.getNumLights(), 1);
}

TEST (ShadingModel, SaveLoadCopyAndAssignmentKeepEveryStoredField)
{
    const auto original = unusualShading();
    SxPropertySet parent;
    original.saveToPropertySet (parent, "s");
    SxShading loaded;
    loaded.loadFromPropertySet (parent, "s");
    expectSameStoredSettings (original, loaded);

    auto source = unusualShading();
    // These fields are not stored, so only copying can carry them over. The selection and the gain
    // are set to unusual values because copies must not take them.
    source.lights[1]->selected = true;
    source.depth = 3.0f;
    source.surfaceColor = shadeWord (9, 8, 7, 6);
    source.useSurfaceColor = true;
    source.normalZ = 0.5f;
    source.gain = 7.0f;
    const SxShading copy (source);
    SxShading assigned;
    // The target starts with two lights of its own, so an assignment that appended instead of
    // replacing would show up in the count.
    assigned.addLight (SxLight());
    assigned = source;
    // The cast gives both entries of the list one type, since copy is const and assigned is not.
    for (const SxShading* target : { &copy, (const SxShading*) &assigned })
    {
        expectSameStoredSettings (source, *target);
        EXPECT_EQ (target->depth, 3.0f);
        EXPECT_EQ (target->surfaceColor, shadeWord (9, 8, 7, 6));
        EXPECT_TRUE (target->useSurfaceColor);
        EXPECT_EQ (target->normalZ, 0.5f);
        EXPECT_EQ (target->gain, 1.0f); // left for prepare
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NE (target->lights[(size_t) i].get(), source.lights[(size_t) i].get()); // deep
            EXPECT_FALSE (target->lights[(size_t) i]->selected);
        }
    }
}

TEST (ShadingModel, LoadingReadsMissingKeysAsZeroAndCapsTheLightCount)
{
    SxShading shading = unusualShading();
    SxPropertySet parent;
    // A name that is not there changes nothing, neither the settings nor the lights.
    shading.loadFromPropertySet (parent, "absent");
    expectSameStoredSettings (unusualShading(), shading);

    SxPropertySet sparse;
    // Here the set exists but holds one key. The other settings are overwritten with 0 rather than
    // kept, and the lights the scene had are gone.
    sparse.setFloat ("caustic", 0.5f);
    parent.setChildPlist ("sparse", sparse);
    shading.loadFromPropertySet (parent, "sparse");
    EXPECT_EQ (shading.caustic, 0.5f);
    EXPECT_EQ (shading.ambientLight, 0u);
    EXPECT_EQ (shading.highlightWidth, 0.0f);
    EXPECT_FALSE (shading.edgeIlliminate);
    EXPECT_EQ (shading.getNumLights(), 0);

    // A damaged count with no lights behind it makes no lights, and does so at once.
    SxPropertySet huge;
    huge.setInt ("lightCount", 1000000);
    parent.setChildPlist ("huge", huge);
    const auto start = std::chrono::steady_clock::now();
    shading.loadFromPropertySet (parent, "huge");
    EXPECT_EQ (shading.getNumLights(), 0);
    // The limit is generous because it only has to catch a load that works through the whole
    // stated count, not to measure speed.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (30));

    // A count below the lights present reads only the counted ones.
    SxPropertySet two;
    unusualShading().saveToPropertySet (two, "s");
    auto twoSet = two.getChildPlist ("s");
    // The set still holds the data of the second light; the count alone keeps it from being read.
    twoSet.setInt ("lightCount", 1);
    parent.setChildPlist ("one", twoSet);
    shading.loadFromPropertySet (parent, "one");
    EXPECT_EQ (shading.getNumLights(), 1);
}

TEST (ShadingModel, PrepareFillsTheWorkingValues)
{
    SxShading shading;
    shading.removeAllLights();
    // The reference stays valid when the next light is added, because the scene holds its lights
    // through pointers.
    auto& directional = shading.addLight (SxLight (0.0f, 0.0f, shadeWord (255, 255, 51, 0)));
    directional.lightStrength = 0.75f; // strength / 0.75 = 1: the colour as it is
    auto& spot = shading.addLight (SxLight (0.25f, 1.0f, shadeWord (102, 255, 255, 255)));
    spot.lightType = 1;
    spot.lightStrength = 0.5f;
    shading.ambientLight = shadeWord (51, 255, 0, 255);
    shading.depth = 2.0f;
    const SxImageRgbaBytes image (2048, 1000);
    shading.prepare (image, false);

    // Elevation 0 with azimuth 0 points along x, and elevation 1 points straight up along z.
    EXPECT_NEAR (directional.direction[0], 1.0f, 1e-6f);
    EXPECT_NEAR (directional.direction[2], 0.0f, 1e-6f);
    EXPECT_NEAR (spot.direction[2], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ (directional.workRed, 1.0f);
    // The green byte 51 is 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ (directional.workGreen, 0.2f);
    EXPECT_FLOAT_EQ (directional.workIntensity, 0.75f);
    EXPECT_FLOAT_EQ (spot.workRed, 1.0f); // spot colours stay unscaled
    // The alpha 102 / 255 = 0.4 is multiplied by the strength 0.5 and by 0.7, which gives 0.14.
    EXPECT_FLOAT_EQ (spot.workIntensity, 0.4f * 0.5f * 0.7f);
    EXPECT_FLOAT_EQ (shading.ambientAlpha, 0.2f);
    // The ambient colour is already multiplied by its alpha: full red times 51 / 255 is 0.2.
    EXPECT_FLOAT_EQ (shading.ambientRed, 0.2f);
    EXPECT_FLOAT_EQ (shading.ambientGreen, 0.0f);
    // The gain is worked out only when the second argument of prepare is true, as in the next
    // test.
    EXPECT_FLOAT_EQ (shading.gain, 1.0f);
    EXPECT_FLOAT_EQ (shading.imageScale, 2.0f);
    EXPECT_FLOAT_EQ (shading.normalZ, 0.05f);
    EXPECT_EQ (shading.imageWidth, 2048.0f);
    EXPECT_EQ (shading.imageHeight, 1000.0f);
}

TEST (ShadingModel, GainKeepsTheProbeLevelAndStaysOneWhenTheProbeIsBlack)
{
    const SxImageRgbaBytes image (16, 16);
    SxShading shading;
    shading.removeAllLights();
    shading.prepare (image, true);
    // Ambient alpha 127 alone turns the probe's 64 into 31.
    EXPECT_FLOAT_EQ (shading.gain, 64.0f / 31.0f);

    // With no lights and an ambient alpha of 0 the probe comes out black. Dividing by it would
    // give infinity, so the gain must stay at 1.
    shading.ambientLight = shadeWord (0, 255, 255, 255);
    shading.prepare (image, true);
    EXPECT_EQ (shading.gain, 1.0f);
    EXPECT_TRUE (std::isfinite (shading.gain));
}

TEST (ShadingModel, ShadePixelKeepsOpaquePixelsOpaqueAndLightsOnlyFacingNormals)
{
    const SxImageRgbaBytes image (16, 16);
    const float up[3] = { 0.0f, 0.0f, 1.0f };
    for (juce::uint32 pixel :
         { shadeWord (255, 0, 0, 0), shadeWord (255, 255, 255, 255), shadeWord (255, 10, 200, 90) })
    {
        SxShading shading;
        // The light stands straight above, so the normal used here faces it fully and the pixel
        // gets as much light as this lamp can give.
        shading.lights[0]->elevation = 1.0f;
        shading.lights[0]->lightColor = shadeWord (255, 255, 255, 255);
        shading.prepare (image, false);
        juce::uint32 lit = pixel;
        shading.shadePixel (lit, up);
        EXPECT_EQ (shadeByte (lit, 0), 255) << std::hex << pixel;
    }

    // No lights and no ambient: black colours, the alpha kept.
    SxShading dark;
    dark.removeAllLights();
    dark.ambientLight = shadeWord (0, 255, 255, 255);
    dark.prepare (image, false);
    juce::uint32 p = shadeWord (200, 100, 150, 250);
    dark.shadePixel (p, up);
    EXPECT_EQ (p & 0xffffff00u, 0u);
    // The alpha may be off by one step after its way through floating point.
    EXPECT_NEAR (shadeByte (p, 0), 200, 1);

    // A red light lights red only, and only where the normal faces it.
    SxShading red;
    red.removeAllLights();
    red.ambientLight = shadeWord (0, 0, 0, 0);
    // A strength of 0.75 leaves the light's colour unscaled, so a pixel that faces it should keep
    // its red of 100.
    red.addLight (SxLight (0.0f, 0.0f, shadeWord (255, 255, 0, 0))).lightStrength = 0.75f;
    red.prepare (image, false);
    const float facing[3] = { 1.0f, 0.0f, 0.0f }, away[3] = { -1.0f, 0.0f, 0.0f };
    juce::uint32 q = shadeWord (255, 100, 100, 100);
    red.shadePixel (q, facing);
    EXPECT_EQ (shadeByte (q, 0), 255);
    EXPECT_NEAR (shadeByte (q, 1), 100, 1);
    // The mask covers green and blue, which a purely red light must leave at 0.
    EXPECT_EQ (q & 0xffff0000u, 0u);
    q = shadeWord (255, 100, 100, 100);
    red.shadePixel (q, away);
    // A normal turned away must give no light rather than a negative amount; the alpha stays at
    // 255.
    EXPECT_EQ (q, shadeWord (255, 0, 0, 0));
}

TEST (ShadingModel, ShadowStepLengthensForLowLightsUpToTenTimesTheHeight)
{
    SxShading shading;
    auto& light = *shading.lights[0];
    light.azimuth = 0.0f;

    light.elevation = 1.0f; // straight above: no shadow
    float offset[2] = { 0.0f, 0.0f };
    shading.shadowStep (offset, 5.0f, 0);
    EXPECT_NEAR (offset[0], 0.0f, 1e-5f);
    EXPECT_NEAR (offset[1], 0.0f, 1e-5f);

    light.elevation = 0.0f; // the lower bound 0.35 applies
    // The elevation 0 is raised to 0.35, which leaves 0.65 of a quarter turn to the vertical: 0.65
    // * pi / 2 = 0.325 pi. The tangent of that angle is the shadow's length for each unit of
    // height.
    const float t = std::tan (0.325f * 3.141592f);
    EXPECT_NEAR (t, 1.63f, 0.01f);
    offset[0] = 1.0f;
    offset[1] = 2.0f;
    shading.shadowStep (offset, 2.0f, 0);
    // The old offset is subtracted from the step, not added to it: 1.63 * 2 - 1 is about 2.26. At
    // azimuth 0 the step has no y part, so y becomes 0 - 2.
    EXPECT_NEAR (offset[0], t * 2.0f - 1.0f, 1e-5f);
    EXPECT_NEAR (offset[1], -2.0f, 1e-5f);

    light.azimuth = 0.25f;
    offset[0] = 1.0f;
    offset[1] = 2.0f;
    // At azimuth 0.25, a quarter turn, the step runs along y. Unlike shadowStep, this one takes
    // the step away from the offset, 2 - 3.26 = -1.26, and returns the length of the step.
    EXPECT_NEAR (shading.shadowStepBack (offset, 2.0f, 0), t * 2.0f, 1e-5f);
    EXPECT_NEAR (offset[0], 1.0f, 1e-5f);
    EXPECT_NEAR (offset[1], 2.0f - t * 2.0f, 1e-5f);

    // A light held on the horizon by its upper modifier: the factor is capped at 10.
    light.azimuth = 0.0f;
    light.elevation = 1.0f;
    light.lightElevationUpperModifier = 0.0f;
    offset[0] = offset[1] = 0.0f;
    // On the horizon the tangent grows without bound, so the cap decides: 10 times the height of
    // 1.
    shading.shadowStep (offset, 1.0f, 0);
    EXPECT_NEAR (offset[0], 10.0f, 1e-5f);
}
