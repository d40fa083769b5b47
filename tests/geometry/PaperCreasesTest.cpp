#include "geometry/paper/PaperCreases.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace papercreasetest
{
SxSegment creaseSegment (float x1, float y1, float x2, float y2)
{
    return { SxPoint (x1, y1), SxPoint (x2, y2) };
}

// A record without noise, so that the heights follow the profile alone.
SxCreaseData quietCrease (int type, int wayUp = 0)
{
    SxCreaseData c;
    c.mCreaseType = type;
    c.mWayup = wayUp;
    c.mBumps = 0.0f;
    c.mUneven = 0.0f;
    return c;
}

void renderWhole (FloatPlane& plane, const std::vector<SxSegment>& s, const std::vector<SxCreaseData>& c,
                  FloatPlane* second = nullptr, const SxImageAlphaByte* mask = nullptr)
{
    renderCreaseBand (plane, second, s, c, mask,
                      FloatBox (0.0f, 0.0f, (float) (plane.width - 1), (float) (plane.height - 1)));
}

bool samePlanes (const FloatPlane& a, const FloatPlane& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp (a.data, b.data, sizeof (float) * (size_t) a.width * (size_t) a.height) == 0;
}

bool planeIsZero (const FloatPlane& p)
{
    for (int i = 0; i < p.width * p.height; ++i)
        if (p.data[i] != 0.0f)
            return false;
    return true;
}

float heightAt (const FloatPlane& p, int x, int y)
{
    return p.getLinePointer (y)[x];
}
} // namespace papercreasetest

using namespace papercreasetest;

// On 2048 x 1536 the default fold has A = 2.515625 and a radius of 192 pixels, the crease
// A = 0.4375 and 120: -A (1 - d / r)^3, flat at the core's half near the line.
TEST (PaperCreases, HeightsAcrossAHorizontalCreaseFollowTheProfile)
{
    struct Case
    {
        int type;
        int distance;
        float expected;
    };
    const Case cases[] = {
        { 1, 0, -2.428217f },  { 1, 2, -2.411195f },   { 1, 4, -2.360605f },   { 1, 10, -2.142675f },
        { 1, 60, -0.817455f }, { 1, 100, -0.276762f }, { 1, 180, -0.000614f }, { 1, 192, 0.0f },
        { 1, 250, 0.0f },      { 0, 0, -0.413349f },   { 0, 2, -0.408686f },   { 0, 10, -0.336986f },
        { 0, 60, -0.054688f }, { 0, 110, -0.000253f }, { 0, 120, 0.0f },       { 0, 180, 0.0f },
    };
    for (int type : { 0, 1 })
    {
        FloatPlane plane (2048, 1536);
        renderWhole (plane, { creaseSegment (512, 768, 1536, 768) }, { quietCrease (type) });
        for (const auto& c : cases)
        {
            if (c.type != type)
                continue;
            // Measured at the first end, where nudging the second end by 0.01 moves nothing.
            EXPECT_NEAR (heightAt (plane, 512, 768 + c.distance), c.expected, 2e-4f) << type << " below " << c.distance;
            EXPECT_NEAR (heightAt (plane, 512, 768 - c.distance), c.expected, 2e-4f) << type << " above " << c.distance;
        }
    }
}

TEST (PaperCreases, WayUpRaisesByTheSameAmountAndTheEndsAreRound)
{
    FloatPlane down (512, 384), up (512, 384);
    const auto line = creaseSegment (150, 200, 350, 200);
    renderWhole (down, { line }, { quietCrease (1, 0) });
    renderWhole (up, { line }, { quietCrease (1, 1) });
    for (int i = 0; i < 512 * 384; ++i)
        ASSERT_EQ (up.data[i], -down.data[i]) << i;
    // Radius 48 here: the relief reaches past the end along the line, and is round there.
    EXPECT_LT (heightAt (down, 350 + 30, 200), -0.1f);
    EXPECT_EQ (heightAt (down, 350 + 49, 200), 0.0f);
    EXPECT_NEAR (heightAt (down, 350 + 21, 200 + 21), heightAt (down, 350 + 30, 200), 0.02f);
}

