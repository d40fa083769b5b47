#include "fxlib/blur/FxRgbaBlurs.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{
// trunc(i / divisor) for every sum a stack-blur pass can reach (i < 256 * divisor), as a table
// while it stays small; larger radii divide.
class StackDivision
{
public:
    explicit StackDivision (int divisor)
        : d (divisor)
    {
        if ((juce::int64) divisor * 256 <= (1 << 22))
        {
            table.resize ((size_t) divisor * 256);
            for (size_t i = 0; i < table.size(); ++i)
                table[i] = (std::uint8_t) (i / (size_t) divisor);
        }
    }
    int operator() (int sum) const noexcept { return table.empty() ? sum / d : table[(size_t) sum]; }

private:
    int d;
    std::vector<std::uint8_t> table;
};

// One stack-blur pass along a line of n pixels of four bytes each, pixel k at in + k * inStep
// bytes, results to out + k * outStep. Positions beyond the line take its end pixels. The tent sum
// is kept as a running sum with its rising (inSum, right of the centre) and falling (outSum, the
// centre and left of it) halves, so each step adds the entering pixel and drops the leaving one.
void stackLine (const std::uint8_t* in, size_t inStep, int n, std::uint8_t* out, size_t outStep, int r,
                const StackDivision& divide)
{
    auto at = [&] (int k, int c) -> int { return in[(size_t) std::clamp (k, 0, n - 1) * inStep + (size_t) c]; };
    int sum[4] = {}, outSum[4] = {}, inSum[4] = {};
    for (int c = 0; c < 4; ++c)
    {
        for (int i = -r; i <= r; ++i)
            sum[c] += (r + 1 - std::abs (i)) * at (i, c);
        for (int i = -r; i <= 0; ++i)
            outSum[c] += at (i, c);
        for (int i = 1; i <= r; ++i)
            inSum[c] += at (i, c);
    }
    for (int x = 0; x < n; ++x)
    {
        std::uint8_t* o = out + (size_t) x * outStep;
        const std::uint8_t* entering = in + (size_t) std::min (x + r + 1, n - 1) * inStep;
        const std::uint8_t* leaving = in + (size_t) std::max (x - r, 0) * inStep;
        const std::uint8_t* next = in + (size_t) std::min (x + 1, n - 1) * inStep;
        for (int c = 0; c < 4; ++c)
        {
            o[c] = (std::uint8_t) divide (sum[c]);
            sum[c] += inSum[c] - outSum[c] + entering[c];
            outSum[c] += next[c] - leaving[c];
            inSum[c] += entering[c] - next[c];
        }
    }
}

// The rows pass's results for the columns pass, kept only as far as the columns pass still reads
// them: row k lives in slot k mod slots. At output row y the columns pass reads rows y - r to
// y + r + 1 (clamped), and the rows pass works up to `ahead` rows past what is asked of it, so
// 2r + 2 + ahead slots are enough (or the whole height, when that is less). The source row k is
// read before any destination row at or after k - r - 1 is written, so the destination may be the
// source without a copy of it.
class StackRowRing
{
public:
    StackRowRing (int width, int height, int r, int ahead)
        : w (width)
        , h (height)
        , slots (std::min (2 * r + 2 + ahead, height))
        , bytes ((size_t) slots * (size_t) width * 4)
    {
    }
    std::uint8_t* row (int k) noexcept
    {
        return bytes.data() + (size_t) (std::clamp (k, 0, h - 1) % slots) * (size_t) w * 4;
    }

private:
    int w, h, slots;
    std::vector<std::uint8_t> bytes;
};

