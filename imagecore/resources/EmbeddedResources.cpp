/*
 * Finds compiled-in files by name and decodes image entries into new objects. Bundles and the
 * registry share one lookup that ignores ASCII case, the text tool's functions compare names
 * exactly, and NamedResources compares hashes. During static initialisation two objects append
 * both bundles to the single registry, copying the names but only the pointers to the data. The
 * lookups hand out pointers into the generated tables, so callers must not free them.
 */
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageDecode.h"
#include "imagecore/pixels/SxImage.h"

// Tables written by the build's generator (generated/TwResourceData.cpp).
namespace TwGeneratedResources
{
extern const EmbeddedResourceBundle uiBundle;
extern const EmbeddedResourceBundle textToolBundle;
extern const int namedCount;
extern const char* const namedNames[];
extern const int namedSizes[];
extern const char* const namedData[];
} // namespace TwGeneratedResources

namespace
{
// Walks both strings until they differ or end together. Only A to Z are folded, by adding 32, so
// 'Q' (81) equals 'q' (113), while letters outside ASCII get no folding.
bool equalsIgnoringAsciiCase (const juce::String& a, const char* b)
{
    auto p = a.getCharPointer();
    for (;; ++p, ++b)
    {
        // Going through unsigned char keeps bytes above 127 from turning negative where char is
        // signed.
        juce::juce_wchar c1 = *p, c2 = (juce::juce_wchar) (unsigned char) *b;
        if (c1 >= 'A' && c1 <= 'Z')
            c1 += 'a' - 'A';
        if (c2 >= 'A' && c2 <= 'Z')
            c2 += 'a' - 'A';
        if (c1 != c2)
            return false;
        if (c1 == 0)
            return true;
    }
}

const char* rawName (const char* n)
{
    return n;
}
// The pointer belongs to the string passed in, which must outlive its use; findNamed passes an
// element of the registry's vector, not a temporary.
const char* rawName (const juce::String& n)
{
    return n.toRawUTF8();
}

// The lookup shared by the generated bundles and the registry: data and byte count of the first
// of `count` entries whose name equals `name` ignoring ASCII case; false (and null, 0) when none.
template <typename Names, typename Sizes, typename Datas>
bool findNamed (const juce::String& name, size_t count, const Names& names, const Sizes& sizes, const Datas& data,
                const char*& dataOut, int& sizeOut)
{
    for (size_t i = 0; i < count; ++i)
        if (equalsIgnoringAsciiCase (name, rawName (names[i])))
        {
            dataOut = data[i];
            sizeOut = sizes[i];
            return true;
        }
    dataOut = nullptr;
    sizeOut = 0;
    return false;
}

juce::int32 nameHash (const char* name)
{
    juce::uint32 h = 0;
    // For "ab" this gives 97, then 97 * 31 + 98 = 3105. Unsigned arithmetic lets large values
    // wrap, and the signed char cast makes byte 0xE9 count as -23 on every platform.
    for (; *name != 0; ++name)
        h = h * 31u + (juce::uint32) (juce::int32) (signed char) *name;
    return (juce::int32) h;
}
} // namespace

bool EmbeddedResourceBundle::findBundleResource (const juce::String& name, const char*& dataOut, int& sizeOut) const
{
    // A negative count would turn into a huge size_t, so it is treated as an empty table.
    return findNamed (name, count > 0 ? (size_t) count : 0, names, sizes, data, dataOut, sizeOut);
}

std::unique_ptr<SxImageRgbaBytes> EmbeddedResourceBundle::loadBundleRgbaImage (const juce::String& name) const
{
    const char* bytes = nullptr;
    int size = 0;
    // Only a missing name stops here; an entry of 0 bytes goes on to the decoder.
    if (! findBundleResource (name, bytes, size))
        return nullptr;
    return decodeRgbaImage (bytes, size, nullptr);
}

std::unique_ptr<SxImageAlphaByte> EmbeddedResourceBundle::loadBundleAlphaImage (const juce::String& name) const
{
    const char* bytes = nullptr;
    int size = 0;
    if (! findBundleResource (name, bytes, size))
        return nullptr;
    return decodeAlphaImage (bytes, size, nullptr);
}

namespace EmbeddedResources
{
const EmbeddedResourceBundle& uiBundle()
{
    return TwGeneratedResources::uiBundle;
}
const EmbeddedResourceBundle& textToolBundle()
{
    return TwGeneratedResources::textToolBundle;
}
} // namespace EmbeddedResources

