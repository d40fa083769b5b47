#include "geometry/strokes/StrokeRenderers.h"
#include "geometry/PixelCompositing.h"
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
void respaceStrokes (SxStrokeList& strokes, float spacing)
{
    // A spacing of zero (or NaN) would ask for endless points.
    if (! (spacing > 0.0f))
        return;
    for (auto& stroke : strokes)
        if (! stroke.mLine.empty())
            stroke.mLine = stroke.mLine.resamplePointList (spacing);
}

// Calls dab (i, fade) for every point of a stroke that gets a dab. A point is skipped only when it
// repeats the previous point exactly (both x and y), so horizontal and vertical strokes draw;
// point 0 is compared with itself, so it gets no dab unless it is the only point.
template <typename DabFn>
void forEachStrokeDab (const SxPointList& line, DabFn&& dab)
{
    const size_t n = line.size();
    if (n == 0)
        return;
    if (n == 1)
    {
        dab ((size_t) 0, 1.0f);
        return;
    }
    const size_t half = (size_t) ((float) n * 0.5f);
    const SxPoint* previous = &line[0];
    for (size_t i = 0; i < n; ++i)
    {
        float fade = 1.0f;
        if (i > half)
        {
            const float f = 1.0f - (float) (i - half) / (float) (n - half);
            fade = f * f;
        }
        const SxPoint& p = line[i];
        if (p.x != previous->x || p.y != previous->y)
            dab (i, fade);
        previous = &p;
    }
}

// The renderers' common road: a copy of the image, the strokes reordered and (with resample)
// respaced every brush diameter * 0.0405 pixels, then dab (copy, stroke, i, fade) for every point
// forEachStrokeDab picks. Returns the copy for the caller to finish and composite.
template <typename DabFn>
std::unique_ptr<SxImageRgbaBytes> drawStrokesOnCopy (const SxImageRgbaBytes& image, SxStrokeList& strokes,
                                                     const SxBrush& brush, bool resample, DabFn&& dab)
{
    std::unique_ptr<SxImageRgbaBytes> work (image.clone());
    reorderStrokes (strokes);
    if (resample)
        respaceStrokes (strokes, brush.diameter * 0.135f * 0.3f);
    for (const auto& stroke : strokes)
        forEachStrokeDab (stroke.mLine, [&] (size_t i, float fade) { dab (*work, stroke, i, fade); });
    return work;
}

template <typename PixelFn>
void forEachRendererDabPixel (SxImageRgbaBytes& image, const SxImageAlphaByte& dab, const SxPoint& point, PixelFn&& fn)
{
    const auto p = sxdab::placeRendererDab (point, dab.width, dab.height, image.width, image.height);
    for (int y = p.y0; y <= p.y1; ++y)
    {
        const juce::uint8* dabRow = dab.getLinePointer (y - p.top) - p.left;
        juce::uint32* row = image.getLinePointer (y);
        for (int x = p.x0; x <= p.x1; ++x)
            if (const int d = dabRow[x])
                fn (reinterpret_cast<juce::uint8*> (row + x), x, y, d);
    }
}

struct FloodBox
{
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    void reset (int x, int y) noexcept { minX = maxX = x, minY = maxY = y; }
    void add (int x, int y) noexcept
    {
        minX = std::min (minX, x), maxX = std::max (maxX, x);
        minY = std::min (minY, y), maxY = std::max (maxY, y);
    }
};

// Bresenham's walk from (a, b) until a reaches aEnd, a the axis of the longer span: false as soon
// as bright (a, b) fails on a visited pixel; the end pixel itself is not visited.
template <typename Bright>
bool walkLineMajor (int a, int b, int aEnd, int aSpan, int bSpan, int aStep, int bStep, Bright&& bright)
{
    int e = 2 * bSpan - aSpan;
    for (; a != aEnd; a += aStep)
    {
        if (! bright (a, b))
            return false;
        if (e >= 0)
        {
            b += bStep;
            e -= 2 * aSpan;
        }
        e += 2 * bSpan;
    }
    return true;
}

