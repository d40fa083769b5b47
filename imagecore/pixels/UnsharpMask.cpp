#include "imagecore/pixels/UnsharpMask.h"
#include "imagecore/pixels/BoxBlurKernel.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/UnsharpMaskInternal.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using namespace unsharpkernels;

namespace
{
// Lowered by the tests to run the forms for older processors: 0 SSE2, 1 AVX and AVX2, 2 AVX-512.
std::atomic<int> instructionLevel { 2 };
// Cleared only by the tests, to show that the single-precision estimates need their recheck.
std::atomic<bool> recheckNearSteps { true };
} // namespace

bool unsharpkernels::hasAvx() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 1;
}

bool unsharpkernels::hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 1;
}

bool unsharpkernels::hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 2;
}

bool unsharpkernels::hasAvx512Bw() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512bw");
    return available && hasAvx512();
}

bool unsharpkernels::recheckingNearSteps() noexcept
{
    return recheckNearSteps.load (std::memory_order_relaxed);
}

namespace
{
inline juce::uint8 sharpened (int o, int b, double amount) noexcept
{
    const double v = (double) (o - b) * amount + (double) o;
    if (! (v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return (juce::uint8) (int) v;
}

// The sharpened byte is clamp(trunc(x + o)) with x = (o - b) * amount in double. Whenever
// x + o is computed without a rounding that lands on a whole number, that equals
// clamp(o + floor(x)), where floor(x) depends on d = o - b alone (511 values). That is checked
// for every (d, o) pair of the amount in use; then sixteen bytes at a time are done with SIMD:
// in single precision when floor(float(d) * float(amount)) gives the same 511 values, else with
// the double products themselves. If any pair fails, the plain form is used byte by byte, or,
// with AVX, four bytes a register with the very operations of the plain form (which the AVX
// form also uses in place of the two-lane double form).
enum class CombineForm
{
    single,
    twoDoubles,
    plain
};

CombineForm checkCombineForm (double amount)
{
    const float amountF = (float) amount;
    bool singleOk = true;
    for (int d = -255; d <= 255; ++d)
    {
        const double x = (double) d * amount;
        const double fl = std::floor (x);
        if (! (std::abs (fl) < 1.0e6))
            return CombineForm::plain;
        singleOk = singleOk && (double) std::floor ((float) d * amountF) == fl;
        for (int o = std::max (0, -d); o <= std::min (255, 255 - d); ++o)
            if (sharpened (o, o - d, amount) != juce::jlimit (0, 255, o + (int) fl))
                return CombineForm::plain;
    }
    return singleOk ? CombineForm::single : CombineForm::twoDoubles;
}

// The check takes about as long as sharpening a tenth of a megapixel, and a look's renders mostly
// ask again for the amount they asked for last.
CombineForm combineFormFor (double amount)
{
    thread_local double lastAmount = std::numeric_limits<double>::quiet_NaN();
    thread_local CombineForm lastForm = CombineForm::plain;
    if (! (amount == lastAmount))
    {
        lastForm = checkCombineForm (amount);
        lastAmount = amount;
    }
    return lastForm;
}

// The sharpening step for one amount, on runs of bytes: out = sharpened (o, b). The form is
// chosen once per image; out may be b. Each form's widest registers do the runs of sixteen bytes,
// the plain rule the rest.
class Sharpener
{
public:
    explicit Sharpener (double amountToUse)
        : amount (amountToUse)
        , form (combineFormFor (amountToUse))
    {
    }

    void run (const juce::uint8* o, const juce::uint8* b, juce::uint8* out, size_t n) const
    {
        size_t i = 0;
        switch (form)
        {
        case CombineForm::single:
            if (hasAvx512())
                i = combineSingleAvx512 (o, b, out, n, (float) amount);
            else if (hasAvx2())
                i = combineSingleAvx2 (o, b, out, n, (float) amount);
            else
                i = combineSingleSse2 (o, b, out, n, (float) amount);
            break;
        case CombineForm::twoDoubles:
            if (hasAvx512())
                i = combineDoublesAvx512 (o, b, out, n, amount);
            else if (hasAvx())
                i = combineDoublesAvx (o, b, out, n, amount);
            else
                i = combineDoublesSse2 (o, b, out, n, amount);
            break;
        case CombineForm::plain:
            if (hasAvx512())
                i = combineDoublesAvx512 (o, b, out, n, amount);
            else if (hasAvx())
                i = combineDoublesAvx (o, b, out, n, amount);
            break;
        }
        for (; i < n; ++i)
            out[i] = sharpened (o[i], b[i], amount);
    }

private:
    double amount;
    CombineForm form;
};

// Replaces the blur held in destination by the sharpened source, byte by byte.
void combine (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const Sharpener& sharpener)
{
    const size_t rowBytes = (size_t) source.width * 4;
    auto* b = reinterpret_cast<juce::uint8*> (destination.pixels);
    const auto* o = reinterpret_cast<const juce::uint8*> (source.pixels);
    // Byte by byte on its own: any split of the rows gives the same bytes.
    sxparallel::forRowBands (source.height, source.width,
                             [&] (int firstRow, int endRow)
                             {
                                 const size_t from = (size_t) firstRow * rowBytes;
                                 sharpener.run (o + from, b + from, b + from, (size_t) (endRow - firstRow) * rowBytes);
                             });
}

void combine (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double amount)
{
    combine (destination, source, Sharpener (amount));
}

// The single-precision Gaussian sums with the widest registers the processor has (AVX at least).
void gaussianPixelsSingle (const double* kernel, const float* kernelSingle, int n, const float* const* taps, int count,
                           juce::uint8* destination)
{
    const int done = hasAvx512() ? gaussianPixelsSingleAvx512 (kernel, kernelSingle, n, taps, count, destination) : 0;
    gaussianPixelsSingleAvx (kernel, kernelSingle, n, taps, done, count, destination);
}

// The vertical Gaussian pass over whole rows: every pixel of an inner row (all taps inside the
// picture) sums the products in tap order, exactly as a column pass does; the rows within half
// of the top or bottom renormalise over the taps inside. Rows are converted to doubles once and
// kept in a ring of n rows. in and out have the same size, at least n rows, and differ.
// Each finished row of the strip is sharpened against the same columns of original at once.
void convolveColumnsFour (const double* kernel, int n, const SxImageRgbaBytes& in, SxImageRgbaBytes& out,
                          int firstColumn, int columns, const SxImageRgbaBytes& original, const Sharpener& sharpener);

// The vertical pass in place, followed by the sharpening, a strip of columns at a time: the strip
// is copied out first, and the ring of converted rows stays in the cache on wide images.
void convolveColumnsFour (const double* kernel, int n, SxImageRgbaBytes& image, const SxImageRgbaBytes& original,
                          const Sharpener& sharpener)
{
    constexpr int strip = 128;
    SxImageRgbaBytes copy (std::min (strip, image.width), image.height);
    for (int x0 = 0; x0 < image.width; x0 += strip)
    {
        const int columns = std::min (strip, image.width - x0);
        for (int y = 0; y < image.height; ++y)
            std::memcpy (copy.getLinePointer (y), image.getLinePointer (y) + x0,
                         (size_t) columns * sizeof (juce::uint32));
        convolveColumnsFour (kernel, n, copy, image, x0, columns, original, sharpener);
    }
}

// Columns 0 .. columns - 1 of in blurred into columns firstColumn .. of out.
void convolveColumnsFour (const double* kernel, int n, const SxImageRgbaBytes& in, SxImageRgbaBytes& out,
                          int firstColumn, int columns, const SxImageRgbaBytes& original, const Sharpener& sharpener)
{
    const int w = columns, h = in.height, half = n / 2;
    const size_t rowDoubles = (size_t) w * 4;
    const size_t firstByte = (size_t) firstColumn * 4;
    auto edgeRow = [&] (int y)
    {
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y)) + firstByte;
        for (size_t i = 0; i < rowDoubles; ++i)
        {
            double sum = 0.0, weight = 0.0;
            for (int j = 0; j < n; ++j)
            {
                const int p = y - half + j;
                if (p >= 0 && p < h)
                {
                    sum += kernel[j] * (double) reinterpret_cast<const juce::uint8*> (in.getLinePointer (p))[i];
                    weight += kernel[j];
                }
            }
            dest[i] = (juce::uint8) (int) (sum / weight + 0.5);
        }
    };
    auto sharpenRow = [&] (int y)
    {
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y)) + firstByte;
        sharpener.run (reinterpret_cast<const juce::uint8*> (original.getLinePointer (y)) + firstByte, dest, dest,
                       rowDoubles);
    };

    std::vector<double> ring ((size_t) n * rowDoubles);
    auto rowOf = [&] (int y) { return ring.data() + (size_t) (y % n) * rowDoubles; };
    auto convert = [&] (int y)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (in.getLinePointer (y));
        double* d = rowOf (y);
        for (size_t i = 0; i < rowDoubles; ++i)
            d[i] = (double) bytes[i];
    };
    for (int y = 0; y < half; ++y)
    {
        edgeRow (y);
        sharpenRow (y);
    }
    for (int y = 0; y < n - 1; ++y)
        convert (y);
    std::vector<const double*> taps ((size_t) n);
    const bool avx = hasAvx();
    for (int y = half; y < h - half; ++y)
    {
        convert (y + half);
        for (int j = 0; j < n; ++j)
            taps[(size_t) j] = rowOf (y - half + j);
        auto* dest = reinterpret_cast<juce::uint8*> (out.getLinePointer (y)) + firstByte;
        if (avx)
            gaussianPixelsAvx (kernel, n, taps.data(), w, dest);
        else
            gaussianPixelsSse2 (kernel, n, taps.data(), w, dest);
        sharpenRow (y);
    }
    for (int y = std::max (half, h - half); y < h; ++y)
    {
        edgeRow (y);
        sharpenRow (y);
    }
}

