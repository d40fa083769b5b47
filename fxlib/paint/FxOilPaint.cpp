/*
 * Repaints each pixel with the mean colours of the luminance levels in a window around it,
 * weighted so that the fullest level dominates. A disc or a mask is turned into horizontal runs,
 * and one histogram slides along each row, adding and removing only the ends of those runs. The
 * weights come from a shared power helper, which the array-based weightedModeColour uses too. The
 * threaded form filters two overlapping copies of the image, one on a worker thread, and joins
 * their halves once both are done. The lowest byte of a pixel is kept.
 */
#include "fxlib/paint/FxOilPaint.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The power of one level's ratio, the same floats as weightedModeColour forms them.
struct OilWeight
{
    // Set for exponents that are whole to within 0.001 above, so 8.0005 counts as 8 while 7.9999
    // goes to pow.
    int whole = 0; // 0: pow
    float exponent = 0.0f;

    explicit OilWeight (float e) noexcept
        : exponent (e)
    {
        if (e - std::floor (e) < 0.001f && e <= 255.0f)
            whole = (int) e;
    }

    float of (float ratio) const noexcept
    {
        if (whole == 0)
            return std::pow (ratio, exponent);
        // Squares and multiplies over the bits of the exponent: for 8 the square passes through
        // ratio^2 and ratio^4, and only ratio^8 enters w. A ratio of 0.5 gives 0.00390625.
        float w = (whole & 1) != 0 ? ratio : 1.0f;
        float square = ratio;
        for (int m = 2; m <= whole; m <<= 1)
        {
            square *= square;
            if ((whole & m) != 0)
                w *= square;
        }
        return w;
    }
};

inline juce::uint8 oilChannelByte (float value) noexcept
{
    return (juce::uint8) sxpixel::truncToByte (value);
}

// One horizontal run of a window: columns x + from .. x + to - 1 on row y + dy.
struct OilRun
{
    int dy = 0, from = 0, to = 0;
};

// The histogram of one window: counts and R, G, B sums per luminance level, and a bit per level
// that holds pixels, so that clearing and weighing visit only those.
class OilHistogram
{
public:
    void add (int level, juce::uint32 pixel) noexcept
    {
        // The bit is set when a level gets its first pixel: level 130 is bit 2 of word 2. The bits
        // must match the counts exactly, since clearing and weighing trust them.
        if (counts[level]++ == 0)
            occupied[level >> 6] |= (juce::uint64) 1 << (level & 63);
        int* s = sums[level];
        s[0] += (int) ((pixel >> 8) & 0xff);
        s[1] += (int) ((pixel >> 16) & 0xff);
        s[2] += (int) (pixel >> 24);
    }

    // Expects a level and pixel that were added before. The sums are integers, so a level that
    // empties returns to exactly 0 and no error builds up along a row.
    void remove (int level, juce::uint32 pixel) noexcept
    {
        if (--counts[level] == 0)
            occupied[level >> 6] &= ~((juce::uint64) 1 << (level & 63));
        int* s = sums[level];
        s[0] -= (int) ((pixel >> 8) & 0xff);
        s[1] -= (int) ((pixel >> 16) & 0xff);
        s[2] -= (int) (pixel >> 24);
    }

    void clear() noexcept
    {
        // The levels are reset before the bits, because the bits say which levels need it.
        forEachLevel (
            [this] (int level)
            {
                counts[level] = 0;
                sums[level][0] = sums[level][1] = sums[level][2] = 0;
            });
        occupied[0] = occupied[1] = occupied[2] = occupied[3] = 0;
    }

    // weightedModeColour for 4 bytes a pixel. Empty levels weigh 0 for any exponent above 0 and
    // adding 0 leaves a float sum as it is, so skipping them gives the same bytes.
    juce::uint32 colourOver (juce::uint32 pixel, const OilWeight& weight) const noexcept
    {
        // Starting at 1 keeps the ratio defined for an empty window, whose colour sums then stay
        // 0.
        int maxCount = 1;
        forEachLevel ([this, &maxCount] (int level) { maxCount = std::max (maxCount, counts[level]); });
        const float maxF = (float) maxCount;
        float total = 0.000001f, r = 0.0f, g = 0.0f, b = 0.0f;
        forEachLevel (
            [&] (int level)
            {
                // Counts of 10 and 5 weigh 1 and 0.0039 at exponent 8, so the result is almost the
                // mean colour of the fuller level.
                const float w = weight.of ((float) counts[level] / maxF);
                const float n = (float) counts[level];
                r += (float) sums[level][0] * w / n;
                g += (float) sums[level][1] * w / n;
                b += (float) sums[level][2] * w / n;
                total += w;
            });
        // The lowest byte comes from the pixel passed in; only the three colour bytes are
        // computed.
        return (pixel & 0xffu) | ((juce::uint32) oilChannelByte (r / total) << 8) |
               ((juce::uint32) oilChannelByte (g / total) << 16) | ((juce::uint32) oilChannelByte (b / total) << 24);
    }

private:
    // Visits occupied levels in rising order, taking the lowest set bit and then clearing it with
    // bits - 1. The order matters: float sums depend on it, and weightedModeColour also adds from
    // 0 to 255.
    template <typename Visit>
    void forEachLevel (Visit visit) const noexcept
    {
        for (int word = 0; word < 4; ++word)
            for (juce::uint64 bits = occupied[word]; bits != 0; bits &= bits - 1)
                visit (word * 64 + __builtin_ctzll (bits));
    }

