// Reports of the last read: the listing, the summary line, IPTC records and date texts.
#include "imagecore/codecs/JpegExifReader.h"
#include "imagecore/codecs/JpegExifInternal.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using namespace jpegexif;

namespace jpegexif
{
// The table is indexed directly by the Exif orientation value, 1 to 8, so the order of the entries
// matters. printReport checks the range before using it.
const char* const orientationNames[9] = { "Undefined", "Normal",    "flip horizontal", "rotate 180", "flip vertical",
                                          "transpose", "rotate 90", "transverse",      "rotate 270" };

// Maps the frame header's marker byte to the name of the coding process, or gives nullptr when it
// has none. The gaps at 0xc4, 0xc8 and 0xcc are deliberate: the JPEG standard uses those markers
// for other purposes than a frame header.
const char* processName (int marker)
{
    switch (marker)
    {
    case 0xc0:
        return "Baseline";
    case 0xc1:
        return "Extended sequential";
    case 0xc2:
        return "Progressive";
    case 0xc3:
        return "Lossless";
    case 0xc5:
        return "Differential sequential";
    case 0xc6:
        return "Differential progressive";
    case 0xc7:
        return "Differential lossless";
    case 0xc9:
        return "Extended sequential, arithmetic coding";
    case 0xca:
        return "Progressive, arithmetic coding";
    case 0xcb:
        return "Lossless, arithmetic coding";
    case 0xcd:
        return "Differential sequential, arithmetic coding";
    case 0xce:
        return "Differential progressive, arithmetic coding";
    case 0xcf:
        return "Differential lossless, arithmetic coding";
    default:
        return nullptr;
    }
}

// Finishes the line that printReport has begun with Yes or No, so the texts start with a space and
// carry no newline. The whole value is matched, not its single bits, and an unlisted value such as
// 1 or 16 adds nothing.
void writeFlashDetail (int flash)
{
    const char* detail = nullptr;
    switch (flash)
    {
    case 5:
        detail = " (Strobe light not detected)";
        break;
    case 7:
        detail = " (Strobe light detected) ";
        break;
    case 9:
        detail = " (manual)";
        break;
    case 13:
        detail = " (manual, return light not detected)";
        break;
    case 15:
        detail = " (manual, return light  detected)";
        break;
    case 25:
        detail = " (auto)";
        break;
    case 29:
        detail = " (auto, return light not detected)";
        break;
    case 31:
        detail = " (auto, return light detected)";
        break;
    case 65:
        detail = " (red eye reduction mode)";
        break;
    case 69:
        detail = " (red eye reduction mode return light not detected)";
        break;
    case 71:
        detail = " (red eye reduction mode return light  detected)";
        break;
    case 73:
        detail = " (manual, red eye reduction mode)";
        break;
    case 77:
        detail = " (manual, red eye reduction mode, return light not detected)";
        break;
    case 79:
        detail = " (red eye reduction mode, return light detected)";
        break;
    case 89:
        detail = " (auto, red eye reduction mode)";
        break;
    case 93:
        detail = " (auto, red eye reduction mode, return light not detected)";
        break;
    case 95:
        detail = " (auto, red eye reduction mode, return light detected)";
        break;
    // Shares its text with 25 but has bit 0 clear, so the full line reads "No (auto)" here and
    // "Yes (auto)" for 25.
    case 24:
        detail = " (auto)";
        break;
    default:
        break;
    }
    if (detail != nullptr)
        std::fputs (detail, out());
}

// A nullptr result makes printIptcRecords pass over the record without printing it.
const char* iptcDatasetName (int dataset)
{
    switch (dataset)
    {
    case 5:
        return "Object Name";
    case 10:
        return "(C)Flag";
    case 15:
        return "Category";
    case 20:
        return "SuplementalCategories";
    case 25:
        return "Keywords";
    case 40:
        return "Spec. Instr.";
    case 45:
        return "Country Code";
    case 55:
        return "DateCreated";
    case 60:
        return "Time Created";
    case 80:
        return "Byline";
    case 85:
        return "Byline Title";
    case 90:
        return "City";
    case 92:
        return "Sub Location";
    case 95:
        return "State";
    case 100:
        return "Ref. Service";
    case 101:
        return "Country";
    case 103:
        return "OriginalTransmissionReference";
    case 105:
        return "Headline";
    case 110:
        return "Credit";
    case 115:
        return "Source";
    case 116:
        return "(C)Notice";
    case 120:
        return "Caption";
    case 122:
        return "Author";
    case 130:
        return "Image type";
    default:
        return nullptr;
    }
}

} // namespace jpegexif