// trunc(|v|) of a distance, saturated far beyond any image.
int truncDistance (float v) noexcept
{
    const float a = std::fabs (v);
    return a < 1.0e9f ? (int) a : 1000000000;
}
} // namespace

int rotatedDabIndex (double angle) noexcept
{
    const double degrees = angle / (2.0 * juce::MathConstants<double>::pi) * 360.0;
    if (! (degrees > -1.0e9 && degrees < 1.0e9))
        return 0;
    int k = (int) degrees;
    if (k < 0)
        k += 360;
    else if (k >= 360)
        k -= 360;
    return juce::jlimit (0, 359, k);
}

const SxImageAlphaByte& dabAtAngle (SxBrush& brush, float angle, const SxRotatedDabs* table)
{
    const SxImageAlphaByte* dab = nullptr;
    if (table != nullptr && table->size() == 360)
        dab = (*table)[(size_t) rotatedDabIndex ((double) angle)];
    return dab != nullptr ? *dab : *brush.getScaledDab (1.0f);
}

void stampPencilDab (SxImageRgbaBytes& image, const SxPoint& point, juce::uint32 colour, SxBrush& brush, float opacity,
                     const SxImageAlphaByte* texture, float textureAmount)
{
    const SxImageAlphaByte& dab = *brush.getScaledDab (1.0f);
    const bool textured = texture != nullptr && texture->width > 0 && texture->height > 0;
    const float perUnit = opacity * 1.53787e-5f;
    forEachRendererDabPixel (image, dab, point,
                             [&] (juce::uint8* pixel, int x, int y, int d)
                             {
                                 int t = 255;
                                 if (textured)
                                 {
                                     const int b = texture->getLinePointer (y % texture->height)[x % texture->width];
                                     t = sxpixel::truncToByte ((float) b * (textureAmount + 0.15f));
                                 }
                                 blendColorOverPixel (pixel, colour, (float) ((double) (t * d) * (double) perUnit));
                             });
}

void stampBrushDabAtAngle (SxImageRgbaBytes& image, const SxPoint& point, juce::uint32 colour, SxBrush& brush,
                           float angle, float opacity, const SxRotatedDabs* table)
{
    forEachRendererDabPixel (image, dabAtAngle (brush, angle, table), point,
                             [&] (juce::uint8* pixel, int, int, int d)
                             { blendColorOverPixel (pixel, colour, (float) d * opacity / 255.0f); });
}

void renderPencilStrokes (SxImageRgbaBytes& image, SxStrokeList strokes, SxBrush& brush, float textureAmount,
                          const SxImageAlphaByte* texture, float textureScale, bool resample)
{
    if (strokes.empty())
        return;
    const auto work = drawStrokesOnCopy (
        image, strokes, brush, resample,
        [&] (SxImageRgbaBytes& copy, const SxStroke& stroke, size_t i, float fade)
        { stampPencilDab (copy, stroke.mLine[i], stroke.mColor, brush, stroke.mOpacity * fade, nullptr, 0.0f); });
    if (texture != nullptr)
        applyTextureThresholdToAlpha (*work, *work, *texture, textureScale, textureAmount * 0.75f, true);
    image.compositeOver (*work, nullptr);
}

void renderBrushStrokes (SxImageRgbaBytes& image, SxStrokeList strokes, SxBrush& brush, bool resample)
{
    if (strokes.empty())
        return;
    const auto work =
        drawStrokesOnCopy (image, strokes, brush, resample,
                           [&] (SxImageRgbaBytes& copy, const SxStroke& stroke, size_t i, float) {
                               stampBrushDabAtAngle (copy, stroke.mLine[i], stroke.mColor, brush, 0.0f, 1.0f, nullptr);
                           });
    image.compositeOver (*work, nullptr);
}