    int counts[256] = {};
    int sums[256][3] = {};
    juce::uint64 occupied[4] = {};
};

// One level per pixel, truncated: pure green at 255 gives 182.
std::vector<juce::uint8> luminanceOf (const std::vector<juce::uint32>& pixels)
{
    std::vector<juce::uint8> levels (pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const juce::uint32 p = pixels[i];
        levels[i] = (juce::uint8) (int) (0.2126 * (double) ((p >> 8) & 0xff) + 0.7152 * (double) ((p >> 16) & 0xff) +
                                         0.0722 * (double) (p >> 24));
    }
    return levels;
}

// The filter over the whole image for a window made of runs. Pixels of the window outside the image
// do not count.
void oilPaintWithRuns (SxImageRgbaBytes& image, const std::vector<OilRun>& runs, float exponent)
{
    const int width = image.width, height = image.height;
    if (image.pixels == nullptr || width <= 0 || height <= 0)
        return;
    // The image is overwritten row by row while later windows still need the unpainted neighbours,
    // so everything is read from this copy. The levels are worked out once because a pixel enters
    // and leaves many windows.
    const std::vector<juce::uint32> source (image.pixels, image.pixels + (size_t) width * (size_t) height);
    const std::vector<juce::uint8> levels = luminanceOf (source);
    const OilWeight weight (exponent);
    auto histogram = std::make_unique<OilHistogram>();

    auto addAt = [&] (int x, int y)
    {
        const size_t i = (size_t) y * (size_t) width + (size_t) x;
        histogram->add (levels[i], source[i]);
    };
    auto removeAt = [&] (int x, int y)
    {
        const size_t i = (size_t) y * (size_t) width + (size_t) x;
        histogram->remove (levels[i], source[i]);
    };

    for (int y = 0; y < height; ++y)
    {
        // Every row starts afresh with the window at column 0; the sliding happens only along x.
        histogram->clear();
        for (const OilRun& run : runs)
        {
            const int v = y + run.dy;
            if (v < 0 || v >= height)
                continue;
            for (int u = std::max (0, run.from); u < std::min (width, run.to); ++u)
                addAt (u, v);
        }
        juce::uint32* out = image.getLinePointer (y);
        out[0] = histogram->colourOver (out[0], weight);
        for (int x = 1; x < width; ++x)
        {
            // One step to the right costs each run one removal and one addition, whatever its
            // length.
            for (const OilRun& run : runs)
            {
                const int v = y + run.dy;
                if (v < 0 || v >= height)
                    continue;
                // For a run from -2 to 3 at x = 10, column 7 leaves and 12 enters, making the
                // window 8 to 12. Both ends are tested against the image just as at the row start,
                // so nothing is removed that was never added.
                const int leaving = x - 1 + run.from, entering = x + run.to - 1;
                if (leaving >= 0 && leaving < width)
                    removeAt (leaving, v);
                if (entering >= 0 && entering < width)
                    addAt (entering, v);
            }
            out[x] = histogram->colourOver (out[x], weight);
        }
    }
}

// Copies rows first .. first + count - 1 of source into row at of destination (same widths).
void copyOilRows (const SxImageRgbaBytes& source, int first, int count, SxImageRgbaBytes& destination, int at)
{
    // The copy is one block, so it relies on rows lying directly after one another.
    if (count > 0)
        std::memcpy (destination.getLinePointer (at), source.getLinePointer (first),
                     (size_t) count * (size_t) source.width * sizeof (juce::uint32));
}
} // namespace

// Sums are indexed by channel first and level second, the reverse of OilHistogram. Channel 0 is
// neither read nor written.
void weightedModeColour (const int counts[256], const int sums[][256], float exponent, juce::uint8* outPixel,
                         int bytesPerPixel)
{
    int maxCount = 1;
    for (int i = 0; i < 256; ++i)
        maxCount = std::max (maxCount, counts[i]);
    const OilWeight weight (exponent);
    float total = 0.000001f;
    float acc[8] = {};
    // The cap matches the size of acc; channels beyond it stay as they are.
    const int channels = std::min (bytesPerPixel, 8);
    for (int i = 0; i < 256; ++i)
    {
        const float w = weight.of ((float) counts[i] / (float) maxCount);
        if (counts[i] > 0)
            for (int j = 1; j < channels; ++j)
                acc[j] += (float) sums[j][i] * w / (float) counts[i];
        total += w;
    }
    for (int j = 1; j < channels; ++j)
        outPixel[j] = oilChannelByte (acc[j] / total);
}

