#pragma once
#include <cstddef>
#include <cstdint>

// The undithered remap to a small palette, done here rather than by the palette library, with
// the library's own answer for every pixel. The library measures opaque colours against an opaque
// palette as the sum of squared differences of the channels through its gamma table (each palette
// entry as the library rounds it); each pixel takes its nearest entry. Where that nearest entry is
// clear by a margin far beyond any rounding, the library takes it whatever order it searches in.
// Pixels whose two nearest entries (nearly) tie, and pixels that are not opaque, are left for the
// library to settle, because its answer there can depend on the pixel before.
// Not part of the effects' interface.
namespace palettenearest
{
// Marks a pixel left for the library.
constexpr uint8_t unsettled = 0xFF;
// Palettes up to this size are searched here; larger ones stay with the library's own search.
constexpr int longestPalette = 32;

class Searcher
{
public:
    // Entries as red, green, blue, alpha bytes. False (and nothing searched) when the palette is
    // empty, too long, not all opaque, or has an entry that is not clearly its own nearest (two
    // entries that are the same colour).
    bool prepare (const uint8_t (*rgba)[4], int count);

    // Palette index of each of count pixel words (alpha, red, green, blue in memory), or unsettled.
    // Returns how many were left unsettled.
    size_t search (const uint32_t* pixels, uint8_t* indices, size_t count) const noexcept;

    // The palette entry an index stands for, as a pixel the library maps to that index from any
    // pixel before it: the entry itself.
    uint32_t entryPixel (int index) const noexcept { return entryPixels[index]; }

private:
    size_t searchPlain (const uint32_t* pixels, uint8_t* indices, size_t count) const noexcept;
    size_t searchAvx2 (const uint32_t* pixels, uint8_t* indices, size_t count) const noexcept;
    size_t searchAvx512 (const uint32_t* pixels, uint8_t* indices, size_t count) const noexcept;

    int colours = 0;
    float palette[3][longestPalette] = {};
    uint32_t entryPixels[longestPalette] = {};
};

// For tests: 0 keeps to the plain form, 1 allows AVX2, 2 (the default) AVX-512 as well.
void limitInstructionSets (int level);
} // namespace palettenearest
