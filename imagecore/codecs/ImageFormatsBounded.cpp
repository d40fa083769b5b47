// Decoding pictures that are shown small: the header is read first, and a picture too large for
// its use is refused or, for a JPEG, decoded reduced.
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/ImageFormatsInternal.h"

#include <cstring>

namespace tw
{
using formats::readExactly;

namespace
{
int bigEndian16 (const juce::uint8* b)
{
    return (b[0] << 8) | b[1];
}

int littleEndian16 (const juce::uint8* b)
{
    return b[0] | (b[1] << 8);
}

// The target is compared with the stream's length before the seek, because a JUCE memory stream
// clamps a position past its end and still reports success. When the length is unknown (negative),
// setPosition alone decides.
bool skipBytes (juce::InputStream& in, juce::int64 count)
{
    const auto target = in.getPosition() + count;
    const auto total = in.getTotalLength();
    if (count < 0 || (total >= 0 && target > total))
        return false;
    return in.setPosition (target);
}

// The first image descriptor's size, past the colour table and any extensions, as the GIF
// decoder reads it.
std::optional<juce::Point<int>> gifFrameSize (juce::InputStream& in, const juce::uint8* header)
{
    // Bit 7 says that a colour table follows the 13-byte header, and the low three bits give its
    // size: 7 means 2 << 7 = 256 entries of 3 bytes, so 768 bytes are passed over.
    if ((header[10] & 0x80) != 0 && ! skipBytes (in, 3 * ((juce::int64) 2 << (header[10] & 7))))
        return std::nullopt;
    for (;;)
    {
        juce::uint8 b = 0;
        if (! readExactly (in, &b, 1) || b == ';')
            return std::nullopt;
        if (b == '!')
        {
            juce::uint8 label = 0;
            if (! readExactly (in, &label, 1))
                return std::nullopt;
            // An extension's data comes in sub-blocks, each led by a length byte. A length of 0
            // ends the chain, and the outer loop then looks for the next block.
            for (juce::uint8 length = 0;;)
            {
                if (! readExactly (in, &length, 1))
                    return std::nullopt;
                if (length == 0)
                    break;
                if (! skipBytes (in, length))
                    return std::nullopt;
            }
            continue;
        }
        if (b != ',')
            continue; // the decoder passes over stray bytes too
        juce::uint8 descriptor[9];
        if (! readExactly (in, descriptor, 9))
            return std::nullopt;
        // Bytes 0 to 3 hold the frame's position, so the width starts at 4 and the height at 6,
        // low byte first: 0x40 0x01 is 320.
        return juce::Point<int> (littleEndian16 (descriptor + 4), littleEndian16 (descriptor + 6));
    }
}

// The first frame header's size.
std::optional<juce::Point<int>> jpegFrameSize (juce::InputStream& in)
{
    // The caller has placed the stream just after FF D8. The walk steps from marker to marker and
    // seeks over each payload, so large metadata segments are not read.
    for (;;)
    {
        juce::uint8 b[2];
        if (! readExactly (in, b, 2) || b[0] != 0xff)
            return std::nullopt;
        int marker = b[1];
        while (marker == 0xff) // fill bytes
        {
            if (! readExactly (in, b + 1, 1))
                return std::nullopt;
            marker = b[1];
        }
        // These markers stand alone. Taking the bytes after one as a length would put the walk out
        // of step with the segments.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (marker == 0xd9 || marker == 0xda)
            return std::nullopt; // image data before any frame header
        juce::uint8 lengthBytes[2];
        if (! readExactly (in, lengthBytes, 2))
            return std::nullopt;
        const int length = bigEndian16 (lengthBytes);
        if (length < 2)
            return std::nullopt;
        // C4, C8 and CC lie inside the range of frame markers but do not start a frame, so a size
        // read from them would be meaningless.
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            juce::uint8 frame[5]; // precision, height, width
            if (! readExactly (in, frame, 5))
                return std::nullopt;
            return juce::Point<int> (bigEndian16 (frame + 3), bigEndian16 (frame + 1));
        }
        // The length counts its own two bytes, which have been read already.
        if (! skipBytes (in, length - 2))
            return std::nullopt;
    }
}

std::optional<juce::Point<int>> declaredSizeFromHere (juce::InputStream& in)
{
    const auto start = in.getPosition();
    juce::uint8 h[24] = {};
    // 24 bytes reach exactly to the end of a PNG's height field. A shorter read is not an error
    // yet: each format below tests whether it got the bytes it needs.
    const int got = in.read (h, (int) sizeof (h));
    if (got < 2)
        return std::nullopt;

    static const juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (got >= 24 && std::memcmp (h, pngSignature, 8) == 0 && std::memcmp (h + 12, "IHDR", 4) == 0)
    {
        const auto w = juce::ByteOrder::bigEndianInt (h + 16), h2 = juce::ByteOrder::bigEndianInt (h + 20);
        // A value above 31 bits would turn negative in the casts below.
        if (w > 0x7fffffff || h2 > 0x7fffffff)
            return std::nullopt;
        return juce::Point<int> ((int) w, (int) h2);
    }
    if (got >= 15 && std::memcmp (h, "JRA", 3) == 0)
        return juce::Point<int> ((int) juce::ByteOrder::littleEndianInt (h + 3),
                                 (int) juce::ByteOrder::littleEndianInt (h + 7));
    // The read above may have gone past the header, so the stream is set back to the first byte
    // after it: 13 for GIF, 2 for JPEG.
    if (got >= 13 && (std::memcmp (h, "GIF87a", 6) == 0 || std::memcmp (h, "GIF89a", 6) == 0))
        return in.setPosition (start + 13) ? gifFrameSize (in, h) : std::nullopt;
    if (h[0] == 0xff && h[1] == 0xd8)
        return in.setPosition (start + 2) ? jpegFrameSize (in) : std::nullopt;
    return std::nullopt;
}
} // namespace

