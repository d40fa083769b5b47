/*
 * Divides a picture into superpixels by starting from a grid of rectangles and trading border
 * cells between them, first whole blocks from coarse to fine, then single pixels. Setup fixes the
 * grid, gives each pixel a colour bin and builds a histogram and pixel count per superpixel; every
 * move then updates labels, counts and histograms together, so later decisions see the current
 * state. The derived class keeps the block stage but judges pixels by distance to a superpixel's
 * mean colour and, if weighted, position. initialize() has to succeed before iterate() does
 * anything.
 */
#include "fxlib/segment/SeedsSuperpixels.h"
#include "fxlib/segment/SuperpixelLabels.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
int powerOfTwo (int exponent) noexcept
{
    // A negative exponent gives 0, so level 0 has a block size of 0 and the column and row counts,
    // which test for that, give 0 instead of dividing by zero.
    return exponent < 0 ? 0 : (int) std::pow (2.0, (double) exponent);
}

// The largest histogram storage allowed, in ints, over all levels: a bins or picture size that
// needs more is refused rather than half-allocated.
constexpr juce::int64 seedsHistogramLimit = (juce::int64) 1 << 30;
} // namespace

SEEDSRevised::SEEDSRevised (const SxImageRgbaBytes& image, int levelCount, int blockW, int blockH, int binCount,
                            int neighbourhood, float confidence)
    : levels (levelCount)
    , minimumBlockWidth (blockW)
    , minimumBlockHeight (blockH)
    , neighbourhoodSize (neighbourhood)
    , minimumConfidence (confidence)
    , bins (binCount)
{
    setUp (image);
}

// Tries nearly square smallest blocks of 2 to 4 pixels a side with 2 to 12 levels and keeps the
// combination whose top-level grid comes closest to the wanted count. For a 640 x 480 picture and
// 300 wanted, 2 x 2 blocks with 5 levels give top blocks of 32 x 32, so 20 * 15 = 300.
SEEDSRevised::SEEDSRevised (const SxImageRgbaBytes& image, int wanted, int binCount, int neighbourhood,
                            float confidence)
    : neighbourhoodSize (neighbourhood)
    , minimumConfidence (confidence)
    , bins (binCount)
{
    bool taken = false;
    int bestDistance = 0;
    for (int w = 2; w <= 4; ++w)
        for (int h = 2; h <= 4; ++h)
        {
            if (std::abs (w - h) > 1)
                continue;
            for (int l = 2; l <= 12; ++l)
            {
                const double p = std::pow (2.0, (double) (l - 1));
                const double columns = std::floor (image.width / (p * w));
                const double rows = std::floor (image.height / (p * h));
                const int distance = std::abs (wanted - (int) (columns * rows));
                // The strict comparison keeps the first of equally close combinations, so smaller
                // blocks and fewer levels win a tie. A grid with no columns or rows can also be
                // the closest; initializeLabels() then refuses it.
                if (! taken || distance < bestDistance)
                {
                    taken = true;
                    bestDistance = distance;
                    levels = l;
                    minimumBlockWidth = w;
                    minimumBlockHeight = h;
                }
            }
        }
    setUp (image);
}

SEEDSRevised::~SEEDSRevised() = default;

void SEEDSRevised::setUp (const SxImageRgbaBytes& image)
{
    // The copy provides a destination of the picture's own size for the conversion. Everything
    // later reads its colours from this copy, not from the caller's picture.
    labImage = std::make_unique<SxImageRgbaBytes> (image);
    image.toLabBytes (*labImage);
    height = labImage->height;
    width = labImage->width;
}

// To be called before initialize(), which sizes the grid, the counts and the histograms from these
// values; later steps read them again and rely on their being unchanged.
void SEEDSRevised::setMinimumBlockSize (int w, int h) noexcept
{
    minimumBlockWidth = w;
    minimumBlockHeight = h;
}

int SEEDSRevised::blockWidthAt (int atLevel) const noexcept
{
    return powerOfTwo (atLevel - 1) * minimumBlockWidth;
}

int SEEDSRevised::blockHeightAt (int atLevel) const noexcept
{
    return powerOfTwo (atLevel - 1) * minimumBlockHeight;
}

int SEEDSRevised::blockColumnsAt (int atLevel) const noexcept
{
    const int w = blockWidthAt (atLevel);
    return w > 0 ? width / w : 0;
}

int SEEDSRevised::blockRowsAt (int atLevel) const noexcept
{
    const int h = blockHeightAt (atLevel);
    return h > 0 ? height / h : 0;
}

int SEEDSRevised::superpixelCount() const noexcept
{
    return blockRowsAt (levels) * blockColumnsAt (levels);
}

// The order matters: the histograms are sized from levels, block sizes and bins that
// initializeLabels() has checked. On failure both ready flags stay false and iterate() returns at
// once.
bool SEEDSRevised::initialize()
{
    if (! initializeLabels())
        return false;
    initializeHistograms();
    return true;
}