// A bright mask pulls a crease towards its peak, but only through the unevenness.
TEST (PaperCreases, BrightMaskDeepensTheReliefOnlyWhenUneven)
{
    SxImageAlphaByte white (128, 96);
    std::fill (white.pixels, white.pixels + 128 * 96, (juce::uint8) 255);
    const auto line = creaseSegment (150, 200, 350, 200);
    for (float uneven : { 0.0f, 0.5f })
    {
        auto c = quietCrease (1);
        c.mUneven = uneven;
        FloatPlane plain (512, 384), masked (512, 384);
        renderWhole (plain, { line }, { c });
        renderWhole (masked, { line }, { c }, nullptr, &white);
        if (uneven == 0.0f)
            EXPECT_TRUE (samePlanes (plain, masked));
        else
            EXPECT_LT (heightAt (masked, 250, 200 + 6), heightAt (plain, 250, 200 + 6) - 0.05f);
    }
}

TEST (PaperCreases, CoincidentEndsDrawARoundDot)
{
    FloatPlane plane (512, 384);
    renderWhole (plane, { creaseSegment (250, 180, 250, 180) }, { quietCrease (1) });
    const float right = heightAt (plane, 250 + 30, 180);
    EXPECT_LT (right, -0.1f);
    EXPECT_NEAR (heightAt (plane, 250 - 30, 180), right, 2e-3f);
    EXPECT_NEAR (heightAt (plane, 250, 180 + 30), right, 2e-3f);
    EXPECT_NEAR (heightAt (plane, 250, 180 - 30), right, 2e-3f);
    EXPECT_LT (heightAt (plane, 250, 180), right);
}

TEST (PaperCreases, CreasesAndFoldsNeverTouchTheLastRowOrColumn)
{
    for (int type : { 0, 1 })
    {
        FloatPlane plane (200, 150);
        renderWhole (plane, { creaseSegment (150, 100, 199, 149), creaseSegment (0, 149, 199, 149) },
                     { quietCrease (type), SxCreaseData() });
        for (int x = 0; x < 200; ++x)
            EXPECT_EQ (heightAt (plane, x, 149), 0.0f) << x;
        for (int y = 0; y < 150; ++y)
            EXPECT_EQ (heightAt (plane, 199, y), 0.0f) << y;
        EXPECT_NE (heightAt (plane, 198, 148), 0.0f);
    }
}

// Steps rise on the negative side only (above a line running to the right), grooves on both;
// the height grows with the cube of the distance up to the width.
TEST (PaperCreases, StepAndGrooveProfiles)
{
    struct Case
    {
        int type;
        int offset; // y - line
        float expected;
    };
    // Width 20, depth 0.5, up: a step's full height is 5.25, a groove's 1.45 * 3.5.
    const Case cases[] = {
        { 2, -10, 5.25f * 0.125f },
        { 2, -20, 5.25f },
        { 2, -5, 5.25f / 64.0f },
        { 2, 10, 0.0f },
        { 2, -21, 0.0f },
        { 9, -10, 1.45f * 3.5f * 0.125f },
        { 9, 10, 1.45f * 3.5f * 0.125f },
        { 9, -20, 1.45f * 3.5f },
        { 9, 0, 0.0f },
    };
    for (int type : { 2, 9 })
    {
        auto c = quietCrease (type, 1);
        c.mWidth = 20.0f;
        FloatPlane plane (200, 100), second (200, 100);
        renderWhole (plane, { creaseSegment (20, 50, 180, 50) }, { c }, &second);
        for (const auto& k : cases)
        {
            if (k.type != type)
                continue;
            EXPECT_NEAR (heightAt (plane, 20, 50 + k.offset), k.expected, 1e-4f) << type << " at " << k.offset;
            EXPECT_NEAR (heightAt (second, 20, 50 + k.offset), -0.25f * k.expected, 1e-4f)
                << type << " at " << k.offset;
        }
    }
}

