/*
 * Paints strokes into an image through a colour patch that is carried from dab to dab.
 * renderPaintPickupStrokes prepares one dab shape and walks the points; stampPaintPickupDab blends
 * image into patch and patch into image, pixel by pixel, through the mixing tables that are built
 * on first use. The patch links the dabs of a stroke and the image is changed in place, so dabs
 * and strokes must run in order: later ones pick up what earlier ones left.
 */
#include "geometry/strokes/WetPaint.h"
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
// The tables are indexed as i * 256 + j. For ratio the order matters: i is the part and j the
// whole, and swapping them gives another result.
struct PaintMixTables
{
    juce::uint8 product[256 * 256];
    juce::uint8 ratio[256 * 256];
    juce::uint8 layerUnion[256 * 256];
};

PaintMixTables paintMixTables;
std::once_flag paintMixTablesBuilt;

void fillPaintMixTables()
{
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
        {
            // With i = j = 128, product is round (64.25) = 64 and layerUnion is 128 + 63.7, cut to
            // 191. A ratio of 128 to 191 is round (170.9) = 171.
            const int at = i * 256 + j;
            const float product = std::round ((float) j / 255.0f * (float) i);
            paintMixTables.product[at] = (juce::uint8) sxpixel::clampByte ((int) product);
            // A whole of 0 gives share 0 instead of a division by zero, and a part larger than the
            // whole is capped at 255.
            const double ratio = j == 0 ? 0.0 : std::round ((double) i / (double) j * 255.0);
            paintMixTables.ratio[at] = (juce::uint8) sxpixel::clampByte ((int) std::min (ratio, 255.0));
            const float added = (float) (j * (255 - i)) / 255.0f;
            paintMixTables.layerUnion[at] = (juce::uint8) sxpixel::clampByte ((int) ((float) i + added));
        }
}

const PaintMixTables& mixTables()
{
    // call_once holds back other threads until the fill has finished, so the tables can be read
    // without a lock afterwards.
    std::call_once (paintMixTablesBuilt, fillPaintMixTables);
    return paintMixTables;
}

void paintOverAtCoverage (juce::uint8* destination, const juce::uint8* source, juce::uint64 a)
{
    if (a == 0)
        return;
    if (a >= 255)
    {
        std::copy (source, source + 4, destination);
        return;
    }
    // With destination alpha 128 and a = 128, the new alpha c is 191 and the source's share s is
    // 171. A source colour of 200 over 100 then becomes 134 + 33 = 167.
    const PaintMixTables& t = mixTables();
    const int c = t.layerUnion[destination[0] * 256 + (int) a];
    if (c == 0)
        return;
    destination[0] = (juce::uint8) c;
    const int s = t.ratio[(int) a * 256 + c];
    for (int k = 1; k < 4; ++k)
        destination[k] = (juce::uint8) (t.product[source[k] * 256 + s] + t.product[destination[k] * 256 + (255 - s)]);
}

juce::uint32 strengthByte (float v) noexcept
{
    return (juce::uint32) sxpixel::truncToByte (v);
}
} // namespace

void buildPaintMixTables()
{
    (void) mixTables();
}

void paintOverPixel8 (juce::uint8* destination, const juce::uint8* source, juce::uint32 amount)
{
    // Alpha 255 with amount 255 gives 65025 >> 8 = 254, so this still mixes; the plain copy needs
    // an amount of 256 or more.
    paintOverAtCoverage (destination, source, ((juce::uint64) source[0] * amount) >> 8);
}

void paintOverPixel16 (juce::uint8* destination, const juce::uint8* source, juce::uint32 amount)
{
    paintOverAtCoverage (destination, source, ((juce::uint64) source[0] * amount) >> 16);
}

