// The behaviour the effect and geometry libraries rely on from the image core, checked from the
// libraries' side: a change below that breaks one of these breaks the effects built on it.
#include "fxlib/FxServices.h"
#include "fxlib/cimg/CImgFilters.h"
#include "fxlib/paint/FxPackTextures.h"
#include "fxlib/sketch/BlendTables.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using sxpixel::makeWord;
}

TEST (ServicesContract, BlendColourOver)
{
    struct Case
    {
        const char* name;
        juce::uint32 pixel, colour, expected;
    };
    const Case cases[] = {
        { "alpha 0 leaves", makeWord (200, 1, 2, 3), makeWord (0, 255, 255, 255), makeWord (200, 1, 2, 3) },
        { "alpha 255 replaces", makeWord (200, 1, 2, 3), makeWord (255, 9, 8, 7), makeWord (255, 9, 8, 7) },
        // w = round(127 * 255 / 255) = 127, alpha 255; red trunc(255 * 128 / 255) = 128.
        { "half over opaque", makeWord (255, 0, 0, 255), makeWord (128, 255, 0, 0), makeWord (255, 128, 0, 127) },
        // Over transparent: w = 0, the colour's channels come back.
        { "over transparent", makeWord (0, 0, 0, 0), makeWord (128, 200, 100, 50), makeWord (128, 200, 100, 50) },
    };
    for (const auto& c : cases)
    {
        juce::uint32 p = c.pixel;
        blendColourOver (p, c.colour);
        EXPECT_EQ (p, c.expected) << c.name;
    }
}

TEST (ServicesContract, BlendPixelOverAndLerpColour)
{
    juce::uint32 d = makeWord (255, 0, 0, 255);
    blendPixelOver (d, makeWord (255, 255, 0, 0), 0);
    EXPECT_EQ (d, makeWord (255, 0, 0, 255)); // opacity 0: a = 0
    blendPixelOver (d, makeWord (255, 255, 0, 0), 255);
    EXPECT_EQ (d, makeWord (255, 255, 0, 0)); // a = 255 copies
    d = makeWord (255, 0, 0, 255);
    blendPixelOver (d, makeWord (255, 255, 0, 0), 128);
    EXPECT_EQ (d, makeWord (255, 128, 0, 127));

    // Every byte, alpha included, single precision, truncated.
    juce::uint32 p = makeWord (0, 100, 200, 255);
    lerpColour (p, makeWord (255, 200, 0, 0), 0.5f);
    EXPECT_EQ (p, makeWord (127, 150, 100, 127));
    p = makeWord (10, 20, 30, 40);
    lerpColour (p, makeWord (255, 255, 255, 255), 0.0f);
    EXPECT_EQ (p, makeWord (10, 20, 30, 40));
}

TEST (ServicesContract, FloatBoxClipTo)
{
    const FloatBox bounds (0, 0, 99, 49);
    FloatBox empty = FloatBox::empty();
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_TRUE (empty.clipTo (bounds));
    EXPECT_EQ (empty, bounds);
    FloatBox zero;
    EXPECT_TRUE (zero.isEmpty());
    EXPECT_TRUE (zero.clipTo (bounds));
    EXPECT_EQ (zero, bounds);
    FloatBox outside (-10, 20, 150, 80);
    EXPECT_FALSE (outside.clipTo (bounds));
    EXPECT_EQ (outside, FloatBox (0, 20, 99, 49));
}

TEST (ServicesContract, ImageReadsAndGrey)
{
    SxImageRgbaBytes image (3, 2);
    image.setPixel (makeWord (255, 30, 60, 91), 2, 1);
    EXPECT_EQ (image.getPixel (2, 1), makeWord (255, 30, 60, 91));
    EXPECT_EQ (image.getPixel (3, 1), 0u);
    EXPECT_EQ (image.getPixel (-1, 0), 0u);
    juce::uint32 out = 77;
    image.getPixelIfInside (out, 5, 5);
    EXPECT_EQ (out, 77u);
    image.getPixelIfInside (out, 2, 1);
    EXPECT_EQ (out, makeWord (255, 30, 60, 91));

    const SxImageAlphaByte grey (image);
    EXPECT_EQ (grey.pixels[5], (30 + 60 + 91) / 3);
    SxImageRgbaBytes back (3, 2);
    back.copyFromAlpha (grey);
    EXPECT_EQ (back.pixels[5], makeWord (255, 60, 60, 60));
}

