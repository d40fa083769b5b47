#pragma once
// Graph-based segmentation by merging smoothed colour differences: every pixel is a vertex, joined
// to its 8-connected neighbours by edges weighted by the colour distance of a Gaussian-smoothed
// copy; edges are visited from the lightest, and two regions merge when the edge is no heavier
// than the internal variation of both plus a bias k / size that shrinks as regions grow. Regions
// below a minimum size are merged afterwards. The result is a union-find forest whose roots carry a
// colour, or a picture painted one colour per region (its mean colour, random colours, or colours
// drawn from a palette).
//
// Vertex and edge indices are 64-bit, and pictures are capped like every image (sxMaxImagePixels),
// so the w * h * 4 edges of a large picture never overflow an index. Edges of equal weight keep
// the order they were built in, so a segmentation repeats exactly.
//
// Random colours come from this thread's classic C generator (crtRand), palette picks from this
// thread's seeded sequence (nextGlobalRandomFloat); both in imagecore/pixels/SeededRandom.h.
#include "fxlib/segment/LargeBlockAllocator.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

// A float plane with row pointers; rows are packed. Throws std::bad_alloc for a size that is not
// an allowed image size. The values start at 0 whether or not zero-filling is asked for.
struct FloatChannel
{
    FloatChannel (int width, int height, bool zeroFill);

    LargeBlockVector<float> data;
    std::vector<float*> rows;
    int width = 0, height = 0;

    // A separable Gaussian blur with clamped borders (two transposing passes of convolveEven).
    std::unique_ptr<FloatChannel> smooth (float sigma) const;
};

// Three bytes a pixel (red, green, blue), rows packed. Throws std::bad_alloc as FloatChannel does.
struct RgbImage
{
    RgbImage (int width, int height, bool zeroFill);

    LargeBlockVector<juce::uint8> data;
    std::vector<juce::uint8*> rows;
    int width = 0, height = 0;
};

// An edge between vertices a and b (y * width + x); edges order by weight alone.
struct SegmentEdge
{
    float weight = 0.0f;
    size_t a = 0, b = 0;
};

struct SegmentElement
{
    juce::int32 rank = 0;
    size_t parent = 0;
    size_t size = 1;            // valid at roots
    juce::uint8 colour[4] = {}; // alpha, red, green, blue; written only at roots
};

class SegmentUniverse
{
public:
    // count singleton sets.
    explicit SegmentUniverse (size_t count);

    // The root of x's set; x's own parent is pointed at it.
    size_t find (size_t x) noexcept;
    // Merges the sets of two roots by rank.
    void join (size_t x, size_t y) noexcept;

    LargeBlockVector<SegmentElement> elements;
    size_t setCount = 0;
    size_t elementCount = 0;
};

// Half of a Gaussian (index 0 the centre), ceil(4 sigma) + 1 long; sigma below 0.01 counts as 0.01.
std::vector<float> gaussianMask (float sigma);
// Makes the full mask (both halves) sum to 1.
void normalizeMask (std::vector<float>& mask);
// Convolves every row of source with the symmetric mask (columns clamped) into destination,
// transposed: destination is height wide and width high.
void convolveEven (const FloatChannel& source, FloatChannel& destination, const std::vector<float>& mask);

// The forest of n vertices joined along edgeCount edges (sorted in place, stably, by weight).
std::unique_ptr<SegmentUniverse> segmentGraph (size_t vertexCount, size_t edgeCount, SegmentEdge* edges, float k);

// The forest of the picture, small regions merged; componentCount receives the region count. Roots
// carry random colours (alpha 0) or their region's mean colour (alpha 255, truncated).
std::unique_ptr<SegmentUniverse> segmentImage (const RgbImage& image, float sigma, float k, int minimumSize,
                                               int& componentCount, bool randomColours);
// The picture painted one colour per region: mean colours, or random ones from a second table
// (the first, drawn by segmentImage, colours only the forest).
std::unique_ptr<RgbImage> segmentImageToRgb (const RgbImage& image, float sigma, float k, int minimumSize,
                                             int& componentCount, bool randomColours);
// The picture painted with palette colours (pixel words), one pick per vertex, each region taking
// its root's. An empty palette gives an unchanged copy and a count of 0.
std::unique_ptr<RgbImage> segmentImageToRgbWithPalette (const RgbImage& image, float sigma, float k, int minimumSize,
                                                        int& componentCount, const std::vector<juce::uint32>& palette);

// The entries on the library's pictures: red, green and blue are segmented, alpha is kept; the
// minimum size is truncated toward zero.
std::unique_ptr<SegmentUniverse> segmentImageForest (const SxImageRgbaBytes& image, float sigma, float k,
                                                     float minimumSize);
void segmentImageColoured (SxImageRgbaBytes& image, float sigma, float k, float minimumSize);
// An empty palette leaves the picture as it is.
void segmentImageWithPalette (SxImageRgbaBytes& image, float sigma, float k, float minimumSize,
                              const std::vector<juce::uint32>& palette);
// The picture segmented in place by the watershed of its smoothed gradient (SxImageRgbaBytes::watershed)
// at a marker threshold of 10.
void segmentImageWatershed (SxImageRgbaBytes& image, float sigma);
