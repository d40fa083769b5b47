/*
 * Moves pictures between a host program's binary exchange file and the program's own images.
 * readHostExchangeFile parses the file into a HostExchangeImage, convertHostPicture turns that
 * into an RGBA image and a mask, convertToHostPicture lays an edited image out again in the planes
 * the record describes, and writeHostResultFile stores it. StateFileStream carries the bytes:
 * strings and blocks are prefixed with a 32-bit length, and a failed read or write sets a flag
 * that lasts until the next open, so several calls can share one check. HostImageRecord::problem
 * guards the reader and both conversions, whose row arithmetic relies on the sizes it has checked.
 */
#include "app/HostExchange.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"

namespace
{
// Whether the value survives the narrowing to the 16-bit fields of HostImageRecord unchanged.
bool fitsInt16 (juce::int32 v) noexcept
{
    return v >= -32768 && v <= 32767;
}

// Low byte first, and unsigned: full scale 32768 is stored as 00 80 and must come back as 32768,
// not as -32768.
int read16 (const juce::uint8* p) noexcept
{
    return p[0] | (p[1] << 8);
}

void write16 (juce::uint8* p, int v) noexcept
{
    p[0] = (juce::uint8) (v & 0xff);
    p[1] = (juce::uint8) ((v >> 8) & 0xff);
}

// 16-bit host channels run from 0 to 32768.
int from16 (int v) noexcept
{
    // 32768 gives 255 and 16384 gives 127. Damaged input can hold up to 65535, which would give
    // 509, hence the clamp.
    return sxpixel::clampByte (v * 255 / 32768);
}

// Takes 0 to 255; 255 gives exactly 32768 and 128 gives 16448, the fraction being dropped.
int to16 (int v) noexcept
{
    return v * 32768 / 255;
}

// Channel c (1 red, 2 green, 3 blue) of the pixel over opaque black.
int overBlack (juce::uint32 w, int c) noexcept
{
    // A channel of 200 at alpha 128 gives 25600 / 255 = 100.
    return sxpixel::byteOf (w, c) * sxpixel::alphaOf (w) / 255;
}

// For layouts without an alpha plane: transparency is darkened into the grey, since it cannot be
// stored beside it.
int greyOverBlack (juce::uint32 w) noexcept
{
    return (overBlack (w, 1) + overBlack (w, 2) + overBlack (w, 3)) / 3;
}

// Plain mean without regard to alpha, for layouts that store alpha separately. Equal channels give
// back their own value, so an unedited grey pixel returns as it came.
int grey (juce::uint32 w) noexcept
{
    return (sxpixel::byteOf (w, 1) + sxpixel::byteOf (w, 2) + sxpixel::byteOf (w, 3)) / 3;
}
} // namespace

//==============================================================================
juce::String HostImageRecord::problem() const
{
    // 64-bit, so that the products below cannot overflow on the values of a damaged record.
    const juce::int64 w = width(), h = height();
    if (w <= 0 || h <= 0)
        return "the picture has no area";
    if (! tw::isAcceptableImageSize (w, h))
        return "the picture is too large";
    if (planes() < 1 || planes() > 16)
        return "the number of planes is not possible";
    // Rows may be longer than their pixels, the rest being padding: 100 pixels of 4 one-byte
    // planes need at least 400 bytes. A shorter row would let the conversions reach past its end.
    if ((juce::int64) rowBytes < w * planes() * bytesPerSample())
        return "the picture rows are shorter than their pixels";
    if (maskPresent != 0 && (juce::int64) maskRowBytes < w)
        return "the mask rows are shorter than their pixels";
    return {};
}

//==============================================================================
StateFileStream::~StateFileStream()
{
    close();
}

// Ends any earlier file first and clears the failure flag, so one object can serve several files
// in turn.
bool StateFileStream::open (const juce::File& file, const char* mode)
{
    close();
    handle = std::fopen (file.getFullPathName().toRawUTF8(), mode);
    failed = false;
    return handle != nullptr;
}

void StateFileStream::close()
{
    if (handle != nullptr)
        std::fclose (handle);
    handle = nullptr;
}