TEST (PaperCreases, StepsAndGroovesNarrowerThanAPixelAreOnePixelWide)
{
    for (int type : { 2, 9 })
    {
        auto c = quietCrease (type, 1);
        c.mWidth = 0.4f;
        FloatPlane plane (60, 40);
        renderWhole (plane, { creaseSegment (10, 20, 50, 20) }, { c });
        for (int i = 0; i < 60 * 40; ++i)
            ASSERT_TRUE (std::isfinite (plane.data[i])) << type << " at " << i;
        EXPECT_GT (heightAt (plane, 30, 19), 0.5f) << type;
    }
}

// All five types with noise, a mask and a secondary plane: every band split gives the floats of
// one pass, and a style list shorter than the segments draws the pairs it has.
TEST (PaperCreases, BandSplitsGiveTheSameFloatsAsOnePass)
{
    const int w = 301, h = 203;
    SxImageAlphaByte mask (97, 61);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.getLinePointer (y)[x] = (juce::uint8) ((x * 37 + y * 91) & 255);

    std::vector<SxSegment> segments = { creaseSegment (20, 30, 280, 170),  creaseSegment (150, 10, 160, 190),
                                        creaseSegment (40, 100, 260, 110), creaseSegment (30, 180, 270, 40),
                                        creaseSegment (10, 60, 290, 60),   creaseSegment (100, 100, 100, 100) };
    std::vector<SxCreaseData> creases (6);
    const int types[] = { 0, 1, 2, 3, 9, 1 };
    for (size_t i = 0; i < creases.size(); ++i)
    {
        creases[i].mCreaseType = types[i];
        creases[i].mSeed = (int) i + 2;
        creases[i].mUneven = 0.6f;
        creases[i].mWayup = (int) (i & 1);
        if (types[i] == 2 || types[i] == 9)
            creases[i].mWidth = 25.0f;
    }

    FloatPlane expected (w, h), expectedSecond (w, h);
    renderWhole (expected, segments, creases, &expectedSecond, &mask);
    ASSERT_FALSE (planeIsZero (expected));
    for (int cpus : { 1, 2, 3, 4 })
    {
        ScopedNumberOfCpusForTesting forced (cpus);
        FloatPlane plane (w, h), second (w, h);
        renderPaperCreases (plane, &second, segments, creases, &mask);
        EXPECT_TRUE (samePlanes (plane, expected)) << cpus;
        EXPECT_TRUE (samePlanes (second, expectedSecond)) << cpus;
    }

    // Odd heights cut into many chunks of rows: every forced thread count gives the one-pass floats.
    for (int rows : { 61, 409 })
    {
        FloatPlane one (w, rows), oneSecond (w, rows);
        renderWhole (one, segments, creases, &oneSecond, &mask);
        for (int cpus : { 1, 2, 3, 4 })
        {
            ScopedNumberOfCpusForTesting forced (cpus);
            FloatPlane split (w, rows), splitSecond (w, rows);
            renderPaperCreases (split, &splitSecond, segments, creases, &mask);
            EXPECT_TRUE (samePlanes (split, one)) << rows << " rows, " << cpus;
            EXPECT_TRUE (samePlanes (splitSecond, oneSecond)) << rows << " rows, " << cpus;
        }
    }

    // Planes too short for four bands of rows.
    for (int rows : { 1, 2, 3, 5, 7 })
    {
        FloatPlane one (w, rows), split (w, rows);
        renderWhole (one, segments, creases, nullptr, &mask);
        ScopedNumberOfCpusForTesting forced (4);
        renderPaperCreases (split, nullptr, segments, creases, &mask);
        EXPECT_TRUE (samePlanes (split, one)) << rows;
    }

    // Ends far off the plane draw nothing and read nothing outside it.
    FloatPlane far (w, h);
    renderPaperCreases (far, nullptr, { creaseSegment (-3e9f, 5e9f, -2e9f, 7e9f) }, { creases[1] }, nullptr);
    EXPECT_TRUE (planeIsZero (far));

    FloatPlane firstOnly (w, h), shortList (w, h);
    renderWhole (firstOnly, { segments[0] }, { creases[0] });
    renderPaperCreases (shortList, nullptr, segments, { creases[0] }, nullptr);
    EXPECT_TRUE (samePlanes (shortList, firstOnly));

    FloatPlane empty (w, h);
    renderPaperCreases (empty, nullptr, {}, {}, &mask);
    renderPaperCreases (empty, nullptr, segments, {}, &mask);
    EXPECT_TRUE (planeIsZero (empty));
}

