/*
 * Pins down a lattice noise from its lowest layer upwards: the byte tables, the 16-bit hash that
 * mixes them, the octave tables FractalNoise derives from its settings, its samplers, and the fill
 * that turns the field into bytes. The setters for tile, feature, octaves and persistence shape
 * the periods, frequencies and amplitudes, which the samplers then combine with lattice values
 * chosen by the seed. Many checks compare floats with EXPECT_EQ, so a change that merely regroups
 * the arithmetic can fail here although the picture would look the same.
 */
#include "fxlib/FxNoise.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

TEST (NoiseHash, TablesArePermutationsOfAllBytes)
{
    for (int t = 0; t < 4; ++t)
    {
        const std::uint8_t* table = noiseTable (t);
        ASSERT_NE (table, nullptr);
        // Sorting a copy and comparing it with 0 to 255 shows a missing or a repeated byte alike.
        // It also throws the order away, which is why two entries are checked on their own below.
        std::vector<int> values (table, table + 256);
        std::sort (values.begin(), values.end());
        std::vector<int> expected (256);
        std::iota (expected.begin(), expected.end(), 0);
        EXPECT_EQ (values, expected) << "table " << t;
    }
    EXPECT_EQ (noiseTable (0)[0], 0xD3);
    EXPECT_EQ (noiseTable (3)[255], 0xBC);
}