bool SEEDSRevised::initializeLabels()
{
    labelsReady = histogramsReady = false;
    // 1290 is the largest bin count whose cube still fits an int: 1290^3 is 2,146,689,000, while
    // 1291^3 is above 2,147,483,647.
    if (levels < 1 || levels > 30 || minimumBlockWidth < 1 || minimumBlockHeight < 1 || bins < 1 || bins > 1290)
        return false;
    // A picture smaller than one top-level block would have no superpixels at all.
    if (blockColumnsAt (levels) < 1 || blockRowsAt (levels) < 1)
        return false;
    const juce::int64 histogramSizeWanted = (juce::int64) bins * bins * bins;
    juce::int64 blocks = 0;
    for (int l = 1; l <= levels; ++l)
        blocks += (juce::int64) blockColumnsAt (l) * blockRowsAt (l);
    // Counts level 1 too, although its histograms are stored only when it is the sole level, so
    // this is an upper bound. With 640 x 480, 2 x 2 blocks and 5 levels there are 102,300 blocks:
    // 21 bins need about 947 million ints and pass, 22 need about 1,089 million and are refused.
    if (blocks * histogramSizeWanted > seedsHistogramLimit)
        return false;

    level = levels;
    blockWidth = superpixelBlockWidth = blockWidthAt (levels);
    blockHeight = superpixelBlockHeight = blockHeightAt (levels);
    blockColumns = superpixelColumns = width / blockWidth;
    blockRows = superpixelRows = height / blockHeight;

    // The array has one entry per pixel from the start, though a coarse level uses only its top
    // left blockRows x blockColumns corner. The row step stays the picture's width at every level,
    // so refining needs no new storage and the row pointers stay valid.
    labelCells.assign ((size_t) width * (size_t) height, -1);
    labelRowPointers.resize ((size_t) height);
    for (size_t y = 0; y < (size_t) height; ++y)
        labelRowPointers[y] = labelCells.data() + y * (size_t) width;
    // Labels are the row-major indices of the top-level blocks. That is what lets a label index
    // the top level's histograms directly in superpixelHistogram().
    int next = 0;
    for (int i = 0; i < superpixelRows; ++i)
        for (int j = 0; j < superpixelColumns; ++j)
            label (i, j) = next++;
    checks.assign ((size_t) width * (size_t) height, 1);
    // At the top level each block is a whole superpixel, so there is nothing to trade; work starts
    // one level below. With a single level this goes straight to pixels.
    goToNextLevel();
    labelsReady = true;
    return true;
}

