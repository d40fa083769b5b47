/*
 * Exercises the relief lighting and shadow operations that change an image in place. The emboss
 * tests run embossWithLight or bumpEmboss with a height mask and compare the result with the
 * pixels from before the call. The shadow tests work out from block bounds and offsets which
 * pixels must take the shadow colour; a radius of 0 makes that comparison exact, while the blurred
 * case samples single pixels in the fringe.
 */
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <memory>

namespace litembosstest
{
std::unique_ptr<SxImageRgbaBytes> embossPicture (int width, int height, int seed)
{
    juce::Random random (seed);
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int i = 0; i < width * height; ++i)
        picture->pixels[i] = (juce::uint32) random.nextInt() | 0xffu;
    return picture;
}

SxImageAlphaByte embossMask (int width, int height, int seed)
{
    juce::Random random (seed);
    SxImageAlphaByte mask (width, height);
    for (int i = 0; i < width * height; ++i)
        mask.pixels[i] = (juce::uint8) random.nextInt (256);
    return mask;
}

// A black-and-white mask: a filled rectangle.
SxImageAlphaByte blockMask (int width, int height, int left, int top, int right, int bottom)
{
    // Both corners are inclusive: (4, 3, 12, 15) fills 9 by 13 pixels. The rest keeps the 0 the
    // mask starts with, which the shadow tests take as no coverage. The corners must lie inside
    // the mask, as the loops do not clip them.
    SxImageAlphaByte mask (width, height);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            mask.getLinePointer (y)[x] = 255;
    return mask;
}
} // namespace litembosstest

using namespace litembosstest;

TEST (LitEmboss, ConstantReliefMovesEveryChannelByTheOffsetOnly)
{
    struct Case
    {
        float offset;
        float shift; // offset * 255, the sum truncated
    };
    // With offset 0.1 a channel of 100 gives 125.5 and is stored as 125; with -0.1 it gives 74.5
    // and is stored as 74.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.1f, 25.5f }, { -0.1f, -25.5f }, { 0.5f, 127.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        auto picture = embossPicture (40, 30, 3);
        const SxImageRgbaBytes before (*picture);
        SxImageAlphaByte relief (40, 30);
        // Equal heights have no slope, so the light adds nothing and only the offset is left to
        // act.
        std::fill (relief.pixels, relief.pixels + 40 * 30, (juce::uint8) 90);
        picture->embossWithLight (relief, nullptr, 1.0f, 135.0f, 55.0f, 1.0f, c.offset, 0.5f, nullptr);
        for (int i = 0; i < 40 * 30; ++i)
        {
            ASSERT_EQ (sxpixel::alphaOf (picture->pixels[i]), sxpixel::alphaOf (before.pixels[i]));
            for (int ch = 1; ch < 4; ++ch)
                ASSERT_EQ (sxpixel::byteOf (picture->pixels[i], ch),
                           sxpixel::truncToByte ((float) sxpixel::byteOf (before.pixels[i], ch) + c.shift))
                    << "pixel " << i << " channel " << ch;
        }
    }
}

TEST (LitEmboss, SlopeBrightensTowardsTheLightAndDarkensAwayAndProtectHoldsBack)
{
    // Heights rise to the right, so the surface faces -x.
    SxImageAlphaByte relief (32, 8);
    // The greatest height is 31 * 8 = 248, so the ramp fits a byte without wrapping.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            relief.getLinePointer (y)[x] = (juce::uint8) (x * 8);
    SxImageAlphaByte protect (32, 8);
    for (int y = 0; y < 8; ++y)
        protect.getLinePointer (y)[20] = 255;
    const juce::uint32 grey = sxpixel::makeWord (255, 100, 100, 100);
    // 270 degrees puts the light at -x (0.5 turns), 90 degrees at +x.
    SxImageRgbaBytes towards (32, 8), away (32, 8);
    towards.fill (grey);
    away.fill (grey);
    // Elevation 90 is not straight above in embossWithLight: an overhead light would treat both
    // runs alike. In bumpEmboss below, 90 does mean straight above.
    towards.embossWithLight (relief, &protect, 1.0f, 270.0f, 90.0f, 100.0f, 0.0f, 0.0f, nullptr);
    away.embossWithLight (relief, nullptr, 1.0f, 90.0f, 90.0f, 100.0f, 0.0f, 0.0f, nullptr);
    EXPECT_GT (sxpixel::byteOf (towards.getPixel (10, 4), 1), 110);
    EXPECT_LT (sxpixel::byteOf (away.getPixel (10, 4), 1), 90);
    EXPECT_EQ (towards.getPixel (20, 4), grey) << "protected pixel changed";
    // Column 20 does change when no protect mask is given, so the check before this one owes its
    // result to the mask.
    EXPECT_NE (away.getPixel (20, 4), grey);
}

