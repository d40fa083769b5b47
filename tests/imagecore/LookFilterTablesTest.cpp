// The looks' hot filters work through tables; these check them against the per-pixel definitions
// on random images, so a table that drifts from the definition shows up at once.
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>

namespace
{
// Works out the expected tint of one pixel. The alpha sits in the low byte and the three colour
// channels above it. The tone runs from black through the given colour to white as the mean of the
// channels rises, and the pixel then moves towards that tone by amount.
juce::uint32 tintReference (juce::uint32 p, juce::uint32 colour, float amount)
{
    const float l = (float) (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 765.0f;
    juce::uint32 tone;
    float t;
    // Both halves reach the full colour in the middle. Three channels of 51 give l = 0.2 and t =
    // 0.4, so 40% of the way from black to the colour; three of 204 give l = 0.8 and again t =
    // 0.4, this time from white.
    if (l <= 0.5f)
    {
        tone = 0x000000ffu;
        t = 2.0f * l;
    }
    else
    {
        tone = 0xffffffffu;
        t = (float) (1.0 - 2.0 * (double) (l - 0.5f));
    }
    lerpColour (tone, colour, t);
    tone = (tone & 0xffffff00u) | (p & 0xffu);
    juce::uint32 out = p;
    lerpColour (out, tone, amount);
    // The alpha is put back a second time because a float lerp between two equal bytes can still
    // come out one lower.
    return (out & 0xffffff00u) | (p & 0xffu);
}
} // namespace

TEST (LookFilterTables, TintByLuminanceEqualsThePerPixelDefinition)
{
    std::mt19937 random (5);
    SxImageRgbaBytes image (97, 41);
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = random();
    // Amounts below 0 and above 1 are included, so the table has to agree with the definition
    // where the lerp overshoots too.
    for (float amount : { 0.0f, 0.125f, 0.4837f, 1.0f, -0.3f, 1.7f })
    {
        const juce::uint32 colour = random();
        std::unique_ptr<SxImageRgbaBytes> tinted (image.clone());
        tinted->tintByLuminance (colour, amount, nullptr);
        for (int i = 0; i < image.width * image.height; ++i)
            ASSERT_EQ (tinted->pixels[i], tintReference (image.pixels[i], colour, amount)) << i << " " << amount;
    }
}

TEST (LookFilterTables, BilinearMaskStretchEqualsSamplingEveryPixel)
{
    std::mt19937 random (9);
    SxImageAlphaByte source (203, 137);
    for (int i = 0; i < source.width * source.height; ++i)
        source.pixels[i] = (juce::uint8) random();
    // One size shrinks both ways, one enlarges both ways, and one keeps the width and stretches
    // only the height.
    for (auto [w, h] : { std::pair<int, int> { 61, 45 }, { 500, 311 }, { 203, 300 } })
    {
        SxImageAlphaByte out (w, h);
        FloatBox from (0.0f, 0.0f, (float) source.width, (float) source.height);
        FloatBox to (0.0f, 0.0f, (float) w, (float) h);
        out.resampleFrom (source, from, to, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                juce::uint8 expected = 0;
                // Positions carry no half-pixel shift, so output 0 reads source 0. At width 500
                // the last column reads 499 * 203 / 500 = 202.59, past the last source column 202,
                // so the handling of the edge is compared as well.
                source.sample (expected, (float) x * (float) source.width / (float) w,
                               (float) y * (float) source.height / (float) h, 1);
                ASSERT_EQ (out.getLinePointer (y)[x], expected) << x << "," << y;
            }
    }
}

TEST (LookFilterTables, BleachEqualsThePerPixelDefinition)
{
    // The channel c, not the grey g, picks the branch: up to 127 multiplies, from 128 screens.
    // With g = 100, c = 64 gives 6400 / 128 = 50, and c = 200 gives 255 - 8525 / 128 = 189. Both
    // divisions drop the remainder.
    auto overlay = [] (int g, int c)
    {
        return (float) c / 255.0f < 0.5f ? std::min (255, (g * c) / 128)
                                         : std::max (0, 255 - ((255 - g) * (255 - c)) / 128);
    };
    std::mt19937 random (13);
    // A width of 253 is not a multiple of sixteen, and neither is the pixel count, so the wide
    // path also has a shorter remainder to get right.
    SxImageRgbaBytes image (253, 29), grey (253, 29);
    for (int i = 0; i < image.width * image.height; ++i)
    {
        image.pixels[i] = random();
        grey.pixels[i] = random();
    }
    // Over the grey picture itself (as the looks use it) and with a grey picture of its own;
    // sixteen pixels at a time where the processor has AVX-512, and one at a time.
    for (const bool wide : { true, false })
        for (const bool ownGrey : { false, true })
            for (float t : { 0.0f, 0.1f, 0.35f, 0.6234f, 0.999f, 1.0f })
            {
                SCOPED_TRACE (juce::String (wide ? "wide" : "narrow") + (ownGrey ? ", own grey" : ", over itself"));
                std::unique_ptr<SxImageRgbaBytes> out (image.clone());
                sxrows::allowAvx512 (wide);
                // Over itself, out is both the grey source and the destination, so each pixel's
                // grey has to be taken before that pixel is overwritten. The expected value
                // therefore uses p for q.
                out->bleach (image, ownGrey ? grey : *out, t);
                // Switched back before the comparisons, since a failing ASSERT_EQ leaves the test
                // at once and would leave the setting changed for later tests.
                sxrows::allowAvx512 (true);
                for (int i = 0; i < image.width * image.height; ++i)
                {
                    const juce::uint32 p = image.pixels[i], q = ownGrey ? grey.pixels[i] : p;
                    const int g =
                        (int) ((float) (sxpixel::byteOf (q, 1) + sxpixel::byteOf (q, 2) + sxpixel::byteOf (q, 3)) /
                               3.0f);
                    const int o = overlay (g, sxpixel::byteOf (p, 1)) + overlay (g, sxpixel::byteOf (p, 2)) +
                                  overlay (g, sxpixel::byteOf (p, 3));
                    // One truncated mean serves all three channels, so at t = 1 the picture is
                    // pure grey.
                    const float v = (float) (int) ((float) o / 3.0f);
                    // take is not simply t: in float, 1 - (1 - 0.1f) is slightly more than 0.1f,
                    // and the truncation to bytes can turn such a difference into a whole step.
                    const float keep = 1.0f - t, take = 1.0f - (1.0f - t);
                    auto ch = [&] (int c) { return sxpixel::truncToByte ((float) c * keep + v * take); };
                    const int a = sxpixel::alphaOf (p);
                    const juce::uint32 expected = sxpixel::makeWord (
                        sxpixel::truncToByte ((float) a * keep + (float) a * take), ch (sxpixel::byteOf (p, 1)),
                        ch (sxpixel::byteOf (p, 2)), ch (sxpixel::byteOf (p, 3)));
                    ASSERT_EQ (out->pixels[i], expected) << i << " " << t;
                }
            }
    // A smaller grey source reads as 0 outside.
    SxImageRgbaBytes small (10, 10), target (253, 29);
    // Pixel (20, 20) lies outside small but inside target. At t = 1 the weights are exactly 0 and
    // 1, so the alpha must arrive from image unchanged.
    target.bleach (image, small, 1.0f);
    EXPECT_EQ (sxpixel::alphaOf (target.getPixel (20, 20)), sxpixel::alphaOf (image.getPixel (20, 20)));
}

TEST (LookFilterTables, TwoColourToneEqualsThePerPixelDefinition)
{
    std::mt19937 random (17);
    SxImageRgbaBytes image (61, 23);
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = random();
    // Runs of one colour (a posterised picture's), some across the ends of rows, and colours that
    // differ from the run before in the alpha byte alone.
    for (int i = 0; i + 9 < image.width * image.height; i += 2 + (int) (random() % 40))
    {
        // A run copies at most 9 pixels, which the loop's i + 9 bound keeps inside the image.
        const int length = 1 + (int) (random() % 9);
        for (int k = 1; k <= length; ++k)
            image.pixels[i + k] = image.pixels[i] ^ (k == length && (i % 3) == 0 ? 0x5u : 0u);
    }
    // Sixteen or eight pixels at a time where the processor has AVX-512 or AVX2 (level 2 or 1),
    // and from the tables alone (level 0).
    for (const int level : { 2, 1, 0 })
        // 0.1 and 0.35 lower some alpha bytes by one in float sums, as the tables do.
        for (float amount : { 0.0f, 0.1f, 0.35f, 0.5391f, 0.999f, 1.0f })
        {
            const juce::uint32 dark = random(), light = random();
            std::unique_ptr<SxImageRgbaBytes> out (image.clone());
            sxrows::allowAvx512 (level >= 2);
            sxrows::allowAvx2 (level >= 1);
            out->twoColourTone (dark, amount, light);
            sxrows::allowAvx2 (true);
            sxrows::allowAvx512 (true);
            const bool avx2 = level > 0;
            for (int i = 0; i < image.width * image.height; ++i)
            {
                const juce::uint32 p = image.pixels[i];
                const float l =
                    (float) (sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3)) / 765.0f;
                // The channel sum is whole, so l is never exactly 0.5: 382 goes to dark and 383 to
                // light, each with t near 0.9987.
                juce::uint32 tone = l < 0.5f ? 0x000000ffu : 0xffffffffu;
                lerpColour (tone, l < 0.5f ? dark : light, l < 0.5f ? 2.0f * l : 1.0f - 2.0f * (l - 0.5f));
                tone = (tone & ~0xffu) | (p & 0xffu);
                juce::uint32 expected = p;
                // Unlike in tintReference, the alpha is not restored after this lerp, so a byte
                // lowered by rounding is part of the expected result.
                lerpColour (expected, tone, amount);
                ASSERT_EQ (out->pixels[i], expected)
                    << i << (avx2 ? "" : " without AVX2") << ", level " << level << ", amount " << amount;
            }
        }
}