// Hands each cell's label down to the cells it covers on the next finer grid, in place. Going from
// level 1 to level 0 turns the block grid into a pixel grid; at level 0 a further call does
// nothing.
void SEEDSRevised::goToNextLevel()
{
    if (level <= 0)
        return;
    --level;
    if (level > 0)
    {
        const int oldRows = blockRows, oldColumns = blockColumns;
        const int newColumns = blockColumnsAt (level), newRows = blockRowsAt (level);
        // Visited from the last cell back, every write lands at or beyond (2i, 2j), past any cell
        // still to be read.
        for (int i = oldRows - 1; i >= 0; --i)
            for (int j = oldColumns - 1; j >= 0; --j)
            {
                const int value = label (i, j);
                // Halving the block size can leave one extra row or column, which the last cell
                // takes over. With a width of 76, blocks of 16 give 4 columns and blocks of 8 give
                // 9, so coarse column 3 covers fine columns 6, 7 and 8.
                const int rowEnd = i == oldRows - 1 ? newRows : 2 * i + 2;
                const int columnEnd = j == oldColumns - 1 ? newColumns : 2 * j + 2;
                for (int r = 2 * i; r < rowEnd; ++r)
                    for (int c = 2 * j; c < columnEnd; ++c)
                        label (r, c) = value;
            }
        blockRows = newRows;
        blockColumns = newColumns;
        blockWidth = blockWidthAt (level);
        blockHeight = blockHeightAt (level);
        return;
    }
    const int rows = blockRows, columns = blockColumns;
    // Here the labels are copied out first, because filling pixel rectangles from the top left
    // would overwrite cells of the block grid that are still to be read.
    std::vector<int> grid ((size_t) rows * (size_t) columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            grid[(size_t) i * (size_t) columns + (size_t) j] = label (i, j);
    for (int i = 0; i < rows; ++i)
    {
        const int yEnd = i == rows - 1 ? height : (i + 1) * minimumBlockHeight;
        for (int j = 0; j < columns; ++j)
        {
            const int xEnd = j == columns - 1 ? width : (j + 1) * minimumBlockWidth;
            const int value = grid[(size_t) i * (size_t) columns + (size_t) j];
            for (int y = i * minimumBlockHeight; y < yEnd; ++y)
                std::fill (labelRowPointers[(size_t) y] + j * minimumBlockWidth, labelRowPointers[(size_t) y] + xEnd,
                           value);
        }
    }
    // From here a cell is a pixel, so the code shared by both stages, such as resetChecks() and
    // countNeighbourhood(), works on pixels without a case of its own.
    blockColumns = width;
    blockRows = height;
    blockWidth = blockHeight = 1;
}

void SEEDSRevised::initializeHistograms()
{
    channels = 3;
    histogramSize = (int) std::pow ((double) bins, 3.0);

    // Bin edges follow the picture's own distribution: cumulative counts of a one-in-25 sample.
    int cumulative[3][256] = {};
    int samples = 0;
    for (int y = 0; y < height; y += 5)
    {
        const juce::uint32* row = labImage->getLinePointer (y);
        for (int x = 0; x < width; x += 5)
        {
            ++cumulative[0][(row[x] >> 8) & 0xffu];
            ++cumulative[1][(row[x] >> 16) & 0xffu];
            ++cumulative[2][row[x] >> 24];
            ++samples;
        }
    }
    for (auto& channel : cumulative)
        for (int v = 1; v < 256; ++v)
            channel[v] += channel[v - 1];
    // After the running sum each entry holds the number of samples at or below that value, at most
    // samples. Dividing by this rounded-up step therefore stays below bins: 999 samples and 5 bins
    // give a step of 200, and 999 / 200 is 4, the last bin. Common value ranges are spread over
    // more bins than rare ones.
    const int q = (int) std::ceil ((double) (samples + 1) / (double) bins);
    pixelBins.resize ((size_t) width * (size_t) height);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint32* row = labImage->getLinePointer (y);
        int* out = pixelBins.data() + (size_t) y * (size_t) width;
        for (int x = 0; x < width; ++x)
        {
            const int l = cumulative[0][(row[x] >> 8) & 0xffu] / q;
            const int a = cumulative[1][(row[x] >> 16) & 0xffu] / q;
            const int b = cumulative[2][row[x] >> 24] / q;
            // Packs the three bin numbers into one index from 0 to bins^3 - 1. With 5 bins, 4, 2
            // and 3 become (4 * 5 + 2) * 5 + 3 = 113.
            out[x] = (l * bins + a) * bins + b;
        }
    }

    // The smallest blocks are the most numerous, and their histograms would be most of the memory,
    // so below the top level they are counted from the pixels when a block is looked at; the next
    // level up is counted from the pixels directly (each block of a level covers its block-sized
    // rectangle, the last row and column reaching to the picture's edge, which is what summing its
    // children gives).
    histograms.assign ((size_t) levels, {});
    pixelCounts.assign ((size_t) levels, {});
    const auto countFromPixels = [this] (int l, bool withHistograms)
    {
        const int rows = blockRowsAt (l), columns = blockColumnsAt (l);
        const int bw = blockWidthAt (l), bh = blockHeightAt (l);
        auto& hist = histograms[(size_t) l - 1];
        auto& counts = pixelCounts[(size_t) l - 1];
        if (withHistograms)
            hist.assign ((size_t) rows * (size_t) columns * (size_t) histogramSize, 0);
        counts.assign ((size_t) rows * (size_t) columns, 0);
        for (int y = 0; y < height; ++y)
        {
            // The clamp gives leftover pixels to the last block: with a height of 76 and blocks of
            // 8 there are 9 rows, and y = 75 gives 9, which becomes row 8.
            const int i = std::min (y / bh, rows - 1);
            const int* binRow = pixelBins.data() + (size_t) y * (size_t) width;
            for (int x = 0; x < width; ++x)
            {
                const size_t block = (size_t) i * (size_t) columns + (size_t) std::min (x / bw, columns - 1);
                if (withHistograms)
                    ++hist[block * (size_t) histogramSize + (size_t) binRow[x]];
                ++counts[block];
            }
        }
    };
    // With a single level these histograms are the superpixels' own and have to be stored.
    // Otherwise level 1 gets only its pixel counts, and its empty histogram array is the sign
    // blockHistogram() looks for.
    countFromPixels (1, levels == 1);
    if (levels >= 2)
        countFromPixels (2, true);
    for (int l = 3; l <= levels; ++l)
    {
        const int rows = blockRowsAt (l), columns = blockColumnsAt (l);
        const int childRows = blockRowsAt (l - 1), childColumns = blockColumnsAt (l - 1);
        auto& hist = histograms[(size_t) l - 1];
        auto& counts = pixelCounts[(size_t) l - 1];
        const auto& childHist = histograms[(size_t) l - 2];
        const auto& childCounts = pixelCounts[(size_t) l - 2];
        hist.assign ((size_t) rows * (size_t) columns * (size_t) histogramSize, 0);
        counts.assign ((size_t) rows * (size_t) columns, 0);
        for (int m = 0; m < rows; ++m)
            for (int g = 0; g < columns; ++g)
            {
                // The same grouping as in goToNextLevel(), with the last row and column taking the
                // extra children, so each child is added to exactly one parent and no pixel is
                // lost or counted twice.
                const int rowEnd = m == rows - 1 ? childRows : 2 * m + 2;
                const int columnEnd = g == columns - 1 ? childColumns : 2 * g + 2;
                const size_t block = (size_t) m * (size_t) columns + (size_t) g;
                int* target = hist.data() + block * (size_t) histogramSize;
                for (int r = 2 * m; r < rowEnd; ++r)
                    for (int c = 2 * g; c < columnEnd; ++c)
                    {
                        const size_t child = (size_t) r * (size_t) childColumns + (size_t) c;
                        const int* source = childHist.data() + child * (size_t) histogramSize;
                        for (int b = 0; b < histogramSize; ++b)
                            target[b] += source[b];
                        counts[block] += childCounts[child];
                    }
            }
    }
    smallBlockHistogram.assign ((size_t) histogramSize, 0);
    // No block has index -1, so the first request is sure to be counted, also after a repeated
    // initialize().
    smallBlockRow = smallBlockColumn = -1;
    histogramsReady = true;
}