TEST (LitEmboss, BumpEmbossLeavesRowZeroTheLastTwoRowsAndColumns)
{
    const int W = 23, H = 17;
    auto picture = embossPicture (W, H, 5);
    const SxImageRgbaBytes before (*picture);
    auto relief = embossMask (W, H, 6);
    picture->bumpEmboss (relief, 1.0f, 30.0f, 40.0f, 2.0f, 60.0f);
    int changedInside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const bool kept = y == 0 || y >= H - 2 || x >= W - 2;
            if (kept)
            {
                ASSERT_EQ (picture->getPixel (x, y), before.getPixel (x, y)) << x << "," << y;
            }
            else
                changedInside += picture->getPixel (x, y) != before.getPixel (x, y) ? 1 : 0;
            ASSERT_EQ (sxpixel::alphaOf (picture->getPixel (x, y)), sxpixel::alphaOf (before.getPixel (x, y)));
        }
    // Rows 1 to 14 and columns 0 to 20 count as inside, column 0 included: 21 * 14 = 294 pixels,
    // of which more than 147 must change. The rest may happen to keep their colour.
    EXPECT_GT (changedInside, (W - 2) * (H - 3) / 2);
}

TEST (LitEmboss, BumpEmbossOfAFlatReliefScalesByLzOverJ)
{
    // Straight above: Lz = trunc(255.9) = 255 and J = 255, so a flat relief keeps every colour.
    auto picture = embossPicture (12, 10, 8);
    const SxImageRgbaBytes before (*picture);
    SxImageAlphaByte relief (12, 10);
    // 120 covers all 12 * 10 pixels. Each channel c then comes out as c * 255 / 255, which is
    // exact, so the images can be compared for equality.
    std::fill (relief.pixels, relief.pixels + 120, (juce::uint8) 77);
    picture->bumpEmboss (relief, 1.0f, 10.0f, 90.0f, 1.0f, 0.0f);
    EXPECT_TRUE (picture->hasSamePixels (before));
}

