/*
 * Covers a picture with strokes in one of three patterns: a grid of straight lines turned by
 * brightness, straight lines at random places, or a grid of curved stamps. A Scatter object
 * performs one run. Its pattern methods take numbered random draws, build a point list, sample a
 * colour and, for lines, the mask, and pass the result to finish, which sets up the brush on the
 * first stroke and drops faint ones. An unknown mode gives an empty list and leaves the brush
 * alone.
 */
#include "geometry/strokes/ScatterStrokes.h"
#include "geometry/paths/SxBezierCurve.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>

namespace
{
SxBezierPoint stampPoint (float ax, float ay, float h1x, float h1y, float h2x, float h2y)
{
    return { SxPoint (ax, ay), SxPoint (h1x, h1y), SxPoint (h2x, h2y) };
}

// The two stamp shapes, moved so that their centre is the origin (the curl also shrunk), so that a
// stamp turns and scales about the point it is laid at.
SxBezierCurve stampShape (int mode)
{
    SxBezierCurve shape;
    if (mode == 7)
        shape.mPoints = { stampPoint (50, 50, 50, 25, 75, 75), stampPoint (75, 75, 25, 50, 25, 100),
                          stampPoint (50, 100, 75, 50, 50, 125) };
    else
        shape.mPoints = { stampPoint (704, 158, 707, 207, 701, 109),
                          stampPoint (635, 158.27740478515625f, 633, 116, 638, 200) };
    const SxPoint centre = shape.getCentre();
    shape.translate (SxPoint (-centre.x, -centre.y));
    if (mode == 7)
        shape.rotateAndScale (0.0, shape.getCentre(), 0.75f);
    return shape;
}

// A mask byte, 255 without a mask; a point outside the mask reads 0, as if nothing were painted
// there (the middle of a hatching line can leave the picture).
int maskByteAt (const SxImageAlphaByte* mask, float x, float y) noexcept
{
    if (mask == nullptr)
        return 255;
    // Truncation toward zero puts -0.4 in column 0, hence the limit of -1. Written as a negated
    // test so that a NaN coordinate also returns 0 and never reaches the cast to int.
    if (! (x > -1.0f && y > -1.0f && x < (float) mask->width && y < (float) mask->height))
        return 0;
    return mask->getLinePointer ((int) y)[(int) x];
}

// The far edges count as inside, so x equal to the width passes here, although maskByteAt reads 0
// at the mask's own width.
bool insidePicture (const SxPoint& p, float w, float h) noexcept
{
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= w && p.y <= h;
}

class Scatter
{
public:
    // v is the share of a length left to chance: variation 0 gives 0.2 and variation 1 gives 0.9.
    // At variation 0.5 it is 0.55, so for draws from 0 to 1 a length of 100 varies between 45 and
    // 100.
    Scatter (const SxImageRgbaBytes& p, const SxImageAlphaByte* m, const SxScatterSettings& s, SxBrush& b,
             SxStrokeList& out)
        : picture (p)
        , mask (m)
        , settings (s)
        , brush (b)
        , strokes (out)
        , w ((float) p.width)
        , h ((float) p.height)
        , v (s.variation * 0.7f + 0.2f)
    {
    }

    void run()
    {
        switch (settings.mode)
        {
        case 0:
            forEachCell ([this] (float x, float y) { hatchCell (x, y); });
            break;
        case 1:
            for (int i = 0; i < settings.count; ++i)
                randomLine();
            break;
        case 7:
        case 9:
            // The stamp is prepared once, before the walk, and copied for each cell.
            shape = stampShape (settings.mode);
            forEachCell ([this] (float x, float y) { stampCell (x, y); });
            break;
        default:
            break;
        }
    }

private:
    // Draws are addressed by number and reading one does not advance n. A pattern method must add
    // as many as it used: the first hatch cell takes 1 to 3, the next 4 to 6.
    float draw (int offset) const { return randomFloatAt (n + offset, settings.seed); }

    // Calls cell for grid corners, column by column. For 400 x 100 and a count of 100, s is 10 and
    // the ratio 4, giving 40 columns 10 wide and, from 2.5, 2 rows 50 high. The walk starts half a
    // length outside the top left so that strokes also reach in over those edges: with length 40
    // it visits 42 columns and 3 rows. The visiting order decides which draws a cell gets.
    template <typename CellFn>
    void forEachCell (CellFn&& cell)
    {
        if (! (w > 0.0f && h > 0.0f))
            return;
        const float ratio = w / h;
        const float s = settings.count > 0 ? std::sqrt ((float) settings.count) : 0.0f;
        // The cap keeps the cast to int in range for extremely thin pictures, and the minimum of 1
        // avoids a division by zero when the count is 0 or less.
        const float cellW = w / (float) std::max ((int) std::min (s * ratio, 1.0e6f), 1);
        const float cellH = h / (float) std::max ((int) std::min (s / ratio, 1.0e6f), 1);
        const float start = -settings.length / 2.0f;
        // A step too small to move a coordinate that far out (a wild length on a thin picture)
        // would never end the walk.
        for (float x = start; x < w && x + cellW > x; x += cellW)
            for (float y = start; y < h && y + cellH > y; y += cellH)
                cell (x, y);
    }

