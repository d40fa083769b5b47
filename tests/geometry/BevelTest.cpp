/*
 * Checks renderBevel pixel by pixel, along with FloatPlane::setFromAlpha. The helpers make small
 * discs and patterned pictures, which are rendered over a plain backdrop and compared with values
 * worked out in the test or with a second render that differs in one setting. renderBevel writes
 * to the shape it reads, so tests copy the shape first where they need the input later, and they
 * fill outputs with marker values where clearing must be seen. Torn styles go through renderTorn,
 * which returns the picture, shape, rim mask and heights together.
 */
#include "../fxlib/PackTextureFixture.h"
#include "geometry/shading/Bevel.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>

TEST (Bevel, PlaneFromAlphaTakesTheMaskOverItsOwnArea)
{
    SxImageAlphaByte mask (3, 2);
    const juce::uint8 bytes[6] = { 0, 51, 255, 102, 204, 1 };
    std::copy (bytes, bytes + 6, mask.pixels);

    struct Case
    {
        int width, height;
    };
    // The same size, a larger plane (its own rows are longer) and a smaller one.
    for (const auto& c : { Case { 3, 2 }, Case { 5, 4 }, Case { 2, 1 } })
    {
        FloatPlane plane (c.width, c.height);
        // A mask byte yields 0 to 1, so -1 marks the cells that setFromAlpha must leave alone.
        for (int i = 0; i < c.width * c.height; ++i)
            plane.data[i] = -1.0f;
        plane.setFromAlpha (mask);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // The mask's rows are 3 long whatever the plane's width: x 2, y 1 reads byte 5 and
                // expects 1/255, while x 3 in the 5 by 4 plane keeps its -1.
                const float expected = x < 3 && y < 2 ? (float) bytes[y * 3 + x] / 255.0f : -1.0f;
                EXPECT_EQ (plane.getLinePointer (y)[x], expected)
                    << c.width << "x" << c.height << " at " << x << ", " << y;
            }
    }
}

namespace
{
constexpr juce::uint32 bevelBackdrop = 0x1e140aff; // opaque, blue 30, green 20, red 10
constexpr juce::uint32 bevelRim = 0x40c0e0ff;      // opaque rim colour
// The rim colour with an alpha of its own, which the rim's coverage replaces.
constexpr juce::uint32 bevelRimHalf = 0x40c0e080;

// A disc of radius r centred in a size x size mask: 255 inside, 0 outside.
SxImageAlphaByte bevelDisc (int size, float r)
{
    SxImageAlphaByte disc (size, size);
    const float c = (float) (size - 1) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            disc.pixels[y * size + x] = std::hypot ((float) x - c, (float) y - c) <= r ? 255 : 0;
    return disc;
}

// An opaque picture whose colour changes from pixel to pixel, so a misplaced pixel shows.
SxImageRgbaBytes bevelSource (int size, bool varyAlpha)
{
    SxImageRgbaBytes source (size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int alpha = varyAlpha ? 60 + ((x * 7 + y * 13) % 196) : 255;
            // 5 and 3 are odd, so x * 5 and y * 3 repeat only after 256 steps; up to that size no
            // two pixels share a colour.
            source.setPixel (sxpixel::makeWord (alpha, (x * 5) & 255, (y * 3) & 255, (x + y) & 255), x, y);
        }
    return source;
}

SxImageRgbaBytes bevelFilled (int size, juce::uint32 colour)
{
    SxImageRgbaBytes image (size, size);
    std::fill (image.pixels, image.pixels + size * size, colour);
    return image;
}

bool bevelSamePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    // Compares as many pixels as a holds and does not look at b's dimensions, so b must be at
    // least as large.
    return std::equal (a.pixels, a.pixels + a.width * a.height, b.pixels);
}
} // namespace