TEST (MaskShadow, RadiusZeroAtNoOffsetPaintsTheColourExactlyWhereTheMaskIsFull)
{
    auto picture = embossPicture (30, 20, 9);
    const SxImageRgbaBytes before (*picture);
    const auto mask = blockMask (30, 20, 4, 3, 12, 15);
    const juce::uint32 colour = sxpixel::makeWord (255, 10, 200, 30);
    // The parameter is not const but the mask is, so the call must not write to it; the loop below
    // also reads it again for the expected pixels.
    picture->drawMaskShadow (const_cast<SxImageAlphaByte&> (mask), colour, 0.0f, 0.0f, 0.0f, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (picture->getPixel (x, y), mask.getLinePointer (y)[x] == 255 ? colour : before.getPixel (x, y))
                << x << "," << y;
}

TEST (MaskShadow, OffsetMovesTheWholeShadowOnceInImageCoordinates)
{
    // The shape touches the mask's left and top edges: all of it must arrive, moved once.
    struct Case
    {
        float dx, dy;
    };
    const Case cases[] = { { 3.0f, 2.0f }, { 3.7f, 2.2f }, { -2.0f, 1.0f }, { 0.0f, -4.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.dx << ", " << c.dy);
        SxImageRgbaBytes picture (30, 20);
        picture.fill (sxpixel::makeWord (255, 255, 255, 255));
        auto mask = blockMask (30, 20, 0, 0, 9, 7);
        const juce::uint32 black = sxpixel::makeWord (255, 0, 0, 0);
        picture.drawMaskShadow (mask, black, 0.0f, c.dx, c.dy, nullptr);
        // The cast drops the fraction towards zero: 3.7 moves the shape by 3 and 2.2 by 2.
        const int ox = (int) c.dx, oy = (int) c.dy;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
            {
                // Goes backwards from image to mask. At an offset of 3, image column 12 reads mask
                // column 9 and is shaded, while column 13 reads 10 and is not.
                const int mx = x - ox, my = y - oy;
                const bool shaded = mx >= 0 && mx <= 9 && my >= 0 && my <= 7;
                ASSERT_EQ (picture.getPixel (x, y), shaded ? black : sxpixel::makeWord (255, 255, 255, 255))
                    << x << "," << y;
            }
    }
}

TEST (MaskShadow, AreaLimitsTheWrittenPixelsAndTheBlurSpreadsPastTheShape)
{
    SxImageRgbaBytes picture (40, 40);
    const juce::uint32 white = sxpixel::makeWord (255, 255, 255, 255);
    picture.fill (white);
    auto mask = blockMask (40, 40, 10, 10, 20, 20);
    // The box is inclusive, so column 25 and row 24 may still be written. The shape moves from
    // 10..20 to 12..22, which puts columns 10 and 24, sampled below, outside it but within reach
    // of the blur.
    const FloatBox area (0.0f, 0.0f, 25.0f, 24.0f);
    picture.drawMaskShadow (mask, sxpixel::makeWord (255, 0, 0, 0), 6.0f, 2.0f, 2.0f, &area);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x > 25 || y > 24)
            {
                ASSERT_EQ (picture.getPixel (x, y), white) << x << "," << y;
            }
    EXPECT_NE (picture.getPixel (10, 15), white) << "the blurred fringe left of the moved shape";
    EXPECT_NE (picture.getPixel (24, 15), white) << "the fringe right of the moved shape";
    SxImageRgbaBytes untouched (40, 40);
    untouched.fill (white);
    // Left 20 lies beyond right 10, so the box is empty and nothing is drawn. Pixel (15, 15) would
    // otherwise be shaded.
    const FloatBox inverted (20.0f, 0.0f, 10.0f, 39.0f);
    untouched.drawMaskShadow (mask, sxpixel::makeWord (255, 0, 0, 0), 6.0f, 2.0f, 2.0f, &inverted);
    EXPECT_EQ (untouched.getPixel (15, 15), white);
}

TEST (MaskShadow, DropShadowBehindKeepsOpaquePixelsAndShowsUnderTransparentOnes)
{
    SxImageRgbaBytes picture (30, 30);
    auto opaque = embossPicture (30, 30, 12);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel (x >= 5 && x < 15 && y >= 5 && y < 15 ? opaque->getPixel (x, y) : 0u, x, y);
    const SxImageRgbaBytes before (picture);
    const juce::uint32 shadow = sxpixel::makeWord (200, 0, 0, 0);
    picture.drawDropShadowBehind (shadow, 0.0f, 4.0f, 4.0f);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            ASSERT_EQ (picture.getPixel (x, y), before.getPixel (x, y)) << x << "," << y;
    // No mask is passed, so the opaque square at 5..14 casts the shadow itself, at 9..18. (17, 17)
    // is in the shadow but outside the square and takes the shadow word whole, alpha 200 included;
    // the two points below are in neither.
    EXPECT_EQ (picture.getPixel (17, 17), shadow) << "the shadow shows where the image is transparent";
    EXPECT_EQ (picture.getPixel (2, 2), 0u);
    EXPECT_EQ (picture.getPixel (25, 25), 0u);
}

TEST (MaskShadow, ShadowAtReadsTheMaskAtPositionMinusOffset)
{
    SxImageRgbaBytes picture (20, 20);
    const juce::uint32 white = sxpixel::makeWord (255, 255, 255, 255);
    picture.fill (white);
    auto mask = blockMask (10, 10, 2, 2, 4, 4);
    const float position[2] = { 5.0f, 1.0f };
    const juce::uint32 black = sxpixel::makeWord (255, 0, 0, 0);
    picture.drawMaskShadowAt (mask, black, 0.0f, 7.0f, 4.0f, position);
    // Image (x, y) reads mask (x + 5 - 7, y + 1 - 4) = (x - 2, y - 3).
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const int mx = x - 2, my = y - 3;
            // The net shift is (2, 3), so the block at 2..4 lands on columns 4..6 and rows 5..7.
            // Image pixels that map outside the 10 by 10 mask get no shadow.
            const bool shaded = mx >= 2 && mx <= 4 && my >= 2 && my <= 4;
            ASSERT_EQ (picture.getPixel (x, y), shaded ? black : white) << x << "," << y;
        }
}
