#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/geometry/SxEllipse.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace ellipsetest
{
constexpr double pi = 3.14159265358979323846;

SxEllipse make (float cx, float cy, float rx, float ry, double orientation)
{
    return SxEllipse (SxPoint (cx, cy), SxPoint (rx, ry), orientation);
}

TEST (Ellipse, DistanceAndContainmentOfAnUnturnedEllipse)
{
    const SxEllipse e = make (50, 50, 20, 10, 0.0);
    struct Case
    {
        float x, y;
        double distance;
        bool inside;
    };
    const Case cases[] = {
        { 50, 50, 0.0, true },  { 70, 50, 1.0, false },  { 50, 60, 1.0, false }, { 30, 50, 1.0, false },
        { 69, 50, 0.95, true }, { 71, 50, 1.05, false }, { 50, 41, 0.9, true },  { 60, 55, std::sqrt (0.5), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR (e.normalizedDistance (SxPoint (c.x, c.y)), c.distance, 1e-9);
        EXPECT_EQ (e.containsPoint (SxPoint (c.x, c.y)), c.inside);
    }
}

TEST (Ellipse, DistanceFollowsTheTurn)
{
    // Turned a quarter, the long axis runs down the image.
    const SxEllipse e = make (0, 0, 20, 10, pi / 2);
    EXPECT_NEAR (e.normalizedDistance (SxPoint (0, 20)), 1.0, 1e-6);
    EXPECT_NEAR (e.normalizedDistance (SxPoint (10, 0)), 1.0, 1e-6);
    EXPECT_NEAR (e.normalizedDistance (SxPoint (20, 0)), 2.0, 1e-6);
    EXPECT_NEAR (e.radiusAtAngle (0.0), 20.0, 1e-9);
    EXPECT_NEAR (e.radiusAtAngle (pi / 2), 10.0, 1e-5);
}

TEST (Ellipse, BoundsAreTheTurnedCornersTruncatedWithInclusiveEdges)
{
    struct Case
    {
        SxEllipse e;
        FloatBox expected;
    };
    const Case cases[] = {
        { make (50, 50, 20, 10, 0.0), { 30, 40, 69, 59 } },
        { make (50, 50, 20, 10, pi / 2), { 40, 30, 59, 69 } },
        // At an eighth of a turn the box reaches (rx + ry) / sqrt 2 = 21.2 either side.
        { make (100, 100, 20, 10, pi / 4), { 78, 78, 120, 120 } },
        // Wholly left of and above the origin: the maxima start from 0.
        { make (-100, -100, 5, 5, 0.0), { -105, -105, -1, -1 } },
    };
    for (const auto& c : cases)
    {
        const FloatBox b = c.e.getBounds();
        SCOPED_TRACE (testing::Message() << b.left << " " << b.top << " " << b.right << " " << b.bottom);
        EXPECT_EQ (b.left, c.expected.left);
        EXPECT_EQ (b.top, c.expected.top);
        EXPECT_EQ (b.right, c.expected.right);
        EXPECT_EQ (b.bottom, c.expected.bottom);
    }
}

TEST (Ellipse, HandlesSitOnTheOutlineAtEveryTurn)
{
    const SxEllipse quarter = make (0, 0, 20, 10, pi / 2);
    EXPECT_NEAR (quarter.getHandlePoint (1).x, 0.0f, 1e-4f);
    EXPECT_NEAR (quarter.getHandlePoint (1).y, 20.0f, 1e-4f);
    EXPECT_NEAR (quarter.getHandlePoint (0).x, 10.0f, 1e-4f);
    EXPECT_NEAR (quarter.getHandlePoint (0).y, 0.0f, 1e-4f);
    EXPECT_EQ (quarter.getHandlePoint (4).x, 0.0f);
    EXPECT_EQ (quarter.getHandlePoint (-1).y, 0.0f);

    for (double turn : { 0.0, 0.4, -1.1, pi / 2, 2.8, 5.0 })
    {
        const SxEllipse e = make (120, 80, 40, 15, turn);
        for (int h = 0; h < 4; ++h)
        {
            SCOPED_TRACE (testing::Message() << "turn " << turn << " handle " << h);
            const SxPoint p = e.getHandlePoint (h);
            EXPECT_NEAR (e.normalizedDistance (p), 1.0, 1e-5);
            // Opposite handles mirror about the centre.
            const SxPoint q = e.getHandlePoint ((h + 2) % 4);
            EXPECT_NEAR (p.x + q.x, 240.0f, 1e-3f);
            EXPECT_NEAR (p.y + q.y, 160.0f, 1e-3f);
        }
        // Handle 1 lies at the end of the ellipse's own x axis, handle 2 at the end of its y axis.
        EXPECT_NEAR (e.getHandlePoint (1).x, 120.0 + 40.0 * std::cos (turn), 1e-3);
        EXPECT_NEAR (e.getHandlePoint (2).y, 80.0 + 15.0 * std::cos (turn), 1e-3);
    }
}

TEST (Ellipse, UnitAndImageCoordinatesRoundTrip)
{
    const SxEllipse e = make (30, -12, 7, 19, 1.3);
    for (int i = 0; i < 4; ++i)
    {
        SxPoint corner = e.getBoxCorner (i);
        e.imageToUnit (corner);
        EXPECT_NEAR (corner.x, (i & 1) ? 1.0f : -1.0f, 1e-5f);
        EXPECT_NEAR (corner.y, i >= 2 ? 1.0f : -1.0f, 1e-5f);
    }
    for (double a : { 0.0, 1.0, 2.5, 4.0 })
        EXPECT_NEAR (e.normalizedDistance (e.pointAtAngle (a)), 1.0, 1e-5);
}

TEST (Ellipse, RescaleMovesTheCentreAndScalesTheRadiiAsSizes)
{
    SxEllipse stretched = make (500, 400, 100, 50, 0.3);
    stretched.rescale (SxPoint (2000, 500), SxPoint (1000, 1000), 1);
    EXPECT_FLOAT_EQ (stretched.centre.x, 1000.0f);
    EXPECT_FLOAT_EQ (stretched.centre.y, 200.0f);
    EXPECT_FLOAT_EQ (stretched.radius.x, 200.0f);
    EXPECT_FLOAT_EQ (stretched.radius.y, 25.0f);
    EXPECT_EQ (stretched.orientation, 0.3);

    // Fitting and centring offsets the centre, never the radii.
    SxEllipse centred = make (500, 500, 100, 50, 0.0);
    centred.rescale (SxPoint (2000, 500), SxPoint (1000, 1000), 4);
    EXPECT_FLOAT_EQ (centred.centre.x, 1000.0f);
    EXPECT_FLOAT_EQ (centred.centre.y, 250.0f);
    EXPECT_FLOAT_EQ (centred.radius.x, 50.0f);
    EXPECT_FLOAT_EQ (centred.radius.y, 25.0f);
}

// The mask as a plain loop over the pixels would write it, one random draw per pixel.
std::vector<juce::uint8> referenceMask (const SxEllipse& e, int w, int h, bool invert)
{
    std::vector<juce::uint8> out ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double f = e.falloffAt (SxPoint ((float) x, (float) y), invert);
            const int v = (int) (((double) randomFloat() - 0.5) * 3.0 + f * 255.0);
            out[(size_t) (y * w + x)] = (juce::uint8) juce::jlimit (0, 255, v);
        }
    return out;
}

TEST (Ellipse, MaskIsTheDitheredFalloffOfEveryPixel)
{
    for (bool invert : { false, true })
        for (double turn : { 0.0, 0.7 })
        {
            SCOPED_TRACE (testing::Message() << "invert " << invert << " turn " << turn);
            SxEllipse e = make (40, 30, 25, 12, turn);
            e.innerFraction = 0.2;
            SxImageAlphaByte mask (90, 60);
            seedGlobalRandom (5);
            e.renderMask (mask, invert, false);
            seedGlobalRandom (5);
            const auto expected = referenceMask (e, 90, 60, invert);
            EXPECT_EQ (std::vector<juce::uint8> (mask.pixels, mask.pixels + 90 * 60), expected);

            const int centre = mask.getLinePointer (30)[40], outside = mask.getLinePointer (2)[88];
            // The dither moves a level by up to 1.5 either way, truncated.
            EXPECT_LE (invert ? 255 - centre : centre, invert ? 2 : 1);
            EXPECT_GE (invert ? 255 - outside : outside, invert ? 254 : 253);
        }
}

TEST (Ellipse, BoundsOnlyMaskLeavesPixelsOutsideTheBoxAlone)
{
    SxEllipse e = make (20, 20, 8, 4, 0.0);
    SxImageAlphaByte mask (50, 40);
    std::fill (mask.pixels, mask.pixels + 50 * 40, (juce::uint8) 77);
    e.renderMask (mask, false, true);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
        {
            const bool inBox = x >= 12 && x <= 27 && y >= 16 && y <= 23;
            const int v = mask.getLinePointer (y)[x];
            if (! inBox)
            {
                ASSERT_EQ (v, 77) << x << ", " << y;
            }
            else if (e.normalizedDistance (SxPoint ((float) x, (float) y)) < 0.05)
            {
                EXPECT_LE (v, 1) << x << ", " << y;
            }
        }

    // A box that hangs over the image edge is clipped rather than written outside.
    SxEllipse corner = make (0, 0, 30, 30, 0.3);
    SxImageAlphaByte small (10, 10);
    corner.renderMask (small, true, true);
    EXPECT_GE (small.getLinePointer (0)[0], 253);
}

TEST (Ellipse, InnerFractionOfOneGivesAHardEdge)
{
    SxEllipse e = make (30, 30, 20, 20, 0.0);
    e.innerFraction = 1.0;
    SxImageAlphaByte mask (60, 60);
    e.renderMask (mask, false, false);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const int v = mask.getLinePointer (y)[x];
            const bool inside = e.normalizedDistance (SxPoint ((float) x, (float) y)) < 1.0;
            ASSERT_TRUE (inside ? v <= 1 : v >= 253) << x << ", " << y << " = " << v;
        }
    EXPECT_TRUE (e.containsPoint (SxPoint (49, 30)));
    EXPECT_FALSE (e.containsPoint (SxPoint (50, 30)));
}