void stampPaintPickupDab (SxImageRgbaBytes& image, SxImageRgbaBytes& patch, const SxPoint& point, SxBrush& brush,
                          float opacity, float angle, float pickup, const SxRotatedDabs* table)
{
    const SxImageAlphaByte& dab = dabAtAngle (brush, angle, table);
    auto p = sxdab::placeRendererDab (point, dab.width, dab.height, image.width, image.height);
    // The patch is aligned with the dab; a dab larger than the patch paints only where it has one.
    p.x1 = (int) std::min ((juce::int64) p.x1, (juce::int64) p.left + patch.width - 1);
    p.y1 = (int) std::min ((juce::int64) p.y1, (juce::int64) p.top + patch.height - 1);
    const juce::uint32 takeUp = strengthByte (pickup * 255.0f);
    const juce::uint32 lay = strengthByte (opacity * 255.0f);
    for (int y = p.y0; y <= p.y1; ++y)
    {
        const juce::uint8* dabRow = dab.getLinePointer (y - p.top);
        juce::uint32* row = image.getLinePointer (y);
        juce::uint32* patchRow = patch.getLinePointer (y - p.top);
        for (int x = p.x0; x <= p.x1; ++x)
        {
            const juce::uint32 d = dabRow[x - p.left];
            // A zero dab byte leaves the patch alone too, so colour is taken up only under the
            // dab's shape.
            if (d == 0)
                continue;
            auto* imagePixel = reinterpret_cast<juce::uint8*> (row + x);
            auto* patchPixel = reinterpret_cast<juce::uint8*> (patchRow + (x - p.left));
            // The pickup comes first, so the paint laid on the next line already holds some of
            // this pixel's own colour. takeUp is not scaled by d: a faint dab byte takes up as
            // much as a full one.
            paintOverPixel8 (patchPixel, imagePixel, takeUp);
            paintOverPixel16 (imagePixel, patchPixel, d * lay);
        }
    }
}

void renderPaintPickupStrokes (SxImageRgbaBytes& image, SxStrokeList strokes, SxBrush& brush, float opacity, int seed,
                               bool resample, float pickup)
{
    // The brushes have no orientation: every direction gets the same dab, copied once.
    const SxImageAlphaByte& tip = *brush.getScaledDab (1.0f);
    // The strokes come in by value, so resampling further down changes this function's copy and
    // not the caller's list.
    const int size = (int) std::max (1.0f, std::min (std::ceil (brush.diameter), 32768.0f));
    SxImageAlphaByte turned (size, size);
    FloatBox tipArea (0.0f, 0.0f, (float) tip.width - 1.0f, (float) tip.height - 1.0f);
    turned.copyRegionFrom (tip, tipArea, SxPoint (0.0f, 0.0f));
    const SxRotatedDabs table (360, &turned);

    if (resample)
    {
        const float d = brush.diameter;
        // Spacing grows with the diameter: 3 gives the floor 0.25 * 0.3 = 0.075, 11 gives 2.25 *
        // 0.3 = 0.675 and 19 gives 4.5 * 0.3 = 1.35.
        const float spacing = std::max ((1.0f - (16.0f - (d - 3.0f)) * 0.0625f) * 4.5f, 0.25f) * 0.3f;
        for (auto& stroke : strokes)
            if (! stroke.mLine.empty())
                stroke.mLine = stroke.mLine.resamplePointList (spacing);
    }

    const int patchSide = (int) std::max (1.0f, std::min (brush.diameter + 1.0f, 32768.0f));
    SxImageRgbaBytes patch (patchSide, patchSide);
    for (size_t s = 0; s < strokes.size(); ++s)
    {
        const SxStroke& stroke = strokes[s];
        // The draw depends on the stroke's index and the seed alone, so reordering the list
        // changes the twists. The range is -0.0775 to 0.0775 radians.
        const double twist = ((double) randomFloatAt ((int) s, seed) * 2.0 - 1.0) * 0.0775;
        const float strength = opacity * stroke.mOpacity * 0.6f;
        const SxPointList& line = stroke.mLine;
        if (! line.empty())
            patch.fill (stroke.mColor);
        // This also guarantees that line[1] exists for the mirrored point below.
        if (line.size() <= 5)
            continue;
        // Point 1 mirrored through point 0, so the first dab faces along the first step.
        SxPoint previous (line[0].x - (line[1].x - line[0].x), line[0].y - (line[1].y - line[0].y));
        double turn = twist;
        for (const auto& point : line)
        {
            // With x as the first argument the angle is measured from the y axis: a step along +x
            // gives pi / 2. Repeated points give 0 plus the turn, which grows by one twist per
            // dab.
            const double angle = std::atan2 ((double) (point.x - previous.x), (double) (point.y - previous.y)) + turn;
            turn += twist;
            stampPaintPickupDab (image, patch, point, brush, strength, (float) angle, pickup, &table);
            previous = point;
        }
    }
}