// Prints one line per known value of the current record, in a fixed order. What counts as not
// known differs by field: mostly zero or an empty string, but a negative number for flash. Zero is
// a real value for flash, isColour and whiteBalance, so a record filled with zeros would report no
// flash, black and white, and automatic white balance.
void JpegExifReader::printReport (bool withFileDetails)
{
    const auto& i = info();
    std::FILE* f = out();

    if (withFileDetails)
    {
        std::fprintf (f, "File name    : %s\n", i.fileName);
        std::fprintf (f, "File size    : %d bytes\n", (int) i.fileSize);
        // Twenty bytes is the size formatFileTime expects.
        char date[20];
        formatFileTime (date);
        std::fprintf (f, "File date    : %s\n", date);
    }
    if (i.cameraMake[0] != 0)
        std::fprintf (f, "Camera make  : %s\n", i.cameraMake);
    if (i.cameraModel[0] != 0)
        std::fprintf (f, "Camera model : %s\n", i.cameraModel);
    if (i.dateTime[0] != 0)
        std::fprintf (f, "Date/Time    : %s\n", i.dateTime);
    std::fprintf (f, "Resolution   : %d x %d\n", (int) i.width, (int) i.height);
    // Value 1 is the normal position and gets no line. The upper limit keeps the index inside the
    // nine-entry table.
    if (i.orientation > 1 && i.orientation <= 8)
        std::fprintf (f, "Orientation  : %s\n", orientationNames[i.orientation]);
    if (i.isColour == 0)
        std::fprintf (f, "Color/bw     : Black and white\n");
    if (i.flash >= 0)
    {
        // Bit 0 tells whether the flash fired; the remaining bits only matter for the detail text.
        // For example, 16 gives No and 25 gives Yes followed by " (auto)".
        std::fputs ((i.flash & 1) != 0 ? "Flash used   : Yes" : "Flash used   : No", f);
        writeFlashDetail (i.flash);
        std::fputs ("\n", f);
    }
    if (i.focalLength != 0)
    {
        std::fprintf (f, "Focal length : %4.1fmm", (double) i.focalLength);
        if (i.focalLength35mm != 0)
            std::fprintf (f, "  (35mm equivalent: %dmm)", i.focalLength35mm);
        std::fputs ("\n", f);
    }
    if (i.digitalZoomRatio > 1)
        std::fprintf (f, "Digital Zoom : %1.3fx\n", (double) i.digitalZoomRatio);
    if (i.ccdWidth != 0)
        std::fprintf (f, "CCD width    : %4.2fmm\n", (double) i.ccdWidth);
    if (i.exposureTime != 0)
    {
        // Short times need the fourth decimal: with three, 1/4000 s would show as 0.000.
        if (i.exposureTime < 0.010f)
            std::fprintf (f, "Exposure time: %6.4f s ", (double) i.exposureTime);
        else
            std::fprintf (f, "Exposure time: %5.3f s ", (double) i.exposureTime);
        // Adding 0.5 gives the nearest whole number once the fraction is dropped: 0.0167 s gives
        // 59.88 + 0.5 = 60.38, shown as 1/60. Times over half a second get no fraction, since 0.8
        // s would read as 1/1.
        if (i.exposureTime <= 0.5f)
            std::fprintf (f, " (1/%d)", toInt (0.5 + 1.0 / i.exposureTime));
        std::fputs ("\n", f);
    }
    if (i.aperture != 0)
        std::fprintf (f, "Aperture     : f/%3.1f\n", (double) i.aperture);
    if (i.subjectDistance != 0)
    {
        // A negative distance stands for infinity, while zero has already been skipped as not
        // known.
        if (i.subjectDistance < 0)
            std::fprintf (f, "Focus dist.  : Infinite\n");
        else
            std::fprintf (f, "Focus dist.  : %4.2fm\n", (double) i.subjectDistance);
    }
    if (i.isoEquivalent != 0)
        std::fprintf (f, "ISO equiv.   : %2d\n", i.isoEquivalent);
    if (i.exposureBias != 0)
        std::fprintf (f, "Exposure bias: %4.2f\n", (double) i.exposureBias);
    if (i.whiteBalance == 0)
        std::fprintf (f, "Whitebalance : Auto\n");
    else if (i.whiteBalance == 1)
        std::fprintf (f, "Whitebalance : Manual\n");

    const char* light = nullptr;
    switch (i.lightSource)
    {
    case 1:
        light = "Daylight";
        break;
    case 2:
        light = "Fluorescent";
        break;
    case 3:
        light = "Incandescent";
        break;
    case 4:
        light = "Flash";
        break;
    case 9:
        light = "Fine weather";
        break;
    case 11:
        light = "Shade";
        break;
    default:
        break;
    }
    if (light != nullptr)
        std::fprintf (f, "Light Source : %s\n", light);

    // Unlike the light source and the exposure program, an unlisted metering mode is still
    // printed, with its number.
    if (i.meteringMode != 0)
    {
        std::fputs ("Metering Mode: ", f);
        switch (i.meteringMode)
        {
        case 1:
            std::fputs ("average", f);
            break;
        case 2:
            std::fputs ("center weight", f);
            break;
        case 3:
            std::fputs ("spot", f);
            break;
        case 4:
            std::fputs ("multi spot", f);
            break;
        case 5:
            std::fputs ("pattern", f);
            break;
        case 6:
            std::fputs ("partial", f);
            break;
        case 255:
            std::fputs ("other", f);
            break;
        default:
            std::fprintf (f, "unknown (%d)", i.meteringMode);
            break;
        }
        std::fputs ("\n", f);
    }

    const char* program = nullptr;
    switch (i.exposureProgram)
    {
    case 1:
        program = "Manual";
        break;
    case 2:
        program = "program (auto)";
        break;
    case 3:
        program = "aperture priority (semi-auto)";
        break;
    case 4:
        program = "shutter priority (semi-auto)";
        break;
    case 5:
        program = "Creative Program (based towards depth of field)";
        break;
    case 6:
        program = "Action program (based towards fast shutter speed)";
        break;
    case 7:
        program = "Portrait Mode";
        break;
    case 8:
        program = "LandscapeMode ";
        break;
    default:
        break;
    }
    if (program != nullptr)
        std::fprintf (f, "Exposure     : %s\n", program);

    if (i.exposureMode == 1)
        std::fprintf (f, "Exposure Mode: Manual\n");
    else if (i.exposureMode == 2)
        std::fprintf (f, "Exposure Mode: Auto bracketing\n");

    // The range test guards the lookup below, whose empty entry 0 lets the value serve as the
    // index without subtracting one.
    if (i.distanceRange >= 1 && i.distanceRange <= 3)
    {
        const char* ranges[] = { "", "macro", "close", "distant" };
        std::fprintf (f, "Focus range  : %s\n", ranges[i.distanceRange]);
    }

    // Baseline, the usual process, is left out of the report, so a line here points to a less
    // common kind of file.
    if (i.process != 0 && i.process != 0xc0)
    {
        const char* name = processName (i.process);
        std::fprintf (f, "Jpeg process : %s\n", name != nullptr ? name : "Unknown");
    }

    // The flag only opens the group. Each text is tested on its own, so a missing altitude does
    // not hide the position.
    if (i.gpsPresent != 0)
    {
        if (i.gpsLatitude[0] != 0)
            std::fprintf (f, "GPS Latitude : %s\n", i.gpsLatitude);
        if (i.gpsLongitude[0] != 0)
            std::fprintf (f, "GPS Longitude: %s\n", i.gpsLongitude);
        if (i.gpsAltitude[0] != 0)
            std::fprintf (f, "GPS Altitude : %s\n", i.gpsAltitude);
    }

    if (i.qualityEstimate != 0)
        std::fprintf (f, "JPEG Quality : %d\n", i.qualityEstimate);

    // A positive width means that the comment holds two-byte characters, and counts characters,
    // not bytes. It is capped at half the buffer: a width of 1500 reads 1000 characters, the full
    // 2000 bytes.
    if (i.commentWidth > 0)
    {
        const int chars = std::min (i.commentWidth, (int) sizeof (i.comment) / 2);
        juce::String text;
        for (int c = 0; c < chars; ++c)
        {
            // The low byte comes first, so 0x41 0x00 becomes 0x0041, the letter A. Without the
            // casts to an unsigned byte, a signed char of 0x80 or more would be extended with ones
            // and spoil the upper bits.
            const auto ch =
                (juce::juce_wchar) ((juce::uint8) i.comment[2 * c] | ((juce::uint8) i.comment[2 * c + 1] << 8));
            if (ch == 0)
                break;
            text += juce::String::charToString (ch);
        }
        std::fprintf (f, "Comment      : %s\n", text.toRawUTF8());
    }
    else if (i.comment[0] != 0)
    {
        std::fputs ("Comment      : ", f);
        // The bound ends the loop even if the text fills the buffer without a terminating zero.
        for (int c = 0; c < 2000 && i.comment[c] != 0; ++c)
        {
            std::fputc (i.comment[c], f);
            // Repeats the label for each further line of the comment. A newline at the very end
            // gets no label, as no text follows it.
            if (i.comment[c] == '\n' && c + 1 < 2000 && i.comment[c + 1] != 0)
                std::fputs ("Comment      : ", f);
        }
        std::fputs ("\n", f);
    }
}

