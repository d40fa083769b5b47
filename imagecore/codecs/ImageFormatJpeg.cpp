// JPEG through libjpeg: decoding (CMYK and inverted inks included) and encoding with the source
// photo's own segments.
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/ImageFormatsInternal.h"
#include "imagecore/codecs/JpegUprightDecode.h"
#include "imagecore/pixels/SxImageTurns.h"
#include "imagecore/pixels/SxLargePages.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxRowOps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <tmmintrin.h>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

// libjpeg reports errors through longjmp. Every function that calls setjmp below creates its C++
// objects before the setjmp and only plain values after it, so a jump never skips a destructor.

namespace tw
{
using formats::readExactly;

namespace
{
// A JPEG with more scans than this is refused: real progressive files have about ten, and
// thousands of tiny scans make the decoder redo the whole image each time.
constexpr int maxJpegScans = 1000;

//==============================================================================
struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // The rows handed out when the first warning (damaged or missing data) came, once the caller
    // reads rows; -1 for one that came before (a progressive file reads all its data first).
    bool readingRows = false;
    int rowsAtFirstWarning = -1;
    // The first warning said the data ran out (the file ends early, or a marker stands where the
    // data should go on): the library makes up every row after it.
    bool dataRanOut = false;
};

void jpegErrorExit (j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*> (cinfo->err);
    std::longjmp (err->jump, 1);
}

void jpegSilentMessage (j_common_ptr) {}

// Counts warnings as the library's own does, and notes how far the rows had come at the first.
void jpegNoteMessage (j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* err = reinterpret_cast<JpegErrorManager*> (cinfo->err);
    if (err->pub.num_warnings++ != 0)
        return;
    err->dataRanOut = err->pub.msg_code == JWRN_JPEG_EOF || err->pub.msg_code == JWRN_HIT_MARKER;
    if (err->readingRows && cinfo->is_decompressor)
        err->rowsAtFirstWarning = (int) reinterpret_cast<j_decompress_ptr> (cinfo)->output_scanline;
}

// What a decode that met damage notes on its picture (see damagedRowsProperty): rowsOut rows came
// out of the decoder, of which the library made up those after the first warning when its data
// ran out.
void noteJpegDamage (juce::NamedValueSet& props, const JpegErrorManager& err, int rowsOut)
{
    const int intact = err.pub.num_warnings > 0 ? juce::jmin (err.rowsAtFirstWarning, rowsOut) : rowsOut;
    props.set (damagedRowsProperty, intact);
    props.set (damagedRowsArrivedProperty, err.pub.num_warnings > 0 && err.dataRanOut ? intact : rowsOut);
}

void setUpJpegErrors (JpegErrorManager& err)
{
    jpeg_std_error (&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegSilentMessage;
    err.pub.emit_message = jpegNoteMessage;
}

void jpegProgress (j_common_ptr cinfo)
{
    if (cinfo->is_decompressor)
    {
        auto* d = reinterpret_cast<j_decompress_ptr> (cinfo);
        if (d->input_scan_number > maxJpegScans)
            jpegErrorExit (cinfo);
    }
}

// Called before a decoding function's setjmp: errors jump back to it, endless scans are refused.
void prepareDecoder (jpeg_decompress_struct& cinfo, JpegErrorManager& err, jpeg_progress_mgr& progress)
{
    std::memset (&cinfo, 0, sizeof (cinfo));
    setUpJpegErrors (err);
    cinfo.err = &err.pub;
    progress.progress_monitor = jpegProgress;
}

// The file held in memory, handed to the library a little at a time. With the whole file in its
// buffer, libjpeg-turbo decodes on a fast road that turns an invalid Huffman code into a zero
// without a word, so whether damage is reported would depend on where it lies; with less than
// one MCU's worth of data in the buffer it always takes the road that warns. (A file with restart
// markers, as ours are written, takes that road anyway.)
struct ChunkedMemorySource
{
    jpeg_source_mgr pub;
    const JOCTET* data = nullptr;
    size_t size = 0;
    size_t handedOut = 0;
    // Below the 512 bytes (one block's worth of the fast road's reserve) that the fast road needs.
    static constexpr size_t chunk = 480;
    // Set while a band's decoder skips the rows above its own: their coded data is checked by the
    // bands above, so it is handed out whole and read on the fast road.
    bool wholeRest = false;
};

void chunkedInitSource (j_decompress_ptr) {}

boolean chunkedFillInputBuffer (j_decompress_ptr cinfo)
{
    static const JOCTET fakeEnd[2] = { 0xff, JPEG_EOI };
    auto* src = reinterpret_cast<ChunkedMemorySource*> (cinfo->src);
    if (src->handedOut >= src->size)
    {
        // As the library's own memory source does: the file ends early, which it warns about.
        WARNMS (cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = fakeEnd;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t left = src->size - src->handedOut;
    const size_t n = src->wholeRest ? left : std::min (ChunkedMemorySource::chunk, left);
    src->pub.next_input_byte = src->data + src->handedOut;
    src->pub.bytes_in_buffer = n;
    src->handedOut += n;
    return TRUE;
}

void chunkedSkipInputData (j_decompress_ptr cinfo, long numBytes)
{
    auto* src = reinterpret_cast<ChunkedMemorySource*> (cinfo->src);
    if (numBytes <= 0)
        return;
    auto remaining = (size_t) numBytes;
    while (remaining > src->pub.bytes_in_buffer)
    {
        remaining -= src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        if (src->handedOut >= src->size)
        {
            chunkedFillInputBuffer (cinfo);
            return;
        }
        // What lies before the target is never handed out.
        const size_t skip = std::min (remaining, src->size - src->handedOut);
        src->handedOut += skip;
        remaining -= skip;
        chunkedFillInputBuffer (cinfo);
    }
    src->pub.next_input_byte += remaining;
    src->pub.bytes_in_buffer -= remaining;
}

void chunkedTermSource (j_decompress_ptr) {}

// From here on the file is handed out in pieces again, so that what is decoded next takes the road
// that warns. Called between calls into the library, which reads the buffer afresh at every MCU:
// what the buffer holds beyond one piece is taken back and handed out again later.
void handOutInPieces (ChunkedMemorySource& src)
{
    src.wholeRest = false;
    if (src.pub.next_input_byte == nullptr || src.pub.bytes_in_buffer <= ChunkedMemorySource::chunk)
        return;
    src.handedOut -= src.pub.bytes_in_buffer - ChunkedMemorySource::chunk;
    src.pub.bytes_in_buffer = ChunkedMemorySource::chunk;
}

// The bytes of the file the decoder has taken so far.
size_t bytesTaken (const jpeg_decompress_struct& cinfo)
{
    const auto* src = reinterpret_cast<const ChunkedMemorySource*> (cinfo.src);
    return src->handedOut - src->pub.bytes_in_buffer;
}

// Called after the setjmp: the decompressor over a file held in memory, `created` set as soon as
// there is one to destroy. Makes no objects, so a jump out of it skips nothing.
void openDecoder (jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress, ChunkedMemorySource& source,
                  const juce::uint8* data, size_t size, volatile bool& created)
{
    jpeg_create_decompress (&cinfo);
    created = true;
    cinfo.progress = &progress;
    source.pub.init_source = chunkedInitSource;
    source.pub.fill_input_buffer = chunkedFillInputBuffer;
    source.pub.skip_input_data = chunkedSkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = chunkedTermSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    source.data = data;
    source.size = size;
    source.handedOut = 0;
    source.wholeRest = false;
    cinfo.src = &source.pub;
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
    juce::Image image;
    size_t bytesConsumed = 0;
};

// The properties a decoded JPEG carries before its rows arrive (a damaged file keeps them).
void setBasicJpegProperties (juce::NamedValueSet& props)
{
    props.set ("originalImageHadAlpha", false);
    props.set ("resX", 72);
    props.set ("resY", 72);
}

// The saved segments in file order, then the JFIF resolution when it is stated in dots per inch.
void setJpegSegmentProperties (const jpeg_decompress_struct& cinfo, juce::NamedValueSet& props)
{
    int count = 0;
    for (auto* m = cinfo.marker_list; m != nullptr; m = m->next)
    {
        props.set ("Marker" + juce::String (count), (int) m->marker);
        juce::MemoryBlock payload (m->data, m->data_length);
        props.set ("MarkerData" + juce::String (count), payload.toBase64Encoding());
        ++count;
    }
    if (count > 0)
        props.set ("markerCount", count);

    if (cinfo.saw_JFIF_marker && cinfo.density_unit == 1 && cinfo.X_density != 1 && cinfo.Y_density != 1)
    {
        props.set ("resX", (int) cinfo.X_density);
        props.set ("resY", (int) cinfo.Y_density);
    }
}

// The output size libjpeg settles on for the scale set in cinfo.
bool reducedSizeFits (jpeg_decompress_struct& cinfo, const ImageDecodeLimits& limits)
{
    jpeg_calc_output_dimensions (&cinfo);
    return limits.fits (cinfo.output_width, cinfo.output_height);
}

// Asks libjpeg for the largest of 1/1, 1/2, 1/4 and 1/8 that fits the limits; false when none does.
bool chooseReduction (jpeg_decompress_struct& cinfo, const ImageDecodeLimits& limits)
{
    for (const unsigned int denominator : { 1u, 2u, 4u, 8u })
    {
        cinfo.scale_num = 1;
        cinfo.scale_denom = denominator;
        if (reducedSizeFits (cinfo, limits))
            return true;
    }
    return false;
}

// Decodes the whole file held in memory; the null image when the headers are bad. With limits,
// the file is decoded reduced to fit them, or not at all.
void decodeJpegInto (const juce::uint8* data, size_t size, JpegDecodeResult& result,
                     const ImageDecodeLimits* limits = nullptr)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    ChunkedMemorySource source;
    std::vector<JSAMPROW> rows;
    juce::HeapBlock<juce::uint8> cmykRow;
    std::unique_ptr<juce::Image::BitmapData> bitmap;

    prepareDecoder (cinfo, err, progress);

    // Rows decoded when an error stops the decoder; the others are cleared.
    volatile int rowsDone = 0;
    volatile bool created = false;

    if (setjmp (err.jump) != 0)
    {
        if (created)
        {
            if (result.image.isValid())
            {
                for (int y = rowsDone; y < result.image.getHeight(); ++y)
                    std::memset (bitmap->getLinePointer (y), 0, (size_t) bitmap->lineStride);
                // The rows that came out are kept, and the picture says it is not whole.
                noteJpegDamage (*result.image.getProperties(), err, rowsDone);
            }
            jpeg_destroy_decompress (&cinfo);
        }
        bitmap.reset();
        result.bytesConsumed = size;
        return;
    }

    openDecoder (cinfo, progress, source, data, size, created);

    jpeg_save_markers (&cinfo, JPEG_COM, 0xffff);
    for (int i = 0; i < 16; ++i)
        jpeg_save_markers (&cinfo, JPEG_APP0 + i, 0xffff);

    if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK ||
        (limits == nullptr && ! isAcceptableImageSize (cinfo.image_width, cinfo.image_height)))
    {
        jpeg_destroy_decompress (&cinfo);
        return;
    }
    if (limits != nullptr)
    {
        // Past this libjpeg fails (it has no backing store) instead of allocating.
        cinfo.mem->max_memory_to_use = formats::maxJpegWorkingBytes;
        if (! chooseReduction (cinfo, *limits))
        {
            jpeg_destroy_decompress (&cinfo);
            return;
        }
    }

    const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool adobeInverted = isCmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_BGR;

    jpeg_start_decompress (&cinfo);

    const int width = (int) cinfo.output_width;
    const int height = (int) cinfo.output_height;

    if (! isAcceptableImageSize (width, height) || (limits != nullptr && ! limits->fits (width, height)))
    {
        jpeg_destroy_decompress (&cinfo);
        return;
    }

    result.image = juce::Image (juce::Image::RGB, width, height, false);
    auto* props = result.image.getProperties();
    setBasicJpegProperties (*props);

    bitmap = std::make_unique<juce::Image::BitmapData> (result.image, juce::Image::BitmapData::writeOnly);
    // The image must be the 3-byte software kind the rows are decoded into.
    if (bitmap->pixelStride != 3)
        jpegErrorExit ((j_common_ptr) &cinfo);
    sxAdviseLargePages (bitmap->data, (size_t) bitmap->lineStride * (size_t) height);
    err.readingRows = true;

    if (isCmyk)
    {
        cmykRow.malloc ((size_t) width * 4);
        JSAMPROW row = cmykRow.get();
        while ((int) cinfo.output_scanline < height)
        {
            const int y = (int) cinfo.output_scanline;
            if (jpeg_read_scanlines (&cinfo, &row, 1) != 1)
                break;
            cmykRowToBgr (cmykRow.get(), bitmap->getLinePointer (y), width, adobeInverted);
            rowsDone = y + 1;
        }
    }
    else
    {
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

    setJpegSegmentProperties (cinfo, *props);

    jpeg_finish_decompress (&cinfo);
    // The library fills what it could not read with plain blocks and only warns: the picture is
    // kept, and says so (PhotoFile tells the user and takes the note off again).
    if (err.pub.num_warnings > 0 || rowsDone < height)
        noteJpegDamage (*props, err, rowsDone);
    result.bytesConsumed = bytesTaken (cinfo);
    jpeg_destroy_decompress (&cinfo);
    bitmap.reset();
}

//==============================================================================
struct JpegStreamDest
{
    jpeg_destination_mgr pub;
    juce::OutputStream* out;
    juce::HeapBlock<JOCTET> buffer;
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
    if (! d->out->write (d->buffer.get(), JpegStreamDest::bufferSize))
        d->failed = true;
    d->pub.next_output_byte = d->buffer.get();
    d->pub.free_in_buffer = JpegStreamDest::bufferSize;
    return TRUE;
}

void jpegTermDestination (j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegStreamDest*> (cinfo->dest);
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
bool collectMarkersToWrite (const juce::NamedValueSet* props, std::vector<MarkerToWrite>& markers)
{
    if (props == nullptr)
        return true;

    const int count = (int) (*props)["markerCount"];
    for (int i = 0; i < count; ++i)
    {
        MarkerToWrite m;
        m.code = (int) (*props)["Marker" + juce::String (i)];
        const juce::String text = (*props)["MarkerData" + juce::String (i)].toString();
        if (! m.payload.fromBase64Encoding (text))
            m.payload.reset();

        const auto* p = static_cast<const char*> (m.payload.getData());
        const size_t n = m.payload.getSize();
        const bool jfifOrAdobe = n >= 5 && (std::memcmp (p, "JFIF\0", 5) == 0 || std::memcmp (p, "Adobe", 5) == 0);
        if ((m.code == JPEG_APP0 || m.code == JPEG_APP0 + 14) && jfifOrAdobe)
            continue;
        // A segment holds at most 65533 bytes of payload; anything bigger cannot be written.
        if (n > 65533 || m.code < 0 || m.code > 0xff)
            return false;
        markers.push_back (std::move (m));
    }
    return true;
}

int jpegQualityFrom (float quality)
{
    const float scaled = quality * 100.0f;
    const float rounded = std::nearbyint (scaled); // default rounding mode: halves to even
    if (! (rounded > 0.0f))
        return 0;
    return rounded > 100.0f ? 100 : (int) rounded;
}

int roundedResolution (const juce::var& value)
{
    if (value.isVoid())
        return 72;
    const double v = (double) value;
    if (! (v > -2147483648.0 && v < 2147483647.0))
        return 72;
    return (int) std::lround (v);
}

// Pixels x .. width - 1 of a framework ARGB row (blue, green, red, alpha bytes) as blue, green,
// red, one at a time; false when one of them is not opaque.
bool opaqueRowToBgrFrom (const juce::uint8* argb, juce::uint8* bgr, int x, int width)
{
    for (; x < width; ++x)
    {
        if (argb[(size_t) x * 4 + 3] != 255)
            return false;
        std::memcpy (bgr + (size_t) x * 3, argb + (size_t) x * 4, 3);
    }
    return true;
}

// A framework ARGB row as blue, green, red, when every pixel is opaque: unpremultiplying then
// changes nothing, so the colour bytes are only taken out of their words. False, with bgr partly
// written, when a pixel is not opaque. bgr has room for 16 bytes more than the row's.
__attribute__ ((target ("ssse3"))) bool opaqueRowToBgrSsse3 (const juce::uint8* argb, juce::uint8* bgr, int width)
{
    const __m128i pick = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i opaque = _mm_set1_epi8 ((char) -1);
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        const __m128i px = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (argb + (size_t) x * 4));
        if ((_mm_movemask_epi8 (_mm_cmpeq_epi8 (px, opaque)) & 0x8888) != 0x8888)
            return false;
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (bgr + (size_t) x * 3), _mm_shuffle_epi8 (px, pick));
    }
    return opaqueRowToBgrFrom (argb, bgr, x, width);
}

bool opaqueRowToBgr (const juce::uint8* argb, juce::uint8* bgr, int width)
{
    static const bool ssse3 = __builtin_cpu_supports ("ssse3");
    return ssse3 ? opaqueRowToBgrSsse3 (argb, bgr, width) : opaqueRowToBgrFrom (argb, bgr, 0, width);
}

// Where an encode takes the picture's rows from, each as the encoder's input colour space has it.
struct JpegRowSource
{
    int width = 0, height = 0;
    J_COLOR_SPACE space = JCS_EXT_BGR;
    int components = 3;
    int resX = 72, resY = 72; // whole dots per inch, as JFIF stores them
    // Row y, made in buffer (width * 3 + 16 bytes) when it cannot be handed over where it lies.
    // Called for each row once per encode, from the thread coding that row.
    std::function<JSAMPROW (int y, juce::uint8* buffer)> row;
};

void setResolution (JpegRowSource& source, const juce::NamedValueSet* props)
{
    // JFIF stores whole dots per inch: rounded, so 299.99 from a PNG is written as 300.
    source.resX = props != nullptr ? roundedResolution ((*props)["resX"]) : 72;
    source.resY = props != nullptr ? roundedResolution ((*props)["resY"]) : 72;
}

// A framework image's rows as blue, green, red: handed over as they lie when the image has no
// alpha, else converted (unpremultiplied unless every pixel is opaque).
JpegRowSource rowsOfFrameworkImage (const juce::Image& image, const juce::Image::BitmapData& src)
{
    JpegRowSource source;
    source.width = image.getWidth();
    source.height = image.getHeight();
    setResolution (source, image.getProperties());
    const bool directRows = image.getFormat() == juce::Image::RGB && src.pixelStride == 3;
    const bool argbRows = image.getFormat() == juce::Image::ARGB && src.pixelStride == 4;
    const int width = source.width;
    source.row = [&src, directRows, argbRows, width] (int y, juce::uint8* buffer) -> JSAMPROW
    {
        if (directRows)
            return src.getLinePointer (y);
        auto* d = buffer;
        if (argbRows)
        {
            // A picture flattened for the file (every rendered picture) is opaque throughout.
            if (! opaqueRowToBgr (src.getLinePointer (y), d, width))
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
                for (int x = 0; x < width; ++x, d += 3)
                {
                    auto px = p[x];
                    px.unpremultiply();
                    d[0] = px.getBlue();
                    d[1] = px.getGreen();
                    d[2] = px.getRed();
                }
            }
        }
        else
        {
            for (int x = 0; x < width; ++x, d += 3)
            {
                const auto c = src.getPixelColour (x, y);
                d[0] = c.getBlue();
                d[1] = c.getGreen();
                d[2] = c.getRed();
            }
        }
        return buffer;
    };
    return source;
}

