// The equalisation's image side: luminance plane, fixed-point term loop and colour output.
#include "fxlib/hefilter/HeFilter.h"
#include "imagecore/pixels/SxLargePages.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{
// A signed 32-bit word tops out at 2147483647 and this scale is 2139095040, so a window mean that
// reaches -1 or 1 fits with 8388607 to spare for rounding. The high 16 bits of a full-scale field
// are then 32640 (255 * 128), which still fits a signed 16-bit word. The accumulation's 16-bit
// multiplies rely on that.
constexpr double heFieldFullScale = 255.0 * 8388608.0; // 255 * 2^23

// Arithmetic shift by a signed amount (right for positive).
inline juce::int32 heShiftSigned (juce::int32 v, int amount) noexcept
{
    // The left shift goes through an unsigned word so that the bits of a negative sum simply move
    // up. Negative amounts do occur: for a window one column wide the area exponent minus the
    // column exponent is -1, and column sums held at half scale are doubled here. The amount must
    // stay within -31..31.
    return amount >= 0 ? (v >> amount) : (juce::int32) ((juce::uint32) v << -amount);
}

// trunc(v + 0.5) limited to a byte.
inline int heRoundToByte (double v) noexcept
{
    // The limits are tested while the value is still a double, so a result far outside the int
    // range is never cast. Truncation works towards zero: 163.85 becomes 164, 40.47 becomes 40,
    // and -0.7 becomes trunc(-0.2) = 0.
    const double t = std::trunc (v + 0.5);
    return t <= 0.0 ? 0 : (t >= 255.0 ? 255 : (int) t);
}

inline int heClampByte (int v) noexcept
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline juce::uint32 heWithColour (juce::uint32 pixel, int r, int g, int b) noexcept
{
    // The low byte of the pixel word is alpha and is carried over from the destination; red, green
    // and blue follow in bits 8, 16 and 24. Each channel is limited before it is shifted, because
    // a value of 256 or a negative one would otherwise spill into the neighbouring channels.
    return (pixel & 0xffu) | ((juce::uint32) heClampByte (r) << 8) | ((juce::uint32) heClampByte (g) << 16) |
           ((juce::uint32) heClampByte (b) << 24);
}

// Largest luminance of chromaticity (x, y) that the limiting primary allows, per sector.
enum class HeGamutSector
{
    red,
    green,
    blue
};

HeGamutSector heGamutSector (double x, double y)
{
    const double dx = x - 0.3128, dy = y - 0.329;
    // The plane is cut by rays from the white point (0.3128, 0.329), because the primary that
    // overflows first differs by hue. Above the white point's level, red is what lies right of it
    // and under a slope of about 1.655: (0.4, 0.4) has dx = 0.0872 and dy = 0.071, below 0.144, so
    // it is red. The white point itself falls through both tests to red.
    if (y > 0.329)
        return (x > 0.3128 && dy < dx * 0.176247 / 0.106519) ? HeGamutSector::red : HeGamutSector::green;
    return (dy * 0.008146 / (-0.174805) > dx) ? HeGamutSector::blue : HeGamutSector::red;
}

int heLargestLuminance (HeGamutSector sector, double x, double y)
{
    // The row is one line of the XYZ to RGB matrix divided by Y, that is, how much of the limiting
    // primary one unit of luminance needs at this chromaticity. The primary reaches 255 at
    // luminance 255 / row. At x = 0.3128, y = 0.329 the red row is about 1.001, which gives a
    // limit of 254. y must not be 0.
    const double z = 1.0 - x - y;
    double row = 0.0;
    if (sector == HeGamutSector::red)
        row = 3.240479 * x / y - 1.53715 - 0.498535 * z / y;
    else if (sector == HeGamutSector::green)
        row = 1.876992 - 0.969256 * x / y + 0.041556 * z / y;
    else
        row = 1.057311 * z / y + 0.055648 * x / y - 0.204043;
    // A row at or below 0 puts no limit on the brightness.
    if (! (row > 0.0))
        return 1000000;
    // The cap keeps a very small positive row from producing a quotient too large for an int. It
    // equals the value returned for a row that sets no limit, so callers can compare both with a
    // target in the same way.
    return (int) std::min (1.0e6, 255.0 / row);
}

// A plane of count bytes, all 0. A new block is marked for large pages before its first touch: on a
// virtual machine the faults of a fresh full-size plane cost more than the work done on it.
void heSizePlane (std::vector<juce::uint8>& plane, size_t count)
{
    // The large-page advice has to come between reserving and the first write, so a growing plane
    // is built as a separate vector and swapped in; the assign below then stays within its
    // capacity and keeps the advised block. If the reservation throws, the old plane is untouched
    // and the exception goes to the caller.
    if (plane.capacity() < count)
    {
        std::vector<juce::uint8> fresh;
        fresh.reserve (count);
        sxAdviseLargePages (fresh.data(), count);
        plane.swap (fresh);
    }
    plane.assign (count, 0);
}

#if defined(__SSE2__)
// The luminance of eight pixels in the same double-precision operations, in the same order, as
// heLuminance, so the bytes match the one-pixel code; returns how many pixels it did.
__attribute__ ((target ("avx2"))) size_t heLuminanceBytesAvx2 (const juce::uint32* pixels, size_t count,
                                                               juce::uint8* plane)
{
    // The sum is truncated, so a result that lands a hair below a whole number loses a full level.
    // Another order of additions or a fused multiply-add could move it across that edge, and
    // pixels done here would then differ from those the one-pixel loop finishes at the end of the
    // plane.
    const __m256d red = _mm256_set1_pd (0.212671), green = _mm256_set1_pd (0.71516), blue = _mm256_set1_pd (0.072169);
    const __m128i byte = _mm_set1_epi32 (0xff);
    auto four = [&](const juce::uint32* p) __attribute__ ((target ("avx2")))
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
        const __m256d r = _mm256_cvtepi32_pd (_mm_and_si128 (_mm_srli_epi32 (v, 8), byte));
        const __m256d g = _mm256_cvtepi32_pd (_mm_and_si128 (_mm_srli_epi32 (v, 16), byte));
        const __m256d b = _mm256_cvtepi32_pd (_mm_srli_epi32 (v, 24));
        const __m256d sum =
            _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (red, r), _mm256_mul_pd (green, g)), _mm256_mul_pd (blue, b));
        return _mm256_cvttpd_epi32 (sum);
    };
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // Both packs saturate, but the three weights add up to 1, so a luminance stays within
        // 0..255 and the packs merely narrow it. The low eight bytes of the result hold the pixels
        // in order.
        const __m128i words = _mm_packs_epi32 (four (pixels + i), four (pixels + i + 4));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (plane + i), _mm_packus_epi16 (words, words));
    }
    return i;
}

// initAccumulator's sum for eight pixels in the same single-precision operations and order;
// returns how many pixels it did.
__attribute__ ((target ("avx2"))) size_t heStartAccumulatorAvx2 (const juce::uint8* reference, const juce::uint8* low,
                                                                 size_t count, float f, float c, juce::int16* acc)
{
    // The level, the factor, the offset and the previous value are combined in single precision in
    // the order of the scalar expression. Regrouping them, for instance adding the offset to the
    // previous value first, could round differently and make the result depend on the pixel's
    // position in the plane.
    const __m256 factor = _mm256_set1_ps (f), offset = _mm256_set1_ps (c);
    const __m256i word = _mm256_set1_epi32 (0xffff);
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m256i level = _mm256_slli_epi32 (
            _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (reference + i))), 8);
        if (low != nullptr)
            level = _mm256_add_epi32 (
                level, _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (low + i))));
        auto* target = reinterpret_cast<__m128i*> (acc + i);
        const __m256 previous = _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (target)));
        const __m256 value =
            _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (level), factor), offset), previous);
        // The low 16 bits of the whole number, as the narrowing cast keeps them.
        const __m256i whole = _mm256_and_si256 (_mm256_cvttps_epi32 (value), word);
        _mm_storeu_si128 (target,
                          _mm256_castsi256_si128 (_mm256_permute4x64_epi64 (_mm256_packus_epi32 (whole, whole), 0x08)));
    }
    return i;
}
#endif
} // namespace

//==============================================================================
int SxImageRgbaBytes::luminanceBytes (std::vector<juce::uint8>& plane) const
{
    // A negative width or height counts as 0, so an empty image gives an empty plane and neither
    // loop runs. The vector routine handles whole groups of eight and reports where it stopped;
    // the scalar loop takes over from that index, which also makes it the full path on processors
    // without AVX2.
    const size_t count = (size_t) std::max (0, width) * (size_t) std::max (0, height);
    heSizePlane (plane, count);
    size_t i = 0;
#if defined(__SSE2__)
    if (sxrows::hasAvx2())
        i = heLuminanceBytesAvx2 (pixels, count, plane.data());
#endif
    for (; i < count; ++i)
    {
        const juce::uint32 p = pixels[i];
        plane[i] = (juce::uint8) heLuminance ((int) ((p >> 8) & 0xffu), (int) ((p >> 16) & 0xffu), (int) (p >> 24));
    }
    return (int) count;
}

void HeFilterPlanes::setWorkLayout (int bytes, int rows, int columns)
{
    bytesPerSample = bytes;
    extraRows = rows;
    extraColumns = columns;
}

void HeFilterPlanes::releaseInputPlanes()
{
    // Swapping with an empty temporary gives the memory back, which clear() would not do. The four
    // pointers refer into these vectors and are reset with them, so later tests against null see
    // that the planes are gone.
    std::vector<juce::uint8>().swap (luminance);
    std::vector<juce::uint8>().swap (luminanceLow);
    reference = fieldInput = nullptr;
    referenceLow = fieldInputLow = nullptr;
}

