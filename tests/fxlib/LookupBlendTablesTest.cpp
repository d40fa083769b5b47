// The process-wide blend tables and lightness ramps, and the two pixel blends that read them,
// against the single-precision formulas with truncation, for every alpha and value.
#include "fxlib/sketch/BlendTables.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
int keepFormula (int a, int v)
{
    // Keep and take are truncated separately, so their sum can fall one short: blending 100 over
    // 100 at alpha 128 gives 49 + 50 = 99. Rounding, or truncating only the sum, would not match
    // the tables.
    return (int) ((1.0f - (float) a / 255.0f) * (float) v);
}
int takeFormula (int a, int v)
{
    return (int) ((float) v * ((float) a / 255.0f));
}
} // namespace

TEST (LookupBlendTables, TablesHoldTheFormulasAndASecondCallChangesNothing)
{
    ensureLightnessRampTables();
    // These assertions stop the test before a null table is read below.
    ASSERT_NE (blendTableKeep, nullptr);
    ASSERT_NE (blendTableTake, nullptr);
    ASSERT_NE (rampUpTable, nullptr);
    ASSERT_NE (rampDownTable, nullptr);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
        {
            // Each alpha owns a row of 256 values, so the index is alpha * 256 + value.
            ASSERT_EQ (blendTableKeep[a * 256 + v], keepFormula (a, v)) << a << " " << v;
            ASSERT_EQ (blendTableTake[a * 256 + v], takeFormula (a, v)) << a << " " << v;
        }
    EXPECT_FLOAT_EQ (rampUpTable[0], 0.0f);
    EXPECT_FLOAT_EQ (rampUpTable[765], 510.0f);
    EXPECT_FLOAT_EQ (rampDownTable[0], 510.0f);
    // The falling ramp may end a rounding error away from zero, where the relative tolerance of
    // EXPECT_FLOAT_EQ would be far too tight.
    EXPECT_NEAR (rampDownTable[765], 0.0f, 1e-4f);
    // The ramps cross near 255 in the middle of the range.
    EXPECT_NEAR (rampUpTable[382], 254.67f, 0.01f);
    EXPECT_NEAR (rampDownTable[383], 254.67f, 0.01f);

    // The addresses are remembered because a rebuild into new storage could hold equal values and
    // pass a check of contents alone.
    const juce::int32* keep = blendTableKeep;
    const float* up = rampUpTable;
    const juce::int32 sample = keep[200 * 256 + 77];
    ensureBlendTables();
    ensureLightnessRampTables();
    EXPECT_EQ (blendTableKeep, keep);
    EXPECT_EQ (rampUpTable, up);
    EXPECT_EQ (blendTableKeep[200 * 256 + 77], sample);
    // The counters belong to the whole process, so this holds whichever tests ran earlier.
    EXPECT_EQ (blendtablesinternal::processTables().blendBuilds(), 1);
    EXPECT_EQ (blendtablesinternal::processTables().rampBuilds(), 1);
}

TEST (LookupBlendTables, PixelBlendEqualsTruncatedFormulaForEveryAlphaAndValue)
{
    ensureBlendTables();
    for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s)
            {
                // Each channel gets another pairing, so a mixed-up channel shows.
                juce::uint8 dst[4] = { 77, (juce::uint8) d, (juce::uint8) (255 - d), (juce::uint8) s };
                // Byte 0 of the source is the blend weight, while byte 0 of the destination must
                // come through untouched, hence the 77.
                const juce::uint8 src[4] = { (juce::uint8) a, (juce::uint8) s, (juce::uint8) d,
                                             (juce::uint8) (255 - s) };
                blendPixelByAlpha (dst, src);
                // ASSERT stops at the first mismatch; the loops cover over 16 million
                // combinations, and EXPECT could flood the log.
                ASSERT_EQ (dst[0], 77);
                ASSERT_EQ (dst[1], (keepFormula (a, d) + takeFormula (a, s)) & 255) << a << " " << d << " " << s;
                ASSERT_EQ (dst[2], (keepFormula (a, 255 - d) + takeFormula (a, d)) & 255);
                ASSERT_EQ (dst[3], (keepFormula (a, s) + takeFormula (a, 255 - s)) & 255);
            }
}

