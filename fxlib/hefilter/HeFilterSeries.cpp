// The equalisation's entry, records and series stage: everything fixed before a pixel is touched.
#include "fxlib/hefilter/HeFilter.h"
#include "imagecore/pixels/SxLargePages.h"
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// The single-precision pi the coefficients were tuned with.
constexpr double heSinglePi = 3.1415927410125732;

// Formats into a fixed 512-byte buffer and appends the result to the report text. vsnprintf
// returns the length the full text would have had, so the append is capped at 511 characters, and
// a negative result appends nothing.
void heAppendFormat (std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start (args, format);
    const int n = std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);
    if (n > 0)
        out.append (buffer, (size_t) std::min (n, (int) sizeof (buffer) - 1));
}

// +1 for odd k, -1 for even k.
double heAlternatingSign (int k)
{
    return (k % 2) != 0 ? 1.0 : -1.0;
}

// The series of the straight line 2x, term k.
double heStraightLineTerm (int k)
{
    // With the signs of heAlternatingSign the terms run 1.6211, -0.1801, 0.0648. Multiplied by
    // sin((k - 0.5) pi x) and summed they give 2x; at x = 1 the sines alternate too, so every
    // product is positive and the sum tends to 2.
    const double odd = 2.0 * k - 1.0;
    return heAlternatingSign (k) * 16.0 / heSinglePi / heSinglePi / (odd * odd);
}
} // namespace

//==============================================================================
bool reuseOrReallocate (HeBlock& block, size_t count, size_t elementSize, double factor)
{
    // A block is kept when it is large enough and not too wasteful: with factor 0.4, a 1000-byte
    // block serves requests of 400 to 1000 bytes. A kept block still holds its old contents, so
    // callers clear it themselves. A request for zero bytes frees the block and counts as success.
    const size_t needed = count * elementSize;
    if (block.capacity >= needed && (double) block.capacity * factor <= (double) needed && needed != 0 &&
        block.data != nullptr)
        return true;
    // The old memory goes before the new is requested, so the two never exist together. With
    // capacity zeroed here, a failed allocation leaves an empty block, not a stale size.
    block.data.reset();
    block.capacity = 0;
    if (needed == 0)
        return true;
    block.data.reset (new (std::nothrow) unsigned char[needed]);
    if (block.data == nullptr)
        return false;
    // Before the first touch: see sxAdviseLargePages.
    sxAdviseLargePages (block.data.get(), needed);
    block.capacity = needed;
    return true;
}

// Quotes the argument list from the given position on, up to a null entry, the count, or a budget
// of 100 characters in which each argument costs its length plus one. An argument that doesn't fit
// ends the list instead of being cut. The result is 99 in every case, so a caller can return it
// directly as its error code.
int formatArgumentError (std::string& out, const char* prefix, const char* const* arguments, int count, unsigned number)
{
    out.append (prefix, std::min<size_t> (std::strlen (prefix), 100));
    heAppendFormat (out, "\nargument number: %u\n\t", number);
    out += '"';
    size_t remaining = 100;
    for (int i = (int) number; i < count && arguments[i] != nullptr; ++i)
    {
        const size_t length = std::strlen (arguments[i]);
        if (length + 1 > remaining)
            break;
        if (i != (int) number)
            out += ' ';
        out += arguments[i];
        remaining -= length + 1;
    }
    out += '"';
    return 99;
}