TEST (PaperCreases, RawProfileUsesTheWidthOfTheLargerSideAndTheDepth)
{
    FloatPlane plane (400, 300);
    auto c = quietCrease (1, 1);
    c.mWidth = 0.1f; // 40 pixels, radius 30
    c.mDepth = 2.0f;
    auto line = creaseSegment (100, 150, 300, 150);
    c.prepareForSegment (line, c.mSeed);
    renderCreaseProfile (line, plane, c, nullptr);
    EXPECT_NEAR (heightAt (plane, 200, 150 + 15), 2.0f * 0.125f, 2e-3f);
    EXPECT_EQ (heightAt (plane, 200, 150 + 31), 0.0f);
    EXPECT_GT (heightAt (plane, 200, 150), 1.8f);
}

TEST (PaperCreases, FlapShadePeaksNearAQuarter)
{
    EXPECT_EQ (flapShade (0.0f), 0.0f);
    EXPECT_EQ (flapShade (1.0f), 0.0f);
    float best = 0.0f, bestT = 0.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float t = (float) i / 1000.0f, v = flapShade (t);
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
        if (v > best)
            best = v, bestT = t;
    }
    EXPECT_NEAR (best, 0.99f, 0.01f);
    EXPECT_NEAR (bestT, 0.27f, 0.02f);
}

TEST (PaperCreases, NearestEdgePointBreaksTiesTopBottomLeft)
{
    const FloatBox box (0, 0, 10, 20);
    struct Case
    {
        SxPoint p;
        float x, y;
    };
    const Case cases[] = {
        { { 3, 10 }, 0, 10 },  // nearest the left
        { { 8, 12 }, 10, 12 }, // nearest the right
        { { 5, 5 }, 5, 0 },    // top and left tie: top
        { { 5, 15 }, 5, 20 },  // bottom and left tie: bottom
        { { 5, 10 }, 0, 10 },  // left and right tie: left
        { { -5, 30 }, 0, 20 }, // outside: clamped to the corner, bottom before left
        { { 15, -3 }, 10, 0 }, // outside: clamped, top
    };
    for (const auto& c : cases)
    {
        const auto e = box.nearestEdgePoint (c.p);
        EXPECT_EQ (e.x, c.x) << c.p.x << "," << c.p.y;
        EXPECT_EQ (e.y, c.y) << c.p.x << "," << c.p.y;
        EXPECT_EQ (e.weight, 1.0f);
    }
}

TEST (PaperCreases, ExtendToBoxStretchesThroughTheMidpoint)
{
    const FloatBox box (0, 0, 99, 59);
    auto s = creaseSegment (20, 20, 40, 40);
    s.extendToBox (box);
    EXPECT_EQ (s.mPt1.x, 0.0f);
    EXPECT_EQ (s.mPt1.y, 0.0f);
    EXPECT_EQ (s.mPt2.x, 59.0f);
    EXPECT_EQ (s.mPt2.y, 59.0f);

    auto outside = creaseSegment (120, 20, 140, 40);
    outside.extendToBox (box);
    EXPECT_EQ (outside.mPt1.x, 120.0f);
    EXPECT_EQ (outside.mPt2.y, 40.0f);
    auto emptyBox = creaseSegment (20, 20, 40, 40);
    emptyBox.extendToBox (FloatBox::empty());
    EXPECT_EQ (emptyBox.mPt2.x, 40.0f);

    // The deepest sample of a line across the middle is nearest the bottom edge.
    const auto p = creaseSegment (0, 30, 99, 30).farthestBoxEdgePoint (box, 1.0f);
    EXPECT_EQ (p.y, 59.0f);
    EXPECT_EQ (p.x, 29.0f); // the first of the equally deep samples
}