// The window is a disc of radius trunc (size) / 2. Size 5 gives radius 2 and rows of 1, 3, 5, 3
// and 1 pixels.
void oilPaint (SxImageRgbaBytes& image, float size)
{
    const int r = (int) size / 2;
    std::vector<OilRun> runs;
    for (int dy = -r; dy <= r; ++dy)
    {
        int reach = 0;
        while (reach < r && (reach + 1) * (reach + 1) + dy * dy <= r * r)
            ++reach;
        runs.push_back ({ dy, -reach, reach + 1 });
    }
    oilPaintWithRuns (image, runs, 8.0f);
}

void oilPaintWithMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, float size)
{
    // Only 2 * half + 1 rows and columns are used, so the window has a middle pixel: size 5
    // samples 6 x 6 but reads 5 x 5.
    const int a = std::max (0, (int) size), half = a / 2;
    SxImageAlphaByte window (a + 1, a + 1);
    if (mask.pixels != nullptr && mask.width > 0 && mask.height > 0)
    {
        FloatBox from (0.0f, 0.0f, (float) (mask.width - 1), (float) (mask.height - 1));
        FloatBox to (0.0f, 0.0f, (float) a, (float) a);
        window.resampleFrom (mask, from, to, 1);
    }
    std::vector<OilRun> runs;
    for (int row = 0; row <= 2 * half; ++row)
    {
        const juce::uint8* bytes = window.getLinePointer (row);
        for (int column = 0; column <= 2 * half;)
        {
            // Mask bytes from 128 up belong to the window. A row with holes yields several runs.
            if (bytes[column] < 128)
            {
                ++column;
                continue;
            }
            const int start = column;
            while (column <= 2 * half && bytes[column] >= 128)
                ++column;
            // Shifts the run so that the middle is 0. With half = 2, columns 1 to 3 end with
            // column = 4 and become from -1 to 2, the end exclusive.
            runs.push_back ({ row - half, start - half, column - half });
        }
    }
    oilPaintWithRuns (image, runs, 8.0f);
}

void SxImageRgbaBytes::oilPaintWithMaskThreaded (const SxImageAlphaByte& mask, float size)
{
    if (getNumberOfCpus() < 2 || pixels == nullptr || height < 2)
    {
        oilPaintWithMask (*this, mask, size);
        return;
    }
    // Each part carries s rows beyond the middle, at least the window's half height, so every row
    // taken back from a part was filtered with its whole window.
    const int mid = height / 2, s = std::max (0, (int) size);
    // Height 100 and size 10 give mid 50: top holds rows 0 to 59 and bottom rows 40 to 99, while
    // the window reaches only 5 rows.
    const int topRows = std::min (height, mid + s);
    const int bottomFirst = std::max (0, mid - s);
    SxImageRgbaBytes top (width, topRows), bottom (width, height - bottomFirst);
    copyOilRows (*this, 0, topRows, top, 0);
    copyOilRows (*this, bottomFirst, height - bottomFirst, bottom, 0);
    const SxImageAlphaByte maskCopy (mask);

    // Declared after top and maskCopy, so it is destroyed, and waited for, before they are.
    WeightedMaskThread worker (&top, &maskCopy, size);
    const bool started = worker.startThread();
    oilPaintWithMask (bottom, mask, size);
    if (started)
        worker.waitForThreadToExit (-1); // the worker writes top until it ends: never cut it short
    else
        oilPaintWithMask (top, maskCopy, size);

    // This image is written only now, when both parts are finished. Row mid sits at mid -
    // bottomFirst in the lower part, 10 in the example above.
    copyOilRows (top, 0, mid, *this, 0);
    copyOilRows (bottom, mid - bottomFirst, height - mid, *this, mid);
}

// Keeps the bare pointers without owning them, so image and mask must stay alive until the thread
// has ended.
WeightedMaskThread::WeightedMaskThread (SxImageRgbaBytes* imageToPaint, const SxImageAlphaByte* windowMask,
                                        float windowSize)
    : juce::Thread ("WeightedMaskThread")
    , image (imageToPaint)
    , mask (windowMask)
    , size (windowSize)
{
}

WeightedMaskThread::~WeightedMaskThread()
{
    // Waits without a time limit, because run still uses the members of this object.
    waitForThreadToExit (-1);
}

// Does not look for a request to stop, so the filter runs to its end once begun.
void WeightedMaskThread::run()
{
    if (image != nullptr && mask != nullptr)
        oilPaintWithMask (*image, *mask, size);
}
