/*
 * Decodes a project from a file or memory and writes the VER3 form. The first four bytes choose
 * the form, and anything carrying neither tag is tried as XML. Both tagged forms go through
 * readSet, which walks the whole set block before parsing it, so a damaged block leaves the set
 * untouched. Failures come back as text in Contents::error, which a caller must test before using
 * the rest.
 */
#include "app/ProjectFile.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/OwnFiles.h"

namespace ProjectFile
{
// Hops from zero byte to zero byte, two texts per pair, without building a string. Once pos
// reaches size, memchr searches zero bytes and finds nothing, so a missing last text gives false.
// usedBytes is set even when only mustFillBlock fails.
bool isCompleteSetBlock (const void* data, size_t size, bool mustFillBlock, size_t* usedBytes)
{
    if (data == nullptr || size < 4)
        return false;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // In a block of 10 bytes the count can be at most 3, as the six bytes after it hold three
    // pairs of empty texts.
    const auto count = (juce::int64) juce::ByteOrder::littleEndianInt (bytes);
    // Every pair takes at least two bytes, so a count beyond that is a lie.
    if (count < 0 || count > (juce::int64) (size - 4) / 2)
        return false;
    size_t pos = 4;
    for (juce::int64 i = 0; i < count * 2; ++i)
    {
        const void* end = std::memchr (bytes + pos, 0, size - pos);
        if (end == nullptr)
            return false;
        pos = (size_t) (static_cast<const juce::uint8*> (end) - bytes) + 1;
    }
    if (usedBytes != nullptr)
        *usedBytes = pos;
    return ! mustFillBlock || pos == size;
}

namespace
{
bool readSet (const juce::uint8* data, size_t size, bool mustFill, SxPropertySet& set, size_t* used = nullptr)
{
    size_t n = 0;
    if (! isCompleteSetBlock (data, size, mustFill, &n))
        return false;
    // The stream reads the caller's bytes in place and ends at n, so it cannot run into what
    // follows the set.
    juce::MemoryInputStream in (data, n, false);
    set.readFromStream (in);
    if (used != nullptr)
        *used = n;
    return true;
}
} // namespace

Contents decode (const juce::File& file)
{
    // Only a regular file is opened: a pipe named as a project would wait for a writer.
    const auto bytes = tw::platform::readRegularFile (file, maxProjectFileBytes);
    if (! bytes)
    {
        Contents c;
        c.error = tw::platform::isRegularFile (file) && file.getSize() > maxProjectFileBytes
                      ? "the file is too large to be a project"
                      : "the file could not be read";
        return c;
    }
    return decode (*bytes);
}

Contents decode (const juce::MemoryBlock& bytes)
{
    Contents c;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const size_t size = bytes.getSize();
    if (size < 4)
    {
        c.error = "the file is too short to be a project";
        return c;
    }
    const auto tag = (juce::int32) juce::ByteOrder::littleEndianInt (data);
    if (tag == tagVer3)
    {
        c.form = Form::ver3;
        if (size < 12)
        {
            c.error = "the project is cut short";
            return c;
        }
        // Widened to 64 bits so that the sum below cannot overflow. The smallest offset, 16, is
        // the 12 header bytes plus the count of an empty set. With offset 112 and length 5000, the
        // file must have 5112 bytes and the set block 100.
        const auto offset = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (data + 4);
        const auto length = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (data + 8);
        // The thumbnail follows the set and runs to the end of the file.
        if (offset < 16 || length < 0 || offset > (juce::int64) size || offset + length != (juce::int64) size)
        {
            c.error = "the project's header does not match its length (the file is damaged or cut short)";
            return c;
        }
        if (! readSet (data + 12, (size_t) offset - 12, true, c.set))
            c.error = "the project's settings are damaged or cut short";
        return c;
    }
    if (tag == tagVer2)
    {
        c.form = Form::ver2;
        // This form stores no length for its set, so bytes after the last text are accepted.
        if (! readSet (data + 4, size - 4, false, c.set))
            c.error = "the project's settings are damaged or cut short";
        return c;
    }

    c.form = Form::xml;
    const void* end = std::memchr (data + 4, 0, size - 4);
    if (end == nullptr)
    {
        c.error = "the file is not a project";
        return c;
    }
    const auto textEnd = (size_t) (static_cast<const juce::uint8*> (end) - data);
    // With the zero byte at index 104, the text is the 100 bytes from index 4 and the image starts
    // at 105.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 4), (int) (textEnd - 4));
    auto xml = parsePlistText (text);
    if (xml == nullptr)
    {
        c.error = "the file is not a project";
        return c;
    }
    // The set is filled before the photo is read, so a bad photo returns an error beside a loaded
    // set.
    c.set.loadFromPlist (*xml);
    juce::MemoryInputStream rest (data + textEnd + 1, size - textEnd - 1, false);
    c.xmlSourceImage = SxImageRgbaBytes::readFromStream (rest);
    if (c.xmlSourceImage == nullptr)
        c.error = "the project's photo is damaged or missing";
    return c;
}

std::unique_ptr<SxImageRgbaBytes> makeThumbnail (const SxImageRgbaBytes* preview)
{
    std::unique_ptr<SxImageRgbaBytes> square (SxImageRgbaBytes::create (400, 400));
    std::unique_ptr<SxImageRgbaBytes> grey (SxImageRgbaBytes::create (400, 400));
    if (square == nullptr || grey == nullptr)
        return nullptr;
    square->fill (0x000000ffu); // opaque black: alpha 255, red, green, blue 0
    if (preview != nullptr && preview->width > 0 && preview->height > 0)
    {
        // Box edges are pixel indices, so 400 pixels run from 0 to 399. A null or empty preview
        // leaves the square black.
        const FloatBox whole (0.0f, 0.0f, (float) (preview->width - 1), (float) (preview->height - 1));
        FloatBox covering = whole;
        covering.coverCentred (FloatBox (0.0f, 0.0f, 399.0f, 399.0f));
        square->resampleFrom (*preview, whole, covering, 3);
    }
    grey->fill (0x7f7f7fffu); // opaque grey 127
    grey->compositeOver (*square, nullptr);
    return grey;
}

// The two zeros hold the place of the offset and length, which are known only after the data is
// written, so the stream must be able to seek back. Both count from start: a set of 100 bytes
// gives offset 112. If no thumbnail can be made the zeros stay, and decode refuses them.
bool writeVer3 (juce::OutputStream& out, const SxPropertySet& set, const SxImageRgbaBytes* preview)
{
    const auto start = out.getPosition();
    bool ok = out.writeInt (tagVer3) && out.writeInt (0) && out.writeInt (0);
    set.writeToStream (out);
    const auto thumbnailStart = out.getPosition();

    const auto thumbnail = makeThumbnail (preview);
    if (thumbnail == nullptr)
        return false;
    {
        auto image = thumbnail->toJuceImage();
        tw::JPEGImageFormat jpeg;
        ok = ok && jpeg.writeImageToStream (image, out);
    }
    const auto end = out.getPosition();
    ok = ok && out.setPosition (start + 4);
    ok = ok && out.writeInt ((int) (thumbnailStart - start)) && out.writeInt ((int) (end - thumbnailStart));
    // Leaves the stream after the container, not in its header.
    ok = ok && out.setPosition (end);
    out.flush();
    return ok;
}
} // namespace ProjectFile