//==============================================================================
void heSeriesSetup (HeSeriesSetup& setup, float gamma)
{
    // Prepares the parts of the coefficient formula that don't depend on k, so
    // HeSeriesSetup::coefficient can be called per term. The gamma polynomial limits the exponent
    // to 0..1.
    const double g = gamma;
    setup.gamma = g;
    // Abramowitz and Stegun 6.1.35, good to 3e-7 on 0..1.
    static const double b[] = { -0.577191652, 0.988205891, -0.897056937, 0.918206857,
                                -0.756704078, 0.482199394, -0.193527818, 0.035868343 };
    // Horner's scheme: each pass multiplies by g once more, so b[i] ends up with g to the power i
    // + 1. After the 1.0 is added this is Gamma(1 + g); at g = 1 the table sums to zero and the
    // result is 1.
    double value = 0.0;
    for (int i = 7; i >= 0; --i)
        value = (value + b[i]) * g;
    setup.gammaFunction = 1.0 + value;
    setup.power = std::pow (2.0, g + 1.0);
    setup.sine = std::sin ((g + 1.0) * 1.5707963705062866);

    // Power series for the integral of t^g sin(pi t / 2) over 0..1, where each term follows from
    // the one before. For g = 0 it starts 1 - 0.4112 + 0.0507 and settles at 2/pi = 0.6366.
    double term = 1.0 / (g + 1.0);
    double sum = term;
    for (int n = 1; n < 1000; ++n)
    {
        term = term * -2.4674012660980225 / ((g + 2.0 * n) * (g + 2.0 * n + 1.0));
        // Written as a negated comparison so that a NaN also ends the loop.
        if (! (std::abs (term) > std::abs (sum) * 2.220446049250313e-15))
            break;
        sum += term;
    }
    setup.firstSum = std::abs (sum);
}

double HeSeriesSetup::coefficient (int k) const
{
    // A negative k gets a conspicuous marker value, while 0 and 1 share the first coefficient,
    // which the power series already supplies.
    if (k < 0)
        return -1000000.0;
    if (k <= 1)
        return firstSum * power;

    // The part of the integral beyond t = 1, with the phase sin(omega) = +-1 taken out, is the real
    // part of the continued fraction of the upper incomplete gamma function at z = -i omega
    // (modified Lentz).
    const double omega = (k - 0.5) * heSinglePi;
    const double aa = gamma + 1.0;
    const std::complex<double> z (0.0, -omega);
    // Replaces a vanishing numerator or denominator in the recurrence, which would otherwise lead
    // to a division by zero.
    const double tiny = 1.0e-300;
    const double limit = firstSum * 2.220446049250313e-15;
    std::complex<double> bj = z + 1.0 - aa;
    std::complex<double> c = 1.0 / tiny;
    std::complex<double> d = 1.0 / bj;
    std::complex<double> h = d;
    double previous = h.real();
    for (int j = 1; j <= 300; ++j)
    {
        const double an = -j * (j - aa);
        bj += 2.0;
        d = an * d + bj;
        if (std::abs (d) < tiny)
            d = tiny;
        c = bj + an / c;
        if (std::abs (c) < tiny)
            c = tiny;
        d = 1.0 / d;
        h *= d * c;
        // Only the real part is used afterwards, so only it has to settle. The limit is relative
        // to the first coefficient's integral, so small high-order terms don't demand extra
        // digits.
        const bool settled = std::abs (h.real() - previous) <= limit;
        previous = h.real();
        if (settled)
            break;
    }
    const double tail = h.real();
    // Plus for even k and minus for odd k, the opposite of heAlternatingSign. For g = 0 and k = 2
    // the tail is zero and the rest gives 2 / 4.712 = 0.4244.
    const double sign = 1.0 - 2.0 * (k % 2);
    return power * (sign * tail + std::pow (omega, -aa) * sine * gammaFunction);
}

float heTargetCurve (const HeFilterParams& params, float x)
{
    // Zero is handled apart because pow(0, 0) is 1, which would put a step value at the centre
    // when heFactor is 0. Elsewhere the curve is odd: with heFactor 0, x = -0.25 gives -1; with
    // heFactor 1 and prescale 1, x = 0.25 gives 0.5.
    if (x == 0.0f)
        return 0.0f;
    const float magnitude = std::pow (2.0f * std::abs (x) * params.prescale, params.heFactor);
    return x < 0.0f ? -magnitude : magnitude;
}

//==============================================================================
void HeFilterParams::setDefaults()
{
    // Assigning a fresh record wipes every field, including the link to the images that
    // HeFilterJob::create made, so that pointer is carried across.
    HeFilterImages* keptImages = images;
    releaseTermArrays();
    *this = HeFilterParams();
    images = keptImages;
    verbose = true;
    windowAddback = true;
    termCount = 240;
    inputOffset = 127.5f;
    accumulatorWanted = true;
}

