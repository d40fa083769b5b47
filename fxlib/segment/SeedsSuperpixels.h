#pragma once
// SEEDS superpixels: the picture starts as a regular grid of superpixels, and a hierarchy of ever
// smaller square blocks, then single pixels, move from one superpixel to a neighbouring one when
// that raises the similarity of colour histograms (L*a*b* bytes, bins per channel chosen from the
// picture's own colour distribution), as long as no superpixel is split locally.
// SEEDSRevisedMeanPixels keeps the block stage but moves pixels by the distance of their colour
// (and, weighted, their position) to each superpixel's mean.
//
// Calling order: construct, initialize (false when the picture is smaller than one top-level block
// or bins is below 1, and then iterate does nothing), iterate, read labelRows.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SEEDSRevised
{
public:
    SEEDSRevised (const SxImageRgbaBytes& image, int levels, int minimumBlockWidth, int minimumBlockHeight, int bins,
                  int neighbourhoodSize, float minimumConfidence);
    // Chooses the block size (2 to 4 on a side, sides differing by at most 1) and levels (2 to 12)
    // whose top-level grid comes closest to superpixelCount; the first of equal results wins.
    SEEDSRevised (const SxImageRgbaBytes& image, int superpixelCount, int bins, int neighbourhoodSize,
                  float minimumConfidence);
    virtual ~SEEDSRevised();
    SEEDSRevised (const SEEDSRevised&) = delete;
    SEEDSRevised& operator= (const SEEDSRevised&) = delete;

    // Effective before initialize.
    void setLevels (int levelCount) noexcept { levels = levelCount; }
    void setMinimumBlockSize (int width, int height) noexcept;
    void setMinimumConfidence (float confidence) noexcept { minimumConfidence = confidence; }
    void setBins (int binCount) noexcept { bins = binCount; }
    void setNeighbourhoodSize (int size) noexcept { neighbourhoodSize = size; }

    // initializeLabels then initializeHistograms; false (nothing allocated) for a picture smaller
    // than one top-level block, bins below 1, or histograms that would not fit in memory.
    bool initialize();
    bool initializeLabels();
    void initializeHistograms();
    // Block moves at every level below the top (iterations sweeps each), then 2 x iterations sweeps
    // of pixel moves.
    virtual void iterate (int iterations);

    int currentLevel() const noexcept { return level; }
    // The label grid, height rows of width labels; labels per pixel once iterate has run.
    int** labelRows() noexcept { return labelRowPointers.data(); }
    int superpixelCount() const noexcept;
    int blockWidthAt (int atLevel) const noexcept;
    int blockHeightAt (int atLevel) const noexcept;
    int blockColumnsAt (int atLevel) const noexcept;
    int blockRowsAt (int atLevel) const noexcept;
    int getLevels() const noexcept { return levels; }
    int getMinimumBlockWidth() const noexcept { return minimumBlockWidth; }
    int getMinimumBlockHeight() const noexcept { return minimumBlockHeight; }
    // The pixel count of a superpixel (its top-level cell).
    int superpixelSize (int superpixel) const noexcept { return superpixelCounts()[superpixel]; }

protected:
    virtual void updateBlock (int row, int column);
    virtual void updatePixel (int row, int column);
    virtual void resetChecks();
    virtual float intersectionWithoutBlock (int row, int column, int superpixel);
    virtual float blockIntersection (int row, int column, int superpixel);
    virtual void moveBlock (int row, int column, int toRow, int toColumn, int from, int to, int down, int up, int right,
                            int left);
    virtual float pixelLikelihood (int row, int column, int superpixel);
    virtual float neighbourLikelihood (int row, int column, int superpixel);
    virtual float neighbourhoodEnergy (int row, int column, int otherRow, int otherColumn, float own, float other);
    virtual void movePixel (int row, int column, int toRow, int toColumn, int from, int to, int down, int up, int right,
                            int left);

    void goToNextLevel();
    // After a move of (row, column) to newLabel: the cell and its four neighbours of another label
    // are to be looked at again.
    void markMovedCell (int row, int column, int newLabel, int down, int up, int right, int left) noexcept;
    // The cells labelled as (row, column) and as (otherRow, otherColumn) within neighbourhoodSize of
    // the two cells' bounding box.
    void countNeighbourhood (int row, int column, int otherRow, int otherColumn, int& ownCount,
                             int& otherCount) const noexcept;
    bool splitsOnMoveDown (int row, int column, int down, int up, int right, int left) const noexcept;
    bool splitsOnMoveUp (int row, int column, int down, int up, int right, int left) const noexcept;
    bool splitsOnMoveRight (int row, int column, int down, int up, int right, int left) const noexcept;
    bool splitsOnMoveLeft (int row, int column, int down, int up, int right, int left) const noexcept;
    // The block and pixel stages of iterate, for subclasses that add a step between them.
    void moveBlocks (int iterations);
    void movePixels (int iterations);

    int& label (int row, int column) noexcept { return labelRowPointers[(size_t) row][column]; }
    int label (int row, int column) const noexcept { return labelRowPointers[(size_t) row][column]; }
    juce::uint8& check (int row, int column) noexcept
    {
        return checks[(size_t) row * (size_t) width + (size_t) column];
    }
    // Histogram and pixel count of a block of the current level, and of a superpixel.
    int* blockHistogram (int row, int column) noexcept;
    int& blockCount (int row, int column) noexcept;
    int* superpixelHistogram (int superpixel) noexcept;
    int* superpixelCounts() noexcept { return pixelCounts.back().data(); }
    const int* superpixelCounts() const noexcept { return pixelCounts.back().data(); }

    std::unique_ptr<SxImageRgbaBytes> labImage;
    int height = 0, width = 0;
    int levels = 0;
    int minimumBlockWidth = 0, minimumBlockHeight = 0;
    int minimumRatio = 1;
    int neighbourhoodSize = 0;
    float minimumConfidence = 0.0f;
    int bins = 0;

    std::vector<int> labelCells;
    std::vector<int*> labelRowPointers;
    int level = 0;
    int blockWidth = 0, blockHeight = 0;
    int blockColumns = 0, blockRows = 0;
    int superpixelColumns = 0, superpixelRows = 0;
    int superpixelBlockWidth = 0, superpixelBlockHeight = 0;
    bool labelsReady = false;

    // Per level (level l at index l - 1): block histograms, histogramSize ints each, row-major, and
    // the blocks' pixel counts. The top level doubles as the superpixels'.
    std::vector<std::vector<int>> histograms, pixelCounts;
    int channels = 0;
    int histogramSize = 0;
    std::vector<int> pixelBins;
    bool histogramsReady = false;
    // The histogram of the smallest block last looked at (those are not stored), and its cell.
    std::vector<int> smallBlockHistogram;
    int smallBlockRow = -1, smallBlockColumn = -1;
    std::vector<juce::uint8> checks;

private:
    void setUp (const SxImageRgbaBytes& image);
};

