/*
 * Turns a picture file into upright pixels with resolution, metadata and a message about failure
 * or damage, and fits such pixels into a preview. TIFF files go through libtiff and are turned
 * there. Other files first try the direct JPEG decoder, and when it declines they are decoded as
 * stored and then turned by their Exif orientation. Exif values come from a process-wide record
 * that is read under its lock and copied out. A failure is reported in the photo's error text,
 * while damage that still leaves a picture goes into its warning.
 */
#include "imagecore/codecs/PhotoFile.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/JpegExifReader.h"
#include "imagecore/codecs/JpegUprightDecode.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/codecs/TiffRgbaRead.h"
#include "platform/OwnFiles.h"
#include <tiffio.h>
#include <cstdarg>
#include <vector>

namespace
{
// Rounded to whole millions for the messages: a limit of 268435456 pixels would read as 268
// megapixels.
juce::String describeLimit()
{
    return juce::String (juce::roundToInt ((double) tw::maxImageFilePixels / 1.0e6)) + " megapixels";
}

// Fills photo with the upright picture, or with an error and no image. Every early return after
// the file has been opened must close it first.
void decodeTiff (const juce::File& file, DecodedPhoto& photo)
{
    // Has to exist before the file is opened and until the last row is read: its first error goes
    // into the message below, and its error count shows which chunks failed.
    tw::ScopedTiffMessages messages;

    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    if (tif == nullptr)
    {
        photo.error = "it is not a TIFF file that can be read";
        return;
    }

    // These stay 0 when the file lacks the tags, and the size check below then refuses it.
    juce::uint32 width = 0, height = 0;
    TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &height);
    float resX = 0.0f, resY = 0.0f;
    if (TIFFGetField (tif, TIFFTAG_XRESOLUTION, &resX) == 1 && resX > 0.0f)
        photo.dpiX = resX;
    if (TIFFGetField (tif, TIFFTAG_YRESOLUTION, &resY) == 1 && resY > 0.0f)
        photo.dpiY = resY;

    juce::uint16 orientation = ORIENTATION_TOPLEFT;
    // Fetched before the tag is overwritten further down, since this stored value decides how the
    // picture is turned at the end.
    TIFFGetFieldDefaulted (tif, TIFFTAG_ORIENTATION, &orientation);
    const auto alpha = tw::prepareTiffRgbaRead (tif);

    // Checked before anything is allocated, as the size comes straight from the file.
    if (width == 0 || height == 0 || ! tw::isAcceptableImageSize (width, height))
    {
        TIFFClose (tif);
        photo.error = width == 0 || height == 0 ? juce::String ("its size is not valid")
                                                : "its picture is larger than " + describeLimit();
        return;
    }

    if (! tw::tiffChunkFitsPicture (tif, width, height))
    {
        TIFFClose (tif);
        photo.error = "its picture data is damaged (its layout asks for far more memory than its picture)";
        return;
    }

    // The pixels are read as stored; the orientation is applied afterwards, for all eight values
    // alike (the library's own reader only mirrors).
    TIFFSetField (tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);

    std::vector<juce::uint32> raster;
    // Caught here rather than by the caller, so that the open TIFF is closed and the user gets a
    // proper message.
    try
    {
        raster.resize ((size_t) width * (size_t) height);
    }
    catch (const std::bad_alloc&)
    {
        TIFFClose (tif);
        photo.error = "there is not enough memory for its picture";
        return;
    }

