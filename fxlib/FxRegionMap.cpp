/*
 * Turns a label image into a table of pixel regions, snaps each region's mean colour to a palette,
 * and can then join regions of equal colour and paint them. buildRegionMap drives the steps in a
 * fixed order: computeMeans fills the means from the pixel lists, matchPalette replaces them with
 * exact palette colours, and render relies on that exactness to group regions. The regions and
 * neighbours tables share one label as key, while the labels list sets the order in which regions
 * are walked. Merging by adjacency is a separate path, in which mergeUniformNeighbours picks the
 * pairs and mergeRegions keeps the three members in step.
 */
#include "fxlib/FxRegionMap.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>

namespace
{
// Packs bytes 1 to 3 of the word into 24 bits, so byte 0 never affects a label. Bytes (0, 2, 5)
// give 2 * 256 + 5 = 517.
inline juce::int32 regionLabelOf (juce::uint32 w) noexcept
{
    return (juce::int32) (sxpixel::byteOf (w, 1) * 65536 + sxpixel::byteOf (w, 2) * 256 + sxpixel::byteOf (w, 3));
}

// The mask drops the lowest eight bits, so words that differ only there count as the same colour.
inline bool regionSameColour (juce::uint32 a, juce::uint32 b) noexcept
{
    return (a & 0xffffff00u) == (b & 0xffffff00u);
}

// Sorts in place; the storing is left to setNeighbours.
void regionSortedStore (std::vector<juce::int32>& list)
{
    std::sort (list.begin(), list.end());
}

void regionRemoveAll (std::vector<juce::int32>& list, juce::int32 value)
{
    list.erase (std::remove (list.begin(), list.end(), value), list.end());
}

// A linear search, because mergeRegions also asks it about lists that have been edited and are not
// sorted again yet.
inline bool regionContains (const std::vector<juce::int32>& list, juce::int32 value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}
} // namespace

void LabelRegion::bounds (int& x, int& y, int& width, int& height) const
{
    pixelListBounds (pixels, x, y, width, height);
}

void pixelListBounds (const std::vector<std::pair<juce::int32, juce::int32>>& list, int& x, int& y, int& width,
                      int& height)
{
    // An empty list gives four zeros; a width of 0 tells it apart from a single pixel at (0, 0),
    // whose width is 1.
    if (list.empty())
    {
        x = y = width = height = 0;
        return;
    }
    int minX = list.front().first, maxX = minX, minY = list.front().second, maxY = minY;
    for (const auto& p : list)
    {
        minX = std::min (minX, p.first);
        maxX = std::max (maxX, p.first);
        minY = std::min (minY, p.second);
        maxY = std::max (maxY, p.second);
    }
    x = minX;
    y = minY;
    // Both end columns count, hence the + 1: pixels (3, 5) and (6, 2) give x 3, y 2, width 4 and
    // height 4.
    width = maxX - minX + 1;
    height = maxY - minY + 1;
}

bool largerRegionFirst (const LabelRegion* a, const LabelRegion* b)
{
    if (a->pixels.size() != b->pixels.size())
        return a->pixels.size() > b->pixels.size();
    // The label breaks ties, so regions with distinct labels have one definite order however
    // std::sort treats equal elements.
    return a->label < b->label;
}

bool brighterRegionFirst (const LabelRegion* a, const LabelRegion* b)
{
    // Weighted root of the squared channels, scaled to 0..1: pure green gives about 0.83 and pure
    // red about 0.49, so green sorts first. Equal brightness returns false both ways, which leaves
    // such a pair unordered.
    const auto brightness = [] (const LabelRegion* r)
    {
        const float red = r->meanRed / 255.0f, green = r->meanGreen / 255.0f, blue = r->meanBlue / 255.0f;
        return (float) std::sqrt (0.241 * (double) (red * red) + 0.691 * (double) (green * green) +
                                  0.068 * (double) (blue * blue));
    };
    return brightness (a) > brightness (b);
}

// The images come in a different order here than in buildRegionMap: output first, then colour,
// then labels. buildRegionMap starts from a default-constructed map, so the call does not come
// back to this constructor.
RegionMap::RegionMap (SxImageRgbaBytes& output, const SxImageRgbaBytes& colour, SxImageRgbaBytes& labelImage,
                      const std::vector<juce::uint32>& palette, bool paint, bool merge, juce::int32 seed)
{
    *this = buildRegionMap (colour, labelImage, output, palette, paint, merge, seed);
}

