#include "fxlib/sketch/MaskThinning.h"
#include <array>
#include <vector>

namespace
{
// For each group b of the bits 5..8, the low four bits j whose code 32 b + 16 + j may be cleared.
constexpr juce::uint16 thinningRows[16] = {
    (1 << 3) | (1 << 6) | (1 << 7) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    (1 << 2) | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    0xffdd, // all but 1 and 5
    (1 << 0) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    0xffdd,
    0,
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    0,
    (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    (1 << 0) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    0xffdd,
    (1 << 0) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 14) | (1 << 15),
    0xffdd,
};

std::array<juce::uint8, 512> makeDeletionTable() noexcept
{
    std::array<juce::uint8, 512> table {};
    for (int b = 0; b < 16; ++b)
        for (int j = 0; j < 16; ++j)
            table[(size_t) (32 * b + 16 + j)] = (juce::uint8) ((thinningRows[b] >> j) & 1);
    return table;
}

const std::array<juce::uint8, 512> thinningTable = makeDeletionTable();

inline int isSetForThinning (juce::uint8 v) noexcept
{
    return v >= 200 ? 1 : 0;
}

// One pass: every code is formed from the mask as it was when the pass began. Each column's code
// moves up a row at a time (its two lower rows become the upper two), and only the row below is
// read, one new pixel a column. Returns the number of pixels cleared.
int thinningPass (SxImageAlphaByte& mask, std::vector<juce::uint8>& columnCodes, int passMask) noexcept
{
    const int w = mask.width, h = mask.height;
    const juce::uint8* table = thinningTable.data();
    juce::uint8* codes = columnCodes.data();
    int cleared = 0;

    // The codes of the row above the image: their lowest three bits are the image's first row.
    {
        const juce::uint8* first = mask.getLinePointer (0);
        int bottom = isSetForThinning (first[0]);
        for (int x = 0; x < w - 1; ++x)
        {
            bottom = ((bottom << 1) & 6) | isSetForThinning (first[x + 1]);
            codes[x] = (juce::uint8) bottom;
        }
        codes[w - 1] = (juce::uint8) ((bottom << 1) & 6);
    }

    for (int y = 0; y < h; ++y)
    {
        juce::uint8* row = mask.getLinePointer (y);
        // The bottom three bits of the code run along the row below; below the last row, none.
        int bottom = 0;
        const juce::uint8* below = y + 1 < h ? mask.getLinePointer (y + 1) : nullptr;
        if (below != nullptr)
            bottom = isSetForThinning (below[0]);
        for (int x = 0; x < w; ++x)
        {
            bottom = (bottom << 1) & 6;
            if (below != nullptr && x + 1 < w)
                bottom |= isSetForThinning (below[x + 1]);
            const int code = ((codes[x] << 3) & 0770) | bottom;
            codes[x] = (juce::uint8) code;
            if ((code & passMask) == 0 && table[code] != 0)
            {
                row[x] = 0;
                ++cleared;
            }
        }
    }
    return cleared;
}
} // namespace

namespace thinninginternal
{
const juce::uint8* deletionTable() noexcept
{
    return thinningTable.data();
}
} // namespace thinninginternal

void thinMask (SxImageAlphaByte& mask)
{
    if (mask.pixels == nullptr || mask.width <= 0 || mask.height <= 0)
        return;
    std::vector<juce::uint8> columnCodes ((size_t) mask.width);
    for (;;)
    {
        int cleared = 0;
        for (const int passMask : thinninginternal::passMasks)
            cleared += thinningPass (mask, columnCodes, passMask);
        if (cleared == 0)
            break;
    }
}