bool HeFilterJob::prepareLuminance()
{
    auto& pl = *planes;
    const auto& source = *images->source;
    pl.width = source.width;
    pl.height = source.height;
    pl.rowLength = source.width;
    try
    {
        // Sizing the plane can throw std::bad_alloc, which is turned into a false return here. The
        // mode fields further down are set after this point, so a failure leaves the previous
        // input kind and precision in the parameters.
        source.luminanceBytes (pl.luminance);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The field is built from fieldInput while each pixel's own level is looked up in reference.
    // Here both are the same plane, so a pixel is compared with its own neighbourhood. They point
    // into the vector, so they have to be set again whenever it is resized.
    pl.reference = pl.fieldInput = pl.luminance.data();
    std::vector<juce::uint8>().swap (pl.luminanceLow);
    pl.referenceLow = pl.fieldInputLow = nullptr;
    pl.pixelStep = 1;
    pl.guideU = pl.guideV = nullptr;
    params->inputKind = 0;
    params->filterMode = 0;
    params->twoBytePrecision = false;
    return true;
}

bool HeFilterJob::prepareTwoByteLuminance (const juce::uint16* levels)
{
    auto& pl = *planes;
    const auto& source = *images->source;
    pl.width = std::max (0, source.width);
    pl.height = std::max (0, source.height);
    pl.rowLength = pl.width;
    // The precision flag has to be set before the allocation, because allocateInputPlanes reads it
    // to decide whether a low-byte plane exists. On a false return, whether from null levels or a
    // failed allocation, the flag and the sizes stay changed.
    params->twoBytePrecision = true;
    if (levels == nullptr || ! params->allocateInputPlanes (pl))
        return false;
    const size_t count = (size_t) pl.width * (size_t) pl.height;
    for (size_t i = 0; i < count; ++i)
    {
        // A level is split into high * 256 + low: 0x8040 is stored as 128 and 64. The table code
        // treats the low byte as a fraction of one high step, so this level lies at 128.25 on the
        // 8-bit scale.
        pl.luminance[i] = (juce::uint8) (levels[i] >> 8);
        pl.luminanceLow[i] = (juce::uint8) (levels[i] & 0xffu);
    }
    pl.pixelStep = 1;
    pl.guideU = pl.guideV = nullptr;
    params->inputKind = 2;
    params->filterMode = 0;
    return true;
}

bool HeFilterParams::allocateInputPlanes (HeFilterPlanes& planes)
{
    const size_t count = (size_t) planes.width * (size_t) planes.height;
    try
    {
        // The planes are filled with 0 before use, and the low plane is released when the
        // precision does not need it. referenceLow then becomes null, and filterTermField and
        // processDiagnosticTerm test such pointers before they choose the two-byte path.
        heSizePlane (planes.luminance, count);
        if (twoBytePrecision)
            heSizePlane (planes.luminanceLow, count);
        else
            std::vector<juce::uint8>().swap (planes.luminanceLow);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    planes.reference = planes.fieldInput = planes.luminance.data();
    planes.referenceLow = planes.fieldInputLow = twoBytePrecision ? planes.luminanceLow.data() : nullptr;
    return true;
}

void HeFilterParams::chooseWorkLayout (HeFilterPlanes& planes) const
{
    // The raw diagnostics and the diffusion work on 16-bit fields, hence two bytes a sample.
    // Window filtering works on 32-bit sums, hence four bytes and one extra column.
    if (diagnosticMode == 1 || diagnosticMode == 3 || filterMode == 1)
        planes.setWorkLayout (2, 1, 0);
    else
        planes.setWorkLayout (4, 1, 1);
}

bool HeFilterParams::allocatePlanes (HeFilterPlanes& planes)
{
    const size_t count = (size_t) planes.width * (size_t) planes.height;
    planes.accumulator = nullptr;
    planes.shown = nullptr;
    if (diagnosticMode == 0 && accumulatorWanted)
    {
        // The factor 0.9 keeps a block that is at most about a ninth larger than needed: for 900
        // bytes a block of 1000 stays and one of 1001 is replaced. Repeated runs on images of
        // similar size therefore avoid a new allocation.
        if (! reuseOrReallocate (planes.accumulatorBlock, count, sizeof (juce::int16), 0.9))
            return false;
        planes.accumulator = reinterpret_cast<juce::int16*> (planes.accumulatorBlock.data.get());
        // A block that was kept still holds the sums of its last use, and initAccumulator adds to
        // what it finds. Without this clearing the previous picture would show through the next
        // one.
        if (count > 0)
            std::memset (planes.accumulator, 0, count * sizeof (juce::int16));
        planes.shown = planes.accumulator;
    }
    else
    {
        // Diagnostic runs draw into their own plane and leave the accumulator pointer null, which
        // is what makes the accumulating paths step aside. The output stage reads whichever plane
        // shown points to and needs no knowledge of the mode.
        try
        {
            planes.diagnosticPlane.assign (count, 0);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        planes.shown = planes.diagnosticPlane.data();
    }
    return true;
}

void HeFilterParams::releasePlanes (HeFilterPlanes& planes)
{
    planes.accumulatorBlock = HeBlock();
    planes.workBlock = HeBlock();
    planes.accumulator = nullptr;
    planes.work = nullptr;
    std::vector<juce::int16>().swap (planes.diagnosticPlane);
    planes.shown = nullptr;
    planes.releaseInputPlanes();
}

void HeFilterParams::initAccumulator (HeFilterPlanes& planes) const
{
    if (diagnosticMode != 0 || planes.accumulator == nullptr)
        return;
    // The offset centres the pass-through share on zero and removes the constant the addback
    // brings in; with inputOffset 127.5 the addback share is 0. For passThrough p, level 255 * 256
    // times p / 2 is 32640p, and minus 16320p this leaves +16320p, while level 0 gives -16320p:
    // the full range of the output scaled by p.
    const int c =
        (int) (64.0 * (-(255.0 - 2.0 * (double) inputOffset) * (double) addbackFactor - (double) passThrough * 255.0));
    const float f = passThrough / 2.0f;
    const size_t count = (size_t) planes.width * (size_t) planes.height;
    const juce::uint8* low = twoBytePrecision ? planes.referenceLow : nullptr;
    size_t i = 0;
#if defined(__SSE2__)
    if (sxrows::hasAvx2())
        i = heStartAccumulatorAvx2 (planes.reference, low, count, f, (float) c, planes.accumulator);
#endif
    for (; i < count; ++i)
    {
        // An 8-bit level is raised to the 16-bit scale, so one factor serves both precisions. The
        // start value is added to the accumulator, not stored over it, so the plane must have been
        // zeroed before. The cast to 16 bits keeps the low bits and does not saturate.
        const int level = planes.reference[i] * 256 + (low != nullptr ? low[i] : 0);
        const float value = (float) level * f + (float) c + (float) planes.accumulator[i];
        planes.accumulator[i] = (juce::int16) (int) value;
    }
}

//==============================================================================
void HeFilterParams::prepareTermScales (HeFilterTerm& term) const
{
    const int k = term.k;
    // Everything but window filtering works on fields of full scale 255 * 128 without a division
    // by an area. The choice made here fixes the input scale, the coefficient scaling and the
    // constant in the shift together; changing one of them alone would change the weight of the
    // term.
    const bool windowed = diagnosticMode != 1 && diagnosticMode != 3 && filterMode != 1;
    int coefficientExponent = 0, addbackExponent = 0;
    double coefficientMantissa = 0.0, addbackMantissa = 0.0;
    if (windowed)
    {
        const int halfWidth = term.cosinePart != 0 ? cosWidth[k] : sinWidth[k];
        const int halfHeight = term.cosinePart != 0 ? cosHeight[k] : sinHeight[k];
        // The division by the window area is split into a factor in 0.5..1, folded into the table
        // values, and a power of two, done as a shift. For 25 x 25 the area is 625 and 1/625 =
        // 0.8192 * 2^-9: the table's full scale is multiplied by 0.8192, and 9 shifts remain to be
        // shared between the column sums and the tables.
        const float area = (float) ((2 * halfWidth + 1) * (2 * halfHeight + 1));
        int exponent = 0;
        const double areaMantissa = std::frexp ((double) (1.0f / area), &exponent);
        term.areaExponent = -exponent;
        term.inputScale = (float) (areaMantissa * heFieldFullScale);
        // A zero coefficient would give exponent 0 and thus a shift of -22, a huge left shift of
        // nothing. With 2^-126 added the exponent becomes -125 and the shift 103, which
        // processTerm's test for 32 or more drops. For ordinary coefficients the offset is far
        // below double precision.
        const double tiny = std::ldexp (1.0, -126);
        // The mantissa goes into the output table and the exponent into the final shift. For a
        // coefficient of 1 the quotient is 1 / (2^23 * 16320) = 0.50196 * 2^-36, so the table
        // scale is 8192 and the shift is -22 + 36 = 14. A full-scale field then gives 32640 * 8192
        // >> 14 = 16320, the accumulator's 1.
        coefficientMantissa = std::frexp (a[k] * 255.0 / heFieldFullScale / 16320.0 + tiny, &coefficientExponent);
        addbackMantissa = std::frexp (b[k] * 255.0 / heFieldFullScale / 16320.0 + tiny, &addbackExponent);
    }
    else
    {
        // The same tiny offset as above: without it a zero addback has exponent 0, which would set
        // the sine part's exponent and round its whole output table to 0.
        const double tiny = std::ldexp (1.0, -126);
        term.areaExponent = 0;
        // Without a window the table value itself is the field, so 32640 is chosen to fit the
        // 16-bit field of the diffusion directly. Together with the constant -6 in the shift
        // below, a coefficient of 1 again ends at 16320 in the accumulator.
        term.inputScale = 255.0f * 128.0f;
        coefficientMantissa = std::frexp (a[k] * 255.0 / (255.0 * 128.0) / 16320.0 + tiny, &coefficientExponent);
        addbackMantissa = std::frexp (b[k] * 255.0 / (255.0 * 128.0) / 16320.0 + tiny, &addbackExponent);
    }
    double outputScale = coefficientMantissa * 16320.0;
    double addbackScale = addbackMantissa * 16320.0;
    // With a prescale of 1, one luminance step turns the phase by (k - 0.5) * pi / 255, so for k =
    // 1 the largest difference of 255 is a quarter turn and its sine is 1. The prescale stretches
    // the difference axis, which makes smaller differences reach that point.
    term.omega = (2.0 * k - 1.0) * 3.1415927 / 255.0 * (double) prescale * 0.5;
    int h = coefficientExponent;
    if (term.cosinePart == 0)
    {
        // The sine part's table holds the coefficient and the addback in one entry, so both need
        // one exponent. The larger wins and the other scale is reduced to match: with exponents
        // -36 and -38 the addback scale is divided by 4. Taking the smaller exponent would instead
        // enlarge a scale beyond 16320 and break the 16-bit bound on the table.
        h = std::max (coefficientExponent, addbackExponent);
        if (coefficientExponent < h)
            outputScale = std::ldexp (outputScale, coefficientExponent - h);
        if (addbackExponent < h)
            addbackScale = std::ldexp (addbackScale, addbackExponent - h);
    }
    term.outputExponent = h;
    term.outputScale = (float) outputScale;
    term.addbackScale = (float) addbackScale;
    term.addbackExponent = addbackExponent;
    // The more negative the exponent, the smaller the term and the larger the right shift. Later
    // code distinguishes three ranges: 1..31 rounds and shifts right, 0 and below shifts left, and
    // 32 or more means that the contribution rounds to 0 and the term can be left out.
    term.shift = (windowed ? -22 : -6) - h;
}

void HeFilterParams::buildInputTables (HeFilterTerm& term, double scale) const
{
    for (int i = 0; i < 256; ++i)
    {
        // inputOffset only moves the origin of the phase. It cancels when the two parts are
        // combined, because that depends on the difference of two phases, but it does matter to
        // the addback, which uses the sine field alone. The scale argument is the power of two
        // that keeps the column sums in range.
        const double phase = (i - (double) inputOffset) * term.omega;
        const double trig = term.cosinePart != 0 ? std::cos (phase) : std::sin (phase);
        term.table[i] = (int) std::trunc (trig * (double) term.inputScale * scale + 0.5);
    }
}

void HeFilterParams::buildOutputTables (HeFilterTerm& term) const
{
    for (int i = 0; i < 256; ++i)
    {
        // With p for the pixel's phase and q for a neighbour's, the cosine part adds sin(p) *
        // cos(q) and the sine part -cos(p) * sin(q), which together are sin(p - q): the harmonic
        // of the luminance difference. The addback adds a multiple of the mean of sin(q). The
        // minus sign is folded into the table, so both parts can simply be added.
        const double phase = (i - (double) inputOffset) * term.omega;
        if (term.cosinePart != 0)
            term.outputTable[i] = (int) std::trunc (std::sin (phase) * (double) term.outputScale + 0.5);
        else
            term.outputTable[i] =
                (int) std::trunc (0.5 - (std::cos (phase) * (double) term.outputScale - (double) term.addbackScale));
    }
}

void HeFilterParams::buildTwoByteTables (HeFilterTerm& term, double scale) const
{
    for (int i = 0; i < 256; ++i)
    {
        // The scale is put into the high-byte tables alone, because each product in the angle-sum
        // formulas has exactly one high factor; scaling the low tables too would apply it twice.
        // The low phase carries no inputOffset for the same reason: the high phase already
        // contains it.
        const double phase = (i - (double) inputOffset) * term.omega;
        term.highCos[i] = std::cos (phase) * scale;
        term.highSin[i] = std::sin (phase) * scale;
        const double lowPhase = i * term.omega / 256.0;
        term.lowCos[i] = std::cos (lowPhase);
        term.lowSin[i] = std::sin (lowPhase);
    }
}

void HeFilterParams::expandTwoByteTable (const HeFilterTerm& term, bool output, std::vector<juce::int32>& levels) const
{
    levels.resize (65536);
    const bool cosine = term.cosinePart != 0;
    for (int high = 0; high < 256; ++high)
        for (int low = 0; low < 256; ++low)
        {
            // Four tables of 256 entries replace 65536 calls of cosine and sine: cos(H + L) = cos
            // H cos L - sin H sin L, and the sine likewise. For level 0x8040 the sum H + L is
            // (128.25 - inputOffset) * omega. What the values mean depends on the scale last
            // passed to buildTwoByteTables, so the output flag has to agree with it.
            const double cosSum = term.highCos[high] * term.lowCos[low] - term.highSin[high] * term.lowSin[low];
            const double sinSum = term.highSin[high] * term.lowCos[low] + term.highCos[high] * term.lowSin[low];
            double value = 0.0;
            if (! output)
                value = (cosine ? cosSum : sinSum) + 0.5;
            else if (cosine)
                value = sinSum + 0.5;
            else
                value = 0.5 - (cosSum - (double) term.addbackScale);
            // Written as the 8-bit tables round, so that a low byte of 0 gives their values.
            levels[(size_t) (high * 256 + low)] = (juce::int32) std::trunc (value);
        }
}

void mapRowThroughTable (const int* table, int count, const juce::uint8* luminance, juce::int32* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = table[luminance[i]];
}

void HeFilterParams::mapThroughInputTable (const HeFilterTerm& term, int count, const juce::uint8* luminance,
                                           juce::int32* out) const
{
    mapRowThroughTable (term.table, count, luminance, out);
}

namespace
{
#if defined(__SSE2__)
// The attribute lets single functions use AVX2 while the rest of the file is compiled for the base
// processor. Such a function may be entered only where sxrows::hasAvx2() was true. Lambdas carry
// the mark as well, since a lambda's body is a function of its own.
#define TW_HE_AVX2 __attribute__ ((target ("avx2")))

// sums[8x + p] += table[entering[x]][p] - table[leaving[x]][p] for the eight parts p, the
// tables interleaved (256 x 8), and shifted[8x + p] = sums[8x + p] shifted right by amount (left
// for a negative amount) in the same pass, while the sums are at hand.
TW_HE_AVX2 void heMoveEightPartsAvx2 (juce::int32* sums, juce::int32* shifted, const juce::uint8* entering,
                                      const juce::uint8* leaving, int width, const juce::int32* interleaved, int amount)
{
    // One shift a column, not both directions: the loop is chosen by the amount's sign.
    auto moveAll = [&] (auto shift) TW_HE_AVX2
    {
        // The aligned loads need the interleaved table to start on a 32-byte boundary; each
        // level's eight values fill exactly 32 bytes, so every row of the table is then aligned
        // too. The sums and shifted values live in an ordinary heap block and use unaligned
        // access.
        for (int x = 0; x < width; ++x)
        {
            auto* target = reinterpret_cast<__m256i*> (sums + 8 * x);
            const __m256i in = _mm256_load_si256 (reinterpret_cast<const __m256i*> (interleaved + 8 * entering[x]));
            const __m256i out = _mm256_load_si256 (reinterpret_cast<const __m256i*> (interleaved + 8 * leaving[x]));
            const __m256i sum = _mm256_add_epi32 (_mm256_loadu_si256 (target), _mm256_sub_epi32 (in, out));
            _mm256_storeu_si256 (target, sum);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (shifted + 8 * x), shift (sum));
        }
    };
    // The shift count is taken from a register because it is known only at run time, and it has to
    // be non-negative there: a negative count would be read as a huge unsigned one.
    const __m128i by = _mm_cvtsi32_si128 (amount >= 0 ? amount : -amount);
    if (amount >= 0)
        moveAll ([by] (__m256i sum) TW_HE_AVX2 { return _mm256_sra_epi32 (sum, by); });
    else
        moveAll ([by] (__m256i sum) TW_HE_AVX2 { return _mm256_sll_epi32 (sum, by); });
}
#endif

#if defined(__SSE2__)
// sums[8x + p] += table[row[x]][p] for the eight parts p: the first window's rows.
TW_HE_AVX2 void heAddEightPartsAvx2 (juce::int32* sums, const juce::uint8* row, int width,
                                     const juce::int32* interleaved)
{
    for (int x = 0; x < width; ++x)
    {
        auto* target = reinterpret_cast<__m256i*> (sums + 8 * x);
        const __m256i in = _mm256_load_si256 (reinterpret_cast<const __m256i*> (interleaved + 8 * row[x]));
        _mm256_storeu_si256 (target, _mm256_add_epi32 (_mm256_loadu_si256 (target), in));
    }
}
#endif

void heMoveEightParts (juce::int32* sums, juce::int32* shifted, const juce::uint8* entering, const juce::uint8* leaving,
                       int width, const juce::int32* interleaved, int amount)
{
#if defined(__SSE2__)
    // There is no processor test here: the eight-part state is used by processTermGroup alone,
    // which returns early without AVX2. Another user of HeColumnSums with eight parts must make
    // the same test first.
    heMoveEightPartsAvx2 (sums, shifted, entering, leaving, width, interleaved, amount);
#else
    for (int x = 0; x < width; ++x)
        for (int p = 0; p < 8; ++p)
        {
            const size_t i = (size_t) (8 * x + p);
            sums[i] += interleaved[8 * entering[x] + p] - interleaved[8 * leaving[x] + p];
            shifted[i] = heShiftSigned (sums[i], amount);
        }
#endif
}

// The running-sum window filter. Columns are summed first: each column keeps the sum of its 2h + 1
// table values around the window's centre row (the nearest window lying wholly inside the picture
// at the top and bottom), updated by one entering and one leaving row as the centre moves, so
// only two luminance rows are read a row and the cost does not depend on h. The column sums,
// shifted so that a sum of 2w + 1 of them stays below the full scale, are then summed along the row
// with the same edge rule, which makes the cost independent of w as well.
//
// The column state of up to two parts that share a window (the cosine and sine parts of a term) is
// kept interleaved, so both are carried through one pass.
template <int Parts>
struct HeColumnSums
{
    // Both pointers refer into one work block owned by the caller: width * Parts sums, then as
    // many shifted values. They become stale when that block is reallocated, so the block must not
    // be used for anything else while the rows are walked.
    juce::int32* sums = nullptr;    // Parts values a column
    juce::int32* shifted = nullptr; // the same after the shift
    // Eight parts only: the eight tables' values of each level side by side (256 x 8).
    const juce::int32* interleaved = nullptr;
    int shiftAmount = 0;

    bool allocate (HeBlock& work, int width)
    {
        // The sizes are in 32-bit values: a 1000-pixel row with two parts takes 1000 * 2 * 2 =
        // 4000 of them. The contents are not cleared here; start() zeroes the sums and the first
        // shift fills the second half.
        if (! reuseOrReallocate (work, (size_t) width * Parts * 2, sizeof (juce::int32), 0.9))
            return false;
        sums = reinterpret_cast<juce::int32*> (work.data.get());
        shifted = sums + (size_t) width * Parts;
        return true;
    }

    void start (const juce::uint8* luminance, int width, int h, const int* const* tables)
    {
        // The first window covers rows 0 to 2h, so the image must have at least 2h + 1 rows; the
        // callers limit h to (height - 1) / 2 beforehand. This is the one place where the cost
        // grows with h, and it runs once per pass.
        std::fill (sums, sums + (size_t) width * Parts, 0);
        for (int y = 0; y <= 2 * h; ++y)
        {
            const juce::uint8* row = luminance + (size_t) y * (size_t) width;
#if defined(__SSE2__)
            if constexpr (Parts == 8)
            {
                heAddEightPartsAvx2 (sums, row, width, interleaved);
                continue;
            }
#endif
            for (int x = 0; x < width; ++x)
                for (int part = 0; part < Parts; ++part)
                    sums[x * Parts + part] += tables[part][row[x]];
        }
    }

    void move (const juce::uint8* entering, const juce::uint8* leaving, int width, const int* const* tables)
    {
        if constexpr (Parts == 2)
        {
            const int* first = tables[0];
            const int* second = tables[1];
            int x = 0;
#if defined(__SSE2__)
            // Both parts' table values of a level side by side, so one 64-bit load serves a column.
            alignas (16) juce::int32 pairs[512];
            // The pair table is rebuilt for each row moved. It has 512 entries on the stack and
            // turns two lookups in separate tables into one 64-bit load, so two columns of both
            // parts are updated by one 128-bit addition.
            for (int i = 0; i < 256; ++i)
            {
                pairs[2 * i] = first[i];
                pairs[2 * i + 1] = second[i];
            }
            const auto pairOf = [&pairs] (int a, int b)
            {
                return _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pairs + 2 * a)),
                                           _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pairs + 2 * b)));
            };
            for (; x + 2 <= width; x += 2)
            {
                auto* target = reinterpret_cast<__m128i*> (sums + 2 * x);
                const __m128i change =
                    _mm_sub_epi32 (pairOf (entering[x], entering[x + 1]), pairOf (leaving[x], leaving[x + 1]));
                _mm_storeu_si128 (target, _mm_add_epi32 (_mm_loadu_si128 (target), change));
            }
#endif
            for (; x < width; ++x)
            {
                const int in = entering[x], out = leaving[x];
                sums[2 * x] += first[in] - first[out];
                sums[2 * x + 1] += second[in] - second[out];
            }
        }
        else if constexpr (Parts == 8)
            heMoveEightParts (sums, shifted, entering, leaving, width, interleaved, shiftAmount);
        else
        {
            const int* table = tables[0];
            for (int x = 0; x < width; ++x)
                sums[x] += table[entering[x]] - table[leaving[x]];
        }
    }

    // The sums moved, then shifted; the eight-part form does both in one pass.
    void moveAndShift (const juce::uint8* entering, const juce::uint8* leaving, int width, const int* const* tables,
                       int amount)
    {
        // The amount is stored before the move because the eight-part move reads it from the field
        // while it updates the sums. The final shift is skipped for eight parts since the shifted
        // values were already written; for one or two parts the move changes the sums alone.
        shiftAmount = amount;
        move (entering, leaving, width, tables);
        if constexpr (Parts != 8)
            shift (width, amount);
    }

    void shift (int width, int amount)
    {
        // The unshifted sums are kept next to the shifted copy on purpose. Updating shifted values
        // in place would add a truncation error at each row, whereas exact sums are cut afresh
        // each time and nothing accumulates down the picture.
        const size_t count = (size_t) width * Parts;
        if (amount >= 0)
        {
            size_t i = 0;
#if defined(__SSE2__)
            const __m128i by = _mm_cvtsi32_si128 (amount);
            for (; i + 4 <= count; i += 4)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (shifted + i),
                                  _mm_sra_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (sums + i)), by));
