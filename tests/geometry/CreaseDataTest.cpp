/*
 * Checks how a crease record's eight drawing parameters are saved, loaded and turned into the
 * working values that drive its noise. A record travels as a nested property set under one key of
 * an outer set, so the tests either save and load a whole record or build a nested one by hand
 * with chosen text in it. Loaded fields are compared through one shared helper. Preparation is a
 * separate step after loading: prepareForSegment derives length, sign and noise settings from the
 * stored fields and the segment, and the noise is sampled only after that.
 */
#include "geometry/SxSegment.h"
#include "geometry/paper/SxCreaseData.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/PropertySetPairs.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

namespace creasedatatest
{
// Compares the stored parameters only; length, wayUpSign and noise are derived later and are not
// looked at. Floats match within a few units in the last place, and a NaN matches nothing.
// Failures are reported at these lines, so callers that loop add a SCOPED_TRACE.
void expectParameters (const SxCreaseData& c, int type, float depth, float width, int wayUp, float frequency, int seed,
                       float uneven, float bumps)
{
    EXPECT_EQ (c.mCreaseType, type);
    EXPECT_FLOAT_EQ (c.mDepth, depth);
    EXPECT_FLOAT_EQ (c.mWidth, width);
    EXPECT_EQ (c.mWayup, wayUp);
    EXPECT_FLOAT_EQ (c.mFrequency, frequency);
    EXPECT_EQ (c.mSeed, seed);
    EXPECT_FLOAT_EQ (c.mUneven, uneven);
    EXPECT_FLOAT_EQ (c.mBumps, bumps);
}
} // namespace creasedatatest

using namespace creasedatatest;

TEST (CreaseData, SavesExactlyTheEightParametersAndLoadsThemBack)
{
    SxCreaseData saved;
    // Each value here differs from what a fresh record holds (1, 0.5, 0.25, 0, 50, 5, 0.25, 0.65),
    // so a field that loading skips shows up. A type of 0 is also what a lacking key reads as; the
    // count of eight below covers that one.
    saved.mCreaseType = 0;
    saved.mDepth = 0.8f;
    saved.mWidth = 0.4f;
    saved.mWayup = 1;
    saved.mFrequency = 75.0f;
    saved.mSeed = 12;
    saved.mUneven = 0.1f;
    saved.mBumps = 0.3f;
    SxPropertySet set;
    saved.saveToPropertySet (set, "crease");

    SxPropertySet nested;
    nested.loadFromPlist (*set.getXmlValue ("crease"));
    EXPECT_EQ (nested.getAllProperties().size(), 8);

    SxCreaseData loaded;
    loaded.loadFromPropertySet (set, "crease");
    expectParameters (loaded, 0, 0.8f, 0.4f, 1, 75.0f, 12, 0.1f, 0.3f);

    SxCreaseData untouched;
    untouched.mDepth = 0.9f;
    // No record under the key at all leaves the object as it was: the depth stays 0.9 and the rest
    // keep their defaults. This differs from a record that exists but lacks keys, which loads
    // zeros.
    untouched.loadFromPropertySet (set, "other");
    expectParameters (untouched, 1, 0.9f, 0.25f, 0, 50.0f, 5, 0.25f, 0.65f);
}

