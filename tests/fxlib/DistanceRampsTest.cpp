// The distance ramps against a brute-force search over the cone, the edge flags, the one-sided
// ramps and the profile mask.
#include "BlurReference.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/blur/FxDistanceRamps.h"
#include <gtest/gtest.h>

namespace
{
// True when the pixel itself is at least 128 and some neighbour in the three given rows is below
// 128. The caller picks the rows above and below, so it decides what stands in for a row outside
// the mask; columns outside the mask are skipped and never make an edge.
bool isEdge (const SxImageAlphaByte& m, int x, int y, int aboveRow, int belowRow)
{
    if (m.pixels[y * m.width + x] < 128)
        return false;
    // At the top border aboveRow may equal y. The pixel's own column is then read again through k
    // = 0, which is harmless because its byte has already passed the 128 test.
    const int rows[3] = { aboveRow, y, belowRow };
    for (int k = 0; k < 3; ++k)
        for (int i = x - 1; i <= x + 1; ++i)
            if (i >= 0 && i < m.width && ! (k == 1 && i == x) && m.pixels[rows[k] * m.width + i] < 128)
                return true;
    return false;
}

// The edge flags as the rule forms them, pixel by pixel.
std::vector<bool> plainEdges (const SxImageAlphaByte& m, int r)
{
    const int w = m.width, h = m.height;
    std::vector<bool> e ((size_t) w * h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // A single row stands in for both of its missing neighbours. In taller masks the top
            // row repeats itself as the row above, and the last row takes the flags worked out for
            // row h - 2, but only while h > r. With h = 12 the last row has flags at r = 11 and
            // none at r = 12.
            if (h == 1)
                e[(size_t) x] = isEdge (m, x, 0, 0, 0);
            else if (y <= h - 2)
                e[(size_t) (y * w + x)] = isEdge (m, x, y, std::max (y - 1, 0), y + 1);
            else if (h > r)
                e[(size_t) (y * w + x)] = isEdge (m, x, h - 2, std::max (h - 3, 0), h - 1);
        }
    return e;
}

// The cone's height at an offset from an edge pixel: 255 scaled by one minus distance over r,
// truncated. Distances run to the near side of the pixel, hence the 0.5. For r = 5 and dx = 1, u =
// 0.01 and the result is trunc(0.9 * 255) = 229. At |dx| = r + 1 the distance is already r + 0.5,
// so the result is 0 and a search of r pixels each way misses nothing.
int coneEntry (int dx, int dy, int r)
{
    auto g = [] (int j) { return j == 0 ? 0.0 : std::abs (j) - 0.5; };
    const double u = (g (dx) * g (dx) + g (dy) * g (dy)) / ((double) r * r);
    return u < 1.0 ? (int) ((1.0 - std::sqrt (u)) * 255.0) : 0;
}

// distanceRampAlpha by brute force: the whole (2r + 1)^2 square searched for every pixel.
SxImageAlphaByte plainRamp (const SxImageAlphaByte& source, int r, bool outward, SxBevelCallback* profile)
{
    // The inward ramp is the outward ramp of the inverted mask, inverted back at the end. Edges,
    // cone and profile therefore all work on the inverted copy, and the caller's mask stays as it
    // was.
    SxImageAlphaByte m (source);
    if (! outward)
        for (int i = 0; i < m.width * m.height; ++i)
            m.pixels[i] = (juce::uint8) (255 - m.pixels[i]);
    const std::vector<bool> edges = plainEdges (m, r);
    SxImageAlphaByte out (m.width, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
        {
            int ramp = 0;
            for (int ey = std::max (y - r, 0); ey <= std::min (y + r, m.height - 1); ++ey)
                for (int ex = std::max (x - r, 0); ex <= std::min (x + r, m.width - 1); ++ex)
                    if (edges[(size_t) (ey * m.width + ex)])
                        ramp = std::max (ramp, coneEntry (ex - x, ey - y, r));
            // The ramp can only raise a pixel, so soft bytes above the cone's height keep their
            // own value.
            int f = std::max ((int) m.pixels[y * m.width + x], ramp);
            // The profile receives the combined value as 0..1. Its result is clamped before the
            // scaling, because a value outside that range would not fit the byte, and the cast
            // truncates. For an inward ramp this happens before the final inversion.
            if (profile != nullptr)
                f = (int) (std::min (
                               std::max (profile->bevelProfile ((float) f / 255.0f, (float) x, (float) y, 1.0f), 0.0f),
                               1.0f) *
                           255.0f);
            out.pixels[y * m.width + x] = (juce::uint8) (outward ? f : 255 - f);
        }
    return out;
}

// A profile that depends on the position and leaves the 0..1 range, so clamping shows.
struct WavyProfile : SxBevelCallback
{
    float bevelProfile (float t, float x, float y, float) override
    {
        return t * t * 1.3f - 0.1f + 0.05f * std::sin (x * 0.7f + y * 0.3f);
    }
};

// A profile that checks, at every call, that the caller's mask still holds what it held at the start.
struct SourceWatcher : SxBevelCallback
{
    // Both pointers are borrowed and have to be set before the ramp runs, since each call
    // dereferences them without a check.
    const SxImageAlphaByte* watched = nullptr;
    const SxImageAlphaByte* original = nullptr;
    int calls = 0, changedDuringCall = 0;
    float bevelProfile (float t, float, float, float) override
    {
        ++calls;
        if (! blurref::same (*watched, *original))
            ++changedDuringCall;
        // Handing t back unchanged keeps the watcher from shaping the ramp it observes.
        return t;
    }
};
} // namespace

TEST (DistanceRamps, MaskEdgeRow)
{
    const juce::uint8 above[] = { 255, 255, 255, 255, 255 };
    const juce::uint8 centre[] = { 200, 128, 127, 255, 255 };
    const juce::uint8 below[] = { 255, 255, 255, 255, 0 };
    juce::uint8 out[5];
    maskEdgeRow (out, above, centre, below, 5);
    // Column 1 shows that 128 counts as inside and that 127 beside it makes an edge, while column
    // 2 is itself too dark to be one. Column 0 has only bright neighbours, and column 4 is flagged
    // solely by the 0 below it.
    const juce::uint8 expected[] = { 0, 255, 0, 255, 255 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (out[i], expected[i]) << i;
    // Width 1: only the pixels above and below count.
    const juce::uint8 one = 255, low = 10;
    maskEdgeRow (out, &one, &one, &one, 1);
    EXPECT_EQ (out[0], 0);
    maskEdgeRow (out, &one, &one, &low, 1);
    EXPECT_EQ (out[0], 255);
}

TEST (DistanceRamps, EqualBruteForceConeMaximumOnRandomShapes)
{
    WavyProfile wavy;
    // The one-pixel sizes reach the border rules. Radii up to 25 pass the height of every size but
    // the last, so the last row is met both with and without edge flags.
    const struct
    {
        int w, h;
    } sizes[] = { { 1, 1 }, { 1, 12 }, { 12, 1 }, { 2, 3 }, { 23, 17 }, { 57, 41 } };
    int seed = 0;
    for (const auto& s : sizes)
        for (int r = 1; r <= 25; ++r)
            for (bool outward : { true, false })
                for (SxBevelCallback* profile : { (SxBevelCallback*) nullptr, (SxBevelCallback*) &wavy })
                {
                    // A new seed for each combination gives each one its own mask; the loops run 6
                    // * 25 * 2 * 2 = 600 of them.
                    const SxImageAlphaByte source = blurref::randomShapes (s.w, s.h, ++seed);
                    const SxImageAlphaByte expected = plainRamp (source, r, outward, profile);
                    SxImageAlphaByte separate (s.w, s.h);
                    distanceRampAlpha (source, separate, r, outward, profile);
                    ASSERT_TRUE (blurref::same (separate, expected))
                        << s.w << "x" << s.h << " r " << r << (outward ? " outward" : " inward")
                        << (profile != nullptr ? " profile" : "");
                    // Source and target are the same object here, so a ramp that read pixels it
                    // had already written would differ from the expected picture.
                    SxImageAlphaByte same (source);
                    distanceRampAlpha (same, same, r, outward, profile);
                    ASSERT_TRUE (blurref::same (same, expected)) << "in place " << s.w << "x" << s.h << " r " << r;
                }
}

TEST (DistanceRamps, LargeShapesAtTheLargeRadii)
{
    // At r = 60 the reference looks at up to 121 * 121 = 14641 positions for each of 33667 pixels,
    // so every radius added here costs noticeable time.
    for (int r : { 5, 25, 60 })
        for (bool outward : { true, false })
        {
            const SxImageAlphaByte source = blurref::randomShapes (257, 131, r);
            SxImageAlphaByte out (257, 131);
            distanceRampAlpha (source, out, r, outward, nullptr);
            ASSERT_TRUE (blurref::same (out, plainRamp (source, r, outward, nullptr))) << r << " " << outward;
        }
}

TEST (DistanceRamps, FlatMasksHaveNoEdge)
{
    for (int value : { 0, 255 })
        for (bool outward : { true, false })
        {
            SxImageAlphaByte flat (30, 20), out (30, 20);
            // A mask of 0 has no pixel reaching 128, and a mask of 255 has no neighbour below it,
            // so no edge is flagged. The picture border must not count as dark, or the 255 mask
            // would grow a ramp along its sides.
            std::fill (flat.pixels, flat.pixels + 600, (juce::uint8) value);
            distanceRampAlpha (flat, out, 7, outward, nullptr);
            EXPECT_TRUE (blurref::same (out, flat)) << value << " " << outward;
        }
}

TEST (DistanceRamps, VerticalLineRampsOutward)
{
    SxImageAlphaByte line (21, 9), out (21, 9);
    for (int y = 0; y < 9; ++y)
        line.pixels[y * 21 + 10] = 255;
    // Every pixel of the line is an edge, because its left and right neighbours are 0. In row 4
    // the nearest edge pixel lies in the same row, so only the horizontal distance matters.
    distanceRampAlpha (line, out, 5, true, nullptr);
    EXPECT_EQ (out.pixels[4 * 21 + 10], 255);
    EXPECT_EQ (out.pixels[4 * 21 + 11], 229); // trunc(255 * (1 - 0.5 / 5))
    EXPECT_EQ (out.pixels[4 * 21 + 9], 229);
    EXPECT_EQ (out.pixels[4 * 21 + 14], (int) (255 * (1 - 3.5 / 5)));
    EXPECT_EQ (out.pixels[4 * 21 + 15], 25); // g(5) = 4.5: the last step of the cone
    EXPECT_EQ (out.pixels[4 * 21 + 16], 0);  // beyond r
}

TEST (DistanceRamps, InwardFormsNeverChangeTheSource)
{
    const SxImageAlphaByte original = blurref::randomShapes (40, 30, 11);
    // Both functions share one signature, which lets a single loop run them through a function
    // pointer.
    for (auto ramp : { distanceRampAlpha, distanceRampAlphaInside })
    {
        SxImageAlphaByte source (original), out (40, 30);
        SourceWatcher watcher;
        watcher.watched = &source;
        watcher.original = &original;
        ramp (source, out, 6, false, &watcher);
        // Without at least one call the count of changes would be 0 for no reason, and the next
        // check would prove nothing.
        EXPECT_GT (watcher.calls, 0);
        EXPECT_EQ (watcher.changedDuringCall, 0);
        EXPECT_TRUE (blurref::same (source, original));
    }
}

TEST (DistanceRamps, OneSidedRampsCutTheRampByTheShape)
{
    WavyProfile wavy;
    int seed = 50;
    for (int r : { 1, 4, 13 })
        for (bool outward : { true, false })
            for (SxBevelCallback* profile : { (SxBevelCallback*) nullptr, (SxBevelCallback*) &wavy })
            {
                const SxImageAlphaByte source = blurref::randomShapes (37, 29, ++seed);
                // The ramp before its final inversion, cut by the (inverted) source, inverted back.
                SxImageAlphaByte expected = plainRamp (source, r, outward, profile);
                // plainRamp has already inverted its inward result. Undoing that gives the ramp as
                // it stood before, which is the value the cut applies to.
                if (! outward)
                    for (int i = 0; i < 37 * 29; ++i)
                        expected.pixels[i] = (juce::uint8) (255 - expected.pixels[i]);
                for (int i = 0; i < 37 * 29; ++i)
                {
                    // Outward, a source byte of 255 gives m = 0, so nothing is left inside the
                    // shape. Inward, a source byte of 0 gives v = 0 and a final 255, while a
                    // source byte of 255 keeps the ramp whole.
                    const float m = outward ? (float) (255 - source.pixels[i]) : (float) source.pixels[i];
                    // The order of the float steps is part of the expected value: dividing last
                    // could round differently and truncate to another byte.
                    int v = (int) (m / 255.0f * (float) expected.pixels[i]);
                    expected.pixels[i] = (juce::uint8) (outward ? v : 255 - v);
                }
                SxImageAlphaByte separate (37, 29), same (source);
                distanceRampAlphaInside (source, separate, r, outward, profile);
                distanceRampAlphaInside (same, same, r, outward, profile);
                ASSERT_TRUE (blurref::same (separate, expected)) << r << (outward ? " outward" : " inward");
                ASSERT_TRUE (blurref::same (same, expected)) << "in place " << r << (outward ? " outward" : " inward");
            }
}

TEST (DistanceRamps, RadiusZeroCopies)
{
    const SxImageAlphaByte source = blurref::randomShapes (9, 8, 3);
    SxImageAlphaByte a (9, 8), b (9, 8), c (9, 8);
    // The direction flag must not matter without a radius: the inward form gives a plain copy too,
    // not an inverted one. A negative radius counts as none, and the profile mask at 0 keeps its
    // grey values instead of turning hard.
    distanceRampAlpha (source, a, 0, false, nullptr);
    distanceRampAlphaInside (source, b, -3, true, nullptr);
    profileMaskAlpha (source, c, 0, nullptr);
    EXPECT_TRUE (blurref::same (a, source));
    EXPECT_TRUE (blurref::same (b, source));
    EXPECT_TRUE (blurref::same (c, source));
}

TEST (DistanceRamps, ProfileMask)
{
    const SxImageAlphaByte source = blurref::randomShapes (33, 21, 8);
    SxImageAlphaByte blurred (33, 21);
    // The profile mask is checked as a per-pixel mapping of this blur, so the radius here has to
    // match the 4 passed to profileMaskAlpha below.
    blurAlpha (source, blurred, 4.0f);
    SxImageAlphaByte hard (33, 21);
    profileMaskAlpha (source, hard, 4, nullptr);
    SxBevelCallback linear;
    SxImageAlphaByte shaped (33, 21);
    struct Squared : SxBevelCallback
    {
        float bevelProfile (float t, float, float, float) override { return t * t; }
    } squared;
    profileMaskAlpha (source, shaped, 4, &squared);
    SxImageAlphaByte same (33, 21);
    profileMaskAlpha (source, same, 4, &linear);
    for (int i = 0; i < 33 * 21; ++i)
    {
        const int v = blurred.pixels[i];
        // Without a profile any non-zero blurred byte becomes 255. With one, 0 and 255 bypass the
        // profile and the rest is truncated: v = 128 gives t * t * 255 = 64.25, stored as 64.
        ASSERT_EQ (hard.pixels[i], v == 0 ? 0 : 255);
        const float t = (float) v / 255.0f;
        ASSERT_EQ (shaped.pixels[i], v == 0 || v == 255 ? v : (int) (t * t * 255.0f));
        ASSERT_EQ (same.pixels[i], v == 0 || v == 255 ? v : (int) (t * 255.0f));
    }
}

TEST (DistanceRamps, BaseProfileIsLinear)
{
    SxBevelCallback base;
    // Exact equality is intended: the base returns t untouched whatever the position, and the
    // profile mask test uses it as its identity.
    for (float t : { 0.0f, 0.25f, 0.5f, 1.0f })
        EXPECT_EQ (base.bevelProfile (t, 3.0f, 4.0f, 1.0f), t);
}
