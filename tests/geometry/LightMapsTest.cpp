/*
 * Checks the two-pass lighting path, where computeLightMaps fills a diffuse and a specular plane
 * and applyLightMaps puts them on an image, against the per-pixel illuminate call;
 * renderShadingMask is checked on its own. The tests prepare the shading from an image and the
 * material from a relief, or from null for flat ground, before they render. Boxes have inclusive
 * right and bottom edges, so a whole image ends at width - 1 and height - 1, and the calls clip
 * the caller's box in place.
 */
#include "geometry/shading/SxShading.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace lightmapstest
{
constexpr juce::uint32 mapWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// The fixed seed repeats the same picture on every run, and or-ing in 0xff sets the lowest byte,
// alpha in this layout, to 255 while the colours stay random.
std::unique_ptr<SxImageRgbaBytes> opaquePicture (int width, int height, int seed)
{
    juce::Random random (seed);
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int i = 0; i < width * height; ++i)
        picture->pixels[i] = (juce::uint32) random.nextInt() | 0xffu;
    return picture;
}

// Slopes reach about 4 per pixel along x (10 * 0.4) and 3 along y (10 * 0.3), steep enough for
// some pixels to turn away from a light at 45 degrees.
FloatPlane hills (int width, int height)
{
    FloatPlane plane (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane.getLinePointer (y)[x] = 10.0f * std::sin ((float) x * 0.4f) * std::cos ((float) y * 0.3f);
    return plane;
}
} // namespace lightmapstest

using namespace lightmapstest;

TEST (LightMaps, LightColoursExactlyAsTheFullModelWithOneLight)
{
    // One directional light and a plain material: the two-pass maps and the per-pixel model agree
    // on every colour byte (alpha differs by design: the maps do not add it back).
    const int width = 31, height = 17;
    const auto picture = opaquePicture (width, height, 3);
    auto relief = hills (width, height);
    SxShading shading;
    shading.lights[0]->lightColor = mapWord (220, 255, 140, 60);
    shading.prepare (*picture, true);
    SxMaterial material;
    material.roughness = 0.3f;
    material.prepare (&relief, false);

    SxImageRgbaBytes full (*picture);
    shading.illuminate (picture.get(), &full, nullptr, relief, material, 1.0f, nullptr);

    FloatPlane diffuse (width, height), specular (width, height);
    FloatBox area (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    shading.computeLightMaps (diffuse, specular, relief, material, 0, area);
    SxImageRgbaBytes twoPass (*picture);
    shading.applyLightMaps (twoPass, diffuse, specular, 0, 1.0f, area);

    int facingAway = 0;
    for (int i = 0; i < width * height; ++i)
    {
        ASSERT_EQ (twoPass.pixels[i] & 0xffffff00u, full.pixels[i] & 0xffffff00u) << i % width << ", " << i / width;
        if (diffuse.data[i] <= 0.0f)
        {
            ++facingAway;
            EXPECT_EQ (specular.data[i], 0.0f);
        }
    }
    // Without a pixel turned away from the light, the rule that a diffuse value of zero or less
    // comes with no highlight would pass untested.
    EXPECT_GT (facingAway, 0);
    // Two paths that both did nothing would agree as well, so the result also has to differ from
    // the input.
    EXPECT_FALSE (twoPass.hasSamePixels (*picture));
}

TEST (LightMaps, AreasAreClippedAndAmountZeroLeavesTheImage)
{
    const int width = 12, height = 8;
    const auto picture = opaquePicture (width, height, 4);
    auto relief = hills (width, height);
    SxShading shading;
    shading.prepare (*picture, false);
    SxMaterial material;
    material.prepare (&relief, false);

    FloatPlane diffuse (width, height), specular (width, height);
    // -99 marks pixels that computeLightMaps has not written; a marker left after the call means
    // the clipped box missed a pixel.
    for (int i = 0; i < width * height; ++i)
        diffuse.data[i] = -99.0f;
    FloatBox area (-5.0f, -3.0f, 400.0f, 300.0f);
    shading.computeLightMaps (diffuse, specular, relief, material, 0, area);
    EXPECT_EQ (area, FloatBox (0.0f, 0.0f, (float) (width - 1), (float) (height - 1)));
    for (int i = 0; i < width * height; ++i)
        ASSERT_NE (diffuse.data[i], -99.0f) << i;

    SxImageRgbaBytes image (*picture);
    FloatBox wide (-1.0f, -1.0f, 99.0f, 99.0f);
    shading.applyLightMaps (image, diffuse, specular, 0, 0.0f, wide);
    EXPECT_EQ (wide, image.getClipBox());
    EXPECT_TRUE (image.hasSamePixels (*picture));
}

TEST (LightMaps, ShadingMaskIsUniformOnFlatGroundAndBlackFacingAway)
{
    const int width = 16, height = 16;
    SxShading shading;
    const SxImageRgbaBytes image (width, height);
    shading.prepare (image, false);
    SxMaterial material;
    material.prepare (nullptr, false);

    SxImageAlphaByte mask (width, height);
    FloatBox area (-10.0f, -10.0f, 100.0f, 100.0f);
    shading.renderShadingMask (mask, nullptr, material, area);
    EXPECT_EQ (area, mask.getClipBox());
    // The default light at 45 degrees: (d / 2 + 0.125 + a small highlight) * 255 with d = sin 45.
    const juce::uint8 flat = mask.pixels[0];
    // With d = 0.7071 the first two terms give 0.4786 * 255 = 122, and the highlight adds about 6
    // to reach 128.
    EXPECT_NEAR (flat, 128, 1);
    for (int i = 0; i < width * height; ++i)
        ASSERT_EQ (mask.pixels[i], flat) << i;

    // The default light shines from the upper left: a slope rising steeply that way faces away.
    FloatPlane away (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            away.getLinePointer (y)[x] = -100.0f * (float) (x + y);
    SxImageAlphaByte dark (width, height);
    // The odd start value proves that the zero read back was written by the call and was not there
    // before.
    dark.pixels[5 * width + 5] = 77;
    FloatBox inner (1.0f, 1.0f, (float) (width - 2), (float) (height - 2));
    shading.renderShadingMask (dark, &away, material, inner);
    EXPECT_EQ (dark.pixels[5 * width + 5], 0);

    // A bump texture alone changes a flat mask.
    SxImageAlphaByte grain (4, 4);
    for (int i = 0; i < 16; ++i)
        grain.pixels[i] = (juce::uint8) (i * 37 % 256);
    // The material is given the address of a local, so grain must stay alive through the render
    // call.
    material.bumpTexture = &grain;
    material.bumpStrength = 20.0f;
    SxImageAlphaByte bumped (width, height);
    FloatBox all (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    shading.renderShadingMask (bumped, nullptr, material, all);
    int differing = 0;
    for (int i = 0; i < width * height; ++i)
        differing += bumped.pixels[i] != flat ? 1 : 0;
    EXPECT_GT (differing, 0);
}
