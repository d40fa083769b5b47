#include "app/VacatedAreas.h"

namespace tw::app
{
namespace
{
void repaintNow (juce::Rectangle<int> screenArea)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || ! window->isShowing())
            continue;
        const auto local = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds());
        if (! local.isEmpty())
            window->repaint (local);
    }
}

// Delay of the second paint: time for the server to have taken the pop-up's window away.
constexpr int secondPaintMs = 100;

class GoneWatcher : private juce::ComponentListener
{
public:
    explicit GoneWatcher (juce::Component& w)
        : window (&w)
    {
        w.addComponentListener (this);
        remember();
    }

private:
    // A window without a parent has its bounds on the screen, on the desktop yet or not: the
    // framework's tooltip is made visible before it goes onto the desktop.
    void remember()
    {
        if (window != nullptr && window->getParentComponent() == nullptr && window->isVisible())
            area = window->getScreenBounds();
    }
    void componentMovedOrResized (juce::Component&, bool, bool) override { remember(); }
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (c.isVisible())
            remember();
        else
            vacate();
    }
    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        vacate();
        delete this;
    }
    void vacate()
    {
        repaintVacatedArea (area);
        area = {};
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::Rectangle<int> area;
};
} // namespace

void repaintVacatedArea (juce::Rectangle<int> screenArea)
{
    if (screenArea.isEmpty())
        return;
    repaintNow (screenArea);
    // One call, no timer left running.
    juce::Timer::callAfterDelay (secondPaintMs, [screenArea] { repaintNow (screenArea); });
}

void repaintWhenGone (juce::Component& popupWindow)
{
    new GoneWatcher (popupWindow);
}

} // namespace tw::app
