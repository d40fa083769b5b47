#include "geometry/strokes/SxHandTintStroke.h"
#include "imagecore/base/MemoryBlockText.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cstring>

namespace
{
const char* const maskColorPrefix = "colorMaskColor";

juce::String maskColorKey (int index, const char* channel)
{
    return maskColorPrefix + juce::String (index) + channel;
}

// The mask colours below limit that the set's keys carry, read in one pass over its keys (a
// lookup per key would cost the square of a long set's length): as many colours as one more than
// the highest index present, whatever "count" claims, and a byte without its key reads 0. Indices
// are plain decimals without leading zeros, as written.
std::vector<juce::uint32> carriedMaskColors (SxPropertySet& nested, int limit)
{
    std::vector<juce::uint32> colours;
    const auto& keys = nested.getAllProperties().getAllKeys();
    const auto& values = nested.getAllProperties().getAllValues();
    const int prefixLength = (int) std::strlen (maskColorPrefix);
    for (int k = 0; k < keys.size(); ++k)
    {
        const juce::String& key = keys[k];
        if (! key.startsWith (maskColorPrefix))
            continue;
        const juce::String rest = key.substring (prefixLength);
        const int dot = rest.indexOfChar ('.');
        const juce::String digits = rest.substring (0, dot);
        if (dot <= 0 || dot > 9 || ! digits.containsOnly ("0123456789") || (dot > 1 && rest[0] == '0'))
            continue;
        const int index = digits.getIntValue();
        if (index >= limit)
            continue;
        const juce::String channel = rest.substring (dot);
        const int byte = channel == ".alpha"   ? 0
                         : channel == ".red"   ? 1
                         : channel == ".green" ? 2
                         : channel == ".blue"  ? 3
                                               : -1;
        if (byte < 0)
            continue;
        if ((size_t) index >= colours.size())
            colours.resize ((size_t) index + 1, 0u);
        const auto value = (juce::uint32) (values[k].getIntValue() & 0xff);
        colours[(size_t) index] = (colours[(size_t) index] & ~(0xffu << (8 * byte))) | (value << (8 * byte));
    }
    return colours;
}

void loadDiameterBlock (const juce::MemoryBlock& block, std::vector<float>& out)
{
    juce::MemoryInputStream in (block, false);
    const int stored = in.readInt();
    // Only the floats the block holds: the count may be negative, huge or past the block's end.
    const auto available = block.getSize() >= 4 ? (juce::int64) (block.getSize() - 4) / 4 : 0;
    const auto n = (int) std::min<juce::int64> (
        { (juce::int64) std::max (stored, 0), available, (juce::int64) maxHandTintDiameters });
    out.reserve ((size_t) n);
    // Each diameter as the stroke's own: a dab the renderers can allocate, 0 for no number.
    for (int i = 0; i < n; ++i)
        out.push_back (recordNumberInRange (in.readFloat(), 0.0f, maxStrokeDiameter, 0.0f));
}
} // namespace

void SxHandTintStroke::rescale (const SxPoint& toSize, const SxPoint& fromSize)
{
    SxStroke::rescale (toSize, fromSize);
    const float factor = toSize.x / fromSize.x;
    for (auto& d : brushDiameterList)
        d *= factor;
}

void SxHandTintStroke::saveToPropertySet (SxPropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    saveFields (nested);
    nested.setInt ("count", (int) colorMaskColors.size());
    for (size_t i = 0; i < colorMaskColors.size(); ++i)
    {
        const juce::uint32 c = colorMaskColors[i];
        nested.setInt (maskColorKey ((int) i, ".red"), sxpixel::byteOf (c, 1));
        nested.setInt (maskColorKey ((int) i, ".green"), sxpixel::byteOf (c, 2));
        nested.setInt (maskColorKey ((int) i, ".blue"), sxpixel::byteOf (c, 3));
        nested.setInt (maskColorKey ((int) i, ".alpha"), sxpixel::byteOf (c, 0));
    }
    nested.setFloat ("hueVariance", hueVariance);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) brushDiameterList.size());
        for (const float d : brushDiameterList)
            out.writeFloat (d);
        // Zero padding to 8n + 4 bytes, the length every reader of this record has seen.
        for (size_t i = 0; i < brushDiameterList.size(); ++i)
            out.writeInt (0);
    }
    nested.setString ("brushDiameterList", block.toBase64Encoding());
    set.setChildPlist (key, nested);
}

bool SxHandTintStroke::loadFromPropertySet (const SxPropertySet& set, const juce::String& key)
{
    const auto xml = set.getXmlValue (key);
    if (xml == nullptr)
        return true;
    SxPropertySet nested;
    nested.loadFromPlist (*xml);
    if (! loadFields (nested))
        return false;

    const int storedCount = std::clamp (nested.getIntValue ("count", 0), 0, maxHandTintMaskColors);
    colorMaskColors = carriedMaskColors (nested, storedCount);
    hueVariance = recordFloat (nested, "hueVariance", 0.0f, 0.0f, 1.0f);

    brushDiameterList.clear();
    const juce::String text = nested.getValue ("brushDiameterList", {});
    juce::MemoryBlock block;
    if (text.isNotEmpty() && decodeMemoryBlockText (text, block))
        loadDiameterBlock (block, brushDiameterList);
    else
        brushDiameterList.assign (mLine.size(), mDiameter);
    return true;
}
