/*
 * Finds and fills connected areas of pixels with one scanline flood fill, which callers shape
 * through small functions: which pixel joins, how it is marked, and what to note about rows and
 * columns. Marking a pixel must make it stop qualifying, since the fill keeps no visited list of
 * its own. The wand raises selection bytes, the region fills write labels or soft values and grow
 * a box. Tracing scans a mask row by row and starts a labelling fill at each unlabelled pixel that
 * qualifies; simplification runs that trace on a copy and replaces the caller's mask only on
 * success.
 */
#include "fxlib/FxMaskRegions.h"
#include "imagecore/pixels/MedianFilter.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
struct FillPoint
{
    int x, y;
};

// The scanline flood fill the three fills share. takes (x, y) says whether a pixel joins (its
// state may change as the fill goes on), mark (x, y) makes it join; row (y) sees every popped row
// and joined (x, rightward) every pixel that joins. Each popped point scans right from itself and,
// when it joined, left from the pixel before it; above and below, the first pixel of every run
// that would join is pushed. A start pixel that does not join ends its scan there, so a fill
// started outside a region leaves the region alone.
template <typename Takes, typename Mark, typename Row, typename Joined>
void scanlineFill (int width, int height, int x, int y, juce::int64 popLimit, Takes&& takes, Mark&& mark, Row&& row,
                   Joined&& joined)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::vector<FillPoint> stack;
    stack.push_back ({ x, y });
    juce::int64 pops = 0;

    // Walks from one pixel in one direction until a pixel does not join, and returns how many did.
    // Joining is tested before marking, and the neighbours above and below are tested as they
    // stand at that moment. The run flags are local to one walk, so a run above the start point
    // can be pushed by both the right and the left walk; the point popped later no longer
    // qualifies and its walk ends at once.
    const auto scan = [&] (int from, int py, int step)
    {
        bool runAbove = false, runBelow = false;
        int count = 0;
        for (int px = from; px >= 0 && px < width && takes (px, py); px += step, ++count)
        {
            mark (px, py);
            joined (px, step > 0);
            if (py > 0)
            {
                const bool t = takes (px, py - 1);
                if (t && ! runAbove)
                    stack.push_back ({ px, py - 1 });
                runAbove = t;
            }
            if (py < height - 1)
            {
                const bool t = takes (px, py + 1);
                if (t && ! runBelow)
                    stack.push_back ({ px, py + 1 });
                runBelow = t;
            }
        }
        return count;
    };

    // Points that turn out to be already filled count as pops too. When the limit is reached, the
    // points still on the stack are dropped and the pixels filled so far stay marked, so the
    // region may be incomplete.
    while (! stack.empty() && pops < popLimit)
    {
        const FillPoint p = stack.back();
        stack.pop_back();
        ++pops;
        row (p.y);
        // The left walk starts one pixel over because the right walk has already marked the point
        // itself; started on it, the walk would stop immediately.
        if (scan (p.x, p.y, 1) > 0 && p.x > 0)
            scan (p.x - 1, p.y, -1);
    }
}

// The scanline fill from (x, y) over a w x h mask with the pop limit the two region fills share,
// box growing from the start pixel over every row popped and every pixel that joins.
template <typename Takes, typename Mark>
void fillRegionInBox (int width, int height, int x, int y, FloatBox& box, Takes&& takes, Mark&& mark)
{
    // The box must already hold the start pixel. A pushed point lies directly above or below a
    // joined pixel, so its column is inside the box already, and it is enough that right walks
    // extend the right edge and left walks the left edge. The product is taken in 64 bits so that
    // large masks do not overflow it.
    scanlineFill (
        width, height, x, y, (juce::int64) width * height - 1, takes, mark,
        [&] (int py)
        {
            box.top = std::min (box.top, (float) py);
            box.bottom = std::max (box.bottom, (float) py);
        },
        [&] (int px, bool rightward)
        {
            if (rightward)
                box.right = std::max (box.right, (float) px);
            else
                box.left = std::min (box.left, (float) px);
        });
}

juce::uint8 polygonFillByte (float value) noexcept
{
    // Values up to 1 are fractions and larger ones are bytes: 0.5 gives 127, 1 gives 255, but 2
    // gives 2. The negated test below turns NaN into 0 along with negative values.
    const float v = value <= 1.0f ? value * 255.0f : value;
    if (! (v > 0.0f))
        return 0;
    return (juce::uint8) (int) std::min (v, 255.0f);
}
} // namespace

void SxImageAlphaByte::fillPointListPolygon (SxPointList& points, float value)
{
    points.fillPolygon (*this, polygonFillByte (value));
}

