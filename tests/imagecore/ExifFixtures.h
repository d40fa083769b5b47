/*
 * Assembles TIFF-structured Exif blocks in memory and gives tests a way to run the JPEG reader on
 * files that hold them. Directories and entries are only collected at first; tiff() serialises
 * them, so entries can refer to other directories by index before any offset is fixed.
 * app1Payload() and section() wrap that result in the Exif signature and the length bytes. The
 * capture class redirects the reader's two output streams for its lifetime, and the free functions
 * write files, make small JPEGs and start a read from an empty section list.
 */
#pragma once
// Builds Exif blocks the way cameras lay them out: a TIFF header in either byte order, image
// directories one after another, then the values that do not fit in an entry.
#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/JpegExifReader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tw::test
{
// Directories are named by the index that addDirectory() returns. The index is not checked, so a
// directory must exist before entries are added to it. Offsets count from the first byte of the
// TIFF header, not from the start of the JPEG.
class ExifBuilder
{
public:
    explicit ExifBuilder (bool motorolaOrder)
        : motorola (motorolaOrder)
    {
    }

    int addDirectory()
    {
        dirs.emplace_back();
        return (int) dirs.size() - 1;
    }

    // Raw value bytes are given in the block's byte order (use the helpers below).
    void add (int dir, int tag, int type, juce::uint32 count, const Bytes& value)
    {
        // Link -1 and raw false mark the value bytes themselves as what tiff() has to write.
        dirs[(size_t) dir].entries.push_back ({ tag, type, count, value, -1, false, 0 });
    }
    void addShort (int dir, int tag, int v) { add (dir, tag, 3, 1, u16 (v)); }
    void addLong (int dir, int tag, juce::uint32 v) { add (dir, tag, 4, 1, u32 (v)); }
    void addRational (int dir, int tag, juce::uint32 num, juce::uint32 den)
    {
        auto b = u32 (num);
        auto d = u32 (den);
        // The numerator comes first. The eight bytes never fit in an entry, so a rational ends up
        // in the value area.
        b.insert (b.end(), d.begin(), d.end());
        add (dir, tag, 5, 1, b);
    }
    void addAscii (int dir, int tag, const std::string& text)
    {
        Bytes b (text.begin(), text.end());
        // The terminating zero belongs to the count: "abc" has count 4 and still fits inside the
        // entry.
        b.push_back (0);
        add (dir, tag, 2, (juce::uint32) b.size(), b);
    }
    // An entry whose value is the offset of another directory (Exif, GPS, interoperability).
    void addLink (int dir, int tag, int targetDir)
    {
        // Only the index is kept. tiff() turns it into an offset once the sizes of the directories
        // are known, so the target may still gain entries after this call.
        dirs[(size_t) dir].entries.push_back ({ tag, 4, 1, {}, targetDir, false, 0 });
    }
    // An entry whose value is an offset chosen by the test (type 4, count 1).
    void addRawOffset (int dir, int tag, int type, juce::uint32 count, juce::uint32 offset)
    {
        dirs[(size_t) dir].entries.push_back ({ tag, type, count, {}, -1, true, offset });
    }
    void setNext (int dir, int targetDir) { dirs[(size_t) dir].next = targetDir; }
    void setNextRaw (int dir, juce::uint32 offset)
    {
        dirs[(size_t) dir].nextRaw = offset;
        dirs[(size_t) dir].hasNextRaw = true;
    }
    void setFirstOffset (juce::uint32 offset)
    {
        firstOffsetOverride = offset;
        hasFirstOffset = true;
    }
    // Bytes appended after all values (a thumbnail at the end, for instance); returns its offset.
    juce::uint32 appendTrailer (const Bytes& b)
    {
        // A second call replaces the trailer. The returned offset holds only until another entry
        // or directory is added, because those are laid out before the trailer.
        trailer = b;
        return trailerOffset();
    }

    // Only the low 16 bits are used: 0x0112 becomes 01 12 in Motorola order and 12 01 in Intel
    // order.
    Bytes u16 (int v) const
    {
        return motorola ? Bytes { (juce::uint8) (v >> 8), (juce::uint8) v }
                        : Bytes { (juce::uint8) v, (juce::uint8) (v >> 8) };
    }
    Bytes u32 (juce::uint32 v) const
    {
        return motorola
                   ? Bytes { (juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v }
                   : Bytes { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16),
                             (juce::uint8) (v >> 24) };
    }

    // Eight header bytes, then for each earlier directory a two-byte count, twelve bytes per entry
    // and a four-byte next offset. With two entries in directory 0, directory 1 starts at 8 + 2 +
    // 24 + 4 = 38. Passing the number of directories gives the start of the value area.
    juce::uint32 directoryOffset (int dir) const
    {
        juce::uint32 off = 8;
        for (int i = 0; i < dir; ++i)
            off += 2 + 12 * (juce::uint32) dirs[(size_t) i].entries.size() + 4;
        return off;
    }

    Bytes tiff() const
    {
        Bytes out = motorola ? Bytes { 'M', 'M', 0, 0x2a } : Bytes { 'I', 'I', 0x2a, 0 };
        append (out, u32 (hasFirstOffset ? firstOffsetOverride : 8));
        juce::uint32 dataOffset = directoryOffset ((int) dirs.size());
        Bytes data;
        for (const auto& d : dirs)
        {
            append (out, u16 ((int) d.entries.size()));
            for (const auto& e : d.entries)
            {
                append (out, u16 (e.tag));
                append (out, u16 (e.type));
                append (out, u32 (e.count));
                if (e.link >= 0)
                    append (out, u32 (directoryOffset (e.link)));
                else if (e.raw)
                    append (out, u32 (e.rawOffset));
                else if (e.value.size() <= 4)
                {
                    // Short values stand at the front of the four-byte field with zeros behind
                    // them, so a Motorola short of 6 is written as 00 06 00 00.
                    Bytes v = e.value;
                    v.resize (4, 0);
                    append (out, v);
                }
                else
                {
                    append (out, u32 (dataOffset + (juce::uint32) data.size()));
                    append (data, e.value);
                    // The directories end on an even offset, and this padding keeps each later
                    // value and the trailer on one too.
                    if (data.size() % 2 != 0)
                        data.push_back (0);
                }
            }
            // A raw next offset wins over a linked directory; with neither, 0 ends the chain.
            append (out, u32 (d.hasNextRaw ? d.nextRaw : (d.next >= 0 ? directoryOffset (d.next) : 0)));
        }
        append (out, data);
        append (out, trailer);
        return out;
    }

    Bytes app1Payload() const
    {
        Bytes out = { 'E', 'x', 'i', 'f', 0, 0 };
        append (out, tiff());
        return out;
    }

    // A whole APP1 section as the reader keeps it: length bytes, then the payload.
    Bytes section() const
    {
        const auto payload = app1Payload();
        // The length counts its own two bytes and is big-endian whatever the byte order of the
        // TIFF block. Sixteen bits hold it, so the payload may have at most 65533 bytes.
        Bytes out = { (juce::uint8) ((payload.size() + 2) >> 8), (juce::uint8) (payload.size() + 2) };
        append (out, payload);
        return out;
    }

    static void append (Bytes& out, const Bytes& more) { out.insert (out.end(), more.begin(), more.end()); }

private:
    // One source fills the value field: link if it is zero or more, else rawOffset if raw is set,
    // else value.
    struct IfdEntry
    {
        int tag, type;
        juce::uint32 count;
        Bytes value;
        int link;
        bool raw;
        juce::uint32 rawOffset;
    };
    struct Dir
    {
        std::vector<IfdEntry> entries;
        int next = -1;
        bool hasNextRaw = false;
        juce::uint32 nextRaw = 0;
    };

    juce::uint32 trailerOffset() const
    {
        // Everything before the trailer: header, directories, values.
        Bytes withoutTrailer = tiff();
        return (juce::uint32) withoutTrailer.size() - (juce::uint32) trailer.size();
    }

    bool motorola;
    std::vector<Dir> dirs;
    bool hasFirstOffset = false;
    juce::uint32 firstOffsetOverride = 8;
    Bytes trailer;
};

// Messages and reports of the reader, captured for the length of a test.
class CapturedReaderOutput
{
public:
    CapturedReaderOutput()
    {
        reports = std::tmpfile();
        messages = std::tmpfile();
        JpegExifReader::setOutputStreams (reports, messages);
    }
    ~CapturedReaderOutput()
    {
        // The reader must let go of the streams before they are closed, or it would keep pointers
        // to closed files.
        JpegExifReader::setOutputStreams (nullptr, nullptr);
        std::fclose (reports);
        std::fclose (messages);
    }
    std::string reportText() const { return read (reports); }
    std::string messageText() const { return read (messages); }

private:
    // The current position serves as the size, so the stream must stand at its end on entry. The
    // last seek puts it back there, so later output is appended and the text can be read again.
    static std::string read (std::FILE* f)
    {
        std::fflush (f);
        const long size = std::ftell (f);
        std::string s ((size_t) size, '\0');
        std::rewind (f);
        if (size > 0 && std::fread (s.data(), 1, (size_t) size, f) != (size_t) size)
            s.clear();
        std::fseek (f, 0, SEEK_END);
        return s;
    }
    std::FILE* reports;
    std::FILE* messages;
};

inline bool writeFile (const juce::File& f, const Bytes& b)
{
    return f.replaceWithData (b.data(), b.size());
}

// A small JPEG with the given segments after its JFIF header.
inline Bytes jpegWithSegments (const std::vector<JpegMarker>& markers, bool jfif = true)
{
    JpegRecipe recipe;
    recipe.width = 8;
    recipe.height = 8;
    recipe.writeJfif = jfif;
    recipe.markers = markers;
    return makeJpeg (recipe);
}

inline int readJpegInfo (const juce::File& file, int mode = 5)
{
    JpegExifReader::resetSectionList();
    return JpegExifReader::readImageInfo (file.getFullPathName().toRawUTF8(), mode);
}
} // namespace tw::test
