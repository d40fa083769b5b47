#pragma once
// A small photo in each format the program reads, and the damages a test makes of it: a broken
// compressed stream, a file cut short, changed bytes in the compressed data.
#include "imagecore/ImageFixtures.h"
#include "imagecore/TiffFixtures.h"
#include "imagecore/codecs/TiffRgbaRead.h"
#include <tiffio.h>
#include <cstring>
#include <functional>

namespace tw::test::damaged
{

constexpr int photoWidth = 96, photoHeight = 64;

// Colour with a little hash noise, so that every format's compressed data is long enough to damage.
inline void photoPixel (int x, int y, juce::uint8* p)
{
    const auto noise = ((juce::uint32) x * 73856093u ^ (juce::uint32) y * 19349663u) % 23u;
    p[0] = (juce::uint8) (x * 2 + (int) noise);
    p[1] = (juce::uint8) (y * 3 + (int) noise);
    p[2] = (juce::uint8) ((x + y) * 2);
}

inline Bytes soundJpeg()
{
    tw::test::JpegRecipe recipe;
    recipe.width = photoWidth;
    recipe.height = photoHeight;
    recipe.pixel = photoPixel;
    return tw::test::makeJpeg (recipe);
}

inline Bytes soundPng()
{
    tw::test::PngRecipe recipe;
    recipe.width = photoWidth;
    recipe.height = photoHeight;
    for (int y = 0; y < photoHeight; ++y)
    {
        Bytes row ((size_t) photoWidth * 3);
        for (int x = 0; x < photoWidth; ++x)
            photoPixel (x, y, row.data() + (size_t) x * 3);
        recipe.rows.push_back (row);
    }
    return tw::test::makePng (recipe);
}

inline Bytes soundGif()
{
    std::vector<int> indices;
    for (int y = 0; y < photoHeight; ++y)
        for (int x = 0; x < photoWidth; ++x)
        {
            juce::uint8 p[3];
            photoPixel (x, y, p);
            indices.push_back ((p[0] ^ p[1]) & 3);
        }
    return tw::test::makeGif (photoWidth, photoHeight, { 0x102030, 0x80c040, 0xf0e0d0, 0x4060a0 }, indices);
}

// Deflate-compressed strips of eight rows, as many programs write them.
inline Bytes soundTiff (const juce::File& scratch)
{
    TIFF* t = TIFFOpen (scratch.getFullPathName().toRawUTF8(), "w");
    if (t == nullptr)
        return {};
    TIFFSetField (t, TIFFTAG_IMAGEWIDTH, (uint32_t) photoWidth);
    TIFFSetField (t, TIFFTAG_IMAGELENGTH, (uint32_t) photoHeight);
    TIFFSetField (t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField (t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField (t, TIFFTAG_ROWSPERSTRIP, (uint32_t) 8);
    Bytes row ((size_t) photoWidth * 3);
    for (int y = 0; y < photoHeight; ++y)
    {
        for (int x = 0; x < photoWidth; ++x)
            photoPixel (x, y, row.data() + (size_t) x * 3);
        TIFFWriteScanline (t, row.data(), (uint32_t) y, 0);
    }
    TIFFClose (t);
    juce::MemoryBlock data;
    scratch.loadFileAsData (data);
    const auto* p = static_cast<const juce::uint8*> (data.getData());
    return Bytes (p, p + data.getSize());
}

// An uncompressed TIFF whose directory comes before its strips (as cameras and scanners write
// them), so that a copy cut short keeps its directory: strips of eight rows.
inline Bytes directoryFirstTiff()
{
    constexpr int rowsPerStrip = 8, strips = photoHeight / rowsPerStrip, entries = 10;
    const juce::uint32 stripBytes = (juce::uint32) photoWidth * 3 * rowsPerStrip;
    const juce::uint32 ifd = 8, ifdEnd = ifd + 2 + entries * 12 + 4;
    const juce::uint32 bitsAt = ifdEnd, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * strips,
                       dataAt = countsAt + 4 * strips;
    HandWrittenTiff t;
    t.header (ifd);
    t.put16 (entries);
    t.entry (256, 4, 1, photoWidth);
    t.entry (257, 4, 1, photoHeight);
    t.entry (258, 3, 3, bitsAt);
    t.entry (259, 3, 1, 1); // no compression
    t.entry (262, 3, 1, 2); // RGB
    t.entry (273, 4, strips, offsetsAt);
    t.entry (277, 3, 1, 3); // samples a pixel
    t.entry (278, 4, 1, rowsPerStrip);
    t.entry (279, 4, strips, countsAt);
    t.entry (284, 3, 1, 1); // contiguous
    t.put32 (0);
    for (int i = 0; i < 3; ++i)
        t.put16 (8);
    for (int s = 0; s < strips; ++s)
        t.put32 (dataAt + (juce::uint32) s * stripBytes);
    for (int s = 0; s < strips; ++s)
        t.put32 (stripBytes);
    for (int y = 0; y < photoHeight; ++y)
        for (int x = 0; x < photoWidth; ++x)
        {
            juce::uint8 p[3];
            photoPixel (x, y, p);
            t.bytes.insert (t.bytes.end(), p, p + 3);
        }
    return t.bytes;
}

// Where each format's compressed pixel data lies in the sound file: [begin, end).
struct Span
{
    size_t begin = 0, end = 0;
};

inline Span jpegScan (const Bytes& jpeg)
{
    for (size_t i = 2; i + 4 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xda)
            return { i + 2 + (size_t) ((jpeg[i + 2] << 8) | jpeg[i + 3]), jpeg.size() - 2 };
    return {};
}

inline Span pngData (const Bytes& png)
{
    for (size_t at = 8; at + 12 <= png.size();)
    {
        const size_t length =
            ((size_t) png[at] << 24) | ((size_t) png[at + 1] << 16) | ((size_t) png[at + 2] << 8) | png[at + 3];
        if (std::memcmp (png.data() + at + 4, "IDAT", 4) == 0)
            return { at + 8, at + 8 + length };
        at += 12 + length;
    }
    return {};
}

// The IDAT chunk's check sum made right again, so that only the compressed stream is broken.
inline void fixPngCrc (Bytes& png)
{
    const auto span = pngData (png);
    const auto crc = tw::test::pngChunkCrc (png.data() + span.begin - 4, span.end - span.begin + 4);
    for (int i = 0; i < 4; ++i)
        png[span.end + (size_t) i] = (juce::uint8) (crc >> (24 - 8 * i));
}

inline Span gifData (const Bytes& gif)
{
    // Header, screen, four-colour table, image descriptor, code size.
    const size_t begin = 13 + 12 + 10 + 1;
    return { begin, gif.size() - 2 };
}

inline Span tiffStrips (const juce::File& file)
{
    Span span;
    const tw::ScopedTiffMessages quiet;
    TIFF* t = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    if (t == nullptr)
        return span;
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    TIFFGetField (t, TIFFTAG_STRIPOFFSETS, &offsets);
    TIFFGetField (t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    const auto strips = TIFFNumberOfStrips (t);
    span.begin = (size_t) offsets[0];
    span.end = (size_t) (offsets[strips - 1] + counts[strips - 1]);
    TIFFClose (t);
    return span;
}

// Offsets of the TIFF's strips, to break one where it starts.
inline std::vector<size_t> tiffStripStarts (const juce::File& file)
{
    std::vector<size_t> starts;
    const tw::ScopedTiffMessages quiet;
    if (TIFF* t = TIFFOpen (file.getFullPathName().toRawUTF8(), "r"))
    {
        uint64_t* offsets = nullptr;
        TIFFGetField (t, TIFFTAG_STRIPOFFSETS, &offsets);
        for (uint32_t s = 0; s < TIFFNumberOfStrips (t); ++s)
            starts.push_back ((size_t) offsets[s]);
        TIFFClose (t);
    }
    return starts;
}

// One damage of one format's sound file (the file it was read from beside it, for TIFF strips),
// and what the warning says of it.
struct DamageCase
{
    const char* format;
    const char* damage;
    std::function<void (Bytes&, const juce::File&)> apply;
    const char* says;
};

inline std::vector<DamageCase> damageCases()
{
    const auto cutInHalf = [] (Bytes& b, const juce::File&) { b.resize (b.size() / 2); };
    return {
        // The compressed stream broken with its check sum made right again: the rows before the
        // break are kept, and the rest is filled in.
        { "png", "broken stream",
          [] (Bytes& b, const juce::File&)
          {
              const auto s = pngData (b);
              for (size_t i = s.begin + (s.end - s.begin) / 2; i < s.begin + (s.end - s.begin) / 2 + 24; ++i)
                  b[i] = 0xff;
              fixPngCrc (b);
          },
          "could be read" },
        { "png", "cut short", cutInHalf, "could be read" },
        { "png", "changed bytes",
          [] (Bytes& b, const juce::File&)
          {
              const auto s = pngData (b);
              for (size_t i = s.begin + 40; i < s.end; i += 97)
                  b[i] ^= 0x5a;
              fixPngCrc (b);
          },
          "is damaged" },
        { "jpg", "broken stream",
          [] (Bytes& b, const juce::File&)
          {
              // Stuffed 0xff bytes: a run of one bits, which is no Huffman code.
              const auto s = jpegScan (b);
              for (size_t i = s.begin + (s.end - s.begin) / 3; i < s.begin + (s.end - s.begin) / 3 + 40; i += 2)
              {
                  b[i] = 0xff;
                  b[i + 1] = 0x00;
              }
          },
          "is damaged" },
        { "jpg", "cut short", cutInHalf, "could be read" },
        // Changes spread through the scan: with the whole file in memory, the decoder's fast road
        // passes over bad codes silently.
        { "jpg", "changed scan bytes",
          [] (Bytes& b, const juce::File&)
          {
              const auto s = jpegScan (b);
              for (size_t i = s.begin + 10; i < s.end; i += 13)
                  if (b[i] != 0xff && b[i] != 0x00 && (b[i] ^ 0x24) != 0xff)
                      b[i] ^= 0x24;
          },
          "is damaged" },
        { "gif", "broken stream",
          [] (Bytes& b, const juce::File&)
          {
              // The second sub-block's length says the data ends there.
              b[gifData (b).begin + 256] = 0;
          },
          "could be read" },
        { "gif", "cut short", cutInHalf, "could be read" },
        { "gif", "changed bytes",
          [] (Bytes& b, const juce::File&)
          {
              // A code past the table's end three sub-blocks in.
              const auto at = gifData (b).begin + 3 * 256 + 10;
              b[at] = 0xff;
              b[at + 1] = 0xff;
          },
          "could be read" },
        { "tif", "broken stream",
          [] (Bytes& b, const juce::File& sound)
          {
              const auto starts = tiffStripStarts (sound);
              b[starts[3]] = 0x00; // the strip's deflate header
              b[starts[3] + 1] = 0x00;
          },
          "is damaged" },
        // libtiff writes its directory last, so a cut copy of its file has none left and cannot be
        // read at all; a file whose directory comes first keeps what was read.
        { "tif", "cut short",
          [] (Bytes& b, const juce::File&)
          {
              b = directoryFirstTiff();
              // Three and a half strips of eight rows are left.
              b.resize (b.size() - (size_t) photoWidth * 3 * 36);
          },
          "only 24 of its 64 rows could be read" },
        { "tif", "changed bytes",
          [] (Bytes& b, const juce::File& sound)
          {
              for (const auto start : tiffStripStarts (sound))
                  if (start > tiffStripStarts (sound)[4])
                      b[start] ^= 0x77;
          },
          "is damaged" },
    };
}

// The sound photo of a format ("jpg", "png", "gif", "tif"); scratch is where libtiff writes.
inline Bytes soundPhoto (const juce::String& format, const juce::File& scratch)
{
    if (format == "jpg")
        return soundJpeg();
    if (format == "png")
        return soundPng();
    if (format == "gif")
        return soundGif();
    return soundTiff (scratch);
}
} // namespace tw::test::damaged
