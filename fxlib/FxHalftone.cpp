/*
 * Turns red, green and blue into halftone dots by comparing each channel byte with a repeating
 * square matrix of thresholds. A spot function gives the dot its shape, spotThresholdMatrix turns
 * that shape into threshold bytes, and colourHalftone pads the matrix once per call before walking
 * the pixels. Each pixel position is rotated by the channel's screen angle and wrapped into the
 * matrix, and the output byte is the weighted share of the thresholds around that place which lie
 * below the channel value.
 */
#include "fxlib/FxHalftone.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace
{
// Runs from 1 at the centre down to -1 at the corners. Ranking therefore gives the corners the low
// thresholds, so they light first and the centre last.
double spotRound (double x, double y)
{
    return 1.0 - (x * x + y * y);
}

double spotLine (double, double y)
{
    return std::abs (y);
}

// The share of the -1..1 square whose |x| + |y| is smaller than here: 2d² of its area 4, less,
// past d = 1, the four tips cut off by the sides. d = 1 gives 0.5 and a corner, d = 2, gives (8 -
// 4) / 4 = 1. Being an area share already, it needs no ranking.
double spotDiamond (double x, double y)
{
    const double d = std::abs (x) + std::abs (y);
    if (d <= 1.0)
        return 2.0 * d * d / 4.0;
    return (2.0 * d * d - 4.0 * (d - 1.0) * (d - 1.0)) / 4.0;
}

// Falls with distance from the centre, then past |x| + |y| = 1 rises with distance from the
// nearest corner. The sign flips at that border, 0.5 against -0.5 at (0.5, 0.5), so the corner
// regions rank before the central one.
double spotSquareEuclidean (double x, double y)
{
    const double ax = std::abs (x), ay = std::abs (y);
    if (ax + ay > 1.0)
        return (ax - 1.0) * (ax - 1.0) + (ay - 1.0) * (ay - 1.0) - 1.0;
    return 1.0 - (ax * ax + ay * ay);
}

double spotDiamondEuclidean (double x, double y)
{
    const double ax = std::abs (x), ay = std::abs (y), d = ax + ay;
    if (d <= 0.75)
        return 1.0 - (ax * ax + ay * ay);
    if (d <= 1.23)
        return 1.0 - (0.76 * ay + ax);
    return (ax - 1.0) * (ax - 1.0) + (ay - 1.0) * (ay - 1.0) - 1.0;
}

struct SpotEntry
{
    const char* name;
    double (*function) (double, double);
    bool balanced; // values already spread evenly over 0..1: used as they are rather than ranked
};

// The position here is the spot number callers pass, for the name and the matrix alike, so
// reordering rows changes what a given number draws.
const SpotEntry spotTable[kHalftoneSpotCount] = { { "Round", spotRound, false },
                                                  { "Line", spotLine, false },
                                                  { "Diamond", spotDiamond, true },
                                                  { "PS Square (Euclidean Dot)", spotSquareEuclidean, false },
                                                  { "PS Diamond", spotDiamondEuclidean, false } };

const SpotEntry& spotEntry (int spotFunction)
{
    return spotTable[spotFunction >= 0 && spotFunction < kHalftoneSpotCount ? spotFunction : 0];
}

// One screen: its angle's cosine and sine, and where it samples the matrix.
struct HalftoneScreen
{
    double c = 1.0, s = 0.0;

    // The matrix cell (column, row) of the point (X, Y) in threshold units, both in 0..m - 1.
    void cell (double X, double Y, int m, int& tx, int& ty) const noexcept
    {
        // The remainder of a negative number is negative in C++, so m is added back: with m = 8,
        // -3 becomes 5.
        const auto wrap = [m] (double v)
        {
            const auto i = (juce::int64) std::floor (v);
            const auto r = (int) (i % m);
            return r < 0 ? r + m : r;
        };
        // Adding 0.5 before the floor picks the nearest cell.
        tx = wrap (X * c + Y * s + 0.5);
        ty = wrap (Y * c - X * s + 0.5);
    }
};
} // namespace

const char* halftoneSpotName (int spotFunction)
{
    return spotEntry (spotFunction).name;
}

std::vector<juce::uint8> spotThresholdMatrix (int spotFunction, int m)
{
    if (m < 1)
        return {};
    // A single cell would sample the function at 0 / 0; its one threshold is 0.
    if (m == 1)
        return { 0 };
    const SpotEntry& entry = spotEntry (spotFunction);
    const size_t count = (size_t) m * (size_t) m;
    std::vector<double> values (count);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
        {
            // Dividing by m - 1 puts the first and last cells exactly on the edges: m = 5 samples
            // -1, -0.5, 0, 0.5 and 1.
            const double x = ((double) j / (double) (m - 1) - 0.5) * 2.0;
            const double y = ((double) i / (double) (m - 1) - 0.5) * 2.0;
            values[(size_t) i * (size_t) m + (size_t) j] = std::clamp (entry.function (x, y), -1.0, 1.0);
        }
    std::vector<juce::uint8> matrix (count);
    if (entry.balanced)
    {
        // Thresholds stop at 254 so that a channel of 255 exceeds them all and stays full.
        for (size_t k = 0; k < count; ++k)
            matrix[k] = (juce::uint8) std::clamp ((int) (values[k] * 254.0), 0, 254);
        return matrix;
    }
    // Ranked: equal values keep their cell order, so the matrix does not depend on the sort.
    std::vector<size_t> order (count);
    std::iota (order.begin(), order.end(), (size_t) 0);
    std::stable_sort (order.begin(), order.end(), [&values] (size_t a, size_t b) { return values[a] < values[b]; });
    // Rank k becomes k * 255 / count, below 255 for the last rank too: m = 2 gives 0, 63, 127 and
    // 191.
    for (size_t k = 0; k < count; ++k)
        matrix[order[k]] = (juce::uint8) ((juce::uint64) k * 255u / (juce::uint64) count);
    return matrix;
}

