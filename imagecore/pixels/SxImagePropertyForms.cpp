// Images inside property sets (raw and packed text forms) and the "IMAG" chunk of streams.
#include "imagecore/pixels/SxImage.h"

#include "imagecore/base/MemoryBlockText.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/pixels/ZlibStreams.h"

#include <cstring>

namespace
{
constexpr int kPackedHeaderBytes = 5; // swap flag, int16 width, int16 height
constexpr int kLargestPackedSize = 32767;
const juce::int32 kChunkTag = 0x47414d49; // "IMAG"

// The packed block keeps sizes in signed 16 bits; anything larger cannot be stored faithfully.
bool fitsPackedSizes (int width, int height)
{
    return width >= 0 && height >= 0 && width <= kLargestPackedSize && height <= kLargestPackedSize;
}

void writeInt16 (juce::uint8* dest, int value)
{
    dest[0] = (juce::uint8) (value & 0xff);
    dest[1] = (juce::uint8) ((value >> 8) & 0xff);
}

// Compresses the packed block: flag 0, the sizes, then the pixel bytes.
bool compressPacked (const void* pixels, int width, int height, size_t bytesPerPixel, int level, juce::MemoryBlock& out)
{
    juce::uint8 header[kPackedHeaderBytes] = { 0 };
    writeInt16 (header + 1, width);
    writeInt16 (header + 3, height);

    ZlibDeflater deflater (level);
    const auto numBytes = (size_t) width * (size_t) height * bytesPerPixel;
    const bool ok = deflater.write (header, sizeof (header)) && (numBytes == 0 || deflater.write (pixels, numBytes));
    const bool finished = deflater.finish();
    out = deflater.getResult();
    return ok && finished;
}

struct PackedHeader
{
    int swapFlag = 0;
    int width = 0;
    int height = 0;
};

int readInt16 (ZlibInflateStream& in, bool& ok)
{
    juce::uint8 bytes[2];
    ok = in.readFully (bytes, 2) == 2;
    return ok ? (int) (juce::int16) (bytes[0] | (bytes[1] << 8)) : 0;
}

// Reads the flag and the sizes as the packed readers take them: the height is only read when the
// width is not 0, and a size that does not arrive stays 0.
PackedHeader readPackedHeader (ZlibInflateStream& in)
{
    PackedHeader header;
    juce::uint8 flag = 0;

    if (in.readFully (&flag, 1) == 1)
        header.swapFlag = flag;

    bool ok = false;
    header.width = readInt16 (in, ok);

    if (ok && header.width != 0)
        header.height = readInt16 (in, ok);

    return header;
}

// Negative sizes lie outside the form, and the pixel cap bounds what a file can make us allocate.
bool isAcceptableSize (const PackedHeader& header)
{
    return header.width >= 0 && header.height >= 0 && sxImageSizeIsAllowed (header.width, header.height);
}

// Room for the whole inflated block; the reader never produces more than this.
juce::int64 packedBlockBytes (const PackedHeader& header, int bytesPerPixel)
{
    return kPackedHeaderBytes + (juce::int64) header.width * header.height * bytesPerPixel;
}

template <typename Image>
Image* createForSize (int width, int height)
{
    if (width == 0 || height == 0)
    {
        auto* image = new Image();
        image->width = width;
        image->height = height;
        return image;
    }

    return Image::create (width, height);
}

// Reads the pixel bytes over the zeroed pixels; bytes the stream does not deliver stay 0.
template <typename Image>
void readPixels (ZlibInflateStream& in, Image& image, size_t bytesPerPixel)
{
    if (image.pixels != nullptr)
        in.readFully (image.pixels, (size_t) image.width * (size_t) image.height * bytesPerPixel);
}

// Inflates a packed block from the source's current position into a new image. The inflater is
// held to the header until the sizes are known to be sane; with allowEmpty false a zero size is
// refused as well. Null when the sizes are refused or the image cannot be made.
template <typename Image>
Image* inflatePacked (juce::InputStream& source, size_t bytesPerPixel, bool allowEmpty, int& swapFlagOut)
{
    const auto compressedBytes = source.getTotalLength() >= 0 ? source.getNumBytesRemaining() : (juce::int64) -1;
    ZlibInflateStream in (source, kPackedHeaderBytes);
    const auto header = readPackedHeader (in);

    if ((! allowEmpty && (header.width == 0 || header.height == 0)) || ! isAcceptableSize (header))
        return nullptr;

    // Deflate expands data at most 1032 times (zlib's own bound): a header that promises more
    // pixels than the compressed bytes could ever hold belongs to a damaged or hostile block, and
    // is refused before its image is allocated.
    if (compressedBytes >= 0 && packedBlockBytes (header, (int) bytesPerPixel) > compressedBytes * 1032 + 64)
        return nullptr;

    in.setMaxOutputBytes (packedBlockBytes (header, (int) bytesPerPixel));
    auto* image = createForSize<Image> (header.width, header.height);

    if (image != nullptr)
        readPixels (in, *image, bytesPerPixel);

    swapFlagOut = header.swapFlag;
    return image;
}

// Decodes the packed block held in memory-block text; null when there is nothing to decode.
template <typename Image>
Image* loadPacked (const juce::String& text, size_t bytesPerPixel, int& swapFlagOut)
{
    if (text.isEmpty())
        return nullptr;

    juce::MemoryBlock compressed;

    if (! decodeMemoryBlockText (text, compressed))
        return nullptr;

    juce::MemoryInputStream source (compressed, false);
    return inflatePacked<Image> (source, bytesPerPixel, true, swapFlagOut);
}

template <typename Image>
Image* loadRaw (const SxPropertySet& set, const juce::String& key, size_t bytesPerPixel)
{
    const auto widthValue = set.getDoubleValue (key + "_width", 0.0);
    const auto heightValue = set.getDoubleValue (key + "_height", 0.0);

    // Checked as doubles first: a size that is not finite or not below the cap has no int form.
    const auto inRange = [] (double v) { return v > -1.0 && v < (double) sxMaxImagePixels + 1.0; };

    if (! inRange (widthValue) || ! inRange (heightValue))
        return nullptr;

    const auto width = (juce::int64) widthValue;
    const auto height = (juce::int64) heightValue;

    if (! sxImageSizeIsAllowed (width, height))
        return nullptr;

    juce::MemoryBlock data;

    if (! decodeMemoryBlockText (set.getValue (key + "_data"), data))
        return nullptr;

    auto* image = createForSize<Image> ((int) width, (int) height);

    if (image != nullptr && image->pixels != nullptr && data.getSize() > 0)
        std::memcpy (image->pixels, data.getData(),
                     juce::jmin (data.getSize(), (size_t) width * (size_t) height * bytesPerPixel));

    return image;
}

template <typename Image>
void saveToSet (const Image& image, SxPropertySet& set, const juce::String& key, bool raw, size_t bytesPerPixel)
{
    const auto numBytes = (size_t) image.width * (size_t) image.height * bytesPerPixel;

    if (raw)
    {
        set.setFloat (key + "_width", (float) image.width);
        set.setFloat (key + "_height", (float) image.height);
        set.setString (key + "_data", encodeMemoryBlockText (image.pixels, image.pixels != nullptr ? numBytes : 0));
        return;
    }

    // Larger sizes would be cut to their low 16 bits and come back as a different image, so the
    // image is not stored at all: the key stays missing and a reader gets no image.
    if (! fitsPackedSizes (image.width, image.height))
        return;

    juce::MemoryBlock compressed;

    if (compressPacked (image.pixels, image.width, image.height, bytesPerPixel, 9, compressed))
        set.setString (key + "_data", encodeMemoryBlockText (compressed.getData(), compressed.getSize()));
}

void reverseWordBytes (SxImageRgbaBytes& image)
{
    if (image.pixels == nullptr)
        return;

    const auto count = (size_t) image.width * (size_t) image.height;

    for (size_t i = 0; i < count; ++i)
        image.pixels[i] = juce::ByteOrder::swap (image.pixels[i]);
}

// Reads the bytes of a length-prefixed chunk without trusting the length: nothing is allocated
// beyond what the stream actually holds.
bool readChunkBytes (juce::InputStream& in, juce::int32 length, juce::MemoryBlock& out)
{
    if (length <= 0)
        return false;

    const auto remaining = in.getNumBytesRemaining();

    if (remaining >= 0 && remaining < length)
        return false;

    juce::MemoryOutputStream collected;
    const auto got = collected.writeFromInputStream (in, length);

    if (got != length)
        return false;

    out = collected.getMemoryBlock();
    return true;
}
} // namespace

