#pragma once
#include <JuceHeader.h>
#include <cstdio>
#include <memory>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The files through which a host photo application's plug-in hands a picture to the frame and
// takes the result back. Only products that detect a host use them; every size read from them
// is checked against the file before anything is allocated or copied.

// The picture's description as the host writes it: 14 values, each an int32 in the file, kept
// at the width the host uses for them.
struct HostImageRecord
{
    juce::int16 lastPlane = 0, firstPlane = 0;
    juce::int16 left = 0, top = 0, right = 0, bottom = 0;
    juce::int16 imageMode = 0; // 1 grey 8-bit, 3 RGB 8-bit, 10 grey 16-bit, 11 RGB 16-bit
    juce::int32 rowBytes = 0;
    juce::int8 maskPresent = 0;
    juce::int16 left2 = 0, top2 = 0, right2 = 0, bottom2 = 0; // kept and written back, not used
    juce::int32 maskRowBytes = 0;

    int planes() const noexcept { return (int) lastPlane - (int) firstPlane + 1; }
    int width() const noexcept { return (int) right - (int) left; }
    int height() const noexcept { return (int) bottom - (int) top; }
    // 2 for the 16-bit modes, else 1.
    int bytesPerSample() const noexcept { return imageMode == 10 || imageMode == 11 ? 2 : 1; }
    // Why the record cannot describe a picture the frame can hold (empty when it can): a positive
    // size within the pixel cap, 1 to 16 planes, rows long enough for their pixels, and a mask
    // stride at least as long as a row of mask bytes when a mask is present.
    juce::String problem() const;
};

// One exchange or state file opened for binary reading and writing. Integers are 32-bit
// little-endian. A failed or short read sets a sticky failure flag and reads as zero, so a
// reader checks ok() once after a group of reads. The file is closed by close() or on
// destruction.
class StateFileStream
{
public:
    // Longest text a string field may hold, and the default cap of one block.
    static constexpr juce::int32 maxStringBytes = 64 * 1024;

    StateFileStream() = default;
    ~StateFileStream();

    // mode "r+b" (an existing file) or "w+b" (created or emptied).
    bool open (const juce::File& file, const char* mode);
    bool isOpen() const noexcept { return handle != nullptr; }
    void close();
    bool ok() const noexcept { return handle != nullptr && ! failed; }

    // Bytes between the position and the end of the file.
    juce::int64 remaining();

    juce::int32 readInt32();
    // The count read (short at the end of the file, which also sets the failure flag).
    size_t readBytes (void* buffer, size_t count);
    // int32 n, then n bytes; the text is what comes before the first zero byte. n must lie within
    // 0..maxStringBytes and within the file.
    juce::String readString();
    // int32 n, then n bytes into block. n must lie within 0..maxBytes and within the file.
    bool readBlock (juce::MemoryBlock& block, juce::int64 maxBytes);
    // Moves forward by count bytes, which must lie within the file.
    bool skip (juce::int64 count);

    void writeInt32 (juce::int32 value);
    // int32 length + 1, then the UTF-8 text and its terminating zero.
    void writeString (const juce::String& text);
    // int32 size, then the bytes when there are any.
    void writeBlock (const void* data, juce::int32 size);

    // The 14 values; false (record untouched) when any of them does not fit its width.
    bool readHostImageRecord (HostImageRecord& record);
    void writeHostImageRecord (const HostImageRecord& record);
    // Action data: int32 length + 1, then the text and a zero byte.
    void writeActionData (const juce::String& xmlText);

private:
    std::FILE* handle = nullptr;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (StateFileStream)
};

// ".BrivImg.dat" as the host writes it.
struct HostExchangeImage
{
    juce::String effectName;
    juce::int32 imageFlag = 0; // bytes of action data that follow the header (skipped)
    HostImageRecord record;
    juce::MemoryBlock picture; // exactly rowBytes x height
    juce::MemoryBlock mask;    // exactly maskRowBytes x height, or empty
};

// Reads the file; with headerOnly only the effect name and the flag. A failure, with the reason as
// part of a sentence, for a file that cannot be opened or whose sizes do not match its blocks.
juce::Result readHostExchangeFile (const juce::File& file, bool headerOnly, HostExchangeImage& out);

// Converts the host's picture into an image of the record's size (alpha, red, green, blue with
// straight alpha) and a mask of that size; combinations of mode and planes the frame does not
// know give all-zero images. When the record says a mask is present and a mask block was read,
// the mask is that block. The host marks what it protects, so the mask is inverted on the way in.
// Returns false when the image or the mask could not be allocated (both outputs then null).
bool convertHostPicture (const HostExchangeImage& in, std::unique_ptr<SxImageRgbaBytes>& image,
                         std::unique_ptr<SxImageAlphaByte>& mask);

// The result in the host's layout for the record: rowBytes x height bytes. Pixels the layout
// has no rule for stay zero. Empty when the result's size is not the record's, or when mask is
// needed (five planes) and is missing or of another size.
juce::MemoryBlock convertToHostPicture (const HostImageRecord& record, const SxImageRgbaBytes& result,
                                        const SxImageAlphaByte* mask);

// ".BrivImg.dat" as the frame writes it back: the application's name, the action data and the
// picture block. A failure, with the reason as part of a sentence, when the file cannot be written
// completely.
juce::Result writeHostResultFile (const juce::File& file, const juce::String& appName, const juce::String& actionData,
                                  const juce::MemoryBlock& picture);

// Joins a relative path to a base the way the exchange code does: backslashes become slashes,
// ".." drops the base's last component, a leading "." is skipped, and one slash separates them.
juce::String resolveRelativePath (const juce::String& base, const juce::String& relative);
