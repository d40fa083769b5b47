// Relief textures from the pack: the seeded variant pick, the texture share, missing items and the
// tiling of the fibre grain.
#include "../fxlib/PackTextureFixture.h"
#include "geometry/PixelCompositing.h"
#include "geometry/painted/ReliefTextures.h"
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace
{
// The low byte is 255 throughout; the other three climb at different rates along x, y and the
// diagonal, so neighbouring pixels differ. Pixel (2, 3) holds 10, 21 and 15 above the 255.
SxImageRgbaBytes reliefPicture (int w, int h)
{
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[y * w + x] = 0xffu | ((juce::uint32) (x * 5 % 256) << 8) |
                                      ((juce::uint32) (y * 7 % 256) << 16) | ((juce::uint32) ((x + y) * 3 % 256) << 24);
    return image;
}

using Renderer = std::function<void (SxImageRgbaBytes&, int seed, float textureScale)>;

// missingItem is only the beginning of an item name. The test for missing items appends the
// variant number 1 to 4, as in "Gouche3" or "Realism-2".
struct NamedRenderer
{
    const char* name;
    Renderer render;
    const char* missingItem;
};

// The order matters: the test of the texture scale uses entries 0 and 1 by index, and the realism
// entry ignores its scale argument. A renderer without a scale must stay behind the first two.
const NamedRenderer renderers[] = {
    { "texture pair",
      [] (SxImageRgbaBytes& image, int seed, float scale)
      { embossTexturePair (image, seed, 0.6f, "General_Quillmere_Content", "Gouche", scale); },
      "Gouche" },
    { "gouache",
      [] (SxImageRgbaBytes& image, int seed, float scale)
      { renderGouacheRelief (image, seed, 0.6f, 1.0f, "General_Quillmere_Content", true, scale); },
      "Gouche" },
    { "realism",
      [] (SxImageRgbaBytes& image, int seed, float)
      { renderRealismRelief (image, seed, 0.6f, 1.0f, "General_Quillmere_Content"); },
      "Realism-" },
};
} // namespace

TEST (ReliefTextures, VariantPickFollowsTheSeededDraws)
{
    std::set<std::pair<int, int>> pairs;
    for (int seed = 0; seed < 60; ++seed)
    {
        // The expected pick is worked out again from the same generator and the same sequence of
        // draws, so adding, dropping or swapping a draw in pickTextureVariants fails here. A draw
        // of 0.6 gives 0.6 * 4 + 1 = 3.4 and so variant 3.
        juce::Random random (seed);
        const int p = (int) (random.nextFloat() * 4.0f + 1.0f);
        int q = (int) (random.nextFloat() * 4.0f + 1.0f);
        // An equal second variant is drawn again only once, so the two can still be the same. The
        // extra draw also moves the mix from the third draw to the fourth.
        if (q == p)
            q = (int) (random.nextFloat() * 4.0f + 1.0f);
        const float mix = random.nextFloat();

        const TextureVariantPick pick = pickTextureVariants (seed);
        EXPECT_EQ (pick.first, p) << seed;
        EXPECT_EQ (pick.second, q) << seed;
        EXPECT_EQ (pick.mix, mix) << seed;
        ASSERT_GE (pick.first, 1);
        ASSERT_LE (pick.second, 4);
        pairs.insert ({ pick.first, pick.second });
    }
    EXPECT_GT (pairs.size(), 1u) << "seeds reach different pairs";
}

TEST (ReliefTextures, SameSeedRepeatsAndAnotherSeedDiffers)
{
    packfixture::Scoped pack;
    for (const NamedRenderer& r : renderers)
    {
        SCOPED_TRACE (r.name);
        const SxImageRgbaBytes original = reliefPicture (40, 32);
        // Another seed that picks another pair (nearby seeds of the generator start alike).
        int otherSeed = 6;
        // Only the pair counts, not the mix. The candidates run 6, 193, 5990 and so on until one
        // picks a pair other than that of seed 5.
        while (pickTextureVariants (otherSeed).first == pickTextureVariants (5).first &&
               pickTextureVariants (otherSeed).second == pickTextureVariants (5).second)
            otherSeed = otherSeed * 31 + 7;
        // The renderers write into the image they are given, so each run needs its own copy.
        SxImageRgbaBytes a (original), b (original), c (original);
        r.render (a, 5, 1.0f);
        r.render (b, 5, 1.0f);
        r.render (c, otherSeed, 1.0f);
        EXPECT_FALSE (a.hasSamePixels (original)) << "the relief shows";
        EXPECT_TRUE (a.hasSamePixels (b));
        EXPECT_FALSE (a.hasSamePixels (c));
    }
}