// The plain form: one row at a time across, the columns' sums in ints. Any radius.
void stackBlurPlain (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int r)
{
    const int w = destination.width, h = destination.height;
    const StackDivision divide ((r + 1) * (r + 1));
    StackRowRing ring (w, h, r, 0);
    int across = 0; // rows done across
    auto rowsUpTo = [&] (int k)
    {
        for (k = std::min (k, h - 1); across <= k; ++across)
            stackLine (reinterpret_cast<const std::uint8_t*> (source.getLinePointer (across)), 4, w, ring.row (across),
                       4, r, divide);
    };

    // Columns: every column's running sums advance together one row at a time, so that the
    // rows are read in memory order.
    const size_t lanes = (size_t) w * 4;
    std::vector<int> sum (lanes, 0), outSum (lanes, 0), inSum (lanes, 0);
    rowsUpTo (r);
    for (int i = -r; i <= r; ++i)
    {
        const std::uint8_t* p = ring.row (i);
        const int weight = r + 1 - std::abs (i);
        for (size_t k = 0; k < lanes; ++k)
        {
            sum[k] += weight * p[k];
            if (i <= 0)
                outSum[k] += p[k];
            else
                inSum[k] += p[k];
        }
    }
    for (int y = 0; y < h; ++y)
    {
        rowsUpTo (y + r + 1);
        auto* o = reinterpret_cast<std::uint8_t*> (destination.getLinePointer (y));
        const std::uint8_t* entering = ring.row (y + r + 1);
        const std::uint8_t* leaving = ring.row (y - r);
        const std::uint8_t* next = ring.row (y + 1);
        for (size_t k = 0; k < lanes; ++k)
        {
            o[k] = (std::uint8_t) divide (sum[k]);
            sum[k] += inSum[k] - outSum[k] + entering[k];
            outSum[k] += next[k] - leaving[k];
            inSum[k] += entering[k] - next[k];
        }
    }
}

#if defined(__SSE2__)
// Up to this radius every sum of a pass (at most 255 * (r + 1)^2) fits in 16 bits, and the
// running sums go sixteen bytes a step. Wider kernels take the plain form.
constexpr int narrowStackRadius = 15;

// trunc(s / d) of 16-bit sums: floor(s * floor(65536 / d) / 65536) is at most one short of it
// (d >= 4), and the remainder, below 2d, says when.
struct NarrowDivisor
{
    explicit NarrowDivisor (int divisor)
        : d ((std::uint16_t) divisor)
        , reciprocal ((std::uint16_t) (65536 / divisor))
    {
    }
    std::uint16_t d, reciprocal;
};

#define TW_STACK_AVX2 __attribute__ ((target ("avx2")))

TW_STACK_AVX2 inline __m256i divideSixteen (__m256i s, __m256i reciprocal, __m256i d, __m256i dLess1)
{
    const __m256i q = _mm256_mulhi_epu16 (s, reciprocal);
    const __m256i remainder = _mm256_sub_epi16 (s, _mm256_mullo_epi16 (q, d));
    return _mm256_sub_epi16 (q, _mm256_cmpgt_epi16 (remainder, dLess1));
}

TW_STACK_AVX2 inline __m256i widenSixteen (const void* p)
{
    return _mm256_cvtepu8_epi16 (_mm_loadu_si128 (static_cast<const __m128i*> (p)));
}

TW_STACK_AVX2 inline __m256i loadSixteen (const std::uint16_t* p)
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p));
}

TW_STACK_AVX2 inline void storeSixteen (std::uint16_t* p, __m256i v)
{
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v);
}

// Four 32-bit words of each of four vectors: v[j] then holds word j of each.
inline void transposeFour (__m128i v[4])
{
    const __m128i ab0 = _mm_unpacklo_epi32 (v[0], v[1]), ab1 = _mm_unpackhi_epi32 (v[0], v[1]);
    const __m128i cd0 = _mm_unpacklo_epi32 (v[2], v[3]), cd1 = _mm_unpackhi_epi32 (v[2], v[3]);
    v[0] = _mm_unpacklo_epi64 (ab0, cd0);
    v[1] = _mm_unpackhi_epi64 (ab0, cd0);
    v[2] = _mm_unpacklo_epi64 (ab1, cd1);
    v[3] = _mm_unpackhi_epi64 (ab1, cd1);
}

