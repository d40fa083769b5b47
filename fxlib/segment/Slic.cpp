/*
 * Groups the pixels of a picture into superpixels, by colour and position, and paints such
 * groupings as flat colours or contour lines. Both runners check their arguments first, then set
 * the size on the SLIC object, convert the pixels into its L, A and B planes, measure edges, place
 * seeds, cluster and relabel. They differ in how seeds are laid out, how far a seed reaches and
 * how many passes run. The planes and the size are the shared state: seeding and clustering read
 * them, so conversion has to come first. The contour painters need nothing but a label array and
 * pixels.
 */
#include "fxlib/segment/Slic.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The sRGB transfer curve of every byte value, worked out once.
const double* linearisedBytes() noexcept
{
    // The lambda runs on the first call only, and the language makes that initialisation
    // thread-safe. The returned pointer stays valid because the vector is never changed
    // afterwards.
    static const auto table = []
    {
        std::vector<double> t (256);
        for (int i = 0; i < 256; ++i)
        {
            const double v = i / 255.0;
            // Byte 10 is 0.0392 and takes the straight part, giving 0.00304; byte 11 is 0.0431 and
            // is the first to take the power curve.
            t[(size_t) i] = v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table.data();
}

double labCurve (double t) noexcept
{
    // The straight line replaces the cube root near zero, where the root is infinitely steep. Both
    // branches give about 0.2069 at the threshold, so there is no jump, and t = 0 gives 16/116,
    // which rgbToLab turns into L = 0.
    return t > 0.008856 ? std::cbrt (t) : (903.3 * t + 16.0) / 116.0;
}

// The eight neighbours in the order the seed refinement and the contour painters visit them:
// left, up-left, up, up-right, right, down-right, down, down-left.
constexpr int slicDx8[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
// Paired with slicDx8 by index, so entry 3 is (1, -1), up-right; the two tables must be reordered
// together. The order affects the outcome only in perturbSeeds, where it settles ties between
// equal edge values.
constexpr int slicDy8[8] = { 0, -1, -1, -1, 0, 1, 1, 1 };

// Sizes the three planes to count and fills them in step. The low byte of each word, alpha, is
// ignored: 0x0000ffff reads as red 255, green 0, blue 0.
void convertPixels (const juce::uint32* pixels, size_t count, std::vector<double>& l, std::vector<double>& a,
                    std::vector<double>& b)
{
    l.resize (count);
    a.resize (count);
    b.resize (count);
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 p = pixels[i];
        SLIC::rgbToLab ((int) ((p >> 8) & 0xffu), (int) ((p >> 16) & 0xffu), (int) (p >> 24), l[i], a[i], b[i]);
    }
}

bool slicSizeIsUsable (int width, int height) noexcept
{
    // The sign tests come first, so the size check is only asked about positive sides.
    return width > 0 && height > 0 && sxImageSizeIsAllowed (width, height);
}

// The steps both runners share once the seeds are placed: the passes, then the connectivity
// relabelling into labels.
void clusterAndConnect (SLIC& slic, SLIC::Seeds& seeds, int* labels, int& labelCount, int passStep, int passes,
                        int wantedCount)
{
    const size_t n = (size_t) slic.width * (size_t) slic.height;
    slic.iterateClusters (seeds, labels, passStep, passes);
    labelCount = (int) seeds.size();
    // Relabelling needs its own output buffer: it compares old labels of pixels whose new labels
    // are already being written, so working in place would mix the two numberings.
    std::vector<int> connected (n);
    enforceLabelConnectivity (slic, labels, slic.width, slic.height, connected.data(), labelCount, wantedCount);
    std::copy (connected.begin(), connected.end(), labels);
}

void prepareSlicRun (SLIC& slic, const juce::uint32* pixels, int width, int height, int* labels,
                     std::vector<double>& edges)
{
    // The size must be stored before convertToLab, which derives the pixel count from it.
    slic.width = width;
    slic.height = height;
    // -1 means that no cluster has claimed the pixel yet; iterateClusters leaves such pixels out
    // of its sums.
    std::fill (labels, labels + (size_t) width * (size_t) height, -1);
    slic.convertToLab (pixels);
    detectLabEdges (slic, slic.L, slic.A, slic.B, width, height, edges);
}
} // namespace

void SLIC::rgbToXyz (int red, int green, int blue, double& x, double& y, double& z) noexcept
{
    const double* lin = linearisedBytes();
    // The mask keeps the index inside the 256-entry table for any int, so out-of-range values
    // wrap: 256 reads as 0.
    const double r = lin[red & 255], g = lin[green & 255], b = lin[blue & 255];
    x = r * 0.4124564 + g * 0.3575761 + b * 0.1804375;
    y = r * 0.2126729 + g * 0.7151522 + b * 0.0721750;
    z = r * 0.0193339 + g * 0.1191920 + b * 0.9503041;
}

void SLIC::rgbToLab (int red, int green, int blue, double& l, double& a, double& b) noexcept
{
    double x, y, z;
    rgbToXyz (red, green, blue, x, y, z);
    // Dividing by the white point brings white close to 1 on all three axes. For 255, 255, 255
    // this gives L of about 100, with a and b within 0.01 of 0 rather than exactly 0.
    const double fx = labCurve (x / 0.950456), fy = labCurve (y), fz = labCurve (z / 1.088754);
    l = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    b = 200.0 * (fy - fz);
}

void SLIC::convertToLab (const juce::uint32* pixels)
{
    convertPixels (pixels, (size_t) width * (size_t) height, L, A, B);
}

void SLIC::convertFramesToLab (const juce::uint32* const* frames, int frameCount)
{
    // A negative count is treated as no frames. Planes of an earlier call are dropped, while L, A
    // and B are left alone; width and height must already be set and apply to every frame.
    depth = std::max (0, frameCount);
    frameL.assign ((size_t) depth, {});
    frameA.assign ((size_t) depth, {});
    frameB.assign ((size_t) depth, {});
    for (size_t f = 0; f < (size_t) depth; ++f)
        convertPixels (frames[f], (size_t) width * (size_t) height, frameL[f], frameA[f], frameB[f]);
}

void SLIC::Seeds::clear() noexcept
{
    // The five vectors must keep equal lengths, since size() looks at l alone and the other code
    // indexes all of them with it.
    l.clear();
    a.clear();
    b.clear();
    x.clear();
    y.clear();
}

void SLIC::Seeds::add (double sl, double sa, double sb, double sx, double sy)
{
    l.push_back (sl);
    a.push_back (sa);
    b.push_back (sb);
    x.push_back (sx);
    y.push_back (sy);
}

void detectLabEdges (const SLIC&, const std::vector<double>& l, const std::vector<double>& a,
                     const std::vector<double>& b, int width, int height, std::vector<double>& edges)
{
    // Border pixels keep this 0 because the loops below skip them, as their neighbours would lie
    // outside the planes. A picture under 3 pixels on either side therefore has no edge values
    // other than 0.
    edges.assign ((size_t) width * (size_t) height, 0.0);
    const auto square = [] (double v) { return v * v; };
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
        {
            const size_t i = (size_t) y * (size_t) width + (size_t) x;
            const size_t up = i - (size_t) width, down = i + (size_t) width;
            // The sum stays squared, which is enough because perturbSeeds only compares values. If
            // the left and right neighbours differ by 10 in L alone, dx is 100.
            const double dx =
                square (l[i - 1] - l[i + 1]) + square (a[i - 1] - a[i + 1]) + square (b[i - 1] - b[i + 1]);
            const double dy = square (l[up] - l[down]) + square (a[up] - a[down]) + square (b[up] - b[down]);
            edges[i] = dx + dy;
        }
}

void SLIC::seedsForStep (Seeds& seeds, int step, bool perturb, const std::vector<double>& edges) const
{
    seeds.clear();
    // Rounds to the nearest number of strips, so the leftover can be negative. Width 100 with step
    // 30 gives 3 strips and xErr 10, placing seeds at x = 15, 48 and 81. Width 50 gives 2 strips
    // and xErr -10, placing them at 15 and 40.
    const int xStrips = (int) ((double) width / step + 0.5), yStrips = (int) ((double) height / step + 0.5);
    const int xErr = width - step * xStrips, yErr = height - step * yStrips;
    const double xErrPerStrip = (double) xErr / xStrips, yErrPerStrip = (double) yErr / yStrips;
    const int off = step / 2;
    for (int y = 0; y < yStrips; ++y)
        for (int x = 0; x < xStrips; ++x)
        {
            const int sx = x * step + off + (int) (x * xErrPerStrip);
            const int sy = y * step + off + (int) (y * yErrPerStrip);
            const size_t i = (size_t) sy * (size_t) width + (size_t) sx;
            seeds.add (L[i], A[i], B[i], sx, sy);
        }
    if (perturb)
        perturbSeeds (seeds, edges);
}

void SLIC::seedsForCount (Seeds& seeds, int count, bool perturb, const std::vector<double>& edges) const
{
    seeds.clear();
    // The side of a square holding one superpixel's share of the area. For 100 x 100 and count 25,
    // step is 20 and off is 10: even rows get x = 10, 30, 50, 70, 90 and odd rows 20, 40, 60, 80.
    // Five rows then hold 23 seeds, so count is a target and not a promise.
    const double step = std::sqrt ((double) width * (double) height / (double) count);
    const int off = (int) (step / 2.0);
    for (int r = 0;; ++r)
    {
        const int y = (int) (r * step + off);
        if (y > height - 1)
            break;
        for (int c = 0;; ++c)
        {
            const int x = (int) (c * step + (off << (r & 1)));
            if (x > width - 1)
                break;
            const size_t i = (size_t) y * (size_t) width + (size_t) x;
            seeds.add (L[i], A[i], B[i], x, y);
        }
    }
    if (perturb)
        perturbSeeds (seeds, edges);
}

void SLIC::perturbSeeds (Seeds& seeds, const std::vector<double>& edges) const
{
    for (size_t n = 0; n < seeds.size(); ++n)
    {
        const int ox = (int) seeds.x[n], oy = (int) seeds.y[n];
        const size_t own = (size_t) oy * (size_t) width + (size_t) ox;
        size_t best = own;
        for (int i = 0; i < 8; ++i)
        {
            const int nx = ox + slicDx8[i], ny = oy + slicDy8[i];
            if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                continue;
            const size_t ni = (size_t) ny * (size_t) width + (size_t) nx;
            // The strict comparison leaves a seed in place when no neighbour is lower, and among
            // equally low neighbours the first visited wins.
            if (edges[ni] < edges[best])
                best = ni;
        }
        if (best != own)
        {
            // Splits the index back into column and row: with width 100, index 4837 is x = 37, y =
            // 48. The colour has to move along with the position, because the first pass measures
            // distances from it.
            seeds.x[n] = (double) (best % (size_t) width);
            seeds.y[n] = (double) (best / (size_t) width);
            seeds.l[n] = L[best];
            seeds.a[n] = A[best];
            seeds.b[n] = B[best];
        }
    }
}

void SLIC::iterateClusters (Seeds& seeds, int* labels, int step, int passes) const
{
    const size_t n = (size_t) width * (size_t) height, k = seeds.size();
    // How far a seed reaches in each direction. Small steps get half as much again, so step 5
    // reaches 7 pixels while step 20 reaches 20.
    const int offset = step >= 10 ? step : (int) (step * 1.5);
    // Scales squared distance so that a pixel one step away contributes exactly 1, whatever the
    // step is.
    const double spatialWeight = 1.0 / ((double) step * (double) step);
    // Divisors for squared colour distances, so 100 stands for a difference of 10 Lab units during
    // the first pass.
    std::vector<double> maxColour (k, 100.0);
    std::vector<double> best (n), colourDistance (n);
    std::vector<double> sumL (k), sumA (k), sumB (k), sumX (k), sumY (k);
    std::vector<int> members (k);

    for (int pass = 0; pass < passes; ++pass)
    {
        // Only the distances start afresh in each pass. labels is kept, so a pixel that no window
        // reaches holds on to its earlier label, or to -1.
        std::fill (best.begin(), best.end(), std::numeric_limits<double>::max());
        for (size_t s = 0; s < k; ++s)
        {
            const double sl = seeds.l[s], sa = seeds.a[s], sb = seeds.b[s], sx = seeds.x[s], sy = seeds.y[s];
            // The window is clipped to the picture and its far end is exclusive: sy = 20.6 with
            // offset 10 covers rows 10 to 29.
            const int y1 = std::max (0, (int) (sy - offset)), y2 = std::min (height, (int) (sy + offset));
            const int x1 = std::max (0, (int) (sx - offset)), x2 = std::min (width, (int) (sx + offset));
            const double colourScale = maxColour[s];
            const int label = (int) s;
            for (int y = y1; y < y2; ++y)
            {
                const double dy = y - sy;
                const double rowSpatial = dy * dy;
                const size_t rowStart = (size_t) y * (size_t) width;
                const double* l = L.data() + rowStart;
                const double* a = A.data() + rowStart;
                const double* b = B.data() + rowStart;
                double* bestRow = best.data() + rowStart;
                double* colourRow = colourDistance.data() + rowStart;
                int* labelRow = labels + rowStart;
                for (int x = x1; x < x2; ++x)
                {
                    const double dl = l[x] - sl, da = a[x] - sa, db = b[x] - sb;
                    const double dc = dl * dl + da * da + db * db;
                    const double dx = x - sx;
                    // With step 20, colour scale 100, dc = 50 and a pixel 6 across and 8 down from
                    // the seed, d is 0.5 + 100/400 = 0.75.
                    const double d = dc / colourScale + (dx * dx + rowSpatial) * spatialWeight;
                    colourRow[x] = dc;
                    // On equal distances the seed with the lower index keeps the pixel, so the
                    // order of the seeds matters.
                    if (d < bestRow[x])
                    {
                        bestRow[x] = d;
                        labelRow[x] = label;
                    }
                }
            }
        }

        for (size_t i = 0; i < n; ++i)
            if (labels[i] >= 0)
                maxColour[(size_t) labels[i]] = std::max (maxColour[(size_t) labels[i]], colourDistance[i]);

        std::fill (sumL.begin(), sumL.end(), 0.0);
        std::fill (sumA.begin(), sumA.end(), 0.0);
        std::fill (sumB.begin(), sumB.end(), 0.0);
        std::fill (sumX.begin(), sumX.end(), 0.0);
        std::fill (sumY.begin(), sumY.end(), 0.0);
        std::fill (members.begin(), members.end(), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t i = (size_t) y * (size_t) width + (size_t) x;
                // A label of -1 would index outside the sums.
                if (labels[i] < 0)
                    continue;
                const auto c = (size_t) labels[i];
                sumL[c] += L[i];
                sumA[c] += A[i];
                sumB[c] += B[i];
                sumX[c] += x;
                sumY[c] += y;
                ++members[c];
            }
        for (size_t s = 0; s < k; ++s)
        {
            // An empty cluster counts as one member: its seed goes to the origin with zero colour.
            const double count = members[s] > 0 ? (double) members[s] : 1.0;
            // Seeds move to the mean of their members and so usually sit between pixels. This also
            // happens after the last pass, so the final labels were chosen with the seeds as they
            // stood before this move.
            seeds.l[s] = sumL[s] / count;
            seeds.a[s] = sumA[s] / count;
            seeds.b[s] = sumB[s] / count;
            seeds.x[s] = sumX[s] / count;
            seeds.y[s] = sumY[s] / count;
        }
    }
}

void enforceLabelConnectivity (const SLIC&, const int* labels, int width, int height, int* labelsOut, int& labelCount,
                               int wantedCount)
{
    static constexpr int dx4[4] = { -1, 0, 1, 0 };
    static constexpr int dy4[4] = { 0, -1, 0, 1 };
    const size_t n = (size_t) width * (size_t) height;
    // The average region size, with the divisor held at 1 or more. For 100 x 100 and 25 wanted it
    // is 400, so the test further down absorbs regions of up to 100 pixels.
    const juce::int64 segmentSize = (juce::int64) n / std::max (1, wantedCount);
    std::fill (labelsOut, labelsOut + n, -1);
    // One flood fill's queue and, at the same time, the list of its members, which is read again
    // if the region is absorbed.
    std::vector<int> xs (n), ys (n);
    int next = 0, neighbourLabel = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t start = (size_t) y * (size_t) width + (size_t) x;
            if (labelsOut[start] >= 0)
                continue;
            labelsOut[start] = next;
            for (int d = 0; d < 4; ++d)
            {
                const int nx = x + dx4[d], ny = y + dy4[d];
                if (nx >= 0 && nx < width && ny >= 0 && ny < height)
                {
                    const size_t ni = (size_t) ny * (size_t) width + (size_t) nx;
                    // The last labelled neighbour in the order left, up, right, down wins. Only
                    // the very first pixel finds none and uses the initial 0; if its region is
                    // absorbed, next is still 0, so the following region shares that label.
                    if (labelsOut[ni] >= 0)
                        neighbourLabel = labelsOut[ni];
                }
            }
            xs[0] = x;
            ys[0] = y;
            size_t count = 1;
            // count grows inside the loop, so the fill runs until no queued pixel adds another
            // one.
            for (size_t c = 0; c < count; ++c)
                for (int d = 0; d < 4; ++d)
                {
                    const int nx = xs[c] + dx4[d], ny = ys[c] + dy4[d];
                    if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                        continue;
                    const size_t ni = (size_t) ny * (size_t) width + (size_t) nx;
                    // labelsOut also serves as the visited mark. Marking a pixel as it is queued
                    // lets it in only once, which is why n entries are enough for xs and ys.
                    if (labelsOut[ni] < 0 && labels[ni] == labels[start])
                    {
                        xs[count] = nx;
                        ys[count] = ny;
                        labelsOut[ni] = next;
                        ++count;
                    }
                }
            // An absorbed region gives its number back, since next does not advance; the kept
            // labels therefore have no gaps. The region touches the neighbour through its start
            // pixel, so the merged label stays connected.
            if ((juce::int64) count <= (segmentSize >> 2))
            {
                for (size_t c = 0; c < count; ++c)
                    labelsOut[(size_t) ys[c] * (size_t) width + (size_t) xs[c]] = neighbourLabel;
                continue;
            }
            ++next;
        }
    labelCount = next;
}

