/*
 * Reads and writes PNG, JPEG and a raw JRA block, reads GIF, and finds the format from a stream's
 * first bytes or a file's extension. loadImageFrom picks a format and hands it the rewound stream.
 * Resolution, an alpha flag and JPEG segments travel as named properties of the image, which is
 * how they survive from a decoder to an encoder. Decoders check the dimensions before they
 * allocate the image; a bad header gives a null image, while damage in the pixels keeps what was
 * decoded.
 */
#include "imagecore/ImageFormats.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

// libjpeg and libpng report errors through longjmp. Every function that calls setjmp below
// creates its C++ objects before the setjmp and only plain values after it, so a jump never
// skips a destructor.

namespace tw
{
bool isAcceptableImageSize (juce::int64 width, juce::int64 height) noexcept
{
    // The sides are limited first, so their product fits 64 bits and later casts to int keep their
    // value.
    return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff &&
           width * height <= maxImageFilePixels;
}

bool jraBlockIsPlausible (juce::int64 promisedBytes, juce::int64 availableBytes) noexcept
{
    // With nothing left to read, up to 65536 promised bytes still pass; with 1000000 left, up to
    // 2065536 do. A block of which at least half arrived is therefore accepted.
    return promisedBytes <= 2 * juce::jmax ((juce::int64) 0, availableBytes) + 65536;
}

namespace
{
bool readExactly (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}

// A JPEG with more scans than this is refused: real progressive files have about ten, and
// thousands of tiny scans make the decoder redo the whole image each time.
constexpr int maxJpegScans = 1000;

//==============================================================================
struct JpegErrorManager
{
    // Must stay the first member: libjpeg is given the address of pub, and jpegErrorExit casts it
    // back to the whole structure.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return. It jumps to the setjmp of the function that
// is decoding or encoding.
void jpegErrorExit (j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*> (cinfo->err);
    std::longjmp (err->jump, 1);
}

void jpegSilentMessage (j_common_ptr) {}

void setUpJpegErrors (JpegErrorManager& err)
{
    // The defaults go in first, since this call would overwrite the two handlers set below.
    jpeg_std_error (&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegSilentMessage;
}

// libjpeg calls this while it works, also between the scans of a progressive file, so the scan
// limit can stop a decode that is under way.
void jpegProgress (j_common_ptr cinfo)
{
    if (cinfo->is_decompressor)
    {
        auto* d = reinterpret_cast<j_decompress_ptr> (cinfo);
        if (d->input_scan_number > maxJpegScans)
            jpegErrorExit (cinfo);
    }
}

//==============================================================================
// Converting a decoded CMYK row into the blue-green-red bytes of an RGB image. Files with an
// Adobe segment (Photoshop and most tools since) store the inks inverted.
void cmykRowToBgr (const juce::uint8* src, juce::uint8* dest, int width, bool adobeInverted)
{
    for (int x = 0; x < width; ++x, src += 4, dest += 3)
    {
        int c = src[0], m = src[1], y = src[2], k = src[3];
        if (! adobeInverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now each value is the amount of light the ink lets through.
        dest[2] = (juce::uint8) ((c * k + 127) / 255);
        dest[1] = (juce::uint8) ((m * k + 127) / 255);
        dest[0] = (juce::uint8) ((y * k + 127) / 255);
    }
}

struct JpegDecodeResult
{
    // The image and the number of input bytes used, from which decodeImage sets the stream's
    // position.
    juce::Image image;
    size_t bytesConsumed = 0;
};

// Decodes the whole file held in memory; the null image when the headers are bad.
void decodeJpegInto (const juce::uint8* data, size_t size, JpegDecodeResult& result)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    std::vector<JSAMPROW> rows;
    juce::HeapBlock<juce::uint8> cmykRow;
    std::unique_ptr<juce::Image::BitmapData> bitmap;

    std::memset (&cinfo, 0, sizeof (cinfo));
    setUpJpegErrors (err);
    cinfo.err = &err.pub;
    progress.progress_monitor = jpegProgress;

    // Rows decoded when an error stops the decoder; the others are cleared.
    volatile int rowsDone = 0;
    // Both flags change after the setjmp and are read after a jump; without volatile their values
    // would be indeterminate then. created says whether there is a decoder to destroy.
    volatile bool created = false;

    if (setjmp (err.jump) != 0)
    {
        if (created)
        {
            if (result.image.isValid())
            {
                // The image was allocated without clearing, so rows that were not decoded hold
                // leftover memory until they are zeroed here.
                for (int y = rowsDone; y < result.image.getHeight(); ++y)
                    std::memset (bitmap->getLinePointer (y), 0, (size_t) bitmap->lineStride);
            }
            jpeg_destroy_decompress (&cinfo);
        }
        bitmap.reset();
        // After an error the place where the JPEG ends is unknown, so the whole input counts as
        // used.
        result.bytesConsumed = size;
        return;
    }

    jpeg_create_decompress (&cinfo);
    created = true;
    // Creating the decoder clears the structure while keeping err, so the progress hook can be set
    // only afterwards.
    cinfo.progress = &progress;
    jpeg_mem_src (&cinfo, data, (unsigned long) size);

    // Markers have to be asked for before the header is read, or libjpeg skips them. 0xffff is
    // long enough to keep a segment whole.
    jpeg_save_markers (&cinfo, JPEG_COM, 0xffff);
    for (int i = 0; i < 16; ++i)
        jpeg_save_markers (&cinfo, JPEG_APP0 + i, 0xffff);

    if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK ||
        ! isAcceptableImageSize (cinfo.image_width, cinfo.image_height))
    {
        jpeg_destroy_decompress (&cinfo);
        return;
    }

    // libjpeg turns YCCK into CMYK but not into RGB, so ink files are decoded as four channels and
    // converted row by row below.
    const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool adobeInverted = isCmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_BGR;

    jpeg_start_decompress (&cinfo);

    const int width = (int) cinfo.output_width;
    const int height = (int) cinfo.output_height;

    if (! isAcceptableImageSize (width, height))
    {
        jpeg_destroy_decompress (&cinfo);
        return;
    }

    // The last argument leaves the memory uncleared; the loops over the remaining rows make up for
    // it when decoding stops early.
    result.image = juce::Image (juce::Image::RGB, width, height, false);
    auto* props = result.image.getProperties();
    props->set ("originalImageHadAlpha", false);
    props->set ("resX", 72);
    props->set ("resY", 72);

    // The object is held by a pointer declared before the setjmp, so the error branch can release
    // it by hand after a jump.
    bitmap = std::make_unique<juce::Image::BitmapData> (result.image, juce::Image::BitmapData::writeOnly);
    // The image must be the 3-byte software kind the rows are decoded into.
    if (bitmap->pixelStride != 3)
        jpegErrorExit ((j_common_ptr) &cinfo);

    if (isCmyk)
    {
        cmykRow.malloc ((size_t) width * 4);
        JSAMPROW row = cmykRow.get();
        while ((int) cinfo.output_scanline < height)
        {
            const int y = (int) cinfo.output_scanline;
            if (jpeg_read_scanlines (&cinfo, &row, 1) != 1)
                break;
            // rowsDone moves on only after the row is converted, so an error leaves it at the
            // first row that needs clearing.
            cmykRowToBgr (cmykRow.get(), bitmap->getLinePointer (y), width, adobeInverted);
            rowsDone = y + 1;
        }
    }
    else
    {
        // Row pointers let libjpeg write straight into the image. It may deliver fewer rows per
        // call than asked, hence the loop that goes on from output_scanline.
        rows.resize ((size_t) height);
        for (int y = 0; y < height; ++y)
            rows[(size_t) y] = bitmap->getLinePointer (y);

        while ((int) cinfo.output_scanline < height)
        {
            const int before = (int) cinfo.output_scanline;
            if (jpeg_read_scanlines (&cinfo, rows.data() + before, (JDIMENSION) (height - before)) == 0)
                break;
            rowsDone = (int) cinfo.output_scanline;
        }
    }

    for (int y = rowsDone; y < height; ++y)
        std::memset (bitmap->getLinePointer (y), 0, (size_t) bitmap->lineStride);

    int count = 0;
    // The marker list belongs to the decoder and goes away with it, so the payloads are copied
    // here. They are stored as base64 text, which collectMarkersToWrite turns back.
    for (auto* m = cinfo.marker_list; m != nullptr; m = m->next)
    {
        props->set ("Marker" + juce::String (count), (int) m->marker);
        juce::MemoryBlock payload (m->data, m->data_length);
        props->set ("MarkerData" + juce::String (count), payload.toBase64Encoding());
        ++count;
    }
    if (count > 0)
        props->set ("markerCount", count);

    // Density unit 1 means dots per inch. A density of 1 in either direction is treated as not
    // given and leaves both at 72.
    if (cinfo.saw_JFIF_marker && cinfo.density_unit == 1 && cinfo.X_density != 1 && cinfo.Y_density != 1)
    {
        props->set ("resX", (int) cinfo.X_density);
        props->set ("resY", (int) cinfo.Y_density);
    }

    jpeg_finish_decompress (&cinfo);
    // Finishing reads up to the end marker, so what is then left in the buffer lies behind the
    // JPEG: 1000 bytes with 40 left means 960 used. This must be read before the decoder is
    // destroyed.
    result.bytesConsumed = size - cinfo.src->bytes_in_buffer;
    jpeg_destroy_decompress (&cinfo);
    bitmap.reset();
}

//==============================================================================
struct JpegStreamDest
{
    // First member for the same reason as in the error structure: the callbacks get its address
    // and cast back.
    jpeg_destination_mgr pub;
    juce::OutputStream* out;
    juce::HeapBlock<JOCTET> buffer;
    // A failed write is noted here and the callbacks return normally; encodeJpeg looks at it after
    // a row and at the end.
    bool failed;
    static constexpr size_t bufferSize = 65536;
};

void jpegInitDestination (j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegStreamDest*> (cinfo->dest);
    d->pub.next_output_byte = d->buffer.get();
    d->pub.free_in_buffer = JpegStreamDest::bufferSize;
}

boolean jpegEmptyBuffer (j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegStreamDest*> (cinfo->dest);
    // libjpeg expects the full buffer to be written here whatever free_in_buffer says, and both
    // cursor fields to be reset afterwards.
    if (! d->out->write (d->buffer.get(), JpegStreamDest::bufferSize))
        d->failed = true;
    d->pub.next_output_byte = d->buffer.get();
    d->pub.free_in_buffer = JpegStreamDest::bufferSize;
    return TRUE;
}

void jpegTermDestination (j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegStreamDest*> (cinfo->dest);
    // Writes the part of the buffer filled since the last flush; an exactly empty one needs no
    // write.
    const size_t n = JpegStreamDest::bufferSize - d->pub.free_in_buffer;
    if (n > 0 && ! d->out->write (d->buffer.get(), n))
        d->failed = true;
}

struct MarkerToWrite
{
    int code;
    juce::MemoryBlock payload;
};

// The segments an image carries, in order, without those that describe the source file's
// own coding (its JFIF header and its Adobe colour-transform segment).
bool collectMarkersToWrite (const juce::Image& image, std::vector<MarkerToWrite>& markers)
{
    // An image without properties has no segments to write, which counts as success.
    auto* props = image.getProperties();
    if (props == nullptr)
        return true;

    // A missing property converts to 0, so the loop does not run for images that did not come from
    // a JPEG.
    const int count = (int) (*props)["markerCount"];
    for (int i = 0; i < count; ++i)
    {
        MarkerToWrite m;
        m.code = (int) (*props)["Marker" + juce::String (i)];
        const juce::String text = (*props)["MarkerData" + juce::String (i)].toString();
        // Text that is not valid base64 gives an empty payload; the segment itself is still
        // written.
        if (! m.payload.fromBase64Encoding (text))
            m.payload.reset();

        const auto* p = static_cast<const char*> (m.payload.getData());
        const size_t n = m.payload.getSize();
        // The length test comes first, so memcmp does not read past a short payload.
        const bool jfifOrAdobe = n >= 5 && (std::memcmp (p, "JFIF\0", 5) == 0 || std::memcmp (p, "Adobe", 5) == 0);
        if ((m.code == JPEG_APP0 || m.code == JPEG_APP0 + 14) && jfifOrAdobe)
            continue;
        // A segment holds at most 65533 bytes of payload; anything bigger cannot be written.
        if (n > 65533 || m.code < 0 || m.code > 0xff)
            return false;
        // An unwritable segment fails the whole write above instead of being dropped quietly;
        // encoding has not begun at that point, so the output is still untouched.
        markers.push_back (std::move (m));
    }
    return true;
}

int jpegQualityFrom (float quality)
{
    const float scaled = quality * 100.0f;
    const float rounded = std::nearbyint (scaled); // default rounding mode: halves to even
    // Written as a negated test so that NaN also gives 0. 0.85 gives 85, and 0.125 gives 12.5 and
    // so 12.
    if (! (rounded > 0.0f))
        return 0;
    return rounded > 100.0f ? 100 : (int) rounded;
}

int roundedResolution (const juce::var& value)
{
    if (value.isVoid())
        return 72;
    const double v = (double) value;
    // Checked before lround because a value outside this range, or NaN, has no int to round to;
    // such values count as not set.
    if (! (v > -2147483648.0 && v < 2147483647.0))
        return 72;
    return (int) std::lround (v);
}

bool encodeJpeg (const juce::Image& image, juce::OutputStream& out, int q, const std::vector<MarkerToWrite>& markers)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    JpegStreamDest dest;
    juce::HeapBlock<juce::uint8> rowBuffer;
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    auto* props = image.getProperties();
    // JFIF stores whole dots per inch: rounded, so 299.99 from a PNG is written as 300.
    const volatile int resX = props != nullptr ? roundedResolution ((*props)["resX"]) : 72;
    // Both are worked out before the setjmp, because reading properties creates temporary objects
    // that a jump must not skip.
    const volatile int resY = props != nullptr ? roundedResolution ((*props)["resY"]) : 72;

