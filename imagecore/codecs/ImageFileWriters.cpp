/*
 * Saves pictures as PNG, JPEG or TIFF by encoding into a temporary file and renaming it into place
 * once everything has been written. The format functions check the picture first where a check
 * applies, then hand writeAtomically a lambda that encodes to the stream it is given.
 * writeAtomically alone deals with the folder, the temporary file, the simulated disk limit and
 * the final name, and it renames only when the lambda returned true and the flushed stream reports
 * no error. TIFF output reaches that stream through libtiff client callbacks that share one
 * TiffStream.
 */
#include "imagecore/codecs/ImageFileWriters.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/TiffRgbaRead.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/FileClaims.h"
#include <atomic>
#include <tiffio.h>

namespace
{
std::atomic<juce::int64> simulatedDiskSpace { -1 };

// Passes bytes on until the simulated disk is full, then fails every write.
class LimitedOutputStream : public juce::OutputStream
{
public:
    LimitedOutputStream (juce::OutputStream& destination, juce::int64 limit)
        : target (destination)
        , remaining (limit)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 pos) override { return target.setPosition (pos); }
    juce::int64 getPosition() override { return target.getPosition(); }
    // A write that does not fit is refused whole, and the failure sticks: with 10 bytes left, a
    // write of 12 fails and so does a later write of 4. The budget counts bytes written, not file
    // length, so going back to overwrite earlier bytes uses it up too.
    bool write (const void* data, size_t numBytes) override
    {
        if (failed || (juce::int64) numBytes > remaining)
        {
            failed = true;
            return false;
        }
        remaining -= (juce::int64) numBytes;
        return target.write (data, numBytes);
    }

    // Public so that writeAtomically notices a refused write even when the encoder ignored it and
    // returned true.
    bool failed = false;

private:
    juce::OutputStream& target;
    juce::int64 remaining;
};

// libtiff writes through an output stream (so it shares the temporary-file handling); reads are
// never needed when a file is only written.
struct TiffStream
{
    juce::OutputStream* out;
    // libtiff counts offsets from zero at the start of its file, so seeks add this and positions
    // subtract it.
    juce::int64 start = 0; // stream position of the file's first byte
    juce::int64 size = 0;  // bytes of the file written so far (its end for SEEK_END)
    // Not cleared once a write or seek has failed, so a failure inside TIFFClose, which returns
    // nothing, can still be seen afterwards.
    bool failed = false;
};

tmsize_t tiffRead (thandle_t, void*, tmsize_t)
{
    return 0;
}
tmsize_t tiffWrite (thandle_t h, void* data, tmsize_t size)
{
    auto* s = static_cast<TiffStream*> (h);
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (size < 0 || ! s->out->write (data, (size_t) size))
    {
        s->failed = true;
        return -1;
    }
    // The maximum keeps the size right when libtiff goes back to patch earlier bytes: after 1000
    // bytes, rewriting bytes 4 to 7 leaves the position at 8 and the size at 1000.
    s->size = juce::jmax (s->size, s->out->getPosition() - s->start);
    return size;
}
toff_t tiffSeek (thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffStream*> (h);
    // toff_t is unsigned, so a backward relative seek arrives as a huge number; the signed cast
    // makes it negative again before it is added.
    juce::int64 pos = (juce::int64) offset;
    if (whence == SEEK_CUR)
        pos += s->out->getPosition() - s->start;
    else if (whence == SEEK_END)
        pos += s->size;
    if (pos < 0 || ! s->out->setPosition (s->start + pos))
    {
        s->failed = true;
        return (toff_t) -1;
    }
    return (toff_t) pos;
}
// The stream belongs to writeAtomically, which still has to flush it and read its status, so
// closing the TIFF must not touch it.
int tiffClose (thandle_t)
{
    return 0;
}
toff_t tiffSize (thandle_t h)
{
    return (toff_t) static_cast<TiffStream*> (h)->size;
}
int tiffMap (thandle_t, void**, toff_t*)
{
    return 0;
}
void tiffUnmap (thandle_t, void*, toff_t) {}
} // namespace