// Gives the histogram of a block on the current level. On level 1 the pointer may lead to one
// shared buffer that the next request for a different block overwrites, so it must not be kept
// across blocks.
int* SEEDSRevised::blockHistogram (int row, int column) noexcept
{
    if (level == 1 && histograms[0].empty())
    {
        // A block's pixels never change bins, so the last block counted stays valid.
        if (row != smallBlockRow || column != smallBlockColumn)
        {
            std::fill (smallBlockHistogram.begin(), smallBlockHistogram.end(), 0);
            const int yEnd = row == blockRows - 1 ? height : (row + 1) * minimumBlockHeight;
            const int xEnd = column == blockColumns - 1 ? width : (column + 1) * minimumBlockWidth;
            for (int y = row * minimumBlockHeight; y < yEnd; ++y)
            {
                const int* binRow = pixelBins.data() + (size_t) y * (size_t) width;
                for (int x = column * minimumBlockWidth; x < xEnd; ++x)
                    ++smallBlockHistogram[(size_t) binRow[x]];
            }
            smallBlockRow = row;
            smallBlockColumn = column;
        }
        return smallBlockHistogram.data();
    }
    const size_t block = (size_t) row * (size_t) blockColumns + (size_t) column;
    return histograms[(size_t) level - 1].data() + block * (size_t) histogramSize;
}

int& SEEDSRevised::blockCount (int row, int column) noexcept
{
    return pixelCounts[(size_t) level - 1][(size_t) row * (size_t) blockColumns + (size_t) column];
}

// The top level's histograms double as the superpixels' live ones: moves change them, while those
// of the lower levels keep describing fixed rectangles.
int* SEEDSRevised::superpixelHistogram (int superpixel) noexcept
{
    return histograms.back().data() + (size_t) superpixel * (size_t) histogramSize;
}

// Runs the given number of passes on each level and then refines, ending at level 0 with one label
// per pixel. movePixels() and computeMeans() depend on that end state, which is reached even with
// zero iterations. A second call finds level 0 and does nothing.
void SEEDSRevised::moveBlocks (int iterations)
{
    while (level > 0)
    {
        resetChecks();
        for (int it = 0; it < iterations; ++it)
            for (int row = 0; row < blockRows; ++row)
                for (int column = 0; column < blockColumns; ++column)
                    updateBlock (row, column);
        goToNextLevel();
    }
}

void SEEDSRevised::movePixels (int iterations)
{
    resetChecks();
    for (int pass = 0; pass < 2 * iterations; ++pass)
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                updatePixel (row, column);
}

void SEEDSRevised::iterate (int iterations)
{
    if (! labelsReady || ! histogramsReady)
        return;
    moveBlocks (iterations);
    movePixels (iterations);
}

void SEEDSRevised::resetChecks()
{
    // Only the corner used by the current level is set; rows are still the picture's width apart.
    for (int row = 0; row < blockRows; ++row)
        std::fill (checks.begin() + (std::ptrdiff_t) ((size_t) row * (size_t) width),
                   checks.begin() + (std::ptrdiff_t) ((size_t) row * (size_t) width + (size_t) blockColumns), 1);
}

