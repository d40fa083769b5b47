#pragma once
#include "imagecore/codecs/JpegExifReader.h"
#include <cstdio>
#include <vector>

// What the parts of the JPEG metadata reader share (JpegExifReader.cpp, JpegExifSections.cpp,
// JpegExifReports.cpp); not for use outside them.
namespace jpegexif
{
//==============================================================================
// Process-wide state (one read at a time, see the header).
struct ReaderState
{
    JpegImageInfo info;
    JpegSection* sections = nullptr;
    int count = 0;
    int capacity = 0;
    bool haveImageData = false;

    bool motorola = false;
    bool savedMotorola = false;

    // Orientation values seen in the last Exif segment: the segment's data and the position
    // of each value in it, with its field type.
    int orientationTagCount = 0;
    const juce::uint8* orientationSegment = nullptr;
    int orientationPos[2] = { 0, 0 };
    int orientationType[2] = { 0, 0 };

    const juce::uint8* thumbnailDirectory = nullptr;
    double focalPlaneXResolution = 0;
    double focalPlaneUnits = 0;
    int exifImageWidth = 0;

    // Directories already read in the current segment, so that links that loop back or fan
    // out to the same place cannot multiply the work.
    std::vector<juce::uint32> visitedDirectories;

    bool showTags = false;
    bool showMap = false;

    std::FILE* reportStream = nullptr;
    std::FILE* messageStream = nullptr;
    char lastFatal[128] = {};
};

ReaderState& state();
JpegImageInfo& info();
// Where reports and messages go.
std::FILE* out();
// Messages (problems met while reading or writing): to the stream set for them, else one line each
// to the application's log, never to the terminal unasked.
void reportMessage (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
// A message on the message stream that does not end the operation.
void nonFatal (const char* format, ...);
// Ends the operation; the message is kept (lastFatalError), never shown.
void fatal (const char* message);
// A number held as a double, truncated toward zero and held within the int range.
int toInt (double v);

// The section list: room for one more (false at the limit), all released, one removed.
bool makeRoomForSection();
void releaseAllSections();
void removeSectionAt (int index);

// Stores a value in the byte order of the current segment.
void put32u (juce::uint8* p, juce::uint32 v);
void put16u (juce::uint8* p, juce::uint32 v);
// Bytes per value of each Exif field type 0..12.
extern const int formatSizes[13];

// The names of the Exif orientations 0 (undefined) to 8.
extern const char* const orientationNames[9];
} // namespace jpegexif