// Expects a map without regions, since pixels are added to records already in the table. It also
// expects raw labels: running it on an image it has rewritten would shift the keys by one again.
bool RegionMap::buildFromLabels (SxImageRgbaBytes& labelImage)
{
    for (int y = 0; y < labelImage.height; ++y)
        for (int x = 0; x < labelImage.width; ++x)
        {
            const juce::uint32 w = labelImage.getPixel (x, y);
            juce::int32 v = regionLabelOf (w);
            // Without this, white plus 1 would be 0x1000000, which needs a 25th bit and would be
            // written back as 0. White therefore shares the key 0xFEFEFF with the colour (254,
            // 254, 254).
            if (v == 0xFFFFFF)
                v = 0xFEFEFE;
            const juce::int32 key = v + 1;
            // The key goes back in the same byte order that regionLabelOf reads, with alpha kept:
            // label (0, 1, 255) is 511, its key 512 is stored as (0, 2, 0).
            labelImage.setPixel (
                sxpixel::makeWord (sxpixel::alphaOf (w), (key >> 16) & 0xff, (key >> 8) & 0xff, key & 0xff), x, y);
            auto& record = regions[key];
            if (record == nullptr)
                record = std::make_shared<LabelRegion> (key);
            record->addPixel (x, y);
        }
    labels.clear();
    for (const auto& entry : regions)
        labels.push_back (entry.first); // the table is ordered, so the list is ascending
    return findNeighbours (labelImage);
}

// Needs labels to be filled already, because only listed labels get an entry. All eight directions
// are tested from each pixel, so if a lists b then b lists a; mergeRegions depends on that
// symmetry.
bool RegionMap::findNeighbours (const SxImageRgbaBytes& labelImage)
{
    static constexpr int offsets[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 },
                                           { 1, 0 },   { -1, 1 }, { 0, 1 },  { 1, 1 } };
    std::map<juce::int32, std::vector<juce::int32>> working;
    for (int y = 0; y < labelImage.height; ++y)
        for (int x = 0; x < labelImage.width; ++x)
        {
            const juce::int32 a = regionLabelOf (labelImage.getPixel (x, y));
            std::vector<juce::int32>* list = nullptr;
            for (const auto& o : offsets)
            {
                const int nx = x + o[0], ny = y + o[1];
                if (nx < 0 || ny < 0 || nx >= labelImage.width || ny >= labelImage.height)
                    continue;
                const juce::int32 b = regionLabelOf (labelImage.getPixel (nx, ny));
                if (b == a)
                    continue;
                // The entry is looked up at most once per pixel, and only when a differing
                // neighbour turns up. Inserting into a std::map does not move its elements, so the
                // pointer stays valid.
                if (list == nullptr)
                    list = &working[a];
                if (! regionContains (*list, b))
                    list->push_back (b);
            }
        }
    for (auto label : labels)
    {
        auto found = working.find (label);
        // A region that touches no other, such as one filling the whole image, gets an empty list.
        setNeighbours (label, found == working.end() ? std::vector<juce::int32>() : std::move (found->second));
    }
    return true;
}

LabelRegion* RegionMap::region (juce::int32 label) const
{
    const auto found = regions.find (label);
    return found == regions.end() ? nullptr : found->second.get();
}

std::vector<juce::int32> RegionMap::neighboursOf (juce::int32 label) const
{
    const auto found = neighbours.find (label);
    return found == neighbours.end() ? std::vector<juce::int32>() : found->second;
}

void RegionMap::setNeighbours (juce::int32 label, std::vector<juce::int32> list)
{
    regionSortedStore (list);
    neighbours[label] = std::move (list);
}

// Reads the colour image at label image coordinates without a range check here, so it must cover
// the same area.
void RegionMap::computeMeans (const SxImageRgbaBytes& colour)
{
    for (auto label : labels)
    {
        LabelRegion* r = region (label);
        if (r == nullptr || r->pixels.empty())
            continue;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        for (const auto& p : r->pixels)
        {
            const juce::uint32 w = colour.getPixel (p.first, p.second);
            red += (float) sxpixel::byteOf (w, 1);
            green += (float) sxpixel::byteOf (w, 2);
            blue += (float) sxpixel::byteOf (w, 3);
        }
        const float count = (float) r->pixels.size();
        r->meanRed = red / count;
        r->meanGreen = green / count;
        r->meanBlue = blue / count;
    }
}

