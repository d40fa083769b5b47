// Section tools: writing, trimming and editing the section list of the last read.
#include "imagecore/codecs/JpegExifReader.h"
#include "imagecore/codecs/JpegExifInternal.h"
#include "imagecore/base/PartialFile.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using namespace jpegexif;

namespace
{
// Tells which section types removeUncommonSections leaves in place: the frame, table and scan
// markers, 0xe0, 0xe1, 0xed, comments (0xfe) and the reader's own XMP type. The gaps in the ranges
// count. 0xc8 and 0xcc fall between them, and application markers such as 0xe2, where colour
// profiles usually travel, are not listed, so sections of those types are dropped.
bool isCommonSectionType (int type)
{
    return (type >= 0xc0 && type <= 0xc7) || (type >= 0xc9 && type <= 0xcb) || (type >= 0xcd && type <= 0xcf) ||
           (type >= 0xd8 && type <= 0xdb) || type == 0xdd || type == 0xe0 || type == 0xe1 || type == 0xed ||
           type == 0xfe || type == JpegExifReader::sectionTypeXmp;
}

// Ends a tool the usual quiet way and hands the same message to the caller, with the file it
// concerns when there is one.
juce::Result failWith (const char* message, const juce::File& file = {})
{
    fatal (message);
    const juce::String text (message);
    return juce::Result::fail (file == juce::File() ? text : text + ": \"" + file.getFullPathName() + "\"");
}
} // namespace