TEST (Bevel, PlainCutIsTheSourceWithItsAlphaTimesTheShape)
{
    const int size = 48;
    // A soft-edged disc over a source whose own alpha varies, so both products show.
    SxImageAlphaByte shape (size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float d = std::hypot ((float) x - 23.5f, (float) y - 23.5f);
            // Coverage is full up to d 11.625, none from 18 outwards, and falls by 40 per pixel
            // between: d 15 gives 120.
            shape.pixels[y * size + x] = (juce::uint8) juce::jlimit (0.0f, 255.0f, (18.0f - d) * 40.0f);
        }
    const SxImageAlphaByte original (shape);
    const auto source = bevelSource (size, true);
    auto image = bevelFilled (size, bevelBackdrop);
    SxImageAlphaByte rimOut (size, size);
    // 99 is a marker: the zeros expected below must then have been written by the renderer.
    std::fill (rimOut.pixels, rimOut.pixels + size * size, (juce::uint8) 99);

    renderBevel (image, source, shape, nullptr, &rimOut, 0.5f, 0.5f, bevelRim, 1, 3, 1.0f, 1.0f, false, nullptr, 0.0f);

    for (int i = 0; i < size * size; ++i)
    {
        const juce::uint32 s = source.pixels[i];
        // With shape 120 and source alpha 200, cut is 48255 / 510 = 94. The picture gets alpha 200
        // * 94 / 255 = 73 with the source's colour bytes, and the shape becomes 94 + 161 * 94 /
        // 255 = 153. The source alpha thus counts twice in the picture, and the backdrop does not
        // enter at all.
        const int cut = (original.pixels[i] * sxpixel::alphaOf (s) * 2 + 255) / 510; // rounded
        const int alpha = sxpixel::alphaOf (s) * cut / 255;
        ASSERT_EQ (image.pixels[i], (s & 0xffffff00u) | (juce::uint32) alpha) << i;
        ASSERT_EQ (shape.pixels[i], cut + (255 - cut) * cut / 255) << i;
        ASSERT_EQ (rimOut.pixels[i], 0) << i;
    }
}

TEST (Bevel, StraightBorderShowsARimBandOfTheStyleWidthInsideTheEdge)
{
    const int size = 128;
    const auto source = bevelSource (size, false);
    struct Case
    {
        float edgeWidth, scale;
        int band; // trunc(((edgeWidth * 0.8 + 0.2) * 10 + 4) * scale)
    };
    for (const auto& c :
         { Case { 0.0f, 1.0f, 6 }, Case { 0.0f, 2.0f, 12 }, Case { 1.0f, 1.0f, 14 }, Case { 0.5f, 1.5f, 15 } })
    {
        auto shape = bevelDisc (size, 50.0f);
        const SxImageAlphaByte disc (shape);
        auto image = bevelFilled (size, bevelBackdrop);
        SxImageAlphaByte rimOut (size, size);
        renderBevel (image, source, shape, nullptr, &rimOut, c.edgeWidth, 0.5f, bevelRimHalf, 1, 1, 1.0f, c.scale,
                     false, nullptr, 0.0f);

        // Along the middle row from the left: backdrop, then the rim band, then the source.
        const int y = size / 2;
        int x = 0;
        // The middle row of this disc starts at x 14, so a band of 6 covers x 14 to 19 and the
        // source shows from 20.
        while (disc.pixels[y * size + x] == 0)
            ASSERT_EQ (image.getPixel (x++, y), bevelBackdrop) << c.band;
        int band = 0;
        // The render was given the half-transparent rim colour, yet the band is matched against
        // the opaque one: full rim coverage takes the place of the alpha passed in.
        while (image.getPixel (x + band, y) == bevelRim)
            ++band;
        EXPECT_EQ (band, c.band) << "edge width " << c.edgeWidth << ", scale " << c.scale;
        for (int i = x + band; i < size / 2; ++i)
            ASSERT_EQ (image.getPixel (i, y), source.getPixel (i, y)) << c.band << " at " << i;

        // The rim mask holds the band alone; the shape keeps the whole disc.
        for (int i = 0; i < size / 2; ++i)
            EXPECT_EQ (rimOut.pixels[y * size + i], i >= x && i < x + band ? 255 : 0) << c.band << " at " << i;
        EXPECT_TRUE (std::equal (shape.pixels, shape.pixels + size * size, disc.pixels)) << c.band;
    }
}

