/*
 * Pins the exact results of pixel blending, masked compositing, alpha changes and shape drawing on
 * tiny images, with expected values worked out by hand. It starts with the blend rules for a
 * single word, then checks the image operations built on the same arithmetic, and ends with lines,
 * circles and rectangles on both colour and alpha images. The results depend on where a value is
 * truncated and where it is rounded, so a change of one unit in a channel fails here. Boxes name
 * their last column and row inclusively, and several steps reuse the image left by the step
 * before, so their order matters.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>
#include <set>

using namespace pixeltest;

TEST (BlendRules, ColourOverHandCheckedCases)
{
    struct Case
    {
        juce::uint32 pixel, colour, expected;
        const char* what;
    };
    // The colour's share is its alpha, the pixel keeps the remainder: for half red over blue, red
    // is 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127. A colour of alpha 255 also replaces
    // the pixel's own alpha, here 10.
    const Case cases[] = {
        { argb (255, 1, 2, 3), argb (0, 200, 100, 50), argb (255, 1, 2, 3), "alpha 0 leaves the pixel" },
        { argb (10, 1, 2, 3), argb (255, 200, 100, 50), argb (255, 200, 100, 50), "alpha 255 replaces the word" },
        { argb (255, 0, 0, 255), argb (128, 255, 0, 0), argb (255, 128, 0, 127), "half red over blue" },
        { argb (0, 9, 9, 9), argb (77, 200, 100, 50), argb (77, 200, 100, 50), "onto transparent" },
        { argb (255, 255, 255, 255), argb (1, 0, 0, 0), argb (255, 254, 254, 254), "faint black over white" },
    };
    for (const auto& c : cases)
    {
        juce::uint32 p = c.pixel;
        blendColourOver (p, c.colour);
        EXPECT_EQ (p, c.expected) << c.what;
    }
}

TEST (BlendRules, PixelOverScalesSourceAlphaByOpacity)
{
    // a = round255(255 * 127) = 127; w = round255(128 * 255) = 128; outA = 255.
    juce::uint32 d = argb (255, 0, 0, 0);
    blendPixelOver (d, argb (255, 255, 255, 255), 127);
    EXPECT_EQ (d, argb (255, 127, 127, 127));
    juce::uint32 e = argb (255, 5, 6, 7);
    // Opacity 0 scales the source alpha to 0, so even an opaque source must leave the word
    // unchanged.
    blendPixelOver (e, argb (255, 255, 255, 255), 0);
    EXPECT_EQ (e, argb (255, 5, 6, 7));
}

// 0.5 * 255 = 127.5 is cut to 127, which gives the same grey as the single-pixel blend at opacity
// 127; rounding up would give 128.
TEST (Compositing, OpacityHalfUsesTruncated127)
{
    SxImageRgbaBytes dst (1, 1), src (1, 1);
    dst.fill (argb (255, 0, 0, 0));
    src.fill (argb (255, 255, 255, 255));
    dst.compositeOverWithOpacity (src, 0.5f, nullptr);
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 127, 127, 127));
}

TEST (Compositing, ThroughMaskRoundsColours)
{
    SxImageRgbaBytes dst (2, 1), src (2, 1);
    SxImageAlphaByte mask (2, 1);
    dst.setPixel (0, 0, 0); // transparent
    dst.setPixel (argb (255, 100, 100, 100), 1, 0);
    src.setPixel (argb (200, 10, 20, 30), 0, 0);
    src.setPixel (argb (255, 200, 0, 50), 1, 0);
    mask.pixels[0] = 255; // e = 200
    mask.pixels[1] = 128; // e = 128
    // Half is added before the cut to a whole number: green is 12700 / 255 = 49.8 and blue 19100 /
    // 255 = 74.9, which would otherwise become 49 and 74. Over the transparent pixel the source
    // colour stays as it is and only its alpha follows the mask.
    dst.compositeOverThroughMask (src, mask, nullptr);
    EXPECT_EQ (dst.getPixel (0, 0), argb (200, 10, 20, 30));
    // outA = 255; red (128 * 200 + 100 * 127) / 255 + 0.5 = 150.7; green 50.3; blue 75.2.
    EXPECT_EQ (dst.getPixel (1, 0), argb (255, 150, 50, 75));
}

TEST (Compositing, InverseMaskAndMaskWithOpacity)
{
    SxImageRgbaBytes dst (1, 1), src (1, 1);
    SxImageAlphaByte mask (1, 1);
    src.fill (argb (255, 200, 200, 200));
    dst.fill (argb (255, 0, 0, 0));
    mask.pixels[0] = 255;
    // Inverted, a mask byte of 255 hides the source and 0 lets it through whole. The first call
    // must leave the black in place, as the second draws over it.
    dst.compositeOverThroughInverseMask (src, mask, nullptr);
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 0, 0, 0));
    mask.pixels[0] = 0;
    dst.compositeOverThroughInverseMask (src, mask, nullptr);
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 200, 200, 200));

    // e = trunc(255 * 0.5 * 255 / 255) = 127: (127 * 200 + 0) / 255 + 0.5 = 100.1.
    dst.fill (argb (255, 0, 0, 0));
    // Set back to full, since the inverse check above left the mask at 0, which would hide the
    // source here.
    mask.pixels[0] = 255;
    dst.compositeOverThroughMaskWithOpacity (src, mask, 0.5f, nullptr);
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 100, 100, 100));

    // An opacity above 1 saturates instead of pushing alpha past 255 into the red byte.
    SxImageRgbaBytes clear (1, 1);
    clear.compositeOverThroughMaskWithOpacity (src, mask, 3.0f, nullptr);
    EXPECT_EQ (clear.getPixel (0, 0), argb (255, 200, 200, 200));
    clear.fill (0);
    clear.compositeOverWithOpacity (src, 7.0f, nullptr);
    EXPECT_EQ (clear.getPixel (0, 0), argb (255, 200, 200, 200));
}

TEST (Compositing, FillColourThroughMask)
{
    SxImageRgbaBytes dst (3, 1);
    dst.fill (argb (255, 10, 10, 10));
    SxImageAlphaByte mask (3, 1);
    mask.pixels[0] = 0;
    mask.pixels[1] = 255;
    mask.pixels[2] = 255;
    // The last column and row are included, so this covers columns 0 and 1 of row 0. Pixel 2 has a
    // full mask too and is kept only by the area.
    FloatBox area (0, 0, 1, 0);
    dst.fillColourThroughMask (argb (255, 200, 100, 50), mask, &area);
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 10, 10, 10));
    EXPECT_EQ (dst.getPixel (1, 0), argb (255, 200, 100, 50));
    EXPECT_EQ (dst.getPixel (2, 0), argb (255, 10, 10, 10)) << "outside the area";

    dst.fill (argb (255, 10, 10, 10));
    dst.fillColourThroughInverseMask (argb (255, 200, 100, 50), mask);
    EXPECT_EQ (dst.getPixel (0, 0), argb (255, 200, 100, 50));
    EXPECT_EQ (dst.getPixel (1, 0), argb (255, 10, 10, 10));
}

TEST (Compositing, FillColourThroughMaskAtOffsetsAndClipsToDestination)
{
    SxImageRgbaBytes dst (4, 4);
    SxImageAlphaByte mask (3, 3);
    std::fill (mask.pixels, mask.pixels + 9, (juce::uint8) 255);
    dst.fillColourThroughMaskAt (argb (255, 1, 2, 3), mask, 2, -1, nullptr);
    int set = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (dst.getPixel (x, y) != 0)
            {
                // Both checks are needed: the position alone would pass with nothing drawn, the
                // count alone with the square in the wrong place.
                ++set;
                EXPECT_TRUE (x >= 2 && y <= 1) << x << "," << y;
            }
    EXPECT_EQ (set, 4); // mask columns 0..1 land on 2..3, rows 1..2 on 0..1
}

TEST (Compositing, FlattenOntoColour)
{
    SxImageRgbaBytes im (3, 1);
    im.setPixel (0, 0, 0);
    im.setPixel (argb (255, 1, 2, 3), 1, 0);
    im.setPixel (argb (128, 255, 255, 255), 2, 0);
    // With black behind, only the image's own share adds to the colour. Transparent pixels become
    // the background and opaque ones keep their word.
    im.flattenOntoColour (argb (255, 0, 0, 0));
    EXPECT_EQ (im.getPixel (0, 0), argb (255, 0, 0, 0));
    EXPECT_EQ (im.getPixel (1, 0), argb (255, 1, 2, 3));
    // w = round255(127 * 255) = 127, outA = 255, colour trunc(255 * 128 / 255) = 128.
    EXPECT_EQ (im.getPixel (2, 0), argb (255, 128, 128, 128));
}

TEST (Compositing, AlphaMultipliers)
{
    SxImageRgbaBytes im (2, 1);
    im.fill (argb (200, 1, 2, 3));
    SxImageAlphaByte mask (2, 1);
    mask.pixels[0] = 128;
    mask.pixels[1] = 255;
    multiplyAlphaByMask (im, mask);
    EXPECT_EQ (channel (im.getPixel (0, 0), 0), 100); // 128/255 * 200 = 100.39
    EXPECT_EQ (channel (im.getPixel (1, 0), 0), 200);

    SxImageRgbaBytes other (2, 1);
    other.fill (argb (51, 0, 0, 0));
    // Works on the alphas left by the mask step: pixel 0 goes from 100 to 100 * 51 / 255 = 20.
    im.multiplyAlphaByImageAlpha (other, nullptr);
    EXPECT_EQ (channel (im.getPixel (0, 0), 0), 20); // 0.2 * 100
    // Alpha is the lowest byte of the word, so the mask clears it and compares the colours alone:
    // scaling alpha must not touch them.
    EXPECT_EQ (im.getPixel (1, 0) & 0xffffff00u, argb (0, 1, 2, 3));
}

TEST (Compositing, MixesAndAlphaFades)
{
    SxImageRgbaBytes a (2, 2), b (2, 2);
    a.fill (argb (10, 20, 30, 40));
    b.fill (argb (250, 220, 130, 0));
    auto a0 = pixelsOf (a);
    a.mixWith (b, 0.0f, nullptr);
    EXPECT_EQ (pixelsOf (a), a0);
    FloatBox area (1, 0, 5, 5); // clipped to the source
    // An amount of 1 copies the other image's word, alpha included. Column 0 lies outside the area
    // and keeps its old value.
    a.mixWith (b, 1.0f, &area);
    EXPECT_EQ (a.getPixel (0, 0), argb (10, 20, 30, 40));
    EXPECT_EQ (a.getPixel (1, 0), argb (250, 220, 130, 0));
    EXPECT_EQ (a.getPixel (1, 1), argb (250, 220, 130, 0));

    a.fill (argb (100, 0, 100, 200));
    // Each channel, alpha too, moves a quarter of the way: alpha 100 to 125, red 0 to 25, green
    // 100 to 75, blue 200 to 150.
    a.mixWithColour (argb (200, 100, 0, 0), 0.25f);
    EXPECT_EQ (a.getPixel (0, 0), argb (125, 25, 75, 150));

    SxImageAlphaByte mask (2, 2);
    // Only this byte is set; the check of pixel (1, 0) relies on a new mask starting at 0.
    mask.pixels[0] = 255;
    a.fill (argb (0, 0, 0, 0));
    a.mixWithThroughMask (b, mask, 1.0f);
    EXPECT_EQ (a.getPixel (0, 0), argb (250, 220, 130, 0));
    EXPECT_EQ (a.getPixel (1, 0), 0u);

    a.fill (argb (200, 1, 2, 3));
    // A full fade brings alpha to 0 but keeps the colour bytes, so a later raise can bring the
    // colours back.
    a.fadeAlpha (1.0f, nullptr);
    EXPECT_EQ (a.getPixel (1, 1), argb (0, 1, 2, 3));
    // Starts from the alpha of 0 left by the fade: half of the way to 255 is 127.5, cut to 127.
    a.raiseAlpha (0.5f);
    EXPECT_EQ (channel (a.getPixel (0, 0), 0), 127);
}

TEST (Drawing, FillRectClipsTheCallersBox)
{
    SxImageRgbaBytes im (4, 3);
    FloatBox box (2, 1, 10, 10);
    im.fillRect (box, argb (255, 9, 9, 9));
    // The call writes the clipped box back to the caller: in a 4x3 image the last column is 3 and
    // the last row 2. The pixels checked against 0 below also rely on a new image starting
    // transparent.
    EXPECT_EQ (box, FloatBox (2, 1, 3, 2));
    EXPECT_EQ (im.getPixel (3, 2), argb (255, 9, 9, 9));
    EXPECT_EQ (im.getPixel (1, 1), 0u);
    EXPECT_EQ (im.getPixel (2, 0), 0u);
}

TEST (Drawing, LinesFollowIntegerSteps)
{
    struct Case
    {
        float x0, y0, x1, y1;
        std::set<std::pair<int, int>> expected;
    };
    std::set<std::pair<int, int>> row5;
    for (int x = 0; x < 10; ++x)
        row5.insert ({ x, 5 });
    // Ends are cut to whole pixels, not rounded: (3.7, 2.2) and (3.1, 2.9) are both pixel (3, 2).
    // Along the longer axis the other coordinate is an integer quotient: from (0, 0) to (3, 9),
    // row 2 has x = 2 * 3 / 9 = 0 and row 3 has x = 1. The ends at -0.5 and -0.2 must not be
    // pulled to column 0, as a cut towards zero would do.
    const Case cases[] = {
        { -10, 5, 20, 5, row5 },
        { 3.7f, 2.2f, 3.1f, 2.9f, { { 3, 2 } } },
        { 0,
          0,
          3,
          9,
          { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 3 }, { 1, 4 }, { 1, 5 }, { 2, 6 }, { 2, 7 }, { 2, 8 }, { 3, 9 } } },
        { -0.5f, 2, -0.2f, 2, {} }, // a single point left of the image
        { 9,
          0,
          0,
          3,
          { { 9, 0 }, { 8, 0 }, { 7, 0 }, { 6, 1 }, { 5, 1 }, { 4, 1 }, { 3, 2 }, { 2, 2 }, { 1, 2 }, { 0, 3 } } },
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes im (10, 10);
        SxImageAlphaByte alpha (10, 10);
        // Every bit of the colour is set, so any pixel written is told apart from the untouched 0.
        // Both image types must cover the same pixels.
        im.drawLine (c.x0, c.y0, c.x1, c.y1, 0xffffffffu);
        alpha.drawLine (SxPoint (c.x0, c.y0), SxPoint (c.x1, c.y1), 255);
        std::set<std::pair<int, int>> got, gotAlpha;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
            {
                if (im.getPixel (x, y) != 0)
                    got.insert ({ x, y });
                if (alpha.pixels[y * 10 + x] != 0)
                    gotAlpha.insert ({ x, y });
            }
        EXPECT_EQ (got, c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        EXPECT_EQ (gotAlpha, c.expected);
    }
}

TEST (Drawing, CircleOutlineAndDisc)
{
    SxImageRgbaBytes ring (11, 11), disc (11, 11);
    ring.drawCircle (5, 5, 2, 0xffffffffu);
    disc.fillCircle (5, 5, 2, 0xffffffffu);
    std::set<std::pair<int, int>> got;
    int discCount = 0;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
        {
            if (ring.getPixel (x, y) != 0)
                got.insert ({ x, y });
            if (disc.getPixel (x, y) != 0)
            {
                ++discCount;
                // The limit is 5, not 2 * 2 = 4, because the outline includes offsets such as (1,
                // 2), with 1 + 4 = 5. Exactly 21 offsets meet it, the 5x5 square without its
                // corners, so this limit and the count below fix the disc's shape completely.
                EXPECT_LE ((x - 5) * (x - 5) + (y - 5) * (y - 5), 5);
            }
        }
    const std::set<std::pair<int, int>> expected { { 5, 7 }, { 5, 3 }, { 7, 5 }, { 3, 5 }, { 4, 3 }, { 6, 3 },
                                                   { 4, 7 }, { 6, 7 }, { 3, 4 }, { 7, 4 }, { 3, 6 }, { 7, 6 } };
    EXPECT_EQ (got, expected);
    EXPECT_EQ (discCount, 21);

    // A circle reaching past the edges is clipped instead of writing outside.
    SxImageRgbaBytes small (3, 3);
    // No pixel is farther than 1.5 from the centre (1, 1), so a ring of radius 5 passes wholly
    // outside; the pixel checked below is set by the disc, whose centre it is.
    small.drawCircle (1, 1, 5, 0xffffffffu);
    small.fillCircle (0, 0, 4, 0xffffffffu);
    EXPECT_NE (small.getPixel (0, 0), 0u);
}

TEST (Drawing, RoundedRectangleThroughTheFramework)
{
    SxImageRgbaBytes im (20, 20);
    im.fill (argb (255, 0, 0, 255));
    FloatBox box (4, 4, 15, 15);
    im.drawRoundedRectangle (box, argb (255, 255, 0, 0), argb (255, 0, 255, 0), 0.0f, 1.0f);
    // The three probes are the fill, the outline on the box's left column, and the background
    // outside. They lie away from the corners, where the shape would depend on the corner radius.
    EXPECT_EQ (im.getPixel (10, 10), argb (255, 255, 0, 0));
    EXPECT_EQ (im.getPixel (4, 10), argb (255, 0, 255, 0));
    EXPECT_EQ (im.getPixel (1, 1), argb (255, 0, 0, 255));

    SxImageAlphaByte mask (20, 20);
    mask.drawRoundedRectangle (box, 200, 90, 3.0f, 2.0f);
    EXPECT_EQ (mask.pixels[10 * 20 + 10], 200);
    EXPECT_EQ (mask.pixels[0], 0);
}

TEST (Drawing, AlphaFadeInvertAndRect)
{
    SxImageAlphaByte m (3, 2);
    std::fill (m.pixels, m.pixels + 6, (juce::uint8) 200);
    // Taken as an ordinary inclusive box this would be the single pixel (0, 0).
    FloatBox zero (0, 0, 0, 0);
    m.fade (0.5f, &zero); // all-zero box: the whole image
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (m.pixels[i], 100);
    m.invert (nullptr);
    EXPECT_EQ (m.pixels[5], 155);
    FloatBox part (1, 1, 1, 1);
    // A box with equal ends is one pixel, here index 1 * 3 + 1 = 4. Inverting it again gives back
    // 255 - 155 = 100, while its neighbour keeps 155.
    m.invert (&part);
    EXPECT_EQ (m.pixels[4], 100);
    EXPECT_EQ (m.pixels[5], 155);

    SxImageAlphaByte r (4, 4);
    const FloatBox box (2, 2, 9, 9); // reaches past the image: only the inside is written
    r.fillRect (box, 7);
    EXPECT_EQ (r.pixels[3 * 4 + 3], 7);
    EXPECT_EQ (r.pixels[2 * 4 + 1], 0);
}

TEST (Drawing, SmoothLine)
{
    SxImageAlphaByte thin (16, 16), one (16, 16);
    thin.drawSmoothLine (SxPoint (2, 3), SxPoint (12, 9), 255, 1.0f);
    one.drawLine (SxPoint (2, 3), SxPoint (12, 9), 255);
    // At width 1 the smooth line must match the plain one in all 16 * 16 = 256 bytes.
    EXPECT_EQ (0, std::memcmp (thin.pixels, one.pixels, 256));

    SxImageAlphaByte wide (16, 16);
    wide.drawSmoothLine (SxPoint (2, 8), SxPoint (13, 8), 255, 3.0f);
    // Width 3 on a horizontal line: the line's row and, with the step direction -1 of an
    // equal-row line, the row above; nothing further out.
    for (int x = 2; x <= 13; ++x)
    {
        EXPECT_EQ (wide.pixels[8 * 16 + x], 255) << x;
        EXPECT_EQ (wide.pixels[7 * 16 + x], 255) << x;
        EXPECT_EQ (wide.pixels[9 * 16 + x], 0) << x;
        EXPECT_EQ (wide.pixels[6 * 16 + x], 0) << x;
    }
    // The extra width must not lengthen the line as far as the image's edge columns, two pixels
    // past its ends at 2 and 13.
    EXPECT_EQ (wide.pixels[8 * 16 + 0], 0);
    EXPECT_EQ (wide.pixels[8 * 16 + 15], 0);
}