// A render's words flattened onto a colour as they are coded: each row in place, on the thread
// that codes it, while it is in the cache. An opaque word's bytes are alpha, red, green, blue in
// memory, which the encoder takes as they lie. Flattening an opaque row changes nothing, so a
// row coded a second time (the one-pass encode after a split one gave up) comes out the same.
JpegRowSource flattenedRowsOf (SxImageRgbaBytes& image, juce::uint32 background, const juce::NamedValueSet& props)
{
    JpegRowSource source;
    source.width = image.width;
    source.height = image.height;
    source.space = JCS_EXT_XRGB;
    source.components = 4;
    setResolution (source, &props);
    source.row = [&image, background] (int y, juce::uint8*) -> JSAMPROW
    {
        auto* row = image.getLinePointer (y);
        sxrows::flattenOntoColour (row, image.width, background);
        return reinterpret_cast<JSAMPROW> (row);
    };
    return source;
}

// Rows firstRow .. firstRow + rowCount - 1 of the picture as a JPEG of their own (rowCount high),
// with a restart marker after every restartRows rows of blocks when restartRows > 0. The markers
// are written after the file header.
bool encodeJpegRows (const JpegRowSource& source, juce::OutputStream& out, int q,
                     const std::vector<MarkerToWrite>& markers, int firstRow, int rowCount, int restartRows)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    JpegStreamDest dest;
    juce::HeapBlock<juce::uint8> rowBuffer;

    std::memset (&cinfo, 0, sizeof (cinfo));
    setUpJpegErrors (err);
    cinfo.err = &err.pub;
    dest.out = &out;
    dest.buffer.malloc (JpegStreamDest::bufferSize);
    dest.failed = false;
    rowBuffer.malloc ((size_t) source.width * 3 + 16); // room for the opaque rows' 16-byte stores

    volatile bool created = false;
    if (setjmp (err.jump) != 0)
    {
        if (created)
            jpeg_destroy_compress (&cinfo);
        return false;
    }

    jpeg_create_compress (&cinfo);
    created = true;
    dest.pub.init_destination = jpegInitDestination;
    dest.pub.empty_output_buffer = jpegEmptyBuffer;
    dest.pub.term_destination = jpegTermDestination;
    cinfo.dest = &dest.pub;

    cinfo.image_width = (JDIMENSION) source.width;
    cinfo.image_height = (JDIMENSION) rowCount;
    cinfo.input_components = source.components;
    cinfo.in_color_space = source.space;
    jpeg_set_defaults (&cinfo);

    cinfo.density_unit = 1;
    cinfo.X_density = (UINT16) (source.resX & 0xffff);
    cinfo.Y_density = (UINT16) (source.resY & 0xffff);
    cinfo.dct_method = JDCT_FLOAT;
    // The standard Huffman tables: an optimising second pass over the whole image makes the
    // encode 2.4 times as slow for a file about 6 % smaller, with the very same pixels.
    cinfo.optimize_coding = FALSE;
    cinfo.restart_in_rows = restartRows;
    jpeg_set_quality (&cinfo, q, TRUE);

    jpeg_start_compress (&cinfo, TRUE);

    for (const auto& m : markers)
        jpeg_write_marker (&cinfo, m.code, static_cast<const JOCTET*> (m.payload.getData()),
                           (unsigned int) m.payload.getSize());

    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = source.row (firstRow + (int) cinfo.next_scanline, rowBuffer.get());
        jpeg_write_scanlines (&cinfo, &row, 1);
        if (dest.failed)
            jpegErrorExit ((j_common_ptr) &cinfo);
    }

    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    return ! dest.failed;
}

