// libFuzzer target for the hand-tint stroke records as layers keep them: a property-list text
// whose values "stroke0" .. "stroke7" are the strokes' nested sets (themselves property-list text
// holding the point-list block and the diameter block). The first byte picks whether the bytes are
// that outer set or one stroke's nested set. Whatever loads must hold no more than the text
// carries and must write out and read back as the same record.
#include <JuceHeader.h>

#include "geometry/strokes/SxHandTintStroke.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxPropertySet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0);
}

void loadStroke (const SxPropertySet& set, const juce::String& key, size_t inputSize)
{
    // A refused record, and a set without a document under the key, leave the stroke as it was.
    SxHandTintStroke earlier;
    earlier.colorMaskColors = { 1u, 2u };
    earlier.brushDiameterList = { 3.0f };
    if (! earlier.loadFromPropertySet (set, key) || set.getXmlValue (key) == nullptr)
    {
        check (earlier.colorMaskColors.size() == 2 && earlier.brushDiameterList.size() == 1 && earlier.mLine.empty());
        return;
    }

    SxHandTintStroke stroke;
    check (stroke.loadFromPropertySet (set, key));
    // Each colour needs a key of its own in the text and each float more than one character of
    // it (a point more than that), whatever the stored counts claim.
    check (stroke.colorMaskColors.size() <= (size_t) maxHandTintMaskColors);
    check (stroke.colorMaskColors.size() <= inputSize);
    check (stroke.mLine.size() <= inputSize);
    check (stroke.brushDiameterList.size() <= inputSize);

    SxPropertySet written;
    stroke.saveToPropertySet (written, "again");
    SxHandTintStroke reloaded;
    check (reloaded.loadFromPropertySet (written, "again"));
    check (sameBits (reloaded.colorMaskColors, stroke.colorMaskColors));
    check (sameBits (reloaded.brushDiameterList, stroke.brushDiameterList));
    check (sameBits (reloaded.mLine, stroke.mLine));
    check (reloaded.mColor == stroke.mColor && reloaded.strokeStyle == stroke.strokeStyle);

    // Rescaling keeps one diameter per recorded entry.
    reloaded.rescale (SxPoint (500.0f, 400.0f), SxPoint (1000.0f, 800.0f));
    check (reloaded.brushDiameterList.size() == stroke.brushDiameterList.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool oneStroke = (data[0] & 1) != 0;
    ++data;
    --size;
    const juce::String text = juce::String::createStringFromData (data, (int) size);

    if (oneStroke)
    {
        SxPropertySet outer;
        outer.setString ("stroke", text);
        loadStroke (outer, "stroke", size);
        return 0;
    }

    const auto xml = parsePlistText (text);
    if (xml == nullptr)
        return 0;
    SxPropertySet outer;
    outer.loadFromPlist (*xml);
    for (int i = 0; i < 8; ++i)
        loadStroke (outer, "stroke" + juce::String (i), size);
    return 0;
}
