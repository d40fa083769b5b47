/*
 * Checks that the bevel profiles turn a ramp position t into exactly 0 or 1. The straight profile
 * is compared with fixed values. The two rip profiles are compared with a threshold that the test
 * computes from the noise for several points, scales and seeds, and then with the noise switched
 * off, to show the rules for the ends of the ramp alone.
 */
#include "fxlib/FxNoise.h"
#include "fxlib/SxBevelProfiles.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

TEST (BevelProfiles, StraightProfileIsOneWhereverTheRampHasBegun)
{
    SxBevelStraight straight;
    struct Case
    {
        float t, expected;
    };
    for (const auto& c : { Case { -0.5f, 0.0f }, Case { 0.0f, 0.0f }, Case { 1.0e-7f, 1.0f }, Case { 0.5f, 1.0f },
                           Case { 1.0f, 1.0f } })
        EXPECT_EQ (straight.bevelProfile (c.t, 3.0f, 4.0f, 1.0f), c.expected) << c.t;
}

namespace
{
struct RipPoint
{
    float x, y, scale, ripScale;
    int seed;
};

// The threshold worked out here from the noise alone, as the profiles must read it.
float expectedRipNoise (const RipPoint& p)
{
    FractalNoise noise (200);
    noise.setSeed (p.seed);
    // With scale 2.5 and ripScale 3.75 a cell is 45 wide, so x = 130 is read at 130 / 2.5 / 45 +
    // 100, about 101.16.
    const float cell = p.ripScale * 12.0f;
    return noise.valueAt (p.x / p.scale / cell + 100.0f, p.y / p.scale / cell + 100.0f);
}

const std::vector<RipPoint>& ripPoints()
{
    static const std::vector<RipPoint> points { { 0.0f, 0.0f, 1.0f, 1.0f, 200 },
                                                { 37.0f, 5.0f, 1.0f, 0.5f, 200 },
                                                { 130.0f, 71.0f, 2.5f, 3.75f, 7 },
                                                { 9.0f, 211.0f, 0.5f, 1.2f, 202 },
                                                { 400.0f, 333.0f, 1.0f, 0.25f, 13 } };
    return points;
}
} // namespace

TEST (BevelProfiles, RipProfilesSplitAtTheNoiseInsideLeavingAndOutsideTakingEqualValues)
{
    for (const auto& p : ripPoints())
    {
        const float n = expectedRipNoise (p);
        // The threshold has to lie strictly between the ends. Otherwise the end rules could decide
        // the result and the comparison with the noise would go untested.
        ASSERT_GT (n, 0.0f);
        ASSERT_LT (n, 1.0f);
        SxBevelRipInside inside;
        SxBevelRipOutside outside;
        inside.ripScale = outside.ripScale = p.ripScale;
        // Points with seed 200 leave the profiles' noise as constructed, so they also check that
        // its starting seed gives the same values as 200.
        if (p.seed != 200)
        {
            inside.noise.setSeed (p.seed);
            outside.noise.setSeed (p.seed);
        }
        // The nearest floats on either side of the threshold show that a single step flips the
        // result.
        const float below = std::nextafter (n, 0.0f), above = std::nextafter (n, 1.0f);
        EXPECT_EQ (inside.bevelProfile (n, p.x, p.y, p.scale), 0.0f) << p.x << ", " << p.y;
        EXPECT_EQ (outside.bevelProfile (n, p.x, p.y, p.scale), 1.0f) << p.x << ", " << p.y;
        EXPECT_EQ (inside.bevelProfile (above, p.x, p.y, p.scale), 1.0f) << p.x << ", " << p.y;
        EXPECT_EQ (outside.bevelProfile (below, p.x, p.y, p.scale), 0.0f) << p.x << ", " << p.y;
        EXPECT_EQ (inside.bevelProfile (1.0f, p.x, p.y, p.scale), 1.0f);
        EXPECT_EQ (outside.bevelProfile (0.0f, p.x, p.y, p.scale), 0.0f);
    }
}

TEST (BevelProfiles, RipProfilesHoldTheirEndsWhateverTheNoise)
{
    // Without octaves the noise is 0 everywhere, so only the end rules keep t = 0 out and any t
    // above it in.
    SxBevelRipInside inside;
    SxBevelRipOutside outside;
    inside.noise.setOctaves (0);
    outside.noise.setOctaves (0);
    ASSERT_EQ (outside.noise.valueAt (100.0f, 100.0f), 0.0f);
    for (float t : { -1.0f, 0.0f })
    {
        // At t = 0 the noise equals t. The outside profile takes equal values elsewhere, so its 0
        // here comes from the end rule.
        EXPECT_EQ (inside.bevelProfile (t, 4.0f, 4.0f, 1.0f), 0.0f) << t;
        EXPECT_EQ (outside.bevelProfile (t, 4.0f, 4.0f, 1.0f), 0.0f) << t;
    }
    for (float t : { 1.0e-6f, 1.0f, 2.0f })
    {
        EXPECT_EQ (inside.bevelProfile (t, 4.0f, 4.0f, 1.0f), 1.0f) << t;
        EXPECT_EQ (outside.bevelProfile (t, 4.0f, 4.0f, 1.0f), 1.0f) << t;
    }
}