#endif
            for (; i < count; ++i)
                shifted[i] = sums[i] >> amount;
        }
        else
            for (size_t i = 0; i < count; ++i)
                shifted[i] = (juce::int32) ((juce::uint32) sums[i] << -amount);
    }
};

// Walks the rows: rowReady (y, column state) once the state holds the window of row y.
template <int Parts, typename RowReady>
void heWalkRows (HeColumnSums<Parts>& columns, const juce::uint8* luminance, int width, int height, int h,
                 const int* const* tables, int columnShift, RowReady&& rowReady)
{
    // The first window is complete before the loop and serves row 0 onwards. The explicit shift is
    // needed for eight parts as well, because their combined move and shift first runs when the
    // window leaves its starting place.
    columns.start (luminance, width, h, tables);
    columns.shift (width, columnShift);
    int centre = h;
    for (int y = 0; y < height; ++y)
    {
        // The centre is held at least h rows from the top and bottom. With 10 rows and h = 2, rows
        // 0 to 2 use rows 0..4, row 3 takes in row 5 and drops row 0, and rows 7 to 9 share rows
        // 5..9. The wanted centre grows by at most one per row, so one entering and one leaving
        // row are enough.
        const int wanted = juce::jlimit (h, height - 1 - h, y);
        if (wanted > centre)
        {
            centre = wanted;
            columns.moveAndShift (luminance + (size_t) (centre + h) * (size_t) width,
                                  luminance + (size_t) (centre - h - 1) * (size_t) width, width, tables, columnShift);
        }
        rowReady (y);
    }
}

// One row of both parts folded into the accumulator: acc += ((half + F * T[L]) >> shift) for each
// part, F the high 16 bits of the part's field, T its output table; the 16-bit sum wraps. pairTable
// holds the two output tables as the low and high 16 bits of one word, so one load serves both.
void heAccumulatePairRow (juce::int16* acc, const juce::uint8* reference, const juce::int16* cosineField,
                          const juce::int16* sineField, const juce::int32* pairTable, int cosineShift, int sineShift,
                          int width)
{
    // Adding half of the divisor before an arithmetic right shift rounds to the nearest whole
    // number, also for negative products. It requires a shift of 1 or more, as the callers ensure.
    // Even at 31, half is 2^30, and with a product of about 32640 * 32640 the total stays below
    // 2^31.
    const juce::int32 cosineHalf = (juce::int32) 1 << (cosineShift - 1);
    const juce::int32 sineHalf = (juce::int32) 1 << (sineShift - 1);
    int x = 0;
#if defined(__SSE2__)
    const __m128i cosineRound = _mm_set1_epi32 (cosineHalf), sineRound = _mm_set1_epi32 (sineHalf);
    const __m128i cosineBy = _mm_cvtsi32_si128 (cosineShift), sineBy = _mm_cvtsi32_si128 (sineShift);
    const auto lowHalves = [] (__m128i v) { return _mm_srai_epi32 (_mm_slli_epi32 (v, 16), 16); };
    const auto products = [] (__m128i f, __m128i t, __m128i round, __m128i by, __m128i& first, __m128i& second)
    {
        // SSE2 has no 32-bit multiply for signed words, so the low and high halves of the 16-bit
        // products are computed apart and interleaved into full 32-bit products. They are rounded
        // and shifted at full width; narrowing earlier would lose the bits that decide the
        // rounding.
        const __m128i lo = _mm_mullo_epi16 (f, t), hi = _mm_mulhi_epi16 (f, t);
        first = _mm_sra_epi32 (_mm_add_epi32 (_mm_unpacklo_epi16 (lo, hi), round), by);
        second = _mm_sra_epi32 (_mm_add_epi32 (_mm_unpackhi_epi16 (lo, hi), round), by);
    };
    for (; x + 8 <= width; x += 8)
    {
        const __m128i t0 = _mm_set_epi32 (pairTable[reference[x + 3]], pairTable[reference[x + 2]],
                                          pairTable[reference[x + 1]], pairTable[reference[x]]);
        const __m128i t1 = _mm_set_epi32 (pairTable[reference[x + 7]], pairTable[reference[x + 6]],
                                          pairTable[reference[x + 5]], pairTable[reference[x + 4]]);
        const __m128i cosineTable = _mm_packs_epi32 (lowHalves (t0), lowHalves (t1));
        const __m128i sineTable = _mm_packs_epi32 (_mm_srai_epi32 (t0, 16), _mm_srai_epi32 (t1, 16));
        __m128i c0, c1, s0, s1;
        products (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (cosineField + x)), cosineTable, cosineRound,
                  cosineBy, c0, c1);
        products (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (sineField + x)), sineTable, sineRound, sineBy, s0,
                  s1);
        // The pack saturates, but the accumulator has to wrap as it does in the scalar loop.
        // Sign-extending the low 16 bits first brings each value into the range of a signed word,
        // so the pack passes its bits through unchanged.
        const __m128i added = _mm_packs_epi32 (lowHalves (_mm_add_epi32 (c0, s0)), lowHalves (_mm_add_epi32 (c1, s1)));
        auto* target = reinterpret_cast<__m128i*> (acc + x);
        _mm_storeu_si128 (target, _mm_add_epi16 (_mm_loadu_si128 (target), added));
    }
#endif
    for (; x < width; ++x)
    {
        const juce::int32 pair = pairTable[reference[x]];
        // The cosine entry sits in the low half and needs the cast to 16 bits to get its sign
        // back; the sine entry in the high half gets its sign from the arithmetic shift.
        const juce::int32 cosineEntry = (juce::int16) (pair & 0xffff), sineEntry = pair >> 16;
        const juce::int32 c = (cosineHalf + cosineField[x] * cosineEntry) >> cosineShift;
        const juce::int32 s = (sineHalf + sineField[x] * sineEntry) >> sineShift;
        acc[x] = (juce::int16) (acc[x] + c + s);
    }
}

// The exponent g of the input tables' factor 2^-g, so that a column sum of 2h + 1 values stays
// below the full scale.
int heColumnTableExponent (const HeFilterTerm& term, int halfHeight)
{
    // frexp returns the smallest g for which the scaled column sum is below 1. For a 25 x 25
    // window the input scale is 0.8192 of the full scale, so 25 rows reach 20.48 = 0.64 * 2^5 and
    // g is 5: divided by 32, a column sum peaks at 0.64 of the full scale.
    int g = 0;
    std::frexp ((2.0 * halfHeight + 1.0) * (double) term.inputScale / heFieldFullScale, &g);
    return g;
}
} // namespace