TEST (ReliefTextures, TextureScaleAboveOneActsAsOne)
{
    packfixture::Scoped pack;
    for (int i = 0; i < 2; ++i) // the two renderers that crop
    {
        SCOPED_TRACE (renderers[i].name);
        const SxImageRgbaBytes original = reliefPicture (40, 32);
        SxImageRgbaBytes whole (original), above (original), quarter (original);
        renderers[i].render (whole, 3, 1.0f);
        renderers[i].render (above, 3, 2.5f);
        renderers[i].render (quarter, 3, 0.5f);
        EXPECT_TRUE (whole.hasSamePixels (above));
        // Without this check a renderer that ignored the scale altogether would pass the line
        // above.
        EXPECT_FALSE (whole.hasSamePixels (quarter));
    }
}

TEST (ReliefTextures, MissingItemLeavesThePicture)
{
    for (const NamedRenderer& r : renderers)
        for (int k = 1; k <= 4; ++k)
        {
            SCOPED_TRACE (std::string (r.name) + " without " + r.missingItem + std::to_string (k));
            packfixture::Scoped pack (
                packfixture::Items { { { "General_Quillmere_Content", r.missingItem + juce::String (k) }, {} } });
            // Seed 0..40 picks every variant somewhere; the ones that need the missing item must
            // leave the picture, the others change it.
            for (int seed = 0; seed < 40; ++seed)
            {
                const TextureVariantPick pick = pickTextureVariants (seed);
                const SxImageRgbaBytes original = reliefPicture (24, 20);
                SxImageRgbaBytes image (original);
                r.render (image, seed, 1.0f);
                // The check works both ways. With item 2 missing, the pair (2, 3) must leave the
                // picture alone and the pair (1, 4) must change it. One missing variant of the two
                // is enough, so a renderer needs both in hand before it writes a pixel.
                EXPECT_EQ (image.hasSamePixels (original), pick.first == k || pick.second == k) << "seed " << seed;
            }
        }

    // With a null reader there is no pack at all, and the mask must keep its value of 77. Index 55
    // is row 5, column 5, inside the filled box.
    ScopedPackTextureReader noPack (nullptr);
    SxImageAlphaByte mask (10, 10);
    mask.fillRect (FloatBox (0, 0, 9, 9), 77);
    fillFibreGrain (mask, 0, 1.0f);
    EXPECT_EQ (mask.pixels[55], 77);
}

TEST (ReliefTextures, FibreGrainStartsAtTheTextureCornerAndShiftsByWholeItems)
{
    packfixture::Scoped pack;
    const auto texture = packfixture::read ("General_Quillmere_Content", "GrainF_t");
    ASSERT_NE (texture, nullptr);
    const int tw = texture->width, th = texture->height; // 60 x 30: 4500 / 60 * 0.15 = 11.25

    // At tile scale 1 the mask repeats the item byte for byte from its corner.
    SxImageAlphaByte mask (150, 70);
    // The scale 1 / 11.25 cancels the factor 11.25 worked out above and leaves a tile scale of 1.
    fillFibreGrain (mask, 0, 1.0f / 11.25f);
    // The mask spans 2.5 items across and 2.33 down, so the samples also cross the seams: x = 63
    // reads column 3 and y = 33 reads row 3.
    for (int y = 0; y < 70; y += 3)
        for (int x = 0; x < 150; x += 7)
            ASSERT_EQ (mask.pixels[y * 150 + x], texture->pixels[(y % th) * tw + (x % tw)]) << x << ", " << y;

    // At tile scale 2 an offset of one item moves the pattern by half an item.
    fillFibreGrain (mask, 1, 2.0f / 11.25f);
    SxImageAlphaByte expected (150, 70);
    // The origin is given in mask pixels. At scale 2 an item covers 120 x 60 of them, so 60 x 30
    // is half an item.
    const float origin[2] = { (float) tw, (float) th };
    fillTiledTexture (expected, *texture, 2.0f, origin);
    for (int i = 0; i < 150 * 70; ++i)
        ASSERT_EQ (mask.pixels[i], expected.pixels[i]) << i;
    // This pins the shift without relying on fillTiledTexture: mask pixel (0, 0) reads the texture
    // at (60 / 2, 30 / 2) = (30, 15).
    EXPECT_EQ (mask.pixels[0], texture->pixels[15 * tw + 30]);
}