TEST (ServicesContract, BoxBlurs)
{
    SxImageRgbaBytes source (5, 1), destination (5, 1);
    for (int x = 0; x < 5; ++x)
        source.pixels[x] = makeWord (255, x == 0 ? 255 : 0, 0, 0);
    source.boxBlur (destination, 0.5f);
    EXPECT_TRUE (destination.hasSamePixels (source)); // radius below 1 copies
    source.boxBlur (destination, 1.0f);
    EXPECT_EQ (destination.pixels[0], makeWord (255, 127, 0, 0)); // the edge averages two pixels
    EXPECT_EQ (destination.pixels[1], makeWord (255, 85, 0, 0));  // three inside
    EXPECT_EQ (destination.pixels[2], makeWord (255, 0, 0, 0));

    SxImageAlphaByte mask (5, 1);
    mask.pixels[0] = 255;
    SxImageAlphaByte blurred (5, 1);
    boxBlurAlpha (mask, blurred, 0.6f); // 0.6 rounds to a half-width of 1
    EXPECT_EQ (blurred.pixels[0], 127);
    EXPECT_EQ (blurred.pixels[1], 85);
    boxBlurAlpha (mask, mask, 1.0f); // in place works on a copy
    EXPECT_EQ (mask.pixels[1], 85);
}

TEST (ServicesContract, SmallUtilities)
{
    EXPECT_EQ (minInt (3, 3), 3);
    EXPECT_EQ (minInt (4, 2), 2);
    EXPECT_EQ (maxInt (4, 2), 4);
    EXPECT_EQ (minFloat (-0.0f, 0.0f), 0.0f);
    const int cpus = getNumberOfCpus();
    EXPECT_GE (cpus, 1);
    EXPECT_EQ (getNumberOfCpus(), cpus);
    {
        ScopedNumberOfCpusForTesting three (3);
        EXPECT_EQ (getNumberOfCpus(), 3);
    }
    EXPECT_EQ (getNumberOfCpus(), cpus);

    // Per-coordinate random repeats whatever was drawn in between; a seeded run repeats.
    const float v = randomFloatAt (3, 7);
    seedGlobalRandom (11);
    const float a = nextGlobalRandomFloat(), b = nextGlobalRandomFloat();
    EXPECT_EQ (randomFloatAt (3, 7), v);
    seedGlobalRandom (11);
    EXPECT_EQ (nextGlobalRandomFloat(), a);
    EXPECT_EQ (nextGlobalRandomFloat(), b);
    EXPECT_EQ (randomFloatAt (0, 0), juce::Random ((juce::int64) 2560317498u).nextFloat());

    FloatPlane plane (4, 3);
    EXPECT_TRUE (plane.ownsData);
    plane.getLinePointer (2)[3] = 1.5f;
    EXPECT_EQ (plane.data[2 * 4 + 3], 1.5f);
}

TEST (ServicesContract, BlendTablesAndLightnessRamps)
{
    // The table-driven tints read a ramp at s = R + G + B, truncate it and use it as a table row,
    // then add a kept and a taken byte without carrying: the row must stay inside the table and
    // the sum inside a byte.
    ensureLightnessRampTables();
    const juce::int32* keep = blendTableKeep;
    const juce::int32* take = blendTableTake;
    ASSERT_NE (keep, nullptr);
    ASSERT_NE (rampDownTable, nullptr);
    for (int s = 0; s <= 765; ++s)
    {
        const int row = (int) (s <= 382 ? rampUpTable[s] : rampDownTable[s]);
        ASSERT_GE (row, 0) << s;
        ASSERT_LE (row, 255) << s;
    }
    for (int w = 0; w < 256; ++w)
        for (int v = 0; v < 256; ++v)
        {
            ASSERT_LE (keep[w * 256 + v] + take[w * 256 + 255], 255) << w << " " << v;
            ASSERT_LE (keep[w * 256 + 255] + take[w * 256 + v], 255) << w << " " << v;
        }
    // Weight 0 keeps all, 255 takes all.
    EXPECT_EQ (keep[0 * 256 + 200], 200);
    EXPECT_EQ (take[0 * 256 + 200], 0);
    EXPECT_EQ (keep[255 * 256 + 200], 0);
    EXPECT_EQ (take[255 * 256 + 200], 200);
    // Later calls return the same tables.
    ensureBlendTables();
    ensureLightnessRampTables();
    EXPECT_EQ (blendTableKeep, keep);
    EXPECT_EQ (blendTableTake, take);
}

