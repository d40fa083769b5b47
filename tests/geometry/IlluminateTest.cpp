/*
 * Checks the lighting of pictures over a relief: which pixels change, by how much, and that the
 * result does not depend on how the rows are shared among threads. The helpers build repeatable
 * random pictures and reliefs, a scene with several lights, and a material. A test sets up the
 * lights, calls prepare on the shading and on the material, then lights a copy, so that the source
 * stays available for comparison. Most tests go through illuminate; the last ones also call
 * lightPixel, spotLightWeight and illuminateRows directly to look at a single step.
 */
#include "geometry/shading/SxShading.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace illuminatetest
{
// Alpha sits in the lowest byte, followed by red, green and blue: litWord (200, 255, 180, 90) is
// 0x5ab4ffc8. Arguments must lie in 0..255, as a larger one would spill into the next channel. The
// casts come before the shifts so that a blue of 128 or more does not overflow a signed int.
constexpr juce::uint32 litWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
// Index 0 is alpha, 1 red, 2 green and 3 blue, matching the byte order of litWord.
int litChannel (juce::uint32 w, int i)
{
    return (int) ((w >> (8 * i)) & 0xff);
}

// The same seed gives the same picture, so a failure can be repeated. Setting bit 7 touches only
// alpha's top bit; the colour channels keep their full random range.
std::unique_ptr<SxImageRgbaBytes> randomPicture (int width, int height, int seed)
{
    juce::Random random (seed);
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int i = 0; i < width * height; ++i)
        picture->pixels[i] = (juce::uint32) random.nextInt() | 0x80u; // alpha 128..255
    return picture;
}

// Heights run from 0 up to, but not including, 4, and follow from the seed alone.
FloatPlane randomRelief (int width, int height, int seed)
{
    juce::Random random (seed);
    FloatPlane plane (width, height);
    for (int i = 0; i < width * height; ++i)
        plane.data[i] = random.nextFloat() * 4.0f;
    return plane;
}

// Two directional lights (one with a caustic glint) and a spot light over the middle.
SxShading busyScene (const SxImageRgbaBytes& image)
{
    // A new shading already holds one light, so the two added below make three.
    SxShading shading;
    shading.caustic = 0.5f;
    shading.addLight (SxLight (0.3f, 0.2f, litWord (200, 255, 180, 90)));
    // The spot is set up through the returned reference after it has been added; its type and
    // feather distance must be in place before the prepare call below.
    auto& spot = shading.addLight (SxLight (0.1f, 0.9f, litWord (255, 90, 255, 200)));
    spot.lightType = 1;
    spot.featherDistance = 0.6f;
    shading.prepare (image, true);
    return shading;
}

SxMaterial plainMaterial (FloatPlane* heights)
{
    SxMaterial material;
    material.roughness = 0.4f;
    material.prepare (heights, false);
    return material;
}
} // namespace illuminatetest

using namespace illuminatetest;

TEST (Illuminate, BandsGiveTheSameBytesForEveryProcessorCount)
{
    // Odd heights that are cut into many chunks of rows, and heights below one chunk.
    for (int height : { 1, 2, 3, 4, 61, 203, 517 })
    {
        // A width of 37 is no multiple of 7, so the zero bytes of the mask below shift from row to
        // row and do not form columns.
        const int width = 37;
        const auto source = randomPicture (width, height, height);
        auto heights = randomRelief (width, height, 100 + height);
        SxImageAlphaByte mask (width, height);
        juce::Random random (height);
        for (int i = 0; i < width * height; ++i)
            mask.pixels[i] = (juce::uint8) (i % 7 == 0 ? 0 : random.nextInt (256));
        const auto shading = busyScene (*source);
        const auto material = plainMaterial (&heights);

        const auto render = [&] (int cpus, bool withArea)
        {
            // The forced count holds until the lambda returns, so it covers the whole illuminate
            // call and is undone before the next render.
            ScopedNumberOfCpusForTesting forced (cpus);
            auto out = std::make_unique<SxImageRgbaBytes> (*source);
            // The box is larger than any picture here on every side. Illuminate writes the part it
            // really covered back into it, which is why it equals the clip box afterwards.
            FloatBox area (-4.0f, -4.0f, 1000.0f, 1000.0f);
            shading.illuminate (source.get(), out.get(), &mask, heights, material, 0.9f, withArea ? &area : nullptr);
            if (withArea)
            {
                EXPECT_EQ (area, source->getClipBox());
            }
            return out;
        };
        const auto reference = render (1, false);
        // Guards the comparisons that follow: if nothing were lit, every render would equal the
        // reference and the test would prove nothing.
        EXPECT_FALSE (reference->hasSamePixels (*source)) << height;
        for (int cpus : { 2, 3, 4, 8 })
            EXPECT_TRUE (render (cpus, false)->hasSamePixels (*reference)) << "height " << height << ", " << cpus;
        EXPECT_TRUE (render (4, true)->hasSamePixels (*reference)) << "height " << height << ", one area";
    }
}

