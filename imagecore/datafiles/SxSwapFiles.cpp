/*
 * Moves an image's pixels to a file and back, so that their memory can be given up in between. A
 * file holds width and height as 16-bit numbers, then four bytes a pixel; writePixelFile and
 * adoptPixelFile are the two ends of that format. Paging uses a file named after the image:
 * pageOut writes it, sets hasSwapFile and may free the pixels, and pageIn works only while that
 * flag is set and the pixels are null. The other methods take the file or its name from the
 * caller.
 */
#include "imagecore/datafiles/SxSwapFiles.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/OwnFiles.h"
#include <limits>

namespace
{
constexpr int swapBufferSize = 16384;
// The largest size a signed 16-bit field holds: 40000 would be read back as -25536 and refused.
constexpr int maxSwapSide = 32767;

bool writePixelFile (const juce::File& file, int width, int height, const juce::uint32* pixels)
{
    if (file == juce::File() || width < 0 || height < 0 || width > maxSwapSide || height > maxSwapSide)
        return false;
    // Written beside the target and renamed over it, so a failed write never leaves half a file
    // under the real name.
    PartialFile temp (file);
    {
        // The stream has a scope of its own so that it is closed before the rename, which can fail
        // on Windows while the file is open.
        juce::FileOutputStream out (temp.getFile(), swapBufferSize);
        if (! out.openedOk())
            return false;
        if (! out.writeShort ((short) width) || ! out.writeShort ((short) height))
            return false;
        // A 3 x 2 picture has 24 pixel bytes and makes a file of 28. With a side of zero only the
        // sizes are written and pixels may be null, but adoptPixelFile refuses such a file.
        const size_t bytes = (size_t) width * (size_t) height * 4;
        if (bytes > 0 && (pixels == nullptr || ! out.write (pixels, bytes)))
            return false;
        // Writes are buffered, so an error may show only when the buffer is emptied; the status is
        // therefore asked after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

// Reads a swap file's two sizes and pixels into a fresh array and hands it to an image's pixel
// fields, which are left as they were when the file cannot be read.
bool adoptPixelFile (const juce::File& file, int& width, int& height, juce::uint32*& pixels)
{
    // Asked before opening, since opening a pipe could wait for a writer.
    if (! tw::platform::isRegularFile (file))
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() < 4)
        return false;
    const int w = in.readShort();
    const int h = in.readShort();
    // Negative or zero sizes are not images; sizes beyond the cap are refused before allocating.
    if (w <= 0 || h <= 0 || ! sxImageSizeIsAllowed (w, h))
        return false;
    auto* p = static_cast<juce::uint32*> (sxAllocatePixels (w, h, 4));
    const size_t bytes = (size_t) w * (size_t) h * 4;
    if (in.read (p, (int) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max())) <= 0)
    {
        sxFreePixels (p);
        return false;
    }
    // The old pointer is overwritten, not freed: callers must have released it first, as
    // readSwapFile does, or hold null, as pageIn requires.
    pixels = p;
    width = w;
    height = h;
    return true;
}
} // namespace

juce::File getSwapFile (const juce::String& fileName)
{
    if (! isPlainFileName (fileName))
        return {};
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile (fileName);
}

void deleteSwapFile (const juce::String& fileName)
{
    const auto file = getSwapFile (fileName);
    if (file != juce::File())
        file.deleteFile();
}

// Leaves hasSwapFile alone, so pageIn does not count on a file written here.
juce::Result SxImageRgbaBytes::writeSwapFile (const juce::String& fileName)
{
    if (! writePixelFile (getSwapFile (fileName), width, height, pixels))
        return juce::Result::fail ("the swap file \"" + fileName + "\" could not be written");
    return juce::Result::ok();
}

juce::Result SxImageRgbaBytes::writeSwapFileTo (const juce::File& file) const
{
    if (! writePixelFile (file, width, height, pixels))
        return juce::Result::fail ("the swap file \"" + file.getFileName() + "\" could not be written");
    return juce::Result::ok();
}

juce::Result SxImageRgbaBytes::readSwapFile (const juce::String& fileName, bool deleteAfterRead)
{
    // Pixels the image does not own are dropped without being freed. The image is emptied before
    // the file is tried, so a failed read leaves it 0 x 0 with no pixels.
    if (ownsPixels)
        sxFreePixels (pixels);
    pixels = nullptr;
    ownsPixels = true;
    name.clear();
    hasSwapFile = false;
    width = height = 0;

    const auto file = getSwapFile (fileName);
    if (! adoptPixelFile (file, width, height, pixels))
        return juce::Result::fail ("the swap file \"" + fileName + "\" could not be read");
    if (deleteAfterRead)
        file.deleteFile();
    return juce::Result::ok();
}

// True only when this call wrote the file; false may also mean that an earlier file was kept, and
// the pixels may then have been released all the same.
bool SxImageRgbaBytes::pageOut (bool force, bool releaseAfter)
{
    if (! ownsPixels || pixels == nullptr)
        return false;
    // The earlier file is taken as current. Pixels changed since it was written need force, or a
    // later pageIn brings back the old ones.
    if (hasSwapFile && ! force)
    {
        if (releaseAfter)
            releasePagedPixels();
        return false;
    }
    const auto file = getSwapFile (name + ".tmp");
    const bool written = writePixelFile (file, width, height, pixels);
    hasSwapFile = written;
    if (written && releaseAfter)
        releasePagedPixels();
    // After a failed write hasSwapFile is false, so a file left from an earlier pageOut would no
    // longer be used; the pixels stay in memory.
    if (! written && file != juce::File())
        file.deleteFile();
    return written;
}

void SxImageRgbaBytes::releasePagedPixels()
{
    // Pixels are freed only while a file stands in for them; width and height are kept.
    if (ownsPixels && hasSwapFile && pixels != nullptr)
    {
        sxFreePixels (pixels);
        pixels = nullptr;
    }
}

bool SxImageRgbaBytes::pageIn (bool deleteAfter)
{
    if (! hasSwapFile || pixels != nullptr)
        return false;
    ownsPixels = true;
    // The name must be the same as at pageOut, because the file is found through it.
    const auto file = getSwapFile (name + ".tmp");
    // On failure the flag stays set and the pixels null, so the call can be repeated.
    if (! adoptPixelFile (file, width, height, pixels))
        return false;
    if (deleteAfter)
    {
        // When the file is kept instead, the flag stays set and the next pageOut without force
        // writes nothing.
        file.deleteFile();
        hasSwapFile = false;
    }
    return true;
}
