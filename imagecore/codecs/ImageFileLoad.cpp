/*
 * Loads an image file into an RGBA picture, or gives a message saying why it could not.
 * loadRgbaImageFileChecked vets the file and hands it to the installed loader or the built-in one.
 * The built-in loader chooses by content, not by file name: TIFF goes to libtiff, JPEG to a path
 * that also turns the picture upright, and the rest to the shared decoder. Its results hold either
 * a picture or a message, and loadRgbaImageFile passes on the picture alone.
 */
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/ImageDecode.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/JpegExifReader.h"
#include "imagecore/codecs/JpegUprightDecode.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/codecs/TiffRgbaRead.h"
#include "platform/OwnFiles.h"
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>
#include <tiffio.h>

namespace sximagefile
{
const char* const notFound = "The file could not be found.";
const char* const tooLarge = "The image is too large to open.";
const char* const notAnImage = "The file is not an image.";
const char* const damaged = "The image is damaged and could not be read.";

namespace
{
std::atomic<juce::int64> maxFileBytes { defaultMaxFileBytes };
}

void setMaxFileBytes (juce::int64 bytes) noexcept
{
    // Zero or a negative number brings back the default, so the limit cannot be switched off this
    // way.
    maxFileBytes.store (bytes > 0 ? bytes : defaultMaxFileBytes);
}

juce::int64 getMaxFileBytes() noexcept
{
    return maxFileBytes.load();
}
} // namespace sximagefile

