#include "tools/brushes/SxClickTool.h"
#include "toolkit/SxViewTool.h"

SxClickTool::SxClickTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                          const juce::Image& down, SxClickToolCallback* callbackIn)
    : SxTool (name, normal, over, down)
    , callback (callbackIn)
{
}

void SxClickTool::toolMouseDown (const juce::MouseEvent& e)
{
    // The view lists the pressed pointer before the tool hears of it. The gesture is remembered
    // here rather than read from the base pinch, which is only recorded under a host that
    // pinches: without one, the first finger lifted would otherwise count as a click.
    if (document != nullptr)
        gestureSeen = document->getTouchPoints().size() > 1;
    SxTool::toolMouseDown (e);
}

void SxClickTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;
    // The released pointer has already left the view's list.
    const bool othersPressed = ! document->getTouchPoints().empty();
    if (othersPressed)
    {
        if (pinchMidpoint.x != 0.0f && pinchMidpoint.y != 0.0f)
            SxTool::toolMouseUp (e);
        gestureSeen = true;
        return;
    }
    if (gestureSeen || callback == nullptr)
        return;
    const SxPoint p = document->viewPointToImage (SxPoint ((float) e.x, (float) e.y));
    callback->clickedAt (this, p, e.mods.isShiftDown());
}