bool slicSuperpixelsForSize (SLIC& slic, const juce::uint32* pixels, int width, int height, int* labels,
                             int& labelCount, const int& step)
{
    // Tested before anything is written, so a refusal leaves labels and the SLIC object as they
    // were. The limits on step also keep the divisions below valid and wanted at 1 or more.
    if (! slicSizeIsUsable (width, height) || step < 1 || step > std::min (width, height))
        return false;
    std::vector<double> edges;
    prepareSlicRun (slic, pixels, width, height, labels, edges);
    SLIC::Seeds seeds;
    slic.seedsForStep (seeds, step, true, edges);
    // Only sets the size below which fragments are absorbed. For 100 x 100 and step 30 it is 11,
    // although seedsForStep places 9 seeds.
    const int wanted = (int) ((double) width * (double) height / ((double) step * (double) step));
    clusterAndConnect (slic, seeds, labels, labelCount, step, 10, wanted);
    return true;
}

bool slicSuperpixelsForCount (SLIC& slic, const juce::uint32* pixels, int width, int height, int* labels,
                              int& labelCount, const int& count)
{
    // The product is formed in 64 bits so that large sides cannot overflow int.
    if (! slicSizeIsUsable (width, height) || count < 1 || (juce::int64) count > (juce::int64) width * height)
        return false;
    std::vector<double> edges;
    prepareSlicRun (slic, pixels, width, height, labels, edges);
    SLIC::Seeds seeds;
    slic.seedsForCount (seeds, count, true, edges);
    // Used both as reach and as spatial scale. For 100 x 100 and count 25 it is 5 * 22 = 110, so
    // each window covers the whole picture and a pixel 20 away adds only 400/12100, about 0.03.
    // Colour thus weighs far more than in slicSuperpixelsForSize, and each pass visits more
    // pixels.
    const int passStep = 5 * (int) (std::sqrt ((double) width * (double) height / (double) count) + 2.0);
    clusterAndConnect (slic, seeds, labels, labelCount, passStep, 5, count);
    return true;
}