TEST (Illuminate, FlatReliefLightsEqualColoursEqually)
{
    const int width = 40, height = 30;
    const juce::uint32 colours[3] = { litWord (255, 200, 30, 90), litWord (128, 10, 240, 10),
                                      litWord (255, 128, 128, 128) };
    SxImageRgbaBytes image (width, height);
    // Scatters the colours so that each turns up all over the picture: within a row they cycle 0,
    // 1, 2, and successive rows start with 0, 2, 1.
    for (int i = 0; i < width * height; ++i)
        image.pixels[i] = colours[(i * 7 + i / width) % 3];
    FloatPlane flat (width, height);
    // The height is level but not 0, since only differences in height should tilt the surface.
    for (int i = 0; i < width * height; ++i)
        flat.data[i] = 2.5f;
    SxShading shading;
    shading.caustic = 0.7f;
    // There is no spot light here, because its strength depends on the position and equal colours
    // would then rightly come out different.
    shading.addLight (SxLight (0.6f, 0.3f, litWord (255, 255, 200, 100)));
    shading.prepare (image, true);
    const auto material = plainMaterial (&flat);
    const SxImageRgbaBytes before (image);
    // Four processors bring borders between bands into the picture, where a wrongly read
    // neighbouring row would show as a slope.
    ScopedNumberOfCpusForTesting forced (4);
    shading.illuminate (&before, &image, nullptr, flat, material, 1.0f, nullptr);

    for (int c = 0; c < 3; ++c)
    {
        juce::uint32 lit = 0;
        bool seen = false;
        for (int i = 0; i < width * height; ++i)
            if (before.pixels[i] == colours[c])
            {
                // The first pixel of a colour sets the standard that the later ones must match
                // exactly.
                if (! seen)
                    lit = image.pixels[i];
                seen = true;
                ASSERT_EQ (image.pixels[i], lit) << "pixel " << i % width << ", " << i / width;
            }
        EXPECT_TRUE (seen);
        EXPECT_NE (lit, colours[c]);
    }
}

TEST (Illuminate, ZeroMaskBytesAndZeroAmountLeavePixels)
{
    const int width = 23, height = 19;
    const auto source = randomPicture (width, height, 5);
    auto heights = randomRelief (width, height, 6);
    const auto shading = busyScene (*source);
    const auto material = plainMaterial (&heights);

    SxImageAlphaByte mask (width, height);
    // Only 0 and 255 are used, so a pixel is either left alone or lit in full.
    for (int i = 0; i < width * height; ++i)
        mask.pixels[i] = (juce::uint8) (i % 3 == 0 ? 0 : 255);
    // Also when a surface colour is lit in place of the pixels: a zero byte lights nothing there.
    for (bool surface : { false, true })
    {
        // Works on a copy, as the prepared shading is shared by both rounds and by the last call
        // of the test.
        auto scene = shading;
        scene.useSurfaceColor = surface;
        scene.surfaceColor = litWord (255, 40, 200, 120);
        SxImageRgbaBytes masked (*source);
        scene.illuminate (source.get(), &masked, &mask, heights, material, 1.0f, nullptr);
        int changed = 0;
        for (int i = 0; i < width * height; ++i)
        {
            if (mask.pixels[i] == 0)
                ASSERT_EQ (masked.pixels[i], source->pixels[i]) << i << (surface ? " surface" : "");
            else
                changed += masked.pixels[i] != source->pixels[i] ? 1 : 0;
        }
        // Of the 437 pixels 146 have a zero byte and 291 may change; at least 219 must. Not all
        // have to, as a lit colour may happen to equal the old one.
        EXPECT_GT (changed, width * height / 2);
    }

    SxImageRgbaBytes unchanged (*source);
    // Without a mask it is the amount of 0 alone that has to keep each pixel as it was, to the
    // last bit.
    shading.illuminate (source.get(), &unchanged, nullptr, heights, material, 0.0f, nullptr);
    EXPECT_TRUE (unchanged.hasSamePixels (*source));
}