// Counts the pixels reachable from (x, y) through 4-neighbours that are still 0.
int floodFromZero (SxImageAlphaByte& img, int x, int y)
{
    std::vector<std::pair<int, int>> todo { { x, y } };
    int count = 0;
    while (! todo.empty())
    {
        auto [px, py] = todo.back();
        todo.pop_back();
        if (px < 0 || py < 0 || px >= img.width || py >= img.height || img.getLinePointer (py)[px] != 0)
            continue;
        img.getLinePointer (py)[px] = 1;
        ++count;
        todo.push_back ({ px + 1, py });
        todo.push_back ({ px - 1, py });
        todo.push_back ({ px, py + 1 });
        todo.push_back ({ px, py - 1 });
    }
    return count;
}

TEST (Ellipse, OutlinesAreClosedAndLieOnTheEllipse)
{
    // A small ellipse takes the coarsest step, a large one a fine step; both must close.
    for (float r : { 10.0f, 60.0f })
    {
        SCOPED_TRACE (r);
        SxEllipse e = make (80, 80, r, r * 0.6f, 0.5);
        SxImageAlphaByte mask (160, 160);
        e.drawOutlineAlpha (mask, false);
        int drawn = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
                if (mask.getLinePointer (y)[x] == 255)
                {
                    ++drawn;
                    const double d = e.normalizedDistance (SxPoint ((float) x, (float) y));
                    EXPECT_NEAR (d, 1.0, 2.5 / (r * 0.6)) << x << ", " << y;
                }
        EXPECT_GT (drawn, (int) (2.0f * r));
        // The centre cannot leak out to the image corner through a gap.
        floodFromZero (mask, 80, 80);
        EXPECT_EQ (mask.getLinePointer (0)[0], 0);

        SxImageRgbaBytes image (160, 160);
        e.drawOutlineRgba (image, false);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
            {
                if (image.getPixel (x, y) == 0xffffffffu)
                {
                    EXPECT_NEAR (e.normalizedDistance (SxPoint ((float) x, (float) y)), 1.0, 2.5 / (r * 0.6));
                }
            }
    }

    // Black draws zeros over a white mask.
    SxEllipse e = make (30, 30, 20, 10, 0.0);
    SxImageAlphaByte white (60, 60);
    std::fill (white.pixels, white.pixels + 3600, (juce::uint8) 255);
    e.drawOutlineAlpha (white, true);
    EXPECT_EQ (white.getLinePointer (30)[50], 0);
    EXPECT_EQ (white.getLinePointer (30)[30], 255);

    // A zero-sized ellipse has nothing to draw and must not hang or scribble.
    SxEllipse dot = make (30, 30, 0, 0, 0.0);
    SxImageRgbaBytes image (60, 60);
    dot.drawOutlineRgba (image, false);
    dot.drawOutlineAlpha (white, false);
}