// The whole Gaussian blur and the sharpening on processors with AVX, for pictures at least as
// tall as the kernel: each row is blurred across and kept, as floats, in a ring of n rows; each
// row of the result is then summed down the ring and sharpened at once. The horizontal result
// never goes through the destination, and every pass runs along whole rows. Bands of rows go to
// threads; a band blurs across the rows it reads (half of the kernel beyond either end) itself,
// and every row is summed from the same floats as in one pass from the top.
void gaussianSharpenAvx (const double* kernel, int n, const SxImageRgbaBytes& source, SxImageRgbaBytes& destination,
                         const Sharpener& sharpener)
{
    const int w = source.width, h = source.height, half = n / 2;
    const size_t channels = (size_t) w * 4;
    float kernelSingle[longestSingleKernel] = {};
    for (int j = 0; j < n; ++j)
        kernelSingle[j] = (float) kernel[j];
    auto bytesOf = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)); };

    // Four (or two) inner rows at a time where the processor has AVX-512: they share all but
    // three (one) of their rows of taps, which the ring then holds n + 3 of.
    constexpr int widest = 4;
    const bool together = hasAvx512();
    const int ringRows = together ? n + widest - 1 : n;
    auto band = [&] (int firstRow, int endRow)
    {
        std::vector<float> ring ((size_t) ringRows * channels);
        std::vector<juce::uint8> across (channels);
        auto rowOf = [&] (int y) { return ring.data() + (size_t) (y % ringRows) * channels; };
        auto produce = [&] (int y)
        {
            UnsharpMask::convolveLine (kernel, n, reinterpret_cast<const juce::uint8*> (source.getLinePointer (y)),
                                       across.data(), w, 4);
            bytesToFloats (across.data(), rowOf (y), channels);
        };
        std::vector<const float*> taps ((size_t) n + widest - 1);
        // The ring holds rows y - half .. y + half when row y is summed (and up to row
        // y + half + 3 when rows from y are summed together).
        int nextProduced = std::max (0, firstRow - half);
        for (int y = firstRow; y < endRow; ++y)
        {
            if (y < half || y >= h - half)
            {
                for (; nextProduced <= std::min (h - 1, y + half); ++nextProduced)
                    produce (nextProduced);
                for (int j = 0; j < n; ++j)
                {
                    const int p = y - half + j;
                    taps[(size_t) j] = p >= 0 && p < h ? rowOf (p) : nullptr;
                }
                gaussianEdgeRowAvx (kernel, n, taps.data(), channels, bytesOf (destination, y));
                sharpener.run (bytesOf (source, y), bytesOf (destination, y), bytesOf (destination, y), channels);
                continue;
            }
            // Inner rows: as many of the next four as lie inside the band and the inner rows.
            const int innerEnd = std::min (endRow, h - half);
            const int rows = ! together ? 1 : y + 3 < innerEnd ? 4 : y + 1 < innerEnd ? 2 : 1;
            for (; nextProduced <= y + rows - 1 + half; ++nextProduced)
                produce (nextProduced);
            for (int j = 0; j < n + rows - 1; ++j)
                taps[(size_t) j] = rowOf (y - half + j);
            juce::uint8* destinations[widest] = {};
            for (int r = 0; r < rows; ++r)
                destinations[r] = bytesOf (destination, y + r);
            const int done =
                together ? gaussianPixelsSingleAvx512Rows (kernel, kernelSingle, n, taps.data(), w, rows, destinations)
                         : 0;
            for (int r = 0; r < rows; ++r)
            {
                gaussianPixelsSingleAvx (kernel, kernelSingle, n, taps.data() + r, done, w, destinations[r]);
                sharpener.run (bytesOf (source, y + r), destinations[r], destinations[r], channels);
            }
            y += rows - 1;
        }
    };
    // Each band blurs n - 1 rows across that its neighbour blurs too; three bands a thread (the
    // last ones smaller) cost a few such rows more than one, and save the wait for the slowest.
    sxparallel::forTaperedRowBands (h, w, band, 3);
}

// Three box passes that approximate a Gaussian of the given box width.
void tripleBoxLine (int d, juce::uint8* a, juce::uint8* b, int length, int bpp)
{
    if (d % 2 == 1)
    {
        UnsharpMask::boxBlurLine (d, 0, a, b, length, bpp);
        UnsharpMask::boxBlurLine (d, 0, b, a, length, bpp);
        UnsharpMask::boxBlurLine (d, 0, a, b, length, bpp);
    }
    else
    {
        UnsharpMask::boxBlurLine (d, -1, a, b, length, bpp);
        UnsharpMask::boxBlurLine (d, 1, b, a, length, bpp);
        UnsharpMask::boxBlurLine (d + 1, 0, a, b, length, bpp);
    }
}
} // namespace