void boxFilterTermField (const HeFilterParams& params, const juce::uint8* luminance, HeBlock& work, int width,
                         int height, HeFilterTerm& term, int halfWidth, int halfHeight,
                         const std::function<void (int row, const juce::int32* field)>& rowDone)
{
    if (width <= 0 || height <= 0)
        return;
    // The limits guarantee 2w + 1 <= width and 2h + 1 <= height, which the first window and the
    // edge rule depend on. In an image 4 pixels wide w is at most 1. The input scale was derived
    // from the term's unlimited half-sizes, so the mean comes out right when those already fit.
    const int w = juce::jlimit (0, (width - 1) / 2, halfWidth);
    const int h = juce::jlimit (0, (height - 1) / 2, halfHeight);
    const int g = heColumnTableExponent (term, h);
    params.buildInputTables (term, std::ldexp (1.0, -g));
    const int* tables[1] = { term.table };
    HeColumnSums<1> columns;
    HeBlock fieldBlock;
    // If either buffer cannot be had the function returns before the first row, so rowDone is not
    // called and the caller's planes keep their contents.
    if (! columns.allocate (work, width) || ! reuseOrReallocate (fieldBlock, (size_t) width, sizeof (juce::int32), 1.0))
        return;
    auto* field = reinterpret_cast<juce::int32*> (fieldBlock.data.get());
    // The g halvings already in the table are taken off the area exponent, and the rest is done on
    // the column sums. In the 25 x 25 case that is 9 - 5 = 4: a column falls from 0.64 to 0.04 of
    // the full scale, and 25 columns add up to exactly 1.
    heWalkRows<1> (columns, luminance, width, height, h, tables, term.areaExponent - g,
                   [&] (int y)
                   {
                       const juce::int32* v = columns.shifted;
                       // With 6 columns and w = 1 the first sum, of columns 0 to 2, serves x = 0
                       // and 1. At x = 2 column 3 enters and column 0 leaves, and so on up to x =
                       // 4; x = 5 repeats the last window. The divisor can thus be the same for
                       // all pixels, since no window is cut off at an edge.
                       juce::int32 sum = 0;
                       for (int x = 0; x <= 2 * w; ++x)
                           sum += v[x];
                       for (int x = 0; x <= w; ++x)
                           field[x] = sum;
                       for (int x = w + 1; x < width - w; ++x)
                       {
                           sum += v[x + w] - v[x - w - 1];
                           field[x] = sum;
                       }
                       for (int x = std::max (w + 1, width - w); x < width; ++x)
                           field[x] = sum;
                       // The row buffer is reused for the next row, so the callback has to consume
                       // the values before it returns and must not keep the pointer. Rows arrive
                       // from top to bottom.
                       rowDone (y, field);
                   });
}

namespace
{
// Two-byte levels make the running sums' steps larger than 32 bits hold, while every window sum
// itself fits: the steps wrap round (defined for unsigned words) and the sums come out whole.
inline juce::int32 heWrapAdd (juce::int32 a, juce::int32 b) noexcept
{
    // Unsigned arithmetic is taken modulo 2^32, so a step that leaves the signed range is undone
    // by the next one as long as the true sum fits. Signed additions would be undefined at the
    // first such step.
    return (juce::int32) ((juce::uint32) a + (juce::uint32) b);
}

inline juce::int32 heWrapSub (juce::int32 a, juce::int32 b) noexcept
{
    return (juce::int32) ((juce::uint32) a - (juce::uint32) b);
}

// boxFilterTermField for 16-bit levels (a high and a low byte plane): the same column-first
// running sums and edge rule, with each row mapped through the 65536 input values of the part.
void heBoxFilterTwoByteField (const HeFilterParams& params, const juce::uint8* high, const juce::uint8* low, int width,
                              int height, HeFilterTerm& term, int halfWidth, int halfHeight,
                              const std::function<void (int row, const juce::int32* field)>& rowDone)
{
    if (width <= 0 || height <= 0)
        return;
    const int w = juce::jlimit (0, (width - 1) / 2, halfWidth);
    const int h = juce::jlimit (0, (height - 1) / 2, halfHeight);
    const int g = heColumnTableExponent (term, h);
    // The four double tables take the input scale and the column factor 2^-g together, and are
    // then expanded to all 65536 levels at once, so each pixel costs one lookup. This overwrites
    // whatever the term's tables held for the other direction.
    params.buildTwoByteTables (term, (double) term.inputScale * std::ldexp (1.0, -g));
    std::vector<juce::int32> levels;
    params.expandTwoByteTable (term, false, levels);
    const size_t rowCount = (size_t) width;
    std::vector<juce::int32> sums (rowCount, 0), shifted (rowCount), entering (rowCount), leaving (rowCount),
        field (rowCount);
    const auto mapRow = [&] (int y, juce::int32* out)
    {
        const size_t offset = (size_t) y * rowCount;
        for (size_t x = 0; x < rowCount; ++x)
            out[x] = levels[((size_t) high[offset + x] << 8) | low[offset + x]];
    };
    const int columnShift = term.areaExponent - g;
    const auto shiftColumns = [&]
    {
        for (size_t x = 0; x < rowCount; ++x)
            shifted[x] = heShiftSigned (sums[x], columnShift);
    };
    for (int y = 0; y <= 2 * h; ++y)
    {
        // The entering buffer doubles as scratch space for the first window's rows. Its contents
        // are of no use afterwards, since both buffers are filled again before each move.
        mapRow (y, entering.data());
        for (size_t x = 0; x < rowCount; ++x)
            sums[x] = heWrapAdd (sums[x], entering[x]);
    }
    shiftColumns();
    int centre = h;
    for (int y = 0; y < height; ++y)
    {
        const int wanted = juce::jlimit (h, height - 1 - h, y);
        if (wanted > centre)
        {
            centre = wanted;
            // The leaving row is mapped again from the image and not remembered from when it
            // entered. That costs a second lookup per pixel but avoids holding 2h + 1 mapped rows.
            mapRow (centre + h, entering.data());
            mapRow (centre - h - 1, leaving.data());
            for (size_t x = 0; x < rowCount; ++x)
                sums[x] = heWrapAdd (sums[x], heWrapSub (entering[x], leaving[x]));
            shiftColumns();
        }
        const juce::int32* v = shifted.data();
        juce::int32 sum = 0;
        for (int x = 0; x <= 2 * w; ++x)
            sum = heWrapAdd (sum, v[x]);
        for (int x = 0; x <= w; ++x)
            field[(size_t) x] = sum;
        for (int x = w + 1; x < width - w; ++x)
        {
            sum = heWrapAdd (sum, heWrapSub (v[x + w], v[x - w - 1]));
            field[(size_t) x] = sum;
        }
        for (int x = std::max (w + 1, width - w); x < width; ++x)
            field[(size_t) x] = sum;
        rowDone (y, field.data());
    }
}
} // namespace

void HeFilterParams::filterTwoByteTermField (HeFilterTerm& term, HeFilterPlanes& planes)
{
    const int k = term.k;
    const int halfWidth = term.cosinePart != 0 ? cosWidth[k] : sinWidth[k];
    const int halfHeight = term.cosinePart != 0 ? cosHeight[k] : sinHeight[k];
    // The output values must be expanded before the filter starts: the term has one set of
    // two-byte tables, and the box filter refills it with the input scale. The expanded copy in
    // outputLevels is separate and survives that.
    buildTwoByteTables (term, (double) term.outputScale);
    std::vector<juce::int32> outputLevels;
    expandTwoByteTable (term, true, outputLevels);
    const int shift = term.shift;
    const int width = planes.width;
    heBoxFilterTwoByteField (
        *this, planes.fieldInput, planes.fieldInputLow, width, planes.height, term, halfWidth, halfHeight,
        [&] (int row, const juce::int32* field)
        {
            const size_t offset = (size_t) row * (size_t) width;
            juce::int16* acc = planes.accumulator + offset;
            const juce::uint8* high = planes.reference + offset;
            const juce::uint8* low = planes.referenceLow + offset;
            for (int x = 0; x < width; ++x)
            {
                // The high 16 bits of the field and an output value of at most about 32640 in size
                // give a product that fits 32 bits. The shift is below 32 here because processTerm
                // has already turned away larger ones. As elsewhere, the accumulator wraps and
                // does not saturate.
                const juce::int32 product = (field[x] >> 16) * outputLevels[((size_t) high[x] << 8) | low[x]];
                const juce::int32 added = shift >= 1 ? (((juce::int32) 1 << (shift - 1)) + product) >> shift
                                                     : (juce::int32) ((juce::uint32) product << -shift);
                acc[x] = (juce::int16) (acc[x] + added);
            }
        });
}

bool HeFilterParams::processTermPair (HeFilterTerm& cosine, HeFilterTerm& sine, HeFilterPlanes& planes)
{
    const int k = cosine.k;
    // These tests run before anything is written to the accumulator, so the caller can fall back
    // to the single-part path without counting a term twice. Shifts outside 1..31 are refused
    // because the combined row always rounds with half of the divisor; processTerm handles the
    // left shifts and drops the large ones.
    if (diagnosticMode != 0 || filterMode != 0 || twoBytePrecision || planes.accumulator == nullptr ||
        cosWidth[k] != sinWidth[k] || cosHeight[k] != sinHeight[k] || cosine.shift >= 32 || sine.shift >= 32 ||
        cosine.shift < 1 || sine.shift < 1 || k > (int) activeTerms || planes.width <= 0 || planes.height <= 0)
        return false;
    const int width = planes.width;
    const int halfWidth = juce::jlimit (0, (width - 1) / 2, (int) cosWidth[k]);
    const int halfHeight = juce::jlimit (0, (planes.height - 1) / 2, (int) cosHeight[k]);
    // Both parts go through one column state with one common shift, so their column factors and
    // area exponents must agree. Equal half-sizes normally give equal input scales and therefore
    // the same g; the comparison makes that a checked condition and not an assumption.
    const int g = heColumnTableExponent (cosine, halfHeight);
    if (heColumnTableExponent (sine, halfHeight) != g || cosine.areaExponent != sine.areaExponent)
        return false;
    buildInputTables (cosine, std::ldexp (1.0, -g));
    buildInputTables (sine, std::ldexp (1.0, -g));
    buildOutputTables (cosine);
    buildOutputTables (sine);
    const int* tables[2] = { cosine.table, sine.table };
    HeColumnSums<2> columns;
    if (! columns.allocate (planes.workBlock, width))
        return false;

    // Both output tables fit 16 bits: |s_out| and |s_add| stay below 16320.
    juce::int32 pairTable[256];
    // The cosine entry is masked so that the sign bits of a negative value do not overwrite the
    // sine entry in the upper half. For the sine part the cosine and the addback can add up, but
    // two scales below 16320 stay under 32640 and so within a signed 16-bit word.
    for (int i = 0; i < 256; ++i)
        pairTable[i] = (juce::int32) ((juce::uint32) (cosine.outputTable[i] & 0xffff) |
                                      ((juce::uint32) sine.outputTable[i] << 16));
    std::vector<juce::int16> fields ((size_t) width * 2);
    juce::int16* cosineField = fields.data();
    juce::int16* sineField = fields.data() + width;
    const int reach = halfWidth;
    heWalkRows<2> (
        columns, planes.fieldInput, width, planes.height, halfHeight, tables, cosine.areaExponent - g,
        [&] (int y)
        {
            // The row sums of both fields (their high 16 bits), then folded into the
            // accumulator: each part rounded and shifted on its own, as two passes would.
            const juce::int32* v = columns.shifted;
            // The column values of the two parts alternate: index 2x is the cosine part and 2x + 1
            // the sine part. The running sums keep all 32 bits, and the cut to the high 16 bits is
            // made on each pixel's copy, so no error builds up along the row.
            juce::int32 cosineSum = 0, sineSum = 0;
            for (int x = 0; x <= 2 * reach; ++x)
            {
                cosineSum += v[2 * x];
                sineSum += v[2 * x + 1];
            }
            for (int x = 0; x <= reach; ++x)
            {
                cosineField[x] = (juce::int16) (cosineSum >> 16);
                sineField[x] = (juce::int16) (sineSum >> 16);
            }
            int x = reach + 1;
#if defined(__SSE2__)
            // Both running sums in one register; the pair of sums moves one column a step.
            __m128i both = _mm_set_epi32 (0, 0, sineSum, cosineSum);
            for (; x < width - reach; ++x)
            {
                both = _mm_add_epi32 (
                    both, _mm_sub_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (v + 2 * (x + reach))),
                                         _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (v + 2 * (x - reach - 1)))));
                const __m128i high = _mm_srai_epi32 (both, 16);
                cosineField[x] = (juce::int16) _mm_cvtsi128_si32 (high);
                sineField[x] = (juce::int16) _mm_cvtsi128_si32 (_mm_srli_si128 (high, 4));
            }
            // The sums are taken back out of the register because the scalar loop and the
            // right-hand edge continue from them. After the vector loop the scalar loop has
            // nothing left to do; in builds without SSE2 it does all the sliding.
            cosineSum = _mm_cvtsi128_si32 (both);
            sineSum = _mm_cvtsi128_si32 (_mm_srli_si128 (both, 4));
#endif
            for (; x < width - reach; ++x)
            {
                cosineSum += v[2 * (x + reach)] - v[2 * (x - reach - 1)];
                sineSum += v[2 * (x + reach) + 1] - v[2 * (x - reach - 1) + 1];
                cosineField[x] = (juce::int16) (cosineSum >> 16);
                sineField[x] = (juce::int16) (sineSum >> 16);
            }
            for (x = std::max (reach + 1, width - reach); x < width; ++x)
            {
                cosineField[x] = (juce::int16) (cosineSum >> 16);
                sineField[x] = (juce::int16) (sineSum >> 16);
            }
            const size_t offset = (size_t) y * (size_t) width;
            heAccumulatePairRow (planes.accumulator + offset, planes.reference + offset, cosineField, sineField,
                                 pairTable, cosine.shift, sine.shift, width);
        });
    return true;
}