// Offers one block to the superpixels of its four neighbours and moves it to the best one, if that
// fits clearly better than its own. The check flag is cleared first and set again only when this
// block or a neighbour moves, so settled regions cost one test per pass.
void SEEDSRevised::updateBlock (int row, int column)
{
    if (check (row, column) != 1)
        return;
    check (row, column) = 0;
    // At the grid's edge the neighbour is clamped to the block itself; it then carries the block's
    // own label and is passed over as a candidate.
    const int down = std::min (row + 1, blockRows - 1), up = std::max (row - 1, 0);
    const int right = std::min (column + 1, blockColumns - 1), left = std::max (column - 1, 0);
    const int own = label (row, column);
    const int lDown = label (down, column), lUp = label (up, column);
    const int lRight = label (row, right), lLeft = label (row, left);
    if (lDown == own && lUp == own && lRight == own && lLeft == own)
        return;
    // An integer quotient of superpixel size to block size. With a ratio of 1 or more, a
    // superpixel consisting of this block alone gives 1 and stays, so block moves can't empty it.
    if (minimumRatio >= superpixelCounts()[own] / blockCount (row, column))
        return;
    const float stay = intersectionWithoutBlock (row, column, own);
    float best = 0.0f;
    int bestRow = row, bestColumn = column;
    const auto consider = [&] (int candidate, int candidateRow, int candidateColumn, bool splits)
    {
        if (candidate == own || splits)
            return;
        const float v = blockIntersection (row, column, candidate);
        // minimumConfidence is the margin by which a neighbour must beat staying put, which keeps
        // near ties from moving back and forth. Among equal neighbours the first wins, in the
        // order down, up, right, left.
        if (v > stay + minimumConfidence && v > best)
        {
            best = v;
            bestRow = candidateRow;
            bestColumn = candidateColumn;
        }
    };
    if (lDown != own)
        consider (lDown, down, column, splitsOnMoveDown (row, column, down, up, right, left));
    if (lUp != own)
        consider (lUp, up, column, splitsOnMoveUp (row, column, down, up, right, left));
    if (lRight != own)
        consider (lRight, row, right, splitsOnMoveRight (row, column, down, up, right, left));
    if (lLeft != own)
        consider (lLeft, row, left, splitsOnMoveLeft (row, column, down, up, right, left));
    if (best > 0.0f)
        moveBlock (row, column, bestRow, bestColumn, own, label (bestRow, bestColumn), down, up, right, left);
}

// Measures how well the block matches the rest of its own superpixel. The block is taken out
// first, or it would partly be compared with itself. Block counts {3, 1} in a superpixel of {8,
// 12} leave {5, 11} of 16, giving min(0.75, 0.3125) + min(0.25, 0.6875) = 0.5625.
float SEEDSRevised::intersectionWithoutBlock (int row, int column, int superpixel)
{
    const int* b = blockHistogram (row, column);
    const int* h = superpixelHistogram (superpixel);
    const float nb = (float) blockCount (row, column);
    const float rest = (float) (superpixelCounts()[superpixel] - blockCount (row, column));
    float sum = 0.0f;
    for (int i = 0; i < histogramSize; ++i)
        if (b[i] > 0 && b[i] < h[i])
            sum += std::min ((float) b[i] / nb, (float) (h[i] - b[i]) / rest);
    return sum;
}

// Histogram intersection of the block with a neighbouring superpixel, from 0 for no common bin to
// 1 for equal distributions. Block counts {3, 1} against {6, 4} give min(0.6, 0.75) + min(0.4,
// 0.25) = 0.85.
float SEEDSRevised::blockIntersection (int row, int column, int superpixel)
{
    const int* b = blockHistogram (row, column);
    const int* h = superpixelHistogram (superpixel);
    const float nb = (float) blockCount (row, column);
    const float nt = (float) superpixelCounts()[superpixel];
    float sum = 0.0f;
    for (int i = 0; i < histogramSize; ++i)
        if (b[i] > 0 && h[i] > 0)
            sum += std::min ((float) h[i] / nt, (float) b[i] / nb);
    return sum;
}

// Relabels the block and transfers its pixel count and histogram, so that each superpixel's bins
// go on adding up to its count. The caller passes the target cell's label as to, which is the same
// value as newLabel.
void SEEDSRevised::moveBlock (int row, int column, int toRow, int toColumn, int from, int to, int down, int up,
                              int right, int left)
{
    const int newLabel = label (toRow, toColumn);
    label (row, column) = newLabel;
    const int count = blockCount (row, column);
    superpixelCounts()[from] -= count;
    superpixelCounts()[to] += count;
    const int* b = blockHistogram (row, column);
    int* hFrom = superpixelHistogram (from);
    int* hTo = superpixelHistogram (to);
    for (int i = 0; i < histogramSize; ++i)
    {
        hFrom[i] -= b[i];
        hTo[i] += b[i];
    }
    markMovedCell (row, column, newLabel, down, up, right, left);
}

