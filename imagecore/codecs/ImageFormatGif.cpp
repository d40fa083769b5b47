// GIF: the first image of a file.
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/ImageFormatsInternal.h"

#include <cstring>
#include <vector>

namespace tw
{
using formats::readExactly;

namespace
{
//==============================================================================
// GIF: the first image of the file, as JUCE's decoder gives it (the image descriptor's size,
// RGB, or ARGB with the transparent colour cleared when a graphic-control extension names one).
// JUCE's own decoder trusts the LZW code size and its block counts and crashes on damaged
// files, so the decoding is done here with every index checked.
class GifReader
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader. The bit buffer and
    // block state are not reset by read, so a reader serves for one picture.
    GifReader (const juce::uint8* bytes, size_t numBytes)
        : d (bytes)
        , size (numBytes)
    {
        for (auto& c : palette)
            c = juce::PixelARGB (255, 0, 0, 0);
    }

    // Walks the blocks after the header until the first image descriptor. Damage before that point
    // gives a null image; once the picture has been created it is returned even if its pixel data
    // is incomplete.
    juce::Image read()
    {
        // The signature takes 6 bytes and the screen descriptor 7, so the fixed fields below can
        // be read without further checks.
        if (size < 13 || ! (std::memcmp (d, "GIF87a", 6) == 0 || std::memcmp (d, "GIF89a", 6) == 0))
            return {};
        // Sizes are stored low byte first: 0x80, 0x02 is 128 + 512 = 640. The screen size only has
        // to be non-zero; the picture takes its size from the image descriptor.
        const int screenW = d[6] | (d[7] << 8);
        const int screenH = d[8] | (d[9] << 8);
        if (screenW <= 0 || screenH <= 0)
            return {};

        pos = 13;
        // The low three bits give the number of colours: 0 means 2 and 7 means 256.
        if ((d[10] & 0x80) != 0 && ! readPalette (2 << (d[10] & 7)))
            return {};

        int transparent = -1;
        while (pos < size)
        {
            const juce::uint8 b = d[pos++];
            if (b == ';')
                return {};
            if (b == '!')
            {
                if (! skipExtension (transparent))
                    return {};
                continue;
            }
            // An unknown byte between blocks is stepped over instead of ending the search.
            if (b != ',')
                continue;
            if (pos + 9 > size)
                return {};
            const int w = d[pos + 4] | (d[pos + 5] << 8);
            const int h = d[pos + 6] | (d[pos + 7] << 8);
            const juce::uint8 flags = d[pos + 8];
            pos += 9;
            if (! isAcceptableImageSize (w, h))
                return {};
            // A local palette overwrites the global one in the same array, which is harmless
            // because only one picture is read.
            if ((flags & 0x80) != 0 && ! readPalette (2 << (flags & 7)))
                return {};

            juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
            image.getProperties()->set ("originalImageHadAlpha", transparent >= 0);
            const bool interlaced = (flags & 0x40) != 0;
            // The rows that could not be read stay cleared, and the picture says it is not whole.
            if (! decodePixels (image, interlaced, transparent))
            {
                auto* props = image.getProperties();
                // Interlaced rows arrive in four scattered passes, so no count of rows from the
                // top describes what was read, and -1 is stored instead.
                props->set (damagedRowsProperty, interlaced ? -1 : rowsDone);
                props->set (damagedRowsArrivedProperty, interlaced ? -1 : rowsDone);
            }
            return image;
        }
        return {};
    }

private:
    bool readPalette (int count)
    {
        // Checked before anything changes, so a palette that is cut short leaves both the position
        // and the old colours as they were. Entries past count become opaque black, which gives
        // every byte index a defined colour.
        if (pos + 3 * (size_t) count > size)
            return false;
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
            if (pos >= size)
                return false;
            const size_t len = d[pos++];
            if (len == 0)
                return true;
            if (pos + len > size)
                return false;
            // In a graphic-control block, bit 0 of the first byte says that a transparent colour
            // exists and the fourth byte is its index. The length test keeps that read inside the
            // block.
            if (first && label == 0xf9 && len >= 4 && (d[pos] & 1) != 0)
                transparent = d[pos + 3];
            first = false;
            pos += len;
        }
    }

