#pragma once
// Label grids turned into pictures and facts, and a few small helpers of the same family.
//
// A label grid is given as rows (labels[y][x]) of at least the picture's height and width, as
// SEEDSRevised::labelRows hands it out; a negative label means the pixel has no label. Pixel words
// are the library's: bytes alpha, red, green, blue in memory order.
//
// The random painter draws from this thread's classic C generator (crtRand in
// imagecore/pixels/SeededRandom.h), so crtSrand fixes its colours.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

// Distinct labels of a rows x columns grid; negative labels are not counted.
int countLabels (const int* const* labels, int rows, int columns);

// Renumbers the labels 0, 1, 2 ... in the order they are first met, row by row, left to right.
// Negative labels are left as they are and take no number.
void relabelConsecutive (int* const* labels, int rows, int columns);

// A copy of the image whose boundary pixels (a label differing from one of the four neighbours
// above, below, left and right; outside counts as equal) are set to alpha 0 and the colour given
// as blue, green, red (the low byte of each).
std::unique_ptr<SxImageRgbaBytes> drawLabelContours (const int* const* labels, const SxImageRgbaBytes& image, int blue,
                                                     int green, int red);

// One colour per label, drawn before painting: entries 0 .. largest + 1, each from three crtRand
// calls whose low bytes are blue, green and red. A pixel with label l gets entry l + 1, so entry 0
// is drawn but never shown; a negative label paints black. Alpha never changes.
void paintLabelsRandom (const int* const* labels, SxImageRgbaBytes& image);

// Every labelled pixel painted with its label's mean red, green and blue (truncated); a negative
// label paints black. Alpha never changes.
void paintLabelsMean (const int* const* labels, SxImageRgbaBytes& image);

// out[0] = v[0], out[i] = v[i] - v[i - 1].
std::vector<float> successiveDifferences (const std::vector<float>& values);

// The in-bounds 8-neighbours of a point packed as x in bits 0-15 and y in bits 16-31, in the order
// (1, 0), (0, -1), (-1, 0), (0, 1), (1, -1), (-1, -1), (-1, 1), (1, 1), packed the same way.
std::vector<juce::uint32> packedNeighbours (juce::uint32 point, int width, int height);

// The mean position (truncated) of the non-zero cells of a row-major width x height byte mask.
// A mask without such a cell has no centroid: x and y are left as they are and the result is false.
bool maskCentroid (const juce::uint8* mask, juce::uint32 width, juce::uint32 height, juce::int32& x, juce::uint32& y);

// An entry sorted by its key; the value travels with it.
struct SxKeyedEntry
{
    juce::int32 key = 0;
    juce::int32 value = 0;
};
static_assert (sizeof (SxKeyedEntry) == 8, "keyed entries are eight bytes");

bool keyLess (const SxKeyedEntry& a, const SxKeyedEntry& b) noexcept;
bool keyGreater (const SxKeyedEntry& a, const SxKeyedEntry& b) noexcept;
// Sorts by key, smallest first or (descending) largest first; entries of equal keys keep their
// order, so a sort is repeatable.
void sortByKey (std::vector<SxKeyedEntry>& entries, bool descending);

// The Adler-32 update of running value a by length bytes (zlib's definition); no data gives 1. With
// nonZero, a result of 0 becomes 0xFFFFFFFF, so that 0 can mean "not computed" to the caller.
juce::uint32 adlerChecksum (juce::uint32 a, const juce::uint8* data, juce::uint32 length, bool nonZero);
