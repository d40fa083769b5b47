/*
 * Moves a stroke to and from a property set, scales it to another document size, and gives lists
 * of strokes a new order and colours taken from a picture. Saving and loading each go through one
 * shared field routine on a nested set, so a derived record can put its own keys beside them.
 * Reordering draws from the thread's effect generator, so its result depends on earlier draws
 * unless a seed is set first.
 */
#include "geometry/strokes/SxStroke.h"
#include "geometry/strokes/PointListBlocks.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <utility>

SxStroke::SxStroke (SxPointList& line, juce::uint32 color, float opacity)
    : mLine (std::move (line))
    , mColor (color)
    , mOpacity (opacity)
{
    // Moving from a list may leave its contents unspecified; the clear is what makes the caller's
    // list reliably empty.
    line.clear();
}

void SxStroke::rescale (const SxPoint& toSize, const SxPoint& fromSize)
{
    rescalePointList (mLine, toSize, fromSize, 1);
    // One diameter cannot follow a stretch that differs by axis, so the width ratio decides: from
    // 100 x 100 to 200 x 300, a diameter of 10 becomes 20.
    mDiameter = toSize.x / fromSize.x * mDiameter;
}

void SxStroke::saveToPropertySet (SxPropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    saveFields (nested);
    set.setChildPlist (key, nested);
}

void SxStroke::saveFields (SxPropertySet& nested) const
{
    savePointList (nested, "mLine", mLine);
    nested.setInt ("mColor.red", sxpixel::byteOf (mColor, 1));
    nested.setInt ("mColor.green", sxpixel::byteOf (mColor, 2));
    nested.setInt ("mColor.blue", sxpixel::byteOf (mColor, 3));
    nested.setInt ("mColor.alpha", sxpixel::byteOf (mColor, 0));
    nested.setFloat ("mOpacity", mOpacity);
    nested.setFloat ("mDiameter", mDiameter);
    nested.setFloat ("mSoftness", mSoftness);
    nested.setInt ("strokeStyle", strokeStyle);
}

bool SxStroke::loadFromPropertySet (const SxPropertySet& set, const juce::String& key)
{
    const auto xml = set.getXmlValue (key);
    if (xml == nullptr)
        return true;
    SxPropertySet nested;
    nested.loadFromPlist (*xml);
    return loadFields (nested);
}

bool SxStroke::loadFields (const SxPropertySet& nested)
{
    // A damaged point list refuses the whole record, so a bad file never leaves half a stroke.
    SxPointList line;
    if (! loadPointList (nested, "mLine", line))
        return false;
    for (auto& p : line)
        limitRecordPoint (p);
    // The points are limited in the local list first, and the member is replaced only once nothing
    // further can refuse the record.
    mLine = std::move (line);
    // Colour values outside a byte keep their low eight bits, as they always have.
    const auto byteAt = [&nested] (const char* name) { return nested.getIntValue (name, 255) & 0xff; };
    mColor = sxpixel::makeWord (byteAt ("mColor.alpha"), byteAt ("mColor.red"), byteAt ("mColor.green"),
                                byteAt ("mColor.blue"));
    // Opacities above 1 are levels on the 0..255 scale. A diameter is limited to a dab the
    // renderers can allocate.
    mOpacity = recordFloat (nested, "mOpacity", 1.0f, 0.0f, 255.0f);
    mDiameter = recordFloat (nested, "mDiameter", 50.0f, 0.0f, maxStrokeDiameter);
    mSoftness = recordFloat (nested, "mSoftness", 1.0f, 0.0f, 1.0f);
    strokeStyle = nested.getIntValue ("strokeStyle", 0);
    return true;
}

void reorderStrokes (SxStrokeList& strokes)
{
    const int n = (int) strokes.size();
    if (n < 2)
        return;
    for (int i = 0; i < n - 1; ++i)
    {
        // A draw is spent even when i and j coincide, so a list of n strokes uses n - 1 draws.
        // With n = 4, r = 0.9 gives trunc(2.6) = 2, while any r below 0.5 gives 0.
        const float r = nextGlobalRandomFloat();
        const int j = std::max ((int) (r * (float) n - 1.0f), 0);
        if (j != i)
            std::swap (strokes[(size_t) i], strokes[(size_t) j]);
    }
}

void shuffleStrokes (SxStrokeList& strokes, int seed)
{
    seedGlobalRandom (seed);
    reorderStrokes (strokes);
}

juce::uint32 pixelUnder (const SxImageRgbaBytes& picture, float x, float y) noexcept
{
    // Coordinates between -1 and 0 truncate to 0 and so count as inside. The negated test also
    // turns away NaN, which fails every comparison.
    if (! (x > -1.0f && y > -1.0f && x < (float) picture.width && y < (float) picture.height))
        return 0;
    return picture.getPixel ((int) x, (int) y);
}

juce::uint32 pixelNearest (const SxImageRgbaBytes& picture, float x, float y) noexcept
{
    if (picture.width <= 0 || picture.height <= 0)
        return 0;
    // Truncation first (toward zero), then the clamp, so that -5.7 reads column 0. Coordinates
    // beyond the int range clamp without an undefined conversion.
    const auto toColumn = [] (float v, int size)
    {
        if (! (v >= 0.0f))
            return 0;
        if (v >= (float) size)
            return size - 1;
        return std::min ((int) v, size - 1);
    };
    return picture.getPixel (toColumn (x, picture.width), toColumn (y, picture.height));
}

void sampleStrokeColors (const SxImageRgbaBytes& picture, SxStrokeList& strokes)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    for (auto& stroke : strokes)
    {
        const size_t count = stroke.mLine.size();
        if (count == 0)
            continue;
        // Five points give index 2, four also give 2, and one gives 0. The pixel word replaces the
        // whole colour, alpha included, but not the stroke's opacity.
        const SxPoint& p = stroke.mLine[(size_t) ((float) count * 0.5f)];
        stroke.mColor = pixelNearest (picture, p.x, p.y);
    }
}