bool HeFilterParams::allocateTermArrays()
{
    // Terms are numbered from 1, so the arrays need at least count + 1 entries. Rounding up in
    // tens ensures it: 9 terms get 10 entries, 10 get 20, 240 get 250.
    const int count = std::max (0, termCount);
    const size_t entries = (size_t) (count / 10) * 10 + 10;
    const size_t bytes = entries * (3 * sizeof (double) + 4 * sizeof (juce::int32));
    // On failure every pointer is cleared along with allocatedTerms, because the old block has
    // already been freed and the pointers would dangle.
    if (! reuseOrReallocate (termBlock, bytes, 1, 0.4))
    {
        a = w = b = nullptr;
        cosWidth = cosHeight = sinWidth = sinHeight = nullptr;
        allocatedTerms = 0;
        return false;
    }
    // A reused block holds the previous run's values, and computeSeries doesn't fill every array
    // for every source setting.
    std::memset (termBlock.data.get(), 0, bytes);
    // All seven arrays share one block. The doubles come first so that they keep the block's
    // alignment; the 32-bit integers can follow at any multiple of eight.
    auto* doubles = reinterpret_cast<double*> (termBlock.data.get());
    a = doubles;
    w = doubles + entries;
    b = doubles + 2 * entries;
    auto* ints = reinterpret_cast<juce::int32*> (doubles + 3 * entries);
    cosWidth = ints;
    cosHeight = ints + entries;
    sinWidth = ints + 2 * entries;
    sinHeight = ints + 3 * entries;
    // Records the requested count, not the padded one, because formatTransferTable compares it
    // with termCount.
    allocatedTerms = (juce::uint32) count;
    return true;
}

void HeFilterParams::releaseTermArrays()
{
    // The arrays are views into termBlock, so they are nulled together with it. A second call
    // changes nothing.
    termBlock.data.reset();
    termBlock.capacity = 0;
    a = w = b = nullptr;
    cosWidth = cosHeight = sinWidth = sinHeight = nullptr;
    allocatedTerms = 0;
}

// Fills the weights, window sizes and raw coefficients, and settles the parameters left open. It
// needs allocateTermArrays to have run for the current termCount. The coefficients stay unweighted
// here, since computeAddback still has to copy them.
void HeFilterParams::computeSeries()
{
    const int n = termCount;
    for (int k = 1; k <= n; ++k)
        w[k] = 1.0;
    // The exponent applies only to computed coefficients. It is cleared before the pass-through
    // default below copies it.
    if (coefficientSource != 2)
        heFactor = 0.0f;
    // A diagnostic run starts at the last term, so checkWindows examines that one alone.
    firstTerm = diagnosticMode != 0 ? (juce::uint32) n : 1u;
    if (prescaleSet == 0)
        prescale = coefficientSource != 0 ? 1.0f : 1.7f;
    // Without an explicit setting, the pass-through follows the exponent and any addback is
    // switched off.
    if (passThroughSet == 0)
    {
        passThrough = heFactor;
        addbackMode = 0;
        addbackFactor = 0.0f;
    }

    if (windowSource == 2)
    {
        for (int k = 1; k <= n; ++k)
        {
            // In this mode the value is stored whole; otherwise it is halved with the fraction
            // dropped, so a window of 25 is stored as 12.
            if (filterMode == 1)
            {
                cosWidth[k] = sinWidth[k] = windowWidth;
                cosHeight[k] = sinHeight[k] = windowHeight;
            }
            else
            {
                // The window size is a full width; the arrays hold half-sizes.
                cosWidth[k] = sinWidth[k] = windowWidth / 2;
                cosHeight[k] = sinHeight[k] = windowHeight / 2;
            }
        }
    }

    if (coefficientSource == 2)
    {
        HeSeriesSetup setup;
        heSeriesSetup (setup, heFactor);
        for (int k = 1; k <= n; ++k)
            a[k] = setup.coefficient (k);
    }
    else if (coefficientSource == 0)
    {
        // The sine series of a step from -1 to +1: 1.2732, 0.4244, 0.2546. This is the same curve
        // that source 2 gives for heFactor 0.
        for (int k = 1; k <= n; ++k)
            a[k] = 1.2732395 / (2.0 * k - 1.0);
    }

    // The pass-through term supplies a straight line exactly; the series keeps only the rest.
    for (int k = 1; k <= n; ++k)
        a[k] -= passThrough * heStraightLineTerm (k);

    // Tapers the series towards its end to calm the ripple of a cut-off sum. With n = 10 the
    // weight falls from 0.994 at k = 1 to 0.086 at k = 10.
    if (hammingWindow)
        for (int k = 1; k <= n; ++k)
            w[k] *= 0.54 + 0.46 * (double) std::cos (3.1415927f / (float) (2 * n) * (float) (2 * k - 1));

    // The exponent grows with the square of the term's odd number, so higher terms fade much
    // faster. At prescale 1 and width 100 the factor is 0.83 for k = 1 and 0.009 for k = 3; a
    // width of 0 leaves the weights unchanged.
    if (gaussianDamping)
        for (int k = 1; k <= n; ++k)
        {
            const double odd = 2.0 * k - 1.0;
            w[k] *= std::exp (-odd * odd * 1.8972712322919827e-5 * (double) prescale * (double) prescale *
                              (double) smootherWidth * (double) smootherWidth);
        }

    // Zero means "choose for me", with a finer limit for two-byte precision.
    if (tolerance == 0.0f)
        tolerance = twoBytePrecision ? 1.0e-5f : 0.0025f;
}