int UnsharpMask::makeGaussianKernel (double radius, double** kernel)
{
    const double s = std::abs (radius) + 1.0;
    const double reach = 2.0 * s;
    int n = (int) (std::ceil (reach - 0.5) * 2.0 + 1.0);
    if (n < 1)
        n = 1;
    const int half = n / 2;
    double* k = new double[(size_t) n];
    const double denominator = -2.0 * s * s;
    for (int i = half + 1; i < n; ++i)
    {
        const double base = (double) (i - half) - 0.5;
        double sum = 0.0;
        for (int j = 1; j <= 50; ++j)
        {
            const double x = (double) j * 0.02 + base;
            if (x <= reach)
                sum += std::exp (x * x / denominator);
        }
        k[i] = sum / 50.0;
    }
    for (int i = 0; i < half; ++i)
        k[i] = k[n - 1 - i];
    double centre = 0.0;
    for (int j = 0; j <= 50; ++j)
    {
        const double x = (double) j * 0.02 - 0.5;
        centre += std::exp (x * x / denominator);
    }
    k[half] = centre / 51.0;
    double total = 0.0;
    for (int i = 0; i < n; ++i)
        total += k[i];
    for (int i = 0; i < n; ++i)
        k[i] /= total;
    *kernel = k;
    return n;
}

void UnsharpMask::convolveLine (const double* kernel, int n, const juce::uint8* source, juce::uint8* destination,
                                int length, int bpp)
{
    const int half = n / 2;
    auto partial = [&] (int k, int c)
    {
        double sum = 0.0, weight = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const int p = k - half + j;
            if (p >= 0 && p < length)
            {
                sum += kernel[j] * (double) source[(size_t) p * (size_t) bpp + (size_t) c];
                weight += kernel[j];
            }
        }
        return (juce::uint8) (int) (sum / weight + 0.5);
    };

    if (length < n)
    {
        for (int k = 0; k < length; ++k)
            for (int c = 0; c < bpp; ++c)
                destination[(size_t) k * (size_t) bpp + (size_t) c] = partial (k, c);
        return;
    }
    if (bpp == 4 && hasAvx() && n <= longestSingleKernel)
    {
        // Interior pixels: single-precision sums, checked against the double ones where it matters.
        const size_t count = (size_t) length * 4;
        std::unique_ptr<float[]> line (new float[count]);
        bytesToFloats (source, line.get(), count);
        float kernelSingle[longestSingleKernel] = {};
        std::vector<const float*> taps ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            kernelSingle[j] = (float) kernel[j];
            taps[(size_t) j] = line.get() + (size_t) j * 4;
        }
        gaussianPixelsSingle (kernel, kernelSingle, n, taps.data(), length - 2 * half, destination + (size_t) half * 4);
    }
    else if (bpp == 4)
    {
        // Interior pixels: all taps, summed in tap order in two double lanes per register, the
        // same products and additions as one byte at a time.
        // Every element is written before it is read, so the buffer is not cleared first.
        const size_t count = (size_t) length * 4;
        std::unique_ptr<double[]> line (new double[count]);
        for (size_t i = 0; i < count; ++i)
            line[i] = (double) source[i];
        std::vector<const double*> taps ((size_t) n);
        for (int j = 0; j < n; ++j)
            taps[(size_t) j] = line.get() + (size_t) j * 4;
        if (hasAvx())
            gaussianPixelsAvx (kernel, n, taps.data(), length - 2 * half, destination + (size_t) half * 4);
        else
            gaussianPixelsSse2 (kernel, n, taps.data(), length - 2 * half, destination + (size_t) half * 4);
    }
    if (bpp == 4)
    {
        // The ends, four channels at a time: sums and weights over the inside taps in tap order.
        for (int k = 0; k < half; ++k)
            gaussianEndPixelSse2 (kernel, n, source, length, k, destination);
        for (int k = length - half; k < length; ++k)
            gaussianEndPixelSse2 (kernel, n, source, length, k, destination);
        return;
    }
    for (int k = 0; k < length; ++k)
    {
        const bool inside = k >= half && k < length - half;
        for (int c = 0; c < bpp; ++c)
        {
            juce::uint8& out = destination[(size_t) k * (size_t) bpp + (size_t) c];
            if (! inside)
            {
                out = partial (k, c);
                continue;
            }
            double sum = 0.0;
            const juce::uint8* p = source + (size_t) (k - half) * (size_t) bpp + (size_t) c;
            for (int j = 0; j < n; ++j)
                sum += kernel[j] * (double) p[(size_t) j * (size_t) bpp];
            out = (juce::uint8) (int) (sum + 0.5);
        }
    }
}

namespace
{
// Where a running box pass down the rows stands: it adds row lead, takes off row trail = lead -
// W and writes row output, each only inside the picture; for an even width, evenOffset -1 puts
// the extra row below the output row, +1 above.
struct BoxPassPosition
{
    BoxPassPosition (int boxWidth, int evenOffset, int height)
        : W (boxWidth)
        , h (height)
    {
        output = (W % 2 == 1) ? -((W - 1) / 2) : (evenOffset == 1 ? 1 - W / 2 : -(W / 2));
        trail = -W;
    }

    bool finished() const noexcept { return output >= h; }
    // Rows inside the box of the step at atLead.
    int coverageAt (int atLead) const noexcept { return std::min (atLead, h - 1) - std::max (atLead - W, -1); }
    void advance (int steps) noexcept
    {
        lead += steps;
        output += steps;
        trail += steps;
    }

    const int W, h;
    int lead = 0, trail = 0, output = 0;
};

// One running box pass down the rows of a picture of height h and rowBytes bytes a row, one step
// at a time, for box widths up to widestWordBox, eight 16-bit sums a register. Step by step it
// does what boxBlurLine does along every column at once: add the lead row, subtract the trail row,
// and write the output row.
class BoxWordPass : public BoxPassPosition
{
public:
    BoxWordPass (int boxWidth, int evenOffset, int height, size_t rowBytes)
        : BoxPassPosition (boxWidth, evenOffset, height)
        , bytes (rowBytes)
        , sums (rowBytes, 0)
    {
        // Working a divisor out costs more than a step over a short row (a band of rows
        // transposed), and every step takes one of these.
        divisors.reserve ((size_t) std::max (1, std::min (W, h)) + 1);
        for (int count = 0; count <= std::max (1, std::min (W, h)); ++count)
            divisors.emplace_back (std::max (1, count));
    }

    // add is row lead when lead < h, sub is row trail when trail >= 0, dest row output when
    // output >= 0 (else null).
    void step (const juce::uint8* add, const juce::uint8* sub, juce::uint8* dest) noexcept
    {
        stepColumns (lead, 0, bytes, add, sub, dest);
        advance (1);
    }

    // The step at atLead for bytes first .. first + count - 1 of the rows alone (add, sub and dest
    // point at byte first of theirs), leaving the position as it is: byte columns never mix, so
    // threads may take different columns of the same steps.
    void stepColumns (int atLead, size_t first, size_t count, const juce::uint8* add, const juce::uint8* sub,
                      juce::uint8* dest) noexcept
    {
        const int coverage = coverageAt (atLead);
        stepWith (divisors[(size_t) coverage], coverage, first, count, add, sub, dest);
    }

