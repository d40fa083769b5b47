#pragma once
// SLIC superpixels in their zero-parameter form: every cluster's colour term is divided by that
// cluster's own largest colour distance, so no compactness is given. The picture is converted to
// CIE L*a*b* (doubles), seeds are placed on a grid (every step pixels, or hexagonally for a wanted
// count), each seed moves to the weakest colour edge of its 3 x 3 neighbourhood, local k-means
// passes run in Lab + xy, and finally every label is made one 4-connected region, tiny fragments
// joining a neighbour.
//
// Pixels are the library's 32-bit words (bytes alpha, red, green, blue in memory order), row-major.
// Label outputs run 0 .. labelCount - 1.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <vector>

class SLIC
{
public:
    SLIC() = default;
    virtual ~SLIC() = default;
    SLIC (const SLIC&) = delete;
    SLIC& operator= (const SLIC&) = delete;

    int width = 0, height = 0;
    int depth = 0; // frames of the multi-frame form
    // One plane per channel, width * height values, row-major. They belong to the object and are
    // reused by the next run (resized to its picture).
    std::vector<double> L, A, B;
    // One plane per frame for the multi-frame form.
    std::vector<std::vector<double>> frameL, frameA, frameB;

    // One colour (bytes 0..255) to XYZ and to L*a*b* (sRGB, D65 white 0.950456, 1, 1.088754).
    static void rgbToXyz (int red, int green, int blue, double& x, double& y, double& z) noexcept;
    static void rgbToLab (int red, int green, int blue, double& l, double& a, double& b) noexcept;

    // Fills L, A, B from width * height pixels (width and height must be set).
    void convertToLab (const juce::uint32* pixels);
    // Fills depth frame planes from depth pixel buffers of width * height pixels each.
    void convertFramesToLab (const juce::uint32* const* frames, int frameCount);

    // The seed records: parallel vectors, one entry per cluster.
    struct Seeds
    {
        std::vector<double> l, a, b, x, y;
        size_t size() const noexcept { return l.size(); }
        void clear() noexcept;
        void add (double sl, double sa, double sb, double sx, double sy);
    };

    // Seeds every step pixels, evenly spreading the remainder over the strips.
    void seedsForStep (Seeds& seeds, int step, bool perturb, const std::vector<double>& edges) const;
    // Seeds for about count clusters in a hexagonal arrangement (odd rows shifted by half a step).
    void seedsForCount (Seeds& seeds, int count, bool perturb, const std::vector<double>& edges) const;
    // Moves each seed to the pixel of lowest edge value among itself and its eight neighbours.
    void perturbSeeds (Seeds& seeds, const std::vector<double>& edges) const;
    // The local k-means passes; labels (width * height) receive each pixel's nearest seed.
    void iterateClusters (Seeds& seeds, int* labels, int step, int passes) const;
};

// Colour edge strength of every inner pixel (sum of the squared horizontal and vertical
// differences of L, A and B); border pixels 0.
void detectLabEdges (const SLIC& slic, const std::vector<double>& l, const std::vector<double>& a,
                     const std::vector<double>& b, int width, int height, std::vector<double>& edges);

// Relabels labels into labelsOut so that every label is one 4-connected region; a region of no more
// than (width * height / wantedCount) / 4 pixels joins the label of a neighbour met before it.
void enforceLabelConnectivity (const SLIC& slic, const int* labels, int width, int height, int* labelsOut,
                               int& labelCount, int wantedCount);

// Segmentation with seeds every step pixels and 10 passes. Refused (false, nothing written) unless
// 1 <= step <= the smaller side and the size is an allowed image size.
bool slicSuperpixelsForSize (SLIC& slic, const juce::uint32* pixels, int width, int height, int* labels,
                             int& labelCount, const int& step);
// Segmentation aiming at count superpixels, 5 passes. Refused unless 1 <= count <= width * height.
bool slicSuperpixelsForCount (SLIC& slic, const juce::uint32* pixels, int width, int height, int* labels,
                              int& labelCount, const int& count);

// Segments the image for count superpixels and paints each one an opaque colour of three randomFloat
// draws (red, green, blue = trunc(r * 255)). Refused as slicSuperpixelsForCount.
bool slicRandomColours (SLIC& slic, SxImageRgbaBytes& image, int count);

// Border pixels (more than one differently labelled, not yet marked pixel among the eight
// neighbours), in row-major order, get the colour.
void drawContoursAroundSegments (juce::uint32* pixels, const int* labels, int width, int height, juce::uint32 colour);
// Border pixels (more than one differently labelled neighbour) get 0xFFFFFF and their unmarked
// neighbours 0: a white line with a dark edge.
void drawContoursTwoColours (juce::uint32* pixels, const int* labels, int width, int height);