    std::memset (&cinfo, 0, sizeof (cinfo));
    setUpJpegErrors (err);
    cinfo.err = &err.pub;
    dest.out = &out;
    // The buffers are allocated before the jump point too, so they are freed on both ways out.
    dest.buffer.malloc (JpegStreamDest::bufferSize);
    dest.failed = false;
    rowBuffer.malloc ((size_t) image.getWidth() * 3);

    volatile bool created = false;
    if (setjmp (err.jump) != 0)
    {
        if (created)
            jpeg_destroy_compress (&cinfo);
        return false;
    }

    // The destination is attached after this call, because creating the encoder clears the
    // structure.
    jpeg_create_compress (&cinfo);
    created = true;
    dest.pub.init_destination = jpegInitDestination;
    dest.pub.empty_output_buffer = jpegEmptyBuffer;
    dest.pub.term_destination = jpegTermDestination;
    cinfo.dest = &dest.pub;

    cinfo.image_width = (JDIMENSION) image.getWidth();
    cinfo.image_height = (JDIMENSION) image.getHeight();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on the input colour space, so that is set before. They also reset
    // density, DCT method and Huffman choice, so those are set after.
    jpeg_set_defaults (&cinfo);

    cinfo.density_unit = 1;
    cinfo.X_density = (UINT16) (resX & 0xffff);
    cinfo.Y_density = (UINT16) (resY & 0xffff);
    cinfo.dct_method = JDCT_FLOAT;
    // The standard Huffman tables: an optimising second pass over the whole image makes the
    // encode 2.4 times as slow for a file about 6 % smaller, with the very same pixels.
    cinfo.optimize_coding = FALSE;
    // TRUE limits the quantisation values to 255, which keeps the file readable for baseline
    // decoders.
    jpeg_set_quality (&cinfo, q, TRUE);