    // The divisor of the step at atLead, for a chain of steps (BoxChainStep).
    void describeStep (int atLead, BoxChainStep& step) const noexcept
    {
        step.count = coverageAt (atLead);
        step.word = &divisors[(size_t) step.count];
    }

    // A chain of steps of three such passes over bytes first .. first + count - 1 of their rows
    // (the steps' pointers at byte first), with the sums in registers where the processor allows;
    // returns how many bytes from first it did (the rest is left to stepColumns).
    static size_t runChain (BoxWordPass* passes, size_t first, size_t count, const BoxChainStep* steps,
                            size_t stepCount) noexcept
    {
        if (! passes[0].avx512)
            return 0;
        juce::uint16* sums[3] = { passes[0].sums.data() + first, passes[1].sums.data() + first,
                                  passes[2].sums.data() + first };
        return boxChainWordAvx512 (sums, count, steps, stepCount);
    }

    const size_t bytes;

private:
    void stepWith (const WordDivisor& divisor, int coverage, size_t first, size_t count, const juce::uint8* add,
                   const juce::uint8* sub, juce::uint8* dest) noexcept
    {
        juce::uint16* s = sums.data() + first;
        const size_t wide = count / 16 * 16;
        size_t i = avx512 ? boxWordStepAvx512 (s, count, add, sub, dest, divisor) : 0;
        if (avx2)
            i += boxWordStepAvx2 (s + i, count - i, add != nullptr ? add + i : nullptr,
                                  sub != nullptr ? sub + i : nullptr, dest != nullptr ? dest + i : nullptr, divisor);
        boxWordStepSse2 (s, i, wide, add, sub, dest, divisor);
        for (size_t k = std::max (i, wide); k < count; ++k)
        {
            int sum = s[k];
            if (add != nullptr)
                sum += add[k];
            if (sub != nullptr)
                sum -= sub[k];
            s[k] = (juce::uint16) sum;
            if (dest != nullptr)
                dest[k] = (juce::uint8) ((sum + coverage / 2) / coverage);
        }
    }

    const bool avx2 = hasAvx2(), avx512 = hasAvx512Bw();
    std::vector<juce::uint16> sums;
    std::vector<WordDivisor> divisors; // by the count of rows under the box
};

// BoxWordPass for any box width, with the 32-bit sums of boxColumnsFour.
class BoxLongPass : public BoxPassPosition
{
public:
    BoxLongPass (int boxWidth, int evenOffset, int height, size_t rowBytes)
        : BoxPassPosition (boxWidth, evenOffset, height)
        , sums (rowBytes, 0)
    {
    }

    // As BoxWordPass::stepColumns; first and count are whole pixels (multiples of four).
    void stepColumns (int atLead, size_t first, size_t count, const juce::uint8* add, const juce::uint8* sub,
                      juce::uint8* dest) noexcept
    {
        boxStepFour ({ sums.data() + first, count, add, sub, dest, coverageAt (atLead) });
    }

    // As BoxWordPass's.
    void describeStep (int atLead, BoxChainStep& step) const noexcept
    {
        step.count = coverageAt (atLead);
        step.word = nullptr;
    }

    static size_t runChain (BoxLongPass* passes, size_t first, size_t count, const BoxChainStep* steps,
                            size_t stepCount) noexcept
    {
        if (! hasAvx512Bw())
            return 0;
        juce::int32* sums[3] = { passes[0].sums.data() + first, passes[1].sums.data() + first,
                                 passes[2].sums.data() + first };
        return boxChainLongAvx512 (sums, count, steps, stepCount);
    }

private:
    std::vector<juce::int32> sums;
};

// boxColumnsFour for box widths up to widestWordBox.
void boxColumnsWords (int W, int evenOffset, const SxImageRgbaBytes& in, SxImageRgbaBytes& out)
{
    if (hasAvx512Bw() && boxWordColumnsNarrowAvx512 (W, evenOffset, in, out))
        return;
    BoxWordPass pass (W, evenOffset, in.height, (size_t) in.width * 4);
    auto rowBytes = [] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)); };
    while (! pass.finished())
        pass.step (pass.lead < pass.h ? rowBytes (in, pass.lead) : nullptr,
                   pass.trail >= 0 ? rowBytes (in, pass.trail) : nullptr,
                   pass.output >= 0 ? rowBytes (out, pass.output) : nullptr);
}

// The three box passes of box width d (d + 1 <= widestWordBox) down the columns of image, handing
// each result row to done (y, bytes) as soon as it is made. The passes run as a pipeline: a pass
// steps only when the next one waits for a row it has not made yet, and keeps its rows in a ring
// of d + 3 (the next pass reads rows lead - width .. lead, and is never more than one row behind).
// The first pass reads image itself, so done may overwrite row y of image: by the time the last
// pass makes row y, the first one has passed row y for good, as the three reaches add up to more
// than the box width.
// Only bytes firstByte .. firstByte + bytes - 1 of each row take part: every byte column is summed
// on its own, so strips of columns can be blurred apart.
template <typename RowDone>
void tripleBoxRows (int d, const SxImageRgbaBytes& image, size_t firstByte, size_t bytes, RowDone&& done)
{
    const int h = image.height;
    const bool odd = d % 2 == 1;
    BoxWordPass passes[3] = { BoxWordPass (d, odd ? 0 : -1, h, bytes), BoxWordPass (d, odd ? 0 : 1, h, bytes),
                              BoxWordPass (odd ? d : d + 1, 0, h, bytes) };
    const int ringRows = d + 3;
    std::vector<juce::uint8> rings[2] = { std::vector<juce::uint8> ((size_t) ringRows * bytes),
                                          std::vector<juce::uint8> ((size_t) ringRows * bytes) };
    std::vector<juce::uint8> blurred (bytes);
    int made[2] = { 0, 0 };
    auto imageRow = [&] (const SxImageRgbaBytes& im, int y)
    { return reinterpret_cast<juce::uint8*> (im.getLinePointer (y)) + firstByte; };
    auto ringRow = [&] (int k, int y) { return rings[k].data() + (size_t) (y % ringRows) * bytes; };
    auto inputRow = [&] (int k, int y) { return k == 0 ? imageRow (image, y) : ringRow (k - 1, y); };
    while (! passes[2].finished())
    {
        int k = 2;
        while (k > 0 && passes[k].lead < h && made[k - 1] <= passes[k].lead)
            --k;
        BoxWordPass& pass = passes[k];
        const int y = pass.output;
        juce::uint8* dest = y < 0 ? nullptr : (k == 2 ? blurred.data() : ringRow (k, y));
        pass.step (pass.lead < h ? inputRow (k, pass.lead) : nullptr,
                   pass.trail >= 0 ? inputRow (k, pass.trail) : nullptr, dest);
        if (y < 0)
            continue;
        if (k < 2)
            ++made[k];
        else
            done (y, blurred.data());
    }
}