// Bytes from the current position to the end, measured by seeking there and back. Gives 0 without
// a file or when the position cannot be found, which makes the length checks of skip and readBlock
// refuse anything but an empty length.
juce::int64 StateFileStream::remaining()
{
    if (handle == nullptr)
        return 0;
    const auto position = ftello (handle);
    if (position < 0 || fseeko (handle, 0, SEEK_END) != 0)
        return 0;
    const auto end = ftello (handle);
    fseeko (handle, position, SEEK_SET);
    return end > position ? (juce::int64) (end - position) : 0;
}

// A short read counts as a failure, and after one failure nothing more is taken from the file, so
// later fields are not read from a shifted position.
size_t StateFileStream::readBytes (void* buffer, size_t count)
{
    if (handle == nullptr || failed)
    {
        failed = true;
        return 0;
    }
    const size_t read = std::fread (buffer, 1, count, handle);
    if (read != count)
        failed = true;
    return read;
}

// Puts the value together low byte first, whatever the machine's byte order. A failed read also
// gives 0, so callers must ask ok() before they trust a zero.
juce::int32 StateFileStream::readInt32()
{
    juce::uint8 b[4] = {};
    if (readBytes (b, 4) != 4)
        return 0;
    return (juce::int32) ((juce::uint32) b[0] | ((juce::uint32) b[1] << 8) | ((juce::uint32) b[2] << 16) |
                          ((juce::uint32) b[3] << 24));
}

// The count is compared with the bytes left because fseeko itself accepts a position beyond the
// end of the file.
bool StateFileStream::skip (juce::int64 count)
{
    if (! ok() || count < 0 || count > remaining() || fseeko (handle, (off_t) count, SEEK_CUR) != 0)
    {
        failed = true;
        return false;
    }
    return true;
}

// Reads a 32-bit length and then that many bytes. The length is checked against the caller's limit
// and the rest of the file before memory is reserved, so a damaged length cannot ask for more than
// the file holds. A length of 0 is valid and gives an empty block.
bool StateFileStream::readBlock (juce::MemoryBlock& block, juce::int64 maxBytes)
{
    block.reset();
    const auto n = readInt32();
    if (! ok() || n < 0 || n > maxBytes || n > remaining())
    {
        failed = true;
        return false;
    }
    block.setSize ((size_t) n);
    return n == 0 || readBytes (block.getData(), (size_t) n) == (size_t) n;
}

juce::String StateFileStream::readString()
{
    juce::MemoryBlock bytes;
    if (! readBlock (bytes, maxStringBytes))
        return {};
    const auto* text = static_cast<const char*> (bytes.getData());
    // The stored length normally includes a closing zero, but the text also ends at the block's
    // end when there is none.
    size_t length = 0;
    while (length < bytes.getSize() && text[length] != 0)
        ++length;
    return juce::String::fromUTF8 (text, (int) length);
}

// Low byte first, matching readInt32. Failure is only flagged; the caller checks once after its
// last write.
void StateFileStream::writeInt32 (juce::int32 value)
{
    const auto v = (juce::uint32) value;
    const juce::uint8 b[4] = { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16),
                               (juce::uint8) (v >> 24) };
    if (handle == nullptr || std::fwrite (b, 1, 4, handle) != 4)
        failed = true;
}

void StateFileStream::writeString (const juce::String& text)
{
    const auto bytes = (juce::int32) text.getNumBytesAsUTF8();
    // The closing zero is counted and written: "abc" is stored as length 4 followed by four bytes.
    writeInt32 (bytes + 1);
    if (handle == nullptr || std::fwrite (text.toRawUTF8(), 1, (size_t) bytes + 1, handle) != (size_t) bytes + 1)
        failed = true;
}

void StateFileStream::writeBlock (const void* data, juce::int32 size)
{
    writeInt32 (size);
    if (size > 0 && (handle == nullptr || std::fwrite (data, 1, (size_t) size, handle) != (size_t) size))
        failed = true;
}

// The length prefix that writeString puts first is what lets a reader step over the action data
// without parsing it.
void StateFileStream::writeActionData (const juce::String& xmlText)
{
    writeString (xmlText);
}