bool slicRandomColours (SLIC& slic, SxImageRgbaBytes& image, int count)
{
    std::vector<int> labels ((size_t) image.width * (size_t) image.height);
    int labelCount = 0;
    if (! slicSuperpixelsForCount (slic, image.pixels, image.width, image.height, labels.data(), labelCount, count))
        return false;
    std::vector<juce::uint32> colours ((size_t) labelCount);
    for (auto& colour : colours)
    {
        // Separate statements fix the order of the draws, three per label in label order. A draw
        // of 0.5 gives 127.
        const auto red = (juce::uint32) (randomFloat() * 255.0f);
        const auto green = (juce::uint32) (randomFloat() * 255.0f);
        const auto blue = (juce::uint32) (randomFloat() * 255.0f);
        colour = 0xffu | (red << 8) | (green << 16) | (blue << 24);
    }
    for (size_t i = 0; i < labels.size(); ++i)
        image.pixels[i] = colours[(size_t) labels[i]];
    return true;
}

void drawContoursAroundSegments (juce::uint32* pixels, const int* labels, int width, int height, juce::uint32 colour)
{
    std::vector<bool> taken ((size_t) width * (size_t) height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t i = (size_t) y * (size_t) width + (size_t) x;
            int differing = 0;
            for (int d = 0; d < 8; ++d)
            {
                const int nx = x + slicDx8[d], ny = y + slicDy8[d];
                if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                    continue;
                const size_t ni = (size_t) ny * (size_t) width + (size_t) nx;
                // Skipping marked neighbours keeps the line thin. On a straight vertical boundary
                // the left pixel sees three differing neighbours and is marked; the right one then
                // finds only the lower-left still unmarked, and one is not enough.
                if (! taken[ni] && labels[i] != labels[ni])
                    ++differing;
            }
            if (differing > 1)
            {
                pixels[i] = colour;
                taken[i] = true;
            }
        }
}

