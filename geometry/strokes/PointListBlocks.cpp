/*
 * Converts point lists to and from the text kept in a property set. Saving writes one binary form,
 * while loading accepts three: a value that parses as XML is the nested set, and any other text is
 * decoded to a block whose first int selects the current or the older layout. Each form has its
 * count checked before memory is reserved, and loadPointList empties the list on any failure, so
 * callers do not see a partly read list.
 */
#include "geometry/strokes/PointListBlocks.h"
#include "imagecore/base/MemoryBlockText.h"
#include "imagecore/pixels/SxPropertySet.h"

namespace
{
constexpr int pointBlockMarker = 258;
// Two ints, the marker and the count; a point is then six floats of four bytes. The older form has
// the count alone and two floats a point.
constexpr size_t pointBlockHeaderBytes = 8;
constexpr size_t pointBlockBytesPerPoint = 24;
constexpr size_t olderBlockHeaderBytes = 4;
constexpr size_t olderBlockBytesPerPoint = 8;

// Three current points need 8 + 3 * 24 = 80 bytes. Negative counts are refused before the cast,
// which would make them huge, and the upper limit keeps the product from overflowing. Spare bytes
// are accepted, since older blocks carry trailing floats.
bool countFits (int count, size_t header, size_t perPoint, size_t blockSize) noexcept
{
    if (count < 0 || count > maxSavedPointListPoints)
        return false;
    return header + (size_t) count * perPoint <= blockSize;
}

// Expects an empty list, as it appends. A coordinate key that is absent reads as 0 and does not
// fail the load.
bool loadNestedPointList (const juce::XmlElement& xml, SxPointList& list)
{
    SxPropertySet nested;
    nested.loadFromPlist (xml);
    const int count = nested.getIntValue ("Count", 0);
    // Every point stores two keys; a count the set has no room for is a damaged document.
    if (count < 0 || count > maxSavedPointListPoints || count > nested.getAllProperties().size())
        return false;
    list.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const juce::String prefix = "Item=" + juce::String (i);
        list.emplace_back ((float) nested.getDoubleValue (prefix + "ValueX", 0.0),
                           (float) nested.getDoubleValue (prefix + "ValueY", 0.0));
    }
    return true;
}

bool loadPointBlock (const juce::MemoryBlock& block, SxPointList& list)
{
    // The stream reads the block in place, without a copy. A block shorter than four bytes gives 0
    // for the first int and is then refused, because even the older header does not fit.
    juce::MemoryInputStream in (block, false);
    const int first = in.readInt();
    if (first == pointBlockMarker)
    {
        const int count = in.readInt();
        if (! countFits (count, pointBlockHeaderBytes, pointBlockBytesPerPoint, block.getSize()))
            return false;
        list.reserve ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            // The order of the fields must match savePointList.
            SxPoint p;
            p.x = in.readFloat();
            p.y = in.readFloat();
            p.weight = in.readFloat();
            p.extra1 = in.readFloat();
            p.extra2 = in.readFloat();
            p.extra3 = in.readFloat();
            list.push_back (p);
        }
    }
    else
    {
        if (! countFits (first, olderBlockHeaderBytes, olderBlockBytesPerPoint, block.getSize()))
            return false;
        list.reserve ((size_t) first);
        for (int i = 0; i < first; ++i)
        {
            // Read into locals because the evaluation order of function arguments is unspecified:
            // two reads inside the call could swap x and y.
            const float x = in.readFloat();
            const float y = in.readFloat();
            list.emplace_back (x, y);
        }
    }
    // Two trailing floats that the writers of the older forms left behind; read past, never used
    // (a block that ends here reads them as 0).
    (void) in.readFloat();
    (void) in.readFloat();
    return true;
}
} // namespace

void savePointList (SxPropertySet& set, const juce::String& key, const SxPointList& list)
{
    juce::MemoryBlock block;
    {
        // The stream has to be destroyed before the block is encoded, as that trims the block to
        // the bytes written. An empty list still saves its 8 header bytes and so loads as a valid
        // empty list.
        juce::MemoryOutputStream out (block, false);
        out.writeInt (pointBlockMarker);
        out.writeInt ((int) list.size());
        for (const auto& p : list)
        {
            out.writeFloat (p.x);
            out.writeFloat (p.y);
            out.writeFloat (p.weight);
            out.writeFloat (p.extra1);
            out.writeFloat (p.extra2);
            out.writeFloat (p.extra3);
        }
    }
    set.setString (key, block.toBase64Encoding());
}

bool loadPointList (const SxPropertySet& set, const juce::String& key, SxPointList& list)
{
    list.clear();
    // XML is settled here either way; a nested set that is refused is not tried again as base-64.
    if (const auto xml = set.getXmlValue (key))
    {
        if (! loadNestedPointList (*xml, list))
        {
            list.clear();
            return false;
        }
        return true;
    }
    const juce::String text = set.getValue (key, {});
    if (text.isEmpty())
        return true;
    juce::MemoryBlock block;
    if (! decodeMemoryBlockText (text, block) || ! loadPointBlock (block, list))
    {
        list.clear();
        return false;
    }
    return true;
}

void rescalePointList (SxPointList& list, const SxPoint& toSize, const SxPoint& fromSize, int mode) noexcept
{
    for (auto& p : list)
        scaleSizeIntoBox (p, toSize, fromSize, mode);
}
