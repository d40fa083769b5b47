#pragma once
// Writes resource packs: the items' bytes (scrambled when the version is above 0), then the
// index as a property set in the binary stream form, each entry's value a property list of
// "Count", "Name"j, "Location"j and "Size"j. Header-only and free of the image core, so the
// build's generators (which run before the libraries exist) and the tests can both use it.
#include <JuceHeader.h>
#include "imagecore/resources/SxScramble.h"
#include <cstdint>
#include <string>
#include <vector>

namespace twpack
{
struct Item
{
    std::string name;
    std::vector<uint8_t> data;
};

struct Entry
{
    juce::String name;
    std::vector<Item> items;
    juce::String text; // used instead of items when textOnly
    bool textOnly = false;
};

inline juce::String escapeXml (const juce::String& s)
{
    return s.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

// The one-line property-list layout: declaration, one space, then the tags without breaks.
inline juce::String entryPlist (const Entry& e, const std::vector<int64_t>& locations)
{
    juce::String s ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict>");
    auto pair = [&s] (const juce::String& k, const juce::String& v)
    { s << "<key>" << escapeXml (k) << "</key><string>" << escapeXml (v) << "</string>"; };
    pair ("Count", juce::String ((int) e.items.size()));
    for (size_t j = 0; j < e.items.size(); ++j)
    {
        pair ("Name" + juce::String ((int) j), juce::String (e.items[j].name));
        pair ("Location" + juce::String ((int) j), juce::String (locations[j]));
        pair ("Size" + juce::String ((int) j), juce::String ((int) e.items[j].data.size()));
    }
    s << "</dict></plist>";
    return s;
}

inline void putInt64 (juce::OutputStream& out, int64_t v)
{
    out.writeInt64 (v);
} // little-endian

// Writes the whole pack into out. Returns false when a location would not fit the 31-bit
// fields of the format.
inline bool writePack (juce::OutputStream& out, const std::vector<Entry>& entries, int binaryFileVersion)
{
    const int64_t start = out.getPosition();
    putInt64 (out, 0); // index offset, patched below when the stream can seek
    std::vector<std::vector<int64_t>> locations (entries.size());
    for (size_t e = 0; e < entries.size(); ++e)
        for (const auto& item : entries[e].items)
        {
            const int64_t at = out.getPosition() - start;
            locations[e].push_back (at);
            if (binaryFileVersion > 0)
            {
                std::vector<uint8_t> copy (item.data);
                xorBytes (sxScrambleKey, reinterpret_cast<char*> (copy.data()), (int) copy.size());
                out.write (copy.data(), copy.size());
            }
            else
                out.write (item.data.data(), item.data.size());
            if (at + (int64_t) item.data.size() > 0x7fffffff)
                return false;
        }

    juce::MemoryOutputStream index;
    index.writeInt ((int) entries.size() + 1);
    index.writeString ("binaryFileVersion");
    index.writeString (juce::String (binaryFileVersion));
    for (size_t e = 0; e < entries.size(); ++e)
    {
        index.writeString (entries[e].name);
        index.writeString (entries[e].textOnly ? entries[e].text : entryPlist (entries[e], locations[e]));
    }

    const int64_t indexOffset = out.getPosition() - start;
    putInt64 (out, (int64_t) index.getDataSize());
    out.write (index.getData(), index.getDataSize());
    out.flush();
    if (! out.setPosition (start))
        return false;
    putInt64 (out, indexOffset);
    out.flush();
    return indexOffset <= 0x7fffffff;
}

inline bool writePackFile (const juce::File& file, const std::vector<Entry>& entries, int binaryFileVersion)
{
    file.deleteFile();
    juce::FileOutputStream out (file, 1 << 20);
    if (! out.openedOk())
        return false;
    return writePack (out, entries, binaryFileVersion) && out.getStatus().wasOk();
}
} // namespace twpack