namespace
{
bool sameMask (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height && std::equal (a.pixels, a.pixels + a.width * a.height, b.pixels);
}
SxImageAlphaByte screenTestMask (int w, int h, int seed)
{
    juce::Random random (seed);
    SxImageAlphaByte m (w, h);
    for (int i = 0; i < w * h; ++i)
        m.pixels[i] = (juce::uint8) random.nextInt (256);
    return m;
}
} // namespace

TEST (ServicesContract, ScreenAlphaMask)
{
    SxImageAlphaByte d (2, 1), s (2, 1);
    d.pixels[0] = 100;
    s.pixels[0] = 128;
    screenAlphaMask (d, s, nullptr);
    EXPECT_EQ (d.pixels[0], 177);

    const SxImageAlphaByte a = screenTestMask (11, 9, 8), b = screenTestMask (11, 9, 9);
    SxImageAlphaByte screened (a);
    const FloatBox area (1.0f, 2.0f, 7.5f, 6.0f);
    screenAlphaMask (screened, b, &area);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
        {
            const int dv = a.pixels[y * 11 + x], sv = b.pixels[y * 11 + x];
            const int expected = x >= 1 && x <= 7 && y >= 2 && y <= 6 ? dv + (255 - dv) * sv / 255 : dv;
            ASSERT_EQ (screened.pixels[y * 11 + x], expected) << x << "," << y;
            ASSERT_GE (screened.pixels[y * 11 + x], dv);
        }
    // 0 leaves, 255 fills, over the whole mask.
    SxImageAlphaByte zero (11, 9), full (11, 9), c (a);
    std::fill (full.pixels, full.pixels + 99, (juce::uint8) 255);
    screenAlphaMask (c, zero, nullptr);
    EXPECT_TRUE (sameMask (c, a));
    screenAlphaMask (c, full, nullptr);
    EXPECT_TRUE (sameMask (c, full));
}