// The rows of blocks the encoder works in (4:2:0: 16 pixel rows), and the blocks across a row.
constexpr int blockRowHeight = 16, blockWidth = 16;
// A stripe encoded on its own spans a whole number of eight rows of blocks, so the restart
// markers inside it (RST0 .. RST7 in turn, one after each row of blocks) already carry the
// numbers they have in the whole file.
constexpr int stripeRowUnit = 8 * blockRowHeight;

// Where a JPEG written by encodeJpegRows has its start-of-frame height, and where its coded data
// begins (after the start-of-scan segment); false for anything else.
bool findFrameAndScan (const juce::uint8* p, size_t n, size_t& heightAt, size_t& dataAt)
{
    heightAt = 0;
    for (size_t pos = 2; pos + 4 <= n && p[pos] == 0xff;)
    {
        const int code = p[pos + 1];
        const size_t length = ((size_t) p[pos + 2] << 8) | p[pos + 3];
        if (code == 0xc0 || code == 0xc1 || code == 0xc2)
            heightAt = pos + 5;
        if (code == 0xda)
        {
            dataAt = pos + 2 + length;
            return heightAt != 0 && dataAt <= n;
        }
        pos += 2 + length;
    }
    return false;
}

// A large picture is encoded in stripes on several threads and the stripes' coded data joined
// into one file. Every stripe uses the same tables, and restart markers after every row of
// blocks reset the coder at the joins exactly as inside a stripe, so the file decodes to the
// very pixels of an encode in one pass; it is a few hundred bytes longer (two per row of
// blocks). Nothing is written unless every stripe was coded.
enum class StripedEncode
{
    notSplit, // too small to be worth it, or a stripe could not be coded: encode in one pass
    written,
    failed // the stream refused the bytes
};

