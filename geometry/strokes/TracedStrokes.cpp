/*
 * Turns a picture or a mask into strokes: a mask is traced to curves, which are cleaned up where
 * the caller supplies settings, then flattened to point lists that each become a stroke coloured
 * from the picture. Two of the entry points first derive their masks from pencil sketches of the
 * picture; the other two take a ready mask. New strokes are appended, so whatever the caller's
 * list already holds stays.
 */
#include "geometry/strokes/TracedStrokes.h"
#include "fxlib/sketch/PencilSketch.h"
#include "geometry/paths/MaskTracing.h"
#include "geometry/paths/SxBezierCurve.h"
#include "geometry/strokes/SegmentStrokes.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cmath>

namespace
{
void dropShortCurves (SxBezierCurveList& curves, float minLength)
{
    if (minLength == 0.0f)
        return;
    curves.erase (std::remove_if (curves.begin(), curves.end(),
                                  [minLength] (const std::unique_ptr<SxBezierCurve>& c)
                                  { return c->isNoLongerThan (minLength); }),
                  curves.end());
}

void smoothAllHandles (SxBezierCurveList& curves, float amount)
{
    if (amount == 0.0f)
        return;
    for (auto& c : curves)
        c->smoothHandles (amount);
}

void cleanUp (SxBezierCurveList& curves, const SxCurveCleanup& cleanup)
{
    // Close points go first so that the length test sees the thinned curve, and smoothing comes
    // last so that it works on what remains. A zero setting skips its step.
    if (cleanup.minPointDistance != 0.0f)
        for (auto& c : curves)
            c->removeClosePoints (cleanup.minPointDistance);
    dropShortCurves (curves, cleanup.minLength);
    smoothAllHandles (curves, cleanup.handleSmoothing);
}

// The pixel under the list's middle point; with clamp, a point outside reads the nearest edge
// pixel, else it reads 0.
juce::uint32 middleColour (const SxImageRgbaBytes& picture, const SxPointList& line, bool clamp) noexcept
{
    if (line.empty())
        return 0;
    const SxPoint& p = line[(size_t) ((float) line.size() * 0.5f)];
    return clamp ? pixelNearest (picture, p.x, p.y) : pixelUnder (picture, p.x, p.y);
}

void addStroke (const SxImageRgbaBytes& picture, SxPointList& line, SxStrokeList& strokes, bool clamp)
{
    // The colour has to be read before the stroke is built, because the stroke's constructor
    // empties line. A line without points still adds a stroke, with colour 0.
    const juce::uint32 colour = middleColour (picture, line, clamp);
    strokes.emplace_back (line, colour, 1.0f);
}

void flattenIntoStrokes (const SxImageRgbaBytes& picture, const SxBezierCurveList& curves, float steps,
                         SxStrokeList& strokes)
{
    for (const auto& c : curves)
    {
        SxPointList line;
        c->flatten (line, steps);
        // Clamping is off, so a curve whose middle point lies outside the picture gives a stroke
        // of colour 0, alpha included.
        addStroke (picture, line, strokes, false);
    }
}

void contourStrokes (const SxImageRgbaBytes& picture, const SxBezierCurveList& curves, SxStrokeList& strokes)
{
    for (const auto& c : curves)
    {
        std::vector<SxPointList> pieces;
        c->flattenIntoPieces (pieces, 20.0f, 5.0f);
        for (auto& piece : pieces)
            addStroke (picture, piece, strokes, true);
    }
}

// Each piece followed by one to ten copies whose anchors are shaken by up to 2.5 pixels a side,
// less where anchors crowd (a short span would kink), so a line is gone over several times. The
// draws are fixed by their position in the walk, so every run gives the same copies.
SxBezierCurveList withShakenCopies (const SxBezierCurveList& pieces)
{
    SxBezierCurveList out;
    // Position in the random sequence, carried across all pieces: one step per copy count, two per
    // point of a copy. An added or dropped draw would change every later copy.
    int s = 0;
    for (const auto& piece : pieces)
    {
        // A draw of 0.37 gives trunc(4.7) = 4 copies, so five curves with the piece itself.
        const int copies = (int) (randomFloatAt (s, 0) * 10.0f + 1.0f);
        ++s;
        out.push_back (piece->clone());
        for (int k = 0; k < copies; ++k)
        {
            auto copy = piece->clone();
            auto& points = copy->mPoints;
            for (size_t i = 0; i < points.size(); ++i)
            {
                // Distance to the previous anchor, already shifted in this copy; the first anchor
                // measures to the next, still unshifted one. A lone point keeps 0.
                float d = 0.0f;
                if (i > 0)
                    d = pointDistance (points[i - 1].mAnchor, points[i].mAnchor);
                else if (points.size() > 1)
                    d = pointDistance (points[0].mAnchor, points[1].mAnchor);
                // A gap of 12 pixels gives weight 0.4, a shift of up to 1 pixel per axis. The
                // floor of 0.125 still allows about 0.3 pixels where anchors coincide.
                const float w = std::max (std::min (d / 30.0f, 1.0f), 0.125f);
                points[i].mAnchor.x += (randomFloatAt (s, 0) * 5.0f - 2.5f) * w;
                points[i].mAnchor.y += (randomFloatAt (s + 1, 0) * 5.0f - 2.5f) * w;
                s += 2;
            }
            out.push_back (std::move (copy));
        }
    }
    return out;
}
} // namespace

void traceSketchStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, const SxCurveCleanup& cleanup)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    SxBezierCurveList curves;
    {
        SxImageAlphaByte grey (picture);
        // The size argument grows with the picture's width: 24 at 1024 pixels, 48 at 2048.
        pencilSketchToAlpha (picture, grey, (float) picture.width * (1.0f / 1024.0f) * 24.0f, 0.95f, 0.05f);
        grey.brightnessContrast (grey, -0.25f, 0.95f);
        traceMaskToCurves (curves, grey, 10, -1, -1);
    }
    cleanUp (curves, cleanup);

    SxBezierCurveList pieces;
    for (const auto& c : curves)
        for (auto& piece : c->splitByLength (200.0f))
            pieces.push_back (std::move (piece));
    curves = withShakenCopies (pieces);
    pieces.clear();

    // Splitting and shaking both change lengths after the first clean-up, so the length filter
    // runs again on the final curves.
    dropShortCurves (curves, cleanup.minLength);
    smoothAllHandles (curves, cleanup.handleSmoothing);
    flattenIntoStrokes (picture, curves, 20.0f, strokes);
}

void traceOutlineStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, float sketchRadius,
                          const SxCurveCleanup& cleanup)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    SxBezierCurveList curves;
    {
        SxImageRgbaBytes sketch (picture);
        SxImageAlphaByte lines (picture.width, picture.height);
        pencilSketch (picture, sketch, sketchRadius, 1.0f, 0.3625f);
        sketchLinesToMask (sketch, lines);
        // The curves must be traced here, before sketch and lines are overwritten by the second
        // pass.
        traceMaskToCurves (curves, lines, 10, -1, -1);

        // The inverted picture, blurred and overlaid with the picture, finds the dark side's lines.
        SxImageRgbaBytes inverse (picture);
        inverse.invertColours();
        inverse.boxBlur (inverse, 3.0f);
        inverse.overlayBlend (inverse, picture, nullptr);
        pencilSketch (inverse, sketch, sketchRadius, 1.0f, 0.23625f);
        sketchLinesToMask (sketch, lines);
        SxBezierCurveList darkSide;
        traceMaskToCurves (darkSide, lines, 10, -1, -1);
        for (auto& c : darkSide)
            curves.push_back (std::move (c));
    }
    // Both sets of curves share one clean-up, and their strokes take colours from the original
    // picture, not the inverse.
    cleanUp (curves, cleanup);
    flattenIntoStrokes (picture, curves, 5.0f, strokes);
}

void traceMaskContourStrokes (const SxImageRgbaBytes& picture, const SxImageAlphaByte& mask, SxStrokeList& strokes,
                              const SxCurveCleanup& cleanup)
{
    SxBezierCurveList curves;
    // Curve coordinates are later used unchanged to sample the picture, so mask and picture need
    // the same pixel grid.
    traceMaskToCurves (curves, mask, 5, -1, -1);
    cleanUp (curves, cleanup);
    contourStrokes (picture, curves, strokes);
}

void traceMaskBandStrokes (const SxImageRgbaBytes& picture, const SxImageAlphaByte& mask, int lo, int hi,
                           SxStrokeList& strokes)
{
    SxBezierCurveList curves;
    // The caller's limits go straight to the tracing, and no clean-up follows, so short curves
    // become strokes too.
    traceMaskToCurves (curves, mask, 5, lo, hi);
    contourStrokes (picture, curves, strokes);
}