bool ResourceRegistry::find (const juce::String& name, const char*& dataOut, int& sizeOut) const
{
    return findNamed (name, names.size(), names, sizes, data, dataOut, sizeOut);
}

std::unique_ptr<SxImageRgbaBytes> ResourceRegistry::loadRgbaImage (const juce::String& name) const
{
    const char* bytes = nullptr;
    int size = 0;
    if (! find (name, bytes, size))
        return nullptr;
    return decodeRgbaImage (bytes, size, nullptr);
}

std::unique_ptr<SxImageAlphaByte> ResourceRegistry::loadAlphaImage (const juce::String& name) const
{
    const char* bytes = nullptr;
    int size = 0;
    if (! find (name, bytes, size))
        return nullptr;
    return decodeAlphaImage (bytes, size, nullptr);
}

ResourceRegistry& getResourceRegistry()
{
    // A function-local static is built on the first call, so the registrations can fill it during
    // static initialisation, whatever order the program's files are initialised in.
    static ResourceRegistry registry;
    return registry;
}

namespace
{
// The three vectors must grow together, because one index links name, size and data. Duplicates
// are not checked: running this twice for a bundle would add entries that lookups, stopping at the
// first match, would not reach.
void appendBundle (const EmbeddedResourceBundle& bundle)
{
    auto& registry = getResourceRegistry();
    for (int i = 0; i < bundle.count; ++i)
    {
        registry.names.push_back (juce::String (bundle.names[i]));
        registry.sizes.push_back (bundle.sizes[i]);
        registry.data.push_back (bundle.data[i]);
    }
}
} // namespace

void registerResourceBundle()
{
    appendBundle (EmbeddedResources::uiBundle());
}
void registerFunStuffResourceBundle()
{
    appendBundle (EmbeddedResources::textToolBundle());
}

namespace
{
// The start-up registrations live in the same file as getResourceRegistry, so that any program
// that looks at the registry links this object file and with it these two objects: a
// registration alone in a file of a static library would be dropped by the linker.
struct UiBundleRegistration
{
    UiBundleRegistration() { registerResourceBundle(); }
};
struct TextToolBundleRegistration
{
    TextToolBundleRegistration() { registerFunStuffResourceBundle(); }
};
// Objects in one file are initialised in the order of their definition, so the interface images
// come first and win if both bundles hold the same name. The generated bundles need constant
// initialisation, because their order against this file is not fixed.
const UiBundleRegistration uiBundleRegistration;
const TextToolBundleRegistration textToolBundleRegistration;
} // namespace

void findFunStuffResource (juce::String name, const char*& dataOut, int& sizeOut)
{
    const auto& bundle = EmbeddedResources::textToolBundle();
    for (int i = 0; i < bundle.count; ++i)
        if (name == juce::String (bundle.names[i]))
        {
            dataOut = bundle.data[i];
            sizeOut = bundle.sizes[i];
            return;
        }
    dataOut = nullptr;
    sizeOut = 0;
}

std::unique_ptr<SxImageRgbaBytes> loadFunStuffRgbaImage (const juce::String& name)
{
    const char* bytes = nullptr;
    int size = 0;
    findFunStuffResource (name, bytes, size);
    // The lookup has no return value, so null and 0 are the sign of a miss. An entry of 0 bytes is
    // also turned away here, before the decoder.
    if (bytes == nullptr || size == 0)
        return nullptr;
    return decodeRgbaImage (bytes, size, nullptr);
}

std::unique_ptr<SxImageAlphaByte> loadFunStuffAlphaImage (const juce::String& name)
{
    const char* bytes = nullptr;
    int size = 0;
    findFunStuffResource (name, bytes, size);
    if (bytes == nullptr || size == 0)
        return nullptr;
    return decodeAlphaImage (bytes, size, nullptr);
}

const char* NamedResources::getNamedResource (const char* name, int& sizeOut)
{
    // Set first, so that the paths that return null leave the size at 0.
    sizeOut = 0;
    if (name == nullptr || *name == 0)
        return nullptr;
    const juce::int32 h = nameHash (name);
    // The first equal hash wins. "Aa" (65 * 31 + 97) and "BB" (66 * 31 + 66) both give 2112, so
    // names in the table need distinct hashes.
    for (int i = 0; i < TwGeneratedResources::namedCount; ++i)
        if (nameHash (TwGeneratedResources::namedNames[i]) == h)
        {
            sizeOut = TwGeneratedResources::namedSizes[i];
            return TwGeneratedResources::namedData[i];
        }
    return nullptr;
}