// Rebuilds a JPEG from the section list. It needs a read that kept the image data, because the
// last entry is taken to be the compressed data and is written without a marker. Each entry before
// it becomes 0xff, the type byte, then its data, which already starts with the two length bytes.
juce::Result JpegExifReader::writeSectionsToFile (const char* path)
{
    auto& s = state();
    if (! s.haveImageData || s.count == 0)
        return failWith ("Can't write back - didn't read all");
    if (path == nullptr || *path == 0)
        return failWith ("Could not open file for write");

    // The file is written beside the target and moved over it only when complete.
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
    PartialFile temp (target);
    {
        // The stream lives in this inner scope so that it is flushed and closed before the
        // finished file is moved over the target.
        juce::FileOutputStream stream (temp.getFile());
        if (! stream.openedOk())
            return failWith ("Could not open file for write", target);
        bool ok = stream.writeByte ((char) 0xff) && stream.writeByte ((char) 0xd8);

        // A list that starts with neither 0xe0 nor 0xe1 gets a JFIF header made here, so the file
        // still opens with an application segment that states its resolution.
        const int firstType = s.sections[0].type;
        if (firstType != 0xe0 && firstType != 0xe1)
        {
            juce::uint8 jfif[18] = { 0xff, 0xe0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                     0x01, 0x01, 0x01, 0x01, 0x2c, 0x01, 0x2c, 0x00, 0x00 };
            const auto& i = info();
            int unit = i.jfifDensityUnit, xd = i.jfifXDensity, yd = i.jfifYDensity;
            // Exif counts 2 for inches and 3 for centimetres, where JFIF counts 1 and 2, hence the
            // subtraction of one. With any other unit the density values from the record stand.
            if (i.resolutionUnit == 2 || i.resolutionUnit == 3)
            {
                unit = i.resolutionUnit - 1;
                xd = toInt (std::round (i.xResolution));
                yd = toInt (std::round (i.yResolution));
            }
            jfif[11] = (juce::uint8) unit;
            // JFIF densities are 16 bits with the high byte first: 300 is stored as 0x01, 0x2c.
            jfif[12] = (juce::uint8) (xd >> 8);
            jfif[13] = (juce::uint8) xd;
            jfif[14] = (juce::uint8) (yd >> 8);
            jfif[15] = (juce::uint8) yd;
            ok = ok && stream.write (jfif, sizeof (jfif));
        }

        // Stops before the last entry, which is written separately below. Only the low byte of a
        // type goes out as the marker, and the first failed write ends the loop.
        for (int a = 0; a < s.count - 1 && ok; ++a)
            ok = stream.writeByte ((char) 0xff) && stream.writeByte ((char) (s.sections[a].type & 0xff)) &&
                 stream.write (s.sections[a].data, (size_t) s.sections[a].size);
        if (ok)
            ok = stream.write (s.sections[s.count - 1].data, (size_t) s.sections[s.count - 1].size);
        stream.flush();
        if (! ok || stream.getStatus().failed())
            return failWith ("Could not open file for write", target);
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return failWith ("Could not open file for write", target);
    return juce::Result::ok();
}

// Reduces the list to at most four entries, in the order of the wanted table: the first 0xe1,
// 0xfe, 0xed and XMP section that has data. Further sections of the same types go with the rest.
// The image data is not kept, so the last entry is then an ordinary metadata section.
void JpegExifReader::keepMetadataSectionsOnly()
{
    auto& s = state();
    const int wanted[4] = { 0xe1, 0xfe, 0xed, sectionTypeXmp };
    JpegSection kept[4];
    int keptCount = 0;
    for (int type : wanted)
    {
        for (int a = 0; a < s.count; ++a)
        {
            if (s.sections[a].type == type && s.sections[a].data != nullptr)
            {
                kept[keptCount++] = s.sections[a];
                // The buffer now belongs to the local copy. Clearing the list's pointer keeps
                // releaseAllSections from freeing it before it is put back.
                s.sections[a].data = nullptr;
                break;
            }
        }
    }
    releaseAllSections();
    for (int a = 0; a < keptCount; ++a)
        s.sections[a] = kept[a];
    s.count = keptCount;
}

// Returns 1 when a section was removed and 0 when none matched. The last entry is never
// considered, as it is the place of the compressed data.
int JpegExifReader::removeFirstSectionOfType (int type)
{
    auto& s = state();
    for (int a = 0; a < s.count - 1; ++a)
    {
        if (s.sections[a].type == type)
        {
            removeSectionAt (a);
            return 1;
        }
    }
    return 0;
}

bool JpegExifReader::removeUncommonSections()
{
    auto& s = state();
    bool removed = false;
    for (int a = 0; a < s.count - 1;)
    {
        if (! isCommonSectionType (s.sections[a].type))
        {
            // The index stays where it is after a removal, so that the entry which moves into the
            // freed place is checked too.
            removeSectionAt (a);
            removed = true;
        }
        else
        {
            ++a;
        }
    }
    return removed;
}

// Unlike the removal tools this looks at the last entry as well. The result points into the list
// itself, so it must not be used after a section has been inserted or removed.
JpegSection* JpegExifReader::firstSectionOfType (int type)
{
    auto& s = state();
    for (int a = 0; a < s.count; ++a)
        if (s.sections[a].type == type)
            return s.sections + a;
    return nullptr;
}

// Takes ownership of data, which must come from malloc: it is freed here when there is no room, so
// the caller must not touch it after a null result. The size counts the two length bytes at the
// front.
JpegSection* JpegExifReader::insertSection (int type, juce::uint8* data, int size)
{
    auto& s = state();
    int index = 0;
    // Exif goes to the very front. Other types go behind the leading 0xe0 and 0xe1 sections, at
    // most three of them: in a list of 0xe0, 0xe1, 0xdb a comment gets index 2.
    if (type != 0xe1)
        while (index < 3 && index < s.count && (s.sections[index].type == 0xe0 || s.sections[index].type == 0xe1))
            ++index;

    if (s.count < index)
    {
        fatal ("Too few sections!");
        std::free (data);
        return nullptr;
    }
    if (s.sections == nullptr)
        resetSectionList();
    if (! makeRoomForSection())
    {
        std::free (data);
        return nullptr;
    }
    // Entries are moved from the end backwards, so that none is overwritten before it has been
    // copied.
    for (int a = s.count; a > index; --a)
        s.sections[a] = s.sections[a - 1];
    ++s.count;
    s.sections[index].data = data;
    s.sections[index].type = type;
    s.sections[index].size = size;
    return s.sections + index;
}

// Replaces the first 0xe1 section with a small fixed Exif block that carries a date, then parses
// that block so that the record matches the list. Without memory the list stays as it was.
void JpegExifReader::buildMinimalExif()
{
    static const juce::uint8 layout[134] = {
        0x00, 0x86, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00,
        // first directory
        0x02, 0x00, 0x32, 0x01, 0x02, 0x00, 0x14, 0x00, 0x00, 0x00, 0x26, 0x00, 0x00, 0x00, 0x69, 0x87, 0x04, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x3a, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00,
        // 46: date and time
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 66: Exif directory
        0x01, 0x00, 0x03, 0x90, 0x02, 0x00, 0x14, 0x00, 0x00, 0x00, 0x4c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // 84: date and time
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 104: second directory
        0x02, 0x00, 0x01, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7e, 0x00, 0x00, 0x00, 0x02, 0x02, 0x04, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    };

    // Allocated with malloc because the list takes the block over, and insertSection and
    // setThumbnailFromFile use free and realloc on such blocks.
    auto* data = static_cast<juce::uint8*> (std::malloc (sizeof (layout)));
    if (data == nullptr)
        return;
    std::memcpy (data, layout, sizeof (layout));

    char date[20] = {};
    // A date already found in the file is preferred to the file's own time. Only 19 characters are
    // copied, and the zeroed array supplies the terminator that makes up the 20 bytes written to
    // both places.
    if (info().dateOffsetCount > 0)
        std::memcpy (date, info().dateTime, 19);
    else
        formatFileTime (date);
    std::memcpy (data + 46, date, 20);
    std::memcpy (data + 84, date, 20);

    // The section list keeps compressed data last; the rest of the list stays as it was.
    for (int a = 0; a < state().count - 1; ++a)
    {
        if (state().sections[a].type == 0xe1)
        {
            removeSectionAt (a);
            break;
        }
    }
    // The block is parsed only if the list accepted it, since a failed insertion has already freed
    // it.
    if (insertSection (0xe1, data, (int) sizeof (layout)) != nullptr)
        parseExifSegment (data, (int) sizeof (layout));
}

// Writes the thumbnail of the last read to a file, or to the out() stream when the path is "-".
// Returns 1 on success and 0 after a message.
int JpegExifReader::writeThumbnailFile (const char* path)
{
    const auto& i = info();
    auto* exif = firstSectionOfType (0xe1);
    // Thumbnail offsets count from the byte-order mark, 8 bytes into the section: two length bytes
    // and the six of the Exif signature. Offset 500 with 4000 bytes therefore needs a section of
    // at least 4508. The sum is made in 64 bits, so that large values from a file cannot wrap
    // round and pass.
    if (i.thumbnailOffset == 0 || i.thumbnailSize == 0 || exif == nullptr ||
        (juce::uint64) i.thumbnailOffset + 8 + i.thumbnailSize > (juce::uint64) exif->size)
    {
        reportMessage ("Image contains no thumbnail\n");
        return 0;
    }
    const juce::uint8* bytes = exif->data + 8 + i.thumbnailOffset;
    if (path != nullptr && std::strcmp (path, "-") == 0)
    {
        if (std::fwrite (bytes, 1, i.thumbnailSize, out()) != i.thumbnailSize)
        {
            fatal ("Could not write thumbnail file");
            return 0;
        }
        return 1;
    }
    const juce::File file (
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path != nullptr ? path : "")));
    if (path == nullptr || ! file.replaceWithData (bytes, i.thumbnailSize))
    {
        fatal ("Could not write thumbnail file");
        return 0;
    }
    return 1;
}