    jpeg_start_compress (&cinfo, TRUE);

    // Markers belong between the start of compression and the first row; libjpeg refuses them
    // later.
    for (const auto& m : markers)
        jpeg_write_marker (&cinfo, m.code, static_cast<const JOCTET*> (m.payload.getData()),
                           (unsigned int) m.payload.getSize());

    // Rows already in the three-byte layout go to the encoder without a copy.
    const bool directRows = image.getFormat() == juce::Image::RGB && src.pixelStride == 3;
    const int width = image.getWidth();

    while (cinfo.next_scanline < cinfo.image_height)
    {
        const int y = (int) cinfo.next_scanline;
        JSAMPROW row;
        if (directRows)
        {
            row = src.getLinePointer (y);
        }
        else
        {
            auto* d = rowBuffer.get();
            if (image.getFormat() == juce::Image::ARGB && src.pixelStride == 4)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
                for (int x = 0; x < width; ++x, d += 3)
                {
                    auto px = p[x];
                    // ARGB pixels are stored premultiplied, so the plain colour is recovered
                    // first. px is a copy, so the image keeps its pixels. JPEG has no alpha: a
                    // fully transparent pixel comes out black.
                    px.unpremultiply();
                    d[0] = px.getBlue();
                    d[1] = px.getGreen();
                    d[2] = px.getRed();
                }
            }
            else
            {
                for (int x = 0; x < width; ++x, d += 3)
                {
                    // Slower path for other layouts, which leaves the conversion to JUCE.
                    const auto c = src.getPixelColour (x, y);
                    d[0] = c.getBlue();
                    d[1] = c.getGreen();
                    d[2] = c.getRed();
                }
            }
            row = rowBuffer.get();
        }
        jpeg_write_scanlines (&cinfo, &row, 1);
        // Stops at the first row after a failed write through the same jump that libjpeg's errors
        // take, so the encoder is destroyed in one place.
        if (dest.failed)
            jpegErrorExit ((j_common_ptr) &cinfo);
    }

    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    // The last bytes are written while compression finishes, so a failure there shows up only now.
    return ! dest.failed;
}

//==============================================================================
struct PngStreams
{
    juce::InputStream* in = nullptr;
    juce::OutputStream* out = nullptr;
};

void pngReadFromStream (png_structp png, png_bytep data, png_size_t length)
{
    auto* s = static_cast<PngStreams*> (png_get_io_ptr (png));
    // The stream takes an int length, so larger requests are refused before the cast. png_error
    // does not return, so libpng does not go on with a half-filled buffer.
    if (length > (png_size_t) 0x7fffffff || s->in->read (data, (int) length) != (int) length)
        png_error (png, "read error");
}

void pngWriteToStream (png_structp png, png_bytep data, png_size_t length)
{
    auto* s = static_cast<PngStreams*> (png_get_io_ptr (png));
    if (! s->out->write (data, length))
        png_error (png, "write error");
}

// Empty but needed: given no flush function, libpng falls back to its own, which treats the stream
// pointer as a FILE.
void pngFlush (png_structp) {}

void pngSilentWarning (png_structp png, png_const_charp message)
{
    // libpng reports a chunk longer than the limit below only as a warning (a "benign" error)
    // and then allocates its declared length all the same; that one is fatal here.
    if (message != nullptr && std::strstr (message, "chunk data is too large") != nullptr)
        png_error (png, message);
}

// libpng allocates an ancillary chunk's declared length before reading it, so a tiny file can
// ask for gigabytes. No chunk we care about comes near these limits (pixels stream through
// zlib, not through one chunk buffer).
constexpr png_alloc_size_t pngChunkMallocMax = 8 * 1024 * 1024;
constexpr png_uint_32 pngChunkCacheMax = 1000;

// Per thread, reset at the start of a PNG decode and read by lastPngDecodeLargestAllocation.
thread_local std::size_t largestPngReaderAllocation = 0;

png_voidp pngMalloc (png_structp, png_alloc_size_t size)
{
    // Records the size asked for even when the allocation then fails.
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

// PNG stores straight alpha while JUCE's ARGB pixels are premultiplied. Running this twice over a
// row would darken it, so decodePng does it once, after the last read or in its error branch.
void premultiplyRows (juce::Image::BitmapData& bitmap, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y)
    {
        auto* p = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y));
        for (int x = 0; x < bitmap.width; ++x)
            p[x].premultiply();
    }
}

