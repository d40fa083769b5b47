/*
 * Records a freehand line in image coordinates and reports it to the callback on release, as a
 * click if the pointer never moved and as a resampled point list otherwise. A press starts the
 * list, drags add points one pixel apart and the release adds the end point. A second finger hands
 * control to the base class, and drawing stays blocked until all fingers are up. The trail is
 * painted here from view-space outlines, unless refreshThroughApplication leaves drawing to
 * EffectHost.
 */
#include "tools/edit/SxPointListLineTool.h"
#include "effects/EffectHost.h"
#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour trailGrey (128, 128, 128);
const juce::Colour trailWhite (255, 255, 255);

juce::PathStrokeType trailStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

SxPointListLineTool::SxPointListLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                          const juce::Image& down, bool tag)
    : SxTool (name, normal, over, down)
    , callbackTag (tag)
{
}

SxPoint SxPointListLineTool::imagePointOf (const juce::MouseEvent& e) const
{
    return document->viewPointToImage (SxPoint (e.position.x, e.position.y));
}

// Asks for a repaint of one image area, either from EffectHost in image coordinates or from the
// view component in view coordinates.
void SxPointListLineTool::redraw (const FloatBox& imageBox)
{
    if (refreshThroughApplication)
    {
        EffectHost::getInstance().renderArea (imageBox, false);
        return;
    }
    FloatBox view = document->imageRectToView (imageBox);
    // The padding is in view pixels, so it covers the 3-pixel stroke and the end circles of radius
    // 5 at any zoom.
    if (! view.isEmpty())
        view = FloatBox (view.left - 10.0f, view.top - 10.0f, view.right + 10.0f, view.bottom + 10.0f);
    document->getViewComponent().repaint (view.toRectangle());
}

void SxPointListLineTool::toolMouseDown (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const auto touches = document->getTouchPoints().size();
    if (touches == 1 && ! gestureActive)
    {
        drawing = true;
        // The cached outlines and their point count belong together: clearing only one would leave
        // the old line on screen or skip the start of the new one.
        outlinePath.clear();
        linePath.clear();
        pathPointCount = 0;
        const SxPoint p = imagePointOf (e);
        lastPoint = p;
        points.clear();
        points.push_back (p);
        dirtyBox = FloatBox (p.x, p.y, p.x, p.y);
        pressedAt = e.position;
        pointerMoved = false;
        if (refreshThroughApplication)
            EffectHost::getInstance().renderArea (dirtyBox, false);
        else
            document->getViewComponent().repaint();
    }
    if (touches == 2)
    {
        gestureActive = true;
        SxTool::toolMouseDown (e);
    }
}

void SxPointListLineTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const auto touches = document->getTouchPoints().size();
    if (touches == 2)
    {
        SxTool::toolMouseDrag (e);
        return;
    }
    if (touches != 1 || gestureActive || ! drawing)
        return;
    // Once set, this stays set for the stroke, so a line that returns to its starting point is
    // still a line and not a click.
    if (e.position != pressedAt)
        pointerMoved = true;
    const SxPoint p = imagePointOf (e);
    const float px = std::trunc (p.x), py = std::trunc (p.y);
    const float lx = std::trunc (lastPoint.x), ly = std::trunc (lastPoint.y);
    const FloatBox segment (std::min (px, lx), std::min (py, ly), std::max (px, lx), std::max (py, ly));
    const float len = pointDistance (p, lastPoint);
    // A shorter step adds nothing and keeps lastPoint, so slow movement adds up until it reaches a
    // pixel. The test also keeps the division below away from zero.
    if (len >= 1.0f)
    {
        // One point per whole pixel of travel; the fraction left over is dropped with the old
        // position, so short steps do not add up to extra points.
        const float dx = (p.x - lastPoint.x) / len, dy = (p.y - lastPoint.y) / len;
        // From (0, 0) to (3.3, 4.4) the length is 5.5, so five points are added, from (0.6, 0.8)
        // to (3, 4), and lastPoint becomes (3.3, 4.4).
        const int n = (int) len;
        for (int i = 1; i <= n; ++i)
        {
            SxPoint q = lastPoint;
            q.x = lastPoint.x + dx * (float) i;
            q.y = lastPoint.y + dy * (float) i;
            points.push_back (q);
        }
        lastPoint = p;
        dirtyBox.growToInclude (segment);
    }
    redraw (segment);
}

void SxPointListLineTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const auto touches = document->getTouchPoints().size();
    // A stroke that a second finger interrupted is dropped without a report, because gestureActive
    // is still set when the last finger lifts.
    if (touches == 0 && ! gestureActive && drawing)
    {
        drawing = false;
        const SxPoint p = imagePointOf (e);
        // The release point is added whatever its distance, so the line ends exactly where the
        // pointer did.
        points.push_back (p);
        lastPoint = p;
        dirtyBox.growToInclude (FloatBox (p.x, p.y, p.x, p.y));
        if (! refreshThroughApplication)
            document->getViewComponent().repaint();
        const bool click = ! pointerMoved && e.position == pressedAt;
        if (click)
            callback->pointClicked (p, callbackTag);
        else
            callback->lineDrawn (points.resamplePointList (lineSpacing), callbackTag);
    }
    if (touches == 1)
        SxTool::toolMouseUp (e);
    if (touches == 0)
        gestureActive = false;
    // Also reached when one of two fingers lifts, which ends the stroke for good.
    drawing = false;
}

void SxPointListLineTool::paintOverlay (juce::Graphics& g, const FloatBox&)
{
    if (document == nullptr || refreshThroughApplication || ! drawing || gestureActive || points.empty())
        return;
    const SxPoint size = document->getImageSize();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    const auto toView = [this] (const SxPoint& p)
    {
        const SxPoint v = document->imagePointToView (p);
        return juce::Point<float> (v.x, v.y);
    };

    juce::Path ends;
    ends.addEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (toView (points.front())));
    ends.addEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (toView (points.back())));
    // Grey at width 3 under white at width 2 leaves a thin dark rim, so the trail shows on light
    // and dark pictures.
    g.setColour (trailGrey);
    g.strokePath (ends, trailStroke (3.0f));
    g.setColour (trailWhite);
    g.strokePath (ends, trailStroke (2.0f));

    // Only the segments added since the last paint are stroked; earlier ones are kept as outlines.
    const int count = (int) points.size();
    if (pathPointCount < count)
    {
        juce::Path fresh;
        // Starts at the last point already stroked so the pieces join. With 10 points done and 14
        // present, it begins at index 9 and adds lines to 10 through 13.
        const int first = std::max (0, pathPointCount - 1);
        fresh.startNewSubPath (toView (points[(size_t) first]));
        for (int i = std::max (1, pathPointCount); i < count; ++i)
            fresh.lineTo (toView (points[(size_t) i]));
        pathPointCount = count;
        juce::Path wide, narrow;
        trailStroke (3.0f).createStrokedPath (wide, fresh);
        trailStroke (2.0f).createStrokedPath (narrow, fresh);
        outlinePath.addPath (wide);
        linePath.addPath (narrow);
    }
    g.setColour (trailGrey);
    // The cached paths are already stroke outlines, so they are filled; stroking them again would
    // draw only their edges.
    g.fillPath (outlinePath);
    g.setColour (trailWhite);
    g.fillPath (linePath);
}
