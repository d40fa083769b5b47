#pragma once
#include "imagecore/pixels/SxPropertySet.h"
#include <JuceHeader.h>
#include <memory>

class SxImageRgbaBytes;

// The project container and its older forms.
//
// "VER3" (written and read), little-endian:
//   0  "VER3"   4  int32 thumbnail offset P   8  int32 thumbnail length L
//   12 the property set in its stream form (int32 count, zero-terminated key and value texts)
//   P  the thumbnail (a 400 x 400 JPEG) running to the end of the file (P + L = file size)
// "VER2" (read): "VER2" and the property set in its stream form.
// XML (read): 4 skipped bytes, the property-list text ended by a zero byte, then the source image
// as an "IMAG" chunk or a bare packed stream.
namespace ProjectFile
{
constexpr juce::int32 tagVer3 = 0x33524556;
constexpr juce::int32 tagVer2 = 0x32524556;
// Larger files are not read: a project holds one photo of at most 32767 pixels a side, packed.
constexpr juce::int64 maxProjectFileBytes = (juce::int64) 4 * 1024 * 1024 * 1024;

enum class Form
{
    ver3,
    ver2,
    xml
};

// What a project file holds, decoded and checked; nothing of the document is touched.
struct Contents
{
    Form form = Form::ver3;
    SxPropertySet set;
    // Only the XML form carries the image outside the set.
    std::unique_ptr<SxImageRgbaBytes> xmlSourceImage;
    juce::String error; // empty when the file could be used
};

// Reads and checks the whole container: header fields that agree with the file's size, a
// property set whose every text is complete and fills its block exactly, an XML form that parses.
Contents decode (const juce::File& file);
Contents decode (const juce::MemoryBlock& bytes);

// The stream form of a set checked before it is trusted: true when the block holds exactly one
// complete set (count, then count key and value texts each ended by a zero byte).
bool isCompleteSetBlock (const void* data, size_t size, bool mustFillBlock, size_t* usedBytes = nullptr);

// Writes the container (set, then the thumbnail image as a 400 x 400 JPEG) to the stream.
bool writeVer3 (juce::OutputStream& out, const SxPropertySet& set, const SxImageRgbaBytes* preview);

// The 400 x 400 thumbnail: the middle square of the preview over opaque grey (127).
std::unique_ptr<SxImageRgbaBytes> makeThumbnail (const SxImageRgbaBytes* preview);
} // namespace ProjectFile
