/*
 * Turns a picture into pencil strokes and hands them to the pencil renderer. The drawings share
 * one path: a stroke list is filled from the source, a pencil tip is built, and the list is moved
 * into renderPencilStrokes with the paper settings. The strokes are complete before rendering
 * starts, so drawing onto the source does not disturb the search for lines. Stroke finders that
 * read just the brush's diameter get a brush whose tip is not built.
 */
#include "geometry/strokes/PencilDrawings.h"
#include "geometry/strokes/ScatterStrokes.h"
#include "geometry/strokes/SegmentStrokes.h"
#include "geometry/strokes/StrokeRenderers.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <utility>

SxPencilBrush::SxPencilBrush (float size)
    : SxBrush (size, 1.0f, 1.0f)
{
}

void SxPencilBrush::buildDab()
{
    if (texture != nullptr && texture->width > 0 && texture->height > 0)
    {
        // A paper-textured tip is the plain brush's; only the bare tip is steeper.
        SxBrush::buildDab();
        return;
    }
    // With softness 1, u falls from 1 at the centre to 0 at the rim, so halfway out the tip has
    // 0.5^4 = 0.0625 of its opacity.
    buildRoundDab (std::min (opacity, 1.0f), [] (float u) { return u * u * u * u; });
}

namespace
{
// Builds the tip that the stroke finders did without, then renders. The list is taken by value so
// that callers can move theirs in.
void paintPencilStrokes (SxImageRgbaBytes& destination, SxStrokeList strokes, float size, const SxPencilPaper& paper)
{
    SxPencilBrush brush (size);
    brush.buildDab();
    renderPencilStrokes (destination, std::move (strokes), brush, paper.amount, paper.texture, paper.scale, true);
}
} // namespace

void drawHatchedPencil (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int density, int seed,
                        float length, float variation, float size, float angleOffset, const SxPencilPaper& paper)
{
    SxPencilBrush brush (size);
    brush.buildDab();
    SxScatterSettings hatching;
    hatching.mode = 0;
    hatching.count = density;
    hatching.seed = 0;
    hatching.length = length;
    hatching.variation = variation;
    hatching.size = size;
    hatching.angleOffset = angleOffset;
    // 360 here spreads black to white over half a turn, which covers every direction a line can
    // have.
    hatching.angleRange = 360.0f;
    // With this off and no mask, hatch strokes get opacity 1. The colour set below is not read
    // while useImageColour is on.
    hatching.opacityFromMask = false;
    hatching.useImageColour = true;
    hatching.colour = 0xffffffffu;
    SxStrokeList strokes;
    // Has to come first, because scatterStrokes clears the list. Its first stroke also sets the
    // brush's diameter, opacity and softness and rebuilds the tip.
    scatterStrokes (source, nullptr, hatching, brush, strokes);
    pencilSegmentStrokes (source, strokes, density, seed, 10.0f, brush);
    renderPencilStrokes (destination, std::move (strokes), brush, paper.amount, paper.texture, paper.scale, true);
}

void drawSegmentPencil (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int density, int seed,
                        float size, const SxPencilPaper& paper)
{
    SxStrokeList strokes;
    // Only the diameter is read, so the tip is never built.
    pencilSegmentStrokes (source, strokes, density, seed, 10.0f, SxPencilBrush (size));
    paintPencilStrokes (destination, std::move (strokes), size, paper);
}

void makeEdgePencilStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, int density, int seed, float size,
                            juce::uint32 colour, float smoothing)
{
    // An empty picture leaves the list as it was, earlier strokes neither rescaled nor recoloured.
    if (picture.width <= 0 || picture.height <= 0)
        return;
    const float w = (float) picture.width, h = (float) picture.height;
    FloatBox box (0.0f, 0.0f, w, h);
    box.fitCentred (FloatBox (0.0f, 0.0f, 1500.0f, 1500.0f));
    // The + 1 turns an edge distance into a pixel count: a 3000 x 1500 picture fits as 1500 x 750
    // and gives a 1501 x 751 copy.
    const int workW = std::max ((int) (box.right - box.left + 1.0f), 1);
    const int workH = std::max ((int) (box.bottom - box.top + 1.0f), 1);
    SxImageRgbaBytes work (workW, workH);
    work.resampleFrom (picture, FloatBox (0.0f, 0.0f, w - 1.0f, h - 1.0f),
                       FloatBox (0.0f, 0.0f, (float) (workW - 1), (float) (workH - 1)), 1);
    {
        // Only the diameter is read, so the tip is never built.
        const SxPencilBrush brush (size);
        edgeSegmentStrokes (work, strokes, density, seed, brush, smoothing);
    }
    const SxPoint pictureSize (w, h), workSize ((float) workW, (float) workH);
    for (auto& stroke : strokes)
    {
        // Target size first, then the size the strokes were found at; swapping them would scale
        // the wrong way.
        stroke.rescale (pictureSize, workSize);
        stroke.mColor = colour;
    }
}

void drawEdgePencil (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int density, int seed, float size,
                     const SxPencilPaper& paper, juce::uint32 colour, float smoothing)
{
    SxStrokeList strokes;
    makeEdgePencilStrokes (source, strokes, density, seed, size, colour, smoothing);
    paintPencilStrokes (destination, std::move (strokes), size, paper);
}