    // The next code of the LZW stream, or -1 when the data ends.
    int nextCode (int bits)
    {
        // Codes are packed from the low bits up and may cross bytes and blocks. With 3-bit codes,
        // 0x8C gives 4, then 1, and leaves two bits for the next call. Codes have at most 12 bits,
        // so the buffer never holds more than 19.
        while (bitCount < bits)
        {
            if (blockLeft == 0)
            {
                if (dataEnded || pos >= size)
                    return -1;
                blockLeft = d[pos++];
                // A zero length ends the data, and a block running past the end of the file is
                // refused whole. Because of this test the byte read below needs no check of its
                // own.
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

    // True when every pixel of the picture was read; rowsDone counts the rows finished.
    bool decodePixels (juce::Image& image, bool interlaced, int transparent)
    {
        if (pos >= size)
            return false;
        // Literal codes are palette indices, so at most 8 bits (the GIF limit) make sense.
        const int minCodeSize = d[pos++];
        if (minCodeSize < 1 || minCodeSize > 8)
            return false;

        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        const bool argb = image.getFormat() == juce::Image::ARGB;
        // Done after the palettes are loaded, since loading one would overwrite the cleared entry.
        if (transparent >= 0 && transparent < 256)
            palette[transparent] = juce::PixelARGB (0, 0, 0, 0);

        // With a minimum size of 8, the clear code is 256, the end code 257, the first free entry
        // 258, and codes start at 9 bits.
        const int clearCode = 1 << minCodeSize;
        const int endCode = clearCode + 1;
        int codeSize = minCodeSize + 1;
        int next = clearCode + 2;
        int previous = -1;
        int previousFirst = 0;
        std::vector<juce::uint16> prefix (4096, 0);
        std::vector<juce::uint8> suffix (4096, 0);
        // One more than the table size: the walk below stops at 4096 entries, and the first symbol
        // of the string is pushed after it.
        std::vector<juce::uint8> stack (4097, 0);
        for (int i = 0; i < clearCode && i < 256; ++i)
            suffix[(size_t) i] = (juce::uint8) i;

        int x = 0, y = 0, pass = 0, step = interlaced ? 8 : 1;
        const int width = bitmap.width, height = bitmap.height;

        bool complete = false;
        // False once the picture is full (complete) or no more can be placed.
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
            if (! interlaced)
                rowsDone = y;
            // A loop, because a low picture can lack whole passes. At height 3, row 0 is followed
            // by a pass starting at 4, which is skipped; then come row 2 and row 1.
            while (y >= height)
            {
                if (! interlaced || ++pass > 3)
                {
                    complete = true;
                    return false;
                }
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
                return complete;
            // Old table entries need no erasing: the check against next keeps them out of reach
            // until they are rewritten. With previous at -1, the following code must be a literal.
            if (code == clearCode)
            {
                codeSize = minCodeSize + 1;
                next = clearCode + 2;
                previous = -1;
                continue;
            }
            if (previous < 0)
            {
                if (code >= clearCode)
                    return complete;
                previous = previousFirst = code;
                if (! emit (code))
                    return complete;
                continue;
            }
            if (code > next)
                return complete;

            int top = 0;
            int current = code;
            // The code names the entry about to be made, which is the previous string plus its own
            // first symbol. After a literal 5 it therefore stands for 5, 5.
            if (code == next)
            {
                stack[(size_t) top++] = (juce::uint8) previousFirst;
                current = previous;
            }
            // The chain runs from the last symbol to the first, hence the stack. The limit on top
            // bounds the walk, and a chain that has not reached a literal by then ends the
            // decoding.
            while (current >= clearCode && top < 4096)
            {
                stack[(size_t) top++] = suffix[(size_t) current];
                current = prefix[(size_t) current];
            }
            if (current >= clearCode)
                return complete;
            stack[(size_t) top++] = (juce::uint8) current;

            // A full table stays as it is and decoding goes on with it until a clear code. Codes
            // widen as soon as next no longer fits: at 512, from 9 to 10 bits, up to 12.
            if (next < 4096)
            {
                prefix[(size_t) next] = (juce::uint16) previous;
                suffix[(size_t) next] = (juce::uint8) current;
                ++next;
                if (next >= (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
            previous = code;
            previousFirst = current;

            while (top > 0)
                if (! emit (stack[(size_t) --top]))
                    return complete;
        }
    }

    const juce::uint8* d;
    size_t size;
    size_t pos = 0;
    juce::PixelARGB palette[256];
    juce::uint32 bitBuffer = 0;
    int bitCount = 0;
    size_t blockLeft = 0;
    bool dataEnded = false;
    int rowsDone = 0;
};

} // namespace

//==============================================================================
bool GIFImageFormat::canUnderstand (juce::InputStream& in)
{
    char h[4];
    // Only the three letters are compared; GifReader checks the version, so a file accepted here
    // can still give a null image.
    return readExactly (in, h, 4) && h[0] == 'G' && h[1] == 'I' && h[2] == 'F';
}

bool GIFImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("gif");
}

juce::Image GIFImageFormat::decodeImage (juce::InputStream& in)
{
    juce::MemoryBlock data;
    // Takes everything up to the end of the stream, including whatever follows the first picture.
    in.readIntoMemoryBlock (data);
    return GifReader (static_cast<const juce::uint8*> (data.getData()), data.getSize()).read();
}

} // namespace tw
