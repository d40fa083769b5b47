#include "imagecore/resources/SxResourcePack.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxTextureCache.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <jpeglib.h>

namespace SxResourcePack
{
namespace
{
struct GreyJpegError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void greyJpegErrorExit (j_common_ptr cinfo)
{
    longjmp (reinterpret_cast<GreyJpegError*> (cinfo->err)->jump, 1);
}
void greyJpegSilence (j_common_ptr) {}

// The JPEG decoding shared by the colour and grey paths: the header must pass `accepts`, the
// decoder then writes `outComponents` bytes per pixel in `outSpace` straight into a new ImageType's
// rows. Null for anything refused and for any decoding error.
template <typename ImageType, typename AcceptHeader>
ImageType* decodeJpegInto (const unsigned char* data, int size, AcceptHeader accepts, J_COLOR_SPACE outSpace,
                           int outComponents)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return nullptr;

    jpeg_decompress_struct cinfo;
    GreyJpegError err;
    std::memset (&cinfo, 0, sizeof (cinfo));
    cinfo.err = jpeg_std_error (&err.manager);
    err.manager.error_exit = greyJpegErrorExit;
    err.manager.output_message = greyJpegSilence;
    ImageType* volatile result = nullptr;
    volatile bool created = false;

    if (setjmp (err.jump) != 0)
    {
        if (created)
            jpeg_destroy_decompress (&cinfo);
        delete result;
        return nullptr;
    }

    jpeg_create_decompress (&cinfo);
    created = true;
    jpeg_mem_src (&cinfo, data, (unsigned long) size);
    if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK || ! accepts (cinfo) ||
        ! tw::isAcceptableImageSize (cinfo.image_width, cinfo.image_height))
    {
        jpeg_destroy_decompress (&cinfo);
        return nullptr;
    }
    cinfo.out_color_space = outSpace;
    jpeg_start_decompress (&cinfo);
    // Every row is written below before the image leaves this function (a row that does not
    // arrive is a failure, and the image is then deleted unread), so clearing it first would
    // only cost time.
    result = ImageType::createUninitialised ((int) cinfo.output_width, (int) cinfo.output_height);
    if (result == nullptr || cinfo.output_components != outComponents)
        greyJpegErrorExit ((j_common_ptr) &cinfo);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = reinterpret_cast<JSAMPROW> (result->getLinePointer ((int) cinfo.output_scanline));
        if (jpeg_read_scanlines (&cinfo, &row, 1) != 1)
            greyJpegErrorExit ((j_common_ptr) &cinfo);
    }
    jpeg_finish_decompress (&cinfo);
    jpeg_destroy_decompress (&cinfo);
    return result;
}

// A three-channel (YCbCr or RGB) JPEG decoded into a new opaque image, alpha first in every pixel
// word as the buffers keep it; null for anything else and for any decoding error.
SxImageRgbaBytes* decodeColourJpeg (const unsigned char* data, int size)
{
    return decodeJpegInto<SxImageRgbaBytes> (
        data, size,
        [] (const jpeg_decompress_struct& info) {
            return info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
        },
        JCS_EXT_ARGB, 4);
}

// A one-channel baseline or progressive JPEG decoded into a new mask; null for anything else and
// for any decoding error (the general path then handles the bytes).
SxImageAlphaByte* decodeGreyJpeg (const unsigned char* data, int size)
{
    return decodeJpegInto<SxImageAlphaByte> (
        data, size,
        [] (const jpeg_decompress_struct& info)
        { return info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE; },
        JCS_GRAYSCALE, 1);
}

// One loaded index. A new state replaces the old one as a whole, so a lookup on another thread
// keeps reading the state it started with.
struct State
{
    std::vector<Entry> entries;
    int binaryFileVersion = 0;
};

// Items per entry are capped by the number of properties of the entry's list, and the list
// itself by the index block, which lies inside the file: a lying "Count" cannot make us build
// more items than the file describes.
constexpr int maxIndexBytes = 0x7fffffff;

std::mutex loadLock;
std::shared_ptr<const State> current = std::make_shared<State>();
juce::File overrideFile;

std::shared_ptr<const State> currentState()
{
    return std::atomic_load (&current);
}