StripedEncode joinStripes (const JpegRowSource& source, juce::OutputStream& out, int q,
                           const std::vector<MarkerToWrite>& markers, int units, int stripes)
{
    const int width = source.width, height = source.height;
    std::vector<juce::MemoryOutputStream> coded ((size_t) stripes);
    std::vector<char> ok ((size_t) stripes, 0);
    auto stripeStart = [&] (int k)
    { return k == stripes ? height : (int) ((juce::int64) units * k / stripes) * stripeRowUnit; };
    sxparallel::forRowBands (
        stripes, (juce::int64) width * stripeRowUnit * 8,
        [&] (int first, int end)
        {
            for (int k = first; k < end; ++k)
            {
                static const std::vector<MarkerToWrite> none;
                ok[(size_t) k] = encodeJpegRows (source, coded[(size_t) k], q, k == 0 ? markers : none, stripeStart (k),
                                                 stripeStart (k + 1) - stripeStart (k), 1)
                                     ? 1
                                     : 0;
            }
        },
        1);

    for (int k = 0; k < stripes; ++k)
        if (! ok[(size_t) k])
            return StripedEncode::notSplit;
    // The first stripe's header with the whole height, then each stripe's coded data (without
    // the end-of-image marker) followed by the restart marker that continues the count.
    std::vector<size_t> dataAt ((size_t) stripes);
    size_t heightAt = 0;
    for (int k = 0; k < stripes; ++k)
    {
        const auto* p = static_cast<const juce::uint8*> (coded[(size_t) k].getData());
        const size_t n = coded[(size_t) k].getDataSize();
        size_t frameHeight = 0;
        if (! findFrameAndScan (p, n, frameHeight, dataAt[(size_t) k]) || n < dataAt[(size_t) k] + 2 ||
            p[n - 2] != 0xff || p[n - 1] != 0xd9)
            return StripedEncode::notSplit;
        if (k == 0)
            heightAt = frameHeight;
    }
    // Once the first byte is out a failure is the stream's: no second encode after it.
    try
    {
        const auto* first = static_cast<const juce::uint8*> (coded[0].getData());
        const juce::uint8 wholeHeight[2] = { (juce::uint8) (height >> 8), (juce::uint8) (height & 0xff) };
        if (! out.write (first, heightAt) || ! out.write (wholeHeight, 2) ||
            ! out.write (first + heightAt + 2, dataAt[0] - heightAt - 2))
            return StripedEncode::failed;
        // Every stripe but the last ends after a whole number of eight rows of blocks: the marker
        // that follows is RST7.
        static const juce::uint8 restart[2] = { 0xff, 0xd7 }, end[2] = { 0xff, 0xd9 };
        for (int k = 0; k < stripes; ++k)
        {
            const auto* p = static_cast<const juce::uint8*> (coded[(size_t) k].getData());
            const size_t n = coded[(size_t) k].getDataSize();
            if (! out.write (p + dataAt[(size_t) k], n - 2 - dataAt[(size_t) k]))
                return StripedEncode::failed;
            if (! out.write (k + 1 < stripes ? restart : end, 2))
                return StripedEncode::failed;
        }
    }
    catch (const std::bad_alloc&)
    {
        return StripedEncode::failed;
    }
    return StripedEncode::written;
}