    char why[1024] = {};
    TIFFRGBAImage reader;
    // The 1 passed to TIFFRGBAImageBegin makes reading stop at the first error, so a damaged chunk
    // is reported as failed. If either call refuses the file, libtiff's own first message is
    // preferred to the text in why.
    if (TIFFRGBAImageOK (tif, why) != 1 || TIFFRGBAImageBegin (&reader, tif, 1, why) != 1)
    {
        TIFFClose (tif);
        photo.error = "its picture data cannot be read (" +
                      (messages.firstError().isNotEmpty() ? messages.firstError() : juce::String (why)) + ")";
        return;
    }
    // Top row first, read a strip or a row of tiles at a time, so that a file that is damaged or
    // cut short gives every row that can be read, and says from where it could not.
    reader.req_orientation = ORIENTATION_TOPLEFT;
    juce::uint32 chunkRows = 0;
    if (TIFFIsTiled (tif) != 0)
        TIFFGetField (tif, TIFFTAG_TILELENGTH, &chunkRows);
    else
        TIFFGetFieldDefaulted (tif, TIFFTAG_ROWSPERSTRIP, &chunkRows);
    // A file without a rows-per-strip tag gets libtiff's huge default, which is cut to the
    // picture's height; a 0 becomes 1 so that the loop advances. With 1000 rows and chunks of 256,
    // reading starts at 0, 256, 512 and 768, the last time for 232 rows.
    chunkRows = juce::jlimit<juce::uint32> (1, height, chunkRows);
    // intactRows becomes the first row of the first failed chunk, and rowsRead the end of the last
    // good one. If only the chunk at 256 fails out of 1000 rows, they end as 256 and 1000; if
    // everything from 256 on fails, both are 256.
    int intactRows = -1, rowsRead = 0;
    bool damaged = false;
    for (juce::uint32 y = 0; y < height; y += chunkRows)
    {
        const juce::uint32 n = juce::jmin (chunkRows, height - y);
        // A chunk counts as read only if the call succeeds and no new error was reported
        // meanwhile, which catches errors that the return value does not show.
        const int errorsBefore = messages.errorCount();
        reader.row_offset = (int) y;
        reader.col_offset = 0;
        const bool ok = TIFFRGBAImageGet (&reader, raster.data() + (size_t) y * width, width, n) == 1 &&
                        messages.errorCount() == errorsBefore;
        if (ok)
        {
            rowsRead = (int) (y + n);
            continue;
        }
        if (! damaged)
            intactRows = (int) y;
        damaged = true;
        // A chunk that failed part-way may hold rows of another; it is filled in whole.
        std::fill (raster.begin() + (std::ptrdiff_t) ((size_t) y * width),
                   raster.begin() + (std::ptrdiff_t) ((size_t) (y + n) * width), 0u);
    }
    TIFFRGBAImageEnd (&reader);
    TIFFClose (tif);

    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create ((int) width, (int) height));
    if (image == nullptr)
    {
        photo.error = "there is not enough memory for its picture";
        return;
    }
    // Each word of the raster holds R, G, B, A from the lowest byte, which rotated by one byte is
    // our A, R, G, B.
    for (juce::uint32 y = 0; y < height; ++y)
    {
        const juce::uint32* src = raster.data() + (size_t) y * width;
        juce::uint32* dst = image->getLinePointer ((int) y);
        // For example 0x80332211, with alpha 0x80, blue 0x33, green 0x22 and red 0x11, becomes
        // 0x33221180.
        for (juce::uint32 x = 0; x < width; ++x)
            dst[x] = (src[x] >> 24) | (src[x] << 8);
    }
    // Our buffers hold straight alpha.
    if (alpha == tw::TiffRgbaAlpha::premultiplied)
        image->unpremultiplyAlpha();

    // Uses the stored height, because rows were counted before any turn.
    if (damaged)
        photo.warning = PhotoFile::describeDamage (intactRows, rowsRead, (int) height, file.getSize());

    // Values outside 1 to 8 count as 1. The photo keeps the stored orientation as information
    // although its pixels are upright.
    photo.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    if (photo.orientation != 1)
    {
        auto upright = PhotoFile::createUpright (*image, photo.orientation);
        if (upright == nullptr)
        {
            photo.error = "there is not enough memory to turn its picture upright";
            return;
        }
        image = std::move (upright);
    }
    // Set only here, so a photo that failed on the way holds no image.
    photo.image = std::move (image);
}

// Looks for the two bytes that open every JPEG, whatever the file is called. The casts matter
// where char is signed, as readByte would then give -1 and not 255. An empty file gives zeros and
// fails the test.
bool startsLikeJpeg (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() && in.readByte() == (char) 0xff && in.readByte() == (char) 0xd8;
}

// Exif orientation and resolution, read under the process-wide record's lock.
struct JpegExif
{
    int orientation = 1;
    float dpiX = 0.0f, dpiY = 0.0f; // 0 when the file states none
};