// tripleBoxLine down every column: the result lands in b, a is used as scratch.
void tripleBoxColumns (int d, SxImageRgbaBytes& a, SxImageRgbaBytes& b)
{
    if (d + 1 <= widestWordBox)
    {
        if (d % 2 == 1)
        {
            boxColumnsWords (d, 0, a, b);
            boxColumnsWords (d, 0, b, a);
            boxColumnsWords (d, 0, a, b);
        }
        else
        {
            boxColumnsWords (d, -1, a, b);
            boxColumnsWords (d, 1, b, a);
            boxColumnsWords (d + 1, 0, a, b);
        }
        return;
    }
    if (d % 2 == 1)
    {
        boxColumnsFour (d, 0, a, b);
        boxColumnsFour (d, 0, b, a);
        boxColumnsFour (d, 0, a, b);
    }
    else
    {
        boxColumnsFour (d, -1, a, b);
        boxColumnsFour (d, 1, b, a);
        boxColumnsFour (d + 1, 0, a, b);
    }
}

// The three box passes of width d along rows first .. first + rows - 1 of image (rows at most
// across.width), written to out (outStride pixels a row). The rows go down the columns of across
// transposed, where the passes sum independent columns side by side; the columns of across past
// rows keep whatever they held, are blurred on their own and never copied back.
void tripleBoxAcross (int d, const SxImageRgbaBytes& image, int first, int rows, juce::uint32* out, size_t outStride,
                      SxImageRgbaBytes& across, SxImageRgbaBytes& blurredAcross)
{
    const int w = image.width;
    transposePixels (image.getLinePointer (first), (size_t) w, across.pixels, (size_t) across.width, rows, w);
    tripleBoxColumns (d, across, blurredAcross);
    transposePixels (blurredAcross.pixels, (size_t) across.width, out, outStride, w, rows);
}

