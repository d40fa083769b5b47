/*
 * Scatters short, soft-edged streaks over an image, more of them where a mask is brighter. A walk
 * over the pixels decides by a keyed random draw whether a streak starts there, then gives it a
 * colour and two jittered ends and hands it to the segment painter. The painter blends straight
 * into the image, so later streaks lie over earlier ones in row order. The draws use the constant
 * seed 0, so the same sizes, mask and settings give the same streaks.
 */
#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cmath>

namespace
{
// trunc(v) of a pixel bound, kept inside -1 .. limit + 1 so a far-away segment converts safely.
int streakBound (float v, int limit) noexcept
{
    // Negated so that NaN also ends up at -1 instead of reaching the integer conversion.
    if (! (v > -1.0f))
        return -1;
    if (v > (float) limit + 1.0f)
        return limit + 1;
    return (int) v;
}
} // namespace

void SxImageRgbaBytes::scatterStreaks (const SxImageRgbaBytes* colorSource, const SxImageAlphaByte& mask, float spacing,
                                       float spread, bool useSourceColors, juce::uint32 color, float streakWidth,
                                       float scale)
{
    // Chance at a full mask byte: spacing 10 and scale 1 give 0.01, about one streak per 100
    // pixels; a byte of 51 gives a fifth of that.
    const float chance = (1.0f / spacing) * (1.0f / spacing) / scale;
    const float s = spread * scale;
    const bool fromSource =
        useSourceColors && colorSource != nullptr && colorSource->width > 0 && colorSource->height > 0;
    const float kx = fromSource ? (float) colorSource->width / (float) this->width : 1.0f;
    const float ky = fromSource ? (float) colorSource->height / (float) this->height : 1.0f;
    const bool sameSize = kx == 1.0f && ky == 1.0f;
    // The mask is not stretched: pixels outside its overlap with the image start no streak.
    const int rows = std::min (this->height, mask.height), columns = std::min (this->width, mask.width);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const int m = mask.getLinePointer (y)[x];
            if (m == 0)
                continue;
            // The height, not the width, makes the pixel's key; kept so that streaks stay where
            // they always were.
            const int o = y * this->height + x;
            if (! ((float) m * chance / 255.0f > randomFloatAt (o, 0)))
                continue;
            // For draws in 0 .. 1 each end stays within s / 2 of the pixel on both axes. The key
            // offsets fix the look: changing one moves the streaks.
            const float y1 = (randomFloatAt (o + 3, 0) - 0.5f) * s + (float) y;
            const float x1 = (randomFloatAt (o + 1, 0) - 0.5f) * s + (float) x;
            const float y2 = (randomFloatAt (o + 4, 0) - 0.5f) * s + (float) y;
            const float x2 = (randomFloatAt (o + 2, 0) - 0.5f) * s + (float) x;
            juce::uint32 c = color;
            if (fromSource)
            {
                if (sameSize)
                    c = colorSource->getPixel (x, y);
                else
                    c = colorSource->getPixel (juce::jlimit (0, colorSource->width - 1, (int) ((float) x * kx)),
                                               juce::jlimit (0, colorSource->height - 1, (int) ((float) y * ky)));
            }
            drawSoftSegment (c, x1, y1, streakWidth, 1.0f, x2, y2, streakWidth, 1.0f, scale);
        }
}

void SxImageRgbaBytes::drawSoftSegment (const juce::uint32& color, float x1, float y1, float width1, float opacity1,
                                        float x2, float y2, float width2, float opacity2, float minWidth)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt (dx * dx + dy * dy);
    // Coinciding ends have no direction: nothing to draw (and nothing to divide by).
    if (! (len > 0.0f) || ! std::isfinite (len))
        return;
    const float ux = dx / len, uy = dy / len;
    const float startCap = width1 < 0.01f ? 100.0f : 1.0f / width1;
    const float endCap = width2 < 0.01f ? 100.0f : 1.0f / width2;
    const float r = std::max (minWidth, std::max (width1, width2));
    // A segment wholly off one side leaves an empty range: past the right edge, left is width + 1
    // while right is width - 1.
    const int left = std::max (streakBound (std::min (x1, x2) - r, this->width), 0);
    const int right = std::min (streakBound (std::max (x1, x2) + r, this->width), this->width - 1);
    const int top = std::max (streakBound (std::min (y1, y2) - r, this->height), 0);
    const int bottom = std::min (streakBound (std::max (y1, y2) + r, this->height), this->height - 1);
    for (int y = top; y <= bottom; ++y)
    {
        juce::uint32* row = getLinePointer (y);
        for (int x = left; x <= right; ++x)
        {
            const float px = (float) x - x1, py = (float) y - y1;
            // From (0, 0) to (10, 0), pixel (4, 1) has along 4, across 1 and f 0.4.
            const float along = px * ux + py * uy;
            const float across = py * ux - px * uy;
            const float f = along / len;
            float w = width1 + (width2 - width1) * f;
            float o = opacity1 + (opacity2 - opacity1) * f;
            // Too thin a line is widened but fades in proportion: width 0.5 with minimum 1 is
            // drawn at width 1 and half the opacity.
            if (w < minWidth)
            {
                o = o * w / minWidth;
                w = minWidth;
            }
            // A width of zero (minimum width zero too) covers nothing.
            if (! (w > 0.0f))
                continue;
            const float a = std::fabs (across / w);
            if (! (a < 1.0f) || ! (o > 0.0f))
                continue;
            // Between the ends e stays 0; beyond them it grows with distance over that end's
            // width, which rounds the cap. It is negative before the start, so the squared sum
            // does the cutting there.
            float e = 0.0f;
            if (along < 0.0f)
                e = along * startCap;
            else if (along > len)
                e = (along - len) * endCap;
            if (! (e < 1.0f) || ! (e * e + a * a < 1.0f))
                continue;
            // Fades linearly from the centre line: a of 0.5 at full opacity gives 127.5, cut to
            // 127.
            const float coverage = (1.0f - std::sqrt (e * e + a * a)) * 255.0f * o;
            const auto c = (juce::uint8) (coverage >= 255.0f ? 255 : (int) coverage);
            if (c != 0)
                blendColorOverPixel (reinterpret_cast<juce::uint8*> (row + x), color, (float) c / 255.0f);
        }
    }
}