// Replaces the thumbnail with the contents of a file, or removes it when path is null. The section
// is cut or grown at the thumbnail's offset, which is why the thumbnail must be the last thing in
// the block.
int JpegExifReader::setThumbnailFromFile (const char* path)
{
    auto& i = info();
    auto* exif = firstSectionOfType (0xe1);
    if (i.thumbnailOffset == 0 || ! i.thumbnailAtEnd || exif == nullptr)
    {
        if (path != nullptr)
            reportMessage ("Image contains no thumbnail to replace - add is not possible\n");
        return 0;
    }

    juce::MemoryBlock newThumbnail;
    if (path != nullptr)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
        if (! file.existsAsFile() || file.getSize() > 0x10000 || ! file.loadFileAsData (newThumbnail))
        {
            if (file.existsAsFile() && file.getSize() > 0x10000)
                fatal ("Thumbnail is too large to insert into exif header");
            else
                fatal ("Could not read thumbnail file");
            return 0;
        }
        if (newThumbnail.getSize() + i.thumbnailOffset > 65516)
        {
            fatal ("Thumbnail is too large to insert into exif header");
            return 0;
        }
    }
    else if (i.thumbnailSize == 0)
    {
        return 0;
    }

    const size_t newSize = (size_t) i.thumbnailOffset + 8 + newThumbnail.getSize();
    // The section length must fit its 16-bit field, and the thumbnail's size entry must lie inside
    // the new section, because it is written there below.
    if (newSize > 0xffff || (size_t) i.thumbnailSizeOffset + 8 + 4 > newSize)
    {
        fatal ("Thumbnail is too large to insert into exif header");
        return 0;
    }
    auto* grown = static_cast<juce::uint8*> (std::realloc (exif->data, newSize));
    // A failed realloc leaves the old block alive and still in the list, so nothing needs undoing.
    if (grown == nullptr)
    {
        fatal ("Could not allocate memory");
        return 0;
    }
    // The block may have moved. The remembered orientation segment has to follow it, or
    // setOrientationNormal would no longer find it in the list.
    if (state().orientationSegment == exif->data)
        state().orientationSegment = grown;
    exif->data = grown;
    if (newThumbnail.getSize() > 0)
        std::memcpy (grown + 8 + i.thumbnailOffset, newThumbnail.getData(), newThumbnail.getSize());

    // Sizes inside the Exif block follow its byte order.
    const bool savedOrder = state().motorola;
    // put32u takes its byte order from the shared state, so the flag is set from this block's own
    // mark, 'M' for high byte first, and put back afterwards.
    state().motorola = grown[8] == 'M';
    put32u (grown + 8 + i.thumbnailSizeOffset, (juce::uint32) newThumbnail.getSize());
    state().motorola = savedOrder;

    // The section's length field has the high byte first whatever the Exif byte order: 4508
    // becomes 0x11, 0x9c.
    grown[0] = (juce::uint8) (newSize >> 8);
    grown[1] = (juce::uint8) newSize;
    exif->size = (int) newSize;
    i.thumbnailSize = (juce::uint32) newThumbnail.getSize();
    return 1;
}

