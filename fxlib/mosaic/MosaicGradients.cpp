#include "fxlib/mosaic/MosaicGradients.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

MosaicCurve mosaicGaussianCurve (float s)
{
    MosaicCurve curve;
    curve.weight[3] = 255;
    curve.divisor = 255;
    for (int k = 1; k <= 3; ++k)
    {
        const int w = (int) (255.0 * std::exp (-(double) (k * k) / (2.0 * (double) s * (double) s)));
        curve.weight[3 + k] = curve.weight[3 - k] = w;
        curve.divisor += 2 * w;
    }
    return curve;
}

MosaicCurve mosaicDerivativeCurve (float s)
{
    MosaicCurve curve;
    const double s2 = (double) s * (double) s;
    int sum = 0;
    for (int k = 1; k <= 3; ++k)
    {
        const int w = (int) (std::exp (-(double) (k * k) / (2.0 * s2)) * (double) k / s2 * 255.0);
        curve.weight[3 + k] = w;
        curve.weight[3 - k] = -w;
        sum += w;
    }
    curve.divisor = std::max (1, 2 * sum);
    return curve;
}

namespace
{
// One line of bytes convolved into out, tap k being the line moved by k - 3 places. The quotient is
// taken in single precision so the compiler can run it eight lanes at a time: the sums are exact
// floats (below 2^24), and the rounding of a quotient (below 2^-15) is far smaller than its
// distance from the next whole number (at least 1 / divisor), so it truncates as the integer
// quotient does.
void convolveLine (const juce::uint8* const* taps, juce::uint8* out, int bytes, const MosaicCurve& curve,
                   bool derivative)
{
    const float divisor = (float) curve.divisor;
    const int bias = derivative ? 128 : 0;
    for (int i = 0; i < bytes; ++i)
    {
        int sum = 0;
        for (int k = 0; k < 7; ++k)
            sum += curve.weight[k] * (int) taps[k][i];
        const int q = (int) ((float) sum / divisor) + bias;
        out[i] = (juce::uint8) std::clamp (q, 0, 255);
    }
}
} // namespace

void blurAndDifferentiate (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int direction, float s)
{
    const int width = source.width, height = source.height;
    if (width <= 0 || height <= 0 || destination.width != width || destination.height != height ||
        &source == &destination)
        return;
    const MosaicCurve gaussian = mosaicGaussianCurve (s), derivative = mosaicDerivativeCurve (s);
    const MosaicCurve& down = direction == 0 ? gaussian : derivative;
    const MosaicCurve& across = direction == 0 ? derivative : gaussian;
    const int rowBytes = width * 4;

    // Down the columns: every byte of a row at once, each tap a whole source row (rows beyond the
    // ends repeat the first or last one), which is the column convolution done for all columns.
    const juce::uint8* taps[7];
    for (int y = 0; y < height; ++y)
    {
        for (int k = 0; k < 7; ++k)
            taps[k] =
                reinterpret_cast<const juce::uint8*> (source.getLinePointer (std::clamp (y + k - 3, 0, height - 1)));
        convolveLine (taps, reinterpret_cast<juce::uint8*> (destination.getLinePointer (y)), rowBytes, down,
                      &down == &derivative);
    }

    // Along the rows, through a copy of the row padded by three pixels on either side.
    std::vector<juce::uint8> padded ((size_t) (width + 6) * 4);
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<juce::uint8*> (destination.getLinePointer (y));
        for (int x = -3; x < width + 3; ++x)
            std::copy_n (row + 4 * std::clamp (x, 0, width - 1), 4, padded.data() + 4 * (x + 3));
        for (int k = 0; k < 7; ++k)
            taps[k] = padded.data() + 4 * k;
        convolveLine (taps, row, rowBytes, across, &across == &derivative);
    }
}

void strongestChannel (const SxImageRgbaBytes& gradients, juce::uint8* plane)
{
    const size_t count = (size_t) gradients.width * (size_t) gradients.height;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 p = gradients.pixels[i];
        int best = (int) (p & 0xffu);
        for (int c = 1; c < 4; ++c)
        {
            const int v = (int) ((p >> (8 * c)) & 0xffu);
            if (std::abs (v - 128) > std::abs (best - 128))
                best = v;
        }
        plane[i] = (juce::uint8) best;
    }
}

MosaicGradientPlanes findGradients (const SxImageRgbaBytes& image, float s)
{
    MosaicGradientPlanes planes;
    const int width = image.width, height = image.height;
    if (width <= 0 || height <= 0)
        return planes;
    const size_t count = (size_t) width * (size_t) height;
    planes.width = width;
    planes.height = height;
    planes.horizontal.resize (count);
    planes.vertical.resize (count);
    planes.magnitude.resize (count);

    SxImageRgbaBytes work (width, height);
    blurAndDifferentiate (image, work, 0, s);
    strongestChannel (work, planes.horizontal.data());
    blurAndDifferentiate (image, work, 1, s);
    strongestChannel (work, planes.vertical.data());

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t i = (size_t) y * (size_t) width + (size_t) x;
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
            {
                planes.magnitude[i] = 5;
                continue;
            }
            const int h = planes.horizontal[i] - 128, v = planes.vertical[i] - 128;
            planes.magnitude[i] = (juce::uint8) (int) std::sqrt ((double) (v * v + h * h));
        }
    return planes;
}