// stackLine on four rows at once: their pixels interleaved (each step's sixteen bytes are one
// pixel of each row, the line padded with r + 1 copies of its end pixels on either side, in
// `lines`), so that the sixteen running sums of a step are lanes of one vector; the results are
// turned back into rows four pixels at a time.
TW_STACK_AVX2 void stackFourLinesAvx2 (const juce::uint32* const in[4], std::uint8_t* const out[4], int w, int r,
                                       __m128i* lines, const NarrowDivisor& divisor)
{
    const int pad = r + 1;
    const __m128i first = _mm_setr_epi32 ((int) in[0][0], (int) in[1][0], (int) in[2][0], (int) in[3][0]);
    const __m128i last =
        _mm_setr_epi32 ((int) in[0][w - 1], (int) in[1][w - 1], (int) in[2][w - 1], (int) in[3][w - 1]);
    __m128i* line = lines + pad; // line[x] for x = -pad .. w + pad - 1
    for (int x = 1; x <= pad; ++x)
    {
        _mm_storeu_si128 (line - x, first);
        _mm_storeu_si128 (line + w - 1 + x, last);
    }
    int x = 0;
    for (; x + 4 <= w; x += 4)
    {
        __m128i v[4];
        for (int j = 0; j < 4; ++j)
            v[j] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in[j] + x));
        transposeFour (v);
        for (int j = 0; j < 4; ++j)
            _mm_storeu_si128 (line + x + j, v[j]);
    }
    for (; x < w; ++x)
        _mm_storeu_si128 (line + x, _mm_setr_epi32 ((int) in[0][x], (int) in[1][x], (int) in[2][x], (int) in[3][x]));

    __m256i sum = _mm256_setzero_si256(), outSum = sum, inSum = sum;
    for (int i = -r; i <= r; ++i)
    {
        const __m256i v = widenSixteen (line + i);
        sum = _mm256_add_epi16 (sum, _mm256_mullo_epi16 (v, _mm256_set1_epi16 ((short) (r + 1 - std::abs (i)))));
        if (i <= 0)
            outSum = _mm256_add_epi16 (outSum, v);
        else
            inSum = _mm256_add_epi16 (inSum, v);
    }
    const __m256i reciprocal = _mm256_set1_epi16 ((short) divisor.reciprocal);
    const __m256i d = _mm256_set1_epi16 ((short) divisor.d), dLess1 = _mm256_set1_epi16 ((short) (divisor.d - 1));
    __m128i done[4];
    for (x = 0; x < w; ++x)
    {
        const __m256i q = divideSixteen (sum, reciprocal, d, dLess1);
        done[x & 3] = _mm_packus_epi16 (_mm256_castsi256_si128 (q), _mm256_extracti128_si256 (q, 1));
        const __m256i entering = widenSixteen (line + x + r + 1), next = widenSixteen (line + x + 1),
                      leaving = widenSixteen (line + x - r);
        sum = _mm256_add_epi16 (sum, _mm256_add_epi16 (_mm256_sub_epi16 (inSum, outSum), entering));
        outSum = _mm256_add_epi16 (outSum, _mm256_sub_epi16 (next, leaving));
        inSum = _mm256_add_epi16 (inSum, _mm256_sub_epi16 (entering, next));
        if ((x & 3) == 3)
        {
            transposeFour (done);
            for (int j = 0; j < 4; ++j)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out[j] + (size_t) (x - 3) * 4), done[j]);
        }
    }
    alignas (16) std::uint32_t words[4];
    for (int k = w & ~3; k < w; ++k)
    {
        _mm_store_si128 (reinterpret_cast<__m128i*> (words), done[k & 3]);
        for (int j = 0; j < 4; ++j)
            std::memcpy (out[j] + (size_t) k * 4, &words[j], 4);
    }
}

// One step of the columns pass over `lanes` bytes: each byte's quotient out, then its running sums
// moved down one row. Sums wrap in 16 bits in between and come out exact.
TW_STACK_AVX2 void stackColumnsStepAvx2 (std::uint8_t* o, const std::uint8_t* entering, const std::uint8_t* next,
                                         const std::uint8_t* leaving, std::uint16_t* sum, std::uint16_t* outSum,
                                         std::uint16_t* inSum, size_t lanes, const NarrowDivisor& divisor)
{
    const __m256i reciprocal = _mm256_set1_epi16 ((short) divisor.reciprocal);
    const __m256i d = _mm256_set1_epi16 ((short) divisor.d), dLess1 = _mm256_set1_epi16 ((short) (divisor.d - 1));
    size_t k = 0;
    for (; k + 16 <= lanes; k += 16)
    {
        const __m256i s = loadSixteen (sum + k), in = loadSixteen (inSum + k), out = loadSixteen (outSum + k);
        const __m256i q = divideSixteen (s, reciprocal, d, dLess1);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (o + k),
                          _mm_packus_epi16 (_mm256_castsi256_si128 (q), _mm256_extracti128_si256 (q, 1)));
        const __m256i e = widenSixteen (entering + k), n = widenSixteen (next + k), l = widenSixteen (leaving + k);
        storeSixteen (sum + k, _mm256_add_epi16 (s, _mm256_add_epi16 (_mm256_sub_epi16 (in, out), e)));
        storeSixteen (outSum + k, _mm256_add_epi16 (out, _mm256_sub_epi16 (n, l)));
        storeSixteen (inSum + k, _mm256_add_epi16 (in, _mm256_sub_epi16 (e, n)));
    }
    for (; k < lanes; ++k)
    {
        o[k] = (std::uint8_t) (sum[k] / divisor.d);
        sum[k] = (std::uint16_t) (sum[k] + inSum[k] - outSum[k] + entering[k]);
        outSum[k] = (std::uint16_t) (outSum[k] + next[k] - leaving[k]);
        inSum[k] = (std::uint16_t) (inSum[k] + entering[k] - next[k]);
    }
}

