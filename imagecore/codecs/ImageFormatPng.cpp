// PNG through libpng, with its allocations bounded and the resolution carried both ways.
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/ImageFormatsInternal.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

// libpng reports errors through longjmp. Every function that calls setjmp below creates its C++
// objects before the setjmp and only plain values after it, so a jump never skips a destructor.

namespace tw
{
using formats::readExactly;

namespace
{
//==============================================================================
struct PngStreams
{
    juce::InputStream* in = nullptr;
    juce::OutputStream* out = nullptr;
    // While the pixels are read: the rows finished (of the last pass of an interlaced file), and
    // those finished when the library first complained about the data (-1 before any).
    bool readingPixels = false;
    bool interlaced = false;
    int pass = 0;
    int rowsDone = 0;
    int rowsAtFirstComplaint = -1;
    bool complained = false;
};

void pngRowDone (png_structp png, png_uint_32 row, int pass)
{
    auto* s = static_cast<PngStreams*> (png_get_io_ptr (png));
    // The row number is that of the next row; an interlaced file has its rows whole only in its
    // last pass.
    s->pass = pass;
    if (pass >= 6 || ! s->interlaced)
        s->rowsDone = (int) row;
}

// A complaint about the pixel data (a warning the library reads on past, or the error that
// stops it) while the pixels are read.
void pngNoteComplaint (png_structp png)
{
    auto* s = static_cast<PngStreams*> (png_get_io_ptr (png));
    if (s == nullptr || ! s->readingPixels || s->complained)
        return;
    s->complained = true;
    // Before the last pass of an interlaced file no row is whole yet.
    s->rowsAtFirstComplaint = s->interlaced && s->pass < 6 ? -1 : s->rowsDone;
}

void pngReadFromStream (png_structp png, png_bytep data, png_size_t length)
{
    auto* s = static_cast<PngStreams*> (png_get_io_ptr (png));
    if (length > (png_size_t) 0x7fffffff || s->in->read (data, (int) length) != (int) length)
        png_error (png, "read error");
}

void pngWriteToStream (png_structp png, png_bytep data, png_size_t length)
{
    auto* s = static_cast<PngStreams*> (png_get_io_ptr (png));
    if (! s->out->write (data, length))
        png_error (png, "write error");
}

void pngFlush (png_structp) {}

void pngSilentWarning (png_structp png, png_const_charp message)
{
    // libpng reports a chunk longer than the limit below only as a warning (a "benign" error)
    // and then allocates its declared length all the same; that one is fatal here.
    if (message != nullptr && std::strstr (message, "chunk data is too large") != nullptr)
        png_error (png, message);
    // Past the header, a warning is about damaged or missing pixel data ("Not enough image data",
    // a bad check sum the library reads past): the picture says so.
    pngNoteComplaint (png);
}

// libpng allocates an ancillary chunk's declared length before reading it, so a tiny file can
// ask for gigabytes. No chunk we care about comes near these limits (pixels stream through
// zlib, not through one chunk buffer).
constexpr png_alloc_size_t pngChunkMallocMax = 8 * 1024 * 1024;
constexpr png_uint_32 pngChunkCacheMax = 1000;

thread_local std::size_t largestPngReaderAllocation = 0;

png_voidp pngMalloc (png_structp, png_alloc_size_t size)
{
    largestPngReaderAllocation = std::max (largestPngReaderAllocation, (std::size_t) size);
    return std::malloc (size);
}

void pngFree (png_structp, png_voidp p)
{
    std::free (p);
}
void pngErrorExit (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void premultiplyRows (juce::Image::BitmapData& bitmap, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y)
    {
        auto* p = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y));
        for (int x = 0; x < bitmap.width; ++x)
            p[x].premultiply();
    }
}

// The rows an interlaced file gives are known only once its last pass is through.
void notePngDamage (juce::Image& image, const PngStreams& s)
{
    auto* props = image.getProperties();
    props->set (damagedRowsProperty, s.rowsAtFirstComplaint);
    props->set (damagedRowsArrivedProperty, s.interlaced && s.pass < 6 ? -1 : s.rowsDone);
}