void magicWandSelect (const SxImageRgbaBytes& image, SxImageAlphaByte& selection, const SxPoint& seed, int toleranceRed,
                      int toleranceGreen, int toleranceBlue, int toleranceAlpha)
{
    // The casts truncate toward 0, so a seed at -0.5 lands on pixel 0 and is accepted. The size
    // check also guards the lambdas below, which index both pixel arrays directly.
    const int sx = (int) seed.x, sy = (int) seed.y;
    if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height || selection.width != image.width ||
        selection.height != image.height)
        return;
    const juce::uint32 s = image.getPixel (sx, sy);
    // One table per byte of the pixel word, in memory order: alpha, red, green, blue.
    const int tolerances[4] = { toleranceAlpha, toleranceRed, toleranceGreen, toleranceBlue };
    float tables[4][256];
    for (int c = 0; c < 4; ++c)
    {
        const float t = tolerances[c] == 0 ? 0.0001f : (float) tolerances[c];
        const int sc = (int) ((s >> (8 * c)) & 0xffu);
        for (int v = 0; v < 256; ++v)
        {
            const float d = (float) (v - sc) / t;
            tables[c][v] = d * d;
        }
    }
    const auto value = [&] (int x, int y)
    {
        const juce::uint32 p = image.pixels[(size_t) y * (size_t) image.width + (size_t) x];
        const float sum =
            tables[0][p & 0xffu] + tables[1][(p >> 8) & 0xffu] + tables[2][(p >> 16) & 0xffu] + tables[3][p >> 24];
        // Beyond a distance of 1 the value is negative and never raises a byte; the cap keeps the
        // product of far colours inside an int.
        if (! (sum <= 4.0f))
            return -1;
        // With all tolerances 20, a pixel 10 levels off in red alone lies at distance 0.5 and gets
        // 127; the seed itself gets 255.
        return (int) (255.0f - std::sqrt (sum) * 255.0f);
    };
    const auto at = [&] (int x, int y) -> juce::uint8&
    { return selection.pixels[(size_t) y * (size_t) selection.width + (size_t) x]; };
    // A marked pixel equals its value and so fails the strict test, which ends the fill. A pixel
    // already selected at least as strongly also blocks the spread, so a seed whose selection byte
    // is 255 changes nothing. Marked values lie in 1..255, since a byte is never below a value of
    // 0 or less, and the cast loses nothing.
    scanlineFill (
        image.width, image.height, sx, sy, kMagicWandPopLimit,
        [&] (int x, int y) { return (int) at (x, y) < value (x, y); },
        [&] (int x, int y) { at (x, y) = (juce::uint8) value (x, y); }, [] (int) {}, [] (int, bool) {});
}

void floodFillRegion (const SxImageAlphaByte& mask, Plane16& labels, int threshold, FloatBox& box, int x, int y,
                      int label)
{
    box = { (float) x, (float) y, (float) x, (float) y };
    if (labels.width != mask.width || labels.height != mask.height)
        return;
    const int width = mask.width;
    const auto index = [width] (int px, int py) { return (size_t) py * (size_t) width + (size_t) px; };
    // Labels are 16 bits wide and 0 means unvisited, so a label must not be 0 or a multiple of
    // 65536; pixels marked with that would go on qualifying.
    const auto mark = (std::uint16_t) label;
    fillRegionInBox (
        width, mask.height, x, y, box,
        [&] (int px, int py)
        { return (int) mask.pixels[index (px, py)] >= threshold && labels.data[index (px, py)] == 0; },
        [&] (int px, int py) { labels.data[index (px, py)] = mark; });
}

void floodFillSoftRegion (const SxImageAlphaByte& mask, SxImageAlphaByte& output, int threshold, FloatBox& box, int x,
                          int y)
{
    box = { (float) x, (float) y, (float) x, (float) y };
    if (output.width != mask.width || output.height != mask.height)
        return;
    const int width = mask.width;
    const auto index = [width] (int px, int py) { return (size_t) py * (size_t) width + (size_t) px; };
    const auto softValue = [threshold] (int v) -> juce::uint8
    {
        if (threshold >= 255)
            return 255;
        // At threshold 100 a mask byte of 100 becomes 1, 177 becomes 127 and 255 stays 255. The
        // added 1 keeps the weakest member off 0, the value the fill reads as not yet visited.
        const auto w = (juce::uint8) (int) ((float) (v - threshold) / (float) (255 - threshold) * 255.0f);
        return w == 255 ? (juce::uint8) 255 : (juce::uint8) (w + 1);
    };
    fillRegionInBox (
        width, mask.height, x, y, box,
        [&] (int px, int py)
        { return (int) mask.pixels[index (px, py)] >= threshold && output.pixels[index (px, py)] == 0; },
        [&] (int px, int py) { output.pixels[index (px, py)] = softValue (mask.pixels[index (px, py)]); });
}