JpegExif readJpegExif (const juce::File& file)
{
    JpegExif exif;
    // Held until the function returns: the info reference points at the shared record, which
    // another thread could otherwise refill while it is being copied.
    const auto exifRecord = JpegExifReader::lockRecord();
    JpegExifReader::readImageInfo (file.getFullPathName().toRawUTF8(),
                                   JpegExifReader::readMetadata | JpegExifReader::failureCountsAsSuccess);
    const auto& info = JpegExifReader::imageInfo();
    // Resolution per centimetre is turned into dots per inch.
    const float unitScale = info.resolutionUnit == 3 ? 2.54f : 1.0f;
    // A missing resolution leaves 0, which callers take as a reason to keep the value they have. A
    // stored 118.11 per centimetre comes out as about 300 dots per inch.
    if (info.xResolution > 0.0f)
        exif.dpiX = info.xResolution * unitScale;
    if (info.yResolution > 0.0f)
        exif.dpiY = info.yResolution * unitScale;
    exif.orientation = info.orientation >= 1 && info.orientation <= 8 ? info.orientation : 1;
    JpegExifReader::discardSections();
    return exif;
}

// The usual case, a colour JPEG, decoded straight into the upright picture: one full-size
// buffer instead of three, and no separate conversion or turning pass. False when the file is
// not such a JPEG or the fast decoder stops: the general road then gives its usual answer.
// What is said of a photo whose decoder noted damage (tw::damagedRowsProperty and
// tw::damagedRowsArrivedProperty), which are taken off the properties so that no file ever
// carries them; empty for a sound file. storedRows: the height of the picture as the file stores
// it, before any turn.
juce::String takeDamageNote (juce::NamedValueSet& properties, int storedRows, const juce::File& file)
{
    const auto* intactValue = properties.getVarPointer (tw::damagedRowsProperty);
    if (intactValue == nullptr)
        return {};
    // Both numbers are copied before the properties are removed, because the pointers refer to
    // values inside the set. Without an arrived count the intact count serves for both.
    const int intact = (int) *intactValue;
    const auto* arrivedValue = properties.getVarPointer (tw::damagedRowsArrivedProperty);
    const int arrived = arrivedValue != nullptr ? (int) *arrivedValue : intact;
    properties.remove (tw::damagedRowsProperty);
    properties.remove (tw::damagedRowsArrivedProperty);
    return PhotoFile::describeDamage (intact, arrived, storedRows, file.getSize());
}

// On every false return photo is still untouched, so the caller can go on to the general decoder.
bool decodeStraightJpeg (const juce::File& file, DecodedPhoto& photo)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;
    {
        // The stream reads the block in place without copying it, and is needed only to find out
        // which format claims the data.
        juce::MemoryInputStream in (data, false);
        if (dynamic_cast<tw::JPEGImageFormat*> (tw::findImageFormatForStream (in)) == nullptr)
            return false;
    }
    // The Exif values are needed before decoding, because the decoder turns the rows as they
    // arrive.
    const auto exif = readJpegExif (file);
    tw::JpegUprightDecode decoded;
    if (! tw::decodeJpegUpright (data.getData(), data.getSize(), exif.orientation, decoded))
        return false;

    photo.image = std::move (decoded.image);
    photo.metadata = std::move (decoded.properties);
    // Orientations 5 to 8 swap the sides. A picture stored as 4000 by 3000 with orientation 6 is
    // 3000 by 4000 when upright, so its stored row count is now the width.
    const bool turned = exif.orientation >= 5 && exif.orientation <= 8;
    photo.warning = takeDamageNote (photo.metadata, turned ? photo.image->width : photo.image->height, file);
    // The decoder's resolution, or 72 without one, comes first; a resolution stated in Exif then
    // replaces it.
    photo.dpiX = (float) (double) photo.metadata.getWithDefault ("resX", 72);
    photo.dpiY = (float) (double) photo.metadata.getWithDefault ("resY", 72);
    if (exif.dpiX > 0.0f)
        photo.dpiX = exif.dpiX;
    if (exif.dpiY > 0.0f)
        photo.dpiY = exif.dpiY;
    photo.orientation = exif.orientation;
    // The pixels are upright now: the Exif block that travels with them must say so.
    if (photo.orientation != 1)
        tw::setCarriedExifOrientationNormal (photo.metadata);
    return true;
}
} // namespace