// The pixel stage's counterpart of updateBlock(). It relies on level 0, where the label grid is
// width by height, and takes the neighbour with the highest energy above zero.
void SEEDSRevised::updatePixel (int row, int column)
{
    if (check (row, column) != 1)
        return;
    check (row, column) = 0;
    const int down = std::min (row + 1, height - 1), up = std::max (row - 1, 0);
    const int right = std::min (column + 1, width - 1), left = std::max (column - 1, 0);
    const int own = label (row, column);
    const int lDown = label (down, column), lUp = label (up, column);
    const int lRight = label (row, right), lLeft = label (row, left);
    if (lDown == own && lUp == own && lRight == own && lLeft == own)
        return;
    // A superpixel this small gives up no more pixels.
    if (superpixelCounts()[own] <= minimumRatio)
        return;
    const float ownLikelihood = pixelLikelihood (row, column, own);
    float best = 0.0f;
    int bestRow = row, bestColumn = column;
    const auto consider = [&] (int candidate, int candidateRow, int candidateColumn, bool splits)
    {
        if (candidate == own || splits)
            return;
        const float other = neighbourLikelihood (row, column, candidate);
        const float e = neighbourhoodEnergy (row, column, candidateRow, candidateColumn, ownLikelihood, other);
        if (e > 0.0f && e > best)
        {
            best = e;
            bestRow = candidateRow;
            bestColumn = candidateColumn;
        }
    };
    if (lDown != own)
        consider (lDown, down, column, splitsOnMoveDown (row, column, down, up, right, left));
    if (lUp != own)
        consider (lUp, up, column, splitsOnMoveUp (row, column, down, up, right, left));
    if (lRight != own)
        consider (lRight, row, right, splitsOnMoveRight (row, column, down, up, right, left));
    if (lLeft != own)
        consider (lLeft, row, left, splitsOnMoveLeft (row, column, down, up, right, left));
    if (best > 0.0f)
        movePixel (row, column, bestRow, bestColumn, own, label (bestRow, bestColumn), down, up, right, left);
}

// The share of the superpixel's pixels that fall into this pixel's bin, so higher means a better
// match.
float SEEDSRevised::pixelLikelihood (int row, int column, int superpixel)
{
    const int bin = pixelBins[(size_t) row * (size_t) width + (size_t) column];
    return (float) superpixelHistogram (superpixel)[bin] / (float) superpixelCounts()[superpixel];
}

float SEEDSRevised::neighbourLikelihood (int row, int column, int superpixel)
{
    // The qualified name binds to this class's version, so replacing pixelLikelihood() in a
    // subclass does not change this method; a subclass has to replace both.
    return SEEDSRevised::pixelLikelihood (row, column, superpixel);
}

float SEEDSRevised::neighbourhoodEnergy (int row, int column, int otherRow, int otherColumn, float own, float other)
{
    const int n = neighbourhoodSize;
    if (n < 1)
        return other - own;
    int g = 0, k = 0;
    countNeighbourhood (row, column, otherRow, otherColumn, g, k);
    return other * (float) k - own * (float) g;
}

void SEEDSRevised::movePixel (int row, int column, int toRow, int toColumn, int from, int to, int down, int up,
                              int right, int left)
{
    const int newLabel = label (toRow, toColumn);
    label (row, column) = newLabel;
    --superpixelCounts()[from];
    ++superpixelCounts()[to];
    const int bin = pixelBins[(size_t) row * (size_t) width + (size_t) column];
    --superpixelHistogram (from)[bin];
    ++superpixelHistogram (to)[bin];
    markMovedCell (row, column, newLabel, down, up, right, left);
}

// Schedules the moved cell and those neighbours that now face it across a border, since their
// choice may have changed. Scanning runs row by row, so the right and lower neighbours are reached
// again in the same pass, the left and upper ones in the next. A neighbour clamped at the edge is
// the moved cell itself.
void SEEDSRevised::markMovedCell (int row, int column, int newLabel, int down, int up, int right, int left) noexcept
{
    check (row, column) = 1;
    if (label (down, column) != newLabel)
        check (down, column) = 1;
    if (label (up, column) != newLabel)
        check (up, column) = 1;
    if (label (row, right) != newLabel)
        check (row, right) = 1;
    if (label (row, left) != newLabel)
        check (row, left) = 1;
}

// Counts both labels in a window reaching n cells around the pair, clipped to the grid. With n = 1
// and a horizontal pair at columns 5 and 6, it spans 3 rows by columns 4 to 7, 12 cells. Both
// cells lie inside it, so with different labels each count is at least 1, which the derived class
// needs for its divisions.
void SEEDSRevised::countNeighbourhood (int row, int column, int otherRow, int otherColumn, int& ownCount,
                                       int& otherCount) const noexcept
{
    const int n = neighbourhoodSize;
    const int rowStart = std::max (std::min (row, otherRow) - n, 0);
    const int rowEnd = std::min (std::max (row, otherRow) + n + 1, blockRows);
    const int columnStart = std::max (std::min (column, otherColumn) - n, 0);
    const int columnEnd = std::min (std::max (column, otherColumn) + n + 1, blockColumns);
    const int e = label (row, column), f = label (otherRow, otherColumn);
    ownCount = otherCount = 0;
    for (int r = rowStart; r < rowEnd; ++r)
        for (int c = columnStart; c < columnEnd; ++c)
        {
            const int l = label (r, c);
            if (l == e)
                ++ownCount;
            else if (l == f)
                ++otherCount;
        }
}