#if defined(__SSE2__)
namespace
{
// One row of up to four terms (eight parts: the cosine and sine part of each, side by side in the
// lanes) through the row sums and into the accumulator. Per part it is processTermPair's row: the
// running window sum of the shifted column sums, its high 16 bits F, and (half + F * T[L]) >> shift
// added to the 16-bit accumulator, which wraps. The parts' contributions of a pixel are whole
// numbers added modulo 2^16, so summing them in another order gives the same accumulator.
struct HeEightParts
{
    // The 32-byte alignment is what the aligned loads in the column move and in heContribution
    // require. One level's eight values fill one register, in the same lane order as the column
    // sums, so no shuffling is needed between the column pass and the accumulation.
    alignas (32) juce::int32 inputTables[256 * 8];  // the column tables of the eight parts, interleaved
    alignas (32) juce::int32 outputTables[256 * 8]; // T of the eight parts, interleaved, in the high 16-bit words
    alignas (32) juce::int32 halves[8];
    alignas (32) juce::int32 shifts[8];
};

TW_HE_AVX2 inline __m256i heContribution (__m256i sum, const juce::int32* tableRow, __m256i halves, __m256i shifts)
{
    // F is the sum's high 16-bit word and T sits in the high word of its table entry (the low word
    // 0), so one 16-bit multiply-add gives low * 0 + F * T without shifting F down first: the shift
    // ports are the loop's narrowest resource.
    const __m256i product = _mm256_madd_epi16 (sum, _mm256_load_si256 (reinterpret_cast<const __m256i*> (tableRow)));
    return _mm256_srav_epi32 (_mm256_add_epi32 (product, halves), shifts);
}

TW_HE_AVX2 void heAccumulateEightPartsRow (const HeEightParts& parts, const juce::int32* v, int width, int reach,
                                           const juce::uint8* reference, juce::int16* acc)
{
    // Every lane has its own rounding term and shift, because the exponents of the terms differ
    // even where the window is shared. The variable shift applies them all in a single
    // instruction.
    const __m256i halves = _mm256_load_si256 (reinterpret_cast<const __m256i*> (parts.halves));
    const __m256i shifts = _mm256_load_si256 (reinterpret_cast<const __m256i*> (parts.shifts));
    auto column = [v] (int x) TW_HE_AVX2 { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (v + 8 * x)); };
    __m256i sum = _mm256_setzero_si256();
    for (int x = 0; x <= 2 * reach; ++x)
        sum = _mm256_add_epi32 (sum, column (x));
    // The window sum of column x (sums of the first window to the left, of the last one to the right).
    auto windowSum = [&] (int x) TW_HE_AVX2
    {
        // This carries state: each call moves the running sum by one column, so it has to be
        // called exactly once for each x and in rising order. Outside the sliding range it returns
        // the sum unchanged, which repeats the first or last full window.
        if (x > reach && x < width - reach)
            sum = _mm256_add_epi32 (sum, _mm256_sub_epi32 (column (x + reach), column (x - reach - 1)));
        return sum;
    };
    auto contribution = [&] (int x) TW_HE_AVX2
    { return heContribution (windowSum (x), parts.outputTables + 8 * reference[x], halves, shifts); };
    // Where the whole block of eight lies inside the window's sliding range the edge test is left out.
    auto innerContribution = [&] (int x) TW_HE_AVX2
    {
        sum = _mm256_add_epi32 (sum, _mm256_sub_epi32 (column (x + reach), column (x - reach - 1)));
        return heContribution (sum, parts.outputTables + 8 * reference[x], halves, shifts);
    };
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        __m256i c[8];
        // The test covers the whole block: x must be past the first window and x + 7 before the
        // last one. With width 100 and reach 12 the plain form runs for blocks starting at 16 to
        // 80, and the blocks at 0, 8 and 88 go through the edge test.
        if (x > reach && x + 7 < width - reach)
            for (int i = 0; i < 8; ++i)
                c[i] = innerContribution (x + i);
        else
            for (int i = 0; i < 8; ++i)
                c[i] = contribution (x + i);
        // Only the low 16 bits of each pixel's lane total reach the accumulator, and those of a sum
        // depend only on the low 16 bits of its terms: two pixels' words are paired in each 32-bit
        // lane, then the lanes are summed with 16-bit adds, which keep the pair apart and leave
        // the eight totals in pixel order.
        __m256i w[4];
        // The even pixel's low word stays in place and the odd pixel's is moved to the upper half,
        // so one register carries eight lane values of two pixels. Four such registers hold the
        // whole block, and three rounds of pairwise additions then replace a horizontal sum per
        // pixel.
        for (int i = 0; i < 4; ++i)
            w[i] = _mm256_blend_epi16 (c[2 * i], _mm256_slli_epi32 (c[2 * i + 1], 16), 0xaa);
        const __m256i s01 = _mm256_add_epi16 (_mm256_unpacklo_epi32 (w[0], w[1]), _mm256_unpackhi_epi32 (w[0], w[1]));
        const __m256i s23 = _mm256_add_epi16 (_mm256_unpacklo_epi32 (w[2], w[3]), _mm256_unpackhi_epi32 (w[2], w[3]));
        const __m256i t = _mm256_add_epi16 (_mm256_unpacklo_epi64 (s01, s23), _mm256_unpackhi_epi64 (s01, s23));
        const __m128i words = _mm_add_epi16 (_mm256_castsi256_si128 (t), _mm256_extracti128_si256 (t, 1));
        auto* target = reinterpret_cast<__m128i*> (acc + x);
        _mm_storeu_si128 (target, _mm_add_epi16 (_mm_loadu_si128 (target), words));
    }
    for (; x < width; ++x)
    {
        // The remaining pixels go on from the same running sum, so this loop must follow the block
        // loop directly. The total of the eight lanes wraps in the 16-bit accumulator just as the
        // 16-bit additions above do.
        alignas (32) juce::int32 lanes[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes), contribution (x));
        juce::int32 total = 0;
        for (int p = 0; p < 8; ++p)
            total += lanes[p];
        acc[x] = (juce::int16) (acc[x] + total);
    }
}
} // namespace

bool HeFilterParams::processTermGroup (HeFilterTerm* cosines, HeFilterTerm* sines, int count, HeFilterPlanes& planes)
{
    // One term alone gains nothing here and is left to processTermPair, and the eight lanes hold
    // no more than four terms of two parts. Returning false leaves the accumulator as it was, so
    // the caller may process the same terms another way.
    if (count < 2 || count > 4 || ! sxrows::hasAvx2() || diagnosticMode != 0 || filterMode != 0 || twoBytePrecision ||
        planes.accumulator == nullptr || planes.width <= 0 || planes.height <= 0)
        return false;
    const int k0 = cosines[0].k;
    const int width = planes.width;
    const int halfWidth = juce::jlimit (0, (width - 1) / 2, (int) cosWidth[k0]);
    const int halfHeight = juce::jlimit (0, (planes.height - 1) / 2, (int) cosHeight[k0]);
    const int g = heColumnTableExponent (cosines[0], halfHeight);
    // Every part must be one processTermPair takes, with the same window and column scaling.
    for (int i = 0; i < count; ++i)
    {
        const HeFilterTerm& c = cosines[i];
        const HeFilterTerm& s = sines[i];
        const int k = c.k;
        // A single term with another window or exponent makes the whole group unsuitable, because
        // all lanes share one column walk, one column shift and one reach. The shift limits have
        // the same reason as in the pair form: the contribution always rounds and shifts right.
        if (cosWidth[k] != sinWidth[k] || cosHeight[k] != sinHeight[k] || cosWidth[k] != cosWidth[k0] ||
            cosHeight[k] != cosHeight[k0] || c.shift >= 32 || s.shift >= 32 || c.shift < 1 || s.shift < 1 ||
            k > (int) activeTerms || heColumnTableExponent (c, halfHeight) != g ||
            heColumnTableExponent (s, halfHeight) != g || c.areaExponent != cosines[0].areaExponent ||
            s.areaExponent != cosines[0].areaExponent)
            return false;
    }

    auto parts = std::make_unique<HeEightParts>();
    juce::int32* interleaved = parts->inputTables;
    std::array<const int*, 8> tables {};
    static const int zeroTable[256] = {};
    for (int p = 0; p < 8; ++p)
    {
        // With two or three terms the upper lanes stay idle. Their zero tables keep the column
        // sums at 0 and their rounding term is 0, so the fixed eight-lane arithmetic needs no
        // special case for a smaller count.
        tables[(size_t) p] = zeroTable;
        parts->halves[p] = 0;
        parts->shifts[p] = 1; // an unused lane adds (0 + 0) >> 1
    }
    for (int i = 0; i < count; ++i)
        for (HeFilterTerm* term : { cosines + i, sines + i })
        {
            // Lane 2i is the cosine part and lane 2i + 1 the sine part of term i, so three terms
            // fill lanes 0 to 5. The output tables below are picked by the same rule, and the two
            // must stay in step or a field would be multiplied by the wrong function.
            const int p = 2 * i + (term == sines + i ? 1 : 0);
            buildInputTables (*term, std::ldexp (1.0, -g));
            buildOutputTables (*term);
            tables[(size_t) p] = term->table;
            parts->halves[p] = (juce::int32) 1 << (term->shift - 1);
            parts->shifts[p] = term->shift;
        }
    for (int level = 0; level < 256; ++level)
        for (int p = 0; p < 8; ++p)
        {
            // The separate per-term tables are turned into one row of eight values a level. They
            // are copied here, so the terms' own tables are no longer read once the walk begins.
            interleaved[8 * level + p] = tables[(size_t) p][level];
            // Output tables fit 16 bits (|s_out| and |s_add| stay below 16320), as the pair form
            // relies on; the product with a 16-bit field then fits 32 bits.
            parts->outputTables[8 * level + p] =
                (juce::int32) ((juce::uint32) (juce::uint16) (juce::int16) (
                                   p < 2 * count ? (p % 2 == 0 ? cosines[p / 2] : sines[p / 2]).outputTable[level] : 0)
                               << 16);
        }

    HeColumnSums<8> columns;
    if (! columns.allocate (planes.workBlock, width))
        return false;
    columns.interleaved = interleaved;
    heWalkRows<8> (columns, planes.fieldInput, width, planes.height, halfHeight, tables.data(),
                   cosines[0].areaExponent - g,
                   [&] (int y)
                   {
                       const size_t offset = (size_t) y * (size_t) width;
                       heAccumulateEightPartsRow (*parts, columns.shifted, width, halfWidth, planes.reference + offset,
                                                  planes.accumulator + offset);
                   });
    return true;
}
#else
bool HeFilterParams::processTermGroup (HeFilterTerm*, HeFilterTerm*, int, HeFilterPlanes&)
{
    return false;
}
#endif

void HeFilterParams::filterTermField (HeFilterTerm& term, HeFilterPlanes& planes)
{
    const int k = term.k;
    const int halfWidth = term.cosinePart != 0 ? cosWidth[k] : sinWidth[k];
    const int halfHeight = term.cosinePart != 0 ? cosHeight[k] : sinHeight[k];
    // Two-byte filtering needs both low-byte planes, one for the field and one for the pixel's own
    // level. If either is absent the high bytes are filtered alone with the 256-entry tables.
    if (twoBytePrecision && planes.fieldInputLow != nullptr && planes.referenceLow != nullptr)
    {
        filterTwoByteTermField (term, planes);
        return;
    }
    // The output table has to be ready before the filter starts, because accumulateTerm reads it
    // as each row arrives. The filter writes the input values to a different array of the same
    // term, so the two do not disturb each other.
    buildOutputTables (term);
    boxFilterTermField (*this, planes.fieldInput, planes.workBlock, planes.width, planes.height, term, halfWidth,
                        halfHeight,
                        [&] (int row, const juce::int32* field) { accumulateTerm (term, planes, row, field); });
}

void HeFilterParams::accumulateTerm (const HeFilterTerm& term, HeFilterPlanes& planes, int row,
                                     const juce::int32* field) const
{
    const size_t offset = (size_t) row * (size_t) planes.width;
    juce::int16* acc = planes.accumulator + offset;
    const juce::uint8* reference = planes.reference + offset;
    const int* table = term.outputTable;
    const int shift = term.shift;
    // The split avoids a shift by a negative count when computing half of the divisor. At a shift
    // of 0 the second branch adds the product as it is; below 0 the product is moved left through
    // an unsigned word.
    if (shift >= 1)
    {
        const juce::int32 half = (juce::int32) 1 << (shift - 1);
        for (int x = 0; x < planes.width; ++x)
        {
            const juce::int32 high = field[x] >> 16;
            acc[x] = (juce::int16) (acc[x] + ((half + high * table[reference[x]]) >> shift));
        }
    }
    else
    {
        for (int x = 0; x < planes.width; ++x)
        {
            const juce::int32 high = field[x] >> 16;
            acc[x] = (juce::int16) (acc[x] + (juce::int32) ((juce::uint32) (high * table[reference[x]]) << -shift));
        }
    }
}

