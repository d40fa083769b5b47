/*
 * Works on a grid of integer labels lying over a picture: it counts or renumbers the labels, marks
 * their borders, or recolours each labelled area. The label functions that need a table first scan
 * the grid for its largest label, size the table from it, and then index that table directly by
 * label. Negative labels must therefore be filtered out or shifted before each lookup. The
 * remaining functions are independent helpers for differences, packed points, mask centroids, key
 * sorting and checksums; nothing here keeps state between calls, apart from the random generator
 * the random painter draws from.
 */
#include "fxlib/segment/SuperpixelLabels.h"
#include "imagecore/pixels/SeededRandom.h"
#include <algorithm>
#include <cstdint>

namespace
{
int largestLabel (const int* const* labels, int rows, int columns) noexcept
{
    // Starting at 0 rather than at the first cell means an empty or wholly negative grid yields 0,
    // so a table of largest + 1 entries always has at least one.
    int largest = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            largest = std::max (largest, labels[y][x]);
    return largest;
}

juce::uint32 withColour (juce::uint32 pixel, juce::uint32 red, juce::uint32 green, juce::uint32 blue) noexcept
{
    // Alpha sits in the low byte and is kept from pixel; each colour is cut to its low byte before
    // shifting, so it cannot spill into its neighbour. Alpha 0 with red 1, green 2, blue 3 gives
    // 0x03020100.
    return (pixel & 0xffu) | ((red & 0xffu) << 8) | ((green & 0xffu) << 16) | ((blue & 0xffu) << 24);
}
} // namespace

int countLabels (const int* const* labels, int rows, int columns)
{
    const int largest = largestLabel (labels, rows, columns);
    // Indexed by label value, so memory grows with the largest label and not with the number of
    // distinct ones: labels 0, 5, 5, -1 need six flags and count as 2.
    std::vector<bool> seen ((size_t) largest + 1, false);
    int count = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const int label = labels[y][x];
            if (label >= 0 && ! seen[(size_t) label])
            {
                seen[(size_t) label] = true;
                ++count;
            }
        }
    return count;
}

void relabelConsecutive (int* const* labels, int rows, int columns)
{
    const int largest = largestLabel (labels, rows, columns);
    // Maps old label to new number, with -1 for one not met yet. Labels 7, 3, 7, -1 become 0, 1,
    // 0, -1. Each cell is looked up once, before it is overwritten, so a new number is never
    // mistaken for an old label.
    std::vector<int> numbers ((size_t) largest + 1, -1);
    int next = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            int& label = labels[y][x];
            if (label < 0)
                continue;
            int& number = numbers[(size_t) label];
            if (number < 0)
                number = next++;
            label = number;
        }
}

std::unique_ptr<SxImageRgbaBytes> drawLabelContours (const int* const* labels, const SxImageRgbaBytes& image, int blue,
                                                     int green, int red)
{
    std::unique_ptr<SxImageRgbaBytes> out (image.clone());
    const int w = image.width, h = image.height;
    const juce::uint32 mark = withColour (0, (juce::uint32) red, (juce::uint32) green, (juce::uint32) blue);
    for (int y = 0; y < h; ++y)
    {
        juce::uint32* row = out->getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const int l = labels[y][x];
            // Both sides of a border see a different neighbour, so a contour is two pixels wide.
            // The position tests come first in each pair and keep the reads inside the grid. Only
            // labels are compared, so pixels already marked don't affect later ones.
            const bool boundary = (x > 0 && labels[y][x - 1] != l) || (x < w - 1 && labels[y][x + 1] != l) ||
                                  (y > 0 && labels[y - 1][x] != l) || (y < h - 1 && labels[y + 1][x] != l);
            if (boundary)
                row[x] = mark;
        }
    }
    return out;
}

void paintLabelsRandom (const int* const* labels, SxImageRgbaBytes& image)
{
    const int largest = largestLabel (labels, image.height, image.width);
    std::vector<juce::uint32> colours ((size_t) largest + 2);
    for (auto& colour : colours)
    {
        // Three separate statements fix the order of the draws; as arguments of one call their
        // order would be unspecified and the same seed could give other colours.
        const auto blue = (juce::uint32) crtRand();
        const auto green = (juce::uint32) crtRand();
        const auto red = (juce::uint32) crtRand();
        colour = withColour (0, red, green, blue);
    }
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint32* row = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            const int l = labels[y][x];
            // Table colours carry alpha 0, so OR-ing one in leaves the pixel's own alpha intact.
            row[x] = (row[x] & 0xffu) | (l < 0 ? 0u : colours[(size_t) l + 1]);
        }
    }
}

