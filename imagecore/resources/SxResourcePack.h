#pragma once
#include <JuceHeader.h>
#include "imagecore/resources/SxScramble.h"
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The read-only resource pack beside the executable: named entries, each a list of named items
// (textures, thumbnails, presets). The file is the resource-pack name of the application services
// with ".bin", in the executable's folder:
//
//   offset 0      int64 indexOffset (low 32 bits used, signed)
//   indexOffset   int64 indexLength, then the index: a property set in the stream form whose
//                 values are property lists ("Count", "Name"j, "Location"j, "Size"j) or plain text
//   anywhere      item bytes, XORed with sxScrambleKey when "binaryFileVersion" is above 0
//
// The index is loaded on the first lookup and kept for the life of the process; while it stays
// empty (no pack, unreadable pack) every lookup tries again. Entry and item names compare exactly;
// an item is also found by its name without extension. Nothing here reports errors: a missing
// entry or item gives 0, an empty list, a null image or an untouched block.
//
// Sizes from the file are checked before use: the index must lie inside the file, counts are
// capped, and an item whose location or size is negative or runs past the end of the file is
// treated as missing, so a lying index never makes a lookup read outside the file or allocate
// more than the file holds.
namespace SxResourcePack
{
struct Entry
{
    int count = 0; // 0 for an entry whose value is not a property list
    juce::String name;
    std::vector<juce::String> itemNames; // 8-bit names, kept as read
    std::vector<int> sizes;
    std::vector<int> locations;
    juce::String text; // the value when it is not a property list
};

// Reads the index of the pack file. Safe against concurrent first calls.
void loadIndex();

// The loaded entries (after loading the index when it is empty) and the version.
const std::vector<Entry>& getEntries();
int getBinaryFileVersion();

int getItemCount (const juce::String& entryName);
std::vector<juce::String> getItemNames (const juce::String& entryName, bool withExtension);

// The item's bytes, already unscrambled, with their count in size; null when the item is not found
// (or cannot be read whole), and size is then left as it was.
std::unique_ptr<char[]> readItem (const juce::String& entryName, const juce::String& itemName, int& size);

// The item decoded by the project's image formats; null for a missing item, one of 4 bytes or
// fewer, or bytes that do not decode.
juce::Image loadImage (const juce::String& entryName, const juce::String& itemName);
// New images owned by the caller, or null. The grey one is (red + green + blue) / 3.
std::unique_ptr<SxImageRgbaBytes> loadRgbaImage (const juce::String& entryName, const juce::String& itemName);
std::unique_ptr<SxImageAlphaByte> loadAlphaImage (const juce::String& entryName, const juce::String& itemName);

// Replaces the block's contents with the item's bytes; leaves it alone when there is no item.
void loadData (const juce::String& entryName, const juce::String& itemName, juce::MemoryBlock& block);

// The token after key in the text of the entry baseName + "_optionData" (tokens split at
// unquoted white space); empty when nothing matches.
juce::String getOption (const juce::String& baseName, const juce::String& key);

// Cached loaders: the images belong to the process-wide colour and grey caches.
SxImageRgbaBytes* loadCachedRgbaImage (const juce::String& entryName, const juce::String& itemName);
SxImageAlphaByte* loadCachedAlphaImage (const juce::String& entryName, const juce::String& itemName);

// The name without folder (after the last backslash) and without extension (from the last dot,
// when that dot is not the name's first character after the folder).
juce::String nameWithoutExtension (const juce::String& name);

// The pack file that loadIndex reads: beside the executable, named after the application
// services' resource-pack name.
juce::File getPackFile();

// For tests and tools: read another file instead of the one beside the executable (an empty
// File restores the default), and forget the loaded index. Not for use while lookups run.
void setPackFileOverride (const juce::File& file);
void forgetIndex();
} // namespace SxResourcePack