bool isLineAboveThreshold (const SxPoint& from, const SxPoint& to, int threshold, const SxImageAlphaByte& mask)
{
    const auto bright = [&] (int x, int y)
    { return x >= 0 && y >= 0 && x < mask.width && y < mask.height && mask.getLinePointer (y)[x] >= threshold; };
    const auto coordinate = [] (float v) { return (int) juce::jlimit (-1.0e8f, 1.0e8f, std::isnan (v) ? -1.0f : v); };
    const int x = coordinate (from.x), y = coordinate (from.y);
    const int x1 = coordinate (to.x), y1 = coordinate (to.y);
    const int ax = std::abs (x1 - x), ay = std::abs (y1 - y);
    const int sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;
    // Bresenham's walk along the longer axis (x on a tie); the shorter one is handed to the walk
    // second, so the walk along y reads the mask with its coordinates swapped back.
    const bool walked = ax >= ay
                            ? walkLineMajor (x, y, x1, ax, ay, sx, sy, bright)
                            : walkLineMajor (y, x, y1, ay, ax, sy, sx, [&] (int b, int a) { return bright (a, b); });
    return walked && bright (x1, y1);
}

void findMaskLineSegments (const SxImageAlphaByte& mask, std::vector<SxSegment>& out, float minLength, float maxLength,
                           float gridStep, float floodStep)
{
    const int width = mask.width, height = mask.height;
    // A flood that cannot move (or moves by a wild step) would find nothing anyway.
    if (width <= 0 || height <= 0 || ! (floodStep > 0.0f) || ! (floodStep < 1.0e6f) || ! (maxLength < 1.0e6f))
        return;
    SxImageAlphaByte visited (width, height), used (width, height);
    // The queue grows as the flood needs: a fixed size of maxLength^3 is too small for short
    // lengths, where a flood reaches past its bound before it stops.
    std::vector<SxPoint> queue;
    const int rMax = (int) std::max (0.0f, maxLength * 0.7f);
    const int rMin = (int) std::max (0.0f, minLength * 0.7f);
    const int step = gridStep >= 1.0f ? (int) std::min (gridStep, 1.0e6f) : 1;
    FloodBox box;
    const auto maskAt = [&mask] (int x, int y) { return mask.getLinePointer (y)[x]; };

    for (int x0 = 0; x0 < width; x0 += step)
        for (int y0 = 0; y0 < height; y0 += step)
        {
            if (maskAt (x0, y0) <= 100 || used.getLinePointer (y0)[x0] != 0)
                continue;
            for (int y = box.minY; y <= box.maxY; ++y)
                std::fill (visited.getLinePointer (y) + box.minX, visited.getLinePointer (y) + box.maxX + 1,
                           (juce::uint8) 0);
            const SxPoint seed ((float) x0, (float) y0);
            queue.clear();
            queue.push_back (seed);
            visited.getLinePointer (y0)[x0] = 255;
            box.reset (x0, y0);
            bool found = false;
            SxPoint best;
            int bestScore = 0;

            const auto tryQueue = [&] (float nx, float ny)
            {
                const int ix = (int) nx, iy = (int) ny;
                if (visited.getLinePointer (iy)[ix] == 255 || maskAt (ix, iy) <= 100)
                    return;
                queue.emplace_back (nx, ny);
                visited.getLinePointer (iy)[ix] = 255;
                box.add (ix, iy);
            };
            for (size_t head = 0; head < queue.size(); ++head)
            {
                const SxPoint q = queue[head];
                const int dx = truncDistance (q.x - seed.x), dy = truncDistance (q.y - seed.y);
                if (dx > rMax || dy > rMax)
                    break;
                if ((dx > rMin || dy > rMin) && dx < rMax && dy < rMax && dx + dy > bestScore &&
                    isLineAboveThreshold (seed, q, 100, mask))
                {
                    best = q;
                    bestScore = dx + dy;
                    found = true;
                }
                if (q.x - floodStep >= 0.0f)
                    tryQueue (q.x - floodStep, q.y);
                if (q.y - floodStep >= 0.0f)
                    tryQueue (q.x, q.y - floodStep);
                if (q.x + floodStep < (float) width)
                    tryQueue (q.x + floodStep, q.y);
                if (q.y + floodStep < (float) height)
                    tryQueue (q.x, q.y + floodStep);
            }
            if (found)
            {
                out.emplace_back (seed, best);
                used.drawLine (seed, best, 255);
            }
        }
}