void HeFilterParams::processTerm (HeFilterTerm& term, HeFilterPlanes& planes)
{
    // Beyond 31 the largest product, about 32640 * 32640, is less than half of 2^32 and would
    // round to 0, while forming the rounding term itself would no longer be valid. Terms past
    // activeTerms are skipped here too, so step() can run through to termCount without harm.
    if (term.shift >= 32 || term.k > (int) activeTerms)
        return;
    if (diagnosticMode != 0)
    {
        processDiagnosticTerm (term, planes);
        return;
    }
    if (planes.accumulator == nullptr)
        return;
    if (filterMode == 1)
    {
        accumulateDiffusedTerm (term, planes);
        return;
    }
    filterTermField (term, planes);
}

void HeFilterParams::diffuseTermField (const juce::uint8* luminance, juce::int16* field, int width, int height,
                                       const HeFilterTerm& term, const juce::uint8* guideU, const juce::uint8* guideV,
                                       int iterations) const
{
    const size_t count = (size_t) width * (size_t) height;
    // The narrowing relies on the input scale of 255 * 128 that prepareTermScales chooses for the
    // diffusion, which keeps the values within -32640..32640. An image under 3 pixels in either
    // direction has no inner pixel with four neighbours, so its field stays unfiltered.
    for (size_t i = 0; i < count; ++i)
        field[i] = (juce::int16) term.table[luminance[i]];
    if (width < 3 || height < 3)
        return;
    std::vector<juce::int16> previousRow ((size_t) width);
    // Sweeps alternate from the bottom up and from the top down, each in place with the row already
    // swept on one side and the original row on the other.
    for (int n = 0; n < iterations; ++n)
    {
        // An upward sweep goes from row height - 2 to row 1 and reads the row below already
        // smoothed; the next sweep goes down and does the reverse. Alternating the direction
        // balances the drift that in-place updating would cause if all sweeps ran the same way.
        const bool upwards = (n % 2) == 0;
        const int first = upwards ? height - 2 : 1;
        const int last = upwards ? 0 : height - 1;
        const int stepRows = upwards ? -1 : 1;
        for (int y = first; y != last; y += stepRows)
        {
            juce::int16* row = field + (size_t) y * (size_t) width;
            const juce::int16* above = field + (size_t) (y - 1) * (size_t) width;
            const juce::int16* below = field + (size_t) (y + 1) * (size_t) width;
            // The horizontal neighbours must come from the row as it was before this sweep.
            // Without the copy the left neighbour would already be the new value, and the
            // smoothing would lean to one side along the row.
            std::copy (row, row + width, previousRow.begin());
            for (int x = 1; x < width - 1; ++x)
            {
                const size_t i = (size_t) y * (size_t) width + (size_t) x;
                // The weights are 2u + 1 and 511 - 2u for right and left, v and 512 - v for above
                // and below, and 1024 for the pixel itself. They add up to 2048 whatever the
                // guides say, so the shift by 11 leaves a flat area unchanged. Without guides the
                // four neighbours weigh 255 or 257 each, nearly equal.
                const int u = guideU != nullptr ? guideU[i] : 127;
                const int v = 2 * (guideV != nullptr ? guideV[i] : 127) + 1;
                const int sum = above[x] * v + previousRow[(size_t) x - 1] * (511 - 2 * u) +
                                previousRow[(size_t) x + 1] * (2 * u + 1) + previousRow[(size_t) x] * 1024 +
                                below[x] * (512 - v);
                row[x] = (juce::int16) (sum >> 11);
            }
            // The border pixels are copies of their inner neighbours, refreshed for each row and,
            // for the first and last rows, after each sweep. The next sweep therefore reads
            // current values at the border and not those of the unsmoothed field.
            row[0] = row[1];
            row[width - 1] = row[width - 2];
        }
        std::copy (field + width, field + 2 * (size_t) width, field);
        std::copy (field + (size_t) (height - 2) * (size_t) width, field + (size_t) (height - 1) * (size_t) width,
                   field + (size_t) (height - 1) * (size_t) width);
    }
}

void HeFilterParams::accumulateDiffusedTerm (const HeFilterTerm& term, HeFilterPlanes& planes) const
{
    // The term is passed as const, so the tables are built in a local copy, and the caller's term
    // keeps its own. The scale is 1 because no window is summed and the table values need no
    // headroom.
    auto localTerm = term;
    buildInputTables (localTerm, 1.0);
    buildOutputTables (localTerm);
    const size_t count = (size_t) planes.width * (size_t) planes.height;
    std::vector<juce::int16> field (count);
    // In this mode the width arrays hold the number of sweeps and not half-sizes, and the height
    // arrays are not read. More sweeps spread the field further.
    const int iterations = term.cosinePart != 0 ? cosWidth[term.k] : sinWidth[term.k];
    diffuseTermField (planes.fieldInput, field.data(), planes.width, planes.height, localTerm, planes.guideU,
                      planes.guideV, iterations);
    const int shift = term.shift;
    // The rounding term is 0 for a shift of 0, so the shared right-shift expression below covers
    // that case too. Shifts of 32 and more were dropped by processTerm before the call.
    const juce::int32 half = shift >= 1 ? (juce::int32) 1 << (shift - 1) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::int32 product = (juce::int32) field[i] * localTerm.outputTable[planes.reference[i]];
        const juce::int32 added =
            shift >= 0 ? ((half + product) >> shift) : (juce::int32) ((juce::uint32) product << -shift);
        planes.accumulator[i] = (juce::int16) (planes.accumulator[i] + added);
    }
}

void HeFilterParams::processDiagnosticTerm (HeFilterTerm& term, HeFilterPlanes& planes)
{
    // The terms are run through as usual, but the one that gets drawn is the last, k = termCount,
    // and of it the part the mode asks for. Since this is called after processTerm's tests, that
    // term must also be among the active ones to be shown.
    const bool cosineMode = diagnosticMode == 1 || diagnosticMode == 2;
    if (term.k != termCount || (term.cosinePart != 0) != cosineMode)
        return;
    report += formatTermLine (term.k) + "\n";
    juce::int16* shown = planes.diagnosticPlane.data();
    const bool twoByte = twoBytePrecision && planes.fieldInputLow != nullptr;
    if (diagnosticMode == 1 || diagnosticMode == 3)
    {
        const size_t count = (size_t) planes.width * (size_t) planes.height;
        if (twoByte)
        {
            buildTwoByteTables (term, (double) term.inputScale);
            std::vector<juce::int32> levels;
            expandTwoByteTable (term, false, levels);
            // The raw value has a full scale of 32640, and halving it gives 16320, the
            // accumulator's 1. The diagnostic plane can therefore go through the ordinary output
            // code, where a cosine of 0 comes out as middle grey.
            for (size_t i = 0; i < count; ++i)
                shown[i] = (juce::int16) (levels[((size_t) planes.fieldInput[i] << 8) | planes.fieldInputLow[i]] >> 1);
            return;
        }
        buildInputTables (term, 1.0);
        for (size_t i = 0; i < count; ++i)
            shown[i] = (juce::int16) (term.table[planes.fieldInput[i]] >> 1);
        return;
    }
    const int halfWidth = term.cosinePart != 0 ? cosWidth[term.k] : sinWidth[term.k];
    const int halfHeight = term.cosinePart != 0 ? cosHeight[term.k] : sinHeight[term.k];
    const auto showRow = [&] (int row, const juce::int32* field)
    {
        juce::int16* out = shown + (size_t) row * (size_t) planes.width;
        // The filtered field is brought to the same display scale by 17 shifts: 255 * 2^23 / 2^17
        // = 16320. This matches the halved raw value, so raw and filtered pictures of one term can
        // be compared directly.
        for (int x = 0; x < planes.width; ++x)
            out[x] = (juce::int16) (field[x] >> 17);
    };
    if (twoByte)
        heBoxFilterTwoByteField (*this, planes.fieldInput, planes.fieldInputLow, planes.width, planes.height, term,
                                 halfWidth, halfHeight, showRow);
    else
        boxFilterTermField (*this, planes.fieldInput, planes.workBlock, planes.width, planes.height, term, halfWidth,
                            halfHeight, showRow);
}

//==============================================================================
bool HeFilterJob::step()
{
    auto& p = *params;
    auto& pl = *planes;
    auto& im = *images;
    // A zero term number marks the start of a run. The window limits have to come first, as the
    // scales of each term are derived from the half-sizes; the pass-through start is added next,
    // before the first harmonic.
    if (im.currentTerm == 0)
    {
        p.checkWindows (pl.width, pl.height);
        p.initAccumulator (pl);
        im.currentTerm = (juce::int32) p.firstTerm;
    }
    // The output is written in a call of its own after the last term, and the false return ends
    // the caller's loop. Resetting the number means that another call would begin a new run on the
    // same accumulator.
    if (im.currentTerm > p.termCount)
    {
        im.writeOutput (p, pl);
        im.currentTerm = 0;
        return false;
    }
    auto& t = *term;
    // Up to four terms through one pass over the picture where the processor allows it: the
    // accumulator comes out the same as one term at a time.
    const int group = std::min (4, std::min ((int) p.activeTerms, p.termCount) - im.currentTerm + 1);
    // The group size is what is left of the active terms, at most four. Starting at term 1 with
    // ten active, the calls take 1 to 4, 5 to 8, then 9 and 10. A single leftover goes to the pair
    // path, and past the last active term the size falls to 0 or less.
    if (group >= 2 && p.diagnosticMode == 0 && ! p.twoBytePrecision)
    {
        std::array<HeFilterTerm, 4> cosines, sines;
        for (int i = 0; i < group; ++i)
        {
            // Each part needs its own term object, because scales, shift and tables all differ and
            // are alive at the same time during the pass. The scales depend on k and cosinePart,
            // so both are set before prepareTermScales is called.
            cosines[(size_t) i] = t;
            cosines[(size_t) i].k = im.currentTerm + i;
            cosines[(size_t) i].cosinePart = 1;
            p.prepareTermScales (cosines[(size_t) i]);
            sines[(size_t) i] = cosines[(size_t) i];
            sines[(size_t) i].cosinePart = 0;
            p.prepareTermScales (sines[(size_t) i]);
        }
        // The report lines and the term number move on only after the group was accepted. On
        // refusal the flow falls through with currentTerm unchanged, and the first term of the
        // group is handled on its own.
        if (p.processTermGroup (cosines.data(), sines.data(), group, pl))
        {
            for (int i = 0; i < group; ++i)
                p.report += p.formatTermLine (im.currentTerm + i) + "\n";
            t = cosines[(size_t) (group - 1)];
            im.currentTerm += group;
            return true;
        }
    }
    t.k = im.currentTerm;
    // A line is written for terms that really contribute. In a diagnostic mode
    // processDiagnosticTerm adds the line for the one term it shows, so writing it here as well
    // would repeat it.
    if (p.diagnosticMode == 0 && t.k <= (int) p.activeTerms)
        p.report += p.formatTermLine (t.k) + "\n";
    // The copy carries over k and the image link; the part flag and the scales are then set
    // separately. Both sets of scales are needed at once because the pair path compares them
    // before it starts.
    HeFilterTerm sine = t;
    t.cosinePart = 1;
    p.prepareTermScales (t);
    sine.cosinePart = 0;
    p.prepareTermScales (sine);
    // Parts sharing a window are filtered together; the result is the same as one after the other.
    if (! p.processTermPair (t, sine, pl))
    {
        // This path takes the parts in turn, and the order has no effect on the result since both
        // are whole numbers added modulo 2^16. The sine part is moved into the job's term first,
        // so its tables are built there and not in the local copy.
        p.processTerm (t, pl);
        t = sine;
        p.processTerm (t, pl);
    }
    ++im.currentTerm;
    return true;
}

//==============================================================================
int fitLuminanceToGamut (float& x, float& y, int& target, bool adjust)
{
    // The sector is found once, for the chromaticity as it came in, and is reused for the movement
    // below. Going along the straight line to the white point stays within a sector bounded by
    // rays from that point, so the limiting primary does not change on the way.
    const HeGamutSector sector = heGamutSector (x, y);
    const int largest = heLargestLuminance (sector, x, y);
    if (largest >= target)
        return 0;
    // Without adjustment the hue and saturation are kept and brightness is given up. The return
    // value is 0 because x and y are still valid, which tells the caller that it may scale the
    // original X and Z by the lowered target.
    if (! adjust)
    {
        target = largest;
        return 0;
    }
    if (target >= 255)
    {
        x = 0.3128f;
        y = 0.329f;
        target = 255;
        return target - largest;
    }
    // The solution below describes the line to the white point by its change of x per unit of y,
    // which does not exist on a horizontal line. This test keeps the division from meeting a zero.
    const double dy = 0.329 - (double) y;
    if (dy == 0.0)
    {
        // On the white point's level the line to it is horizontal: go to the white point itself.
        x = 0.3128f;
        y = 0.329f;
        return target - largest;
    }
    const double m = (0.3128 - (double) x) / dy;
    // The target fits exactly when the sector's row equals this ratio, since target * row is then
    // 255. Brighter targets give a smaller ratio and so a chromaticity nearer to white.
    const double o = 255.0 / target;
    const double xx = x, yy = y;
    double t = 0.0;
    // Each formula sets the sector's row equal to o, replaces x by xx + (t - yy) * m and z by 1 -
    // x - t, and solves the linear equation for the new y, called t. The constants are sums of
    // matrix entries: for red, 3.739014 is 3.240479 + 0.498535, because z also contains x.
    if (sector == HeGamutSector::red)
        t = (3.739014 * xx - 3.739014 * m * yy - 0.498535) / (o - 3.739014 * m + 1.53715 - 0.498535);
    else if (sector == HeGamutSector::green)
        t = (1.010812 * m * yy - 1.010812 * xx + 0.041556) / (o + 1.010812 * m - 1.876992 + 0.041556);
    else
        t = (1.001663 * m * yy - 1.001663 * xx + 1.057311) / (o + 1.001663 * m + 0.204043 + 1.057311);
    x = (float) ((t - yy) * m + xx);
    y = (float) t;
    return target - largest;
}