juce::Image decodePng (juce::InputStream& in)
{
    PngStreams streams;
    streams.in = &in;
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> bitmap;
    std::vector<png_bytep> rows;

    largestPngReaderAllocation = 0;
    // The reader gets its own allocator and error handlers at creation, so they apply to
    // allocations made from here on.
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

    // Set after the setjmp and read after a jump, hence volatile.
    volatile bool pixelsStarted = false;
    volatile bool hasAlpha = false;

    if (setjmp (png_jmpbuf (png)) != 0)
    {
        // An error in the pixel data keeps the image with whatever rows arrived.
        if (pixelsStarted && hasAlpha && bitmap != nullptr)
            premultiplyRows (*bitmap, 0, bitmap->height);
        bitmap.reset();
        png_destroy_read_struct (&png, &info, nullptr);
        // An error before the pixels gives a null image. Later the image is kept; rows that did
        // not arrive are still zero, because it was created cleared.
        return pixelsStarted ? image : juce::Image();
    }

    png_set_read_fn (png, &streams, pngReadFromStream);
    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    // Checked before the image and the row list are allocated from these numbers.
    if (! isAcceptableImageSize (width, height))
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return {};
    }

    png_uint_32 ppuX = 0, ppuY = 0;
    int unit = 0;
    const bool hasPhys = png_get_pHYs (png, info, &ppuX, &ppuY, &unit) != 0;

    // Alpha comes from the colour type or from a tRNS chunk, which marks transparent colours in
    // files without an alpha channel.
    hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    // From here the transformations bring the possible inputs to one layout: 8 bits per channel,
    // blue first, three channels or four with alpha. Stripping 16 bits keeps the high byte: 0x80ff
    // becomes 0x80.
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
    // Makes png_read_image run all passes of an interlaced file.
    png_set_interlace_handling (png);
    // The channel count and row size asked for next describe the transformed rows only after this
    // update.
    png_read_update_info (png, info);

    const int channels = png_get_channels (png, info);
    // libpng writes rows straight into the bitmap, so a row longer than expected would overrun it.
    if (channels != (hasAlpha ? 4 : 3) || png_get_rowbytes (png, info) != (png_size_t) width * (png_size_t) channels)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return {};
    }

    image = juce::Image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, true);
    auto* props = image.getProperties();
    // With another unit the chunk gives only the pixels' proportions, so no resolution is stored.
    // 39.3701 is inches per metre: 2835 pixels per metre give about 72.01 dpi.
    if (hasPhys && unit == PNG_RESOLUTION_METER)
    {
        props->set ("resX", (double) ((float) ppuX / 39.3701f));
        props->set ("resY", (double) ((float) ppuY / 39.3701f));
    }
    props->set ("originalImageHadAlpha", (bool) hasAlpha);

    // readWrite, because premultiplying reads the pixels back.
    bitmap = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::readWrite);
    if (bitmap->pixelStride != channels)
        png_error (png, "unexpected pixel layout");

    rows.resize (height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = bitmap->getLinePointer ((int) y);

    // Set once the image and rows are ready; from here an error keeps the picture.
    pixelsStarted = true;
    png_read_image (png, rows.data());
    // The end is read before the rows are premultiplied, so an error in a trailing chunk still
    // finds them straight and the error branch premultiplies them once.
    png_read_end (png, nullptr);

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
    // Catches zero, negative and NaN values alike. At the top the value is held at 2^31 - 1, the
    // largest a PNG integer may have; 300 dpi gives 11811.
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
    // Four bytes per pixel are enough for both layouts; RGB rows use the first three quarters.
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

    // A failed write in pngWriteToStream ends up here through png_error, as do libpng's own
    // errors.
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
    // Everything stored in info must be set before png_write_info, which writes the chunks that
    // stand before the pixels.
    png_set_pHYs (png, info, ppmX, ppmY, PNG_RESOLUTION_METER);
    png_write_info (png, info);
    // The rows below are filled blue first, while the file holds red first; this must be set
    // before the first row.
    png_set_bgr (png);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto* d = rowBuffer.get();
        if (! hasAlpha && image.getFormat() == juce::Image::RGB && src.pixelStride == 3)
        {
            // Copies the pixels without the padding that a bitmap row may have at its end.
            std::memcpy (d, src.getLinePointer (y), (size_t) width * 3);
        }
        else if (image.getFormat() == juce::Image::ARGB && src.pixelStride == 4)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
            for (int x = 0; x < width; ++x, d += 4)
            {
                auto px = p[x];
                // Unlike the image in memory, the file holds straight alpha, so the colours are
                // divided back on a copy of the pixel.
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
                // The fourth byte must appear exactly when the header announced alpha, or the
                // pixels in the row would shift.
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

//==============================================================================
// GIF: the first image of the file, as JUCE's decoder gives it (the image descriptor's size,
// RGB, or ARGB with the transparent colour cleared when a graphic-control extension names one).
// JUCE's own decoder trusts the LZW code size and its block counts and crashes on damaged
// files, so the decoding is done here with every index checked.
class GifReader
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    GifReader (const juce::uint8* bytes, size_t numBytes)
        : d (bytes)
        , size (numBytes)
    {
        for (auto& c : palette)
            c = juce::PixelARGB (255, 0, 0, 0);
    }

    juce::Image read()
    {
        // 13 bytes are the signature and the screen description. The size is tested first, so
        // nothing is read from shorter data.
        if (size < 13 || ! (std::memcmp (d, "GIF87a", 6) == 0 || std::memcmp (d, "GIF89a", 6) == 0))
            return {};
        const int screenW = d[6] | (d[7] << 8);
        const int screenH = d[8] | (d[9] << 8);
        if (screenW <= 0 || screenH <= 0)
            return {};

        pos = 13;
        // The low three bits n stand for 2 << n colours: 0 means 2 and 7 means 256.
        if ((d[10] & 0x80) != 0 && ! readPalette (2 << (d[10] & 7)))
            return {};

        int transparent = -1;
        while (pos < size)
        {
            const juce::uint8 b = d[pos++];
            // The end mark before an image means there is no picture. Bytes that start no known
            // block are passed over one at a time further down.
            if (b == ';')
                return {};
            if (b == '!')
            {
                if (! skipExtension (transparent))
                    return {};
                continue;
            }
            if (b != ',')
                continue;
            if (pos + 9 > size)
                return {};
            // The first four of the nine bytes are the image's place on the screen, which is
            // ignored; the result has the size of the image itself.
            const int w = d[pos + 4] | (d[pos + 5] << 8);
            const int h = d[pos + 6] | (d[pos + 7] << 8);
            const juce::uint8 flags = d[pos + 8];
            pos += 9;
            if (! isAcceptableImageSize (w, h))
                return {};
            // A local palette replaces the global one, which is not needed again since reading
            // stops after this image.
            if ((flags & 0x80) != 0 && ! readPalette (2 << (flags & 7)))
                return {};

            // Cleared on creation, so where the data breaks off the rest stays black, or
            // transparent in an ARGB image.
            juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
            image.getProperties()->set ("originalImageHadAlpha", transparent >= 0);
            decodePixels (image, (flags & 0x40) != 0, transparent);
            return image;
        }
        return {};
    }

private:
    bool readPalette (int count)
    {
        // The whole palette must be present before a single entry is read.
        if (pos + 3 * (size_t) count > size)
            return false;
        // Entries beyond count become black, so a pixel index from 0 to 255 finds a defined colour
        // even with a short palette.
        for (int i = 0; i < 256; ++i)
            palette[i] = i < count ? juce::PixelARGB (255, d[pos + 3 * (size_t) i], d[pos + 3 * (size_t) i + 1],
                                                      d[pos + 3 * (size_t) i + 2])
                                   : juce::PixelARGB (255, 0, 0, 0);
        pos += 3 * (size_t) count;
        return true;
    }

    bool skipExtension (int& transparent)
    {
        if (pos >= size)
            return false;
        const juce::uint8 label = d[pos++];
        bool first = true;
        for (;;)
        {
            // Walks the sub-blocks, each a length byte and that many bytes, up to a length of 0.
            // Data that ends earlier fails the whole read.
            if (pos >= size)
                return false;
            const size_t len = d[pos++];
            if (len == 0)
                return true;
            if (pos + len > size)
                return false;
            // Label 0xf9 is the graphic control: bit 0 of its first byte says that a transparent
            // colour is named, and the fourth byte is its index.
            if (first && label == 0xf9 && len >= 4 && (d[pos] & 1) != 0)
                transparent = d[pos + 3];
            first = false;
            pos += len;
        }
    }

    // The next code of the LZW stream, or -1 when the data ends.
    int nextCode (int bits)
    {
        // Codes are packed lowest bit first and may run across sub-blocks. For 9 bits, the bytes
        // 0x00 and 0x01 give 0x100 = 256 and leave 7 bits for the next code. At most 11 + 8 = 19
        // bits wait in the buffer, with codes of up to 12 bits.
        while (bitCount < bits)
        {
            if (blockLeft == 0)
            {
                if (dataEnded || pos >= size)
                    return -1;
                blockLeft = d[pos++];
                // An empty block is the regular end, and one reaching past the data is treated the
                // same way. dataEnded makes later calls stop as well.
                if (blockLeft == 0 || pos + blockLeft > size)
                {
                    dataEnded = true;
                    return -1;
                }
            }
            bitBuffer |= (juce::uint32) d[pos++] << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        const int code = (int) (bitBuffer & ((1u << bits) - 1));
        bitBuffer >>= bits;
        bitCount -= bits;
        return code;
    }

    void decodePixels (juce::Image& image, bool interlaced, int transparent)
    {
        if (pos >= size)
            return;
        // Literal codes are palette indices, so at most 8 bits (the GIF limit) make sense.
        const int minCodeSize = d[pos++];
        if (minCodeSize < 1 || minCodeSize > 8)
            return;

        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        const bool argb = image.getFormat() == juce::Image::ARGB;
        // Changing the palette entry once saves a test per pixel.
        if (transparent >= 0 && transparent < 256)
            palette[transparent] = juce::PixelARGB (0, 0, 0, 0);

        // With a minimum size of 2, codes 0 to 3 are colours, 4 clears the table, 5 ends the data,
        // 6 is the first free entry, and codes start at 3 bits.
        const int clearCode = 1 << minCodeSize;
        const int endCode = clearCode + 1;
        int codeSize = minCodeSize + 1;
        int next = clearCode + 2;
        // -1 marks the start of the table, when there is no earlier string to extend.
        int previous = -1;
        int previousFirst = 0;
        // An entry is the code of a shorter string plus one last byte, so a string is read by
        // following prefix down to a plain colour. The stack has one place more than the table,
        // for that final colour.
        std::vector<juce::uint16> prefix (4096, 0);
        std::vector<juce::uint8> suffix (4096, 0);
        std::vector<juce::uint8> stack (4097, 0);
        for (int i = 0; i < clearCode && i < 256; ++i)
            suffix[(size_t) i] = (juce::uint8) i;

        int x = 0, y = 0, pass = 0, step = interlaced ? 8 : 1;
        const int width = bitmap.width, height = bitmap.height;

        // Writes one pixel and moves on; false means the image is full and decoding can stop, even
        // if more codes follow.
        auto emit = [&] (int index) -> bool
        {
            auto* p = bitmap.getPixelPointer (x, y);
            const auto& c = palette[index];
            if (argb)
                reinterpret_cast<juce::PixelARGB*> (p)->set (c);
            else
                reinterpret_cast<juce::PixelRGB*> (p)->set (c);
            if (++x < width)
                return true;
            x = 0;
            y += step;
            // A loop, because small images have passes without rows. At height 3 the first pass
            // gives row 0, the second would start at 4 and is skipped, and the last two give rows
            // 2 and 1.
            while (y >= height)
            {
                if (! interlaced || ++pass > 3)
                    return false;
                const int starts[4] = { 0, 4, 2, 1 };
                const int steps[4] = { 8, 8, 4, 2 };
                y = starts[pass];
                step = steps[pass];
            }
            return true;
        };

        for (;;)
        {
            const int code = nextCode (codeSize);
            if (code < 0 || code == endCode)
                return;
            if (code == clearCode)
            {
                codeSize = minCodeSize + 1;
                next = clearCode + 2;
                previous = -1;
                continue;
            }
            if (previous < 0)
            {
                // Straight after a clear the table holds nothing but colours, so a larger code is
                // damage.
                if (code >= clearCode)
                    return;
                previous = previousFirst = code;
                if (! emit (code))
                    return;
                continue;
            }
            // Codes up to next can be resolved; anything above refers to an entry not yet made.
            if (code > next)
                return;

            int top = 0;
            int current = code;
            // The one code that may be used before its entry exists: it means the previous string
            // followed by its own first byte. With minimum size 2, the codes 4, 1, 6 give colour 1
            // and then 1, 1.
            if (code == next)
            {
                stack[(size_t) top++] = (juce::uint8) previousFirst;
                current = previous;
            }
            // Following the prefixes yields the string from its last byte to its first, so it is
            // collected on the stack and written out backwards. The limit on top keeps the writes
            // inside the stack.
            while (current >= clearCode && top < 4096)
            {
                stack[(size_t) top++] = suffix[(size_t) current];
                current = prefix[(size_t) current];
            }
            if (current >= clearCode)
                return;
            stack[(size_t) top++] = (juce::uint8) current;

            // A full table takes no more entries and goes on in use with 12-bit codes until a
            // clear code arrives.
            if (next < 4096)
            {
                prefix[(size_t) next] = (juce::uint16) previous;
                suffix[(size_t) next] = (juce::uint8) current;
                ++next;
                // The width grows as soon as the next entry no longer fits: with 3 bits, codes end
                // at 7, so reaching 8 switches to 4 bits.
                if (next >= (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
            previous = code;
            // After the walk current is the string's first byte, which the next entry and the
            // special case above need.
            previousFirst = current;

            while (top > 0)
                if (! emit (stack[(size_t) --top]))
                    return;
        }
    }

    const juce::uint8* d;
    size_t size;
    size_t pos = 0;
    juce::PixelARGB palette[256];
    juce::uint32 bitBuffer = 0;
    int bitCount = 0;
    // Bytes left in the current sub-block; 0 means the next byte is a length.
    size_t blockLeft = 0;
    bool dataEnded = false;
};

//==============================================================================
struct FormatList
{
    PNGImageFormat png;
    JPEGImageFormat jpeg;
    GIFImageFormat gif;
    RAWJuceImageFormat jra;
    // Points at the members above, so the structure must not be copied or moved. The order is the
    // order of trying, and the null ends the loops over it.
    juce::ImageFileFormat* list[5] = { &png, &jpeg, &gif, &jra, nullptr };
};
} // namespace

//==============================================================================
bool PNGImageFormat::canUnderstand (juce::InputStream& in)
{
    char h[4];
    // The first byte of the signature is not compared here; libpng checks the full signature when
    // decoding.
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

//==============================================================================
bool JPEGImageFormat::canUnderstand (juce::InputStream& in)
{
    juce::uint8 h[10];
    // Ten bytes are asked for though three are compared, so a shorter stream is refused.
    return readExactly (in, h, 10) && h[0] == 0xff && h[1] == 0xd8 && h[2] == 0xff;
}

bool JPEGImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("jpeg;jpg");
}

juce::Image JPEGImageFormat::decodeImage (juce::InputStream& in)
{
    // Remembered because the whole rest of the stream is read into memory; the position is
    // afterwards set to the end of the JPEG, so that data behind it can still be read.
    const juce::int64 start = in.getPosition();
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data);
    if (data.getSize() <= 16)
        return {};

    JpegDecodeResult result;
    decodeJpegInto (static_cast<const juce::uint8*> (data.getData()), data.getSize(), result);
    in.setPosition (start + (juce::int64) result.bytesConsumed);
    return result.image;
}

bool JPEGImageFormat::writeImageToStream (const juce::Image& image, juce::OutputStream& out)
{
    if (! image.isValid())
        return false;

    float q = quality.load();
    // A negative quality means none was chosen. The default is stored too, so later readers of the
    // field see the value really used.
    if (q < 0.0f)
    {
        q = 0.85f;
        quality.store (q);
    }

    std::vector<MarkerToWrite> markers;
    if (! collectMarkersToWrite (image, markers))
        return false;

    return encodeJpeg (image, out, jpegQualityFrom (q), markers);
}

//==============================================================================
bool GIFImageFormat::canUnderstand (juce::InputStream& in)
{
    char h[4];
    return readExactly (in, h, 4) && h[0] == 'G' && h[1] == 'I' && h[2] == 'F';
}

bool GIFImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("gif");
}

juce::Image GIFImageFormat::decodeImage (juce::InputStream& in)
{
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data);
    // The reader points into data, which lives until read() has returned; the image holds its own
    // pixels.
    return GifReader (static_cast<const juce::uint8*> (data.getData()), data.getSize()).read();
}

//==============================================================================
bool RAWJuceImageFormat::canUnderstand (juce::InputStream& in)
{
    char h[3];
    return readExactly (in, h, 3) && h[0] == 'J' && h[1] == 'R' && h[2] == 'A';
}

bool RAWJuceImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("jra");
}