TEST (Illuminate, StoredAlphaIsTheColoursOwnUnlessTranslucent)
{
    const int width = 9, height = 9;
    SxImageRgbaBytes source (width, height);
    source.fill (litWord (100, 120, 120, 120));
    FloatPlane flat (width, height);
    SxShading shading;
    shading.prepare (source, false);
    const auto material = plainMaterial (&flat);

    SxImageRgbaBytes kept (source);
    shading.illuminate (&source, &kept, nullptr, flat, material, 1.0f, nullptr);
    // Pixel 40 is the middle of the 9 by 9 picture, row 4 and column 4. Its alpha of 100 must
    // survive although the next check shows that the pixel was lit.
    EXPECT_EQ (litChannel (kept.pixels[40], 0), 100);
    EXPECT_NE (kept.pixels[40], source.pixels[40]);

    shading.illuminateAsTranslucent = true;
    SxImageRgbaBytes lit (source);
    shading.illuminate (&source, &lit, nullptr, flat, material, 1.0f, nullptr);
    EXPECT_GT (litChannel (lit.pixels[40], 0), 100); // alpha lit and its own value added back
    // Clearing the low byte removes alpha from both sides: the translucent setting may change
    // alpha but must give the same red, green and blue.
    EXPECT_EQ (lit.pixels[40] & 0xffffff00u, kept.pixels[40] & 0xffffff00u);
}

TEST (Illuminate, SlopesFacingTheLightAreBrighterThanSlopesFacingAway)
{
    // Heights rise to the right and downwards: the surface faces left and up.
    const int width = 20, height = 20;
    SxImageRgbaBytes source (width, height);
    source.fill (litWord (255, 128, 128, 128));
    FloatPlane ramp (width, height);
    // Equal steps in x and y give one constant slope, so a pixel in the middle stands for the
    // whole ramp.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ramp.getLinePointer (y)[x] = (float) (x + y);
    const auto material = plainMaterial (&ramp);
    const auto litFrom = [&] (float azimuth)
    {
        SxShading shading;
        // Takes away the light a new shading starts with, which would otherwise add its own share
        // to both directions.
        shading.removeAllLights();
        shading.addLight (SxLight (azimuth, 0.3f, litWord (255, 255, 255, 255)));
        shading.prepare (source, false);
        SxImageRgbaBytes out (source);
        shading.illuminate (&source, &out, nullptr, ramp, material, 1.0f, nullptr);
        // Row 10, column 10, well away from the edges, where the slope has neighbours on every
        // side. Light and surface are grey, so the red channel is enough.
        return litChannel (out.pixels[10 * width + 10], 1);
    };
    EXPECT_GT (litFrom (0.625f), litFrom (0.125f)); // from the upper left versus the lower right
    // Azimuth is counted in turns and y points down: 0 is light from the right, 0.125 from the
    // lower right, 0.5 from the left.
    EXPECT_GT (litFrom (0.5f), litFrom (0.0f));
}

TEST (Illuminate, SpotLightWeightIsOneInsideHalfTheRadiusAndZeroBeyondIt)
{
    const SxImageRgbaBytes image (200, 100);
    SxShading shading;
    SxLight spot (0.0f, 1.0f, litWord (255, 255, 255, 255)); // straight above: centred on the image
    spot.lightType = 1;
    spot.featherDistance = 0.25f; // radius 50
    // The spot is never added to the shading; it is passed to spotLightWeight directly, and
    // prepare supplies the picture's size, which puts the centre at (100, 50).
    shading.prepare (image, false);
    struct Case
    {
        float dx, expected;
    };
    // Exactly 1 and exactly 0 on either side of the smooth step.
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 15.0f, 1.0f }, Case { 24.9f, 1.0f }, Case { 25.0f, 1.0f },
                           Case { 50.1f, 0.0f }, Case { 90.0f, 0.0f } })
        EXPECT_EQ (shading.spotLightWeight (spot, 100.0f + c.dx, 50.0f), c.expected) << c.dx;
    // 37.5 pixels from the centre is halfway between 25, where the fall begins, and 50, where it
    // ends, so the weight is one half.
    EXPECT_NEAR (shading.spotLightWeight (spot, 137.5f, 50.0f), 0.5f, 1e-5f);
    EXPECT_NEAR (shading.spotLightWeight (spot, 150.0f, 50.0f), 0.0f, 1e-6f);
    // Here the distance of 30 is vertical, which shows that both directions count. It lies between
    // 25 and 50, so the weight must be strictly between 1 and 0.
    const float between = shading.spotLightWeight (spot, 100.0f, 50.0f + 30.0f);
    EXPECT_GT (between, 0.0f);
    EXPECT_LT (between, 1.0f);
}

