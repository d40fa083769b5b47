#include "tools/brushes/SxBrushLineTool.h"
#include <algorithm>
#include <cmath>

namespace
{
// As for the painting brushes: a spacing far below a pixel must not emit millions of points.
constexpr int maxLinePointsPerEvent = 100000;
} // namespace

SxBrushLineTool::SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                  const juce::Image& down, bool eraseIn)
    : SxBrushTool (name, normal, over, down, eraseIn)
{
}

float SxBrushLineTool::spacing()
{
    const float width = (float) dabWidth();
    return lineCallback != nullptr ? lineCallback->getDabSpacing (width) : width / 5.0f;
}

float SxBrushLineTool::boxHalfSize() const
{
    return (float) (dabWidth() / 2 + 3);
}

SxPoint SxBrushLineTool::withPenData (SxPoint p, const juce::MouseEvent& e)
{
    p.weight = brushPressureOf (e);
    p.extra1 = e.orientation;
    p.extra2 = e.tiltX;
    p.extra3 = e.tiltY;
    return p;
}

void SxBrushLineTool::emit (const SxPoint& point, const SxPoint& previous)
{
    if (lineCallback != nullptr)
        lineCallback->lineStrokePoint (this, point, previous, brush.get(), erase);
    points.push_back (point);
}

void SxBrushLineTool::renderBox (const FloatBox& box, bool duringGesture)
{
    if (lineCallback != nullptr && lineCallback->rendersStrokeArea())
        requestRender (box, duringGesture);
}

void SxBrushLineTool::emitAlong (const SxPoint& cur, const SxPoint& pen, FloatBox& box)
{
    const SxPoint prev = lastPoint;
    const float dist = pointDistance (cur, prev);
    const float s = spacing();
    const float steps = s > 0.0f ? std::trunc (dist / s) : 0.0f;
    const float h = boxHalfSize();
    if (steps < 1.0f)
    {
        SxPoint q = cur;
        q.weight = pen.weight;
        q.extra1 = pen.extra1;
        q.extra2 = pen.extra2;
        q.extra3 = pen.extra3;
        emit (q, lastPoint);
        lastPoint = q;
        return;
    }
    const int n = (int) std::min (steps, (float) maxLinePointsPerEvent);
    const float ux = (cur.x - prev.x) / dist, uy = (cur.y - prev.y) / dist;
    SxPoint before = prev;
    for (int i = 1; i <= n; ++i)
    {
        SxPoint q = pen;
        q.x = prev.x + ux * s * (float) i;
        q.y = prev.y + uy * s * (float) i;
        emit (q, before);
        box.growToInclude (boxAround (q, h));
        before = q;
    }
    lastPoint = before;
}

//==============================================================================
void SxBrushLineTool::toolMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;
    strokeStarted = true;
    strokeMoved = false;
    strokeActive = true;
    const auto touches = document->getTouchPoints().size();
    if (touches == 1 && ! twoFingerGesture)
    {
        lastPoint = withPenData (imagePointOf (e), e);
        points.clear();
        dirtyArea = boxAround (lastPoint, boxHalfSize());
        renderBox (dirtyArea, true);
    }
    if (touches == 2)
    {
        twoFingerGesture = true;
        SxTool::toolMouseDown (e);
    }
}

void SxBrushLineTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;
    const auto touches = document->getTouchPoints().size();
    if (touches == 2)
    {
        SxTool::toolMouseDrag (e);
        return;
    }
    if (touches != 1 || twoFingerGesture)
        return;
    repaintCursorMovingTo (e.x, e.y);
    const SxPoint pen = withPenData (SxPoint(), e);
    pointerPosition.weight = pen.weight;
    pointerPosition.extra1 = pen.extra1;
    pointerPosition.extra2 = pen.extra2;
    pointerPosition.extra3 = pen.extra3;

    const SxPoint cur = imagePointOf (e);
    const float h = boxHalfSize();
    FloatBox box = boxAround (cur, h);
    if (pointDistance (cur, lastPoint) >= spacing())
    {
        if (! strokeMoved)
        {
            // The first move to reach the spacing emits the start point only; lastPoint stays,
            // so the next event fills the segment from the start.
            emit (lastPoint, lastPoint);
        }
        else
        {
            emitAlong (cur, pen, box);
        }
        dirtyArea.growToInclude (box);
        strokeMoved = true;
    }
    else if (strokeStarted && ! strokeMoved)
    {
        // Resting near the start: the first point keeps the strongest pressure seen.
        lastPoint.weight = std::max (lastPoint.weight, pen.weight);
        lastPoint.extra1 = pen.extra1;
        lastPoint.extra2 = pen.extra2;
        lastPoint.extra3 = pen.extra3;
    }
    renderBox (box, true);
}

void SxBrushLineTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;
    const bool wasStarted = strokeStarted, wasMoved = strokeMoved;
    strokeStarted = false;
    strokeMoved = false;
    strokeActive = false;
    const auto touches = document->getTouchPoints().size();
    if (touches == 0 && ! twoFingerGesture && (wasStarted || wasMoved))
    {
        SxPoint p = imagePointOf (e);
        p.weight = lastPoint.weight;
        p.extra1 = lastPoint.extra1;
        p.extra2 = lastPoint.extra2;
        p.extra3 = lastPoint.extra3;
        lastPoint = p;
        if (! wasMoved)
            emit (p, p);
        const FloatBox box = boxAround (p, boxHalfSize());
        dirtyArea.growToInclude (box);
        if (lineCallback != nullptr)
            lineCallback->lineStrokeFinished (this, points);
        renderBox (box, false);
    }
    if (touches == 1)
        SxTool::toolMouseUp (e);
    if (touches == 0)
        twoFingerGesture = false;
}

//==============================================================================
void SxBrushLineTool::beginStrokeAt (int x, int y)
{
    if (document == nullptr)
        return;
    strokeStarted = true;
    strokeMoved = false;
    const SxPoint p = document->viewPointToImage (SxPoint ((float) x, (float) y));
    lastPoint = p;
    points.clear();
    // A scripted stroke emits its first point at once.
    emit (p, p);
    dirtyArea = boxAround (p, boxHalfSize());
    renderBox (dirtyArea, true);
}

void SxBrushLineTool::continueStrokeTo (int x, int y)
{
    if (document == nullptr)
        return;
    repaintCursorMovingTo (x, y);
    const SxPoint cur = document->viewPointToImage (SxPoint ((float) x, (float) y));
    FloatBox box = boxAround (cur, boxHalfSize());
    if (pointDistance (cur, lastPoint) >= spacing())
    {
        emitAlong (cur, SxPoint(), box);
        dirtyArea.growToInclude (box);
        strokeMoved = true;
    }
    renderBox (box, true);
}

void SxBrushLineTool::endStrokeAt (int x, int y)
{
    if (document == nullptr)
        return;
    strokeStarted = false;
    strokeMoved = false;
    lastPoint = document->viewPointToImage (SxPoint ((float) x, (float) y));
    const FloatBox box = boxAround (lastPoint, boxHalfSize());
    dirtyArea.growToInclude (box);
    if (lineCallback != nullptr)
        lineCallback->lineStrokeFinished (this, points);
    renderBox (box, false);
    if (document->getTouchPoints().empty())
        twoFingerGesture = false;
}

void SxBrushLineTool::paintOverlay (juce::Graphics& g, const FloatBox& area)
{
    if (lineCallback != nullptr)
        lineCallback->lineStrokeHook (this, g, document, area);
    paintCursor (g);
}
