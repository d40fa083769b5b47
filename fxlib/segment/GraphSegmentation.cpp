#include "fxlib/segment/GraphSegmentation.h"
#include "imagecore/pixels/SeededRandom.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Rows of valuesPerPixel values for a width x height picture of an allowed size.
template <typename T>
void allocateRows (LargeBlockVector<T>& data, std::vector<T*>& rows, int width, int height, size_t valuesPerPixel)
{
    if (! sxImageSizeIsAllowed (width, height))
        throw std::bad_alloc();
    const size_t rowLength = (size_t) width * valuesPerPixel;
    data.assign (rowLength * (size_t) height, T());
    rows.resize ((size_t) height);
    for (size_t y = 0; y < (size_t) height; ++y)
        rows[y] = data.data() + y * rowLength;
}

// A float's bits turned into an unsigned key with the same order (negative values flipped whole,
// positive ones above them). Both zeros get one key, since they compare equal.
juce::uint32 orderedFloatKey (float value) noexcept
{
    if (value == 0.0f)
        value = 0.0f;
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The float a key of orderedFloatKey came from (a negative zero comes back as zero).
float floatFromOrderedKey (juce::uint32 key) noexcept
{
    const juce::uint32 bits = (key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key;
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Sorts words by their high 32 bits; words of equal high halves keep their order. A least-significant-
// digit radix sort is stable by construction and linear in the count.
void radixSortByHighHalf (LargeBlockVector<juce::uint64>& words)
{
    const size_t count = words.size();
    if (count < 2)
        return;
    LargeBlockVector<juce::uint64> scratch (count);
    constexpr int digitBits = 11;
    constexpr size_t digits = (size_t) 1 << digitBits;
    std::vector<size_t> starts (digits + 1);
    for (int shift = 32; shift < 64; shift += digitBits)
    {
        std::fill (starts.begin(), starts.end(), 0);
        for (const juce::uint64 w : words)
            ++starts[((w >> shift) & (digits - 1)) + 1];
        if (starts[1 + ((words[0] >> shift) & (digits - 1))] == count)
            continue; // every word has the same digit here
        for (size_t d = 0; d < digits; ++d)
            starts[d + 1] += starts[d];
        for (const juce::uint64 w : words)
            scratch[starts[(w >> shift) & (digits - 1)]++] = w;
        words.swap (scratch);
    }
}

// Sorts the edges by weight, equal weights keeping their order: (key, position) words are sorted,
// then the edges are moved into that order in place, cycle by cycle, so a second edge array is
// never needed.
void sortEdgesStably (SegmentEdge* edges, size_t count)
{
    if (count < 2)
        return;
    if (count > 0xffffffffu)
    {
        std::stable_sort (edges, edges + count,
                          [] (const SegmentEdge& x, const SegmentEdge& y) { return x.weight < y.weight; });
        return;
    }
    LargeBlockVector<juce::uint64> words (count);
    for (size_t i = 0; i < count; ++i)
        words[i] = ((juce::uint64) orderedFloatKey (edges[i].weight) << 32) | (juce::uint64) i;
    radixSortByHighHalf (words);
    std::vector<bool> placed (count, false);
    for (size_t start = 0; start < count; ++start)
    {
        if (placed[start])
            continue;
        const SegmentEdge first = edges[start];
        size_t at = start;
        for (;;)
        {
            placed[at] = true;
            const auto from = (size_t) (words[at] & 0xffffffffu);
            if (from == start)
            {
                edges[at] = first;
                break;
            }
            edges[at] = edges[from];
            at = from;
        }
    }
}

// The root of x's set, every element on the way pointed at its grandparent. The forest's own find
// rewrites the asked element alone, so a long chain is walked again at every visit; halving the
// path as it is walked keeps the trees flat. The roots, and so every region and colour, are the
// same: only links inside the sets are shorter.
inline size_t findHalving (SegmentUniverse& forest, size_t x) noexcept
{
    SegmentElement* elements = forest.elements.data();
    while (elements[x].parent != x)
    {
        const size_t grandparent = elements[elements[x].parent].parent;
        elements[x].parent = grandparent;
        x = grandparent;
    }
    return x;
}

// The merging pass over edges already in order: edgeAt (i, weight, a, b) gives the i-th.
template <typename EdgeAt>
void mergeAlongEdges (SegmentUniverse& forest, size_t edgeCount, float k, EdgeAt edgeAt)
{
    LargeBlockVector<float> threshold (forest.elementCount, k);
    for (size_t i = 0; i < edgeCount; ++i)
    {
        float weight;
        size_t a, b;
        edgeAt (i, weight, a, b);
        a = findHalving (forest, a);
        b = findHalving (forest, b);
        if (a != b && weight <= threshold[a] && weight <= threshold[b])
        {
            forest.join (a, b);
            // join hangs one root under the other: the one still its own parent is the new root.
            if (forest.elements[a].parent != a)
                a = b;
            threshold[a] = weight + k / (float) forest.elements[a].size;
        }
    }
}

// An image's edges are kept packed in one word each: the weight's ordered key in the high half, and
// pixel * 4 + direction in the low half (directions 0 to (x+1, y), 1 to (x, y+1), 2 to (x+1, y+1),
// 3 to (x+1, y-1)). Pictures are capped, so the low half always holds it; and it grows in the order
// the edges are built, so sorting the words by their high halves keeps equal weights in that order.
static_assert (sxMaxImagePixels * 4 <= ((juce::int64) 1 << 32), "an edge number fits the low half of its word");

// The edges of the smoothed planes, each pixel to (x+1, y), (x, y+1), (x+1, y+1), (x+1, y-1) where
// those exist, in that order.
LargeBlockVector<juce::uint64> buildEdgeWords (const FloatChannel& r, const FloatChannel& g, const FloatChannel& b)
{
    const int w = r.width, h = r.height;
    LargeBlockVector<juce::uint64> words;
    words.reserve ((size_t) w * (size_t) h * 4);
    const auto add = [&] (int x1, int y1, int x2, int y2, juce::uint64 direction)
    {
        const float dr = r.rows[(size_t) y1][x1] - r.rows[(size_t) y2][x2];
        const float dg = g.rows[(size_t) y1][x1] - g.rows[(size_t) y2][x2];
        const float db = b.rows[(size_t) y1][x1] - b.rows[(size_t) y2][x2];
        const float weight = std::sqrt (dg * dg + dr * dr + db * db);
        const juce::uint64 pixel = (juce::uint64) y1 * (juce::uint64) w + (juce::uint64) x1;
        words.push_back (((juce::uint64) orderedFloatKey (weight) << 32) | (pixel * 4 + direction));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (x < w - 1)
                add (x, y, x + 1, y, 0);
            if (y < h - 1)
                add (x, y, x, y + 1, 1);
            if (x < w - 1 && y < h - 1)
                add (x, y, x + 1, y + 1, 2);
            if (x < w - 1 && y > 0)
                add (x, y, x + 1, y - 1, 3);
        }
    return words;
}

std::unique_ptr<SegmentUniverse> segmentWithoutColours (const RgbImage& image, float sigma, float k, int minimumSize,
                                                        int& componentCount)
{
    const int w = image.width, h = image.height;
    std::unique_ptr<FloatChannel> smoothed[3];
    for (int c = 0; c < 3; ++c)
    {
        FloatChannel plane (w, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane.rows[(size_t) y][x] = image.rows[(size_t) y][x * 3 + c];
        smoothed[c] = plane.smooth (sigma);
    }
    auto words = buildEdgeWords (*smoothed[0], *smoothed[1], *smoothed[2]);
    for (auto& plane : smoothed)
        plane.reset();
    radixSortByHighHalf (words);

    const size_t width = (size_t) w;
    const size_t neighbourOffsets[4] = { 1, width, width + 1, 1 - width }; // the last wraps, as intended
    const auto edgeAt = [&] (size_t i, float& weight, size_t& a, size_t& b)
    {
        const juce::uint64 word = words[i];
        const auto number = (size_t) (word & 0xffffffffu);
        weight = floatFromOrderedKey ((juce::uint32) (word >> 32));
        a = number >> 2;
        b = a + neighbourOffsets[number & 3];
    };
    auto forest = std::make_unique<SegmentUniverse> ((size_t) w * (size_t) h);
    mergeAlongEdges (*forest, words.size(), k, edgeAt);
    for (const juce::uint64 word : words)
    {
        const auto number = (size_t) (word & 0xffffffffu);
        const size_t a = findHalving (*forest, number >> 2);
        const size_t b = findHalving (*forest, (number >> 2) + neighbourOffsets[number & 3]);
        if (a != b && ((juce::int64) forest->elements[a].size < minimumSize ||
                       (juce::int64) forest->elements[b].size < minimumSize))
            forest->join (a, b);
    }
    componentCount = (int) forest->setCount;
    return forest;
}

// w * h colours of three crtRand calls each (low bytes red, green, blue).
std::vector<juce::uint8> randomColourTable (size_t count)
{
    std::vector<juce::uint8> table (count * 3);
    for (auto& byte : table)
        byte = (juce::uint8) (crtRand() & 0xff);
    return table;
}

std::unique_ptr<RgbImage> rgbCopyOf (const SxImageRgbaBytes& image)
{
    auto copy = std::make_unique<RgbImage> (image.width, image.height, true);
    for (int y = 0; y < image.height; ++y)
    {
        const juce::uint32* in = image.getLinePointer (y);
        juce::uint8* out = copy->rows[(size_t) y];
        for (int x = 0; x < image.width; ++x)
        {
            out[x * 3] = (juce::uint8) (in[x] >> 8);
            out[x * 3 + 1] = (juce::uint8) (in[x] >> 16);
            out[x * 3 + 2] = (juce::uint8) (in[x] >> 24);
        }
    }
    return copy;
}

void writeRgbBack (const RgbImage& rgb, SxImageRgbaBytes& image)
{
    for (int y = 0; y < image.height; ++y)
    {
        const juce::uint8* in = rgb.rows[(size_t) y];
        juce::uint32* out = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
            out[x] = (out[x] & 0xffu) | ((juce::uint32) in[x * 3] << 8) | ((juce::uint32) in[x * 3 + 1] << 16) |
                     ((juce::uint32) in[x * 3 + 2] << 24);
    }
}

// Truncation toward zero, kept inside int (a size beyond it merges everything anyway).
int truncatedMinimumSize (float minimumSize) noexcept
{
    if (! (minimumSize > (float) INT_MIN))
        return minimumSize != minimumSize ? 0 : INT_MIN;
    if (minimumSize >= 2147483648.0f)
        return INT_MAX;
    return (int) minimumSize;
}
} // namespace

FloatChannel::FloatChannel (int w, int h, bool zeroFill)
    : width (w)
    , height (h)
{
    juce::ignoreUnused (zeroFill);
    allocateRows (data, rows, w, h, 1);
}

RgbImage::RgbImage (int w, int h, bool zeroFill)
    : width (w)
    , height (h)
{
    juce::ignoreUnused (zeroFill);
    allocateRows (data, rows, w, h, 3);
}

std::unique_ptr<FloatChannel> FloatChannel::smooth (float sigma) const
{
    auto mask = gaussianMask (sigma);
    normalizeMask (mask);
    FloatChannel transposed (height, width, false);
    convolveEven (*this, transposed, mask);
    auto out = std::make_unique<FloatChannel> (width, height, false);
    convolveEven (transposed, *out, mask);
    return out;
}

SegmentUniverse::SegmentUniverse (size_t count)
    : setCount (count)
    , elementCount (count)
{
    elements.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        SegmentElement element;
        element.parent = i;
        elements.push_back (element);
    }
}

size_t SegmentUniverse::find (size_t x) noexcept
{
    size_t root = x;
    while (elements[root].parent != root)
        root = elements[root].parent;
    elements[x].parent = root;
    return root;
}

void SegmentUniverse::join (size_t x, size_t y) noexcept
{
    SegmentElement& ex = elements[x];
    SegmentElement& ey = elements[y];
    if (ex.rank > ey.rank)
    {
        ey.parent = x;
        ex.size += ey.size;
    }
    else
    {
        ex.parent = y;
        ey.size += ex.size;
        if (ex.rank == ey.rank)
            ++ey.rank;
    }
    --setCount;
}

std::vector<float> gaussianMask (float sigma)
{
    const float s = sigma > 0.01f ? sigma : 0.01f;
    const int length = (int) std::ceil ((double) s * 4.0) + 1;
    std::vector<float> mask ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const float q = (float) i / s;
        const float q2 = q * q;
        mask[(size_t) i] = (float) std::exp (-0.5 * (double) q2);
    }
    return mask;
}

void normalizeMask (std::vector<float>& mask)
{
    if (mask.empty())
        return;
    float total = 0.0f;
    for (size_t i = 1; i < mask.size(); ++i)
        total += std::fabs (mask[i]);
    total = 2.0f * total + std::fabs (mask[0]);
    for (auto& m : mask)
        m /= total;
}

void convolveEven (const FloatChannel& source, FloatChannel& destination, const std::vector<float>& mask)
{
    // Rows are filtered a band at a time into a small buffer, then written out transposed, so that
    // the writes of one destination row land next to each other.
    constexpr int band = 16;
    const int w = source.width, h = source.height, n = (int) mask.size();
    std::vector<float> buffer ((size_t) band * (size_t) w);
    for (int y0 = 0; y0 < h; y0 += band)
    {
        const int y1 = std::min (h, y0 + band);
        for (int y = y0; y < y1; ++y)
        {
            const float* row = source.rows[(size_t) y];
            float* out = buffer.data() + (size_t) (y - y0) * (size_t) w;
            for (int x = 0; x < w; ++x)
            {
                float sum = mask[0] * row[x];
                for (int i = 1; i < n; ++i)
                    sum += mask[(size_t) i] * (row[std::max (x - i, 0)] + row[std::min (x + i, w - 1)]);
                out[x] = sum;
            }
        }
        for (int x = 0; x < w; ++x)
        {
            float* out = destination.rows[(size_t) x];
            for (int y = y0; y < y1; ++y)
                out[y] = buffer[(size_t) (y - y0) * (size_t) w + (size_t) x];
        }
    }
}

std::unique_ptr<SegmentUniverse> segmentGraph (size_t vertexCount, size_t edgeCount, SegmentEdge* edges, float k)
{
    sortEdgesStably (edges, edgeCount);
    auto forest = std::make_unique<SegmentUniverse> (vertexCount);
    mergeAlongEdges (*forest, edgeCount, k,
                     [edges] (size_t i, float& weight, size_t& a, size_t& b)
                     {
                         weight = edges[i].weight;
                         a = edges[i].a;
                         b = edges[i].b;
                     });
    return forest;
}

std::unique_ptr<SegmentUniverse> segmentImage (const RgbImage& image, float sigma, float k, int minimumSize,
                                               int& componentCount, bool randomColours)
{
    auto forest = segmentWithoutColours (image, sigma, k, minimumSize, componentCount);
    const size_t n = (size_t) image.width * (size_t) image.height;
    if (randomColours)
    {
        const auto table = randomColourTable (n);
        for (size_t i = 0; i < n; ++i)
        {
            const size_t root = forest->find (i);
            std::memcpy (forest->elements[root].colour + 1, &table[root * 3], 3);
        }
        return forest;
    }
    // Sums are kept for the roots alone: each root's colour bytes hold its slot until its colour is
    // known, so no per-pixel table is needed beside the forest.
    struct Sums
    {
        juce::uint64 count = 0, red = 0, green = 0, blue = 0;
    };
    std::vector<Sums> sums;
    sums.reserve (forest->setCount);
    for (size_t i = 0; i < n; ++i)
        if (forest->elements[i].parent == i)
        {
            const auto slot = (juce::uint32) sums.size();
            std::memcpy (forest->elements[i].colour, &slot, sizeof (slot));
            sums.emplace_back();
        }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            juce::uint32 slot;
            std::memcpy (&slot, forest->elements[forest->find ((size_t) y * (size_t) image.width + (size_t) x)].colour,
                         sizeof (slot));
            Sums& sum = sums[slot];
            const juce::uint8* p = image.rows[(size_t) y] + x * 3;
            ++sum.count;
            sum.red += p[0];
            sum.green += p[1];
            sum.blue += p[2];
        }
    for (size_t i = 0; i < n; ++i)
        if (forest->elements[i].parent == i)
        {
            juce::uint8* colour = forest->elements[i].colour;
            juce::uint32 slot;
            std::memcpy (&slot, colour, sizeof (slot));
            const Sums& sum = sums[slot];
            colour[0] = 255;
            colour[1] = (juce::uint8) (sum.red / sum.count);
            colour[2] = (juce::uint8) (sum.green / sum.count);
            colour[3] = (juce::uint8) (sum.blue / sum.count);
        }
    return forest;
}

