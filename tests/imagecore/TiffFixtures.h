#pragma once
// RGBA TIFFs written directly with libtiff, in the layouts and alpha kinds other programs write,
// so the readers can be tested on files our own writer never produces.
#include <JuceHeader.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

namespace tw::test
{
// The pixels of the alpha TIFF fixtures, two by two, as (red, green, blue, alpha).
using TiffPixel = std::array<int, 4>;

struct AlphaTiffRecipe
{
    int bitsPerSample = 8; // 8 or 16; a 16-bit sample holds v * 257
    bool planar = false;   // PLANARCONFIG_SEPARATE when set, else PLANARCONFIG_CONTIG
    uint16_t extraSample = EXTRASAMPLE_UNASSALPHA;
    std::array<TiffPixel, 4> pixels {}; // row by row, the first row on top
};

inline bool writeAlphaTiff (const juce::File& file, const AlphaTiffRecipe& recipe)
{
    TIFF* t = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    if (t == nullptr)
        return false;
    const int w = 2, h = 2;
    TIFFSetField (t, TIFFTAG_IMAGEWIDTH, (uint32_t) w);
    TIFFSetField (t, TIFFTAG_IMAGELENGTH, (uint32_t) h);
    TIFFSetField (t, TIFFTAG_BITSPERSAMPLE, recipe.bitsPerSample);
    TIFFSetField (t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField (t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (t, TIFFTAG_PLANARCONFIG, recipe.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField (t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField (t, TIFFTAG_ROWSPERSTRIP, (uint32_t) 1);
    uint16_t extra[] = { recipe.extraSample };
    TIFFSetField (t, TIFFTAG_EXTRASAMPLES, 1, extra);

    // One scanline of the given samples (all four, or only one in a separate plane).
    auto writeRow = [&] (int y, int firstSample, int sampleCount, uint16_t plane)
    {
        std::vector<uint16_t> wide;
        std::vector<juce::uint8> narrow;
        for (int x = 0; x < w; ++x)
            for (int k = firstSample; k < firstSample + sampleCount; ++k)
            {
                const auto v = recipe.pixels[(size_t) (y * w + x)][(size_t) k];
                wide.push_back ((uint16_t) (v * 257));
                narrow.push_back ((juce::uint8) v);
            }
        void* data = recipe.bitsPerSample == 16 ? (void*) wide.data() : (void*) narrow.data();
        return TIFFWriteScanline (t, data, (uint32_t) y, plane) == 1;
    };
    bool ok = true;
    if (recipe.planar)
        for (uint16_t plane = 0; plane < 4; ++plane)
            for (int y = 0; y < h; ++y)
                ok = ok && writeRow (y, plane, 1, plane);
    else
        for (int y = 0; y < h; ++y)
            ok = ok && writeRow (y, 0, 4, 0);
    TIFFClose (t);
    return ok;
}

struct AlphaTiffCase
{
    std::string name;
    AlphaTiffRecipe recipe;
    std::array<TiffPixel, 4> expected; // straight colour, as a reader must hand it out
};

// Unassociated alpha keeps its stored colour exactly, even where alpha is 1 (the colour a reader
// that multiplies and divides again loses); associated alpha is divided out (the stored values
// divide exactly). 8 and 16 bits, contiguous and planar.
inline std::vector<AlphaTiffCase> alphaTiffCases()
{
    const std::array<TiffPixel, 4> straight {
        { { 200, 100, 50, 128 }, { 10, 20, 30, 255 }, { 255, 128, 1, 1 }, { 0, 200, 100, 64 } }
    };
    const std::array<TiffPixel, 4> premultiplied {
        { { 40, 20, 10, 51 }, { 10, 20, 30, 255 }, { 60, 30, 15, 85 }, { 0, 0, 0, 0 } }
    };
    const std::array<TiffPixel, 4> divided {
        { { 200, 100, 50, 51 }, { 10, 20, 30, 255 }, { 180, 90, 45, 85 }, { 0, 0, 0, 0 } }
    };
    std::vector<AlphaTiffCase> cases;
    for (const int bits : { 8, 16 })
        for (const bool planar : { false, true })
        {
            const auto layout = std::to_string (bits) + (planar ? "-bit planar" : "-bit contiguous");
            cases.push_back (
                { "unassociated " + layout, { bits, planar, EXTRASAMPLE_UNASSALPHA, straight }, straight });
            cases.push_back (
                { "associated " + layout, { bits, planar, EXTRASAMPLE_ASSOCALPHA, premultiplied }, divided });
        }
    return cases;
}

// A word of our buffers (alpha, red, green, blue in memory order) as (red, green, blue, alpha).
inline TiffPixel rgbaOfWord (juce::uint32 word)
{
    return { (int) ((word >> 8) & 0xff), (int) ((word >> 16) & 0xff), (int) (word >> 24), (int) (word & 0xff) };
}
// Writes a TIFF byte by byte, little-endian, so that a test can have its tags, strips and their
// places say what it wants.
struct HandWrittenTiff
{
    std::vector<juce::uint8> bytes;

    void put16 (juce::uint32 v)
    {
        bytes.push_back ((juce::uint8) v);
        bytes.push_back ((juce::uint8) (v >> 8));
    }
    void put32 (juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((juce::uint8) (v >> (8 * i)));
    }
    // The byte order and the place of the first directory.
    void header (juce::uint32 firstDirectory)
    {
        bytes.insert (bytes.end(), { 'I', 'I', 42, 0 });
        put32 (firstDirectory);
    }
    // A directory entry; a value of a count that fits in four bytes stands in them (a short one in
    // the first two), else the offset of the values.
    void entry (int tag, int type, juce::uint32 count, juce::uint32 valueOrOffset)
    {
        put16 ((juce::uint32) tag);
        put16 ((juce::uint32) type);
        put32 (count);
        put32 (valueOrOffset);
    }
};
} // namespace tw::test
