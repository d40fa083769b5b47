/*
 * Keeps one image tool's on/off state and runs the two-finger gesture shared by the tools. A click
 * only asks the tool host for a switch; the state itself changes in setActive, which tells the
 * callbacks, swaps the pictures and then lets go of the document. The gesture lives in
 * pinchMidpoint and pinchDistance: a press with two pointers down fills them, each drag step
 * measures against them and replaces them, and a release clears them.
 */
#include "toolkit/SxTool.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxServices.h"

namespace
{
bool pointIsSet (const SxPoint& p) noexcept
{
    return p.x != 0.0f && p.y != 0.0f;
}
} // namespace

SxTool::SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : juce::ImageButton (name)
{
    optionPanel = new SxComponent ("toolUIComponent");
    optionPanel->setComponentID ("toolUIComponent");
    sxSetBoundsExpression (*optionPanel, "0, 0, left + parent.width, top + parent.height");
    normalImage = normal;
    overImage = over;
    downImage = down;
    setName (name);
    applyButtonImages();
    active = false;
    setInterceptsMouseClicks (false, false);
    addListener (this);
}

SxTool::~SxTool()
{
    stripCallback = nullptr;
    removeListener (this);
    deleteAllChildren();
    // A panel that still has a parent is left to that container; deleting it here as well would
    // free it twice.
    if (optionPanel != nullptr && optionPanel->getParentComponent() == nullptr)
        delete optionPanel;
    optionPanel = nullptr;
}

void SxTool::applyButtonImages()
{
    const auto transparent = juce::Colours::transparentBlack;
    const juce::Image& rest = active ? downImage : normalImage;
    const juce::Image& hover = active ? downImage : overImage;
    setImages (false, true, true, rest, 1.0f, transparent, hover, 1.0f, transparent, downImage, 1.0f, transparent,
               0.0f);
}

void SxTool::buttonClicked (juce::Button*)
{
    // Passing null asks for no active tool. The flag is not touched here, so the button keeps its
    // look until setActive runs.
    if (auto* host = SxServices::current().tools)
        host->setActiveTool (active ? nullptr : this);
}

void SxTool::setActive (bool on)
{
    // The new state is stored before the callbacks run, so a callback that asks isActive gets the
    // new answer. The old state is kept for the test further down.
    const bool wasActive = active;
    active = on;
    if (stripCallback != nullptr)
        stripCallback->toolChanged (this, on);
    if (ownerCallback != nullptr)
        ownerCallback->toolChanged (this, on);
    applyButtonImages();
    // The view is cleared only on a real change from on to off, and only while it still names this
    // tool, so a tool that has already taken over stays current.
    if (document != nullptr && wasActive && ! on && document->getCurrentTool() == static_cast<SxViewTool*> (this))
        document->setCurrentTool (nullptr);
    if (! on && document != nullptr)
        document->getViewComponent().setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SxTool::refreshToolUI()
{
    if (optionPanel == nullptr)
        return;
    for (auto* child : optionPanel->getChildren())
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child))
            updatable->updateFromModel();
}

void SxTool::repaintDocument()
{
    if (document != nullptr)
        document->getViewComponent().repaint();
}

//==============================================================================
namespace
{
SxPoint toolPoint (juce::Point<int> p) noexcept
{
    return { (float) p.x, (float) p.y };
}
} // namespace

float SxTool::distanceBetween (juce::Point<int> a, juce::Point<int> b) noexcept
{
    return pointDistance (toolPoint (a), toolPoint (b));
}

juce::Point<int> SxTool::midpointOf (juce::Point<int> a, juce::Point<int> b) noexcept
{
    // Truncated like the integer halving the gestures were measured with.
    const SxPoint m = midPoint (toolPoint (a), toolPoint (b));
    return { (int) m.x, (int) m.y };
}

float SxTool::fitZoomOf (SxToolDocument& view, float scale)
{
    const SxPoint size = view.getImageSize();
    // Avoids dividing by zero. The 0 returned here also removes the lower zoom limit in
    // toolMouseDrag.
    if (size.x <= 0.0f || size.y <= 0.0f)
        return 0.0f;
    const auto& c = view.getViewComponent();
    // The tighter side decides: a 1600 x 800 image in an 800 x 600 view gives min (0.5, 0.75) =
    // 0.5 at scale 1.
    return juce::jmin ((float) c.getWidth() * scale / size.x, (float) c.getHeight() * scale / size.y);
}

bool SxTool::gesturesEnabled() const
{
    auto* host = SxServices::current().tools;
    return host != nullptr && host->isHostMode (7);
}

void SxTool::toolMouseDown (const juce::MouseEvent&)
{
    if (! gesturesEnabled() || document == nullptr)
        return;
    // Cleared before counting pointers, so a third finger going down stops the pinch.
    pinchMidpoint = SxPoint();
    const auto touches = document->getTouchPoints();
    if (touches.size() == 2)
    {
        const auto a = touches[0].getPosition(), b = touches[1].getPosition();
        pinchMidpoint = midPoint (toolPoint (a), toolPoint (b));
        pinchDistance = distanceBetween (touches[0].getMouseDownPosition(), touches[1].getMouseDownPosition());
    }
}

void SxTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (! gesturesEnabled() || document == nullptr)
        return;
    const auto touches = document->getTouchPoints();
    // Both fingers send drag events; reacting to source 0 alone applies each step once.
    if (touches.size() != 2 || sxtouch::sourceIndex (e) != 0 || ! pointIsSet (pinchMidpoint))
        return;
    const auto a = touches[0].getPosition(), b = touches[1].getPosition();
    const float d = distanceBetween (a, b);
    // Two fingers pressed on one point give no ratio: that step keeps the zoom and only pans.
    if (pinchDistance > 0.0f)
    {
        // The ratio is taken since the last step because getZoom already contains the earlier
        // ones: fingers going from 100 to 150 apart at zoom 1 give 1.5. The result stays between
        // half the fit zoom and 3.
        float z = d / pinchDistance * document->getZoom();
        z = z > 3.0f ? 3.0f : juce::jmax (z, fitZoomOf (*document, 1.0f) * 0.5f);
        document->setZoom (z, false);
    }
    pinchDistance = d;
    const auto m = midpointOf (a, b);
    // The midpoint stored at the press can end in .5, so the difference is truncated to whole
    // pixels: from 100.5 to 103 moves 2.
    SxPoint delta ((float) (int) ((float) m.x - pinchMidpoint.x), (float) (int) ((float) m.y - pinchMidpoint.y));
    document->clampPan (delta);
    pinchMidpoint.x = (float) m.x;
    pinchMidpoint.y = (float) m.y;
}

void SxTool::toolMouseUp (const juce::MouseEvent&)
{
    if (! gesturesEnabled())
        return;
    // With a fit zoom of 0.5 the limit is 0.425, so an image left at 0.4 springs back to fit while
    // one at 0.45 stays.
    if (document != nullptr && pointIsSet (pinchMidpoint) && document->getTouchPoints().size() == 1 &&
        document->getZoom() <= fitZoomOf (*document, 0.85f))
        document->fitInWindow (true);
    pinchMidpoint = SxPoint();
    pinchDistance = 0.0f;
}