namespace ImageFileWriters
{
void setSimulatedDiskSpace (juce::int64 bytes)
{
    simulatedDiskSpace.store (bytes);
}

juce::Result writeAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                              juce::File* freeNameWritten)
{
    // A folder of this name is refused even when freeNameWritten is given; no numbered name is
    // tried beside it.
    if (target.isDirectory())
    {
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" is a folder.");
    }
    if (! target.getParentDirectory().createDirectory())
    {
        return juce::Result::fail ("The folder \"" + target.getParentDirectory().getFullPathName() +
                                   "\" could not be created.");
    }

    const PartialFile temp (target);
    bool ok = false;
    {
        // The stream lives in a block of its own so that its file handle is closed before the
        // rename; some systems refuse to rename an open file.
        juce::FileOutputStream file (temp.getFile(), 16384);
        if (file.failedToOpen())
        {
            return juce::Result::fail ("\"" + target.getFileName() + "\" could not be written in \"" +
                                       target.getParentDirectory().getFullPathName() +
                                       "\": " + file.getStatus().getErrorMessage());
        }
        // Read once per save, so a change made during a save does not affect it. Zero is a real
        // limit that refuses the first byte; only negative values mean no limit.
        const auto limit = simulatedDiskSpace.load();
        if (limit >= 0)
        {
            LimitedOutputStream limited (file, limit);
            ok = writer (limited) && ! limited.failed;
        }
        else
        {
            ok = writer (file);
        }
        // Up to 16384 bytes may still be buffered, so a full disk may show only here. The status
        // has to be read after the flush.
        file.flush();
        ok = ok && file.getStatus().wasOk();
    }
    if (! ok)
    {
        return juce::Result::fail ("\"" + target.getFileName() +
                                   "\" could not be written (the disk may be full). "
                                   "An existing file of that name was left as it was.");
    }
    // The caller's File is assigned only after a claim succeeded; on failure it keeps its old
    // value. A taken name moves on to the next number, while a failed claim ends the search at
    // once.
    if (freeNameWritten != nullptr)
    {
        for (int n = 0; n < 1000000; ++n)
        {
            const auto candidate = numberedOutputFile (target, n);
            const auto claim = tw::platform::renameIfAbsent (temp.getFile(), candidate);
            if (claim == tw::platform::ClaimResult::claimed)
            {
                *freeNameWritten = candidate;
                return juce::Result::ok();
            }
            if (claim == tw::platform::ClaimResult::failed)
                break;
        }
        return juce::Result::fail ("\"" + target.getFileName() + "\" could not be given a free name in \"" +
                                   target.getParentDirectory().getFullPathName() + "\".");
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        return juce::Result::fail ("\"" + target.getFileName() + "\" could not be replaced.");
    }
    return juce::Result::ok();
}

// The lambda can hold the image by reference because writeAtomically runs it before returning.
juce::Result writePng (const juce::File& target, const juce::Image& image, juce::File* freeNameWritten)
{
    return writeAtomically (
        target,
        [&] (juce::OutputStream& out)
        {
            tw::PNGImageFormat format;
            return format.writeImageToStream (image, out);
        },
        freeNameWritten);
}

// The limit itself is allowed: 65500 x 100 gives an empty string, 65501 x 100 gives the message.
juce::String jpegSizeProblem (const juce::File& target, juce::int64 width, juce::int64 height)
{
    if (width <= maxJpegSide && height <= maxJpegSide)
        return {};
    return "\"" + target.getFileName() + "\" cannot be written: a JPEG holds at most " + juce::String (maxJpegSide) +
           " pixels a side, and the picture is " + juce::String (width) + " x " + juce::String (height) +
           ". Save it as .png or .tif.";
}

juce::Result writeJpeg (const juce::File& target, const juce::Image& image, juce::File* freeNameWritten, float quality)
{
    // Tested before writeAtomically, so a picture that is too large creates neither a folder nor a
    // temporary file.
    if (const auto tooLarge = jpegSizeProblem (target, image.getWidth(), image.getHeight()); tooLarge.isNotEmpty())
        return juce::Result::fail (tooLarge);
    return writeAtomically (
        target,
        [&] (juce::OutputStream& out)
        {
            tw::JPEGImageFormat format; // default quality 0.85
            // Zero is a valid quality, and values above 1 are lowered to 1. A NaN fails this
            // comparison and so keeps the default, as a negative value does.
            if (quality >= 0.0f)
                format.setQuality (juce::jmin (1.0f, quality));
            return format.writeImageToStream (image, out);
        },
        freeNameWritten);
}

