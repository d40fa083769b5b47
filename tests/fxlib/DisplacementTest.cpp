// Pasting, jitter, relief displacement, the canvas look, the paper fibres and roughened mask edges.
#include "PackTextureFixture.h"
#include "fxlib/paint/FxDisplacement.h"
#include "imagecore/pixels/MedianFilter.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
// Alpha sits in the low byte, then red, green, blue. Arguments must stay within 0..255, since a
// larger one would spill into the next channel.
juce::uint32 pasteWord (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// No two pixels are alike at the sizes used here, so a pixel taken from the wrong place shows up
// as a mismatch.
SxImageRgbaBytes numberedRgba (int w, int h)
{
    SxImageRgbaBytes image (w, h);
    for (int i = 0; i < w * h; ++i)
        image.pixels[i] = pasteWord (255, i % 251, (i * 7) % 256, (i / 3) % 256);
    return image;
}

// The seeded walk written plainly: two nextFloat calls of a fresh generator per pixel.
SxImageRgbaBytes plainJitter (const SxImageRgbaBytes& source, float amount, int seed)
{
    // Starting from a copy leaves the source pixel wherever no moved one lands; where several
    // land, the last in scan order wins.
    SxImageRgbaBytes out (source);
    juce::Random random (seed);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
        {
            // Both numbers are drawn before the bounds test, so a pixel thrown off the picture
            // still uses up its two and later pixels keep their pattern. The bounds start above -1
            // because the cast cuts towards 0: fx = -0.4 lands in column 0.
            const float r1 = random.nextFloat(), r2 = random.nextFloat();
            const float fx = r1 * amount + (float) x - amount * 0.5f, fy = r2 * amount + (float) y - amount * 0.5f;
            if (fx > -1.0f && fx < (float) out.width && fy > -1.0f && fy < (float) out.height)
                out.setPixel (source.getPixel (x, y), (int) fx, (int) fy);
        }
    return out;
}

// '#' is 255, '+' is 254, just short of full, and anything else 0. The first row sets the width,
// so rows must not be empty and none may be shorter than the first.
SxImageAlphaByte maskFromRows (const std::vector<const char*>& rows)
{
    const int w = (int) std::strlen (rows[0]), h = (int) rows.size();
    SxImageAlphaByte mask (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.pixels[y * w + x] = rows[(size_t) y][x] == '#' ? 255 : (rows[(size_t) y][x] == '+' ? 254 : 0);
    return mask;
}
} // namespace

TEST (Displacement, PasteOverTheEdgeWritesOnlyInside)
{
    SxImageRgbaBytes destination (10, 10);
    destination.fill (pasteWord (255, 1, 2, 3));
    const SxImageRgbaBytes source = numberedRgba (6, 6);
    const float position[2] = { -3.0f, 7.5f };
    pasteImageAt (destination, source, 6, 6, position);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            // Rows 7 .. 13 and columns -3 .. 2 are walked; source (x + 3, trunc(y - 7.5)).
            const bool covered = x <= 2 && y >= 7;
            // The cast cuts towards 0, so rows 7 (-0.5) and 8 (0.5) both show source row 0, and
            // row 9 shows row 1.
            const juce::uint32 expected =
                covered ? source.getPixel (x + 3, (int) ((float) y - 7.5f)) : pasteWord (255, 1, 2, 3);
            ASSERT_EQ (destination.getPixel (x, y), expected) << x << ", " << y;
        }

    // Far outside: nothing at all.
    const SxImageRgbaBytes before (destination);
    const float farAway[2] = { 40.0f, -30.0f };
    pasteImageAt (destination, source, 12, 12, farAway);
    EXPECT_TRUE (destination.hasSamePixels (before));
}

TEST (Displacement, PastedMaskTintsByColourAlphaTimesMask)
{
    SxImageRgbaBytes destination (4, 4);
    SxImageAlphaByte mask (2, 2);
    // The mask lands at (1, 1), so its pixel 0 gives alpha 200 * 128 / 255 = 100.4, cut to 100,
    // and its pixel 3 the full 200 at (2, 2). The two left at 0 must write nothing.
    mask.pixels[0] = 128;
    mask.pixels[3] = 255;
    const float position[2] = { 1.0f, 1.0f };
    pasteMaskAt (destination, mask, pasteWord (200, 10, 20, 30), 2, 2, position);
    EXPECT_EQ (destination.getPixel (1, 1), pasteWord ((int) (200.0f / 255.0f * 128.0f), 10, 20, 30));
    EXPECT_EQ (destination.getPixel (2, 2), pasteWord (200, 10, 20, 30));
    EXPECT_EQ (destination.getPixel (2, 1), 0u);
    EXPECT_EQ (destination.getPixel (0, 0), 0u);
}