// The fold y = x on 100 x 60 runs from (59, 59) to (0, 0) once stretched and turned; the flap is
// the side below it, whose farthest examined pixel (0, 58) lies 58 / sqrt 2 from the line.
TEST (PaperCreases, FlapReachOfADiagonalFold)
{
    SxCreaseData c;
    auto s = creaseSegment (20, 20, 40, 40);
    EXPECT_EQ (c.flapReach (s, 100, 60), 41);
    EXPECT_EQ (s.mPt1.x, 59.0f);
    EXPECT_EQ (s.mPt2.x, 0.0f);
    EXPECT_NEAR (c.length, 59.0f * std::sqrt (2.0f), 1e-3f);
}

TEST (PaperCreases, FlapsMirrorTheUnchangedPictureAndClearTheFlapSide)
{
    const int w = 60, h = 40;
    SxImageRgbaBytes original (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            original.setPixel (sxpixel::makeWord (1 + (x * 7 + y * 3) % 255, x, y, 9), x, y);
    SxImageRgbaBytes image (original), target (w, h);
    FloatPlane heights (w, h);
    SxCreaseData flap;
    flap.mCreaseType = SxCreaseType::Flap;
    // A second flap on the same line must mirror the picture before the first one cleared it.
    ASSERT_TRUE (foldOverFlaps (image, target, heights,
                                { creaseSegment (10, 10, 30, 30), creaseSegment (10, 10, 30, 30) }, { flap, flap },
                                nullptr, 1.0f));
    int mirrored = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto t = target.getPixel (x, y);
            if (y >= x && x + y > 0 && x + y < 78)
            {
                EXPECT_EQ (image.getPixel (x, y), 0u) << x << "," << y;
            }
            if (y >= x || x - y >= 37)
            {
                EXPECT_EQ (t, 0u) << x << "," << y;
                EXPECT_EQ (heightAt (heights, x, y), 0.0f) << x << "," << y;
            }
            if (x > y + 1)
            {
                EXPECT_EQ (image.getPixel (x, y), original.getPixel (x, y)) << x << "," << y;
            }
            if (t != 0u && x < h)
            {
                ++mirrored;
                EXPECT_GE (sxpixel::byteOf (t, 1), 254);
                EXPECT_EQ (sxpixel::byteOf (t, 2), 0);
                // Two layers of the flap colour with the picture's alpha at the mirrored point. The
                // mirrored point lands a hair off the pixel and bilinear sampling truncates, so
                // each layer may be up to 2 lower.
                const auto twice = [] (int a) { return a + sxpixel::round255 ((255 - a) * a); };
                const int a = sxpixel::alphaOf (original.getPixel (y, x));
                EXPECT_LE (sxpixel::alphaOf (t), twice (a)) << x << "," << y;
                EXPECT_GE (sxpixel::alphaOf (t), twice (std::max (0, a - 2))) << x << "," << y;
            }
        }
    EXPECT_GT (mirrored, 300);
}

TEST (PaperCreases, FlapsLeaveEverythingWithoutAFlapOrWhenTheTargetsAreSmall)
{
    SxImageRgbaBytes image (50, 30), target (50, 30), smallTarget (49, 30);
    image.fill (0xff808080u);
    const SxImageRgbaBytes before (image);
    FloatPlane heights (50, 30), smallHeights (50, 29);
    SxCreaseData fold, flap;
    flap.mCreaseType = SxCreaseType::Flap;
    EXPECT_TRUE (foldOverFlaps (image, target, heights, { creaseSegment (5, 5, 40, 25) }, { fold }, nullptr, 1.0f));
    EXPECT_FALSE (
        foldOverFlaps (image, target, smallHeights, { creaseSegment (5, 5, 40, 25) }, { flap }, nullptr, 1.0f));
    EXPECT_FALSE (
        foldOverFlaps (image, smallTarget, heights, { creaseSegment (5, 5, 40, 25) }, { flap }, nullptr, 1.0f));
    EXPECT_EQ (std::memcmp (image.getLinePointer (0), before.getLinePointer (0), 50 * 30 * 4), 0);
    EXPECT_TRUE (planeIsZero (heights));
    EXPECT_TRUE (planeIsZero (smallHeights));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (target.getPixel (x, y), 0u);
}