void halftoneAngles (int angleSet, float& red, float& green, float& blue)
{
    switch (angleSet)
    {
    case 0:
        red = green = blue = 15.0f;
        break;
    case 3:
        red = green = blue = 45.0f;
        break;
    default:
        red = 15.0f;
        green = 75.0f;
        blue = 0.0f;
        break;
    }
}

void colourHalftone (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float cellSize, int resolution,
                     int angleSet, int spotFunction)
{
    const int width = std::min (source.width, destination.width);
    const int height = std::min (source.height, destination.height);
    if (width <= 0 || height <= 0)
        return;
    const int res = std::max (1, resolution);
    // Matrix cells per halftone cell: a cell size of 8 at resolution 4 asks for 32. The cap is
    // applied as a float, before the conversion to int.
    const float cellUnits = std::max (1.0f, std::abs (cellSize)) * (float) res;
    const int m = std::clamp ((int) std::round (std::min (cellUnits, (float) kHalftoneMaxCell)), 1, kHalftoneMaxCell);
    const int half = res / 2;
    // The tent weights along one axis add up to (half + 1)², so this is their sum over both axes,
    // without the factor 255.
    const int divisor = (half + 1) * (half + 1) * (half + 1) * (half + 1);

    float degrees[3];
    halftoneAngles (angleSet, degrees[0], degrees[1], degrees[2]);
    HalftoneScreen screens[3];
    for (int ch = 0; ch < 3; ++ch)
    {
        const double a = (double) degrees[ch] * juce::MathConstants<double>::pi / 180.0;
        screens[ch].c = std::cos (a);
        screens[ch].s = std::sin (a);
    }
    const bool oneScreen = degrees[0] == degrees[1] && degrees[1] == degrees[2];

    // The matrix wrapped by half a footprint on every side, so that a footprint reads it without
    // reducing each place modulo m.
    const std::vector<juce::uint8> matrix = spotThresholdMatrix (spotFunction, m);
    // A footprint starts at most at m - 1 and spans 2 * half + 1 cells, so its last index is e -
    // 1. The padding shifts the matrix by half, which centres a footprint starting at (tx, ty) on
    // matrix cell (tx, ty).
    const int e = m + 2 * half;
    std::vector<juce::uint8> wrapped ((size_t) e * (size_t) e);
    for (int r = 0; r < e; ++r)
        for (int c = 0; c < e; ++c)
            wrapped[(size_t) r * (size_t) e + (size_t) c] =
                matrix[(size_t) ((r - half + m) % m) * (size_t) m + (size_t) ((c - half + m) % m)];

    // The tent weights of the footprint, times 255, row by row.
    const int side = 2 * half + 1;
    std::vector<int> weights ((size_t) side * (size_t) side);
    for (int k = -half; k <= half; ++k)
        for (int j = -half; j <= half; ++j)
            weights[(size_t) (k + half) * (size_t) side + (size_t) (j + half)] =
                (half + 1 - std::abs (j)) * (half + 1 - std::abs (k)) * 255;

    // The share of the footprint starting at (tx, ty) of the wrapped matrix below each value.
    const auto level = [&] (int v, int tx, int ty)
    {
        // Strictly greater, so a channel of 0 never lights, even over a threshold of 0.
        if (half == 0)
            return v > wrapped[(size_t) ty * (size_t) e + (size_t) tx] ? 255 : 0;
        int sum = 0;
        const int* w = weights.data();
        for (int k = 0; k < side; ++k)
        {
            const juce::uint8* row = wrapped.data() + (size_t) (ty + k) * (size_t) e + (size_t) tx;
            for (int j = 0; j < side; ++j, ++w)
                sum += v > row[j] ? *w : 0;
        }
        // With half = 1 the weights sum to 16 * 255 and the divisor is 16, so a fully lit
        // footprint gives exactly 255.
        return sum / divisor;
    };

    for (int y = 0; y < height; ++y)
    {
        const juce::uint32* in = source.getLinePointer (y);
        juce::uint32* out = destination.getLinePointer (y);
        const double Y = (double) y * (double) res;
        for (int x = 0; x < width; ++x)
        {
            // Read before out[x] is written, and no other pixel is consulted, so source and
            // destination can be the same image.
            const juce::uint32 p = in[x];
            const double X = (double) x * (double) res;
            int tx = 0, ty = 0;
            juce::uint32 word = p & 0xffu;
            for (int ch = 0; ch < 3; ++ch)
            {
                // When the angles are equal, green and blue reuse the cell found for red; only
                // their values differ.
                if (ch == 0 || ! oneScreen)
                    screens[ch].cell (X, Y, m, tx, ty);
                const int v = (int) ((p >> (8 * (ch + 1))) & 0xffu);
                word |= (juce::uint32) level (v, tx, ty) << (8 * (ch + 1));
            }
            out[x] = word;
        }
    }
}
