/*
 * Checks how brush dabs are built, placed on a target and blended into colour images, byte masks
 * and float planes, and how strokes and paper textures change a mask. Helpers make brushes with
 * known dab bytes, a test lays them through the real operations, and the result is compared pixel
 * by pixel with a rule worked out again in the test. The rules include where values are truncated
 * or capped, so expected values are compared exactly almost throughout. Each test makes its own
 * brushes and targets, while the stroke mask brush counter runs on between calls and is read as a
 * difference.
 */
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace brushdabtest
{
// A brush whose dab is given byte by byte: byte (c, r) = 1 + c + 10 r, so that every target pixel
// tells which dab byte landed on it.
std::unique_ptr<SxBrush> numberedBrush (int w, int h)
{
    // The dab is put in place directly, so no brush setting shapes it. No byte is 0, so a 0 in the
    // target means that no dab byte landed there. Bytes are unique up to a width of 10 and must
    // stay within 255: a 9 x 9 dab ends at 1 + 8 + 80 = 89.
    auto brush = std::make_unique<SxBrush>();
    brush->dab = std::make_unique<SxImageAlphaByte> (w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            brush->dab->getLinePointer (r)[c] = (juce::uint8) (1 + c + 10 * r);
    return brush;
}

// A brush whose dab is one constant byte everywhere.
std::unique_ptr<SxBrush> flatBrush (int side, juce::uint8 value)
{
    auto brush = std::make_unique<SxBrush>();
    brush->dab = std::make_unique<SxImageAlphaByte> (side, side);
    std::fill (brush->dab->pixels, brush->dab->pixels + side * side, value);
    return brush;
}

// Sets the weight that scales a dab's effect at this point. The expectations below use it for
// painting, cloning, raising and lowering, but not for erasing or for the float plane.
SxPoint weighted (float x, float y, float weight)
{
    SxPoint p (x, y);
    p.weight = weight;
    return p;
}

// Gives the dab byte expected on target pixel (c, r), worked out apart from the library's own
// placement. A pixel outside the dab gives 0, which the rules below treat as no cover.
int dabByteAt (const SxImageAlphaByte& dab, const SxPoint& p, int c, int r)
{
    // The casts truncate toward zero and do not floor. A 9 wide dab at x = 1.5 starts at -3, so
    // target column 0 reads dab column 3.
    const int left = (int) (p.x - (float) dab.width * 0.5f), top = (int) (p.y - (float) dab.height * 0.5f);
    const int dc = c - left, dr = r - top;
    if (dc < 0 || dr < 0 || dc >= dab.width || dr >= dab.height)
        return 0;
    return dab.getLinePointer (dr)[dc];
}

// A mask with a little of everything: zeros, full bytes and values between.
SxImageAlphaByte patternMask (int w, int h)
{
    SxImageAlphaByte mask (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.getLinePointer (y)[x] = (juce::uint8) ((x * 37 + y * 91) % 256);
    return mask;
}
} // namespace brushdabtest

using namespace brushdabtest;

TEST (BrushTip, BuildsTheDabItsSettingsDescribe)
{
    SxBrush hard (40.0f, 0.0f, 1.0f);
    const SxImageAlphaByte& disc = *hard.getScaledDab (1.0f);
    ASSERT_EQ (disc.width, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The centre is at 20, not 19.5, and the edge itself is outside: on row 20, column 0
            // lies at distance 20 and stays 0, while columns 1 to 39 are full.
            const float d = std::sqrt (square ((float) x - 20.0f) + square ((float) y - 20.0f));
            EXPECT_EQ (disc.getLinePointer (y)[x], d < 20.0f ? 255 : 0) << x << "," << y;
        }

    SxBrush soft (40.0f, 1.0f, 0.5f);
    const SxImageAlphaByte& fuzzy = *soft.getScaledDab (1.0f);
    // The third argument limits the peak: 0.5 * 255 = 127.5, and the tolerance of 1 admits either
    // rounding.
    EXPECT_NEAR (fuzzy.getLinePointer (20)[20], 127, 1);
    EXPECT_EQ (fuzzy.getLinePointer (0)[0], 0);

    SxBrush odd (7.5f, 1.0f, 1.0f);
    // The fraction of a diameter is dropped, so the dab is 7 wide and not 8.
    EXPECT_EQ (odd.diameter, 7.0f);
    EXPECT_EQ (odd.getScaledDab (1.0f)->width, 7);

    // A 100 x 50 texture makes a 40 x 20 dab.
    SxBrush textured (40.0f, 0.0f, 1.0f);
    textured.texture = std::make_unique<SxImageAlphaByte> (100, 50);
    std::fill (textured.texture->pixels, textured.texture->pixels + 5000, (juce::uint8) 200);
    // The texture was set after construction, so the dab must be built again to take it up. The
    // longer side becomes the diameter and the shorter follows: 50 * 40 / 100 = 20.
    textured.buildDab();
    EXPECT_EQ (textured.dab->width, 40);
    EXPECT_EQ (textured.dab->height, 20);
    EXPECT_EQ (textured.dab->getLinePointer (10)[20], 200);
}

TEST (BrushTip, CachesOneScaledCopy)
{
    SxBrush brush (40.0f, 1.0f, 1.0f);
    SxImageAlphaByte* same = brush.getScaledDab (1.0f);
    // Scale 1 hands out the brush's own dab and leaves the scaled copy unset.
    EXPECT_EQ (same, brush.dab.get());
    EXPECT_EQ (brush.scaledDab, nullptr);
    SxImageAlphaByte* twice = brush.getScaledDab (2.0f);
    EXPECT_EQ (twice->width, 80);
    // The same pointer shows that a repeated scale is served from the stored copy and not built
    // again.
    EXPECT_EQ (brush.getScaledDab (2.0f), twice);
    // 40 * 0.01 is less than one pixel, yet the dab keeps a width of 1. Sampling far outside the
    // dab gives 0.
    EXPECT_EQ (brush.getScaledDab (0.01f)->width, 1);
    EXPECT_EQ (brush.sampleDab (1000.0f, -3.0f), 0);
}

TEST (BrushDabs, PlacementTruncatesTowardZero)
{
    // left and top are the dab's corner before clipping; x0 to x1 and y0 to y1 are the target
    // columns and rows it covers, both ends included.
    struct Case
    {
        float x, y;
        int w, h;
        int left, top, x0, x1, y0, y1;
    };
    // On the 20 x 20 target the start is raised to 0 and the end lowered to 19, but an end below 0
    // stays as it is, so x1 < x0 marks an empty range. NaN has no defined cast to int; it is
    // placed at -1000000000, far outside, where adding the dab's width cannot overflow.
    const Case cases[] = {
        { 0.0f, 0.0f, 9, 9, -4, -4, 0, 4, 0, 4 },       // dab columns 4..8 on target columns 0..4
        { 10.0f, 10.0f, 9, 9, 5, 5, 5, 13, 5, 13 },     // inside
        { -1.2f, 2.7f, 9, 9, -5, -1, 0, 3, 0, 7 },      // trunc(-5.7) = -5, trunc(-1.8) = -1
        { -3.0f, -0.5f, 4, 4, -5, -2, 0, -2, 0, 1 },    // wholly left: empty
        { 18.9f, 18.9f, 9, 9, 14, 14, 14, 19, 14, 19 }, // clipped at the far edges
        { 0.5f, 0.5f, 10, 10, -4, -4, 0, 5, 0, 5 },     // even size, trunc(-4.5) = -4
        { NAN, 3.0f, 9, 9, -1000000000, -1, 0, -1000000000 + 8, 0, 7 },
    };
    for (const auto& c : cases)
    {
        const auto p = sxdab::placeDab ({ c.x, c.y }, c.w, c.h, 20, 20);
        EXPECT_EQ (p.left, c.left) << c.x;
        EXPECT_EQ (p.top, c.top) << c.y;
        EXPECT_EQ (p.x0, c.x0) << c.x;
        EXPECT_EQ (p.x1, c.x1) << c.x;
        EXPECT_EQ (p.y0, c.y0) << c.y;
        EXPECT_EQ (p.y1, c.y1) << c.y;
    }

    // Laid through a real operation: a 9 x 9 dab at (0, 0) puts its columns 4..8 on 0..4.
    auto brush = numberedBrush (9, 9);
    FloatPlane plane (12, 12);
    stampBrushDabFloat (plane, nullptr, { 0.0f, 0.0f }, 1.0f, *brush);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
        {
            // On an empty plane at strength 1 the result is the dab byte over 255. Pixel (0, 0)
            // takes dab byte (4, 4), which is 1 + 4 + 40 = 45.
            const float expected = (c <= 4 && r <= 4) ? (float) (1 + (c + 4) + 10 * (r + 4)) / 255.0f : 0.0f;
            EXPECT_EQ (plane.getLinePointer (r)[c], expected) << c << "," << r;
        }
}

TEST (BrushDabs, EachOperationFollowsItsPixelRule)
{
    SxBrush brush (9.0f, 1.0f, 1.0f);
    const SxImageAlphaByte& dab = *brush.getScaledDab (1.0f);
    const SxImageAlphaByte mask = patternMask (16, 16);
    const juce::uint32 colour = sxpixel::makeWord (180, 20, 200, 90);
    const juce::uint32 start = sxpixel::makeWord (140, 100, 50, 250);
    // The box admits columns 3 to 9 and rows from 2 on: 9.7 still takes in column 9, and 40 lies
    // below the image. Only cloning receives it.
    const FloatBox clip (3.0f, 2.0f, 9.7f, 40.0f);
    SxImageRgbaBytes source (16, 16);
    // Each source pixel has its own word, so a clone that reads from the wrong place shows up.
    for (int i = 0; i < 256; ++i)
        source.pixels[i] = sxpixel::makeWord (i, 255 - i, i / 2, 77);

    struct Case
    {
        const char* name;
        SxPoint point;
        const SxImageAlphaByte* mask;
    };
    // The first dab lies wholly inside, the second hangs over the left and bottom edges, and the
    // third has a weight that drives strengths past 255.
    const Case cases[] = {
        { "inside, no mask", weighted (7.3f, 6.8f, 1.0f), nullptr },
        { "edge, masked, half weight", weighted (1.5f, 14.2f, 0.5f), &mask },
        { "heavy weight", weighted (8.0f, 8.0f, 3.0f), &mask },
    };
    for (const auto& k : cases)
    {
        // Cover is the dab byte times the mask byte, brought back to 0..255. No mask counts as 255
        // everywhere.
        const auto v = [&] (int c, int r)
        {
            const int m = k.mask != nullptr ? k.mask->getLinePointer (r)[c] : 255;
            return sxpixel::round255 (dabByteAt (dab, k.point, c, r) * m);
        };
        // Weight comes after the mask, then truncation, then the cap. Cover 101 at weight 0.5
        // gives 50; cover 100 at weight 3 gives 255, where a bare cast of 300 to a byte would wrap
        // to 44.
        const auto strength = [&] (int c, int r)
        { return (juce::uint8) std::min (255.0f, std::trunc ((float) v (c, r) * k.point.weight)); };

        SxImageRgbaBytes painted (16, 16), erased (16, 16), cloned (16, 16);
        painted.fill (start);
        erased.fill (start);
        cloned.fill (start);
        SxImageAlphaByte raised (16, 16), lowered (16, 16);
        std::fill (raised.pixels, raised.pixels + 256, (juce::uint8) 90);
        std::fill (lowered.pixels, lowered.pixels + 256, (juce::uint8) 200);
        FloatPlane plane (16, 16);
        std::fill (plane.data, plane.data + 256, 0.25f);

        stampBrushDab (painted, k.mask, k.point, colour, brush, 1.0f);
        eraseBrushDab (erased, k.mask, k.point, brush);
        stampCloneBrushDab (cloned, source, k.mask, k.point, brush, &clip, 1.0f);
        blendBrushDab (raised, k.mask, k.point, 200, brush);
        stampBrushDab (lowered, k.mask, k.point, brush, 0.7f);
        stampBrushDabFloat (plane, k.mask, k.point, 0.6f, brush);

        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
            {
                const int cover = v (c, r);
                juce::uint32 expectPaint = start, expectClone = start;
                // Cover decides whether a pixel is blended, not strength: cover 1 at half weight
                // has strength 0 and still goes through the blend.
                if (cover > 0)
                {
                    blendPixelOver (expectPaint, colour, strength (c, r));
                    if (c >= 3 && c <= 9 && r >= 2)
                        blendPixelOver (expectClone, source.getPixel (c, r), strength (c, r));
                }
                EXPECT_EQ (painted.getPixel (c, r), expectPaint) << k.name << " " << c << "," << r;
                EXPECT_EQ (cloned.getPixel (c, r), expectClone) << k.name << " " << c << "," << r;
                // Alpha is the low byte of the word. Cover is subtracted from it and stops at 0,
                // and the colour bytes stay as they were.
                EXPECT_EQ (erased.getPixel (c, r), (start & ~0xffu) | (juce::uint32) std::max (0, 140 - cover))
                    << k.name;

                // Two truncations, first for the level and then for the weight, and their order
                // matters. Cover 100 at weight 0.5 gives 78, then 39, and the mask byte becomes 90
                // + 39 * 165 / 255 = 115.
                const int b =
                    std::min (255, (int) std::trunc (std::trunc ((float) cover / 255.0f * 200.0f) * k.point.weight));
                EXPECT_EQ (raised.getLinePointer (r)[c], 90 + b * (255 - 90) / 255) << k.name << " " << c << "," << r;
                // Lowering stays in float until the difference is truncated once. Cover 101 at
                // weight 0.5 takes 35.35 from 200, and 164.65 becomes 164.
                const float low = 200.0f - (float) cover * 0.7f * k.point.weight;
                EXPECT_EQ (lowered.getLinePointer (r)[c], (int) std::max (0.0f, std::trunc (low)))
                    << k.name << " " << c << "," << r;
                // The sample moves toward 1 by cover / 255 * 0.6 of the remaining distance, so
                // full cover takes 0.25 to 0.7. The comparison is exact, so the order of the float
                // operations counts.
                EXPECT_EQ (plane.getLinePointer (r)[c], ((float) cover / 255.0f * 0.6f) * 0.75f + 0.25f)
                    << k.name << " " << c << "," << r;
            }
    }
}

TEST (BrushDabs, FullDabValues)
{
    struct Case
    {
        const char* name;
        juce::uint8 dabByte;
        juce::uint8 before;
        std::function<void (SxImageAlphaByte&, SxBrush&)> run;
        int after;
    };
    // A 5 x 5 dab at (2, 2) starts at trunc(-0.5) = 0 and covers the 5 x 5 mask exactly. Lowering
    // gives 200 - 127.5 = 72.5, truncated to 72. Weight 4 would make 1020, which is capped at 255
    // before it is blended.
    const Case cases[] = {
        { "lower by 0.5 of 255", 255, 200,
          [] (auto& m, auto& b) {
              stampBrushDab (m, nullptr, { 2, 2 }, b, 0.5f);
          },
          72 },
        { "raise to level 255", 255, 0,
          [] (auto& m, auto& b) {
              blendBrushDab (m, nullptr, { 2, 2 }, 255, b);
          },
          255 },
        { "raise to level 128", 255, 0,
          [] (auto& m, auto& b) {
              blendBrushDab (m, nullptr, { 2, 2 }, 128, b);
          },
          128 },
        { "weight 4 stays a byte", 255, 100,
          [] (auto& m, auto& b) { blendBrushDab (m, nullptr, weighted (2, 2, 4.0f), 255, b); }, 255 },
    };
    for (const auto& c : cases)
    {
        auto brush = flatBrush (5, c.dabByte);
        SxImageAlphaByte mask (5, 5);
        std::fill (mask.pixels, mask.pixels + 25, c.before);
        c.run (mask, *brush);
        EXPECT_EQ (mask.getLinePointer (2)[2], c.after) << c.name;
    }

    // Erasing a full dab from alpha 100 leaves alpha 0 and the colour; byte 128 gives 0 too.
    for (const juce::uint8 d : { (juce::uint8) 255, (juce::uint8) 128 })
    {
        auto brush = flatBrush (5, d);
        SxImageRgbaBytes image (5, 5);
        image.fill (sxpixel::makeWord (100, 1, 2, 3));
        eraseBrushDab (image, nullptr, { 2, 2 }, *brush);
        EXPECT_EQ (image.getPixel (2, 2), sxpixel::makeWord (0, 1, 2, 3));
    }

    // Repeated raising approaches 255 and never passes it.
    auto brush = flatBrush (5, 255);
    SxImageAlphaByte mask (5, 5);
    int last = 0;
    for (int i = 0; i < 40; ++i)
    {
        // From 0 the byte goes 60, 105, 140 and on, each step adding 60 * (255 - old) / 255
        // truncated. At 251 the step is 240 / 255 = 0, so the byte settles there and the last
        // check asks for more than 240, not for 255.
        blendBrushDab (mask, nullptr, { 2, 2 }, 60, *brush);
        EXPECT_GE (mask.getLinePointer (2)[2], last);
        last = mask.getLinePointer (2)[2];
    }
    EXPECT_GT (last, 240);
}

TEST (BrushDabs, AMaskOfHalfWidthIsSampledAtHalfTheCoordinates)
{
    auto brush = flatBrush (6, 255);
    SxImageAlphaByte half (8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            half.getLinePointer (y)[x] = (juce::uint8) (x * 30 + y * 3);
    SxImageRgbaBytes image (16, 16);
    stampBrushDab (image, &half, { 8.0f, 8.0f }, sxpixel::makeWord (255, 9, 9, 9), *brush, 1.0f);
    for (int r = 5; r < 11; ++r)
        for (int c = 5; c < 11; ++c)
        {
            juce::uint8 m = 0;
            // Odd image columns fall between mask columns, such as 5 at 2.5, so the expected byte
            // comes from the mask's own sampling.
            half.sample (m, (float) c * 0.5f, (float) r * 0.5f, 1);
            // An opaque colour on an empty image leaves the strength itself as alpha, so alpha
            // shows which mask value was used.
            EXPECT_EQ (sxpixel::alphaOf (image.getPixel (c, r)), sxpixel::round255 (255 * m)) << c << "," << r;
        }
}

TEST (StrokeMasks, RebuildsTheBrushOnlyForANewDiameter)
{
    SxImageAlphaByte mask (60, 60);
    const auto strokeOf = [] (float diameter)
    {
        SxPointList line { { 20, 20 } };
        SxStroke s (line, 0xffffffffu, 1.0f);
        s.mDiameter = diameter;
        return s;
    };
    // The counter is never reset here, so only differences from this reading mean anything.
    const int before = strokeMaskBrushBuilds();
    renderStrokesToMask (mask, { strokeOf (10), strokeOf (10), strokeOf (12) });
    // Neighbouring strokes of diameter 10 share one brush, and 12 needs a second.
    EXPECT_EQ (strokeMaskBrushBuilds() - before, 2);
    renderStrokesToMask (mask, { strokeOf (10.5f), strokeOf (10.5f) });
    // Two strokes of 10.5 add two builds, unlike the two equal whole diameters above.
    EXPECT_EQ (strokeMaskBrushBuilds() - before, 4);
    renderStrokesToMask (mask, {});
    EXPECT_EQ (strokeMaskBrushBuilds() - before, 4);
}

TEST (StrokeMasks, PaintsWithSoftnessOneHalfAndErasesStyleOne)
{
    SxPointList line { { 15, 15 }, { 22, 19 } };
    SxStroke paint (line, 0xff000000u, 0.6f);
    paint.mDiameter = 14.7f;
    paint.mSoftness = 0.0f; // not used: the renderer's brush is always half soft
    paint.strokeStyle = 2;
    SxImageAlphaByte rendered (40, 40);
    renderStrokesToMask (rendered, { paint });

    SxBrush expectedBrush (14.0f, 0.5f, 1.0f);
    SxImageAlphaByte expected (40, 40);
    // One dab for each point of the line, in order and with none between them. Diameter 14.7
    // becomes 14, and opacity 0.6 becomes level 153.
    for (const auto& p : paint.mLine)
        blendBrushDab (expected, nullptr, p, (juce::uint8) (int) (0.6f * 255.0f), expectedBrush);
    EXPECT_EQ (std::vector<juce::uint8> (rendered.pixels, rendered.pixels + 1600),
               std::vector<juce::uint8> (expected.pixels, expected.pixels + 1600));
    // Guards against two empty masks passing as equal.
    EXPECT_GT (rendered.getLinePointer (15)[15], 0);

    // An opacity above 1 is the level itself.
    SxStroke level = paint;
    level.mOpacity = 40.0f;
    level.strokeStyle = 0;
    SxImageAlphaByte levelled (40, 40);
    renderStrokesToMask (levelled, { level });
    // Only the first dab reaches this pixel. The second, at (22, 19), is about 8.06 away with a
    // radius of 7, so the level 40 arrives unchanged.
    EXPECT_EQ (levelled.getLinePointer (15)[15], 40);

    // Style 1 erases: a full mask becomes 0 where the dabs are full.
    SxStroke erase = paint;
    erase.mOpacity = 1.0f;
    erase.strokeStyle = 1;
    SxImageAlphaByte full (40, 40);
    std::fill (full.pixels, full.pixels + 1600, (juce::uint8) 255);
    renderStrokesToMask (full, { erase });
    EXPECT_EQ (full.getLinePointer (15)[15], 0);
    EXPECT_EQ (full.getLinePointer (0)[0], 255);
}

TEST (PaperTexture, ThresholdAndModulation)
{
    SxImageAlphaByte texture (4, 1);
    const juce::uint8 bytes[] = { 0, 63, 120, 255 };
    std::copy (bytes, bytes + 4, texture.pixels);
    SxImageRgbaBytes image (8, 2);
    image.fill (sxpixel::makeWord (255, 10, 20, 30));

    struct Case
    {
        float amount;
        bool rescale;
        int k[4];
    };
    // With rescaling, 0.75 puts the threshold at 63: bytes up to it give 0 and the rest spread
    // over 0..255, so 120 gives 57 / 192 * 255 = 75.7, truncated to 75. Amount 1 puts the
    // threshold at 0, which keeps the bytes when rescaling and makes them all full when not.
    // Amount 0 lets nothing through, not even 255.
    const Case cases[] = {
        { 1.0f, true, { 0, 63, 120, 255 } },
        { 1.0f, false, { 255, 255, 255, 255 } },
        { 0.75f, true, { 0, 0, (int) ((120.0 - 63.0) / 192.0 * 255.0), 255 } },
        { 0.0f, true, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes out (8, 2);
        applyTextureThresholdToAlpha (image, out, texture, 1.0f, c.amount, c.rescale);
        for (int x = 0; x < 8; ++x)
        {
            // Reading row 1 and columns past 3 shows that the 4 x 1 texture repeats both down and
            // across. The image's alpha is 255, so the new alpha is the texture's factor alone.
            EXPECT_EQ (out.getPixel (x, 1), sxpixel::makeWord (c.k[x % 4], 10, 20, 30)) << c.amount << " " << x;
        }
    }

    SxImageAlphaByte mask (8, 2);
    std::fill (mask.pixels, mask.pixels + 16, (juce::uint8) 180);
    // The calls below work on one mask in turn. The first two must leave 180 in place, the first
    // because its last argument is 0 and the second because the texture is white; only then does
    // the last one show texture byte 0 clearing a pixel and 255 keeping it.
    modulateMaskByTexture (mask, texture, 1.0f, 0.3f, false, 0.0f);
    EXPECT_EQ (mask.getLinePointer (1)[5], 180);
    SxImageAlphaByte white (4, 4);
    std::fill (white.pixels, white.pixels + 16, (juce::uint8) 255);
    modulateMaskByTexture (mask, white, 1.0f, 0.75f, true, 1.0f);
    EXPECT_EQ (mask.getLinePointer (1)[5], 180);
    modulateMaskByTexture (mask, texture, 1.0f, 0.75f, true, 1.0f);
    EXPECT_EQ (mask.getLinePointer (0)[0], 0);
    EXPECT_EQ (mask.getLinePointer (0)[3], 180);
}

TEST (BrushDabs, RaisingAMaskMatchesItsRuleForEveryByteAndDabByte)
{
    // Dab byte = column, old mask byte = row: every pair once, through the unmasked fast path.
    auto brush = std::make_unique<SxBrush>();
    brush->dab = std::make_unique<SxImageAlphaByte> (256, 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            brush->dab->getLinePointer (r)[c] = (juce::uint8) c;
    for (const int level : { 1, 77, 128, 200, 255 })
        for (const float weight : { 0.3f, 1.0f, 2.5f })
        {
            SxImageAlphaByte mask (256, 256);
            for (int r = 0; r < 256; ++r)
                std::fill (mask.getLinePointer (r), mask.getLinePointer (r) + 256, (juce::uint8) r);
            // A 256 wide dab centred on 128 starts at 0, so dab and mask coordinates agree.
            blendBrushDab (mask, nullptr, weighted (128.0f, 128.0f, weight), (juce::uint8) level, *brush);
            for (int old = 0; old < 256; ++old)
                for (int d = 0; d < 256; ++d)
                {
                    const float a = std::trunc ((float) d / 255.0f * (float) level);
                    // Dab byte 100 at level 77 and weight 2.5 gives 30, then 75; an old byte of
                    // 200 rises by 75 * 55 / 255 = 16 to 216.
                    const int b = std::min (255, (int) std::trunc (a * weight));
                    // ASSERT ends the test at the first mismatch, which keeps a broken rule from
                    // printing a message for each of the 65536 pairs.
                    ASSERT_EQ (mask.getLinePointer (old)[d], old + b * (255 - old) / 255)
                        << "level " << level << " weight " << weight << " old " << old << " dab " << d;
                }
        }
}