namespace papercreasetest
{
// A crease record as a document stores it: the default record's eight parameters with the given
// ones replaced, read back by the record's own loader.
SxCreaseData loadedCrease (std::initializer_list<std::pair<const char*, juce::String>> changed)
{
    SxPropertySet saved;
    SxCreaseData().saveToPropertySet (saved, "c");
    SxPropertySet nested;
    nested.loadFromPlist (*saved.getXmlValue ("c"));
    for (const auto& [key, value] : changed)
        nested.setValue (key, value);
    SxPropertySet outer;
    outer.setValue ("c", nested.createPlistXml().get());
    SxCreaseData loaded;
    loaded.loadFromPropertySet (outer, "c");
    return loaded;
}

SxSegment loadedSegment (const char* x1, const char* y1, const char* x2, const char* y2)
{
    SxPropertySet nested;
    nested.setValue ("mPt1.x", x1);
    nested.setValue ("mPt1.y", y1);
    nested.setValue ("mPt2.x", x2);
    nested.setValue ("mPt2.y", y2);
    SxPropertySet outer;
    outer.setValue ("s", nested.createPlistXml().get());
    SxSegment loaded;
    loaded.loadFromPropertySet (outer, "s");
    return loaded;
}

bool allFinite (const FloatPlane& p)
{
    for (int i = 0; i < p.width * p.height; ++i)
        if (! std::isfinite (p.data[i]))
            return false;
    return true;
}
} // namespace papercreasetest

// A style no renderer knows is loaded as it was stored and draws nothing: no relief, no flap.
TEST (PaperCreases, ALoadedStyleNoRendererKnowsDrawsNothing)
{
    const auto segment = creaseSegment (6, 8, 40, 26);
    for (const char* style : { "77", "4", "-1", "8", "1" })
    {
        SCOPED_TRACE (style);
        const SxCreaseData crease = loadedCrease ({ { "mCreaseType", style } });
        EXPECT_EQ (crease.mCreaseType, juce::String (style).getIntValue());
        FloatPlane heights (48, 32), second (48, 32);
        renderPaperCreases (heights, &second, { segment }, { crease }, nullptr);
        SxImageRgbaBytes image (48, 32), target (48, 32);
        image.fill (0xff808080u);
        const SxImageRgbaBytes before (image);
        FloatPlane flapHeights (48, 32);
        ASSERT_TRUE (foldOverFlaps (image, target, flapHeights, { segment }, { crease }, nullptr, 1.0f));
        const bool known = crease.mCreaseType == SxCreaseType::Fold;
        EXPECT_EQ (planeIsZero (heights), ! known);
        EXPECT_EQ (planeIsZero (second), ! known);
        EXPECT_TRUE (planeIsZero (flapHeights));
        EXPECT_EQ (std::memcmp (image.getLinePointer (0), before.getLinePointer (0), 48 * 32 * 4), 0);
    }
}