std::optional<juce::Point<int>> readDeclaredImageSize (juce::InputStream& in)
{
    const auto start = in.getPosition();
    auto size = declaredSizeFromHere (in);
    // Restored after failure as well as success, since loadImageWithinLimits lets the decoder
    // start from this same position.
    in.setPosition (start);
    return size;
}

std::optional<juce::Point<int>> readDeclaredImageSize (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return std::nullopt;
    juce::MemoryInputStream in (data, numBytes, false);
    return readDeclaredImageSize (in);
}

juce::Image loadImageWithinLimits (juce::InputStream& in, const ImageDecodeLimits& limits)
{
    auto* format = findImageFormatForStream (in);
    if (format == nullptr)
        return {};
    if (dynamic_cast<JPEGImageFormat*> (format) != nullptr)
    {
        // A JPEG is not refused by its declared size here, because it may still fit once reduced.
        // The scale is chosen from the header inside decodeJpegWithinLimits, which needs the file
        // in memory.
        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data);
        return formats::decodeJpegWithinLimits (static_cast<const juce::uint8*> (data.getData()), data.getSize(),
                                                limits);
    }
    const auto declared = readDeclaredImageSize (in);
    if (! declared || ! limits.fits (declared->x, declared->y))
        return {};
    auto image = format->decodeImage (in);
    // The decoders allocate what the header declares; this only guards against a reader that
    // took its size from elsewhere.
    if (image.isValid() && ! limits.fits (image.getWidth(), image.getHeight()))
        return {};
    return image;
}

juce::Image loadImageWithinLimits (const juce::File& file, const ImageDecodeLimits& limits)
{
    juce::FileInputStream fileStream (file);
    if (! fileStream.openedOk())
        return {};
    // The GIF and JPEG header walks ask for one or two bytes at a time, which the buffer turns
    // into few file reads.
    juce::BufferedInputStream buffered (fileStream, 8192);
    return loadImageWithinLimits (buffered, limits);
}

juce::Image loadImageWithinLimits (const void* data, size_t numBytes, const ImageDecodeLimits& limits)
{
    if (data == nullptr || numBytes <= 4)
        return {};
    juce::MemoryInputStream in (data, numBytes, false);
    return loadImageWithinLimits (in, limits);
}
} // namespace tw