std::unique_ptr<RgbImage> segmentImageToRgb (const RgbImage& image, float sigma, float k, int minimumSize,
                                             int& componentCount, bool randomColours)
{
    auto forest = segmentImage (image, sigma, k, minimumSize, componentCount, randomColours);
    componentCount = (int) forest->setCount;
    auto out = std::make_unique<RgbImage> (image.width, image.height, true);
    const size_t n = (size_t) image.width * (size_t) image.height;
    const auto table = randomColours ? randomColourTable (n) : std::vector<juce::uint8>();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const size_t root = forest->find ((size_t) y * (size_t) image.width + (size_t) x);
            juce::uint8* p = out->rows[(size_t) y] + x * 3;
            std::memcpy (p, randomColours ? &table[root * 3] : forest->elements[root].colour + 1, 3);
        }
    return out;
}

std::unique_ptr<RgbImage> segmentImageToRgbWithPalette (const RgbImage& image, float sigma, float k, int minimumSize,
                                                        int& componentCount, const std::vector<juce::uint32>& palette)
{
    auto out = std::make_unique<RgbImage> (image.width, image.height, true);
    if (palette.empty())
    {
        componentCount = 0;
        for (int y = 0; y < image.height; ++y)
            std::memcpy (out->rows[(size_t) y], image.rows[(size_t) y], (size_t) image.width * 3);
        return out;
    }
    auto forest = segmentWithoutColours (image, sigma, k, minimumSize, componentCount);
    const size_t n = (size_t) image.width * (size_t) image.height;
    std::vector<juce::uint32> table (n);
    const auto paletteSize = (float) palette.size();
    for (auto& entry : table)
    {
        const int index = (int) (nextGlobalRandomFloat() * paletteSize);
        entry = palette[std::min ((size_t) index, palette.size() - 1)];
    }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const juce::uint32 colour = table[forest->find ((size_t) y * (size_t) image.width + (size_t) x)];
            juce::uint8* p = out->rows[(size_t) y] + x * 3;
            p[0] = (juce::uint8) (colour >> 8);
            p[1] = (juce::uint8) (colour >> 16);
            p[2] = (juce::uint8) (colour >> 24);
        }
    return out;
}

std::unique_ptr<SegmentUniverse> segmentImageForest (const SxImageRgbaBytes& image, float sigma, float k,
                                                     float minimumSize)
{
    const auto rgb = rgbCopyOf (image);
    int count = 0;
    return segmentImage (*rgb, sigma, k, truncatedMinimumSize (minimumSize), count, false);
}

void segmentImageColoured (SxImageRgbaBytes& image, float sigma, float k, float minimumSize)
{
    const auto rgb = rgbCopyOf (image);
    int count = 0;
    const auto out = segmentImageToRgb (*rgb, sigma, k, truncatedMinimumSize (minimumSize), count, false);
    writeRgbBack (*out, image);
}

void segmentImageWithPalette (SxImageRgbaBytes& image, float sigma, float k, float minimumSize,
                              const std::vector<juce::uint32>& palette)
{
    if (palette.empty())
        return;
    const auto rgb = rgbCopyOf (image);
    int count = 0;
    const auto out = segmentImageToRgbWithPalette (*rgb, sigma, k, truncatedMinimumSize (minimumSize), count, palette);
    writeRgbBack (*out, image);
}

void segmentImageWatershed (SxImageRgbaBytes& image, float sigma)
{
    image.watershed (10.0f, sigma, true);
}