// Takes 14 consecutive 32-bit values, 56 bytes. The record is filled only after every check has
// passed, so a failure leaves it as it was.
bool StateFileStream::readHostImageRecord (HostImageRecord& record)
{
    juce::int32 v[14];
    for (auto& value : v)
        value = readInt32();
    if (! ok())
        return false;
    // Values 7 and 13, the row lengths, stay 32-bit and need no check; value 8 has its own
    // narrower range below. Unchecked, 65536 would turn into 0 when narrowed.
    for (int i : { 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12 })
        if (! fitsInt16 (v[i]))
            return false;
    if (v[8] < -128 || v[8] > 127)
        return false;
    record.lastPlane = (juce::int16) v[0];
    record.firstPlane = (juce::int16) v[1];
    record.left = (juce::int16) v[2];
    record.top = (juce::int16) v[3];
    record.right = (juce::int16) v[4];
    record.bottom = (juce::int16) v[5];
    record.imageMode = (juce::int16) v[6];
    record.rowBytes = v[7];
    record.maskPresent = (juce::int8) v[8];
    record.left2 = (juce::int16) v[9];
    record.top2 = (juce::int16) v[10];
    record.right2 = (juce::int16) v[11];
    record.bottom2 = (juce::int16) v[12];
    record.maskRowBytes = v[13];
    return true;
}

// The order must stay that of readHostImageRecord, which assigns the fields by position.
void StateFileStream::writeHostImageRecord (const HostImageRecord& r)
{
    for (juce::int32 value :
         { (juce::int32) r.lastPlane, (juce::int32) r.firstPlane, (juce::int32) r.left, (juce::int32) r.top,
           (juce::int32) r.right, (juce::int32) r.bottom, (juce::int32) r.imageMode, r.rowBytes,
           (juce::int32) r.maskPresent, (juce::int32) r.left2, (juce::int32) r.top2, (juce::int32) r.right2,
           (juce::int32) r.bottom2, r.maskRowBytes })
        writeInt32 (value);
}

//==============================================================================
juce::Result readHostExchangeFile (const juce::File& file, bool headerOnly, HostExchangeImage& out)
{
    // Nothing of an earlier file remains, but after a failure out may hold the parts read so far.
    out = HostExchangeImage();
    StateFileStream stream;
    if (! stream.open (file, "rb"))
    {
        return juce::Result::fail ("the exchange file cannot be opened");
    }
    out.effectName = stream.readString();
    out.imageFlag = stream.readInt32();
    if (! stream.ok() || out.imageFlag < 0)
    {
        return juce::Result::fail ("the header is damaged");
    }
    // Only effectName and imageFlag are filled in this case; the record and blocks keep their
    // defaults.
    if (headerOnly)
        return juce::Result::ok();

    // imageFlag serves here as the byte length of the action data, which is passed over unread.
    if (! stream.skip (out.imageFlag))
    {
        return juce::Result::fail ("the action data runs past the end of the file");
    }
    if (! stream.readHostImageRecord (out.record))
    {
        return juce::Result::fail ("the picture record is damaged");
    }
    // Must precede the blocks, whose expected sizes are computed from the record.
    if (auto problem = out.record.problem(); problem.isNotEmpty())
    {
        return juce::Result::fail (problem);
    }

    const auto& r = out.record;
    const juce::int64 pictureBytes = (juce::int64) r.rowBytes * r.height();
    // The limit refuses a longer block and the comparison a shorter one: rows of 32 bytes and a
    // height of 4 require exactly 128.
    if (! stream.readBlock (out.picture, pictureBytes) || (juce::int64) out.picture.getSize() != pictureBytes)
    {
        return juce::Result::fail ("the picture block does not match the record");
    }
    // A mask block that is used must hold exactly its rows; an unused one is skipped (within
    // the file).
    const juce::int64 maskBytes = r.maskPresent != 0 ? (juce::int64) r.maskRowBytes * r.height() : stream.remaining();
    if (! stream.readBlock (out.mask, maskBytes))
    {
        return juce::Result::fail ("the mask block does not match the record");
    }
    // With maskPresent set, an empty block is accepted too; convertHostPicture then leaves the
    // mask as the picture's own planes made it.
    if (r.maskPresent == 0)
        out.mask.reset();
    else if (! out.mask.isEmpty() && (juce::int64) out.mask.getSize() != maskBytes)
    {
        return juce::Result::fail ("the mask block does not match the record");
    }
    return juce::Result::ok();
}

