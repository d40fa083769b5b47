/*
 * Checks the drawing routines of SxTransform in two ways. The first test repeats each routine with
 * a plain loop over the pixels, which maps a pixel back into the transform's unit square, samples
 * and blends, and demands identical bytes. The others use upright transforms whose results can be
 * worked out by hand. The pixel loop borrows imageToUnit(), coverageAt() and the sampling and
 * blending functions, so it tests the rasterisers' walk and arithmetic, while the worked numbers
 * test coverage and placement.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/geometry/SxTransform.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace drawingtest
{
// The corners are brought up to date here because inWalkedBox() reads them directly.
SxTransform placed (float cx, float cy, float w, float h, double orientation)
{
    SxTransform t (SxPoint (cx, cy), orientation, SxPoint (w, h));
    t.updateCorners();
    return t;
}

// Turned, partly outside the destination, and wholly inside; the destinations are 90 x 70.
const SxTransform transforms[] = { placed (45, 35, 50, 30, 0.5), placed (10, 60, 60, 40, -1.1),
                                   placed (70, 20, 33, 47, 2.0), placed (45, 35, 100, 100, 0.0) };
// The empty box stands for "no area" and is turned into a null pointer before drawing.
const FloatBox areas[] = { FloatBox::empty(), FloatBox (20, 10, 60, 50) };

// The same seed gives the same image, which is how a destination and its expected copy start out
// equal. With seed 11, pixel (10, 20) gets the alpha (70 + 60 + 11) % 256 = 141.
void fillPattern (SxImageRgbaBytes& image, int seed)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel (sxpixel::makeWord ((x * 7 + y * 3 + seed) % 256, (x * 13 + seed) % 256, (y * 11) % 256,
                                               (x + y * 5 + seed) % 256),
                            x, y);
}

void fillPattern (SxImageAlphaByte& image, int seed)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.getLinePointer (y)[x] = (juce::uint8) ((x * 9 + y * 4 + seed) % 256);
}

// All four edges belong to the area, so 20 to 60 is 41 columns. A null area admits every pixel.
bool inArea (const FloatBox* area, int x, int y)
{
    return area == nullptr || (x >= area->left && x <= area->right && y >= area->top && y <= area->bottom);
}

// The value 1 is left out, as it would map to a column or row just past the end of the source.
bool insideUnitSquare (float u, float v)
{
    return u >= 0 && u < 1 && v >= 0 && v < 1;
}

// Without bilinear sampling the position is truncated: u = 0.5 in a mask 29 wide gives 14.5 and so
// column 14. The caller must have checked that u and v lie in the unit square, since the line
// pointer is indexed unchecked.
int sampledByte (const SxImageAlphaByte& mask, float u, float v, bool bilinear)
{
    juce::uint8 out = 0;
    if (bilinear)
        return mask.sample (out, u * (float) mask.width, v * (float) mask.height, 1);
    return mask.getLinePointer ((int) (v * (float) mask.height))[(int) (u * (float) mask.width)];
}

// The pixels a rasteriser may touch: the corners' extremes (truncated, right and bottom one less)
// grown by 2 on every side. Antialiased coverage at a turned corner reaches up to sqrt(2) pixels
// past the extremes, so its faintest pixels can lie beyond this box and stay unwritten.
bool inWalkedBox (const SxTransform& t, int x, int y)
{
    // For corners from x = 10 to 110 the box runs from 10 - 2 = 8 to 110 + 1 = 111. The far edges
    // start at 0, so a transform wholly left of or above the origin still gets 0 there. The casts
    // cut towards zero, which moves a negative edge inwards.
    float l = 50000, top = 50000, r = 0, b = 0;
    for (const SxPoint* c : { &t.corner0, &t.corner1, &t.corner2, &t.corner3 })
    {
        l = std::min (l, c->x);
        top = std::min (top, c->y);
        r = std::max (r, c->x);
        b = std::max (b, c->y);
    }
    return x >= (int) l - 2 && x <= (int) r + 1 && y >= (int) top - 2 && y <= (int) b + 1;
}

// Visits every pixel of the destination in the area and the walked box, in no particular order
// of the rasteriser's own walk.
void everyPixel (const SxTransform& t, int w, int h, const FloatBox* area, const std::function<void (int, int)>& visit)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inArea (area, x, y) && inWalkedBox (t, x, y))
                visit (x, y);
}

// ASSERT_EQ leaves only this helper, so a mismatch reports its first pixel and the calling test
// goes on with the next routine.
void expectSame (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b, const char* what, int index)
{
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ASSERT_EQ (a.getPixel (x, y), b.getPixel (x, y))
                << what << " transform " << index << " at " << x << "," << y;
}

void expectSame (const SxImageAlphaByte& a, const SxImageAlphaByte& b, const char* what, int index)
{
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ASSERT_EQ (a.getLinePointer (y)[x], b.getLinePointer (y)[x])
                << what << " transform " << index << " at " << x << "," << y;
}
} // namespace drawingtest

using namespace drawingtest;

// Runs 32 combinations: four transforms, with and without an area, nearest and bilinear, full and
// reduced opacity. Within one combination the routines draw onto the same destination in turn and
// the expected image follows step by step, so the order of the blocks matters and an early
// mismatch shows up again in later comparisons.
TEST (TransformDrawing, EachRasteriserMatchesItsPerPixelFormOnTurnedTransforms)
{
    SxImageRgbaBytes source (37, 23);
    fillPattern (source, 5);
    SxImageAlphaByte mask (29, 41);
    fillPattern (mask, 3);
    const juce::uint32 colour = sxpixel::makeWord (180, 20, 200, 90);

    for (int i = 0; i < 4; ++i)
        for (const auto& areaBox : areas)
            for (bool bilinear : { false, true })
                for (float opacity : { 1.0f, 0.6f })
                {
                    const FloatBox* area = areaBox == FloatBox::empty() ? nullptr : &areaBox;
                    const SxTransform& t = transforms[i];
                    const SxTransform clip = placed (50, 30, 40, 60, -0.3);
                    SxImageRgbaBytes rgba (90, 70), rgbaExpected (90, 70);
                    fillPattern (rgba, 11);
                    fillPattern (rgbaExpected, 11);
                    SxImageAlphaByte alpha (90, 70), alphaExpected (90, 70);
                    fillPattern (alpha, 17);
                    fillPattern (alphaExpected, 17);
                    auto unit = [&t] (int x, int y, float& u, float& v)
                    {
                        u = (float) x;
                        v = (float) y;
                        t.imageToUnit (u, v);
                    };

                    // The routines draw through a copy, so the transform read by the pixel loop
                    // stays as it was.
                    SxTransform drawn = t;
                    drawn.drawImage (rgba, source, area, true, bilinear, opacity);
                    everyPixel (t, 90, 70, area,
                                [&] (int x, int y)
                                {
                                    float u, v;
                                    unit (x, y, u, v);
                                    if (! insideUnitSquare (u, v))
                                        return;
                                    const float sx = u * 37.0f, sy = v * 23.0f;
                                    juce::uint32 c =
                                        bilinear ? source.sample (sx, sy, 1) : source.getPixel ((int) sx, (int) sy);
                                    // Alpha is the low byte of the pixel word. Only it is scaled,
                                    // and the result is truncated: 201 at 0.6 gives 120.6 and so
                                    // 120.
                                    if (opacity != 1.0f)
                                        c = (c & 0xffffff00u) | (juce::uint32) (int) ((float) (c & 0xffu) * opacity);
                                    blendColourOver (rgbaExpected.getLinePointer (y)[x], c);
                                });
                    expectSame (rgba, rgbaExpected, "drawImage", i);

                    // A pixel must lie inside both squares, but the source is read at the clip's
                    // coordinates, not at those of the drawn transform. The call takes neither
                    // bilinear nor opacity.
                    drawn.drawImageClipped (rgba, source, clip, area, true);
                    everyPixel (t, 90, 70, area,
                                [&] (int x, int y)
                                {
                                    float u, v;
                                    unit (x, y, u, v);
                                    float cu = (float) x, cv = (float) y;
                                    clip.imageToUnit (cu, cv);
                                    if (insideUnitSquare (u, v) && insideUnitSquare (cu, cv))
                                        blendColourOver (rgbaExpected.getLinePointer (y)[x],
                                                         source.getPixel ((int) (cu * 37.0f), (int) (cv * 23.0f)));
                                });
                    expectSame (rgba, rgbaExpected, "drawImageClipped", i);

                    drawn.drawColourThroughMask (rgba, mask, colour, area, true, bilinear, opacity);
                    everyPixel (t, 90, 70, area,
                                [&] (int x, int y)
                                {
                                    float u, v;
                                    unit (x, y, u, v);
                                    if (! insideUnitSquare (u, v))
                                        return;
                                    int m = sampledByte (mask, u, v, bilinear);
                                    if (opacity != 1.0f)
                                        m = (int) ((float) m * opacity);
                                    const int t255 = 180 * m;
                                    // Divides by 255 with rounding, in integers. For m = 128, t255
                                    // is 23040; adding 90 and 128 gives 23258, and shifting by 8
                                    // leaves 90, where 23040 / 255 is 90.35.
                                    const int a = (t255 + ((t255 + 128) >> 8) + 128) >> 8;
                                    blendColourOver (rgbaExpected.getLinePointer (y)[x],
                                                     (colour & 0xffffff00u) | (juce::uint32) a);
                                });
                    expectSame (rgba, rgbaExpected, "drawColourThroughMask", i);

                    drawn.drawAlphaImage (alpha, mask, area, true, bilinear, opacity);
                    everyPixel (t, 90, 70, area,
                                [&] (int x, int y)
                                {
                                    float u, v;
                                    unit (x, y, u, v);
                                    if (! insideUnitSquare (u, v))
                                        return;
                                    int m = sampledByte (mask, u, v, bilinear);
                                    if (opacity != 1.0f)
                                        m = (int) ((float) m * opacity);
                                    juce::uint8& d = alphaExpected.getLinePointer (y)[x];
                                    // Fills part of what is missing to 255, so the sum cannot
                                    // overflow a byte. For d = 100 and m = 128, 155 * 128 / 255 is
                                    // cut to 77 and the result is 177.
                                    d = (juce::uint8) (d + (255 - d) * m / 255);
                                });
                    expectSame (alpha, alphaExpected, "drawAlphaImage", i);

                    const bool antialias = bilinear; // both ways across the table
                    drawn.drawCoverage (alpha, area, antialias);
                    everyPixel (t, 90, 70, area,
                                [&] (int x, int y)
                                {
                                    const float cov = t.coverageAt ((float) x, (float) y, antialias);
                                    if (cov == 0.0f)
                                        return;
                                    const int value = (int) (cov * 255.0f);
                                    juce::uint8& d = alphaExpected.getLinePointer (y)[x];
                                    d = (juce::uint8) (d + value * (255 - d) / 255);
                                });
                    expectSame (alpha, alphaExpected, "drawCoverage", i);

                    // The frame mask overwrites the walked box: from zero, the box does not show.
                    SxImageAlphaByte frame (90, 70), frameExpected (90, 70);
                    const float amount = opacity;
                    drawn.drawFrameMask (frame, amount, area);
                    // The border is 8 percent of the longer side at amount 1: 4 pixels for the
                    // first transform, which is 50 wide, and 2.4 at amount 0.6.
                    const float border = std::max (t.size.x, t.size.y) * 20.0f * 0.004f * amount;
                    everyPixel (t, 90, 70, area,
                                [&] (int x, int y)
                                {
                                    const float coverage = t.coverageAt ((float) x, (float) y, true);
                                    float u, v;
                                    unit (x, y, u, v);
                                    // Distances in pixels to the nearer edge in each direction.
                                    // Outside the square they turn negative, which counts as
                                    // border, and the coverage factor below then fades the value
                                    // to nothing.
                                    const float du = std::min (u, 1.0f - u) * t.size.x,
                                                dv = std::min (v, 1.0f - v) * t.size.y;
                                    float value = 0.0f;
                                    // Past the border the value falls over one pixel: with a
                                    // border of 8, a distance of 8.5 gives (1 - 0.5) * 255, cut to
                                    // 127. The smaller distance decides, so the ramp follows the
                                    // nearer edge.
                                    if (border > du || border > dv)
                                        value = 255.0f;
                                    else if ((du - border >= 0.0f && du - border < 1.0f) ||
                                             (dv - border >= 0.0f && dv - border < 1.0f))
                                        value = (float) (int) ((1.0f - std::min (du - border, dv - border)) * 255.0f);
                                    // Assigned, not blended, unlike the routines above.
                                    frameExpected.getLinePointer (y)[x] = (juce::uint8) (int) (value * coverage);
                                });
                    expectSame (frame, frameExpected, "drawFrameMask", i);
                }
}

TEST (TransformDrawing, UprightTransformCopiesTheSourceOneToOne)
{
    // 128 x 128, so that the unit coordinates are exact in single precision (at 100 x 100, 53 / 100
    // rounds below 0.53 and the pixel one to the left is taken).
    SxImageRgbaBytes source (128, 128);
    fillPattern (source, 1);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            source.setPixel (source.getPixel (x, y) | 0xffu, x, y); // opaque: "over" replaces
    SxImageRgbaBytes destination (80, 70);
    SxTransform t (SxPoint (0, 0), 0.0, SxPoint (128, 128)); // covers (-64 .. 63, -64 .. 63)
    t.drawImage (destination, source, nullptr, false, false, 1.0f);
    // Column 0 lies 64 pixels into the square, u = 64 / 128 = 0.5, and takes source column 64. At
    // column 64 u reaches 1, which is outside, so the new image keeps its 0.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (destination.getPixel (x, y), x < 64 && y < 64 ? source.getPixel (x + 64, y + 64) : 0u)
                << x << "," << y;
}

// The source has one colour, so the sampled position does not matter, and the destination starts
// empty, so the alpha after blending is the source's own. The odd 201 makes the truncation
// visible, as half of it is 100.5.
TEST (TransformDrawing, OpacityHalvesTheAlphaAndExactlyOneSkipsTheStep)
{
    SxImageRgbaBytes source (10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            source.setPixel (sxpixel::makeWord (201, 10, 20, 30), x, y);
    SxTransform t (SxPoint (5, 5), 0.0, SxPoint (10, 10));
    SxImageRgbaBytes half (10, 10), full (10, 10);
    t.drawImage (half, source, nullptr, true, false, 0.5f);
    t.drawImage (full, source, nullptr, true, false, 1.0f);
    EXPECT_EQ (sxpixel::alphaOf (half.getPixel (4, 4)), 100); // trunc(201 * 0.5)
    EXPECT_EQ (sxpixel::alphaOf (full.getPixel (4, 4)), 201);
}

// The square reaches at most about 36 pixels from its centre at (300, -200), far from the 40 x 40
// destination. The mask takes both the coverage and the alpha drawing before its one comparison.
TEST (TransformDrawing, ATransformOutsideTheDestinationLeavesItUnchanged)
{
    SxImageRgbaBytes source (10, 10);
    fillPattern (source, 2);
    SxImageRgbaBytes destination (40, 40), before (40, 40);
    fillPattern (destination, 9);
    fillPattern (before, 9);
    SxImageAlphaByte mask (40, 40), maskBefore (40, 40);
    fillPattern (mask, 4);
    fillPattern (maskBefore, 4);
    SxTransform far (SxPoint (300, -200), 0.7, SxPoint (50, 50));
    far.drawImage (destination, source, nullptr, true, true, 1.0f);
    far.drawCoverage (mask, nullptr, true);
    far.drawAlphaImage (mask, maskBefore, nullptr, true, true, 1.0f);
    expectSame (destination, before, "drawImage", 0);
    expectSame (mask, maskBefore, "drawCoverage", 0);
}

// Coverage falls in a straight line from 1 at the edge to 0 one pixel outside it. Column 10 lies
// 0.25 outside and gets 0.75 * 255, cut to 191; column 9 lies 1.25 outside and gets 0. The quarter
// and half positions are exact in binary, which keeps the truncated values predictable.
TEST (TransformDrawing, CoverageHasAPartialBandOutsideEachEdge)
{
    SxImageAlphaByte mask (40, 40);
    SxTransform t (SxPoint (20.25f, 20.5f), 0.0, SxPoint (20, 10)); // x 10.25 .. 30.25, y 15.5 .. 25.5
    t.drawCoverage (mask, nullptr, true);
    EXPECT_EQ (mask.getLinePointer (20)[20], 255);
    EXPECT_EQ (mask.getLinePointer (20)[10], (int) (0.75f * 255)); // 0.25 outside the left edge
    EXPECT_EQ (mask.getLinePointer (15)[20], (int) (0.5f * 255));  // 0.5 above the top edge
    EXPECT_EQ (mask.getLinePointer (20)[31], (int) (0.25f * 255)); // 0.75 right of the right edge
    EXPECT_EQ (mask.getLinePointer (20)[9], 0);
    EXPECT_EQ (mask.getLinePointer (26)[20], (int) (0.5f * 255));
    EXPECT_EQ (mask.getLinePointer (27)[20], 0);
}

// The mask starts at 77, a value that shows which pixels were written: 0 means overwritten and 77
// means never reached.
TEST (TransformDrawing, FrameMaskIsABorderWithAOnePixelRamp)
{
    SxImageAlphaByte mask (120, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x)
            mask.getLinePointer (y)[x] = 77;
    SxTransform t (SxPoint (60, 35), 0.0, SxPoint (100, 50)); // x 10 .. 110, y 10 .. 60
    t.drawFrameMask (mask, 1.0f, nullptr);
    // border = 100 * 20 * 0.004 = 8 pixels
    EXPECT_EQ (mask.getLinePointer (35)[10], 255);
    EXPECT_EQ (mask.getLinePointer (35)[17], 255); // 7 from the edge
    // 254 is allowed because 8 / 100 is not exact in single precision, so the distance may come
    // out slightly beyond 8.
    EXPECT_GE (mask.getLinePointer (35)[18], 254); // 8 from the edge: the ramp starts at 1 - 0
    EXPECT_EQ (mask.getLinePointer (35)[19], 0);   // 9: past the ramp
    EXPECT_EQ (mask.getLinePointer (35)[60], 0);   // the middle
    EXPECT_EQ (mask.getLinePointer (14)[60], 255); // 4 below the top edge
    EXPECT_EQ (mask.getLinePointer (9)[60], 0);    // outside, in the walked box: overwritten
    EXPECT_EQ (mask.getLinePointer (8)[60], 0);
    EXPECT_EQ (mask.getLinePointer (7)[60], 77); // beyond the box grown by 2: untouched
    SxImageAlphaByte thin (120, 70);
    SxTransform half (SxPoint (60.5f, 35), 0.0, SxPoint (100, 50));
    half.drawFrameMask (thin, 1.0f, nullptr);
    // The left edge is now at 10.5, which puts column 19 halfway down the ramp.
    EXPECT_EQ (thin.getLinePointer (35)[19], (int) ((1.0f - 0.5f) * 255)); // 8.5 from the edge
    // Amounts up to 0.05 write zeros over the whole box.
    t.drawFrameMask (mask, 0.05f, nullptr);
    // The border formula alone would give 100 * 20 * 0.004 * 0.05 = 0.4 pixels and 255 at the edge
    // itself, so the zero comes from a separate cut-off for small amounts. The box is still
    // walked, which wipes the earlier frame.
    EXPECT_EQ (mask.getLinePointer (35)[10], 0);
    EXPECT_EQ (mask.getLinePointer (7)[60], 77);
}