// Values are kept as stored, outside the tool's ranges too; only what is no finite float (NaN, an
// infinity, a number beyond the float range) takes the parameter's default.
TEST (CreaseData, LoadKeepsValuesAsStoredExceptThoseThatAreNoFiniteNumber)
{
    struct Case
    {
        const char* key;
        const char* stored;
        int type;
        float depth, width;
        int wayUp;
        float frequency;
        int seed;
        float uneven, bumps;
    };
    // The largest int must come back exactly as a seed; passing it through a float would turn
    // 2147483647 into 2147483648.
    constexpr int big = std::numeric_limits<int>::max();
    // Every key the record lacks reads as 0.
    const Case cases[] = {
        { "mCreaseType", "77", 77, 0, 0, 0, 0, 0, 0, 0 },
        { "mCreaseType", "-1", -1, 0, 0, 0, 0, 0, 0, 0 },
        { "mCreaseType", "9", 9, 0, 0, 0, 0, 0, 0, 0 },
        { "mDepth", "1e9", 0, 1e9f, 0, 0, 0, 0, 0, 0 },
        { "mDepth", "-3", 0, -3, 0, 0, 0, 0, 0, 0 },
        { "mDepth", "nan", 0, 0.5f, 0, 0, 0, 0, 0, 0 },
        { "mDepth", "-inf", 0, 0.5f, 0, 0, 0, 0, 0, 0 },
        { "mDepth", "1e300", 0, 0.5f, 0, 0, 0, 0, 0, 0 },
        { "mWidth", "5000", 0, 0, 5000, 0, 0, 0, 0, 0 },
        { "mWidth", "-2", 0, 0, -2, 0, 0, 0, 0, 0 },
        { "mWayup", "7", 0, 0, 0, 7, 0, 0, 0, 0 },
        { "mWayup", "-2", 0, 0, 0, -2, 0, 0, 0, 0 },
        { "mFrequency", "0", 0, 0, 0, 0, 0, 0, 0, 0 },
        { "mFrequency", "-5", 0, 0, 0, 0, -5, 0, 0, 0 },
        { "mFrequency", "1e30", 0, 0, 0, 0, 1e30f, 0, 0, 0 },
        { "mFrequency", "inf", 0, 0, 0, 0, 50, 0, 0, 0 },
        { "mSeed", "2147483647", 0, 0, 0, 0, 0, big, 0, 0 },
        { "mUneven", "2", 0, 0, 0, 0, 0, 0, 2, 0 },
        { "mBumps", "-1", 0, 0, 0, 0, 0, 0, 0, -1 },
        { "mBumps", "nan", 0, 0, 0, 0, 0, 0, 0, 0.65f },
    };
    for (const auto& c : cases)
    {
        SxCreaseData loaded;
        // The record carries this one key, so the expected row is 0 everywhere else, even where a
        // fresh record has a default such as 50 for the frequency.
        loaded.loadFromPropertySet (nestedRecord ("crease", { { c.key, c.stored } }), "crease");
        SCOPED_TRACE (juce::String (c.key) + " = " + c.stored);
        expectParameters (loaded, c.type, c.depth, c.width, c.wayUp, c.frequency, c.seed, c.uneven, c.bumps);
    }
}

// Any stored seed is drawn: the noise seed seed + 33 * mSeed wraps round as 32-bit arithmetic
// does, and the noise stays within its range even where the sum is the largest int.
TEST (CreaseData, AnyStoredSeedPreparesTheNoiseWithoutOverflow)
{
    struct Case
    {
        int mSeed, seed, expected;
    };
    constexpr int big = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    // The expected sums are worked out in unsigned arithmetic, where wrapping is defined. For the
    // largest int, 34 * (2^31 - 1) leaves -34 in 32 bits; for the least, 34 * 2^31 is a multiple
    // of 2^32 and leaves 0.
    const Case cases[] = {
        { 5, 5, 170 },
        { big, big, (int) (34u * (juce::uint32) big) },
        { least, least, (int) (34u * (juce::uint32) least) },
        { 0, big, big }, // rounds up to 2^31 as a float
        { -1, 32, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.mSeed << ", " << c.seed);
        SxCreaseData record;
        record.mSeed = c.mSeed;
        record.prepareForSegment (SxSegment (SxPoint (0, 0), SxPoint (30, 40)), c.seed);
        EXPECT_EQ (record.noise.seed, (float) c.expected);
        // Takes in the origin, a fractional position and a negative one, as the range must hold on
        // both sides of zero.
        for (float x : { 0.0f, 13.5f, -250.0f })
        {
            const float v = record.noise.valueAt (x, x * 0.5f);
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << x;
        }
    }
}

