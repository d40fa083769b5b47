/*
 * Reads the segments of a JPEG file into a process-wide list and fills one shared record with what
 * they say about the picture. readImageInfo clears the record and calls readSections, which stores
 * each segment and hands Exif data to parseExifSegment; from there parseDirectoryAt walks the
 * linked directories, readEntry checks each entry's bounds, and applyTag or the GPS and maker note
 * readers write the values. The byte order found at the start of the Exif data is shared state
 * too, and the number readers depend on it. None of these functions takes the lock, so a caller
 * holds the one from lockRecord for the read and for as long as it uses the results. A read
 * appends to the section list, so resetSectionList comes before a new one.
 */
#include "imagecore/codecs/JpegExifReader.h"
#include "imagecore/codecs/JpegExifInternal.h"
#include "imagecore/base/DebugLog.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

// Every read of Exif data goes through the bounds of the segment it lies in: values, directory
// entries, texts and tables that would reach past the end are not read.

namespace jpegexif
{
ReaderState& state()
{
    static ReaderState s;
    return s;
}

JpegImageInfo& info()
{
    return state().info;
}

std::FILE* out()
{
    return state().reportStream != nullptr ? state().reportStream : stdout;
}
// The text is cut to 511 characters. A message stream gets it unchanged, while the log gets it as
// one line, with line breaks turned into spaces.
void reportMessage (const char* format, ...)
{
    char text[512];
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);
    if (state().messageStream != nullptr)
    {
        std::fputs (text, state().messageStream);
        return;
    }
    // A photo read by the program must not add lines of its own to what the program says.
    writeApplicationLogLine (juce::String ("Exif: ") + juce::String (text).replaceCharacters ("\r\n", "  ").trim());
}

constexpr int maxSections = 5000; // real files have a few dozen
// Together with the nesting limit and the list of visited offsets in parseDirectoryAt, this bounds
// the work that one segment can cause. parseExifSegment starts the count again for each segment.
constexpr size_t maxDirectoriesPerSegment = 64;

void nonFatal (const char* format, ...)
{
    char text[256];
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);
    reportMessage ("\nNonfatal Error : %s\n", text);
}

// Fatal conditions end the operation; the message is kept, never shown.
void fatal (const char* message)
{
    // This only records the text: the caller must still release what it holds and return its
    // failure value. A later message replaces an earlier one.
    std::snprintf (state().lastFatal, sizeof (state().lastFatal), "%s", message);
}

//==============================================================================
juce::uint32 get16u (const juce::uint8* p)
{
    // Needs two readable bytes at p and the byte order set by parseExifSegment. The bytes 01 00
    // give 256 in Motorola order and 1 in Intel order.
    return state().motorola ? (juce::uint32) ((p[0] << 8) | p[1]) : (juce::uint32) (p[0] | (p[1] << 8));
}

int get16s (const juce::uint8* p)
{
    // The cast to 16 bits brings the sign back: 0xfffe becomes -2.
    return (juce::int16) get16u (p);
}

juce::uint32 get32u (const juce::uint8* p)
{
    // The bytes are widened before the shift, because a byte of 0x80 or more shifted left by 24
    // would not fit a signed int.
    return state().motorola
               ? ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]
               : ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | p[0];
}

juce::int32 get32s (const juce::uint8* p)
{
    return (juce::int32) get32u (p);
}

void put32u (juce::uint8* p, juce::uint32 v)
{
    if (state().motorola)
    {
        p[0] = (juce::uint8) (v >> 24);
        p[1] = (juce::uint8) (v >> 16);
        p[2] = (juce::uint8) (v >> 8);
        p[3] = (juce::uint8) v;
    }
    else
    {
        p[3] = (juce::uint8) (v >> 24);
        p[2] = (juce::uint8) (v >> 16);
        p[1] = (juce::uint8) (v >> 8);
        p[0] = (juce::uint8) v;
    }
}

void put16u (juce::uint8* p, juce::uint32 v)
{
    if (state().motorola)
    {
        p[0] = (juce::uint8) (v >> 8);
        p[1] = (juce::uint8) v;
    }
    else
    {
        p[1] = (juce::uint8) (v >> 8);
        p[0] = (juce::uint8) v;
    }
}

// Indexed by the field type. Type 0 has size 0, so an entry of that type counts as holding no
// bytes.
const int formatSizes[13] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };

// The first value of a field as a double; avail is how many bytes may be read at p.
double convertValue (const juce::uint8* p, int type, size_t avail)
{
    // The range test must come first, as it guards the index into formatSizes. A field with too
    // few bytes gives 0: a rational needs 8, so with 4 available it is not read.
    if (type < 0 || type > 12 || (size_t) formatSizes[type] > avail)
    {
        if (type < 1 || type > 12 || type == 2 || type == 7)
            nonFatal ("Illegal format code %d in Exif header", type);
        return 0;
    }
    switch (type)
    {
    case 1:
        return p[0];
    case 6:
        return (juce::int8) p[0];
    case 3:
        return get16u (p);
    case 8:
        return get16s (p);
    case 4:
        return get32u (p);
    case 9:
        return get32s (p);
    case 5:
    {
        const juce::uint32 den = get32u (p + 4);
        // A denominator of 0, which some files use for an unknown value, gives 0 instead of
        // infinity. A normal pair such as 1 and 125 gives 0.008.
        return den == 0 ? 0.0 : (double) get32u (p) / (double) den;
    }
    case 10:
    {
        const juce::int32 den = get32s (p + 4);
        return den == 0 ? 0.0 : (double) get32s (p) / (double) den;
    }
    case 11:
    {
        float f;
        std::memcpy (&f, p, 4);
        return f;
    }
    case 12:
    {
        double d;
        std::memcpy (&d, p, 8);
        return d;
    }
    // Types 0, 2 and 7 have no number to give, so they arrive here and yield 0 with a message.
    default:
        nonFatal ("Illegal format code %d in Exif header", type);
        return 0;
    }
}

