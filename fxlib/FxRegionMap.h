#pragma once
// Region maps: a label image (every distinct colour marks one region, such as the painted output of
// a segmentation) turned into a table of regions with their pixels, mean colours in a colour image
// and 8-connected neighbours, then snapped onto a palette, merged and painted: a posterisation of a
// segmentation onto a palette.
//
// Region records are shared: a copy of a map holds the same records as the map it was copied
// from, and a record lives as long as some map still holds it. The region table iterates in label
// order, so merges and the labels they keep are the same in every run.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct LabelRegion
{
    LabelRegion() = default;
    explicit LabelRegion (juce::int32 regionLabel)
        : label (regionLabel)
    {
    }

    void addPixel (juce::int32 x, juce::int32 y) { pixels.emplace_back (x, y); }
    // Bounding box of the pixels (pixelListBounds); the region must have pixels.
    void bounds (int& x, int& y, int& width, int& height) const;

    // Set by RegionMap::computeMeans and RegionMap::matchPalette; 0 until then.
    float meanRed = 0.0f, meanGreen = 0.0f, meanBlue = 0.0f;
    juce::int32 label = 0;
    std::vector<std::pair<juce::int32, juce::int32>> pixels; // in the order they were added
    // Lists carried along by merges (the absorbed region's are appended to the keeper's); empty in
    // every region built here.
    std::vector<juce::int32> firstExtra, secondExtra;
    // Absent in every region built here.
    std::unique_ptr<std::map<juce::int32, std::vector<juce::int32>>> table;
};

// Two labels, the smaller first.
struct RegionPair
{
    RegionPair (juce::int32 a, juce::int32 b)
        : first (std::min (a, b))
        , second (std::max (a, b))
    {
    }
    juce::int32 first, second;
};

// min x, min y, max x - min x + 1, max y - min y + 1 of a list that is not empty.
void pixelListBounds (const std::vector<std::pair<juce::int32, juce::int32>>& list, int& x, int& y, int& width,
                      int& height);
// More pixels first; equal counts, smaller label first.
bool largerRegionFirst (const LabelRegion* a, const LabelRegion* b);
// Brighter mean colour first (sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2) of the mean / 255).
bool brighterRegionFirst (const LabelRegion* a, const LabelRegion* b);

class RegionMap
{
public:
    RegionMap() = default;
    // The map buildRegionMap builds.
    RegionMap (SxImageRgbaBytes& output, const SxImageRgbaBytes& colour, SxImageRgbaBytes& labelImage,
               const std::vector<juce::uint32>& palette, bool paint, bool merge, juce::int32 seed);

    // Every pixel's label red * 65536 + green * 256 + blue, white taken as (254, 254, 254), plus 1
    // is its key (black 1); the label image is rewritten to carry the keys, the regions and the
    // ascending label list are built and the neighbours found. Returns true.
    bool buildFromLabels (SxImageRgbaBytes& labelImage);
    // The 8-connected neighbours of every region, from a label image that carries the keys.
    bool findNeighbours (const SxImageRgbaBytes& labelImage);

    // The label's region, or null.
    LabelRegion* region (juce::int32 label) const;
    // A copy of the label's neighbour list (empty when the label has none).
    std::vector<juce::int32> neighboursOf (juce::int32 label) const;
    // Stores the list, sorted ascending, as the label's neighbours.
    void setNeighbours (juce::int32 label, std::vector<juce::int32> list);

    // Each region's mean red, green and blue over its pixels in the colour image.
    void computeMeans (const SxImageRgbaBytes& colour);
    // Each region's mean becomes the nearest palette colour (the first of equally near ones).
    void matchPalette (const std::vector<juce::uint32>& palette);
    // merge: the regions that received one palette colour become one region (the label of the
    // first in label order), regions of no palette colour are dropped and the labels follow the
    // palette's order; a palette's repeated colours count once. paint: every region's pixels are
    // set in output to its mean, opaque.
    void render (SxImageRgbaBytes& output, const std::vector<juce::uint32>& palette, bool paint, bool merge);
    // The smaller region (by pixel count; on equal counts the larger label) is absorbed into the
    // other, whose neighbours take over the absorbed one's. Both labels must have regions.
    void mergeRegions (const RegionPair& pair);
    // Merges every region of one flat colour with its neighbours of that same flat colour.
    void mergeUniformNeighbours (const SxImageRgbaBytes& colour);
    // Whether every pixel of the label's region has, in the image, the colour of its first pixel.
    bool isUniform (const SxImageRgbaBytes& image, juce::int32 label) const;
    // Whether c has a region whose every pixel has the colour that r's first pixel has in the image.
    bool isUniformWith (const SxImageRgbaBytes& image, const LabelRegion& r, juce::int32 c) const;
    // Whether every listed pixel's red * 65536 + green * 256 + blue is the label.
    static bool holdsLabel (const SxImageRgbaBytes& image, juce::int32 label,
                            const std::vector<std::pair<juce::int32, juce::int32>>& pixels);
    // Reorders the labels by largerRegionFirst.
    void sortLabelsBySize();
    // Lets go of every region record.
    void clearRegions();

    std::map<juce::int32, std::shared_ptr<LabelRegion>> regions;
    std::vector<juce::int32> labels;
    std::map<juce::int32, std::vector<juce::int32>> neighbours;
};

// Builds a map from the label image (rewritten to carry its keys), clears output, seeds this
// thread's crtRand with seed, and with a palette of at least one colour computes the means in the
// colour image, matches them to the palette and renders.
RegionMap buildRegionMap (const SxImageRgbaBytes& colour, SxImageRgbaBytes& labelImage, SxImageRgbaBytes& output,
                          const std::vector<juce::uint32>& palette, bool paint, bool merge, juce::int32 seed);