void paintLabelsMean (const int* const* labels, SxImageRgbaBytes& image)
{
    const int largest = largestLabel (labels, image.height, image.width);
    struct Sums
    {
        juce::uint64 red = 0, green = 0, blue = 0, count = 0;
    };
    // Sums are gathered over the whole picture before any pixel is painted, because painting
    // overwrites the colours being averaged.
    std::vector<Sums> sums ((size_t) largest + 1);
    for (int y = 0; y < image.height; ++y)
    {
        const juce::uint32* row = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            const int l = labels[y][x];
            if (l < 0)
                continue;
            Sums& s = sums[(size_t) l];
            s.red += (row[x] >> 8) & 0xffu;
            s.green += (row[x] >> 16) & 0xffu;
            s.blue += row[x] >> 24;
            ++s.count;
        }
    }
    std::vector<juce::uint32> means (sums.size(), 0);
    // Label values that no pixel carries have a count of 0 and are skipped, which avoids dividing
    // by zero. Reds 10 and 13 average to 23 / 2 = 11.
    for (size_t i = 0; i < sums.size(); ++i)
        if (sums[i].count > 0)
            means[i] = withColour (0, (juce::uint32) (sums[i].red / sums[i].count),
                                   (juce::uint32) (sums[i].green / sums[i].count),
                                   (juce::uint32) (sums[i].blue / sums[i].count));
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint32* row = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            const int l = labels[y][x];
            row[x] = (row[x] & 0xffu) | (l < 0 ? 0u : means[(size_t) l]);
        }
    }
}

std::vector<float> successiveDifferences (const std::vector<float>& values)
{
    std::vector<float> out (values.size());
    // Starting from 0 lets the first value pass through unchanged: 3, 5, 4 gives 3, 2, -1.
    float previous = 0.0f;
    for (size_t i = 0; i < values.size(); ++i)
    {
        out[i] = values[i] - previous;
        previous = values[i];
    }
    return out;
}

std::vector<juce::uint32> packedNeighbours (juce::uint32 point, int width, int height)
{
    static constexpr int offsets[8][2] = { { 1, 0 },  { 0, -1 },  { -1, 0 }, { 0, 1 },
                                           { 1, -1 }, { -1, -1 }, { -1, 1 }, { 1, 1 } };
    // Signed 64-bit coordinates let a step left of 0 become -1 and fail the range test instead of
    // wrapping. Point 0 in a 10 x 10 grid yields 1, 0x10000, 0x10001.
    const juce::int64 x = point & 0xffffu, y = point >> 16;
    std::vector<juce::uint32> out;
    for (const auto& d : offsets)
    {
        const juce::int64 nx = x + d[0], ny = y + d[1];
        if (nx >= 0 && nx < width && ny >= 0 && ny < height)
            out.push_back ((juce::uint32) nx | ((juce::uint32) ny << 16));
    }
    return out;
}

bool maskCentroid (const juce::uint8* mask, juce::uint32 width, juce::uint32 height, juce::int32& x, juce::uint32& y)
{
    juce::uint64 n = 0, sx = 0, sy = 0;
    for (juce::uint32 row = 0; row < height; ++row)
        for (juce::uint32 column = 0; column < width; ++column)
            if (mask[(size_t) row * width + column] != 0)
            {
                ++n;
                sx += column;
                sy += row;
            }
    if (n == 0)
        return false;
    x = (juce::int32) (sx / n);
    y = (juce::uint32) (sy / n);
    return true;
}

bool keyLess (const SxKeyedEntry& a, const SxKeyedEntry& b) noexcept
{
    return a.key < b.key;
}

bool keyGreater (const SxKeyedEntry& a, const SxKeyedEntry& b) noexcept
{
    return a.key > b.key;
}

void sortByKey (std::vector<SxKeyedEntry>& entries, bool descending)
{
    // Descending uses its own strict comparison rather than reversing an ascending result, which
    // would also reverse entries of equal keys.
    std::stable_sort (entries.begin(), entries.end(), descending ? keyGreater : keyLess);
}

juce::uint32 adlerChecksum (juce::uint32 a, const juce::uint8* data, juce::uint32 length, bool nonZero)
{
    if (data == nullptr)
        return 1;
    constexpr juce::uint32 modulus = 65521, largestBlock = 5552;
    juce::uint32 s1 = a & 0xffffu, s2 = a >> 16;
    while (length > 0)
    {
        // The remainders are taken once per block, not per byte; 5552 bytes is the longest run for
        // which s2 still fits in 32 bits when both sums start below the modulus. From a = 1, the
        // single byte 97 gives s1 = s2 = 98, so 0x00620062.
        const juce::uint32 block = std::min (length, largestBlock);
        for (juce::uint32 i = 0; i < block; ++i)
        {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= modulus;
        s2 %= modulus;
        length -= block;
    }
    const juce::uint32 result = (s2 << 16) | s1;
    return nonZero && result == 0 ? 0xffffffffu : result;
}