//==============================================================================
void SxImageRgbaBytes::saveToPropertySet (SxPropertySet& set, const juce::String& key, bool raw)
{
    saveToSet (*this, set, key, raw, 4);
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::loadFromPropertySet (const SxPropertySet& set,
                                                                         const juce::String& key, bool raw)
{
    if (raw)
        return std::unique_ptr<SxImageRgbaBytes> (loadRaw<SxImageRgbaBytes> (set, key, 4));

    int swapFlag = 0;
    std::unique_ptr<SxImageRgbaBytes> image (loadPacked<SxImageRgbaBytes> (set.getValue (key + "_data"), 4, swapFlag));

    if (image != nullptr && swapFlag != 0)
        reverseWordBytes (*image);

    return image;
}

void SxImageAlphaByte::saveToPropertySet (SxPropertySet& set, const juce::String& key, bool raw)
{
    saveToSet (*this, set, key, raw, 1);
}

std::unique_ptr<SxImageAlphaByte> SxImageAlphaByte::loadFromPropertySet (const SxPropertySet& set,
                                                                         const juce::String& key, bool raw)
{
    if (raw)
        return std::unique_ptr<SxImageAlphaByte> (loadRaw<SxImageAlphaByte> (set, key, 1));

    int swapFlag = 0; // one-byte pixels have no byte order to undo
    return std::unique_ptr<SxImageAlphaByte> (loadPacked<SxImageAlphaByte> (set.getValue (key + "_data"), 1, swapFlag));
}

//==============================================================================
juce::Result SxImageRgbaBytes::writeToStream (const SxImageRgbaBytes& image, juce::OutputStream& out)
{
    if (! fitsPackedSizes (image.width, image.height))
        return juce::Result::fail ("the image is too large for its packed form");

    juce::MemoryBlock compressed;

    if (! compressPacked (image.pixels, image.width, image.height, 4, 1, compressed))
        return juce::Result::fail ("the image could not be compressed");

    out.writeInt (kChunkTag);
    out.writeInt ((int) compressed.getSize());
    out.write (compressed.getData(), compressed.getSize());
    return juce::Result::ok();
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::readFromStream (juce::InputStream& in)
{
    const auto start = in.getPosition();
    const auto tag = in.readInt();
    int swapFlag = 0; // read but not applied: the stream form keeps the pixel words as they are

    if (tag == kChunkTag)
    {
        juce::MemoryBlock compressed;

        if (! readChunkBytes (in, in.readInt(), compressed))
            return nullptr;

        juce::MemoryInputStream source (compressed, false);
        return std::unique_ptr<SxImageRgbaBytes> (inflatePacked<SxImageRgbaBytes> (source, 4, false, swapFlag));
    }

    // No chunk: a bare zlib stream of the packed block from where we started.
    if (! in.setPosition (start))
        return nullptr;

    return std::unique_ptr<SxImageRgbaBytes> (inflatePacked<SxImageRgbaBytes> (in, 4, true, swapFlag));
}

//==============================================================================
void SxImageRgbaBytes::unpremultiplyReversedColours() noexcept
{
    if (pixels == nullptr)
        return;

    auto* bytes = reinterpret_cast<juce::uint8*> (pixels);
    const auto count = (size_t) width * (size_t) height;

    for (size_t i = 0; i < count; ++i, bytes += 4)
    {
        const int alpha = bytes[0];

        if (alpha == 0)
        {
            pixels[i] = 0;
            continue;
        }

        const int blue = bytes[1], green = bytes[2], red = bytes[3];
        bytes[1] = (juce::uint8) juce::jmin (255, red * 255 / alpha);
        bytes[2] = (juce::uint8) juce::jmin (255, green * 255 / alpha);
        bytes[3] = (juce::uint8) juce::jmin (255, blue * 255 / alpha);
    }
}

void SxImageAlphaByte::setPixelClipped (juce::uint8 value, int x, int y, int marker) noexcept
{
    if (marker != 255 && x >= 0 && x < width && y >= 0 && y < height)
        pixels[(size_t) y * (size_t) width + (size_t) x] = value;
}