// Writes a single line for one picture: name and size are always there, and the other parts are
// left out when not known.
void JpegExifReader::printSummaryLine()
{
    const auto& i = info();
    std::FILE* f = out();
    std::fprintf (f, "\"%s\"", i.fileName);
    std::fprintf (f, " %dx%d", (int) i.width, (int) i.height);
    if (i.exposureTime != 0)
    {
        // A time of 0.004 s gives 250.5 and so 1/250, while 2 s is shown as (2.0).
        if (i.exposureTime <= 0.5f)
            std::fprintf (f, " (1/%d)", toInt (1.0 / i.exposureTime + 0.5));
        else
            std::fprintf (f, " (%1.1f)", (double) i.exposureTime);
    }
    if (i.aperture != 0)
        std::fprintf (f, " f/%3.1f", (double) i.aperture);
    if (i.focalLength35mm != 0)
        std::fprintf (f, " f(35)=%dmm", i.focalLength35mm);
    // The sign test is needed because -1 has bit 0 set and would otherwise count as a fired flash.
    if (i.flash >= 0 && (i.flash & 1) != 0)
        std::fprintf (f, " (flash)");
    if (i.isColour == 0)
        std::fprintf (f, " (bw)");
    std::fprintf (f, "\n");
}

// Works in two passes: it first walks the 8BIM blocks after the signature to find the one of type
// 0x0404, then lists the records inside it. Each length is checked against the bytes left before
// it is used. A bad length is reported through nonFatal and ends the listing, but records printed
// before it remain in the output.
void JpegExifReader::printIptcRecords (const juce::uint8* data, int size)
{
    // data is the section: two length bytes, then the content.
    if (data == nullptr || size <= 24 ||
        std::memcmp (data + 2,
                     "Photoshop 3.0\0"
                     "8BIM",
                     18) != 0)
        return;

    const juce::uint8* end = data + size;
    // Skips the two length bytes and the 14 bytes of the signature with its zero, so p stands on
    // the first "8BIM".
    const juce::uint8* p = data + 2 + 14;
    auto be16 = [] (const juce::uint8* q) { return (int) ((q[0] << 8) | q[1]); };
    // The bytes are widened to unsigned before shifting, because a top byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    auto be32 = [] (const juce::uint8* q)
    { return ((juce::uint32) q[0] << 24) | ((juce::uint32) q[1] << 16) | ((juce::uint32) q[2] << 8) | q[3]; };

    const juce::uint8* block = nullptr;
    juce::uint32 blockSize = 0;
    // On each turn p stands at the start of a block: four signature bytes, two of type, the padded
    // name, four of size, then the content.
    while (end - p >= 4 && std::memcmp (p, "8BIM", 4) == 0)
    {
        // The type occupies bytes 4 and 5 and the name length byte 6, so seven bytes must be
        // present before either is read.
        if (end - p < 7)
        {
            nonFatal ("Pointer corruption in IPTC");
            return;
        }
        const int type = be16 (p + 4);
        const int nameLength = p[6];
        // Rounds the length byte plus name up to an even count: a name of 0 characters takes 2
        // bytes, one of 3 takes 4, and one of 4 takes 6.
        const size_t namePadded = (size_t) ((nameLength + 2) & ~1); // length byte and name, even
        if ((size_t) (end - p) < 6 + namePadded + 4)
        {
            nonFatal ("Pointer corruption in IPTC");
            return;
        }
        const juce::uint8* sizePos = p + 6 + namePadded;
        const juce::uint32 dataSize = be32 (sizePos);
        const juce::uint8* content = sizePos + 4;
        // Compares with the bytes left instead of forming content + dataSize, which could point
        // beyond the buffer. The check above ensures that the difference is not negative.
        if (dataSize > (juce::uint32) (end - content))
        {
            nonFatal ("Pointer corruption in IPTC");
            return;
        }
        if (type == 0x0404)
        {
            block = content;
            blockSize = dataSize;
            break;
        }
        // Content of odd size is followed by a padding byte, so 5 bytes advance by 6.
        const size_t advance = (size_t) dataSize + (dataSize & 1);
        // Only the padding byte can be missing at this point, because the content itself is known
        // to fit. That simply ends the search, without a message.
        if (advance > (size_t) (end - content))
            return;
        p = content + advance;
    }
    // Returning before the heading keeps the output empty when the segment has no such block.
    if (block == nullptr)
        return;

    std::FILE* f = out();
    std::fprintf (f, "======= IPTC data: =======\n");
    const juce::uint8* q = block;
    const juce::uint8* blockEnd = block + blockSize;
    // A record starts with five bytes: the 0x1c mark, the record number, the dataset number and a
    // two-byte length. The loop stops quietly at the first bytes that do not fit this pattern.
    while (blockEnd - q >= 5 && q[0] == 0x1c && (q[1] == 0x01 || q[1] == 0x02))
    {
        const int dataset = q[2];
        const int length = be16 (q + 3);
        const juce::uint8* text = q + 5;
        if (length > blockEnd - text)
        {
            nonFatal ("Pointer corruption in IPTC");
            return;
        }
        // Dataset 0 holds a binary number instead of text: the bytes 00 02 print as 2, a single
        // byte prints as itself, and an empty value prints as 0.
        if (dataset == 0)
        {
            std::fprintf (f, "Record vers.  : %d\n", length >= 2 ? be16 (text) : (length == 1 ? text[0] : 0));
        }
        else if (const char* name = iptcDatasetName (dataset))
        {
            // Names longer than 14 characters are not cut but push the colon to the right. The
            // longest has 29, which fits the buffer with its colon and terminating zero.
            char label[40];
            std::snprintf (label, sizeof (label), "%-14s:", name);
            // The text has no terminating zero in the section, so the precision is what keeps the
            // output inside the record.
            std::fprintf (f, "%s %*.*s\n", label, length, length, reinterpret_cast<const char*> (text));
        }
        // Datasets without a name are stepped over too, so they do not end the listing.
        q = text + length;
    }
}