std::shared_ptr<const State> readIndexFromFile (const juce::File& file)
{
    auto state = std::make_shared<State>();
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return state;

    const juce::int64 fileSize = in.getTotalLength();
    if (fileSize < 16)
        return state;
    const int indexOffset = (int) (juce::uint32) (juce::uint64) in.readInt64();
    if (indexOffset < 0 || (juce::int64) indexOffset + 8 > fileSize || ! in.setPosition (indexOffset))
        return state;
    const int declaredLength = (int) (juce::uint32) (juce::uint64) in.readInt64();
    if (declaredLength <= 0 || declaredLength > maxIndexBytes)
        return state;
    const juce::int64 available = fileSize - ((juce::int64) indexOffset + 8);
    const int length = (int) juce::jmin ((juce::int64) declaredLength, available);

    juce::MemoryBlock block;
    if (length <= 0 || in.readIntoMemoryBlock (block, length) <= 0)
        return state;

    SxPropertySet index;
    {
        juce::MemoryInputStream indexStream (block, false);
        index.readFromStream (indexStream);
    }
    state->binaryFileVersion = index.getIntValue ("binaryFileVersion", 0);

    const auto& pairs = index.getAllProperties();
    for (int p = 0; p < pairs.size(); ++p)
    {
        Entry entry;
        entry.name = pairs.getAllKeys()[p];
        const juce::String value = pairs.getAllValues()[p];

        if (auto xml = parsePlistText (value))
        {
            SxPropertySet list;
            list.loadFromPlist (*xml);
            const int declared = list.getIntValue ("Count", 0);
            const int n = juce::jlimit (0, list.getAllProperties().size(), declared);
            entry.itemNames.reserve ((size_t) n);
            for (int j = 0; j < n; ++j)
            {
                const juce::String suffix (j);
                entry.itemNames.push_back (list.getValue ("Name" + suffix, {}));
                entry.locations.push_back (list.getIntValue ("Location" + suffix, 0));
                entry.sizes.push_back (list.getIntValue ("Size" + suffix, 0));
            }
            entry.count = n;
        }
        else if (value.isNotEmpty())
        {
            entry.text = value;
        }
        state->entries.push_back (std::move (entry));
    }
    return state;
}

std::shared_ptr<const State> ensureLoaded()
{
    auto state = currentState();
    if (! state->entries.empty())
        return state;
    loadIndex();
    return currentState();
}

// The first item of an entry of that name matching itemName exactly or by its name without
// extension; false when there is none.
bool findItem (const State& state, const juce::String& entryName, const juce::String& itemName, int& location,
               int& size)
{
    for (const auto& entry : state.entries)
    {
        if (entry.name != entryName)
            continue;
        for (size_t j = 0; j < entry.itemNames.size(); ++j)
        {
            const auto& stored = entry.itemNames[j];
            if (itemName == stored || itemName == nameWithoutExtension (stored))
            {
                location = entry.locations[j];
                size = entry.sizes[j];
                return true;
            }
        }
    }
    return false;
}

// Reads exactly size bytes at location into a new array (uncleared: the read fills it); null
// when the range is not inside the file or the read comes up short.
std::unique_ptr<char[]> readRange (int location, int size)
{
    if (location < 0 || size < 0)
        return nullptr;
    juce::FileInputStream in (getPackFile());
    if (! in.openedOk() || (juce::int64) location + (juce::int64) size > in.getTotalLength())
        return nullptr;
    std::unique_ptr<char[]> out (new char[(size_t) juce::jmax (size, 1)]);
    if (! in.setPosition (location))
        return nullptr;
    if (size != 0 && in.read (out.get(), size) != size)
        return nullptr;
    return out;
}

// The found item's plain bytes in one read and one in-place unscrambling; null when the item is
// missing or cannot be read.
std::unique_ptr<char[]> readPlainItem (const juce::String& entryName, const juce::String& itemName, int& size)
{
    const auto state = ensureLoaded();
    int location = 0, length = 0;
    if (! findItem (*state, entryName, itemName, location, length))
        return nullptr;
    auto bytes = readRange (location, length);
    if (bytes == nullptr)
        return nullptr;
    if (state->binaryFileVersion > 0)
        xorBytes (sxScrambleKey, bytes.get(), length);
    size = length;
    return bytes;
}
} // namespace

juce::File getPackFile()
{
    {
        std::lock_guard<std::mutex> guard (loadLock);
        if (overrideFile != juce::File())
            return overrideFile;
    }
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile (GenericAppServices::getInstance().getResourcePackName() + ".bin");
}

void setPackFileOverride (const juce::File& file)
{
    std::lock_guard<std::mutex> guard (loadLock);
    overrideFile = file;
}

void forgetIndex()
{
    std::lock_guard<std::mutex> guard (loadLock);
    std::atomic_store (&current, std::shared_ptr<const State> (std::make_shared<State>()));
    // Decoded items of the old pack must not stand in for the new pack's.
    SxTextureCache::clear();
}

void loadIndex()
{
    const juce::File file = getPackFile();
    std::lock_guard<std::mutex> guard (loadLock);
    // Another thread may have loaded it while this one waited.
    if (! currentState()->entries.empty())
        return;
    std::atomic_store (&current, readIndexFromFile (file));
}