// The narrow form on AVX2: four rows across at a time, sixteen bytes of the columns a step.
TW_STACK_AVX2 void stackBlurNarrowAvx2 (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int r)
{
    const int w = destination.width, h = destination.height;
    const NarrowDivisor divisor ((r + 1) * (r + 1));
    const StackDivision divide ((r + 1) * (r + 1));
    StackRowRing ring (w, h, r, 3);
    std::vector<std::uint8_t> lines (((size_t) w + 2 * (size_t) r + 2) * 16);
    int across = 0;
    auto rowsUpTo = [&] (int k)
    {
        for (k = std::min (k, h - 1); across <= k;)
            if (across + 4 <= h)
            {
                const juce::uint32* in[4];
                std::uint8_t* out[4];
                for (int j = 0; j < 4; ++j)
                {
                    in[j] = source.getLinePointer (across + j);
                    out[j] = ring.row (across + j);
                }
                stackFourLinesAvx2 (in, out, w, r, reinterpret_cast<__m128i*> (lines.data()), divisor);
                across += 4;
            }
            else
            {
                stackLine (reinterpret_cast<const std::uint8_t*> (source.getLinePointer (across)), 4, w,
                           ring.row (across), 4, r, divide);
                ++across;
            }
    };

    const size_t lanes = (size_t) w * 4;
    std::vector<std::uint16_t> sum (lanes, 0), outSum (lanes, 0), inSum (lanes, 0);
    rowsUpTo (r);
    for (int i = -r; i <= r; ++i)
    {
        const std::uint8_t* p = ring.row (i);
        const int weight = r + 1 - std::abs (i);
        std::uint16_t* halfSum = i <= 0 ? outSum.data() : inSum.data();
        for (size_t k = 0; k < lanes; ++k)
        {
            sum[k] = (std::uint16_t) (sum[k] + weight * p[k]);
            halfSum[k] = (std::uint16_t) (halfSum[k] + p[k]);
        }
    }
    for (int y = 0; y < h; ++y)
    {
        rowsUpTo (y + r + 1);
        stackColumnsStepAvx2 (reinterpret_cast<std::uint8_t*> (destination.getLinePointer (y)), ring.row (y + r + 1),
                              ring.row (y + 1), ring.row (y - r), sum.data(), outSum.data(), inSum.data(), lanes,
                              divisor);
    }
}
#endif
} // namespace

void stackBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    if (! (radius >= 1.0f))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    const int r = (int) std::min (radius, 1.0e6f);
    const int w = destination.width, h = destination.height;
    if (w <= 0 || h <= 0)
        return;
        // The rows pass runs only a few rows ahead of the columns pass (see StackRowRing), so the
        // picture is read once and written once, and what lies between stays in the cache.
#if defined(__SSE2__)
    if (r <= narrowStackRadius && sxrows::hasAvx2())
    {
        stackBlurNarrowAvx2 (source, destination, r);
        return;
    }
#endif
    stackBlurPlain (source, destination, r);
}