TEST (LookFilterTables, OverlayBlendAndSoftLightEqualThePerPixelDefinitions)
{
    std::mt19937 random (21);
    SxImageRgbaBytes base (37, 19), blend (37, 19), dest (37, 19);
    SxImageAlphaByte mask (37, 19);
    for (int i = 0; i < 37 * 19; ++i)
    {
        base.pixels[i] = random();
        blend.pixels[i] = random();
        dest.pixels[i] = random();
        mask.pixels[i] = (juce::uint8) random();
    }
    base.pixels[3] &= ~0xffu; // alpha 0: nothing goes over

    std::unique_ptr<SxImageRgbaBytes> out (dest.clone());
    out->overlayBlend (base, blend, nullptr);
    for (int i = 0; i < 37 * 19; ++i)
    {
        const juce::uint32 a = base.pixels[i], b = blend.pixels[i];
        int o[4];
        for (int k = 1; k <= 3; ++k)
        {
            const int ca = sxpixel::byteOf (a, k), cb = sxpixel::byteOf (b, k);
            // The base channel picks the branch. Base 100 with blend 200 gives 40000 / 255 = 156;
            // base 200 with blend 100 gives 255 - 17050 / 255 = 189.
            o[k] = sxpixel::clampByte (ca < 128 ? 2 * ca * cb / 255 : 255 - 2 * (255 - ca) * (255 - cb) / 255);
        }
        // The two alphas multiply and truncate: 200 and 100 give 78.
        o[0] = (int) ((double) (float) (sxpixel::alphaOf (a) * sxpixel::alphaOf (b)) / 255.0);
        juce::uint32 expected = dest.pixels[i];
        blendColourOver (expected, sxpixel::makeWord (o[0], o[1], o[2], o[3]));
        ASSERT_EQ (out->pixels[i], expected) << i;
    }

    // Rounded p * q / 255 without a division: 100 * 200 becomes 20128, then (78 + 20128) >> 8 =
    // 78.
    auto mul255 = [] (unsigned p, unsigned q)
    {
        const juce::uint32 t = p * q + 128u;
        return ((t >> 8) + t) >> 8;
    };
    // Mixes the multiplied and the screened value, weighted by a itself. A b of 128 is close to
    // neutral: a = 100 gives 30 + 70 = 100.
    auto softLight = [&] (unsigned a, unsigned b)
    {
        return (unsigned) (juce::uint8) (mul255 (255u - a, mul255 (a, b)) +
                                         mul255 (a, 255u - mul255 (255u - a, 255u - b)));
    };
    for (juce::uint32 colour : { 0x4080c0b0u, 0x00000010u, 0xffffffffu })
    {
        SxImageRgbaBytes lit (37, 19);
        lit.softLightColourThroughMask (dest, mask, colour);
        for (int i = 0; i < 37 * 19; ++i)
        {
            juce::uint32 g = sxpixel::makeWord (255, 128, 128, 128);
            // The mask scales the colour's alpha with a shift, so full mask and full alpha give
            // 254, not 255. The colour then goes over mid grey, and a low mask leaves the layer
            // near neutral.
            blendColourOver (g, (colour & 0xffffff00u) | (((juce::uint32) mask.pixels[i] * (colour & 0xffu)) >> 8));
            juce::uint32 expected = dest.pixels[i] & 0xffu;
            for (int k = 1; k <= 3; ++k)
            {
                const unsigned b = (unsigned) sxpixel::byteOf (g, k);
                // The same layer is applied three times, each pass working on the rounded byte of
                // the one before.
                expected |= (juce::uint32) softLight (
                                softLight (softLight ((unsigned) sxpixel::byteOf (dest.pixels[i], k), b), b), b)
                            << (8 * k);
            }
            ASSERT_EQ (lit.pixels[i], expected) << i;
        }
        std::unique_ptr<SxImageRgbaBytes> inPlace (dest.clone());
        // With the source as its own destination, the result must match the separate output byte
        // for byte.
        inPlace->softLightColourThroughMask (*inPlace, mask, colour);
        EXPECT_TRUE (inPlace->hasSamePixels (lit)) << "in place";
    }
}