const std::vector<Entry>& getEntries()
{
    // The state stays alive while it is current; it is only replaced while it is empty or by
    // forgetIndex, which tests call when no lookup runs.
    return ensureLoaded()->entries;
}

int getBinaryFileVersion()
{
    return ensureLoaded()->binaryFileVersion;
}

juce::String nameWithoutExtension (const juce::String& name)
{
    const int slash = juce::jmax (name.lastIndexOfChar ('\\'), name.lastIndexOfChar ('/'));
    const juce::String base = name.substring (slash + 1);
    const int dot = base.lastIndexOfChar ('.');
    return dot > 0 ? base.substring (0, dot) : base;
}

int getItemCount (const juce::String& entryName)
{
    const auto state = ensureLoaded();
    for (const auto& entry : state->entries)
        if (entry.name == entryName)
            return entry.count;
    return 0;
}

std::vector<juce::String> getItemNames (const juce::String& entryName, bool withExtension)
{
    const auto state = ensureLoaded();
    std::vector<juce::String> names;
    for (const auto& entry : state->entries)
        if (entry.name == entryName)
            for (const auto& item : entry.itemNames)
                names.push_back (withExtension ? item : nameWithoutExtension (item));
    return names;
}

std::unique_ptr<char[]> readItem (const juce::String& entryName, const juce::String& itemName, int& size)
{
    int length = 0;
    auto bytes = readPlainItem (entryName, itemName, length);
    if (bytes != nullptr)
        size = length;
    return bytes;
}

void loadData (const juce::String& entryName, const juce::String& itemName, juce::MemoryBlock& block)
{
    int size = 0;
    const auto data = readItem (entryName, itemName, size);
    if (data == nullptr)
        return;
    block.replaceAll (data.get(), (size_t) size);
}

juce::Image loadImage (const juce::String& entryName, const juce::String& itemName)
{
    int size = 0;
    const auto data = readItem (entryName, itemName, size);
    if (data == nullptr || size <= 4)
        return {};
    return tw::loadImageFrom (data.get(), (size_t) size);
}

std::unique_ptr<SxImageRgbaBytes> loadRgbaImage (const juce::String& entryName, const juce::String& itemName)
{
    // Colour JPEGs (the papers) go straight into the pixel words; everything else through the
    // image formats.
    {
        int size = 0;
        const auto data = readPlainItem (entryName, itemName, size);
        if (data == nullptr)
            return nullptr;
        if (size > 4)
            if (auto* colour = decodeColourJpeg ((const unsigned char*) data.get(), size))
                return std::unique_ptr<SxImageRgbaBytes> (colour);
    }
    const juce::Image image = loadImage (entryName, itemName);
    if (! image.isValid())
        return nullptr;
    return std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::createFromJuceImage (image));
}

std::unique_ptr<SxImageAlphaByte> loadAlphaImage (const juce::String& entryName, const juce::String& itemName)
{
    // The pack's masks are one-channel JPEGs, decoded on every render of a look: those go
    // straight into the mask (the same bytes as the general path, without its two conversions).
    {
        int size = 0;
        const auto data = readPlainItem (entryName, itemName, size);
        if (data == nullptr)
            return nullptr;
        if (size > 4)
            if (auto* grey = decodeGreyJpeg ((const unsigned char*) data.get(), size))
                return std::unique_ptr<SxImageAlphaByte> (grey);
    }
    const auto rgba = loadRgbaImage (entryName, itemName);
    if (rgba == nullptr)
        return nullptr;
    std::unique_ptr<SxImageAlphaByte> grey (SxImageAlphaByte::create (rgba->width, rgba->height));
    if (grey != nullptr)
        grey->copyGreyFrom (*rgba);
    return grey;
}

juce::String getOption (const juce::String& baseName, const juce::String& key)
{
    const auto state = ensureLoaded();
    const juce::String entryName = baseName + "_optionData";
    for (const auto& entry : state->entries)
    {
        if (entry.name != entryName)
            continue;

        // Tokens split at white space outside double quotes; the quotes stay in their token and two
        // separators in a row give an empty token.
        juce::StringArray tokens;
        juce::String token;
        bool quoted = false;
        for (auto p = entry.text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c == '"')
                quoted = ! quoted;
            if (! quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            {
                tokens.add (token);
                token.clear();
            }
            else
                token << juce::String::charToString (c);
        }
        tokens.add (token);

        for (int i = 0; i < tokens.size(); ++i)
            if (tokens[i] == key)
                return i + 1 < tokens.size() ? tokens[i + 1] : juce::String();
    }
    return {};
}
} // namespace SxResourcePack