// Each check reads the cell's label c, the two side neighbours P1, P2 (across the move), the
// neighbour O opposite the candidate and the diagonals O+P1, O+P2; cells off the picture read -1.
// A move is refused when it would leave c's cells on this side disconnected.
namespace
{
bool seedsSplits (int c, int p1, int p2, int o, int op1, int op2) noexcept
{
    // Refuses if P1 and P2 meet only through the cell, or if a side neighbour and O do because the
    // diagonal between them is foreign. Only adjacent cells are examined, so a move is also
    // refused when the parts are joined by a longer way round. Labels start at 0, so -1 never
    // matches c.
    return (p1 == c && p2 == c && o != c) || (p1 == c && o == c && op1 != c) || (p2 == c && o == c && op2 != c);
}
} // namespace

// The candidate lies below, so O is the cell above and P1, P2 are left and right. The unnamed
// parameter is the candidate's row, whose label the test does not use.
bool SEEDSRevised::splitsOnMoveDown (int row, int column, int, int up, int right, int left) const noexcept
{
    const bool top = row == 0, first = column == 0, last = column == width - 1;
    const int c = label (row, column);
    const int p1 = first ? -1 : label (row, left), p2 = last ? -1 : label (row, right);
    const int o = top ? -1 : label (up, column);
    const int op1 = top || first ? -1 : label (up, left), op2 = top || last ? -1 : label (up, right);
    return seedsSplits (c, p1, p2, o, op1, op2);
}

bool SEEDSRevised::splitsOnMoveUp (int row, int column, int down, int, int right, int left) const noexcept
{
    const bool bottom = row == height - 1, first = column == 0, last = column == width - 1;
    const int c = label (row, column);
    const int p1 = first ? -1 : label (row, left), p2 = last ? -1 : label (row, right);
    const int o = bottom ? -1 : label (down, column);
    const int op1 = bottom || first ? -1 : label (down, left), op2 = bottom || last ? -1 : label (down, right);
    return seedsSplits (c, p1, p2, o, op1, op2);
}

// For sideways moves the roles turn by a quarter: P1 and P2 are the cells above and below, and O
// is the one on the side away from the candidate.
bool SEEDSRevised::splitsOnMoveRight (int row, int column, int down, int up, int, int left) const noexcept
{
    const bool first = column == 0, top = row == 0, bottom = row == height - 1;
    const int c = label (row, column);
    const int p1 = top ? -1 : label (up, column), p2 = bottom ? -1 : label (down, column);
    const int o = first ? -1 : label (row, left);
    const int op1 = first || top ? -1 : label (up, left), op2 = first || bottom ? -1 : label (down, left);
    return seedsSplits (c, p1, p2, o, op1, op2);
}

bool SEEDSRevised::splitsOnMoveLeft (int row, int column, int down, int up, int right, int) const noexcept
{
    const bool last = column == width - 1, top = row == 0, bottom = row == height - 1;
    const int c = label (row, column);
    const int p1 = top ? -1 : label (up, column), p2 = bottom ? -1 : label (down, column);
    const int o = last ? -1 : label (row, right);
    const int op1 = last || top ? -1 : label (up, right), op2 = last || bottom ? -1 : label (down, right);
    return seedsSplits (c, p1, p2, o, op1, op2);
}

//==============================================================================
SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int blockW, int blockH, int binCount,
                                                int levelCount, int neighbourhood, float confidence, float weight)
    : SEEDSRevised (image, levelCount, blockW, blockH, binCount, neighbourhood, confidence)
    , spatialWeight (weight)
{
}

SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int wanted, int binCount,
                                                int neighbourhood, float confidence, float weight)
    : SEEDSRevised (image, wanted, binCount, neighbourhood, confidence)
    , spatialWeight (weight)
{
}

// The means can be taken only between the two stages: computeMeans() reads one label per pixel,
// which exists once moveBlocks() has reached level 0, and movePixels() then needs the means for
// every comparison.
void SEEDSRevisedMeanPixels::iterate (int iterations)
{
    if (! labelsReady || ! histogramsReady)
        return;
    moveBlocks (iterations);
    computeMeans();
    movePixels (iterations);
}

void SEEDSRevisedMeanPixels::computeMeans()
{
    const size_t n = (size_t) width * (size_t) height;
    pixelFeatures.assign (n * featureCount, 0.0f);
    // Sums are kept in place of means, so a moved pixel costs one subtraction and one addition per
    // feature. They are doubles because large totals are updated many times.
    featureSums.assign ((size_t) superpixelRows * (size_t) superpixelColumns * featureCount, 0.0);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint32* row = labImage->getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            float* f = pixelFeatures.data() + ((size_t) y * (size_t) width + (size_t) x) * featureCount;
            f[0] = (float) (row[x] >> 24);
            f[1] = (float) ((row[x] >> 16) & 0xffu);
            f[2] = (float) ((row[x] >> 8) & 0xffu);
            f[3] = (float) x;
            f[4] = (float) y;
            double* sums = featureSums.data() + (size_t) label (y, x) * featureCount;
            for (int k = 0; k < featureCount; ++k)
                sums[k] += f[k];
        }
    }
    meansReady = true;
    // Both divisors bring a squared distance into the range 0 to 1: three byte channels differ by
    // at most 3 * 255^2 = 195,075, and two positions by less than the picture's squared diagonal.
    colourNormaliser = (float) channels * 65025.0f;
    spatialNormaliser = (float) ((double) width * width + (double) height * height);
}

