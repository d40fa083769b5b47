#pragma once
// Small image files made directly with libjpeg and libpng (and a literal-code GIF writer), so
// the readers can be tested on layouts our own writers never produce.
#include <JuceHeader.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "imagecore/codecs/ImageFormats.h"

namespace tw::test
{
using Bytes = std::vector<juce::uint8>;

struct JpegMarker
{
    int code;
    Bytes payload;
};

struct JpegRecipe
{
    int width = 16, height = 8;
    J_COLOR_SPACE inputSpace = JCS_RGB; // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    int components = 3;
    bool progressive = false;
    bool writeJfif = true;
    bool writeAdobe = true; // only matters for CMYK
    int densityUnit = 1, xDensity = 72, yDensity = 72;
    int quality = 90;
    int lumaH = 0, lumaV = 0;        // sampling factors of the first component; 0 keeps the library's
    int restartRows = 0;             // a restart marker after every this many rows of blocks (0: none)
    std::vector<JpegMarker> markers; // written after the JFIF segment
    // Fills one pixel's components (x, y, out).
    std::function<void (int, int, juce::uint8*)> pixel = [] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (x * 16);
        p[1] = (juce::uint8) (y * 32);
        p[2] = 128;
    };
};

inline Bytes makeJpeg (const JpegRecipe& recipe)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error (&jerr);
    jpeg_create_compress (&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest (&cinfo, &out, &outSize);
    cinfo.image_width = (JDIMENSION) recipe.width;
    cinfo.image_height = (JDIMENSION) recipe.height;
    cinfo.input_components = recipe.components;
    cinfo.in_color_space = recipe.inputSpace;
    jpeg_set_defaults (&cinfo);
    if (recipe.inputSpace == JCS_CMYK)
        jpeg_set_colorspace (&cinfo, JCS_CMYK);
    cinfo.write_JFIF_header = recipe.writeJfif ? TRUE : FALSE;
    cinfo.write_Adobe_marker = (recipe.inputSpace == JCS_CMYK && recipe.writeAdobe) ? TRUE : FALSE;
    cinfo.density_unit = (UINT8) recipe.densityUnit;
    cinfo.X_density = (UINT16) recipe.xDensity;
    cinfo.Y_density = (UINT16) recipe.yDensity;
    jpeg_set_quality (&cinfo, recipe.quality, TRUE);
    if (recipe.lumaH > 0 && recipe.lumaV > 0)
    {
        cinfo.comp_info[0].h_samp_factor = recipe.lumaH;
        cinfo.comp_info[0].v_samp_factor = recipe.lumaV;
    }
    if (recipe.progressive)
        jpeg_simple_progression (&cinfo);
    cinfo.restart_in_rows = recipe.restartRows;
    jpeg_start_compress (&cinfo, TRUE);
    for (const auto& m : recipe.markers)
        jpeg_write_marker (&cinfo, m.code, m.payload.data(), (unsigned) m.payload.size());
    std::vector<juce::uint8> row ((size_t) recipe.width * (size_t) recipe.components);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const int y = (int) cinfo.next_scanline;
        for (int x = 0; x < recipe.width; ++x)
            recipe.pixel (x, y, row.data() + x * recipe.components);
        JSAMPROW r = row.data();
        jpeg_write_scanlines (&cinfo, &r, 1);
    }
    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    Bytes result (out, out + outSize);
    free (out);
    return result;
}

struct PngRecipe
{
    int width = 4, height = 3;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes trns; // palette alphas, or for grey/RGB: the 16-bit key below
    bool trnsKey = false;
    png_color_16 trnsColour {};
    bool phys = false;
    png_uint_32 physX = 0, physY = 0;
    int physUnit = PNG_RESOLUTION_METER;
    // Raw rows in the file's own layout (packed samples, big-endian 16-bit).
    std::vector<Bytes> rows;
};

inline void pngAppend (png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<Bytes*> (png_get_io_ptr (png));
    out->insert (out->end(), data, data + n);
}

inline Bytes makePng (const PngRecipe& recipe)
{
    Bytes out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }
    png_set_write_fn (png, &out, pngAppend, nullptr);
    png_set_IHDR (png, info, (png_uint_32) recipe.width, (png_uint_32) recipe.height, recipe.bitDepth,
                  recipe.colourType, recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (! recipe.palette.empty())
        png_set_PLTE (png, info, recipe.palette.data(), (int) recipe.palette.size());
    if (! recipe.trns.empty())
        png_set_tRNS (png, info, recipe.trns.data(), (int) recipe.trns.size(), nullptr);
    if (recipe.trnsKey)
        png_set_tRNS (png, info, nullptr, 0, &recipe.trnsColour);
    if (recipe.phys)
        png_set_pHYs (png, info, recipe.physX, recipe.physY, recipe.physUnit);
    png_write_info (png, info);
    const int passes = png_set_interlace_handling (png);
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& r : recipe.rows)
            png_write_row (png, const_cast<png_bytep> (r.data()));
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
}

