// libFuzzer target: the Exif parser on one APP1 segment, and the JPEG section reader on a whole
// file, with the reports written over the result (they print every text field of the record).
#include "imagecore/codecs/JpegExifReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
std::FILE* sink()
{
    static std::FILE* f = std::fopen ("/dev/null", "w");
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    JpegExifReader::setOutputStreams (sink(), sink());
    JpegExifReader::setVerboseListing ((data[0] & 2) != 0, (data[0] & 4) != 0);

    if ((data[0] & 1) == 0)
    {
        // An APP1 section as the reader keeps it: two length bytes, "Exif", two zeros, the rest.
        const size_t sectionSize = 8 + (size - 1);
        if (sectionSize > 0xffff)
            return 0;
        std::unique_ptr<uint8_t[]> section (new uint8_t[sectionSize]);
        section[0] = (uint8_t) (sectionSize >> 8);
        section[1] = (uint8_t) sectionSize;
        std::memcpy (section.get() + 2, "Exif\0\0", 6);
        std::memcpy (section.get() + 8, data + 1, size - 1);
        std::memset (&JpegExifReader::imageInfo(), 0, sizeof (JpegImageInfo));
        JpegExifReader::parseExifSegment (section.get(), (int) sectionSize);
    }
    else
    {
        // A whole file behind the start-of-image marker.
        std::unique_ptr<uint8_t[]> file (new uint8_t[size + 1]);
        file[0] = 0xff;
        file[1] = 0xd8;
        std::memcpy (file.get() + 2, data + 1, size - 1);
        std::FILE* f = fmemopen (file.get(), size + 1, "rb");
        if (f == nullptr)
            return 0;
        JpegExifReader::resetSectionList();
        std::memset (&JpegExifReader::imageInfo(), 0, sizeof (JpegImageInfo));
        JpegExifReader::readSections (f, 3);
        std::fclose (f);
        JpegExifReader::setOrientationNormal();
        for (int i = 0; i < JpegExifReader::getSectionCount(); ++i)
            if (auto* s = JpegExifReader::getSection (i); s->type == 0xed)
                JpegExifReader::printIptcRecords (s->data, s->size);
    }
    JpegExifReader::printReport (false);
    JpegExifReader::printSummaryLine();
    return 0;
}