// The box path of apply over the picture itself, without a copy of it: the bytes are those of
// the path into another image. The passes step down the rows a block at a time. Pass one reads
// rows blurred across, made for each block from the picture's rows, its trail rows as well as
// its lead rows where the box is wider than a block: blurring a row twice costs less memory than
// keeping d rows blurred across.
// Passes one and two keep the rows they make in rings of d + 3 for the pass after them, stepping
// as tripleBoxRows does; the last pass's rows are sharpened against the picture's and written
// over them. A row is written only after pass one has taken it off for good (the three passes
// reach ahead by more than one box width together), so every row a later block blurs across is
// still as it came.
template <typename Pass>
void tripleBoxSharpenOverRows (int d, SxImageRgbaBytes& image, const Sharpener& sharpener)
{
    const int w = image.width, h = image.height;
    const size_t rowBytes = (size_t) w * 4;
    const bool odd = d % 2 == 1;
    Pass passes[3] = { Pass (d, odd ? 0 : -1, h, rowBytes), Pass (d, odd ? 0 : 1, h, rowBytes),
                       Pass (odd ? d : d + 1, 0, h, rowBytes) };
    // Rows through the transposed working images at a time. Wide boxes blur eight at a time,
    // whose sums stay in registers down the whole transposed band: wider bands step their sums
    // through memory, at about twice the cost.
    const bool wide = d + 1 > widestWordBox;
    const int acrossBand = wide ? 8 : 64;
    // What a row blurred across costs the split step that blurs a block's rows across, two shares
    // a thread.
    const juce::int64 acrossRowCost = (juce::int64) 3 * w;
    constexpr int acrossSharesPerThread = 2;
    // Pass one's steps a block. Fewer cost more in waiting for threads (once a block) and in
    // narrower transposes; more cost memory (the rows blurred across, and the transposes' working
    // images). Wide boxes, whose rings are large, take the fewest that still give each thread
    // shares of acrossBand rows (a block blurs its lead and its trail rows across).
    constexpr int fewestSteps = 32;
    const int threads = sxparallel::threadsForRows (2 * fewestSteps, acrossRowCost);
    const int blockSteps =
        wide ? std::max (fewestSteps, threads * acrossSharesPerThread * acrossBand / 2) : 4 * fewestSteps;
    const int ringRows = d + 3;
    // Both rings in one block, so that a full-size picture's rings go back to the system at once.
    // Nothing is read from the rings or the rows blurred across before it is written.
    const std::unique_ptr<juce::uint8, SxPixelsDeleter> rings (
        static_cast<juce::uint8*> (sxAllocateUninitialisedPixels (w, 2 * (juce::int64) ringRows, 4)));
    // With several threads, while the passes go down a block's rows the next block's rows are
    // blurred across beside them (the rows it reads lie past every row the passes write: see
    // above), so the rows blurred across are kept for one block more; one thread does the two one
    // after the other and keeps its rows in the cache. A box no wider than a block takes its trail
    // rows from the lead rows of this block and the one before, kept for it, rather than blurring
    // them again. Pass one's blocks start at multiples of blockSteps, so a row's place in these
    // rings is its number modulo their length.
    const bool keepLeads = d <= blockSteps, besideNext = threads > 1;
    const int blocksKept = (keepLeads ? 2 : 1) + (besideNext ? 1 : 0);
    const int leadRows = blocksKept * blockSteps, trailRows = keepLeads ? 0 : blocksKept * blockSteps;
    const int firstW = passes[0].W;
    using RowsAcross = std::unique_ptr<juce::uint32, SxPixelsDeleter>;
    const RowsAcross leadAcross (static_cast<juce::uint32*> (sxAllocateUninitialisedPixels (w, leadRows, 4))),
        trailAcross (static_cast<juce::uint32*> (sxAllocateUninitialisedPixels (w, trailRows, 4)));
    // A trail row is kept where its lead row (firstW rows on) is: both come and go with one block.
    auto leadRowAcross = [&] (int y) { return leadAcross.get() + (size_t) (y % leadRows) * (size_t) w; };
    auto trailRowAcross = [&] (int y)
    { return keepLeads ? leadRowAcross (y) : trailAcross.get() + (size_t) ((y + firstW) % trailRows) * (size_t) w; };
    auto imageRow = [&] (int y) { return reinterpret_cast<juce::uint8*> (image.getLinePointer (y)); };
    auto ringRow = [&] (int k, int y)
    { return rings.get() + ((size_t) k * (size_t) ringRows + (size_t) (y % ringRows)) * rowBytes; };
    // The transposed working images, made once for the whole picture and handed from band to
    // band: a fresh pair for every band would cost page faults and clearing every block.
    struct Scratch
    {
        std::vector<juce::uint32> across, blurredAcross;
    };
    sxparallel::SpareParts<Scratch> spare;
    auto takeScratch = [&] (size_t pixels)
    {
        auto scratch = spare.take();
        if (scratch == nullptr)
            scratch = std::make_unique<Scratch>();
        if (scratch->across.size() < pixels)
        {
            scratch->across.resize (pixels);
            scratch->blurredAcross.resize (pixels);
        }
        return scratch;
    };

    // A block's lead and trail rows for pass one that lie inside the picture, counted lead rows
    // first: the block that starts once pass one has taken stepsTaken more steps from where it
    // stands.
    struct RowsToBlur
    {
        int leadFrom = 0, leadCount = 0, trailFrom = 0, trailCount = 0;
        int count() const noexcept { return leadCount + trailCount; }
    };
    auto blockRows = [&] (int stepsTaken)
    {
        RowsToBlur rows;
        const int lead = passes[0].lead + stepsTaken, trail = lead - firstW;
        const int steps = std::min (blockSteps, h - (passes[0].output + stepsTaken));
        rows.leadFrom = lead;
        rows.leadCount = std::max (0, std::min (h, lead + steps) - lead);
        rows.trailFrom = std::max (0, trail);
        rows.trailCount = keepLeads ? 0 : std::max (0, trail + steps) - std::max (0, trail);
        return rows;
    };
    // Rows v0 .. v1 - 1 of such a block blurred across, acrossBand at a time.
    auto blurAcross = [&] (const RowsToBlur& rows, int v0, int v1)
    {
        const int band = std::min (acrossBand, v1 - v0);
        auto scratch = takeScratch ((size_t) band * (size_t) w);
        SxImageRgbaBytes across (band, w, scratch->across.data()),
            blurredAcross (band, w, scratch->blurredAcross.data());
        for (int v = v0; v < v1;)
        {
            // A run of lead or trail rows never wraps around its ring: rings hold whole blocks,
            // and a block whose lead is not a multiple of blockSteps (after a short last step
            // of pass one) has no rows left to blur.
            const bool lead = v < rows.leadCount;
            const int y = lead ? rows.leadFrom + v : rows.trailFrom + v - rows.leadCount;
            const int n = std::min ({ band, v1 - v, (lead ? rows.leadCount : rows.count()) - v });
            tripleBoxAcross (d, image, y, n, lead ? leadRowAcross (y) : trailRowAcross (y), (size_t) w, across,
                             blurredAcross);
            v += n;
        }
        spare.give (std::move (scratch));
    };

    // The steps of the passes down the rows for the block that starts where the passes stand: a
    // pass steps only when the next one waits for a row it has not made yet, and pass one takes
    // at most blockSteps steps. Whether the passes are then done.
    std::vector<juce::uint8> order;
    auto planBlock = [&]
    {
        order.clear();
        int lead[3], output[3], made[2];
        for (int k = 0; k < 3; ++k)
        {
            lead[k] = passes[k].lead;
            output[k] = passes[k].output;
        }
        made[0] = std::max (0, output[0]);
        made[1] = std::max (0, output[1]);
        const int firstSteps = std::min (blockSteps, h - passes[0].output);
        int taken = 0;
        while (output[2] < h)
        {
            int k = 2;
            while (k > 0 && lead[k] < h && made[k - 1] <= lead[k])
                --k;
            if (k == 0 && taken++ == firstSteps)
                break;
            order.push_back ((juce::uint8) k);
            ++lead[k];
            ++output[k];
            if (k < 2)
                made[k] = std::max (0, output[k]);
        }
        return output[2] >= h;
    };
    // The passes down the rows of the planned block and the sharpening, over columns c0 .. c1 - 1:
    // the block's steps are listed once and run 64 bytes of the strip at a time, each run with
    // the sums in registers down all the steps (stepping whole rows, the sums would go through
    // memory at every step). The last pass's rows are gathered and sharpened a segment of
    // segmentRows rows at a time: the last block, where passes two and three finish alone, makes
    // about a box width of them.
    constexpr int segmentRows = 64;
    struct DownScratch
    {
        std::vector<BoxChainStep> steps;
        std::vector<int> leads, outputRows;
        std::vector<size_t> segmentEnds;
        std::vector<juce::uint8> blurred;
    };
    sxparallel::SpareParts<DownScratch> spareDown;
    auto passDown = [&] (int c0, int c1)
    {
        auto scratch = spareDown.take();
        if (scratch == nullptr)
            scratch = std::make_unique<DownScratch>();
        auto& steps = scratch->steps;
        auto& leads = scratch->leads;
        auto& outputRows = scratch->outputRows;
        auto& segmentEnds = scratch->segmentEnds;
        steps.clear();
        leads.clear();
        outputRows.clear();
        segmentEnds.clear();
        const size_t firstByte = (size_t) c0 * 4, bytes = (size_t) (c1 - c0) * 4;
        auto from = [firstByte] (const void* row) { return static_cast<const juce::uint8*> (row) + firstByte; };
        if (scratch->blurred.size() < (size_t) segmentRows * bytes)
            scratch->blurred.resize ((size_t) segmentRows * bytes);
        int lead[3] = { passes[0].lead, passes[1].lead, passes[2].lead };
        for (const juce::uint8 step : order)
        {
            const int k = step;
            Pass& pass = passes[k];
            const int at = lead[k]++, trail = at - pass.W, y = at - (pass.lead - pass.output);
            BoxChainStep chain {};
            chain.pass = k;
            if (at < h)
                chain.add = k == 0 ? from (leadRowAcross (at)) : from (ringRow (k - 1, at));
            if (trail >= 0)
                chain.sub = k == 0 ? from (trailRowAcross (trail)) : from (ringRow (k - 1, trail));
            if (y >= 0)
            {
                if (k < 2)
                    chain.dest = ringRow (k, y) + firstByte;
                else
                {
                    chain.dest = scratch->blurred.data() + (outputRows.size() % segmentRows) * bytes;
                    outputRows.push_back (y);
                }
            }
            pass.describeStep (at, chain);
            steps.push_back (chain);
            leads.push_back (at);
            if (chain.dest != nullptr && k == 2 && outputRows.size() % segmentRows == 0)
                segmentEnds.push_back (steps.size());
        }
        if (segmentEnds.empty() || segmentEnds.back() != steps.size())
            segmentEnds.push_back (steps.size());
        size_t firstStep = 0, firstOutput = 0;
        for (const size_t endStep : segmentEnds)
        {
            const BoxChainStep* run = steps.data() + firstStep;
            const size_t count = endStep - firstStep;
            const size_t done = Pass::runChain (passes, firstByte, bytes, run, count);
            if (done < bytes)
            {
                auto past = [done] (auto* p) { return p != nullptr ? p + done : nullptr; };
                for (size_t n = 0; n < count; ++n)
                    passes[run[n].pass].stepColumns (leads[firstStep + n], firstByte + done, bytes - done,
                                                     past (run[n].add), past (run[n].sub), past (run[n].dest));
            }
            const size_t endOutput = std::min (outputRows.size(), firstOutput + (size_t) segmentRows);
            for (size_t r = firstOutput; r < endOutput; ++r)
                sharpener.run (imageRow (outputRows[r]) + firstByte,
                               scratch->blurred.data() + (r % segmentRows) * bytes,
                               imageRow (outputRows[r]) + firstByte, bytes);
            firstStep = endStep;
            firstOutput = endOutput;
        }
        spareDown.give (std::move (scratch));
    };

    // The first block's rows blurred across on their own; from then on each block's passes down
    // the rows (split by columns) share the threads with the next block's rows blurred across
    // (split by rows): one wait for the threads a block instead of two.
    bool last = planBlock();
    {
        const auto rows = blockRows (0);
        sxparallel::forRowBands (
            rows.count(), acrossRowCost, [&] (int v0, int v1) { blurAcross (rows, v0, v1); }, acrossSharesPerThread);
    }
    for (;;)
    {
        int stepsOf[3] = {};
        for (const juce::uint8 step : order)
            ++stepsOf[step];
        const RowsToBlur next = last ? RowsToBlur() : blockRows (stepsOf[0]);
        // Strips of columns passed down, two a thread, then the next block's rows blurred across,
        // acrossSharesPerThread shares a thread (one thread passes a block's rows down before it
        // blurs the next block's, with the rings of one block as they were).
        const int acrossShares = std::min (next.count(), acrossSharesPerThread * threads);
        const int stripShares = besideNext ? std::max (1, std::min (w / 16, 2 * threads)) : 1;
        const int tasks = acrossShares + stripShares;
        const juce::int64 taskCost = std::max ((juce::int64) next.count() / std::max (1, acrossShares) * acrossRowCost,
                                               (juce::int64) w / stripShares * 2 * (juce::int64) order.size());
        auto runTask = [&] (int t)
        {
            if (t < stripShares)
                passDown ((int) ((juce::int64) w * t / stripShares), (int) ((juce::int64) w * (t + 1) / stripShares));
            else
            {
                const int share = t - stripShares;
                blurAcross (next, next.count() * share / acrossShares, next.count() * (share + 1) / acrossShares);
            }
        };
        // As many bands as tasks: one task a band, taken in order by whichever thread is free.
        auto runTasks = [&] (int from, int to)
        {
            sxparallel::forRowBands (
                to - from, taskCost,
                [&] (int t0, int t1)
                {
                    for (int t = t0; t < t1; ++t)
                        runTask (from + t);
                },
                to - from);
        };
        if (besideNext)
            runTasks (0, tasks);
        else
        {
            runTasks (0, stripShares);
            runTasks (stripShares, tasks);
        }
        for (int k = 0; k < 3; ++k)
            passes[k].advance (stepsOf[k]);
        if (last)
            break;
        last = planBlock();
    }
}
} // namespace