TEST (Displacement, JitterFollowsTheSeededWalkAndZeroLeavesThePicture)
{
    const SxImageRgbaBytes source = numberedRgba (23, 19);
    // 0.9 shifts by less than half a pixel, yet still moves pixels: column 5 becomes 4.55 to 5.45,
    // which is cut to 4 or 5.
    for (float amount : { 0.0f, 0.9f, 3.0f, 7.5f })
        for (int seed : { 0, 42 })
        {
            SxImageRgbaBytes destination (23, 19);
            jitterPixels (source, destination, amount, seed);
            EXPECT_TRUE (destination.hasSamePixels (plainJitter (source, amount, seed)))
                << "amount " << amount << " seed " << seed;
            if (amount == 0.0f)
            {
                EXPECT_TRUE (destination.hasSamePixels (source));
            }
        }

    SxImageRgbaBytes a (23, 19), b (23, 19);
    jitterPixels (source, a, 5.0f, 7);
    jitterPixels (source, b, 5.0f, 8);
    EXPECT_FALSE (a.hasSamePixels (b)) << "another seed, another pattern";

    // The mask form walks the same places.
    SxImageAlphaByte grey (source), moved (23, 19);
    // Turning to grey works on single pixels, so moving the grey picture must equal greying the
    // moved one. Amount and seed have to match those used for a.
    jitterMask (grey, moved, 5.0f, 7);
    SxImageAlphaByte fromColour (a);
    for (int i = 0; i < 23 * 19; ++i)
        ASSERT_EQ (moved.pixels[i], fromColour.pixels[i]) << i;
}

TEST (Displacement, ReliefMovesAlongTheTextureAngle)
{
    const SxImageRgbaBytes source = numberedRgba (16, 12);
    SxImageAlphaByte texture (5, 5);
    SxImageRgbaBytes destination (16, 12);
    reliefDisplace (source, destination, texture, 1.0f, 40.0f);
    EXPECT_TRUE (destination.hasSamePixels (source)) << "a black texture moves nothing";

    // 63 / 255 of a turn is just under a quarter: right by trunc(2.22), down by trunc(0.04).
    texture.fillRect (FloatBox (0, 0, 4, 4), 63);
    // The one texture value sets both angle and distance: 63 / 255 * 9 = 2.22 pixels.
    reliefDisplace (source, destination, texture, 0.5f, 9.0f);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Columns 0 and 1 receive no moved pixel and keep their source, while the last two
            // source columns are pushed off the right side.
            const juce::uint32 expected = x >= 2 ? source.getPixel (x - 2, y) : source.getPixel (x, y);
            ASSERT_EQ (destination.getPixel (x, y), expected) << x << ", " << y;
        }
}

TEST (Displacement, CanvasLookUsesThePackItemAndSkipsItWhenMissing)
{
    const SxImageRgbaBytes source = numberedRgba (40, 30);
    SxImageRgbaBytes medianOnly (40, 30);
    medianFilterRgba (source, medianOnly, 3);

    SxImageRgbaBytes missing (40, 30);
    {
        // With the Canvas entry empty, only the median step remains visible. The block ends this
        // pack's lifetime before the next one is set up.
        packfixture::Scoped pack (packfixture::Items { { { "Oil_Effect_General", "Canvas" }, {} } });
        canvasOilEffect (source, missing, 4.0f);
    }
    EXPECT_TRUE (missing.hasSamePixels (medianOnly));

    SxImageRgbaBytes withCanvas (40, 30);
    {
        packfixture::Scoped pack;
        canvasOilEffect (source, withCanvas, 4.0f);
    }
    EXPECT_FALSE (withCanvas.hasSamePixels (medianOnly));
}