TEST (NoiseHash, ValuesSymmetryAndSixteenBits)
{
    // Worked out from the four tables by hand-written script: hi = t3[t2[c] ^ d], lo = t1[t0[d] ^ c].
    struct Case
    {
        juce::uint32 a, b;
        int expected;
    };
    // The pair 0xABCD0000 and 7 has 7 as the low half of its XOR, so its figure is also the hash
    // of 7 and 0. 255 and 256 sit on either side of the border between the low and the high byte.
    const Case cases[] = {
        { 0, 0, 51833 },           { 1, 0, 5703 },
        { 255, 0, 9299 },          { 256, 0, 40267 },
        { 0x1234, 0x5678, 64859 }, { 0xABCD0000u, 7, 45138 },
        { 12345, 678, 35912 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (noiseHash16 (c.a, c.b), c.expected) << c.a << ", " << c.b;
        EXPECT_EQ (noiseHash16 (c.b, c.a), c.expected) << "swapped " << c.a << ", " << c.b;
    }
    // Only the low 16 bits of a ^ b count.
    EXPECT_EQ (noiseHash16 (0x10000, 0), noiseHash16 (0, 0));
    EXPECT_EQ (noiseHash16 (65535, 65535), noiseHash16 (0, 0));
    EXPECT_EQ (noiseHash16 (0xdead0000u | 99u, 5), noiseHash16 (99, 5));
}

// A frequency is its period divided by the tile in use, so that a whole number of cells fits the
// tile: 19 / 10 = 1.9. Where the tile is smaller than two features, the expected figures rest on a
// tile of two features: tile 3 with feature 2 gives 2 / 4 = 0.5, and tile 10 with feature 20 gives
// 2 / 40 = 0.05. The first period is thus 2 in both cases.
TEST (FractalNoise, OctaveTablesFollowTileAndFeature)
{
    struct Case
    {
        const char* name;
        float tile, feature, persistence;
        int octaves;
        std::vector<int> periods;
        std::vector<float> frequencies;
    };
    const Case cases[] = {
        { "defaults", 10.0f, 1.0f, 0.5f, 4, { 10, 19, 37, 72 }, { 1.0f, 1.9f, 3.7f, 7.2f } },
        { "eight octaves",
          10.0f,
          1.0f,
          0.5f,
          8,
          { 10, 19, 37, 72, 141, 277, 545, 1073 },
          { 1.0f, 1.9f, 3.7f, 7.2f, 14.1f, 27.7f, 54.5f, 107.3f } },
        { "feature 1.07", 10.0f, 1.07f, 0.5f, 4, { 9, 17, 33, 65 }, { 0.9f, 1.7f, 3.3f, 6.5f } },
        { "tile 3 feature 2", 3.0f, 2.0f, 0.5f, 4, { 2, 3, 5, 9 }, { 0.5f, 0.75f, 1.25f, 2.25f } },
        { "grain",
          20.0f,
          5.0f,
          0.75f,
          7,
          { 4, 7, 13, 25, 49, 96, 189 },
          { 0.2f, 0.35f, 0.65f, 1.25f, 2.45f, 4.8f, 9.45f } },
        { "grain octaves",
          10.0f,
          20.0f,
          0.75f,
          8,
          { 2, 3, 5, 9, 17, 33, 65, 128 },
          { 0.05f, 0.075f, 0.125f, 0.225f, 0.425f, 0.825f, 1.625f, 3.2f } },
    };
    for (const auto& c : cases)
    {
        FractalNoise noise (1);
        noise.setFeatureSize (c.feature);
        noise.setTileSize (c.tile);
        noise.setOctaves (c.octaves);
        noise.setPersistence (c.persistence);
        float sum = 0.0f;
        for (int i = 0; i < c.octaves; ++i)
        {
            EXPECT_EQ (noise.periods[i], c.periods[(size_t) i]) << c.name << " octave " << i;
            EXPECT_NEAR (noise.frequencies[i], c.frequencies[(size_t) i], 1.0e-5f) << c.name << " octave " << i;
            sum += noise.amplitudes[i];
            if (i > 0)
            {
                EXPECT_NEAR (noise.amplitudes[i] / noise.amplitudes[i - 1], c.persistence, 1.0e-5f) << c.name;
            }
        }
        // The amplitudes are scaled to add up to 1, which keeps a weighted sum of lattice values
        // from 0 to 1 inside that range whatever the octave count.
        EXPECT_NEAR (sum, 1.0f, 1.0e-6f) << c.name;
    }
    // The defaults' amplitudes exactly, and the grain's as rounded figures.
    FractalNoise defaults (0);
    // Four octaves at persistence 0.5 weigh 8, 4, 2 and 1, which add up to 15.
    EXPECT_FLOAT_EQ (defaults.amplitudes[0], 8.0f / 15.0f);
    EXPECT_FLOAT_EQ (defaults.amplitudes[3], 1.0f / 15.0f);
    FractalNoise grain (0);
    grain.setFeatureSize (5.0f);
    grain.setTileSize (20.0f);
    grain.setOctaves (7);
    grain.setPersistence (0.75f);
    // The first figure is 0.25 / (1 - 0.75^7) = 0.2885, and the others follow by factors of 0.75.
    // The tolerance is just over half a unit of the fourth decimal, the most that rounding can
    // take away.
    const float rounded[] = { 0.2885f, 0.2164f, 0.1623f, 0.1217f, 0.0913f, 0.0685f, 0.0513f };
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR (grain.amplitudes[i], rounded[i], 0.00006f) << i;
}

TEST (FractalNoise, OctaveCountIsClampedAndZeroLeavesTables)
{
    FractalNoise noise (3);
    noise.setOctaves (12);
    EXPECT_EQ (noise.octaves, 8);
    EXPECT_EQ (noise.periods[7], 1073);

    // With no octaves there is nothing to scale the amplitudes by, so the old tables stay as they
    // were, even through a later change of tile. The samplers must then go by the octave count and
    // return 0 rather than read those stale entries.
    FractalNoise none (3);
    const FractalNoise before = none;
    none.setOctaves (0);
    none.setTileSize (40.0f);
    EXPECT_EQ (none.octaves, 0);
    EXPECT_TRUE (std::equal (std::begin (none.periods), std::end (none.periods), std::begin (before.periods)));
    EXPECT_TRUE (std::equal (std::begin (none.amplitudes), std::end (none.amplitudes), std::begin (before.amplitudes)));
    EXPECT_EQ (none.valueAt (3.5f, 2.5f), 0.0f);
    EXPECT_EQ (none.valueAtTiledY (3.5f, 2.5f), 0.0f);
    EXPECT_EQ (none.turbulenceAt (3.5f, 2.5f), 0.0f);
}

TEST (FractalNoise, ValueAtPoints)
{
    // Reference figures from a separate single-precision model of the lattice and the sum.
    struct Case
    {
        int seed;
        float x, y;
        float expected;
    };
    const Case cases[] = {
        { 0, 0.0f, 0.0f, 0.239337757229805f },     { 0, 0.5f, 0.5f, 0.661448061466217f },
        { 7, 3.25f, 1.75f, 0.5537346601486206f },  { 7, -1.0f, 0.0f, 0.6408636569976807f },
        { 7, -1.5f, -2.25f, 0.4635995924472809f }, { 123, 100.4f, -37.9f, 0.530540943145752f },
        { -5, 12.3f, 45.6f, 0.5143206119537354f },
    };
    // A fresh object per case keeps the default settings, so only seed and position vary. The
    // negative coordinates cover cells on the far side of zero.
    for (const auto& c : cases)
        EXPECT_EQ (FractalNoise (c.seed).valueAt (c.x, c.y), c.expected) << c.seed << " at " << c.x << ", " << c.y;

    FractalNoise feature (7);
    feature.setFeatureSize (1.07f);
    EXPECT_EQ (feature.valueAt (3.25f, 1.75f), 0.5560082197189331f);
    FractalNoise smallTile (7);
    smallTile.setFeatureSize (2.0f);
    smallTile.setTileSize (3.0f);
    EXPECT_EQ (smallTile.valueAt (3.25f, 1.75f), 0.3212329149246216f);
}

TEST (FractalNoise, FieldIsContinuousAcrossZeroAndLatticeRowsAreSeeded)
{
    // A single octave has amplitude 1, so at a lattice point the field is that one lattice value,
    // scaled by about 1 / 65535 to the range 0 to 1.
    FractalNoise unit (7);
    unit.setOctaves (1); // frequency 1 with the default tile and feature
    // At x = -1 the cell is -2 with fraction 1: the lattice value of cell -1.
    const float atMinusOne = unit.valueAt (-1.0f, 0.0f);
    EXPECT_EQ (atMinusOne, (float) unit.latticeValue (-1, 0) * 1.5259022e-05f);
    // Steps of 0.0001 to both sides of a cell border may move the value only slightly. A wrong
    // cell for negative coordinates would show as a jump, and so would one at zero, where a cast
    // to int rounds -0.0001 up to 0.
    EXPECT_NEAR (unit.valueAt (-1.0001f, 0.0f), atMinusOne, 0.002f);
    EXPECT_NEAR (unit.valueAt (-0.9999f, 0.0f), atMinusOne, 0.002f);
    EXPECT_NEAR (unit.valueAt (-0.0001f, 0.0f), unit.valueAt (0.0f, 0.0f), 0.002f);

    // The seed only moves the lattice: same settings and seed agree, another seed differs.
    FractalNoise a (11), b (11);
    b.setSeed (12);
    EXPECT_TRUE (std::equal (std::begin (a.frequencies), std::end (a.frequencies), std::begin (b.frequencies)));
    int differing = 0;
    for (int i = 0; i < 20; ++i)
    {
        // Comparing with a newly built object also shows that earlier samples leave nothing behind
        // that alters later ones.
        EXPECT_EQ (a.valueAt ((float) i * 0.7f, 1.3f), FractalNoise (11).valueAt ((float) i * 0.7f, 1.3f));
        differing += a.valueAt ((float) i * 0.7f, 1.3f) != b.valueAt ((float) i * 0.7f, 1.3f) ? 1 : 0;
    }
    EXPECT_GT (differing, 15);
}

TEST (FractalNoise, OtherSamplers)
{
    FractalNoise noise (5);
    // The tiled form repeats every tile in y (the fraction of f * y may round differently).
    for (float x : { 0.3f, 4.7f, 17.2f })
        for (float y : { 0.25f, 3.5f, 8.75f })
        {
            // 10 is the default tile, so y and y + 10 must meet the same lattice rows.
            EXPECT_NEAR (noise.valueAtTiledY (x, y), noise.valueAtTiledY (x, y + 10.0f), 1.0e-3f) << x << ", " << y;
            const float v = noise.valueAtTiledY (x, y);
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
            const float t = noise.turbulenceAt (x, y);
            EXPECT_GE (t, 0.0f);
            EXPECT_LE (t, 1.0f);
        }
    // Warps read the field at a moved point.
    const float v = noise.valueAt (2.5f, 1.5f);
    // Mode 1 adds the field's own value to both coordinates, and 5 acts like 1. Mode 2 keeps x and
    // reads y at the value plus six times y, here v + 9. Mode 3 gives 0.
    EXPECT_EQ (noise.warpedValueAt (2.5f, 1.5f, 1), noise.valueAt (2.5f + v, 1.5f + v));
    EXPECT_EQ (noise.warpedValueAt (2.5f, 1.5f, 5), noise.warpedValueAt (2.5f, 1.5f, 1));
    EXPECT_EQ (noise.warpedValueAt (2.5f, 1.5f, 2), noise.valueAt (2.5f, v + 6.0f * 1.5f));
    EXPECT_EQ (noise.warpedValueAt (2.5f, 1.5f, 3), 0.0f);
    // One octave along the seed's row: lattice values at whole x, smooth between.
    EXPECT_EQ (noise.lineValueAt (9.0f), (float) noiseHash16 (5, 9) * 1.5259022e-05f);
    // 65535 is the last column before the hash repeats, since it uses 16 bits only.
    EXPECT_EQ (noise.lineValueAt (65535.0f), (float) noiseHash16 (5, 65535) * 1.5259022e-05f);
    const float mid = noise.lineValueAt (9.5f);
    EXPECT_GE (mid, std::min (noise.lineValueAt (9.0f), noise.lineValueAt (10.0f)));
    EXPECT_LE (mid, std::max (noise.lineValueAt (9.0f), noise.lineValueAt (10.0f)));
}

TEST (FractalNoise, FillWritesEveryByteFromTheField)
{
    SxImageAlphaByte one (1, 1);
    fillFractalNoise (one, 0, 1.0f, 10.0f, 4.0f, 1.0f);
    // 0.2393 * 255 = 61.03, which the cast cuts to 61; nothing is rounded up.
    EXPECT_EQ (one.pixels[0], (int) (0.239337757229805f * 255.0f));

    SxImageAlphaByte image (13, 7);
    // A known filling makes pixels that the fill skips stand out.
    std::fill (image.pixels, image.pixels + 13 * 7, (juce::uint8) 77);
    fillFractalNoise (image, 42, 2.0f, 16.0f, 3.9f, 1.5f);
    FractalNoise noise (42);
    // The feature size is the product of the third and the last argument, 2.0 * 1.5 = 3, and the
    // octave count 3.9 is cut to 3.
    noise.setFeatureSize (3.0f);
    noise.setTileSize (16.0f);
    noise.setOctaves (3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ (image.pixels[y * 13 + x], (int) (noise.valueAt ((float) x, (float) y) * 255.0f))
                << x << ", " << y;
}