TEST (LookupBlendTables, ScaledBlendUsesTheScaledAlphaForEveryOpacity)
{
    ensureBlendTables();
    // Opacity runs to 256 inclusive because only 256 leaves alpha whole: (256 * 255) >> 8 is 255,
    // while (255 * 255) >> 8 is 254.
    for (int opacity = 0; opacity <= 256; ++opacity)
        for (int alpha = 0; alpha < 256; ++alpha)
            for (int v = 0; v < 256; ++v)
            {
                const int a = (opacity * alpha) >> 8;
                juce::uint8 dst[4] = { 9, (juce::uint8) v, (juce::uint8) (255 - v), 0 };
                const juce::uint8 src[4] = { (juce::uint8) alpha, (juce::uint8) (255 - v), (juce::uint8) v, 255 };
                blendPixelByAlphaScaled (dst, src, opacity);
                ASSERT_EQ (dst[0], 9);
                ASSERT_EQ (dst[1], (keepFormula (a, v) + takeFormula (a, 255 - v)) & 255)
                    << opacity << " " << alpha << " " << v;
                ASSERT_EQ (dst[2], (keepFormula (a, 255 - v) + takeFormula (a, v)) & 255);
                // This channel starts at 0, so the keep part adds nothing and the take table is
                // checked alone.
                ASSERT_EQ (dst[3], takeFormula (a, 255) & 255);
            }
}

TEST (LookupBlendTables, EdgeCasesOfThePixelBlends)
{
    ensureBlendTables();
    {
        // Full alpha replaces the three colours exactly, yet the destination keeps its own alpha
        // of 10.
        juce::uint8 d[4] = { 10, 20, 30, 40 };
        const juce::uint8 s[4] = { 255, 200, 100, 1 };
        blendPixelByAlpha (d, s);
        EXPECT_EQ (d[0], 10);
        EXPECT_EQ (d[1], 200);
        EXPECT_EQ (d[2], 100);
        EXPECT_EQ (d[3], 1);
    }
    {
        // Zero alpha must leave the colours exactly as they were, with no loss from truncation.
        juce::uint8 d[4] = { 10, 20, 30, 40 };
        const juce::uint8 s[4] = { 0, 200, 100, 1 };
        blendPixelByAlpha (d, s);
        EXPECT_EQ (d[1], 20);
        EXPECT_EQ (d[2], 30);
        EXPECT_EQ (d[3], 40);
    }
    {
        // Opacity 128 over alpha 255 blends by 127, not 128.
        juce::uint8 d[4] = { 0, 0, 0, 0 };
        const juce::uint8 s[4] = { 255, 255, 255, 255 };
        // (128 * 255) >> 8 is 127.5 cut to 127.
        blendPixelByAlphaScaled (d, s, 128);
        EXPECT_EQ (d[1], takeFormula (127, 255));
        EXPECT_EQ (d[1], 127);
        juce::uint8 e[4] = { 0, 0, 0, 0 };
        blendPixelByAlphaScaled (e, s, 256);
        EXPECT_EQ (e[1], 255);
    }
}

TEST (LookupBlendTables, EightThreadsAtFirstUseBuildEachTableOnce)
{
    // A fresh set for each round, so that the first use really happens on eight threads at once.
    for (int round = 0; round < 20; ++round)
    {
        blendtablesinternal::TableSet tables;
        // The threads spin on this gate until all eight exist, so that their first calls overlap
        // instead of running one after another.
        std::atomic<bool> go { false };
        std::atomic<int> complete { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back (
                [&]
                {
                    while (! go.load())
                        std::this_thread::yield();
                    // Only the ramps are asked for, yet the check below also needs the blend
                    // tables, so this call must build both.
                    tables.ensureRamps();
                    // Whatever returned must see finished tables.
                    if (tables.keep() != nullptr && tables.take() != nullptr && tables.up() != nullptr &&
                        tables.keep()[255 * 256 + 255] == 0 && tables.take()[255 * 256 + 255] == 255 &&
                        tables.up()[765] == 510.0f && tables.down()[0] == 510.0f)
                        complete.fetch_add (1);
                });
        go = true;
        // Joining comes before the assertions: a failed ASSERT returns from the test, and
        // destroying a thread that is still joinable ends the program. The threads also hold
        // references to this round's locals.
        for (auto& t : threads)
            t.join();
        ASSERT_EQ (tables.blendBuilds(), 1) << "round " << round;
        ASSERT_EQ (tables.rampBuilds(), 1) << "round " << round;
        ASSERT_EQ (complete.load(), 8) << "round " << round;
    }

    // The process's own set, from eight threads: however it was first used, it is built once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([] { ensureLightnessRampTables(); });
    for (auto& t : threads)
        t.join();
    // Earlier tests may already have built this set, in which case the eight calls must add no
    // build and the count stays 1.
    EXPECT_EQ (blendtablesinternal::processTables().blendBuilds(), 1);
    EXPECT_EQ (blendtablesinternal::processTables().rampBuilds(), 1);
    EXPECT_NE (rampDownTable, nullptr);
}