// A GIF whose LZW stream uses only literal codes (a clear code before the table would grow),
// which every decoder must accept.
inline Bytes makeGif (int width, int height, const std::vector<juce::uint32>& paletteRgb,
                      const std::vector<int>& indices, int transparentIndex = -1, bool interlaced = false)
{
    Bytes g;
    auto put16 = [&] (int v)
    {
        g.push_back ((juce::uint8) (v & 0xff));
        g.push_back ((juce::uint8) (v >> 8));
    };
    for (char c : { 'G', 'I', 'F', '8', '9', 'a' })
        g.push_back ((juce::uint8) c);
    put16 (width);
    put16 (height);
    g.push_back (0x80 | 0x70 | 1); // global table of 4 colours
    g.push_back (0);
    g.push_back (0);
    for (int i = 0; i < 4; ++i)
    {
        const juce::uint32 c = i < (int) paletteRgb.size() ? paletteRgb[(size_t) i] : 0;
        g.push_back ((juce::uint8) (c >> 16));
        g.push_back ((juce::uint8) (c >> 8));
        g.push_back ((juce::uint8) c);
    }
    if (transparentIndex >= 0)
    {
        const juce::uint8 gce[] = { '!', 0xf9, 4, 1, 0, 0, (juce::uint8) transparentIndex, 0 };
        g.insert (g.end(), gce, gce + sizeof (gce));
    }
    g.push_back (',');
    put16 (0);
    put16 (0);
    put16 (width);
    put16 (height);
    g.push_back (interlaced ? 0x40 : 0);

    const int minCodeSize = 2, clearCode = 4, endCode = 5, codeBits = 3;
    g.push_back ((juce::uint8) minCodeSize);
    Bytes stream;
    juce::uint32 acc = 0;
    int bits = 0;
    auto emit = [&] (int code)
    {
        acc |= (juce::uint32) code << bits;
        bits += codeBits;
        while (bits >= 8)
        {
            stream.push_back ((juce::uint8) (acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    emit (clearCode);
    for (int idx : indices)
    {
        // Each literal after the first adds a table entry; clear before the code size grows.
        if (sinceClear == 2)
        {
            emit (clearCode);
            sinceClear = 0;
        }
        emit (idx);
        ++sinceClear;
    }
    emit (endCode);
    if (bits > 0)
        stream.push_back ((juce::uint8) (acc & 0xff));
    for (size_t i = 0; i < stream.size(); i += 255)
    {
        const size_t n = std::min<size_t> (255, stream.size() - i);
        g.push_back ((juce::uint8) n);
        g.insert (g.end(), stream.begin() + (long) i, stream.begin() + (long) (i + n));
    }
    g.push_back (0);
    g.push_back (';');
    return g;
}

inline Bytes toBytes (const std::string& s)
{
    return Bytes (s.begin(), s.end());
}

inline juce::Image decodeBytes (const Bytes& b)
{
    return tw::loadImageFrom (b.data(), b.size());
}

// The CRC of a PNG chunk (its type and data).
inline juce::uint32 pngChunkCrc (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A small real PNG whose header chunk is rewritten to declare width x height (its CRC made good):
// the pixel data runs out after a few rows, which a decoder that trusts the header still answers
// with a picture of the full declared size.
inline Bytes pngDeclaring (int width, int height)
{
    PngRecipe recipe;
    for (int y = 0; y < recipe.height; ++y)
        recipe.rows.push_back (Bytes ((size_t) recipe.width * 3, (juce::uint8) (60 * y)));
    auto png = makePng (recipe);
    auto put32 = [&png] (size_t at, juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            png[at + (size_t) i] = (juce::uint8) (v >> (24 - 8 * i));
    };
    put32 (16, (juce::uint32) width);
    put32 (20, (juce::uint32) height);
    put32 (29, pngChunkCrc (png.data() + 12, 17));
    return png;
}

// The same for a JPEG: a small real file (baseline or progressive) whose frame header declares
// width x height.
inline Bytes jpegDeclaring (int width, int height, bool progressive = false)
{
    JpegRecipe recipe;
    recipe.progressive = progressive;
    auto jpeg = makeJpeg (recipe);
    for (size_t i = 2; i + 9 <= jpeg.size(); ++i)
    {
        if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2))
        {
            jpeg[i + 5] = (juce::uint8) (height >> 8);
            jpeg[i + 6] = (juce::uint8) height;
            jpeg[i + 7] = (juce::uint8) (width >> 8);
            jpeg[i + 8] = (juce::uint8) width;
            return jpeg;
        }
    }
    return {};
}

// The marker segments of a JPEG up to the start of scan: (code, payload).
inline std::vector<JpegMarker> listJpegSegments (const void* data, size_t size)
{
    std::vector<JpegMarker> result;
    const auto* d = static_cast<const juce::uint8*> (data);
    size_t pos = 2;
    while (pos + 4 <= size && d[pos] == 0xff)
    {
        const int code = d[pos + 1];
        const size_t len = ((size_t) d[pos + 2] << 8) | d[pos + 3];
        if (len < 2 || pos + 2 + len > size)
            break;
        result.push_back ({ code, Bytes (d + pos + 4, d + pos + 2 + len) });
        if (code == 0xda)
            break;
        pos += 2 + len;
    }
    return result;
}

inline juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace tw::test
