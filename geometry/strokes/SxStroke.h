#pragma once
// The paint-stroke record of the brushes and stroke renderers, and two small operations on lists
// of strokes: a seeded reordering and colour sampling from a picture.
#include "imagecore/pixels/SxPointList.h"
#include <JuceHeader.h>
#include <vector>

class SxImageRgbaBytes;
class SxPropertySet;

// A path of points painted with one colour, opacity, brush diameter and softness. Held by value in
// stroke lists, so copies carry the whole point list. Each point's weight scales what the dab at
// that point adds or removes.
class SxStroke
{
public:
    SxStroke() = default;
    // Takes over the points (line is empty afterwards); diameter and softness keep their defaults.
    SxStroke (SxPointList& line, juce::uint32 color, float opacity);
    SxStroke (const SxStroke&) = default;
    SxStroke& operator= (const SxStroke&) = default;
    SxStroke (SxStroke&&) = default;
    SxStroke& operator= (SxStroke&&) = default;
    virtual ~SxStroke() = default;

    // Maps every point from a document of fromSize to one of toSize (each axis stretched) and
    // scales the diameter by toSize.x / fromSize.x. fromSize must not be zero on either axis.
    virtual void rescale (const SxPoint& toSize, const SxPoint& fromSize);
    // A nested set with "mLine" (the point-list block), "mColor.red", "mColor.green",
    // "mColor.blue", "mColor.alpha", "mOpacity", "mDiameter", "mSoftness" and "strokeStyle",
    // stored under key as property-list text.
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key) const;
    // Reads the keys back when key holds a document (absent keys: colour 255s, opacity 1,
    // diameter 50, softness 1, style 0); otherwise the stroke is left as it was. Returns false, the
    // stroke unchanged, when the stored point list is refused as damaged. Numbers are held to
    // their ranges (opacity 0..255, diameter 0..maxStrokeDiameter, softness 0..1, points as
    // limitRecordPoint); one that is no number takes its absent value.
    virtual bool loadFromPropertySet (const SxPropertySet& set, const juce::String& key);

    void setDiameter (float d) noexcept { mDiameter = d; }
    float getDiameter() const noexcept { return mDiameter; }
    void setSoftness (float s) noexcept { mSoftness = s; }
    float getSoftness() const noexcept { return mSoftness; }
    void setOpacity (float o) noexcept { mOpacity = o; }
    float getOpacity() const noexcept { return mOpacity; }
    void setColor (juce::uint32 c) noexcept { mColor = c; }
    juce::uint32 getColor() const noexcept { return mColor; }

    SxPointList mLine;
    // A pixel word: alpha in the lowest byte, then red, green, blue.
    juce::uint32 mColor = 0xffffffffu;
    // Painting a mask: up to 1 a fraction of full strength, above 1 a level on the 0..255 scale.
    // Erasing: scales what is removed.
    float mOpacity = 1.0f;
    float mDiameter = 10.0f;
    float mSoftness = 1.0f;
    // 1 erases a mask; every other value paints.
    int strokeStyle = 0;

protected:
    // The keys of the nested set alone, for records that add their own keys to the same set.
    void saveFields (SxPropertySet& nested) const;
    // False, the stroke unchanged, when the point list is refused.
    bool loadFields (const SxPropertySet& nested);
};

using SxStrokeList = std::vector<SxStroke>;

// The largest brush diameter a saved stroke may ask for, in pixels: far beyond any brush the tools
// record, and a dab the stroke renderers can always allocate.
inline constexpr float maxStrokeDiameter = 4096.0f;

// Reorders the list in place from this thread's effect generator as it stands: for each i below
// n - 1 one draw r and a swap of strokes i and max(trunc(r * n - 1), 0). Not a uniform shuffle:
// the last stroke never moves, and lists of two are never reordered.
void reorderStrokes (SxStrokeList& strokes);
// reorderStrokes after seeding this thread's effect generator with seed.
void shuffleStrokes (SxStrokeList& strokes, int seed);

// The picture's pixel under (trunc(x), trunc(y)); 0 outside it, also far outside (no float-to-int
// overflow) and for an empty picture.
juce::uint32 pixelUnder (const SxImageRgbaBytes& picture, float x, float y) noexcept;
// The same with the point first kept inside the picture: truncated, then clamped, so -5.7 reads
// column 0 (NaN too); 0 for an empty picture.
juce::uint32 pixelNearest (const SxImageRgbaBytes& picture, float x, float y) noexcept;

// Each stroke's colour becomes the picture's pixel under its middle point (point trunc(n * 0.5)),
// its coordinates truncated and clamped into the picture. Strokes without points keep theirs.
void sampleStrokeColors (const SxImageRgbaBytes& picture, SxStrokeList& strokes);
