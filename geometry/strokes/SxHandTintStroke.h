#pragma once
// The stroke record of hand tinting: a paint stroke together with the colour selection in force
// while it was drawn and the brush diameter at each of its points.
#include "geometry/strokes/PointListBlocks.h"
#include "geometry/strokes/SxStroke.h"
#include <JuceHeader.h>
#include <vector>

class SxPropertySet;

// The most mask colours and diameters a saved stroke may hold; larger stored counts are cut to
// these (and before that to what the stored text actually carries). A colour selection is a few
// picked colours, and each colour costs four keys of a property set, whose lookups are linear;
// the diameters, one per point, share the point list's limit.
constexpr int maxHandTintMaskColors = 256;
constexpr int maxHandTintDiameters = maxSavedPointListPoints;

// Styles: 0 paints the chosen colour, 1 erases, 2 paints the picture's own unedited colour.
class SxHandTintStroke : public SxStroke
{
public:
    SxHandTintStroke() = default;
    SxHandTintStroke (const SxHandTintStroke&) = default;
    SxHandTintStroke& operator= (const SxHandTintStroke&) = default;
    SxHandTintStroke (SxHandTintStroke&&) = default;
    SxHandTintStroke& operator= (SxHandTintStroke&&) = default;
    ~SxHandTintStroke() override = default;

    // The stroke's rescale, then every recorded diameter scaled by toSize.x / fromSize.x.
    void rescale (const SxPoint& toSize, const SxPoint& fromSize) override;
    // The stroke's keys, then "count", "colorMaskColor<i>.red" / ".green" / ".blue" / ".alpha",
    // "hueVariance" and "brushDiameterList": a little-endian block of the entry count n, the n
    // floats and n x 4 zero bytes (8n + 4 bytes, the length older readers expect), as the
    // framework's base-64 text.
    void saveToPropertySet (SxPropertySet& set, const juce::String& key) const override;
    // Reads the keys back (missing mask colour bytes 0, variance 0). Without a diameter block, or
    // with one that does not decode, every point gets the loaded diameter. Stored counts are cut to
    // the colours and floats the text holds, so a crafted count never costs more than the text's
    // own length. Without a document under key the stroke is left as it was; false, the stroke
    // unchanged, when the stored point list is damaged.
    bool loadFromPropertySet (const SxPropertySet& set, const juce::String& key) override;

    // Pixel words, alpha in the lowest byte then red, green, blue.
    std::vector<juce::uint32> colorMaskColors;
    float hueVariance = 0.0f;
    // One entry per point of the line as it was recorded.
    std::vector<float> brushDiameterList;
};

using SxHandTintStrokeList = std::vector<SxHandTintStroke>;