TEST (Illuminate, LightPixelMovesThePixelTowardsItsLitColourByTheAmount)
{
    // The lit colour at full amount, then lerpColour's rule for every other amount, on pixels
    // and normals that reach both ends of the byte range.
    const SxImageRgbaBytes image (64, 48);
    auto shading = busyScene (image);
    shading.caustic = 1.5f;
    SxMaterial material;
    material.roughness = 0.1f;
    material.prepare (nullptr, false);
    // One normal points straight up, one leans, and one lies almost on its side; each is close to
    // unit length.
    const float normals[][3] = { { 0.0f, 0.0f, 1.0f }, { 0.6f, -0.3f, 0.74f }, { -0.9f, 0.1f, 0.42f } };
    for (juce::uint32 pixel :
         { litWord (255, 255, 255, 255), litWord (0, 0, 0, 0), litWord (40, 200, 3, 120), litWord (255, 10, 128, 250) })
        for (const auto& n : normals)
            for (float x : { 2.0f, 32.0f })
            {
                // The call changes the pixel it is given, so the fully lit colour and each partial
                // result start from a fresh copy of the same value.
                juce::uint32 lit = pixel;
                shading.lightPixel (nullptr, lit, n, material, 1.0f, 0.0f, x, 20.0f);
                for (float amount : { 0.0f, 0.3f, 0.5f, 0.77f, 1.0f })
                {
                    juce::uint32 moved = pixel;
                    shading.lightPixel (nullptr, moved, n, material, amount, 0.0f, x, 20.0f);
                    juce::uint32 expected = pixel;
                    // The expected value blends from the original pixel to the fully lit one. An
                    // amount of 0 must give the pixel back and 1 the lit colour, with the rounding
                    // of lerpColour in between.
                    lerpColour (expected, lit, amount);
                    EXPECT_EQ (moved, expected) << std::hex << pixel << std::dec << " amount " << amount;
                }
            }
}

TEST (Illuminate, OverbrightLightSaturatesInsteadOfWrapping)
{
    const SxImageRgbaBytes image (8, 8);
    SxShading shading;
    // Set on the field itself, so no limit applied when a light is loaded has a say; lightPixel
    // has to cope with the sum by itself.
    shading.lights[0]->lightStrength = 1.0e20f; // sums far beyond any integer
    shading.lights[0]->elevation = 1.0f;
    shading.prepare (image, false);
    SxMaterial material;
    material.prepare (nullptr, false);
    const float up[3] = { 0.0f, 0.0f, 1.0f };
    juce::uint32 pixel = litWord (255, 100, 50, 10);
    shading.lightPixel (nullptr, pixel, up, material, 1.0f, 0.0f, 4.0f, 4.0f);
    // Three unequal channels, 100, 50 and 10, must all end at 255. Wrapping, or converting the
    // huge sum without a limit first, would leave other values.
    EXPECT_EQ (pixel, 0xffffffffu);
}

TEST (Illuminate, MismatchedInputsLightNothingAndBandsStayInside)
{
    const int width = 12, height = 10;
    const auto source = randomPicture (width, height, 8);
    auto heights = randomRelief (width, height, 9);
    const auto shading = busyScene (*source);
    const auto material = plainMaterial (&heights);

    // Each of the three inputs is off by a single row or column, and each call below uses just one
    // of them, so every size check is needed for the result to stay unchanged.
    FloatPlane shortRelief (width, height - 1);
    SxImageAlphaByte narrowMask (width - 1, height);
    const SxImageRgbaBytes otherSize (width + 1, height);
    SxImageRgbaBytes out (*source);
    shading.illuminate (source.get(), &out, nullptr, shortRelief, material, 1.0f, nullptr);
    shading.illuminate (source.get(), &out, &narrowMask, heights, material, 1.0f, nullptr);
    shading.illuminate (&otherSize, &out, nullptr, heights, material, 1.0f, nullptr);
    // One comparison covers the three calls, because they share the same target: a write by any of
    // them would remain visible.
    EXPECT_TRUE (out.hasSamePixels (*source));

    // A band handed straight to illuminateRows past the image's edges lights the image's part.
    SxImageRgbaBytes whole (*source), wide (*source);
    // The band given here is exactly the picture, which makes it the reference for the band that
    // reaches beyond all four edges. Without clipping, that one would touch rows and columns
    // outside the planes.
    shading.illuminateRows (source.get(), &whole, nullptr, heights, material, 1.0f, source->getClipBox());
    shading.illuminateRows (source.get(), &wide, nullptr, heights, material, 1.0f,
                            FloatBox (-3.0f, -2.0f, (float) width + 5.0f, (float) height + 7.0f));
    EXPECT_TRUE (wide.hasSamePixels (whole));
}