// A double truncated toward zero into an int, without overflow on wild values.
int toInt (double v)
{
    // Only NaN differs from itself. It has to be caught here, since it would pass both range tests
    // below and reach a cast whose result is undefined.
    if (! (v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return (int) -2147483647 - 1;
    return (int) v;
}

// Copies up to maxChars characters, stopping early at a zero byte or when dest is full, and ends
// dest with a zero. The capacity must be at least 1. The source needs no terminator, because
// maxChars is tested before src is read.
void copyText (char* dest, size_t capacity, const juce::uint8* src, size_t maxChars)
{
    size_t n = 0;
    while (n < maxChars && n + 1 < capacity && src[n] != 0)
    {
        dest[n] = (char) src[n];
        ++n;
    }
    dest[n] = 0;
}

//==============================================================================
// The verbose listing.
const std::pair<int, const char*> tagNames[] = { { 1, "InteropIndex" },
                                                 { 2, "InteropVersion" },
                                                 { 256, "ImageWidth" },
                                                 { 257, "ImageLength" },
                                                 { 258, "BitsPerSample" },
                                                 { 259, "Compression" },
                                                 { 262, "PhotometricInterpretation" },
                                                 { 266, "FillOrder" },
                                                 { 269, "DocumentName" },
                                                 { 270, "ImageDescription" },
                                                 { 271, "Make" },
                                                 { 272, "Model" },
                                                 { 273, "StripOffsets" },
                                                 { 274, "Orientation" },
                                                 { 277, "SamplesPerPixel" },
                                                 { 278, "RowsPerStrip" },
                                                 { 279, "StripByteCounts" },
                                                 { 282, "XResolution" },
                                                 { 283, "YResolution" },
                                                 { 284, "PlanarConfiguration" },
                                                 { 296, "ResolutionUnit" },
                                                 { 301, "TransferFunction" },
                                                 { 305, "Software" },
                                                 { 306, "DateTime" },
                                                 { 315, "Artist" },
                                                 { 318, "WhitePoint" },
                                                 { 319, "PrimaryChromaticities" },
                                                 { 342, "TransferRange" },
                                                 { 512, "JPEGProc" },
                                                 { 513, "ThumbnailOffset" },
                                                 { 514, "ThumbnailLength" },
                                                 { 529, "YCbCrCoefficients" },
                                                 { 530, "YCbCrSubSampling" },
                                                 { 531, "YCbCrPositioning" },
                                                 { 532, "ReferenceBlackWhite" },
                                                 { 4097, "RelatedImageWidth" },
                                                 { 4098, "RelatedImageLength" },
                                                 { 33421, "CFARepeatPatternDim" },
                                                 { 33422, "CFAPattern" },
                                                 { 33423, "BatteryLevel" },
                                                 { 33432, "Copyright" },
                                                 { 33434, "ExposureTime" },
                                                 { 33437, "FNumber" },
                                                 { 33723, "IPTC/NAA" },
                                                 { 34665, "ExifOffset" },
                                                 { 34675, "InterColorProfile" },
                                                 { 34850, "ExposureProgram" },
                                                 { 34852, "SpectralSensitivity" },
                                                 { 34853, "GPS Dir offset" },
                                                 { 34855, "ISOSpeedRatings" },
                                                 { 34856, "OECF" },
                                                 { 36864, "ExifVersion" },
                                                 { 36867, "DateTimeOriginal" },
                                                 { 36868, "DateTimeDigitized" },
                                                 { 37121, "ComponentsConfiguration" },
                                                 { 37122, "CompressedBitsPerPixel" },
                                                 { 37377, "ShutterSpeedValue" },
                                                 { 37378, "ApertureValue" },
                                                 { 37379, "BrightnessValue" },
                                                 { 37380, "ExposureBiasValue" },
                                                 { 37381, "MaxApertureValue" },
                                                 { 37382, "SubjectDistance" },
                                                 { 37383, "MeteringMode" },
                                                 { 37384, "LightSource" },
                                                 { 37385, "Flash" },
                                                 { 37386, "FocalLength" },
                                                 { 37500, "MakerNote" },
                                                 { 37510, "UserComment" },
                                                 { 37520, "SubSecTime" },
                                                 { 37521, "SubSecTimeDigitized" },
                                                 { 40091, "Windows-XP Title" },
                                                 { 40092, "Windows-XP comment" },
                                                 { 40093, "Windows-XP author" },
                                                 { 40094, "Windows-XP keywords" },
                                                 { 40095, "Windows-XP subject" },
                                                 { 40960, "FlashPixVersion" },
                                                 { 40961, "ColorSpace" },
                                                 { 40962, "ExifImageWidth" },
                                                 { 40963, "ExifImageLength" },
                                                 { 40964, "RelatedAudioFile" },
                                                 { 40965, "InteroperabilityOffset" },
                                                 { 41483, "FlashEnergy" },
                                                 { 41484, "SpatialFrequencyResponse" },
                                                 { 41486, "FocalPlaneXResolution" },
                                                 { 41487, "FocalPlaneYResolution" },
                                                 { 41488, "FocalPlaneResolutionUnit" },
                                                 { 41492, "SubjectLocation" },
                                                 { 41493, "ExposureIndex" },
                                                 { 41495, "SensingMethod" },
                                                 { 41728, "FileSource" },
                                                 { 41729, "SceneType" },
                                                 { 41730, "CFA Pattern" },
                                                 { 41985, "CustomRendered" },
                                                 { 41986, "ExposureMode" },
                                                 { 41987, "WhiteBalance" },
                                                 { 41988, "DigitalZoomRatio" },
                                                 { 41989, "FocalLengthIn35mmFilm" },
                                                 { 37396, "SubjectArea" },
                                                 { 41990, "SceneCaptureType" },
                                                 { 41991, "GainControl" },
                                                 { 41992, "Contrast" },
                                                 { 41993, "Saturation" },
                                                 { 41994, "Sharpness" },
                                                 { 41996, "SubjectDistanceRange" },
                                                 { 42016, "ImageUniqueId" } };

// Indexed directly by the GPS tag number, 0 to 30. The names are padded to 16 characters so that
// the listed values line up.
const char* const gpsTagNames[31] = { "VersionID       ", "LatitudeRef     ", "Latitude        ", "LongitudeRef    ",
                                      "Longitude       ", "AltitudeRef     ", "Altitude        ", "TimeStamp       ",
                                      "Satellites      ", "Status          ", "MeasureMode     ", "DOP             ",
                                      "SpeedRef        ", "Speed           ", "TrackRef        ", "Track           ",
                                      "ImgDirectionRef ", "ImgDirection    ", "MapDatum        ", "DestLatitudeRef ",
                                      "DestLatitude    ", "DestLongitudeRef", "DestLongitude   ", "DestBearingRef  ",
                                      "DestBearing     ", "DestDistanceRef ", "DestDistance    ", "ProcessingMethod",
                                      "AreaInformation ", "DateStamp       ", "Differential    " };

void listIndent (int level)
{
    for (int i = 0; i < level; ++i)
        std::fputs ("    ", out());
}

// One entry's value as the listing shows it: text in quotes, numbers separated by commas.
void listValue (const juce::uint8* value, int type, size_t byteCount, juce::uint32 count)
{
    std::FILE* f = out();
    if (type == 2 || type == 7)
    {
        std::fputc ('"', f);
        size_t n = std::min<size_t> (byteCount, 200);
        for (size_t i = 0; i < n; ++i)
        {
            const juce::uint8 c = value[i];
            // Text ends at its first zero byte. Type 7 is raw data, so its zero bytes are shown as
            // question marks and the listing goes on.
            if (c == 0 && type == 2)
                break;
            std::fputc (c >= 32 && c < 127 ? (int) c : '?', f);
        }
        std::fputs ("\"\n", f);
        return;
    }
    // The size of one value is worked out from the whole: 24 bytes for 3 rationals give 8. The
    // lower bound of 1 avoids a division by zero, and a width of 0 prints no values.
    const int width = type >= 1 && type <= 12 ? (int) (byteCount / std::max<juce::uint32> (count, 1)) : 0;
    // At most 16 values are printed; a longer field ends with dots.
    const juce::uint32 shown = std::min<juce::uint32> (count, 16);
    for (juce::uint32 i = 0; i < shown && width > 0; ++i)
    {
        if (i > 0)
            std::fputs (", ", f);
        const double v = convertValue (value + (size_t) i * (size_t) width, type, (size_t) width);
        if (type == 5 || type == 10 || type == 11 || type == 12)
            std::fprintf (f, "%.6g", v);
        else
            std::fprintf (f, "%.0f", v);
    }
    if (count > 16)
        std::fputs (", ...", f);
    std::fputs ("\n", f);
}

void listEntry (int level, int tag, int type, juce::uint32 count, const juce::uint8* value, size_t byteCount, bool gps)
{
    listIndent (level);
    const char* name = nullptr;
    // GPS directories number their tags on their own, so the same number means something else
    // there: 2 is the latitude, but InteropVersion in the general table.
    if (gps)
        name = tag >= 0 && tag <= 30 ? gpsTagNames[tag] : nullptr;
    else
        for (const auto& t : tagNames)
            if (t.first == tag)
            {
                name = t.second;
                break;
            }
    if (name != nullptr)
        std::fprintf (out(), "%s = ", name);
    else
        std::fprintf (out(), "Unknown Tag %04x Value = ", tag);
    listValue (value, type, byteCount, count);
}

// Both ends are inclusive, so callers pass the offset of the last byte. The tag is printed only
// when it is not negative.
void mapRange (juce::uint32 from, juce::uint32 to, const char* what, int tag = -1)
{
    if (tag >= 0)
        std::fprintf (out(), "Map: %05u-%05u: %s %04x\n", from, to, what, tag);
    else
        std::fprintf (out(), "Map: %05u-%05u: %s\n", from, to, what);
}

void hexDump (const juce::uint8* data, size_t size)
{
    for (size_t i = 0; i < size; i += 10)
    {
        std::fprintf (out(), "%05u: ", (unsigned) i);
        for (size_t j = i; j < i + 10 && j < size; ++j)
            std::fprintf (out(), "%02x ", data[j]);
        std::fputs ("\n", out());
    }
}

//==============================================================================
// Growing the list by half when full, as files rarely hold more than a handful of sections.
bool makeRoomForSection()
{
    // To be called before a section is appended at index count. Growing may move the list, so
    // pointers and references to its elements must be taken again afterwards.
    auto& s = state();
    if (s.count < s.capacity)
        return true;
    if (s.count > s.capacity)
    {
        fatal ("allocation screwup");
        return false;
    }
    if (s.count >= maxSections)
    {
        fatal ("could not allocate data for entire image");
        return false;
    }
    // From an empty list the capacity grows 5, 7, 10, 15 and so on.
    const int newCapacity = s.capacity < 5 ? 5 : s.capacity + s.capacity / 2;
    // The result goes into its own variable because a failed realloc leaves the old block valid.
    // The existing sections can then still be released.
    auto* grown = static_cast<JpegSection*> (std::realloc (s.sections, sizeof (JpegSection) * (size_t) newCapacity));
    if (grown == nullptr)
    {
        fatal ("could not allocate data for entire image");
        return false;
    }
    s.sections = grown;
    s.capacity = newCapacity;
    return true;
}

// Frees the segments' bytes but keeps the array for the next read. The orientation and thumbnail
// pointers in the state point into those bytes, so they must not be used after this.
void releaseAllSections()
{
    auto& s = state();
    for (int i = 0; i < s.count; ++i)
        std::free (s.sections[i].data);
    s.count = 0;
    s.haveImageData = false;
}

void removeSectionAt (int index)
{
    auto& s = state();
    // The list owns each segment's bytes, so they are freed before the later sections move down
    // over the slot. The index must lie within the list.
    std::free (s.sections[index].data);
    for (int i = index; i + 1 < s.count; ++i)
        s.sections[i] = s.sections[i + 1];
    --s.count;
}

//==============================================================================
// The Annex K tables in the order a DQT segment stores its coefficients (zig-zag).
const int zigzagToNatural[64] = { 0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };
// Written row by row as an 8 x 8 block, not in the order of the segment. estimateQuality reorders
// it through zigzagToNatural before comparing.
const int luminanceNatural[64] = { 16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99 };
// The same layout, used as the reference for table number 1.
const int chrominanceNatural[64] = { 17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };

// Compares the file's quantization values with the standard tables and turns the average ratio, in
// percent, back into a quality from the scaling that libjpeg uses. The segment's first two bytes
// are its length, so the tables start at data + 2.
void estimateQuality (const juce::uint8* data, int size)
{
    const juce::uint8* p = data + 2;
    const juce::uint8* end = data + size;
    const int* reference = nullptr;
    int referenceTable[64];
    double sum = 0, sumSquares = 0;
    bool allOnes = true;

    while (p < end)
    {
        const int table = p[0] & 0x0f;
        const int precision = p[0] >> 4;
        const int valueBytes = precision == 0 ? 1 : 2;
        // One table takes 65 bytes with 8-bit values and 129 with 16-bit values, its leading byte
        // included. A table cut short by the segment's end is not read.
        if (end - p < 1 + 64 * valueBytes)
            break;
        ++p;

        if (table == 0 || table == 1)
        {
            const int* natural = table == 0 ? luminanceNatural : chrominanceNatural;
            // The segment's value i belongs to natural position zigzagToNatural[i]. For i = 2 that
            // is position 8, the start of the second row, whose luminance reference is 12.
            for (int i = 0; i < 64; ++i)
                referenceTable[i] = natural[zigzagToNatural[i]];
            reference = referenceTable;
        }

        if (state().showTags)
        {
            std::fprintf (out(), "DQT table %d, %d-bit values:\n", table, valueBytes * 8);
            for (int i = 0; i < 64; ++i)
                std::fprintf (out(), "%4d%s", valueBytes == 1 ? p[i] : ((p[2 * i] << 8) | p[2 * i + 1]),
                              i % 8 == 7 ? "\n" : "");
        }
        for (int i = 0; i < 64; ++i)
        {
            const int v = valueBytes == 1 ? p[i] : ((p[2 * i] << 8) | p[2 * i + 1]);
            if (reference != nullptr)
            {
                const double scaled = 100.0 * v / reference[i];
                sum += scaled;
                sumSquares += scaled * scaled;
                if (v != 1)
                    allOnes = false;
            }
        }
        p += 64 * valueBytes;

        if (reference != nullptr)
        {
            sum /= 64.0;
            sumSquares /= 64.0;
            double quality;
            // Values cannot go below 1, so even at the best quality the ratios stay above zero and
            // the formula would fall short of 100.
            if (allOnes)
                quality = 100.0;
            else if (sum > 100.0)
                quality = 5000.0 / sum;
            else
                quality = (200.0 - sum) / 2.0;
            if (state().showTags)
                std::fprintf (out(), "Approximate quality factor for qtable %d: %.0f (scale %.2f, var %.2f)\n", table,
                              quality, sum, sumSquares - sum * sum);
            else if (table == 0)
                info().qualityEstimate = toInt (quality + 0.5);
        }
    }
}

// Copies a comment segment as single-byte text. The text starts after the two length bytes, and
// the loop leaves one place in the record for the final zero.
void readComment (const juce::uint8* data, int size)
{
    auto& i = info();
    const int end = std::min (size, 2000);
    int n = 0;
    for (int a = 2; a < end && n < (int) sizeof (i.comment) - 1; ++a)
    {
        const juce::uint8 ch = data[a];
        // A carriage return before a line feed is dropped, so line ends come out as a single line
        // feed. The look-ahead is bounded by the segment's size, not by the 2000 limit.
        if (ch == '\r' && a + 1 < size && data[a + 1] == '\n')
            continue;
        if (ch < 32 && ch != '\t' && ch != '\n')
            i.comment[n++] = '?';
        else
            i.comment[n++] = (char) ch;
    }
    i.comment[n] = 0;
    // Zero marks single-byte text. The Windows comment tag in applyTag stores its number of 16-bit
    // units here instead.
    i.commentWidth = 0;
    if (state().showTags)
        std::fprintf (out(), "COM marker comment: %s\n", i.comment);
}

void readJfif (const juce::uint8* data, int size)
{
    // A wrong name is only reported; the fields are still read when the segment is long enough.
    if (size < 7 || std::memcmp (data + 2, "JFIF\0", 5) != 0)
        reportMessage ("Header missing JFIF marker\n");
    // 16 bytes, the length included, is a complete JFIF segment without a thumbnail, and covers
    // the densities read below.
    if (size < 16)
    {
        reportMessage ("Jfif header too short\n");
        return;
    }
    auto& i = info();
    i.jfifPresent = 1;
    i.jfifDensityUnit = data[2 + 7];
    // JPEG segment fields are big-endian whatever the byte order of the Exif data, so get16u must
    // not be used here. The bytes 01 2c give 300.
    i.jfifXDensity = (juce::uint16) ((data[2 + 8] << 8) | data[2 + 9]);
    i.jfifYDensity = (juce::uint16) ((data[2 + 10] << 8) | data[2 + 11]);
    if (state().showTags)
        std::fprintf (out(), "JFIF SOI marker: Units: %d, X-density=%d Y-density=%d\n", i.jfifDensityUnit,
                      i.jfifXDensity, i.jfifYDensity);
}

//==============================================================================
void recordDateOffset (juce::uint32 position)
{
    auto& i = info();
    // Counts the date fields of the whole read, across directories. Further ones are reported and
    // their positions are not kept.
    if (i.dateOffsetCount >= 10)
    {
        nonFatal ("More than %d date fields in Exif.  This is nuts", 10);
        return;
    }
    i.dateOffsets[i.dateOffsetCount++] = (int) position;
}

void readUserComment (juce::uint8* value, size_t byteCount, size_t bytesToEnd)
{
    auto& i = info();
    // The first comment found stays, whether it came from a comment segment or from an Exif tag.
    // The test for 0 also keeps byteCount - 1 below from wrapping round.
    if (i.comment[0] != 0 || byteCount == 0)
        return;

    // Trailing spaces are overwritten in the segment itself, so the stored section changes along
    // with the text that is read.
    for (size_t a = byteCount - 1; a > 0 && value[a] == ' '; --a)
        value[a] = 0;

    size_t n = std::min (byteCount, bytesToEnd);
    n = std::min<size_t> (n, 1999);

    // The text follows an 8-byte character code. In "ASCII", three zero bytes and "Hello", the
    // scan starts at 5 and finds the H at 8, so "Hello" is copied. When positions 5 to 9 hold
    // nothing but zeros and spaces, no comment is stored.
    if (n >= 6 && std::memcmp (value, "ASCII", 5) == 0)
    {
        for (size_t a = 5; a < 10 && a < n; ++a)
        {
            if (value[a] != 0 && value[a] != ' ')
            {
                copyText (i.comment, sizeof (i.comment), value + a, n - a);
                return;
            }
        }
        return;
    }
    copyText (i.comment, sizeof (i.comment), value, n);
}

// One entry of a directory, checked: where its value lies and how many bytes may be read there.
struct Entry
{
    int tag, type;
    juce::uint32 count;
    // Points into the segment's own bytes: at the entry's last four bytes for a small value,
    // elsewhere in the segment for a larger one.
    juce::uint8* value;
    // A value held in the entry has avail 4 even when it is smaller: one 16-bit number has a
    // byteCount of 2 and an avail of 4.
    size_t byteCount, avail;
};

// Chooses the message wording and the checks in readEntry: a GPS entry may not have type 0, and
// the limit on the number of components does not apply to it.
enum class EntryKind
{
    main,
    maker,
    gps
};

// Decodes one 12-byte entry: tag, type, count, then the value or its offset. The caller must have
// checked that the 12 bytes lie inside the segment. On false, e is only partly filled and must not
// be used; callers pass over the entry and go on with the next.
bool readEntry (juce::uint8* entry, juce::uint8* base, unsigned length, EntryKind kind, Entry& e)
{
    e.tag = (int) get16u (entry);
    e.type = (int) get16u (entry + 2);
    e.count = get32u (entry + 4);

    // Must come before formatSizes is indexed with the type, which can be as large as 65535 in the
    // file.
    if (e.type > 12 || (kind == EntryKind::gps && e.type < 1))
    {
        if (kind == EntryKind::main)
            nonFatal ("Illegal number format %d for tag %04x in Exif", e.type, e.tag);
        else if (kind == EntryKind::maker)
            nonFatal ("Illegal Exif number format %d for maker tag %04x", e.type, e.tag);
        else
            nonFatal ("Illegal number format %d for Exif gps tag %04x", e.type, e.tag);
        return false;
    }
    if (e.count > 65536 && kind != EntryKind::gps)
    {
        if (kind == EntryKind::main)
            nonFatal ("Too many components %d for tag %04x in Exif", (int) e.count, e.tag);
        else
            nonFatal ("Too many components (%d) for Exif maker tag %04x", (int) e.count, e.tag);
        return false;
    }
    e.byteCount = (size_t) e.count * (size_t) formatSizes[e.type];
    // More than four bytes do not fit the entry, which then holds an offset from base. Three
    // rationals take 24 bytes and are stored elsewhere; two 16-bit numbers take 4 and stay in the
    // entry.
    if (e.byteCount > 4)
    {
        const juce::uint32 offset = get32u (entry + 8);
        // The sum is made in 64 bits, as an offset near the 32-bit limit could otherwise wrap to a
        // small number and pass.
        if ((juce::uint64) offset + e.byteCount > length)
        {
            if (kind == EntryKind::main)
                nonFatal ("Illegal value pointer for tag %04x in Exif", e.tag);
            else if (kind == EntryKind::maker)
                nonFatal ("Illegal value pointer for Exif maker tag %04x", e.tag);
            else
                nonFatal ("Illegal value pointer for Exif gps tag %04x", e.tag);
            return false;
        }
        e.value = base + offset;
        e.avail = e.byteCount;
        // parseExifSegment compares this with the thumbnail's offset to tell whether the thumbnail
        // comes last.
        if (offset > info().largestExifOffset)
            info().largestExifOffset = offset;
    }
    else
    {
        e.value = entry + 8;
        e.avail = 4;
    }
    return true;
}

// Declared ahead because parseDirectoryAt and followSubdirectory lead to each other through
// applyTag.
void parseDirectoryAt (juce::uint32 offset, juce::uint8* base, unsigned length, int level);

void followSubdirectory (const Entry& e, juce::uint8* base, unsigned length, int level, bool gps)
{
    // readEntry leaves at least four readable bytes at the value, so the link can be read whatever
    // type the entry claims. A link equal to length passes the test below but is turned away by
    // the directory readers, which need two bytes for the entry count.
    const juce::uint32 target = get32u (e.value);
    if (target > length)
    {
        nonFatal (gps ? "Illegal GPS directory link in Exif" : "Illegal Exif or interop ofset directory link");
        return;
    }
    if (gps)
        JpegExifReader::parseGpsIfd (base + target, base, length);
    else
        parseDirectoryAt (target, base, length, level + 1);
}

// Stores one checked entry in the shared record. The thumbnail's offset and size are two separate
// tags, so they go back through the references, and parseDirectoryAt combines them once the
// directory is done.
void applyTag (const Entry& e, juce::uint8* base, unsigned length, int level, juce::uint32& dirThumbOffset,
               juce::uint32& dirThumbSize, bool& hadThumbOffset)
{
    auto& i = info();
    auto& s = state();
    auto value = [&] { return convertValue (e.value, e.type, e.avail); };
    const auto position = (juce::uint32) (e.value - base);

    switch (e.tag)
    {
    // The make has to be read before the maker note, because parseMakerNote looks at it to decide
    // whether it knows the format.
    case 271:
        copyText (i.cameraMake, sizeof (i.cameraMake), e.value, std::min<size_t> (31, e.byteCount));
        break;
    case 272:
        copyText (i.cameraModel, sizeof (i.cameraModel), e.value, std::min<size_t> (39, e.byteCount));
        break;

    case 274:
    {
        // The position and type arrays hold two entries, so a third orientation must not be
        // stored.
        if (s.orientationTagCount >= 2)
        {
            nonFatal ("More than two orientation in Exif");
            break;
        }
        // Counted from the start of the segment, its length bytes included, and not from base like
        // the other positions. A value at base + 100 is therefore recorded as 108.
        s.orientationPos[s.orientationTagCount] = (int) (e.value - s.orientationSegment);
        s.orientationType[s.orientationTagCount] = e.type;
        // Only the first orientation describes the picture. A second one, such as the thumbnail's,
        // has its position noted but does not change the result.
        if (s.orientationTagCount == 0)
            i.orientation = toInt (value());
        if (i.orientation < 0 || i.orientation > 8)
        {
            nonFatal ("Undefined rotation value %d in Exif", i.orientation);
            i.orientation = 0;
        }
        ++s.orientationTagCount;
        break;
    }

    case 282:
        // Level 0 is the first directory, which describes the picture itself. The thumbnail's
        // directory is read at a deeper level, and its resolution must not replace the picture's.
        if (level == 0)
        {
            i.xResolution = (float) value();
            // Lets a file with one of the two resolutions give both. If the other tag follows, its
            // own value replaces this one.
            if (i.yResolution == 0)
                i.yResolution = i.xResolution;
        }
        break;
    case 283:
        if (level == 0)
        {
            i.yResolution = (float) value();
            if (i.xResolution == 0)
                i.xResolution = i.yResolution;
        }
        break;
    case 296:
        if (level == 0)
            i.resolutionUnit = toInt (value());
        break;

    // This date overwrites whatever is there, while the two below only fill a field that does not
    // yet start with a digit. It therefore wins in whatever order the tags come. 19 characters
    // hold the form YYYY:MM:DD HH:MM:SS.
    case 36867:
        copyText (i.dateTime, sizeof (i.dateTime), e.value, std::min<size_t> (19, e.avail));
        recordDateOffset (position);
        break;
    case 306:
    case 36868:
        if (! (i.dateTime[0] >= '0' && i.dateTime[0] <= '9'))
            copyText (i.dateTime, sizeof (i.dateTime), e.value, std::min<size_t> (19, e.avail));
        recordDateOffset (position);
        break;

    case 513:
        dirThumbOffset = (juce::uint32) toInt (value());
        hadThumbOffset = true;
        break;
    case 514:
        dirThumbSize = (juce::uint32) toInt (value());
        i.thumbnailSizeOffset = (int) position;
        break;

    case 33434:
        i.exposureTime = (float) value();
        break;
    case 33437:
        i.aperture = (float) value();
        break;
    case 34665:
    case 40965:
        followSubdirectory (e, base, length, level, false);
        break;
    case 34853:
        followSubdirectory (e, base, length, level, true);
        break;
    case 34850:
        i.exposureProgram = toInt (value());
        break;
    case 34855:
        i.isoEquivalent = toInt (value());
        break;
    // A fallback: the value is taken only while no ISO speed is known, and a later ISO speed tag
    // overwrites it.
    case 41493:
        if (i.isoEquivalent == 0)
            i.isoEquivalent = toInt (value());
        break;
    // The shutter speed is a power of two: a value of 7 gives 1 / 2^7 = 1/128 of a second. It is
    // used only while no exposure time is known.
    case 37377:
        if (i.exposureTime == 0)
            i.exposureTime = (float) (1.0 / std::exp (value() * std::log (2.0)));
        break;
    // The f-number is 2 to the power of half the value, so 4 gives f/4 and 5 gives about f/5.7. An
    // FNumber tag overwrites it.
    case 37378:
    case 37381:
        if (i.aperture == 0)
            i.aperture = (float) std::exp (value() * std::log (2.0) * 0.5);
        break;
    case 37380:
        i.exposureBias = (float) value();
        break;
    case 37382:
        i.subjectDistance = (float) value();
        break;
    case 37383:
        i.meteringMode = toInt (value());
        break;
    case 37384:
        i.lightSource = toInt (value());
        break;
    case 37385:
        i.flash = toInt (value());
        break;
    case 37386:
        i.focalLength = (float) value();
        break;
    case 37510:
        readUserComment (e.value, e.byteCount, (size_t) (base + length - e.value));
        break;
    case 40092:
        // This text is made of 16-bit units, so it is copied as raw bytes and commentWidth holds
        // the number of units: 6 bytes give 3. Two zero bytes end it, and the last two bytes of
        // the field are cleared so that a full field ends as well.
        if (i.comment[0] == 0 && e.byteCount > 1)
        {
            const size_t n = std::min<size_t> ({ e.byteCount, e.avail, sizeof (i.comment) });
            std::memcpy (i.comment, e.value, n);
            for (size_t z = n; z < n + 2 && z < sizeof (i.comment); ++z)
                i.comment[z] = 0;
            i.comment[sizeof (i.comment) - 1] = 0;
            i.comment[sizeof (i.comment) - 2] = 0;
            i.commentWidth = (int) (n / 2);
        }
        break;
    // Keeps the larger of width and height, so the sensor calculation in parseExifSegment works on
    // the long side for upright pictures too.
    case 40962:
    case 40963:
    {
        const int v = toInt (value());
        if (v > s.exifImageWidth)
            s.exifImageWidth = v;
        break;
    }
    case 41486:
        s.focalPlaneXResolution = value();
        break;
    // Turns the unit code into millimetres: 25.4 for an inch, 10 for a centimetre, 1 for a
    // millimetre and 0.001 for a micrometre. An unknown code leaves the earlier value.
    case 41488:
        switch (toInt (value()))
        {
        case 1:
        case 2:
            s.focalPlaneUnits = 25.4;
            break;
        case 3:
            s.focalPlaneUnits = 10;
            break;
        case 4:
            s.focalPlaneUnits = 1;
            break;
        case 5:
            s.focalPlaneUnits = 0.001;
            break;
        default:
            break;
        }
        break;
    case 41986:
        i.exposureMode = toInt (value());
        break;
    case 41987:
        i.whiteBalance = toInt (value());
        break;
    case 41988:
        i.digitalZoomRatio = (float) value();
        break;
    case 41989:
        i.focalLength35mm = toInt (value());
        break;
    case 41996:
        i.distanceRange = toInt (value());
        break;
    default:
        break;
    }
}

// Reads the directory at offset from base, then the one it links to. Entries, subdirectories and
// the link are handled recursively, with level counting the depth. Values go to the shared record
// as they are met, so what was read before an illegal link stays.
void parseDirectoryAt (juce::uint32 offset, juce::uint8* base, unsigned length, int level)
{
    auto& s = state();
    if (level > 4)
    {
        nonFatal ("Maximum Exif directory nesting exceeded (corrupt Exif header)");
        return;
    }
    // Makes sure that the two-byte entry count can be read. The addition is done in 64 bits so
    // that it cannot wrap.
    if ((juce::uint64) offset + 2 > length)
    {
        nonFatal ("Illegally sized Exif subdirectory (%d entries)", 0);
        return;
    }
    // A directory that was already read is left out without a message. This ends loops, such as a
    // directory whose link points back to itself.
    for (auto v : s.visitedDirectories)
        if (v == offset)
            return;
    if (s.visitedDirectories.size() >= maxDirectoriesPerSegment)
        return;
    s.visitedDirectories.push_back (offset);

    juce::uint8* start = base + offset;
    const int n = (int) get16u (start);
    const juce::uint64 end = (juce::uint64) offset + 2 + 12 * (juce::uint64) n;
    // The entries are normally followed by a 4-byte link, but a segment that ends right after them
    // or two bytes later is accepted as well. With offset 8 and 10 entries, end is 130, so a
    // length of 130, 132 or at least 134 passes. In each case the entries lie inside the segment.
    if (end + 4 > length && end + 2 != length && end != length)
    {
        nonFatal ("Illegally sized Exif subdirectory (%d entries)", n);
        return;
    }

    juce::uint32 dirThumbOffset = 0, dirThumbSize = 0;
    bool hadThumbOffset = false;
    if (s.showMap)
        mapRange (offset, (juce::uint32) std::min<juce::uint64> (end + 3, length), "Directory");
    if (s.showTags)
    {
        listIndent (level);
        std::fprintf (out(), "(dir has %d entries)\n", n);
    }

    for (int a = 0; a < n; ++a)
    {
        Entry e;
        // One illegal entry costs only itself; the rest of the directory is still read.
        if (! readEntry (start + 2 + 12 * a, base, length, EntryKind::main, e))
            continue;
        if (s.showTags)
            listEntry (level + 1, e.tag, e.type, e.count, e.value, e.byteCount, false);
        if (s.showMap && e.byteCount > 4)
            mapRange ((juce::uint32) (e.value - base), (juce::uint32) (e.value - base + e.byteCount - 1),
                      "  Data for tag", e.tag);
        // The maker note has its own layout and can switch the byte order, which parseMakerNote
        // puts back before the next entry is read.
        if (e.tag == 37500)
        {
            JpegExifReader::parseMakerNote (e.value, (int) e.byteCount, base, length);
            continue;
        }
        applyTag (e, base, length, level, dirThumbOffset, dirThumbSize, hadThumbOffset);
    }

    if (end + 4 <= length)
    {
        const juce::uint32 next = get32u (base + end);
        if (next != 0)
        {
            if (next > length)
            {
                // A link that overshoots the end by fewer than 20 bytes is ignored without a
                // message.
                if ((juce::uint64) next >= (juce::uint64) length + 20)
                    nonFatal ("Illegal subdirectory link in Exif header");
            }
            else
            {
                // The linked directory counts as one level deeper, which keeps its resolution tags
                // from replacing those of the picture.
                parseDirectoryAt (next, base, length, level + 1);
            }
            if (next > info().largestExifOffset)
                info().largestExifOffset = next;
        }
    }

    if (hadThumbOffset && dirThumbOffset != 0)
    {
        auto& i = info();
        i.thumbnailAtEnd = 0;
        if (dirThumbOffset <= length)
        {
            // Cuts the thumbnail to the data that is there: with length 10000, offset 9000 and a
            // size of 5000, it becomes 1000. The offset was checked just before, so the
            // subtraction cannot wrap.
            if (dirThumbSize > length - dirThumbOffset)
                dirThumbSize = length - dirThumbOffset;
            i.thumbnailOffset = dirThumbOffset;
            i.thumbnailSize = dirThumbSize;
            s.thumbnailDirectory = start;
            if (s.showTags)
                std::fprintf (out(), "Thumbnail size: %u bytes\n", dirThumbSize);
            if (s.showMap && dirThumbSize > 0)
                mapRange (dirThumbOffset, dirThumbOffset + dirThumbSize - 1, "Thumbnail");
        }
    }
}

// Writes degrees, minutes and seconds from the field's third character on; the first two belong to
// parseGpsIfd, which keeps the hemisphere letter there. A value that is not made of rationals
// leaves the field as it was.
void formatGpsCoordinate (const Entry& e, char* field, size_t fieldSize)
{
    if (e.type != 5)
    {
        nonFatal ("Inappropriate format (%d) for Exif GPS coordinates!", e.type);
        return;
    }
    double values[3] = { 0, 0, 0 };
    int digits[3] = { 0, 0, 0 };
    for (int c = 0; c < 3; ++c)
    {
        // Missing minutes or seconds stay 0, so a file that gives only degrees still yields a full
        // coordinate.
        if ((size_t) (c + 1) * 8 > e.byteCount)
            break;
        values[c] = convertValue (e.value + 8 * c, 5, 8);
        juce::uint32 den = get32u (e.value + 8 * c + 4);
        // The number of decimals follows from the denominator: 1 gives none, 100 gives two, and
        // six is the most.
        while (den > 1 && digits[c] < 6)
        {
            den /= 10;
            ++digits[c];
        }
    }
    char format[64];
    // Builds the format from the decimals found. Denominators 1, 1 and 100 make "%2.0fd %2.0fm
    // %5.2fs", which shows 48, 51 and 2940/100 as "48d 51m 29.40s". The width grows by one for the
    // decimal point when there are decimals.
    std::snprintf (format, sizeof (format), "%%%d.%dfd %%%d.%dfm %%%d.%dfs", 2 + digits[0] + (digits[0] ? 1 : 0),
                   digits[0], 2 + digits[1] + (digits[1] ? 1 : 0), digits[1], 2 + digits[2] + (digits[2] ? 1 : 0),
                   digits[2]);
    char text[256];
    std::snprintf (text, sizeof (text), format, values[0], values[1], values[2]);
    // Cut to the field.
    copyText (field + 2, fieldSize - 2, reinterpret_cast<const juce::uint8*> (text), sizeof (text));
}
} // namespace jpegexif

using namespace jpegexif;

//==============================================================================
std::unique_lock<std::mutex> JpegExifReader::lockRecord()
{
    // The mutex is not recursive, so a thread that holds the lock must not ask for it again. The
    // lock lasts as long as the object the caller receives.
    static std::mutex recordMutex;
    return std::unique_lock<std::mutex> (recordMutex);
}

JpegImageInfo& JpegExifReader::imageInfo()
{
    return info();
}
int JpegExifReader::getSectionCount()
{
    return state().count;
}
JpegSection* JpegExifReader::getSection (int index)
{
    // The pointer is good only until the list changes: growing it can move the sections, and
    // removing or releasing them frees their bytes.
    return index >= 0 && index < state().count ? state().sections + index : nullptr;
}
bool JpegExifReader::hasImageData()
{
    return state().haveImageData;
}
const char* JpegExifReader::lastFatalError()
{
    return state().lastFatal;
}

void JpegExifReader::setVerboseListing (bool tagListing, bool offsetMap)
{
    // These settings last until the next call; neither a reset of the list nor a new read changes
    // them.
    state().showTags = tagListing;
    state().showMap = offsetMap;
}

void JpegExifReader::setOutputStreams (std::FILE* reports, std::FILE* messages)
{
    // The streams are neither opened nor closed here, so they must stay open while set. A null
    // report stream means standard output, and a null message stream means the application's log.
    state().reportStream = reports;
    state().messageStream = messages;
}

void JpegExifReader::resetSectionList()
{
    auto& s = state();
    // The array is allocated once and then reused. Should that fail, the capacity stays 0 and
    // makeRoomForSection tries again at the first section.
    if (s.sections == nullptr)
    {
        s.sections = static_cast<JpegSection*> (std::calloc (5, sizeof (JpegSection)));
        s.capacity = s.sections != nullptr ? 5 : 0;
    }
    releaseAllSections();
    s.lastFatal[0] = 0;
}

void JpegExifReader::discardSections()
{
    releaseAllSections();
    // The record is cleared as raw bytes here and in readImageInfo, so JpegImageInfo may hold only
    // plain data: a member such as a string or vector would be destroyed without its destructor.
    std::memset (&info(), 0, sizeof (JpegImageInfo));
}

// Returns 1 when the file was read up to its image data, else 0. After a failure the sections and
// the record are cleared, but the text of lastFatalError stays for the caller.
int JpegExifReader::readImageInfo (const char* path, int mode)
{
    std::memset (&info(), 0, sizeof (JpegImageInfo));
    state().lastFatal[0] = 0;

    std::FILE* file = path != nullptr ? std::fopen (path, "rb") : nullptr;
    if (file == nullptr)
    {
        reportMessage ("can't open '%s'\n", path != nullptr ? path : "");
        return 0;
    }

    int result = readSections (file, mode);
    if (result == 0)
    {
        // With mode equal to 5 a failed read counts as a success, so the record and the sections
        // read so far are kept.
        if (mode == 5)
            result = 1;
        else
            reportMessage ("Not JPEG: %s\n", path);
    }
    std::fclose (file);
    if (result == 0)
        discardSections();
    return result;
}

int JpegExifReader::readSections (std::FILE* file, int mode)
{
    auto& s = state();
    auto& i = info();

    // A JPEG starts with FF D8. Anything else is refused before a section is stored.
    if (std::fgetc (file) != 0xff || std::fgetc (file) != 0xd8)
        return 0;

    // Defaults for a file without a JFIF segment; readJfif overwrites the density when it finds
    // one.
    i.jfifDensityUnit = 1;
    i.jfifXDensity = 300;
    i.jfifYDensity = 300;
    i.orientation = 0;
    bool haveComment = false;

    for (;;)
    {
        // Room is made before the segment is allocated, so a failure here leaves nothing to free.
        if (! makeRoomForSection())
            return 0;

        int marker = 0, previous = 0, padding = 0;
        for (;; ++padding)
        {
            previous = marker;
            marker = std::fgetc (file);
            if (marker == EOF)
            {
                fatal ("Unexpected end of file");
                return 0;
            }
            // The marker is the first byte other than FF that follows an FF. For FF E1 the loop
            // ends with padding at 1, and for FF FF FF E1 with 3, which is 2 extra bytes.
            if (marker != 0xff && previous == 0xff)
                break;
        }
        if (padding > 10)
            nonFatal ("Extraneous %d padding bytes before section %02X", padding - 1, marker);

        const int hi = std::fgetc (file);
        const int lo = std::fgetc (file);
        if (hi == EOF || lo == EOF)
        {
            fatal ("Unexpected end of file");
            return 0;
        }
        // The length counts its own two bytes, so a value below 2 is impossible and would make the
        // size of the read below wrap round.
        const int length = (hi << 8) | lo;
        if (length < 2)
        {
            fatal ("invalid marker");
            return 0;
        }
        auto* data = static_cast<juce::uint8*> (std::malloc ((size_t) length));
        if (data == nullptr)
        {
            fatal ("Could not allocate memory");
            return 0;
        }
        // The length bytes are stored too, so the payload starts at data[2], and the offsets in
        // the segment readers count from there.
        data[0] = (juce::uint8) hi;
        data[1] = (juce::uint8) lo;
        if (std::fread (data + 2, 1, (size_t) length - 2, file) != (size_t) length - 2)
        {
            // The segment is not in the list yet, so nothing else would free it.
            std::free (data);
            fatal ("Premature end of file?");
            return 0;
        }

        JpegSection& section = s.sections[s.count];
        section.data = data;
        section.type = marker;
        section.size = length;
        // From here on the list owns the segment. Later failures just return, and
        // releaseAllSections frees it.
        ++s.count;

        // Removes the section just added and frees its bytes, so data and section must not be used
        // after it.
        auto discard = [&] { removeSectionAt (s.count - 1); };

        if (s.showTags)
        {
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc && length >= 8)
                std::fprintf (out(), "JPEG image is %uw * %uh, %d color components, %d bits per sample\n",
                              (unsigned) ((data[5] << 8) | data[6]), (unsigned) ((data[3] << 8) | data[4]), data[7],
                              data[2]);
            else if (marker == 0xc4)
                for (int a = 2; a + 17 <= length;)
                {
                    int codes = 0;
                    for (int b = 1; b <= 16; ++b)
                        codes += data[a + b];
                    std::fprintf (out(), "DHT table class %d, id %d, %d codes\n", data[a] >> 4, data[a] & 15, codes);
                    a += 17 + codes;
                }
            else if (marker == 0xe1 && length >= 7 && std::memcmp (data + 2, "http:", 5) == 0)
            {
                std::fprintf (out(), "Image contains XMP section, %d bytes long\n", length);
                int column = 0;
                for (int a = 2; a < length; ++a)
                {
                    const juce::uint8 c = data[a];
                    if (c == '\n' || column >= 100)
                    {
                        std::fputc ('\n', out());
                        column = 0;
                        if (c == '\n')
                            continue;
                    }
                    std::fputc (c >= 32 && c < 127 ? (int) c : '?', out());
                    ++column;
                }
                std::fputc ('\n', out());
            }
            else if (marker != 0xfe && marker != 0xe0 && marker != 0xdb)
                std::fprintf (out(), "Jpeg section marker 0x%02x size %d\n", marker, length);
        }

        switch (marker)
        {
        // The compressed picture follows this segment without a length of its own. The rest of the
        // file is therefore stored as one last section, or left unread when only metadata is
        // wanted; either way the read ends here with success.
        case 0xda:
        {
            if ((mode & readImageData) != 0)
            {
                const long here = std::ftell (file);
                std::fseek (file, 0, SEEK_END);
                const long fileEnd = std::ftell (file);
                std::fseek (file, here, SEEK_SET);
                const long rest = fileEnd - here;
                // Up to this limit the size fits an int, also with the extra byte of the
                // allocation. Making room can move the list, so the earlier reference to the
                // current section is no longer valid after this line.
                if (here < 0 || rest < 0 || rest > 0x7ffffffe || ! makeRoomForSection())
                {
                    fatal ("could not allocate data for entire image");
                    return 0;
                }
                // The extra byte keeps the request above zero when nothing follows, since
                // malloc(0) may return null and would look like a failure.
                auto* imageData = static_cast<juce::uint8*> (std::malloc ((size_t) rest + 1));
                if (imageData == nullptr)
                {
                    fatal ("could not allocate data for entire image");
                    return 0;
                }
                if (std::fread (imageData, 1, (size_t) rest, file) != (size_t) rest)
                {
                    std::free (imageData);
                    fatal ("could not read the rest of the image");
                    return 0;
                }
                JpegSection& pseudo = s.sections[s.count++];
                pseudo.data = imageData;
                pseudo.type = sectionTypeImageData;
                pseudo.size = (int) rest;
                s.haveImageData = true;
            }
            return 1;
        }
        case 0xd9:
            reportMessage ("No image in jpeg!\n");
            return 0;

        // Only the first comment is stored and kept as a section; later ones are dropped, as is
        // every comment when metadata was not asked for.
        case 0xfe:
            if (! haveComment && (mode & readMetadata) != 0)
            {
                readComment (data, length);
                haveComment = true;
            }
            else
            {
                discard();
            }
            break;

        // The values are read in every mode, but the segment itself does not stay in the list.
        case 0xe0:
            readJfif (data, length);
            discard();
            break;

        // Exif and XMP share this marker, so an XMP section gets a type of its own to tell the two
        // apart. Other data under the marker is dropped. An Exif segment stays in the list even
        // when its content could not be read.
        case 0xe1:
            if ((mode & readMetadata) != 0 && length >= 6 && std::memcmp (data + 2, "Exif", 4) == 0)
            {
                parseExifSegment (data, length);
            }
            else if ((mode & readMetadata) != 0 && length >= 7 && std::memcmp (data + 2, "http:", 5) == 0)
            {
                section.type = sectionTypeXmp;
            }
            else
            {
                discard();
            }
            break;

        case 0xed:
            if ((mode & readMetadata) == 0)
                discard();
            break;

        case 0xdb:
            estimateQuality (data, length);
            break;

        // The frame headers, without C4, C8 and CC, which have other uses. After the length comes
        // one byte of precision, then the height before the width: 0b b8 for the height gives
        // 3000.
        case 0xc0:
        case 0xc1:
        case 0xc2:
        case 0xc3:
        case 0xc5:
        case 0xc6:
        case 0xc7:
        case 0xc9:
        case 0xca:
        case 0xcb:
        case 0xcd:
        case 0xce:
        case 0xcf:
            if (length >= 8)
            {
                i.height = (juce::uint32) ((data[3] << 8) | data[4]);
                i.width = (juce::uint32) ((data[5] << 8) | data[6]);
                i.isColour = data[7] == 3 ? 1 : 0;
            }
            i.process = marker;
            break;

        default:
            break;
        }
    }
}