// Returns 1 when the text held at least a date, hours and minutes, and otherwise 0 with calendar
// left untouched.
int JpegExifReader::parseDateText (const char* text, std::tm* calendar)
{
    if (text == nullptr || calendar == nullptr)
        return 0;
    int n[6] = { 0, 0, 0, 0, 0, 0 };
    // Each %*c takes any one character as separator and is not counted in the result, so
    // "2004:11:05 13:45:10" and "2004-11-05T13:45:10" both give 6. The time itself must use
    // colons.
    const int got = std::sscanf (text, "%d%*c%d%*c%d%*c%d:%d:%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
    if (got < 5)
        return 0;
    if (n[0] <= 12 && n[2] > 2000 && text[2] == '.')
        std::swap (n[0], n[2]); // day, month, year
    // std::tm counts years from 1900 and months from zero: November 2004 is stored as 104 and 10.
    calendar->tm_year = n[0] - 1900;
    calendar->tm_mon = n[1] - 1;
    calendar->tm_mday = n[2];
    calendar->tm_hour = n[3];
    calendar->tm_min = n[4];
    calendar->tm_sec = got >= 6 ? n[5] : 0;
    // A negative value leaves it to std::mktime to work out whether daylight saving time applied
    // on that date.
    calendar->tm_isdst = -1;
    return 1;
}

// Writes the record's file time in local time, in the colon-separated form that Exif uses for
// dates. The caller must provide at least 20 bytes: 19 characters and the terminating zero.
void JpegExifReader::formatFileTime (char* out20)
{
    const std::time_t t = (std::time_t) info().fileTime;
    std::tm local {};
    // This variant fills the caller's own structure, whereas std::localtime returns one that is
    // shared by the whole process.
    localtime_r (&t, &local);
    // A result of 0 means the text did not fit, as with a five-digit year. The buffer contents are
    // then unspecified, so it is made an empty string.
    if (std::strftime (out20, 20, "%Y:%m:%d %H:%M:%S", &local) == 0)
        out20[0] = 0;
}