StripedEncode encodeJpegInStripes (const JpegRowSource& source, juce::OutputStream& out, int q,
                                   const std::vector<MarkerToWrite>& markers)
{
    const int width = source.width, height = source.height;
    const int blocksAcross = (width + blockWidth - 1) / blockWidth;
    const int units = height / stripeRowUnit;
    const int threads = sxparallel::threadsForRows (height, (juce::int64) width * 4);
    if (threads < 2 || units < 2 || blocksAcross > 65535 || height > 65535 ||
        (juce::int64) width * height < ((juce::int64) 1 << 22))
        return StripedEncode::notSplit;
    // Two stripes a thread even out their different costs; the last takes the rows left over.
    const int stripes = std::min (units, threads * 2);
    // Without memory for the stripes the picture is coded in one pass, as it always was.
    try
    {
        return joinStripes (source, out, q, markers, units, stripes);
    }
    catch (const std::bad_alloc&)
    {
        return StripedEncode::notSplit;
    }
}

bool encodeJpeg (const JpegRowSource& source, juce::OutputStream& out, int q, const std::vector<MarkerToWrite>& markers)
{
    switch (encodeJpegInStripes (source, out, q, markers))
    {
    case StripedEncode::written:
        return true;
    case StripedEncode::failed:
        return false;
    case StripedEncode::notSplit:
        break;
    }
    return encodeJpegRows (source, out, q, markers, 0, source.height, 0);
}

} // namespace

