// The stream form of property sets and its file and block forms.
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/PropertyAppender.h"
#include "imagecore/base/Utf8Text.h"
#include "imagecore/pixels/ZlibStreams.h"
#include "platform/OwnFiles.h"

#include <cstring>
#include <string>

namespace
{
// Values can run to megabytes (packed images), so reads go through a large buffer.
constexpr int kReadBufferSize = 231072;

// The file form inflates at most this much: far beyond any real set, small enough that a
// compressed file cannot exhaust memory.
constexpr juce::int64 kMaxInflatedFileBytes = (juce::int64) 64 << 20;

const juce::int32 kPlainFileTag = (juce::int32) juce::ByteOrder::littleEndianInt ("PROP");
const juce::int32 kCompressedFileTag = (juce::int32) juce::ByteOrder::littleEndianInt ("CPRP");

// Reads the stream form's pieces through one buffer, scanning it for terminators directly.
class FormReader
{
public:
    explicit FormReader (juce::InputStream& source)
        : in (source)
        , buffer ((size_t) kReadBufferSize)
    {
    }

    bool isExhausted() { return position >= available && ! refill(); }

    // Reads a little-endian int32; false (nothing usable) when fewer than four bytes remain.
    bool readInt32 (juce::int32& value)
    {
        juce::uint8 bytes[4];

        for (auto& b : bytes)
        {
            if (isExhausted())
                return false;

            b = (juce::uint8) buffer[position++];
        }

        value = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
        return true;
    }

    // The bytes up to the next zero byte (consumed) or to the end of the stream.
    juce::String readTerminatedString()
    {
        text.clear();

        while (! isExhausted())
        {
            const auto* start = buffer.get() + position;
            const auto count = (size_t) (available - position);

            if (const auto* zero = static_cast<const char*> (std::memchr (start, 0, count)))
            {
                text.append (start, (size_t) (zero - start));
                position += (int) (zero - start) + 1;
                return toString();
            }

            text.append (start, count);
            position = available;
        }

        return toString();
    }

private:
    bool refill()
    {
        position = 0;
        available = juce::jmax (0, in.read (buffer.get(), kReadBufferSize));
        return available > 0;
    }

    juce::String toString() const { return decodeUtf8Leniently (text.data(), text.size()); }

    juce::InputStream& in;
    juce::HeapBlock<char> buffer;
    int position = 0;
    int available = 0;
    std::string text;
};
// The string's bytes as held, then a zero. (The framework's writeString counts the bytes by
// decoding the text, so a string holding a malformed sequence would lose its terminator.)
void writeTerminated (juce::OutputStream& out, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    out.write (bytes, std::strlen (bytes) + 1);
}
} // namespace

void SxPropertySet::writeToStream (juce::OutputStream& out) const
{
    auto& entries = const_cast<SxPropertySet*> (this)->getAllProperties();
    const auto& keys = entries.getAllKeys();
    const auto& values = entries.getAllValues();

    out.writeInt (keys.size());

    for (int i = 0; i < keys.size(); ++i)
    {
        writeTerminated (out, keys[i]);
        writeTerminated (out, values[i]);
    }
}

void SxPropertySet::readFromStream (juce::InputStream& in)
{
    FormReader reader (in);
    juce::int32 count = 0;

    if (! reader.readInt32 (count))
        return;

    PropertyAppender entries (getAllProperties());

    for (juce::int32 i = 0; i < count; ++i)
    {
        if (reader.isExhausted())
            break;

        const auto key = reader.readTerminatedString();
        const auto value = reader.readTerminatedString();

        if (key.isNotEmpty())
            entries.set (key, value);
    }
}

juce::Result SxPropertySet::saveToFile (const juce::File& file, bool compressed) const
{
    PartialFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile(), 32768);

        if (! out.openedOk())
            return juce::Result::fail ("could not write " + file.getFullPathName());

        if (compressed)
        {
            out.writeInt (kCompressedFileTag);
            out.flush();

            juce::GZIPCompressorOutputStream zipper (out, 9);
            writeToStream (zipper);
            zipper.flush();
        }
        else
        {
            out.writeInt (kPlainFileTag);
            writeToStream (out);
        }

        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not replace " + file.getFullPathName());
    return juce::Result::ok();
}

SxPropertySet SxPropertySet::loadFromFile (const juce::File& file)
{
    SxPropertySet set;
    if (! tw::platform::isRegularFile (file))
        return set; // a pipe would wait for a writer
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return set;

    const auto tag = in.readInt();

    if (tag == kCompressedFileTag)
    {
        ZlibInflateStream inflated (in, kMaxInflatedFileBytes);
        set.readFromStream (inflated);
    }
    else
    {
        set.readFromStream (in);
    }

    return set;
}

std::unique_ptr<juce::uint8[]> SxPropertySet::createBinaryBlock (size_t& sizeOut) const
{
    juce::MemoryOutputStream stream (256);
    writeToStream (stream);
    sizeOut = stream.getDataSize();

    auto block = std::make_unique<juce::uint8[]> (sizeOut);

    if (sizeOut > 0)
        std::memcpy (block.get(), stream.getData(), sizeOut);

    return block;
}
