#include "fxlib/blur/FxRgbaBlurs.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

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
    const StackDivision divide ((r + 1) * (r + 1));

    // Rows into a whole intermediate picture first, so the source is read in full before the
    // destination (which may be the source) is written. Every pixel of it is written, so it is
    // taken uncleared from the pixel allocator.
    std::unique_ptr<SxImageRgbaBytes> rows (SxImageRgbaBytes::createUninitialised (w, h));
    if (rows == nullptr)
        throw std::bad_alloc();
    for (int y = 0; y < h; ++y)
        stackLine (reinterpret_cast<const std::uint8_t*> (source.getLinePointer (y)), 4, w,
                   reinterpret_cast<std::uint8_t*> (rows->getLinePointer (y)), 4, r, divide);

    // Columns: every column's running sums advance together one row at a time, so that the
    // rows are read in memory order.
    const size_t lanes = (size_t) w * 4;
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (rows->pixels);
    auto row = [&] (int k) { return bytes + (size_t) std::clamp (k, 0, h - 1) * lanes; };
    std::vector<int> sum (lanes, 0), outSum (lanes, 0), inSum (lanes, 0);
    for (int i = -r; i <= r; ++i)
    {
        const std::uint8_t* p = row (i);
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
        auto* o = reinterpret_cast<std::uint8_t*> (destination.getLinePointer (y));
        const std::uint8_t* entering = row (y + r + 1);
        const std::uint8_t* leaving = row (y - r);
        const std::uint8_t* next = row (y + 1);
        for (size_t k = 0; k < lanes; ++k)
        {
            o[k] = (std::uint8_t) divide (sum[k]);
            sum[k] += inSum[k] - outSum[k] + entering[k];
            outSum[k] += next[k] - leaving[k];
            inSum[k] += entering[k] - next[k];
        }
    }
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
