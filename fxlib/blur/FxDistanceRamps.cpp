#include "fxlib/blur/FxDistanceRamps.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

void maskEdgeRow (juce::uint8* out, const juce::uint8* above, const juce::uint8* centre, const juce::uint8* below,
                  int width)
{
    for (int i = 0; i < width; ++i)
    {
        bool edge = false;
        if (centre[i] >= 128)
        {
            const int from = std::max (i - 1, 0), to = std::min (i + 1, width - 1);
            for (int k = from; k <= to && ! edge; ++k)
                edge = above[k] < 128 || below[k] < 128 || (k != i && centre[k] < 128);
        }
        out[i] = edge ? 255 : 0;
    }
}

namespace
{
// The cone kernel for |dx| and |dy| in 0..r, one row per |dx|, with a column r + 1 of 0 for a
// column that has no edge pixel within reach.
class ConeTable
{
public:
    explicit ConeTable (int radius)
        : r (radius)
        , stride ((size_t) radius + 2)
        , entries ((size_t) (radius + 1) * stride, 0)
    {
        auto g = [] (int j) { return j == 0 ? 0.0 : j - 0.5; };
        const double rr = (double) r * (double) r;
        for (int dx = 0; dx <= r; ++dx)
            for (int dy = 0; dy <= r; ++dy)
            {
                const double u = (g (dx) * g (dx) + g (dy) * g (dy)) / rr;
                entries[(size_t) dx * stride + (size_t) dy] =
                    u < 1.0 ? (std::uint8_t) (int) ((1.0 - std::sqrt (u)) * 255.0) : 0;
            }
    }
    // dyOrBeyond in 0..r + 1.
    int at (int dx, int dyOrBeyond) const noexcept { return entries[(size_t) dx * stride + (size_t) dyOrBeyond]; }

private:
    int r;
    size_t stride;
    std::vector<std::uint8_t> entries;
};

// Edge flags of the w x h area of the mask, with the rule's treatment of the first and last rows:
// the row above row 0 is row 0 itself; a single row looks at itself above and below; the last of
// two or more rows repeats the flags of the row before it when the height exceeds r and has none
// otherwise.
std::unique_ptr<std::uint8_t[]> edgeFlags (const SxImageAlphaByte& mask, int w, int h, int r)
{
    // Every row is written below, so the array starts uncleared.
    std::unique_ptr<std::uint8_t[]> flags (new std::uint8_t[(size_t) w * (size_t) h]);
    auto flagRow = [&] (int y) { return flags.get() + (size_t) y * (size_t) w; };
    if (h == 1)
    {
        maskEdgeRow (flagRow (0), mask.getLinePointer (0), mask.getLinePointer (0), mask.getLinePointer (0), w);
        return flags;
    }
    for (int y = 0; y <= h - 2; ++y)
        maskEdgeRow (flagRow (y), mask.getLinePointer (std::max (y - 1, 0)), mask.getLinePointer (y),
                     mask.getLinePointer (y + 1), w);
    if (h > r)
        std::copy (flagRow (h - 2), flagRow (h - 2) + w, flagRow (h - 1));
    else
        std::fill (flagRow (h - 1), flagRow (h - 1) + w, (std::uint8_t) 0);
    return flags;
}

// destination = max(mask, ramp), through the profile when there is one, over the w x h area.
//
// The ramp is the largest cone entry over the edge pixels in reach. The cone never grows with |dy|,
// so in each column only the nearest edge pixel above or below counts: those distances (capped at
// r + 1, "none in reach") come from one sweep down and one up. A pixel then looks at columns
// x - d and x + d for d from the nearest column that has an edge in reach, and stops once the cone
// at (d, 0) cannot beat what it has, or cannot beat the mask value.
void rampInto (const SxImageAlphaByte& mask, SxImageAlphaByte& destination, int w, int h, int r,
               SxBevelCallback* profile)
{
    const ConeTable cone (r);
    const std::unique_ptr<std::uint8_t[]> flags = edgeFlags (mask, w, h, r);
    const int none = r + 1;

    std::unique_ptr<std::uint16_t[]> reach (new std::uint16_t[(size_t) w * (size_t) h]);
    {
        std::vector<std::uint16_t> run ((size_t) w, (std::uint16_t) none);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = (size_t) y * (size_t) w + (size_t) x;
                run[(size_t) x] = flags[i] != 0 ? 0 : (std::uint16_t) std::min (run[(size_t) x] + 1, none);
                reach[i] = run[(size_t) x];
            }
        std::fill (run.begin(), run.end(), (std::uint16_t) none);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = (size_t) y * (size_t) w + (size_t) x;
                run[(size_t) x] = flags[i] != 0 ? 0 : (std::uint16_t) std::min (run[(size_t) x] + 1, none);
                reach[i] = std::min (reach[i], run[(size_t) x]);
            }
    }

    std::vector<int> nearestColumn ((size_t) w);
    for (int y = 0; y < h; ++y)
    {
        const std::uint16_t* dy = reach.get() + (size_t) y * (size_t) w;
        // Distance to the nearest column with an edge pixel in reach, capped at r + 1.
        int gap = none;
        for (int x = 0; x < w; ++x)
        {
            gap = dy[x] <= r ? 0 : std::min (gap + 1, none);
            nearestColumn[(size_t) x] = gap;
        }
        gap = none;
        for (int x = w - 1; x >= 0; --x)
        {
            gap = dy[x] <= r ? 0 : std::min (gap + 1, none);
            nearestColumn[(size_t) x] = std::min (nearestColumn[(size_t) x], gap);
        }

        const juce::uint8* m = mask.getLinePointer (y);
        juce::uint8* out = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            int value = m[x];
            const int first = nearestColumn[(size_t) x];
            if (first <= r && cone.at (first, 0) > value)
            {
                int best = value;
                for (int d = first; d <= r && cone.at (d, 0) > best; ++d)
                {
                    if (x - d >= 0)
                        best = std::max (best, cone.at (d, dy[x - d]));
                    if (x + d < w)
                        best = std::max (best, cone.at (d, dy[x + d]));
                }
                value = best;
            }
            if (profile != nullptr)
            {
                float p = profile->bevelProfile ((float) value / 255.0f, (float) x, (float) y, 1.0f);
                p = p > 0.0f ? std::min (p, 1.0f) : 0.0f;
                value = (int) (p * 255.0f);
            }
            out[x] = (juce::uint8) value;
        }
    }
}

