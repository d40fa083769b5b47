/*
 * Builds four lookup tables on demand and blends pixels through two of them. A TableSet fills its
 * arrays under once-flags and then stores their addresses in the global pointers, which the blend
 * functions read without a check or a lock. A thread must therefore have returned from the
 * matching ensure call before it blends or reads a ramp.
 */
#include "fxlib/sketch/BlendTables.h"

const juce::int32* blendTableKeep = nullptr;
const juce::int32* blendTableTake = nullptr;
const float* rampUpTable = nullptr;
const float* rampDownTable = nullptr;

namespace blendtablesinternal
{
void TableSet::ensureBlend()
{
    // If an allocation throws, the flag stays unset and the next call tries the build again.
    std::call_once (blendOnce,
                    [this]
                    {
                        keepTable = std::make_unique<juce::int32[]> (65536);
                        takeTable = std::make_unique<juce::int32[]> (65536);
                        // Single precision, as the tints that read these were tuned with.
                        for (int a = 0; a < 256; ++a)
                        {
                            const float w = (float) a / 255.0f;
                            for (int v = 0; v < 256; ++v)
                            {
                                // The two products are truncated separately, so a blend can come
                                // out one lower than the exact value: a = 128, v = 200 gives 99
                                // and 100, together 199.
                                keepTable[a * 256 + v] = (juce::int32) ((1.0f - w) * (float) v);
                                takeTable[a * 256 + v] = (juce::int32) ((float) v * w);
                            }
                        }
                        blendBuildCount.fetch_add (1);
                        // Addresses go out only after every entry is written; null targets, as in
                        // a default-built set, are skipped.
                        if (publish.keep != nullptr)
                            *publish.keep = keepTable.get();
                        if (publish.take != nullptr)
                            *publish.take = takeTable.get();
                    });
}

void TableSet::ensureRamps()
{
    // The ramps don't use the blend tables, but this call means that one ensureRamps leaves all
    // four ready.
    ensureBlend();
    std::call_once (rampOnce,
                    [this]
                    {
                        upTable = std::make_unique<float[]> (766);
                        downTable = std::make_unique<float[]> (766);
                        for (int i = 0; i < 766; ++i)
                        {
                            // 766 entries cover every sum of three bytes, 0 to 765. At i = 153, s
                            // is 0.2, so up is about 102 and down about 408; the pair adds up to
                            // 510 throughout.
                            const float s = (float) i / 765.0f;
                            upTable[i] = s * 2.0f * 255.0f;
                            downTable[i] = (1.0f - (s - 0.5f) * 2.0f) * 255.0f;
                        }
                        rampBuildCount.fetch_add (1);
                        if (publish.up != nullptr)
                            *publish.up = upTable.get();
                        if (publish.down != nullptr)
                            *publish.down = downTable.get();
                    });
}

TableSet& processTables()
{
    // Never destroyed: the tables live until the process ends, and a late reader (another
    // static's destructor) must not find them freed.
    static TableSet& tables =
        *new TableSet (TableSet::Publish { &blendTableKeep, &blendTableTake, &rampUpTable, &rampDownTable });
    return tables;
}
} // namespace blendtablesinternal

void ensureBlendTables()
{
    blendtablesinternal::processTables().ensureBlend();
}

void ensureLightnessRampTables()
{
    blendtablesinternal::processTables().ensureRamps();
}

void blendPixelByAlpha (juce::uint8* destination, const juce::uint8* source) noexcept
{
    // Source alpha picks one row of 256 entries in each table: row 0 keeps the destination colour,
    // row 255 replaces it.
    const juce::int32* keep = blendTableKeep + source[0] * 256;
    const juce::int32* take = blendTableTake + source[0] * 256;
    for (int c = 1; c < 4; ++c)
        destination[c] = (juce::uint8) (keep[destination[c]] + take[source[c]]);
}

void blendPixelByAlphaScaled (juce::uint8* destination, const juce::uint8* source, int opacity) noexcept
{
    // The clamp keeps a within 0..255 and so inside the tables. Opacity 128 with alpha 255 gives
    // 32640 >> 8 = 127.
    const int a = (juce::jlimit (0, 256, opacity) * source[0]) >> 8;
    const juce::int32* keep = blendTableKeep + a * 256;
    const juce::int32* take = blendTableTake + a * 256;
    for (int c = 1; c < 4; ++c)
        destination[c] = (juce::uint8) (keep[destination[c]] + take[source[c]]);
}