juce::Image RAWJuceImageFormat::decodeImage (juce::InputStream& in)
{
    char magic[3];
    if (! readExactly (in, magic, 3) || std::memcmp (magic, "JRA", 3) != 0)
        return {};

    juce::uint8 header[12];
    if (! readExactly (in, header, 12))
        return {};
    // A value above 2^31 - 1 turns negative in the cast and is refused by the size check below.
    const int width = (int) juce::ByteOrder::littleEndianInt (header);
    const int height = (int) juce::ByteOrder::littleEndianInt (header + 4);
    const int alphaFlag = (int) juce::ByteOrder::littleEndianInt (header + 8);

    if (! isAcceptableImageSize (width, height) || in.isExhausted())
        return {};

    // A header promising far more than the file holds would otherwise turn a few bytes into a
    // picture of a gigabyte: refuse before allocating. A block that is merely cut short still
    // gives what arrived (a cache file interrupted while written).
    const auto pixelStride = (juce::int64) (alphaFlag != 0 ? 4 : 3);
    // Rows are rounded up to a multiple of four bytes: 5 RGB pixels take 15 bytes and count as 16.
    const auto promised = ((pixelStride * width + 3) & ~(juce::int64) 3) * height;
    const auto total = in.getTotalLength();
    // A negative total means the stream does not know its length; the comparison is then left out.
    if (total >= 0 && ! jraBlockIsPlausible (promised, total - in.getPosition()))
        return {};

    juce::Image image (alphaFlag != 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    const auto expected = (size_t) bitmap.lineStride * (size_t) height;
    auto* dest = bitmap.getLinePointer (0);

    // Read in chunks: InputStream::read takes an int, and the block may exceed that.
    size_t got = 0;
    while (got < expected)
    {
        // Chunks of at most 67108864 bytes, a size that fits an int.
        const int chunk = (int) std::min<size_t> (expected - got, (size_t) 1 << 26);
        const int n = in.read (dest + got, chunk);
        if (n <= 0)
            break;
        got += (size_t) n;
    }
    // A single byte is enough to keep the image, whose remaining pixels stay zero; a block with no
    // pixel data gives a null image.
    return got > 0 ? image : juce::Image();
}

bool RAWJuceImageFormat::writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& out)
{
    if (! sourceImage.isValid())
        return false;

    // The reader knows only RGB and ARGB rows; a one-channel image goes out as ARGB.
    const juce::Image image = sourceImage.getFormat() == juce::Image::SingleChannel
                                  ? sourceImage.convertedToFormat (juce::Image::ARGB)
                                  : sourceImage;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    // The order must match decodeImage: three letters, then width, height and the alpha flag as
    // little-endian integers, 15 bytes in all.
    if (! (out.writeByte ('J') && out.writeByte ('R') && out.writeByte ('A') && out.writeInt (image.getWidth()) &&
           out.writeInt (image.getHeight()) && out.writeInt (image.getFormat() != juce::Image::RGB ? 1 : 0)))
        return false;

    // The rows go out as they lie in memory, with their padding and with premultiplied colours, so
    // no conversion is needed on reading.
    return out.write (bitmap.getLinePointer (0), (size_t) bitmap.lineStride * (size_t) image.getHeight());
}

