#pragma once
#include <JuceHeader.h>
#include <cstdio>
#include <ctime>
#include <mutex>

// The marker segments of a JPEG file up to its compressed data, with what the Exif block says
// about the picture. The reader keeps one process-wide section list and one record: one read at
// a time, and the caller reads the record on the same thread right after the read.
//
// Problems are reported as text on the error stream (standard error unless set otherwise) and
// never thrown; fatal ones end the read or the tool quietly (see lastFatalError()).

// One segment: the two big-endian length bytes followed by the content (size = length value),
// or, for the pseudo-section of type 291, the rest of the file after the start of scan.
struct JpegSection
{
    juce::uint8* data = nullptr;
    int type = 0;
    int size = 0;
};

struct JpegImageInfo
{
    char fileName[261];
    juce::int64 fileTime;
    juce::uint8 jfifPresent;
    juce::uint8 jfifDensityUnit;
    juce::uint16 jfifXDensity;
    juce::uint16 jfifYDensity;
    juce::uint32 fileSize;
    char cameraMake[32];
    char cameraModel[40];
    char dateTime[20];
    juce::uint32 height;
    juce::uint32 width;
    int orientation;
    int isColour;
    int process;
    int flash;
    float focalLength;
    float exposureTime;
    float aperture;
    float subjectDistance;
    float ccdWidth;
    float exposureBias;
    float digitalZoomRatio;
    int focalLength35mm;
    int whiteBalance;
    int meteringMode;
    int exposureProgram;
    int exposureMode;
    int isoEquivalent;
    int lightSource;
    int distanceRange;
    float xResolution;
    float yResolution;
    int resolutionUnit;
    char comment[2000];
    int commentWidth;
    juce::uint32 thumbnailOffset;
    juce::uint32 thumbnailSize;
    juce::uint32 largestExifOffset;
    juce::uint8 thumbnailAtEnd;
    int thumbnailSizeOffset;
    int dateOffsets[10];
    int dateOffsetCount;
    int gpsPresent;
    char gpsLatitude[31];
    char gpsLongitude[31];
    char gpsAltitude[20];
    int qualityEstimate;
};

class JpegExifReader
{
public:
    enum
    {
        readMetadata = 1,  // keep and parse the metadata segments
        readImageData = 2, // also keep the compressed data as a pseudo-section
        failureCountsAsSuccess = 4,
        sectionTypeXmp = 4321,
        sectionTypeImageData = 291
    };

    // The record of the last read and the section list are one per process: a caller that reads
    // a file and then uses what was read holds this lock for the whole sequence, so that no other
    // thread's read replaces the record in between.
    static std::unique_lock<std::mutex> lockRecord();

    // The record of the last read.
    static JpegImageInfo& imageInfo();
    static int getSectionCount();
    static JpegSection* getSection (int index);
    static bool hasImageData();

    static void resetSectionList();
    // path: UTF-8 text of the full path; mode: the bits above (the application passes 5).
    static int readImageInfo (const char* path, int mode);
    static void discardSections();
    static int readSections (std::FILE* file, int mode);

    static void parseExifSegment (juce::uint8* data, int size);
    static void parseIfd (juce::uint8* directory, juce::uint8* base, unsigned length, int nestingLevel);
    static void parseGpsIfd (juce::uint8* directory, juce::uint8* base, unsigned length);
    static void parseMakerNote (juce::uint8* value, int byteCount, juce::uint8* base, unsigned length);

    //==============================================================================
    // Section tools and reports. They return false/0 where they report a failure; the writer of the
    // whole file returns the reason as well (also kept as lastFatalError()), and leaves an existing
    // file as it was when it fails.
    static juce::Result writeSectionsToFile (const char* path);
    static void keepMetadataSectionsOnly();
    static int removeFirstSectionOfType (int type);
    static bool removeUncommonSections();
    static JpegSection* firstSectionOfType (int type);
    // Takes ownership of data (allocated with std::malloc).
    static JpegSection* insertSection (int type, juce::uint8* data, int size);
    static void buildMinimalExif();
    static int writeThumbnailFile (const char* path);
    static int setThumbnailFromFile (const char* pathOrNull);
    static const char* setOrientationNormal();
    static void printReport (bool withFileDetails);
    static void printSummaryLine();
    static void printIptcRecords (const juce::uint8* data, int size);
    static int parseDateText (const char* text, std::tm* calendar);
    static void formatFileTime (char* out20);

    //==============================================================================
    // The verbose listing, off unless asked for: a tag listing of every segment, directory and
    // entry while reading (the quality estimate is then printed instead of stored), and an offset
    // map of the Exif data with a hexadecimal dump.
    static void setVerboseListing (bool tagListing, bool offsetMap);

    // Where reports (standard output) and messages (standard error) go; nullptr restores them.
    static void setOutputStreams (std::FILE* reports, std::FILE* messages);
    // The text of the last fatal condition since the last read or reset, or "".
    static const char* lastFatalError();
};

// Renames every file beside path that has path's base name and any extension to newBase with
// that extension, printing "old --> new" for each.
void renameCompanionFiles (const char* path, const char* newBase);
// Creates the missing folders of path (separators / or \); 1 on success.
int createParentFolders (const char* path);
// Joins a path and a component in place (capacity bytes), or replaces the path by an absolute
// or relative-to-here component.
void appendPathComponent (char* path, size_t capacity, const char* component);