// Copies into b before a is weighted, so b starts out unweighted and selectActiveTerms can decide
// whether to window it. Run it once per computeSeries: a second pass would weight a twice.
void HeFilterParams::computeAddback()
{
    for (int k = 1; k <= termCount; ++k)
    {
        if (addbackMode == 1)
            b[k] = addbackFactor * a[k];
        else if (addbackMode == 2)
            b[k] = addbackFactor * heStraightLineTerm (k);
        else
            b[k] = 0.0;
        a[k] *= w[k];
    }
}

void HeFilterParams::selectActiveTerms()
{
    const int n = termCount;
    if ((diagnosticMode != 0 || clippingDiagnostic) && inputKind == 0)
        inputKind = 1;
    if (windowAddback)
        for (int k = 1; k <= n; ++k)
            b[k] *= w[k];
    // Rounds each coefficient to the single-precision spacing around 1. Anything far below that
    // spacing, such as 1e-9, becomes exactly zero.
    for (int k = 1; k <= n; ++k)
    {
        a[k] = 1.0 - (double) (float) (1.0 - a[k]);
        b[k] = 1.0 - (double) (float) (1.0 - b[k]);
    }

    // Adds up magnitudes from the last term backwards and drops the tail while its sum stays below
    // the tolerance. With magnitudes 1, 0.1, 0.002, 0.001 and tolerance 0.0025, the sum reaches
    // 0.003 at term 3, so term 4 is dropped and 3 stay active.
    double sum = 0.0;
    int k = n;
    while (k >= 1 && sum < (double) tolerance)
    {
        sum += std::max (std::abs (a[k]), std::abs (b[k]));
        --k;
    }
    // The loop has stepped one past the term that reached the limit, hence k + 1. If the limit is
    // never reached, one term remains; the upper bound covers a loop that never ran, including n =
    // 0.
    activeTerms = (juce::uint32) std::max (0, std::min (k + 1, n));

    // Text is appended, so a transfer table written earlier by prepareSeries stands ahead of these
    // lines.
    std::string& r = report;
    if (coefficientSource == 2)
        heAppendFormat (r, "HE factor: %f.\n", (double) heFactor);
    if (inputKind == 2 && twoBytePrecision)
        r += "Two-byte gray input; ";
    else if (inputKind == 2)
        r += "Gray input; ";
    else
        r += "Colour input; ";
    if (twoByteOutput)
        r += "two-byte gray output.\n";
    else if (inputKind != 0)
        r += "gray output.\n";
    else
        r += "colour output.\n";
    r += twoBytePrecision ? "Two-byte precision process.\n" : "Standard precision process.\n";
    if (gaussianDamping)
        heAppendFormat (r, "Gaussian smoother width: %f.\n", (double) smootherWidth);
    if (hammingWindow)
        r += "Hamming windowing of HE series.\n";
    if (separateReference == 1)
        r += "Using separate histogram reference image.\n";
    if (windowSource == 1)
        r += "Filter dimensions from listfile.\n";
    if (coefficientSource == 1)
        r += "HE series coefficients from listfile.\n";
    heAppendFormat (r, "Prescale: %f\tInput offset: %f.\n", (double) prescale, (double) inputOffset);
    if (passThrough > 0.0f)
        heAppendFormat (r, "Pass-thru, factor %f.\n", (double) passThrough);
    if (addbackMode == 1)
        heAppendFormat (r, "Addback: zero-input, factor %f, ", (double) addbackFactor);
    else if (addbackMode == 2)
        heAppendFormat (r, "Addback: local-mean, factor %f, ", (double) addbackFactor);
    if (addbackMode != 0)
        r += windowAddback ? "coefficients windowed/blurred.\n" : "coefficients NOT windowed/blurred.\n";
    heAppendFormat (r, "Coefficient tolerance %f; active terms %d.\n", (double) tolerance, (int) activeTerms);
    if (diagnosticMode == 3)
        r += "DIAGNOSTIC OUTPUT: Raw sine field.\n";
    else if (diagnosticMode == 1)
        r += "DIAGNOSTIC OUTPUT: Raw cosine field.\n";
    else if (diagnosticMode == 4)
        r += "DIAGNOSTIC OUTPUT: Filtered sine field.\n";
    else if (diagnosticMode == 2)
        r += "DIAGNOSTIC OUTPUT: Filtered cosine field.\n";
    else if (clippingDiagnostic)
        r += "DIAGNOSTIC OUTPUT: Clipping field.\n";
    // These headings must match the columns printed by formatTermLine: two sizes per term in mode
    // 1, four otherwise.
    r += filterMode == 1 ? "Biased diffusion filtering.\nTerm:  cos-d sin-d; series; addback.\n"
                         : "Window filtering.\nTerm:  cos-w cos-h sin-w sin-h; series; addback.\n";
}