// Both results are null when it returns false. The size of a non-empty mask block is not compared
// here; it must be maskRowBytes times the height, as readHostExchangeFile ensures.
bool convertHostPicture (const HostExchangeImage& in, std::unique_ptr<SxImageRgbaBytes>& image,
                         std::unique_ptr<SxImageAlphaByte>& mask)
{
    image.reset();
    mask.reset();
    const auto& r = in.record;
    if (r.problem().isNotEmpty() || (juce::int64) in.picture.getSize() != (juce::int64) r.rowBytes * r.height())
        return false;
    const int w = r.width(), h = r.height(), planes = r.planes();
    image.reset (SxImageRgbaBytes::create (w, h));
    mask.reset (SxImageAlphaByte::create (w, h));
    if (image == nullptr || mask == nullptr)
    {
        image.reset();
        mask.reset();
        return false;
    }

    const auto* picture = static_cast<const juce::uint8*> (in.picture.getData());
    for (int y = 0; y < h; ++y)
    {
        const auto* row = picture + (size_t) y * (size_t) r.rowBytes;
        auto* out = image->getLinePointer (y);
        auto* maskRow = mask->getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            // Samples are interleaved: all planes of one pixel lie together, and padding follows
            // only at the end of a row.
            const auto* p = row + (size_t) x * (size_t) (planes * r.bytesPerSample());
            switch (r.imageMode)
            {
            case 1:
                if (planes == 1)
                    out[x] = sxpixel::makeWord (255, p[0], p[0], p[0]);
                else if (planes == 2)
                    out[x] = sxpixel::makeWord (p[1], p[0], p[0], p[0]);
                break;
            case 10:
            {
                // Here 128 steps make one grey level, so 32640 gives 255; full scale 32768 gives
                // 256 and needs the clamp.
                const int g = sxpixel::clampByte (read16 (p) / 128);
                out[x] = sxpixel::makeWord (255, g, g, g);
                break;
            }
            case 3:
                if (planes == 3)
                    out[x] = sxpixel::makeWord (255, p[0], p[1], p[2]);
                else if (planes == 4 || planes == 5)
                    out[x] = sxpixel::makeWord (p[3], p[0], p[1], p[2]);
                if (planes == 5)
                {
                    // The fifth plane has the opposite sense to the program's mask: 0 in the file
                    // becomes 255 here. convertToHostPicture inverts it back.
                    maskRow[x] = (juce::uint8) (255 - p[4]);
                }
                break;
            // Two bytes per sample: colours at offsets 0, 2 and 4, alpha at 6, the mask plane at
            // 8.
            case 11:
                if (planes == 3)
                    out[x] =
                        sxpixel::makeWord (255, from16 (read16 (p)), from16 (read16 (p + 2)), from16 (read16 (p + 4)));
                else if (planes == 4 || planes == 5)
                    out[x] = sxpixel::makeWord (from16 (read16 (p + 6)), from16 (read16 (p)), from16 (read16 (p + 2)),
                                                from16 (read16 (p + 4)));
                if (planes == 5)
                {
                    maskRow[x] = (juce::uint8) (255 - from16 (read16 (p + 8)));
                }
                break;
            default:
                break;
            }
        }
    }

    // Runs after the pixel loop, so a separate mask block replaces what a fifth plane supplied. It
    // is inverted in the same way.
    if (r.maskPresent != 0 && ! in.mask.isEmpty())
    {
        const auto* block = static_cast<const juce::uint8*> (in.mask.getData());
        for (int y = 0; y < h; ++y)
        {
            const auto* src = block + (size_t) y * (size_t) r.maskRowBytes;
            auto* dst = mask->getLinePointer (y);
            for (int x = 0; x < w; ++x)
                dst[x] = (juce::uint8) (255 - src[x]);
        }
    }
    return true;
}