void RegionMap::matchPalette (const std::vector<juce::uint32>& palette)
{
    if (palette.empty())
        return;
    for (auto label : labels)
    {
        LabelRegion* r = region (label);
        if (r == nullptr)
            continue;
        // Larger than the greatest possible distance, about 441.7 between black and white, so the
        // first palette entry always replaces it.
        float best = (float) 0xFFFF;
        juce::uint32 chosen = palette.front();
        for (auto c : palette)
        {
            const float dr = (float) sxpixel::byteOf (c, 1) - r->meanRed,
                        dg = (float) sxpixel::byteOf (c, 2) - r->meanGreen,
                        db = (float) sxpixel::byteOf (c, 3) - r->meanBlue;
            const float d = std::sqrt (dr * dr + dg * dg + db * db);
            // The strict comparison keeps the earlier entry on a tie: for a red mean of 100 with
            // the other channels equal, reds 90 and 110 are both 10 away and the one listed first
            // wins.
            if (d < best)
            {
                best = d;
                chosen = c;
            }
        }
        // The mean becomes whole byte values, which float holds exactly.
        r->meanRed = (float) sxpixel::byteOf (chosen, 1);
        r->meanGreen = (float) sxpixel::byteOf (chosen, 2);
        r->meanBlue = (float) sxpixel::byteOf (chosen, 3);
    }
}

void RegionMap::render (SxImageRgbaBytes& output, const std::vector<juce::uint32>& palette, bool paint, bool merge)
{
    if (merge)
    {
        // A repeated palette colour would build a second region of the same label.
        std::vector<juce::uint32> distinct;
        for (auto c : palette)
            if (std::none_of (distinct.begin(), distinct.end(),
                              [c] (juce::uint32 d) { return regionSameColour (c, d); }))
                distinct.push_back (c);
        std::map<juce::int32, std::shared_ptr<LabelRegion>> merged;
        std::vector<juce::int32> mergedLabels;
        for (auto c : distinct)
        {
            const float red = (float) sxpixel::byteOf (c, 1), green = (float) sxpixel::byteOf (c, 2),
                        blue = (float) sxpixel::byteOf (c, 3);
            std::shared_ptr<LabelRegion> joined;
            for (const auto& entry : regions)
            {
                const LabelRegion& r = *entry.second;
                // Exact float comparison works only because matchPalette copied these values from
                // the palette; means straight from computeMeans would rarely match and their
                // regions would be dropped.
                if (r.meanRed != red || r.meanGreen != green || r.meanBlue != blue)
                    continue;
                if (joined == nullptr)
                {
                    // Pixels are gathered in a new record, so records shared with a copy of the
                    // map keep their own pixels. The table is walked in ascending order, so the
                    // smallest label of the group is kept.
                    joined = std::make_shared<LabelRegion> (r.label);
                    joined->meanRed = r.meanRed;
                    joined->meanGreen = r.meanGreen;
                    joined->meanBlue = r.meanBlue;
                }
                joined->pixels.insert (joined->pixels.end(), r.pixels.begin(), r.pixels.end());
            }
            if (joined != nullptr)
            {
                mergedLabels.push_back (joined->label);
                // std::move is only a cast here; the label is read for the key before the
                // assignment empties joined.
                merged[joined->label] = std::move (joined);
            }
        }
        clearRegions();
        regions = std::move (merged);
        labels = std::move (mergedLabels);
    }
    if (paint)
        for (auto label : labels)
        {
            const LabelRegion* r = region (label);
            if (r == nullptr)
                continue;
            const juce::uint32 w =
                sxpixel::makeWord (255, sxpixel::truncToByte (r->meanRed), sxpixel::truncToByte (r->meanGreen),
                                   sxpixel::truncToByte (r->meanBlue));
            for (const auto& p : r->pixels)
                if ((unsigned) p.first < (unsigned) output.width && (unsigned) p.second < (unsigned) output.height)
                    output.setPixel (w, p.first, p.second);
        }
}

// Works on the tables only: the label image still carries the absorbed key afterwards, and the
// keeper's mean is not recomputed.
void RegionMap::mergeRegions (const RegionPair& pair)
{
    auto keeperEntry = regions.find (pair.first), absorbedEntry = regions.find (pair.second);
    if (keeperEntry == regions.end() || absorbedEntry == regions.end() || pair.first == pair.second)
        return;
    // Shared copies keep both records alive until the end, even after b leaves the table.
    // RegionPair puts the smaller label first and the swap needs strictly fewer pixels, so on
    // equal counts the smaller label stays.
    std::shared_ptr<LabelRegion> a = keeperEntry->second, b = absorbedEntry->second;
    if (a->pixels.size() < b->pixels.size())
        std::swap (a, b);
    const juce::int32 aLabel = a->label, bLabel = b->label;

    a->pixels.insert (a->pixels.end(), b->pixels.begin(), b->pixels.end());
    b->pixels.clear();
    const auto inLabels = std::find (labels.begin(), labels.end(), bLabel);
    if (inLabels != labels.end())
        labels.erase (inLabels);

    // Rewires the neighbours so that the lists stay symmetric and nobody refers to b. Say a = 3
    // lists {5, 8} and b = 5 lists {3, 9}: a drops 5, 9 swaps 5 for 3, and a ends with {8, 9}.
    auto aList = neighboursOf (aLabel);
    regionRemoveAll (aList, bLabel);
    for (auto c : neighboursOf (bLabel))
    {
        if (c == aLabel)
            continue;
        auto cList = neighboursOf (c);
        regionRemoveAll (cList, bLabel);
        // If c does not list a, then by symmetry a does not list c, so one test settles both
        // additions and prevents duplicates.
        if (! regionContains (cList, aLabel))
        {
            cList.push_back (aLabel);
            aList.push_back (c);
        }
        setNeighbours (c, std::move (cList));
    }
    setNeighbours (aLabel, std::move (aList));
    neighbours.erase (bLabel);

    if (! b->firstExtra.empty())
        a->firstExtra.insert (a->firstExtra.end(), b->firstExtra.begin(), b->firstExtra.end());
    if (! b->secondExtra.empty())
        a->secondExtra.insert (a->secondExtra.end(), b->secondExtra.begin(), b->secondExtra.end());
    regions.erase (bLabel);
}