void UnsharpMask::boxBlurLine (int W, int evenOffset, const juce::uint8* source, juce::uint8* destination, int length,
                               int bpp)
{
    if (W < 1 || bpp < 1 || bpp > 4)
        return;
    if (bpp == 4 && W < 65536)
    {
        int output;
        if (W % 2 == 1)
            output = -((W - 1) / 2);
        else if (evenOffset == 1)
            output = 1 - W / 2;
        else if (evenOffset == -1)
            output = -(W / 2);
        else
            return;
        boxBlurLineFour (output, W, source, destination, length);
        return;
    }
    int output;
    if (W % 2 == 1)
        output = -((W - 1) / 2);
    else if (evenOffset == 1)
        output = 1 - W / 2;
    else if (evenOffset == -1)
        output = -(W / 2);
    else
        return;
    int lead = 0;
    int trail = -W;
    juce::uint32 acc[4] = { 0, 0, 0, 0 };
    while (output < length)
    {
        const juce::uint32 coverage = (juce::uint32) (std::min (lead, length - 1) - std::max (trail, -1));
        for (int c = 0; c < bpp; ++c)
        {
            if (lead < length)
                acc[c] += source[(size_t) lead * (size_t) bpp + (size_t) c];
            if (trail >= 0)
                acc[c] -= source[(size_t) trail * (size_t) bpp + (size_t) c];
            if (output >= 0)
                destination[(size_t) output * (size_t) bpp + (size_t) c] =
                    (juce::uint8) ((acc[c] + coverage / 2) / coverage);
        }
        ++lead;
        ++output;
        ++trail;
    }
}

void UnsharpMask::apply (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius, double amount)
{
    auto boxWidthFor = [] (double r)
    {
        const double s = (double) std::sqrt (6.2831855f);
        return (int) (s * (r * 3.0) * 0.25 + 0.5);
    };
    // Box passes over the picture itself stream down its rows; the Gaussian reads a copy. So does
    // a picture shorter than the rows the stream keeps (a box width and three), which would cost
    // more than the copy: a panorama a few rows high, sharpened by a radius its length sets, would
    // ask for gigabytes of rows. Both roads give the same bytes.
    if (&destination == &source && ! (radius < 10.0) && source.width > 0 && source.height > 0)
    {
        const int d = boxWidthFor (radius);
        if (d >= 1 && d + 1 < 65536 && (juce::int64) d + 3 <= (juce::int64) source.height)
        {
            if (d + 1 <= widestWordBox)
                tripleBoxSharpenOverRows<BoxWordPass> (d, destination, Sharpener (amount));
            else
                tripleBoxSharpenOverRows<BoxLongPass> (d, destination, Sharpener (amount));
            return;
        }
    }

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = sxReadableSource (destination, source, copy);
    const int w = src->width, h = src->height;
    if (destination.width != w || destination.height != h || w <= 0 || h <= 0)
        return;

    double* kernel = nullptr;
    int n = 0;
    int boxWidth = 0;
    if (radius < 10.0)
        n = makeGaussianKernel (radius, &kernel);
    else
        boxWidth = boxWidthFor (radius);
    std::unique_ptr<double[]> kernelOwner (kernel);

    const int longest = std::max (w, h);
    std::vector<juce::uint32> lineA ((size_t) longest), lineB ((size_t) longest);
    auto* a = reinterpret_cast<juce::uint8*> (lineA.data());
    auto* b = reinterpret_cast<juce::uint8*> (lineB.data());
    auto blurLine = [&] (int length)
    {
        if (kernel != nullptr)
            convolveLine (kernel, n, a, b, length, 4);
        else
            tripleBoxLine (boxWidth, a, b, length, 4);
    };

    const Sharpener sharpener (amount);
    if (kernel == nullptr && boxWidth >= 1 && boxWidth + 1 < 65536)
    {
        // Box passes run down whole columns (independent sums, no dependency from one pixel to
        // the next). The rows are blurred a band at a time as the columns of the transposed band,
        // the columns a strip at a time, so the working images stay small and in the cache.
        // Every band of rows and every strip of columns is blurred on its own, so they go to
        // threads (each with working images of its own).
        constexpr int band = 64;
        sxparallel::forRowBands ((h + band - 1) / band, (juce::int64) band * w,
                                 [&] (int firstBand, int endBand)
                                 {
                                     SxImageRgbaBytes across (band, w), blurredAcross (band, w);
                                     for (int y0 = firstBand * band; y0 < std::min (h, endBand * band); y0 += band)
                                     {
                                         // In a last, shorter band the spare columns hold stale pixels; every
                                         // column is blurred on its own, so they touch nothing that is copied back.
                                         const int rows = std::min (band, h - y0);
                                         tripleBoxAcross (boxWidth, *src, y0, rows, destination.getLinePointer (y0),
                                                          (size_t) w, across, blurredAcross);
                                     }
                                 });
        if (boxWidth + 1 <= widestWordBox)
        {
            // Strips of whole pixels, one per thread.
            sxparallel::forRowBands (
                w, h,
                [&] (int firstColumn, int endColumn)
                {
                    const size_t firstByte = (size_t) firstColumn * 4, bytes = (size_t) (endColumn - firstColumn) * 4;
                    tripleBoxRows (
                        boxWidth, destination, firstByte, bytes,
                        [&] (int y, const juce::uint8* blurred)
                        {
                            sharpener.run (
                                reinterpret_cast<const juce::uint8*> (src->getLinePointer (y)) + firstByte, blurred,
                                reinterpret_cast<juce::uint8*> (destination.getLinePointer (y)) + firstByte, bytes);
                        });
                },
                1);
            return;
        }
        constexpr int strip = 256;
        sxparallel::forRowBands (
            (w + strip - 1) / strip, (juce::int64) strip * h,
            [&] (int firstStrip, int endStrip)
            {
                SxImageRgbaBytes down (std::min (strip, w), h), blurredDown (std::min (strip, w), h);
                for (int x0 = firstStrip * strip; x0 < std::min (w, endStrip * strip); x0 += strip)
                {
                    const int columns = std::min (strip, w - x0);
                    for (int y = 0; y < h; ++y)
                        std::memcpy (down.getLinePointer (y), destination.getLinePointer (y) + x0,
                                     (size_t) columns * sizeof (juce::uint32));
                    tripleBoxColumns (boxWidth, down, blurredDown);
                    // The sharpening goes with the copy back, while the strip's blur is still in the cache.
                    for (int y = 0; y < h; ++y)
                        sharpener.run (reinterpret_cast<const juce::uint8*> (src->getLinePointer (y) + x0),
                                       reinterpret_cast<const juce::uint8*> (blurredDown.getLinePointer (y)),
                                       reinterpret_cast<juce::uint8*> (destination.getLinePointer (y) + x0),
                                       (size_t) columns * 4);
                }
            });
        return;
    }
    if (kernel != nullptr && h >= n && n <= longestSingleKernel && hasAvx())
    {
        gaussianSharpenAvx (kernel, n, *src, destination, sharpener);
        return;
    }
    for (int y = 0; y < h; ++y)
    {
        src->getRow (lineA.data(), y);
        blurLine (w);
        destination.setRow (lineB.data(), y);
    }
    if (kernel != nullptr && h >= n)
    {
        convolveColumnsFour (kernel, n, destination, *src, sharpener);
        return;
    }
    // The vertical pass takes its columns a block at a time, so that each row is read and
    // written once per block rather than once per column; each column is still blurred alone.
    constexpr int block = 16;
    std::vector<juce::uint32> columns ((size_t) h * block), blurred ((size_t) h * block);
    for (int x0 = 0; x0 < w; x0 += block)
    {
        const int count = std::min (block, w - x0);
        for (int y = 0; y < h; ++y)
        {
            const juce::uint32* row = destination.getLinePointer (y) + x0;
            for (int i = 0; i < count; ++i)
                columns[(size_t) i * (size_t) h + (size_t) y] = row[i];
        }
        for (int i = 0; i < count; ++i)
        {
            std::memcpy (lineA.data(), columns.data() + (size_t) i * (size_t) h, (size_t) h * sizeof (juce::uint32));
            blurLine (h);
            std::memcpy (blurred.data() + (size_t) i * (size_t) h, lineB.data(), (size_t) h * sizeof (juce::uint32));
        }
        for (int y = 0; y < h; ++y)
        {
            juce::uint32* row = destination.getLinePointer (y) + x0;
            for (int i = 0; i < count; ++i)
                row[i] = blurred[(size_t) i * (size_t) h + (size_t) y];
        }
    }
    combine (destination, *src, sharpener);
}