TEST (Bevel, UnknownStyleLeavesThePictureAndEmptiesTheShape)
{
    const int size = 40;
    const auto source = bevelSource (size, false);
    // -1 and 4 lie just outside the styles 0 to 3 that the other tests use; 17 is well outside.
    for (int style : { -1, 4, 17 })
    {
        auto shape = bevelDisc (size, 12.0f);
        auto image = bevelFilled (size, bevelBackdrop);
        SxImageAlphaByte rimOut (size, size);
        std::fill (rimOut.pixels, rimOut.pixels + size * size, (juce::uint8) 7);
        FloatPlane heights (size, size);
        // Heights and a shading are passed too, so that the relief is covered as well: its 0.5
        // must survive, while the rim mask's 7 must become 0.
        std::fill (heights.data, heights.data + size * size, 0.5f);
        SxShading shading;
        renderBevel (image, source, shape, &heights, &rimOut, 0.5f, 0.5f, bevelRim, 1, style, 1.0f, 1.0f, false,
                     &shading, 1.0f);
        EXPECT_TRUE (bevelSamePixels (image, bevelFilled (size, bevelBackdrop))) << style;
        EXPECT_EQ (std::count (shape.pixels, shape.pixels + size * size, 0), size * size) << style;
        EXPECT_EQ (std::count (rimOut.pixels, rimOut.pixels + size * size, 0), size * size) << style;
        EXPECT_EQ (std::count (heights.data, heights.data + size * size, 0.5f), size * size) << style;
    }
}

namespace
{
// The buffers of one render. shape goes in as the disc and comes out as what the renderer made of
// it; heights is kept out of the call when renderTorn gets withHeights false.
struct TornRender
{
    SxImageRgbaBytes image;
    SxImageAlphaByte shape, rimOut;
    FloatPlane heights;
};

std::unique_ptr<TornRender> renderTorn (int style, int seed, SxShading* shading, bool withHeights = true,
                                        float reliefHeight = 2.0f)
{
    // The tests below count 112 * 112 pixels, so they have to change with this size. The disc of
    // radius 34 leaves a margin of about 21 pixels on each side.
    const int size = 112;
    auto result =
        std::unique_ptr<TornRender> (new TornRender { bevelFilled (size, bevelBackdrop), bevelDisc (size, 34.0f),
                                                      SxImageAlphaByte (size, size), FloatPlane (size, size) });
    renderBevel (result->image, bevelSource (size, false), result->shape, withHeights ? &result->heights : nullptr,
                 &result->rimOut, 0.4f, 0.6f, bevelRim, seed, style, reliefHeight, 1.0f, false, shading, 1.0f);
    return result;
}

// A grainy grey paper for the bump, under the given pack and item names.
packfixture::Items bevelPaperItems (const char* pack, const char* item)
{
    return { { { pack, item }, packfixture::pattern (32, 32, [] (int x, int y) { return x * 97 + y * 41; }) } };
}
} // namespace

TEST (Bevel, TornPaperWithoutAShadingStillBuildsTheRelief)
{
    const auto torn = renderTorn (0, 5, nullptr);
    const auto& h = torn->heights;
    const float highest = *std::max_element (h.data, h.data + h.width * h.height);
    EXPECT_GT (highest, 0.0f);
    EXPECT_LE (highest, 2.0f); // the relief height
    EXPECT_EQ (*std::min_element (h.data, h.data + h.width * h.height), 0.0f);
    EXPECT_EQ (h.data[0], 0.0f); // far outside the shape
    const auto unitRelief = renderTorn (0, 5, nullptr, true, 1.0f);
    // Doubling a float is exact, so the two reliefs can be compared for equality: the relief
    // height has to act as a plain factor on the same torn shape.
    for (int i = 0; i < h.width * h.height; ++i)
        ASSERT_EQ (h.data[i], unitRelief->heights.data[i] * 2.0f) << i;

    // The rim is drawn and the shape reports it; the relief alone does not change the picture.
    EXPECT_GT (
        std::count_if (torn->rimOut.pixels, torn->rimOut.pixels + 112 * 112, [] (juce::uint8 v) { return v > 0; }),
        100);
    const auto noHeights = renderTorn (0, 5, nullptr, false);
    EXPECT_TRUE (bevelSamePixels (torn->image, noHeights->image));
    EXPECT_TRUE (std::equal (torn->shape.pixels, torn->shape.pixels + 112 * 112, noHeights->shape.pixels));
}

