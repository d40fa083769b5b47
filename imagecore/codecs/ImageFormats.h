#pragma once
#include <JuceHeader.h>
#include <atomic>
#include <optional>

class SxImageRgbaBytes;

// Image files with the metadata that travels with them.
//
// JUCE's own codecs drop resolution and JPEG segments, so the project decodes and encodes
// through its own formats. Decoded images carry these properties (juce::Image::getProperties()):
//   "resX", "resY"            resolution in dots per inch (double from PNG, int from JPEG)
//   "originalImageHadAlpha"   bool
//   "markerCount"             number of kept JPEG APPn/COM segments (only when there are some)
//   "Marker"<i>, "MarkerData"<i>   code and payload (MemoryBlock base-64 text) of segment i
//   damagedRowsProperty       only on a picture whose data is damaged or ends early (what
//                             cannot be read is filled in): the rows read intact before the
//                             first damage, or -1 when the damage came before any row
//   damagedRowsArrivedProperty  beside it: the rows the file's data gave (intact or damaged);
//                             fewer than the picture's height when the data ran out or the
//                             decoder had to stop, -1 when not known
// The writers put resolution and segments back. Every decode of a photo, a pack item or a
// cached file goes through DefaultImageFormats(), never through juce::ImageFileFormat::loadFrom.
//
// These classes live in namespace tw because JuceHeader.h pulls the juce namespace (which has
// formats of the same names) into the global one.
namespace tw
{
// See above; never written back into a file.
constexpr const char* damagedRowsProperty = "damagedRowsRead";
constexpr const char* damagedRowsArrivedProperty = "damagedRowsArrived";

// Largest number of pixels a decoder will allocate for one image; bigger files fail cleanly.
constexpr juce::int64 maxImageFilePixels = (juce::int64) 1 << 27;

// True when width x height is a size the decoders accept.
bool isAcceptableImageSize (juce::int64 width, juce::int64 height) noexcept;

// True when a raw pixel block of promisedBytes may be allocated for a file that holds
// availableBytes after its header: at most twice what is there, plus a little.
bool jraBlockIsPlausible (juce::int64 promisedBytes, juce::int64 availableBytes) noexcept;

// The largest single block libpng asked for during the calling thread's last PNG decode, so that
// tests can see that sizes declared in a file never drive an allocation by themselves.
std::size_t lastPngDecodeLargestAllocation() noexcept;

class PNGImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "PNG"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override;
};

class JPEGImageFormat : public juce::ImageFileFormat
{
public:
    // 0..1; a negative value asks for the default, 0.85, which a write then stores here.
    void setQuality (float newQuality) noexcept { quality.store (newQuality); }
    float getQuality() const noexcept { return quality.load(); }

    juce::String getFormatName() override { return "JPEG"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override;
    // A render written without a framework copy: each row flattened onto background in place as
    // it is coded (the render is used up), with the resolution and segments of properties, as
    // writeImageToStream takes them from an image's. The same file as writing the framework image
    // that SxImageRgbaBytes::flattenIntoJuceImageInPlace (background) makes.
    bool writeFlattenedToStream (SxImageRgbaBytes& image, juce::uint32 background,
                                 const juce::NamedValueSet& properties, juce::OutputStream& out);

private:
    int qualityToWrite();
    std::atomic<float> quality { -1.0f };
};

class GIFImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "GIF"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    // GIF is read-only here: always false, writes nothing.
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override { return false; }
};

// "JRA": the software pixel memory of an RGB or ARGB image behind a 15-byte header
// ("JRA", width, height, alpha flag; little-endian 32-bit ints).
class RAWJuceImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "JRA"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override;
};

// The process-wide list: PNG, JPEG (quality -1), GIF, JRA, then nullptr.
juce::ImageFileFormat* const* DefaultImageFormats();

// The first format of the list that understands the stream (the position is restored after
// every question), or nullptr.
juce::ImageFileFormat* findImageFormatForStream (juce::InputStream&);
// The first format of the list whose extensions include the file's, or nullptr.
juce::ImageFileFormat* findImageFormatForFileExtension (const juce::File&);

juce::Image loadImageFrom (juce::InputStream&);
juce::Image loadImageFrom (const juce::File&);
// A null pointer or 4 bytes or fewer give the null image.
juce::Image loadImageFrom (const void* data, size_t numBytes);

// How large a picture may be decoded for a use that shows it small. A file of a few kilobytes can
// declare a picture of a hundred megapixels, which would cost half a gigabyte and seconds to
// decode only to be shown as a thumbnail.
struct ImageDecodeLimits
{
    int maxSide;
    juce::int64 maxPixels;

    bool fits (juce::int64 width, juce::int64 height) const noexcept
    {
        return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
    }
};

// Pictures shown at thumbnail or icon size: a preset's picture (shown at most 300 pixels across,
// written by the application at 400 x 400) and an application's icon. 4096 pixels a side as the
// notification pictures, and at most 4 megapixels: 16 MB of pixels and well under a tenth of a
// second to decode, so that even the largest picture accepted costs a start little.
constexpr ImageDecodeLimits thumbnailDecodeLimits { 4096, (juce::int64) 2048 * 2048 };

// Width and height as a PNG, JPEG, GIF (its first image, not the logical screen) or JRA header
// declares them, read without decoding a pixel; nothing for anything else or a header cut short.
// The stream's position is restored.
std::optional<juce::Point<int>> readDeclaredImageSize (juce::InputStream&);
std::optional<juce::Point<int>> readDeclaredImageSize (const void* data, size_t numBytes);

// Header first: a picture whose declared size fits the limits decodes exactly as loadImageFrom
// gives it. A larger JPEG decodes reduced by libjpeg to a half, a quarter or an eighth of its
// size, the largest of them that fits (its decoder's working memory capped as well, since a
// progressive file keeps every coefficient whatever the scale); any other picture that does not
// fit, or has no readable header, gives the null image without a pixel allocated, as a missing
// picture would.
juce::Image loadImageWithinLimits (juce::InputStream&, const ImageDecodeLimits&);
juce::Image loadImageWithinLimits (const juce::File&, const ImageDecodeLimits&);
juce::Image loadImageWithinLimits (const void* data, size_t numBytes, const ImageDecodeLimits&);

// For a photograph whose pixels have been turned upright: rewrites every orientation value in
// the Exif segments the image carries ("Marker"<i> = 0xE1) to 1, so that a saved copy is not
// turned a second time by other viewers. Returns true when a value was changed.
bool setCarriedExifOrientationNormal (juce::Image&);
bool setCarriedExifOrientationNormal (juce::NamedValueSet& properties);
// The same on one Exif APP1 payload ("Exif\0\0" and a TIFF block).
bool setExifOrientationNormalInPayload (juce::MemoryBlock& app1Payload);
} // namespace tw