class SEEDSRevisedMeanPixels : public SEEDSRevised
{
public:
    SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int minimumBlockWidth, int minimumBlockHeight, int bins,
                            int levels, int neighbourhoodSize, float minimumConfidence, float spatialWeight);
    SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int superpixelCount, int bins, int neighbourhoodSize,
                            float minimumConfidence, float spatialWeight);

    void setSpatialWeight (float weight) noexcept { spatialWeight = weight; }
    void iterate (int iterations) override;

protected:
    float pixelLikelihood (int row, int column, int superpixel) override;
    float neighbourLikelihood (int row, int column, int superpixel) override;
    float neighbourhoodEnergy (int row, int column, int otherRow, int otherColumn, float own, float other) override;
    void movePixel (int row, int column, int toRow, int toColumn, int from, int to, int down, int up, int right,
                    int left) override;
    // Per-pixel features (b* + 128, a* + 128, L* x 2.55, x, y) and every superpixel's sums of them,
    // replacing those of an earlier call.
    virtual void computeMeans();

    static constexpr int featureCount = 5;
    std::vector<float> pixelFeatures; // featureCount a pixel
    std::vector<double> featureSums;  // featureCount a superpixel
    bool meansReady = false;
    float colourNormaliser = 0.0f;
    float spatialWeight = 0.0f;
    float spatialNormaliser = 1.0f;
};

// A whole SEEDS run (mean-pixel form, for about count superpixels) painted onto the image in
// place: one random colour per superpixel (renumbered first; crtRand draws) or each superpixel's
// mean colour. Alpha is kept. False, and the image untouched, when the run is refused.
bool seedsRandomColours (SxImageRgbaBytes& image, int superpixelCount, int iterations, int bins, int neighbourhoodSize,
                         float minimumConfidence, float spatialWeight);
bool seedsMeanColours (SxImageRgbaBytes& image, int superpixelCount, int iterations, int bins, int neighbourhoodSize,
                       float minimumConfidence, float spatialWeight);