// Gives an empty block when the record has a problem, the sizes differ, or a fifth plane has no
// mask to fill it.
juce::MemoryBlock convertToHostPicture (const HostImageRecord& r, const SxImageRgbaBytes& result,
                                        const SxImageAlphaByte* mask)
{
    if (r.problem().isNotEmpty() || result.width != r.width() || result.height != r.height())
        return {};
    const int w = r.width(), h = r.height(), planes = r.planes();
    if (planes == 5 && (r.imageMode == 3 || r.imageMode == 11) &&
        (mask == nullptr || mask->width != w || mask->height != h))
        return {};

    // Zeroed, so that row padding and planes no case writes hold 0 rather than leftover memory.
    juce::MemoryBlock block ((size_t) r.rowBytes * (size_t) h, true);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int y = 0; y < h; ++y)
    {
        auto* row = bytes + (size_t) y * (size_t) r.rowBytes;
        const auto* in = result.getLinePointer (y);
        // Null unless there is a fifth plane, so the cases below need only test the pointer.
        const auto* maskRow = mask != nullptr && planes == 5 ? mask->getLinePointer (y) : nullptr;
        for (int x = 0; x < w; ++x)
        {
            auto* p = row + (size_t) x * (size_t) (planes * r.bytesPerSample());
            const auto px = in[x];
            switch (r.imageMode)
            {
            case 1:
                if (planes == 1)
                    p[0] = (juce::uint8) greyOverBlack (px);
                else if (planes == 2)
                {
                    p[0] = (juce::uint8) grey (px);
                    p[1] = (juce::uint8) sxpixel::alphaOf (px);
                }
                break;
            case 10:
                // The reverse of the division by 128 on reading: 200 is stored as 25600 and reads
                // back as 200.
                write16 (p, greyOverBlack (px) * 128);
                break;
            case 3:
                if (planes == 3)
                    for (int c = 0; c < 3; ++c)
                        p[c] = (juce::uint8) overBlack (px, c + 1);
                else if (planes == 4 || planes == 5)
                {
                    // With an alpha plane the colours are stored unchanged; only the three-plane
                    // layout blends them over black.
                    for (int c = 0; c < 3; ++c)
                        p[c] = (juce::uint8) sxpixel::byteOf (px, c + 1);
                    p[3] = (juce::uint8) sxpixel::alphaOf (px);
                }
                if (maskRow != nullptr)
                    p[4] = (juce::uint8) (255 - maskRow[x]);
                break;
            case 11:
                if (planes >= 3 && planes <= 5)
                    for (int c = 0; c < 3; ++c)
                        write16 (p + 2 * c, to16 (sxpixel::byteOf (px, c + 1)));
                if (planes == 4 || planes == 5)
                    write16 (p + 6, to16 (sxpixel::alphaOf (px)));
                if (maskRow != nullptr)
                    write16 (p + 8, to16 (255 - maskRow[x]));
                break;
            default:
                break;
            }
        }
    }
    return block;
}

juce::Result writeHostResultFile (const juce::File& file, const juce::String& appName, const juce::String& actionData,
                                  const juce::MemoryBlock& picture)
{
    // The block's length prefix is a signed 32-bit number. Tested before the file is opened,
    // because opening empties an existing file.
    if (picture.getSize() > (size_t) std::numeric_limits<juce::int32>::max())
        return juce::Result::fail ("the picture is too large for the exchange file");
    StateFileStream stream;
    if (! stream.open (file, "w+b"))
        return juce::Result::fail ("the exchange file \"" + file.getFullPathName() + "\" cannot be opened for writing");
    // The result holds the name, the action data and the picture, without a record or mask, so
    // readHostExchangeFile cannot read it back as a picture.
    stream.writeString (appName);
    stream.writeActionData (actionData);
    stream.writeBlock (picture.getData(), (juce::int32) picture.getSize());
    const bool written = stream.ok();
    stream.close();
    if (! written)
        return juce::Result::fail ("the exchange file \"" + file.getFullPathName() +
                                   "\" could not be written completely (the disk may be full)");
    return juce::Result::ok();
}

// Joins the two with one slash and resolves a single leading step: "/a/b" with "..\c" gives
// "/a/c", while "../../c" gives "/a/../c".
juce::String resolveRelativePath (const juce::String& base, const juce::String& relative)
{
    // Double backslashes go first; replaced singly, each pair would leave two slashes.
    auto rest = relative.replace ("\\\\", "/").replace ("\\", "/");
    auto result = base;
    // Tested before the single dot, which would match ".." as well.
    if (rest.startsWith (".."))
    {
        result = result.upToLastOccurrenceOf ("/", false, false);
        rest = rest.substring (2);
    }
    else if (rest.startsWith ("."))
    {
        rest = rest.substring (1);
    }
    // An empty base gets no slash, so the path stays relative instead of starting at the root.
    if (result.isNotEmpty() && ! result.endsWith ("/") && ! rest.startsWith ("/"))
        result << "/";
    if (result.endsWith ("/") && rest.startsWith ("/"))
        rest = rest.substring (1);
    return result + rest;
}