std::unique_ptr<SxImageAlphaByte> invertedCopy (const SxImageAlphaByte& source)
{
    auto copy = std::make_unique<SxImageAlphaByte> (source);
    const size_t n = (size_t) copy->width * (size_t) copy->height;
    for (size_t i = 0; i < n; ++i)
        copy->pixels[i] = (juce::uint8) (255 - copy->pixels[i]);
    return copy;
}

void invertArea (SxImageAlphaByte& image, int w, int h)
{
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* p = image.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            p[x] = (juce::uint8) (255 - p[x]);
    }
}

// The ramp of steps 1 to 5, before any final inversion: over the inverted copy for an inward ramp,
// over the source (or a copy of it when it is also the destination) for an outward one.
void rampSteps (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int w, int h, int r, bool outward,
                SxBevelCallback* profile)
{
    std::unique_ptr<SxImageAlphaByte> working;
    if (! outward)
        working = invertedCopy (source);
    const SxImageAlphaByte* mask = outward ? sxReadableSource (destination, source, working) : working.get();
    rampInto (*mask, destination, w, h, r, profile);
}
} // namespace

void distanceRampAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius, bool outward,
                        SxBevelCallback* profile)
{
    if (radius <= 0)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    rampSteps (source, destination, w, h, radius, outward, profile);
    if (! outward)
        invertArea (destination, w, h);
}

void distanceRampAlphaInside (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius, bool outward,
                              SxBevelCallback* profile)
{
    if (radius <= 0)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    // The mask that cuts the ramp to one side, taken before the destination (perhaps the source)
    // is written.
    std::unique_ptr<SxImageAlphaByte> side =
        outward ? invertedCopy (source) : std::make_unique<SxImageAlphaByte> (source);
    rampSteps (source, destination, w, h, radius, outward, profile);
    const FloatBox area (0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
    destination.multiplyByMask (*side, &area);
    if (! outward)
        invertArea (destination, w, h);
}

void profileMaskAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius,
                       SxBevelCallback* profile)
{
    if (radius <= 0)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    blurAlpha (source, destination, (float) radius);
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* p = destination.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            if (p[x] == 0)
                continue;
            if (profile == nullptr)
            {
                p[x] = 255;
                continue;
            }
            if (p[x] == 255)
                continue;
            // A profile is to stay within 0..1; a stray value is kept to the byte range.
            const float v = profile->bevelProfile ((float) p[x] / 255.0f, (float) x, (float) y, 1.0f) * 255.0f;
            p[x] = (juce::uint8) (v > 0.0f ? (int) std::min (v, 255.0f) : 0);
        }
    }
}