//==============================================================================
juce::ImageFileFormat* const* DefaultImageFormats()
{
    // Built on the first call and shared by all callers, who must not delete the formats.
    static FormatList formats;
    return formats.list;
}

juce::ImageFileFormat* findImageFormatForStream (juce::InputStream& in)
{
    const auto start = in.getPosition();
    for (auto* const* f = DefaultImageFormats(); *f != nullptr; ++f)
    {
        const bool found = (*f)->canUnderstand (in);
        // Rewound after each test, matched or not, so the next format and the later decode both
        // start at the first byte.
        in.setPosition (start);
        if (found)
            return *f;
    }
    return nullptr;
}

juce::ImageFileFormat* findImageFormatForFileExtension (const juce::File& file)
{
    for (auto* const* f = DefaultImageFormats(); *f != nullptr; ++f)
        if ((*f)->usesFileExtension (file))
            return *f;
    return nullptr;
}

juce::Image loadImageFrom (juce::InputStream& in)
{
    if (auto* format = findImageFormatForStream (in))
        return format->decodeImage (in);
    return {};
}

juce::Image loadImageFrom (const juce::File& file)
{
    juce::FileInputStream fileStream (file);
    if (! fileStream.openedOk())
        return {};
    juce::BufferedInputStream buffered (fileStream, 8192);
    return loadImageFrom (buffered);
}