namespace
{
std::atomic<SxImageFileLoader> installedLoader { nullptr };

SxImageFileLoad failure (const char* message)
{
    SxImageFileLoad result;
    result.error = message;
    return result;
}

SxImageFileLoad loadedImage (std::unique_ptr<SxImageRgbaBytes> image)
{
    SxImageFileLoad result;
    result.image = std::move (image);
    return result;
}

bool startsWith (const juce::MemoryBlock& head, const char* magic, size_t length)
{
    // The length is tested first, so a file shorter than the magic is never compared past its end.
    return head.getSize() >= length && std::memcmp (head.getData(), magic, length) == 0;
}

// A PNG states its size in its first chunk; a size the decoders would refuse is reported as too
// large rather than as damage.
bool pngHeaderTooLarge (const juce::MemoryBlock& head)
{
    // The width and height end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then two big-endian numbers of 4 bytes.
    if (! startsWith (head, "\x89PNG\r\n\x1a\n", 8) || head.getSize() < 24)
        return false;
    const auto* b = static_cast<const juce::uint8*> (head.getData());
    const auto w = (juce::int64) juce::ByteOrder::bigEndianInt (b + 16);
    const auto h = (juce::int64) juce::ByteOrder::bigEndianInt (b + 20);
    // A side of zero is not called too large; such a file goes on to the decoder.
    return w > 0 && h > 0 && ! tw::isAcceptableImageSize (w, h);
}

// The common TIFF (8-bit RGB or RGB and alpha, interleaved, in strips, top row first) read row by
// row straight into the picture: the bytes libtiff's RGBA reader would give, without its raster
// and a second pass. False, with nothing decided, for any other layout or a row that does not
// read; the general reader then reads the file again from its strips.
bool readPlainRgbTiff (TIFF* tif, uint32_t w, uint32_t h, SxImageRgbaBytes& image)
{
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = ORIENTATION_TOPLEFT;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted (tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted (tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted (tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted (tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted (tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // The photometric tag has no default in libtiff, so its presence is tested as well. Together
    // these conditions leave only files whose bytes can be copied without conversion.
    if (TIFFGetField (tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || TIFFIsTiled (tif) || bits != 8 ||
        photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT)
        return false;
    // A fourth sample counts as alpha only when the file declares it as an extra sample.
    if (! ((samples == 3 && extraCount == 0) || (samples == 4 && extraCount == 1)))
        return false;
    const tmsize_t lineSize = TIFFScanlineSize (tif);
    // The loops below read w * samples bytes of each line: 100 pixels of RGB need 300. A shorter
    // line would be read past its end.
    if (lineSize < (tmsize_t) w * samples)
        return false;
    std::vector<uint8_t> line ((size_t) lineSize);
    for (uint32_t y = 0; y < h; ++y)
    {
        // Rows already written may stay in the picture, because the general reader in loadTiff
        // overwrites every pixel.
        if (TIFFReadScanline (tif, line.data(), y, 0) < 0)
            return false;
        juce::uint32* row = image.pixels + (size_t) y * w;
        const uint8_t* p = line.data();
        // Alpha goes in the low byte: red 0x11, green 0x22, blue 0x33 and alpha 0x44 make
        // 0x33221144. Without a fourth sample the pixel is opaque.
        if (samples == 4)
            for (uint32_t x = 0; x < w; ++x, p += 4)
                row[x] = (juce::uint32) p[3] | ((juce::uint32) p[0] << 8) | ((juce::uint32) p[1] << 16) |
                         ((juce::uint32) p[2] << 24);
        else
            for (uint32_t x = 0; x < w; ++x, p += 3)
                row[x] = 0xffu | ((juce::uint32) p[0] << 8) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 24);
    }
    return true;
}

SxImageFileLoad loadTiff (const juce::File& file)
{
    const tw::ScopedTiffMessages quiet;
    // This is a plain handle with no owner, so each return after the null check closes it first.
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    if (tif == nullptr)
        return failure (sximagefile::damaged);
    // A missing tag leaves its zero in place, so a file that states no size is reported as
    // damaged.
    uint32_t w = 0, h = 0;
    TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0)
    {
        TIFFClose (tif);
        return failure (sximagefile::damaged);
    }
    // Judged before any pixel memory is requested and before the sides are narrowed to int.
    if (! tw::isAcceptableImageSize (w, h))
    {
        TIFFClose (tif);
        return failure (sximagefile::tooLarge);
    }
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create ((int) w, (int) h));
    if (image == nullptr)
    {
        TIFFClose (tif);
        return failure (sximagefile::tooLarge);
    }
    if (! tw::tiffChunkFitsPicture (tif, w, h))
    {
        TIFFClose (tif);
        return failure (sximagefile::damaged);
    }
    // Called while the file is open and before either reader runs; both paths need the answer
    // after closing it.
    const auto alpha = tw::prepareTiffRgbaRead (tif);
    if (readPlainRgbTiff (tif, w, h, *image))
    {
        TIFFClose (tif);
        if (alpha == tw::TiffRgbaAlpha::premultiplied)
            image->unpremultiplyAlpha();
        return loadedImage (std::move (image));
    }
    // A second buffer of four bytes a pixel: 4000 by 3000 takes another 48 million bytes. Widening
    // w first keeps the product from wrapping at 32 bits.
    std::vector<uint32_t> raster ((size_t) w * h);
    // The final 0 tells libtiff not to stop at the first error, so a file with a bad strip can
    // still give a picture.
    const int read = TIFFReadRGBAImageOriented (tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose (tif);
    if (read == 0)
        return failure (sximagefile::damaged);
    // libtiff packs red in the low byte; ours holds alpha, red, green, blue in memory order.
    for (size_t i = 0; i < raster.size(); ++i)
    {
        const auto p = raster[i];
        const juce::uint32 r = TIFFGetR (p), g = TIFFGetG (p), b = TIFFGetB (p), a = TIFFGetA (p);
        image->pixels[i] = a | (r << 8) | (g << 16) | (b << 24);
    }
    if (alpha == tw::TiffRgbaAlpha::premultiplied)
        image->unpremultiplyAlpha();
    return loadedImage (std::move (image));
}

// The Exif orientation of a JPEG, 1 when it states none or a value outside 1..8.
int exifOrientationOf (const juce::File& file)
{
    // Held until the function returns, because reading, looking up and discarding all work on the
    // same record. The orientation is copied out before the sections are dropped.
    const auto record = JpegExifReader::lockRecord();
    JpegExifReader::readImageInfo (file.getFullPathName().toRawUTF8(),
                                   JpegExifReader::readMetadata | JpegExifReader::failureCountsAsSuccess);
    const int orientation = JpegExifReader::imageInfo().orientation;
    JpegExifReader::discardSections();
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// A photo stored on its side comes back upright, for every caller: decoded straight into the
// upright picture where the fast decoder takes the file, else decoded and then turned.
SxImageFileLoad loadJpegUpright (const juce::File& file, juce::InputStream& in)
{
    const int orientation = exifOrientationOf (file);
    juce::MemoryBlock data;
    // Neither a failed read nor a refusal by the fast decoder is an error yet: the stream decoder
    // below still gets its turn.
    if (file.loadFileAsData (data))
    {
        tw::JpegUprightDecode decoded;
        if (tw::decodeJpegUpright (data.getData(), data.getSize(), orientation, decoded))
            return loadedImage (std::move (decoded.image));
    }
    auto image = decodeRgbaImage (nullptr, 0, &in);
    if (image == nullptr)
        return failure (sximagefile::damaged);
    // Already upright, so no second picture is allocated.
    if (orientation == 1)
        return loadedImage (std::move (image));
    try
    {
        // The stored and the turned picture exist side by side here, so memory can run out even
        // though decoding succeeded.
        return loadedImage (std::unique_ptr<SxImageRgbaBytes> (image->createUpright (orientation)));
    }
    catch (const std::bad_alloc&)
    {
        return failure (sximagefile::tooLarge);
    }
}
} // namespace

SxImageFileLoad loadRgbaImageFileBuiltIn (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return failure (sximagefile::notFound);
    juce::MemoryBlock head;
    // 32 bytes cover both the TIFF magic and the PNG size fields. The stream is then rewound so
    // that the format search starts at the first byte.
    in.readIntoMemoryBlock (head, 32);
    in.setPosition (0);

    // The number 42 in either byte order marks a classic TIFF. This test comes before the format
    // list, so these files always take the libtiff path.
    if (startsWith (head, "II*\0", 4) || startsWith (head, "MM\0*", 4))
        return loadTiff (file);
    auto* format = tw::findImageFormatForStream (in);
    if (format == nullptr)
        return failure (sximagefile::notAnImage);
    // Must come before decoding, which would report the same file as damaged.
    if (pngHeaderTooLarge (head))
        return failure (sximagefile::tooLarge);
    if (dynamic_cast<tw::JPEGImageFormat*> (format) != nullptr)
        return loadJpegUpright (file, in);
    auto image = decodeRgbaImage (nullptr, 0, &in);
    if (image == nullptr)
        return failure (sximagefile::damaged);
    return loadedImage (std::move (image));
}

SxImageFileLoad loadRgbaImageFileChecked (const juce::File& file)
{
    if (! file.existsAsFile())
        return failure (sximagefile::notFound);
    // A pipe or device has no size to check and may never end: only regular files are opened.
    if (! tw::platform::isRegularFile (file))
        return failure (sximagefile::notAnImage);
    // A file of exactly the limit is still accepted.
    if (file.getSize() > sximagefile::getMaxFileBytes())
        return failure (sximagefile::tooLarge);
    if (file.getSize() == 0)
        return failure (sximagefile::notAnImage);
    // Read once into a local, so the pointer tested for null is the one called even if another
    // thread installs a different loader in between.
    const auto loader = installedLoader.load();
    auto result = loader != nullptr ? loader (file) : loadRgbaImageFileBuiltIn (file);
    // Covers a loader that returns neither picture nor message, so callers can count on a text
    // whenever the picture is null.
    if (result.image == nullptr && result.error.isEmpty())
        result.error = sximagefile::damaged;
    return result;
}

std::unique_ptr<SxImageRgbaBytes> loadRgbaImageFile (const juce::File& file)
{
    return std::move (loadRgbaImageFileChecked (file).image);
}

void setImageFileLoader (SxImageFileLoader loader) noexcept
{
    // Null goes back to the built-in loader. A load that has already fetched its loader finishes
    // with that one.
    installedLoader.store (loader);
}
