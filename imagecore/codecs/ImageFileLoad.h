#pragma once
#include <JuceHeader.h>
#include <memory>

class SxImageRgbaBytes;

// Loading an image file that a user chose or dropped. Such files are untrusted: a missing file, a
// folder, a file that is no image, a damaged one or one too large to hold gives a null image and a
// message that says which, never a crash or a huge allocation.
struct SxImageFileLoad
{
    std::unique_ptr<SxImageRgbaBytes> image;
    juce::String error; // empty on success

    bool ok() const noexcept { return image != nullptr; }
};

namespace sximagefile
{
// The messages, shown to the user as they stand.
extern const char* const notFound;
extern const char* const tooLarge;
extern const char* const notAnImage;
extern const char* const damaged;

// Files larger than this are refused before any byte is decoded.
constexpr juce::int64 defaultMaxFileBytes = (juce::int64) 512 * 1024 * 1024;
// Tests lower the cap instead of writing half a gigabyte; 0 or less restores the default.
void setMaxFileBytes (juce::int64 bytes) noexcept;
juce::int64 getMaxFileBytes() noexcept;
} // namespace sximagefile

// The image of the file: TIFF through libtiff, other formats through the project's own format list
// (ImageFormats.h), a JPEG turned upright by its Exif orientation, with straight alpha. A higher
// library may install a fuller loader; the checks on existence and file size run before it either
// way.
SxImageFileLoad loadRgbaImageFileChecked (const juce::File& file);
// The same without the reason; the caller owns the image, null when it cannot be read.
std::unique_ptr<SxImageRgbaBytes> loadRgbaImageFile (const juce::File& file);

// The loader behind the checks; null restores the built-in one. An installed loader hands photos
// out upright, as the built-in one does (the checks never turn them again).
using SxImageFileLoader = SxImageFileLoad (*) (const juce::File& file);
void setImageFileLoader (SxImageFileLoader loader) noexcept;
// The built-in loader on its own (an installed loader may fall back to it).
SxImageFileLoad loadRgbaImageFileBuiltIn (const juce::File& file);