TEST (Bevel, TornPaperLightsOnlyTheRimAndWorksWithoutAPaperTexture)
{
    // Has to be in place before the renders, because the renderer looks up the paper itself.
    const ScopedPackTextureReader noPack (nullptr);
    const auto unlit = renderTorn (0, 5, nullptr);
    SxShading plain;
    plain.lights[0]->azimuth = 0.125f;
    const auto lit = renderTorn (0, 5, &plain);
    EXPECT_FLOAT_EQ (plain.normalZ, 0.2f / 1.0f / plain.depth);

    int changed = 0;
    for (int i = 0; i < 112 * 112; ++i)
    {
        if (unlit->rimOut.pixels[i] == 0)
        {
            // Outside the rim the light may not change a single pixel. An unlit result would pass
            // this check too, so the count after the loop makes sure that some pixels did change.
            ASSERT_EQ (lit->image.pixels[i], unlit->image.pixels[i]) << i;
        }
        changed += lit->image.pixels[i] != unlit->image.pixels[i];
    }
    EXPECT_GT (changed, 50);
}

// The torn rim's paper bump is the pack's own grain, "Newsprint_t" of "Generic_Shared_Content",
// read by the renderer itself: an item of another name or pack leaves the rim lit without a bump.
TEST (Bevel, TornPaperReadsItsGrainFromThePack)
{
    // Each render gets a new shading, so nothing written to it carries over to the next.
    const auto render = []
    {
        SxShading shading;
        shading.lights[0]->azimuth = 0.125f;
        return renderTorn (0, 5, &shading);
    };
    std::unique_ptr<TornRender> smooth;
    {
        // This render without grain is the baseline. The inner scope ends the empty reader before
        // the loop installs packs of its own.
        const ScopedPackTextureReader noPack (nullptr);
        smooth = render();
    }
    struct Case
    {
        const char* pack;
        const char* item;
        bool bumped;
    };
    for (const auto& c : { Case { "Generic_Shared_Content", "Newsprint_t", true },
                           Case { "Generic_Shared_Content", "Newsprint", false },
                           Case { "General_Quillmere_Content", "Newsprint_t", false } })
    {
        const packfixture::Scoped pack (bevelPaperItems (c.pack, c.item));
        const auto torn = render();
        EXPECT_EQ (! bevelSamePixels (torn->image, smooth->image), c.bumped) << c.pack << " " << c.item;
        // The grain only lights the rim: the shape and the rim mask do not change with it.
        EXPECT_TRUE (std::equal (torn->rimOut.pixels, torn->rimOut.pixels + 112 * 112, smooth->rimOut.pixels));
        EXPECT_TRUE (std::equal (torn->shape.pixels, torn->shape.pixels + 112 * 112, smooth->shape.pixels));
    }
}

// The same seed is run twice to show that no state carries over from one render to the next; seed
// 12 must then change both the picture and the shape.
TEST (Bevel, RippedEdgesFollowTheSeed)
{
    for (int style : { 0, 2 })
    {
        const auto a = renderTorn (style, 11, nullptr);
        const auto b = renderTorn (style, 11, nullptr);
        const auto c = renderTorn (style, 12, nullptr);
        EXPECT_TRUE (bevelSamePixels (a->image, b->image)) << style;
        EXPECT_FALSE (bevelSamePixels (a->image, c->image)) << style;
        EXPECT_FALSE (std::equal (a->shape.pixels, a->shape.pixels + 112 * 112, c->shape.pixels)) << style;
    }
}