float HeFilterParams::transferCurve (float x) const
{
    // Puts back the straight line that computeSeries subtracted. With heFactor, passThrough and
    // prescale all 1, the coefficients are close to zero and x = 0.25 gives about 0.5, as in
    // heTargetCurve. The sum runs over termCount, not activeTerms.
    double sum = 2.0 * (double) passThrough * (double) x;
    for (int k = 1; k <= termCount; ++k)
        sum += a[k] * std::sin ((k - 0.5) * 3.1415927 * (double) x * (double) prescale);
    return (float) sum;
}

int HeFilterParams::formatTransferTable()
{
    if (! transferTable.enabled)
        return 0;
    // Guards transferCurve, which reads a[1] to a[termCount] without a check of its own.
    if ((int) allocatedTerms != termCount)
        return 99;
    const int points = transferTable.points;
    for (int i = 0; i < points; ++i)
    {
        // A single point takes t = 0 and so lands on the start value, avoiding a division by zero.
        // Five points from 0 to 1 give 0, 0.25, 0.5, 0.75 and 1.
        const float t = points > 1 ? (float) i / (float) (points - 1) : 0.0f;
        const float x = (1.0f - t) * transferTable.from + t * transferTable.to;
        heAppendFormat (report, "%4g", (double) x);
        heAppendFormat (report, " %6g", (double) transferCurve (x));
        heAppendFormat (report, " %6g\n", (double) heTargetCurve (*this, x));
    }
    return 0;
}

// Reads the arrays unchecked, so k must lie within the allocated terms.
std::string HeFilterParams::formatTermLine (int k) const
{
    std::string line;
    if (filterMode == 1)
        heAppendFormat (line, "%5u: %5d %5d  %12.6g %12.6g", (unsigned) k, cosWidth[k], sinWidth[k], a[k], b[k]);
    else
        heAppendFormat (line, "%5u: %5d %5d %5d %5d  %12.6g %12.6g", (unsigned) k, cosWidth[k], cosHeight[k],
                        sinWidth[k], sinHeight[k], a[k], b[k]);
    return line;
}