TEST (Displacement, FibresCurveAndTexture)
{
    struct Case
    {
        int input, texture, output;
    };
    // 10 -> curve 96 -> 96 * 128 >> 8; 20 -> 193 -> 128 + trunc(255 * 65 / 128) clamped; 60 -> 128 stays.
    const Case cases[] = { { 10, 128, 48 }, { 20, 255, 255 }, { 20, 128, 193 },
                           { 60, 0, 128 },  { 0, 255, 0 },    { 49, 64, 129 } };
    // The curve value chooses the branch: below 128 it is scaled by texture / 256, from 128 up
    // only the part above 128 is scaled, by texture / 128. So input 49 gives 130, and 128 + 2 * 64
    // / 128 = 129.
    for (const Case& c : cases)
    {
        packfixture::Scoped pack (
            packfixture::Items { { { "Papers", "Fibers" }, packfixture::flat (3, 3, c.texture) } });
        SxImageAlphaByte image (6, 4);
        image.fillRect (FloatBox (0, 0, 5, 3), (juce::uint8) c.input);
        fibersTexture (image, "Papers", 1.0f);
        // Index 9 is column 3 of row 1, one past the 3-wide texture, so the texture has to carry
        // on beyond its own width.
        EXPECT_EQ (image.pixels[9], c.output) << c.input << " on " << c.texture;
    }

    // Without the item: the curve and the gain alone.
    packfixture::Scoped pack;
    SxImageAlphaByte image (2, 1);
    image.pixels[0] = 10;
    image.pixels[1] = 30;
    fibersTexture (image, "No_Such_Pack", 1.5f);
    EXPECT_EQ (image.pixels[0], (int) (96 * 1.5f));
    EXPECT_EQ (image.pixels[1], 255);
    // The curve rises and falls again: 96 at 10, 183 at 19, 193 at 20, 130 at 49 and 128 at 60.
    EXPECT_EQ (fibresCurveValue (19), 183);
    EXPECT_EQ (fibresCurveValue (49), 130);
}

TEST (Displacement, RoughenedEdgesOnlyClearAndDepthZeroClearsNothing)
{
    SxImageAlphaByte mask (40, 30);
    // A box with a hole and a strip touching three sides of the picture give outer, inner and
    // border edges.
    mask.fillRect (FloatBox (5, 4, 33, 25), 255);
    mask.fillRect (FloatBox (12, 10, 20, 15), 0);
    mask.fillRect (FloatBox (0, 28, 39, 29), 255);

    SxImageAlphaByte untouched (mask);
    roughenMaskEdges (mask, untouched, 6, 3, 0.0);
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ (untouched.pixels[i], mask.pixels[i]);

    SxImageAlphaByte a (mask), b (mask);
    roughenMaskEdges (mask, a, 6, 3, 9.0);
    roughenMaskEdges (b, b, 6, 3, 9.0); // in place reads a copy
    int cleared = 0;
    for (int i = 0; i < 40 * 30; ++i)
    {
        ASSERT_TRUE (a.pixels[i] == mask.pixels[i] || a.pixels[i] == 0) << i;
        ASSERT_EQ (a.pixels[i], b.pixels[i]) << i;
        cleared += a.pixels[i] != mask.pixels[i];
    }
    // Guards against a call that clears nothing, which the loop above would accept.
    EXPECT_GT (cleared, 20);
}

TEST (Displacement, RunsStartingAtColumnZeroOrOneAreNotEatenFromTheLeft)
{
    // Every row alike, so no vertical edge exists; runs of 12 with the depth below 8 lose fewer
    // than 4 pixels from the right.
    for (const char* row : { "############....############..", ".############...############.." })
    {
        SCOPED_TRACE (row);
        const SxImageAlphaByte mask = maskFromRows ({ row, row, row, row, row });
        const int first = row[0] == '#' ? 0 : 1, second = 16;
        SxImageAlphaByte out (mask);
        roughenMaskEdges (mask, out, 4, 11, 7.9);
        int secondEaten = 0;
        for (int y = 0; y < 5; ++y)
        {
            // A run of 12 losing fewer than 4 from the right keeps its first 8 unless the left end
            // is eaten too.
            for (int x = first; x < first + 8; ++x)
                ASSERT_EQ (out.pixels[y * 30 + x], 255) << x << ", " << y;
            secondEaten += out.pixels[y * 30 + second] == 0;
        }
        EXPECT_GT (secondEaten, 0) << "a run further in is eaten from its left edge";
    }
}