juce::Image decodePng (juce::InputStream& in)
{
    PngStreams streams;
    streams.in = &in;
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> bitmap;
    std::vector<png_bytep> rows;

    largestPngReaderAllocation = 0;
    png_structp png = png_create_read_struct_2 (PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngSilentWarning, nullptr,
                                                pngMalloc, pngFree);
    if (png == nullptr)
        return {};
    png_set_chunk_malloc_max (png, pngChunkMallocMax);
    png_set_chunk_cache_max (png, pngChunkCacheMax);
    png_infop info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

    volatile bool pixelsStarted = false;
    volatile bool hasAlpha = false;

    if (setjmp (png_jmpbuf (png)) != 0)
    {
        // An error in the pixel data keeps the image with whatever rows arrived, and says so.
        if (pixelsStarted && hasAlpha && bitmap != nullptr)
            premultiplyRows (*bitmap, 0, bitmap->height);
        if (pixelsStarted)
        {
            pngNoteComplaint (png);
            notePngDamage (image, streams);
        }
        bitmap.reset();
        png_destroy_read_struct (&png, &info, nullptr);
        return pixelsStarted ? image : juce::Image();
    }

    png_set_read_fn (png, &streams, pngReadFromStream);
    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    if (! isAcceptableImageSize (width, height))
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return {};
    }

    png_uint_32 ppuX = 0, ppuY = 0;
    int unit = 0;
    const bool hasPhys = png_get_pHYs (png, info, &ppuX, &ppuY, &unit) != 0;

    hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb (png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8 (png);
    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha (png);
    if (bitDepth < 8)
        png_set_packing (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    png_set_bgr (png);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);

    const int channels = png_get_channels (png, info);
    if (channels != (hasAlpha ? 4 : 3) || png_get_rowbytes (png, info) != (png_size_t) width * (png_size_t) channels)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return {};
    }

    image = juce::Image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, true);
    auto* props = image.getProperties();
    if (hasPhys && unit == PNG_RESOLUTION_METER)
    {
        props->set ("resX", (double) ((float) ppuX / 39.3701f));
        props->set ("resY", (double) ((float) ppuY / 39.3701f));
    }
    props->set ("originalImageHadAlpha", (bool) hasAlpha);

    bitmap = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::readWrite);
    if (bitmap->pixelStride != channels)
        png_error (png, "unexpected pixel layout");

    rows.resize (height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = bitmap->getLinePointer ((int) y);

    pixelsStarted = true;
    streams.interlaced = interlace != PNG_INTERLACE_NONE;
    streams.readingPixels = true;
    png_set_read_status_fn (png, pngRowDone);
    png_read_image (png, rows.data());
    png_read_end (png, nullptr);
    if (streams.complained)
        notePngDamage (image, streams);

    if (hasAlpha)
        premultiplyRows (*bitmap, 0, bitmap->height);
    bitmap.reset();
    png_destroy_read_struct (&png, &info, nullptr);
    return image;
}

png_uint_32 pixelsPerMetre (const juce::var& value)
{
    const float dpi = value.isVoid() ? 72.0f : (float) (double) value;
    // Rounded, not truncated: 72 dpi is 2834.65 pixels per metre and is written as 2835.
    const double ppm = std::round ((double) dpi * 39.3701);
    if (! (ppm > 0.0))
        return 0;
    return ppm >= 2147483647.0 ? 0x7fffffffu : (png_uint_32) ppm;
}

bool encodePng (const juce::Image& image, juce::OutputStream& out)
{
    PngStreams streams;
    streams.out = &out;
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    const bool hasAlpha = image.hasAlphaChannel();
    const int width = image.getWidth();
    juce::HeapBlock<juce::uint8> rowBuffer ((size_t) width * 4);
    auto* props = image.getProperties();
    const volatile png_uint_32 ppmX = pixelsPerMetre (props != nullptr ? (*props)["resX"] : juce::var());
    const volatile png_uint_32 ppmY = pixelsPerMetre (props != nullptr ? (*props)["resY"] : juce::var());

    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngSilentWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_set_write_fn (png, &streams, pngWriteToStream, pngFlush);
    // zlib level 6 with run-length matching, every row filter tried per row (libpng's adaptive
    // choice). On a 24-megapixel photograph this gives a slightly smaller file than libpng's
    // defaults (level 6, filtered strategy) in about a seventh of the time: after filtering a
    // photograph's rows, the long-distance matches the full search looks for are rare.
    png_set_compression_level (png, 6);
    png_set_compression_strategy (png, Z_RLE);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) image.getHeight(), 8,
                  hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    png_color_8 sigBit;
    sigBit.red = sigBit.green = sigBit.blue = sigBit.alpha = 8;
    sigBit.gray = 0;
    png_set_sBIT (png, info, &sigBit);
    png_set_pHYs (png, info, ppmX, ppmY, PNG_RESOLUTION_METER);
    png_write_info (png, info);
    png_set_bgr (png);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto* d = rowBuffer.get();
        if (! hasAlpha && image.getFormat() == juce::Image::RGB && src.pixelStride == 3)
        {
            std::memcpy (d, src.getLinePointer (y), (size_t) width * 3);
        }
        else if (image.getFormat() == juce::Image::ARGB && src.pixelStride == 4)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
            for (int x = 0; x < width; ++x, d += 4)
            {
                auto px = p[x];
                px.unpremultiply();
                d[0] = px.getBlue();
                d[1] = px.getGreen();
                d[2] = px.getRed();
                d[3] = px.getAlpha();
            }
        }
        else
        {
            for (int x = 0; x < width; ++x)
            {
                const auto c = src.getPixelColour (x, y);
                *d++ = c.getBlue();
                *d++ = c.getGreen();
                *d++ = c.getRed();
                if (hasAlpha)
                    *d++ = c.getAlpha();
            }
        }
        png_write_row (png, rowBuffer.get());
    }

    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return true;
}

} // namespace

//==============================================================================
bool PNGImageFormat::canUnderstand (juce::InputStream& in)
{
    char h[4];
    return readExactly (in, h, 4) && h[1] == 'P' && h[2] == 'N' && h[3] == 'G';
}

bool PNGImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("png");
}

juce::Image PNGImageFormat::decodeImage (juce::InputStream& in)
{
    return decodePng (in);
}

bool PNGImageFormat::writeImageToStream (const juce::Image& image, juce::OutputStream& out)
{
    return image.isValid() && encodePng (image, out);
}

std::size_t lastPngDecodeLargestAllocation() noexcept
{
    return largestPngReaderAllocation;
}

} // namespace tw