void HeFilterParams::checkWindows (int width, int height)
{
    // In this mode the arrays don't hold half-windows, so neither the messages nor the clamping
    // apply.
    if (filterMode == 1)
        return;
    for (int k = (int) firstTerm; k <= termCount; ++k)
    {
        const char* message = nullptr;
        int size = 0;
        // The stored sizes are halves, hence the doubling. Only the first matching problem is
        // reported per term, with the size as it was before clamping, though all four sizes are
        // clamped below.
        if (2 * sinWidth[k] >= width)
            message = "Sine window width (%3d:%5d) too large for image.\n", size = sinWidth[k];
        else if (2 * cosHeight[k] >= height)
            message = "Cosine window height (%3d:%5d) too large for image.\n", size = cosHeight[k];
        else if (2 * sinHeight[k] >= height)
            message = "Sine window height (%3d:%5d) too large for image.\n", size = sinHeight[k];
        else if (2 * cosWidth[k] >= width)
            message = "Cosine window width (%3d:%5d) too large for image.\n", size = cosWidth[k];
        else if (sinWidth[k] <= 1)
            message = "Sine window width (%3d:%5d) too small.\n", size = sinWidth[k];
        else if (cosHeight[k] <= 1)
            message = "Cosine window height (%3d:%5d) too small.\n", size = cosHeight[k];
        else if (sinHeight[k] <= 1)
            message = "Sine window height (%3d:%5d) too small.\n", size = sinHeight[k];
        else if (cosWidth[k] <= 1)
            message = "Cosine window width (%3d:%5d) too small.\n", size = cosWidth[k];
        if (message != nullptr)
            heAppendFormat (report, message, k, size);

        // A window never reaches past the picture: the box filter's edge rule needs it inside.
        const int maxHalfWidth = std::max (0, (width - 1) / 2);
        // A full window spans 2 * half + 1 pixels. In a height of 100 the limit is 49, which spans
        // 99; a half of 50 would span 101. Sizes of 1 or less are reported but not raised.
        const int maxHalfHeight = std::max (0, (height - 1) / 2);
        cosWidth[k] = juce::jlimit (0, maxHalfWidth, (int) cosWidth[k]);
        sinWidth[k] = juce::jlimit (0, maxHalfWidth, (int) sinWidth[k]);
        cosHeight[k] = juce::jlimit (0, maxHalfHeight, (int) cosHeight[k]);
        sinHeight[k] = juce::jlimit (0, maxHalfHeight, (int) sinHeight[k]);
    }
}

//==============================================================================
std::unique_ptr<HeFilterJob> HeFilterJob::create()
{
    // The job owns the images; the other three parts hold plain pointers to them, which are valid
    // only while the job lives.
    auto job = std::make_unique<HeFilterJob>();
    job->images = std::make_unique<HeFilterImages>();
    job->params = std::make_unique<HeFilterParams>();
    job->term = std::make_unique<HeFilterTerm>();
    job->planes = std::make_unique<HeFilterPlanes>();
    job->params->images = job->images.get();
    job->term->images = job->images.get();
    job->planes->images = job->images.get();
    return job;
}

std::unique_ptr<HeFilterJob> HeFilterJob::createWithDefaults (SxImageRgbaBytes& destination,
                                                              const SxImageRgbaBytes& source,
                                                              const HeFilterSettings& settings)
{
    // Keeps the addresses of both pictures, so they must outlive the job. Several values set here,
    // among them the term count, window size, exponent and tolerance, are replaced from the
    // settings in prepareSeries.
    auto job = create();
    job->settings = settings;
    job->images->destination = &destination;
    job->images->source = &source;
    auto& p = *job->params;
    p.setDefaults();
    p.windowSource = 2;
    p.windowWidth = p.windowHeight = 25;
    p.termCount = 10;
    p.coefficientSource = 2;
    p.prescale = 1.0f;
    // This flag and passThroughSet stop computeSeries from putting its own defaults over the
    // chosen values.
    p.prescaleSet = 1;
    p.heFactor = 0.0f;
    p.inputOffset = 127.5f;
    p.smootherWidth = 0.0f;
    p.hammingWindow = true;
    p.gaussianDamping = true;
    p.inputKind = 2;
    p.passThrough = 1.0f;
    p.passThroughSet = 1;
    p.tolerance = 0.0f;
    p.verbose = false;
    p.addbackMode = 0;
    p.addbackFactor = 0.0f;
    p.diagnosticMode = 0;
    p.filterMode = 0;
    return job;
}