namespace
{
// n / Y for n below 2^17 and Y in 1..255 as a multiply and a shift (exact in that range), in place
// of two integer divisions a pixel.
inline int heDivideByLuminance (int n, int luminance) noexcept
{
    // The table is built on first use, and the language makes that initialisation thread-safe.
    // Rounding the reciprocal up adds less than n * 255 / 2^40 to the quotient's numerator, far
    // too little to reach the next whole number for n below 2^17, and the product stays well
    // inside 64 bits.
    static const auto reciprocals = []
    {
        std::array<juce::uint64, 256> r {};
        for (juce::uint64 d = 1; d < 256; ++d)
            r[d] = (((juce::uint64) 1 << 40) + d - 1) / d;
        return r;
    }();
    return (int) (((juce::uint64) n * reciprocals[(size_t) luminance]) >> 40);
}

struct HeRgb
{
    int r, g, b;
};

// One colour pixel rebuilt around the new luminance of accumulator value v by the colour mode.
HeRgb heRebuildColour (int mode, int v, juce::uint32 pixel)
{
    const int r = (int) ((pixel >> 8) & 0xffu), gr = (int) ((pixel >> 16) & 0xffu), bl = (int) (pixel >> 24);
    // Accumulator 0 becomes 127, 16320 becomes 255 and -16320 becomes 0. The division truncates
    // towards zero, so values down to -16447 still give 0 and count as valid; -16448 is the first
    // to give -1. At the top, 32767 gives 383, so e can exceed 255 while g cannot.
    int e = (v + 16320) / 128;
    const bool valid = e >= 0;
    const int g = std::min (e, 255);
    const int gValid = valid ? g : 0;
    int outR = r, outG = gr, outB = bl;

    // The bounds are 1 / weight + 0.5 for each luminance weight. A pixel that passes at least one
    // of them has a luminance of 1 or more after truncation (red 6 gives 1.27, green 2 gives 1.43,
    // blue 15 gives 1.08), so the divisions by Y below never meet 0. Grey pixels have no hue to
    // keep and take the new level directly.
    const bool nearBlack = r < 5.20209854658134 && gr < 1.898288494882264 && bl < 14.356364921226566;
    if (mode == 4 || (r == gr && gr == bl) || nearBlack)
    {
        outR = outG = outB = gValid;
    }
    else if (mode >= 0 && mode <= 3)
    {
        // X, Y and Z are truncated to whole numbers so that the scaling can be done in integers.
        // The largest Z is 277 and the largest e is 383, and their product of 106091 stays under
        // the 2^17 for which heDivideByLuminance is exact.
        const int Y = heLuminance (r, gr, bl);
        const int X = (int) (0.392453 * r + 0.37758 * gr + 0.180423 * bl);
        const int Z = (int) (0.009334 * r + 0.119193 * gr + 0.950227 * bl);
        int xPrime = 0, zPrime = 0;
        if (! valid)
        {
            e = 0;
        }
        else if (Y < e)
        {
            // A darker or equal pixel scales all channels by at most 1 and cannot leave the gamut,
            // so the fit is needed only when brightening. A nonzero result means that the
            // chromaticity was moved, and X' and Z' follow from the new x and y; otherwise the
            // original X and Z are scaled by e / Y, where e may have been lowered.
            const float total = (float) (X + Y + Z);
            float cx = (float) X / total, cy = (float) Y / total;
            if (fitLuminanceToGamut (cx, cy, e, mode == 0 || mode == 1) != 0)
            {
                xPrime = (int) ((float) e * cx / cy);
                zPrime = (int) ((1.0f - cx - cy) * (float) e / cy);
            }
            else
            {
                xPrime = heDivideByLuminance (X * e, Y);
                zPrime = heDivideByLuminance (Z * e, Y);
            }
        }
        else
        {
            xPrime = heDivideByLuminance (X * e, Y);
            zPrime = heDivideByLuminance (Z * e, Y);
        }
        // For pixel (200, 100, 50) the values are X = 125, Y = 117, Z = 61. With e = 100, X' is
        // 12500 / 117 = 106 and Z' is 6100 / 117 = 52, and the matrix gives (164, 87, 40): about
        // the same hue at the new luminance. Limiting to a byte handles what the gamut fit leaves
        // over.
        outR = heRoundToByte (3.240479 * xPrime - 1.53715 * e - 0.498535 * zPrime);
        outG = heRoundToByte (-0.969256 * xPrime + 1.876992 * e + 0.041556 * zPrime);
        outB = heRoundToByte (0.055648 * xPrime - 0.204043 * e + 1.057311 * zPrime);
    }
    else if (mode >= 5 && mode <= 8)
    {
        // These modes keep the channels' distances from the luminance and scale them by a common
        // factor D, so the hue is preserved without leaving RGB. hi and lo are the largest
        // distances upwards and downwards.
        const int A = heLuminance (r, gr, bl);
        const int dR = r - A, dG = gr - A, dB = bl - A;
        const int hi = std::max ({ dR, dG, dB });
        const int lo = std::abs (std::min ({ dR, dG, dB }));
        // The numerator divided by hi * lo is the largest factor that fits at the new level, and
        // the denominator relates it to the room at the old one; the +1 avoids a division by 0.
        // For (200, 100, 50), A is 117, hi 83 and lo 67. At level 150, D is 7035 / 9247 = 0.761,
        // and the result is (213, 137, 99).
        const float D =
            (float) std::min (hi * gValid, (255 - gValid) * lo) / (float) (std::min (hi * A, lo * (255 - A)) + 1);
        const auto channel = [&] (int d) { return (int) ((float) d * D + (float) gValid); };
        if (mode <= 6)
        {
            outR = channel (dR);
            outG = channel (dG);
            outB = channel (dB);
        }
        else
        {
            // s is the pixel's mean brightness from 0 to 1, and its eighth power fades the colour
            // to grey near white alone: at s = 0.5 the grey share is 0.4 percent, at 0.9 it is 43
            // percent. This keeps bright, slightly tinted areas from gaining visible colour.
            const float s = (float) (r + gr + bl) / 765.0f;
            const float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
            const auto mixed = [&] (int d) { return (int) ((float) channel (d) * (1.0f - s8) + (float) gValid * s8); };
            outR = mixed (dR);
            outG = mixed (dG);
            outB = mixed (dB);
        }
    }

    if (mode == 1 || mode == 3 || mode == 6 || mode == 8)
    {
        // Dark pixels are blended towards the new grey level, because their hue rests on a few
        // unreliable steps and would be amplified by brightening. The share is the cube of (255 -
        // largest) / 255: 45 percent for a largest channel of 60, and 1 for black. From 127
        // upwards the pixel is left alone.
        const int largest = std::max ({ r, gr, bl });
        if (largest < 127)
        {
            const float f = (float) (255 - largest) / 255.0f;
            const float u = f * f * f;
            outR = (int) ((float) outR * (1.0f - u) + (float) gValid * u);
            outG = (int) ((float) outG * (1.0f - u) + (float) gValid * u);
            outB = (int) ((float) outB * (1.0f - u) + (float) gValid * u);
        }
    }
    return { outR, outG, outB };
}

#if defined(__SSE2__)
TW_HE_AVX2 inline __m256d heConstant (double c)
{
    return _mm256_set1_pd (c);
}
TW_HE_AVX2 inline __m256d heMul (__m256d a, __m256d b)
{
    return _mm256_mul_pd (a, b);
}
TW_HE_AVX2 inline __m256d heAdd (__m256d a, __m256d b)
{
    return _mm256_add_pd (a, b);
}
TW_HE_AVX2 inline __m256d heSub (__m256d a, __m256d b)
{
    return _mm256_sub_pd (a, b);
}
TW_HE_AVX2 inline __m256d heDiv (__m256d a, __m256d b)
{
    return _mm256_div_pd (a, b);
}
// A double comparison's lane mask as four 32-bit lanes.
TW_HE_AVX2 inline __m128i heNarrowMask (__m256d mask)
{
    // Each 64-bit comparison result is all ones or all zeros, so one 32-bit half of it carries the
    // whole answer. The shuffle collects two of them in each 128-bit half, and the unpack joins
    // the two pairs in pixel order.
    const __m256i m = _mm256_shuffle_epi32 (_mm256_castpd_si256 (mask), 0x08);
    return _mm_unpacklo_epi64 (_mm256_castsi256_si128 (m), _mm256_extracti128_si256 (m, 1));
}
TW_HE_AVX2 inline __m128i heSelect (__m128i mask, __m128i yes, __m128i no)
{
    return _mm_blendv_epi8 (no, yes, mask);
}
TW_HE_AVX2 inline __m256d heSelectDouble (__m256d mask, __m256d yes, __m256d no)
{
    return _mm256_blendv_pd (no, yes, mask);
}
// heRoundToByte of four doubles.
TW_HE_AVX2 inline __m128i heRoundToBytes (__m256d v)
{
    // Adding 0.5 and rounding towards zero is the scalar trunc(v + 0.5). The limits are applied
    // while the values are doubles, again as in the scalar form, so the conversion sees 0..255.
    const __m256d t = _mm256_round_pd (heAdd (v, heConstant (0.5)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm256_cvttpd_epi32 (_mm256_min_pd (_mm256_max_pd (t, _mm256_setzero_pd()), heConstant (255.0)));
}
TW_HE_AVX2 inline __m128i heClampBytes (__m128i v)
{
    return _mm_min_epi32 (_mm_max_epi32 (v, _mm_setzero_si128()), _mm_set1_epi32 (255));
}

// heRebuildColour for modes 0 to 3, four pixels at a time. Every floating-point step is the scalar
// one, operation for operation and in the same precision (no fused multiply-adds), so the bytes are
// the same; only the divisions by the luminance are done in double precision, which is exact for
// these operands.
// Returns how many pixels of the row were written (a multiple of four).
TW_HE_AVX2 int heRebuildXyzRowAvx2 (int mode, const juce::int16* values, const juce::uint32* sourceRow,
                                    juce::uint32* destinationRow, int width)
{
    const bool adjust = mode == 0 || mode == 1;
    const bool darkBlend = mode == 1 || mode == 3;
    const __m128i byteMask = _mm_set1_epi32 (0xff);
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        const __m128i pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sourceRow + x));
        const __m128i r = _mm_and_si128 (_mm_srli_epi32 (pixels, 8), byteMask);
        const __m128i gr = _mm_and_si128 (_mm_srli_epi32 (pixels, 16), byteMask);
        const __m128i bl = _mm_srli_epi32 (pixels, 24);
        const __m128i n =
            _mm_add_epi32 (_mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (values + x))),
                           _mm_set1_epi32 (16320));
        // n / 128 rounded towards zero, as the integer division.
        const __m128i e =
            _mm_srai_epi32 (_mm_add_epi32 (n, _mm_and_si128 (_mm_srai_epi32 (n, 31), _mm_set1_epi32 (127))), 7);
        const __m128i valid = _mm_cmpgt_epi32 (e, _mm_set1_epi32 (-1));
        const __m128i gValid = _mm_and_si128 (_mm_min_epi32 (e, _mm_set1_epi32 (255)), valid);
        // Grey, or below 1 / weight + 0.5 in every channel.
        const __m128i grey = _mm_and_si128 (_mm_cmpeq_epi32 (r, gr), _mm_cmpeq_epi32 (gr, bl));
        // The bounds are the scalar ones for whole numbers: a channel below 5.2 is the same as one
        // below 6, and likewise 2 for green and 15 for blue.
        const __m128i nearBlack = _mm_and_si128 (
            _mm_and_si128 (_mm_cmplt_epi32 (r, _mm_set1_epi32 (6)), _mm_cmplt_epi32 (gr, _mm_set1_epi32 (2))),
            _mm_cmplt_epi32 (bl, _mm_set1_epi32 (15)));
        const __m128i special = _mm_or_si128 (grey, nearBlack);

        const __m256d rd = _mm256_cvtepi32_pd (r), gd = _mm256_cvtepi32_pd (gr), bd = _mm256_cvtepi32_pd (bl);
        const auto weighted = [&] (double a, double b, double c) TW_HE_AVX2
        {
            return _mm256_cvttpd_epi32 (
                heAdd (heAdd (heMul (heConstant (a), rd), heMul (heConstant (b), gd)), heMul (heConstant (c), bd)));
        };
        const __m128i Y = weighted (0.212671, 0.71516, 0.072169);
        const __m128i X = weighted (0.392453, 0.37758, 0.180423);
        const __m128i Z = weighted (0.009334, 0.119193, 0.950227);

        // The gamut fit of the pixels made brighter: sector, then the largest luminance it allows.
        const __m128i brighter = _mm_andnot_si128 (special, _mm_and_si128 (valid, _mm_cmplt_epi32 (Y, e)));
        __m128i target = e;
        // Pixels whose chromaticity moved towards white, with their X' and Z'.
        __m128i moved = _mm_setzero_si128(), movedX = _mm_setzero_si128(), movedZ = _mm_setzero_si128();
        // The gamut work is skipped when none of the four pixels needs it. When it runs, it runs
        // for all four lanes, and a black pixel then divides 0 by 0; such lanes are outside the
        // brighter mask, so their results are never selected.
        if (_mm_movemask_epi8 (brighter) != 0)
        {
            const __m128 total = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_add_epi32 (X, Y), Z));
            const __m128 chromaX = _mm_div_ps (_mm_cvtepi32_ps (X), total);
            const __m128 chromaY = _mm_div_ps (_mm_cvtepi32_ps (Y), total);
            const __m256d cx = _mm256_cvtps_pd (chromaX);
            const __m256d cy = _mm256_cvtps_pd (chromaY);
            const __m256d dx = heSub (cx, heConstant (0.3128)), dy = heSub (cy, heConstant (0.329));
            // The branches of heGamutSector become masks: above the white point's level a pixel is
            // red or green, below it red or blue. Blue needs no mask of its own, because the
            // selections below fall through to it when neither red nor green is set.
            const __m256d above = _mm256_cmp_pd (cy, heConstant (0.329), _CMP_GT_OQ);
            const __m256d redAbove = _mm256_and_pd (
                _mm256_cmp_pd (cx, heConstant (0.3128), _CMP_GT_OQ),
                _mm256_cmp_pd (dy, heDiv (heMul (dx, heConstant (0.176247)), heConstant (0.106519)), _CMP_LT_OQ));
            const __m256d blueBelow =
                _mm256_cmp_pd (heDiv (heMul (dy, heConstant (0.008146)), heConstant (-0.174805)), dx, _CMP_GT_OQ);
            const __m256d red = heSelectDouble (
                above, redAbove, _mm256_andnot_pd (blueBelow, _mm256_castsi256_pd (_mm256_set1_epi64x (-1))));
            const __m256d green = _mm256_andnot_pd (redAbove, above);
            // Each sector's row is c1 x / y and c2 z / y combined in its own order.
            const __m256d c1 = heSelectDouble (red, heConstant (3.240479),
                                               heSelectDouble (green, heConstant (0.969256), heConstant (0.055648)));
            const __m256d c2 = heSelectDouble (red, heConstant (0.498535),
                                               heSelectDouble (green, heConstant (0.041556), heConstant (1.057311)));
            const __m256d z = heSub (heSub (heConstant (1.0), cx), cy);
            const __m256d p = heDiv (heMul (c1, cx), cy);
            const __m256d q = heDiv (heMul (c2, z), cy);
            const __m256d row = heSelectDouble (red, heSub (heSub (p, heConstant (1.53715)), q),
                                                heSelectDouble (green, heAdd (heSub (heConstant (1.876992), p), q),
                                                                heSub (heAdd (q, p), heConstant (0.204043))));
            // The cap is applied before the conversion, since a quotient beyond the int range
            // would convert to a negative marker value. Rows at or below 0 give a meaningless
            // quotient here and are replaced by the large limit in the next step.
            const __m256d limit = _mm256_min_pd (heDiv (heConstant (255.0), row), heConstant (1.0e6));
            const __m128i largest = heSelect (heNarrowMask (_mm256_cmp_pd (row, _mm256_setzero_pd(), _CMP_GT_OQ)),
                                              _mm256_cvttpd_epi32 (limit), _mm_set1_epi32 (1000000));
            // Lanes outside this mask keep their target and their plain scaling. In the no-adjust
            // modes the target alone is lowered and moved stays 0, so X' and Z' are later computed
            // from the new target, as in the scalar code after a return value of 0.
            const __m128i beyond = _mm_and_si128 (brighter, _mm_cmplt_epi32 (largest, e));
            if (! adjust)
                target = heSelect (beyond, largest, e);
            else if (_mm_movemask_epi8 (beyond) != 0)
            {
                // Along the line to the white point until the limiting primary allows the target
                // (to the white point itself for a target of 255 or more, or on its level).
                const __m256d towardsWhite = heSub (heConstant (0.329), cy);
                // On the white point's level this divides by 0. The resulting infinity or NaN
                // stays in its lane and is replaced by the white point through the toWhite mask,
                // where the scalar function returns early instead.
                const __m256d m = heDiv (heSub (heConstant (0.3128), cx), towardsWhite);
                const __m256d o = heDiv (heConstant (255.0), _mm256_cvtepi32_pd (e));
                const auto km = [&] (double k) TW_HE_AVX2 { return heMul (heConstant (k), m); };
                const __m256d tRed = heDiv (
                    heSub (heSub (heMul (heConstant (3.739014), cx), heMul (km (3.739014), cy)), heConstant (0.498535)),
                    heSub (heAdd (heSub (o, km (3.739014)), heConstant (1.53715)), heConstant (0.498535)));
                const __m256d tGreen = heDiv (
                    heAdd (heSub (heMul (km (1.010812), cy), heMul (heConstant (1.010812), cx)), heConstant (0.041556)),
                    heAdd (heSub (heAdd (o, km (1.010812)), heConstant (1.876992)), heConstant (0.041556)));
                const __m256d tBlue = heDiv (
                    heAdd (heSub (heMul (km (1.001663), cy), heMul (heConstant (1.001663), cx)), heConstant (1.057311)),
                    heAdd (heAdd (heAdd (o, km (1.001663)), heConstant (0.204043)), heConstant (1.057311)));
                // All three solutions are computed and one is chosen per lane. Each keeps the
                // scalar order of operations, including 3.739014 * m being formed before the
                // multiplication by y, because a regrouped product may differ in its last bit.
                const __m256d t = heSelectDouble (red, tRed, heSelectDouble (green, tGreen, tBlue));
                const __m128i atTop = _mm_cmpgt_epi32 (e, _mm_set1_epi32 (254));
                const __m128i toWhite =
                    _mm_or_si128 (atTop, heNarrowMask (_mm256_cmp_pd (towardsWhite, _mm256_setzero_pd(), _CMP_EQ_OQ)));
                const __m128 whiteX = _mm_set1_ps (0.3128f), whiteY = _mm_set1_ps (0.329f);
                // The new chromaticity is narrowed to single precision before X' and Z' are
                // derived from it, just as fitLuminanceToGamut stores it into floats. Continuing
                // in double precision could change the truncated results.
                const __m128 newX = _mm_blendv_ps (_mm256_cvtpd_ps (heAdd (heMul (heSub (t, cy), m), cx)), whiteX,
                                                   _mm_castsi128_ps (toWhite));
                const __m128 newY = _mm_blendv_ps (_mm256_cvtpd_ps (t), whiteY, _mm_castsi128_ps (toWhite));
                const __m128i newTarget = heSelect (atTop, _mm_set1_epi32 (255), e);
                const __m128 targetF = _mm_cvtepi32_ps (newTarget);
                moved = beyond;
                target = heSelect (beyond, newTarget, e);
                movedX = _mm_cvttps_epi32 (_mm_div_ps (_mm_mul_ps (targetF, newX), newY));
                movedZ = _mm_cvttps_epi32 (
                    _mm_div_ps (_mm_mul_ps (_mm_sub_ps (_mm_sub_ps (_mm_set1_ps (1.0f), newX), newY), targetF), newY));
            }
        }

        // X' = X e / Y and Z' = Z e / Y; exact through doubles for these small whole numbers.
        const __m256d yd = _mm256_cvtepi32_pd (Y);
        const __m256d td = _mm256_cvtepi32_pd (target);
        // Grey, near-black and invalid pixels are cleared here. A near-black pixel can have Y = 0,
        // and its division then yields an unusable number; masking removes it before the matrix.
        // An invalid pixel ends with X', e and Z' all 0 and so comes out black.
        const __m128i live = _mm_andnot_si128 (special, valid);
        const __m128i xPrime = _mm_and_si128 (
            live, heSelect (moved, movedX, _mm256_cvttpd_epi32 (heDiv (heMul (_mm256_cvtepi32_pd (X), td), yd))));
        const __m128i zPrime = _mm_and_si128 (
            live, heSelect (moved, movedZ, _mm256_cvttpd_epi32 (heDiv (heMul (_mm256_cvtepi32_pd (Z), td), yd))));
        const __m128i eFinal = _mm_and_si128 (valid, target);
        const __m256d xp = _mm256_cvtepi32_pd (xPrime), ep = _mm256_cvtepi32_pd (eFinal),
                      zp = _mm256_cvtepi32_pd (zPrime);
        __m128i outR =
            heRoundToBytes (heSub (heSub (heMul (heConstant (3.240479), xp), heMul (heConstant (1.53715), ep)),
                                   heMul (heConstant (0.498535), zp)));
        __m128i outG =
            heRoundToBytes (heAdd (heAdd (heMul (heConstant (-0.969256), xp), heMul (heConstant (1.876992), ep)),
                                   heMul (heConstant (0.041556), zp)));
        __m128i outB =
            heRoundToBytes (heAdd (heSub (heMul (heConstant (0.055648), xp), heMul (heConstant (0.204043), ep)),
                                   heMul (heConstant (1.057311), zp)));
        outR = heSelect (special, gValid, outR);
        outG = heSelect (special, gValid, outG);
        outB = heSelect (special, gValid, outB);

        if (darkBlend)
        {
            // The blend follows the selection of the grey and near-black pixels, as in the scalar
            // code, where it comes last for all colours. For pixels that already equal the grey
            // level both ends of the blend are the same.
            const __m128i largest = _mm_max_epi32 (_mm_max_epi32 (r, gr), bl);
            const __m128i dark = _mm_cmplt_epi32 (largest, _mm_set1_epi32 (127));
            if (_mm_movemask_epi8 (dark) != 0)
            {
                const __m128 f =
                    _mm_div_ps (_mm_cvtepi32_ps (_mm_sub_epi32 (_mm_set1_epi32 (255), largest)), _mm_set1_ps (255.0f));
                const __m128 u = _mm_mul_ps (_mm_mul_ps (f, f), f);
                const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), u);
                const __m128 towards = _mm_mul_ps (_mm_cvtepi32_ps (gValid), u);
                const auto blend = [&] (__m128i channel) TW_HE_AVX2
                { return _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (channel), keep), towards)); };
                outR = heSelect (dark, blend (outR), outR);
                outG = heSelect (dark, blend (outG), outG);
                outB = heSelect (dark, blend (outB), outB);
            }
        }

        // The lowest byte is read back from the destination and not from the source, so alpha in
        // the output image stays whatever the caller put there. The row may hold any alignment,
        // hence the unaligned load and store.
        const __m128i kept =
            _mm_and_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (destinationRow + x)), byteMask);
        const __m128i result = _mm_or_si128 (
            _mm_or_si128 (kept, _mm_slli_epi32 (heClampBytes (outR), 8)),
            _mm_or_si128 (_mm_slli_epi32 (heClampBytes (outG), 16), _mm_slli_epi32 (heClampBytes (outB), 24)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destinationRow + x), result);
    }
    return x;
}
#endif
} // namespace