juce::Image loadImageFrom (const void* data, size_t numBytes)
{
    // Data of four bytes or fewer is turned away before a format is looked for.
    if (data == nullptr || numBytes <= 4)
        return {};
    // false means the bytes are not copied; they are needed only until this call returns.
    juce::MemoryInputStream mem (data, numBytes, false);
    return loadImageFrom (mem);
}

//==============================================================================
namespace
{
// Sets tag 274 to 1 in one image directory of a TIFF block; returns the next directory's
// offset (0 at the end or when the block is damaged).
juce::uint32 normaliseOrientationInIfd (juce::uint8* tiff, size_t size, juce::uint32 offset, bool motorola,
                                        bool& changed)
{
    auto get16 = [&] (const juce::uint8* p) -> juce::uint32
    { return motorola ? (juce::uint32) ((p[0] << 8) | p[1]) : (juce::uint32) (p[0] | (p[1] << 8)); };
    auto get32 = [&] (const juce::uint8* p) -> juce::uint32
    { return motorola ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p); };

    if ((size_t) offset + 2 > size)
        return 0;
    const juce::uint32 n = get16 (tiff + offset);
    // A directory is a two-byte count, 12 bytes per entry and then the offset of the next one. The
    // entries must lie wholly inside the block before one is touched.
    const size_t end = (size_t) offset + 2 + 12 * (size_t) n;
    if (end > size)
        return 0;
    for (juce::uint32 i = 0; i < n; ++i)
    {
        juce::uint8* e = tiff + offset + 2 + 12 * i;
        // An orientation entry with a count other than 1 is left alone.
        if (get16 (e) != 274 || get32 (e + 4) != 1)
            continue;
        const juce::uint32 type = get16 (e + 2);
        juce::uint8* v = e + 8;
        // Short values sit at the front of the four-byte field, so only two bytes are written: 00
        // 01 in Motorola order, 01 00 in the other.
        if (type == 3 || type == 8)
        {
            const juce::uint8 one[2] = { (juce::uint8) (motorola ? 0 : 1), (juce::uint8) (motorola ? 1 : 0) };
            // Compared before writing, so a picture that is already upright reports no change.
            changed = changed || std::memcmp (v, one, 2) != 0;
            std::memcpy (v, one, 2);
        }
        else if (type == 4 || type == 9)
        {
            const juce::uint8 one[4] = { (juce::uint8) (motorola ? 0 : 1), 0, 0, (juce::uint8) (motorola ? 1 : 0) };
            changed = changed || std::memcmp (v, one, 4) != 0;
            std::memcpy (v, one, 4);
        }
        else if (type == 1 || type == 6)
        {
            changed = changed || v[0] != 1;
            v[0] = 1;
        }
    }
    return end + 4 <= size ? get32 (tiff + end) : 0;
}
} // namespace