//==============================================================================
bool JPEGImageFormat::canUnderstand (juce::InputStream& in)
{
    juce::uint8 h[10];
    return readExactly (in, h, 10) && h[0] == 0xff && h[1] == 0xd8 && h[2] == 0xff;
}

bool JPEGImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("jpeg;jpg");
}

juce::Image JPEGImageFormat::decodeImage (juce::InputStream& in)
{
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

juce::Image formats::decodeJpegWithinLimits (const juce::uint8* data, size_t size, const ImageDecodeLimits& limits)
{
    if (data == nullptr || size <= 16)
        return {};
    JpegDecodeResult result;
    decodeJpegInto (data, size, result, &limits);
    return result.image;
}

int JPEGImageFormat::qualityToWrite()
{
    float q = quality.load();
    if (q < 0.0f)
    {
        q = 0.85f;
        quality.store (q);
    }
    return jpegQualityFrom (q);
}

bool JPEGImageFormat::writeImageToStream (const juce::Image& image, juce::OutputStream& out)
{
    if (! image.isValid())
        return false;
    const int q = qualityToWrite();
    std::vector<MarkerToWrite> markers;
    if (! collectMarkersToWrite (image.getProperties(), markers))
        return false;
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    return encodeJpeg (rowsOfFrameworkImage (image, src), out, q, markers);
}

bool JPEGImageFormat::writeFlattenedToStream (SxImageRgbaBytes& image, juce::uint32 background,
                                              const juce::NamedValueSet& properties, juce::OutputStream& out)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    const int q = qualityToWrite();
    std::vector<MarkerToWrite> markers;
    if (! collectMarkersToWrite (&properties, markers))
        return false;
    return encodeJpeg (flattenedRowsOf (image, background, properties), out, q, markers);
}