namespace PhotoFile
{
// The image operations throw std::bad_alloc when memory runs out.
SxImageRgbaBytes* createUprightOrThrow (const SxImageRgbaBytes& stored, int orientation);

// Words the damage as the end of a sentence that starts with the file. The cases are tested from
// worst to mildest: a negative count means that no rows can be named, then rows missing at the
// end, then all rows read but not all intact. With 1000 stored rows, 256 intact and 700 read gives
// "only 700 of its 1000 rows could be read, the first 256 of them intact".
juce::String describeDamage (int intactRows, int rowsRead, int storedRows, juce::int64 fileBytes)
{
    const auto rows = juce::String (storedRows);
    const juce::String filledIn = "; what could not be read is filled in";
    if (intactRows < 0 || rowsRead < 0)
        return "is damaged or cut short (the damage is in data that all its rows are made from; the file holds " +
               juce::String (fileBytes) + " bytes)" + filledIn;
    if (rowsRead < storedRows)
        return "is damaged or cut short (only " + juce::String (rowsRead) + " of its " + rows + " rows could be read" +
               (intactRows < rowsRead ? ", the first " + juce::String (intactRows) + " of them intact"
                                      : juce::String()) +
               ")" + filledIn;
    if (intactRows < storedRows)
        return "is damaged (only the first " + juce::String (intactRows) + " of its " + rows +
               " rows were read intact; the rows after them may be wrong or filled in)";
    // Reached when every row was read and counted as intact although damage was noted.
    return "is damaged (all " + rows +
           " of its rows were read, but its data does not end as it should: some of "
           "them may be wrong)";
}

// Goes by the name alone, in any letter case. decode and decodePixels use this same test, so a
// file cannot be taken for a TIFF by one and not by the other.
bool isTiffName (const juce::File& file)
{
    const auto name = file.getFileName().toLowerCase();
    return name.endsWith ("tif") || name.endsWith ("tiff");
}

// Decodes without the direct JPEG road. A TIFF comes back upright, while other formats come back
// as stored, with applyJpegExif left to turn them.
DecodedPhoto decodePixels (const juce::File& file)
{
    DecodedPhoto photo;
    if (! file.existsAsFile())
    {
        photo.error = "the file does not exist";
        return photo;
    }
    if (! tw::platform::isRegularFile (file))
    {
        photo.error = "it is not a file that can be read (a pipe or a device)";
        return photo;
    }
    if (isTiffName (file))
    {
        decodeTiff (file, photo);
        return photo;
    }

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        photo.error = "the file cannot be read";
        return photo;
    }
    // Tested apart from the decoding below, so that a file of another kind and a damaged picture
    // get different messages.
    if (tw::findImageFormatForStream (in) == nullptr)
    {
        photo.error = "it is not a JPEG, PNG, GIF or TIFF picture";
        return photo;
    }
    auto decoded = tw::loadImageFrom (file);
    if (! decoded.isValid())
    {
        photo.error = "its picture data is damaged, or the picture is larger than " + describeLimit();
        return photo;
    }

    if (auto* props = decoded.getProperties())
    {
        photo.dpiX = (float) (double) props->getWithDefault ("resX", 72);
        photo.dpiY = (float) (double) props->getWithDefault ("resY", 72);
        // Must come before the copy on the next line, or the damage notes would travel on with the
        // photo's metadata.
        photo.warning = takeDamageNote (*props, decoded.getHeight(), file);
        photo.metadata = *props;
    }
    photo.image.reset (SxImageRgbaBytes::createFromJuceImage (decoded));
    if (photo.image == nullptr)
        photo.error = "there is not enough memory for its picture";
    return photo;
}

// Second step after decodePixels for files that are not TIFF. It must run once per photo, since
// the pixels are turned each time by the orientation stored in the file.
void applyJpegExif (const juce::File& file, DecodedPhoto& photo)
{
    if (photo.image == nullptr || ! startsLikeJpeg (file))
        return;
    const auto exif = readJpegExif (file);
    if (exif.dpiX > 0.0f)
        photo.dpiX = exif.dpiX;
    if (exif.dpiY > 0.0f)
        photo.dpiY = exif.dpiY;
    photo.orientation = exif.orientation;
    if (photo.orientation == 1)
        return;
    auto upright = createUpright (*photo.image, photo.orientation);
    if (upright == nullptr)
    {
        photo.error = "there is not enough memory to turn its picture upright";
        return;
    }
    photo.image = std::move (upright);
    tw::setCarriedExifOrientationNormal (photo.metadata);
}

