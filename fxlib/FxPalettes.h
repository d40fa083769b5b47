#pragma once
// Palettes: posterisation, the distinct colours of a picture, the nearest palette colour (by
// weighted RGB, along the line through the palette, or by hue), mapping a picture onto a palette
// on one thread or on two workers, and palettes drawn as swatches. A palette is a list of packed
// colours (bytes alpha, red, green, blue) read in order; the mapping operations may sort it in
// place. The image members (posterize, mapToPaletteLine, drawColourColumns, drawColourSwatches)
// are declared in SxImage.h and defined in FxPalettes.cpp.
//
// An empty palette, hue list or swatch list leaves the picture as it is, and so does posterising
// to fewer than 1 or more than 256 levels.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

// The distinct pixel words of the image, in the order they first appear row by row.
std::vector<juce::uint32> uniqueColours (const SxImageRgbaBytes& image);
// Index of the first entry equal to the colour in all four bytes; -1 when there is none.
int findColourIndex (const std::vector<juce::uint32>& list, const juce::uint32& colour);

// The entry with the smallest truncated (0.3 dR)^2 + (0.59 dG)^2 + (0.11 dB)^2 (alpha ignored); the
// first of equal entries wins. 0 for an empty palette.
int nearestPaletteIndex (const std::vector<juce::uint32>& palette, const juce::uint32& colour);

// Every pixel (all four bytes, alpha too) becomes its nearest palette entry. With sortByLuminance
// the palette is first sorted in place, darkest first by 0.3 R + 0.59 G + 0.11 B, by exchanges that
// keep equal entries in their order relative to the one being placed.
void mapToPalette (SxImageRgbaBytes& image, std::vector<juce::uint32>& palette, bool sortByLuminance);
// The same bytes, the top and bottom halves of the rows on two worker threads; the caller waits for
// both.
void mapToPaletteThreaded (SxImageRgbaBytes& image, std::vector<juce::uint32>& palette, bool sortByLuminance);

// The segment (1..n-1) of the polyline through the palette nearest to the colour; the colour becomes
// the nearest point on it, opaque. Fewer than two entries: 0 and the colour left as it is.
int nearestOnPaletteLine (const std::vector<juce::uint32>& palette, juce::uint32& colour);

// The listed hue nearest on the hue circle (the first of equal ones); the hue itself for an empty
// list.
int nearestHue (const std::vector<int>& hues, int hue);
// Every pixel's hue (rgbToHsvInt) becomes the nearest listed hue; saturation, value and alpha stay.
void mapToHues (const std::vector<int>& hues, SxImageRgbaBytes& image);
// mapToHues with the hues of the palette's colours.
void mapToPaletteHues (const std::vector<juce::uint32>& palette, SxImageRgbaBytes& image);

// The worker of mapToPaletteThreaded: replaces every pixel of its image (a view of part of the
// caller's) by the nearest entry of the shared palette.
class ReplaceColorsInImageThread : public juce::Thread
{
public:
    ReplaceColorsInImageThread();
    ~ReplaceColorsInImageThread() override;

    void run() override;

    SxImageRgbaBytes* image = nullptr;
    const std::vector<juce::uint32>* palette = nullptr;
    // The caller's look-up built from the palette, shared read-only; null builds one of its own.
    const void* lookup = nullptr;
};

namespace palettesinternal
{
// The nearest entry by the plain rule, entry by entry: the reference the look-up must match.
int nearestPaletteIndexPlain (const std::vector<juce::uint32>& palette, juce::uint32 colour) noexcept;
// The look-up mapToPalette uses: candidate entries per cell of the colour cube, each candidate
// tested by the plain rule. Gives nearestPaletteIndexPlain's index for every colour.
class NearestColourLookup
{
public:
    explicit NearestColourLookup (const std::vector<juce::uint32>& palette);
    ~NearestColourLookup();
    int indexOf (juce::uint32 colour) const noexcept;
    // Replaces count pixel words by their nearest entries.
    void replace (juce::uint32* pixels, size_t count) const noexcept;

private:
    struct Tables;
    std::unique_ptr<Tables> tables;
};
} // namespace palettesinternal