void drawContoursTwoColours (juce::uint32* pixels, const int* labels, int width, int height)
{
    std::vector<bool> taken ((size_t) width * (size_t) height, false);
    std::vector<size_t> border;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t i = (size_t) y * (size_t) width + (size_t) x;
            int differing = 0;
            for (int d = 0; d < 8; ++d)
            {
                const int nx = x + slicDx8[d], ny = y + slicDy8[d];
                // Marked neighbours count here, unlike in drawContoursAroundSegments, so both
                // sides of a boundary become border and the line is two pixels wide.
                if (nx >= 0 && nx < width && ny >= 0 && ny < height &&
                    labels[i] != labels[(size_t) ny * (size_t) width + (size_t) nx])
                    ++differing;
            }
            if (differing > 1)
            {
                border.push_back (i);
                taken[i] = true;
            }
        }
    // Painting waits until taken is complete; otherwise a border pixel not yet found would pass
    // for an outside neighbour. With a vertical boundary between columns 4 and 5, those two get
    // the line value and columns 3 and 6 get 0.
    for (const size_t i : border)
    {
        pixels[i] = 0xffffffu;
        const int x = (int) (i % (size_t) width), y = (int) (i / (size_t) width);
        for (int d = 0; d < 8; ++d)
        {
            const int nx = x + slicDx8[d], ny = y + slicDy8[d];
            if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                continue;
            const size_t ni = (size_t) ny * (size_t) width + (size_t) nx;
            if (! taken[ni])
                pixels[ni] = 0;
        }
    }
}