//==============================================================================
namespace
{
// Rows decoded before a band is turned into place: a multiple of every row group libjpeg hands
// out (1, 2 or 4 rows) and of the turn's 4 x 4 blocks; 32 rows of a 4000-pixel photograph are
// 512 KB, which stay in the second-level cache until they are turned.
constexpr int uprightBandRows = 32;

// Where a band of stored rows [y0, y0 + n) lands in the upright picture.
void placeBand (const juce::uint32* band, int n, int y0, int orientation, SxImageRgbaBytes& upright, int storedWidth,
                int storedHeight)
{
    switch (orientation)
    {
    case 2: // mirrored left to right
        for (int i = 0; i < n; ++i)
            sxturns::reverseRow (band + (size_t) i * (size_t) storedWidth, upright.getLinePointer (y0 + i),
                                 (size_t) storedWidth);
        break;
    case 3: // half a turn
        for (int i = 0; i < n; ++i)
            sxturns::reverseRow (band + (size_t) i * (size_t) storedWidth,
                                 upright.getLinePointer (storedHeight - 1 - (y0 + i)), (size_t) storedWidth);
        break;
    default:
    {
        // 5 to 8: the band's rows become n neighbouring columns of the upright picture, counted
        // from the right edge when the columns run backwards.
        const bool reverseRows = orientation == 7 || orientation == 8;
        const bool reverseColumns = orientation == 6 || orientation == 7;
        const int firstColumn = reverseColumns ? storedHeight - y0 - n : y0;
        sxturns::transpose (band, (size_t) storedWidth, upright.pixels + firstColumn, (size_t) upright.width,
                            storedWidth, n, reverseRows, reverseColumns);
        break;
    }
    }
}

// Upright already (or orientation missing), or mirrored top to bottom: rows go straight to their
// place; every other orientation goes through a band buffer of uprightBandRows rows.
bool placedDirectly (int orientation)
{
    return orientation < 2 || orientation == 4 || orientation > 8;
}

// Orientations 5 to 8: the stored rows become the upright picture's columns.
bool turnedSideways (int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// Reads the decoder's rows from where it stands up to endRow into the upright picture, a band of
// at most uprightBandRows rows at a time (band: the buffer, unless the rows are placed directly).
// Makes no objects, so a jump out of libjpeg skips nothing.
void readUprightRows (jpeg_decompress_struct& cinfo, int endRow, int orientation, SxImageRgbaBytes& image,
                      juce::uint32* band)
{
    JSAMPROW rows[uprightBandRows];
    const int width = (int) cinfo.output_width;
    const int height = (int) cinfo.output_height;
    const bool direct = placedDirectly (orientation);
    while ((int) cinfo.output_scanline < endRow)
    {
        const int y0 = (int) cinfo.output_scanline;
        const int n = juce::jmin (uprightBandRows, endRow - y0);
        for (int i = 0; i < n; ++i)
        {
            if (direct)
                rows[i] = reinterpret_cast<JSAMPROW> (
                    image.getLinePointer (orientation == 4 ? height - 1 - (y0 + i) : y0 + i));
            else
                rows[i] = reinterpret_cast<JSAMPROW> (band + (size_t) i * (size_t) width);
        }
        int got = 0;
        while (got < n)
        {
            const auto lines = (int) jpeg_read_scanlines (&cinfo, rows + got, (JDIMENSION) (n - got));
            if (lines == 0) // the source ran dry: the general decoder decides what such a file gives
                jpegErrorExit ((j_common_ptr) &cinfo);
            got += lines;
        }
        if (! direct)
            placeBand (band, n, y0, orientation, image, width, height);
    }
}

// One band of stored rows [firstRow, endRow) decoded by a decompressor of its own, which skips the
// rows above the band (their coded data is read, no pixels are made). True when every row came out
// and libjpeg had nothing to warn about; the band that ends the picture also reads on to the end of
// the file, as the one-pass decode does. The skip takes the library's fast road, which lets some
// damage pass unsaid; the band's own rows take the road that warns. So every row's coded data is
// checked once, by its own band, from the state that sound data above it leaves (damage above
// would be reported by the band above), and nothing is checked twice.
bool decodeUprightBand (const juce::uint8* data, size_t size, int orientation, int firstRow, int endRow,
                        SxImageRgbaBytes& image)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    ChunkedMemorySource source;
    juce::HeapBlock<juce::uint32> band;

    prepareDecoder (cinfo, err, progress);

    volatile bool created = false;
    if (setjmp (err.jump) != 0)
    {
        if (created)
            jpeg_destroy_decompress (&cinfo);
        return false;
    }

    openDecoder (cinfo, progress, source, data, size, created);
    source.wholeRest = firstRow > 0;
    if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
        jpegErrorExit ((j_common_ptr) &cinfo);
    cinfo.out_color_space = JCS_EXT_ARGB;
    jpeg_start_decompress (&cinfo);

    const int width = (int) cinfo.output_width;
    const int height = (int) cinfo.output_height;
    const bool turned = turnedSideways (orientation);
    if (cinfo.output_components != 4 || (turned ? image.height : image.width) != width ||
        (turned ? image.width : image.height) != height)
        jpegErrorExit ((j_common_ptr) &cinfo);
    if (! placedDirectly (orientation))
        band.malloc ((size_t) width * (size_t) uprightBandRows);

    if (firstRow > 0 && (int) jpeg_skip_scanlines (&cinfo, (JDIMENSION) firstRow) != firstRow)
        jpegErrorExit ((j_common_ptr) &cinfo);
    handOutInPieces (source);
    readUprightRows (cinfo, endRow, orientation, image, band.get());
    if (endRow == height)
        jpeg_finish_decompress (&cinfo);
    const bool clean = err.pub.num_warnings == 0;
    jpeg_destroy_decompress (&cinfo);
    return clean;
}

// Past four bands the coded data the lower bands read without making pixels costs more than the
// extra threads save.
constexpr int maxDecodeBands = 4;

// Where each band starts, for at most `count` bands of a picture `height` rows high, starts on
// whole rows of blocks (`unit` rows, where skipping ends cleanly). A band costs its own rows plus
// the coded data above it, which costs about two fifths of decoding it, so bands further down are
// shorter and all of them end at about the same time: with band k of length t - share * start(k),
// start(k + 1) = (1 - share) start(k) + t.
std::vector<int> decodeBandStarts (int height, int unit, int count)
{
    constexpr double skipShare = 0.4;
    const double keep = 1.0 - skipShare;
    const double t = (double) height * skipShare / (1.0 - std::pow (keep, count));
    std::vector<int> starts { 0 };
    double start = 0.0;
    for (int k = 1; k < count; ++k)
    {
        start = keep * start + t;
        const int row = (int) std::lround (start / unit) * unit;
        if (row > starts.back() && row < height)
            starts.push_back (row);
    }
    starts.push_back (height);
    return starts;
}

// The picture decoded in bands on several threads: the very pixels of the one-pass decode (each
// band's decompressor runs the same code over the same data). False, with nothing owed, when any
// band meets anything libjpeg errs or warns about: the one-pass decode then decides.
bool decodeUprightInBands (const juce::uint8* data, size_t size, int orientation, int storedHeight, int unit,
                           int bandCount, SxImageRgbaBytes& image)
{
    const auto starts = decodeBandStarts (storedHeight, std::max (1, unit), bandCount);
    const int bands = (int) starts.size() - 1;
    if (bands < 2)
        return false;
    std::atomic<bool> clean { true };
    sxparallel::forRowBands (
        bands, (juce::int64) image.width * image.height / bands,
        [&] (int firstBand, int endBand)
        {
            for (int b = firstBand; b < endBand; ++b)
                if (clean.load (std::memory_order_relaxed) &&
                    ! decodeUprightBand (data, size, orientation, starts[(size_t) b], starts[(size_t) b + 1], image))
                    clean = false;
        },
        1);
    return clean;
}

bool decodeUprightInto (const juce::uint8* data, size_t size, int orientation, JpegUprightDecode& result)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    ChunkedMemorySource source;
    std::unique_ptr<SxImageRgbaBytes> image;
    juce::HeapBlock<juce::uint32> band;