TEST (ServicesContract, MedianOfAllFourBytes)
{
    // Every byte, alpha included, is the median of its channel over the window, the edge rows and
    // columns repeating; the rows-done callback covers every row once, after its median.
    SxImageRgbaBytes image (5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel (makeWord (10 * x, 7 * y, x == 2 && y == 1 ? 250 : 60, (x * y) % 3 * 100), x, y);
    SxImageRgbaBytes out (5, 4);
    std::vector<int> seen (4, 0);
    medianFilterRgba (image, out, 1,
                      [&] (int first, int end)
                      {
                          for (int y = first; y < end; ++y)
                              ++seen[(size_t) y];
                      });
    EXPECT_EQ (seen, std::vector<int> (4, 1));
    // (0, 0): alpha over columns 0, 0, 1 -> 0, 0, 10; red over rows 0, 0, 1 -> 0, 0, 7; the lone 250
    // is gone; blue: products of column and row, all 0 but one.
    EXPECT_EQ (out.getPixel (0, 0), makeWord (0, 0, 60, 0));
    EXPECT_EQ (out.getPixel (2, 1), makeWord (20, 7, 60, 0)); // blue 0, 0, 0, 100, 200, 0, 200, 100, 0

    SxImageRgbaBytes same (image);
    medianFilterRgba (same, same, 1);
    EXPECT_TRUE (same.hasSamePixels (out));
    // The direct form gives the image form's bytes.
    SxImageRgbaBytes direct (5, 4);
    ASSERT_TRUE (medianFilterDirect (reinterpret_cast<const uint8_t*> (image.pixels),
                                     reinterpret_cast<uint8_t*> (direct.pixels), 5, 4, 20, 20, 1, 4));
    EXPECT_TRUE (direct.hasSamePixels (out));
    // The keeping form leaves the destination's alpha and writes the image form's colours.
    SxImageRgbaBytes keeping (5, 4);
    keeping.fill (makeWord (77, 1, 2, 3));
    ASSERT_TRUE (medianFilterDirectKeeping (reinterpret_cast<const uint8_t*> (image.pixels),
                                            reinterpret_cast<uint8_t*> (keeping.pixels), 5, 4, 20, 20, 1, 0xffu));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (keeping.pixels[i], (out.pixels[i] & 0xffffff00u) | 77u) << i;
}

TEST (ServicesContract, WatershedSegmentation)
{
    // What segmentation relies on: in place, alpha untouched, every strict local minimum of the
    // grey's gradient a seed (threshold 10), each region carrying its seed's colour, and pictures
    // smaller than 3 x 3 left alone. Two bowls whose rims rise to a flat 255 (so that the corners
    // hold no minimum): two regions, each holding the bottom of its bowl.
    SxImageRgbaBytes picture (40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int cx = x < 20 ? 10 : 30;
            const int v = std::min (255, (x < 20 ? 20 : 120) + 3 * ((x - cx) * (x - cx) + (y - 10) * (y - 10)));
            picture.setPixel (makeWord (100 + y, v, v, v), x, y);
        }
    picture.watershed (10.0f, 0.0f, false);
    std::vector<juce::uint32> colours;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const juce::uint32 p = picture.getPixel (x, y);
            EXPECT_EQ (sxpixel::alphaOf (p), 100 + y);
            const juce::uint32 colour = p & ~0xffu;
            if (std::find (colours.begin(), colours.end(), colour) == colours.end())
                colours.push_back (colour);
            const int cx = x < 20 ? 10 : 30;
            if ((x - cx) * (x - cx) + (y - 10) * (y - 10) <= 25)
            {
                EXPECT_EQ (p, x < 20 ? makeWord (100 + y, 20, 20, 20) : makeWord (100 + y, 120, 120, 120))
                    << x << "," << y;
            }
        }
    EXPECT_EQ (colours.size(), 2u);

    SxImageRgbaBytes small (2, 5);
    small.fill (makeWord (7, 1, 200, 3));
    small.setPixel (makeWord (7, 250, 0, 0), 1, 2);
    SxImageRgbaBytes before (small);
    small.watershed (10.0f, 1.0f, false);
    EXPECT_TRUE (small.hasSamePixels (before));
}

namespace
{
std::unique_ptr<SxImageAlphaByte> contractPackReader (const juce::String& pack, const juce::String& item)
{
    if (pack != "Oil_Effect_General" || item != "Canvas")
        return nullptr;
    auto texture = std::make_unique<SxImageAlphaByte> (3, 2);
    texture->pixels[4] = 99;
    return texture;
}
} // namespace

TEST (ServicesContract, PackTexturesOnlyThroughTheInstalledReader)
{
    {
        ScopedPackTextureReader none (nullptr);
        EXPECT_EQ (loadPackTexture ("Oil_Effect_General", "Canvas"), nullptr) << "no reader: every item is missing";
        {
            ScopedPackTextureReader installed (&contractPackReader);
            const auto canvas = loadPackTexture ("Oil_Effect_General", "Canvas");
            ASSERT_NE (canvas, nullptr);
            EXPECT_EQ (canvas->width, 3);
            EXPECT_EQ (canvas->pixels[4], 99);
            EXPECT_EQ (loadPackTexture ("Oil_Effect_General", "Fibers"), nullptr);
        }
        EXPECT_EQ (getPackTextureReader(), nullptr) << "the scope puts the previous reader back";
    }
}
