/*
 * Turns raw grey or RGB rows and JUCE images into JPEG or PNG bytes held in memory. The JPEG
 * functions end in encodeJpeg, which feeds libjpeg one row at a time. PNGs are put together by
 * hand: pngStart writes the signature and header, rows are filtered and packed by deflateRows, and
 * putChunk frames each piece, so the order of the calls is the order of the chunks in the file. No
 * state is kept between calls.
 */
#include "Encode.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <jpeglib.h>
#include <zlib.h>

namespace twgen
{
namespace
{
Bytes encodeJpeg (const uint8_t* pixels, int width, int height, int components, int quality)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // problems through it.
    cinfo.err = jpeg_std_error (&jerr);
    jpeg_create_compress (&cinfo);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate and grow the memory itself; it belongs to
    // this function afterwards and is released with free below.
    jpeg_mem_dest (&cinfo, &buffer, &size);
    cinfo.image_width = (JDIMENSION) width;
    cinfo.image_height = (JDIMENSION) height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and optimize_coding
    // come after because this call would overwrite them.
    jpeg_set_defaults (&cinfo);
    jpeg_set_quality (&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress (&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // libjpeg advances next_scanline itself, which ends the loop. With width 4 and 3
        // components, row 2 starts at byte 24. The cast is needed because the library's row type
        // is not const, though it only reads the row.
        auto* row = const_cast<JSAMPROW> (pixels + (size_t) cinfo.next_scanline * (size_t) width * (size_t) components);
        jpeg_write_scanlines (&cinfo, &row, 1);
    }
    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    // Buffer and size are final only after jpeg_finish_compress; destroying the compressor does
    // not free the output.
    Bytes out (buffer, buffer + size);
    free (buffer);
    return out;
}

// Appends the high byte first, as PNG requires: 258 becomes 0, 0, 1, 2.
void put32 (Bytes& b, uint32_t v)
{
    b.push_back ((uint8_t) (v >> 24));
    b.push_back ((uint8_t) (v >> 16));
    b.push_back ((uint8_t) (v >> 8));
    b.push_back ((uint8_t) v);
}

void putChunk (Bytes& out, const char* type, const Bytes& data)
{
    put32 (out, (uint32_t) data.size());
    // Marked after the length, since the CRC covers type and data but not the length. With empty
    // data a chunk is still 12 bytes: length, type and CRC.
    const size_t start = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());
    const uLong crc = crc32 (0, out.data() + start, (uInt) (out.size() - start));
    put32 (out, (uint32_t) crc);
}

// Predicts from left (a), above (b) and upper left (c), picking the one nearest to a + b - c. For
// 10, 20, 15 the target is 15, so c wins. Ties go to a, then b; a decoder repeats that order, so
// changing it corrupts pictures.
int paeth (int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// The filtered rows deflated at zlib level `level`, for the IDAT chunk.
Bytes deflateRows (const Bytes& filtered, int level)
{
    // zsize goes in as the room available, here the worst case, and comes back as the bytes used,
    // which the resize then trims to.
    uLongf zsize = compressBound ((uLong) filtered.size());
    Bytes z (zsize);
    compress2 (z.data(), &zsize, filtered.data(), (uLong) filtered.size(), level);
    z.resize (zsize);
    return z;
}

// The PNG signature and header of an 8-bit, deflated, not interlaced image.
Bytes pngStart (int width, int height, int colourType)
{
    Bytes out { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    Bytes ihdr;
    put32 (ihdr, (uint32_t) width);
    put32 (ihdr, (uint32_t) height);
    ihdr.insert (ihdr.end(), { 8, (uint8_t) colourType, 0, 0, 0 });
    putChunk (out, "IHDR", ihdr);
    return out;
}
} // namespace

Bytes encodeGreyJpeg (const uint8_t* grey, int width, int height, int quality)
{
    return encodeJpeg (grey, width, height, 1, quality);
}

Bytes encodeRgbJpeg (const uint8_t* rgb, int width, int height, int quality)
{
    return encodeJpeg (rgb, width, height, 3, quality);
}

// Alpha is dropped rather than blended, so a half-transparent red pixel is stored as plain red.
Bytes encodeImageJpeg (const juce::Image& image, int quality)
{
    const int w = image.getWidth(), h = image.getHeight();
    std::vector<uint8_t> rgb ((size_t) w * (size_t) h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            auto* p = &rgb[((size_t) y * (size_t) w + (size_t) x) * 3];
            p[0] = c.getRed();
            p[1] = c.getGreen();
            p[2] = c.getBlue();
        }
    return encodeRgbJpeg (rgb.data(), w, h, quality);
}

Bytes encodeRgbPhotoPng (const uint8_t* rgb, int width, int height)
{
    const size_t stride = (size_t) width * 3;
    // One extra byte per row holds the filter type: 10 pixels take 31 bytes.
    Bytes filtered ((size_t) height * (stride + 1));
    for (size_t y = 0; y < (size_t) height; ++y)
    {
        const uint8_t* cur = rgb + y * stride;
        const uint8_t* prev = y > 0 ? cur - stride : nullptr;
        uint8_t* d = &filtered[y * (stride + 1)];
        *d++ = 4;
        for (size_t i = 0; i < stride; ++i)
        {
            // Neighbours outside the picture count as 0, and "left" means 3 bytes back, the same
            // channel of the previous pixel.
            const int a = i >= 3 ? cur[i - 3] : 0, b = prev != nullptr ? prev[i] : 0;
            const int c = prev != nullptr && i >= 3 ? prev[i - 3] : 0;
            // The difference wraps at 256: 5 minus a prediction of 10 is stored as 251, and the
            // decoder's addition wraps back.
            d[i] = (uint8_t) (cur[i] - paeth (a, b, c));
        }
    }
    Bytes out = pngStart (width, height, 2); // RGB
    putChunk (out, "IDAT", deflateRows (filtered, 3));
    putChunk (out, "IEND", {});
    return out;
}

Bytes encodePng (const juce::Image& image, size_t padTo)
{
    const int w = image.getWidth(), h = image.getHeight();
    // Unpremultiplied RGBA, then pick the smallest colour type that keeps every value.
    std::vector<uint8_t> rgba ((size_t) w * (size_t) h * 4);
    bool grey = true, opaque = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            auto* p = &rgba[((size_t) y * (size_t) w + (size_t) x) * 4];
            p[0] = c.getRed();
            p[1] = c.getGreen();
            p[2] = c.getBlue();
            p[3] = c.getAlpha();
            // Invisible pixels lose their colour so that they share one palette entry and cannot
            // spoil the grey test.
            if (p[3] == 0)
                p[0] = p[1] = p[2] = 0;
            grey = grey && p[0] == p[1] && p[1] == p[2];
            opaque = opaque && p[3] == 255;
        }
    // Few distinct colours (glyphs: one colour at many opacities) -> an indexed image.
    std::map<uint32_t, int> palette;
    // Stops at the 257th colour; the map is then incomplete, but it is no longer used.
    for (size_t i = 0, n = (size_t) w * (size_t) h; i < n && palette.size() <= 256; ++i)
    {
        const uint8_t* p = &rgba[i * 4];
        palette.emplace ((uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | p[3], 0);
    }
    // Opaque grey needs one byte per pixel anyway, so it skips the palette.
    const bool indexed = palette.size() <= 256 && ! (grey && opaque);
    if (indexed)
    {
        // Numbers follow the map's key order, the same order in which PLTE is written below; the
        // two must stay in step.
        int k = 0;
        for (auto& entry : palette)
            entry.second = k++;
    }

    const int channels = indexed ? 1 : grey ? (opaque ? 1 : 2) : (opaque ? 3 : 4);
    const int colourType = indexed ? 3 : grey ? (opaque ? 0 : 4) : (opaque ? 2 : 6);
    const size_t stride = (size_t) w * (size_t) channels;

    std::vector<uint8_t> plain ((size_t) h * stride);
    for (size_t i = 0, n = (size_t) w * (size_t) h; i < n; ++i)
    {
        const uint8_t* s = &rgba[i * 4];
        uint8_t* d = &plain[i * (size_t) channels];
        if (indexed)
        {
            d[0] = (uint8_t) palette[(uint32_t) s[0] << 24 | (uint32_t) s[1] << 16 | (uint32_t) s[2] << 8 | s[3]];
            continue;
        }
        switch (channels)
        {
        case 1:
            d[0] = s[0];
            break;
        case 2:
            d[0] = s[0];
            d[1] = s[3];
            break;
        case 3:
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            break;
        default:
            std::memcpy (d, s, 4);
            break;
        }
    }

    // Per row, the filter with the smallest sum of absolute values.
    std::vector<uint8_t> filtered;
    filtered.reserve ((size_t) h * (stride + 1));
    std::vector<uint8_t> candidate (stride), best (stride);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* cur = &plain[(size_t) y * stride];
        const uint8_t* prev = y > 0 ? &plain[(size_t) (y - 1) * stride] : nullptr;
        long bestScore = -1;
        int bestType = 0;
        // Palette numbers have no numeric closeness to exploit, so indexed rows keep filter 0.
        for (int type = 0; type < (indexed ? 1 : 5); ++type)
        {
            long score = 0;
            for (size_t i = 0; i < stride; ++i)
            {
                const int a = i >= (size_t) channels ? cur[i - (size_t) channels] : 0;
                const int b = prev != nullptr ? prev[i] : 0;
                const int c = (prev != nullptr && i >= (size_t) channels) ? prev[i - (size_t) channels] : 0;
                int pred = 0;
                switch (type)
                {
                case 1:
                    pred = a;
                    break;
                case 2:
                    pred = b;
                    break;
                case 3:
                    pred = (a + b) / 2;
                    break;
                case 4:
                    pred = paeth (a, b, c);
                    break;
                default:
                    break;
                }
                const uint8_t v = (uint8_t) (cur[i] - pred);
                candidate[i] = v;
                // Bytes count as signed distances from zero: 251 scores 5.
                score += v < 128 ? v : 256 - v;
            }
            // A strict comparison leaves ties with the lower filter number.
            if (bestScore < 0 || score < bestScore)
            {
                bestScore = score;
                bestType = type;
                best = candidate;
            }
        }
        filtered.push_back ((uint8_t) bestType);
        filtered.insert (filtered.end(), best.begin(), best.end());
    }

    Bytes out = pngStart (w, h, colourType);
    if (indexed)
    {
        Bytes plte, trns;
        for (auto& entry : palette)
        {
            plte.push_back ((uint8_t) (entry.first >> 24));
            plte.push_back ((uint8_t) (entry.first >> 16));
            plte.push_back ((uint8_t) (entry.first >> 8));
            trns.push_back ((uint8_t) entry.first);
        }
        putChunk (out, "PLTE", plte);
        // PLTE, tRNS and IDAT must follow in this order; without tRNS a decoder takes the entries
        // as opaque.
        if (! opaque)
            putChunk (out, "tRNS", trns);
    }
    putChunk (out, "IDAT", deflateRows (filtered, 9));
    const size_t endSize = 12;
    // Room is needed for IEND and for the padding chunk's own 12 bytes. At 1000 bytes with padTo
    // 1500 the filler is 476 bytes; with padTo 1010 nothing is added and the file ends at 1012.
    if (padTo >= out.size() + endSize + 12)
    {
        // "twPd": ancillary, private, safe to copy; decoders ignore it.
        Bytes pad (padTo - out.size() - endSize - 12, 0);
        putChunk (out, "twPd", pad);
    }
    putChunk (out, "IEND", {});
    return out;
}
} // namespace twgen
