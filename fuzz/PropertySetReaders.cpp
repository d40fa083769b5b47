// libFuzzer target for everything that reads property sets and the images inside them from
// outside: the property-list text, the stream form (plain and compressed), the memory-block
// text, the packed and raw image forms and the "IMAG" chunk. The first byte picks the reader.
#include <JuceHeader.h>

#include "imagecore/base/MemoryBlockText.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/datafiles/SxPlistDictionary.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/pixels/ZlibStreams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

void readText (const juce::String& text)
{
    if (auto xml = parsePlistText (text))
    {
        SxPropertySet set;
        set.loadFromPlist (*xml);

        // Whatever loaded must write out as text that parses again.
        const auto again = parsePlistText (createPlistOneLineText (*set.createPlistXml()));
        check (again != nullptr);
        SxPropertySet reloaded;
        reloaded.loadFromPlist (*again);
        check (reloaded.getAllProperties().size() <= set.getAllProperties().size() + 2);
        check (parsePlistText (createPlistDocumentText (*set.createPlistXml())) != nullptr);
    }

    SxPlistDictionary dict;
    dict.loadFromText (text);
    dict.getString ("a");
    dict.getBool ("a");
    dict.getIntAt (0);

    SxPropertySet holder;
    holder.setString ("nested", text);
    holder.getChildPlist ("nested");
}

void readStream (juce::InputStream& in)
{
    SxPropertySet set;
    set.readFromStream (in);

    // The stream form written back reads as the same pairs.
    juce::MemoryOutputStream out;
    set.writeToStream (out);
    juce::MemoryInputStream again (out.getData(), out.getDataSize(), false);
    SxPropertySet reloaded;
    reloaded.readFromStream (again);
    if (reloaded.getAllProperties().size() != set.getAllProperties().size())
    {
        std::fprintf (stderr, "pairs read %d, read again %d\n%s\n---\n%s\n", set.getAllProperties().size(),
                      reloaded.getAllProperties().size(), set.getAllProperties().getDescription().toRawUTF8(),
                      reloaded.getAllProperties().getDescription().toRawUTF8());
        std::abort();
    }
}

template <typename Image>
void loadBoth (const SxPropertySet& set)
{
    for (bool raw : { false, true })
    {
        if (auto image = Image::loadFromPropertySet (set, "k", raw))
        {
            check (image->width >= 0 && image->height >= 0);
            check ((image->pixels != nullptr) == (image->width > 0 && image->height > 0));
        }
    }
}

void readImageForms (const juce::uint8* data, size_t size)
{
    // The bytes as the text of a property, and as the compressed block inside valid text.
    SxPropertySet asText;
    asText.setString ("k_data", juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    asText.setString ("k_width", "3");
    asText.setString ("k_height", "2");
    loadBoth<SxImageRgbaBytes> (asText);
    loadBoth<SxImageAlphaByte> (asText);

    juce::MemoryBlock decoded;
    decodeMemoryBlockText (asText.getValue ("k_data"), decoded);

    SxPropertySet asBlock;
    asBlock.setString ("k_data", encodeMemoryBlockText (data, size));
    loadBoth<SxImageRgbaBytes> (asBlock);
    loadBoth<SxImageAlphaByte> (asBlock);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 5;
    ++data;
    --size;

    switch (mode)
    {
    case 0:
        // As text files are read: the bytes taken as UTF-8 without checking.
        readText (juce::String::createStringFromData (data, (int) size));
        break;

    case 1:
    {
        juce::MemoryInputStream in (data, size, false);
        readStream (in);
        break;
    }

    case 2:
    {
        // The compressed file form's content.
        juce::MemoryInputStream in (data, size, false);
        ZlibInflateStream inflated (in, (juce::int64) 16 << 20);
        readStream (inflated);
        break;
    }

    case 3:
    {
        juce::MemoryInputStream in (data, size, false);

        if (auto image = SxImageRgbaBytes::readFromStream (in))
            check (image->width >= 0 && image->height >= 0);

        break;
    }

    default:
        readImageForms (data, size);
        break;
    }

    return 0;
}