TEST (Ellipse, HandlesAndCentreDisc)
{
    SxEllipse e = make (50, 50, 30, 15, pi / 2);
    SxImageRgbaBytes image (100, 100);
    e.drawHandles (image, false, 3, 6, true);
    for (int h = 0; h < 4; ++h)
    {
        const SxPoint p = e.getHandlePoint (h);
        EXPECT_EQ (image.getPixel ((int) std::lround (p.x), (int) std::lround (p.y)), 0xffffffffu) << h;
    }
    EXPECT_EQ (image.getPixel (50, 50), 0xffffffffu);
    // The centre disc is ringed with opaque black, one pixel wide, over the cross.
    int ring = 0;
    for (int y = 40; y <= 60; ++y)
        for (int x = 40; x <= 60; ++x)
            if (image.getPixel (x, y) == 0x000000ffu)
            {
                ++ring;
                EXPECT_GT (std::hypot (x - 50, y - 50), 2.9) << x << ", " << y;
                EXPECT_LT (std::hypot (x - 50, y - 50), 4.6) << x << ", " << y;
            }
    EXPECT_GT (ring, 8);
    EXPECT_EQ (image.getPixel (50, 5), 0u);

    SxImageRgbaBytes noDisc (100, 100);
    e.drawHandles (noDisc, false, 3, 0, false);
    EXPECT_EQ (noDisc.getPixel (50, 50), 0u);
}

TEST (Ellipse, ColourIsLaidOverByFalloff)
{
    SxEllipse e = make (20, 20, 10, 10, 0.0);
    SxImageRgbaBytes image (40, 40);
    const juce::uint32 grey = sxpixel::makeWord (255, 200, 200, 200), red = sxpixel::makeWord (255, 255, 0, 0);
    for (int i = 0; i < 1600; ++i)
        image.pixels[i] = grey;
    e.blendColourByFalloff (image, red, false);
    EXPECT_EQ (image.getPixel (20, 20), grey);
    EXPECT_EQ (image.getPixel (0, 0), red);

    for (int i = 0; i < 1600; ++i)
        image.pixels[i] = grey;
    e.blendColourByFalloff (image, red, true);
    EXPECT_EQ (image.getPixel (20, 20), red);
    EXPECT_EQ (image.getPixel (0, 0), grey);
    const juce::uint32 halfway = image.getPixel (27, 20);
    EXPECT_NE (halfway, grey);
    EXPECT_NE (halfway, red);
}
} // namespace ellipsetest