// Turns the settings into parameters and builds the series. The order matters: arrays first, then
// raw coefficients, then addback and weighting, then the cut to active terms.
bool HeFilterJob::prepareSeries()
{
    auto& p = *params;
    p.termCount = std::max (0, settings.termCountSetting);
    p.windowWidth = p.windowHeight = std::max (0, settings.windowSizeSetting);
    p.colourMode = (juce::uint32) settings.colourModeSetting;
    // The settings count down from 1: a flatness of 1 gives exponent 0, the step curve, and a
    // flatness of 0 gives exponent 1, the straight line. The pass-through is inverted the same
    // way.
    p.heFactor = (float) (1.0 - settings.flatnessSource);
    p.passThrough = (float) (1.0 - settings.passThroughSource);
    p.tolerance = (float) settings.toleranceSetting;
    p.smootherWidth = (float) settings.smootherWidthSetting;

    if (! p.allocateTermArrays())
        return false;
    p.computeSeries();
    p.computeAddback();
    p.formatTransferTable();
    p.selectActiveTerms();
    return true;
}

bool HeFilterJob::runTerms()
{
    auto& p = *params;
    // The layout is chosen before the planes are allocated. If allocation fails, no term is run
    // and cleaning up is left to destroy.
    p.chooseWorkLayout (*planes);
    if (! p.allocatePlanes (*planes))
        return false;
    images->currentTerm = 0;
    while (step())
    {
    }
    if (p.verbose)
        std::fputs (p.report.c_str(), stderr);
    return true;
}

// Failures in either stage end the run quietly; nothing is returned to the caller.
void HeFilterJob::run()
{
    if (prepareSeries())
        runTerms();
}

// The null tests allow for a job whose parts were never created.
void HeFilterJob::destroy()
{
    if (params != nullptr && planes != nullptr)
        params->releasePlanes (*planes);
    if (params != nullptr)
        params->releaseTermArrays();
}

//==============================================================================
HeFilterSettings heEntrySettings (const SxImageRgbaBytes& destination, float window, float flatness, float terms,
                                  float smoothing, float passThrough)
{
    // Scales the caller's arguments to filter units; fields not set here, such as the tolerance,
    // keep the defaults of HeFilterSettings. For example, terms = 1 asks for 15 terms and
    // smoothing = 0.05 gives a width of 5.
    HeFilterSettings settings;
    const int longest = std::max (destination.width, destination.height);
    settings.flatnessSource = flatness;
    // Far beyond any useful series; keeps a wild argument from asking for huge arrays.
    settings.termCountSetting = (int) juce::jlimit (0.0f, 1000.0f, terms * 15.0f);
    settings.smootherWidthSetting = smoothing * 100.0f;
    // The window scales with the longer side in units of 1024 pixels: window 0.25 on a 2048-pixel
    // side gives 35 * 2 = 70.
    const float size = (window * 100.0f + 10.0f) * ((float) longest * 0.0009765625f);
    // A NaN or infinite size becomes 0, because converting it to int would be undefined.
    const int windowSize = std::isfinite (size) ? (int) juce::jlimit (0.0f, 1.0e6f, size) : 0;
    settings.windowSizeSetting = std::max (0, std::min (windowSize, destination.width - 1));
    settings.passThroughSource = passThrough;
    return settings;
}

void SxImageRgbaBytes::localHistogramEqualize (const SxImageRgbaBytes& source, float window, float flatness,
                                               float terms, float smoothing, float passThrough)
{
    // An empty or missing picture on either side returns before a job is built, leaving the
    // destination untouched.
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0 || pixels == nullptr ||
        source.pixels == nullptr)
        return;
    auto job = HeFilterJob::createWithDefaults (
        *this, source, heEntrySettings (*this, window, flatness, terms, smoothing, passThrough));
    if (job->prepareLuminance())
    {
        job->images->started = 1;
        job->run();
    }
    // Reached whether or not the luminance stage succeeded, so the planes and term arrays are
    // released on both paths.
    job->destroy();
}