// A record written without some parameters (an older writer) loads 0 for each of them, not the
// defaults of a fresh record nor the values the record held before.
TEST (CreaseData, ParametersMissingFromTheRecordLoadAsZero)
{
    SxCreaseData full;
    full.mCreaseType = 1;
    full.mBumps = 0.4f;
    SxPropertySet set;
    full.saveToPropertySet (set, "crease");
    SxPropertySet nested;
    nested.loadFromPlist (*set.getXmlValue ("crease"));
    // The saved 0.4 is taken out, so the 0 expected below can be neither the stored value nor the
    // fresh record's 0.65.
    nested.removeValue ("mBumps");
    SxPropertySet withoutBumps;
    const auto xml = nested.createPlistXml();
    withoutBumps.setValue ("crease", xml.get());

    SxCreaseData loaded;
    loaded.loadFromPropertySet (withoutBumps, "crease");
    expectParameters (loaded, 1, 0.5f, 0.25f, 0, 50.0f, 5, 0.25f, 0.0f);

    SxCreaseData depthOnly;
    // Frequency and seed are set before loading to show that a record lacking them overwrites both
    // with 0.
    depthOnly.mFrequency = 80.0f;
    depthOnly.mSeed = 9;
    depthOnly.loadFromPropertySet (nestedRecord ("crease", { { "mDepth", "0.8" } }), "crease");
    expectParameters (depthOnly, 0, 0.8f, 0, 0, 0, 0, 0, 0);

    // A frequency of 0 draws as the finest the tool knows, 0.5: a zero feature size would leave
    // the noise nothing to sample.
    depthOnly.prepareForSegment (SxSegment (SxPoint (0, 0), SxPoint (30, 40)), 2);
    // Preparation raises only the value it works with; the stored 0 stays, so saving again would
    // not change the record.
    EXPECT_EQ (depthOnly.mFrequency, 0.0f);
    // The feature size is frequency / 25 * 0.5, here 0.5 / 25 * 0.5 = 0.01; a frequency of 100
    // gives 2.
    EXPECT_EQ (depthOnly.noise.featureSize, 0.5f / 25.0f * 0.5f);
    for (float x : { 0.0f, 13.5f, 4000.0f, -250.0f })
    {
        const float v = depthOnly.noise.valueAt (x, x * 0.5f);
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << x;
    }
}

TEST (CreaseData, CopiesCarryTheNoiseStateAndPreparationSetsTheWorkingValues)
{
    SxCreaseData c;
    c.mSeed = 3;
    c.mFrequency = 100.0f;
    c.mWayup = 1;
    c.prepareForSegment (SxSegment (SxPoint (0, 0), SxPoint (3, 4)), c.mSeed);
    EXPECT_FLOAT_EQ (c.length, 5.0f);
    EXPECT_EQ (c.wayUpSign, 1.0f);
    // 3 + 33 * 3 = 102, by the same rule as for other seeds.
    EXPECT_EQ (c.noise.seed, 102.0f);
    EXPECT_EQ (c.noise.featureSize, 2.0f);
    EXPECT_EQ (c.noise.octaves, 7);

    const SxCreaseData copy (c);
    // Comparing the raw bytes covers the whole noise object, so a member added later that copying
    // leaves behind would be noticed without a new check.
    EXPECT_EQ (std::memcmp (&copy.noise, &c.noise, sizeof (FractalNoise)), 0);
    EXPECT_EQ (copy.length, c.length);
    EXPECT_EQ (copy.noise.valueAt (12.5f, 7.25f), c.noise.valueAt (12.5f, 7.25f));

    SxCreaseData fresh;
    // Before any preparation the noise holds a seed of its own; the record's default mSeed of 5
    // has no part in it yet.
    EXPECT_EQ (fresh.noise.seed, 200.0f);
}
