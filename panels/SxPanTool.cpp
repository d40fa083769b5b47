/*
 * Turns presses, drags and releases into panning, pinch zooming and fitting of the document's
 * view. A press sets panAnchor, each drag step measures from it and moves it on through panTo, and
 * the release may change the zoom before it clears the gesture state. A drag with no anchor set
 * does nothing.
 */
#include "panels/SxPanTool.h"

namespace
{
bool anchorIsSet (juce::Point<int> p) noexcept
{
    return p.x != 0 && p.y != 0;
}
} // namespace

SxPanTool::SxPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                      const juce::Image& down)
    : SxTool (name, normal, over, down)
{
}

void SxPanTool::toolMouseDown (const juce::MouseEvent& e)
{
    panAnchor = {};
    if (document == nullptr)
        return;
    const auto touches = document->getTouchPoints();
    if (touches.size() == 2)
    {
        panAnchor = midpointOf (touches[0].getPosition(), touches[1].getPosition());
        fingerDistance = distanceBetween (touches[0].getMouseDownPosition(), touches[1].getMouseDownPosition());
    }
    else if (panEnabled && touches.size() == 1)
    {
        panAnchor = e.getPosition();
    }
}

void SxPanTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || ! anchorIsSet (panAnchor))
        return;
    const auto touches = document->getTouchPoints();
    const int fromPress = (int) e.position.getDistanceFrom (e.mouseDownPosition);
    // Once panning is set the threshold no longer counts, so the pointer may come back near the
    // press. The distance is cut to whole pixels: 8.9 becomes 8 and does not start a pan.
    if (panEnabled && (fromPress > dragThreshold || panning) && touches.size() == 1)
    {
        panning = true;
        panTo (e.getPosition());
    }
    else if (touches.size() == 2 && sxtouch::sourceIndex (e) == 0)
    {
        const auto a = touches[0].getPosition(), b = touches[1].getPosition();
        const float d = distanceBetween (a, b);
        // Two fingers pressed on one point give no ratio: that step keeps the zoom and only
        // records the spread, so the next step zooms from there.
        if (fingerDistance > 0.0f)
        {
            // The ratio is taken against the previous step, not the press: fingers going from 100
            // to 150 apart at zoom 1.0 ask for 1.5, and 150 is the next base.
            const float z = d / fingerDistance * document->getZoom();
            document->setZoom (juce::jlimit (minimumPinchZoom, maximumPinchZoom, z), false);
        }
        fingerDistance = d;
        panTo (midpointOf (a, b));
    }
}

void SxPanTool::panTo (juce::Point<int> p)
{
    SxPoint delta ((float) (p.x - panAnchor.x), (float) (p.y - panAnchor.y));
    document->clampPan (delta);
    panAnchor = p;
}

void SxPanTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (document != nullptr)
    {
        const float f = fitZoomOf (*document, 0.85f);
        const float zoom = document->getZoom();
        if (e.getNumberOfClicks() >= 2)
        {
            // With f at 0.5, a zoom of 0.7 or 0.3 returns to the fitted view, while 0.55 goes to
            // 1.0 about the click.
            if (zoom >= f + 0.1f || zoom <= f - 0.1f)
                document->fitInWindow (true);
            else
                document->setZoomAnimated (2.0f * f, SxPoint ((float) e.x, (float) e.y), true);
        }
        else if (anchorIsSet (panAnchor) && document->getTouchPoints().size() == 1 && zoom <= f)
        {
            document->fitInWindow (true);
        }
    }
    fingerDistance = 0.0f;
    panning = false;
    panAnchor = {};
}