// Checks the header of an Exif segment and walks its directories. The data starts with two length
// bytes and "Exif" with two zeros, so the TIFF block begins at data + 8: byte order, the number
// 42, and the offset of the first directory.
void JpegExifReader::parseExifSegment (juce::uint8* data, int size)
{
    auto& s = state();
    auto& i = info();
    // The working values belong to one segment. A second Exif segment starts afresh, so the
    // orientation positions are those of the last one read.
    s.focalPlaneXResolution = 0;
    s.focalPlaneUnits = 0;
    s.exifImageWidth = 0;
    s.orientationTagCount = 0;
    s.orientationSegment = data;
    s.visitedDirectories.clear();

    if (data == nullptr || size < 8 || std::memcmp (data + 2, "Exif\0\0", 6) != 0)
    {
        nonFatal ("Incorrect Exif header");
        return;
    }
    if (size < 12 || ! ((data[8] == 'I' && data[9] == 'I') || (data[8] == 'M' && data[9] == 'M')))
    {
        nonFatal ("Invalid Exif alignment marker.");
        return;
    }
    // Has to be set before the first multi-byte number is read.
    s.motorola = data[8] == 'M';
    if (get16u (data + 10) != 0x2a)
    {
        nonFatal ("Invalid Exif start (1)");
        return;
    }
    if (size < 16)
    {
        nonFatal ("invalid offset for first Exif IFD value");
        return;
    }
    const juce::uint32 firstOffset = get32u (data + 12);
    // The TIFF header is 8 bytes long, so 8 is the usual offset and up to 16 passes without
    // remark. A smaller one would point into the header and is refused, as is one in the last
    // bytes of the segment. Others are reported but still read.
    if (firstOffset < 8 || firstOffset > 16)
    {
        if (firstOffset < 16 || (juce::int64) firstOffset > (juce::int64) size - 16)
        {
            nonFatal ("invalid offset for first Exif IFD value");
            return;
        }
        nonFatal ("Suspicious offset of first Exif IFD value");
    }

    // Offsets in the directories count from the TIFF block, not from the segment, so the length is
    // reduced by the same 8 bytes.
    juce::uint8* base = data + 8;
    const auto length = (unsigned) (size - 8);
    s.thumbnailDirectory = nullptr;
    if (s.showTags)
        std::fprintf (out(), "Exif header %d bytes long\n%s\n", size,
                      s.motorola ? "Exif section in Motorola order" : "Exif section in Intel order");
    if (s.showMap)
    {
        std::fprintf (out(), "Map: %05d-%05d: Exif data\n", 0, (int) length - 1);
        hexDump (base, length);
    }
    parseDirectoryAt (firstOffset, base, length, 0);

    // Has to wait for the walk to finish, because largestExifOffset grows as values and links are
    // met.
    i.thumbnailAtEnd = i.thumbnailOffset >= i.largestExifOffset ? 1 : 0;

    if (s.focalPlaneXResolution != 0 && s.exifImageWidth != 0)
    {
        // Pixels times millimetres per unit, divided by pixels per unit, give the sensor's size in
        // millimetres: 3000 * 25.4 / 10160 = 7.5. Without a known unit the result is 0, and the
        // division below is skipped.
        i.ccdWidth = (float) (s.exifImageWidth * s.focalPlaneUnits / s.focalPlaneXResolution);
        if (i.focalLength != 0 && i.focalLength35mm == 0 && i.ccdWidth != 0)
            i.focalLength35mm = toInt (i.focalLength / i.ccdWidth * 36 + 0.5);
    }
}