//==============================================================================
void alphaWeightedBoxBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    const int r = (int) (radius + 0.5f);
    if (! (radius + 0.5f >= 1.0f))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = sxReadableSource (destination, source, copy);

    // Per column, then per window: sum of alpha and the sums of each colour times its alpha. All
    // whole numbers, so the means are exact; a pixel of alpha 0 adds nothing but its count.
    struct Sums
    {
        std::int64_t a = 0, r = 0, g = 0, b = 0;
        void add (juce::uint32 p, int sign) noexcept
        {
            const std::int64_t alpha = (std::int64_t) (p & 0xffu) * sign;
            a += alpha;
            r += alpha * ((p >> 8) & 0xffu);
            g += alpha * ((p >> 16) & 0xffu);
            b += alpha * (p >> 24);
        }
        void add (const Sums& s, int sign) noexcept
        {
            a += sign * s.a;
            r += sign * s.r;
            g += sign * s.g;
            b += sign * s.b;
        }
    };
    std::vector<Sums> column ((size_t) w);
    auto addRow = [&] (int row, int sign)
    {
        const juce::uint32* p = src->getLinePointer (row);
        for (int c = 0; c < w; ++c)
            column[(size_t) c].add (p[c], sign);
    };
    for (int row = 0; row <= r - 1 && row < h; ++row)
        addRow (row, 1);
    for (int y = 0; y < h; ++y)
    {
        if (y + r < h)
            addRow (y + r, 1);
        if (y - r - 1 >= 0)
            addRow (y - r - 1, -1);
        const int rows = std::min (y + r, h - 1) - std::max (y - r, 0) + 1;
        Sums window;
        for (int c = 0; c <= std::min (r - 1, w - 1); ++c)
            window.add (column[(size_t) c], 1);
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            if (x + r < w)
                window.add (column[(size_t) (x + r)], 1);
            if (x - r - 1 >= 0)
                window.add (column[(size_t) (x - r - 1)], -1);
            const int n = rows * (std::min (x + r, w - 1) - std::max (x - r, 0) + 1);
            if (window.a <= 0)
            {
                out[x] = 0;
                continue;
            }
            const auto alpha = (juce::uint32) (window.a / n);
            const auto red = (juce::uint32) (window.r / window.a);
            const auto green = (juce::uint32) (window.g / window.a);
            const auto blue = (juce::uint32) (window.b / window.a);
            out[x] = alpha | (red << 8) | (green << 16) | (blue << 24);
        }
    }
}

//==============================================================================
namespace
{
struct Step
{
    int dx, dy;
};

// The offsets of the n samples of a walk from (0, 0) towards (dx, dy) by Bresenham steps; the
// walk keeps its slope past the end point when n is longer.
std::vector<Step> motionWalk (int dx, int dy, int n)
{
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const bool xMajor = std::abs (dx) >= std::abs (dy);
    const int major = xMajor ? std::abs (dx) : std::abs (dy);
    const int minor = xMajor ? std::abs (dy) : std::abs (dx);
    std::vector<Step> walk ((size_t) std::max (n, 0));
    int x = 0, y = 0, error = 2 * minor - major;
    for (int k = 0; k < n; ++k)
    {
        if (k > 0)
        {
            while (error >= 0 && major > 0)
            {
                (xMajor ? y : x) += xMajor ? sy : sx;
                error -= 2 * major;
            }
            (xMajor ? x : y) += xMajor ? sx : sy;
            error += 2 * minor;
        }
        walk[(size_t) k] = { x, y };
    }
    return walk;
}
} // namespace

void motionBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float distance, float angle,
                 bool bothDirections)
{
    if (! (distance >= 1.0f))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    const int n = (int) std::min (distance, 1.0e6f);
    const int dx = (int) ((double) std::cos (angle) * n);
    const int dy = (int) ((double) std::sin (angle) * n);
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* src = sxReadableSource (destination, source, copy);

    const std::vector<Step> forward = motionWalk (dx, dy, n);
    const std::vector<Step> backward = bothDirections ? motionWalk (-dx, -dy, n) : std::vector<Step>();

    for (int y = 0; y < h; ++y)
    {
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            std::int64_t count = 0, a = 0, red = 0, green = 0, blue = 0;
            auto walk = [&] (const std::vector<Step>& steps)
            {
                for (const Step& s : steps)
                {
                    const int px = x + s.dx, py = y + s.dy;
                    if ((unsigned) px >= (unsigned) w || (unsigned) py >= (unsigned) h)
                        break;
                    const juce::uint32 p = src->getLinePointer (py)[px];
                    const std::int64_t alpha = p & 0xffu;
                    ++count;
                    a += alpha;
                    red += alpha * ((p >> 8) & 0xffu);
                    green += alpha * ((p >> 16) & 0xffu);
                    blue += alpha * (p >> 24);
                }
            };
            walk (forward);
            walk (backward);
            const auto alpha = (juce::uint32) (a / count);
            if (alpha == 0)
                out[x] &= 0xffffff00u;
            else
                out[x] = alpha | ((juce::uint32) (red / a) << 8) | ((juce::uint32) (green / a) << 16) |
                         ((juce::uint32) (blue / a) << 24);
        }
    }
}
