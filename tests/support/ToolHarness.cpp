/*
 * Runs tools against a real view without an application: the harness installs itself as the tool,
 * zoom and effect services, then feeds the view made-up pointer events. Each pointer method goes
 * through makeEvent, which draws the time from nextTime and the press data from the fingers map,
 * and then calls the view's own mouse handler. What a tool causes in return comes back through
 * renderArea and the RepaintRecorder and piles up in renders and repaints until clearRecords. The
 * current tool is held twice, here and in the view, and both pointers have to change together.
 */
#include "support/ToolHarness.h"
#include "toolkit/SxTool.h"
#include "toolkit/SxViewTool.h"

namespace tw::test
{
// Sits where a buffered component keeps its cached picture, because that is the one place every
// repaint of the view passes through, whole-view repaints and partial ones alike.
class ToolHarness::RepaintRecorder : public juce::CachedComponentImage
{
public:
    RepaintRecorder (ToolHarness& h)
        : harness (h)
    {
    }

    // Draws the component directly on each call, since no picture is cached; paintEntireComponent
    // does not consult the cached image, so this does not call itself again.
    void paint (juce::Graphics& g) override { harness.view().paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        // Returning true lets the framework carry the repaint on to the parent; false would end it
        // here.
        harness.repaints.push_back (harness.view().getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        harness.repaints.push_back (area);
        return true;
    }
    void releaseResources() override {}

private:
    ToolHarness& harness;
};

ToolHarness::ToolHarness (int imageWidth, int imageHeight, int viewWidth, int viewHeight)
    : image (SxImageRgbaBytes::create (imageWidth, imageHeight))
    , document (std::make_unique<GenericAppDocument>())
{
    image->fill (0x808080ffu); // opaque mid grey
    sxtouch::setIndexer ([] (const juce::MouseEvent& e) { return (int) e.rotation; });
    document->setSize (viewWidth, viewHeight);
    document->setDocumentImage (image.get());
    // JUCE drops repaints of a hidden component before they reach the recorder, so the view has to
    // be visible for anything to be recorded.
    document->setVisible (true);
    document->setCachedComponentImage (new RepaintRecorder (*this));
    setZoomAndPan (1.0f, 0.0f, 0.0f);

    // Starting from the current set keeps the other services as they were; only tools and zoom are
    // replaced.
    SxServices s = SxServices::current();
    s.tools = this;
    s.zoom = this;
    services = std::make_unique<SxScopedServices> (s);
    EffectHost::registerInstance (this);
    // Setting the zoom above already caused a repaint; dropping it lets a test count from zero.
    clearRecords();
}

ToolHarness::~ToolHarness()
{
    // The registrations go first, while the view still exists. The view then goes before the image
    // member, to which it was given a bare pointer.
    EffectHost::unregisterInstance (this);
    services.reset();
    // Tests usually declare their tool after the harness, so it is gone by now: forget it unread.
    current = nullptr;
    document->currentTool = nullptr;
    document->setCachedComponentImage (nullptr);
    document.reset();
    sxtouch::setIndexer ({});
}

void ToolHarness::setZoomAndPan (float zoom, float offsetX, float offsetY)
{
    document->zoom = zoom;
    document->offsetX = offsetX;
    document->offsetY = offsetY;
    document->repaint();
    if (auto* tool = document->getCurrentTool(); tool != nullptr && tool->isActive())
    {
        tool->setDocument (document.get());
        tool->updateCursor();
    }
}

void ToolHarness::setActiveTool (SxTool* tool)
{
    if (tool == current)
        return;
    if (auto* old = current)
    {
        // The old tool is switched off while it is still current, so a call back to getCurrentTool
        // from there finds it.
        old->setActive (false);
        current = nullptr;
        if (document->currentTool == old)
            document->currentTool = nullptr;
    }
    if (tool != nullptr)
    {
        // Both pointers and the tool's document are set before setActive, so that activation code
        // can already use them.
        current = tool;
        tool->document = document.get();
        document->currentTool = tool;
        tool->setActive (true);
    }
    else
    {
        document->setMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

void ToolHarness::forgetTool (SxTool* tool)
{
    // Compares addresses only and never calls the tool, so it does not switch it off as
    // setActiveTool would.
    if (current == tool)
        current = nullptr;
    if (tool != nullptr && document->currentTool == tool)
        document->currentTool = nullptr;
}

void ToolHarness::renderArea (FloatBox area, bool flag)
{
    // Recorded before the callback, so onRender already finds this request in renders.
    renders.push_back ({ area, flag });
    if (onRender)
        onRender (area, flag);
}

//==============================================================================
juce::Time ToolHarness::nextTime()
{
    // A steady 10 ms between events, so that nothing depends on how fast the test runs.
    clockMs += 10;
    return juce::Time (clockMs);
}

juce::MouseEvent ToolHarness::makeEvent (juce::Point<float> at, const Pointer& p, bool buttonDown)
{
    const auto now = nextTime();
    auto mods = p.modifiers;
    // Left is added only when the caller named no button, so a right-button press stays a
    // right-button press.
    if (buttonDown && ! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    // A finger that is not pressed, as in a hover, gets its own position and time as the press
    // data and counts as not moved.
    const auto it = fingers.find (p.finger);
    const juce::Point<float> downAt = it != fingers.end() ? it->second.downAt : at;
    const juce::Time downTime = it != fingers.end() ? it->second.downTime : now;
    const bool moved = it != fingers.end() && it->second.moved;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, at, mods, p.pressure, p.orientation, (float) p.finger, p.tiltX, p.tiltY,
                             document.get(), document.get(), now, downAt, downTime, p.clicks, moved);
}

void ToolHarness::press (juce::Point<float> at, Pointer p)
{
    // Stored before makeEvent, which reads it back. The 10 matches the step nextTime is about to
    // take: with the clock at 1000000, press time and event time both become 1000010.
    fingers[p.finger] = { at, juce::Time (clockMs + 10), false };
    document->mouseDown (makeEvent (at, p, true));
}

void ToolHarness::drag (juce::Point<float> at, Pointer p)
{
    auto it = fingers.find (p.finger);
    // Once set, moved stays set until the release, even if the finger returns to its press point.
    if (it != fingers.end() && at != it->second.downAt)
        it->second.moved = true;
    document->mouseDrag (makeEvent (at, p, true));
}

void ToolHarness::release (juce::Point<float> at, Pointer p)
{
    // The event is built before the finger is erased, or it would lose its press point and moved
    // flag.
    const auto e = makeEvent (at, p, true);
    fingers.erase (p.finger);
    document->mouseUp (e);
}

void ToolHarness::hover (juce::Point<float> at, Pointer p)
{
    document->mouseMove (makeEvent (at, p, false));
}

void ToolHarness::enter (juce::Point<float> at, Pointer p)
{
    document->mouseEnter (makeEvent (at, p, false));
}

void ToolHarness::exit (juce::Point<float> at, Pointer p)
{
    document->mouseExit (makeEvent (at, p, false));
}

void ToolHarness::click (juce::Point<float> at, Pointer p)
{
    press (at, p);
    release (at, p);
}

void ToolHarness::stroke (const std::vector<juce::Point<float>>& path, Pointer p)
{
    if (path.empty())
        return;
    // Three points give a press, two drags and a release, the release 30 ms after the press and at
    // the same place as the last drag.
    press (path.front(), p);
    for (size_t i = 1; i < path.size(); ++i)
        drag (path[i], p);
    release (path.back(), p);
}

juce::Point<float> ToolHarness::toView (float imageX, float imageY) const
{
    const SxPoint v = document->imagePointToView (SxPoint (imageX, imageY));
    return { v.x, v.y };
}

bool ToolHarness::key (const juce::KeyPress& k)
{
    return current != nullptr && current->isActive() && current->toolKeyPressed (k);
}

bool ToolHarness::keyState (bool isKeyDown)
{
    return current != nullptr && current->isActive() && current->toolKeyStateChanged (isKeyDown);
}

juce::Image ToolHarness::snapshot()
{
    // At scale 1 one snapshot pixel is one view pixel, so toView results can be used to look up
    // pixels.
    return document->createComponentSnapshot (document->getLocalBounds(), true, 1.0f);
}

void ToolHarness::clearRecords()
{
    renders.clear();
    repaints.clear();
}

FloatBox ToolHarness::renderedUnion() const
{
    FloatBox u = FloatBox::empty();
    for (const auto& r : renders)
        u.growToInclude (r.area);
    return u;
}
} // namespace tw::test