// Makes decode the loader behind setImageFileLoader. Only the picture or an error passes through;
// resolution, metadata and damage warnings are left behind. The error texts are worded to complete
// the sentence built here.
void installAsImageFileLoader()
{
    setImageFileLoader (
        [] (const juce::File& file)
        {
            auto photo = decode (file);
            SxImageFileLoad result;
            if (photo.ok())
                result.image = std::move (photo.image);
            else
                result.error = "The image could not be opened: " + photo.error + ".";
            return result;
        });
}

// The way in for callers: the direct JPEG decoder first, then the general road.
DecodedPhoto decode (const juce::File& file)
{
    if (! isTiffName (file) && file.existsAsFile())
    {
        // A separate photo for the attempt, so the general road starts from a fresh one.
        DecodedPhoto straight;
        if (decodeStraightJpeg (file, straight))
            return straight;
    }
    auto photo = decodePixels (file);
    // A TIFF is left out because decodeTiff has already turned it.
    if (photo.ok() && ! isTiffName (file))
        applyJpegExif (file, photo);
    return photo;
}

// Returns null when memory runs out, so that callers test a pointer instead of catching an
// exception. The caller owns the new image.
std::unique_ptr<SxImageRgbaBytes> createUpright (const SxImageRgbaBytes& stored, int orientation)
{
    try
    {
        return std::unique_ptr<SxImageRgbaBytes> (createUprightOrThrow (stored, orientation));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

SxImageRgbaBytes* createUprightOrThrow (const SxImageRgbaBytes& stored, int orientation)
{
    return stored.createUpright (orientation);
}

// Finds the largest centred box with the picture's proportions, enlarging small pictures too.
// Boxes include their last pixel, so lengths are one less than sizes, and the target is taken to
// start at 0, 0. A 4001 by 3001 picture in a target of 800 by 500 would need a height of 600, so
// the height becomes 500 and the width 666, giving 67, 0, 733, 500.
FloatBox fitImageBox (int width, int height, const FloatBox& target)
{
    const juce::int64 sw = width - 1, sh = height - 1;
    // A side of one pixel has length 0 and would be divided by below, so such a picture keeps its
    // own size.
    if (sw <= 0 || sh <= 0)
        return FloatBox (0.0f, 0.0f, (float) sw, (float) sh);
    const juce::int64 W = (juce::int64) target.right, H = (juce::int64) target.bottom;
    juce::int64 a = sh * W / sw, b = W;
    if (H < a)
    {
        a = H;
        b = H * sw / sh;
    }
    const juce::int64 left = (W - b) / 2, top = (H - a) / 2;
    return FloatBox ((float) left, (float) top, (float) (left + b), (float) (top + a));
}

// Makes the scaled copy for a preview. Only the size of the fitted box is used, not its position,
// and the caller gets null when the image cannot be created.
std::unique_ptr<SxImageRgbaBytes> createWorkingImage (const SxImageRgbaBytes& source, const FloatBox& previewBox,
                                                      bool areaAverage)
{
    const auto fitted = fitImageBox (source.width, source.height, previewBox);
    // Turns the inclusive box back into a pixel count: 67 to 733 is 667 pixels wide.
    const int w = (int) (fitted.right - fitted.left) + 1, h = (int) (fitted.bottom - fitted.top) + 1;
    std::unique_ptr<SxImageRgbaBytes> working (SxImageRgbaBytes::create (w, h));
    if (working == nullptr)
        return nullptr;
    working->resampleFrom (source, FloatBox (0.0f, 0.0f, (float) (source.width - 1), (float) (source.height - 1)),
                           FloatBox (0.0f, 0.0f, (float) (w - 1), (float) (h - 1)), areaAverage ? 3 : 1);
    return working;
}
} // namespace PhotoFile