void UnsharpMask::applyFast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius,
                             double amount)
{
    applyFast (destination, source, radius, amount, {});
}

void UnsharpMask::applyFast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, double radius,
                             double amount, const RowsSharpened& then)
{
    const float blurRadius = (float) (radius * 1.75);
    const int w = source.width, h = source.height;
    if (blurRadius >= 1.0f && w > 0 && h > 0)
    {
        const Sharpener sharpener (amount);
        // As SxImageRgbaBytes::boxBlur limits it.
        const int r = (int) std::min (blurRadius + 0.5f, (float) std::max (w, h));
        // Over the picture itself, as boxBlur would blur it: the blur hands on each row with the
        // row as it came, so no copy of the whole picture is made.
        if (&destination == &source &&
            boxBlurRgbaOverRows (
                destination.pixels, w, w, h, r,
                [&] (int, const std::uint32_t* original, const std::uint32_t* blurred, std::uint32_t* row)
                {
                    sharpener.run (reinterpret_cast<const juce::uint8*> (original),
                                   reinterpret_cast<const juce::uint8*> (blurred), reinterpret_cast<juce::uint8*> (row),
                                   (size_t) w * 4);
                },
                then))
            return;
        // Beside it, the blurred rows are sharpened into the destination as they come: no blurred
        // picture is written and read back.
        if (&destination != &source && destination.width == w && destination.height == h &&
            boxBlurRgbaRowsHandedOn (
                source.pixels, w, w, h, r,
                [&] (int firstRow, int count, std::uint32_t* const* blurred)
                {
                    for (int k = 0; k < count; ++k)
                        sharpener.run (reinterpret_cast<const juce::uint8*> (source.getLinePointer (firstRow + k)),
                                       reinterpret_cast<const juce::uint8*> (blurred[k]),
                                       reinterpret_cast<juce::uint8*> (destination.getLinePointer (firstRow + k)),
                                       (size_t) w * 4);
                    if (then)
                        then (firstRow, firstRow + count);
                }))
            return;
    }
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = sxReadableSource (destination, source, copy);
    if (destination.width != src->width || destination.height != src->height)
        return;
    src->boxBlur (destination, blurRadius);
    combine (destination, *src, amount);
    if (then && h > 0)
        sxparallel::forTaperedRowBands (h, w, then);
}

void UnsharpMask::applyToAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, double radius,
                                double amount)
{
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = sxReadableSource (destination, source, copy);
    if (destination.width != src->width || destination.height != src->height)
        return;
    boxBlurAlpha (*src, destination, (float) (radius * 1.75), nullptr);
    // The colour forms' sharpening step, over the whole byte plane in place of the blur.
    Sharpener (amount).run (src->pixels, destination.pixels, destination.pixels,
                            (size_t) src->width * (size_t) src->height);
}

int unsharpinternal::boxQuotient (int sum, int count)
{
    return _mm_cvtsi128_si32 (BoxDivisor (count).quotients (_mm_set1_epi32 (sum)));
}

void unsharpinternal::limitInstructionSets (int level)
{
    instructionLevel.store (level, std::memory_order_relaxed);
}

void unsharpinternal::recheckNearRoundingSteps (bool recheck)
{
    recheckNearSteps.store (recheck, std::memory_order_relaxed);
}

void unsharpinternal::boxWordQuotients (int count, int firstSum, int n, int* quotients)
{
    const WordDivisor divisor (count);
    for (int i = 0; i < n; i += 8)
    {
        const __m128i q = divisor.quotients (
            _mm_add_epi16 (_mm_set1_epi16 ((short) (firstSum + i)), _mm_setr_epi16 (0, 1, 2, 3, 4, 5, 6, 7)));
        alignas (16) juce::uint16 lanes[8];
        _mm_store_si128 ((__m128i*) lanes, q);
        for (int k = 0; k < 8 && i + k < n; ++k)
            quotients[i + k] = lanes[k];
    }
}

void unsharpinternal::sharpenBytes (const juce::uint8* original, const juce::uint8* blurred, juce::uint8* out,
                                    size_t count, double amount)
{
    Sharpener (amount).run (original, blurred, out, count);
}