void RegionMap::mergeUniformNeighbours (const SxImageRgbaBytes& colour)
{
    // Candidates are collected first because each merge removes an entry from labels, which would
    // upset a loop over it.
    std::vector<juce::int32> flat;
    for (auto label : labels)
        if (region (label) != nullptr && isUniform (colour, label))
            flat.push_back (label);
    for (auto a : flat)
    {
        // An earlier merge may already have absorbed this label.
        if (region (a) == nullptr)
            continue;
        // Walks a copy, as mergeRegions rewrites the stored list. Neighbours that a gains on the
        // way are not visited in this walk.
        for (auto c : neighboursOf (a))
        {
            const LabelRegion* keeper = region (a);
            if (keeper != nullptr && isUniformWith (colour, *keeper, c))
                mergeRegions (RegionPair (a, c));
            // The larger region survives a merge, so a itself may be the one that went; its pixels
            // then belong to c.
            if (region (a) == nullptr)
                break;
        }
    }
}

bool RegionMap::isUniform (const SxImageRgbaBytes& image, juce::int32 label) const
{
    const LabelRegion* r = region (label);
    if (r == nullptr || r->pixels.empty())
        return false;
    const juce::uint32 first = image.getPixel (r->pixels.front().first, r->pixels.front().second);
    return std::all_of (r->pixels.begin(), r->pixels.end(),
                        [&] (const auto& p) { return regionSameColour (image.getPixel (p.first, p.second), first); });
}

// Only r's first pixel is compared, so r should be flat itself; mergeUniformNeighbours ensures
// this by starting from labels that passed isUniform.
bool RegionMap::isUniformWith (const SxImageRgbaBytes& image, const LabelRegion& r, juce::int32 c) const
{
    const LabelRegion* other = region (c);
    if (other == nullptr || r.pixels.empty())
        return false;
    const juce::uint32 first = image.getPixel (r.pixels.front().first, r.pixels.front().second);
    return std::all_of (other->pixels.begin(), other->pixels.end(),
                        [&] (const auto& p) { return regionSameColour (image.getPixel (p.first, p.second), first); });
}

// True for an empty list. After buildFromLabels the image carries keys, so the label to pass is
// the key, not the original colour value.
bool RegionMap::holdsLabel (const SxImageRgbaBytes& image, juce::int32 label,
                            const std::vector<std::pair<juce::int32, juce::int32>>& pixels)
{
    return std::all_of (pixels.begin(), pixels.end(),
                        [&] (const auto& p) { return regionLabelOf (image.getPixel (p.first, p.second)) == label; });
}

// Labels without a region drop out of the list.
void RegionMap::sortLabelsBySize()
{
    std::vector<const LabelRegion*> ordered;
    for (auto label : labels)
        if (const LabelRegion* r = region (label))
            ordered.push_back (r);
    std::sort (ordered.begin(), ordered.end(), largerRegionFirst);
    labels.clear();
    for (const auto* r : ordered)
        labels.push_back (r->label);
}

// Releases this map's hold only: records shared with another map live on, and labels and
// neighbours stay as they are.
void RegionMap::clearRegions()
{
    regions.clear();
}

RegionMap buildRegionMap (const SxImageRgbaBytes& colour, SxImageRgbaBytes& labelImage, SxImageRgbaBytes& output,
                          const std::vector<juce::uint32>& palette, bool paint, bool merge, juce::int32 seed)
{
    RegionMap map;
    map.buildFromLabels (labelImage);
    // Happens with an empty palette too: the caller then gets a blank output and a map with
    // regions and neighbours but means of 0.
    output.clear();
    crtSrand ((unsigned int) seed);
    if (! palette.empty())
    {
        map.computeMeans (colour);
        map.matchPalette (palette);
        map.render (output, palette, paint, merge);
    }
    return map;
}