// Sets each recorded orientation entry to 1, upright, inside the loaded section; the file changes
// only when the sections are written. Returns the name of the orientation as it was read, because
// info() is not altered, or null when there is no entry to change.
const char* JpegExifReader::setOrientationNormal()
{
    auto& s = state();
    if (s.orientationTagCount == 0 || s.orientationSegment == nullptr)
        return nullptr;

    // The values lie in the segment they were read from, which must still be in the list.
    const JpegSection* section = nullptr;
    for (int a = 0; a < s.count; ++a)
        if (s.sections[a].data == s.orientationSegment)
            section = s.sections + a;
    if (section == nullptr)
        return nullptr;

    const bool savedOrder = s.motorola;
    s.motorola = section->size > 9 && section->data[8] == 'M';
    for (int t = 0; t < s.orientationTagCount; ++t)
    {
        juce::uint8* p = section->data + s.orientationPos[t];
        // Types above 12 have no width in the table and use entry 0; the switch below then refuses
        // them.
        const int width = formatSizes[s.orientationType[t] <= 12 ? s.orientationType[t] : 0];
        if (s.orientationPos[t] < 0 || s.orientationPos[t] + width > section->size)
            break;
        // The value is written at the width of its stored type: one byte for 1 and 6, two for 3
        // and 8, four for 4 and 9.
        switch (s.orientationType[t])
        {
        case 1:
        case 6:
            p[0] = 1;
            break;
        case 3:
        case 8:
            put16u (p, 1);
            break;
        case 4:
        case 9:
            put32u (p, 1);
            break;
        default:
            s.motorola = savedOrder;
            return nullptr;
        }
    }
    s.motorola = savedOrder;
    const int o = info().orientation;
    return orientationNames[o >= 0 && o <= 8 ? o : 0];
}