void JpegExifReader::parseIfd (juce::uint8* directory, juce::uint8* base, unsigned length, int nestingLevel)
{
    // The pointer must lie in the segment before it is turned into an offset, as a difference
    // below zero would wrap in the cast. The list of visited directories applies here too, so one
    // already read since the last parseExifSegment is passed over.
    if (directory < base || directory > base + length)
    {
        nonFatal ("Illegal Exif or interop ofset directory link");
        return;
    }
    parseDirectoryAt ((juce::uint32) (directory - base), base, length, nestingLevel);
}

void JpegExifReader::parseGpsIfd (juce::uint8* directory, juce::uint8* base, unsigned length)
{
    auto& i = info();
    if (directory < base || directory + 2 > base + length)
        return;

    const int n = (int) get16u (directory);
    // Set as soon as a directory is found, even if its entries turn out to be unusable.
    i.gpsPresent = 1;
    // The first character holds the hemisphere letter, the second is a space, and the coordinate
    // starts at the third. The letter and the coordinate can therefore come in either order, and a
    // missing one stays a question mark.
    std::strcpy (i.gpsLatitude, "? ?");
    std::strcpy (i.gpsLongitude, "? ?");
    i.gpsAltitude[0] = 0;

    for (int a = 0; a < n; ++a)
    {
        juce::uint8* entry = directory + 2 + 12 * a;
        // Unlike parseDirectoryAt, which refuses an oversized directory as a whole, this keeps the
        // entries that come before the end of the data.
        if (entry + 12 > base + length)
        {
            nonFatal ("GPS info directory goes past end of exif");
            return;
        }
        Entry e;
        if (! readEntry (entry, base, length, EntryKind::gps, e))
            continue;
        if (state().showTags)
            listEntry (2, e.tag, e.type, e.count, e.value, e.byteCount, true);

        switch (e.tag)
        {
        case 1:
            i.gpsLatitude[0] = (char) e.value[0];
            break;
        case 3:
            i.gpsLongitude[0] = (char) e.value[0];
            break;
        case 2:
            formatGpsCoordinate (e, i.gpsLatitude, sizeof (i.gpsLatitude));
            break;
        case 4:
            formatGpsCoordinate (e, i.gpsLongitude, sizeof (i.gpsLongitude));
            break;
        case 5:
            // The first character is the sign: a value other than 0 means below sea level.
            i.gpsAltitude[0] = e.value[0] != 0 ? '-' : ' ';
            break;
        case 6:
        {
            // Fills in a blank sign when the reference has not been read. If it comes later, it
            // replaces only this first character.
            if (i.gpsAltitude[0] == 0)
                i.gpsAltitude[0] = ' ';
            std::snprintf (i.gpsAltitude + 1, sizeof (i.gpsAltitude) - 1, "%.2fm",
                           convertValue (e.value, e.type, e.avail));
            break;
        }
        default:
            break;
        }
    }
}