juce::Result writeJpeg (const juce::File& target, SxImageRgbaBytes& image, juce::uint32 background,
                        const juce::NamedValueSet& properties, juce::File* freeNameWritten, float quality)
{
    // These refusals come before any pixel is changed. Once encoding starts, rows are flattened in
    // place, so the image is altered even if the save fails later.
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return juce::Result::fail ("There is no image to save.");
    if (const auto tooLarge = jpegSizeProblem (target, image.width, image.height); tooLarge.isNotEmpty())
        return juce::Result::fail (tooLarge);
    return writeAtomically (
        target,
        [&] (juce::OutputStream& out)
        {
            tw::JPEGImageFormat format;
            if (quality >= 0.0f)
                format.setQuality (juce::jmin (1.0f, quality));
            return format.writeFlattenedToStream (image, background, properties, out);
        },
        freeNameWritten);
}

juce::Result writeTiff (const juce::File& target, const SxImageRgbaBytes& image, double dpiX, double dpiY,
                        juce::File* freeNameWritten)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
    {
        return juce::Result::fail ("There is no image to save.");
    }
    return writeAtomically (
        target,
        [&] (juce::OutputStream& out)
        {
            // Must outlive the TIFF handle, because TIFFClose still calls back into it.
            TiffStream stream { &out, out.getPosition() };
            // A failure is said once, by the caller, not by the library's own lines.
            const tw::ScopedTiffMessages quiet;
            TIFF* tif = TIFFClientOpen (target.getFileName().toRawUTF8(), "w", (thandle_t) &stream, tiffRead, tiffWrite,
                                        tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
            if (tif == nullptr)
                return false;

            // Tags that fix the layout have to be set before the first scanline; libtiff refuses
            // to change them once writing has begun.
            TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, (juce::uint32) image.width);
            TIFFSetField (tif, TIFFTAG_IMAGELENGTH, (juce::uint32) image.height);
            TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField (tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 4);
            // The fourth sample is straight alpha; without saying so readers take it for an unknown
            // channel or for premultiplied alpha.
            const juce::uint16 extra[] = { EXTRASAMPLE_UNASSALPHA };
            TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
            // No resolution unit is set, and TIFF's default unit is the inch, so these values read
            // as dots per inch.
            TIFFSetField (tif, TIFFTAG_XRESOLUTION, (float) dpiX);
            TIFFSetField (tif, TIFFTAG_YRESOLUTION, (float) dpiY);

            std::vector<juce::uint8> row ((size_t) image.width * 4);
            bool ok = true;
            for (int y = 0; y < image.height && ok; ++y)
            {
                const juce::uint32* src = image.getLinePointer (y);
                for (int x = 0; x < image.width; ++x)
                {
                    // Shifts make the result independent of byte order: 0x102030FF gives red 0x30,
                    // green 0x20, blue 0x10 and alpha 0xFF.
                    const juce::uint32 w = src[x];
                    auto* p = row.data() + (size_t) x * 4;
                    p[0] = (juce::uint8) (w >> 8);  // red
                    p[1] = (juce::uint8) (w >> 16); // green
                    p[2] = (juce::uint8) (w >> 24); // blue
                    p[3] = (juce::uint8) w;         // alpha
                }
                ok = TIFFWriteScanline (tif, row.data(), (juce::uint32) y, 0) == 1 && ! stream.failed;
            }
            // Called explicitly because its result can be checked. After a failed row it is
            // skipped, but TIFFClose still runs to release the handle.
            ok = ok && TIFFWriteDirectory (tif) == 1 && ! stream.failed;
            TIFFClose (tif);
            return ok && ! stream.failed;
        },
        freeNameWritten);
}

// Only the last extension is split off: "scan.v2.png" with n = 3 becomes "scan.v2 (3).png".
juce::File numberedOutputFile (const juce::File& output, int n)
{
    if (n <= 0)
        return output;
    return output.getSiblingFile (output.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" +
                                  output.getFileExtension());
}

juce::File nextFreeOutputFile (const juce::File& output)
{
    // A folder counts as existing too, so its name is passed over.
    for (int n = 0;; ++n)
        if (const auto candidate = numberedOutputFile (output, n); ! candidate.exists())
            return candidate;
}
} // namespace ImageFileWriters