void traceMaskRegions (const SxImageAlphaByte& mask, Plane16* labels, std::vector<FloatBox>& regions,
                       SxPointList& seeds, juce::uint8 threshold, bool connected, const FloatBox* area)
{
    if (mask.width <= 0 || mask.height <= 0)
        return;
    if (labels != nullptr && (labels->width != mask.width || labels->height != mask.height))
        labels = nullptr;
    if (labels != nullptr)
        std::fill (labels->data, labels->data + (size_t) labels->width * (size_t) labels->height, (std::uint16_t) 0);

    int left = 0, top = 0, right = mask.width - 1, bottom = mask.height - 1;
    if (area != nullptr)
    {
        // The low and high edges have different ranges so that an area wholly outside gives empty
        // loops: in a mask 100 wide, an area starting at 150 gets left 100 and right 99. Clamping
        // before the cast keeps huge floats within the range of int.
        const auto edge = [] (float v, int low, int high) { return (int) std::clamp (v, (float) low, (float) high); };
        left = edge (area->left, 0, mask.width);
        top = edge (area->top, 0, mask.height);
        right = edge (area->right, -1, mask.width - 1);
        bottom = edge (area->bottom, -1, mask.height - 1);
    }

    // Without connectivity no seeds are added, and the box limit is not consulted.
    if (! connected)
    {
        FloatBox box = FloatBox::empty();
        bool any = false;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (mask.pixels[(size_t) y * (size_t) mask.width + (size_t) x] >= threshold)
                {
                    if (labels != nullptr)
                        labels->data[(size_t) y * (size_t) mask.width + (size_t) x] = 1;
                    box.left = std::min (box.left, (float) x);
                    box.top = std::min (box.top, (float) y);
                    box.right = std::max (box.right, (float) x);
                    box.bottom = std::max (box.bottom, (float) y);
                    any = true;
                }
        if (any)
            regions.push_back (box);
        return;
    }

    std::unique_ptr<Plane16> temporary;
    if (labels == nullptr)
    {
        // The labels also serve as the visited marks, so the connected trace needs a plane even
        // when the caller wants none.
        temporary = std::make_unique<Plane16> (mask.width, mask.height);
        labels = temporary.get();
    }
    int next = 1;
    for (int y = top; y <= bottom; ++y)
    {
        const juce::uint8* row = mask.getLinePointer (y);
        const std::uint16_t* labelRow = labels->getLinePointer (y);
        for (int x = left; x <= right; ++x)
        {
            if (row[x] < threshold || labelRow[x] != 0)
                continue;
            // Boxes the list held on entry count toward the limit as well. The test comes before
            // the fill, so a region past the limit is left unlabelled.
            if (regions.size() >= (size_t) kMaskRegionLimit)
                return;
            FloatBox box;
            // The fill sees the whole mask, not the area: a region that starts inside the area is
            // labelled, and its box grown, beyond the area's edges. Its labels show up in labelRow
            // at once, so the scan skips the rest of the region.
            floodFillRegion (mask, *labels, threshold, box, x, y, next++);
            regions.push_back (box);
            seeds.push_back (SxPoint ((float) x, (float) y));
        }
    }
}

bool simplifyMaskRegions (SxImageAlphaByte& mask, int maxRegions)
{
    if (mask.width <= 0 || mask.height <= 0)
        return false;
    SxImageAlphaByte copy (mask);
    copy.posterize (2);
    // White to every edge means the shape is the background: its holes are the regions.
    const FloatBox bounds = copy.getBoundsAboveThreshold (200);
    // Only the bounds are compared, so a white cross that touches all four edges is inverted too.
    if (bounds.left == 0.0f && bounds.top == 0.0f && bounds.right == (float) (mask.width - 1) &&
        bounds.bottom == (float) (mask.height - 1))
        copy.invert (nullptr);

    Plane16 labels (mask.width, mask.height);
    std::vector<FloatBox> regions;
    SxPointList seeds;
    traceMaskRegions (copy, &labels, regions, seeds, 200, true, nullptr);
    // A negative maxRegions is raised to 0 first, as the cast to size_t would turn it into a huge
    // limit. The trace stops at kMaskRegionLimit boxes, so a maxRegions of 1000 or more is never
    // exceeded.
    if (regions.size() > (size_t) std::max (maxRegions, 0))
    {
        // Five pixels for each 1024 of the longer side: 2048 gives 10, and sides under 205 give 0.
        const int radius = (int) ((float) std::max (mask.width, mask.height) * 0.0009765625f * 5.0f);
        medianFilterAlpha (copy, copy, radius);
        // The trace appends to both lists, so the first pass's regions would be counted again
        // without this; the labels it clears itself.
        regions.clear();
        seeds.clear();
        traceMaskRegions (copy, &labels, regions, seeds, 200, true, nullptr);
    }
    if (regions.empty() || regions.size() > (size_t) std::max (maxRegions, 0))
        return false;
    mask.copyFrom (copy);
    return true;
}