// Values out of the tool's ranges are drawn as read, and the drawing stays within the plane with
// finite heights: a negative depth mirrors the relief, a direction other than 0 and 1 is up, and
// widths far beyond the picture cover it without the ranges or kernels growing with them.
TEST (PaperCreases, LoadedValuesOutOfTheToolsRangesAreDrawnAsRead)
{
    const auto segment = creaseSegment (6, 8, 40, 26);
    const auto render = [&segment] (const SxCreaseData& crease)
    {
        FloatPlane heights (48, 32);
        renderPaperCreases (heights, nullptr, { segment }, { crease }, nullptr);
        return heights;
    };
    const auto negated = [] (const FloatPlane& a, const FloatPlane& b)
    {
        for (int i = 0; i < a.width * a.height; ++i)
            if (a.data[i] != -b.data[i])
                return false;
        return true;
    };
    for (const char* type : { "0", "1", "2", "9" })
    {
        SCOPED_TRACE (type);
        const auto deep = render (loadedCrease ({ { "mCreaseType", type }, { "mDepth", "0.5" }, { "mWidth", "3" } }));
        const auto mirrored =
            render (loadedCrease ({ { "mCreaseType", type }, { "mDepth", "-0.5" }, { "mWidth", "3" } }));
        EXPECT_FALSE (planeIsZero (deep));
        if (juce::String (type) == "9")
        {
            EXPECT_TRUE (negated (deep, mirrored)) << "a groove's height is linear in its depth";
        }
        else
        {
            EXPECT_FALSE (samePlanes (deep, mirrored));
        }
        const auto up = render (loadedCrease ({ { "mCreaseType", type }, { "mWayup", "1" } }));
        EXPECT_TRUE (samePlanes (render (loadedCrease ({ { "mCreaseType", type }, { "mWayup", "7" } })), up));
        EXPECT_TRUE (samePlanes (render (loadedCrease ({ { "mCreaseType", type }, { "mWayup", "-2" } })), up));
        EXPECT_FALSE (samePlanes (render (loadedCrease ({ { "mCreaseType", type }, { "mWayup", "0" } })), up));

        // A fold's amplitude grows with its width times its depth; past the float range it is
        // infinite, and only the bounds of the drawing are in question.
        for (const char* width : { "1e30", "3e38", "-1e30", "-0.5" })
            for (const char* depth : { "1e3", "-1e3" })
            {
                SCOPED_TRACE (testing::Message() << "width " << width << ", depth " << depth);
                const SxCreaseData crease = loadedCrease ({ { "mCreaseType", type },
                                                            { "mWidth", width },
                                                            { "mDepth", depth },
                                                            { "mSeed", "2147483647" },
                                                            { "mFrequency", "-5" },
                                                            { "mUneven", "40" },
                                                            { "mBumps", "-3" } });
                EXPECT_EQ (crease.mWidth, juce::String (width).getFloatValue());
                const auto heights = render (crease);
                if (std::abs (crease.mWidth) < 1.0e31f)
                {
                    EXPECT_TRUE (allFinite (heights));
                }
            }
    }
}

// A segment far beyond a 64 x 64 picture, as a document may hold one, folded as a flap: the walk
// along it for the deepest point counts whole steps, so the folding returns however long the
// segment is (a float count of the distance walked stopped growing past 2^24 steps), and loaded
// ends are held to the record coordinate range first.
TEST (PaperCreases, FlapsOfSegmentsFarBeyondThePictureReturn)
{
    SxCreaseData flap;
    flap.mCreaseType = SxCreaseType::Flap;
    const SxSegment segments[] = {
        creaseSegment (-2.0e7f, -10.0f, 2.0e7f, -10.0f),
        creaseSegment (-std::numeric_limits<float>::infinity(), -10.0f, 2.0e7f, -10.0f),
        loadedSegment ("-2e7", "-10", "2e7", "-10"),
        loadedSegment ("-inf", "-10", "2e7", "-10"),
    };
    EXPECT_EQ (segments[2].mPt1.x, -maxRecordCoordinate);
    EXPECT_EQ (segments[3].mPt1.x, 0.0f);
    for (const auto& segment : segments)
    {
        SCOPED_TRACE (testing::Message() << segment.mPt1.x << " .. " << segment.mPt2.x);
        SxImageRgbaBytes image (64, 64), target (64, 64);
        image.fill (0xff808080u);
        FloatPlane heights (64, 64);
        EXPECT_TRUE (foldOverFlaps (image, target, heights, { segment }, { flap }, nullptr, 1.0f));
        EXPECT_TRUE (allFinite (heights));
    }
    // The longest walk takes as many whole steps as a float counter could: the samples beyond are
    // not visited, but the walk ends.
    const FloatBox box (0.0f, 0.0f, 63.0f, 63.0f);
    const SxPoint deepest = creaseSegment (-2.0e7f, 30.0f, 2.0e7f, 30.0f).farthestBoxEdgePoint (box, 1.0f);
    EXPECT_EQ (deepest.x, 0.0f);
    EXPECT_EQ (deepest.y, 30.0f);
}