// Returns a distance from the superpixel's mean, so unlike in the base class a smaller value is
// the better match. The count and the sums have to be in step here, and the superpixels asked
// about hold at least one pixel, so size is not zero.
float SEEDSRevisedMeanPixels::pixelLikelihood (int row, int column, int superpixel)
{
    const float* f = pixelFeatures.data() + ((size_t) row * (size_t) width + (size_t) column) * featureCount;
    const double* sums = featureSums.data() + (size_t) superpixel * featureCount;
    const float size = (float) superpixelCounts()[superpixel];
    float mean[featureCount];
    for (int k = 0; k < featureCount; ++k)
        mean[k] = (float) sums[k] / size;
    float colour = 0.0f;
    for (int k = 0; k < 3; ++k)
        colour += (mean[k] - f[k]) * (mean[k] - f[k]);
    // The weight blends position against colour: 0.25 counts position for a quarter and colour for
    // three quarters. At zero or below only colour counts.
    if (spatialWeight > 0.0f)
    {
        const float dy = mean[4] - f[4], dx = mean[3] - f[3];
        return (dy * dy + dx * dx) / spatialNormaliser * spatialWeight +
               (1.0f - spatialWeight) * colour / colourNormaliser;
    }
    return colour / colourNormaliser;
}

float SEEDSRevisedMeanPixels::neighbourLikelihood (int row, int column, int superpixel)
{
    return SEEDSRevisedMeanPixels::pixelLikelihood (row, column, superpixel);
}

// The signs are reversed against the base class because these values are distances, so positive
// still favours the move. Dividing by the label counts makes a well represented label cheaper: own
// 0.04 with 3 cells against other 0.06 with 6 gives 0.0133 - 0.01, and the pixel moves although
// its own mean is nearer.
float SEEDSRevisedMeanPixels::neighbourhoodEnergy (int row, int column, int otherRow, int otherColumn, float own,
                                                   float other)
{
    const int n = neighbourhoodSize;
    if (n < 1)
        return own - other;
    int g = 0, k = 0;
    countNeighbourhood (row, column, otherRow, otherColumn, g, k);
    return own / (float) g - other / (float) k;
}

void SEEDSRevisedMeanPixels::movePixel (int row, int column, int toRow, int toColumn, int from, int to, int down,
                                        int up, int right, int left)
{
    // The base class moves the label, count and histogram; the feature sums must follow before the
    // next comparison, or the means would be divided by counts they don't belong to.
    SEEDSRevised::movePixel (row, column, toRow, toColumn, from, to, down, up, right, left);
    if (! meansReady)
        return;
    const float* f = pixelFeatures.data() + ((size_t) row * (size_t) width + (size_t) column) * featureCount;
    double* fromSums = featureSums.data() + (size_t) from * featureCount;
    double* toSums = featureSums.data() + (size_t) to * featureCount;
    for (int k = 0; k < featureCount; ++k)
    {
        fromSums[k] -= f[k];
        toSums[k] += f[k];
    }
}

//==============================================================================
bool seedsRandomColours (SxImageRgbaBytes& image, int superpixelCount, int iterations, int bins, int neighbourhoodSize,
                         float minimumConfidence, float spatialWeight)
{
    SEEDSRevisedMeanPixels seeds (image, superpixelCount, bins, neighbourhoodSize, minimumConfidence, spatialWeight);
    if (! seeds.initialize())
        return false;
    seeds.iterate (iterations);
    // Renumbering has to wait until iterate() is done, since histograms, counts and feature sums
    // are all indexed by the original labels.
    relabelConsecutive (seeds.labelRows(), image.height, image.width);
    paintLabelsRandom (seeds.labelRows(), image);
    return true;
}

// Runs the same segmentation as seedsRandomColours() but hands the labels to the mean painter
// without renumbering them. It returns false before any painting when the settings don't suit the
// picture.
bool seedsMeanColours (SxImageRgbaBytes& image, int superpixelCount, int iterations, int bins, int neighbourhoodSize,
                       float minimumConfidence, float spatialWeight)
{
    SEEDSRevisedMeanPixels seeds (image, superpixelCount, bins, neighbourhoodSize, minimumConfidence, spatialWeight);
    if (! seeds.initialize())
        return false;
    seeds.iterate (iterations);
    paintLabelsMean (seeds.labelRows(), image);
    return true;
}