    prepareDecoder (cinfo, err, progress);

    volatile bool created = false;
    if (setjmp (err.jump) != 0)
    {
        if (created)
            jpeg_destroy_decompress (&cinfo);
        return false;
    }

    openDecoder (cinfo, progress, source, data, size, created);
    jpeg_save_markers (&cinfo, JPEG_COM, 0xffff);
    for (int i = 0; i < 16; ++i)
        jpeg_save_markers (&cinfo, JPEG_APP0 + i, 0xffff);

    if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK ||
        ! isAcceptableImageSize (cinfo.image_width, cinfo.image_height) ||
        ! ((cinfo.num_components == 3 && (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB)) ||
           (cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE)))
    {
        jpeg_destroy_decompress (&cinfo);
        return false;
    }

    // Alpha, red, green, blue bytes: our pixel words, opaque, as the framework image's
    // blue-green-red rows become when converted.
    cinfo.out_color_space = JCS_EXT_ARGB;
    jpeg_start_decompress (&cinfo);

    const int width = (int) cinfo.output_width;
    const int height = (int) cinfo.output_height;
    if (! isAcceptableImageSize (width, height) || cinfo.output_components != 4)
        jpegErrorExit ((j_common_ptr) &cinfo);

    const bool turned = turnedSideways (orientation);
    // Every pixel is written below before the image is handed out.
    image.reset (turned ? SxImageRgbaBytes::createUninitialised (height, width)
                        : SxImageRgbaBytes::createUninitialised (width, height));
    if (image == nullptr)
        jpegErrorExit ((j_common_ptr) &cinfo);

    // A file of one scan is decoded in bands on several threads where it has the rows for them;
    // one of several scans (progressive) is read whole before any row comes out, so it is not.
    const int bandCount = std::min (maxDecodeBands, sxparallel::threadsForRows (height, width));
    const bool inBands = bandCount >= 2 && ! jpeg_has_multiple_scans (&cinfo) &&
                         decodeUprightInBands (data, size, orientation, height,
                                               cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size, bandCount, *image);
    if (! inBands)
    {
        if (! placedDirectly (orientation))
            band.malloc ((size_t) width * (size_t) uprightBandRows);
        err.readingRows = true;
        readUprightRows (cinfo, height, orientation, *image, band.get());
    }

    // The kept segments live in the decoder's memory for this image, which finishing frees.
    setBasicJpegProperties (result.properties);
    setJpegSegmentProperties (cinfo, result.properties);
    if (! inBands)
        jpeg_finish_decompress (&cinfo);
    // As the general decoder notes it (loadImageFrom gives the same pixels and properties).
    if (err.pub.num_warnings > 0)
        noteJpegDamage (result.properties, err, height);
    jpeg_destroy_decompress (&cinfo);
    result.image = std::move (image);
    return true;
}
} // namespace

bool decodeJpegUpright (const void* data, size_t size, int orientation, JpegUprightDecode& result)
{
    result.image.reset();
    result.properties.clear();
    if (data == nullptr || size <= 16)
        return false;
    JpegUprightDecode decoded;
    if (! decodeUprightInto (static_cast<const juce::uint8*> (data), size, orientation, decoded))
        return false;
    result = std::move (decoded);
    return true;
}

} // namespace tw