bool setExifOrientationNormalInPayload (juce::MemoryBlock& payload)
{
    auto* d = static_cast<juce::uint8*> (payload.getData());
    const size_t size = payload.getSize();
    // Six bytes of signature and the eight-byte TIFF header, so the reads below stay inside the
    // payload.
    if (size < 14 || std::memcmp (d, "Exif\0\0", 6) != 0)
        return false;
    // Offsets in the block count from the TIFF header and not from the payload's start.
    juce::uint8* tiff = d + 6;
    const size_t tiffSize = size - 6;
    bool motorola;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        motorola = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        motorola = true;
    else
        return false;

    bool changed = false;
    juce::uint32 offset =
        motorola ? juce::ByteOrder::bigEndianInt (tiff + 4) : juce::ByteOrder::littleEndianInt (tiff + 4);
    // The main image and its thumbnail; a longer chain is damaged or not worth following.
    for (int i = 0; i < 2 && offset != 0; ++i)
        offset = normaliseOrientationInIfd (tiff, tiffSize, offset, motorola, changed);
    return changed;
}

bool setCarriedExifOrientationNormal (juce::Image& image)
{
    auto* props = image.getProperties();
    if (props == nullptr)
        return false;
    bool changed = false;
    const int count = (int) (*props)["markerCount"];
    for (int i = 0; i < count; ++i)
    {
        // 0xE1 is the APP1 segment. Other data can be carried there as well; without the Exif
        // signature it comes back unchanged.
        if ((int) (*props)["Marker" + juce::String (i)] != 0xE1)
            continue;
        const auto key = "MarkerData" + juce::String (i);
        juce::MemoryBlock payload;
        if (! payload.fromBase64Encoding ((*props)[juce::Identifier (key)].toString()))
            continue;
        // The property is written again only when a byte really changed, so other segments keep
        // their exact text.
        if (setExifOrientationNormalInPayload (payload))
        {
            props->set (key, payload.toBase64Encoding());
            changed = true;
        }
    }
    return changed;
}

std::size_t lastPngDecodeLargestAllocation() noexcept
{
    // Answers for the calling thread's latest PNG decode, and 0 before its first.
    return largestPngReaderAllocation;
}

} // namespace tw
