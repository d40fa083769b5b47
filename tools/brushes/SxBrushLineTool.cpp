/*
 * Turns pointer events, or scripted view positions, into evenly spaced stroke points in image
 * pixels, and leaves the painting to lineCallback. A press stores the start in lastPoint, moves
 * emit points from lastPoint towards the pointer, and the release hands over the list. Points
 * leave through emit, which feeds both the callback and points. strokeStarted and strokeMoved
 * carry the phase of the stroke between events, and twoFingerGesture keeps pointer drawing off
 * until the last finger is lifted.
 */
#include "tools/brushes/SxBrushLineTool.h"
#include "tools/brushes/SpacedSteps.h"
#include <algorithm>

SxBrushLineTool::SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                  const juce::Image& down, bool eraseIn)
    : SxBrushTool (name, normal, over, down, eraseIn)
{
}

// The callback's answer is used as it comes, so callers must cope with zero or less. Without a
// callback, a dab 20 wide gives a spacing of 4.
float SxBrushLineTool::spacing()
{
    const float width = (float) dabWidth();
    return lineCallback != nullptr ? lineCallback->getDabSpacing (width) : width / 5.0f;
}

float SxBrushLineTool::boxHalfSize() const
{
    // Whole-number halving: a dab 21 wide gives 10 + 3 = 13, two pixels more margin than
    // dabHalfSize.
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

SxPoint SxBrushLineTool::penAt (SxPoint pen, float x, float y) noexcept
{
    pen.x = x;
    pen.y = y;
    return pen;
}

// The callback runs before the point is appended, so points does not hold it yet during
// lineStrokePoint. The brush stays owned by the tool and is replaced when a setting changes, which
// leaves an older raw pointer stale.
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

// With lastPoint at x = 0, cur at x = 10 and s = 4, points come out at 4 and 8; lastPoint ends at
// 8 and the remaining 2 count towards the next event. The points of one call share one event's pen
// data; nothing is interpolated.
void SxBrushLineTool::emitAlong (const SxPoint& cur, const SxPoint& pen, float s, FloatBox& box)
{
    const SxPoint prev = lastPoint;
    const float h = boxHalfSize();
    SxPoint before = prev;
    const auto emitAt = [&] (float x, float y)
    {
        const SxPoint q = penAt (pen, x, y);
        emit (q, before);
        box.growToInclude (boxAround (q, h));
        before = q;
    };
    if (forEachSpacedStep (prev, cur, s, emitAt) == 0)
    {
        // Without a positive spacing the pointer's point itself is emitted.
        before = penAt (pen, cur.x, cur.y);
        emit (before, prev);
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
        // Nothing is emitted yet: the start waits in lastPoint so that drags near it can still
        // raise its pressure.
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
    pointerPosition = penAt (pen, pointerPosition.x, pointerPosition.y);

    const SxPoint cur = imagePointOf (e);
    const float h = boxHalfSize();
    FloatBox box = boxAround (cur, h);
    const float s = spacing();
    if (pointDistance (cur, lastPoint) >= s)
    {
        if (! strokeMoved)
        {
            // The first move to reach the spacing emits the start point only; lastPoint stays,
            // so the next event fills the segment from the start.
            emit (lastPoint, lastPoint);
        }
        else
        {
            emitAlong (cur, pen, s, box);
        }
        dirtyArea.growToInclude (box);
        strokeMoved = true;
    }
    else if (strokeStarted && ! strokeMoved)
    {
        // Resting near the start: the first point keeps the strongest pressure seen.
        const float strongest = std::max (lastPoint.weight, pen.weight);
        lastPoint = penAt (pen, lastPoint.x, lastPoint.y);
        lastPoint.weight = strongest;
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
        const SxPoint at = imagePointOf (e);
        // The release point takes its pen data from lastPoint, not from the release event.
        const SxPoint p = penAt (lastPoint, at.x, at.y);
        lastPoint = p;
        // A stroke that never reached the spacing has emitted nothing so far, so its one point
        // goes out here. After a moved stroke the release position is not added to points.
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
    const float s = spacing();
    if (pointDistance (cur, lastPoint) >= s)
    {
        // Unlike in a drag, the first move already fills its segment, because beginStrokeAt has
        // emitted the start. The points carry the pen data of a default SxPoint.
        emitAlong (cur, SxPoint(), s, box);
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
    // The end position only updates lastPoint and the rendered box; no point is emitted for it.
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
    // The hook draws first so that the cursor ends up on top.
    if (lineCallback != nullptr)
        lineCallback->lineStrokeHook (this, g, document, area);
    paintCursor (g);
}