    // Colour and brightness come from the jittered start of the line, the mask byte from its
    // middle.
    void hatchCell (float x, float y)
    {
        const float px = draw (1) * settings.size * v + x;
        const float py = draw (2) * settings.size * v + y;
        const juce::uint32 p = pixelUnder (picture, px, py);
        const int sum = sxpixel::byteOf (p, 1) + sxpixel::byteOf (p, 2) + sxpixel::byteOf (p, 3);
        const int brightness = (int) ((float) sum * 0.33333334f) & 0xff;
        // The angle settings work at half size: 360 stands for half a turn. Brightness 51 with
        // range 360 and offset 0 gives 72 / 360 * pi, which is 36 degrees.
        const float angle = ((float) brightness / 255.0f * settings.angleRange + settings.angleOffset) / 360.0f *
                            juce::MathConstants<float>::pi;
        const SxPoint d = unit (std::cos (angle), std::sin (angle));
        const float len = draw (3) * settings.length * v + (1.0f - v) * settings.length;
        n += 3;

        SxPointList line { SxPoint (px, py), SxPoint (px + d.x * len, py + d.y * len) };
        const int m = maskByteAt (mask, (line[0].x + line[1].x) / 2.0f, (line[0].y + line[1].y) / 2.0f);
        finish (line, settings.useImageColour ? p : settings.colour, m, true);
    }

    void randomLine()
    {
        // The inner cast snaps the start to a whole pixel.
        const float x1 = (float) (int) (draw (1) * w);
        const float y1 = (float) (int) (draw (2) * h);
        const double angle = (double) draw (3) * juce::MathConstants<double>::pi;
        const SxPoint d = unit ((float) std::cos (angle), (float) std::sin (angle));
        const float len = draw (4) * settings.length * v + (1.0f - v) * settings.length;
        n += 4;

        SxPointList line { SxPoint (x1, y1), SxPoint (x1 + d.x * len, y1 + d.y * len) };
        // Colour and mask are both read at the middle of the line or, if that has left the
        // picture, at the start when it is inside and otherwise at the end.
        SxPoint sample ((line[0].x + line[1].x) / 2.0f, (line[0].y + line[1].y) / 2.0f);
        if (! insidePicture (sample, w, h))
            sample = insidePicture (line[0], w, h) ? line[0] : line[1];
        const juce::uint32 colour =
            settings.useImageColour ? pixelUnder (picture, sample.x, sample.y) : settings.colour;
        finish (line, colour, maskByteAt (mask, sample.x, sample.y), true);
    }

    void stampCell (float x, float y)
    {
        const float px = draw (1) * settings.size * v + x;
        const float py = draw (2) * settings.size * v + y;
        const float angle = (float) ((double) draw (3) * juce::MathConstants<double>::twoPi);
        // For draws from 0 to 1, length 140 and variation 0.5 give a scale between 0.9 and 2.
        const float scale = (draw (4) * settings.length * v + (1.0f - v) * settings.length) / 70.0f;
        n += 4;

        SxBezierCurve copy (shape);
        const SxPoint at (px, py);
        // The shape is centred on the origin, so after this move its centre lies at the point it
        // is then turned and scaled about.
        copy.translate (at);
        copy.rotateAndScale (angle, at, scale);
        SxPointList line;
        copy.flatten (line, 20.0f);

        SxPoint sample = at;
        if (! insidePicture (sample, w, h) && ! line.empty())
            sample = insidePicture (line.front(), w, h) ? line.front() : line.back();
        const juce::uint32 colour =
            settings.useImageColour ? pixelUnder (picture, sample.x, sample.y) : settings.colour;
        // Stamps ignore the mask and have opacity 1.
        finish (line, colour, 255, false);
    }

    static SxPoint unit (float dx, float dy) noexcept
    {
        // Removes the rounding left by cos and sin; a zero vector is returned unchanged to avoid
        // dividing by zero.
        const float length = std::sqrt (dx * dx + dy * dy);
        return length > 0.0f ? SxPoint (dx / length, dy / length) : SxPoint (dx, dy);
    }

    // Every pattern ends here. The caller has already counted its draws, so dropping a stroke does
    // not shift the random numbers of later ones.
    void finish (SxPointList& line, juce::uint32 colour, int maskByte, bool masked)
    {
        const float opacity = masked && settings.opacityFromMask ? (float) maskByte / 255.0f : 1.0f;
        if (made++ == 0)
        {
            // The brush follows the first stroke made, even one that is dropped below.
            brush.diameter = settings.size;
            brush.opacity = opacity;
            brush.softness = 1.0f;
            brush.buildDab();
        }
        // 11 is the lowest alpha, and for lines the lowest mask byte, that is kept.
        if (sxpixel::alphaOf (colour) <= 10 || (masked && maskByte <= 10))
            return;
        SxStroke stroke (line, colour, opacity);
        stroke.mDiameter = settings.size;
        stroke.mSoftness = 1.0f;
        strokes.push_back (std::move (stroke));
    }

    // These refer to the caller's objects and own nothing, so a Scatter must not outlive the call
    // that makes it.
    const SxImageRgbaBytes& picture;
    const SxImageAlphaByte* mask;
    const SxScatterSettings& settings;
    SxBrush& brush;
    SxStrokeList& strokes;
    const float w, h, v;
    SxBezierCurve shape;
    // n counts the draws used so far; made counts strokes that reached finish, including dropped
    // ones.
    int n = 0;
    int made = 0;
};
} // namespace

void scatterStrokes (const SxImageRgbaBytes& picture, const SxImageAlphaByte* mask, const SxScatterSettings& settings,
                     SxBrush& brush, SxStrokeList& strokes)
{
    // Earlier strokes are discarded, so a caller combining sources has to scatter first.
    strokes.clear();
    Scatter (picture, mask, settings, brush, strokes).run();
}