void JpegExifReader::parseMakerNote (juce::uint8* value, int byteCount, juce::uint8* base, unsigned length)
{
    auto& s = state();
    auto& i = info();
    // Only this maker's layout is understood. The make must have been read already, so a note that
    // comes before it is passed over.
    if (std::strstr (i.cameraMake, "Canon") == nullptr)
        return;

    // The note's numbers are read in Intel order whatever the rest of the segment uses. The order
    // is restored at the end of the function, so a return in between would leave the remaining
    // entries misread.
    s.savedMotorola = s.motorola;
    s.motorola = false;

    if (value >= base && value + 2 <= base + length)
    {
        const int n = (int) get16u (value);
        // The whole directory must fit before an entry is read. As in the other directories, value
        // offsets count from base and not from the start of the note.
        if ((juce::uint64) (value - base) + 2 + 12 * (juce::uint64) n > length)
        {
            nonFatal ("Illegally sized Exif makernote subdir (%d entries)", n);
        }
        else
        {
            for (int a = 0; a < n; ++a)
            {
                Entry e;
                if (! readEntry (value + 2 + 12 * a, base, length, EntryKind::maker, e))
                    continue;
                // The value wanted is the 16-bit number at index 16, bytes 32 and 33, hence more
                // than 16 values and at least 34 bytes.
                if (e.tag == 1 && e.count > 16 && e.avail >= 34)
                {
                    const int c = (int) get16u (e.value + 32);
                    if (c >= 16 && c <= 24)
                        i.isoEquivalent = 50 << (c - 16);
                }
                if (e.tag == 4 && e.type == 3)
                {
                    if (e.count > 7 && e.avail >= 16)
                    {
                        // Index 7, at byte 14, holds the maker's own code, which is mapped to the
                        // numbers used in lightSource. Other codes change nothing.
                        switch (get16u (e.value + 14))
                        {
                        case 1:
                        case 2:
                            i.lightSource = 1;
                            break;
                        case 3:
                            i.lightSource = 3;
                            break;
                        case 4:
                            i.lightSource = 2;
                            break;
                        case 5:
                            i.lightSource = 4;
                            break;
                        default:
                            break;
                        }
                    }
                    // Index 19, at byte 38, is the distance in hundredths: 250 gives 2.5. The
                    // largest 16-bit value is stored as -1. A positive distance already read from
                    // the standard tag is kept.
                    if (e.count > 19 && e.avail >= 40 && i.subjectDistance <= 0)
                    {
                        const juce::uint32 d = get16u (e.value + 38);
                        i.subjectDistance = d == 65535 ? -1.0f : (float) d / 100.0f;
                    }
                }
            }
        }
    }
    (void) byteCount;
    s.motorola = s.savedMotorola;
}
