// The formats' registry, the JRA format, and the orientation tag of carried Exif data. Each codec
// has a file of its own (ImageFormatJpeg.cpp, ImageFormatPng.cpp, ImageFormatGif.cpp).
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/ImageFormatsInternal.h"
#include "platform/OwnFiles.h"

#include <cstring>
#include <vector>

namespace tw
{
using formats::readExactly;

// Each side must lie between 1 and 0x7fffffff before the product is formed, so the product stays
// below 2^62 and cannot overflow 64 bits. Callers rely on the same bounds when they narrow the
// sides to int.
bool isAcceptableImageSize (juce::int64 width, juce::int64 height) noexcept
{
    return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff &&
           width * height <= maxImageFilePixels;
}

// With 1000 bytes left, a header may promise up to 2 * 1000 + 65536 = 67536. The fixed part lets
// small pictures through however short they are cut; larger ones need roughly half their bytes
// present. A negative remainder counts as zero.
bool jraBlockIsPlausible (juce::int64 promisedBytes, juce::int64 availableBytes) noexcept
{
    return promisedBytes <= 2 * juce::jmax ((juce::int64) 0, availableBytes) + 65536;
}

namespace
{
//==============================================================================
struct FormatList
{
    PNGImageFormat png;
    JPEGImageFormat jpeg;
    GIFImageFormat gif;
    RAWJuceImageFormat jra;
    // The order is the order of probing, and the null entry ends both search loops. The pointers
    // refer to this object's own members, so a copy would still point into the original.
    juce::ImageFileFormat* list[5] = { &png, &jpeg, &gif, &jra, nullptr };
};
} // namespace

//==============================================================================
bool RAWJuceImageFormat::canUnderstand (juce::InputStream& in)
{
    // The bytes read here stay consumed; findImageFormatForStream rewinds before decodeImage reads
    // the same three again.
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
    // A stored value above 0x7fffffff turns negative in the cast and is refused by the size check
    // below.
    const int width = (int) juce::ByteOrder::littleEndianInt (header);
    const int height = (int) juce::ByteOrder::littleEndianInt (header + 4);
    const int alphaFlag = (int) juce::ByteOrder::littleEndianInt (header + 8);

    if (! isAcceptableImageSize (width, height) || in.isExhausted())
        return {};

    // A header promising far more than the file holds would otherwise turn a few bytes into a
    // picture of a gigabyte: refuse before allocating. A block that is merely cut short still
    // gives what arrived (a cache file interrupted while written).
    const auto pixelStride = (juce::int64) (alphaFlag != 0 ? 4 : 3);
    // Rows are counted padded to a multiple of four bytes: an RGB row of width 5 takes 15 bytes
    // and counts as 16. The 64-bit pixelStride keeps the whole product in 64 bits.
    const auto promised = ((pixelStride * width + 3) & ~(juce::int64) 3) * height;
    const auto total = in.getTotalLength();
    // A negative total means the stream does not know its length, so the check is skipped. The
    // position is already past the 15 header bytes, which leaves only pixel data in the
    // difference.
    if (total >= 0 && ! jraBlockIsPlausible (promised, total - in.getPosition()))
        return {};

    // The image starts cleared, so rows that a short block never delivers are black, or
    // transparent with alpha.
    juce::Image image (alphaFlag != 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    const auto expected = (size_t) bitmap.lineStride * (size_t) height;
    auto* dest = bitmap.getLinePointer (0);

    // Read in chunks: InputStream::read takes an int, and the block may exceed that.
    size_t got = 0;
    while (got < expected)
    {
        // At most 64 MiB a turn: a block of 150 MiB is read as 64, 64 and 22.
        const int chunk = (int) std::min<size_t> (expected - got, (size_t) 1 << 26);
        const int n = in.read (dest + got, chunk);
        if (n <= 0)
            break;
        got += (size_t) n;
    }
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

    // Pixels go out exactly as they lie in memory, row padding and premultiplied alpha included,
    // so decodeImage can copy them back without conversion. Its bitmap must have the same line
    // stride as this one.
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    if (! (out.writeByte ('J') && out.writeByte ('R') && out.writeByte ('A') && out.writeInt (image.getWidth()) &&
           out.writeInt (image.getHeight()) && out.writeInt (image.getFormat() != juce::Image::RGB ? 1 : 0)))
        return false;

    return out.write (bitmap.getLinePointer (0), (size_t) bitmap.lineStride * (size_t) image.getHeight());
}

//==============================================================================
juce::ImageFileFormat* const* DefaultImageFormats()
{
    // Built on the first call and kept until the program ends; the pointers handed out belong to
    // this object and must not be deleted.
    static FormatList formats;
    return formats.list;
}

juce::ImageFileFormat* findImageFormatForStream (juce::InputStream& in)
{
    const auto start = in.getPosition();
    for (auto* const* f = DefaultImageFormats(); *f != nullptr; ++f)
    {
        const bool found = (*f)->canUnderstand (in);
        // Rewound after a match as well as a miss, so the next probe, or the chosen decoder,
        // starts at the signature. The stream must therefore be able to seek.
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
    // Opening a pipe for reading waits for a writer: only regular files are opened.
    if (! tw::platform::isRegularFile (file))
        return {};
    juce::FileInputStream fileStream (file);
    if (! fileStream.openedOk())
        return {};
    // Declared after fileStream because it reads through it and has to be destroyed first.
    juce::BufferedInputStream buffered (fileStream, 8192);
    return loadImageFrom (buffered);
}

juce::Image loadImageFrom (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes <= 4)
        return {};
    // The false argument means the bytes are not copied; the caller's block has to stay alive
    // until decoding returns.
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
    // A directory is a two-byte count followed by 12-byte entries: three entries at offset 8 end
    // at 8 + 2 + 36 = 46, where the next directory's offset is stored.
    const size_t end = (size_t) offset + 2 + 12 * (size_t) n;
    if (end > size)
        return 0;
    for (juce::uint32 i = 0; i < n; ++i)
    {
        juce::uint8* e = tiff + offset + 2 + 12 * i;
        // An entry holds its tag at 0, type at 2, count at 4 and value at 8. With a count of one,
        // the types handled below fit in the entry's own four value bytes, so no offset has to be
        // followed.
        if (get16 (e) != 274 || get32 (e + 4) != 1)
            continue;
        const juce::uint32 type = get16 (e + 2);
        juce::uint8* v = e + 8;
        // Types 3 and 8 are 16-bit values, stored in the first two bytes of the value field in
        // either byte order. Types not handled here are left untouched.
        if (type == 3 || type == 8)
        {
            const juce::uint8 one[2] = { (juce::uint8) (motorola ? 0 : 1), (juce::uint8) (motorola ? 1 : 0) };
            // Compared before writing, so a tag that already holds 1 does not count as a change.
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
    // Fourteen bytes are the six of the signature and the eight of the TIFF header, which makes
    // the offset at tiff + 4 readable. The size is tested first, so an empty block's data is not
    // touched.
    if (size < 14 || std::memcmp (d, "Exif\0\0", 6) != 0)
        return false;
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
    // Directory offsets count from the TIFF header, not from the start of the payload.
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
    return props != nullptr && setCarriedExifOrientationNormal (*props);
}

bool setCarriedExifOrientationNormal (juce::NamedValueSet& properties)
{
    bool changed = false;
    // Without the property this converts to 0 and the loop does not run.
    const int count = (int) properties["markerCount"];
    for (int i = 0; i < count; ++i)
    {
        // 0xE1 is the JPEG APP1 marker, which can also carry data other than Exif; the signature
        // test in setExifOrientationNormalInPayload turns that away.
        if ((int) properties["Marker" + juce::String (i)] != 0xE1)
            continue;
        const auto key = "MarkerData" + juce::String (i);
        juce::MemoryBlock payload;
        if (! payload.fromBase64Encoding (properties[juce::Identifier (key)].toString()))
            continue;
        if (setExifOrientationNormalInPayload (payload))
        {
            properties.set (key, payload.toBase64Encoding());
            changed = true;
        }
    }
    return changed;
}

} // namespace tw