void HeFilterImages::writeOutput (const HeFilterParams& params, HeFilterPlanes& planes)
{
    SxImageRgbaBytes& out = *destination;
    const SxImageRgbaBytes& in = *source;
    // The smallest of the three sizes is used, so images that differ from the planes are filled
    // only where all three overlap, and the remaining destination pixels are left as they are. The
    // row offset into the plane still uses the plane's full width, as its rows are packed.
    const int width = std::min ({ planes.width, out.width, in.width });
    const int height = std::min ({ planes.height, out.height, in.height });
    const juce::int16* shown = planes.shown;
    if (shown == nullptr)
        return;
    const int mode = (int) params.colourMode;
#if defined(__SSE2__)
    // The vector routine covers the colour modes that go through XYZ and no others. Modes 4 to 8,
    // grey output and the last one to three pixels of a row use the scalar code, which gives the
    // same bytes.
    const bool fourAtATime = params.inputKind == 0 && mode >= 0 && mode <= 3 && sxrows::hasAvx2();
#endif
    for (planes.outputRow = 0; planes.outputRow < height; ++planes.outputRow)
    {
        const int y = planes.outputRow;
        const juce::int16* values = shown + (size_t) y * (size_t) planes.width;
        const juce::uint32* sourceRow = in.getLinePointer (y);
        juce::uint32* destinationRow = out.getLinePointer (y);
        if (params.inputKind != 0)
        {
            for (int x = 0; x < width; ++x)
            {
                const int v = values[x];
                // Gray output: the value in all three colour bytes; a two-byte value as its high byte
                // in red and green and its low byte in blue.
                if (params.twoByteOutput && ! params.clippingDiagnostic)
                {
                    // Doubling and shifting the range maps -16320 to 0 and 0 to 32640. The upper
                    // limit is tested first because 16448 would give 65536, one more than a 16-bit
                    // value holds, while 16447 gives 65534. The accumulator's steps are thus two
                    // apart in the output.
                    const int wide = v >= 16448 ? 65535 : (v < -16320 ? 0 : 2 * v + 32640);
                    destinationRow[x] = heWithColour (destinationRow[x], wide >> 8, wide >> 8, wide & 0xff);
                    continue;
                }
                // The shift by 7 floors where heRebuildColour's division truncates, so everything
                // below -16320 is set to 0 beforehand and the shift sees no negative number. At
                // the top, 16447 gives 32767 >> 7 = 255, and 16448 would be the first to give 256.
                const int grey = v >= 16448 ? 255 : (v < -16320 ? 0 : (v + 16320) >> 7);
                destinationRow[x] = heWithColour (destinationRow[x], grey, grey, grey);
            }
            continue;
        }
        int x = 0;
#if defined(__SSE2__)
        if (fourAtATime)
            x = heRebuildXyzRowAvx2 (mode, values, sourceRow, destinationRow, width);
#endif
        for (; x < width; ++x)
        {
            // A colour mode outside 0..8 leaves coloured pixels as they are in the source, while
            // grey and near-black ones still take the new level. The channels may lie outside a
            // byte at this point; heWithColour limits them as it packs.
            const HeRgb c = heRebuildColour (mode, values[x], sourceRow[x]);
            destinationRow[x] = heWithColour (destinationRow[x], c.r, c.g, c.b);
        }
    }
}
