#pragma once
// Process-wide lookup tables for straight-alpha blending and lightness tints. Each table is built
// once, on the first call of its ensure function, and then only read, by any number of threads.
// The first calls may come from several threads at once: the build runs on one of them and the
// others wait until the tables are complete.
//
// Pixels are the four bytes alpha, red, green, blue of an SxImageRgbaBytes pixel, in that order in
// memory.
#include <JuceHeader.h>
#include <atomic>
#include <memory>
#include <mutex>

// Null until ensureBlendTables has run. Index alpha * 256 + value; only the low byte of an entry is
// meant to be read (every entry lies in 0..255).
//   blendTableKeep: trunc((1 - alpha / 255) * value)
//   blendTableTake: trunc(value * (alpha / 255))
extern const juce::int32* blendTableKeep;
extern const juce::int32* blendTableTake;
// Null until ensureLightnessRampTables has run; 766 entries indexed by red + green + blue.
//   rampUpTable:   i / 765 * 2 * 255          (0 at 0, 510 at 765)
//   rampDownTable: (1 - (i / 765 - 0.5) * 2) * 255  (510 at 0, 0 at 765)
extern const float* rampUpTable;
extern const float* rampDownTable;

// Builds both blend tables unless they exist. A caller reads the pointers above after its own call.
void ensureBlendTables();
// ensureBlendTables, then builds both ramps unless they exist.
void ensureLightnessRampTables();

// d's red, green and blue move towards s's by s's alpha a: d = Keep[a][d] + Take[a][s]; d's alpha
// is kept. The blend tables must exist (ensureBlendTables); these do not build them.
void blendPixelByAlpha (juce::uint8* destination, const juce::uint8* source) noexcept;
// The same with the alpha (opacity * a) >> 8; opacity 0..256, 256 gives the unscaled blend.
void blendPixelByAlphaScaled (juce::uint8* destination, const juce::uint8* source, int opacity) noexcept;

namespace blendtablesinternal
{
// One set of the four tables with its once-flags. The process has one, behind the names above;
// tests build their own to watch a first use from many threads.
class TableSet
{
public:
    struct Publish
    {
        const juce::int32** keep = nullptr;
        const juce::int32** take = nullptr;
        const float** up = nullptr;
        const float** down = nullptr;
    };

    TableSet() = default;
    // Each pointer of publish that is not null receives its table once that is complete.
    explicit TableSet (const Publish& publishTo) noexcept
        : publish (publishTo)
    {
    }

    void ensureBlend();
    void ensureRamps();

    const juce::int32* keep() const noexcept { return keepTable.get(); }
    const juce::int32* take() const noexcept { return takeTable.get(); }
    const float* up() const noexcept { return upTable.get(); }
    const float* down() const noexcept { return downTable.get(); }
    // How many times each pair was built (1 at most).
    int blendBuilds() const noexcept { return blendBuildCount.load(); }
    int rampBuilds() const noexcept { return rampBuildCount.load(); }

private:
    Publish publish;
    std::once_flag blendOnce, rampOnce;
    std::unique_ptr<juce::int32[]> keepTable, takeTable;
    std::unique_ptr<float[]> upTable, downTable;
    std::atomic<int> blendBuildCount { 0 }, rampBuildCount { 0 };
};

// The process's set, the one behind ensureBlendTables and ensureLightnessRampTables.
TableSet& processTables();
} // namespace blendtablesinternal
